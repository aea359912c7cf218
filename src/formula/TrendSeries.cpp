// SAR's windows and steps, ZIG's turning-point walk and values, the signal counts.
#include "formula/TrendSeries.h"

#include "core/GuardedAlloc.h"
#include "formula/FunctionSupport.h"

#include <algorithm>

namespace {

double ScaledPrice(std::uint32_t raw, double divisor) { return static_cast<double>(raw) / divisor; }

}  // namespace

// ---- SAR windows ----------------------------------------------------------------------------------

std::uint32_t SarWindowLength(double n) {
  if (!(n > 0.0)) return 0;
  const std::int32_t whole = TruncateToInt32(n);
  return whole < 1 ? 0 : static_cast<std::uint32_t>(whole);
}

void SarWindows::Deque::Grow() {
  const std::uint32_t capacity = static_cast<std::uint32_t>(values_.size());
  const std::uint32_t grown = capacity == 0 ? 16 : capacity * 2;
  std::vector<std::uint32_t> bars(grown);
  std::vector<std::uint32_t> values(grown);
  const std::uint32_t held = tail_ - head_;
  for (std::uint32_t k = 0; k < held; ++k) {
    bars[k] = bars_[(head_ + k) & mask_];
    values[k] = values_[(head_ + k) & mask_];
  }
  bars_.swap(bars);
  values_.swap(values);
  mask_ = grown - 1;
  head_ = 0;
  tail_ = held;
}

void SarWindows::Deque::Push(std::uint32_t bar, std::uint32_t value, std::uint32_t n, bool highest) {
  // Values the new one dominates can never be the extreme again.
  while (tail_ != head_) {
    const std::uint32_t back = values_[(tail_ - 1) & mask_];
    if (highest ? back > value : back < value) break;
    --tail_;
  }
  if (tail_ - head_ == values_.size()) Grow();
  bars_[tail_ & mask_] = bar;
  values_[tail_ & mask_] = value;
  ++tail_;
  // The window of bar `bar` is bar - n + 1 .. bar.
  while (std::uint64_t{bars_[head_ & mask_]} + n <= bar) ++head_;
}

void SarWindows::Rebuild(const ChartBar* bars, std::uint32_t i, std::uint32_t n) {
  highs_.Clear();
  lows_.Clear();
  const std::uint32_t start = i > n ? i - n : 0;
  for (std::uint32_t j = start; j < i; ++j) {
    highs_.Push(j, bars[j].high, n, true);
    lows_.Push(j, bars[j].low, n, false);
  }
  if (i >= 1) {
    previousHigh_ = highs_.Front();
    previousLow_ = lows_.Front();
  }
  highs_.Push(i, bars[i].high, n, true);
  lows_.Push(i, bars[i].low, n, false);
  if (i >= 1 && i < n) {
    fromOneHigh_ = bars[1].high;
    fromOneLow_ = bars[1].low;
    for (std::uint32_t j = 2; j <= i; ++j) {
      fromOneHigh_ = std::max(fromOneHigh_, bars[j].high);
      fromOneLow_ = std::min(fromOneLow_, bars[j].low);
    }
  }
  n_ = n;
  valid_ = true;
}

void SarWindows::Advance(const ChartBar* bars, std::uint32_t i) {
  previousHigh_ = highs_.Front();
  previousLow_ = lows_.Front();
  highs_.Push(i, bars[i].high, n_, true);
  lows_.Push(i, bars[i].low, n_, false);
  if (i < n_) {
    if (i == 1) {
      fromOneHigh_ = bars[1].high;
      fromOneLow_ = bars[1].low;
    } else {
      fromOneHigh_ = std::max(fromOneHigh_, bars[i].high);
      fromOneLow_ = std::min(fromOneLow_, bars[i].low);
    }
  }
}

void SarWindows::Collect(const ChartBar* bars, std::uint32_t i) {
  if (i == 0) {
    extremes_ = {bars[0].low, bars[0].high, bars[0].low, bars[0].high};
    return;
  }
  extremes_.lowestLow = previousLow_;
  extremes_.highestHigh = previousHigh_;
  // The extreme-point window is bars 1 .. i while the window still reaches bar 0, then the last n.
  if (i < n_) {
    extremes_.extremeLow = fromOneLow_;
    extremes_.extremeHigh = fromOneHigh_;
  } else {
    extremes_.extremeLow = lows_.Front();
    extremes_.extremeHigh = highs_.Front();
  }
}

const SarExtremes& SarWindows::Seek(const ChartBar* bars, std::uint32_t i, std::uint32_t n) {
  if (valid_ && n == n_ && i == next_ && i > 0) {
    Advance(bars, i);
  } else {
    Rebuild(bars, i, n);
  }
  next_ = i + 1;
  Collect(bars, i);
  return extremes_;
}

SarExtremes ScanSarExtremes(const ChartBar* bars, std::uint32_t i, std::uint32_t n) {
  const std::uint32_t s = i > n ? i - n : 0;
  const std::uint32_t e = i > 0 ? i - 1 : 0;
  const std::uint32_t from = std::min(s + 1, i);
  SarExtremes x{bars[s].low, bars[s].high, bars[from].low, bars[from].high};
  for (std::uint32_t j = s + 1; j <= e; ++j) {
    x.lowestLow = std::min(x.lowestLow, bars[j].low);
    x.highestHigh = std::max(x.highestHigh, bars[j].high);
  }
  for (std::uint32_t j = from + 1; j <= i; ++j) {
    x.extremeLow = std::min(x.extremeLow, bars[j].low);
    x.extremeHigh = std::max(x.extremeHigh, bars[j].high);
  }
  return x;
}

// ---- SAR steps --------------------------------------------------------------------------------------

namespace {

// A raised factor, capped only when raised.
double Raise(double factor, double step, double limit) { return std::min(factor + step, limit); }

// The factor raised when `raise` holds, else kept: chosen by index, since a branch on the bars'
// prices is taken at random.
double RaiseWhen(bool raise, double factor, double step, double limit) {
  const double choices[2] = {factor, Raise(factor, step, limit)};
  return choices[raise ? 1 : 0];
}

double ParabolicStep(const ChartBar* bars, double divisor, std::uint32_t i, std::uint32_t n, double step,
                     double limit, const SarExtremes& x, SarState& trend) {
  const ChartBar& bar = bars[i];
  std::int32_t state = trend.state;
  if (state != 2 && state != -2 && state != 1 && state != -1) {
    // A fresh start from the window: falling when its last close is below its first open.
    const std::uint32_t s = i > n ? i - n : 0;
    const std::uint32_t e = i > 0 ? i - 1 : 0;
    state = bars[e].close < bars[s].open ? -1 : 1;
  }
  // Each price is divided only where the state reads it.
  SarState next;
  switch (state) {
    case 1:
      next.stop = ScaledPrice(x.lowestLow, divisor);
      if (ScaledPrice(bar.low, divisor) >= next.stop) {
        next.state = 2;
        next.factor = std::min(step, limit);
        next.extreme = ScaledPrice(x.extremeHigh, divisor);
      } else {
        next.state = -1;
      }
      break;
    case -1:
      next.stop = ScaledPrice(x.highestHigh, divisor);
      if (ScaledPrice(bar.high, divisor) > next.stop) {
        next.state = 1;
      } else {
        next.state = -2;
        next.factor = std::min(step, limit);
        next.extreme = ScaledPrice(x.extremeLow, divisor);
      }
      break;
    case 2: {
      next.stop = trend.stop + (trend.extreme - trend.stop) * trend.factor;
      if (next.stop <= ScaledPrice(bar.low, divisor)) {
        next.state = 2;
        next.factor = RaiseWhen(ScaledPrice(bar.high, divisor) > trend.extreme, trend.factor, step, limit);
        next.extreme = ScaledPrice(x.extremeHigh, divisor);
      } else {
        next.state = -1;
      }
      break;
    }
    default: {  // -2
      next.stop = trend.stop + (trend.extreme - trend.stop) * trend.factor;
      if (ScaledPrice(bar.high, divisor) > next.stop) {
        next.state = 1;
      } else {
        next.state = -2;
        next.factor = RaiseWhen(ScaledPrice(bar.low, divisor) < trend.extreme, trend.factor, step, limit);
        next.extreme = ScaledPrice(x.extremeLow, divisor);
      }
      break;
    }
  }
  trend = next;
  return next.stop;
}

double ZuvoStep(const ChartBar* bars, double divisor, std::uint32_t i, std::uint32_t n, double step, double limit,
                const SarExtremes& x, SarState& trend) {
  const double close = ScaledPrice(bars[i].close, divisor);
  const double first = std::min(step, limit);
  // Each extreme is divided only where the state reads it.
  SarState next;
  switch (trend.state) {
    case 1: {
      const double lowest = ScaledPrice(x.lowestLow, divisor);
      next.factor = first;
      next.stop = lowest + (ScaledPrice(x.highestHigh, divisor) - lowest) * next.factor;
      next.state = next.stop <= close ? 2 : -1;
      break;
    }
    case -1: {
      const double highest = ScaledPrice(x.highestHigh, divisor);
      next.factor = first;
      next.stop = highest + (ScaledPrice(x.lowestLow, divisor) - highest) * next.factor;
      next.state = close <= next.stop ? -2 : 1;
      break;
    }
    case 2: {
      next.factor = RaiseWhen(i == 0 || bars[i - 1].high < bars[i].high, trend.factor, step, limit);
      next.stop = trend.stop + (ScaledPrice(x.highestHigh, divisor) - trend.stop) * next.factor;
      next.state = next.stop <= close ? 2 : -1;
      break;
    }
    case -2: {
      next.factor = RaiseWhen(i == 0 || bars[i].low < bars[i - 1].low, trend.factor, step, limit);
      next.stop = trend.stop + (ScaledPrice(x.lowestLow, divisor) - trend.stop) * next.factor;
      next.state = close <= next.stop ? -2 : 1;
      break;
    }
    default: {
      const double lowest = ScaledPrice(x.lowestLow, divisor);
      const double highest = ScaledPrice(x.highestHigh, divisor);
      const std::uint32_t s = i > n ? i - n : 0;
      const std::uint32_t e = i > 0 ? i - 1 : 0;
      next.factor = first;
      if (bars[e].close < bars[s].open) {
        next.stop = highest + (lowest - highest) * next.factor;
        next.state = close > next.stop ? 1 : -2;
      } else {
        next.stop = lowest + (highest - lowest) * next.factor;
        next.state = close >= next.stop ? 2 : -1;
      }
      break;
    }
  }
  trend = next;
  return next.stop;
}

}  // namespace

double SarStep(SarMethod method, const ChartBar* bars, std::uint32_t divisor, std::uint32_t i, std::uint32_t n,
               double s, double m, const SarExtremes& extremes, SarState& trend) {
  const double d = static_cast<double>(divisor);
  const double step = s * 0.01;
  const double limit = m * 0.01;
  return method == SarMethod::kParabolic ? ParabolicStep(bars, d, i, n, step, limit, extremes, trend)
                                         : ZuvoStep(bars, d, i, n, step, limit, extremes, trend);
}

namespace {

// Sliding extremes of a constant width n over one field of the bars, visited in ascending order
// from a multiple of n (van Herk / Gil-Werman): the bars are cut into blocks of n; the extreme of
// the window ending at bar j is the extreme of the suffix of the previous block from j - n + 1
// and the prefix of j's block up to j. Each bar costs two comparisons and no branch on the data.
template <bool highest>
class BlockExtremes {
 public:
  BlockExtremes(const ChartBar* bars, std::uint32_t ChartBar::*field, std::uint32_t n, std::uint32_t end)
      : bars_(bars), field_(field), n_(n), end_(end), previous_(n + 1, Identity()), current_(n + 1, Identity()) {}

  // The extreme of bars max(0, j - n + 1) .. j; j is the bar after the last one asked for, the
  // first one a multiple of n.
  std::uint32_t Next(std::uint32_t j) {
    if (offset_ == n_ || first_) {
      if (!first_) previous_.swap(current_);
      first_ = false;
      offset_ = 0;
      // The suffixes of the block that starts at j (cut at the end of the bars).
      const std::uint32_t last = std::min<std::uint64_t>(std::uint64_t{j} + n_, end_) - j;
      std::uint32_t extreme = Identity();
      for (std::uint32_t t = last; t-- > 0;) {
        extreme = Combine(extreme, bars_[j + t].*field_);
        current_[t] = extreme;
      }
      prefix_ = Identity();
    }
    prefix_ = Combine(prefix_, bars_[j].*field_);
    return Combine(previous_[++offset_], prefix_);
  }

 private:
  static constexpr std::uint32_t Identity() { return highest ? 0u : 0xFFFFFFFFu; }
  static std::uint32_t Combine(std::uint32_t a, std::uint32_t b) { return highest ? std::max(a, b) : std::min(a, b); }

  const ChartBar* bars_;
  std::uint32_t ChartBar::*field_;
  std::uint32_t n_;
  std::uint32_t end_;
  // Suffix extremes by offset in the block; slot n stays the identity (the window then lies
  // in the current block alone).
  std::vector<std::uint32_t> previous_;
  std::vector<std::uint32_t> current_;
  std::uint32_t prefix_ = 0;
  std::uint32_t offset_ = 0;
  bool first_ = true;
};

// Blocks wider than this keep two arrays of n values: the deque does the work instead.
constexpr std::uint32_t kBlockWindowLimit = 1u << 16;

}  // namespace

double RunSarConstant(SarMethod method, const ChartBar* bars, std::uint32_t divisor, std::uint32_t from,
                      std::uint32_t to, const SarArguments& arguments, SarState& trend, double* out,
                      std::uint32_t saveAt, SarState* saved) {
  const std::uint32_t n = SarWindowLength(arguments.n);
  if (n == 0 || n > kBlockWindowLimit) {
    SarWindows windows;
    return RunSar(method, bars, divisor, from, to, [&arguments](std::uint32_t) { return arguments; }, trend, windows,
                  out, saveAt, saved);
  }
  if (from >= to) return 0.0;
  const double d = static_cast<double>(divisor);
  const double step = arguments.s * 0.01;
  const double limit = arguments.m * 0.01;
  // The windows of bar from - 1 reach back to from - n: start at the block holding that bar.
  const std::uint32_t origin = from > n ? (from - n) / n * n : 0;
  BlockExtremes<true> highs(bars, &ChartBar::high, n, to);
  BlockExtremes<false> lows(bars, &ChartBar::low, n, to);
  std::uint32_t previousHigh = 0;
  std::uint32_t previousLow = 0;
  std::uint32_t fromOneHigh = 0;
  std::uint32_t fromOneLow = 0;
  double stop = 0.0;
  for (std::uint32_t i = origin; i < to; ++i) {
    const std::uint32_t high = highs.Next(i);
    const std::uint32_t low = lows.Next(i);
    if (i >= 1 && i < n) {
      fromOneHigh = i == 1 ? bars[1].high : std::max(fromOneHigh, bars[i].high);
      fromOneLow = i == 1 ? bars[1].low : std::min(fromOneLow, bars[i].low);
    }
    if (i >= from) {
      if (i == saveAt && saved) *saved = trend;
      SarExtremes x;
      if (i == 0) {
        x = {bars[0].low, bars[0].high, bars[0].low, bars[0].high};
      } else if (i < n) {
        x = {previousLow, previousHigh, fromOneLow, fromOneHigh};
      } else {
        x = {previousLow, previousHigh, low, high};
      }
      stop = method == SarMethod::kParabolic ? ParabolicStep(bars, d, i, n, step, limit, x, trend)
                                             : ZuvoStep(bars, d, i, n, step, limit, x, trend);
      if (out) out[i] = stop;
    }
    previousHigh = high;
    previousLow = low;
  }
  return stop;
}

// ---- ZIG ------------------------------------------------------------------------------------------

std::uint32_t ZigKind(double k) {
  const double rounded = k + 0.5;
  if (!(rounded == rounded)) return 3;
  const std::int32_t kind = TruncateToInt32(rounded);
  return kind < 0 || kind > 4 ? 3 : static_cast<std::uint32_t>(kind);
}

namespace {

std::uint32_t PriceByKind(const ChartBar& bar, std::uint32_t kind) {
  switch (kind) {
    case 0: return bar.open;
    case 1: return bar.high;
    case 2: return bar.low;
    default: return bar.close;
  }
}

// The walk over bars 0 .. count - 1 (count >= 3): sink.Append(point) adds a point,
// sink.MoveLast(point) replaces the last one.
template <typename Sink>
void WalkZig(const ChartBar* bars, std::uint32_t count, std::uint32_t kind, double threshold, Sink& sink) {
  ZigPoint a;
  ZigPoint b;
  if (kind == 4) {
    if (bars[1].close < bars[0].close) {
      a = {0, bars[0].high};
      b = {1, bars[1].low};
    } else {
      a = {0, bars[0].low};
      b = {1, bars[1].high};
    }
  } else {
    a = {0, PriceByKind(bars[0], kind)};
    b = {1, PriceByKind(bars[1], kind)};
  }
  sink.Append(a);
  sink.Append(b);
  const std::uint32_t last = count - 1;
  for (std::uint32_t i = 2; i <= last; ++i) {
    // The closes decide the leg's direction, whatever the kind.
    const bool rising = bars[a.bar].close <= bars[b.bar].close;
    const ChartBar& bar = bars[i];
    const std::uint32_t test = kind == 4 ? (rising ? bar.low : bar.high) : PriceByKind(bar, kind);
    const std::uint32_t extreme = kind == 4 ? (rising ? bar.high : bar.low) : PriceByKind(bar, kind);
    // In double: a test price beyond B must not wrap, and a zero price makes no turn.
    bool turn = false;
    if (b.price != 0) {
      const double pb = static_cast<double>(b.price);
      const double pt = static_cast<double>(test);
      turn = rising ? (pb - pt) / pb >= threshold : (pt - pb) / pb >= threshold;
    }
    if (turn) {
      a = b;
      b = {i, test};
      sink.Append(b);
      continue;
    }
    const bool reached = rising ? extreme >= b.price : extreme <= b.price;
    if (i == last && !reached) {
      // The last bar stays short of the leg's extreme: it ends the line.
      a = b;
      b = {i, test};
      sink.Append(b);
    } else if (reached) {
      b = {i, extreme};
      sink.MoveLast(b);
    }
  }
}

struct CountingSink {
  std::uint64_t count = 0;
  void Append(const ZigPoint&) { ++count; }
  void MoveLast(const ZigPoint&) {}
};

struct FillingSink {
  ZigPoint* points;
  std::uint64_t count = 0;
  void Append(const ZigPoint& p) { points[count++] = p; }
  void MoveLast(const ZigPoint& p) { points[count - 1] = p; }
};

double Interpolate(const ZigPoint& p, const ZigPoint& q, std::uint32_t i) {
  if (i == p.bar) return static_cast<double>(p.price);
  return static_cast<double>(p.price) + static_cast<double>(i - p.bar) *
                                            (static_cast<double>(q.price) - static_cast<double>(p.price)) /
                                            static_cast<double>(q.bar - p.bar);
}

}  // namespace

ZigPoint* ZigTurningPoints(const ChartBar* bars, std::uint32_t count, std::uint32_t kind, double n,
                           std::uint32_t* pointCount) {
  *pointCount = 0;
  if (!bars || count == 0) return nullptr;
  const double threshold = n * 0.01;
  std::uint64_t points = count;
  if (count >= 3) {
    CountingSink counting;
    WalkZig(bars, count, kind, threshold, counting);
    points = counting.count;
  }
  if (points * sizeof(ZigPoint) > UINT32_MAX) return nullptr;
  auto* array = static_cast<ZigPoint*>(GuardedAlloc(static_cast<std::uint32_t>(points * sizeof(ZigPoint))));
  if (!array) return nullptr;
  if (count < 3) {
    // Too few bars for a leg: every bar is a point (the close for kind 4).
    for (std::uint32_t j = 0; j < count; ++j) array[j] = {j, kind == 4 ? bars[j].close : PriceByKind(bars[j], kind)};
  } else {
    FillingSink filling{array};
    WalkZig(bars, count, kind, threshold, filling);
  }
  *pointCount = static_cast<std::uint32_t>(points);
  return array;
}

double ZigValueAt(const ZigPoint* points, std::uint32_t pointCount, std::uint32_t i, std::uint32_t divisor) {
  if (!points || pointCount == 0) return 0.0;
  const double d = static_cast<double>(divisor);
  if (i <= points[0].bar) return static_cast<double>(points[0].price) / d;
  if (i >= points[pointCount - 1].bar) return static_cast<double>(points[pointCount - 1].price) / d;
  // points[lo].bar <= i < points[hi].bar throughout.
  std::uint32_t lo = 0;
  std::uint32_t hi = pointCount - 1;
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (points[mid].bar <= i) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return Interpolate(points[lo], points[hi], i) / d;
}

void ZigValues(const ZigPoint* points, std::uint32_t pointCount, std::uint32_t from, std::uint32_t to,
               std::uint32_t divisor, double* out) {
  if (from >= to) return;
  if (!points || pointCount == 0) {
    std::fill(out + from, out + to, 0.0);
    return;
  }
  const double d = static_cast<double>(divisor);
  const double first = static_cast<double>(points[0].price) / d;
  const double last = static_cast<double>(points[pointCount - 1].price) / d;
  std::uint32_t k = 0;   // points[k].bar <= i < points[k + 1].bar inside the line
  for (std::uint32_t i = from; i < to; ++i) {
    if (i <= points[0].bar) {
      out[i] = first;
    } else if (i >= points[pointCount - 1].bar) {
      out[i] = last;
    } else {
      while (points[k + 1].bar <= i) ++k;
      out[i] = Interpolate(points[k], points[k + 1], i) / d;
    }
  }
}

// ---- Signals ----------------------------------------------------------------------------------------

std::int32_t SignalCount(double n) { return TruncateToInt32(n + 0.5); }
