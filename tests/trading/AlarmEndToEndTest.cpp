// The real alarm engine in the real main window against the local quote server over loopback:
// an alarm added as the quote list adds one brings its instrument into the subscription, the
// pushed quote fires it through the main window's quote event, and the main window brings up
// the triggered-alarm window.
#include "shell/FrameServerFixture.h"

#include "data/Records.h"
#include "net/RealDataClnt.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Sound.h"
#include "shell/Alarms.h"
#include "shell/Subscription.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/AlarmFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class AlarmEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMakers_ = RegisterAlarmMakers(StandInAlarmMakers());
    zuvo::trading::RegisterAlarmEngine();
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    RegisterAlarmMakers(previousMakers_);
  }
  AlarmMakers previousMakers_;
  zuvo::platform::ScopedRecordedSounds sounds_;
};

TEST_F(AlarmEndToEnd, APushedQuoteFiresAnAlarmAndBringsUpTheTriggeredWindow) {
  StartFrame();
  if (HasFatalFailure()) return;
  auto* engine = dynamic_cast<zuvo::trading::TAlarm*>(Alarm);
  ASSERT_NE(engine, nullptr) << "the main window made the real engine";
  ASSERT_NE(frame_->O1, nullptr);
  EXPECT_TRUE(frame_->O1->Checked());

  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  AlarmData alarm;
  alarm.stk = STKPTR(0, 0, static_cast<unsigned short>(index));
  alarm.priceUpper = 0.01f;   // any traded price reaches it
  alarm.priceLower = std::nanf("");
  alarm.tradeVolUpper = std::nanf("");
  alarm.volumeUpper = std::nanf("");
  alarm.amountUpper = std::nanf("");
  Table(0)->quotes[index].last = 0;
  ASSERT_EQ(engine->AddAlarm(&alarm), 0);

  ConnectPushClient();
  ASSERT_FALSE(HasFatalFailure());
  frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);   // the subscription is built for a page
  ASSERT_NE(frame_->PageWindow(), nullptr);
  UpdateSubscription(frame_, 0);

  ASSERT_TRUE(Pump([&] { return engine->alarms[0].reasons != 0; })) << "the pushed quote fired the alarm";
  EXPECT_EQ(engine->alarms[0].reasons, 0x01u);
  EXPECT_NE(engine->alarms[0].triggerTime[0], 0);
  ASSERT_TRUE(Pump([&] { return AlarmWin != nullptr && AlarmWin->Visible(); })) << "the triggered-alarm window came up";
  // It was saved when it was added: the file holds it.
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(zuvo::trading::ReadListFile(zuvo::trading::UserListFile(zuvo::trading::kAlarmFileName), 1 << 20, saved));
  EXPECT_EQ(saved.size(), zuvo::trading::kAlarmFileHeaderSize + zuvo::trading::kAlarmRecordSize);
}

}  // namespace
