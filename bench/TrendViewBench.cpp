// The trend view's repaint on one live quote, in a 1280 x 900 view: a whole day of 1441 minute
// slots and ten recalled days (nine stored days and today). Each live quote goes the program's
// road, from the quote handed to the instrument's data series (UpdateAgentsFromQuote) through
// the series' notification to the strip copied to the window; beside it the strip repaint
// alone, the title quote line it includes, and the full rebuild (records to the engines,
// layout, picture, whole copy) that every quote cost before. Counters: the minutes laid out and the pixels copied per repaint. The
// target: one minute laid out, one strip copied, under 100 us and under a tenth of a rebuild.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/Message.h"
#include "platform/WinUser.h"
#include "shell/PageWindow.h"
#include "trend/Dynform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);
constexpr int kMinutes = 1440;

LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Market 0 "FX" (kind 5, open all day: 1441 slots) with one instrument, EURUSD (divisor 10000,
// 4 decimals); its series filled with a whole day traded minute by minute, a page window and a
// trend view of it, 1280 x 900, without side panel.
class Scene {
 public:
  explicit Scene(int recalledDays) : install_("zuvo-bench-trendview") {
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    ColorTable[0] = RGB(0, 0, 0);
    MarketRecord record{};
    record.kind = 5;
    std::strcpy(record.code, "FX");
    std::strcpy(record.fileExt, "tst");
    record.hourOffset = 8;
    record.capacity = 4;
    record.categoryCount = 1;
    record.categories[0].sessionCount = 1;
    record.categories[0].openMinute[0] = 0;
    record.categories[0].closeMinute[0] = 1440;
    table_ = new TMarketData(0, record);
    std::strcpy(table_->names[0].code, "EURUSD");
    table_->names[0].priceDivisor = 10000;
    table_->names[0].decimals = 4;
    table_->count = 1;
    table_->FinishNameTable();
    for (PackedTime& date : table_->tradingDate) date = kWednesday;
    MarketTables[0] = table_;
    MarketCount = 1;

    QuoteRecord& quote = Quote();
    quote = QuoteRecord{};
    quote.prevClose = 10000;
    quote.updateTime = (23u << 12) | (59u << 6) | 5u;

    // The day, minute by minute, into a series held by a quiet window; one early minute's
    // large volume keeps the volume scale above the quotes the benchmark adds.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &QuietProc;
    windowClass.lpszClassName = "TrendViewBenchQuiet";
    RegisterClassA(&windowClass);
    quiet_ = CreateWindowExA(0, "TrendViewBenchQuiet", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SubscribeAgent(Instrument(), kAgentMinutes, 0, quiet_);
    for (int minute = 0; minute < kMinutes; ++minute) {
      SetClock(minute);
      const float volume = minute == 30 ? 5e6f : 100.0f + static_cast<float>((minute * 19) % 200);
      Trade(10000 + static_cast<std::uint32_t>((minute * 37) % 201) - 100, volume);
    }

    page_ = new TMultiViewMain(nullptr);
    page_->SetBounds(0, 0, 1280, 900);
    page_->Show();
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = Instrument();
    auto* data = new MVCDATA_12();
    data->trendPaneCount = 2;
    view_ = new zuvo::trend::TDynForm(page_, &attr, data, nullptr, nullptr);
    view_->SetBounds(0, 0, 1280, 900);
    view_->InitView();
    view_->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    for (int k = 1; k <= recalledDays; ++k) {
      std::vector<TrendDayMinute> day(kMinutes + 1);
      for (int i = 0; i <= kMinutes; ++i) {
        day[static_cast<std::size_t>(i)].price = 10000 + static_cast<std::uint32_t>((i * 13) % 151) - 75;
        day[static_cast<std::size_t>(i)].volume = 100;
      }
      view_->multiTrend.AddHistoryDay(day.data(), static_cast<int>(day.size()), view_->EngineAttrs());
      view_->multiTrend.Day(0)->SetDate(kWednesday - static_cast<PackedTime>(k << 11));
    }
    view_->RepaintChart(true);
    // The pointer off the page: no tags.
    SetCursorPos(0, 0);
  }

  ~Scene() {
    auto* history = view_->history;
    auto* data = view_->viewData;
    TComponent::Free(page_);
    delete history;
    delete data;
    zuvo::platform::ProcessPendingMessages();
    FreeAllAgents();
    DestroyWindow(quiet_);
    delete table_;
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static STKPTR Instrument() { return STKPTR(0, 0, 0); }
  static QuoteRecord& Quote() { return MarketTables[0]->quotes[0]; }
  zuvo::trend::TDynForm& view() { return *view_; }

  // A live trade: the quote changed and handed to the instrument's series, which notify.
  static void Trade(std::uint32_t price, float volume) {
    QuoteRecord& quote = Quote();
    quote.last = price;
    if (quote.open == 0) quote.open = price;
    quote.high = std::max(quote.high, price);
    quote.low = quote.low == 0 ? price : std::min(quote.low, price);
    quote.volume += volume;
    quote.lastVolume = volume;
    UpdateAgentsFromQuote(Instrument(), &quote, 0x100);
  }

 private:
  void SetClock(int minuteOfDay) {
    table_->now = kWednesday | static_cast<PackedTime>((minuteOfDay / 60) << 6) | static_cast<PackedTime>(minuteOfDay % 60);
    table_->minuteOfDay = static_cast<std::uint16_t>(minuteOfDay);
    table_->UpdateMinuteIndexes();
  }

  benchsupport::BenchInstall install_;
  TMarketData* table_ = nullptr;
  HWND quiet_ = nullptr;
  TMultiViewMain* page_ = nullptr;
  zuvo::trend::TDynForm* view_ = nullptr;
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
