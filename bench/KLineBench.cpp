// The K-line chart's bar copy and construction: a full copy of 15,000 daily bars with 30
// ex-rights events adjusted forward, a live tick (only the newest bar changed), and building a
// chart from a page record with six panes.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "chart/Weights.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBars = 15000;
constexpr int kEvents = 30;

// Consecutive days from 1960 on (the calendar is not checked by the chart), closes around 1000
// repeating every 97 bars as a range-bound price does, or with `distinct` a new close every bar
// (the adjustment's worst case: no price repeats within a run of bars).
std::vector<ChartBar> DailyBars(bool distinct) {
  std::vector<ChartBar> bars(kBars);
  int year = 1960, month = 1, day = 1;
  for (int i = 0; i < kBars; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    bar = ChartBar{};
    bar.time = MakePackedTime(year, month, day);
    bar.close = 1000 + static_cast<std::uint32_t>(distinct ? i * 50 : i % 97);
    bar.open = bar.close - 3;
    bar.high = bar.close + 9;
    bar.low = bar.close - 9;
    bar.volume = 1000;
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

struct Scene {
  explicit Scene(bool distinctPrices = false) : install("klinebench") {
    // Room for every bar of the file beside today's.
    savedMaxDataRecords = MaxDataRecords;
    MaxDataRecords = kBars + 1000;
    benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000")});
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    for (const char* name : {"K", "VOL", "MA", "MACD", "KDJ", "RSI"}) {
      auto* index = new CZvIndex();
      std::snprintf(index->name, sizeof index->name, "%s", name);
      group->AddIndex(index);
    }
    IndexManager()->AddGroup(group);
    const std::vector<ChartBar> bars = DailyBars(distinctPrices);
    benchsupport::WriteFile(install.data() / "SH" / "day" / "600000.day", bars.data(), bars.size() * sizeof(ChartBar));
    std::vector<WeightRecord> events(kEvents);
    for (int k = 0; k < kEvents; ++k) {
      WeightRecord& event = events[static_cast<std::size_t>(k)];
      event = WeightRecord{};
      event.date = bars[static_cast<std::size_t>((k + 1) * (kBars / (kEvents + 1)))].time;
      event.bonusShares = 10000u * static_cast<std::uint32_t>(1 + k % 3);
      event.dividend = 2 + static_cast<std::uint32_t>(k % 5);
    }
    benchsupport::WriteFile(install.data() / "SH" / "weight" / "600000.wgt", events.data(),
                            events.size() * sizeof(WeightRecord));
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

  static MVCDATA_12* SixPanes() {
    auto* data = new MVCDATA_12();
    const char* names[kMaxPanes] = {"K", "VOL", "MACD", "KDJ", "RSI", "MA"};
    for (int i = 0; i < kMaxPanes; ++i) std::snprintf(data->paneIndicators[i], 16, "%s", names[i]);
    data->klinePaneCount = kMaxPanes;
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    return data;
  }

  zuvo::chart::TTechFormView* Chart() {
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, SixPanes(), nullptr, nullptr);
    chart->SetBounds(0, 0, 1600, 900);
    chart->InitView();
    chart->N25Click(chart->N27);
    return chart;
  }

  benchsupport::BenchInstall install;
  TMultiViewMain* page = nullptr;
  int savedMaxDataRecords = 0;
};

ChartBar* SeriesBars(zuvo::chart::TTechFormView* chart) {
  CDataAgent* series = GetAgent(chart->barSeries);
  return series != nullptr ? static_cast<ChartBar*>(series->records) : nullptr;
}

// Every copy starts from a changed first bar, so every bar is copied and adjusted.
void BM_CopyBarsForwardFull(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  auto* chart = scene.Chart();
  ChartBar* records = SeriesBars(chart);
  if (records == nullptr || chart->barCount != kBars || chart->weights.count() != kEvents) {
    state.SkipWithError("the chart did not load its bars and weights");
  } else {
    for (auto _ : state) {
      records[0].volume += 1;
      chart->CopyBars(false, false, zuvo::chart::kRequestNothing);
      benchmark::DoNotOptimize(chart->bars[0].close);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_CopyBarsForwardFull)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A live tick: the newest bar changes, the count stays.
void BM_CopyBarsLiveTick(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart();
  ChartBar* records = SeriesBars(chart);
  if (records == nullptr || chart->barCount != kBars) {
    state.SkipWithError("the chart did not load its bars");
  } else {
    std::uint32_t step = 0;
    for (auto _ : state) {
      records[kBars - 1].close = 1000 + (++step % 50);
      chart->CopyBars(false, false, zuvo::chart::kRequestNothing);
      benchmark::DoNotOptimize(chart->bars[kBars - 1].close);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_CopyBarsLiveTick)->Unit(benchmark::kMicrosecond);

// The constructor alone (no first load) from a page record with six panes.
void BM_ConstructSixPanes(benchmark::State& state) {
  Scene scene;
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_KLINE, &attr);
  attr.instrument = STKPTR(0, 0, 0);
  for (auto _ : state) {
    MVCDATA_12* data = Scene::SixPanes();
    auto* chart = new zuvo::chart::TTechFormView(scene.page, &attr, data, nullptr, nullptr);
    benchmark::DoNotOptimize(chart->paneCount);
    state.PauseTiming();
    // The cell made its own history; the page would free it with the cell.
    EArray<VIEW_ATTR_12>* history = chart->history;
    TComponent::Free(chart);
    delete history;
    delete data;
    state.ResumeTiming();
  }
  TComponent::Free(scene.page);
}
BENCHMARK(BM_ConstructSixPanes)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
