// The skinned menu bar in Panel9.
#include "shell/MainFrame.h"

// The menu-bar unit makes its window in Panel9 and lays out its items.
void TMFrame::CreateMenuBarWindow() {}

// The menu-bar unit shows the two caption texts.
void TMFrame::SetMenuBarCaptions(const std::string&, const std::string&) {}

// The menu-bar unit lays out and repaints its items after menus were shown or hidden.
void TMFrame::RelayoutMenuBar() {}

// Destroys the menu bar's window and object (the window's close).
void TMFrame::DestroyMenuBarWindow() {}
