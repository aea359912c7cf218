// A view's window printed on a page as the views print it: the window's image as the screen
// shows it (its shown child windows included), turned and scaled onto the page within the
// margins (ReportPrintImage.h), in two colours, inside a black frame. The caller runs the print
// dialog, begins the document, ends or aborts it and tells the user; this draws the one page.
// UI thread only.
#pragma once

#include "platform/forms/Printer.h"
#include "platform/kernel/WinBase.h"
#include "views/ReportPrintImage.h"

namespace zuvo::views {

// Draws the window, whose screen rectangle is `bounds`, on the printer's current page with the
// whites of `view`. False when the window or the page has no size, a device context or bitmap
// cannot be made, or a copy (from the window, onto the page) fails; the page may then hold part
// of the drawing, so the caller aborts the job. Printer faults come as EPrinter, a window too
// large for memory as std::bad_alloc.
bool PrintWindowImage(TPrinter& printer, HWND window, const RECT& bounds, PrintedView view);

}  // namespace zuvo::views
