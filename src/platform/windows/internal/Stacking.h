// Platform-internal: how the program's top-level windows and its open message boxes lie on the
// screen, as the platform maps and raises them (a window mapped or raised comes on top of the
// others). An open box waits for an answer and takes the program's input: whatever window is
// shown, raised or activated after it, the open boxes are raised over it again, in the order they
// opened, so that no window of the program covers one. A window that stays on top (WS_EX_TOPMOST)
// lies likewise over every other window, under the boxes. UI thread only.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/windows/WinUser.h"

#include <string>

class QWidget;

namespace zuvo::platform::win {

// A top-level window was shown (mapped) or raised: it lies on top, under the open boxes.
void NoteRaised(HWND window);
// A top-level window was put at the bottom.
void NoteLowered(HWND window);
// Raises the windows that stay on top (WS_EX_TOPMOST) and over them the open boxes again, after
// something may have come over them (an activation, a modal run brought forward).
void RaiseOpenBoxes();
// A box shown over `owner` (null: none) until NoteBoxClosed.
void NoteBoxOpened(QWidget* box, HWND owner, const std::string& caption);
void NoteBoxClosed(QWidget* box);

}  // namespace zuvo::platform::win
