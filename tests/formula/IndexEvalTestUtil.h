// Helpers of the evaluation and calculation tests: generated bars, quote fields of the tests'
// own (so that these tests do not depend on the built-in evaluators they feed), compiling into
// a fresh indicator, and reading a variable's values back.
#pragma once

#include "FormulaTestUtil.h"

#include "core/PackedTime.h"
#include "formula/FunctionEvaluators.h"
#include "formula/IndexEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace evaltest {

// Bar i is at minute 0 of hour i % 24 of an increasing day: times strictly increase.
inline PackedTime BarTime(int i) {
  return MakePackedTime(2000 + i / 8064, 1 + (i / 672) % 12, 1 + (i / 24) % 28, i % 24, 0);
}

// A seeded random walk of n bars (prices in hundredths, divisor 100).
inline std::vector<ChartBar> MakeBars(int n, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-60, 60);
  std::uniform_int_distribution<int> spread(0, 40);
  std::vector<ChartBar> bars(static_cast<std::size_t>(n));
  int close = 10000;
  for (int i = 0; i < n; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    const int open = close + step(random) / 3;
    close = std::max(100, close + step(random));
    bar.time = BarTime(i);
    bar.open = static_cast<std::uint32_t>(std::max(100, open));
    bar.close = static_cast<std::uint32_t>(close);
    bar.high = std::max(bar.open, bar.close) + static_cast<std::uint32_t>(spread(random));
    bar.low = std::min(bar.open, bar.close) - static_cast<std::uint32_t>(spread(random) % 50);
    bar.volume = static_cast<float>(1000 + spread(random) * 100);
    bar.amount = bar.volume * 10.0f;
  }
  return bars;
}

// Quote fields of the tests: the stored price over the divisor, the volume as it is.
inline double TestClose(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return static_cast<double>(c.bars[c.currentBar].close) / c.priceDivisor;
}
inline double TestOpen(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return static_cast<double>(c.bars[c.currentBar].open) / c.priceDivisor;
}
inline double TestHigh(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return static_cast<double>(c.bars[c.currentBar].high) / c.priceDivisor;
}
inline double TestLow(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return static_cast<double>(c.bars[c.currentBar].low) / c.priceDivisor;
}
inline double TestVolume(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return c.bars[c.currentBar].volume;
}

inline IndexEvaluator TestFieldFor(IndexEvaluator evaluator) {
  if (evaluator == &EvalClose) return &TestClose;
  if (evaluator == &EvalOpen) return &TestOpen;
  if (evaluator == &EvalHigh) return &TestHigh;
  if (evaluator == &EvalLow) return &TestLow;
  if (evaluator == &EvalVolume) return &TestVolume;
  return evaluator;
}

// Replaces the quote-field evaluators of every call and reference in the expression.
inline void UseTestFields(CZvIndexExpression* expression) {
  if (!expression) return;
  for (CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    call->evaluator = TestFieldFor(call->evaluator);
    for (CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next)
      UseTestFields(argument);
  }
  for (CZvIndexRefother* reference = expression->refothers; reference; reference = reference->next)
    reference->fieldEvaluator = TestFieldFor(reference->fieldEvaluator);
}

inline void UseTestFields(CZvIndex* indicator) {
  for (CZvIndexVariable* variable = indicator->variables; variable; variable = variable->next)
    UseTestFields(variable->expression);
  for (CZvIndexDraw* call = indicator->drawCalls; call; call = call->next) {
    UseTestFields(call->condition);
    for (CZvIndexExpression* expression : call->expressions) UseTestFields(expression);
  }
}

// Compiles a formula (codes not checked) into a new indicator with the test fields.
inline std::unique_ptr<CZvIndex> Compile(const std::string& formula, const std::vector<std::string>& params = {}) {
  auto indicator = formulatest::MakeIndicator(params);
  EXPECT_TRUE(CompileFormula(indicator.get(), formula.c_str(), true)) << formula << ": " << indicator->errorText;
  UseTestFields(indicator.get());
  return indicator;
}

// The doubles of variable `index` over bars 0 .. count - 1.
inline std::vector<double> ValuesOf(const CZvIndex& indicator, int index, std::uint32_t count) {
  std::vector<double> values;
  const CZvIndexVariable* variable = indicator.GetVariable(index);
  if (!variable) return values;
  for (std::uint32_t bar = 0; bar < count; ++bar) values.push_back(variable->GetValue(bar));
  return values;
}

// Equal within 1e-9 relative (NaN equals NaN; infinities equal themselves).
inline bool Near(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace evaltest
