// The column evaluator against the bar-by-bar evaluator: the same values over whole runs for
// every function (constant and per-bar arguments, nesting, NaN and infinities), the same values
// after incremental calculations, incremental runs that compute only their bars (each call
// resumes from the state it kept), kernels plugged in and declining, and the formulas that must
// stay bar by bar.
#include "FormulaTestUtil.h"
#include "FunctionsTestUtil.h"

#include "data/DataAgent.h"
#include "formula/ColumnEval.h"
#include "formula/ColumnKernel.h"
#include "formula/FunctionEvaluators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace columnevaltest {

using functiontest::RandomBars;
using functiontest::Same;

HWND Window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x31100)); }

// Formulas whose column values must equal the bar-by-bar ones bit for bit.
const char* const kExact[] = {
    "C", "O+H*L/V-AMOUNT", "C>O AND V>100000 OR C=O", "1/(C-O)", "(C-O)/0",
    "MA(C,5)", "MA(C,0)", "MA(C,0.5)", "MA(C,-1)", "MA(C,1)", "MA(C,1024)",
    "SUM(V,30)", "SUM(C,0)", "COUNT(C>O,10)", "COUNT(C>O,0)", "COUNT(LN(C-O),4)",
    "HHV(H,9)", "LLV(L,0)", "LLV(L,1)", "HHV(H,400)", "LLV(LN(C-O),5)", "HHV(LN(C-O),5)", "HHV(-LN(C-O),3)",
    "VAR(C,6)", "VARP(C,0)", "STD(C,20)", "STDP(C,20)", "VAR(C,1)", "STD(LN(C-O),3)", "VAR(C,-2)",
    "EMA(C,12)", "EMA(C,0)", "EMA(C,1)", "EMA(C,2.9)", "SMA(C,9,1)", "SMA(C,5,6)", "SMA(C,5,0.5)",
    "DMA(C,V/100000)", "DMA(C,1)", "DMA(C,0)", "EMA(C,MOD(BARPOS,7))", "SMA(C,V/20000,2)",
    "EMA(LN(C-O),3)", "REF(EMA(C,5),1)", "REF(C,0)", "REF(C,1000000000000)", "REF(C,-1)", "REF(C,1.9)",
    "CROSS(MA(C,5),MA(C,10))", "CROSS(C,O)", "CROSS(LN(C-O),0)", "IF(C>O,DMA(C,V/100000),0)",
    "IF(LN(C-O),H,L)", "BARSLAST(C>REF(HHV(H,20),1))", "BARSLAST(C>1000)", "BARSLAST(LN(C-O))",
    "BARSCOUNT(C)+BARSTATUS+ISLASTBAR", "MAX(C,O,H)-MIN(C,O,L)+ABS(C-REF(C,1))",
    "MAX(LN(C-O),1)+MIN(1,LN(C-O))", "NOT(C>O)+NOT(LN(C-O))", "SGN(C-O)+INTPART(-C/3)+FRACPART(C/7)",
    "CEILING(C/3)+FLOOR(-C/3)+REVERSE(C)", "SQRT(C-O)+EXP(C/100)+LOG(C)+SIN(C)+COS(C)+TAN(C)",
    "ASIN(C/200)+ACOS(C/200)+ATAN(C)", "MOD(C,O-C)+POW(C-O,2)+POW(0,-1)",
    "BETWEEN(C,O,H)+RANGE(C,L,H)+RANGE(C,H,L)", "DATE+TIME+YEAR+MONTH+DAY+HOUR+MINUTE+WEEKDAY+TIME0",
    "ISUP+ISDOWN+ISEQUAL", "COLORRGB(C,O,H)", "T0TOTIME(BARPOS*7)+TIMETOT0(BARPOS*100)",
    "AVEDEV(C,6)", "DEVSQ(C,0)", "LONGCROSS(C,MA(C,10),3)", "BARSSINCE(C>O)", "HHV(H,BARSLAST(C>O)+1)",
    "MA(C,MOD(BARPOS,5))", "REF(C,MOD(BARPOS,3))", "SUM(C,2000)", "MA(EMA(C,5),3)+REF(MA(C,4),2)",
    "(DMA(C,V/100000)-EMA(SMA(C,5,2),9))*2",
    "C/0+1/0+LN(0)+LN(-1)*0",
    // Reading the statement's own variable: bar by bar, its other calls as columns.
    "REF(X,1)+EMA(C,5)", "REF(X,2)*0.5-REF(X,1)*0.4+MA(C,3)+CROSS(REF(X,1),C)",
};

// Windows longer than the bar-by-bar caches hold are summed afresh there, here as running sums.
const char* const kRounded[] = {"SUM(C,2000)", "MA(C,1500)", "MA(C,MOD(BARPOS,1500))"};

class ColumnEval : public functiontest::FunctionTest {
 protected:
  void TearDown() override {
    SetColumnEvaluatorEnabled(true);
    functiontest::FunctionTest::TearDown();
  }
};

std::vector<double> RunWith(bool column, const functiontest::Formula& formula, const std::vector<ChartBar>& bars) {
  SetColumnEvaluatorEnabled(column);
  std::vector<double> values = formula.Run(bars);
  SetColumnEvaluatorEnabled(true);
  return values;
}

bool Bitwise(double a, double b) {
  if (a != a && b != b) return true;
  return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

TEST_F(ColumnEval, EveryFunctionGivesTheBarByBarValues) {
  std::vector<ChartBar> bars = RandomBars(700, 11);
  // Extreme stored prices: infinities and NaN through LN, divisions and huge values.
  bars[40].close = bars[40].open;
  bars[41].close = 0;
  bars[300].close = 4000000000u;
  for (const char* text : kExact) {
    SCOPED_TRACE(text);
    const functiontest::Formula formula(text);
    const std::vector<double> expected = RunWith(false, formula, bars);
    const std::vector<double> actual = RunWith(true, formula, bars);
    bool rounded = false;
    for (const char* r : kRounded) rounded = rounded || std::strcmp(r, text) == 0;
    for (std::size_t b = 0; b < bars.size(); ++b) {
      if (rounded) {
        ASSERT_TRUE(Same(expected[b], actual[b])) << "bar " << b;
      } else {
        ASSERT_TRUE(Bitwise(expected[b], actual[b])) << "bar " << b << ": " << expected[b] << " vs " << actual[b];
      }
    }
  }
}

// Parameters are read as constants; a per-bar count in a window makes its kernel decline, and
// the call is then run bar by bar inside the column run.
TEST_F(ColumnEval, ParametersAndDecliningKernels) {
  const std::vector<ChartBar> bars = RandomBars(200, 12);
  auto indicator = formulatest::MakeIndicator({"N", "M"});
  indicator->GetParam(0)->value = 9;
  indicator->GetParam(1)->value = 2;
  ASSERT_TRUE(CompileFormula(indicator.get(), "X: SMA(C,N,M)+MA(C,N)+HHV(H,BARSLAST(C>O)+M);", true))
      << indicator->errorText;
  const CZvIndexExpression* expression = indicator->GetVariable(0)->expression;
  std::vector<double> column(bars.size());
  std::vector<double> barByBar(bars.size());
  ASSERT_TRUE(EvalColumnOverRange(bars.data(), functiontest::kDivisor, indicator.get(), expression, 0,
                                  static_cast<std::uint32_t>(bars.size()), column.data()));
  SetColumnEvaluatorEnabled(false);
  EvalExpressionOverRange(bars.data(), functiontest::kDivisor, indicator.get(), expression, 0,
                          static_cast<std::uint32_t>(bars.size()), barByBar.data());
  for (std::size_t b = 0; b < bars.size(); ++b) ASSERT_TRUE(Bitwise(barByBar[b], column[b])) << b;
}

// A statement reading its own variable sees this run's values at earlier bars: it stays bar by
// bar, and the result counts as a forward walk does.
TEST_F(ColumnEval, OwnVariableReadsStayBarByBar) {
  auto indicator = std::make_unique<CZvIndex>();
  ASSERT_TRUE(CompileFormula(indicator.get(), "X: REF(X,1)+1; Y: X*2+EMA(C,3);", true));
  EXPECT_FALSE(IsColumnSafe(indicator->GetVariable(0)->expression));
  EXPECT_TRUE(IsColumnSafe(indicator->GetVariable(1)->expression));
  const std::vector<ChartBar> bars = RandomBars(50, 13);
  InstrumentRecord instrument{};
  instrument.priceDivisor = functiontest::kDivisor;
  CalculateIndicator(indicator.get(), Window(), kAgentNone, 0, &instrument, bars.data(), 50, false, false);
  for (std::uint32_t b = 0; b < 50; ++b) EXPECT_EQ(b + 1.0, indicator->GetVariable(0)->GetValue(b)) << b;
  EXPECT_EQ(2.0, indicator->GetVariable(1)->GetValue(0) - bars[0].close / 100.0);
}

// ---- Incremental runs ---------------------------------------------------------------------------

// A test quote field whose kernel counts the bars it is asked for.
std::uint32_t fieldBars = 0;
double CountedClose(const IndexEvalContext& c, const CZvIndexFunctionParam*) {
  return static_cast<double>(c.bars[c.currentBar].close) / c.priceDivisor;
}
bool CountedCloseColumn(ColumnCall& call) {
  fieldBars += call.End() - call.Start();
  for (std::uint32_t b = call.Start(); b < call.End(); ++b)
    call.Out()[b] = static_cast<double>(call.Bars()[b].close) / call.PriceDivisor();
  return true;
}
[[maybe_unused]] const bool countedKernel = RegisterColumnKernel(&CountedClose, &CountedCloseColumn, ColumnKernelKind::kElementwise);

void UseCountedClose(CZvIndexExpression* expression) {
  if (!expression) return;
  for (CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    if (call->evaluator == &EvalClose) call->evaluator = &CountedClose;
    for (CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next)
      UseCountedClose(argument);
  }
}

class Calculated {
 public:
  explicit Calculated(const std::string& formula) : indicator_(std::make_unique<CZvIndex>()) {
    EXPECT_TRUE(CompileFormula(indicator_.get(), formula.c_str(), true)) << formula << ": " << indicator_->errorText;
    for (CZvIndexVariable* v = indicator_->variables; v; v = v->next) UseCountedClose(v->expression);
    instrument_.priceDivisor = functiontest::kDivisor;
  }
  void Calculate(const std::vector<ChartBar>& bars, std::uint32_t count, bool incremental) {
    CalculateIndicator(indicator_.get(), Window(), kAgentNone, 0, &instrument_, bars.data(), count, false, incremental);
  }
  std::vector<double> Values(int variable, std::uint32_t count) const {
    std::vector<double> values;
    for (std::uint32_t bar = 0; bar < count; ++bar) values.push_back(indicator_->GetVariable(variable)->GetValue(bar));
    return values;
  }
  int VariableCount() const {
    int n = 0;
    for (CZvIndexVariable* v = indicator_->variables; v; v = v->next) ++n;
    return n;
  }

 private:
  std::unique_ptr<CZvIndex> indicator_;
  InstrumentRecord instrument_{};
};

// The closes a live update reads: a resumed recurrence or running value reads only the bars it
// recalculates; a window rebuilds itself from its n - 1 earlier bars.
TEST_F(ColumnEval, LiveUpdatesComputeOnlyTheirBars) {
  std::vector<ChartBar> bars = RandomBars(5000, 14);
  struct Case {
    const char* formula;
    std::uint32_t sites;   // closes read per recalculated bar (a run reads a field once)
    std::uint32_t extra;   // earlier closes a window or REF reads
  };
  const Case cases[] = {
      {"X: EMA(C,12);", 1, 0},
      {"DIF: EMA(C,12)-EMA(C,26); DEA: EMA(DIF,9); MACD: (DIF-DEA)*2, COLORSTICK;", 1, 0},
      {"X: SMA(C,3,1)+DMA(C,0.3);", 1, 0},
      {"X: MA(C,20);", 1, 19},
      {"X: SUM(C,0)+HHV(C,0);", 1, 0},
      {"X: BARSLAST(C>REF(C,1));", 2, 1},
      // Bar by bar for its own variable, a column with its state for the EMA.
      {"X: REF(X,1)*0+EMA(C,12);", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    Calculated live(c.formula);
    live.Calculate(bars, 4000, false);
    for (std::uint32_t count = 4001; count < 4010; ++count) {
      fieldBars = 0;
      live.Calculate(bars, count, true);   // a bar appended: bars count - 3 .. count - 1
      EXPECT_EQ(3 * c.sites + c.extra, fieldBars) << count;
      fieldBars = 0;
      bars[count - 1].close += 7;          // the last bar changed: bars count - 2 .. count - 1
      live.Calculate(bars, count, true);
      EXPECT_EQ(2 * c.sites + c.extra, fieldBars) << count;
    }
    Calculated full(c.formula);
    full.Calculate(bars, 4009, false);
    for (int v = 0; v < full.VariableCount(); ++v) {
      const std::vector<double> expected = full.Values(v, 4009);
      const std::vector<double> actual = live.Values(v, 4009);
      for (std::size_t b = 0; b < expected.size(); ++b) ASSERT_TRUE(Same(expected[b], actual[b])) << v << " " << b;
    }
  }
}

// Incremental column calculations against the same calculations bar by bar: an append, a
// change of the last bar, fewer bars, two bars before, the 2048-bar growth step. (A statement
// reading its own variable sees the stored values, so it is compared step for step.)
TEST_F(ColumnEval, IncrementalEqualsFullBarByBar) {
  const std::vector<ChartBar> bars = RandomBars(2100, 15);
  std::vector<ChartBar> changed = bars;
  changed[299].close += 250;
  changed[299].high += 300;
  for (const char* text : kExact) {
    SCOPED_TRACE(text);
    const std::string formula = std::string("X: ") + text + ";";
    struct Step {
      const std::vector<ChartBar>* bars;
      std::uint32_t before;
      std::uint32_t count;
    };
    for (const Step& step : {Step{&bars, 300, 301}, Step{&changed, 300, 300}, Step{&bars, 300, 240},
                             Step{&bars, 2, 60}, Step{&bars, 2048, 2049}}) {
      Calculated live(formula);
      live.Calculate(bars, step.before, false);
      live.Calculate(*step.bars, step.count, true);
      live.Calculate(*step.bars, step.count, true);   // the same bars once more
      SetColumnEvaluatorEnabled(false);
      Calculated reference(formula);
      reference.Calculate(bars, step.before, false);
      reference.Calculate(*step.bars, step.count, true);
      reference.Calculate(*step.bars, step.count, true);
      SetColumnEvaluatorEnabled(true);
      const std::vector<double> expected = reference.Values(0, step.count);
      const std::vector<double> actual = live.Values(0, step.count);
      for (std::size_t b = 0; b < expected.size(); ++b)
        ASSERT_TRUE(Same(expected[b], actual[b])) << step.before << "->" << step.count << " bar " << b;
    }
  }
}

// A full calculation after incremental ones starts every call afresh, and switching to bar by
// bar in between leaves no stale state behind.
TEST_F(ColumnEval, StateNeverOutlivesAFullOrBarByBarRun) {
  std::vector<ChartBar> bars = RandomBars(600, 16);
  Calculated live("X: EMA(C,12)+MA(C,5)+BARSLAST(C>O);");
  live.Calculate(bars, 500, false);
  live.Calculate(bars, 501, true);
  SetColumnEvaluatorEnabled(false);
  bars[499].close += 999;   // seen by a bar-by-bar incremental run over 499..501
  live.Calculate(bars, 502, true);
  SetColumnEvaluatorEnabled(true);
  live.Calculate(bars, 503, true);
  std::vector<ChartBar> other = RandomBars(600, 17);
  Calculated full("X: EMA(C,12)+MA(C,5)+BARSLAST(C>O);");
  full.Calculate(bars, 503, false);
  const std::vector<double> expected = full.Values(0, 503);
  const std::vector<double> actual = live.Values(0, 503);
  for (std::size_t b = 0; b < expected.size(); ++b) ASSERT_TRUE(Same(expected[b], actual[b])) << b;
  // Other bars, full: nothing of the earlier series is reused.
  live.Calculate(other, 503, false);
  full.Calculate(other, 503, false);
  EXPECT_EQ(full.Values(0, 503), live.Values(0, 503));
}

// One calculation computes a quote field and a repeated call (BOLL's two STDP(C,20)) once; a
// call on another indicator's parameters, or on variables, is its own.
TEST_F(ColumnEval, SharedColumnsStayWithinWhatTheyCompute) {
  const std::vector<ChartBar> bars = RandomBars(300, 19);
  const char* const text = "A: STDP(C,N)+MA(C,N); B: STDP(C,N)-MA(C,N); D: MA(A,3); E: MA(B,3);";
  auto first = formulatest::MakeIndicator({"N"});
  first->GetParam(0)->value = 5;
  ASSERT_TRUE(CompileFormula(first.get(), text, true));
  auto second = formulatest::MakeIndicator({"N"});
  second->GetParam(0)->value = 11;
  ASSERT_TRUE(CompileFormula(second.get(), text, true));
  first->next = second.get();
  InstrumentRecord instrument{};
  instrument.priceDivisor = functiontest::kDivisor;
  CalculateIndicator(first.get(), Window(), kAgentNone, 0, &instrument, bars.data(), 300, true, false);
  CalculateIndicator(first.get(), Window(), kAgentNone, 0, &instrument, bars.data(), 300, true, true);
  first->next = nullptr;

  for (CZvIndex* indicator : {first.get(), second.get()}) {
    const double n = indicator->GetParam(0)->value;
    for (std::uint32_t b = 0; b < 300; ++b) {
      // Plain loops: population deviation and mean over the last n closes (fewer at the start).
      const std::uint32_t from = b + 1 >= n ? b + 1 - static_cast<std::uint32_t>(n) : 0;
      double sum = 0.0;
      double squares = 0.0;
      for (std::uint32_t i = from; i <= b; ++i) {
        const double c = bars[i].close / 100.0;
        sum += c;
        squares += c * c;
      }
      const double k = b - from + 1;
      const double variance = k > 1 ? (k * squares - sum * sum) / (k * k) : 0.0;
      const double deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
      ASSERT_TRUE(Same(deviation + sum / k, indicator->GetVariable(0)->GetValue(b))) << n << " A " << b;
      ASSERT_TRUE(Same(deviation - sum / k, indicator->GetVariable(1)->GetValue(b))) << n << " B " << b;
    }
    for (std::uint32_t b = 2; b < 300; ++b) {
      const double a = (indicator->GetVariable(0)->GetValue(b) + indicator->GetVariable(0)->GetValue(b - 1) +
                        indicator->GetVariable(0)->GetValue(b - 2)) / 3.0;
      ASSERT_TRUE(Same(a, indicator->GetVariable(2)->GetValue(b))) << n << " D " << b;
      const double e = (indicator->GetVariable(1)->GetValue(b) + indicator->GetVariable(1)->GetValue(b - 1) +
                        indicator->GetVariable(1)->GetValue(b - 2)) / 3.0;
      ASSERT_TRUE(Same(e, indicator->GetVariable(3)->GetValue(b))) << n << " E " << b;
    }
  }
}

// Statements built on each other's recurrences (MACD, KDJ's smoothing) give the bar-by-bar
// values bit for bit, calculated in full and then bar after bar.
TEST_F(ColumnEval, ChainedStatementsGiveTheBarByBarValues) {
  std::vector<ChartBar> bars = RandomBars(900, 20);
  const char* const formulas[] = {
      "DIF: EMA(C,12)-EMA(C,26); DEA: EMA(DIF,9); MACD: (DIF-DEA)*2, COLORSTICK;",
      "DIF: EMA(C,12)-EMA(C,26)*0.5+1; A: 3; DEA: SMA(DIF,9,2); B: DMA(DIF,0.3); MACD: DIF-DEA;",
      "X: EMA(C,5)+SMA(O,7,3)+DMA(H,0.25); Y: EMA(X,4); Z: EMA(Y,3)+EMA(X,2);",
      "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;",
  };
  for (const char* formula : formulas) {
    SCOPED_TRACE(formula);
    Calculated column(formula);
    SetColumnEvaluatorEnabled(false);
    Calculated reference(formula);
    SetColumnEvaluatorEnabled(true);
    std::vector<ChartBar> now = bars;
    for (std::uint32_t count : {800u, 801u, 801u, 802u, 805u, 805u, 900u}) {
      const bool incremental = count != 800;
      now[count - 1].close += 3;   // the newest bar moves before every calculation
      column.Calculate(now, count, incremental);
      SetColumnEvaluatorEnabled(false);
      reference.Calculate(now, count, incremental);
      SetColumnEvaluatorEnabled(true);
      for (int v = 0; v < reference.VariableCount(); ++v) {
        const std::vector<double> expected = reference.Values(v, count);
        const std::vector<double> actual = column.Values(v, count);
        for (std::uint32_t b = 0; b < count; ++b)
          ASSERT_TRUE(Bitwise(expected[b], actual[b])) << count << " variable " << v << " bar " << b;
      }
    }
  }
}

// ---- Generated formulas ------------------------------------------------------------------------

// Nested calls of the windows, recurrences, scans and elementwise functions with constant,
// per-bar and out-of-range arguments, and now and then a read of the statement's own variable.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::string Value(int depth) {
    if (depth <= 0 || Pick(8) == 0) {
      const char* leaves[] = {"C", "O", "H", "L", "V/1000", "BARPOS", "3", "REF(X,1)"};
      return leaves[Pick(own_ ? 8 : 7)];
    }
    const int d = depth - 1;
    switch (Pick(22)) {
      case 0: return "MA(" + Value(d) + "," + Count() + ")";
      case 1: return "SUM(" + Value(d) + "," + Count() + ")";
      case 2: return "HHV(" + Value(d) + "," + Count() + ")";
      case 3: return "LLV(" + Value(d) + "," + Count() + ")";
      case 4: return "COUNT(" + Value(d) + ">" + Value(d) + "," + Count() + ")";
      case 5: return "STD(" + Value(d) + "," + Count() + ")";
      case 6: return "VARP(" + Value(d) + "," + Count() + ")";
      case 7: return "EMA(" + Value(d) + "," + Count() + ")";
      case 8: return "SMA(" + Value(d) + "," + Count() + "," + std::to_string(1 + Pick(3)) + ")";
      case 9: return "DMA(" + Value(d) + ",IF(C>O,0.2,1.5))";
      case 10: return "REF(" + Value(d) + "," + Count() + ")";
      case 11: return "CROSS(" + Value(d) + "," + Value(d) + ")";
      case 12: return "BARSLAST(" + Value(d) + ">" + Value(d) + ")";
      case 13: return "BARSSINCE(" + Value(d) + ">" + Value(d) + ")";
      case 14: return "IF(" + Value(d) + ">" + Value(d) + "," + Value(d) + "," + Value(d) + ")";
      case 15: return "MAX(" + Value(d) + "," + Value(d) + ")";
      case 16: return "ABS(" + Value(d) + "-" + Value(d) + ")";
      case 17: return "AVEDEV(" + Value(d) + "," + Count() + ")";
      case 18: return "LONGCROSS(" + Value(d) + "," + Value(d) + ",2)";
      case 19: return "(" + Value(d) + "*" + Value(d) + ")";
      case 20: return "(" + Value(d) + "/" + Value(d) + ")";
      default: return "(" + Value(d) + "+" + Value(d) + ")";
    }
  }
  std::string Count() {
    switch (Pick(8)) {
      case 0: return "0";
      case 1: return "0-1";
      case 2: return "MOD(BARPOS,6)";
      case 3: return "1";
      default: return std::to_string(2 + Pick(15));
    }
  }
  std::string Formula() {
    own_ = Pick(4) == 0;
    return "X: " + Value(3) + ";";
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
  bool own_ = false;
};

// Full and incremental column calculations against a full bar-by-bar one. Window sums rebuilt
// at another bar differ by rounding only (prices near 100, so 1e-9 relative with an absolute
// floor of 1e-9 holds).
TEST_F(ColumnEval, GeneratedFormulasMatchTheBarByBarEvaluator) {
  const std::vector<ChartBar> bars = RandomBars(160, 18);
  std::vector<ChartBar> changed = bars;
  changed[119].close += 90;
  Generator generator(20261212);
  for (int f = 0; f < 300; ++f) {
    const std::string formula = generator.Formula();
    SCOPED_TRACE(formula);
    Calculated full(formula);
    full.Calculate(bars, 160, false);
    Calculated live(formula);
    live.Calculate(bars, 120, false);
    live.Calculate(changed, 120, true);
    live.Calculate(changed, 121, true);
    live.Calculate(changed, 160, true);
    SetColumnEvaluatorEnabled(false);
    Calculated reference(formula);
    reference.Calculate(bars, 160, false);
    Calculated referenceChanged(formula);
    referenceChanged.Calculate(changed, 160, false);
    SetColumnEvaluatorEnabled(true);
    const std::vector<double> expected = reference.Values(0, 160);
    const std::vector<double> actual = full.Values(0, 160);
    for (std::size_t b = 0; b < expected.size(); ++b) ASSERT_TRUE(Same(expected[b], actual[b])) << "full, bar " << b;
    const std::vector<double> expectedChanged = referenceChanged.Values(0, 160);
    const std::vector<double> actualLive = live.Values(0, 160);
    for (std::size_t b = 0; b < expectedChanged.size(); ++b)
      ASSERT_TRUE(Same(expectedChanged[b], actualLive[b])) << "incremental, bar " << b;
  }
}

}  // namespace columnevaltest
