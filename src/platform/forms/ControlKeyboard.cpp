// The keyboard of windowed controls: tab order and focus, the keys in the class library's order
// (the form's preview, dialog keys, the control's handlers, the default), and accelerators.
#include "platform/forms/Control.h"

#include "platform/forms/Form.h"
#include "platform/forms/internal/Control.h"
#include "platform/windows/internal/Window.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace zuvo::platform::forms;

namespace {

TWinControl* TopControl(TControl* control) {
  TWinControl* top = dynamic_cast<TWinControl*>(control);
  for (TWinControl* p = control->Parent(); p != nullptr; p = p->Parent()) top = p;
  return top;
}

}  // namespace

// ---- Accelerators ----------------------------------------------------------------------------

bool IsAccel(WORD key, const std::string& caption) {
  auto upper = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const auto c = static_cast<unsigned char>(caption[i]);
    if (c >= 0x81 && i + 1 < caption.size()) {   // a double-byte character: its second byte is no '&'
      ++i;
      continue;
    }
    if (c != '&' || i + 1 >= caption.size()) continue;
    const auto next = static_cast<unsigned char>(caption[i + 1]);
    if (next == '&') {   // "&&" is a plain "&"
      ++i;
      continue;
    }
    return next < 0x80 && upper(next) == upper(key);
  }
  return false;
}

bool BroadcastDialogChar(TWinControl* container, WORD key) {
  if (container == nullptr) return false;
  auto Holds = [](const TWinControl* parent, const TControl* control) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      if (parent->Controls(i) == control) return true;
    }
    return false;
  };
  std::vector<TControl*> children;
  for (int i = 0; i < container->ControlCount(); ++i) children.push_back(container->Controls(i));
  for (TControl* c : children) {
    if (!Holds(container, c)) continue;   // left (or freed) while an earlier one answered
    if (c->Perform(CM_DIALOGCHAR, key, 0) != 0) return true;
    if (!Holds(container, c)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && BroadcastDialogChar(w, key)) return true;
  }
  return false;
}

// ---- Tab order and focus ---------------------------------------------------------------------

int TWinControl::TabOrder() const {
  if (parent_ == nullptr) return -1;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (parent_ == nullptr) return;
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool value) {
  if (value == tabStop_) return;
  tabStop_ = value;
  if (handle_ != nullptr) {
    LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
    style = value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrA(handle_, GWL_STYLE, style);
  }
  Perform(CM_TABSTOPCHANGED);
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_ || !c->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ != nullptr && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  if (destroying_) return;
  TForm* form = GetParentForm(this);
  // Hidden or disabled, itself or a parent below the form: nothing.
  for (const TControl* c = this; c != nullptr && c != form; c = c->parent_) {
    if (!c->visible_ || !c->Enabled()) return;
  }
  if (form != nullptr && form != this) {
    if (!form->Enabled()) return;
    if (!form->Visible() || form->handle_ == nullptr || !IsWindowVisible(form->handle_)) {
      // Not shown yet: focused when the form is.
      form->SetActiveControl(this);
      return;
    }
  }
  // The keyboard goes from one window of the program to another only by an activation (the
  // trader's click, a window shown with it, the keyboard given back): a control of a window in
  // the background that asks for the focus (news arriving, a view made) while another window
  // takes the keys does not take them from it; it is its form's active control, focused when the
  // window is activated.
  if (handle_ != nullptr && form != nullptr) {
    const HWND root = GetAncestor(handle_, GA_ROOT);
    const HWND active = GetActiveWindow();
    if (active != nullptr && active != root && IsWindowVisible(active) && IsWindowEnabled(active) &&
        TWinControl::FromHandle(active) != nullptr) {
      form->SetActiveControl(this);
      return;
    }
  }
  if (handle_ != nullptr) ::SetFocus(handle_);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  const int count = static_cast<int>(list.size());
  if (count == 0) return nullptr;
  int start = -1;
  if (auto it = std::find(list.begin(), list.end(), current); it != list.end()) {
    start = static_cast<int>(it - list.begin());
  }
  if (start < 0) start = forward ? count - 1 : 0;
  int i = start;
  for (int step = 0; step < count; ++step) {
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if ((!checkTabStop || c->tabStop_) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop)) next->SetFocus();
}

// ---- Keys -----------------------------------------------------------------------------------

// Keys in the class library's order: a key cleared to 0 (by Application->OnMessage, the
// form's preview or a handler) stops everything after it.
void TWinControl::HandleKey(TMessage& message) {
  if (message.WParam == 0) return;
  const UINT msg = message.Msg;
  const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  const bool up = msg == WM_KEYUP || msg == WM_SYSKEYUP;
  if (msg == WM_CHAR) {
    char expected = droppedChar_;
    droppedChar_ = 0;
    if (expected != 0 && static_cast<char>(message.WParam) == expected) return;   // the dialog key's own character
  } else if (down) {
    droppedChar_ = 0;
  }
  const TShiftState shift = KeyboardShiftState();
  TForm* form = GetParentForm(this);

  // (1) The form sees its controls' keys first.
  if (form != nullptr && form != this && form->KeyPreview()) {
    if (down || up) {
      WORD key = static_cast<WORD>(message.WParam);
      if (down) form->PreviewKeyDown(key, shift); else form->PreviewKeyUp(key, shift);
      if (Gone(this) || key == 0) return;
      message.WParam = key;
    } else {
      char key = static_cast<char>(message.WParam);
      form->PreviewKeyPress(key);
      if (Gone(this) || key == 0) return;
      message.WParam = static_cast<unsigned char>(key);
    }
  }

  // (2) Dialog keys go to the form unless this control claims them.
  if (msg == WM_KEYDOWN) {
    const WORD key = static_cast<WORD>(message.WParam);
    LRESULT mask = 0;
    char character = 0;
    switch (key) {
      case VK_TAB: mask = DLGC_WANTTAB | DLGC_WANTALLKEYS; character = '\t'; break;
      case VK_RETURN: mask = DLGC_WANTALLKEYS; character = '\r'; break;
      case VK_ESCAPE: mask = DLGC_WANTALLKEYS; character = '\x1b'; break;
      case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS | DLGC_WANTALLKEYS; break;
      default: break;
    }
    if (mask != 0) {
      MSG pending{handle_, msg, message.WParam, message.LParam, 0, {0, 0}};
      LRESULT code = Perform(WM_GETDLGCODE, message.WParam, reinterpret_cast<LPARAM>(&pending));
      if (Gone(this)) return;
      if ((code & mask) == 0) {
        TWinControl* target = form != nullptr ? static_cast<TWinControl*>(form) : TopControl(this);
        droppedChar_ = character;
        // The dialog key may free this control (Esc closing its form): the busy mark keeps it
        // readable until this message returns.
        if (target != nullptr && target->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0) {
          // Used as a dialog key, the key is never translated: the hooks do not see its
          // character either (Tab must not reach the keyboard wizard after moving the focus).
          zuvo::platform::queue::DropCharactersOf(pending);
          message.Result = 0;
          return;
        }
        droppedChar_ = 0;
        if (Gone(this)) return;
      }
    }
  }

  // (3) The control's own handler.
  if (down || up) {
    WORD key = static_cast<WORD>(message.WParam);
    if (down) KeyDown(key, shift); else KeyUp(key, shift);
    if (Gone(this) || key == 0) return;
    message.WParam = key;
  } else {
    char key = static_cast<char>(message.WParam);
    KeyPress(key);
    if (Gone(this) || key == 0) return;
    message.WParam = static_cast<unsigned char>(key);
  }

  // (4) The window's default; Alt and its release first drive the form's menu bar.
  if ((msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_KEYUP) && form != nullptr &&
      form->MenuKey(msg, static_cast<WORD>(message.WParam))) {
    message.Result = 0;
    return;
  }
  if (Gone(this)) return;
  DefaultHandler(message);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) {
  Raise(OnKeyDown, this, key, shift);
}

void TWinControl::KeyUp(WORD& key, TShiftState shift) {
  Raise(OnKeyUp, this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  Raise(OnKeyPress, this, key);
}

void TWinControl::DoEnter() {
  Raise(OnEnter, this);
}

void TWinControl::DoExit() {
  Raise(OnExit, this);
}
