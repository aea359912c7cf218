// The form units' hidden utility window, which carries the timers, the posted releases of forms
// and the clearing of the application's hint, and the timers on it.
#include "platform/forms/Form.h"

#include "platform/forms/internal/Form.h"

#include <cstdint>
#include <map>
#include <unordered_map>

namespace zuvo::platform::forms {

// ---- Live forms and the utility window --------------------------------------------------

// Forms alive now, by serial: a posted CM_RELEASE names its form by serial, so a form freed by
// other means before the message arrives (and another made at its address) is never touched.
std::map<std::uint64_t, TForm*>& LiveForms() {
  static std::map<std::uint64_t, TForm*> forms;
  return forms;
}

namespace {

// Running timers of the utility window by id.
std::unordered_map<UINT_PTR, TTimer*>& Timers() {
  static std::unordered_map<UINT_PTR, TTimer*> timers;
  return timers;
}

LRESULT UtilityWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto it = Timers().find(static_cast<UINT_PTR>(wParam));
    if (it == Timers().end()) return 0;
    TTimer* timer = it->second;
    try {
      timer->Timer();
    } catch (const std::exception& e) {
      Application->HandleException(timer, e);
    }
    return 0;
  }
  if (message == CM_RELEASE) {
    auto& forms = LiveForms();
    if (auto it = forms.find(static_cast<std::uint64_t>(lParam)); it != forms.end()) {
      try {
        TComponent::Free(it->second);
      } catch (const std::exception& e) {
        Application->HandleException(nullptr, e);
      }
    }
    return 0;
  }
  if (message == kClearHintMessage) {
    FormInternals::ClearHint(static_cast<unsigned>(wParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// A hidden window of the form unit: it carries the timers and the posted releases, so neither
// depends on a form's window staying the same.
HWND UtilityWindow() {
  static HWND window = nullptr;
  if (window != nullptr && IsWindow(window)) return window;
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = UtilityWindowProc;
    wc.lpszClassName = "TFormUtilityWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TFormUtilityWindow", "", WS_POPUP, 0, 0, 0,
                           0, nullptr, nullptr, nullptr, nullptr);
  return window;
}

}  // namespace zuvo::platform::forms

using namespace zuvo::platform::forms;

// ---- TTimer ---------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) { UpdateTimer(); }

TTimer::~TTimer() {
  if (id_ != 0) {
    KillTimer(UtilityWindow(), id_);
    Timers().erase(id_);
    id_ = 0;
  }
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(UINT milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (id_ != 0) {
    KillTimer(UtilityWindow(), id_);
    Timers().erase(id_);
    id_ = 0;
  }
  if (!enabled_ || interval_ == 0 || Destroying()) return;
  HWND utility = UtilityWindow();
  if (utility == nullptr) return;
  static UINT_PTR nextId = 0;
  const UINT_PTR id = ++nextId;
  if (SetTimer(utility, id, interval_, nullptr) == 0) return;
  id_ = id;
  Timers()[id] = this;
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}
