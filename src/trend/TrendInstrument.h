// What the trend engines need to know of an instrument, looked up once per load or layout: its
// market table, records and quote, the market kind, whether its category is an index category,
// the price divisor (a damaged 0 read as 1), shown decimals, price-scale unit and the day's slot
// count. Every field has a safe value when the instrument is unknown. User-interface thread.
#pragma once

#include "data/MarketData.h"
#include "data/Records.h"

#include <cstdint>

struct TrendInstrument {
  TMarketData* table = nullptr;
  const InstrumentRecord* record = nullptr;     // null for an unknown instrument
  const QuoteRecord* quote = nullptr;           // null when the table holds no quotes
  int market = -1;
  int category = 0;
  int marketKind = 0;
  bool indexCategory = false;                   // the category record's leading flag byte set
  std::uint32_t priceDivisor = 1;
  std::uint32_t decimals = 0;
  std::uint32_t scaleUnit = 1;                  // PriceScaleUnit
  // Minute slots of the category's day: its minutes per day + 1, at most 1441; 0 for an
  // unknown instrument.
  int slotCount = 0;

  // Markets of kind 1 and 6 keep the amount in the third field of a minute, others the open
  // interest.
  bool AmountInThirdField() const { return marketKind == 1 || marketKind == 6; }
  bool Futures() const { return marketKind == 2; }
};

// Looks the instrument up in the market tables; an unknown one gives the defaults above.
TrendInstrument ResolveTrendInstrument(STKPTR instrument);
