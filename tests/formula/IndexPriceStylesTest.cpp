// Candles, open-high-low-close bars and towers drawn into a back buffer through DrawIndicator,
// read back pixel by pixel on normal and reversed axes; the extreme-price arrows and their
// labels; selection handles; writes near the buffer's edges.
#include "formula/IndexDraw.h"
#include "formula/IndexDrawParts.h"

#include "IndexDrawTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace indexpricestylestest {

using indexdrawtest::kFalling;
using indexdrawtest::kRising;

constexpr COLORREF kBackground = indexdrawtest::kWhite;
constexpr COLORREF kArrow = RGB(0, 0, 255);       // COLOR13
constexpr COLORREF kLabel = RGB(255, 0, 255);     // COLOR43
constexpr COLORREF kOwn = RGB(10, 20, 30);

// The shared theme with the arrow and label colours, drawn through the default hooks.
class IndexPriceStylesTest : public indexdrawtest::IndexDrawFixture {
 protected:
  void SetUp() override {
    IndexDrawFixture::SetUp();
    ColorTable[12] = kArrow;
    ColorTable[42] = kLabel;
    SetIndexDrawHooks(DefaultIndexDrawHooks());
  }
};

// The white back buffer read back as colour codes.
class Buffer : public indexdrawtest::Buffer {
 public:
  using indexdrawtest::Buffer::Buffer;
  // U rising, D falling, A arrow, T label, O own colour, . background, ? anything else.
  char Code(int x, int y) {
    const COLORREF c = At(x, y);
    if (c == kBackground) return '.';
    if (c == kRising) return 'U';
    if (c == kFalling) return 'D';
    if (c == kArrow) return 'A';
    if (c == kLabel) return 'T';
    if (c == kOwn) return 'O';
    return '?';
  }
  // Rows y0 .. y1 - 1 of columns x0 .. x1 - 1.
  std::vector<std::string> Picture(int x0, int x1, int y0, int y1) {
    std::vector<std::string> rows;
    for (int y = y0; y < y1; ++y) {
      std::string row;
      for (int x = x0; x < x1; ++x) row += Code(x, y);
      rows.push_back(row);
    }
    return rows;
  }
  // Column x, rows y0 .. y1 - 1, top to bottom, as codes.
  std::string Column(int x, int y0, int y1) {
    std::string column;
    for (int y = y0; y < y1; ++y) column += Code(x, y);
    return column;
  }
};

struct Prices {
  std::uint32_t open, high, low, close;
};

// A chart of bars at times 100, 101, ... and one indicator over them.
struct Chart : indexdrawtest::IndicatorChart {
  using IndicatorChart::IndicatorChart;
  // A KSTICK or BARSTICK variable; bars beyond the prices given repeat the chart's flat bars.
  CZvIndexVariable* AddBars(std::uint8_t style, const std::vector<Prices>& prices,
                            std::uint32_t flags = kVariableDrawn, COLORREF colour = 0) {
    auto* records = static_cast<ChartBar*>(GuardedAlloc(static_cast<std::uint32_t>(bars.size() * sizeof(ChartBar))));
    for (std::size_t i = 0; i < bars.size(); ++i) {
      records[i] = bars[i];
      if (i < prices.size()) {
        records[i].open = prices[i].open;
        records[i].high = prices[i].high;
        records[i].low = prices[i].low;
        records[i].close = prices[i].close;
      }
    }
    return Add(style, records, flags, colour);
  }
  CZvIndexVariable* AddTowers(const std::vector<TowerRecord>& towers, std::uint32_t flags = kVariableDrawn,
                              COLORREF colour = 0) {
    const auto bytes = static_cast<std::uint32_t>(bars.size() * sizeof(TowerRecord));
    auto* records = static_cast<TowerRecord*>(GuardedAlloc(bytes));
    std::memcpy(records, towers.data(), std::min(towers.size(), bars.size()) * sizeof(TowerRecord));
    return Add(kStyleTowerStick, records, flags, colour);
  }
};

// Pane 0..117 with h = 100 over 0..100: price p sits on row 117 - p, or 17 + p reversed.
// Columns 6 pixels apart (w 5, g 1): column i spans x = 6i + 1 .. 6i + 5, its middle 6i + 3.
struct Draw : indexdrawtest::Draw {
  int kLineMode = 0;

  Draw() {
    rect = RECT{0, 0, 200, 117};
    w = 5;
    g = 1;
  }
  void Run(Chart& chart, Buffer& buffer) const {
    indexdrawtest::Draw call = *this;
    call.settings.kLineMode = kLineMode;
    call.Run(chart.index, buffer, chart);
  }
};

// Column 0 of the candle tests holds the visible extremes (high 99, low 1), so their arrows and
// labels stay in the top and bottom bands, away from rows 30 .. 105 where the tests look.
constexpr Prices kAnchor{50, 99, 1, 50};
constexpr Prices kRisingBar{50, 57, 47, 54};    // rows 67, 60, 70, 63 (reversed 67, 74, 64, 71)
constexpr Prices kFallingBar{54, 57, 47, 50};

// ---- Candles ------------------------------------------------------------------------------------

TEST_F(IndexPriceStylesTest, CandleBodiesAndShadowsOnBothAxes) {
  // Column 1 (x 7..11) rises, column 2 (x 13..17) falls. KLineMode 1 leaves rising bodies hollow.
  struct Case {
    bool reversed;
    int kLineMode;
    int firstRow;
    std::vector<std::string> picture;
  };
  const Case cases[] = {
      {false, 0, 59,
       {"............", "..U.....D...", "..U.....D...", "..U.....D...", "UUUUU.DDDDD.", "UUUUU.DDDDD.",
        "UUUUU.DDDDD.", "UUUUU.DDDDD.", "UUUUU.DDDDD.", "..U.....D...", "..U.....D...", "..U.....D...",
        "............"}},
      {false, 1, 59,
       {"............", "..U.....D...", "..U.....D...", "..U.....D...", "UUUUU.DDDDD.", "U...U.DDDDD.",
        "U...U.DDDDD.", "U...U.DDDDD.", "UUUUU.DDDDD.", "..U.....D...", "..U.....D...", "..U.....D...",
        "............"}},
      // Reversed: the body's rows move up one from the open and close rows (66..70), the
      // shadows do not.
      {true, 0, 63,
       {"............", "..U.....D...", "..U.....D...", "UUUUU.DDDDD.", "UUUUU.DDDDD.", "UUUUU.DDDDD.",
        "UUUUU.DDDDD.", "UUUUU.DDDDD.", "..U.....D...", "..U.....D...", "..U.....D...", "..U.....D...",
        "............"}},
      {true, 1, 63,
       {"............", "..U.....D...", "..U.....D...", "UUUUU.DDDDD.", "U...U.DDDDD.", "U...U.DDDDD.",
        "U...U.DDDDD.", "UUUUU.DDDDD.", "..U.....D...", "..U.....D...", "..U.....D...", "..U.....D...",
        "............"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reversed " << c.reversed << " KLineMode " << c.kLineMode);
    Chart chart(3);
    chart.AddBars(kStyleKStick, {kAnchor, kRisingBar, kFallingBar});
    Buffer buffer(60, 130);
    Draw draw;
    draw.reversed = c.reversed;
    draw.kLineMode = c.kLineMode;
    draw.Run(chart, buffer);
    EXPECT_EQ(buffer.Picture(7, 19, c.firstRow, c.firstRow + 13), c.picture);
  }
}

TEST_F(IndexPriceStylesTest, ADojiIsALineOnTheCloseRowWithBothShadows) {
  // Open = close = 50 (row 67 either way), high 55, low 45: shadows from row 62 to 72.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    Chart chart(2);
    chart.AddBars(kStyleKStick, {kAnchor, {50, 55, 45, 50}});
    Buffer buffer(60, 130);
    Draw draw;
    draw.reversed = reversed;
    draw.Run(chart, buffer);
    std::vector<std::string> expected(11, "..U..");
    expected[5] = "UUUUU";
    EXPECT_EQ(buffer.Picture(7, 12, 62, 73), expected);
    EXPECT_EQ(buffer.Column(9, 55, 80), ".......UUUUUUUUUUU.......");
    EXPECT_EQ(buffer.Column(12, 55, 80), std::string(25, '.'));
  }
}

TEST_F(IndexPriceStylesTest, ZeroWidthCandlesAreOnePixelColumns) {
  // w 0.8, g 1.2: column i is the single x = 2i + 1. A rising candle is one vertical line over
  // its shadows and body; a doji is a single pixel plus its shadows.
  struct Case {
    bool reversed;
    std::string risingColumn;   // x 3, rows 55 .. 79
    std::string fallingColumn;  // x 5
    std::string dojiColumn;     // x 7
  };
  const Case cases[] = {
      {false, ".....UUUUUUUUUUU.........", ".....DDDDDDDDDDD.........", ".......UUUUUUUUUUU......."},
      {true, ".........UUUUUUUUUUU.....", ".........DDDDDDDDDDD.....", ".......UUUUUUUUUUU......."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reversed);
    Chart chart(4);
    chart.AddBars(kStyleKStick, {kAnchor, kRisingBar, kFallingBar, {50, 55, 45, 50}});
    Buffer buffer(60, 130);
    Draw draw;
    draw.w = 0.8;
    draw.g = 1.2;
    draw.reversed = c.reversed;
    draw.Run(chart, buffer);
    EXPECT_EQ(buffer.Column(3, 55, 80), c.risingColumn);
    EXPECT_EQ(buffer.Column(5, 55, 80), c.fallingColumn);
    EXPECT_EQ(buffer.Column(7, 55, 80), c.dojiColumn);
    for (int x : {2, 4, 6, 8}) EXPECT_EQ(buffer.Column(x, 30, 105), std::string(75, '.')) << x;
  }
}

TEST_F(IndexPriceStylesTest, OwnColourDrawsEveryCandleAlikeAndNoArrows) {
  Chart chart(3);
  chart.AddBars(kStyleKStick, {kAnchor, kRisingBar, kFallingBar}, kVariableDrawn | kVariableOwnColour, kOwn);
  Buffer buffer(60, 130);
  Draw().Run(chart, buffer);
  EXPECT_EQ(buffer.Picture(7, 18, 63, 64), std::vector<std::string>{"OOOOO.OOOOO"});
  EXPECT_EQ(buffer.Count(kArrow), 0);
  EXPECT_EQ(buffer.Count(kLabel), 0);
  EXPECT_EQ(buffer.Count(kRising) + buffer.Count(kFalling), 0);
}

// ---- Open-high-low-close bars ---------------------------------------------------------------------

TEST_F(IndexPriceStylesTest, OhlcBarsAtWidthsZeroOneAndFive) {
  // Open 52 (row 65), high 57, low 47, close 54 (row 63); reversed rows 69, 74, 64, 71.
  struct Case {
    double w, g;
    bool reversed;
    int x0;   // the column's left edge
    std::vector<std::string> picture;   // x0 .. x0 + 4, rows 59 .. 75
  };
  const std::string e = ".....";
  const std::string v = "..U..";
  const std::string one = "U....";
  const Case cases[] = {
      {5, 1, false, 7, {e, v, v, v, "..UUU", v, ".UU..", v, v, v, v, v, e, e, e, e, e}},
      {5, 1, true, 7, {e, e, e, e, e, v, v, v, v, v, ".UU..", v, "..UUU", v, v, v, e}},
      {1, 1, false, 3, {e, one, one, one, one, one, one, one, one, one, one, one, e, e, e, e, e}},
      {1, 1, true, 3, {e, e, e, e, e, one, one, one, one, one, one, one, one, one, one, one, e}},
      {0.8, 1.2, false, 3, {e, one, one, one, one, one, one, one, one, one, one, one, e, e, e, e, e}},
      {0.8, 1.2, true, 3, {e, e, e, e, e, one, one, one, one, one, one, one, one, one, one, one, e}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "w " << c.w << " reversed " << c.reversed);
    Chart chart(2);
    chart.AddBars(kStyleBarStick, {kAnchor, {52, 57, 47, 54}});
    Buffer buffer(60, 130);
    Draw draw;
    draw.w = c.w;
    draw.g = c.g;
    draw.reversed = c.reversed;
    draw.Run(chart, buffer);
    EXPECT_EQ(buffer.Picture(c.x0, c.x0 + 5, 59, 76), c.picture);
  }
}

TEST_F(IndexPriceStylesTest, AFlatOhlcBarIsALineOrAPixel) {
  // High = low = 40 (row 77): across the column at width 5, one pixel at width 0; a falling bar
  // keeps its colour.
  for (double w : {5.0, 0.8}) {
    SCOPED_TRACE(w);
    Chart chart(2);
    chart.AddBars(kStyleBarStick, {kAnchor, {41, 40, 40, 40}});
    Buffer buffer(60, 130);
    Draw draw;
    draw.w = w;
    draw.g = 6 - w;
    draw.Run(chart, buffer);
    const int left = static_cast<int>(6 + draw.g);   // column 1
    EXPECT_EQ(buffer.Picture(left, left + 6, 76, 79),
              (std::vector<std::string>{"......", w == 5 ? "DDDDD." : "D.....", "......"}));
  }
}

// ---- Extreme-price arrows ---------------------------------------------------------------------

// The 11 x 5 arrow whose head (the pixel next to the bar's middle) is at (x, y), pointing right
// at the bar when `leftOfBar`, else pointing left.
std::vector<std::string> ArrowPicture(Buffer& buffer, int mid, int y, bool leftOfBar) {
  return leftOfBar ? buffer.Picture(mid - 11, mid, y - 2, y + 3) : buffer.Picture(mid + 1, mid + 12, y - 2, y + 3);
}
const std::vector<std::string> kLeftArrow{"........A..", "........AA.", "AAAAAAAAAAA", "........AA.",
                                          "........A.."};
const std::vector<std::string> kRightArrow{"..A........", ".AA........", "AAAAAAAAAAA", ".AA........",
                                           "..A........"};

// One candle a price in a pane 120 pixels wide, its extremes' arrows and labels with it.
void DrawCandles(const std::vector<Prices>& prices, Buffer& buffer) {
  Chart chart(static_cast<int>(prices.size()));
  chart.AddBars(kStyleKStick, prices);
  Draw draw;
  draw.rect = {0, 0, 120, 117};
  draw.Run(chart, buffer);
}

TEST_F(IndexPriceStylesTest, OnlyTheFirstOfEqualExtremesGetsAnArrow) {
  // Columns 10 and 14 share the highest high 80 (row 37), columns 11 and 15 the lowest low 20
  // (row 97); the arrows and labels go left of the first of each.
  std::vector<Prices> prices(16, Prices{50, 55, 45, 50});
  prices[10] = {50, 80, 45, 50};
  prices[14] = {50, 80, 45, 50};
  prices[11] = {50, 55, 20, 50};
  prices[15] = {50, 55, 20, 50};
  Buffer buffer(120, 130);
  DrawCandles(prices, buffer);
  EXPECT_EQ(ArrowPicture(buffer, 63, 37, true), kLeftArrow);
  EXPECT_EQ(ArrowPicture(buffer, 69, 97, true), kLeftArrow);
  EXPECT_EQ(buffer.Code(86, 37), '.');
  EXPECT_EQ(buffer.Code(92, 97), '.');
  EXPECT_EQ(buffer.Count(kArrow), 2 * (8 + 1 + 3 + 5));
}

TEST_F(IndexPriceStylesTest, AnExtremeNearThePaneLeftEdgeGetsItsLabelOnTheRight) {
  // The highest bar is in column 0 (middle 3), the lowest in column 9 (middle 57): the high's
  // label cannot fit left of it, the low's can.
  std::vector<Prices> prices(10, Prices{50, 55, 45, 50});
  prices[0] = {50, 80, 45, 50};
  prices[9] = {50, 55, 20, 50};
  Buffer buffer(120, 130);
  DrawCandles(prices, buffer);
  EXPECT_EQ(ArrowPicture(buffer, 3, 37, false), kRightArrow);
  EXPECT_EQ(ArrowPicture(buffer, 57, 97, true), kLeftArrow);
  // The high's label starts 13 pixels right of the middle; the low's ends 13 left of it. Text
  // may be smoothed, so any colour but the background, the bars' and the arrows' is label.
  auto labelColumns = [&](int y0, int y1) {
    int lo = 1000, hi = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < 120; ++x) {
        const char code = buffer.Code(x, y);
        if (code == 'T' || code == '?') lo = std::min(lo, x), hi = std::max(hi, x);
      }
    }
    return std::pair<int, int>(lo, hi);
  };
  const auto high = labelColumns(25, 50);
  EXPECT_GE(high.first, 16);
  EXPECT_GE(high.second, high.first);
  const auto low = labelColumns(85, 110);
  EXPECT_LT(low.second, 57 - 13);
  EXPECT_GE(low.second, low.first);
}

// The label text as TextOutA draws it with the indicator font at (x, y) on a white buffer; its
// extent comes back too.
void ReferenceLabel(Buffer& reference, const char* text, int x, int y, SIZE* extent) {
  const FontRecord& record = FontTable[5];
  HFONT font = CreateFontA(record.height, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, record.face);
  HGDIOBJ previous = SelectObject(reference.dc(), font);
  SetTextColor(reference.dc(), kLabel);
  const int length = static_cast<int>(std::strlen(text));
  GetTextExtentPoint32A(reference.dc(), text, length, extent);
  TextOutA(reference.dc(), x, y, text, length);
  SelectObject(reference.dc(), previous);
  DeleteObject(font);
}

TEST_F(IndexPriceStylesTest, LabelsShowThePriceWithTheInstrumentsDecimalsAndStayInThePane) {
  // Stored prices in hundredths: the high 10000 shows "100.00" at the pane's top, the low 0
  // "0.00" at its bottom. The high's label would start above the title band's bottom edge and is
  // moved down to row 17; the low's would end more than 4 pixels below the pane and is moved up.
  InstrumentRecord instrument{};
  instrument.priceDivisor = 100;
  instrument.decimals = 2;
  Chart chart(20);
  chart.index.instrument = &instrument;
  std::vector<Prices> prices(20, Prices{5000, 5500, 4500, 5000});
  prices[12] = {5000, 10000, 4500, 5000};   // middle 75, row 17
  prices[16] = {5000, 5500, 0, 5000};       // middle 99, row 117
  chart.AddBars(kStyleKStick, prices);
  Buffer buffer(200, 140);
  Draw draw;
  draw.Run(chart, buffer);

  struct Label {
    const char* text;
    int mid;
    int y;
    bool high;
  };
  for (const Label& label : {Label{"100.00", 75, 17, true}, Label{"0.00", 99, 117, false}}) {
    SCOPED_TRACE(label.text);
    SIZE extent{};
    Buffer scratch(4, 4);
    ReferenceLabel(scratch, label.text, 0, 0, &extent);
    ASSERT_GT(extent.cx, 0);
    int top = label.y - extent.cy / 2;
    if (label.high) top = std::max(top, 17);
    if (!label.high && top + extent.cy > 117 + 4) top = 117 - extent.cy + 4;
    const int left = label.mid - 13 - extent.cx;
    Buffer reference(200, 140);
    ReferenceLabel(reference, label.text, left, top, &extent);
    int labelPixels = 0;
    int mismatches = 0;
    for (int y = top - 2; y < top + extent.cy + 2; ++y) {
      for (int x = left - 2; x < label.mid - 13; ++x) {
        labelPixels += reference.At(x, y) != kBackground;
        mismatches += buffer.At(x, y) != reference.At(x, y);
      }
    }
    EXPECT_GT(labelPixels, 0);
    EXPECT_EQ(mismatches, 0);
  }
  // Nothing reaches more than 4 rows below the pane.
  for (int y = 122; y < 140; ++y) EXPECT_EQ(buffer.Picture(0, 200, y, y + 1)[0], std::string(200, '.')) << y;
}

TEST_F(IndexPriceStylesTest, ArrowPixelsNearTheBufferEdgesNeverWrapIntoOtherRows) {
  // An 8 x 118 buffer whose rows carry no padding. The only bar's high is on row 0 and its low on
  // row 117, the last row; both arrows point left at x 4 .. 14, past the right edge, and their
  // heads reach two rows beyond the top and the bottom. Written by offset alone, the pixels past
  // the right edge would land at the start of the neighbouring row, and those below the last row
  // before the buffer.
  Chart chart(1);
  chart.AddBars(kStyleKStick, {{40, 117, 0, 40}});
  Buffer buffer(8, 118);
  Draw draw;
  draw.rect = {0, 0, 8, 117};
  draw.Run(chart, buffer);
  EXPECT_EQ(buffer.Picture(0, 8, 0, 3), (std::vector<std::string>{"...UAAAA", "...U.AA.", "...U..A."}));
  EXPECT_EQ(buffer.Picture(0, 8, 115, 118), (std::vector<std::string>{"...U..A.", "...U.AA.", "...UAAAA"}));
  EXPECT_EQ(buffer.Column(0, 0, 118), std::string(118, '.'));
  EXPECT_EQ(buffer.Count(kArrow), 14);
}

// ---- Towers -------------------------------------------------------------------------------------

TEST_F(IndexPriceStylesTest, EveryTowerStateOnBothAxes) {
  // The rising part spans a..b without the row of its lower price; the falling part spans c..d
  // with it. Columns at x 7 .. 11; read at x 8, rows 55 .. 79 (normal row of p: 117 - p).
  struct Case {
    TowerRecord tower;
    const char* normal;
    const char* reversed;
  };
  const Case cases[] = {
      // State 0: a = b, one row.
      {{0, 50, 50, 50, 50}, "............U............", "............U............"},
      // States 1 and 2: rising from b up to a.
      {{1, 60, 50, 0, 0}, "..UUUUUUUUUU.............", ".............UUUUUUUUUU.."},
      {{2, 60, 55, 0, 0}, "..UUUUU..................", "..................UUUUU.."},
      // State 3: rising 55..60 and falling 45..55.
      {{3, 60, 55, 45, 55}, "..UUUUUDDDDDDDDDDD.......", ".......DDDDDDDDDDDUUUUU.."},
      // States 4 and 5: falling from d down to c.
      {{4, 0, 0, 45, 55}, ".......DDDDDDDDDDD.......", ".......DDDDDDDDDDD......."},
      {{5, 0, 0, 45, 48}, "..............DDDD.......", ".......DDDD.............."},
      // State 6: rising 45..60, then falling 45..55 over it.
      {{6, 60, 45, 45, 55}, "..UUUUUDDDDDDDDDDD.......", ".......DDDDDDDDDDDUUUUU.."},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "state " << c.tower.state << " reversed " << reversed);
      Chart chart(2);
      chart.AddTowers({TowerRecord{0, 50, 50, 50, 50}, c.tower});
      Buffer buffer(60, 130);
      Draw draw;
      draw.reversed = reversed;
      draw.Run(chart, buffer);
      EXPECT_EQ(buffer.Column(8, 55, 80), reversed ? c.reversed : c.normal);
      EXPECT_EQ(buffer.Column(7, 55, 80), buffer.Column(11, 55, 80));
      EXPECT_EQ(buffer.Column(12, 30, 105), std::string(75, '.'));
    }
  }
}

TEST_F(IndexPriceStylesTest, TowerStateThreeIsHollowAboveAndFilledBelowWithKLineMode) {
  Chart chart(2);
  chart.AddTowers({TowerRecord{0, 50, 50, 50, 50}, TowerRecord{3, 60, 55, 45, 55}});
  Buffer buffer(60, 130);
  Draw draw;
  draw.kLineMode = 1;
  draw.Run(chart, buffer);
  // Rising part rows 57..61 framed, falling part rows 62..72 filled.
  EXPECT_EQ(buffer.Picture(7, 12, 56, 74),
            (std::vector<std::string>{".....", "UUUUU", "U...U", "U...U", "U...U", "UUUUU", "DDDDD", "DDDDD",
                                      "DDDDD", "DDDDD", "DDDDD", "DDDDD", "DDDDD", "DDDDD", "DDDDD", "DDDDD",
                                      "DDDDD", "....."}));
}

TEST_F(IndexPriceStylesTest, FlatAndZeroWidthTowerParts) {
  // A flat falling part (c = d = 40, row 77) is a line across the column, or one pixel at zero
  // width; a tall one at zero width is a line over its rows.
  for (double w : {5.0, 0.8}) {
    SCOPED_TRACE(w);
    Chart chart(3);
    chart.AddTowers({TowerRecord{0, 50, 50, 50, 50}, TowerRecord{4, 0, 0, 40, 40}, TowerRecord{4, 0, 0, 30, 35}});
    Buffer buffer(60, 130);
    Draw draw;
    draw.w = w;
    draw.g = 6 - w;
    draw.Run(chart, buffer);
    const int left1 = static_cast<int>(6 + draw.g);
    const int left2 = static_cast<int>(12 + draw.g);
    EXPECT_EQ(buffer.Picture(left1, left1 + 6, 76, 79),
              (std::vector<std::string>{"......", w == 5 ? "DDDDD." : "D.....", "......"}));
    EXPECT_EQ(buffer.Column(left2, 80, 90), "..DDDDDD..");   // rows 82..87
  }
}

// ---- Selection handles and the context ----------------------------------------------------------

// The pixels two drawings differ in, as a bounding box and a count.
struct Difference {
  int left = 1000, top = 1000, right = -1, bottom = -1, count = 0;
};
Difference Compare(Buffer& a, Buffer& b, int width, int height) {
  Difference d;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      d.left = std::min(d.left, x);
      d.right = std::max(d.right, x);
      d.top = std::min(d.top, y);
      d.bottom = std::max(d.bottom, y);
      ++d.count;
    }
  }
  return d;
}

TEST_F(IndexPriceStylesTest, SelectionHandlesSitAtTheCloseOrTheTowersLeadingPrice) {
  struct Case {
    const char* name;
    std::uint8_t style;
    TowerRecord tower;   // towers only
    int handleRow;
  };
  const Case cases[] = {
      {"candle", kStyleKStick, {}, 63},
      {"ohlc bar", kStyleBarStick, {}, 63},
      {"tower state 2: at a", kStyleTowerStick, {2, 60, 55, 0, 0}, 57},
      {"tower state 6: at a", kStyleTowerStick, {6, 60, 45, 45, 55}, 57},
      {"tower state 3: at c", kStyleTowerStick, {3, 60, 55, 45, 55}, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer plain(60, 130), selected(60, 130);
    for (int pass = 0; pass < 2; ++pass) {
      Chart chart(1);
      if (c.style == kStyleTowerStick) {
        chart.AddTowers({c.tower});
      } else {
        chart.AddBars(c.style, {kRisingBar});
      }
      chart.index.selected = static_cast<std::uint8_t>(pass);
      Draw().Run(chart, pass == 0 ? plain : selected);
    }
    const Difference d = Compare(plain, selected, 60, 130);
    EXPECT_EQ(d.count, 25);
    EXPECT_EQ(d.left, 1);
    EXPECT_EQ(d.right, 5);
    EXPECT_EQ(d.top, c.handleRow - 2);
    EXPECT_EQ(d.bottom, c.handleRow + 2);
  }
}

TEST_F(IndexPriceStylesTest, ThePenAndTextColourComeBackAfterEachVariable) {
  Chart chart(3);
  chart.AddBars(kStyleKStick, {kAnchor, kRisingBar, kFallingBar});
  chart.AddBars(kStyleBarStick, {kAnchor, kRisingBar, kFallingBar});
  chart.AddTowers({TowerRecord{3, 60, 55, 45, 55}});
  Buffer buffer(60, 130);
  IndexDrawPass pass;
  pass.index = &chart.index;
  pass.dib = buffer.dib();
  pass.dc = buffer.dc();
  pass.rect = {0, 0, 60, 117};
  pass.first = 0;
  pass.end = 3;
  pass.axis = chart.axis.data();
  pass.bars = chart.bars.data();
  pass.barLimit = 3;
  pass.barWidth = 5;
  pass.gap = 1;
  pass.mapping = MakePaneMapping(pass.rect, 0, 100, false);
  pass.extremesFound = true;
  pass.highestHigh = 99;
  pass.lowestLow = 1;
  pass.selected = true;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  HGDIOBJ oldPen = SelectObject(buffer.dc(), pen);
  SetTextColor(buffer.dc(), RGB(7, 8, 9));
  for (const CZvIndexVariable* variable = chart.index.variables; variable != nullptr; variable = variable->next) {
    SCOPED_TRACE(static_cast<int>(variable->style));
    DrawPriceStyleVariable(pass, *variable);
    EXPECT_EQ(GetCurrentObject(buffer.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(buffer.dc()), RGB(7, 8, 9));
    EXPECT_EQ(GetROP2(buffer.dc()), R2_COPYPEN);
  }
  EXPECT_GT(buffer.Count(kArrow), 0);
  SelectObject(buffer.dc(), oldPen);
  DeleteObject(pen);
}

TEST_F(IndexPriceStylesTest, GapsAndShortValueArraysDrawNothingThere) {
  // Column 1 has no bar of its time; the value array holds records for the first two bars
  // only, though the computed count says three.
  Chart chart(3);
  chart.axis[1] = 100 + 50;
  chart.axis[2] = 100 + 51;
  chart.bars[1].time = 100 + 49;
  chart.bars[2].time = 100 + 51;
  auto* variable = chart.AddBars(kStyleKStick, {kRisingBar, kRisingBar, kRisingBar},
                                 kVariableDrawn | kVariableOwnColour, kOwn);
  GuardedFree(variable->values);
  variable->values = GuardedAlloc(2 * sizeof(ChartBar));
  auto* records = static_cast<ChartBar*>(variable->values);
  records[0] = chart.bars[0];
  records[0].open = 50, records[0].high = 57, records[0].low = 47, records[0].close = 54;
  records[1] = records[0];
  Buffer buffer(60, 130);
  Draw().Run(chart, buffer);
  EXPECT_EQ(buffer.Code(3, 65), 'O');
  for (int x = 6; x < 60; ++x) EXPECT_EQ(buffer.Column(x, 30, 105), std::string(75, '.')) << x;
}

}  // namespace indexpricestylestest
