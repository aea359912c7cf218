// Fuzz target "thresholds": the alarm editor's reading of a threshold field (ReadThreshold).
// Input: the field's text, as the edit holds it (any bytes, at most 4096).
// Property: a text of blanks only is unset and not refused; anything else is either refused or
// a finite float above 0, never both; a refused or unset text leaves the value alone; a value
// written back with nine significant digits reads as itself, and an exponent is refused.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "trading/Alarmodi.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

int FuzzAlarmThreshold(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;

  float value = 12345;
  bool refused = false;
  const bool read = zuvo::trading::ReadThreshold(text, &value, &refused);
  FUZZ_CHECK(!(read && refused), "read and refused at once");
  if (blank) FUZZ_CHECK(!read && !refused, "blanks are an unset threshold");
  if (!read) {
    FUZZ_CHECK(value == 12345, "an unread text leaves the value alone");
    return 0;
  }
  FUZZ_CHECK(std::isfinite(value) && value > 0, "a threshold is a finite number above 0");

  char written[64];
  std::snprintf(written, sizeof written, "%.9g", static_cast<double>(value));
  float again = 0;
  bool refusedAgain = false;
  const bool readAgain = zuvo::trading::ReadThreshold(written, &again, &refusedAgain);
  // "%.9g" writes an exponent for very large or small values: plain decimals only are taken.
  if (std::string(written).find('e') != std::string::npos) {
    FUZZ_CHECK(!readAgain && refusedAgain, "an exponent is refused");
  } else {
    FUZZ_CHECK(readAgain && again == value, "a written value reads as itself");
  }
  return 0;
}
