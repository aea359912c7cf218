// The trend view's page keys against the local quote server over loopback: the real main window
// on the sample markets with a page holding the real trend view of an instrument of the market's
// block. A held PgDn typed on the view steps through the block; the view then shows the
// minutes of the instrument it reached, and the live subscription is rebuilt once, at the key's
// release, with that instrument in it.
#include "shell/FrameServerFixture.h"

#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "net/RealDataClnt.h"
#include "platform/Input.h"
#include "shell/PageWindow.h"
#include "shell/Subscription.h"
#include "shell/ViewFactory.h"
#include "shell/ViewHelpers.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

using zuvo::quoteserver::PortRole;
using zuvo::trend::TDynForm;

class TrendKeysEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMaker_ = RegisterViewFactory(VIEW_TREND, &zuvo::trend::MakeTrendView);
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    RegisterViewFactory(VIEW_TREND, previousMaker_);
  }

  // The page: one cell, a trend view of the instrument in the market's block; the page window
  // initialises it as in the program.
  TDynForm* MakePage(STKPTR instrument, std::uint16_t block) {
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return nullptr;
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = instrument;
    attr.currentBlock = block;
    auto* trend = dynamic_cast<TDynForm*>(page->ChangeCellView(page->cells[0]->node, &attr, 0));
    if (trend == nullptr) return nullptr;
    page->SetBounds(0, 0, 1000, 800);
    page->LayoutPage();
    if (!Pump([&] { return trend->initialised; })) return nullptr;
    return trend;
  }

  static std::set<std::pair<int, int>> Subscribed() {
    std::set<std::pair<int, int>> sent;
    if (RealDataClnt == nullptr || RealDataClnt->subscription == nullptr) return sent;
    for (int i = 0; i < RealDataClnt->subscription->GetSize(); ++i) {
      const STKMS key = (*RealDataClnt->subscription)[i];
      sent.insert({static_cast<int>(key.market), static_cast<int>(key.index)});
    }
    return sent;
  }

  // The newest day's last minute as the view holds it and as its minute series holds it.
  static std::uint32_t LastMinutePrice(const TDynForm& view) {
    const int days = view.multiTrend.DayCount();
    if (days == 0) return 0;
    const _TickData* today = view.multiTrend.Day(days - 1);
    return today->PointCount() > 0 ? today->Points()[today->PointCount() - 1].price : 0;
  }
  static std::uint32_t LastRecordPrice(const TDynForm& view) {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(view.minutesSeries, &records, &count);
    return count > 0 ? records[count - 1].price : 0;
  }

  ViewMaker previousMaker_ = nullptr;
};

TEST_F(TrendKeysEndToEnd, AHeldPageDownShowsTheNextInstrumentsMinutesAndResubscribesAtRelease) {
  StartFrame();
  if (HasFatalFailure()) return;
  const BlockRecord* block = FindBlockByName(Table(0)->record.name);
  ASSERT_NE(block, nullptr);
  const int index = Index(0, "600100");
  const STKPTR first(0, 0, static_cast<unsigned short>(index));
  TDynForm* trend = MakePage(first, block->id);
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";

  WritePrivateProfileStringA("Server", "dsAddr", "127.0.0.1", ".\\server.ini");
  WritePrivateProfileStringA("Server", "Port2", std::to_string(pushPort()).c_str(), ".\\server.ini");
  RealDataClnt = new TRealDataClnt();
  ASSERT_EQ(RealDataClnt->ConnectAndLogin(), 1);
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 1, 20000));
  ASSERT_TRUE(Subscribed().count({0, index}));
  ASSERT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0; })) << "the first instrument's minutes";

  // PgDn held with two repeats: three steps through the block.
  trend->SetFocus();
  main_.Pump();
  using zuvo::platform::SimulateKey;
  ASSERT_TRUE(SimulateKey(trend->Handle(), VK_NEXT, true, 0));
  for (int repeat = 0; repeat < 2; ++repeat) {
    SimulateKey(trend->Handle(), VK_NEXT, false, 0, nullptr, true);
    SimulateKey(trend->Handle(), VK_NEXT, true, 0, nullptr, true);
  }
  main_.Pump();
  STKPTR expected = first;
  for (int step = 0; step < 3; ++step) expected = NextInBlock(block->id, expected);
  ASSERT_NE(expected, first);
  EXPECT_EQ(trend->attr.instrument, expected);
  EXPECT_FALSE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, 300))
      << "no subscription is rebuilt while the key is held";

  SimulateKey(trend->Handle(), VK_NEXT, false, 0);
  main_.Pump();
  ASSERT_TRUE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 2, 20000)) << "rebuilt at the release";
  EXPECT_TRUE(Pump([&] { return Subscribed().count({0, expected.index}) != 0; }))
      << "the instrument reached is subscribed";

  // The view shows the minutes of the instrument it reached.
  ASSERT_GE(trend->minutesSeries, 0);
  EXPECT_EQ(GetAgent(trend->minutesSeries)->instrument, expected);
  EXPECT_TRUE(Pump([&] { return LastRecordPrice(*trend) != 0 && LastMinutePrice(*trend) == LastRecordPrice(*trend); }))
      << "the minutes of the instrument reached arrived and are drawn";
}

}  // namespace
