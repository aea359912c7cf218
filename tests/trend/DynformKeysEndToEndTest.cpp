// The trend view's page keys against the local quote server over loopback: the real main window
// on the sample markets with a page holding the real trend view of an instrument of the market's
// block. A held PgDn typed on the view steps through the block; the view then shows the
// minutes of the instrument it reached, and the live subscription is rebuilt once, at the key's
// release, with that instrument in it.
#include "trend/TrendServerFixture.h"

#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "net/RealDataClnt.h"
#include "platform/windows/Input.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "shell/ViewHelpers.h"
#include "support/HeldKey.h"
#include "trend/Dynform.h"
#include "support/Waits.h"
#include "net/NetFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace {

using zuvo::quoteserver::PortRole;
using zuvo::trend::TDynForm;

using TrendKeysEndToEnd = trendservertest::TrendServerTest;

TEST_F(TrendKeysEndToEnd, AHeldPageDownShowsTheNextInstrumentsMinutesAndResubscribesAtRelease) {
  StartFrame();
  if (HasFatalFailure()) return;
  const BlockRecord* block = FindBlockByName(Table(0)->record.name);
  ASSERT_NE(block, nullptr);
  const STKPTR first = Instrument(0, "600100");
  const int index = first.index;
  TDynForm* trend = MakePage(first, {.currentBlock = block->id});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";

  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  ASSERT_TRUE(SubscribedKeys().count({0, index}));
  ASSERT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0; })) << "the first instrument's minutes";

  // PgDn held with two repeats: three steps through the block.
  trend->SetFocus();
  main_.Pump();
  using zuvo::platform::SimulateKey;
  ASSERT_TRUE(testsupport::HoldKey(trend->Handle(), VK_NEXT, 2)) << "pressed, then two repeats";
  main_.Pump();
  STKPTR expected = first;
  for (int step = 0; step < 3; ++step) expected = NextInBlock(block->id, expected);
  ASSERT_NE(expected, first);
  EXPECT_EQ(trend->attr.instrument, expected);
  // A heartbeat behind whatever the client sent on the push connection: once the server has it,
  // a subscription sent while the key was held would have arrived before it.
  std::uint64_t heartbeats = 0;
  while (server_->AwaitReceived(PortRole::kPush, kKeepAliveType, heartbeats + 1, 0)) ++heartbeats;
  ASSERT_EQ(RealDataClnt->SendHeartbeat(), 1);
  ASSERT_TRUE(Pump([&] { return server_->AwaitReceived(PortRole::kPush, kKeepAliveType, heartbeats + 1, 0); }));
  EXPECT_FALSE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, 0))
      << "no subscription is rebuilt while the key is held";

  SimulateKey(trend->Handle(), VK_NEXT, false, 0);
  main_.Pump();
  ASSERT_TRUE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, testsupport::kSafetyNetMs)) << "rebuilt at the release";
  EXPECT_TRUE(Pump([&] { return SubscribedKeys().count({0, expected.index}) != 0; }))
      << "the instrument reached is subscribed";

  // The view shows the minutes of the instrument it reached.
  ASSERT_GE(trend->minutesSeries, 0);
  EXPECT_EQ(GetAgent(trend->minutesSeries)->instrument, expected);
  EXPECT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0 && LastMinutePrice(*trend) == LastRecordPrice(*trend); }))
      << "the minutes of the instrument reached arrived and are drawn";
}

}  // namespace
