// The K-line chart's hover tips in a main window (offline start on a scratch market), chart
// 1920 x 1080 with 15,000 daily columns at zoom 8 (1-pixel columns: a hover covers 7 of them):
// - the information tip: the 128 newest records held, 7 items under the pointer (6 listed and
//   the closing line), built and shown in the main window's tooltip, moving between two
//   columns so that every hover measures, places and shows a new text; with and without the
//   messages that paint the tooltip;
// - the ex-rights tip of three events;
// - the drawn-line tip over 128 lines, the pointer on the last one (every hit test runs);
// - a hover over nothing that hides a shown tip.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "chart/Weights.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/LoginScript.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/PageWindow.h"
#include "shell/SmallWindows.h"
#include "views/InfoMineFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;

constexpr int kColumns = 15000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kInstruments = 5;
constexpr int kZoom = 8;   // 1-pixel columns

// One market "SH" of five shares quoted in thousandths with two decimals.
void WriteMarket(const benchsupport::BenchInstall& install) {
  MarketRecord record = benchsupport::ShMarketRecord(kInstruments + 8);
  std::strcpy(record.name, "SH");
  std::vector<InstrumentRecord> names(kInstruments);
  std::vector<QuoteRecord> quotes(kInstruments);
  for (int i = 0; i < kInstruments; ++i) {
    std::snprintf(names[i].code, sizeof names[i].code, "%06d", 600000 + i);
    names[i].priceDivisor = 1000;
    names[i].decimals = 2;
    names[i].volumeDivisor = 1;
  }
  benchsupport::WriteFile(install.root() / "cfg" / "mkinfo.cfg", &record, sizeof record);
  benchsupport::WriteFile(install.root() / "data" / "SH" / "nametbl.sh", names.data(), names.size() * sizeof names[0]);
  benchsupport::WriteFile(install.root() / "data" / "SH" / "real.sh", quotes.data(), quotes.size() * sizeof quotes[0]);
  zuvo::platform::profile::ClearCache();
}

std::uint32_t DayNumber(PackedTime t) {
  return static_cast<std::uint32_t>(PackedYear(t) * 10000 + PackedMonth(t) * 100 + PackedDay(t));
}

// A main window after its offline start with one K-line chart of the first share over its
// page: the time axis of kColumns consecutive days from 1970, the newest information records
// one a day over the last 128 days, three ex-rights events, and 128 horizontal lines over the
// panes.
class Scene {
 public:
  Scene() : install_("klinemarksbench") {
    WriteMarket(install_);
    shelltest::AnswerLoginOffline(*runner_, 1);
    frame = NewForm<TMFrame>(nullptr);
    frame->ReplacePageWindow(PAGE_OPEN_EMPTY);
    frame->SetBounds(0, 0, kWidth + 200, kHeight + 200);
    frame->Show();
    zuvo::platform::ProcessPendingMessages();
    page = frame->PageWindow();
    if (page == nullptr || GetInstrumentRecord(STKPTR(0, 0, 0)) == nullptr) return;

    auto* data = new MVCDATA_12();
    std::snprintf(data->paneIndicators[0], 16, "%s", "K");
    std::snprintf(data->paneIndicators[1], 16, "%s", "VOL");
    std::snprintf(data->paneIndicators[2], 16, "%s", "MACD");
    data->klinePaneCount = 3;
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    chart = new TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->InitView();
    zuvo::platform::ProcessPendingMessages();

    // The layout of a resize, with the columns set by hand (the hover reads only the axis).
    chart->chartRect = RECT{0, 0, kWidth, kHeight};
    int y = zuvo::chart::kTitleStripHeight;
    const int span = kHeight - zuvo::chart::kTitleStripHeight - zuvo::chart::kTimeStripHeight;
    for (int i = 0; i < chart->paneCount; ++i) {
      const int bottom = i == chart->paneCount - 1 ? kHeight - zuvo::chart::kTimeStripHeight
                                                   : static_cast<int>(span * chart->paneRatios[i] + y);
      chart->paneRects[i] = RECT{0, y, kWidth, bottom};
      chart->paneMin[i] = 10.0 * i;
      chart->paneMax[i] = 10.0 * i + 20.5;
      y = bottom;
    }
    chart->timeAxis.clear();
    PackedTime day = MakePackedTime(1970, 1, 1);
    for (int i = 0; i < kColumns; ++i, NextDay(&day)) chart->timeAxis.push_back(day);
    chart->zoomLevel = kZoom;
    chart->firstVisible = -1;

    std::vector<InfoMineRecord> records(300);
    for (std::size_t i = 0; i < records.size(); ++i) {
      InfoMineRecord& record = records[i];
      record = InfoMineRecord{};
      record.date = DayNumber(chart->timeAxis[kColumns - records.size() + i]);
      std::snprintf(record.title, sizeof record.title, "公告%03d：关于召开年度股东大会的通知及其他事项说明", static_cast<int>(i % 1000));
    }
    std::string path;
    zuvo::views::InfoMinePaths(attr.instrument, 2, &path, nullptr);
    std::replace(path.begin(), path.end(), '\\', '/');
    benchsupport::WriteFile(install_.root() / "bin" / path, records.data(), records.size() * sizeof records[0]);
    chart->LoadInfoMines(false);

    WeightRecord events[3] = {};
    for (int i = 0; i < 3; ++i) {
      events[i].date = chart->timeAxis[kColumns - 50 + i];
      events[i].bonusShares = 30000;
      events[i].dividend = 1250;
      events[i].rightsShares = 15000;
      events[i].rightsPrice = 8500;
    }
    chart->weights.Assign(events, sizeof events);

    chart->FillLineHost();
    for (int i = 0; i < kMaxDrawnLines; ++i) {
      TLine* line = CreateDrawLine(kKindHorizontal);
      const int pane = i % chart->paneCount;
      if (line == nullptr || !FillLineContext(chart->lineHost, pane, &line->context)) {
        delete line;
        break;
      }
      // Five rows apart within a pane, so that only the line under the pointer is hit.
      line->anchors[0] = LinePoint{100 + 10 * i, chart->paneRects[pane].top + 30 + 5 * (i / chart->paneCount),
                                   chart->timeAxis[100], 0.0f, kPointSet};
      line->state = kLinePlaced;
      if (!AppendDrawnLine(chart->lineHost, line)) {
        delete line;
        break;
      }
    }
    chart->lineHost.lineUnderConstruction = chart->lineHost.lineCount;
  }
  ~Scene() {
    // The chart was made outside the page's tree: its history and data are freed here.
    MVCDATA_12* data = chart != nullptr ? chart->viewData : nullptr;
    EArray<VIEW_ATTR_12>* history = chart != nullptr ? chart->history : nullptr;
    TComponent::Free(frame);
    zuvo::platform::ProcessPendingMessages();
    delete history;
    delete data;
    FreeAllAgents();
  }

  bool Ready(benchmark::State& state) {
    if (!runner_->Failures().empty()) {
      state.SkipWithError(runner_->Failures().front().c_str());
      return false;
    }
    if (chart == nullptr || chart->infoMineCount != 128 || chart->weights.count() != 3 ||
        chart->lineHost.lineCount != kMaxDrawnLines) {
      state.SkipWithError("the scene did not build");
      return false;
    }
    return true;
  }

  // x of the newest column but `back`.
  int ColumnX(int back) const {
    const std::uint32_t first = chart->FirstVisibleBar();
    return chart->BandLeft() + static_cast<int>(kColumns - 1 - back - static_cast<int>(first));
  }

  TMFrame* frame = nullptr;
  TMultiViewMain* page = nullptr;
  TTechFormView* chart = nullptr;

 private:
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  zuvo::platform::ScopedScriptedModalRunner runner_;
  benchsupport::BenchInstall install_;
};

// Median and 95th percentile of the iterations' times, in microseconds.
struct Timings {
  std::vector<double> us;
  template <class F>
  void Time(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  void Report(benchmark::State& state) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p95_us"] = us[std::min(us.size() - 1, us.size() * 95 / 100)];
  }
};

bool TipShown(const Scene& scene) {
  return scene.frame->ToolTip != nullptr && IsWindowVisible(scene.frame->ToolTip->handle);
}

// Hovers alternating between two points; with `paint` the tooltip's own messages run too.
void Hovers(benchmark::State& state, Scene& scene, POINT a, POINT b, bool paint) {
  Timings timings;
  int shown = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    timings.Time([&] {
      scene.chart->OnMouseHover(flip ? a : b);
      if (paint) zuvo::platform::ProcessPendingMessages();
    });
    if (TipShown(scene)) ++shown;
  }
  timings.Report(state);
  state.counters["shown"] = benchmark::Counter(shown, benchmark::Counter::kAvgIterations);
  state.counters["tip_bytes"] = static_cast<double>(scene.chart->lastTipText.size());
}

void BM_HoverInformationTip(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const int y = scene.chart->paneRects[0].top + zuvo::chart::kPaneTitleHeight;
  Hovers(state, scene, POINT{scene.ColumnX(10), y}, POINT{scene.ColumnX(20), y}, state.range(0) != 0);
}
BENCHMARK(BM_HoverInformationTip)->ArgName("painted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The parts of the information tip: the text alone, and the tooltip's measuring and showing.
void BM_InformationTipParts(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const std::uint32_t to = DayNumber(scene.chart->timeAxis[kColumns - 11]);
  const std::uint32_t from = DayNumber(scene.chart->timeAxis[kColumns - 17]);
  std::string text;
  scene.chart->InfoMineTipText(text, from, to);
  const std::string other = text + " ";
  EToolTip* tip = scene.frame->ToolTip != nullptr ? scene.frame->ToolTip : (scene.frame->ToolTip = new EToolTip(scene.frame->Handle()));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (state.range(0) == 0) {
      scene.chart->InfoMineTipText(text, from, to);
    } else if (state.range(0) == 1) {
      benchmark::DoNotOptimize(tip->SetText(flip ? text.c_str() : other.c_str()));
    } else {
      tip->ShowAt(POINT{flip ? 100 : 110, 100}, flip ? text.c_str() : other.c_str(), scene.frame->Handle());
    }
  }
}
BENCHMARK(BM_InformationTipParts)->ArgName("text_measure_show")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HoverExRightsTip(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const int y = scene.chart->paneRects[0].bottom - 5;
  Hovers(state, scene, POINT{scene.ColumnX(49), y}, POINT{scene.ColumnX(48), y}, false);
}
BENCHMARK(BM_HoverExRightsTip)->Unit(benchmark::kMicrosecond);

void BM_HoverLineTipOverTheLastOf128Lines(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const LinePoint& anchor = scene.chart->lineHost.lines[kMaxDrawnLines - 1]->anchors[0];
  Hovers(state, scene, POINT{anchor.x, anchor.y}, POINT{anchor.x + 1, anchor.y}, false);
}
BENCHMARK(BM_HoverLineTipOverTheLastOf128Lines)->Unit(benchmark::kMicrosecond);

void BM_HoverNothingHidesTheTip(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const POINT tip{scene.ColumnX(10), scene.chart->paneRects[0].top + zuvo::chart::kPaneTitleHeight};
  const POINT nothing{scene.ColumnX(10), scene.chart->paneRects[0].top + 5};   // the title strip
  Timings timings;
  for (auto _ : state) {
    state.PauseTiming();
    scene.chart->OnMouseHover(tip);
    state.ResumeTiming();
    timings.Time([&] { scene.chart->OnMouseHover(nothing); });
  }
  timings.Report(state);
  state.counters["hidden"] = TipShown(scene) ? 0 : 1;
}
BENCHMARK(BM_HoverNothingHidesTheTip)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
