// The quote board of the chart side panel (placeholder until the board lands).
#include "chart/Dview.h"

namespace zuvo::chart {

const char* QuoteItemLabel(int, int) { return ""; }
int QuoteItemGroup(int) { return 0; }
bool IsQuoteItemCode(int) { return false; }
int ReadQuoteItems(const std::uint8_t*, std::uint8_t*) { return 0; }
void ChartViewBase::PaintQuoteBoard() {}
void ChartViewBase::MsgPagePaint(TObject*) {}
QuoteItemText ChartViewBase::FormatQuoteItem(int) const { return {}; }

}  // namespace zuvo::chart
