#include "chart/TradeNature.h"

#include <cmath>
#include <limits>

namespace zuvo::chart {

namespace {

constexpr const char* kLongWords[9] = {"", "多头换", "空头换", "双开仓", "双平仓",
                                       "多头开", "空头开", "空头平", "多头平"};
constexpr const char* kShortWords[9] = {"", "多换", "空换", "双开", "双平", "多开", "空开", "空平", "多平"};

bool KnownOpenInterest(double value) { return std::isfinite(value) && value > 0; }

}  // namespace

int TradeNatureCode(int t, int lots, std::uint8_t direction) {
  const bool buyerInitiated = direction == kTradeBuy;
  if (t == 0) return buyerInitiated ? kNatureLongSwap : kNatureShortSwap;
  if (t == lots) return kNatureDoubleOpen;
  // In 64 bits: -lots overflows for INT_MIN.
  if (static_cast<long long>(t) == -static_cast<long long>(lots)) return kNatureDoubleClose;
  if (t > 0) return buyerInitiated ? kNatureLongOpen : kNatureShortOpen;
  return buyerInitiated ? kNatureShortClose : kNatureLongClose;
}

const char* TradeNatureLongWord(int code) { return code >= 1 && code <= 8 ? kLongWords[code] : ""; }
const char* TradeNatureShortWord(int code) { return code >= 1 && code <= 8 ? kShortWords[code] : ""; }

int WholeLots(double quantity, std::uint32_t volumeDivisor) {
  if (std::isnan(quantity)) return 0;
  const double lots = std::trunc(quantity / static_cast<double>(volumeDivisor == 0 ? 1 : volumeDivisor));
  if (lots >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (lots <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(lots);
}

double OpenInterestChange(const TradeRecord* trades, int count, int index, const QuoteExtraRecord* extra,
                          bool* referenceFilled) {
  if (trades == nullptr || index < 0 || index >= count) return 0;
  const double current = trades[index].openInterest;
  double previous = 0;
  if (index == 0) {
    const bool filled = extra != nullptr && extra->filled != 0;
    if (referenceFilled != nullptr) *referenceFilled = filled;
    if (!filled) return 0;
    previous = extra->refVolume;
  } else {
    previous = trades[index - 1].openInterest;
  }
  if (!KnownOpenInterest(current) || !KnownOpenInterest(previous)) return 0;
  // Both are floats; their difference is exact in double.
  return current - previous;
}

TradeNatureResult TradeNature(const TradeRecord* trades, int count, int index, const QuoteExtraRecord* extra,
                              std::uint32_t volumeDivisor) {
  TradeNatureResult result;
  if (trades == nullptr || index < 0 || index >= count) return result;
  result.openInterestChange = OpenInterestChange(trades, count, index, extra, &result.referenceFilled);
  result.openInterestLots = WholeLots(result.openInterestChange, volumeDivisor);
  result.lots = WholeLots(trades[index].volume, volumeDivisor);
  result.code = TradeNatureCode(result.openInterestLots, result.lots, trades[index].direction);
  return result;
}

TradeOpenClose TradeOpenCloseLots(double volume, double openInterestChange, std::uint32_t volumeDivisor,
                                  int category) {
  const double divisor = volumeDivisor == 0 ? 1.0 : static_cast<double>(volumeDivisor);
  const double lots = std::isfinite(volume) ? volume / divisor : 0;
  const double change = std::isfinite(openInterestChange) ? openInterestChange / divisor : 0;
  const double factor = category == kUnhalvedOpenCloseCategory ? 1.0 : 0.5;
  return TradeOpenClose{(lots + change) * factor, (lots - change) * factor};
}

}  // namespace zuvo::chart
