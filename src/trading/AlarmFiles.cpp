#include "trading/AlarmFiles.h"

#include "core/LittleEndian.h"
#include "core/PackedTime.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace zuvo::platform;

namespace zuvo::trading {

namespace {

// ---- Little-endian fields ----------------------------------------------------------------------
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutFloat(std::uint8_t* at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  Put32(at, bits);
}
using zuvo::core::Get16;
std::int16_t GetS16(const std::uint8_t* at) { return static_cast<std::int16_t>(Get16(at)); }
using zuvo::core::Get32;
float GetFloat(const std::uint8_t* at) {
  const std::uint32_t bits = Get32(at);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
void PutStk(std::uint8_t* at, const STKPTR& stk) {
  at[0] = stk.market;
  at[1] = stk.category;
  Put16(at + 2, stk.index);
}

// A NUL-terminated name within its field; false when the field holds no NUL.
bool FieldName(const std::uint8_t* field, std::size_t size, char* out) {
  const void* end = std::memchr(field, 0, size);
  if (end == nullptr) return false;
  const std::size_t length = static_cast<const std::uint8_t*>(end) - field;
  std::memcpy(out, field, length + 1);
  return true;
}

// The codes of an instrument's market and its own code; both empty when it does not resolve.
void CodesOf(const STKPTR& stk, char* market, std::size_t marketSize, char* code, std::size_t codeSize) {
  std::memset(market, 0, marketSize);
  std::memset(code, 0, codeSize);
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  const TMarketData* table = GetMarketTable(stk.market);
  if (record == nullptr || table == nullptr) return;
  std::snprintf(market, marketSize, "%.*s", static_cast<int>(strnlen(table->record.code, sizeof table->record.code)),
                table->record.code);
  std::snprintf(code, codeSize, "%.*s", static_cast<int>(strnlen(record->code, sizeof record->code)), record->code);
}

// The instrument of a market code and an instrument code (case ignored); false when either
// does not resolve (an empty code resolves to nothing).
bool Resolve(const char* marketCode, const char* code, STKPTR& out) {
  TMarketData* table = FindMarketByCode(marketCode);
  if (table == nullptr) return false;
  const InstrumentRecord* record = FindInstrumentInTable(code, table);
  if (record == nullptr) return false;
  out = InstrumentRefOf(record);
  return true;
}

// A stored threshold: NaN is "unset"; infinite or negative values no editor produces.
bool ThresholdAcceptable(float value) { return std::isnan(value) || (std::isfinite(value) && value >= 0); }

// A trigger time as a firing writes it: a date, its weekday and a time of day.
bool IsTriggerTime(const std::uint16_t words[8]) {
  enum { kYear, kMonth, kWeekday, kDay, kHour, kMinute, kSecond, kMilliseconds };
  if (words[kYear] > 4095 || words[kSecond] > 59 || words[kMilliseconds] > 999) return false;
  const PackedTime time = MakePackedTime(words[kYear], words[kMonth], words[kDay], words[kHour], words[kMinute]);
  return words[kMonth] <= 12 && words[kDay] <= 31 && words[kHour] <= 23 && words[kMinute] <= 59 &&
         IsValidPackedTime(time) && GetWeekday(time) == words[kWeekday];
}

// A fired mark as a firing makes it: known reasons, a trigger time and an alarm day (a date).
bool IsFiredMark(std::uint32_t reasons, const std::uint16_t time[8], std::uint32_t day) {
  return reasons != 0 && (reasons & ~kAlarmReasonBits) == 0 && IsTriggerTime(time) && IsValidPackedTime(day) &&
         PackedDate(day) == day;
}

// The fired mark after a record's sound path: the reasons, the trigger time and the alarm day.
// True when it is all zero (armed) or one a firing makes, which the alarm then takes; false for
// any other (the alarm stays armed).
bool ReadFiredMark(const std::uint8_t* mark, AlarmData& alarm) {
  const std::uint32_t reasons = Get32(mark);
  std::uint16_t time[8];
  bool timeZero = true;
  for (int i = 0; i < 8; ++i) {
    time[i] = Get16(mark + 4 + 2 * i);
    timeZero = timeZero && time[i] == 0;
  }
  const std::uint32_t day = Get32(mark + 20);
  if (reasons == 0) return timeZero && day == 0;
  if (!IsFiredMark(reasons, time, day)) return false;
  alarm.reasons = reasons;
  std::memcpy(alarm.triggerTime, time, sizeof alarm.triggerTime);
  alarm.firedDay = day;
  return true;
}

bool SoundFileExists(const char* path) {
  if (path[0] == '\0') return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// ---- Records ------------------------------------------------------------------------------------

void EncodeDealData(const DealData& deal, std::uint8_t* bytes) {
  std::memset(bytes, 0, kDealRecordSize);
  Put16(bytes + 0, static_cast<std::uint16_t>(deal.kind));
  PutStk(bytes + 2, deal.stk1);
  Put16(bytes + 6, static_cast<std::uint16_t>(deal.direction1));
  Put16(bytes + 8, static_cast<std::uint16_t>(deal.openClose1));
  Put16(bytes + 10, static_cast<std::uint16_t>(deal.reserved1));
  Put16(bytes + 12, deal.lots1);
  PutStk(bytes + 14, deal.stk2);
  if (deal.kind == 1) {
    Put32(bytes + 20, deal.over.lastBatchTick);
  } else {
    Put16(bytes + 20, static_cast<std::uint16_t>(deal.over.leg2.direction2));
    Put16(bytes + 22, static_cast<std::uint16_t>(deal.over.leg2.openClose2));
  }
  Put16(bytes + 24, static_cast<std::uint16_t>(deal.reserved2));
  Put16(bytes + 26, deal.lots2);
  Put16(bytes + 28, static_cast<std::uint16_t>(deal.confirm));
  Put16(bytes + 30, static_cast<std::uint16_t>(deal.watchPrice));
  Put16(bytes + 32, static_cast<std::uint16_t>(deal.compare));
  PutFloat(bytes + 36, deal.trigger);
  Put16(bytes + 40, static_cast<std::uint16_t>(deal.priceKind));
  PutFloat(bytes + 44, deal.price);
  Put16(bytes + 48, static_cast<std::uint16_t>(deal.split));
  Put16(bytes + 50, deal.lotsPerBatch);
  Put16(bytes + 52, deal.interval);
  Put16(bytes + 54, static_cast<std::uint16_t>(deal.state));
  // The id and the wizard's hold mean nothing to another run: written as zeros.
  std::memset(bytes + 56, 0, 5);
  std::memcpy(bytes + 61, deal.reserved3, sizeof deal.reserved3);
}

DealData DecodeDealData(const std::uint8_t* bytes) {
  DealData deal;
  deal.kind = GetS16(bytes + 0);
  deal.direction1 = GetS16(bytes + 6);
  deal.openClose1 = GetS16(bytes + 8);
  deal.reserved1 = GetS16(bytes + 10);
  deal.lots1 = Get16(bytes + 12);
  // The same four bytes are either leg 2's direction and open/close or the batch tick.
  deal.over.leg2.direction2 = GetS16(bytes + 20);
  deal.over.leg2.openClose2 = GetS16(bytes + 22);
  deal.reserved2 = GetS16(bytes + 24);
  deal.lots2 = Get16(bytes + 26);
  deal.confirm = GetS16(bytes + 28);
  deal.watchPrice = GetS16(bytes + 30);
  deal.compare = GetS16(bytes + 32);
  deal.trigger = GetFloat(bytes + 36);
  deal.priceKind = GetS16(bytes + 40);
  deal.price = GetFloat(bytes + 44);
  deal.split = GetS16(bytes + 48);
  deal.lotsPerBatch = Get16(bytes + 50);
  deal.interval = Get16(bytes + 52);
  deal.state = GetS16(bytes + 54);
  std::memcpy(deal.reserved3, bytes + 61, sizeof deal.reserved3);
  return deal;
}

void EncodeDealSave(const DealData_Save& record, std::uint8_t* bytes) {
  EncodeDealData(record.deal, bytes);
  std::memcpy(bytes + 72, record.marketCode1, 9);
  std::memcpy(bytes + 81, record.instrumentCode1, 7);
  std::memcpy(bytes + 88, record.marketCode2, 9);
  std::memcpy(bytes + 97, record.instrumentCode2, 7);
}

DealData_Save DecodeDealSave(const std::uint8_t* bytes) {
  DealData_Save record{};
  record.deal = DecodeDealData(bytes);
  std::memcpy(record.marketCode1, bytes + 72, 9);
  std::memcpy(record.instrumentCode1, bytes + 81, 7);
  std::memcpy(record.marketCode2, bytes + 88, 9);
  std::memcpy(record.instrumentCode2, bytes + 97, 7);
  return record;
}

bool ThresholdIsSet(float threshold) { return !std::isnan(threshold); }

bool DealIsValid(const DealData& deal) {
  if (deal.kind < 1 || deal.kind > 3) return false;
  if (deal.state < kDealWaiting || deal.state > kDealHandingOff) return false;
  if (deal.compare != 0 && deal.compare != 1) return false;
  if (deal.direction1 != 0 && deal.direction1 != 1) return false;
  if (deal.openClose1 < 0 || deal.openClose1 > 2) return false;
  if (!std::isfinite(deal.trigger) || !std::isfinite(deal.price)) return false;
  if (deal.kind == 1) {
    if (deal.watchPrice < 0 || deal.watchPrice > 2) return false;
    if (deal.priceKind < 0 || deal.priceKind > 2) return false;
    if (deal.split != 0 && deal.split != 1) return false;
    // A batch of 0 lots never finishes, and a short interval floods the trading program.
    if (deal.split == 1 && (deal.lotsPerBatch < 1 || deal.interval < 5)) return false;
    // Only a price order is sent in batches; a batching state without the split is nonsense.
    if (deal.state == kDealBatching && deal.split != 1) return false;
  } else {
    if (deal.over.leg2.direction2 != 0 && deal.over.leg2.direction2 != 1) return false;
    if (deal.over.leg2.openClose2 < 0 || deal.over.leg2.openClose2 > 2) return false;
    if (deal.priceKind < 0 || deal.priceKind > 1) return false;
    if (deal.state == kDealBatching) return false;
    if (deal.kind == 3 && !(deal.trigger > 0)) return false;
  }
  return true;
}

// ---- Alarm file ---------------------------------------------------------------------------------

ListFileReport ParseAlarmFile(const std::uint8_t* bytes, std::size_t size, EArray<AlarmData>& alarms,
                              std::uint8_t& soundSwitch, std::uint8_t& popupSwitch) {
  ListFileReport report;
  report.present = true;
  alarms.RemoveAll();
  if (size == 0) return report;   // an empty file holds nothing and is no damage
  if (size < kAlarmFileHeaderSize) {
    report.damaged = true;        // cut inside the header
    return report;
  }
  std::size_t recordSize = 0;
  if (std::memcmp(bytes, kAlarmFileMagic, 6) == 0) {
    recordSize = kAlarmRecordSize;
  } else if (std::memcmp(bytes, kAlarmFileMagic04, 6) == 0) {
    recordSize = kAlarmRecordSize04;
  } else if (std::memcmp(bytes, kAlarmFileMagic03, 6) == 0) {
    recordSize = kAlarmRecordSize03;
  } else {
    report.damaged = true;
    return report;
  }
  const std::size_t records = (size - kAlarmFileHeaderSize) / recordSize;
  // Bytes after the last whole record: a save cut short, never a record to guess at.
  if ((size - kAlarmFileHeaderSize) % recordSize != 0) report.damaged = true;
  // The switches are saved with every change, also while no alarm is set, so a whole header is
  // believed: taking them only from a file with records would lose a switch turned off while the
  // list was empty.
  const std::uint32_t switches = Get32(bytes + 6);
  soundSwitch = (switches & 1) != 0 ? 1 : 0;
  popupSwitch = (switches & 2) != 0 ? 1 : 0;
  if (records == 0) return report;

  for (std::size_t r = 0; r < records; ++r) {
    const std::uint8_t* record = bytes + kAlarmFileHeaderSize + r * recordSize;
    char marketCode[9];
    char code[7];
    AlarmData alarm;
    alarm.priceUpper = GetFloat(record + 16);
    alarm.priceLower = GetFloat(record + 20);
    alarm.tradeVolUpper = GetFloat(record + 24);
    alarm.volumeUpper = GetFloat(record + 28);
    alarm.amountUpper = GetFloat(record + 32);
    const bool floatsSound = ThresholdAcceptable(alarm.priceUpper) && ThresholdAcceptable(alarm.priceLower) &&
                             ThresholdAcceptable(alarm.tradeVolUpper) && ThresholdAcceptable(alarm.volumeUpper) &&
                             ThresholdAcceptable(alarm.amountUpper);
    if (!FieldName(record, 9, marketCode) || !FieldName(record + 9, 7, code) || !floatsSound) {
      ++report.refused;
      report.damaged = true;
      continue;
    }
    if (!Resolve(marketCode, code, alarm.stk)) {
      ++report.unresolved;
      continue;
    }
    if (alarms.GetSize() >= TAlarm::kMaxAlarms) {
      ++report.leftOut;
      continue;
    }
    // A path without its NUL is longer than any path the editor takes, and a deleted file
    // cannot play: both take the default sound.
    if (recordSize >= kAlarmRecordSize04 &&
        (!FieldName(record + 36, sizeof alarm.soundPath, alarm.soundPath) || !SoundFileExists(alarm.soundPath))) {
      std::memset(alarm.soundPath, 0, sizeof alarm.soundPath);
    }
    if (recordSize == kAlarmRecordSize && !ReadFiredMark(record + kAlarmRecordSize04, alarm)) report.damaged = true;
    if (alarms.Add(alarm) < 0) {
      ++report.leftOut;   // the list cannot grow: what is left is not loaded
      break;
    }
  }
  return report;
}

std::vector<std::uint8_t> BuildAlarmFile(const EArray<AlarmData>& alarms, std::uint8_t soundSwitch,
                                         std::uint8_t popupSwitch) {
  const std::size_t count = static_cast<std::size_t>(alarms.GetSize());
  std::vector<std::uint8_t> bytes(kAlarmFileHeaderSize + count * kAlarmRecordSize, 0);
  std::memcpy(bytes.data(), kAlarmFileMagic, 6);
  Put32(bytes.data() + 6, (soundSwitch != 0 ? 1u : 0u) | (popupSwitch != 0 ? 2u : 0u));
  for (std::size_t i = 0; i < count; ++i) {
    const AlarmData& alarm = alarms[static_cast<int>(i)];
    std::uint8_t* record = bytes.data() + kAlarmFileHeaderSize + i * kAlarmRecordSize;
    char marketCode[9];
    char code[7];
    CodesOf(alarm.stk, marketCode, sizeof marketCode, code, sizeof code);
    std::memcpy(record, marketCode, 9);
    std::memcpy(record + 9, code, 7);
    PutFloat(record + 16, alarm.priceUpper);
    PutFloat(record + 20, alarm.priceLower);
    PutFloat(record + 24, alarm.tradeVolUpper);
    PutFloat(record + 28, alarm.volumeUpper);
    PutFloat(record + 32, alarm.amountUpper);
    const std::size_t pathLength = strnlen(alarm.soundPath, sizeof alarm.soundPath - 1);
    std::memcpy(record + 36, alarm.soundPath, pathLength);   // the rest stays zero
    // The fired mark; all zero while armed, whatever stale words the record held, and for a mark
    // no firing makes (it would read back as damage).
    if (IsFiredMark(alarm.reasons, alarm.triggerTime, alarm.firedDay)) {
      std::uint8_t* mark = record + kAlarmRecordSize04;
      Put32(mark, alarm.reasons);
      for (int w = 0; w < 8; ++w) Put16(mark + 4 + 2 * w, alarm.triggerTime[w]);
      Put32(mark + 20, alarm.firedDay);
    }
  }
  return bytes;
}

// ---- Order file ---------------------------------------------------------------------------------

ListFileReport ParseDealFile(const std::uint8_t* bytes, std::size_t size, EArray<DealData>& deals) {
  ListFileReport report;
  report.present = true;
  deals.RemoveAll();
  if (size == 0) return report;
  if (size < kDealFileHeaderSize || std::memcmp(bytes, kDealFileMagic, 6) != 0) {
    report.damaged = true;
    return report;
  }
  const std::size_t records = (size - kDealFileHeaderSize) / kDealSaveRecordSize;
  if ((size - kDealFileHeaderSize) % kDealSaveRecordSize != 0) report.damaged = true;
  const DWORD now = GetTickCount();
  for (std::size_t r = 0; r < records; ++r) {
    const std::uint8_t* record = bytes + kDealFileHeaderSize + r * kDealSaveRecordSize;
    char market1[9], code1[7], market2[9], code2[7];
    if (!FieldName(record + 72, 9, market1) || !FieldName(record + 81, 7, code1) ||
        !FieldName(record + 88, 9, market2) || !FieldName(record + 97, 7, code2)) {
      ++report.refused;
      report.damaged = true;
      continue;
    }
    DealData deal = DecodeDealData(record);
    STKPTR leg1;
    if (!Resolve(market1, code1, leg1)) {
      ++report.unresolved;
      continue;
    }
    STKPTR leg2;   // "no instrument" unless it resolves
    if (deal.kind != 1 && !Resolve(market2, code2, leg2) && deal.kind == 2) {
      ++report.unresolved;   // a spread cannot be computed without its second leg
      continue;
    }
    if (deals.GetSize() >= kMaxStoredDeals) {
      ++report.leftOut;
      continue;
    }
    deal.stk1 = leg1;
    deal.stk2 = leg2;
    if (deal.kind == 1 && deal.state == 2) deal.over.lastBatchTick = now;
    std::memset(deal.reserved3, 0, sizeof deal.reserved3);
    deal.entryId = NewDealId();
    if (deals.Add(deal) < 0) {
      ++report.leftOut;
      break;
    }
  }
  return report;
}

std::vector<std::uint8_t> BuildDealFile(const EArray<DealData>& deals) {
  const std::size_t count = static_cast<std::size_t>(deals.GetSize());
  std::vector<std::uint8_t> bytes(kDealFileHeaderSize + count * kDealSaveRecordSize, 0);
  std::memcpy(bytes.data(), kDealFileMagic, 6);
  for (std::size_t i = 0; i < count; ++i) {
    DealData_Save record{};
    record.deal = deals[static_cast<int>(i)];
    CodesOf(record.deal.stk1, record.marketCode1, 9, record.instrumentCode1, 7);
    // A price order has no second leg: its names stay empty, which resolves to nothing.
    if (record.deal.kind != 1) CodesOf(record.deal.stk2, record.marketCode2, 9, record.instrumentCode2, 7);
    EncodeDealSave(record, bytes.data() + kDealFileHeaderSize + i * kDealSaveRecordSize);
  }
  return bytes;
}

// ---- Files --------------------------------------------------------------------------------------

bool ReadListFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  files::ScopedHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return false;
  const DWORD size = GetFileSize(file.get(), nullptr);
  if (size == INVALID_FILE_SIZE) return false;
  bytes.resize(size < limit ? size : limit);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() - done);
    if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  bytes.resize(done);   // a file cut meanwhile reads as what was there
  return true;
}

std::string UserListFile(const char* name) {
  char path[kUserDirSize + 32];
  std::snprintf(path, sizeof path, "%s%s", UserDir, name);
  return path;
}

}  // namespace zuvo::trading
