#include "trend/RegisterTrend.h"

#include "shell/ViewFactory.h"
#include "trend/Dynform.h"

namespace zuvo::trend {

void RegisterTrendViews() { RegisterViewFactory(VIEW_TREND, &MakeTrendView); }

}  // namespace zuvo::trend
