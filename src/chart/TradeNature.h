// The nature of a futures trade: whether it opened or closed positions, on which side, or only
// passed positions from one holder to another, read from the change of the open interest the
// trade caused, its lots and its direction. One rule serves every view that shows natures (the
// chart side list, the trade detail page, the price-volume distribution), so that they agree.
// Pure functions; any thread.
#pragma once

#include "data/Records.h"

#include <cstdint>

namespace zuvo::chart {

// Nature codes, tested in this order: t = 0 (1 buyer-initiated, else 2), t = A (3), t = -A (4),
// t > 0 (5 buyer-initiated, else 6), t < 0 (7 buyer-initiated, else 8); t the open-interest change
// and A the lots, both whole lots. Only direction 0 is buyer-initiated: seller-initiated and
// undetermined trades take the other branch.
enum TradeNatureCode : int {
  kNatureNone = 0,          // no such trade
  kNatureLongSwap = 1,      // 多头换
  kNatureShortSwap = 2,     // 空头换
  kNatureDoubleOpen = 3,    // 双开仓
  kNatureDoubleClose = 4,   // 双平仓
  kNatureLongOpen = 5,      // 多头开
  kNatureShortOpen = 6,     // 空头开
  kNatureShortClose = 7,    // 空头平
  kNatureLongClose = 8,     // 多头平
};

// The code for an open-interest change of `t` lots and a trade of `lots` lots. A trade of 0 lots
// with t = 0 is a swap (codes 1, 2), as the order of the tests gives.
int TradeNatureCode(int t, int lots, std::uint8_t direction);

// The words of a code (GBK): the long one of the trade grid ("多头换" ...), the short one of the
// side list and the distribution ("多换" ...). "" outside 1..8.
const char* TradeNatureLongWord(int code);
const char* TradeNatureShortWord(int code);

// A stored quantity (volume or open interest, in the record's units) in whole lots: divided by
// the volume divisor (0 read as 1) and truncated toward zero. NaN gives 0; beyond the int range
// it is held at the range's end.
int WholeLots(double quantity, std::uint32_t volumeDivisor);

// The open-interest change of trade `index` of a series in time order, in the record's units:
// its open interest minus that of the trade before. For the first trade: minus the extra
// record's reference open interest (the previous trading day's) when the extra record is filled,
// else 0. When either open interest is not a positive number (never sent, 0, NaN) the change is
// unknown and taken as 0, so that the trade reads as a swap rather than as a spurious opening
// or closing of the whole open interest.
// `referenceFilled` (may be null) is set, for the first trade only, to whether the extra record
// was filled; it is left alone for other trades. An index outside the series gives 0.
double OpenInterestChange(const TradeRecord* trades, int count, int index,
                          const QuoteExtraRecord* extra, bool* referenceFilled = nullptr);

// Everything a view shows of one trade's nature.
struct TradeNatureResult {
  int code = kNatureNone;          // 1..8; 0 for an index outside the series
  double openInterestChange = 0;   // dOI in the record's units (see OpenInterestChange)
  int openInterestLots = 0;        // t: dOI in whole lots
  int lots = 0;                    // A: the volume in whole lots
  bool referenceFilled = false;    // trade 0 only: the extra record was filled
};

// The nature of trade `index` of the series: t = WholeLots(dOI), A = WholeLots(volume), both with
// the instrument's volume divisor, then TradeNatureCode. `extra` may be null (not filled).
TradeNatureResult TradeNature(const TradeRecord* trades, int count, int index,
                              const QuoteExtraRecord* extra, std::uint32_t volumeDivisor);

// The opening and closing parts of one trade, in lots: (A + dOI) / 2 opened and (A - dOI) / 2
// closed, the volume A and the open-interest change dOI both divided by the volume divisor (0
// read as 1), not truncated. Instruments of trading category 3 (kUnhalvedOpenCloseCategory)
// count each side: A + dOI and A - dOI. A volume or change that is not a finite number counts
// as 0, so a damaged record shows numbers rather than "nan". A part can be negative or a negative
// zero (a change larger than the volume): print it through PrintableWhole (core/CoreUtil.h).
constexpr int kUnhalvedOpenCloseCategory = 3;
struct TradeOpenClose {
  double opened = 0;
  double closed = 0;
};
TradeOpenClose TradeOpenCloseLots(double volume, double openInterestChange, std::uint32_t volumeDivisor,
                                  int category);

}  // namespace zuvo::chart
