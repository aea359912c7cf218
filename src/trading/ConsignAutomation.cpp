// Profile 7: the order is typed into the running program's order window "委托下单" with
// synthesised keys and clicks; the user completes it there. The user's own input is blocked
// meanwhile and unblocked on every way out. Every wait polls with Sleep(10) and lasts at most
// 5 s, all of them together at most 30 s; typing stops as soon as the order window is no
// longer in front, so keys never land in another window.
#include "trading/Consign.h"
#include "trading/EntrustLibrary.h"

#include "platform/desktop/Desktop.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/WinUser.h"

#include <cstdio>
#include <functional>

namespace zuvo::trading {

namespace {

constexpr DWORD kStepWaitMs = 5000;
constexpr DWORD kTotalWaitMs = 30000;
constexpr DWORD kPollMs = 10;
constexpr int kProgramCodeItem = 1446;
constexpr int kCodeItem = 1411;
constexpr int kNameItem = 1412;
constexpr const char* kOrderWindowLostText = "下单窗口不在最前，已停止输入，本笔委托未完成。  ";

// A key pressed and released: a key-down alone looks like a held key to the program, so that
// repeated digits would read as auto-repeat.
void PressKey(BYTE key) {
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
}

void ClickAt(int x, int y) {
  SetCursorPos(x, y);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// The waits of one automation share one budget.
class WaitBudget {
 public:
  WaitBudget() : start_(GetTickCount()) {}
  // Polls until `ready` holds or the step's time (or what is left of the whole) is up.
  bool Until(const std::function<bool()>& ready) {
    const DWORD stepStart = GetTickCount();
    for (;;) {
      if (ready()) return true;
      const DWORD now = GetTickCount();
      const DWORD spentTotal = now - start_;
      if (now - stepStart >= kStepWaitMs || spentTotal >= kTotalWaitMs) return false;
      Sleep(kPollMs);
    }
  }

 private:
  DWORD start_;
};

bool HasText(HWND window, int item) {
  char text[32] = {};
  SendMessageA(GetDlgItem(window, item), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text[0] != '\0';
}

// Types digits as digit keys and '.' as the number pad's decimal key; the rest is skipped.
// False when the order window left the front before a key.
template <class InFront>
bool TypeNumber(const char* text, const InFront& inFront) {
  for (const char* c = text; *c != '\0'; ++c) {
    BYTE key = 0;
    if (*c >= '0' && *c <= '9') key = static_cast<BYTE>(*c);
    if (*c == '.') key = VK_DECIMAL;
    if (key == 0) continue;
    if (!inFront()) return false;
    PressKey(key);
  }
  return true;
}

}  // namespace

OrderHandOff RunWindowAutomation(const HandOffOwner& owner, const char* code, int direction, int openClose, int lots,
                                 double price) {
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  if (TradeOrderWindow != nullptr && !IsWindow(TradeOrderWindow)) TradeOrderWindow = nullptr;
  if (TradeOrderWindow == nullptr) TradeOrderWindow = FindConsignWindow();
  const HWND program = TradeOrderWindow;
  if (program == nullptr) {
    // F12 starts the first configured trading program; the order waits for the user to retry.
    PostMessageA(owner.window, WM_KEYDOWN, VK_F12, 0);
    MessageBoxA(owner.window, kProgramStartedLaterText, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return OrderHandOff::kNotSent;
  }

  ScopedInputBlock block;
  WaitBudget waits;
  ShowWindow(program, SW_SHOW);
  ShowWindow(program, SW_RESTORE);
  BringWindowToTop(program);
  Sleep(100);
  HWND order = FindOrderWindow(program);
  if (order != nullptr) {
    RECT rect{};
    GetWindowRect(order, &rect);
    ClickAt(rect.left + 45, rect.top + 5);
  } else {
    // Open the order window through the program's own menus and keys.
    RECT rect{};
    GetWindowRect(program, &rect);
    ClickAt(rect.left + 15, rect.bottom - 15);
    ClickAt(rect.left + 15, rect.bottom - 15);
    const HWND item = GetDlgItem(program, kProgramCodeItem);
    const HWND following = item != nullptr ? GetWindow(item, GW_HWNDNEXT) : nullptr;
    PressKey(VK_F2);
    if (following != nullptr) waits.Until([following] { return IsWindowVisible(following) != FALSE; });
    ClickAt(rect.left + border + 29, rect.top + caption + 55);
    // Alt+6, Alt+5: Alt is held over both digits and released after them.
    keybd_event(VK_MENU, 0, 0, 0);
    PressKey('6');
    PressKey('5');
    keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
    PressKey(VK_TAB);
    PressKey(VK_LEFT);
    ClickAt(rect.left + border + 24, rect.top + caption + 251);
    ClickAt(rect.left + border + 24, rect.top + caption + 251);
    for (int attempt = 0; attempt < 5 && order == nullptr; ++attempt) {
      Sleep(100);
      order = FindOrderWindow(program);
    }
    if (order != nullptr) {
      waits.Until([order] { return IsWindowVisible(order) != FALSE; });
      PressKey('1');
      waits.Until([order] { return HasText(order, kNameItem); });
    }
  }
  if (order == nullptr) {
    block.Release();
    MessageBoxA(owner.window, kNoOrderWindowText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return OrderHandOff::kNotSent;
  }

  RECT rect{};
  GetWindowRect(order, &rect);
  const int left = rect.left + border;
  const int top = rect.top + caption;
  const auto inFront = [order] { return GetForegroundWindow() == order; };
  const auto lost = [&block, &owner] {
    block.Release();
    MessageBoxA(owner.window, kOrderWindowLostText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return OrderHandOff::kNotSent;
  };

  // Clear the code field.
  bool inFrontNow = true;
  waits.Until([&] {
    if (!inFront()) {
      inFrontNow = false;
      return true;
    }
    ClickAt(left + 91, top + 55);
    PressKey(VK_DELETE);
    return !HasText(order, kCodeItem);
  });
  if (!inFrontNow) return lost();

  for (const char* c = code != nullptr ? code : ""; *c != '\0'; ++c) {
    BYTE key = 0;
    if (*c >= 'a' && *c <= 'z') key = static_cast<BYTE>(*c - 'a' + 'A');
    if ((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) key = static_cast<BYTE>(*c);
    if (key == 0) continue;
    if (!inFront()) return lost();
    PressKey(key);
  }

  if (!inFront()) return lost();
  ClickAt(left + 165, top + 132);
  char number[64];
  std::snprintf(number, sizeof number, "%d", lots);
  if (!TypeNumber(number, inFront)) return lost();

  waits.Until([order] { return HasText(order, kNameItem); });
  if (!inFront()) return lost();
  PressKey(VK_TAB);
  std::snprintf(number, sizeof number, "%.2f", price);
  if (!TypeNumber(number, inFront)) return lost();

  if (!inFront()) return lost();
  ClickAt(left + 30, direction == 0 ? top + 111 : top + 87);

  if (!inFront()) return lost();
  if (openClose == 0) {
    SetCursorPos(left + 94, top + 88);
  } else if (openClose == 1) {
    SetCursorPos(left + 94, top + 108);
  } else if (openClose == 2) {
    SetCursorPos(left + 94, top + 129);
  }
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);

  SetCursorPos(left + 428, top + 83);
  block.Release();
  return OrderHandOff::kDelivered;
}

}  // namespace zuvo::trading
