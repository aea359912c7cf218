// The quote strip's arithmetic without a window: tile size from measured texts, the grid's
// columns and rows, the tile of an instrument, and the texts of a tile.
#include "shell/QuoteStrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace zuvo::shell;

namespace {

TEST(QuoteStripTest, MetricsFollowTheMeasuredSamples) {
  struct Case {
    const char* name;
    QuoteStripSamples samples;
    int rowHeight;
    int colWidth;
  };
  // Samples as {width, height}: name, time, lead, tail, low/high.
  const Case cases[] = {
      // (max(14, 18) + 12 + 11 + 10) x 1.4 + 0.5 = 71.9 -> 71; widths 40+20, 48, 50, 2x45+12=102.
      {"low/high line widest", {{48, 12}, {50, 11}, {40, 14}, {20, 18}, {45, 10}}, 71, 102},
      // (16 + 16 + 12 + 10) x 1.4 + 0.5 = 76.1 -> 76; the widest text (70) is narrower than a row.
      {"never narrower than tall", {{30, 16}, {40, 12}, {50, 16}, {20, 10}, {20, 10}}, 76, 76},
      // The name decides the width: 130 against 60+20, 48 and 2x50+12 = 112.
      {"long name", {{130, 12}, {48, 11}, {60, 14}, {20, 14}, {50, 10}}, 66, 130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuoteStripMetrics metrics = MeasureQuoteStripFrom(c.samples);
    EXPECT_EQ(metrics.rowHeight, c.rowHeight);
    EXPECT_EQ(metrics.colWidth, c.colWidth);
  }
  EXPECT_EQ(QuoteLineHeight(10), 14);
  EXPECT_EQ(QuoteLineHeight(11), 15);   // 15.9 is cut, not rounded up
  EXPECT_EQ(QuoteLineHeight(0), 0);
}

TEST(QuoteStripTest, LayoutFitsColumnsAndRows) {
  const QuoteStripMetrics tile{50, 80};   // row height 50, column width 80
  struct Case {
    const char* name;
    bool keepColumns;
    int columns, width, height, members;
    int wantColumns, wantRows, wantWidth;
  };
  const Case cases[] = {
      {"7 members in 3 columns, room for 3 rows", true, 3, 0, 150, 7, 3, 3, 240},
      {"7 members in 3 columns, room for 2 rows", true, 3, 0, 149, 7, 3, 2, 240},
      {"7 members in 3 columns, tall grid", true, 3, 999, 1000, 7, 3, 3, 240},
      {"no block: one row", true, 2, 0, 1000, -1, 2, 1, 160},
      {"empty block: one row for its hint", true, 2, 0, 1000, 0, 2, 1, 160},
      {"grid lower than a row: still one row", true, 1, 0, 10, 7, 1, 1, 80},
      {"columns from the file kept", true, 5, 0, 1000, 7, 5, 2, 400},
      {"columns below 1 become 1", true, -4, 0, 1000, 2, 1, 2, 80},
      {"splitter: width gives 2 columns", false, 3, 170, 1000, 7, 2, 4, 170},
      {"splitter: never above 3 columns", false, 1, 1000, 1000, 7, 3, 3, 1000},
      {"splitter: narrower than a column", false, 2, 79, 1000, 7, 1, 7, 80},
      {"splitter: width 0", false, 2, 0, 1000, 2, 1, 2, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuoteStripLayout layout = LayoutQuoteStripFrom(c.keepColumns, c.columns, c.width, c.height, tile, c.members);
    EXPECT_EQ(layout.columns, c.wantColumns);
    EXPECT_EQ(layout.rows, c.wantRows);
    EXPECT_EQ(layout.gridWidth, c.wantWidth);
  }
}

TEST(QuoteStripTest, PriceIsFormattedAndSplitForItsTwoFonts) {
  struct Case {
    std::uint32_t stored, divisor;
    int decimals;
    const char* text;
    const char* lead;
    const char* tail;
  };
  const Case cases[] = {
      {12345, 1, 0, "12345", "123", "45"},
      {12345, 10000, 4, "1.2345", "1.23", "45"},
      {1234, 10, 1, "123.4", "12", "3.4"},
      {15, 10, 1, "1.5", "", "1.5"},       // three characters with 1 decimal: all three are tail
      {12, 1, 0, "12", "", "12"},          // two characters are all tail
      {7, 1, 0, "7", "", "7"},
      {0, 1, 2, "0.00", "0.", "00"},       // no trade yet
      {500, 0, 0, "500", "5", "00"},       // a divisor of 0 is read as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[kQuoteTextSize];
    EXPECT_EQ(FormatQuotePrice(text, sizeof text, c.stored, c.divisor, c.decimals), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(text, c.text);
    const QuotePriceParts parts = SplitQuotePrice(text, c.decimals);
    EXPECT_EQ(parts.lead, c.lead);
    EXPECT_EQ(parts.tail, c.tail);
  }
}

// The decimals come from the name tables: a damaged count must neither build a format nor run
// past the buffer.
TEST(QuoteStripTest, DecimalsFromTheNameTableAreHeldToEight) {
  char text[kQuoteTextSize];
  FormatQuotePrice(text, sizeof text, 4294967295u, 1, 255);
  EXPECT_STREQ(text, "4294967295.00000000");
  FormatQuotePrice(text, sizeof text, 12, 1, -3);
  EXPECT_STREQ(text, "12");
  FormatQuoteBound(text, sizeof text, 'H', 4294967295u, 1, 200);
  EXPECT_STREQ(text, "H:4294967295.00000000");
  FormatQuoteBound(text, sizeof text, 'L', 98764, 1000, 2);
  EXPECT_STREQ(text, "L:98.76");

  // A short buffer is cut and terminated; the length says what it holds.
  char small[6];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(FormatQuotePrice(small, sizeof small, 123456789, 1, 8), 5);
  EXPECT_STREQ(small, "12345");
  EXPECT_EQ(ClampQuoteDecimals(9), 8);
  EXPECT_EQ(ClampQuoteDecimals(-1), 0);
  EXPECT_EQ(ClampQuoteDecimals(4), 4);
}

TEST(QuoteStripTest, TimeTakesTheShiftedHourAndTheQuotesMinuteAndSecond) {
  char text[kQuoteTextSize];
  const std::uint32_t time = (9u << 12) | (5u << 6) | 7u;
  FormatQuoteTime(text, sizeof text, time, 17);
  EXPECT_STREQ(text, "17:05:07");
  // Bits above the hour are ignored; a second field up to 63 stays two digits.
  FormatQuoteTime(text, sizeof text, 0xFFFFFFFFu, 0);
  EXPECT_STREQ(text, "00:63:63");
}

TEST(QuoteStripTest, TileOfAnInstrumentIsSearchedOnlyAmongTheShownTiles) {
  std::vector<BlockMember> members(5, BlockMember{});
  for (int k = 0; k < 5; ++k) {
    members[k].market = static_cast<std::uint8_t>(k % 2);
    members[k].index = static_cast<std::uint16_t>(10 + k);
  }
  BlockRecord block{};
  block.memberCount = 5;
  block.members = members.data();
  EXPECT_EQ(FindQuoteTile(block, 6, 0, 12), 2);
  EXPECT_EQ(FindQuoteTile(block, 6, 1, 12), -1) << "the market must match too";
  EXPECT_EQ(FindQuoteTile(block, 6, 0, 14), 4);
  EXPECT_EQ(FindQuoteTile(block, 4, 0, 14), -1) << "member 4 is beyond the rows shown";
  block.members = nullptr;
  EXPECT_EQ(FindQuoteTile(block, 6, 0, 12), -1);
}

TEST(QuoteStripTest, ColumnMenuRules) {
  EXPECT_EQ(CheckedColumnItem(1), 1);
  EXPECT_EQ(CheckedColumnItem(2), 2);
  EXPECT_EQ(CheckedColumnItem(3), 3);
  EXPECT_EQ(CheckedColumnItem(0), 1);
  EXPECT_EQ(CheckedColumnItem(7), 1);
  // 3 x 100 against a window of 330: 300 is not below 330 - 30.
  EXPECT_FALSE(ColumnCountFits(3, 100, 330));
  EXPECT_TRUE(ColumnCountFits(3, 100, 331));
  EXPECT_TRUE(ColumnCountFits(1, 100, 131));
  EXPECT_FALSE(ColumnCountFits(1, 100, 0));
}

}  // namespace
