// A window that pops up on its own (here the triggered-order dialog, fired by a pushed quote from
// the local quote server) while the trader works in a modal dialog of the real main window: the
// order wizard (交易 > 条件单) and the instrument picker opened from its 品种 "...". The dialog
// comes on top without the keyboard: the code and Return typed into the picker are the picker's
// and nothing reaches the trading program (a recording launcher in its place). Once the trader
// has clicked the dialog and closed it, the keyboard is back in the picker. The dialog stays on
// top of the wizard when a click behind brings the wizard forward, and its 下单 takes a click.
// Keys and clicks take the real path: the windowing system's events, the queue, the modal runs.
#include "shell/FrameServerFixture.h"

#include "data/MarketData.h"
#include "data/Records.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/Alarms.h"
#include "shell/ModalDialog.h"
#include "shell/Subscription.h"
#include "support/TempInstall.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmodi.h"
#include "trading/Consign.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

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
    SimulateKey(window, c, true, 0, text);
    SimulateKey(window, c, false, 0);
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

class PopUpFocusEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
    AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    RegisterAlarmMakers(makers);
    zuvo::trading::InstallAlarmDialogs();
    zuvo::trading::ResetHandOffForTest();
    previousSender_ = SetSmartOrderSender(nullptr);
    zuvo::trading::RegisterOrderHandOff();
  }
  void TearDown() override {
    if (previousRunner_) SetModalRunner(previousRunner_);
    Application->SetMainForm(nullptr);
    FrameServerTest::TearDown();
    zuvo::trading::RemoveAlarmDialogs();
    RegisterAlarmMakers(previousMakers_);
    SetSmartOrderSender(previousSender_);
    zuvo::trading::ResetHandOffForTest();
  }

  // The main window started, shown and logged in, a trading program installed, and an order on
  // 600100 armed that the next pushed quote fires; false (with the failure recorded) when not.
  bool Started() {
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
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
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
  TMenuItem* WizardItem() {
    for (int i = 0; frame_->Trade1 != nullptr && i < frame_->Trade1->Count(); ++i) {
      if (frame_->Trade1->Items(i)->Tag() == 101) return frame_->Trade1->Items(i);
    }
    return nullptr;
  }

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

 private:
  std::shared_ptr<ModalRunner> previousRunner_;
  AlarmMakers previousMakers_;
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

// The order fires while the wizard is open; a click on a cell of the main window brings the
// wizard forward, and the dialog stays above it; a click on its 下单 places the order.
TEST_F(PopUpFocusEndToEnd, TheDialogStaysAboveTheWizardAndItsButtonsTakeClicks) {
  if (!Started()) return;
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  bool popped = false;
  bool aboveAfterShow = false;
  bool aboveAfterClickBehind = false;
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    popped = Fire();
    if (!popped) return;
    aboveAfterShow = Above(dialog_->Handle(), form.Handle());
    TMultiViewMain* page = frame_->PageWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->cells.GetSize(), 0);
    Click(page->cells[0]);
    ProcessPendingMessages();
    aboveAfterClickBehind = Above(dialog_->Handle(), form.Handle());
    dialog_->StringGrid1->SetRow(1);
    Click(dialog_->Button1);
    ProcessPendingMessages();
  };
  item->Click();
  main_.Pump();
  ASSERT_TRUE(popped);
  EXPECT_TRUE(aboveAfterShow) << "the dialog came up under the wizard";
  EXPECT_TRUE(aboveAfterClickBehind) << "a click behind brought the wizard over the dialog";
  ASSERT_EQ(launches_.size(), 1u) << "a click on 下单 placed the order while the wizard was open";
  EXPECT_NE(launches_[0].argument.find("|600100|"), std::string::npos) << launches_[0].argument;
}

// The dialog shown before the wizard opens: the wizard's run does not hold it, and it stays on
// top of the wizard; its 删除 takes a click.
TEST_F(PopUpFocusEndToEnd, ADialogUpBeforeTheWizardOpensStaysAboveItAndTakesClicks) {
  if (!Started()) return;
  ASSERT_TRUE(Fire());
  TMenuItem* item = WizardItem();
  ASSERT_NE(item, nullptr);
  bool above = false;
  runner_->scripts["TDealForm"] = [&](TForm& form) {
    above = Above(dialog_->Handle(), form.Handle());
    dialog_->StringGrid1->SetRow(1);
    Click(dialog_->Button2);
    ProcessPendingMessages();
  };
  item->Click();
  main_.Pump();
  EXPECT_TRUE(above) << "the wizard came up over the dialog that stays on top";
  EXPECT_EQ(engine_->deals.GetSize(), 0) << "a click on 删除 while the wizard is open deleted the entry";
  EXPECT_TRUE(launches_.empty());
}

}  // namespace
