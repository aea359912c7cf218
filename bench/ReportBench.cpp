// The quote list's model at its largest: a block of 7168 shares shown with a 4 KB hidden-code
// list, a server sort answer for every row applied, and the local sorts of 7168 rows.
#include "BenchInstall.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/Profile.h"
#include "shell/ViewHelpers.h"
#include "views/ReportModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kRows = 7168;

class OfflineClient final : public zuvo::views::IServerSortClient {
 public:
  bool Connected() const override { return true; }
  void RequestServerSort(std::uint32_t, int, std::uint32_t, const STKMS*, std::uint32_t, int) override {}
};

struct Scene {
  benchsupport::BenchInstall install{"zuvo-reportbench"};
  OfflineClient client;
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
    for (int i = 0; hidden.size() + 8 < 4095; ++i) hidden += (hidden.empty() ? "" : ",") + std::to_string(900000 + i);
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

}  // namespace

BENCHMARK_MAIN();
