// The drawn-figure base: context, mapping, handles and segments, hit tests, the placing and
// editing protocol, and the factory. The kinds' geometry and drawings live in LineKinds.cpp and
// LineCurves.cpp.
#include "chart/Drawline.h"

#include "chart/LineGeometry.h"
#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/IndexHitTest.h"
#include "platform/drawing/Gdi.h"
#include "shell/ModalDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

using namespace zuvo::chart::lines;

namespace {

TextLineDialogProc textDialogProc = nullptr;
void* textDialogContext = nullptr;

constexpr int kDefaultLineColour = 34; // COLOR35

// Kinds whose free end snaps to the bar grid along the line from the other anchor.
bool SnapsOnLine(int kind) {
  return kind == kKindStraightLine || kind == kKindSegment || kind == kKindParallel || kind == kKindFan ||
         kind == kKindSpeedResistance;
}
// Text and arrows: one marker, always moved as a whole.
bool IsMarkerKind(int kind) { return kind >= kKindText && kind <= kKindUpLeftArrow; }

int Luminance(COLORREF c) {
  return 299 * static_cast<int>(c & 0xFF) + 587 * static_cast<int>((c >> 8) & 0xFF) +
         114 * static_cast<int>((c >> 16) & 0xFF);
}

// Price of row y on the pane's scale; minPrice when the scale has no positive height per unit.
float PriceOfRow(const CLineContext& c, double y) {
  const double scale = (c.bottom - c.top) / (c.maxPrice - c.minPrice);
  if (!(scale > 0.0) || std::isinf(scale)) return static_cast<float>(c.minPrice);
  return static_cast<float>(c.minPrice + (c.bottom - y) / scale);
}

// Bar position of column x as PixelToTimePrice chooses it; -1 when there is none.
int BarIndexAt(const CLineContext& c, int x, bool clamp) {
  if (c.timeCount == 0 || c.times == nullptr) return -1;
  const int col = ColumnOf(c, x);
  std::int64_t i;
  if (col >= 0 && col <= c.visible - 1) {
    i = static_cast<std::int64_t>(c.first) + col;
  } else if (!clamp) {
    return -1;
  } else if (col > c.visible - 1) {
    i = static_cast<std::int64_t>(c.first) + c.visible - 1;
  } else {
    i = c.first;
  }
  if (i < 0) return -1;
  // A visible range that runs past the axis (the chart mid-reload) takes the last position.
  if (i >= static_cast<std::int64_t>(c.timeCount)) i = static_cast<std::int64_t>(c.timeCount) - 1;
  return static_cast<int>(i);
}

}  // namespace

void SetTextLineDialog(TextLineDialogProc proc, void* context) {
  textDialogProc = proc;
  textDialogContext = context;
}

// ---- Context ----------------------------------------------------------------------------------

void CLineContext::Assign(int paneIndex, STKPTR stk, const std::uint32_t* axis, std::uint32_t axisCount,
                          const ChartBar* series, std::uint32_t seriesCount, int firstVisible, int visibleCount,
                          const RECT& paneRect, double low, double high, double width, double gap) {
  pane = paneIndex;
  instrument = stk;
  times = axis;
  timeCount = axis == nullptr ? 0 : axisCount;
  bars = series;
  barCount = series == nullptr ? 0 : seriesCount;
  first = firstVisible;
  visible = visibleCount;
  left = paneRect.left;
  top = paneRect.top;
  right = paneRect.right;
  bottom = paneRect.bottom;
  minPrice = low;
  maxPrice = high;
  barWidth = width;
  barGap = gap;
}

// ---- Mapping ----------------------------------------------------------------------------------

bool TimePriceToPixel(LinePoint& point, const CLineContext& c) {
  if (c.timeCount == 0 || c.times == nullptr) {
    point.x = -1;
    point.y = -1;
    return false;
  }
  // The bar at or before the time: equal entry, else the one before the first later entry; a
  // time after the whole axis takes the last entry, one before it index -1.
  const std::uint32_t* end = c.times + c.timeCount;
  const std::uint32_t* at = std::lower_bound(c.times, end, point.time);
  std::int64_t i = at - c.times;
  if (at == end || *at != point.time) --i;
  point.x = SaturatePixel(static_cast<double>(c.left) +
                          std::trunc(BarStep(c) * static_cast<double>(i - c.first) + c.barWidth * 0.5 + c.barGap));
  const double range = c.maxPrice - c.minPrice;
  if (range == 0.0 || !std::isfinite(range)) {
    // An empty scale has no rows per unit: every price sits in the pane's middle.
    point.y = c.top + (c.bottom - c.top) / 2;
  } else {
    const double offset = std::trunc((c.bottom - c.top) / range * (static_cast<double>(point.price) - c.minPrice) + 0.5);
    point.y = SaturatePixel(static_cast<double>(c.bottom) - offset);
  }
  return true;
}

bool PixelToTimePrice(LinePoint& point, const CLineContext& c, bool clamp) {
  const int i = BarIndexAt(c, point.x, clamp);
  if (i < 0) return false;
  point.time = c.times[i];
  point.price = PriceOfRow(c, point.y);
  return true;
}

bool SnapToBarOnLine(LinePoint& point, const CLineContext& c, const LinePoint& other) {
  const int i = BarIndexAt(c, point.x, true);
  if (i < 0) return false;
  const int xc = ColumnCentre(c, static_cast<std::int64_t>(i) - c.first);
  double yl;
  if (point.x == other.x) {
    // In the other anchor's column the line has no slope to follow: keep the pointer's row.
    yl = point.y;
  } else {
    yl = static_cast<double>(point.y - other.y) / (static_cast<double>(point.x) - other.x) *
             (static_cast<double>(xc) - other.x) +
         other.y;
  }
  point.time = c.times[i];
  point.price = PriceOfRow(c, yl);
  return true;
}

bool IsNear(int a, int b) { return std::llabs(static_cast<long long>(a) - b) <= 3; }
bool IsNearPoint(const LinePoint& a, const LinePoint& b) { return IsNear(a.x, b.x) && IsNear(a.y, b.y); }

// ---- Construction -----------------------------------------------------------------------------

TLine::TLine()
    : text{},
      textSize{0, 0},
      anchors(nullptr),
      derived(nullptr),
      dragOriginX(0),
      dragOriginY(0),
      kind(0),
      anchorCount(0),
      derivedCount(0),
      state(kLineBeingPlaced),
      dragMode(kDragNone),
      showHandles(0),
      active(0),
      context{},
      fontHeight(kDefaultLineFontHeight),
      fontStyle(0),
      color(ColorTable[kDefaultLineColour] ^ ColorTable[kColor01]),
      fontFace{} {
  std::strcpy(fontFace, "Tahoma");
}

TLine::~TLine() {
  GuardedFree(anchors);
  GuardedFree(derived);
  anchors = nullptr;
  derived = nullptr;
}

void TLine::InitKind(int kindCode, int anchorTotal, int derivedTotal) {
  kind = static_cast<std::uint16_t>(kindCode);
  anchors = static_cast<LinePoint*>(GuardedAlloc(static_cast<std::uint32_t>(anchorTotal * sizeof(LinePoint))));
  if (derivedTotal > 0) {
    derived = static_cast<LinePoint*>(GuardedAlloc(static_cast<std::uint32_t>(derivedTotal * sizeof(LinePoint))));
  }
  if (anchors == nullptr || (derivedTotal > 0 && derived == nullptr)) {
    GuardedFree(anchors);
    GuardedFree(derived);
    anchors = nullptr;
    derived = nullptr;
    return;
  }
  anchorCount = static_cast<std::uint16_t>(anchorTotal);
  derivedCount = static_cast<std::uint16_t>(derivedTotal);
  showHandles = 0;
  if (kindCode == kKindStraightLine || kindCode == kKindSegment) {
    // Derived point 2 names the companion figure; -1 is none.
    derived[2].x = -1;
    derived[2].y = -1;
  }
}

COLORREF TLine::ContrastColor(bool forXor) const {
  const COLORREF background = ColorTable[kColor01];
  COLORREF c = color;
  const int lb = Luminance(background);
  if (std::abs(Luminance(c) - lb) < 24000) c = lb > 127999 ? 0x000000 : 0xFFFFFF;
  return forXor ? XorPenOn(c ^ background, background) : c;
}

// ---- Handles and segments ---------------------------------------------------------------------

void TLine::DrawHandle(const LinePoint& p, HDC dc, const RECT& clip) {
  const std::int64_t x = p.x;
  const std::int64_t y = p.y;
  if (x + 3 < clip.left || y + 3 < clip.top || x - 3 >= clip.right || y - 3 >= clip.bottom) return;
  ScopedPen pen(dc, PS_SOLID, ContrastColor(true));
  const int previous = SetROP2(dc, R2_XORPEN);
  // Each side owns its starting corner, as a closed outline does, so no pixel is XORed twice.
  const int lx = static_cast<int>(x - 3), rx = static_cast<int>(x + 3);
  const int ty = static_cast<int>(y - 3), by = static_cast<int>(y + 3);
  if (ty >= clip.top) {
    MoveToEx(dc, std::max<int>(lx, clip.left), ty, nullptr);
    LineTo(dc, std::min<int>(rx, clip.right), ty);
  }
  if (rx < clip.right) {
    MoveToEx(dc, rx, std::max<int>(ty, clip.top), nullptr);
    LineTo(dc, rx, std::min<int>(by, clip.bottom));
  }
  if (by < clip.bottom) {
    MoveToEx(dc, std::min<int>(rx, clip.right - 1), by, nullptr);
    LineTo(dc, std::max<int>(lx, clip.left - 1), by);
  }
  if (lx >= clip.left) {
    MoveToEx(dc, lx, std::min<int>(by, clip.bottom - 1), nullptr);
    LineTo(dc, lx, std::max<int>(ty, clip.top - 1));
  }
  SetROP2(dc, previous);
}

void TLine::DrawHandleAt(LinePoint point, HDC dc, const RECT& clip) { DrawHandle(point, dc, clip); }

namespace {
void StrokeSegment(TLine& line, const LinePoint& a, const LinePoint& b, HDC dc, bool handles, int style) {
  {
    ScopedPen pen(dc, style, line.ContrastColor(true));
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  if (handles) {
    const RECT clip = PaneRect(line.context);
    line.DrawHandle(a, dc, clip);
    line.DrawHandle(b, dc, clip);
  }
}
}  // namespace

void TLine::DrawSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) {
  StrokeSegment(*this, a, b, dc, handles, PS_SOLID);
}
void TLine::DrawSegmentAt(LinePoint a, LinePoint b, HDC dc, bool handles) { DrawSegment(a, b, dc, handles); }
void TLine::DrawDottedSegment(const LinePoint& a, const LinePoint& b, HDC dc, bool handles) {
  StrokeSegment(*this, a, b, dc, handles, PS_DOT);
}
void TLine::DrawDottedSegmentAt(LinePoint a, LinePoint b, HDC dc, bool handles) {
  DrawDottedSegment(a, b, dc, handles);
}

// ---- Draw -------------------------------------------------------------------------------------

void TLine::Draw(HDC dc, bool handles) {
  if (anchors == nullptr) return;
  const int previous = SetROP2(dc, R2_XORPEN);
  if (state == kLineBeingPlaced) {
    // The rubber segment exists only once both of its ends have a position; an unset end would
    // otherwise draw (and later fail to erase) a stray line to the window's corner.
    if (anchorCount >= 2 && anchors[0].state != kPointNotSet && anchors[1].state != kPointNotSet) {
      DrawSegmentAt(anchors[0], anchors[1], dc, handles);
    }
  } else {
    DrawKind(dc);
    if (IsMarkerKind(kind)) handles = false;
    if (handles) {
      const RECT clip = PaneRect(context);
      for (int i = 0; i < anchorCount; ++i) DrawHandleAt(anchors[i], dc, clip);
    }
  }
  SetROP2(dc, previous);
}

void TLine::RecalcAndDraw(HDC dc, bool handles) {
  if (context.timeCount == 0 || anchors == nullptr) return;
  for (int i = 0; i < anchorCount; ++i) TimePriceToPixel(anchors[i], context);
  if (!ComputeDerivedPoints() && kind == kKindSegment) return;
  Draw(dc, handles);
}

void TLine::Erase(HDC dc, bool handles) { Draw(dc, handles); }

bool TLine::RefreshActivePoint() {
  if (anchors == nullptr || active >= anchorCount) return true;
  if (state == kLineBeingPlaced) {
    anchors[active].state = kPointNotSet;
  } else if (state == kLineBeingEdited) {
    TimePriceToPixel(anchors[active], context);
  }
  return true;
}

// ---- Derived points ---------------------------------------------------------------------------

bool TLine::ComputeDerivedPoints() {
  if (anchors == nullptr) return false;
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[anchorCount > 1 ? 1 : 0];
  switch (kind) {
    case kKindStraightLine: ComputeExtendedLine(a.x, a.y, b.x, b.y); return true;
    case kKindSegment: {
      derived[0] = a;
      derived[1] = b;
      const bool clipped = ClipPointToPane(derived[0], a.x, a.y, b.x, b.y) &&
                           ClipPointToPane(derived[1], a.x, a.y, b.x, b.y);
      // The state of the copies records whether the segment reaches the pane at all.
      derived[0].state = derived[1].state = clipped ? kPointSet : kPointNotSet;
      return clipped;
    }
    case kKindParallel: ComputeParallelLines(a.x, a.y, b.x, b.y); return true;
    case kKindGolden: ComputeGoldenLevels(a.x, a.y, b.x, b.y); return true;
    case kKindPercent: ComputeQuarterLevels(a.x, a.y, b.x, b.y); return true;
    case kKindRectangle: ComputeRectangle(a.x, a.y, b.x, b.y); return true;
    case kKindFan: return ComputeFan(a.x, a.y, b.x, b.y);
    case kKindSpeedResistance: return ComputeSpeedResistance(a.x, a.y, b.x, b.y);
    case kKindRegressionZone: return ComputeRegressionZone(a.x, a.y, b.x, b.y);
    case kKindRegressionChannel: return ComputeRegressionChannel(a.x, a.y, b.x, b.y);
    case kKindComplexPercent: ComputeEighthThirdLevels(a.x, a.y, b.x, b.y); return true;
    default: return true;
  }
}

void TLine::CalcGoldLevels() {
  if (anchors != nullptr && anchorCount == 2 && kind == kKindGolden)
    ComputeGoldenLevels(anchors[0].x, anchors[0].y, anchors[1].x, anchors[1].y);
}
void TLine::CalcPercentLines() {
  if (anchors != nullptr && anchorCount == 2 && kind == kKindPercent)
    ComputeQuarterLevels(anchors[0].x, anchors[0].y, anchors[1].x, anchors[1].y);
}
void TLine::CalcComplexPercentLines() {
  if (anchors != nullptr && anchorCount == 2 && kind == kKindComplexPercent)
    ComputeEighthThirdLevels(anchors[0].x, anchors[0].y, anchors[1].x, anchors[1].y);
}

// ---- Pane bounds ------------------------------------------------------------------------------

bool TLine::ClampToPane(LinePoint& point, bool apply) const {
  const CLineContext& c = context;
  const int rightLimit = SaturatePixel(static_cast<double>(c.left) +
                                       std::trunc(BarStep(c) * (c.visible - 1) + c.barGap + c.barWidth * 0.5));
  bool outside = false;
  if (point.y > c.bottom) {
    outside = true;
    if (apply) point.y = c.bottom;
  } else if (point.y < c.top) {
    outside = true;
    if (apply) point.y = c.top;
  }
  if (point.x > rightLimit) {
    outside = true;
    if (apply) point.x = rightLimit;
  } else if (point.x < c.left) {
    outside = true;
    if (apply) point.x = c.left;
  }
  return outside;
}

bool TLine::ClipPointToPane(LinePoint& p, int x0, int y0, int x1, int y1) const {
  const CLineContext& c = context;
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  auto toColumn = [&](int edge) {
    if (y0 == y1) {
      p.x = edge;
      return true;
    }
    if (x0 == x1) return false;
    p.x = edge;
    p.y = SaturatePixel(y1 - dy * (static_cast<double>(x1) - edge) / dx);
    return true;
  };
  auto toRow = [&](int edge) {
    if (y0 == y1) return false;
    p.y = edge;
    if (x0 != x1) p.x = SaturatePixel(x1 - dx * (static_cast<double>(y1) - edge) / dy);
    return true;
  };
  if (p.x < c.left) {
    if (!toColumn(c.left)) return false;
  } else if (p.x > c.right) {
    if (!toColumn(c.right)) return false;
  }
  if (p.y < c.top) {
    if (!toRow(c.top)) return false;
  } else if (p.y > c.bottom) {
    if (!toRow(c.bottom)) return false;
  }
  return true;
}

// ---- Hit test ---------------------------------------------------------------------------------

int TLine::HitTest(POINT p) {
  if (state == kLineBeingPlaced || anchors == nullptr) return kHitNone;
  const int x = anchors[0].x;
  const int y = anchors[0].y;
  // Markers: a box around the single anchor, low bounds in, high bounds out.
  auto box = [&](std::int64_t l, std::int64_t r, std::int64_t t, std::int64_t b) {
    return (p.x >= l && p.x < r && p.y >= t && p.y < b) ? 0 : kHitNone;
  };
  switch (kind) {
    case kKindText: return box(x, static_cast<std::int64_t>(x) + textSize.cx, y, static_cast<std::int64_t>(y) + textSize.cy);
    case kKindUpArrow: return box(x - 4LL, x + 4LL, y - 9LL, y + 3LL);
    case kKindDownArrow: return box(x - 4LL, x + 4LL, y - 3LL, y + 9LL);
    case kKindDownRightArrow: return box(x - 6LL, x + 4LL, y - 6LL, y + 4LL);
    case kKindDownLeftArrow: return box(x - 4LL, x + 6LL, y - 6LL, y + 4LL);
    case kKindUpRightArrow: return box(x - 6LL, x + 4LL, y - 4LL, y + 6LL);
    case kKindUpLeftArrow: return box(x - 4LL, x + 6LL, y - 4LL, y + 6LL);
    default: break;
  }
  for (int i = 0; i < anchorCount; ++i) {
    if (IsNear(p.x, anchors[i].x) && IsNear(p.y, anchors[i].y)) return i;
  }
  return HitTestBody(p) ? kHitBody : kHitNone;
}

int TLine::HitTestBody(POINT p) {
  const CLineContext& c = context;
  auto near = [&](int i, int j) { return IsPointNearSegment(p, Pt(derived[i]), Pt(derived[j])); };
  const int x0 = anchors[0].x, y0 = anchors[0].y;
  const int x1 = anchorCount > 1 ? anchors[1].x : x0;
  switch (kind) {
    case kKindStraightLine:
    case kKindSegment: return near(0, 1);
    case kKindParallel: return near(4, 5) || near(0, 1) || near(2, 3);
    case kKindSine: return HitSine(*this, p);
    case kKindGolden:
    case kKindPercent:
    case kKindComplexPercent:
      for (int i = 0; i + 1 < derivedCount; i += 2) {
        if (near(i, i + 1)) return true;
      }
      return false;
    case kKindArc: return HitArc(*this, p);
    case kKindRectangle: return near(0, 1) || near(1, 2) || near(2, 3) || near(0, 3);
    case kKindFan:
    case kKindSpeedResistance:
      if (x1 < x0) return false;
      for (int i = 1; i < derivedCount; ++i) {
        if (near(0, i)) return true;
      }
      return false;
    case kKindFibonacciCycle: return HitFibonacciCycle(*this, p);
    case kKindCycleLines: return HitCycleLines(*this, p);
    case kKindRegressionZone:
      if (x1 < x0) return false;
      return near(4, 5) || near(0, 1) || near(2, 3);
    case kKindRegressionChannel:
      if (x1 < x0) return false;
      return near(4, 7) || near(0, 6) || near(2, 8);
    case kKindHorizontal: return std::llabs(static_cast<long long>(p.y) - y0) <= 2 && p.x >= c.left && p.x <= c.right;
    case kKindVertical: return std::llabs(static_cast<long long>(p.x) - x0) <= 2 && p.y >= c.top && p.y <= c.bottom;
    case kKindBisectorUp: return IsPointNearSegment(p, POINT{x0, y0}, POINT{x0 + 10000, y0 - 10000});
    case kKindBisectorDown: return IsPointNearSegment(p, POINT{x0, y0}, POINT{x0 + 10000, y0 + 10000});
    default: return false;
  }
}

// ---- Placing and editing ----------------------------------------------------------------------

void TLine::PlaceAnchor(LinePoint& point, int otherIndex, bool snap) {
  if (snap && otherIndex >= 0 && otherIndex < anchorCount) {
    SnapToBarOnLine(point, context, anchors[otherIndex]);
  } else {
    PixelToTimePrice(point, context, true);
  }
  TimePriceToPixel(point, context);
  point.state = kPointSet;
}

bool TLine::MouseClick(int x, int y, HDC dc) {
  if (context.timeCount == 0 || anchors == nullptr) return true;
  if (state == kLineBeingPlaced) {
    if (active >= anchorCount) active = anchorCount - 1u;
    if (active != 0) Erase(dc, false);
    LinePoint& point = anchors[active];
    point.x = x;
    point.y = y;
    const bool last = active + 1 == anchorCount;
    PlaceAnchor(point, static_cast<int>(active) - 1, last && SnapsOnLine(kind));
    ++active;
    if (active < anchorCount) return true;
    if (kind == kKindGolden) std::swap(anchors[0], anchors[1]);
    if (kind == kKindText) {
      ModalDialogScope modal;
      const bool confirmed = textDialogProc != nullptr && textDialogProc(this, textDialogContext);
      text[kLineTextSize - 1] = '\0';
      if (!confirmed || text[0] == '\0') return false;
    }
    FinishEdit(dc);
    active = 0;
    return true;
  }
  if (state == kLinePlaced) {
    // An anchor index the figure does not have is taken as a press on the body.
    if (active < anchorCount) {
      if (IsMarkerKind(kind)) {
        dragOriginX = x;
        dragOriginY = y;
      }
      anchors[active].state = kPointDragged;
      dragMode = kDragAnchor;
    } else {
      active = kHitBody;
      dragOriginX = x;
      dragOriginY = y;
      dragMode = kDragWhole;
    }
    state = kLineBeingEdited;
    Erase(dc, showHandles != 0);
    Draw(dc, false);
    return true;
  }
  // The press that ends an edit.
  Erase(dc, false);
  if (dragMode == kDragWhole || IsMarkerKind(kind)) {
    DragBy(x, y);
    for (int i = 0; i < anchorCount; ++i) {
      PixelToTimePrice(anchors[i], context, true);
      TimePriceToPixel(anchors[i], context);
      anchors[i].state = kPointSet;
    }
  } else if (dragMode == kDragAnchor && active < anchorCount) {
    LinePoint& point = anchors[active];
    point.x = x;
    point.y = y;
    PlaceAnchor(point, active == 0 ? 1 : 0, SnapsOnLine(kind));
  }
  FinishEdit(dc);
  active = 0;
  dragMode = kDragNone;
  return true;
}

void TLine::MouseDrag(int x, int y, HDC dc) {
  if (anchors == nullptr) return;
  if (state == kLineBeingEdited && dragMode == kDragWhole) {
    Erase(dc, false);
    DragBy(x, y);
  } else if (state == kLineBeingPlaced || (state == kLineBeingEdited && dragMode == kDragAnchor)) {
    if (active >= anchorCount) return;
    LinePoint& point = anchors[active];
    if (point.state == kPointDragged) Erase(dc, false);
    point.state = kPointDragged;
    point.x = x;
    point.y = y;
  } else {
    return;
  }
  switch (kind) {
    case kKindStraightLine:
    case kKindSegment:
    case kKindRectangle:
    case kKindFan:
    case kKindSpeedResistance: ComputeDerivedPoints(); break;
    case kKindParallel:
    case kKindRegressionZone:
    case kKindRegressionChannel:
      if (dragMode != kDragNone) ComputeDerivedPoints();
      break;
    default: break;
  }
  Draw(dc, false);
}

void TLine::FinishEdit(HDC dc) {
  ComputeDerivedPoints();
  state = kLinePlaced;
  Draw(dc, showHandles != 0);
}

void TLine::DragBy(int x, int y) {
  const std::int64_t dx = static_cast<std::int64_t>(x) - dragOriginX;
  const std::int64_t dy = static_cast<std::int64_t>(y) - dragOriginY;
  for (int i = 0; anchors != nullptr && i < anchorCount; ++i) {
    anchors[i].x = SaturatePixel64(anchors[i].x + dx);
    anchors[i].y = SaturatePixel64(anchors[i].y + dy);
  }
  dragOriginX = x;
  dragOriginY = y;
}

// ---- Factory ----------------------------------------------------------------------------------

namespace {
struct KindInfo {
  int kind;
  int anchors;
  int derived;
  const char* name;
};
constexpr KindInfo kKinds[] = {
    {kKindStraightLine, 2, 3, "两点直线"},       {kKindSegment, 2, 3, "两点线段"},
    {kKindParallel, 2, 6, "平行线"},             {kKindSine, 2, 0, "正弦线"},
    {kKindGolden, 2, 14, "黄金分割线"},          {kKindPercent, 2, 10, "百分比线"},
    {kKindArc, 2, 0, "圆弧"},                    {kKindRectangle, 2, 4, "矩形"},
    {kKindFan, 2, 18, "甘氏线"},                 {kKindFibonacciCycle, 1, 0, "费波拉契周期"},
    {kKindCycleLines, 2, 0, "周期线"},           {kKindSpeedResistance, 2, 6, "速阻线"},
    {kKindRegressionZone, 2, 6, "线形回归带"},   {kKindRegressionChannel, 2, 9, "回归通道"},
    {kKindText, 1, 0, "文字"},                   {kKindUpArrow, 1, 0, "上箭头"},
    {kKindDownArrow, 1, 0, "下箭头"},            {kKindDownRightArrow, 1, 0, "右下箭头"},
    {kKindDownLeftArrow, 1, 0, "左下箭头"},      {kKindUpRightArrow, 1, 0, "右上箭头"},
    {kKindUpLeftArrow, 1, 0, "左上箭头"},        {kKindHorizontal, 1, 0, "水平线"},
    {kKindVertical, 1, 0, "垂直线"},             {kKindBisectorUp, 1, 0, "上45度"},
    {kKindBisectorDown, 1, 0, "下45度"},         {kKindComplexPercent, 2, 22, "复杂百分比"},
};
const KindInfo* FindKind(int kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}
template <class Figure>
TLine* Make() {
  Figure* figure = new (std::nothrow) Figure();
  if (figure != nullptr && figure->anchors == nullptr) {
    delete figure;
    return nullptr;
  }
  return figure;
}
}  // namespace

#define ZUVO_LINE_KIND_CTOR(Name, code)      \
  Name::Name() {                             \
    const KindInfo* info = FindKind(code);   \
    InitKind(code, info->anchors, info->derived); \
  }
ZUVO_LINE_KIND_CTOR(DrawDDLINE, kKindStraightLine)
ZUVO_LINE_KIND_CTOR(DrawDOT_DOT, kKindSegment)
ZUVO_LINE_KIND_CTOR(DrawPLINE, kKindParallel)
ZUVO_LINE_KIND_CTOR(DrawSINLINE, kKindSine)
ZUVO_LINE_KIND_CTOR(DrawGOLDLINE, kKindGolden)
ZUVO_LINE_KIND_CTOR(DrawPERLINE, kKindPercent)
ZUVO_LINE_KIND_CTOR(DrawARCLINE, kKindArc)
ZUVO_LINE_KIND_CTOR(DrawRECTANGLE, kKindRectangle)
ZUVO_LINE_KIND_CTOR(DrawGUNSLINE, kKindFan)
ZUVO_LINE_KIND_CTOR(DrawFABCYCLELINE, kKindFibonacciCycle)
ZUVO_LINE_KIND_CTOR(DrawCYCLELINE, kKindCycleLines)
ZUVO_LINE_KIND_CTOR(DrawSRLINE, kKindSpeedResistance)
ZUVO_LINE_KIND_CTOR(DrawLRZONE, kKindRegressionZone)
ZUVO_LINE_KIND_CTOR(DrawLRCHANNEL, kKindRegressionChannel)
ZUVO_LINE_KIND_CTOR(DrawTEXT, kKindText)
ZUVO_LINE_KIND_CTOR(DrawUPARROW, kKindUpArrow)
ZUVO_LINE_KIND_CTOR(DrawDOWNARROW, kKindDownArrow)
ZUVO_LINE_KIND_CTOR(DrawTopLeftArrow, kKindDownRightArrow)
ZUVO_LINE_KIND_CTOR(DrawTopRightArrow, kKindDownLeftArrow)
ZUVO_LINE_KIND_CTOR(DrawBottomLeftArrow, kKindUpRightArrow)
ZUVO_LINE_KIND_CTOR(DrawBottomRightArrow, kKindUpLeftArrow)
ZUVO_LINE_KIND_CTOR(HorizontalLine, kKindHorizontal)
ZUVO_LINE_KIND_CTOR(VerticalLine, kKindVertical)
ZUVO_LINE_KIND_CTOR(AngularBisectorUp, kKindBisectorUp)
ZUVO_LINE_KIND_CTOR(AngularBisectorDown, kKindBisectorDown)
ZUVO_LINE_KIND_CTOR(DrawCOMPLEXPERLINE, kKindComplexPercent)
#undef ZUVO_LINE_KIND_CTOR

TLine* CreateDrawLine(int kind) {
  switch (kind) {
    case kKindStraightLine: return Make<DrawDDLINE>();
    case kKindSegment: return Make<DrawDOT_DOT>();
    case kKindParallel: return Make<DrawPLINE>();
    case kKindSine: return Make<DrawSINLINE>();
    case kKindGolden: return Make<DrawGOLDLINE>();
    case kKindPercent: return Make<DrawPERLINE>();
    case kKindArc: return Make<DrawARCLINE>();
    case kKindRectangle: return Make<DrawRECTANGLE>();
    case kKindFan: return Make<DrawGUNSLINE>();
    case kKindFibonacciCycle: return Make<DrawFABCYCLELINE>();
    case kKindCycleLines: return Make<DrawCYCLELINE>();
    case kKindSpeedResistance: return Make<DrawSRLINE>();
    case kKindRegressionZone: return Make<DrawLRZONE>();
    case kKindRegressionChannel: return Make<DrawLRCHANNEL>();
    case kKindText: return Make<DrawTEXT>();
    case kKindUpArrow: return Make<DrawUPARROW>();
    case kKindDownArrow: return Make<DrawDOWNARROW>();
    case kKindDownRightArrow: return Make<DrawTopLeftArrow>();
    case kKindDownLeftArrow: return Make<DrawTopRightArrow>();
    case kKindUpRightArrow: return Make<DrawBottomLeftArrow>();
    case kKindUpLeftArrow: return Make<DrawBottomRightArrow>();
    case kKindHorizontal: return Make<HorizontalLine>();
    case kKindVertical: return Make<VerticalLine>();
    case kKindBisectorUp: return Make<AngularBisectorUp>();
    case kKindBisectorDown: return Make<AngularBisectorDown>();
    case kKindComplexPercent: return Make<DrawCOMPLEXPERLINE>();
    default: return nullptr;
  }
}

const char* LineKindName(int kind) {
  const KindInfo* info = FindKind(kind);
  return info == nullptr ? nullptr : info->name;
}

// ---- Instrument facts -------------------------------------------------------------------------

namespace zuvo::chart::lines {
std::uint32_t PriceDivisorOf(const CLineContext& c) {
  const InstrumentRecord* record = GetInstrumentRecord(c.instrument);
  if (record == nullptr || record->priceDivisor == 0) return 1;
  return record->priceDivisor;
}
int DecimalsOf(const CLineContext& c) {
  const InstrumentRecord* record = GetInstrumentRecord(c.instrument);
  if (record == nullptr) return 2;
  return std::min<int>(record->decimals, 10);
}
}  // namespace zuvo::chart::lines
