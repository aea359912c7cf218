// The quote list's keys, mouse, scroll bars and popup menu.
#include "views/Reptform.h"

void TReportView::ViewUpdateHotKeys() { TReport::ViewUpdateHotKeys(); }
void TReportView::AttachInputHandlers() {}
