// Every numeric field of the alarm editor and of both pages of the order wizard, typed into
// through the real controls (Ctrl+A over an old value, then the keys) with the one table of
// inputs (support/TypedNumbers.h): each field either holds exactly the number typed, as stored
// and as listed, or refuses it with a message.
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Smartdeal.h"

#include "chart/ChartFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/TabControl.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Sound.h"
#include "support/TypedNumbers.h"
#include "trading/Alarm.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace zuvo::platform;
using testsupport::ExpectHeldOrRefused;
using testsupport::SelectAllAndType;
using testsupport::TypedNumberInputs;
using testsupport::TypedNumberOutcome;
using zuvo::trading::TDealForm;
using zuvo::trading::TModifyAlert;

// The number a list cell ends with ("沪铜(最新价)>=131072.13", "买卖价±2.00", "沪铜买开仓12").
std::string TrailingNumber(const std::string& cell) {
  std::size_t start = cell.size();
  while (start > 0 && std::string("0123456789.-").find(cell[start - 1]) != std::string::npos) --start;
  return cell.substr(start);
}

// The chart fixture's market (SH 浦发银行 600000 ...; SHF 沪铜 CU01, 沪铝 AL01), every price in
// hundredths with two decimals, and the real engine behind `Alarm`.
class NumericFieldsTest : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    for (int i = 0; i < 2; ++i) {
      GetInstrumentRecord(Sh(i))->decimals = 2;
      GetInstrumentRecord(Shf(i))->decimals = 2;
    }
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

  // Types `text` into `edit` over its old value and runs `submit`; what the field held, the beeps,
  // a message if one came, and otherwise what `stored` and `listed` say was kept.
  TypedNumberOutcome TypeAndSubmit(TEdit* edit, const std::string& text, const std::function<void()>& submit,
                                   const std::function<double()>& stored,
                                   const std::function<std::string()>& listed = nullptr) {
    TypedNumberOutcome outcome;
    outcome.before = edit->Text();
    edit->SetFocus();
    ProcessPendingMessages();
    {
      ScopedRecordedBeeps beeps;
      SelectAllAndType(edit->Handle(), text);
      outcome.beeps = beeps->Beeps().size();
    }
    outcome.held = edit->Text();
    const std::size_t before = boxes_->Count();
    submit();
    ProcessPendingMessages();
    if (boxes_->Count() > before) {
      outcome.refused = true;
      outcome.message = boxes_->Shown().back().text;
      return outcome;
    }
    outcome.stored = stored();
    if (listed) outcome.listed = listed();
    return outcome;
  }

  charttest::ResubscribeCountingHost counting_;
  ScopedScriptedMessageBoxes boxes_;

 private:
  std::unique_ptr<zuvo::trading::TAlarm> engine_;
  TAlarm* previousAlarm_ = nullptr;
  IShellHost* previousHost_ = nullptr;
};

TEST_F(NumericFieldsTest, EveryAlarmThresholdHoldsTheNumberTypedOrRefusesIt) {
  struct Field {
    const char* caption;
    std::function<TEdit*(TModifyAlert&)> edit;
    zuvo::widgets::TXPCheckBox* TModifyAlert::*check;
    float AlarmData::*threshold;
    int listColumn;
    int decimals;
  };
  const Field fields[] = {
      {"价格上限", [](TModifyAlert& e) -> TEdit* { return e.Edit_Up; }, &TModifyAlert::CheckBox1,
       &AlarmData::priceUpper, 2, 2},
      {"价格下限", [](TModifyAlert& e) -> TEdit* { return e.Edit_Low; }, &TModifyAlert::CheckBox2,
       &AlarmData::priceLower, 3, 2},
      {"现手上限", [](TModifyAlert& e) -> TEdit* { return e.Edit_CurVol; }, &TModifyAlert::CheckBox3,
       &AlarmData::tradeVolUpper, 4, 0},
      {"成交量上限", [](TModifyAlert& e) -> TEdit* { return e.Edit_Vol; }, &TModifyAlert::CheckBox4,
       &AlarmData::volumeUpper, 5, 0},
      {"持仓（金额）上限", [](TModifyAlert& e) -> TEdit* { return e.Edit_Amount; }, &TModifyAlert::CheckBox5,
       &AlarmData::amountUpper, 6, 0},
  };
  // The alarm list shows what the editor stored.
  auto* list = dynamic_cast<zuvo::trading::TAlartfm*>(zuvo::trading::NewAlarmListForm(nullptr));
  ASSERT_NE(list, nullptr);
  list->Show();
  for (const Field& field : fields) {
    for (const auto& input : TypedNumberInputs()) {
      SCOPED_TRACE(std::string(field.caption) + ": " + input.name);
      // The field set to 13.0 before, as an earlier edit left it.
      AlarmData alarm = zuvo::trading::NewAlarmFor(Sh(1));
      alarm.*field.threshold = 13.0f;
      auto* editor = NewForm<TModifyAlert>(nullptr, &alarm);
      editor->Show();
      ASSERT_TRUE((editor->*field.check)->Checked());
      std::string listed;
      const TypedNumberOutcome outcome = TypeAndSubmit(
          field.edit(*editor), input.text, [&] { editor->Button1->Click(); },
          [&] { return static_cast<double>(editor->Edited().*field.threshold); },
          [&] {
            Alarm->alarms.SetSize(0);
            AlarmData edited = editor->Edited();
            Alarm->AddAlarm(&edited);
            list->FillAlarmGrid();
            listed = list->BaseGrid->Cells(field.listColumn, 1);
            return listed;
          });
      ExpectHeldOrRefused(input.text, outcome, field.decimals);
      if (outcome.refused) {
        EXPECT_EQ(editor->ModalResult(), mrNone) << "the dialog stays open";
        // A refusal of the value names the field (an empty field leaves nothing set at all).
        if (*input.text != '\0') {
          EXPECT_EQ(outcome.message.rfind(field.caption, 0), 0u) << outcome.message;
        }
      } else {
        // The list's column is wide enough for the whole number.
        TCanvas* canvas = list->BaseGrid->Canvas();
        canvas->Font()->Assign(*list->BaseGrid->Font());
        EXPECT_GT(list->BaseGrid->ColWidths(field.listColumn), canvas->TextWidth(listed)) << listed;
      }
      TComponent::Free(editor);
    }
  }
  TComponent::Free(list);
}

TEST_F(NumericFieldsTest, EveryOrderWizardFieldHoldsTheNumberTypedOrRefusesIt) {
  struct Field {
    const char* name;
    bool spread;
    TEdit* TDealForm::*edit;
    std::function<void(TDealForm&)> prepare;   // the rest of a valid order
    std::function<double(const DealData&)> stored;
    int listedColumn;   // the waiting list's column ending with the number; -1 none
    int decimals;
  };
  const auto price = [](TDealForm& f) {
    f.priceStock = Shf(0);
    f.Edit12->SetText("沪铜");
    f.Edit13->SetText("2");
    f.Edit14->SetText("10");
  };
  const auto spread = [](TDealForm& f) {
    f.PageControl1->SetActivePage(f.TabSheet2);
    f.PageControl1Change(f.PageControl1);
    f.spreadStock1 = Shf(0);
    f.spreadStock2 = Shf(1);
    f.Edit10->SetText("沪铜");
    f.Edit11->SetText("沪铝");
    f.Edit18->SetText("1");
    f.Edit19->SetText("1");
    f.Edit20->SetText("5");
  };
  const auto batches = [price](TDealForm& f) {
    price(f);
    f.CheckBox3->SetChecked(true);
    f.CheckBox3Click(f.CheckBox3);
    f.Edit16->SetText("1");
    f.Edit17->SetText("5");
  };
  const Field fields[] = {
      {"手数", false, &TDealForm::Edit13, price, [](const DealData& d) { return d.lots1; }, 4, 0},
      {"触发价格", false, &TDealForm::Edit14, price, [](const DealData& d) { return d.trigger; }, 2, 2},
      {"委托价格", false, &TDealForm::Edit15,
       [price](TDealForm& f) {
         price(f);
         f.ComboBox6->SetItemIndex(2);
         f.ComboBox6Change(f.ComboBox6);
         f.Edit15->SetText("9");
       },
       [](const DealData& d) { return d.price; }, 3, 2},
      {"每批手数", false, &TDealForm::Edit16, batches, [](const DealData& d) { return d.lotsPerBatch; }, -1, 0},
      {"批次时间间隔", false, &TDealForm::Edit17, batches, [](const DealData& d) { return d.interval; }, -1, 0},
      {"品种1手数", true, &TDealForm::Edit18, spread, [](const DealData& d) { return d.lots1; }, -1, 0},
      {"品种2手数", true, &TDealForm::Edit19, spread, [](const DealData& d) { return d.lots2; }, -1, 0},
      {"价差", true, &TDealForm::Edit20, spread, [](const DealData& d) { return d.trigger; }, 2, 2},
      {"调整价格", true, &TDealForm::Edit21,
       [spread](TDealForm& f) {
         spread(f);
         f.ComboBox14->SetItemIndex(1);
         f.ComboBox14Change(f.ComboBox14);
         f.Edit21->SetText("1");
       },
       [](const DealData& d) { return d.price; }, 3, 2},
  };
  auto* wizard = new TDealForm(nullptr);
  wizard->Show();
  for (const Field& field : fields) {
    for (const auto& input : TypedNumberInputs()) {
      SCOPED_TRACE(std::string(field.name) + ": " + input.name);
      Alarm->deals.SetSize(0);
      field.prepare(*wizard);
      TEdit* edit = wizard->*field.edit;
      const TypedNumberOutcome outcome = TypeAndSubmit(
          edit, input.text, [&] { wizard->Button3->Click(); },
          [&] { return Alarm->deals.GetSize() == 1 ? field.stored(Alarm->deals[0]) : -1e300; },
          field.listedColumn < 0 ? std::function<std::string()>()
                                 : [&] { return TrailingNumber(wizard->StringGrid1->Cells(field.listedColumn, 1)); });
      // The wizard's empty field is 0 (its reset writes "0").
      ExpectHeldOrRefused(input.text, outcome, field.decimals, 0.0);
      if (outcome.refused) {
        EXPECT_EQ(Alarm->deals.GetSize(), 0) << "nothing added";
      }
    }
  }
  TComponent::Free(wizard);
}

}  // namespace
