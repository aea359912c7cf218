// The K-line chart's bar table over 15,000 daily bars: a full page of the table (header and 40
// rows, every cell formatted from the bar buffer and drawn), and a new bar arriving while the
// table is shown (the bar appended, PaintChart and PresentChart, which only grow the rows,
// select the new last one and invalidate, and then the table's repaint that follows).
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchOnce.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaPools.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/Grid.h"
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
constexpr int kInstruments = 1;

const char* const kCodes[kInstruments] = {"600000"};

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
  Scene() : install("klinebartablebench") {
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
