#include "core/TypedNumber.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zuvo::core {

namespace {

constexpr int kMaxDecimals = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double PowerOfTen(int decimals) {
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return scale;
}

// The part of `text` from `at` that is digits; returns how many.
std::size_t SkipDigits(std::string_view text, std::size_t& at) {
  const std::size_t from = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at - from;
}

}  // namespace

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsBlank);
}

namespace {

std::atomic<TypedNumberWatcher> g_watcher{nullptr};

bool ReadNumber(std::string_view text, double* value, bool exponentAllowed);

}  // namespace

TypedNumberWatcher SetTypedNumberWatcher(TypedNumberWatcher watcher) { return g_watcher.exchange(watcher); }

bool ReadTypedNumber(std::string_view text, double* value, bool exponentAllowed) {
  double read = 0;
  const bool ok = ReadNumber(text, &read, exponentAllowed);
  if (TypedNumberWatcher watcher = g_watcher.load()) watcher(text, ok ? &read : nullptr);
  if (ok) *value = read;
  return ok;
}

namespace {

bool ReadNumber(std::string_view text, double* value, bool exponentAllowed) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string_view number = text.substr(begin, end - begin);

  // The shape is checked here, not left to strtod, which would also take "0x10", "inf" and an
  // exponent, and would read "1,000" as 1.
  std::size_t at = 0;
  if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
  std::size_t digits = SkipDigits(number, at);
  if (at < number.size() && number[at] == '.') {
    ++at;
    digits += SkipDigits(number, at);
  }
  if (digits == 0) return false;
  if (exponentAllowed && at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    if (SkipDigits(number, at) == 0) return false;
  }
  if (at != number.size()) return false;

  // from_chars is locale-free (the program may run under a locale whose decimal mark is a
  // comma) and takes no '+', which the shape above allowed.
  const std::size_t first = number[0] == '+' ? 1 : 0;
  double read = 0;
  const auto [stop, error] = std::from_chars(number.data() + first, number.data() + number.size(), read,
                                             exponentAllowed ? std::chars_format::general : std::chars_format::fixed);
  // Out of range: beyond a double, or so small it would read as 0 or lose its digits.
  if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(read)) return false;
  *value = read;
  return true;
}

// The places of a text ReadNumber has read (see TypedPlaces).
int PlacesOfNumber(std::string_view text, bool trailingZeros) {
  constexpr long long kHeld = 100000;
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string_view number = text.substr(begin, end - begin);
  const std::size_t e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  if (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) mantissa.remove_prefix(1);
  const std::size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = point != std::string_view::npos ? mantissa.substr(point + 1) : std::string_view();
  long long places = 0;
  if (trailingZeros) {
    places = static_cast<long long>(fraction.size());
  } else {
    // The place of the last digit that is not 0, wherever it stands: "1.50" is 1, "100" is -2 (a
    // whole number of hundreds). A zero has no such digit, and no places whatever its exponent.
    const std::size_t lastInFraction = fraction.find_last_not_of('0');
    const std::size_t lastInWhole = whole.find_last_not_of('0');
    if (lastInFraction != std::string_view::npos) {
      places = static_cast<long long>(lastInFraction) + 1;
    } else if (lastInWhole != std::string_view::npos) {
      places = -static_cast<long long>(whole.size() - 1 - lastInWhole);
    } else {
      return 0;
    }
  }
  if (e != std::string_view::npos) {
    // Digits are added up only while they could still matter, so that no exponent overflows.
    std::size_t at = e + 1;
    const bool negative = at < number.size() && number[at] == '-';
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    long long exponent = 0;
    for (; at < number.size() && exponent <= 10 * kHeld; ++at) exponent = exponent * 10 + (number[at] - '0');
    places += negative ? exponent : -exponent;
  }
  return static_cast<int>(std::clamp(places, -kHeld, kHeld));
}

}  // namespace

int TypedPlaces(std::string_view text, bool trailingZeros) {
  double unused = 0;
  return ReadNumber(text, &unused, true) ? PlacesOfNumber(text, trailingZeros) : 0;
}

bool FitsDecimals(std::string_view text, int decimals) {
  double unused = 0;
  return ReadNumber(text, &unused, true) && PlacesOfNumber(text, false) <= decimals;
}

std::string TickText(int decimals) {
  const int places = std::clamp(decimals, 0, kMaxDecimals);
  return DecimalText(1 / PowerOfTen(places), places);
}

bool ReadTypedCount(std::string_view text, int max, int* value) {
  double number = 0;
  if (!ReadTypedNumber(text, &number)) return false;
  // A whole number in range; "-0" is 0. A double holds every whole number up to 2^53 exactly,
  // so a long run of digits never rounds into range.
  // Whole is judged on the digits typed, not on the double: "0.99999999999999999" reads as the
  // double 1 but is a fraction.
  if (number < 0 || number > max || PlacesOfNumber(text, false) > 0) return false;
  *value = static_cast<int>(number);
  return true;
}

double RoundedToDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = PowerOfTen(std::clamp(decimals, 0, kMaxDecimals));
  const double scaled = value * scale;
  // Beyond 2^52 every double is a whole number of the last place already.
  if (std::fabs(scaled) >= 4503599627370496.0) return value;
  return std::round(scaled) / scale;
}

std::string DecimalText(double value, int decimals) {
  const int places = std::clamp(decimals, 0, kMaxDecimals);
  char text[512];
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
  }
  const double scale = PowerOfTen(places);
  const double scaled = value * scale;
  if (std::fabs(scaled) >= 4503599627370496.0) {
    // A whole number of the last place already: printf prints it exactly.
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
  }
  // Whole units of the last place, written with integer arithmetic so no further rounding runs.
  const auto units = static_cast<std::int64_t>(std::round(std::fabs(scaled)));
  const auto perWhole = static_cast<std::int64_t>(scale);
  const char* sign = value < 0 && units != 0 ? "-" : "";
  if (places == 0) {
    std::snprintf(text, sizeof text, "%s%" PRId64, sign, units);
  } else {
    std::snprintf(text, sizeof text, "%s%" PRId64 ".%0*" PRId64, sign, units / perWhole, places, units % perWhole);
  }
  return text;
}

bool FloatHolds(double value, int decimals) {
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) return false;
  const int places = std::clamp(decimals, 0, kMaxDecimals);
  const double stored = static_cast<double>(static_cast<float>(value));
  return RoundedToDecimals(value, places) == RoundedToDecimals(stored, places);
}

double FloatHeldLimit(int decimals) {
  const int places = std::clamp(decimals, 0, kMaxDecimals);
  const double tick = 1 / PowerOfTen(places);
  // Between 2^k and 2^(k+1) a float's step is 2^(k-23), and it is off by half a step at most:
  // every value at these places is held while that step is no more than the tick, and the power
  // of two that ends the range is itself held exactly.
  double top = 16777216.0;   // 2^24: steps of 1 below it
  while (top / 16777216.0 > tick) top /= 2;
  return top;
}

bool WithinFloatHeldLimit(double value, int decimals) {
  if (!std::isfinite(value)) return false;
  return std::fabs(RoundedToDecimals(value, decimals)) <= FloatHeldLimit(decimals);
}

}  // namespace zuvo::core
