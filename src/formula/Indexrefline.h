// The reference-line dialog "参考线": the up to 16 reference lines of an indicator in two grids
// (lines 1-8 and 9-16); OK replaces the indicator's lines with the numbers read from the cells,
// or, where a cell holds text that is no number, says so and stays open on that cell.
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

// Reads a reference-line value from a cell's text: the whole text, blanks around it cut, as the
// formula dialogs read numbers (no leading part is taken for the number: "1.2.3" and "12abc" are
// none). True with *value and *decimals (the places after the point, less an exponent's shift,
// held to 0..10); false for a blank text, for a text longer than kCellMaxBytes and for any other.
bool ParseRefLineCell(const std::string& text, double* value, int* decimals);
