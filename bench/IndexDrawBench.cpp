// The indicator part of one K-line chart repaint: for 4 panes of 300 visible columns on a
// 1600 x 1000 back buffer, each pane's value range, its grid and labels, and its lines (plain
// lines, sticks, volume bars). The chart's whole repaint at 1920 x 1080 with 3 panes and 8 lines
// aims at 4 ms; this part should stay within a quarter of it. Also the plain-line pass alone and
// the volume histogram, per pane.
#include "BenchIndexChart.h"
#include "BenchOffscreenMain.h"

#include "formula/DibBitmap.h"
#include "formula/IndexDraw.h"
#include "formula/IndexScale.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

void AddLine(CZvIndex& index, const std::vector<double>& values, std::uint8_t style, COLORREF colour) {
  AddRecords(index, values, style, kVariableDrawn | kVariableOwnColour, colour);
}

std::vector<double> Average(const std::vector<double>& in, int n) {
  std::vector<double> out(in.size());
  double sum = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    sum += in[i];
    if (i >= static_cast<std::size_t>(n)) sum -= in[i - static_cast<std::size_t>(n)];
    out[i] = sum / static_cast<double>(std::min<std::size_t>(i + 1, static_cast<std::size_t>(n)));
  }
  return out;
}

struct Scene {
  EDibBitmap dib;
  std::vector<ChartBar> bars;
  std::vector<std::uint32_t> axis;
  CZvIndex panes[4];
  RECT plots[4]{};
  RECT labels[4]{};
  int first = kBars - kVisible;

  Scene() : bars(WalkChartBars(5, true)), axis(AxisOf(bars)) {
    SetChartTheme();
    dib.Create(nullptr, kWidth, kHeight);
    std::vector<double> close(kBars), volume(kBars), diff(kBars);
    for (std::size_t i = 0; i < bars.size(); ++i) {
      close[i] = bars[i].close / 100.0;
      volume[i] = bars[i].volume;
    }
    const std::vector<double> fast = Average(close, 12), slow = Average(close, 26);
    for (std::size_t i = 0; i < diff.size(); ++i) diff[i] = fast[i] - slow[i];
    // Pane 0: four moving averages; pane 1: MACD sticks and two lines; pane 2: volume bars and
    // two averages; pane 3: three oscillator lines.
    for (int n : {5, 10, 20, 60}) AddLine(panes[0], Average(close, n), kStylePlain, RGB(200, n, 40));
    AddLine(panes[1], diff, kStyleColorStick, 0);
    panes[1].variables->flags = kVariableDrawn;
    AddLine(panes[1], Average(diff, 9), kStylePlain, RGB(0, 0, 255));
    AddLine(panes[1], Average(diff, 3), kStylePlain, RGB(255, 0, 255));
    AddLine(panes[2], volume, kStyleVolStick, 0);
    panes[2].variables->flags = kVariableDrawn;
    AddLine(panes[2], Average(volume, 5), kStylePlain, RGB(0, 128, 0));
    AddLine(panes[2], Average(volume, 10), kStylePlain, RGB(128, 0, 0));
    std::vector<double> k(kBars), d(kBars), j(kBars);
    for (int i = 0; i < kBars; ++i) {
      k[static_cast<std::size_t>(i)] = 50 + 40 * std::sin(i * 0.1);
      d[static_cast<std::size_t>(i)] = 50 + 35 * std::sin(i * 0.1 - 0.4);
      j[static_cast<std::size_t>(i)] = 3 * k[static_cast<std::size_t>(i)] - 2 * d[static_cast<std::size_t>(i)];
    }
    AddLine(panes[3], k, kStylePlain, RGB(255, 255, 0));
    AddLine(panes[3], d, kStylePlain, RGB(0, 255, 255));
    AddLine(panes[3], j, kStylePlain, RGB(255, 0, 255));

    StackChartPanes(plots, &labels);
  }

  void DrawPane(int p, bool withScale) {
    double min = 0, max = 0;
    CZvIndex& index = panes[p];
    if (!index.GetValueRange(plots[p], first, kVisible, axis.data(), kBars, bars.data(), kBars, &min, &max, false,
                             true)) {
      return;
    }
    if (withScale) index.DrawScale(&dib, plots[p], labels[p], min, max, 0, 0, true, false);
    DrawIndicator(&index, &dib, plots[p], first, kVisible, axis.data(), kBars, bars.data(), kBars, kBarWidth, kGap,
                  min, max, false, true, false, kNoMarkerValue, IndexDrawSettings{false, 0});
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One frame: every pane's range, scale and lines.
void BM_IndicatorFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    for (int p = 0; p < 4; ++p) scene.DrawPane(p, true);
  }
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_IndicatorFrame)->Unit(benchmark::kMicrosecond);

// The same without the grid and labels.
void BM_IndicatorFrameWithoutScale(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    for (int p = 0; p < 4; ++p) scene.DrawPane(p, false);
  }
}
BENCHMARK(BM_IndicatorFrameWithoutScale)->Unit(benchmark::kMicrosecond);

// One pane per kind: 0 lines, 1 sticks, 2 volume bars.
void BM_IndicatorPane(benchmark::State& state) {
  Scene& scene = TheScene();
  const int p = static_cast<int>(state.range(0));
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    scene.DrawPane(p, false);
  }
}
BENCHMARK(BM_IndicatorPane)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The volume histogram over the main pane (style 11): bands, sums and the blends.
void BM_VolumeHistogramPane(benchmark::State& state) {
  Scene& scene = TheScene();
  CZvIndex histogram;
  std::vector<double> close(kBars);
  for (std::size_t i = 0; i < close.size(); ++i) close[i] = scene.bars[i].close / 100.0;
  AddLine(histogram, close, kStyleSslInternal, RGB(255, 255, 255));
  double min = 0, max = 0;
  histogram.GetValueRange(scene.plots[0], scene.first, kVisible, scene.axis.data(), kBars, scene.bars.data(), kBars,
                          &min, &max, false, false);
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    DrawIndicator(&histogram, &scene.dib, scene.plots[0], scene.first, kVisible, scene.axis.data(), kBars,
                  scene.bars.data(), kBars, kBarWidth, kGap, min, max, false, false, false, kNoMarkerValue,
                  IndexDrawSettings{false, 0});
  }
}
BENCHMARK(BM_VolumeHistogramPane)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
