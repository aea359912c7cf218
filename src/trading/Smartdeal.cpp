#include "trading/Smartdeal.h"

namespace zuvo::trading {

void RunOrderWizard(TWinControl*) {}
void RefillOpenDealForm() {}

}  // namespace zuvo::trading
