// The scene of the K-line chart benchmarks that paint a full-size chart: market 0 "SH" of up to
// five shares (600000, 600001, ...; prices in thousandths, two decimals), each with kKLineBars
// daily bars in its cache file (share i's prices scaled by i + 1), the index manager with K, MA,
// VOL, MACD, KDJ, RSI and OBV (or the first of them), and a 1920 x 1080 page to put charts on.
// Everything lives in a BenchInstall of its own; the destructor frees the agents, the index
// manager, the formula pools and the market. The chart on the page is the benchmark's to free
// (FreePageWithView).
#pragma once

#include "BenchInstall.h"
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
#include "platform/windows/Message.h"
#include "shell/PageWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace benchsupport {

constexpr int kKLineBars = 15000;
constexpr int kKLineWidth = 1920;
constexpr int kKLineHeight = 1080;
constexpr int kKLineMaxInstruments = 5;

// Consecutive days from 1960 on, closes swinging around 10.00 with a period of 25 bars (the last
// bar mid-swing), each bar 0.30 above and below its close; prices times `scale`.
inline std::vector<ChartBar> DailyKLineBars(int scale, int count = kKLineBars) {
  std::vector<ChartBar> bars(static_cast<std::size_t>(std::max(count, 0)));
  int year = 1960, month = 1, day = 1;
  for (int i = 0; i < static_cast<int>(bars.size()); ++i) {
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

struct KLineDefinition {
  const char* name;
  std::uint32_t placement;
  const char* formula;
};
inline constexpr KLineDefinition kKLineDefinitions[] = {
    {"K", 2, "C,KSTICK;"},
    {"MA", 1, "MA5:MA(C,5);MA10:MA(C,10);MA20:MA(C,20);MA60:MA(C,60);"},
    {"VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);MAVOL2:MA(VOLUME,10);"},
    {"MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;"},
    {"KDJ", 0, "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;"},
    {"RSI", 0, "LC:=REF(C,1);RSI1:SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;"},
    {"OBV", 0, "OBV:SUM(IF(C>REF(C,1),VOL,IF(C<REF(C,1),0-VOL,0)),0);"},
};
constexpr int kKLineDefinitionCount = static_cast<int>(std::size(kKLineDefinitions));

struct KLineSceneOptions {
  int instruments = kKLineMaxInstruments;    // 1 .. kKLineMaxInstruments
  int definitions = kKLineDefinitionCount;   // the first this many of kKLineDefinitions
  int bars = kKLineBars;                     // daily bars of each share, 1 .. kKLineBars
};

class KLineScene {
 public:
  // The install tree's folder is named after `installPrefix`.
  explicit KLineScene(const std::string& installPrefix, KLineSceneOptions options = {})
      : install(installPrefix), instruments(std::clamp(options.instruments, 1, kKLineMaxInstruments)) {
    savedMaxDataRecords_ = MaxDataRecords;
    MaxDataRecords = kKLineBars + 1000;
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.hourOffset = 8;
    record.capacity = 8;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < instruments; ++i) {
      InstrumentRecord instrument{};
      std::memcpy(instrument.code, Code(i).c_str(), 6);
      std::snprintf(instrument.name, sizeof instrument.name, "Bench%d", i % 10);
      instrument.priceDivisor = 1000;
      instrument.decimals = 2;
      table->names[i] = instrument;
    }
    table->count = instruments;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    CreateFormulaPools();
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    const int definitions = std::clamp(options.definitions, 1, kKLineDefinitionCount);
    for (int k = 0; k < definitions; ++k) {
      const KLineDefinition& d = kKLineDefinitions[k];
      auto* index = new CZvIndex();
      std::snprintf(index->name, sizeof index->name, "%s", d.name);
      index->flags = d.placement;
      index->SetFormulaText(d.formula);
      group->AddIndex(index);
    }
    IndexManager()->AddGroup(group);
    for (int i = 0; i < instruments; ++i) {
      const std::vector<ChartBar> bars = DailyKLineBars(i + 1, std::clamp(options.bars, 1, kKLineBars));
      WriteFile(install.data() / "SH" / "day" / (Code(i) + ".day"), bars.data(), bars.size() * sizeof(ChartBar));
    }
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kKLineWidth, kKLineHeight);
    page->Show();
  }
  ~KLineScene() {
    FreeAllAgents();
    DestroyIndexManager();
    DestroyFormulaPools();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
    MaxDataRecords = savedMaxDataRecords_;
  }
  KLineScene(const KLineScene&) = delete;
  KLineScene& operator=(const KLineScene&) = delete;

  // The code of share i: "600000" + i.
  static std::string Code(int i) { return std::to_string(600000 + i); }

  // A daily chart of the first share with these panes (at most kMaxPanes) on the page, over
  // the whole page, initialised but not yet laid out or calculated.
  zuvo::chart::TTechFormView* NewChart(std::initializer_list<const char*> panes) {
    auto* data = new MVCDATA_12();
    int n = 0;
    for (const char* name : panes) {
      if (n == kMaxPanes) break;
      std::snprintf(data->paneIndicators[n++], 16, "%s", name);
    }
    data->klinePaneCount = static_cast<std::uint32_t>(n);
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, kKLineWidth, kKLineHeight);
    chart->InitView();
    return chart;
  }

  // The same with the next `overlays` shares overlaid and the zoom level set, laid out over the
  // whole page as a resize does, its indicators calculated and painted once.
  zuvo::chart::TTechFormView* Chart(std::initializer_list<const char*> panes, int zoom, int overlays = 0) {
    auto* chart = NewChart(panes);
    zuvo::platform::ProcessPendingMessages();
    for (int i = 1; i <= overlays && i < instruments; ++i)
      chart->AddOverlay(STKPTR(0, 0, static_cast<unsigned short>(i)), false, false);
    chart->zoomLevel = zoom;
    LayOut(chart);
    chart->RecalculateIndicators(nullptr, false);
    chart->PaintChart();
    return chart;
  }

  // The panes stacked by their ratios between the title and time strips over the whole page,
  // and the back buffer made at the page's size.
  static void LayOut(zuvo::chart::TTechFormView* view) {
    view->chartRect = RECT{0, 0, kKLineWidth, kKLineHeight};
    int y = zuvo::chart::kTitleStripHeight;
    const int span = kKLineHeight - zuvo::chart::kTitleStripHeight - zuvo::chart::kTimeStripHeight;
    for (int i = 0; i < view->paneCount; ++i) {
      const int bottom = i == view->paneCount - 1 ? kKLineHeight - zuvo::chart::kTimeStripHeight
                                                  : static_cast<int>(span * view->paneRatios[i] + y);
      view->paneRects[i] = RECT{0, y, kKLineWidth, bottom};
      y = bottom;
    }
    if (view->backBuffer == nullptr) view->backBuffer = new EDibBitmap();
    view->backBuffer->Create(nullptr, kKLineWidth, kKLineHeight);
  }

  BenchInstall install;
  const int instruments;
  TMultiViewMain* page = nullptr;

 private:
  int savedMaxDataRecords_ = 0;
};

// Up to kMaxDrawnLines segments over the chart's first three panes, as a user who draws a lot
// leaves them; stops at the first line the host refuses. The chart must be laid out.
inline void DrawKLineSegments(zuvo::chart::TTechFormView* chart) {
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
}

// Median and 95th percentile of the timed calls, in milliseconds, as the benchmark's counters
// median_ms and p95_ms.
struct KLineTimings {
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

}  // namespace benchsupport
