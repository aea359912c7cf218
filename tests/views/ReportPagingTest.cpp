// The quote list's moving keys and scroll-bar arithmetic on a bare GridState.
#include "views/ReportPaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using zuvo::views::FitLeftColumn;
using zuvo::views::FitTopRow;
using zuvo::views::GridPixels;
using zuvo::views::GridState;
using zuvo::views::GroupRow;
using zuvo::views::HorizontalBar;
using zuvo::views::MakeGroupRow;
using zuvo::views::PageGrid;
using zuvo::views::PageKey;
using zuvo::views::ScrollBarSetting;
using zuvo::views::ScrollColumns;
using zuvo::views::ScrollRows;
using zuvo::views::VerticalBar;

namespace {

// A list of `dataRows` rows (grid rows + the header), `visible` rows shown, row `row` current.
GridState PagedList(int dataRows, int visible, int top, int row) {
  GridState g;
  g.rowCount = std::max(2, dataRows + 1);
  g.fixedRows = 1;
  g.visibleRows = visible;
  g.topRow = top;
  g.row = row;
  g.defaultRowHeight = 20;
  return g;
}

GroupRow Row(const char* code, float volume, float openInterest) {
  char field[7] = {};
  std::strncpy(field, code, sizeof field - 1);
  QuoteRecord quote{};
  quote.volume = volume;
  quote.amount = openInterest;
  return MakeGroupRow(field, &quote);
}

}  // namespace

TEST(ReportPagingTest, MovingKeysWrapAndKeepTheRowsDistanceFromTheTop) {
  struct Case {
    const char* what;
    int dataRows, visible, top, row;
    PageKey key;
    int wantTop, wantRow;
    bool topChanged;
  };
  const Case cases[] = {
      {"down one row", 10, 4, 1, 2, PageKey::Down, 1, 3, false},
      {"down off the page scrolls one row", 10, 4, 1, 4, PageKey::Down, 2, 5, true},
      {"down on the last row: the first data row", 10, 4, 7, 10, PageKey::Down, 1, 1, true},
      {"up on the first data row: the last row", 10, 4, 1, 1, PageKey::Up, 7, 10, true},
      {"up above the page scrolls one row", 10, 4, 5, 5, PageKey::Up, 4, 4, true},
      {"empty list: the blank row stays", 0, 4, 1, 1, PageKey::Down, 1, 1, false},
      {"empty list up", 0, 4, 1, 1, PageKey::Up, 1, 1, false},
      {"page down keeps the distance", 10, 4, 1, 2, PageKey::PageDown, 5, 6, true},
      {"page down stops at the last page", 10, 4, 5, 6, PageKey::PageDown, 7, 8, true},
      {"page down on the last page: the first page", 10, 4, 7, 9, PageKey::PageDown, 1, 3, true},
      {"page up", 10, 4, 7, 8, PageKey::PageUp, 3, 4, true},
      {"page up stops at the first data row", 10, 4, 3, 4, PageKey::PageUp, 1, 2, true},
      {"page up on the first page: the last page", 10, 4, 1, 2, PageKey::PageUp, 7, 8, true},
      // Every row fits: the last page is the first one, never a top row above the data rows.
      {"page up with all rows shown", 3, 10, 1, 2, PageKey::PageUp, 1, 2, false},
      {"page down with all rows shown", 3, 10, 1, 3, PageKey::PageDown, 1, 3, false},
      {"page up on an empty list", 0, 10, 1, 1, PageKey::PageUp, 1, 1, false},
      // The row off the page (the bar scrolled it away) lands at the top of the new page.
      {"current row above the page", 10, 4, 5, 2, PageKey::PageDown, 7, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridState g = PagedList(c.dataRows, c.visible, c.top, c.row);
    const auto result = PageGrid(g, c.key, nullptr);
    EXPECT_EQ(g.topRow, c.wantTop);
    EXPECT_EQ(g.row, c.wantRow);
    EXPECT_EQ(result.oldRow, c.row);
    EXPECT_EQ(result.oldTop, c.top);
    EXPECT_EQ(result.topChanged, c.topChanged);
  }
}

TEST(ReportPagingTest, GroupPagingChoosesTheBusiestRowOfTheNextGroup) {
  // cu: rows 0-2, al: 3-4, zn: 5. The fifth character "2" never wins while another row weighs.
  const std::vector<GroupRow> rows = {
      Row("CU05a", 5, 0), Row("CU05b", 4, 5), Row("CU05c", 9, 0),
      Row("AL062", 1000, 1000), Row("AL06x", 1, 1),
      Row("ZN07", 0, 0),
  };
  struct Case {
    const char* what;
    int from;
    PageKey key;
    int wantIndex;
  };
  const Case cases[] = {
      {"cu to al, not the fifth-character-2 row", 0, PageKey::PageDown, 4},
      {"from the middle of cu", 1, PageKey::PageDown, 4},
      {"al to zn", 4, PageKey::PageDown, 5},
      {"zn wraps to cu; the first of equal weights wins", 5, PageKey::PageDown, 1},
      {"cu back over the start to zn", 1, PageKey::PageUp, 5},
      {"zn back to al", 5, PageKey::PageUp, 4},
      // Walking backwards the first row met is cu's last: it wins the tie with row 1.
      {"al back to cu", 3, PageKey::PageUp, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridState g = PagedList(6, 10, 1, 1 + c.from);
    PageGrid(g, c.key, &rows);
    EXPECT_EQ(g.row, 1 + c.wantIndex);
    EXPECT_EQ(g.topRow, 1);   // every group is on the screen
  }
}

TEST(ReportPagingTest, GroupPagingOnOneGroupStaysInIt) {
  // Every code shares its first four bytes: the walk for the next group stops after one cycle.
  const std::vector<GroupRow> rows = {Row("CU05a", 1, 0), Row("CU05b", 7, 0), Row("CU05c", 3, 0)};
  for (PageKey key : {PageKey::PageDown, PageKey::PageUp}) {
    GridState g = PagedList(3, 10, 1, 1);
    PageGrid(g, key, &rows);
    EXPECT_EQ(g.row, 2);
  }
}

TEST(ReportPagingTest, GroupOffTheScreenIsCentredAndOnScreenKeepsTheTop) {
  std::vector<GroupRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(Row(i < 20 ? "CU05" : "AL06", static_cast<float>(i == 30 ? 50 : 1), 0));
  GridState g = PagedList(40, 10, 1, 1);
  PageGrid(g, PageKey::PageDown, &rows);
  EXPECT_EQ(g.row, 31);
  EXPECT_EQ(g.topRow, 1 + 30 - 5);

  // al (rows 20-39) back to cu (0-19): cu is not wholly on screen; the busiest is row 0 here.
  PageGrid(g, PageKey::PageUp, &rows);
  EXPECT_EQ(g.row, 1 + 19);   // every weight 1: the first row met walking backwards
  EXPECT_EQ(g.topRow, 1 + 19 - 5);

  // A group near the end: the top row never passes the last page.
  std::vector<GroupRow> tail(rows.begin(), rows.end());
  tail[39] = Row("ZN07", 9, 0);
  GridState end = PagedList(40, 10, 1, 21);
  PageGrid(end, PageKey::PageDown, &tail);
  EXPECT_EQ(end.row, 40);
  EXPECT_EQ(end.topRow, 31);
}

TEST(ReportPagingTest, GroupRuleNeedsADataRowAndOneEntryPerRow) {
  const std::vector<GroupRow> rows = {Row("CU05", 1, 0), Row("AL06", 1, 0)};
  GridState blank = PagedList(0, 10, 1, 1);   // the empty list's blank row
  PageGrid(blank, PageKey::PageDown, &rows);
  EXPECT_EQ(blank.row, 1);
  GridState mismatch = PagedList(3, 1, 1, 1);   // three rows, two entries: plain paging
  PageGrid(mismatch, PageKey::PageDown, &rows);
  EXPECT_EQ(mismatch.topRow, 2);
  EXPECT_EQ(mismatch.row, 2);
}

TEST(ReportPagingTest, GroupWeightOfBadServerValuesIsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Row("CU05", nan, 1).weight, 0.0);
  EXPECT_EQ(Row("CU05", inf, 1).weight, 0.0);
  EXPECT_EQ(Row("CU05", inf, -inf).weight, 0.0);
  EXPECT_EQ(Row("CU052", 10, 10).weight, 0.0);
  EXPECT_EQ(Row("CU05", 10, 5).weight, 15.0);
  char code[7] = "CU";   // shorter than the prefix: the zero bytes are part of it
  EXPECT_EQ(MakeGroupRow(code, nullptr).weight, 0.0);
  EXPECT_NE(MakeGroupRow(code, nullptr).prefix, Row("CU05", 0, 0).prefix);
}

TEST(ReportPagingTest, VerticalBarRangeLetsTheThumbReachTheLastWholeRow) {
  // 100 data rows of 20 px under a 20 px header in 225 px: 10 rows fit, 5 px left over.
  GridState g = PagedList(100, 10, 1, 1);
  const GridPixels area{300, 225, 0};
  ScrollBarSetting bar = VerticalBar(g, area);
  EXPECT_EQ(bar, (ScrollBarSetting{true, 0, 5 + 2000 - 1, 205, 0}));
  // The thumb's last position is the top row of the last page.
  EXPECT_EQ((bar.max - bar.page + 1) / 20 + 1, 101 - 10);
  g.topRow = 41;
  EXPECT_EQ(VerticalBar(g, area).position, 800);

  // Grid lines of 1 px: pitches of 21 px.
  bar = VerticalBar(g, GridPixels{300, 225, 1});
  EXPECT_EQ(bar.page, 225 - 21);
  EXPECT_EQ(bar.position, 40 * 21);

  // A larger font (row height 30) after the change.
  g.defaultRowHeight = 30;
  bar = VerticalBar(g, area);
  EXPECT_EQ(bar.page, 195);
  EXPECT_EQ(bar.max, (195 - 180) + 3000 - 1);

  // A data area smaller than one row: the extra is one row short.
  g.defaultRowHeight = 20;
  g.topRow = 1;
  EXPECT_EQ(VerticalBar(g, GridPixels{300, 30, 0}).max, (10 - 20) + 2000 - 1);
}

TEST(ReportPagingTest, VerticalBarHiddenWhenEverythingShowsOrNoDataArea) {
  EXPECT_FALSE(VerticalBar(PagedList(5, 10, 1, 1), GridPixels{300, 225, 0}).visible);
  EXPECT_FALSE(VerticalBar(PagedList(0, 10, 1, 1), GridPixels{300, 225, 0}).visible);
  EXPECT_FALSE(VerticalBar(PagedList(100, 10, 1, 1), GridPixels{300, 20, 0}).visible);
  EXPECT_FALSE(VerticalBar(PagedList(100, 10, 1, 1), GridPixels{0, 0, 0}).visible);
  // Rows scrolled off the top count as hidden even when the rest fits.
  EXPECT_TRUE(VerticalBar(PagedList(5, 10, 3, 3), GridPixels{300, 225, 0}).visible);
}

TEST(ReportPagingTest, ResizeBringsTheTopRowUpOverBlankRows) {
  // 20 data rows, top 15: rows 15-20 show (6) where 10 fit: 4 blank rows.
  GridState g = PagedList(20, 10, 15, 18);
  EXPECT_TRUE(FitTopRow(g, GridPixels{300, 225, 0}));
  EXPECT_EQ(g.topRow, 11);
  EXPECT_FALSE(FitTopRow(g, GridPixels{300, 225, 0}));
  // Grown so that all rows fit: back to the first data row, not into the header.
  EXPECT_TRUE(FitTopRow(g, GridPixels{300, 1000, 0}));
  EXPECT_EQ(g.topRow, 1);
  GridState first = PagedList(20, 10, 1, 1);
  EXPECT_FALSE(FitTopRow(first, GridPixels{300, 1000, 0}));
}

TEST(ReportPagingTest, HorizontalBarAndLeftColumnCorrection) {
  GridState g = PagedList(10, 10, 1, 1);
  g.colCount = 5;
  g.fixedCols = 1;
  g.colWidths = {50, 100, 100, 100, 100};
  g.leftCol = 2;
  const GridPixels area{300, 225, 0};
  // Scrollable width 250: the last two columns (200) fit, 50 px over; all scrollable 400.
  ScrollBarSetting bar = HorizontalBar(g, area);
  EXPECT_EQ(bar, (ScrollBarSetting{true, 0, 50 + 400 - 1, 250, 100}));
  EXPECT_EQ(bar.max - bar.page + 1, 200);   // the thumb's end shows the last two columns

  // Widened: the left column comes back while the column before it fits too.
  g.leftCol = 4;
  EXPECT_TRUE(FitLeftColumn(g, area));
  EXPECT_EQ(g.leftCol, 3);
  EXPECT_TRUE(FitLeftColumn(g, GridPixels{1000, 225, 0}));
  EXPECT_EQ(g.leftCol, 1);
  EXPECT_FALSE(HorizontalBar(g, GridPixels{1000, 225, 0}).visible);

  // No column fits in the scrollable width: the extra is the last column short.
  g.leftCol = 1;
  bar = HorizontalBar(g, GridPixels{120, 225, 0});
  EXPECT_EQ(bar.page, 70);
  EXPECT_EQ(bar.max, (70 - 100) + 400 - 1);
  // Fixed columns wider than the grid: nothing to scroll with.
  EXPECT_FALSE(HorizontalBar(g, GridPixels{40, 225, 0}).visible);
}

TEST(ReportPagingTest, VerticalScrollCodes) {
  struct Case {
    const char* what;
    int top, code, position;
    int wantTop, wantPosition;
  };
  // 100 data rows of 20 px, 10 shown (225 px): the last top row is 91.
  const Case cases[] = {
      {"line up", 5, 0, 0, 4, 60},
      {"line up at the first data row", 1, 0, 0, 1, 0},
      {"line down", 5, 1, 0, 6, 100},
      {"line down on the last page", 91, 1, 0, 91, 1800},
      {"page up", 15, 2, 0, 5, 80},
      {"page up stops at the first data row", 5, 2, 0, 1, 0},
      {"page down", 5, 3, 0, 15, 280},
      {"page down stops at the last page", 85, 3, 0, 91, 1800},
      {"position rounds to the nearest row", 1, 4, 409, 21, 400},
      {"position past the end: the last page", 1, 4, 100000, 91, 1800},
      {"track keeps the dragged position", 1, 5, 409, 21, 409},
      {"code 6 is ignored", 5, 6, 123, 5, 123},
      {"end scroll is ignored", 5, 8, 77, 5, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridState g = PagedList(100, 10, c.top, c.top);
    EXPECT_EQ(ScrollRows(g, c.code, c.position, GridPixels{300, 225, 0}), c.wantPosition);
    EXPECT_EQ(g.topRow, c.wantTop);
  }
}

TEST(ReportPagingTest, HorizontalScrollCodes) {
  struct Case {
    const char* what;
    int left, code, position;
    int wantLeft, wantPosition;
  };
  // Columns 50 (fixed), 100 x 4 in 300 px.
  const Case cases[] = {
      {"line right", 1, 1, 0, 2, 100},
      {"page right", 2, 3, 0, 3, 200},
      {"nothing hidden on the right", 3, 1, 0, 3, 200},
      {"line left", 3, 0, 0, 2, 100},
      {"page left at the fixed columns", 1, 2, 0, 1, 0},
      {"position before half of column 2", 1, 4, 149, 2, 100},
      {"position at half of column 2", 1, 4, 150, 2, 100},
      {"position past half of column 2", 1, 4, 151, 3, 200},
      {"position past the end: the last column", 1, 4, 5000, 4, 300},
      {"track leaves the position", 1, 5, 151, 3, 151},
      {"code 6 is ignored", 2, 6, 42, 2, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GridState g = PagedList(10, 10, 1, 1);
    g.colCount = 5;
    g.fixedCols = 1;
    g.colWidths = {50, 100, 100, 100, 100};
    g.leftCol = c.left;
    EXPECT_EQ(ScrollColumns(g, c.code, c.position, GridPixels{300, 225, 0}), c.wantPosition);
    EXPECT_EQ(g.leftCol, c.wantLeft);
  }
}
