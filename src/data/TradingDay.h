// The latest trading day of a market category: the day the minute trend shows as today and the
// day history recall counts back from. Weekends are stepped over; exchange holidays on weekdays
// are not known and count as trading days. Every step is bounded, so a zero or damaged market
// clock gives no day instead of a loop. Pure computation on the tables; user-interface thread.
#pragma once

#include "core/PackedTime.h"
#include "data/MarketData.h"

// The latest trading day for a market clock and a category's trading date, time bits cleared:
// - the clock's date when it is a weekday equal to the trading date's date;
// - a Saturday or Sunday steps back to the Friday before;
// - a weekday that differs from the trading date (before the day change, or a night session
//   still counted to the day before) steps back at least one day, then over the weekend, so a
//   Monday morning before the day change gives the Friday before.
// Returns 0 (no day) when the clock is not a valid date and time (IsValidPackedTime) or the
// step would leave the calendar (the first day the word can hold).
PackedTime LatestTradingDay(PackedTime clock, PackedTime tradingDate);

// The same for the market's clock (`now`) and the trading date of `category`. 0 for a null
// table or a category outside 0..14.
PackedTime LatestTradingDay(const TMarketData* table, int category);
