// The K-line chart's pane titles, cross-hair read-outs and data window.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::DrawPaneTitles(HDC, bool) {}
void TTechFormView::DrawCrosshairLines(HDC) {}
void TTechFormView::DrawCrosshairLabels(bool, HDC) {}
void TTechFormView::UpdateDataWindow() {}

}  // namespace zuvo::chart
