// Fuzz target "lots": the quick-order bar's reading of a lots field (ReadQuickDealLots).
// Input: the field's text, as the bar reads it: the whole text, to the first zero byte.
// Property: the text is read exactly when, blanks around it cut, it is empty (0 lots) or a plain
// decimal (a sign, digits with at most one point) whose value is a whole number of lots from 0
// to the bar's limit, and then as that number; a value written back as the spinners write it
// ("%i") reads as itself.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "shell/EQuickDeal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The test's own reading, kept apart from the program's: the number a plain decimal stands
// for, or -1 for any other text; blank text is 0.
double PlainLots(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const std::string number = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::size_t at = number[0] == '+' || number[0] == '-' ? 1 : 0;
  int digits = 0;
  int points = 0;
  for (; at < number.size(); ++at) {
    if (number[at] >= '0' && number[at] <= '9') ++digits;
    else if (number[at] == '.' && points == 0) ++points;
    else return -1;
  }
  if (digits == 0) return -1;
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace

int FuzzQuickDealLots(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const double plain = PlainLots(text);
  // "-0" is no fewer than 0 lots.
  const bool lots = plain >= 0 && plain <= EQuickDeal::kMaxLots && std::floor(plain) == plain;

  int value = 12345;
  const bool read = ReadQuickDealLots(text, value);
  FUZZ_CHECK(read == lots, "read exactly when the text is a whole number of lots in range");
  if (!read) {
    FUZZ_CHECK(value == 12345, "a refused text leaves the value alone");
    return 0;
  }
  FUZZ_CHECK(value == static_cast<int>(plain), "the value is the number typed");

  char written[16];
  std::snprintf(written, sizeof written, "%i", value);
  int again = -1;
  FUZZ_CHECK(ReadQuickDealLots(written, again) && again == value, "a written value reads as itself");
  return 0;
}
