#include "trend/MultiTrend.h"

#include "core/GuardedAlloc.h"
#include "data/MarketTestUtil.h"
#include "support/TempInstall.h"
#include "trend/TrendChartLayout.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using trendtest::kWednesday;
using trendtest::Minutes;
using trendtest::StoredDay;
using trendtest::TrendMarkets;
using zuvo::trend::ChooseGrid;
using zuvo::trend::GridPlan;

namespace {

using trendtest::kBottom;
// A chart whose price pane (share 0.7) is 280 pixels: G0 = 3 and F = 4.
using trendtest::kChart;
using trendtest::kLabelWidth;
using trendtest::kLeft;
using trendtest::kRight;
using trendtest::kVertical;

class MultiTrendTest : public ::testing::Test {
 protected:
  // Today's day of the instrument with these minute prices; the quote's previous close and last
  // price as given.
  TrendUpdate ShowToday(CMultiTrend& chart, const TrendViewAttrs& attrs, const std::vector<std::uint32_t>& prices,
                        std::uint32_t previousClose, float volume = 100) {
    QuoteRecord& quote = markets.QuoteOf(attrs);
    quote.prevClose = previousClose;
    quote.last = prices.empty() ? previousClose : prices.back();
    records = Minutes(prices, volume);
    return chart.UpdateToday(records.data(), static_cast<int>(records.size()), attrs);
  }
  bool LayOut(CMultiTrend& chart, const TrendViewAttrs& attrs, RECT bounds = kChart) {
    chart.SetBounds(bounds);
    return chart.Layout(attrs, kLeft, kRight, kVertical, kLabelWidth, kBottom);
  }
  static std::vector<float> GridValues(const _TickData& day) {
    std::vector<float> values;
    for (int i = 0; i < day.PriceGridCount(); ++i) values.push_back(day.PriceGrid()[i].value);
    return values;
  }

  TrendMarkets markets;
  std::vector<TodayMinuteRecord> records;
};

TEST(ChooseGridTest, HalfCountsAndSteps) {
  struct Case {
    std::int64_t halfRange;
    int g0;
    int f;
    GridPlan plan;
  };
  const Case cases[] = {
      {12, 3, 5, {3, 4}},    // I exceeds G = 5; c = 3 divides 12: 3 intervals of 4 units
      {7, 3, 5, {0, 0}},     // prime: no c in 3..5 divides it, proportional grid
      {12, 4, 5, {4, 3}},
      {2, 3, 4, {4, 1}},     // a narrow range: one unit a line, G = 4 lines each side
      {5, 3, 5, {5, 1}},
      {0, 1, 1, {1, 1}},     // a flat range
      {30, 12, 20, {15, 2}}, // G is at most F, or G0 when that is larger
      {40, 40, 50, {0, 0}},  // both cut to the 29 the tables hold
      {58, 40, 50, {29, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.halfRange) + " " + std::to_string(c.g0) + ".." + std::to_string(c.f));
    EXPECT_EQ(ChooseGrid(c.halfRange, c.g0, c.f), c.plan);
  }
  // F = 5 needs a price pane of at least 315 pixels, where G0 is already 4.
  EXPECT_EQ(zuvo::trend::HalfCountFor35Pixels(280), 4);
  EXPECT_EQ(zuvo::trend::HalfCountFor45Pixels(280), 3);
  EXPECT_EQ(zuvo::trend::HalfCountFor35Pixels(315), 5);
  EXPECT_EQ(zuvo::trend::HalfCountFor45Pixels(315), 4);
  EXPECT_EQ(zuvo::trend::HalfCountFor35Pixels(-50), 1);
}

TEST_F(MultiTrendTest, PriceRangeAroundTheReference) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> prices;
    std::uint32_t previousClose;
    std::uint32_t flags;
    std::uint32_t bottom;
    std::uint32_t top;
    std::uint32_t reference;
  };
  const Case cases[] = {
      {"symmetric around the previous close", {1000, 990, 1030, 1010}, 1000, 0, 970, 1030, 1000},
      {"the only price is the previous close: +/-10 %", {1000}, 1000, 0, 900, 1100, 1000},
      {"narrower than 0.01 %: +/-0.01 %", {1000000, 1000050}, 1000000, 0, 999900, 1000100, 1000000},
      {"centred on the day's range", {990, 1030}, 1000, kPropertyCentreOnRange, 990, 1030, 1010},
      {"no previous close: the middle of the range", {990, 1030}, 0, 0, 990, 1030, 1010},
      {"far above a low previous close: cut at zero", {300, 310}, 100, 0, 0, 310, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMultiTrend chart;
    const TrendViewAttrs attrs = TrendMarkets::Attrs(0, 0, c.flags);
    ASSERT_EQ(ShowToday(chart, attrs, c.prices, c.previousClose).result, TrendUpdateResult::kNeedsLayout);
    ASSERT_TRUE(LayOut(chart, attrs));
    EXPECT_EQ(chart.PriceBottom(), c.bottom);
    EXPECT_EQ(chart.PriceTop(), c.top);
    EXPECT_EQ(chart.Reference(), c.reference);
    // The grid spans every price of the day.
    const _TickData& day = *chart.Day(0);
    EXPECT_GE(day.PriceGrid()[0].value, c.top);
    EXPECT_LE(day.PriceGrid()[day.PriceGridCount() - 1].value, c.bottom);
  }
}

TEST_F(MultiTrendTest, EmptyDayCentresOnThePreviousCloseOrAShownHundred) {
  CMultiTrend chart;
  markets.QuoteOf(markets.Share()).prevClose = 1000;
  markets.QuoteOf(markets.Share()).last = 0;   // not traded today
  records = Minutes({1000, 1001});
  ASSERT_EQ(chart.UpdateToday(records.data(), 2, markets.Share()).result, TrendUpdateResult::kNeedsLayout);
  EXPECT_EQ(chart.Day(0)->PointCount(), 0) << "no trade today: an empty day";
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  EXPECT_EQ(chart.PriceBottom(), 900u);
  EXPECT_EQ(chart.PriceTop(), 1100u);
  EXPECT_EQ(chart.Day(0)->PricePath(), nullptr);
  EXPECT_GE(chart.Day(0)->PriceGridCount(), 3);

  markets.QuoteOf(markets.Share()).prevClose = 0;
  CMultiTrend nothing;
  nothing.UpdateToday(nullptr, 0, markets.Share());
  ASSERT_TRUE(LayOut(nothing, markets.Share()));
  EXPECT_EQ(nothing.Reference(), 100u * 100) << "a shown price of 100";
}

TEST_F(MultiTrendTest, GridStepsFromTheHalfRange) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> prices;
    int halfCount;
    int step;
    std::vector<float> values;   // empty: not checked
  };
  const Case cases[] = {
      {"I = 12 with G0 = 3: 3 intervals of 4 units", {1000, 988}, 3, 4, {1012, 1008, 1004, 1000, 996, 992, 988}},
      {"I = 7, prime: proportional", {1000, 993}, 0, 0, {}},
      {"I = 2: a unit a line, G lines each side", {1000, 998}, 4, 1, {1004, 1003, 1002, 1001, 1000, 999, 998, 997, 996}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMultiTrend chart;
    ShowToday(chart, markets.Share(), c.prices, 1000);
    ASSERT_TRUE(LayOut(chart, markets.Share()));
    EXPECT_EQ(chart.HalfGridCount(), c.halfCount);
    EXPECT_EQ(chart.GridStep(), c.step);
    if (!c.values.empty()) {
      EXPECT_EQ(GridValues(*chart.Day(0)), c.values);
    }
    if (c.halfCount == 0) {
      EXPECT_EQ(chart.Day(0)->PriceGridCount(), 2 * (280 / 60) + 1);
    }
  }
}

TEST_F(MultiTrendTest, VolumeTopIsAWholeMultipleOfTheGrid) {
  struct Case {
    const char* name;
    TrendViewAttrs attrs;
    float volume;
    float top;
  };
  // The volume plot is 102 pixels: 2 intervals.
  const Case cases[] = {
      {"shares under the grid count: hundreds", markets.Share(), 1, 200},
      {"an index: hundreds", markets.Index(), 1, 200},
      {"futures under the grid count", markets.Future(), 1, 2},
      {"rounded up", markets.Share(), 101, 102},
      {"already a multiple", markets.Future(), 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMultiTrend chart;
    ShowToday(chart, c.attrs, {1000, 1001}, 1000, c.volume);
    ASSERT_TRUE(LayOut(chart, c.attrs));
    EXPECT_EQ(chart.VolumeTop(), c.top);
  }
  // An index category counts in hundreds in any market.
  markets.futures->record.categories[0].noDepth = 1;
  CMultiTrend chart;
  ShowToday(chart, markets.Future(), {1000, 1001}, 1000, 1);
  ASSERT_TRUE(LayOut(chart, markets.Future()));
  EXPECT_EQ(chart.VolumeTop(), 200);
}

TEST_F(MultiTrendTest, TenDaysShareTheWidthAndShowOnlyTheirBorders) {
  CMultiTrend chart;
  ShowToday(chart, markets.Share(), trendtest::Wander(1000, 100), 1000);
  const auto stored = StoredDay(1000, 241);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(chart.AddHistoryDay(stored.data(), 241, markets.Share()));
  EXPECT_FALSE(chart.AddHistoryDay(stored.data(), 241, markets.Share())) << "ten days at most";
  ASSERT_EQ(chart.DayCount(), 10);
  ASSERT_TRUE(LayOut(chart, markets.Share(), {0, 0, 1010, 452}));

  const std::vector<PriceBar>& panels = chart.Panels();
  ASSERT_EQ(panels.size(), 10u);
  EXPECT_EQ(panels[0].left, 1);
  EXPECT_EQ(panels[0].right, kLeft + 90);
  for (int a = 1; a < 9; ++a) {
    EXPECT_EQ(panels[a].left, kLeft + 90 * a + 1);
    EXPECT_EQ(panels[a].right, kLeft + 90 * (a + 1));
  }
  EXPECT_EQ(panels[9].right, 1010);
  EXPECT_EQ(chart.Day(0)->DayPosition(), kDayFirst);
  EXPECT_EQ(chart.Day(4)->DayPosition(), kDayMiddle);
  EXPECT_EQ(chart.Day(9)->DayPosition(), kDayLast);
  for (int a = 0; a < 10; ++a) {
    SCOPED_TRACE(a);
    const _TickData& day = *chart.Day(a);
    ASSERT_GE(day.TimeLineCount(), 2);
    for (int i = 0; i < day.TimeLineCount(); ++i)
      EXPECT_EQ(day.TimeLines()[i].visible, i == 0 || i == day.TimeLineCount() - 1 ? 1 : 0);
    EXPECT_EQ(day.Bounds().left, panels[a].left);
  }
}

TEST_F(MultiTrendTest, RecalledNewestDayIsNotOverwrittenByLiveData) {
  CMultiTrend chart;
  const auto stored = StoredDay(1000, 50);
  ASSERT_TRUE(chart.AddHistoryDay(stored.data(), 50, markets.Share()));
  chart.Day(0)->SetDate(MakePackedTime(2024, 3, 11));
  EXPECT_EQ(ShowToday(chart, markets.Share(), {2000, 2001}, 2000).result, TrendUpdateResult::kUnchanged);
  EXPECT_EQ(chart.DayCount(), 1);
  EXPECT_EQ(chart.Day(0)->PointCount(), 50);
  EXPECT_EQ(chart.Day(0)->Points()[0].price, 1000u);
  EXPECT_EQ(chart.Day(0)->Date(), MakePackedTime(2024, 3, 11));
}

TEST_F(MultiTrendTest, EmptyChartAnswersWithoutDays) {
  CMultiTrend chart;
  EXPECT_EQ(chart.PriceAtY(100), -1);
  EXPECT_EQ(chart.VolumeAtY(100), -1);
  EXPECT_EQ(chart.SeparatorY(), 0);
  EXPECT_EQ(chart.PriceShare(), 0.7f);
  EXPECT_EQ(chart.PointAt(100), nullptr);
  EXPECT_EQ(chart.AverageAt(100), 0);
  int x = -5;
  EXPECT_EQ(chart.NextPoint(&x), nullptr);
  EXPECT_EQ(chart.PrevPoint(&x), nullptr);
  EXPECT_TRUE(LayOut(chart, markets.Share()));
  chart.DropOldest();
  chart.KeepNewest();
}

TEST_F(MultiTrendTest, CursorStepsAcrossDayBorders) {
  CMultiTrend chart;
  ShowToday(chart, markets.Share(), {1000, 1001, 1002}, 1000);
  const auto stored = StoredDay(1000, 5);
  ASSERT_TRUE(chart.AddHistoryDay(stored.data(), 5, markets.Share()));   // the middle day, emptied below
  ASSERT_TRUE(chart.AddHistoryDay(stored.data(), 5, markets.Share()));
  chart.Day(1)->SetPointCount(0);
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  const TrendPlotPoint* oldest = chart.Day(0)->PricePath();
  const TrendPlotPoint* today = chart.Day(2)->PricePath();
  ASSERT_NE(oldest, nullptr);
  ASSERT_NE(today, nullptr);

  chart.SetCursorAt(oldest[4].x);
  EXPECT_EQ(chart.CursorDay(), 0);
  EXPECT_EQ(chart.CursorPoint(), 4);
  int x = 0;
  EXPECT_EQ(chart.NextPoint(&x), &today[0]) << "the empty day is passed over";
  EXPECT_EQ(x, today[0].x);
  EXPECT_EQ(chart.CursorDay(), 2);
  EXPECT_EQ(chart.PrevPoint(&x), &oldest[4]);
  EXPECT_EQ(x, oldest[4].x);

  chart.SetCursor(0, 0, 0);
  EXPECT_EQ(chart.PrevPoint(&x), &oldest[0]) << "the very first minute stays";
  chart.SetCursor(2, 2, 0);
  EXPECT_EQ(chart.NextPoint(&x), &today[2]) << "the very last minute stays";
  EXPECT_EQ(chart.CursorX(), today[2].x);

  chart.SetCursor(7, 0, 123);
  EXPECT_EQ(chart.NextPoint(&x), nullptr);
  EXPECT_EQ(x, 123);
  chart.SetCursor(-1, 0, 45);
  EXPECT_EQ(chart.PrevPoint(&x), nullptr);
  EXPECT_EQ(x, 45);
}

TEST_F(MultiTrendTest, HitTestFindsTheMinuteAndItsAverage) {
  CMultiTrend chart;
  ShowToday(chart, markets.Share(), {1000, 1010, 1020}, 1000);
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  const TrendPlotPoint* path = chart.Day(0)->PricePath();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(chart.PointAt(path[1].x), &path[1]);
  EXPECT_EQ(chart.PointAt(path[1].x + 1), &path[2]) << "right of a minute belongs to the next";
  EXPECT_EQ(chart.PointAt(path[0].x - 1), nullptr);
  EXPECT_EQ(chart.PointAt(path[2].x + 1), nullptr);
  EXPECT_FLOAT_EQ(chart.AverageAt(path[1].x), 1005.0f);
  EXPECT_EQ(chart.AverageAt(path[2].x + 1), 0);
  const RECT plot = chart.PlotRect();
  EXPECT_EQ(plot.left, kLeft);
  EXPECT_EQ(plot.top, 2 * kVertical);
  EXPECT_EQ(plot.right, 800 - kRight);
  EXPECT_EQ(plot.bottom, 452 - kBottom);
  EXPECT_EQ(chart.SeparatorY(), chart.Day(0)->SeparatorY());
  EXPECT_EQ(chart.PriceAtY(chart.Day(0)->PriceGrid()[0].y1), chart.Day(0)->PriceGrid()[0].value);
}

TEST_F(MultiTrendTest, SingleRecalledDayTakesItsDayBar) {
  std::vector<ChartBar> bars(2);
  bars[0].time = MakePackedTime(2024, 3, 12);
  bars[0].close = 1000;
  bars[1].time = MakePackedTime(2024, 3, 13);
  bars[1].low = 980;
  bars[1].high = 1050;
  bars[1].close = 1010;
  testsupport::WriteBytes(markets.install.data() / "SH" / "day" / "600000.day", markettest::Bytes(bars));

  CMultiTrend chart;
  const std::vector<TrendDayMinute> stored = StoredDay(1000, 20);   // 1000..1009
  ASSERT_TRUE(chart.AddHistoryDay(stored.data(), 20, markets.Share()));
  chart.Day(0)->SetDate(MakePackedTime(2024, 3, 13));
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  EXPECT_EQ(chart.Reference(), 1000u) << "the close of the bar before the day";
  EXPECT_EQ(chart.PriceBottom(), 950u);
  EXPECT_EQ(chart.PriceTop(), 1050u);

  chart.Day(0)->SetDate(MakePackedTime(2024, 3, 8));   // no bar: the day's first minute
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  EXPECT_EQ(chart.Reference(), 1000u);
  EXPECT_EQ(chart.PriceTop(), 1009u);
}

TEST_F(MultiTrendTest, TodayIsTheLatestTradingDay) {
  struct Case {
    const char* name;
    PackedTime clock;
    PackedTime tradingDate;
    PackedTime date;
    int points;
  };
  const Case cases[] = {
      {"a trading day", kWednesday, kWednesday, kWednesday, 2},
      {"Saturday shows Friday", MakePackedTime(2024, 3, 16), MakePackedTime(2024, 3, 15), MakePackedTime(2024, 3, 15), 2},
      {"Monday before the day change shows Friday", MakePackedTime(2024, 3, 18), MakePackedTime(2024, 3, 17),
       MakePackedTime(2024, 3, 15), 2},
      {"no clock: an empty chart", 0, 0, 0, 0},
      {"a damaged clock: an empty chart", MakePackedTime(2024, 13, 40), kWednesday, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TMarketData* table : {markets.stock}) {
      table->now = c.clock | (c.clock != 0 ? MakePackedTime(0, 0, 0, 10, 0) : 0);
      for (PackedTime& date : table->tradingDate) date = c.tradingDate;
    }
    CMultiTrend chart;
    ShowToday(chart, markets.Share(), {1000, 1001}, 1000);
    EXPECT_EQ(chart.Day(0)->Date(), c.date);
    EXPECT_EQ(chart.Day(0)->PointCount(), c.points);
    EXPECT_TRUE(LayOut(chart, markets.Share()));
  }
}

TEST_F(MultiTrendTest, OutOfMemoryIsAResultAndChangesNothing) {
  CMultiTrend chart;
  {
    ScopedGuardedAllocLimit noMemory(0);
    EXPECT_EQ(ShowToday(chart, markets.Share(), {1000}, 1000).result, TrendUpdateResult::kOutOfMemory);
    EXPECT_EQ(chart.DayCount(), 0);
  }
  ShowToday(chart, markets.Share(), {1000, 1001}, 1000);
  ASSERT_TRUE(LayOut(chart, markets.Share()));
  const auto stored = StoredDay(1000, 10);
  ScopedGuardedAllocLimit noMemory(0);
  EXPECT_FALSE(chart.AddHistoryDay(stored.data(), 10, markets.Share()));
  EXPECT_EQ(chart.DayCount(), 1);
  EXPECT_TRUE(LayOut(chart, markets.Share())) << "the laid-out day needs nothing more";
}

}  // namespace
