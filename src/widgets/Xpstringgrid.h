// A string grid with the package's flat border that paints its whole client area itself: fixed
// rows and columns in FixedColor without lines, one-pixel light grey lines between the scrolling
// cells only, the current cell (or, with goRowSelect, its row) in the system highlight colour
// with white text, and each text on one line, 3 pixels in from the cell's left line and cut
// before its right one.
//
// Only the painting changes: selection, scrolling, editing and events are the base grid's. The
// painting reads nothing but the base's geometry, cells, colours and font; DefaultDrawing,
// OnDrawCell, the line width and options and the focus rectangle play no part. The in-place
// editor is a child window and paints itself over the grid. A column or row of size 0 draws no
// text; a text never spills into the next cell. UI thread only.
#pragma once

#include "platform/forms/Grid.h"
#include "widgets/XpFlatBorder.h"

#include <string>

class TXPStringGrid : public TXPFlatBorder<TStringGrid> {
 public:
  explicit TXPStringGrid(TComponent* owner) : TXPFlatBorder<TStringGrid>(owner) {}
  const char* ClassName() const override { return "TXPStringGrid"; }

  // WM_PAINT paints through OnPaint, not the base; WM_ERASEBKGND erases nothing (answers 1).
  void WndProc(TMessage& message) override;
  // Paints the client area into `dc` (a paint or client context of the grid's window).
  void OnPaint(void* dc);
  // The pixels a cell text takes in the grid's font, its insets on both sides included: a text
  // is shown whole when this is at most its column's width. 0 for an empty text.
  int CellTextWidth(const std::string& text);
  // Off: no cell or row is drawn as current, for a list that holds nothing (the grid keeps one
  // blank scrolling row, which is not an item to select); the current cell itself stays. On
  // by default.
  void SetCurrentShown(bool shown) {
    if (shown == currentShown_) return;
    currentShown_ = shown;
    Invalidate();
  }
  bool CurrentShown() const { return currentShown_; }

 private:
  bool currentShown_ = true;
};

namespace zuvo::widgets {
// Names TXPStringGrid in the package's class table.
void RegisterXpstringgrid();
}  // namespace zuvo::widgets
