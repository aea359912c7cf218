// The live update of today's last minute: after a trade the chart must look exactly as a fresh
// layout of the same records would, and any trade that changes more than the last minute must
// ask for that layout.
#include "trend/MultiTrend.h"

#include "core/GuardedAlloc.h"
#include "data/UtilData.h"
#include "platform/windows/DrivenClock.h"
#include "trend/TrendChartLayout.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using trendtest::Minutes;
using trendtest::TrendMarkets;

namespace {

using trendtest::kChart;
// 2024-03-13 02:00 UTC: 10:00 on the markets' clocks (UTC+8).
constexpr std::int64_t kWednesday10 = 1710295200000;
constexpr DWORD kOneDay = 24 * 3600 * 1000;

std::vector<TrendPlotPoint> Entries(const TrendPlotPoint* path, int count) {
  return path != nullptr ? std::vector<TrendPlotPoint>(path, path + count) : std::vector<TrendPlotPoint>{};
}

template <typename Entry>
std::vector<Entry> Table(const Entry* table, int count) {
  return std::vector<Entry>(table, table + count);
}

// Everything the painter reads of a day.
void ExpectSameDay(const _TickData& a, const _TickData& b) {
  ASSERT_EQ(a.PointCount(), b.PointCount());
  ASSERT_EQ(a.PathCount(), b.PathCount());
  const int n = a.PathCount();
  for (int i = 0; i < a.PointCount(); ++i) {
    EXPECT_EQ(a.Points()[i].price, b.Points()[i].price) << i;
    EXPECT_EQ(a.Points()[i].volume, b.Points()[i].volume) << i;
    EXPECT_EQ(a.Points()[i].amount, b.Points()[i].amount) << i;
  }
  EXPECT_EQ(Entries(a.PricePath(), n), Entries(b.PricePath(), n));
  EXPECT_EQ(Entries(a.AveragePath(), n), Entries(b.AveragePath(), n));
  EXPECT_EQ(Entries(a.VolumeBars(), n), Entries(b.VolumeBars(), n));
  EXPECT_EQ(Entries(a.OpenInterestPath(), n), Entries(b.OpenInterestPath(), n));
  EXPECT_EQ(Table(a.PriceGrid(), a.PriceGridCount()), Table(b.PriceGrid(), b.PriceGridCount()));
  EXPECT_EQ(Table(a.VolumeGrid(), a.VolumeGridCount()), Table(b.VolumeGrid(), b.VolumeGridCount()));
  EXPECT_EQ(Table(a.TimeLines(), a.TimeLineCount()), Table(b.TimeLines(), b.TimeLineCount()));
  EXPECT_EQ(Table(a.TimeLabels(), a.TimeLabelCount()), Table(b.TimeLabels(), b.TimeLabelCount()));
  EXPECT_EQ(a.SeparatorY(), b.SeparatorY());
  EXPECT_EQ(a.Scale(), b.Scale());
  EXPECT_EQ(a.Date(), b.Date());
}

class LastMinuteUpdateTest : public ::testing::Test {
 public:
  // 61 minutes of the day so far, priced between 980 and 1020; every minute traded 100, the
  // last one 40 so far. The quote knows the day's extremes.
  void SetUp() override {
    records = Minutes(trendtest::Wander(1000, 61), 100, 100000);
    records.back().cumVolume -= 60;
    QuoteRecord& quote = markets.QuoteOf(attrs);
    quote.prevClose = 1000;
    quote.last = records.back().price;
    quote.high = 1020;
    quote.low = 980;
  }

  // A trade of `volume` at `price` in the last minute, as the minute series records it.
  void Trade(std::uint32_t price, float volume) {
    TodayMinuteRecord& last = records.back();
    last.price = price;
    last.cumVolume += volume;
    last.cumAmount += volume * static_cast<float>(price);
    QuoteRecord& quote = markets.QuoteOf(attrs);
    quote.last = price;
    quote.high = std::max(quote.high, price);
    quote.low = std::min(quote.low, price);
  }

  TrendUpdate Update(CMultiTrend& chart) {
    return chart.UpdateToday(records.data(), static_cast<int>(records.size()), attrs);
  }
  bool LayOut(CMultiTrend& chart) {
    chart.SetBounds(kChart);
    return chart.Layout(attrs, 60, 50, 18, 30, 16);
  }
  // A chart built from nothing with the current records.
  void ExpectLikeAFreshLayout(const CMultiTrend& chart) {
    CMultiTrend fresh;
    ASSERT_EQ(Update(fresh).result, TrendUpdateResult::kNeedsLayout);
    ASSERT_TRUE(LayOut(fresh));
    ExpectSameDay(*chart.Day(0), *fresh.Day(0));
  }

  TrendMarkets markets;
  TrendViewAttrs attrs = markets.Share();
  std::vector<TodayMinuteRecord> records;
};

TEST_F(LastMinuteUpdateTest, TradeInsideTheRangeTouchesOnlyTheLastMinute) {
  CMultiTrend chart;
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
  ASSERT_TRUE(LayOut(chart));
  const _TickData& day = *chart.Day(0);
  const int n = day.PathCount();
  ASSERT_EQ(n, 61);
  const auto pricesBefore = Entries(day.PricePath(), n);
  const auto averagesBefore = Entries(day.AveragePath(), n);
  const auto barsBefore = Entries(day.VolumeBars(), n);

  Trade(1003, 20);
  const TrendUpdate update = Update(chart);
  ASSERT_EQ(update.result, TrendUpdateResult::kLastMinute);
  EXPECT_EQ(update.xLeft, day.PricePath()[59].x);
  EXPECT_EQ(update.xRight, day.PricePath()[60].x);
  ExpectLikeAFreshLayout(chart);

  const auto pricesAfter = Entries(day.PricePath(), n);
  const auto averagesAfter = Entries(day.AveragePath(), n);
  const auto barsAfter = Entries(day.VolumeBars(), n);
  for (int i = 0; i + 1 < n; ++i) {
    EXPECT_EQ(pricesAfter[i], pricesBefore[i]) << i;
    EXPECT_EQ(averagesAfter[i], averagesBefore[i]) << i;
    EXPECT_EQ(barsAfter[i], barsBefore[i]) << i;
  }
  EXPECT_NE(pricesAfter[60].y, pricesBefore[60].y);
  EXPECT_EQ(pricesAfter[60].rawPrice, 1003u);
  EXPECT_NE(averagesAfter[60].price, averagesBefore[60].price);
  EXPECT_LT(barsAfter[60].y, barsBefore[60].y);

  // Again, now from the updated state.
  Trade(995, 10);
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kLastMinute);
  ExpectLikeAFreshLayout(chart);
}

TEST_F(LastMinuteUpdateTest, FuturesOpenInterestInsideItsRange) {
  attrs = markets.Future();
  for (std::size_t i = 0; i < records.size(); ++i) records[i].cumAmount = 5000.0f + static_cast<float>(i);
  records.back().cumAmount = 5010;
  QuoteRecord& quote = markets.QuoteOf(attrs);
  quote.prevClose = 1000;
  quote.last = records.back().price;
  quote.high = 1020;
  quote.low = 980;
  CMultiTrend chart;
  Update(chart);
  ASSERT_TRUE(LayOut(chart));
  ASSERT_NE(chart.Day(0)->OpenInterestPath(), nullptr);

  records.back().price = 1001;
  records.back().cumVolume += 5;
  records.back().cumAmount = 5012;
  quote.last = 1001;
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kLastMinute);
  ExpectLikeAFreshLayout(chart);

  // A minute without open interest before the last one is filled from the last one: a new
  // value there changes it too.
  records[59].cumAmount = 0;
  CMultiTrend gapped;
  Update(gapped);
  ASSERT_TRUE(LayOut(gapped));
  EXPECT_EQ(gapped.Day(0)->Points()[59].amount, 5012);
  records.back().cumAmount = 5020;
  EXPECT_EQ(Update(gapped).result, TrendUpdateResult::kNeedsLayout);
  ASSERT_TRUE(LayOut(gapped));
  EXPECT_EQ(gapped.Day(0)->Points()[59].amount, 5020);
  ExpectLikeAFreshLayout(gapped);
}

TEST_F(LastMinuteUpdateTest, ChangesBeyondTheLastMinuteAskForALayout) {
  struct Case {
    const char* name;
    std::function<void(LastMinuteUpdateTest&)> change;
  };
  const Case cases[] = {
      {"a new high", [](LastMinuteUpdateTest& t) { t.Trade(1030, 5); }},
      {"a new low", [](LastMinuteUpdateTest& t) { t.Trade(970, 5); }},
      {"the quote's low moves the range", [](LastMinuteUpdateTest& t) { t.markets.QuoteOf(t.attrs).low = 960; }},
      {"a minute volume past the volume top", [](LastMinuteUpdateTest& t) { t.Trade(1000, 500); }},
      {"a new minute",
       [](LastMinuteUpdateTest& t) {
         TodayMinuteRecord next = t.records.back();
         next.cumVolume += 10;
         t.records.push_back(next);
       }},
      {"the view's centring changes", [](LastMinuteUpdateTest& t) { t.attrs.propertyFlags = kPropertyCentreOnRange; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    attrs = markets.Share();
    CMultiTrend chart;
    Update(chart);
    ASSERT_TRUE(LayOut(chart));
    c.change(*this);
    ASSERT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
    ASSERT_TRUE(LayOut(chart));
    ExpectLikeAFreshLayout(chart);
    EXPECT_EQ(Update(chart).result, TrendUpdateResult::kLastMinute) << "laid out again, live again";
  }
}

TEST_F(LastMinuteUpdateTest, NewTradingDayAsksForALayout) {
  zuvo::platform::ScopedDrivenClock clock(kWednesday10);
  UpdateSystemNow();
  markets.stock->UpdateClock(SystemNow);
  CMultiTrend chart;
  Update(chart);
  ASSERT_TRUE(LayOut(chart));
  EXPECT_EQ(chart.Day(0)->Date(), trendtest::kWednesday);
  Trade(1001, 1);
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kLastMinute);

  clock.Advance(kOneDay);
  UpdateSystemNow();
  markets.stock->UpdateClock(SystemNow);
  markets.stock->tradingDate[0] = MakePackedTime(2024, 3, 14);
  Trade(1002, 1);
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
  EXPECT_EQ(chart.Day(0)->Date(), MakePackedTime(2024, 3, 14));
  ASSERT_TRUE(LayOut(chart));
  ExpectLikeAFreshLayout(chart);
}

TEST_F(LastMinuteUpdateTest, NothingIsAllocatedAfterTheFirstLayout) {
  CMultiTrend chart;
  Update(chart);
  ASSERT_TRUE(LayOut(chart));
  ScopedGuardedAllocLimit noMemory(0);
  Trade(1004, 3);
  EXPECT_EQ(Update(chart).result, TrendUpdateResult::kLastMinute);
  Trade(1030, 3);
  EXPECT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
  EXPECT_TRUE(LayOut(chart));
  EXPECT_EQ(chart.Day(0)->PricePath()[60].rawPrice, 1030u);
}

TEST_F(LastMinuteUpdateTest, UnlaidOrUnchangedDaysSayWhatToDo) {
  CMultiTrend chart;
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
  EXPECT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout) << "never laid out";
  ASSERT_TRUE(LayOut(chart));
  chart.SetBounds({0, 0, 700, 452});
  EXPECT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout) << "the chart was resized";
  ASSERT_TRUE(LayOut(chart));

  markets.QuoteOf(attrs).last = 0;   // no trade today: an empty day
  ASSERT_EQ(Update(chart).result, TrendUpdateResult::kNeedsLayout);
  ASSERT_TRUE(LayOut(chart));
  EXPECT_EQ(Update(chart).result, TrendUpdateResult::kUnchanged);
}

}  // namespace
