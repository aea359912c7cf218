// What the indicator benchmarks share: one seeded random walk of chart bars (prices in
// hundredths, with room for the bars a live benchmark appends), the instrument they belong to,
// and a formula compiled for them.
#pragma once

#include "data/Records.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace benchsupport {

// Bars a live benchmark appends before it starts again from its count.
constexpr std::uint32_t kAppendedBars = 20000;
constexpr std::uint32_t kWalkBars = 1000000;

// kWalkBars + kAppendedBars + 1 bars, the same in every run (seed 42).
inline const std::vector<ChartBar>& RandomWalkBars() {
  static const std::vector<ChartBar> bars = [] {
    std::vector<ChartBar> made(kWalkBars + kAppendedBars + 1);
    std::mt19937 random(42);
    std::normal_distribution<double> step(0.0, 30.0);
    double close = 100000;
    for (std::size_t i = 0; i < made.size(); ++i) {
      const double open = close;
      close = std::max(1000.0, close + step(random));
      ChartBar& bar = made[i];
      bar.time = static_cast<PackedTime>(i);
      bar.open = static_cast<std::uint32_t>(open);
      bar.close = static_cast<std::uint32_t>(close);
      bar.high = static_cast<std::uint32_t>(std::max(open, close) + std::abs(step(random)));
      bar.low = static_cast<std::uint32_t>(std::min(open, close) - std::abs(step(random)));
      bar.volume = static_cast<float>(1000 + static_cast<int>(std::abs(step(random))) * 10);
    }
    return made;
  }();
  return bars;
}

// The walk's instrument: prices in hundredths.
inline InstrumentRecord WalkInstrument() {
  InstrumentRecord record{};
  record.priceDivisor = 100;
  return record;
}

// The formula compiled as an indicator, or null (the compiler's message on stderr).
inline std::unique_ptr<CZvIndex> CompiledIndicator(const char* formula) {
  auto indicator = std::make_unique<CZvIndex>();
  if (!CompileFormula(indicator.get(), formula, true)) {
    std::fprintf(stderr, "%s: %s\n", formula, indicator->errorText);
    return nullptr;
  }
  return indicator;
}

}  // namespace benchsupport
