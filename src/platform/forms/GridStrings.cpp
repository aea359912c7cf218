// The string grid: a draw grid keeping a text and an object per cell, and its rows and columns
// as string lists.
#include "platform/forms/Grid.h"

#include <algorithm>
#include <memory>

// ---- TStringGrid ---------------------------------------------------------------------------------

// A row or column of the grid seen as a string list.
class TStringGrid::Line : public TStrings {
 public:
  Line(TStringGrid* grid, bool isRow, int index) : grid_(grid), isRow_(isRow), index_(index) {}
  bool IsRow() const { return isRow_; }
  int Index() const { return index_; }
  int Count() const override { return isRow_ ? grid_->ColCount() : grid_->RowCount(); }
  std::string Get(int i) const override { return isRow_ ? grid_->Cells(i, index_) : grid_->Cells(index_, i); }
  void Put(int i, const std::string& s) override {
    if (isRow_) grid_->SetCells(i, index_, s); else grid_->SetCells(index_, i, s);
  }
  void* GetObject(int i) const override { return isRow_ ? grid_->Objects(i, index_) : grid_->Objects(index_, i); }
  void PutObject(int i, void* o) override {
    if (isRow_) grid_->SetObjects(i, index_, o); else grid_->SetObjects(index_, i, o);
  }
  // The line's length is the grid's. Add (an insert at the end) fills the next slot by position
  // (after Clear: cell 0, 1, ...); Insert shifts the cells from the index one on (the last one
  // falls off); Delete shifts the later cells back and empties the last.
  void Insert(int i, const std::string& s) override {
    const int count = Count();
    if (i < 0 || i > count) return;
    if (i == count) {
      i = added_;
      if (i >= count) return;
      Put(i, s);
      added_ = i + 1;
      return;
    }
    for (int k = count - 1; k > i; --k) {
      Put(k, Get(k - 1));
      PutObject(k, GetObject(k - 1));
    }
    Put(i, s);
    PutObject(i, nullptr);
  }
  void Delete(int i) override {
    const int count = Count();
    if (i < 0 || i >= count) return;
    for (int k = i; k < count - 1; ++k) {
      Put(k, Get(k + 1));
      PutObject(k, GetObject(k + 1));
    }
    Put(count - 1, std::string());
    PutObject(count - 1, nullptr);
  }
  void Clear() override {
    for (int i = 0; i < Count(); ++i) {
      Put(i, std::string());
      PutObject(i, nullptr);
    }
    added_ = 0;
  }

 private:
  TStringGrid* grid_;
  bool isRow_;
  int index_;
  int added_ = 0;
};

TStringGrid::TStringGrid(TComponent* owner) : TDrawGrid(owner) { TStringGrid::SizeChanged(); }

TStringGrid::~TStringGrid() = default;

void TStringGrid::SizeChanged() {
  const int cols = ColCount(), rows = RowCount();
  const int oldCols = cellCols_;
  const int oldRows = oldCols > 0 ? static_cast<int>(cells_.size()) / oldCols : 0;
  if (cols == oldCols && rows == oldRows) return;
  // Rows are stored one after another: with the columns unchanged, rows come and go at the end
  // in place, so a list that grows by a row at a time does not copy every cell each time.
  if (cols == oldCols) {
    cells_.resize(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    return;
  }
  std::vector<Cell> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
  for (int r = 0; r < std::min(rows, oldRows); ++r)
    for (int c = 0; c < std::min(cols, oldCols); ++c)
      cells[static_cast<std::size_t>(r) * cols + c] = std::move(cells_[static_cast<std::size_t>(r) * oldCols + c]);
  cells_ = std::move(cells);
  cellCols_ = cols;
}

TStringGrid::Cell* TStringGrid::CellAt(int col, int row) {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return nullptr;
  return &cells_[static_cast<std::size_t>(row) * cellCols_ + col];
}

const TStringGrid::Cell* TStringGrid::CellAt(int col, int row) const {
  return const_cast<TStringGrid*>(this)->CellAt(col, row);
}

std::string TStringGrid::Cells(int col, int row) const {
  const Cell* cell = CellAt(col, row);
  return cell != nullptr ? cell->text : std::string();
}

void TStringGrid::SetCells(int col, int row, const std::string& text) {
  Cell* cell = CellAt(col, row);
  if (cell == nullptr || cell->text == text) return;
  cell->text = text;
  InvalidateCell(col, row);
}

void* TStringGrid::Objects(int col, int row) const {
  const Cell* cell = CellAt(col, row);
  return cell != nullptr ? cell->object : nullptr;
}

void TStringGrid::SetObjects(int col, int row, void* object) {
  if (Cell* cell = CellAt(col, row)) cell->object = object;
}

TStrings* TStringGrid::Rows(int row) {
  if (row < 0 || row >= RowCount()) return nullptr;
  for (auto& line : lines_)
    if (line->IsRow() && line->Index() == row) return line.get();
  lines_.push_back(std::make_unique<Line>(this, true, row));
  return lines_.back().get();
}

TStrings* TStringGrid::Cols(int col) {
  if (col < 0 || col >= ColCount()) return nullptr;
  for (auto& line : lines_)
    if (!line->IsRow() && line->Index() == col) return line.get();
  lines_.push_back(std::make_unique<Line>(this, false, col));
  return lines_.back().get();
}

void TStringGrid::ColumnMoved(int from, int to) {
  const int cols = ColCount();
  if (cellCols_ == cols && from >= 0 && to >= 0 && from < cols && to < cols) {
    for (int r = 0; r < RowCount(); ++r) {
      auto first = cells_.begin() + static_cast<std::ptrdiff_t>(r) * cols;
      if (from < to) std::rotate(first + from, first + from + 1, first + to + 1);
      else std::rotate(first + to, first + from, first + from + 1);
    }
  }
  TDrawGrid::ColumnMoved(from, to);
}

std::string TStringGrid::GetEditText(int col, int row) {
  std::string value = Cells(col, row);
  if (OnGetEditText) {
    TGetEditEvent handler = OnGetEditText;
    handler(this, col, row, value);
  }
  return value;
}

void TStringGrid::SetEditText(int col, int row, const std::string& value) {
  SetCells(col, row, value);
  TDrawGrid::SetEditText(col, row, value);
}

void TStringGrid::DrawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  const Cell* cell = CellAt(col, row);
  if (cell == nullptr || cell->text.empty()) return;
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor((state & gdSelected) ? clHighlightText : Font()->Color());
  canvas->TextRect(rect, rect.left + 2, rect.top + 2, cell->text);
  canvas->Brush()->SetStyle(bsSolid);
}
