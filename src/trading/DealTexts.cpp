#include "trading/DealTexts.h"

namespace zuvo::trading {

std::array<std::string, kDealGridColumns> DealRowTexts(const DealData&) { return {}; }

}  // namespace zuvo::trading
