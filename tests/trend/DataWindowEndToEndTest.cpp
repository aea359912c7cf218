// The trend view's data window against the local quote server over loopback: the cross-hair is
// switched on with a double click and walked over every minute (or trade) of the served day by
// the real mouse path, and at each point every text of the window must show whole inside it
// (the date's eight digits, an index's amounts, a futures contract's volumes and open
// interest), with as much clear space right of its widest text as left of its texts; the window
// must never lie over the point being read, nor over the title rows above the plot. The double
// click alone (the pointer held still after it) shows the cross-hair and the window.
#include "trend/TrendServerFixture.h"

#include "chart/Dview.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "shell/ViewSurfaces.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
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
                           public testing::WithParamInterface<DataWindowCase> {
 protected:
  // Distinct colours, so that the window's pixels tell ink from background.
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    trendservertest::TrendServerTest::SetUp();
  }
  void TearDown() override {
    trendservertest::TrendServerTest::TearDown();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }

 private:
  COLORREF savedColors_[kColorCount] = {};
};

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

// The columns of the data window's pixels between its border and the ink of a label's text:
// the clear columns left of the text (from the border) and right of it (to the border).
struct Clearance {
  int left;
  int right;
};

Clearance LabelClearance(TPanel* window, TLabel* label) {
  HDC dc = GetDC(window->Handle());
  const COLORREF background = GetPixel(dc, 1, 1);
  int first = -1;
  int last = -1;
  for (int x = 1; x < window->Width() - 1; ++x) {
    for (int y = label->Top(); y < label->Top() + label->Height() && y < window->Height() - 1; ++y) {
      if (GetPixel(dc, x, y) == background) continue;
      if (first < 0) first = x;
      last = x;
      break;
    }
  }
  ReleaseDC(window->Handle(), dc);
  if (first < 0) return {-1, -1};
  // Column 0 and column width - 1 are the border.
  return {first - 1, window->Width() - 2 - last};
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
  EXPECT_TRUE(trend->WatchPage->Visible()) << "the double click shows the data window before the pointer moves";
  EXPECT_NE(trend->Label6->Caption(), "") << "the window reads the point under the double click";

  int points = 0;
  int widestX = -1;
  int widestWindow = 0;
  for (int x = plot.left + 1; x <= plot.right; x += 2) {
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    TPanel* data = trend->WatchPage;
    ASSERT_TRUE(data->Visible());
    if (trend->Label6->Caption() == "------") continue;
    ++points;
    if (data->Width() > widestWindow) {
      widestWindow = data->Width();
      widestX = x;
    }
    SCOPED_TRACE("x " + std::to_string(x) + " " + CheckWholeTexts(*trend));
    EXPECT_TRUE(x < data->Left() || x >= data->Left() + data->Width()) << "the window hides the point read";
    EXPECT_GE(data->Left(), trend->viewRect.left);
    EXPECT_LE(data->Left() + data->Width(), trend->viewRect.right);
    EXPECT_GT(data->Top(), plot.top) << "the window lies over the title rows";
    EXPECT_LE(data->Top() + data->Height(), trend->viewRect.bottom);
    if (HasFailure()) return;
  }
  EXPECT_GT(points, 30) << "the walk read the day's points";

  // The texts of the point with the widest window as painted: the widest keeps as much clear
  // space at the right as at its left.
  SimulateMouse(window, WM_MOUSEMOVE, widestX, y, 0);
  main_.Pump();
  TPanel* data = trend->WatchPage;
  // A whole market's index turns over amounts of thirteen digits in a minute: the window fits
  // such a text too, with its last digit clear of the border.
  TLabel* last = c.flash ? trend->Label10 : trend->Label12;
  last->SetCaption(std::string("1301262328356"));
  trend->FitWatchPage(widestX);
  main_.Pump();
  ASSERT_TRUE(data->HandleAllocated());
  data->Repaint();
  main_.Pump();
  int widest = 0;
  TLabel* widestLabel = nullptr;
  for (int i = 0; i < data->ControlCount(); ++i) {
    auto* label = dynamic_cast<TLabel*>(data->Controls(i));
    if (label == nullptr || !label->Visible() || label->Caption().empty()) continue;
    if (zuvo::chart::CaptionWidth(label) > widest) {
      widest = zuvo::chart::CaptionWidth(label);
      widestLabel = label;
    }
  }
  ASSERT_NE(widestLabel, nullptr);
  ASSERT_EQ(widestLabel, last);
  const Clearance clear = LabelClearance(data, widestLabel);
  ASSERT_GE(clear.left, 0) << "the text is painted";
  EXPECT_GE(clear.right, clear.left) << "[" << widestLabel->Caption() << "] clear at the right " << clear.right
                                     << ", at the left " << clear.left << ", window " << data->Width();
}

// 金额 of a minute as the trader reads it with the cross-hair: the minute's own amount as the
// served minute records carry it (the day's running amount less the minute before's), for an
// index, whose level is no price, as for a share, whose minute trades at more than its last
// price. Reckoned as volume x price x 100, an index's minute reads hundreds of times too much.
// Amounts read in 万 and 亿 as in the K-line's data window.
class DataWindowAmountEndToEnd : public trendservertest::TrendServerTest,
                                 public testing::WithParamInterface<const char*> {};

TEST_P(DataWindowAmountEndToEnd, TheAmountRowShowsEachMinutesOwnAmount) {
  const auto [trend, instrument] = StartWithTrendPage(0, GetParam());
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  frame_->Show();
  ASSERT_TRUE(Pump([&] {
    const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
    return day != nullptr && day->PointCount() > 30;
  })) << "the server's minutes of the morning";
  main_.Pump();
  const RECT plot = trend->multiTrend.PlotRect();
  const int y = plot.top + (plot.bottom - plot.top) / 3;
  HWND window = trend->Handle();
  SimulateMouse(window, WM_MOUSEMOVE, plot.left + 5, y, 0);
  SimulateMouse(window, WM_LBUTTONDBLCLK, plot.left + 5, y, MK_LBUTTON);
  SimulateMouse(window, WM_LBUTTONUP, plot.left + 5, y, 0);
  main_.Pump();
  ASSERT_TRUE(trend->crosshairOn);
  EXPECT_EQ(trend->Label11->Caption(), "金额");

  TodayMinuteRecord* records = nullptr;
  int count = 0;
  CDataAgent::GetRecords(trend->minutesSeries, &records, &count);
  ASSERT_GT(count, 30);
  const _TickData* today = trend->multiTrend.Day(trend->multiTrend.DayCount() - 1);
  int checked = 0;
  int inUnits = 0;
  for (int x = plot.left + 1; x <= plot.right; x += 3) {
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    main_.Pump();
    const TrendPlotPoint* point = trend->multiTrend.PointAt(x);
    if (point == nullptr || today->PricePath() == nullptr) continue;
    const std::ptrdiff_t k = point - today->PricePath();
    if (k < 0 || k >= count) continue;
    const float amount = k > 0 ? records[k].cumAmount - records[k - 1].cumAmount : records[k].cumAmount;
    EXPECT_EQ(trend->Label12->Caption(), zuvo::chart::DataWindowAmount(amount)) << "minute " << k << " at x " << x;
    if (HasFailure()) return;
    ++checked;
    const std::string shown = trend->Label12->Caption();
    if (shown.find("万") != std::string::npos || shown.find("亿") != std::string::npos) ++inUnits;
  }
  EXPECT_GT(checked, 30) << "the walk read the day's minutes";
  EXPECT_GT(inUnits, 0) << "the served minutes' amounts reach 万";
}

INSTANTIATE_TEST_SUITE_P(ServedMinutes, DataWindowAmountEndToEnd, testing::Values("000001", "600100"));

INSTANTIATE_TEST_SUITE_P(
    ServedDays, DataWindowEndToEnd,
    testing::Values(DataWindowCase{"AShareMinutes", 0, "600100", false},
                    DataWindowCase{"AShareTrades", 0, "600100", true},
                    DataWindowCase{"IndexMinutes", 0, "000001", false},
                    DataWindowCase{"FuturesMinutes", 2, "CU2409", false},
                    DataWindowCase{"FuturesTrades", 2, "CU2409", true}),
    [](const testing::TestParamInfo<DataWindowCase>& info) { return std::string(info.param.name); });

}  // namespace
