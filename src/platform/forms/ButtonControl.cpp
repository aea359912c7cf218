// The windowed base of the button family, whose own window procedure plays the system's button:
// the pushed and focus states, the BM_ messages, clicks by mouse and Space, the click
// notification to the parent, and the paint with the parent's brush or its owner drawing.
#include "platform/forms/Button.h"

#include "platform/forms/internal/ButtonFaces.h"

using namespace zuvo::platform::forms;

namespace {

// The parent's colour questions, reflected to the control.
constexpr UINT kReflectedCtlColorBtn = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT kReflectedCtlColorStatic = CN_BASE + WM_CTLCOLORSTATIC;

}  // namespace

// ---- TButtonControl ---------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

TButtonControl::~TButtonControl() {
  canvas_.FreeHandle();
  if (brush_ != nullptr) DeleteObject(brush_);
}

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style = (params.Style & ~static_cast<DWORD>(BS_TYPEMASK)) | (initialStyle_ & BS_TYPEMASK);
}

void TButtonControl::CreateWnd() {
  TWinControl::CreateWnd();
  if (handle_ != nullptr) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
}

void TButtonControl::DestroyWnd() {
  canvas_.FreeHandle();
  if (handle_ != nullptr) {
    // A window made again keeps the button type it was given (owner drawing, say).
    initialStyle_ = static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)) & BS_TYPEMASK;
  }
  TWinControl::DestroyWnd();
  pushed_ = focused_ = mouseDown_ = spaceDown_ = false;
  fontHandle_ = nullptr;
}

DWORD TButtonControl::ButtonStyle() const {
  if (handle_ == nullptr) return initialStyle_ & BS_TYPEMASK;
  return static_cast<DWORD>(GetWindowLongPtrA(handle_, GWL_STYLE)) & BS_TYPEMASK;
}

HBRUSH TButtonControl::ColorBrush() {
  if (brush_ == nullptr || brushColor_ != Color()) {
    if (brush_ != nullptr) DeleteObject(brush_);
    brushColor_ = Color();
    brush_ = CreateSolidBrush(ColorToRGB(brushColor_));
  }
  return brush_;
}

void TButtonControl::InvalidateFace() {
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, FALSE);
}

void TButtonControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The click comes from the window procedure's notification, never from the generic mouse
  // handling: a press and release inside would otherwise click twice.
  mouseCaptured_ = false;
  TWinControl::MouseDown(button, shift, x, y);
}

void TButtonControl::WndProc(TMessage& message) { TWinControl::WndProc(message); }

void TButtonControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
      // The whole face is the window procedure's (below the class handlers).
      DefaultHandler(message);
      return;
    case CN_COMMAND:
      if (HIWORD(static_cast<DWORD_PTR>(message.WParam)) == BN_CLICKED) ButtonClicked();
      message.Result = 0;
      return;
    case kReflectedCtlColorBtn:
    case kReflectedCtlColorStatic: {
      HDC dc = reinterpret_cast<HDC>(message.WParam);
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      SetBkColor(dc, ColorToRGB(Color()));
      message.Result = reinterpret_cast<LRESULT>(ColorBrush());
      return;
    }
    case CM_FONTCHANGED:
      if (handle_ != nullptr) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 1);
      return;
    case CM_COLORCHANGED:
      InvalidateFace();
      return;
    case CM_ENABLEDCHANGED:
      if (!Enabled()) CancelPress();
      InvalidateFace();
      TWinControl::Dispatch(message);
      return;
    default:
      TWinControl::Dispatch(message);
      return;
  }
}

void TButtonControl::DefaultHandler(TMessage& message) {
  ButtonMessage(message);
}

// The button's own window procedure: what the system's button does for its messages.
void TButtonControl::ButtonMessage(TMessage& message) {
  const UINT msg = message.Msg;
  switch (msg) {
    case BM_GETSTATE:
      message.Result = static_cast<LRESULT>(CheckState()) | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0);
      return;
    case BM_SETSTATE:
      SetPushed(message.WParam != 0);
      message.Result = 0;
      return;
    case BM_GETCHECK:
      message.Result = static_cast<LRESULT>(CheckState());
      return;
    case BM_SETCHECK:
      if (ButtonKind() != Kind::Push) SetCheckState(message.WParam);
      message.Result = 0;
      return;
    case BM_CLICK:
      if (handle_ != nullptr && IsWindowEnabled(handle_)) NotifyClick();
      message.Result = 0;
      return;
    case BM_SETSTYLE: {
      const DWORD type = static_cast<DWORD>(message.WParam) & BS_TYPEMASK;
      if (handle_ != nullptr) {
        LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
        style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | static_cast<LONG_PTR>(type);
        SetWindowLongPtrA(handle_, GWL_STYLE, style);
      } else {
        initialStyle_ = type;
      }
      if (message.LParam != 0) InvalidateFace();
      message.Result = 0;
      return;
    }
    case WM_GETDLGCODE:
      switch (ButtonKind()) {
        case Kind::Push:
          message.Result = DLGC_BUTTON | (ButtonStyle() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
          break;
        case Kind::Radio: message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON; break;
        case Kind::Check: message.Result = DLGC_BUTTON; break;
      }
      return;
    case WM_SETFONT:
      fontHandle_ = reinterpret_cast<HFONT>(message.WParam);
      if (LOWORD(static_cast<DWORD_PTR>(message.LParam)) != 0) InvalidateFace();
      message.Result = 0;
      return;
    case WM_GETFONT:
      message.Result = reinterpret_cast<LRESULT>(fontHandle_);
      return;
    case WM_PAINT:
      PaintButton(message);
      return;
    case WM_ERASEBKGND:
      message.Result = 1;
      return;
    case WM_SETFOCUS:
      focused_ = true;
      InvalidateFace();
      break;
    case WM_KILLFOCUS:
      focused_ = false;
      CancelPress();
      InvalidateFace();
      break;
    case WM_ENABLE:
      if (message.WParam == 0) CancelPress();
      InvalidateFace();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (handle_ == nullptr) break;
      if (!focused_) ::SetFocus(handle_);
      if (handle_ == nullptr) return;   // the focus change took the window away
      SetCapture(handle_);
      mouseDown_ = true;
      SetPushed(true);
      message.Result = 0;
      return;
    case WM_MOUSEMOVE:
      if (mouseDown_) SetPushed(Inside(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam), width_, height_));
      break;
    case WM_LBUTTONUP: {
      if (!mouseDown_) break;
      mouseDown_ = false;
      const bool click = pushed_;
      SetPushed(spaceDown_);
      if (handle_ != nullptr && GetCapture() == handle_) ReleaseCapture();
      if (click) NotifyClick();
      message.Result = 0;
      return;
    }
    case WM_CAPTURECHANGED:
      if (mouseDown_ && reinterpret_cast<HWND>(message.LParam) != handle_) {
        // Taken away while held: no click follows.
        mouseDown_ = false;
        SetPushed(spaceDown_);
      }
      break;
    case WM_KEYDOWN:
      if (message.WParam == VK_SPACE) {
        if (!spaceDown_ && !mouseDown_) {
          spaceDown_ = true;
          SetPushed(true);
        }
        message.Result = 0;
        return;
      }
      break;
    case WM_KEYUP:
      if (message.WParam == VK_SPACE) {
        if (spaceDown_) {
          spaceDown_ = false;
          const bool click = pushed_ && !mouseDown_;
          SetPushed(mouseDown_ && pushed_);
          if (click) NotifyClick();
        }
        message.Result = 0;
        return;
      }
      break;
    default:
      break;
  }
  TWinControl::DefaultHandler(message);
}

void TButtonControl::NotifyClick() {
  if (handle_ == nullptr) return;
  HWND parent = GetParent(handle_);
  if (parent == nullptr) return;
  const WORD id = static_cast<WORD>(GetDlgCtrlID(handle_));
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(handle_));
}

void TButtonControl::SetPushed(bool pushed) {
  if (pushed == pushed_) return;
  pushed_ = pushed;
  InvalidateFace();
}

void TButtonControl::CancelPress() {
  if (mouseDown_ && handle_ != nullptr && GetCapture() == handle_) {
    mouseDown_ = false;
    ReleaseCapture();
  }
  mouseDown_ = false;
  spaceDown_ = false;
  SetPushed(false);
}

// Background from the parent's WM_CTLCOLORBTN brush, then the face: the class's Paint, or the
// parent's WM_DRAWITEM for an owner-drawn button.
void TButtonControl::PaintButton(TMessage& message) {
  TPaintScope scope(handle_, message);
  HDC dc = scope.Dc();
  message.Result = 0;
  if (dc == nullptr) return;
  // Taken back from the canvas before the scope ends the paint.
  struct Release {
    TCanvas& canvas;
    ~Release() { canvas.SetHandle(nullptr); }
  } release{canvas_};
  const RECT client{0, 0, ClientWidth(), ClientHeight()};
  HWND parent = handle_ != nullptr ? GetParent(handle_) : nullptr;
  HBRUSH brush = parent != nullptr
                     ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                                             reinterpret_cast<LPARAM>(handle_)))
                     : nullptr;
  if (brush == nullptr || GetObjectType(brush) != OBJ_BRUSH) brush = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &client, brush);
  if (ButtonStyle() == BS_OWNERDRAW) {
    if (parent == nullptr) return;
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(handle_));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (pushed_ ? ODS_SELECTED : 0) | (focused_ ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(handle_) ? 0 : ODS_DISABLED) |
                     (ButtonKind() != Kind::Push && CheckState() == BST_CHECKED ? ODS_CHECKED : 0);
    item.hwndItem = handle_;
    item.hDC = dc;
    item.rcItem = client;
    SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    return;
  }
  canvas_.FreeHandle();
  canvas_.Font()->Assign(font_);
  canvas_.SetHandle(dc);
  Paint();
}
