// The full-size local market: what the quote server computes for its answers and its push steps
// over the whole universe (some 5 000 instruments), from a model prepared as the server
// prepares it at start. Budgets: any answer under 50 ms; 10 000 pushed quotes a second on less
// than one core.
#include "BenchOnce.h"
#include "DayWarmer.h"
#include "MarketModel.h"
#include "ModelUniverse.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using zuvo::model::MarketModel;

// Wednesday 2026-06-10, 10:00 in the markets' time: a session in progress.
const std::int64_t kNow = zuvo::model::UnixFromPacked(MakePackedTime(2026, 6, 10, 10, 0)) - 8 * 3600;

MarketModel& Model() {
  static std::unique_ptr<MarketModel> model = [] {
    auto built = std::make_unique<MarketModel>(zuvo::model::FullMarkets(MakePackedTime(2026, 6, 10)), 1,
                                               zuvo::model::MarketSize::kFull);
    built->Prepare(kNow);
    return built;
  }();
  return *model;
}

int Count() {
  int count = 0;
  for (int m = 0; m < Model().MarketCount(); ++m) count += Model().InstrumentCount(m);
  return count;
}

// The model of the whole universe built and its history computed to the served day: the
// quote server's start.
void BM_FullModelStart(benchmark::State& state) {
  for (auto _ : state) {
    // The build's single run builds the model once: this start is the shared model's.
    if (benchsupport::RunOnce()) {
      benchmark::DoNotOptimize(Model().Quote(0, 0, kNow));
      continue;
    }
    MarketModel model(zuvo::model::FullMarkets(MakePackedTime(2026, 6, 10)), 1, zuvo::model::MarketSize::kFull);
    model.Prepare(kNow);
    benchmark::DoNotOptimize(model.Quote(0, 0, kNow));
  }
}
BENCHMARK(BM_FullModelStart)->Unit(benchmark::kMillisecond)->Iterations(1);

// One push step over every instrument: each quote three seconds on (the push interval is
// shorter, so this is more work per step than the server does). quotes/s is the budget's figure.
void BM_FullPushStep(benchmark::State& state) {
  MarketModel& model = Model();
  std::int64_t now = kNow;
  const int count = Count();
  for (int m = 0; m < model.MarketCount(); ++m) {
    for (int i = 0; i < model.InstrumentCount(m); ++i) benchmark::DoNotOptimize(model.Quote(m, i, now));
  }
  for (auto _ : state) {
    now += 3;
    for (int m = 0; m < model.MarketCount(); ++m) {
      for (int i = 0; i < model.InstrumentCount(m); ++i) benchmark::DoNotOptimize(model.Quote(m, i, now));
    }
  }
  state.counters["quotes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullPushStep)->Unit(benchmark::kMillisecond);

// A server-side sort of a whole market: every quote of Shanghai at a moment a minute after the
// last sort (the quotes moved since).
void BM_FullSortQuotes(benchmark::State& state) {
  MarketModel& model = Model();
  std::int64_t now = kNow + 600;
  for (auto _ : state) {
    now += 60;
    for (int i = 0; i < model.InstrumentCount(0); ++i) benchmark::DoNotOptimize(model.Quote(0, i, now));
  }
}
BENCHMARK(BM_FullSortQuotes)->Unit(benchmark::kMillisecond);

// The first whole-market sort of a new trading day (Shanghai at 09:40), the server having run
// across the day change: with argument 0 nothing ran before it, so the sort works out every
// instrument's new day; with 1 the server's warm-up noticed the new day at 09:20 and finished
// first. Each round is a day not asked before.
void BM_FullNewDayFirstSort(benchmark::State& state) {
  MarketModel& model = Model();
  const bool warm = state.range(0) != 0;
  static PackedTime day = MakePackedTime(2026, 6, 10);
  const auto at = [](PackedTime date, int hour, int minute) {
    return zuvo::model::UnixFromPacked(MakePackedTime(PackedYear(date), PackedMonth(date), PackedDay(date), hour, minute)) - 8 * 3600;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const PackedTime previous = day;
    day = MarketModel::NextTradingDay(day);
    // The evening before: the server's view of the previous day.
    const std::int64_t evening = at(previous, 20, 0);
    for (int i = 0; i < model.InstrumentCount(0); ++i) benchmark::DoNotOptimize(model.Quote(0, i, evening));
    if (warm) {
      zuvo::quoteserver::DayWarmer warmer(model, evening);
      warmer.Notice(at(day, 9, 20));
      warmer.Finish();
    }
    const std::int64_t now = at(day, 9, 40);
    state.ResumeTiming();
    for (int i = 0; i < model.InstrumentCount(0); ++i) benchmark::DoNotOptimize(model.Quote(0, i, now));
  }
}
BENCHMARK(BM_FullNewDayFirstSort)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// The answers that cost most: ten years of day bars (a stock, the composite index, a futures
// contract), today's trades and minutes of the composite index (from its members' trades, a new
// day each round), a stock's one-minute bars.
void BM_FullDayBars(benchmark::State& state) {
  MarketModel& model = Model();
  const int market = static_cast<int>(state.range(0));
  const char* code = state.range(1) == 0 ? "600004" : (state.range(1) == 1 ? "000001" : "CU2609");
  const int index = model.FindInstrument(market, code);
  if (index < 0) {
    state.SkipWithError("no such instrument");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(model.HistoryBars(market, index, kBarFileDay, kNow));
}
BENCHMARK(BM_FullDayBars)->Args({0, 0})->Args({0, 1})->Args({2, 2})->Unit(benchmark::kMillisecond);

void BM_FullIndexNewDay(benchmark::State& state) {
  MarketModel& model = Model();
  const int index = model.FindInstrument(0, "000001");
  std::int64_t day = 0;
  for (auto _ : state) {
    // A day not asked before: the index's trades are made from every member's.
    const std::int64_t now = kNow - (++day % 400) * 7 * 86400;
    benchmark::DoNotOptimize(model.TodayDetails(0, index, now));
  }
}
BENCHMARK(BM_FullIndexNewDay)->Unit(benchmark::kMillisecond);

void BM_FullMinuteBars(benchmark::State& state) {
  MarketModel& model = Model();
  const int index = model.FindInstrument(1, "300001");
  for (auto _ : state) benchmark::DoNotOptimize(model.HistoryBars(1, index >= 0 ? index : 10, kBarFile1Min, kNow));
}
BENCHMARK(BM_FullMinuteBars)->Unit(benchmark::kMillisecond);

// The composite index's sixty-minute bars: 250 days of its intraday history.
void BM_FullIndexHourBars(benchmark::State& state) {
  MarketModel& model = Model();
  const int index = model.FindInstrument(0, "000001");
  for (auto _ : state) benchmark::DoNotOptimize(model.HistoryBars(0, index, kBarFile60Min, kNow));
}
BENCHMARK(BM_FullIndexHourBars)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
