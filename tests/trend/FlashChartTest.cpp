#include "trend/FlashChart.h"

#include "core/GuardedAlloc.h"
#include "trend/TrendChartLayout.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using trendtest::Trade;
using trendtest::TrendMarkets;

namespace {

using trendtest::kBottom;
using trendtest::kLeft;
using trendtest::kRight;
using trendtest::kVertical;

// 400 pixels of plot; at 4 pixels a trade, a page of 100 trades.
constexpr RECT kView = {0, 0, kLeft + 400 + kRight, 300};

std::vector<TradeRecord> Trades(int count, std::uint32_t base = 1000) {
  std::vector<TradeRecord> trades;
  for (int i = 0; i < count; ++i) trades.push_back(Trade(base + static_cast<std::uint32_t>(i % 5), 1, 0, i / 10));
  return trades;
}

std::vector<float> GridValues(const _Tick& tick) {
  std::vector<float> values;
  for (int i = 0; i < tick.PriceGridCount(); ++i) values.push_back(tick.PriceGrid()[i].value);
  return values;
}

class FlashChartTest : public ::testing::Test {
 protected:
  void SetUp() override { markets.QuoteOf(markets.Share()).prevClose = 1000; }

  bool Build(const std::vector<TradeRecord>& trades, const TrendViewAttrs& attrs, RECT view = kView) {
    tick.SetTrades(trades.data(), static_cast<int>(trades.size()), attrs);
    tick.SetGeometry(view, kLeft, kRight, kVertical, kBottom);
    return tick.Build(attrs);
  }

  TrendMarkets markets;
  _Tick tick;
};

TEST_F(FlashChartTest, FollowingShowsTheNewestNineTenthsOfAPage) {
  const auto trades = Trades(300);
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.TradesPerPage(), 100);
  EXPECT_EQ(tick.FirstVisible(), 300 - 90);
  EXPECT_EQ(tick.EndVisible(), 300);
  EXPECT_EQ(tick.VisibleCount(), 90);
  EXPECT_TRUE(tick.IsFollowing());
  EXPECT_EQ(tick.PricePath()[1].x - tick.PricePath()[0].x, 4);
  EXPECT_EQ(tick.PricePath()[0].x, kLeft + 1);

  const auto few = Trades(30);
  ASSERT_TRUE(Build(few, markets.Share()));
  EXPECT_EQ(tick.FirstVisible(), 0) << "fewer trades than the window: all of them";
  EXPECT_EQ(tick.VisibleCount(), 30);
}

TEST_F(FlashChartTest, FollowResumesAtExactlyNinetyOfAHundred) {
  auto trades = Trades(300);
  ASSERT_TRUE(Build(trades, markets.Share()));
  tick.SetFirstVisible(100);
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.VisibleCount(), 100);
  EXPECT_FALSE(tick.IsFollowing());

  tick.SetFirstVisible(210);   // 90 trades up to the newest
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.FirstVisible(), 210);
  EXPECT_EQ(tick.VisibleCount(), 90);
  trades.push_back(Trade(1001));
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_TRUE(tick.IsFollowing());
  EXPECT_EQ(tick.FirstVisible(), 301 - 90);
  EXPECT_EQ(tick.EndVisible(), 301);

  tick.SetFirstVisible(5000);   // past the end after a reload with fewer trades
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.EndVisible(), 301);
  EXPECT_EQ(tick.VisibleCount(), 90);
}

TEST_F(FlashChartTest, PriceGridOnWholeSteps) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> prices;
    RECT view;
    std::vector<float> values;
  };
  // Share 0.7 of 300 pixels: a price plot of 173 pixels. Height 232 at share 1.0: 180 pixels.
  const Case cases[] = {
      {"one price step widens to four intervals", {1000, 1001, 1000}, kView, {1002, 1001, 1000, 999, 998}},
      {"seven steps on 180 pixels: 4 intervals of 2", {1000, 1007, 1003}, {0, 0, 510, 232}, {1008, 1006, 1004, 1002, 1000}},
      {"eight steps: 5 intervals of 2", {996, 1004}, kView, {1006, 1004, 1002, 1000, 998, 996}},
      {"a flat window", {1000, 1000}, kView, {1002, 1001, 1000, 999, 998}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TradeRecord> trades;
    for (std::uint32_t price : c.prices) trades.push_back(Trade(price));
    if (c.view.bottom == 232) tick.SetPriceShare(1.0f);
    ASSERT_TRUE(Build(trades, markets.Share(), c.view));
    tick.SetPriceShare(0.7f);
    EXPECT_EQ(GridValues(tick), c.values);
    for (int k = 0; k < tick.VisibleCount(); ++k) {
      EXPECT_GE(tick.PricePath()[k].y, tick.PriceGrid()[0].y1);
      EXPECT_LE(tick.PricePath()[k].y, tick.PriceGrid()[tick.PriceGridCount() - 1].y1);
    }
  }
}

TEST_F(FlashChartTest, ReferenceLineAtThePreviousClose) {
  const std::vector<TradeRecord> trades = {Trade(996), Trade(1004)};
  ASSERT_TRUE(Build(trades, markets.Share()));
  ASSERT_EQ(tick.PriceGridCount(), 6);
  EXPECT_EQ(tick.PriceGrid()[3].value, 1000);
  EXPECT_EQ(tick.ReferenceLine().y1, tick.PriceGrid()[3].y1);
  EXPECT_EQ(tick.PriceGrid()[3].relation, kGridAboveReference) << "no line of relation 2 in the flash grid";
  EXPECT_EQ(tick.PriceGrid()[4].relation, kGridBelowReference);
  EXPECT_FLOAT_EQ(tick.PriceGrid()[0].percent, 0.6f);
  EXPECT_EQ(tick.PriceToY(1006), tick.PriceGrid()[0].y1 + 1) << "the range's top";
  EXPECT_EQ(tick.PriceToY(996), tick.PriceGrid()[5].y1 - 2) << "the range's bottom";

  markets.QuoteOf(markets.Share()).prevClose = 2000;
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.ReferenceLine(), (TrendLine{})) << "a previous close outside the grid draws no line";
}

TEST_F(FlashChartTest, PixelsPerTradeStayWithinTheirBounds) {
  struct Case {
    float asked;
    float kept;
  };
  const Case cases[] = {
      {0.001f, kMinPixelsPerTrade}, {100, kMaxPixelsPerTrade},     {0.25f, 0.25f},
      {std::numeric_limits<float>::infinity(), kMaxPixelsPerTrade}, {-1, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked));
    tick.SetPixelsPerTrade(c.asked);
    EXPECT_EQ(tick.PixelsPerTrade(), c.kept);
  }
  // Halving for ever while following stops at 1/64: 25600 trades a page.
  tick.SetPixelsPerTrade(kDefaultPixelsPerTrade);
  for (int i = 0; i < 40; ++i) tick.SetPixelsPerTrade(tick.PixelsPerTrade() / 2);
  const auto trades = Trades(1000);
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.TradesPerPage(), 400 * 64);
}

TEST_F(FlashChartTest, ZeroPixelsPerTradeGivesAPageOfFifty) {
  tick.SetPixelsPerTrade(0);
  const auto trades = Trades(300);
  ASSERT_TRUE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.TradesPerPage(), 50);
  EXPECT_EQ(tick.VisibleCount(), 45);
  EXPECT_EQ(tick.PricePath()[1].x - tick.PricePath()[0].x, 8) << "the page spreads over the plot";
}

TEST_F(FlashChartTest, NoTradesScaleAroundTheReferenceEnds) {
  struct Case {
    const char* name;
    TrendViewAttrs attrs;
    std::uint32_t previousClose;
  };
  const Case cases[] = {
      {"one shown unit", markets.Share(), 100},
      {"one raw unit", markets.Share(), 1},
      {"no previous close", markets.Share(), 0},
      {"one shown unit in steps of 10", markets.FineShare(), 1000},
      {"below a step", markets.FineShare(), 3},
      {"futures", markets.Future(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    markets.QuoteOf(c.attrs).prevClose = c.previousClose;
    _Tick empty;
    empty.SetTrades(nullptr, 0, c.attrs);
    empty.SetGeometry(kView, kLeft, kRight, kVertical, kBottom);
    ASSERT_TRUE(empty.Build(c.attrs));
    EXPECT_LE(empty.PriceBottom(), empty.PriceTop());
    EXPECT_GE(empty.PriceGridCount(), kFlashMinPriceIntervals + 1);
    EXPECT_LE(empty.PriceGridCount(), kFlashMaxPriceIntervals + 1);
    EXPECT_EQ(empty.VisibleCount(), 0);
    EXPECT_EQ(empty.PricePath(), nullptr);
    for (int i = 0; i + 1 < empty.PriceGridCount(); ++i)
      EXPECT_GT(empty.PriceGrid()[i].value, empty.PriceGrid()[i + 1].value);
  }
}

TEST_F(FlashChartTest, OpenInterestGapsAreFilledInACopy) {
  std::vector<TradeRecord> trades = {Trade(3000, 1, 100), Trade(3001, 1, 0), Trade(3002, 1, 0),
                                     Trade(3001, 1, 105), Trade(3000, 1, -3), Trade(3002, 2, 110)};
  std::vector<unsigned char> before(trades.size() * sizeof(TradeRecord));
  std::memcpy(before.data(), trades.data(), before.size());
  markets.QuoteOf(markets.Future()).prevClose = 3000;
  ASSERT_TRUE(Build(trades, markets.Future()));
  EXPECT_EQ(std::memcmp(before.data(), trades.data(), before.size()), 0) << "the series' records are untouched";

  EXPECT_EQ(tick.OpenInterestAt(1), 105);
  EXPECT_EQ(tick.OpenInterestAt(2), 105);
  EXPECT_EQ(tick.OpenInterestAt(4), 110);
  EXPECT_EQ(tick.OpenInterestAt(9), 0);
  EXPECT_EQ(tick.LowestOpenInterest(), 100);
  ASSERT_NE(tick.OpenInterestPath(), nullptr);
  EXPECT_EQ(tick.OpenInterestPath()[1].y, tick.OpenInterestPath()[3].y);
  EXPECT_EQ(tick.OpenInterestPath()[4].y, tick.OpenInterestPath()[5].y);

  // The newest trade keeps its own, even without open interest.
  trades.push_back(Trade(3000, 1, 0));
  ASSERT_TRUE(Build(trades, markets.Future()));
  EXPECT_EQ(tick.OpenInterestAt(6), 0);
  EXPECT_EQ(tick.OpenInterestAt(5), 110);
}

TEST_F(FlashChartTest, CursorWalksTheVisibleTrades) {
  const auto trades = Trades(300);
  ASSERT_TRUE(Build(trades, markets.Share()));
  const TrendPlotPoint* path = tick.PricePath();
  EXPECT_EQ(tick.SetCursorAt(path[3].x), &trades[213]);
  EXPECT_EQ(tick.SetCursorAt(path[3].x + 1), &trades[214]) << "right of a trade belongs to the next";
  EXPECT_EQ(tick.CursorIndex(), 214);
  EXPECT_EQ(tick.SetCursorAt(path[0].x - 1), nullptr);
  EXPECT_EQ(tick.YToPrice(0, true), trades[214].price);

  int x = 0;
  int y = 0;
  EXPECT_EQ(tick.NextTrade(&x, &y), &trades[215]);
  EXPECT_EQ(x, path[5].x);
  EXPECT_EQ(y, path[5].y);
  tick.SetCursorAt(path[89].x);
  EXPECT_EQ(tick.NextTrade(&x, &y), &trades[299]) << "the last visible trade stays";
  tick.SetCursorAt(path[0].x);
  EXPECT_EQ(tick.PrevTrade(&x, &y), &trades[210]) << "the first visible trade stays";

  _Tick empty;
  x = y = -7;
  EXPECT_EQ(empty.NextTrade(&x, &y), nullptr);
  EXPECT_EQ(empty.YToPrice(0, true), 0);
}

TEST_F(FlashChartTest, GeometryOfThePlot) {
  ASSERT_TRUE(Build(Trades(50), markets.Share()));
  const RECT plot = tick.PlotRect();
  EXPECT_EQ(plot.left, kLeft);
  EXPECT_EQ(plot.top, 2 * kVertical);
  EXPECT_EQ(plot.right, kView.right - kRight);
  EXPECT_EQ(plot.bottom, kView.bottom - kBottom);
  const TrendPlotBounds bounds = tick.PlotBounds();
  EXPECT_EQ(bounds.top, kVertical);
  const int split = tick.SeparatorY();
  EXPECT_EQ(split, 209);
  EXPECT_EQ(tick.VolumePlotRange(), (TrendSpan{split + kVertical, kView.bottom - kBottom}));
  const RECT band = tick.TimeBandRect();
  EXPECT_EQ(band.top, kView.bottom - kBottom);
  EXPECT_EQ(band.bottom, kView.bottom);
  EXPECT_EQ(tick.YToPrice(tick.PriceGrid()[0].y1 - 1, false), -1);
  EXPECT_EQ(tick.YToVolume(kView.bottom), -1);
  ASSERT_NE(tick.VolumeBars(), nullptr);

  tick.SetPriceShare(1.0f);
  ASSERT_TRUE(Build(Trades(50), markets.Share()));
  EXPECT_EQ(tick.SeparatorY(), kNoSeparator);
  EXPECT_EQ(tick.VolumeGridCount(), 0);
  EXPECT_EQ(tick.VolumeBars(), nullptr);
}

// The volume top is the highest volume rounded up, so no bar rises above the volume plot into
// the price pane: not one with a fraction, nor one past what an integer holds.
TEST_F(FlashChartTest, EveryVolumeBarStaysInsideItsPane) {
  const float volumes[] = {2.99f, 7.5f, 1.0e16f, 9.0071993e15f, 1.0e30f, std::numeric_limits<float>::max()};
  for (const float highest : volumes) {
    SCOPED_TRACE(highest);
    auto trades = Trades(50);
    for (int i = 0; i < 50; i += 7) trades[static_cast<std::size_t>(i)].volume = highest;
    ASSERT_TRUE(Build(trades, markets.Future()));
    const TrendSpan plot = tick.VolumePlotRange();
    ASSERT_NE(tick.VolumeBars(), nullptr);
    for (int k = 0; k < tick.VisibleCount(); ++k) {
      EXPECT_GE(tick.VolumeBars()[k].y, plot.top) << k;
      EXPECT_LE(tick.VolumeBars()[k].y, plot.bottom) << k;
    }
    EXPECT_GE(tick.VolumeGrid()[0].value, highest) << "the top grid line is at or above the highest volume";
    EXPECT_LT(tick.VolumeBars()[0].y, plot.bottom - (plot.bottom - plot.top) / 2) << "the highest bar is tall";
  }
}

TEST_F(FlashChartTest, TinyAndTallPanesStayWithinTheirTables) {
  const auto trades = Trades(200);
  const RECT views[] = {{0, 0, 510, 1}, {0, 0, 510, 0}, {0, 0, 0, 0}, {0, 0, 1, 300}, {0, 0, 510, 40},
                        {0, 0, 510, 60}, {0, 0, 510, 90}, {0, 0, 510, 8000}, {30, 20, 0, 0}};
  for (float share : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
    for (const RECT& view : views) {
      SCOPED_TRACE(std::to_string(share) + " " + std::to_string(view.right) + "x" + std::to_string(view.bottom));
      _Tick chart;
      chart.SetPriceShare(share);
      chart.SetTrades(trades.data(), 200, markets.Future());
      chart.SetGeometry(view, kLeft, kRight, kVertical, kBottom);
      ASSERT_TRUE(chart.Build(markets.Future()));
      EXPECT_LE(chart.PriceGridCount(), kFlashMaxPriceIntervals + 1);
      EXPECT_LE(chart.VolumeGridCount(), kTrendGridLines);
      EXPECT_LE(chart.PriceBottom(), chart.PriceTop());
    }
  }
}

TEST_F(FlashChartTest, OutOfMemoryKeepsTheLastGeometry) {
  const auto trades = Trades(1000);
  ASSERT_TRUE(Build(trades, markets.Share()));
  const std::vector<TrendPlotPoint> path(tick.PricePath(), tick.PricePath() + tick.VisibleCount());
  const int first = tick.FirstVisible();

  ScopedGuardedAllocLimit noMemory(0);
  tick.SetPixelsPerTrade(kMinPixelsPerTrade);   // every trade visible: the tables must grow
  EXPECT_FALSE(Build(trades, markets.Share()));
  EXPECT_EQ(tick.FirstVisible(), first);
  ASSERT_EQ(tick.VisibleCount(), 90);
  EXPECT_EQ(std::vector<TrendPlotPoint>(tick.PricePath(), tick.PricePath() + 90), path);

  tick.SetPixelsPerTrade(kDefaultPixelsPerTrade);
  EXPECT_TRUE(Build(trades, markets.Share())) << "the window fits the tables it has";
}

}  // namespace
