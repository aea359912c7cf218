// The trend view's price-volume distribution page.
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::DrawGrid2DrawCell(TObject*, int, int, TRect, TGridDrawState) {}

}  // namespace zuvo::trend
