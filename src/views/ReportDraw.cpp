// The quote list's cell drawing, highlights and colours.
#include "views/Reptform.h"

void TReportView::RedrawFastChangeColumn() {}
void TReportView::ViewApplyColors() { TReport::ViewApplyColors(); }
void TReportView::AttachDrawingHandlers() {}
