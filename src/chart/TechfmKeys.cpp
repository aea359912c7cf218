// The K-line chart's keyboard commands and the double click.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::FormKeyDown(TObject*, WORD&, TShiftState) {}
void TTechFormView::FormKeyUp(TObject*, WORD&, TShiftState) {}
void TTechFormView::PrevSubIndicator() {}
void TTechFormView::NextSubIndicator() {}
void TTechFormView::ChartDoubleClick(int, int) {}

}  // namespace zuvo::chart
