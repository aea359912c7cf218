// The K-line chart's geometry: the rectangles of the chart and its panes, the back buffer's
// size, and the time axis the columns stand for.
#include "chart/Techfm.h"



namespace zuvo::chart {

bool TTechFormView::BuildTimeAxis() {
  timeAxis.resize(barCount);
  for (std::uint32_t i = 0; i < barCount; ++i) timeAxis[i] = bars[i].time;
  return true;
}

void TTechFormView::UpdatePaneRatios() {}

void TTechFormView::FormResize(TObject* sender) {
  ChartViewBase::FormResize(sender);
  // The chart takes the client less the side panel when shown.
  if (Panel1 != nullptr && Panel1->Visible()) {
    if (Panel1->Align() == alLeft)
      chartRect.left += Panel1->Width();
    else
      chartRect.right -= Panel1->Width();
  }
  const int height = chartRect.bottom - chartRect.top;
  int top = chartRect.top;
  for (int i = 0; i < kMaxPanes; ++i) {
    if (i >= paneCount) {
      paneRects[i] = RECT{};
      continue;
    }
    const int bottom = i == paneCount - 1 ? chartRect.bottom : top + static_cast<int>(height * paneRatios[i]);
    paneRects[i] = RECT{chartRect.left, top, chartRect.right, bottom};
    top = bottom;
  }
  PaintChart();
  PresentChart();
}

}  // namespace zuvo::chart
