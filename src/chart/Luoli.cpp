#include "chart/Luoli.h"

#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr double kFibonacci[kCycleRowCount] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
constexpr double kPeriodDays[kCycleColumnCount] = {25.2, 29.53, 87.97, 58.6};
constexpr const char* kColumnTitles[kCycleColumnCount] = {"Sun", "Moon", "Mer2", "Mer1"};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int kTableFont = 9;          // FONT10
constexpr int kFillColour = 0;         // COLOR01, the chart background
constexpr int kFrameColour = 12;       // COLOR13
constexpr int kTextColour = 29;        // COLOR30
constexpr int kTableTextRows = 11;     // the date, the titles, nine projections
constexpr int kDefaultFontHeight = 12; // what a zero font height draws with

// Whole hundreds of days a projection moved out of its day field; FormatCycleDate adds them
// back. Set and consumed on the UI thread, one projection at a time.
int carriedDays = 0;

// The two-digit year's leap rule: the year printed is the bar's year modulo 100, so 00 (and any
// multiple of 4) counts as a leap year.
int DaysOfMonth(int year, int month) {
  if (month != 2) return kMonthDays[month - 1];
  const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
  return leap ? 29 : 28;
}

// The projection truncated to an int: drawing passes doubles that came from a bar, but a NaN or
// out-of-range value must not reach an undefined conversion.
int TruncateDate(double date) {
  if (std::isnan(date)) return 0;
  if (date >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (date <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(date);
}

// Table coordinates are summed in 64 bits and brought back into the int range the context takes,
// so a corner near the edge of that range cannot overflow.
int Coordinate(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The font height that lays the table out: its magnitude, as a font of negative height is as tall
// as one of the same positive height, and within a range whose geometry cannot overflow.
int LayoutHeight(std::int32_t fontHeight) {
  if (fontHeight == 0) return kDefaultFontHeight;
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(fontHeight));
  return static_cast<int>(std::min<std::int64_t>(magnitude, kCycleTableMaxFontHeight));
}

// The height the table's font is made with: the scheme's, sign kept (negative names the em
// height), its magnitude capped like the layout's, so a damaged scheme entry can neither ask for
// a font billions of pixels tall nor hand the platform a height it cannot negate.
int FontHeight(std::int32_t fontHeight) {
  return static_cast<int>(std::clamp<std::int32_t>(fontHeight, -kCycleTableMaxFontHeight, kCycleTableMaxFontHeight));
}

void PutLuoliText(HDC dc, std::int64_t x, std::int64_t y, const char* text, int length) {
  TextOutA(dc, Coordinate(x), Coordinate(y), text, length);
}

}  // namespace

double CycleDateOf(PackedTime time) {
  return static_cast<double>(PackedYear(time)) * 10000.0 + PackedMonth(time) * 100.0 + PackedDay(time);
}

double ProjectCycleDate(double date, int row, int column) {
  if (!std::isfinite(date) || date < 0) {
    carriedDays = 0;
    return 0;
  }
  if (row < 0 || row >= kCycleRowCount) row = 0;
  if (column < 0 || column >= kCycleColumnCount) column = 0;
  const double days = std::sqrt(kFibonacci[row]) * kPeriodDays[column];
  const double dayField = std::fmod(std::trunc(date), 100.0);
  // The day field plus the period is below 100 + 653, so this is 0 to 7.
  const int hundreds = static_cast<int>(std::trunc((dayField + days) * 0.01));
  carriedDays = hundreds;
  return date + days - 100.0 * hundreds;
}

int FormatCycleDate(char* text, std::size_t size, int date) {
  const int extra = carriedDays;
  carriedDays = 0;
  if (date < 0) date = 0;
  // A month field of 12 stays in its year; one above 12 (no bar's date has one) folds its whole
  // years into the year.
  const int monthField = (date % 10000) / 100;
  int year = (date / 10000) % 100 + monthField / 12;
  int month = monthField % 12;
  if (month == 0) {
    --year;
    month = 12;
  }
  int day = date % 100 + 100 * extra;
  while (day > DaysOfMonth(year, month)) {
    day -= DaysOfMonth(year, month);
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  if (text == nullptr || size == 0) return 0;
  const int written = std::snprintf(text, size, "%02d-%02d-%02d", year, month, day);
  if (written < 0) {
    text[0] = 0;
    return 0;
  }
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(written), size - 1));
}

int CarriedCycleDays() { return carriedDays; }

RECT DrawCycleDateTable(HDC dc, int left, int top, double date) {
  const FontRecord& fontRecord = FontTable[kTableFont];
  const std::int64_t h = LayoutHeight(fontRecord.height);
  const std::int64_t columnWidth = (8 * h) / 2 + 5;
  const std::int64_t rowHeight = h + 1;
  const std::int64_t x0 = left;
  const std::int64_t y0 = top;
  const RECT table{left, top, Coordinate(x0 + 4 * columnWidth - 2), Coordinate(y0 + kTableTextRows * rowHeight)};

  // A projection made elsewhere and never formatted would otherwise shift the bar's own date.
  carriedDays = 0;

  HFONT font = CreateFontA(FontHeight(fontRecord.height), 0, 0, 0, fontRecord.style == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, fontRecord.face);
  HBRUSH brush = CreateSolidBrush(ColorTable[kFillColour]);
  HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[kFrameColour]);
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  HGDIOBJ previousBrush = brush != nullptr ? SelectObject(dc, brush) : nullptr;
  HGDIOBJ previousPen = pen != nullptr ? SelectObject(dc, pen) : nullptr;
  const COLORREF previousText = SetTextColor(dc, ColorTable[kTextColour]);
  const int previousMode = SetBkMode(dc, TRANSPARENT);

  Rectangle(dc, table.left, table.top, table.right, table.bottom);

  char text[kCycleDateTextSize];
  int length = FormatCycleDate(text, sizeof text, TruncateDate(date));
  PutLuoliText(dc, x0 + columnWidth * 3 / 2, y0 + 1, text, length);

  for (int column = 0; column < kCycleColumnCount; ++column) {
    const char* title = kColumnTitles[column];
    PutLuoliText(dc, x0 + h + column * columnWidth, y0 + rowHeight, title, static_cast<int>(std::strlen(title)));
  }

  for (int row = 0; row < kCycleRowCount; ++row) {
    const std::int64_t y = y0 + (2 + row) * rowHeight;
    for (int column = 0; column < kCycleColumnCount; ++column) {
      length = FormatCycleDate(text, sizeof text, TruncateDate(ProjectCycleDate(date, row, column)));
      PutLuoliText(dc, x0 + 2 + column * columnWidth, y, text, length);
    }
  }

  if (previousText != CLR_INVALID) SetTextColor(dc, previousText);
  if (previousMode != 0) SetBkMode(dc, previousMode);
  if (previousFont != nullptr) SelectObject(dc, previousFont);
  if (previousBrush != nullptr) SelectObject(dc, previousBrush);
  if (previousPen != nullptr) SelectObject(dc, previousPen);
  if (font != nullptr) DeleteObject(font);
  if (brush != nullptr) DeleteObject(brush);
  if (pen != nullptr) DeleteObject(pen);
  return table;
}
