#include "trading/DealPlacement.h"

namespace zuvo::trading {

bool PlacementRunning() { return false; }

}  // namespace zuvo::trading
