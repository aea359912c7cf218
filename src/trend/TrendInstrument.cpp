#include "trend/TrendInstrument.h"

#include "trend/TickData.h"

#include <algorithm>

TrendInstrument ResolveTrendInstrument(STKPTR stk) {
  TrendInstrument in;
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  TMarketData* table = GetMarketTable(stk.market);
  if (record == nullptr || table == nullptr) return in;
  in.table = table;
  in.record = record;
  in.market = stk.market;
  in.category = record->category < table->record.categoryCount ? record->category : 0;
  in.marketKind = table->record.kind;
  in.indexCategory = table->record.categories[in.category].noDepth != 0;
  in.quote = table->quotes != nullptr ? &table->quotes[stk.index] : nullptr;
  in.priceDivisor = record->priceDivisor != 0 ? record->priceDivisor : 1;
  in.decimals = record->decimals;
  in.scaleUnit = PriceScaleUnit(in.priceDivisor, in.decimals);
  in.slotCount = std::min(CategoryMinutesPerDay(table, in.category) + 1, kTrendMaxPoints);
  return in;
}
