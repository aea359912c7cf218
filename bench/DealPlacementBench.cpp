// Triggered orders on local disk, each step saved before the next (fsync-bound):
// (a) a quote that fires one waiting order, to the order list saved with it triggered (the
//     engine's CheckQuote, file save included);
// (b) the user's click to the saved result, with a trading program that answers at once
//     (PlaceDeal: the handing-off save, the record of placed orders appended, the entry removed
//     and saved), with a record file of 0 or 1000 earlier records.
// Each operation is timed by itself; median_ms and p99_ms are reported beside the mean.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "data/UtilData.h"
#include "platform/kernel/Files.h"
#include "platform/windows/MessageBox.h"
#include "trading/Alarm.h"
#include "trading/DealPlacement.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

namespace trading = zuvo::trading;

OrderHandOff Instant(STKPTR, int, int, int, double, bool) { return OrderHandOff::kDelivered; }

void Report(benchmark::State& state, std::vector<double>& milliseconds) {
  if (milliseconds.empty()) return;
  std::sort(milliseconds.begin(), milliseconds.end());
  state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
  state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
}

struct Bench {
  Bench() : install("zuvo-bench-deals") {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    table = benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000", 1000, 100)});
    table->quotes[0].last = 10000;
    engine = std::make_unique<trading::TAlarm>();
    engine->StopSoundThread();
    Alarm = engine.get();
  }
  ~Bench() {
    engine.reset();
    benchsupport::RemoveShMarket();
  }
  static DealData Order() {
    DealData deal;
    deal.kind = 1;
    deal.stk1 = STKPTR(0, 0, 0);
    deal.lots1 = 5;
    deal.trigger = 9.5f;   // the quote sits at 10.000
    return deal;
  }

  benchsupport::BenchInstall install;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TMarketData* table = nullptr;
  std::unique_ptr<trading::TAlarm> engine;
};

void BM_TriggerToSavedState1(benchmark::State& state) {
  Bench bench;
  bench.engine->AddDeal(Bench::Order());
  const STKPTR stk(0, 0, 0);
  std::vector<double> milliseconds;
  for (auto _ : state) {
    state.PauseTiming();
    bench.engine->deals[0].state = kDealWaiting;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bench.engine->CheckQuote(stk, &bench.table->quotes[0]);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (bench.engine->deals[0].state != kDealTriggered) state.SkipWithError("the order did not fire");
  Report(state, milliseconds);
}
BENCHMARK(BM_TriggerToSavedState1)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ClickToSavedResult(benchmark::State& state) {
  Bench bench;
  const trading::DealHandOff previous = trading::SetDealHandOff(&Instant);
  const std::string path = trading::DealedFilePath();
  // The record file as it stands before each click.
  std::vector<std::uint8_t> earlier;
  if (state.range(0) > 0) {
    trading::AppendDealedRecord(path, Bench::Order());
    const auto file = trading::ReadDealedFile(path);
    earlier.assign(4 + 104 * static_cast<std::size_t>(state.range(0)), 0);
    earlier[0] = 2;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      trading::EncodeDealSave(file.records[0], earlier.data() + 4 + 104 * static_cast<std::size_t>(i));
    }
  }
  std::vector<double> milliseconds;
  int failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (earlier.empty()) {
      DeleteFileA(path.c_str());
    } else {
      zuvo::platform::files::AtomicReplace(path, earlier.data(), earlier.size());
    }
    DealData order = Bench::Order();
    order.state = kDealTriggered;
    order.entryId = NewDealId();
    bench.engine->deals.Add(order);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    failures += trading::PlaceDeal(order.entryId) != trading::PlaceResult::kDelivered;
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  trading::SetDealHandOff(previous);
  if (failures > 0) state.SkipWithError("a placing failed");
  state.counters["earlier_records"] = static_cast<double>(state.range(0));
  Report(state, milliseconds);
}
BENCHMARK(BM_ClickToSavedResult)->ArgName("earlier")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
