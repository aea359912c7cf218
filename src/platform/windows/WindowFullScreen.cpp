// A top-level window's own full-screen state: the windowing system's full-screen mode of the
// window's widget, and the window's rectangle over the whole screen.
#include "platform/drawing/Gdi.h"
#include "platform/windows/internal/HostWidget.h"
#include "platform/windows/internal/Window.h"

#include <QWidget>

using namespace zuvo::platform::win;

BOOL SetWindowFullScreen(HWND window, BOOL fullScreen) {
  return OnUi([&]() -> BOOL {
    WindowPtr w = Find(window);
    // Only our own top-level windows: a child has no screen of its own to fill.
    if (!w || (w->style & WS_CHILD) != 0) return FALSE;
    const bool on = fullScreen != FALSE;
    if (w->fullScreen == on) return TRUE;
    w->fullScreen = on;
    // The widget's state first: the windowing system keeps the rectangle it had, so that its
    // own restore on leaving agrees with where the caller puts the window back.
    if (QWidget* outer = OuterWidget(*w)) {
      const Qt::WindowStates states = outer->windowState();
      outer->setWindowState(on ? (states | Qt::WindowFullScreen) : (states & ~Qt::WindowFullScreen));
    }
    if (on) {
      SetWindowPos(window, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
  });
}

BOOL IsWindowFullScreen(HWND window) {
  WindowPtr w = Find(window);
  return w && w->fullScreen ? TRUE : FALSE;
}
