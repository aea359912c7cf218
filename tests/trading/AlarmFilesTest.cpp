// ALARM.SET and DEALLIST.SET: their bytes, reading back, damage, and saving after each change.
#include "AlarmFixture.h"

#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"

namespace alarmtest {
using zuvo::platform::files::FileCall;
using zuvo::platform::files::ScopedFileFault;
namespace trading = zuvo::trading;

namespace {

template <class T>
void Put(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);   // the build machine is little-endian
}
template <class T>
T Get(const std::string& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}
void PutName(std::string& bytes, std::size_t at, std::size_t size, const char* text) {
  std::memcpy(bytes.data() + at, text, std::min(std::strlen(text), size));
}

// One alarm record at its stored offsets, of a "ZVAS04" file (296 bytes, or 36 for "ZVAS03").
std::string AlarmRecord(const char* market, const char* code, float upper, const char* sound = "",
                        std::size_t size = trading::kAlarmRecordSize04) {
  std::string bytes(size, '\0');
  PutName(bytes, 0, 9, market);
  PutName(bytes, 9, 7, code);
  Put(bytes, 16, upper);
  for (std::size_t at = 20; at < 36; at += 4) Put(bytes, at, kUnset);
  if (size > 36) PutName(bytes, 36, 260, sound);
  return bytes;
}
std::string AlarmFile(const char* magic, std::uint32_t switches, const std::vector<std::string>& records) {
  std::string bytes(magic, 6);
  bytes.append(reinterpret_cast<const char*>(&switches), 4);
  for (const std::string& record : records) bytes += record;
  return bytes;
}
std::string DealRecord(const DealData& deal, const char* m1, const char* c1, const char* m2 = "", const char* c2 = "") {
  std::string bytes(trading::kDealSaveRecordSize, '\0');
  trading::EncodeDealData(deal, reinterpret_cast<std::uint8_t*>(bytes.data()));
  PutName(bytes, 72, 9, m1);
  PutName(bytes, 81, 7, c1);
  PutName(bytes, 88, 9, m2);
  PutName(bytes, 97, 7, c2);
  return bytes;
}
std::string DealFile(const std::vector<std::string>& records) {
  std::string bytes("ZVDL03");
  for (const std::string& record : records) bytes += record;
  return bytes;
}

class AlarmFiles : public AlarmFixture {};

TEST_F(AlarmFiles, OrderRecordKeepsItsFieldsAtTheirOffsets) {
  DealData deal = TwoLegOrder(2, kCu01, kAl01, 1, -2.5f, 7, 9);
  deal.direction1 = 1;
  deal.openClose1 = 2;
  deal.confirm = 1;
  deal.priceKind = 1;
  deal.price = 0.25f;
  deal.state = 1;
  std::uint8_t bytes[trading::kDealRecordSize];
  trading::EncodeDealData(deal, bytes);
  const std::string b(reinterpret_cast<const char*>(bytes), sizeof bytes);
  EXPECT_EQ(Get<std::int16_t>(b, 0), 2);
  EXPECT_EQ(Get<std::uint8_t>(b, 2), 0) << "leg 1's market at offset 2";
  EXPECT_EQ(Get<std::uint16_t>(b, 4), 0);
  EXPECT_EQ(Get<std::int16_t>(b, 6), 1);
  EXPECT_EQ(Get<std::int16_t>(b, 8), 2);
  EXPECT_EQ(Get<std::uint16_t>(b, 12), 7);
  EXPECT_EQ(Get<std::uint16_t>(b, 16), 1) << "leg 2's index";
  EXPECT_EQ(Get<std::int16_t>(b, 20), 1);
  EXPECT_EQ(Get<std::uint16_t>(b, 26), 9);
  EXPECT_EQ(Get<std::int16_t>(b, 28), 1);
  EXPECT_EQ(Get<std::int16_t>(b, 32), 1);
  EXPECT_EQ(Get<float>(b, 36), -2.5f);
  EXPECT_EQ(Get<std::int16_t>(b, 40), 1);
  EXPECT_EQ(Get<float>(b, 44), 0.25f);
  EXPECT_EQ(Get<std::int16_t>(b, 54), 1);
  const DealData back = trading::DecodeDealData(bytes);
  std::uint8_t again[trading::kDealRecordSize];
  DealData withLegs = back;
  withLegs.stk1 = kCu01;
  withLegs.stk2 = kAl01;
  trading::EncodeDealData(withLegs, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST_F(AlarmFiles, ListsAndSwitchesComeBackAsSaved) {
  testsupport::WriteWholeFile(install.bin() / "ring.wav", "x", 1);
  Engine().soundSwitch = 0;
  Engine().popupSwitch = 1;
  AlarmData first = MakeAlarm(kCu01, {.priceUpper = 10.5f, .volumeUpper = 300}, ".\\ring.wav");
  first.reasons = 0x21;
  const std::uint16_t fired[8] = {2024, 6, 5, 28, 9, 41, 0, 0};   // Friday 2024-06-28 09:41
  std::memcpy(first.triggerTime, fired, sizeof fired);
  first.firedDay = MakePackedTime(2024, 6, 28);
  Engine().alarms.Add(first);
  Engine().alarms.Add(MakeAlarm(kPf, {.priceLower = 7.5f, .amountUpper = 1e7f}, ".\\gone.wav"));
  DealData batching = PriceOrder(kAl01, 1, 9.2f, 1);
  batching.split = 1;
  batching.lotsPerBatch = 2;
  batching.interval = 30;
  batching.state = 2;
  batching.over.lastBatchTick = 12345;
  Engine().deals.Add(batching);
  Engine().deals.Add(TwoLegOrder(2, kCu01, kPf, 0, 3.25f, 1, 2));
  Engine().deals.Add(TwoLegOrder(3, kPf, kAl01, 1, 1.5f));
  Engine().SaveFiles();

  const std::string alarmBytes = ReadUserFile("ALARM.SET");
  ASSERT_EQ(alarmBytes.size(), 10u + 2 * 320);
  EXPECT_EQ(alarmBytes.substr(0, 6), "ZVAS05");
  EXPECT_EQ(Get<std::uint32_t>(alarmBytes, 6), 2u);
  EXPECT_EQ(std::string(alarmBytes.data() + 10), "SHF");
  EXPECT_EQ(std::string(alarmBytes.data() + 19), "CU01");
  EXPECT_EQ(Get<float>(alarmBytes, 26), 10.5f);
  EXPECT_EQ(std::string(alarmBytes.data() + 46), ".\\ring.wav");
  EXPECT_EQ(Get<std::uint32_t>(alarmBytes, 10 + 296), 0x21u) << "the fired mark after the sound path";
  EXPECT_EQ(Get<std::uint16_t>(alarmBytes, 10 + 300 + 2 * 5), 41);
  EXPECT_EQ(Get<std::uint32_t>(alarmBytes, 10 + 316), MakePackedTime(2024, 6, 28));
  EXPECT_EQ(alarmBytes.substr(10 + 320 + 296, 24), std::string(24, '\0')) << "an armed alarm's mark is all zero";
  const std::string dealBytes = ReadUserFile("DEALLIST.SET");
  ASSERT_EQ(dealBytes.size(), 6u + 3 * 104);
  EXPECT_EQ(std::string(dealBytes.data() + 6 + 72), "SHF");
  EXPECT_EQ(std::string(dealBytes.data() + 6 + 81), "AL01");
  EXPECT_EQ(std::string(dealBytes.data() + 6 + 88), "") << "a price order has no second leg";
  EXPECT_EQ(std::string(dealBytes.data() + 110 + 88), "SH");
  EXPECT_EQ(std::string(dealBytes.data() + 110 + 97), "600000");

  clock.Advance(777);
  trading::TAlarm reread;
  EXPECT_EQ(reread.soundSwitch, 0);
  EXPECT_EQ(reread.popupSwitch, 1);
  ASSERT_EQ(reread.alarms.GetSize(), 2);
  EXPECT_EQ(reread.alarms[0].stk, kCu01);
  EXPECT_EQ(reread.alarms[0].reasons, 0x21u) << "a fired alarm is read fired";
  EXPECT_EQ(std::memcmp(reread.alarms[0].triggerTime, fired, sizeof fired), 0);
  EXPECT_EQ(reread.alarms[0].firedDay, MakePackedTime(2024, 6, 28));
  EXPECT_EQ(reread.alarms[1].reasons, 0u);
  EXPECT_EQ(reread.alarms[1].firedDay, 0u);
  EXPECT_EQ(reread.alarms[0].priceUpper, 10.5f);
  EXPECT_TRUE(std::isnan(reread.alarms[0].priceLower));
  EXPECT_EQ(reread.alarms[0].volumeUpper, 300.0f);
  EXPECT_STREQ(reread.alarms[0].soundPath, ".\\ring.wav");
  EXPECT_STREQ(reread.alarms[1].soundPath, "") << "a deleted sound file takes the default";
  EXPECT_EQ(reread.alarms[1].stk, kPf);
  ASSERT_EQ(reread.deals.GetSize(), 3);
  EXPECT_EQ(reread.deals[0].stk1, kAl01);
  EXPECT_EQ(reread.deals[0].stk2.market, 255) << "no second instrument";
  EXPECT_EQ(reread.deals[0].state, 2);
  EXPECT_EQ(reread.deals[0].over.lastBatchTick, GetTickCount()) << "a batching order's interval starts anew";
  EXPECT_EQ(reread.deals[1].stk2, kPf);
  EXPECT_EQ(reread.deals[1].lots2, 2);
  EXPECT_EQ(reread.deals[1].trigger, 3.25f);
  EXPECT_EQ(reread.deals[2].kind, 3);
}

TEST_F(AlarmFiles, OlderLayoutIsReadAndTheNewOneWritten) {
  WriteUserFile("ALARM.SET", AlarmFile("ZVAS03", 1, {AlarmRecord("shf", "cu01", 12.0f, "", 36),
                                                     AlarmRecord("SH", "600000", 8.0f, "", 36)}));
  EXPECT_EQ(Engine().alarms.GetSize(), 2);
  EXPECT_EQ(Engine().alarms[0].stk, kCu01) << "codes compare without regard to case";
  EXPECT_EQ(Engine().alarms[1].priceUpper, 8.0f);
  EXPECT_EQ(Engine().soundSwitch, 1);
  EXPECT_EQ(Engine().popupSwitch, 0);
  EXPECT_EQ(boxes->Count(), 0u);
  Engine().SaveFiles();
  const std::string saved = ReadUserFile("ALARM.SET");
  EXPECT_EQ(saved.substr(0, 6), "ZVAS05");
  EXPECT_EQ(saved.size(), 10u + 2 * 320);
}

// The fired mark after a record's sound path: reasons, trigger time (SYSTEMTIME words) and the
// alarm day. All zero is an armed alarm; a mark no firing makes is damage and leaves it armed.
TEST_F(AlarmFiles, AFiredMarkIsReadAsSavedAndOneNoFiringMakesIsDamage) {
  const std::vector<std::uint16_t> friday = {2024, 6, 5, 28, 9, 41, 0, 0};   // Friday 2024-06-28 09:41
  const PackedTime day = MakePackedTime(2024, 6, 28);
  auto mark = [](std::uint32_t reasons, std::vector<std::uint16_t> time, std::uint32_t alarmDay) {
    std::string bytes(24, '\0');
    Put(bytes, 0, reasons);
    for (std::size_t i = 0; i < time.size(); ++i) Put(bytes, 4 + 2 * i, time[i]);
    Put(bytes, 20, alarmDay);
    return bytes;
  };
  auto with = [](std::vector<std::uint16_t> time, std::size_t word, std::uint16_t value) {
    time[word] = value;
    return time;
  };
  struct Case {
    const char* name;
    std::string mark;
    bool fired;
    bool damaged;
  };
  const Case cases[] = {
      {"fired: price upper and volume", mark(0x21, friday, day), true, false},
      {"armed", mark(0, {}, 0), false, false},
      {"a reason no condition gives", mark(0x80, friday, day), false, true},
      {"month 13", mark(1, with(friday, 1, 13), day), false, true},
      {"the 31st of June", mark(1, with(friday, 3, 31), day), false, true},
      {"a weekday that is not the date's", mark(1, with(friday, 2, 4), day), false, true},
      {"minute 60", mark(1, with(friday, 5, 60), day), false, true},
      {"an alarm day with a time of day", mark(1, friday, day | 0x3C5), false, true},
      {"no alarm day", mark(1, friday, 0), false, true},
      {"a trigger time without a reason", mark(0, friday, 0), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = AlarmFile("ZVAS05", 3, {AlarmRecord("SHF", "CU01", 10) + c.mark});
    EArray<AlarmData> alarms(100);
    std::uint8_t sound = 0, popup = 0;
    const auto report =
        trading::ParseAlarmFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), alarms, sound, popup);
    EXPECT_EQ(report.damaged, c.damaged);
    ASSERT_EQ(alarms.GetSize(), 1) << "the alarm is read either way";
    EXPECT_EQ(alarms[0].priceUpper, 10.0f);
    EXPECT_EQ(alarms[0].reasons, c.fired ? 0x21u : 0u);
    EXPECT_EQ(alarms[0].firedDay, c.fired ? day : 0u);
    EXPECT_EQ(alarms[0].triggerTime[5], c.fired ? 41 : 0);
    // What is read is written back the same way.
    const auto saved = trading::BuildAlarmFile(alarms, sound, popup);
    EXPECT_EQ(std::string(saved.begin() + 10 + 296, saved.end()), c.fired ? c.mark : std::string(24, '\0'));
  }
}

// An alarm that fires is saved at once with its mark, so it comes back fired after a restart (or
// a crash), dated as it fired; it is armed again on another alarm day only.
TEST_F(AlarmFiles, AnAlarmThatFiresIsSavedAtOnceAndReadBackFired) {
  const std::uint32_t savedNow = SystemNow;
  SystemNow = MakePackedTime(2024, 6, 28, 1, 41);   // 09:41 in China
  MarketTables[0]->UpdateClock(SystemNow);
  AlarmData alarm = MakeAlarm(kCu01, {.priceUpper = 10});
  ASSERT_EQ(Engine().AddAlarm(&alarm), 0);
  const QuoteRecord fires = Quote(1000);
  Engine().CheckQuote(kCu01, &fires);
  ASSERT_EQ(Engine().alarms[0].reasons, 0x01u);
  EXPECT_EQ(Engine().alarms[0].firedDay, MakePackedTime(2024, 6, 28));
  const AlarmData firedInMemory = Engine().alarms[0];
  const std::string file = ReadUserFile("ALARM.SET");
  ASSERT_EQ(file.size(), 10u + 320);
  EXPECT_EQ(Get<std::uint32_t>(file, 10 + 296), 0x01u) << "saved as it fired, before any close";

  trading::TAlarm restarted;
  ASSERT_EQ(restarted.alarms.GetSize(), 1);
  EXPECT_EQ(restarted.alarms[0].reasons, 0x01u);
  EXPECT_EQ(std::memcmp(restarted.alarms[0].triggerTime, firedInMemory.triggerTime, sizeof firedInMemory.triggerTime), 0);
  EXPECT_EQ(restarted.alarms[0].firedDay, firedInMemory.firedDay);
  restarted.CheckQuote(kCu01, &fires);
  EXPECT_EQ(std::memcmp(restarted.alarms[0].triggerTime, firedInMemory.triggerTime, sizeof firedInMemory.triggerTime), 0)
      << "a fired alarm does not fire again";
  EXPECT_EQ(restarted.ArmAlarmsFiredOnOtherDays(MakePackedTime(2024, 6, 28)), 0) << "its own day keeps it fired";
  EXPECT_EQ(restarted.alarms[0].reasons, 0x01u);
  EXPECT_EQ(restarted.ArmAlarmsFiredOnOtherDays(MakePackedTime(2024, 7, 1)), 1) << "another day arms it";
  EXPECT_EQ(restarted.alarms[0].reasons, 0u);
  EXPECT_EQ(restarted.alarms[0].triggerTime[0], 0);
  EXPECT_EQ(restarted.alarms[0].firedDay, 0u);
  SystemNow = savedNow;
}

TEST_F(AlarmFiles, SwitchesTurnedOffWithoutAlarmsSurviveARestart) {
  Engine().soundSwitch = 0;
  Engine().SaveFiles();
  EXPECT_EQ(ReadUserFile("ALARM.SET").size(), 10u);
  trading::TAlarm reread;
  EXPECT_EQ(reread.soundSwitch, 0);
  EXPECT_EQ(reread.popupSwitch, 1);
  EXPECT_EQ(reread.alarms.GetSize(), 0);
}

TEST_F(AlarmFiles, AShorterListLeavesNoStaleRecords) {
  for (int i = 0; i < 5; ++i) Engine().deals.Add(PriceOrder(kCu01, 0, 10.0f + i));
  Engine().SaveFiles();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Engine().RemoveEntry(1, 1));
  EXPECT_FALSE(Engine().RemoveEntry(2, 1));
  EXPECT_FALSE(Engine().RemoveEntry(-1, 0));
  EXPECT_FALSE(Engine().RemoveEntry(0, 2));
  EXPECT_EQ(ReadUserFile("DEALLIST.SET").size(), 6u + 2 * 104) << "removing saves at once";
  trading::TAlarm reread;
  ASSERT_EQ(reread.deals.GetSize(), 2);
  EXPECT_EQ(reread.deals[0].trigger, 10.0f);
  EXPECT_EQ(reread.deals[1].trigger, 14.0f);
}

TEST_F(AlarmFiles, AlarmsKeepTheirCapCountedAmongTheResolvedWithAMessage) {
  std::vector<std::string> records;
  for (int i = 0; i < 150; ++i) records.push_back(AlarmRecord(i < 60 ? "GONE" : "SHF", "CU01", 10.0f + i));
  WriteUserFile("ALARM.SET", AlarmFile("ZVAS04", 3, records));
  Engine();
  EXPECT_EQ(Engine().alarms.GetSize(), 90);
  EXPECT_EQ(Engine().alarms[0].priceUpper, 70.0f);
  EXPECT_EQ(boxes->Count(), 0u) << "records of markets gone are dropped quietly";
  engine.reset();

  records.clear();
  for (int i = 0; i < 150; ++i) records.push_back(AlarmRecord("SHF", "AL01", 1.0f + i));
  WriteUserFile("ALARM.SET", AlarmFile("ZVAS04", 3, records));
  Engine();
  EXPECT_EQ(Engine().alarms.GetSize(), 100);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_NE(boxes->Shown()[0].text.find("50"), std::string::npos) << boxes->Shown()[0].text;
  AlarmData one = MakeAlarm(kCu01, {.priceUpper = 1});
  EXPECT_EQ(Engine().AddAlarm(&one), -1);
}

TEST_F(AlarmFiles, OrdersAreReadBeyondAHundred) {
  std::vector<std::string> records;
  for (int i = 0; i < 150; ++i) records.push_back(DealRecord(PriceOrder(kCu01, 0, 1.0f + i), "SHF", "CU01"));
  WriteUserFile("DEALLIST.SET", DealFile(records));
  EXPECT_EQ(Engine().deals.GetSize(), 150);
}

TEST_F(AlarmFiles, SecondLegsThatDoNotResolve) {
  WriteUserFile("DEALLIST.SET",
                DealFile({DealRecord(TwoLegOrder(3, kCu01, kAl01, 0, 2), "SHF", "CU01", "SHF", "GONE"),
                          DealRecord(TwoLegOrder(2, kCu01, kAl01, 0, 2), "SHF", "CU01", "SHF", "GONE"),
                          DealRecord(PriceOrder(kCu01, 0, 2), "SHF", "GONE"),
                          DealRecord(PriceOrder(kCu01, 0, 3), "SHF", "CU01", "SHF", "AL01")}));
  ASSERT_EQ(Engine().deals.GetSize(), 2);
  EXPECT_EQ(Engine().deals[0].kind, 3) << "a ratio order keeps its place without its second leg";
  EXPECT_EQ(Engine().deals[0].stk2.market, 255);
  EXPECT_EQ(Engine().deals[1].kind, 1);
  EXPECT_EQ(Engine().deals[1].stk2.market, 255) << "a price order never has a second leg";
  Engine().SaveFiles();
  const std::string saved = ReadUserFile("DEALLIST.SET");
  EXPECT_EQ(std::string(saved.data() + 6 + 88), "") << "the unresolved leg is written without names";
}

TEST_F(AlarmFiles, InvalidOrdersStayListedAndNeverFire) {
  DealData noLots = PriceOrder(kCu01, 0, 10);
  noLots.split = 1;
  noLots.lotsPerBatch = 0;
  noLots.interval = 10;
  DealData fastBatches = PriceOrder(kCu01, 0, 10);
  fastBatches.split = 1;
  fastBatches.lotsPerBatch = 1;
  fastBatches.interval = 4;
  DealData badKind = PriceOrder(kCu01, 0, 10);
  badKind.kind = 9;
  DealData infinite = PriceOrder(kCu01, 0, std::numeric_limits<float>::infinity());
  DealData badState = PriceOrder(kCu01, 0, 10);
  badState.state = -1;
  DealData good = PriceOrder(kCu01, 0, 10);
  good.split = 1;
  good.lotsPerBatch = 1;
  good.interval = 5;
  WriteUserFile("DEALLIST.SET", DealFile({DealRecord(noLots, "SHF", "CU01"), DealRecord(fastBatches, "SHF", "CU01"),
                                          DealRecord(badKind, "SHF", "CU01"), DealRecord(infinite, "SHF", "CU01"),
                                          DealRecord(badState, "SHF", "CU01"), DealRecord(good, "SHF", "CU01")}));
  ASSERT_EQ(Engine().deals.GetSize(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(trading::DealIsValid(Engine().deals[i])) << i;
  EXPECT_TRUE(trading::DealIsValid(Engine().deals[5]));
  const QuoteRecord quote = Quote(2000);
  Engine().CheckQuote(kCu01, &quote);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Engine().deals[i].state, 0) << i;
  EXPECT_EQ(Engine().deals[5].state, 1);
}

TEST_F(AlarmFiles, AFailedSaveKeepsTheOldFileAndSaysSoOnce) {
  Engine().alarms.Add(MakeAlarm(kCu01, {.priceUpper = 10}));
  Engine().SaveFiles();
  const std::string before = ReadUserFile("ALARM.SET");
  for (FileCall step : {FileCall::kCreate, FileCall::kWrite, FileCall::kSync, FileCall::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    const std::size_t boxesBefore = boxes->Count();
    {
      ScopedFileFault fault(step, 1, zuvo::platform::files::FaultRepeat::kEveryCallFromNth);
      AlarmData added = MakeAlarm(kAl01, {.priceLower = 1});
      EXPECT_GE(Engine().AddAlarm(&added), 0) << "the list changes in memory";
      EXPECT_EQ(ReadUserFile("ALARM.SET"), before);
      EXPECT_TRUE(Engine().RemoveEntry(1, 0));
      EXPECT_EQ(ReadUserFile("ALARM.SET"), before);
      ASSERT_EQ(boxes->Count(), boxesBefore + 1) << "one report for the failing streak";
      EXPECT_EQ(boxes->Shown().back().text, "预警和条件单无法保存。");
      EXPECT_TRUE(boxes->Shown().back().topMost);
    }
    // The next change tries again, and succeeds.
    AlarmData added = MakeAlarm(kAl01, {.priceLower = 2});
    ASSERT_GE(Engine().AddAlarm(&added), 0);
    EXPECT_EQ(ReadUserFile("ALARM.SET").size(), 10u + 2 * 320);
    Engine().RemoveEntry(1, 0);
    EXPECT_EQ(ReadUserFile("ALARM.SET"), before);
  }
}

// Every length of a file of three records: whole records are kept, a cut one is damage.
TEST_F(AlarmFiles, AFileCutAtEveryLengthKeepsItsWholeRecords) {
  const std::string alarms = AlarmFile("ZVAS04", 1, {AlarmRecord("SHF", "CU01", 1), AlarmRecord("SHF", "AL01", 2),
                                                     AlarmRecord("SH", "600000", 3)});
  const std::string deals = DealFile({DealRecord(PriceOrder(kCu01, 0, 1), "SHF", "CU01"),
                                      DealRecord(TwoLegOrder(2, kCu01, kAl01, 0, 1), "SHF", "CU01", "SHF", "AL01"),
                                      DealRecord(PriceOrder(kPf, 1, 3), "SH", "600000")});
  EArray<AlarmData> alarmList(100);
  EArray<DealData> dealList(200);
  for (std::size_t length = 0; length <= alarms.size(); ++length) {
    std::uint8_t sound = 7, popup = 7;
    const auto report = trading::ParseAlarmFile(reinterpret_cast<const std::uint8_t*>(alarms.data()), length,
                                                alarmList, sound, popup);
    const std::size_t whole = length < 10 ? 0 : (length - 10) / 296;
    ASSERT_EQ(alarmList.GetSize(), static_cast<int>(whole)) << length;
    EXPECT_EQ(report.damaged, length != 0 && (length < 10 || (length - 10) % 296 != 0)) << length;
    EXPECT_EQ(sound, length >= 10 ? 1 : 7) << length;
  }
  for (std::size_t length = 0; length <= deals.size(); ++length) {
    const auto report =
        trading::ParseDealFile(reinterpret_cast<const std::uint8_t*>(deals.data()), length, dealList);
    const std::size_t whole = length < 6 ? 0 : (length - 6) / 104;
    ASSERT_EQ(dealList.GetSize(), static_cast<int>(whole)) << length;
    EXPECT_EQ(report.damaged, length != 0 && (length < 6 || (length - 6) % 104 != 0)) << length;
  }
}

TEST_F(AlarmFiles, BadRecordsAreRefusedAndTheDamagedFileIsKeptAsideOnce) {
  std::string noNul = AlarmRecord("SHF", "CU01", 1);
  std::memset(noNul.data() + 9, 'A', 7);   // an instrument code without its NUL
  std::string infinite = AlarmRecord("SHF", "CU01", std::numeric_limits<float>::infinity());
  std::string negative = AlarmRecord("SHF", "CU01", -1);
  std::string longSound = AlarmRecord("SHF", "AL01", 4);
  std::memset(longSound.data() + 36, 'x', 260);   // a path longer than 259 bytes
  const std::string file =
      AlarmFile("ZVAS04", 3, {AlarmRecord("SHF", "CU01", 1), noNul, infinite, negative, longSound,
                              AlarmRecord("SH", "600000", 5)}) + "cut";
  WriteUserFile("ALARM.SET", file);
  WriteUserFile("DEALLIST.SET", "NOTDL3" + std::string(104, '\0'));
  ASSERT_EQ(Engine().alarms.GetSize(), 3);
  EXPECT_EQ(Engine().alarms[0].priceUpper, 1.0f);
  EXPECT_STREQ(Engine().alarms[1].soundPath, "");
  EXPECT_EQ(Engine().alarms[2].priceUpper, 5.0f);
  EXPECT_EQ(Engine().deals.GetSize(), 0);
  EXPECT_EQ(ReadUserFile("ALARM.SET.bad"), file);
  EXPECT_EQ(ReadUserFile("DEALLIST.SET.bad"), "NOTDL3" + std::string(104, '\0'));
  ASSERT_EQ(boxes->Count(), 2u) << "one word per damaged file";
  EXPECT_NE(boxes->Shown()[0].text.find("ALARM.SET.bad"), std::string::npos);
  // Read again in the same run: kept aside again, not told again.
  Engine().LoadFiles();
  EXPECT_EQ(boxes->Count(), 2u);
  // The next save writes a clean file; the copy stays.
  Engine().SaveFiles();
  EXPECT_EQ(ReadUserFile("ALARM.SET").size(), 10u + 3 * 320);
  EXPECT_EQ(ReadUserFile("ALARM.SET.bad"), file);
}

TEST_F(AlarmFiles, AddingArmsTheAlarmAndSavesIt) {
  AlarmData alarm = MakeAlarm(kAl01, {.priceUpper = 9});
  alarm.reasons = 0x21;
  alarm.triggerTime[3] = 5;
  EXPECT_EQ(Engine().AddAlarm(&alarm), 0);
  EXPECT_EQ(alarm.reasons, 0u) << "the caller's record is armed too";
  EXPECT_EQ(alarm.triggerTime[3], 0);
  EXPECT_EQ(Engine().alarms[0].reasons, 0u);
  EXPECT_EQ(ReadUserFile("ALARM.SET").size(), 10u + 320);
  EXPECT_EQ(Engine().AddAlarm(nullptr), -1);
}

}  // namespace
}  // namespace alarmtest
