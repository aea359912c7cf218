// The quote list's cell drawing, change highlights, direct row and column redraws, fonts and
// colours. What a cell shows is ReportCells' business; this file fills, draws and frames it.
#include "data/UtilData.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cstring>

namespace {

using zuvo::views::ThemeColour;

constexpr int kNameFontEntry = 11;     // FONT12
constexpr int kNumberFontEntry = 12;   // FONT13
constexpr int kHeaderFontEntry = 13;   // FONT14
using zuvo::views::kMaxFontStep;
constexpr int kBoldStyle = 1;
using zuvo::views::kFastChangeColumn;
constexpr int kAlignRight = 2;
constexpr int kAlignCentre = 0;
using zuvo::views::kHeaderRows;

HFONT MakeFont(int entry, int step) {
  const FontRecord& font = FontTable[entry];
  return CreateFontA(font.height + step - 1, 0, 0, 0, font.style == kBoldStyle ? FW_BOLD : FW_NORMAL, 0, 0,
                     0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, font.face);
}

void DeleteFont(HFONT& font) {
  if (font != nullptr) DeleteObject(font);
  font = nullptr;
}

// The row's change marks live in the model's rows; the drawing code ages and clears them.
ReportRow* MutableRow(zuvo::views::ReportModel& model, int dataRow) {
  if (dataRow < 0 || dataRow >= model.RowCount() || model.Rows() == nullptr) return nullptr;
  return const_cast<ReportRow*>(&model.Rows()[dataRow]);
}

}  // namespace

// ---- Fonts ------------------------------------------------------------------------------------

TReportView::ReportFonts::~ReportFonts() {
  DeleteFont(name);
  DeleteFont(number);
  DeleteFont(header);
}

void TReportView::ReportFonts::Rebuild(int fontStep) {
  DeleteFont(name);
  DeleteFont(number);
  DeleteFont(header);
  const int step = std::clamp(fontStep, 0, kMaxFontStep);
  name = MakeFont(kNameFontEntry, step);
  number = MakeFont(kNumberFontEntry, step);
  header = MakeFont(kHeaderFontEntry, step);
}

// ---- Handlers -----------------------------------------------------------------------------------

void TReportView::AttachDrawingHandlers() {
  if (DrawGrid1 != nullptr) {
    DrawGrid1->OnDrawCell = [this](TObject* sender, int column, int row, TRect rect, TGridDrawState state) {
      DrawGrid1DrawCell(sender, column, row, rect, state);
    };
  }
  if (Timer1 != nullptr) {
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    Timer1->UpdateTimer();
  }
  ApplyFontsAndColours();
}

void TReportView::ApplyFontsAndColours() {
  fonts_.Rebuild(attr.fontStep);
  if (DrawGrid1 == nullptr) return;
  // The columns are laid out again in the cells' fonts; the sort the rows are in stays while its
  // column is still shown.
  const std::uint32_t sortColumn = attr.sortColumn;
  MeasureColumnMetrics(fonts_.name, fonts_.number, fonts_.header);
  model_->ApplyColumnScheme();
  const std::uint8_t* ids = attr.columnIds;
  const std::uint8_t* idsEnd = ids + std::min<std::uint32_t>(attr.columnCount, kMaxColumns);
  if (std::find(ids, idsEnd, sortColumn) != idsEnd) attr.sortColumn = sortColumn;
  MirrorGridToControl();
  DrawGrid1->SetFixedColor(static_cast<TColor>(ThemeColour(zuvo::views::kHeaderBack)));
  DrawGrid1->SetColor(static_cast<TColor>(ThemeColour(zuvo::views::kOddRowBack)));
  DrawGrid1->Canvas()->Pen()->SetColor(static_cast<TColor>(ThemeColour(zuvo::views::kGridLine)));
}

void TReportView::ViewApplyColors() {
  ApplyFontsAndColours();
  if (DrawGrid1 != nullptr) {
    UpdateHorizontalScrollBar();
    DrawGrid1->Invalidate();
  }
  if (cmdBox != nullptr) {
    cmdBox->background = ThemeColour(zuvo::views::kOddRowBack);
    cmdBox->Redraw();
  }
}

// ---- Cells ----------------------------------------------------------------------------------------

int TReportView::ColumnIdAt(int column) const {
  if (column < 0 || column >= kMaxColumns || static_cast<std::uint32_t>(column) >= attr.columnCount) return -1;
  return attr.columnIds[column];
}

void TReportView::DrawGridLines(const TRect& rect) {
  if (!gridLines || rect.right <= rect.left || rect.bottom <= rect.top) return;
  TCanvas* canvas = DrawGrid1->Canvas();
  canvas->Pen()->SetColor(static_cast<TColor>(ThemeColour(zuvo::views::kGridLine)));
  canvas->MoveTo(rect.left, rect.bottom - 1);
  canvas->LineTo(rect.right - 1, rect.bottom - 1);
  canvas->LineTo(rect.right - 1, rect.top - 1);
}

void TReportView::DrawHeaderCell(const TRect& rect, int column) {
  const zuvo::views::HeaderContent header =
      zuvo::views::ReportHeaderCell(ColumnIdAt(column), model_->ShownBlock(), attr.sortColumn, model_->directionFlag);
  TCanvas* canvas = DrawGrid1->Canvas();
  HDC dc = canvas->Handle();
  SetBkColor(dc, ThemeColour(header.background));
  SetTextColor(dc, ThemeColour(header.colour));
  HGDIOBJ old = fonts_.header != nullptr ? SelectObject(dc, fonts_.header) : nullptr;
  DrawTextInRect(this, dc, rect, header.text.c_str(), kAlignRight, kAlignCentre);
  if (old != nullptr) SelectObject(dc, old);
  DrawGridLines(rect);
}

zuvo::views::CellQuery TReportView::QueryCell(int column, int row) {
  const int dataRow = row - kHeaderRows;
  zuvo::views::CellQuery query;
  query.id = ColumnIdAt(column);
  query.gridRow = row;
  query.currentRow = row == DrawGrid1->Row();
  query.fixedColumn = column < DrawGrid1->FixedCols();
  query.hasRows = dataRow >= 0 && dataRow < model_->RowCount();
  query.invert = invertDisplay != 0;
  if (query.hasRows) {
    const ReportRow& r = model_->Rows()[dataRow];
    query.instrument = r.Instrument();
    query.changed = IsRecentlyChanged(row) ? r.changeFlags : 0;
  }
  return query;
}

void TReportView::DrawGrid1DrawCell(TObject*, int column, int row, TRect rect, TGridDrawState) {
  if (DrawGrid1 == nullptr) return;
  // The grid cuts a partly visible last column or row at its edge; the text is placed in the
  // whole cell (and cut by the window, which has no scroll bars of its own), so that the part
  // on screen shows what fits of it instead of "***".
  if (column >= 0 && column < DrawGrid1->ColCount()) rect.right = std::max(rect.right, rect.left + DrawGrid1->ColWidths(column));
  if (row >= 0 && row < DrawGrid1->RowCount()) rect.bottom = std::max(rect.bottom, rect.top + DrawGrid1->RowHeights(row));
  const zuvo::views::CellQuery query = QueryCell(column, row);
  // Background first, one pixel wider to the right so that no seam shows between cells.
  int background = zuvo::views::kHeaderBack;
  zuvo::views::CellContent cell;
  if (row >= kHeaderRows) {
    cell = zuvo::views::ReportCell(query);
    background = cell.background;
  }
  TCanvas* canvas = DrawGrid1->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ThemeColour(background)));
  canvas->FillRect(TRect(rect.left, rect.top, rect.right + 1, rect.bottom));
  HDC dc = canvas->Handle();
  SetBkColor(dc, ThemeColour(background));
  if (row < kHeaderRows) {
    DrawHeaderCell(rect, column);
    return;
  }
  if (cell.blank) {
    TextOutA(dc, rect.left + 1, rect.top + 1, cell.text.c_str(), static_cast<int>(cell.text.size()));
    return;
  }
  HFONT font = cell.nameFont ? fonts_.name : fonts_.number;
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  if (cell.pair) {
    DrawPairTextInRect(dc, rect, ThemeColour(cell.colour), ThemeColour(cell.colour2), cell.text.c_str(),
                       cell.text2.c_str(), kAlignRight, kAlignCentre);
  } else {
    SetTextColor(dc, ThemeColour(cell.colour));
    DrawTextInRect(this, dc, rect, cell.text.c_str(), kAlignRight, kAlignCentre);
  }
  if (old != nullptr) SelectObject(dc, old);
  DrawGridLines(rect);
  RememberPaint(column, row, rect, cell);
}

// ---- Highlights and direct redraws ------------------------------------------------------------------

bool TReportView::IsRecentlyChanged(int gridRow) {
  ReportRow* row = MutableRow(*model_, gridRow - kHeaderRows);
  if (row == nullptr) return false;
  if (zuvo::views::IsTickRecent(changeTick, row->changeTick)) return true;
  row->changeFlags = 0;
  return false;
}

bool TReportView::IsCellChanged(int columnId, int gridRow) {
  const std::uint32_t bit = zuvo::views::ChangeBitOfColumn(columnId);
  const ReportRow* row = MutableRow(*model_, gridRow - kHeaderRows);
  if (bit == 0 || row == nullptr || (row->changeFlags & bit) == 0) return false;
  return IsRecentlyChanged(gridRow);
}

int TReportView::LastShownRow() const {
  if (DrawGrid1 == nullptr) return model_->grid.topRow + model_->grid.visibleRows;
  return std::min(DrawGrid1->RowCount() - 1, DrawGrid1->TopRow() + DrawGrid1->VisibleRowCount());
}

void TReportView::RedrawRow(int gridRow, bool onlyIfVisible) {
  if (DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated()) return;
  if (onlyIfVisible && gridRow >= kHeaderRows &&
      (gridRow < DrawGrid1->TopRow() || gridRow > LastShownRow()))
    return;
  DrawGrid1->RedrawRow(gridRow);
}

void TReportView::RedrawFastChangeColumn() {
  if (DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated()) return;
  int column = -1;
  for (int c = 0; c < DrawGrid1->ColCount(); ++c) {
    if (ColumnIdAt(c) == kFastChangeColumn) {
      column = c;
      break;
    }
  }
  if (column < 0) return;
  const int last = std::min(LastShownRow(), model_->RowCount() + kHeaderRows - 1);
  for (int row = DrawGrid1->TopRow(); row <= last; ++row) DrawGrid1->RedrawCell(column, row);
}

void TReportView::Timer1Timer(TObject*) {
  changeTick = zuvo::views::NextChangeTick(changeTick);
  if (DrawGrid1 == nullptr) return;
  const int last = std::min(LastShownRow(), model_->RowCount() + kHeaderRows - 1);
  for (int row = std::max(kHeaderRows, DrawGrid1->TopRow()); row <= last; ++row) {
    const ReportRow* r = MutableRow(*model_, row - kHeaderRows);
    if (r == nullptr || r->changeFlags == 0) continue;
    if (!IsRecentlyChanged(row)) RepaintChangedCells(row);
  }
}

void TReportView::MarkRowChanged(int dataRow, std::uint32_t flags) {
  ReportRow* row = MutableRow(*model_, dataRow);
  if (row == nullptr) return;
  if (flags != 0) {
    row->changeFlags = flags;
    row->changeTick = changeTick;
  }
  RepaintChangedCells(dataRow + kHeaderRows);
}
