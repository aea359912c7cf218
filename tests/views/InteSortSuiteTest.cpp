// The ranking view through the view factory and the surface the shell uses (TInteSort): the
// rules every view kind keeps with its stand-in (defaults, the copied source, notifications,
// what it collects, the font step), run against the real view.
#include "InteSortFixture.h"

#include "shell/ViewFactory.h"

namespace intesorttest {
namespace {

class InteSortSuiteTest : public InteSortFixture {
 protected:
  void SetUp() override {
    InteSortFixture::SetUp();
    previousMaker_ = RegisterViewFactory(VIEW_INTESORT, &zuvo::views::MakeInteSortView);
  }
  void TearDown() override {
    RegisterViewFactory(VIEW_INTESORT, previousMaker_);
    InteSortFixture::TearDown();
  }
  TInteSort* Create(const VIEW_ATTR_12* source = nullptr) {
    TChildView* view = CreateView(VIEW_INTESORT, page, source, nullptr, nullptr, nullptr);
    if (view != nullptr) view->SetBounds(0, 0, 400, 300);
    return dynamic_cast<TInteSort*>(view);
  }

 private:
  ViewMaker previousMaker_ = nullptr;
};

TEST_F(InteSortSuiteTest, WithoutASourceTakesTheDefaultsOfItsKindInTheCell) {
  TInteSort* view = Create();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(dynamic_cast<TInteSortView*>(view), nullptr);
  VIEW_ATTR_12 defaults;
  DefaultViewAttr(VIEW_INTESORT, &defaults);
  EXPECT_EQ(view->attr.kind, VIEW_INTESORT);
  EXPECT_EQ(view->attr.blockTabs[0], defaults.blockTabs[0]);
  EXPECT_EQ(view->attr.instrument, defaults.instrument);
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0], view);
  EXPECT_EQ(view->textStep, 1);
}

TEST_F(InteSortSuiteTest, WithASourceCopiesItButKeepsItsOwnKind) {
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_INTESORT, &source);
  source.kind = VIEW_REPORT;
  source.instrument = Sh(2);
  source.currentBlock = user->id;
  source.blockTabs[0] = szA->id;
  TInteSort* view = Create(&source);
  EXPECT_EQ(view->attr.kind, VIEW_INTESORT);
  EXPECT_EQ(view->attr.instrument, Sh(2));
  EXPECT_EQ(view->attr.currentBlock, user->id);
  EXPECT_EQ(static_cast<TInteSortView*>(view)->InstrumentCount(), 4);
}

TEST_F(InteSortSuiteTest, AnswersOneToEveryNotificationAndCollectsNothing) {
  TInteSort* view = Create();
  for (int code : {0, 1, 8, 10, 14, 15, 16, 17, 18, 19, 20, 99, -1}) {
    EXPECT_EQ(view->ViewNotify(code, Sh(1), 7, 0), 1) << code;
  }
  view->paneRows[0].Add(ISCI{"", 0, 0, 0, Sh(2)});
  EArray<STKMS> keys;
  view->ViewCollectInstruments(keys);
  EXPECT_EQ(keys.GetSize(), 0) << "the ranking adds nothing to the subscription";
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), +1, 0);
  EXPECT_EQ(view->textStep, 1);
}

}  // namespace
}  // namespace intesorttest
