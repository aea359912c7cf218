// Platform-internal: day numbers of proleptic Gregorian dates, shared by the date value
// (DateTime.cpp) and the file times (FileTimes.cpp).
#pragma once

#include "platform/internal/Guard.h"

#include <cstdint>

namespace zuvo::platform::kernel {

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
inline std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace zuvo::platform::kernel
