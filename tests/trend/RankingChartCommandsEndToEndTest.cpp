// The chart commands over a ranking, against the local quote server on the trader's page: with
// 沪A综合排名 active and a share selected in it, 图表 > 分时图 and 闪电图, the 走势图 and K线图 tool
// buttons and the F5 key all show that share, as Enter and 背景资料 do: the selected share is the
// instrument the commands act on, however they are given.
#include "trend/TradingPageFixture.h"

#include "platform/forms/ToolBar.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/SplitTree.h"
#include "shell/ViewSurfaces.h"
#include "views/Integsort.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tradingpage::TradingPageTest;

constexpr std::int8_t kShanghaiARanking = 52;   // 沪A综合排名

class RankingChartCommands : public TradingPageTest {
 protected:
  RankingChartCommands() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
  void TearDown() override {
    TradingPageTest::TearDown();
    if (previousRanking_ != nullptr) RegisterViewFactory(VIEW_INTESORT, previousRanking_);
  }
  // The trader's page with the real ranking (the main window registers its stand-in as it starts).
  bool MakePageWithRankings() {
    if (!MakeTradingPage()) return false;
    previousRanking_ = RegisterViewFactory(VIEW_INTESORT, &zuvo::views::MakeInteSortView);
    return true;
  }

  TMultiViewMain* Page() const { return frame_->PageWindow(); }
  TInteSortView* Ranking() const {
    return dynamic_cast<TInteSortView*>(Page()->FindViewByKind(VIEW_INTESORT, true));
  }
  // The ranking shown with its rows, active, and a share that no view of `kind` shows yet
  // selected by the keys; that share (none, a failure reported, when it did not come up).
  STKPTR SelectShareInRanking(ViewKind kind) {
    TInteSortView* ranking = Ranking();
    if (ranking == nullptr) {
      // In the quote list's cell at first, then in the cell a chart took it over from.
      TMultiViewChild* cell = rankingNode_ != nullptr ? rankingNode_->cell : report_;
      ClickInto(cell);
      frame_->ExecuteCommand(kShanghaiARanking);
      main_.Pump();
      ranking = Ranking();
    }
    if (ranking == nullptr) {
      ADD_FAILURE() << "沪A综合排名 shows a ranking";
      return STKPTR();
    }
    rankingNode_ = ranking->node;
    if (!Pump([ranking] { return ranking->ExpectedResult() == 0 && ranking->paneRows[0].GetSize() > 2; })) {
      ADD_FAILURE() << "the ranking's rows came";
      return STKPTR();
    }
    ClickInto(ranking);
    if (Page()->activeCell != ranking) {
      ADD_FAILURE() << "the click made the ranking the active cell";
      return STKPTR();
    }
    // The click selected a row; Down moves on until the share is one the charts do not show.
    STKPTR share;
    for (int step = 0; step < 40; ++step) {
      PressIn(GetFocus() != nullptr ? GetFocus() : ranking->Handle(), VK_DOWN);
      main_.Pump();
      if (ranking->SelectedShare(&share) && !ShownIn(kind, share)) return share;
    }
    ADD_FAILURE() << "a share no chart shows is selected";
    return STKPTR();
  }
  // A click on the button where the tool bar shows it.
  void ClickToolButton(TToolButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->Visible());
    Click(frame_->ToolBar1->Handle(), button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
  }
  // Whether a view of `kind` (a chart of either kind for VIEW_NONE) on the page shows the share.
  bool ShownIn(ViewKind kind, STKPTR share) const {
    for (int i = 0; i < Page()->cells.GetSize(); ++i) {
      TMultiViewChild* cell = Page()->cells[i];
      const bool chart = cell->attr.kind == VIEW_TREND || cell->attr.kind == VIEW_KLINE;
      if ((cell->attr.kind == kind || (kind == VIEW_NONE && chart)) && cell->attr.instrument == share) return true;
    }
    return false;
  }

 private:
  ViewMaker previousRanking_ = nullptr;
  PageNode* rankingNode_ = nullptr;
};

TEST_F(RankingChartCommands, MenuToolButtonsAndKeysChartTheSelectedShare) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakePageWithRankings());
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  struct Case {
    const char* what;
    ViewKind shows;
    std::function<void()> give;
  };
  const Case cases[] = {
      {"图表 > 分时图", VIEW_TREND, [this] { frame_->N15->Click(); }},
      {"图表 > 闪电图", VIEW_TREND, [this] { frame_->TICK1->Click(); }},
      {"图表 > K线图", VIEW_KLINE, [this] { frame_->N16->Click(); }},
      {"the 走势图 tool button", VIEW_TREND, [this] { ClickToolButton(frame_->TrendBtn); }},
      {"the K线图 tool button", VIEW_KLINE, [this] { ClickToolButton(frame_->KLineBtn); }},
      {"F5", VIEW_TREND, [this] { PressIn(GetFocus() != nullptr ? GetFocus() : frame_->Handle(), VK_F5); }},
      {"Enter", VIEW_NONE, [this] { PressIn(GetFocus() != nullptr ? GetFocus() : frame_->Handle(), VK_RETURN, "\r"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const STKPTR share = SelectShareInRanking(c.shows);
    ASSERT_NE(share, STKPTR()) << "a share is selected in the ranking";
    const std::size_t said = boxes->Count();
    c.give();
    main_.Pump();
    EXPECT_EQ(boxes->Count(), said) << (boxes->Count() > said ? boxes->Shown().back().text : std::string());
    EXPECT_TRUE(Pump([&] { return ShownIn(c.shows, share); })) << "the selected share is charted";
  }
}

}  // namespace
