// The chart printout (placeholder until the printout lands).
#include "chart/Dview.h"

namespace zuvo::chart {

void ChartViewBase::ViewPrint() {}

}  // namespace zuvo::chart
