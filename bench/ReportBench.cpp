// The quote list's model at its largest: a block of 7168 shares shown with a 4 KB hidden-code
// list, a server sort answer for every row applied, and the local sorts of 7168 rows.
// - ServerSortRoundTrip: the same list sorted by 最新 through the request client, asynchronous
//   on loopback against the in-process quote server serving the same 7168 shares: from
//   SortReport to the rows reordered by the answer (the queue, the wire, the reply dispatch
//   writing the numbered answer and the view applying it).
#include "BenchSortClient.h"
#include "BenchInstall.h"
#include "BenchServerTree.h"
#include "MarketModel.h"
#include "BenchServerClient.h"
#include "QuoteServer.h"
#include "net/NormalClnt.h"
#include "net/PageCells.h"
#include "net/RequestFrames.h"
#include "net/RequestQueue.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/kernel/Profile.h"
#include "shell/ViewHelpers.h"
#include "views/ReportModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kRows = 7168;

struct Scene {
  benchsupport::BenchInstall install{"zuvo-reportbench"};
  benchsupport::SilentSortClient client{true};
  std::unique_ptr<zuvo::views::ReportModel> model;
  std::string answerPath;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.name, "上海");
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.capacity = kRows;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < kRows; ++i) {
      std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06d", 100000 + i);
      table->names[i].priceDivisor = 100;
    }
    table->count = kRows;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    RebuildBlocks();
    // A full hidden list of codes that are not in the block: every row is tested against it.
    std::string hidden;
    for (int i = 0; hidden.size() + 8 < 4095; ++i) {
      if (!hidden.empty()) hidden += ',';
      hidden += std::to_string(900000 + i);
    }
    benchsupport::WriteFile(install.user() / "HideCode.ini", "[Hide]\r\n上海=" + hidden + "\r\n");
    std::string answer;
    std::mt19937 random(7);
    for (int i = 0; i < kRows; ++i) {
      const float value = static_cast<float>(random() % 100000);
      answer += static_cast<char>(0);
      answer += static_cast<char>(i & 0xFF);
      answer += static_cast<char>(i >> 8);
      answer.append(reinterpret_cast<const char*>(&value), sizeof value);
      answer += '\0';
    }
    benchsupport::WriteFile(install.root() / "answer.tmp", answer);
    answerPath = "..\\answer.tmp";
    VIEW_ATTR_12 attr;
    attr.kind = VIEW_REPORT;
    attr.blockTabCount = 1;
    attr.blockTabs[0] = 0;
    attr.currentBlock = 0;
    attr.instrument = STKPTR(0, 0, 0);
    model = std::make_unique<zuvo::views::ReportModel>(&attr, nullptr, &client);
    model->InitView();
  }
  ~Scene() {
    model.reset();
    ClearBlocks();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_TabsChangeWithHiddenList(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.model->TabsChange(0);
    benchmark::DoNotOptimize(scene.model->RowCount());
  }
}
BENCHMARK(BM_TabsChangeWithHiddenList)->Unit(benchmark::kMillisecond);

void BM_ApplyServerSort(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.model->attr.sortColumn = 6;
  for (auto _ : state) benchmark::DoNotOptimize(scene.model->ApplyServerSort(scene.answerPath));
  scene.model->attr.sortColumn = 0;
}
BENCHMARK(BM_ApplyServerSort)->Unit(benchmark::kMillisecond);

// The local sort by position: 0 rows already in order, 1 reversed, 2 shuffled.
void BM_LocalSortByPosition(benchmark::State& state) {
  std::vector<ReportRow> rows(kRows);
  for (int i = 0; i < kRows; ++i) rows[static_cast<std::size_t>(i)] = ReportRow{0, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 0, 0};
  if (state.range(0) == 1) std::reverse(rows.begin(), rows.end());
  if (state.range(0) == 2) std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
  for (auto _ : state) {
    std::vector<ReportRow> work = rows;
    CocktailSortByKey(nullptr, work.data(), kRows, 1);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_LocalSortByPosition)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LocalSortByCode(benchmark::State& state) {
  TheScene();
  std::vector<ReportRow> rows(kRows);
  for (int i = 0; i < kRows; ++i) rows[static_cast<std::size_t>(i)] = ReportRow{0, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 0, 0};
  if (state.range(0) == 1) std::reverse(rows.begin(), rows.end());
  if (state.range(0) == 2) std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
  for (auto _ : state) {
    std::vector<ReportRow> work = rows;
    CocktailSortByInstrument(nullptr, work.data(), kRows, 1);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_LocalSortByCode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- The loopback round trip ---------------------------------------------------------------

// The page as the reply dispatch sees it: one quote list, whose answers go straight to its view.
class OneListPage final : public IPageCells {
 public:
  explicit OneListPage(zuvo::views::ReportModel* list) : list_(list) {}
  int CellCount() const override { return 1; }
  std::uint32_t CellRequesterId(int) const override { return kRequester; }
  int CellViewKind(int) const override { return kViewKindQuoteList; }
  void PostSortReady(int, int fileNumber, std::uint32_t serial) override {
    list_->ServerSortReady(fileNumber, serial);
    ++applied;
  }
  void RedrawFastChangeColumn(int) override {}
  void OpenNoteIfRemembered(int, const char*) override {}

  static constexpr std::uint32_t kRequester = 17;
  int applied = 0;

 private:
  zuvo::views::ReportModel* list_;
};


// The quote server over the same 7168 shares, started once for both loopback benchmarks (the
// first one warms it); null with the benchmark skipped when it could not start.
zuvo::quoteserver::QuoteServer* SortServer(benchmark::State& state) {
  static benchsupport::SharedBenchServer server(
      [](const std::filesystem::path& root) { benchsupport::WriteServerTree(root, kRows, kRows); });
  // The server's tree beside the list's (a second install would move the current folder).
  return server.Get(TheScene().install.root() / "server", state);
}

void BM_ServerSortRoundTrip(benchmark::State& state) {
  Scene& scene = TheScene();
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::quoteserver::QuoteServer* server = SortServer(state);
  if (server == nullptr) return;
  benchsupport::QueueClientSession session(*server);
  if (!session.client) {
    state.SkipWithError("no login");
    return;
  }
  std::filesystem::create_directories(scene.install.root() / "tmp");
  zuvo::net::SetDispatchTempFolder("..\\tmp\\");

  // The same list, its requests through the process-wide request client.
  VIEW_ATTR_12 attr;
  attr.kind = VIEW_REPORT;
  attr.blockTabCount = 1;
  attr.blockTabs[0] = 0;
  attr.currentBlock = 0;
  attr.instrument = STKPTR(0, 0, 0);
  zuvo::views::ReportModel list(&attr, nullptr, &zuvo::views::DefaultServerSortClient());
  list.requester = [] { return OneListPage::kRequester; };
  list.InitView();
  OneListPage page(&list);
  zuvo::net::SetPageCells(&page);

  // One sort answered, read and applied: true when it reordered the rows within `timeoutMs`.
  auto sortOnce = [&](DWORD timeoutMs) {
    const int before = page.applied;
    list.attr.sortColumn = 6;
    list.SortReport();
    return zuvo::platform::PumpMessagesUntil([&] { return page.applied > before; }, timeoutMs) &&
           list.RowCount() == kRows;
  };
  // The first answers make the server's day of every instrument, which may take longer than the
  // queue waits for a reply (a late answer is dropped): asked again until one arrives in time.
  bool warm = false;
  for (int attempt = 0; attempt < 40 && !warm; ++attempt) warm = sortOnce(15000);
  bool failed = !warm;
  for (auto _ : state) {
    if (failed || !sortOnce(10000)) {
      failed = true;
      break;
    }
  }
  session.End();
  if (failed) state.SkipWithError("no answer reordered the rows");
}
BENCHMARK(BM_ServerSortRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The server's part of that round trip: the same sort asked on a blocking connection and its
// whole answer read, nothing written or applied.
void BM_ServerSortWireOnly(benchmark::State& state) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::quoteserver::QuoteServer* server = SortServer(state);
  if (server == nullptr) return;
  std::unique_ptr<TNormalClnt> client = benchsupport::LoginBenchClient(*server);
  std::uint8_t type = 0;
  auto sortOnce = [&] {
    RequestRecord sort;
    sort.kind = kRequestServerSort;
    sort.param = 6;
    sort.value1 = 0;   // the block of market 0
    return BuildRequestFrame(client.get(), &sort) > 0 && benchsupport::ReadReply(client.get(), &type) && type == 101;
  };
  if (!client || !sortOnce()) {
    state.SkipWithError("no login or no answer (run after ServerSortRoundTrip, which warms the server)");
    return;
  }
  for (auto _ : state) {
    if (!sortOnce()) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
  client.reset();
}
BENCHMARK(BM_ServerSortWireOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
