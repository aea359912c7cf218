// The alarm engine's quote check and its sounds.
#include "AlarmFixture.h"

#include "core/GuardedAlloc.h"
#include "data/Messages.h"
#include "net/NetTestSupport.h"
#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"
#include "support/shell/FrameStandIns.h"
#include "support/Waits.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace alarmtest {
using zuvo::platform::files::FileCall;
using zuvo::platform::files::ScopedFileFault;

namespace {

class AlarmEngine : public AlarmFixture {};

TEST_F(AlarmEngine, AlarmChecksFireOnTheRoundedThresholdAndInShownVolumes) {
  struct Case {
    const char* what;
    STKPTR stk;
    Thresholds thresholds;
    std::uint32_t preset;   // reasons before the quote
    STKPTR quoted;
    QuoteRecord quote;
    std::uint32_t reasons;
  };
  const std::vector<Case> cases = {
      {"no last price tests nothing, volumes included", kCu01, {.volumeUpper = 1}, 0, kCu01, Quote(0, 100), 0},
      {"10.10 reaches an upper limit of 10.1", kCu01, {.priceUpper = 10.1f}, 0, kCu01, Quote(1010), 0x01},
      {"10.10 reaches a lower limit of 10.1", kCu01, {.priceLower = 10.1f}, 0, kCu01, Quote(1010), 0x02},
      {"10.09 stays under 10.1", kCu01, {.priceUpper = 10.1f}, 0, kCu01, Quote(1009), 0},
      {"10.11 stays over a lower limit of 10.1", kCu01, {.priceLower = 10.1f}, 0, kCu01, Quote(1011), 0},
      {"every reason found at once", kCu01, {.priceUpper = 10, .volumeUpper = 50}, 0, kCu01, Quote(1000, 50), 0x21},
      {"a price in tenths", kAl01, {.priceUpper = 9.3f}, 0, kAl01, Quote(93), 0x01},
      {"a price in thousandths", kPf, {.priceLower = 7.777f}, 0, kPf, Quote(7777), 0x02},
      {"volume in shown lots: 4999 shares are 4.999", kPf, {.volumeUpper = 5}, 0, kPf, Quote(7000, 4999), 0},
      {"volume in shown lots: 5000 shares are 5", kPf, {.volumeUpper = 5}, 0, kPf, Quote(7000, 5000), 0x20},
      {"current volume in shown lots", kPf, {.tradeVolUpper = 2}, 0, kPf, Quote(7000, 0, 2000), 0x10},
      {"current volume under it", kPf, {.tradeVolUpper = 2}, 0, kPf, Quote(7000, 0, 1999), 0},
      {"amount as stored", kCu01, {.amountUpper = 1e6f}, 0, kCu01, Quote(1000, 0, 0, 1e6f), 0x40},
      {"a fired alarm is not tested again", kCu01, {.priceUpper = 10}, 0x02, kCu01, Quote(1100), 0x02},
      {"another instrument's quote leaves it alone", kCu01, {.priceUpper = 1}, 0, kAl01, Quote(93), 0},
      {"no threshold set never fires", kCu01, {}, 0, kCu01, Quote(1000, 1e9f, 1e9f, 1e9f), 0},
  };
  Engine();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().alarms.RemoveAll();
    AlarmData alarm = MakeAlarm(test.stk, test.thresholds);
    alarm.reasons = test.preset;
    Engine().alarms.Add(alarm);
    host.resubscribes = 0;
    Engine().CheckQuote(test.quoted, &test.quote);
    const AlarmData& after = Engine().alarms[0];
    EXPECT_EQ(after.reasons, test.reasons);
    const bool fired = test.reasons != test.preset;
    EXPECT_EQ(after.triggerTime[0] != 0, fired) << "the trigger time is set exactly when it fires";
    EXPECT_EQ(host.resubscribes, fired ? 1 : 0);
  }
}

TEST_F(AlarmEngine, TriggerTimeIsTheLocalTimeOfTheQuote) {
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  // The driven clock starts at 2024-03-06 09:30:00 in UTC+8, a Wednesday.
  const std::uint16_t* t = Engine().alarms[0].triggerTime;
  EXPECT_EQ(t[0], 2024);
  EXPECT_EQ(t[1], 3);
  EXPECT_EQ(t[2], 3);
  EXPECT_EQ(t[3], 6);
  EXPECT_EQ(t[4], 9);
  EXPECT_EQ(t[5], 30);
}

struct OrderCase {
  const char* what;
  std::vector<DealData> deals;
  std::uint32_t cuLast, cuBid, cuAsk, alLast;   // table quotes; the quote of `quoted` is the table's
  STKPTR quoted;
  // Expected after the check: per entry, "state lots1 lots2".
  std::vector<std::string> after;
};

std::string Describe(const DealData& deal) {
  return std::to_string(deal.state) + " " + std::to_string(deal.lots1) + " " + std::to_string(deal.lots2);
}

TEST_F(AlarmEngine, OrdersFireOnPricesThatExistAndSplitIntoLegs) {
  DealData batchWithoutLots = PriceOrder(kCu01, 0, 10);
  batchWithoutLots.split = 1;
  batchWithoutLots.lotsPerBatch = 0;
  batchWithoutLots.interval = 10;
  DealData badCompare = PriceOrder(kCu01, 0, 10);
  badCompare.compare = 5;
  const std::vector<OrderCase> cases = {
      {"price order at 10.10 against 10.1", {PriceOrder(kCu01, 0, 10.1f)}, 1010, 0, 0, 0, kCu01, {"1 2 0"}},
      {"price order just under", {PriceOrder(kCu01, 0, 10.1f)}, 1009, 0, 0, 0, kCu01, {"0 2 0"}},
      {"<= on the best bid", {PriceOrder(kCu01, 1, 10.1f, 1)}, 1020, 1010, 1011, 0, kCu01, {"1 2 0"}},
      {"<= on an empty ask side waits", {PriceOrder(kCu01, 1, 10.1f, 2)}, 1020, 1010, 0, 0, kCu01, {"0 2 0"}},
      {">= on the best ask", {PriceOrder(kCu01, 0, 10.1f, 2)}, 1000, 999, 1010, 0, kCu01, {"1 2 0"}},
      {"no last price tests no order", {PriceOrder(kCu01, 1, 10.1f)}, 0, 1000, 1001, 0, kCu01, {"0 2 0"}},
      {"an invalid compare never fires", {badCompare}, 1010, 0, 0, 0, kCu01, {"0 2 0"}},
      {"a batch of 0 lots is invalid and never fires", {batchWithoutLots}, 1010, 0, 0, 0, kCu01, {"0 2 0"}},
      // CU01 10.10 - AL01 9.5 = 0.6 (in hundredths, the finer unit).
      {"spread split into its two legs", {TwoLegOrder(2, kCu01, kAl01, 0, 0.6f, 3, 4)}, 1010, 0, 0, 95, kCu01,
       {"1 3 0", "1 0 4"}},
      {"spread just under", {TwoLegOrder(2, kCu01, kAl01, 0, 0.61f, 3, 4)}, 1010, 0, 0, 95, kCu01, {"0 3 4"}},
      {"spread fires on a quote of its second leg", {TwoLegOrder(2, kCu01, kAl01, 1, 0.6f, 3, 4)}, 1010, 0, 0, 95,
       kAl01, {"1 3 0", "1 0 4"}},
      {"spread with lots on one leg stays one entry", {TwoLegOrder(2, kCu01, kAl01, 0, 0.6f, 3, 0)}, 1010, 0, 0, 95,
       kCu01, {"1 3 0"}},
      {"spread with an untraded leg waits", {TwoLegOrder(2, kCu01, kAl01, 0, 5.0f)}, 1010, 0, 0, 0, kCu01, {"0 1 1"}},
      {"a ratio order is never evaluated", {TwoLegOrder(3, kCu01, kAl01, 0, 0.001f)}, 1010, 0, 0, 95, kCu01,
       {"0 1 1"}},
      {"other instruments' orders are left alone", {PriceOrder(kAl01, 0, 1), TwoLegOrder(2, kAl01, kPf, 0, -100)},
       1010, 0, 0, 95, kCu01, {"0 2 0", "0 1 1"}},
      {"entries after a split are still visited",
       {TwoLegOrder(2, kCu01, kAl01, 0, 0.6f, 1, 1), PriceOrder(kCu01, 0, 10), PriceOrder(kCu01, 1, 10)}, 1010, 0, 0, 95,
       kCu01, {"1 1 0", "1 0 1", "1 2 0", "0 2 0"}},
  };
  Engine();
  for (const OrderCase& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().deals.RemoveAll();
    for (const DealData& deal : test.deals) Engine().deals.Add(deal);
    TableQuote(kCu01) = Quote(test.cuLast);
    TableQuote(kCu01).bids[0].price = test.cuBid;
    TableQuote(kCu01).asks[0].price = test.cuAsk;
    TableQuote(kAl01) = Quote(test.alLast);
    TableQuote(kPf) = Quote(0);
    Engine().CheckQuote(test.quoted, &TableQuote(test.quoted));
    std::vector<std::string> after;
    for (int i = 0; i < Engine().deals.GetSize(); ++i) after.push_back(Describe(Engine().deals[i]));
    EXPECT_EQ(after, test.after);
  }
}

TEST_F(AlarmEngine, AFiredOrderIsSavedAtOnceAndAQuietQuoteTouchesNoFile) {
  Engine().deals.Add(PriceOrder(kCu01, 0, 10.5f));
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 20}));
  {
    ScopedFileFault creates(FileCall::kCreate, 1000);
    ScopedFileFault renames(FileCall::kRename, 1000);
    const QuoteRecord quiet = Quote(1000);
    Engine().CheckQuote(kCu01, &quiet);
    EXPECT_EQ(creates.Calls() + renames.Calls(), 0);
  }
  const QuoteRecord fires = Quote(1050);
  Engine().CheckQuote(kCu01, &fires);
  EXPECT_EQ(Engine().deals[0].state, 1);
  zuvo::trading::TAlarm reread;
  ASSERT_EQ(reread.deals.GetSize(), 1);
  EXPECT_EQ(reread.deals[0].state, 1) << "the triggered order does not come back waiting";
}

TEST_F(AlarmEngine, FiredOrderShowsTheTriggeredOrderWindow) {
  StandInTriggeredOrderDialog dialog(nullptr);
  SmartDealTriggeredDlg = &dialog;
  Engine().deals.Add(PriceOrder(kCu01, 0, 10));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  EXPECT_TRUE(dialog.Visible());
  EXPECT_EQ(dialog.fills, 1) << "refilled before it is shown";
  SmartDealTriggeredDlg = nullptr;
}

TEST_F(AlarmEngine, VisibleWindowsAreRefilledWhenAnAlarmFires) {
  StandInAlarmWindow triggered(nullptr);
  StandInAlarmForm list(nullptr);
  AlarmWin = &triggered;
  Alartfm = &list;
  triggered.Show();
  list.Show();
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  EXPECT_EQ(triggered.fills, 1);
  EXPECT_EQ(list.fills, 1);
  AlarmWin = nullptr;
  Alartfm = nullptr;
}

TEST_F(AlarmEngine, TheMainWindowIsAskedForThePopupUnlessSwitchedOffOrTheWindowShows) {
  nettest::MessageRecorder mainWindow;
  host.window = mainWindow.window();
  StandInAlarmWindow triggered(nullptr);
  struct Case {
    const char* what;
    std::uint8_t popup;
    bool windowExists;
    bool windowShown;
    std::size_t posts;
    int fills;
  };
  const std::vector<Case> cases = {
      {"popup on, no window", 1, false, false, 1, 0},
      {"popup on, the window hidden", 1, true, false, 1, 0},
      {"popup off, the window hidden", 0, true, false, 0, 0},
      {"the window shown is refilled instead", 1, true, true, 0, 1},
      {"the window shown is refilled with the popup off too", 0, true, true, 0, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().alarms.RemoveAll();
    Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
    Engine().popupSwitch = test.popup;
    AlarmWin = test.windowExists ? &triggered : nullptr;
    triggered.SetVisible(test.windowShown);
    triggered.fills = 0;
    mainWindow.Clear();
    const QuoteRecord quote = Quote(1000);
    Engine().CheckQuote(kCu01, &quote);
    EXPECT_EQ(mainWindow.Of(MsgAlarmTriggered).size(), test.posts);
    EXPECT_EQ(triggered.fills, test.fills);
  }
  AlarmWin = nullptr;
  host.window = nullptr;
}

// ---- Sound ------------------------------------------------------------------------------------

class AlarmSound : public AlarmFixture {
 protected:
  // Moves the driven clock in small steps, each once the sound thread waits on it, until `count`
  // sounds have started. The thread may lag behind the clock; only a fault keeps it from getting
  // there within the real-time bound.
  void PlayUntil(std::size_t count) {
    const auto giveUp = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
    while (sounds->Sounds().size() < count && std::chrono::steady_clock::now() < giveUp) {
      clock.AwaitWaitingThreads(1);
      clock.Advance(50);
      std::this_thread::yield();
    }
  }
  std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const auto& sound : sounds->Sounds()) {
      names.push_back(sound.frequency != 0 ? "beep " + std::to_string(sound.frequency) + "/" + std::to_string(sound.durationMs)
                                           : sound.name);
    }
    return names;
  }
  void WriteBinFile(const char* name, const std::string& bytes) {
    testsupport::WriteWholeFile(install.bin() / name, bytes.data(), bytes.size());
  }
  // One alarm with a two-second wave file fires and its sound has started playing.
  void StartLongSound() {
    WriteBinFile("long.wav", WaveBytes(2000));
    Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\long.wav"));
    const QuoteRecord quote = Quote(1000);
    Engine().CheckQuote(kCu01, &quote);
    clock.AwaitWaitingThreads(1);
    clock.Advance(1000);
    ASSERT_TRUE(sounds->AwaitStarted(1));
  }
};

TEST_F(AlarmSound, OneCheckPlaysOwnFilesThenTheBeepThenTheDefaultThreeTimes) {
  WriteBinFile("a.wav", WaveBytes(100));
  WriteBinFile("b.wav", WaveBytes(100));
  WriteBinFile("Alarm.wav", WaveBytes(100));   // found in any case
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\a.wav"));
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\gone.wav"));   // deleted: the default
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\b.wav"));
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));                  // none: the default, once
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  const std::vector<std::string> once = {".\\a.wav", ".\\b.wav", "BEP", ".\\alarm.wav"};
  for (int q = 0; q < 3; ++q) EXPECT_EQ(Engine().QueuedSounds(q), once);

  PlayUntil(12);
  const std::vector<std::string> heard = {".\\a.wav", ".\\b.wav", "beep 597/500", ".\\alarm.wav"};
  std::vector<std::string> thrice;
  for (int i = 0; i < 3; ++i) thrice.insert(thrice.end(), heard.begin(), heard.end());
  EXPECT_EQ(Played(), thrice);
  // A 100 ms file still takes half a second before the next sound.
  const auto all = sounds->Sounds();
  ASSERT_GE(all.size(), 2u);
  EXPECT_GE(all[1].startTick - all[0].startTick, 500u);
}

TEST_F(AlarmSound, SoundSwitchOffLeavesTheBeepOnly) {
  WriteBinFile("a.wav", WaveBytes(100));
  Engine().soundSwitch = 0;
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\a.wav"));
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  PlayUntil(3);
  EXPECT_EQ(Played(), (std::vector<std::string>{"beep 597/500", "beep 597/500", "beep 597/500"}));
}

TEST_F(AlarmSound, WithoutThePoolTheEngineWarnsAndStaysSilent) {
  {
    ScopedGuardedAllocLimit tight(1000);   // the pool's 5280 bytes are refused
    Engine();
  }
  EXPECT_FALSE(Engine().HasSoundPool());
  EXPECT_FALSE(Engine().SoundThreadRunning());
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "内存不足，价格预警系统无法正常运行。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "警告");
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  EXPECT_NE(Engine().alarms[0].reasons, 0u) << "the checks work on";
  EXPECT_TRUE(Engine().QueuedSounds(0).empty());
}

TEST_F(AlarmSound, AFullPoolDropsFurtherSounds) {
  WriteBinFile("a.wav", WaveBytes(100));
  for (int i = 0; i < 25; ++i) Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}, ".\\a.wav"));
  const QuoteRecord quote = Quote(1000);
  Engine().CheckQuote(kCu01, &quote);
  for (int q = 0; q < 3; ++q) {
    const auto queued = Engine().QueuedSounds(q);
    EXPECT_EQ(queued.size(), 20u);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "BEP"), 0) << "the beep found no free slot";
  }
}

TEST_F(AlarmSound, StopSoundsClearsTheQueuesAndStopsThePlayingSound) {
  StartLongSound();
  if (HasFatalFailure()) return;
  Engine().StopSounds();
  ASSERT_TRUE(sounds->AwaitEnded(1));
  EXPECT_TRUE(sounds->Sounds()[0].interrupted);
  for (int q = 0; q < 3; ++q) EXPECT_TRUE(Engine().QueuedSounds(q).empty());
  // Nothing more plays.
  for (int i = 0; i < 10; ++i) {
    clock.AwaitWaitingThreads(1);
    clock.Advance(1000);
  }
  EXPECT_EQ(sounds->Sounds().size(), 1u);
}

TEST_F(AlarmSound, DestroyingTheEngineWhileAWaveFilePlaysStopsItAndJoins) {
  StartLongSound();
  if (HasFatalFailure()) return;
  const DWORD before = GetTickCount();
  engine.reset();   // the wait on the driven clock ends only when the thread has ended
  const auto played = sounds->Sounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_TRUE(played[0].ended);
  EXPECT_TRUE(played[0].interrupted);
  EXPECT_LT(GetTickCount() - before, 2000u);
}

}  // namespace
}  // namespace alarmtest
