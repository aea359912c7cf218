// The K-line chart under the mouse at 1920 x 1080 with 3,000 daily bars, K over MA, VOL and
// MACD, 128 drawn segments in the main pane and the cross-hair on: an idle move (hover over every
// line, cross-hair, labels, titles when the column changes, data window), one XOR step of a held
// segment, and one step of the zoom band. Targets: 1 ms, 0.5 ms and 0.5 ms.
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kBars = 3000;

// The scene's first share with 3,000 bars and K, MA, VOL and MACD.
struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinemousebench", {.instruments = 1, .definitions = 4, .bars = kBars}) {}

  // The chart over the whole page with 128 segments across the upper half of the main pane, the
  // data window shown and the cross-hair on.
  zuvo::chart::TTechFormView* Chart() {
    auto* chart = NewChart({"K", "VOL", "MACD"});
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
};

using Timings = benchsupport::KLineTimings;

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
