// A ranking pane's pixels, read back from its window: background, frame and title line in the
// inverse colour, the row colours, the selection frame and the "*" of a price too wide.
#include "InteSortFixture.h"

namespace intesorttest {
namespace {

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;

class InteSortPaintTest : public InteSortFixture {
 protected:
  static constexpr COLORREF kInverse = ~kBackground & 0x00FFFFFFu;

  // Every pixel of the pane's window, row by row.
  struct Pixels {
    int width = 0, height = 0;
    std::vector<COLORREF> colours;
    COLORREF At(int x, int y) const { return colours[static_cast<std::size_t>(y * width + x)]; }
    // Columns [left, right) and rows [top, bottom) holding the colour: the leftmost x, or -1.
    int LeftmostOf(COLORREF colour, int left, int top, int right, int bottom) const {
      for (int x = left; x < right; ++x)
        for (int y = top; y < bottom; ++y)
          if (At(x, y) == colour) return x;
      return -1;
    }
  };
  static Pixels Read(InteSortChild* pane) {
    ProcessPendingMessages();
    Pixels p;
    p.width = pane->width;
    p.height = pane->height;
    HDC dc = GetDC(pane->handle);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.colours.push_back(GetPixel(dc, x, y));
    ReleaseDC(pane->handle, dc);
    return p;
  }
};

TEST_F(InteSortPaintTest, APaneShowsItsTitleRowsAndSelection) {
  // SH 0 rises most, SH 1 falls most.
  sh->quotes[0].last = 1100;
  sh->quotes[1].last = 900;
  TInteSortView* view = MakeInit(shA->id, 900, 700);
  std::string bytes = Record(11, 0, 0, {1100, 1000}) + Record(11, 0, 1, {900, 1000});
  Answer(view, bytes);
  const RankingDrawInfo& info = view->DrawInfo();
  const int h = info.rowHeight;
  const int nameWidth = info.nameWidth;

  const Pixels rise = Read(view->Pane(0));
  const int W = rise.width;
  const int priceRight = nameWidth + (W - nameWidth) * 19 / 48;
  EXPECT_EQ(rise.At(W - 2, rise.height - 2), kBackground);
  EXPECT_EQ(rise.At(0, 0), kInverse) << "frame";
  EXPECT_EQ(rise.At(W - 1, rise.height - 1), kInverse);
  EXPECT_EQ(rise.At(W / 2, h), kInverse) << "line under the title";
  EXPECT_NE(rise.LeftmostOf(kInverse, 2, 2, W - 2, h - 1), -1) << "title text";
  // Row 0: the name, then the rise in the up colour in both number columns.
  const int top = h + 2;
  EXPECT_NE(rise.LeftmostOf(kNames, 0, top, nameWidth, top + h), -1);
  EXPECT_NE(rise.LeftmostOf(kUp, nameWidth, top, priceRight, top + h), -1);
  EXPECT_NE(rise.LeftmostOf(kUp, priceRight, top, W - 4, top + h), -1);
  // The selection frame of row 0 in COLOR26.
  EXPECT_EQ(rise.At(2, top), kSelection);
  EXPECT_EQ(rise.At(W - 3, top), kSelection);
  EXPECT_EQ(rise.At(W / 2, 2 * h + 1 - 1), kSelection);

  const Pixels fall = Read(view->Pane(3));
  EXPECT_NE(fall.LeftmostOf(kDown, nameWidth, top, priceRight, top + h), -1) << "a fall in the down colour";
  EXPECT_EQ(fall.LeftmostOf(kSelection, 0, 0, fall.width, fall.height), -1) << "only the focused pane is framed";
  // Flat members (last = previous close) in the flat colour.
  EXPECT_NE(rise.LeftmostOf(kFlat, nameWidth, top + 2 * h, priceRight, top + 3 * h), -1);
}

TEST_F(InteSortPaintTest, APriceWiderThanItsColumnShowsAStar) {
  TInteSortView* view = MakeInit(shA->id, 600, 700);
  Answer(view, Record(11, 0, 0, {4.0e9f, 1000}));
  const RankingDrawInfo& info = view->DrawInfo();
  const Pixels pane = Read(view->Pane(0));
  const int priceRight = info.nameWidth + (pane.width - info.nameWidth) * 19 / 48;
  const int top = info.rowHeight + 2;
  const int left = pane.LeftmostOf(kUp, info.nameWidth, top, priceRight, top + info.rowHeight);
  ASSERT_NE(left, -1);
  EXPECT_GT(left, priceRight - 12) << "a narrow star, not the digits of 40000000.00";
}

// At the sizes a ranking has in a page's cells (the default page's chart cell, a quarter of the
// screen, the quote list's cell across the page), a price of 100 or more and a whole day's
// amount show their figures (the amount in 万 or 亿, as the quote list shows it): the ink of each
// starts well left of its column's right edge, where a lone star would sit.
TEST_F(InteSortPaintTest, PricesOfAHundredAndAmountsShowTheirFiguresAtTheCellSizesOfAPage) {
  for (const SIZE cell : {SIZE{424, 520}, SIZE{640, 480}, SIZE{1270, 420}}) {
    SCOPED_TRACE(std::to_string(cell.cx) + " x " + std::to_string(cell.cy));
    sh->quotes[0].prevClose = 123000;
    sh->quotes[0].last = 123456;   // 1234.56
    sh->quotes[1].prevClose = 12000;
    sh->quotes[1].last = 12345;    // 123.45
    TInteSortView* view = MakeInit(shA->id, cell.cx, cell.cy);
    Answer(view, Record(11, 0, 0, {123456, 123000}) + Record(11, 0, 1, {12345, 12000}));   // 1
    while (view->ExpectedResult() != 5) {
      const int result = view->ExpectedResult();
      ASSERT_NE(result, 0);
      const int size = result == 3 ? 15 : 11;
      Answer(view, Record(size, 0, 0, {1, 1, 1}) + Record(size, 0, 1, {1, 1, 1}));
    }
    // The day's amounts times the price divisor: 27.13亿 and 5.68万.
    Answer(view, Record(8, 0, 0, {271300000000.0f}) + Record(8, 0, 1, {5678900.0f}));
    const RankingDrawInfo& info = view->DrawInfo();
    const int top = info.rowHeight + 2;
    for (int pane : {0, 8}) {
      SCOPED_TRACE(pane);
      const Pixels shown = Read(view->Pane(pane));
      const int priceRight = info.nameWidth + (shown.width - info.nameWidth) * 19 / 48;
      for (int row = 0; row < 2; ++row) {
        const int y = top + row * info.rowHeight;
        const int price = shown.LeftmostOf(kUp, info.nameWidth, y, priceRight, y + info.rowHeight);
        ASSERT_NE(price, -1) << "row " << row;
        EXPECT_LT(price, priceRight - 20) << "the price's digits, not a star, in row " << row;
        if (pane != 8) continue;
        const int value = shown.LeftmostOf(kNone, priceRight, y, shown.width - 4, y + info.rowHeight);
        ASSERT_NE(value, -1) << "row " << row;
        EXPECT_LT(value, shown.width - 4 - 20) << "the amount's figures, not a star, in row " << row;
      }
    }
  }
}

TEST_F(InteSortPaintTest, TheViewItselfIsFilledWithItsBackground) {
  TInteSortView* view = Make(shA->id, 400, 300);   // not laid out: the panes have no size yet
  view->Invalidate();
  ProcessPendingMessages();
  HDC dc = GetDC(view->Handle());
  EXPECT_EQ(GetPixel(dc, 200, 150), kViewBackground);
  ReleaseDC(view->Handle(), dc);
}

}  // namespace
}  // namespace intesorttest
