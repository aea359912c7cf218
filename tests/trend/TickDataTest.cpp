#include "trend/TickData.h"

#include "core/GuardedAlloc.h"
#include "trend/TrendChartLayout.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using trendtest::Minutes;
using trendtest::StoredDay;
using trendtest::TrendMarkets;

namespace {

using trendtest::kBottom;
using trendtest::kLabelWidth;
using trendtest::kLeft;
using trendtest::kRight;
using trendtest::kVertical;

// The scale of a day around 1000 (U = 1): 980..1020, proportional grid.
TrendDayScale Around1000(float volumeTop = 200) {
  TrendDayScale scale;
  scale.priceTop = 1020;
  scale.priceBottom = 980;
  scale.reference = 1000;
  scale.volumeTop = volumeTop;
  scale.openInterestTop = 2000;
  scale.openInterestBottom = 1000;
  return scale;
}

// Lays the day out over (0, 0, width, height) with the margins above.
bool LayOut(_TickData& day, const TrendViewAttrs& attrs, int height, float share = 0.7f, int halfCount = 0,
            int width = 510, TrendDayScale scale = Around1000()) {
  day.SetMargins(kLeft, kRight, kVertical, kLabelWidth, kBottom);
  day.SetBounds({0, 0, width, height});
  day.SetScale(scale);
  return day.Layout(attrs, share, halfCount);
}

std::vector<std::string> LabelTexts(const _TickData& day, bool visibleOnly = false) {
  std::vector<std::string> texts;
  for (int i = 0; i < day.TimeLabelCount(); ++i)
    if (!visibleOnly || day.TimeLabels()[i].visible) texts.emplace_back(day.TimeLabels()[i].text);
  return texts;
}

class TickDataTest : public ::testing::Test {
 protected:
  TrendMarkets markets;
};

TEST(PriceScaleUnitTest, StepsOfTheLastShownDecimal) {
  struct Case {
    std::uint32_t divisor;
    unsigned decimals;
    std::uint32_t unit;
  };
  const Case cases[] = {
      {1000, 2, 10}, {100, 2, 1}, {1, 2, 1}, {10000, 4, 1}, {100, 0, 100},
      {0, 2, 1},         // a damaged divisor
      {4000000000u, 0, 1000000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.divisor) + "/" + std::to_string(c.decimals));
    EXPECT_EQ(PriceScaleUnit(c.divisor, c.decimals), c.unit);
  }
  EXPECT_EQ(PriceScaleUnit(nullptr), 1u);
}

TEST_F(TickDataTest, BuildTrendPointsDifferencesVolumeAndStockAmounts) {
  const auto records = Minutes({1000, 1001, 1002}, 100, 1000);
  std::vector<TrendDayMinute> points(3);
  ASSERT_EQ(BuildTrendPoints(0, records.data(), 3, points.data()), 3);
  EXPECT_EQ(points[0].volume, 100);      // the first keeps its cumulative value
  EXPECT_EQ(points[2].volume, 100);
  EXPECT_EQ(points[2].amount, 1000);     // kind 1: the amount of the minute
  EXPECT_EQ(points[1].price, 1001u);

  ASSERT_EQ(BuildTrendPoints(1, records.data(), 3, points.data()), 3);
  EXPECT_EQ(points[2].amount, 3000);     // futures: the open interest as it stands

  EXPECT_EQ(BuildTrendPoints(0, records.data(), 0, points.data()), 0);
  EXPECT_EQ(BuildTrendPoints(0, nullptr, 3, points.data()), 0);
}

TEST_F(TickDataTest, DamagedQuantitiesReadAsZero) {
  auto records = Minutes({1000, 1001, 1002, 1003}, 100, 1000);
  records[1].cumVolume = std::numeric_limits<float>::quiet_NaN();
  records[2].cumVolume = 50;                                    // stepped back
  records[3].cumAmount = std::numeric_limits<float>::infinity();
  std::vector<TrendDayMinute> points(4);
  BuildTrendPoints(0, records.data(), 4, points.data());
  for (const TrendDayMinute& p : points) {
    EXPECT_TRUE(std::isfinite(p.volume) && p.volume >= 0);
    EXPECT_TRUE(std::isfinite(p.amount) && p.amount >= 0);
  }
  EXPECT_EQ(points[2].volume, 0);
  EXPECT_EQ(points[3].amount, 0);

  auto stored = StoredDay(1000, 5);
  stored[0].volume = -4;
  stored[1].volume = std::numeric_limits<float>::infinity();
  stored[2].amount = std::numeric_limits<float>::quiet_NaN();
  _TickData day;
  ASSERT_TRUE(day.LoadDayPoints(stored.data(), 5, markets.Future()));
  EXPECT_EQ(day.Points()[0].volume, 0);
  EXPECT_EQ(day.Points()[1].volume, 0);
  EXPECT_EQ(day.Points()[2].amount, 0);
  EXPECT_TRUE(LayOut(day, markets.Future(), 400));
}

TEST_F(TickDataTest, InputLongerThanTheDayIsCut) {
  struct Case {
    const char* name;
    TrendViewAttrs attrs;
    int slots;
  };
  const Case cases[] = {{"two sessions", markets.Share(), 241}, {"all day", markets.Currency(), 1441}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = StoredDay(1000, 1500);
    _TickData day;
    ASSERT_TRUE(day.LoadDayPoints(stored.data(), 1500, c.attrs));
    EXPECT_EQ(day.PointCount(), c.slots);
    EXPECT_EQ(day.SlotCount(), static_cast<std::uint32_t>(c.slots));
    const auto records = Minutes(trendtest::Wander(1000, 1500));
    ASSERT_TRUE(day.LoadMinutes(records.data(), 1500, c.attrs));
    EXPECT_EQ(day.PointCount(), c.slots);
    ASSERT_TRUE(LayOut(day, c.attrs, 400));
    EXPECT_EQ(day.PathCount(), c.slots);
  }
  _TickData day;
  day.SetPointCount(5);
  EXPECT_EQ(day.PointCount(), 0) << "no buffer: nothing to count";
}

// The edge cases of a day's layout, one row each.
TEST_F(TickDataTest, LayoutEdgeCases) {
  struct Case {
    const char* name;
    int height;
    float share;
    int halfCount;
    std::vector<std::uint32_t> prices;
    float volume;
    std::function<void(const _TickData&)> check;
  };
  // With share 1.0 the price plot is height - 2 x 18 - 16 pixels high.
  const Case cases[] = {
      {"H 100 gives 3 lines", 152, 1.0f, 0, {1000}, 10,
       [](const _TickData& d) {
         ASSERT_EQ(d.PriceGridCount(), 3);
         EXPECT_EQ(d.PriceGrid()[0].relation, kGridAboveReference);
         EXPECT_EQ(d.PriceGrid()[1].relation, kGridReference);
         EXPECT_EQ(d.PriceGrid()[2].relation, kGridBelowReference);
         EXPECT_EQ(d.PriceGrid()[0].value, 1020);
         EXPECT_EQ(d.PriceGrid()[2].value, 980);
         EXPECT_EQ(d.PriceGrid()[2].y1 - d.PriceGrid()[0].y1, 100);
       }},
      {"H 59 gives 3 lines", 111, 1.0f, 0, {1000}, 10, [](const _TickData& d) { EXPECT_EQ(d.PriceGridCount(), 3); }},
      {"H 120 gives 5 lines", 172, 1.0f, 0, {1000}, 10, [](const _TickData& d) { EXPECT_EQ(d.PriceGridCount(), 5); }},
      {"lines 18 pixels apart carry labels", 88, 1.0f, 1, {1000}, 10,
       [](const _TickData& d) {
         ASSERT_EQ(d.PriceGrid()[1].y1 - d.PriceGrid()[0].y1, 18);
         for (int i = 0; i < d.PriceGridCount(); ++i) EXPECT_EQ(d.PriceGrid()[i].visible, 1);
       }},
      {"lines 17 pixels apart carry none", 86, 1.0f, 1, {1000}, 10,
       [](const _TickData& d) {
         ASSERT_EQ(d.PriceGrid()[1].y1 - d.PriceGrid()[0].y1, 17);
         for (int i = 0; i < d.PriceGridCount(); ++i) EXPECT_EQ(d.PriceGrid()[i].visible, 0);
       }},
      {"price share 1.0 has no volume pane", 400, 1.0f, 0, {1000, 1001}, 10,
       [](const _TickData& d) {
         EXPECT_EQ(d.SeparatorY(), kNoSeparator);
         EXPECT_EQ(d.VolumePlotRange(), (TrendSpan{-1, -1}));
         EXPECT_EQ(d.VolumeGridCount(), 0);
         EXPECT_EQ(d.VolumeBars(), nullptr);
       }},
      {"y outside the grid has no price", 152, 1.0f, 0, {1000}, 10,
       [](const _TickData& d) {
         const int top = d.PriceGrid()[0].y1;
         const int bottom = d.PriceGrid()[2].y1;
         EXPECT_EQ(d.YToPrice(top - 1), -1);
         EXPECT_EQ(d.YToPrice(bottom + 1), -1);
         EXPECT_EQ(d.YToPrice(top), 1020);
         EXPECT_EQ(d.YToPrice((top + bottom) / 2), 1000);
         EXPECT_EQ(d.YToPrice(top + 25), 1010);
         EXPECT_EQ(d.PriceToY(1000), (top + bottom) / 2);
         EXPECT_EQ(d.PriceToY(980), bottom - 2);
         EXPECT_EQ(d.PriceToY(5000), bottom - 2) << "outside: 2 pixels above the bottom line";
       }},
      {"a day without volume has no average line", 400, 0.7f, 0, {1000, 1005, 990}, 0,
       [](const _TickData& d) {
         EXPECT_NE(d.PricePath(), nullptr);
         EXPECT_EQ(d.AveragePath(), nullptr);
       }},
      {"a day with volume has one", 400, 0.7f, 0, {1000, 1005, 990}, 10,
       [](const _TickData& d) {
         ASSERT_NE(d.AveragePath(), nullptr);
         EXPECT_FLOAT_EQ(d.AveragePath()[2].price, (1000 + 1005 + 990) / 3.0f);
       }},
      {"a day priced 0 draws no price line but its grid", 400, 0.7f, 0, {0, 0, 0}, 10,
       [](const _TickData& d) {
         EXPECT_EQ(d.PathCount(), 0);
         EXPECT_EQ(d.PricePath(), nullptr);
         EXPECT_EQ(d.AveragePath(), nullptr);
         EXPECT_GE(d.PriceGridCount(), 3);
         EXPECT_GT(d.TimeLineCount(), 0);
       }},
      {"a day without points has grids and a time axis", 400, 0.7f, 0, {}, 10,
       [](const _TickData& d) {
         EXPECT_EQ(d.PricePath(), nullptr);
         EXPECT_GE(d.PriceGridCount(), 3);
         EXPECT_GE(d.VolumeGridCount(), 3);
         EXPECT_EQ(d.TimeLabelCount(), 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = Minutes(c.prices, c.volume);
    _TickData day;
    ASSERT_TRUE(day.LoadMinutes(records.data(), static_cast<int>(records.size()), markets.Share()));
    ASSERT_TRUE(LayOut(day, markets.Share(), c.height, c.share, c.halfCount));
    c.check(day);
  }
}

TEST_F(TickDataTest, TwoSessionDayLabelsTheHalfHoursAndStampsTheBreak) {
  const auto records = Minutes(trendtest::Wander(1000, 241));
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 241, markets.Share()));
  ASSERT_TRUE(LayOut(day, markets.Share(), 400, 0.7f, 0, 1110));   // 1000 pixels of plot
  EXPECT_EQ(LabelTexts(day), (std::vector<std::string>{"09:00", "09:30", "10:00", "10:30", "11:00", "11:30",
                                                         "14:00", "14:30", "15:00"}));
  EXPECT_EQ(LabelTexts(day, true), LabelTexts(day)) << "wide enough for every label";
  EXPECT_EQ(day.TimeLineCount(), 9);
  EXPECT_EQ(day.TimeLines()[5].clock, 1150);   // 11:30, at the first slot after the break
  EXPECT_EQ(day.TimeLines()[5].x1, kLeft + 150 * 1000 / 240);
  EXPECT_EQ(day.TimeLines()[0].x1, kLeft - 1) << "the first line moves a pixel left";

  const TrendPlotPoint* path = day.PricePath();
  auto stamp = [&](int slot) { return std::to_string(path[slot].hour) + ":" + std::to_string(path[slot].minute); };
  EXPECT_EQ(stamp(0), "9:0");
  EXPECT_EQ(stamp(149), "11:29");
  EXPECT_EQ(stamp(150), "11:30") << "the first slot after the break carries the break's start";
  EXPECT_EQ(stamp(151), "13:31");
  EXPECT_EQ(stamp(240), "15:0");
  EXPECT_EQ(path[240].x, 1110 - kRight - 1) << "the last minute stays inside the plot";
}

TEST_F(TickDataTest, CrowdedTimeLabelsAreThinned) {
  const auto records = Minutes(trendtest::Wander(1000, 30));
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 30, markets.Share()));
  // 240 pixels of plot: half hours 30 pixels apart, less than a label (30) and 5 between.
  ASSERT_TRUE(LayOut(day, markets.Share(), 400, 0.7f, 0, 240 + kLeft + kRight));
  EXPECT_EQ(LabelTexts(day, true), (std::vector<std::string>{"09:00", "10:00", "11:00", "14:00", "15:00"}));
}

TEST_F(TickDataTest, AllDaySessionHas49Labels) {
  const auto records = Minutes(trendtest::Wander(1000, 1441));
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 1441, markets.Currency()));
  ASSERT_TRUE(LayOut(day, markets.Currency(), 400, 0.7f, 0, 3000));
  const auto labels = LabelTexts(day);
  ASSERT_EQ(labels.size(), 49u);
  EXPECT_EQ(labels.front(), "00:00");
  EXPECT_EQ(labels[1], "00:30");
  EXPECT_EQ(labels[47], "23:30");
  EXPECT_EQ(labels.back(), "00:00") << "hour 24 wraps";
  EXPECT_EQ(day.TimeLineCount(), 49);
  EXPECT_EQ(day.PathCount(), 1441);
}

TEST_F(TickDataTest, TallPanesAndLargeHalfCountsStayWithinTheirTables) {
  const auto records = Minutes(trendtest::Wander(1000, 241));
  struct Case {
    const char* name;
    int height;
    int halfCount;
    int gridStep;
  };
  const Case cases[] = {
      {"3000 pixel price plot", 6100, 0, 0},
      {"half count 40", 600, 40, 0},
      {"half count 40 with a step", 600, 40, 1},
      {"half count 29", 6100, 29, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _TickData day;
    ASSERT_TRUE(day.LoadMinutes(records.data(), 241, markets.Future()));
    TrendDayScale scale = Around1000();
    scale.gridStep = c.gridStep;
    ASSERT_TRUE(LayOut(day, markets.Future(), c.height, 0.5f, c.halfCount, 510, scale));
    EXPECT_LE(day.PriceGridCount(), kTrendGridLines);
    EXPECT_LE(day.VolumeGridCount(), kTrendGridLines);
    EXPECT_LE(day.TimeLineCount(), kTrendTimeLines);
    EXPECT_LE(day.TimeLabelCount(), kTrendTimeLabels);
    // The grid still spans the data: no price falls outside it.
    EXPECT_GE(day.PriceGrid()[0].value, 1020);
    EXPECT_LE(day.PriceGrid()[day.PriceGridCount() - 1].value, 980);
  }
}

TEST_F(TickDataTest, TinyAndDegeneratePanesLayOut) {
  const auto records = Minutes(trendtest::Wander(1000, 100));
  const RECT rects[] = {{0, 0, 510, 1}, {0, 0, 510, 0}, {0, 0, 0, 0}, {0, 0, 1, 400}, {10, 50, 0, 0},
                        {0, 0, 510, 40}, {0, 0, 510, 60}, {0, 0, 510, 90}};
  for (float share : {0.1f, 0.5f, 0.7f, 0.9f, 1.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    for (const RECT& rect : rects) {
      SCOPED_TRACE(std::to_string(share) + " " + std::to_string(rect.right) + "x" + std::to_string(rect.bottom));
      _TickData day;
      ASSERT_TRUE(day.LoadMinutes(records.data(), 100, markets.Future()));
      day.SetMargins(kLeft, kRight, kVertical, kLabelWidth, kBottom);
      day.SetBounds(rect);
      day.SetScale(Around1000());
      ASSERT_TRUE(day.Layout(markets.Future(), share, 0));
      EXPECT_GE(day.PriceGridCount(), 3);
      EXPECT_LE(day.VolumeGridCount(), kTrendGridLines);
      EXPECT_GE(day.PriceShare(), 0.0f);
      EXPECT_LE(day.PriceShare(), 1.0f);
    }
  }
}

TEST_F(TickDataTest, SmallPanesGiveUpTheirMargins) {
  const auto records = Minutes(trendtest::Wander(1000, 100));
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 100, markets.Share()));
  // Share 0 of 300 pixels: the price pane (36 pixels) is not taller than 2V + 1.
  ASSERT_TRUE(LayOut(day, markets.Share(), 300, 0.0f));
  EXPECT_EQ(day.PricePane().bottom, 3 * kVertical + 1) << "a minimal band with its title";
  EXPECT_EQ(day.VolumePane().top, day.PricePane().bottom);
  EXPECT_NE(day.TitleAnchor().x, kHiddenAnchor);
  // Share 0.9 of 120 pixels: the volume pane is too low and keeps a minimal band.
  ASSERT_TRUE(LayOut(day, markets.Share(), 120, 0.9f));
  EXPECT_EQ(day.VolumePane().top, 120 - (2 * kVertical + kBottom + 1));
  EXPECT_EQ(day.PricePane().bottom, day.VolumePane().top);
}

TEST_F(TickDataTest, DamagedDivisorReadsAsOne) {
  markets.stock->names[0].priceDivisor = 0;
  const auto records = Minutes({1000, 1010});
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 2, markets.Share()));
  ASSERT_TRUE(LayOut(day, markets.Share(), 400));
  EXPECT_EQ(day.PriceDivisor(), 1u);
  EXPECT_EQ(day.PricePath()[1].price, 1010.0f);
}

TEST_F(TickDataTest, OutOfMemoryLeavesTheDayAsItWas) {
  const auto records = Minutes(trendtest::Wander(1000, 100));
  {
    _TickData day;
    ScopedGuardedAllocLimit noMemory(0);
    EXPECT_FALSE(day.LoadMinutes(records.data(), 100, markets.Share()));
    EXPECT_EQ(day.Points(), nullptr);
    EXPECT_EQ(day.PointCount(), 0);
  }
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 100, markets.Share()));
  ASSERT_TRUE(LayOut(day, markets.Share(), 400));
  const std::vector<TrendPlotPoint> path(day.PricePath(), day.PricePath() + day.PathCount());
  const std::vector<TrendGridLine> grid(day.PriceGrid(), day.PriceGrid() + day.PriceGridCount());
  const int lines = day.TimeLineCount();

  // The futures instrument needs an open-interest table more.
  const auto futures = Minutes(trendtest::Wander(3000, 50));
  ScopedGuardedAllocLimit noMemory(0);
  ASSERT_TRUE(day.LoadMinutes(futures.data(), 50, markets.Future())) << "the buffer is there already";
  EXPECT_FALSE(LayOut(day, markets.Future(), 600));
  ASSERT_EQ(day.PathCount(), 100);
  EXPECT_EQ(std::vector<TrendPlotPoint>(day.PricePath(), day.PricePath() + 100), path);
  EXPECT_EQ(std::vector<TrendGridLine>(day.PriceGrid(), day.PriceGrid() + day.PriceGridCount()), grid);
  EXPECT_EQ(day.TimeLineCount(), lines);
}

TEST_F(TickDataTest, LayoutAfterTheFirstAllocatesNothing) {
  const auto records = Minutes(trendtest::Wander(3000, 200));
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 200, markets.Future()));
  ASSERT_TRUE(LayOut(day, markets.Future(), 400));
  ScopedGuardedAllocLimit noMemory(0);
  ASSERT_TRUE(day.LoadMinutes(records.data(), 150, markets.Future()));
  EXPECT_TRUE(LayOut(day, markets.Future(), 500, 0.5f));
  EXPECT_EQ(day.PathCount(), 150);
  EXPECT_EQ(day.PricePath()[150].x, 0) << "entries a longer layout left are cleared";
}

TEST_F(TickDataTest, FuturesDrawOpenInterestThroughTheVolumeGrid) {
  const auto records = Minutes({3000, 3001, 3002}, 10, 500);   // open interest 500, 1000, 1500
  _TickData day;
  ASSERT_TRUE(day.LoadMinutes(records.data(), 3, markets.Future()));
  TrendDayScale scale = Around1000();
  scale.priceTop = 3010;
  scale.priceBottom = 2990;
  scale.reference = 3000;
  scale.openInterestTop = 1500;
  scale.openInterestBottom = 500;
  ASSERT_TRUE(LayOut(day, markets.Future(), 500, 0.5f, 0, 510, scale));
  ASSERT_NE(day.OpenInterestPath(), nullptr);
  const TrendGridLine* grid = day.VolumeGrid();
  const int half = (day.VolumeGridCount() - 1) / 2;
  EXPECT_EQ(grid[0].openInterest, 1500);
  EXPECT_EQ(grid[half].openInterest, 500);
  EXPECT_EQ(day.OpenInterestPath()[0].y, grid[half].y1);
  EXPECT_EQ(day.OpenInterestPath()[2].y, grid[0].y1 + 1) << "the top value sits a pixel under the top line";

  _TickData share;
  const auto stock = Minutes({1000, 1001});
  ASSERT_TRUE(share.LoadMinutes(stock.data(), 2, markets.Share()));
  ASSERT_TRUE(LayOut(share, markets.Share(), 500));
  EXPECT_EQ(share.OpenInterestPath(), nullptr);
}

TEST_F(TickDataTest, OpenInterestGapsTakeTheNextMinute) {
  auto stored = StoredDay(3000, 5);
  stored[0].amount = 0;
  stored[1].amount = 0;
  stored[3].amount = -1;
  _TickData day;
  ASSERT_TRUE(day.LoadDayPoints(stored.data(), 5, markets.Future()));
  day.FillOpenInterestGaps();
  EXPECT_EQ(day.Points()[0].amount, 502);
  EXPECT_EQ(day.Points()[1].amount, 502);
  EXPECT_EQ(day.Points()[3].amount, 504);
  EXPECT_EQ(day.MinOpenInterest(), 502);
  EXPECT_EQ(day.MaxOpenInterest(), 504);
}

}  // namespace
