// The K-line chart's keyboard on a 1920 x 1080 chart of 15,000 daily bars with K and MA, VOL and
// MACD at zoom 16 and 128 drawn lines: a held Right key with the cross-hair on, each step the
// key handler's whole work (the cross-hair and labels erased, one column on, the pointer moved
// there and its mouse move handled, the titles for the new column, the labels, the cross-hair
// and the data window drawn again).
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchOnce.h"
#include "BenchViewPage.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaPools.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/Message.h"
#include "platform/WinUser.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBars = 15000;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kInstruments = 5;

const char* const kCodes[kInstruments] = {"600000", "600001", "600002", "600003", "600004"};

// Consecutive days from 1960 on, closes swinging around 10.00 with a period of 25 bars (the last
// bar mid-swing), each bar 0.30 above and below its close.
std::vector<ChartBar> DailyBars(int scale) {
  std::vector<ChartBar> bars(kBars);
  int year = 1960, month = 1, day = 1;
  for (int i = 0; i < kBars; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    bar = ChartBar{};
    bar.time = MakePackedTime(year, month, day);
    const auto close = static_cast<std::uint32_t>(10000 + std::lround(1000 * std::sin(i * 2 * M_PI / 25)));
    bar.close = close * static_cast<std::uint32_t>(scale);
    bar.open = (i % 2 == 0 ? close - 100 : close + 100) * static_cast<std::uint32_t>(scale);
    bar.high = (close + 300) * static_cast<std::uint32_t>(scale);
    bar.low = (close - 300) * static_cast<std::uint32_t>(scale);
    bar.volume = static_cast<float>(1000 + (i * 37) % 500);
    if (++day > 28) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return bars;
}

struct Definition {
  const char* name;
  std::uint32_t placement;
  const char* formula;
};
const Definition kDefinitions[] = {
    {"K", 2, "C,KSTICK;"},
    {"MA", 1, "MA5:MA(C,5);MA10:MA(C,10);MA20:MA(C,20);MA60:MA(C,60);"},
    {"VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);MAVOL2:MA(VOLUME,10);"},
    {"MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"},
    {"KDJ", 0, "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;"},
    {"RSI", 0, "LC:=REF(C,1);RSI1:SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;"},
    {"OBV", 0, "OBV:SUM(IF(C>REF(C,1),VOL,IF(C<REF(C,1),0-VOL,0)),0);"},
};

struct Scene {
  Scene() : install("klinekeysbench") {
    savedMaxDataRecords = MaxDataRecords;
    MaxDataRecords = kBars + 1000;
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.hourOffset = 8;
    record.capacity = 8;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < kInstruments; ++i) {
      InstrumentRecord instrument{};
      std::memcpy(instrument.code, kCodes[i], 6);
      std::snprintf(instrument.name, sizeof instrument.name, "Bench%d", i);
      instrument.priceDivisor = 1000;
      instrument.decimals = 2;
      table->names[i] = instrument;
    }
    table->count = kInstruments;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateFormulaPools();
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    for (const Definition& d : kDefinitions) {
      auto* index = new CZvIndex();
      std::snprintf(index->name, sizeof index->name, "%s", d.name);
      index->flags = d.placement;
      index->SetFormulaText(d.formula);
      group->AddIndex(index);
    }
    IndexManager()->AddGroup(group);
    for (int i = 0; i < kInstruments; ++i) {
      const std::vector<ChartBar> bars = DailyBars(i + 1);
      char file[32];
      std::snprintf(file, sizeof file, "%s.day", kCodes[i]);
      benchsupport::WriteFile(install.data() / "SH" / "day" / file, bars.data(), bars.size() * sizeof(ChartBar));
    }
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
  }
  ~Scene() {
    FreeAllAgents();
    DestroyIndexManager();
    DestroyFormulaPools();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
    MaxDataRecords = savedMaxDataRecords;
  }

  // A chart of the first instrument with these panes, laid out over the whole page as a resize
  // does, its indicators calculated and painted once.
  zuvo::chart::TTechFormView* Chart(std::initializer_list<const char*> panes, int zoom, int overlays = 0) {
    auto* data = new MVCDATA_12();
    int n = 0;
    for (const char* name : panes) std::snprintf(data->paneIndicators[n++], 16, "%s", name);
    data->klinePaneCount = static_cast<std::uint32_t>(n);
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->InitView();
    zuvo::platform::ProcessPendingMessages();
    for (int i = 1; i <= overlays && i < kInstruments; ++i) chart->AddOverlay(STKPTR(0, 0, static_cast<unsigned short>(i)), false, false);
    chart->zoomLevel = zoom;
    LayOut(chart);
    chart->RecalculateIndicators(nullptr, false);
    chart->PaintChart();
    return chart;
  }

  static void LayOut(zuvo::chart::TTechFormView* view) {
    view->chartRect = RECT{0, 0, kWidth, kHeight};
    int y = zuvo::chart::kTitleStripHeight;
    const int span = kHeight - zuvo::chart::kTitleStripHeight - zuvo::chart::kTimeStripHeight;
    for (int i = 0; i < view->paneCount; ++i) {
      const int bottom = i == view->paneCount - 1 ? kHeight - zuvo::chart::kTimeStripHeight
                                                  : static_cast<int>(span * view->paneRatios[i] + y);
      view->paneRects[i] = RECT{0, y, kWidth, bottom};
      y = bottom;
    }
    if (view->backBuffer == nullptr) view->backBuffer = new EDibBitmap();
    view->backBuffer->Create(nullptr, kWidth, kHeight);
  }

  benchsupport::BenchInstall install;
  TMultiViewMain* page = nullptr;
  int savedMaxDataRecords = 0;
};

// Median and 95th percentile of the iterations' times, in milliseconds.
struct Timings {
  std::vector<double> ms;
  template <class F>
  void Time(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  void Report(benchmark::State& state) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  }
};


// 128 segments over the three panes, as a user who draws a lot leaves them.
void DrawLines(zuvo::chart::TTechFormView* chart) {
  chart->UpdateLineGeometry();
  for (int i = 0; i < kMaxDrawnLines; ++i) {
    TLine* line = CreateDrawLine(kKindSegment);
    const int pane = i % 3;
    if (line == nullptr || !FillLineContext(chart->lineHost, pane, &line->context)) {
      delete line;
      break;
    }
    const RECT& r = chart->paneRects[pane];
    const POINT ends[2] = {{70 + (i * 13) % 800, r.top + 20 + (i * 7) % 100},
                           {900 + (i * 17) % 1000, r.bottom - 10 - (i * 5) % 100}};
    for (int k = 0; k < 2; ++k) {
      line->anchors[k].x = ends[k].x;
      line->anchors[k].y = ends[k].y;
      PixelToTimePrice(line->anchors[k], line->context, true);
      line->anchors[k].state = kPointSet;
    }
    line->state = kLinePlaced;
    if (!AppendDrawnLine(chart->lineHost, line)) {
      delete line;
      break;
    }
  }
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
