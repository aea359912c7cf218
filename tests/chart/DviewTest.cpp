// The chart base: the side panel's rule and the command strip's place, the crosshair, adding to
// a user block, the browse list and the series at close, the view menu, hot-key captions, the
// broker queue on quotes, and the shell's calls on a chart of each kind.
#include "chart/ChartFixture.h"

#include "data/DataAgent.h"
#include "data/FakeRequestClient.h"
#include "data/HotKeys.h"
#include "data/IRequestClient.h"
#include "data/Messages.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"
#include "shell/ViewState.h"
#include "chart/Selstock.h"
#include "platform/forms/Form.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using charttest::ChartFixture;
using charttest::TestKLine;
using charttest::TestTrend;
using zuvo::chart::ChartViewBase;

class ChartBaseTest : public ChartFixture {};

std::vector<COLORREF> Snapshot(HWND window, int width, int height) {
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(window);
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

TEST_F(ChartBaseTest, SidePanelNeedsMoreThanAHundredPixelsOfChartBesideIt) {
  struct Case {
    const char* name;
    int extra;        // client width - panel width
    bool shown;
  };
  const Case cases[] = {{"exactly 100 wider hides", 100, false}, {"101 wider shows", 101, true}, {"much wider", 400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* chart = Make<TestTrend>(Sh(0), true, 900, 500);
    const int panel = chart->Panel1->Width();
    chart->SetBounds(0, 0, panel + c.extra, 500);
    chart->FormResize(chart);
    EXPECT_EQ(chart->Panel1->Visible(), c.shown);
    EXPECT_TRUE(chart->SidePanelShown()) << "the user's choice is kept";
    // Growing again brings the panel back by itself.
    chart->SetBounds(0, 0, panel + 300, 500);
    chart->FormResize(chart);
    EXPECT_TRUE(chart->Panel1->Visible());
    Free(chart);
  }
}

TEST_F(ChartBaseTest, InformationWindowTogglesThePanelAndTheStripReturnsToItsPlace) {
  for (std::uint32_t properties : {0u, zuvo::chart::kPropertyPanelLeft}) {
    SCOPED_TRACE(properties != 0 ? "panel at the left" : "panel at the right");
    auto* chart = Make<TestKLine>(Sh(0), true, 900, 500, properties);
    ASSERT_NE(chart->commandStrip, nullptr);
    chart->FormResize(chart);
    EXPECT_EQ(chart->Panel1->Align(), properties != 0 ? alLeft : alRight);
    RECT first{};
    GetWindowRect(chart->commandStrip->handle, &first);
    const int cellButtons = chart->cmdBox != nullptr ? chart->cmdBox->Count() : 0;
    const int expectedX = properties != 0 ? chart->ClientWidth() - 17 * (cellButtons + 2) - 3
                                          : chart->Panel1->Left() - 17 * 2 - 1;
    POINT origin{0, 0};
    ClientToScreen(chart->Handle(), &origin);
    EXPECT_EQ(first.left - origin.x, expectedX);
    EXPECT_EQ(first.top - origin.y, 1);

    chart->N5Click(nullptr);
    EXPECT_FALSE(chart->Panel1->Visible());
    EXPECT_FALSE(chart->SidePanelShown());
    RECT hidden{};
    GetWindowRect(chart->commandStrip->handle, &hidden);
    EXPECT_EQ(hidden.left - origin.x, chart->ClientWidth() - 17 * (cellButtons + 2) - 3);
    chart->N5Click(nullptr);
    RECT again{};
    GetWindowRect(chart->commandStrip->handle, &again);
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.top, first.top);
    EXPECT_TRUE(chart->Panel1->Visible());
    EXPECT_EQ(chart->log.calls, (std::vector<std::string>{"InfoPanelToggled", "InfoPanelToggled"}));
    Free(chart);
  }
}

TEST_F(ChartBaseTest, CrosshairDrawnTwiceLeavesTheImageAsItWas) {
  ColorTable[15] = RGB(200, 200, 0);   // COLOR16
  auto* chart = Make<TestTrend>(Sh(0), false, 400, 300);
  chart->Repaint();
  ASSERT_TRUE(chart->HandleAllocated());
  EXPECT_EQ(chart->chartRect.right, 400);
  EXPECT_EQ(chart->chartRect.bottom, 300);
  const auto before = Snapshot(chart->Handle(), 400, 300);
  chart->DrawCrosshair(100, 120, false);
  const auto drawn = Snapshot(chart->Handle(), 400, 300);
  EXPECT_NE(drawn, before);
  HDC dc = GetDC(chart->Handle());
  const COLORREF background = GetPixel(dc, 5, 5);
  EXPECT_NE(GetPixel(dc, 5, 120), background) << "the horizontal line spans the chart";
  EXPECT_NE(GetPixel(dc, 100, 5), background) << "the vertical line spans the chart";
  ReleaseDC(chart->Handle(), dc);
  // Moving erases the old lines; drawing at the same point again erases the new ones.
  chart->DrawCrosshair(200, 50, false);
  chart->DrawCrosshair(200, 50, true);
  EXPECT_EQ(Snapshot(chart->Handle(), 400, 300), before);
  // A point outside the chart draws nothing and is remembered.
  chart->DrawCrosshair(-5, 50, false);
  EXPECT_EQ(Snapshot(chart->Handle(), 400, 300), before);
  EXPECT_EQ(chart->crosshair.x, -5);
  Free(chart);
}

TEST_F(ChartBaseTest, AddingToAUserBlockTwiceKeepsOneMemberAndNotifiesBothTimes) {
  auto* chart = Make<TestKLine>(Sh(0));
  const int before = user->memberCount;
  chart->AddToBlock(user->id);
  chart->AddToBlock(user->id);
  EXPECT_EQ(user->memberCount, before + 1);
  ASSERT_EQ(host.notified.size(), 2u);
  for (const auto& n : host.notified) {
    EXPECT_EQ(n.code, VN_BLOCKCHANGED);
    EXPECT_EQ(n.arg, user->id);
  }
  const std::string saved = testsupport::ReadBytes(install.user() / "blocks.ini");
  EXPECT_NE(saved.find("SH 600000"), std::string::npos) << saved;
  Free(chart);
}

TEST_F(ChartBaseTest, AddingToABlockThatIsNotAUserBlockChangesNothing) {
  auto* chart = Make<TestKLine>(Sh(0));
  const int presetMembers = preset->memberCount;
  for (int id : {-1, 512, 70000, static_cast<int>(preset->id)}) {
    SCOPED_TRACE(id);
    chart->AddToBlock(id);
  }
  EXPECT_EQ(preset->memberCount, presetMembers);
  EXPECT_TRUE(host.notified.empty());
  Free(chart);
}

TEST_F(ChartBaseTest, BrowseListMovesToTheChartAndIsReleasedAtClose) {
  const STKPTR items[3] = {Sh(0), Sh(1), Shf(0)};
  const std::uint32_t id = navlist::Create(items, 3);
  VIEW_ATTR_12 source;
  DefaultViewAttr(VIEW_TREND, &source);
  source.instrument = Sh(1);
  source.SetNavListId(id);
  source.SetNavPosition(1);
  auto* chart = Make<TestTrend>(Sh(1), true, 800, 600, 0, &source);
  EXPECT_EQ(chart->navListId, id);
  EXPECT_EQ(chart->navPosition, 1);
  EXPECT_EQ(source.NavListId(), 0u) << "the record that carried the list forgets it";
  EXPECT_EQ(chart->attr.NavListId(), 0u);
  EXPECT_NE(navlist::Resolve(id), nullptr);
  TCloseAction action = caNone;
  chart->FormClose(chart, action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(navlist::Resolve(id), nullptr);
  EXPECT_EQ(chart->commandStrip, nullptr);
  Free(chart);
}

TEST_F(ChartBaseTest, CloseUnsubscribesEverySeriesAndAcceptsNone) {
  auto* chart = Make<TestTrend>(Sh(0));
  chart->minutesSeries = SubscribeAgent(Sh(0), kAgentMinutes, 0, chart->Handle());
  chart->allTradesSeries = SubscribeAgent(Sh(0), kAgentTicks, 0, chart->Handle());
  ASSERT_GE(chart->minutesSeries, 0);
  ASSERT_GE(chart->allTradesSeries, 0);
  const int minutes = chart->minutesSeries;
  const int trades = chart->allTradesSeries;
  TCloseAction action = caNone;
  chart->FormClose(chart, action);
  EXPECT_EQ(chart->minutesSeries, -1);
  EXPECT_EQ(chart->allTradesSeries, -1);
  EXPECT_EQ(chart->newestTradesSeries, -1);
  for (int series : {minutes, trades}) {
    const CDataAgent* agent = GetAgent(series);
    EXPECT_TRUE(agent == nullptr || agent->windowCount == 0) << "left subscribed to series " << series;
  }
  Free(chart);
}

TEST_F(ChartBaseTest, ViewMenuFollowsTheInstrument) {
  auto* chart = Make<TestTrend>(Sh(2));   // an index
  chart->PopupMenu1Popup(nullptr);
  EXPECT_FALSE(chart->Tickfm->Visible()) << "no flash chart for an index";
  EXPECT_FALSE(chart->showbroker->Visible());
  std::vector<std::string> blocks;
  for (int i = 0; i < chart->AddBk->Count(); ++i) blocks.push_back(chart->AddBk->Items(i)->Caption());
  EXPECT_EQ(blocks, (std::vector<std::string>{"自选", "空"}));
  chart->ViewNotify(VN_SHOWINSTRUMENT, Hk(0), kHk, 0);
  chart->PopupMenu1Popup(nullptr);
  EXPECT_TRUE(chart->Tickfm->Visible());
  EXPECT_TRUE(chart->showbroker->Visible()) << "broker queues in a kind-6 market";
  // A user block's item adds to that block.
  chart->AddBk->Items(1)->Click();
  EXPECT_EQ(empty->memberCount, 1);
  Free(chart);
}

TEST_F(ChartBaseTest, MenuItemsReachTheChartAndThePageWindow) {
  auto* chart = dynamic_cast<TestKLine*>(OpenChartPage(VIEW_KLINE, Sh(0)));
  ASSERT_NE(chart, nullptr);
  chart->Detailfm->Click();
  chart->Barfm->Click();
  EXPECT_EQ(chart->log.calls, (std::vector<std::string>{"ViewKeyCommand 28", "ViewKeyCommand 30"}));
  chart->linkFlag = true;
  chart->NSync->Click();
  EXPECT_FALSE(chart->linkFlag);
  EXPECT_EQ(host.linkChecksCleared, 1);
  chart->NSync->Click();
  EXPECT_TRUE(chart->linkFlag);
  EXPECT_EQ(host.linkChecksCleared, 1);
  // 分时图 posts the cell command with the view; the page window turns the cell into a trend.
  chart->Minfm->Click();
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0]->attr.kind, VIEW_TREND);
}

TEST_F(ChartBaseTest, PostedCellCommandOfAChartReplacedBeforeItsTurnIsIgnored) {
  auto* chart = dynamic_cast<TestTrend*>(OpenChartPage(VIEW_TREND, Sh(0)));
  ASSERT_NE(chart, nullptr);
  chart->Repfm->Click();   // posted with the view, taken on the page window's turn
  // Before that turn the cell switches to a K-line chart: the trend is freed.
  VIEW_ATTR_12 kline;
  DefaultViewAttr(VIEW_KLINE, &kline);
  kline.instrument = Sh(0);
  ASSERT_NE(page->ChangeCellView(chart->node, &kline, 1), nullptr);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0]->attr.kind, VIEW_KLINE) << "the freed trend's 报价画面 must not act";
}

TEST_F(ChartBaseTest, HotKeyCaptionsFollowTheTable) {
  auto* chart = Make<TestKLine>(Sh(0));
  HotKeyRecord saved[kHotKeyTableSize];
  std::copy(std::begin(HotKeyTable), std::end(HotKeyTable), saved);
  ParseHotKey(&HotKeyTable[0], "9");
  HotKeyTable[80].keyMask = 0;
  HotKeyTable[80].typedKeys[0] = '\0';
  chart->ViewUpdateHotKeys();
  EXPECT_EQ(chart->Tickfm->Caption().rfind("闪电图        ", 0), 0u);
  EXPECT_NE(chart->Tickfm->Caption().find('9'), std::string::npos);
  EXPECT_EQ(chart->A2->Caption(), "加入预警(&A)") << "no key: the plain caption";
  std::copy(std::begin(saved), std::end(saved), HotKeyTable);
  Free(chart);
}

TEST_F(ChartBaseTest, QuoteOfABrokerQueueInstrumentAsksForTheQueueAgain) {
  RequestClientOwner owner;
  auto* client = owner.Install(std::make_unique<FakeRequestClient>());
  auto* chart = Make<TestTrend>(Hk(0));
  EXPECT_EQ(chart->ViewNotify(VN_QUOTE, Hk(0), 0, 0), 1);
  EXPECT_EQ(chart->ViewNotify(VN_QUOTE, Sh(0), 0, 0), 1);   // another instrument
  EXPECT_EQ(chart->ViewNotify(VN_TIMER, Hk(0), 0, 0), 1);
  EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 1);
  Free(chart);
  auto* futures = Make<TestTrend>(Shf(0));
  futures->ViewNotify(VN_QUOTE, Shf(0), 0, 0);
  EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 1) << "only kind-6 markets have broker queues";
  Free(futures);
}

TEST_F(ChartBaseTest, SidePanelWidthHoldsTheFiveFuturesColumnsAndTheScrollBar) {
  // w0 7, wc 12: (36+7) + (42+7) + 2 (35+7) + 24 + 7 + 20
  EXPECT_EQ(zuvo::chart::SidePanelWidth(7, 12), 43 + 49 + 84 + 24 + 7 + 20);
  // Wide label characters take over.
  EXPECT_EQ(zuvo::chart::SidePanelWidth(5, 20), (60 + 5) + (40 + 5) + 2 * (40 + 5) + 40 + 5 + 20);
}

}  // namespace

namespace {

// What the main window and the page window call of a chart, through the shell's surfaces, on a
// chart of each kind that the page window made.
template <class Chart>
void DriveThroughTheShell(BlockRecord* userBlock, TMultiViewChild* cell) {
  auto* chart = dynamic_cast<Chart*>(cell);
  ASSERT_NE(chart, nullptr);
  auto* surface = dynamic_cast<TDrawView*>(cell);
  ASSERT_NE(surface, nullptr);
  // 信息窗口, 数据刷新, reconnect, the chart keys, the reply of code 102.
  surface->N5Click(nullptr);
  EXPECT_FALSE(surface->SidePanelShown());
  surface->ReloadData();
  surface->RefreshView();
  surface->ViewKeyCommand(29);
  surface->RepaintSideTradeGrid();
  EXPECT_EQ(chart->log.calls,
            (std::vector<std::string>{"InfoPanelToggled", "ReloadData", "RefreshView", "ViewKeyCommand 29"}));
  // The page writer stores the side panel's state.
  SaveViewState(cell);
  EXPECT_EQ(cell->viewData->sidePanelShown, 0);
  surface->N5Click(nullptr);
  SaveViewState(cell);
  EXPECT_EQ(cell->viewData->sidePanelShown, 1);
  // The view's right arrow reaches the chart's key handler through the page window.
  chart->log.calls.clear();
  ASSERT_NE(chart->commandStrip, nullptr);
  SendMessageA(chart->commandStrip->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(17 + 3, 5));
  SendMessageA(chart->commandStrip->handle, WM_LBUTTONUP, 0, MAKELPARAM(17 + 3, 5));
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(chart->log.calls, (std::vector<std::string>{"FormKeyDown " + std::to_string(VK_RIGHT)}));
  // 加入自选 through the surface.
  surface->AddToBlock(userBlock->id);
  EXPECT_EQ(userBlock->memberCount, 1);
}

class ChartShellCallsTest : public ChartFixture {};

TEST_F(ChartShellCallsTest, TrendViewOnTheBaseTakesTheShellsCalls) {
  DriveThroughTheShell<TestTrend>(empty, OpenChartPage(VIEW_TREND, Sh(0)));
}

TEST_F(ChartShellCallsTest, KLineChartOnTheBaseTakesTheShellsCalls) {
  DriveThroughTheShell<TestKLine>(empty, OpenChartPage(VIEW_KLINE, Shf(0)));
}

}  // namespace

namespace {

// 变更商品: the picker opens on the chart's market, and the instrument chosen is shown.
TEST_F(ChartBaseTest, ChangeInstrumentShowsThePickersChoice) {
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  auto* chart = Make<TestKLine>(Sh(0));
  runner->Add("SelStockDlg", [](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    EXPECT_EQ(picker.Mode(), 0);
    EXPECT_EQ(picker.ListBox2->ItemIndex(), ChartFixture::kShf);
    picker.ListBox2->SetItemIndex(ChartFixture::kShf);
    picker.ListBox2Click(nullptr);
    picker.ListBox1->SetItemIndex(1);
    picker.ListBox1Click(nullptr);
    picker.Button1Click(nullptr);
  });
  chart->ViewNotify(VN_SHOWINSTRUMENT, Shf(0), kShf, 0);
  chart->N2->Click();
  EXPECT_EQ(chart->attr.instrument, Shf(1));
  EXPECT_EQ(chart->log.notifications.back().code, VN_SHOWINSTRUMENT);
  EXPECT_EQ(chart->log.notifications.back().arg, kShf);
  // Cancel leaves the chart as it was.
  runner->Add("SelStockDlg", [](TForm& form) { static_cast<TSelStockDlg&>(form).SetModalResult(mrCancel); });
  chart->N2->Click();
  EXPECT_EQ(chart->attr.instrument, Shf(1));
  Free(chart);
}

}  // namespace
