// Painting of controls: a windowed control's paint with its windowless children painted over
// it, the paint scope and the control canvas, and the painted controls (TCustomControl with a
// window, TGraphicControl without).
#include "platform/forms/Control.h"

#include "platform/forms/internal/Control.h"

#include <algorithm>
#include <vector>

using namespace zuvo::platform::forms;

// ---- Painting of windowed controls ------------------------------------------------------------

// Paints the window's own part (nothing for a plain windowed control), then the windowless
// children. A context in wParam is painted into as it is.
void TWinControl::PaintMessage(TMessage& message) {
  bool hasWindowless = std::any_of(controls_.begin(), controls_.end(),
                                   [](TControl* c) { return dynamic_cast<TWinControl*>(c) == nullptr; });
  if (message.WParam != 0) {
    DefaultHandler(message);
    PaintControls(reinterpret_cast<HDC>(message.WParam));
    return;
  }
  if (DefWndProc != DefWindowProcA || !hasWindowless) {
    DefaultHandler(message);
    if (hasWindowless && handle_ != nullptr) {
      HDC dc = GetDC(handle_);
      PaintControls(dc);
      ReleaseDC(handle_, dc);
    }
    return;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(handle_, &ps);
  if (dc == nullptr) return;
  struct End {
    HWND window;
    PAINTSTRUCT* ps;
    ~End() { EndPaint(window, ps); }
  } end{handle_, &ps};
  PaintControls(dc);
  message.Result = 0;
}

void TWinControl::PaintControls(HDC dc) {
  if (dc == nullptr) return;
  RECT clip{};
  bool hasClip = GetClipBox(dc, &clip) != 0;
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (!Holds(c) || !c->visible_ || dynamic_cast<TWinControl*>(c) != nullptr) continue;
    TRect bounds = c->BoundsRect();
    RECT common{};
    if (bounds.Width() <= 0 || bounds.Height() <= 0) continue;
    if (hasClip && !IntersectRect(&common, &clip, &bounds)) continue;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    OffsetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
    struct Restore {
      HDC dc;
      int saved;
      ~Restore() { RestoreDC(dc, saved); }
    } restore{dc, saved};
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
}

// ---- TCustomControl -------------------------------------------------------------------------

void TControlCanvas::CreateHandle() {
  HWND window = control_->Handle();
  if (window == nullptr) return;
  own_ = GetDC(window);
  ownWindow_ = window;
  Font()->Assign(*control_->Font());
  SetHandle(own_);
}

void TControlCanvas::FreeHandle() {
  if (own_ == nullptr) return;
  if (dc_ == own_) SetHandle(nullptr);
  ReleaseDC(ownWindow_, own_);
  own_ = nullptr;
  ownWindow_ = nullptr;
}

TPaintScope::TPaintScope(HWND window, const TMessage& message) {
  dc_ = reinterpret_cast<HDC>(message.WParam);
  if (dc_ == nullptr && window != nullptr) {
    dc_ = BeginPaint(window, &paint_);
    if (dc_ != nullptr) began_ = window;
  }
}

TPaintScope::~TPaintScope() {
  if (began_ != nullptr) EndPaint(began_, &paint_);
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() { canvas_.FreeHandle(); }

void TCustomControl::DestroyWnd() {
  canvas_.FreeHandle();
  TWinControl::DestroyWnd();
}

void TCustomControl::Dispatch(TMessage& message) {
  if (message.Msg != WM_PAINT) {
    TWinControl::Dispatch(message);
    return;
  }
  TPaintScope scope(handle_, message);
  HDC dc = scope.Dc();
  if (dc == nullptr) return;
  // Taken back from the canvas before the scope ends the paint.
  struct Release {
    TCanvas& canvas;
    ~Release() { canvas.SetHandle(nullptr); }
  } release{canvas_};
  canvas_.FreeHandle();
  canvas_.Font()->Assign(font_);
  canvas_.SetHandle(dc);
  Paint();
  canvas_.SetHandle(nullptr);
  if (!Gone(this)) PaintControls(dc);
  message.Result = 0;
}

// ---- TGraphicControl ------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() { canvas_.SetHandle(nullptr); }

void TGraphicControl::Dispatch(TMessage& message) {
  if (message.Msg != WM_PAINT) {
    TControl::Dispatch(message);
    return;
  }
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  if (dc == nullptr) return;
  struct Release {
    TCanvas& canvas;
    ~Release() { canvas.SetHandle(nullptr); }
  } release{canvas_};
  canvas_.Font()->Assign(font_);
  canvas_.SetHandle(dc);
  SetParentPaintDc(dc);
  Paint();
  SetParentPaintDc(nullptr);
  message.Result = 0;
}
