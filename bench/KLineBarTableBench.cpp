// The K-line chart's bar table over 15,000 daily bars: a full page of the table (header and 40
// rows, every cell formatted from the bar buffer and drawn), and a new bar arriving while the
// table is shown (the bar appended, PaintChart and PresentChart, which only grow the rows,
// select the new last one and invalidate, and then the table's repaint that follows).
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchOnce.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "platform/forms/Grid.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBars = benchsupport::kKLineBars;
constexpr int kInstruments = 1;

struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinebartablebench", {.instruments = kInstruments}) {}
};

using Timings = benchsupport::KLineTimings;

// A table of 40 rows under its header, as tall as the grid needs for them.
constexpr int kTableRows = 40;
constexpr int kTableWidth = 800;

zuvo::chart::TTechFormView* TableChart(Scene& scene) {
  auto* chart = scene.Chart({"K", "VOL"}, 16);
  TDrawGrid* grid = chart->DrawGrid1;
  const int pitch = grid->DefaultRowHeight() + grid->GridLineWidth();
  chart->SetBounds(0, 0, kTableWidth, pitch * (kTableRows + 1));
  chart->ViewKeyCommand(28);
  zuvo::platform::ProcessPendingMessages();
  return chart;
}

void RepaintTable(zuvo::chart::TTechFormView* chart) {
  InvalidateRect(chart->DrawGrid1->Handle(), nullptr, FALSE);
  UpdateWindow(chart->DrawGrid1->Handle());
}

void BM_BarTablePage(benchmark::State& state) {
  Scene scene;
  auto* chart = TableChart(scene);
  if (chart->barCount != kBars || !chart->BarTableShown()) {
    state.SkipWithError("the chart did not load its bars or show its table");
  } else {
    Timings timings;
    for (auto _ : state) timings.Time([&] { RepaintTable(chart); });
    timings.Report(state);
    state.counters["rows"] = chart->DrawGrid1->VisibleRowCount();
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_BarTablePage)->Unit(benchmark::kMillisecond);

// The texts and colours of the same page without drawing them.
void BM_BarTablePageTexts(benchmark::State& state) {
  Scene scene;
  auto* chart = TableChart(scene);
  const int top = chart->DrawGrid1->TopRow();
  std::size_t length = 0;
  for (auto _ : state) {
    for (int row = 0; row <= kTableRows; ++row)
      for (int column = 0; column < zuvo::chart::TTechFormView::kBarTableColumns; ++column)
        length += chart->BarTableCellAt(column, row == 0 ? 0 : top + row - 1).text.size();
  }
  benchmark::DoNotOptimize(length);
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_BarTablePageTexts)->Unit(benchmark::kMicrosecond);

// Arg 0: the chart's work for the new bar; arg 1: with the table's repaint that follows.
void BM_BarTableNewBar(benchmark::State& state) {
  const bool repaint = state.range(0) != 0;
  Scene scene;
  auto* chart = TableChart(scene);
  if (chart->barCount != kBars || chart->barCapacity <= kBars || !chart->BarTableShown()) {
    state.SkipWithError("the chart did not load its bars or show its table");
  } else {
    // Bars are appended after the 15,000 until the buffer is full; then the count and the rows
    // go back (outside the timing), so that every timed bar adds a row.
    const auto restart = [&] {
      chart->barCount = kBars;
      chart->DrawGrid1->SetRowCount(kBars + 1);
      chart->DrawGrid1->SetRow(kBars);
      RepaintTable(chart);
    };
    restart();
    Timings timings;
    for (auto _ : state) {
      if (chart->barCount >= chart->barCapacity) {
        state.PauseTiming();
        restart();
        state.ResumeTiming();
      }
      timings.Time([&] {
        chart->bars[chart->barCount] = chart->bars[chart->barCount - 1];
        ++chart->barCount;
        chart->PaintChart();
        chart->PresentChart(true);
        if (repaint) UpdateWindow(chart->DrawGrid1->Handle());
      });
    }
    timings.Report(state);
    state.counters["rows"] = chart->DrawGrid1->RowCount();
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_BarTableNewBar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
