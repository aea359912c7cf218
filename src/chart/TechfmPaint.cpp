// The K-line chart's painting into its back buffer.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::DrawTitleQuote() {}

void TTechFormView::PaintChart() {
  ++paintCount;
  UpdateLineGeometry();
}

}  // namespace zuvo::chart
