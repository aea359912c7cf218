// The block member editor's code field, once per keystroke: the candidates of a source block of
// 7168 instruments (six-digit codes, names of four level-1 GBK characters) filtered by the
// texts "6", "600", "pf", "p." and "zgpa" (code prefix, name prefix, pinyin initials). The model
// alone, and the shown form's whole step (the filter and the refill of 待选商品). Counter: the
// candidates listed.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "views/Modifybk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const char* const kTexts[] = {"6", "600", "pf", "p.", "zgpa"};

void InstallMarket() {
  MarketRecord record{};
  record.kind = 1;
  std::snprintf(record.code, sizeof record.code, "SH");
  std::snprintf(record.fileExt, sizeof record.fileExt, "sh");
  record.hourOffset = 8;
  record.capacity = kMaxBlockMembers;
  record.categoryCount = 1;
  record.categories[0].sessionCount = 1;
  record.categories[0].openMinute[0] = 540;
  record.categories[0].closeMinute[0] = 900;
  record.categories[0].dayChangeMinute = 530;
  auto* table = new TMarketData(0, record);
  unsigned seed = 12345;
  for (int i = 0; i < kMaxBlockMembers; ++i) {
    InstrumentRecord& r = table->names[i];
    r = InstrumentRecord{};
    std::snprintf(r.code, sizeof r.code, "%06d", (i % 2 == 0 ? 600000 : 0) + i);
    for (int c = 0; c < 4; ++c) {
      seed = seed * 1103515245u + 12345u;
      const unsigned n = seed >> 8;
      r.name[2 * c] = static_cast<char>(0xB0 + (n / 94) % 40);
      r.name[2 * c + 1] = static_cast<char>(0xA1 + n % 94);
    }
  }
  table->count = kMaxBlockMembers;
  table->FinishNameTable();
  MarketTables[0] = table;
  MarketCount = 1;
}

void RemoveMarket() {
  delete MarketTables[0];
  MarketTables[0] = nullptr;
  MarketCount = 0;
}

void BM_ModiBkFilter(benchmark::State& state) {
  benchsupport::BenchInstall install("zuvo-blockeditbench");
  InstallMarket();
  ClearBlocks();
  BuildCategoryBlocks();
  {
    zuvo::views::ModiBkModel model;
    const char* text = kTexts[state.range(0)];
    for (auto _ : state) {
      model.SetFilter(text);
      benchmark::DoNotOptimize(model.Candidates().data());
    }
    state.counters["candidates"] = static_cast<double>(model.Candidates().size());
    state.SetLabel(text);
  }
  ClearBlocks();
  RemoveMarket();
}
BENCHMARK(BM_ModiBkFilter)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_ModiBkKeystroke(benchmark::State& state) {
  benchsupport::BenchInstall install("zuvo-blockeditbench");
  InstallMarket();
  ClearBlocks();
  BuildCategoryBlocks();
  {
    auto* form = NewForm<TModiBk>(nullptr);
    form->Show();   // the lists have their windows, as in the dialog's run
    const char* text = kTexts[state.range(0)];
    for (auto _ : state) {
      form->Edit2->SetText(text);
      form->Edit2Change(form->Edit2);
      benchmark::DoNotOptimize(form->ListBox2->Items()->Count());
    }
    state.counters["candidates"] = form->ListBox2->Items()->Count();
    state.SetLabel(text);
    TComponent::Free(form);
  }
  ClearBlocks();
  RemoveMarket();
}
BENCHMARK(BM_ModiBkKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN()
