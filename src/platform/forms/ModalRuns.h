// The modal runs of forms as others need to know them: the window a user types into while one
// runs (a message box asked for without an owner goes over it; a window that pops up on its own
// keeps clear of it).
#pragma once

#include "platform/windows/WinUser.h"

#include <vector>

class TForm;

namespace zuvo::platform {

// The form of the innermost modal run that is still shown; null when none. UI thread.
TForm* InnermostModalForm();
// The shown windows of the modal runs going on, outermost first: for each run the top-level
// window it was opened from (but the main form's), then its form's. UI thread.
std::vector<HWND> ModalChain();

// `handler` is called each time a modal run ends with no other going on (null: none). UI thread.
void SetModalRunsEndedHandler(void (*handler)());

}  // namespace zuvo::platform
