// The windowed statistics and the recurrences against plain loops written here: forward runs,
// single bars in runs of their own (as a live update or a call at another bar asks them),
// warm-up at the series start, windows that change length, NaN and infinities, windows of one
// value after others, calls that skip bars, and pools that give no memory.
#include "FunctionsTestUtil.h"

#include "formula/ColumnEval.h"
#include "platform/windows/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace functionsstatstest {

using functiontest::BarsFromCloses;
using functiontest::BlocksInUse;
using functiontest::CacheBlocksInUse;
using functiontest::ExpectSameSeries;
using functiontest::Formula;
using functiontest::RandomBars;
using functiontest::Same;

class FunctionsStats : public functiontest::FunctionTest {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- The reference: plain loops over a series of values ---------------------------------------

using Series = std::vector<double>;

Series Closes(const std::vector<ChartBar>& bars) {
  Series out;
  for (const ChartBar& bar : bars) out.push_back(bar.close / 100.0);
  return out;
}

Series Constant(std::size_t count, double value) { return Series(count, value); }

bool Truth(double x) { return x != 0.0 && !std::isnan(x); }

// The window of bar i for a count N: -1 when N gives 0 (negative or NaN), else its first bar.
// fromStartWhenZero: N below 1 means every bar from bar 0.
long WindowStart(double count, std::size_t i) {
  if (!(count >= 0.0)) return -1;
  const double n = std::min(std::trunc(count), 2147483647.0);
  if (n == 0.0) return 0;
  return n > static_cast<double>(i) ? 0 : static_cast<long>(i - static_cast<std::size_t>(n) + 1);
}

enum class Window { kLlv, kHhv, kSum, kCount, kMa, kAveDev, kDevSq, kVar, kVarP, kStd, kStdP };

double WindowValue(Window f, const Series& x, std::size_t start, std::size_t i) {
  std::vector<double> v(x.begin() + static_cast<long>(start), x.begin() + static_cast<long>(i) + 1);
  const double k = static_cast<double>(v.size());
  double sum = 0;
  for (double value : v) sum += value;
  switch (f) {
    case Window::kLlv: {
      double r = v[0];
      for (double value : v) r = value >= r ? r : value;
      return r;
    }
    case Window::kHhv: {
      double r = v[0];
      for (double value : v) r = value <= r ? r : value;
      return r;
    }
    case Window::kSum:
      return sum;
    case Window::kCount: {
      double c = 0;
      for (double value : v) c += Truth(value) ? 1 : 0;
      return c;
    }
    case Window::kMa:
      return sum / k;
    case Window::kAveDev:
    case Window::kDevSq: {
      const double m = sum / k;
      double d = 0;
      for (double value : v) d += f == Window::kAveDev ? std::fabs(value - m) : (value - m) * (value - m);
      return f == Window::kAveDev ? d / k : d;
    }
    default: {
      if (v.size() == 1) return 0;
      double squares = 0;
      for (double value : v) squares += value * value;
      const double numerator = k * squares - sum * sum;
      const bool sample = f == Window::kVar || f == Window::kStd;
      const double variance = sample ? numerator / (k * (k - 1)) : numerator / (k * k);
      if (f == Window::kVar || f == Window::kVarP) return variance;
      return variance > 0 ? std::sqrt(variance) : 0;
    }
  }
}

Series WindowReference(Window f, const Series& x, const Series& counts) {
  Series out;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const long start = WindowStart(counts[i], i);
    out.push_back(start < 0 ? 0.0 : WindowValue(f, x, static_cast<std::size_t>(start), i));
  }
  return out;
}

// Recurrences with parameters per bar: a bar whose parameters are out of range gives 0 and
// carries the value unchanged.
Series EmaReference(const Series& x, const Series& n) {
  Series out;
  double y = x[0];
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double period = std::trunc(n[i]);
    const bool valid = n[i] > 0 && period >= 1;
    if (i > 0 && valid) y = (2 * x[i] + (period - 1) * y) / (period + 1);
    out.push_back(valid ? y : 0);
  }
  return out;
}
Series SmaReference(const Series& x, const Series& n, const Series& m) {
  Series out;
  double y = x[0];
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double period = std::trunc(n[i]);
    const bool valid = n[i] > 0 && period >= 1 && m[i] > 0 && m[i] <= period;
    if (i > 0 && valid) y = (x[i] * m[i] + (period - m[i]) * y) / period;
    out.push_back(valid ? y : 0);
  }
  return out;
}
Series DmaReference(const Series& x, const Series& a) {
  Series out;
  double y = x[0];
  for (std::size_t i = 0; i < x.size(); ++i) {
    const bool valid = a[i] > 0 && a[i] <= 1;
    if (i > 0 && valid) y = x[i] * a[i] + (1 - a[i]) * y;
    out.push_back(valid ? y : 0);
  }
  return out;
}

// A formula's forward run equals the reference, and so does each sampled bar computed in a run
// of its own: with the bars after it present, and as the last bar of its run.
void ExpectMatches(const Formula& formula, const std::vector<ChartBar>& bars, const Series& expected,
                   const std::string& what) {
  ExpectSameSeries(expected, formula.Run(bars), what + " forward");
  for (std::size_t i = 0; i < bars.size(); i += 1 + i / 4) {
    ASSERT_TRUE(Same(expected[i], formula.At(bars, static_cast<std::uint32_t>(i)))) << what << " alone at " << i;
    ASSERT_TRUE(Same(expected[i], formula.At(bars, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1))))
        << what << " alone at the end " << i;
  }
}

// ---- Window functions -----------------------------------------------------------------------

struct WindowName {
  Window function;
  const char* name;
};
const WindowName kWindows[] = {
    {Window::kLlv, "LLV"},       {Window::kHhv, "HHV"},     {Window::kSum, "SUM"},   {Window::kCount, "COUNT"},
    {Window::kMa, "MA"},         {Window::kAveDev, "AVEDEV"}, {Window::kDevSq, "DEVSQ"}, {Window::kVar, "VAR"},
    {Window::kVarP, "VARP"},     {Window::kStd, "STD"},     {Window::kStdP, "STDP"},
};

// Every window function over closes (COUNT over C-O, whose values are not 0 or 1) for counts
// from "from bar 0" through short windows to windows longer than any ring.
TEST_F(FunctionsStats, WindowFunctionsMatchPlainLoops) {
  const std::vector<ChartBar> bars = RandomBars(260, 3);
  Series closeMinusOpen;
  for (const ChartBar& bar : bars) closeMinusOpen.push_back((static_cast<double>(bar.close) - bar.open) / 100.0);
  const struct {
    const char* text;
    double value;
  } counts[] = {{"0", 0},   {"0.5", 0.5}, {"1", 1},       {"2", 2},       {"5", 5},         {"20.9", 20.9},
                {"1024", 1024}, {"1025", 1025}, {"9000", 9000}, {"0-1", -1}, {"1000000*1000000", 1e12}};
  for (const WindowName& w : kWindows) {
    for (const auto& count : counts) {
      const bool onCount = w.function == Window::kCount;
      const std::string text = std::string(w.name) + (onCount ? "(C-O," : "(C,") + count.text + ")";
      SCOPED_TRACE(text);
      const Series expected =
          WindowReference(w.function, onCount ? closeMinusOpen : Closes(bars), Constant(bars.size(), count.value));
      ExpectMatches(Formula(text), bars, expected, text);
      EXPECT_EQ(CacheBlocksInUse(), 0) << "a run that reached its last bar keeps no node";
    }
  }
}

TEST_F(FunctionsStats, WindowEdgeCases) {
  const std::vector<ChartBar> bars = BarsFromCloses({1000, 1300, 1100, 1600, 1200, 1500});
  // Short windows at the start divide by the bars they hold.
  EXPECT_TRUE(Same((10.0 + 13 + 11) / 3, Formula("MA(C,5)").At(bars, 2)));
  EXPECT_TRUE(Same((10.0 + 13 + 11 + 16) / 4, Formula("MA(C,0)").At(bars, 3)));
  ExpectSameSeries(Formula("SUM(C,0)").Run(bars), Formula("SUM(C,0.5)").Run(bars), "SUM(C,0.5) is SUM(C,0)");
  ExpectSameSeries(Constant(6, 0), Formula("LLV(C,0-1)").Run(bars), "LLV(C,-1)");
  // COUNT(C>O,10) on bar 3 counts 4 bars (even bars rise).
  EXPECT_EQ(Formula("COUNT(C>O,10)").At(bars, 3), 2.0);
  for (const char* text : {"VAR(C,1)", "VARP(C,1)", "STD(C,1)", "STDP(C,1)", "DEVSQ(C,1)", "AVEDEV(C,1)"}) {
    ExpectSameSeries(Constant(6, 0), Formula(text).Run(bars), text);
  }
  const Series var2 = Formula("VAR(C,2)").Run(bars);
  EXPECT_EQ(var2[0], 0.0);
  EXPECT_TRUE(Same((13.0 - 10) * (13.0 - 10) / 2, var2[1]));
  // Two calls of the same function keep separate caches.
  ExpectSameSeries(Constant(6, 0), Formula("MA(C,3)-MA(C,3)").Run(bars), "two call sites");
  ExpectSameSeries(Formula("2*MA(C,3)").Run(bars), Formula("MA(C,3)+MA(C,3)").Run(bars), "two call sites sum");
}

// A count that changes from bar to bar: each bar's window is its own, and a node filled with one
// length is not stepped with another.
TEST_F(FunctionsStats, WindowLengthMayChangeBetweenBars) {
  const std::vector<ChartBar> bars = RandomBars(200, 5);
  Series counts;
  for (std::size_t i = 0; i < bars.size(); ++i) counts.push_back(i >= 50 && i < 120 ? 5 : (i % 37 == 3 ? 0 : 12));
  const std::string n = "IF(BARPOS>50 AND BARPOS<=120,5,IF(MOD(BARPOS-1,37)=3,0,12))";
  for (const WindowName& w : kWindows) {
    const std::string text = std::string(w.name) + "(C," + n + ")";
    SCOPED_TRACE(text);
    ExpectMatches(Formula(text), bars, WindowReference(w.function, Closes(bars), counts), text);
  }
  // COUNT keeps truths in its ring, not X: with the window shrinking the sum must count bars.
  Series x;
  for (const ChartBar& bar : bars) x.push_back((static_cast<double>(bar.close) - bar.open) / 100.0);
  ExpectMatches(Formula("COUNT(C-O," + n + ")"), bars, WindowReference(Window::kCount, x, counts), "COUNT(C-O)");
}

// Infinities and NaN flow into the windows that hold them and out of them when they leave; a
// running sum never keeps one after it left.
TEST_F(FunctionsStats, NonFiniteValuesLeaveTheWindow) {
  const std::vector<ChartBar> bars = RandomBars(80, 9);
  Series x = Closes(bars);
  x[10] = kInf;
  x[30] = -kInf;
  x[31] = kInf;
  x[50] = kNaN;
  const std::string xText = "IF(BARPOS=11 OR BARPOS=32,EXP(1000),IF(BARPOS=31,0-EXP(1000),IF(BARPOS=51,LN(0-1),C)))";
  for (const WindowName& w : kWindows) {
    for (const char* count : {"5", "0", "2000"}) {
      const std::string text = std::string(w.name) + "(" + xText + "," + count + ")";
      SCOPED_TRACE(text);
      ExpectMatches(Formula(text), bars, WindowReference(w.function, x, Constant(bars.size(), std::stod(count))),
                    text);
    }
  }
}

// A full window of one value (all 0, or one price throughout) after windows of others sums as
// it does afresh, whatever values left it: SUM and MA read exactly 0 over zeros (not what the
// subtraction of the values gone left over, which a quotient x/SUM turns into a flip from 0 to
// 100), and the mean of the flat window itself; in a forward run by columns and bar by bar,
// and at the bar alone (as a live update computes it).
TEST_F(FunctionsStats, AWindowOfOneValueSumsAsAfresh) {
  const std::vector<ChartBar> bars = RandomBars(90, 17);
  struct ColumnsBackOn {
    ~ColumnsBackOn() { SetColumnEvaluatorEnabled(true); }
  } columnsBackOn;
  // Values of their own until bar 39, then one value.
  const struct {
    const char* text;
    std::uint32_t window;
    bool zero;
  } cases[] = {
      {"SUM(IF(BARPOS<=40,C*V,0),5)", 5, true},
      {"SUM(IF(BARPOS<=40,C*V/3,0),14)", 14, true},
      {"MA(IF(BARPOS<=40,(H+L+C)/3*V,0),26)", 26, true},
      {"MA(IF(BARPOS<=40,C*V,0),1)", 1, true},
      {"MA(IF(BARPOS<=40,(H+L+C)/3,100.11/3),14)", 14, false},
      {"SUM(IF(BARPOS<=40,C*1.37,98.71),20)", 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Formula formula(c.text);
    SetColumnEvaluatorEnabled(true);
    const Series columns = formula.Run(bars);
    SetColumnEvaluatorEnabled(false);
    const Series barByBar = formula.Run(bars);
    for (std::uint32_t bar = 40 + c.window - 1; bar < bars.size(); ++bar) {
      const double alone = formula.At(bars, bar);
      if (c.zero) {
        EXPECT_EQ(alone, 0.0) << "at " << bar;
      }
      EXPECT_EQ(columns[bar], alone) << "by columns at " << bar;
      EXPECT_EQ(barByBar[bar], alone) << "bar by bar at " << bar;
    }
  }
}

TEST_F(FunctionsStats, LongWindowsEqualAnExactSum) {
  const std::vector<ChartBar> bars = RandomBars(2300, 13);
  const Series closes = Closes(bars);
  Series expected;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    double sum = 0;
    for (std::size_t j = i >= 1999 ? i - 1999 : 0; j <= i; ++j) sum += closes[j];
    expected.push_back(sum);
  }
  ExpectSameSeries(expected, Formula("SUM(C,2000)").Run(bars), "SUM(C,2000)");
  const Series ma = Formula("MA(C,1000)").Run(bars);
  EXPECT_TRUE(Same(WindowValue(Window::kMa, closes, 2299 - 999, 2299), ma[2299]));
}

// ---- Recurrences ----------------------------------------------------------------------------

TEST_F(FunctionsStats, RecurrencesMatchPlainLoops) {
  const std::vector<ChartBar> bars = RandomBars(300, 17);
  const Series c = Closes(bars);
  const std::size_t count = bars.size();
  Series volumeFactor;
  Series period;
  Series weight;
  for (std::size_t i = 0; i < count; ++i) {
    volumeFactor.push_back(static_cast<double>(bars[i].volume) / 100000);
    period.push_back(i + 1 > 30 ? 5 : 10.7);
    weight.push_back(i == 19 ? 6 : (i == 40 ? 0 : 1));
  }
  struct Case {
    const char* formula;
    Series expected;
  };
  const std::vector<Case> cases = {
      {"EMA(C,12)", EmaReference(c, Constant(count, 12))},
      {"EMA(C,1)", c},
      {"EMA(C,0)", Constant(count, 0)},
      {"EMA(C,0.5)", Constant(count, 0)},
      {"EMA(C,0-3)", Constant(count, 0)},
      {"EMA(C,1000000*1000000)", EmaReference(c, Constant(count, 2147483647.0))},
      {"SMA(C,3,1)", SmaReference(c, Constant(count, 3), Constant(count, 1))},
      {"SMA(C,5,6)", Constant(count, 0)},
      {"SMA(C,5,0)", Constant(count, 0)},
      {"SMA(C,5.9,5.5)", Constant(count, 0)},
      {"SMA(C,5,5)", c},
      {"DMA(C,1)", c},
      {"DMA(C,0)", Constant(count, 0)},
      {"DMA(C,0.25)", DmaReference(c, Constant(count, 0.25))},
      // Parameters that change per bar are read at every bar, also when the recurrence is rebuilt
      // from bar 0 for a bar computed alone.
      {"DMA(C,V/100000)", DmaReference(c, volumeFactor)},
      {"EMA(C,IF(BARPOS>30,5,10.7))", EmaReference(c, period)},
      {"SMA(C,5,IF(BARPOS=20,6,IF(BARPOS=41,0,1)))", SmaReference(c, Constant(count, 5), weight)},
      {"EMA(EMA(C,5),5)", EmaReference(EmaReference(c, Constant(count, 5)), Constant(count, 5))},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.formula);
    ExpectMatches(Formula(test.formula), bars, test.expected, test.formula);
    EXPECT_EQ(CacheBlocksInUse(), 0);
  }
  // EMA(C,3) on bar 1.
  EXPECT_TRUE(Same((2 * c[1] + 2 * c[0]) / 4, Formula("EMA(C,3)").At(bars, 1)));
}

// Calls that skip bars or ask a bar twice give what the forward run of the function gives.
TEST_F(FunctionsStats, NonConsecutiveCallsEqualTheForwardRun) {
  const std::vector<ChartBar> bars = RandomBars(400, 19);
  const Series c = Closes(bars);
  const std::size_t count = bars.size();
  const Series ema = EmaReference(c, Constant(count, 5));
  const Series ma5 = WindowReference(Window::kMa, c, Constant(count, 5));
  const Series ma10 = WindowReference(Window::kMa, c, Constant(count, 10));
  Series factor;
  for (const ChartBar& bar : bars) factor.push_back(static_cast<double>(bar.volume) / 100000);
  const Series dma = DmaReference(c, factor);

  Series refEma;
  Series cross;
  Series gated;
  Series hhv;
  for (std::size_t i = 0; i < count; ++i) {
    refEma.push_back(ema[i == 0 ? 0 : i - 1]);
    cross.push_back(i > 0 && ma5[i - 1] < ma10[i - 1] && ma5[i] >= ma10[i] ? 1 : 0);
    gated.push_back(bars[i].close > bars[i].open ? dma[i] : 0);
    // HHV(H, BARSLAST(C>O)+1): a window that restarts at each rising bar.
    std::size_t back = i;
    for (std::size_t j = i; j-- > 0;) {
      if (bars[j].close > bars[j].open) {
        back = i - j;
        break;
      }
    }
    double high = 0;
    for (std::size_t j = i - std::min(back, i); j <= i; ++j) high = std::max(high, bars[j].high / 100.0);
    hhv.push_back(high);
  }
  ExpectMatches(Formula("REF(EMA(C,5),1)"), bars, refEma, "REF(EMA(C,5),1)");
  ExpectMatches(Formula("CROSS(MA(C,5),MA(C,10))"), bars, cross, "CROSS of averages");
  ExpectMatches(Formula("IF(C>O,DMA(C,V/100000),0)"), bars, gated, "IF(C>O,DMA)");
  ExpectMatches(Formula("HHV(H,BARSLAST(C>O)+1)"), bars, hhv, "HHV over a per-bar window");
  ExpectMatches(Formula("REF(MA(C,5),2)+REF(MA(C,5),0)"), bars,
                [&] {
                  Series s;
                  for (std::size_t i = 0; i < count; ++i) s.push_back(ma5[i < 2 ? 0 : i - 2] + ma5[i]);
                  return s;
                }(),
                "REF of an average");
}

// ---- Scans ----------------------------------------------------------------------------------

// BARSLAST and BARSSINCE step forward through a run; alone, shifted or nested they give the
// scan's values.
TEST_F(FunctionsStats, ScansMatchPlainLoops) {
  const std::vector<ChartBar> bars = RandomBars(500, 37);
  const std::size_t count = bars.size();
  auto scans = [&](const std::function<bool(std::size_t)>& x, Series* last, Series* since) {
    for (std::size_t i = 0; i < count; ++i) {
      double l = static_cast<double>(i);
      for (std::size_t j = i; j-- > 0;) {
        if (x(j)) {
          l = static_cast<double>(i - j);
          break;
        }
      }
      double s = 0;
      for (std::size_t j = 0; j < i; ++j) {
        if (x(j)) {
          s = static_cast<double>(i - j);
          break;
        }
      }
      last->push_back(l);
      since->push_back(s);
    }
  };
  // A new 20-bar high: C above the previous bar's 20-bar high.
  auto newHigh = [&](std::size_t j) {
    if (j == 0) return false;
    std::uint32_t high = 0;
    for (std::size_t k = j - 1 - std::min<std::size_t>(19, j - 1); k <= j - 1; ++k) high = std::max(high, bars[k].high);
    return bars[j].close > high;
  };
  Series last;
  Series since;
  scans(newHigh, &last, &since);
  ExpectMatches(Formula("BARSLAST(C>REF(HHV(H,20),1))"), bars, last, "BARSLAST of a new high");
  ExpectMatches(Formula("BARSSINCE(C>REF(HHV(H,20),1))"), bars, since, "BARSSINCE of a new high");
  Series rising;
  Series firstRise;
  scans([&](std::size_t j) { return bars[j].close > bars[j].open; }, &rising, &firstRise);
  Series shifted;
  for (std::size_t i = 0; i < count; ++i) shifted.push_back(rising[i < 3 ? 0 : i - 3] + rising[i]);
  ExpectMatches(Formula("REF(BARSLAST(C>O),3)+BARSLAST(C>O)"), bars, shifted, "shifted BARSLAST");
  Series gated;
  for (std::size_t i = 0; i < count; ++i) gated.push_back(i % 3 == 0 ? firstRise[i] : 0);
  ExpectMatches(Formula("IF(MOD(BARPOS-1,3)=0,BARSSINCE(C>O),0)"), bars, gated, "BARSSINCE every third bar");
}

// ---- Pools and the cache protocol -----------------------------------------------------------

// Without memory for nodes every function still gives its values (afresh at each bar), and
// nothing is shown.
TEST_F(FunctionsStats, PoolsWithoutMemoryGiveTheSameValuesSilently) {
  const std::vector<ChartBar> bars = RandomBars(120, 23);
  const char* formulas[] = {"MA(C,5)", "HHV(H,9)", "VAR(C,7)", "EMA(C,12)", "SMA(C,3,1)", "COUNT(C>O,0)",
                            "REF(EMA(C,5),1)"};
  std::vector<Series> withPools;
  for (const char* text : formulas) withPools.push_back(Formula(text).Run(bars));

  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  DestroyFormulaPools();
  {
    EBufferPool::ScopedChunkBudget noMemory(0);
    CreateFormulaPools();
  }
  for (std::size_t f = 0; f < std::size(formulas); ++f) {
    ExpectSameSeries(withPools[f], Formula(formulas[f]).Run(bars), formulas[f]);
  }
  EXPECT_EQ(CacheBlocksInUse(), 0);
  EXPECT_EQ(boxes->Count(), 0u);

  // Without pools at all, the same.
  DestroyFormulaPools();
  for (std::size_t f = 0; f < std::size(formulas); ++f) {
    ExpectSameSeries(withPools[f], Formula(formulas[f]).Run(bars), formulas[f]);
  }
  EXPECT_EQ(boxes->Count(), 0u);
}

// More call sites than the pool's first chunk holds, with no further chunk: the sites that got a
// node step, the rest compute afresh, and all agree with the loops.
TEST_F(FunctionsStats, CallSitesBeyondAnExhaustedPoolComputeAfresh) {
  const std::vector<ChartBar> bars = RandomBars(90, 29);
  const Series c = Closes(bars);
  std::string text = "MA(C,1)";
  Series expected = WindowReference(Window::kMa, c, Constant(c.size(), 1));
  for (int n = 2; n <= 40; ++n) {
    text += "+MA(C," + std::to_string(n) + ")";
    const Series ma = WindowReference(Window::kMa, c, Constant(c.size(), n));
    for (std::size_t i = 0; i < c.size(); ++i) expected[i] += ma[i];
  }
  EBufferPool::ScopedChunkBudget noMoreChunks(0);
  const Formula formula(text);
  // One bar that is not the run's last: every site that can get a node keeps it.
  EXPECT_TRUE(Same(expected[49], formula.At(bars, 49)));
  EXPECT_EQ(BlocksInUse(RingCachePool), static_cast<int>(kFormulaSmallBlocksPerChunk));
  ExpectSameSeries(expected, formula.Run(bars), "40 averages");
}

TEST_F(FunctionsStats, NodesLiveForOneRunOfOneCallSite) {
  const std::vector<ChartBar> bars = RandomBars(30, 31);
  const Formula formula("MA(C,5)+EMA(C,5)+VAR(C,5)");
  // A run of one bar that is not the last of the bars: its nodes stay.
  formula.At(bars, 3);
  EXPECT_EQ(BlocksInUse(RingCachePool), 1);
  EXPECT_EQ(BlocksInUse(WideRingCachePool), 1);
  EXPECT_EQ(BlocksInUse(SmallCachePool), 1);
  // The next run's first call empties the lists the earlier run left.
  formula.At(bars, 4);
  EXPECT_EQ(CacheBlocksInUse(), 3);
  // The last bar makes no node and frees the one it used.
  formula.At(bars, 29);
  EXPECT_EQ(CacheBlocksInUse(), 0);
  const Series whole = formula.Run(bars);
  EXPECT_EQ(CacheBlocksInUse(), 0);
  // Pools released with nodes in their lists: the lists forget them.
  formula.At(bars, 5);
  DestroyFormulaPools();
  CreateFormulaPools();
  ExpectSameSeries(whole, formula.Run(bars), "after new pools");
}

// A run nested inside a caching call's argument with another pass number leaves the outer run's
// nodes alone.
TEST_F(FunctionsStats, NestedRunsDoNotTouchTheOuterRunsNodes) {
  FunctionCacheList<RecurrenceCacheNode> list(&SmallCachePool);
  const CZvIndexExpression* key = reinterpret_cast<const CZvIndexExpression*>(&list);
  {
    FunctionCacheSession outer(list, 7);
    RecurrenceCacheNode* node = outer.Make(list, key, 3);
    ASSERT_NE(node, nullptr);
    {
      FunctionCacheSession inner(list, 8);
      EXPECT_EQ(inner.Find(list, key), nullptr);
      EXPECT_EQ(inner.Make(list, key, 0), nullptr);
    }
    EXPECT_EQ(outer.Find(list, key), node);
    EXPECT_EQ(list.NodeCount(), 1);
  }
  {
    FunctionCacheSession next(list, 8);
    EXPECT_EQ(next.Find(list, key), nullptr);
    EXPECT_EQ(list.NodeCount(), 0);
  }
  EXPECT_EQ(BlocksInUse(SmallCachePool), 0);
}

}  // namespace functionsstatstest
