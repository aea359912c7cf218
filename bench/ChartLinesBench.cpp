// Drawn figures on a full-screen chart: a repaint recomputes and draws all 128 figures (mixed
// kinds) on a 1920 x 1080 image, and every pointer move hit-tests all of them at one point.
#include "BenchOffscreenMain.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBars = 2000;

const int kMixedKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 29};

// A chart of 2000 daily bars with the newest 205 visible, one pane filling the image, and 128
// figures cycling through every kind with anchors spread over the pane.
class LineScene {
 public:
  LineScene() {
    ColorTable[0] = RGB(0, 0, 0);
    ColorTable[34] = RGB(255, 255, 0);
    PackedTime day = MakePackedTime(2015, 1, 1);
    for (int i = 0; i < kBars; ++i) {
      times_.push_back(day);
      const std::uint32_t close = 100000 + static_cast<std::uint32_t>((i * 37) % 5000);
      bars_.push_back(ChartBar{day, close, close, close + 300, close - 300, 1000.0f, 0.0f, 0});
      NextDay(&day);
    }
    host_.paneCount = 1;
    host_.panes[0].rect = RECT{0, 0, kWidth, kHeight};
    host_.panes[0].minPrice = 990.0;
    host_.panes[0].maxPrice = 1060.0;
    host_.axisWidth = 60;
    host_.barWidth = 6.0;
    host_.barGap = 3.0;
    host_.visibleCount = 205;
    host_.firstVisible = kBars - host_.visibleCount;
    host_.times = times_.data();
    host_.timeCount = kBars;
    host_.bars = bars_.data();
    host_.barCount = kBars;
    for (int i = 0; i < kMaxDrawnLines; ++i) {
      const int kind = kMixedKinds[i % (sizeof kMixedKinds / sizeof kMixedKinds[0])];
      host_.lineUnderConstruction = host_.lineCount;
      TLine* line = StartDrawnLine(host_, kind, 0);
      if (line == nullptr) continue;
      line->state = kLinePlaced;
      const int a = host_.firstVisible + 5 + (i * 13) % 150;
      const int b = a + 10 + (i * 7) % 40;
      line->anchors[0] = LinePoint{0, 0, times_[static_cast<std::size_t>(a)], 1000.0f + (i * 3) % 40, kPointSet};
      if (line->anchorCount > 1) {
        line->anchors[1] =
            LinePoint{0, 0, times_[static_cast<std::size_t>(std::min(b, kBars - 1))], 1010.0f + (i * 5) % 40, kPointSet};
      }
      if (kind == kKindText) {
        std::strcpy(line->text, "压力位 1045");
        line->MeasureText();
      }
    }
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, kWidth, kHeight);
    old_ = SelectObject(dc_, bitmap_);
    PaintDrawnLines(host_, dc_);
  }
  ~LineScene() {
    DeleteAllDrawnLines(host_);
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  ChartLineHost& host() { return host_; }
  HDC dc() const { return dc_; }

 private:
  std::vector<PackedTime> times_;
  std::vector<ChartBar> bars_;
  ChartLineHost host_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

void BM_RecalcAndDrawAll128(benchmark::State& state) {
  LineScene scene;
  for (auto _ : state) PaintDrawnLines(scene.host(), scene.dc());
  state.SetItemsProcessed(state.iterations() * kMaxDrawnLines);
}
BENCHMARK(BM_RecalcAndDrawAll128)->Unit(benchmark::kMicrosecond);

void BM_HitTestAll128(benchmark::State& state) {
  LineScene scene;
  // A point that few figures touch, so that the mouse move tests every one of them.
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) & 63;
    int part = 0;
    benchmark::DoNotOptimize(HitTestDrawnLines(scene.host(), POINT{1700 + step, 1000}, &part));
  }
  state.SetItemsProcessed(state.iterations() * kMaxDrawnLines);
}
BENCHMARK(BM_HitTestAll128)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
