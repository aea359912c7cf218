// Windows that come up on their own (the triggered-order dialog, fired by a pushed quote from the
// local quote server; the server's system message) and the windows the trader works in, in the
// real main window: the order wizard (交易 > 条件单), the instrument picker opened from its 品种
// "...", 工具 > 选项, the page dialog asked for on closing, 编辑栏目 and 预警设置. With no dialog
// open a window that comes up takes the keyboard (Esc and Return close the system message); during
// a modal run it takes none, lies beside the window the trader types into, never over it, and a
// window the trader opens comes over it. Closed, it gives the keyboard back to the window that
// had it, text, caret and selection unchanged. The triggered-order dialog never takes a Return
// before the trader has clicked it. Keys and clicks take the real path: the windowing system's
// events, the queue, the modal runs.
#include "shell/FrameServerFixture.h"

#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/Records.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Screen.h"
#include "shell/Alarms.h"
#include "shell/MessageWindows.h"
#include "shell/ModalDialog.h"
#include "shell/PageList.h"
#include "shell/PageWindow.h"
#include "shell/Subscription.h"
#include "shell/ViewFactory.h"
#include "shell/ViewTypes.h"
#include "support/TempInstall.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Consign.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "views/AdjttForm.h"
#include "views/Msgeform.h"
#include "views/Reptform.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using zuvo::trading::TDealForm;
using zuvo::trading::TSmartDealTriggeredDlg;

// Runs each modal form on what is queued, one message at a time through the hooks; the script
// given for its class acts first (once). A form left open when the queue has run dry is
// cancelled, so the test never waits.
class QueuedRunner : public ModalRunner {
 public:
  void Run(TForm& form) override {
    ran.push_back(form.ClassName());
    auto script = scripts.find(form.ClassName());
    if (script != scripts.end()) {
      auto act = std::move(script->second);
      scripts.erase(script);
      act(form);
    }
    int idle = 0;
    for (;;) {
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (form.ModalResult() != mrNone) return;
      }
      MSG msg{};
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = 0;
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (++idle < 20) continue;
      form.SetModalResult(mrCancel);
    }
  }
  std::map<std::string, std::function<void(TForm&)>> scripts;
  std::vector<std::string> ran;
};

// A left click in the middle of a control, as the windowing system delivers it.
void Click(TWinControl* control) {
  const int x = control->ClientWidth() / 2;
  const int y = control->ClientHeight() / 2;
  SimulateMouse(control->Handle(), WM_MOUSEMOVE, x, y, 0);
  SimulateMouse(control->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  SimulateMouse(control->Handle(), WM_LBUTTONUP, x, y, 0);
}

// Keys typed as the windowing system sends them to the top-level window the trader sees in front.
void Type(HWND window, const std::string& keys) {
  for (char c : keys) {
    const char text[2] = {c, 0};
    const int key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;   // a letter's key is its capital
    SimulateKey(window, key, true, 0, text);
    SimulateKey(window, key, false, 0);
  }
}
void Press(HWND window, int key, const char* text = nullptr) {
  SimulateKey(window, key, true, 0, text);
  SimulateKey(window, key, false, 0);
}

HWND RootOfFocus() {
  const HWND focus = GetFocus();
  return focus != nullptr ? GetAncestor(focus, GA_ROOT) : nullptr;
}

// Where `upper` lies above `lower` among the shown windows.
bool Above(HWND upper, HWND lower) {
  int upperAt = -1, lowerAt = -1;
  const std::vector<StackedWindow> stacked = StackedWindows();
  for (std::size_t i = 0; i < stacked.size(); ++i) {
    if (stacked[i].window == upper) upperAt = static_cast<int>(i);
    if (stacked[i].window == lower) lowerAt = static_cast<int>(i);
  }
  return upperAt >= 0 && lowerAt >= 0 && upperAt < lowerAt;
}

// The rectangles of two windows on the screen overlap.
bool Intersect(HWND a, HWND b) {
  RECT ra{}, rb{}, both{};
  return GetWindowRect(a, &ra) && GetWindowRect(b, &rb) && IntersectRect(&both, &ra, &rb);
}

// The shown windows that lie above `window` in the stacking and cover part of it (a box counts
// by its owner's rectangle being no test of it: boxes are left out).
std::vector<std::string> CoveringWindows(HWND window) {
  std::vector<std::string> covering;
  for (const StackedWindow& stacked : StackedWindows()) {
    if (stacked.window == window) break;
    if (stacked.messageBox || stacked.window == nullptr) continue;
    if (IsWindowVisible(stacked.window) && Intersect(stacked.window, window)) covering.push_back(stacked.caption);
  }
  return covering;
}
std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += " \"" + text + "\"";
  return joined;
}

// The trader's screen, 1280 x 1024.
screen::TestSource TraderScreen() {
  screen::TestSource source;
  source.picture = screen::Picture{1280, 1024, std::vector<COLORREF>(1280 * 1024, RGB(0, 128, 128))};
  return source;
}

class PopUpFocusEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
    AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    makers.listForm = &zuvo::trading::NewAlarmListForm;
    RegisterAlarmMakers(makers);
    // The real news cell and quote list, whose keys act on the page.
    previousViews_.push_back({VIEW_NEWS, RegisterViewFactory(VIEW_NEWS, &zuvo::views::MakeNewsView)});
    previousViews_.push_back({VIEW_REPORT, RegisterViewFactory(VIEW_REPORT, &zuvo::views::MakeReportView)});
    keyHook_ = AddMessageHook([this](MSG& msg) {
      if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) keyRoots_.push_back(GetAncestor(msg.hwnd, GA_ROOT));
      return false;
    });
    zuvo::trading::InstallAlarmDialogs();
    zuvo::trading::ResetHandOffForTest();
    previousSender_ = SetSmartOrderSender(nullptr);
    zuvo::trading::RegisterOrderHandOff();
  }
  void TearDown() override {
    RemoveMessageHook(keyHook_);
    if (frame_ != nullptr) frame_->CloseAlarmWindows();
    if (previousRunner_) SetModalRunner(previousRunner_);
    Application->SetMainForm(nullptr);
    FrameServerTest::TearDown();
    zuvo::trading::RemoveAlarmDialogs();
    RegisterAlarmMakers(previousMakers_);
    SetSmartOrderSender(previousSender_);
    zuvo::trading::ResetHandOffForTest();
    for (auto it = previousViews_.rbegin(); it != previousViews_.rend(); ++it) RegisterViewFactory(it->first, it->second);
  }

  // The main window started, shown and logged in, a trading program installed, and an order on
  // 600100 armed that the next pushed quote fires; false (with the failure recorded) when not.
  bool Started(int pageView = VIEW_NONE) {
    StartFrame();
    if (HasFatalFailure()) return false;
    testsupport::WriteBytes(install_.cfg() / "TRADING.INI",
                            testsupport::CrlfLines({"[CONSIGN]", "Company=3", "Name0=xd", "Exe0=..\\trade\\xd.exe"}));
    testsupport::WriteBytes(install_.root() / "trade" / "xd.exe", "MZ");
    testsupport::WriteBytes(install_.root() / "trade" / "xd.ini", "[Config]\r\n");
    profile::ClearCache();
    engine_ = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
    dialog_ = dynamic_cast<TSmartDealTriggeredDlg*>(SmartDealTriggeredDlg);
    EXPECT_NE(engine_, nullptr) << "the main window made the real engine";
    EXPECT_NE(dialog_, nullptr) << "the main window made the real dialog";
    if (engine_ == nullptr || dialog_ == nullptr) return false;
    const int index = Index(0, "600100");
    EXPECT_GE(index, 0);
    if (index < 0) return false;
    DealData deal;
    deal.kind = 1;
    deal.stk1 = STKPTR(0, 0, static_cast<unsigned short>(index));
    deal.direction1 = 0;
    deal.openClose1 = 0;
    deal.lots1 = 1;
    deal.compare = 0;
    deal.trigger = 0.01f;   // any traded price reaches it
    deal.watchPrice = 0;
    deal.priceKind = 0;
    Table(0)->quotes[index].last = 0;
    EXPECT_EQ(engine_->AddDeal(deal), 0);
    Application->SetMainForm(frame_);   // as the program's entry makes it
    frame_->Show();
    frame_->SetBounds(0, 0, 1280, 1000);
    if (pageView == VIEW_NONE) {
      frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    } else {
      VIEW_ATTR_12 attr{};
      DefaultViewAttr(pageView, &attr);
      view_ = NewPageWithView(attr);
      EXPECT_NE(view_, nullptr);
      if (view_ == nullptr || !LayOutPage(view_, 1280, 900)) return false;
    }
    main_.Pump();
    ConnectPushClient();
    if (HasFatalFailure()) return false;
    previousRunner_ = SetModalRunner(runner_);
    return true;
  }
  // The pushed quote comes and fires the order: the dialog is up.
  bool Fire() {
    UpdateSubscription(frame_, 0);
    return Pump([&] { return dialog_->Showing(); });
  }
  // The server's system message, asked for as after every login; true once it is up.
  bool SystemMessageUp() {
    PostMessageA(frame_->Handle(), MsgRequestSystemMessage, 0, 0);
    return Pump([] { return SysMsgDlg != nullptr && SysMsgDlg->Showing(); });
  }
  // What came up on its own since the main window showed (the login's system message) closed.
  void CloseWhatCameUp() {
    main_.Pump();
    for (TForm* form : {static_cast<TForm*>(SysMsgDlg), static_cast<TForm*>(dialog_)}) {
      if (form != nullptr && form->Showing()) SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    }
    main_.Pump();
  }
  TMenuItem* WizardItem() {
    for (int i = 0; frame_->Trade1 != nullptr && i < frame_->Trade1->Count(); ++i) {
      if (frame_->Trade1->Items(i)->Tag() == 101) return frame_->Trade1->Items(i);
    }
    return nullptr;
  }

  screen::ScopedScreenSource screen_{TraderScreen()};
  std::shared_ptr<QueuedRunner> runner_ = std::make_shared<QueuedRunner>();
  std::vector<ProcessLaunch> launches_;
  // Hand-offs to the trading program (other programs the start launches are not looked at).
  ScopedProcessLauncher recording_{[this](const ProcessLaunch& launch) {
    if (launch.program.find("xd.exe") != std::string::npos) launches_.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};
  ScopedScriptedMessageBoxes boxes_;
  zuvo::trading::TAlarm* engine_ = nullptr;
  TSmartDealTriggeredDlg* dialog_ = nullptr;
  TMultiViewChild* view_ = nullptr;   // the page's one view, when Started with one
  std::vector<HWND> keyRoots_;        // the top-level windows keys were taken in, in order

 private:
  std::shared_ptr<ModalRunner> previousRunner_;
  AlarmMakers previousMakers_;
  std::vector<std::pair<ViewKind, ViewMaker>> previousViews_;
  int keyHook_ = 0;
  SmartOrderSender previousSender_ = nullptr;
};

// The order fires while the picker has the keyboard: "600600" and Return are the picker's (the
// keyboard wizard takes the code and the picker closes with it); nothing is placed. The trader
// then clicks the dialog, which takes the keyboard, and closes it with Esc: the keyboard is back
// in the wizard, whose Esc closes it.
TEST_F(PopUpFocusEndToEnd, AnOrderFiredWhileThePickerHasTheKeyboardTakesNoneOfItsKeys) {
  if (!Started()) return;
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  const int typed = Index(0, "600600");
  ASSERT_GE(typed, 0);
  bool popped = false;
  bool pickerKept = false;
  STKPTR picked{};
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    auto& wizard = static_cast<TDealForm&>(form);
    Click(wizard.StockBtn1);
    ProcessPendingMessages();   // the picker's run, and what was typed into it
    picked = wizard.priceStock;
  };
  runner_->scripts["TSelStockDlg"] = [&](TForm& picker) {
    popped = Fire();
    pickerKept = GetActiveWindow() == picker.Handle() && RootOfFocus() == picker.Handle();
    Type(picker.Handle(), "600600");
    Press(picker.Handle(), VK_RETURN, "\r");
  };
  runner_->scripts["TSmartKB"] = [&](TForm&) {};
  item->Click();
  main_.Pump();
  ASSERT_TRUE(popped) << "the pushed quote fired the order";
  EXPECT_TRUE(pickerKept) << "the dialog took the keyboard from the picker";
  EXPECT_TRUE(dialog_->Showing());
  EXPECT_TRUE(launches_.empty()) << "an order was placed by keys typed into the picker: "
                                 << (launches_.empty() ? "" : launches_[0].argument);
  ASSERT_EQ(engine_->deals.GetSize(), 1);
  EXPECT_EQ(engine_->deals[0].state, kDealTriggered) << "the fired order waits for the trader";
  const std::vector<std::string> expected{"TDealForm", "TSelStockDlg", "TSmartKB"};
  EXPECT_EQ(runner_->ran, expected) << "the code went to the keyboard wizard over the picker";
  EXPECT_EQ(picked.market, 0);
  EXPECT_EQ(picked.index, typed) << "the picker took the code typed";
}

TEST_F(PopUpFocusEndToEnd, AfterTheTraderClosesTheDialogTheKeyboardIsBackInTheInnermostModalForm) {
  if (!Started()) return;
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  bool popped = false;
  HWND activeAfterClick = nullptr;
  HWND activeAfterClose = nullptr;
  HWND focusAfterClose = nullptr;
  bool pickerClosedByEsc = false;
  runner_->scripts["TDealForm"] = [&](TForm& form) { Click(static_cast<TDealForm&>(form).StockBtn1); };
  runner_->scripts["TSelStockDlg"] = [&](TForm& picker) {
    popped = Fire();
    if (!popped) return;
    // A click on the dialog's list: the trader switches to it on purpose.
    Click(dialog_->StringGrid1);
    ProcessPendingMessages();
    activeAfterClick = GetActiveWindow();
    Press(dialog_->Handle(), VK_ESCAPE);
    ProcessPendingMessages();
    activeAfterClose = GetActiveWindow();
    focusAfterClose = RootOfFocus();
    // Esc now is the picker's: it closes.
    Press(picker.Handle(), VK_ESCAPE);
    ProcessPendingMessages();
    pickerClosedByEsc = picker.ModalResult() == mrCancel;
  };
  item->Click();
  main_.Pump();
  ASSERT_TRUE(popped);
  EXPECT_EQ(activeAfterClick, dialog_->Handle()) << "a click on the dialog gives it the keyboard";
  EXPECT_FALSE(dialog_->Showing()) << "Esc closed the dialog";
  ASSERT_GE(runner_->ran.size(), 2u);
  EXPECT_EQ(runner_->ran[1], "TSelStockDlg");
  EXPECT_NE(activeAfterClose, frame_->Handle()) << "the keyboard went to the main window the wizard holds";
  EXPECT_NE(activeAfterClose, nullptr) << "the keyboard went nowhere";
  EXPECT_NE(focusAfterClose, nullptr) << "no control has the keyboard";
  EXPECT_TRUE(pickerClosedByEsc) << "Esc after the dialog closed did not reach the picker";
  EXPECT_TRUE(launches_.empty());
}

// The order fires while the wizard is open: the dialog comes up in sight beside the wizard,
// covering none of it, also after a click on a cell of the main window brings the wizard
// forward; a click on its 下单 places the order.
TEST_F(PopUpFocusEndToEnd, TheDialogStaysInSightBesideTheWizardAndItsButtonsTakeClicks) {
  if (!Started()) return;
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  bool popped = false;
  std::vector<std::string> coveringAfterShow{"(not looked at)"};
  std::vector<std::string> coveringAfterClickBehind{"(not looked at)"};
  bool shownAfterClickBehind = false;
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    popped = Fire();
    if (!popped) return;
    coveringAfterShow = CoveringWindows(form.Handle());
    TMultiViewMain* page = frame_->PageWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->cells.GetSize(), 0);
    Click(page->cells[0]);
    ProcessPendingMessages();
    coveringAfterClickBehind = CoveringWindows(form.Handle());
    shownAfterClickBehind = dialog_->Showing();
    dialog_->StringGrid1->SetRow(1);
    Click(dialog_->Button1);
    ProcessPendingMessages();
  };
  item->Click();
  main_.Pump();
  ASSERT_TRUE(popped);
  EXPECT_TRUE(coveringAfterShow.empty()) << "the wizard is covered by" << Joined(coveringAfterShow);
  EXPECT_TRUE(coveringAfterClickBehind.empty()) << "after a click behind, covered by" << Joined(coveringAfterClickBehind);
  EXPECT_TRUE(shownAfterClickBehind) << "the dialog went away";
  ASSERT_EQ(launches_.size(), 1u) << "a click on 下单 placed the order while the wizard was open";
  EXPECT_NE(launches_[0].argument.find("|600100|"), std::string::npos) << launches_[0].argument;
}

// The shown windows above `window` in the stacking that meet `area` (screen coordinates) on the
// screen; boxes are left out.
std::vector<std::string> WindowsAboveOver(HWND window, const RECT& area) {
  std::vector<std::string> over;
  for (const StackedWindow& stacked : StackedWindows()) {
    if (stacked.window == window) break;
    if (stacked.messageBox || stacked.window == nullptr || !IsWindowVisible(stacked.window)) continue;
    RECT theirs{}, both{};
    if (GetWindowRect(stacked.window, &theirs) && IntersectRect(&both, &theirs, &area)) over.push_back(stacked.caption);
  }
  return over;
}

// 交易 > 条件单, 品种 600600 (the picker, the code typed), 手数 1, 大于等于 1.00, 确定: the wizard grows
// for its 触发列表 and leaves no room beside it on the screen. A click on 手数, "1"; the order
// fires: its dialog comes up whole on the screen and above the wizard, covering the least of it and
// not 手数, which keeps the keyboard ("2" then reads "12").
TEST_F(PopUpFocusEndToEnd, AnOrderFiredOverTheGrownWizardComesUpWholeAboveItAndLeavesTheFieldTypedIntoInSight) {
  if (!Started()) return;
  CloseWhatCameUp();
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  runner_->scripts["TSelStockDlg"] = [](TForm& picker) {
    Type(picker.Handle(), "600600");
    Press(picker.Handle(), VK_RETURN, "\r");
  };
  runner_->scripts["TSmartKB"] = [](TForm&) {};
  // A field typed into as the trader does: a click, End and Backspace over what it held, the keys
  // ('.' is its own key).
  auto retype = [](TForm& form, TEdit* field, const std::string& keys) {
    Click(field);
    Press(form.Handle(), VK_END);
    for (std::size_t i = 0; i < field->Text().size(); ++i) Press(form.Handle(), VK_BACK, "\b");
    for (const char c : keys) {
      const char text[2] = {c, 0};
      if (c == '.') {
        Press(form.Handle(), VK_OEM_PERIOD, text);
      } else {
        Press(form.Handle(), c, text);
      }
    }
    ProcessPendingMessages();
  };
  std::string code, lotsBefore = "(not typed)", lotsAfter = "(not typed)";
  int smallHeight = 0, grownHeight = 0;
  bool popped = false, wizardKept = false, lotsFocused = false, above = false, meets = false;
  RECT placed{}, wizardRect{}, work{};
  std::vector<std::string> overDialog{"(not looked at)"}, overLots{"(not looked at)"};
  bool secondUp = false;
  RECT second{};
  std::vector<std::string> overDialogAfterSecond{"(not looked at)"}, overLotsAfterSecond{"(not looked at)"};
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    auto& wizard = static_cast<TDealForm&>(form);
    Click(wizard.StockBtn1);
    ProcessPendingMessages();
    code = wizard.Edit12->Text();
    retype(form, wizard.Edit13, "1");
    EXPECT_EQ(wizard.ComboBox5->Text(), "大于等于");
    retype(form, wizard.Edit14, "1.00");
    smallHeight = wizard.Height();
    Click(wizard.Button3);
    ProcessPendingMessages();
    grownHeight = wizard.Height();
    retype(form, wizard.Edit13, "1");
    lotsBefore = wizard.Edit13->Text();
    popped = Fire();
    if (!popped) return;
    wizardKept = GetActiveWindow() == form.Handle();
    lotsFocused = GetFocus() == wizard.Edit13->Handle();
    GetWindowRect(dialog_->Handle(), &placed);
    GetWindowRect(form.Handle(), &wizardRect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    overDialog = CoveringWindows(dialog_->Handle());
    RECT lots{};
    GetWindowRect(wizard.Edit13->Handle(), &lots);
    overLots = WindowsAboveOver(form.Handle(), lots);
    RECT both{};
    meets = IntersectRect(&both, &placed, &wizardRect) != FALSE;
    above = Above(dialog_->Handle(), form.Handle());
    Type(form.Handle(), "2");
    ProcessPendingMessages();
    lotsAfter = wizard.Edit13->Text();
    // A second window comes up on its own (the server's system message): it keeps clear of
    // 手数 and of the order's dialog, both still seen whole.
    secondUp = SystemMessageUp();
    if (!secondUp) return;
    GetWindowRect(SysMsgDlg->Handle(), &second);
    overDialogAfterSecond = CoveringWindows(dialog_->Handle());
    overLotsAfterSecond = WindowsAboveOver(form.Handle(), lots);
    SendMessageA(SysMsgDlg->Handle(), WM_CLOSE, 0, 0);
    ProcessPendingMessages();
  };
  item->Click();
  main_.Pump();
  EXPECT_FALSE(code.empty()) << "the picker took 600600";
  EXPECT_GT(grownHeight, smallHeight) << "确定 opened the 触发列表";
  ASSERT_GE(engine_->deals.GetSize(), 2) << "确定 stored the order";
  ASSERT_TRUE(popped) << "the pushed quote fired the order";
  EXPECT_EQ(lotsBefore, "1");
  EXPECT_TRUE(wizardKept) << "the dialog took the keyboard from the wizard";
  EXPECT_TRUE(lotsFocused) << "手数 lost the keyboard";
  EXPECT_TRUE(placed.left >= work.left && placed.top >= work.top && placed.right <= work.right && placed.bottom <= work.bottom)
      << "the dialog lies off the screen: " << placed.left << "," << placed.top << " " << placed.right << "," << placed.bottom;
  EXPECT_TRUE(overDialog.empty()) << "the dialog is covered by" << Joined(overDialog);
  EXPECT_TRUE(overLots.empty()) << "手数 is covered by" << Joined(overLots);
  if (meets) {
    EXPECT_TRUE(above) << "the dialog lies under the wizard";
    // No room beside the wizard: it covers the least of it, a strip along the wizard's edge with
    // more room beyond it (the top here), lying at that edge of the screen but for the few pixels
    // of its frame the windowing system keeps on the screen.
    constexpr long kFrameAllowance = 4;
    const bool atTop = placed.top - work.top <= kFrameAllowance && placed.bottom < wizardRect.bottom;
    const bool atBottom = work.bottom - placed.bottom <= kFrameAllowance && placed.top > wizardRect.top;
    const bool topHasMoreRoom = wizardRect.top - work.top >= work.bottom - wizardRect.bottom;
    EXPECT_TRUE(topHasMoreRoom ? atTop : atBottom) << "the dialog covers more of the wizard than it must: it lies at " << placed.left << ","
                                   << placed.top << " " << placed.right << "," << placed.bottom << ", the wizard at "
                                   << wizardRect.left << "," << wizardRect.top << " " << wizardRect.right << ","
                                   << wizardRect.bottom;
  }
  EXPECT_EQ(lotsAfter, "12") << "手数 after the order came up and \"2\" was typed";
  ASSERT_TRUE(secondUp) << "the system message came up";
  EXPECT_TRUE(second.left >= work.left && second.top >= work.top && second.right <= work.right && second.bottom <= work.bottom)
      << "the system message lies off the screen";
  EXPECT_TRUE(overDialogAfterSecond.empty()) << "the order's dialog is covered by" << Joined(overDialogAfterSecond);
  EXPECT_TRUE(overLotsAfterSecond.empty()) << "手数 is covered by" << Joined(overLotsAfterSecond);
  EXPECT_TRUE(launches_.empty()) << "nothing is placed before the trader's click";
}

// The dialog shown before the wizard opens: the wizard the trader opens comes over it, covered by
// nothing; the wizard's run does not hold the dialog, whose 删除 takes a click.
TEST_F(PopUpFocusEndToEnd, AWizardOpenedWhileTheDialogIsUpComesOverItAndTheDialogTakesClicks) {
  if (!Started()) return;
  ASSERT_TRUE(Fire());
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  bool above = false;
  std::vector<std::string> covering{"(not looked at)"};
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    above = Above(form.Handle(), dialog_->Handle());
    covering = CoveringWindows(form.Handle());
    dialog_->StringGrid1->SetRow(1);
    Click(dialog_->Button2);
    ProcessPendingMessages();
  };
  item->Click();
  main_.Pump();
  EXPECT_TRUE(above) << "the wizard came up under the dialog";
  EXPECT_TRUE(covering.empty()) << "the wizard is covered by" << Joined(covering);
  EXPECT_EQ(engine_->deals.GetSize(), 0) << "a click on 删除 while the wizard is open deleted the entry";
  EXPECT_TRUE(launches_.empty());
}

// At a fresh login the server's system message comes up over the page the trader left: it takes
// the keyboard, and keeps it when news arrive and the news cell refreshes its list, so that Esc
// and Return, which its 关闭 invites, close it at once and reach nothing behind it (Esc there
// would turn the news cell into a quote list, Return open a news item).
TEST_F(PopUpFocusEndToEnd, TheSystemMessageAtLoginClosesWithEscOrReturnAndNothingReachesThePage) {
  if (!Started(VIEW_NEWS)) return;
  CloseWhatCameUp();
  TMultiViewMain* page = frame_->PageWindow();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(GetActiveWindow(), frame_->Handle());
  struct Case {
    const char* name;
    int key;
    const char* text;
  };
  for (const Case& c : {Case{"Esc", VK_ESCAPE, nullptr}, Case{"Return", VK_RETURN, "\r"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SystemMessageUp());
    EXPECT_EQ(GetActiveWindow(), SysMsgDlg->Handle()) << "the system message came up without the keyboard";
    // News arrive meanwhile, as after every login: the news cell refreshes its list.
    PostMessageA(frame_->Handle(), MsgServerData, static_cast<WPARAM>(15) << 16, 0);
    main_.Pump();
    EXPECT_EQ(GetActiveWindow(), SysMsgDlg->Handle()) << "the news arriving took the keyboard";
    std::vector<HWND> shownBefore;
    for (const StackedWindow& w : StackedWindows()) shownBefore.push_back(w.window);
    keyRoots_.clear();
    Press(frame_->Handle(), c.key, c.text);   // the window system sends it to the window in front
    main_.Pump();
    EXPECT_TRUE(SysMsgDlg == nullptr || !SysMsgDlg->Showing()) << "the key did not close the system message";
    EXPECT_FALSE(keyRoots_.empty()) << "the key went nowhere";
    for (HWND root : keyRoots_) EXPECT_NE(root, frame_->Handle()) << "the key reached the page behind";
    ASSERT_GT(page->cells.GetSize(), 0);
    EXPECT_EQ(page->cells[0]->attr.kind, VIEW_NEWS) << "the news cell became another view";
    for (const StackedWindow& w : StackedWindows()) {
      EXPECT_NE(std::find(shownBefore.begin(), shownBefore.end(), w.window), shownBefore.end())
          << "a window came up: \"" << w.caption << "\"";
    }
    EXPECT_EQ(GetActiveWindow(), frame_->Handle()) << "the keyboard is back in the main window";
    if (SysMsgDlg != nullptr && SysMsgDlg->Showing()) SendMessageA(SysMsgDlg->Handle(), WM_CLOSE, 0, 0);
    main_.Pump();
  }
}

// With the system message up, a dialog the trader opens comes over it with the keyboard, and no
// window above it covers any of it: 工具 > 选项, and the page-save dialog asked for on closing the
// main window, where the name typed is seen going into its field.
TEST_F(PopUpFocusEndToEnd, ADialogTheTraderOpensComesOverTheSystemMessageWithTheKeyboard) {
  if (!Started(VIEW_NEWS)) return;
  CloseWhatCameUp();
  struct Seen {
    bool ran = false;
    HWND self = nullptr;
    HWND active = nullptr;
    HWND focusRoot = nullptr;
    std::vector<std::string> covering;
    std::string typed;
  };
  const auto look = [](TForm& dialog, Seen& seen) {
    seen.ran = true;
    seen.self = dialog.Handle();
    seen.active = GetActiveWindow();
    seen.focusRoot = RootOfFocus();
    seen.covering = CoveringWindows(dialog.Handle());
  };
  const auto expectOnTop = [](const Seen& seen) {
    ASSERT_TRUE(seen.ran) << "the dialog was not opened";
    EXPECT_EQ(seen.active, seen.self) << "the dialog is not the active window";
    EXPECT_EQ(seen.focusRoot, seen.self) << "the keyboard is not in the dialog";
    EXPECT_TRUE(seen.covering.empty()) << "covered by" << Joined(seen.covering);
  };

  // 工具 > 选项, chosen after a click into the main window, where its menu bar is.
  ASSERT_TRUE(SystemMessageUp());
  Seen options;
  runner_->scripts["TQuoteOptionDlg"] = [&](TForm& dialog) {
    look(dialog, options);
    Press(dialog.Handle(), VK_ESCAPE);
  };
  Click(view_);
  main_.Pump();
  frame_->O2->Click();
  main_.Pump();
  {
    SCOPED_TRACE("选项");
    expectOnTop(options);
  }

  // The main window closed; 是 to saving the page: the page dialog, the name typed into it.
  ASSERT_TRUE(SysMsgDlg != nullptr && SysMsgDlg->Showing());
  Seen save;
  runner_->scripts["TPageMngr"] = [&](TForm& dialog) {
    look(dialog, save);
    Type(dialog.Handle(), "y");
    ProcessPendingMessages();
    save.typed = static_cast<TPageMngr&>(dialog).Edit1->Text();
    Press(dialog.Handle(), VK_ESCAPE);
  };
  boxes_->Answer(IDYES);
  SimulateCloseRequest(frame_->Handle());
  main_.Pump();
  {
    SCOPED_TRACE("the page dialog");
    expectOnTop(save);
    EXPECT_EQ(save.typed, "y") << "the name typed is not in the dialog's field";
  }
  EXPECT_TRUE(frame_->Showing()) << "the save was cancelled: the main window stays";
}

// Text typed is kept through a window that comes up on its own and is closed by a click: 手数 in
// the order wizard (the order's dialog, fired by a pushed quote) and 方案名称 in the quote list's
// 编辑栏目 (the system message) read "12" after "1", the window, a click on its 关闭, and "2".
TEST_F(PopUpFocusEndToEnd, TextTypedIsKeptWhenAWindowThatCameUpIsClosedByAClick) {
  if (!Started(VIEW_REPORT)) return;
  CloseWhatCameUp();
  auto typeAroundAPopUp = [&](TForm& form, TEdit* field, const std::function<TWinControl*()>& popUp, std::string& read) {
    field->SetText("");
    Click(field);
    Type(form.Handle(), "1");
    ProcessPendingMessages();
    TWinControl* close = popUp();
    ASSERT_NE(close, nullptr) << "the window came up";
    Click(close);
    ProcessPendingMessages();
    Type(form.Handle(), "2");
    ProcessPendingMessages();
    read = field->Text();
  };
  std::string lots = "(not typed)";
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    typeAroundAPopUp(form, static_cast<TDealForm&>(form).Edit13, [&]() -> TWinControl* {
      return Fire() ? dialog_->Button3 : nullptr;
    }, lots);
  };
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  item->Click();
  main_.Pump();
  EXPECT_EQ(lots, "12") << "手数 in the order wizard";

  auto* report = dynamic_cast<TReportView*>(view_);
  ASSERT_NE(report, nullptr);
  std::string name = "(not typed)";
  runner_->scripts["TAdjTitle"] = [&](TForm& form) {
    typeAroundAPopUp(form, static_cast<TAdjTitle&>(form).NameEdit, [&]() -> TWinControl* {
      return SystemMessageUp() ? SysMsgDlg->Button1 : nullptr;
    }, name);
  };
  report->N10->Click();
  main_.Pump();
  EXPECT_EQ(name, "12") << "方案名称 in 编辑栏目";
}

// 预警设置 has the keyboard; the system message comes up and is closed by a click on its 关闭: the
// keyboard is back in 预警设置, on the control that had it, not in the main window.
TEST_F(PopUpFocusEndToEnd, ClosingAWindowThatCameUpByAClickGivesTheKeyboardBackToTheWindowThatHadIt) {
  if (!Started()) return;
  CloseWhatCameUp();
  frame_->O1->SetChecked(true);
  frame_->S1->Click();
  main_.Pump();
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(Alartfm);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Showing());
  ASSERT_EQ(GetActiveWindow(), list->Handle());
  const HWND focus = GetFocus();
  ASSERT_NE(focus, nullptr);
  ASSERT_EQ(GetAncestor(focus, GA_ROOT), list->Handle());
  ASSERT_TRUE(SystemMessageUp());
  Click(SysMsgDlg->Button1);
  main_.Pump();
  EXPECT_TRUE(SysMsgDlg == nullptr || !SysMsgDlg->Showing()) << "关闭 closed the system message";
  EXPECT_EQ(GetActiveWindow(), list->Handle()) << "the keyboard did not come back to 预警设置";
  EXPECT_EQ(GetFocus(), focus) << "the control that had the keyboard in 预警设置 did not get it back";
}

// The fired order's dialog and the instrument picker, in both orders: the picker that has the
// keyboard is never covered by a window above it, and both stay in sight; the dialog never takes
// the keyboard on its own, and Return while it is up places no order until the trader has
// clicked it.
TEST_F(PopUpFocusEndToEnd, TheFiredOrdersDialogNeverCoversThePickerAndReturnPlacesNoOrderBeforeAClick) {
  if (!Started()) return;
  CloseWhatCameUp();
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  struct Seen {
    bool ran = false;
    std::vector<std::string> coveringPicker;
    std::vector<std::string> coveringWizard;
    bool dialogShown = false;
    bool intersects = true;
    HWND active = nullptr;
  };
  auto pickWith = [&](Seen& seen, bool fire) {
    runner_->scripts["TDealForm"] = [&seen](TForm& form) {
      seen.coveringWizard = CoveringWindows(form.Handle());
      Click(static_cast<TDealForm&>(form).StockBtn1);
    };
    runner_->scripts["TSelStockDlg"] = [&seen, fire, this](TForm& picker) {
      if (fire) {
        ASSERT_TRUE(Fire()) << "the pushed quote fired the order";
      }
      seen.ran = true;
      seen.active = GetActiveWindow();
      seen.coveringPicker = CoveringWindows(picker.Handle());
      seen.dialogShown = dialog_->Showing();
      seen.intersects = Intersect(dialog_->Handle(), picker.Handle());
      Press(picker.Handle(), VK_ESCAPE);
    };
    item->Click();
    main_.Pump();
  };
  Seen firedOverPicker;
  pickWith(firedOverPicker, true);
  {
    SCOPED_TRACE("the order fired while the picker had the keyboard");
    ASSERT_TRUE(firedOverPicker.ran);
    EXPECT_TRUE(firedOverPicker.dialogShown) << "the dialog is in sight";
    EXPECT_FALSE(firedOverPicker.intersects) << "the dialog lies over the picker";
    EXPECT_TRUE(firedOverPicker.coveringPicker.empty()) << "covered by" << Joined(firedOverPicker.coveringPicker);
    EXPECT_NE(firedOverPicker.active, dialog_->Handle()) << "the dialog took the keyboard";
  }
  ASSERT_TRUE(dialog_->Showing());
  Seen pickerOverDialog;
  pickWith(pickerOverDialog, false);
  {
    SCOPED_TRACE("the wizard and the picker opened with the dialog up");
    ASSERT_TRUE(pickerOverDialog.ran);
    EXPECT_TRUE(pickerOverDialog.coveringWizard.empty()) << "covered by" << Joined(pickerOverDialog.coveringWizard);
    EXPECT_TRUE(pickerOverDialog.coveringPicker.empty()) << "covered by" << Joined(pickerOverDialog.coveringPicker);
  }

  // No dialog open: Return typed into the main window, and into the dialog the window system
  // activated, places nothing; after a click on the dialog, Return is its 下单.
  ASSERT_TRUE(dialog_->Showing());
  dialog_->StringGrid1->SetRow(1);
  Press(frame_->Handle(), VK_RETURN, "\r");
  main_.Pump();
  EXPECT_TRUE(launches_.empty()) << "Return in the main window placed the order";
  SimulateSystemActivation(dialog_->Handle());
  Press(dialog_->Handle(), VK_RETURN, "\r");
  main_.Pump();
  EXPECT_TRUE(launches_.empty()) << "Return placed the order before the trader clicked the dialog";
  Click(dialog_->StringGrid1);
  main_.Pump();
  EXPECT_EQ(GetActiveWindow(), dialog_->Handle()) << "a click gives the dialog the keyboard";
  dialog_->StringGrid1->SetRow(1);
  Press(dialog_->Handle(), VK_RETURN, "\r");
  main_.Pump();
  EXPECT_EQ(launches_.size(), 1u) << "after a click, Return is the dialog's 下单";
}

}  // namespace
