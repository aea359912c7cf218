// Push buttons, check boxes and radio buttons of the form class library: the default and cancel
// buttons, the check box's states and the radio button's group. Their faces are in
// ButtonFaces.cpp, the window procedure under them in ButtonControl.cpp, the speed button in
// SpeedButton.cpp.
#include "platform/forms/Button.h"

#include <vector>

namespace {

// The window's controls inside `root`, depth first.
template <class Visit>
void ForEachControl(TWinControl* root, Visit visit) {
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    visit(c);
    if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && dynamic_cast<TForm*>(w) == nullptr) {
      ForEachControl(w, visit);
    }
  }
}

}  // namespace

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 75, 25);
  tabStop_ = true;
}

void TButton::CreateParams(TCreateParams& params) {
  initialStyle_ = (initialStyle_ & BS_TYPEMASK) == BS_OWNERDRAW ? BS_OWNERDRAW
                                                                 : (default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  TButtonControl::CreateParams(params);
}

void TButton::SetDefault(bool value) {
  default_ = value;
  if (handle_ == nullptr) return;
  // Every button of the form may change: the default one is active unless a button is focused.
  TWinControl* root = GetParentForm(this);
  if (root == nullptr) root = this;
  HWND focus = GetFocus();
  UpdateButtonStyle(focus);
  ForEachControl(root, [focus](TControl* c) {
    if (auto* b = dynamic_cast<TButton*>(c)) b->UpdateButtonStyle(focus);
  });
}

bool TButton::ActiveFor(HWND focus) const {
  if (handle_ != nullptr && focus == handle_) return true;
  if (focus != nullptr) {
    auto* focused = dynamic_cast<TButton*>(FromHandle(focus));
    if (focused != nullptr && focused != this && GetParentForm(focused) == GetParentForm(const_cast<TButton*>(this))) {
      return false;
    }
  }
  return default_;
}

bool TButton::ActiveDefault() const { return ActiveFor(GetFocus()); }

void TButton::UpdateButtonStyle(HWND focus) {
  if (handle_ == nullptr) return;
  if (ButtonStyle() == BS_OWNERDRAW) {
    // An owner-drawn button keeps its type: its drawer shows the default state itself.
    InvalidateFace();
    return;
  }
  const DWORD want = ActiveFor(focus) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (ButtonStyle() != want) SendMessageA(handle_, BM_SETSTYLE, want, 1);
}

void TButton::Click() {
  if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_DIALOGKEY: {
      const WPARAM key = message.WParam;
      if (((key == VK_RETURN && ActiveDefault()) || (key == VK_ESCAPE && cancel_)) && KeyboardShiftState().Empty() &&
          CanFocus()) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<WORD>(message.WParam), Caption()) && CanFocus()) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
      UpdateButtonStyle(focused != nullptr && focused->HandleAllocated() ? focused->Handle() : nullptr);
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      TButtonControl::Dispatch(message);
      // The form's default style moves to a focused button and back when the focus leaves.
      HWND focus = message.Msg == WM_SETFOCUS ? handle_ : reinterpret_cast<HWND>(message.WParam);
      TWinControl* root = GetParentForm(this);
      if (root == nullptr) root = this;
      UpdateButtonStyle(focus);
      ForEachControl(root, [this, focus](TControl* c) {
        if (auto* b = dynamic_cast<TButton*>(c); b != nullptr && b != this) b->UpdateButtonStyle(focus);
      });
      return;
    }
    default:
      break;
  }
  TButtonControl::Dispatch(message);
}

// ---- TCheckBox --------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
  tabStop_ = true;
  initialStyle_ = BS_3STATE;
}

void TCheckBox::SetState(TCheckBoxState value) {
  if (value == state_) return;
  state_ = value;
  InvalidateFace();
  Perform(CM_CHANGED);
  if (!ClicksDisabled()) Click();
}

WPARAM TCheckBox::CheckState() const {
  switch (state_) {
    case cbChecked: return BST_CHECKED;
    case cbGrayed: return BST_INDETERMINATE;
    default: return BST_UNCHECKED;
  }
}

void TCheckBox::SetCheckState(WPARAM state) {
  SetState(state == BST_CHECKED ? cbChecked : state == BST_INDETERMINATE ? cbGrayed : cbUnchecked);
}

void TCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(allowGrayed_ ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCheckBox::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  InvalidateFace();
}

void TCheckBox::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<WORD>(message.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) Toggle();
    message.Result = 1;
    return;
  }
  TButtonControl::Dispatch(message);
}

// ---- TRadioButton -----------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 113, 17);
  initialStyle_ = BS_RADIOBUTTON;
}

void TRadioButton::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // Only the checked button of a group is a tab stop; the notification goes out even when the
  // flag was already right, so that a face painted elsewhere is told of every check change.
  const bool tabStopChanges = tabStop_ != value;
  SetTabStop(value);
  if (!tabStopChanges) Perform(CM_TABSTOPCHANGED);
  InvalidateFace();
  if (value && parent_ != nullptr) {
    TWinControl* group = parent_;
    std::vector<TControl*> siblings;
    for (int i = 0; i < group->ControlCount(); ++i) siblings.push_back(group->Controls(i));
    for (TControl* c : siblings) {
      auto* radio = dynamic_cast<TRadioButton*>(c);
      if (radio != nullptr && radio != this && group->ContainsControl(radio) && radio->Parent() == group) {
        radio->SetChecked(false);
      }
    }
  }
  Perform(CM_CHANGED);
  if (value && !ClicksDisabled()) Click();
}

void TRadioButton::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  InvalidateFace();
}

void TRadioButton::Dispatch(TMessage& message) {
  if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<WORD>(message.WParam), Caption()) && CanFocus()) {
    SetFocus();
    if (Focused()) SetChecked(true);
    message.Result = 1;
    return;
  }
  TButtonControl::Dispatch(message);
}
