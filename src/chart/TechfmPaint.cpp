// The K-line chart's painting into its back buffer, and the live repaint of the last bar.
//
// One set of painters serves both: each draws through a PaintTarget, the back buffer itself or a
// narrow strip bitmap whose column 0 stands for chart column `dx`. Every rectangle and point is
// shifted by dx before it is drawn, so the strip receives exactly the pixels the whole picture
// has there; pixels beyond the strip are skipped by the bitmap's own bounds checks. The live
// repaint paints the strip and copies its band back into the buffer: the smooth lines and the
// translucent drawing blend over what lies under them, so they must not be drawn twice over
// the old picture. dx is kept even because the dotted grid is drawn on odd columns.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/ColumnSpanTimes.h"
#include "core/CoreUtil.h"
#include "core/PackedTime.h"
#include "data/BarFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/IndexDraw.h"
#include "formula/IndexDrawParts.h"
#include "formula/IndexModel.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zuvo::chart {

namespace {

using zuvo::chart::kSlotBackground;
// Colour slots (ColorTable indexes; slot n is COLOR(n + 1)) and font entries.
constexpr int kSlotFrame = 13;       // COLOR14
constexpr int kSlotSelectedPane = 14;   // COLOR15
constexpr int kSlotGuide = 15;       // COLOR16
constexpr int kSlotMark = 19;        // COLOR20
constexpr int kSlotAxisText = 29;        // COLOR30
constexpr int kFontTime = 6;         // FONT07
constexpr int kFontTitle = 15;       // FONT16

constexpr int kTitleLeft = 2;
constexpr int kTitleTop = 3;
constexpr int kTimeLabelDrop = 2;       // time labels and the corner period below the strip line
constexpr int kCornerGap = 4;
constexpr int kQuoteLineLeft = 180;
constexpr int kQuoteLineTop = 3;
constexpr int kQuoteGroupGap = 8;
constexpr int kLabelSpacing = 70;       // least distance between two time labels' left edges
constexpr int kAxisLabelPadding = 10;
constexpr int kMarkLift = 3;            // the ex-rights triangle stands on pane 0's bottom - 3
constexpr int kInfoMarkDrop = 1;
// The information mark spans rows t - 1 .. t + 5 below the drop.
constexpr int kInfoMarkRows = 7;
// Margins of pane 0's range: the fractions and the least pixels at the top and the bottom.
constexpr double kTopMargin = 0.02;
constexpr double kBottomMarginShare = 0.03;
constexpr int kTopMarginPixels = 7;
constexpr int kBottomMarginPixels = 14;
constexpr double kEmptyRangeMax = 0.0001;

const char* const kPeriodNames[kPeriodCount + 1] = {"即时", "1分",  "3分",  "任意分", "5分",  "15分",   "30分", "60分",
                                                    "日线", "周线", "月线", "季线",   "任意天", "120分", "240分"};

using zuvo::chart::Uses;
bool HasValues(const CZvIndex* index) { return Uses(index) && index->calculatedBarCount > 0; }

HFONT SchemeFontBounded(int entry) {
  const FontRecord& record = FontTable[entry];
  char face[kFontFaceSize + 1] = {};
  std::memcpy(face, record.face, strnlen(record.face, kFontFaceSize));
  return CreateFontA(record.height, 0, 0, 0, record.style == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                     DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

int StringWidth(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void PutString(HDC dc, int x, int y, const std::string& text) { TextOutA(dc, x, y, text.data(), static_cast<int>(text.size())); }

using zuvo::chart::Bounded;

// The bars of an overlay's or the arbitrage partner's series; none without one.
struct SeriesBars {
  const ChartBar* bars = nullptr;
  int count = 0;
};
SeriesBars BarsOfSeries(int series) {
  if (series < 0) return {};
  const CDataAgent* agent = GetAgent(series);
  if (agent == nullptr || agent->records == nullptr || agent->recordCount <= 0) return {};
  return {static_cast<const ChartBar*>(agent->records), agent->recordCount};
}

// The price-axis band: BL and BR of the layout.
struct PaintAxisBand {
  bool hidden = false;
  bool right = false;
  int width = 0;   // 0 when hidden
  int left = 0;    // BL
  int rightW = 0;  // BR
};

// Everything one paint derives from the view once.
struct Geometry {
  RECT chart{};
  PaintAxisBand band;
  double w = 0;
  double g = 0;
  int first = 0;
  int count = 0;
  int axisLength = 0;
  const PackedTime* axis = nullptr;
  bool reversed = false;      // N37: the main pane
  bool reversedSub = false;   // N37 and ReverseSub: the sub panes
  bool allowSmoothing = true;
  IndexDrawSettings settings;

  int End() const { return std::min(axisLength, first + count); }
  int Centre(int column) const {
    return chart.left + band.left + static_cast<int>((w + g) * (column - first) + g + w * 0.5);
  }
  RECT Plot(const RECT& pane) const {
    return RECT{pane.left + band.left, pane.top, pane.right - band.rightW, pane.bottom - kPlotInset};
  }
  RECT Labels(const RECT& pane) const {
    if (band.right) return RECT{pane.right - band.rightW, pane.top, pane.right, pane.bottom - kPlotInset};
    return RECT{pane.left, pane.top, pane.left + band.left, pane.bottom - kPlotInset};
  }
};

bool Checked(const TMenuItem* item) { return item != nullptr && item->Checked(); }

Geometry PaintGeometryOf(const TTechFormView& view) {
  Geometry geo;
  geo.chart = view.chartRect;
  geo.band.hidden = (view.attr.propertyFlags & kPropertyPriceAxisHidden) != 0;
  geo.band.right = (view.attr.propertyFlags & kPropertyPriceAxisRight) != 0;
  geo.band.width = geo.band.hidden ? 0 : view.axisBandWidth;
  geo.band.left = geo.band.right ? 0 : geo.band.width;
  geo.band.rightW = geo.band.right ? geo.band.width : 0;
  const ZoomStep& step = ZoomOf(view.zoomLevel);
  geo.w = step.width;
  geo.g = step.gap;
  geo.axisLength = static_cast<int>(std::min<std::size_t>(view.timeAxis.size(), 0x7FFFFFFF));
  geo.axis = view.timeAxis.data();
  if (geo.axisLength > 0) {
    const double n = std::trunc((geo.chart.right - geo.chart.left - geo.band.width) / (geo.w + geo.g));
    geo.count = n > 0 ? static_cast<int>(std::min(n, 1e9)) : 0;
    geo.first = static_cast<int>(std::min<std::uint32_t>(view.FirstVisibleBar(), 0x7FFFFFFF));
  }
  geo.reversed = Checked(view.N37);
  geo.reversedSub = geo.reversed && KLineChartSettings().reverseSub;
  geo.allowSmoothing = !view.dragging && (view.paintFlags & kPaintForPrinting) == 0;
  geo.settings.antiAlias = KLineChartSettings().antiAlias;
  geo.settings.kLineMode = KLineChartSettings().klineMode == 1 ? 1 : 0;
  return geo;
}

// ---- Value ranges -------------------------------------------------------------------------------

}  // namespace

// Held by PaintMemory, so named outside the anonymous namespace.
// The ranges of one paint: every pane's, each overlay's and the percent base of pane 0.
struct PaneRanges {
  std::array<double, kMaxPanes> min{};
  std::array<double, kMaxPanes> max{};
  std::array<bool, kMaxPanes> drawn{};   // the pane's scale and indicator are drawn
  double base = 0;
  std::vector<std::array<double, 2>> overlays;
  std::vector<char> overlayDrawn;

  bool operator==(const PaneRanges& other) const = default;
};

namespace {

// The margins of pane 0 for a plot rectangle: fractions of the range added at its maximum's end
// (top) and its minimum's end (bottom).
// `reservedTop` rows at the top of the plot are kept clear of the extreme there.
void PaneMargins(const RECT& plot, bool reversed, int reservedTop, double* top, double* bottom) {
  double mt = reversed ? kBottomMarginShare : kTopMargin;
  double mb = reversed ? kTopMargin : kBottomMarginShare;
  int leastTop = reversed ? kBottomMarginPixels : kTopMarginPixels;
  int leastBottom = reversed ? kTopMarginPixels : kBottomMarginPixels;
  // The end of the range shown at the top: the maximum's, or the minimum's when reversed.
  int& shownTop = reversed ? leastBottom : leastTop;
  shownTop = std::max(shownTop, reservedTop);
  const int h = plot.bottom - plot.top;
  if (h > 0) {
    if (h * mt < leastTop) mt = static_cast<double>(leastTop) / h;
    if (h * mb < leastBottom) mb = static_cast<double>(leastBottom) / h;
  }
  // A pane too low for both margins gets none: the range must not turn over.
  if (mt + mb >= 1) mt = mb = 0;
  *top = mt;
  *bottom = mb;
}

void ApplyMargins(double top, double bottom, double* min, double* max) {
  const double r = (*max - *min) / (1 - top - bottom);
  *max += top * r;
  *min -= bottom * r;
}

void EmptyRange(double* min, double* max) {
  *min = 0;
  *max = kEmptyRangeMax;
}

std::uint32_t RawPriceDivisor(const InstrumentRecord* record) {
  return record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1;
}

// Whether a visible column carries an information mark.
bool ShowsInfoMarks(const TTechFormView& view, const Geometry& geo) {
  const bool intraday = IsIntradayPeriod(SanitizePeriod(view.attr.cycle));
  for (int i = geo.first; i < geo.End(); ++i) {
    const auto [start, end] = ColumnSpanTimes(geo.axis, i, i, !intraday);
    if (view.FindInfoMineInRange(DayNumber(start), DayNumber(end)) >= 0) return true;
  }
  return false;
}

// The rows under pane 0's title that its extreme keeps clear while information marks show: the
// marks' rows and half a line of the tag's label, which is centred on the extreme's row (on a
// monthly chart nearly every column has a mark, the highest bar's among them).
int InfoMarkReserve(const TTechFormView& view, const Geometry& geo) {
  if (!ShowsInfoMarks(view, geo)) return 0;
  const int labelHeight = std::abs(static_cast<int>(FontTable[kFont06].height));
  return kInfoMarkDrop + kInfoMarkRows + labelHeight / 2 + 1;
}

PaneRanges ComputeRanges(const TTechFormView& view, const Geometry& geo, const InstrumentRecord* record) {
  PaneRanges ranges;
  const int axisLength = geo.axisLength;
  const PackedTime* axis = geo.axis;
  const bool percent = view.mainAxisKind == 1;
  CZvIndex* main = view.panes[0];
  const COverlappedStock* head = view.overlayList;
  for (const COverlappedStock* o = head; o != nullptr; o = o->next) {
    ranges.overlays.push_back({o->range[0], o->range[1]});
    ranges.overlayDrawn.push_back(0);
  }
  if (view.paneCount > 0 && Uses(main)) {
    const RECT plot = geo.Plot(view.paneRects[0]);
    double mt = 0, mb = 0;
    PaneMargins(plot, geo.reversed, InfoMarkReserve(view, geo), &mt, &mb);
    double& min = ranges.min[0];
    double& max = ranges.max[0];
    if (view.InArbitrage()) {
      const SeriesBars records = BarsOfSeries(head->series);
      if (HasValues(main) && main->GetValueRange(plot, geo.first, geo.count, axis, axisLength, records.bars,
                                                 records.count, &min, &max, geo.reversed, false)) {
        ApplyMargins(mt, mb, &min, &max);
      } else {
        EmptyRange(&min, &max);
      }
      ranges.base = 0;
      if (percent) {
        ranges.base = min;
        const CZvIndexVariable* line = main->GetVariable(0);
        for (int i = geo.first; line != nullptr && i < geo.End(); ++i) {
          const int k = FindBarByTime(records.bars, records.count, axis[i]);
          if (k < 0) continue;
          if (static_cast<std::uint32_t>(k) < main->calculatedBarCount) {
            const double v = line->GetValue(static_cast<std::uint32_t>(k));
            // A base of 0 (or one that is no number) would divide by zero: the pane minimum.
            if (std::isfinite(v) && v != 0) ranges.base = v;
          }
          break;
        }
      }
      ranges.drawn[0] = true;
    } else {
      bool ok = HasValues(main) && main->GetValueRange(plot, geo.first, geo.count, axis, axisLength, view.bars,
                                                       static_cast<int>(view.barCount), &min, &max, geo.reversed,
                                                       head == nullptr);
      const bool relative = head != nullptr && head->flag != 0;
      int i = 0;
      for (const COverlappedStock* o = head; o != nullptr; o = o->next, ++i) {
        const SeriesBars records = BarsOfSeries(o->series);
        double omin = 0, omax = 0;
        if (HasValues(o->indicator) && o->indicator->GetValueRange(plot, geo.first, geo.count, axis, axisLength,
                                                                   records.bars, records.count, &omin, &omax,
                                                                   geo.reversed, false)) {
          if (!relative) {
            if (!ok) {
              min = omin;
              max = omax;
            } else {
              min = std::min(min, omin);
              max = std::max(max, omax);
            }
            ok = true;
          } else {
            ApplyMargins(mt, mb, &omin, &omax);
          }
          ranges.overlays[i] = {omin, omax};
        } else if (relative) {
          EmptyRange(&omin, &omax);
          ranges.overlays[i] = {omin, omax};
        }
        ranges.overlayDrawn[i] = Uses(o->indicator) && HasValues(o->indicator);
      }
      if (ok) {
        ApplyMargins(mt, mb, &min, &max);
      } else {
        EmptyRange(&min, &max);
      }
      if (head != nullptr && !relative)
        for (auto& r : ranges.overlays) r = {min, max};
      ranges.base = 0;
      if (percent) {
        ranges.base = min;
        const double divisor = RawPriceDivisor(record);
        for (int c = geo.first; c < geo.End(); ++c) {
          const int k = FindBarByTime(view.bars, static_cast<int>(view.barCount), axis[c]);
          if (k < 0) continue;
          // An open of 0 would make every percentage infinite: the pane minimum instead.
          if (view.bars[k].open != 0) ranges.base = view.bars[k].open / divisor;
          break;
        }
      }
      ranges.drawn[0] = true;
    }
  } else if (view.paneCount > 0) {
    EmptyRange(&ranges.min[0], &ranges.max[0]);
  }
  for (int p = 1; p < view.paneCount && p < kMaxPanes; ++p) {
    CZvIndex* index = view.panes[p];
    const RECT plot = geo.Plot(view.paneRects[p]);
    if (!HasValues(index) || !index->GetValueRange(plot, geo.first, geo.count, axis, axisLength, view.bars,
                                                   static_cast<int>(view.barCount), &ranges.min[p], &ranges.max[p],
                                                   geo.reversedSub, false)) {
      EmptyRange(&ranges.min[p], &ranges.max[p]);
      continue;
    }
    ranges.drawn[p] = true;
  }
  return ranges;
}

void StoreRanges(TTechFormView& view, const PaneRanges& ranges) {
  for (int p = 0; p < kMaxPanes; ++p) {
    if (p >= view.paneCount) continue;
    view.paneMin[p] = ranges.min[p];
    view.paneMax[p] = ranges.max[p];
  }
  int i = 0;
  for (COverlappedStock* o = view.overlayList; o != nullptr; o = o->next, ++i) {
    o->range[0] = ranges.overlays[i][0];
    o->range[1] = ranges.overlays[i][1];
  }
}

// ---- What gets drawn ------------------------------------------------------------------------------

// One indicator DrawIndicator draws, with the bars it draws over.
struct DrawnIndicator {
  const CZvIndex* index = nullptr;
  const ChartBar* bars = nullptr;
  int barCount = 0;
};

void AddChain(std::vector<DrawnIndicator>& out, const CZvIndex* index, bool chain, const ChartBar* bars, int count) {
  for (; index != nullptr; index = chain ? index->next : nullptr) out.push_back({index, bars, count});
}

// In drawing order, as DrawPanes draws them.
std::vector<DrawnIndicator> DrawnIndicators(const TTechFormView& view, const PaneRanges& ranges) {
  std::vector<DrawnIndicator> out;
  const int barCount = static_cast<int>(view.barCount);
  if (view.paneCount > 0 && ranges.drawn[0]) {
    if (view.InArbitrage()) {
      const SeriesBars records = BarsOfSeries(view.overlayList->series);
      AddChain(out, view.panes[0], false, records.bars, records.count);
    } else {
      int i = 0;
      for (const COverlappedStock* o = view.overlayList; o != nullptr; o = o->next, ++i) {
        if (!ranges.overlayDrawn[i]) continue;
        const SeriesBars records = BarsOfSeries(o->series);
        AddChain(out, o->indicator, false, records.bars, records.count);
      }
      AddChain(out, view.panes[0], view.overlayList == nullptr, view.bars, barCount);
    }
  }
  for (int p = 1; p < view.paneCount && p < kMaxPanes; ++p)
    if (ranges.drawn[p]) AddChain(out, view.panes[p], true, view.bars, barCount);
  return out;
}

}  // namespace

// Held by PaintMemory, so named outside the anonymous namespace.
// The highest high and lowest low with their columns, as the candle drawing finds them for its
// extreme arrows: a live quote that moves them changes pixels far from the last bar.
struct Extremes {
  bool found = false;
  std::uint32_t high = 0;
  std::uint32_t low = 0;
  int highColumn = -1;
  int lowColumn = -1;
  bool operator==(const Extremes& other) const = default;
};

namespace {

Extremes VisibleExtremes(const DrawnIndicator& drawn, const Geometry& geo) {
  Extremes e;
  for (const CZvIndexVariable* v = drawn.index->variables; v != nullptr; v = v->next) {
    if ((v->flags & kVariableDrawn) == 0) continue;
    if (v->style != kStyleKStick && v->style != kStyleBarStick) continue;
    if (v->values == nullptr) return e;
    const std::uint32_t held = GuardedSize(v->values) / sizeof(ChartBar);
    for (int column = geo.first; column < geo.End(); ++column) {
      const int bar = ColumnBar(geo.axis, column, drawn.bars, drawn.barCount, drawn.index->calculatedBarCount);
      if (bar < 0 || static_cast<std::uint32_t>(bar) >= held) continue;
      const ChartBar& record = static_cast<const ChartBar*>(v->values)[bar];
      if (!e.found || record.high > e.high) {
        e.high = record.high;
        e.highColumn = column;
      }
      if (!e.found || record.low < e.low) {
        e.low = record.low;
        e.lowColumn = column;
      }
      e.found = true;
    }
    return e;
  }
  return e;
}

// ---- The paint target ------------------------------------------------------------------------------

struct PaintTarget {
  EDibBitmap* dib = nullptr;
  HDC dc = nullptr;
  int dx = 0;   // the chart column drawn at the canvas's column 0

  RECT Shift(RECT r) const {
    r.left -= dx;
    r.right -= dx;
    return r;
  }
  void Line(int x1, int y1, int x2, int y2) const {
    MoveToEx(dc, x1 - dx, y1, nullptr);
    LineTo(dc, x2 - dx, y2);
  }
  void Fill(const RECT& r, COLORREF colour) const {
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT shifted = Shift(r);
    FillRect(dc, &shifted, brush);
    DeleteObject(brush);
  }
  void Pixel(int x, int y, COLORREF colour) const { dib->SetPixelDirect(x - dx, y, colour); }
};

// Step 4: the frame lines.
void DrawFrame(const TTechFormView& view, const Geometry& geo, const PaintTarget& canvas) {
  HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[kSlotFrame]);
  HGDIOBJ old = SelectObject(canvas.dc, pen);
  const RECT& c = geo.chart;
  const bool panelShown = view.Panel1 != nullptr && view.Panel1->Visible();
  const bool panelLeft = (view.attr.propertyFlags & kPropertyPanelLeft) != 0;
  if (panelShown && panelLeft) canvas.Line(c.left, c.top, c.left, c.bottom);
  canvas.Line(c.left, c.top + kTitleStripHeight, c.right, c.top + kTitleStripHeight);
  canvas.Line(c.left, c.bottom - kTimeStripHeight, c.right, c.bottom - kTimeStripHeight);
  if (!geo.band.hidden) {
    const int x = geo.band.right ? c.right - geo.band.width : c.left + geo.band.width;
    canvas.Line(x, c.top + kTitleStripHeight, x, c.bottom);
  }
  if (panelShown && !panelLeft) canvas.Line(c.right - 1, c.top, c.right - 1, c.bottom);
  for (int p = 0; p + 1 < view.paneCount && p < kMaxPanes; ++p) {
    const int y = view.paneRects[p].bottom;
    canvas.Line(c.left, y, c.right, y);
  }
  SelectObject(canvas.dc, old);
  DeleteObject(pen);
}

std::string PeriodText(const TTechFormView& view) {
  const int tag = SanitizePeriod(view.attr.cycle);
  if (tag == kAnyMinutesPeriod) return FormatText("%d分", SanitizeN(view.attr.topRowOrN));
  if (tag == kAnyDaysPeriod) return FormatText("%d天", SanitizeN(view.attr.topRowOrN));
  return kPeriodNames[tag];
}

// The chart's title: name, code and period, with the adjustment named.
std::string ChartTitle(const TTechFormView& view, const InstrumentRecord& record) {
  const std::string period = PeriodText(view);
  const std::string name = Bounded(record.name, sizeof record.name);
  const std::string code = Bounded(record.code, sizeof record.code);
  const bool before = view.N27 != nullptr && view.N27->Checked();
  const bool after = view.N28 != nullptr && view.N28->Checked();
  if (before || after) return FormatText("%s(%s)<%s %s>", name.c_str(), code.c_str(), period.c_str(), before ? "前复权" : "后复权");
  return FormatText("%s(%s)<%s>", name.c_str(), code.c_str(), period.c_str());
}

// Step 8: the background drawing calls, on each pane less the price-axis band.
void DrawBackgroundCalls(const TTechFormView& view, const Geometry& geo, const PaintTarget& canvas) {
  for (int p = 0; p < view.paneCount && p < kMaxPanes; ++p) {
    CZvIndex* index = view.panes[p];
    const RECT& pane = view.paneRects[p];
    const RECT area = canvas.Shift(RECT{pane.left + geo.band.left, pane.top, pane.right - geo.band.rightW, pane.bottom});
    if (p == 0) {
      if (!Uses(index) || view.InArbitrage()) continue;
      index->RenderDrawCalls(canvas.dc, area, geo.first, geo.count, geo.axis, geo.axisLength, view.bars,
                             static_cast<int>(view.barCount), geo.reversed, view.overlayList == nullptr);
    } else if (HasValues(index)) {
      index->RenderDrawCalls(canvas.dc, area, geo.first, geo.count, geo.axis, geo.axisLength, view.bars,
                             static_cast<int>(view.barCount), geo.reversedSub, true);
    }
  }
}

// Step 9: the ex-rights triangle and the information mark of every visible column. The canvas
// skips columns whose marks cannot reach it.
void DrawMarks(const TTechFormView& view, const Geometry& geo, const PaintTarget& canvas, int fromX) {
  if (view.paneCount <= 0) return;
  const bool intraday = IsIntradayPeriod(SanitizePeriod(view.attr.cycle));
  const RECT& pane0 = view.paneRects[0];
  const COLORREF colour = ColorTable[kSlotMark];
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(canvas.dc, pen);
  for (int i = geo.first; i < geo.End(); ++i) {
    const int x = geo.Centre(i);
    if (x + 3 < fromX) continue;
    const auto [start, end] = ColumnSpanTimes(geo.axis, i, i, !intraday);
    if (HasWeightInRange(view.weights.records(), view.weights.count(), start, end)) {
      // A small upward triangle of seven strokes standing on the row b.
      const int b = pane0.bottom - kMarkLift;
      static constexpr int kStrokes[7][2] = {{-3, 1}, {3, 1}, {-2, 3}, {2, 3}, {-1, 5}, {1, 5}, {0, 6}};
      for (const auto& stroke : kStrokes) canvas.Line(x + stroke[0], b, x + stroke[0], b - stroke[1]);
    }
    if (view.FindInfoMineInRange(DayNumber(start), DayNumber(end)) >= 0) {
      const int t = pane0.top + kPaneTitleHeight + kInfoMarkDrop;
      canvas.Fill(RECT{x - 2, t, x + 3, t + 5}, colour);
      static constexpr int kDots[8][2] = {{-3, -1}, {0, -1}, {3, -1}, {-3, 2}, {3, 2}, {-3, 5}, {0, 5}, {3, 5}};
      for (const auto& dot : kDots) canvas.Pixel(x + dot[0], t + dot[1], colour);
    }
  }
  SelectObject(canvas.dc, old);
  DeleteObject(pen);
}

// Step 10: the time labels, FONT07 and COLOR30 selected.
void DrawTimeLabels(const TTechFormView& view, const Geometry& geo, HDC dc, const InstrumentRecord* record) {
  const bool intraday = IsIntradayPeriod(SanitizePeriod(view.attr.cycle));
  const int y = geo.chart.bottom - kTimeStripHeight + kTimeLabelDrop;
  int lastKey = 0;
  int lastLeft = -65535;
  int lastWidth = 0;
  int lastBig = 0;
  for (int i = geo.first + 1; i < geo.End(); ++i) {
    PackedTime t = geo.axis[i];
    ShiftTimeToZone(view.attr.instrument.market, record->category, &t);
    const int key = intraday ? PackedMonth(t) * 100 + PackedDay(t) : PackedYear(t) * 100 + PackedMonth(t);
    if (key == lastKey) continue;
    const int x = geo.Centre(i);
    if (x - lastLeft > std::max(lastWidth + kAxisLabelPadding, kLabelSpacing)) {
      const int big = intraday ? PackedMonth(t) : PackedYear(t);
      std::string text;
      if (big == lastBig)
        text = FormatText("%02u", static_cast<unsigned>(intraday ? PackedDay(t) : PackedMonth(t)));
      else if (intraday)
        text = FormatText("%02u%02u", static_cast<unsigned>(PackedMonth(t)), static_cast<unsigned>(PackedDay(t)));
      else
        text = FormatText("%u%02u", static_cast<unsigned>(PackedYear(t)), static_cast<unsigned>(PackedMonth(t)));
      const int width = StringWidth(dc, text);
      const int left = std::max(x - width / 2, geo.chart.left + geo.band.left + 2);
      if (left + width < geo.chart.right - geo.band.rightW) {
        PutString(dc, left, y, text);
        lastBig = big;
        lastLeft = left;
        lastWidth = width;
      }
    }
    lastKey = key;
  }
}

// Whether an indicator (with its chain) draws every column from that column's values alone:
// lines, sticks and dots. The candles' extreme arrows search every visible column, and a selected
// indicator spaces its handles from the first column on.
bool ColumnsStandAlone(const CZvIndex* index, bool chain) {
  for (; index != nullptr; index = chain ? index->next : nullptr) {
    if (index->selected != 0) return false;
    for (const CZvIndexVariable* v = index->variables; v != nullptr; v = v->next) {
      if ((v->flags & kVariableDrawn) == 0) continue;
      switch (v->style) {
        case kStylePlain:
        case kStyleColorStick:
        case kStyleVolStick:
        case kStyleCircleDot:
        case kStyleStick:
        case kStylePointDot:
        case kStyleCrossDot:
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

// A pass over the columns from *start on that puts every column where the whole pass puts it:
// the plot's left edge moves right by *shift. The columns before *start draw nothing at or right
// of fromX (their points, and the segments to the next point, lie `reach` pixels short of it).
// False when no start within a few tries keeps every column's pixel (a zoom whose column width
// is not a whole number rounds differently from another start).
bool ColumnWindow(const Geometry& geo, int fromX, int reach, int* start, int* shift) {
  const int end = geo.End();
  int k = end - 1;
  while (k >= geo.first && geo.Centre(k) + reach >= fromX) --k;
  const double w = geo.w, g = geo.g;
  for (int tries = 0; k > geo.first && tries < 64; --k, ++tries) {
    const int s = static_cast<int>((w + g) * (k - geo.first) + g + w * 0.5) - static_cast<int>((w + g) * 0 + g + w * 0.5);
    bool exact = true;
    for (int i = k; i < end && exact; ++i) {
      exact = static_cast<int>((w + g) * (i - geo.first) + g + w * 0.5) ==
                  s + static_cast<int>((w + g) * (i - k) + g + w * 0.5) &&
              static_cast<int>((w + g) * (i - geo.first) + g) == s + static_cast<int>((w + g) * (i - k) + g);
    }
    if (exact) {
      *start = k;
      *shift = s;
      return true;
    }
  }
  return false;
}

// Step 11: scales and indicators of every pane, the main indicator over the overlays. With fromX
// (the live repaint) an indicator whose columns stand alone is drawn from the first column that
// can reach fromX on.
void DrawPanes(const TTechFormView& view, const Geometry& geo, const PaintTarget& canvas, const PaneRanges& ranges,
               int fromX = INT_MIN, int reach = 0) {
  const bool percent = view.mainAxisKind == 1;
  const bool alignRight = !geo.band.right;
  const int barCount = static_cast<int>(view.barCount);
  int start = 0, shift = 0;
  const bool windowed = fromX != INT_MIN && ColumnWindow(geo, fromX, reach, &start, &shift);
  auto draw = [&](CZvIndex* index, const RECT& plot, const ChartBar* bars, int count, double min, double max,
                  bool reversed, bool chain) {
    if (!windowed) {
      DrawIndicator(index, canvas.dib, plot, geo.first, geo.count, geo.axis, geo.axisLength, bars, count, geo.w,
                    geo.g, min, max, reversed, chain, geo.allowSmoothing, kNoMarkerValue, geo.settings);
      return;
    }
    // The chain one by one, as the chained drawing walks it: each gets the caller's range, and an
    // own-scale overlay (ranged over the visible columns, so never windowed) without a range
    // ends the walk.
    for (CZvIndex* member = index; member != nullptr; member = chain ? member->next : nullptr) {
      if (index_draw::IsOwnScaleOverlay(*member)) {
        double ownMin = 0, ownMax = 0;
        if (!member->GetValueRange(plot, geo.first, geo.count, geo.axis, geo.axisLength, bars, count, &ownMin,
                                   &ownMax, reversed, false))
          return;
      }
      if (!index_draw::IsOwnScaleOverlay(*member) && ColumnsStandAlone(member, false)) {
        const RECT moved{plot.left + shift, plot.top, plot.right, plot.bottom};
        DrawIndicator(member, canvas.dib, moved, start, geo.End() - start, geo.axis, geo.axisLength, bars, count,
                      geo.w, geo.g, min, max, reversed, false, geo.allowSmoothing, kNoMarkerValue, geo.settings);
      } else {
        DrawIndicator(member, canvas.dib, plot, geo.first, geo.count, geo.axis, geo.axisLength, bars, count, geo.w,
                      geo.g, min, max, reversed, false, geo.allowSmoothing, kNoMarkerValue, geo.settings);
      }
    }
  };
  CZvIndex* main = view.panes[0];
  if (view.paneCount > 0 && ranges.drawn[0]) {
    const RECT& pane = view.paneRects[0];
    const RECT plot = canvas.Shift(geo.Plot(pane));
    const RECT labels = canvas.Shift(geo.Labels(pane));
    const double min = ranges.min[0];
    const double max = ranges.max[0];
    main->DrawScale(canvas.dib, plot, labels, min, max, ranges.base, percent ? 1 : 0, alignRight, geo.reversed);
    if (view.InArbitrage()) {
      const SeriesBars records = BarsOfSeries(view.overlayList->series);
      draw(main, plot, records.bars, records.count, min, max, geo.reversed, false);
    } else {
      int i = 0;
      for (const COverlappedStock* o = view.overlayList; o != nullptr; o = o->next, ++i) {
        if (!ranges.overlayDrawn[i]) continue;
        const SeriesBars records = BarsOfSeries(o->series);
        draw(o->indicator, plot, records.bars, records.count, ranges.overlays[i][0], ranges.overlays[i][1],
             geo.reversed, false);
      }
      draw(main, plot, view.bars, barCount, min, max, geo.reversed, view.overlayList == nullptr);
    }
  }
  for (int p = 1; p < view.paneCount && p < kMaxPanes; ++p) {
    if (!ranges.drawn[p]) continue;
    CZvIndex* index = view.panes[p];
    const RECT& pane = view.paneRects[p];
    const RECT plot = canvas.Shift(geo.Plot(pane));
    index->DrawScale(canvas.dib, plot, canvas.Shift(geo.Labels(pane)), ranges.min[p], ranges.max[p], 0, 0, alignRight,
                     geo.reversedSub);
    draw(index, plot, view.bars, barCount, ranges.min[p], ranges.max[p], geo.reversedSub, true);
  }
}

// Step 13: the column under the cross-hair's vertical line while the cross-hair is on.
int CrossColumnOf(const TTechFormView& view, const Geometry& geo) {
  if (!view.crossShown || geo.axisLength == 0) return -1;
  const POINT m = view.crosshair;
  const RECT& c = geo.chart;
  const int x0 = c.left + geo.band.left;
  if (m.x < x0 || m.x >= c.right - geo.band.rightW || m.y < c.top + kTitleStripHeight ||
      m.y >= c.bottom - kTimeStripHeight)
    return -1;
  const double column = static_cast<double>(view.FirstVisibleBar()) + std::trunc((m.x - x0) / (geo.w + geo.g));
  return column < geo.axisLength ? static_cast<int>(column) : -1;
}

// ---- What the last full paint was drawn from ---------------------------------------------------

}  // namespace

// Held by PaintMemory, so named outside the anonymous namespace.
struct PaintKey {
  RECT chart{};
  std::array<RECT, kMaxPanes> panes{};
  int paneCount = 0;
  int zoom = 0;
  int first = 0;
  int count = 0;
  int axisLength = 0;
  PackedTime axisFirst = 0;
  PackedTime axisLast = 0;
  std::uint32_t barCount = 0;
  const ChartBar* bars = nullptr;
  std::uint32_t properties = 0;
  int bandWidth = 0;
  int cycle = 0;
  int n = 0;
  STKPTR instrument{};
  bool rights[2] = {};
  bool reversed = false;
  bool reversedSub = false;
  bool antiAlias = false;
  int kLineMode = 0;
  int axisKind = 0;
  bool allowSmoothing = false;
  bool panelShown = false;
  int loadPercent = 0;
  std::vector<const void*> objects;           // indicators and overlays, with their state
  std::vector<std::uint32_t> objectState;
  std::array<COLORREF, kColorCount> colours{};
  std::array<FontRecord, kFontCount> fonts{};
  std::size_t weights = 0;

  bool operator==(const PaintKey& o) const {
    auto sameRect = [](const RECT& a, const RECT& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (int i = 0; i < kMaxPanes; ++i)
      if (!sameRect(panes[i], o.panes[i])) return false;
    return sameRect(chart, o.chart) && paneCount == o.paneCount && zoom == o.zoom && first == o.first &&
           count == o.count && axisLength == o.axisLength && axisFirst == o.axisFirst && axisLast == o.axisLast &&
           barCount == o.barCount && bars == o.bars && properties == o.properties && bandWidth == o.bandWidth &&
           cycle == o.cycle && n == o.n && std::memcmp(&instrument, &o.instrument, sizeof instrument) == 0 &&
           rights[0] == o.rights[0] && rights[1] == o.rights[1] && reversed == o.reversed &&
           reversedSub == o.reversedSub && antiAlias == o.antiAlias && kLineMode == o.kLineMode &&
           axisKind == o.axisKind && allowSmoothing == o.allowSmoothing && panelShown == o.panelShown &&
           loadPercent == o.loadPercent && objects == o.objects && objectState == o.objectState &&
           colours == o.colours && std::memcmp(fonts.data(), o.fonts.data(), sizeof fonts) == 0 &&
           weights == o.weights;
  }
};

namespace {

void AddObject(PaintKey& key, const CZvIndex* index) {
  for (; index != nullptr; index = index->next) {
    key.objects.push_back(index);
    key.objectState.push_back(index->selected);
    key.objectState.push_back(index->calculatedBarCount);
    key.objectState.push_back(index->flags);
  }
}

PaintKey PaintKeyOf(const TTechFormView& view, const Geometry& geo) {
  PaintKey key;
  key.chart = geo.chart;
  for (int i = 0; i < kMaxPanes; ++i) key.panes[i] = view.paneRects[i];
  key.paneCount = view.paneCount;
  key.zoom = view.zoomLevel;
  key.first = geo.first;
  key.count = geo.count;
  key.axisLength = geo.axisLength;
  key.axisFirst = geo.axisLength > 0 ? geo.axis[0] : 0;
  key.axisLast = geo.axisLength > 0 ? geo.axis[geo.axisLength - 1] : 0;
  key.barCount = view.barCount;
  key.bars = view.bars;
  key.properties = view.attr.propertyFlags;
  key.bandWidth = view.axisBandWidth;
  key.cycle = view.attr.cycle;
  key.n = view.attr.topRowOrN;
  key.instrument = view.attr.instrument;
  key.rights[0] = Checked(view.N27);
  key.rights[1] = Checked(view.N28);
  key.reversed = geo.reversed;
  key.reversedSub = geo.reversedSub;
  key.antiAlias = geo.settings.antiAlias;
  key.kLineMode = geo.settings.kLineMode;
  key.axisKind = view.mainAxisKind;
  key.allowSmoothing = geo.allowSmoothing;
  key.panelShown = view.Panel1 != nullptr && view.Panel1->Visible();
  key.loadPercent = view.loadPercent;
  for (int p = 0; p < view.paneCount && p < kMaxPanes; ++p) AddObject(key, view.panes[p]);
  for (const COverlappedStock* o = view.overlayList; o != nullptr; o = o->next) {
    key.objects.push_back(o);
    key.objectState.push_back(o->flag);
    key.objectState.push_back(static_cast<std::uint32_t>(o->series));
    AddObject(key, o->indicator);
  }
  std::copy(std::begin(ColorTable), std::end(ColorTable), key.colours.begin());
  std::copy(std::begin(FontTable), std::end(FontTable), key.fonts.begin());
  key.weights = static_cast<std::size_t>(view.weights.count());
  return key;
}

}  // namespace

// A bitmap in a memory context that the window's areas are composed on, kept between live
// repaints: they present areas of the same sizes every time.
struct AreaScratch {
  AreaScratch() = default;
  ~AreaScratch() {
    if (bitmap != nullptr) {
      SelectObject(dc, old);
      DeleteObject(bitmap);
    }
    if (dc != nullptr) DeleteDC(dc);
  }
  AreaScratch(const AreaScratch&) = delete;
  AreaScratch& operator=(const AreaScratch&) = delete;

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0;
  int height = 0;
};

struct TTechFormView::PaintMemory {
  bool valid = false;
  PaintKey key;
  PaneRanges ranges;
  std::vector<Extremes> extremes;
  EDibBitmap strip;   // the live repaint's band
  std::vector<std::unique_ptr<AreaScratch>> scratches;   // PresentChartAreas's, by area
};

namespace {

std::vector<Extremes> ExtremesOf(const std::vector<DrawnIndicator>& drawn, const Geometry& geo) {
  std::vector<Extremes> out;
  out.reserve(drawn.size());
  for (const DrawnIndicator& d : drawn) out.push_back(VisibleExtremes(d, geo));
  return out;
}

}  // namespace

// ---- PaintChart -------------------------------------------------------------------------------------


void TTechFormView::PaintChart() {
  ++paintCount;
  if (paintMemory) paintMemory->valid = false;
  // While the bar table is shown it takes the paint: only its rows follow the bars.
  if (BarTableShown()) {
    RefreshBarTable();
    return;
  }
  if (backBuffer == nullptr || !backBuffer->Exists()) {
    UpdateLineGeometry();
    return;
  }
  // The band for the axis's side and the figures painted (the window's texts need it at the
  // left); the cross-hair keeps its column should the plot move.
  const int column = crossColumn;
  if (FitAxisBand()) KeepCrosshairColumn(column);
  const Geometry geo = PaintGeometryOf(*this);
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  {
    EDibBitmapDc scope(*backBuffer);
    HDC dc = scope.dc();
    if (dc == nullptr) return;
    const PaintTarget canvas{backBuffer, dc, 0};
    canvas.Fill(geo.chart, ColorTable[kSlotBackground]);
    if (record == nullptr) return;

    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    DrawFrame(*this, geo, canvas);

    const std::string period = PeriodText(*this);
    const std::string title = ChartTitle(*this, *record);
    HFONT titleFont = SchemeFontBounded(kFontTitle);
    HGDIOBJ oldFont = SelectObject(dc, titleFont);
    SetTextColor(dc, ColorTable[kSlotAxisText]);
    // The title shows whole left of the buttons over it, or not at all.
    if (geo.chart.left + kTitleLeft + StringWidth(dc, title) <= TitleRightLimit())
      PutString(dc, geo.chart.left + kTitleLeft, kTitleTop, title);
    SelectObject(dc, oldFont);
    DeleteObject(titleFont);

    HFONT timeFont = SchemeFontBounded(kFontTime);
    SelectObject(dc, timeFont);
    const int cornerY = geo.chart.bottom - kTimeStripHeight + kTimeLabelDrop;
    if (geo.band.right)
      PutString(dc, geo.chart.right - geo.band.width + kCornerGap, cornerY, period);
    else
      PutString(dc, geo.chart.left + geo.band.width - kCornerGap - StringWidth(dc, period), cornerY, period);

    if (geo.axisLength > 0) {
      DrawBackgroundCalls(*this, geo, canvas);
      DrawMarks(*this, geo, canvas, geo.chart.left);
      // The drawing calls may leave another font and colour selected.
      SelectObject(dc, timeFont);
      SetTextColor(dc, ColorTable[kSlotAxisText]);
      DrawTimeLabels(*this, geo, dc, record);
      const PaneRanges ranges = ComputeRanges(*this, geo, record);
      StoreRanges(*this, ranges);
      DrawPanes(*this, geo, canvas, ranges);
      if (!paintMemory) paintMemory = std::make_shared<PaintMemory>();
      paintMemory->key = PaintKeyOf(*this, geo);
      paintMemory->ranges = ranges;
      paintMemory->extremes = ExtremesOf(DrawnIndicators(*this, ranges), geo);
      paintMemory->valid = true;
    }
    SelectObject(dc, oldFont);
    DeleteObject(timeFont);

    crossColumn = CrossColumnOf(*this, geo);
    DrawTitleQuote(dc);
    DrawPaneTitles(dc, false);
    DrawSplitterGuide(dc);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
  }
  UpdateLineGeometry();
  // The titles read the bar under the cross-hair's line: so does its data window, whatever
  // path painted.
  if (crossShown) UpdateDataWindow();
}

// ---- The title quote line and the splitter guide ------------------------------------------------

void TTechFormView::DrawTitleQuote(HDC dc) {
  if (loadPercent != 100 || (Panel1 != nullptr && Panel1->Visible())) return;
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  const TMarketData* table = GetMarketTable(attr.instrument.market);
  if (record == nullptr || table == nullptr || table->quotes == nullptr ||
      static_cast<int>(attr.instrument.index) >= table->count)
    return;
  const bool ownDc = dc == nullptr;
  if (ownDc) {
    if (!HandleAllocated()) return;
    dc = GetDC(Handle());
    if (dc == nullptr) return;
  }
  HFONT font = SchemeFontBounded(kFontTitle);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const QuoteRecord& quote = table->quotes[attr.instrument.index];
  int hour = static_cast<int>((quote.updateTime >> 12) & 0x1F);
  const int minute = static_cast<int>((quote.updateTime >> 6) & 0x3F);
  const int second = static_cast<int>(quote.updateTime & 0x3F);
  ShiftHourToZone(attr.instrument.market, record->category, &hour);
  const double divisor = RawPriceDivisor(record);
  const int decimals = std::min<int>(record->decimals, 9);
  const std::uint32_t previous = quote.prevClose;
  const std::string head = FormatText("[%02d:%02d:%02d] 最新:", hour, minute, second);
  std::string last = "---";
  if (quote.last != 0 && previous != 0) {
    // Signed: a last below the previous close must not wrap.
    const double change =
        static_cast<double>(static_cast<std::int64_t>(quote.last) - static_cast<std::int64_t>(previous)) * 100.0 / previous;
    last = FormatText(FormatText("%%.%df %%+.2f%%%%", decimals).c_str(), quote.last / divisor, PrintableNumber(change, 2));
  }

  // Each field (a caption and its value) shows whole or not at all: from the first that would
  // reach under the cell's buttons on, the fields are left out. The line starts at its place
  // after the title; in a cell too narrow for its first field there it starts nearer the title,
  // and a title longer than the room before it pushes it on (the title's font is the line's).
  const int limit = TitleRightLimit();
  const int titleEnd = chartRect.left + kTitleLeft + StringWidth(dc, ChartTitle(*this, *record)) + kQuoteGroupGap;
  int x = chartRect.left + kQuoteLineLeft;
  const int firstWidth = StringWidth(dc, head) + StringWidth(dc, last);
  if (x + firstWidth > limit) x = limit - firstWidth;
  x = std::max(x, titleEnd);
  const RECT band{x, 0, ClientWidth() - 1, kTitleStripHeight};
  HBRUSH brush = CreateSolidBrush(ColorTable[kSlotBackground]);
  FillRect(dc, &band, brush);
  DeleteObject(brush);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);

  auto draw = [&](const std::string& text, COLORREF colour) {
    SetTextColor(dc, colour);
    PutString(dc, x, kQuoteLineTop, text);
    x += StringWidth(dc, text);
  };
  bool room = true;
  auto field = [&](int gap, const std::string& caption, const std::string& value, COLORREF valueColour) {
    room = room && x + gap + StringWidth(dc, caption) + StringWidth(dc, value) <= limit;
    if (!room) return;
    x += gap;
    draw(caption, ColorTable[kSlotAxisText]);
    draw(value, valueColour);
  };
  field(0, head, last, ColorTable[CloseColorIndex(quote.last, previous)]);
  const struct {
    const char* caption;
    std::uint32_t price;
  } groups[] = {{"今开:", quote.open}, {"最高:", quote.high}, {"最低:", quote.low}, {"昨收:", previous}};
  const std::string format = FormatText("%%.%df", decimals);
  for (const auto& group : groups) {
    field(kQuoteGroupGap, group.caption, group.price != 0 ? FormatText(format.c_str(), group.price / divisor) : "---",
          ColorTable[CloseColorIndex(group.price, previous)]);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  if (ownDc) ReleaseDC(Handle(), dc);
}

void TTechFormView::DrawSplitterGuide(HDC dc) {
  if (splitterGuideY < 0) return;
  const Geometry geo = PaintGeometryOf(*this);
  auto draw = [&](HDC target) {
    HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(ColorTable[kSlotGuide]));
    HGDIOBJ old = SelectObject(target, pen);
    const int oldRop = SetROP2(target, R2_XORPEN);
    MoveToEx(target, geo.chart.left + geo.band.left, splitterGuideY, nullptr);
    LineTo(target, geo.chart.right - geo.band.rightW, splitterGuideY);
    SetROP2(target, oldRop);
    SelectObject(target, old);
    DeleteObject(pen);
  };
  if (dc != nullptr) {
    draw(dc);
    return;
  }
  if (backBuffer == nullptr || !backBuffer->Exists()) return;
  EDibBitmapDc scope(*backBuffer);
  if (scope.dc() != nullptr) draw(scope.dc());
}

// ---- The live repaint ---------------------------------------------------------------------------

bool TTechFormView::RepaintLastBar() {
  // The bar table takes the paint while shown (PaintChart refreshes it).
  if (BarTableShown()) return false;
  PaintMemory* memory = paintMemory.get();
  if (memory == nullptr || !memory->valid || backBuffer == nullptr || !backBuffer->Exists()) return false;
  // Drawn lines are composed over the whole window and some follow the bars; a guide line is
  // XOR-drawn into the buffer.
  if (lineHost.lineCount > 0 || splitterGuideY >= 0 || InArbitrage() || barCount == 0 || paneCount <= 0) return false;
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  if (record == nullptr) return false;
  const Geometry geo = PaintGeometryOf(*this);
  if (geo.axisLength == 0 || !(PaintKeyOf(*this, geo) == memory->key)) return false;
  // The newest column must be visible and hold the chart's own last bar.
  const int last = geo.End() - 1;
  if (last < geo.first || last != geo.axisLength - 1 || geo.axis[last] != bars[barCount - 1].time) return false;

  const PaneRanges ranges = ComputeRanges(*this, geo, record);
  if (!(ranges == memory->ranges)) return false;
  const std::vector<DrawnIndicator> drawn = DrawnIndicators(*this, ranges);
  int widestPen = 1;
  for (const DrawnIndicator& d : drawn) {
    // Drawing calls may write text and pictures anywhere; a future function moves old values.
    if (d.index->drawCalls != nullptr || (d.index->flags & kIndexFuture) != 0) return false;
    for (const CZvIndexVariable* v = d.index->variables; v != nullptr; v = v->next) {
      if ((v->flags & kVariableDrawn) == 0) continue;
      // The volume-by-price bars add up every visible column across the pane's width.
      if (v->style == kStyleSslInternal) return false;
      widestPen = std::max(widestPen, std::clamp(v->thickness, 1, 64));
    }
  }
  if (!(ExtremesOf(drawn, geo) == memory->extremes)) return false;

  // The band: from the centre of the second-to-last column, less what a wide pen, a dot or a
  // selection handle reaches to the left of a point, to where the last column's drawing ends
  // (its bar, a wide pen, a smooth line's second pixel), within the plot. Right of that nothing
  // changes: the extremes' labels stay where they were and the following room stays empty.
  const int plotLeft = geo.chart.left + geo.band.left;
  const int reach = widestPen + 4 + static_cast<int>(geo.w);
  const int plotRight = std::min(geo.chart.right - geo.band.rightW, geo.Centre(last) + reach);
  int bandLeft = last - 1 >= geo.first ? geo.Centre(last - 1) : plotLeft;
  bandLeft = std::max(bandLeft - 2 - widestPen, geo.chart.left);
  if (bandLeft >= plotRight) return false;
  const int top = paneRects[0].top;
  const int bottom = paneRects[std::min(paneCount, kMaxPanes) - 1].bottom;
  if (bottom <= top) return false;
  const int dx = bandLeft & ~1;
  if (!memory->strip.Create(nullptr, plotRight - dx, geo.chart.bottom)) return false;

  {
    EDibBitmapDc stripScope(memory->strip);
    HDC stripDc = stripScope.dc();
    if (stripDc == nullptr) return false;
    const PaintTarget canvas{&memory->strip, stripDc, dx};
    const int oldMode = SetBkMode(stripDc, TRANSPARENT);
    canvas.Fill(geo.chart, ColorTable[kSlotBackground]);
    DrawFrame(*this, geo, canvas);
    DrawBackgroundCalls(*this, geo, canvas);
    DrawMarks(*this, geo, canvas, dx);
    DrawPanes(*this, geo, canvas, ranges, bandLeft, reach);
    SetBkMode(stripDc, oldMode);

    EDibBitmapDc backScope(*backBuffer);
    HDC dc = backScope.dc();
    if (dc == nullptr) return false;
    BitBlt(dc, bandLeft, top, plotRight - bandLeft, bottom - top, stripDc, bandLeft - dx, top, SRCCOPY);
    const int oldBackMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    crossColumn = CrossColumnOf(*this, geo);
    DrawTitleQuote(dc);
    DrawPaneTitles(dc, false);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldBackMode);
  }
  // The buffer changed: whatever keeps a copy of it (the labels' backdrop) looks at this count.
  ++liveRepaintCount;
  UpdateLineGeometry();

  // The window gets the band, the quote line and the pane titles.
  std::vector<RECT> areas;
  areas.push_back(RECT{bandLeft, top, plotRight, bottom});
  // The quote line starts after the title, where the cell's width puts it.
  areas.push_back(RECT{geo.chart.left + kTitleLeft, 0, ClientWidth() - 1, kTitleStripHeight});
  for (int p = 0; p < paneCount && p < kMaxPanes; ++p) {
    const RECT& pane = paneRects[p];
    areas.push_back(RECT{pane.left + geo.band.left + 2, pane.top + 3, std::min(pane.right - geo.band.rightW - 1, bandLeft),
                         pane.top + kPaneTitleHeight});
  }
  const long long pixels = PresentChartAreas(areas.data(), static_cast<int>(areas.size()));
  liveRepaintPixels = pixels;
  return true;
}

void TTechFormView::PresentChartArea(const RECT& area) { PresentChartAreas(&area, 1); }

long long TTechFormView::PresentChartAreas(const RECT* areas, int count) {
  if (backBuffer == nullptr || !backBuffer->Exists() || !HandleAllocated() || areas == nullptr) return 0;
  HDC window = GetDC(Handle());
  if (window == nullptr) return 0;
  const Geometry geo = PaintGeometryOf(*this);
  RECT frame{};
  if (selectedSubPane > 0 && selectedSubPane < paneCount && selectedSubPane < kMaxPanes && !geo.band.hidden) {
    const RECT& pane = paneRects[selectedSubPane];
    frame = geo.band.right ? RECT{pane.right - geo.band.width + 1, pane.top + 1, pane.right - 1, pane.bottom}
                           : RECT{pane.left, pane.top + 1, pane.left + geo.band.width, pane.bottom};
  }
  long long pixels = 0;
  EDibBitmapDc back(*backBuffer);
  if (!paintMemory) paintMemory = std::make_shared<PaintMemory>();
  std::vector<std::unique_ptr<AreaScratch>>& scratches = paintMemory->scratches;
  if (static_cast<int>(scratches.size()) < count) scratches.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const RECT a{std::max(areas[i].left, chartRect.left), std::max(areas[i].top, chartRect.top),
                 std::min(areas[i].right, chartRect.right), std::min(areas[i].bottom, chartRect.bottom)};
    const int width = a.right - a.left;
    const int height = a.bottom - a.top;
    if (width <= 0 || height <= 0 || back.dc() == nullptr) continue;
    // The scratch of this area's place, made again when its size changed. Every pixel of it
    // is copied from the buffer below before anything is drawn on it.
    std::unique_ptr<AreaScratch>& held = scratches[static_cast<std::size_t>(i)];
    if (held == nullptr || held->width != width || held->height != height) {
      held = std::make_unique<AreaScratch>();
      held->dc = CreateCompatibleDC(window);
      held->bitmap = held->dc != nullptr ? CreateCompatibleBitmap(window, width, height) : nullptr;
      if (held->bitmap == nullptr) {
        held.reset();
        continue;
      }
      held->old = SelectObject(held->dc, held->bitmap);
      held->width = width;
      held->height = height;
    }
    HDC scratch = held->dc;
    // The scratch stands for the area: everything below draws in chart coordinates.
    SetViewportOrgEx(scratch, -a.left, -a.top, nullptr);
    BitBlt(scratch, a.left, a.top, width, height, back.dc(), a.left, a.top, SRCCOPY);
    if (frame.right > frame.left) {
      HBRUSH brush = CreateSolidBrush(ColorTable[kSlotSelectedPane]);
      FrameRect(scratch, &frame, brush);
      DeleteObject(brush);
    }
    PaintDrawnLines(lineHost, scratch);
    DrawCrosshairLabels(false, scratch);
    DrawCrosshairLines(scratch);
    DrawRubberBand(scratch);
    ShowCycleDates(scratch);
    DrawLoadProgress(scratch);
    SetViewportOrgEx(scratch, 0, 0, nullptr);
    BitBlt(window, a.left, a.top, width, height, scratch, 0, 0, SRCCOPY);
    pixels += static_cast<long long>(width) * height;
  }
  ReleaseDC(Handle(), window);
  return pixels;
}

}  // namespace zuvo::chart
