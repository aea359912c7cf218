#include "trading/RegisterTrading.h"

namespace zuvo::trading {

// The engine and the windows register their makers here as they land.
void RegisterTrading() {}

}  // namespace zuvo::trading
