// Numbers as a user types them into a dialog's field, and stored numbers as the dialogs list
// them. One rule for every dialog, so that a field either holds the number typed or is refused
// with a message, and a list shows exactly the number that is stored and acted on.
// Thread-safe (no state); text is GBK, of which only ASCII digits, sign, point and exponent count.
#pragma once

#include <string>
#include <string_view>

namespace zuvo::core {

// Reads the whole of `text`, spaces and tabs around it cut, as a decimal number: an optional
// sign, digits with at most one point and at least one digit, and - only with
// `exponentAllowed` - an exponent ("1E20", "2.5e-3"). True with *value set. False, *value
// untouched, for a blank text and for anything else: hexadecimal ("0x10"), "inf" or "nan",
// thousands separators ("1,000"), a second point, full-width digits, a number beyond a double's
// range, other characters anywhere. Never reads a leading part of the text as the number.
bool ReadTypedNumber(std::string_view text, double* value, bool exponentAllowed = false);

// The places after the point a number read by ReadTypedNumber is written to, less its exponent
// ("1.5E-3" is 4, "25E1" is -1). With `trailingZeros`, the digits after its point ("1.50" is 2,
// "100" is 0); without, the place of its last digit other than 0 ("1.50" is 1, "100" is -2,
// "100e-2" is 0), and 0 for a zero. An exponent of any length is read without overflow: the
// result is held to -100000..100000. 0 for a text ReadTypedNumber does not read.
int TypedPlaces(std::string_view text, bool trailingZeros);

// True when the number `text` holds (read by ReadTypedNumber, exponent allowed) has no digit
// but 0 beyond `decimals` places after the point: a price an instrument quoting to `decimals`
// places can carry ("4.130" at 2 places, not "4.125"); at 0 places, a whole number judged on the
// digits typed ("100e-2" is, "0.99999999999999999" is not, though its double is 1). False for a
// text ReadTypedNumber does not read.
bool FitsDecimals(std::string_view text, int decimals);

// The smallest step of a price quoted to `decimals` places (held to 0..10), as text: "1",
// "0.1", "0.01".
std::string TickText(int decimals);

// Reads the whole of `text` as ReadTypedNumber does (no exponent) as a count of things - lots,
// seconds: true with *value set when it is a whole number from 0 to `max` ("0012" and "12.0"
// are 12). False, *value untouched, for a blank text, a fraction ("12.5", and
// "0.99999999999999999": whole is judged on the digits, not on the double), a negative number
// and anything beyond `max`, however many digits it has.
bool ReadTypedCount(std::string_view text, int max, int* value);

// Test seam: while set, `watcher` is told of every text ReadTypedNumber is asked to read (the
// whole text it was given) and what it read (null when it refused it), on the reading thread, so
// that a sweep can tell which fields a form reads as numbers without a list of them. Null stops
// the telling. Returns the watcher set before. Set it only while no other thread reads numbers.
using TypedNumberWatcher = void (*)(std::string_view text, const double* read);
TypedNumberWatcher SetTypedNumberWatcher(TypedNumberWatcher watcher);

// True when `text` holds nothing but spaces and tabs (or nothing).
bool IsBlankText(std::string_view text);

// `value` rounded to `decimals` places (held to 0..10) half away from zero: the rounding the
// price checks and the order hand-off apply, so that a float lying exactly between two ticks
// (131072.13 stored as 131072.125) is one number everywhere. A plain multiplication of a float
// by a power of ten up to 10^10 is exact in a double, so the tie is seen as a tie.
double RoundedToDecimals(double value, int decimals);

// The text of `value` at `decimals` places (held to 0..10) as RoundedToDecimals gives it, never
// "-0.00" for a value that rounds to zero. printf's "%.2f" would round an exact binary tie to
// even and list 131072.125 as "131072.12" while the order goes out at 131072.13. Values that
// are not finite print as printf prints them.
std::string DecimalText(double value, int decimals);

// True when `value`, rounded to `decimals` places (held to 0..10), survives being stored as a
// single-precision float: read back at those decimals it is the same number. False for
// 99999999.99 at 2 decimals (the float is 100000000), 123456789 at 0 (123456792), and a value
// that is not finite or is beyond a float's range.
bool FloatHolds(double value, int decimals);

// The largest value at `decimals` places (held to 0..10) up to which every value at those places
// holds as a single-precision float (FloatHolds): a power of two, 16777216 at 0, 131072 at 2.
// Some values above it hold too (131072.13, 16777218 do), but not all.
double FloatHeldLimit(int decimals);

// True when `value`, rounded to `decimals` places (held to 0..10), is no further from 0 than
// FloatHeldLimit(decimals): the numbers a field whose value is kept as a float takes. It refuses
// every one above the largest its message names, also those that happen to hold (16777218).
bool WithinFloatHeldLimit(double value, int decimals);

}  // namespace zuvo::core
