// Pixel arithmetic shared by the drawn-figure sources: conversions that saturate to
// +-kPixelLimit, bar columns and their centres in a figure's pane, and the pens and fonts the
// figures draw with. Internal to the drawn figures; pure computation except the GDI helpers,
// which are UI thread only.
#pragma once

#include "chart/Drawline.h"
#include "platform/drawing/Gdi.h"

#include <cmath>
#include <cstdint>

namespace zuvo::chart::lines {

// Truncates toward zero into [-kPixelLimit, kPixelLimit]; NaN goes to +kPixelLimit (off the
// pane, so nothing derived from it is drawn).
inline int SaturatePixel(double value) {
  if (std::isnan(value)) return kPixelLimit;
  if (value >= kPixelLimit) return kPixelLimit;
  if (value <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(value);
}
inline int SaturatePixel64(std::int64_t value) {
  if (value >= kPixelLimit) return kPixelLimit;
  if (value <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(value);
}

inline double BarStep(const CLineContext& c) { return c.barWidth + c.barGap; }

// The visible column of pixel x: trunc((x - left) / (w + g)).
inline int ColumnOf(const CLineContext& c, int x) {
  return SaturatePixel((static_cast<double>(x) - c.left) / BarStep(c));
}
// The centre of visible column col: left + trunc((w + g) * col + w * 0.5 + g).
inline int ColumnCentre(const CLineContext& c, std::int64_t col) {
  return SaturatePixel(static_cast<double>(c.left) +
                       std::trunc(BarStep(c) * static_cast<double>(col) + c.barWidth * 0.5 + c.barGap));
}

inline bool RowInPane(const CLineContext& c, int y) { return y >= c.top && y <= c.bottom; }
inline bool PointInPane(const CLineContext& c, const LinePoint& p) {
  return p.x >= c.left && p.x <= c.right && p.y >= c.top && p.y <= c.bottom;
}
inline RECT PaneRect(const CLineContext& c) { return RECT{c.left, c.top, c.right, c.bottom}; }

inline LinePoint At(int x, int y) { return LinePoint{x, y, 0, 0.0f, kPointSet}; }
inline POINT Pt(const LinePoint& p) { return POINT{p.x, p.y}; }

// A pen selected into a context for the lifetime of the object.
class ScopedPen {
 public:
  ScopedPen(HDC dc, int style, COLORREF colour) : dc_(dc), pen_(CreatePen(style, 1, colour)) {
    previous_ = SelectObject(dc_, pen_);
  }
  ~ScopedPen() {
    SelectObject(dc_, previous_);
    DeleteObject(pen_);
  }
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ previous_;
};

// The level-label font ("Tahoma", 13, normal weight, swiss), selected with the contrast colour on a
// transparent background for the object's lifetime; mix, colour and background restored after.
class ScopedLabelFont {
 public:
  ScopedLabelFont(HDC dc, COLORREF textColour);
  ~ScopedLabelFont();
  ScopedLabelFont(const ScopedLabelFont&) = delete;
  ScopedLabelFont& operator=(const ScopedLabelFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previousFont_;
  COLORREF previousColour_;
  int previousMode_;
};

// Body hit tests of the curve and cycle kinds (4, 7, 10, 11), from the figure's current pixels.
bool HitSine(const TLine& line, POINT p);
bool HitArc(const TLine& line, POINT p);
bool HitFibonacciCycle(const TLine& line, POINT p);
bool HitCycleLines(const TLine& line, POINT p);

// The shown-price divisor (at least 1) and the decimals (0..10) of the context's instrument;
// 1 and 2 when the instrument has no record.
std::uint32_t PriceDivisorOf(const CLineContext& c);
int DecimalsOf(const CLineContext& c);

}  // namespace zuvo::chart::lines
