// The frame every dialog of the trading folder shares: a fixed dialog border, centred on the
// screen, in the dialogs' 12-pixel Tahoma.
// UI thread only.
#pragma once

class TForm;

namespace zuvo::trading {

void SetUpDialogFrame(TForm& form);

// The dialogs' push buttons.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The caption of the dialogs' prompts.
constexpr const char* kPromptCaption = "提示";

}  // namespace zuvo::trading
