// The K-line chart's keyboard on a 1920 x 1080 chart of 15,000 daily bars with K and MA, VOL and
// MACD at zoom 16 and 128 drawn lines: a held Right key with the cross-hair on, each step the
// key handler's whole work (the cross-hair and labels erased, one column on, the pointer moved
// there and its mouse move handled, the titles for the new column, the labels, the cross-hair
// and the data window drawn again).
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchOnce.h"
#include "BenchViewPage.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBars = benchsupport::kKLineBars;

struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinekeysbench") {}
};

using Timings = benchsupport::KLineTimings;


// 128 segments over the three panes, as a user who draws a lot leaves them.
void DrawLines(zuvo::chart::TTechFormView* chart) {
  benchsupport::DrawKLineSegments(chart);
  // As loading leaves them: none of them held.
  chart->lineHost.lineUnderConstruction = chart->lineHost.lineCount;
}

// One Right press after another, the cross-hair walking across the visible columns; at the
// last visible column (where the next press would scroll and repaint everything) it is put back
// at the first, untimed. Every step includes handling the mouse move that moving the pointer
// posts and the repaint of the data window's labels, as the program's message loop would.
void BM_HeldRightKey(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  DrawLines(chart);
  chart->PaintChart();
  chart->PresentChart(true);
  if (chart->barCount != kBars || chart->lineHost.lineCount != kMaxDrawnLines) {
    state.SkipWithError("the chart did not load its bars or lines");
    benchsupport::FreePageWithView(scene.page, chart);
    return;
  }
  // Off to the left of the newest bars, so that each press moves the cross-hair only.
  chart->firstVisible = 5000;
  chart->PaintChart();
  const int first = static_cast<int>(chart->FirstVisibleBar());
  const int last = first + chart->PaintColumnCount() - 1;
  WORD key = VK_RIGHT;
  chart->FormKeyDown(nullptr, key, TShiftState{});
  zuvo::platform::ProcessPendingMessages();
  key = VK_HOME;
  chart->FormKeyDown(nullptr, key, TShiftState{});
  zuvo::platform::ProcessPendingMessages();
  // Argument 0 hides the data window, which shows what its labels' repaint costs of a step.
  if (state.range(0) == 0) chart->Panel2->SetVisible(false);
  Timings timings;
  int steps = 0;
  int moved = 0;
  const int paints = chart->paintCount;
  for (auto _ : state) {
    if (chart->crossColumn >= last) {
      state.PauseTiming();
      key = VK_HOME;
      chart->FormKeyDown(nullptr, key, TShiftState{});
      zuvo::platform::ProcessPendingMessages();
      state.ResumeTiming();
    }
    const int before = chart->crossColumn;
    timings.Time([&] {
      key = VK_RIGHT;
      chart->FormKeyDown(nullptr, key, TShiftState{});
      zuvo::platform::ProcessPendingMessages();
    });
    ++steps;
    if (chart->crossColumn == before + 1) ++moved;
  }
  timings.Report(state);
  state.counters["lines"] = chart->lineHost.lineCount;
  state.counters["columns"] = last - first + 1;
  state.counters["full_repaints"] = chart->paintCount - paints;
  // Steps that moved the cross-hair exactly one column (all of them, when the walk is right).
  state.counters["moved_share"] = steps > 0 ? static_cast<double>(moved) / steps : 0.0;
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_HeldRightKey)->ArgName("data_window")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
