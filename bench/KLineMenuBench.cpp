// The K-line chart's context menu opening with an indicator manager of 500 definitions in 20
// groups: the items set by mode and selection, the 技术分析 groups and their 500 items rebuilt
// from the indicator catalog (each caption the name padded and the description cut on a
// character boundary), and the chart base's items.
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/windows/Message.h"
#include "shell/IndexManagerCatalog.h"
#include "shell/IndicatorCatalog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kGroups = 20;
constexpr int kPerGroup = 25;

struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinemenubench", {.instruments = 1}) {
    for (int g = 0; g < kGroups; ++g) {
      char name[32];
      std::snprintf(name, sizeof name, "指标组%d", g);
      auto* group = new CZvIndexGroup(name);
      for (int i = 0; i < kPerGroup; ++i) {
        auto* index = new CZvIndex();
        std::snprintf(index->name, sizeof index->name, "IX%02d%02d", g, i);
        // Long enough that every caption is cut.
        std::string description;
        for (int k = 0; k < 70; ++k) description += "说";
        std::snprintf(index->description, sizeof index->description, "%s", description.c_str());
        index->SetFormulaText("C;");
        group->AddIndex(index);
      }
      IndexManager()->AddGroup(group);
    }
    previous = SetIndicatorCatalog(&IndexManagerCatalog());
  }
  ~Scene() { SetIndicatorCatalog(previous); }
  IIndicatorCatalog* previous = nullptr;
};

void BM_PopupMenu1Popup(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  chart->PopupMenu1Popup(nullptr);
  int items = 0;
  for (int i = 0; i < chart->Nanaly->Count(); ++i) items += chart->Nanaly->Items(i)->Count();
  if (items < kGroups * kPerGroup) {
    state.SkipWithError("the menu did not list every indicator");
    benchsupport::FreePageWithView(scene.page, chart);
    return;
  }
  benchsupport::KLineTimings timings;
  for (auto _ : state) {
    timings.Time([&] { chart->PopupMenu1Popup(nullptr); });
    benchmark::DoNotOptimize(chart->Nanaly->Count());
  }
  timings.Report(state);
  state.counters["indicator_items"] = items;
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PopupMenu1Popup)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
