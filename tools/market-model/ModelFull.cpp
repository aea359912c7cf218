// The full-size rules: a day of each instrument is drawn from its factor, its own deviation and
// its cycles (a few numbers a day, so that ten years of day bars of thousands of instruments
// cost little), and the day's trades are then drawn to follow that day exactly. An index's day
// and trades are its members' share-weighted moves.
#include "MarketModel.h"

#include "ModelInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <thread>

namespace zuvo::model {

using namespace detail;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// How much of its members' excursions beyond open and close an index's day keeps: the members'
// own noise cancels in the weighted sum, the factor's does not.
constexpr double kIndexExcursion = 0.45;
constexpr std::uint64_t kDayTag = 0xDA7u;
constexpr std::uint64_t kPathTag = 0xF1u;
constexpr std::uint64_t kBridgeTag = 0xB1u;
constexpr unsigned kMaxIndexPathThreads = 8;

// Most prices step by 1, where the division (and the product) change nothing: skipped, since
// every share's every day takes several of them.
double RoundTick(double price, std::uint32_t tick) {
  return tick == 1 ? std::floor(price + 0.5) : std::floor(price / tick + 0.5) * tick;
}
double CeilTick(double price, std::uint32_t tick) {
  return tick == 1 ? std::ceil(price - 1e-9) : std::ceil(price / tick - 1e-9) * tick;
}
double FloorTick(double price, std::uint32_t tick) {
  return tick == 1 ? std::floor(price + 1e-9) : std::floor(price / tick + 1e-9) * tick;
}

std::uint32_t Clamp(double price, std::uint32_t low, std::uint32_t high) {
  if (price <= low) return low;
  if (price >= high) return high;
  return static_cast<std::uint32_t>(price);
}

// A futures contract's open interest over its life, 0..1: built up in its first weeks, full
// from about four months before its last day, run off in its last weeks.
double LifeShape(const InstrumentInfo& info, std::int64_t ordinal) {
  const double age = static_cast<double>(ordinal - info.firstOrdinal);
  const double left = static_cast<double>(info.lastOrdinal - ordinal);
  double shape = std::min(1.0, (age + 5.0) / 60.0);
  if (left > 90) {
    shape *= std::exp(-(left - 90) / 70.0);
  } else if (left < 15) {
    shape *= 0.05 + 0.75 * left / 15.0;
  }
  return shape;
}

// The stamp of each trading minute of a day: minutes before the day change on the next date.
void MinuteStamps(PackedTime day, const CategoryInfo& category, std::vector<PackedTime>* stamps) {
  const std::int64_t dayNumber = DayNumberOf(day);
  const PackedTime date = DateOfDayNumber(dayNumber);
  const PackedTime next = DateOfDayNumber(dayNumber + 1);
  stamps->clear();
  stamps->reserve(category.minutes.size());
  for (const int m : category.minutes) {
    stamps->push_back((m < category.dayChange ? next : date) | static_cast<PackedTime>((m / 60) << 6 | (m % 60)));
  }
}

}  // namespace

namespace detail {

std::vector<double> CommonBridge(std::uint32_t seed, std::uint64_t factorKey, PackedTime day, std::size_t minutes) {
  std::vector<double> bridge(minutes, 0.0);
  if (minutes == 0 || factorKey == 0) return bridge;
  Rng rng(HashOf({seed, factorKey, day, kBridgeTag}));
  const double step = 1.0 / std::sqrt(static_cast<double>(minutes));
  double walk = 0;
  for (std::size_t j = 0; j < minutes; ++j) {
    walk += step * rng.Normal();
    bridge[j] = walk;
  }
  for (std::size_t j = 0; j < minutes; ++j) bridge[j] -= walk * static_cast<double>(j + 1) / static_cast<double>(minutes);
  return bridge;
}

const std::vector<double>& BridgeMemo::Get(std::uint32_t seed, std::uint64_t factorKey, PackedTime day, std::size_t minutes) {
  for (const Entry& entry : entries) {
    if (entry.factorKey == factorKey && entry.day == day && entry.minutes == minutes) return entry.values;
  }
  // Kept for a batch of days of a few factors: the oldest goes.
  constexpr std::size_t kKept = 256;
  if (entries.size() >= kKept) entries.erase(entries.begin());
  entries.push_back({factorKey, day, minutes, CommonBridge(seed, factorKey, day, minutes)});
  return entries.back().values;
}

void FitPath(std::vector<double>* raw, std::uint32_t open, std::uint32_t high, std::uint32_t low, std::uint32_t close,
             std::uint32_t tick, std::vector<std::uint32_t>* prices) {
  std::vector<double>& x = *raw;
  const std::size_t n = x.size();
  prices->assign(n, open);
  if (n == 0) return;
  x.front() = open;
  x.back() = close;
  const double hi = std::max(open, close);
  const double lo = std::min(open, close);
  std::size_t top = 0, bottom = 0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (top == 0 || x[i] > x[top]) top = i;
    if (bottom == 0 || x[i] < x[bottom]) bottom = i;
  }
  // The day's high and low must be traded: by the most extreme trade inside the day.
  if (top != 0 && high > hi && x[top] <= hi) x[top] = hi + 1;
  if (bottom != 0 && low < lo && x[bottom] >= lo && bottom != top) x[bottom] = lo - 1;
  const double maxRaw = top != 0 ? std::max(x[top], hi) : hi;
  const double minRaw = bottom != 0 ? std::min(x[bottom], lo) : lo;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    double v = x[i];
    if (v > hi) {
      v = hi + (v - hi) * (high - hi) / (maxRaw - hi);
    } else if (v < lo) {
      v = lo - (lo - v) * (lo - low) / (lo - minRaw);
    }
    (*prices)[i] = Clamp(RoundTick(v, tick), low, high);
  }
  if (top != 0 && x[top] > hi) (*prices)[top] = high;
  if (bottom != 0 && x[bottom] < lo) (*prices)[bottom] = low;
  prices->front() = open;
  prices->back() = close;
}

namespace {

// Leans the trades' volume weights towards the dearer or the cheaper trades, so that the
// trades' price x volume comes to the day's amount, drawn before them: without it the amount's
// average price (amount / volume) may lie anywhere in the day's range, above every trade of a
// minute, while the trend's own average line follows the trades. `spare` lots are shared by the
// weights on top of one lot a trade. Each round moves the weights linearly in the price (the
// largest move that keeps every weight positive at most); what rounding to whole lots leaves is
// a hair the running amounts are scaled by.
void TiltTowardsAverage(const std::vector<std::uint32_t>& prices, const DayInput& input, double priceDivisor,
                        double lots, double spare, std::vector<double>* weights) {
  const std::size_t n = std::min(prices.size(), weights->size());
  if (n < 2 || spare <= 0 || input.volume <= 0 || input.turnover <= 0) return;
  double lotPrices = 0;
  for (std::size_t i = 0; i < n; ++i) lotPrices += prices[i];
  // The average the spare lots must reach, in stored price units.
  const double wanted = (input.turnover * priceDivisor / input.volume * lots - lotPrices) / spare;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    double sum = 0, priceSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += (*weights)[i];
      priceSum += (*weights)[i] * prices[i];
    }
    if (sum <= 0) return;
    const double mean = priceSum / sum;
    double spread = 0, variance = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = prices[i] - mean;
      spread = std::max(spread, std::fabs(d));
      variance += (*weights)[i] * d * d;
    }
    variance /= sum;
    if (spread <= 0 || variance <= 0 || std::fabs(wanted - mean) < 1e-6 * mean) return;
    // With d the price's distance from the mean over the spread, weights w (1 + k d) average
    // mean + k variance / spread; |k| < 1 keeps them positive.
    const double k = std::clamp((wanted - mean) * spread / variance, -0.95, 0.95);
    for (std::size_t i = 0; i < n; ++i) (*weights)[i] *= 1 + k * (prices[i] - mean) / spread;
  }
}

}  // namespace

void FinishFullPath(const InstrumentInfo& info, const CategoryInfo& category, std::uint64_t noiseSeed, DayPath* out,
                    bool light) {
  const DayInput& input = out->input;
  const std::size_t n = out->trades.size();
  if (light) {
    out->moment.resize(n);
    out->cumVolume.resize(n);
    double cum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      cum += out->trades[i].volume;
      out->moment[i] = category.minuteStarts[out->minute[i]] + out->second[i];
      out->cumVolume[i] = i + 1 == n ? input.volume : cum;
    }
    return;
  }
  out->ClearRunningTotals();
  out->moment.reserve(n);
  out->cumVolume.reserve(n);
  out->cumTurnover.reserve(n);
  out->cumPriceVolume.reserve(n);
  out->cumBuy.reserve(n);
  out->cumSell.reserve(n);
  out->runHigh.reserve(n);
  out->runLow.reserve(n);
  if (n == 0) return;

  // The amount and the settlement follow the day exactly: the trades' price x volume, their
  // volumes leant towards the day's average (TiltTowardsAverage), is scaled to the day's amount
  // (and, in futures, to its settlement) by a hair from 1.
  double rawTurnover = 0, rawPriceVolume = 0, volume = 0;
  for (const TradeRecord& trade : out->trades) {
    rawTurnover += trade.price / info.priceDivisor * static_cast<double>(trade.volume);
    rawPriceVolume += static_cast<double>(trade.price) * static_cast<double>(trade.volume);
    volume += trade.volume;
  }
  const double turnoverScale = rawTurnover > 0 ? input.turnover / rawTurnover : 0;
  const double priceVolumeTarget = static_cast<double>(input.settlement) * volume;
  const double priceVolumeScale = info.futuresLike && rawPriceVolume > 0 ? priceVolumeTarget / rawPriceVolume : 1.0;

  // Open interest: the day's change spread with the volume, plus a wander that is 0 at both ends.
  Rng rng(noiseSeed);
  const double change = input.closeOpenInterest - input.openInterest;
  const double wander = std::sqrt(std::max(1.0, volume)) * 0.5;
  thread_local std::vector<double> walks;
  walks.assign(info.futuresLike ? n : 0, 0.0);
  double walk = 0;
  for (std::size_t i = 0; i < walks.size(); ++i) {
    walk += rng.Normal();
    walks[i] = walk;
  }

  double cumVolume = 0, cumTurnover = 0, cumPriceVolume = 0, buy = 0, sell = 0;
  std::uint32_t high = 0, low = 0, previous = input.base;
  for (std::size_t i = 0; i < n; ++i) {
    TradeRecord& trade = out->trades[i];
    const double v = trade.volume;
    cumVolume += v;
    cumTurnover += trade.price / info.priceDivisor * v * turnoverScale;
    cumPriceVolume += static_cast<double>(trade.price) * v * priceVolumeScale;
    if (i + 1 == n) {
      // Exactly the day's figures (the trades' float volumes may have rounded a very large sum).
      cumVolume = input.volume;
      cumTurnover = input.turnover;
      if (info.futuresLike) cumPriceVolume = priceVolumeTarget;
    }
    // The tick against the trade before, an unchanged price keeping that trade's side (the rule
    // the terminal applies to a pushed trade the book leaves open).
    if (trade.price > previous) {
      trade.direction = kTradeBuy;
    } else if (trade.price < previous) {
      trade.direction = kTradeSell;
    } else {
      // The draw an unchanged price once took stays, so that every later draw is as before.
      static_cast<void>(rng.Next());
      trade.direction = i > 0 ? out->trades[i - 1].direction : kTradeUndetermined;
    }
    if (trade.direction == kTradeBuy) buy += v;
    if (trade.direction == kTradeSell) sell += v;
    previous = trade.price;
    high = i == 0 ? trade.price : std::max(high, trade.price);
    low = i == 0 ? trade.price : std::min(low, trade.price);
    if (info.futuresLike) {
      const double share = volume > 0 ? cumVolume / volume : 1.0;
      const double noise = i + 1 == n ? 0.0 : wander * (walks[i] - share * walks[n - 1]) / std::sqrt(static_cast<double>(n));
      trade.openInterest = static_cast<float>(std::max(0.0, input.openInterest + std::floor(change * share + noise + 0.5)));
    } else {
      trade.openInterest = 0;
    }
    out->moment.push_back(category.minuteStarts[out->minute[i]] + out->second[i]);
    out->cumVolume.push_back(cumVolume);
    out->cumTurnover.push_back(cumTurnover);
    out->cumPriceVolume.push_back(cumPriceVolume);
    out->cumBuy.push_back(buy);
    out->cumSell.push_back(sell);
    out->runHigh.push_back(high);
    out->runLow.push_back(low);
  }
}

void GenerateFullPath(std::uint32_t seed, const InstrumentInfo& info, const CategoryInfo& category,
                      const DayInput& input, const std::vector<double>& common, DayPath* out, bool light) {
  out->input = input;
  out->trades.clear();
  out->minute.clear();
  out->second.clear();
  out->minuteStamps.clear();
  const std::size_t minutes = category.minutes.size();
  if (minutes == 0 || input.base == 0 || input.volume <= 0) {
    FinishFullPath(info, category, 0, out);
    return;
  }
  MinuteStamps(input.day, category, &out->minuteStamps);

  Rng rng(HashOf({seed, info.key, input.day, kPathTag}));
  // The trades: one to three a minute and the opening trade.
  thread_local std::vector<std::uint32_t> counts;
  counts.resize(minutes);
  std::size_t n = 0;
  for (std::size_t j = 0; j < minutes; ++j) {
    counts[j] = 1 + rng.Below(3) + (j == 0 ? 1 : 0);
    n += counts[j];
  }
  out->trades.resize(n);
  out->minute.resize(n);
  out->second.resize(n);

  // Raw path: the line from open to close, the factor's intraday bridge and the instrument's own.
  const double factorSigma = info.factor.key != 0 ? info.beta * info.factor.sigma : 0.0;
  const double daySigma = std::max(1e-4, std::sqrt(factorSigma * factorSigma + info.idioSigma * info.idioSigma));
  const double rho = std::min(1.0, factorSigma / daySigma);
  const double ownWeight = std::sqrt(std::max(0.0, 1 - rho * rho));
  const double scale = input.base * daySigma * 0.8;
  thread_local std::vector<double> raw;
  raw.resize(n);
  double own = 0;
  const double ownStep = 1.0 / std::sqrt(static_cast<double>(n));
  std::size_t t = 0;
  for (std::size_t j = 0; j < minutes; ++j) {
    for (std::uint32_t k = 0; k < counts[j]; ++k, ++t) {
      own += ownStep * rng.Normal();
      out->minute[t] = static_cast<std::uint16_t>(j);
      out->second[t] = static_cast<std::uint8_t>(j == 0 && k == 0 ? 0 : (k + 1) * 59 / (counts[j] + 1));
      const double u = static_cast<double>(t) / static_cast<double>(n - 1);
      raw[t] = input.open + (static_cast<double>(input.close) - input.open) * u +
               scale * (rho * (common.empty() ? 0.0 : common[j]) + ownWeight * (own - 0.0));
    }
  }
  // The own bridge: remove the walk's end, so that it is 0 at both ends.
  for (std::size_t i = 0; i < n; ++i) {
    raw[i] -= scale * ownWeight * own * static_cast<double>(i) / static_cast<double>(n - 1);
  }
  thread_local std::vector<std::uint32_t> prices;
  FitPath(&raw, input.open, input.high, input.low, input.close, info.tick, &prices);

  // Volumes: whole lots, more at the open and the close, the opening auction larger.
  const double lot = info.lotSize;
  const double lots = std::floor(input.volume / lot + 0.5);
  thread_local std::vector<double> weights;
  weights.resize(n);
  double weightSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2.0 * out->minute[i] / static_cast<double>(minutes) - 1.0;
    const double u = static_cast<double>(rng.Next() >> 11) * 0x1.0p-53;
    weights[i] = (1.0 + 1.5 * x * x) * (0.2 + 1.6 * u * u) * (i == 0 ? 8.0 : 1.0);
    weightSum += weights[i];
  }
  const double spare = std::max(0.0, lots - static_cast<double>(n));
  TiltTowardsAverage(prices, input, info.priceDivisor, lots, spare, &weights);
  double given = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double extra = std::floor(spare * weights[i] / weightSum);
    given += 1 + extra;
    out->trades[i].volume = static_cast<float>((1 + extra) * lot);
  }
  out->trades[0].volume = static_cast<float>((static_cast<double>(out->trades[0].volume) / lot + (lots - given)) * lot);
  for (std::size_t i = 0; i < n; ++i) {
    TradeRecord& trade = out->trades[i];
    trade.time = out->minuteStamps[out->minute[i]];
    trade.price = prices[i];
  }
  FinishFullPath(info, category, HashOf({seed, info.key, input.day, kPathTag + 1}), out, light);
}

}  // namespace detail

double MarketModel::Impl::FactorLocked(int factor, std::int64_t ordinal) const {
  if (factor < 0 || static_cast<std::size_t>(factor) >= factors.size() || ordinal < 0) return 0;
  Factor& f = factors[static_cast<std::size_t>(factor)];
  while (static_cast<std::int64_t>(f.values.size()) <= ordinal) {
    const std::int64_t k = static_cast<std::int64_t>(f.values.size());
    const double previous = f.values.empty() ? 0.0 : f.values.back();
    Rng rng(HashOf({seed, f.shape.key, static_cast<std::uint64_t>(k), kDayTag}));
    f.values.push_back(previous * (1 - f.shape.reversion) + f.shape.sigma * rng.Normal());
  }
  return f.values[static_cast<std::size_t>(ordinal)] +
         f.shape.amplitude * std::sin(kTwoPi * static_cast<double>(ordinal) / f.shape.period + f.shape.phase);
}

DaySummary MarketModel::Impl::FullDayLocked(const InstrumentInfo& info, std::int64_t ordinal,
                                            const DaySummary* previous) const {
  if (info.sort == Sort::kIndex) {
    // Each member's chain keeps its own summary: the references stay valid while the others'
    // chains grow.
    std::vector<const DaySummary*> memberDays(info.members.size(), nullptr);
    for (std::size_t k = 0; k < info.members.size(); ++k) {
      const InstrumentInfo* member = Info(info.members[k].first, info.members[k].second);
      if (member == nullptr || ordinal < member->firstOrdinal || ordinal > member->lastOrdinal) continue;
      memberDays[k] = &SummaryLocked(*member, ordinal);
    }
    return IndexDay(info, ordinal, previous, memberDays.data());
  }
  return FullDay(info, ordinal, previous, FactsLocked(info, ordinal));
}

DaySummary MarketModel::Impl::IndexDay(const InstrumentInfo& info, std::int64_t ordinal, const DaySummary* previous,
                                       const DaySummary* const* memberDays, BridgeMemo* bridges) const {
  const CategoryInfo& category = Category(info);
  const std::size_t minutes = category.minutes.size();
  const std::int64_t dayNumber = DayOfOrdinal(ordinal);
  const PackedTime day = DateOfDayNumber(dayNumber);
  DaySummary summary;
  summary.anchorFactor = previous == nullptr ? 1 : previous->anchorFactor;
  summary.totalShares = previous == nullptr ? info.totalShares0 : previous->totalShares;
  summary.prevClose = previous == nullptr ? static_cast<std::uint32_t>(info.anchor) : previous->close;
  summary.prevSettlement = summary.prevClose;
  summary.base = summary.prevClose;
  double sB = 0, sO = 0, sC = 0, sH = 0, sL = 0, sCommon = 0, volume = 0, turnover = 0;
  std::uint64_t factorKey = 0;
  for (std::size_t k = 0; k < info.members.size(); ++k) {
    const InstrumentInfo* member = Info(info.members[k].first, info.members[k].second);
    if (member == nullptr || ordinal < member->firstOrdinal || ordinal > member->lastOrdinal) continue;
    const DaySummary& d = *memberDays[k];
    const double s = info.weights[k];
    const double top = std::max(d.open, d.close), bottom = std::min(d.open, d.close);
    sB += s * d.base;
    sO += s * d.open;
    sC += s * d.close;
    sH += s * (top + kIndexExcursion * (d.high - top));
    sL += s * (bottom - kIndexExcursion * (bottom - d.low));
    // The part of the members' intraday paths their factor moves (GenerateFullPath's scale x rho).
    sCommon += s * d.base * 0.8 * member->beta * member->factor.sigma;
    factorKey = member->factor.key;
    volume += d.volume;
    turnover += d.turnover;
  }
  const double base = summary.base;
  if (sB <= 0 || minutes == 0) {
    summary.open = summary.high = summary.low = summary.close = summary.settlement = summary.base;
    return summary;
  }
  summary.open = static_cast<std::uint32_t>(std::max(1.0, std::floor(base * sO / sB + 0.5)));
  summary.close = static_cast<std::uint32_t>(std::max(1.0, std::floor(base * sC / sB + 0.5)));
  const std::uint32_t top = std::max(summary.open, summary.close), bottom = std::min(summary.open, summary.close);
  // The day's range: the line from open to close with the factor's intraday bridge, which the
  // members share (their own wanders cancel out in the sum), and a little of their own ranges.
  std::vector<double> made;
  if (bridges == nullptr) made = CommonBridge(seed, factorKey, day, minutes);
  const std::vector<double>& bridge = bridges == nullptr ? made : bridges->Get(seed, factorKey, day, minutes);
  double high = top, low = bottom;
  for (std::size_t j = 0; j < minutes; ++j) {
    const double u = static_cast<double>(j + 1) / static_cast<double>(minutes);
    const double at = summary.open + (static_cast<double>(summary.close) - summary.open) * u + base * sCommon / sB * bridge[j];
    high = std::max(high, at);
    low = std::min(low, at);
  }
  const double ownHigh = base * sH / sB - top, ownLow = bottom - base * sL / sB;
  summary.high = std::max(top, static_cast<std::uint32_t>(std::floor(high + 0.15 * std::max(0.0, ownHigh) + 0.5)));
  summary.low = std::min(bottom, static_cast<std::uint32_t>(std::max(1.0, std::floor(low - 0.15 * std::max(0.0, ownLow) + 0.5))));
  if (minutes < 3) {
    summary.high = top;
    summary.low = bottom;
  }
  summary.settlement = summary.close;
  summary.volume = volume;
  summary.turnover = turnover;
  return summary;
}

MarketModel::Impl::DayFacts MarketModel::Impl::FactsLocked(const InstrumentInfo& info, std::int64_t ordinal) const {
  DayFacts facts;
  facts.dayNumber = DayOfOrdinal(ordinal);
  facts.day = DateOfDayNumber(facts.dayNumber);
  facts.factor = FactorLocked(info.factorIndex, ordinal);
  facts.event = EventOn(info, facts.dayNumber);
  return facts;
}

DaySummary MarketModel::Impl::FullDay(const InstrumentInfo& info, std::int64_t ordinal, const DaySummary* previous,
                                      const DayFacts& facts, LogMemo* anchorLog, WeightRecord* eventOut) const {
  const CategoryInfo& category = Category(info);
  const std::size_t minutes = category.minutes.size();
  const std::int64_t dayNumber = facts.dayNumber;
  const PackedTime day = facts.day;
  const double factor = facts.factor;
  DaySummary summary;
  summary.anchorFactor = previous == nullptr ? 1 : previous->anchorFactor;
  summary.totalShares = previous == nullptr ? info.totalShares0 : previous->totalShares;

  const std::uint32_t tick = info.tick;
  const double years = info.expiryDay > 0 ? std::max(0.0, static_cast<double>(info.expiryDay - dayNumber) / 365.0) : 0.0;
  const double ownCycle = info.cycleAmplitude * std::sin(kTwoPi * static_cast<double>(ordinal) / info.cyclePeriod + info.cyclePhase);
  // The base level follows half of each ex-rights gap: a price fills the rest of it over months.
  auto level = [&](double anchorFactor, double state) {
    double logFactor;
    if (anchorLog == nullptr) {
      logFactor = std::log(anchorFactor);
    } else {
      if (anchorLog->of != anchorFactor) *anchorLog = LogMemo{anchorFactor, std::log(anchorFactor)};
      logFactor = anchorLog->value;
    }
    return info.logAnchor + 0.5 * logFactor + info.beta * factor + state + ownCycle + info.carry * years;
  };
  Rng rng(HashOf({seed, info.key, day, kDayTag}));
  double state = previous == nullptr ? 0.0 : previous->state;
  if (previous == nullptr) {
    summary.prevClose = static_cast<std::uint32_t>(std::max<double>(tick, RoundTick(std::exp(level(1, 0)), tick)));
    summary.prevSettlement = summary.prevClose;
  } else {
    summary.prevClose = previous->close;
    summary.prevSettlement = previous->settlement;
  }
  summary.base = summary.prevClose;
  if (facts.event) {
    const WeightRecord event = MakeEvent(info, day, summary.prevClose, summary.totalShares);
    if (eventOut != nullptr) *eventOut = event;
    summary.base = ExRightsPrice(summary.prevClose, event);
    summary.anchorFactor *= static_cast<double>(summary.base) / static_cast<double>(summary.prevClose);
    summary.totalShares = event.totalShares;
  }
  const double base = summary.base;
  const std::uint32_t limitLow = static_cast<std::uint32_t>(std::max<double>(tick, CeilTick(base * (1 - info.limit), tick)));
  const std::uint32_t limitHigh = static_cast<std::uint32_t>(std::max<double>(limitLow + tick, FloorTick(base * (1 + info.limit), tick)));

  state = state * (1 - info.idioReversion) + info.idioSigma * rng.Normal();
  summary.state = state;
  const double factorSigma = info.factor.key != 0 ? info.beta * info.factor.sigma : 0.0;
  const double daySigma = std::max(1e-4, std::sqrt(factorSigma * factorSigma + info.idioSigma * info.idioSigma));
  summary.close = Clamp(RoundTick(std::exp(level(summary.anchorFactor, state)), tick), limitLow, limitHigh);
  const double move = std::log(summary.close / base);
  summary.open = Clamp(RoundTick(base * std::exp(0.3 * move + 0.3 * daySigma * rng.Normal()), tick), limitLow, limitHigh);
  const std::uint32_t top = std::max(summary.open, summary.close), bottom = std::min(summary.open, summary.close);
  summary.high = std::max(top, Clamp(CeilTick(top * std::exp(0.55 * daySigma * std::fabs(rng.Normal())), tick), limitLow, limitHigh));
  summary.low = std::min(bottom, Clamp(FloorTick(bottom * std::exp(-0.55 * daySigma * std::fabs(rng.Normal())), tick), limitLow, limitHigh));
  if (minutes < 3) {
    summary.high = top;
    summary.low = bottom;
  }

  // Volume: the shares that trade (futures: the open interest) at the instrument's pace, more
  // on a day that moves.
  const double activity = std::exp(0.35 * rng.Normal()) * (1 + 25 * std::fabs(move));
  double shares;
  const double previousInterest = previous == nullptr ? 0.0 : previous->openInterest;
  if (info.sort == Sort::kFutures) {
    shares = (previousInterest + 0.1 * info.floatShares * LifeShape(info, ordinal)) * info.turnoverRate * activity;
  } else {
    shares = info.floatShares * info.turnoverRate * activity;
  }
  const double lot = info.lotSize;
  const double minimumLots = 3.0 * static_cast<double>(minutes) + 1;
  summary.volume = minutes == 0 ? 0.0 : std::max(minimumLots, std::floor(shares / lot + 0.5)) * lot;
  const double typical = (static_cast<double>(summary.open) + summary.high + summary.low + summary.close) / 4.0;
  // The day's average price lies within its range, as the average of its trades does.
  const double average = std::clamp(typical * (1 + 0.002 * rng.Normal()), static_cast<double>(summary.low),
                                    static_cast<double>(summary.high));
  summary.turnover = summary.volume * average / info.priceDivisor;
  summary.settlement = summary.close;
  summary.openInterest = 0;
  if (info.futuresLike) {
    const double weighted = (static_cast<double>(summary.open) + summary.high + summary.low + 2.0 * summary.close) / 5.0;
    summary.settlement = std::clamp(static_cast<std::uint32_t>(RoundTick(weighted, tick)), summary.low, summary.high);
    const double target = info.floatShares * LifeShape(info, ordinal);
    const double half = std::floor(summary.volume / 2);
    const double change = std::clamp(std::floor(0.12 * (target - previousInterest) + 0.02 * summary.volume * rng.Normal() + 0.5),
                                     -half, half);
    summary.openInterest = static_cast<double>(static_cast<float>(std::max(0.0, previousInterest + change)));
  }
  if (minutes == 0) {
    summary.open = summary.high = summary.low = summary.close = summary.settlement = summary.base;
    summary.openInterest = previousInterest;
  }
  return summary;
}

std::shared_ptr<const DayPath> MarketModel::Impl::IndexPath(const InstrumentInfo& info, std::int64_t ordinal,
                                                           bool cache) const {
  const PathKey key{info.market, info.index, ordinal};
  EnsureIndexHistory(info, ordinal);
  DayInput input;
  std::promise<std::shared_ptr<const DayPath>> making;
  std::unique_lock<std::mutex> lock(mutex);
  for (auto it = indexPaths.begin(); it != indexPaths.end(); ++it) {
    if (it->first == key) {
      indexPaths.splice(indexPaths.begin(), indexPaths, it);
      return indexPaths.front().second;
    }
  }
  // Another thread making the same day: its path, not a second making.
  if (const auto made = indexPathsMaking.find(key); made != indexPathsMaking.end()) {
    const std::shared_future<std::shared_ptr<const DayPath>> awaited = made->second;
    lock.unlock();
    return awaited.get();
  }
  indexPathsMaking.emplace(key, making.get_future().share());
  input = InputLocked(info, ordinal);
  lock.unlock();
  const std::shared_ptr<const DayPath> path = MakeIndexPath(info, ordinal, input);
  lock.lock();
  if (cache) {
    constexpr std::size_t kIndexPaths = 48;
    indexPaths.emplace_front(key, path);
    if (indexPaths.size() > kIndexPaths) indexPaths.pop_back();
  }
  indexPathsMaking.erase(key);
  lock.unlock();
  making.set_value(path);
  return path;
}

std::shared_ptr<const DayPath> MarketModel::Impl::MakeIndexPath(const InstrumentInfo& info, std::int64_t ordinal,
                                                               const DayInput& input) const {
  const CategoryInfo& category = Category(info);
  const std::size_t minutes = category.minutes.size();
  auto path = std::make_shared<DayPath>();
  path->input = input;
  if (minutes == 0 || input.base == 0) return path;
  MinuteStamps(input.day, category, &path->minuteStamps);

  // The index's ticks: the opening one, then two a minute.
  std::vector<std::int32_t> moments;
  for (std::size_t j = 0; j < minutes; ++j) {
    if (j == 0) {
      moments.push_back(category.minuteStarts[0]);
      path->minute.push_back(0);
      path->second.push_back(0);
    }
    for (const int second : {25, 55}) {
      moments.push_back(category.minuteStarts[j] + second);
      path->minute.push_back(static_cast<std::uint16_t>(j));
      path->second.push_back(static_cast<std::uint8_t>(second));
    }
  }
  const std::size_t n = moments.size();
  // Each member's price at every tick and the volume it traded since the tick before, made on
  // several threads (thousands of members' trades of the day); then summed in member order, as
  // the weighted sums have always been added up.
  struct MemberTicks {
    bool traded = false;
    double base = 0;
    std::vector<std::uint32_t> price;
    std::vector<double> volume;
  };
  std::vector<MemberTicks> ticks(info.members.size());
  const auto memberWork = [&](std::size_t k, DayPath* light) {
    const InstrumentInfo* member = Info(info.members[k].first, info.members[k].second);
    if (member == nullptr || ordinal < member->firstOrdinal || ordinal > member->lastOrdinal || !member->realistic) return;
    // The member's trades as its own path has them, without the aggregates the index does not use.
    DayInput memberInput;
    {
      std::lock_guard<std::mutex> lock(mutex);
      memberInput = InputLocked(*member, ordinal);
    }
    const CategoryInfo& memberCategory = Category(*member);
    GenerateFullPath(seed, *member, memberCategory, memberInput,
                     CommonBridge(seed, member->factor.key, input.day, memberCategory.minutes.size()), light, true);
    const DayPath* memberPath = light;
    if (memberPath->size() == 0) return;
    MemberTicks& own = ticks[k];
    own.traded = true;
    own.base = memberPath->input.base;
    own.price.resize(n);
    own.volume.resize(n);
    std::size_t t = 0;
    std::uint32_t price = memberPath->trades.front().price;
    double lastVolume = 0;
    for (std::size_t i = 0; i < n; ++i) {
      while (t < memberPath->size() && memberPath->moment[t] <= moments[i]) {
        price = memberPath->trades[t].price;
        ++t;
      }
      // Trades after the last tick (none with the sessions the universe has) count in it.
      if (i + 1 == n) t = memberPath->size();
      const double cum = t == 0 ? 0.0 : memberPath->cumVolume[t - 1];
      own.volume[i] = cum - lastVolume;
      lastVolume = cum;
      own.price[i] = price;
    }
  };
  constexpr std::size_t kThreadedMembers = 64;
  constexpr std::size_t kMemberChunk = 16;
  const unsigned threads = info.members.size() < kThreadedMembers
                               ? 1u
                               : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxIndexPathThreads);
  std::atomic<std::size_t> next{0};
  const auto worker = [&] {
    DayPath light;
    for (std::size_t from; (from = next.fetch_add(kMemberChunk, std::memory_order_relaxed)) < ticks.size();) {
      for (std::size_t k = from; k < std::min(ticks.size(), from + kMemberChunk); ++k) memberWork(k, &light);
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned w = 1; w < threads; ++w) helpers.emplace_back(worker);
  worker();
  for (std::thread& helper : helpers) helper.join();

  std::vector<double> sums(n, 0.0), volumes(n, 0.0);
  double sB = 0;
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    const MemberTicks& own = ticks[k];
    if (!own.traded) continue;
    const double s = info.weights[k];
    sB += s * own.base;
    for (std::size_t i = 0; i < n; ++i) {
      volumes[i] += own.volume[i];
      sums[i] += s * own.price[i];
    }
  }
  if (sB <= 0) return path;
  std::vector<double> raw(n);
  for (std::size_t i = 0; i < n; ++i) raw[i] = input.base * sums[i] / sB;
  std::vector<std::uint32_t> prices;
  FitPath(&raw, input.open, input.high, input.low, input.close, 1, &prices);
  path->trades.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    TradeRecord& trade = path->trades[i];
    trade.time = path->minuteStamps[path->minute[i]];
    trade.price = prices[i];
    trade.volume = static_cast<float>(volumes[i]);
  }
  FinishFullPath(info, category, HashOf({seed, info.key, input.day, kPathTag + 1}), path.get());
  return path;
}

}  // namespace zuvo::model
