// The control's own rules (bounds, visibility, colour and font, caption, z-order, Perform, its
// events and the mouse handling shared by windowed and windowless controls), shift states and
// the popup-menu hook. The other parts of the control units: Component.cpp, ControlWindows.cpp,
// WinControl.cpp, ControlChildren.cpp, ControlDispatch.cpp, ControlKeyboard.cpp, ControlPaint.cpp.
#include "platform/forms/Control.h"

#include "platform/forms/Menu.h"

#include "platform/forms/internal/Control.h"
#include "platform/forms/internal/WindowClasses.h"

#include <algorithm>
#include <string>

using namespace zuvo::platform::forms;

// ---- Shift state and the popup hook -------------------------------------------------------

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState shift;
  if (keys & MK_SHIFT) shift << ssShift;
  if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
  if (keys & MK_CONTROL) shift << ssCtrl;
  if (keys & MK_LBUTTON) shift << ssLeft;
  if (keys & MK_RBUTTON) shift << ssRight;
  if (keys & MK_MBUTTON) shift << ssMiddle;
  return shift;
}

TShiftState KeyboardShiftState() {
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift << ssShift;
  if (GetKeyState(VK_MENU) < 0) shift << ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) shift << ssCtrl;
  return shift;
}

namespace {

// Every control brings the wrapped controls' window classes: a window of them can be made by
// name (CreateWindowExA, a control inheriting "EDIT") from the start.
[[maybe_unused]] const bool wrappedClassesAdded = (zuvo::platform::win::AddWrappedWindowClasses(), true);

}  // namespace

namespace {

PopupMenuPresenter& Presenter() {
  static PopupMenuPresenter presenter = nullptr;
  return presenter;
}
}  // namespace

void SetPopupMenuPresenter(PopupMenuPresenter presenter) { Presenter() = presenter; }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (popupMenu_ == menu) return;
  if (popupMenu_ != nullptr) RemoveFreeNotification(popupMenu_);
  popupMenu_ = menu;
  if (menu != nullptr) FreeNotification(menu);
}

void TControl::Notification(TComponent* component, bool inserted) {
  TComponent::Notification(component, inserted);
  if (!inserted && component == popupMenu_) popupMenu_ = nullptr;
}

// ---- TControl -----------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = [this] {
    if (!adoptingFont_) parentFont_ = false;
    Perform(CM_FONTCHANGED);
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->ApplyFontAndColorToChildren();
    Invalidate();
  };
}

TControl::~TControl() {
  destroying_ = true;
  font_.OnChange = nullptr;
  if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
  if (auto* self = dynamic_cast<TWinControl*>(this); self != nullptr && parent != nullptr && self->ContainsControl(parent)) {
    throw EInvalidOperation("A control cannot be placed inside its own child");
  }
  if (parent_ != nullptr) parent_->RemoveControl(this);
  if (parent != nullptr) parent->InsertControl(this);
}

void TControl::InvalidateInParent(const TRect& rect) {
  if (parent_ == nullptr || parent_->handle_ == nullptr) return;
  InvalidateRect(parent_->handle_, &rect, TRUE);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  ComponentBusy busy(this);   // a handler freeing the control is deferred past this call
  width = std::max(0, width);
  height = std::max(0, height);
  const bool aligning = parent_ != nullptr && parent_->aligningControl_ == this;
  if (!aligning) {
    explicitWidth_ = width;
    explicitHeight_ = height;
  }
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  if (visible_) InvalidateInParent(BoundsRect());
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (visible_) InvalidateInParent(BoundsRect());
  if (!aligning && parent_ != nullptr && align_ != alNone) parent_->Realign();
  if (resized && !Gone(this)) Resize();
}

TPoint TControl::ClientOrigin() const {
  if (parent_ == nullptr) return TPoint(left_, top_);
  TPoint origin = parent_->ClientOrigin();
  return TPoint(origin.x + left_, origin.y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& point) const {
  TPoint origin = ClientOrigin();
  return TPoint(point.x + origin.x, point.y + origin.y);
}

TPoint TControl::ScreenToClient(const TPoint& point) const {
  TPoint origin = ClientOrigin();
  return TPoint(point.x - origin.x, point.y - origin.y);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  TAlign old = align_;
  align_ = align;
  if (old == alNone) {
    explicitWidth_ = width_;
    explicitHeight_ = height_;
  }
  if (parent_ != nullptr) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  ComponentBusy busy(this);   // a handler freeing the control is deferred past this call
  visible_ = visible;
  InvalidateInParent(BoundsRect());
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  if (!Gone(this) && parent_ != nullptr && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_ != nullptr) return parent_->Showing();
  auto* self = dynamic_cast<const TWinControl*>(this);
  return self != nullptr && self->handle_ != nullptr && IsWindowVisible(self->handle_);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  ComponentBusy busy(this);
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED);
  if (!Gone(this)) Invalidate();
}

void TControl::SetColor(TColor color) {
  parentColor_ = false;
  if (color == color_) return;
  ComponentBusy busy(this);
  color_ = color;
  Perform(CM_COLORCHANGED);
  if (Gone(this)) return;
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->ApplyFontAndColorToChildren();
  if (!Gone(this)) Invalidate();
}

void TControl::SetParentColor(bool value) {
  parentColor_ = value;
  if (value) ParentChanged();
}

void TControl::SetParentFont(bool value) {
  parentFont_ = value;
  if (value) ParentChanged();
}

void TControl::ParentChanged() {
  if (parent_ == nullptr) return;
  ComponentBusy busy(this);
  if (parentColor_ && color_ != parent_->color_) {
    color_ = parent_->color_;
    Perform(CM_COLORCHANGED);
    if (Gone(this)) return;
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->ApplyFontAndColorToChildren();
    if (Gone(this)) return;
    Invalidate();
  }
  if (parentFont_ && parent_ != nullptr) {
    adoptingFont_ = true;
    font_.Assign(*parent_->Font());
    adoptingFont_ = false;
  }
}

std::string TControl::Caption() const { return caption_; }

void TControl::SetCaption(const std::string& text) {
  if (text == caption_) return;
  ComponentBusy busy(this);
  caption_ = text;
  Perform(CM_TEXTCHANGED);
  if (!Gone(this)) Invalidate();
}

void TControl::SetCursor(TCursor cursor) { cursor_ = cursor; }

void TControl::Invalidate() {
  if (visible_) InvalidateInParent(BoundsRect());
}

void TControl::Update() {
  if (parent_ != nullptr) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

LRESULT TControl::Perform(UINT message, WPARAM wParam, LPARAM lParam) {
  TMessage m{message, wParam, lParam, 0};
  ComponentBusy busy(this);
  WndProc(m);
  return m.Result;
}

void TControl::BringToFront() { MoveInZOrder(true); }

void TControl::SendToBack() { MoveInZOrder(false); }

void TControl::MoveInZOrder(bool toFront) {
  auto* windowed = dynamic_cast<TWinControl*>(this);
  auto placeWindow = [&] {
    if (windowed != nullptr && windowed->handle_ != nullptr) {
      SetWindowPos(windowed->handle_, toFront ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  };
  if (parent_ == nullptr) {
    placeWindow();
    return;
  }
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.insert(toFront ? list.end() : list.begin(), this);
  placeWindow();
  Invalidate();
  if (align_ != alNone) parent_->Realign();
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    MouseMessage(message);
    return;
  }
  DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) { message.Result = 0; }

void TControl::Click() {
  Raise(OnClick, this);
}

void TControl::DblClick() {
  Raise(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  Raise(OnMouseDown, this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  Raise(OnMouseUp, this, button, shift, x, y);
}

void TControl::Resize() {
  Raise(OnResize, this);
}

HWND TControl::MouseWindow() const {
  if (auto* w = dynamic_cast<const TWinControl*>(this)) return w->handle_;
  return parent_ != nullptr ? parent_->handle_ : nullptr;
}

// The events of one mouse message. Every handler may free the control: after each one the
// handling stops when it did (the memory stays valid until the message returns).
void TControl::MouseMessage(TMessage& message) {
  const int x = GET_X_LPARAM(message.LParam);
  const int y = GET_Y_LPARAM(message.LParam);
  TShiftState shift = KeysToShiftState(message.WParam);
  auto press = [&](TMouseButton button, bool twice) {
    if (HWND window = MouseWindow(); window != nullptr && GetCapture() != window) SetCapture(window);
    if (twice) shift << ssDouble;
    if (button == mbLeft) {
      if (twice) {
        DblClick();
        if (Gone(this)) return;
      } else {
        mouseCaptured_ = true;
      }
    }
    MouseDown(button, shift, x, y);
  };
  auto release = [&](TMouseButton button) {
    bool clicked = button == mbLeft && mouseCaptured_;
    if (button == mbLeft) mouseCaptured_ = false;
    if ((message.WParam & kButtonKeys) == 0) {
      if (HWND window = MouseWindow(); window != nullptr && GetCapture() == window) ReleaseCapture();
    }
    bool inside = x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight();
    if (clicked && inside) {
      Click();
      if (Gone(this)) return;
    }
    MouseUp(button, shift, x, y);
    if (Gone(this)) return;
    if (button == mbRight && inside) {
      bool handled = false;
      if (OnContextPopup) OnContextPopup(this, TPoint(x, y), handled);
      if (Gone(this) || handled) return;
      if (popupMenu_ != nullptr && Presenter() != nullptr) {
        TPoint screen = ClientToScreen(TPoint(x, y));
        popupMenu_->SetPopupComponent(this);
        Presenter()(popupMenu_, screen.x, screen.y);
      }
    }
  };
  switch (message.Msg) {
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case WM_LBUTTONDOWN: press(mbLeft, false); break;
    case WM_LBUTTONDBLCLK: press(mbLeft, true); break;
    case WM_RBUTTONDOWN: press(mbRight, false); break;
    case WM_RBUTTONDBLCLK: press(mbRight, true); break;
    case WM_MBUTTONDOWN: press(mbMiddle, false); break;
    case WM_MBUTTONDBLCLK: press(mbMiddle, true); break;
    case WM_LBUTTONUP: release(mbLeft); break;
    case WM_RBUTTONUP: release(mbRight); break;
    case WM_MBUTTONUP: release(mbMiddle); break;
    default: break;
  }
}
