// The keyboard after the keyboard wizard and after dialogs, against the local quote server over
// loopback: the real main window on the sample markets with a page of the real K-line chart, the
// real trend view and the real quote list (this program links all three). Keys are typed as the
// windowing system delivers them, into the main window's top-level window, and go through the
// real queue, the main window's key hook and the modal runs: a code typed and Enter, or a dialog
// closed by Esc or by its 确定 button, and the keys after it reach the active cell's view without
// a click. Keys typed faster than the wizard opens are all the wizard's.
#include "trend/TradingPageFixture.h"

#include "chart/Techfm.h"
#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/RichEdit.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/Cell.h"
#include "shell/EMenuBar.h"
#include "shell/MainFrame.h"
#include "shell/MessageWindows.h"
#include "shell/PageWindow.h"
#include "shell/SmartKB.h"
#include "trend/Dynform.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tradingpage::TradingPageTest;

// The windowed control of a form whose caption is `caption`, searched depth first; null if none.
TWinControl* ControlCaptioned(TWinControl* parent, const std::string& caption) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* control = dynamic_cast<TWinControl*>(parent->Controls(i));
    if (control == nullptr) continue;
    if (control->Caption() == caption) return control;
    if (TWinControl* inner = ControlCaptioned(control, caption)) return inner;
  }
  return nullptr;
}

// The trader's page; the queued runner takes the modal runs, a form left open without the keys
// meant for it is reported and cancelled.
class KeyFocusEndToEnd : public TradingPageTest {
 protected:
  KeyFocusEndToEnd() : TradingPageTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  // A code typed into the main window, a press and release for each character.
  void TypeCode(const char* code) { TypeIn(frame_->Handle(), code); }
  // The dialog of class `dialogClass`: its 确定 button clicked with the mouse once it is shown.
  void ConfirmWhenShown(const char* dialogClass) {
    queued_->whenShown[dialogClass] = [](TForm& form) {
      TWinControl* ok = ControlCaptioned(&form, "确定");
      ASSERT_NE(ok, nullptr) << "the dialog has a 确定 button";
      Click(ok->Handle(), 5, 5);
    };
  }

  // The instrument a page key steps to from `from` in the view's block (its market's block
  // here), as the charts step.
  static STKPTR Stepped(STKPTR from, std::uint16_t block) {
    const STKPTR next = NextInBlock(block, from);
    return next != from ? next : NextInstrument(from);
  }
};

// A modeless window of the program shown over the page and closed again (hidden, or freed):
// the keys the trader types next reach the active cell's view, without a click.
TEST_F(KeyFocusEndToEnd, AModelessWindowThatClosesHandsTheKeysBackToTheActiveView) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  Application->SetMainForm(frame_);   // as the program's entry makes it
  ClickInto(kline_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline_);
  for (const TCloseAction action : {caHide, caFree}) {
    SCOPED_TRACE(action == caHide ? "hidden" : "freed");
    TForm* window = NewForm<TForm>(frame_);
    window->SetBounds(100, 100, 300, 200);
    window->OnClose = [action](TObject*, TCloseAction& a) { a = action; };
    window->Show();
    main_.Pump();
    ASSERT_TRUE(window->Active()) << "the window took the keyboard";
    window->Close();
    main_.Pump();
    if (action == caHide) delete window;
    const int zoom = kline_->zoomLevel;
    Press(VK_UP);
    main_.Pump();
    EXPECT_EQ(kline_->zoomLevel, zoom + 1) << "Up zooms the chart";
  }
  Application->SetMainForm(nullptr);
}

// How the keys were taken from the active view before the trader types on.
enum class Interruption { kWizard, kDialogEsc, kDialogOk };

std::string NameOf(const testing::TestParamInfo<Interruption>& info) {
  switch (info.param) {
    case Interruption::kWizard: return "Wizard";
    case Interruption::kDialogEsc: return "DialogClosedByEsc";
    case Interruption::kDialogOk: return "DialogClosedByOk";
  }
  return "";
}

class KeyFocusAfter : public KeyFocusEndToEnd, public testing::WithParamInterface<Interruption> {
 protected:
  // The frame started on the trading page with `view` clicked into; false (a failure reported)
  // when the page did not come up.
  bool StartAndClickInto(std::function<TMultiViewChild*()> view) {
    StartFrame();
    if (HasFatalFailure() || !MakeTradingPage()) return false;
    ClickInto(view());
    return frame_->PageWindow()->activeCell == view();
  }
  // The dialog's run: Esc typed ahead of it, or its 确定 clicked once it is shown; `open` opens
  // it as its menu item does. The dialog ran once.
  void RunDialog(const std::function<void()>& open, const char* dialogClass) {
    if (GetParam() == Interruption::kDialogEsc) Press(VK_ESCAPE, "\x1b"); else ConfirmWhenShown(dialogClass);
    open();
    main_.Pump();
    EXPECT_EQ(queued_->ran, std::vector<std::string>{dialogClass});
  }
  // The wizard's run: a code typed and Enter, then the instrument it names.
  STKPTR RunWizard(const char* code) {
    TypeCode(code);
    Press(VK_RETURN, "\r");
    main_.Pump();
    EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
    return Instrument(0, code);
  }
};

INSTANTIATE_TEST_SUITE_P(Interruptions, KeyFocusAfter,
                         testing::Values(Interruption::kWizard, Interruption::kDialogEsc, Interruption::kDialogOk),
                         NameOf);

// 分析 > 指标参数 for the K-line chart; 选项 for the others.
TEST_P(KeyFocusAfter, TheKLineZoomsShowsTheCrossHairAndPages) {
  ASSERT_TRUE(StartAndClickInto([this] { return kline_; }));
  STKPTR shown = kline_->attr.instrument;
  if (GetParam() == Interruption::kWizard) {
    shown = RunWizard("600400");
    ASSERT_EQ(kline_->attr.instrument, shown) << "the typed code is shown in the chart";
    // Zoom and cross-hair work on bars: the new instrument's are awaited.
    ASSERT_TRUE(Pump([&] {
      return kline_->barSeries >= 0 && GetAgent(kline_->barSeries)->instrument == shown && kline_->barCount > 0 &&
             kline_->loadPercent == 100;
    }));
  } else {
    ASSERT_NE(kline_->panes[0], nullptr);
    ASSERT_NE(kline_->panes[0]->next, nullptr) << "the moving averages over the bars";
    kline_->panes[0]->next->selected = 1;
    RunDialog([this] { frame_->MenuItem127Click(nullptr); }, "TIndexParamDlg");
    kline_->panes[0]->next->selected = 0;
  }
  const int zoom = kline_->zoomLevel;
  ASSERT_FALSE(kline_->crossShown);
  Press(VK_UP);
  Press(VK_LEFT);
  Press(VK_NEXT);
  main_.Pump();
  EXPECT_EQ(kline_->zoomLevel, zoom + 1) << "Up zooms";
  EXPECT_TRUE(kline_->crossShown) << "Left brings up the cross-hair";
  EXPECT_EQ(kline_->attr.instrument, Stepped(shown, static_cast<std::uint16_t>(kline_->attr.currentBlock)))
      << "PgDn shows the next instrument";
}

TEST_P(KeyFocusAfter, TheTrendShowsTheCrossHairAndPages) {
  ASSERT_TRUE(StartAndClickInto([this] { return trend_; }));
  STKPTR shown = trend_->attr.instrument;
  if (GetParam() == Interruption::kWizard) {
    shown = RunWizard("600400");
    ASSERT_EQ(trend_->attr.instrument, shown) << "the typed code is shown in the trend";
  } else {
    RunDialog([this] { frame_->O2Click(nullptr); }, "TQuoteOptionDlg");
  }
  // The cross-hair goes over minutes: the shown instrument's are awaited (on a busy machine the
  // page's first reply can still be on its way).
  ASSERT_TRUE(Pump([&] {
    return trend_->minutesSeries >= 0 && GetAgent(trend_->minutesSeries)->instrument == shown &&
           LastRecordPrice(*trend_) != 0;
  }));
  ASSERT_FALSE(trend_->crosshairOn);
  Press(VK_LEFT);
  Press(VK_NEXT);
  main_.Pump();
  EXPECT_TRUE(trend_->crosshairOn) << "Left brings up the cross-hair";
  EXPECT_EQ(trend_->attr.instrument, Stepped(shown, static_cast<std::uint16_t>(trend_->attr.currentBlock)))
      << "PgDn shows the next instrument";
}

// The quote list the trader clicked into, or the one Enter put into the K-line cell after the
// wizard had shown a code there: Down moves its row and Enter opens the chart of that row.
TEST_P(KeyFocusAfter, TheQuoteListMovesAndOpensTheChartOfItsRow) {
  TReportView* list = nullptr;
  if (GetParam() == Interruption::kWizard) {
    ASSERT_TRUE(StartAndClickInto([this] { return kline_; }));
    RunWizard("600400");
    PageNode* node = kline_->node;
    Press(VK_RETURN, "\r");
    main_.Pump();
    list = dynamic_cast<TReportView*>(node->cell);
    ASSERT_NE(list, nullptr) << "Enter in the chart puts the quote list into its cell";
  } else {
    ASSERT_TRUE(StartAndClickInto([this] { return report_; }));
    list = report_;
    RunDialog([this] { frame_->O2Click(nullptr); }, "TQuoteOptionDlg");
  }
  const int row = list->Model().grid.row;
  Press(VK_DOWN);
  main_.Pump();
  ASSERT_EQ(list->Model().grid.row, row + 1) << "Down moves the row";
  const STKPTR wanted = list->Model().RowInstrument(row + 1 - list->Model().grid.fixedRows);
  Press(VK_RETURN, "\r");
  main_.Pump();
  ASSERT_TRUE(Pump([&] {
    TMultiViewChild* active = frame_->PageWindow()->activeCell;
    return active != nullptr && active->attr.kind != VIEW_REPORT && active->attr.instrument == wanted;
  })) << "Enter shows the row's instrument in a chart";
}

// The quote list Enter puts into the K-line cell after the wizard goes back to the chart by Esc
// and by the 后退 button of the tool bar.
TEST_F(KeyFocusEndToEnd, TheQuoteListEnterPutIntoTheChartCellGoesBackByEscAndByTheBackButton) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  ClickInto(kline_);
  TypeCode("600400");
  Press(VK_RETURN, "\r");
  main_.Pump();
  PageNode* node = kline_->node;
  ASSERT_EQ(node->cell->attr.instrument, Instrument(0, "600400"));
  TToolBar* bar = frame_->ToolButton1->ToolBar();
  ASSERT_NE(bar, nullptr);
  for (const bool button : {false, true}) {
    SCOPED_TRACE(button ? "后退" : "Esc");
    Press(VK_RETURN, "\r");
    main_.Pump();
    ASSERT_EQ(node->cell->attr.kind, VIEW_REPORT) << "Enter puts the quote list into the chart's cell";
    if (button) {
      TToolButton* back = frame_->ToolButton1;
      Click(bar->Handle(), back->Left() + back->Width() / 2, back->Top() + back->Height() / 2);
    } else {
      Press(VK_ESCAPE, "\x1b");
    }
    main_.Pump();
    ASSERT_TRUE(Pump([&] { return node->cell->attr.kind == VIEW_KLINE; })) << "back to the chart";
    EXPECT_EQ(node->cell->attr.instrument, Instrument(0, "600400"));
    EXPECT_EQ(frame_->PageWindow()->activeCell, node->cell);
  }
}

// Keys typed faster than the wizard opens: the code's digits after the first wait in the queue
// while the first one opens the wizard, or reach the main window (disabled behind the wizard)
// before the windowing system gives the wizard the keyboard. Every one is the wizard's, and the
// key after Enter is the chart's.
class FastTyping : public KeyFocusEndToEnd, public testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Ahead, FastTyping, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? "TypedIntoTheMainWindowBehindTheWizard" : "QueuedBeforeTheWizardOpens";
});

TEST_P(FastTyping, EveryKeyTypedBeforeTheWizardHasTheFocusIsItsOwn) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  ClickInto(kline_);
  auto rest = [this] {
    TypeCode("00500");
    Press(VK_RETURN, "\r");
    Press(VK_NEXT);
  };
  Press('6', "6");
  if (GetParam()) queued_->whenShown["TSmartKB"] = [rest](TForm&) { rest(); }; else rest();
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  // PgDn after Enter stepped on from the code typed: no digit was lost, and the key was the chart's.
  EXPECT_EQ(kline_->attr.instrument,
            Stepped(Instrument(0, "600500"), static_cast<std::uint16_t>(kline_->attr.currentBlock)));
}

// Windows that pop up on their own while the trader types a code into the keyboard wizard: the
// system message that a login's request brings (its reply's notice held back from the real
// reply and posted between the keys, as the request client posts it), the online notice, and
// the lost connection's question. Every key is the wizard's, Enter takes the code; the window
// is there after it, and once it is closed the chart takes the keys again.
enum class PopUp { kSystemMessage, kOnlineNotice, kConnectionQuestion };

// A message box that notes whether it was asked while the keyboard wizard was open: a real box
// would have taken the keys the trader typed into the wizard. Answers 否.
class WatchingMessageBoxes : public zuvo::platform::MessageBoxService {
 public:
  int Show(const zuvo::platform::MessageBoxRequest& request) override {
    asked.push_back(request.text);
    if (SmartKB != nullptr && SmartKB->Showing()) askedOverWizard = true;
    return IDNO;
  }
  std::vector<std::string> asked;
  bool askedOverWizard = false;
};

class PopUpEndToEnd : public KeyFocusEndToEnd {
 protected:
  // Two windows cover a part of each other.
  static bool Overlap(const TForm& a, const TForm& b) {
    return a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width() && a.Top() < b.Top() + b.Height() &&
           b.Top() < a.Top() + a.Height();
  }
  void TearDown() override {
    DestroySystemMessageWindow();
    DestroyOnlineNotice();
    KeyFocusEndToEnd::TearDown();
  }
  // The notice of the system message's reply, as the request client posts it to the main
  // window once the reply's text is stored: fetched from the server, then held back.
  MSG FetchSystemMessageNotice() {
    MSG held{};
    bool have = false;
    const int hook = zuvo::platform::AddMessageHook([&](MSG& msg) {
      if (have || msg.message != MsgServerData || (msg.wParam >> 16) != 203) return false;
      held = msg;
      have = true;
      return true;
    });
    PostMessageA(frame_->Handle(), MsgRequestSystemMessage, 0, 0);
    const bool arrived = Pump([&] { return have; });
    zuvo::platform::RemoveMessageHook(hook);
    EXPECT_TRUE(arrived) << "the server answered the system message";
    return held;
  }
};

class PopUpWhileTyping : public PopUpEndToEnd, public testing::WithParamInterface<PopUp> {};

INSTANTIATE_TEST_SUITE_P(Windows, PopUpWhileTyping,
                         testing::Values(PopUp::kSystemMessage, PopUp::kOnlineNotice, PopUp::kConnectionQuestion),
                         [](const testing::TestParamInfo<PopUp>& info) -> std::string {
                           switch (info.param) {
                             case PopUp::kSystemMessage: return "SystemMessage";
                             case PopUp::kOnlineNotice: return "OnlineNotice";
                             case PopUp::kConnectionQuestion: return "ConnectionQuestion";
                           }
                           return "";
                         });

TEST_P(PopUpWhileTyping, EveryKeyIsTheWizardsAndTheChartTakesKeysAfterTheWindowCloses) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  Application->SetMainForm(frame_);   // as the program's entry makes it
  auto boxes = std::make_shared<WatchingMessageBoxes>();
  const auto previousBoxes = zuvo::platform::SetMessageBoxService(boxes);
  MSG notice{};
  switch (GetParam()) {
    case PopUp::kSystemMessage: notice = FetchSystemMessageNotice(); break;
    case PopUp::kOnlineNotice:
      notice = MSG{frame_->Handle(), MsgServerData, static_cast<WPARAM>(204) << 16, 0, 0, {}};
      break;
    case PopUp::kConnectionQuestion: notice = MSG{frame_->Handle(), MsgConnectionLost, 1, 0, 0, {}}; break;
  }
  ASSERT_NE(notice.message, 0u);
  ClickInto(kline_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline_);

  // 6 opens the wizard; the window pops up after the next two digits, beside the wizard (not over
  // what the trader types), and the rest follow.
  Press('6', "6");
  queued_->whenShown["TSmartKB"] = [&](TForm& wizard) {
    TypeCode("00");
    PostMessageA(notice.hwnd, notice.message, notice.wParam, notice.lParam);
    zuvo::platform::ProcessPendingMessages();
    TForm* popUp = GetParam() == PopUp::kSystemMessage ? static_cast<TForm*>(SysMsgDlg)
                   : GetParam() == PopUp::kOnlineNotice ? static_cast<TForm*>(QQMsgDlg)
                                                        : nullptr;
    if (popUp != nullptr && popUp->Showing()) {
      EXPECT_FALSE(Overlap(*popUp, wizard)) << "the window covers the wizard";
    }
    TypeCode("400");
    Press(VK_RETURN, "\r");
  };
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  EXPECT_EQ(kline_->attr.instrument, Instrument(0, "600400")) << "every digit and Enter reached the wizard";
  EXPECT_TRUE(SmartKB == nullptr || !SmartKB->Showing()) << "the wizard closed on Enter";

  // The window is there; the trader closes it (the question was answered 否) and types on.
  TForm* window = nullptr;
  switch (GetParam()) {
    case PopUp::kSystemMessage: window = SysMsgDlg; break;
    case PopUp::kOnlineNotice: window = QQMsgDlg; break;
    case PopUp::kConnectionQuestion:
      EXPECT_EQ(boxes->asked.size(), 1u) << "the question was asked after the wizard";
      EXPECT_FALSE(boxes->askedOverWizard) << "not while the wizard took the keys";
      break;
  }
  if (GetParam() != PopUp::kConnectionQuestion) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Showing()) << "the window popped up";
    zuvo::platform::SimulateCloseRequest(window->Handle());
    main_.Pump();
    EXPECT_FALSE(window->Showing()) << "closed";
  }
  ASSERT_TRUE(Pump([&] { return kline_->loadPercent == 100 && kline_->barCount > 0; }));
  const int zoom = kline_->zoomLevel;
  Press(VK_UP);
  main_.Pump();
  EXPECT_EQ(kline_->zoomLevel, zoom + 1) << "Up zooms the chart";
  zuvo::platform::SetMessageBoxService(previousBoxes);
  Application->SetMainForm(nullptr);
}

// The system message popped up while the wizard was open and the trader clicked into its text
// and closed it with its 关闭 button before typing on: the click took the keyboard (a click on a
// window that came up on its own activates it), and closing the window gives it back to the
// wizard (the main window behind it is disabled), which takes the rest of the code and Enter; the
// windowing system's late activation of the window clicked, hidden since, takes nothing back.
TEST_F(PopUpEndToEnd, TheWizardTakesTheKeysAgainWhenThePopUpIsClosedWithAClick) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  Application->SetMainForm(frame_);
  const MSG notice = FetchSystemMessageNotice();
  ASSERT_NE(notice.message, 0u);
  ClickInto(kline_);
  Press('6', "6");
  queued_->whenShown["TSmartKB"] = [&](TForm&) {
    // Each of the trader's inputs is handled before the next comes (a key goes to the window
    // that has the keyboard when it is typed), and the windowing system's notices with it.
    TypeCode("00");
    zuvo::platform::ProcessPendingMessages();
    DispatchMessageA(&notice);
    ASSERT_NE(SysMsgDlg, nullptr);
    ASSERT_TRUE(SysMsgDlg->Showing());
    // A click into the text (it takes the keyboard), then 关闭.
    Click(SysMsgDlg->RichEdit1->Handle(), 20, 20);
    TWinControl* close = ControlCaptioned(SysMsgDlg, "关闭");
    ASSERT_NE(close, nullptr);
    Click(close->Handle(), 5, 5);
    zuvo::platform::ProcessPendingMessages();
    TypeCode("400");
    Press(VK_RETURN, "\r");
  };
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  EXPECT_TRUE(SysMsgDlg == nullptr || !SysMsgDlg->Showing()) << "关闭 closed the window";
  EXPECT_EQ(kline_->attr.instrument, Instrument(0, "600400")) << "every digit and Enter reached the wizard";
  ASSERT_TRUE(Pump([&] { return kline_->loadPercent == 100 && kline_->barCount > 0; }));
  const int zoom = kline_->zoomLevel;
  Press(VK_UP);
  main_.Pump();
  EXPECT_EQ(kline_->zoomLevel, zoom + 1) << "Up zooms the chart";
  Application->SetMainForm(nullptr);
}

// The trader's case: 6 and 0 typed into the K-line open the wizard at the main window's bottom
// right; the server pushes its real-time message (`fetch`) and the online notice pops up, which
// by its own rule lies at the main window's bottom right too: it is placed beside the wizard, not
// over it, and the rest of the code (0400) and Enter are the wizard's as the trader sees them.
TEST_F(PopUpEndToEnd, TheServersNoticePopsUpBesideTheWizardNotOverIt) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  Application->SetMainForm(frame_);
  frame_->SetBounds(0, 0, 780, 580);
  ConnectPushClient();
  if (HasFatalFailure()) return;
  ClickInto(kline_);

  bool shown = false;
  Press('6', "6");
  queued_->whenShown["TSmartKB"] = [&](TForm& wizard) {
    TypeCode("0");
    ASSERT_EQ(server_->Command("fetch"), "fetch request pushed");
    shown = Pump([] { return QQMsgDlg != nullptr && QQMsgDlg->Showing(); });
    if (shown) {
      EXPECT_TRUE(wizard.Showing()) << "the wizard is still open";
      EXPECT_FALSE(Overlap(*QQMsgDlg, wizard))
          << "the notice (" << QQMsgDlg->Left() << "," << QQMsgDlg->Top() << " " << QQMsgDlg->Width() << "x"
          << QQMsgDlg->Height() << ") covers the wizard (" << wizard.Left() << "," << wizard.Top() << ")";
    }
    TypeCode("0400");
    Press(VK_RETURN, "\r");
  };
  main_.Pump();
  ASSERT_TRUE(shown) << "the notice popped up while the wizard was open";
  EXPECT_EQ(kline_->attr.instrument, Instrument(0, "600400")) << "every digit and Enter reached the wizard";
  ASSERT_NE(QQMsgDlg, nullptr);
  EXPECT_TRUE(QQMsgDlg->Showing()) << "the notice stays after the wizard";
  Application->SetMainForm(nullptr);
}

}  // namespace

namespace {

// The wizard open over the K-line holds the main window: the trader's click into the chart and
// onto the menu bar's 工具 reach neither (even when the windowing system activates the main
// window clicked, as it does), the wizard stays in front with the keys, Esc closes it, and the
// keys after it are the chart's again.
TEST_F(KeyFocusEndToEnd, ClicksBesideTheOpenWizardLeaveItTheKeysAndEscClosesIt) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(MakeTradingPage());
  Application->SetMainForm(frame_);   // as the program's entry makes it
  ASSERT_NE(frame_->MenuBar, nullptr);
  zuvo::platform::ScopedScriptedMenus menus;
  menus->Cancel();   // a menu shown by mistake is recorded and closed
  ClickInto(kline_);
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline_);
  const STKPTR shownBefore = kline_->attr.instrument;

  Press('6', "6");
  queued_->whenShown["TSmartKB"] = [&](TForm& wizard) {
    ASSERT_NE(SmartKB, nullptr);
    Click(kline_->Handle(), kline_->ClientWidth() / 2, kline_->ClientHeight() / 2);
    zuvo::platform::SimulateSystemActivation(frame_->Handle());
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(GetActiveWindow(), wizard.Handle()) << "the wizard stays the active window";
    EXPECT_EQ(GetFocus(), SmartKB->Edit1->Handle()) << "the wizard keeps the keys";
    // 工具 on the menu bar.
    EMenuBar* bar = frame_->MenuBar;
    const int tools = frame_->MainMenu1->Items()->IndexOf(frame_->MenuItem143);
    bool clicked = false;
    for (int i = 0; i < bar->ItemRects().GetSize() && !clicked; ++i) {
      const RECT item = bar->ItemRects()[i];
      const int x = (item.left + item.right) / 2;
      const int y = (item.top + item.bottom) / 2;
      if (bar->HitMenuIndex(x, y) != tools) continue;
      Click(bar->handle, x, y);
      clicked = true;
    }
    EXPECT_TRUE(clicked) << "the bar shows 工具";
    zuvo::platform::ProcessPendingMessages();
    EXPECT_TRUE(menus->ShownMenus().empty()) << "no menu opened behind the wizard";
    EXPECT_EQ(GetActiveWindow(), wizard.Handle());
    EXPECT_EQ(SmartKB->Edit1->Text(), "6");
    Press(VK_ESCAPE);
  };
  main_.Pump();
  EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"});
  EXPECT_TRUE(SmartKB == nullptr || !SmartKB->Showing()) << "Esc closed the wizard";
  EXPECT_EQ(frame_->PageWindow()->activeCell, kline_);
  EXPECT_EQ(kline_->attr.instrument, shownBefore);
  ASSERT_TRUE(Pump([&] { return kline_->loadPercent == 100 && kline_->barCount > 0; }));
  const int zoom = kline_->zoomLevel;
  Press(VK_UP);
  main_.Pump();
  EXPECT_EQ(kline_->zoomLevel, zoom + 1) << "Up zooms the chart";
  Application->SetMainForm(nullptr);
}

// 闪电图优先 checked: Enter on a share's row opens its flash chart from the page's quote list and
// from the quote list Enter puts into the K-line's cell alike; unchecked, both open the minute
// trend. An index has no flash chart: its row opens the minute trend from either list.
TEST_F(KeyFocusEndToEnd, EnterInEitherQuoteListOpensTheTrendInThePreferredMode) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  TMultiViewMain* page = frame_->PageWindow();
  // The page's quote list, reached with the keyboard; Down to the second row.
  page->SetActiveCell(report_);
  report_->DrawGrid1->SetFocus();
  main_.Pump();
  // Down to the first share (the block's first rows are its indexes).
  const auto isIndex = [](STKPTR instrument) {
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    return record != nullptr && Table(instrument.market)->record.categories[record->category].noDepth != 0;
  };
  STKPTR share;
  for (int step = 0; step < 50; ++step) {
    Press(VK_DOWN);
    main_.Pump();
    share = report_->Model().RowInstrument(report_->Model().grid.row - report_->Model().grid.fixedRows);
    if (!isIndex(share)) break;
  }
  ASSERT_FALSE(isIndex(share)) << "a share's row";
  const STKPTR index = Instrument(0, "000001");
  ASSERT_TRUE(isIndex(index));

  struct Case {
    const char* what;
    bool flashFirst;
    bool pageList;   // else the list in the K-line's cell
    STKPTR instrument;
    bool flash;
  };
  const Case cases[] = {
      {"page list, share, checked", true, true, share, true},
      {"chart cell's list, share, checked", true, false, share, true},
      {"chart cell's list, share, unchecked", false, false, share, false},
      {"chart cell's list, index, checked", true, false, index, false},
  };
  PageNode* chartNode = kline_->node;
  PageNode* listNode = report_->node;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame_->T1->SetChecked(c.flashFirst);
    PageNode* node = c.pageList ? listNode : chartNode;
    if (!c.pageList) {
      // The chart shows the instrument; Enter in it puts the quote list into its cell, on the
      // chart's row.
      ASSERT_NE(node->cell, nullptr);
      if (node->cell->attr.kind != VIEW_KLINE) {
        PostMessageA(page->Handle(), MsgCellShowKLine, 0, reinterpret_cast<LPARAM>(node->cell));
        ASSERT_TRUE(Pump([&] { return node->cell->attr.kind == VIEW_KLINE; }));
      }
      node->cell->ViewNotify(1, c.instrument, 0, 0);
      ClickInto(node->cell);
      Press(VK_RETURN, "\r");
      main_.Pump();
      ASSERT_TRUE(Pump([&] { return node->cell->attr.kind == VIEW_REPORT; })) << "Enter in the chart shows the list";
    }
    Press(VK_RETURN, "\r");
    main_.Pump();
    ASSERT_TRUE(Pump([&] { return node->cell->attr.kind == VIEW_TREND; })) << "Enter in the list opens the trend";
    main_.Pump();
    EXPECT_EQ(node->cell->attr.instrument, c.instrument);
    EXPECT_EQ(IsFlashChart(*node->cell), c.flash);
  }
}

// An index has no flash chart. Asked for one by the trader (图表 > 闪电图, the cell's menu), from
// its trend or its K-line, the program says so in a box and the cell keeps its view; the minute
// trend the 闪电图优先 preference falls back to says nothing.
TEST_F(KeyFocusEndToEnd, AFlashChartAskedForAnIndexIsRefusedWithAWord) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(MakeTradingPage());
  const STKPTR index = Instrument(0, "000001");
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  const auto chartMenu = [&] { frame_->TICK1->Click(); };
  const auto cellMenu = [&](TMultiViewChild* view) {
    TMenuItem* item = view->MVCPM1 != nullptr ? view->MVCPM1->Items()->Find("NMVCTick") : nullptr;   // 变换画面 > 闪电图
    ASSERT_NE(item, nullptr);
    item->Click();
  };
  struct Case {
    const char* what;
    bool fromTrend;   // else from the K-line's cell
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"图表 > 闪电图 in the trend", true, chartMenu},
      {"the trend cell's menu", true, [&] { cellMenu(trend_); }},
      {"图表 > 闪电图 in the K-line", false, chartMenu},
      {"the K-line cell's menu", false, [&] { cellMenu(kline_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMultiViewChild* view = c.fromTrend ? static_cast<TMultiViewChild*>(trend_) : kline_;
    view->ViewNotify(VN_SHOWINSTRUMENT, index, 0, 0);
    main_.Pump();
    ClickInto(view);
    ASSERT_EQ(frame_->PageWindow()->activeCell, view);
    const std::size_t before = boxes->Count();
    PageNode* node = view->node;
    c.ask();
    main_.Pump();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(boxes->Count(), before + 1) << "one box says why; modal runs: " << queued_->ran.size()
                                          << (queued_->ran.empty() ? "" : " " + queued_->ran.back()) << ", the cell shows kind "
                                          << node->cell->attr.kind << " of " << node->cell->attr.instrument.index;
    EXPECT_EQ(boxes->Shown().back().text, "指数没有闪电图。");
    EXPECT_EQ(boxes->Shown().back().caption, "提示");
    EXPECT_EQ(node->cell, view) << "the cell keeps its view";
    EXPECT_FALSE(IsFlashChart(*node->cell));
  }

  // The preference alone: an index's trend opens as the minute trend without a word.
  frame_->T1->SetChecked(true);
  const std::size_t before = boxes->Count();
  PostMessageA(frame_->PageWindow()->Handle(), MsgCellShowTrend, 0, reinterpret_cast<LPARAM>(kline_));
  main_.Pump();
  EXPECT_EQ(boxes->Count(), before);
  frame_->T1->SetChecked(false);
}

}  // namespace
