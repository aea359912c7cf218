// The windowed statistics (LLV, HHV, SUM, COUNT, MA, AVEDEV, DEVSQ, VAR, VARP, STD, STDP) and
// the recurrences (SMA, DMA, EMA). Each keeps one cache node per call site (FormulaPools.h) so
// that a run walking forward bar by bar pays one step per bar; a call at any other bar computes
// its value afresh from the bars, so every value depends only on the bars and the arguments,
// never on which bars were asked before.
//
// The order of the floating-point operations is part of the result and is the same in every
// path: window sums are running sums corrected by subtraction (oldest value out, then the new
// one in), rebuilt in ascending bar order from the held values whenever they stop being finite
// or a full window holds one value only; extremes scan oldest to newest; recurrences step bar
// by bar from bar 0. A window of one value (all 0, one price throughout) thus sums as it does
// afresh: what subtraction leaves over from the values gone would otherwise decide quotients
// over it (x/SUM over zeros read as x/1e-10 instead of x/0; a deviation from MA over flat
// bars), and a live update, which sums its first window afresh, would read them otherwise.
#include "formula/FormulaPools.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"

#include <cmath>
#include <cstdint>

#define ZUVO_EVALUATOR(name) double name(const IndexEvalContext& context, const CZvIndexFunctionParam* firstArgument)

namespace {

// ---- Window functions on the ring pool --------------------------------------------------------

enum class RingFunction { kLowest, kHighest, kSum, kCount, kMean };

FunctionCacheList<RingCacheNode> lowestCaches(&RingCachePool);
FunctionCacheList<RingCacheNode> highestCaches(&RingCachePool);
FunctionCacheList<RingCacheNode> sumCaches(&RingCachePool);
FunctionCacheList<RingCacheNode> countCaches(&RingCachePool);
FunctionCacheList<RingCacheNode> meanCaches(&RingCachePool);

bool IsSumKind(RingFunction function) { return function != RingFunction::kLowest && function != RingFunction::kHighest; }

// What a bar puts into the window: COUNT keeps its truth (1 or 0), the others X itself.
double WindowInput(RingFunction function, double x) {
  if (function == RingFunction::kCount) return IsTrueValue(x) ? 1.0 : 0.0;
  return x;
}

// The extreme so far and the next value: the lowest is replaced unless the value is greater or
// equal, the highest unless it is less or equal (so a NaN value replaces, and is replaced).
double CombineExtreme(RingFunction function, double extreme, double value) {
  if (function == RingFunction::kLowest) return value >= extreme ? extreme : value;
  return value <= extreme ? extreme : value;
}

double RingSlot(const RingCacheNode& node, std::uint32_t offset) {
  return node.ring[(node.head + offset) % kRingCacheLength];
}

double SumOfRing(const RingCacheNode& node, std::uint32_t held) {
  double sum = 0.0;
  for (std::uint32_t t = 0; t < held; ++t) sum += RingSlot(node, t);
  return sum;
}

// True when the `held` values of the ring are all equal (as numbers: 0 and -0 alike).
bool RingHoldsOneValue(const RingCacheNode& node, std::uint32_t held) {
  const double newest = RingSlot(node, held - 1);
  for (std::uint32_t t = held - 1; t-- > 0;)
    if (!(RingSlot(node, t) == newest)) return false;
  return true;
}

double ExtremeOfRing(RingFunction function, const RingCacheNode& node, std::uint32_t held) {
  double extreme = RingSlot(node, 0);
  for (std::uint32_t t = 1; t < held; ++t) extreme = CombineExtreme(function, extreme, RingSlot(node, t));
  return extreme;
}

// The result from a window of `held` values whose sum or extreme is known.
double WindowResult(RingFunction function, double accumulated, std::uint32_t held) {
  return function == RingFunction::kMean ? accumulated / static_cast<double>(held) : accumulated;
}

// The first bar of a window of n bars (n >= 1) ending at bar i.
std::uint32_t WindowStart(std::uint32_t i, std::uint32_t n) { return n > i ? 0 : i - n + 1; }

// The window computed from its bars; with a node, the node is filled to continue from bar i.
double FreshWindow(RingFunction function, const IndexEvalContext& context, const CZvIndexFunctionParam* x,
                   std::uint32_t n, RingCacheNode* node) {
  const std::uint32_t i = context.currentBar;
  const std::uint32_t start = n == 0 ? 0 : WindowStart(i, n);
  const std::uint32_t held = i - start + 1;
  double accumulated = 0.0;
  for (std::uint32_t bar = start; bar <= i; ++bar) {
    const double value = WindowInput(function, ArgumentValueAt(context, x, bar));
    if (!IsSumKind(function)) {
      accumulated = bar == start ? value : CombineExtreme(function, accumulated, value);
    } else {
      accumulated += value;
    }
    if (node && n != 0) node->ring[bar - start] = value;
  }
  if (node) {
    node->head = 0;
    node->window = static_cast<std::uint16_t>(n);
    node->running = accumulated;
  }
  return WindowResult(function, accumulated, held);
}

// The value a node holds for its last bar, without evaluating anything.
double NodeWindowResult(RingFunction function, const RingCacheNode& node) {
  if (node.window == 0) return WindowResult(function, node.running, node.lastBar + 1);
  const std::uint32_t held = node.lastBar + 1 < node.window ? node.lastBar + 1 : node.window;
  const double accumulated = IsSumKind(function) ? node.running : ExtremeOfRing(function, node, held);
  return WindowResult(function, accumulated, held);
}

// Moves a node from bar i - 1 to bar i with X's value at i.
double StepWindow(RingFunction function, RingCacheNode& node, double x, std::uint32_t i) {
  const double value = WindowInput(function, x);
  node.lastBar = i;
  if (node.window == 0) {
    node.running = IsSumKind(function) ? node.running + value : CombineExtreme(function, node.running, value);
    return WindowResult(function, node.running, i + 1);
  }
  const std::uint32_t n = node.window;
  const std::uint32_t before = i < n ? i : n;   // values held before this bar: min(i, n)
  std::uint32_t held;
  if (before < n) {
    node.ring[(node.head + before) % kRingCacheLength] = value;
    held = before + 1;
  } else {
    if (IsSumKind(function)) node.running -= node.ring[node.head];
    node.head = static_cast<std::uint16_t>((node.head + 1) % kRingCacheLength);
    node.ring[(node.head + n - 1) % kRingCacheLength] = value;
    held = n;
  }
  if (!IsSumKind(function)) return ExtremeOfRing(function, node, held);
  node.running += value;
  // An infinity or NaN that entered would stay in a corrected sum after it left the window; and
  // a full window of one value sums as afresh, whatever the values that left it were.
  if (!std::isfinite(node.running) || (before == n && RingHoldsOneValue(node, held)))
    node.running = SumOfRing(node, held);
  return WindowResult(function, node.running, held);
}

double RingWindowCall(RingFunction function, FunctionCacheList<RingCacheNode>& caches,
                      const IndexEvalContext& context, const CZvIndexFunctionParam* x) {
  const double count = ArgumentValue(context, NextArgument(x));
  if (!(count >= 0.0)) return 0.0;
  const std::uint32_t n = static_cast<std::uint32_t>(TruncateToInt32(count));
  // Longer windows do not fit a ring: computed afresh at every bar.
  if (n > kRingCacheLength) return FreshWindow(function, context, x, n, nullptr);

  const std::uint32_t i = context.currentBar;
  const bool runEnds = i + 1 >= context.barCount;
  FunctionCacheSession session(caches, context.passNumber);
  RingCacheNode* node = session.Find(caches, x);
  double result;
  if (node && node->window == n && node->lastBar == i) {
    result = NodeWindowResult(function, *node);
  } else if (node && node->window == n && node->lastBar + 1 == i) {
    result = StepWindow(function, *node, ArgumentValue(context, x), i);
  } else {
    caches.Free(node);
    node = runEnds ? nullptr : session.Make(caches, x, i);
    result = FreshWindow(function, context, x, n, node);
  }
  if (runEnds) caches.Free(node);
  return result;
}

// ---- Window statistics on the wide pool -------------------------------------------------------

enum class WideFunction { kAverageDeviation, kSquaredDeviation, kSampleVariance, kPopulationVariance };

FunctionCacheList<WideRingCacheNode> averageDeviationCaches(&WideRingCachePool);
FunctionCacheList<WideRingCacheNode> squaredDeviationCaches(&WideRingCachePool);
FunctionCacheList<WideRingCacheNode> sampleVarianceCaches(&WideRingCachePool);
FunctionCacheList<WideRingCacheNode> populationVarianceCaches(&WideRingCachePool);

// The statistic of k values, value(t) giving the t-th oldest. The deviations take two passes
// (the mean first), the variances one pass with the sums of values and of squares.
template <typename Values>
double WideStatistic(WideFunction function, std::uint32_t k, Values value) {
  const double count = static_cast<double>(k);
  switch (function) {
    case WideFunction::kAverageDeviation:
    case WideFunction::kSquaredDeviation: {
      double sum = 0.0;
      for (std::uint32_t t = 0; t < k; ++t) sum += value(t);
      const double mean = sum / count;
      double deviation = 0.0;
      for (std::uint32_t t = 0; t < k; ++t) {
        const double d = value(t) - mean;
        deviation += function == WideFunction::kAverageDeviation ? std::fabs(d) : d * d;
      }
      return function == WideFunction::kAverageDeviation ? deviation / count : deviation;
    }
    case WideFunction::kSampleVariance:
    case WideFunction::kPopulationVariance: {
      if (k <= 1) return 0.0;
      double sum = 0.0;
      double squares = 0.0;
      for (std::uint32_t t = 0; t < k; ++t) {
        const double v = value(t);
        sum += v;
        squares += v * v;
      }
      const double numerator = count * squares - sum * sum;
      return function == WideFunction::kSampleVariance ? numerator / (count * (count - 1.0))
                                                        : numerator / (count * count);
    }
  }
  return 0.0;
}

double WideStatisticOfNode(WideFunction function, const WideRingCacheNode& node, std::uint32_t held) {
  return WideStatistic(function, held, [&node](std::uint32_t t) {
    return node.ring[(node.head + t) % kWideRingCacheLength];
  });
}

// Window length at bar i: N = 0 means every bar from bar 0.
std::uint64_t WideWindow(std::uint32_t n, std::uint32_t i) { return n == 0 ? std::uint64_t{i} + 1 : n; }

double FreshWide(WideFunction function, const IndexEvalContext& context, const CZvIndexFunctionParam* x,
                 std::uint32_t n, WideRingCacheNode* node) {
  const std::uint32_t i = context.currentBar;
  const std::uint32_t start = n == 0 ? 0 : WindowStart(i, n);
  const std::uint32_t held = i - start + 1;
  if (!node) {
    // Without a node the values are read from the bars as often as the statistic reads them.
    return WideStatistic(function, held, [&](std::uint32_t t) { return ArgumentValueAt(context, x, start + t); });
  }
  for (std::uint32_t t = 0; t < held; ++t) node->ring[t] = ArgumentValueAt(context, x, start + t);
  node->head = 0;
  node->window = static_cast<std::uint16_t>(n);
  return WideStatisticOfNode(function, *node, held);
}

double StepWide(WideFunction function, WideRingCacheNode& node, double x, std::uint32_t i) {
  const std::uint64_t w = WideWindow(node.window, i);
  const std::uint32_t before = node.lastBar + 1 < w ? node.lastBar + 1 : static_cast<std::uint32_t>(w);
  node.lastBar = i;
  std::uint32_t held;
  if (before < w) {
    node.ring[(node.head + before) % kWideRingCacheLength] = x;
    held = before + 1;
  } else {
    node.head = static_cast<std::uint16_t>((node.head + 1) % kWideRingCacheLength);
    node.ring[(node.head + w - 1) % kWideRingCacheLength] = x;
    held = static_cast<std::uint32_t>(w);
  }
  return WideStatisticOfNode(function, node, held);
}

double WideWindowCall(WideFunction function, FunctionCacheList<WideRingCacheNode>& caches,
                      const IndexEvalContext& context, const CZvIndexFunctionParam* x) {
  const double count = ArgumentValue(context, NextArgument(x));
  if (!(count >= 0.0)) return 0.0;
  const std::uint32_t n = static_cast<std::uint32_t>(TruncateToInt32(count));
  const std::uint32_t i = context.currentBar;
  const std::uint64_t w = WideWindow(n, i);
  FunctionCacheSession session(caches, context.passNumber);
  if (w > kWideRingCacheLength) {
    // Too long for a ring (also a from-bar-0 window that outgrew it): afresh at every bar.
    caches.Free(session.Find(caches, x));
    return FreshWide(function, context, x, n, nullptr);
  }
  const bool runEnds = i + 1 >= context.barCount;
  WideRingCacheNode* node = session.Find(caches, x);
  double result;
  if (node && node->window == n && node->lastBar == i) {
    const std::uint32_t held = static_cast<std::uint32_t>(w < std::uint64_t{i} + 1 ? w : std::uint64_t{i} + 1);
    result = WideStatisticOfNode(function, *node, held);
  } else if (node && node->window == n && node->lastBar + 1 == i) {
    result = StepWide(function, *node, ArgumentValue(context, x), i);
  } else {
    caches.Free(node);
    node = runEnds ? nullptr : session.Make(caches, x, i);
    result = FreshWide(function, context, x, n, node);
  }
  if (runEnds) caches.Free(node);
  return result;
}

// ---- Recurrences on the small pool ----------------------------------------------------------

enum class Recurrence { kSmoothed, kDynamic, kExponential };

FunctionCacheList<RecurrenceCacheNode> smoothedCaches(&SmallCachePool);
FunctionCacheList<RecurrenceCacheNode> dynamicCaches(&SmallCachePool);
FunctionCacheList<RecurrenceCacheNode> exponentialCaches(&SmallCachePool);

// The parameters of one step, read at one bar: SMA's n and M, DMA's A, EMA's n.
struct StepParameters {
  bool valid = false;
  double first = 0.0;
  double second = 0.0;
};

// A whole period from an argument: N must be above 0 and truncate to at least 1.
bool ReadPeriod(double value, double* period) {
  if (!(value > 0.0)) return false;
  const std::int32_t n = TruncateToInt32(value);
  if (n < 1) return false;
  *period = static_cast<double>(n);
  return true;
}

StepParameters ReadParameters(Recurrence recurrence, const IndexEvalContext& context,
                              const CZvIndexFunctionParam* x) {
  StepParameters parameters;
  const CZvIndexFunctionParam* second = NextArgument(x);
  switch (recurrence) {
    case Recurrence::kSmoothed: {
      const double n = ArgumentValue(context, second);
      const double m = ArgumentValue(context, NextArgument(second));
      parameters.valid = ReadPeriod(n, &parameters.first) && m > 0.0 && m <= parameters.first;
      parameters.second = m;
      break;
    }
    case Recurrence::kDynamic: {
      const double a = ArgumentValue(context, second);
      parameters.valid = a > 0.0 && a <= 1.0;
      parameters.first = a;
      break;
    }
    case Recurrence::kExponential:
      parameters.valid = ReadPeriod(ArgumentValue(context, second), &parameters.first);
      break;
  }
  return parameters;
}

double Step(Recurrence recurrence, const StepParameters& p, double x, double y) {
  switch (recurrence) {
    case Recurrence::kSmoothed:
      return (x * p.second + (p.first - p.second) * y) / p.first;
    case Recurrence::kDynamic:
      return x * p.first + (1.0 - p.first) * y;
    case Recurrence::kExponential:
      return (2.0 * x + (p.first - 1.0) * y) / (p.first + 1.0);
  }
  return y;
}

// The recurrence from X at bar 0 through bar i, the parameters read at each bar (at bar i the
// ones already read). A bar whose parameters are out of range leaves the value as it was.
double ReplayRecurrence(Recurrence recurrence, const IndexEvalContext& context, const CZvIndexFunctionParam* x,
                        const StepParameters& current) {
  IndexEvalContext atBar = context;
  atBar.currentBar = 0;
  double y = ArgumentValue(atBar, x);
  for (std::uint32_t bar = 1; bar <= context.currentBar; ++bar) {
    atBar.currentBar = bar;
    const StepParameters p = bar == context.currentBar ? current : ReadParameters(recurrence, atBar, x);
    if (p.valid) y = Step(recurrence, p, ArgumentValue(atBar, x), y);
  }
  return y;
}

double RecurrenceCall(Recurrence recurrence, FunctionCacheList<RecurrenceCacheNode>& caches,
                      const IndexEvalContext& context, const CZvIndexFunctionParam* x) {
  const StepParameters parameters = ReadParameters(recurrence, context, x);
  const std::uint32_t i = context.currentBar;
  const bool runEnds = i + 1 >= context.barCount;
  FunctionCacheSession session(caches, context.passNumber);
  RecurrenceCacheNode* node = session.Find(caches, x);
  double y;
  if (node && node->lastBar == i) {
    y = node->value;
  } else if (node && node->lastBar + 1 == i) {
    if (parameters.valid) node->value = Step(recurrence, parameters, ArgumentValue(context, x), node->value);
    node->lastBar = i;
    y = node->value;
  } else {
    caches.Free(node);
    node = nullptr;
    // Out of range at the run's last bar: nothing later needs the value.
    if (!parameters.valid && runEnds) return 0.0;
    y = ReplayRecurrence(recurrence, context, x, parameters);
    if (!runEnds) {
      node = session.Make(caches, x, i);
      if (node) node->value = y;
    }
  }
  if (runEnds) caches.Free(node);
  return parameters.valid ? y : 0.0;
}

}  // namespace

ZUVO_EVALUATOR(EvalLlv) { return RingWindowCall(RingFunction::kLowest, lowestCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalHhv) { return RingWindowCall(RingFunction::kHighest, highestCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalSum) { return RingWindowCall(RingFunction::kSum, sumCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalCount) { return RingWindowCall(RingFunction::kCount, countCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalMa) { return RingWindowCall(RingFunction::kMean, meanCaches, context, firstArgument); }

ZUVO_EVALUATOR(EvalAveDev) {
  return WideWindowCall(WideFunction::kAverageDeviation, averageDeviationCaches, context, firstArgument);
}
ZUVO_EVALUATOR(EvalDevSq) {
  return WideWindowCall(WideFunction::kSquaredDeviation, squaredDeviationCaches, context, firstArgument);
}
ZUVO_EVALUATOR(EvalVar) {
  return WideWindowCall(WideFunction::kSampleVariance, sampleVarianceCaches, context, firstArgument);
}
ZUVO_EVALUATOR(EvalVarP) {
  return WideWindowCall(WideFunction::kPopulationVariance, populationVarianceCaches, context, firstArgument);
}
// STD and STDP share the variances' caches.
ZUVO_EVALUATOR(EvalStd) {
  const double variance = EvalVar(context, firstArgument);
  return variance > 0.0 ? std::sqrt(variance) : 0.0;
}
ZUVO_EVALUATOR(EvalStdP) {
  const double variance = EvalVarP(context, firstArgument);
  return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

ZUVO_EVALUATOR(EvalSma) { return RecurrenceCall(Recurrence::kSmoothed, smoothedCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalDma) { return RecurrenceCall(Recurrence::kDynamic, dynamicCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalEma) { return RecurrenceCall(Recurrence::kExponential, exponentialCaches, context, firstArgument); }

#undef ZUVO_EVALUATOR
