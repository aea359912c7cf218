// Markets of the trend engine tests, built by code in a temporary install tree:
// - market 0 "SH", kind 1 (stock-like): category 0 shares, category 1 an index category (its
//   leading flag byte set), both 09:00-11:30 and 13:30-15:00 (240 minutes, 241 slots);
//   instruments 600000 (divisor 100, 2 decimals), 000001 (the index) and 600010 (divisor 1000,
//   2 decimals: one price step is 10 raw units);
// - market 1 "FU", kind 2 (futures), the same sessions; instrument IF08 (divisor 1, 0 decimals);
// - market 2 "FX", kind 5, one session over the whole day (1440 minutes, 1441 slots);
//   instrument EURUSD (divisor 10000, 4 decimals).
// Every market's clock is Wednesday 2024-03-13 10:00, which is also every category's trading
// date. Also builders of minute records, trades and stored days.
#pragma once

#include "core/PackedTime.h"
#include "data/CacheRecords.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "data/Records.h"
#include "support/TempInstall.h"
#include "trend/TickData.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace trendtest {

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);

inline MarketRecord Market(const char* code, int kind, std::vector<std::pair<int, int>> sessions, int categories = 1) {
  MarketRecord record{};
  record.kind = static_cast<std::uint8_t>(kind);
  std::strncpy(record.name, code, sizeof record.name - 1);
  std::strncpy(record.code, code, sizeof record.code - 1);
  std::strncpy(record.fileExt, "tst", sizeof record.fileExt - 1);
  record.hourOffset = 8;
  record.capacity = 8;
  record.categoryCount = static_cast<std::uint16_t>(categories);
  for (int c = 0; c < categories; ++c) {
    CategoryRecord& category = record.categories[c];
    category.sessionCount = static_cast<std::uint8_t>(sessions.size());
    for (std::size_t j = 0; j < sessions.size(); ++j) {
      category.openMinute[j] = static_cast<std::uint16_t>(sessions[j].first);
      category.closeMinute[j] = static_cast<std::uint16_t>(sessions[j].second);
    }
    category.dayChangeMinute = 530;
  }
  return record;
}

inline InstrumentRecord Instrument(const char* code, int category, std::uint32_t divisor, int decimals) {
  InstrumentRecord record = markettest::MakeInstrument(code, category);
  record.priceDivisor = divisor;
  record.decimals = static_cast<std::uint8_t>(decimals);
  return record;
}

class TrendMarkets {
 public:
  TrendMarkets() {
    MarketRecord shares = Market("SH", 1, {{540, 690}, {810, 900}}, 2);
    shares.categories[1].noDepth = 1;
    stock = markets_.Add(0, shares,
                         {Instrument("600000", 0, 100, 2), Instrument("000001", 1, 100, 2),
                          Instrument("600010", 0, 1000, 2)});
    futures = markets_.Add(1, Market("FU", 2, {{540, 690}, {810, 900}}), {Instrument("IF08", 0, 1, 0)});
    allDay = markets_.Add(2, Market("FX", 5, {{0, 1440}}), {Instrument("EURUSD", 0, 10000, 4)});
    for (TMarketData* table : {stock, futures, allDay}) SetClock(table, kWednesday, 10, 0, kWednesday);
  }
  TrendMarkets(const TrendMarkets&) = delete;
  TrendMarkets& operator=(const TrendMarkets&) = delete;

  static void SetClock(TMarketData* table, PackedTime day, int hour, int minute, PackedTime tradingDate) {
    table->now = day == 0 ? 0 : day | static_cast<PackedTime>(hour << 6) | static_cast<PackedTime>(minute);
    table->minuteOfDay = static_cast<std::uint16_t>(hour * 60 + minute);
    for (PackedTime& date : table->tradingDate) date = tradingDate;
    table->UpdateMinuteIndexes();
  }

  static TrendViewAttrs Attrs(int market, int index, std::uint32_t flags = 0) {
    TrendViewAttrs attrs;
    attrs.instrument = STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index));
    attrs.propertyFlags = flags;
    return attrs;
  }
  TrendViewAttrs Share() const { return Attrs(0, 0); }
  TrendViewAttrs Index() const { return Attrs(0, 1); }
  TrendViewAttrs FineShare() const { return Attrs(0, 2); }
  TrendViewAttrs Future() const { return Attrs(1, 0); }
  TrendViewAttrs Currency() const { return Attrs(2, 0); }

  QuoteRecord& QuoteOf(const TrendViewAttrs& attrs) {
    return MarketTables[attrs.instrument.market]->quotes[attrs.instrument.index];
  }

  testsupport::TempInstall install;

 private:
  markettest::ScopedMarkets markets_;

 public:
  TMarketData* stock = nullptr;
  TMarketData* futures = nullptr;
  TMarketData* allDay = nullptr;
};

// Cumulative minute records: minute i at prices[i], with `volume` traded each minute (amount or
// open interest growing by `amountStep`).
inline std::vector<TodayMinuteRecord> Minutes(const std::vector<std::uint32_t>& prices, float volume = 100,
                                              float amountStep = 1000) {
  std::vector<TodayMinuteRecord> records(prices.size());
  float cumVolume = 0;
  float cumAmount = 0;
  for (std::size_t i = 0; i < prices.size(); ++i) {
    cumVolume += volume;
    cumAmount += amountStep;
    TodayMinuteRecord& r = records[i];
    r.price = r.open = r.high = r.low = prices[i];
    r.cumVolume = cumVolume;
    r.cumAmount = cumAmount;
  }
  return records;
}

// `count` minutes whose prices wander between base - 20 and base + 20.
inline std::vector<std::uint32_t> Wander(std::uint32_t base, int count) {
  std::vector<std::uint32_t> prices(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) prices[static_cast<std::size_t>(i)] = base + static_cast<std::uint32_t>((i * 7) % 41) - 20;
  return prices;
}

// A stored day of `count` minutes priced base + i % 10, volume 10 and third field 500 + i.
inline std::vector<TrendDayMinute> StoredDay(std::uint32_t base, int count) {
  std::vector<TrendDayMinute> day(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TrendDayMinute& m = day[static_cast<std::size_t>(i)];
    m.price = base + static_cast<std::uint32_t>(i % 10);
    m.volume = 10;
    m.amount = 500.0f + static_cast<float>(i);
  }
  return day;
}

inline TradeRecord Trade(std::uint32_t price, float volume = 1, float openInterest = 0, int minute = 0) {
  TradeRecord trade{};
  trade.time = kWednesday | static_cast<PackedTime>((9 + minute / 60) << 6) | static_cast<PackedTime>(minute % 60);
  trade.price = price;
  trade.volume = volume;
  trade.openInterest = openInterest;
  trade.direction = kTradeUndetermined;
  return trade;
}

}  // namespace trendtest
