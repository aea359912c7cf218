// How a windowed control handles its messages: mouse messages routed to the windowless child
// under the pointer, the messages turned into the control's handlers, notifications reflected
// to the child control they came from, the cursor, and the default processing.
#include "platform/forms/Control.h"

#include "platform/forms/Form.h"
#include "platform/forms/internal/Control.h"

#include <algorithm>

using namespace zuvo::platform::forms;

namespace {

LPARAM PackPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

}  // namespace

// ---- Messages of windowed controls ----------------------------------------------------------

void TWinControl::WndProc(TMessage& message) {
  if (IsMouseMessage(message.Msg)) {
    if (message.Msg == WM_MOUSEMOVE && !mouseInside_ && handle_ != nullptr) {
      // The pointer came in: ask to be told when it leaves.
      mouseInside_ = true;
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, handle_, 0};
      TrackMouseEvent(&track);
      Perform(CM_MOUSEENTER);
      if (Gone(this)) return;
    }
    if (RouteMouseToChild(message)) return;
  }
  Dispatch(message);
}

// A mouse message over a windowless child (or while a button pressed on one is held) goes to
// that child in its own coordinates. True when it went there.
bool TWinControl::RouteMouseToChild(TMessage& message) {
  TPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
  TControl* target = captureControl_;
  if (target == nullptr) {
    TControl* under = ControlAtPos(point);
    if (under != nullptr && dynamic_cast<TWinControl*>(under) == nullptr) target = under;
  }
  if (message.Msg == WM_MOUSEMOVE) {
    SetMouseControl(target);
    if (target != nullptr && target->parent_ != this) return false;   // left during the notifications
  }
  if (target == nullptr || Gone(this)) return false;
  const UINT msg = message.Msg;
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
      msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) {
    captureControl_ = target;
  } else if ((msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) &&
             (message.WParam & kButtonKeys) == 0) {
    captureControl_ = nullptr;
  }
  if (msg == WM_MOUSEMOVE) Application->HintMouseMessage(target);
  message.Result = target->Perform(msg, message.WParam, PackPoint(point.x - target->left_, point.y - target->top_));
  return true;
}

// The windowless child under the pointer changed: leave the old, enter the new.
void TWinControl::SetMouseControl(TControl* control) {
  if (control == mouseControl_) return;
  TControl* old = mouseControl_;
  mouseControl_ = control;
  if (old != nullptr) {
    old->mouseInside_ = false;
    old->Perform(CM_MOUSELEAVE);
  }
  if (control != nullptr && mouseControl_ == control) {
    control->mouseInside_ = true;
    control->Perform(CM_MOUSEENTER);
  }
}

void TWinControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PAINT:
      PaintMessage(message);
      return;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_NOTIFY: {
      // Notifications of a child control of this library go back to it (CN_BASE + message),
      // so each control handles its own; the others get the default handling.
      HWND from = nullptr;
      if (message.Msg == WM_DRAWITEM) {
        if (message.LParam != 0) from = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)->hwndItem;
      } else if (message.Msg == WM_NOTIFY) {
        if (message.LParam != 0) from = reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom;
      } else {
        from = reinterpret_cast<HWND>(message.LParam);
      }
      TWinControl* child = from != nullptr && from != handle_ ? FromHandle(from) : nullptr;
      if (child != nullptr) {
        message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
        return;
      }
      DefaultHandler(message);
      return;
    }
    case WM_ERASEBKGND: {
      // A control built on a window class of its own (an edit, a combo box...) leaves the
      // background to that class, which paints it (or shows a widget there).
      if (DefWndProc != DefWindowProcA) {
        DefaultHandler(message);
        return;
      }
      HDC dc = reinterpret_cast<HDC>(message.WParam);
      RECT client{0, 0, ClientWidth(), ClientHeight()};
      HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
      FillRect(dc, &client, brush);
      DeleteObject(brush);
      message.Result = 1;
      return;
    }
    case WM_SIZE:
      DefaultHandler(message);
      if (message.WParam != SIZE_MINIMIZED) FollowWindow();
      return;
    case WM_MOVE:
      DefaultHandler(message);
      FollowWindow(false);
      return;
    case WM_SETTEXT:
      DefaultHandler(message);
      caption_ = message.LParam != 0 ? reinterpret_cast<const char*>(message.LParam) : "";
      return;
    case WM_SETFOCUS:
      DefaultHandler(message);
      if (TForm* form = GetParentForm(this); form != nullptr && form != this && !form->Destroying()) {
        form->FocusChanged(this);
      }
      return;
    case WM_SETCURSOR:
      SetCursorMessage(message);
      return;
    case WM_MOUSELEAVE:
      DefaultHandler(message);
      mouseInside_ = false;
      SetMouseControl(nullptr);
      if (Gone(this)) return;
      Perform(CM_MOUSELEAVE);
      // The hint clears after the messages now queued: the move into the window the pointer went
      // to is queued just behind this leave, and a control there puts its own hint up first, so
      // the hint does not blink empty between two controls. Any other window (one outside the
      // class library, or none of ours) says nothing of hints: the hint goes.
      if (!Gone(this)) Application->HintMouseMessage(nullptr);
      return;
    case WM_CAPTURECHANGED:
      DefaultHandler(message);
      if (reinterpret_cast<HWND>(message.LParam) != handle_ && !inButtonUp_) {
        // Capture taken away while a button was held: no click follows. A class that lets the
        // capture go as it handles the release itself (an edit) ends the press normally.
        mouseCaptured_ = false;
        if (captureControl_ != nullptr) captureControl_->mouseCaptured_ = false;
        captureControl_ = nullptr;
      }
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      HandleKey(message);
      return;
    case WM_SYSCHAR: {
      // Alt+letter: the accelerator of a control of the form (a label's, a button's).
      TControl* top = this;
      if (TForm* form = GetParentForm(this)) {
        top = form;
      } else {
        while (top->parent_ != nullptr) top = top->parent_;
      }
      if (message.WParam != 0 && BroadcastDialogChar(static_cast<TWinControl*>(top), static_cast<WORD>(message.WParam))) {
        message.Result = 0;
        return;
      }
      DefaultHandler(message);
      return;
    }
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case WM_DESTROY:
      mouseInside_ = false;
      mouseControl_ = nullptr;
      captureControl_ = nullptr;
      DefaultHandler(message);
      return;
    default:
      break;
  }
  if (IsMouseMessage(message.Msg)) {
    const bool buttonUp = message.Msg == WM_LBUTTONUP;
    if (buttonUp) inButtonUp_ = true;
    DefaultHandler(message);
    // The default handling may have clicked a control whose handler freed it.
    if (Gone(this)) return;
    if (buttonUp) inButtonUp_ = false;
    LRESULT result = message.Result;
    if (message.Msg == WM_MOUSEMOVE) {
      SetMouseControl(nullptr);
      if (Gone(this)) return;
      Application->HintMouseMessage(this);
      if (Gone(this)) return;
    }
    MouseMessage(message);
    message.Result = result;
    return;
  }
  DefaultHandler(message);
}

void TWinControl::InheritWindowClass(const char* className) {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, className, &wc) && wc.lpfnWndProc != nullptr) DefWndProc = wc.lpfnWndProc;
}

void TWinControl::DefaultHandler(TMessage& message) {
  message.Result = handle_ != nullptr
                       ? CallWindowProcA(DefWndProc, handle_, message.Msg, message.WParam, message.LParam)
                       : 0;
}

// The screen's cursor while it is not the default. Else the parent decides first, and the
// cursor of the control under the pointer (a windowless child's, or this one's) stands in for
// the class cursor; the default cursor falls to default handling (parent, then class cursor).
void TWinControl::SetCursorMessage(TMessage& message) {
  if (message.LParamLo() == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == handle_) {
    if (Screen->Cursor() != crDefault) {
      ::SetCursor(Screen->Cursors(Screen->Cursor()));
      message.Result = TRUE;
      return;
    }
    TCursor cursor = cursor_;
    POINT screen{};
    if (GetCursorPos(&screen)) {
      TPoint point = ScreenToClient(TPoint(screen));
      TControl* under = captureControl_ != nullptr ? captureControl_ : ControlAtPos(point);
      if (under != nullptr && dynamic_cast<TWinControl*>(under) == nullptr && under->cursor_ != crDefault) {
        cursor = under->cursor_;
      }
    }
    if (cursor != crDefault) {
      HWND parent = (GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) != 0 ? GetParent(handle_) : nullptr;
      if (parent != nullptr) {
        if (LRESULT answer = SendMessageA(parent, WM_SETCURSOR, message.WParam, message.LParam); answer != 0) {
          message.Result = answer;
          return;
        }
      }
      ::SetCursor(Screen->Cursors(cursor));
      message.Result = TRUE;
      return;
    }
  }
  DefaultHandler(message);
}
