// The quote list's answers to the main window: notifications, instrument collection, printing.
#include "views/Reptform.h"

int TReportView::ViewNotify(int, STKPTR, int, std::intptr_t) { return 1; }
void TReportView::ViewPrint() {}
void TReportView::ViewCollectInstruments(EArray<STKMS>&) {}
void TReportView::CollectSnapshotRequests(EArray<STKMS>&) {}
void TReportView::AttachNotificationHandlers() {}
