// Evaluation of compiled formulas bar by bar: the value of an expression at the context's
// current bar, which the built-in functions also use to read their arguments; the run counter
// that tells the functions' caches one run from the next; the value of cross-instrument
// references; and the calculation of whole indicators over a chart's bars (IndexCalculate.cpp).
// User-interface thread only.
#pragma once

#include "core/PackedTime.h"
#include "formula/FunctionTable.h"
#include "formula/IndexModel.h"

#include <cstdint>

// ---- Runs and values ----------------------------------------------------------------------

// The pass number of a new run: a process-wide counter that starts at 0; each call returns the
// value before its increment (it wraps after 2^32 runs, which only costs the caches a rebuild).
std::uint32_t TakePassNumber();

// Truth of a formula value: not 0 and not NaN. Every logical operator and function uses it.
inline bool IsTrueValue(double value) { return value != 0.0 && value == value; }

// One binary operator of the postfix code on evaluated operands: "/" by 0 gives 0, AND and OR
// give 1.0 or 0.0 by IsTrueValue, comparisons 1.0 or 0.0; an unknown code 0.
double ApplyOperator(std::uint8_t op, double left, double right);

// The value of `expression` at context.currentBar (0 for a null or empty expression, or for
// postfix code that does not reduce to one value). Both operands of every operator are
// evaluated: a function's value at a bar depends only on the bars and its arguments, so
// skipping would change cost, never a value. Allocates nothing for expressions the compiler
// made (the working stack is on the C++ stack or in the upper half of the item array).
double EvalExpressionAtBar(const IndexEvalContext& context, const CZvIndexExpression* expression);

// One run of `expression` over bars first .. first + count - 1 (bar count first + count, a new
// pass number): out[bar] receives the value at each bar. The per-variable calculations and
// DRAWKLINE's values go through here: the column evaluator (ColumnEval.h) computes the range
// at once, resuming each call from the state it kept when first > 0 (an incremental run, whose
// out[0 .. first) hold the previous run's values); the bar-by-bar loop is the fallback.
void EvalExpressionOverRange(const ChartBar* bars, std::uint32_t priceDivisor, CZvIndex* indicator,
                             const CZvIndexExpression* expression, std::uint32_t first, std::uint32_t count,
                             double* out);

// The value of a cross-instrument reference at the context's current bar: the field of the
// referenced series' last bar at or before the current bar's time, evaluated in a context of
// that series (own price divisor, new pass number). 0 when unbound, without a field, or when
// the series has no such bar.
double EvalRefotherAtBar(const IndexEvalContext& context, const CZvIndexRefother* reference);

// The last bar whose time is at or before t: -1 for no bars or when t is before bar 0.
// Bars are in ascending time order (equal times allowed; any one of them may be returned).
int FindBarAtOrBefore(const ChartBar* bars, int count, PackedTime t);

// ---- Binding of cross-instrument references -------------------------------------------------

// Binds one reference to a data series of (kind, period) for `window`: a code with an SH or SZ
// prefix is looked up in its market only; a plain code, on its first binding, in every market
// from 2 upward, never in the two stock markets 0 and 1 (though the compiler accepts a plain code
// found there, it binds nothing and the reference reads 0), after which the reference keeps the
// market it was found in and later bindings look only there. The new series is subscribed
// before the old one is released, so rebinding to the same series keeps it loaded. An empty
// code releases.
void BindSeries(CZvIndexRefother* reference, HWND window, int kind, std::uint32_t period);
// Every reference of the expression's chain and, recursively, of every argument of its calls.
void BindSeries(CZvIndexExpression* expression, HWND window, int kind, std::uint32_t period);
void BindSeries(CZvIndexVariable* variable, HWND window, int kind, std::uint32_t period);
void BindSeries(CZvIndexDraw* call, HWND window, int kind, std::uint32_t period);

// ---- Whole indicators -----------------------------------------------------------------------

// Calculates the indicator over bars 0 .. barCount - 1 (with withChain also every indicator
// chained behind it, with the same arguments). A full calculation (incremental false) first
// rebinds the cross-instrument references to series of (kind, period) for `window`. An
// incremental one recalculates from two bars before the previous calculated count, fully when
// there are fewer bars than before, and leaves an indicator with a future function untouched.
// Value arrays grow in steps of 2048 bars keeping their contents (an eighth more room besides
// when bars are added to a calculated indicator, so that live bars rarely move them). When an array cannot be had,
// the indicator's calculated count stays 0 (nothing is drawn) and, once the whole calculation
// has returned, the message "内存不足，无法计算指标。  " is posted (never a modal box inside
// the calculation: its message loop would run timers that re-enter the functions' caches).
void CalculateIndicator(CZvIndex* indicator, HWND window, int kind, std::uint32_t period,
                        const InstrumentRecord* instrument, const ChartBar* bars, std::uint32_t barCount,
                        bool withChain, bool incremental);

// A built-in function that could not get its working memory (it gives 0 for the run): the
// calculation under way posts kIndexOutOfMemoryMessage once after it returns; outside any
// calculation the message is posted at once (shown from the message loop, never inside a run).
void RecordCalculationFailure();

// Bars per step of value-array growth.
constexpr std::uint32_t kIndexValueGrowth = 2048;

// The message posted after a calculation that could not get its value arrays.
inline constexpr char kIndexOutOfMemoryMessage[] = "内存不足，无法计算指标。  ";
