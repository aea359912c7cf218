// The values of the common indicators (MA, EMA, MACD, KDJ, BOLL) over a long seeded series,
// bit for bit as this engine has always given them: a full calculation by the column evaluator
// and bar by bar, and a live series of appended and changed last bars. Any change of operation
// order in a kernel, a fused loop or a resumed state changes a checksum here, even where the
// column and bar-by-bar evaluators would still agree with each other.
#include "FunctionsTestUtil.h"

#include "data/DataAgent.h"
#include "formula/ColumnEval.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexEval.h"
#include "formula/IndexModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace recordedvaluestest {

HWND Window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x31200)); }

struct Indicator {
  const char* name;
  const char* formula;
};
const Indicator kIndicators[] = {
    {"MA", "X: MA(C,20);"},
    {"EMA", "X: EMA(C,12);"},
    {"MACD", "DIF: EMA(C,12)-EMA(C,26); DEA: EMA(DIF,9); MACD: (DIF-DEA)*2, COLORSTICK;"},
    {"KDJ", "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;"},
    {"BOLL", "MID: MA(C,20); UPPER: MID+2*STDP(C,20); LOWER: MID-2*STDP(C,20);"},
};

// Past the 64k-bar step of the evaluator's scratch columns and many 2048-bar value steps.
constexpr std::uint32_t kBars = 70000;
constexpr std::uint32_t kLiveFrom = 66000;
constexpr std::uint32_t kLiveSteps = 700;

// A random walk of integer prices (hundredths) from a fixed 64-bit generator, so the series is
// the same with every standard library: long flat stretches (a window whose high equals its
// low), jumps, and volumes as floats.
std::vector<ChartBar> WalkBars(std::uint32_t count) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<ChartBar> bars(count);
  std::int64_t price = 250000;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t r = next();
    const std::int64_t open = price;
    if (i % 5000 < 40) {
      // flat: every field the same
    } else if (r % 97 == 0) {
      price += static_cast<std::int64_t>(r >> 40) % 4001 - 2000;
    } else {
      price += static_cast<std::int64_t>((r >> 8) % 121) - 60;
    }
    if (price < 100) price = 100;
    const bool flat = i % 5000 < 40;
    const std::int64_t high = std::max(open, price) + (flat ? 0 : static_cast<std::int64_t>((r >> 20) % 50));
    const std::int64_t low = std::max<std::int64_t>(1, std::min(open, price) - (flat ? 0 : static_cast<std::int64_t>((r >> 28) % 50)));
    bars[i] = functiontest::MakeBar(static_cast<PackedTime>(i), static_cast<std::uint32_t>(price),
                                    static_cast<std::uint32_t>(open), static_cast<std::uint32_t>(high),
                                    static_cast<std::uint32_t>(low), static_cast<float>((r >> 36) % 100000));
  }
  return bars;
}

// FNV-1a over the bytes of the doubles.
class Checksum {
 public:
  void Add(double value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001B3ull;
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

class RecordedValues : public functiontest::FunctionTest {
 protected:
  void TearDown() override {
    SetColumnEvaluatorEnabled(true);
    functiontest::FunctionTest::TearDown();
  }

  std::unique_ptr<CZvIndex> Compile(const char* formula) {
    auto indicator = std::make_unique<CZvIndex>();
    EXPECT_TRUE(CompileFormula(indicator.get(), formula, true)) << formula << ": " << indicator->errorText;
    instrument_.priceDivisor = functiontest::kDivisor;
    return indicator;
  }
  void Calculate(CZvIndex* indicator, const std::vector<ChartBar>& bars, std::uint32_t count, bool incremental) {
    CalculateIndicator(indicator, Window(), kAgentNone, 0, &instrument_, bars.data(), count, false, incremental);
    ASSERT_EQ(count, indicator->calculatedBarCount);
  }
  // Every variable's values at bars from .. count - 1.
  static void AddValues(Checksum& sum, const CZvIndex& indicator, std::uint32_t from, std::uint32_t count) {
    for (const CZvIndexVariable* v = indicator.variables; v; v = v->next) {
      for (std::uint32_t bar = from; bar < count; ++bar) sum.Add(v->GetValue(bar));
    }
  }

  std::uint64_t Full(const char* formula, const std::vector<ChartBar>& bars) {
    auto indicator = Compile(formula);
    Calculate(indicator.get(), bars, kBars, false);
    Checksum sum;
    AddValues(sum, *indicator, 0, kBars);
    return sum.Value();
  }

  // A full calculation, then bars appended one at a time, every third one's close changed
  // afterwards and calculated again; the last three values after every step, then all of them.
  std::uint64_t Live(const char* formula, std::vector<ChartBar> bars) {
    auto indicator = Compile(formula);
    Calculate(indicator.get(), bars, kLiveFrom, false);
    Checksum sum;
    for (std::uint32_t count = kLiveFrom + 1; count <= kLiveFrom + kLiveSteps; ++count) {
      Calculate(indicator.get(), bars, count, true);
      AddValues(sum, *indicator, count - 3, count);
      if (count % 3 == 0) {
        bars[count - 1].close += 13;
        bars[count - 1].high += 13;
        Calculate(indicator.get(), bars, count, true);
        AddValues(sum, *indicator, count - 3, count);
      }
    }
    AddValues(sum, *indicator, 0, kLiveFrom + kLiveSteps);
    return sum.Value();
  }

  InstrumentRecord instrument_{};
};

// Checksums of the values this engine gave when they were recorded. MA, BOLL and the windows
// were recorded again when a full window of one value came to be summed afresh: their values
// over the flat stretches changed, and after them by the rounding of the running sums only.
struct Recorded {
  std::uint64_t column;
  std::uint64_t barByBar;
  std::uint64_t live;
};
const Recorded kRecorded[] = {
    {0xc3a6e7a0cf06cd7dull, 0xc3a6e7a0cf06cd7dull, 0x5b3d66b5589199beull},  // MA
    {0x736335d394716c63ull, 0x736335d394716c63ull, 0xa9831a5a170dce40ull},  // EMA
    {0xbad67fdf0f07b7a1ull, 0xbad67fdf0f07b7a1ull, 0xee3a1826b7c51d53ull},  // MACD
    {0x93543338eca179afull, 0x93543338eca179afull, 0xc8894d8d5360f01bull},  // KDJ
    {0xe8a47a22afdb8797ull, 0xe8a47a22afdb8797ull, 0xf9f8676da5264a11ull},  // BOLL
};

// Other periods, inputs and shapes of the same functions: recurrences of other parameters over
// other prices, windows, sums and spreads of other lengths (one of a single value, one from the
// first bar), and a long elementwise statement that divides by a range that is zero on flat bars.
const Indicator kOtherCalls[] = {
    {"recurrences",
     "A: EMA(C,5); B: EMA(H,60); S: SMA(L,7,2); D: DMA(C,0.3); M: EMA(C,12)+EMA(O,26)*0.5; N: SMA(M,5,1);"},
    {"windows", "A: MA(C,5); B: MA(L,60); S: SUM(C,10); T: SUM(O,0); U: MA(H,1);"},
    {"spreads", "A: STD(C,10); B: VAR(H,30); P: VARP(L,5); Q: STDP(O,1); R: STDP(C,60);"},
    {"elementwise", "X: (C-O)/(H-L)*100+ABS(C-REF(C,1)); Y: 100-X/3+(H+L)/2*X;"},
};
const Recorded kOtherRecorded[] = {
    {0xc387c72e1df14546ull, 0xc387c72e1df14546ull, 0x5e312474408aa309ull},  // recurrences
    {0xc9e8f8348dbdf3bdull, 0xc9e8f8348dbdf3bdull, 0xa603fb8be206d9e9ull},  // windows
    {0x01bc3831413b273bull, 0x01bc3831413b273bull, 0x186a2ee9c4de7635ull},  // spreads
    {0xdd89c200b69f851dull, 0xdd89c200b69f851dull, 0x5a4722c99957361eull},  // elementwise
};

TEST_F(RecordedValues, OtherPeriodsAndInputsKeepTheirValuesBitForBit) {
  const std::vector<ChartBar> bars = WalkBars(kBars);
  for (std::size_t i = 0; i < std::size(kOtherCalls); ++i) {
    SCOPED_TRACE(kOtherCalls[i].name);
    SetColumnEvaluatorEnabled(true);
    const std::uint64_t column = Full(kOtherCalls[i].formula, bars);
    const std::uint64_t live = Live(kOtherCalls[i].formula, bars);
    SetColumnEvaluatorEnabled(false);
    const std::uint64_t barByBar = Full(kOtherCalls[i].formula, bars);
    SetColumnEvaluatorEnabled(true);
    EXPECT_EQ(kOtherRecorded[i].column, column) << std::hex << column;
    EXPECT_EQ(kOtherRecorded[i].barByBar, barByBar) << std::hex << barByBar;
    EXPECT_EQ(kOtherRecorded[i].live, live) << std::hex << live;
  }
}

TEST_F(RecordedValues, CommonIndicatorsKeepTheirValuesBitForBit) {
  const std::vector<ChartBar> bars = WalkBars(kBars);
  for (std::size_t i = 0; i < std::size(kIndicators); ++i) {
    SCOPED_TRACE(kIndicators[i].name);
    SetColumnEvaluatorEnabled(true);
    const std::uint64_t column = Full(kIndicators[i].formula, bars);
    const std::uint64_t live = Live(kIndicators[i].formula, bars);
    SetColumnEvaluatorEnabled(false);
    const std::uint64_t barByBar = Full(kIndicators[i].formula, bars);
    SetColumnEvaluatorEnabled(true);
    EXPECT_EQ(kRecorded[i].column, column) << std::hex << column;
    EXPECT_EQ(kRecorded[i].barByBar, barByBar) << std::hex << barByBar;
    EXPECT_EQ(kRecorded[i].live, live) << std::hex << live;
  }
}

}  // namespace recordedvaluestest
