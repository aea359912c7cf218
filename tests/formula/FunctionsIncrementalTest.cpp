// Every built-in function inside whole-indicator calculations: an incremental calculation (a
// bar appended, the last bar changed, fewer bars than before, the 2048-bar growth step) gives
// what a full calculation of the same bars gives, because each function rebuilds its window or
// recurrence at the first recalculated bar.
#include "FunctionsTestUtil.h"

#include "data/DataAgent.h"
#include "data/Records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace functionsincrementaltest {

using functiontest::CalculatedStatement;
using functiontest::RandomBars;
using functiontest::Same;

class FunctionsIncremental : public functiontest::FunctionTest {};

HWND Window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x31000)); }

const char* const kFormulas[] = {
    "MA(C,5)",
    "MA(C,0)",
    "SUM(V,30)",
    "HHV(H,9)",
    "LLV(L,0)",
    "COUNT(C>O,10)",
    "AVEDEV(C,6)",
    "DEVSQ(C,6)",
    "VAR(C,6)",
    "VARP(C,0)",
    "STD(C,20)",
    "STDP(C,20)",
    "EMA(C,12)",
    "SMA(C,9,1)",
    "DMA(C,V/100000)",
    "REF(EMA(C,5),1)",
    "CROSS(MA(C,5),MA(C,10))",
    "LONGCROSS(C,MA(C,10),3)",
    "IF(C>O,DMA(C,V/100000),0)",
    "BARSLAST(C>REF(HHV(H,20),1))",
    "BARSSINCE(C>O)",
    "HHV(H,BARSLAST(C>O)+1)",
    "BARSCOUNT(C)+BARSTATUS+ISLASTBAR",
    "MAX(C,O,H)-MIN(C,O,L)+ABS(C-REF(C,1))",
    "SUM(C,2000)",
};

void ExpectSameValues(const std::vector<double>& full, const std::vector<double>& incremental, const std::string& what) {
  ASSERT_EQ(full.size(), incremental.size()) << what;
  for (std::size_t i = 0; i < full.size(); ++i) ASSERT_TRUE(Same(full[i], incremental[i])) << what << " at bar " << i;
}

// Incremental after `before` bars with `bars` now (count of them), against a full calculation.
void ExpectIncrementalEqualsFull(const char* formula, const std::vector<ChartBar>& earlier, std::uint32_t before,
                                 const std::vector<ChartBar>& bars, std::uint32_t count, const std::string& what) {
  CalculatedStatement incremental(Window(), formula);
  incremental.Calculate(earlier, before, false);
  incremental.Calculate(bars, count, true);
  CalculatedStatement full(Window(), formula);
  full.Calculate(bars, count, false);
  ExpectSameValues(full.Values(count), incremental.Values(count), std::string(formula) + ": " + what);
}

TEST_F(FunctionsIncremental, IncrementalEqualsFullForEveryFunction) {
  const std::vector<ChartBar> bars = RandomBars(400, 41);
  std::vector<ChartBar> changed = bars;
  changed[299].close += 250;
  changed[299].high += 300;
  changed[299].volume *= 3;
  for (const char* formula : kFormulas) {
    SCOPED_TRACE(formula);
    ExpectIncrementalEqualsFull(formula, bars, 300, bars, 301, "a bar appended");
    ExpectIncrementalEqualsFull(formula, bars, 300, changed, 300, "the last bar changed");
    ExpectIncrementalEqualsFull(formula, bars, 300, bars, 240, "fewer bars");
    ExpectIncrementalEqualsFull(formula, bars, 2, bars, 60, "after two bars");
  }
}

TEST_F(FunctionsIncremental, IncrementalAcrossTheGrowthStep) {
  const std::vector<ChartBar> bars = RandomBars(2049, 43);
  for (const char* formula : {"MA(C,5)", "EMA(C,12)", "VAR(C,6)", "BARSLAST(C>REF(HHV(H,20),1))", "SUM(C,2000)"}) {
    SCOPED_TRACE(formula);
    ExpectIncrementalEqualsFull(formula, bars, 2048, bars, 2049, "2048 to 2049 bars");
  }
}

}  // namespace functionsincrementaltest
