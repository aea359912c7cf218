#include "trend/DistributePrice.h"

#include "chart/TradeNature.h"
#include "core/GuardedAlloc.h"
#include "trend/EngineLimits.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zuvo::trend {

namespace {

constexpr int kBucketGrowStep = 64;
// GuardedAlloc takes a 32-bit byte count and keeps a few bytes of it for its marks.
constexpr std::int64_t kMaxCopyBytes = 0xFFFFFFF0;

std::uint8_t RelationOf(std::uint32_t price, std::uint32_t reference) {
  if (price > reference) return kPriceAbove;
  if (price == reference) return kPriceEqual;
  return kPriceBelow;
}

// Sums of damaged volumes (each held to 2^53) may pass 2^64: they stop at its end instead of
// wrapping to a small number.
void AddVolume(std::uint64_t& sum, std::uint64_t volume) {
  sum = volume > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max()
                                                                  : sum + volume;
}

std::uint64_t VolumeOf(float volume) { return static_cast<std::uint64_t>(WholeQuantity(CleanQuantity(volume))); }

// The place of `price` among buckets in descending price: the first bucket whose price is not
// above it (the count when every bucket is above). A new bucket goes there, right after the
// lowest bucket above it, as a walk up from the lowest price would put it.
int BucketSlot(const PriceBucket* buckets, int count, std::uint32_t price) {
  int low = 0;
  int high = count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (buckets[middle].price > price) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

CDistributePrice::CDistributePrice()
    : tables_{EArray<PriceBucket>(kBucketGrowStep), EArray<PriceBucket>(kBucketGrowStep)} {}

CDistributePrice::~CDistributePrice() { GuardedFree(trades_); }

int CDistributePrice::TradeCapacity() const {
  return static_cast<int>(GuardedSize(trades_) / sizeof(TradeRecord));
}

bool CDistributePrice::Fill(const TradeRecord* trades, int count, const TrendViewAttrs& attrs) {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  decimals_ = static_cast<int>(in.decimals);
  priceDivisor_ = static_cast<float>(in.priceDivisor);
  if (trades == nullptr || count < 0) count = 0;
  tradeCount_ = 0;
  if (trades_ != nullptr && TradeCapacity() < count) {
    GuardedFree(trades_);
    trades_ = nullptr;
  }
  if (trades_ == nullptr) {
    const std::int64_t room = std::max<std::int64_t>(static_cast<std::int64_t>(count) * kDistributionRoomPercent / 100,
                                                     kMinDistributionTrades);
    const std::int64_t bytes = room * static_cast<std::int64_t>(sizeof(TradeRecord));
    // More trades than one block can hold: as out of memory.
    if (bytes > kMaxCopyBytes) return false;
    trades_ = static_cast<TradeRecord*>(GuardedAlloc(static_cast<std::uint32_t>(bytes)));
    if (trades_ == nullptr) return false;
  }
  if (count > 0) std::memcpy(trades_, trades, static_cast<std::size_t>(count) * sizeof(TradeRecord));
  tradeCount_ = count;
  return true;
}

bool CDistributePrice::Build(const TrendViewAttrs& attrs) {
  if (trades_ == nullptr) return true;
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  decimals_ = static_cast<int>(in.decimals);
  priceDivisor_ = static_cast<float>(in.priceDivisor);
  const std::uint32_t reference = in.quote != nullptr ? in.quote->prevClose : 0;
  const std::uint32_t lot = in.record != nullptr ? in.record->volumeDivisor : 1;
  const QuoteExtraRecord* extra = in.record != nullptr && in.table->extras != nullptr
                                      ? &in.table->extras[attrs.instrument.index]
                                      : nullptr;

  const bool futures = in.marketKind == kFuturesMarketKind;
  EArray<PriceBucket>& table = tables_[1 - shown_];
  table.RemoveAll();
  Totals totals;
  int hint = 0;
  for (int i = 0; i < tradeCount_; ++i) {
    const TradeRecord& trade = trades_[i];
    // A price of 0 names no traded price.
    if (trade.price == 0) continue;
    const std::uint64_t volume = VolumeOf(trade.volume);
    const bool buyerInitiated = trade.direction == kTradeBuy;

    const int buckets = table.GetSize();
    // Trades run at one price for a while: the last bucket touched is tried first.
    const int slot = hint < buckets && table[hint].price == trade.price
                         ? hint
                         : BucketSlot(table.GetData(), buckets, trade.price);
    hint = slot;
    if (slot < buckets && table[slot].price == trade.price) {
      AddVolume(buyerInitiated ? table[slot].buyerVolume : table[slot].sellerVolume, volume);
    } else {
      PriceBucket bucket;
      bucket.price = trade.price;
      (buyerInitiated ? bucket.buyerVolume : bucket.sellerVolume) = volume;
      bucket.relation = RelationOf(trade.price, reference);
      if (table.InsertAt(slot, bucket) < 0) return false;
    }
    AddVolume(totals.total, volume);

    // Only futures trades carry an open interest (other markets keep the amount there).
    if (!futures) continue;
    const chart::TradeNatureResult nature = chart::TradeNature(trades_, tradeCount_, i, extra, lot);
    if (nature.code < 1 || nature.code > kNatureCount) continue;
    AddVolume(totals.natures[nature.code - 1], volume);
    if (nature.code >= kFirstRemainderNature) {
      // The part of an opening trade's volume that did not open (of a closing trade's, that
      // did not close); none when the open interest moved by more than the trade.
      const double traded = CleanQuantity(trade.volume);
      const double change = nature.openInterestChange;
      if (std::fabs(traded) >= std::fabs(change)) {
        const double rest = nature.code <= chart::kNatureShortOpen ? traded - change : traded + change;
        AddVolume(totals.remainders[nature.code - kFirstRemainderNature], static_cast<std::uint64_t>(WholeQuantity(rest)));
      }
    }
  }
  shown_ = 1 - shown_;
  totals_ = totals;
  LargestBucket();
  return true;
}

void CDistributePrice::Clear() {
  tables_[shown_].RemoveAll();
  totals_ = Totals{};
}

std::uint64_t CDistributePrice::LargestBucket() {
  std::uint64_t largest = 0;
  const EArray<PriceBucket>& table = tables_[shown_];
  for (int i = 0; i < table.GetSize(); ++i) largest = std::max(largest, table[i].Volume());
  totals_.largest = largest;
  return largest;
}

int CDistributePrice::BucketCount() const { return tables_[shown_].GetSize(); }

const PriceBucket* CDistributePrice::Bucket(int index) const {
  if (index < 0 || index >= BucketCount()) return nullptr;
  return &tables_[shown_][index];
}

std::uint64_t CDistributePrice::NatureVolume(int code) const {
  return code >= 1 && code <= kNatureCount ? totals_.natures[code - 1] : 0;
}

std::uint64_t CDistributePrice::Remainder(int code) const {
  return code >= kFirstRemainderNature && code <= kNatureCount ? totals_.remainders[code - kFirstRemainderNature] : 0;
}

}  // namespace zuvo::trend
