// BARSLAST and BARSSINCE: bars since the last, or the first, earlier bar on which X held (the
// current bar is never tested; NaN is false). A value depends only on X at the earlier bars, so
// while a run walks forward a node per call site carries what was found and each bar tests X at
// one bar (the one just before it) instead of rescanning; a call at any other bar scans afresh.
#include "formula/FormulaPools.h"
#include "formula/FunctionEvaluators.h"
#include "formula/FunctionSupport.h"

#include <cstdint>

namespace {

FunctionCacheList<ScanCacheNode> lastCaches(&SmallCachePool);
FunctionCacheList<ScanCacheNode> firstCaches(&SmallCachePool);

struct Found {
  bool found = false;
  std::uint32_t bar = 0;
};

// BARSLAST scans from the bar before the current one down to bar 0, BARSSINCE from bar 0 up.
Found FreshScan(bool last, const IndexEvalContext& context, const CZvIndexFunctionParam* x) {
  const std::uint32_t i = context.currentBar;
  if (last) {
    for (std::uint32_t bar = i; bar-- > 0;) {
      if (IsTrueValue(ArgumentValueAt(context, x, bar))) return {true, bar};
    }
  } else {
    for (std::uint32_t bar = 0; bar < i; ++bar) {
      if (IsTrueValue(ArgumentValueAt(context, x, bar))) return {true, bar};
    }
  }
  return {};
}

double ScanCall(bool last, FunctionCacheList<ScanCacheNode>& caches, const IndexEvalContext& context,
                const CZvIndexFunctionParam* x) {
  const std::uint32_t i = context.currentBar;
  const bool runEnds = i + 1 >= context.barCount;
  FunctionCacheSession session(caches, context.passNumber);
  ScanCacheNode* node = session.Find(caches, x);
  Found found;
  if (node && node->lastBar + 1 == i) {
    // The bar before this one is the only one the node has not tested; BARSSINCE stops testing
    // once it found its bar.
    if ((last || !node->found) && IsTrueValue(ArgumentValueAt(context, x, i - 1))) {
      node->found = 1;
      node->foundBar = i - 1;
    }
    node->lastBar = i;
  } else if (!node || node->lastBar != i) {
    caches.Free(node);
    node = nullptr;
    found = FreshScan(last, context, x);
    if (!runEnds) node = session.Make(caches, x, i);
    if (node) {
      node->found = found.found ? 1 : 0;
      node->foundBar = found.bar;
    }
  }
  if (node) found = {node->found != 0, node->foundBar};
  if (runEnds) caches.Free(node);
  if (found.found) return static_cast<double>(i - found.bar);
  return last ? static_cast<double>(i) : 0.0;
}

}  // namespace

double EvalBarsLast(const IndexEvalContext& context, const CZvIndexFunctionParam* firstArgument) {
  return ScanCall(true, lastCaches, context, firstArgument);
}

double EvalBarsSince(const IndexEvalContext& context, const CZvIndexFunctionParam* firstArgument) {
  return ScanCall(false, firstCaches, context, firstArgument);
}
