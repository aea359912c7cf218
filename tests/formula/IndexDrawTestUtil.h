// What the indicator drawing tests share: the theme tables and drawing hooks put back after each
// test, a back buffer read back pixel by pixel, bars generated at times 100, 101, ... with an
// indicator over them, formulas compiled and calculated over those bars, and one DrawIndicator
// call with the arguments most tests share.
#pragma once

#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexDraw.h"
#include "formula/IndexDrawParts.h"
#include "formula/IndexEval.h"
#include "support/TestBitmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace indexdrawtest {

using testsupport::BmpBytes;
using testsupport::SolidBmp;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRising = RGB(255, 0, 0);    // COLOR03
constexpr COLORREF kFalling = RGB(0, 128, 0);   // COLOR02
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The theme tables and the hooks are process-wide: every entry is set to a colour no test looks
// for but the background (white), falling and rising ones, the text font to Arial 12, and all of
// it put back afterwards. A test fixture sets the further entries it relies on.
class IndexDrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColours_.begin());
    savedFont_ = FontTable[5];
    std::fill(std::begin(ColorTable), std::end(ColorTable), RGB(1, 2, 3));
    ColorTable[0] = kWhite;
    ColorTable[1] = kFalling;
    ColorTable[2] = kRising;
    FontTable[5] = FontRecord{0, "Arial", 12};
    savedHooks_ = GetIndexDrawHooks();
  }
  void TearDown() override {
    std::copy(savedColours_.begin(), savedColours_.end(), std::begin(ColorTable));
    FontTable[5] = savedFont_;
    SetIndexDrawHooks(savedHooks_);
  }

 private:
  std::array<COLORREF, kColorCount> savedColours_{};
  FontRecord savedFont_{};
  IndexDrawHooks savedHooks_{};
};

// The drawing-call tests: the default hooks and the formula pools as well.
class DrawCallsTest : public IndexDrawFixture {
 protected:
  void SetUp() override {
    IndexDrawFixture::SetUp();
    SetIndexDrawHooks(DefaultIndexDrawHooks());
    CreateFormulaPools();
  }
  void TearDown() override {
    DestroyFormulaPools();
    IndexDrawFixture::TearDown();
  }
};

// A back buffer of the given size filled with one colour, its memory context set for the
// buffer's lifetime.
class Buffer {
 public:
  Buffer(int width, int height, COLORREF fill = kWhite) : fill_(fill) {
    dib_.Create(nullptr, width, height);
    scope_ = std::make_unique<EDibBitmapDc>(dib_);
    const RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dib_.memDc, &all, brush);
    DeleteObject(brush);
  }
  EDibBitmap* dib() { return &dib_; }
  HDC dc() { return dib_.memDc; }
  COLORREF At(int x, int y) { return dib_.GetPixelDirect(x, y); }
  bool Changed(int x, int y) { return At(x, y) != fill_; }
  // Columns x0 .. x1 - 1 of row y: '#' for any colour but the fill.
  std::string Row(int y, int x0, int x1) {
    std::string row;
    for (int x = x0; x < x1; ++x) row += Changed(x, y) ? '#' : '.';
    return row;
  }
  std::vector<std::string> Rows(int y0, int y1, int x0, int x1) {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) rows.push_back(Row(y, x0, x1));
    return rows;
  }
  std::string Column(int x, int y0, int y1) {
    std::string column;
    for (int y = y0; y < y1; ++y) column += Changed(x, y) ? '#' : '.';
    return column;
  }
  // The changed pixels, counted inside and outside a rectangle.
  int CountChanged(const RECT& inside, bool wantInside) {
    int n = 0;
    for (int y = 0; y < dib_.height; ++y) {
      for (int x = 0; x < dib_.width; ++x) {
        const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        if (in == wantInside && Changed(x, y)) ++n;
      }
    }
    return n;
  }
  int CountChanged() { return CountChanged(RECT{0, 0, 0, 0}, false); }
  // The pixels of exactly this colour, and of any other.
  int Count(COLORREF colour) {
    int n = 0;
    for (int y = 0; y < dib_.height; ++y)
      for (int x = 0; x < dib_.width; ++x) n += At(x, y) == colour;
    return n;
  }
  int CountNot(COLORREF colour) { return dib_.width * dib_.height - Count(colour); }

 private:
  EDibBitmap dib_;
  std::unique_ptr<EDibBitmapDc> scope_;
  COLORREF fill_;
};

// Bars at times 100, 101, ... whose prices (divisor 1) come from a function of the bar: flat at
// 50 with volume 10 unless it says otherwise. The axis is theirs.
struct Chart {
  std::vector<ChartBar> bars;
  std::vector<std::uint32_t> axis;
};

inline Chart MakeChart(int n, const std::function<void(int, ChartBar&)>& prices = {}) {
  Chart chart;
  for (int i = 0; i < n; ++i) {
    ChartBar bar{};
    bar.time = static_cast<PackedTime>(100 + i);
    bar.open = bar.close = bar.high = bar.low = 50;
    bar.volume = 10.0f;
    if (prices) prices(i, bar);
    chart.bars.push_back(bar);
    chart.axis.push_back(bar.time);
  }
  return chart;
}

// A copy of the values in memory the indicator frees (at least one element).
template <typename T>
void* GuardedCopy(const std::vector<T>& values) {
  void* copy = GuardedAlloc(static_cast<std::uint32_t>(std::max<std::size_t>(values.size(), 1) * sizeof(T)));
  if (!values.empty()) std::memcpy(copy, values.data(), values.size() * sizeof(T));
  return copy;
}

// A variable of the style over values made with GuardedAlloc (the indicator takes them),
// appended to the indicator.
inline CZvIndexVariable* AdoptVariable(CZvIndex& index, std::uint8_t style, void* values, std::uint32_t flags,
                                       COLORREF colour, int thickness = 1) {
  auto* variable = new CZvIndexVariable;
  variable->flags = flags;
  variable->style = style;
  variable->colour = colour;
  variable->thickness = thickness;
  variable->values = values;
  index.AddVariable(variable);
  return variable;
}

// The flat chart of n bars and one indicator calculated over all of them, to which a test adds
// variables by hand.
struct IndicatorChart : Chart {
  CZvIndex index;

  explicit IndicatorChart(int n) : Chart(MakeChart(n)) { index.calculatedBarCount = static_cast<std::uint32_t>(n); }
  CZvIndexVariable* Add(std::uint8_t style, void* values, std::uint32_t flags = kVariableDrawn, COLORREF colour = 0) {
    return AdoptVariable(index, style, values, flags, colour);
  }
  template <typename T>
  CZvIndexVariable* Add(std::uint8_t style, const std::vector<T>& values, std::uint32_t flags = kVariableDrawn,
                        COLORREF colour = 0) {
    return Add(style, GuardedCopy(values), flags, colour);
  }
};

// A formula compiled and calculated over the chart's first `calculated` bars (all by default).
inline std::unique_ptr<CZvIndex> Calculated(const std::string& formula, const Chart& chart, int calculated = -1) {
  auto index = std::make_unique<CZvIndex>();
  EXPECT_TRUE(CompileFormula(index.get(), formula.c_str(), true)) << formula << ": " << index->errorText;
  static InstrumentRecord instrument{};
  instrument.priceDivisor = 1;
  const auto count = static_cast<std::uint32_t>(calculated < 0 ? static_cast<int>(chart.bars.size()) : calculated);
  CalculateIndicator(index.get(), nullptr, kAgentNone, 0, &instrument, chart.bars.data(), count, false, false);
  EXPECT_EQ(index->calculatedBarCount, count) << formula;
  return index;
}

// One DrawIndicator call. By default: pane {0, 0, 60, 117} (h 100, value v on row
// 117 - trunc(v)), columns 10 pixels apart (w 8, g 2: bar k spans x 10k + 2 .. 10k + 9, centre
// 10k + 6); a test file's own Draw changes what its tests share.
struct Draw {
  RECT rect{0, 0, 60, 117};
  int first = 0;
  int count = 1000;
  double w = 8;
  double g = 2;
  double min = 0;
  double max = 100;
  bool reversed = false;
  bool drawChain = false;
  bool allowSmoothing = false;
  double marker = kNoMarkerValue;
  IndexDrawSettings settings{false, 0};

  void Run(CZvIndex& index, Buffer& buffer, const Chart& chart) const {
    DrawIndicator(&index, buffer.dib(), rect, first, count, chart.axis.data(), static_cast<int>(chart.axis.size()),
                  chart.bars.data(), static_cast<int>(chart.bars.size()), w, g, min, max, reversed, drawChain,
                  allowSmoothing, marker, settings);
  }
  void Background(CZvIndex& index, Buffer& buffer, const Chart& chart) const {
    index.RenderDrawCalls(buffer.dc(), rect, first, count, chart.axis.data(), static_cast<int>(chart.axis.size()),
                          chart.bars.data(), static_cast<int>(chart.bars.size()), reversed, false);
  }
};

}  // namespace indexdrawtest
