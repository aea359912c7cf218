// What several of the views' sources share: the report grid's layout numbers, fixed-size text
// fields, the market right of an instrument, and instrument keys of the sort files.
#pragma once

#include "data/MarketData.h"
#include "shell/ShellHost.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace zuvo::views {

// The report grid: row 0 is the header (data row i is grid row i + 1), the fast-change column
// (快速涨跌%), the largest font step, and the tag of a left press on a data row (a drag may start).
constexpr int kHeaderRows = 1;
constexpr int kFastChangeColumn = 21;
constexpr int kMaxFontStep = 10;
constexpr int kTagPress = 1;

// The caption of error boxes.
inline constexpr char kErrorCaption[] = "错误";

// A record's name or code, bounded to its field (the table holds them zero-terminated, but a
// field is never read past its width).
inline std::string Field(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Whether the user has the right to the instrument's market.
inline bool HasRight(STKPTR instrument) {
  IShellHost* host = ShellHost();
  return host != nullptr && host->HasMarketRight(instrument.market, instrument.category);
}

// An instrument's key in the sort files: market in the high half, index in the low.
inline std::uint32_t Identity(int market, int index) {
  return (static_cast<std::uint32_t>(market) << 16) | static_cast<std::uint32_t>(index);
}

// "x truncated to an integer is not 0", safe for NaN and huge values.
inline bool NonZeroWhole(double value) { return std::isfinite(value) ? std::trunc(value) != 0.0 : !std::isnan(value); }

}  // namespace zuvo::views
