// The main chart's price drawing on a 1600 x 1000 back buffer: 300 visible candles, 300
// open-high-low-close bars or 300 towers per frame, with the extreme-price arrows and labels.
// Each load should stay within a quarter of the chart's 4 ms repaint (1 ms). Also one click's
// hit test over 300 columns of candles and 8 lines, which should stay under 50 us.
#include "BenchIndexChart.h"
#include "BenchOffscreenMain.h"

#include "formula/DibBitmap.h"
#include "formula/IndexDraw.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace benchsupport;

constexpr RECT kPane{kBand, 18, kWidth, 600};

struct Scene {
  EDibBitmap dib;
  InstrumentRecord instrument{};
  std::vector<ChartBar> bars;
  std::vector<std::uint32_t> axis;
  CZvIndex candles, ohlc, towers, clickTarget;
  int first = kBars - kVisible;

  Scene() : bars(WalkChartBars(11, false)), axis(AxisOf(bars)) {
    SetChartTheme();
    dib.Create(nullptr, kWidth, kHeight);
    instrument.priceDivisor = 100;
    instrument.decimals = 2;

    // Tower records as the TOWERSTICK evaluation makes them: rising and falling blocks, turns.
    std::vector<TowerRecord> records(kBars);
    for (int i = 0; i < kBars; ++i) {
      const ChartBar& bar = bars[static_cast<std::size_t>(i)];
      const std::uint32_t lo = std::min(bar.open, bar.close), hi = std::max(bar.open, bar.close);
      const auto state = static_cast<std::uint32_t>(i % 7);
      records[static_cast<std::size_t>(i)] = TowerRecord{state, hi, lo, lo, (lo + hi) / 2};
    }
    for (CZvIndex* index : {&candles, &ohlc, &towers, &clickTarget}) {
      index->flags = 2;
      index->instrument = &instrument;
    }
    AddRecords(candles, bars, kStyleKStick, kVariableDrawn);
    AddRecords(ohlc, bars, kStyleBarStick, kVariableDrawn);
    AddRecords(towers, records, kStyleTowerStick, kVariableDrawn);

    // The click target: candles and 8 averages, clicked where nothing lies, so every style is
    // walked to the end.
    AddRecords(clickTarget, bars, kStyleKStick, kVariableDrawn);
    for (int n : {5, 10, 20, 30, 60, 90, 120, 250}) {
      std::vector<double> average(kBars);
      double sum = 0;
      for (int i = 0; i < kBars; ++i) {
        sum += bars[static_cast<std::size_t>(i)].close / 100.0;
        if (i >= n) sum -= bars[static_cast<std::size_t>(i - n)].close / 100.0;
        average[static_cast<std::size_t>(i)] = sum / std::min(i + 1, n);
      }
      AddRecords(clickTarget, average, kStylePlain, kVariableDrawn | kVariableOwnColour);
    }
  }

  void Range(CZvIndex& index, double* min, double* max) {
    index.GetValueRange(kPane, first, kVisible, axis.data(), kBars, bars.data(), kBars, min, max, false, true);
  }
  void Draw(CZvIndex& index, double min, double max) {
    DrawIndicator(&index, &dib, kPane, first, kVisible, axis.data(), kBars, bars.data(), kBars, kBarWidth, kGap, min,
                  max, false, false, false, kNoMarkerValue, IndexDrawSettings{false, 1});
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One frame of one price style: its range and its 300 columns with the arrows.
void BM_PriceStyleFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  CZvIndex* indices[] = {&scene.candles, &scene.ohlc, &scene.towers};
  CZvIndex& index = *indices[state.range(0)];
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    double min = 0, max = 0;
    scene.Range(index, &min, &max);
    scene.Draw(index, min, max);
  }
  state.SetItemsProcessed(state.iterations() * kVisible);
}
BENCHMARK(BM_PriceStyleFrame)->ArgName("candles0_bars1_towers2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One click that hits nothing: every column of the candles and of the 8 lines is looked at.
void BM_HitTestMiss(benchmark::State& state) {
  Scene& scene = TheScene();
  double min = 0, max = 0;
  scene.Range(scene.clickTarget, &min, &max);
  const POINT click{kPane.left + 700, kPane.top + 2};
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.clickTarget.HitTest(click, kPane, scene.first, kVisible, scene.axis.data(), kBars,
                                                       scene.bars.data(), kBars, kBarWidth, kGap, min, max, false));
  }
}
BENCHMARK(BM_HitTestMiss)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
