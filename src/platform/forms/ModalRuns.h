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

// Where the keyboard is when a modal run begins (a form's, or a standard dialog's), to be given
// back when it ends: the window active then and the control in it that had the keys. UI thread.
struct KeyboardPlace {
  HWND active = nullptr;
  HWND focus = nullptr;
};
KeyboardPlace KeyboardBeforeRun();
// After a run: `place`'s window active again, unless it is the run's own (`run`, null for none),
// and its control given the keys back, when it is still there, shown and enabled, so that keys
// reach it again without a click, its text, caret and selection as they were. UI thread.
void GiveKeyboardBack(const KeyboardPlace& place, HWND run);

// `handler` is called each time a modal run ends with no other going on (null: none). UI thread.
void SetModalRunsEndedHandler(void (*handler)());

}  // namespace zuvo::platform
