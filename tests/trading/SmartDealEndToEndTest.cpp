// The real main window, alarm engine, order wizard and triggered-order dialog against the local
// quote server over loopback: the 交易 menu's 条件单 item opens the wizard as a counted modal
// dialog, a price order entered there is saved, and a pushed quote fires it: the order is
// triggered and the triggered-order dialog comes up.
#include "shell/FrameServerFixture.h"

#include "data/MarketData.h"
#include "data/Records.h"
#include "net/RealDataClnt.h"
#include "platform/forms/Button.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/Alarms.h"
#include "shell/ModalDialog.h"
#include "shell/Subscription.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmodi.h"
#include "trading/Smartdeal.h"
#include "trading/Smartdealtriggered.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace zuvo::platform;

class SmartDealEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
    AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    RegisterAlarmMakers(makers);
    zuvo::trading::InstallAlarmDialogs();
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    zuvo::trading::RemoveAlarmDialogs();
    RegisterAlarmMakers(previousMakers_);
  }
  AlarmMakers previousMakers_;
};

TEST_F(SmartDealEndToEnd, TheMenuOpensTheWizardAndTheOrderEnteredFiresOnAPushedQuote) {
  StartFrame();
  if (HasFatalFailure()) return;
  // The wizard's runner and boxes, once the main window's start-up dialogs are over.
  ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  ScopedScriptedMessageBoxes boxes;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr) << "the main window made the real engine";
  ASSERT_NE(SmartDealTriggeredDlg, nullptr);
  ASSERT_NE(frame_->Trade1, nullptr);
  TMenuItem* wizardItem = nullptr;
  for (int i = 0; i < frame_->Trade1->Count(); ++i) {
    if (frame_->Trade1->Items(i)->Tag() == 101) wizardItem = frame_->Trade1->Items(i);
  }
  ASSERT_NE(wizardItem, nullptr);
  EXPECT_EQ(wizardItem->Caption(), "条件单(&O)");

  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  Table(0)->quotes[index].last = 0;
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  ASSERT_NE(record, nullptr);
  const std::string name(record->name, strnlen(record->name, sizeof record->name));

  bool ran = false;
  runner->Add("DealForm", [&](TForm& form) {
    auto& wizard = static_cast<zuvo::trading::TDealForm&>(form);
    ran = true;
    EXPECT_TRUE(ModalDialogOpen());
    EXPECT_EQ(zuvo::trading::OpenDealForm(), &wizard);
    wizard.priceStock = instrument;
    wizard.Edit12->SetText(name);
    wizard.Edit13->SetText("2");
    wizard.Edit14->SetText("0.01");   // any traded price reaches it
    wizard.Button3->Click();
    EXPECT_EQ(engine->deals.GetSize(), 1);
    EXPECT_EQ(wizard.Button2->Caption(), "触发列表<<");
    wizard.Button4->Click();
  });
  wizardItem->Click();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(ModalDialogOpen());
  EXPECT_EQ(zuvo::trading::OpenDealForm(), nullptr);
  EXPECT_TRUE(boxes->Shown().empty());
  ASSERT_EQ(engine->deals.GetSize(), 1);
  const std::uint32_t id = engine->deals[0].entryId;
  EXPECT_EQ(engine->deals[0].state, kDealWaiting);

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);   // the subscription is built for a page
  ASSERT_NE(frame_->PageWindow(), nullptr);
  UpdateSubscription(frame_, 0);

  ASSERT_TRUE(Pump([&] { return SmartDealTriggeredDlg->Visible(); }))
      << "the pushed quote fired the order and brought up the triggered-order dialog";
  const int found = engine->FindDeal(id);
  ASSERT_GE(found, 0);
  EXPECT_EQ(engine->deals[found].state, kDealTriggered);
  EXPECT_EQ(engine->deals[found].lots1, 2);
}

}  // namespace
