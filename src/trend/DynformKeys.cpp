// The trend view's keys, its view menu additions and its properties dialog.
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::FormKeyDown(TObject*, WORD&, TShiftState) {}
void TDynForm::FormKeyUp(TObject*, WORD&, TShiftState) {}
void TDynForm::PopupMenu1Popup(TObject* sender) { ChartViewBase::PopupMenu1Popup(sender); }
void TDynForm::N7Click(TObject*) {}
void TDynForm::NPropertyClick(TObject*) {}
void TDynForm::DrawGrid1MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TDynForm::DrawGrid2MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

}  // namespace zuvo::trend
