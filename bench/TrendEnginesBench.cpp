// The trend engines: the layout of one day of minutes (1441 slots), the layout of ten recalled
// days, the flash chart's build over 50,000 trades, and a live trade's update of the last
// minute set against the full reload and layout of the same day that it saves. The update has
// to cost under 5 % of the full layout and allocate nothing: each iteration runs with the
// guarded allocator refusing everything, and the heap allocations of the loop are counted.
#include "BenchHeapCount.h"
#include "BenchInstall.h"
#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "trend/FlashChart.h"
#include "trend/MultiTrend.h"
#include "trend/TickData.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);
constexpr RECT kChart = {0, 0, 1200, 700};

// Market 0 "SH" (kind 1, 09:30-11:30 and 13:00-15:00, 241 slots) and market 1 "FX" (kind 5,
// open all day, 1441 slots), one instrument each, clocks on a Wednesday at 10:00.
class BenchMarkets {
 public:
  BenchMarkets() : install_("zuvo-bench-trend") {
    Add(0, "SH", 1, {{570, 690}, {780, 900}}, "600000", 100, 2);
    Add(1, "FX", 5, {{0, 1440}}, "EURUSD", 10000, 4);
    MarketCount = 2;
  }
  ~BenchMarkets() {
    for (int market = 0; market < 2; ++market) {
      delete MarketTables[market];
      MarketTables[market] = nullptr;
    }
    MarketCount = 0;
  }

  static TrendViewAttrs Attrs(int market) {
    TrendViewAttrs attrs;
    attrs.instrument = STKPTR(static_cast<unsigned char>(market), 0, 0);
    return attrs;
  }
  static QuoteRecord& Quote(int market) { return MarketTables[market]->quotes[0]; }

 private:
  static void Add(int number, const char* code, int kind, std::vector<std::pair<int, int>> sessions,
                  const char* instrument, std::uint32_t divisor, int decimals) {
    MarketRecord record{};
    record.kind = static_cast<std::uint8_t>(kind);
    std::strcpy(record.code, code);
    std::strcpy(record.fileExt, "tst");
    record.hourOffset = 8;
    record.capacity = 4;
    record.categoryCount = 1;
    record.categories[0].sessionCount = static_cast<std::uint8_t>(sessions.size());
    for (std::size_t j = 0; j < sessions.size(); ++j) {
      record.categories[0].openMinute[j] = static_cast<std::uint16_t>(sessions[j].first);
      record.categories[0].closeMinute[j] = static_cast<std::uint16_t>(sessions[j].second);
    }
    auto* table = new TMarketData(number, record);
    std::strcpy(table->names[0].code, instrument);
    table->names[0].priceDivisor = divisor;
    table->names[0].decimals = static_cast<std::uint8_t>(decimals);
    table->count = 1;
    table->FinishNameTable();
    table->now = kWednesday | (10 << 6);
    for (PackedTime& date : table->tradingDate) date = kWednesday;
    MarketTables[number] = table;
  }

  benchsupport::BenchInstall install_;
};

// A day of `count` cumulative minutes wandering around 10000.
std::vector<TodayMinuteRecord> Minutes(int count) {
  std::vector<TodayMinuteRecord> records(static_cast<std::size_t>(count));
  float volume = 0;
  for (int i = 0; i < count; ++i) {
    TodayMinuteRecord& r = records[static_cast<std::size_t>(i)];
    volume += 100 + static_cast<float>(i % 17);
    r.price = r.open = r.high = r.low = 10000 + static_cast<std::uint32_t>((i * 37) % 201) - 100;
    r.cumVolume = volume;
    r.cumAmount = volume * 100;
  }
  records.back().cumVolume -= 60;   // the last minute has only begun
  return records;
}

std::vector<TrendDayMinute> StoredDay(int count) {
  std::vector<TrendDayMinute> day(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TrendDayMinute& m = day[static_cast<std::size_t>(i)];
    m.price = 10000 + static_cast<std::uint32_t>((i * 13) % 151) - 75;
    m.volume = 100;
    m.amount = 10000;
  }
  return day;
}

void SetQuote(int market, const std::vector<TodayMinuteRecord>& records) {
  QuoteRecord& quote = BenchMarkets::Quote(market);
  quote.prevClose = 10000;
  quote.last = records.back().price;
  quote.high = 10100;
  quote.low = 9900;
}

bool LayOut(CMultiTrend& chart, const TrendViewAttrs& attrs) {
  chart.SetBounds(kChart);
  return chart.Layout(attrs, 60, 50, 18, 30, 16);
}

// ---- One day of 1441 slots, laid out -------------------------------------------------------------
void BM_TickDataLayout1441Slots(benchmark::State& state) {
  BenchMarkets markets;
  const TrendViewAttrs attrs = BenchMarkets::Attrs(1);
  const auto records = Minutes(1441);
  _TickData day;
  day.LoadMinutes(records.data(), 1441, attrs);
  day.SetMargins(60, 50, 18, 30, 16);
  day.SetBounds(kChart);
  TrendDayScale scale;
  scale.priceTop = 10100;
  scale.priceBottom = 9900;
  scale.reference = 10000;
  scale.volumeTop = 200;
  for (auto _ : state) {
    day.SetScale(scale);
    if (!day.Layout(attrs, 0.7f, 0)) state.SkipWithError("layout failed");
    benchmark::DoNotOptimize(day.PricePath());
  }
  state.counters["points"] = day.PathCount();
}
BENCHMARK(BM_TickDataLayout1441Slots);

// ---- Ten recalled days ---------------------------------------------------------------------------
void BM_MultiTrendLayout10Days(benchmark::State& state) {
  BenchMarkets markets;
  const int market = state.range(0) == 241 ? 0 : 1;
  const int slots = static_cast<int>(state.range(0));
  const TrendViewAttrs attrs = BenchMarkets::Attrs(market);
  const auto records = Minutes(slots);
  const auto stored = StoredDay(slots);
  SetQuote(market, records);
  CMultiTrend chart;
  chart.UpdateToday(records.data(), slots, attrs);
  for (int i = 0; i < 9; ++i) chart.AddHistoryDay(stored.data(), slots, attrs);
  for (auto _ : state) {
    if (!LayOut(chart, attrs)) state.SkipWithError("layout failed");
    benchmark::DoNotOptimize(chart.Day(9)->PricePath());
  }
  state.counters["days"] = chart.DayCount();
}
BENCHMARK(BM_MultiTrendLayout10Days)->Arg(241)->Arg(1441);

// ---- The flash chart over 50,000 trades ----------------------------------------------------------
// Argument 0: following at 4 pixels a trade; 1: zoomed out until every trade is in the window.
void BM_FlashBuild50000Trades(benchmark::State& state) {
  BenchMarkets markets;
  const TrendViewAttrs attrs = BenchMarkets::Attrs(0);
  BenchMarkets::Quote(0).prevClose = 10000;
  std::vector<TradeRecord> trades(50000);
  for (int i = 0; i < 50000; ++i) {
    TradeRecord& t = trades[static_cast<std::size_t>(i)];
    t.time = kWednesday | static_cast<PackedTime>((9 + i / 12000) << 6) | static_cast<PackedTime>(i / 200 % 60);
    t.price = 10000 + static_cast<std::uint32_t>((i * 7) % 101) - 50;
    t.volume = static_cast<float>(1 + i % 30);
    t.openInterest = i % 5 == 0 ? 0 : 20000.0f + static_cast<float>(i % 300);
  }
  _Tick tick;
  tick.SetPixelsPerTrade(state.range(0) == 0 ? kDefaultPixelsPerTrade : kMinPixelsPerTrade);
  for (auto _ : state) {
    tick.SetTrades(trades.data(), 50000, attrs);
    tick.SetGeometry(kChart, 60, 50, 18, 16);
    if (!tick.Build(attrs)) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(tick.PricePath());
  }
  state.counters["visible"] = tick.VisibleCount();
}
BENCHMARK(BM_FlashBuild50000Trades)->Arg(0)->Arg(1);

// ---- A live trade: the full reload and layout of today, and the last-minute update ---------------
// What a live trade costs without the update: today's minutes reloaded and the chart laid out.
void BM_LiveTradeFullLayout(benchmark::State& state) {
  BenchMarkets markets;
  const int slots = static_cast<int>(state.range(0));
  const int market = slots == 241 ? 0 : 1;
  const TrendViewAttrs attrs = BenchMarkets::Attrs(market);
  auto records = Minutes(slots);
  SetQuote(market, records);
  CMultiTrend chart;
  chart.UpdateToday(records.data(), slots, attrs);
  LayOut(chart, attrs);
  std::uint32_t tick = 0;
  for (auto _ : state) {
    records.back().price = 10000 + (++tick % 2);
    records.back().cumVolume += tick % 2 != 0 ? 1.0f : -1.0f;
    if (!chart.Day(0)->LoadMinutes(records.data(), slots, attrs) || !LayOut(chart, attrs))
      state.SkipWithError("layout failed");
    benchmark::DoNotOptimize(chart.Day(0)->PricePath());
  }
}
BENCHMARK(BM_LiveTradeFullLayout)->Arg(241)->Arg(1441);

// The same trades through UpdateToday: only the last minute is recomputed.
void BM_LiveTradeLastMinuteUpdate(benchmark::State& state) {
  BenchMarkets markets;
  const int slots = static_cast<int>(state.range(0));
  const int market = slots == 241 ? 0 : 1;
  const TrendViewAttrs attrs = BenchMarkets::Attrs(market);
  auto records = Minutes(slots);
  SetQuote(market, records);
  CMultiTrend chart;
  chart.UpdateToday(records.data(), slots, attrs);
  LayOut(chart, attrs);
  std::uint32_t tick = 0;
  std::uint64_t allocations = 0;
  {
    ScopedGuardedAllocLimit nothing(0);
    for (auto _ : state) {
      records.back().price = 10000 + (++tick % 2);
      records.back().cumVolume += tick % 2 != 0 ? 1.0f : -1.0f;
      BenchMarkets::Quote(market).last = records.back().price;
      const std::uint64_t before = benchsupport::HeapAllocations();
      const TrendUpdate update = chart.UpdateToday(records.data(), slots, attrs);
      allocations += benchsupport::HeapAllocations() - before;
      if (update.result != TrendUpdateResult::kLastMinute) {
        state.SkipWithError("the trade asked for a layout");
        break;
      }
      benchmark::DoNotOptimize(update.xRight);
    }
  }
  state.counters["heap_allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_LiveTradeLastMinuteUpdate)->Arg(241)->Arg(1441);

}  // namespace

BENCHMARK_MAIN();
