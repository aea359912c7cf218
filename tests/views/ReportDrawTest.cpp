// The quote list's painting read back from the grid's image (offscreen): backgrounds of the
// header, the current row and a fresh highlight, "***" in a narrow cell, grid lines; and what is
// drawn directly: one row for a quote, nothing for a row off screen, one column for the fast
// change values, only expired rows on a timer tick.
#include "ReportDrawFixture.h"
#include "platform/windows/WinUser.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;

class ReportDrawTest : public viewstest::ReportDrawFixture {
 protected:
  COLORREF Pixel(int x, int y) const {
    HDC dc = GetDC(view->DrawGrid1->Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(view->DrawGrid1->Handle(), dc);
    return colour;
  }
  TRect Rect(int id, int row) const { return view->DrawGrid1->CellRect(ColumnOf(id), row); }
  // Records the cells drawn from now on.
  void RecordDrawing() {
    auto original = view->DrawGrid1->OnDrawCell;
    view->DrawGrid1->OnDrawCell = [this, original](TObject* s, int c, int r, TRect rect, TGridDrawState st) {
      drawn.emplace_back(c, r);
      original(s, c, r, rect, st);
    };
  }
  std::set<int> DrawnRows() const {
    std::set<int> rows;
    for (const auto& cell : drawn) rows.insert(cell.second);
    return rows;
  }
  // A data row (grid row) that is not the current one.
  int OtherRow() const { return view->DrawGrid1->Row() == 3 ? 4 : 3; }

  std::vector<std::pair<int, int>> drawn;
};

// Every pixel of a painted list, as recorded with this system's fonts (DejaVu Sans for the cells)
// before the text calls kept what they measured: a change in how the list or its text is drawn
// shows here. Painted twice, with the text store filled the second time.
TEST_F(ReportDrawTest, APaintedListKeepsItsRecordedPixels) {
  MakeView(1600, 200);
  Paint();
  const auto checksum = [this] {
    std::uint64_t hash = 1469598103934665603ull;
    HDC dc = GetDC(view->DrawGrid1->Handle());
    for (int y = 0; y < view->DrawGrid1->ClientHeight(); ++y) {
      for (int x = 0; x < view->DrawGrid1->ClientWidth(); ++x) {
        const COLORREF pixel = GetPixel(dc, x, y);
        for (int shift = 0; shift < 32; shift += 8) {
          hash ^= (pixel >> shift) & 0xFF;
          hash *= 1099511628211ull;
        }
      }
    }
    ReleaseDC(view->DrawGrid1->Handle(), dc);
    return hash;
  };
  EXPECT_EQ(checksum(), 16059078300802092281ull) << "checksum " << checksum();
}

TEST_F(ReportDrawTest, HeaderCurrentRowAndRowBackgrounds) {
  MakeView(1600, 300);
  ASSERT_GE(ColumnOf(6), 0);
  const int current = view->DrawGrid1->Row();
  ASSERT_GE(current, 1);
  const TRect header = Rect(6, 0);
  ASSERT_GT(header.Width(), 4);
  EXPECT_EQ(Pixel(header.left + 1, header.top + 1), ThemeColour(kHeaderBack));
  const TRect currentCell = Rect(6, current);
  EXPECT_EQ(Pixel(currentCell.left + 1, currentCell.top + 1), ThemeColour(kCurrentRowBack));
  for (int row = 1; row <= 6; ++row) {
    if (row == current) continue;
    SCOPED_TRACE(row);
    const TRect cell = Rect(6, row);
    EXPECT_EQ(Pixel(cell.left + 1, cell.top + 1), ThemeColour(row % 2 == 0 ? kEvenRowBack : kOddRowBack));
  }
}

TEST_F(ReportDrawTest, AQuoteHighlightsTheLastPriceFor16TicksAcrossTheWrap) {
  MakeView(1600, 300);
  view->changeTick = 64990;
  const int row = OtherRow();
  const TRect cell = Rect(6, row);
  const COLORREF rowBack = ThemeColour(row % 2 == 0 ? kEvenRowBack : kOddRowBack);
  RecordDrawing();
  view->MarkRowChanged(row - 1, kChangedLast);
  EXPECT_EQ(DrawnRows(), std::set<int>{row});   // only that row, at once
  EXPECT_EQ(Pixel(cell.left + 1, cell.top + 1), ThemeColour(kInvertBack));
  EXPECT_TRUE(view->IsCellChanged(6, row));
  EXPECT_FALSE(view->IsCellChanged(7, row));

  drawn.clear();
  clock.FastForward(1500);   // 15 ticks: still lit, nothing drawn
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(Pixel(cell.left + 1, cell.top + 1), ThemeColour(kInvertBack));
  clock.FastForward(100);    // the 16th: the row is drawn once more, plain
  EXPECT_EQ(DrawnRows(), std::set<int>{row});
  EXPECT_EQ(Pixel(cell.left + 1, cell.top + 1), rowBack);
  EXPECT_EQ(view->changeTick, 64990 + 16 - 65000);
  EXPECT_EQ(view->Model().Rows()[row - 1].changeFlags, 0u);

  drawn.clear();
  clock.FastForward(500);    // nothing expires any more: idle ticks draw nothing
  EXPECT_TRUE(drawn.empty());
}

TEST_F(ReportDrawTest, TheTimerRedrawsOnlyTheRowsWhoseHighlightExpires) {
  MakeView(1600, 300);
  view->MarkRowChanged(1, kChangedLast);     // grid row 2
  clock.FastForward(500);
  view->MarkRowChanged(3, kChangedLastVolume);   // grid row 4, five ticks later
  view->MarkRowChanged(4, 0);                // grid row 5: a quote without changes
  RecordDrawing();
  clock.FastForward(1100);                   // 16 ticks after the first
  EXPECT_EQ(DrawnRows(), std::set<int>{2});
  drawn.clear();
  clock.FastForward(400);
  EXPECT_TRUE(drawn.empty());
  clock.FastForward(100);                    // 16 ticks after the second
  EXPECT_EQ(DrawnRows(), std::set<int>{4});
}

TEST_F(ReportDrawTest, AQuoteWithoutChangeFlagsKeepsTheHighlight) {
  MakeView(1600, 300);
  const int row = OtherRow();
  view->MarkRowChanged(row - 1, kChangedVolume);
  clock.FastForward(500);
  view->MarkRowChanged(row - 1, 0);
  EXPECT_TRUE(view->IsCellChanged(7, row));
  clock.FastForward(1000);   // 15 ticks after the flagged quote
  EXPECT_TRUE(view->IsCellChanged(7, row));
  clock.FastForward(100);
  EXPECT_FALSE(view->IsCellChanged(7, row));
}

TEST_F(ReportDrawTest, AQuoteForARowOffScreenDrawsNothing) {
  MakeView(1600, 90);   // the header and about two rows
  const int last = view->DrawGrid1->TopRow() + view->DrawGrid1->VisibleRowCount();
  ASSERT_LT(last, 6);
  RecordDrawing();
  view->MarkRowChanged(5, kChangedLast);   // grid row 6
  EXPECT_TRUE(drawn.empty());
  view->MarkRowChanged(0, kChangedLast);   // grid row 1
  EXPECT_EQ(DrawnRows(), std::set<int>{1});
}

TEST_F(ReportDrawTest, FastChangeValuesRedrawOnlyTheirColumn) {
  MakeView(1600, 300);
  const int column = ColumnOf(21);
  ASSERT_GE(column, 0);
  ASSERT_FALSE(Rect(21, 1).Width() <= 0) << "the column must be on screen";
  RecordDrawing();
  view->RedrawFastChangeColumn();
  std::set<std::pair<int, int>> cells(drawn.begin(), drawn.end());
  std::set<std::pair<int, int>> expected;
  for (int row = 1; row <= 6; ++row) expected.insert({column, row});
  EXPECT_EQ(cells, expected);
}

TEST_F(ReportDrawTest, FastChangeValuesOfAColumnOffScreenDrawNothing) {
  MakeView(300, 300);
  ASSERT_GE(ColumnOf(21), 0);
  ASSERT_TRUE(Rect(21, 1).Width() <= 0);
  RecordDrawing();
  view->RedrawFastChangeColumn();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(ReportDrawTest, NarrowCellShowsStars) {
  MakeView(1600, 300);
  const int row = OtherRow();
  view->DrawGrid1->SetColWidths(ColumnOf(6), 14);
  Paint();
  const TRect cell = Rect(6, row);
  ASSERT_EQ(cell.Width(), 14);
  // The same stars drawn by hand into an image of the cell.
  HDC screen = GetDC(view->DrawGrid1->Handle());
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cell.Width(), cell.Height());
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  const COLORREF back = ThemeColour(row % 2 == 0 ? kEvenRowBack : kOddRowBack);
  HBRUSH brush = CreateSolidBrush(back);
  RECT all{0, 0, cell.Width(), cell.Height()};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(memory, view->NumberFont());
  SetBkColor(memory, back);
  SetTextColor(memory, ThemeColour(kUpText));
  TextOutA(memory, 2, 2, "***", 3);
  int differing = 0, ink = 0;
  for (int y = 0; y < cell.Height(); ++y)
    for (int x = 0; x < cell.Width(); ++x) {
      const COLORREF expected = GetPixel(memory, x, y);
      if (expected != back) ++ink;
      if (GetPixel(screen, cell.left + x, cell.top + y) != expected) ++differing;
    }
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(view->DrawGrid1->Handle(), screen);
  EXPECT_GT(ink, 0);
  EXPECT_EQ(differing, 0);
}

// A row cut by the grid's bottom edge shows, in every column, the top of what it shows whole:
// the text keeps its place in the whole row and the edge cuts it, never a row of "***".
TEST_F(ReportDrawTest, ARowCutByTheBottomEdgeShowsTheTopOfItsCells) {
  MakeView(1600, 300);
  const int row = OtherRow();
  ASSERT_LT(view->DrawGrid1->Row(), row) << "the current row stays above the edge";
  const int columns = view->DrawGrid1->ColCount();
  const TRect whole = view->DrawGrid1->CellRect(0, row);
  ASSERT_GT(whole.Height(), 8);
  const auto pixelsOfRow = [&](int lines) {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(view->DrawGrid1->Handle());
    for (int c = 0; c < columns; ++c) {
      const TRect cell = view->DrawGrid1->CellRect(c, row);
      for (int y = whole.top; y < whole.top + lines; ++y)
        for (int x = cell.left; x < cell.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(view->DrawGrid1->Handle(), dc);
    return pixels;
  };
  for (const int lines : {whole.Height() / 2, whole.Height() - 3}) {
    SCOPED_TRACE(testing::Message() << lines << " lines of the row on screen");
    view->SetBounds(0, 0, 1600, 300);
    zuvo::platform::ProcessPendingMessages();
    Paint();
    const std::vector<COLORREF> shownWhole = pixelsOfRow(lines);
    // The view lowered until the grid's edge runs through the row.
    view->SetBounds(0, 0, 1600, 300 - (view->DrawGrid1->ClientHeight() - (whole.top + lines)));
    zuvo::platform::ProcessPendingMessages();
    Paint();
    ASSERT_EQ(view->DrawGrid1->ClientHeight(), whole.top + lines);
    ASSERT_EQ(view->DrawGrid1->CellRect(0, row).Height(), lines);
    EXPECT_EQ(pixelsOfRow(lines), shownWhole);
  }
}

TEST_F(ReportDrawTest, GridLinesOnlyWhenOn) {
  MakeView(1600, 300);
  const int row = OtherRow();
  const TRect cell = Rect(3, row);   // 开盘: right-aligned text never reaches the left edge
  const COLORREF back = ThemeColour(row % 2 == 0 ? kEvenRowBack : kOddRowBack);
  EXPECT_EQ(Pixel(cell.left + 1, cell.bottom - 1), back);
  EXPECT_EQ(Pixel(cell.right - 1, cell.top + 1), back);
  view->gridLines = true;
  Paint();
  EXPECT_EQ(Pixel(cell.left + 1, cell.bottom - 1), ThemeColour(kGridLine));
  EXPECT_EQ(Pixel(cell.right - 1, cell.top), ThemeColour(kGridLine));
  EXPECT_EQ(Pixel(cell.left, cell.top + 1), back);
  const TRect header = Rect(3, 0);
  EXPECT_EQ(Pixel(header.right - 1, header.top + 1), ThemeColour(kGridLine));
}

TEST_F(ReportDrawTest, FontsFollowTheirEntriesAndTheFontStep) {
  FontTable[11].height = 12;   // FONT12: names, bold
  FontTable[11].style = 1;
  std::strcpy(FontTable[12].face, "Verdana");
  FontTable[12].height = 13;   // FONT13: numbers
  FontTable[13].height = 15;   // FONT14: header
  MakeView(600, 300);
  struct Case {
    int step;
    int name, number, header;
  } cases[] = {{0, 11, 12, 14}, {4, 15, 16, 18}, {10, 21, 22, 24}, {-3, 11, 12, 14}, {99, 21, 22, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    view->attr.fontStep = c.step;
    view->ViewApplyColors();
    LOGFONTA name{}, number{}, header{};
    ASSERT_NE(GetObjectA(view->NameFont(), sizeof name, &name), 0);
    ASSERT_NE(GetObjectA(view->NumberFont(), sizeof number, &number), 0);
    ASSERT_NE(GetObjectA(view->HeaderFont(), sizeof header, &header), 0);
    EXPECT_EQ(name.lfHeight, c.name);
    EXPECT_EQ(number.lfHeight, c.number);
    EXPECT_EQ(header.lfHeight, c.header);
    EXPECT_EQ(name.lfWeight, 700);
    EXPECT_EQ(number.lfWeight, 400);
    EXPECT_STREQ(number.lfFaceName, "Verdana");
    EXPECT_EQ(number.lfPitchAndFamily & 0xF0, FF_SWISS);
  }
}

TEST_F(ReportDrawTest, ColourChangeRepaintsWithTheNewTheme) {
  MakeView(1600, 300);
  const TRect header = Rect(6, 0);
  ColorTable[kHeaderBack - 1] = RGB(1, 2, 3);
  view->ViewApplyColors();
  ProcessPendingMessages();
  EXPECT_EQ(Pixel(header.left + 1, header.top + 1), RGB(1, 2, 3));
  EXPECT_NE(view->NameFont(), nullptr);
  EXPECT_NE(view->NumberFont(), nullptr);
  EXPECT_NE(view->HeaderFont(), nullptr);
}

TEST_F(ReportDrawTest, ColourChangeKeepsTheSortOfAShownColumn) {
  MakeView(600, 300);
  view->attr.sortColumn = 6;
  view->ViewApplyColors();
  EXPECT_EQ(view->attr.sortColumn, 6u);
  view->attr.sortColumn = 30;   // not one of the shown columns: the scheme's
  view->ViewApplyColors();
  EXPECT_EQ(view->attr.sortColumn, 0u);
}

}  // namespace
