// Prices typed into the alarm editor and the order wizard through the real controls (Ctrl+A over
// the old value, then the keys): a price the instrument quotes is kept and listed exactly as
// typed, one finer than its tick is refused with a message naming the field and the tick, never
// rounded to a neighbouring price; numbers too large for the field get one answer whatever their
// digits; and an order opened for modifying saves unchanged as it was typed.
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Smartdeal.h"

#include "chart/ChartFixture.h"

#include "core/TypedNumber.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/TabControl.h"
#include "platform/windows/MessageBox.h"
#include "support/TypedNumbers.h"
#include "trading/Alarm.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using zuvo::trading::TDealForm;
using zuvo::trading::TModifyAlert;

// The chart fixture's market with the real engine behind `Alarm`.
class TickPricesTest : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    previousAlarm_ = Alarm;
    engine_ = std::make_unique<zuvo::trading::TAlarm>();
    Alarm = engine_.get();
    previousHost_ = SetShellHost(&counting_);
  }
  void TearDown() override {
    engine_.reset();
    Alarm = previousAlarm_;
    SetShellHost(previousHost_);
    ProcessPendingMessages();
    ChartFixture::TearDown();
  }

  static void SetDecimals(STKPTR stk, int decimals) {
    GetInstrumentRecord(stk)->decimals = static_cast<std::uint8_t>(decimals);
  }

  // Keys typed into `edit` over its old value; the message `submit` brought, if one came.
  std::optional<std::string> TypeAndSubmit(TEdit* edit, const std::string& text, const std::function<void()>& submit) {
    edit->SetFocus();
    ProcessPendingMessages();
    testsupport::SelectAllAndType(edit->Handle(), text);
    EXPECT_EQ(edit->Text(), text) << "the field holds what was typed";
    const std::size_t before = boxes_->Count();
    submit();
    ProcessPendingMessages();
    if (boxes_->Count() == before) return std::nullopt;
    return boxes_->Shown().back().text;
  }

  charttest::ResubscribeCountingHost counting_;
  ScopedScriptedMessageBoxes boxes_;

 private:
  std::unique_ptr<zuvo::trading::TAlarm> engine_;
  TAlarm* previousAlarm_ = nullptr;
  IShellHost* previousHost_ = nullptr;
};

TEST_F(TickPricesTest, TheAlarmEditorKeepsAPriceAsTypedOrRefusesOneFinerThanTheTick) {
  struct Case {
    const char* what;
    bool upper;          // 价格上限, else 价格下限
    int decimals;
    const char* typed;
    const char* refusal;   // null: kept
    float stored;
    const char* listed;
  } cases[] = {
      {"quoted to 0.01", true, 2, "4.125", "价格上限的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, nullptr},
      {"quoted to 0.001", true, 3, "4.125", nullptr, 4.125f, "4.125"},
      {"zeros past the tick", true, 2, "4.130", nullptr, 4.13f, "4.13"},
      {"whole prices", false, 0, "12.5", "价格下限的小数位数超出了该商品的报价精度（最小变动 1）。  ", 0, nullptr},
      {"below the tick, not zero", false, 2, "0.001", "价格下限的小数位数超出了该商品的报价精度（最小变动 0.01）。  ",
       0, nullptr},
      {"a float half-way between two ticks, above the largest kept", true, 2, "131072.13",
       "价格上限数值过大，无法按商品的小数位数保存（最大 131072.00）。  ", 0, nullptr},
      {"the largest kept at two decimals", true, 2, "131072", nullptr, 131072.0f, "131072.00"},
  };
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(zuvo::trading::NewAlarmListForm(nullptr));
  ASSERT_NE(list, nullptr);
  list->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDecimals(Sh(1), c.decimals);
    // The field checked and set to 13.00, as an earlier edit left it.
    float AlarmData::*field = c.upper ? &AlarmData::priceUpper : &AlarmData::priceLower;
    AlarmData alarm = zuvo::trading::NewAlarmFor(Sh(1));
    alarm.*field = 13.0f;
    auto* editor = NewForm<TModifyAlert>(nullptr, &alarm);
    editor->Show();
    TEdit* edit = c.upper ? editor->Edit_Up : editor->Edit_Low;
    const auto message = TypeAndSubmit(edit, c.typed, [&] { editor->Button1->Click(); });
    if (c.refusal != nullptr) {
      ASSERT_TRUE(message.has_value()) << "taken as " << editor->Edited().*field;
      EXPECT_EQ(*message, c.refusal);
      EXPECT_EQ(editor->ModalResult(), mrNone) << "the editor stays open";
      EXPECT_EQ(editor->ActiveControl(), edit);
    } else {
      ASSERT_FALSE(message.has_value()) << *message;
      EXPECT_EQ(editor->Edited().*field, c.stored);
      Alarm->alarms.SetSize(0);
      AlarmData edited = editor->Edited();
      Alarm->AddAlarm(&edited);
      list->FillAlarmGrid();
      EXPECT_EQ(list->BaseGrid->Cells(c.upper ? 2 : 3, 1), c.listed);
    }
    TComponent::Free(editor);
  }
  TComponent::Free(list);
}

// The number a list cell ends with ("沪铜(最新价)>=4.125", "买卖价±2.00").
std::string TrailingNumber(const std::string& cell) {
  std::size_t start = cell.size();
  while (start > 0 && std::string("0123456789.-").find(cell[start - 1]) != std::string::npos) --start;
  return cell.substr(start);
}

// The wizard's four price fields, each with the rest of a valid order around it.
struct WizardField {
  const char* name;
  TEdit* TDealForm::*edit;
  bool spread;
  int listedColumn;   // the waiting list's column ending with the number
  float DealData::*stored;
};
const WizardField kWizardFields[] = {
    {"触发价格", &TDealForm::Edit14, false, 2, &DealData::trigger},
    {"委托价格", &TDealForm::Edit15, false, 3, &DealData::price},
    {"价差", &TDealForm::Edit20, true, 2, &DealData::trigger},
    {"调整价格", &TDealForm::Edit21, true, 3, &DealData::price},
};

void PrepareOrder(TDealForm& f, const WizardField& field, STKPTR first, STKPTR second) {
  if (!field.spread) {
    f.PageControl1->SetActivePage(f.TabSheet1);
    f.PageControl1Change(f.PageControl1);
    f.priceStock = first;
    f.Edit12->SetText("沪铜");
    f.Edit13->SetText("2");
    f.Edit14->SetText("10");
    f.ComboBox6->SetItemIndex(2);
    f.ComboBox6Change(f.ComboBox6);
    f.Edit15->SetText("9");
    return;
  }
  f.PageControl1->SetActivePage(f.TabSheet2);
  f.PageControl1Change(f.PageControl1);
  f.spreadStock1 = first;
  f.spreadStock2 = second;
  f.Edit10->SetText("沪铜");
  f.Edit11->SetText("沪铝");
  f.Edit18->SetText("1");
  f.Edit19->SetText("1");
  f.Edit20->SetText("5");
  f.ComboBox14->SetItemIndex(1);
  f.ComboBox14Change(f.ComboBox14);
  f.Edit21->SetText("1");
}

TEST_F(TickPricesTest, TheOrderWizardKeepsPricesAsTypedOrRefusesOnesFinerThanTheTick) {
  struct Case {
    const char* what;
    int field;       // kWizardFields
    int decimals1, decimals2;
    const char* typed;
    const char* refusal;   // null: kept and listed as typed, at the instrument's decimals
    float stored;
    const char* listed;
  } cases[] = {
      {"trigger quoted to 0.01", 0, 2, 2, "4.125", "触发价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, nullptr},
      {"trigger quoted to 0.001", 0, 3, 3, "4.125", nullptr, 4.125f, "4.125"},
      {"price quoted to 0.01", 1, 2, 2, "9.999", "委托价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, nullptr},
      {"price with zeros past the tick", 1, 2, 2, "9.990", nullptr, 9.99f, "9.99"},
      {"spread of whole prices", 2, 0, 0, "12.5", "价差的小数位数超出了该商品的报价精度（最小变动 1）。  ", 0, nullptr},
      {"spread of the finer leg", 2, 0, 1, "12.5", nullptr, 12.5f, "12.5"},
      {"negative spread", 2, 2, 2, "-0.05", nullptr, -0.05f, "-0.05"},
      {"adjustment quoted to 0.01", 3, 2, 2, "0.005", "调整价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, nullptr},
      {"adjustment quoted to 0.001", 3, 3, 2, "-0.005", nullptr, -0.005f, "-0.005"},
  };
  auto* wizard = new TDealForm(nullptr);
  wizard->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WizardField& field = kWizardFields[c.field];
    SetDecimals(Shf(0), c.decimals1);
    SetDecimals(Shf(1), c.decimals2);
    Alarm->deals.SetSize(0);
    PrepareOrder(*wizard, field, Shf(0), Shf(1));
    const auto message = TypeAndSubmit(wizard->*field.edit, c.typed, [&] { wizard->Button3->Click(); });
    if (c.refusal != nullptr) {
      ASSERT_TRUE(message.has_value());
      EXPECT_EQ(*message, c.refusal);
      EXPECT_EQ(Alarm->deals.GetSize(), 0) << "nothing added";
      continue;
    }
    ASSERT_FALSE(message.has_value()) << *message;
    ASSERT_EQ(Alarm->deals.GetSize(), 1);
    EXPECT_EQ(Alarm->deals[0].*field.stored, c.stored);
    EXPECT_EQ(TrailingNumber(wizard->StringGrid1->Cells(field.listedColumn, 1)), c.listed) << "listed as typed";
  }
  TComponent::Free(wizard);
}

// A number no quote reaches gets the same answer in every price field, however many digits it has
// and whether the float could hold it: the field's range, not "no valid price" for one and a range
// for the other.
TEST_F(TickPricesTest, EveryWizardPriceFieldGivesOneAnswerToANumberBeyondItsRange) {
  SetDecimals(Shf(0), 2);
  SetDecimals(Shf(1), 2);
  auto* wizard = new TDealForm(nullptr);
  wizard->Show();
  for (const WizardField& field : kWizardFields) {
    SCOPED_TRACE(field.name);
    std::vector<std::string> answers;
    for (const char* typed : {"99999999.99", "123456789", "-123456789"}) {
      if (!field.spread && *typed == '-') continue;   // a price is never negative: refused as such
      Alarm->deals.SetSize(0);
      PrepareOrder(*wizard, field, Shf(0), Shf(1));
      const auto message = TypeAndSubmit(wizard->*field.edit, typed, [&] { wizard->Button3->Click(); });
      ASSERT_TRUE(message.has_value()) << typed << " taken";
      EXPECT_EQ(Alarm->deals.GetSize(), 0);
      answers.push_back(*message);
    }
    const std::string range = std::string(field.name) + "超出了该商品行情所能达到的范围";
    for (const std::string& answer : answers) {
      EXPECT_EQ(answer.rfind(range, 0), 0u) << answer;
      EXPECT_EQ(answer, answers.front());
    }
  }
  TComponent::Free(wizard);
}

// An order opened for modifying shows its prices as the list does, and OK on the unchanged form
// keeps them: 131071.25 is a float, written back at the instrument's decimals, never as a
// shorter text that reads back as another price.
TEST_F(TickPricesTest, AnOrderOpenedForModifyingSavesUnchangedAsItWasTyped) {
  SetDecimals(Shf(0), 2);
  SetDecimals(Shf(1), 2);
  auto* wizard = new TDealForm(nullptr);
  wizard->Show();
  for (const WizardField& field : {kWizardFields[0], kWizardFields[2]}) {
    SCOPED_TRACE(field.name);
    Alarm->deals.SetSize(0);
    PrepareOrder(*wizard, field, Shf(0), Shf(1));
    ASSERT_FALSE(TypeAndSubmit(wizard->*field.edit, "131071.25", [&] { wizard->Button3->Click(); }).has_value());
    ASSERT_EQ(Alarm->deals.GetSize(), 1);
    EXPECT_EQ(wizard->Button2->Caption(), "触发列表<<");
    wizard->StringGrid1->SetRow(1);
    wizard->Button6->Click();
    ASSERT_NE(wizard->HeldId(), 0u);
    EXPECT_EQ((wizard->*field.edit)->Text(), "131071.25");
    const std::size_t before = boxes_->Count();
    wizard->Button3->Click();
    EXPECT_EQ(boxes_->Count(), before) << boxes_->Shown().back().text;
    ASSERT_EQ(Alarm->deals.GetSize(), 1);
    EXPECT_EQ(Alarm->deals[0].trigger, 131071.25f);
    EXPECT_EQ(wizard->HeldId(), 0u) << "replaced in place";
    wizard->Button2->Click();   // the list closed again
  }
  TComponent::Free(wizard);
}

}  // namespace
