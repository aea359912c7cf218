// The side list of the chart side panel (placeholder until the side list lands).
#include "chart/Dview.h"

namespace zuvo::chart {

void ChartViewBase::UpdateSideList(bool) {}
void ChartViewBase::ScrollSideListToNewest() {}
void ChartViewBase::ScrollTickList() {}
void ChartViewBase::RequestBrokerQueue() {}
void ChartViewBase::MoveSideListRow(WORD) {}
void ChartViewBase::BrokerNameAt(int, int, char* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}
void ChartViewBase::StringGrid1DrawCell(TObject*, int, int, TRect, TGridDrawState) {}
void ChartViewBase::StringGrid1SelectCell(TObject*, int, int, bool&) {}
void ChartViewBase::StringGrid1TopLeftChanged(TObject*) {}
void ChartViewBase::StringGrid1DblClick(TObject*) {}
void ChartViewBase::StringGrid1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void ChartViewBase::StringGrid1MouseMove(TObject*, TShiftState, int, int) {}
void ChartViewBase::dadantiquClick(TObject*) {}
void ChartViewBase::showbrokerClick(TObject*) {}

}  // namespace zuvo::chart
