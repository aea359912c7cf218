// The column evaluator: an expression computed over a run's whole range at once. Operands are
// columns (one double per bar), operators elementwise loops, and each function a kernel
// (ColumnKernel.h) or, without one, its bar-by-bar evaluator called at each bar. Gives the
// values the bar-by-bar evaluator (EvalExpressionAtBar) gives over the same range; running
// sums rebuilt at another bar may differ by rounding only.
//
// Every call of a function that looks at other bars keeps its values and its state at the
// resume point between calculations (CallSiteState.h), so an incremental calculation computes
// only the bars from its first one.
//
// User-interface thread only.
#pragma once

#include "formula/IndexModel.h"

#include <cstdint>

// True when the expression can be computed column by column: it reads nowhere the variable
// being calculated (which sees this run's values at earlier bars and must go bar by bar; its
// calls that do not read it are still computed as columns, and keep their state).
bool IsColumnSafe(const CZvIndexExpression* expression);

// One run of `expression` over bars first .. first + count - 1 into out[bar]. first > 0 is an
// incremental calculation: bars before first are those of the previous calculation, and so are
// out[0 .. first) (a call that makes the whole expression keeps its values there and may
// rewrite them with the same values). False (every call site's state dropped; out may hold part
// of the run) when the evaluator is switched off or a column could not be had; the caller then
// evaluates bar by bar.
bool EvalColumnOverRange(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator,
                         const CZvIndexExpression* expression, std::uint32_t first, std::uint32_t count,
                         double* out);

// Held by a whole calculation (CalculateIndicator): the bars stay as they are while it lasts,
// so the quote fields its column runs read are computed once for all its statements, a call
// repeated on the same arguments (BOLL's two STDP(C,20)) once, and a statement made of
// recurrences (MACD's DIF) also steps a later statement's recurrence on it (DEA: EMA(DIF,9)) in
// the same loop, so that their chains of divisions overlap. Scopes nest.
class ColumnCalculationScope {
 public:
  ColumnCalculationScope();
  ~ColumnCalculationScope();
  ColumnCalculationScope(const ColumnCalculationScope&) = delete;
  ColumnCalculationScope& operator=(const ColumnCalculationScope&) = delete;
};

// Forgets what every call of the expression (and of its arguments) keeps between calculations.
void DropCallSiteStates(const CZvIndexExpression* expression);

// Tests and benchmarks: false routes every expression to the bar-by-bar evaluator.
void SetColumnEvaluatorEnabled(bool enabled);
bool ColumnEvaluatorEnabled();
