// The order-program list "下单程序" ([CONSIGN] Name0..3 and Exe0..3 of "..\CFG\TRADING.INI"):
// new, modify and delete, each written at once, after which the main window rebuilds its
// trading menu.
// UI thread only.
#pragma once

class TWinControl;

namespace zuvo::trading {

// Opens the dialog modally (the main window's 交易设置).
void RunEditConsignDialog(TWinControl* owner);

}  // namespace zuvo::trading
