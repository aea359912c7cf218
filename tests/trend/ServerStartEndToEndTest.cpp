// The default page the install ships (a quote list of the first system block over a trend and a
// K-line of its first instrument, the composite index, and a news view), every view the real
// one, in the real main window against a full-size local quote server started just before: the
// index rows, the trend and the K-line get their data from that fresh server by asking alone
// (its warm-up of the day is held back throughout), and the indices' history, which all of it
// needs, was worked out once, before the server's ports opened, never while the page asks.
#include "trend/TrendServerFixture.h"

#include "DefaultPage.h"
#include "MarketModel.h"
#include "ModelUniverse.h"
#include "chart/Techfm.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "formula/IndexManager.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Profile.h"
#include "shell/MainFrame.h"
#include "shell/PageFile.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "views/Msgeform.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;

// UTC seconds of a moment in the markets' time (UTC+8).
std::int64_t At(int year, int month, int day, int hour, int minute) {
  return zuvo::model::UnixFromPacked(MakePackedTime(year, month, day, hour, minute)) - 8 * 3600;
}

class ServerStartEndToEnd : public trendservertest::TrendServerTest {
 protected:
  void SetUp() override {
    TrendServerTest::SetUp();
    previous_.push_back({VIEW_KLINE, RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView)});
    previous_.push_back({VIEW_REPORT, RegisterViewFactory(VIEW_REPORT, &zuvo::views::MakeReportView)});
    previous_.push_back({VIEW_NEWS, RegisterViewFactory(VIEW_NEWS, &zuvo::views::MakeNewsView)});
    CreateIndexManager();
    std::filesystem::copy_file(ZUVO_SYSTEM_INDICATOR_FILE, install_.cfg() / "ZvIndexS.dat",
                               std::filesystem::copy_options::overwrite_existing);
    // A full-size tree written early in the model's history (a short chain of days to work out),
    // in a folder of its own: the terminal's install tree stays the current one.
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvo-fullsize-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tree_ = pattern;
    const std::string command = "\"" + quoteservertest::ToolProgram("sample-market", "sample-market").string() +
                                "\" \"" + tree_.string() + "\" --size full --now " +
                                std::to_string(At(2015, 3, 2, 8, 0)) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void TearDown() override {
    TrendServerTest::TearDown();
    std::error_code ignored;
    if (!tree_.empty()) std::filesystem::remove_all(tree_, ignored);
    DestroyIndexManager();
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) RegisterViewFactory(it->first, it->second);
  }

  // The server over the full-size tree at utc, its warm-up waiting for `warmUp` and its runs of
  // the indices' history counted in runs_; then the markets stored and the main window started
  // on them, as StartFrame does over the sample tree.
  void StartFullSizeFrame(std::int64_t utc, std::shared_future<void> warmUp) {
    SetClock(utc);
    zuvo::quoteserver::ServerConfig config = SampleConfig();
    config.dataDir = tree_;
    config.size = zuvo::model::MarketSize::kFull;
    config.timedPush = false;
    config.beforeWarmUp = [warmUp] { warmUp.wait(); };
    config.beforeIndexHistory = [runs = runs_] { ++*runs; };
    StartServer(config, DrivenTicker());
    if (HasFatalFailure()) return;
    runsAtStart_ = runs_->load();
    Connect();
    OpenFrameOnStoredMarkets();
  }

  // The default page as the install ships it, opened as the program opens it, laid out at
  // 1280 x 900 with every view initialised.
  bool OpenDefaultPage() {
    WritePrivateProfileStringA("PARAMETER", "SysBlocks", Table(0)->record.name, "..\\CFG\\SETTING.INI");
    PageModel model;
    std::string error;
    if (!zuvo::tools::BuildDefaultPage(model, error)) return Failed("the default page: " + error);
    const std::string bytes = BuildPageFile(model, model.name);
    if (!zuvo::platform::files::AtomicReplace("..\\cfg\\Default.ppg", bytes.data(), bytes.size())) {
      return Failed("the default page was not written");
    }
    frame_->ReplacePageWindow(PAGE_OPEN_DEFAULT);
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return Failed("no page");
    frame_->Show();
    frame_->SetBounds(0, 0, 1280, 1000);
    page->SetBounds(0, 0, 1280, 900);
    page->LayoutPage();
    return Pump([&] {
      for (int i = 0; i < page->cells.GetSize(); ++i) {
        if (!page->cells[i]->initialised) return false;
      }
      return true;
    }) || Failed("the page's views were not initialised in time");
  }
  static bool Failed(const std::string& what) {
    ADD_FAILURE() << what;
    return false;
  }
  template <typename View>
  View* CellOf(ViewKind kind) {
    TMultiViewMain* page = frame_->PageWindow();
    for (int i = 0; i < page->cells.GetSize(); ++i) {
      if (page->cells[i]->attr.kind == kind) return dynamic_cast<View*>(page->cells[i]);
    }
    ADD_FAILURE() << "the page has no view of kind " << kind;
    return nullptr;
  }

  std::filesystem::path tree_;
  std::shared_ptr<std::atomic<int>> runs_ = std::make_shared<std::atomic<int>>(0);
  int runsAtStart_ = 0;

 private:
  std::vector<std::pair<ViewKind, ViewMaker>> previous_;
};

TEST_F(ServerStartEndToEnd, TheDefaultPageHasItsIndexDataFromAFreshlyStartedServer) {
  const std::int64_t now = At(2015, 12, 1, 10, 30);   // a Tuesday, in the session
  // The warm-up of the served day waits until the test ends (the promise going out of scope).
  std::promise<void> warmUp;
  StartFullSizeFrame(now, warmUp.get_future().share());
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(runsAtStart_, 1) << "the indices' history is worked out before the ports open";

  ASSERT_TRUE(OpenDefaultPage());
  auto* list = CellOf<TReportView>(VIEW_REPORT);
  auto* trend = CellOf<zuvo::trend::TDynForm>(VIEW_TREND);
  auto* kline = CellOf<TTechFormView>(VIEW_KLINE);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(trend, nullptr);
  ASSERT_NE(kline, nullptr);
  const int composite = Index(0, "000001");
  ASSERT_EQ(list->RowInstrument(0).index, composite) << "the quote list starts with the indices";
  ASSERT_EQ(trend->attr.instrument.index, composite);
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());

  std::string error;
  const auto model = zuvo::model::MarketModel::Load(tree_, 1, &error, zuvo::model::MarketSize::kFull, now);
  ASSERT_NE(model, nullptr) << error;
  // The index rows of the quote list: the server's quotes of the indices.
  std::vector<int> indexRows;
  for (int row = 0; row < list->RowCount() && row < 6; ++row) {
    const STKPTR instrument = list->RowInstrument(row);
    if (instrument.market == 0 && !model->IndexMembers(0, instrument.index).empty()) indexRows.push_back(instrument.index);
  }
  ASSERT_GE(indexRows.size(), 3u);
  ASSERT_TRUE(Pump([&] {
    for (const int index : indexRows) {
      if (Table(0)->quotes[index].last == 0) return false;
    }
    return true;
  })) << "the index rows get their quotes";
  for (const int index : indexRows) {
    const QuoteRecord expected = model->Quote(0, index, now);
    EXPECT_EQ(Table(0)->quotes[index].last, expected.last) << model->Instrument(0, index)->code;
    EXPECT_EQ(Table(0)->quotes[index].prevClose, expected.prevClose) << model->Instrument(0, index)->code;
  }
  // The trend and the K-line of the composite index.
  ASSERT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0; })) << "the trend gets its minutes";
  ASSERT_TRUE(Pump([&] { return kline->barCount > 0 && kline->loadPercent == 100; })) << "the K-line gets its bars";
  const std::vector<ChartBar> bars = model->HistoryBars(0, composite, kBarFileDay, now);
  ASSERT_FALSE(bars.empty());
  const ChartBar* shown = nullptr;
  for (std::uint32_t i = 0; i < kline->barCount; ++i) {
    if (PackedDate(kline->bars[i].time) == PackedDate(bars.back().time)) shown = &kline->bars[i];
  }
  ASSERT_NE(shown, nullptr) << "the K-line shows the last closed day";
  EXPECT_EQ(shown->close, bars.back().close);
  EXPECT_EQ(runs_->load(), runsAtStart_) << "no history worked out while the page asked";
}

}  // namespace
