// The real main window, alarm engine and triggered-order dialog against the local quote server
// over loopback: a waiting order fires on a pushed quote, the main window's dialog comes up
// listing it, and a double click on its row hands it off (a recording hand-off in place of the
// trading program) and records it in Dealed.dat; the dialog goes once nothing is left to place.
#include "shell/FrameServerFixture.h"

#include "data/MarketData.h"
#include "data/Records.h"
#include "net/RealDataClnt.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/Alarms.h"
#include "shell/Subscription.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/DealPlacement.h"
#include "trading/DealTexts.h"
#include "trading/Smartdealtriggered.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

namespace {

struct DeliveredOrder {
  STKPTR instrument;
  int direction;
  int openClose;
  int lots;
  double price;
};
std::vector<DeliveredOrder> sent;

OrderHandOff Deliver(STKPTR instrument, int direction, int openClose, int lots, double price, bool) {
  sent.push_back({instrument, direction, openClose, lots, price});
  return OrderHandOff::kDelivered;
}

class SmartDealTriggeredEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    sent.clear();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
    AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    RegisterAlarmMakers(makers);
    previousHandOff_ = zuvo::trading::SetDealHandOff(&Deliver);
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    zuvo::trading::SetDealHandOff(previousHandOff_);
    RegisterAlarmMakers(previousMakers_);
  }
  AlarmMakers previousMakers_;
  zuvo::trading::DealHandOff previousHandOff_ = nullptr;
};

TEST_F(SmartDealTriggeredEndToEnd, AnOrderFiredByAPushedQuoteIsListedAndPlacedByADoubleClick) {
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr) << "the main window made the real engine";
  auto* dialog = dynamic_cast<zuvo::trading::TSmartDealTriggeredDlg*>(SmartDealTriggeredDlg);
  ASSERT_NE(dialog, nullptr) << "the main window made the real dialog";
  EXPECT_FALSE(dialog->Visible());

  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  DealData deal;
  deal.kind = 1;
  deal.stk1 = instrument;
  deal.direction1 = 1;   // sell
  deal.openClose1 = 0;
  deal.lots1 = 2;
  deal.compare = 0;
  deal.trigger = 0.01f;   // any traded price reaches it
  deal.watchPrice = 0;
  deal.priceKind = 0;     // at the last price
  Table(0)->quotes[index].last = 0;
  const int added = engine->AddDeal(deal);
  ASSERT_EQ(added, 0);
  const std::uint32_t id = engine->deals[0].entryId;

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);   // the subscription is built for a page
  ASSERT_NE(frame_->PageWindow(), nullptr);
  UpdateSubscription(frame_, 0);

  ASSERT_TRUE(Pump([&] { return dialog->Visible(); })) << "the pushed quote fired the order and brought up the dialog";
  ASSERT_GE(engine->FindDeal(id), 0);
  EXPECT_EQ(engine->deals[engine->FindDeal(id)].state, kDealTriggered);
  EXPECT_TRUE(sent.empty()) << "a fired order waits for the user";
  ASSERT_EQ(dialog->RowEntryId(1), id);
  EXPECT_EQ(dialog->StringGrid1->Cells(1, 1), "价格");
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  ASSERT_NE(record, nullptr);
  const std::string name(record->name, strnlen(record->name, sizeof record->name));
  EXPECT_EQ(dialog->StringGrid1->Cells(4, 1), name + "卖开仓2");

  dialog->StringGrid1->SetRow(1);
  dialog->StringGrid1->OnDblClick(dialog->StringGrid1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].instrument, instrument);
  EXPECT_EQ(sent[0].direction, 1);
  EXPECT_EQ(sent[0].lots, 2);
  const double divisor = record->priceDivisor != 0 ? record->priceDivisor : 1;
  EXPECT_GT(sent[0].price, 0);
  EXPECT_DOUBLE_EQ(sent[0].price, Table(0)->quotes[index].last / divisor) << "the last price of the moment";
  EXPECT_EQ(engine->FindDeal(id), -1) << "placed and removed";
  EXPECT_EQ(dialog->RowEntryId(1), 0u);
  EXPECT_FALSE(dialog->Visible()) << "nothing left to place: the dialog went";

  const zuvo::trading::DealedFile dealed = zuvo::trading::ReadDealedFile(zuvo::trading::DealedFilePath());
  ASSERT_EQ(dealed.records.size(), 1u);
  EXPECT_FALSE(dealed.damaged);
  EXPECT_EQ(dealed.records[0].deal.lots1, 2);
  EXPECT_EQ(dealed.records[0].deal.state, kDealTriggered);
  EXPECT_STREQ(dealed.records[0].instrumentCode1, "600100");
}

// A spread of two contracts, fired by pushed quotes, as the trader sees the dialog: its condition
// shows whole, as the wizard lists it (never "..2409-沪..2409>=-1000000"), the order beside it
// whole too; and once 下单 has placed the last entry, the list holds nothing and shows no
// selected empty row.
TEST_F(SmartDealTriggeredEndToEnd, ASpreadShowsItsConditionWholeAndPlacingTheLastLeavesNoSelectedRow) {
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr);
  auto* dialog = dynamic_cast<zuvo::trading::TSmartDealTriggeredDlg*>(SmartDealTriggeredDlg);
  ASSERT_NE(dialog, nullptr);

  const int near = Index(2, "CU2409");
  const int far = Index(2, "AL2409");
  ASSERT_GE(near, 0);
  ASSERT_GE(far, 0);
  const STKPTR nearLeg(2, GetMarketTable(2)->names[near].category, static_cast<unsigned short>(near));
  const STKPTR farLeg(2, GetMarketTable(2)->names[far].category, static_cast<unsigned short>(far));
  DealData deal;
  deal.kind = 2;
  deal.stk1 = nearLeg;
  deal.stk2 = farLeg;
  deal.direction1 = 0;
  deal.openClose1 = 0;
  deal.lots1 = 1;
  deal.over.leg2.direction2 = 1;
  deal.over.leg2.openClose2 = 0;
  deal.lots2 = 1;
  deal.compare = 0;
  deal.trigger = -1e6f;   // any spread reaches it
  deal.priceKind = 0;
  Table(2)->quotes[near].last = 0;
  Table(2)->quotes[far].last = 0;
  ASSERT_EQ(engine->AddDeal(deal), 0);
  const std::uint32_t id = engine->deals[0].entryId;

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
  ASSERT_NE(frame_->PageWindow(), nullptr);
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(Pump([&] { return dialog->Visible(); })) << "the pushed quotes fired the spread";
  ASSERT_EQ(dialog->RowEntryId(1), id);

  // The condition whole in its column, and the order's text whole in its own, each column
  // inside the grid's client area.
  TXPStringGrid* grid = dialog->StringGrid1;
  const std::array<std::string, zuvo::trading::kDealGridColumns> whole =
      zuvo::trading::DealRowTexts(engine->deals[engine->FindDeal(id)]);
  ASSERT_NE(whole[2].find("2409"), std::string::npos) << whole[2];
  EXPECT_EQ(grid->Cells(2, 1), whole[2]) << "the condition whole";
  EXPECT_LE(grid->CellTextWidth(whole[2]), grid->ColWidths(2));
  EXPECT_EQ(grid->Cells(4, 1), whole[4]);
  EXPECT_LE(grid->CellTextWidth(whole[4]), grid->ColWidths(4)) << "the order whole beside it";
  int right = 0;
  for (int c = 0; c <= 4; ++c) right += grid->ColWidths(c) + 1;
  EXPECT_LE(right, grid->ClientWidth()) << "both in view";

  // 下单 clicked on each row places the spread, leg by leg (the fired spread lists each leg as an
  // entry of its own): the first leg placed leaves the second listed and the dialog up; the
  // last placed, nothing is listed and the dialog goes. Brought up again (下单精灵), the blank
  // row of its empty list is not shown selected.
  for (int click = 0; click < 2 && dialog->RowEntryId(1) != 0; ++click) {
    grid->SetRow(1);
    zuvo::platform::SimulateMouse(dialog->Button1->Handle(), WM_LBUTTONDOWN, 4, 4, MK_LBUTTON);
    zuvo::platform::SimulateMouse(dialog->Button1->Handle(), WM_LBUTTONUP, 4, 4, 0);
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(dialog->Visible(), click == 0) << "after 下单 on leg " << click + 1;
  }
  EXPECT_EQ(sent.size(), 2u) << "both legs were handed off";
  EXPECT_EQ(engine->FindDeal(id), -1);
  EXPECT_EQ(dialog->RowEntryId(1), 0u) << "nothing is listed";
  EXPECT_FALSE(dialog->Visible()) << "the dialog went with the last order";
  zuvo::trading::ShowTriggeredOrders();
  ASSERT_TRUE(dialog->Visible());
  grid->Invalidate();
  grid->Update();
  main_.Pump();
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const int top = grid->RowHeights(0) + 1;
  HDC dc = GetDC(grid->Handle());
  int highlighted = 0;
  for (int y = top; y < top + grid->RowHeights(1); ++y)
    for (int x = 0; x < grid->ClientWidth(); ++x)
      if (GetPixel(dc, x, y) == highlight) ++highlighted;
  ReleaseDC(grid->Handle(), dc);
  EXPECT_EQ(highlighted, 0) << "the empty list's blank row is drawn as selected";
}

}  // namespace
