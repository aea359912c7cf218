// The K-line chart's data window on the bar in progress against the local quote server over
// loopback: the real main window on the sample markets with a page of the real K-line chart in
// day bars, the push client connected. Left puts the cross-hair on today's bar; while the
// server's pushes move the day's quote, the data window reads today's bar as it stands after
// each push, as the chart draws it, and so do the pane titles, in day bars and in week bars
// after the period changed. The tags that follow the pointer go when a modal run takes the
// pointer, or the pointer is found over another window, though no leave message came: the
// pushes' repaints draw none where the pointer was.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "chart/TextLog.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "formula/DibBitmap.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;

class KLineLiveDataWindowEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineLiveDataWindowEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  // The real K-line chart of 600100 on a shown page, its bars in, the server's clock held, the
  // page subscribed to the pushes and today's bar made from the pushed quote; null (a failure
  // reported) when any of it did not come.
  TTechFormView* LiveChart() {
    StartFrame();
    if (HasFatalFailure()) return nullptr;
    server_->SetManualClock(server_->Now());
    index_ = Index(0, "600100");
    TTechFormView* chart = MakePage(STKPTR(0, 0, static_cast<unsigned short>(index_)));
    if (chart == nullptr) return Missing("the real K-line chart on the page");
    if (!PumpUntilLoaded(chart)) return Missing("the bars");
    frame_->Show();
    ConnectPushClient();
    if (HasFatalFailure()) return nullptr;
    SubscribePage();
    if (HasFatalFailure()) return nullptr;
    if (!Pump([&] { return NewestTookTheQuote(*chart); })) return Missing("today's bar made from the pushed quote");
    main_.Pump();
    return chart;
  }
  // The chart's newest bar closes at the pushed quote's last price.
  bool NewestTookTheQuote(const TTechFormView& chart) const {
    const QuoteRecord& quote = Table(0)->quotes[index_];
    return quote.last != 0 && chart.barCount > 0 && chart.bars[chart.barCount - 1].close == quote.last;
  }
  // The server's clock 20 s on and a push; `traded` when it moved the quote's volume, once the
  // newest bar took the pushed quote.
  void TradingPush(const TTechFormView& chart, bool* traded) {
    *traded = false;
    const float volumeBefore = Table(0)->quotes[index_].volume;
    server_->StepClock(20);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    if (Table(0)->quotes[index_].volume == volumeBefore) return;   // nothing traded in these seconds
    ASSERT_TRUE(Pump([&] { return NewestTookTheQuote(chart); })) << "the newest bar took the quote";
    main_.Pump();
    *traded = true;
  }
  static TTechFormView* Missing(const char* what) {
    ADD_FAILURE() << "no " << what;
    return nullptr;
  }
  int index_ = -1;
};

TEST_F(KLineLiveDataWindowEndToEnd, TheDataWindowOfTodaysBarFollowsThePushes) {
  TTechFormView* chart = LiveChart();
  ASSERT_NE(chart, nullptr);
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index_));

  // Left: the cross-hair and the data window on, at the newest bar.
  zuvo::platform::SimulateKey(chart->Handle(), VK_LEFT, true, 0);
  zuvo::platform::SimulateKey(chart->Handle(), VK_LEFT, false, 0);
  main_.Pump();
  ASSERT_TRUE(chart->Panel2->Visible());
  ASSERT_EQ(chart->crossColumn, static_cast<int>(chart->timeAxis.size()) - 1) << "on today's bar";
  const std::string date = chart->Label11->Caption();

  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  ASSERT_NE(record, nullptr);
  const double divisor = record->priceDivisor != 0 ? record->priceDivisor : 1;
  int moved = 0;
  for (int push = 0; push < 8 && moved < 2; ++push) {
    SCOPED_TRACE("push " + std::to_string(push));
    Later(20 * 1000);
    bool traded = false;
    ASSERT_NO_FATAL_FAILURE(TradingPush(*chart, &traded));
    if (!traded) continue;
    ++moved;
    const ChartBar& today = chart->bars[chart->barCount - 1];
    ASSERT_TRUE(chart->Panel2->Visible());
    EXPECT_EQ(chart->Label11->Caption(), date) << "still today's bar";
    char close[32];
    std::snprintf(close, sizeof close, "%.*f", static_cast<int>(record->decimals), today.close / divisor);
    char volume[32];
    std::snprintf(volume, sizeof volume, "%.0f", static_cast<double>(today.volume));
    EXPECT_EQ(chart->Label14->Caption(), close) << "收盘 of today's bar as it stands";
    EXPECT_EQ(chart->Label18->Caption(), volume) << "成交量 of today's bar as it stands";
  }
  EXPECT_EQ(moved, 2) << "two pushes traded";
}

// The value the volume pane's title last showed ("VOLUME:1244168 "), from the texts the chart
// drew since `log` began; empty when it drew none.
std::string TitleVolume(const charttest::TextLog& log) {
  static const std::regex kVolume("^VOLUME:(-?[0-9]+) $");
  std::string shown;
  for (const std::string& text : log.Texts()) {
    std::smatch match;
    if (std::regex_match(text, match, kVolume)) shown = match[1];
  }
  return shown;
}

// The cross-hair on today's bar, first in the day bars the chart opened with, then in week bars
// after 周线 was taken from its period menu: each push comes before the once-a-second timer
// runs, and after it the volume pane's title reads the volume the data window reads, that of
// the newest bar as the push left it.
TEST_F(KLineLiveDataWindowEndToEnd, TheTitlesReadTheVolumeTheDataWindowReadsAfterEachPush) {
  TTechFormView* chart = LiveChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(zuvo::chart::SameNameIgnoringCase(chart->attr.paneIndicators[1], "VOL")) << "the volume pane";
  zuvo::platform::SimulateKey(chart->Handle(), VK_LEFT, true, 0);
  zuvo::platform::SimulateKey(chart->Handle(), VK_LEFT, false, 0);
  main_.Pump();

  charttest::TextLog log;
  const auto followTwoTradingPushes = [&] {
    ASSERT_TRUE(chart->Panel2->Visible());
    ASSERT_EQ(chart->crossColumn, static_cast<int>(chart->timeAxis.size()) - 1) << "on the newest bar";
    int traded = 0;
    for (int push = 0; push < 8 && traded < 2; ++push) {
      SCOPED_TRACE("push " + std::to_string(push));
      bool tradedNow = false;
      ASSERT_NO_FATAL_FAILURE(TradingPush(*chart, &tradedNow));
      if (!tradedNow) continue;
      ++traded;
      char volume[32];
      std::snprintf(volume, sizeof volume, "%.0f", static_cast<double>(chart->bars[chart->barCount - 1].volume));
      ASSERT_EQ(chart->Label18->Caption(), volume) << "成交量 of the newest bar as the push left it";
      EXPECT_EQ(TitleVolume(log), chart->Label18->Caption()) << "the title's VOLUME against the data window's 成交量";
      // The once-a-second run, before the next push.
      Later(1000);
      main_.Pump();
    }
    EXPECT_EQ(traded, 2) << "two pushes traded";
  };
  {
    SCOPED_TRACE("日线");
    followTwoTradingPushes();
    if (HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("周线");
    chart->periodItems[9]->Click();
    ASSERT_TRUE(PumpUntilLoaded(chart)) << "the week bars";
    main_.Pump();
    ASSERT_EQ(chart->attr.cycle, 9);
    ASSERT_TRUE(Pump([&] { return NewestTookTheQuote(*chart); })) << "this week's bar made from the quote";
    EXPECT_EQ(TitleVolume(log), chart->Label18->Caption()) << "the week bars drawn";
    followTwoTradingPushes();
  }
}

// Pixels of the window in `areas` that differ from the chart's back buffer: what is drawn over
// the picture there.
int PixelsOverThePicture(TTechFormView& chart, const std::vector<RECT>& areas) {
  HDC window = GetDC(chart.Handle());
  EDibBitmapDc buffer(*chart.backBuffer);
  int differing = 0;
  for (const RECT& a : areas)
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x)
        if (GetPixel(window, x, y) != GetPixel(buffer.dc(), x, y)) ++differing;
  ReleaseDC(chart.Handle(), window);
  return differing;
}

// The pointer rests over the price pane with its value and date tags drawn; then, with no leave
// message, a modal run disables the main window (and the pushes come while it holds), or the
// pointer is found over the main window's tool bar when the run is over. The pushes' repaints
// draw no tag where the pointer was, and the next move over the chart brings them back.
TEST_F(KLineLiveDataWindowEndToEnd, NoTagFollowsAPointerTakenAwayWithoutALeaveMessage) {
  TTechFormView* chart = LiveChart();
  ASSERT_NE(chart, nullptr);
  const QuoteRecord& quote = Table(0)->quotes[index_];
  HWND top = GetAncestor(chart->Handle(), GA_ROOT);
  ASSERT_NE(top, nullptr);
  const RECT pane = chart->paneRects[0];
  const int x = (chart->chartRect.left + chart->chartRect.right) / 2;
  const int y = (pane.top + pane.bottom) / 2;

  struct Case {
    const char* name;
    bool pointerElsewhere;   // over the tool bar once the run is over, or resting over the chart behind it
  };
  for (const Case c : {Case{"modal run", false}, Case{"pointer over another window", true}}) {
    SCOPED_TRACE(c.name);
    zuvo::platform::SimulateMouse(chart->Handle(), WM_MOUSEMOVE, x + 3, y, 0);
    zuvo::platform::SimulateMouse(chart->Handle(), WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    ASSERT_FALSE(chart->crossShown);
    const std::vector<RECT> tags = {chart->valueLabelRect, chart->timeLabelRect};
    ASSERT_GT(PixelsOverThePicture(*chart, tags), 0) << "the value and date tags at the pointer";

    EnableWindow(top, FALSE);
    if (c.pointerElsewhere) {
      POINT toolBar{40, 40};
      ClientToScreen(top, &toolBar);
      SetCursorPos(toolBar.x, toolBar.y);
      main_.Pump();
      EnableWindow(top, TRUE);
      main_.Pump();
    }
    int traded = 0;
    for (int push = 0; push < 8 && traded < 2; ++push) {
      const float volumeBefore = quote.volume;
      server_->StepClock(20);
      Later(20 * 1000);
      server_->PushStep();
      ASSERT_TRUE(AwaitPushesHandled());
      main_.Pump();
      if (quote.volume != volumeBefore) ++traded;
    }
    ASSERT_EQ(traded, 2) << "two pushes traded";
    ASSERT_TRUE(Pump([&] { return chart->bars[chart->barCount - 1].close == quote.last; }));
    main_.Pump();
    EXPECT_EQ(PixelsOverThePicture(*chart, tags), 0) << "no tag where the pointer was";
    EXPECT_EQ(chart->valueLabelRect.right - chart->valueLabelRect.left, 0);
    EXPECT_EQ(chart->timeLabelRect.right - chart->timeLabelRect.left, 0);
    EnableWindow(top, TRUE);
    main_.Pump();

    // Back over the chart: the tags follow the pointer again.
    zuvo::platform::SimulateMouse(chart->Handle(), WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    EXPECT_GT(PixelsOverThePicture(*chart, {chart->valueLabelRect, chart->timeLabelRect}), 0);
    if (HasFailure()) return;
  }
}

}  // namespace
