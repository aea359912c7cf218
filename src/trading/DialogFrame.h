// The frame every dialog of the trading folder shares: a fixed dialog border, centred on the
// screen, in the dialogs' 12-pixel Tahoma.
// UI thread only.
#pragma once

class TForm;

namespace zuvo::trading {

void SetUpDialogFrame(TForm& form);

}  // namespace zuvo::trading
