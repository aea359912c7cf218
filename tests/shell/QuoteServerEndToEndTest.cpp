// The main window against the local quote server over loopback: the markets stored by a real
// login, the main window's start-up on them, a page of a trend view and a quote list, then the
// real request and push clients connected by the test (the login dialog comes later). The
// subscription the main window builds reaches the server, whose snapshots of the new keys come
// back as pushed quotes through the main window's quote event to the views and the index slots.
// On --clock auto outside the sessions the server replays a trading day: the quote list moves
// and the terminal's trading-day check, on the machine's own date, neither loops nor clears it.
#include "FrameServerFixture.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/Messages.h"
#include "net/NetHooks.h"
#include "net/PushRecords.h"
#include "net/RealDataClnt.h"
#include "net/ServerRights.h"
#include "platform/forms/Form.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/desktop/Shell.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/TimerRules.h"
#include "shell/ViewFactory.h"
#include "shell/ViewSurfaces.h"
#include "support/shell/FrameStandIns.h"
#include "support/shell/StubViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using zuvo::quoteserver::PortRole;

class QuoteServerEndToEnd : public shelltest::FrameServerTest {
 protected:
  // The page: a quote list of the first rows of market 0's block and a trend view.
  void MakePage(STKPTR trendInstrument) {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = trendInstrument;
    trend_ = NewPageWithView(attr);
    ASSERT_NE(trend_, nullptr);
    TMultiViewMain* page = frame_->PageWindow();
    trend_->initialised = true;
    const BlockRecord* block = FindBlockByName(Table(0)->record.name);
    ASSERT_NE(block, nullptr) << "market 0's block";
    DefaultViewAttr(VIEW_REPORT, &attr);
    attr.blockTabs[0] = block->id;
    attr.blockTabCount = 1;
    attr.currentBlock = block->id;
    attr.topRowOrN = 1;
    report_ = dynamic_cast<TReport*>(page->SplitCell(trend_->node, &attr, 0.5f, NODE_RIGHT));
    ASSERT_NE(report_, nullptr);
    report_->initialised = true;
    page->SetBounds(0, 0, 1000, 800);
    page->LayoutPage();
    ASSERT_GT(report_->RowCount(), 0);
  }

  // The push client connected to the server from server.ini, and the page's full subscription
  // sent; pumps until the trend view's instrument has its quote.
  void ConnectPushAndSubscribe(int trendIndex) {
    ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
    ASSERT_NO_FATAL_FAILURE(SubscribePage());
    ASSERT_TRUE(Pump([&] { return Table(0)->quotes[trendIndex].last != 0; })) << "the trend view's quote";
  }

  // --clock auto with the system's clock at machineUtc (market 0's sessions over or not begun):
  // the server replays a trading day from 09:35 Beijing time. A minute of the server's time
  // later per push step, the quote list's quotes move, the main window's clock shows the
  // replayed minute on the machine's date, and `dayChecks` runs of the trading-day check
  // (every 63 s) start a new trading day `dayChanges` times in all.
  void ReplaySession(std::int64_t machineUtc, int dayChanges) {
    clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
    StartFrame(machineUtc);
    if (HasFatalFailure()) return;
    const int trendIndex = Index(0, "600100");
    MakePage(STKPTR(0, 0, static_cast<unsigned short>(trendIndex)));
    if (HasFatalFailure()) return;
    const std::int64_t replayed = server_->Now();
    ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
    const PackedTime machineDate = PackedDate(SystemNow);
    ConnectPushAndSubscribe(trendIndex);
    if (HasFatalFailure()) return;
    TMarketData* shanghai = Table(0);
    EXPECT_EQ(PackedHour(SystemNow) * 60 + PackedMinute(SystemNow), (replayed / 60) % 1440)
        << "the clock word takes the replayed time of day";
    EXPECT_EQ(PackedDate(SystemNow), machineDate) << "and keeps the machine's date";

    const int rows = std::min(report_->RowCount(), 8);
    std::vector<float> volumes;
    for (int row = 0; row < rows; ++row) {
      const STKPTR instrument = report_->RowInstrument(row);
      volumes.push_back(Table(instrument.market)->quotes[instrument.index].volume);
    }
    zuvo::shell::TimerState& timer = zuvo::shell::ProcessTimerState();
    int changes = 0;
    PackedTime tradingDate = shanghai->tradingDate[0];
    for (int minute = 1; minute <= 5; ++minute) {
      ticks_ += 60 * 1000;
      server_->PushStep();
      ASSERT_TRUE(Pump([&] {
        return PackedHour(SystemNow) * 60 + PackedMinute(SystemNow) == ((replayed + minute * 60) / 60) % 1440;
      })) << "the clock record of replayed minute " << minute;
      // The one-second timer's tick that runs the trading-day check (every 63 ticks) and the
      // keep-alive of both connections (every 57), a minute after the last: the server closes
      // a connection it has not heard from for five minutes.
      Later(60 * 1000);
      timer = zuvo::shell::TimerState{};
      timer.ticks = zuvo::shell::kTradingDayCheckTicks * zuvo::shell::kHeartbeatTicks - 1;
      frame_->Timer1Timer(nullptr);
      if (shanghai->tradingDate[0] != tradingDate) ++changes;
      tradingDate = shanghai->tradingDate[0];
      main_.Pump();
    }
    timer = zuvo::shell::TimerState{};
    EXPECT_EQ(changes, dayChanges);
    EXPECT_EQ(PackedDate(SystemNow), machineDate);
    // Every row's quote stands after the check, and the rows traded in the replayed minutes.
    ASSERT_TRUE(Pump([&] { return Table(0)->quotes[trendIndex].last != 0; }));
    int moved = 0;
    for (int row = 0; row < rows; ++row) {
      const STKPTR instrument = report_->RowInstrument(row);
      const QuoteRecord& quote = Table(instrument.market)->quotes[instrument.index];
      if (quote.volume > volumes[static_cast<std::size_t>(row)]) ++moved;
    }
    EXPECT_GE(moved, rows / 2) << "the quote list's quotes move in the replay";
  }

  TMultiViewChild* trend_ = nullptr;
  TReport* report_ = nullptr;
};

TEST_F(QuoteServerEndToEnd, APushedQuoteReachesTheTrendViewAndTheIndexSlotsAndTheServerHasThePagesKeys) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_GE(frame_->IndexSlots[0].index, 0) << "000001 of market 0";
  const int trendIndex = Index(0, "600100");
  MakePage(STKPTR(0, 0, static_cast<unsigned short>(trendIndex)));
  if (HasFatalFailure()) return;

  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_EQ(GetConnectionState(), 3);

  // The full subscription: the trend view's instrument and the two indexes.
  frame_->IndexSlots[0].last = 0;
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  std::size_t subscribed = 0;
  for (const auto& connection : server_->Connections()) {
    if (connection.role == PortRole::kPush) subscribed = connection.subscribed;
  }
  ASSERT_NE(RealDataClnt->subscription, nullptr);
  EXPECT_EQ(subscribed, static_cast<std::size_t>(RealDataClnt->subscription->GetSize()))
      << "the server holds every key sent";
  const std::set<std::pair<int, int>> sent = SubscribedKeys();
  EXPECT_TRUE(sent.count({0, trendIndex}));
  EXPECT_TRUE(sent.count({0, frame_->IndexSlots[0].index}));
  const STKPTR firstRow = report_->RowInstrument(0);
  EXPECT_TRUE(sent.count({firstRow.market, firstRow.index})) << "the quote list's first row";
  EXPECT_GT(sent.size(), 3u) << "the quote list's visible rows";

  // The snapshots of the new keys come back as pushed quotes.
  auto* recorder = dynamic_cast<StubRecorder*>(trend_);
  ASSERT_NE(recorder, nullptr);
  auto trendQuoted = [&] {
    return std::any_of(recorder->notifications.begin(), recorder->notifications.end(), [&](const ViewNotifyRecord& n) {
      return n.code == VN_QUOTE && n.instrument.market == 0 && n.instrument.index == trendIndex;
    });
  };
  ASSERT_TRUE(Pump(trendQuoted)) << "the trend view got its quote";
  ASSERT_TRUE(Pump([&] { return frame_->IndexSlots[0].last != 0; })) << "index 1 got its quote";
  const QuoteRecord& index = Table(0)->quotes[frame_->IndexSlots[0].index];
  EXPECT_EQ(frame_->IndexSlots[0].last, index.last);
  EXPECT_EQ(frame_->IndexSlots[0].previousClose, index.prevClose);
  EXPECT_NE(Table(0)->quotes[trendIndex].last, 0u);

  // Nothing new: an incremental rebuild sends nothing more.
  const EArray<STKMS>* last = RealDataClnt->subscription.get();
  UpdateSubscription(frame_, 1);
  EXPECT_EQ(RealDataClnt->subscription.get(), last);
}

// Saturday 2024-06-29 10:00 Beijing time: Friday is replayed; the weekend starts no new day.
TEST_F(QuoteServerEndToEnd, AtTheWeekendTheReplayedFridayMovesTheQuoteListAndNoNewDayClearsIt) {
  ReplaySession(quoteservertest::kSampleNow + 2 * 3600, 0);
}

// Wednesday 2024-06-26 22:00 Beijing time: that Wednesday is replayed on its own date.
TEST_F(QuoteServerEndToEnd, AtNightTheReplayedDayMovesTheQuoteListAndNoNewDayClearsIt) {
  ReplaySession(quoteservertest::kSampleNow - 3 * 86400 + 14 * 3600, 0);
}

// Wednesday 2024-06-26 08:00 Beijing time: Tuesday is replayed from 09:35, which the terminal
// takes for Wednesday's session: its day changes once, as at 09:02 of any trading day, and
// stays changed.
TEST_F(QuoteServerEndToEnd, BeforeTheOpenTheReplayChangesTheTerminalsDayOnceOnly) {
  ReplaySession(quoteservertest::kSampleNow - 3 * 86400, 1);
}

}  // namespace
