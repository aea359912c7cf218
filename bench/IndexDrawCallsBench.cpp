// The drawing calls and smooth lines of one K-line chart repaint on a 1600 x 1000 back buffer
// with 300 visible columns: 50 DRAWTEXT labels, 300 sticks and 300 formula candles, the
// background gradient of a pane, and 4 panes of 1-pixel lines drawn smooth against the same
// drawn with the pen. Each drawing load should stay within 1 ms (a quarter of the chart's 4 ms
// repaint), and smooth lines within 3 times the pen's.
#include "BenchIndexChart.h"
#include "BenchOffscreenMain.h"

#include "data/DataAgent.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaPools.h"
#include "formula/IndexDraw.h"
#include "formula/IndexEval.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace benchsupport;

struct Scene {
  EDibBitmap dib;
  std::vector<ChartBar> bars;
  std::vector<std::uint32_t> axis;
  InstrumentRecord instrument{};
  RECT panes[4]{};
  int first = kBars - kVisible;

  Scene() : bars(WalkChartBars(5, true)), axis(AxisOf(bars)) {
    SetChartTheme();
    ColorTable[0] = RGB(0, 0, 0);
    dib.Create(nullptr, kWidth, kHeight);
    CreateFormulaPools();
    instrument.priceDivisor = 100;
    StackChartPanes(panes);
  }

  std::unique_ptr<CZvIndex> Calculated(const char* formula) {
    auto index = std::make_unique<CZvIndex>();
    CompileFormula(index.get(), formula, true);
    CalculateIndicator(index.get(), nullptr, kAgentNone, 0, &instrument, bars.data(), kBars, false, false);
    return index;
  }

  void Draw(CZvIndex& index, int pane, bool smooth) {
    double min = 0, max = 0;
    if (!index.GetValueRange(panes[pane], first, kVisible, axis.data(), kBars, bars.data(), kBars, &min, &max, false,
                             false)) {
      return;
    }
    DrawIndicator(&index, &dib, panes[pane], first, kVisible, axis.data(), kBars, bars.data(), kBars, kBarWidth, kGap,
                  min, max, false, false, smooth, kNoMarkerValue, IndexDrawSettings{smooth, 0});
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The formula calculated over the chart and drawn into one pane per iteration.
void DrawFormula(benchmark::State& state, const char* formula, int pane, std::int64_t itemsPerDraw) {
  Scene& scene = TheScene();
  auto index = scene.Calculated(formula);
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    scene.Draw(*index, pane, false);
  }
  state.SetItemsProcessed(state.iterations() * itemsPerDraw);
}

// 50 labels in the main pane: every sixth visible bar.
void BM_DrawTextLabels(benchmark::State& state) {
  DrawFormula(state, "P: C, LINETHICK0; DRAWTEXT(MOD(BARPOS, 6) = 0, H, 'B'), ALIGN1, VALIGN2;", 0, 50);
}
BENCHMARK(BM_DrawTextLabels)->Unit(benchmark::kMicrosecond);

// 300 sticks and 300 candles of the formula's own in a sub-pane.
void BM_SticksAndFormulaCandles(benchmark::State& state) {
  DrawFormula(state, "STICKLINE(1, H, L, 2, C>O); DRAWKLINE(H, O, L, C);", 1, 600);
}
BENCHMARK(BM_SticksAndFormulaCandles)->Unit(benchmark::kMicrosecond);

// The background gradient of the main pane, top to bottom (about 480 lines).
void BM_BackgroundGradient(benchmark::State& state) {
  Scene& scene = TheScene();
  auto index = scene.Calculated("DRAWGBK(1, COLORRGB(40, 0, 0), COLORRGB(0, 0, 60), 1);");
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    index->RenderDrawCalls(scene.dib.memDc, scene.panes[0], scene.first, kVisible, scene.axis.data(), kBars,
                           scene.bars.data(), kBars, false, false);
  }
}
BENCHMARK(BM_BackgroundGradient)->Unit(benchmark::kMicrosecond);

// 4 panes of three 1-pixel lines each (12 lines of 300 points), smooth (1) or with the pen (0).
void BM_FourPanesOfLines(benchmark::State& state) {
  Scene& scene = TheScene();
  const bool smooth = state.range(0) != 0;
  std::vector<std::unique_ptr<CZvIndex>> panes;
  panes.push_back(scene.Calculated("A: MA(C, 5); B: MA(C, 10); D: MA(C, 20);"));
  panes.push_back(scene.Calculated("A: EMA(C, 12) - EMA(C, 26); B: EMA(A, 9); D: A - B;"));
  panes.push_back(scene.Calculated("A: MA(V, 5); B: MA(V, 10); D: V;"));
  panes.push_back(scene.Calculated("A: (C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100; B: SMA(A, 3, 1); D: 3*A - 2*B;"));
  for (auto _ : state) {
    EDibBitmapDc scope(scene.dib);
    for (int p = 0; p < 4; ++p) scene.Draw(*panes[static_cast<std::size_t>(p)], p, smooth);
  }
  state.SetItemsProcessed(state.iterations() * 12);
}
BENCHMARK(BM_FourPanesOfLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The smooth line alone: 12 x 300 segments straight into the buffer.
void BM_SmoothSegmentsOnly(benchmark::State& state) {
  Scene& scene = TheScene();
  // Rows of a line that wanders like an average: a few pixels per column.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> step(-6, 6);
  std::vector<int> rows(3600);
  int y = 500;
  for (int& r : rows) r = y = std::clamp(y + step(random), 20, 980);
  for (auto _ : state) {
    for (int line = 0; line < 12; ++line) {
      for (int i = 1; i < 300; ++i) {
        scene.dib.DrawSmoothLine(kBand + 5 * (i - 1), rows[static_cast<std::size_t>(line * 300 + i - 1)],
                                 kBand + 5 * i, rows[static_cast<std::size_t>(line * 300 + i)], RGB(255, 255, 0),
                                 false);
      }
    }
  }
}
BENCHMARK(BM_SmoothSegmentsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
