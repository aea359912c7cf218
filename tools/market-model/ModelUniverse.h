// The local market at full size: two stock markets of some two thousand instruments each in
// their real code ranges (main boards, the growth boards, B shares, indexes, funds, bonds), a
// futures market of fifty-odd products whose delivery months are listed by date, and a market
// of a few hundred Hong Kong stocks. Everything here is fixed by the code: names, codes, board
// and size of each company do not depend on the seed; prices do (MarketModel).
//
// Names are made of a place or motto part and a trade part ("江南钢铁"), or a part and a fixed
// suffix ("江南B股", "红利ETF", "沪铜2701"), unique over the whole universe and at most 8 bytes,
// of GB2312 level-1 characters only, whose readings give the initials the keyboard wizard
// matches (NameParts lists every part with its initials).
#pragma once

#include "MarketModel.h"

#include <string>
#include <vector>

namespace zuvo::model {

// "small" or "full"; false for anything else.
bool ParseMarketSize(const std::string& text, MarketSize* size);
const char* MarketSizeName(MarketSize size);

// The full universe as listed on `day` (a date; the futures market lists the contracts of the
// trading day the date falls in, or of the trading day after a weekend): markets in number order
// (0 Shanghai, 1 Shenzhen, 2 futures, 3 Hong Kong with alternative codes), each name table in
// category and code order.
std::vector<ModelMarket> FullMarkets(PackedTime day);

// The futures contracts the full futures market lists on `day`: per product its delivery months
// whose last trading day is on or after the day, as many as the product's cycle lists, in the
// product table's order. Empty for a market that is not the full futures market (kind 2, code
// "QH").
std::vector<InstrumentRecord> ListedContracts(const MarketRecord& market, PackedTime day);

// The trading day a market shows at a UTC moment, by its first category's day change: the day
// whose window holds the moment, or the trading day before when that one does not trade. 0
// before the model's epoch.
PackedTime ShownTradingDay(const MarketRecord& market, std::int64_t now);

// The code outside trading programs know an instrument by, as its extension record carries it:
// the instrument's own code (blanks cut) for a tradable one; empty for one of a category
// without an order book (the indexes), which no trading program takes.
std::string OrderCode(const MarketRecord& market, const InstrumentRecord& instrument);

// A part of the generated names and the initials of its reading, one upper-case letter per
// double-byte character (other characters stand for themselves).
struct NamePart {
  const char* text;       // GBK
  const char* initials;
};
// Every part the generated names are made of.
std::vector<NamePart> NameParts();

}  // namespace zuvo::model
