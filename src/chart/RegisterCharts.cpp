#include "chart/RegisterCharts.h"

#include "chart/Techfm.h"
#include "shell/ViewFactory.h"

namespace zuvo::chart {

// The K-line chart takes kind 4098 over from the shell's stand-in; the trend view registers its
// own kind from its folder.
void RegisterCharts() { RegisterViewFactory(VIEW_KLINE, &MakeKLineView); }

}  // namespace zuvo::chart
