#include "views/ReportPaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zuvo::views {

namespace {

constexpr char kInactiveMonthDigit = '2';   // fifth code character of a contract never chosen
constexpr int kTrackCode = 5;
constexpr int kLastScrollCode = 5;

// Row and column pitches include the grid line that follows each cell.
int RowHeight(const GridState& grid, const GridPixels& area) {
  return std::max(1, grid.defaultRowHeight + std::max(0, area.lineWidth));
}
int Visible(const GridState& grid) { return std::max(1, grid.visibleRows); }
int LastRow(const GridState& grid) { return std::max(grid.fixedRows, grid.rowCount - 1); }
// The highest top row: the last page ends on the last row; never above the first data row.
int MaxTop(const GridState& grid) { return std::max(grid.fixedRows, grid.rowCount - Visible(grid)); }

int Width(const GridState& grid, const GridPixels& area, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < grid.colWidths.size()
             ? std::max(0, grid.colWidths[static_cast<std::size_t>(column)]) + std::max(0, area.lineWidth)
             : 0;
}
int WidthOf(const GridState& grid, const GridPixels& area, int from, int to) {   // columns from..to-1
  int sum = 0;
  for (int c = std::max(0, from); c < to; ++c) sum += Width(grid, area, c);
  return sum;
}
int FixedWidth(const GridState& grid, const GridPixels& area) { return WidthOf(grid, area, 0, grid.fixedCols); }
int FixedHeight(const GridState& grid, const GridPixels& area) { return grid.fixedRows * RowHeight(grid, area); }
// Whole data rows that fit under the header.
int RowsThatFit(const GridState& grid, const GridPixels& area) {
  const int data = area.height - FixedHeight(grid, area);
  return data > 0 ? data / RowHeight(grid, area) : 0;
}
bool RowsHidden(const GridState& grid, const GridPixels& area) {
  return grid.topRow > grid.fixedRows || grid.rowCount - grid.fixedRows > RowsThatFit(grid, area);
}
bool ColumnsHiddenRight(const GridState& grid, const GridPixels& area) {
  return FixedWidth(grid, area) + WidthOf(grid, area, grid.leftCol, grid.colCount) > area.width;
}
bool ColumnsHidden(const GridState& grid, const GridPixels& area) {
  return grid.leftCol > grid.fixedCols || ColumnsHiddenRight(grid, area);
}

// The run of rows sharing a prefix, and the busiest row of it (the first of the walk wins ties).
struct Group {
  int first = 0;
  int last = 0;
  int chosen = 0;
};

// Walks from `from` in steps of `step` (+1 or -1) while the prefix stays that of `from`,
// without wrapping.
Group WalkGroup(const std::vector<GroupRow>& rows, int from, int step) {
  const int n = static_cast<int>(rows.size());
  const std::uint32_t prefix = rows[static_cast<std::size_t>(from)].prefix;
  Group group{from, from, from};
  double best = rows[static_cast<std::size_t>(from)].weight;
  for (int i = from + step; i >= 0 && i < n && rows[static_cast<std::size_t>(i)].prefix == prefix; i += step) {
    if (step > 0) group.last = i; else group.first = i;
    if (rows[static_cast<std::size_t>(i)].weight > best) {
      best = rows[static_cast<std::size_t>(i)].weight;
      group.chosen = i;
    }
  }
  return group;
}

// The next (or previous) group from data row `current`. When every row shares the current
// prefix the walk would never find another group: after one full cycle it stays in this one.
Group NextGroup(const std::vector<GroupRow>& rows, int current, bool forward) {
  const int n = static_cast<int>(rows.size());
  const std::uint32_t prefix = rows[static_cast<std::size_t>(current)].prefix;
  for (int k = 1; k < n; ++k) {
    const int i = forward ? (current + k) % n : (current - k + n) % n;
    if (rows[static_cast<std::size_t>(i)].prefix != prefix) return WalkGroup(rows, i, forward ? 1 : -1);
  }
  return forward ? WalkGroup(rows, 0, 1) : WalkGroup(rows, n - 1, -1);
}

void ShowRow(GridState& grid) {
  const int v = Visible(grid);
  if (grid.row < grid.topRow) grid.topRow = grid.row;
  else if (grid.row >= grid.topRow + v) grid.topRow = grid.row - v + 1;
  grid.topRow = std::clamp(grid.topRow, grid.fixedRows, MaxTop(grid));
}

}  // namespace

GroupRow MakeGroupRow(const char code[7], const QuoteRecord* quote) {
  GroupRow row;
  std::memcpy(&row.prefix, code, sizeof row.prefix);
  if (quote == nullptr || code[4] == kInactiveMonthDigit) return row;
  const double weight = static_cast<double>(quote->volume) + static_cast<double>(quote->amount);
  row.weight = std::isfinite(weight) ? weight : 0.0;
  return row;
}

PagingResult PageGrid(GridState& grid, PageKey key, const std::vector<GroupRow>* groups) {
  PagingResult result{grid.row, grid.topRow, grid.leftCol, false};
  const int fixed = grid.fixedRows;
  const int v = Visible(grid);
  const int last = LastRow(grid);
  switch (key) {
    case PageKey::Down:
      grid.row = grid.row + 1 > last ? fixed : grid.row + 1;
      ShowRow(grid);
      break;
    case PageKey::Up:
      grid.row = grid.row - 1 < fixed ? last : grid.row - 1;
      ShowRow(grid);
      break;
    case PageKey::PageUp:
    case PageKey::PageDown: {
      const bool forward = key == PageKey::PageDown;
      const int current = grid.row - fixed;
      const int n = groups != nullptr ? static_cast<int>(groups->size()) : 0;
      if (n > 0 && n == grid.rowCount - fixed && current >= 0 && current < n) {
        const Group group = NextGroup(*groups, current, forward);
        const bool wholeOnScreen = fixed + group.first >= grid.topRow && fixed + group.last < grid.topRow + v;
        if (!wholeOnScreen) grid.topRow = std::min(MaxTop(grid), fixed + std::max(0, group.chosen - v / 2));
        grid.row = fixed + group.chosen;
        break;
      }
      const int distance = grid.row - grid.topRow;
      if (forward) {
        grid.topRow = grid.topRow + v < grid.rowCount ? std::min(grid.topRow + v, grid.rowCount - v) : fixed;
      } else {
        // On the first page: the last page, which is the first one when every row fits.
        grid.topRow = grid.topRow != fixed ? std::max(fixed, grid.topRow - v) : MaxTop(grid);
      }
      grid.row = std::min(grid.topRow + std::max(distance, 0), last);
      break;
    }
  }
  result.topChanged = grid.topRow != result.oldTop;
  return result;
}

ScrollBarSetting VerticalBar(const GridState& grid, const GridPixels& area) {
  ScrollBarSetting bar;
  const int rowHeight = RowHeight(grid, area);
  const int data = area.height - FixedHeight(grid, area);
  if (!RowsHidden(grid, area) || data <= 0) return bar;
  const int total = std::max(0, grid.rowCount - grid.fixedRows) * rowHeight;
  const int fit = data < total ? data / rowHeight * rowHeight : total;
  const int extra = fit != 0 ? data - fit : data - rowHeight;
  bar.visible = true;
  bar.max = std::max(0, extra + total - 1);
  bar.page = data;
  bar.position = (grid.topRow - grid.fixedRows) * rowHeight;
  return bar;
}

ScrollBarSetting HorizontalBar(const GridState& grid, const GridPixels& area) {
  ScrollBarSetting bar;
  const int width = area.width - FixedWidth(grid, area);
  if (!ColumnsHidden(grid, area) || width <= 0) return bar;
  int tail = 0;
  int fitting = 0;
  for (int c = grid.colCount - 1; c >= grid.fixedCols && tail + Width(grid, area, c) <= width; --c) {
    tail += Width(grid, area, c);
    ++fitting;
  }
  const int extra = fitting > 0 ? width - tail : width - Width(grid, area, grid.colCount - 1);
  bar.visible = true;
  bar.max = std::max(0, extra + WidthOf(grid, area, grid.fixedCols, grid.colCount) - 1);
  bar.page = width;
  bar.position = ScrolledWidth(grid, area);
  return bar;
}

bool FitTopRow(GridState& grid, const GridPixels& area) {
  if (grid.topRow == grid.fixedRows) return false;
  const int rowHeight = RowHeight(grid, area);
  const int shown = std::max(0, std::min(RowsThatFit(grid, area), grid.rowCount - grid.topRow));
  const int blank = area.height - shown * rowHeight - FixedHeight(grid, area);
  if (blank < rowHeight) return false;
  const int top = std::max(grid.fixedRows, grid.topRow - blank / rowHeight);
  const bool moved = top != grid.topRow;
  grid.topRow = top;
  return moved;
}

bool FitLeftColumn(GridState& grid, const GridPixels& area) {
  bool moved = false;
  while (grid.leftCol > grid.fixedCols &&
         FixedWidth(grid, area) + WidthOf(grid, area, grid.leftCol - 1, grid.colCount) <= area.width) {
    --grid.leftCol;
    moved = true;
  }
  return moved;
}

int ScrolledWidth(const GridState& grid, const GridPixels& area) {
  return WidthOf(grid, area, grid.fixedCols, grid.leftCol);
}

int ScrollRows(GridState& grid, int code, int position, const GridPixels& area) {
  if (code < 0 || code > kLastScrollCode) return position;
  const int fixed = grid.fixedRows;
  const int v = Visible(grid);
  const int rowHeight = RowHeight(grid, area);
  switch (code) {
    case 0: grid.topRow = std::max(fixed, grid.topRow - 1); break;
    case 1:
      if (grid.topRow + RowsThatFit(grid, area) < grid.rowCount) ++grid.topRow;
      break;
    case 2: grid.topRow = std::max(fixed, grid.topRow - v); break;
    case 3: grid.topRow = std::max(grid.topRow, std::min(grid.topRow + v, grid.rowCount - v)); break;
    default: grid.topRow = (std::max(0, position) + rowHeight / 2) / rowHeight + fixed; break;
  }
  // The grid holds its top row to the last page whatever the bar asks.
  grid.topRow = std::clamp(grid.topRow, fixed, MaxTop(grid));
  if (code == kTrackCode) return position;
  return (grid.topRow - fixed) * rowHeight;
}

int ScrollColumns(GridState& grid, int code, int position, const GridPixels& area) {
  if (code < 0 || code > kLastScrollCode) return position;
  switch (code) {
    case 1:
    case 3:
      if (ColumnsHiddenRight(grid, area) && grid.leftCol + 1 < grid.colCount) ++grid.leftCol;
      break;
    case 0:
    case 2:
      if (grid.leftCol > grid.fixedCols) --grid.leftCol;
      break;
    default: {
      const int lastColumn = std::max(grid.fixedCols, grid.colCount - 1);
      int column = grid.fixedCols;
      int before = 0;
      while (column < lastColumn && before + Width(grid, area, column) / 2 < position) {
        before += Width(grid, area, column);
        ++column;
      }
      grid.leftCol = column;
      break;
    }
  }
  if (code == kTrackCode) return position;
  return ScrolledWidth(grid, area);
}

}  // namespace zuvo::views
