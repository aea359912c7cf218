// Which indicator a click on a chart pane falls on.
#include "formula/IndexModel.h"

bool CZvIndex::HitTest(POINT, const RECT&, int, int, const PackedTime*, int, const ChartBar*, int, double, double,
                       double, double, bool) const {
  return false;
}
