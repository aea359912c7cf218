// Cells of the owner-drawn tables that list records row by row under one header row: the K-line
// chart's bar table, the trend view's trade page and, for its trade rows, the chart side list.
// The tables keep no texts: each cell is worked out from the data when the grid paints it, then
// painted here, so that the tables share their row colours, their placing of the text and the
// colours and time of a trade. UI thread only (the colour and time-zone tables are read).
#pragma once

#include "core/PackedTime.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "shell/ChildView.h"

#include <cstdint>
#include <string>

namespace zuvo::chart {

// Horizontal placing of a cell's text, as DrawTextInRect takes it.
constexpr int kCellCentred = 0;
constexpr int kCellRight = 2;   // 3 pixels in from the right edge

// One cell as it is painted: its text (empty: the background alone), the text and background
// colours, and the horizontal placing. The text is always vertically centred.
struct TableCell {
  std::string text;
  COLORREF textColour = 0;
  COLORREF backColour = 0;
  int align = kCellCentred;
};

// The colour-table slot of a row's background: the selected row COLOR64, the header rows
// (row < headerRows) COLOR34, other even rows COLOR63, odd rows COLOR17. A header row is never
// taken as selected.
int TableRowBackSlot(int row, int selectedRow, int headerRows);

// Paints `cell` into `rect` of `grid` (the rectangle the grid gave OnDrawCell for column,
// row): the background one pixel wider to the right, over the grid line, then the text in the
// canvas font with DrawTextInRect, transparent. A partly visible last column or row is laid
// out over its whole width and height (the window cuts it), so that its text does not turn
// into "***". Nothing for a null grid.
void PaintTableCell(const TChildView* view, TDrawGrid* grid, int column, int row, TRect rect, const TableCell& cell);

// The colour of a trade by its direction byte: buyer-initiated (0) COLOR21, seller-initiated
// (1) COLOR19, any other value (undetermined) COLOR20.
COLORREF TradeDirectionColour(std::uint8_t direction);

// A trade's time as "hh:mm", its hour moved into the time zone of the instrument's market and
// category (minutes kept). Market and category outside the zone table keep the hour.
std::string TradeTimeText(PackedTime time, int market, int category);

}  // namespace zuvo::chart
