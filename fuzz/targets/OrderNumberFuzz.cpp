// Fuzz target "ordernumbers": the order wizard's reading of a price field (ReadOrderNumber), its
// check that the stored float holds the price (FloatHolds) and the text the order lists show for
// the stored price (DecimalText).
// Input: byte 0 the instrument's decimals (mod 11), the rest the field's text (at most 4096).
// Property: a text is read exactly when, blanks around it cut, it is an optional sign and digits
// with at most one point and at least one digit; the value read is the C library's conversion of
// it; a refused text leaves the value alone. A price on the instrument's tick that the stored float
// holds is, stored and listed at its decimals, read as the same price at those decimals: what is
// listed is what is stored and sent (a float half-way between two ticks included).
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/TypedNumber.h"
#include "trading/Smartdeal.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool PlainDecimal(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return true;
  const std::size_t last = text.find_last_not_of(" \t");
  std::size_t at = first;
  if (text[at] == '+' || text[at] == '-') ++at;
  int digits = 0;
  int points = 0;
  for (; at <= last; ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      if (++points > 1) return false;
    } else {
      return false;
    }
  }
  return digits > 0;
}

}  // namespace

int FuzzOrderNumber(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int decimals = data[0] % 11;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1 < 4096 ? size - 1 : 4096);

  double value = 12345;
  const bool read = zuvo::trading::ReadOrderNumber(text, &value);
  if (!PlainDecimal(text)) {
    FUZZ_CHECK(!read, "only plain decimals are read");
  }
  if (!read) {
    FUZZ_CHECK(value == 12345, "a refused text leaves the value alone");
    return 0;
  }
  FUZZ_CHECK(PlainDecimal(text), "a read text is a plain decimal");
  FUZZ_CHECK(std::isfinite(value), "a price is finite");
  if (text.find_first_not_of(" \t") != std::string::npos) {
    FUZZ_CHECK(value == std::strtod(text.c_str(), nullptr), "the value is the text's decimal value");
  }

  const double scale = std::pow(10.0, decimals);
  if (!zuvo::core::FitsDecimals(text, decimals) || !zuvo::core::FloatHolds(value, decimals)) return 0;
  const std::string listed = zuvo::core::DecimalText(static_cast<float>(value), decimals);
  double again = 0;
  FUZZ_CHECK(zuvo::trading::ReadOrderNumber(listed, &again), "a stored price as listed reads");
  FUZZ_CHECK(std::round(again * scale) == std::round(value * scale), "a price that holds is listed as typed");
  FUZZ_CHECK(zuvo::core::FitsDecimals(listed, decimals) && static_cast<float>(again) == static_cast<float>(value),
             "the listed price is stored as the same float");
  return 0;
}
