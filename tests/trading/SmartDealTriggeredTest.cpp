// The triggered-order dialog over the real alarm engine and a small market: the texts of an
// order's row, the grid's rows bound to their entries' ids, placing and deleting through the
// placing unit with a recording hand-off, the question before an order of unknown outcome is
// placed again, the timer's batches, and closing that only hides.
#include "AlarmFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/Message.h"
#include "trading/DealPlacement.h"
#include "trading/DealTexts.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpstringgrid.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace alarmtest {
using zuvo::trading::DealData_Save;
using zuvo::trading::DealRowTexts;
using Dialog = zuvo::trading::TSmartDealTriggeredDlg;

namespace {

const char* const kUnknownOutcome = "下单结果未知，请在交易程序中核对";

// What the recording hand-off received.
struct HandOff {
  STKPTR instrument;
  int direction;
  int openClose;
  int lots;
  double price;
  bool confirm;
};
std::vector<HandOff> handOffs;
OrderHandOff handOffAnswer = OrderHandOff::kDelivered;
// Runs inside the hand-off, as the sender's boxes and waits run nested loops.
void (*duringHandOff)() = nullptr;

OrderHandOff RecordingHandOff(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm) {
  handOffs.push_back({instrument, direction, openClose, lots, price, confirm});
  if (duringHandOff != nullptr) duringHandOff();
  return handOffAnswer;
}

void SetName(STKPTR stk, const char* name, int decimals) {
  InstrumentRecord* record = GetInstrumentRecord(stk);
  ASSERT_NE(record, nullptr);
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, name, std::strlen(name));
  record->decimals = static_cast<std::uint8_t>(decimals);
}

using Row = std::array<std::string, zuvo::trading::kDealGridColumns>;

// A triggered price order: buy to open `lots` of `stk` at the last price.
DealData Triggered(STKPTR stk, int lots) {
  DealData deal = PriceOrder(stk, 0, 10);
  deal.lots1 = static_cast<std::uint16_t>(lots);
  deal.state = kDealTriggered;
  return deal;
}

class SmartDealTriggered : public AlarmFixture {
 protected:
  void SetUp() override {
    AlarmFixture::SetUp();
    SetName(kCu01, "沪铜", 0);
    SetName(kAl01, "沪铝", 1);
    SetName(kPf, "浦发银行", 3);
    previousAlarm_ = Alarm;
    Alarm = &Engine();
    handOffs.clear();
    handOffAnswer = OrderHandOff::kDelivered;
    duringHandOff = nullptr;
    previousHandOff_ = zuvo::trading::SetDealHandOff(&RecordingHandOff);
    previousDialog_ = SmartDealTriggeredDlg;
    TableQuote(kCu01).last = 6500000;   // 65000
    TableQuote(kAl01).last = 18005;     // 1800.5
    TableQuote(kPf).last = 7777;        // 7.777
  }
  void TearDown() override {
    if (dialog_ != nullptr) TComponent::Free(dialog_);
    dialog_ = nullptr;
    SmartDealTriggeredDlg = previousDialog_;
    zuvo::trading::SetDealHandOff(previousHandOff_);
    Alarm = previousAlarm_;
    zuvo::platform::ProcessPendingMessages();
    AlarmFixture::TearDown();
  }

  // Adds the entry through the engine (a new id, saved); its id.
  std::uint32_t Add(const DealData& deal) {
    const int index = Engine().AddDeal(deal);
    EXPECT_GE(index, 0);
    return index >= 0 ? Engine().deals[index].entryId : 0;
  }
  Dialog* Open() {
    dialog_ = dynamic_cast<Dialog*>(zuvo::trading::NewTriggeredOrderDialog(nullptr));
    SmartDealTriggeredDlg = dialog_;   // as the main window keeps it
    return dialog_;
  }
  Row GridRow(int row) const {
    Row cells;
    for (int c = 0; c < zuvo::trading::kDealGridColumns; ++c) cells[c] = dialog_->StringGrid1->Cells(c, row);
    return cells;
  }
  void DoubleClick(int row) {
    dialog_->StringGrid1->SetRow(row);
    dialog_->StringGrid1->OnDblClick(dialog_->StringGrid1);
  }

  int IndexOf(std::uint32_t id) { return Engine().FindDeal(id); }
  std::vector<DealData_Save> Dealed() const {
    return zuvo::trading::ReadDealedFile(zuvo::trading::DealedFilePath()).records;
  }

  Dialog* dialog_ = nullptr;
  ::TSmartDealTriggeredDlg* previousDialog_ = nullptr;
  ::TAlarm* previousAlarm_ = nullptr;
  zuvo::trading::DealHandOff previousHandOff_ = nullptr;
};

// ---- Texts ------------------------------------------------------------------------------------

TEST_F(SmartDealTriggered, RowTextsFollowKindDecimalsLegsBatchesValidityAndOutcome) {
  struct Case {
    const char* what;
    DealData deal;
    Row row;
    int cuDecimals = 0;   // 沪铜's decimals for this case
  };
  auto price = [](STKPTR stk, auto&& edit) {
    DealData deal = PriceOrder(stk, 0, 0);
    deal.state = kDealTriggered;
    edit(deal);
    return deal;
  };
  auto spread = [](int lots1, int lots2, auto&& edit) {
    DealData deal = TwoLegOrder(2, kCu01, kAl01, 1, -5, lots1, lots2);
    deal.state = kDealTriggered;
    edit(deal);
    return deal;
  };
  const std::vector<Case> cases = {
      {"0 decimals, last price, buy to open",
       price(kCu01, [](DealData& d) { d.trigger = 65000; }),
       {"", "价格", "沪铜(最新价)>=65000", "最新价", "沪铜买开仓2", "1"}},
      {"3 decimals, ask watched, bid/ask order price, close today",
       price(kPf, [](DealData& d) { d.watchPrice = 2; d.trigger = 3.1416f; d.priceKind = 1; d.openClose1 = 2; }),
       {"", "价格", "浦发银行(卖出价)>=3.142", "买卖价", "浦发银行买平今2", "1"}},
      {"2 decimals, bid watched, fixed price, sell to close",
       price(kCu01, [](DealData& d) {
         d.watchPrice = 1; d.compare = 1; d.trigger = 12.5f; d.priceKind = 2; d.price = 12.34f;
         d.direction1 = 1; d.openClose1 = 1; d.lots1 = 5;
       }),
       {"", "价格", "沪铜(买入价)<=12.50", "12.34", "沪铜卖平仓5", "1"},
       2},
      {"10 lots, 3 a batch: 4 batches",
       price(kCu01, [](DealData& d) { d.lots1 = 10; d.split = 1; d.lotsPerBatch = 3; d.interval = 5; }),
       {"", "价格", "沪铜(最新价)>=0", "最新价", "沪铜买开仓10", "4"}},
      {"9 lots, 3 a batch: 3 batches",
       price(kCu01, [](DealData& d) { d.lots1 = 9; d.split = 1; d.lotsPerBatch = 3; d.interval = 5; }),
       {"", "价格", "沪铜(最新价)>=0", "最新价", "沪铜买开仓9", "3"}},
      {"a batch as large as the order: 1 batch",
       price(kCu01, [](DealData& d) { d.lots1 = 3; d.split = 1; d.lotsPerBatch = 5; d.interval = 5; }),
       {"", "价格", "沪铜(最新价)>=0", "最新价", "沪铜买开仓3", "1"}},
      {"spread, both legs, the larger of the decimals",
       spread(1, 2, [](DealData& d) { d.priceKind = 1; d.price = 2; }),
       {"", "价差", "沪铜-沪铝<=-5.0", "买卖价±2.0", "沪铜买开仓1,沪铝卖开仓2", "1"}},
      {"spread, leg 2 only",
       spread(0, 3, [](DealData& d) { d.over.leg2.openClose2 = 1; }),
       {"", "价差", "沪铜-沪铝<=-5.0", "最新价", "沪铝卖平仓3", "1"}},
      {"spread, leg 1 only",
       spread(4, 0, [](DealData& d) { d.direction1 = 1; }),
       {"", "价差", "沪铜-沪铝<=-5.0", "最新价", "沪铜卖开仓4", "1"}},
      {"spread of -0 and a price of -0.04 at one decimal: zeros without a minus sign",
       spread(1, 0, [](DealData& d) { d.trigger = -0.0f; d.priceKind = 1; d.price = -0.04f; }),
       {"", "价差", "沪铜-沪铝<=0.0", "买卖价±0.0", "沪铜买开仓1", "1"}},
      {"ratio: the kind is unknown here",
       [] { DealData d = TwoLegOrder(3, kCu01, kAl01, 0, 1.5f); d.state = kDealTriggered; return d; }(),
       {"", "未知", "", "", "", "1"}},
      {"an invalid entry (comparison 7) says so and still shows what it can",
       price(kCu01, [](DealData& d) { d.compare = 7; d.trigger = 100; }),
       {"", "无效", "沪铜(最新价)100", "最新价", "沪铜买开仓2", "1"}},
      {"a batch size of 0 (invalid) does not divide by zero",
       price(kCu01, [](DealData& d) { d.lots1 = 10; d.split = 1; d.lotsPerBatch = 0; d.interval = 5; }),
       {"", "无效", "沪铜(最新价)>=0", "最新价", "沪铜买开仓10", "1"}},
      {"handed off without an answer: the outcome instead of the condition, the lots kept",
       price(kCu01, [](DealData& d) { d.state = kDealHandingOff; d.lots1 = 7; }),
       {"", "价格", kUnknownOutcome, "最新价", "沪铜买开仓7", "1"}},
      {"wild decimals are clamped to 10",
       price(kCu01, [](DealData& d) { d.trigger = 1; }),
       {"", "价格", "沪铜(最新价)>=1.0000000000", "最新价", "沪铜买开仓2", "1"},
       200},
      {"an instrument that does not resolve: no name, no decimals",
       price(STKPTR(0, 0, 9), [](DealData& d) { d.trigger = 7.5f; }),
       {"", "价格", "(最新价)>=8", "最新价", "买开仓2", "1"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    GetInstrumentRecord(kCu01)->decimals = static_cast<std::uint8_t>(test.cuDecimals);
    EXPECT_EQ(DealRowTexts(test.deal), test.row);
  }
}

TEST_F(SmartDealTriggered, ConversionsInNamesAreTextNotFormat) {
  // A name from a downloaded table holding a conversion must come out as it stands.
  SetName(kCu01, "%s%n%99d", 2);
  DealData deal = PriceOrder(kCu01, 0, 1.25f);
  deal.state = kDealTriggered;
  const Row row = DealRowTexts(deal);
  EXPECT_EQ(row[2], "%s%n%99d(最新价)>=1.25");
  EXPECT_EQ(row[4], "%s%n%99d买开仓2");
}

TEST_F(SmartDealTriggered, ANarrowConditionColumnCutsTheNamesNeverTheNumber) {
  SetName(kCu01, "沪铜2702", 0);
  SetName(kAl01, "沪铜2703", 0);
  // One pixel a byte.
  const auto bytes = [](const std::string& text) { return static_cast<int>(text.size()); };
  DealData spread = TwoLegOrder(2, kCu01, kAl01, 0, -50);
  DealData price = PriceOrder(kCu01, 0, 5);
  DealData unknown = price;
  unknown.state = kDealHandingOff;
  const struct {
    const char* what;
    DealData deal;
    int width;
    std::string shown;
  } cases[] = {
      {"wide enough: whole", spread, 22, "沪铜2702-沪铜2703>=-50"},
      // Only the product's name is cut, the first first: each contract code stays whole, so
      // the two legs never read as one contract twice.
      {"one short: the names cut, both codes whole", spread, 21, "..2702-沪..2703>=-50"},
      {"shorter", spread, 19, "..2702-..2703>=-50"},
      {"no room: the names go, the codes and the number stay", spread, 3, "..2702-..2703>=-50"},
      {"a price order cuts its one name", price, 18, "..2702(最新价)>=5"},
      {"the outcome of a hand-off is not a condition", unknown, 5, kUnknownOutcome},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(zuvo::trading::FitDealCondition(test.deal, test.width, bytes), test.shown);
  }
}

TEST_F(SmartDealTriggered, ANameWithoutAContractCodeIsCutWholeCharactersAtItsEnd) {
  // Shares: the whole name is the name. A double-byte character whose second byte reads as a
  // letter ("\xB0\x41") is a character of the name, not a code.
  SetName(kCu01, "浦发银行", 0);
  SetName(kAl01, "\xB0\x41\xB0\x42\xB0\x43", 0);
  const auto bytes = [](const std::string& text) { return static_cast<int>(text.size()); };
  const DealData spread = TwoLegOrder(2, kCu01, kAl01, 0, -50);
  EXPECT_EQ(zuvo::trading::FitDealCondition(spread, 15, bytes), "浦..-\xB0\x41..>=-50");
  EXPECT_EQ(zuvo::trading::FitDealCondition(spread, 3, bytes), "..-..>=-50");
}

TEST_F(SmartDealTriggered, TheConditionColumnTakesWhatTheGridLeaves) {
  const auto widths = zuvo::trading::DealGridWidths(700, 16);
  EXPECT_EQ(widths, (std::array<int, 6>{20, 28, 700 - 396 - 6 - 16, 84, 236, 28}));
  // Never narrower than its least width.
  EXPECT_EQ(zuvo::trading::DealGridWidths(300, 16)[2], 150);
}

// ---- The dialog -------------------------------------------------------------------------------

TEST_F(SmartDealTriggered, BuiltAsANonModalTopMostDialogWithItsColumnsButtonsAndTimer) {
  Dialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Caption(), "下单精灵");
  EXPECT_EQ(dialog->ClientWidth(), 602);
  EXPECT_EQ(dialog->ClientHeight(), 352);
  EXPECT_EQ(dialog->FormStyle(), fsStayOnTop);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_EQ(dialog->Label1->Caption(), "下列条件已触发，用鼠标左键双击其中的条目（或点击\"下单\"按钮）即可完成下单。");
  EXPECT_EQ(dialog->Label2->Caption(), "提示: 下单程序必须预先启动。");
  TXPStringGrid* grid = dialog->StringGrid1;
  EXPECT_EQ(grid->ColCount(), 6);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_NE(grid->Options() & goRowSelect, 0);
  const Row headers = {"", "触发", "条件", "下单价格", "下单手数", "分批"};
  // The condition column takes what the grid leaves.
  const auto widths = zuvo::trading::DealGridWidths(grid->ClientWidth(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_GT(widths[2], 150);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(grid->Cells(c, 0), headers[c]);
    EXPECT_EQ(grid->ColWidths(c), widths[static_cast<std::size_t>(c)]);
  }
  EXPECT_EQ(dialog->Button1->Caption(), "下单");
  EXPECT_TRUE(dialog->Button1->Default());
  EXPECT_EQ(dialog->Button2->Caption(), "删除");
  EXPECT_EQ(dialog->Button3->Caption(), "关闭");
  EXPECT_TRUE(dialog->Button3->Cancel());
  EXPECT_TRUE(dialog->Timer1->Enabled());
  EXPECT_EQ(dialog->Timer1->Interval(), 1000u);
}

TEST_F(SmartDealTriggered, ListsTriggeredAndUnknownEntriesByListIndexEachBoundToItsId) {
  DealData waiting = PriceOrder(kCu01, 0, 10);
  DealData batching = Triggered(kCu01, 4);
  batching.state = kDealBatching;
  batching.split = 1;
  batching.lotsPerBatch = 2;
  batching.interval = 5;
  DealData unknown = Triggered(kAl01, 6);
  unknown.state = kDealHandingOff;
  Add(waiting);
  const std::uint32_t first = Add(Triggered(kCu01, 1));
  Add(batching);
  const std::uint32_t second = Add(unknown);
  const std::uint32_t third = Add(Triggered(kPf, 3));

  Dialog* dialog = Open();
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 4);
  EXPECT_EQ(GridRow(1), (Row{"2", "价格", "沪铜(最新价)>=10", "最新价", "沪铜买开仓1", "1"}));
  EXPECT_EQ(GridRow(2), (Row{"4", "价格", kUnknownOutcome, "最新价", "沪铝买开仓6", "1"}));
  EXPECT_EQ(GridRow(3), (Row{"5", "价格", "浦发银行(最新价)>=10.000", "最新价", "浦发银行买开仓3", "1"}));
  EXPECT_EQ(dialog->RowEntryId(1), first);
  EXPECT_EQ(dialog->RowEntryId(2), second);
  EXPECT_EQ(dialog->RowEntryId(3), third);
  EXPECT_EQ(dialog->RowEntryId(0), 0u) << "the header";
  EXPECT_EQ(dialog->RowEntryId(4), 0u);

  // A refill keeps the selected entry selected, wherever its row went.
  dialog->StringGrid1->SetRow(3);
  Engine().deals.RemoveAt(1, 1);
  dialog->FillTriggeredGrid();
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 3);
  EXPECT_EQ(dialog->StringGrid1->Row(), 2);
  EXPECT_EQ(dialog->StringGrid1->Cells(0, 2), "4");
}

TEST_F(SmartDealTriggered, TheNextTickRefillsAGridThatChangesElsewhereLeftStale) {
  Add(Triggered(kCu01, 1));
  const std::uint32_t second = Add(Triggered(kPf, 3));
  Dialog* dialog = Open();
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 3);
  // The wizard removes an entry without refilling this grid: row 1 is stale until the tick.
  ASSERT_TRUE(Engine().RemoveEntry(0, 1));
  EXPECT_EQ(dialog->StringGrid1->Cells(0, 2), "2");
  clock.FastForward(1000);
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 2);
  EXPECT_EQ(dialog->RowEntryId(1), second);
  EXPECT_EQ(dialog->StringGrid1->Cells(0, 1), "1") << "the index as it is now";
  EXPECT_TRUE(handOffs.empty());
}

TEST_F(SmartDealTriggered, AnEmptyListShowsOneEmptyRowThatPlacesAndDeletesNothing) {
  Add(PriceOrder(kCu01, 0, 10));   // waiting: not listed
  Dialog* dialog = Open();
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 2);
  EXPECT_EQ(GridRow(1), Row{});
  EXPECT_EQ(dialog->RowEntryId(1), 0u);
  DoubleClick(1);
  dialog->Button1Click(nullptr);
  dialog->Button2Click(nullptr);
  EXPECT_TRUE(handOffs.empty());
  EXPECT_EQ(Engine().deals.GetSize(), 1);
  EXPECT_EQ(dialog->StringGrid1->RowCount(), 2);

  // Without an engine as well.
  Alarm = nullptr;
  dialog->FillTriggeredGrid();
  EXPECT_EQ(GridRow(1), Row{});
  DoubleClick(1);
  EXPECT_TRUE(handOffs.empty());
}

TEST_F(SmartDealTriggered, ClosingOnlyHidesAndTheTimerRunsOn) {
  Dialog* dialog = Open();
  dialog->Show();
  ASSERT_TRUE(dialog->Visible());
  dialog->Button3Click(nullptr);
  EXPECT_FALSE(dialog->Visible());
  dialog->Show();
  dialog->Close();
  zuvo::platform::ProcessPendingMessages();
  EXPECT_FALSE(dialog->Visible());
  EXPECT_TRUE(dialog->Timer1->Enabled()) << "batches go on while it is hidden";
  // Still alive and usable.
  dialog->FillTriggeredGrid();
  EXPECT_EQ(dialog->StringGrid1->RowCount(), 2);
}

// ---- Placing and deleting ---------------------------------------------------------------------

TEST_F(SmartDealTriggered, ADoubleClickPlacesItsRowsEntryRecordsItAndRefills) {
  const std::uint32_t copper = Add(Triggered(kCu01, 1));
  DealData bank = Triggered(kPf, 3);
  bank.direction1 = 1;
  bank.openClose1 = 1;
  bank.confirm = 1;
  const std::uint32_t bankId = Add(bank);
  Dialog* dialog = Open();
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 3);

  DoubleClick(2);
  ASSERT_EQ(handOffs.size(), 1u);
  EXPECT_EQ(handOffs[0].instrument, kPf);
  EXPECT_EQ(handOffs[0].direction, 1);
  EXPECT_EQ(handOffs[0].openClose, 1);
  EXPECT_EQ(handOffs[0].lots, 3);
  EXPECT_DOUBLE_EQ(handOffs[0].price, 7.777);
  EXPECT_TRUE(handOffs[0].confirm);
  EXPECT_EQ(IndexOf(bankId), -1) << "placed and removed";
  std::vector<DealData_Save> records = Dealed();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].deal.lots1, 3);
  EXPECT_STREQ(records[0].instrumentCode1, "600000");
  ASSERT_EQ(dialog->StringGrid1->RowCount(), 2) << "refilled";
  EXPECT_EQ(dialog->RowEntryId(1), copper);

  // 下单 places the selected row the same way.
  dialog->StringGrid1->SetRow(1);
  dialog->Button1Click(dialog->Button1);
  ASSERT_EQ(handOffs.size(), 2u);
  EXPECT_EQ(handOffs[1].instrument, kCu01);
  EXPECT_DOUBLE_EQ(handOffs[1].price, 65000);
  EXPECT_EQ(Engine().deals.GetSize(), 0);
  EXPECT_EQ(Dealed().size(), 2u);
  EXPECT_EQ(GridRow(1), Row{});
}

TEST_F(SmartDealTriggered, AStaleRowPlacesItsOwnEntryOrNothing) {
  struct Case {
    const char* what;
    void (*change)(zuvo::trading::TAlarm& engine);   // between the refill and the click
    int row;                                         // clicked
    std::vector<STKPTR> sent;
    int entriesLeft;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](zuvo::trading::TAlarm&) {}, 2, {kPf}, 1},
      {"an earlier entry removed: the row's entry moved up, still placed",
       [](zuvo::trading::TAlarm& engine) { engine.deals.RemoveAt(0, 1); }, 2, {kPf}, 0},
      {"the row's entry replaced at its index by another triggered one",
       [](zuvo::trading::TAlarm& engine) {
         engine.deals.RemoveAt(1, 1);
         DealData other = Triggered(kAl01, 9);
         other.entryId = NewDealId();
         engine.deals.InsertAt(1, other);
       },
       2, {}, 2},
      {"the row's entry removed", [](zuvo::trading::TAlarm& engine) { engine.deals.RemoveAt(1, 1); }, 2, {}, 1},
      {"the row's entry no longer triggered",
       [](zuvo::trading::TAlarm& engine) { engine.deals[1].state = kDealWaiting; }, 2, {}, 2},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().deals.RemoveAll();
    handOffs.clear();
    Add(Triggered(kCu01, 1));
    Add(Triggered(kPf, 3));
    Dialog* dialog = dialog_ != nullptr ? dialog_ : Open();
    dialog->FillTriggeredGrid();
    test.change(Engine());
    DoubleClick(test.row);
    std::vector<STKPTR> sent;
    for (const HandOff& h : handOffs) sent.push_back(h.instrument);
    EXPECT_EQ(sent, test.sent);
    EXPECT_EQ(Engine().deals.GetSize(), test.entriesLeft);
    // Whatever happened, the grid shows the list as it is now.
    int listed = 0;
    for (int i = 0; i < Engine().deals.GetSize(); ++i) listed += Engine().deals[i].state == kDealTriggered;
    EXPECT_EQ(dialog->StringGrid1->RowCount(), 1 + std::max(listed, 1));
  }
}

TEST_F(SmartDealTriggered, AnUnknownOutcomeIsListedAndPlacedAgainOnlyWhenTheUserSaysYes) {
  const std::uint32_t id = Add(Triggered(kCu01, 4));
  Dialog* dialog = Open();
  handOffAnswer = OrderHandOff::kUnknown;
  DoubleClick(1);
  ASSERT_EQ(handOffs.size(), 1u);
  ASSERT_GE(IndexOf(id), 0);
  EXPECT_EQ(Engine().deals[IndexOf(id)].state, kDealHandingOff);
  EXPECT_EQ(GridRow(1), (Row{"1", "价格", kUnknownOutcome, "最新价", "沪铜买开仓4", "1"}));
  EXPECT_TRUE(Dealed().empty()) << "nothing is known to be delivered";

  // The timer never sends it by itself.
  clock.FastForward(10000);
  EXPECT_EQ(handOffs.size(), 1u);

  // No: nothing is sent, it stays listed.
  boxes->Answer(IDNO);
  DoubleClick(1);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, zuvo::trading::kPlaceAgainQuestion);
  EXPECT_EQ(boxes->Shown()[0].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(handOffs.size(), 1u);
  EXPECT_EQ(dialog->RowEntryId(1), id);

  // Yes: placed again, delivered this time.
  handOffAnswer = OrderHandOff::kDelivered;
  boxes->Answer(IDYES);
  DoubleClick(1);
  ASSERT_EQ(handOffs.size(), 2u);
  EXPECT_EQ(handOffs[1].lots, 4);
  EXPECT_EQ(IndexOf(id), -1);
  ASSERT_EQ(Dealed().size(), 1u);
  EXPECT_EQ(Dealed()[0].deal.lots1, 4);
  EXPECT_EQ(dialog->RowEntryId(1), 0u);
}

TEST_F(SmartDealTriggered, DeleteRemovesTriggeredAndUnknownEntriesWithoutSendingOrAsking) {
  DealData unknown = Triggered(kAl01, 2);
  unknown.state = kDealHandingOff;
  const std::uint32_t waiting = Add(PriceOrder(kCu01, 0, 10));
  const std::uint32_t triggered = Add(Triggered(kCu01, 1));
  const std::uint32_t handedOff = Add(unknown);
  Dialog* dialog = Open();
  ASSERT_EQ(dialog->RowEntryId(2), handedOff);

  dialog->StringGrid1->SetRow(2);
  dialog->Button2Click(dialog->Button2);
  EXPECT_EQ(IndexOf(handedOff), -1);
  dialog->StringGrid1->SetRow(1);
  dialog->Button2Click(dialog->Button2);
  EXPECT_EQ(IndexOf(triggered), -1);
  EXPECT_GE(IndexOf(waiting), 0);
  EXPECT_TRUE(handOffs.empty());
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(GridRow(1), Row{});
  // Saved: a new engine reads only the waiting order.
  zuvo::trading::TAlarm reread;
  EXPECT_EQ(reread.deals.GetSize(), 1);
}

TEST_F(SmartDealTriggered, AnEntryTheWizardEditsIsNeitherPlacedNorDeletedAndTheUserIsTold) {
  const std::uint32_t id = Add(Triggered(kCu01, 1));
  Engine().deals[0].held = 1;
  Dialog* dialog = Open();
  ASSERT_EQ(dialog->RowEntryId(1), id);
  DoubleClick(1);
  dialog->Button2Click(nullptr);
  EXPECT_TRUE(handOffs.empty());
  EXPECT_EQ(IndexOf(id), 0);
  ASSERT_EQ(boxes->Count(), 2u);
  for (const auto& box : boxes->Shown()) EXPECT_EQ(box.text, zuvo::trading::kDealHeldText);
  // Released: placed as usual.
  Engine().deals[0].held = 0;
  DoubleClick(1);
  EXPECT_EQ(handOffs.size(), 1u);
}

// The dialog and the handlers a nested loop may run while the hand-off is busy.
Dialog* busyDialog = nullptr;

TEST_F(SmartDealTriggered, WhileAPlacingRunsClicksDeletesAndTheTimerDoNothing) {
  DealData batched = Triggered(kCu01, 10);
  batched.state = kDealBatching;
  batched.split = 1;
  batched.lotsPerBatch = 3;
  batched.interval = 5;
  batched.over.lastBatchTick = GetTickCount() - 60000;   // long due
  Add(batched);
  const std::uint32_t first = Add(Triggered(kPf, 1));
  const std::uint32_t second = Add(Triggered(kAl01, 2));
  busyDialog = Open();
  duringHandOff = [] {
    duringHandOff = nullptr;
    busyDialog->StringGrid1->SetRow(2);
    busyDialog->StringGrid1->OnDblClick(busyDialog->StringGrid1);
    busyDialog->Button2Click(nullptr);
    busyDialog->Timer1Timer(nullptr);
  };
  dialog_->StringGrid1->SetRow(1);
  dialog_->Button1Click(nullptr);
  ASSERT_EQ(handOffs.size(), 1u) << "only the placing that was running";
  EXPECT_EQ(handOffs[0].instrument, kPf);
  EXPECT_EQ(IndexOf(first), -1);
  EXPECT_GE(IndexOf(second), 0) << "neither placed nor deleted from inside the hand-off";
  EXPECT_EQ(Engine().deals[0].lots1, 10) << "no batch sent from inside the hand-off";
  busyDialog = nullptr;
}

TEST_F(SmartDealTriggered, ADialogFreedInsideAHandOffIsNotTouchedAfterIt) {
  // The main window may close while a hand-off's box runs its loop, freeing the dialog.
  DealData batched = Triggered(kCu01, 10);
  batched.state = kDealBatching;
  batched.split = 1;
  batched.lotsPerBatch = 3;
  batched.interval = 5;
  batched.over.lastBatchTick = GetTickCount() - 60000;
  DealData unknown = Triggered(kAl01, 2);
  unknown.state = kDealHandingOff;
  const std::uint32_t triggered = Add(Triggered(kPf, 1));
  Add(batched);
  Add(unknown);
  struct Case {
    const char* what;
    void (*act)(Dialog* dialog);
  };
  const Case cases[] = {
      {"placing", [](Dialog* d) { d->StringGrid1->SetRow(1); d->Button1Click(nullptr); }},
      {"the timer's batch", [](Dialog* d) { d->Timer1Timer(nullptr); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    busyDialog = Open();
    duringHandOff = [] {
      duringHandOff = nullptr;
      TComponent::Free(busyDialog);
    };
    const std::size_t before = handOffs.size();
    test.act(busyDialog);
    dialog_ = nullptr;
    SmartDealTriggeredDlg = nullptr;
    EXPECT_EQ(handOffs.size(), before + 1);
  }
  EXPECT_EQ(IndexOf(triggered), -1);

  // The question about an unknown outcome: freed while it is asked, nothing is placed.
  busyDialog = Open();
  ASSERT_EQ(busyDialog->StringGrid1->Cells(2, 1), kUnknownOutcome);
  struct FreeingBoxes final : zuvo::platform::MessageBoxService {
    int Show(const zuvo::platform::MessageBoxRequest&) override {
      TComponent::Free(busyDialog);
      return IDYES;
    }
  };
  auto previous = zuvo::platform::SetMessageBoxService(std::make_shared<FreeingBoxes>());
  const std::size_t before = handOffs.size();
  DoubleClick(1);
  zuvo::platform::SetMessageBoxService(previous);
  dialog_ = nullptr;
  SmartDealTriggeredDlg = nullptr;
  EXPECT_EQ(handOffs.size(), before);
  busyDialog = nullptr;
}

TEST_F(SmartDealTriggered, TheTimerSendsEachBatchWhenDueAndListsOneThatWasNotSent) {
  DealData deal = Triggered(kCu01, 10);
  deal.split = 1;
  deal.lotsPerBatch = 3;
  deal.interval = 5;
  const std::uint32_t id = Add(deal);
  Dialog* dialog = Open();
  EXPECT_EQ(dialog->StringGrid1->Cells(5, 1), "4");
  DoubleClick(1);
  ASSERT_EQ(handOffs.size(), 1u);
  EXPECT_EQ(handOffs[0].lots, 3);
  EXPECT_EQ(dialog->RowEntryId(1), 0u) << "batching entries are not listed";

  // The dialog's own timer, hidden or not, on the driven clock.
  dialog->Hide();
  clock.FastForward(4000);
  EXPECT_EQ(handOffs.size(), 1u) << "not yet due";
  clock.FastForward(1000);
  ASSERT_EQ(handOffs.size(), 2u);
  EXPECT_EQ(handOffs[1].lots, 3);
  TableQuote(kCu01).last = 6600000;   // each batch takes the price of its moment
  clock.FastForward(5000);
  ASSERT_EQ(handOffs.size(), 3u);
  EXPECT_DOUBLE_EQ(handOffs[2].price, 66000);

  // A batch that is not sent goes back to the list with the lots still to send.
  handOffAnswer = OrderHandOff::kNotSent;
  clock.FastForward(5000);
  ASSERT_EQ(handOffs.size(), 4u);
  EXPECT_EQ(handOffs[3].lots, 1);
  ASSERT_GE(IndexOf(id), 0);
  EXPECT_EQ(Engine().deals[IndexOf(id)].state, kDealTriggered);
  EXPECT_EQ(dialog->RowEntryId(1), id);
  EXPECT_EQ(dialog->StringGrid1->Cells(4, 1), "沪铜买开仓1");
  clock.FastForward(10000);
  EXPECT_EQ(handOffs.size(), 4u) << "not retried by itself";

  // Placed again by the user: the last lot, and the entry is gone.
  handOffAnswer = OrderHandOff::kDelivered;
  DoubleClick(1);
  ASSERT_EQ(handOffs.size(), 5u);
  EXPECT_EQ(handOffs[4].lots, 1);
  EXPECT_EQ(IndexOf(id), -1);
  std::vector<int> recorded;
  for (const DealData_Save& record : Dealed()) recorded.push_back(record.deal.lots1);
  EXPECT_EQ(recorded, (std::vector<int>{3, 3, 3, 1}));
}

}  // namespace
}  // namespace alarmtest
