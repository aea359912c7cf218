// Fuzz target "thresholds": the alarm editor's reading of a threshold field (ReadThreshold) and
// the text the editor and the alarm list show for what it stored (ThresholdText).
// Input: byte 0 the field (bit 0 set: a price at (byte >> 1) % 11 decimals, quoted in units of
// its last decimal; clear: a count), the rest the field's text as the edit holds it (at most
// 4096 bytes). Quotes reach 0xFFFFFFFF units.
// Property: a blank text is unset; a text that is not, blanks around it cut, a plain decimal
// (optional sign, digits, at most one point) is refused as no number; a set threshold is a
// finite float above 0 within the field's maximum, equal at the field's decimals to the number
// typed (the float holds it: 123456789 is refused, not kept as 123456792; nothing above the
// largest value every one up to which a float keeps is taken, 16777218 neither), a price no finer than
// its decimals and kept as the float of the number typed (4.125 at 2 decimals is refused, not
// kept as 4.13), and shown as text that reads as that number again; anything but a set threshold
// leaves the value alone.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/TypedNumber.h"
#include "trading/Alarmodi.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The text as a plain decimal, blanks around it cut; false for anything else.
bool PlainDecimal(const std::string& text, double* number) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::size_t at = trimmed[0] == '+' || trimmed[0] == '-' ? 1 : 0;
  int digits = 0;
  int points = 0;
  for (; at < trimmed.size(); ++at) {
    if (trimmed[at] >= '0' && trimmed[at] <= '9') ++digits;
    else if (trimmed[at] != '.' || ++points > 1) return false;
  }
  if (digits == 0) return false;
  *number = std::strtod(trimmed.c_str(), nullptr);
  return true;
}

}  // namespace

int FuzzAlarmThreshold(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  zuvo::trading::ThresholdLimits limits;
  limits.price = (data[0] & 1) != 0;
  limits.decimals = limits.price ? (data[0] >> 1) % 11 : 0;
  limits.maximum = 4294967295.0 / std::pow(10.0, limits.decimals);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1 < 4096 ? size - 1 : 4096);
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;
  double typed = 0;
  const bool plain = PlainDecimal(text, &typed);

  using zuvo::trading::ThresholdReading;
  float value = 12345;
  const ThresholdReading reading = zuvo::trading::ReadThreshold(text, limits, &value);
  if (blank) FUZZ_CHECK(reading == ThresholdReading::kUnset, "blanks are an unset threshold");
  if (!blank && !plain) FUZZ_CHECK(reading == ThresholdReading::kNotANumber, "only plain decimals are read");
  if (reading != ThresholdReading::kSet) {
    FUZZ_CHECK(value == 12345, "an unread text leaves the value alone");
    return 0;
  }
  FUZZ_CHECK(plain, "a set threshold was a plain decimal");
  FUZZ_CHECK(std::isfinite(value) && value > 0 && value <= limits.maximum, "a threshold is within the field");
  FUZZ_CHECK(typed <= zuvo::core::FloatHeldLimit(limits.decimals) + 0.5 / std::pow(10.0, limits.decimals),
             "nothing above the largest a refusal names is taken");
  const double scale = std::pow(10.0, limits.decimals);
  FUZZ_CHECK(std::round(static_cast<double>(value) * scale) == std::round(typed * scale),
             "a set threshold is the number typed at its decimals");
  if (limits.price) FUZZ_CHECK(value == static_cast<float>(typed), "a price threshold is kept as typed");

  const std::string shown = zuvo::trading::ThresholdText(value, limits.price, limits.decimals);
  double again = 0;
  FUZZ_CHECK(PlainDecimal(shown, &again) && std::round(again * scale) == std::round(typed * scale),
             "the threshold is shown as the number typed");
  return 0;
}
