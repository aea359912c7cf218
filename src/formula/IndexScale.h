// The geometry every indicator drawing shares (the pane's title band, the value-to-row mapping,
// the visible columns and the bar shown in a column), the choice of grid steps and the decimal
// count of a value. The value range of an indicator (CZvIndex::GetValueRange) and its grid and
// value-axis labels (CZvIndex::DrawScale) are members of CZvIndex (formula/IndexModel.h) and
// live in IndexScale.cpp. UI thread; nothing here keeps state between calls.
//
// Values that are not finite (NaN, infinities from EXP, LN or a zero divisor) never enter a
// range and never become a row: the mapping reports them, and the drawing treats them as gaps.
#pragma once

#include "core/PackedTime.h"
#include "data/Records.h"
#include "platform/kernel/WinBase.h"

#include <cstdint>

// The title band at the top of every pane; values are plotted below it.
constexpr int PaneTitleHeight = 17;
// Pixel offsets are clamped to this far either side before they become rows: far beyond any
// buffer, so a clamped point still lies off the pane on the right side, and row arithmetic
// cannot overflow an int.
constexpr int kPaneOffsetLimit = 1 << 24;

// The value-axis height of a pane: rect.bottom - rect.top - 17. Nothing is drawn below 1.
int PaneValueHeight(const RECT& rect);

// The pixel row of an offset above the pane's bottom: rect.bottom - offset, or, reversed (larger
// values lower on the screen), rect.top + 17 + offset. The offset is clamped to
// +-kPaneOffsetLimit first.
int OffsetToPaneY(bool reversed, const RECT& rect, int offset);

// The mapping of one range of values onto one pane: scale = h / (max - min) pixels per unit,
// value v at offset trunc((v - min) x scale) (toward zero), row by OffsetToPaneY.
struct PaneMapping {
  RECT rect{};
  double min = 0;
  double max = 0;
  double scale = 0;
  int valueHeight = 0;   // h
  bool reversed = false;

  // False when nothing may be drawn: h < 1, or the range is not finite with max > min.
  bool Usable() const { return usable; }
  // trunc((v - min) x scale) clamped to +-kPaneOffsetLimit; false (offset untouched) when v is
  // not finite or the mapping is not usable.
  bool ValueToOffset(double v, int* offset) const;
  // The row of v; false as ValueToOffset.
  bool ValueToY(double v, int* y) const;

  bool usable = false;
};
// Builds the mapping; see PaneMapping::Usable for when it cannot be drawn with.
PaneMapping MakePaneMapping(const RECT& rect, double min, double max, bool reversed);

// The visible columns of the time axis, [begin, end): begin = first, end = min(axisLength,
// first + count). Empty (begin == end) when first or count is negative, first is not below
// axisLength, or axisLength is 0.
struct VisibleColumns {
  int begin = 0;
  int end = 0;
  bool Empty() const { return end <= begin; }
};
VisibleColumns GetVisibleColumns(int first, int count, int axisLength);

// The index of the bar shown in `column` of the axis: the bar whose time equals axis[column]
// exactly (FindBarByTime), when it is below `computedCount` (the bars the indicator's values
// cover); -1 (a gap) otherwise. The column must lie inside the axis.
int ColumnBar(const PackedTime* axis, int column, const ChartBar* bars, int barCount,
              std::uint32_t computedCount);

// The grid step for a span x: 1, 2, 3 or 5 times a power of ten keeping about 7 to 10 steps
// within x, and the decimals its labels need. 0.034 gives 0.005 with 3 decimals, 123 gives 20
// with 0. x must be positive and finite: for anything else (0, negative, NaN, infinity), and
// for a span so small that its step would underflow to 0, the answer is step 1 with 0
// decimals, so no caller's loop can stall on it.
void ChooseScaleStep(double x, double* step, int* decimals);

// The decimals of v: 0 for |v| < 1e-7; a value with one decimal gives 1, one with two or more
// gives 5 (a 3e-9 nudge is added per digit on purpose and grows with it, so 0.25, 3.14 and
// 0.05 all give 5); a whole number gives minus its trailing zeros, at most -8 (7: 0, 4200: -2,
// 30000: -4, 100000000: -8). Not finite: 0. Callers use the sign, or clamp to 0..4.
int CountDecimals(double v);
