// The ranking view at its largest: a ranking block of 7168 shares in a 1200 x 900 view.
// - OneResult/<n>: one answer of the chain read from its file and applied (records matched to
//   the members, values, the top rows of its panes picked and built, the panes redrawn); n is
//   the answer number (1 fills two panes and writes quote records, 3 reads 15-byte records).
// - WholeChainFromFiles: the six answers of a chain applied in chain order, each read from its
//   file (the request client replaced by one that only records).
// - PaneRepaint: one pane painted into the shared back buffer and copied to its window.
// - SelectTopN20: the pick of the 20 best of 7168 keys alone.
// - WholeChainAgainstServer: the six answers asked through the request client, asynchronous on
//   loopback against the in-process quote server serving the same block, each answer written by
//   the reply dispatch and applied by the view, from the first request to the last pane filled.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"
#include "BenchServerTree.h"
#include "MarketModel.h"
#include "BenchServerClient.h"
#include "QuoteServer.h"
#include "net/NormalClnt.h"
#include "net/PageCells.h"
#include "net/RequestFrames.h"
#include "net/RequestQueue.h"
#include "platform/windows/MessageBox.h"
#include "shell/FakeShellHost.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "shell/ViewHelpers.h"
#include "views/Integsort.h"
#include "views/ReportModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 7168;
constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr int kAnswerNumber = 4242;

class RecordingClient final : public zuvo::views::IServerSortClient {
 public:
  bool Connected() const override { return true; }
  void RequestServerSort(std::uint32_t, int, std::uint32_t, const STKMS*, std::uint32_t, int) override { ++asked; }
  int asked = 0;
};

std::string AnswerBytes(int result, std::mt19937& random) {
  const int size = result == 3 ? 15 : result == 5 ? 8 : 11;
  std::string bytes;
  // Records in an order other than the members' (matched by instrument).
  for (int k = 0; k < kMembers; ++k) {
    const int i = (k * 4099) % kMembers;
    std::string record(static_cast<std::size_t>(size), '\0');
    record[0] = 0;
    record[1] = static_cast<char>(i & 0xFF);
    record[2] = static_cast<char>(i >> 8);
    const float values[3] = {static_cast<float>(900 + random() % 200), static_cast<float>(900 + random() % 200), 1000.0f};
    std::memcpy(&record[3], &values[0], 4);
    if (size >= 11) std::memcpy(&record[7], &values[1], 4);
    if (size >= 15) std::memcpy(&record[11], &values[2], 4);
    bytes += record;
  }
  return bytes;
}

// One stock market "SH" of six trading categories; every share is in category 1.
MarketRecord RankingMarket() {
  MarketRecord record = benchsupport::ServerBenchMarket(kMembers);
  record.categoryCount = 6;
  for (int c = 0; c < 6; ++c) {
    record.categories[c] = record.categories[0];
    std::snprintf(record.categories[c].name, sizeof record.categories[c].name, "类%d", c);
  }
  return record;
}

struct Scene {
  benchsupport::BenchInstall install{"zuvo-intesortbench"};
  TMultiViewMain* page = nullptr;
  TInteSortView* view = nullptr;
  RecordingClient client;
  shelltest::FakeShellHost host;   // grants every right
  std::string answers[zuvo::views::kRankingResults + 1];

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    const MarketRecord record = RankingMarket();
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < kMembers; ++i) {
      std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06d", 600000 + i);
      std::snprintf(table->names[i].name, sizeof table->names[i].name, "股票%04d", i % 10000);
      table->names[i].category = 1;
      table->names[i].priceDivisor = 100;
      table->quotes[i].prevClose = 1000;
      table->quotes[i].last = 1000;
    }
    table->count = kMembers;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    RebuildBlocks();
    std::filesystem::create_directories(install.root() / "tmp");
    zuvo::net::SetDispatchTempFolder("..\\tmp\\");
    std::mt19937 random(11);
    for (int result = 1; result <= zuvo::views::kRankingResults; ++result) answers[result] = AnswerBytes(result, random);

    SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_INTESORT, &source);
    source.blockTabs[0] = FindCategoryBlock(0, 1)->id;
    view = static_cast<TInteSortView*>(zuvo::views::MakeInteSortView(page, &source, nullptr, nullptr, nullptr));
    view->SetSortClient(&client);
    view->SetBounds(0, 0, kWidth, kHeight);
    view->initialised = true;
    view->InitView();
  }

  // The scene lives to the end of the program; the blocks' member arrays go before the leak check.
  ~Scene() { ClearBlocks(); }

  // Writes the answer's file and applies it as the step the chain waits for.
  void Apply(int result) {
    benchsupport::WriteFile(install.root() / "tmp" / (std::to_string(kAnswerNumber) + ".tmp"), answers[result]);
    view->ApplySortResult(kAnswerNumber, zuvo::views::RankingSerial(view->ChainSequence(), result));
  }
  // Makes `result` the step the running chain waits for (a fresh chain walked up to it).
  void WaitFor(int result) {
    view->RequestRankings();
    for (int step = 1; step != result; step = zuvo::views::NextRankingResult(step)) Apply(step);
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_OneResult(benchmark::State& state) {
  Scene& scene = TheScene();
  const int result = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    scene.WaitFor(result);
    state.ResumeTiming();
    scene.Apply(result);
    benchmark::DoNotOptimize(scene.view->paneRows[0].GetSize());
  }
  if (scene.view->paneRows[zuvo::views::RankingPane(0).result == result ? 0 : 1].GetSize() == 0 && result == 1)
    state.SkipWithError("answer 1 filled no rows");
}
BENCHMARK(BM_OneResult)->Arg(1)->Arg(6)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_WholeChainFromFiles(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    scene.view->RequestRankings();
    for (int step = 1; step != 0; step = zuvo::views::NextRankingResult(step)) scene.Apply(step);
    benchmark::DoNotOptimize(scene.view->paneRows[8].GetSize());
  }
}
BENCHMARK(BM_WholeChainFromFiles)->Unit(benchmark::kMillisecond);

void BM_PaneRepaint(benchmark::State& state) {
  Scene& scene = TheScene();
  scene.WaitFor(1);
  scene.Apply(1);
  InteSortChild* pane = scene.view->Pane(0);
  HDC dc = GetDC(pane->handle);
  for (auto _ : state) pane->Paint(dc);
  ReleaseDC(pane->handle, dc);
}
BENCHMARK(BM_PaneRepaint)->Unit(benchmark::kMicrosecond);

void BM_SelectTopN20(benchmark::State& state) {
  std::mt19937 random(5);
  std::vector<double> keys(kMembers);
  std::vector<STKPTR> instruments(kMembers);
  for (int i = 0; i < kMembers; ++i) {
    keys[static_cast<std::size_t>(i)] = static_cast<double>(random() % 100000);
    instruments[static_cast<std::size_t>(i)] = STKPTR(0, 1, static_cast<std::uint16_t>(i));
  }
  for (auto _ : state) {
    std::vector<double> work = keys;
    std::vector<STKPTR> items = instruments;
    SelectTopN(items.data(), work.data(), kMembers, 20, true);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_SelectTopN20)->Unit(benchmark::kMillisecond);

// ---- The loopback chain ---------------------------------------------------------------------------

// The page as the reply dispatch sees it: the one ranking view, whose answers go straight to it.
class OneRankingPage final : public IPageCells {
 public:
  explicit OneRankingPage(TInteSortView* view) : view_(view) {}
  int CellCount() const override { return 1; }
  std::uint32_t CellRequesterId(int) const override { return static_cast<std::uint32_t>(view_->requesterId); }
  int CellViewKind(int) const override { return VIEW_INTESORT; }
  void PostSortReady(int, int fileNumber, std::uint32_t serial) override {
    view_->ApplySortResult(fileNumber, serial);
    ++applied;
  }
  void RedrawFastChangeColumn(int) override {}
  void OpenNoteIfRemembered(int, const char*) override {}
  int applied = 0;

 private:
  TInteSortView* view_;
};


// The quote server over the same shares, started once for both loopback benchmarks (the first
// one warms it); null with the benchmark skipped when it could not start.
zuvo::quoteserver::QuoteServer* RankingServer(benchmark::State& state) {
  static benchsupport::SharedBenchServer server([](const std::filesystem::path& root) {
    // The server's tree beside the view's: the same market, the same shares in category 1.
    const MarketRecord market = RankingMarket();
    benchsupport::WriteServerTree(root, kMembers, kMembers);
    benchsupport::WriteTreeFile(root / "cfg" / "mkinfo.cfg", &market, sizeof market);
    std::vector<InstrumentRecord> names(MarketTables[0]->names, MarketTables[0]->names + kMembers);
    benchsupport::WriteTreeFile(root / "data" / "SH" / "nametbl.sh", names.data(),
                                names.size() * sizeof(InstrumentRecord));
  });
  return server.Get(TheScene().install.root() / "server", state);
}

void BM_WholeChainAgainstServer(benchmark::State& state) {
  Scene& scene = TheScene();
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::quoteserver::QuoteServer* server = RankingServer(state);
  if (server == nullptr) return;
  benchsupport::QueueClientSession session(*server);
  if (!session.client) {
    state.SkipWithError("no login");
    return;
  }
  scene.view->SetSortClient(nullptr);   // the process-wide request client
  OneRankingPage page(scene.view);
  zuvo::net::SetPageCells(&page);

  // One whole chain: true when its six answers were applied within `timeoutMs`.
  auto chainOnce = [&](DWORD timeoutMs) {
    const int before = page.applied;
    scene.view->RequestRankings();
    return zuvo::platform::PumpMessagesUntil(
               [&] { return page.applied >= before + 6 && scene.view->ExpectedResult() == 0; }, timeoutMs) &&
           scene.view->paneRows[8].GetSize() > 0;
  };
  // The first answers make the server's day of every share: asked again until a chain completes.
  bool warm = false;
  for (int attempt = 0; attempt < 20 && !warm; ++attempt) warm = chainOnce(20000);
  bool failed = !warm;
  for (auto _ : state) {
    if (failed || !chainOnce(10000)) {
      failed = true;
      break;
    }
  }
  scene.view->SetSortClient(&scene.client);
  session.End();
  if (failed) state.SkipWithError("no chain completed");
}
BENCHMARK(BM_WholeChainAgainstServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The server's and the wire's part of that chain: the six sorts asked in chain order on a
// blocking connection and each whole answer read; nothing written or applied.
void BM_ChainWireOnly(benchmark::State& state) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::quoteserver::QuoteServer* server = RankingServer(state);
  if (server == nullptr) return;
  std::unique_ptr<TNormalClnt> client = benchsupport::LoginBenchClient(*server);
  std::uint8_t type = 0;
  const std::uint16_t block = FindCategoryBlock(0, 1)->id;
  auto chainOnce = [&] {
    for (int step = 1; step != 0; step = zuvo::views::NextRankingResult(step)) {
      RequestRecord sort;
      sort.kind = kRequestServerSort;
      sort.param = zuvo::views::RankingSortKind(step);
      sort.value1 = block;
      if (BuildRequestFrame(client.get(), &sort) <= 0 || !benchsupport::ReadReply(client.get(), &type) || type != 101) {
        return false;
      }
    }
    return true;
  };
  if (!client || !chainOnce()) {
    state.SkipWithError("no login or no answer (run after WholeChainAgainstServer, which warms the server)");
    return;
  }
  for (auto _ : state) {
    if (!chainOnce()) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
  client.reset();
}
BENCHMARK(BM_ChainWireOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
