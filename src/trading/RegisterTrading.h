// Hands the alarm engine, its windows and the alarm editor to the shell, in place of the shell's
// stand-ins. Called once at start-up, before the main window is created.
#pragma once

namespace zuvo::trading {
void RegisterTrading();
}  // namespace zuvo::trading
