// The K-line chart against the local quote server over loopback: the real main window on the
// sample markets with a page of the real K-line chart. Opening the chart asks the server for the
// instrument's day bars once; the answer fills the chart, which shows the bar count and the last
// close. Its side list shows the newest trades the server sends, each with its own volume.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "data/TickCache.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "net/RequestQueue.h"
#include "platform/kernel/FileFaults.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;

using klinetest::kBarsRequestWire;

class KLineEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(KLineEndToEnd, OpeningAChartAsksForItsBarsOnceAndShowsThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  const std::uint64_t asked = Received(kBarsRequestWire);
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the chart's bars, never twice";

  // On screen: the chart's window shows its bars' count and the last close.
  frame_->Show();
  chart->Invalidate();
  main_.Pump();
  const std::string expected =
      std::to_string(chart->barCount) + " " + std::to_string(chart->bars[chart->barCount - 1].close);
  ASSERT_FALSE(chart->shownLines.empty());
  EXPECT_EQ(chart->shownLines.back(), expected);
  EXPECT_GT(chart->bars[chart->barCount - 1].close, 0u);
}

// The side list's newest trades as the server sends them, with the day's running volume in
// each: the list shows every trade with its own volume, as the market made it. The oldest of
// the 30 sent only tells where the day stood before the next one.
TEST_F(KLineEndToEnd, TheSideListShowsTheNewestTradesWithTheirOwnVolumes) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_GE(chart->newestTradesSeries, 0) << "the chart holds the newest trades for its side list";
  const std::vector<TradeRecord> day = Model().TodayTrades(0, index, ServerNow());
  ASSERT_GT(day.size(), static_cast<std::size_t>(kRecentTradesRequested)) << "the stock has traded all morning";
  const std::vector<TradeRecord> shown(day.end() - (kRecentTradesRequested - 1), day.end());
  TradeRecord* records = nullptr;
  int count = 0;
  ASSERT_TRUE(Pump([&] {
    CDataAgent::GetRecords(chart->newestTradesSeries, &records, &count);
    return records != nullptr && count == static_cast<int>(shown.size());
  })) << "the newest trades arrived: " << count;

  int differentVolumes = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const TradeRecord& expected = shown[static_cast<std::size_t>(i)];
    EXPECT_EQ(records[i].time, expected.time);
    EXPECT_EQ(records[i].price, expected.price);
    EXPECT_EQ(records[i].volume, expected.volume) << "the trade's own volume";
    if (i > 0 && expected.volume != shown[static_cast<std::size_t>(i) - 1].volume) ++differentVolumes;
  }
  EXPECT_GT(differentVolumes, 0) << "the trades are not all of one size";
  ASSERT_NE(chart->StringGrid1, nullptr);
  chart->UpdateSideList(true);
  EXPECT_EQ(chart->StringGrid1->RowCount(), count + 1) << "a header and one row per trade";
}

// 商品叠加 and 套利分析 as the trader sees them: the overlaid instrument's bars are asked for once
// and its copy of the main indicator is calculated over them; arbitrage against it fills one
// difference per partner bar.
TEST_F(KLineEndToEnd, AnOverlayAsksForItsBarsOnceAndArbitrageComparesThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR other(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_NE(chart->panes[0], nullptr);
  EXPECT_EQ(chart->panes[0]->calculatedBarCount, chart->barCount) << "the main indicator is calculated";
  // The moving averages over the bars (MaOnK, on by default), calculated too.
  ASSERT_STREQ(chart->panes[0]->name, "K");
  ASSERT_NE(chart->panes[0]->next, nullptr);
  EXPECT_STREQ(chart->panes[0]->next->name, "MA");
  EXPECT_EQ(chart->panes[0]->next->calculatedBarCount, chart->barCount);

  const std::uint64_t asked = Received(kBarsRequestWire);
  chart->AddOverlay(other, true, true);
  ASSERT_EQ(chart->OverlayListLength(), 1);
  zuvo::chart::COverlappedStock* overlay = chart->OverlayRecord(0);
  ASSERT_TRUE(PumpUntilOverlayCalculated(overlay))
      << "the overlay's bars arrived and its indicator was calculated over them";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the overlay's bars";
  EXPECT_STREQ(overlay->indicator->name, chart->panes[0]->name);

  chart->StartArbitrage(other, 3, zuvo::chart::kArbitrageDifference, true);
  ASSERT_TRUE(chart->InArbitrage());
  ASSERT_TRUE(Pump([&] { return chart->panes[0]->calculatedBarCount > 0; }));
  EXPECT_EQ(chart->panes[0]->calculatedBarCount, static_cast<std::uint32_t>(OverlayBarCount(overlay)));
  const CZvIndexVariable* difference = chart->panes[0]->GetVariable(0);
  ASSERT_NE(difference, nullptr);
  const double last = difference->GetValue(chart->panes[0]->calculatedBarCount - 1);
  EXPECT_TRUE(last == last) << "a number";
}

// Sunday 2024-06-30 10:21 Beijing time: the server replays Friday's session while the client's
// calendar says Sunday. The server's history ends on Thursday, the last day it has completed;
// once its pushed trades show the day trading, the daily chart ends with the replayed Friday's
// bar made from the quote, as on a weekday, like everything else on the screen.
TEST_F(KLineEndToEnd, AtTheWeekendTheDailyChartEndsWithTheReplayedDaysBar) {
  clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
  StartFrame(quoteservertest::kSampleNow + 86400 + 2 * 3600 + 21 * 60);
  if (HasFatalFailure()) return;
  ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
  server_->SetManualClock(server_->Now());
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  const PackedTime thursday = MakePackedTime(2024, 6, 27);
  const PackedTime friday = MakePackedTime(2024, 6, 28);
  ASSERT_EQ(chart->bars[chart->barCount - 1].time, thursday) << "the server's history";

  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the pushed quote";
  server_->StepClock(60);
  Later(60 * 1000);
  const float volumeBefore = quote.volume;
  server_->PushStep();
  ASSERT_TRUE(Pump([&] { return quote.volume != volumeBefore; })) << "the replay's trades";
  ASSERT_TRUE(Pump([&] {
    return chart->barCount > 1 && chart->bars[chart->barCount - 1].time == friday &&
           chart->bars[chart->barCount - 1].close == quote.last;
  })) << "the chart ends on " << chart->bars[chart->barCount - 1].time;
  const ChartBar& today = chart->bars[chart->barCount - 1];
  EXPECT_EQ(chart->bars[chart->barCount - 2].time, thursday);
  EXPECT_EQ(today.open, quote.open);
  EXPECT_EQ(today.high, quote.high);
  EXPECT_EQ(today.low, quote.low);
}

// A machine whose clock disagrees with its files': every file time reads back two days old,
// so each bar reply's stamp reads as another day's. The chart asks for its day bars once; read
// again and again (its series reloaded, the page opened anew) it never asks for them again in
// the same minute, and it keeps every bar the server sent.
TEST_F(KLineEndToEnd, FileTimesReadBackDaysOldNeverMakeTheChartAskInALoop) {
  StartFrame();
  if (HasFatalFailure()) return;
  zuvo::platform::files::ScopedFileTimeShift shift(-2 * 86400);
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  const std::uint64_t asked = Received(kBarsRequestWire);
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_TRUE(AwaitIdle());
  const std::uint32_t bars = chart->barCount;
  const ChartBar last = chart->bars[bars - 1];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Later(kRepeatWindowMs);
    ReloadInstrumentAgents(instrument);
    ASSERT_TRUE(AwaitIdle()) << "the series settles";
    chart = MakePage(instrument);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(PumpUntilLoaded(chart));
    ASSERT_TRUE(AwaitIdle()) << "the page settles";
    EXPECT_EQ(chart->barCount, bars) << "no bar cut and left missing";
    EXPECT_EQ(chart->bars[chart->barCount - 1].time, last.time);
  }
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "the day bars were asked for once";
}

}  // namespace
