// The trend view's page keys against the local quote server over loopback: the real main window
// on the sample markets with a page holding the real trend view of an instrument of the market's
// block. A held PgDn typed on the view steps through the block; the view then shows the
// minutes of the instrument it reached, and the live subscription is rebuilt once, at the key's
// release, with that instrument in it. While the side list is paused the page keys wait.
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

// A side list paused by a double click keeps the instrument after its panel is hidden: PgDn
// typed on the view changes nothing and asks the server for nothing, End leaves the crosshair
// off. Started again (double click, the panel shown for it), PgDn steps to the next instrument.
TEST_F(TrendKeysEndToEnd, PageKeysWaitWhileTheSideListIsPausedEvenWithItsPanelHidden) {
  StartFrame();
  if (HasFatalFailure()) return;
  const BlockRecord* block = FindBlockByName(Table(0)->record.name);
  ASSERT_NE(block, nullptr);
  const STKPTR first = Instrument(0, "600100");
  TDynForm* trend = MakePage(first, {.currentBlock = block->id});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  ASSERT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0; })) << "the first instrument's minutes";

  // The user shows the side panel, pauses the list with a double click and hides the panel.
  const auto togglePanel = [&] {
    trend->N5Click(nullptr);   // 信息窗口
    main_.Pump();
  };
  if (!trend->SidePanelShown()) togglePanel();
  ASSERT_TRUE(trend->SidePanelShown());
  trend->StringGrid1->OnDblClick(trend->StringGrid1);
  main_.Pump();
  ASSERT_TRUE(trend->SideListPaused());
  togglePanel();
  ASSERT_FALSE(trend->SidePanelShown());

  using zuvo::platform::SimulateKey;
  trend->SetFocus();
  main_.Pump();
  for (const int key : {VK_NEXT, VK_END}) {
    SCOPED_TRACE(key);
    SimulateKey(trend->Handle(), key, true, 0);
    SimulateKey(trend->Handle(), key, false, 0);
    main_.Pump();
  }
  EXPECT_EQ(trend->attr.instrument, first) << "PgDn waits while the list is paused";
  EXPECT_FALSE(trend->crosshairOn) << "End waits too";
  EXPECT_FALSE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, 300)) << "nothing resubscribed";

  // The list started again: PgDn steps through the block.
  togglePanel();
  trend->StringGrid1->OnDblClick(trend->StringGrid1);
  togglePanel();
  ASSERT_FALSE(trend->SideListPaused());
  trend->SetFocus();
  main_.Pump();
  SimulateKey(trend->Handle(), VK_NEXT, true, 0);
  SimulateKey(trend->Handle(), VK_NEXT, false, 0);
  main_.Pump();
  const STKPTR next = NextInBlock(block->id, first);
  ASSERT_NE(next, first);
  EXPECT_EQ(trend->attr.instrument, next);
  ASSERT_TRUE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, 20000)) << "resubscribed at the release";
  EXPECT_TRUE(Pump([&] { return SubscribedKeys().count({0, next.index}) != 0; }));
}

}  // namespace
