// What each on-screen data cell of a quote list was last painted with, so that a pushed quote
// repaints only the cells whose look it changed. A record holds everything the cell's pixels
// follow from (place, texts, resolved colours, font, grid lines and the grid's own look), so two
// equal records paint the same pixels.
//
// A record describes the pixels only while nothing but the cell's own painting wrote there. The
// grid keeps that true: whatever else touches the image (a resize, a font or colour change, a
// scroll) either invalidates it, so the pending paint repaints the cell anyway, or moves whole
// rows with their pixels, which changes the rows' places and so no longer matches their
// records. A missing or different record only costs a repaint.
//
// Storage is direct-mapped by grid row: rows closer together than the slot count never share a
// slot, and the owner asks for at least as many slots as rows fit on screen. UI thread only.
#pragma once

#include "platform/drawing/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::views {

struct PaintedCell {
  int gridRow = -1;                 // -1: nothing recorded
  int left = 0, top = 0, right = 0, bottom = 0;   // the rectangle the cell was drawn in
  COLORREF background = 0;
  COLORREF colour = 0;
  COLORREF colour2 = 0;             // pairs only
  COLORREF separator = 0;           // pairs only: the " / " between the texts
  COLORREF gridLine = 0;            // with grid lines only
  HFONT font = nullptr;
  // The grid's own look around the cell: its line fills follow these.
  std::uint32_t gridColour = 0;
  std::uint32_t fixedColour = 0;
  std::uint32_t gridOptions = 0;
  int lineWidth = 0;
  bool fixed = false;
  bool pair = false;
  bool gridLines = false;
  std::string text;
  std::string text2;
  bool operator==(const PaintedCell&) const = default;
};

class ShownCells {
 public:
  // Makes room for `columns` columns and `rows` rows on screen; a change of shape forgets every
  // record.
  void Reserve(int columns, int rows);
  // Records what grid cell (column, cell.gridRow) was painted with; a column outside the
  // reserved ones is not recorded.
  void Remember(int column, const PaintedCell& cell);
  // True when the cell's record equals `cell`: painting it again would change no pixel.
  bool Shows(int column, const PaintedCell& cell) const;
  void Forget();

 private:
  const PaintedCell* Slot(int column, int gridRow) const;
  int columns_ = 0;
  int slots_ = 0;   // a power of two
  std::vector<PaintedCell> cells_;   // slots_ rows of columns_ records
};

}  // namespace zuvo::views
