// The K-line chart told to show another instrument (view notification code 1) on a 1920 x 1080
// chart with K and MA, VOL and MACD: each of the two instruments has 15,000 daily bars in its
// cache file. Timed from the notification to the presented chart, the messages it posted run.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"
#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/FormulaPools.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/Message.h"
#include "shell/PageWindow.h"
#include "shell/ViewTypes.h"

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
constexpr int kInstruments = 2;

const char* const kCodes[kInstruments] = {"600000", "600001"};

// Consecutive days from 1960 on, closes swinging around 10.00 (scaled), each bar 0.30 above and
// below its close.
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
};

struct Scene {
  Scene() : install("klinenotifybench") {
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

  // A chart of the first instrument over the whole page, loaded, laid out and presented once.
  zuvo::chart::TTechFormView* Chart() {
    auto* data = new MVCDATA_12();
    const char* panes[] = {"K", "VOL", "MACD"};
    for (int n = 0; n < 3; ++n) std::snprintf(data->paneIndicators[n], 16, "%s", panes[n]);
    data->klinePaneCount = 3;
    for (STKPTR& slot : data->overlays) slot = STKPTR(255, 255, kNoInstrument);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = STKPTR(0, 0, 0);
    attr.cycle = 8;
    auto* chart = new zuvo::chart::TTechFormView(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->InitView();
    chart->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    chart->PresentChart(true);
    return chart;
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
