// The K-line chart told to show another instrument (view notification code 1) on a 1920 x 1080
// chart with K and MA, VOL and MACD: each of the two instruments has 15,000 daily bars in its
// cache file. Timed from the notification to the presented chart, the messages it posted run.
#include "BenchKLineScene.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "shell/PageWindow.h"
#include "shell/ViewTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kBars = benchsupport::kKLineBars;
constexpr int kInstruments = 2;

// Two shares and the indicators K, MA, VOL and MACD.
struct Scene : benchsupport::KLineScene {
  Scene() : KLineScene("klinenotifybench", {.instruments = kInstruments, .definitions = 4}) {}

  // A chart of the first instrument over the whole page, loaded, laid out and presented once.
  zuvo::chart::TTechFormView* Chart() {
    auto* chart = NewChart({"K", "VOL", "MACD"});
    chart->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    chart->PresentChart(true);
    return chart;
  }
};

using Timings = benchsupport::KLineTimings;

// Alternates between the two instruments: weights, series, 15,000 bars copied, the time axis,
// information marks, every indicator, the paint and the presentation.
void BM_ShowAnotherInstrument(benchmark::State& state) {
  Scene scene;
  zuvo::chart::TTechFormView* chart = scene.Chart();
  if (chart->barCount != kBars || chart->panes[0] == nullptr || chart->panes[0]->calculatedBarCount == 0) {
    state.SkipWithError("the chart did not load and calculate its bars");
  } else {
    Timings timings;
    int shown = 0;
    int wrong = 0;
    for (auto _ : state) {
      const STKPTR next(0, 0, static_cast<unsigned short>(++shown % kInstruments));
      timings.Time([&] {
        chart->ViewNotify(VN_SHOWINSTRUMENT, next, 0, 0);
        zuvo::platform::ProcessPendingMessages();
      });
      if (chart->barCount != kBars || !(chart->attr.instrument == next) ||
          chart->panes[1]->calculatedBarCount != kBars)
        ++wrong;
    }
    if (wrong != 0) state.SkipWithError("a shown instrument lacked its bars or indicators");
    timings.Report(state);
  }
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_ShowAnotherInstrument)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
