// The order and alarm saves killed at any moment: each file is whole, the list before the save or
// after it; an order or an alarm that fired comes back waiting or armed when the kill came before
// its save, triggered or fired when it came after, never torn.
#include "AlarmFixture.h"

#include "support/KillTestSupport.h"

namespace alarmtest {
namespace trading = zuvo::trading;

namespace {

class AlarmFilesKill : public AlarmFixture {};

TEST_F(AlarmFilesKill, EveryFileIsOldOrNewAfterAKill) {
  // The list as it waits, and as it is after the quote fired its first order.
  auto reset = [&] {
    Engine().deals.RemoveAll();
    Engine().deals.Add(PriceOrder(kCu01, 0, 10));
    for (int i = 0; i < 4; ++i) Engine().deals.Add(TwoLegOrder(2, kAl01, kPf, 0, 100.0f + i));
    Engine().alarms.RemoveAll();
    for (int i = 0; i < 30; ++i) Engine().alarms.Add(MakeAlarm(kPf, {.priceUpper = 1.0f + i}));
  };
  reset();
  Engine().SaveFiles();
  const std::string waiting = ReadUserFile("DEALLIST.SET");
  const QuoteRecord fires = Quote(1000);
  Engine().CheckQuote(kCu01, &fires);
  const std::string triggered = ReadUserFile("DEALLIST.SET");
  ASSERT_NE(waiting, triggered);
  const std::string alarmsWith30 = ReadUserFile("ALARM.SET");
  Engine().alarms.RemoveAll();
  Engine().SaveFiles();
  const std::string alarmsEmpty = ReadUserFile("ALARM.SET");

  // Each round the child saves the waiting list, fires the order (saved again), and alternates the
  // alarm list between 30 alarms and none.
  auto save = [&](int n) {
    reset();
    if (n % 2 == 1) Engine().alarms.RemoveAll();
    Engine().SaveFiles();
    Engine().CheckQuote(kCu01, &fires);
  };
  int sawWaiting = 0, sawTriggered = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(save, round * 150));
    const std::string deals = killtest::ReadWhole(UserFile("DEALLIST.SET"));
    EXPECT_TRUE(deals == waiting || deals == triggered) << deals.size();
    const std::string alarms = killtest::ReadWhole(UserFile("ALARM.SET"));
    EXPECT_TRUE(alarms == alarmsWith30 || alarms == alarmsEmpty) << alarms.size();

    trading::TAlarm reread;
    ASSERT_EQ(reread.deals.GetSize(), 5);
    (reread.deals[0].state == 0 ? sawWaiting : sawTriggered)++;
    EXPECT_EQ(reread.deals[0].state, deals == waiting ? 0 : 1);
  }
  // Not asserted: which moments the kills hit is up to the machine.
  RecordProperty("waiting", sawWaiting);
  RecordProperty("triggered", sawTriggered);
}

// An alarm that fires is saved at once: killed at any moment, the file holds the list armed or
// fired, whole, and reads back so.
TEST_F(AlarmFilesKill, AnAlarmThatFiredIsArmedOrFiredAfterAKill) {
  const std::uint32_t savedNow = SystemNow;
  SystemNow = MakePackedTime(2024, 6, 28, 1, 41);
  auto reset = [&] {
    Engine().alarms.RemoveAll();
    Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
    for (int i = 0; i < 60; ++i) Engine().alarms.Add(MakeAlarm(kPf, {.priceUpper = 1.0f + i}, ".\\a.wav"));
  };
  reset();
  Engine().SaveFiles();
  const std::string armed = ReadUserFile("ALARM.SET");
  const QuoteRecord fires = Quote(1000);
  Engine().CheckQuote(kCu01, &fires);
  const std::string fired = ReadUserFile("ALARM.SET");
  ASSERT_NE(armed, fired);

  auto save = [&](int) {
    reset();
    Engine().SaveFiles();
    Engine().CheckQuote(kCu01, &fires);
  };
  int sawArmed = 0, sawFired = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(save, round * 150));
    const std::string alarms = killtest::ReadWhole(UserFile("ALARM.SET"));
    ASSERT_TRUE(alarms == armed || alarms == fired) << alarms.size();
    trading::TAlarm reread;
    ASSERT_EQ(reread.alarms.GetSize(), 61);
    EXPECT_EQ(reread.alarms[0].reasons, alarms == fired ? 0x01u : 0u);
    (alarms == fired ? sawFired : sawArmed)++;
  }
  RecordProperty("armed", sawArmed);
  RecordProperty("fired", sawFired);
  SystemNow = savedNow;
}

}  // namespace
}  // namespace alarmtest
