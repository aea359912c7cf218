// The cycle date table (螺历) that the K-line chart lays over its main pane while its
// spiralShown switch is on: for one bar's date, nine rows of projected dates (one per Fibonacci
// number 1 .. 55) in four columns (one per astronomical period: Sun 25.2, Moon 29.53, Mer2
// 87.97, Mer1 58.6 days). Row r, column c lies sqrt(F(r)) * P(c) days after the bar's date.
//
// Dates travel as yyyymmdd numbers (year * 10000 + month * 100 + day). A projection adds the
// period to that number and keeps the day field below 100 by moving whole hundreds of days into
// one process-wide carried day count; formatting the projection consumes that count. So each
// projection must be formatted before the next one is made. UI thread only (the count is
// unguarded).
//
// Printed years have two digits taken from the bar's year: the leap rule is applied to those two
// digits (every multiple of 4, 00 included, has 29 February days), and a projection past the end
// of year 99 prints a three-digit year ("100-01-05"); the text buffer is sized for it.
#pragma once

#include "core/PackedTime.h"
#include "platform/kernel/WinBase.h"

#include <cstddef>

constexpr int kCycleRowCount = 9;      // Fibonacci numbers 1, 2, 3, 5, 8, 13, 21, 34, 55
constexpr int kCycleColumnCount = 4;   // Sun, Moon, Mer2, Mer1
// Bytes FormatCycleDate may write for any date, terminator included (the longest text is a
// three-digit year, "100-12-31").
constexpr std::size_t kCycleDateTextSize = 16;

// The table's date for a bar time: year * 10000 + month * 100 + day.
double CycleDateOf(PackedTime time);

// The date sqrt(F(row)) * P(column) days after `date`, still in yyyymmdd form with its day field
// below 100, the whole hundreds of days moved into the carried day count (0 to 7). A row outside
// 0..8 counts as row 0 and a column outside 0..3 as column 0. A date that is negative, NaN or
// infinite (no bar has one) gives 0 and a carried count of 0.
double ProjectCycleDate(double date, int row, int column);

// Writes `date` (an integer yyyymmdd, normally a projection truncated) as "yy-mm-dd" into text,
// adding the carried day count to its day field and rolling days over month and year ends, then
// resets the count to 0, whatever happens to the text. Returns the length written. The text is
// always terminated; a buffer shorter than kCycleDateTextSize may cut it; a null text or a
// size of 0 writes nothing. A negative date is taken as 0 (it prints "-1-12-00", as 0 does).
int FormatCycleDate(char* text, std::size_t size, int date);

// The carried day count the last projection left (0 once formatted).
int CarriedCycleDays();

// Draws the table for `date` with its top-left corner at (left, top) on dc and returns its
// rectangle. With the scheme's FONT10 of height h, columns are 4h + 5 pixels wide and rows h + 1
// high; the rectangle is filled with COLOR01 and framed in COLOR13, the texts are drawn in
// COLOR30 on a transparent background: the date itself in the first row, the column titles in
// the second, the projections below. The height's magnitude lays the table out (a negative
// FONT10 height names the em height, 0 the 12-pixel default); a magnitude above
// kCycleTableMaxFontHeight is taken as that, for the font and the layout alike. Draws with the context's current mix
// mode and text alignment (callers draw it in copy mode, aligned top-left); restores the
// context's text colour, background mode, pen, brush and font. A dead context draws nothing but
// still returns the rectangle.
constexpr int kCycleTableMaxFontHeight = 1000;
RECT DrawCycleDateTable(HDC dc, int left, int top, double date);
