// The news view's list over a full index of 5000 headlines: the rows alone (BuildNewsRows)
// without a branch and with a branch of 10 keywords, and the whole BuildNewsList of a view (the
// index copied, the rows built and put into the list box, the list repainted), which must stay
// under 20 ms per view; and a news arrival with four news views on the page (RefreshNewsList of
// each, as the main window does), which must stay under 100 ms in all.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"

#include "data/NewsIndex.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "views/Msgeform.h"
#include "views/NewsList.h"
#include "views/Selnews.h"
#include "widgets/Zvpagetab.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 5000;
constexpr int kViews = 4;

// Ten keywords that the titles hold now and then.
const std::vector<std::string> kKeywords = {"铜", "铝", "锌", "镍", "锡", "铅", "黄金", "白银", "原油", "大豆"};

// `types` news types take turns (the view's scene puts all in type 1, so that its branch sees
// all 5000).
std::vector<NewsRecord> MakeRecords(int types = 8) {
  const char* words[] = {"期货市场", "铜价", "上涨", "库存", "大豆", "进口", "原油", "减产", "股市", "指数",
                         "黄金", "避险", "央行", "利率", "白银"};
  std::vector<NewsRecord> records(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    NewsRecord& record = records[static_cast<std::size_t>(i)];
    record = NewsRecord{};
    record.categoryAndRead = static_cast<std::uint32_t>((1 + i % types) << 1 | (i % 5 == 0 ? 1 : 0));
    const int day = 1 + (i / 200) % 28;
    const int minute = i % 1440;
    record.stamp = static_cast<std::uint32_t>(((minute / 60 * 100 + minute % 60) << 20) | (240600 + day));
    record.id = static_cast<std::uint32_t>(i + 1);
    std::string title;
    for (int w = 0; w < 4; ++w) title += words[(i * 7 + w * 3) % 15];
    title += std::to_string(i);
    std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title - 1));
  }
  return records;
}

void BM_BuildNewsRows(benchmark::State& state) {
  const std::vector<NewsRecord> records = MakeRecords();
  zuvo::views::NewsListQuery query;
  query.zoneOffset = 1;
  if (state.range(0) != 0) query.keywords = kKeywords;
  std::vector<zuvo::views::NewsRow> rows;
  for (auto _ : state) {
    zuvo::views::BuildNewsRows(records.data(), kRecords, query, &rows);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_BuildNewsRows)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

struct Scene {
  benchsupport::BenchInstall install{"zuvo-newsbench"};
  TMultiViewMain* page = nullptr;
  std::vector<TMsgFormView*> views;

  Scene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    // Type 1 with one branch of the ten keywords.
    std::string branch = "金属";
    for (const std::string& keyword : kKeywords) branch += "," + keyword;
    WritePrivateProfileStringA("NEWSTYPE", "Filter", "255,0,0,0", "..\\CFG\\NewsType.INI");
    WritePrivateProfileStringA("NEWSTYPE", "ID1", "财经", "..\\CFG\\NewsType.INI");
    WritePrivateProfileStringA("NEWSTYPE", "ID1_BRANCH1", branch.c_str(), "..\\CFG\\NewsType.INI");
    zuvo::views::LoadNewsTypes();

    NewsIndex.Discard();
    NewsIndex.Load();
    const std::vector<NewsRecord> records = MakeRecords(1);
    NewsIndex.Grow(kRecords);
    for (const NewsRecord& record : records) NewsIndex.Insert(record, false);

    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1200, 800);
    page->Show();
    for (int i = 0; i < kViews; ++i) {
      auto* view = static_cast<TMsgFormView*>(zuvo::views::MakeNewsView(page, nullptr, nullptr, nullptr, nullptr));
      view->SetBounds((i % 2) * 600, (i / 2) * 400, 600, 400);
      view->InitView();
      views.push_back(view);
    }
    zuvo::platform::ProcessPendingMessages();
  }
  ~Scene() {
    std::vector<std::pair<EArray<VIEW_ATTR_12>*, MVCDATA_12*>> made;
    for (TMsgFormView* view : views) made.emplace_back(view->history, view->viewData);
    TComponent::Free(page);
    for (auto& [history, data] : made) {
      delete history;
      delete data;
    }
    zuvo::platform::ProcessPendingMessages();
    zuvo::views::FreeNewsTypes();
    NewsIndex.Discard();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// One view's list build, repainted. Argument: 0 all types without a branch, 10 type 1 with its
// branch of 10 keywords.
void BM_BuildNewsList(benchmark::State& state) {
  Scene& scene = TheScene();
  TMsgFormView* view = scene.views[0];
  if (state.range(0) != 0) {
    view->SearchPageTab->SetActiveTabItem(1);
    view->BranchPageTab->SetActiveTabItem(1);
  } else {
    view->SearchPageTab->SetActiveTabItem(0);
  }
  for (auto _ : state) {
    view->BuildNewsList();
    RedrawWindow(view->NewsList->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    zuvo::platform::ProcessPendingMessages();
  }
  state.counters["rows"] = static_cast<double>(view->NewsLineCount());
}
BENCHMARK(BM_BuildNewsList)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

// A news list arrives: every news view of the page refreshes, as the main window has them.
void BM_NewsArrivalFourViews(benchmark::State& state) {
  Scene& scene = TheScene();
  for (TMsgFormView* view : scene.views) view->SearchPageTab->SetActiveTabItem(0);
  for (auto _ : state) {
    for (TMsgFormView* view : scene.views) view->RefreshNewsList();
    zuvo::platform::ProcessPendingMessages();
  }
}
BENCHMARK(BM_NewsArrivalFourViews)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
