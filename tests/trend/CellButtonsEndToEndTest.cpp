// The trend view beside its cell's buttons, against the local quote server over loopback: the
// real main window on the sample markets with a page holding the real trend view. In a cell of a
// quarter of the screen the title line shows its fields whole left of the buttons, none cut by
// them, and down to the narrowest cell a splitter leaves, in the minute trend and the flash
// chart, nothing of the title lies under them; the view's ⇦ button puts the cross-hair on the minute's price, its horizontal line on
// that price's row (read back from the window) and its tag reading that price, wherever the
// pointer stood, and keeps it there when the picture is painted on another scale.
#include "trend/TrendServerFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"
#include "shell/SplitTree.h"
#include "support/DialogLayout.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

class TrendCellButtonsEndToEnd : public trendservertest::TrendServerTest {
 protected:
  // Distinct colours, so that the window's pixels tell the cross-hair from the background.
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    trendservertest::TrendServerTest::SetUp();
  }
  void TearDown() override {
    trendservertest::TrendServerTest::TearDown();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }
  // Pumps until the view holds the server's minutes of the morning and has painted them.
  bool MinutesShown(TDynForm* trend) {
    return Pump([&] {
      const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
      return day != nullptr && day->PathCount() > 30 && trend->progress == 100;
    });
  }

 private:
  COLORREF savedColors_[kColorCount] = {};
};

TEST_F(TrendCellButtonsEndToEnd, InAQuarterCellTheTitleShowsItsFieldsClearOfTheButtons) {
  struct Case {
    const char* code;
    int width;
    int height;
    bool flash;
    std::vector<std::string> firstFields;
  };
  // A quarter of the 1280 x 1024 screen's page and the smallest cell the layout checks use, where
  // the quote's first field shows whole; then, down to the narrowest cell a splitter leaves, cells
  // too narrow for the title "上证指数(000001)" itself, in the minute trend and the flash chart.
  const Case cases[] = {{"000001", 640, 470, false, {"最新:"}}, {"600100", 640, 470, false, {"最新:"}},
                        {"000001", 500, 320, false, {"最新:"}}, {"600100", 500, 320, true, {"最新:"}},
                        {"000001", 140, 320, false, {}},        {"000001", kMinCellWidth, 320, false, {}},
                        {"600100", 120, 320, true, {}},         {"600100", kMinCellWidth, 320, true, {}}};
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  int subscriptions = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.flash ? " flash chart" : " minute trend"));
    const STKPTR instrument = Instrument(0, c.code);
    TDynForm* trend = MakePage(instrument);
    ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
    ASSERT_TRUE(LayOutPage(trend, c.width, c.height));
    ASSERT_NO_FATAL_FAILURE(SubscribePage(++subscriptions));
    const QuoteRecord& quote = Table(0)->quotes[instrument.index];
    ASSERT_TRUE(Pump([&] { return quote.last != 0 && quote.prevClose != 0 && quote.high != 0; })) << "the quote";
    ASSERT_TRUE(MinutesShown(trend)) << "the server's minutes";
    // The side panel off (信息窗口), as in a cell that narrow: the title line shows the quote.
    if (trend->Panel1->Visible()) trend->N5Click(nullptr);
    main_.Pump();
    ASSERT_FALSE(trend->Panel1->Visible());
    if (c.flash) {
      trend->N16Click(nullptr);
      main_.Pump();
      ASSERT_TRUE(Pump([&] { return trend->progress == 100; }));
    }
    const auto paint = [&] {
      trend->RepaintChart(true);
      main_.Pump();
    };
    for (const std::string& fault : testsupport::TitleFaults(*trend, zuvo::trend::kTitleBand, paint, c.firstFields))
      ADD_FAILURE() << fault;
  }
}

// The colour most of the view's pixels on row y across the plot have, and how many have it.
std::pair<COLORREF, int> RowMajority(TDynForm& view, const RECT& plot, int y) {
  HDC dc = GetDC(view.Handle());
  std::map<COLORREF, int> counts;
  for (int x = plot.left + 1; x < plot.right - 1; ++x) ++counts[GetPixel(dc, x, y)];
  ReleaseDC(view.Handle(), dc);
  std::pair<COLORREF, int> most{0, 0};
  for (const auto& [colour, count] : counts)
    if (count > most.second) most = {colour, count};
  return most;
}

TEST_F(TrendCellButtonsEndToEnd, TheLeftButtonPutsTheCrosshairOnTheMinutesPrice) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100");
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  frame_->Show();
  ASSERT_TRUE(MinutesShown(trend)) << "the server's minutes";
  main_.Pump();
  const RECT plot = trend->multiTrend.PlotRect();
  const _TickData* day = trend->multiTrend.Day(0);
  const int last = day->PathCount() - 1;
  const TrendPlotPoint& newest = day->PricePath()[last];

  // The pointer rests in the plot well above or below the newest minute's price.
  const int pointerY = newest.y > (plot.top + plot.bottom) / 2 ? plot.top + 20 : plot.bottom - 20;
  ASSERT_GT(std::abs(pointerY - newest.y), 10);
  POINT screen{plot.left + 40, pointerY};
  ClientToScreen(trend->Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  main_.Pump();
  std::map<int, COLORREF> before;   // each plot row's colour before the click
  for (int y = plot.top; y < plot.bottom; ++y) before[y] = RowMajority(*trend, plot, y).first;

  // The view's own ⇦, the first icon of its strip of arrows.
  ASSERT_NE(trend->commandStrip, nullptr);
  ASSERT_EQ(trend->commandStrip->codes[0], 5) << "the strip's first icon is the left arrow";
  std::vector<std::string> drawn;
  struct Recorder {
    static void Record(void* context, HDC, int, int, const char* text, int count) {
      static_cast<std::vector<std::string>*>(context)->emplace_back(text, static_cast<std::size_t>(count));
    }
  };
  zuvo::platform::SetTextOutObserverForTest(&Recorder::Record, &drawn);
  SimulateMouse(trend->commandStrip->handle, WM_LBUTTONDOWN, 8, 7, MK_LBUTTON);
  SimulateMouse(trend->commandStrip->handle, WM_LBUTTONUP, 8, 7, 0);
  main_.Pump();
  zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr);

  ASSERT_TRUE(trend->crosshairOn) << "the button switched the cross-hair on";
  const int minute = trend->multiTrend.CursorPoint();
  ASSERT_GE(minute, 0);
  ASSERT_LE(minute, last);
  const TrendPlotPoint& point = day->PricePath()[minute];
  EXPECT_EQ(trend->crosshairX, point.x);
  EXPECT_EQ(trend->crosshairY, point.y) << "on the minute's price, not at the pointer's height " << pointerY;
  POINT pointer{};
  GetCursorPos(&pointer);
  ScreenToClient(trend->Handle(), &pointer);
  EXPECT_EQ(pointer.y, point.y) << "the pointer moved onto the minute's price";

  // Read back: the horizontal line runs across the plot on the minute's row, and on no other.
  const std::pair<COLORREF, int> row = RowMajority(*trend, plot, point.y);
  EXPECT_GT(row.second, (plot.right - plot.left) * 8 / 10) << "a line across the plot on row " << point.y;
  EXPECT_NE(row.first, before[point.y]) << "the minute's row took the line's colour";
  int linesElsewhere = 0;
  for (int y = plot.top; y < plot.bottom; ++y) linesElsewhere += y != point.y && RowMajority(*trend, plot, y).first != before[y] ? 1 : 0;
  EXPECT_EQ(linesElsewhere, 0) << "no line at the pointer's height " << pointerY << " or anywhere else";

  // The tag reads the minute's price itself.
  char price[32];
  std::snprintf(price, sizeof price, "%6.*f", static_cast<int>(day->Decimals()),
                static_cast<double>(point.rawPrice) / day->PriceDivisor());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string(price)), drawn.end()) << "the tag reads " << price;

  // A new picture on another scale (the price pane given a smaller share of the plot): the
  // cross-hair stays on the minute's price, the pointer with it.
  const int rowBefore = point.y;
  drawn.clear();
  zuvo::platform::SetTextOutObserverForTest(&Recorder::Record, &drawn);
  trend->multiTrend.SetPriceShare(trend->multiTrend.PriceShare() > 0.6f ? 0.5f : 0.7f);
  trend->RepaintChart(true);
  main_.Pump();
  zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr);
  const TrendPlotPoint& moved = trend->multiTrend.Day(0)->PricePath()[minute];
  ASSERT_NE(moved.y, rowBefore) << "the scale moved";
  EXPECT_EQ(trend->crosshairY, moved.y) << "still on the minute's price";
  GetCursorPos(&pointer);
  ScreenToClient(trend->Handle(), &pointer);
  EXPECT_EQ(pointer.y, moved.y);
  EXPECT_GT(RowMajority(*trend, plot, moved.y).second, (plot.right - plot.left) * 8 / 10) << "the line on the new row";
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string(price)), drawn.end()) << "the tag still reads " << price;

  // Once the mouse moves, the cross-hair is the mouse's again.
  SimulateMouse(trend->Handle(), WM_MOUSEMOVE, plot.left + 40, pointerY, 0);
  main_.Pump();
  EXPECT_EQ(trend->crosshairY, pointerY);
}

}  // namespace
