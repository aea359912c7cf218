// Bounds the trend engines hold their inputs to (the day's trend and the flash chart), so that
// the sums of a layout stay far from int overflow, and the grid's label room.
#pragma once

#include "platform/kernel/WinBase.h"

#include <algorithm>
#include <cstdint>

namespace zuvo::trend {

// Coordinates and margins given to an engine are held within these bounds.
constexpr int kCoordinateLimit = 1 << 24;
constexpr int kMarginLimit = 1 << 20;

inline int ClampCoordinate(LONG value) { return static_cast<int>(std::clamp<LONG>(value, -kCoordinateLimit, kCoordinateLimit)); }

// Grid lines closer than this leave no room for their labels.
constexpr int kLabelGap = 18;

// The largest raw price a record can hold.
constexpr std::int64_t kMaxRawPrice = UINT32_MAX;

// The market kind of futures (TrendInstrument::marketKind).
constexpr int kFuturesMarketKind = 2;

}  // namespace zuvo::trend
