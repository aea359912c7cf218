// The K-line chart's painting into its back buffer.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::DrawTitleQuote(HDC) {}
void TTechFormView::DrawSplitterGuide(HDC) {}

void TTechFormView::PaintChart() {
  ++paintCount;
  UpdateLineGeometry();
}

}  // namespace zuvo::chart
