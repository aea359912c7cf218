// The quick-order bar in Panel4.
#include "shell/MainFrame.h"

// The quick-order unit makes its bar's window in Panel4.
void TMFrame::CreateQuickDealWindow() {}

// Destroys the quick-order bar's window and object (the window's close).
void TMFrame::DestroyQuickDealWindow() {}
