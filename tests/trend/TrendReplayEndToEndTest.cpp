// The trend view against the local quote server replaying a session (--clock auto): at the
// weekend, when the client's calendar says Sunday while the server replays Friday, and at night,
// when it replays the day on its own date. The day the view shows equals the server's minutes,
// minute for minute, whether its minutes came live or with a reply: live, after the view is
// opened again, and after a restart whose first minutes come from the cache written before it.
// While the day's minutes are on their way the view shows nothing of the day rather than a day
// made up of flat minutes. Through a dropped connection and the quiet reconnect the view keeps
// every minute it showed, and the reply's minutes are drawn as soon as they arrive.
#include "trend/TrendServerFixture.h"

#include "core/PackedTime.h"
#include "data/CacheRecords.h"
#include "data/CacheFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "platform/kernel/FileFaults.h"
#include "shell/MainFrame.h"
#include "shell/ShellClients.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using zuvo::trend::TDynForm;

// Sunday 2024-06-30 10:21 Beijing time (02:21 UTC): the server replays Friday from 09:35.
constexpr std::int64_t kSundayMorning = quoteservertest::kSampleNow + 86400 + 2 * 3600 + 21 * 60;
// Wednesday 2024-06-26 22:00 Beijing time: the server replays that Wednesday on its own date.
constexpr std::int64_t kWednesdayNight = quoteservertest::kSampleNow - 3 * 86400 + 14 * 3600;

// A minute as the trend draws it: its price and the day's volume up to its end.
struct Minute {
  std::uint32_t price;
  float cumVolume;
  bool operator==(const Minute&) const = default;
};

std::vector<Minute> MinutesOf(const TodayMinuteRecord* records, std::size_t count) {
  std::vector<Minute> minutes;
  for (std::size_t i = 0; i < count; ++i) minutes.push_back({records[i].price, records[i].cumVolume});
  return minutes;
}

std::string Describe(const std::vector<Minute>& minutes) {
  std::string text;
  for (const Minute& m : minutes) text += std::to_string(m.price) + "/" + std::to_string(static_cast<long long>(m.cumVolume)) + " ";
  return text;
}

class TrendReplayEndToEnd : public trendservertest::TrendServerTest {
 protected:
  void TearDown() override {
    // A client a reconnect made belongs to the program's owner, not to the fixture's.
    ShellClients().DestroyRequestClient();
    TrendServerTest::TearDown();
  }

  // The server replaying from the machine's moment, on its manual clock; the page of 600100's
  // trend with the day's first minutes in its series; the push client subscribed.
  void StartReplay(std::int64_t machineUtc, std::int64_t fileTimeShift = 0) {
    clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
    StartFrame(machineUtc);
    if (HasFatalFailure()) return;
    if (fileTimeShift != 0) fileTimes_ = std::make_unique<zuvo::platform::files::ScopedFileTimeShift>(fileTimeShift);
    ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
    server_->SetManualClock(server_->Now());
    index_ = Index(0, "600100");
    instrument_ = Instrument(0, "600100");
    trend_ = MakePage(instrument_);
    ASSERT_NE(trend_, nullptr) << "the page holds the real trend view";
    ASSERT_TRUE(Pump([&] { return SeriesMinutes().size() > 1; })) << "the server's first minutes";
    ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
    ASSERT_NO_FATAL_FAILURE(SubscribePage());
    ASSERT_TRUE(Pump([&] { return Quote().last != 0; })) << "the pushed quote";
  }

  const QuoteRecord& Quote() const { return Table(0)->quotes[index_]; }

  std::vector<Minute> SeriesMinutes() const {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    if (trend_ == nullptr) return {};
    CDataAgent::GetRecords(trend_->minutesSeries, &records, &count);
    return MinutesOf(records, static_cast<std::size_t>(count));
  }
  // The server's minutes of the day as it would send them now.
  std::vector<Minute> ServerMinutes() {
    const zuvo::model::TradeDetails details = Model().TodayDetails(0, index_, server_->Now());
    return MinutesOf(details.minutes.data(), details.minutes.size());
  }
  // The trend's own day: the points the view draws.
  std::vector<std::uint32_t> DrawnPrices() const {
    std::vector<std::uint32_t> prices;
    for (const Minute& m : DrawnMinutes()) prices.push_back(m.price);
    return prices;
  }
  // The same with each minute's volume made cumulative again, to compare with the series'.
  std::vector<Minute> DrawnMinutes() const {
    std::vector<Minute> minutes;
    const int days = trend_->multiTrend.DayCount();
    if (days == 0) return minutes;
    const _TickData* today = trend_->multiTrend.Day(days - 1);
    float cumVolume = 0;
    for (int i = 0; i < today->PointCount(); ++i) {
      cumVolume += today->Points()[i].volume;
      minutes.push_back({today->Points()[i].price, cumVolume});
    }
    return minutes;
  }

  // The server drops both connections (its `kick`) and goes on for `seconds` while the main
  // window sees them lost; then the window's quiet reconnect restores both clients and
  // refreshes the page as after any connect.
  void KickAndReconnect(std::int64_t seconds) {
    ASSERT_EQ(server_->Command("kick"), "closed 2 connections");
    ASSERT_TRUE(Pump([] { return GetConnectionState() == 0; })) << "both lost connections seen";
    server_->StepClock(seconds);
    Later(static_cast<std::uint32_t>(seconds * 1000));
    // The reconnect installs its client under the program's own owner, as after a login.
    owner_.reset();
    client_ = nullptr;
    frame_->Reconnect();
    ASSERT_TRUE(Pump([] { return !zuvo::shell::ReconnectRunning(); })) << "the reconnect came back";
    ASSERT_EQ(GetConnectionState(), 3) << "both clients restored";
    main_.Pump();
  }

  // `minutes` minutes of the replay, each pushed at its last second (every trade of the minute
  // made, none of the next) after the clock record of its first: the live series takes each
  // trade in the minute it was made.
  void LiveMinutes(int minutes) {
    for (int minute = 0; minute < minutes; ++minute) {
      if (const std::int64_t second = server_->Now() % 60; second != 0) {
        Step(60 - second);
        const int wanted = static_cast<int>((server_->Now() / 60) % 1440);
        ASSERT_TRUE(Pump([&] { return PackedHour(SystemNow) * 60 + PackedMinute(SystemNow) == wanted; }))
            << "the clock record of the next minute (" << wanted << "), not "
            << PackedHour(SystemNow) * 60 + PackedMinute(SystemNow);
      }
      const float volumeBefore = Quote().volume;
      Step(59);
      Pump([&] { return Quote().volume != volumeBefore; }, 5);
    }
  }
  // The server's clock and the client's ticks move on together; one push step, and what the
  // client asked for on it answered.
  void Step(std::int64_t seconds) {
    server_->StepClock(seconds);
    Later(static_cast<std::uint32_t>(seconds * 1000));
    server_->PushStep();
    main_.Pump();
    ASSERT_TRUE(AwaitIdle()) << "the requests of the step answered";
  }

  // The view's series and the drawn day equal the server's minutes now, once what is on its
  // way has arrived.
  void ExpectTheServersMinutes(const char* when) {
    SCOPED_TRACE(when);
    const std::vector<Minute> served = ServerMinutes();
    ASSERT_TRUE(Pump([&] { return SeriesMinutes() == served; }))
        << "series " << Describe(SeriesMinutes()) << "\nserver " << Describe(served);
    main_.Pump();
    std::vector<std::uint32_t> prices;
    for (const Minute& m : served) prices.push_back(m.price);
    EXPECT_EQ(DrawnPrices(), prices) << "the trend draws the server's minutes";
  }

  // A reopened view (F5 twice): the page made again, its series read again from the cache.
  void Reopen() {
    trend_ = MakePage(instrument_);
    ASSERT_NE(trend_, nullptr);
  }

  // The replay, live, reopened and restarted: each time the trend equals the server's minutes.
  void ReplayLiveReopenAndRestart(std::int64_t machineUtc) {
    StartReplay(machineUtc);
    if (HasFatalFailure()) return;
    LiveMinutes(4);
    if (HasFatalFailure()) return;
    ExpectTheServersMinutes("live");
    const std::vector<Minute> live = SeriesMinutes();

    // The same day reloaded: the cache written when the page opened is topped up from the
    // server, and the live minutes stand where the reply puts them.
    Later(kRepeatWindowMs);
    Reopen();
    if (HasFatalFailure()) return;
    ExpectTheServersMinutes("reopened");
    const std::vector<Minute> reloaded = SeriesMinutes();
    EXPECT_EQ(reloaded, live) << "the reload keeps every live minute in its slot";
    LiveMinutes(2);
    if (HasFatalFailure()) return;
    ExpectTheServersMinutes("reopened, then live");

    // A restart: the view closed while the server goes on for five minutes (its clock records
    // keep coming), the market tables as a new start makes them (nothing seen of the server's
    // session yet), the view opened on the cache written before; then the server's next trades.
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    trend_ = nullptr;
    main_.Pump();
    // Minute by minute, as the server pushes its clock: one step of five minutes would be five
    // minutes of silence to the push client, which then drops a server it takes for lost.
    for (int minute = 0; minute < 5; ++minute) ASSERT_NO_FATAL_FAILURE(Step(60));
    for (int market = 0; market < MarketCount; ++market) Table(market)->serverTradingDate = 0;
    Reopen();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(AwaitIdle());
    LiveMinutes(2);
    if (HasFatalFailure()) return;
    ExpectTheServersMinutes("restarted");
  }

  int index_ = -1;
  STKPTR instrument_;
  TDynForm* trend_ = nullptr;
  std::unique_ptr<zuvo::platform::files::ScopedFileTimeShift> fileTimes_;
};

TEST_F(TrendReplayEndToEnd, OnASundayTheTrendEqualsTheServersMinutesLiveReopenedAndRestarted) {
  ReplayLiveReopenAndRestart(kSundayMorning);
}

TEST_F(TrendReplayEndToEnd, AtNightTheTrendEqualsTheServersMinutesLiveReopenedAndRestarted) {
  ReplayLiveReopenAndRestart(kWednesdayNight);
}

// A slow server: the day's minutes arrive three seconds after the view asked for them, and a
// pushed trade comes first. Until they arrive the view holds nothing of the day, not the
// previous close flat to this minute with all the day's volume in it; then the server's day.
TEST_F(TrendReplayEndToEnd, WhileTheDaysMinutesAreOnTheirWayALiveTradeMakesUpNoDay) {
  StartFrame();
  if (HasFatalFailure()) return;
  server_->SetManualClock(server_->Now());
  index_ = Index(0, "600100");
  instrument_ = Instrument(0, "600100");
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  On("stall=3000");
  const std::uint64_t asked = Received(10);
  trend_ = MakePage(instrument_);
  ASSERT_NE(trend_, nullptr) << "the page holds the real trend view";
  ASSERT_TRUE(AwaitServerReceived(10, asked + 1)) << "the view asked for the day's minutes";
  ASSERT_NO_FATAL_FAILURE(SubscribePage(1));
  ASSERT_TRUE(Pump([&] { return Quote().last != 0; })) << "the pushed quote came first";
  server_->StepClock(30);
  const float volumeBefore = Quote().volume;
  server_->PushStep();
  ASSERT_TRUE(Pump([&] { return Quote().volume != volumeBefore; })) << "a pushed trade";
  main_.Pump();
  EXPECT_TRUE(SeriesMinutes().empty()) << "no day made up: " << Describe(SeriesMinutes());
  EXPECT_TRUE(DrawnPrices().empty()) << "the trend draws nothing of the day yet";

  // The reply: the server's day as it stood when asked.
  const zuvo::model::TradeDetails details = Model().TodayDetails(0, index_, server_->Now() - 30);
  const std::vector<Minute> answered = MinutesOf(details.minutes.data(), details.minutes.size());
  ticks_ += 3000;
  server_->Tick();
  ASSERT_TRUE(Pump([&] { return SeriesMinutes() == answered; })) << Describe(SeriesMinutes());
}

// A dropped connection on a Sunday with the trend open for a few minutes: the cache file holds
// the day up to the moment the view opened, the minutes since came live. After the reconnect
// the view still draws every minute it drew before; the first pushed trade, which arrives while
// the day's minutes are on their way, makes up no quiet minutes; and the reply's minutes are
// drawn, each with its price and volume, the moment they arrive, not at the next minute.
TEST_F(TrendReplayEndToEnd, AReconnectKeepsEveryMinuteAndDrawsTheReplysMinutesAtOnce) {
  StartReplay(kSundayMorning);
  if (HasFatalFailure()) return;
  LiveMinutes(4);
  if (HasFatalFailure()) return;
  ExpectTheServersMinutes("live");
  if (HasFatalFailure()) return;
  const std::vector<Minute> shown = DrawnMinutes();
  ASSERT_EQ(shown, SeriesMinutes());

  // The day's minutes asked after the reconnect are held back until the test lets them go.
  On("late=10");
  const std::uint64_t asked = Received(10);
  KickAndReconnect(2 * 60);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AwaitServerReceived(10, asked + 1)) << "the day's minutes asked again";
  const std::vector<Minute> kept = DrawnMinutes();
  ASSERT_GE(kept.size(), shown.size()) << "after the reconnect: " << Describe(kept);
  EXPECT_EQ(std::vector<Minute>(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(shown.size())), shown)
      << "every minute drawn before the connection dropped is still drawn";

  // The page's subscription goes out again and the server pushes its quote: a trade two
  // minutes after the last one the view saw.
  ASSERT_TRUE(server_->AwaitReceived(zuvo::quoteserver::PortRole::kPush, kSubscriptionType, 2,
                                     testsupport::kSafetyNetMs));
  ASSERT_TRUE(Pump([&] { return Quote().volume > shown.back().cumVolume; })) << "the pushed trade";
  main_.Pump();
  const std::vector<Minute> beforeReply = DrawnMinutes();
  for (std::size_t i = shown.size(); i < beforeReply.size(); ++i) {
    EXPECT_FALSE(beforeReply[i].cumVolume == beforeReply[i - 1].cumVolume &&
                 beforeReply[i].price == beforeReply[i - 1].price)
        << "minute " << i << " made up flat while the day's minutes are on their way: " << Describe(beforeReply);
  }

  // The reply: the series takes the server's day and the view draws it at once.
  const std::vector<Minute> served = ServerMinutes();
  server_->ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return SeriesMinutes() == served; }))
      << "series " << Describe(SeriesMinutes()) << "\nserver " << Describe(served);
  main_.Pump();
  EXPECT_EQ(DrawnMinutes(), served) << "drawn " << Describe(DrawnMinutes()) << "\nserver " << Describe(served);
}

// At night under a faked clock that shifts the file times it reports too: every last-write time
// reads back three days older than it was set. The day's minutes the server answers are still
// today's: the reply's moment is their file's last write. The file stays, the view draws the
// server's minutes rather than the previous close flat with one bar holding the day's volume,
// and the live minutes go on from there.
TEST_F(TrendReplayEndToEnd, TheDaysMinutesStayWhenTheirFileTimeReadsBackOld) {
  StartReplay(kWednesdayNight, -3 * 86400);
  if (HasFatalFailure()) return;
  ExpectTheServersMinutes("answered");
  if (HasFatalFailure()) return;
  std::string path;
  ASSERT_TRUE(CacheFilePath(CacheFile::TradeDetails, Table(0), "600100", path));
  EXPECT_TRUE(std::filesystem::exists(Local(path))) << "the day's minutes stay in their file";
  LiveMinutes(2);
  if (HasFatalFailure()) return;
  ExpectTheServersMinutes("live");
}

}  // namespace
