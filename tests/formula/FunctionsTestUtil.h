// Helpers of the built-in function tests: bars (hand-made or a seeded random walk), a formula
// compiled from its text, a forward run over every bar (one run, as a variable is calculated),
// single bars evaluated cold (each in a new run, as a live update or a call at another bar
// would), value comparison to 1e-9 relative with NaN and infinities compared exactly, and the
// blocks the caches hold.
#pragma once

#include "core/EBufferPool.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/Records.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexEval.h"
#include "formula/IndexModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace functiontest {

constexpr std::uint32_t kDivisor = 100;

inline ChartBar MakeBar(PackedTime time, std::uint32_t close, std::uint32_t open, std::uint32_t high,
                        std::uint32_t low, float volume = 1000.0f, float amount = 5000.0f,
                        std::uint32_t settlement = 0) {
  ChartBar bar{};
  bar.time = time;
  bar.close = close;
  bar.open = open;
  bar.high = high;
  bar.low = low;
  bar.volume = volume;
  bar.amount = amount;
  bar.settlement = settlement;
  return bar;
}

// Daily bars from 2024-01-01 whose closes (in hundredths) are given; open one step below
// (bars alternate up and down when the closes say nothing else), high and low around both.
inline std::vector<ChartBar> BarsFromCloses(const std::vector<std::uint32_t>& closes) {
  std::vector<ChartBar> bars;
  PackedTime day = MakePackedTime(2024, 1, 1, 15, 0);
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const std::uint32_t close = closes[i];
    const std::uint32_t open = i % 2 == 0 ? close - 1 : close + 1;
    bars.push_back(MakeBar(day, close, open, close + 5, close - 5 - 1, 1000.0f + static_cast<float>(i)));
    day = DayAfter(day);
  }
  return bars;
}

// A seeded random walk of minute bars: prices in hundredths around 100.00, volumes 0..200000
// (so V/100000 crosses 1 and 0 now and then), a few bars with open equal to close.
inline std::vector<ChartBar> RandomBars(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> move(-60, 60);
  std::uniform_int_distribution<int> wick(0, 40);
  std::uniform_real_distribution<float> volume(0.0f, 200000.0f);
  std::vector<ChartBar> bars;
  std::int64_t price = 10000;
  PackedTime t = MakePackedTime(2024, 3, 4, 9, 30);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t open = price;
    price += move(random);
    if (price < 200) price = 200;
    const std::int64_t close = i % 17 == 5 ? open : price;
    const std::int64_t high = std::max(open, close) + wick(random);
    const std::int64_t low = std::max<std::int64_t>(1, std::min(open, close) - wick(random));
    bars.push_back(MakeBar(t, static_cast<std::uint32_t>(close), static_cast<std::uint32_t>(open),
                           static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low), volume(random),
                           volume(random) * 10.0f, static_cast<std::uint32_t>(close)));
    price = close;
    // Minutes of a day, then the next day.
    if (PackedHour(t) == 14 && PackedMinute(t) == 59) {
      t = MakePackedTime(PackedYear(DayAfter(t)), PackedMonth(DayAfter(t)), PackedDay(DayAfter(t)), 9, 30);
    } else if (PackedMinute(t) == 59) {
      t = MakePackedTime(PackedYear(t), PackedMonth(t), PackedDay(t), PackedHour(t) + 1, 0);
    } else {
      t += 1;
    }
  }
  return bars;
}

// One formula compiled as the expression of a single statement.
class Formula {
 public:
  explicit Formula(const std::string& expression) : indicator_(std::make_unique<CZvIndex>()) {
    const std::string text = "X: " + expression + ";";
    compiled_ = CompileFormula(indicator_.get(), text.c_str(), true);
    EXPECT_TRUE(compiled_) << expression << ": " << indicator_->errorText;
  }
  const CZvIndexExpression* Expression() const {
    return compiled_ ? indicator_->GetVariable(0)->expression : nullptr;
  }
  CZvIndex* Indicator() const { return indicator_.get(); }

  // One run over bars 0 .. count - 1 (all bars when count is -1).
  std::vector<double> Run(const std::vector<ChartBar>& bars, std::uint32_t divisor = kDivisor, int count = -1) const {
    const std::uint32_t n = count < 0 ? static_cast<std::uint32_t>(bars.size()) : static_cast<std::uint32_t>(count);
    std::vector<double> out(n, -12345.0);
    EvalExpressionOverRange(bars.data(), divisor, indicator_.get(), Expression(), 0, n, out.data());
    return out;
  }
  // The value at one bar in a run of its own (the bars up to barCount exist).
  double At(const std::vector<ChartBar>& bars, std::uint32_t bar, std::uint32_t barCount,
            std::uint32_t divisor = kDivisor) const {
    const IndexEvalContext context{bars.data(), barCount, bar, divisor, indicator_.get(), TakePassNumber()};
    return EvalExpressionAtBar(context, Expression());
  }
  double At(const std::vector<ChartBar>& bars, std::uint32_t bar) const {
    return At(bars, bar, static_cast<std::uint32_t>(bars.size()));
  }

 private:
  std::unique_ptr<CZvIndex> indicator_;
  bool compiled_ = false;
};

// One formula calculated as an indicator (statement X) of a chart window, in full or going on
// from an earlier calculation.
class CalculatedStatement {
 public:
  CalculatedStatement(HWND window, const std::string& formula)
      : window_(window), indicator_(std::make_unique<CZvIndex>()) {
    const std::string text = "X: " + formula + ";";
    EXPECT_TRUE(CompileFormula(indicator_.get(), text.c_str(), true)) << formula << ": " << indicator_->errorText;
    instrument_.priceDivisor = kDivisor;
  }
  void Calculate(const std::vector<ChartBar>& bars, std::uint32_t count, bool incremental) {
    CalculateIndicator(indicator_.get(), window_, kAgentNone, 0, &instrument_, bars.data(), count, false, incremental);
  }
  std::vector<double> Values(std::uint32_t count) const {
    std::vector<double> values;
    for (std::uint32_t bar = 0; bar < count; ++bar) values.push_back(indicator_->GetVariable(0)->GetValue(bar));
    return values;
  }
  const CZvIndex& Indicator() const { return *indicator_; }

 private:
  HWND window_;
  std::unique_ptr<CZvIndex> indicator_;
  InstrumentRecord instrument_{};
};

// Equal to 1e-9 relative (absolute near 0); NaN equals NaN, infinities equal themselves.
inline ::testing::AssertionResult Same(double expected, double actual) {
  if (std::isnan(expected) || std::isnan(actual)) {
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
  } else if (std::isinf(expected) || std::isinf(actual)) {
    if (expected == actual) return ::testing::AssertionSuccess();
  } else if (std::fabs(expected - actual) <= 1e-9 * std::max(1.0, std::fabs(expected))) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

inline void ExpectSameSeries(const std::vector<double>& expected, const std::vector<double>& actual,
                             const std::string& what) {
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(Same(expected[i], actual[i])) << what << " at bar " << i;
  }
}

// Blocks taken from a pool (0 without a pool).
inline int BlocksInUse(const EBufferPool* pool) {
  if (!pool) return 0;
  int used = 0;
  for (int c = 0; c < pool->GetChunkCount(); ++c) {
    const EBufferPoolBlock* chunk = pool->GetChunk(c);
    used += static_cast<int>(chunk->total - chunk->freeCount);
  }
  return used;
}
inline int CacheBlocksInUse() {
  return BlocksInUse(RingCachePool) + BlocksInUse(WideRingCachePool) + BlocksInUse(SmallCachePool);
}

// Pools made for the test and released after it.
class FunctionTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateFormulaPools(); }
  void TearDown() override { DestroyFormulaPools(); }

  static double Close(const ChartBar& bar) { return bar.close / static_cast<double>(kDivisor); }
  static double Open(const ChartBar& bar) { return bar.open / static_cast<double>(kDivisor); }
};

}  // namespace functiontest
