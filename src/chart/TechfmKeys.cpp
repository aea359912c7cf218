// The K-line chart's keyboard commands, the double click and the idle mouse move.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::FormKeyDown(TObject*, WORD&, TShiftState) {}
void TTechFormView::FormKeyUp(TObject*, WORD&, TShiftState) {}
void TTechFormView::PrevSubIndicator() {}
void TTechFormView::NextSubIndicator() {}
void TTechFormView::ChartDoubleClick(int, int) {}
void TTechFormView::FormMouseMove(TObject*, TShiftState, int, int) {}

}  // namespace zuvo::chart
