// Conditional and quick orders in the real main window against the local quote server over
// loopback: the order wizard (交易 > 条件单) takes exactly the number typed or refuses it (a trigger
// finer than the tick too), stores a trigger as its list shows it, lists the whole condition and shows every control of its pages
// whole; the 交易 menu's 闪电手 shows the quick-order bar, whose orders reach the trading program;
// and futures and A-share orders get their order codes from the server's name tables.
#include "shell/FrameServerFixture.h"

#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/Records.h"
#include "platform/desktop/Shell.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/forms/TabControl.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "shell/Alarms.h"
#include "shell/EQuickDeal.h"
#include "shell/ModalDialog.h"
#include "support/TempInstall.h"
#include "support/TypedNumbers.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmodi.h"
#include "trading/Consign.h"
#include "trading/DealTexts.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using zuvo::trading::TDealForm;

// The virtual key a character is typed with on a US keyboard.
int KeyOf(char c) {
  if (c >= '0' && c <= '9') return c;
  switch (c) {
    case '.': return VK_OEM_PERIOD;
    case '-': return VK_OEM_MINUS;
    default: return 'A';
  }
}

// Types `keys` into an emptied edit as the user does: focus, then a key press per character.
void Type(TEdit* edit, const std::string& keys) {
  edit->SetText("");
  edit->SetFocus();
  ProcessPendingMessages();
  for (char c : keys) {
    const char text[2] = {c, 0};
    SimulateKey(edit->Handle(), KeyOf(c), true, 0, text);
    SimulateKey(edit->Handle(), KeyOf(c), false, 0);
  }
  ProcessPendingMessages();
}

std::string NameOf(STKPTR stk) {
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  return record != nullptr ? std::string(record->name, strnlen(record->name, sizeof record->name)) : std::string();
}

class OrdersEndToEnd : public shelltest::FrameServerTest {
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
    FrameServerTest::TearDown();
    zuvo::trading::RemoveAlarmDialogs();
    RegisterAlarmMakers(previousMakers_);
    SetSmartOrderSender(previousSender_);
    zuvo::trading::ResetHandOffForTest();
  }

  // The main window started and logged in; false (with the failure recorded) when it was not.
  bool Started() {
    StartFrame();
    if (HasFatalFailure()) return false;
    // The dialogs' runner and boxes, once the main window's start-up dialogs are over.
    runner.emplace();
    (*runner)->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    boxes.emplace();
    engine_ = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
    EXPECT_NE(engine_, nullptr) << "the main window made the real engine";
    return engine_ != nullptr;
  }
  TMenuItem* TradingItem(int tag) {
    if (frame_->Trade1 == nullptr) return nullptr;
    for (int i = 0; i < frame_->Trade1->Count(); ++i) {
      if (frame_->Trade1->Items(i)->Tag() == tag) return frame_->Trade1->Items(i);
    }
    return nullptr;
  }
  STKPTR Instrument(int market, const char* code) {
    const int index = Index(market, code);
    EXPECT_GE(index, 0) << code;
    return STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index < 0 ? 0 : index));
  }
  // The wizard opened from the 交易 menu, `script` run in it; false when it did not open.
  bool RunWizard(const std::function<void(TDealForm&)>& script) {
    TMenuItem* item = TradingItem(101);
    EXPECT_NE(item, nullptr);
    if (item == nullptr) return false;
    bool ran = false;
    (*runner)->Add("DealForm", [&](TForm& form) {
      ran = true;
      script(static_cast<TDealForm&>(form));
    });
    item->Click();
    EXPECT_FALSE(ModalDialogOpen());
    return ran;
  }
  static void PickPrice(TDealForm& wizard, STKPTR stk) {
    wizard.priceStock = stk;
    wizard.Edit12->SetText(NameOf(stk));
    wizard.Edit13->SetText("2");
  }
  static void PickSpread(TDealForm& wizard, STKPTR leg1, STKPTR leg2) {
    wizard.PageControl1->SetActivePage(wizard.TabSheet2);
    wizard.PageControl1Change(wizard.PageControl1);
    wizard.spreadStock1 = leg1;
    wizard.Edit10->SetText(NameOf(leg1));
    wizard.spreadStock2 = leg2;
    wizard.Edit11->SetText(NameOf(leg2));
    wizard.Edit18->SetText("1");
    wizard.Edit19->SetText("1");
  }
  // The trading program of profile 3 (a command line) in the install tree.
  void InstallTradingProgram() {
    testsupport::WriteBytes(install_.cfg() / "TRADING.INI",
                            testsupport::CrlfLines({"[CONSIGN]", "Company=3", "Name0=xd", "Exe0=..\\trade\\xd.exe"}));
    testsupport::WriteBytes(install_.root() / "trade" / "xd.exe", "MZ");
    testsupport::WriteBytes(install_.root() / "trade" / "xd.ini", "[Config]\r\n");
    profile::ClearCache();
  }
  // A page whose active cell shows `stk`, with a book of bid 100 and ask 101.
  void ShowInstrument(STKPTR stk) {
    VIEW_ATTR_12 attr{};
    attr.kind = VIEW_TREND;
    attr.instrument = stk;
    TMultiViewChild* view = NewPageWithView(attr);
    ASSERT_NE(view, nullptr);
    frame_->PageWindow()->SetActiveCell(view);
    const InstrumentRecord* record = GetInstrumentRecord(stk);
    ASSERT_NE(record, nullptr);
    QuoteRecord& quote = Table(stk.market)->quotes[stk.index];
    quote.bids[0].price = 100 * record->priceDivisor;
    quote.asks[0].price = 101 * record->priceDivisor;
  }

  std::optional<ScopedScriptedModalRunner> runner;
  std::optional<ScopedScriptedMessageBoxes> boxes;
  zuvo::trading::TAlarm* engine_ = nullptr;
  AlarmMakers previousMakers_;
  SmartOrderSender previousSender_ = nullptr;
};

TEST_F(OrdersEndToEnd, APriceFieldTakesTheNumberTypedOrRefusesItAndASpreadMayBeNegative) {
  if (!Started()) return;
  const STKPTR stock = Instrument(0, "600100");
  const STKPTR copper = Instrument(2, "CU2409");
  const STKPTR aluminium = Instrument(2, "AL2409");
  const bool ran = RunWizard([&](TDealForm& wizard) {
    // A typed minus sign stays, and the price is refused with its field's message.
    PickPrice(wizard, stock);
    Type(wizard.Edit14, "-100");
    EXPECT_EQ(wizard.Edit14->Text(), "-100");
    wizard.Button3->Click();
    ASSERT_EQ((*boxes)->Shown().size(), 1u);
    EXPECT_EQ((*boxes)->Shown().back().text, "触发价格不是有效的价格。  ");
    EXPECT_EQ(engine_->deals.GetSize(), 0);

    // So is a specified order price.
    Type(wizard.Edit14, "10");
    wizard.ComboBox6->SetItemIndex(2);
    wizard.ComboBox6Change(wizard.ComboBox6);
    Type(wizard.Edit15, "-9.5");
    EXPECT_EQ(wizard.Edit15->Text(), "-9.5");
    wizard.Button3->Click();
    ASSERT_EQ((*boxes)->Shown().size(), 2u);
    EXPECT_EQ((*boxes)->Shown().back().text, "委托价格不是有效的价格。  ");
    EXPECT_EQ(engine_->deals.GetSize(), 0);

    // A spread threshold may be negative: it is taken as typed.
    PickSpread(wizard, copper, aluminium);
    Type(wizard.Edit20, "-50");
    wizard.Button3->Click();
    EXPECT_EQ((*boxes)->Shown().size(), 2u);
    ASSERT_EQ(engine_->deals.GetSize(), 1);
    EXPECT_EQ(engine_->deals[0].trigger, -50.0f);
    wizard.Button4->Click();
  });
  EXPECT_TRUE(ran);
}

TEST_F(OrdersEndToEnd, ATriggerFinerThanTheTickIsRefusedAndOneOnTheTickFiresOnAPushedQuote) {
  if (!Started()) return;
  const STKPTR stock = Instrument(0, "600100");
  ASSERT_EQ(GetInstrumentRecord(stock)->decimals, 2);
  Table(0)->quotes[stock.index].last = 0;
  const bool ran = RunWizard([&](TDealForm& wizard) {
    PickPrice(wizard, stock);
    // Finer than the share quotes: refused, never rounded to a neighbouring price.
    Type(wizard.Edit14, "0.0149");
    wizard.Button3->Click();
    ASSERT_EQ((*boxes)->Shown().size(), 1u);
    EXPECT_EQ((*boxes)->Shown().back().text, "触发价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ");
    EXPECT_EQ(engine_->deals.GetSize(), 0);
    Type(wizard.Edit14, "0.01");   // any traded price reaches it
    wizard.Button3->Click();
    EXPECT_EQ((*boxes)->Shown().size(), 1u);
    ASSERT_EQ(engine_->deals.GetSize(), 1);
    EXPECT_EQ(engine_->deals[0].trigger, 0.01f);
    EXPECT_EQ(wizard.StringGrid1->Cells(2, 1), NameOf(stock) + "(最新价)>=0.01");
    wizard.Button4->Click();
  });
  ASSERT_TRUE(ran);
  ASSERT_EQ(engine_->deals.GetSize(), 1);
  const std::uint32_t id = engine_->deals[0].entryId;

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(Pump([&] { return SmartDealTriggeredDlg->Visible(); })) << "the pushed quote fired the order";
  const int found = engine_->FindDeal(id);
  ASSERT_GE(found, 0);
  EXPECT_EQ(engine_->deals[found].state, kDealTriggered);
}

TEST_F(OrdersEndToEnd, TheOrderListsShowTheWholeCondition) {
  if (!Started()) return;
  const STKPTR copper = Instrument(2, "CU2409");
  const STKPTR aluminium = Instrument(2, "AL2409");
  const STKPTR stock = Instrument(0, "600100");
  const std::string spread = NameOf(copper) + "-" + NameOf(aluminium) + ">=-50";
  const std::string price = NameOf(stock) + "(最新价)>=0.01";
  auto whole = [](TStringGrid* grid, int row, const std::string& text) {
    auto* drawn = dynamic_cast<TXPStringGrid*>(grid);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(grid->Cells(2, row), text);
    EXPECT_LE(drawn->CellTextWidth(grid->Cells(2, row)), grid->ColWidths(2)) << text << " is shown whole";
  };
  const bool ran = RunWizard([&](TDealForm& wizard) {
    PickPrice(wizard, stock);
    Type(wizard.Edit14, "0.01");
    wizard.Button3->Click();
    PickSpread(wizard, copper, aluminium);
    Type(wizard.Edit20, "-50");
    wizard.Button3->Click();
    EXPECT_TRUE((*boxes)->Shown().empty());
    ASSERT_EQ(wizard.Button2->Caption(), "触发列表<<");
    whole(wizard.StringGrid1, 1, price);
    whole(wizard.StringGrid1, 2, spread);
    wizard.Button4->Click();
  });
  ASSERT_TRUE(ran);

  // The triggered-order dialog lists them the same way.
  ASSERT_EQ(engine_->deals.GetSize(), 2);
  for (int i = 0; i < 2; ++i) engine_->deals[i].state = kDealTriggered;
  auto* dialog = dynamic_cast<zuvo::trading::TSmartDealTriggeredDlg*>(SmartDealTriggeredDlg);
  ASSERT_NE(dialog, nullptr);
  dialog->FillTriggeredGrid();
  whole(dialog->StringGrid1, 1, price);
  whole(dialog->StringGrid1, 2, spread);
}

TEST_F(OrdersEndToEnd, EveryControlOfTheWizardsPagesLiesWithinItsPage) {
  if (!Started()) return;
  const bool ran = RunWizard([&](TDealForm& wizard) {
    for (TTabSheet* page : {wizard.TabSheet1, wizard.TabSheet2}) {
      wizard.PageControl1->SetActivePage(page);
      wizard.PageControl1Change(wizard.PageControl1);
      ProcessPendingMessages();
      SCOPED_TRACE(page->Caption());
      ASSERT_GT(page->ControlCount(), 0);
      for (int i = 0; i < page->ControlCount(); ++i) {
        TControl* control = page->Controls(i);
        EXPECT_LE(control->Top() + control->Height(), page->ClientHeight()) << control->Name();
        EXPECT_LE(control->Left() + control->Width(), page->ClientWidth()) << control->Name();
      }
    }
    // The spread page's confirm check box in particular.
    EXPECT_LE(wizard.CheckBox4->Top() + wizard.CheckBox4->Height(), wizard.TabSheet2->ClientHeight());
    wizard.Button4->Click();
  });
  EXPECT_TRUE(ran);
}

TEST_F(OrdersEndToEnd, TheQuickOrderItemShowsTheBarWhoseOrdersReachTheTradingProgram) {
  if (!Started()) return;
  InstallTradingProgram();
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher recording{[&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};

  // 交易: 条件单, then the check item 闪电手, then the settings.
  TMenuItem* wizard = TradingItem(101);
  TMenuItem* quick = TradingItem(102);
  ASSERT_NE(wizard, nullptr);
  ASSERT_NE(quick, nullptr) << "the 交易 menu has the 闪电手 item";
  EXPECT_EQ(quick->Caption(), "闪电手");
  EXPECT_EQ(frame_->Trade1->IndexOf(quick), frame_->Trade1->IndexOf(wizard) + 1);
  ASSERT_NE(frame_->Panel4, nullptr);
  EXPECT_FALSE(frame_->Panel4->Visible());
  EXPECT_FALSE(quick->Checked());

  quick->Click();
  EXPECT_TRUE(frame_->Panel4->Visible());
  EXPECT_TRUE(quick->Checked());
  ASSERT_NE(frame_->QuickDeal, nullptr);

  // A buy of 3 at the ask from the bar's first button, for the futures contract shown.
  const STKPTR copper = Instrument(2, "CU2409");
  ShowInstrument(copper);
  if (HasFatalFailure()) return;
  EQuickDeal& bar = *frame_->QuickDeal;
  SetWindowTextA(bar.edits[0], "3");
  const int x = (bar.buttons[0].left + bar.buttons[0].right) / 2;
  const int y = (bar.buttons[0].top + bar.buttons[0].bottom) / 2;
  SendMessageA(bar.handle, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  SendMessageA(bar.handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(bar.handle, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  ProcessPendingMessages();
  EXPECT_TRUE((*boxes)->Shown().empty()) << ((*boxes)->Shown().empty() ? "" : (*boxes)->Shown().back().text);
  ASSERT_EQ(launches.size(), 1u) << "the order reached the trading program";
  EXPECT_EQ(launches[0].program, "..\\trade\\xd.exe");
  EXPECT_NE(launches[0].argument.find("|CU2409||0|0|0|101|3|"), std::string::npos) << launches[0].argument;

  // The item hides the bar again.
  quick->Click();
  EXPECT_FALSE(frame_->Panel4->Visible());
  EXPECT_FALSE(quick->Checked());
}

// 交易 > 闪电手, a row of copper made the active one, a click into the lots beside 买开, Ctrl+A and
// "12.5", then 买开: the field holds what was typed and the main window says which field holds no
// lots; nothing reaches the trading program. "12" typed over it goes as 12 lots.
TEST_F(OrdersEndToEnd, AFractionOfALotTypedIntoTheQuickOrderBarIsRefusedNamingTheField) {
  if (!Started()) return;
  InstallTradingProgram();
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher recording{[&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};
  TMenuItem* quick = TradingItem(102);
  ASSERT_NE(quick, nullptr);
  quick->Click();
  ASSERT_NE(frame_->QuickDeal, nullptr);
  ShowInstrument(Instrument(2, "CU2409"));
  if (HasFatalFailure()) return;
  EQuickDeal& bar = *frame_->QuickDeal;
  HWND lots = bar.edits[0];
  SetWindowTextA(lots, "3");
  SimulateMouse(lots, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  SimulateMouse(lots, WM_LBUTTONUP, 5, 5, 0);
  ProcessPendingMessages();
  ASSERT_EQ(GetFocus(), lots) << "the click put the keys in the lots";
  testsupport::SelectAllAndType(lots, "12.5");
  char held[64] = {};
  GetWindowTextA(lots, held, sizeof held);
  EXPECT_STREQ(held, "12.5") << "every key typed is in the field";

  const int x = (bar.buttons[0].left + bar.buttons[0].right) / 2;
  const int y = (bar.buttons[0].top + bar.buttons[0].bottom) / 2;
  auto clickBuy = [&] {
    SimulateMouse(bar.handle, WM_MOUSEMOVE, x, y, 0);
    SimulateMouse(bar.handle, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(bar.handle, WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
  };
  clickBuy();
  ASSERT_EQ((*boxes)->Shown().size(), 1u);
  const MessageBoxRequest box = (*boxes)->Shown().back();
  EXPECT_EQ(box.text, "买开手数必须是0到1000之间的整数。  ");
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.owner, frame_->Handle()) << "over the main window";
  EXPECT_TRUE(launches.empty()) << "nothing went to the trading program";

  SetFocus(lots);
  testsupport::SelectAllAndType(lots, "12");
  clickBuy();
  EXPECT_EQ((*boxes)->Shown().size(), 1u);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_NE(launches[0].argument.find("|CU2409||0|0|0|101|12|"), std::string::npos) << launches[0].argument;
}

// One answer per input: the lots typed into the quick-order bar and into the order wizard's 手数
// are taken as the same number of lots by both, or refused by both.
TEST_F(OrdersEndToEnd, TheQuickOrderBarAndTheWizardTakeTheSameLotsOrRefuseBoth) {
  if (!Started()) return;
  InstallTradingProgram();
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher recording{[&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};
  std::vector<std::string> inputs;
  for (const auto& input : testsupport::TypedNumberInputs()) inputs.emplace_back(input.text);
  for (const char* more : {"0", "1", "12.0", "999", "1000", "1001", "10000", "65536"}) inputs.emplace_back(more);
  const STKPTR copper = Instrument(2, "CU2409");

  // What the bar did with each: the lots sent, or nothing (-1) with a box saying why.
  TMenuItem* quick = TradingItem(102);
  ASSERT_NE(quick, nullptr);
  quick->Click();
  ASSERT_NE(frame_->QuickDeal, nullptr);
  ShowInstrument(copper);
  if (HasFatalFailure()) return;
  EQuickDeal& bar = *frame_->QuickDeal;
  const int x = (bar.buttons[0].left + bar.buttons[0].right) / 2;
  const int y = (bar.buttons[0].top + bar.buttons[0].bottom) / 2;
  std::vector<int> sent;
  for (const std::string& input : inputs) {
    SCOPED_TRACE("the bar, \"" + input + "\"");
    SetFocus(bar.edits[0]);
    testsupport::SelectAllAndType(bar.edits[0], input);
    const std::size_t shown = (*boxes)->Shown().size();
    const std::size_t launched = launches.size();
    SimulateMouse(bar.handle, WM_MOUSEMOVE, x, y, 0);
    SimulateMouse(bar.handle, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(bar.handle, WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
    if (launches.size() > launched) {
      EXPECT_EQ((*boxes)->Shown().size(), shown);
      const std::string& argument = launches.back().argument;
      const std::size_t at = argument.find("|101|");
      ASSERT_NE(at, std::string::npos) << argument;
      sent.push_back(std::atoi(argument.c_str() + at + 5));
    } else {
      EXPECT_GT((*boxes)->Shown().size(), shown) << "refused with a word";
      sent.push_back(-1);
    }
  }

  // What the wizard did with each: the lots stored, or nothing (-1) with a box saying why.
  std::vector<int> stored;
  const bool ran = RunWizard([&](TDealForm& wizard) {
    for (const std::string& input : inputs) {
      SCOPED_TRACE("the wizard, \"" + input + "\"");
      engine_->deals.SetSize(0);
      PickPrice(wizard, copper);
      wizard.Edit14->SetText("50");
      wizard.Edit13->SetFocus();
      ProcessPendingMessages();
      testsupport::SelectAllAndType(wizard.Edit13->Handle(), input);
      const std::size_t shown = (*boxes)->Shown().size();
      wizard.Button3->Click();
      ProcessPendingMessages();
      if (engine_->deals.GetSize() == 1) {
        EXPECT_EQ((*boxes)->Shown().size(), shown);
        stored.push_back(engine_->deals[0].lots1);
      } else {
        EXPECT_GT((*boxes)->Shown().size(), shown) << "refused with a word";
        stored.push_back(-1);
      }
    }
    wizard.Button4->Click();
  });
  ASSERT_TRUE(ran);
  ASSERT_EQ(sent.size(), inputs.size());
  ASSERT_EQ(stored.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(sent[i], stored[i]) << "\"" << inputs[i] << "\": the bar " << (sent[i] < 0 ? "refused" : "sent")
                                  << ", the wizard " << (stored[i] < 0 ? "refused" : "stored");
  }
}

TEST_F(OrdersEndToEnd, FuturesAndAShareOrdersReachTheTradingProgramWithTheServersOrderCodes) {
  if (!Started()) return;
  InstallTradingProgram();
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher recording{[&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};
  const struct {
    int market;
    const char* code;
    const char* sent;   // the command line from the code on
  } cases[] = {
      {2, "CU2409", "|CU2409||1|0|0|100|2|"},    // a sell of 2 at the bid
      {0, "600100", "|600100||1|0|0|100|2|"},
      {1, "000100", "|000100||1|0|0|100|2|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const STKPTR stk = Instrument(c.market, c.code);
    const InstrumentExtRecord* ext = GetInstrumentExtRecord(stk);
    ASSERT_NE(ext, nullptr);
    EXPECT_STREQ(ext->code, c.code) << "the name-table download gave its order code";
    ShowInstrument(stk);
    if (HasFatalFailure()) return;
    const std::size_t before = launches.size();
    SendMessageA(frame_->Handle(), MsgQuickDeal, 1, 2);
    EXPECT_TRUE((*boxes)->Shown().empty()) << ((*boxes)->Shown().empty() ? "" : (*boxes)->Shown().back().text);
    ASSERT_EQ(launches.size(), before + 1);
    EXPECT_NE(launches.back().argument.find(c.sent), std::string::npos) << launches.back().argument;
  }
  // An index is no order: it has no code.
  const STKPTR index = Instrument(0, "000001");
  ASSERT_NE(GetInstrumentExtRecord(index), nullptr);
  EXPECT_STREQ(GetInstrumentExtRecord(index)->code, "");
}

}  // namespace
