// The form class library's messages and events: the message a control's WndProc sees, the
// library's own notifications (CM_, and CN_ for those reflected to a child control), shift
// states, and the event types, with Handler to bind an object's method. Included by Control.h.
#pragma once

#include "platform/windows/WinUser.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

// ---- Messages of the library ------------------------------------------------------------------
// A message as a control's WndProc sees it; Result is what the window procedure returns.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  WORD WParamLo() const { return LOWORD(static_cast<DWORD_PTR>(WParam)); }
  WORD WParamHi() const { return HIWORD(static_cast<DWORD_PTR>(WParam)); }
  WORD LParamLo() const { return LOWORD(static_cast<DWORD_PTR>(LParam)); }
  WORD LParamHi() const { return HIWORD(static_cast<DWORD_PTR>(LParam)); }
};

// The library's own notifications, sent to controls with Perform.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = 0xB000;          // posted to a form (or cell) being activated
constexpr UINT CM_DEACTIVATE = 0xB001;
constexpr UINT CM_DIALOGKEY = 0xB005;         // to the form: wParam key, lParam key data; Result 1 = used
constexpr UINT CM_DIALOGCHAR = 0xB006;
constexpr UINT CM_FOCUSCHANGED = 0xB007;      // to the form's controls: lParam the newly focused control
constexpr UINT CM_VISIBLECHANGED = 0xB00B;    // wParam the new state
constexpr UINT CM_ENABLEDCHANGED = 0xB00C;
constexpr UINT CM_COLORCHANGED = 0xB00D;
constexpr UINT CM_FONTCHANGED = 0xB00E;
constexpr UINT CM_TEXTCHANGED = 0xB012;
constexpr UINT CM_MOUSEENTER = 0xB013;        // the pointer entered a control (also windowless)
constexpr UINT CM_MOUSELEAVE = 0xB014;
constexpr UINT CM_ENTER = 0xB01A;             // the control became the form's active control
constexpr UINT CM_EXIT = 0xB01B;
constexpr UINT CM_RELEASE = 0xB021;           // posted by TForm::Release
constexpr UINT CM_TABSTOPCHANGED = 0xB028;
constexpr UINT CM_CHANGED = 0xB037;
constexpr UINT CN_BASE = 0xBC00;              // notifications reflected to the control: CN_BASE + WM_xxx
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;   // from NMHDR::hwndFrom

// ---- Events ----------------------------------------------------------------------------------
class TObject {
 public:
  virtual ~TObject() = default;
};

enum TShiftStateBit { ssShift = 0, ssAlt = 1, ssCtrl = 2, ssLeft = 3, ssRight = 4, ssMiddle = 5, ssDouble = 6 };
class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateBit> bits) {
    for (auto b : bits) bits_ |= static_cast<std::uint8_t>(1u << b);
  }
  constexpr bool Contains(TShiftStateBit b) const { return (bits_ >> b) & 1u; }
  constexpr TShiftState& operator<<(TShiftStateBit b) { bits_ |= static_cast<std::uint8_t>(1u << b); return *this; }
  constexpr TShiftState& operator>>(TShiftStateBit b) { bits_ &= static_cast<std::uint8_t>(~(1u << b)); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const TShiftState&) const = default;

 private:
  std::uint8_t bits_ = 0;
};
// From the MK_ flags of a mouse message (Alt from the key state).
TShiftState KeysToShiftState(WPARAM keys);
// From the key state as the current key message left it (Shift, Alt, Ctrl).
TShiftState KeyboardShiftState();

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;   // Key 0 = consumed
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;                 // Key 0 = consumed

// A handler bound to an object's method: Handler(this, &TForm1::Button1Click).
template <class Object, class Result, class... Args>
std::function<Result(Args...)> Handler(Object* object, Result (Object::*method)(Args...)) {
  return [object, method](Args... args) -> Result { return (object->*method)(std::forward<Args>(args)...); };
}
