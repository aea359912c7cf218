// The K-line chart's time axis: rebuilt after every bar copy (each live trade of the chart or an
// overlay), from 15,000 daily bars of the chart and 15,000 of each of eight overlays. Arg 0: the
// overlays trade on other days than the chart and than each other (the axis grows to 135,000
// columns); Arg 1: every series trades on the same days (the common case, 15,000 columns); Arg 2:
// no overlay. Also the presentation of a 1920 x 1080 chart: the back buffer composed with what
// moves with the mouse and copied to the window (PresentChart alone, the buffer already painted).
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBars = 15000;
constexpr int kOverlays = 8;

// Bar i on calendar slot i x stride + offset, a slot a day of 28-day months from 1900 on.
std::vector<ChartBar> BarsOnSlots(int stride, int offset) {
  std::vector<ChartBar> bars(kBars);
  for (int i = 0; i < kBars; ++i) {
    const int slot = i * stride + offset;
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    bar = ChartBar{};
    bar.time = MakePackedTime(1900 + slot / 336, slot / 28 % 12 + 1, slot % 28 + 1);
    bar.close = 1000 + static_cast<std::uint32_t>(i % 97);
    bar.open = bar.close - 3;
    bar.high = bar.close + 9;
    bar.low = bar.close - 9;
    bar.volume = 1000.0f;
  }
  return bars;
}

struct Scene {
  explicit Scene(bool interleaved) : install("klinegeometrybench") {
    savedMaxDataRecords = MaxDataRecords;
    MaxDataRecords = kBars + 1000;
    std::vector<InstrumentRecord> instruments;
    char code[8];
    for (int k = 0; k <= kOverlays; ++k) {
      std::snprintf(code, sizeof code, "6000%02d", k);
      instruments.push_back(benchsupport::BenchInstrument(code));
    }
    // Room for the chart's instrument and eight overlays.
    benchsupport::InstallShMarket(instruments, static_cast<std::uint16_t>(instruments.size()));
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    auto* k = new CZvIndex();
    std::snprintf(k->name, sizeof k->name, "%s", "K");
    k->flags = 2;
    k->SetFormulaText("C,KSTICK;");
    group->AddIndex(k);
    IndexManager()->AddGroup(group);
    zuvo::chart::KLineChartSettings().maOnK = false;
    for (int s = 0; s <= kOverlays; ++s) {
      const std::vector<ChartBar> bars = interleaved ? BarsOnSlots(kOverlays + 1, s) : BarsOnSlots(1, 0);
      std::snprintf(code, sizeof code, "6000%02d", s);
      benchsupport::WriteFile(install.data() / "SH" / "day" / (std::string(code) + ".day"), bars.data(),
                              bars.size() * sizeof(ChartBar));
    }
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

  zuvo::chart::TTechFormView* Chart(int overlays, int width = 1600, int height = 900) {
    auto* data = new MVCDATA_12();
    std::snprintf(data->paneIndicators[0], 16, "%s", "K");
    data->klinePaneCount = 1;
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    for (int k = 0; k < overlays; ++k) data->overlays[k] = STKPTR(0, 0, static_cast<unsigned short>(k + 1));
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, width, height);
    chart->InitView();
    return chart;
  }

  benchsupport::BenchInstall install;
  TMultiViewMain* page = nullptr;
  int savedMaxDataRecords = 0;
};

void BM_BuildTimeAxis(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  Scene scene(mode == 0);
  auto* chart = scene.Chart(mode == 2 ? 0 : kOverlays);
  const std::size_t expected = mode == 0 ? static_cast<std::size_t>(kBars) * (kOverlays + 1) : kBars;
  if (chart->barCount != kBars || chart->OverlayCount() != (mode == 2 ? 0 : kOverlays) || chart->timeAxis.size() != expected) {
    state.SkipWithError("the chart did not load its bars and overlays");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(chart->BuildTimeAxis());
      benchmark::DoNotOptimize(chart->timeAxis.data());
    }
    state.counters["columns"] = static_cast<double>(chart->timeAxis.size());
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_BuildTimeAxis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PresentChart(benchmark::State& state) {
  Scene scene(false);
  auto* chart = scene.Chart(0, 1920, 1080);
  if (!chart->HasBackBuffer() || chart->backBuffer->width != 1920 || chart->backBuffer->height != 1080) {
    state.SkipWithError("the chart has no 1920 x 1080 back buffer");
  } else {
    chart->selectedSubPane = 0;
    for (auto _ : state) chart->PresentChart(true);
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PresentChart)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
