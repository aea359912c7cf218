// The K-line chart's indicator commands: parameters, reference lines and the formula editor.
#include "chart/Techfm.h"

namespace zuvo::chart {

void TTechFormView::N3Click(TObject*) {}
void TTechFormView::R3Click(TObject*) {}
void TTechFormView::F1Click(TObject*) {}

}  // namespace zuvo::chart
