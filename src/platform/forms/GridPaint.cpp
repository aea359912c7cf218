// The draw grid's painting: whole repaints in WM_PAINT, and rows and cells drawn at once.
#include "platform/forms/Grid.h"

#include "platform/forms/internal/Events.h"
#include "platform/forms/internal/Grid.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>

using zuvo::platform::Empty;
using zuvo::platform::Raise;

namespace {

void FillCellRect(TCanvas* canvas, TColor colour, int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  canvas->Brush()->SetColor(colour);
  canvas->FillRect(TRect(left, top, right, bottom));
}

}  // namespace

// ---- Painting ------------------------------------------------------------------------------------

void TDrawGrid::InvalidateCell(int col, int row) {
  if (!HandleAllocated()) return;
  TRect r = CellRect(col, row);
  if (Empty(r)) return;
  r.right += lineWidth_;
  r.bottom += lineWidth_;
  InvalidateRect(handle_, &r, FALSE);
}

void TDrawGrid::InvalidateRow(int row) {
  if (!HandleAllocated()) return;
  const TRect r = RowRect(row);
  if (Empty(r)) return;
  InvalidateRect(handle_, &r, FALSE);
}

void TDrawGrid::Paint() {
  // Only the rows crossing the invalid part are drawn.
  int from = -1, to = -1;
  if (paintBottom_ > paintTop_) {
    const Axis v = AxisOf(true);
    from = rowCount_;
    to = -1;
    for (int r = 0; r < rowCount_; ++r) {
      if (r >= fixedRows_ && r < topRow_) continue;
      const int y = Start(v, r);
      if (y < 0) {
        if (r >= topRow_) break;
        continue;
      }
      if (y < paintBottom_ && y + rowHeights_[static_cast<std::size_t>(r)] + lineWidth_ > paintTop_) {
        from = std::min(from, r);
        to = std::max(to, r);
      }
    }
    if (to < 0) from = to = -2;   // no row: only the blank area
  }
  PaintCells(Canvas(), from, to, true);
}

void TDrawGrid::RedrawRow(int row) {
  if (!HandleAllocated() || row < 0 || row >= rowCount_ || Empty(RowRect(row))) return;
  PaintCells(Canvas(), row, row, false);
  canvas_.FreeHandle();
}

void TDrawGrid::RedrawCell(int col, int row) {
  if (!HandleAllocated() || col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  if (Empty(CellRect(col, row))) return;   // scrolled away or outside the client area
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(*Font());
  canvas->Brush()->SetStyle(bsSolid);
  PaintCell(canvas, col, row);
  canvas_.FreeHandle();
}

void TDrawGrid::RedrawCells(int row, const std::vector<int>& cols) {
  if (!HandleAllocated() || row < 0 || row >= rowCount_ || cols.empty()) return;
  TCanvas* canvas = nullptr;
  for (int col : cols) {
    if (col < 0 || col >= colCount_) continue;
    const TRect cell = CellRect(col, row);
    if (Empty(cell)) continue;
    if (canvas == nullptr) {
      canvas = Canvas();
      canvas->Font()->Assign(*Font());
      canvas->Brush()->SetStyle(bsSolid);
    }
    // In a whole repaint the cells drawn later cover whatever a cell's handler drew past its
    // lines; drawn alone, the clip keeps it off the neighbours.
    HDC dc = canvas->Handle();
    IntersectClipRect(dc, cell.left, cell.top, std::min(cell.right + lineWidth_, GridWidth()),
                      std::min(cell.bottom + lineWidth_, GridHeight()));
    PaintCell(canvas, col, row);
    SelectClipRgn(canvas->Handle(), nullptr);
  }
  if (canvas != nullptr) canvas_.FreeHandle();
}

void TDrawGrid::PaintCell(TCanvas* canvas, int col, int row) {
  const Axis h = AxisOf(false), v = AxisOf(true);
  const int x = Start(h, col), y = Start(v, row);
  if (x < 0 || y < 0) return;
  const int w = colWidths_[static_cast<std::size_t>(col)], ht = rowHeights_[static_cast<std::size_t>(row)];
  const TRect cell(x, y, std::min(x + w, h.extent), std::min(y + ht, v.extent));
  const bool fixed = col < fixedCols_ || row < fixedRows_;
  // Lines: right and bottom of the cell.
  if (lineWidth_ > 0) {
    const bool vert = (options_ & (fixed ? goFixedVertLine : goVertLine)) != 0;
    const bool horz = (options_ & (fixed ? goFixedHorzLine : goHorzLine)) != 0;
    const TColor lineColour = fixed ? cl3DDkShadow : (color_ == clBtnFace ? clBtnShadow : clBtnFace);
    const TColor gap = fixed ? fixedColor_ : color_;
    const int right = std::min(x + w + lineWidth_, h.extent), bottom = std::min(y + ht + lineWidth_, v.extent);
    FillCellRect(canvas, vert ? lineColour : gap, cell.right, y, right, bottom);
    FillCellRect(canvas, horz ? lineColour : gap, x, cell.bottom, cell.right, bottom);
  }
  if (Empty(cell)) return;
  const TGridDrawState state = StateOf(col, row);
  if (defaultDrawing_) {
    FillCellRect(canvas, fixed ? fixedColor_ : (state & gdSelected) ? clHighlight : color_, cell.left, cell.top, cell.right,
         cell.bottom);
    DrawCell(col, row, cell, state);
  }
  Raise(OnDrawCell, static_cast<TObject*>(this), col, row, cell, state);
  if (defaultDrawing_ && fixed && HandleAllocated()) {
    // The raised edge of a fixed cell.
    FillCellRect(canvas, clBtnHighlight, cell.left, cell.top, cell.right, cell.top + 1);
    FillCellRect(canvas, clBtnHighlight, cell.left, cell.top, cell.left + 1, cell.bottom);
    FillCellRect(canvas, clBtnShadow, cell.right - 1, cell.top, cell.right, cell.bottom);
    FillCellRect(canvas, clBtnShadow, cell.left, cell.bottom - 1, cell.right, cell.bottom);
  } else if (defaultDrawing_ && (state & gdFocused)) {
    canvas->DrawFocusRect(cell);
  }
}

void TDrawGrid::PaintCells(TCanvas* canvas, int rowFrom, int rowTo, bool blank) {
  canvas->Font()->Assign(*Font());
  canvas->Brush()->SetStyle(bsSolid);
  const Axis v0 = AxisOf(true);
  // Rows in screen order: the fixed ones, then the scrolling ones from TopRow. Counts are read
  // afresh at each cell: a handler may change them.
  std::vector<int> rows;
  for (int r = 0; r < fixedRows_; ++r) rows.push_back(r);
  for (int r = topRow_, y = std::max(0, Start(v0, topRow_)); r < rowCount_ && y >= 0 && y < v0.extent; ++r) {
    rows.push_back(r);
    y += rowHeights_[static_cast<std::size_t>(r)] + lineWidth_;
  }
  for (int r : rows) {
    if (rowFrom != -1 && (r < rowFrom || r > rowTo)) continue;
    for (int c = 0; c < colCount_; ++c) {
      if (r >= rowCount_) break;
      if (c >= fixedCols_ && c < leftCol_) continue;
      const Axis h = AxisOf(false);
      const int x = Start(h, c);
      if (x < 0) {
        if (c >= leftCol_) break;
        continue;
      }
      PaintCell(canvas, c, r);
    }
  }
  if (!blank) return;
  // Where the last column and row end (read after the handlers ran).
  const int endX = End(AxisOf(false)), endY = End(AxisOf(true));
  // The area right of and below the last cell.
  FillCellRect(canvas, color_, endX, 0, GridWidth(), GridHeight());
  FillCellRect(canvas, color_, 0, endY, endX, GridHeight());
  if (vShown_ && hShown_) FillCellRect(canvas, clBtnFace, GridWidth(), GridHeight(), ClientWidth(), ClientHeight());
}
