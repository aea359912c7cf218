// The K-line chart's painting on a 1920 x 1080 chart of 15,000 daily bars: a full repaint
// (PaintChart + PresentChart) with K and MA, VOL and MACD at zoom 16 with smoothing off and on,
// at zoom 0 and 28, and on six panes with four overlays; a live quote that repaints only the last
// bar's band (and the pixels it copies to the window).
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchOnce.h"
#include "BenchViewPage.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBars = benchsupport::kKLineBars;
constexpr int kWidth = benchsupport::kKLineWidth;
constexpr int kHeight = benchsupport::kKLineHeight;

struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinepaintbench") {}
};

using Timings = benchsupport::KLineTimings;

void FullRepaint(benchmark::State& state, zuvo::chart::TTechFormView* chart) {
  Timings timings;
  for (auto _ : state) {
    timings.Time([&] {
      chart->PaintChart();
      chart->PresentChart(true);
    });
    benchmark::DoNotOptimize(chart->paneMax[0]);
  }
  timings.Report(state);
}

// K with MA over it, VOL and MACD at zoom 16; the argument turns smoothing on.
void BM_PaintPresentThreePanes(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  // After the first chart has read the user's settings, which would turn smoothing back on.
  zuvo::chart::KLineChartSettings().antiAlias = state.range(0) != 0;
  if (chart->barCount != kBars || chart->panes[0] == nullptr || chart->panes[0]->calculatedBarCount == 0) {
    state.SkipWithError("the chart did not load and calculate its bars");
  } else {
    FullRepaint(state, chart);
  }
  benchsupport::FreePageWithView(scene.page, chart);
  zuvo::chart::KLineChartSettings().antiAlias = true;
}
BENCHMARK(BM_PaintPresentThreePanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same at zoom 0 (about 3,700 columns) and 28.
void BM_PaintPresentZoom(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, static_cast<int>(state.range(0)));
  FullRepaint(state, chart);
  state.counters["columns"] = chart->VisibleBarCount();
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PaintPresentZoom)->Arg(0)->Arg(28)->Unit(benchmark::kMillisecond);

// Six panes and four overlaid instruments in absolute coordinates.
void BM_PaintPresentSixPanesFourOverlays(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD", "KDJ", "RSI", "OBV"}, 16, 4);
  if (chart->OverlayListLength() != 4) state.SkipWithError("the overlays were not added");
  else FullRepaint(state, chart);
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PaintPresentSixPanesFourOverlays)->Unit(benchmark::kMillisecond);

// A live quote on the last bar: the band repaint alone (RepaintLastBar after the bars changed),
// and the whole update (bars copied, main indicator recalculated, band repainted, data window).
void BM_LiveQuote(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  // After the first chart has read the user's settings, and painted once as the live repaint
  // expects.
  zuvo::chart::KLineChartSettings().antiAlias = state.range(1) != 0;
  chart->PaintChart();
  CDataAgent* series = GetAgent(chart->barSeries);
  if (series == nullptr || chart->barCount != kBars) {
    state.SkipWithError("the chart did not load its bars");
  } else {
    ChartBar& last = static_cast<ChartBar*>(series->records)[series->recordCount - 1];
    const std::uint32_t close = last.close;
    int step = 0;
    Timings timings;
    int full = 0;
    chart->OnAgentData(0, chart->barSeries);
    for (auto _ : state) {
      last.close = close + static_cast<std::uint32_t>((++step % 7) * 10);
      if (whole) {
        const int before = chart->liveRepaintCount;
        timings.Time([&] { chart->OnAgentData(0, chart->barSeries); });
        if (chart->liveRepaintCount == before) ++full;
      } else {
        state.PauseTiming();
        chart->CopyBars(false, false, zuvo::chart::kRequestNothing);
        chart->RecalculateIndicators(GetInstrumentRecord(chart->attr.instrument), true);
        state.ResumeTiming();
        timings.Time([&] {
          if (!chart->RepaintLastBar()) ++full;
        });
      }
    }
    timings.Report(state);
    state.counters["full_repaints"] = full;
    state.counters["pixels_touched"] = static_cast<double>(chart->liveRepaintPixels);
    state.counters["pixels_chart"] = static_cast<double>(kWidth) * kHeight;
  }
  benchsupport::FreePageWithView(scene.page, chart);
  zuvo::chart::KLineChartSettings().antiAlias = true;
}
BENCHMARK(BM_LiveQuote)
    ->ArgNames({"whole", "smooth"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// A cross-hair move over a chart with 128 drawn lines: the lines and labels erased (XOR and the
// labels' restore), the titles redrawn when the column changes, the lines and labels drawn at the
// new point and the data window refilled. The argument is the step in pixels: 1 stays mostly in
// one column, 7 changes column on every move.
void BM_CrosshairMove(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  benchsupport::DrawKLineSegments(chart);
  chart->Panel2->SetVisible(true);
  chart->crossShown = true;
  chart->crosshair = chart->hoverPoint = POINT{400, 300};
  chart->crossColumn = chart->ColumnAt(400);
  chart->PresentChart(true);
  const int step = static_cast<int>(state.range(0));
  int x = 400;
  int titles = 0;
  Timings timings;
  for (auto _ : state) {
    x = x + step < 1800 ? x + step : 100;
    timings.Time([&] {
      chart->DrawCrosshairLines(nullptr);
      chart->DrawCrosshairLabels(true, nullptr);
      chart->crosshair = chart->hoverPoint = POINT{x, 300 + x % 200};
      const int column = chart->ColumnAt(x);
      if (column != chart->crossColumn) {
        chart->crossColumn = chart->IsValidColumn(column) ? column : -1;
        chart->DrawPaneTitles(nullptr, false);
        ++titles;
      }
      chart->DrawCrosshairLines(nullptr);
      chart->DrawCrosshairLabels(false, nullptr);
      chart->UpdateDataWindow();
    });
  }
  timings.Report(state);
  state.counters["lines"] = chart->lineHost.lineCount;
  state.counters["title_redraws"] = titles;
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_CrosshairMove)->Arg(1)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
