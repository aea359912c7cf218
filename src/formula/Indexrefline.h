// The reference-line dialog "参考线": the up to 16 reference lines of an indicator in two grids
// (lines 1-8 and 9-16); OK replaces the indicator's lines with the numbers read from the cells.
// Enter and Esc inside a grid act as OK and Cancel. UI thread only.
#pragma once

#include "platform/forms/Form.h"

#include <string>

class CZvIndex;
class TXPStringGrid;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

class TIndexRefLineDlg : public TForm {
 public:
  static constexpr int kRows = 8;
  static constexpr int kCellMaxBytes = 63;

  TIndexRefLineDlg(TComponent* owner, CZvIndex* indicator);
  const char* ClassName() const override { return "TIndexRefLineDlg"; }

  void Button1Click(TObject* Sender);   // 确定: replaces the lines
  void GridKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

  CZvIndex* Indicator = nullptr;
  TXPStringGrid* StringGrid1 = nullptr;           // lines 1-8
  TXPStringGrid* StringGrid2 = nullptr;           // lines 9-16
  zuvo::widgets::TXPButton* Button1 = nullptr;    // 确定 (default)
  zuvo::widgets::TXPButton* Button2 = nullptr;    // 取消 (cancel)
};

// Reads a reference-line value from a cell's text (at most its first 63 bytes): the bytes before
// the first "+", "-", "." or digit are skipped; the number is the longest run of digits with at
// most one "." and a sign only as its first byte. False for an empty run; else the value (a run
// without digits, a lone sign or point, reads as 0) and the count of digits after the point.
bool ParseRefLineCell(const std::string& text, double* value, int* decimals);
