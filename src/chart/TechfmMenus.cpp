// The K-line chart's context menu and its view commands: periods, pane counts, weight mode,
// overlays and arbitrage, overlay coordinates, the main axis kind, the side panel, the line tool
// and the instruments the chart asks quotes for.
#include "chart/Techfm.h"

#include <algorithm>
#include <iterator>

namespace zuvo::chart {

void TTechFormView::PopupMenu1Popup(TObject* sender) { ChartViewBase::PopupMenu1Popup(sender); }
void TTechFormView::N12Click(TObject* item) {
  if (auto* clicked = dynamic_cast<TMenuItem*>(item)) ChangePeriod(clicked->Tag());
}
void TTechFormView::N7Click(TObject*) {}
void TTechFormView::N5Click(TObject* sender) { ChartViewBase::N5Click(sender); }
void TTechFormView::EraseIdxClick(TObject*) {}
void TTechFormView::ViewCollectInstruments(EArray<STKMS>&) {}

void TTechFormView::N29Click(TObject*) {}
void TTechFormView::N20Click(TObject*) {}
void TTechFormView::NLineClick(TObject*) { NLine->SetChecked(!NLine->Checked()); }
void TTechFormView::R1Click(TObject* item) {
  if (auto* component = dynamic_cast<TComponent*>(item)) overlayRelativeAxis = component->Tag() == 0;
}
void TTechFormView::V1Click(TObject*) {}

void TTechFormView::N25Click(TObject* item) {
  auto* clicked = dynamic_cast<TMenuItem*>(item);
  if (clicked == nullptr || std::find(std::begin(adjustItems), std::end(adjustItems), clicked) == std::end(adjustItems))
    return;
  for (TMenuItem* adjust : adjustItems) adjust->SetChecked(adjust == clicked);
  CopyBars(false, false, kRequestNothing);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
}

}  // namespace zuvo::chart
