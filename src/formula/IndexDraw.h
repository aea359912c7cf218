// Drawing of a calculated indicator into one pane of the K-line chart's back buffer: plain lines
// with gaps, the volume histogram, sticks, volume bars, dots and the XOR selection handles of a
// selected indicator; the searches that put an instrument's bars on the chart's time axis; and
// the rectangle fills that accept upside-down corners. Candle, bar and tower styles, the per-bar
// drawing calls and the smooth line are drawn through the hooks below, which their own units
// install. User-interface thread only (it draws into a device context).
#pragma once

#include "core/GuardedAlloc.h"
#include "core/PackedTime.h"
#include "data/Records.h"
#include "formula/DibBitmap.h"
#include "formula/IndexModel.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"

#include <cstdint>
#include <limits>

// ---- Searches on the time axis ----------------------------------------------------------------

// Index of the time equal to `time` in an ascending array of unsigned 32-bit times (binary
// search); -1 when count <= 0, times is null, time lies outside first..last, or no entry has it.
// The chart places overlaid and arbitrage instruments on its merged axis with it. The bar
// searches are FindBarByTime (exact time, data/BarFiles.h) and FindBarAtOrBefore (the bar in
// force at a time, formula/IndexEval.h).
int FindTimeIndex(const std::uint32_t* times, int count, std::uint32_t time);

// ---- Rectangles -------------------------------------------------------------------------------

// FillRect / FrameRect after putting the corners in order. Left and right are swapped when
// reversed. When bottom < top the rectangle used is {bottom + 1, top + 1}: shifted down one row,
// so an upside-down rectangle covers as many rows as the upright one, ending on its own top row.
// Return what FillRect / FrameRect return (0 on failure, a dead context or brush).
int FillRectNormalized(HDC dc, const RECT& rect, HBRUSH brush);
int FrameRectNormalized(HDC dc, const RECT& rect, HBRUSH brush);

// ---- Selection handles ------------------------------------------------------------------------

// The handles of one line of a selected indicator: a 5 x 5 square (rows y - 2 .. y + 2, columns
// x - 2 .. x + 2) inverted with a white 1-pixel pen in R2_XORPEN, so a second pass restores the
// picture. Only a handle at least 70 pixels right of the line's previous one is drawn; the first
// is always drawn. The context's pen, raster mode and current position are restored afterwards.
class IndexHandleTrail {
 public:
  static constexpr int kMinSpacing = 70;
  // Draws the handle at (x, y) when the spacing allows; returns whether it drew.
  bool At(HDC dc, int x, int y);

 private:
  bool drawnAny_ = false;
  int lastX_ = 0;
};

// ---- One drawing pass -------------------------------------------------------------------------

// What one DrawIndicator pass has settled for one indicator; the hooks receive it.
struct IndexDrawPass {
  const CZvIndex* index = nullptr;
  EDibBitmap* dib = nullptr;
  HDC dc = nullptr;
  RECT rect{};              // the pane
  int first = 0;            // first visible column
  int end = 0;              // one past the last visible column
  const std::uint32_t* axis = nullptr;
  const ChartBar* bars = nullptr;
  int barLimit = 0;         // min(bar count, computed bar count): the bars that have values
  const int* columnBars = nullptr;   // BarAt of every visible column, found once per pass
  double barWidth = 0;      // w
  double gap = 0;           // g
  PaneMapping mapping;      // min, max, scale, h and the axis direction
  bool selected = false;    // handles are drawn
  int kLineMode = 0;        // the chart's KLineMode: not 0 draws rising bodies hollow
  // The first drawn KSTICK or BARSTICK variable's highest high and lowest low (raw prices) over
  // the visible columns, with their columns; extremesFound false when there is none.
  bool extremesFound = false;
  std::uint32_t highestHigh = 0;
  std::uint32_t lowestLow = 0;
  int highestColumn = -1;
  int lowestColumn = -1;

  // The bar shown at a visible column, -1 for a gap (no bar of that exact time, or a bar
  // without values).
  int BarAt(int column) const;
  // The record of type T (double, ChartBar, TowerRecord) the variable holds for the bar shown at
  // a visible column; null for a gap or a value array too short to hold it.
  template <typename T>
  const T* RecordAt(const CZvIndexVariable& variable, int column) const {
    const int bar = BarAt(column);
    if (variable.values == nullptr || bar < 0 || (bar + 1ull) * sizeof(T) > GuardedSize(variable.values)) return nullptr;
    return static_cast<const T*>(variable.values) + bar;
  }
  // The pixel row of a value; false for a value that is not finite (see PaneMapping::ValueToY).
  bool RowOf(double value, int* y) const { return mapping.ValueToY(value, y); }
  // Point styles (lines, sticks, dots): the column's centre.
  int PointX(int column) const;
  // Bar-shaped styles: left edge, and the exclusive right edge left + trunc(w).
  int BarLeft(int column) const;
  int BarRight(int column) const;
};

// The drawing that later units supply. A null hook draws nothing (the smooth line falls back to
// the GDI pen). Hooks run with the pass's font and text colour selected.
struct IndexDrawHooks {
  // KSTICK, BARSTICK and TOWERSTICK variables.
  void (*drawPriceStyle)(const IndexDrawPass& pass, const CZvIndexVariable& variable) = nullptr;
  // One drawing call at one visible column whose bar is `bar`.
  void (*drawCallAt)(const IndexDrawPass& pass, const CZvIndexDraw& call, int column, int bar) = nullptr;
  // An antialiased segment from (x1, y1) to (x2, y2), end excluded.
  void (*drawSmoothLine)(EDibBitmap& dib, int x1, int y1, int x2, int y2, COLORREF colour) = nullptr;
};
// Process-wide; installed at start-up before any chart paints.
void SetIndexDrawHooks(const IndexDrawHooks& hooks);
const IndexDrawHooks& GetIndexDrawHooks();

// The chart settings the drawing reads: [PARAMETER] AntiAlias (default on) and KLineMode (not 0:
// rising volume bars hollow).
struct IndexDrawSettings {
  bool antiAlias = true;
  int kLineMode = 0;
};

constexpr double kNoMarkerValue = std::numeric_limits<double>::quiet_NaN();

// Draws the indicator (and with drawChain every indicator chained behind it, with the caller's
// min and max and no marker) into the pane `rect` of the back buffer, whose memory context must
// be set (dib->memDc, see EDibBitmapDc). Columns first .. min(axisLength, first + count) - 1 are
// visible; column i shows bar j of `bars` when bars[j].time == axis[i] and j is below the
// computed bar count. w and g are the zoom's bar width and gap. Order: the marker line
// (COLOR38, when markerValue lies in min..max), DRAWBMP calls, the variables in list order by
// style, the other drawing calls, the chain. An own-scale overlay uses its own GetValueRange
// range and draws nothing, not even its chain, when it has none. Nothing is drawn for a pane
// with h < 1, no bars, no axis, a window that misses the data, a range that is not finite with
// max > min, or a null dib or context. Values that are not finite are gaps. Nothing is
// reported; every object made is released and the context's pen, brush, font, text colour and
// raster mode are restored. A plain line leaves the context's current position at its end.
void DrawIndicator(CZvIndex* index, EDibBitmap* dib, const RECT& rect, int first, int count,
                   const std::uint32_t* axis, int axisLength, const ChartBar* bars, int barCount, double w,
                   double g, double min, double max, bool reversed, bool drawChain, bool allowSmoothing,
                   double markerValue, const IndexDrawSettings& settings = {});
