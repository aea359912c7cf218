// Which indicator a click on a chart pane falls on.
#include "formula/IndexHitTest.h"

#include "data/UtilData.h"
#include "formula/IndexDraw.h"
#include "formula/IndexDrawParts.h"
#include "formula/IndexModel.h"
#include "formula/IndexScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace index_draw;

// A point (a dot, or a line's lone first point) is hit within this many pixels either way,
// exclusive.
constexpr long long kPointReach = 4;
// Bars, boxes and sticks are hit one pixel beyond their edges.
constexpr long long kEdgeMargin = 1;
constexpr long long kSegmentReach = 3;

bool Within(long long v, long long low, long long high) { return low <= v && v <= high; }

// Within the closed box, both bounds given in either order, widened by the edge margin.
bool InBox(POINT p, long long x1, long long x2, long long y1, long long y2) {
  return Within(p.x, std::min(x1, x2) - kEdgeMargin, std::max(x1, x2) + kEdgeMargin) &&
         Within(p.y, std::min(y1, y2) - kEdgeMargin, std::max(y1, y2) + kEdgeMargin);
}

bool NearPoint(POINT p, long long x, long long y) {
  return std::llabs(p.x - x) < kPointReach && std::llabs(p.y - y) < kPointReach;
}

class HitWalk {
 public:
  HitWalk(const IndexDrawPass& pass, POINT point, double divisor) : pass_(pass), p_(point), divisor_(divisor) {}

  bool Variable(const CZvIndexVariable& variable) const {
    switch (variable.style) {
      case kStyleKStick:
      case kStyleBarStick:
        return BarRecords(variable);
      case kStyleTowerStick:
        return Towers(variable);
      case kStyleColorStick:
      case kStyleStick:
      case kStyleVolStick:
        return Sticks(variable);
      case kStyleCircleDot:
      case kStylePointDot:
      case kStyleCrossDot:
        return Dots(variable);
      case kStylePlain:
      case kStyleSslInternal:
        return variable.thickness != 0 && Line(variable);
      default:   // POINTFIGURE and unknown codes draw nothing that can be clicked
        return false;
    }
  }

 private:
  // The double value at a column; false for a gap. A finite value always has a row on a usable
  // mapping, so rows are found only for the columns near the click.
  bool ValueAt(const CZvIndexVariable& variable, int column, double* v) const {
    const double* value = pass_.RecordAt<double>(variable, column);
    if (value == nullptr || !std::isfinite(*value)) return false;
    *v = *value;
    return true;
  }
  bool NearColumn(long long left, long long right, long long reach) const {
    return Within(p_.x, left - reach, right + reach);
  }
  bool PriceRow(std::uint32_t price, int* y) const { return pass_.RowOf(price / divisor_, y); }

  bool BarRecords(const CZvIndexVariable& variable) const {
    for (int column = pass_.first; column < pass_.end; ++column) {
      const ChartBar* bar = pass_.RecordAt<ChartBar>(variable, column);
      if (bar == nullptr || !NearColumn(pass_.BarLeft(column), pass_.BarRight(column), kEdgeMargin)) continue;
      int high = 0, low = 0;
      if (!PriceRow(bar->high, &high) || !PriceRow(bar->low, &low)) continue;
      const long long upper = pass_.mapping.reversed ? low : high;
      const long long lower = pass_.mapping.reversed ? high : low;
      if (Within(p_.y, upper - kEdgeMargin, lower + kEdgeMargin)) return true;
    }
    return false;
  }

  // Each part of a tower is a box between the rows of its two prices, in either order: the
  // falling part's first price (c) is its lower one, so taking it as the upper limit would leave
  // that part unclickable.
  bool Towers(const CZvIndexVariable& variable) const {
    for (int column = pass_.first; column < pass_.end; ++column) {
      const TowerRecord* tower = pass_.RecordAt<TowerRecord>(variable, column);
      if (tower == nullptr) continue;
      const long long left = pass_.BarLeft(column);
      const long long right = pass_.BarRight(column);
      if (!NearColumn(left, right, kEdgeMargin)) continue;
      int y1 = 0, y2 = 0;
      if ((tower->state < 4 || tower->state == 6) && PriceRow(tower->a, &y1) && PriceRow(tower->b, &y2) &&
          InBox(p_, left, right, y1, y2)) {
        return true;
      }
      if (tower->state > 2 && PriceRow(tower->c, &y1) && PriceRow(tower->d, &y2) &&
          InBox(p_, left, right, y1, y2)) {
        return true;
      }
    }
    return false;
  }

  // Sticks and volume bars reach from the range's value nearest to zero to each value.
  bool Sticks(const CZvIndexVariable& variable) const {
    const double base = pass_.mapping.min > 0 ? pass_.mapping.min : pass_.mapping.max < 0 ? pass_.mapping.max : 0;
    int baseRow = 0;
    if (!pass_.RowOf(base, &baseRow)) return false;
    const bool bars = variable.style == kStyleVolStick;
    for (int column = pass_.first; column < pass_.end; ++column) {
      double v = 0;
      if (!ValueAt(variable, column, &v)) continue;
      long long left = 0, right = 0;
      if (bars) {
        left = pass_.BarLeft(column);
        right = pass_.BarRight(column);
      } else {
        left = right = pass_.PointX(column);
      }
      int y = 0;
      if (NearColumn(left, right, kEdgeMargin) && pass_.RowOf(v, &y) && InBox(p_, left, right, baseRow, y)) {
        return true;
      }
    }
    return false;
  }

  bool Dots(const CZvIndexVariable& variable) const {
    for (int column = pass_.first; column < pass_.end; ++column) {
      double v = 0;
      if (!ValueAt(variable, column, &v)) continue;
      const long long x = pass_.PointX(column);
      int y = 0;
      if (NearColumn(x, x, kPointReach - 1) && pass_.RowOf(v, &y) && NearPoint(p_, x, y)) return true;
    }
    return false;
  }

  // Walked as the line is drawn: gaps break it, and a point equal to the previous adds nothing.
  // Rows are found only for the pieces whose columns come near the click.
  bool Line(const CZvIndexVariable& variable) const {
    bool open = false;
    int previousX = 0;
    double previousValue = 0;
    for (int column = pass_.first; column < pass_.end; ++column) {
      double v = 0;
      if (!ValueAt(variable, column, &v)) {
        open = false;
        continue;
      }
      const int x = pass_.PointX(column);
      int y = 0;
      if (!open) {
        if (NearColumn(x, x, kPointReach - 1) && pass_.RowOf(v, &y) && NearPoint(p_, x, y)) return true;
        open = true;
      } else if (NearColumn(std::min(previousX, x), std::max(previousX, x), kSegmentReach)) {
        int previousY = 0;
        if (pass_.RowOf(previousValue, &previousY) && pass_.RowOf(v, &y) && (x != previousX || y != previousY) &&
            IsPointNearSegment(p_, POINT{previousX, previousY}, POINT{x, y})) {
          return true;
        }
      }
      previousX = x;
      previousValue = v;
    }
    return false;
  }

  const IndexDrawPass& pass_;
  POINT p_;
  double divisor_;
};

}  // namespace

bool IsPointNearSegment(POINT point, POINT a, POINT b) {
  const long long px = point.x, py = point.y;
  const long long ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (ax == bx) return std::llabs(px - ax) < kSegmentReach && Within(py, std::min(ay, by), std::max(ay, by));
  if (ay == by) return std::llabs(py - ay) < kSegmentReach && Within(px, std::min(ax, bx), std::max(ax, bx));
  if (!Within(px, std::min(ax, bx), std::max(ax, bx))) return false;
  // The squared distance from the line through a and b is cross^2 / |b - a|^2, the same
  // quantity as |p - a|^2 - ((|p - a|^2 - |p - b|^2 + |b - a|^2)^2 / (4 |b - a|^2)) without
  // its cancellation. Differences of two ints fit 33 bits; their products are taken in double,
  // exact up to 2^53 and off by far less than a pixel beyond.
  const double dx = static_cast<double>(bx - ax);
  const double dy = static_cast<double>(by - ay);
  const double cross = dx * static_cast<double>(py - ay) - dy * static_cast<double>(px - ax);
  const double lengthSquared = dx * dx + dy * dy;
  return cross * cross < static_cast<double>(kSegmentReach * kSegmentReach) * lengthSquared;
}

bool CZvIndex::HitTest(POINT point, const RECT& rect, int first, int count, const PackedTime* axis, int axisLength,
                       const ChartBar* bars, int barCount, double w, double g, double min, double max,
                       bool reversed) const {
  if (IsOwnScaleOverlay(*this) &&
      !GetValueRange(rect, first, count, axis, axisLength, bars, barCount, &min, &max, reversed, false)) {
    return false;
  }
  if (calculatedBarCount == 0 || barCount <= 0 || axisLength <= 0 || axis == nullptr || bars == nullptr) return false;
  const VisibleColumns columns = GetVisibleColumns(first, count, axisLength);
  if (columns.Empty()) return false;
  IndexDrawPass pass;
  pass.index = this;
  pass.rect = rect;
  pass.first = columns.begin;
  pass.end = columns.end;
  pass.axis = axis;
  pass.bars = bars;
  pass.barLimit = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(barCount), calculatedBarCount));
  pass.barWidth = w;
  pass.gap = g;
  if (bars[pass.barLimit - 1].time < axis[pass.first] || bars[0].time > axis[pass.end - 1]) return false;
  pass.mapping = MakePaneMapping(rect, min, max, reversed);
  if (!pass.mapping.Usable()) return false;

  // The bar of every visible column, found once for all variables.
  std::vector<int> columnBars(static_cast<std::size_t>(pass.end - pass.first));
  for (int column = pass.first; column < pass.end; ++column) {
    columnBars[static_cast<std::size_t>(column - pass.first)] =
        ColumnBar(axis, column, bars, pass.barLimit, calculatedBarCount);
  }
  pass.columnBars = columnBars.data();

  const double divisor = instrument != nullptr && instrument->priceDivisor != 0 ? instrument->priceDivisor : 1.0;
  const HitWalk walk(pass, point, divisor);
  for (const CZvIndexVariable* variable = variables; variable != nullptr; variable = variable->next) {
    if ((variable->flags & kVariableDrawn) == 0 || RefersToBackground(*variable)) continue;
    if (walk.Variable(*variable)) return true;
  }
  // Drawing calls (texts, icons, pictures, sticks) are never hit.
  return false;
}
