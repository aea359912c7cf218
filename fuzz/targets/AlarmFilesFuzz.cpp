// Fuzz target "alarmfiles": the alarm list ALARM.SET and the conditional-order list DEALLIST.SET
// read by the alarm engine (TAlarm::LoadFiles) and written back (TAlarm::SaveFiles).
// Input: the bytes of ALARM.SET, then those of DEALLIST.SET (a part left out: no file). The
// market tables hold "SHF" (CU01, AL01) and "SH" (600000).
// Property: at most 100 alarms, each on an instrument of the tables, with thresholds that are
// unset (NaN) or finite and not negative and a terminated sound path, either armed (no reason,
// trigger time or alarm day) or fired with known reasons, a trigger time that is a date and time
// and an alarm day that is a date; every order's first
// leg resolves, a spread's second leg too, and the reserved bytes are zero. A file the engine
// calls damaged is kept beside as "<name>.bad" with the input's bytes. The saved files are whole
// (magic and records, nothing after), load back to the same lists, and save again to the same
// bytes. Every order loaded gets its grid texts, whatever its fields: column 1 is one of the four
// kind texts and no text runs past what the widest sane fields print. Every order price, as
// stored and as each leg would be placed, is one the hand-off refuses or gives the trading
// program as a positive number under every profile.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/PackedTime.h"
#include "data/MarketData.h"
#include "platform/windows/MessageBox.h"
#include "trading/Alarm.h"
#include "trading/AlarmFiles.h"
#include "trading/Consign.h"
#include "trading/DealPlacement.h"
#include "trading/DealTexts.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace trading = zuvo::trading;

constexpr const char* kAlarmFile = "user/ALARM.SET";
constexpr const char* kDealFile = "user/DEALLIST.SET";

bool Terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

void CheckLists(const trading::TAlarm& engine) {
  FUZZ_CHECK(engine.alarms.GetSize() <= ::TAlarm::kMaxAlarms, "at most 100 alarms");
  for (int i = 0; i < engine.alarms.GetSize(); ++i) {
    const AlarmData& alarm = engine.alarms[i];
    if (alarm.reasons == 0) {
      for (std::uint16_t word : alarm.triggerTime) FUZZ_CHECK(word == 0, "an armed alarm has no trigger time");
      FUZZ_CHECK(alarm.firedDay == 0, "an armed alarm has no alarm day");
    } else {
      const std::uint16_t* t = alarm.triggerTime;
      const PackedTime fired = MakePackedTime(t[0], t[1], t[3], t[4], t[5]);
      FUZZ_CHECK((alarm.reasons & ~trading::kAlarmReasonBits) == 0, "a fired alarm has known reasons");
      FUZZ_CHECK(t[0] <= 4095 && IsValidPackedTime(fired) && GetWeekday(fired) == t[2] && t[6] <= 59 && t[7] <= 999,
                 "a fired alarm's trigger time is a date and time");
      FUZZ_CHECK(IsValidPackedTime(alarm.firedDay) && PackedDate(alarm.firedDay) == alarm.firedDay,
                 "a fired alarm's alarm day is a date");
    }
    FUZZ_CHECK(GetInstrumentRecord(alarm.stk) != nullptr, "alarms are on instruments of the tables");
    for (float value : {alarm.priceUpper, alarm.priceLower, alarm.tradeVolUpper, alarm.volumeUpper, alarm.amountUpper}) {
      FUZZ_CHECK(std::isnan(value) || (std::isfinite(value) && value >= 0), "thresholds are unset or sensible");
    }
    FUZZ_CHECK(Terminated(alarm.soundPath, sizeof alarm.soundPath), "sound paths end inside their field");
  }
  FUZZ_CHECK(engine.deals.GetSize() <= trading::kMaxStoredDeals, "orders stay within the sanity bound");
  for (int i = 0; i < engine.deals.GetSize(); ++i) {
    const DealData& deal = engine.deals[i];
    FUZZ_CHECK(GetInstrumentRecord(deal.stk1) != nullptr, "an order's first leg resolves");
    FUZZ_CHECK(deal.kind != 2 || GetInstrumentRecord(deal.stk2) != nullptr, "a spread's second leg resolves");
    FUZZ_CHECK(deal.kind != 1 || deal.stk2.market == 255, "a price order has no second leg");
    for (std::uint8_t byte : deal.reserved3) FUZZ_CHECK(byte == 0, "reserved bytes are zeroed when read");
    const auto texts = trading::DealRowTexts(deal);
    const std::string& kind = texts[1];
    FUZZ_CHECK(kind == "价格" || kind == "价差" || kind == "未知" || kind == "无效", "an order's kind text is one of four");
    // Two names, a float of at most 39 digits before the point and 10 after, and the fixed words.
    for (const std::string& text : texts) FUZZ_CHECK(text.size() <= 160, "an order's texts stay bounded");
  }
}

void CheckPrices(const DealData& deal) {
  for (const double price : {static_cast<double>(deal.price), trading::LegOrderPrice(deal, 1),
                             deal.kind == 2 ? trading::LegOrderPrice(deal, 2) : 0.0}) {
    for (int profile : {1, 2, 3, 4, 5, 7}) {
      for (int flags = 0; flags < 4; ++flags) {
        double carried = -1;
        if (trading::CarriedOrderPrice(profile, (flags & 1) != 0, (flags & 2) != 0, price, &carried))
          FUZZ_CHECK(std::isfinite(carried) && carried > 0, "a price handed off is a positive number");
      }
    }
  }
}

// The lists as file bytes; a batching order's last batch tick, which every read sets anew, is
// left out.
std::string Describe(const trading::TAlarm& engine) {
  const auto alarms = trading::BuildAlarmFile(engine.alarms, engine.soundSwitch, engine.popupSwitch);
  EArray<DealData> steady(200);
  for (int i = 0; i < engine.deals.GetSize(); ++i) {
    DealData deal = engine.deals[i];
    if (deal.kind == 1) deal.over.lastBatchTick = 0;
    steady.Add(deal);
  }
  const auto deals = trading::BuildDealFile(steady);
  return std::string(alarms.begin(), alarms.end()) + "|" + std::string(deals.begin(), deals.end());
}

bool Damaged(const std::string& bytes, bool alarmFile) {
  EArray<AlarmData> alarms(100);
  EArray<DealData> deals(200);
  std::uint8_t sound = 1, popup = 1;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return alarmFile ? trading::ParseAlarmFile(data, bytes.size(), alarms, sound, popup).damaged
                   : trading::ParseDealFile(data, bytes.size(), deals).damaged;
}

}  // namespace

int FuzzAlarmFiles(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::SplitParts(input, 2);
  fuzz::AddSmallMarket(0, "SHF", {"CU01", "AL01"});
  fuzz::AddSmallMarket(1, "SH", {"600000"});
  zuvo::platform::ScopedScriptedMessageBoxes boxes;

  const bool hasAlarms = parts.size() > 0 && !parts[0].empty();
  const bool hasDeals = parts.size() > 1 && !parts[1].empty();
  const std::string alarmInput = hasAlarms ? std::string(parts[0]) : std::string();
  const std::string dealInput = hasDeals ? std::string(parts[1]) : std::string();
  if (hasAlarms) fuzz::Sandbox::Write(kAlarmFile, alarmInput);
  if (hasDeals) fuzz::Sandbox::Write(kDealFile, dealInput);

  std::string saved;
  std::string described;
  {
    trading::TAlarm engine;
    CheckLists(engine);
    for (int i = 0; i < engine.deals.GetSize(); ++i) CheckPrices(engine.deals[i]);
    if (hasAlarms && Damaged(alarmInput, true)) {
      FUZZ_CHECK(fuzz::Sandbox::Read("user/ALARM.SET.bad") == alarmInput, "a damaged alarm file is kept aside");
    }
    if (hasDeals && Damaged(dealInput, false)) {
      FUZZ_CHECK(fuzz::Sandbox::Read("user/DEALLIST.SET.bad") == dealInput, "a damaged order file is kept aside");
    }
    FUZZ_CHECK(engine.SaveFilesChecked(), "a save into a writable folder succeeds");
    described = Describe(engine);
    saved = fuzz::Sandbox::Read(kAlarmFile) + "|" + fuzz::Sandbox::Read(kDealFile);
    const auto alarmBytes = trading::BuildAlarmFile(engine.alarms, engine.soundSwitch, engine.popupSwitch);
    const auto dealBytes = trading::BuildDealFile(engine.deals);
    FUZZ_CHECK(saved == std::string(alarmBytes.begin(), alarmBytes.end()) + "|" +
                            std::string(dealBytes.begin(), dealBytes.end()),
               "the files hold exactly the lists");
  }
  // The destructor saved again: nothing changed.
  FUZZ_CHECK(fuzz::Sandbox::Read(kAlarmFile) + "|" + fuzz::Sandbox::Read(kDealFile) == saved,
             "closing saves the same bytes");
  trading::TAlarm again;
  FUZZ_CHECK(Describe(again) == described, "the saved lists load again as they were");
  FUZZ_CHECK(!Damaged(fuzz::Sandbox::Read(kAlarmFile), true) && !Damaged(fuzz::Sandbox::Read(kDealFile), false),
             "a saved file is never damaged");
  return 0;
}
