// The conditional-order wizard "下单精灵": price and spread triggers, the list of waiting
// orders with modify and delete, and the list of placed orders.
// UI thread only.
#pragma once

class TWinControl;

namespace zuvo::trading {

// Opens the wizard modally (the main window's 条件单 command).
void RunOrderWizard(TWinControl* owner);
// Refills the open wizard's list of waiting orders when it shows them (the engine calls it when
// an order fires); nothing when no wizard is open.
void RefillOpenDealForm();

}  // namespace zuvo::trading
