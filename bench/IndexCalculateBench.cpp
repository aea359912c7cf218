// Indicator calculation as a chart runs it: full calculations of MA, EMA, MACD, KDJ and BOLL
// over seeded random-walk bars of 15k, 100k and 1M bars with the column evaluator and with the
// bar-by-bar evaluator, a live bar (the last bar changed, a bar appended) at 15k and 1M, the
// mean of a session of appends from a fresh calculation at 1M, and the
// long-window and scanning formulas HHV(H,250), SUM(C,2000) and BARSLAST(C>REF(HHV(H,20),1)).
//
// The reference is Tulip Indicators' compiled C (sma, ema, macd, stoch as KDJ's nearest, bbands)
// over the same closes, when bench/fetch-tulip.sh has fetched it into the build tree (re-run
// cmake afterwards); before the benchmarks the program prints, at 1M bars, the largest
// difference where the definitions coincide (EMA, MA, population bands after warm-up) and the
// ratio engine / Tulip per indicator. Without the file it says the reference is missing.
#include "formula/ColumnEval.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexEval.h"

#include "BenchBars.h"
#include "BenchOnce.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ZUVO_HAVE_TULIP
extern "C" {
int ti_sma(int size, double const* const* inputs, double const* options, double* const* outputs);
int ti_ema(int size, double const* const* inputs, double const* options, double* const* outputs);
int ti_macd(int size, double const* const* inputs, double const* options, double* const* outputs);
int ti_stoch(int size, double const* const* inputs, double const* options, double* const* outputs);
int ti_bbands(int size, double const* const* inputs, double const* options, double* const* outputs);
}
#endif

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

using benchsupport::kAppendedBars;

const std::vector<ChartBar>& Bars() { return benchsupport::RandomWalkBars(); }
InstrumentRecord Instrument() { return benchsupport::WalkInstrument(); }
std::unique_ptr<CZvIndex> Compiled(int formula) { return benchsupport::CompiledIndicator(kFormulas[formula]); }

// range(0): formula, range(1): bars, range(2): 1 the column evaluator, 0 bar by bar.
void BM_FullCalculation(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  const bool column = state.range(2) != 0;
  SetColumnEvaluatorEnabled(column);
  state.SetLabel(std::string(kNames[formula]) + (column ? " column" : " bar-by-bar"));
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
  SetColumnEvaluatorEnabled(true);
}

// A live bar: range(2) 0 recalculates the same count (the last bar changed), 1 appends one bar
// per iteration (after kAppendedBars bars the indicator is calculated afresh, untimed);
// range(3) 1 the column evaluator, 0 bar by bar.
void BM_LiveBar(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  const bool append = state.range(2) != 0;
  const bool column = state.range(3) != 0;
  SetColumnEvaluatorEnabled(column);
  state.SetLabel(std::string(kNames[formula]) + (append ? " appended" : " changed") +
                 (column ? " column" : " bar-by-bar"));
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
  SetColumnEvaluatorEnabled(true);
}

// The thread's processor time in seconds (page faults included): on a shared machine wall time
// mostly measures the other processes.
double SessionSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Live bars as a chart receives them: an indicator calculated afresh over range(1) bars (as a
// chart opens), then kAppendedBars bars appended one at a time, each calculated incrementally.
// Only the appends are timed (processor time); "us/append" is their mean (every append of the session counts,
// the ones that grow the value arrays too), the time column one session.
void BM_LiveAppends(benchmark::State& state) {
  CreateFormulaPools();
  const int formula = static_cast<int>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  state.SetLabel(kNames[formula]);
  const InstrumentRecord instrument = Instrument();
  const ChartBar* bars = Bars().data();
  double seconds = 0.0;
  std::uint64_t appends = 0;
  for (auto _ : state) {
    auto indicator = Compiled(formula);
    if (!indicator) {
      state.SkipWithError("compile failed");
      return;
    }
    CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, count, false, false);
    const double start = SessionSeconds();
    for (std::uint32_t now = count + 1; now <= count + kAppendedBars; ++now)
      CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, bars, now, false, true);
    const double elapsed = SessionSeconds() - start;
    benchmark::DoNotOptimize(indicator->calculatedBarCount);
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    appends += kAppendedBars;
  }
  state.counters["us/append"] = appends ? seconds * 1e6 / static_cast<double>(appends) : 0.0;
}

// The build's check runs every formula and mode once on the smallest series.
void FullArguments(benchmark::internal::Benchmark* b) {
  for (int column : {1, 0}) {
    for (int formula = 0; formula < 5; ++formula) {
      for (int bars : {15000, 100000, 1000000}) {
        if (!benchsupport::RunOnce() || bars == 15000) b->Args({formula, bars, column});
      }
    }
    // Bar by bar, SUM(C,2000) sums its window afresh at every bar: 100k bars are enough.
    for (int formula = 5; formula < 8; ++formula) {
      b->Args({formula, benchsupport::RunOnce() ? 15000 : 100000, column});
      if (column && !benchsupport::RunOnce()) b->Args({formula, 1000000, column});
    }
  }
}

void LiveArguments(benchmark::internal::Benchmark* b) {
  for (int column : {1, 0}) {
    for (int formula = 0; formula < 8; ++formula) {
      for (int bars : {15000, 1000000}) {
        if (benchsupport::RunOnce() && bars != 15000) continue;
        b->Args({formula, bars, 0, column});
        b->Args({formula, bars, 1, column});
      }
    }
  }
}

// The least of the repetitions, beside the mean and median: on a shared machine the least is
// the one the other processes disturbed least.
double Least(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_FullCalculation)->Apply(FullArguments)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveBar)->Apply(LiveArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveAppends)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {benchsupport::RunOnce() ? 15000 : 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The reference --------------------------------------------------------------------------

#ifdef ZUVO_HAVE_TULIP
// The reference's calculation of range(0) (MA, EMA, MACD, KDJ, BOLL as sma, ema, macd, stoch,
// bbands) over the 1M closes (highs, lows) as doubles, made before the timing: beside
// BM_FullCalculation/<formula>/1000000/1 in one run, with --benchmark_repetitions their
// minimums and medians give the ratio engine / reference.
void BM_Reference(benchmark::State& state);
BENCHMARK(BM_Reference)->DenseRange(0, 4)->ComputeStatistics("min", Least)->Unit(benchmark::kMillisecond);
#endif

[[maybe_unused]] std::vector<double> Field(std::uint32_t count, std::uint32_t ChartBar::* field) {
  std::vector<double> values(count);
  const ChartBar* bars = Bars().data();
  for (std::uint32_t i = 0; i < count; ++i) values[i] = static_cast<double>(bars[i].*field) / 100.0;
  return values;
}

// The thread's processor time in milliseconds: on a shared machine wall time mostly measures
// the other processes.
double ThreadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Best of `runs` processor times of one call, in milliseconds.
double BestMs(const std::function<void()>& run, int runs) {
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const double start = ThreadMs();
    run();
    best = std::min(best, ThreadMs() - start);
  }
  return best;
}

double EngineMs(int formula, std::uint32_t count) {
  auto indicator = Compiled(formula);
  const InstrumentRecord instrument = Instrument();
  return BestMs([&] { CalculateIndicator(indicator.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false); },
                7);
}

#ifdef ZUVO_HAVE_TULIP
// The largest relative difference of values[from..] against reference[from - offset..].
double LargestDifference(const CZvIndex& indicator, int variable, const double* reference, std::uint32_t from,
                         std::uint32_t offset, std::uint32_t count) {
  double largest = 0.0;
  const CZvIndexVariable* v = indicator.GetVariable(variable);
  for (std::uint32_t i = from; i < count; ++i) {
    const double a = v->GetValue(i);
    const double b = reference[i - offset];
    largest = std::max(largest, std::fabs(a - b) / std::max(std::fabs(b), 1e-300));
  }
  return largest;
}
#endif

#ifdef ZUVO_HAVE_TULIP
// The reference library's inputs and outputs over the bench's bars, with the options that match
// the engine's formulas, and one call of the formula's reference function.
struct TulipRun {
  explicit TulipRun(std::uint32_t count)
      : close(Field(count, &ChartBar::close)), high(Field(count, &ChartBar::high)),
        low(Field(count, &ChartBar::low)), size(static_cast<int>(count)) {
    for (auto& o : out) o.assign(count, 0.0);
  }
  void Run(int formula) {
    static constexpr double kSma[1] = {20};
    static constexpr double kEma[1] = {12};
    static constexpr double kMacd[3] = {12, 26, 9};
    static constexpr double kStoch[3] = {9, 3, 3};
    static constexpr double kBbands[2] = {20, 2};
    double* outputs[3] = {out[0].data(), out[1].data(), out[2].data()};
    const double* closes[1] = {close.data()};
    const double* hlc[3] = {high.data(), low.data(), close.data()};
    switch (formula) {
      case 0: ti_sma(size, closes, kSma, outputs); break;
      case 1: ti_ema(size, closes, kEma, outputs); break;
      case 2: ti_macd(size, closes, kMacd, outputs); break;
      case 3: ti_stoch(size, hlc, kStoch, outputs); break;
      default: ti_bbands(size, closes, kBbands, outputs); break;
    }
  }
  std::vector<double> close, high, low;
  std::vector<double> out[3];
  int size;
};
#endif

#ifdef ZUVO_HAVE_TULIP
void BM_Reference(benchmark::State& state) {
  const int formula = static_cast<int>(state.range(0));
  const std::uint32_t count = benchsupport::RunOnce() ? 15000 : 1000000;
  state.SetLabel(kNames[formula]);
  TulipRun tulip(count);
  for (auto _ : state) {
    tulip.Run(formula);
    benchmark::DoNotOptimize(tulip.out[0].data());
    benchmark::ClobberMemory();
  }
  state.counters["bars/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
#endif

void PrintReference() {
  CreateFormulaPools();
  const std::uint32_t count = 1000000;
  std::printf("Indicators over %u bars (best of 7, processor ms):\n", count);
#ifndef ZUVO_HAVE_TULIP
  for (int formula = 0; formula < 5; ++formula)
    std::printf("  %-5s engine %8.3f\n", kNames[formula], EngineMs(formula, count));
  std::printf("The Tulip Indicators reference is missing: run bench/fetch-tulip.sh <this build folder>, "
              "then cmake again.\n\n");
#else
  TulipRun run(count);
  std::vector<double>* out = run.out;
  const InstrumentRecord instrument = Instrument();
  // Agreement where the definitions coincide.
  {
    auto ma = Compiled(0);
    CalculateIndicator(ma.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false);
    run.Run(0);
    const double maDiff = LargestDifference(*ma, 0, out[0].data(), 19, 19, count);
    auto ema = Compiled(1);
    CalculateIndicator(ema.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false);
    run.Run(1);
    const double emaDiff = LargestDifference(*ema, 0, out[0].data(), 0, 0, count);
    auto boll = Compiled(4);
    CalculateIndicator(boll.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false);
    run.Run(4);
    const double bollDiff = std::max({LargestDifference(*boll, 0, out[1].data(), 19, 19, count),
                                      LargestDifference(*boll, 1, out[2].data(), 19, 19, count),
                                      LargestDifference(*boll, 2, out[0].data(), 19, 19, count)});
    std::printf("Largest relative difference to Tulip: MA %.3g, EMA %.3g, BOLL %.3g (%s)\n", maDiff, emaDiff,
                bollDiff, std::max({maDiff, emaDiff, bollDiff}) <= 1e-9 ? "within 1e-9" : "ABOVE 1e-9");
  }
  const char* const tulipNames[5] = {"sma", "ema", "macd", "stoch", "bbands"};
  std::printf("  %-5s %10s %10s %8s %8s\n", "", "engine", "Tulip", "ratio", "bar-by-bar");
  for (int formula = 0; formula < 5; ++formula) {
    const double engine = EngineMs(formula, count);
    const double reference = BestMs([&] { run.Run(formula); }, 7);
    SetColumnEvaluatorEnabled(false);
    auto slow = Compiled(formula);
    const double barByBar = BestMs(
        [&] { CalculateIndicator(slow.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false); }, 1);
    SetColumnEvaluatorEnabled(true);
    // The column evaluator's values against the bar-by-bar evaluator's, bit for bit, in this
    // (optimised) build.
    auto fast = Compiled(formula);
    CalculateIndicator(fast.get(), nullptr, 0, 0, &instrument, Bars().data(), count, false, false);
    bool same = true;
    for (int v = 0; fast->GetVariable(v) && slow->GetVariable(v); ++v) {
      for (std::uint32_t bar = 0; bar < count && same; ++bar) {
        const double a = fast->GetVariable(v)->GetValue(bar);
        const double b = slow->GetVariable(v)->GetValue(bar);
        same = std::memcmp(&a, &b, sizeof a) == 0;
      }
    }
    std::printf("  %-5s %10.3f %10.3f %8.2f %8.1f  (%s; column %s bar by bar)\n", kNames[formula], engine, reference,
                engine / reference, barByBar, tulipNames[formula], same ? "=" : "DIFFERS FROM");
  }
  std::printf("\n");
#endif
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // ZUVO_NO_REFERENCE=1 leaves the table out (profiling one benchmark), as does the build's check.
  if (!std::getenv("ZUVO_NO_REFERENCE") && !benchsupport::RunOnce()) PrintReference();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
