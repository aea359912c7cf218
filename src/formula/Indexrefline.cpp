#include "formula/Indexrefline.h"

#include "core/TypedNumber.h"
#include "formula/DialogNumbers.h"
#include "formula/IndexModel.h"
#include "platform/forms/Grid.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpstringgrid.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using zuvo::widgets::TXPButton;

namespace {

constexpr int kNumberColumnWidth = 40;
constexpr int kValueColumnWidth = 100;
constexpr int kRowHeight = 20;

constexpr int kMaxRefLineDecimals = 10;

TXPStringGrid* MakeGrid(TIndexRefLineDlg* form, const char* name, int left, int firstLine) {
  auto* grid = new TXPStringGrid(form);
  grid->SetName(name);
  grid->SetParent(form);
  grid->SetColCount(2);
  grid->SetRowCount(TIndexRefLineDlg::kRows + 1);
  grid->SetFixedCols(1);
  grid->SetFixedRows(1);
  grid->SetDefaultRowHeight(kRowHeight);
  grid->SetColWidths(0, kNumberColumnWidth);
  grid->SetColWidths(1, kValueColumnWidth);
  grid->SetOptions(grid->Options() | goEditing);
  grid->SetScrollBars(ssNone);
  // Two columns and nine rows with their lines and the edge, without scroll bars.
  const int height = (TIndexRefLineDlg::kRows + 1) * (kRowHeight + 1) + 4;
  grid->SetBounds(left, 12, kNumberColumnWidth + kValueColumnWidth + 6, height);
  grid->SetCells(0, 0, " 序号");
  grid->SetCells(1, 0, " 值");
  for (int row = 1; row <= TIndexRefLineDlg::kRows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%4d", firstLine + row - 1);
    grid->SetCells(0, row, label);
  }
  grid->OnKeyDown = Handler(form, &TIndexRefLineDlg::GridKeyDown);
  return grid;
}

}  // namespace

bool ParseRefLineCell(const std::string& cell, double* value, int* decimals) {
  if (cell.size() > TIndexRefLineDlg::kCellMaxBytes) return false;
  double read = 0;
  if (!ReadDialogNumber(cell, &read)) return false;
  // The places the line is labelled with: the digits after the point, less an exponent's shift
  // (an exponent of any length, "0E-2147483648" too, is held without overflow).
  *value = read;
  *decimals = std::clamp(zuvo::core::TypedPlaces(cell, true), 0, kMaxRefLineDecimals);
  return true;
}

TIndexRefLineDlg::TIndexRefLineDlg(TComponent* owner, CZvIndex* indicator) : TForm(owner), Indicator(indicator) {
  SetName("IndexRefLineDlg");
  SetCaption("参考线");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  StringGrid1 = MakeGrid(this, "StringGrid1", 12, 1);
  StringGrid2 = MakeGrid(this, "StringGrid2", 12 + StringGrid1->Width() + 10, kRows + 1);
  const int width = StringGrid2->Left() + StringGrid2->Width() + 12;
  const int buttonsTop = StringGrid1->Top() + StringGrid1->Height() + 10;
  SetClientWidth(width);
  SetClientHeight(buttonsTop + 25 + 10);

  Button1 = PlaceControl<TXPButton>(this, this, "Button1", width - 12 - 75 - 6 - 75, buttonsTop, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->OnClick = Handler(this, &TIndexRefLineDlg::Button1Click);
  Button2 = PlaceControl<TXPButton>(this, this, "Button2", width - 12 - 75, buttonsTop, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  if (Indicator != nullptr) {
    const int count = static_cast<int>(Indicator->refLineCount);
    for (int i = 0; i < count && i < 2 * kRows; ++i) {
      const CZvIndexRefLine* line = Indicator->GetRefLine(i);
      if (line == nullptr) break;
      TXPStringGrid* grid = i < kRows ? StringGrid1 : StringGrid2;
      grid->SetCells(1, i % kRows + 1, NumberText(line->value));
    }
  }
  SetActiveControl(StringGrid1);
}

void TIndexRefLineDlg::Button1Click(TObject*) {
  // What is being typed counts too.
  StringGrid1->SetEditorMode(false);
  StringGrid2->SetEditorMode(false);
  // Every cell is read before the lines are replaced: a cell that holds no number keeps the
  // dialog open on it, with the indicator's lines as they were.
  struct Line {
    double value;
    int decimals;
  };
  std::vector<Line> lines;
  int number = 0;
  for (TXPStringGrid* grid : {StringGrid1, StringGrid2}) {
    for (int row = 1; row <= kRows; ++row) {
      ++number;
      const std::string cell = grid->Cells(1, row);
      if (zuvo::core::IsBlankText(cell)) continue;
      Line line{};
      if (ParseRefLineCell(cell, &line.value, &line.decimals)) {
        lines.push_back(line);
        continue;
      }
      char message[80];
      std::snprintf(message, sizeof message, "参考线 %d 不是有效的数值。  ", number);
      MessageBoxA(Handle(), message, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      SetActiveControl(grid);
      grid->SetCol(1);
      grid->SetRow(row);
      SetModalResult(mrNone);
      return;
    }
  }
  if (Indicator != nullptr) {
    Indicator->refLineCount = 0;
    for (const Line& line : lines) Indicator->AddRefLine(line.value, line.decimals);
  }
  SetModalResult(mrOk);
}

void TIndexRefLineDlg::GridKeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_RETURN) {
    key = 0;
    Button1Click(Button1);
  } else if (key == VK_ESCAPE) {
    key = 0;
    SetModalResult(mrCancel);
  }
}
