// The chart base's side panel under live trades: one trade of a future arrives, its series takes
// it, and the chart lays out and repaints its side list and its quote board, as it does on each
// trade. The list holds the whole day (15,000 trades) and shows it filtered to 4,800 big orders,
// oldest or newest first, or unfiltered.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"

#include "chart/Dview.h"
#include "data/AgentLoad.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSideListWidth = 1200;
constexpr int kSideListHeight = 700;
constexpr int kDayTrades = 15000;      // every third of them a big order: 5,000
constexpr float kBigLots = 60;
constexpr int kBigOrderThreshold = 50;

// A trend chart on the chart base, nothing of its own.
class SideListBenchTrend final : public zuvo::chart::DrawView<TRendForm> {
 public:
  SideListBenchTrend(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data)
      : DrawView(VIEW_TREND, owner, source, data, nullptr, nullptr) {}
  const char* ClassName() const override { return "TRendForm"; }
  void N16Click(TObject*) override {}
  void FormKeyDown(TObject*, WORD&, TShiftState) override {}
  void ShowHistoryDay(std::uint32_t) override {}
};

struct SideListScene {
  benchsupport::BenchInstall install{"zuvo-sidelistbench"};
  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  TMultiViewMain* page = nullptr;
  SideListBenchTrend* chart = nullptr;
  std::uint32_t pushed = 0;

  SideListScene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot * 4, 255 - slot * 4, slot * 2);

    MarketRecord record{};
    record.kind = 2;
    std::strcpy(record.name, "上期");
    std::strcpy(record.code, "SHF");
    std::strcpy(record.fileExt, "shf");
    record.capacity = 4;
    record.categoryCount = 1;
    record.categories[0].sessionCount = 1;
    record.categories[0].openMinute[0] = 540;
    record.categories[0].closeMinute[0] = 900;
    auto* table = new TMarketData(0, record);
    InstrumentRecord& name = table->names[0];
    std::strcpy(name.code, "CU01");
    std::strcpy(name.name, "沪铜");
    name.priceDivisor = 100;
    name.volumeDivisor = 1;
    name.decimals = 1;
    table->count = 1;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    QuoteRecord& q = table->quotes[0];
    q.prevClose = 650000;
    q.open = q.high = q.low = q.last = 650000;
    q.amount = 120000;
    table->extras[0].filled = 1;
    table->extras[0].refVolume = 120000;

    previousHost = SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kSideListWidth, kSideListHeight);
    page->Show();
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_TREND, &source);
    source.instrument = STKPTR(0, 0, 0);
    auto* data = new MVCDATA_12();   // the page frees it with the chart
    data->sidePanelShown = 1;
    chart = new SideListBenchTrend(page, &source, data);
    chart->SetBounds(0, 0, kSideListWidth, kSideListHeight);
    chart->InitView();
    chart->FormResize(chart);
    zuvo::platform::ProcessPendingMessages();
    if (!chart->Panel1->Visible()) std::abort();

    chart->allTradesSeries = SubscribeAgent(chart->attr.instrument, kAgentTicks, 0, chart->Handle());
    for (int i = 0; i < kDayTrades; ++i) Push(i % 3 == 0 ? kBigLots : 1);
    chart->UpdateSideList(true);
    if (chart->StringGrid1->RowCount() != kDayTrades + 1) std::abort();
  }
  ~SideListScene() {
    benchsupport::FreePageWithView(page, chart);
    FreeAllAgents();
    SetShellHost(previousHost);
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }

  // One trade as the quote brings it: the series appends it and tells the chart.
  void Push(float lots) {
    QuoteRecord& quote = MarketTables[0]->quotes[0];
    ++pushed;
    quote.last = 650000 + 100 * (pushed % 9);
    quote.volume += lots;
    quote.lastVolume = lots;
    quote.amount += (pushed % 2 == 0) ? lots : -lots;
    UpdateAgentsFromQuote(STKPTR(0, 0, 0), &quote, kQuoteNewTrade | (pushed % 2 == 0 ? kQuoteBuyerInitiated : kQuoteSellerInitiated));
  }

  // The list as the benchmark wants it: filtered or not, newest first or not, laid out afresh.
  void Show(int threshold, bool newestFirst) {
    chart->bigOrderThreshold = threshold;
    if (newestFirst) {
      chart->attr.propertyFlags |= zuvo::chart::kPropertyNewestFirst;
    } else {
      chart->attr.propertyFlags &= ~zuvo::chart::kPropertyNewestFirst;
    }
    chart->ScrollSideListToNewest();
    chart->UpdateSideList(true);
    zuvo::platform::ProcessPendingMessages();
  }
};

SideListScene& TheSideListScene() {
  static SideListScene scene;
  return scene;
}

// One big trade arrives; the series takes it; the side list and the quote board follow.
// "cells" counts the side list's cells painted per trade.
void RunLiveTrades(benchmark::State& state, int threshold, bool newestFirst) {
  SideListScene& scene = TheSideListScene();
  scene.Show(threshold, newestFirst);
  long long cells = 0;
  auto original = scene.chart->StringGrid1->OnDrawCell;
  scene.chart->StringGrid1->OnDrawCell = [&cells, original](TObject* s, int c, int r, TRect rect, TGridDrawState st) {
    ++cells;
    original(s, c, r, rect, st);
  };
  for (auto _ : state) {
    scene.Push(kBigLots);
    scene.chart->UpdateSideList(false);
    scene.chart->PaintQuoteBoard();
  }
  state.counters["rows"] = scene.chart->StringGrid1->RowCount() - 1;
  state.counters["cells"] = static_cast<double>(cells) / state.iterations();
  scene.chart->StringGrid1->OnDrawCell = original;
  if (threshold > 0 && scene.chart->bigOrderRowCount != zuvo::chart::kBigOrderRowsMax) {
    state.SkipWithError("not 4800 big-order rows");
  }
}

// 4,800 big-order rows, oldest first: the list is full, so the new big trade changes no row;
// the series' 15,000 trades are walked again for the map.
void BM_SideListLiveTradeAt4800BigOrders(benchmark::State& state) {
  RunLiveTrades(state, kBigOrderThreshold, false);
}
BENCHMARK(BM_SideListLiveTradeAt4800BigOrders)->Unit(benchmark::kMicrosecond);

// The same newest first: the list repaints every visible row on each trade.
void BM_SideListLiveTradeAt4800BigOrdersNewestFirst(benchmark::State& state) {
  RunLiveTrades(state, kBigOrderThreshold, true);
}
BENCHMARK(BM_SideListLiveTradeAt4800BigOrdersNewestFirst)->Unit(benchmark::kMicrosecond);

// Every trade listed, oldest first: each trade adds a row at the bottom and the grid scrolls.
void BM_SideListLiveTradeAddsARow(benchmark::State& state) { RunLiveTrades(state, 0, false); }
BENCHMARK(BM_SideListLiveTradeAddsARow)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
