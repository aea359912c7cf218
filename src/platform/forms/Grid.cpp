// The draw grid's geometry, scroll bars, options, position and selection. Its keys, mouse and
// window messages are in GridInput.cpp, its in-place editor in GridEditor.cpp, its painting in
// GridPaint.cpp, and the string grid in GridStrings.cpp.
#include "platform/forms/Grid.h"

#include "platform/forms/internal/Events.h"

#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>

using zuvo::platform::Raise;

// ---- TDrawGrid: geometry ------------------------------------------------------------------------

TDrawGrid::TDrawGrid(TComponent* owner) : TCustomControl(owner) {
  colWidths_.assign(static_cast<std::size_t>(colCount_), defaultColWidth_);
  rowHeights_.assign(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
  color_ = clWindow;
  tabStop_ = true;
  SetBounds(0, 0, 320, 120);
  vbar_ = new TControlScrollBar(this, sbVertical,
                                [this](TScrollCode code, int& position) { BarScrolled(true, code, position); });
  hbar_ = new TControlScrollBar(this, sbHorizontal,
                                [this](TScrollCode code, int& position) { BarScrolled(false, code, position); });
  Clamp();
}

TDrawGrid::~TDrawGrid() = default;

void TDrawGrid::Notification(TComponent* component, bool inserted) {
  TCustomControl::Notification(component, inserted);
  if (inserted) return;
  if (component == vbar_) vbar_ = nullptr;
  if (component == hbar_) hbar_ = nullptr;
}

TDrawGrid::Axis TDrawGrid::AxisOf(bool vertical) const {
  Axis a;
  a.count = vertical ? rowCount_ : colCount_;
  a.fixed = vertical ? fixedRows_ : fixedCols_;
  a.first = vertical ? topRow_ : leftCol_;
  a.sizes = vertical ? &rowHeights_ : &colWidths_;
  a.line = lineWidth_;
  a.extent = vertical ? GridHeight() : GridWidth();
  return a;
}

int TDrawGrid::FixedExtent(const Axis& a) {
  int pos = 0;
  for (int i = 0; i < a.fixed; ++i) pos += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
  return pos;
}

int TDrawGrid::Start(const Axis& a, int index) {
  if (index < 0 || index >= a.count) return -1;
  int pos = 0;
  if (index < a.fixed) {
    for (int i = 0; i < index; ++i) pos += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
  } else {
    if (index < a.first) return -1;
    pos = FixedExtent(a);
    for (int i = a.first; i < index && pos < a.extent; ++i) pos += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
  }
  return pos < a.extent ? pos : -1;
}

int TDrawGrid::LastFull(const Axis& a) {
  int pos = FixedExtent(a);
  int last = a.first;
  for (int i = a.first; i < a.count; ++i) {
    pos += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
    if (pos > a.extent + a.line) break;
    last = i;
  }
  return last;
}

namespace {
// The first scrolling cell that shows `last` as the last wholly visible one (at most `last`).
int FirstShowing(int last, int fixed, int fixedExtent, int extent, int line, const std::vector<int>& sizes) {
  int result = last;
  int room = extent + line;
  for (int i = last; i >= fixed; --i) {
    room -= sizes[static_cast<std::size_t>(i)] + line;
    if (room < fixedExtent) break;
    result = i;
  }
  return result;
}
}  // namespace

int TDrawGrid::MaxFirst(const Axis& a) {
  return FirstShowing(a.count - 1, a.fixed, FixedExtent(a), a.extent, a.line, *a.sizes);
}

int TDrawGrid::End(const Axis& a) {
  int p = 0;
  for (int i = 0; i < a.fixed; ++i) {
    p += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
    if (p >= a.extent) return a.extent;
  }
  for (int i = a.first; i < a.count; ++i) {
    p += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
    if (p >= a.extent) return a.extent;
  }
  return p;
}

int TDrawGrid::At(const Axis& a, int pos) {
  if (pos < 0 || pos >= a.extent) return -1;
  int p = 0;
  for (int i = 0; i < a.fixed; ++i) {
    p += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
    if (pos < p) return i;
  }
  for (int i = a.first; i < a.count; ++i) {
    p += (*a.sizes)[static_cast<std::size_t>(i)] + a.line;
    if (pos < p) return i;
  }
  return -1;
}

int TDrawGrid::GridWidth() const {
  return std::max(0, ClientWidth() - (vShown_ ? GetSystemMetrics(SM_CXVSCROLL) : 0));
}

int TDrawGrid::GridHeight() const {
  return std::max(0, ClientHeight() - (hShown_ ? GetSystemMetrics(SM_CYHSCROLL) : 0));
}

TScrollBar* TDrawGrid::VertScrollBar() const { return vbar_; }
TScrollBar* TDrawGrid::HorzScrollBar() const { return hbar_; }

void TDrawGrid::SetColCount(int value) {
  if (value < 1 || value <= fixedCols_ || value == colCount_) return;
  colCount_ = value;
  colWidths_.resize(static_cast<std::size_t>(value), defaultColWidth_);
  SizeChanged();
  Clamp();
  Invalidate();
}

void TDrawGrid::SetRowCount(int value) {
  if (value < 1 || value <= fixedRows_ || value == rowCount_) return;
  rowCount_ = value;
  rowHeights_.resize(static_cast<std::size_t>(value), defaultRowHeight_);
  SizeChanged();
  Clamp();
  Invalidate();
}

void TDrawGrid::SetFixedCols(int value) {
  if (value < 0 || value >= colCount_ || value == fixedCols_) return;
  HideEditor(true);
  fixedCols_ = value;
  Restart();
  Clamp();
  Invalidate();
}

void TDrawGrid::SetFixedRows(int value) {
  if (value < 0 || value >= rowCount_ || value == fixedRows_) return;
  HideEditor(true);
  fixedRows_ = value;
  Restart();
  Clamp();
  Invalidate();
}

void TDrawGrid::SetDefaultColWidth(int value) {
  defaultColWidth_ = std::max(0, value);
  std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
  Clamp();
  Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(int value) {
  defaultRowHeight_ = std::max(0, value);
  std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
  Clamp();
  Invalidate();
}

int TDrawGrid::ColWidths(int index) const {
  return index >= 0 && index < colCount_ ? colWidths_[static_cast<std::size_t>(index)] : 0;
}

int TDrawGrid::RowHeights(int index) const {
  return index >= 0 && index < rowCount_ ? rowHeights_[static_cast<std::size_t>(index)] : 0;
}

void TDrawGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= colCount_) return;
  colWidths_[static_cast<std::size_t>(index)] = std::max(0, value);
  Clamp();
  Invalidate();
}

void TDrawGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= rowCount_) return;
  rowHeights_[static_cast<std::size_t>(index)] = std::max(0, value);
  Clamp();
  Invalidate();
}

void TDrawGrid::SetGridLineWidth(int value) {
  value = std::max(0, value);
  if (value == lineWidth_) return;
  lineWidth_ = value;
  Clamp();
  Invalidate();
}

void TDrawGrid::Restart() {
  col_ = leftCol_ = anchorCol_ = fixedCols_;
  row_ = topRow_ = anchorRow_ = fixedRows_;
}

void TDrawGrid::Clamp() {
  LayoutBars();
  col_ = std::clamp(col_, fixedCols_, colCount_ - 1);
  row_ = std::clamp(row_, fixedRows_, rowCount_ - 1);
  if (options_ & goRowSelect) col_ = fixedCols_;
  anchorCol_ = std::clamp(anchorCol_, fixedCols_, colCount_ - 1);
  anchorRow_ = std::clamp(anchorRow_, fixedRows_, rowCount_ - 1);
  if (!(options_ & goRangeSelect)) {
    anchorCol_ = col_;
    anchorRow_ = row_;
  }
  MoveTopLeft(topRow_, leftCol_);
  SyncBars();
  PlaceEditor();
}

// ---- Scroll bars ---------------------------------------------------------------------------------

void TDrawGrid::LayoutBars() {
  if (vbar_ == nullptr || hbar_ == nullptr || Destroying()) return;
  const bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  const bool wasV = vShown_, wasH = hShown_;
  // A bar shown takes room from the other axis, which may then need its bar too.
  bool v = false, h = false;
  vShown_ = hShown_ = false;
  for (int pass = 0; pass < 3; ++pass) {
    v = v || (wantV && MaxFirst(AxisOf(true)) > fixedRows_);
    h = h || (wantH && MaxFirst(AxisOf(false)) > fixedCols_);
    if (v == vShown_ && h == hShown_) break;
    vShown_ = v;
    hShown_ = h;
  }
  const int bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
  if (vShown_) vbar_->SetBounds(ClientWidth() - bw, 0, bw, GridHeight());
  if (hShown_) hbar_->SetBounds(0, ClientHeight() - bh, GridWidth(), bh);
  vbar_->SetVisible(vShown_);
  hbar_->SetVisible(hShown_);
  if (wasV != vShown_ || wasH != hShown_) Invalidate();
}

void TDrawGrid::SyncBars() {
  if (vbar_ == nullptr || hbar_ == nullptr || Destroying()) return;
  if (vShown_) vbar_->SetRange(topRow_, fixedRows_, rowCount_ - 1, rowCount_ - MaxFirst(AxisOf(true)));
  if (hShown_) hbar_->SetRange(leftCol_, fixedCols_, colCount_ - 1, colCount_ - MaxFirst(AxisOf(false)));
}

void TDrawGrid::BarScrolled(bool vertical, TScrollCode code, int& position) {
  const int first = vertical ? topRow_ : leftCol_;
  const int page = vertical ? VisibleRowCount() : VisibleColCount();
  int next = first;
  switch (code) {
    case scLineUp: next = first - 1; break;
    case scLineDown: next = first + 1; break;
    case scPageUp: next = first - std::max(1, page); break;
    case scPageDown: next = first + std::max(1, page); break;
    case scTrack:
      if (!(options_ & goThumbTracking)) return;   // the thumb moves alone until the release
      next = position;
      break;
    case scPosition: next = position; break;
    case scTop: next = 0; break;
    case scBottom: next = vertical ? rowCount_ : colCount_; break;
    default: return;
  }
  if (vertical) MoveTopLeft(next, leftCol_);
  else MoveTopLeft(topRow_, next);
  if (Destroying()) return;
  position = vertical ? topRow_ : leftCol_;
}

void TDrawGrid::Resize() {
  TCustomControl::Resize();
  Clamp();
}

int TDrawGrid::VisibleRowCount() const {
  const Axis a = AxisOf(true);
  return LastFull(a) - a.first + 1;
}

int TDrawGrid::VisibleColCount() const {
  const Axis a = AxisOf(false);
  return LastFull(a) - a.first + 1;
}

TRect TDrawGrid::CellRect(int col, int row) const {
  const Axis h = AxisOf(false), v = AxisOf(true);
  const int x = Start(h, col), y = Start(v, row);
  if (x < 0 || y < 0) return TRect(0, 0, 0, 0);
  return TRect(x, y, std::min(x + colWidths_[static_cast<std::size_t>(col)], h.extent),
               std::min(y + rowHeights_[static_cast<std::size_t>(row)], v.extent));
}

void TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = At(AxisOf(false), x);
  row = At(AxisOf(true), y);
  if (col < 0 || row < 0) col = row = -1;
}

TRect TDrawGrid::RowRect(int row) const {
  const Axis h = AxisOf(false), v = AxisOf(true);
  const int y = Start(v, row);
  if (y < 0) return TRect(0, 0, 0, 0);
  return TRect(0, y, h.extent, std::min(y + rowHeights_[static_cast<std::size_t>(row)] + lineWidth_, v.extent));
}

// ---- Options -------------------------------------------------------------------------------------

void TDrawGrid::SetOptions(TGridOptions value) {
  if (value == options_) return;
  options_ = value;
  if (options_ & goRowSelect) col_ = fixedCols_;
  if (!(options_ & goRangeSelect)) {
    anchorCol_ = col_;
    anchorRow_ = row_;
  }
  Invalidate();
  if (!CanEditShow()) HideEditor(true);
  else if (options_ & goAlwaysShowEditor) ShowEditor();
}

void TDrawGrid::SetDefaultDrawing(bool value) {
  if (value == defaultDrawing_) return;
  defaultDrawing_ = value;
  Invalidate();
}

void TDrawGrid::SetFixedColor(TColor value) {
  if (value == fixedColor_) return;
  fixedColor_ = value;
  Invalidate();
}

void TDrawGrid::SetScrollBars(TScrollStyle value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  Clamp();
}

// ---- Selecting -----------------------------------------------------------------------------------

bool TDrawGrid::SelectCell(int col, int row) {
  bool can = true;
  Raise(OnSelectCell, static_cast<TObject*>(this), col, row, can);
  return can;
}

void TDrawGrid::TopLeftChanged() { Raise(OnTopLeftChanged, static_cast<TObject*>(this)); }

void TDrawGrid::ColumnMoved(int from, int to) { Raise(OnColumnMoved, static_cast<TObject*>(this), from, to); }

void TDrawGrid::MoveTopLeft(int top, int left) {
  const Axis v = AxisOf(true), h = AxisOf(false);
  top = std::clamp(top, fixedRows_, std::max(fixedRows_, MaxFirst(v)));
  left = std::clamp(left, fixedCols_, std::max(fixedCols_, MaxFirst(h)));
  if (top == topRow_ && left == leftCol_) return;
  const int oldTop = topRow_;
  const bool leftMoved = left != leftCol_;
  topRow_ = top;
  leftCol_ = left;
  if (leftMoved || !ScrollImage(oldTop)) Invalidate();
  SyncBars();
  PlaceEditor();
  TopLeftChanged();
}

bool TDrawGrid::ScrollImage(int oldTop) {
  // Moving the image costs one copy; worth it while less than half the scrolling area is new
  // and nothing is waiting to be painted (a pending region would not move with the image).
  if (!HandleAllocated() || !IsWindowVisible(handle_)) return false;
  RECT pending{};
  if (GetUpdateRect(handle_, &pending, FALSE)) return false;
  const Axis v = AxisOf(true);
  const int areaTop = FixedExtent(v), areaBottom = v.extent;
  if (areaBottom - areaTop <= 0) return false;
  int shift = 0;
  for (int r = std::min(oldTop, topRow_); r < std::max(oldTop, topRow_); ++r)
    shift += rowHeights_[static_cast<std::size_t>(r)] + lineWidth_;
  if (shift <= 0 || shift * 2 > areaBottom - areaTop) return false;
  const int width = GridWidth();
  HDC dc = GetDC(handle_);
  if (dc == nullptr) return false;
  const int height = areaBottom - areaTop - shift;
  BOOL copied = topRow_ > oldTop ? BitBlt(dc, 0, areaTop, width, height, dc, 0, areaTop + shift, SRCCOPY)
                                 : BitBlt(dc, 0, areaTop + shift, width, height, dc, 0, areaTop, SRCCOPY);
  ReleaseDC(handle_, dc);
  if (!copied) return false;
  // The strip the image left uncovered. A row the bottom edge cuts is laid out in its cut
  // rectangle (its text centred in what shows, or stars), so the row cut before the move and
  // the one cut after it are drawn again whole as well.
  const RECT fresh = topRow_ > oldTop ? RECT{0, areaBottom - shift, width, areaBottom}
                                      : RECT{0, areaTop, width, areaTop + shift};
  InvalidateRect(handle_, &fresh, FALSE);
  int redrawFrom = areaBottom;
  for (int pass = 0; pass < 2; ++pass) {
    const int first = pass == 0 ? oldTop : topRow_;
    const int moved = pass == 0 ? (topRow_ > oldTop ? -shift : shift) : 0;
    int y = areaTop;
    for (int r = first; r < rowCount_ && y < areaBottom; ++r) {
      const int bottom = y + rowHeights_[static_cast<std::size_t>(r)] + lineWidth_;
      if (bottom > areaBottom) redrawFrom = std::min(redrawFrom, std::max(areaTop, y + moved));
      y = bottom;
    }
  }
  if (redrawFrom < areaBottom) {
    const RECT cut{0, redrawFrom, width, areaBottom};
    InvalidateRect(handle_, &cut, FALSE);
  }
  return true;
}

void TDrawGrid::SetTopRow(int value) { MoveTopLeft(value, leftCol_); }
void TDrawGrid::SetLeftCol(int value) { MoveTopLeft(topRow_, value); }

void TDrawGrid::SetCol(int value) {
  if (value == col_) return;
  MoveCurrent(value, row_);
}

void TDrawGrid::SetRow(int value) {
  if (value == row_) return;
  MoveCurrent(col_, value);
}

bool TDrawGrid::MoveCurrent(int col, int row, int top, bool extend) {
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return false;
  if (!SelectCell(col, row)) return false;
  HideEditor(true);   // leaving the cell commits its text
  // The handlers may have changed the counts.
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return false;
  extend = extend && (options_ & goRangeSelect);
  const bool wasRange = IsRange();
  if (options_ & goRowSelect) {
    InvalidateRow(row_);
    col = fixedCols_;
  } else {
    InvalidateCell(col_, row_);
  }
  col_ = col;
  row_ = row;
  if (!extend) {
    anchorCol_ = col_;
    anchorRow_ = row_;
  }
  if (wasRange || IsRange()) Invalidate();
  // Scroll the current cell wholly into view.
  Axis v = AxisOf(true), h = AxisOf(false);
  v.first = std::clamp(top >= 0 ? top : topRow_, fixedRows_, std::max(fixedRows_, MaxFirst(v)));
  if (row_ < v.first) v.first = row_;
  else if (row_ > LastFull(v)) v.first = FirstShowing(row_, fixedRows_, FixedExtent(v), v.extent, v.line, rowHeights_);
  if (col_ < h.first) h.first = col_;
  else if (col_ > LastFull(h)) h.first = FirstShowing(col_, fixedCols_, FixedExtent(h), h.extent, h.line, colWidths_);
  MoveTopLeft(v.first, h.first);
  if (options_ & goRowSelect) InvalidateRow(row_);
  else InvalidateCell(col_, row_);
  if (options_ & goAlwaysShowEditor) ShowEditor();
  return true;
}

bool TDrawGrid::IsSelected(int col, int row) const {
  if (col < fixedCols_ || row < fixedRows_) return false;
  if (row < std::min(anchorRow_, row_) || row > std::max(anchorRow_, row_)) return false;
  if (options_ & goRowSelect) return true;
  return col >= std::min(anchorCol_, col_) && col <= std::max(anchorCol_, col_);
}

bool TDrawGrid::IsRange() const { return anchorRow_ != row_ || (anchorCol_ != col_ && !(options_ & goRowSelect)); }

void TDrawGrid::CollapseSelection() {
  if (!IsRange()) return;
  anchorCol_ = col_;
  anchorRow_ = row_;
  Invalidate();
}

TGridRect TDrawGrid::Selection() const {
  TGridRect r;
  r.Left = (options_ & goRowSelect) ? fixedCols_ : std::min(anchorCol_, col_);
  r.Right = (options_ & goRowSelect) ? colCount_ - 1 : std::max(anchorCol_, col_);
  r.Top = std::min(anchorRow_, row_);
  r.Bottom = std::max(anchorRow_, row_);
  return r;
}

void TDrawGrid::SetSelection(const TGridRect& value) {
  const int left = std::clamp(value.Left, fixedCols_, colCount_ - 1);
  const int right = std::clamp(value.Right, fixedCols_, colCount_ - 1);
  const int top = std::clamp(value.Top, fixedRows_, rowCount_ - 1);
  const int bottom = std::clamp(value.Bottom, fixedRows_, rowCount_ - 1);
  HideEditor(true);
  anchorCol_ = left;
  anchorRow_ = top;
  col_ = (options_ & goRowSelect) ? fixedCols_ : right;
  row_ = bottom;
  if (!(options_ & goRangeSelect)) {
    anchorCol_ = col_;
    anchorRow_ = row_;
  }
  Invalidate();
}

TGridDrawState TDrawGrid::StateOf(int col, int row) const {
  if (col < fixedCols_ || row < fixedRows_) return gdFixed;
  TGridDrawState state = 0;
  if (IsSelected(col, row)) state |= gdSelected;
  if (col == col_ && row == row_ && HandleAllocated() && Focused()) state |= gdFocused;
  return state;
}
