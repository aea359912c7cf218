// Small helpers shared by the platform tests: plain colours, bytes shown as hex, UTF-8 literals as
// strings, a window's text, a control's pixels and the parameters of mouse and window messages.
#pragma once

#include "platform/forms/Control.h"
#include "platform/kernel/WinBase.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>

namespace platformtest {

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 160, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kYellow = RGB(255, 255, 0);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);

// The bytes as upper-case hex pairs, each followed by a blank.
inline std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
    out.push_back(' ');
  }
  return out;
}

// The UTF-8 bytes of a u8 literal (u8 literals are not touched by the GBK execution charset).
inline std::string Utf8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

// The whole text of a window.
inline std::string TextOf(HWND w) {
  const int length = GetWindowTextLengthA(w);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowTextA(w, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return text;
}

// A pixel of a windowed control, read through its window's context.
inline COLORREF Pixel(TWinControl* c, int x, int y) {
  HDC dc = GetDC(c->Handle());
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(c->Handle(), dc);
  return colour;
}

// The lParam of a mouse message at (x, y).
inline LPARAM Point(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// A rectangle as (left, top, right, bottom), to compare and print in one expectation.
inline std::tuple<int, int, int, int> Corners(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A window procedure that leaves everything to the default.
inline LRESULT PlainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace platformtest
