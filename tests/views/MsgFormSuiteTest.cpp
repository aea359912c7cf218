// The news view through the view factory and the surface the shell uses (TMsgForm): the rules
// every view kind keeps with its stand-in (defaults, the copied source, notifications answered
// 0, the font step, nothing collected), and the hub's calls reaching the real view.
#include "MsgFormFixture.h"

#include "shell/ViewFactory.h"
#include "shell/ViewSurfaces.h"

namespace newstest {
namespace {

class MsgFormSuiteTest : public MsgFormFixture {
 protected:
  void SetUp() override {
    MsgFormFixture::SetUp();
    previousMaker = RegisterViewFactory(VIEW_NEWS, &zuvo::views::MakeNewsView);
  }
  void TearDown() override {
    RegisterViewFactory(VIEW_NEWS, previousMaker);
    MsgFormFixture::TearDown();
  }
  TMsgForm* Create(const VIEW_ATTR_12* source = nullptr) {
    TChildView* view = CreateView(VIEW_NEWS, page, source, nullptr, nullptr, nullptr);
    if (view != nullptr) view->SetBounds(0, 0, 400, 300);
    return dynamic_cast<TMsgForm*>(view);
  }
  ViewMaker previousMaker = nullptr;
};

TEST_F(MsgFormSuiteTest, WithoutASourceTakesTheDefaultsOfItsKindInTheCell) {
  TMsgForm* view = Create();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(dynamic_cast<TMsgFormView*>(view), nullptr);
  EXPECT_STREQ(view->ClassName(), "TMsgForm");
  VIEW_ATTR_12 defaults;
  DefaultViewAttr(VIEW_NEWS, &defaults);
  EXPECT_EQ(view->attr.kind, VIEW_NEWS);
  EXPECT_EQ(view->attr.instrument, defaults.instrument);
  EXPECT_EQ(view->attr.currentBlock, defaults.currentBlock);
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0], view);
  EXPECT_EQ(view->textStep, 1);
  EXPECT_EQ(view->newsType, 0u);
  EXPECT_FALSE(view->textPaneVisible);
}

TEST_F(MsgFormSuiteTest, WithASourceCopiesItButKeepsItsOwnKind) {
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_NEWS, &source);
  source.kind = VIEW_REPORT;
  source.instrument = STKPTR(0, 0, 3);
  source.currentBlock = 5;
  TMsgForm* view = Create(&source);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->attr.kind, VIEW_NEWS);
  EXPECT_EQ(view->attr.currentBlock, 5u);
}

TEST_F(MsgFormSuiteTest, AnswersEveryNotificationWithZeroAndCollectsNothing) {
  TMsgForm* view = Create();
  for (int code : {0, 1, 8, 10, 14, 15, 16, 17, 18, 19, 20, 99, -1})
    EXPECT_EQ(view->ViewNotify(code, STKPTR(0, 0, 0), 7, 0), 0) << code;
  EArray<STKMS> keys;
  view->ViewCollectInstruments(keys);
  EXPECT_EQ(keys.GetSize(), 0);
}

TEST_F(MsgFormSuiteTest, TheHubsCallsReachTheView) {
  Fill({NewsRec(1, 240602, 900, "a", 1), NewsRec(2, 240602, 901, "b", 1)});
  TMsgForm* view = Create();
  view->InitView();
  EXPECT_EQ(view->NewsLineCount(), 3);
  EXPECT_EQ(view->NewsLineValue(0), 2u);
  EXPECT_EQ(view->NewsLineValue(99), 0u);
  view->MsgShowNewsItem(0, 1);
  EXPECT_TRUE(view->textPaneVisible);
  EXPECT_EQ(view->textFileName, "00000001.txt");
  testsupport::WriteBytes(TextFile(1), "正文");
  view->ShowNewsText();
  EXPECT_EQ(Join(dynamic_cast<TMsgFormView*>(view)->Pane().TextLines()), "正文");
  view->N8Click(nullptr);
  EXPECT_FALSE(view->textPaneVisible);
  // A refresh keeps the selected row number.
  dynamic_cast<TMsgFormView*>(view)->NewsList->SetItemIndex(1);
  view->RefreshNewsList();
  EXPECT_EQ(view->SelectedNewsLine(), 1);
}

}  // namespace
}  // namespace newstest
