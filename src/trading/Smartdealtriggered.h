// The triggered conditional-order dialog "下单精灵": the orders whose condition held, for the
// user to place (double click or "下单") or delete; its one-second timer sends due batches.
// UI thread only.
#pragma once

#include "shell/Alarms.h"

namespace zuvo::trading {

// The shell's maker of the dialog (registered by RegisterTrading).
::TSmartDealTriggeredDlg* NewTriggeredOrderDialog(TComponent* owner);

}  // namespace zuvo::trading
