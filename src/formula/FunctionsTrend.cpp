// SAR, SAR_ZUVO, ZIG, BACKSET and FILTER: the bar-by-bar evaluators and their column kernels,
// both over the routines of TrendSeries.h.
//
// SAR and SAR_ZUVO carry a trend from bar 0 forward, reading N, S and M at each bar. While a run
// walks forward a node per call site holds the trend after its last bar, so the next bar costs
// one step; a call after a gap steps on from the node through the skipped bars, and a call with
// no node (or behind it) replays from bar 0. The value at a bar is therefore always the one a
// forward run from bar 0 gives, whatever bars were asked before.
//
// ZIG, BACKSET and FILTER depend on later bars: the first call of a run computes the whole run
// (with K and N, or the count, read at bar 0) and every call serves its bar from that result.
// Without memory for it they give 0 for the run and the failure is reported after the run.
#include "core/GuardedAlloc.h"
#include "formula/ColumnKernel.h"
#include "formula/FormulaPools.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"
#include "formula/TrendSeries.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#define ZUVO_EVALUATOR(name) double name(const IndexEvalContext& context, const CZvIndexFunctionParam* firstArgument)

namespace {

// The caller's context moved to another bar.
IndexEvalContext ArgumentContextAt(const IndexEvalContext& context, std::uint32_t bar) {
  IndexEvalContext atBar = context;
  atBar.currentBar = bar;
  return atBar;
}

// Bytes of a bit array for count bars.
std::uint32_t BitBytes(std::uint32_t count) { return static_cast<std::uint32_t>((std::uint64_t{count} + 7) / 8); }

// ---- SAR and SAR_ZUVO, bar by bar ----------------------------------------------------------------

FunctionCacheList<SarCacheNode> parabolicCaches(&SmallCachePool);
FunctionCacheList<SarCacheNode> zuvoCaches(&SmallCachePool);

SarArguments ReadSarArguments(const IndexEvalContext& context, const CZvIndexFunctionParam* n) {
  const CZvIndexFunctionParam* s = NextArgument(n);
  return {ArgumentValue(context, n), ArgumentValue(context, s), ArgumentValue(context, NextArgument(s))};
}

// The windows of one step, scanned (no memory kept between calls).
struct ScannedWindows {
  SarExtremes Seek(const ChartBar* bars, std::uint32_t i, std::uint32_t n) const { return ScanSarExtremes(bars, i, n); }
};

// An argument made of constants and parameters only: the same value at every bar.
bool BarIndependent(const CZvIndexExpression* argument) {
  if (!argument) return true;
  for (std::uint32_t k = 0; k < argument->itemCount; ++k) {
    const std::uint8_t kind = argument->items[k].kind;
    if (kind != kItemConstant && kind != kItemParameter && kind != kItemOperator) return false;
  }
  return true;
}

bool SarArgumentsFixed(const CZvIndexFunctionParam* n) {
  const CZvIndexFunctionParam* s = NextArgument(n);
  return BarIndependent(n) && BarIndependent(s) && BarIndependent(NextArgument(s));
}

SarState TrendOf(const SarCacheNode& node) { return {node.state, node.extreme, node.factor, node.stop}; }

void Keep(SarCacheNode& node, const SarState& trend, std::uint32_t bar) {
  node.state = trend.state;
  node.extreme = trend.extreme;
  node.factor = trend.factor;
  node.stop = trend.stop;
  node.lastBar = bar;
}

double SarCall(SarMethod method, FunctionCacheList<SarCacheNode>& caches, const IndexEvalContext& context,
               const CZvIndexFunctionParam* first) {
  const std::uint32_t i = context.currentBar;
  if (!context.bars || i >= context.barCount) return 0.0;
  const SarArguments current = ReadSarArguments(context, first);
  const bool runEnds = i + 1 >= context.barCount;
  FunctionCacheSession session(caches, context.passNumber);
  SarCacheNode* node = session.Find(caches, first);
  if (node && node->lastBar == i) {
    const double stop = node->stop;
    if (runEnds) caches.Free(node);
    return stop;
  }
  // From the node's trend through the bars it has not seen, or from bar 0.
  const bool onward = node && node->lastBar < i;
  SarState trend = onward ? TrendOf(*node) : SarState{};
  const std::uint32_t from = onward ? node->lastBar + 1 : 0;
  const auto argumentsAt = [&](std::uint32_t bar) {
    return bar == i ? current : ReadSarArguments(ArgumentContextAt(context, bar), first);
  };
  double stop;
  if (from == i) {
    ScannedWindows scanned;
    stop = RunSar(method, context.bars, context.priceDivisor, i, i + 1, argumentsAt, trend, scanned, nullptr);
  } else if (SarArgumentsFixed(first)) {
    // The arguments read at any bar are this bar's: the walk needs no reading per bar.
    stop = RunSarConstant(method, context.bars, context.priceDivisor, from, i + 1, current, trend, nullptr);
  } else {
    SarWindows windows;
    stop = RunSar(method, context.bars, context.priceDivisor, from, i + 1, argumentsAt, trend, windows, nullptr);
  }
  if (runEnds) {
    caches.Free(node);
    return stop;
  }
  if (!node) node = session.Make(caches, first, i);
  if (node) Keep(*node, trend, i);
  return stop;
}

// ---- SAR and SAR_ZUVO, columns ---------------------------------------------------------------------

static_assert(sizeof(SarState) <= kCallSiteCarrySize, "the trend is a call site's carry");

// The arguments of a column call: constants, or columns from the bar the walk starts at.
struct SarColumns {
  double constant[3] = {};
  const double* column[3] = {};
};

template <SarMethod method>
bool SarColumn(ColumnCall& call) {
  if (call.ArgumentCount() != 3) return false;
  const void* carry = call.Carry();
  const std::uint32_t from = carry ? call.Start() : 0;
  const std::uint32_t end = call.End();
  SarColumns a;
  bool constant = true;
  for (int k = 0; k < 3; ++k) {
    if (call.ConstantArgument(k, &a.constant[k])) continue;
    constant = false;
    a.column[k] = call.Argument(k, from);
    if (!a.column[k]) return false;
  }
  SarState trend;
  if (carry) std::memcpy(&trend, carry, sizeof trend);
  SarState saved;
  const std::uint32_t resume = call.ResumeBar();
  if (constant) {
    const SarArguments fixed{a.constant[0], a.constant[1], a.constant[2]};
    RunSarConstant(method, call.Bars(), call.PriceDivisor(), from, end, fixed, trend, call.Out(), resume, &saved);
  } else {
    const auto at = [&](int k, std::uint32_t bar) { return a.column[k] ? a.column[k][bar] : a.constant[k]; };
    SarWindows windows;
    RunSar(method, call.Bars(), call.PriceDivisor(), from, end,
           [&](std::uint32_t bar) { return SarArguments{at(0, bar), at(1, bar), at(2, bar)}; }, trend, windows,
           call.Out(), resume, &saved);
  }
  if (resume != kNoCarry && resume >= from && resume < end) call.SaveCarry(&saved, sizeof saved);
  return true;
}

// ---- ZIG --------------------------------------------------------------------------------------------

void ReleaseZig(ZigCacheNode* node) {
  GuardedFree(node->points);
  node->points = nullptr;
}

FunctionCacheList<ZigCacheNode> zigCaches(&SmallCachePool, &ReleaseZig);

// The turning points of the run, with K and N read at bar 0.
ZigPoint* RunZig(const IndexEvalContext& context, const CZvIndexFunctionParam* first, std::uint32_t* pointCount) {
  const IndexEvalContext atZero = ArgumentContextAt(context, 0);
  const std::uint32_t kind = ZigKind(ArgumentValue(atZero, first));
  const double n = ArgumentValue(atZero, NextArgument(first));
  ZigPoint* points = ZigTurningPoints(context.bars, context.barCount, kind, n, pointCount);
  if (!points) RecordCalculationFailure();
  return points;
}

// ---- BACKSET and FILTER -----------------------------------------------------------------------------

void ReleaseSignal(SignalCacheNode* node) {
  GuardedFree(node->bits);
  node->bits = nullptr;
}

FunctionCacheList<SignalCacheNode> backsetCaches(&SmallCachePool, &ReleaseSignal);
FunctionCacheList<SignalCacheNode> filterCaches(&SmallCachePool, &ReleaseSignal);

// The marks of the run: X at every bar in ascending order, the count read at bar 0.
std::uint8_t* RunSignal(bool backset, const IndexEvalContext& context, const CZvIndexFunctionParam* x) {
  auto* bits = static_cast<std::uint8_t*>(GuardedAlloc(BitBytes(context.barCount)));
  if (!bits) {
    RecordCalculationFailure();
    return nullptr;
  }
  const std::int32_t k = SignalCount(ArgumentValue(ArgumentContextAt(context, 0), NextArgument(x)));
  const auto truthAt = [&](std::uint32_t bar) { return IsTrueValue(ArgumentValueAt(context, x, bar)); };
  if (backset) {
    MarkBackset(context.barCount, k, truthAt, bits);
  } else {
    MarkFilter(context.barCount, k, truthAt, bits);
  }
  return bits;
}

// The protocol of the whole-run functions: the node made at the run's first call holds the
// result (or null when it could not be had) until the run's last bar.
template <typename Node, typename Compute, typename Value, typename Release>
double WholeRunCall(FunctionCacheList<Node>& caches, const IndexEvalContext& context,
                    const CZvIndexFunctionParam* first, Compute compute, Value value, Release release) {
  const std::uint32_t i = context.currentBar;
  if (!context.bars || context.barCount == 0 || i >= context.barCount) return 0.0;
  FunctionCacheSession session(caches, context.passNumber);
  Node* node = session.Find(caches, first);
  if (!node) {
    if (session.Bypassed()) {
      // A run nested in another's call keeps no node: the result serves this bar only.
      Node scratch{};
      compute(scratch);
      const double result = value(scratch);
      release(&scratch);
      return result;
    }
    node = session.Make(caches, first, i);
    if (!node) {
      RecordCalculationFailure();
      return 0.0;
    }
    compute(*node);
  }
  const double result = value(*node);
  if (i + 1 >= context.barCount) caches.Free(node);
  return result;
}

}  // namespace

// ---- Evaluators ---------------------------------------------------------------------------------------

ZUVO_EVALUATOR(EvalSar) { return SarCall(SarMethod::kParabolic, parabolicCaches, context, firstArgument); }
ZUVO_EVALUATOR(EvalSarZuvo) { return SarCall(SarMethod::kZuvo, zuvoCaches, context, firstArgument); }

ZUVO_EVALUATOR(EvalZig) {
  return WholeRunCall(
      zigCaches, context, firstArgument,
      [&](ZigCacheNode& node) { node.points = RunZig(context, firstArgument, &node.pointCount); },
      [&](const ZigCacheNode& node) {
        return node.points ? ZigValueAt(node.points, node.pointCount, context.currentBar, context.priceDivisor) : 0.0;
      },
      &ReleaseZig);
}

ZUVO_EVALUATOR(EvalBackSet) {
  return WholeRunCall(
      backsetCaches, context, firstArgument,
      [&](SignalCacheNode& node) { node.bits = RunSignal(true, context, firstArgument); },
      [&](const SignalCacheNode& node) { return node.bits && SignalBit(node.bits, context.currentBar) ? 1.0 : 0.0; },
      &ReleaseSignal);
}

ZUVO_EVALUATOR(EvalFilter) {
  return WholeRunCall(
      filterCaches, context, firstArgument,
      [&](SignalCacheNode& node) { node.bits = RunSignal(false, context, firstArgument); },
      [&](const SignalCacheNode& node) { return node.bits && SignalBit(node.bits, context.currentBar) ? 1.0 : 0.0; },
      &ReleaseSignal);
}

// ---- Column kernels -------------------------------------------------------------------------------------

namespace {

// Argument k at bar 0: its constant, or its column's first value (false: no column).
bool ValueAtBarZero(ColumnCall& call, int k, double* value) {
  if (call.ConstantArgument(k, value)) return true;
  const double* column = call.Argument(k, 0);
  if (!column) return false;
  *value = column[0];
  return true;
}

// The whole-run functions write every bar of the run, from bar 0: their values at earlier bars
// change with the bars that follow.
bool ZigColumn(ColumnCall& call) {
  if (call.ArgumentCount() != 2) return false;
  double k = 0.0;
  double n = 0.0;
  if (!ValueAtBarZero(call, 0, &k) || !ValueAtBarZero(call, 1, &n)) return false;
  const std::uint32_t end = call.End();
  if (end == 0) return true;
  std::uint32_t pointCount = 0;
  ZigPoint* points = ZigTurningPoints(call.Bars(), end, ZigKind(k), n, &pointCount);
  if (!points) RecordCalculationFailure();
  ZigValues(points, pointCount, 0, end, call.PriceDivisor(), call.Out());
  GuardedFree(points);
  return true;
}

template <bool backset>
bool SignalColumn(ColumnCall& call) {
  if (call.ArgumentCount() != 2) return false;
  double n = 0.0;
  if (!ValueAtBarZero(call, 1, &n)) return false;
  const std::uint32_t end = call.End();
  if (end == 0) return true;
  const double* x = call.Argument(0, 0);
  if (!x) return false;
  double* out = call.Out();
  auto* bits = static_cast<std::uint8_t*>(GuardedAlloc(BitBytes(end)));
  if (!bits) {
    RecordCalculationFailure();
    std::fill(out, out + end, 0.0);
    return true;
  }
  const std::int32_t k = SignalCount(n);
  const auto truthAt = [x](std::uint32_t bar) { return IsTrueValue(x[bar]); };
  if (backset) {
    MarkBackset(end, k, truthAt, bits);
  } else {
    MarkFilter(end, k, truthAt, bits);
  }
  for (std::uint32_t bar = 0; bar < end; ++bar) out[bar] = SignalBit(bits, bar) ? 1.0 : 0.0;
  GuardedFree(bits);
  return true;
}

[[maybe_unused]] const bool trendKernels = RegisterColumnKernel(&EvalSar, &SarColumn<SarMethod::kParabolic>, ColumnKernelKind::kCallSite) &&
                          RegisterColumnKernel(&EvalSarZuvo, &SarColumn<SarMethod::kZuvo>, ColumnKernelKind::kCallSite) &&
                          RegisterColumnKernel(&EvalZig, &ZigColumn, ColumnKernelKind::kCallSite) &&
                          RegisterColumnKernel(&EvalBackSet, &SignalColumn<true>, ColumnKernelKind::kCallSite) &&
                          RegisterColumnKernel(&EvalFilter, &SignalColumn<false>, ColumnKernelKind::kCallSite);

}  // namespace

#undef ZUVO_EVALUATOR
