// Helpers shared by the market model's tests.
#pragma once

#include "MarketModel.h"

#include "core/PackedTime.h"

#include <cstdint>

namespace marketmodeltest {

// UTC seconds of a moment given in the markets' time (UTC+8).
inline std::int64_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return zuvo::model::UnixFromPacked(MakePackedTime(year, month, day, hour, minute)) - 8 * 3600 + second;
}

}  // namespace marketmodeltest
