// Small helpers of the core library: directory creation along a path, blank trimming,
// copying class-library strings into character buffers, the scaled average price
// (ScaleAveragePrice, also called ComputeAxisStep), printf into a string, and numbers made safe
// to print (PrintableNumber: a zero never shows a minus sign).
#pragma once

#include "platform/kernel/WinBase.h"

#include <cstdarg>
#include <cstdint>
#include <string>

// True when the path exists or every missing directory along it was attempted; false when the
// path has 1020 characters or more. NOTE: a directory that could not be created still returns
// true (callers rely on it); ask CreateDirectoryPathFailed() right after the call to learn
// whether every directory along the path exists now. A null or empty path returns false.
// Separators are '\\' or '/'; double-byte GBK names are kept whole.
bool CreateDirectoryPath(const char* path);
// True when the last CreateDirectoryPath call of this thread left a directory missing (also
// after a refused path, or when a file stands where the directory should be).
bool CreateDirectoryPathFailed();

// Copies at most size-1 bytes and a zero; returns the count copied. 0 and nothing written
// when size <= 0. A double-byte character that does not fit whole is left out (one byte less).
int CopyAnsiString(const AnsiString& text, char* buffer, int size);
// Copies at most 511 bytes (cut as above) into a 512-byte buffer, one per thread, valid until
// the thread's next call.
char* AnsiStringToTemp(const AnsiString& text);

// Blanks are the bytes 1..32 and 127; GBK bytes (128 and above) are never blanks.
void TrimLeadingSpaces(char* text);
void TrimTrailingSpaces(char* text);
void TrimSpaces(char* text);

// amount / volume scaled by powers of ten to lie between half and five times the last price;
// the last price itself when volume, amount or last price are too small or amount too large.
double ScaleAveragePrice(float volume, float amount, float lastPrice);
// The same average price under the name the chart views call it by: amount / volume scaled
// by powers of ten towards the last price, as ScaleAveragePrice computes it.
inline double ComputeAxisStep(float volume, float amount, float lastPrice) {
  return ScaleAveragePrice(volume, amount, lastPrice);
}

// printf into a string of any length; empty when the format cannot be used.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);

// A number about to be printed with `decimals` places ("%.2f", "%+.2f", "%8.2f"...): a value that
// would print as zero with a minus sign (a negative zero from the wire or a file, or a negative
// value that rounds to zero at those decimals, e.g. -0.001 at 2) becomes +0, so it prints "0.00"
// ("+0.00" with a sign flag). Every other value is returned as it is, NaN and infinities too, so
// a real negative such as -0.01 at 2 decimals keeps its sign and positives print as before.
// Decimals outside 0..20 are held to that range. Decide colours on the value, not on this result.
double PrintableNumber(double value, int decimals);
// The same for a number printed without decimals ("%.0f"): -0 and -0.5..-0 print "0".
inline double PrintableWhole(double value) { return PrintableNumber(value, 0); }
