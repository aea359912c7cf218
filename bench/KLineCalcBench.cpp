// The K-line chart's calculation model with 15,000 daily bars: K with MA (4 lines) over the
// main pane, VOL and MACD below. The incremental recalculation of a live tick, the per-second
// catch-up (without and with a future-function indicator), arbitrage in "both" mode, and a
// complete load's full recalculation.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBars = 15000;

std::vector<ChartBar> DailyBars(std::uint32_t base, int seed) {
  std::vector<ChartBar> bars(kBars);
  int year = 1960, month = 1, day = 1;
  std::uint32_t close = base;
  for (int i = 0; i < kBars; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    bar = ChartBar{};
    bar.time = MakePackedTime(year, month, day);
    // A walk that stays positive.
    const int step = static_cast<int>((static_cast<unsigned>(i * 7919 + seed) % 41)) - 20;
    close = static_cast<std::uint32_t>(std::max(100, static_cast<int>(close) + step));
    bar.close = close;
    bar.open = close - 3;
    bar.high = close + 9;
    bar.low = close - 9;
    bar.volume = 1000.0f + static_cast<float>(i % 113);
    if (++day > 28) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return bars;
}

CZvIndex* Define(const char* name, std::uint32_t placement, const char* formula) {
  auto* index = new CZvIndex();
  std::snprintf(index->name, sizeof index->name, "%s", name);
  index->flags = placement;
  index->SetFormulaText(formula);
  return index;
}

struct Scene {
  Scene() : install("klinecalcbench") {
    savedMaxDataRecords = MaxDataRecords;
    MaxDataRecords = kBars + 1000;
    benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000"), benchsupport::BenchInstrument("600001")});
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    group->AddIndex(Define("K", 2, "C,KSTICK;"));
    group->AddIndex(Define("MA", 1,
                           "MA_M1_:MA(CLOSE,5);MA_M2_:MA(CLOSE,10);MA_M3_:MA(CLOSE,20);MA_M4_:MA(CLOSE,60);"));
    group->AddIndex(Define("VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);MAVOL2:MA(VOLUME,10);"));
    group->AddIndex(Define("MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"));
    group->AddIndex(Define("ZIGX", 0, "Z:ZIG(3,5);"));
    IndexManager()->AddGroup(group);
    zuvo::chart::KLineChartSettings().maOnK = true;
    zuvo::chart::KLineChartSettings().klineMode = 0;
    const std::vector<ChartBar> own = DailyBars(1000, 1);
    const std::vector<ChartBar> partner = DailyBars(2000, 7);
    benchsupport::WriteFile(install.data() / "SH" / "day" / "600000.day", own.data(), own.size() * sizeof(ChartBar));
    benchsupport::WriteFile(install.data() / "SH" / "day" / "600001.day", partner.data(),
                            partner.size() * sizeof(ChartBar));
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1600, 900);
    page->Show();
  }
  ~Scene() {
    FreeAllAgents();
    DestroyIndexManager();
    benchsupport::RemoveShMarket();
    MaxDataRecords = savedMaxDataRecords;
  }

  zuvo::chart::TTechFormView* Chart(bool withFuture) {
    auto* data = new MVCDATA_12();
    const char* names[] = {"K", "VOL", "MACD", "ZIGX"};
    const int panes = withFuture ? 4 : 3;
    for (int i = 0; i < panes; ++i) std::snprintf(data->paneIndicators[i], 16, "%s", names[i]);
    data->klinePaneCount = static_cast<std::uint32_t>(panes);
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, 1600, 900);
    chart->InitView();
    return chart;
  }

  benchsupport::BenchInstall install;
  TMultiViewMain* page = nullptr;
  int savedMaxDataRecords = 0;
};

bool Loaded(zuvo::chart::TTechFormView* chart) {
  return chart->barCount == kBars && chart->panes[0] != nullptr && chart->panes[0]->next != nullptr &&
         chart->panes[0]->calculatedBarCount == kBars;
}

ChartBar* SeriesBars(int series) {
  CDataAgent* agent = GetAgent(series);
  return agent != nullptr ? static_cast<ChartBar*>(agent->records) : nullptr;
}

// A live tick: the newest bar's close changes; what the chart calculates at once.
void BM_LiveTickRecalculation(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart(false);
  ChartBar* records = SeriesBars(chart->barSeries);
  if (!Loaded(chart) || records == nullptr) {
    state.SkipWithError("the chart did not load and calculate its bars");
  } else {
    const InstrumentRecord* own = GetInstrumentRecord(chart->attr.instrument);
    std::uint32_t step = 0;
    for (auto _ : state) {
      chart->bars[kBars - 1].close = 1000 + (++step % 50);
      chart->RecalculateIndicators(own, true);
      benchmark::DoNotOptimize(chart->panes[0]->calculatedBarCount);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_LiveTickRecalculation)->Unit(benchmark::kMicrosecond);

// The per-second catch-up after live ticks (calculation only): nothing without a
// future-function indicator; Arg 1 adds a pane with one, recalculated fully each time.
void BM_DeferredCatchUp(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart(state.range(0) != 0);
  if (!Loaded(chart)) {
    state.SkipWithError("the chart did not load and calculate its bars");
  } else {
    std::uint32_t step = 0;
    for (auto _ : state) {
      chart->bars[kBars - 1].close = 1000 + (++step % 50);
      chart->deferredFuture = true;
      benchmark::DoNotOptimize(chart->RunDeferredRecalculation(false));
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_DeferredCatchUp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arbitrage in "both" mode over 15,000 bars of each instrument.
void BM_ComputeArbitrageBoth(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart(false);
  if (!Loaded(chart)) {
    state.SkipWithError("the chart did not load its bars");
  } else {
    chart->StartArbitrage(STKPTR(0, 0, 1), 3, zuvo::chart::kArbitrageBoth, true);
    if (chart->panes[0]->calculatedBarCount != kBars) state.SkipWithError("the partner did not load");
    for (auto _ : state) {
      chart->ComputeArbitrage();
      benchmark::DoNotOptimize(chart->arbitrageRange[1]);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_ComputeArbitrageBoth)->Unit(benchmark::kMicrosecond);

// A complete load: every indicator of the chart calculated again.
void BM_FullRecalculation(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart(false);
  if (!Loaded(chart)) {
    state.SkipWithError("the chart did not load its bars");
  } else {
    for (auto _ : state) {
      chart->RecalculateIndicators(nullptr, false);
      benchmark::DoNotOptimize(chart->panes[0]->calculatedBarCount);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_FullRecalculation)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
