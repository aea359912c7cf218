// Indicator drawing into the chart's back buffer (see IndexDraw.h).

#include "formula/IndexDraw.h"
#include "formula/IndexDrawParts.h"

#include "data/BarFiles.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/IndexScale.h"
#include "platform/drawing/GdiTransparent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace index_draw;

// Entries of the theme's colour table (COLORnn is entry nn - 1) and font table.
constexpr int kHistogramColour = 4;              // COLOR05
constexpr int kLabelColour = 12;                 // COLOR13
constexpr int kMarkerColour = 37;                // COLOR38
constexpr int kIndicatorFont = 5;                // FONT06

// The volume histogram: bands of 15 pixels, bars 10 pixels tall 6 below the band's top,
// blended in at a constant alpha; at most 128 bands keep their sums on the stack.
constexpr int kHistogramPitch = 15;
constexpr int kHistogramBarTop = 6;
constexpr int kHistogramBarHeight = 10;
constexpr int kMaxHistogramBands = 128;
constexpr BYTE kHistogramAlpha = 72;
constexpr float kHistogramMinimumSum = 0.01f;

IndexDrawHooks g_hooks = DefaultIndexDrawHooks();

// Everything one pass needs besides the public part.
struct Pass : IndexDrawPass {
  const IndexDrawSettings* settings = nullptr;
  bool allowSmoothing = false;

  // The value shown at a column and its bar; false for a gap (no bar, no values, not finite).
  bool ValueAt(const CZvIndexVariable& variable, int column, double* value, int* bar) const {
    // A value array shorter than the computed bar count holds no value for that bar.
    const double* v = RecordAt<double>(variable, column);
    if (v == nullptr || !std::isfinite(*v)) return false;
    *value = *v;
    if (bar != nullptr) *bar = BarAt(column);
    return true;
  }
};

// The highest high and lowest low of the first drawn KSTICK or BARSTICK variable.
void ScanExtremes(Pass& pass) {
  for (const CZvIndexVariable* variable = pass.index->variables; variable != nullptr; variable = variable->next) {
    if ((variable->flags & kVariableDrawn) == 0) continue;
    if (variable->style != kStyleKStick && variable->style != kStyleBarStick) continue;
    if (variable->values == nullptr) return;
    for (int column = pass.first; column < pass.end; ++column) {
      const ChartBar* found = pass.RecordAt<ChartBar>(*variable, column);
      if (found == nullptr) continue;
      const ChartBar& record = *found;
      if (!pass.extremesFound || record.high > pass.highestHigh) {
        pass.highestHigh = record.high;
        pass.highestColumn = column;
      }
      if (!pass.extremesFound || record.low < pass.lowestLow) {
        pass.lowestLow = record.low;
        pass.lowestColumn = column;
      }
      pass.extremesFound = true;
    }
    return;
  }
}

void DrawMarkerLine(const Pass& pass, double markerValue) {
  if (std::isnan(markerValue) || markerValue < pass.mapping.min || markerValue > pass.mapping.max) return;
  int y = 0;
  if (!pass.mapping.ValueToY(markerValue, &y)) return;
  ScopedObject pen(pass.dc, CreatePen(PS_SOLID, 1, ColorTable[kMarkerColour]));
  MoveToEx(pass.dc, pass.rect.left + 1, y, nullptr);
  LineTo(pass.dc, pass.rect.right - 1, y);
}

// Drawing calls at every visible column whose bar passes `wanted`, through the hook.
void DrawCallsWhere(const Pass& pass, bool (*wanted)(const CZvIndexDraw& call)) {
  const auto hook = g_hooks.drawCallAt;
  if (hook == nullptr) return;
  for (const CZvIndexDraw* call = pass.index->drawCalls; call != nullptr; call = call->next) {
    if (!wanted(*call)) continue;
    const bool everyBar = call->kind == kDrawKLine;
    for (int column = pass.first; column < pass.end; ++column) {
      const int bar = pass.BarAt(column);
      if (bar < 0) continue;
      if (!everyBar && !MaskBit(call->mask, bar)) continue;
      hook(pass, *call, column, bar);
    }
  }
}

bool IsMaskedPicture(const CZvIndexDraw& call) { return call.kind == kDrawBmp && call.mask != nullptr; }

bool IsLaterCall(const CZvIndexDraw& call) {
  switch (call.kind) {
    case kDrawText:
    case kDrawIcon:
    case kDrawStickLine:
      return call.mask != nullptr;
    case kDrawKLine:
      return true;
    default:
      return false;
  }
}

// Style 11: how much volume traded at each band of line values, as translucent bars growing
// leftward from the pane's right edge, the highest band on top (at the bottom when reversed).
void DrawVolumeHistogram(const Pass& pass, const CZvIndexVariable& variable) {
  const double min = pass.mapping.min;
  const int bandCount = std::clamp(pass.mapping.valueHeight / kHistogramPitch, 1, kMaxHistogramBands);
  const double band = (pass.mapping.max - min) / bandCount;
  float sums[kMaxHistogramBands] = {};
  for (int column = pass.first; column < pass.end; ++column) {
    double v = 0;
    int bar = 0;
    if (!pass.ValueAt(variable, column, &v, &bar)) continue;
    if (v < min) continue;
    // The quotient finds the band; the bounds themselves decide, as each band is lower <= v < upper.
    int k = std::min(static_cast<int>((v - min) / band), bandCount - 1);
    while (k > 0 && v < min + k * band) --k;
    while (k + 1 < bandCount && v >= min + (k + 1) * band) ++k;
    const double lower = min + k * band;
    if (v < lower || v >= lower + band) continue;
    sums[k] += pass.bars[bar].volume;
  }
  float largest = 0;
  for (int k = 0; k < bandCount; ++k) largest = std::max(largest, sums[k]);
  if (!(largest > kHistogramMinimumSum)) return;

  // A pane one or two pixels wide leaves the picture no width.
  const int pictureWidth = pass.rect.right - pass.rect.left - 1;
  if (pictureWidth <= 0) return;
  const int pictureHeight = pass.mapping.valueHeight / bandCount + 2;
  HDC pictureDc = CreateCompatibleDC(pass.dc);
  if (pictureDc == nullptr) return;
  HBITMAP picture = CreateCompatibleBitmap(pass.dc, pictureWidth, pictureHeight);
  if (picture == nullptr) {
    DeleteDC(pictureDc);
    return;
  }
  HGDIOBJ previousPicture = SelectObject(pictureDc, picture);
  HBRUSH fill = CreateSolidBrush(ColorTable[kHistogramColour]);
  const RECT all{0, 0, pictureWidth, pictureHeight};
  FillRect(pictureDc, &all, fill);
  DeleteObject(fill);

  // A pane lower than the bar keeps the blend inside the picture.
  const int barHeight = std::min(kHistogramBarHeight, pictureHeight);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, kHistogramAlpha, 0};
  const double span = pass.rect.right - pass.rect.left - 2;
  for (int k = 0; k < bandCount; ++k) {
    const int m = bandCount - 1 - k;
    const int x0 = static_cast<int>((pass.rect.right - 1) - span / largest * sums[k]);
    const int width = pass.rect.right - 1 - x0;
    if (width <= 0) continue;
    const int top = pass.mapping.reversed
                        ? pass.rect.bottom - kHistogramBarTop - kHistogramBarHeight - kHistogramPitch * m
                        : pass.rect.top + PaneTitleHeight + kHistogramBarTop + kHistogramPitch * m;
    AlphaBlend(pass.dc, x0, top, width, barHeight, pictureDc, 0, 0, width, barHeight, blend);
  }
  SelectObject(pictureDc, previousPicture);
  DeleteObject(picture);
  DeleteDC(pictureDc);
}

// Styles 0 and 11: polylines broken at gaps; each piece starts with a single pixel written
// straight into the buffer, and points equal to the previous one add nothing.
void DrawPlainLine(const Pass& pass, const CZvIndexVariable& variable) {
  if (variable.thickness == 0) return;
  const COLORREF colour = LineColour(variable);
  const bool smooth = pass.settings->antiAlias && pass.allowSmoothing && variable.thickness == 1 &&
                      g_hooks.drawSmoothLine != nullptr;
  ScopedObject pen(pass.dc, CreatePen(PS_SOLID, variable.thickness, colour));
  IndexHandleTrail handles;
  bool open = false;
  POINT previous{};
  for (int column = pass.first; column < pass.end; ++column) {
    double v = 0;
    int y = 0;
    if (!pass.ValueAt(variable, column, &v, nullptr) || !pass.mapping.ValueToY(v, &y)) {
      open = false;
      continue;
    }
    const int x = pass.PointX(column);
    if (!open) {
      pass.dib->SetPixelDirect(x, y, colour);
      MoveToEx(pass.dc, x, y, nullptr);
      open = true;
    } else if (x != previous.x || y != previous.y) {
      if (smooth) {
        g_hooks.drawSmoothLine(*pass.dib, previous.x, previous.y, x, y, colour);
        MoveToEx(pass.dc, x, y, nullptr);
      } else {
        LineTo(pass.dc, x, y);
      }
    }
    previous = {x, y};
    if (pass.selected) handles.At(pass.dc, x, y);
  }
}

// The value range's value nearest to zero: where sticks and volume bars start.
double StickBase(const Pass& pass) {
  if (pass.mapping.min > 0) return pass.mapping.min;
  if (pass.mapping.max < 0) return pass.mapping.max;
  return 0;
}

// Styles 1 and 8: a vertical stick from the base row to each value.
void DrawSticks(const Pass& pass, const CZvIndexVariable& variable) {
  RiseFallTools tools(pass.dc, variable, false, variable.style == kStyleStick);
  int baseRow = 0;
  pass.mapping.ValueToY(StickBase(pass), &baseRow);
  IndexHandleTrail handles;
  for (int column = pass.first; column < pass.end; ++column) {
    double v = 0;
    int y = 0;
    if (!pass.ValueAt(variable, column, &v, nullptr) || !pass.mapping.ValueToY(v, &y)) continue;
    const int x = pass.PointX(column);
    const bool up = v >= 0;
    if (y == baseRow) {
      SetPixel(pass.dc, x, baseRow, tools.ColourFor(!up));
    } else {
      tools.SelectFor(!up);
      MoveToEx(pass.dc, x, baseRow, nullptr);
      LineTo(pass.dc, x, y);
    }
    if (pass.selected) handles.At(pass.dc, x, y);
  }
}

// Style 2: bars from the base to each value, filled when the chart bar fell (close below open),
// filled or framed (KLineMode) when it rose.
void DrawVolumeBars(const Pass& pass, const CZvIndexVariable& variable) {
  RiseFallTools tools(pass.dc, variable, true);
  int baseRow = 0;
  pass.mapping.ValueToY(StickBase(pass), &baseRow);
  const int paneTop = pass.rect.top + PaneTitleHeight;
  const bool hollowRising = pass.settings->kLineMode != 0;
  IndexHandleTrail handles;
  for (int column = pass.first; column < pass.end; ++column) {
    double v = 0;
    int bar = 0;
    int y = 0;
    if (!pass.ValueAt(variable, column, &v, &bar) || !pass.mapping.ValueToY(v, &y)) continue;
    const ChartBar& chartBar = pass.bars[bar];
    const bool falling = chartBar.close < chartBar.open;
    const COLORREF colour = tools.ColourFor(falling);
    tools.SelectFor(falling);
    const int left = pass.BarLeft(column);
    const int right = pass.BarRight(column);
    const int mid = (left + right) >> 1;
    const int top = std::max(std::min(baseRow, y), paneTop);
    const int bottom = std::min(std::max(baseRow, y), pass.rect.bottom + 1);
    if (top + 1 < bottom) {
      const RECT box{left, top, right, bottom};
      if (left == right) {
        MoveToEx(pass.dc, left, top, nullptr);
        LineTo(pass.dc, left, bottom);
      } else if (falling) {
        FillRectNormalized(pass.dc, box, tools.downBrush);
      } else if (hollowRising) {
        FrameRectNormalized(pass.dc, box, tools.upBrush);
      } else {
        FillRectNormalized(pass.dc, box, tools.upBrush);
      }
    } else {
      const int row = std::max(bottom - 1, paneTop);
      if (left == right) {
        SetPixel(pass.dc, left, row, colour);
      } else {
        MoveToEx(pass.dc, left, row, nullptr);
        LineTo(pass.dc, right, row);
      }
    }
    if (pass.selected) handles.At(pass.dc, mid, pass.mapping.max <= 0 ? bottom : top);
  }
}

// Styles 3, 9 and 10: a small ring, a square of LINETHICK pixels, or a cross at each value.
void DrawDots(const Pass& pass, const CZvIndexVariable& variable) {
  const COLORREF colour = LineColour(variable);
  const int t = variable.thickness;
  if (variable.style == kStylePointDot && t <= 0) return;
  ScopedObject pen(pass.dc, CreatePen(PS_SOLID, 1, colour));
  HBRUSH square = variable.style == kStylePointDot ? CreateSolidBrush(colour) : nullptr;
  IndexHandleTrail handles;
  for (int column = pass.first; column < pass.end; ++column) {
    double v = 0;
    int y = 0;
    if (!pass.ValueAt(variable, column, &v, nullptr) || !pass.mapping.ValueToY(v, &y)) continue;
    const int x = pass.PointX(column);
    switch (variable.style) {
      case kStyleCircleDot:   // a ring of four 3-pixel strokes, without corners
        Stroke(pass.dc, x - 1, y - 2, x + 2, y - 2);
        Stroke(pass.dc, x - 1, y + 2, x + 2, y + 2);
        Stroke(pass.dc, x - 2, y - 1, x - 2, y + 2);
        Stroke(pass.dc, x + 2, y - 1, x + 2, y + 2);
        break;
      case kStyleCrossDot:   // two 5-pixel diagonals through the point
        Stroke(pass.dc, x - 2, y - 2, x + 3, y + 3);
        Stroke(pass.dc, x - 2, y + 2, x + 3, y - 3);
        break;
      default: {   // POINTDOT
        const RECT box{x - t / 2, y - t / 2, x - t / 2 + t, y - t / 2 + t};
        FillRect(pass.dc, &box, square);
        break;
      }
    }
    if (pass.selected) handles.At(pass.dc, x, y);
  }
  if (square != nullptr) DeleteObject(square);
}

void DrawVariable(const Pass& pass, const CZvIndexVariable& variable) {
  switch (variable.style) {
    case kStyleSslInternal:
      DrawVolumeHistogram(pass, variable);
      DrawPlainLine(pass, variable);
      break;
    case kStylePlain:
      DrawPlainLine(pass, variable);
      break;
    case kStyleColorStick:
    case kStyleStick:
      DrawSticks(pass, variable);
      break;
    case kStyleVolStick:
      DrawVolumeBars(pass, variable);
      break;
    case kStyleCircleDot:
    case kStylePointDot:
    case kStyleCrossDot:
      DrawDots(pass, variable);
      break;
    case kStyleKStick:
    case kStyleBarStick:
    case kStyleTowerStick:
      if (g_hooks.drawPriceStyle != nullptr) g_hooks.drawPriceStyle(pass, variable);
      break;
    default:   // POINTFIGURE and unknown codes
      break;
  }
}

// The bar of every visible column. Every style and drawing call asks for the same columns, so
// they are found once: the axis and the bars both ascend, so one forward walk from the first
// column's place finds them all (an axis out of order falls back to a search per column).
std::vector<int> FindColumnBars(const IndexDrawPass& pass) {
  std::vector<int> found(static_cast<std::size_t>(pass.end - pass.first), -1);
  const ChartBar* bars = pass.bars;
  const int limit = pass.barLimit;
  const std::uint32_t firstTime = pass.axis[pass.first];
  int j = static_cast<int>(std::lower_bound(bars, bars + limit, firstTime,
                                            [](const ChartBar& bar, std::uint32_t t) { return bar.time < t; }) -
                           bars);
  bool ordered = true;
  for (int column = pass.first; column < pass.end; ++column) {
    const std::uint32_t time = pass.axis[column];
    int& slot = found[static_cast<std::size_t>(column - pass.first)];
    if (column > pass.first && time <= pass.axis[column - 1]) ordered = false;
    if (!ordered) {
      slot = FindBarByTime(bars, limit, time);
      continue;
    }
    while (j < limit && bars[j].time < time) ++j;
    if (j < limit && bars[j].time == time) slot = j;
  }
  return found;
}

// One indicator of the chain; false when the chain behind it must not be drawn either.
bool DrawOne(CZvIndex* index, EDibBitmap& dib, const RECT& rect, int first, int count, const std::uint32_t* axis,
             int axisLength, const ChartBar* bars, int barCount, double w, double g, double min, double max,
             bool reversed, bool allowSmoothing, double markerValue, const IndexDrawSettings& settings) {
  if (IsOwnScaleOverlay(*index) &&
      !index->GetValueRange(rect, first, count, axis, axisLength, bars, barCount, &min, &max, reversed, false)) {
    return false;
  }
  Pass pass;
  pass.index = index;
  pass.dib = &dib;
  pass.dc = dib.memDc;
  pass.rect = rect;
  pass.axis = axis;
  pass.bars = bars;
  pass.barWidth = w;
  pass.gap = g;
  pass.selected = index->selected != 0;
  pass.settings = &settings;
  pass.kLineMode = settings.kLineMode;
  pass.allowSmoothing = allowSmoothing;

  if (pass.dc == nullptr || axis == nullptr || bars == nullptr) return true;
  if (index->calculatedBarCount == 0 || barCount <= 0 || axisLength <= 0) return true;
  const VisibleColumns columns = GetVisibleColumns(first, count, axisLength);
  if (columns.Empty()) return true;
  pass.first = columns.begin;
  pass.end = columns.end;
  pass.barLimit = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(barCount),
                                                           index->calculatedBarCount));
  if (bars[pass.barLimit - 1].time < axis[pass.first] || bars[0].time > axis[pass.end - 1]) return true;
  pass.mapping = MakePaneMapping(rect, min, max, reversed);
  if (!pass.mapping.Usable()) return true;
  const std::vector<int> columnBars = FindColumnBars(pass);
  pass.columnBars = columnBars.data();

  ScanExtremes(pass);

  const FontRecord& fontRecord = FontTable[kIndicatorFont];
  HFONT font = CreateFontA(fontRecord.height, 0, 0, 0, (fontRecord.style & 1) != 0 ? FW_BOLD : FW_NORMAL, 0,
                           0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, fontRecord.face);
  HGDIOBJ previousFont = font != nullptr ? SelectObject(pass.dc, font) : nullptr;
  const COLORREF previousText = SetTextColor(pass.dc, ColorTable[kLabelColour]);

  DrawMarkerLine(pass, markerValue);
  DrawCallsWhere(pass, IsMaskedPicture);
  for (const CZvIndexVariable* variable = index->variables; variable != nullptr; variable = variable->next) {
    if ((variable->flags & kVariableDrawn) == 0 || RefersToBackground(*variable)) continue;
    DrawVariable(pass, *variable);
  }
  DrawCallsWhere(pass, IsLaterCall);

  SetTextColor(pass.dc, previousText);
  if (font != nullptr) {
    SelectObject(pass.dc, previousFont);
    DeleteObject(font);
  }
  return true;
}

RECT Normalized(const RECT& rect) {
  RECT out = rect;
  if (out.right < out.left) std::swap(out.left, out.right);
  if (out.bottom < out.top) {
    out.top = rect.bottom + 1;
    out.bottom = rect.top + 1;
  }
  return out;
}

}  // namespace

// ---- IndexDrawPass ----------------------------------------------------------------------------

int IndexDrawPass::BarAt(int column) const {
  if (column < first || column >= end || barLimit <= 0) return -1;
  if (columnBars != nullptr) return columnBars[column - first];
  return ColumnBar(axis, column, bars, barLimit, static_cast<std::uint32_t>(barLimit));
}

int IndexDrawPass::PointX(int column) const {
  return rect.left + static_cast<int>((barWidth + gap) * (column - first) + gap + barWidth * 0.5);
}

int IndexDrawPass::BarLeft(int column) const {
  return rect.left + static_cast<int>((barWidth + gap) * (column - first) + gap);
}

int IndexDrawPass::BarRight(int column) const { return BarLeft(column) + static_cast<int>(barWidth); }

// ---- Hooks ------------------------------------------------------------------------------------

void SetIndexDrawHooks(const IndexDrawHooks& hooks) { g_hooks = hooks; }

const IndexDrawHooks& GetIndexDrawHooks() { return g_hooks; }

// ---- Searches ---------------------------------------------------------------------------------

int FindTimeIndex(const std::uint32_t* times, int count, std::uint32_t time) {
  if (times == nullptr || count <= 0) return -1;
  if (time < times[0] || time > times[count - 1]) return -1;
  const std::uint32_t* found = std::lower_bound(times, times + count, time);
  if (found == times + count || *found != time) return -1;
  return static_cast<int>(found - times);
}

// ---- Rectangles -------------------------------------------------------------------------------

int FillRectNormalized(HDC dc, const RECT& rect, HBRUSH brush) {
  const RECT box = Normalized(rect);
  return FillRect(dc, &box, brush);
}

int FrameRectNormalized(HDC dc, const RECT& rect, HBRUSH brush) {
  const RECT box = Normalized(rect);
  return FrameRect(dc, &box, brush);
}

// ---- Handles ----------------------------------------------------------------------------------

bool IndexHandleTrail::At(HDC dc, int x, int y) {
  if (drawnAny_ && x - lastX_ < kMinSpacing) return false;
  drawnAny_ = true;
  lastX_ = x;
  POINT position{};
  GetCurrentPositionEx(dc, &position);
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(0xFFFFFF));
  HGDIOBJ previousPen = SelectObject(dc, pen);
  const int previousMode = SetROP2(dc, R2_XORPEN);
  for (int row = y - 2; row <= y + 2; ++row) Stroke(dc, x - 2, row, x + 3, row);
  SetROP2(dc, previousMode);
  SelectObject(dc, previousPen);
  DeleteObject(pen);
  MoveToEx(dc, position.x, position.y, nullptr);
  return true;
}

// ---- DrawIndicator ----------------------------------------------------------------------------

void DrawIndicator(CZvIndex* index, EDibBitmap* dib, const RECT& rect, int first, int count,
                   const std::uint32_t* axis, int axisLength, const ChartBar* bars, int barCount, double w,
                   double g, double min, double max, bool reversed, bool drawChain, bool allowSmoothing,
                   double markerValue, const IndexDrawSettings& settings) {
  // The chain is walked here rather than by recursion: each chained indicator gets the caller's
  // range and no marker; an own-scale overlay without a range stops the walk.
  if (dib == nullptr) return;
  for (CZvIndex* current = index; current != nullptr; current = drawChain ? current->next : nullptr) {
    if (!DrawOne(current, *dib, rect, first, count, axis, axisLength, bars, barCount, w, g, min, max, reversed,
                 allowSmoothing, markerValue, settings)) {
      return;
    }
    markerValue = kNoMarkerValue;
  }
}
