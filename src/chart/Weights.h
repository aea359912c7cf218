// Ex-rights adjustment of a K-line chart's bars: the instrument's weight file (one 36-byte record
// per dividend, bonus, rights or conversion event) read into a view-owned set, the forward
// (前复权: earlier bars brought down to today's level) and backward (后复权: later bars lifted to the
// oldest level) adjustment of bar prices, and whether an event falls into a time window.
//
// The weight file "..\Data\<market>\weight\<code>.wgt" comes from the server through the request
// client and is untrusted: its size need not be a multiple of 36 (a partial last record is
// ignored), and its records need not be in date order (they are sorted on load, stably, by the
// whole date word, since every walk below relies on ascending dates).
// Prices are the instrument's raw unsigned 32-bit units. Each adjustment step truncates toward
// zero, so the order of the steps is part of the result; a result outside [0, 0xFFFFFFFF] (a
// dividend larger than ten times the price, or a backward lift past the word) is clamped there.
// Only open, high, low and close are adjusted: volume, amount or open interest, and settlement
// never. UI thread only; nothing here shows anything to the user.
#pragma once

#include "core/PackedTime.h"
#include "data/Records.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One ex-rights event of the weight file, little-endian, all fields unsigned 32-bit.
struct WeightRecord {
  PackedTime date;                  // the ex-rights day (only the date is compared)
  std::uint32_t bonusShares;        // 送股 per 10 shares, shares x 10000
  std::uint32_t rightsShares;       // 配股 per 10 shares, shares x 10000
  std::uint32_t rightsPrice;        // 配股价, raw price units
  std::uint32_t dividend;           // 红利 per 10 shares, raw price units
  std::uint32_t conversionShares;   // 转增 per 10 shares, shares x 10000
  std::uint32_t totalShares;        // 总股本 after the event, 10 000 shares
  std::uint32_t tradableShares;     // 流通股本 after the event, 10 000 shares
  std::uint32_t reserved;           // not used by the chart
};
#pragma pack(pop)
static_assert(sizeof(WeightRecord) == 36);

constexpr std::uint32_t kWeightRecordSize = sizeof(WeightRecord);
// The weight buffer keeps room for this many records beyond those read, so that a file that
// grows by a few events is read again without a new allocation.
constexpr std::uint32_t kWeightSpareRecords = 31;

// The weight records a view holds: a buffer from the guarded allocator, kept and reused while
// large enough, and the count of records in it (ascending by date word). Not copyable.
class WeightSet {
 public:
  WeightSet() = default;
  ~WeightSet();
  WeightSet(const WeightSet&) = delete;
  WeightSet& operator=(const WeightSet&) = delete;

  const WeightRecord* records() const { return records_; }
  int count() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Changes whenever a load leaves other records than before (count or bytes), so that a
  // caller holding adjusted bars knows whether they must be adjusted again from scratch.
  std::uint32_t generation() const { return generation_; }

  // Drops the records (the buffer is kept).
  void Clear();
  // Takes the whole records of `bytes` (size / 36 of them, a partial tail ignored) and sorts
  // them by date word, stably. False, with no records, when the buffer cannot be allocated or
  // the count would not fit the allocator's 32-bit size.
  bool Assign(const void* bytes, std::size_t size);
  // Reads the weight file at `path` (Windows form) through the file layer. A missing file
  // leaves no records and returns true. False, with no records, when the buffer cannot be
  // allocated; a short read keeps the whole records read.
  bool ReadFile(const char* path);

 private:
  bool Reserve(std::uint32_t records);
  void Commit(int newCount, const WeightRecord* before, int beforeCount);

  WeightRecord* records_ = nullptr;
  int count_ = 0;
  std::uint32_t generation_ = 0;
};

// Requests and reads the instrument's weight records into `weights` (first emptied). Only
// markets of kind 1 have weights: for any other market, an unknown instrument or a code that
// cannot name a file it returns false and asks nothing. Otherwise, when a request client is
// online, asks it for the file (it decides whether to fetch) with `requester`, the view's
// identifier, then reads the file as it is now: true when the file is missing or read, false
// when the buffer cannot be allocated (no records).
bool LoadWeights(WeightSet& weights, STKPTR instrument, std::uint32_t requester);

// The adjusted price of one event, clamped to [0, 0xFFFFFFFF] and truncated toward zero:
// backward trunc(((s + 10 + r + z) x P - r x Pr + D) x 0.1), forward
// trunc((r x Pr + 10 x P - D) / (s + 10 + r + z)), with s, r, z the bonus, rights and conversion
// shares / 10000, Pr the rights price and D the dividend, sums formed left to right.
std::uint32_t BackwardPrice(std::uint32_t price, const WeightRecord& weight);
std::uint32_t ForwardPrice(std::uint32_t price, const WeightRecord& weight);

// Adjusts open, high, low and close of one bar with weights n - 1 down to 0. Backward applies
// each event dated on or before the bar's day and stops at the first one after it; forward
// applies each event dated after the bar's day and stops at the first one on or before it
// (dates compared without hour and minute). n <= 0 or null weights change nothing.
void AdjustBarBackward(ChartBar& bar, const WeightRecord* weights, int n);
void AdjustBarForward(ChartBar& bar, const WeightRecord* weights, int n);

// Adjusts every bar of bars[0..count) in place (bars in ascending time). Backward: each bar by
// every event on or before its day, the latest first. Forward: each bar by every event after
// its day, the latest first. Nothing without bars or weights.
void AdjustBackward(ChartBar* bars, int count, const WeightRecord* weights, int n);
void AdjustForward(ChartBar* bars, int count, const WeightRecord* weights, int n);

// True when some record's date word lies in [from, to] (whole unsigned words compared).
bool HasWeightInRange(const WeightRecord* weights, int n, PackedTime from, PackedTime to);

namespace zuvo::chart {

// The chart's adjustment mode (不除权, 前复权, 后复权).
enum class WeightMode { kNone, kForward, kBackward };

// Adjusts bars[0..count) in the mode (kNone: nothing).
void AdjustBars(WeightMode mode, ChartBar* bars, int count, const WeightRecord* weights, int n);

// For a live update: bars[0..firstChanged) already hold the adjusted prices of an earlier
// copy made with the same weights and the same bar times, and bars[firstChanged..count) were
// copied raw again; adjusts only the latter, with exactly the result of AdjustBars over all
// of them. firstChanged is clamped to [0, count].
void AdjustBarsFrom(WeightMode mode, ChartBar* bars, int count, int firstChanged, const WeightRecord* weights,
                    int n);

// The first position at which two raw bar series differ in a bar's bytes; min(previousCount,
// count) when they agree up to the shorter one. A null series or a negative count is empty.
// Used to find the bars a live update changed.
int FirstDifferentBar(const ChartBar* previous, int previousCount, const ChartBar* bars, int count);

}  // namespace zuvo::chart
