// Seeded generated formulas over every caching and scanning function, nested, with constant and
// per-bar counts: a function's value at a bar depends only on the bars and its arguments, so a
// forward run, each bar in a run of its own and one run that visits the bars in a shuffled order
// must agree. Prices are whole numbers (divisor 1) and the formulas feed conditions and counts
// only from whole-number parts, so the only differences left are the roundings of running sums
// over fractional values (within 1e-9), never a flipped comparison.
#include "FunctionsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace functionsgeneratedtest {

using functiontest::Formula;
using functiontest::RandomBars;
using functiontest::Same;

class FunctionsGenerated : public functiontest::FunctionTest {};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  // A whole-number value.
  std::string Exact(int depth) {
    if (depth <= 0 || Pick(10) == 0) {
      const char* leaves[] = {"C", "O", "H", "L", "BARPOS", "3", "0-2"};
      return leaves[Pick(7)];
    }
    const int d = depth - 1;
    switch (Pick(16)) {
      case 0: return "HHV(" + Exact(d) + "," + Count(d) + ")";
      case 1: return "LLV(" + Exact(d) + "," + Count(d) + ")";
      case 2: return "REF(" + Exact(d) + "," + Count(d) + ")";
      case 3: return "SUM(" + Exact(d) + "," + Count(d) + ")";
      case 4: return "COUNT(" + Condition(d) + "," + Count(d) + ")";
      case 5: return "IF(" + Condition(d) + "," + Exact(d) + "," + Exact(d) + ")";
      case 6: return "MAX(" + Exact(d) + "," + Exact(d) + ")";
      case 7: return "MIN(" + Exact(d) + "," + Exact(d) + "," + Exact(d) + ")";
      case 8: return "(" + Exact(d) + "-" + Exact(d) + ")";
      case 9: return "BARSLAST(" + Condition(d) + ")";
      case 10: return "BARSSINCE(" + Condition(d) + ")";
      case 11: return "CROSS(" + Exact(d) + "," + Exact(d) + ")";
      case 12: return "LONGCROSS(" + Exact(d) + "," + Exact(d) + "," + std::to_string(Pick(4)) + ")";
      case 13: return "ABS(" + Exact(d) + ")";
      case 14: return "(" + Exact(d) + "+" + Exact(d) + ")";
      default: return "BARSCOUNT(C)";
    }
  }

  // Any value.
  std::string Real(int depth) {
    if (depth <= 0 || Pick(10) == 0) return Pick(2) == 0 ? Exact(0) : "C/7";
    const int d = depth - 1;
    switch (Pick(17)) {
      case 0: return "MA(" + Real(d) + "," + Count(d) + ")";
      case 1: return "EMA(" + Real(d) + "," + Period(d) + ")";
      case 2: return "SMA(" + Real(d) + "," + Period(d) + "," + std::to_string(1 + Pick(3)) + ")";
      case 3: return "DMA(" + Real(d) + "," + Factor(d) + ")";
      case 4: return "AVEDEV(" + Exact(d) + "," + Count(d) + ")";
      case 5: return "DEVSQ(" + Exact(d) + "," + Count(d) + ")";
      case 6: return "VAR(" + Exact(d) + "," + Count(d) + ")";
      case 7: return "VARP(" + Exact(d) + "," + Count(d) + ")";
      case 8: return "STD(" + Exact(d) + "," + Count(d) + ")";
      case 9: return "STDP(" + Exact(d) + "," + Count(d) + ")";
      case 10: return "SUM(" + Real(d) + "," + Count(d) + ")";
      case 11: return "REF(" + Real(d) + "," + Count(d) + ")";
      case 12: return "HHV(" + Real(d) + "," + Count(d) + ")";
      case 13: return "IF(" + Condition(d) + "," + Real(d) + "," + Real(d) + ")";
      case 14: return "(" + Real(d) + "+" + Real(d) + ")";
      case 15: return "LLV(" + Real(d) + ",0)";
      default: return Exact(depth);
    }
  }

  std::string Condition(int depth) {
    const char* comparisons[] = {">", ">=", "<", "=", "<>"};
    if (Pick(6) == 0) return "NOT(" + Exact(depth) + ")";
    return Exact(depth) + comparisons[Pick(5)] + Exact(depth);
  }

  // Window counts: from bar 0, short, changing per bar, beyond the rings, invalid.
  std::string Count(int depth) {
    switch (Pick(10)) {
      case 0: return "0";
      case 1: return "0.5";
      case 2: return "1";
      case 3: return "IF(BARPOS>" + std::to_string(10 + Pick(40)) + ",3,7)";
      case 4: return "BARSLAST(" + Condition(depth > 0 ? depth - 1 : 0) + ")+1";
      case 5: return "1030";
      case 6: return Pick(3) == 0 ? "0-1" : "4";
      default: return std::to_string(2 + Pick(12));
    }
  }
  std::string Period(int depth) {
    switch (Pick(5)) {
      case 0: return "IF(BARPOS>" + std::to_string(5 + Pick(40)) + ",5,12)";
      case 1: return Pick(2) == 0 ? "0" : "1";
      default: return std::to_string(2 + Pick(20));
    }
  }
  std::string Factor(int depth) {
    switch (Pick(4)) {
      case 0: return "IF(C>O,0.2,0.7)";
      case 1: return "IF(MOD(BARPOS,9)=0,1.5,0.3)";   // out of range now and then
      default: return "0.25";
    }
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::mt19937& Random() { return random_; }

 private:
  std::mt19937 random_;
};

TEST_F(FunctionsGenerated, AnyOrderOfBarsGivesTheForwardRunsValues) {
  const std::vector<ChartBar> bars = RandomBars(70, 47);
  const std::uint32_t count = static_cast<std::uint32_t>(bars.size());
  Generator generator(20240306);
  for (int f = 0; f < 400; ++f) {
    const std::string text = f % 2 == 0 ? generator.Real(3) : generator.Exact(3);
    SCOPED_TRACE(text);
    const Formula formula(text);
    const std::vector<double> forward = formula.Run(bars, 1);

    // Each bar in a run of its own.
    for (std::uint32_t i = f % 5; i < count; i += 5) {
      ASSERT_TRUE(Same(forward[i], formula.At(bars, i, count, 1))) << "alone at " << i;
    }
    // One run that visits the bars shuffled (some twice).
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), generator.Random());
    for (std::uint32_t i = 0; i < count; i += 7) order.insert(order.begin() + i, order[i]);
    IndexEvalContext context{bars.data(), count, 0, 1, formula.Indicator(), TakePassNumber()};
    for (std::uint32_t bar : order) {
      context.currentBar = bar;
      ASSERT_TRUE(Same(forward[bar], EvalExpressionAtBar(context, formula.Expression()))) << "shuffled at " << bar;
    }
  }
}

}  // namespace functionsgeneratedtest
