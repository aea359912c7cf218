// The K-line chart under the mouse at 1920 x 1080 with 3,000 daily bars, K over MA, VOL and
// MACD, 128 drawn segments in the main pane and the cross-hair on: an idle move (hover over every
// line, cross-hair, labels, titles when the column changes, data window), one XOR step of a held
// segment, and one step of the zoom band. Targets: 1 ms, 0.5 ms and 0.5 ms.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaPools.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBars = 3000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<ChartBar> DailyBars() {
  std::vector<ChartBar> bars(kBars);
  int year = 2000, month = 1, day = 1;
  for (int i = 0; i < kBars; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    bar = ChartBar{};
    bar.time = MakePackedTime(year, month, day);
    const auto close = static_cast<std::uint32_t>(10000 + std::lround(1000 * std::sin(i * 2 * M_PI / 25)));
    bar.close = close;
    bar.open = i % 2 == 0 ? close - 100 : close + 100;
    bar.high = close + 300;
    bar.low = close - 300;
    bar.volume = static_cast<float>(1000 + (i * 37) % 500);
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

struct Definition {
  const char* name;
  std::uint32_t placement;
  const char* formula;
};
const Definition kDefinitions[] = {
    {"K", 2, "C,KSTICK;"},
    {"MA", 1, "MA5:MA(C,5);MA10:MA(C,10);MA20:MA(C,20);MA60:MA(C,60);"},
    {"VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);MAVOL2:MA(VOLUME,10);"},
    {"MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"},
};

struct Scene {
  Scene() : install("klinemousebench") {
    savedMaxDataRecords = MaxDataRecords;
    MaxDataRecords = kBars + 1000;
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.hourOffset = 8;
    record.capacity = 8;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    InstrumentRecord instrument{};
    std::memcpy(instrument.code, "600000", 6);
    std::snprintf(instrument.name, sizeof instrument.name, "Bench");
    instrument.priceDivisor = 1000;
    instrument.decimals = 2;
    table->names[0] = instrument;
    table->count = 1;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateFormulaPools();
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    for (const Definition& d : kDefinitions) {
      auto* index = new CZvIndex();
      std::snprintf(index->name, sizeof index->name, "%s", d.name);
      index->flags = d.placement;
      index->SetFormulaText(d.formula);
      group->AddIndex(index);
    }
    IndexManager()->AddGroup(group);
    const std::vector<ChartBar> bars = DailyBars();
    benchsupport::WriteFile(install.data() / "SH" / "day" / "600000.day", bars.data(), bars.size() * sizeof(ChartBar));
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
  }
  ~Scene() {
    FreeAllAgents();
    DestroyIndexManager();
    DestroyFormulaPools();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
    MaxDataRecords = savedMaxDataRecords;
  }

  // The chart over the whole page with 128 segments across the upper half of the main pane, the
  // data window shown and the cross-hair on.
  zuvo::chart::TTechFormView* Chart() {
    auto* data = new MVCDATA_12();
    const char* panes[] = {"K", "VOL", "MACD"};
    for (int i = 0; i < 3; ++i) std::snprintf(data->paneIndicators[i], 16, "%s", panes[i]);
    data->klinePaneCount = 3;
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->InitView();
    zuvo::platform::ProcessPendingMessages();
    chart->PaintChart();
    chart->FillLineHost();
    const RECT& main = chart->paneRects[0];
    const int first = static_cast<int>(chart->FirstVisibleBar());
    const int columns = static_cast<int>(chart->VisibleBarCount());
    for (int i = 0; i < kMaxDrawnLines; ++i) {
      chart->lineHost.lineUnderConstruction = chart->lineHost.lineCount;
      TLine* line = StartDrawnLine(chart->lineHost, kKindSegment, 0);
      if (line == nullptr) break;
      for (int a = 0; a < 2; ++a) {
        LinePoint& point = line->anchors[a];
        point.x = chart->ColumnCentre(first + (i * 7 + a * 40) % std::max(columns, 1));
        point.y = main.top + 30 + (i * 3 + a * 20) % std::max(1, (main.bottom - main.top) / 3);
        PixelToTimePrice(point, line->context, true);
        point.state = kPointSet;
      }
      line->state = kLinePlaced;
    }
    chart->lineHost.lineUnderConstruction = chart->lineHost.lineCount;
    chart->Panel2->Show();
    chart->crossShown = true;
    chart->PaintChart();
    chart->PresentChart(true);
    return chart;
  }

  benchsupport::BenchInstall install;
  TMultiViewMain* page = nullptr;
  int savedMaxDataRecords = 0;
};

struct Timings {
  std::vector<double> ms;
  template <class F>
  void Time(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  void Report(benchmark::State& state) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
};

// Idle moves in the lower half of the main pane, a column or a few pixels at a time.
void BM_IdleMove(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart();
  if (chart->lineHost.lineCount != kMaxDrawnLines || chart->barCount != kBars) {
    state.SkipWithError("the chart did not load its bars or lines");
  } else {
    const RECT& main = chart->paneRects[0];
    const int y0 = (main.top + main.bottom) / 2 + 60;
    Timings timings;
    int step = 0;
    for (auto _ : state) {
      ++step;
      const int x = 200 + (step * 5) % 1400;
      const int y = y0 + (step % 9);
      timings.Time([&] { chart->FormMouseMove(nullptr, TShiftState(), x, y); });
      benchmark::DoNotOptimize(chart->crossColumn);
    }
    timings.Report(state);
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_IdleMove)->Unit(benchmark::kMicrosecond);

// One XOR step of a segment held by its body.
void BM_HeldLineStep(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart();
  TLine* line = chart->lineHost.lineCount > 0 ? chart->lineHost.lines[0] : nullptr;
  if (line == nullptr) {
    state.SkipWithError("no lines");
  } else {
    const int x = (line->anchors[0].x + line->anchors[1].x) / 2;
    const int y = (line->anchors[0].y + line->anchors[1].y) / 2;
    chart->FormMouseDown(nullptr, mbLeft, TShiftState(), x, y);
    if (chart->holdingMode != 2) {
      state.SkipWithError("the line was not picked up");
    } else {
      Timings timings;
      int step = 0;
      for (auto _ : state) {
        ++step;
        const int dx = (step % 2 == 0) ? 3 : -3;
        timings.Time([&] { chart->FormMouseMove(nullptr, TShiftState(), x + dx, y + dx); });
      }
      timings.Report(state);
    }
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_HeldLineStep)->Unit(benchmark::kMicrosecond);

// One step of a zoom band dragged in a sub pane.
void BM_ZoomBandStep(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart();
  const RECT& pane = chart->paneRects[1];
  const int y = pane.top + 30;
  chart->FormMouseDown(nullptr, mbLeft, TShiftState(), 300, y);
  if (!chart->rubberBandActive) {
    state.SkipWithError("no zoom band");
  } else {
    Timings timings;
    int step = 0;
    for (auto _ : state) {
      ++step;
      const int x = 600 + (step % 50) * 10;
      timings.Time([&] { chart->FormMouseMove(nullptr, TShiftState(), x, y + 20 + step % 7); });
    }
    timings.Report(state);
    chart->FormMouseUp(nullptr, mbLeft, TShiftState(), 300, y);
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_ZoomBandStep)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
