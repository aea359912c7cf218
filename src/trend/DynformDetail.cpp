// The trend view's trade detail page: every trade of the day with its nature.
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::DrawGrid1DrawCell(TObject*, int, int, TRect, TGridDrawState) {}

}  // namespace zuvo::trend
