// The texts of a conditional order in the order grids (the triggered-order dialog and the order
// wizard's lists): six columns "", "触发", "条件", "下单价格", "下单手数", "分批".
// UI thread only (instrument names and decimals from the market tables).
#pragma once

#include "shell/Alarms.h"

#include <array>
#include <string>

namespace zuvo::trading {

constexpr int kDealGridColumns = 6;
constexpr std::array<const char*, kDealGridColumns> kDealGridHeaders = {"", "触发", "条件", "下单价格", "下单手数", "分批"};
constexpr std::array<int, kDealGridColumns> kDealGridWidths = {20, 28, 150, 84, 236, 28};

// Columns 1..5 of an entry (column 0, the row's number, is left empty for the caller).
std::array<std::string, kDealGridColumns> DealRowTexts(const DealData& deal);

}  // namespace zuvo::trading
