// A windowed control's children: the list in z-order, the child under a point, inserting and
// removing children, their alignment in the client area, and the parent's colour and font
// passed down to them.
#include "platform/forms/Control.h"

#include "platform/forms/Form.h"
#include "platform/forms/internal/Control.h"

#include <algorithm>
#include <string>

using namespace zuvo::platform::forms;

// ---- Children -------------------------------------------------------------------------------

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return controls_[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c != nullptr; c = c->parent_) {
    if (c->parent_ == this) return true;
  }
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& point, bool allowDisabled) const {
  // Windowed children lie above the windowless ones; each kind topmost first.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      TControl* c = *it;
      bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
      if (windowed != (pass == 0)) continue;
      if (!c->visible_ || (!allowDisabled && !c->enabled_)) continue;
      if (point.x < c->left_ || point.y < c->top_ || point.x >= c->left_ + c->Width() ||
          point.y >= c->top_ + c->Height()) {
        continue;
      }
      if (c->HitTest(point.x - c->left_, point.y - c->top_)) return c;
    }
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
  auto* windowed = dynamic_cast<TWinControl*>(control);
  if (windowed != nullptr) tabList_.push_back(windowed);
  control->ParentChanged();
  if (windowed != nullptr) {
    // A window made before it had a parent was top-level: it is made again as a child.
    windowed->DestroyWnd();
    if (handle_ != nullptr) windowed->CreateWnd();
  } else {
    control->Invalidate();
  }
  if (control->align_ != alNone) Realign();
  ControlsChanged();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  // The form's active control is not left pointing at a control that leaves it.
  if (!destroying_) {
    if (TForm* form = GetParentForm(this); form != nullptr && !form->Destroying()) {
      TWinControl* active = form->ActiveControl();
      auto* windowed = dynamic_cast<TWinControl*>(control);
      if (active != nullptr && (active == control || (windowed != nullptr && windowed->ContainsControl(active)))) {
        form->SetActiveControl(nullptr);
      }
    }
  }
  it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  if (control->visible_ && dynamic_cast<TWinControl*>(control) == nullptr) control->Invalidate();
  controls_.erase(it);
  if (auto t = std::find(tabList_.begin(), tabList_.end(), control); t != tabList_.end()) tabList_.erase(t);
  if (mouseControl_ == control) mouseControl_ = nullptr;
  if (captureControl_ == control) captureControl_ = nullptr;
  if (aligningControl_ == control) aligningControl_ = nullptr;
  control->parent_ = nullptr;
  control->mouseCaptured_ = false;
  control->mouseInside_ = false;
  // A child window cannot outlive its place: it is made again when the control gets a parent.
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) windowed->DestroyWnd();
  if (control->align_ != alNone && !destroying_) Realign();
  if (!destroying_) ControlsChanged();
}

// ---- Alignment ------------------------------------------------------------------------------

void TWinControl::AlignControls(TControl*, TRect& rect) {
  // A rectangle that is already inverted holds nothing.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  std::vector<TControl*> children = controls_;
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : children) {
      if (!Holds(c) || c->align_ != kind || !c->visible_) continue;
      const int w = rect.right - rect.left;
      const int h = rect.bottom - rect.top;
      TRect place;
      switch (kind) {
        case alTop: {
          int height = std::clamp(c->explicitHeight_, 0, h);
          place = TRect(rect.left, rect.top, rect.right, rect.top + height);
          rect.top += height;
          break;
        }
        case alBottom: {
          int height = std::clamp(c->explicitHeight_, 0, h);
          place = TRect(rect.left, rect.bottom - height, rect.right, rect.bottom);
          rect.bottom -= height;
          break;
        }
        case alLeft: {
          int width = std::clamp(c->explicitWidth_, 0, w);
          place = TRect(rect.left, rect.top, rect.left + width, rect.bottom);
          rect.left += width;
          break;
        }
        case alRight: {
          int width = std::clamp(c->explicitWidth_, 0, w);
          place = TRect(rect.right - width, rect.top, rect.right, rect.bottom);
          rect.right -= width;
          break;
        }
        default:
          place = rect;
          break;
      }
      aligningControl_ = c;
      c->SetBounds(place.left, place.top, place.Width(), place.Height());
      aligningControl_ = nullptr;
      if (Gone(this)) return;
    }
  }
}

void TWinControl::Realign() {
  if (alignLevel_ > 0 || destroying_) return;
  if (std::none_of(controls_.begin(), controls_.end(), [](TControl* c) { return c->align_ != alNone; })) return;
  ComponentBusy busy(this);
  TRect rect = ClientRect();
  AdjustClientRect(rect);
  ++alignLevel_;
  AlignControls(nullptr, rect);
  --alignLevel_;
}

void TWinControl::ApplyFontAndColorToChildren() {
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (Holds(c)) c->ParentChanged();
    if (Gone(this)) return;
  }
}
