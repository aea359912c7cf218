// SAR, SAR_ZUVO, ZIG, BACKSET and FILTER across runs: calls that skip bars or look back give the
// forward run's values, incremental calculations equal full ones (both evaluators), a formula
// with a future function waits for the next full calculation, and memory that cannot be had
// gives 0 with one message after the calculation and nothing leaked.
#include "TrendTestUtil.h"

#include "core/EBufferPool.h"
#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "platform/kernel/Application.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace trendrunstest {

using functiontest::CalculatedStatement;
using functiontest::ExpectSameSeries;
using functiontest::Formula;
using functiontest::RandomBars;
using functiontest::Same;
using trendtest::BarByBar;
using Series = std::vector<double>;

class TrendRuns : public functiontest::FunctionTest {};

HWND Window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x31800)); }

// ---- Calls that are not one per bar in order ---------------------------------------------------------

TEST_F(TrendRuns, CallsThatSkipOrLookBackGiveTheForwardRunsValues) {
  const std::vector<ChartBar> bars = RandomBars(500, 17);
  const Series sar = Formula("SAR(10,2,20)").Run(bars);
  const Series zuvo = Formula("SAR_ZUVO(10,2,20)").Run(bars);
  Series cross(bars.size(), 0.0);
  Series chosen(bars.size(), 0.0);
  Series previous(bars.size(), 0.0);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double c = bars[i].close / 100.0;
    if (i > 0) cross[i] = bars[i - 1].close / 100.0 < sar[i - 1] && c >= sar[i] ? 1.0 : 0.0;
    chosen[i] = bars[i].close > bars[i].open ? sar[i] : 0.0;
    previous[i] = zuvo[i > 0 ? i - 1 : 0];
  }
  for (bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "columns" : "bar by bar");
    std::unique_ptr<BarByBar> scoped;
    if (!columns) scoped = std::make_unique<BarByBar>();
    ExpectSameSeries(cross, Formula("CROSS(C,SAR(10,2,20))").Run(bars), "CROSS(C,SAR(10,2,20))");
    ExpectSameSeries(chosen, Formula("IF(C>O,SAR(10,2,20),0)").Run(bars), "IF(C>O,SAR(10,2,20),0)");
    ExpectSameSeries(previous, Formula("REF(SAR_ZUVO(10,2,20),1)").Run(bars), "REF(SAR_ZUVO(10,2,20),1)");
    // Every tenth bar only, backwards: each call replays or steps on to its bar.
    const Formula single("SAR(10,2,20)");
    for (std::uint32_t bar = 499; bar < 500; bar -= 10) EXPECT_TRUE(Same(sar[bar], single.At(bars, bar))) << bar;
  }
}

// ---- Incremental calculations ------------------------------------------------------------------------

TEST_F(TrendRuns, IncrementalSarEqualsFullInBothEvaluators) {
  const std::vector<ChartBar> bars = RandomBars(2100, 19);
  std::vector<ChartBar> changed = bars;
  changed[1999].close += 400;
  changed[1999].high += 450;
  changed[1999].low -= 30;
  for (bool columns : {true, false}) {
    std::unique_ptr<BarByBar> scoped;
    if (!columns) scoped = std::make_unique<BarByBar>();
    for (const char* formula : {"SAR(10,2,20)", "SAR_ZUVO(10,2,20)", "SAR(IF(V>100000,5,12),2,20)",
                                "SAR_ZUVO(7,3,15)+SAR(3,2,20)"}) {
      SCOPED_TRACE(std::string(formula) + (columns ? " (columns)" : " (bar by bar)"));
      CalculatedStatement live(Window(), formula);
      live.Calculate(bars, 2000, false);
      // One bar appended, then a few more one by one, then the last bar changed, across 2048.
      for (std::uint32_t count = 2001; count <= 2060; ++count) live.Calculate(bars, count, true);
      CalculatedStatement full(Window(), formula);
      full.Calculate(bars, 2060, false);
      ExpectSameSeries(full.Values(2060), live.Values(2060), "bars appended one by one");

      CalculatedStatement edited(Window(), formula);
      edited.Calculate(bars, 2000, false);
      edited.Calculate(changed, 2000, true);
      CalculatedStatement editedFull(Window(), formula);
      editedFull.Calculate(changed, 2000, false);
      ExpectSameSeries(editedFull.Values(2000), edited.Values(2000), "the last bar changed");
    }
  }
}

TEST_F(TrendRuns, FutureFunctionsWaitForTheNextFullCalculation) {
  const std::vector<ChartBar> bars = RandomBars(400, 21);
  for (const char* formula : {"ZIG(3,5)", "BACKSET(C>O,3)+1", "FILTER(C>O,4)"}) {
    SCOPED_TRACE(formula);
    CalculatedStatement calculated(Window(), formula);
    calculated.Calculate(bars, 300, false);
    const Series before = calculated.Values(300);
    calculated.Calculate(bars, 301, true);
    EXPECT_EQ(calculated.Indicator().calculatedBarCount, 300u);
    ExpectSameSeries(before, calculated.Values(300), "untouched");
    calculated.Calculate(bars, 400, false);
    CalculatedStatement full(Window(), formula);
    full.Calculate(bars, 400, false);
    ExpectSameSeries(full.Values(400), calculated.Values(400), "the next full calculation");
  }
}

// ---- Both evaluators over generated bars ---------------------------------------------------------------

TEST_F(TrendRuns, ColumnKernelsEqualTheBarByBarEvaluator) {
  const std::vector<ChartBar> bars = RandomBars(3000, 23);
  const char* formulas[] = {
      "SAR(10,2,20)",       "SAR(1,2,20)",          "SAR(300,1,4)",         "SAR_ZUVO(10,2,20)",
      "SAR_ZUVO(4,5,5)",    "SAR(MOD(BARPOS,7)+1,2,20)", "SAR_ZUVO(10,C-O,20)", "ZIG(3,5)",
      "ZIG(4,1)",           "ZIG(0,0.5)+ZIG(1,2)",  "ZIG(BARPOS,2)",        "BACKSET(C>O,5)",
      "BACKSET(CROSS(C,MA(C,10)),4)",               "FILTER(C>O,5)",        "FILTER(C>REF(C,1),BARPOS)",
      "REF(ZIG(3,5),1)",    "IF(C>O,FILTER(C>O,3),SAR(10,2,20))",
  };
  for (const char* formula : formulas) trendtest::RunBoth(formula, bars, 100);
}

// Seeded formulas made of the five functions with constant and per-bar arguments, nested in
// each other and in calls that skip or look back.
TEST_F(TrendRuns, GeneratedFormulasAgreeInBothEvaluators) {
  const std::vector<ChartBar> bars = RandomBars(400, 29);
  std::mt19937 random(31);
  const auto pick = [&random](std::initializer_list<const char*> choices) {
    std::uniform_int_distribution<std::size_t> index(0, choices.size() - 1);
    return std::string(*(choices.begin() + index(random)));
  };
  const auto signal = [&] {
    return pick({"C>O", "CROSS(C,MA(C,5))", "C>REF(C,1)", "ZIG(3,2)>REF(ZIG(3,2),1)", "SAR(5,2,20)>C",
                 "BACKSET(C>O,2)"});
  };
  const auto call = [&]() -> std::string {
    switch (random() % 5) {
      case 0:
        return "SAR(" + pick({"10", "1", "3.7", "MOD(BARPOS,5)+1", "IF(C>O,4,9)", "0"}) + "," +
               pick({"2", "C-O", "0.5"}) + "," + pick({"20", "1", "O/100"}) + ")";
      case 1:
        return "SAR_ZUVO(" + pick({"10", "2", "IF(C>O,4,9)", "0.5"}) + "," + pick({"2", "7", "C-O"}) + "," +
               pick({"20", "3", "O/100"}) + ")";
      case 2:
        return "ZIG(" + pick({"0", "1", "2", "3", "4", "7", "-2", "BARPOS"}) + "," + pick({"5", "1", "0.3", "V/100000"}) +
               ")";
      case 3:
        return "BACKSET(" + signal() + "," + pick({"0", "1", "2.6", "-2", "BARPOS"}) + ")";
      default:
        return "FILTER(" + signal() + "," + pick({"0", "1", "3", "-2", "BARPOS"}) + ")";
    }
  };
  for (int f = 0; f < 120; ++f) {
    std::string formula = call();
    switch (random() % 4) {
      case 0:
        formula = "REF(" + formula + "," + pick({"1", "3"}) + ")";
        break;
      case 1:
        formula = "IF(C>O," + formula + "," + call() + ")";
        break;
      case 2:
        formula += '+';
        formula += call();
        break;
      default:
        break;
    }
    trendtest::RunBoth(formula, bars, 100);
    if (HasFailure()) break;
  }
}

// ---- Memory that cannot be had ---------------------------------------------------------------------------

TEST_F(TrendRuns, FunctionsWithoutMemoryGiveZeroAndReportAfterTheCalculation) {
  ASSERT_TRUE(zuvo::platform::EnsureApplication());
  zuvo::platform::ScopedDrivenClock clock;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  const std::vector<ChartBar> bars = RandomBars(600, 25);
  const Series sar = Formula("SAR(10,2,20)").Run(bars);
  // No block for a node (the bar-by-bar evaluator's whole-run result hangs on one; the column
  // kernels need none), or no array for the points or bits (both evaluators).
  struct Way {
    bool columns;
    bool noPoolBlock;
  };
  std::size_t shown = 0;
  for (const Way way : {Way{false, true}, Way{false, false}, Way{true, false}}) {
    SCOPED_TRACE(std::string(way.columns ? "columns" : "bar by bar") + (way.noPoolBlock ? ", no block" : ", no array"));
    std::unique_ptr<BarByBar> scoped;
    if (!way.columns) scoped = std::make_unique<BarByBar>();
    DestroyFormulaPools();
    if (way.noPoolBlock) {
      const EBufferPool::ScopedChunkBudget none(0);
      CreateFormulaPools();
    } else {
      CreateFormulaPools();
    }
    for (const char* formula : {"ZIG(3,5)", "BACKSET(C>O,3)", "FILTER(C>O,3)"}) {
      CalculatedStatement calculated(Window(), std::string(formula) + "+SAR(10,2,20)");
      if (way.noPoolBlock) {
        calculated.Calculate(bars, 600, false);
      } else {
        // The value array is made first; the recalculation needs no new one.
        calculated.Calculate(bars, 600, false);
        const ScopedGuardedAllocLimit nothing(0);
        calculated.Calculate(bars, 600, false);
      }
      EXPECT_EQ(boxes->Count(), shown) << formula << ": no box inside the calculation";
      EXPECT_EQ(calculated.Indicator().calculatedBarCount, 600u);
      // The SAR part still counts; the future function gives 0 at every bar.
      ExpectSameSeries(sar, calculated.Values(600), formula);
    }
    zuvo::platform::ProcessPendingMessages();
    clock.FastForward(10);
    ++shown;
    ASSERT_EQ(boxes->Count(), shown) << "one message after the calculations";
    EXPECT_EQ(boxes->Shown().back().text, kIndexOutOfMemoryMessage);
  }
  DestroyFormulaPools();
  CreateFormulaPools();
}

TEST_F(TrendRuns, ArraysAreReleasedOnEveryPath) {
  // REF(ZIG(3,5),1) never asks for the last bar: the node and its points stay until the next
  // run flushes the list. The sanitizers' leak check covers the arrays; the blocks are counted.
  const std::vector<ChartBar> bars = RandomBars(200, 27);
  const BarByBar scoped;
  int held = 0;
  for (const char* text : {"REF(ZIG(3,5),1)", "REF(BACKSET(C>O,3),2)", "REF(FILTER(C>O,3),1)"}) {
    Formula(text).Run(bars);
    EXPECT_EQ(functiontest::BlocksInUse(SmallCachePool), ++held) << text;
  }
  Formula("ZIG(3,5)+BACKSET(C>O,3)+FILTER(C>O,3)").Run(bars);
  EXPECT_EQ(functiontest::BlocksInUse(SmallCachePool), 0);
  // A run left in the middle, then the pools go away: the lists release what they hold.
  Formula("ZIG(3,5)+BACKSET(C>O,3)+FILTER(C>O,3)").At(bars, 50);
  EXPECT_EQ(functiontest::BlocksInUse(SmallCachePool), 3);
  DestroyFormulaPools();
  CreateFormulaPools();
}

}  // namespace trendrunstest
