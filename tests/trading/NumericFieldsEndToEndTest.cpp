// Numbers typed into the real alarm editor and the real order wizard in the running main window
// against the local quote server over loopback: 工具 > 行情预警 > 预警设置 > 添加 on a share (600100), keys
// typed into 价格上限 that are no threshold (or one no quote of the share can reach, or the
// float cannot hold) refused with a message naming the field, Ctrl+A replacing an old value, and
// the alarm list showing the number typed; 条件单 with a trigger a float holds only half-way
// between two ticks refused, one below it listed as stored, and a trigger beyond the share's
// quotes refused; whole numbers around the largest a float keeps, in both editors.
#include "shell/FrameServerFixture.h"

#include "chart/Selstock.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/TabControl.h"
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
#include <vector>

namespace {

using namespace zuvo::platform;
using testsupport::SelectAllAndType;

// A click on a control as the mouse gives it.
void ClickOn(TWinControl* control) {
  SimulateMouse(control->Handle(), WM_LBUTTONDOWN, 4, 4, MK_LBUTTON);
  SimulateMouse(control->Handle(), WM_LBUTTONUP, 4, 4, 0);
  ProcessPendingMessages();
}

// Keys typed into an edit that has the focus.
void TypeInto(TWinControl* edit, const std::string& text) {
  edit->SetFocus();
  ProcessPendingMessages();
  SelectAllAndType(edit->Handle(), text);
}

using NumericFieldsEndToEnd = realalarms::WithRealAlarmWindows<shelltest::FrameServerTest>;

TEST_F(NumericFieldsEndToEnd, TheAlarmEditorRefusesWhatItCannotHoldAndListsWhatWasTyped) {
  StartFrame();
  if (HasFatalFailure()) return;
  ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  ScopedScriptedMessageBoxes boxes;
  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR share(0, 0, static_cast<unsigned short>(index));
  const InstrumentRecord* record = GetInstrumentRecord(share);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->decimals, 2);

  // 工具 > 行情预警 > 预警设置.
  frame_->O1->SetChecked(true);
  frame_->S1->Click();
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(Alartfm);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(Alarm, nullptr);

  runner->Add("SelStockDlg", [&](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    picker.chosen = share;
    picker.Button1->Click();
  });
  std::vector<std::string> refusals;
  runner->Add("ModifyAlert", [&](TForm& form) {
    auto& editor = static_cast<zuvo::trading::TModifyAlert&>(form);
    ClickOn(editor.CheckBox1);
    ASSERT_TRUE(editor.Edit_Up->Enabled()) << "the check box enables its field";
    const char* const refused[] = {"1e3", "0x10", "-5", "1,000", "99999999999", "99999999.99", "1.2.3", "."};
    for (const char* text : refused) {
      SCOPED_TRACE(text);
      const std::size_t shown = boxes->Count();
      TypeInto(editor.Edit_Up, text);
      EXPECT_EQ(editor.Edit_Up->Text(), text) << "the field keeps what was typed";
      ClickOn(editor.Button1);
      EXPECT_EQ(editor.ModalResult(), mrNone) << "the editor stays open";
      ASSERT_EQ(boxes->Count(), shown + 1) << "refused with a message";
      refusals.push_back(boxes->Shown().back().text);
      EXPECT_EQ(editor.ActiveControl(), editor.Edit_Up);
    }
    // "13.0" typed, then Ctrl+A and "010": the old value is replaced, not run together.
    TypeInto(editor.Edit_Up, "13.0");
    TypeInto(editor.Edit_Up, "010");
    EXPECT_EQ(editor.Edit_Up->Text(), "010");
    ClickOn(editor.Button1);
    EXPECT_EQ(editor.ModalResult(), mrOk);
  });
  ASSERT_TRUE(list->BAdd->OnClick);
  list->BAdd->OnClick(list->BAdd);

  const std::vector<std::string> expected = {
      "价格上限不是有效的价格。  ", "价格上限不是有效的价格。  ", "价格上限必须是大于 0 的数值。  ",
      "价格上限不是有效的价格。  ",
      // A share quoted in hundredths reaches 42949672.95 at most.
      "价格上限超出了该商品行情所能达到的范围（最大 42949672.95）。  ",
      "价格上限超出了该商品行情所能达到的范围（最大 42949672.95）。  ", "价格上限不是有效的价格。  ",
      "价格上限不是有效的价格。  "};
  EXPECT_EQ(refusals, expected);
  ASSERT_EQ(Alarm->alarms.GetSize(), 1);
  EXPECT_EQ(Alarm->alarms[0].priceUpper, 10.0f);
  EXPECT_EQ(list->BaseGrid->Cells(0, 1), "600100");
  EXPECT_EQ(list->BaseGrid->Cells(2, 1), "10.00");

  // 修改: a price a float holds only half-way between two ticks, above the largest every one up
  // to which it keeps, and a volume it cannot hold: refused naming that largest; the largest
  // price itself is kept.
  runner->Add("ModifyAlert", [&](TForm& form) {
    auto& editor = static_cast<zuvo::trading::TModifyAlert&>(form);
    EXPECT_EQ(editor.Edit_Up->Text(), "10.00");
    ClickOn(editor.CheckBox4);
    TypeInto(editor.Edit_Vol, "16777217");
    std::size_t shown = boxes->Count();
    ClickOn(editor.Button1);
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "成交量上限数值过大，无法精确保存（最大 16777216）。  ");
    // A count finer than a double: its double is 5, its digits a fraction.
    TypeInto(editor.Edit_Vol, "5.00000000000000001");
    shown = boxes->Count();
    ClickOn(editor.Button1);
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "成交量上限必须是整数。  ");
    TypeInto(editor.Edit_Vol, "");
    TypeInto(editor.Edit_Up, "131072.13");
    shown = boxes->Count();
    ClickOn(editor.Button1);
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "价格上限数值过大，无法按商品的小数位数保存（最大 131072.00）。  ");
    TypeInto(editor.Edit_Up, "131072.00");
    ClickOn(editor.Button1);
    EXPECT_EQ(editor.ModalResult(), mrOk);
  });
  list->BaseGrid->SetRow(1);
  ASSERT_TRUE(list->BModify->OnClick);
  list->BModify->OnClick(list->BModify);
  ASSERT_EQ(Alarm->alarms.GetSize(), 1);
  EXPECT_EQ(Alarm->alarms[0].priceUpper, 131072.0f);
  EXPECT_EQ(list->BaseGrid->Cells(2, 1), "131072.00") << "listed as the engine compares it";
}

TEST_F(NumericFieldsEndToEnd, TheOrderWizardListsWhatItStoresAndRefusesWhatNoQuoteReaches) {
  StartFrame();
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
  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR share(0, 0, static_cast<unsigned short>(index));
  const InstrumentRecord* record = GetInstrumentRecord(share);
  ASSERT_NE(record, nullptr);
  const std::string name(record->name, strnlen(record->name, sizeof record->name));

  bool ran = false;
  runner->Add("DealForm", [&](TForm& form) {
    auto& wizard = static_cast<zuvo::trading::TDealForm&>(form);
    ran = true;
    wizard.priceStock = share;
    wizard.Edit12->SetText(name);
    TypeInto(wizard.Edit14, "10.00");
    // Lots finer than a double: whole as the digits say, so refused, not sent as 1 or 1000.
    for (const char* lots : {"0.99999999999999999", "999.99999999999999"}) {
      SCOPED_TRACE(lots);
      TypeInto(wizard.Edit13, lots);
      const std::size_t before = boxes->Count();
      ClickOn(wizard.Button3);
      ASSERT_EQ(boxes->Count(), before + 1);
      EXPECT_EQ(boxes->Shown().back().text, "手数必须是0到1000之间的整数。  ");
      EXPECT_EQ(engine->deals.GetSize(), 0);
    }
    TypeInto(wizard.Edit13, "2");
    TypeInto(wizard.Edit14, "99999999.99");
    std::size_t shown = boxes->Count();
    ClickOn(wizard.Button3);
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "触发价格超出了该商品行情所能达到的范围（最大 42949672.95）。  ");
    EXPECT_EQ(engine->deals.GetSize(), 0);

    // Half-way between two floats, above the largest price every one up to which a float keeps.
    shown = boxes->Count();
    TypeInto(wizard.Edit14, "131072.13");
    ClickOn(wizard.Button3);
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "触发价格数值过大，无法按商品的小数位数保存（最大 131072.00）。  ");
    EXPECT_EQ(engine->deals.GetSize(), 0);

    shown = boxes->Count();
    TypeInto(wizard.Edit14, "131071.99");
    ClickOn(wizard.Button3);
    EXPECT_EQ(boxes->Count(), shown);
    ASSERT_EQ(engine->deals.GetSize(), 1);
    EXPECT_EQ(engine->deals[0].trigger, 131071.99f);
    EXPECT_EQ(wizard.Button2->Caption(), "触发列表<<");
    EXPECT_EQ(wizard.StringGrid1->Cells(2, 1), name + "(最新价)>=131071.99") << "listed as stored and sent";
    wizard.Button4->Click();
  });
  wizardItem->Click();
  EXPECT_TRUE(ran);
}

// Whole numbers around the largest a float keeps, typed into the real alarm editor (价格上限 and
// 成交量上限 of a copper future quoted in whole yuan and lots) and the real order wizard (价差
// of two such futures): each is taken, or refused naming the largest value taken, never taken
// above the largest a refusal names.
struct Largest {
  const char* typed;
  bool taken;
};
constexpr Largest kAroundTheLargest[] = {{"16777215", true},  {"16777216", true},  {"16777217", false},
                                         {"16777218", false}, {"100000000", false}, {"123456789", false}};

TEST_F(NumericFieldsEndToEnd, TheLargestValueARefusalNamesIsTheLargestEitherEditorTakes) {
  StartFrame();
  if (HasFatalFailure()) return;
  ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  ScopedScriptedMessageBoxes boxes;
  const int copperIndex = Index(2, "CU2409");
  const int aluminiumIndex = Index(2, "AL2409");
  ASSERT_GE(copperIndex, 0);
  ASSERT_GE(aluminiumIndex, 0);
  const STKPTR copper(2, GetMarketTable(2)->names[copperIndex].category, static_cast<unsigned short>(copperIndex));
  const STKPTR aluminium(2, GetMarketTable(2)->names[aluminiumIndex].category,
                         static_cast<unsigned short>(aluminiumIndex));
  for (const STKPTR& leg : {copper, aluminium}) {
    const InstrumentRecord* record = GetInstrumentRecord(leg);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->decimals, 0) << "quoted in whole yuan";
    ASSERT_EQ(+record->priceDivisor, 1u);
    ASSERT_EQ(+record->volumeDivisor, 1u);
  }
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);

  // 工具 > 行情预警 > 预警设置 > 添加 on the future, one threshold typed each time.
  frame_->O1->SetChecked(true);
  frame_->S1->Click();
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(Alartfm);
  ASSERT_NE(list, nullptr);
  struct Field {
    const char* caption;
    zuvo::widgets::TXPCheckBox* zuvo::trading::TModifyAlert::*check;
    TXPEdit* zuvo::trading::TModifyAlert::*edit;
    float AlarmData::*stored;
  };
  const Field fields[] = {
      {"价格上限", &zuvo::trading::TModifyAlert::CheckBox1, &zuvo::trading::TModifyAlert::Edit_Up, &AlarmData::priceUpper},
      {"成交量上限", &zuvo::trading::TModifyAlert::CheckBox4, &zuvo::trading::TModifyAlert::Edit_Vol,
       &AlarmData::volumeUpper},
  };
  for (const Field& field : fields) {
    for (const Largest& c : kAroundTheLargest) {
      SCOPED_TRACE(std::string(field.caption) + " " + c.typed);
      runner->Add("SelStockDlg", [&](TForm& form) {
        auto& picker = static_cast<TSelStockDlg&>(form);
        picker.chosen = copper;
        picker.Button1->Click();
      });
      runner->Add("ModifyAlert", [&](TForm& form) {
        auto& editor = static_cast<zuvo::trading::TModifyAlert&>(form);
        ClickOn(editor.*field.check);
        TypeInto(editor.*field.edit, c.typed);
        const std::size_t shown = boxes->Count();
        ClickOn(editor.Button1);
        if (c.taken) {
          EXPECT_EQ(boxes->Count(), shown) << "taken without a word";
          EXPECT_EQ(editor.ModalResult(), mrOk);
          return;
        }
        EXPECT_EQ(editor.ModalResult(), mrNone) << "refused: the editor stays open";
        ASSERT_EQ(boxes->Count(), shown + 1);
        EXPECT_EQ(boxes->Shown().back().text, std::string(field.caption) +
                                                  (field.check == &zuvo::trading::TModifyAlert::CheckBox1
                                                       ? "数值过大，无法按商品的小数位数保存（最大 16777216）。  "
                                                       : "数值过大，无法精确保存（最大 16777216）。  "));
        ClickOn(editor.Button2);
      });
      const int before = engine->alarms.GetSize();
      list->BAdd->OnClick(list->BAdd);
      ASSERT_EQ(engine->alarms.GetSize(), before + (c.taken ? 1 : 0));
      if (c.taken) {
        EXPECT_EQ(engine->alarms[before].*field.stored, std::stof(c.typed));
        EXPECT_EQ(list->BaseGrid->Cells(field.check == &zuvo::trading::TModifyAlert::CheckBox1 ? 2 : 5, before + 1),
                  c.typed)
            << "listed as typed";
      }
    }
  }

  // 交易 > 条件单, 价差触发 between the two futures.
  TMenuItem* wizardItem = nullptr;
  for (int i = 0; i < frame_->Trade1->Count(); ++i) {
    if (frame_->Trade1->Items(i)->Tag() == 101) wizardItem = frame_->Trade1->Items(i);
  }
  ASSERT_NE(wizardItem, nullptr);
  bool ran = false;
  runner->Add("DealForm", [&](TForm& form) {
    auto& wizard = static_cast<zuvo::trading::TDealForm&>(form);
    ran = true;
    for (const Largest& c : kAroundTheLargest) {
      SCOPED_TRACE(std::string("价差 ") + c.typed);
      // The spread page filled again: an order taken empties it.
      wizard.PageControl1->SetActivePage(wizard.TabSheet2);
      wizard.PageControl1Change(wizard.PageControl1);
      wizard.spreadStock1 = copper;
      wizard.Edit10->SetText("沪铜2409");
      wizard.spreadStock2 = aluminium;
      wizard.Edit11->SetText("沪铝2409");
      TypeInto(wizard.Edit18, "1");
      TypeInto(wizard.Edit19, "1");
      const int before = engine->deals.GetSize();
      const std::size_t shown = boxes->Count();
      TypeInto(wizard.Edit20, c.typed);
      ClickOn(wizard.Button3);
      if (c.taken) {
        EXPECT_EQ(boxes->Count(), shown) << "taken without a word: "
                                         << (boxes->Count() > shown ? boxes->Shown().back().text : "");
        ASSERT_EQ(engine->deals.GetSize(), before + 1);
        EXPECT_EQ(engine->deals[before].trigger, std::stof(c.typed));
        continue;
      }
      ASSERT_EQ(boxes->Count(), shown + 1);
      EXPECT_EQ(boxes->Shown().back().text, "价差数值过大，无法按商品的小数位数保存（最大 16777216）。  ");
      EXPECT_EQ(engine->deals.GetSize(), before) << "nothing listed";
    }
    wizard.Button4->Click();
  });
  wizardItem->Click();
  EXPECT_TRUE(ran);
}

}  // namespace
