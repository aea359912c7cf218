#include "chart/RegisterCharts.h"

namespace zuvo::chart {

// No chart kind registers yet: the trend view and the K-line chart take over kinds 4097 and
// 4098 from the shell's stand-ins when they are built on the chart base.
void RegisterCharts() {}

}  // namespace zuvo::chart
