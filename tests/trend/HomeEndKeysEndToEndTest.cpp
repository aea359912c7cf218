// Home and End on the trader's page against the local quote server over loopback, typed as the
// windowing system delivers them. The hot keys 指标上翻 (Home) and 指标下翻 (End) act in the
// K-line chart only, where they keep switching the lower pane's indicator and Ctrl+Home /
// Ctrl+End reach the first and the last bar; in the trend and the flash chart Home and End put
// the cross-hair on the first and the last minute or trade, and in the quote list they move its
// grid, as the views' own keys.
#include "trend/TradingPageFixture.h"

#include "data/HotKeys.h"
#include "shell/MainFrame.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tradingpage::TradingPageTest;

class HomeEndKeys : public TradingPageTest {
 protected:
  HomeEndKeys() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
  // Typed to the window that has the keyboard.
  void Key(int key, UINT modifiers = 0) {
    HWND focus = GetFocus();
    PressIn(focus != nullptr ? focus : frame_->Handle(), key, nullptr, modifiers);
    main_.Pump();
  }
  bool StartPage() {
    StartFrame();
    return !HasFatalFailure() && MakeTradingPage();
  }
};

TEST_F(HomeEndKeys, TheTrendPutsItsCrossHairOnTheFirstAndTheLastMinute) {
  ASSERT_TRUE(StartPage());
  ASSERT_TRUE(Pump([&] { return LastRecordPrice(*trend_) != 0; }));
  ClickInto(trend_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, trend_);
  const std::vector<std::string> indicators = PaneNames(*kline_);

  Key(VK_HOME);
  const _TickData* day = trend_->multiTrend.Day(trend_->multiTrend.CursorDay());
  ASSERT_NE(day, nullptr);
  ASSERT_GT(day->PathCount(), 1);
  EXPECT_TRUE(trend_->crosshairOn) << "Home brings up the cross-hair";
  EXPECT_EQ(trend_->crosshairX, day->PricePath()[0].x) << "on the first minute";
  Key(VK_END);
  EXPECT_EQ(trend_->crosshairX, day->PricePath()[day->PathCount() - 1].x) << "End: on the last minute";
  EXPECT_EQ(PaneNames(*kline_), indicators) << "the K-line's indicators are left alone";
}

TEST_F(HomeEndKeys, TheFlashChartPutsItsCrossHairOnTheFirstAndTheLastTrade) {
  ASSERT_TRUE(StartPage());
  ClickInto(trend_);
  // The view menu's 闪电图.
  trend_->N16Click(nullptr);
  main_.Pump();
  ASSERT_NE(trend_->attr.modeFlags & kChartModeFlash, 0u) << "the flash chart shows";
  ASSERT_TRUE(Pump([&] { return trend_->flash.VisibleCount() > 1 && trend_->flash.PricePath() != nullptr; }));

  Key(VK_HOME);
  EXPECT_TRUE(trend_->crosshairOn) << "Home brings up the cross-hair";
  const int first = trend_->crosshairX;
  Key(VK_END);
  EXPECT_GT(trend_->crosshairX, first) << "End: on the last trade, right of the first";
  Key(VK_HOME);
  EXPECT_EQ(trend_->crosshairX, first) << "Home: on the first trade again";
}

TEST_F(HomeEndKeys, TheQuoteListMovesItsGrid) {
  ASSERT_TRUE(StartPage());
  ClickInto(report_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, report_);
  Key(VK_END);
  const int end = report_->Model().grid.col;
  EXPECT_EQ(end, report_->Model().grid.colCount - 1) << "End: the last column";
  Key(VK_HOME);
  EXPECT_LT(report_->Model().grid.col, end) << "Home: back to the first columns";
}

TEST_F(HomeEndKeys, TheKLineKeepsTheHotKeysAndReachesItsEndsWithCtrl) {
  ASSERT_TRUE(StartPage());
  // A click into the lowest pane selects it for the hot keys.
  Click(kline_->Handle(), kline_->ClientWidth() / 3, kline_->ClientHeight() * 9 / 10);
  main_.Pump();
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline_);
  ASSERT_EQ(MatchHotKey(VK_END, KeyboardState{}), 80) << "End is 指标下翻";
  ASSERT_GE(kline_->selectedSubPane, 1) << "a lower pane is selected";
  const std::vector<std::string> indicators = PaneNames(*kline_);
  Key(VK_END);
  EXPECT_NE(PaneNames(*kline_), indicators) << "End: 指标下翻";
  Key(VK_HOME);
  EXPECT_EQ(PaneNames(*kline_), indicators) << "Home: 指标上翻";

  // With the cross-hair up, Ctrl+Home scrolls to the first bar and Ctrl+End back to the last.
  Key(VK_LEFT);
  ASSERT_TRUE(kline_->crossShown);
  Key(VK_HOME, MK_CONTROL);
  EXPECT_EQ(kline_->firstVisible, 0) << "Ctrl+Home: the first bar in sight";
  Key(VK_END, MK_CONTROL);
  EXPECT_EQ(kline_->firstVisible, -1) << "Ctrl+End: following the last bar";
}

}  // namespace
