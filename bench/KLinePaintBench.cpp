// The K-line chart's painting on a 1920 x 1080 chart of 15,000 daily bars: a full repaint
// (PaintChart + PresentChart) with K and MA, VOL and MACD at zoom 16 with smoothing off and on,
// at zoom 0 and 28, and on six panes with four overlays; a live quote that repaints only the last
// bar's band (and the pixels it copies to the window).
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
  Scene() : install("klinepaintbench") {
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

void FullRepaint(benchmark::State& state, zuvo::chart::TTechFormView* chart) {
  Timings timings;
  for (auto _ : state) {
    timings.Time([&] {
      chart->PaintChart();
      chart->PresentChart(true);
    });
    benchmark::DoNotOptimize(chart->paneMax[0]);
  }
  timings.Report(state);
}

// K with MA over it, VOL and MACD at zoom 16; the argument turns smoothing on.
void BM_PaintPresentThreePanes(benchmark::State& state) {
  zuvo::chart::KLineChartSettings().antiAlias = state.range(0) != 0;
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  if (chart->barCount != kBars || chart->panes[0] == nullptr || chart->panes[0]->calculatedBarCount == 0) {
    state.SkipWithError("the chart did not load and calculate its bars");
  } else {
    FullRepaint(state, chart);
  }
  benchsupport::FreePageWithView(scene.page, chart);
  zuvo::chart::KLineChartSettings().antiAlias = true;
}
BENCHMARK(BM_PaintPresentThreePanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same at zoom 0 (about 3,700 columns) and 28.
void BM_PaintPresentZoom(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, static_cast<int>(state.range(0)));
  FullRepaint(state, chart);
  state.counters["columns"] = chart->VisibleBarCount();
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PaintPresentZoom)->Arg(0)->Arg(28)->Unit(benchmark::kMillisecond);

// Six panes and four overlaid instruments in absolute coordinates.
void BM_PaintPresentSixPanesFourOverlays(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD", "KDJ", "RSI", "OBV"}, 16, 4);
  if (chart->OverlayListLength() != 4) state.SkipWithError("the overlays were not added");
  else FullRepaint(state, chart);
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_PaintPresentSixPanesFourOverlays)->Unit(benchmark::kMillisecond);

// A live quote on the last bar: the band repaint alone (RepaintLastBar after the bars changed),
// and the whole update (bars copied, main indicator recalculated, band repainted, data window).
void BM_LiveQuote(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  zuvo::chart::KLineChartSettings().antiAlias = state.range(1) != 0;
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
  CDataAgent* series = GetAgent(chart->barSeries);
  if (series == nullptr || chart->barCount != kBars) {
    state.SkipWithError("the chart did not load its bars");
  } else {
    ChartBar& last = static_cast<ChartBar*>(series->records)[series->recordCount - 1];
    const std::uint32_t close = last.close;
    int step = 0;
    Timings timings;
    int full = 0;
    chart->OnAgentData(0, chart->barSeries);
    for (auto _ : state) {
      last.close = close + static_cast<std::uint32_t>((++step % 7) * 10);
      if (whole) {
        const int before = chart->liveRepaintCount;
        timings.Time([&] { chart->OnAgentData(0, chart->barSeries); });
        if (chart->liveRepaintCount == before) ++full;
      } else {
        state.PauseTiming();
        chart->CopyBars(false, false, zuvo::chart::kRequestNothing);
        chart->RecalculateIndicators(GetInstrumentRecord(chart->attr.instrument), true);
        state.ResumeTiming();
        timings.Time([&] {
          if (!chart->RepaintLastBar()) ++full;
        });
      }
    }
    timings.Report(state);
    state.counters["full_repaints"] = full;
    state.counters["pixels_touched"] = static_cast<double>(chart->liveRepaintPixels);
    state.counters["pixels_chart"] = static_cast<double>(kWidth) * kHeight;
  }
  benchsupport::FreePageWithView(scene.page, chart);
  zuvo::chart::KLineChartSettings().antiAlias = true;
}
BENCHMARK(BM_LiveQuote)
    ->ArgNames({"whole", "smooth"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// A cross-hair move over a chart with 128 drawn lines: the lines and labels erased (XOR and the
// labels' restore), the titles redrawn when the column changes, the lines and labels drawn at the
// new point and the data window refilled. The argument is the step in pixels: 1 stays mostly in
// one column, 7 changes column on every move.
void BM_CrosshairMove(benchmark::State& state) {
  Scene scene;
  auto* chart = scene.Chart({"K", "VOL", "MACD"}, 16);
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
  chart->Panel2->SetVisible(true);
  chart->crossShown = true;
  chart->crosshair = chart->hoverPoint = POINT{400, 300};
  chart->crossColumn = chart->ColumnAt(400);
  chart->PresentChart(true);
  const int step = static_cast<int>(state.range(0));
  int x = 400;
  int titles = 0;
  Timings timings;
  for (auto _ : state) {
    x = x + step < 1800 ? x + step : 100;
    timings.Time([&] {
      chart->DrawCrosshairLines(nullptr);
      chart->DrawCrosshairLabels(true, nullptr);
      chart->crosshair = chart->hoverPoint = POINT{x, 300 + x % 200};
      const int column = chart->ColumnAt(x);
      if (column != chart->crossColumn) {
        chart->crossColumn = chart->IsValidColumn(column) ? column : -1;
        chart->DrawPaneTitles(nullptr, false);
        ++titles;
      }
      chart->DrawCrosshairLines(nullptr);
      chart->DrawCrosshairLabels(false, nullptr);
      chart->UpdateDataWindow();
    });
  }
  timings.Report(state);
  state.counters["lines"] = chart->lineHost.lineCount;
  state.counters["title_redraws"] = titles;
  benchsupport::FreePageWithView(scene.page, chart);
}
BENCHMARK(BM_CrosshairMove)->Arg(1)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
