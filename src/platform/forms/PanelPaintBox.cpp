// Paint boxes, and the canvas of a windowless control they draw on.
#include "platform/forms/Panel.h"

#include "platform/forms/internal/Events.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

using zuvo::platform::Raise;

// ---- TPaintBox --------------------------------------------------------------------------------

void TGraphicControlCanvas::CreateHandle() {
  TWinControl* parent = control_->Parent();
  if (parent == nullptr) return;
  HWND window = parent->Handle();
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  const TRect bounds = control_->BoundsRect();
  SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
  IntersectClipRect(dc, 0, 0, bounds.Width(), bounds.Height());
  own_ = dc;
  ownWindow_ = window;
  ownBounds_ = bounds;
  Font()->Assign(*control_->Font());
  SetHandle(dc);
}

void TGraphicControlCanvas::FreeHandle() {
  if (own_ == nullptr) return;
  if (dc_ == own_) SetHandle(nullptr);
  ReleaseDC(ownWindow_, own_);
  own_ = nullptr;
  ownWindow_ = nullptr;
}

void TGraphicControlCanvas::SetPaintHandle(HDC dc) {
  FreeHandle();
  SetHandle(dc);
}

void TGraphicControlCanvas::Revalidate() {
  if (own_ == nullptr || dc_ != own_) return;
  TWinControl* parent = control_->Parent();
  const bool samePlace = parent != nullptr && parent->HandleAllocated() && parent->Handle() == ownWindow_ &&
                         IsWindow(ownWindow_) && control_->BoundsRect() == ownBounds_;
  if (!samePlace) FreeHandle();
}

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  parentColor_ = true;
}

TPaintBox::~TPaintBox() { boxCanvas_.FreeHandle(); }

TCanvas* TPaintBox::Canvas() {
  boxCanvas_.Revalidate();
  return &boxCanvas_;
}

void TPaintBox::SetBounds(int left, int top, int width, int height) {
  boxCanvas_.FreeHandle();
  TGraphicControl::SetBounds(left, top, width, height);
}

void TPaintBox::SetParent(TWinControl* parent) {
  boxCanvas_.FreeHandle();
  TGraphicControl::SetParent(parent);
}

void TPaintBox::SetParentPaintDc(HDC dc) {
  boxCanvas_.SetPaintHandle(dc);
  if (dc != nullptr) {
    boxCanvas_.Font()->Assign(font_);
    boxCanvas_.Brush()->SetColor(Color());
  }
}

void TPaintBox::Paint() { Raise(OnPaint, this); }

