// The chart base's side panel: the quote board of a future with every level quoted, painted
// whole (layout, memory bitmap, copy onto the panel) as a chart does on each quote, and its 36
// items formatted alone.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchViewPage.h"

#include "chart/Dview.h"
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

constexpr int kWidth = 1200;
constexpr int kHeight = 700;

// A trend chart on the chart base, nothing of its own.
class BenchTrend final : public zuvo::chart::DrawView<TRendForm> {
 public:
  BenchTrend(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data)
      : DrawView(VIEW_TREND, owner, source, data, nullptr, nullptr) {}
  const char* ClassName() const override { return "TRendForm"; }
  void N16Click(TObject*) override {}
  void FormKeyDown(TObject*, WORD&, TShiftState) override {}
  void ShowHistoryDay(std::uint32_t) override {}
};

struct Scene {
  benchsupport::BenchInstall install{"zuvo-chartbench"};
  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  TMultiViewMain* page = nullptr;
  BenchTrend* chart = nullptr;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot * 4, 255 - slot * 4, slot * 2);
    const struct {
      int entry;
      const char* face;
      int height;
    } fonts[] = {{2, "宋体", 16}, {3, "宋体", 12}, {4, "Arial", 13}};
    for (const auto& font : fonts) {
      FontTable[font.entry] = FontRecord{};
      std::strcpy(FontTable[font.entry].face, font.face);
      FontTable[font.entry].height = font.height;
    }

    MarketRecord record{};
    record.kind = 2;
    std::strcpy(record.name, "上期");
    std::strcpy(record.code, "SHF");
    std::strcpy(record.fileExt, "shf");
    record.capacity = 4;
    record.categoryCount = 1;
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
    q.open = 650500;
    q.high = 653000;
    q.low = 649000;
    q.last = 652000;
    q.volume = 32000;
    q.amount = 120000;
    q.lastVolume = 4;
    for (int level = 0; level < 5; ++level) {
      q.bids[level] = {static_cast<std::uint32_t>(651900 - 100 * level), static_cast<float>(5 + level)};
      q.asks[level] = {static_cast<std::uint32_t>(652100 + 100 * level), static_cast<float>(7 + level)};
    }
    table->extras[0].filled = 1;
    table->extras[0].refVolume = 118500;

    previousHost = SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_TREND, &source);
    source.instrument = STKPTR(0, 0, 0);
    auto* data = new MVCDATA_12();   // the page frees it with the chart
    data->sidePanelShown = 1;
    // The asks from the fifth down, the bids, then the day's figures.
    const int items[] = {31, 30, 29, 28, 27, 17, 18, 19, 20, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    for (std::size_t i = 0; i < sizeof items / sizeof items[0]; ++i) data->detailItems[i] = static_cast<std::uint8_t>(items[i]);
    chart = new BenchTrend(page, &source, data);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->InitView();
    chart->FormResize(chart);
    zuvo::platform::ProcessPendingMessages();
    chart->minutesSeries = SubscribeAgent(chart->attr.instrument, kAgentMinutes, 0, chart->Handle());
    if (CDataAgent* minutes = GetAgent(chart->minutesSeries)) {
      minutes->volumeSum = 32000;
      minutes->turnoverSum = 32000.0f * 651250;
      minutes->buyVolume = 17000;
      minutes->sellVolume = 15000;
    }
    if (!chart->Panel1->Visible()) std::abort();
  }
  ~Scene() {
    UnsubscribeAgent(chart->minutesSeries, chart->Handle());
    chart->minutesSeries = -1;
    benchsupport::FreePageWithView(page, chart);
    SetShellHost(previousHost);
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One quote's repaint of the board: 24 items with ten numbered levels, laid out, drawn into a
// memory bitmap and copied onto the side panel.
void BM_QuoteBoardFutures(benchmark::State& state) {
  Scene& scene = TheScene();
  QuoteRecord& quote = MarketTables[0]->quotes[0];
  std::uint32_t step = 0;
  for (auto _ : state) {
    quote.last = 652000 + 100 * (step++ % 8);
    scene.chart->PaintQuoteBoard();
  }
  if (scene.chart->quoteBoardHeight <= zuvo::chart::kQuoteBoardDesignHeight) state.SkipWithError("levels not shown");
}
BENCHMARK(BM_QuoteBoardFutures)->Unit(benchmark::kMicrosecond);

// The texts and colours of the 36 item types alone.
void BM_QuoteBoardFormatItems(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    for (int type = 0; type < 36; ++type) benchmark::DoNotOptimize(scene.chart->FormatQuoteItem(type));
  }
  state.SetItemsProcessed(state.iterations() * 36);
}
BENCHMARK(BM_QuoteBoardFormatItems)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
