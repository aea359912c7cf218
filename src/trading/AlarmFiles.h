// The two files of the user directory that keep the alarm list and the conditional-order list
// from one run to the next, and the record of an order as stored:
// - "<UserDir>ALARM.SET": magic "ZVAS05", a 32-bit switches word (bit 0 sound, bit 1 popup),
//   then one 320-byte record per alarm: market code 9, instrument code 7, five float thresholds,
//   sound path 260 (the 296 bytes of a "ZVAS04" record), then the fired mark: reasons (32-bit),
//   trigger time (8 x 16-bit SYSTEMTIME words) and the alarm day it fired on (32-bit clock
//   word), all zero while armed. The older "ZVAS04" (296-byte records) and "ZVAS03" (36-byte
//   records, no sound path) are read, their alarms armed, and never written.
// - "<UserDir>DEALLIST.SET": magic "ZVDL03", then one 104-byte DealData_Save per order (the 72
//   bytes of DealData, then the market and instrument codes of both legs). No count field: the
//   count is the whole records the file holds.
// Everything is little-endian and serialised field by field (DealData keeps `stk1` at offset 2,
// so no struct is written as it lies in memory).
//
// Writing builds the whole file in memory and puts it in place with an atomic replace: a failed
// or killed save leaves the old file byte for byte, and a shorter list leaves no stale records.
// Reading trusts nothing: a wrong magic, a file cut inside a record, names without their NUL and
// thresholds that are infinite or negative make the file "damaged" (the whole records before and
// after the damage that are sound are still read; the caller keeps a copy of the file aside). A
// fired mark that no firing writes (unknown reason bits, a time or day that is no date, a time
// beside no reason) is damage too; its alarm is read armed.
// Records whose market or instrument code no longer resolves in the market tables are dropped
// quietly (not damage). At most kMaxAlarms alarms are read; orders are not capped at 100 (splits
// grow the list past it), only at kMaxStoredDeals against absurd files.
// UI thread only (the market tables are read without a lock).
#pragma once

#include "shell/Alarms.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::trading {

constexpr std::size_t kAlarmFileHeaderSize = 10;
constexpr std::size_t kAlarmRecordSize = 320;
constexpr std::size_t kAlarmRecordSize04 = 296;
constexpr std::size_t kAlarmRecordSize03 = 36;
constexpr std::size_t kDealFileHeaderSize = 6;
constexpr std::size_t kDealRecordSize = 72;
constexpr std::size_t kDealSaveRecordSize = 104;
constexpr char kAlarmFileMagic[6] = {'Z', 'V', 'A', 'S', '0', '5'};
constexpr char kAlarmFileMagic04[6] = {'Z', 'V', 'A', 'S', '0', '4'};
constexpr char kAlarmFileMagic03[6] = {'Z', 'V', 'A', 'S', '0', '3'};
// The reason bits a firing sets: price upper and lower, trade volume, volume, amount.
constexpr std::uint32_t kAlarmReasonBits = 0x01 | 0x02 | 0x10 | 0x20 | 0x40;
constexpr char kDealFileMagic[6] = {'Z', 'V', 'D', 'L', '0', '3'};
constexpr int kMaxStoredDeals = 10000;
constexpr const char* kAlarmFileName = "ALARM.SET";
constexpr const char* kDealFileName = "DEALLIST.SET";

// One order as stored: the order, then the codes of both legs (NUL-terminated; empty for a leg
// that does not resolve, e.g. the absent second leg of a price order).
struct DealData_Save {
  DealData deal;
  char marketCode1[9];
  char instrumentCode1[7];
  char marketCode2[9];
  char instrumentCode2[7];
};
static_assert(sizeof(DealData_Save) == kDealSaveRecordSize);

// The 72 bytes of an order / the order of 72 bytes. Decoding leaves both legs as "no
// instrument" (the stored references mean nothing once the tables are rebuilt) and keeps the
// reserved bytes as stored.
void EncodeDealData(const DealData& deal, std::uint8_t* bytes);
DealData DecodeDealData(const std::uint8_t* bytes);
void EncodeDealSave(const DealData_Save& record, std::uint8_t* bytes);
DealData_Save DecodeDealSave(const std::uint8_t* bytes);

// A threshold is set unless its bits form a NaN (new alarms start with 0xFFFFFFFF).
bool ThresholdIsSet(float threshold);
// Whether an order's fields make sense: kind 1..3, state 0..3, compare 0 or 1, directions 0 or
// 1, open/close 0..2 per leg, watched price 0..2 and order price 0..2 for kind 1 (0 or 1 for
// kinds 2 and 3), a finite trigger (above 0 for kind 3), a finite price, and for a batched kind-1
// order at least one lot a batch and at least 5 seconds between batches. An order that fails
// is listed as "无效": it never fires or sends, and the user can delete it.
bool DealIsValid(const DealData& deal);

// What a read found.
struct ListFileReport {
  bool present = false;     // the file exists and was read
  bool damaged = false;     // wrong magic, a cut record, or refused records
  int unresolved = 0;       // records dropped because their instrument no longer resolves
  int refused = 0;          // records dropped for their bytes (names without NUL, bad floats)
  int leftOut = 0;          // resolved alarms beyond kMaxAlarms (or orders beyond kMaxStoredDeals)
};

// Reads an alarm file image into `alarms` (emptied first), each alarm fired or armed as saved
// (the older layouts' armed). The switches are taken from every whole header, also of a file
// without records (they are saved with each change, and an empty list must not lose them); a
// file without a whole header leaves them.
ListFileReport ParseAlarmFile(const std::uint8_t* bytes, std::size_t size, EArray<AlarmData>& alarms,
                              std::uint8_t& soundSwitch, std::uint8_t& popupSwitch);
// Reads an order file image into `deals` (emptied first). Leg 1 must resolve, and leg 2 for a
// spread (kind 2); another kind's unresolved leg 2 is "no instrument". A batching order's
// interval starts anew (lastBatchTick = now), the reserved bytes are zeroed and every entry gets
// a new id.
ListFileReport ParseDealFile(const std::uint8_t* bytes, std::size_t size, EArray<DealData>& deals);
// The whole file images ("ZVAS05" and "ZVDL03"), codes taken from the current market tables.
std::vector<std::uint8_t> BuildAlarmFile(const EArray<AlarmData>& alarms, std::uint8_t soundSwitch,
                                         std::uint8_t popupSwitch);
std::vector<std::uint8_t> BuildDealFile(const EArray<DealData>& deals);

// The file at a Windows-form path: its bytes (at most `limit`), false when it cannot be opened
// or read (a missing file).
bool ReadListFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);
// "<UserDir><name>".
std::string UserListFile(const char* name);

}  // namespace zuvo::trading
