// Pane geometry, the value range of an indicator and its scale: grid lines and value-axis labels.

#include "formula/IndexScale.h"
#include "data/ThemeEntries.h"
#include "formula/IndexDrawParts.h"

#include "core/CoreUtil.h"
#include "data/BarFiles.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/IndexModel.h"
#include "platform/drawing/Gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {


constexpr int kBoldStyle = 1;

// Labels keep this far from the pane's ends; steps grow until grid lines are this far apart.
constexpr int kEdgeDistance = 20;
constexpr int kMinGridSpacing = 40;
constexpr int kLabelInset = 4;
// Bounds on loops that the range alone would bound for sane inputs: a step cannot double more
// often than a double has exponents, and no pane shows more grid lines than this.
constexpr int kMaxDoublings = 2100;
constexpr int kMaxGridLines = 4096;
constexpr int kMaxNormalisingRounds = 400;

constexpr double kFlatSpan = 0.0001;

// Collects finite values into a range; the first one sets both ends.
class RangeBuilder {
 public:
  void Add(double v) {
    AddLow(v);
    AddHigh(v);
  }
  void AddLow(double v) {
    if (!std::isfinite(v)) return;
    if (!found_) Start(v);
    else if (v < min_) min_ = v;
  }
  void AddHigh(double v) {
    if (!std::isfinite(v)) return;
    if (!found_) Start(v);
    else if (v > max_) max_ = v;
  }
  bool found() const { return found_; }
  double min() const { return min_; }
  double max() const { return max_; }

 private:
  void Start(double v) {
    found_ = true;
    min_ = max_ = v;
  }
  bool found_ = false;
  double min_ = 0;
  double max_ = 0;
};

double PriceDivisor(const InstrumentRecord* instrument) {
  return instrument != nullptr && instrument->priceDivisor != 0 ? instrument->priceDivisor : 1.0;
}

// Own-scale overlays keep a margin above and below their values so that they do not touch the
// pane's title or bottom edge.
void ApplyOwnScaleMargins(const RECT& rect, bool reversed, double* min, double* max) {
  double top = reversed ? 0.03 : 0.02;
  double bottom = reversed ? 0.02 : 0.03;
  const double height = static_cast<double>(rect.bottom) - rect.top;
  if (height > 0) {
    const double topPixels = reversed ? 14 : 7;
    const double bottomPixels = reversed ? 7 : 14;
    if (height * top < topPixels) top = topPixels / height;
    if (height * bottom < bottomPixels) bottom = bottomPixels / height;
  }
  if (top + bottom >= 1) top = bottom = 0;
  const double r = (*max - *min) / (1 - top - bottom);
  const double newMax = *max + top * r;
  const double newMin = *min - bottom * r;
  // Near the ends of the double range the margin would overflow: keep the bare range then.
  if (std::isfinite(newMax) && std::isfinite(newMin)) {
    *max = newMax;
    *min = newMin;
  }
}

// A flat range gets a span of 1, or of 10^-d for a whole number with -d trailing zeros (5000:
// 5000 to 6000). Where that span vanishes against the magnitude (a flat line at 1e300) the
// span becomes a small fraction of the magnitude, so that max > min always holds.
void WidenFlatRange(double* min, double* max) {
  if (*max - *min >= kFlatSpan) return;
  const int decimals = CountDecimals(*min);
  const double unit = decimals < 0 ? std::pow(10.0, -decimals) : 1.0;
  *max = *min + unit;
  const double relative = std::fabs(*min) * 1e-9;
  if (!(*max - *min >= relative) || !(*max > *min)) *max = *min + relative;
  if (!std::isfinite(*max)) {
    // The top of the double range: widen downwards instead.
    *max = *min;
    *min = *max - relative;
  }
}

// ---- Labels ----------------------------------------------------------------------------------

// A value label: fixed point with the given decimals, shown in 万 or 亿 when the value is a
// whole number of ten thousands or hundred millions.
void FormatValueLabel(double v, int decimals, char* text, std::size_t size) {
  decimals = std::clamp(decimals, 0, 10);
  const int trailing = CountDecimals(v);
  if (trailing <= -8) {
    std::snprintf(text, size, "%.*f亿", decimals, PrintableNumber(v / 100000000.0, decimals));
  } else if (trailing <= -4) {
    std::snprintf(text, size, "%.*f万", decimals, PrintableNumber(v / 10000.0, decimals));
  } else {
    std::snprintf(text, size, "%.*f", decimals, PrintableNumber(v, decimals));
  }
}

class ScalePainter {
 public:
  ScalePainter(EDibBitmap* dib, const RECT& plotRect, const RECT& labelRect, const PaneMapping& mapping,
               bool alignRight)
      : dib_(dib), plot_(plotRect), label_(labelRect), mapping_(mapping), alignRight_(alignRight) {}

  // The row of a value; false for one the mapping cannot place (not finite).
  bool Row(double v, int* y) const { return mapping_.ValueToY(v, y); }
  bool UpperEndClear(int y) const {
    return mapping_.reversed ? static_cast<long long>(y) + kEdgeDistance < plot_.bottom
                             : static_cast<long long>(y) - kEdgeDistance > plot_.top;
  }
  bool LowerEndClear(int y) const {
    return mapping_.reversed ? static_cast<long long>(y) - kEdgeDistance > plot_.top
                             : static_cast<long long>(y) + kEdgeDistance < plot_.bottom;
  }
  void Line(int y, COLORREF colour) { dib_->DrawDottedHLine(plot_.left, plot_.right, y, colour); }
  void Label(int y, const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dib_->memDc, text, length, &extent);
    long long top = static_cast<long long>(y) - extent.cy / 2;
    if (top + extent.cy >= label_.bottom) top = static_cast<long long>(label_.bottom) - extent.cy - 1;
    const long long left = alignRight_ ? static_cast<long long>(label_.right) - kLabelInset - extent.cx
                                       : static_cast<long long>(label_.left) + kLabelInset;
    TextOutA(dib_->memDc, static_cast<int>(std::clamp<long long>(left, INT_MIN, INT_MAX)),
             static_cast<int>(std::clamp<long long>(top, INT_MIN, INT_MAX)), text, length);
  }
  void ValueLine(double v, int decimals, COLORREF colour) {
    int y = 0;
    if (!Row(v, &y)) return;
    char text[400];
    FormatValueLabel(v, decimals, text, sizeof text);
    Line(y, colour);
    Label(y, text);
  }
  // A grid value that passes its edge test gets its line and label.
  void GridValue(double v, int decimals, COLORREF colour, bool upperEnd) {
    int y = 0;
    if (!Row(v, &y)) return;
    if (upperEnd ? UpperEndClear(y) : LowerEndClear(y)) ValueLine(v, decimals, colour);
  }
  void FixedLine(double v, const char* text, COLORREF colour) {
    int y = 0;
    if (!Row(v, &y)) return;
    Line(y, colour);
    Label(y, text);
  }

 private:
  EDibBitmap* dib_;
  RECT plot_;
  RECT label_;
  const PaneMapping& mapping_;
  bool alignRight_;
};

// The grid step that keeps lines at least 40 pixels apart without passing the pane's height.
double GrowStep(double step0, double scale, int height) {
  double step = step0;
  for (int i = 0; i < kMaxGridLines; ++i) {
    if (!(std::trunc(scale * step) < kMinGridSpacing) || !(std::trunc((step + step0) * scale) < height)) break;
    step += step0;
  }
  return step;
}

// Doubles a step while its lines would be closer than 40 pixels.
double SpreadStep(double step, double scale) {
  for (int i = 0; i < kMaxDoublings && std::trunc(scale * step) < kMinGridSpacing; ++i) step *= 2;
  return step;
}

void DrawPercentScale(ScalePainter& painter, double min, double max, double base, double scale,
                      COLORREF gridColour, COLORREF baseColour) {
  painter.FixedLine(base, "0%", baseColour);

  const double up = std::max((max - base) / base, 0.0001);
  const double down = std::max((base - min) / base, 0.0001);
  double p = 0, downStep = 0;
  int decimals = 0, downDecimals = 0;
  ChooseScaleStep(up, &p, &decimals);
  ChooseScaleStep(down, &downStep, &downDecimals);
  if (downStep > p) {
    p = downStep;
    decimals = downDecimals;
  }
  if (up / p - down / p >= 10) p *= 2;
  for (int i = 0; i < kMaxDoublings && std::trunc(scale * p * base) < kMinGridSpacing; ++i) p *= 2;
  const int labelDecimals = std::max(decimals - 2, 0);

  char text[400];
  double k = p;
  double v = base + p * base;
  for (int i = 0; i < kMaxGridLines && v <= max; ++i) {
    int y = 0;
    if (painter.Row(v, &y) && painter.UpperEndClear(y)) {
      painter.Line(y, gridColour);
      std::snprintf(text, sizeof text, "%.*f%%", labelDecimals, PrintableNumber(k * 100, labelDecimals));
      painter.Label(y, text);
    }
    v += p * base;
    k += p;
  }
  k = -p;
  v = base - p * base;
  for (int i = 0; i < kMaxGridLines && v >= min; ++i) {
    int y = 0;
    if (painter.Row(v, &y) && painter.LowerEndClear(y)) {
      painter.Line(y, gridColour);
      std::snprintf(text, sizeof text, "%.*f%%", labelDecimals, PrintableNumber(k * 100, labelDecimals));
      painter.Label(y, text);
    }
    v -= p * base;
    k -= p;
  }
}

}  // namespace

// ---- Geometry ----------------------------------------------------------------------------------

int PaneValueHeight(const RECT& rect) {
  const long long h = static_cast<long long>(rect.bottom) - rect.top - PaneTitleHeight;
  return static_cast<int>(std::clamp<long long>(h, INT_MIN, INT_MAX));
}

int OffsetToPaneY(bool reversed, const RECT& rect, int offset) {
  const long long clamped = std::clamp(offset, -kPaneOffsetLimit, kPaneOffsetLimit);
  const long long y = reversed ? static_cast<long long>(rect.top) + PaneTitleHeight + clamped
                               : static_cast<long long>(rect.bottom) - clamped;
  return static_cast<int>(std::clamp<long long>(y, INT_MIN, INT_MAX));
}

PaneMapping MakePaneMapping(const RECT& rect, double min, double max, bool reversed) {
  PaneMapping m;
  m.rect = rect;
  m.min = min;
  m.max = max;
  m.reversed = reversed;
  m.valueHeight = PaneValueHeight(rect);
  if (m.valueHeight < 1 || !std::isfinite(min) || !std::isfinite(max) || !(max > min)) return m;
  m.scale = m.valueHeight / (max - min);
  m.usable = std::isfinite(m.scale) && m.scale > 0;
  if (!m.usable) m.scale = 0;
  return m;
}

bool PaneMapping::ValueToOffset(double v, int* offset) const {
  if (!usable || !std::isfinite(v)) return false;
  const double exact = std::trunc((v - min) * scale);
  if (std::isnan(exact)) return false;
  *offset = static_cast<int>(std::clamp<double>(exact, -kPaneOffsetLimit, kPaneOffsetLimit));
  return true;
}

bool PaneMapping::ValueToY(double v, int* y) const {
  int offset = 0;
  if (!ValueToOffset(v, &offset)) return false;
  *y = OffsetToPaneY(reversed, rect, offset);
  return true;
}

VisibleColumns GetVisibleColumns(int first, int count, int axisLength) {
  VisibleColumns columns;
  if (first < 0 || count <= 0 || axisLength <= 0 || first >= axisLength) return columns;
  columns.begin = first;
  columns.end = static_cast<int>(std::min<long long>(static_cast<long long>(first) + count, axisLength));
  return columns;
}

int ColumnBar(const PackedTime* axis, int column, const ChartBar* bars, int barCount, std::uint32_t computedCount) {
  const int bar = FindBarByTime(bars, barCount, axis[column]);
  return bar >= 0 && static_cast<std::uint32_t>(bar) < computedCount ? bar : -1;
}

// ---- Steps and decimals ------------------------------------------------------------------------

void ChooseScaleStep(double x, double* step, int* decimals) {
  *step = 1;
  *decimals = 0;
  if (!(x > 0) || !std::isfinite(x)) return;
  double s = 1;
  int n = 0;
  for (int i = 0; i < kMaxNormalisingRounds && x < 1; ++i) {
    x *= 10;
    s *= 0.1;
  }
  for (int i = 0; i < kMaxNormalisingRounds && x >= 10; ++i) {
    x *= 0.1;
    s *= 10;
    ++n;
  }
  // The thresholds keep the span within about 7 to 10 steps.
  if (x <= 1.4) s *= 0.2;
  else if (x <= 2.1) s *= 0.3;
  else if (x <= 4.9) s *= 0.5;
  // A span near the ends of the double range leaves no usable step.
  if (!(s > 0) || !std::isfinite(s)) return;
  int d = 0;
  if (s < 0.0001) d = 5;
  else if (s < 0.001) d = 4;
  else if (s < 0.01) d = 3;
  else if (s < 0.1) d = 2;
  else if (s < 1) d = 1;
  *step = s;
  *decimals = d - std::min(d, n);
}

int CountDecimals(double v) {
  if (!std::isfinite(v)) return 0;
  double a = std::fabs(v);
  if (a < 1e-7) return 0;
  // The nudge stays in b and grows tenfold with it on purpose: after two digits it alone passes
  // the threshold, so any value with two or more decimals counts as 5.
  double b = a;
  int n = 0;
  for (;;) {
    b = (b - std::floor(b)) + 3e-9;
    if (b < 1e-7) break;
    b *= 10;
    if (++n == 5) return 5;
  }
  if (n > 0) return n;
  for (;;) {
    if (std::fabs(a - 10 * std::floor(a * 0.1 + 3e-9)) >= 1e-7) return n;
    a *= 0.1;
    if (--n == -8) return -8;
  }
}

// ---- Value range -------------------------------------------------------------------------------

bool CZvIndex::GetValueRange(const RECT& rect, int first, int count, const PackedTime* axis, int axisLength,
                             const ChartBar* bars, int barCount, double* min, double* max, bool reversed,
                             bool mergeChain) const {
  *min = *max = 0;
  const std::uint32_t placement = flags & kIndexGraphTypeMask;
  const bool ownScale = placement == 1 && (flags & kIndexRelativeOverlay) != 0;
  bool chainResult = false;
  if (!ownScale && mergeChain) {
    for (const CZvIndex* chained = next; chained != nullptr; chained = chained->next) {
      if ((chained->flags & kIndexRelativeOverlay) != 0) continue;
      chainResult = chained->GetValueRange(rect, first, count, axis, axisLength, bars, barCount, min, max,
                                           reversed, true);
      break;
    }
  }

  const VisibleColumns columns = GetVisibleColumns(first, count, axisLength);
  if (calculatedBarCount == 0 || barCount <= 0 || axis == nullptr || bars == nullptr || columns.Empty())
    return chainResult;
  const int barLimit = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(barCount), calculatedBarCount));
  if (axis[columns.begin] > bars[barLimit - 1].time || bars[0].time > axis[columns.end - 1]) return chainResult;

  // The bar of every visible column, found once for all variables and drawing calls.
  std::vector<int> columnBars(static_cast<std::size_t>(columns.end - columns.begin));
  for (int i = columns.begin; i < columns.end; ++i)
    columnBars[static_cast<std::size_t>(i - columns.begin)] = ColumnBar(axis, i, bars, barCount, calculatedBarCount);

  RangeBuilder range;
  const double divisor = PriceDivisor(instrument);
  for (const CZvIndexVariable* variable = variables; variable != nullptr; variable = variable->next) {
    if ((variable->flags & kVariableDrawn) == 0 || variable->values == nullptr) continue;
    switch (variable->style) {
      case kStyleKStick:
      case kStyleBarStick: {
        const auto* values = static_cast<const ChartBar*>(variable->values);
        for (int bar : columnBars) {
          if (bar < 0) continue;
          range.AddLow(values[bar].low / divisor);
          range.AddHigh(values[bar].high / divisor);
        }
        break;
      }
      case kStyleTowerStick: {
        const auto* towers = static_cast<const TowerRecord*>(variable->values);
        bool any = false;
        std::uint32_t highest = 0, lowest = 0;
        for (int bar : columnBars) {
          if (bar < 0) continue;
          const TowerRecord& t = towers[bar];
          const std::uint32_t top = t.state < 4 || t.state == 6 ? std::max(t.a, t.b) : std::max(t.c, t.d);
          const std::uint32_t bottom = t.state < 3 ? std::min(t.a, t.b) : std::min(t.c, t.d);
          if (!any || top > highest) highest = top;
          if (!any || bottom < lowest) lowest = bottom;
          any = true;
        }
        if (any) {
          range.AddHigh(highest / divisor);
          range.AddLow(lowest / divisor);
        }
        break;
      }
      case kStylePointFigure: break;
      case kStyleColorStick:
      case kStyleVolStick:
      case kStyleStick: {
        const auto* values = static_cast<const double*>(variable->values);
        for (int bar : columnBars) {
          if (bar < 0 || !std::isfinite(values[bar])) continue;
          range.Add(values[bar]);
          range.Add(0);   // a stick range always includes zero
        }
        break;
      }
      default: {
        const auto* values = static_cast<const double*>(variable->values);
        for (int bar : columnBars) {
          if (bar >= 0) range.Add(values[bar]);
        }
        break;
      }
    }
  }

  for (const CZvIndexDraw* call = drawCalls; call != nullptr; call = call->next) {
    switch (call->kind) {
      case kDrawText:
      case kDrawIcon:
      case kDrawBmp:
        if (call->mask == nullptr || call->values[0] == nullptr) break;
        for (int bar : columnBars) {
          if (bar >= 0 && index_draw::MaskBit(call->mask, bar)) range.Add(call->values[0][bar]);
        }
        break;
      case kDrawStickLine:
        if (call->mask == nullptr || call->values[0] == nullptr || call->values[1] == nullptr) break;
        for (int bar : columnBars) {
          if (bar < 0 || !index_draw::MaskBit(call->mask, bar)) continue;
          range.Add(call->values[0][bar]);
          range.Add(call->values[1][bar]);
        }
        break;
      case kDrawKLine:
        if (call->values[0] == nullptr || call->values[2] == nullptr) break;
        for (int bar : columnBars) {
          if (bar < 0) continue;
          range.AddLow(call->values[2][bar]);
          range.AddHigh(call->values[0][bar]);
        }
        break;
      default: break;
    }
  }

  const int refCount = refLines != nullptr ? static_cast<int>(std::min<std::uint32_t>(refLineCount, kMaxIndexRefLines)) : 0;
  auto foldReferenceLines = [&](double* low, double* high) {
    for (int i = 0; i < refCount; ++i) {
      const double value = refLines[i].value;
      if (!std::isfinite(value)) continue;
      if (value > *high) *high = value;
      else if (value < *low) *low = value;
    }
  };

  if (!range.found()) {
    if (!chainResult) return false;
    // Nothing of its own in the window: only its reference lines widen the chain's range.
    foldReferenceLines(min, max);
    return true;
  }

  double low = range.min(), high = range.max();
  if (ownScale) ApplyOwnScaleMargins(rect, reversed, &low, &high);
  foldReferenceLines(&low, &high);
  const bool plainOverlay = placement == 1 && !ownScale;
  if (!plainOverlay) WidenFlatRange(&low, &high);

  if (!chainResult) {
    *min = low;
    *max = high;
  } else {
    if (low < *min) *min = low;
    if (high > *max) *max = high;
  }
  return true;
}

// ---- Scale -------------------------------------------------------------------------------------

void CZvIndex::DrawScale(EDibBitmap* dib, const RECT& plotRect, const RECT& labelRect, double min, double max,
                         double base, int percentMode, bool alignRight, bool reversed) const {
  if (dib == nullptr || dib->memDc == nullptr || !dib->Exists()) return;
  if (percentMode != 0 && percentMode != 1) return;
  if (percentMode == 1 && !(std::isfinite(base) && base > 0)) return;
  const PaneMapping mapping = MakePaneMapping(plotRect, min, max, reversed);
  if (!mapping.Usable()) return;
  const double scale = mapping.scale;
  const int h = mapping.valueHeight;

  HDC dc = dib->memDc;
  const FontRecord& fontRecord = FontTable[kFont06];
  HFONT font = CreateFontA(fontRecord.height, 0, 0, 0, fontRecord.style & kBoldStyle ? FW_BOLD : FW_NORMAL, 0, 0,
                           0, DEFAULT_CHARSET, 0, 0, 0, 0, fontRecord.face);
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  const COLORREF oldText = SetTextColor(dc, ColorTable[kColor13]);
  const COLORREF gridColour = ColorTable[kColor12];
  const COLORREF lineColour = ColorTable[kColor29];

  ScalePainter painter(dib, plotRect, labelRect, mapping, alignRight);
  if (percentMode == 1) {
    DrawPercentScale(painter, min, max, base, scale, gridColour, lineColour);
  } else if (refLines != nullptr && refLineCount > 0) {
    const int refCount = static_cast<int>(std::min<std::uint32_t>(refLineCount, kMaxIndexRefLines));
    for (int i = 0; i < refCount; ++i) {
      if (!std::isfinite(refLines[i].value)) continue;
      painter.ValueLine(refLines[i].value, refLines[i].decimals, lineColour);
    }
  } else if (max <= 0) {
    double step0 = 0;
    int decimals = 0;
    ChooseScaleStep(max - min, &step0, &decimals);
    const double step = GrowStep(step0, scale, h);
    double v = std::trunc(min / step) * step;
    for (int i = 0; i < kMaxGridLines && v <= max; ++i) {
      painter.GridValue(v, decimals, gridColour, true);
      const double nextV = v + step;
      if (!(nextV > v)) break;
      v = nextV;
    }
  } else if (min >= 0) {
    double step0 = 0;
    int decimals = 0;
    ChooseScaleStep(max - min, &step0, &decimals);
    const double step = GrowStep(step0, scale, h);
    double v = std::trunc(max / step) * step;
    for (int i = 0; i < kMaxGridLines && v >= min; ++i) {
      painter.GridValue(v, decimals, gridColour, false);
      const double nextV = v - step;
      if (!(nextV < v)) break;
      v = nextV;
    }
  } else {
    painter.FixedLine(0, "0", lineColour);
    double negativeStep = 0, step = 0;
    int negativeDecimals = 0, decimals = 0;
    ChooseScaleStep(std::max(-min, 0.0001), &negativeStep, &negativeDecimals);
    ChooseScaleStep(std::max(max, 0.0001), &step, &decimals);
    if (negativeStep > step) {
      step = negativeStep;
      decimals = negativeDecimals;
    }
    if ((max - min) / step >= 10) step *= 2;
    step = SpreadStep(step, scale);
    double v = step;
    for (int i = 0; i < kMaxGridLines && v <= max; ++i) {
      painter.GridValue(v, decimals, gridColour, true);
      v += step;
    }
    v = -step;
    for (int i = 0; i < kMaxGridLines && v >= min; ++i) {
      painter.GridValue(v, decimals, gridColour, false);
      v -= step;
    }
  }

  SetTextColor(dc, oldText);
  if (font != nullptr) {
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
}
