// The quote list's drawing on a market of 7168 shares: a full repaint of 60 rows x 16 columns,
// the cost of one pushed quote for a row near the end and near the start of the list and for a
// row off screen, eight lists of one page under a stream of quotes (the reference drawing whole
// rows, and a stream of trades that change what the cells show), and the page's idle timers.
// The CPU share counters read "cores": seconds of work per second at the stated rate.
#include "BenchSortClient.h"
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/forms/Form.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 7168;
constexpr int kVisibleRows = 60;
constexpr int kLists = 8;
constexpr int kListWidth = 1200;
constexpr double kQuotesPerSecond = 10000.0;
constexpr double kTicksPerSecond = 10.0;   // Timer1 every 100 ms

struct Scene {
  benchsupport::BenchInstall install{"zuvo-reportdrawbench"};
  benchsupport::SilentSortClient client{false};
  TMultiViewMain* page = nullptr;
  std::vector<TReportView*> lists;
  std::vector<EArray<VIEW_ATTR_12>*> histories;
  MVCDATA_12 data;
  int listHeight = 0;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    for (int entry = 0; entry < kColorCount; ++entry) ColorTable[entry] = RGB(entry * 4, 255 - entry * 4, entry * 2);
    for (int entry = 11; entry <= 13; ++entry) {
      FontTable[entry] = FontRecord{};
      std::strcpy(FontTable[entry].face, "Tahoma");
      FontTable[entry].height = 14;
    }
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.name, "上海");
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.capacity = kRows;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    std::mt19937 random(11);
    for (int i = 0; i < kRows; ++i) {
      std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06d", 100000 + i);
      std::snprintf(table->names[i].name, sizeof table->names[i].name, "N%05d", i);
      table->names[i].priceDivisor = 100;
      table->names[i].volumeDivisor = 100;
      table->names[i].decimals = 2;
      QuoteRecord& q = table->quotes[i];
      q.prevClose = 1000 + random() % 9000;
      q.last = q.prevClose - 200 + random() % 400;
      q.open = q.prevClose;
      q.high = q.last + 50;
      q.low = q.last - 50;
      q.volume = static_cast<float>(random() % 10000000);
      q.amount = q.volume * 12.5f;
      q.lastVolume = 300;
      q.fastChange = 0.25f;
      q.updateTime = (10u << 12) | (15u << 6) | 30u;
      q.bids[0] = {q.last - 1, 500};
      q.asks[0] = {q.last + 1, 700};
    }
    table->count = kRows;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    RebuildBlocks();

    page = new TMultiViewMain(nullptr);
    page->Show();
    for (int i = 0; i < kLists; ++i) {
      VIEW_ATTR_12 attr;
      attr.kind = VIEW_REPORT;
      attr.blockTabCount = 1;
      attr.blockTabs[0] = 0;
      attr.currentBlock = 0;
      attr.instrument = STKPTR(0, 0, 0);
      auto* list = new TReportView(page, &attr, &data, nullptr, nullptr, &client);
      histories.push_back(list->history);
      lists.push_back(list);
    }
    // Height for exactly 60 data rows under the header, with the tab strip below.
    TReportView* first = lists[0];
    first->SetBounds(0, 0, kListWidth, 2000);
    zuvo::platform::ProcessPendingMessages();
    const int line = first->DrawGrid1->GridLineWidth();
    const int chrome = first->ClientHeight() - first->DrawGrid1->ClientHeight();
    listHeight = chrome + first->DrawGrid1->RowHeights(0) + line +
                 kVisibleRows * (first->DrawGrid1->DefaultRowHeight() + line);
    page->SetBounds(0, 0, 2 * kListWidth, 4 * listHeight);
    for (int i = 0; i < kLists; ++i) {
      lists[static_cast<std::size_t>(i)]->SetBounds((i % 2) * kListWidth, (i / 2) * listHeight, kListWidth, listHeight);
      lists[static_cast<std::size_t>(i)]->Show();
    }
    zuvo::platform::ProcessPendingMessages();
    for (TReportView* list : lists) list->InitView();
    zuvo::platform::ProcessPendingMessages();
  }
  ~Scene() {
    TComponent::Free(page);
    zuvo::platform::ProcessPendingMessages();
    for (auto* history : histories) delete history;
    ClearBlocks();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }

  static void Paint(TReportView* list) {
    InvalidateRect(list->DrawGrid1->Handle(), nullptr, FALSE);
    UpdateWindow(list->DrawGrid1->Handle());
  }
  static void ShowFrom(TReportView* list, int topRow) {
    list->DrawGrid1->SetTopRow(topRow);
    list->MirrorControlToGrid();
    Paint(list);
  }
  // What a pushed quote costs one list: the row looked up, the flags stored, the row drawn when
  // on screen.
  static void Quote(TReportView* list, STKPTR instrument) {
    const int row = list->Model().FindRowOf(instrument);
    if (row >= 0) list->MarkRowChanged(row, zuvo::views::kChangedLast | zuvo::views::kChangedVolume);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_FullRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  TReportView* list = scene.lists[0];
  Scene::ShowFrom(list, 1);
  for (auto _ : state) Scene::Paint(list);
  state.counters["visible_rows"] = list->DrawGrid1->VisibleRowCount();
  state.counters["columns"] = list->DrawGrid1->ColCount();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// A quote for grid row `row` (1-based), the list scrolled so that it is on screen.
void BM_QuoteOnScreen(benchmark::State& state) {
  Scene& scene = TheScene();
  TReportView* list = scene.lists[0];
  const int row = static_cast<int>(state.range(0));
  Scene::ShowFrom(list, std::max(1, row - kVisibleRows / 2));
  const STKPTR instrument = list->Model().RowInstrument(row - 1);
  for (auto _ : state) Scene::Quote(list, instrument);
  Scene::ShowFrom(list, 1);
}
BENCHMARK(BM_QuoteOnScreen)->Arg(1)->Arg(7000)->Unit(benchmark::kMicrosecond);

void BM_QuoteOffScreen(benchmark::State& state) {
  Scene& scene = TheScene();
  TReportView* list = scene.lists[0];
  Scene::ShowFrom(list, 1);
  const STKPTR instrument = list->Model().RowInstrument(static_cast<int>(state.range(0)) - 1);
  for (auto _ : state) Scene::Quote(list, instrument);
}
BENCHMARK(BM_QuoteOffScreen)->Arg(3000)->Arg(7000)->Unit(benchmark::kMicrosecond);

// One quote offered to the eight lists of the page. Arg 0: any of the 7168 shares, the lists
// scrolled to different places; arg 1 (worst case): every quote for a row that all eight show.
void BM_EightListsQuoteStream(benchmark::State& state) {
  Scene& scene = TheScene();
  const bool allVisible = state.range(0) == 1;
  for (int i = 0; i < kLists; ++i) Scene::ShowFrom(scene.lists[static_cast<std::size_t>(i)], allVisible ? 1 : 1 + i * 850);
  std::mt19937 random(5);
  std::vector<STKPTR> stream;
  for (int i = 0; i < 4096; ++i) {
    const int index = allVisible ? static_cast<int>(random() % kVisibleRows) : static_cast<int>(random() % kRows);
    stream.push_back(STKPTR(0, 0, static_cast<unsigned short>(index)));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const STKPTR instrument = stream[next];
    next = (next + 1) % stream.size();
    for (TReportView* list : scene.lists) Scene::Quote(list, instrument);
  }
  // Seconds of work per second at 10,000 quotes a second.
  state.counters["cores_at_10k_quotes_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kQuotesPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (TReportView* list : scene.lists) Scene::ShowFrom(list, 1);
}
BENCHMARK(BM_EightListsQuoteStream)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same stream drawing each quoted row whole in every list (what a quote cost before lists
// drew only the cells whose look changed): the reference for BM_EightListsQuoteStream/1.
void BM_EightListsWholeRowRedraw(benchmark::State& state) {
  Scene& scene = TheScene();
  for (TReportView* list : scene.lists) Scene::ShowFrom(list, 1);
  std::mt19937 random(5);
  std::vector<STKPTR> stream;
  for (int i = 0; i < 4096; ++i) stream.push_back(STKPTR(0, 0, static_cast<unsigned short>(random() % kVisibleRows)));
  std::size_t next = 0;
  for (auto _ : state) {
    const STKPTR instrument = stream[next];
    next = (next + 1) % stream.size();
    for (TReportView* list : scene.lists) {
      const int row = list->Model().FindRowOf(instrument);
      if (row >= 0) list->RedrawRow(row + 1, true);
    }
  }
  state.counters["cores_at_10k_quotes_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kQuotesPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EightListsWholeRowRedraw)->Unit(benchmark::kMicrosecond);

// Eight lists, every quote for a row all of them show, and each quote a trade: the last price
// moves a tick up or down, the volume and amount grow, so 最新, 现手, 成交量, 金额 and the columns
// computed from the price really change and are drawn in every list.
void BM_EightListsTradeStream(benchmark::State& state) {
  Scene& scene = TheScene();
  for (TReportView* list : scene.lists) Scene::ShowFrom(list, 1);
  std::mt19937 random(5);
  std::vector<STKPTR> stream;
  for (int i = 0; i < 4096; ++i) stream.push_back(STKPTR(0, 0, static_cast<unsigned short>(random() % kVisibleRows)));
  TMarketData* table = MarketTables[0];
  std::vector<QuoteRecord> saved(table->quotes, table->quotes + kVisibleRows);
  std::size_t next = 0;
  std::uint32_t step = 0;
  for (auto _ : state) {
    const STKPTR instrument = stream[next];
    next = (next + 1) % stream.size();
    QuoteRecord& q = table->quotes[instrument.index];
    q.last = (++step & 1) != 0 ? q.last + 1 : q.last - 1;
    q.lastVolume = static_cast<float>(100 + step % 7 * 100);
    q.volume += q.lastVolume;
    q.amount += q.lastVolume * 12.5f;
    for (TReportView* list : scene.lists) Scene::Quote(list, instrument);
  }
  std::copy(saved.begin(), saved.end(), table->quotes);
  state.counters["cores_at_10k_quotes_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kQuotesPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EightListsTradeStream)->Unit(benchmark::kMicrosecond);

// One 100 ms tick of the eight lists with nothing changed.
void BM_IdlePageTick(benchmark::State& state) {
  Scene& scene = TheScene();
  // Highlights left by the quote benchmarks run out first.
  for (int tick = 0; tick <= zuvo::views::kHighlightTicks; ++tick)
    for (TReportView* list : scene.lists) list->Timer1Timer(nullptr);
  for (auto _ : state)
    for (TReportView* list : scene.lists) list->Timer1Timer(nullptr);
  state.counters["cores_at_10_ticks_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / kTicksPerSecond, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IdlePageTick)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
