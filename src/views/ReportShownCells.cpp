#include "views/ReportShownCells.h"

namespace zuvo::views {

void ShownCells::Reserve(int columns, int rows) {
  int slots = 16;
  while (slots < rows + 2) slots *= 2;
  if (columns <= columns_ && slots <= slots_) return;
  columns_ = columns > columns_ ? columns : columns_;
  slots_ = slots > slots_ ? slots : slots_;
  cells_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(slots_), PaintedCell{});
}

const PaintedCell* ShownCells::Slot(int column, int gridRow) const {
  if (column < 0 || column >= columns_ || gridRow < 0 || slots_ == 0) return nullptr;
  const std::size_t slot = static_cast<std::size_t>(gridRow) & static_cast<std::size_t>(slots_ - 1);
  return &cells_[slot * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
}

void ShownCells::Remember(int column, const PaintedCell& cell) {
  if (const PaintedCell* slot = Slot(column, cell.gridRow)) *const_cast<PaintedCell*>(slot) = cell;
}

bool ShownCells::Shows(int column, const PaintedCell& cell) const {
  const PaintedCell* slot = Slot(column, cell.gridRow);
  return slot != nullptr && cell.gridRow >= 0 && *slot == cell;
}

void ShownCells::Forget() {
  for (PaintedCell& cell : cells_) cell = PaintedCell{};
}

}  // namespace zuvo::views
