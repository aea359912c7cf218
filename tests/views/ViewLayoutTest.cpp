// The views that hold controls of their own, each at the size of a whole page's cell and of a
// quarter of it, laid out whole as every dialog is: every shown control inside its parent, no
// two shown siblings overlapping, every caption fitting its control (the news view's search box
// and 查找, the notes' and F10's strips, the ranking view's and the quote list's grids and tabs),
// and nothing the view draws at its top under the cell's buttons.
#include "F10Fixture.h"
#include "InteSortFixture.h"
#include "MsgFormFixture.h"
#include "ReportDrawFixture.h"
#include "ZqNoteFixture.h"

#include "support/DialogLayout.h"

#include <gtest/gtest.h>

namespace viewlayouttest {

struct CellSize {
  const char* name;
  int width;
  int height;
};
constexpr CellSize kCellSizes[] = {{"whole page", 1000, 640}, {"quarter", 500, 320}};

// The height of the band at a view's top that the cell's buttons lie in.
constexpr int kButtonBand = 18;

void ExpectWhole(TForm& view) {
  for (const std::string& fault : testsupport::DialogLayoutFaults(view)) ADD_FAILURE() << view.ClassName() << ": " << fault;
  // Whatever the view draws at its top keeps clear of the cell's buttons.
  const auto paint = [&view] {
    view.Repaint();
    zuvo::platform::ProcessPendingMessages();
  };
  for (const std::string& fault : testsupport::TitleFaults(view, kButtonBand, paint, {}))
    ADD_FAILURE() << view.ClassName() << ": " << fault;
}

class NewsLayoutTest : public newstest::MsgFormFixture {};

TEST_F(NewsLayoutTest, TheNewsViewIsLaidOutWholeAtEveryCellSize) {
  Fill({newstest::NewsRec(1, 261211, 930, "沪深两市成交金额创年内新高")});
  TMsgFormView* view = Make();
  for (const CellSize& size : kCellSizes) {
    SCOPED_TRACE(size.name);
    view->SetBounds(0, 0, size.width, size.height);
    zuvo::platform::ProcessPendingMessages();
    ExpectWhole(*view);
  }
}

class NotesLayoutTest : public notestest::NotesFixture {};

TEST_F(NotesLayoutTest, TheNotesViewIsLaidOutWholeAtEveryCellSize) {
  TZQNoteView* view = Make(0);
  view->InitView();
  for (const CellSize& size : kCellSizes) {
    SCOPED_TRACE(size.name);
    view->SetBounds(0, 0, size.width, size.height);
    zuvo::platform::ProcessPendingMessages();
    ExpectWhole(*view);
  }
}

class F10LayoutTest : public f10test::F10Fixture {};

TEST_F(F10LayoutTest, TheCompanyViewIsLaidOutWholeAtEveryCellSize) {
  const STKPTR instrument = Sh(0);
  WriteIndex(instrument, {f10test::Rec("公司概况", "key", 0, 4), f10test::Rec("财务分析", "key", 4, 4),
                          f10test::Rec("股东研究", "key", 8, 4)});
  TF10View* view = Make(instrument, kCellSizes[0].width, kCellSizes[0].height);
  view->InitView();
  for (const CellSize& size : kCellSizes) {
    SCOPED_TRACE(size.name);
    view->SetBounds(0, 0, size.width, size.height);
    zuvo::platform::ProcessPendingMessages();
    ExpectWhole(*view);
  }
  Free(view);
}

class RankingLayoutTest : public intesorttest::InteSortFixture {};

TEST_F(RankingLayoutTest, TheRankingViewIsLaidOutWholeAtEveryCellSize) {
  TInteSortView* view = Make(shA->id);
  Init(view);
  for (const CellSize& size : kCellSizes) {
    SCOPED_TRACE(size.name);
    view->SetBounds(0, 0, size.width, size.height);
    zuvo::platform::ProcessPendingMessages();
    ExpectWhole(*view);
  }
}

class QuoteListLayoutTest : public viewstest::ReportDrawFixture {};

TEST_F(QuoteListLayoutTest, TheQuoteListIsLaidOutWholeAtEveryCellSize) {
  ::TReportView* list = MakeView(kCellSizes[0].width, kCellSizes[0].height);
  for (const CellSize& size : kCellSizes) {
    SCOPED_TRACE(size.name);
    list->SetBounds(0, 0, size.width, size.height);
    zuvo::platform::ProcessPendingMessages();
    ExpectWhole(*list);
  }
}

}  // namespace viewlayouttest
