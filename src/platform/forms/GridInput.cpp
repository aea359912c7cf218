// The draw grid's keys and mouse (selecting, and sizing and moving columns by dragging) and its
// window messages.
#include "platform/forms/Grid.h"

#include "platform/forms/Form.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>

// ---- Keys and mouse ------------------------------------------------------------------------------

void TDrawGrid::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key != 0) GridKey(key, shift);
}

void TDrawGrid::GridKey(WORD& key, TShiftState shift) {
  if ((key == VK_F2 || key == VK_RETURN) && CanEditShow()) {
    if (!editorShown_) ShowEditor();
    else if (key == VK_RETURN) CommitEditor();
    return;
  }
  const bool rowSelect = (options_ & goRowSelect) != 0;
  const bool ctrl = shift.Contains(ssCtrl);
  int col = col_, row = row_, top = -1;
  const int page = VisibleRowCount();
  switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT:
      if (rowSelect) { SetLeftCol(leftCol_ - 1); return; }
      --col;
      break;
    case VK_RIGHT:
      if (rowSelect) { SetLeftCol(leftCol_ + 1); return; }
      ++col;
      break;
    case VK_PRIOR: row -= page; top = topRow_ - page; break;
    case VK_NEXT: row += page; top = topRow_ + page; break;
    case VK_HOME:
      if (ctrl) { col = fixedCols_; row = fixedRows_; }
      else if (rowSelect) row = fixedRows_;
      else col = fixedCols_;
      break;
    case VK_END:
      if (ctrl) { col = colCount_ - 1; row = rowCount_ - 1; }
      else if (rowSelect) row = rowCount_ - 1;
      else col = colCount_ - 1;
      break;
    case VK_TAB:
      if (!(options_ & goTabs) || rowSelect) return;
      if (shift.Contains(ssShift)) {
        if (--col < fixedCols_) { col = colCount_ - 1; --row; }
        if (row < fixedRows_) return;
      } else {
        if (++col >= colCount_) { col = fixedCols_; ++row; }
        if (row >= rowCount_) return;
      }
      break;
    default: return;
  }
  col = std::clamp(col, fixedCols_, colCount_ - 1);
  row = std::clamp(row, fixedRows_, rowCount_ - 1);
  if (rowSelect) col = fixedCols_;
  // Shift with a moving key (not Tab) stretches the range from the anchor.
  const bool extend = shift.Contains(ssShift) && key != VK_TAB;
  if (col == col_ && row == row_) {
    if (!extend) CollapseSelection();
    if (top >= 0) MoveTopLeft(top, leftCol_);
    return;
  }
  MoveCurrent(col, row, top, extend);
}

void TDrawGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && drag_ == Drag::none) {
    if (CanFocus() && !Focused()) SetFocus();
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    const int sizing = SizingColumnAt(x, y);
    if (sizing >= 0) {
      drag_ = Drag::sizing;
      dragCol_ = sizing;
      dragStartX_ = x;
      dragWidth_ = colWidths_[static_cast<std::size_t>(sizing)];
      SetMark(ColumnEdge(sizing, true));
    } else if ((options_ & goColMoving) && row >= 0 && row < fixedRows_ && col >= fixedCols_) {
      drag_ = Drag::moving;
      dragCol_ = dropTo_ = col;
      dragStartX_ = x;
    } else if (col >= fixedCols_ && row >= fixedRows_) {
      const bool extend = shift.Contains(ssShift);
      if (col != col_ || row != row_) {
        MoveCurrent(col, row, -1, extend);
      } else {
        if (!extend) CollapseSelection();
        if (options_ & goEditing) ShowEditor();
      }
      if (options_ & goRangeSelect) drag_ = Drag::selecting;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDrawGrid::MouseMove(TShiftState shift, int x, int y) {
  if (drag_ == Drag::sizing) {
    const int left = ColumnEdge(dragCol_, false);
    if (left >= 0) SetMark(left + std::max(0, dragWidth_ + x - dragStartX_));
  } else if (drag_ == Drag::selecting) {
    int col = -1, row = -1;
    MouseToCell(x, y, col, row);
    if (col >= fixedCols_ && row >= fixedRows_ && (col != col_ || row != row_)) MoveCurrent(col, row, -1, true);
  } else if (drag_ == Drag::moving) {
    dropTo_ = MoveTargetAt(x);
    SetMark(dropTo_ == dragCol_ ? -1 : ColumnEdge(dropTo_, dropTo_ > dragCol_));
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TDrawGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && drag_ != Drag::none) EndDrag(true, x);
  TCustomControl::MouseUp(button, shift, x, y);
}

void TDrawGrid::EndDrag(bool apply, int x) {
  const Drag drag = drag_;
  drag_ = Drag::none;
  SetMark(-1);
  if (!apply) return;
  if (drag == Drag::sizing) {
    SetColWidths(dragCol_, dragWidth_ + x - dragStartX_);
  } else if (drag == Drag::moving) {
    const int to = MoveTargetAt(x);
    if (to != dragCol_) {
      HideEditor(true);
      MoveColumn(dragCol_, to);
      if (options_ & goAlwaysShowEditor) ShowEditor();
    }
  }
}

int TDrawGrid::ColumnEdge(int col, bool right) const {
  const int x = Start(AxisOf(false), col);
  if (x < 0) return -1;
  return right ? x + colWidths_[static_cast<std::size_t>(col)] : x;
}

int TDrawGrid::SizingColumnAt(int x, int y) const {
  if (!(options_ & goColSizing) || y < 0 || y >= std::min(FixedExtent(AxisOf(true)), GridHeight())) return -1;
  if (x < 0 || x >= GridWidth()) return -1;
  constexpr int kReach = 3;
  int best = -1, bestDistance = kReach + 1;
  for (int c = 0; c < colCount_; ++c) {
    const int edge = ColumnEdge(c, true);
    if (edge < 0) continue;
    // Distance from the line's pixels edge .. edge + lineWidth - 1.
    const int distance = x < edge ? edge - x : std::max(0, x - (edge + std::max(1, lineWidth_) - 1));
    if (distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

int TDrawGrid::MoveTargetAt(int x) const {
  const Axis h = AxisOf(false);
  if (x < FixedExtent(h)) return std::max(fixedCols_, leftCol_);
  const int col = At(h, std::min(x, GridWidth() - 1));
  if (col >= fixedCols_) return col;
  // Right of the last column: the last one shown.
  int last = leftCol_;
  for (int c = leftCol_; c < colCount_ && Start(h, c) >= 0; ++c) last = c;
  return last;
}

void TDrawGrid::SetMark(int x) {
  if (x == markX_) return;
  InvertMark(markX_);
  InvertMark(x);
  markX_ = x;
}

void TDrawGrid::InvertMark(int x) const {
  if (x < 0 || !HandleAllocated()) return;
  HDC dc = GetDC(handle_);
  if (dc == nullptr) return;
  const int old = SetROP2(dc, R2_NOT);
  const int bottom = GridHeight();
  for (int dx = -1; dx <= 1; ++dx) {
    MoveToEx(dc, x + dx, 0, nullptr);
    LineTo(dc, x + dx, bottom);
  }
  SetROP2(dc, old);
  ReleaseDC(handle_, dc);
}

void TDrawGrid::MoveColumn(int from, int to) {
  if (from == to || from < fixedCols_ || to < fixedCols_ || from >= colCount_ || to >= colCount_) return;
  const int width = colWidths_[static_cast<std::size_t>(from)];
  colWidths_.erase(colWidths_.begin() + from);
  colWidths_.insert(colWidths_.begin() + to, width);
  // The current column keeps its cell.
  if (col_ == from) col_ = to;
  else if (from < to && col_ > from && col_ <= to) --col_;
  else if (from > to && col_ >= to && col_ < from) ++col_;
  Invalidate();
  ColumnMoved(from, to);
}

void TDrawGrid::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      // Esc is the form's cancel button's first, as from every control of a dialog.
      message.Result = DLGC_WANTARROWS | ((options_ & goTabs) ? DLGC_WANTTAB : 0) |
                       (CanEditShow() ? DLGC_WANTCHARS | (message.WParam == VK_ESCAPE ? 0 : DLGC_WANTALLKEYS) : 0);
      return;
    case WM_PAINT: {
      RECT update{};
      paintTop_ = paintBottom_ = 0;
      if (message.WParam == 0 && HandleAllocated() && GetUpdateRect(handle_, &update, FALSE)) {
        paintTop_ = update.top;
        paintBottom_ = update.bottom;
      }
      TCustomControl::Dispatch(message);
      paintTop_ = paintBottom_ = 0;
      return;
    }
    case WM_ERASEBKGND:
      message.Result = 1;   // Paint covers the whole client area
      return;
    case WM_SETCURSOR:
      if (message.LParamLo() == HTCLIENT && reinterpret_cast<HWND>(message.WParam) == handle_) {
        POINT screen{};
        bool sizing = drag_ == Drag::sizing;
        if (!sizing && GetCursorPos(&screen)) {
          const TPoint p = ScreenToClient(TPoint(screen));
          sizing = SizingColumnAt(p.x, p.y) >= 0;
        }
        if (sizing) {
          ::SetCursor(Screen->Cursors(crHSplit));
          message.Result = TRUE;
          return;
        }
      }
      break;
    case WM_LBUTTONUP: {
      // The capture goes before MouseUp: that is no lost drag.
      const bool was = releasing_;
      releasing_ = true;
      TCustomControl::Dispatch(message);
      releasing_ = was;
      return;
    }
    case WM_CAPTURECHANGED:
      TCustomControl::Dispatch(message);
      if (drag_ != Drag::none && !releasing_ && reinterpret_cast<HWND>(message.LParam) != handle_) EndDrag(false, 0);
      return;
    case WM_MOUSEWHEEL: {
      const short delta = static_cast<short>(message.WParamHi());
      if (delta < 0 && row_ < rowCount_ - 1) MoveCurrent(col_, row_ + 1);
      else if (delta > 0 && row_ > fixedRows_) MoveCurrent(col_, row_ - 1);
      message.Result = 0;
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(message);
      if (options_ & goRowSelect) InvalidateRow(row_); else InvalidateCell(col_, row_);
      // The editor shown takes the focus the grid gets.
      if (message.Msg == WM_SETFOCUS && !hidingEditor_ && !Destroying()) {
        if (editorShown_ && editor_ != nullptr && editor_->Visible()) editor_->SetFocus();
        else if (options_ & goAlwaysShowEditor) ShowEditor();
      }
      return;
    default: break;
  }
  TCustomControl::Dispatch(message);
}
