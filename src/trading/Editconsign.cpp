#include "trading/Editconsign.h"

namespace zuvo::trading {

void RunEditConsignDialog(TWinControl*) {}

}  // namespace zuvo::trading
