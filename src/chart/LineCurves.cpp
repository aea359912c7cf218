// The curve, cycle and regression kinds: sine (4), arc (7), Fibonacci cycle (10), cycle lines
// (11), regression zone (13) and channel (14). Curves are drawn in one-pixel steps within the
// pane's columns, so a far-off anchor costs no more than the pane is wide.
#include "chart/Drawline.h"
#include "chart/LineGeometry.h"
#include "data/BarFiles.h"
#include "formula/IndexHitTest.h"
#include "platform/drawing/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace zuvo::chart::lines;

namespace {

constexpr double kPi = 3.14159;   // the curve's own constant: rows match the stored figures

struct Stepper {
  HDC dc;
  const CLineContext& c;
  // One step of a curve from a to b, drawn only when both rows lie in the pane.
  void Step(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) const {
    if (ay < c.top || ay > c.bottom || by < c.top || by > c.bottom) return;
    MoveToEx(dc, static_cast<int>(ax), static_cast<int>(ay), nullptr);
    LineTo(dc, static_cast<int>(bx), static_cast<int>(by));
  }
};

int SineRow(const TLine& line, std::int64_t x) {
  const LinePoint& a = line.anchors[0];
  const LinePoint& b = line.anchors[1];
  const double amplitude = static_cast<double>(b.y) - a.y;
  const double phase = (static_cast<double>(x) - a.x) * kPi / (2.0 * (static_cast<double>(b.x) - a.x));
  return SaturatePixel(a.y + std::trunc(amplitude * std::sin(phase)));
}

// The arc's half ellipse: centre, semi-axes across (a) and down (h), and which half is drawn.
enum class Half { kNone, kLower, kRight, kLeft, kUpper };
struct ArcShape {
  Half half = Half::kNone;
  double cx = 0, cy = 0, a = 0, h = 0;
};
ArcShape ArcOf(const TLine& line) {
  const double x0 = line.anchors[0].x, y0 = line.anchors[0].y;
  const double x1 = line.anchors[1].x, y1 = line.anchors[1].y;
  ArcShape s;
  s.a = std::fabs(x1 - x0);
  s.h = std::fabs(y1 - y0);
  if (x0 < x1 && y0 < y1) {
    s = {Half::kLower, x1, y0, s.a, s.h};
  } else if (x0 < x1) {
    if (s.h != 0) s = {Half::kRight, x0, y1, s.a, s.h};
  } else if (y0 < y1) {
    s = {Half::kLeft, x0, y1, s.a, s.h};
  } else if (s.a != 0) {
    s = {Half::kUpper, x1, y0, s.a, s.h};
  }
  return s;
}
// Offset of the ellipse from its centre along one axis at distance d along the other, for
// semi-axes `along` (the offset's axis) and `across`; a negative radicand counts as 0.
double EllipseOffset(double along, double across, double d) {
  if (across == 0) return 0;
  const double r = along * along * (across * across - d * d) / (across * across);
  return r > 0 ? std::sqrt(r) : 0;
}

// Fibonacci numbers without the repeated 1: 0, 1, 2, 3, 5, 8, ...
struct FibonacciSeries {
  std::int64_t current = 0, next = 1;
  bool first = true;
  std::int64_t Next() {
    if (first) {
      first = false;
      return 0;
    }
    const std::int64_t value = next;
    const std::int64_t after = current + next;
    current = next;
    next = after;
    if (current == 1 && next == 1) next = 2;   // skip the second 1
    return value;
  }
};

// Clips the line P-Q to the pane's rows as the regression lines are: an end above the pane goes
// to the top row (P first), then one at or below the bottom to bottom - 1, each along the line.
void ClipToRows(LinePoint& p, LinePoint& q, int top, int bottom) {
  auto moveTo = [](LinePoint& m, const LinePoint& other, int row) {
    if (m.y != other.y) {
      m.x = SaturatePixel(m.x + (static_cast<double>(row) - m.y) * (static_cast<double>(other.x) - m.x) /
                                    (static_cast<double>(other.y) - m.y));
    }
    m.y = row;
  };
  if (p.y < top) {
    moveTo(p, q, top);
  } else if (q.y < top) {
    moveTo(q, p, top);
  }
  if (p.y >= bottom) {
    moveTo(p, q, bottom - 1);
  } else if (q.y >= bottom) {
    moveTo(q, p, bottom - 1);
  }
}

// The point of the line S-E at the pane's right edge, moved onto the top or bottom row along the
// line when it lies outside the pane there.
LinePoint RightExtension(const CLineContext& c, const LinePoint& s, const LinePoint& e) {
  const double xs = s.x, ys = s.y, xe = e.x, ye = e.y;
  double row = xs == xe ? ys : ys + (ye - ys) * (c.right - xs) / (xe - xs);
  int x = c.right;
  if (row < c.top || row > c.bottom) {
    row = row < c.top ? c.top : c.bottom;
    x = ys == ye ? s.x : SaturatePixel(xs + (row - ys) * (xe - xs) / (ye - ys));
  }
  return At(x, SaturatePixel(row));
}

}  // namespace

// ---- Sine -------------------------------------------------------------------------------------

void TLine::DrawSine(HDC dc) {
  const CLineContext& c = context;
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[1];
  const std::int64_t amplitude = std::llabs(static_cast<std::int64_t>(b.y) - a.y);
  if (a.x == b.x) {
    DrawSegmentAt(At(a.x, SaturatePixel64(a.y + amplitude)), At(a.x, SaturatePixel64(a.y - amplitude)), dc, false);
    return;
  }
  ScopedPen pen(dc, PS_SOLID, ContrastColor(true));
  const Stepper stepper{dc, c};
  // Leftwards from the first anchor to the left edge, then rightwards while x < right.
  std::int64_t x = std::min<std::int64_t>(a.x, c.right);
  for (int row = SineRow(*this, x); x > c.left; --x) {
    const int next = SineRow(*this, x - 1);
    stepper.Step(x, row, x - 1, next);
    row = next;
  }
  x = std::max<std::int64_t>(a.x, c.left);
  for (int row = SineRow(*this, x); x < c.right; ++x) {
    const int next = SineRow(*this, x + 1);
    stepper.Step(x, row, x + 1, next);
    row = next;
  }
}

namespace zuvo::chart::lines {

bool HitSine(const TLine& line, POINT p) {
  const LinePoint& a = line.anchors[0];
  const LinePoint& b = line.anchors[1];
  const std::int64_t amplitude = std::llabs(static_cast<std::int64_t>(b.y) - a.y);
  if (std::llabs(static_cast<std::int64_t>(p.y) - a.y) > amplitude) return false;
  if (a.x == b.x) {
    return IsPointNearSegment(p, POINT{a.x, SaturatePixel64(a.y + amplitude)},
                              POINT{a.x, SaturatePixel64(a.y - amplitude)});
  }
  const POINT before{p.x - 1, SineRow(line, p.x - 1LL)};
  const POINT middle{p.x, SineRow(line, p.x)};
  const POINT after{p.x + 1, SineRow(line, p.x + 1LL)};
  return IsPointNearSegment(p, before, after) || IsNear(p.y, middle.y) || IsPointNearSegment(p, middle, before) ||
         IsPointNearSegment(p, middle, after);
}

bool HitArc(const TLine& line, POINT p) {
  const ArcShape s = ArcOf(line);
  if (s.half == Half::kNone) return false;
  const double dx = p.x - s.cx, dy = p.y - s.cy;
  if (std::fabs(dx) > s.a || std::fabs(dy) > s.h) return false;
  const bool overColumns = s.half == Half::kLower || s.half == Half::kUpper;
  const double rowOffset = EllipseOffset(s.h, s.a, dx);   // ellipse rows at this column
  const double columnOffset = EllipseOffset(s.a, s.h, dy);  // ellipse columns at this row
  if (overColumns) {
    const double row = s.half == Half::kLower ? s.cy + rowOffset : s.cy - rowOffset;
    if (std::fabs(p.y - row) <= 3) return true;
    return std::fabs(p.x - (s.cx - columnOffset)) <= 3 || std::fabs(p.x - (s.cx + columnOffset)) <= 3;
  }
  const double column = s.half == Half::kRight ? s.cx + columnOffset : s.cx - columnOffset;
  if (std::fabs(p.x - column) <= 3) return true;
  return std::fabs(p.y - (s.cy - rowOffset)) <= 3 || std::fabs(p.y - (s.cy + rowOffset)) <= 3;
}

}  // namespace zuvo::chart::lines

// ---- Arc --------------------------------------------------------------------------------------

void TLine::DrawArc(HDC dc) {
  const CLineContext& c = context;
  const std::int64_t x0 = anchors[0].x, y0 = anchors[0].y;
  const std::int64_t x1 = anchors[1].x;
  const ArcShape s = ArcOf(*this);
  if (s.half == Half::kNone) return;
  ScopedPen pen(dc, PS_SOLID, ContrastColor(true));
  const Stepper stepper{dc, c};
  const std::int64_t a = static_cast<std::int64_t>(s.a), h = static_cast<std::int64_t>(s.h);
  switch (s.half) {
    case Half::kLower: {
      // Columns x0 + i, i = 1 .. 2a, rows below the centre row y0.
      auto row = [&](std::int64_t i) { return y0 + static_cast<std::int64_t>(EllipseOffset(s.h, s.a, double(a - i))); };
      std::int64_t i = std::max<std::int64_t>(1, c.left - x0 + 1);
      for (std::int64_t previous = row(i - 1); i <= 2 * a && x0 + i <= c.right; ++i) {
        const std::int64_t next = row(i);
        stepper.Step(x0 + i - 1, previous, x0 + i, next);
        previous = next;
      }
      break;
    }
    case Half::kRight: {
      auto column = [&](std::int64_t i) { return x0 + static_cast<std::int64_t>(EllipseOffset(s.a, s.h, double(h - i))); };
      std::int64_t i = std::max<std::int64_t>(1, y0 - c.bottom);
      for (std::int64_t previous = column(i - 1); i <= 2 * h && y0 - i >= c.top; ++i) {
        const std::int64_t next = column(i);
        stepper.Step(previous, y0 - i + 1, next, y0 - i);
        previous = next;
      }
      break;
    }
    case Half::kLeft: {
      auto column = [&](std::int64_t i) { return x0 - static_cast<std::int64_t>(EllipseOffset(s.a, s.h, double(h - i))); };
      std::int64_t i = std::max<std::int64_t>(1, c.top - y0);
      for (std::int64_t previous = column(i - 1); i <= 2 * h && y0 + i <= c.bottom; ++i) {
        const std::int64_t next = column(i);
        stepper.Step(previous, y0 + i - 1, next, y0 + i);
        previous = next;
      }
      break;
    }
    case Half::kUpper: {
      // From (x1 - a, y0), or its point at the pane's left edge, over to anchor 0.
      auto row = [&](std::int64_t i) { return y0 - static_cast<std::int64_t>(EllipseOffset(s.h, s.a, double(a - i))); };
      std::int64_t i = 0;
      std::int64_t px = x1 - a, py = y0;
      if (px < c.left) {
        i = c.left - (x1 - a);
        px = c.left;
        py = y0 - static_cast<std::int64_t>(EllipseOffset(s.h, s.a, double(x1 - c.left)));
      }
      for (++i; i <= 2 * a && x1 - a + i <= c.right; ++i) {
        const std::int64_t nx = x1 - a + i, ny = row(i);
        stepper.Step(px, py, nx, ny);
        px = nx;
        py = ny;
      }
      break;
    }
    case Half::kNone: break;
  }
}

// ---- Fibonacci cycle and cycle lines ----------------------------------------------------------

void TLine::DrawFibonacciCycle(HDC dc) {
  const CLineContext& c = context;
  if (!(BarStep(c) > 0)) return;
  const int c0 = ColumnOf(c, anchors[0].x);
  if (c0 < 0 || c0 >= c.visible) return;
  FibonacciSeries series;
  bool labelled = false;
  for (;;) {
    const std::int64_t f = series.Next();
    const int x = ColumnCentre(c, c0 + f);
    if (x < c.left || x >= c.right) break;
    if (f == 0) {
      DrawSegmentAt(At(x, c.top), At(x, c.bottom), dc, false);
    } else {
      DrawDottedSegmentAt(At(x, c.top), At(x, c.bottom), dc, false);
    }
    labelled = true;
  }
  if (!labelled) return;
  ScopedLabelFont font(dc, ContrastColor(false));
  FibonacciSeries labels;
  for (;;) {
    const std::int64_t f = labels.Next();
    const int x = ColumnCentre(c, c0 + f);
    if (x < c.left || x >= c.right) break;
    char number[24];
    const int length = std::snprintf(number, sizeof number, "%d", static_cast<int>(f));
    TextOutA(dc, x + 2, c.top, number, length);
  }
}

namespace {
// Calls visit(x, index) for each cycle line of kind 11 until it returns false or a line falls
// outside the pane's columns; false when the anchors' columns are not both visible.
template <class Visit>
bool ForEachCycleLine(const TLine& line, Visit visit) {
  const CLineContext& c = line.context;
  if (!(BarStep(c) > 0)) return false;
  const int c0 = ColumnOf(c, line.anchors[0].x);
  const int c1 = ColumnOf(c, line.anchors[1].x);
  if (c0 < 0 || c0 >= c.visible || c1 < 0 || c1 >= c.visible) return false;
  const std::int64_t d = static_cast<std::int64_t>(c1) - c0;
  for (std::int64_t k = 0;; ++k) {
    const int x = ColumnCentre(c, c0 + k * d);
    if (x < c.left || x >= c.right) break;
    if (!visit(x, k)) break;
    if (d == 0) break;
  }
  return true;
}
}  // namespace

void TLine::DrawCycleLines(HDC dc) {
  const CLineContext& c = context;
  ForEachCycleLine(*this, [&](int x, std::int64_t k) {
    if (k == 0) {
      DrawSegmentAt(At(x, c.top), At(x, c.bottom), dc, false);
    } else {
      DrawDottedSegmentAt(At(x, c.top), At(x, c.bottom), dc, false);
    }
    return true;
  });
}

namespace zuvo::chart::lines {

bool HitFibonacciCycle(const TLine& line, POINT p) {
  const CLineContext& c = line.context;
  if (!(BarStep(c) > 0)) return false;
  const int c0 = ColumnOf(c, line.anchors[0].x);
  if (c0 < 0 || c0 >= c.visible) return false;
  FibonacciSeries series;
  for (;;) {
    const int x = ColumnCentre(c, c0 + series.Next());
    if (x < c.left || x >= c.right) return false;
    if (IsPointNearSegment(p, POINT{x, c.top}, POINT{x, c.bottom})) return true;
  }
}

bool HitCycleLines(const TLine& line, POINT p) {
  const CLineContext& c = line.context;
  bool hit = false;
  ForEachCycleLine(line, [&](int x, std::int64_t) {
    hit = IsPointNearSegment(p, POINT{x, c.top}, POINT{x, c.bottom});
    return !hit;
  });
  return hit;
}

}  // namespace zuvo::chart::lines

// ---- Regression -------------------------------------------------------------------------------

bool TLine::ComputeRegressionZone(int x0, int y0, int x1, int y1) {
  (void)y0;
  (void)y1;
  (void)x0;
  (void)x1;
  return ComputeRegression(false);
}

bool TLine::ComputeRegressionChannel(int x0, int y0, int x1, int y1) {
  (void)y0;
  (void)y1;
  (void)x0;
  (void)x1;
  return ComputeRegression(true);
}

bool TLine::ComputeRegression(bool channel) {
  const CLineContext& c = context;
  if (c.timeCount == 0 || c.times == nullptr || !(BarStep(c) > 0)) return false;
  // The anchors' positions on the time axis.
  const std::int64_t s = SaturatePixel((static_cast<double>(anchors[0].x) - c.left) / BarStep(c) + c.first);
  std::int64_t e = SaturatePixel((static_cast<double>(anchors[1].x) - c.left) / BarStep(c) + c.first);
  if (e <= s) return false;
  e = std::min<std::int64_t>(e, static_cast<std::int64_t>(c.first) + c.visible - 1);
  if (e <= s) return false;
  const double range = c.maxPrice - c.minPrice;
  const double scale = range == 0.0 ? 0.0 : (c.bottom - c.top) / range;
  const double divisor = PriceDivisorOf(c);
  auto valueOf = [&](std::uint32_t stored) { return (stored / divisor - c.minPrice) * scale; };

  // Only positions that exist on the axis and have a bar of the main instrument enter the sums
  // (the axis may hold positions of overlaid instruments only).
  const std::int64_t from = std::max<std::int64_t>(s + 1, 0);
  const std::int64_t to = std::min<std::int64_t>(e, static_cast<std::int64_t>(c.timeCount) - 1);
  std::int64_t n = 0, sumX = 0, sumXX = 0, sumV = 0, sumXV = 0;
  std::int64_t highIndex = -1, lowIndex = -1;
  std::uint32_t high = 0, low = 0;
  constexpr double kSumLimit = 4.0e18;
  auto bounded = [&](double v) { return static_cast<std::int64_t>(std::clamp(std::trunc(v), -kSumLimit, kSumLimit)); };
  for (std::int64_t i = from; i <= to; ++i) {
    const int bar = FindBarByTime(c.bars, static_cast<int>(std::min<std::uint32_t>(c.barCount, INT32_MAX)),
                                  c.times[i]);
    if (bar < 0) continue;
    const ChartBar& b = c.bars[bar];
    const std::int64_t x = i - s;
    const double v = valueOf(b.close);
    ++n;
    sumX += x;
    sumXX += x * x;
    sumV = bounded(static_cast<double>(sumV) + static_cast<double>(bounded(v)));
    sumXV = bounded(static_cast<double>(sumXV) + static_cast<double>(x) * v);
    if (highIndex < 0 || b.high > high) {
      high = b.high;
      highIndex = i;
    }
    if (lowIndex < 0 || b.low < low) {
      low = b.low;
      lowIndex = i;
    }
  }
  if (n < 2) return false;
  const double dn = static_cast<double>(n);
  const double denominator = dn * static_cast<double>(sumXX) - static_cast<double>(sumX) * static_cast<double>(sumX);
  if (denominator == 0.0) return false;
  const double slope = (dn * static_cast<double>(sumXV) - static_cast<double>(sumX) * static_cast<double>(sumV)) / denominator;
  const double intercept = (static_cast<double>(sumV) - static_cast<double>(sumX) * slope) / dn;
  const double span = static_cast<double>(e - s);
  const int startColumn = ColumnCentre(c, s - c.first);
  const int endColumn = ColumnCentre(c, e - c.first);
  auto line = [&](double offset, LinePoint& p, LinePoint& q) {
    p = At(startColumn, SaturatePixel(c.bottom - std::trunc(offset)));
    q = At(endColumn, SaturatePixel(c.bottom - std::trunc(offset + span * slope)));
  };
  const double upper = valueOf(high) - static_cast<double>(highIndex - s) * slope;
  const double lower = valueOf(low) - static_cast<double>(lowIndex - s) * slope;
  LinePoint main[2], top[2], bottom[2];
  line(intercept, main[0], main[1]);
  line(upper, top[0], top[1]);
  line(lower, bottom[0], bottom[1]);
  if (channel) {
    derived[6] = RightExtension(c, top[0], top[1]);
    derived[7] = RightExtension(c, main[0], main[1]);
    derived[8] = RightExtension(c, bottom[0], bottom[1]);
  }
  ClipToRows(main[0], main[1], c.top, c.bottom);
  ClipToRows(top[0], top[1], c.top, c.bottom);
  ClipToRows(bottom[0], bottom[1], c.top, c.bottom);
  derived[0] = top[0];
  derived[1] = top[1];
  derived[2] = bottom[0];
  derived[3] = bottom[1];
  derived[4] = main[0];
  derived[5] = main[1];
  anchors[0].y = main[0].y;
  anchors[1].y = main[1].y;
  return true;
}
