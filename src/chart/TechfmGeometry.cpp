// The K-line chart's geometry: the rectangles of the chart and its panes, the back buffer's
// size, the column arithmetic, and the time axis the columns stand for.
#include "chart/Techfm.h"

#include "data/DataAgent.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

namespace zuvo::chart {

namespace {

constexpr char kOutOfMemoryText[] = "内存不足，无法显示指标。  ";
constexpr char kErrorCaption[] = "错误";

// The second buffer of the merge; the axis and it trade places after every series, so a live
// update allocates nothing once both have grown. UI thread only.
std::vector<PackedTime>& MergeScratch() {
  static std::vector<PackedTime> scratch;
  return scratch;
}

// `axis` becomes itself with every one of the n ascending times timeAt(0..n-1) that it does not
// hold yet, in one pass over both.
template <class TimeAt>
void MergeAscending(std::vector<PackedTime>& axis, std::size_t n, TimeAt timeAt) {
  std::vector<PackedTime>& out = MergeScratch();
  out.resize(axis.size() + n);
  const PackedTime* a = axis.data();
  const PackedTime* const aEnd = a + axis.size();
  PackedTime* const begin = out.data();
  PackedTime* o = begin;
  for (std::size_t j = 0; j < n; ++j) {
    const PackedTime t = timeAt(j);
    while (a != aEnd && *a <= t) *o++ = *a++;
    // Everything up to t is out: t is there already when it is the last one written.
    if (o == begin || o[-1] != t) *o++ = t;
  }
  while (a != aEnd) *o++ = *a++;
  out.resize(static_cast<std::size_t>(o - begin));
  axis.swap(out);
}

}  // namespace

// ---- Time axis ------------------------------------------------------------------------------

void TTechFormView::MergeTimes(std::vector<PackedTime>& axis, std::vector<PackedTime>& times) {
  // A series out of order is merged as the set it holds, as inserting one by one would.
  if (!std::is_sorted(times.begin(), times.end())) std::sort(times.begin(), times.end());
  const PackedTime* sorted = times.data();
  MergeAscending(axis, times.size(), [sorted](std::size_t j) { return sorted[j]; });
}

bool TTechFormView::BuildTimeAxis() {
  try {
    timeAxis.clear();
    // Room for the longest of the series at once (the bar buffer's MaxDataRecords at least), so
    // that the axis seldom grows later.
    std::size_t capacity = std::max<std::size_t>(bars != nullptr ? barCount : 0, static_cast<std::size_t>(std::max(MaxDataRecords, 0)));
    if (!InArbitrage()) {
      for (const COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next) {
        if (overlay->series == -1) continue;
        ChartBar* records = nullptr;
        int count = 0;
        CDataAgent::GetRecords(overlay->series, &records, &count);
        if (records != nullptr && count > 0) capacity = std::max(capacity, static_cast<std::size_t>(count));
      }
    }
    timeAxis.reserve(capacity);
    const std::uint32_t own = bars != nullptr ? barCount : 0;
    timeAxis.resize(own);
    for (std::uint32_t i = 0; i < own; ++i) timeAxis[i] = bars[i].time;
    if (InArbitrage()) return true;

    std::vector<PackedTime> times;
    for (const COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next) {
      if (overlay->series == -1) continue;
      ChartBar* records = nullptr;
      int count = 0;
      CDataAgent::GetRecords(overlay->series, &records, &count);
      if (records == nullptr || count <= 0) continue;
      const ChartBar* series = records;
      const std::size_t n = static_cast<std::size_t>(count);
      bool ascending = true;
      for (std::size_t k = 1; k < n && ascending; ++k) ascending = series[k - 1].time <= series[k].time;
      if (ascending) {
        MergeAscending(timeAxis, n, [series](std::size_t j) { return series[j].time; });
      } else {
        times.resize(n);
        for (std::size_t k = 0; k < n; ++k) times[k] = series[k].time;
        MergeTimes(timeAxis, times);
      }
    }
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<PackedTime>().swap(timeAxis);
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, kOutOfMemoryText, kErrorCaption, MB_ICONERROR | MB_TOPMOST);
    return false;
  }
}

// ---- Panes ----------------------------------------------------------------------------------

void TTechFormView::UpdatePaneRatios() {
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  double total = 0;
  for (int i = 0; i < count; ++i) total += paneRects[i].bottom - paneRects[i].top;
  // No height to share (panes never invert, so this is a chart lower than its strips): ratios of
  // 0/0 would poison every later layout.
  if (!(total > 0)) return;
  for (int i = 0; i < count; ++i) paneRatios[i] = (paneRects[i].bottom - paneRects[i].top) / total;
}

void TTechFormView::LayOutChart() {
  const TRect client = ClientRect();
  const bool panelShown = Panel1 != nullptr && Panel1->Visible();
  const int panelWidth = panelShown ? Panel1->Width() : 0;
  const int left = panelShown && Panel1->Align() == alLeft ? panelWidth : 0;
  const int width = std::max(client.Width() - panelWidth, 0);
  chartRect = RECT{left, 0, left + width, std::max(client.Height(), 0)};
}

void TTechFormView::LayOutPanes() {
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  const int lastBottom = chartRect.bottom - kTimeStripHeight;
  const double shared = static_cast<double>(chartRect.bottom - chartRect.top - kTitleStripHeight - kTimeStripHeight);
  int y = chartRect.top + kTitleStripHeight;
  for (int i = 0; i < kMaxPanes; ++i) {
    if (i >= count) {
      paneRects[i] = RECT{};
      continue;
    }
    int bottom = lastBottom;
    if (i < count - 1) {
      // trunc(shared x ratio + y), kept between y and the last pane's bottom.
      const double at = std::trunc(shared * paneRatios[i] + y);
      bottom = at >= lastBottom ? lastBottom : at > y ? static_cast<int>(at) : y;
    }
    bottom = std::max(bottom, y);
    paneRects[i] = RECT{chartRect.left, y, chartRect.right, bottom};
    y = bottom;
  }
}

bool TTechFormView::HasBackBuffer() const { return backBuffer != nullptr && backBuffer->Exists(); }

void TTechFormView::FormResize(TObject* sender) {
  // The base lays its own rectangle over the whole client; the chart's is the one laid out last.
  const RECT before = chartRect;
  // The cross-hair keeps its bar through the new layout.
  const int column = crossColumn;
  // The band's side or the labels' font may have changed with the resize's cause.
  FitAxisBand();
  ChartViewBase::FormResize(sender);
  // The base shows the cell's command strip again; the bar table keeps it hidden.
  if (BarTableShown() && cmdBox != nullptr && cmdBox->handle != nullptr) ShowWindow(cmdBox->handle, SW_HIDE);
  LayOutChart();
  const RECT next = chartRect;
  const bool sameRect = next.left == before.left && next.top == before.top && next.right == before.right &&
                        next.bottom == before.bottom;
  // Only a layout whose buffer was made counts as done; a failed buffer is tried again.
  const bool laidOut = sameRect && HasBackBuffer() && backBuffer->width == std::max<int>(next.right, 1) &&
                       backBuffer->height == std::max<int>(next.bottom, 1);
  if (!laidOut) {
    LayOutPanes();
    if (backBuffer == nullptr) backBuffer = new (std::nothrow) EDibBitmap();
    if (backBuffer != nullptr)
      backBuffer->Create(Canvas() != nullptr ? Canvas()->Handle() : nullptr, chartRect.right, chartRect.bottom);
  }
  // The data window sits in the price-axis band just under the title strip; also when only the
  // band changed sides (the properties dialog resizes with the same size).
  if (Panel2 != nullptr) {
    Panel2->SetLeft(DataWindowLeft());
    Panel2->SetTop(chartRect.top + kTitleStripHeight + 1);
  }
  PaintChart();
  PresentChart(true);
  SettleCrosshair(true, column);
}

// ---- Column arithmetic ----------------------------------------------------------------------

int TTechFormView::BandLeft() const {
  const std::uint32_t flags = attr.propertyFlags;
  if ((flags & kPropertyPriceAxisHidden) != 0 || (flags & kPropertyPriceAxisRight) != 0) return 0;
  return axisBandWidth;
}

int TTechFormView::BandRight() const {
  const std::uint32_t flags = attr.propertyFlags;
  if ((flags & kPropertyPriceAxisHidden) != 0 || (flags & kPropertyPriceAxisRight) == 0) return 0;
  return axisBandWidth;
}

RECT TTechFormView::PlotRect(int pane) const {
  if (pane < 0 || pane >= std::min(paneCount, kMaxPanes)) return RECT{};
  const RECT& p = paneRects[pane];
  return RECT{p.left + BandLeft(), p.top, p.right - BandRight(), p.bottom - kPlotInset};
}

RECT TTechFormView::LabelStrip(int pane) const {
  if (pane < 0 || pane >= std::min(paneCount, kMaxPanes)) return RECT{};
  const RECT& p = paneRects[pane];
  if (BandRight() > 0) return RECT{p.right - BandRight(), p.top, p.right, p.bottom - kPlotInset};
  return RECT{p.left, p.top, p.left + BandLeft(), p.bottom - kPlotInset};
}

bool TTechFormView::PointInPlotArea(POINT point) const {
  return point.x >= chartRect.left + BandLeft() && point.x < chartRect.right - BandRight() &&
         point.y >= chartRect.top + kTitleStripHeight && point.y < chartRect.bottom - kTimeStripHeight;
}

int TTechFormView::ColumnCentre(int column) const {
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double first = static_cast<double>(FirstVisibleBar());
  const double offset = std::trunc((column - first) * (step.width + step.gap) + step.gap + step.width * 0.5);
  // Far-off columns (a stale or foreign index) stay far off instead of overflowing.
  const double x = std::clamp(chartRect.left + BandLeft() + offset, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2));
  return static_cast<int>(x);
}

int TTechFormView::ColumnAt(int x) const {
  const int x0 = chartRect.left + BandLeft();
  if (x < x0) return -1;
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double column = static_cast<double>(FirstVisibleBar()) + std::trunc((x - x0) / (step.width + step.gap));
  return column < INT_MAX ? static_cast<int>(column) : INT_MAX;
}

int TTechFormView::PaintColumnCount() const {
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double n = std::trunc(PlotWidth() / (step.width + step.gap));
  return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace zuvo::chart
