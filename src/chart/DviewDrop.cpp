// The chart views' instrument drop (placeholder until the drop lands).
#include "chart/DviewDrop.h"

#include "chart/Dview.h"

namespace zuvo::chart {

void ChartViewBase::ReceiveDroppedInstrument(std::uint32_t) {}

}  // namespace zuvo::chart
