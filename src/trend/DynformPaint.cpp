// The trend view's painting (placeholder until the painters land).
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::RepaintChart(bool) {}
void TDynForm::PaintMinuteTrend() {}
void TDynForm::PaintFlashChart() {}
long long TDynForm::RepaintLiveUpdate(int) {
  RepaintChart(true);
  return 0;
}
void TDynForm::DrawSplitterLine(int, int, int, int, int, int, int, int) {}
void TDynForm::DrawPointerTags(int, int, const char*, const char*, int, int) {}
void TDynForm::DrawCrosshairAndTags(int, int, const char*, const char*, int, int) {}
void TDynForm::EraseCrosshair() {}

}  // namespace zuvo::trend
