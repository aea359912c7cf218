// The windowed control over its window: its life (the window destroyed and the children freed
// with it), and its bounds, client size, visibility, enabled state, caption and repainting kept
// on the window when there is one.
#include "platform/forms/Control.h"

#include "platform/forms/internal/Control.h"

#include <algorithm>
#include <string>

using namespace zuvo::platform::forms;

// ---- TWinControl --------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  destroying_ = true;
  // Only the base handling sees these last messages: the derived parts are gone.
  DestroyWnd();
  // A parent frees its children, last first.
  while (!controls_.empty()) {
    TControl* child = controls_.back();
    if (child->freeCalled_) {
      // Freed earlier but still handling a message: it only leaves.
      RemoveControl(child);
      continue;
    }
    Free(child);
    if (!controls_.empty() && controls_.back() == child) RemoveControl(child);
  }
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  // While the object is whole, so that overrides see WM_DESTROY.
  DestroyWnd();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  ComponentBusy busy(this);
  width = std::max(0, width);
  height = std::max(0, height);
  const bool aligning = parent_ != nullptr && parent_->aligningControl_ == this;
  if (!aligning) {
    explicitWidth_ = width;
    explicitHeight_ = height;
  }
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  if (handle_ != nullptr) {
    // WM_SIZE brings the client size (re-aligning and raising Resize); the window may also be
    // held to other sizes (WM_GETMINMAXINFO), or an override may have eaten WM_SIZE: the
    // fields follow the window.
    MoveWindow(handle_, left, top, width, height, TRUE);
    if (Gone(this)) return;
    FollowWindow();
  } else {
    SizeChanged(width, height);
  }
  if (Gone(this)) return;
  if (!aligning && parent_ != nullptr && align_ != alNone) parent_->Realign();
}

// The bounds are the window's rectangle (edges included) in the parent's client coordinates
// (on the screen for a top-level window); the client size is the window's client area.
void TWinControl::FollowWindow(bool size) {
  RECT r{};
  if (handle_ == nullptr || !GetWindowRect(handle_, &r)) return;
  POINT corner{r.left, r.top};
  if ((GetWindowLongPtrA(handle_, GWL_STYLE) & WS_CHILD) != 0) ::ScreenToClient(GetParent(handle_), &corner);
  left_ = corner.x;
  top_ = corner.y;
  if (size) SizeChanged(r.right - r.left, r.bottom - r.top);
}

int TWinControl::ClientWidth() const {
  RECT client{};
  return handle_ != nullptr && GetClientRect(handle_, &client) ? client.right : width_;
}

int TWinControl::ClientHeight() const {
  RECT client{};
  return handle_ != nullptr && GetClientRect(handle_, &client) ? client.bottom : height_;
}

// The size became this: the children are laid out again and Resize is raised.
void TWinControl::SizeChanged(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Realign();
  if (!Gone(this)) Resize();
}

void TWinControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  ComponentBusy busy(this);
  visible_ = visible;
  if (handle_ != nullptr) ShowWindow(handle_, visible ? (parent_ != nullptr ? SW_SHOW : SW_SHOWNOACTIVATE) : SW_HIDE);
  if (Gone(this)) return;
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0);
  if (!Gone(this) && parent_ != nullptr && align_ != alNone) parent_->Realign();
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  ComponentBusy busy(this);
  enabled_ = enabled;
  if (handle_ != nullptr) EnableWindow(handle_, enabled ? TRUE : FALSE);
  if (Gone(this)) return;
  Perform(CM_ENABLEDCHANGED);
  Invalidate();
}

std::string TWinControl::Caption() const {
  if (handle_ == nullptr) return caption_;
  int length = GetWindowTextLengthA(handle_);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(handle_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return text;
}

void TWinControl::SetCaption(const std::string& text) {
  if (text == Caption()) return;
  ComponentBusy busy(this);
  caption_ = text;
  if (handle_ != nullptr) SetWindowTextA(handle_, text.c_str());
  if (Gone(this)) return;
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

void TWinControl::Invalidate() {
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

void TWinControl::Update() {
  if (handle_ != nullptr) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

TPoint TWinControl::ClientOrigin() const {
  if (handle_ != nullptr) {
    POINT origin{0, 0};
    if (::ClientToScreen(handle_, &origin)) return TPoint(origin);
  }
  return TControl::ClientOrigin();
}
