// A price's change against the previous close, the one rule every view shows it by (涨跌, 幅度 and
// every figure or colour derived from the previous close): a change exists only against a known
// previous close. Until a quote names one (a start on cached quotes, before the server's snapshot
// arrives) the previous close is 0, and a change against it would read as the whole price; the
// views then show their mark for a missing value, and a price against that close takes the level
// colour. Prices are the raw unsigned units of the quote records.
#pragma once

#include <cstdint>

namespace zuvo::core {

// True when the previous close is known (not 0).
constexpr bool KnownPreviousClose(std::uint32_t previousClose) { return previousClose != 0; }

// price - previous close in raw units, in double so that a fall stays negative; false (and
// *change untouched) when the previous close is unknown.
constexpr bool PriceChange(std::uint32_t price, std::uint32_t previousClose, double* change) {
  if (!KnownPreviousClose(previousClose)) return false;
  *change = static_cast<double>(price) - static_cast<double>(previousClose);
  return true;
}

// (price - previous close) x 100 / previous close; false (and *percent untouched) when the
// previous close is unknown.
constexpr bool PriceChangePercent(std::uint32_t price, std::uint32_t previousClose, double* percent) {
  if (!KnownPreviousClose(previousClose)) return false;
  *percent = (static_cast<double>(price) - static_cast<double>(previousClose)) * 100.0 / previousClose;
  return true;
}

}  // namespace zuvo::core
