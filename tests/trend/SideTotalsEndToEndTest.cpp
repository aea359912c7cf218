// The trend view's quote board against the local quote server replaying the day at night: its
// 外盘 and 内盘 (the day's buyer- and seller-initiated volume) add up to its 总手 when the day's
// minutes arrive, for a share whose first trades have no side (it opened at the previous close)
// and a future, and still do after minutes of live trades, whole minutes pushed at once.
#include "trend/TrendServerFixture.h"

#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using zuvo::trend::TDynForm;

// Wednesday 2024-06-26 22:00 Beijing time: the server replays that Wednesday from 09:35.
constexpr std::int64_t kReplayNight = quoteservertest::kSampleNow - 3 * 86400 + 14 * 3600;

class SideTotalsEndToEnd : public trendservertest::TrendServerTest {
 protected:
  // The first instrument of the market whose trades by now include one of no side, else the
  // first with trades; -1 if none has traded.
  int OpenedAtThePreviousClose(int market) {
    const zuvo::model::MarketModel& model = Model();
    int traded = -1;
    for (int index = 0; index < model.InstrumentCount(market); ++index) {
      const std::vector<TradeRecord> trades = model.TodayTrades(market, index, server_->Now());
      if (std::any_of(trades.begin(), trades.end(),
                      [](const TradeRecord& trade) { return trade.direction == kTradeUndetermined; }))
        return index;
      if (traded < 0 && !trades.empty()) traded = index;
    }
    return traded;
  }

  // The server's clock and the client's ticks move on together; one push step, and what the
  // client asked for on it answered.
  void Step(std::int64_t seconds) {
    server_->StepClock(seconds);
    Later(static_cast<std::uint32_t>(seconds * 1000));
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    ASSERT_TRUE(AwaitIdle()) << "the requests of the step answered";
  }

  // The board's 外盘 + 内盘 against its 总手, in lots as the board prints them: the printed
  // numbers add up exactly, odd lots too. Counts the sides printed with an odd number of lots
  // of no side behind them (the day's volume of no side, where its halves would be half lots).
  static void ExpectSidesAddUpToTheVolume(const TDynForm& trend, const std::string& when) {
    SCOPED_TRACE(when);
    const std::string total = trend.FormatQuoteItem(6).text;
    const std::string buy = trend.FormatQuoteItem(12).text;
    const std::string sell = trend.FormatQuoteItem(13).text;
    ASSERT_NE(total, "---");
    ASSERT_NE(buy, "---") << "buy side with volume " << total << " and sell " << sell;
    ASSERT_NE(sell, "---") << "sell side with volume " << total << " and buy " << buy;
    EXPECT_EQ(std::stoll(buy) + std::stoll(sell), std::stoll(total))
        << "buy " << buy << " + sell " << sell << " against the day volume " << total;
  }

  // The lots of no side in the day's trades by now: an odd count is what would print a side
  // half a lot off.
  long long LotsOfNoSide(int market, int index) {
    const InstrumentRecord* record = GetInstrumentRecord(
        STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index)));
    const double lot = record != nullptr && record->volumeDivisor != 0 ? record->volumeDivisor : 1;
    double volume = 0;
    for (const TradeRecord& trade : Model().TodayTrades(market, index, server_->Now()))
      if (trade.direction == kTradeUndetermined) volume += trade.volume;
    return std::llround(volume / lot);
  }
};

TEST_F(SideTotalsEndToEnd, AtNightTheBoardsSidesAddUpToTheDayVolumeAnsweredAndLive) {
  clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
  StartFrame(kReplayNight);
  if (HasFatalFailure()) return;
  ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
  server_->SetManualClock(server_->Now() + 2 * 60);   // 09:37 of the replay
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  int subscriptions = 0;
  int oddLots = 0;
  for (const int market : {0, 2}) {
    SCOPED_TRACE("market " + std::to_string(market));
    const int index = OpenedAtThePreviousClose(market);
    ASSERT_GE(index, 0) << "an instrument that traded";
    if (market == 0) {
      const std::vector<TradeRecord> trades = Model().TodayTrades(market, index, server_->Now());
      ASSERT_TRUE(trades.front().direction == kTradeUndetermined) << "a share that opened at the previous close";
    }
    const STKPTR instrument(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index));
    TDynForm* trend = MakePage(instrument);
    ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
    const auto minutesArrived = [&] {
      TodayMinuteRecord* records = nullptr;
      int count = 0;
      CDataAgent::GetRecords(trend->minutesSeries, &records, &count);
      return count > 1;
    };
    ASSERT_TRUE(Pump(minutesArrived)) << "the server's minutes";
    ASSERT_NO_FATAL_FAILURE(SubscribePage(++subscriptions));
    const QuoteRecord& quote = Table(market)->quotes[index];
    ASSERT_TRUE(Pump([&] { return quote.volume > 0; })) << "the pushed quote";
    main_.Pump();
    ExpectSidesAddUpToTheVolume(*trend, "answered");

    // Live: pushes a few seconds apart and whole minutes pushed at once (their trades in one
    // quote, the most of them no push showed); the sides add up after every push.
    const int steps[] = {5, 10, 20, 60, 60, 7, 60, 60, 30, 60};
    std::int64_t elapsed = 0;
    for (const int seconds : steps) {
      ASSERT_NO_FATAL_FAILURE(Step(seconds));
      elapsed += seconds;
      ExpectSidesAddUpToTheVolume(*trend, "live, " + std::to_string(elapsed) + " s on");
      if (LotsOfNoSide(market, index) % 2 != 0) ++oddLots;
    }
  }
  EXPECT_GT(oddLots, 0) << "the day's trades of no side came to an odd number of lots at some push";
}

}  // namespace
