#include "data/TradingDay.h"

PackedTime LatestTradingDay(PackedTime clock, PackedTime tradingDate) {
  if (!IsValidPackedTime(clock)) return 0;
  PackedTime day = PackedDate(clock);
  const int weekday = GetWeekday(day);
  bool reached = true;
  if (weekday == 0 || weekday == 6) {
    reached = StepBackToWeekday(&day);
  } else if (PackedDate(tradingDate) != day) {
    // The category's day has not begun yet: its trading day is an earlier weekday.
    reached = PrevWeekday(&day);
  }
  return reached ? PackedDate(day) : 0;
}

PackedTime LatestTradingDay(const TMarketData* table, int category) {
  if (table == nullptr || category < 0 || category >= kMaxCategories) return 0;
  return LatestTradingDay(table->now, table->tradingDate[category]);
}
