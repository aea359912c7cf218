// The quote strip in Panel1.
#include "shell/MainFrame.h"

// The quote-strip unit builds and fills the strip in Panel1 (colour, block, columns).
void TMFrame::BuildQuoteStrip() {}

// The quote strip's unit refreshes the instrument's cell.
void TMFrame::UpdateQuoteCell(STKPTR) {}

// The quote strip's unit rebuilds its cells for QuoteBlockId.
void TMFrame::RebuildQuoteStrip() {}

// The quote strip's unit takes COLOR17 as its background and measures its cells again.
void TMFrame::ApplyQuoteStripColors() {}
