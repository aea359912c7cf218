// SAR, SAR_ZUVO, ZIG, BACKSET and FILTER over 1M seeded random-walk bars: whole calculations by
// the column kernels against the bar-by-bar evaluator (the "per bar" counter is the time per
// bar), the bare SAR walk over the bars, and a live bar of SAR and SAR_ZUVO (the last bar
// changed, a bar appended) as a chart's live update recalculates it. SAR(10,2,20) is set against
// Tulip Indicators' psar (step 0.02, limit 0.2) over the same highs and lows when
// bench/fetch-tulip.sh has fetched it into the build tree (re-run cmake); without it the
// program says the reference is missing.
#include "core/GuardedAlloc.h"
#include "formula/ColumnEval.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexEval.h"
#include "formula/TrendSeries.h"

#include "BenchBars.h"
#include "BenchOnce.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ZUVO_HAVE_TULIP
extern "C" int ti_psar(int size, double const* const* inputs, double const* options, double* const* outputs);
#endif

namespace {

const char* const kFormulas[] = {
    "X: SAR(10,2,20);", "X: SAR_ZUVO(10,2,20);", "X: ZIG(3,5);", "X: BACKSET(C>O,5);", "X: FILTER(C>O,5);",
    // The floor under every column above: one statement of fields and an operator.
    "X: C>O;",
};
const char* const kNames[] = {"SAR(10,2,20)", "SAR_ZUVO(10,2,20)", "ZIG(3,5)", "BACKSET(C>O,5)", "FILTER(C>O,5)",
                              "C>O"};

constexpr std::uint32_t kBars = 1000000;
using benchsupport::kAppendedBars;

const std::vector<ChartBar>& Bars() { return benchsupport::RandomWalkBars(); }
InstrumentRecord Instrument() { return benchsupport::WalkInstrument(); }
std::unique_ptr<CZvIndex> Compiled(int formula) { return benchsupport::CompiledIndicator(kFormulas[formula]); }

// The formula compiled, or null with the benchmark skipped.
std::unique_ptr<CZvIndex> CompiledOrSkip(benchmark::State& state, int formula) {
  auto indicator = Compiled(formula);
  if (!indicator) state.SkipWithError("compile failed");
  return indicator;
}

// The column kernels (or the bar-by-bar evaluator) for one benchmark; the previous choice back
// after it.
class EvaluatorChoice {
 public:
  explicit EvaluatorChoice(bool barByBar) : was_(ColumnEvaluatorEnabled()) { SetColumnEvaluatorEnabled(!barByBar); }
  ~EvaluatorChoice() { SetColumnEvaluatorEnabled(was_); }
  EvaluatorChoice(const EvaluatorChoice&) = delete;
  EvaluatorChoice& operator=(const EvaluatorChoice&) = delete;

 private:
  bool was_;
};

void PerBar(benchmark::State& state, std::uint32_t bars) {
  state.counters["per bar"] = benchmark::Counter(static_cast<double>(bars),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(0): formula; range(1): 0 column kernels, 1 bar by bar.
void BM_Full(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const bool barByBar = state.range(1) != 0;
  state.SetLabel(std::string(kNames[formula]) + (barByBar ? " bar by bar" : " column"));
  auto indicator = CompiledOrSkip(state, formula);
  if (!indicator) return;
  const EvaluatorChoice evaluator(barByBar);
  const InstrumentRecord instrument = Instrument();
  // The value array is made once, as on a chart that recalculates its bars.
  CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, Bars().data(), kBars, false, false);
  for (auto _ : state) {
    CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, Bars().data(), kBars, false, false);
    benchmark::DoNotOptimize(indicator->calculatedBarCount);
  }
  PerBar(state, kBars);
}

// The SAR walk alone over the bars into a value array (what the column kernel runs).
void BM_SarWalk(benchmark::State& state) {
  const SarMethod method = state.range(0) == 0 ? SarMethod::kParabolic : SarMethod::kZuvo;
  state.SetLabel(method == SarMethod::kParabolic ? "SAR(10,2,20)" : "SAR_ZUVO(10,2,20)");
  std::vector<double> out(kBars);
  const SarArguments arguments{10, 2, 20};
  for (auto _ : state) {
    SarState trend;
    RunSarConstant(method, Bars().data(), 100, 0, kBars, arguments, trend, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  PerBar(state, kBars);
}

// ZIG's two walks and its values alone: range(0) the price kind.
void BM_ZigWalk(benchmark::State& state) {
  const auto kind = static_cast<std::uint32_t>(state.range(0));
  state.SetLabel("ZIG(" + std::to_string(kind) + ",5)");
  std::vector<double> out(kBars);
  for (auto _ : state) {
    std::uint32_t points = 0;
    ZigPoint* turns = ZigTurningPoints(Bars().data(), kBars, kind, 5, &points);
    ZigValues(turns, points, 0, kBars, 100, out.data());
    GuardedFree(turns);
    benchmark::DoNotOptimize(out.data());
  }
  PerBar(state, kBars);
}

// The marking walks alone over a made signal column (C>O): range(0) 0 BACKSET, 1 FILTER.
void BM_SignalWalk(benchmark::State& state) {
  const bool backset = state.range(0) == 0;
  state.SetLabel(backset ? "BACKSET(C>O,5)" : "FILTER(C>O,5)");
  std::vector<double> signal(kBars);
  for (std::uint32_t i = 0; i < kBars; ++i) signal[i] = Bars()[i].close > Bars()[i].open ? 1.0 : 0.0;
  std::vector<std::uint8_t> bits((kBars + 7) / 8);
  std::vector<double> out(kBars);
  const auto truthAt = [&](std::uint32_t bar) { return IsTrueValue(signal[bar]); };
  for (auto _ : state) {
    std::fill(bits.begin(), bits.end(), 0);
    if (backset) {
      MarkBackset(kBars, 5, truthAt, bits.data());
    } else {
      MarkFilter(kBars, 5, truthAt, bits.data());
    }
    for (std::uint32_t bar = 0; bar < kBars; ++bar) out[bar] = SignalBit(bits.data(), bar) ? 1.0 : 0.0;
    benchmark::DoNotOptimize(out.data());
  }
  PerBar(state, kBars);
}

// A live bar at 1M bars: range(0) formula (0 or 1), range(1) 0 the last bar changed, 1 a bar
// appended per iteration; range(2) 1 for the bar-by-bar evaluator.
void BM_LiveBar(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const bool append = state.range(1) != 0;
  const bool barByBar = state.range(2) != 0;
  state.SetLabel(std::string(kNames[formula]) + (append ? " appended" : " changed") +
                 (barByBar ? " bar by bar" : " column"));
  auto indicator = CompiledOrSkip(state, formula);
  if (!indicator) return;
  const EvaluatorChoice evaluator(barByBar);
  const InstrumentRecord instrument = Instrument();
  const ChartBar* bars = Bars().data();
  CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, kBars, false, false);
  std::uint32_t now = kBars;
  for (auto _ : state) {
    if (append) {
      if (now == kBars + kAppendedBars) {
        state.PauseTiming();
        CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, kBars, false, false);
        now = kBars;
        state.ResumeTiming();
      }
      ++now;
    }
    CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, now, false, true);
    benchmark::DoNotOptimize(indicator->calculatedBarCount);
  }
}

#ifdef ZUVO_HAVE_TULIP
// Tulip's parabolic SAR over the highs and lows (prices over the divisor, made once).
void BM_TulipPsar(benchmark::State& state) {
  std::vector<double> high(kBars);
  std::vector<double> low(kBars);
  for (std::uint32_t i = 0; i < kBars; ++i) {
    high[i] = Bars()[i].high / 100.0;
    low[i] = Bars()[i].low / 100.0;
  }
  std::vector<double> out(kBars);
  const double* inputs[2] = {high.data(), low.data()};
  double* outputs[1] = {out.data()};
  const double options[2] = {0.02, 0.2};
  state.SetLabel("Tulip psar(0.02,0.2)");
  for (auto _ : state) {
    ti_psar(static_cast<int>(kBars), inputs, options, outputs);
    benchmark::DoNotOptimize(out.data());
  }
  PerBar(state, kBars);
}
BENCHMARK(BM_TulipPsar)->Unit(benchmark::kMillisecond);
#else
void BM_TulipPsar(benchmark::State& state) {
  state.SkipWithError("the Tulip Indicators reference is missing: run bench/fetch-tulip.sh <this build folder>, then cmake");
}
// The reference is optional: the build's check does without it.
[[maybe_unused]] const benchmark::internal::Benchmark* const tulipMissing =
    benchsupport::RunOnce() ? nullptr : benchmark::RegisterBenchmark("BM_TulipPsar", BM_TulipPsar);
#endif

void FullArguments(benchmark::internal::Benchmark* b) {
  for (int formula = 0; formula < 6; ++formula) {
    b->Args({formula, 0});
    b->Args({formula, 1});
  }
}

void LiveArguments(benchmark::internal::Benchmark* b) {
  for (int formula = 0; formula < 2; ++formula) {
    for (int append : {0, 1}) {
      b->Args({formula, append, 0});
      b->Args({formula, append, 1});
    }
  }
}

BENCHMARK(BM_Full)->Apply(FullArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SarWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZigWalk)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignalWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveBar)->Apply(LiveArguments)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The bars are made once, before any benchmark is timed.
  Bars();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
