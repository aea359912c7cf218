// The windows of windowed controls: the one window procedure of every class the library
// registers, the map from window to control, and making, re-making and destroying a control's
// window.
#include "platform/forms/Control.h"

#include "platform/forms/Form.h"
#include "platform/forms/internal/Control.h"

#include <set>
#include <string>
#include <unordered_map>

using namespace zuvo::platform::forms;

namespace {

// The windows of this library by handle. UI thread only, like the windows.
std::unordered_map<HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

}  // namespace

// ---- The shared window procedure ------------------------------------------------------------

namespace {
// The control whose CreateWindowExA is running (UI thread only, like every control).
TWinControl*& CreatingControl() {
  static TWinControl* creating = nullptr;
  return creating;
}
}  // namespace

LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& map = HandleMap();
  TWinControl* control = nullptr;
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    control = create != nullptr ? static_cast<TWinControl*>(create->lpCreateParams) : nullptr;
    if (control != nullptr) {
      map[window] = control;
      control->handle_ = window;
    }
    CreatingControl() = nullptr;
  } else if (auto it = map.find(window); it != map.end()) {
    control = it->second;
  } else if (CreatingControl() != nullptr) {
    // A top-level window is asked for its size bounds before WM_NCCREATE: the control being
    // made answers, so a form's handler bounds its first size too.
    control = CreatingControl();
    CreatingControl() = nullptr;
    map[window] = control;
    control->handle_ = window;
  }
  if (control == nullptr) return DefWindowProcA(window, message, wParam, lParam);

  TMessage m{message, wParam, lParam, 0};
  {
    ComponentBusy busy(control);
    try {
      control->WndProc(m);
    } catch (const std::exception& e) {
      Application->HandleException(Gone(control) ? nullptr : control, e);
    } catch (...) {
      Application->HandleException(Gone(control) ? nullptr : control, Exception("Unknown exception"));
    }
  }
  if (message == WM_NCDESTROY) {
    // The object may be gone (freed from its own message); the map knows whether it is not.
    if (auto it = map.find(window); it != map.end()) {
      if (it->second->handle_ == window) it->second->handle_ = nullptr;
      map.erase(it);
    }
  }
  return m.Result;
}

// ---- Making and destroying the window ------------------------------------------------------

HWND TWinControl::Handle() {
  if (handle_ == nullptr && !destroying_) {
    if (parent_ != nullptr) parent_->Handle();   // makes this window too when it makes its own
    if (handle_ == nullptr && (parent_ == nullptr || parent_->handle_ != nullptr)) CreateWnd();
  }
  return handle_;
}

void TWinControl::RecreateWnd() {
  if (handle_ == nullptr || destroying_) return;
  caption_ = Caption();
  DestroyWnd();
  CreateWnd();
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Caption = caption_;
  params.Style = parent_ != nullptr ? WS_CHILD | WS_CLIPSIBLINGS : WS_POPUP;
  params.Style |= WS_CLIPCHILDREN;
  if (visible_) params.Style |= WS_VISIBLE;
  if (!enabled_) params.Style |= WS_DISABLED;
  if (tabStop_) params.Style |= WS_TABSTOP;
  params.ExStyle = 0;
  params.X = left_;
  params.Y = top_;
  params.Width = width_;
  params.Height = height_;
  params.WndParent = parent_ != nullptr ? parent_->handle_ : nullptr;
  params.WinClassName = ClassName();
  params.ClassStyle = CS_DBLCLKS;
}

void TWinControl::CreateWnd() {
  if (handle_ != nullptr || destroying_) return;
  TCreateParams params;
  CreateParams(params);
  if (parent_ != nullptr && params.WndParent == nullptr) return;   // no parent window to sit in
  static std::set<std::string> registered;
  if (registered.count(params.WinClassName) == 0) {
    WNDCLASSA wc{};
    wc.style = params.ClassStyle;
    wc.lpfnWndProc = ControlWindowProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = params.WinClassName.c_str();
    // A class of that name already there (registered by someone else) is used as it is.
    RegisterClassA(&wc);
    registered.insert(params.WinClassName);
  }
  CreatingControl() = this;
  HWND window = CreateWindowExA(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                params.Style, params.X, params.Y, params.Width, params.Height,
                                params.WndParent, nullptr, nullptr, this);
  CreatingControl() = nullptr;
  if (window != nullptr && handle_ != window) {
    // The class of that name is someone else's: the window never reached this object.
    DestroyWindow(window);
    return;
  }
  if (window == nullptr) return;
  // The children's windows, bottom first, so that the window z-order follows the list.
  std::vector<TControl*> children = controls_;
  for (TControl* child : children) {
    if (!Holds(child)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(child)) w->CreateWnd();
  }
  if (handle_ != nullptr && !controls_.empty()) Realign();
}

void TWinControl::DestroyWnd() {
  if (handle_ == nullptr) return;
  caption_ = Caption();
  HWND window = handle_;
  DestroyWindow(window);
  // WM_NCDESTROY unbound it; a window already dead at this point is unbound here.
  if (handle_ == window) {
    HandleMap().erase(window);
    handle_ = nullptr;
  }
}

TWinControl* TWinControl::FromHandle(HWND window) {
  auto& map = HandleMap();
  auto it = map.find(window);
  return it == map.end() ? nullptr : it->second;
}
