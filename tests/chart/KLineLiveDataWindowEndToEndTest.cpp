// The K-line chart's data window on the bar in progress against the local quote server over
// loopback: the real main window on the sample markets with a page of the real K-line chart in
// day bars, the push client connected. Left puts the cross-hair on today's bar; while the
// server's pushes move the day's quote, the data window reads today's bar as it stands after
// each push, as the chart draws it.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "platform/windows/Input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using zuvo::chart::TTechFormView;

class KLineLiveDataWindowEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineLiveDataWindowEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(KLineLiveDataWindowEndToEnd, TheDataWindowOfTodaysBarFollowsThePushes) {
  StartFrame();
  if (HasFatalFailure()) return;
  server_->SetManualClock(server_->Now());
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  frame_->Show();
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[index];
  const auto todayFollowsTheQuote = [&] {
    return quote.last != 0 && chart->barCount > 0 && chart->bars[chart->barCount - 1].close == quote.last;
  };
  ASSERT_TRUE(Pump(todayFollowsTheQuote)) << "today's bar made from the pushed quote";
  main_.Pump();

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
    const float volumeBefore = quote.volume;
    server_->StepClock(20);
    Later(20 * 1000);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    if (quote.volume == volumeBefore) continue;   // nothing traded in these seconds
    ASSERT_TRUE(Pump(todayFollowsTheQuote)) << "the chart's bar took the quote";
    main_.Pump();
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

}  // namespace
