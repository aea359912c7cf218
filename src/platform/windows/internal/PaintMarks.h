// Platform-internal: marks a start-up benchmark waits for. With the environment variable
// ZUVO_PAINT_MARKS naming a file, each top-level window appends one line to that file the first
// time the screen shows it whole (its widget flushed with no window of it left to paint):
//   painted <native window id> <width> <height> <CLOCK_MONOTONIC nanoseconds>
// Without the variable nothing is written and the check is one test of a flag read once. A file
// that cannot be opened is ignored (no marks). UI thread only.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/windows/WinUser.h"

class QWidget;

namespace zuvo::platform::win {

// True when ZUVO_PAINT_MARKS names a file (read once per process).
bool PaintMarksWanted();

// After `widget`, the widget of the top-level window `window`, flushed its paint: the mark of
// that window, the first time no window of its tree has painting due.
void MarkIfFirstPainted(HWND window, QWidget* widget);

}  // namespace zuvo::platform::win
