#include "formula/DialogNumbers.h"

#include "core/TypedNumber.h"

#include <algorithm>
#include <cstdio>

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string result(text);
  // "1e+20" reads "1E20", "1e-05" reads "1E-5".
  const std::size_t e = result.find('e');
  if (e == std::string::npos) return result;
  std::string mantissa = result.substr(0, e);
  std::string exponent = result.substr(e + 1);
  bool negative = false;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative = exponent[0] == '-';
    exponent.erase(0, 1);
  }
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

bool ReadDialogNumber(const std::string& text, double* value) {
  return zuvo::core::ReadTypedNumber(text, value, true);
}
