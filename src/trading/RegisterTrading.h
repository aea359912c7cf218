// Hands the alarm engine, its windows, the triggered-order dialog, the alarm editor and the order
// hand-off to the shell. Called once at start-up, before the main window is created; a shell
// without it has no alarms and sends no orders.
#pragma once

namespace zuvo::trading {
void RegisterTrading();
}  // namespace zuvo::trading
