// The alarm engine's check of one pushed quote, the work done on the UI thread for every quote
// update while the alarm switch is on: (a) empty lists, (b) 100 alarms and 100 orders on other
// instruments, (c) 100 armed alarms on the quoted instrument, none firing, (d) 1000 such alarms, (e) 1000
// alarms on another instrument (the pass over entries that are not the quote's).
// Nothing fires, so the engine's promise is no heap allocation and no file call per quote: both
// are counted (heap_allocations, file_calls) and must stay 0.
#include "BenchHeapCount.h"
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "data/UtilData.h"
#include "platform/kernel/FileFaults.h"
#include "platform/windows/MessageBox.h"
#include "trading/Alarm.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using zuvo::platform::files::FileCall;
using zuvo::platform::files::ScopedFileFault;

enum Scenario { kEmpty, kOtherInstruments, kHundredArmed, kThousandArmed, kThousandOthers };

void BM_CheckQuoteNoFire(benchmark::State& state) {
  const auto scenario = static_cast<Scenario>(state.range(0));
  benchsupport::BenchInstall install("zuvo-bench-alarm");
  std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
  benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000", 1000, 100),
                                 benchsupport::BenchInstrument("600001", 1000, 100),
                                 benchsupport::BenchInstrument("600002", 1000, 100)});
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  {
    auto engine = std::make_unique<zuvo::trading::TAlarm>();
    engine->StopSoundThread();   // a thread of idle priority plays nothing here
    const STKPTR quoted(0, 0, 0);
    const STKPTR other(0, 0, 1);
    const STKPTR third(0, 0, 2);
    const float unset = std::nanf("");
    auto alarm = [&](STKPTR stk) {
      AlarmData data;
      data.stk = stk;
      data.priceUpper = 99.0f;      // the quote sits at 10.000
      data.priceLower = 1.0f;
      data.tradeVolUpper = 1e6f;
      data.volumeUpper = unset;
      data.amountUpper = 1e12f;
      return data;
    };
    const int alarms = scenario == kOtherInstruments || scenario == kHundredArmed ? 100
                       : scenario == kThousandArmed || scenario == kThousandOthers ? 1000
                                                                                   : 0;
    const bool elsewhere = scenario == kOtherInstruments || scenario == kThousandOthers;
    for (int i = 0; i < alarms; ++i) engine->alarms.Add(alarm(elsewhere ? other : quoted));
    if (scenario == kOtherInstruments) {
      for (int i = 0; i < 100; ++i) {
        DealData deal;
        deal.kind = i % 2 == 0 ? 1 : 2;
        deal.stk1 = other;
        deal.stk2 = i % 2 == 0 ? STKPTR() : third;
        deal.lots1 = 1;
        deal.trigger = 5.0f;
        engine->deals.Add(deal);
      }
    }
    QuoteRecord quote{};
    quote.last = 10000;
    quote.volume = 5000;
    quote.lastVolume = 10;
    quote.amount = 1e6f;

    std::uint64_t allocations = 0;
    int fileCalls = 0;
    {
      ScopedFileFault creates(FileCall::kCreate, INT_MAX);
      ScopedFileFault writes(FileCall::kWrite, INT_MAX);
      ScopedFileFault syncs(FileCall::kSync, INT_MAX);
      ScopedFileFault renames(FileCall::kRename, INT_MAX);
      ScopedFileFault removes(FileCall::kRemove, INT_MAX);
      for (auto _ : state) {
        quote.last = 10000 + (quote.last & 1);   // a new price each time, never a threshold
        const std::uint64_t before = benchsupport::HeapAllocations();
        engine->CheckQuote(quoted, &quote);
        allocations += benchsupport::HeapAllocations() - before;
        benchmark::ClobberMemory();
      }
      fileCalls = creates.Calls() + writes.Calls() + syncs.Calls() + renames.Calls() + removes.Calls();
    }
    if (engine->alarms.GetSize() > 0 && engine->alarms[0].reasons != 0) state.SkipWithError("an alarm fired");
    state.counters["heap_allocations"] = static_cast<double>(allocations);
    state.counters["file_calls"] = fileCalls;
    state.counters["alarms"] = alarms;
    engine.reset();
  }
  benchsupport::RemoveShMarket();
}
BENCHMARK(BM_CheckQuoteNoFire)
    ->ArgName("scenario")
    ->Arg(kEmpty)
    ->Arg(kOtherInstruments)
    ->Arg(kHundredArmed)
    ->Arg(kThousandArmed)
    ->Arg(kThousandOthers);

}  // namespace

BENCHMARK_MAIN();
