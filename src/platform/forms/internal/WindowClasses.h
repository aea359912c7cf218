// Platform-internal: the window classes of the controls this room wraps from Qt ("EDIT",
// "RichEdit20A", "COMBOBOX", "SysTreeView32", "SysMonthCal32", "SysDateTimePick32"), added to
// the window layer's system classes as the program starts: any control of the form library
// brings them, so a window of these classes can be made by name from the start.
#pragma once

#include "platform/internal/Guard.h"

#include "platform/windows/WinUser.h"

namespace zuvo::platform::win {

// The class procedures (each in its control's unit).
LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT RichEditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MonthCalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DateTimePickWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The part of a wrapped control being painted becomes clear again, so what a subclass drew
// before does not stay when it draws less this time.
void ClearInvalidPart(HWND window);

// Adds the classes above to the window layer (AddSystemClass); once, any thread.
void AddWrappedWindowClasses();

}  // namespace zuvo::platform::win
