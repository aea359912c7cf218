// Helpers of the drawing-call and smooth-output tests: a white back buffer read back pixel by
// pixel, the theme tables and drawing hooks put back after each test, formulas compiled and
// calculated over generated bars, and 24-bit BMP files made by code.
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

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drawcalls {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRising = RGB(255, 0, 0);    // COLOR03
constexpr COLORREF kFalling = RGB(0, 128, 0);   // COLOR02
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The theme tables, the hooks and the formula pools are process-wide: each test sets what it
// relies on and everything is put back afterwards.
class DrawCallsTest : public ::testing::Test {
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
    SetIndexDrawHooks(DefaultIndexDrawHooks());
    CreateFormulaPools();
  }
  void TearDown() override {
    DestroyFormulaPools();
    std::copy(savedColours_.begin(), savedColours_.end(), std::begin(ColorTable));
    FontTable[5] = savedFont_;
    SetIndexDrawHooks(savedHooks_);
  }

 private:
  std::array<COLORREF, kColorCount> savedColours_{};
  FontRecord savedFont_{};
  IndexDrawHooks savedHooks_{};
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

 private:
  EDibBitmap dib_;
  std::unique_ptr<EDibBitmapDc> scope_;
  COLORREF fill_;
};

// Bars at times 100, 101, ... whose prices (divisor 1) come from a function of the bar.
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

// One DrawIndicator call with the arguments most tests share: pane {0, 0, 60, 117} (h 100,
// value v on row 117 - trunc(v)), columns 10 pixels apart (w 8, g 2: bar k spans x 10k + 2 ..
// 10k + 9, centre 10k + 6).
struct Draw {
  RECT rect{0, 0, 60, 117};
  int first = 0;
  int count = 1000;
  double w = 8;
  double g = 2;
  double min = 0;
  double max = 100;
  bool reversed = false;
  bool allowSmoothing = false;
  IndexDrawSettings settings{false, 0};

  void Run(CZvIndex& index, Buffer& buffer, const Chart& chart) const {
    DrawIndicator(&index, buffer.dib(), rect, first, count, chart.axis.data(), static_cast<int>(chart.axis.size()),
                  chart.bars.data(), static_cast<int>(chart.bars.size()), w, g, min, max, reversed, false,
                  allowSmoothing, kNoMarkerValue, settings);
  }
  void Background(CZvIndex& index, Buffer& buffer, const Chart& chart) const {
    index.RenderDrawCalls(buffer.dc(), rect, first, count, chart.axis.data(), static_cast<int>(chart.axis.size()),
                          chart.bars.data(), static_cast<int>(chart.bars.size()), reversed, false);
  }
};

// A 24-bit bottom-up BMP file of the given size, each pixel's colour from the function.
inline std::string BmpBytes(int width, int height, const std::function<COLORREF(int, int)>& colour) {
  const int stride = (width * 3 + 3) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(stride * height);
  std::string bytes(54 + pixels, '\0');
  const auto put32 = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto put16 = [&bytes](std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54 + pixels);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      const std::size_t at = 54 + static_cast<std::size_t>((height - 1 - y) * stride + x * 3);
      bytes[at] = static_cast<char>(GetBValue(c));
      bytes[at + 1] = static_cast<char>(GetGValue(c));
      bytes[at + 2] = static_cast<char>(GetRValue(c));
    }
  }
  return bytes;
}

inline std::string SolidBmp(int width, int height, COLORREF colour) {
  return BmpBytes(width, height, [colour](int, int) { return colour; });
}

}  // namespace drawcalls
