#include "data/TradingDay.h"

#include "data/MarketTestUtil.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

namespace {

PackedTime March(int day, int hour = 10, int minute = 0) { return MakePackedTime(2024, 3, day, hour, minute); }

TEST(LatestTradingDayTest, StepsBackOverWeekendsAndUnbegunDays) {
  struct Case {
    const char* name;
    PackedTime clock;
    PackedTime tradingDate;
    PackedTime day;
  };
  // 2024-03-13 is a Wednesday.
  const Case cases[] = {
      {"a trading day", March(13), March(13, 0), March(13, 0)},
      {"Saturday", March(16), March(15), March(15, 0)},
      {"Sunday", March(17, 23, 59), March(15), March(15, 0)},
      {"Monday before the day change", March(18, 8, 0), March(17), March(15, 0)},
      {"Tuesday before the day change", March(19, 8, 0), March(18), March(18, 0)},
      {"a weekday past a stale trading date", March(14, 21, 0), MakePackedTime(2020, 1, 1), March(13, 0)},
      {"New Year's Day on a Monday", MakePackedTime(2024, 1, 1, 8, 0), MakePackedTime(2023, 12, 31),
       MakePackedTime(2023, 12, 29)},
      {"no clock", 0, March(13), 0},
      {"month 13", MakePackedTime(2024, 13, 5), March(13), 0},
      {"day 31 of April", MakePackedTime(2024, 4, 31), March(13), 0},
      {"hour 25", March(13, 25, 0), March(13), 0},
      {"the first day the word holds, a Saturday", MakePackedTime(0, 1, 1), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LatestTradingDay(c.clock, c.tradingDate), c.day);
  }
}

TEST(LatestTradingDayTest, ReadsTheMarketClockOfTheCategory) {
  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  TMarketData* table = markets.Add(0, markettest::MakeRecord("SH"), {markettest::MakeInstrument("600000")});
  table->now = March(18, 8, 0);
  table->tradingDate[0] = March(17);
  table->tradingDate[1] = March(18);
  EXPECT_EQ(LatestTradingDay(table, 0), March(15, 0));
  EXPECT_EQ(LatestTradingDay(table, 1), March(18, 0));
  EXPECT_EQ(LatestTradingDay(table, kMaxCategories), 0u);
  EXPECT_EQ(LatestTradingDay(table, -1), 0u);
  EXPECT_EQ(LatestTradingDay(nullptr, 0), 0u);
}

}  // namespace
