#include "formula/DialogNumbers.h"

#include "core/TypedNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

bool ReadParamNumber(const std::string& text, double* value) {
  return zuvo::core::ReadTypedNumber(text, value, false);
}

std::string ParamText(double value) {
  if (!std::isfinite(value)) return NumberText(value);
  // A double's largest value is 309 digits before the point; its smallest needs 1074 after it.
  char text[1100];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return NumberText(value);
  return std::string(text, end);
}
