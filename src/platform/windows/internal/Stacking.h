// Platform-internal: how the program's top-level windows and its open message boxes lie on the
// screen, as the platform maps, raises and activates them. One rule holds for every window:
// - an open box (a message box, or a standard dialog: printer, file, colour, font) waits for an
//   answer and takes the program's input: the open boxes lie over every window, in the order they
//   opened;
// - a window activated (shown with activation, clicked, given the keyboard back) comes to the top;
//   a window the trader works in (the active window and the windows of the modal runs with the
//   windows they were opened from) is never put under another window for that window's style;
// - a window that stays on top (WS_EX_TOPMOST) lies over the main window and over the windows the
//   trader does not work in, not over those he does;
// - an owned window lies above its owner;
// - no window that came over the active window without being activated (one that comes up on its
//   own) covers any of it, unless the active window is the main window: such a window lies just
//   below the active window instead.
// UI thread.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/windows/WinUser.h"

#include <string>
#include <vector>

class QWidget;

namespace zuvo::platform::win {

// A top-level window was shown (mapped), raised or activated: it lies on top, as far as the rule
// lets it. A window coming up, like a box opened, puts away the pointer's hint (CancelHint).
void NoteRaised(HWND window);
// A top-level window was put at the bottom.
void NoteLowered(HWND window);
// Puts the windows and boxes in the order the rule asks, on the screen too, after something may
// have come over them (an activation, a window hidden, a modal run brought forward).
void Restack();
// Installed by the form library: the main window (null: none), and the windows the trader works
// in besides the active one, the windows of the modal runs and those they were opened from.
using MainWindowFinder = HWND (*)();
using WorkChainFinder = std::vector<HWND> (*)();
void SetStackingFinders(MainWindowFinder main, WorkChainFinder chain);
// A box shown over `owner` (null: none) until NoteBoxClosed: a message box, or with
// `standardDialog` one of the standard dialogs. It is raised over every window at once.
void NoteBoxOpened(QWidget* box, HWND owner, const std::string& caption, bool standardDialog = false);
void NoteBoxClosed(QWidget* box);
// The box opened last that is still up; null when none is.
QWidget* TopOpenBox();

}  // namespace zuvo::platform::win
