// The order wizard offscreen over the real alarm engine and the chart fixture's small market:
// the checks of "确定" on both pages (each refusal named in a box, the form left as it was), the
// 100-order limit, modify as a held copy (the engine skips it; 确定 replaces it in place; the
// save question's answers), delete by id, the placed-orders list from Dealed.dat (numbering,
// unresolved records, a damaged file moved aside, 清空 asking), the instrument picker, the
// shipped help texts and the modal run with the engine refilling the open list.
#include "trading/Smartdeal.h"

#include "chart/ChartFixture.h"

#include "chart/Selstock.h"
#include "core/TypedNumber.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/windows/DrivenClock.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/ScrollBar.h"
#include "platform/windows/Sound.h"
#include "platform/forms/TabControl.h"
#include "shell/ModalDialog.h"
#include "support/install/SourceTree.h"
#include "trading/Alarm.h"
#include "trading/AlarmFiles.h"
#include "trading/DealPlacement.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpbutton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zuvo::platform;
using zuvo::trading::TDealForm;

constexpr const char* kSaveQuestion = "正在修改智能下单参数，是否保存？  ";

using charttest::ResubscribeCountingHost;

// The chart fixture's market (SH 浦发银行 600000, 邯郸钢铁 600001; SHF 沪铜 CU01, 沪铝 AL01, prices
// in hundredths; the preset block 预设 holding 沪铝) with the real engine behind `Alarm`.
class SmartDealTest : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    // Prices in hundredths, so that the prices below are on the tick (a finer price is refused:
    // see APriceIsKeptAsTypedOnTheInstrumentsTickAndRefusedFinerThanIt).
    for (int i = 0; i < 2; ++i) GetInstrumentRecord(Shf(i))->decimals = 2;
    previousAlarm_ = Alarm;
    engine_ = std::make_unique<zuvo::trading::TAlarm>();
    Alarm = engine_.get();
    previousHost_ = SetShellHost(&counting);
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    for (TForm* form : forms_) TComponent::Free(form);
    engine_.reset();
    Alarm = previousAlarm_;
    SetShellHost(previousHost_);
    ProcessPendingMessages();
    ChartFixture::TearDown();
  }

  zuvo::trading::TAlarm& Engine() { return *engine_; }
  TDealForm* Wizard() {
    auto* form = new TDealForm(nullptr);
    forms_.push_back(form);
    return form;
  }
  // The price page filled with a valid order: 沪铜, 2 lots, last >= 10.
  static void FillPrice(TDealForm& f, STKPTR stk = Shf(0)) {
    f.priceStock = stk;
    f.Edit12->SetText(stk == Shf(0) ? "沪铜" : "x");
    f.Edit13->SetText("2");
    f.Edit14->SetText("10");
  }
  // The spread page filled with a valid order: 沪铜 - 沪铝 >= 5, one lot each.
  static void FillSpread(TDealForm& f) {
    f.PageControl1->SetActivePage(f.TabSheet2);
    f.PageControl1Change(f.PageControl1);
    f.spreadStock1 = Shf(0);
    f.spreadStock2 = Shf(1);
    f.Edit10->SetText("沪铜");
    f.Edit11->SetText("沪铝");
    f.Edit18->SetText("1");
    f.Edit19->SetText("1");
    f.Edit20->SetText("5");
  }
  static DealData Price(STKPTR stk, float trigger, int lots = 2) {
    DealData deal;
    deal.kind = 1;
    deal.stk1 = stk;
    deal.lots1 = static_cast<std::uint16_t>(lots);
    deal.trigger = trigger;
    return deal;
  }
  // The order list as the file holds it now.
  int SavedDeals() {
    std::vector<std::uint8_t> bytes;
    if (!zuvo::trading::ReadListFile(zuvo::trading::UserListFile(zuvo::trading::kDealFileName), 1 << 20, bytes))
      return -1;
    EArray<DealData> deals{200};
    zuvo::trading::ParseDealFile(bytes.data(), bytes.size(), deals);
    return deals.GetSize();
  }
  static std::vector<std::string> Column0(TDealForm& f) {
    std::vector<std::string> cells;
    for (int r = 1; r < f.StringGrid1->RowCount(); ++r) cells.push_back(f.StringGrid1->Cells(0, r));
    return cells;
  }
  QuoteRecord& TableQuote(STKPTR stk) { return MarketTables[stk.market]->quotes[stk.index]; }

  ResubscribeCountingHost counting;
  ScopedScriptedModalRunner runner;
  ScopedScriptedMessageBoxes boxes;
  ScopedDrivenClock clock;
  ScopedRecordedSounds sounds;

 private:
  std::unique_ptr<zuvo::trading::TAlarm> engine_;
  TAlarm* previousAlarm_ = nullptr;
  IShellHost* previousHost_ = nullptr;
  std::vector<TForm*> forms_;
};

// ---- Adding ----------------------------------------------------------------------------------

TEST_F(SmartDealTest, OkChecksEachFieldInOrderNamesItAndAddsOnlyAValidOrder) {
  struct Case {
    const char* name;
    bool spread;
    std::function<void(TDealForm&)> edit;   // after the page was filled with a valid order
    const char* message;                    // null: added
  };
  const Case cases[] = {
      {"a valid price order", false, [](TDealForm&) {}, nullptr},
      {"no instrument", false, [](TDealForm& f) { f.Edit12->SetText(""); }, "请指定商品。  "},
      {"split with 4 s is named before the lots", false,
       [](TDealForm& f) {
         f.CheckBox3->SetChecked(true);
         f.Edit16->SetText("1");
         f.Edit17->SetText("4");
         f.Edit13->SetText("0");
       },
       "分批发送时时间间隔必须大于等于5秒，以留出时间确认交易。  "},
      {"interval beyond its field", false,
       [](TDealForm& f) {
         f.CheckBox3->SetChecked(true);
         f.Edit16->SetText("1");
         f.Edit17->SetText("40000");
       },
       "批次时间间隔必须是0到32767之间的整数。  "},
      {"lots 0", false, [](TDealForm& f) { f.Edit13->SetText("0"); }, "请指定手数。  "},
      {"lots above the field", false, [](TDealForm& f) { f.Edit13->SetText("1001"); }, "手数必须是0到1000之间的整数。  "},
      {"lots far above", false, [](TDealForm& f) { f.Edit13->SetText("70000"); }, "手数必须是0到1000之间的整数。  "},
      {"lots not a number", false, [](TDealForm& f) { f.Edit13->SetText("2x"); }, "手数必须是0到1000之间的整数。  "},
      {"trigger 0", false, [](TDealForm& f) { f.Edit14->SetText("0"); }, "请指定触发价格。  "},
      {"trigger letters", false, [](TDealForm& f) { f.Edit14->SetText("abc"); }, "触发价格不是有效的价格。  "},
      {"trigger NaN", false, [](TDealForm& f) { f.Edit14->SetText("nan"); }, "触发价格不是有效的价格。  "},
      {"trigger infinite", false, [](TDealForm& f) { f.Edit14->SetText("inf"); }, "触发价格不是有效的价格。  "},
      {"trigger absurd", false, [](TDealForm& f) { f.Edit14->SetText("1e30"); }, "触发价格不是有效的价格。  "},
      {"trigger hexadecimal", false, [](TDealForm& f) { f.Edit14->SetText("0x10"); }, "触发价格不是有效的价格。  "},
      {"trigger negative", false, [](TDealForm& f) { f.Edit14->SetText("-3"); }, "触发价格不是有效的价格。  "},
      {"trigger in exponent notation", false, [](TDealForm& f) { f.Edit14->SetText("1e3"); }, "触发价格不是有效的价格。  "},
      {"trigger with two points", false, [](TDealForm& f) { f.Edit14->SetText("1.2.3"); }, "触发价格不是有效的价格。  "},
      {"trigger a lone point", false, [](TDealForm& f) { f.Edit14->SetText(" . "); }, "触发价格不是有效的价格。  "},
      {"trigger beyond what the instrument's quotes carry", false, [](TDealForm& f) { f.Edit14->SetText("99999999"); },
       "触发价格超出了该商品行情所能达到的范围（最大 42949672.95）。  "},
      {"trigger finer than the float holds at 2 decimals", false,
       [](TDealForm& f) { f.Edit14->SetText("1234567.89"); }, "触发价格数值过大，无法按商品的小数位数保存（最大 131072.00）。  "},
      {"trigger of seven figures with its decimals", false, [](TDealForm& f) { f.Edit14->SetText("+65432.10"); },
       nullptr},
      {"specified price in exponent notation", false,
       [](TDealForm& f) {
         f.ComboBox6->SetItemIndex(2);
         f.ComboBox6Change(f.ComboBox6);
         f.Edit15->SetText("1e1");
       },
       "委托价格不是有效的价格。  "},
      {"specified price the float stores as another number", false,
       [](TDealForm& f) {
         f.ComboBox6->SetItemIndex(2);
         f.ComboBox6Change(f.ComboBox6);
         f.Edit15->SetText("12345678.91");
       },
       "委托价格数值过大，无法按商品的小数位数保存（最大 131072.00）。  "},
      {"specified price 0", false,
       [](TDealForm& f) {
         f.ComboBox6->SetItemIndex(2);
         f.ComboBox6Change(f.ComboBox6);
       },
       "请指定委托价格。  "},
      {"specified price absurd", false,
       [](TDealForm& f) {
         f.ComboBox6->SetItemIndex(2);
         f.ComboBox6Change(f.ComboBox6);
         f.Edit15->SetText("1e30");
       },
       "委托价格不是有效的价格。  "},
      {"split without lots per batch", false,
       [](TDealForm& f) {
         f.CheckBox3->SetChecked(true);
         f.Edit17->SetText("5");
       },
       "分批发送的条件设置有误。  "},
      {"a valid split order", false,
       [](TDealForm& f) {
         f.CheckBox3->SetChecked(true);
         f.Edit16->SetText("1");
         f.Edit17->SetText("5");
       },
       nullptr},
      {"a valid spread order", true, [](TDealForm&) {}, nullptr},
      {"spread threshold 0", true, [](TDealForm& f) { f.Edit20->SetText("0"); }, nullptr},
      {"spread threshold -5", true, [](TDealForm& f) { f.Edit20->SetText("-5"); }, nullptr},
      {"spread leg 2 missing", true, [](TDealForm& f) { f.Edit11->SetText(""); }, "请指定商品。  "},
      {"spread legs equal", true, [](TDealForm& f) { f.spreadStock2 = Shf(0); }, "品种1和品种2不能相同。  "},
      {"spread without lots", true,
       [](TDealForm& f) {
         f.Edit18->SetText("0");
         f.Edit19->SetText("0");
       },
       "请指定手数。  "},
      {"spread leg 2 lots above", true, [](TDealForm& f) { f.Edit19->SetText("1001"); }, "品种2手数必须是0到1000之间的整数。  "},
      {"spread threshold letters", true, [](TDealForm& f) { f.Edit20->SetText("x"); }, "价差不是有效的数值。  "},
      {"spread threshold infinite", true, [](TDealForm& f) { f.Edit20->SetText("-inf"); }, "价差不是有效的数值。  "},
      {"spread threshold in exponent notation", true, [](TDealForm& f) { f.Edit20->SetText("-1E2"); },
       "价差不是有效的数值。  "},
      {"spread threshold the float stores as another number", true, [](TDealForm& f) { f.Edit20->SetText("-12345678.91"); },
       "价差数值过大，无法按商品的小数位数保存（最大 131072.00）。  "},
      {"spread adjustment in exponent notation", true,
       [](TDealForm& f) {
         f.ComboBox14->SetItemIndex(1);
         f.ComboBox14Change(f.ComboBox14);
         f.Edit21->SetText("5e-1");
       },
       "调整价格不是有效的数值。  "},
      {"spread adjustment the float stores as another number", true,
       [](TDealForm& f) {
         f.ComboBox14->SetItemIndex(1);
         f.ComboBox14Change(f.ComboBox14);
         f.Edit21->SetText("12345678.9");
       },
       "调整价格数值过大，无法按商品的小数位数保存（最大 131072.00）。  "},
      {"spread adjustment absurd", true,
       [](TDealForm& f) {
         f.ComboBox14->SetItemIndex(1);
         f.ComboBox14Change(f.ComboBox14);
         f.Edit21->SetText("1e30");
       },
       "调整价格不是有效的数值。  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine().deals.SetSize(0);
    const std::size_t shownBefore = boxes->Count();
    const int resubscribesBefore = counting.resubscribes;
    TDealForm* f = Wizard();
    if (c.spread) {
      FillSpread(*f);
    } else {
      FillPrice(*f);
    }
    c.edit(*f);
    TEdit* watched = c.spread ? f->Edit20 : f->Edit14;
    const std::string before = watched->Text();
    f->Button3->Click();
    if (c.message == nullptr) {
      EXPECT_EQ(boxes->Count(), shownBefore);
      ASSERT_EQ(Engine().deals.GetSize(), 1);
      const DealData& added = Engine().deals[0];
      EXPECT_EQ(added.kind, c.spread ? 2 : 1);
      EXPECT_EQ(added.state, kDealWaiting);
      EXPECT_NE(added.entryId, 0u);
      EXPECT_EQ(SavedDeals(), 1);
      EXPECT_EQ(counting.resubscribes, resubscribesBefore + 1);
      EXPECT_EQ(f->Button2->Caption(), "触发列表<<") << "the waiting list opened";
      EXPECT_EQ(Column0(*f), std::vector<std::string>{"1"});
      EXPECT_EQ(watched->Text(), "0") << "the page was reset";
    } else {
      ASSERT_EQ(boxes->Count(), shownBefore + 1);
      const MessageBoxRequest box = boxes->Shown().back();
      EXPECT_EQ(box.text, c.message);
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_TRUE(box.topMost);
      EXPECT_EQ(Engine().deals.GetSize(), 0);
      EXPECT_EQ(counting.resubscribes, resubscribesBefore);
      EXPECT_EQ(watched->Text(), before) << "the form is left as it was";
      EXPECT_EQ(f->Button2->Caption(), "触发列表>>");
    }
  }
}

TEST_F(SmartDealTest, AddedOrdersCarryTheFieldsOfTheirPage) {
  TDealForm* f = Wizard();
  FillPrice(*f);
  f->ComboBox2->SetItemIndex(1);
  f->ComboBox3->SetItemIndex(2);
  f->ComboBox4->SetItemIndex(2);
  f->ComboBox5->SetItemIndex(1);
  f->ComboBox6->SetItemIndex(2);
  f->ComboBox6Change(f->ComboBox6);
  f->Edit15->SetText("9.5");
  f->CheckBox3->SetChecked(true);
  f->Edit16->SetText("1");
  f->Edit17->SetText("6");
  f->Button3->Click();
  FillSpread(*f);
  f->ComboBox11->SetItemIndex(1);
  f->ComboBox13->SetItemIndex(1);
  f->ComboBox14->SetItemIndex(1);
  f->ComboBox14Change(f->ComboBox14);
  f->Edit21->SetText("-0.5");
  f->Edit20->SetText("-5");
  f->Button3->Click();
  ASSERT_TRUE(boxes->Shown().empty());
  ASSERT_EQ(Engine().deals.GetSize(), 2);
  const DealData& p = Engine().deals[0];
  EXPECT_EQ(p.stk1, Shf(0));
  EXPECT_EQ(p.direction1, 1);
  EXPECT_EQ(p.openClose1, 2);
  EXPECT_EQ(p.lots1, 2);
  EXPECT_EQ(p.watchPrice, 2);
  EXPECT_EQ(p.compare, 1);
  EXPECT_EQ(p.trigger, 10.0f);
  EXPECT_EQ(p.priceKind, 2);
  EXPECT_EQ(p.price, 9.5f);
  EXPECT_EQ(p.confirm, 1);
  EXPECT_EQ(p.split, 1);
  EXPECT_EQ(p.lotsPerBatch, 1);
  EXPECT_EQ(p.interval, 6);
  const DealData& s = Engine().deals[1];
  EXPECT_EQ(s.kind, 2);
  EXPECT_EQ(s.stk1, Shf(0));
  EXPECT_EQ(s.stk2, Shf(1));
  EXPECT_EQ(s.over.leg2.direction2, 1);
  EXPECT_EQ(s.lots1, 1);
  EXPECT_EQ(s.lots2, 1);
  EXPECT_EQ(s.compare, 1);
  EXPECT_EQ(s.trigger, -5.0f);
  EXPECT_EQ(s.priceKind, 1);
  EXPECT_EQ(s.price, -0.5f);
  EXPECT_EQ(s.watchPrice, 0);
  EXPECT_EQ(s.split, 0);
  EXPECT_EQ(Column0(*f), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(f->StringGrid1->Cells(1, 1), "价格");
  EXPECT_EQ(f->StringGrid1->Cells(1, 2), "价差");
  EXPECT_EQ(f->RowId(1), Engine().deals[0].entryId);
  EXPECT_EQ(f->RowId(2), Engine().deals[1].entryId);
}

TEST(OrderNumberTest, OnlyPlainDecimalsAreReadAndOnlyPricesTheStoredFloatHoldsPass) {
  const struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {" 12.5\t", true, 12.5}, {"-0.5", true, -0.5}, {"+3", true, 3}, {"5.", true, 5}, {".25", true, 0.25},
      {"", true, 0}, {"100000000", true, 1e8}, {"123456789", true, 123456789}, {"1e3", false, 0}, {"1E3", false, 0},
      {"2.5e-1", false, 0},
      {"0x10", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"1.2.3", false, 0}, {"--1", false, 0},
      {"+", false, 0}, {".", false, 0}, {"1 2", false, 0}, {"1,5", false, 0},
      {"\xa3\xb1", false, 0},   // a full-width digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -7;
    EXPECT_EQ(zuvo::trading::ReadOrderNumber(c.text, &value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -7);
  }
  const struct {
    double value;
    int decimals;
    bool holds;
  } prices[] = {
      {99999999, 2, false}, {99999999, 0, false}, {1e8, 0, true}, {16777216, 0, true}, {16777217, 0, false},
      {1234567.89, 2, false}, {123456.78, 2, true}, {65432.1, 2, true}, {3.1, 4, true}, {-4.14, 2, true},
  };
  for (const auto& p : prices) {
    SCOPED_TRACE(::testing::Message() << p.value << " at " << p.decimals);
    EXPECT_EQ(zuvo::core::FloatHolds(p.value, p.decimals), p.holds);
  }
}

TEST_F(SmartDealTest, APriceIsKeptAsTypedOnTheInstrumentsTickAndRefusedFinerThanIt) {
  // A price finer than the instrument quotes is refused naming the field and the tick, never
  // rounded to a neighbouring price (a spread at the finer leg's tick).
  const struct {
    const char* what;
    bool spread;
    int decimals1, decimals2;
    const char* typed;    // trigger or threshold
    const char* price;    // the specified price or the adjustment
    const char* refusal;  // null: kept
    float trigger, stored;
  } cases[] = {
      {"trigger finer than 0.01", false, 2, 2, "4.1413", "4.15", "触发价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, 0},
      {"price finer than 0.01", false, 2, 2, "4.14", "4.1451", "委托价格的小数位数超出了该商品的报价精度（最小变动 0.01）。  ", 0, 0},
      {"0 decimals", false, 0, 0, "65000", "64999.5", "委托价格的小数位数超出了该商品的报价精度（最小变动 1）。  ", 0, 0},
      {"as typed", false, 3, 3, "3.142", "3.1", nullptr, 3.142f, 3.1f},
      {"spread of the finer leg", true, 0, 1, "-50.04", "-0.4", "价差的小数位数超出了该商品的报价精度（最小变动 0.1）。  ", 0, 0},
      {"spread kept at the finer leg", true, 0, 1, "-50.1", "-0.4", nullptr, -50.1f, -0.4f},
      {"spread of whole numbers", true, 0, 0, "-5", "0.4", "调整价格的小数位数超出了该商品的报价精度（最小变动 1）。  ", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine().deals.SetSize(0);
    const std::size_t before = boxes->Count();
    GetInstrumentRecord(Shf(0))->decimals = static_cast<std::uint8_t>(c.decimals1);
    GetInstrumentRecord(Shf(1))->decimals = static_cast<std::uint8_t>(c.decimals2);
    TDealForm* f = Wizard();
    if (c.spread) {
      FillSpread(*f);
      f->Edit20->SetText(c.typed);
      f->ComboBox14->SetItemIndex(1);
      f->ComboBox14Change(f->ComboBox14);
      f->Edit21->SetText(c.price);
    } else {
      FillPrice(*f);
      f->Edit14->SetText(c.typed);
      f->ComboBox6->SetItemIndex(2);
      f->ComboBox6Change(f->ComboBox6);
      f->Edit15->SetText(c.price);
    }
    f->Button3->Click();
    if (c.refusal != nullptr) {
      ASSERT_EQ(boxes->Count(), before + 1);
      EXPECT_EQ(boxes->Shown().back().text, c.refusal);
      EXPECT_EQ(Engine().deals.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(boxes->Count(), before) << boxes->Shown().back().text;
    ASSERT_EQ(Engine().deals.GetSize(), 1);
    EXPECT_EQ(Engine().deals[0].trigger, c.trigger);
    EXPECT_EQ(Engine().deals[0].price, c.stored);
  }
}

TEST_F(SmartDealTest, AFullListRefusesTheNextOrder) {
  for (int i = 0; i < TAlarm::kMaxDeals - 1; ++i) Engine().deals.Add(Price(Shf(0), 10));
  TDealForm* f = Wizard();
  FillPrice(*f);
  f->Button3->Click();
  ASSERT_EQ(Engine().deals.GetSize(), TAlarm::kMaxDeals) << "the 100th is taken";
  FillPrice(*f);
  f->Button3->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "条件触发交易数目已满，不能再添加新的项目。  ");
  EXPECT_EQ(Engine().deals.GetSize(), TAlarm::kMaxDeals);
  EXPECT_EQ(f->Edit14->Text(), "10") << "the fields stay for later";
}

TEST_F(SmartDealTest, PickButtonsRunTheListOnlyPickerOnThePresetGroup) {
  TDealForm* f = Wizard();
  auto pick = [this](bool ok) {
    runner->Add("SelStockDlg", [ok](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      EXPECT_EQ(picker.Mode(), 0);
      EXPECT_EQ(picker.ListBox2->ItemIndex(), 3) << "the first preset block";
      EXPECT_EQ(SelStockDlg, &picker) << "the main window's picker pointer names it";
      (ok ? picker.Button1 : picker.Button2)->Click();
    });
  };
  pick(true);
  f->StockBtn1->Click();
  EXPECT_EQ(f->priceStock, Shf(1));
  EXPECT_EQ(f->Edit12->Text(), "沪铝");
  EXPECT_EQ(SelStockDlg, nullptr);
  pick(false);
  f->StockBtn1->Click();
  EXPECT_EQ(f->Edit12->Text(), "沪铝") << "a cancel changes nothing";

  f->PageControl1->SetActivePage(f->TabSheet2);
  f->PageControl1Change(f->PageControl1);
  pick(true);
  f->StockBtn3->Click();
  pick(true);
  f->StockBtn2->Click();
  EXPECT_EQ(f->spreadStock1, Shf(1));
  EXPECT_EQ(f->spreadStock2, Shf(1));
  EXPECT_EQ(f->Edit10->Text(), "沪铝");
  EXPECT_EQ(f->Edit11->Text(), "沪铝");
  f->Edit18->SetText("1");
  f->Button3->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "品种1和品种2不能相同。  ");
}

// ---- Modifying -------------------------------------------------------------------------------

// A price whose float lies half-way between two ticks (131072.13 is stored as 131072.125), as an
// older list may hold it, is filled in as it is listed and sent (written as printf writes it,
// "131072.12", it would read back as another price); OK on the unchanged form refuses it, above
// the largest price every one up to which a float keeps, and leaves the entry as it was.
TEST_F(SmartDealTest, ATriggerHalfWayBetweenTwoTicksOpensAsListedAndIsNotChangedOnSaving) {
  for (const auto& [stk, price] : {std::pair{Shf(0), 131072.13f}, std::pair{Shf(0), 131072.11f}}) {
    SCOPED_TRACE(price);
    Engine().deals.SetSize(0);
    Engine().AddDeal(Price(stk, price));
    TDealForm* f = Wizard();
    f->Button2->Click();
    const std::string listed = f->StringGrid1->Cells(2, 1);
    f->StringGrid1->SetRow(1);
    f->Button6->Click();
    ASSERT_NE(f->HeldId(), 0u);
    EXPECT_EQ(listed, "沪铜(最新价)>=" + f->Edit14->Text()) << "filled in as listed";
    const std::size_t shown = boxes->Count();
    f->Button3->Click();
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Shown().back().text, "触发价格数值过大，无法按商品的小数位数保存（最大 131072.00）。  ");
    ASSERT_EQ(Engine().deals.GetSize(), 1);
    EXPECT_EQ(Engine().deals[0].trigger, price) << "kept exactly";
  }
}

TEST_F(SmartDealTest, ModifyHoldsTheEntryListedAndOkReplacesItInPlace) {
  Engine().AddDeal(Price(Shf(1), 50));
  Engine().AddDeal(Price(Shf(0), 10, 3));
  Engine().AddDeal(Price(Shf(1), 60));
  Engine().SaveDeals();
  const std::uint32_t id = Engine().deals[1].entryId;
  TDealForm* f = Wizard();
  f->Button2->Click();
  f->StringGrid1->SetRow(2);
  f->Button6->Click();
  EXPECT_EQ(f->HeldId(), id);
  ASSERT_EQ(Engine().deals.GetSize(), 3) << "the entry stays listed";
  EXPECT_EQ(Engine().deals[1].held, 1);
  EXPECT_EQ(SavedDeals(), 3);
  EXPECT_EQ(f->Edit12->Text(), "沪铜");
  EXPECT_EQ(f->Edit13->Text(), "3");
  EXPECT_EQ(f->Edit14->Text(), "10.00") << "as listed";

  // A quote that meets the held order does not fire it.
  QuoteRecord quote = TableQuote(Shf(0));
  quote.last = 2000;
  Engine().CheckQuote(Shf(0), &quote);
  EXPECT_EQ(Engine().deals[1].state, kDealWaiting);

  // A failed check keeps the order held and as it was, and the form as typed.
  f->Edit13->SetText("0");
  f->Button3->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "请指定手数。  ");
  EXPECT_EQ(f->HeldId(), id);
  EXPECT_EQ(Engine().deals[1].held, 1);
  EXPECT_EQ(Engine().deals[1].lots1, 3);
  EXPECT_EQ(f->Edit13->Text(), "0");

  f->Edit13->SetText("7");
  f->Edit14->SetText("12.5");
  const int resubscribes = counting.resubscribes;
  f->Button3->Click();
  EXPECT_EQ(boxes->Count(), 1u);
  ASSERT_EQ(Engine().deals.GetSize(), 3);
  EXPECT_EQ(Engine().deals[1].entryId, id) << "same position, same id";
  EXPECT_EQ(Engine().deals[1].lots1, 7);
  EXPECT_EQ(Engine().deals[1].trigger, 12.5f);
  EXPECT_EQ(Engine().deals[1].held, 0);
  EXPECT_EQ(f->HeldId(), 0u);
  EXPECT_EQ(counting.resubscribes, resubscribes + 1);
  EXPECT_EQ(SavedDeals(), 3);

  // Released, it fires again.
  quote.last = 1300;
  Engine().CheckQuote(Shf(0), &quote);
  EXPECT_EQ(Engine().deals[1].state, kDealTriggered);
}

TEST_F(SmartDealTest, TheSaveQuestionKeepsOrAppliesTheEditButNeverLosesTheEntry) {
  struct Case {
    const char* name;
    int answer;
    const char* lots;                               // typed into the held order's page
    std::function<void(TDealForm&)> settle;         // what raises the question
    int wantLots;
    const char* message;                            // a failed check's box
  };
  const Case cases[] = {
      {"close, No", IDNO, "7", [](TDealForm& f) { TCloseAction a = caHide; f.FormClose(&f, a); }, 3, nullptr},
      {"close, Yes", IDYES, "7", [](TDealForm& f) { TCloseAction a = caHide; f.FormClose(&f, a); }, 7, nullptr},
      {"page change, No", IDNO, "7",
       [](TDealForm& f) {
         f.PageControl1->SetActivePage(f.TabSheet2);
         f.PageControl1Change(f.PageControl1);
       },
       3, nullptr},
      {"page change, Yes", IDYES, "8",
       [](TDealForm& f) {
         f.PageControl1->SetActivePage(f.TabSheet3);
         f.PageControl1Change(f.PageControl1);
       },
       8, nullptr},
      {"Yes with a bad field keeps the original", IDYES, "5000",
       [](TDealForm& f) { TCloseAction a = caHide; f.FormClose(&f, a); }, 3, "手数必须是0到1000之间的整数。  "},
      {"the next 修改, No", IDNO, "7",
       [](TDealForm& f) {
         f.StringGrid1->SetRow(1);
         f.Button6->Click();
       },
       3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine().deals.SetSize(0);
    Engine().AddDeal(Price(Shf(1), 50));
    Engine().AddDeal(Price(Shf(0), 12345.67f, 3));
    const std::uint32_t id = Engine().deals[1].entryId;
    TDealForm* f = Wizard();
    f->Button2->Click();
    f->StringGrid1->SetRow(2);
    f->Button6->Click();
    ASSERT_EQ(f->HeldId(), id);
    f->Edit13->SetText(c.lots);
    const std::size_t shown = boxes->Count();
    boxes->Answer(c.answer);
    c.settle(*f);
    ASSERT_GE(boxes->Count(), shown + 1);
    const MessageBoxRequest question = boxes->Shown()[shown];
    EXPECT_EQ(question.text, kSaveQuestion);
    EXPECT_EQ(question.caption, "确认");
    EXPECT_EQ(question.buttons, static_cast<UINT>(MB_YESNO));
    if (c.message != nullptr) {
      ASSERT_EQ(boxes->Count(), shown + 2);
      EXPECT_EQ(boxes->Shown()[shown + 1].text, c.message);
    }
    ASSERT_EQ(Engine().deals.GetSize(), 2) << "the entry is kept";
    const int index = Engine().FindDeal(id);
    ASSERT_EQ(index, 1) << "in its place";
    EXPECT_EQ(Engine().deals[1].lots1, c.wantLots);
    EXPECT_EQ(Engine().deals[1].trigger, 12345.67f) << "the trigger read back exactly";
    EXPECT_EQ(Engine().deals[1].held, 0);
    EXPECT_NE(f->HeldId(), id);
  }
}

TEST_F(SmartDealTest, RatioOrdersAreListedAndDeletableButNotModified) {
  DealData ratio = Price(Shf(0), 1.5f);
  ratio.kind = 3;
  ratio.stk2 = Shf(1);
  Engine().AddDeal(ratio);
  TDealForm* f = Wizard();
  f->Button2->Click();
  EXPECT_EQ(Column0(*f), std::vector<std::string>{"1"});
  f->StringGrid1->SetRow(1);
  f->Button6->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].caption, "提示");
  EXPECT_EQ(f->HeldId(), 0u);
  EXPECT_EQ(Engine().deals[0].held, 0);
  boxes->Answer(IDYES);
  f->Button5->Click();
  EXPECT_EQ(boxes->Shown().back().text, "删除选中的指令？  ");
  EXPECT_EQ(Engine().deals.GetSize(), 0);
}

TEST_F(SmartDealTest, DeleteAsksAndRemovesTheRowsOrderEvenWhenTheListMovedUnderIt) {
  Engine().AddDeal(Price(Shf(0), 10));
  Engine().AddDeal(Price(Shf(1), 20));
  Engine().AddDeal(Price(Shf(0), 30));
  const std::uint32_t second = Engine().deals[1].entryId;
  const std::uint32_t third = Engine().deals[2].entryId;
  TDealForm* f = Wizard();
  f->Button2->Click();
  f->StringGrid1->SetRow(2);
  boxes->Answer(IDNO);
  f->Button5->Click();
  EXPECT_EQ(Engine().deals.GetSize(), 3) << "No keeps it";

  // The first entry goes (placed elsewhere) without the grid being refilled: row 2 still
  // means the second order.
  Engine().deals.RemoveAt(0, 1);
  const int resubscribes = counting.resubscribes;
  boxes->Answer(IDYES);
  f->Button5->Click();
  ASSERT_EQ(Engine().deals.GetSize(), 1);
  EXPECT_EQ(Engine().deals[0].entryId, third);
  EXPECT_EQ(Engine().FindDeal(second), -1);
  EXPECT_EQ(SavedDeals(), 1);
  EXPECT_EQ(counting.resubscribes, resubscribes + 1);
  EXPECT_EQ(Column0(*f), std::vector<std::string>{"1"});
}

// ---- The placed orders -----------------------------------------------------------------------

TEST_F(SmartDealTest, PlacedListNumbersResolvedRecordsAndSkipsTheOthers) {
  const std::string path = zuvo::trading::DealedFilePath();
  ASSERT_TRUE(zuvo::trading::AppendDealedRecord(path, Price(Shf(0), 10)));
  ASSERT_TRUE(zuvo::trading::AppendDealedRecord(path, Price(Shf(1), 20)));
  // A record whose instrument code no longer exists, between resolved ones.
  std::string bytes;
  {
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(zuvo::trading::ReadListFile(path, 1 << 20, file));
    bytes.assign(file.begin(), file.end());
  }
  zuvo::trading::DealData_Save gone{};
  gone.deal = Price(Shf(0), 5);
  std::strcpy(gone.marketCode1, "SHF");
  std::strcpy(gone.instrumentCode1, "ZZ99");
  std::uint8_t record[zuvo::trading::kDealSaveRecordSize];
  zuvo::trading::EncodeDealSave(gone, record);
  bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  testsupport::WriteBytes(install.user() / "Dealed.dat", bytes);
  ASSERT_TRUE(zuvo::trading::AppendDealedRecord(path, Price(Shf(1), 30)));

  TDealForm* f = Wizard();
  f->Button14->Click();
  EXPECT_EQ(f->Button5->Caption(), "清空");
  EXPECT_FALSE(f->Button6->Visible());
  EXPECT_EQ(Column0(*f), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(boxes->Shown().empty());

  // 清空 asks: No keeps the file, Yes deletes it.
  boxes->Answer(IDNO);
  f->Button5->Click();
  EXPECT_TRUE(std::filesystem::exists(install.user() / "Dealed.dat"));
  boxes->Answer(IDYES);
  f->Button5->Click();
  ASSERT_EQ(boxes->Count(), 2u);
  EXPECT_EQ(boxes->Shown()[1].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_FALSE(std::filesystem::exists(install.user() / "Dealed.dat"));
  EXPECT_EQ(Column0(*f), std::vector<std::string>{""});
}

TEST_F(SmartDealTest, ADamagedPlacedFileIsMovedAsideAndTheUserTold) {
  const std::string damaged("\x07\x00\x00\x00garbage", 11);
  testsupport::WriteBytes(install.user() / "Dealed.dat", damaged);
  TDealForm* f = Wizard();
  f->Button14->Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_NE(boxes->Shown()[0].text.find("Dealed.dat.bad"), std::string::npos);
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_FALSE(std::filesystem::exists(install.user() / "Dealed.dat"));
  ASSERT_TRUE(std::filesystem::exists(install.user() / "Dealed.dat.bad"));
  EXPECT_EQ(std::filesystem::file_size(install.user() / "Dealed.dat.bad"), damaged.size()) << "kept as it was";
  EXPECT_EQ(Column0(*f), std::vector<std::string>{""});
}

// ---- Texts and panels ------------------------------------------------------------------------

TEST_F(SmartDealTest, ShippedHelpAndDisclaimerTextsAreShownPerPage) {
  const std::filesystem::path shipped = testsupport::SourceTop() / "dist" / "cfg" / "txt";
  std::filesystem::create_directories(install.cfg() / "txt");
  for (const char* name : {"mztk.txt", "jgcf.txt", "jccf.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(shipped / name));
    std::filesystem::copy_file(shipped / name, install.cfg() / "txt" / name);
  }
  TDealForm* f = Wizard();
  // The texts are GBK: the literals here are too.
  EXPECT_NE(f->Memo2->Text().find("交易程序"), std::string::npos);
  f->Button1->Click();
  EXPECT_EQ(f->Button1->Caption(), "使用说明<<");
  EXPECT_TRUE(f->Memo1->Visible());
  EXPECT_FALSE(f->StringGrid1->Visible());
  EXPECT_NE(f->Memo1->Text().find("价格触发"), std::string::npos);
  f->PageControl1->SetActivePage(f->TabSheet2);
  f->PageControl1Change(f->PageControl1);
  EXPECT_NE(f->Memo1->Text().find("价差触发"), std::string::npos);
  f->Button2->Click();
  EXPECT_EQ(f->Button1->Caption(), "使用说明>>");
  EXPECT_TRUE(f->StringGrid1->Visible());
  EXPECT_FALSE(f->Memo1->Visible());
  const int open = f->ClientHeight();
  f->Button2->Click();
  EXPECT_LT(f->ClientHeight(), open);
  EXPECT_FALSE(f->StringGrid1->Visible());
}

TEST_F(SmartDealTest, MissingTextsLeaveTheMemosEmpty) {
  TDealForm* f = Wizard();
  EXPECT_EQ(f->Memo2->Text(), "");
  f->Button1->Click();
  EXPECT_EQ(f->Memo1->Text(), "");
  EXPECT_TRUE(boxes->Shown().empty());
}

// ---- The modal run ---------------------------------------------------------------------------

TEST_F(SmartDealTest, TheOpenWizardsWaitingListFollowsTheEngine) {
  Engine().AddDeal(Price(Shf(0), 10));
  Engine().AddDeal(Price(Shf(1), 20));
  bool ran = false;
  runner->Add("DealForm", [&](TForm& form) {
    auto& f = static_cast<TDealForm&>(form);
    ran = true;
    EXPECT_EQ(zuvo::trading::OpenDealForm(), &f);
    EXPECT_EQ(f.Caption(), "下单精灵");
    EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheet1);
    zuvo::trading::RefillOpenDealForm();   // the list is closed: nothing to refill
    f.Button2->Click();
    EXPECT_EQ(Column0(f), (std::vector<std::string>{"1", "2"}));
    QuoteRecord quote = TableQuote(Shf(0));
    quote.last = 1000;
    Engine().CheckQuote(Shf(0), &quote);   // fires the first order
    EXPECT_EQ(Column0(f), std::vector<std::string>{"2"});
    // 已触发队列 brings up the triggered orders and ends the wizard.
    f.Button13->Click();
  });
  SmartDealTriggeredDlg = zuvo::trading::NewTriggeredOrderDialog(nullptr);
  zuvo::trading::RunOrderWizard(nullptr);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(SmartDealTriggeredDlg->Visible());
  TComponent::Free(SmartDealTriggeredDlg);
  EXPECT_EQ(SmartDealTriggeredDlg, nullptr);
  EXPECT_EQ(zuvo::trading::OpenDealForm(), nullptr);
  zuvo::trading::RefillOpenDealForm();   // no wizard: nothing
}

}  // namespace
