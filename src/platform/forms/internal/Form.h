// Platform-internal: what the form units share: a form's life record, the access of the modal
// runners and the utility window to private state, the live forms by serial, and the hidden
// utility window that carries the timers, the posted releases and the hint's clearing.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/forms/Form.h"

#include <cstdint>
#include <map>
#include <memory>

// What outlives a form: handlers that may free it are followed by a look at `alive`.
struct TFormLife {
  bool alive = true;
  std::uint64_t serial = 0;          // names the form in a posted CM_RELEASE
  TModalResult lastResult = mrNone;  // the modal result when the form was freed during its run
};

// Access of the modal runners and the utility window to private state.
struct FormInternals {
  static std::shared_ptr<TFormLife> Life(TForm& form) { return form.life_; }
  // The focus code's view of a form inside another (FormFocus.cpp).
  static TWinControl*& FocusedControl(TForm& form) { return form.focusedControl_; }
  static bool Holds(const TForm& form, const TControl* control) { return form.Holds(control); }
  static void ClearHint(unsigned generation) {
    TApplication* application = Application;
    if (generation == application->hintGeneration_) application->SetHint("");
  }
};

namespace zuvo::platform::forms {

// Forms alive now, by serial (FormUtilityWindow.cpp).
std::map<std::uint64_t, TForm*>& LiveForms();

// The utility window's own message: clear the application's hint (wParam the generation asked).
constexpr UINT kClearHintMessage = WM_USER + 1;

// The hidden window of the form units (FormUtilityWindow.cpp); null when it cannot be made.
HWND UtilityWindow();

}  // namespace zuvo::platform::forms
