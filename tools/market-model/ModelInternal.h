// Internals of the market model shared by its sources: the deterministic random numbers, the
// calendar arithmetic, one generated trading day (DayPath), the per-instrument chain of day
// summaries, and the state behind MarketModel. Not for use outside tools/market-model.
#pragma once

#include "MarketModel.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace zuvo::model::detail {

// ---- Deterministic numbers --------------------------------------------------------------------

constexpr std::uint64_t Mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Hash of several words, order-sensitive. HashOf({a, b, c}) == HashStep(HashOf({a, b}), c), so a
// prefix that stays the same over many calls can be hashed once.
constexpr std::uint64_t kHashStart = 0x5A17C0DEull;
constexpr std::uint64_t HashStep(std::uint64_t h, std::uint64_t word) { return Mix64(h ^ Mix64(word)); }
inline std::uint64_t HashOf(std::initializer_list<std::uint64_t> words) {
  std::uint64_t h = kHashStart;
  for (std::uint64_t w : words) h = HashStep(h, w);
  return h;
}

// A small generator (splitmix64): the same seed gives the same numbers on every build.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return Mix64(state_);
  }
  // Roughly standard normal: the sum of four uniform 16-bit parts, centred and scaled.
  double Normal() {
    const std::uint64_t u = Next();
    const double sum = static_cast<double>((u & 0xFFFF) + ((u >> 16) & 0xFFFF) + ((u >> 32) & 0xFFFF) + (u >> 48));
    return (sum - 131070.0) / 37837.0;   // 65536 * sqrt(4 / 12)
  }
  // Uniform in [0, n); n > 0.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

// FNV-1a of a code as the name table holds it (trimmed).
std::uint64_t CodeHash(const char* code);

// ---- Calendar -----------------------------------------------------------------------------------

// Days since 1970-01-01 of a civil date, and back.
std::int64_t DayNumber(int year, int month, int day);
std::int64_t DayNumberOf(PackedTime date);
PackedTime DateOfDayNumber(std::int64_t dayNumber, int minuteOfDay = 0);
// Weekday 0 Sunday .. 6 Saturday of a day number.
int WeekdayOf(std::int64_t dayNumber);

extern const std::int64_t kEpochDay;   // DayNumberOf(kModelEpoch), a Monday
extern const std::int64_t kEndDay;     // DayNumberOf(kModelEnd)

// Trading ordinal (0 = the epoch) of a trading day number; -1 when it does not trade.
std::int64_t OrdinalOfDay(std::int64_t dayNumber);
std::int64_t DayOfOrdinal(std::int64_t ordinal);
// Trading days strictly before dayNumber.
std::int64_t TradingDaysBefore(std::int64_t dayNumber);
// The valid date part of a word, or 0 when the word is not a valid date.
PackedTime CheckedDate(PackedTime time);

// ---- Markets ------------------------------------------------------------------------------------

struct CategoryInfo {
  std::vector<int> minutes;       // trading minutes as minutes of day, in trading order
  // Where each trading minute begins, in seconds from 00:00 (market time) of the trading day's
  // date: minutes before the day change lie on the next calendar day.
  std::vector<std::int32_t> minuteStarts;
  bool startsAscend = true;       // minuteStarts strictly ascending: the trades are in time order
  int dayChange = 0;              // dayChangeMinute + 2
  bool noDepth = false;
};

// What an instrument is at full size, which decides the rules of its prices and volumes;
// kLegacy for every instrument of the small market (and one the full universe does not know).
enum class Sort : std::uint8_t { kLegacy, kIndex, kStock, kFund, kBond, kFutures };

// A factor many instruments move with (the share market, a futures product): a mean-reverting
// log deviation plus a slow cycle, one value per trading day.
struct FactorShape {
  std::uint64_t key = 0;          // 0: none
  double sigma = 0;               // daily volatility
  double reversion = 0;           // daily pull back to 0
  double amplitude = 0;           // of the cycle, log terms
  double period = 1;              // of the cycle, trading days
  double phase = 0;
};

// The fixed traits of one instrument, derived once from its records.
struct InstrumentInfo {
  int market = 0;
  int index = 0;
  int category = 0;
  std::uint64_t key = 0;          // hash of (seed, market, code)
  bool stockLike = false;         // market kinds 1 and 6: amounts are money
  bool futuresLike = false;       // market kinds 2 and 7: open interest and settlement
  bool hasEvents = false;         // stocks with depth: yearly ex-rights events
  bool brokerQueues = false;      // kind 6 with depth
  double anchor = 0;              // the level the walk reverts to at the epoch (stored units)
  double sigma = 0;               // daily volatility
  double growth = 0;              // yearly drift of the anchor (log terms)
  double priceDivisor = 1;
  std::uint32_t lotSize = 1;      // volume of one lot in stored units
  std::uint32_t lotScale = 1;     // lots per trade scale (indexes trade in large lots)
  double baseOpenInterest = 0;
  double totalShares0 = 0;        // 10 000 shares at the epoch

  // ---- Full size (realistic): the day is drawn first, its trades follow it ----
  bool realistic = false;
  Sort sort = Sort::kLegacy;
  std::uint32_t tick = 1;         // price step, stored units
  double limit = 0.10;            // a day's prices stay within +-limit of its base
  FactorShape factor;             // the factor it moves with (key 0: none)
  int factorIndex = -1;           // into MarketModel::Impl::factors
  double beta = 0;                // exposure to the factor
  double idioSigma = 0;           // daily volatility of its own deviation
  double idioReversion = 0;       // daily pull of its own deviation back to 0
  double cycleAmplitude = 0;      // its own cycle, log terms
  double cyclePeriod = 1;         // trading days
  double cyclePhase = 0;
  double floatShares = 0;         // shares that trade (futures: open interest when most active)
  double turnoverRate = 0;        // a quiet day's volume over floatShares (futures: over open interest)
  std::int64_t firstOrdinal = 0;  // the first trading day (a futures contract's listing)
  std::int64_t lastOrdinal = INT64_MAX;   // the last trading day (a futures contract's expiry)
  std::int64_t expiryDay = 0;     // day number of the last trading day, futures
  double carry = 0;               // futures: log premium per year to delivery
  double indexLevel = 0;          // indexes: the level at the epoch, shown units
  double logAnchor = 0;           // std::log(anchor), set once the anchor is
  std::vector<std::pair<int, int>> members;   // indexes: (market, index) of each member
  std::vector<double> weights;                // indexes: shares of each member
};

// Full size: sets the traits of the universe's instrument `record` in `market` on *info (whose
// legacy fields are set); false when the universe does not know it (info unchanged but for
// `realistic`, which stays false then).
bool FullTraits(const MarketRecord& market, const InstrumentRecord& record, std::uint64_t key, InstrumentInfo* info);
// Full size: fills the members and weights of every index in *out (infos of the same markets).
void IndexMembers(const std::vector<ModelMarket>& markets, const std::vector<std::vector<InstrumentInfo>>& infos,
                  std::vector<std::vector<InstrumentInfo>>* out);

// What a trading day's walk starts from.
struct DayInput {
  PackedTime day = 0;
  std::int64_t ordinal = 0;
  std::uint32_t prevClose = 0;    // the previous day's close (before any ex-rights gap)
  std::uint32_t base = 0;         // the walk's start: prevClose after the ex-rights gap
  std::uint32_t prevSettlement = 0;
  double openInterest = 0;        // before the first trade
  double anchor = 0;
  // Full size: the day as drawn, which the trades must follow exactly.
  std::uint32_t open = 0;
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t close = 0;
  std::uint32_t settlement = 0;
  double volume = 0;
  double turnover = 0;
  double closeOpenInterest = 0;
};

// One generated trading day with running aggregates for cutting it at any moment.
struct DayPath {
  DayInput input;
  std::vector<TradeRecord> trades;
  std::vector<std::uint16_t> minute;       // trading-minute index of each trade
  std::vector<std::uint8_t> second;        // second within its minute
  std::vector<std::int32_t> moment;        // minuteStarts of its minute + second
  std::vector<double> cumVolume;           // after each trade
  std::vector<double> cumTurnover;         // shown price x volume, after each trade
  std::vector<double> cumPriceVolume;      // stored price x volume, after each trade
  std::vector<double> cumBuy;
  std::vector<double> cumSell;
  std::vector<std::uint32_t> runHigh;
  std::vector<std::uint32_t> runLow;
  std::vector<PackedTime> minuteStamps;    // stamp of each trading minute index

  std::size_t size() const { return trades.size(); }
  // Empties the running totals (moment to runLow), keeping their capacity for the next day.
  void ClearRunningTotals() {
    moment.clear();
    cumVolume.clear();
    cumTurnover.clear();
    cumPriceVolume.clear();
    cumBuy.clear();
    cumSell.clear();
    runHigh.clear();
    runLow.clear();
  }
  // Settlement (volume-weighted average, stored units) over the first n trades.
  std::uint32_t Settlement(std::size_t n) const;
};

// The summary of one trading day kept in the chain.
struct DaySummary {
  std::uint32_t base = 0;
  std::uint32_t prevClose = 0;
  std::uint32_t open = 0;
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t close = 0;
  std::uint32_t settlement = 0;   // futures-like: VWAP; else the close
  std::uint32_t prevSettlement = 0;
  double volume = 0;
  double turnover = 0;
  double openInterest = 0;        // at the close
  double anchorFactor = 1;        // product of the ex-rights price ratios so far
  double totalShares = 0;
  double state = 0;               // full size: the instrument's own deviation (log terms)
};

struct InstrumentChain {
  std::vector<DaySummary> days;        // by trading ordinal, from the instrument's firstOrdinal
  std::vector<WeightRecord> events;    // ex-rights events passed, oldest first
  // Full-size shares, funds and bonds keep every kCheckpointDays-th day only (thousands of them
  // times ten years would not fit in memory) and walk from there; `cursor` is the day asked last.
  static constexpr std::int64_t kCheckpointDays = 32;
  std::vector<DaySummary> checkpoints; // day firstOrdinal + c x kCheckpointDays
  DaySummary cursor;
  std::int64_t cursorOrdinal = -1;
  std::int64_t computed = -1;          // the newest ordinal walked (events recorded to there)
};


// What a full-size day of an instrument depends on besides its chain: the same for every
// instrument of a day but the event and the factor (the same for all that share the factor).
struct DayFacts {
  std::int64_t dayNumber = 0;
  PackedTime day = 0;
  double factor = 0;              // the factor's value that day, cycle included (FactorLocked)
  bool event = false;             // EventOn(info, dayNumber)
};

// The factors' intraday bridges (CommonBridge) of the day asked last, for the next index asking
// for the same.
struct BridgeMemo {
  struct Entry {
    std::uint64_t factorKey;
    PackedTime day;
    std::size_t minutes;
    std::vector<double> values;
  };
  std::vector<Entry> entries;
  const std::vector<double>& Get(std::uint32_t seed, std::uint64_t factorKey, PackedTime day, std::size_t minutes);
};

// A logarithm kept between calls: value == std::log(of).
struct LogMemo {
  double of = 1;
  double value = 0;
};

// The totals of one generated day.
struct DayTotals {
  bool trades = false;            // false: the category has no trading minutes
  std::uint32_t open = 0;
  std::uint32_t close = 0;
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  double volume = 0;
  double turnover = 0;            // shown price x volume
  double priceVolume = 0;         // stored price x volume
  double openInterest = 0;        // after the last trade, as the trade records hold it
};

// Generates one trading day of an instrument into *out.
void GeneratePath(std::uint32_t seed, const InstrumentInfo& info, const CategoryInfo& category,
                  const DayInput& input, DayPath* out);
// The same day's totals alone, without keeping the trades.
DayTotals GenerateTotals(std::uint32_t seed, const InstrumentInfo& info, const CategoryInfo& category,
                         const DayInput& input);
// Full size: one trading day of an instrument (not an index) drawn from its day; `common` the
// factor's intraday bridge by trading minute (empty: none).
// With `light` only the trades, their moments and cumVolume are made (what an index needs of
// its members).
void GenerateFullPath(std::uint32_t seed, const InstrumentInfo& info, const CategoryInfo& category,
                      const DayInput& input, const std::vector<double>& common, DayPath* out, bool light = false);
// Fills the trades' running aggregates of *out from its trades' prices, volumes, minutes and
// seconds (already in out->trades, out->minute, out->second), matching the day in out->input.
void FinishFullPath(const InstrumentInfo& info, const CategoryInfo& category, std::uint64_t noiseSeed, DayPath* out,
                    bool light = false);
// Moves raw values to a path whose first value is open, last close, greatest high and least low,
// monotone in between, rounded to ticks.
void FitPath(std::vector<double>* raw, std::uint32_t open, std::uint32_t high, std::uint32_t low, std::uint32_t close,
             std::uint32_t tick, std::vector<std::uint32_t>* prices);
// The intraday bridge of a factor on a day: one value per trading minute, 0 at both ends,
// unit variance over the day.
std::vector<double> CommonBridge(std::uint32_t seed, std::uint64_t factorKey, PackedTime day, std::size_t minutes);

// The ex-rights event of an instrument in a year, when it falls on `dayNumber`; false otherwise.
bool EventOn(const InstrumentInfo& info, std::int64_t dayNumber);
// The day number the instrument's event of a year falls on (whether it has events or not).
std::int64_t EventDayOf(const InstrumentInfo& info, int year);
// The event record for its day given the previous close and the shares before it.
WeightRecord MakeEvent(const InstrumentInfo& info, PackedTime day, std::uint32_t prevClose, double totalSharesBefore);
// The ex-rights reference price of prevClose under the event.
std::uint32_t ExRightsPrice(std::uint32_t prevClose, const WeightRecord& event);

// Copies text into a fixed field, zero-filled and always terminated.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
  // Never cut a GBK character in half: a lead byte (0x81-0xFE) without its trail is dropped.
  std::size_t i = 0;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 >= length) break;
      i += 2;
    } else {
      ++i;
    }
  }
  length = i < length ? i : length;
  for (std::size_t j = 0; j < N; ++j) field[j] = j < length ? text[j] : '\0';
}

}  // namespace zuvo::model::detail

namespace zuvo::model {

// The state behind MarketModel.
struct MarketModel::Impl {
  using InstrumentInfo = detail::InstrumentInfo;
  using CategoryInfo = detail::CategoryInfo;
  using InstrumentChain = detail::InstrumentChain;
  using DaySummary = detail::DaySummary;
  using DayInput = detail::DayInput;
  using DayPath = detail::DayPath;
  using DayFacts = detail::DayFacts;
  using LogMemo = detail::LogMemo;
  using BridgeMemo = detail::BridgeMemo;

  std::uint32_t seed = 0;
  std::vector<ModelMarket> markets;
  std::vector<std::vector<CategoryInfo>> categories;      // [market][category]
  std::vector<std::vector<InstrumentInfo>> instruments;    // [market][index]
  MarketSize size = MarketSize::kSmall;
  // Full size: the factors' values by trading ordinal (grown under the mutex).
  struct Factor {
    detail::FactorShape shape;
    std::vector<double> values;
  };
  mutable std::vector<Factor> factors;

  mutable std::mutex mutex;   // guards chains and the path cache
  mutable std::vector<std::vector<InstrumentChain>> chains;
  using PathKey = std::tuple<int, int, std::int64_t>;
  mutable std::list<std::pair<PathKey, std::shared_ptr<const DayPath>>> pathLru;
  mutable std::map<PathKey, decltype(pathLru)::iterator> pathIndex;

  const InstrumentInfo* Info(int market, int index) const;
  const CategoryInfo& Category(const InstrumentInfo& info) const {
    return categories[static_cast<std::size_t>(info.market)][static_cast<std::size_t>(info.category)];
  }
  int HourOffset(int market) const;

  // The summary of trading ordinal k (the chain grown as needed). Caller holds the mutex.
  const DaySummary& SummaryLocked(const InstrumentInfo& info, std::int64_t ordinal) const;
  // The walk's input for trading ordinal k. Caller holds the mutex.
  DayInput InputLocked(const InstrumentInfo& info, std::int64_t ordinal) const;
  // Full size: the summary of ordinal k from the previous one (null at the first day). Caller
  // holds the mutex.
  DaySummary FullDayLocked(const InstrumentInfo& info, std::int64_t ordinal, const DaySummary* previous) const;
  // Full size: what FullDay needs of ordinal k besides the chain. Caller holds the mutex.
  DayFacts FactsLocked(const InstrumentInfo& info, std::int64_t ordinal) const;
  // Full size: the summary of ordinal k of an instrument that is not an index from the previous
  // one (null at its first day) and the day's facts. With anchorLog, the logarithm of the
  // ex-rights factor is kept there between days (it changes at an event only); with eventOut,
  // the day's ex-rights event is written there when there is one. Touches nothing shared: no
  // lock needed.
  DaySummary FullDay(const InstrumentInfo& info, std::int64_t ordinal, const DaySummary* previous, const DayFacts& facts,
                     LogMemo* anchorLog = nullptr, WeightRecord* eventOut = nullptr) const;
  // Full size: an index's summary of ordinal k from the previous one (null at the first day) and
  // its members' of the day, memberDays[k] for info.members[k] (read only for the members that
  // trade that day). No lock needed.
  // With bridges, the factors' bridges are kept there for the next index of the same day.
  DaySummary IndexDay(const InstrumentInfo& info, std::int64_t ordinal, const DaySummary* previous,
                      const DaySummary* const* memberDays, BridgeMemo* bridges = nullptr) const;
  // Full size: the factor's value on ordinal k (cycle included). Caller holds the mutex.
  double FactorLocked(int factor, std::int64_t ordinal) const;

  // ---- The indices' history (ModelHistory.cpp) ------------------------------------------------
  // An index's day needs its whole chain from the epoch, and each day of it every member's day:
  // ten years of thousands of members. One run works the chains of every index out together,
  // each member's days once for all the indices it is in, on several threads, outside `mutex`
  // (which it takes only to read where the chains stand and to add each batch of days), and
  // the chains keep what it made (closed days never change). A thread that needs an index's
  // day no run has reached waits for the run in progress, or starts one: the work is never done
  // twice at once, and never under `mutex`.
  //
  // Makes sure every index's chain holds the days through `ordinal` when `info` is a full-size
  // index (nothing otherwise). The caller holds no lock of the model.
  void EnsureIndexHistory(const InstrumentInfo& info, std::int64_t ordinal) const;
  // Runs the work for every index through `through`; the caller has marked a run in progress.
  void RunIndexHistory(std::int64_t through) const;
  // The full-size indices with members, in market and index order (set at construction).
  std::vector<const InstrumentInfo*> historyIndices;
  mutable std::mutex historyMutex;   // guards historyRunning and historyRuns; orders historyThrough's writes
  mutable std::condition_variable historyProgress;   // a batch of days added, or a run ended
  mutable bool historyRunning = false;               // guarded by historyMutex
  mutable int historyRuns = 0;                       // guarded by historyMutex
  // Every index's chain holds its days through this ordinal (read without the lock as a fast
  // path; the chains themselves are read under `mutex`).
  mutable std::atomic<std::int64_t> historyThrough{-1};
  // Runs on the thread that starts a run, before it starts (a test seam); set before any use.
  std::function<void()> historyHook;
  // Full size: an index's day from its members' paths. A thread that asks for a day another is
  // making waits for that one.
  std::shared_ptr<const DayPath> IndexPath(const InstrumentInfo& info, std::int64_t ordinal, bool cache) const;
  // The making itself, from the day's input (its members' days on several threads).
  std::shared_ptr<const DayPath> MakeIndexPath(const InstrumentInfo& info, std::int64_t ordinal, const DayInput& input) const;
  mutable std::list<std::pair<PathKey, std::shared_ptr<const DayPath>>> indexPaths;   // newest first; guarded by mutex
  // The index days being made, by key; guarded by mutex.
  mutable std::map<PathKey, std::shared_future<std::shared_ptr<const DayPath>>> indexPathsMaking;
  // The generated day; cached when cache is true. Null for a day that does not trade.
  // With `drawn`, a full-size index's day is drawn like any instrument's from its day and its
  // factor (the shape its members share), not made from its members' trades: the intraday bars
  // of months of index history would take seconds otherwise.
  std::shared_ptr<const DayPath> Path(const InstrumentInfo& info, PackedTime day, bool cache = true,
                                      bool drawn = false) const;
  // The ex-rights events up to the ordinal (chain grown as needed).
  std::vector<WeightRecord> EventsThrough(const InstrumentInfo& info, std::int64_t ordinal) const;

  // Trades of path p that have happened by market time (stamp, second).
  static std::size_t CutAt(const DayPath& path, PackedTime marketNow, int second);

  // Where one instrument's quote stood at the last call, so that the next call for a later (or
  // earlier) moment of the same trading day steps from there instead of working out the day and
  // searching its trades again. A slot is a pure shortcut: for every moment inside [from, to)
  // the day is `day` and its path is `path`, whatever the slot held before.
  struct QuoteSlot {
    // Taken by one thread at a time (never waited for: a thread that finds it taken computes
    // the quote from scratch).
    std::atomic<bool> busy{false};
    int market = -1;
    int index = -1;
    std::int64_t from = 0;          // UTC seconds: CurrentTradingDay is `day` in [from, to)
    std::int64_t to = 0;
    std::int64_t dayStart = 0;      // UTC seconds of 00:00 market time of `day`'s date
    PackedTime day = 0;
    bool ascending = true;          // the path's moments ascend: the cut can step
    std::uint64_t depthHash = 0;    // HashOf({seed, key, day}): the depth levels' prefix
    std::shared_ptr<const DayPath> path;
    std::size_t count = 0;          // trades happened at the last moment asked
    std::size_t quoteCount = 0;     // the count `quote` was built for, when hasQuote
    bool hasQuote = false;
    QuoteRecord quote{};
  };
  static constexpr std::size_t kQuoteSlots = 1024;   // a power of two
  std::unique_ptr<QuoteSlot[]> quoteSlots = std::make_unique<QuoteSlot[]>(kQuoteSlots);
  static std::size_t SlotOf(int market, int index) {
    return (static_cast<std::size_t>(index) + static_cast<std::size_t>(market) * 397u) & (kQuoteSlots - 1);
  }

  // A quote of each instrument and the span of moments it holds for, kept when its day had to
  // be worked out or its snapshot extras were asked. A quote changes only with a trade, so
  // asking again before the instrument's next trade (a fixed clock, the several sorts of one
  // ranking chain, the extras beside the quote) costs a copy rather than the day's path, which
  // the positions above cannot keep for more instruments than they have slots.
  struct HeldQuote {
    // Taken like a QuoteSlot: never waited for.
    std::atomic<bool> busy{false};
    bool valid = false;
    std::int64_t from = 0;          // UTC seconds: the quote holds for every moment in [from, to)
    std::int64_t to = 0;
    QuoteRecord quote{};
    // The same cut as the snapshot extras need it.
    std::uint32_t base = 0;         // the walk's start
    std::uint32_t last = 0;         // the last trade's price, base before the first
    std::uint32_t balance = 0;      // settlement over the trades so far, base before the first
    std::int64_t ordinal = 0;       // the trading day's ordinal
    double openInterest = 0;        // before the day's first trade
  };
  std::vector<std::unique_ptr<HeldQuote[]>> held;   // [market][index]

  // The quote of path cut after count trades; depthSeed = HashOf({seed, key, day, count}).
  QuoteRecord BuildQuote(const InstrumentInfo& info, const DayPath& path, std::size_t count,
                         std::uint64_t depthSeed) const;
};

}  // namespace zuvo::model
