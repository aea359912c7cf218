// The trend view's crosshair, data window and mouse (placeholder until they land).
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::FillWatchPageMinute(const TrendPlotPoint*) {}
void TDynForm::FillWatchPageTrade(const TradeRecord*, int) {}
void TDynForm::MinuteCrosshair(int, int, const TrendPlotPoint*) {}
void TDynForm::FlashCrosshair(int, int, const TradeRecord*, bool) {}
void TDynForm::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TDynForm::FormMouseMove(TObject*, TShiftState, int, int) {}
void TDynForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TDynForm::FormDblClick(TObject*) {}
void TDynForm::MouseLeft() {}

}  // namespace zuvo::trend
