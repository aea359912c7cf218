// The trend view's crosshair on the minute in progress against the local quote server over
// loopback: the real main window on the sample markets with a page of the real trend view, the
// push client connected. The crosshair is put on the newest minute by the mouse or by the arrow
// keys; while the server's pushes change that minute, its data window reads the minute as it
// stands after each push (as the line draws it), and a crosshair the keys put on the minute's
// price moves with that price, its value tag reading it. The same in the trend of several
// days, and in the flash chart, whose data window reads the trade under the pointer in each new
// picture. When the pointer leaves the cell the crosshair's data window goes with it, a
// repaint brings back no window of dashes, and the hover tags of a crosshair left off go too;
// nothing follows the pointer while a modal run holds the main window.
#include "trend/TrendServerFixture.h"

#include "chart/Dview.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "shell/PageWindow.h"
#include "trend/Dynform.h"
#include "trend/TrendInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

// How the crosshair is put on the newest minute (the mouse, or Right from two minutes before),
// and over what chart; a narrow cell puts several minutes in one column.
enum class Placing { kMouse, kKeys };
enum class Chart { kToday, kTwoDays, kFlash };

struct LiveCase {
  const char* name;
  Chart chart;
  Placing placing;
  int width = 1000;
};

void PrintTo(const LiveCase& c, std::ostream* out) { *out << c.name; }

// The texts of the data window, in label order; the flash chart's has no amount row.
std::vector<std::string> WindowTexts(const TDynForm& view, Chart chart) {
  std::vector<std::string> texts;
  for (TLabel* label : {view.Label6, view.Label13, view.Label7, view.Label8, view.Label17, view.Label9, view.Label10})
    texts.push_back(label != nullptr ? label->Caption() : std::string());
  if (chart != Chart::kFlash) texts.push_back(view.Label12 != nullptr ? view.Label12->Caption() : std::string());
  return texts;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += "[" + text + "]";
  return joined;
}

class LiveCrosshairEndToEnd : public trendservertest::TrendServerTest {
 protected:
  // Distinct colours, so that the window's pixels tell the pointer graphics from the chart.
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    trendservertest::TrendServerTest::SetUp();
  }
  void TearDown() override {
    trendservertest::TrendServerTest::TearDown();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }

  // The page of 600100's trend shown, the server on its manual clock, the push client
  // subscribed and the day's morning in the view.
  void Open(trendservertest::PageOptions options = {}) {
    const auto started = StartWithTrendPage(0, "600100", options);
    trend_ = started.trend;
    ASSERT_NE(trend_, nullptr) << "the page holds the real trend view";
    index_ = started.instrument.index;
    frame_->Show();
    server_->SetManualClock(server_->Now());
    ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
    ASSERT_NO_FATAL_FAILURE(SubscribePage());
    ASSERT_TRUE(Pump([&] { return Quote().last != 0 && Today() != nullptr && Today()->PathCount() > 30; }))
        << "the pushed quote and the server's minutes of the morning";
    // The chart alone in its cell, its side list running: the keys act on the chart.
    if (trend_->SidePanelShown()) trend_->N5Click(nullptr);
    if (trend_->SideListPaused()) trend_->SetSideListPaused(false);
    main_.Pump();
    trend_->pointerProbe = [this](const TDynForm::PointerRequest& request) {
      if (request.kind == TDynForm::PointerRequest::Kind::kCrosshair ||
          request.kind == TDynForm::PointerRequest::Kind::kTags)
        lastPointer_ = request;
    };
  }

  const QuoteRecord& Quote() const { return Table(0)->quotes[index_]; }
  const _TickData* Today() const {
    const int days = trend_->multiTrend.DayCount();
    return days > 0 ? trend_->multiTrend.Day(days - 1) : nullptr;
  }
  const TrendPlotPoint& Newest() const { return Today()->PricePath()[Today()->PathCount() - 1]; }

  // One push `seconds` on, handled by the view, and what the view asked for on it answered:
  // nothing changes the chart until the next push.
  void Push(int seconds) {
    server_->StepClock(seconds);
    Later(static_cast<std::uint32_t>(seconds) * 1000);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    ASSERT_TRUE(AwaitIdle()) << "the requests of the push answered";
    main_.Pump();
  }
  // The server's clock to the first second of its next minute, and the view's day on that
  // minute: the pushes after it stay in the minute.
  void ToNextMinute() {
    const std::int64_t second = server_->Now() % 60;
    ASSERT_NO_FATAL_FAILURE(Push(static_cast<int>(60 - second)));
    const int wanted = static_cast<int>((server_->Now() / 60) % 1440);
    ASSERT_TRUE(Pump([&] { return PackedHour(SystemNow) * 60 + PackedMinute(SystemNow) == wanted; }))
        << "the clock record of the next minute";
    main_.Pump();
  }

  // The pointer to the point, and a double click there when the crosshair is off.
  void CrosshairOnAt(int x, int y) {
    HWND window = trend_->Handle();
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    if (trend_->crosshairOn) return;
    SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    SimulateMouse(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    main_.Pump();
    ASSERT_TRUE(trend_->crosshairOn);
  }
  void Press(int key) {
    SimulateKey(trend_->Handle(), key, true, 0);
    SimulateKey(trend_->Handle(), key, false, 0);
    main_.Pump();
  }
  // The data window as a move of the mouse to the point reads it now (the pointer taken away
  // and back).
  std::vector<std::string> FreshReading(int x, int y, Chart chart) {
    HWND window = trend_->Handle();
    SimulateMouse(window, WM_MOUSEMOVE, x + 7, y + 7, 0);
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    return WindowTexts(*trend_, chart);
  }

  TDynForm* trend_ = nullptr;
  int index_ = -1;
  std::optional<TDynForm::PointerRequest> lastPointer_;

 private:
  COLORREF savedColors_[kColorCount] = {};
};

class LiveCrosshairCases : public LiveCrosshairEndToEnd, public testing::WithParamInterface<LiveCase> {};

TEST_P(LiveCrosshairCases, TheDataWindowAndTagsFollowTheMinuteInProgress) {
  const LiveCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  if (c.width != 1000) {
    ASSERT_TRUE(LayOutPage(trend_, c.width, 800));
    main_.Pump();
  }
  if (c.chart == Chart::kTwoDays) {
    trend_->historyItems[1]->Click();   // 最近2日
    ASSERT_EQ(trend_->multiTrend.DayCount(), 2);
    ASSERT_TRUE(Pump([&] { return trend_->multiTrend.Day(0)->PointCount() > 0; })) << "the day before arrived";
    main_.Pump();
  }
  if (c.chart == Chart::kFlash) {
    trend_->N16Click(nullptr);
    ASSERT_TRUE(Pump([&] { return trend_->flash.TradeCount() > 30; })) << "the server's trades";
    main_.Pump();
  }
  const RECT plot = c.chart == Chart::kFlash ? trend_->flash.PlotRect() : trend_->multiTrend.PlotRect();
  const int y = plot.top + (plot.bottom - plot.top) / 3;
  const TrendInstrument in = ResolveTrendInstrument(trend_->attr.instrument);
  const double lots = in.record != nullptr && in.record->volumeDivisor != 0 ? in.record->volumeDivisor : 1;
  // The server trades an instrument one to three times a minute: minute after minute, until
  // one traded twice after the crosshair was put on it (for a crosshair the keys put on the
  // minute's price, with the price moved).
  int changes = 0;
  bool priceMoved = c.placing == Placing::kMouse;
  for (int minute = 0; minute < 30 && (changes < 2 || !priceMoved); ++minute) {
    SCOPED_TRACE("minute " + std::to_string(minute));
    ASSERT_NO_FATAL_FAILURE(ToNextMinute());
    int x = 0;
    if (c.chart == Chart::kFlash) {
      // The newest trade, at the right end of the followed window.
      const TrendPlotPoint* path = trend_->flash.PricePath();
      ASSERT_NE(path, nullptr);
      x = path[trend_->flash.VisibleCount() - 1].x;
      ASSERT_NO_FATAL_FAILURE(CrosshairOnAt(x, y));
    } else if (c.placing == Placing::kMouse) {
      x = Newest().x;
      ASSERT_NO_FATAL_FAILURE(CrosshairOnAt(x, y));
    } else {
      // Two minutes before the newest, then Right Right (more in a narrow cell, where a step
      // may pass over minutes sharing a column, never beyond the newest).
      const int n = Today()->PathCount();
      ASSERT_GT(n, 3);
      ASSERT_NO_FATAL_FAILURE(CrosshairOnAt(Today()->PricePath()[n - 3].x, y));
      trend_->SetFocus();
      main_.Pump();
      ASSERT_FALSE(trend_->SideListPaused());
      for (int step = 0; step < (c.width < 1000 ? 4 : 2); ++step) Press(VK_RIGHT);
      x = Newest().x;
      ASSERT_EQ(trend_->crosshairX, x) << "the keys reached the newest minute";
      ASSERT_EQ(trend_->multiTrend.CursorPoint(), n - 1) << "on the newest minute, not one sharing its column";
    }
    ASSERT_TRUE(trend_->WatchPage->Visible());
    const std::string placedTime = trend_->Label13->Caption();
    ASSERT_NE(placedTime, "");
    // The newest minute stays the one in progress until a trade opens the next.
    const int placedMinutes = c.chart == Chart::kFlash ? 0 : Today()->PathCount();
    const std::uint32_t placedPrice = c.chart == Chart::kFlash ? 0 : Newest().rawPrice;

    changes = 0;
    std::vector<std::string> before = WindowTexts(*trend_, c.chart);
    // Pushes five seconds apart to the minute's last: each trade comes on its own.
    for (int second = 5; second < 60; second += 5) {
      SCOPED_TRACE("second " + std::to_string(second));
      const float volumeBefore = Quote().volume;
      ASSERT_NO_FATAL_FAILURE(Push(5));
      if (Quote().volume == volumeBefore) continue;   // nothing traded in these seconds
      if (c.chart != Chart::kFlash && Today()->PathCount() != placedMinutes) break;   // the next minute began
      ++changes;
      const std::vector<std::string> shown = WindowTexts(*trend_, c.chart);
      ASSERT_TRUE(trend_->WatchPage->Visible());
      if (c.chart != Chart::kFlash) {
        // Still the minute placed on, as it stands now: the line's newest point.
        const TrendPlotPoint& newest = Newest();
        ASSERT_EQ(trend_->Label13->Caption(), placedTime);
        char price[32];
        std::snprintf(price, sizeof price, "%-8.*f", static_cast<int>(in.decimals),
                      static_cast<double>(newest.rawPrice) / in.priceDivisor);
        char volume[32];
        std::snprintf(volume, sizeof volume, "%-.0f", static_cast<double>(newest.volume) / lots);
        EXPECT_EQ(trend_->Label7->Caption(), price) << "价位 of the minute in progress; was " << Joined(before);
        EXPECT_EQ(trend_->Label9->Caption(), volume) << "成交 of the minute in progress; was " << Joined(before);
        ASSERT_TRUE(lastPointer_.has_value());
        EXPECT_EQ(lastPointer_->x, newest.x);
        if (c.placing != Placing::kMouse) {
          if (newest.rawPrice != placedPrice) priceMoved = true;
          // The crosshair the keys put on the minute's price stays on it: its line and value tag.
          char tag[32];
          std::snprintf(tag, sizeof tag, "%6.*f", static_cast<int>(in.decimals),
                        static_cast<double>(newest.rawPrice) / in.priceDivisor);
          EXPECT_EQ(trend_->crosshairY, newest.y);
          EXPECT_EQ(lastPointer_->y, newest.y);
          EXPECT_EQ(lastPointer_->valueText, tag);
        }
      }
      // Under the mouse, on any chart, the window reads what a move of the mouse to the
      // pointer reads now.
      if (c.placing == Placing::kMouse) {
        EXPECT_EQ(Joined(shown), Joined(FreshReading(x, y, c.chart))) << "was " << Joined(before);
      }
      if (HasFailure()) return;
      before = shown;
    }
  }
  EXPECT_GE(changes, 2) << "a minute traded twice";
  EXPECT_TRUE(priceMoved) << "a minute's price moved under the crosshair";
}

// Pixels of the chart on screen that differ from the view's picture: the pointer graphics over it.
int PixelsOverThePicture(TDynForm& view) {
  HDC screen = GetDC(view.Handle());
  HDC picture = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(picture, view.offscreen);
  int differing = 0;
  for (int y = view.viewRect.top; y < view.viewRect.bottom; ++y)
    for (int x = view.viewRect.left; x < view.viewRect.right; ++x)
      if (GetPixel(screen, x, y) != GetPixel(picture, x, y)) ++differing;
  SelectObject(picture, old);
  DeleteDC(picture);
  ReleaseDC(view.Handle(), screen);
  return differing;
}

// The pointer goes over the quote list beside the trend and clicks it: the crosshair's data
// window goes with the crosshair, the next pushes bring back no window of dashes, and the
// pointer back over the chart brings both back. With the crosshair off, the hover tags go.
TEST_F(LiveCrosshairEndToEnd, WhatFollowsThePointerGoesWhenThePointerLeavesTheCell) {
  ASSERT_NO_FATAL_FAILURE(Open({.quoteList = true}));
  TMultiViewMain* page = frame_->PageWindow();
  ASSERT_EQ(page->cells.GetSize(), 2);
  TMultiViewChild* list = page->cells[0] == trend_ ? page->cells[1] : page->cells[0];
  ASSERT_TRUE(list->HandleAllocated());
  const RECT plot = trend_->multiTrend.PlotRect();
  const int x = Today()->PricePath()[Today()->PathCount() / 2].x;
  const int y = plot.top + (plot.bottom - plot.top) / 3;
  const auto overTheList = [&] {
    SimulateMouse(list->Handle(), WM_MOUSEMOVE, 40, 40, 0);
    SimulateMouse(list->Handle(), WM_LBUTTONDOWN, 40, 40, MK_LBUTTON);
    SimulateMouse(list->Handle(), WM_LBUTTONUP, 40, 40, 0);
    main_.Pump();
  };

  ASSERT_NO_FATAL_FAILURE(CrosshairOnAt(x, y));
  ASSERT_TRUE(trend_->WatchPage->Visible());
  SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x + 2, y, 0);
  main_.Pump();
  ASSERT_GT(PixelsOverThePicture(*trend_), 0) << "the crosshair and its tags";
  overTheList();
  EXPECT_FALSE(trend_->WatchPage->Visible()) << "the data window left with the pointer: "
                                             << Joined(WindowTexts(*trend_, Chart::kToday));
  EXPECT_EQ(PixelsOverThePicture(*trend_), 0) << "the crosshair and its tags erased";
  for (int push = 0; push < 3; ++push) ASSERT_NO_FATAL_FAILURE(Push(20));
  EXPECT_FALSE(trend_->WatchPage->Visible()) << "a new picture brings back no window of dashes";
  EXPECT_EQ(PixelsOverThePicture(*trend_), 0);

  // Back over the chart: the crosshair is still on, with its window.
  SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x, y, 0);
  main_.Pump();
  EXPECT_TRUE(trend_->crosshairOn);
  EXPECT_TRUE(trend_->WatchPage->Visible());
  EXPECT_NE(trend_->Label7->Caption(), "------");

  // The crosshair off (a double click): moving over the chart draws the tags alone, which go
  // when the pointer leaves.
  SimulateMouse(trend_->Handle(), WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
  SimulateMouse(trend_->Handle(), WM_LBUTTONUP, x, y, 0);
  main_.Pump();
  ASSERT_FALSE(trend_->crosshairOn);
  SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x + 3, y, 0);
  main_.Pump();
  ASSERT_GT(PixelsOverThePicture(*trend_), 0) << "the hover tags";
  overTheList();
  EXPECT_EQ(PixelsOverThePicture(*trend_), 0) << "the hover tags left with the pointer";
  EXPECT_FALSE(trend_->WatchPage->Visible());
}

// A modal run disables the main window and takes the pointer without a leave message: while it
// holds, the pushes' new pictures draw no crosshair, tags or data window where the pointer
// rests over the chart; with the window free again a move brings them back. With the
// crosshair on and with it off (the hover tags alone).
TEST_F(LiveCrosshairEndToEnd, NothingFollowsThePointerWhileAModalRunHoldsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND top = GetAncestor(trend_->Handle(), GA_ROOT);
  ASSERT_NE(top, nullptr);
  const RECT plot = trend_->multiTrend.PlotRect();
  const int x = Today()->PricePath()[Today()->PathCount() / 2].x;
  const int y = plot.top + (plot.bottom - plot.top) / 3;
  for (const bool crosshair : {true, false}) {
    SCOPED_TRACE(crosshair ? "crosshair on" : "hover tags");
    if (crosshair) {
      ASSERT_NO_FATAL_FAILURE(CrosshairOnAt(x, y));
    } else if (trend_->crosshairOn) {
      SimulateMouse(trend_->Handle(), WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
      SimulateMouse(trend_->Handle(), WM_LBUTTONUP, x, y, 0);
      main_.Pump();
      ASSERT_FALSE(trend_->crosshairOn);
    }
    SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x + 2, y, 0);
    main_.Pump();
    ASSERT_GT(PixelsOverThePicture(*trend_), 0) << "what follows the pointer, drawn";

    EnableWindow(top, FALSE);
    for (int push = 0; push < 3; ++push) ASSERT_NO_FATAL_FAILURE(Push(20));
    EXPECT_EQ(PixelsOverThePicture(*trend_), 0) << "nothing drawn at the pointer behind the modal run";
    EXPECT_FALSE(trend_->WatchPage->Visible());
    EnableWindow(top, TRUE);
    main_.Pump();

    SimulateMouse(trend_->Handle(), WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    EXPECT_GT(PixelsOverThePicture(*trend_), 0) << "back with the next move";
    EXPECT_EQ(trend_->WatchPage->Visible(), crosshair);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    NewestMinute, LiveCrosshairCases,
    testing::Values(LiveCase{"TodayByMouse", Chart::kToday, Placing::kMouse},
                    LiveCase{"TodayByKeys", Chart::kToday, Placing::kKeys},
                    LiveCase{"TwoDaysByMouse", Chart::kTwoDays, Placing::kMouse},
                    LiveCase{"TwoDaysByKeys", Chart::kTwoDays, Placing::kKeys},
                    LiveCase{"FlashByMouse", Chart::kFlash, Placing::kMouse},
                    LiveCase{"NarrowTodayByKeys", Chart::kToday, Placing::kKeys, 300}),
    [](const testing::TestParamInfo<LiveCase>& info) { return std::string(info.param.name); });

}  // namespace
