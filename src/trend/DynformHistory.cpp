// The trend view's history recall: several trading days side by side, or one past day.
#include "trend/Dynform.h"

namespace zuvo::trend {

void TDynForm::BuildHistoryMenu() {}
void TDynForm::HistoryRecall(TObject*) {}
void TDynForm::HistoryKey(bool) {}
void TDynForm::ShowHistoryDay(std::uint32_t) {}

}  // namespace zuvo::trend
