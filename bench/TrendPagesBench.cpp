// The trend view's pages, which are rebuilt on every live trade while they show.
//
// Trade detail page: a futures instrument with a day of 50,000 trades and the real trend view on
// its trade page, 1280 x 900. One live trade goes the program's road: the quote handed to the
// instrument's series (UpdateAgentsFromQuote), the series' notification, the side list and the
// page refresh (rows grown, the newest row selected, the caption, the grid invalidated). Beside
// it the page refresh alone, and the grid's paint of its visible rows, every cell worked out
// from the series. The target: the refresh for one live trade under 0.3 ms. The iterations are
// fixed so that the day stays near 50,000 trades.
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"
#include "BenchTrendScene.h"
#include "data/AgentLoad.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "trend/Dynform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr PackedTime kTradeDay = MakePackedTime(2024, 3, 13);

// Market 0 "QH" (kind 2, futures, 09:00-11:30 and 13:30-15:00) with one instrument, CU2409
// (divisor 1, no decimals); its trade series filled with `trades` live trades held by a quiet
// window; a page window and a trend view of it on the trade page.
class TradePageScene : public benchsupport::TrendBenchScene {
 public:
  explicit TradePageScene(int trades)
      : TrendBenchScene("zuvo-bench-tradepage", Market(), benchsupport::BenchInstrument("CU2409", 1, 1), kTradeDay,
                        68000, (10u << 12) | 5u, "TradePageBenchQuiet") {
    table().now = kTradeDay | (10u << 6);
    table().minuteOfDay = 600;
    table().UpdateMinuteIndexes();
    table().extras[0].filled = 1;
    table().extras[0].refVolume = 100000;
    Quote().amount = 100000;
    HoldSeries(kAgentTicks);
    for (int i = 0; i < trades; ++i) Trade(i);
    OpenView(kChartModeTradeList);
  }

  // Live trade number n: a price wandering around the previous close, open interest moving by
  // at most the trade's lots, directions in turn.
  static void Trade(int n) {
    const float volume = static_cast<float>(1 + n % 9);
    QuoteRecord& quote = TradeOnQuote(68000 + static_cast<std::uint32_t>((n * 37) % 201) - 100, volume);
    quote.amount += static_cast<float>((n % 3) - 1) * volume;
    const std::uint32_t direction[3] = {kQuoteBuyerInitiated, kQuoteSellerInitiated, 0};
    UpdateAgentsFromQuote(Instrument(), &quote, kQuoteNewTrade | direction[n % 3]);
  }

 private:
  static MarketRecord Market() {
    MarketRecord record = benchsupport::TrendBenchMarketRecord(2, "QH");
    record.categories[0].sessionCount = 2;
    record.categories[0].openMinute[0] = 540;
    record.categories[0].closeMinute[0] = 690;
    record.categories[0].openMinute[1] = 810;
    record.categories[0].closeMinute[1] = 900;
    return record;
  }
};

constexpr int kDayTrades = 50000;
constexpr int kFixedIterations = 3000;

void ReportRows(benchmark::State& state, zuvo::trend::TDynForm& view) {
  state.counters["rows"] = view.DrawGrid1->RowCount();
}

// From the pushed quote to the refreshed page: the series append, the notification, the side
// list and the page refresh.
void BM_TradePageLiveTrade(benchmark::State& state) {
  TradePageScene scene(kDayTrades);
  int n = kDayTrades;
  for (auto _ : state) TradePageScene::Trade(n++);
  ReportRows(state, scene.view());
}
BENCHMARK(BM_TradePageLiveTrade)->Iterations(kFixedIterations)->Unit(benchmark::kMicrosecond);

// The page refresh alone, as every repaint of the view on the page runs it.
void BM_TradePageRefresh(benchmark::State& state) {
  TradePageScene scene(kDayTrades);
  zuvo::trend::TDynForm& view = scene.view();
  for (auto _ : state) view.RefreshTradePage();
  ReportRows(state, view);
}
BENCHMARK(BM_TradePageRefresh)->Unit(benchmark::kMicrosecond);

// The paint the refresh's invalidation brings: the visible rows of the grid, each cell worked
// out from the series and drawn.
void BM_TradePagePaint(benchmark::State& state) {
  TradePageScene scene(kDayTrades);
  zuvo::trend::TDynForm& view = scene.view();
  for (auto _ : state) view.DrawGrid1->Repaint();
  ReportRows(state, view);
}
BENCHMARK(BM_TradePagePaint)->Unit(benchmark::kMicrosecond);

// The cells alone: every cell of one screen of rows worked out, nothing drawn.
void BM_TradePageCells(benchmark::State& state) {
  TradePageScene scene(kDayTrades);
  zuvo::trend::TDynForm& view = scene.view();
  const int top = view.DrawGrid1->TopRow();
  const int rows = view.DrawGrid1->VisibleRowCount();
  std::size_t characters = 0;
  for (auto _ : state) {
    for (int row = 0; row <= rows; ++row) {
      for (int column = 0; column < view.DrawGrid1->ColCount(); ++column)
        characters += view.TradeCellAt(column, row == 0 ? 0 : top + row - 1).text.size();
    }
  }
  benchmark::DoNotOptimize(characters);
  state.counters["cells"] = (rows + 1) * view.DrawGrid1->ColCount();
}
BENCHMARK(BM_TradePageCells)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
