// A form's focus and dialog keys: the active control, the focus given on activation, OnEnter
// and OnExit as the focus moves between controls, and Tab, arrows in a radio group, Enter and
// Esc.
#include "platform/forms/Form.h"

#include "platform/forms/Button.h"
#include "platform/forms/internal/Form.h"
#include "platform/windows/internal/Window.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

LRESULT SendOrPerform(TWinControl* control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (control->HandleAllocated()) return SendMessageA(control->Handle(), message, wParam, lParam);
  return control->Perform(message, wParam, lParam);
}

// A control of `parent`, at any depth within its form, is a cancel button, shown or not.
bool HasCancelButton(const TWinControl& parent) {
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (const auto* button = dynamic_cast<const TButton*>(child); button != nullptr && button->Cancel()) return true;
    const auto* windowed = dynamic_cast<const TWinControl*>(child);
    if (windowed != nullptr && dynamic_cast<const TForm*>(child) == nullptr && HasCancelButton(*windowed)) return true;
  }
  return false;
}

bool IsAncestorOrSelf(const TControl* ancestor, const TControl* control) {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == ancestor) return true;
  }
  return false;
}

// OnExit and OnEnter as the focus of `form` moves from `old` to `target` (null: the form
// itself); false when a handler freed the form.
bool MoveFocusedControl(TForm& form, TWinControl* old, TWinControl* target) {
  auto life = FormInternals::Life(form);
  // A form inside this one that loses the focus loses it from the control inside it that had
  // it: the exit starts there (a view's search box ends its search when a click goes to another
  // cell), and that form holds no focused control any more.
  TWinControl* innermost = old;
  while (auto* inner = dynamic_cast<TForm*>(innermost)) {
    if (inner == &form || IsAncestorOrSelf(inner, target)) break;
    TWinControl*& held = FormInternals::FocusedControl(*inner);
    if (held == nullptr || held == inner || !FormInternals::Holds(*inner, held)) break;
    innermost = held;
    held = nullptr;
  }
  // Left: the old control and its containers that do not hold the new one, innermost first.
  std::vector<TWinControl*> exits;
  for (TWinControl* c = innermost; c != nullptr && c != &form && !IsAncestorOrSelf(c, target); c = c->Parent()) {
    exits.push_back(c);
  }
  // Entered: the new control's containers that did not hold the old one, outermost first.
  std::vector<TWinControl*> enters;
  for (TWinControl* c = target; c != nullptr && c != &form && !IsAncestorOrSelf(c, old); c = c->Parent()) {
    enters.insert(enters.begin(), c);
  }
  for (TWinControl* c : exits) {
    if (!FormInternals::Holds(form, c)) continue;
    c->Perform(CM_EXIT);
    if (!life->alive) return false;
  }
  for (TWinControl* c : enters) {
    if (!FormInternals::Holds(form, c)) continue;
    c->Perform(CM_ENTER);
    if (!life->alive) return false;
  }
  return true;
}

}  // namespace

// ---- Focus and keys -------------------------------------------------------------------------

// Whether the control is in the form, found by walking down from the form: the pointer kept
// may name a control already freed (one not owned by the form), so it is only compared.
bool TForm::Holds(const TControl* control) const {
  if (control == nullptr) return false;
  std::vector<const TWinControl*> pending{this};
  while (!pending.empty()) {
    const TWinControl* parent = pending.back();
    pending.pop_back();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* child = parent->Controls(i);
      if (child == control) return true;
      if (auto* windowed = dynamic_cast<const TWinControl*>(child)) pending.push_back(windowed);
    }
  }
  return false;
}

TWinControl* TForm::ActiveControl() const { return Holds(activeControl_) ? activeControl_ : nullptr; }

void TForm::SetActiveControl(TWinControl* control) {
  if (control != nullptr && (control == this || !ContainsControl(control))) return;
  activeControl_ = control;
  if (control != nullptr && Active() && Showing() && control->CanFocus() && !control->Focused()) control->SetFocus();
}

void TForm::SetWindowFocus() {
  if (handle_ == nullptr) return;
  TWinControl* target = activeControl_;
  if (target != nullptr && (!Holds(target) || !target->CanFocus())) target = nullptr;
  if (target == nullptr) target = FindNextControl(nullptr, true, true);
  if (target != nullptr && target->HandleAllocated()) {
    activeControl_ = target;
    if (!target->Focused()) ::SetFocus(target->Handle());
    return;
  }
  // No control to focus: the form takes the keys itself, unless they are inside it already.
  const HWND focus = GetFocus();
  if (focus == nullptr || (focus != handle_ && !IsChild(handle_, focus))) ::SetFocus(handle_);
}

void TForm::FocusChanged(TWinControl* control) {
  TWinControl* target = control == this ? nullptr : control;
  if (target != nullptr && !ContainsControl(target)) return;
  TWinControl* old = focusedControl_;
  if (old != nullptr && !Holds(old)) old = nullptr;
  if (target != nullptr) activeControl_ = target;
  if (old != target) {
    focusedControl_ = target;
    if (!MoveFocusedControl(*this, old, target)) return;
  }
  // A form inside another (a view in a cell) is that form's focused control in turn, also when
  // the focus is on the inner form itself and was there already as far as it knows: the outer
  // form's own focused control may be elsewhere (in another cell).
  if (parent_ != nullptr) {
    if (TForm* outer = GetParentForm(parent_)) outer->FocusChanged(this);
  }
}

bool TForm::DialogKey(WORD key, TShiftState shift) {
  switch (key) {
    case VK_TAB: {
      if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return false;
      TWinControl* current = ActiveControl();
      TWinControl* next = FindNextControl(current, !shift.Contains(ssShift), true);
      if (next == nullptr) return false;
      next->SetFocus();
      return true;
    }
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      TWinControl* focused = FromHandle(GetFocus());
      if (focused == nullptr || !ContainsControl(focused)) focused = ActiveControl();
      if (focused == nullptr) return false;
      if ((SendOrPerform(focused, WM_GETDLGCODE) & DLGC_RADIOBUTTON) == 0) return false;
      TWinControl* group = focused->Parent();
      std::vector<TWinControl*> all;
      group->GetTabOrderList(all);
      std::vector<TWinControl*> siblings;
      for (TWinControl* c : all) {
        if (c->Parent() == group) siblings.push_back(c);
      }
      const int count = static_cast<int>(siblings.size());
      const int at = static_cast<int>(std::find(siblings.begin(), siblings.end(), focused) - siblings.begin());
      const bool forward = key == VK_RIGHT || key == VK_DOWN;
      for (int step = 1; step < count; ++step) {
        TWinControl* c = siblings[static_cast<std::size_t>(forward ? (at + step) % count : (at - step + count) % count)];
        if (!c->CanFocus() || (SendOrPerform(c, WM_GETDLGCODE) & DLGC_RADIOBUTTON) == 0) continue;
        auto life = life_;
        c->SetFocus();
        if (life->alive) SendOrPerform(c, BM_CLICK);
        return true;
      }
      return false;
    }
    case VK_RETURN:
    case VK_ESCAPE: {
      // A form that waits for a click takes Return as nothing until it has had one.
      if (key == VK_RETURN && waitsForAClick_ && parent_ == nullptr) {
        zuvo::platform::win::WindowPtr w = zuvo::platform::win::Find(handle_);
        if (!w || !w->pressedSinceShown) return true;
      }
      // To every control, depth first, until one (a default or cancel button) takes it.
      auto life = life_;
      std::function<bool(TWinControl*)> broadcast = [&](TWinControl* parent) {
        std::vector<TControl*> children = parent->controls_;
        for (TControl* c : children) {
          if (!life->alive) return true;
          if (c->Parent() != parent) continue;
          if (c->Perform(CM_DIALOGKEY, key, 0) != 0) return true;
          auto* windowed = dynamic_cast<TWinControl*>(c);
          if (windowed != nullptr && dynamic_cast<TForm*>(c) == nullptr && broadcast(windowed)) return true;
        }
        return false;
      };
      if (broadcast(this)) return true;
      // A dialog without a cancel button closes with Esc as with its close box, nothing
      // applied, when it shows one.
      if (key == VK_ESCAPE && life->alive && parent_ == nullptr && borderStyle_ == bsDialog &&
          (borderIcons_ & (1u << biSystemMenu)) != 0 && handle_ != nullptr && !HasCancelButton(*this)) {
        SendMessageA(handle_, WM_CLOSE, 0, 0);
        return true;
      }
      return false;
    }
    default: return false;
  }
}
