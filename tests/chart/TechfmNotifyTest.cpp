// The K-line chart's window procedure, its view notifications and its colour settings: the
// window procedure's messages as a table, every notification code and sub-code as one table,
// another instrument shown with the browse list it came with, the colour scheme applied to the
// data window, the indicator lines and the overlays, the tooltip hidden when the mouse leaves,
// and the instrument change against the local quote server.
#include "chart/KLineFixture.h"
#include "shell/CommandsTestFixture.h"
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/forms/Form.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/InfoLinkSurface.h"
#include "shell/MainFrame.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewFactory.h"
#include "shell/ViewTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using klinetest::KLineFixture;
using zuvo::chart::COverlappedStock;
using zuvo::chart::KLineChartSettings;
using zuvo::chart::TTechFormView;

namespace {

// The real chart, noting the calculations it asks for and the key presses that reach its
// window.
class NotedKLine final : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  void CalculateOnChart(CZvIndex* index, bool withChain, bool incremental) override {
    if (index != nullptr)
      calcs.push_back(std::string(index->name) + (withChain ? "+chain" : "") + (incremental ? " inc" : " full"));
    TTechFormView::CalculateOnChart(index, withChain, incremental);
  }
  // Keys are noted and kept from the chart: what a posted key does is the keyboard's business.
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_KEYDOWN || message.Msg == WM_KEYUP) {
      keys.push_back((message.Msg == WM_KEYDOWN ? "down " : "up ") + std::to_string(message.WParam));
      return;
    }
    TTechFormView::WndProc(message);
  }
  std::vector<std::string> calcs;
  std::vector<std::string> keys;
};

// The main window: notes which view asked linked views to follow it, in one log with the
// resubscriptions the host is asked for.
class LinkNotingMainWindow : public TForm {
 public:
  LinkNotingMainWindow() : TForm(nullptr) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgLinkInstrument) {
      links.push_back(message.LParam);
      if (order != nullptr) order->push_back("link");
    }
    TForm::WndProc(message);
  }
  std::vector<LPARAM> links;
  std::vector<std::string>* order = nullptr;
};

class NotifyHost final : public charttest::RecordingHost {
 public:
  HWND MainWindowHandle() override { return window; }
  void PostResubscribe() override {
    ++resubscribes;
    order.push_back("resubscribe");
  }
  HWND window = nullptr;
  int resubscribes = 0;
  std::vector<std::string> order;
};

using klinetest::Define;

WeightRecord BonusOf3Per10(PackedTime date) {
  WeightRecord w{};
  w.date = date;
  w.bonusShares = 30000;   // 3 shares per 10
  return w;
}

class KLineNotify : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    // Definitions the engine compiles, so that the lines exist to be coloured.
    ReplaceIndicators({Define("K", 2, "C;"), Define("MA", 1, "MA_M1_:MA(CLOSE,5);MA_M2_:MA(CLOSE,10);"),
                       Define("VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);"),
                       Define("MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);")});
    std::vector<InstrumentRecord> many;
    for (int i = 0; i < 10; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "S%02d", i);
      many.push_back(markettest::MakeInstrument(code, 0, code));
    }
    markets.Add(kMany, markettest::MakeRecord("MNY", 2, 16, 1, "mny"), many);
    WriteBars("day", "600000.day", klinetest::DailyBars(40, 2024, 3, 1, 1000));
    WriteBars("day", "600001.day", klinetest::DailyBars(40, 2024, 3, 4, 2000));
    SetShellHost(&notifyHost);
    notifyHost.window = mainWindow.Handle();
    mainWindow.order = &notifyHost.order;
  }
  void TearDown() override {
    if (InfoLinkDlg != nullptr) TComponent::Free(InfoLinkDlg);
    SetShellHost(&host);
    KLineFixture::TearDown();
  }

  NotedKLine* Chart(STKPTR instrument, std::initializer_list<const char*> panes = {"K", "VOL"}) {
    NotedKLine* chart = MakeKLineOf<NotedKLine>(instrument, klinetest::PageRecord(panes));
    chart->calcs.clear();
    chart->keys.clear();
    // Its construction asked for a resubscription (MA chained over K).
    notifyHost.resubscribes = 0;
    notifyHost.order.clear();
    return chart;
  }

  static constexpr int kMany = 3;
  static STKPTR Many(int index) { return STKPTR(kMany, 0, static_cast<unsigned short>(index)); }

  LinkNotingMainWindow mainWindow;
  NotifyHost notifyHost;
};

// ---- Window procedure -------------------------------------------------------------------------

TEST_F(KLineNotify, WindowProcedureTakesItsMessagesAndPassesTheRest) {
  NotedKLine* chart = Chart(Sh(0));
  chart->PresentChart(true);
  const HWND own = chart->Handle();
  const HWND child = chart->StringGrid1->Handle();
  const HCURSOR arrow = chart->cursors[0];
  const HCURSOR sizeNs = chart->cursors[4];
  ASSERT_NE(sizeNs, nullptr);
  ASSERT_NE(sizeNs, arrow);

  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::function<void()> setup;
    LRESULT result;
    HCURSOR cursor;         // the cursor shown after
    bool mouseDownRaised;   // the form's mouse handlers saw the message
    bool hoverArmed, hoverTracking;
    POINT hoverPoint, tipPoint;
  };
  const LRESULT kUntouched = 77;
  const POINT none{-1, -1};
  const POINT mouse{300, 200};
  const Case cases[] = {
      {"the cursor over the chart's own window is the current one", WM_SETCURSOR, reinterpret_cast<WPARAM>(own),
       HTCLIENT, [&] { chart->cursorNumber = 4; }, 1, sizeNs, false, false, false, mouse, none},
      {"a cursor number past the table keeps the cursor", WM_SETCURSOR, reinterpret_cast<WPARAM>(own), HTCLIENT,
       [&] { chart->cursorNumber = 8; }, 1, arrow, false, false, false, mouse, none},
      {"over a child window (the side list) the base decides", WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
       HTCLIENT, [&] { chart->cursorNumber = 4; }, 0, arrow, false, false, false, mouse, none},
      {"a double click is the chart's and goes no further", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(300, 200), [] {},
       0, arrow, false, false, false, mouse, none},
      {"a hover while armed is taken once", WM_MOUSEHOVER, 0, MAKELPARAM(300, 200), [&] { chart->hoverArmed = true; },
       0, arrow, false, false, false, mouse, none},
      {"a hover after the flag was consumed does nothing", WM_MOUSEHOVER, 0, MAKELPARAM(300, 200), [] {}, 0, arrow,
       false, false, false, mouse, none},
      {"a leave while tracked forgets the mouse and the tip", WM_MOUSELEAVE, 0, 0,
       [&] {
         chart->hoverTracking = true;
         chart->tipPoint = POINT{290, 190};
       },
       0, arrow, false, false, false, none, none},
      {"a leave without tracking does nothing", WM_MOUSELEAVE, 0, 0, [&] { chart->tipPoint = POINT{290, 190}; }, 0,
       arrow, false, false, false, mouse, POINT{290, 190}},
      {"a live update is the chart's and leaves the result", MsgAgentData, 0, 0,
       [&] { chart->calcs.clear(); }, kUntouched, arrow, false, false, false, mouse, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::SetCursor(arrow);
    chart->hoverArmed = false;
    chart->hoverTracking = false;
    chart->hoverPoint = mouse;
    chart->tipPoint = none;
    bool mouseDown = false;
    chart->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { mouseDown = true; };
    c.setup();
    TMessage message;
    message.Msg = c.message;
    message.WParam = c.wParam;
    message.LParam = c.message == MsgAgentData ? static_cast<LPARAM>(chart->barSeries) : c.lParam;
    message.Result = kUntouched;
    chart->WndProc(message);
    EXPECT_EQ(message.Result, c.result);
    EXPECT_EQ(::GetCursor(), c.cursor);
    EXPECT_EQ(mouseDown, c.mouseDownRaised);
    EXPECT_EQ(chart->hoverArmed, c.hoverArmed);
    EXPECT_EQ(chart->hoverTracking, c.hoverTracking);
    EXPECT_EQ(chart->hoverPoint.x, c.hoverPoint.x);
    EXPECT_EQ(chart->hoverPoint.y, c.hoverPoint.y);
    EXPECT_EQ(chart->tipPoint.x, c.tipPoint.x);
    EXPECT_EQ(chart->tipPoint.y, c.tipPoint.y);
    if (c.message == MsgAgentData) { EXPECT_FALSE(chart->calcs.empty()) << "the live update calculated"; }
  }
  chart->OnMouseDown = nullptr;
}

// The mouse leaves with the cross-hair on: its labels and XOR lines leave the window as it was,
// and the cross-hair goes whole, its data window with it.
TEST_F(KLineNotify, LeavingTheWindowErasesTheCrosshairItDrew) {
  ColorTable[15] = RGB(200, 120, 40);   // the cross-hair's XOR colour
  NotedKLine* chart = Chart(Sh(0));
  chart->PresentChart(true);
  const POINT at{300, 200};
  HDC window = GetDC(chart->Handle());
  struct Probe {
    int x, y;
  };
  // On the vertical and the horizontal line.
  const Probe probes[] = {{at.x, 60}, {at.x, 400}, {120, at.y}, {600, at.y}};
  std::vector<COLORREF> before;
  for (const Probe& p : probes) before.push_back(GetPixel(window, p.x, p.y));

  chart->crossShown = true;
  chart->crosshair = at;
  chart->hoverPoint = at;
  chart->DrawCrosshairLines();
  chart->DrawCrosshairLabels(false);
  int changed = 0;
  for (std::size_t i = 0; i < std::size(probes); ++i) changed += GetPixel(window, probes[i].x, probes[i].y) != before[i];
  ASSERT_EQ(changed, static_cast<int>(std::size(probes))) << "the cross-hair crosses every probe";

  chart->Panel2->SetVisible(true);
  chart->hoverTracking = true;
  // The pointer is elsewhere when the leave comes.
  POINT away{-50, -50};
  ClientToScreen(chart->Handle(), &away);
  SetCursorPos(away.x, away.y);
  chart->Perform(WM_MOUSELEAVE, 0, 0);
  for (std::size_t i = 0; i < std::size(probes); ++i)
    EXPECT_EQ(GetPixel(window, probes[i].x, probes[i].y), before[i]) << probes[i].x << "," << probes[i].y;
  EXPECT_EQ(chart->crosshair.x, -1);
  EXPECT_EQ(chart->crosshair.y, -1);
  EXPECT_EQ(chart->valueLabelRect.right, 0) << "the labels are forgotten";
  EXPECT_EQ(chart->timeLabelRect.right, 0);
  EXPECT_FALSE(chart->crossShown) << "the cross-hair goes whole";
  EXPECT_FALSE(chart->Panel2->Visible()) << "its data window with it";
  ReleaseDC(chart->Handle(), window);
}

// ---- Notifications ----------------------------------------------------------------------------

// The moving average chained over K and the volume pane as if their formulas used a future
// function: the once-a-second run calculates them whole.
void MarkFuture(NotedKLine* chart) {
  for (CZvIndex* index : {chart->panes[0]->next, chart->panes[1]}) index->flags |= kIndexFuture;
}

TEST_F(KLineNotify, EveryCodeDoesWhatItsTableSays) {
  struct Case {
    const char* what;
    STKPTR chartOn;
    int code;
    STKPTR instrument;
    int value;
    std::function<void(NotedKLine*)> setup;
    int paints, presents, recalcs;
    std::vector<std::string> calcs;
    std::vector<std::string> keys;
    int links, resubscribes, brokerAsks;
    STKPTR shownAfter;
    bool extraSeen, dialog;
  };
  const auto nothing = [](NotedKLine*) {};
  const std::vector<std::string> noCalcs, noKeys;
  const Case cases[] = {
      {"0: a quote goes to the chart base", Sh(0), VN_QUOTE, Sh(0), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0,
       Sh(0), false, false},
      {"0: a broker-queue instrument's quote asks for the queue again", Hk(0), VN_QUOTE, Hk(0), 0, nothing, 0, 0, 0,
       noCalcs, noKeys, 0, 0, 1, Hk(0), false, false},
      {"1: another instrument is loaded, shown and linked", Sh(0), VN_SHOWINSTRUMENT, Sh(1), 5, nothing, 1, 1, 1,
       {"K full", "MA full", "VOL+chain full"}, noKeys, 1, 1, 0, Sh(1), false, false},
      {"1: the instrument shown does nothing", Sh(0), VN_SHOWINSTRUMENT, Sh(0), 5, nothing, 0, 0, 0, noCalcs, noKeys,
       0, 0, 0, Sh(0), false, false},
      {"8/0: page cycling steps to the next instrument as PgDn does, and sends no key", Sh(0), VN_TIMER, STKPTR(), 0,
       nothing, 1, 1, 1, {"K full", "MA full", "VOL+chain full"}, noKeys, 1, 1, 0, Sh(1), false, false},
      {"8/1 does nothing", Sh(0), VN_TIMER, STKPTR(), 1, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), false,
       false},
      {"8/2 does nothing", Sh(0), VN_TIMER, STKPTR(), 2, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), false,
       false},
      {"8/3 with nothing deferred calculates and paints nothing", Sh(0), VN_TIMER, STKPTR(), 3, nothing, 0, 0, 0,
       noCalcs, noKeys, 0, 0, 0, Sh(0), false, false},
      {"8/3 after a live bar calculates the future functions whole", Sh(0), VN_TIMER, STKPTR(), 3,
       [](NotedKLine* c) {
         MarkFuture(c);
         c->deferredFuture = true;
       },
       1, 1, 0, {"MA full", "VOL full"}, noKeys, 0, 0, 0, Sh(0), false, false},
      {"8/3 with two overlays leaves the main pane's chain alone", Sh(0), VN_TIMER, STKPTR(), 3,
       [](NotedKLine* c) {
         for (int i : {0, 1}) {
           auto* copy = new CZvIndex();
           std::snprintf(copy->name, sizeof copy->name, "K");
           klinetest::AppendOverlay(c, Many(i), copy);
         }
         MarkFuture(c);
         c->deferredFuture = true;
       },
       1, 1, 0, {"VOL full"}, noKeys, 0, 0, 0, Sh(0), false, false},
      {"10 does nothing", Sh(0), VN_BLOCKCHANGED, Sh(0), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), false,
       false},
      {"12 does nothing", Sh(0), 12, Sh(0), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), false, false},
      {"14: the shown instrument's information marks repaint", Sh(0), VN_INFOLINKS, Sh(0), 0, nothing, 1, 1, 0,
       noCalcs, noKeys, 0, 0, 0, Sh(0), false, false},
      {"14: another instrument's do nothing", Sh(0), VN_INFOLINKS, Sh(1), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0,
       0, Sh(0), false, false},
      {"15 with 1 presses Up", Sh(0), VN_FONTSTEP, STKPTR(), 1, nothing, 0, 0, 0, noCalcs, {"down 38", "up 38"}, 0, 0,
       0, Sh(0), false, false},
      {"15 with -1 presses Down", Sh(0), VN_FONTSTEP, STKPTR(), -1, nothing, 0, 0, 0, noCalcs, {"down 40", "up 40"},
       0, 0, 0, Sh(0), false, false},
      {"15 with any other value presses Down", Sh(0), VN_FONTSTEP, STKPTR(), 0, nothing, 0, 0, 0, noCalcs,
       {"down 40", "up 40"}, 0, 0, 0, Sh(0), false, false},
      {"16: advice for the shown instrument repaints", Sh(0), VN_ADVICE, Sh(0), 0, nothing, 1, 1, 0, noCalcs, noKeys,
       0, 0, 0, Sh(0), false, false},
      {"16: advice for another does nothing", Sh(0), VN_ADVICE, Sh(1), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0,
       Sh(0), false, false},
      {"17 before the extra record arrived does nothing", Sh(0), VN_LISTDATA, Sh(0), 0, nothing, 0, 0, 0, noCalcs,
       noKeys, 0, 0, 0, Sh(0), false, false},
      {"17 once the extra record arrived notes it", Sh(0), VN_LISTDATA, Sh(0), 0,
       [](NotedKLine*) { MarketTables[kSh]->extras[0].filled = 1; }, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), true,
       false},
      {"18: the shown instrument's weights recalculate", Sh(0), VN_WEIGHTS, Sh(0), 0, nothing, 1, 1, 1,
       {"K full", "MA full", "VOL+chain full"}, noKeys, 0, 0, 0, Sh(0), false, false},
      {"18: another instrument's weights do nothing", Sh(0), VN_WEIGHTS, Sh(1), 0, nothing, 0, 0, 0, noCalcs, noKeys,
       0, 0, 0, Sh(0), false, false},
      {"19 does nothing", Sh(0), VN_TICKS, Sh(0), 0, nothing, 0, 0, 0, noCalcs, noKeys, 0, 0, 0, Sh(0), false, false},
      {"20 opens the information-link dialog", Sh(0), VN_OPENINFOLINK, STKPTR(), 0, nothing, 0, 0, 0, noCalcs, noKeys,
       0, 0, 0, Sh(0), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarketTables[kSh]->extras[0].filled = 0;
    NotedKLine* chart = Chart(c.chartOn);
    c.setup(chart);
    const int paints = chart->paintCount;
    const int presents = chart->presentCount;
    const int recalcs = chart->recalcCount;
    const std::size_t links = mainWindow.links.size();
    const int resubscribes = notifyHost.resubscribes;
    const int brokerAsks = client.CountCalls("RequestBrokerQueue");
    EXPECT_EQ(chart->ViewNotify(c.code, c.instrument, c.value, 0), 0);
    EXPECT_TRUE(chart->keys.empty()) << "keys are posted, not sent";
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(chart->paintCount - paints, c.paints);
    EXPECT_EQ(chart->presentCount - presents, c.presents);
    EXPECT_EQ(chart->recalcCount - recalcs, c.recalcs);
    EXPECT_EQ(chart->calcs, c.calcs);
    EXPECT_EQ(chart->keys, c.keys);
    EXPECT_EQ(static_cast<int>(mainWindow.links.size() - links), c.links);
    if (c.links > 0) {
      EXPECT_EQ(mainWindow.links.back(), reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(chart)));
    }
    EXPECT_EQ(notifyHost.resubscribes - resubscribes, c.resubscribes);
    EXPECT_EQ(client.CountCalls("RequestBrokerQueue") - brokerAsks, c.brokerAsks);
    EXPECT_EQ(chart->attr.instrument, c.shownAfter);
    EXPECT_EQ(chart->extraQuoteSeen, c.extraSeen);
    const bool dialog = InfoLinkDlg != nullptr && InfoLinkDlg->Visible() && InfoLinkDlg->kind == 2 &&
                        InfoLinkDlg->instrument == chart->attr.instrument;
    EXPECT_EQ(dialog, c.dialog);
    if (InfoLinkDlg != nullptr) TComponent::Free(InfoLinkDlg);
  }
}

// The extra record is noted once per instrument: a later arrival changes nothing, a new
// instrument waits for its own.
TEST_F(KLineNotify, TheExtraRecordIsNotedOncePerInstrument) {
  NotedKLine* chart = Chart(Sh(0));
  MarketTables[kSh]->extras[0].filled = 1;
  chart->ViewNotify(VN_LISTDATA, Sh(0), 0, 0);
  ASSERT_TRUE(chart->extraQuoteSeen);
  chart->ViewNotify(VN_SHOWINSTRUMENT, Sh(1), 0, 0);
  EXPECT_FALSE(chart->extraQuoteSeen) << "the new instrument's record has not come";
  chart->ViewNotify(VN_LISTDATA, Sh(1), 0, 0);
  EXPECT_FALSE(chart->extraQuoteSeen);
  MarketTables[kSh]->extras[1].filled = 1;
  chart->ViewNotify(VN_LISTDATA, Sh(1), 0, 0);
  EXPECT_TRUE(chart->extraQuoteSeen);
}

// The weight file changed: the bars are adjusted again where the user was looking.
TEST_F(KLineNotify, NewWeightsAdjustTheBarsInPlace) {
  NotedKLine* chart = Chart(Sh(0));
  chart->N27->SetChecked(true);   // forward adjustment
  chart->firstVisible = 3;
  const std::uint32_t firstClose = chart->bars[0].close;
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt",
                          markettest::Bytes(std::vector<WeightRecord>{BonusOf3Per10(chart->bars[20].time)}));
  chart->ViewNotify(VN_WEIGHTS, Sh(0), 0, 0);
  EXPECT_EQ(chart->weights.count(), 1);
  EXPECT_LT(chart->bars[0].close, firstClose) << "bars before the event adjusted";
  EXPECT_EQ(chart->bars[39].close, 1000u + 390u) << "bars after it as they are";
  EXPECT_EQ(chart->firstVisible, 3) << "the view stays where it was";
}

TEST_F(KLineNotify, AnotherInstrumentTakesTheSendersListAndReloadsEverythingForIt) {
  const STKPTR firstItems[] = {Sh(0), Sh(1), Sh(2)};
  const STKPTR secondItems[] = {Sh(1), Sh(0)};
  const std::uint32_t first = navlist::Create(firstItems, 3);
  const std::uint32_t second = navlist::Create(secondItems, 2);
  navlist::AddRef(first);   // another holder (the quote list that built it)
  NotedKLine* chart = Chart(Sh(0));
  const HWND window = chart->Handle();
  const int oldSeries = chart->barSeries;

  // The sender counts the reference it hands over, as the shell's senders do.
  auto send = [&](STKPTR instrument, int block, std::uint32_t list, int position) {
    VIEW_ATTR_12 sender;
    DefaultViewAttr(VIEW_KLINE, &sender);
    sender.SetNavListId(list);
    sender.SetNavPosition(position);
    if (navlist::Resolve(list) != nullptr) navlist::AddRef(list);
    chart->ViewNotify(VN_SHOWINSTRUMENT, instrument, block, reinterpret_cast<std::intptr_t>(&sender));
  };

  // The instrument shown, with a list: no reload, no link, but the list is the chart's.
  const int recalcs = chart->recalcCount;
  send(Sh(0), 3, first, 0);
  EXPECT_EQ(chart->navListId, first);
  EXPECT_EQ(navlist::Resolve(first)->refCount, 2);
  EXPECT_EQ(chart->recalcCount, recalcs);
  EXPECT_TRUE(mainWindow.links.empty());
  EXPECT_EQ(notifyHost.resubscribes, 0);

  // Another instrument while a line is being held: everything is the new instrument's.
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600001.wgt",
                          markettest::Bytes(std::vector<WeightRecord>{BonusOf3Per10(MakePackedTime(2024, 3, 20))}));
  chart->lineHost.lineUnderConstruction = 5;
  chart->dragging = true;
  chart->cursorNumber = 6;
  chart->firstVisible = 4;
  chart->crossColumn = 7;
  chart->calcs.clear();
  send(Sh(1), 7, second, 1);
  EXPECT_EQ(chart->navListId, second);
  EXPECT_EQ(chart->navPosition, 1);
  EXPECT_EQ(navlist::Resolve(first)->refCount, 1) << "the previous list's count went down by one";
  EXPECT_EQ(navlist::Resolve(second)->refCount, 1);
  EXPECT_EQ(chart->attr.instrument, Sh(1));
  EXPECT_EQ(chart->attr.currentBlock, 7u);
  ASSERT_EQ(chart->barCount, 40u);
  EXPECT_EQ(chart->bars[39].close, 2000u + 390u);
  ASSERT_NE(GetAgent(chart->barSeries), nullptr);
  EXPECT_EQ(GetAgent(chart->barSeries)->instrument, Sh(1));
  const CDataAgent* old = GetAgent(oldSeries);
  bool oldHeld = false;
  for (std::uint32_t w = 0; old != nullptr && old->instrument == Sh(0) && w < old->windowCount; ++w)
    oldHeld = oldHeld || old->windows[w] == window;
  EXPECT_FALSE(oldHeld) << "the old instrument's series is given back";
  EXPECT_EQ(chart->weights.count(), 1);
  EXPECT_EQ(chart->lineHost.lineUnderConstruction, chart->lineHost.lineCount) << "no line is held";
  EXPECT_FALSE(chart->dragging);
  EXPECT_EQ(chart->cursorNumber, 0);
  EXPECT_EQ(chart->firstVisible, -1);
  EXPECT_EQ(chart->crossColumn, -1);
  EXPECT_EQ(chart->calcs, (std::vector<std::string>{"K full", "MA full", "VOL+chain full"}));
  EXPECT_EQ(notifyHost.order, (std::vector<std::string>{"link", "resubscribe"}));
  EXPECT_EQ(mainWindow.links.back(), reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(chart)));

  // A linked view follows without a list: the chart gives its list back and holds none.
  chart->ViewNotify(VN_SHOWINSTRUMENT, Sh(0), 0, 0);
  EXPECT_EQ(chart->navListId, 0u);
  EXPECT_EQ(navlist::Resolve(second), nullptr) << "the last holder freed it";

  // A list that is gone by the time it arrives is no list.
  const std::uint32_t stale = navlist::Create(firstItems, 1);
  navlist::Release(stale);
  ASSERT_EQ(navlist::Resolve(stale), nullptr);
  send(Sh(1), 0, stale, 0);
  EXPECT_EQ(chart->navListId, 0u);
  EXPECT_EQ(chart->attr.instrument, Sh(1));

  navlist::Release(first);
}

// ---- Colour settings --------------------------------------------------------------------------

TEST_F(KLineNotify, TheSchemeColoursTheDataWindowTheLinesAndTheOverlays) {
  struct Case {
    const char* what;
    COLORREF background;
  };
  for (const Case& c : {Case{"black", RGB(0, 0, 0)}, Case{"white", RGB(255, 255, 255)}}) {
    SCOPED_TRACE(c.what);
    NotedKLine* chart = Chart(Sh(0), {"K", "MACD"});
    for (int i = 1; i <= 8; ++i) chart->AddOverlay(Many(i), true, false);
    ASSERT_EQ(chart->OverlayListLength(), 8);
    ASSERT_EQ(chart->panes[0]->next != nullptr ? std::string(chart->panes[0]->next->name) : "", "MA");
    // A scheme where every entry differs.
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 5 + 1, 255 - i * 3, (i * 29) & 0xFF);
    ColorTable[0] = c.background;
    const int paints = chart->paintCount;
    const int presents = chart->presentCount;

    chart->ViewApplyColors();
    EXPECT_EQ(static_cast<COLORREF>(chart->Panel2->Color()), c.background);
    EXPECT_EQ(static_cast<COLORREF>(chart->Panel2->Font()->Color()), ColorTable[30]);
    for (TLabel* label : {chart->Label11, chart->Label12, chart->Label13, chart->Label14, chart->Label15,
                          chart->Label16, chart->Label17, chart->Label18, chart->Label19, chart->Label20})
      EXPECT_EQ(static_cast<COLORREF>(label->Font()->Color()), c.background ^ 0xFFFFFFu);
    // Along pane 0's chain the entries continue (K's line 3, MA's 4 and 5); pane 1 starts again.
    const CZvIndex* k = chart->panes[0];
    const CZvIndex* ma = k->next;
    const CZvIndex* macd = chart->panes[1];
    EXPECT_EQ(k->GetVariable(0)->colour, ColorTable[3]);
    EXPECT_EQ(ma->GetVariable(0)->colour, ColorTable[4]);
    EXPECT_EQ(ma->GetVariable(1)->colour, ColorTable[5]);
    EXPECT_EQ(macd->GetVariable(0)->colour, ColorTable[3]);
    EXPECT_EQ(macd->GetVariable(1)->colour, ColorTable[4]);
    // The overlays: COLOR05 to COLOR11, then COLOR05 again, as their own colours.
    for (int i = 0; i < 8; ++i) {
      const CZvIndexVariable* line = chart->OverlayRecord(i)->indicator->GetVariable(0);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(line->colour, ColorTable[4 + i % 7]) << "overlay " << i;
      EXPECT_NE(line->flags & kVariableOwnColour, 0u);
    }
    // A loaded chart lays itself out again and presents.
    EXPECT_GT(chart->paintCount, paints);
    EXPECT_GT(chart->presentCount, presents);
  }
}

TEST_F(KLineNotify, SettingsAreReadAgainExceptThePaneOrderAndTheZoom) {
  NotedKLine* chart = Chart(Sh(0));
  const int zoom = chart->zoomLevel;
  KLineChartSettings().reverseSub = true;
  const std::string ini = std::string(UserDir) + "SETTING.INI";
  for (auto [key, value] : {std::pair{"KLineMode", "1"}, std::pair{"MaOnK", "0"}, std::pair{"AntiAlias", "0"},
                            std::pair{"ReverseSub", "0"}, std::pair{"ZoomLevel", "3"}})
    WritePrivateProfileStringA("PARAMETER", key, value, ini.c_str());
  chart->ViewApplyColors();
  EXPECT_EQ(KLineChartSettings().klineMode, 1);
  EXPECT_FALSE(KLineChartSettings().maOnK);
  EXPECT_FALSE(KLineChartSettings().antiAlias);
  EXPECT_TRUE(KLineChartSettings().reverseSub);
  EXPECT_EQ(chart->zoomLevel, zoom);
  // Missing keys read as their defaults.
  for (const char* key : {"KLineMode", "MaOnK", "AntiAlias"}) WritePrivateProfileStringA("PARAMETER", key, nullptr, ini.c_str());
  chart->ViewApplyColors();
  EXPECT_EQ(KLineChartSettings().klineMode, 0);
  EXPECT_TRUE(KLineChartSettings().maOnK);
  EXPECT_TRUE(KLineChartSettings().antiAlias);
}

// Before its first load a chart has no layout: the colours are applied without a resize.
TEST_F(KLineNotify, ColoursBeforeTheFirstLoadDoNotLayOutTheChart) {
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_KLINE, &attr);
  attr.instrument = Sh(0);
  auto* chart = new NotedKLine(page, &attr, klinetest::PageRecord({"K", "VOL"}), nullptr, nullptr);
  chart->SetBounds(0, 0, 800, 600);
  chart->ViewApplyColors();
  EXPECT_EQ(chart->paintCount, 0);
  EXPECT_GE(chart->presentCount, 1);
  EXPECT_EQ(static_cast<COLORREF>(chart->Panel2->Color()), ColorTable[0]);
  Free(chart);
}

// ---- The tooltip with a main window -----------------------------------------------------------

class KLineNotifyFrame : public cmdtest::CommandFrameTest {
 protected:
  void SetUp() override {
    CreateIndexManager();
    CommandFrameTest::SetUp();
    previousMaker = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
  }
  void TearDown() override {
    CommandFrameTest::TearDown();
    RegisterViewFactory(VIEW_KLINE, previousMaker);
    DestroyIndexManager();
  }
  ViewMaker previousMaker = nullptr;
};

TEST_F(KLineNotifyFrame, LeavingHidesTheTipEvenWithTheCrosshairOff) {
  auto* chart = dynamic_cast<TTechFormView*>(AddCell("kline", Attr(VIEW_KLINE, cmdtest::kSh600000())));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(MFrame, frame);
  if (frame->ToolTip == nullptr) frame->ToolTip = new EToolTip(frame->Handle());
  frame->ToolTip->ShowAt(POINT{40, 40}, "公告", frame->Handle());
  ASSERT_TRUE(IsWindowVisible(frame->ToolTip->handle));
  chart->tipPoint = POINT{40, 40};
  chart->crossShown = false;
  chart->hoverTracking = true;
  chart->Perform(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(frame->ToolTip->handle));
  EXPECT_EQ(chart->tipPoint.x, -1);
  EXPECT_FALSE(chart->hoverTracking);
}

// ---- Against the quote server -----------------------------------------------------------------

using klinetest::kBarsRequestWire;

class KLineNotifyEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineNotifyEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(KLineNotifyEndToEnd, ShowingAnotherInstrumentAsksForItsBarsOnceAndShowsThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR first(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR second(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(first);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the first bars arrived";
  main_.Pump();
  const std::uint32_t firstLast = chart->bars[chart->barCount - 1].close;

  const std::uint64_t asked = Received(kBarsRequestWire);
  chart->ViewNotify(VN_SHOWINSTRUMENT, second, 0, 0);
  EXPECT_EQ(chart->attr.instrument, second);
  auto secondShown = [&] {
    const CDataAgent* series = GetAgent(chart->barSeries);
    return series != nullptr && series->instrument == second && chart->barCount > 0 && chart->loadPercent == 100 &&
           static_cast<int>(chart->barCount) == series->recordCount;
  };
  ASSERT_TRUE(Pump(secondShown)) << "the new instrument's bars arrived";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the new instrument's bars";
  EXPECT_EQ(chart->panes[0]->calculatedBarCount, chart->barCount) << "the main indicator follows";

  frame_->Show();
  chart->Invalidate();
  main_.Pump();
  const std::string expected =
      std::to_string(chart->barCount) + " " + std::to_string(chart->bars[chart->barCount - 1].close);
  ASSERT_FALSE(chart->shownLines.empty());
  EXPECT_EQ(chart->shownLines.back(), expected);
  EXPECT_NE(chart->bars[chart->barCount - 1].close, firstLast) << "another instrument's prices";
}

}  // namespace
