// The chart base's crosshair: one pointer move (the old lines erased, the new drawn, both with
// an XOR pen on the window's image) on a full-screen chart.
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Dview.h"
#include "data/UtilData.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

namespace {

class BenchTrend final : public zuvo::chart::DrawView<TRendForm> {
 public:
  BenchTrend(TMultiViewMain* page, MVCDATA_12* data) : DrawView(VIEW_TREND, page, nullptr, data, nullptr, nullptr) {}
  void N16Click(TObject*) override {}
  void FormKeyDown(TObject*, WORD&, TShiftState) override {}
  void ShowHistoryDay(std::uint32_t) override {}
};

void BM_CrosshairMove(benchmark::State& state) {
  ColorTable[15] = RGB(200, 200, 200);
  auto* page = new TMultiViewMain(nullptr);
  page->SetBounds(0, 0, 1920, 1080);
  page->Show();
  auto* data = new MVCDATA_12();
  auto* chart = new BenchTrend(page, data);
  chart->SetBounds(0, 0, 1920, 1080);
  chart->InitView();
  int step = 0;
  for (auto _ : state) {
    step = (step + 7) % 1000;
    chart->DrawCrosshair(400 + step, 200 + step / 2, false);
  }
  benchsupport::FreePageWithView(page, chart);
}
BENCHMARK(BM_CrosshairMove)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
