// Fuzz target "lots": the quick-order bar's reading of a lots field (ParseQuickDealLots).
// Input: the field's text, as the bar reads it: at most 31 bytes, to the first zero byte.
// Property: the text is refused exactly when the C library's 64-bit decimal conversion of it
// lies outside 32 bits (or overflows itself); otherwise the value is that conversion's; a value
// written back as the spinners write it ("%i") reads as itself.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "shell/EQuickDeal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int FuzzQuickDealLots(const std::uint8_t* data, std::size_t size) {
  char text[32] = {};
  std::memcpy(text, data, size < 31 ? size : 31);

  errno = 0;
  char* end = nullptr;
  const long long reference = std::strtoll(text, &end, 10);
  const bool fits = errno != ERANGE && reference >= INT32_MIN && reference <= INT32_MAX;

  int value = 12345;
  const bool read = ParseQuickDealLots(text, value);
  FUZZ_CHECK(read == fits, "refused exactly when the number leaves 32 bits");
  if (!read) {
    FUZZ_CHECK(value == 12345, "a refused text leaves the value alone");
    return 0;
  }
  FUZZ_CHECK(value == reference, "the value is the C library's");

  char written[16];
  std::snprintf(written, sizeof written, "%i", value);
  int again = 0;
  FUZZ_CHECK(ParseQuickDealLots(written, again) && again == value, "a written value reads as itself");
  return 0;
}
