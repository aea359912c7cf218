#include "trading/Consign.h"

namespace zuvo::trading {

OrderHandOff RunWindowAutomation(const HandOffOwner&, const char*, int, int, int, double) {
  return OrderHandOff::kNotSent;
}

}  // namespace zuvo::trading
