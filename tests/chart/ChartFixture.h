// A small market and a page window for the chart base's tests, with one test chart of each kind
// built on DrawView<>:
// - market 0 "SH" (kind 1): shares 600000 浦发银行, 600001 邯郸钢铁 in category 0, and the
//   indexes 000001 上证指数, 000002 A股指数 in category 1, an index category;
// - market 1 "SHF" (kind 2): futures CU01 沪铜, AL01 沪铝;
// - market 2 "HK" (kind 6, broker queues): 00001 长实;
// - a preset block 预设 and the user blocks 自选 and 空, the user directory at ..\user\.
// TestTrend (kind 4097) and TestKLine (kind 4098) note the chart slots and notifications they
// receive; everything else is the base's.
#pragma once

#include "chart/Dview.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "shell/FakeShellHost.h"
#include "shell/NavList.h"
#include "shell/PageFileWriter.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "shell/ShellHost.h"
#include "shell/TestPage.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace charttest {

struct Notification {
  int code;
  STKPTR instrument;
  int arg;
};

// What a test chart notes besides the base's work.
struct ChartLog {
  std::vector<std::string> calls;
  std::vector<Notification> notifications;
};

template <class Surface>
class TestChart : public zuvo::chart::DrawView<Surface> {
 public:
  using Base = zuvo::chart::DrawView<Surface>;
  TestChart(ViewKind kind, TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
            EArray<VIEW_ATTR_12>* history, PageNode* node)
      : Base(kind, owner, source, data, history, node) {}

  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override {
    log.notifications.push_back({code, instrument, arg});
    if (code == VN_SHOWINSTRUMENT) this->attr.instrument = instrument;
    return Base::ViewNotify(code, instrument, arg, extra);
  }
  void InfoPanelToggled() override { log.calls.push_back("InfoPanelToggled"); }
  void ViewKeyCommand(int commandId) override { log.calls.push_back("ViewKeyCommand " + std::to_string(commandId)); }
  void RefreshView() override { log.calls.push_back("RefreshView"); }
  void ReloadData() override { log.calls.push_back("ReloadData"); }
  void ViewPrint() override {
    log.calls.push_back("ViewPrint");
    Base::ViewPrint();
  }

  ChartLog log;
};

class TestTrend final : public TestChart<TRendForm> {
 public:
  static constexpr ViewKind kKind = VIEW_TREND;
  TestTrend(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
            EArray<VIEW_ATTR_12>* history = nullptr, PageNode* node = nullptr)
      : TestChart(VIEW_TREND, owner, source, data, history, node) {}
  const char* ClassName() const override { return "TRendForm"; }
  void N16Click(TObject*) override { log.calls.push_back("N16Click"); }
  void FormKeyDown(TObject*, WORD& key, TShiftState) override { log.calls.push_back("FormKeyDown " + std::to_string(key)); }
  void ShowHistoryDay(std::uint32_t) override {}
};

class TestKLine final : public TestChart<TTechForm> {
 public:
  static constexpr ViewKind kKind = VIEW_KLINE;
  TestKLine(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
            EArray<VIEW_ATTR_12>* history = nullptr, PageNode* node = nullptr)
      : TestChart(VIEW_KLINE, owner, source, data, history, node) {}
  const char* ClassName() const override { return "TTechForm"; }
  void ChangePeriod(int) override {}
  void CheckPeriodItems() override {}
  void SetZoomLevel(int) override {}
  void RefreshBars() override {}
  void AttachIndicator(const char*, int) override {}
  void FormKeyDown(TObject*, WORD& key, TShiftState) override { log.calls.push_back("FormKeyDown " + std::to_string(key)); }
  void DeleteAllLines() override {}
  void N29Click(TObject*) override {}
  void N20Click(TObject*) override {}
  void NLineClick(TObject*) override {}
  void N25Click(TObject*) override {}
  void N30Click(TObject*) override {}
  void N37Click(TObject*) override {}
  void N39Click(TObject*) override {}
  void N3Click(TObject*) override {}
  void R3Click(TObject*) override {}
  void R1Click(TObject*) override {}
  void V1Click(TObject*) override {}
  const IChartIndicator* PaneIndicator(int) const override { return nullptr; }
  double PaneRatio(int) const override { return 0; }
  int OverlayCount() const override { return 0; }
  ChartOverlay OverlayAt(int) const override { return {}; }
};

// The view factory's makers of the test charts.
inline TChildView* MakeTestTrend(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                                 EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TestTrend(owner, source, data, history, node);
}
inline TChildView* MakeTestKLine(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                                 EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TestKLine(owner, source, data, history, node);
}

// Records the block notifications the views would receive.
class RecordingHost : public shelltest::FakeShellHost {
 public:
  void NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t) override {
    notified.push_back({code, instrument, arg});
  }
  void ClearLinkCheck() override { ++linkChecksCleared; }
  std::vector<Notification> notified;
  int linkChecksCleared = 0;
};

// The recording host that counts the real-time subscription rebuilds it is asked for.
class ResubscribeCountingHost final : public RecordingHost {
 public:
  void PostResubscribe() override { ++resubscribes; }
  int resubscribes = 0;
};

// The recording host whose main window is a given window.
class MainWindowHost final : public RecordingHost {
 public:
  HWND MainWindowHandle() override { return window; }
  HWND window = nullptr;
};

class ChartFixture : public ::testing::Test {
 protected:
  static constexpr int kSh = 0;
  static constexpr int kShf = 1;
  static constexpr int kHk = 2;

  void SetUp() override {
    std::memcpy(savedUserDir, UserDir, sizeof savedUserDir);
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    zuvo::platform::profile::ClearCache();
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors);

    MarketRecord sh = markettest::MakeRecord("SH", 1, 16, 2, "sh");
    sh.categories[1].noDepth = 1;
    markets.Add(kSh, sh,
                {markettest::MakeInstrument("600000", 0, "浦发银行"), markettest::MakeInstrument("600001", 0, "邯郸钢铁"),
                 markettest::MakeInstrument("000001", 1, "上证指数"), markettest::MakeInstrument("000002", 1, "A股指数")});
    markets.Add(kShf, markettest::MakeRecord("SHF", 2, 16, 1, "shf"),
                {markettest::MakeInstrument("CU01", 0, "沪铜"), markettest::MakeInstrument("AL01", 0, "沪铝")});
    markets.Add(kHk, markettest::MakeRecord("HK", 6, 16, 1, "hk"), {markettest::MakeInstrument("00001", 0, "长实")});

    testsupport::WriteBytes(install.cfg() / "blocks.ini", "[FileInfo]\r\nVersion=1\r\n\r\n[预设]\r\nI1=SHF AL01\r\n");
    testsupport::WriteBytes(install.user() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SH 600001\r\n\r\n[空]\r\n");
    RebuildBlocks();
    user = FindBlockByName("自选");
    empty = FindBlockByName("空");
    preset = FindBlockByName("预设");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(preset, nullptr);

    previousHost = SetShellHost(&host);
    previousTrendMaker = RegisterViewFactory(VIEW_TREND, &MakeTestTrend);
    previousKLineMaker = RegisterViewFactory(VIEW_KLINE, &MakeTestKLine);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1000, 700);
    page->Show();
    liveLists = navlist::LiveCount();
  }

  void TearDown() override {
    // Cells of the page's tree go with their node; cells made here alone go with FreeTestPage.
    if (page->Root() != nullptr) page->FreeNode(page->Root());
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(navlist::LiveCount(), liveLists) << "a chart kept or lost a browse list reference";
    RegisterViewFactory(VIEW_TREND, previousTrendMaker);
    RegisterViewFactory(VIEW_KLINE, previousKLineMaker);
    SetShellHost(previousHost);
    ClearBlocks();
    std::copy(std::begin(savedColors), std::end(savedColors), ColorTable);
    std::memcpy(UserDir, savedUserDir, sizeof savedUserDir);
    zuvo::platform::profile::ClearCache();
  }

  static STKPTR Sh(int index) { return STKPTR(kSh, 0, static_cast<unsigned short>(index)); }
  static STKPTR Shf(int index) { return STKPTR(kShf, 0, static_cast<unsigned short>(index)); }
  static STKPTR Hk(int index) { return STKPTR(kHk, 0, static_cast<unsigned short>(index)); }

  // The view data a chart's cell would hold: side panel shown or not, the given property flags.
  static MVCDATA_12* ViewData(bool sidePanel, std::uint32_t properties = 0) {
    auto* data = new MVCDATA_12();
    data->sidePanelShown = sidePanel ? 1 : 0;
    data->propertyFlags = properties;
    return data;
  }

  // A chart of the instrument in a cell of the page, `width` x `height`, initialised as the page
  // window does (InitView once). The page frees it with its view data.
  template <class Chart>
  Chart* Make(STKPTR instrument, bool sidePanel = true, int width = 800, int height = 600, std::uint32_t properties = 0,
              VIEW_ATTR_12* given = nullptr) {
    VIEW_ATTR_12 own;
    DefaultViewAttr(Chart::kKind, &own);
    own.instrument = instrument;
    VIEW_ATTR_12* source = given != nullptr ? given : &own;
    auto* chart = new Chart(page, source, ViewData(sidePanel, properties));
    chart->SetBounds(0, 0, width, height);
    chart->InitView();
    chart->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    return chart;
  }

  // Opens a one-cell page holding a chart of `kind` (made by the view factory, so through the
  // page window as in the program) and gives the cell's view.
  TMultiViewChild* OpenChartPage(ViewKind kind, STKPTR instrument, bool sidePanel = true) {
    VIEW_ATTR_12 attr;
    DefaultViewAttr(kind, &attr);
    attr.instrument = instrument;
    MVCDATA_12 data;
    data.sidePanelShown = sidePanel ? 1 : 0;
    const std::string path = (install.user() / "chart.ppg").string();
    testsupport::WriteBytes(path, pagetest::PageFileBytes(12, *pagetest::Leaf(pagetest::AttrRecord(12, attr),
                                                                               pagetest::DataRecord(12, data))));
    page->OpenPage(path, PAGE_OPEN_FILE);
    zuvo::platform::ProcessPendingMessages();
    return page->cells.GetSize() == 1 ? page->cells[0] : nullptr;
  }

  // Frees a chart made here with what its cell made or was given.
  static void Free(TMultiViewChild* chart) {
    EArray<VIEW_ATTR_12>* history = chart->history;
    MVCDATA_12* data = chart->viewData;
    TComponent::Free(chart);
    delete history;
    delete data;
  }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  RecordingHost host;
  IShellHost* previousHost = nullptr;
  ViewMaker previousTrendMaker = nullptr;
  ViewMaker previousKLineMaker = nullptr;
  TMultiViewMain* page = nullptr;
  BlockRecord* user = nullptr;
  BlockRecord* empty = nullptr;
  BlockRecord* preset = nullptr;
  int liveLists = 0;
  COLORREF savedColors[kColorCount] = {};
  char savedUserDir[kUserDirSize] = {};
};

}  // namespace charttest
