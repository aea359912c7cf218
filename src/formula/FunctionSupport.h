// What the evaluators of the built-in functions share: reading an argument at the current bar
// or at another one, stepping along the argument chain, the current bar's record, and the
// conversion of a formula value to a whole number.
#pragma once

#include "data/Records.h"
#include "formula/IndexEval.h"
#include "formula/IndexModel.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The argument after `argument` (null after the last, or for a null one).
// 1 for true, 0 for false: the formula language's truth values.
inline double Truth(bool condition) { return condition ? 1.0 : 0.0; }

inline const CZvIndexFunctionParam* NextArgument(const CZvIndexFunctionParam* argument) {
  return argument ? argument->next : nullptr;
}

// An argument's value at the context's current bar (0 for a missing argument).
inline double ArgumentValue(const IndexEvalContext& context, const CZvIndexFunctionParam* argument) {
  return EvalExpressionAtBar(context, argument);
}

// An argument's value at another bar: the caller's context is copied, never changed.
inline double ArgumentValueAt(const IndexEvalContext& context, const CZvIndexFunctionParam* argument,
                              std::uint32_t bar) {
  IndexEvalContext atBar = context;
  atBar.currentBar = bar;
  return EvalExpressionAtBar(atBar, argument);
}

// The record of the current bar, or null when the context has none (no bars, or a current bar
// outside the bar count).
inline const ChartBar* CurrentBarRecord(const IndexEvalContext& context) {
  return context.bars && context.currentBar < context.barCount ? &context.bars[context.currentBar] : nullptr;
}

// A formula value truncated toward zero into 32 bits, saturating: values beyond the range give
// its nearest end (a count of 10^12 bars is "more bars than exist", never a wrapped negative).
// NaN gives 0; callers that have a rule for NaN apply it first.
inline std::int32_t TruncateToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}
