#include "trading/RegisterTrading.h"

#include "trading/Alarm.h"

namespace zuvo::trading {

// The engine and the windows register their makers here as they land.
void RegisterTrading() {
  RegisterAlarmEngine();
}

}  // namespace zuvo::trading
