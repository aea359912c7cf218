// The texts of a conditional order in the order grids (the triggered-order dialog and the order
// wizard's lists): six columns "", "触发", "条件", "下单价格", "下单手数", "分批".
// UI thread only (instrument names and decimals from the market tables).
#pragma once

#include "shell/Alarms.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class TStringGrid;

namespace zuvo::trading {

constexpr int kDealGridColumns = 6;
constexpr std::array<const char*, kDealGridColumns> kDealGridHeaders = {"", "触发", "条件", "下单价格", "下单手数", "分批"};
// The narrowest widths; the condition column (2) takes what the grid leaves (DealGridWidths).
constexpr std::array<int, kDealGridColumns> kDealGridWidths = {20, 28, 150, 84, 236, 28};

// Column 2 of an entry handed off without a definite answer (state kDealHandingOff).
constexpr const char* kDealOutcomeUnknownText = "下单结果未知，请在交易程序中核对";

// Columns 1..5 of an entry (column 0, the row's number, is left empty for the caller):
//  1 "价格" (kind 1), "价差" (kind 2), "未知" (other kinds), or "无效" for an entry that fails
//    DealIsValid (trading/AlarmFiles.h);
//  2 the condition: name(watched price)comparison trigger, or name1-name2 comparison trigger;
//    kDealOutcomeUnknownText instead for an entry in state kDealHandingOff;
//  3 the order price: "最新价", "买卖价", the fixed price, or "买卖价±adjustment" for a spread;
//  4 the order: name, 买/卖, 开仓/平仓/平今 and lots, per leg with lots (a spread's legs joined
//    by ","), also for an entry in state kDealHandingOff;
//  5 the number of batches left (a batched price order), else "1".
// Prices use the instrument's decimals (the larger of a spread's legs), clamped to 0..10; an
// instrument that does not resolve gives an empty name and 0 decimals. Kinds other than 1 and 2
// leave columns 2..4 empty. Never fails.
std::array<std::string, kDealGridColumns> DealRowTexts(const DealData& deal);

// Column 2 in at most `width` pixels as `measure` gives a text's width: the text of DealRowTexts
// when it fits; else the instrument names are cut a character at a time (a spread's longer name
// first), ".." marking a cut, until it fits or the names are gone. Only the part of a name
// before its contract code is cut (the run of ASCII letters and digits that ends it: "沪铜2702"
// becomes "沪..2702", then "..2702"), so two contracts of one product never read alike. The
// codes, the watched price, the comparison and the number are never cut. Texts in GBK.
std::string FitDealCondition(const DealData& deal, int width, const std::function<int(const std::string&)>& measure);

// The column widths of an order grid whose client area is `clientWidth` pixels wide: the others
// as kDealGridWidths, the condition column what is left once the grid lines and a vertical
// scroll bar of `scrollBarWidth` are allowed for, never less than kDealGridWidths[2].
std::array<int, kDealGridColumns> DealGridWidths(int clientWidth, int scrollBarWidth);

// Sets an order grid's column widths for its present width (DealGridWidths).
void LayOutDealGrid(TStringGrid* grid);
// Widens the condition column of an order grid laid out by LayOutDealGrid to the widest of the
// conditions given (in the grid's font, TXPStringGrid; other grids are left as laid out), so
// that each shows whole. The order column gives up what its widest text of `orders` and its
// header leave spare; beyond that the columns reach past the grid, which scrolls sideways.
void WidenDealConditionColumn(TStringGrid* grid, const std::vector<std::string>& conditions,
                              const std::vector<std::string>& orders);
// Writes an entry's texts into row `row` of an order grid laid out by LayOutDealGrid, the
// condition fitted to its column in the grid's font (TXPStringGrid; other grids get it whole).
void SetDealGridRow(TStringGrid* grid, int row, const DealData& deal,
                    std::array<std::string, kDealGridColumns> texts);

}  // namespace zuvo::trading
