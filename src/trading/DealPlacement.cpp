#include "trading/DealPlacement.h"

namespace zuvo::trading {

// Placeholders until the placing lands: nothing is placed, sent or deleted.
PlaceResult PlaceDeal(std::uint32_t) { return PlaceResult::kRefused; }
int SendDueBatches(std::uint32_t) { return 0; }
bool DeleteDeal(std::uint32_t) { return false; }
bool PlacementRunning() { return false; }
DealHandOff SetDealHandOff(DealHandOff) { return nullptr; }

}  // namespace zuvo::trading
