// The chart geometry the drawn-figure tests draw against:
// - 20 daily bar positions, 2024-03-01 to 2024-03-20; the bar series lacks 2024-03-11
//   (position 10), as when an overlaid instrument traded a day the main one did not;
//   close of position i = 10.00 + 0.50 i (stored in hundredths), high = close + 0.20,
//   low = close - 0.20;
// - one pane: drawing area (50, 20)-(450, 220), prices 10 to 20 (20 pixels per unit), bars 14
//   pixels wide with a 6-pixel gap, all 20 positions visible from position 0, so the centre of
//   column c is 63 + 20 c and the last visible centre 443;
// - instrument 600000 of market 0 with price divisor 100 and 2 decimals;
// - a 500 x 260 image on a white chart background (COLOR01), figures red.
#pragma once

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace linetest {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kLeft = 50, kTop = 20, kRight = 450, kBottom = 220;
constexpr int kPositions = 20;
constexpr int kMissingPosition = 10;

inline int Centre(int column) { return 63 + 20 * column; }
inline PackedTime Day(int position) { return MakePackedTime(2024, 3, 1 + position); }
inline std::uint32_t StoredClose(int position) { return 1000 + 50 * static_cast<std::uint32_t>(position); }
// Row of a price on the pane: 220 - trunc(20 (p - 10) + 0.5).
inline int RowOf(double price) { return kBottom - static_cast<int>(20.0 * (price - 10.0) + 0.5); }

// A memory context on a bitmap filled with the chart background.
class Image {
 public:
  Image(int width = 500, int height = 260) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    Clear();
  }
  ~Image() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  void Clear() {
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  bool Inked(int x, int y) const { return At(x, y) != kBackground; }
  std::vector<COLORREF> All() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) all.push_back(GetPixel(dc_, x, y));
    return all;
  }
  // Inked pixels as (x, y) pairs.
  std::set<std::pair<int, int>> Ink() const {
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (GetPixel(dc_, x, y) != kBackground) ink.insert({x, y});
    return ink;
  }
  // Rows of '#' and '.' of the rectangle [x0, x1) x [y0, y1).
  std::vector<std::string> Picture(int x0, int y0, int x1, int y1) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
      std::string row;
      for (int x = x0; x < x1; ++x) row += Inked(x, y) ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// The chart of the header comment as a host view with one pane.
class LineChart : public ::testing::Test {
 protected:
  void SetUp() override {
    savedColours_.assign(ColorTable, ColorTable + kColorCount);
    ColorTable[0] = kBackground;
    ColorTable[1] = RGB(0, 160, 0);     // COLOR02 falling
    ColorTable[2] = RGB(0, 0, 255);     // COLOR03 rising
    ColorTable[34] = RGB(255, 0, 0) ^ kBackground;
    InstrumentRecord instrument = markettest::MakeInstrument("600000", 0, "浦发银行");
    instrument.decimals = 2;
    markets_.Add(0, markettest::MakeRecord("SH"), {instrument});
    for (int i = 0; i < kPositions; ++i) {
      times_.push_back(Day(i));
      if (i == kMissingPosition) continue;
      const std::uint32_t close = StoredClose(i);
      bars_.push_back(ChartBar{Day(i), close, close, close + 20, close - 20, 1000.0f, 0.0f, 0});
    }
    host_.instrument = STKPTR(0, 0, 0);
    host_.period = 8;
    host_.paneCount = 1;
    // The pane rectangle before the title strip and the 30-pixel price axis at the left.
    host_.panes[0].rect = RECT{kLeft - 30, kTop - kPaneTitleHeight, kRight, kBottom};
    host_.panes[0].minPrice = 10.0;
    host_.panes[0].maxPrice = 20.0;
    host_.axisWidth = 30;
    host_.barWidth = 14.0;
    host_.barGap = 6.0;
    host_.firstVisible = 0;
    host_.visibleCount = kPositions;
    host_.times = times_.data();
    host_.timeCount = static_cast<std::uint32_t>(times_.size());
    host_.bars = bars_.data();
    host_.barCount = static_cast<std::uint32_t>(bars_.size());
  }
  void TearDown() override {
    DeleteAllDrawnLines(host_);
    std::copy(savedColours_.begin(), savedColours_.end(), ColorTable);
    SetTextLineDialog(nullptr, nullptr);
  }

  CLineContext Context() const {
    CLineContext c{};
    FillLineContext(host_, 0, &c);
    return c;
  }
  // A figure of the kind with its context, red, not yet placed.
  std::unique_ptr<TLine> Make(int kind) const {
    std::unique_ptr<TLine> line(CreateDrawLine(kind));
    EXPECT_NE(line, nullptr) << "kind " << kind;
    if (line) {
      line->context = Context();
      line->color = kRed;
    }
    return line;
  }
  // A placed figure with anchors at the given pixels (times and prices taken from them as the
  // chart places them) and its derived points computed.
  std::unique_ptr<TLine> Placed(int kind, POINT a, POINT b = POINT{0, 0}) const {
    std::unique_ptr<TLine> line = Make(kind);
    if (!line) return line;
    const POINT at[2] = {a, b};
    for (int i = 0; i < line->anchorCount; ++i) {
      line->anchors[i].x = at[i].x;
      line->anchors[i].y = at[i].y;
      PixelToTimePrice(line->anchors[i], line->context, true);
      line->anchors[i].state = kPointSet;
    }
    line->state = kLinePlaced;
    return line;
  }
  // Anchors set straight from pixels (no snapping to bars), derived points computed.
  std::unique_ptr<TLine> AtPixels(int kind, POINT a, POINT b = POINT{0, 0}) const {
    std::unique_ptr<TLine> line = Make(kind);
    if (!line) return line;
    const POINT at[2] = {a, b};
    for (int i = 0; i < line->anchorCount; ++i) {
      line->anchors[i].x = at[i].x;
      line->anchors[i].y = at[i].y;
      line->anchors[i].state = kPointSet;
    }
    line->state = kLinePlaced;
    line->ComputeDerivedPoints();
    return line;
  }

  markettest::ScopedMarkets markets_;
  std::vector<PackedTime> times_;
  std::vector<ChartBar> bars_;
  ChartLineHost host_;
  std::vector<COLORREF> savedColours_;
};

// Collects the texts written while it lives.
class TextLog {
 public:
  struct Entry {
    int x, y;
    std::string text;
  };
  TextLog() { zuvo::platform::SetTextOutObserverForTest(&TextLog::Note, this); }
  ~TextLog() { zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr); }
  TextLog(const TextLog&) = delete;
  TextLog& operator=(const TextLog&) = delete;
  std::vector<Entry> entries;

 private:
  static void Note(void* context, HDC, int x, int y, const char* text, int count) {
    static_cast<TextLog*>(context)->entries.push_back({x, y, std::string(text, static_cast<std::size_t>(count))});
  }
};

}  // namespace linetest
