// Whole-indicator calculation: own-variable reads over repeated calculations, incremental runs
// against full ones (appended, changed and removed bars, growth past 2048), the range an
// incremental run covers, future-flag formulas, bar and tower styles, drawing calls, the
// deferred out-of-memory message, and cross-instrument references bound to data series.
#include "IndexEvalTestUtil.h"

#include "core/EBufferPool.h"
#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "formula/FormulaPools.h"
#include "platform/kernel/Application.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace indexcalculatetest {

using evaltest::Compile;
using evaltest::MakeBars;
using evaltest::Near;
using evaltest::ValuesOf;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

HWND FakeWindow(int n) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x20000 + n)); }

InstrumentRecord Instrument(std::uint32_t divisor = 100) {
  InstrumentRecord record{};
  record.priceDivisor = divisor;
  return record;
}

// The functions' pools are made as the program makes them (a test that replaces them keeps its
// own), so that the caches carry the runs as they do in the program.
void Calculate(CZvIndex* indicator, const std::vector<ChartBar>& bars, std::uint32_t count, bool incremental,
               const InstrumentRecord* instrument, bool withChain = false, HWND window = FakeWindow(0)) {
  CreateFormulaPools();
  CalculateIndicator(indicator, window, kAgentNone, 0, instrument, bars.data(), count, withChain, incremental);
}

// ---- Own variables ----------------------------------------------------------------------------

TEST(IndexCalculate, AStatementReadingItselfSeesTheValuesOfTheCalculationBefore) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(12);
  auto indicator = Compile("X: X+1;");
  Calculate(indicator.get(), bars, 10, false, &instrument);
  EXPECT_EQ(ValuesOf(*indicator, 0, 10), std::vector<double>(10, 1.0));
  Calculate(indicator.get(), bars, 10, false, &instrument);
  EXPECT_EQ(ValuesOf(*indicator, 0, 10), std::vector<double>(10, 2.0));
  // Incremental with two more bars: from bar 8; the new bars start from the zero-filled array.
  Calculate(indicator.get(), bars, 12, true, &instrument);
  const std::vector<double> expected{2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 1, 1};
  EXPECT_EQ(ValuesOf(*indicator, 0, 12), expected);
}

TEST(IndexCalculate, AStatementReadingItsOwnEarlierBarsCounts) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(6);
  auto indicator = Compile("X: REF(X,1)+1;");
  Calculate(indicator.get(), bars, 6, false, &instrument);
  // REF at bar 0 reads bar 0 (its stored value, 0 on the first calculation).
  EXPECT_EQ(ValuesOf(*indicator, 0, 6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

// ---- Incremental against full -------------------------------------------------------------

// Mean of X over the last N bars (fewer at the start), computed afresh at every bar: a function
// of the tests' own that does not depend on any cache.
double PlainMa(const IndexEvalContext& context, const CZvIndexFunctionParam* first) {
  const int n = std::max(1, static_cast<int>(EvalExpressionAtBar(context, first ? first->next : nullptr)));
  const std::uint32_t from = context.currentBar + 1 >= static_cast<std::uint32_t>(n) ? context.currentBar + 1 - n : 0;
  double sum = 0;
  IndexEvalContext at = context;
  for (std::uint32_t bar = from; bar <= context.currentBar; ++bar) {
    at.currentBar = bar;
    sum += EvalExpressionAtBar(at, first);
  }
  return sum / (context.currentBar - from + 1);
}

// Replaces the evaluator of every call of MA (at any depth) by PlainMa.
void UsePlainMa(CZvIndexExpression* expression) {
  if (!expression) return;
  for (CZvIndexExpressionFunction* call = expression->functions; call; call = call->next) {
    if (std::string(call->name) == "MA") call->evaluator = &PlainMa;
    for (CZvIndexFunctionParam* argument = call->arguments; argument; argument = argument->next) UsePlainMa(argument);
  }
}

const char* const kFormulas[] = {
    "X: C*2-O; Y: X/(H-L+0.01);",
    "A: C+1; B: A*A-O; D: B>REF(B,1) AND C>O;",
    "X: MA(C,5); Y: MA(X,3);",
    "X: EMA(C,12); Y: SMA(C,5,1); Z: DMA(C,V/100000);",
    "X: HHV(H,20)-LLV(L,20); Y: SUM(C,0); Z: COUNT(C>O,10);",
    "X: REF(C,1); Y: CROSS(MA(C,5),MA(C,10)); Z: BARSLAST(C>REF(HHV(H,20),1));",
    "X: IF(C>O,DMA(C,V/100000),0); Y: REF(EMA(C,5),1); Z: STD(C,10)+VAR(C,5)+AVEDEV(C,6);",
    "DIF: EMA(C,12)-EMA(C,26); DEA: EMA(DIF,9); M: (DIF-DEA)*2, COLORSTICK;",
    "RSV: (C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;",
};

struct Scenario {
  const char* name;
  int before;   // bars of the first (full) calculation
  int after;    // bars of the incremental one
  bool changeLast;
};

TEST(IndexCalculate, IncrementalRunsGiveTheFullRunsValues) {
  const InstrumentRecord instrument = Instrument();
  const Scenario scenarios[] = {
      {"a bar appended", 300, 301, false}, {"the last bar changed", 300, 300, true},
      {"the count shrunk", 300, 250, false}, {"2048 -> 2049 bars", 2048, 2049, false},
      {"two bars appended", 40, 42, true},   {"from a few bars", 2, 5, false},
  };
  for (const char* formula : kFormulas) {
    for (bool plain : {false, true}) {
      // The tests' own MA only where the formula has one.
      if (plain && !std::strstr(formula, "MA(")) continue;
      for (const Scenario& s : scenarios) {
        SCOPED_TRACE(std::string(formula) + (plain ? " (plain MA) " : " ") + s.name);
        std::vector<ChartBar> bars = MakeBars(std::max(s.before, s.after) + 1, 3);
        auto incremental = Compile(formula);
        auto full = Compile(formula);
        for (CZvIndex* indicator : {incremental.get(), full.get()}) {
          for (CZvIndexVariable* v = indicator->variables; v && plain; v = v->next) UsePlainMa(v->expression);
        }
        Calculate(incremental.get(), bars, static_cast<std::uint32_t>(s.before), false, &instrument);
        if (s.changeLast) {
          ChartBar& last = bars[static_cast<std::size_t>(s.after - 1)];
          last.close += 37;
          last.high += 40;
          last.volume += 500;
        }
        Calculate(incremental.get(), bars, static_cast<std::uint32_t>(s.after), true, &instrument);
        Calculate(full.get(), bars, static_cast<std::uint32_t>(s.after), false, &instrument);
        ASSERT_EQ(incremental->calculatedBarCount, static_cast<std::uint32_t>(s.after));
        for (int v = 0; full->GetVariable(v); ++v) {
          const std::vector<double> got = ValuesOf(*incremental, v, static_cast<std::uint32_t>(s.after));
          const std::vector<double> want = ValuesOf(*full, v, static_cast<std::uint32_t>(s.after));
          for (std::size_t bar = 0; bar < want.size(); ++bar)
            ASSERT_TRUE(Near(got[bar], want[bar])) << "variable " << v << " bar " << bar << ": " << got[bar]
                                                   << " against " << want[bar];
        }
      }
    }
  }
}

// Seeded formulas of every statistic, recurrence, reference and logic function, with constant
// and per-bar arguments, nested calls and statements reading earlier ones.
class FormulaGenerator {
 public:
  explicit FormulaGenerator(unsigned seed) : random_(seed) {}

  std::string Formula() {
    std::string text;
    const int statements = 1 + Pick(3);
    for (int k = 0; k < statements; ++k) {
      std::string expression = Expression(2 + Pick(3));
      if (k > 0 && Pick(2)) expression = "(" + expression + ")+S" + std::to_string(Pick(k));
      text.append("S").append(std::to_string(k)).append(":").append(expression).append(";");
    }
    return text;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string Leaf() {
    static const char* const leaves[] = {"C", "O", "H", "L", "V/1000", "BARPOS", "2", "0.5", "0", "(0-1)", "P"};
    return leaves[Pick(static_cast<int>(std::size(leaves)))];
  }
  std::string Count() {
    static const char* const counts[] = {"0", "1", "2", "5", "9", "20", "0.5", "(0-1)", "MOD(BARPOS,7)", "P"};
    return counts[Pick(static_cast<int>(std::size(counts)))];
  }
  std::string Expression(int depth) {
    if (depth <= 0) return Leaf();
    static const char* const operators[] = {"+", "-", "*", "/", ">", "<", "=", " AND ", " OR "};
    static const char* const windows[] = {"MA", "EMA", "HHV", "LLV", "SUM", "COUNT", "REF", "STD", "VAR", "VARP",
                                          "AVEDEV", "DEVSQ", "STDP"};
    switch (Pick(6)) {
      case 0: {
        // Appended piece by piece: GCC 12 wrongly warns -Wrestrict on a literal + a temporary.
        std::string text = "(";
        text += Expression(depth - 1);
        text += operators[Pick(static_cast<int>(std::size(operators)))];
        text += Expression(depth - 1);
        text += ')';
        return text;
      }
      case 1:
      case 2:
        return std::string(windows[Pick(static_cast<int>(std::size(windows)))]) + "(" + Expression(depth - 1) + "," +
               Count() + ")";
      case 3: {
        static const char* const forms[] = {"SMA(%,5,1)", "DMA(%,V/100000)", "DMA(%,0.3)", "CROSS(%,MA(C,3))",
                                            "BARSLAST(%>C)", "BARSSINCE(%>O)", "IF(C>O,%,H)", "NOT(%)",
                                            "LONGCROSS(%,O,2)", "REF(EMA(%,4),1)", "ABS(%)", "MAX(%,O)"};
        std::string form = forms[Pick(static_cast<int>(std::size(forms)))];
        form.replace(form.find('%'), 1, Expression(depth - 1));
        return form;
      }
      default:
        return Leaf();
    }
  }

  std::mt19937 random_;
};

TEST(IndexCalculate, GeneratedFormulasGiveTheFullRunsValuesIncrementally) {
  const InstrumentRecord instrument = Instrument();
  FormulaGenerator generator(2024);
  for (int round = 0; round < 200; ++round) {
    const std::string formula = generator.Formula();
    SCOPED_TRACE(formula);
    std::vector<ChartBar> bars = MakeBars(160, static_cast<unsigned>(round));
    auto incremental = Compile(formula, {"P"});
    auto full = Compile(formula, {"P"});
    ASSERT_TRUE(full->GetParam(0) && incremental->GetParam(0));
    incremental->GetParam(0)->value = full->GetParam(0)->value = 3;
    Calculate(incremental.get(), bars, 150, false, &instrument);
    // Live bars: the last one changes, then one more arrives, then four at once.
    bars[149].close += 23;
    Calculate(incremental.get(), bars, 150, true, &instrument);
    Calculate(incremental.get(), bars, 151, true, &instrument);
    Calculate(incremental.get(), bars, 155, true, &instrument);
    Calculate(full.get(), bars, 155, false, &instrument);
    for (int v = 0; full->GetVariable(v); ++v) {
      const std::vector<double> got = ValuesOf(*incremental, v, 155);
      const std::vector<double> want = ValuesOf(*full, v, 155);
      for (std::size_t bar = 0; bar < want.size(); ++bar) {
        const double scale = std::max({1.0, std::fabs(got[bar]), std::fabs(want[bar])});
        ASSERT_TRUE((std::isnan(got[bar]) && std::isnan(want[bar])) || std::fabs(got[bar] - want[bar]) <= 1e-9 * scale)
            << "variable " << v << " bar " << bar << ": " << got[bar] << " against " << want[bar];
      }
    }
  }
}

std::vector<std::uint32_t> barsEvaluated;
double RecordBar(const IndexEvalContext& context, const CZvIndexFunctionParam*) {
  barsEvaluated.push_back(context.currentBar);
  return context.currentBar;
}

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {
  std::vector<std::uint32_t> bars;
  for (std::uint32_t bar = from; bar < to; ++bar) bars.push_back(bar);
  return bars;
}

TEST(IndexCalculate, AnIncrementalRunStartsTwoBarsBeforeThePreviousEnd) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(120);
  auto indicator = Compile("X: BARPOS;");
  indicator->GetVariable(0)->expression->GetFunction(0)->evaluator = &RecordBar;
  const auto run = [&](std::uint32_t count, bool incremental) {
    barsEvaluated.clear();
    Calculate(indicator.get(), bars, count, incremental, &instrument);
    return barsEvaluated;
  };
  EXPECT_EQ(run(100, false), Range(0, 100));
  EXPECT_EQ(run(101, true), Range(98, 101));
  EXPECT_EQ(run(101, true), Range(99, 101));   // nothing new: the last two bars again
  EXPECT_EQ(run(50, true), Range(0, 50));      // fewer bars than before: everything
  EXPECT_EQ(run(2, false), Range(0, 2));
  EXPECT_EQ(run(5, true), Range(0, 5));        // after 2 bars: everything
  EXPECT_EQ(run(0, true), Range(0, 0));
  EXPECT_EQ(indicator->calculatedBarCount, 0u);
  EXPECT_EQ(run(4, true), Range(0, 4));
  // Without an instrument nothing is calculated and the count is 0.
  EXPECT_EQ(run(4, false).size(), 4u);
  barsEvaluated.clear();
  CalculateIndicator(indicator.get(), FakeWindow(0), kAgentNone, 0, nullptr, bars.data(), 10, false, false);
  EXPECT_TRUE(barsEvaluated.empty());
  EXPECT_EQ(indicator->calculatedBarCount, 0u);
}

TEST(IndexCalculate, ValueArraysGrowInStepsOf2048KeepingTheirContents) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(4100);
  auto indicator = Compile("X: C; K: C, KSTICK; T: C, TOWERSTICK; DRAWTEXT(C>O, L, 'A'); STICKLINE(C>O, C, O, 4, 0);");
  Calculate(indicator.get(), bars, 10, false, &instrument);
  EXPECT_EQ(GuardedSize(indicator->GetVariable(0)->values), 2048u * 8);
  EXPECT_EQ(GuardedSize(indicator->GetVariable(1)->values), 2048u * 32);
  EXPECT_EQ(GuardedSize(indicator->GetVariable(2)->values), 2048u * 20);
  EXPECT_EQ(GuardedSize(indicator->GetDrawCall(0)->mask), 256u);
  const void* kept = indicator->GetVariable(0)->values;
  Calculate(indicator.get(), bars, 2048, true, &instrument);
  EXPECT_EQ(indicator->GetVariable(0)->values, kept);
  Calculate(indicator.get(), bars, 2049, true, &instrument);
  EXPECT_EQ(GuardedSize(indicator->GetVariable(0)->values), 4096u * 8);
  EXPECT_EQ(GuardedSize(indicator->GetDrawCall(1)->mask), 512u);
  EXPECT_EQ(GuardedSize(indicator->GetDrawCall(1)->values[3]), 4096u * 8);
  // The bars before the incremental run's first one kept their values across the move.
  for (std::uint32_t bar = 0; bar < 2049; ++bar)
    ASSERT_EQ(indicator->GetVariable(0)->GetValue(bar), bars[bar].close / 100.0) << bar;
  const auto* candles = static_cast<const ChartBar*>(indicator->GetVariable(1)->values);
  EXPECT_EQ(candles[5].close, bars[5].close);
  EXPECT_EQ(candles[5].time, bars[5].time);
  const std::uint8_t* mask = indicator->GetDrawCall(0)->mask;
  for (std::uint32_t bar = 0; bar < 2049; ++bar)
    ASSERT_EQ((mask[bar / 8] >> (bar % 8)) & 1, bars[bar].close > bars[bar].open ? 1 : 0) << bar;
  Calculate(indicator.get(), bars, 4097, true, &instrument);
  EXPECT_EQ(GuardedSize(indicator->GetVariable(0)->values), 6144u * 8);
  EXPECT_EQ(indicator->GetVariable(0)->GetValue(4096), bars[4096].close / 100.0);
}

TEST(IndexCalculate, AFormulaWithAFutureFunctionWaitsForAFullCalculation) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(60);
  auto future = Compile("X: ZIG(C,5)+C;");
  ASSERT_TRUE(future->flags & kIndexFuture);
  auto plain = Compile("Y: C*2;");
  future->next = plain.release();   // the chain: the future one first
  Calculate(future.get(), bars, 50, false, &instrument, true);
  const std::vector<double> before = ValuesOf(*future, 0, 50);
  Calculate(future.get(), bars, 60, true, &instrument, true);
  EXPECT_EQ(future->calculatedBarCount, 50u);
  EXPECT_EQ(ValuesOf(*future, 0, 50), before);
  EXPECT_EQ(future->GetVariable(0)->GetValue(55), 0.0);
  // The indicator chained behind it is calculated.
  EXPECT_EQ(future->next->calculatedBarCount, 60u);
  EXPECT_EQ(future->next->GetVariable(0)->GetValue(59), bars[59].close / 50.0);
  Calculate(future.get(), bars, 60, false, &instrument, true);
  EXPECT_EQ(future->calculatedBarCount, 60u);
}

// ---- Styles ----------------------------------------------------------------------------------

struct Tower {
  std::uint32_t state, a, b, c, d;
};

// The tower rules, written out on their own.
std::vector<Tower> ReferenceTowers(const std::vector<ChartBar>& bars, std::size_t count) {
  std::vector<Tower> out;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t C = bars[i].close;
    const std::uint32_t O = bars[i].open;
    Tower t = i ? out.back() : Tower{};
    if (i == 0) {
      if (O < C) t = {1, C, O, 0, 0};
      else if (C < O) t = {4, 0, 0, C, O};
      else t = {0, C, O, C, O};
      out.push_back(t);
      continue;
    }
    const Tower p = out.back();
    const auto set = [&](std::uint32_t s, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
      t = {s, a, b, c, d};
    };
    switch (p.state) {
      case 0: case 1: case 2:
        if (p.a < C) set(1, C, p.a, p.c, p.d);
        else if (C < p.b) set(3, p.a, p.b, C, p.b);
        else set(2, p.a, C, p.c, p.d);
        break;
      case 3:
        if (p.b < C) set(6, C, p.d, p.d, p.c);
        else if (C < p.c) set(4, p.a, p.b, C, p.c);
        else set(5, p.a, p.b, p.c, C);
        break;
      case 4:
        if (C < p.c) set(4, p.a, p.b, C, p.c);
        else if (p.d < C) set(6, C, p.d, p.d, p.c);
        else set(5, p.a, p.b, p.c, C);
        break;
      case 5:
        if (p.d < C) set(6, C, p.d, p.d, p.c);
        else if (C < p.c) set(4, p.a, p.b, C, p.c);
        else set(5, p.a, p.b, p.c, C);
        break;
      case 6:
        if (C < p.b) set(3, p.a, p.b, C, p.b);
        else if (p.a < C) set(1, C, p.a, p.c, p.d);
        else set(2, p.a, C, p.c, p.d);
        break;
    }
    out.push_back(t);
  }
  return out;
}

std::vector<Tower> TowersOf(const CZvIndex& indicator, std::size_t count) {
  const auto* records = static_cast<const Tower*>(indicator.GetVariable(0)->values);
  return std::vector<Tower>(records, records + count);
}

bool operator==(const Tower& x, const Tower& y) {
  return x.state == y.state && x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d;
}

TEST(IndexCalculate, TowerRecordsFollowTheRulesAndAPartialRunContinuesThem) {
  const InstrumentRecord instrument = Instrument();
  std::vector<ChartBar> bars = MakeBars(400, 5);
  bars[0].open = bars[0].close;   // state 0 first, then the rising rules
  auto indicator = Compile("T: C, TOWERSTICK;");
  Calculate(indicator.get(), bars, 300, false, &instrument);
  const std::vector<Tower> expected = ReferenceTowers(bars, 400);
  EXPECT_EQ(TowersOf(*indicator, 300), std::vector<Tower>(expected.begin(), expected.begin() + 300));
  EXPECT_EQ(TowersOf(*indicator, 1)[0].state, 0u);
  std::set<std::uint32_t> states;
  for (const Tower& t : expected) states.insert(t.state);
  EXPECT_EQ(states, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  // Bar by bar as a live chart would: each partial run continues from the stored record.
  for (std::uint32_t count = 301; count <= 400; ++count) Calculate(indicator.get(), bars, count, true, &instrument);
  EXPECT_EQ(TowersOf(*indicator, 400), expected);
}

TEST(IndexCalculate, CandleAndBarStylesCopyTheBars) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(20);
  auto indicator = Compile("K: C, KSTICK; B: C, BARSTICK; P: C, POINTFIGURE;");
  Calculate(indicator.get(), bars, 20, false, &instrument);
  for (int v = 0; v < 2; ++v) {
    const auto* copied = static_cast<const ChartBar*>(indicator->GetVariable(v)->values);
    EXPECT_EQ(std::memcmp(copied, bars.data(), 20 * sizeof(ChartBar)), 0);
    EXPECT_EQ(indicator->GetVariable(v)->GetValue(3), 0.0);   // no doubles to read
  }
  EXPECT_EQ(GuardedSize(indicator->GetVariable(2)->values), 2048u * 16);
}

// ---- Drawing calls ---------------------------------------------------------------------------

TEST(IndexCalculate, DrawingCallsFillTheirMaskAndValues) {
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(40);
  auto indicator = Compile(
      "DRAWTEXT(C>O AND P, L, 'A'); STICKLINE(C>O, C, O, 4, P); DRAWKLINE(H, O, L, C); DRAWTEXT(PN, H, 'B');",
      {"P", "PN"});
  indicator->GetParam(1)->value = kNaN;
  Calculate(indicator.get(), bars, 40, false, &instrument);
  const CZvIndexDraw* text = indicator->GetDrawCall(0);
  const CZvIndexDraw* stick = indicator->GetDrawCall(1);
  const CZvIndexDraw* kline = indicator->GetDrawCall(2);
  const CZvIndexDraw* never = indicator->GetDrawCall(3);
  for (std::uint32_t bar = 0; bar < 40; ++bar) {
    const bool up = bars[bar].close > bars[bar].open;
    const auto bit = [&](const CZvIndexDraw* call) { return (call->mask[bar / 8] >> (bar % 8)) & 1; };
    ASSERT_EQ(bit(text), up ? 1 : 0) << bar;
    EXPECT_EQ(bit(never), 0) << "a NaN condition is false";
    EXPECT_EQ(text->values[0][bar], up ? bars[bar].low / 100.0 : 0.0);
    EXPECT_EQ(stick->values[0][bar], up ? bars[bar].close / 100.0 : 0.0);
    EXPECT_EQ(stick->values[1][bar], up ? bars[bar].open / 100.0 : 0.0);
    EXPECT_EQ(stick->values[2][bar], up ? 4.0 : 0.0);
    EXPECT_EQ(stick->values[3][bar], up ? 1.0 : 0.0);
    EXPECT_EQ(kline->values[0][bar], bars[bar].high / 100.0);
    EXPECT_EQ(kline->values[3][bar], bars[bar].close / 100.0);
  }
  // A condition now false everywhere clears every bit; the values of the bars stay.
  indicator->GetParam(0)->value = 0;
  Calculate(indicator.get(), bars, 40, false, &instrument);
  for (std::uint32_t bar = 0; bar < 40; ++bar) {
    ASSERT_EQ((text->mask[bar / 8] >> (bar % 8)) & 1, 0) << bar;
    EXPECT_EQ(text->values[0][bar], bars[bar].close > bars[bar].open ? bars[bar].low / 100.0 : 0.0);
  }
}

// ---- Out of memory ----------------------------------------------------------------------------

TEST(IndexCalculate, AnArrayThatCannotBeHadIsReportedAfterTheCalculation) {
  ASSERT_TRUE(zuvo::platform::EnsureApplication());
  zuvo::platform::ScopedDrivenClock clock;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(3000);
  auto head = Compile("X: C;");
  head->next = Compile("Y: O;").release();
  Calculate(head.get(), bars, 100, false, &instrument);
  ASSERT_EQ(head->calculatedBarCount, 100u);
  {
    // No array of more than 1000 bytes can be had.
    const ScopedGuardedAllocLimit limit(1000);
    Calculate(head.get(), bars, 3000, true, &instrument, true);
    EXPECT_EQ(head->calculatedBarCount, 0u);
    EXPECT_EQ(head->next->calculatedBarCount, 0u);
    // A second failing calculation before the message is shown adds no second message.
    Calculate(head.get(), bars, 3000, false, &instrument, true);
    EXPECT_EQ(boxes->Count(), 0u) << "no box inside the calculation";
  }
  zuvo::platform::ProcessPendingMessages();
  clock.FastForward(10);
  ASSERT_EQ(boxes->Count(), 1u);
  const zuvo::platform::MessageBoxRequest shown = boxes->Shown()[0];
  EXPECT_EQ(shown.text, kIndexOutOfMemoryMessage);
  EXPECT_EQ(shown.caption, "错误");
  EXPECT_EQ(shown.icon, static_cast<UINT>(MB_ICONERROR));
  // With memory again the next calculation succeeds, and nothing more is shown.
  Calculate(head.get(), bars, 3000, true, &instrument, true);
  EXPECT_EQ(head->calculatedBarCount, 3000u);
  EXPECT_EQ(head->next->GetVariable(0)->GetValue(2999), bars[2999].open / 100.0);
  clock.FastForward(10);
  EXPECT_EQ(boxes->Count(), 1u);
}

TEST(IndexCalculate, ExhaustedFunctionPoolsChangeNoValueAndShowNothing) {
  ASSERT_TRUE(zuvo::platform::EnsureApplication());
  zuvo::platform::ScopedDrivenClock clock;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(300);
  const char* formula = "X: MA(C,5)+EMA(C,3)+HHV(H,4)+STD(C,7)+SMA(C,4,1); Y: SUM(X,0)-COUNT(C>O,9);";
  CreateFormulaPools();
  auto normal = Compile(formula);
  Calculate(normal.get(), bars, 300, false, &instrument);
  // Pools that cannot make a single chunk.
  DestroyFormulaPools();
  {
    const EBufferPool::ScopedChunkBudget budget(0);
    CreateFormulaPools();
  }
  auto starved = Compile(formula);
  Calculate(starved.get(), bars, 300, false, &instrument);
  Calculate(starved.get(), bars, 300, true, &instrument);
  DestroyFormulaPools();
  CreateFormulaPools();
  for (int v = 0; v < 2; ++v) {
    const std::vector<double> want = ValuesOf(*normal, v, 300);
    const std::vector<double> got = ValuesOf(*starved, v, 300);
    for (std::size_t bar = 0; bar < want.size(); ++bar) ASSERT_TRUE(Near(got[bar], want[bar])) << v << " " << bar;
  }
  clock.FastForward(10);
  EXPECT_EQ(boxes->Count(), 0u);
}

// ---- Cross-instrument references ----------------------------------------------------------

class CrossReference : public ::testing::Test {
 protected:
  void TearDown() override {
    indicators.clear();   // their references give their series back
    FreeAllAgents();
  }

  // A series of (instrument, kind 0) for `window` whose closes are base + bar and whose times
  // are those of the chart's bars listed.
  int Series(STKPTR instrument, const std::vector<int>& chartBars, std::uint32_t base, HWND window = FakeWindow(0)) {
    const int index = SubscribeAgent(instrument, kAgentNone, 0, window);
    EXPECT_GE(index, 0);
    CDataAgent* agent = GetAgent(index);
    GuardedFree(agent->records);
    auto* records = static_cast<ChartBar*>(GuardedAlloc(static_cast<std::uint32_t>(chartBars.size() * sizeof(ChartBar))));
    for (std::size_t i = 0; i < chartBars.size(); ++i) {
      records[i].time = evaltest::BarTime(chartBars[i]);
      records[i].close = base + static_cast<std::uint32_t>(chartBars[i]);
    }
    agent->records = records;
    agent->recordSize = sizeof(ChartBar);
    agent->recordCount = static_cast<std::int32_t>(chartBars.size());
    return index;
  }

  CZvIndex* Make(const std::string& formula) {
    indicators.push_back(Compile(formula));
    return indicators.back().get();
  }
  CZvIndexRefother* ReferenceOf(CZvIndex* indicator) { return indicator->GetVariable(0)->expression->refothers; }

  formulatest::ScopedFormulaMarkets markets;
  std::vector<std::unique_ptr<CZvIndex>> indicators;
  const InstrumentRecord instrument = Instrument();
  const std::vector<ChartBar> bars = MakeBars(10);
};

std::vector<int> AllBars() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

struct BindCase {
  const char* code;
  int market;    // where the instrument is bound, -1 for nowhere
  int index;
};

// The closes of every instrument's series: base + bar, the base telling the instruments apart.
std::uint32_t SeriesBase(int market, int index) {
  return 1000u * static_cast<std::uint32_t>(market + 1) + 100u * static_cast<std::uint32_t>(index);
}

TEST_F(CrossReference, CodesBindInTheirMarkets) {
  const BindCase cases[] = {
      {"SH600000", 0, 1}, {"SZ399001", 1, 1}, {"SZ000001", 1, 0}, {"SH000001", 0, 0},
      // Plain codes are looked up from market 2 upward only: the two stock markets share codes
      // (000001 is an index in one, a stock in the other), so a plain code binds neither.
      {"600000", -1, 0},  {"000001", -1, 0},  {"399001", -1, 0},  {"CU", 2, 1},
      {"IF2406", 2, 0},   {"999999", -1, 0},  {"SH399001", -1, 0},
  };
  // The compiler accepts a plain code that only a stock market has: it compiles, and reads 0.
  EXPECT_TRUE(CompileFormula(formulatest::MakeIndicator().get(), "X: \"000001$CLOSE\";", false));
  for (const BindCase& c : cases) {
    SCOPED_TRACE(c.code);
    // Every instrument has a loaded series, so that binding the wrong one reads its closes.
    FreeAllAgents();
    for (int market = 0; market < 3; ++market) {
      for (int index = 0; index < 2; ++index) {
        Series(STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index)), AllBars(),
               SeriesBase(market, index));
      }
    }
    CZvIndex* indicator = Make(std::string("X: \"") + c.code + "$CLOSE\";");
    Calculate(indicator, bars, 10, false, &instrument);
    CZvIndexRefother* reference = ReferenceOf(indicator);
    for (std::uint32_t bar = 0; bar < 10; ++bar) {
      const double expected = c.market >= 0 ? (SeriesBase(c.market, c.index) + bar) / 100.0 : 0.0;
      ASSERT_EQ(indicator->GetVariable(0)->GetValue(bar), expected) << bar;
    }
    if (c.market < 0) {
      EXPECT_EQ(reference->series, -1);
      EXPECT_EQ(reference->instrument, STKPTR());
      EXPECT_FALSE(indicator->RefersToInstrument(STKPTR(0, 0, 0), false));
      indicators.clear();
      continue;
    }
    EXPECT_EQ(reference->market, c.market);
    const STKPTR bound(static_cast<unsigned char>(c.market), 0, static_cast<unsigned short>(c.index));
    EXPECT_EQ(reference->instrument, bound);
    EXPECT_TRUE(indicator->RefersToInstrument(bound, false));
    EXPECT_FALSE(indicator->RefersToInstrument(STKPTR(2, 0, 7), false));
    indicators.clear();
  }
}

TEST_F(CrossReference, APlainCodeBindsTheFirstMarketFromTwoUpward) {
  markets.Add(3, markettest::MakeRecord("HK"), {markettest::MakeInstrument("CU"), markettest::MakeInstrument("000001")});
  Series(STKPTR(0, 0, 0), AllBars(), 100);   // the Shanghai index, which the plain code must not read
  Series(STKPTR(3, 0, 1), AllBars(), 300);
  Series(STKPTR(2, 0, 1), AllBars(), 200);
  Series(STKPTR(3, 0, 0), AllBars(), 900);
  CZvIndex* indicator = Make("X: \"000001$CLOSE\"; Y: \"CU$CLOSE\";");
  Calculate(indicator, bars, 10, false, &instrument);
  EXPECT_EQ(indicator->GetVariable(0)->GetValue(4), 3.04);
  EXPECT_EQ(indicator->GetVariable(1)->GetValue(4), 2.04);   // market 2 before market 3
  EXPECT_EQ(ReferenceOf(indicator)->instrument, STKPTR(3, 0, 1));
  EXPECT_EQ(ReferenceOf(indicator)->market, 3);
}

TEST_F(CrossReference, TheReferencedSeriesIsReadAtTheLastBarAtOrBeforeEachBar) {
  // Market 2's CU with its own price divisor; bars at chart bars 2, 3, 6 only.
  GetInstrumentRecord(STKPTR(2, 0, 1))->priceDivisor = 1000;
  Series(STKPTR(2, 0, 1), {2, 3, 6}, 5000);
  CZvIndex* indicator = Make("X: \"CU$CLOSE\"*1000; Y: \"CU$CLOSE\"+\"SH600000$CLOSE\";");
  Series(STKPTR(0, 0, 1), {0, 9}, 700);
  Calculate(indicator, bars, 10, false, &instrument);
  const std::vector<double> expected{0, 0, 5002, 5003, 5003, 5003, 5006, 5006, 5006, 5006};
  EXPECT_EQ(ValuesOf(*indicator, 0, 10), expected);
  for (std::uint32_t bar = 0; bar < 10; ++bar) {
    const double sh = bar < 9 ? 7.0 : 7.09;
    EXPECT_NEAR(indicator->GetVariable(1)->GetValue(bar), expected[bar] / 1000 + sh, 1e-12) << bar;
  }
}

TEST_F(CrossReference, RebindingKeepsTheSeriesAndMovesItToANewWindow) {
  const int series = Series(STKPTR(2, 0, 1), AllBars(), 100);
  CZvIndex* indicator = Make("X: MA(\"CU$CLOSE\",1);");
  // The reference sits in the argument of a call: bound all the same.
  CZvIndexRefother* reference =
      indicator->GetVariable(0)->expression->GetFunction(0)->arguments->refothers;
  ASSERT_NE(reference, nullptr);
  Calculate(indicator, bars, 10, false, &instrument);
  EXPECT_EQ(reference->series, series);
  EXPECT_EQ(GetAgent(series)->windowCount, 2u);   // the test's and the reference's
  const void* records = GetAgent(series)->records;
  Calculate(indicator, bars, 10, false, &instrument);
  EXPECT_EQ(reference->series, series);
  EXPECT_EQ(GetAgent(series)->windowCount, 2u);
  EXPECT_EQ(GetAgent(series)->records, records);
  // An incremental calculation does not rebind.
  Calculate(indicator, bars, 10, true, &instrument, false, FakeWindow(5));
  EXPECT_EQ(reference->subscriber, FakeWindow(0));
  // A full one for another window moves the subscription.
  Calculate(indicator, bars, 10, false, &instrument, false, FakeWindow(6));
  EXPECT_EQ(reference->series, series);
  EXPECT_EQ(GetAgent(series)->windowCount, 2u);
  const HWND* windows = GetAgent(series)->windows;
  EXPECT_TRUE(std::find(windows, windows + 2, FakeWindow(6)) != windows + 2);
  // The market found first is kept: a later binding looks only there.
  EXPECT_EQ(reference->market, 2);
  // An empty code gives the series back.
  reference->code[0] = '\0';
  BindSeries(reference, FakeWindow(6), kAgentNone, 0);
  EXPECT_EQ(reference->series, -1);
  EXPECT_EQ(GetAgent(series)->windowCount, 1u);
  // Destroying the indicator of a bound reference gives its series back too.
  reference->code[0] = 'C';
  Calculate(indicator, bars, 10, false, &instrument);
  EXPECT_EQ(GetAgent(series)->windowCount, 2u);
  indicators.clear();
  EXPECT_EQ(GetAgent(series)->windowCount, 1u);
}

}  // namespace indexcalculatetest
