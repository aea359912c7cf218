// The price-volume distribution of one instrument's trading day (`CDistributePrice`): for every
// traded price the volume traded at it, split into seller-side and buyer-initiated volume, with
// the price's relation to the previous close; the day's total; for futures (market kind 2) the
// volume per trade nature (chart/TradeNature.h, the same rule as the trade list and the trade
// page) and, for the opening and closing natures, the part of their volume that neither opened
// nor closed. Other markets keep no open interest in their trades: their nature volumes are 0.
//
// Fill copies the day's trades into a private buffer and Build computes everything from that
// copy, so the trade series may grow, move or go while the page shows the last build.
//
// Volumes are whole units of the stored volume (shares, lots ...) summed in 64-bit integers: a
// day counted in shares passes 2^32, and a float running sum stops counting single units above
// 2^24. The page converts them once, for display.
//
// Bad trades: a trade at price 0 names no price and is left out altogether (no bucket, no total,
// no nature); a volume that is 0, negative, NaN or infinite counts as 0; open interest of 0 or
// NaN gives the trade no open-interest change (a swap, TradeNature); a direction other than 0
// counts on the seller side. Any number of trades that memory allows is taken.
//
// Out of memory is a result: Fill or Build returns false and the last built distribution stays
// as it was (the page keeps showing it). Nothing here reaches a window or a message box.
// User-interface thread only (one owner, the trend view).
#pragma once

#include "core/EArray.h"
#include "data/Records.h"
#include "trend/TickData.h"

#include <cstdint>
#include <limits>

namespace zuvo::trend {

// A traded price's relation to the previous close.
enum PriceRelation : std::uint8_t {
  kPriceAbove = 1,
  kPriceEqual = 2,
  kPriceBelow = 3,
};

struct PriceBucket {
  std::uint32_t price = 0;           // stored form
  std::uint64_t sellerVolume = 0;    // trades whose direction is not buyer-initiated
  std::uint64_t buyerVolume = 0;     // trades with direction 0
  std::uint8_t relation = 0;         // PriceRelation
  // Held at 2^64 - 1 rather than wrapping (sides of damaged volumes).
  std::uint64_t Volume() const {
    return buyerVolume > std::numeric_limits<std::uint64_t>::max() - sellerVolume
               ? std::numeric_limits<std::uint64_t>::max()
               : sellerVolume + buyerVolume;
  }
};

// The trade copy holds at least this many trades, and a third more than it was filled with, so
// that a growing day reallocates it seldom.
constexpr int kMinDistributionTrades = 120;
constexpr int kDistributionRoomPercent = 133;
// Trade natures are coded 1..8; the opening and closing ones, 5..8, also keep a remainder.
constexpr int kNatureCount = 8;
constexpr int kFirstRemainderNature = 5;

class CDistributePrice {
 public:
  CDistributePrice();
  // Frees the trade copy.
  ~CDistributePrice();
  CDistributePrice(const CDistributePrice&) = delete;
  CDistributePrice& operator=(const CDistributePrice&) = delete;

  // Takes the instrument's decimals and price divisor, then copies `count` trades (a null array
  // or a count <= 0: none) into the private buffer. A buffer too small for them is freed and one
  // for max(count * 133 / 100, 120) trades is allocated; the buffer never shrinks. False when
  // that allocation fails: the buffer is then absent, so Build changes nothing until a later
  // Fill succeeds.
  bool Fill(const TradeRecord* trades, int count, const TrendViewAttrs& attrs);

  // Computes the buckets (descending price), the total, the nature volumes, the remainders and
  // the largest bucket from the copy, with the instrument's previous close as the reference
  // price and its volume divisor as the lot. Without a copy nothing changes (true). False when
  // the bucket table cannot grow: the last build stays.
  bool Build(const TrendViewAttrs& attrs);

  // No buckets and zero totals (markets whose page shows no distribution). The copy stays.
  void Clear();

  // Recomputes and returns the largest bucket volume (seller-side + buyer-initiated).
  std::uint64_t LargestBucket();

  // ---- The last build ----
  int BucketCount() const;
  // Bucket `index` (0 is the highest price); null outside 0..BucketCount() - 1.
  const PriceBucket* Bucket(int index) const;
  std::uint64_t Largest() const { return totals_.largest; }
  std::uint64_t Total() const { return totals_.total; }
  // Volume of nature `code` (1..8); 0 for other codes.
  std::uint64_t NatureVolume(int code) const;
  // For natures 5..8: their volume beyond the opening or closing part; 0 for other codes.
  std::uint64_t Remainder(int code) const;

  // ---- The instrument's figures from the last Fill ----
  int Decimals() const { return decimals_; }
  float PriceDivisor() const { return priceDivisor_; }

  // ---- The copy ----
  int TradeCount() const { return tradeCount_; }
  // Trades the buffer has room for; 0 without a buffer.
  int TradeCapacity() const;

 private:
  struct Totals {
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    std::uint64_t natures[kNatureCount] = {};
    std::uint64_t remainders[kNatureCount - kFirstRemainderNature + 1] = {};
  };

  int decimals_ = 0;
  float priceDivisor_ = 1;
  // Two tables: a build fills the one not shown and takes its place only once it is complete.
  EArray<PriceBucket> tables_[2];
  int shown_ = 0;
  Totals totals_;
  TradeRecord* trades_ = nullptr;    // GuardedAlloc block
  int tradeCount_ = 0;
};

}  // namespace zuvo::trend
