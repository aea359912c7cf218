#include "chart/Weights.h"

#include "core/DataFile.h"
#include "core/GuardedAlloc.h"
#include "data/CacheFiles.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only stock-like markets of this kind publish ex-rights events.
constexpr int kWeightMarketKind = 1;
constexpr double kMaxPrice = 4294967295.0;
constexpr double kSharesUnit = 10000.0;

// Largest record count whose buffer, spare records included, still has a 32-bit size.
constexpr std::uint32_t kMaxWeightRecords = UINT32_MAX / kWeightRecordSize - kWeightSpareRecords;

// A result outside the price word (a dividend beyond ten times the price drives the forward
// price below zero, a lift past 2^32 - 1 the backward one) has no defined conversion: clamp.
std::uint32_t ToPrice(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= kMaxPrice) return UINT32_MAX;
  return static_cast<std::uint32_t>(value);
}

// s + 10 + r + z, summed in this order (the order changes the rounding of the result).
double ShareFactor(const WeightRecord& weight) {
  const double s = weight.bonusShares / kSharesUnit;
  const double r = weight.rightsShares / kSharesUnit;
  const double z = weight.conversionShares / kSharesUnit;
  return s + 10.0 + r + z;
}

void AdjustPrices(ChartBar& bar, const WeightRecord& weight, std::uint32_t (*price)(std::uint32_t, const WeightRecord&)) {
  bar.open = price(bar.open, weight);
  bar.high = price(bar.high, weight);
  bar.low = price(bar.low, weight);
  bar.close = price(bar.close, weight);
}

bool DateBefore(const WeightRecord& a, const WeightRecord& b) { return a.date < b.date; }

// The weight index the backward walk of AdjustBackward reaches at a bar, advanced from `index`.
int AdvanceBackwardIndex(const ChartBar& bar, const WeightRecord* weights, int n, int index) {
  while (index < n && CompareDate(bar.time, weights[index].date) >= 0) ++index;
  return index;
}

}  // namespace

// ---- WeightSet ---------------------------------------------------------------------------------

WeightSet::~WeightSet() { GuardedFree(records_); }

void WeightSet::Clear() {
  if (count_ != 0) ++generation_;
  count_ = 0;
}

bool WeightSet::Reserve(std::uint32_t records) {
  if (records > kMaxWeightRecords) return false;
  if (records_ && GuardedSize(records_) >= records * kWeightRecordSize) return true;
  GuardedFree(records_);
  records_ = static_cast<WeightRecord*>(GuardedAlloc((records + kWeightSpareRecords) * kWeightRecordSize));
  return records_ != nullptr;
}

void WeightSet::Commit(int newCount, const WeightRecord* before, int beforeCount) {
  // Events are walked in ascending date order; a file out of order is put in order here, equal
  // dates keeping their file order.
  if (newCount > 1 && !std::is_sorted(records_, records_ + newCount, DateBefore)) {
    std::stable_sort(records_, records_ + newCount, DateBefore);
  }
  count_ = newCount;
  const bool same = newCount == beforeCount &&
                    (newCount == 0 || std::memcmp(records_, before, newCount * sizeof(WeightRecord)) == 0);
  if (!same) ++generation_;
}

bool WeightSet::Assign(const void* bytes, std::size_t size) {
  const std::vector<WeightRecord> before(records_, records_ + count_);
  count_ = 0;
  const std::size_t whole = bytes ? size / kWeightRecordSize : 0;
  if (whole == 0) {
    Commit(0, before.data(), static_cast<int>(before.size()));
    return true;
  }
  if (whole > kMaxWeightRecords || !Reserve(static_cast<std::uint32_t>(whole))) {
    Commit(0, before.data(), static_cast<int>(before.size()));
    return false;
  }
  std::memcpy(records_, bytes, whole * kWeightRecordSize);
  Commit(static_cast<int>(whole), before.data(), static_cast<int>(before.size()));
  return true;
}

bool WeightSet::ReadFile(const char* path) {
  const std::vector<WeightRecord> before(records_, records_ + count_);
  const int beforeCount = static_cast<int>(before.size());
  count_ = 0;
  const int file = path ? OpenDataFile(path, "rb") : -1;
  // No file yet: the instrument has no events (or the client has not fetched them).
  if (file <= 0) {
    Commit(0, before.data(), beforeCount);
    return true;
  }
  // A partial last record is a download cut short: ignored.
  const std::uint32_t whole = GetDataFileSize(file) / kWeightRecordSize;
  bool ok = true;
  int read = 0;
  if (whole > 0) {
    ok = Reserve(whole);
    if (ok) read = static_cast<int>(ReadDataFile(file, records_, kWeightRecordSize, whole) / kWeightRecordSize);
  }
  CloseDataFile(file);
  Commit(read, before.data(), beforeCount);
  return ok;
}

bool LoadWeights(WeightSet& weights, STKPTR instrument, std::uint32_t requester) {
  const TMarketData* table = GetMarketTable(instrument.market);
  const InstrumentRecord* record = table ? GetInstrumentRecord(instrument) : nullptr;
  std::string path;
  if (!record || table->record.kind != kWeightMarketKind ||
      !CacheFilePath(CacheFile::Weights, table, InstrumentCode(record).c_str(), path)) {
    weights.Clear();
    return false;
  }
  // The client fetches the file when it is missing or stale; what is read below is the file
  // as it stands now, and the view reads it again when the reply arrives.
  if (IRequestClient* client = RequestClient()) client->RequestWeights(instrument.market, instrument.index, requester);
  return weights.ReadFile(path.c_str());
}

// ---- Prices and bars ---------------------------------------------------------------------------

std::uint32_t BackwardPrice(std::uint32_t price, const WeightRecord& weight) {
  const double r = weight.rightsShares / kSharesUnit;
  return ToPrice((ShareFactor(weight) * price - r * weight.rightsPrice + weight.dividend) * 0.1);
}

std::uint32_t ForwardPrice(std::uint32_t price, const WeightRecord& weight) {
  const double r = weight.rightsShares / kSharesUnit;
  return ToPrice((r * weight.rightsPrice + 10.0 * price - weight.dividend) / ShareFactor(weight));
}

void AdjustBarBackward(ChartBar& bar, const WeightRecord* weights, int n) {
  if (!weights) return;
  for (; n > 0; --n) {
    const WeightRecord& weight = weights[n - 1];
    if (CompareDate(bar.time, weight.date) < 0) return;
    AdjustPrices(bar, weight, BackwardPrice);
  }
}

void AdjustBarForward(ChartBar& bar, const WeightRecord* weights, int n) {
  if (!weights) return;
  for (; n > 0; --n) {
    const WeightRecord& weight = weights[n - 1];
    if (CompareDate(bar.time, weight.date) >= 0) return;
    AdjustPrices(bar, weight, ForwardPrice);
  }
}

void AdjustBackward(ChartBar* bars, int count, const WeightRecord* weights, int n) {
  zuvo::chart::AdjustBarsFrom(zuvo::chart::WeightMode::kBackward, bars, count, 0, weights, n);
}

void AdjustForward(ChartBar* bars, int count, const WeightRecord* weights, int n) {
  zuvo::chart::AdjustBarsFrom(zuvo::chart::WeightMode::kForward, bars, count, 0, weights, n);
}

bool HasWeightInRange(const WeightRecord* weights, int n, PackedTime from, PackedTime to) {
  if (!weights || n <= 0) return false;
  if (to < weights[0].date || weights[n - 1].date < from) return false;
  const WeightRecord* first = std::lower_bound(weights, weights + n, from,
                                               [](const WeightRecord& w, PackedTime t) { return w.date < t; });
  // The last record is not below `from`, so the search stops on a record.
  return first->date == from || first->date <= to;
}

namespace zuvo::chart {

void AdjustBars(WeightMode mode, ChartBar* bars, int count, const WeightRecord* weights, int n) {
  AdjustBarsFrom(mode, bars, count, 0, weights, n);
}

void AdjustBarsFrom(WeightMode mode, ChartBar* bars, int count, int firstChanged, const WeightRecord* weights,
                    int n) {
  if (mode == WeightMode::kNone || !bars || count <= 0 || !weights || n <= 0) return;
  const int first = std::clamp(firstChanged, 0, count);
  if (mode == WeightMode::kForward) {
    for (int b = first; b < count; ++b) AdjustBarForward(bars[b], weights, n);
    return;
  }
  // The backward walk's index only grows from bar to bar; replaying it over the kept bars (their
  // times are unchanged) gives the index a full pass would have at the first changed bar.
  int index = 0;
  for (int b = 0; b < first; ++b) index = AdvanceBackwardIndex(bars[b], weights, n, index);
  for (int b = first; b < count; ++b) {
    index = AdvanceBackwardIndex(bars[b], weights, n, index);
    AdjustBarBackward(bars[b], weights, index);
  }
}

int FirstDifferentBar(const ChartBar* previous, int previousCount, const ChartBar* bars, int count) {
  const int a = previous ? std::max(previousCount, 0) : 0;
  const int b = bars ? std::max(count, 0) : 0;
  const int shorter = std::min(a, b);
  for (int i = 0; i < shorter; ++i) {
    if (std::memcmp(&previous[i], &bars[i], sizeof(ChartBar)) != 0) return i;
  }
  return shorter;
}

}  // namespace zuvo::chart
