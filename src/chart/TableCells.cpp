#include "chart/TableCells.h"

#include "chart/ChartShared.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "data/Records.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <cstdio>

namespace zuvo::chart {

namespace {

// Colour-table slots (slot n is COLOR(n + 1)).
constexpr int kSlotOddRow = 16;      // COLOR17
constexpr int kSlotSeller = 18;      // COLOR19
constexpr int kSlotUndetermined = 19;  // COLOR20
constexpr int kSlotBuyer = 20;       // COLOR21
using zuvo::chart::kSlotHeaderBack;
constexpr int kSlotEvenRow = 62;     // COLOR63
constexpr int kSlotSelected = 63;    // COLOR64

}  // namespace

int TableRowBackSlot(int row, int selectedRow, int headerRows) {
  if (row < headerRows) return kSlotHeaderBack;
  if (row == selectedRow) return kSlotSelected;
  return row % 2 == 0 ? kSlotEvenRow : kSlotOddRow;
}

void PaintTableCell(const TChildView* view, TDrawGrid* grid, int column, int row, TRect rect, const TableCell& cell) {
  if (grid == nullptr) return;
  rect.right = std::max(rect.right, rect.left + grid->ColWidths(column));
  rect.bottom = std::max(rect.bottom, rect.top + grid->RowHeights(row));
  TCanvas* canvas = grid->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(cell.backColour));
  canvas->FillRect(TRect(rect.left, rect.top, rect.right + 1, rect.bottom));
  if (cell.text.empty()) return;
  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, cell.textColour);
  DrawTextInRect(view, dc, RECT{rect.left, rect.top, rect.right, rect.bottom}, cell.text.c_str(), cell.align,
                 kCellCentred);
}

COLORREF TradeDirectionColour(std::uint8_t direction) {
  if (direction == kTradeBuy) return ColorTable[kSlotBuyer];
  if (direction == kTradeSell) return ColorTable[kSlotSeller];
  return ColorTable[kSlotUndetermined];
}

std::string TradeTimeText(PackedTime time, int market, int category) {
  int hour = PackedHour(time);
  ShiftHourToZone(market, category, &hour);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, PackedMinute(time));
  return text;
}

}  // namespace zuvo::chart
