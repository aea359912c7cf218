// The trend view's repaint on one live quote, in a 1280 x 900 view: a whole day of 1441 minute
// slots and ten recalled days (nine stored days and today). Each live quote goes the program's
// road, from the quote handed to the instrument's data series (UpdateAgentsFromQuote) through
// the series' notification to the strip copied to the window; beside it the strip repaint
// alone, the title quote line it includes, and the full rebuild (records to the engines,
// layout, picture, whole copy) that every quote cost before. Counters: the minutes laid out and the pixels copied per repaint. The
// target: one minute laid out, one strip copied, under 100 us and under a tenth of a rebuild.
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "BenchTrendScene.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "trend/Dynform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);
constexpr int kMinutes = 1440;

// Market 0 "FX" (kind 5, open all day: 1441 slots) with one instrument, EURUSD (divisor 10000,
// 4 decimals); its series filled with a whole day traded minute by minute, a page window and a
// trend view of it, 1280 x 900, without side panel.
class Scene : public benchsupport::TrendBenchScene {
 public:
  explicit Scene(int recalledDays)
      : TrendBenchScene("zuvo-bench-trendview", Market(), Eurusd(), kWednesday, 10000, (23u << 12) | (59u << 6) | 5u,
                        "TrendViewBenchQuiet") {
    ColorTable[0] = RGB(0, 0, 0);
    // The day, minute by minute, into a series held by a quiet window; one early minute's
    // large volume keeps the volume scale above the quotes the benchmark adds.
    HoldSeries(kAgentMinutes);
    for (int minute = 0; minute < kMinutes; ++minute) {
      SetClock(minute);
      const float volume = minute == 30 ? 5e6f : 100.0f + static_cast<float>((minute * 19) % 200);
      Trade(10000 + static_cast<std::uint32_t>((minute * 37) % 201) - 100, volume);
    }

    OpenView(0);
    zuvo::trend::TDynForm& chart = view();
    for (int k = 1; k <= recalledDays; ++k) {
      std::vector<TrendDayMinute> day(kMinutes + 1);
      for (int i = 0; i <= kMinutes; ++i) {
        day[static_cast<std::size_t>(i)].price = 10000 + static_cast<std::uint32_t>((i * 13) % 151) - 75;
        day[static_cast<std::size_t>(i)].volume = 100;
      }
      chart.multiTrend.AddHistoryDay(day.data(), static_cast<int>(day.size()), chart.EngineAttrs());
      chart.multiTrend.Day(0)->SetDate(kWednesday - static_cast<PackedTime>(k << 11));
    }
    chart.RepaintChart(true);
    // The pointer off the page: no tags.
    SetCursorPos(0, 0);
  }

  // A live trade: the quote changed and handed to the instrument's series, which notify.
  static void Trade(std::uint32_t price, float volume) {
    UpdateAgentsFromQuote(Instrument(), &TradeOnQuote(price, volume), 0x100);
  }

 private:
  static MarketRecord Market() {
    MarketRecord record = benchsupport::TrendBenchMarketRecord(5, "FX");
    record.categories[0].sessionCount = 1;
    record.categories[0].openMinute[0] = 0;
    record.categories[0].closeMinute[0] = 1440;
    return record;
  }
  static InstrumentRecord Eurusd() {
    InstrumentRecord instrument = benchsupport::BenchInstrument("EURUSD", 10000);
    instrument.decimals = 4;
    return instrument;
  }

  void SetClock(int minuteOfDay) {
    table().now = kWednesday | static_cast<PackedTime>((minuteOfDay / 60) << 6) | static_cast<PackedTime>(minuteOfDay % 60);
    table().minuteOfDay = static_cast<std::uint16_t>(minuteOfDay);
    table().UpdateMinuteIndexes();
  }
};

void Report(benchmark::State& state, const zuvo::trend::TDynForm& view, long long copied, long long repaints) {
  state.counters["minutes_laid_out"] = view.minutesLaidOut;
  state.counters["pixels_copied"] = repaints > 0 ? static_cast<double>(copied) / static_cast<double>(repaints) : 0;
}

// From the pushed quote to the copied strip: the series update, the notification, the side
// list, the engines' last-minute update and the strip.
void BM_LiveQuote(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  int step = 0;
  long long copied = 0, repaints = 0;
  for (auto _ : state) {
    step = (step + 1) % 8;
    Scene::Trade(10000 - 40 + static_cast<std::uint32_t>(step * 10), 1.0f);
    copied += scene.view().lastPixelsCopied;
    ++repaints;
  }
  Report(state, scene.view(), copied, repaints);
}
BENCHMARK(BM_LiveQuote)->Arg(0)->Arg(9)->ArgName("recalled")->Unit(benchmark::kMicrosecond);

// The view's part alone: the engines' last-minute update, the strip painted and copied, the
// title quote line.
void BM_LiveStripRepaint(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  zuvo::trend::TDynForm& view = scene.view();
  long long copied = 0, repaints = 0;
  for (auto _ : state) {
    copied += view.RepaintLiveUpdate(view.minutesSeries);
    ++repaints;
  }
  Report(state, view, copied, repaints);
}
BENCHMARK(BM_LiveStripRepaint)->Arg(0)->Arg(9)->ArgName("recalled")->Unit(benchmark::kMicrosecond);

// The title quote line alone, as every live repaint draws it into the bitmap: ten texts.
void BM_TitleQuoteLine(benchmark::State& state) {
  Scene scene(0);
  zuvo::trend::TDynForm& view = scene.view();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, view.offscreen);
  for (auto _ : state) view.DrawTitleQuoteLine(dc, 106);
  SelectObject(dc, old);
  DeleteDC(dc);
}
BENCHMARK(BM_TitleQuoteLine)->Unit(benchmark::kMicrosecond);

// What every quote cost before: the records handed to the engines, every day laid out and
// painted, the whole chart copied.
void BM_FullRebuild(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  zuvo::trend::TDynForm& view = scene.view();
  long long copied = 0, repaints = 0;
  for (auto _ : state) {
    view.RepaintChart(true);
    copied += view.lastPixelsCopied;
    ++repaints;
  }
  Report(state, view, copied, repaints);
}
BENCHMARK(BM_FullRebuild)->Arg(0)->Arg(9)->ArgName("recalled")->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
