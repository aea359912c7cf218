// Prices typed into the real alarm editor and the real order wizard in the running main window
// against the local quote server over loopback, on the server's instruments as it describes them:
// on a share quoted to 0.01, "4.125" is refused with a message naming the field and the tick; on an
// instrument quoted to 0.001 it is kept, and the alarm list and the wizard's list show "4.125", what
// was typed.
#include "shell/FrameServerFixture.h"

#include "chart/Selstock.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/MessageBox.h"
#include "shell/Alarms.h"
#include "support/TypedNumbers.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/RealAlarmWindows.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace zuvo::platform;

// A click on a control as the mouse gives it.
void ClickOn(TWinControl* control) {
  SimulateMouse(control->Handle(), WM_LBUTTONDOWN, 4, 4, MK_LBUTTON);
  SimulateMouse(control->Handle(), WM_LBUTTONUP, 4, 4, 0);
  ProcessPendingMessages();
}

// Keys typed into an edit over its old value.
void TypeInto(TWinControl* edit, const std::string& text) {
  edit->SetFocus();
  ProcessPendingMessages();
  testsupport::SelectAllAndType(edit->Handle(), text);
}

std::string NameOf(STKPTR stk) {
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  return record != nullptr ? std::string(record->name, strnlen(record->name, sizeof record->name)) : std::string();
}

class TickPricesEndToEnd : public realalarms::WithRealAlarmWindows<shelltest::FrameServerTest> {
 protected:
  // The share 600100, quoted to 0.01, and the first instrument the server quotes to 0.001.
  void FindInstruments() {
    const int index = Index(0, "600100");
    ASSERT_GE(index, 0);
    hundredths_ = STKPTR(0, 0, static_cast<unsigned short>(index));
    ASSERT_EQ(GetInstrumentRecord(hundredths_)->decimals, 2);
    bool found = false;
    for (int market = 0; market < MarketCount && !found; ++market) {
      const TMarketData* table = MarketTables[market];
      if (table == nullptr || table->names == nullptr) continue;
      for (int i = 0; i < table->count && !found; ++i) {
        if (table->names[i].decimals != 3) continue;
        thousandths_ = InstrumentRefOf(&table->names[i]);
        found = true;
      }
    }
    ASSERT_TRUE(found) << "the sample market quotes some instrument to 0.001";
  }

  STKPTR hundredths_;
  STKPTR thousandths_;
};

TEST_F(TickPricesEndToEnd, TheAlarmEditorListsWhatWasTypedAndRefusesAPriceFinerThanTheTick) {
  StartFrame();
  if (HasFatalFailure()) return;
  FindInstruments();
  if (HasFatalFailure()) return;
  ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  ScopedScriptedMessageBoxes boxes;

  // 工具 > 行情预警 > 预警设置.
  frame_->O1->SetChecked(true);
  frame_->S1->Click();
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(Alartfm);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(Alarm, nullptr);

  // 添加 on each instrument: "4.125" typed into 价格上限, then OK.
  auto add = [&](STKPTR instrument, const char* retyped) {
    runner->Add("SelStockDlg", [&, instrument](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      picker.chosen = instrument;
      picker.Button1->Click();
    });
    runner->Add("ModifyAlert", [&, retyped](TForm& form) {
      auto& editor = static_cast<zuvo::trading::TModifyAlert&>(form);
      ClickOn(editor.CheckBox1);
      TypeInto(editor.Edit_Up, "4.125");
      EXPECT_EQ(editor.Edit_Up->Text(), "4.125");
      const std::size_t shown = boxes->Count();
      ClickOn(editor.Button1);
      if (retyped == nullptr) {
        EXPECT_EQ(boxes->Count(), shown) << boxes->Shown().back().text;
        EXPECT_EQ(editor.ModalResult(), mrOk);
        return;
      }
      ASSERT_EQ(boxes->Count(), shown + 1) << "refused with a message";
      EXPECT_EQ(boxes->Shown().back().text, "价格上限的小数位数超出了该商品的报价精度（最小变动 0.01）。  ");
      EXPECT_EQ(editor.ModalResult(), mrNone) << "the editor stays open";
      EXPECT_EQ(editor.ActiveControl(), editor.Edit_Up) << "on the field refused";
      TypeInto(editor.Edit_Up, retyped);
      ClickOn(editor.Button1);
      EXPECT_EQ(editor.ModalResult(), mrOk);
    });
    ASSERT_TRUE(list->BAdd->OnClick);
    list->BAdd->OnClick(list->BAdd);
  };
  add(hundredths_, "4.12");
  add(thousandths_, nullptr);

  ASSERT_EQ(Alarm->alarms.GetSize(), 2);
  EXPECT_EQ(Alarm->alarms[0].priceUpper, 4.12f);
  EXPECT_EQ(list->BaseGrid->Cells(2, 1), "4.12");
  EXPECT_EQ(Alarm->alarms[1].priceUpper, 4.125f);
  EXPECT_EQ(list->BaseGrid->Cells(2, 2), "4.125") << "listed as typed";
}

TEST_F(TickPricesEndToEnd, TheOrderWizardListsWhatWasTypedAndRefusesAPriceFinerThanTheTick) {
  StartFrame();
  if (HasFatalFailure()) return;
  FindInstruments();
  if (HasFatalFailure()) return;
  ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  ScopedScriptedMessageBoxes boxes;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  TMenuItem* wizardItem = nullptr;
  for (int i = 0; i < frame_->Trade1->Count(); ++i) {
    if (frame_->Trade1->Items(i)->Tag() == 101) wizardItem = frame_->Trade1->Items(i);
  }
  ASSERT_NE(wizardItem, nullptr);

  bool ran = false;
  runner->Add("DealForm", [&](TForm& form) {
    auto& wizard = static_cast<zuvo::trading::TDealForm&>(form);
    ran = true;
    for (STKPTR instrument : {hundredths_, thousandths_}) {
      SCOPED_TRACE(NameOf(instrument));
      wizard.priceStock = instrument;
      wizard.Edit12->SetText(NameOf(instrument));
      TypeInto(wizard.Edit13, "2");
      TypeInto(wizard.Edit14, "4.125");
      const std::size_t shown = boxes->Count();
      ClickOn(wizard.Button3);
      if (instrument == hundredths_) {
        ASSERT_EQ(boxes->Count(), shown + 1);
        EXPECT_EQ(boxes->Shown().back().text, "触发价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ");
        EXPECT_EQ(engine->deals.GetSize(), 0) << "nothing added";
        continue;
      }
      EXPECT_EQ(boxes->Count(), shown) << boxes->Shown().back().text;
      ASSERT_EQ(engine->deals.GetSize(), 1);
      EXPECT_EQ(engine->deals[0].trigger, 4.125f);
      EXPECT_EQ(wizard.StringGrid1->Cells(2, 1), NameOf(instrument) + "(最新价)>=4.125") << "listed as typed";
    }
    wizard.Button4->Click();
  });
  wizardItem->Click();
  EXPECT_TRUE(ran);
}

}  // namespace
