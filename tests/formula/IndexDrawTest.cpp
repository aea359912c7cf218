// Indicator line drawing into a back buffer, read back pixel by pixel: lines and their gaps,
// sticks, volume bars, dots, the volume histogram, selection handles, the marker line, chains and
// own-scale overlays, the hooks' order, panes at the edge of drawable, and the searches on the
// time axis.
#include "formula/IndexDraw.h"

#include "IndexDrawTestUtil.h"

#include "data/BarFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace indexdrawstyletest {

using indexdrawtest::Buffer;
using indexdrawtest::kFalling;
using indexdrawtest::kRising;

constexpr COLORREF kBackground = indexdrawtest::kWhite;
constexpr COLORREF kLine = RGB(10, 20, 30);
constexpr COLORREF kHistogram = RGB(0, 0, 255);  // COLOR05
constexpr COLORREF kMarker = indexdrawtest::kMagenta;  // COLOR38
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The shared theme, and the histogram and marker colours.
class IndexDrawTest : public indexdrawtest::IndexDrawFixture {
 protected:
  void SetUp() override {
    IndexDrawFixture::SetUp();
    ColorTable[4] = kHistogram;
    ColorTable[37] = kMarker;
  }
};

// Bars at times 100, 101, ... with flat prices of 1000; the axis is theirs.
using Series = indexdrawtest::Chart;

Series MakeSeries(int n) {
  return indexdrawtest::MakeChart(n, [](int, ChartBar& bar) { bar.open = bar.close = bar.high = bar.low = 1000; });
}

CZvIndexVariable* AddVariable(CZvIndex& index, const std::vector<double>& values, std::uint8_t style,
                              int thickness = 1, COLORREF colour = kLine,
                              std::uint32_t flags = kVariableDrawn | kVariableOwnColour) {
  CZvIndexVariable* variable =
      indexdrawtest::AdoptVariable(index, style, indexdrawtest::GuardedCopy(values), flags, colour, thickness);
  const auto count = static_cast<std::uint32_t>(values.size());
  index.calculatedBarCount = std::max(index.calculatedBarCount, count);
  return variable;
}

// One call of DrawIndicator with the arguments most tests share: columns 2 pixels apart.
struct Draw : indexdrawtest::Draw {
  Draw() {
    w = 1;
    g = 1;
  }
};

// ---- Plain lines --------------------------------------------------------------------------------

TEST_F(IndexDrawTest, GapsSplitALineIntoPiecesThatStartWithASinglePixel) {
  // Columns 10 to 20 with column 15 a gap, either because no bar has the axis time or because
  // its value is not a number. Columns are 2 pixels wide (w 1, g 1): column i is at x = 2(i - 10) + 1.
  struct Case {
    const char* name;
    bool dropBar;
    double gapValue;
  };
  const Case cases[] = {{"no bar at the axis time", true, 50}, {"value not a number", false, kNaN},
                        {"value infinite", false, std::numeric_limits<double>::infinity()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Series s = MakeSeries(21);
    std::vector<double> values(21, 50.0);
    values[15] = c.gapValue;
    if (c.dropBar) {
      s.bars.erase(s.bars.begin() + 15);
      values.erase(values.begin() + 15);
      s.axis[15] = 100 + 15;   // kept on the axis; no bar has it now
    }
    CZvIndex index;
    AddVariable(index, values, kStylePlain);
    Buffer buffer(30, 120);
    Draw draw;
    draw.first = 10;
    draw.count = 11;
    draw.Run(index, buffer, s);
    // Pieces 10-14 and 16-20; a piece's last point is the excluded end of its last segment.
    EXPECT_EQ(buffer.Row(67, 0, 24), ".########....########...");
    EXPECT_EQ(buffer.CountNot(kBackground), 16);
  }
}

TEST_F(IndexDrawTest, APieceOfOnePointIsOneDirectPixelAndLineThickZeroHides) {
  Series s = MakeSeries(5);
  std::vector<double> values{kNaN, 30, kNaN, kNaN, kNaN};
  for (int thickness : {1, 3, 0}) {
    SCOPED_TRACE(thickness);
    CZvIndex index;
    AddVariable(index, values, kStylePlain, thickness);
    Buffer buffer(12, 120);
    Draw().Run(index, buffer, s);
    if (thickness == 0) {
      EXPECT_EQ(buffer.CountNot(kBackground), 0);
    } else {
      EXPECT_EQ(buffer.At(3, 117 - 30), kLine);   // column 1: x = 2 + 1
      EXPECT_EQ(buffer.CountNot(kBackground), 1);
    }
  }
}

TEST_F(IndexDrawTest, NeighbouringColumnsOnOnePixelStillDrawAContinuousLine) {
  // Columns half a pixel apart: pairs of columns share a point, which adds no segment.
  Series s = MakeSeries(20);
  std::vector<double> values(20, 40.0);
  CZvIndex index;
  AddVariable(index, values, kStylePlain);
  Buffer buffer(20, 120);
  Draw draw;
  draw.w = 0.25;
  draw.g = 0.25;
  draw.Run(index, buffer, s);
  // x = trunc(0.5 i + 0.375): 0, 0, 1, 1, ... 9; the end point 9 is excluded.
  EXPECT_EQ(buffer.Row(77, 0, 12), "#########...");
}

TEST_F(IndexDrawTest, SmoothSegmentsOnlyForLineThickOneWithBothSwitchesOn) {
  static int calls;
  IndexDrawHooks hooks;
  hooks.drawSmoothLine = [](EDibBitmap&, int, int, int, int, COLORREF) { ++calls; };
  SetIndexDrawHooks(hooks);
  Series s = MakeSeries(4);
  struct Case {
    int thickness;
    bool antiAlias;
    bool allow;
    int expected;
  };
  const Case cases[] = {{1, true, true, 3}, {2, true, true, 0}, {1, false, true, 0}, {1, true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness * 100 + c.antiAlias * 10 + c.allow);
    calls = 0;
    CZvIndex index;
    AddVariable(index, {10, 20, 30, 40}, kStylePlain, c.thickness);
    Buffer buffer(12, 120);
    Draw draw;
    draw.settings.antiAlias = c.antiAlias;
    draw.allowSmoothing = c.allow;
    draw.Run(index, buffer, s);
    EXPECT_EQ(calls, c.expected);
    // The first point is always a direct pixel; the GDI pen draws the rest when the hook does not.
    EXPECT_EQ(buffer.CountNot(kBackground) > 1, c.expected == 0);
  }
}

TEST_F(IndexDrawTest, SelectionHandlesEveryTwelfthSixPixelColumn) {
  Series s = MakeSeries(40);
  CZvIndex index;
  index.selected = 1;
  AddVariable(index, std::vector<double>(40, 50.0), kStylePlain);
  Buffer buffer(240, 120);
  Draw draw;
  draw.rect = {0, 0, 240, 117};
  draw.w = 5;
  draw.g = 1;
  draw.Run(index, buffer, s);
  // Column k's point is at x = 6k + 3; the handle rows 65..69 around row 67 are XORed white.
  std::string handles;
  for (int k = 0; k < 40; ++k) handles += buffer.At(6 * k + 3, 65) == RGB(0, 0, 0) ? 'H' : '.';
  EXPECT_EQ(handles, "H...........H...........H...........H...");
  // A handle is 5 x 5 and inverts what lies under it: the white becomes black, the line drawn so
  // far its inverse; the segment drawn after the handle covers the rest of the line's row.
  EXPECT_EQ(buffer.Rows(64, 71, 72, 80),
            (std::vector<std::string>{"........", ".#####..", ".#####..", "########", ".#####..", ".#####..",
                                      "........"}));
  EXPECT_EQ(buffer.At(74, 66), RGB(0, 0, 0));
  EXPECT_EQ(buffer.At(74, 67), RGB(255 - 10, 255 - 20, 255 - 30));
  EXPECT_EQ(buffer.At(76, 67), kLine);
}

// ---- Sticks, volume bars, dots ------------------------------------------------------------------

TEST_F(IndexDrawTest, ColorSticksStartAtTheRangeValueNearestZero) {
  Series s = MakeSeries(2);
  struct Case {
    double min, max;
    int baseRow;
  };
  // h = 100: range -10..10 has 5 px per unit (zero at row 67); range 20..50 starts at row 117.
  const Case cases[] = {{-10, 10, 67}, {20, 50, 117}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.min);
    CZvIndex index;
    AddVariable(index, {-2, 5}, kStyleColorStick, 1, kLine, kVariableDrawn);
    Buffer buffer(6, 130);
    Draw draw;
    draw.min = c.min;
    draw.max = c.max;
    draw.Run(index, buffer, s);
    const double scale = 100.0 / (c.max - c.min);
    const int rowMinus2 = 117 - static_cast<int>((-2 - c.min) * scale);
    const int row5 = 117 - static_cast<int>((5 - c.min) * scale);
    // Column 0 at x 1 (value -2), column 1 at x 3 (value 5); each stick runs from the base row
    // towards its value, the value's row excluded.
    for (int y = 0; y < 130; ++y) {
      auto onStick = [&](int valueRow) {
        return valueRow > c.baseRow ? (y >= c.baseRow && y < valueRow) : (y <= c.baseRow && y > valueRow);
      };
      const bool inMinus = onStick(rowMinus2);
      const bool inPlus = onStick(row5);
      EXPECT_EQ(buffer.At(1, y), inMinus ? kFalling : kBackground) << "row " << y;
      EXPECT_EQ(buffer.At(3, y), inPlus ? kRising : kBackground) << "row " << y;
    }
  }
}

TEST_F(IndexDrawTest, AStickOnItsBaseRowIsOnePixelAndStickUsesTheLineColour) {
  Series s = MakeSeries(2);
  CZvIndex index;
  AddVariable(index, {0, -4}, kStyleStick, 1, kLine, kVariableDrawn);
  Buffer buffer(6, 130);
  Draw draw;
  draw.min = -10;
  draw.max = 10;
  draw.Run(index, buffer, s);
  EXPECT_EQ(buffer.At(1, 67), kLine);
  int lit = 0;
  for (int y = 0; y < 130; ++y) lit += buffer.At(1, y) != kBackground;
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(buffer.At(3, 67), kLine);   // -4 is drawn in the line colour, rows 67..86
  EXPECT_EQ(buffer.At(3, 86), kLine);
  EXPECT_EQ(buffer.At(3, 87), kBackground);
}

TEST_F(IndexDrawTest, VolumeBarsFillFallingAndFillOrFrameRisingByKLineMode) {
  // Column 0 falls (close below open), column 1 rises; w 4, g 2: bars at x 2..5 and 8..11.
  Series s = MakeSeries(2);
  s.bars[0].open = 1100;
  s.bars[0].close = 1000;
  s.bars[1].open = 1000;
  s.bars[1].close = 1100;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CZvIndex index;
    AddVariable(index, {50, 50}, kStyleVolStick, 1, kLine, kVariableDrawn);
    Buffer buffer(14, 120);
    Draw draw;
    draw.w = 4;
    draw.g = 2;
    draw.settings.kLineMode = mode;
    draw.Run(index, buffer, s);
    // Rows 67 (value 50) .. 116 (the bottom row; the base row 117 is excluded).
    EXPECT_EQ(buffer.At(3, 67), kFalling);
    EXPECT_EQ(buffer.At(3, 90), kFalling);
    EXPECT_EQ(buffer.At(3, 116), kFalling);
    EXPECT_EQ(buffer.At(3, 66), kBackground);
    EXPECT_EQ(buffer.At(6, 90), kBackground);
    EXPECT_EQ(buffer.At(8, 90), kRising);           // left edge
    EXPECT_EQ(buffer.At(11, 67), kRising);          // top-right corner
    EXPECT_EQ(buffer.At(9, 90), mode == 0 ? kRising : kBackground);   // interior
    EXPECT_EQ(buffer.At(12, 90), kBackground);
  }
}

TEST_F(IndexDrawTest, VolumeBarsStopBelowThePaneTitleAndHandlesSitOnTheirFarEnd) {
  // A value above the range is cut at the title band (row 17); a selected indicator's handle
  // sits on the bar's top, or on its bottom when the whole range is not above zero.
  Series s = MakeSeries(1);
  struct Case {
    double min, max, value;
    int handleRow;
    int inward;   // +1: the bar lies below the handle's row, -1: above it
  };
  // 150 on 0..100: the bar runs from row 17 down to 116. -50 on -100..0: from the zero row 17
  // down to row 66, its bottom row 67 excluded.
  const Case cases[] = {{0, 100, 150, 17, +1}, {-100, 0, -50, 67, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CZvIndex index;
    index.selected = 1;
    AddVariable(index, {c.value}, kStyleVolStick, 1, kLine, kVariableDrawn);
    Buffer buffer(12, 130);
    Draw draw;
    draw.w = 5;
    draw.g = 1;
    draw.min = c.min;
    draw.max = c.max;
    draw.Run(index, buffer, s);
    // The bar covers x 1..5; the handle on its middle column x 3 inverts rows handleRow - 2 ..
    // handleRow + 2: the bar's red turns cyan, the white beyond it black.
    const int bar = c.inward > 0 ? c.handleRow : c.handleRow - 1;
    const int outside = c.inward > 0 ? c.handleRow - 1 : c.handleRow;
    EXPECT_EQ(buffer.At(3, bar), RGB(0, 255, 255));
    EXPECT_EQ(buffer.At(3, outside), RGB(0, 0, 0));
    EXPECT_EQ(buffer.At(3, c.handleRow + 3 * c.inward), kRising);
    EXPECT_EQ(buffer.At(3, c.handleRow - 3 * c.inward), kBackground);
  }
}

TEST_F(IndexDrawTest, AVolumeBarOfAtMostOneRowIsALineAndAZeroWidthBarAPixelOrALine) {
  Series s = MakeSeries(2);
  struct Case {
    double w, value;
    std::vector<std::string> picture;   // rows 114..117, x 0..7
  };
  const Case cases[] = {
      // Value 1: top 116, bottom 117 -> one row at 116 from left to right (end excluded); the
      // second column starts at x 8.
      {4, 1, {"........", "........", "..####..", "........"}},
      // Zero width, value 1: one pixel (left, 116); the second column is at x 4.
      {0, 1, {"........", "........", "..#.#...", "........"}},
      // Zero width, value 3: a line from (left, 114) down to the base row, end excluded.
      {0, 3, {"..#.#...", "..#.#...", "..#.#...", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 10 + c.value);
    CZvIndex index;
    AddVariable(index, {c.value, c.value}, kStyleVolStick, 1, kLine, kVariableDrawn);
    Buffer buffer(8, 120);
    Draw draw;
    draw.w = c.w;
    draw.g = 2;
    draw.Run(index, buffer, s);
    const std::vector<std::string> rows = buffer.Rows(114, 118, 0, 8);
    EXPECT_EQ(rows, c.picture);
  }
}

TEST_F(IndexDrawTest, DotsByStyle) {
  Series s = MakeSeries(1);
  struct Case {
    std::uint8_t style;
    int thickness;
    std::vector<std::string> picture;   // 7 x 7 around the point (x 1, row 67): x -2..4
  };
  const Case cases[] = {
      {kStyleCircleDot, 0, {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
      {kStyleCrossDot, 0, {".......", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "......."}},
      {kStylePointDot, 3, {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
      {kStylePointDot, 2, {".......", ".......", "..##...", "..##...", ".......", ".......", "......."}},
      {kStylePointDot, 0, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style) * 10 + c.thickness);
    CZvIndex index;
    AddVariable(index, {50}, c.style, c.thickness);
    Buffer buffer(20, 120);
    Draw draw;
    draw.rect = {3, 0, 20, 117};   // the point at x 3 + 1 = 4
    draw.Run(index, buffer, s);
    EXPECT_EQ(buffer.Rows(64, 71, 1, 8), c.picture);
  }
}

// ---- The volume histogram -----------------------------------------------------------------------

// The expected blend of the histogram colour over white at alpha 72, channel by channel.
bool IsHistogramBlend(COLORREF pixel) {
  auto channel = [](int source, int dest) { return (source * 72 + dest * (255 - 72)) / 255; };
  const int expected[3] = {channel(0, 255), channel(0, 255), channel(255, 255)};
  const int actual[3] = {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(expected[i] - actual[i]) > 1) return false;
  return true;
}

TEST_F(IndexDrawTest, HistogramBandsGrowLeftFromTheRightEdgeByVolume) {
  // h = 60: 4 bands of 25 over 0..100. Column 0 (value 10, volume 100) is band 0, column 1
  // (value 90, volume 50) band 3; the largest sum is 100.
  Series s = MakeSeries(2);
  s.bars[0].volume = 100;
  s.bars[1].volume = 50;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    CZvIndex index;
    AddVariable(index, {10, 90}, kStyleSslInternal);
    Buffer buffer(101, 80);
    Draw draw;
    draw.rect = {0, 0, 101, 77};
    draw.reversed = reversed;
    draw.Run(index, buffer, s);
    // Band 0 is the bottom bar (m 3), band 3 the top one (m 0); reversed, the other way round.
    const int band0Top = reversed ? 77 - 16 - 45 : 17 + 6 + 45;
    const int band3Top = reversed ? 77 - 16 : 17 + 6;
    // Band 0: x0 = trunc(100 - 99 / 100 x 100) = 1 .. 99; band 3: x0 = trunc(100 - 49.5) = 50.
    for (int y = band0Top; y < band0Top + 10; ++y) {
      EXPECT_TRUE(IsHistogramBlend(buffer.At(10, y))) << y;
      EXPECT_TRUE(IsHistogramBlend(buffer.At(99, y))) << y;
      EXPECT_EQ(buffer.At(100, y), kBackground) << y;
    }
    EXPECT_EQ(buffer.At(10, band0Top - 1), kBackground);
    EXPECT_EQ(buffer.At(10, band0Top + 10), kBackground);
    for (int y = band3Top; y < band3Top + 10; ++y) {
      EXPECT_TRUE(IsHistogramBlend(buffer.At(50, y))) << y;
      EXPECT_EQ(buffer.At(49, y), kBackground) << y;
    }
    // Bands 1 and 2 hold no volume and stay empty.
    const int band1Top = reversed ? 77 - 16 - 15 : 17 + 6 + 30;
    EXPECT_EQ(buffer.At(60, band1Top + 5), kBackground);
  }
}

TEST_F(IndexDrawTest, NarrowOrLowPanesDrawTheHistogramSafelyOrNotAtAll) {
  Series s = MakeSeries(2);
  s.bars[0].volume = 100;
  struct Case {
    RECT rect;
  };
  // Widths 1 and 2 leave the picture no width; a pane 5 rows high is lower than a bar.
  const Case cases[] = {{{0, 0, 1, 77}}, {{0, 0, 2, 77}}, {{0, 0, 40, 22}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.right * 100 + c.rect.bottom);
    CZvIndex index;
    AddVariable(index, {10, 10}, kStyleSslInternal);   // a flat line: its pixels stay at x 1 and 2
    Buffer buffer(50, 80);
    Draw draw;
    draw.rect = c.rect;
    draw.Run(index, buffer, s);
    if (c.rect.right == 40) {
      EXPECT_TRUE(IsHistogramBlend(buffer.At(30, 17 + 6)));
      EXPECT_EQ(buffer.At(30, 17 + 5), kBackground);
    }
    // Nothing outside the pane's columns but the line's first pixel row.
    for (int y = 0; y < 80; ++y) EXPECT_EQ(buffer.At(c.rect.right + 2, y), kBackground);
  }
}

// ---- Order, chain, overlays, marker -------------------------------------------------------------

TEST_F(IndexDrawTest, MarkerLineSpansThePaneInsideItsEdges) {
  Series s = MakeSeries(1);
  for (double marker : {25.0, 150.0, kNaN}) {
    SCOPED_TRACE(marker);
    CZvIndex index;
    AddVariable(index, {kNaN}, kStylePlain);
    Buffer buffer(30, 120);
    Draw draw;
    draw.rect = {2, 0, 22, 117};
    draw.marker = marker;
    draw.Run(index, buffer, s);
    if (marker == 25.0) {
      EXPECT_EQ(buffer.Row(92, 0, 30), "..." + std::string(18, '#') + std::string(9, '.'));
      EXPECT_EQ(buffer.At(3, 92), kMarker);
    } else {
      EXPECT_EQ(buffer.CountNot(kBackground), 0);
    }
  }
}

TEST_F(IndexDrawTest, ALineReferringToTheBackgroundColourIsNotDrawn) {
  Series s = MakeSeries(3);
  CZvIndex index;
  AddVariable(index, {10, 20, 30}, kStylePlain, 1, 0, kVariableDrawn | kVariableOwnColour | kVariableSysColour);
  AddVariable(index, {10, 20, 30}, kStyleStick, 1, kLine, kVariableOwnColour);   // not drawn
  Buffer buffer(12, 120);
  Draw().Run(index, buffer, s);
  EXPECT_EQ(buffer.CountNot(kBackground), 0);
  // The same line referring to another entry is drawn in that entry's colour.
  CZvIndex other;
  AddVariable(other, {10, 20, 30}, kStylePlain, 1, 37, kVariableDrawn | kVariableOwnColour | kVariableSysColour);
  Draw().Run(other, buffer, s);
  EXPECT_EQ(buffer.At(1, 107), kMarker);
}

TEST_F(IndexDrawTest, ChainIsDrawnWithTheCallersRangeUnlessAnOwnScaleOverlayHasNone) {
  Series s = MakeSeries(2);
  struct Case {
    const char* name;
    bool drawChain;
    bool ownScaleWithoutValues;
    bool mainDrawn;
    bool chainDrawn;
  };
  const Case cases[] = {
      {"chain drawn", true, false, true, true},
      {"chain not asked for", false, false, true, false},
      {"own-scale overlay without a range", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZvIndex index;
    if (c.ownScaleWithoutValues) {
      index.flags = 1 | kIndexRelativeOverlay;
      AddVariable(index, {kNaN, kNaN}, kStylePlain);
    } else {
      AddVariable(index, {20, 20}, kStylePlain);
    }
    auto* chained = new CZvIndex;
    AddVariable(*chained, {60, 60}, kStylePlain, 1, kRising);
    index.next = chained;
    Buffer buffer(12, 120);
    Draw draw;
    draw.drawChain = c.drawChain;
    draw.marker = 40;
    draw.Run(index, buffer, s);
    EXPECT_EQ(buffer.At(1, 97) == kLine, c.mainDrawn && !c.ownScaleWithoutValues);
    EXPECT_EQ(buffer.At(1, 57) == kRising, c.chainDrawn);   // 60 on the caller's 0..100
    EXPECT_EQ(buffer.At(5, 77) == kMarker, c.mainDrawn);    // the marker is the first one's only
  }
}

TEST_F(IndexDrawTest, OwnScaleOverlayMapsItsValuesOntoItsOwnRange) {
  // Values 10..20 on a 300-pixel pane: the own range with its margins is about 9.498..20.251,
  // whatever range the caller passes.
  Series s = MakeSeries(2);
  CZvIndex index;
  index.flags = 1 | kIndexRelativeOverlay;
  AddVariable(index, {10, 20}, kStylePlain);
  Buffer buffer(8, 310);
  Draw draw;
  draw.rect = {0, 0, 8, 300};
  draw.min = 1000;
  draw.max = 2000;
  draw.Run(index, buffer, s);
  double min = 0, max = 0;
  ASSERT_TRUE(index.GetValueRange(draw.rect, 0, 1000, s.axis.data(), 2, s.bars.data(), 2, &min, &max, false, false));
  const PaneMapping mapping = MakePaneMapping(draw.rect, min, max, false);
  int y = 0;
  ASSERT_TRUE(mapping.ValueToY(10, &y));
  EXPECT_EQ(buffer.At(1, y), kLine);
}

TEST_F(IndexDrawTest, HooksRunInOrderWithTheExtremesOfTheFirstCandleLine) {
  struct Event {
    std::int32_t kind;   // a drawing-call kind, or -1 for the price-style hook
    int column;
  };
  static std::vector<Event> events;
  static std::uint32_t high, low;
  static int highColumn, lowColumn;
  events.clear();
  IndexDrawHooks hooks;
  hooks.drawCallAt = [](const IndexDrawPass&, const CZvIndexDraw& call, int column, int) {
    events.push_back({call.kind, column});
  };
  hooks.drawPriceStyle = [](const IndexDrawPass& pass, const CZvIndexVariable&) {
    events.push_back({-1, 0});
    high = pass.highestHigh;
    low = pass.lowestLow;
    highColumn = pass.highestColumn;
    lowColumn = pass.lowestColumn;
  };
  SetIndexDrawHooks(hooks);

  Series s = MakeSeries(4);
  CZvIndex index;
  auto addCall = [&](std::int32_t kind, std::uint8_t bits) {
    auto* call = new CZvIndexDraw;
    call->kind = kind;
    if (kind != kDrawKLine) {
      call->mask = static_cast<std::uint8_t*>(GuardedAlloc(1));
      call->mask[0] = bits;
    }
    index.AddDrawCall(call);
  };
  addCall(kDrawText, 0b0010);
  addCall(kDrawBmp, 0b1001);
  addCall(kDrawKLine, 0);
  addCall(kDrawGbk, 0b1111);
  auto* candles = new CZvIndexVariable;
  candles->flags = kVariableDrawn;
  candles->style = kStyleKStick;
  auto* records = static_cast<ChartBar*>(GuardedAlloc(4 * sizeof(ChartBar)));
  const std::uint32_t highs[] = {500, 900, 700, 800};
  const std::uint32_t lows[] = {300, 400, 200, 250};
  for (int i = 0; i < 4; ++i) {
    records[i] = s.bars[static_cast<std::size_t>(i)];
    records[i].high = highs[i];
    records[i].low = lows[i];
  }
  candles->values = records;
  index.AddVariable(candles);
  index.calculatedBarCount = 4;
  Buffer buffer(20, 120);
  Draw draw;
  draw.first = 1;   // column 0 is out of view
  draw.Run(index, buffer, s);
  const std::vector<std::pair<std::int32_t, int>> expected{
      {kDrawBmp, 3}, {-1, 0}, {kDrawText, 1}, {kDrawKLine, 1}, {kDrawKLine, 2}, {kDrawKLine, 3}};
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].first) << i;
    EXPECT_EQ(events[i].column, expected[i].second) << i;
  }
  EXPECT_EQ(high, 900u);
  EXPECT_EQ(highColumn, 1);
  EXPECT_EQ(low, 200u);
  EXPECT_EQ(lowColumn, 2);
}

TEST_F(IndexDrawTest, TheContextComesBackAsItWasAfterEveryStyle) {
  Series s = MakeSeries(30);
  s.bars[3].volume = 500;
  CZvIndex index;
  index.selected = 1;
  const std::vector<double> values(30, 40.0);
  for (std::uint8_t style : {kStylePlain, kStyleColorStick, kStyleVolStick, kStyleCircleDot, kStylePointDot,
                             kStyleCrossDot, kStyleStick, kStyleSslInternal}) {
    AddVariable(index, values, style, 2);
  }
  Buffer buffer(80, 120);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  HFONT font = CreateFontA(10, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldPen = SelectObject(buffer.dc(), pen);
  HGDIOBJ oldFont = SelectObject(buffer.dc(), font);
  SetTextColor(buffer.dc(), RGB(7, 8, 9));
  Draw draw;
  draw.rect = {0, 0, 80, 117};
  draw.marker = 10;
  draw.Run(index, buffer, s);
  EXPECT_GT(buffer.CountNot(kBackground), 0);
  EXPECT_EQ(GetCurrentObject(buffer.dc(), OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(buffer.dc(), OBJ_FONT), font);
  EXPECT_EQ(GetTextColor(buffer.dc()), RGB(7, 8, 9));
  EXPECT_EQ(GetROP2(buffer.dc()), R2_COPYPEN);
  SelectObject(buffer.dc(), oldPen);
  SelectObject(buffer.dc(), oldFont);
  DeleteObject(pen);
  DeleteObject(font);
}

TEST_F(IndexDrawTest, EveryColumnFindsTheBarOfItsExactTime) {
  // DRAWKLINE visits every visible column with a bar: the bars it is handed must be those the
  // exact search finds, on an axis with times the bars lack, and on one out of order.
  static std::vector<std::pair<int, int>> visits;
  IndexDrawHooks hooks;
  hooks.drawCallAt = [](const IndexDrawPass&, const CZvIndexDraw&, int column, int bar) {
    visits.emplace_back(column, bar);
  };
  SetIndexDrawHooks(hooks);
  std::mt19937 random(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Series s;
    std::uint32_t t = 50;
    for (int i = 0; i < 120; ++i) {
      t += 1 + random() % 3;
      if (random() % 3 != 0) {
        ChartBar bar{};
        bar.time = t;
        s.bars.push_back(bar);
      }
      s.axis.push_back(t);
    }
    if (round % 4 == 3) std::swap(s.axis[40], s.axis[41]);
    CZvIndex index;
    index.AddDrawCall(new CZvIndexDraw);
    index.drawCalls->kind = kDrawKLine;
    index.calculatedBarCount = static_cast<std::uint32_t>(s.bars.size()) - static_cast<std::uint32_t>(round % 5);
    visits.clear();
    Buffer buffer(4, 120);
    Draw draw;
    draw.first = static_cast<int>(random() % 30);
    draw.count = 60;
    draw.Run(index, buffer, s);
    std::vector<std::pair<int, int>> expected;
    for (int column = draw.first; column < draw.first + draw.count; ++column) {
      const int bar = FindBarByTime(s.bars.data(), static_cast<int>(index.calculatedBarCount), s.axis[column]);
      if (bar >= 0) expected.emplace_back(column, bar);
    }
    EXPECT_EQ(visits, expected);
  }
}

// ---- Nothing drawn, and nothing outside the buffer ----------------------------------------------

TEST_F(IndexDrawTest, NothingIsDrawnWhenThereIsNothingToShow) {
  Series s = MakeSeries(5);
  struct Case {
    const char* name;
    RECT rect;
    int first;
    double min, max;
    std::uint32_t axisShift;   // added to every axis time
  };
  const Case cases[] = {
      {"pane 17 high", {0, 0, 20, 17}, 0, 0, 1, 0},
      {"window after the data", {0, 0, 20, 117}, 0, 0, 100, 1000},
      {"window before the data", {0, 0, 20, 117}, 0, 0, 100, static_cast<std::uint32_t>(-99)},
      {"first beyond the axis", {0, 0, 20, 117}, 5, 0, 100, 0},
      {"flat range", {0, 0, 20, 117}, 0, 5, 5, 0},
      {"range not finite", {0, 0, 20, 117}, 0, 0, std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Series shifted = s;
    for (auto& t : shifted.axis) t += c.axisShift;
    CZvIndex index;
    index.selected = 1;
    AddVariable(index, {0.5, 1, 0.5, 1, 0.5}, kStylePlain);
    Buffer buffer(20, 120);
    Draw draw;
    draw.rect = c.rect;
    draw.first = c.first;
    draw.min = c.min;
    draw.max = c.max;
    draw.marker = 0.5;
    draw.Run(index, buffer, shifted);
    EXPECT_EQ(buffer.CountNot(kBackground), 0);
  }
}

TEST_F(IndexDrawTest, APane18HighDrawsItsOneValueRow) {
  Series s = MakeSeries(3);
  CZvIndex index;
  AddVariable(index, {1, 1, 1}, kStylePlain);
  Buffer buffer(10, 30);
  Draw draw;
  draw.rect = {0, 5, 10, 23};   // h = 1: value 1 lies on row 22
  draw.min = 0;
  draw.max = 1;
  draw.Run(index, buffer, s);
  EXPECT_EQ(buffer.Row(22, 0, 10), ".####.....");
  EXPECT_EQ(buffer.CountNot(kBackground), 4);
}

TEST_F(IndexDrawTest, ColumnsBeyondTheBufferNeverWrapIntoAnotherRow) {
  // A pane wider than the buffer, with one-point pieces at x 3, 7, 11 ... : those at or beyond
  // the right edge are skipped, not written into the row above (a 21-pixel row is 64 bytes, so
  // x 23 would land at the start of the next row up).
  Series s = MakeSeries(40);
  std::vector<double> values(40, 50.0);
  for (int i = 0; i < 40; i += 2) values[static_cast<std::size_t>(i)] = kNaN;
  CZvIndex index;
  AddVariable(index, values, kStylePlain);
  Buffer buffer(21, 120);
  Draw draw;
  draw.rect = {0, 0, 200, 117};
  draw.Run(index, buffer, s);
  for (int y = 0; y < 120; ++y) {
    if (y == 67) continue;
    EXPECT_EQ(buffer.Row(y, 0, 21), std::string(21, '.')) << y;
  }
  EXPECT_EQ(buffer.Row(67, 0, 21), "...#...#...#...#...#.");
}

// ---- Rectangles ---------------------------------------------------------------------------------

TEST_F(IndexDrawTest, UpsideDownRectanglesCoverAsManyRowsShiftedDownOne) {
  struct Case {
    RECT rect;
    std::vector<std::string> picture;   // rows 0..6, x 0..5
  };
  const Case cases[] = {
      {{1, 2, 4, 5}, {"......", "......", ".###..", ".###..", ".###..", "......", "......"}},
      {{4, 2, 1, 5}, {"......", "......", ".###..", ".###..", ".###..", "......", "......"}},
      {{1, 5, 4, 2}, {"......", "......", "......", ".###..", ".###..", ".###..", "......"}},
      {{4, 5, 1, 2}, {"......", "......", "......", ".###..", ".###..", ".###..", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.left * 1000 + c.rect.top * 100 + c.rect.right * 10 + c.rect.bottom);
    Buffer filled(6, 7);
    HBRUSH brush = CreateSolidBrush(kLine);
    EXPECT_NE(FillRectNormalized(filled.dc(), c.rect, brush), 0);
    EXPECT_EQ(filled.Rows(0, 7, 0, 6), c.picture);
    Buffer framed(6, 7);
    EXPECT_NE(FrameRectNormalized(framed.dc(), c.rect, brush), 0);
    // A 3 x 3 frame leaves only its centre pixel.
    std::vector<std::string> ring = c.picture;
    const int centreRow = c.rect.bottom < c.rect.top ? 4 : 3;
    ring[static_cast<std::size_t>(centreRow)][2] = '.';
    EXPECT_EQ(framed.Rows(0, 7, 0, 6), ring);
    DeleteObject(brush);
  }
}

// ---- Searches -----------------------------------------------------------------------------------

TEST(IndexDrawSearchTest, ExamplesOnThreeBars) {
  std::vector<ChartBar> bars(3);
  bars[0].time = 100;
  bars[1].time = 200;
  bars[2].time = 300;
  const std::uint32_t times[] = {100, 200, 300};
  struct Case {
    std::uint32_t time;
    int exact, atOrBefore;
  };
  const Case cases[] = {{200, 1, 1}, {250, -1, 1}, {50, -1, -1}, {350, -1, 2}, {100, 0, 0}, {300, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(FindBarByTime(bars.data(), 3, c.time), c.exact);
    EXPECT_EQ(FindTimeIndex(times, 3, c.time), c.exact);
    EXPECT_EQ(FindBarAtOrBefore(bars.data(), 3, c.time), c.atOrBefore);
  }
  EXPECT_EQ(FindTimeIndex(times, 0, 100), -1);
  EXPECT_EQ(FindTimeIndex(nullptr, 3, 100), -1);
  EXPECT_EQ(FindBarAtOrBefore(bars.data(), 0, 100), -1);
}

TEST(IndexDrawSearchTest, AgreeWithLowerBoundOnRandomSortedTimes) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const int n = static_cast<int>(random() % 40);
    std::vector<std::uint32_t> times;
    std::uint32_t t = random() % 5;
    for (int i = 0; i < n; ++i) {
      t += 1 + random() % 4;
      times.push_back(t);
    }
    // Top of the range included: the search compares unsigned words.
    if (n > 0 && round % 10 == 0) times.back() = 0xFFFFFFFFu;
    std::vector<ChartBar> bars(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) bars[i].time = times[i];
    std::vector<std::uint32_t> probes{0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t probe = 0; probe <= t + 3; ++probe) probes.push_back(probe);
    for (std::uint32_t probe : probes) {
      const auto it = std::lower_bound(times.begin(), times.end(), probe);
      const int exact = it != times.end() && *it == probe ? static_cast<int>(it - times.begin()) : -1;
      const int before = static_cast<int>(std::upper_bound(times.begin(), times.end(), probe) - times.begin()) - 1;
      ASSERT_EQ(FindTimeIndex(times.data(), n, probe), exact) << round << " " << probe;
      ASSERT_EQ(FindBarByTime(bars.data(), n, probe), exact) << round << " " << probe;
      ASSERT_EQ(FindBarAtOrBefore(bars.data(), n, probe), before) << round << " " << probe;
    }
  }
}

}  // namespace indexdrawstyletest
