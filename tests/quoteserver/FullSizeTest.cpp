// The quote server over the full-size market (--size full): the futures name table is that of
// the served date, not of the date the tree was written for.
#include "quoteserver/ServerFixture.h"

#include "MarketModel.h"
#include "ModelUniverse.h"
#include "data/CacheRecords.h"
#include "data/Records.h"
#include "support/TempInstall.h"
#include "support/Waits.h"

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quoteservertest {
namespace {

// UTC seconds of a moment in the markets' time (UTC+8).
std::int64_t At(int year, int month, int day, int hour, int minute) {
  return zuvo::model::UnixFromPacked(MakePackedTime(year, month, day, hour, minute)) - 8 * 3600;
}

std::vector<std::string> InstrumentCodes(const std::string& data) {
  std::vector<std::string> codes;
  for (std::size_t i = 0; i + 32 <= data.size(); i += 32) {
    InstrumentRecord record{};
    std::memcpy(&record, data.data() + i, 32);
    codes.emplace_back(record.code, strnlen(record.code, sizeof record.code));
  }
  return codes;
}

class FullSizeTest : public ServerTest {
 protected:
  // A full-size tree written early in the model's history (a short chain of days to compute).
  void SetUp() override {
    std::string command = "\"";
    command += ToolProgram("sample-market", "sample-market").string();
    command += "\" \"";
    command += tree_.root().string();
    command += "\" --size full --now ";
    command += std::to_string(At(2015, 3, 2, 8, 0));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The server over the full-size tree, its push steps left to the test.
  zuvo::quoteserver::ServerConfig FullConfig() const {
    auto config = SampleConfig();
    config.dataDir = tree_.root();
    config.size = zuvo::model::MarketSize::kFull;
    config.timedPush = false;
    return config;
  }
  // A Shanghai instrument and index (its members' weighted moves), a futures contract and a
  // Hong Kong stock of the full-size model.
  static std::vector<std::pair<int, int>> MixedKeys(const zuvo::model::MarketModel& model) {
    int index = 0;
    while (index < model.InstrumentCount(0) && model.IndexMembers(0, index).empty()) ++index;
    return {{0, 0}, {0, index}, {2, 0}, {3, 1}};
  }

  testsupport::TempInstall tree_;
};

TEST_F(FullSizeTest, TheFuturesTableIsTheServedDatesAndTheOthersTheTrees) {
  auto config = SampleConfig();
  config.dataDir = tree_.root();
  config.size = zuvo::model::MarketSize::kFull;
  now_ = At(2015, 12, 1, 10, 0);
  StartServer(config);

  MarketRecord futures{};
  const std::string mkinfo = testsupport::ReadBytes(tree_.root() / "cfg" / "mkinfo.cfg");
  std::memcpy(&futures, mkinfo.data() + 2 * sizeof(MarketRecord), sizeof futures);
  std::vector<std::string> expected;
  for (const InstrumentRecord& record : zuvo::model::ListedContracts(futures, MakePackedTime(2015, 12, 1))) {
    expected.emplace_back(record.code);
  }
  const std::vector<std::string> served = InstrumentCodes(Ask(6, std::string(1, '\x02')).Data(1));
  EXPECT_EQ(served, expected);
  ASSERT_FALSE(served.empty());
  EXPECT_EQ(served.front(), "CU1512");
  // The tree was written in March: its table lists March's months.
  EXPECT_EQ(InstrumentCodes(testsupport::ReadBytes(tree_.root() / "data" / "QH" / "nametbl.qh")).front().substr(0, 6), "CU1503");

  // The stock markets serve the tree's table.
  const std::vector<std::string> shanghai = InstrumentCodes(Ask(6, std::string(1, '\x00')).Data(1));
  EXPECT_GT(shanghai.size(), 1500u);
  EXPECT_EQ(shanghai, InstrumentCodes(testsupport::ReadBytes(tree_.root() / "data" / "SH" / "nametbl.sh")));
}

// What the install assembly keys a kept market on: the trading day each market shows at a
// moment, one line a market, and nothing written.
TEST(SampleMarketServedDays, PrintsTheDayEachMarketShowsAndWritesNothing) {
  testsupport::TempInstall scratch;
  const auto days = [&](std::int64_t now) {
    const std::string out = (scratch.root() / "days.txt").string();
    const std::string command = "\"" + ToolProgram("sample-market", "sample-market").string() + "\" \"" +
                                (scratch.root() / "tree").string() + "\" --size full --served-days --now " +
                                std::to_string(now) + " >\"" + out + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return testsupport::ReadBytes(out);
  };
  std::string expected;
  for (const zuvo::model::ModelMarket& market : zuvo::model::FullMarkets(0)) {
    const PackedTime day = zuvo::model::ShownTradingDay(market.record, At(2015, 3, 2, 10, 0));
    expected += std::string(market.record.code) + " " +
                std::to_string(PackedYear(day) * 10000 + PackedMonth(day) * 100 + PackedDay(day)) + "\n";
  }
  const std::string monday = days(At(2015, 3, 2, 10, 0));
  EXPECT_EQ(monday, expected);
  EXPECT_EQ(monday.substr(0, 12), "SH 20150302\n");
  // Before Monday's open the stock markets still show Friday: the key changes with the day.
  EXPECT_EQ(days(At(2015, 3, 2, 8, 0)).substr(0, 12), "SH 20150227\n");
  EXPECT_FALSE(std::filesystem::exists(scratch.root() / "tree"));
}

// The full-size server listens before its served day is prepared (thousands of instruments
// take seconds): the warm-up runs on its own thread once the ports are open, and a request that
// comes before it has done anything is answered from the model on demand, as after it.
TEST_F(FullSizeTest, ListensAtOnceAndAnswersBeforeTheServedDayIsWarm) {
  auto config = FullConfig();
  // The warm-up waits for the gate; the promise going out of scope opens it too.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  auto warmUps = std::make_shared<std::atomic<int>>(0);
  config.beforeWarmUp = [opened, warmUps] {
    ++*warmUps;
    opened.wait();
  };
  now_ = At(2015, 12, 1, 10, 30);   // a Tuesday, in the session
  StartServer(config);

  std::string error;
  const auto model = zuvo::model::MarketModel::Load(tree_.root(), 1, &error, zuvo::model::MarketSize::kFull, now_);
  ASSERT_NE(model, nullptr) << error;
  const std::vector<std::pair<int, int>> keys = MixedKeys(*model);
  ASSERT_LT(keys[1].second, model->InstrumentCount(0));
  std::string body(770, '\0');
  for (std::size_t k = 0; k < keys.size(); ++k) {
    body[k * 3] = static_cast<char>(keys[k].first);
    Put16(&body, k * 3 + 1, static_cast<std::uint16_t>(keys[k].second));
  }
  Put16(&body, 768, static_cast<std::uint16_t>(keys.size()));
  const auto expected = [&] {
    std::string bytes;
    for (const auto& [market, index] : keys) {
      const zuvo::model::QuoteExtraEntry entry = model->QuoteExtra(market, index, now_);
      bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    return bytes;
  }();

  EXPECT_EQ(Ask(9, body).Data(0), expected) << "answered on demand while the warm-up waits";
  gate.set_value();
  EXPECT_EQ(server_->DaysWarmed(), 1) << "the served day is warmed once the server listens";
  EXPECT_EQ(warmUps->load(), 1);
  EXPECT_EQ(Ask(9, body).Data(0), expected) << "and answered the same after it";
}

// The type-9 body asking for the snapshot extras of `keys` (market, index).
std::string SnapshotBody(const std::vector<std::pair<int, int>>& keys) {
  std::string body(770, '\0');
  for (std::size_t k = 0; k < keys.size(); ++k) {
    body[k * 3] = static_cast<char>(keys[k].first);
    Put16(&body, k * 3 + 1, static_cast<std::uint16_t>(keys[k].second));
  }
  Put16(&body, 768, static_cast<std::uint16_t>(keys.size()));
  return body;
}

std::string ExtraBytes(const zuvo::model::QuoteExtraEntry& entry) {
  return std::string(reinterpret_cast<const char*>(&entry), sizeof entry);
}

// The program's start (warmDayFirst) works every instrument's served day out before its ports
// open: no warm-up runs after them for that day, and the first answers are the model's own. A
// new trading day of the running server is still warmed on the warmer's thread.
TEST_F(FullSizeTest, AStartThatWarmsFirstListensWithItsServedDayReady) {
  auto config = FullConfig();
  config.warmDayFirst = true;
  auto warmUps = std::make_shared<std::atomic<int>>(0);
  config.beforeWarmUp = [warmUps] { ++*warmUps; };
  now_ = At(2015, 12, 1, 10, 30);   // a Tuesday, in the session
  StartServer(config);

  std::string error;
  const auto model = zuvo::model::MarketModel::Load(tree_.root(), 1, &error, zuvo::model::MarketSize::kFull, now_);
  ASSERT_NE(model, nullptr) << error;
  const std::vector<std::pair<int, int>> keys = MixedKeys(*model);
  ASSERT_LT(keys[1].second, model->InstrumentCount(0));
  std::string expected;
  for (const auto& [market, instrument] : keys) expected += ExtraBytes(model->QuoteExtra(market, instrument, now_));
  EXPECT_EQ(Ask(9, SnapshotBody(keys)).Data(0), expected);
  EXPECT_EQ(server_->DaysWarmed(), 0) << "nothing left to warm once the ports opened";
  EXPECT_EQ(warmUps->load(), 0);

  now_ = At(2015, 12, 2, 10, 30);   // the next trading day
  server_->Tick();
  EXPECT_EQ(server_->DaysWarmed(), 1) << "the new day is warmed on the warmer's thread";
  EXPECT_EQ(warmUps->load(), 1);
}

// The indices' history is worked out before the ports open, and for a new trading day once, by
// whichever needs it first, off the server's loop: while a client's index waits for the new
// day's history, another client logs in and has its share's snapshot, and a third that hangs up
// is seen to have gone at once. The first client's answer comes from that one run, and the
// next asker's from what it kept.
TEST_F(FullSizeTest, AnotherClientIsAnsweredWhileAnIndexsNewDayIsWorkedOut) {
  auto config = FullConfig();
  // The warm-up of each new day waits for the end of the test: only the requests ask for the
  // history here. The promises going out of scope open their gates too.
  std::promise<void> warmGate;
  std::shared_future<void> warmOpened = warmGate.get_future().share();
  config.beforeWarmUp = [warmOpened] { warmOpened.wait(); };
  // The second run of the history (the new day's) waits in the hook until the gate opens.
  auto runs = std::make_shared<std::atomic<int>>(0);
  auto entered = std::make_shared<std::promise<void>>();
  std::promise<void> historyGate;
  std::shared_future<void> historyOpened = historyGate.get_future().share();
  config.beforeIndexHistory = [runs, entered, historyOpened] {
    if (++*runs != 2) return;
    entered->set_value();
    historyOpened.wait();
  };
  now_ = At(2015, 12, 1, 10, 30);   // a Tuesday, in the session
  StartServer(config);
  EXPECT_EQ(runs->load(), 1) << "the start works the history out before the ports open";
  now_ = At(2015, 12, 2, 10, 30);   // the next trading day

  std::string error;
  const auto model = zuvo::model::MarketModel::Load(tree_.root(), 1, &error, zuvo::model::MarketSize::kFull, now_);
  ASSERT_NE(model, nullptr) << error;
  const int composite = model->FindInstrument(0, "000001");
  const int share = model->FindInstrument(0, "600004");
  ASSERT_GE(composite, 0);
  ASSERT_GE(share, 0);
  const std::string indexBody = SnapshotBody({{0, composite}});

  auto first = std::async(std::launch::async, [&] { return Ask(9, indexBody).Data(0); });
  ASSERT_EQ(entered->get_future().wait_for(testsupport::kSafetyNet), std::future_status::ready)
      << "the first client's index asks for the new day's history";

  auto second = LoggedIn();
  ASSERT_TRUE(second->connected());
  second->Send(9, SnapshotBody({{0, share}}));
  Reply reply;
  ASSERT_TRUE(second->ReadReply(&reply)) << "the second client is answered meanwhile";
  EXPECT_EQ(reply.Data(0), ExtraBytes(model->QuoteExtra(0, share, now_)));

  {
    auto third = LoggedIn();
    third->Send(9, indexBody);
  }
  EXPECT_TRUE(AwaitLogged("the peer has ended its input")) << "the hang-up is read while the index waits";

  historyGate.set_value();
  EXPECT_EQ(first.get(), ExtraBytes(model->QuoteExtra(0, composite, now_)));
  EXPECT_EQ(Ask(9, indexBody).Data(0), ExtraBytes(model->QuoteExtra(0, composite, now_)));
  const Reply bars = Ask(12, BarsBody(kBarFileDay, 0, "000001", 0, 0));
  EXPECT_FALSE(bars.frames.empty());
  EXPECT_EQ(runs->load(), 2) << "one run for the new day, kept for every later asker";
}

// Without --size the server serves the tree's own size (its cfg/market-size mark); a size that
// contradicts the mark is refused with one line, from the program too.
TEST_F(FullSizeTest, TheSizeIsTheTreesOwnAndAContradictingOneIsRefused) {
  {
    auto config = SampleConfig();
    config.dataDir = tree_.root();
    zuvo::quoteserver::QuoteServer server(config);
    std::string error;
    ASSERT_TRUE(server.Open(&error)) << error;
    EXPECT_EQ(server.config().size, zuvo::model::MarketSize::kFull);
  }
  {
    auto config = SampleConfig();
    config.dataDir = tree_.root();
    config.size = zuvo::model::MarketSize::kSmall;
    config.sizeGiven = true;
    zuvo::quoteserver::QuoteServer server(config);
    std::string error;
    EXPECT_FALSE(server.Open(&error));
    EXPECT_NE(error.find("contradicts"), std::string::npos) << error;
  }
  const std::string errors = (tree_.root() / "errors.txt").string();
  const std::string command = "\"" + ToolProgram("quote-server", "quote-server").string() + "\" --data \"" +
                              tree_.root().string() + "\" --size small --main-port 0 --request-port 0 --push-port 0 " +
                              "</dev/null >/dev/null 2>\"" + errors + "\"";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string text = testsupport::ReadBytes(errors);
  EXPECT_NE(text.find("quote-server: --size small contradicts"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A request body naming market and code, with the count of records the client holds.
std::string HeldCodeBody(int param, int market, const std::string& code, std::uint32_t held) {
  std::string body = Field(14, 2, code);
  body[0] = static_cast<char>(param);
  body[1] = static_cast<char>(market);
  Put32(&body, 10, held);
  return body;
}

// The night's replay of the day: what the server sends as the day's buyer- and seller-initiated
// volume (the head of the trade details, the side panel's 外盘 and 内盘) is the sum of the
// trades it sends by side, a trade of no side counted half to each, and the two add up to the
// day's volume of the last minute and of the trades (总手), at every moment of the replay; so it
// is live in the session.
TEST_F(FullSizeTest, TheDayTotalsItSendsAreTheSumsOfItsTradesBySideLiveAndReplayed) {
  std::string error;
  const auto model = zuvo::model::MarketModel::Load(tree_.root(), 1, &error, zuvo::model::MarketSize::kFull,
                                                    At(2015, 12, 1, 10, 0));
  ASSERT_NE(model, nullptr) << error;
  // The first instrument of every category of every market, and in each stock market the first
  // share that opened at the previous close (its first trades have no side).
  std::vector<std::pair<int, std::string>> samples;
  for (int market = 0; market < model->MarketCount(); ++market) {
    std::set<int> seen;
    for (int index = 0; index < model->InstrumentCount(market); ++index) {
      const InstrumentRecord& record = *model->Instrument(market, index);
      if (seen.insert(record.category).second) samples.emplace_back(market, record.code);
    }
    for (int index = 0; market < 2 && index < model->InstrumentCount(market); ++index) {
      const std::vector<TradeRecord> trades = model->TodayTrades(market, index, At(2015, 12, 1, 15, 30));
      if (trades.empty() || trades.front().direction != kTradeUndetermined) continue;
      samples.emplace_back(market, model->Instrument(market, index)->code);
      break;
    }
  }
  const auto expectTotalsOfTheTrades = [&](const char* when) {
    for (const auto& [market, code] : samples) {
      SCOPED_TRACE(std::string(when) + " " + code);
      const std::string details = Ask(10, HeldCodeBody(1, market, code, 0)).Data(14);
      ASSERT_GE(details.size(), sizeof(TradeDetailsHeader));
      TradeDetailsHeader head{};
      std::memcpy(&head, details.data(), sizeof head);
      const std::string ticks = Ask(20, HeldCodeBody(0, market, code, 0)).Data(14);
      double buy = 0, sell = 0, neutral = 0, before = 0;
      for (std::size_t at = 0; at + sizeof(TradeRecord) <= ticks.size(); at += sizeof(TradeRecord)) {
        TradeRecord trade{};
        std::memcpy(&trade, ticks.data() + at, sizeof trade);
        const double volume = trade.volume - before;   // ticks carry the day's running volume
        before = trade.volume;
        if (trade.direction == kTradeBuy) {
          buy += volume;
        } else if (trade.direction == kTradeSell) {
          sell += volume;
        } else {
          neutral += volume;
        }
      }
      // No side: half to each in whole lots, the odd lot to the side with less (the buyer's on a
      // tie).
      double lot = 1;
      for (int index = 0; index < model->InstrumentCount(market); ++index) {
        const InstrumentRecord& record = *model->Instrument(market, index);
        if (code == std::string(record.code, strnlen(record.code, sizeof record.code)) && record.volumeDivisor != 0)
          lot = record.volumeDivisor;
      }
      const double neutralLots = std::round(neutral / lot);
      double buyLots = std::floor(neutralLots / 2);
      if (buyLots * 2 < neutralLots && buy <= sell) buyLots += 1;
      buy += buyLots * lot;
      sell += neutral - buyLots * lot;
      const double slack = before * 1e-6 + 1;
      EXPECT_NEAR(head.buyVolume, buy, slack);
      EXPECT_NEAR(head.sellVolume, sell, slack);
      EXPECT_NEAR(double{head.buyVolume} + head.sellVolume, before, slack) << "外盘 + 内盘 = 总手";
      if (details.size() > sizeof head) {
        TodayMinuteRecord last{};
        std::memcpy(&last, details.data() + details.size() - sizeof last, sizeof last);
        EXPECT_NEAR(last.cumVolume, before, slack) << "总手";
      }
    }
  };

  // Tuesday night: the server replays Tuesday from 09:35.
  auto config = FullConfig();
  config.clockStart = zuvo::quoteserver::ClockStart::kAuto;
  now_ = At(2015, 12, 1, 22, 0);
  StartServer(config);
  ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
  server_->SetManualClock(server_->Now());
  expectTotalsOfTheTrades("09:35 replayed");
  server_->StepClock(130);
  expectTotalsOfTheTrades("09:37 replayed");
  server_->StepClock(3 * kHour);
  expectTotalsOfTheTrades("13:37 replayed");
}

}  // namespace
}  // namespace quoteservertest
