// The trend view's side panel (信息窗口) in a cell a third of the screen wide, against the local
// quote server over loopback: the real main window on the sample markets with a page holding the
// real trend view, the panel toggled through the view's own right-click menu. Each toggle lays the
// trend out in the room left beside the panel exactly as a resize to that room does: the time
// axis ends at the close at the plot's right edge, the grid spans the same plot, and the title
// strip shows the quote's fields when the panel is off.
#include "trend/TrendServerFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

// What a trader sees of the trend's layout: where the chart lies, the plot, the price grid's
// span, the time axis's last label and where it stands, and the title strip's quote fields.
struct Layout {
  RECT view{};
  RECT plot{};
  int gridLeft = 0;
  int gridRight = 0;
  std::string lastTimeLabel;
  int lastTimeLabelX = 0;
  int lastTimeLineX = 0;
  bool titleLast = false;   // 最新 drawn in the title strip
  bool titleOpen = false;   // 今开 drawn in the title strip
  bool operator==(const Layout& other) const {
    return view.left == other.view.left && view.right == other.view.right && view.bottom == other.view.bottom &&
           plot.left == other.plot.left && plot.right == other.plot.right && plot.top == other.plot.top &&
           plot.bottom == other.plot.bottom && gridLeft == other.gridLeft && gridRight == other.gridRight &&
           lastTimeLabel == other.lastTimeLabel && lastTimeLabelX == other.lastTimeLabelX &&
           lastTimeLineX == other.lastTimeLineX && titleLast == other.titleLast && titleOpen == other.titleOpen;
  }
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << "view " << l.view.left << ".." << l.view.right << " x " << l.view.bottom << ", plot " << l.plot.left
             << ".." << l.plot.right << " / " << l.plot.top << ".." << l.plot.bottom << ", grid " << l.gridLeft << ".."
             << l.gridRight << ", last time label \"" << l.lastTimeLabel << "\" at " << l.lastTimeLabelX
             << ", last time line at " << l.lastTimeLineX << ", title 最新 " << l.titleLast << " 今开 " << l.titleOpen;
}

struct DrawnText {
  int x;
  int y;
  std::string text;
};

class TrendInfoWindowEndToEnd : public trendservertest::TrendServerTest {
 protected:
  // Pumps until the view holds the server's minutes and has painted them.
  bool MinutesShown(TDynForm* trend) {
    return Pump([&] {
      const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
      return day != nullptr && day->PathCount() > 30 && trend->progress == 100;
    });
  }

  // Runs `act` and returns the layout of the picture it leaves, the texts read from the paints
  // it caused (the last paint's title strip counts).
  Layout After(TDynForm* trend, const std::function<void()>& act) {
    std::vector<DrawnText> drawn;
    struct Recorder {
      static void Record(void* context, HDC, int x, int y, const char* text, int count) {
        static_cast<std::vector<DrawnText>*>(context)->push_back({x, y, std::string(text, static_cast<std::size_t>(count))});
      }
    };
    zuvo::platform::SetTextOutObserverForTest(&Recorder::Record, &drawn);
    act();
    main_.Pump();
    zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr);

    Layout layout;
    layout.view = trend->viewRect;
    layout.plot = trend->multiTrend.PlotRect();
    const _TickData* day = trend->multiTrend.Day(0);
    if (day->PriceGridCount() > 0) {
      layout.gridLeft = day->PriceGrid()[0].x1;
      layout.gridRight = day->PriceGrid()[0].x2;
    }
    for (int i = day->TimeLabelCount() - 1; i >= 0; --i) {
      const TrendTimeLabel& label = day->TimeLabels()[i];
      if (!label.visible) continue;
      layout.lastTimeLabel = label.text;
      layout.lastTimeLabelX = label.x;
      break;
    }
    if (day->TimeLineCount() > 0) layout.lastTimeLineX = day->TimeLines()[day->TimeLineCount() - 1].x1;
    // The title strip's quote line: "[10:30:00] 最新:" and "今开:" in the band above the plot (the
    // panel's board labels its fields otherwise).
    for (const DrawnText& text : drawn) {
      if (text.y >= zuvo::trend::kTitleBand) continue;
      if (text.text.find("] 最新:") != std::string::npos) layout.titleLast = true;
      if (text.text.find("今开:") != std::string::npos) layout.titleOpen = true;
    }
    return layout;
  }

  // Right-click in the chart, then 信息窗口 in the view's menu.
  void ToggleInfoWindow(TDynForm* trend) {
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Choose("N5");
    const RECT plot = trend->multiTrend.PlotRect();
    const int x = (plot.left + plot.right) / 2;
    const int y = (plot.top + plot.bottom) / 2;
    SimulateMouse(trend->Handle(), WM_MOUSEMOVE, x, y, 0);
    SimulateMouse(trend->Handle(), WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    SimulateMouse(trend->Handle(), WM_RBUTTONUP, x, y, 0);
    main_.Pump();
    EXPECT_EQ(menus->ShownMenus().size(), 1u) << "the view's menu came up";
    EXPECT_TRUE(menus->Misses().empty()) << "信息窗口 was in it";
  }

  // The same room given by a resize: the cell a pixel wider, then back.
  Layout AfterResize(TDynForm* trend, int width, int height) {
    return After(trend, [&] {
      EXPECT_TRUE(LayOutPage(trend, width + 1, height));
      main_.Pump();
      EXPECT_TRUE(LayOutPage(trend, width, height));
    });
  }
};

TEST_F(TrendInfoWindowEndToEnd, InAThirdWideCellEachToggleLaysOutTheTrendAsAResizeDoes) {
  constexpr int kWidth = 1280 / 3;
  constexpr int kHeight = 470;
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  const STKPTR instrument = Instrument(0, "600100");
  TDynForm* trend = MakePage(instrument);
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  ASSERT_TRUE(LayOutPage(trend, kWidth, kHeight));
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[instrument.index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0 && quote.prevClose != 0 && quote.open != 0; })) << "the quote";
  ASSERT_TRUE(MinutesShown(trend)) << "the server's minutes";
  main_.Pump();
  // The panel starts off, as the trader found it.
  if (trend->Panel1->Visible()) ToggleInfoWindow(trend);
  ASSERT_FALSE(trend->Panel1->Visible());
  ASSERT_GT(kWidth, trend->Panel1->Width() + zuvo::chart::kMinimumChartBesidePanel) << "the panel has room beside the chart";

  for (const bool on : {true, false, true}) {
    SCOPED_TRACE(on ? "信息窗口 on" : "信息窗口 off");
    const Layout toggled = After(trend, [&] { ToggleInfoWindow(trend); });
    ASSERT_EQ(trend->Panel1->Visible(), on);
    const Layout resized = AfterResize(trend, kWidth, kHeight);
    ASSERT_EQ(trend->Panel1->Visible(), on);
    EXPECT_EQ(toggled, resized);

    // The resize's layout itself: the chart fills the room beside the panel, the time axis ends
    // at the close on the plot's right edge, and the grid spans the plot.
    const int room = trend->ClientWidth() - (on ? trend->Panel1->Width() : 0);
    EXPECT_EQ(resized.view.right - resized.view.left, room);
    if (on) {
      EXPECT_LE(resized.view.right, trend->Panel1->Left()) << "the chart lies clear of the panel";
    }
    EXPECT_EQ(resized.lastTimeLabel, "15:00");
    EXPECT_EQ(resized.lastTimeLineX, resized.plot.right);
    EXPECT_EQ(resized.gridRight, resized.plot.right);
    EXPECT_LT(resized.gridLeft, resized.lastTimeLabelX);
    EXPECT_EQ(toggled.titleLast, !on) << "the title strip shows the quote while the panel is off";
    EXPECT_EQ(toggled.titleOpen, !on);
  }
}

}  // namespace
