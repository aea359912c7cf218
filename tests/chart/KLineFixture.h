// The K-line chart's tests: the chart base's market and page (ChartFixture.h) with the real
// K-line view registered for kind 4098, an indicator manager holding the definitions "K", "VOL",
// "MA", "MACD" and "KDJ", a recording request client, and builders of the chart's inputs:
// - bar files by code: daily bars over weekdays only (a weekend is skipped), 5-minute bars over
//   two trading days;
// - page-record blobs (MVCDATA_12 with panes, chained names, overlays, ratios) and attributes
//   (period tag and N);
// - MakeKLine: a chart in a cell of the page built from them and loaded once (InitView).
#pragma once

#include "chart/ChartFixture.h"
#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/CacheTestMarket.h"
#include "data/DataAgent.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace klinetest {

using zuvo::chart::TTechFormView;

// Weekday bars from `start` on, closes start at `close` and rise by 10 a bar; Saturdays and
// Sundays are skipped.
inline std::vector<ChartBar> DailyBars(int count, int year = 2024, int month = 3, int day = 1,
                                       std::uint32_t close = 1000) {
  std::vector<ChartBar> bars;
  long long days = cachetest::DaysFromCivil(year, month, day);
  while (static_cast<int>(bars.size()) < count) {
    const int weekday = static_cast<int>((days + 4) % 7);   // 1970-01-01 was a Thursday (4)
    if (weekday != 0 && weekday != 6) {
      // Civil date back from the day number.
      const long long z = days + 719468;
      const long long era = (z >= 0 ? z : z - 146096) / 146097;
      const long long doe = z - era * 146097;
      const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      const long long mp = (5 * doy + 2) / 153;
      const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
      const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
      const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
      bars.push_back(cachetest::Bar(MakePackedTime(y, m, d), close + 10 * static_cast<std::uint32_t>(bars.size())));
    }
    ++days;
  }
  return bars;
}

// 5-minute bars of two trading days (2024-03-12 and -13), 09:05 to 11:30 and 13:05 to 15:00.
inline std::vector<ChartBar> FiveMinuteBarsTwoDays() {
  std::vector<ChartBar> bars;
  for (int day : {12, 13}) {
    for (int minute = 9 * 60 + 5; minute <= 15 * 60; minute += 5) {
      if (minute > 11 * 60 + 30 && minute <= 13 * 60) continue;
      bars.push_back(cachetest::Bar(MakePackedTime(2024, 3, day, minute / 60, minute % 60),
                                    2000 + static_cast<std::uint32_t>(bars.size())));
    }
  }
  return bars;
}

// A parameter of a defined indicator: its name and value (range 1..500, step 1).
struct ParamSpec {
  const char* name;
  double value;
};

// An indicator definition with this name, placement (flags: 2 the main chart type, 1 over the
// main pane, 0 a sub pane), formula and parameters, for a group of the indicator manager.
inline CZvIndex* Define(const char* name, std::uint32_t placement, const char* formula,
                        const std::vector<ParamSpec>& params = {}) {
  auto* index = new CZvIndex();
  std::snprintf(index->name, sizeof index->name, "%s", name);
  index->flags = placement;
  for (const ParamSpec& p : params) {
    CZvIndexParam param{};
    std::snprintf(param.name, sizeof param.name, "%s", p.name);
    param.minimum = 1;
    param.maximum = 500;
    param.defaultValue = p.value;
    param.step = 1;
    param.value = p.value;
    index->AddParam(param);
  }
  index->SetFormulaText(formula);
  return index;
}

// The names of an indicator chain, head first.
inline std::vector<std::string> Chain(const CZvIndex* head) {
  std::vector<std::string> names;
  for (; head != nullptr; head = head->next) names.emplace_back(head->name);
  return names;
}

// The placement flags of a page record's bands: left or right of the chart, or hidden.
inline constexpr std::uint32_t kBandLeft = 0;
inline constexpr std::uint32_t kBandRight = 0x40;
inline constexpr std::uint32_t kBandHidden = 0x20;
// The price band's width at the left: one more than the data window, which sits in it, needs for
// its captions and an eight-digit date in the labels' font (the charts here have no wider
// figure). At the right and hidden the band keeps its built 61 pixels.
inline constexpr int kLeftBand = 66;

// A page record as the page writer leaves it for a chart with these pane names.
inline MVCDATA_12* PageRecord(const std::vector<const char*>& paneNames, int count = -1) {
  auto* data = new MVCDATA_12();
  data->sidePanelShown = 0;
  int i = 0;
  for (const char* name : paneNames) {
    if (i >= kMaxPanes) break;
    std::memcpy(data->paneIndicators[i], name, std::min<std::size_t>(std::strlen(name), 16));
    ++i;
  }
  data->klinePaneCount = static_cast<std::uint32_t>(count >= 0 ? count : i);
  for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
  return data;
}

class KLineFixture : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    previousRealMaker = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    for (const char* name : {"K", "VOL", "MA", "MACD", "KDJ"}) group->AddIndex(Definition(name));
    IndexManager()->AddGroup(group);
    zuvo::chart::KLineChartSettings() = zuvo::chart::KLineSettings{};
    zuvo::chart::ResetReloadLatch();
  }
  // The base frees the page and its charts (which give back their series) and restores the
  // factory's makers.
  void TearDown() override {
    ChartFixture::TearDown();
    FreeAllAgents();
    DestroyIndexManager();
  }

  // Replaces the indicator manager with a fresh one holding one group "g" of these definitions
  // in order (made with Define, say), which it then owns.
  static void ReplaceIndicators(std::initializer_list<CZvIndex*> definitions) {
    DestroyIndexManager();
    CreateIndexManager();
    auto* group = new CZvIndexGroup("g");
    for (CZvIndex* definition : definitions) group->AddIndex(definition);
    IndexManager()->AddGroup(group);
  }

  static CZvIndex* Definition(const char* name) {
    auto* index = new CZvIndex();
    std::snprintf(index->name, sizeof index->name, "%s", name);
    // Placement: K the main chart type, MA over the main pane, the rest in sub panes.
    index->flags = std::strcmp(name, "K") == 0 ? 2u : std::strcmp(name, "MA") == 0 ? 1u : 0u;
    return index;
  }

  // Writes the bar file of a file kind ("day", "min", "min1", "hour") for an SH code.
  void WriteBars(const char* folder, const char* file, const std::vector<ChartBar>& bars, const char* market = "SH") {
    testsupport::WriteBytes(install.data() / market / folder / file, markettest::Bytes(bars));
  }

  // A chart of the instrument in a cell of the page, from the attributes (period tag, N) and the
  // page record, loaded once. The page frees it with its view data.
  TTechFormView* MakeKLine(STKPTR instrument, MVCDATA_12* data, int cycle = 8, int n = 0, int width = 800,
                           int height = 600, std::uint32_t properties = 0x20) {
    return MakeKLineOf<TTechFormView>(instrument, data, cycle, n, width, height, properties);
  }
  // The same with a chart class derived from the real one (recording what it does).
  template <class Chart>
  Chart* MakeKLineOf(STKPTR instrument, MVCDATA_12* data, int cycle = 8, int n = 0, int width = 800,
                     int height = 600, std::uint32_t properties = 0x20) {
    VIEW_ATTR_12 own;
    DefaultViewAttr(VIEW_KLINE, &own);
    own.instrument = instrument;
    own.cycle = static_cast<std::uint8_t>(cycle);
    own.topRowOrN = n;
    if (data == nullptr) data = PageRecord({"K", "VOL"});
    data->propertyFlags = properties;
    auto* chart = new Chart(page, &own, data, nullptr, nullptr);
    chart->SetBounds(0, 0, width, height);
    chart->InitView();
    chart->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    return chart;
  }

  cachetest::RecordingClient client;
  ViewMaker previousRealMaker = nullptr;
};

// Appends a record to the chart's overlay list (as a restored page or AddOverlay would leave it).
inline zuvo::chart::COverlappedStock* AppendOverlay(zuvo::chart::TTechFormView* view, STKPTR instrument,
                                                   CZvIndex* indicator = nullptr, int series = -1) {
  auto* record = new zuvo::chart::COverlappedStock();
  record->instrument = instrument;
  record->indicator = indicator;
  record->series = series;
  zuvo::chart::COverlappedStock** tail = &view->overlayList;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = record;
  return record;
}

// Places a segment in `pane` of a laid-out chart from (120, pane top + topInset) to
// (400, pane bottom - bottomInset), as loading leaves a drawn line: placed, none held under
// construction. The line, or null when it could not be made or the host refused it.
inline TLine* PlaceSegment(TTechFormView* view, int pane, int topInset, int bottomInset) {
  view->UpdateLineGeometry();
  TLine* line = CreateDrawLine(kKindSegment);
  if (line == nullptr || !FillLineContext(view->lineHost, pane, &line->context)) {
    delete line;
    return nullptr;
  }
  const RECT& r = view->paneRects[pane];
  const POINT ends[2] = {{120, r.top + topInset}, {400, r.bottom - bottomInset}};
  for (int k = 0; k < 2; ++k) {
    line->anchors[k].x = ends[k].x;
    line->anchors[k].y = ends[k].y;
    PixelToTimePrice(line->anchors[k], line->context, true);
    line->anchors[k].state = kPointSet;
  }
  line->state = kLinePlaced;
  if (!AppendDrawnLine(view->lineHost, line)) {
    delete line;
    return nullptr;
  }
  view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
  return line;
}

}  // namespace klinetest
