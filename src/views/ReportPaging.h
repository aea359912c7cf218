// The quote list's paging and scroll-bar arithmetic on a GridState, without a window: the four
// moving keys (with the futures group rule), the settings of the two scroll bars and the effect
// of each scroll-bar code. The view mirrors the state to its grid and bars afterwards. Pure
// functions over the arguments; any thread.
//
// Grid rows: row 0 is the header (fixed rows 1 in the list), data row i is grid row i + 1, and
// the grid has at least two rows (an empty list still shows one blank data row). Every row is
// grid.defaultRowHeight pixels high, the header too, and each row and column is followed by a
// grid line of GridPixels::lineWidth. V is grid.visibleRows, the data rows that fit.
#pragma once

#include "data/Records.h"
#include "views/ReportModel.h"

#include <cstdint>
#include <vector>

namespace zuvo::views {

enum class PageKey { Up, Down, PageUp, PageDown };

// One row as the futures group rule sees it: the first four bytes of its code (the group) and
// its weight (volume plus open interest; 0 when the fifth code character is "2").
struct GroupRow {
  std::uint32_t prefix = 0;
  double weight = 0.0;
};
// The group row of an instrument code and its quote (null: weight 0). A weight that is not a
// finite number (a server's NaN or infinity) counts as 0, so bad data never wins a group.
GroupRow MakeGroupRow(const char code[7], const QuoteRecord* quote);

// What a moving key changed, for the view's repaint: the current row, top row and left column
// before, and whether the top row moved (full repaint) or not (the two rows only).
struct PagingResult {
  int oldRow = 0;
  int oldTop = 0;
  int oldLeft = 0;
  bool topChanged = false;
};

// Moves the current row (and top row) as the key asks. `groups` holds one entry per data row
// when the futures group rule applies to this list (the caller tests the option, the market
// kind and the sort column), else null; the rule is used for PageUp and PageDown only, and only
// while a data row is current and the entries match the data rows.
//  - Up / Down: one row, Down past the last row to the first data row, Up above the first data
//    row to the last row; the top row follows so the row stays on screen.
//  - PageUp / PageDown keep the row's distance from the top row and wrap at the ends. PageUp on
//    the first page goes to the last page, never above the first data row when every row fits.
//  - Group paging goes to the busiest row of the next (previous) group of rows sharing their
//    code's first four bytes, wrapping. When every row is of one group it stays in that group.
PagingResult PageGrid(GridState& grid, PageKey key, const std::vector<GroupRow>* groups);

// The grid's client area, in pixels, and the width of its grid lines.
struct GridPixels {
  int width = 0;
  int height = 0;
  int lineWidth = 0;
};

// The settings of one scroll bar: shown or not, range, page size and position (pixels).
struct ScrollBarSetting {
  bool visible = false;
  int min = 0;
  int max = 0;
  int page = 0;
  int position = 0;
  bool operator==(const ScrollBarSetting&) const = default;
};

// The vertical bar (positions in pixels of rows). Shown while rows are hidden and the data area
// is positive. The range lets the thumb reach a last page that ends on a whole row.
ScrollBarSetting VerticalBar(const GridState& grid, const GridPixels& area);
// The horizontal bar over the non-fixed columns (positions in pixels of columns).
ScrollBarSetting HorizontalBar(const GridState& grid, const GridPixels& area);
// Corrections after a resize or a change of rows or columns: the top row comes up when blank
// rows are left under the last row; the left column goes left while one more column fits.
// True when it moved.
bool FitTopRow(GridState& grid, const GridPixels& area);
bool FitLeftColumn(GridState& grid, const GridPixels& area);

// Scroll-bar codes: line up 0, line down 1, page up 2, page down 3, position 4, track 5;
// higher codes are ignored (nothing changes, the position stays).
// The vertical bar's code: moves the top row and gives the bar's new position (for code 5 the
// position the caller passed: the thumb follows the pointer while it is dragged).
int ScrollRows(GridState& grid, int code, int position, const GridPixels& area);
// The horizontal bar's code: moves the left column and gives the bar's new position.
int ScrollColumns(GridState& grid, int code, int position, const GridPixels& area);
// Summed width (with lines) of the non-fixed columns left of the left column.
int ScrolledWidth(const GridState& grid, const GridPixels& area);

}  // namespace zuvo::views
