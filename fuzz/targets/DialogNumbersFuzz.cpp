// Fuzz target "dialognumbers": the formula dialogs' readers of typed numbers - a reference-line
// cell (ParseRefLineCell), a parameter (ReadParamNumber, shown again with ParamText) - and the
// places and tick checks of the typed-number reader (TypedPlaces, FitsDecimals).
// Input: the cell's or field's text as typed (at most 4096 bytes).
// Property: no undefined behaviour on any text (an exponent of any length included); a cell is
// read exactly when it fits the cell and the dialog reader reads it, as the same value, with
// 0..10 decimals; a parameter is read only as a plain decimal the dialog reader reads alike, and
// its shown text reads back as the same number; places stay within their bound, and a number that
// fits d decimals fits every more, and fits d decimals exactly when no digit but 0 stands more
// than d places after the point once its exponent moved the point.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "core/TypedNumber.h"
#include "formula/DialogNumbers.h"
#include "formula/Indexrefline.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Whether the number `text` (read by the dialog reader) has a digit other than 0 more than
// `decimals` places after its point, from its digits and the point its exponent moves; nothing
// for an exponent too long to move the point by here.
std::optional<bool> DigitBeyond(const std::string& text, int decimals) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::string number = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  const std::size_t e = number.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string::npos) {
    std::string digits = number.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.erase(0, 1);
    if (digits.size() > 9) return std::nullopt;
    exponent = std::stoll(digits) * (negative ? -1 : 1);
  }
  std::string digits;
  long long point = -1;
  for (const char c : number.substr(0, e)) {
    if (c == '.') point = static_cast<long long>(digits.size());
    if (c >= '0' && c <= '9') digits += c;
  }
  if (point < 0) point = static_cast<long long>(digits.size());
  point += exponent;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != '0' && static_cast<long long>(i) >= point + decimals) return true;
  }
  return false;
}

}  // namespace

int FuzzDialogNumbers(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size < 4096 ? size : 4096);

  double dialog = 12345;
  const bool dialogRead = ReadDialogNumber(text, &dialog);
  if (!dialogRead) FUZZ_CHECK(dialog == 12345, "a refused text leaves the value alone");

  double cell = 12345;
  int decimals = -1;
  const bool cellRead = ParseRefLineCell(text, &cell, &decimals);
  FUZZ_CHECK(cellRead == (dialogRead && text.size() <= TIndexRefLineDlg::kCellMaxBytes),
             "a cell is read as the dialogs read numbers");
  if (cellRead) {
    FUZZ_CHECK(cell == dialog, "a cell holds the number read");
    FUZZ_CHECK(decimals >= 0 && decimals <= 10, "a line's decimals are 0..10");
  }

  double param = 12345;
  if (ReadParamNumber(text, &param)) {
    FUZZ_CHECK(dialogRead && param == dialog, "a parameter is read as the dialogs read it");
    FUZZ_CHECK(text.find_first_of("eE") == std::string::npos, "a parameter has no exponent");
    double again = 0;
    FUZZ_CHECK(ReadParamNumber(ParamText(param), &again) && again == param, "a parameter shown reads back");
  }

  for (const bool trailingZeros : {false, true}) {
    const int places = zuvo::core::TypedPlaces(text, trailingZeros);
    FUZZ_CHECK(places >= -100000 && places <= 100000, "places are held");
  }
  bool fits = false;
  for (int d = 0; d <= 10; ++d) {
    const bool now = zuvo::core::FitsDecimals(text, d);
    FUZZ_CHECK(!fits || now, "a number that fits d decimals fits more");
    if (now) FUZZ_CHECK(dialogRead, "only a number fits decimals");
    if (dialogRead) {
      const std::optional<bool> beyond = DigitBeyond(text, d);
      if (beyond) FUZZ_CHECK(now == !*beyond, "a number fits the places of its last digit other than 0");
    }
    fits = now;
  }
  return 0;
}
