// The daily K-line chart opened while the local quote server trades: its last bar, as the chart
// opens, is the day's bar made from the quote the terminal holds, behind the server's history of
// the days before. At the weekend the server replays Friday's session while the client's
// calendar says Saturday or Sunday; on Friday morning and in Friday's evening session (the
// futures' last session of the day) the calendar itself says the day trades. Before the chart
// opens, a page of a Shanghai stock has shown the server trading, as the default page's quote
// list does in the program; the chart's instrument may be of another market and category.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "net/PushRecords.h"
#include "shell/MainFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using zuvo::chart::TTechFormView;
using zuvo::quoteserver::ClockStart;

constexpr PackedTime kThursday = MakePackedTime(2024, 6, 27);
constexpr PackedTime kFriday = MakePackedTime(2024, 6, 28);

// Moments of the sample markets' week (UTC; Beijing time is eight hours on).
constexpr std::int64_t kFridayMorning = nettest::kFridayMorning;                              // 10:30
constexpr std::int64_t kFridayEvening = quoteservertest::kSampleFriday + 13 * 3600 + 30 * 60;  // 21:30
constexpr std::int64_t kSaturdayMorning = quoteservertest::kSampleNow + 2 * 3600 + 21 * 60;   // 10:21
constexpr std::int64_t kSundayMorning = kSaturdayMorning + 86400;

class KLineDayBarEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineDayBarEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  static STKPTR Instrument(int market, const char* code) {
    const int index = Index(market, code);
    return STKPTR(static_cast<unsigned char>(market), Table(market)->GetCategory(index), static_cast<unsigned short>(index));
  }
  static const QuoteRecord& QuoteOf(STKPTR instrument) { return Table(instrument.market)->quotes[instrument.index]; }

  // The server's clock a minute on and a push step, handled.
  void PushAMinuteOn() {
    server_->StepClock(60);
    Later(60 * 1000);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
  }

  // The terminal started at `utc` under the server's clock rule, the push client connected and a
  // page of the Shanghai stock 600200 subscribed; a minute of pushes after, in which the stock
  // traded when `pageTrades`.
  void StartWithAStockPage(std::int64_t utc, ClockStart clock, bool pageTrades) {
    clockStart_ = clock;
    StartFrame(utc);
    if (HasFatalFailure()) return;
    server_->SetManualClock(server_->Now());
    const STKPTR stock = Instrument(0, "600200");
    TTechFormView* page = MakePage(stock);
    ASSERT_NE(page, nullptr) << "the stock's page";
    ASSERT_TRUE(PumpUntilLoaded(page));
    ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
    ASSERT_NO_FATAL_FAILURE(SubscribePage());
    const float volumeBefore = QuoteOf(stock).volume;
    ASSERT_NO_FATAL_FAILURE(PushAMinuteOn());
    if (pageTrades) {
      ASSERT_GT(QuoteOf(stock).volume, volumeBefore) << "the page's stock traded";
    }
  }

  // The chart's last bar is Friday's, made from the instrument's quote as the terminal holds it,
  // right behind Thursday's.
  static void ExpectFridayFromTheQuote(const TTechFormView& chart, STKPTR instrument) {
    ASSERT_GE(chart.barCount, 2u);
    const ChartBar& last = chart.bars[chart.barCount - 1];
    const QuoteRecord& quote = QuoteOf(instrument);
    ASSERT_NE(quote.last, 0u) << "the terminal holds the day's quote";
    ASSERT_EQ(last.time, kFriday) << "the chart ends on " << std::hex << last.time;
    ASSERT_EQ(chart.bars[chart.barCount - 2].time, kThursday) << "the server's history of the days before";
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(last.close, quote.last);
    EXPECT_EQ(last.volume, quote.volume / static_cast<float>(record->volumeDivisor));
    EXPECT_EQ(last.open, quote.open);
    EXPECT_EQ(last.high, quote.high);
    EXPECT_EQ(last.low, quote.low);
  }
};

struct DayCase {
  const char* name;
  std::int64_t utc;
  ClockStart clock;
  bool pageTrades;   // the Shanghai stocks are in session
  int market;
  const char* code;
};

class KLineDayBarCases : public KLineDayBarEndToEnd, public testing::WithParamInterface<DayCase> {};

TEST_P(KLineDayBarCases, TheDailyChartOpensWithTheDayTheServerTrades) {
  const DayCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithAStockPage(c.utc, c.clock, c.pageTrades));
  const STKPTR instrument = Instrument(c.market, c.code);
  // The terminal holds the instrument's quote as the server has it now (as the program's quote
  // file does at its start), so the quote pushed when the chart subscribes brings no trade.
  Table(c.market)->quotes[instrument.index] = Model().Quote(c.market, instrument.index, server_->Now());
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_TRUE(AwaitIdle());
  ASSERT_TRUE(AwaitPushesHandled());
  main_.Pump();
  ExpectFridayFromTheQuote(*chart, instrument);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KLineDayBarCases,
    testing::Values(DayCase{"SaturdayStock", kSaturdayMorning, ClockStart::kAuto, true, 0, "600100"},
                    DayCase{"SaturdayFutures", kSaturdayMorning, ClockStart::kAuto, true, 2, "CU2409"},
                    DayCase{"SaturdayShenzhenStock", kSaturdayMorning, ClockStart::kAuto, true, 1, "000100"},
                    DayCase{"SundayStock", kSundayMorning, ClockStart::kAuto, true, 0, "600100"},
                    DayCase{"SundayFutures", kSundayMorning, ClockStart::kAuto, true, 2, "M2409"},
                    DayCase{"FridayLiveStock", kFridayMorning, ClockStart::kReal, true, 0, "600100"},
                    DayCase{"FridayLiveFutures", kFridayMorning, ClockStart::kReal, true, 2, "CU2409"},
                    DayCase{"FridayEveningFutures", kFridayEvening, ClockStart::kReal, false, 2, "CU2409"},
                    DayCase{"SaturdayNoReplayFutures", kSaturdayMorning, ClockStart::kReal, false, 2, "CU2409"}),
    [](const testing::TestParamInfo<DayCase>& info) { return std::string(info.param.name); });

}  // namespace
