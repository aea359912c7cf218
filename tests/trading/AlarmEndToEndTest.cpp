// The real alarm engine in the real main window against the local quote server over loopback:
// an alarm added as the quote list adds one brings its instrument into the subscription, the
// pushed quote fires it through the main window's quote event, and the main window brings up
// the triggered-alarm window, which dates it by the market's clock and whose 查看走势 shows the
// instrument in the page's trend view; an alarm without a sound file of its own plays the
// shipped default sound; an alarm that fired stays fired through a restart on its day and fires
// again on the next trading day.
#include "shell/FrameServerFixture.h"

#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/TradingDay.h"
#include "data/Records.h"
#include "net/RealDataClnt.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Sound.h"
#include "shell/Alarms.h"
#include "shell/ShellClients.h"
#include "shell/MainFrame.h"
#include "shell/SplitTree.h"
#include "shell/Subscription.h"
#include "shell/ViewSurfaces.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/AlarmFiles.h"
#include "trading/Alarmwindow.h"
#include "trend/Dynform.h"
#include "views/RegisterViews.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpstringgrid.h"
#include "support/TempInstall.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class AlarmEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
  }
  void TearDown() override {
    // The triggered-alarm window has no owner: it would outlive the main window (and be the
    // next test's window).
    if (frame_ != nullptr) frame_->CloseAlarmWindows();
    FrameServerTest::TearDown();
    RegisterAlarmMakers(previousMakers_);
  }
  AlarmMakers previousMakers_;
  zuvo::platform::ScopedRecordedSounds sounds_;

  // An alarm on 600100 that any traded price fires (its own sound file `sound`), added to the
  // engine with the instrument's quote cleared, then the push client connected and the page's
  // subscription sent, so that the pushed quote fires it.
  void AddAlarmAndPush(zuvo::trading::TAlarm* engine, const char* sound = "") {
    const int index = Index(0, "600100");
    ASSERT_GE(index, 0);
    AlarmData alarm;
    alarm.stk = STKPTR(0, 0, static_cast<unsigned short>(index));
    alarm.priceUpper = 0.01f;
    alarm.priceLower = std::nanf("");
    alarm.tradeVolUpper = std::nanf("");
    alarm.volumeUpper = std::nanf("");
    alarm.amountUpper = std::nanf("");
    std::snprintf(alarm.soundPath, sizeof alarm.soundPath, "%s", sound);
    Table(0)->quotes[index].last = 0;
    ASSERT_EQ(engine->AddAlarm(&alarm), 0);
    ConnectPushClient();
    ASSERT_FALSE(HasFatalFailure());
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    ASSERT_NE(frame_->PageWindow(), nullptr);
    UpdateSubscription(frame_, 0);
  }

  // The program closed and started again on the same install tree while the server runs on: the
  // main window closed (its close destroys the engine, which saves the lists) and freed, the push client
  // gone, a new main window started offline on the stored markets and the request client logged
  // in again.
  void RestartFrame() {
    TCloseAction action = caHide;
    frame_->FormClose(frame_, action);
    window_.reset();
    TComponent::Free(frame_);
    frame_ = nullptr;
    delete RealDataClnt;
    RealDataClnt = nullptr;
    main_.Pump();
    ASSERT_EQ(Alarm, nullptr) << "the close destroyed the engine";
    zuvo::net::ResetPushState();   // a new process knows no server clock yet
    OpenFrameOnStoredMarkets();
  }

  // After a start: the push client connected (its first clock record arms again the alarms read
  // fired on another day), then a page whose view shows `stk`, so that its quotes come whether
  // its alarm is armed or not; the quote cleared before and the pushed one awaited and handled.
  void PushQuotesOf(STKPTR stk) {
    Table(stk.market)->quotes[stk.index].last = 0;
    ConnectPushClient();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Pump([&] { return frame_->LastRearmDate != 0; })) << "the server's first clock";
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = stk;
    ASSERT_NE(NewPageWithView(attr), nullptr);
    UpdateSubscription(frame_, 0);
    ASSERT_TRUE(Pump([&] { return Table(stk.market)->quotes[stk.index].last != 0; })) << "the pushed quote";
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
  }
};

TEST_F(AlarmEndToEnd, APushedQuoteFiresAnAlarmAndBringsUpTheTriggeredWindow) {
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr) << "the main window made the real engine";
  ASSERT_NE(frame_->O1, nullptr);
  EXPECT_TRUE(frame_->O1->Checked());

  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  AlarmData alarm;
  alarm.stk = STKPTR(0, 0, static_cast<unsigned short>(index));
  alarm.priceUpper = 0.01f;   // any traded price reaches it
  alarm.priceLower = std::nanf("");
  alarm.tradeVolUpper = std::nanf("");
  alarm.volumeUpper = std::nanf("");
  alarm.amountUpper = std::nanf("");
  Table(0)->quotes[index].last = 0;
  ASSERT_EQ(engine->AddAlarm(&alarm), 0);

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);   // the subscription is built for a page
  ASSERT_NE(frame_->PageWindow(), nullptr);
  UpdateSubscription(frame_, 0);

  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";
  EXPECT_EQ(engine->alarms[0].reasons, 0x01u);
  EXPECT_NE(engine->alarms[0].triggerTime[0], 0);
  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window came up";
  // It was saved when it was added: the file holds it.
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(zuvo::trading::ReadListFile(zuvo::trading::UserListFile(zuvo::trading::kAlarmFileName), 1 << 20, saved));
  EXPECT_EQ(saved.size(), zuvo::trading::kAlarmFileHeaderSize + zuvo::trading::kAlarmRecordSize);
}

TEST_F(AlarmEndToEnd, TheTriggeredWindowDatesTheAlarmByTheMarketClock) {
  AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
  makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  AddAlarmAndPush(engine);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window came up";
  auto* window = dynamic_cast<zuvo::trading::TAlarmWin*>(AlarmWin);
  ASSERT_NE(window, nullptr) << "the real window";
  ASSERT_EQ(window->RowCount(), 1);
  // The market's clock (the server's Friday morning, Beijing time), not the machine's (the
  // driven clock stands on another day).
  const PackedTime market = Table(0)->now;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d", PackedYear(market), PackedMonth(market),
                PackedDay(market), PackedHour(market), PackedMinute(market));
  EXPECT_EQ(window->AlarmGrid->Cells(1, 1), expected);
  EXPECT_EQ(std::string(expected), "2024-06-28 10:30");
}

// The server replays Friday's session on a Saturday (--clock auto): the market's clock word
// keeps the machine's date, but the alarm is dated by the trading day its charts show, Friday.
TEST_F(AlarmEndToEnd, AnAlarmInASessionReplayedAtTheWeekendIsDatedByTheTradingDay) {
  AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
  makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
  StartFrame(quoteservertest::kSampleNow + 2 * 3600);   // Saturday 2024-06-29 10:00 Beijing time
  if (HasFatalFailure()) return;
  ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  AddAlarmAndPush(engine);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window came up";
  auto* window = dynamic_cast<zuvo::trading::TAlarmWin*>(AlarmWin);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->RowCount(), 1);
  const PackedTime market = Table(0)->now;
  ASSERT_EQ(PackedDay(market), 29) << "the market clock stands on the machine's Saturday";
  const STKPTR instrument = engine->alarms[0].stk;
  EXPECT_EQ(PackedDate(LatestTradingDay(Table(0), instrument.category)), MakePackedTime(2024, 6, 28, 0, 0))
      << "the day its trend shows";
  char expected[32];
  std::snprintf(expected, sizeof expected, "2024-06-28 %02d:%02d", PackedHour(market), PackedMinute(market));
  EXPECT_EQ(window->AlarmGrid->Cells(1, 1), expected);
  EXPECT_EQ(engine->alarms[0].triggerTime[2], 5) << "a Friday";
}

// 预警系统: an alarm that fired does not fire again until it is set again or a new day comes. A
// restart on the day it fired keeps it fired: the pushed quote that reaches its threshold again
// fires nothing. On the next trading day's start the server's first clock arms it again, and the
// quote fires it, dated that day.
TEST_F(AlarmEndToEnd, AnAlarmThatFiredStaysFiredThroughARestartThatDayAndFiresAgainTheNextTradingDay) {
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  AddAlarmAndPush(engine);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";
  const AlarmData fired = engine->alarms[0];
  EXPECT_EQ(fired.firedDay, MakePackedTime(2024, 6, 28)) << "Friday in China";
  EXPECT_EQ(fired.triggerTime[3], 28);
  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); }));

  // Restarted the same Friday: read fired, and the quote above the threshold fires nothing.
  RestartFrame();
  if (HasFatalFailure()) return;
  engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->alarms.GetSize(), 1);
  EXPECT_EQ(engine->alarms[0].reasons, fired.reasons) << "read fired";
  PushQuotesOf(fired.stk);
  if (HasFatalFailure()) return;
  EXPECT_EQ(frame_->LastRearmDate, MakePackedTime(2024, 6, 28));
  EXPECT_EQ(engine->alarms[0].reasons, fired.reasons) << "still fired";
  EXPECT_EQ(std::memcmp(engine->alarms[0].triggerTime, fired.triggerTime, sizeof fired.triggerTime), 0)
      << "dated when it fired, not again";
  EXPECT_TRUE(AlarmWin == nullptr || !AlarmWin->Visible()) << "no triggered-alarm window";

  // Started again on Monday, the next trading day: armed by the first clock, fired by the quote.
  SetClock(nettest::kFridayMorning + 3 * 86400);
  RestartFrame();
  if (HasFatalFailure()) return;
  engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->alarms.GetSize(), 1);
  EXPECT_EQ(engine->alarms[0].reasons, fired.reasons) << "read fired, as saved";
  PushQuotesOf(fired.stk);
  if (HasFatalFailure()) return;
  EXPECT_EQ(frame_->LastRearmDate, MakePackedTime(2024, 7, 1));
  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0 && engine->alarms[0].triggerTime[3] == 1; }))
      << "fired again on Monday";
  EXPECT_EQ(engine->alarms[0].triggerTime[1], 7);
  EXPECT_EQ(engine->alarms[0].firedDay, MakePackedTime(2024, 7, 1));
  EXPECT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window";
}

// The server goes down for 40 s while an alarm whose condition holds is armed; connecting again
// after it is up (the machine's clock, as live, the server's) restores both clients, and the
// first pushed quote fires the alarm. It is dated when it fired, by the server's clock then, not
// by the market clock the program had when the connection dropped: a connect by hand takes the
// clock word from the machine, and the server's clock record of that same minute must still
// move the market clock.
TEST_F(AlarmEndToEnd, AnAlarmFiredRightAfterAReconnectIsDatedWhenItFired) {
  AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
  makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR stk(0, 0, static_cast<unsigned short>(index));
  VIEW_ATTR_12 attr{};
  DefaultViewAttr(VIEW_TREND, &attr);
  attr.instrument = stk;
  ASSERT_NE(NewPageWithView(attr), nullptr);
  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Pump([&] { return frame_->LastRearmDate != 0; })) << "the server's first clock";
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(Pump([&] { return Table(0)->quotes[index].last != 0; })) << "the pushed quote";
  const PackedTime before = Table(0)->now;
  ASSERT_EQ(PackedHour(before) * 60 + PackedMinute(before), 10 * 60 + 30);

  // The server's clock, its ticker and the machine's run on together, second by second.
  auto seconds = [&](int count) {
    for (int second = 0; second < count; ++second) {
      server_->StepClock(1);
      ticks_ += 1000;
      server_->Tick();
      Later(1000);
      main_.Pump();
    }
  };
  // Down for 40 s late in the minute; the alarm set meanwhile (any traded price reaches it).
  seconds(50);
  ASSERT_EQ(server_->Command("down 40"), "down for 40 s");
  ASSERT_TRUE(Pump([] { return GetConnectionState() == 0; })) << "both lost connections seen";
  AlarmData alarm;
  alarm.stk = stk;
  alarm.priceUpper = 0.01f;
  alarm.priceLower = std::nanf("");
  alarm.tradeVolUpper = std::nanf("");
  alarm.volumeUpper = std::nanf("");
  alarm.amountUpper = std::nanf("");
  ASSERT_EQ(engine->AddAlarm(&alarm), 0);

  // Up again. The clock word is taken from the machine's clock, as 连接主站 takes it before its
  // login (live, the machine's clock is the server's: here the server's own), and both clients
  // connect again as the reconnect connects them.
  seconds(45);
  const std::time_t utc = static_cast<std::time_t>(server_->Now());
  std::tm calendar{};
  gmtime_r(&utc, &calendar);
  SystemNow = MakePackedTime(calendar.tm_year + 1900, calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour,
                             calendar.tm_min);
  owner_.reset();
  client_ = nullptr;
  frame_->Reconnect();
  ASSERT_TRUE(Pump([] { return !zuvo::shell::ReconnectRunning(); })) << "the reconnect came back";
  ASSERT_EQ(GetConnectionState(), 3) << "both clients restored";
  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";
  const int serverMinute = static_cast<int>((server_->Now() + 8 * 3600) % 86400 / 60);   // Beijing time
  ASSERT_GT(serverMinute, 10 * 60 + 30) << "the server's clock has left the minute the connection dropped in";
  const std::uint16_t* fired = engine->alarms[0].triggerTime;
  EXPECT_EQ(fired[4] * 60 + fired[5], serverMinute) << "fired at " << fired[4] << ":" << fired[5];
  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window";
  auto* window = dynamic_cast<zuvo::trading::TAlarmWin*>(AlarmWin);
  ASSERT_NE(window, nullptr);
  char expected[32];
  std::snprintf(expected, sizeof expected, "2024-06-28 %02d:%02d", serverMinute / 60, serverMinute % 60);
  EXPECT_EQ(window->AlarmGrid->Cells(1, 1), expected);
  // A client the reconnect made belongs to the program's owner, not to the fixture's.
  ShellClients().DestroyRequestClient();
}

#ifdef ZUVO_ALARM_SOUND_FILE
TEST_F(AlarmEndToEnd, AnAlarmWithoutASoundOfItsOwnPlaysTheShippedDefaultSound) {
  // The install holds the default sound as the assembly ships it.
  std::filesystem::copy_file(ZUVO_ALARM_SOUND_FILE, install_.bin() / "alarm.wav",
                             std::filesystem::copy_options::overwrite_existing);
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->soundSwitch, 0);
  AddAlarmAndPush(engine);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";

  // The sound thread plays the beep, then the default file; each waits on the driven clock.
  auto played = [&] {
    for (const auto& sound : sounds_->Sounds()) {
      if (sound.name == ".\\alarm.wav") return true;
    }
    return false;
  };
  // Each step once the sound thread waits on the clock; the real-time bound is only a safety net.
  const auto giveUp = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
  while (!played() && std::chrono::steady_clock::now() < giveUp) {
    clock_.AwaitWaitingThreads(1);
    clock_.Advance(50);
    std::this_thread::yield();
  }
  ASSERT_TRUE(played()) << "the default sound file was played";
  for (const auto& sound : sounds_->Sounds()) {
    if (sound.name != ".\\alarm.wav") continue;
    // A short two-tone alert, as made at assembly: PCM, 16-bit mono, 22050 a second, 0.6 s.
    EXPECT_EQ(sound.frequency, 0u);
    EXPECT_EQ(sound.format.channels, 1);
    EXPECT_EQ(sound.format.bitsPerSample, 16);
    EXPECT_EQ(sound.format.samplesPerSecond, 22050u);
    EXPECT_EQ(sound.durationMs, 600u);
  }
}
#endif

// 查看走势 of the fired alarm on a page holding a quote list (the active cell) and a trend view
// of another instrument, neither linked, as on the default page: the quote list stays, the
// page's trend view shows the alarm's instrument, active, with the minutes the server sends.
TEST_F(AlarmEndToEnd, ShowingTheTrendOfAFiredAlarmUsesThePagesTrendViewAndKeepsTheQuoteList) {
  zuvo::views::RegisterViews();
  const ViewMaker previousTrendMaker = RegisterViewFactory(VIEW_TREND, &zuvo::trend::MakeTrendView);
  AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
  makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  const STKPTR alarmed(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR shown(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  AlarmData alarm;
  alarm.stk = alarmed;
  alarm.priceUpper = 0.01f;   // any traded price reaches it
  alarm.priceLower = std::nanf("");
  alarm.tradeVolUpper = std::nanf("");
  alarm.volumeUpper = std::nanf("");
  alarm.amountUpper = std::nanf("");
  Table(0)->quotes[alarmed.index].last = 0;
  ASSERT_EQ(engine->AddAlarm(&alarm), 0);

  // The page: a quote list of market 0's block over the trend view of another instrument.
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
  TMultiViewMain* page = frame_->PageWindow();
  ASSERT_NE(page, nullptr);
  const BlockRecord* block = FindBlockByName(Table(0)->record.name);
  ASSERT_NE(block, nullptr);
  VIEW_ATTR_12 attr{};
  DefaultViewAttr(VIEW_REPORT, &attr);
  attr.blockTabs[0] = block->id;
  attr.blockTabCount = 1;
  attr.currentBlock = block->id;
  TMultiViewChild* list = page->ChangeCellView(page->cells[0]->node, &attr, 0);
  ASSERT_NE(list, nullptr);
  DefaultViewAttr(VIEW_TREND, &attr);
  attr.instrument = shown;
  TMultiViewChild* trend = page->SplitCell(list->node, &attr, 0.5f, SPLIT_HORZ);
  ASSERT_NE(dynamic_cast<zuvo::trend::TDynForm*>(trend), nullptr) << "the real trend view";
  page->SetBounds(0, 0, 1000, 800);
  page->LayoutPage();
  ASSERT_TRUE(Pump([&] { return list->initialised && trend->initialised; }));
  ASSERT_FALSE(list->linkFlag || trend->linkFlag);
  list->Activate();
  ASSERT_EQ(page->activeCell, list);

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";
  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window";
  auto* window = dynamic_cast<zuvo::trading::TAlarmWin*>(AlarmWin);
  ASSERT_NE(window, nullptr) << "the real window";
  ASSERT_EQ(window->RowCount(), 1);
  window->AlarmGrid->SetRow(1);
  window->XPButton1->Click();   // 查看走势
  main_.Pump();

  EXPECT_FALSE(window->Visible());
  ASSERT_EQ(page->cells.GetSize(), 2);
  EXPECT_EQ(page->KnownCell(list), list) << "the quote list stays in the page";
  EXPECT_EQ(list->attr.kind, VIEW_REPORT);
  ASSERT_EQ(page->KnownCell(trend), trend) << "the page's own trend view shows the trend";
  EXPECT_EQ(page->activeCell, trend);
  EXPECT_EQ(trend->attr.instrument, alarmed);
  EXPECT_EQ(IsFlashChart(*trend), frame_->T1->Checked()) << "in the mode 闪电图优先 asks for";
  auto* view = static_cast<zuvo::trend::TDynForm*>(trend);
  ASSERT_GE(view->minutesSeries, 0);
  EXPECT_EQ(GetAgent(view->minutesSeries)->instrument, alarmed);
  EXPECT_TRUE(Pump([&] {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(view->minutesSeries, &records, &count);
    return count > 0;
  })) << "the server's minutes of the alarm's instrument";
  RegisterViewFactory(VIEW_TREND, previousTrendMaker);
}

}  // namespace
