// Splitters: the bar dragged to resize the aligned control beside it.
#include "platform/forms/Panel.h"

#include "platform/forms/internal/Events.h"

#include "platform/drawing/Gdi.h"
#include "platform/drawing/Rect.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <vector>

using zuvo::platform::Raise;

namespace {

bool Holds(const TWinControl* parent, const TControl* control) {
  if (parent == nullptr) return false;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (parent->Controls(i) == control) return true;
  }
  return false;
}

}  // namespace

// ---- TSplitter --------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
  align_ = alLeft;
  cursor_ = crHSplit;
  SetBounds(0, 0, 3, 100);
}

TSplitter::~TSplitter() {
  if (lineVisible_) DrawLine();
  StopSizing();
}

void TSplitter::SetMinSize(int value) { minSize_ = std::max(1, value); }

void TSplitter::SetBeveled(bool value) {
  if (value == beveled_) return;
  beveled_ = value;
  Invalidate();
}

// A splitter's own cursor follows its axis; a cursor set to something else stays.
void TSplitter::FollowAlign() {
  if (cursor_ != crHSplit && cursor_ != crVSplit) return;
  cursor_ = align_ == alTop || align_ == alBottom ? crVSplit : crHSplit;
}

void TSplitter::SetAlign(TAlign align) {
  TGraphicControl::SetAlign(align);
  FollowAlign();
}

void TSplitter::SetBounds(int left, int top, int width, int height) {
  FollowAlign();
  TGraphicControl::SetBounds(left, top, width, height);
}

void TSplitter::Paint() {
  TCanvas* canvas = TGraphicControl::Canvas();
  TRect rect = ClientRect();
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (beveled_) Frame3D(canvas, rect, clBtnHighlight, clBtnShadow, 1);
}

TControl* TSplitter::FindControl() const {
  if (parent_ == nullptr) return nullptr;
  POINT p{left_, top_};
  switch (align_) {
    case alLeft: --p.x; break;
    case alRight: p.x += Width(); break;
    case alTop: --p.y; break;
    case alBottom: p.y += Height(); break;
    default: return nullptr;
  }
  const bool before = align_ == alLeft || align_ == alTop;
  for (int i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A neighbour dragged down to nothing is still found at its edge.
    if (r.Width() == 0) (before ? r.left : r.right) += before ? -1 : 1;
    if (r.Height() == 0) (before ? r.top : r.bottom) += before ? -1 : 1;
    if (PtInRect(&r, p)) return c;
  }
  return nullptr;
}

// The neighbour's size for a pointer at (x, y), held between MinSize and the most the other
// aligned controls leave, and the splitter's offset from its place for that size.
void TSplitter::CalcSplitSize(int x, int y, int& newSize, int& split) const {
  const int current = Horizontal() ? control_->Width() : control_->Height();
  const int moved = Horizontal() ? x - downPos_.x : y - downPos_.y;
  const bool before = align_ == alLeft || align_ == alTop;
  const int wanted = before ? current + moved : current - moved;
  newSize = std::max(minSize_, std::min(wanted, maxSize_));
  if (maxSize_ < minSize_) newSize = current;   // no room to move at all
  split = before ? newSize - current : current - newSize;
}

bool TSplitter::CanResize(int& newSize) {
  bool accept = true;
  Raise(OnCanResize, this, newSize, accept);
  return accept;
}

bool TSplitter::DoCanResize(int& newSize) {
  const bool accept = CanResize(newSize);
  if (accept && autoSnap_ && newSize <= minSize_) newSize = 0;
  return accept;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || control_ != nullptr || parent_ == nullptr) return;
  TControl* neighbour = FindControl();
  if (neighbour == nullptr) return;
  control_ = neighbour;
  downPos_ = TPoint(x, y);
  // What the parent's client area (inside its frame) leaves after the other aligned controls of
  // this axis, keeping MinSize for the rest.
  TRect client = parent_->ClientRect();
  parent_->AdjustClientRect(client);
  const bool horizontal = Horizontal();
  maxSize_ = (horizontal ? client.Width() : client.Height()) - minSize_;
  for (int i = 0; i < parent_->ControlCount(); ++i) {
    TControl* c = parent_->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  oldSize_ = horizontal ? control_->Width() : control_->Height();
  maxSize_ += oldSize_;
  CalcSplitSize(x, y, newSize_, split_);
  if (resizeStyle_ == rsLine || resizeStyle_ == rsPattern) {
    AllocateLineDcs();
    DrawLine();
  }
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (control_ == nullptr) return;
  if (!shift.Contains(ssLeft) || !Holds(parent_, control_)) {
    // The button went up elsewhere (the capture was taken), or the neighbour left: no resize.
    if (lineVisible_) DrawLine();
    StopSizing();
    return;
  }
  int newSize = 0;
  int split = 0;
  CalcSplitSize(x, y, newSize, split);
  if (!DoCanResize(newSize)) return;
  const int current = Horizontal() ? control_->Width() : control_->Height();
  split = align_ == alLeft || align_ == alTop ? newSize - current : current - newSize;
  const bool line = resizeStyle_ == rsLine || resizeStyle_ == rsPattern;
  if (line && lineVisible_) DrawLine();
  newSize_ = newSize;
  split_ = split;
  if (resizeStyle_ == rsUpdate) UpdateControlSize();
  if (line) DrawLine();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || control_ == nullptr) return;
  if (lineVisible_) DrawLine();
  if (Holds(parent_, control_)) UpdateControlSize();
  StopSizing();
}

void TSplitter::UpdateControlSize() {
  if (newSize_ == oldSize_ || control_ == nullptr) return;
  TControl* c = control_;
  switch (align_) {
    case alLeft: c->SetWidth(newSize_); break;
    case alTop: c->SetHeight(newSize_); break;
    case alRight: c->SetBounds(c->Left() + c->Width() - newSize_, c->Top(), newSize_, c->Height()); break;
    case alBottom: c->SetBounds(c->Left(), c->Top() + c->Height() - newSize_, c->Width(), newSize_); break;
    default: break;
  }
  oldSize_ = newSize_;
  split_ = 0;
  Update();
  Raise(OnMoved, this);
}

// Contexts of the parent's window and of the windowed descendants lying across the band the bar
// moves in: the screen shows each window's own image, so the feedback goes on every one it
// crosses.
void TSplitter::AllocateLineDcs() {
  HWND parentWindow = parent_->Handle();
  if (parentWindow == nullptr) return;
  if (HDC dc = GetDC(parentWindow)) lineTargets_.push_back({parentWindow, dc, {0, 0}});
  const TPoint origin = parent_->ClientOrigin();
  TRect band = parent_->ClientRect();
  if (Horizontal()) {
    band.top = top_;
    band.bottom = top_ + Height();
  } else {
    band.left = left_;
    band.right = left_ + Width();
  }
  std::vector<TWinControl*> pending{parent_};
  while (!pending.empty()) {
    TWinControl* container = pending.back();
    pending.pop_back();
    for (int i = 0; i < container->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(container->Controls(i));
      if (child == nullptr || !child->Visible() || !child->HandleAllocated()) continue;
      HWND window = child->Handle();
      const TPoint at = child->ClientOrigin();
      RECT client{};
      GetClientRect(window, &client);
      const POINT offset{at.x - origin.x, at.y - origin.y};
      RECT placed{offset.x, offset.y, offset.x + client.right, offset.y + client.bottom};
      RECT common{};
      if (!IntersectRect(&common, &placed, &band)) continue;
      if (HDC dc = GetDC(window)) lineTargets_.push_back({window, dc, offset});
      pending.push_back(child);
    }
  }
}

// The bar at its new place, inverted: drawn again, it is gone.
void TSplitter::DrawLine() {
  if (lineTargets_.empty()) return;
  lineVisible_ = !lineVisible_;
  int x = left_;
  int y = top_;
  if (Horizontal()) x += split_; else y += split_;
  for (const LineTarget& target : lineTargets_) {
    PatBlt(target.dc, x - target.offset.x, y - target.offset.y, Width(), Height(), DSTINVERT);
  }
}

void TSplitter::StopSizing() {
  for (const LineTarget& target : lineTargets_) ReleaseDC(target.window, target.dc);
  lineTargets_.clear();
  lineVisible_ = false;
  control_ = nullptr;
}
