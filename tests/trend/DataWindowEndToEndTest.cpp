// The trend view's data window against the local quote server over loopback: the cross-hair is
// switched on with a double click and walked over every minute (or trade) of the served day by
// the real mouse path, and at each point every text of the window must show whole inside it
// (the date's eight digits, an index's amounts, a futures contract's volumes and open
// interest), and the window must never lie over the point being read.
#include "trend/TrendServerFixture.h"

#include "chart/Dview.h"
#include "data/MarketData.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "shell/ViewSurfaces.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

struct DataWindowCase {
  const char* name;
  int market;
  const char* code;
  bool flash;
};

void PrintTo(const DataWindowCase& c, std::ostream* out) { *out << c.name; }

class DataWindowEndToEnd : public trendservertest::TrendServerTest,
                           public testing::WithParamInterface<DataWindowCase> {};

// Every label of the data window: its caption inside the window's width, as measured in the
// label's font; the date whole. Returns the texts read, for the messages.
std::string CheckWholeTexts(const TDynForm& view) {
  std::string read;
  TPanel* window = view.WatchPage;
  for (int i = 0; i < window->ControlCount(); ++i) {
    auto* label = dynamic_cast<TLabel*>(window->Controls(i));
    if (label == nullptr || !label->Visible() || label->Caption().empty()) continue;
    read += "[" + label->Caption() + "]";
    const int right = label->Left() + zuvo::chart::CaptionWidth(label);
    EXPECT_LE(right, window->Width()) << "cut: " << label->Caption();
  }
  const std::string date = view.Label6->Caption();
  if (date != "------") {
    EXPECT_EQ(date.size(), 8u) << "the date as yyyymmdd: " << date;
  }
  return read;
}

TEST_P(DataWindowEndToEnd, EveryTextShowsWholeAndTheWindowLeavesThePointerFree) {
  const DataWindowCase c = GetParam();
  const auto [trend, instrument] = StartWithTrendPage(c.market, c.code);
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  frame_->Show();
  ASSERT_TRUE(Pump([&] {
    const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
    return day != nullptr && day->PointCount() > 30;
  })) << "the server's minutes of the morning";
  if (c.flash) {
    trend->N16Click(nullptr);
    ASSERT_TRUE(IsFlashChart(*trend));
    ASSERT_TRUE(Pump([&] {
      trend->RepaintChart(true);
      return trend->flash.TradeCount() > 30;
    })) << "the server's trades";
  }
  main_.Pump();
  const RECT plot = c.flash ? trend->flash.PlotRect() : trend->multiTrend.PlotRect();
  ASSERT_GT(plot.right - plot.left, 100);
  const int y = plot.top + (plot.bottom - plot.top) / 3;
  HWND window = trend->Handle();

  SimulateMouse(window, WM_MOUSEMOVE, plot.left + 5, y, 0);
  SimulateMouse(window, WM_LBUTTONDOWN, plot.left + 5, y, MK_LBUTTON);
  SimulateMouse(window, WM_LBUTTONUP, plot.left + 5, y, 0);
  SimulateMouse(window, WM_LBUTTONDBLCLK, plot.left + 5, y, MK_LBUTTON);
  SimulateMouse(window, WM_LBUTTONUP, plot.left + 5, y, 0);
  main_.Pump();
  ASSERT_TRUE(trend->crosshairOn) << "the double click switched the cross-hair on";

  int points = 0;
  for (int x = plot.left + 1; x <= plot.right; x += 2) {
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    TPanel* data = trend->WatchPage;
    ASSERT_TRUE(data->Visible());
    if (trend->Label6->Caption() == "------") continue;
    ++points;
    SCOPED_TRACE("x " + std::to_string(x) + " " + CheckWholeTexts(*trend));
    EXPECT_TRUE(x < data->Left() || x >= data->Left() + data->Width()) << "the window hides the point read";
    EXPECT_GE(data->Left(), trend->viewRect.left);
    EXPECT_LE(data->Left() + data->Width(), trend->viewRect.right);
    if (HasFailure()) return;
  }
  EXPECT_GT(points, 30) << "the walk read the day's points";
}

INSTANTIATE_TEST_SUITE_P(
    ServedDays, DataWindowEndToEnd,
    testing::Values(DataWindowCase{"AShareMinutes", 0, "600100", false},
                    DataWindowCase{"AShareTrades", 0, "600100", true},
                    DataWindowCase{"IndexMinutes", 0, "000001", false},
                    DataWindowCase{"FuturesMinutes", 2, "CU2409", false},
                    DataWindowCase{"FuturesTrades", 2, "CU2409", true}),
    [](const testing::TestParamInfo<DataWindowCase>& info) { return std::string(info.param.name); });

}  // namespace
