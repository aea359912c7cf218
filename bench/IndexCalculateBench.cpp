// Indicator calculation with the bar-by-bar evaluator, as a chart runs it: full calculations of
// MA, EMA, MACD, KDJ and BOLL over seeded random-walk bars of 15k, 100k and 1M bars, a live bar
// (the last bar changed, a bar appended) at 15k and 1M, and the long-window and scanning
// formulas HHV(H,250), SUM(C,2000) and BARSLAST(C>REF(HHV(H,20),1)). The figures are the
// baseline a whole-range evaluator is measured against.
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexEval.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

const char* const kFormulas[] = {
    "X: MA(C,20);",
    "X: EMA(C,12);",
    "DIF: EMA(C,12)-EMA(C,26); DEA: EMA(DIF,9); MACD: (DIF-DEA)*2, COLORSTICK;",
    "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; K: SMA(RSV,3,1); D: SMA(K,3,1); J: 3*K-2*D;",
    "MID: MA(C,20); UPPER: MID+2*STDP(C,20); LOWER: MID-2*STDP(C,20);",
    "X: HHV(H,250);",
    "X: SUM(C,2000);",
    "X: BARSLAST(C>REF(HHV(H,20),1));",
};
const char* const kNames[] = {"MA", "EMA", "MACD", "KDJ", "BOLL", "HHV250", "SUM2000", "BARSLAST"};

// Bars a live benchmark appends before it starts again from its count.
constexpr std::uint32_t kAppendedBars = 20000;

// A seeded random walk (prices in hundredths), with room for the appended bars after 1M.
const std::vector<ChartBar>& Bars() {
  static const std::vector<ChartBar> bars = [] {
    std::vector<ChartBar> made(1000000 + kAppendedBars + 1);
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

InstrumentRecord Instrument() {
  InstrumentRecord record{};
  record.priceDivisor = 100;
  return record;
}

std::unique_ptr<CZvIndex> Compiled(int formula) {
  auto indicator = std::make_unique<CZvIndex>();
  if (!CompileFormula(indicator.get(), kFormulas[formula], true)) {
    std::fprintf(stderr, "%s: %s\n", kFormulas[formula], indicator->errorText);
    return nullptr;
  }
  return indicator;
}

// range(0): formula, range(1): bars.
void BM_FullCalculation(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  state.SetLabel(kNames[formula]);
  auto indicator = Compiled(formula);
  if (!indicator) {
    state.SkipWithError("compile failed");
    return;
  }
  const InstrumentRecord instrument = Instrument();
  const ChartBar* bars = Bars().data();
  for (auto _ : state) {
    CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, count, false, false);
    benchmark::DoNotOptimize(indicator->calculatedBarCount);
  }
  state.counters["bars/s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// A live bar: range(2) 0 recalculates the same count (the last bar changed), 1 appends one bar
// per iteration (after kAppendedBars bars the indicator is calculated afresh, untimed).
void BM_LiveBar(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  const bool append = state.range(2) != 0;
  state.SetLabel(std::string(kNames[formula]) + (append ? " appended" : " changed"));
  auto indicator = Compiled(formula);
  if (!indicator) {
    state.SkipWithError("compile failed");
    return;
  }
  const InstrumentRecord instrument = Instrument();
  const ChartBar* bars = Bars().data();
  CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, count, false, false);
  std::uint32_t now = count;
  for (auto _ : state) {
    if (append) {
      if (now == count + kAppendedBars) {
        state.PauseTiming();
        CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, count, false, false);
        now = count;
        state.ResumeTiming();
      }
      ++now;
    }
    CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, now, false, true);
    benchmark::DoNotOptimize(indicator->calculatedBarCount);
  }
}

void FullArguments(benchmark::internal::Benchmark* b) {
  for (int formula = 0; formula < 5; ++formula) {
    for (int bars : {15000, 100000, 1000000}) b->Args({formula, bars});
  }
  for (int formula = 5; formula < 8; ++formula) b->Args({formula, 100000});
}

void LiveArguments(benchmark::internal::Benchmark* b) {
  for (int formula = 0; formula < 5; ++formula) {
    for (int bars : {15000, 1000000}) {
      b->Args({formula, bars, 0});
      b->Args({formula, bars, 1});
    }
  }
}

BENCHMARK(BM_FullCalculation)->Apply(FullArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveBar)->Apply(LiveArguments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
