// Full screen (全屏显示, the 全屏 button, Ctrl+P): the main window in its own full-screen state,
// and back to the state, place, size and sizing frame it had.
//
// Only this window changes: the desktop's panels stay as they are (the windowing system shows a
// full-screen window above them), so a program that ends in full screen leaves nothing behind.
#include "shell/MainFrame.h"

#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

void TMFrame::MenuItem95Click(TObject*) {
  if (FullScreen1 == nullptr) return;
  const bool entering = !FullScreen1->Checked();
  FullScreen1->SetChecked(entering);
  if (FullScreenBtn != nullptr) FullScreenBtn->SetDown(entering);
  if (entering) {
    EnterFullScreen();
  } else {
    LeaveFullScreen();
  }
  if (FullScreen2 != nullptr) FullScreen2->SetChecked(entering);
}

void TMFrame::ToolButton8Click(TObject* sender) { MenuItem95Click(sender); }

void TMFrame::EnterFullScreen() {
  if (FullScreen) return;
  FullScreenSaved& saved = fullScreenSaved_;
  saved.state = WindowState();
  SetWindowState(wsNormal);
  saved.left = Left();
  saved.top = Top();
  saved.width = Width();
  saved.height = Height();
  HWND window = Handle();
  saved.style = GetWindowLongA(window, GWL_STYLE);
  if ((saved.style & WS_THICKFRAME) != 0) {
    SetWindowLongA(window, GWL_STYLE, saved.style & ~static_cast<LONG>(WS_THICKFRAME));
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  SetWindowFullScreen(window, TRUE);
  FullScreen = true;
  SetForegroundWindow(window);
}

void TMFrame::LeaveFullScreen() {
  // Nothing was saved unless full screen was entered here.
  if (!FullScreen) return;
  const FullScreenSaved& saved = fullScreenSaved_;
  HWND window = Handle();
  SetWindowFullScreen(window, FALSE);
  // Only the sizing frame was taken away; the rest of the style may have changed since (a
  // modal dialog disables the window) and stays as it is now.
  if ((saved.style & WS_THICKFRAME) != 0) {
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | static_cast<LONG>(WS_THICKFRAME));
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  SetBounds(saved.left, saved.top, saved.width, saved.height);
  SetWindowState(saved.state);
  FullScreen = false;
  SetForegroundWindow(window);
  PostMessageA(window, WM_ACTIVATE, 1, 0);
}
