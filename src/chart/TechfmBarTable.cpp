// The K-line chart's bar table: the chart's bars as rows of a draw grid that replaces the chart
// while it is shown. The grid keeps no texts: each cell is formatted from the bar buffer when the
// grid asks for it, so live bars need only a row count and an invalidation.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/TableCells.h"
#include "core/CoreUtil.h"

#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace zuvo::chart {

namespace {

using zuvo::chart::kSlotBackground;
using zuvo::chart::kSlotLevel;
// Colour-table slots (slot n is COLOR(n + 1)).
constexpr int kSlotHeaderText = 21;    // COLOR22
constexpr int kSlotTableText = 30;          // COLOR31
using zuvo::chart::kSlotHeaderBack;

constexpr int kAlignCentre = kCellCentred;
constexpr int kAlignRight = kCellRight;

// Market kinds: 1 and 6 keep the amount (shown in units of 10000), 2 open interest.
constexpr int kSharesKind = 1;
constexpr int kBrokerSharesKind = 6;
constexpr int kFuturesKind = 2;

constexpr int kHeaderRows = 1;
constexpr int kLeftRows = 2;           // header and one empty row after leaving
constexpr int kMaxDecimals = 10;       // instrument tables are untrusted
constexpr int kTableFontHeight = -12;

constexpr const char* kHeaders[TTechFormView::kBarTableColumns] = {"时间", "开", "高", "低", "收", "成交量", "成交额"};
constexpr char kOpenInterestHeader[] = "持仓量";

std::string Printed(const char* format, double value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, value);
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

}  // namespace

// ---- Construction and colours ---------------------------------------------------------------

void TTechFormView::BuildBarTable() {
  DrawGrid1 = new TDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetVisible(false);
  DrawGrid1->SetParent(this);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->SetColCount(kBarTableColumns);
  DrawGrid1->SetRowCount(kLeftRows);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(kHeaderRows);
  DrawGrid1->SetDefaultColWidth(kBarTableColumnWidth);
  DrawGrid1->SetOptions(goFixedHorzLine | goHorzLine | goColSizing | goRowSelect);
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->Font()->SetName("Tahoma");
  DrawGrid1->Font()->SetHeight(kTableFontHeight);
  DrawGrid1->Font()->SetColor(clWhite);
  DrawGrid1->OnDrawCell = [this](TObject* sender, int column, int row, TRect rect, TGridDrawState state) {
    DrawGrid1DrawCell(sender, column, row, rect, state);
  };
  DrawGrid1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    DrawGrid1MouseDown(sender, button, shift, x, y);
  };
}

void TTechFormView::RestoreBarTableMode() {
  if (DrawGrid1 == nullptr || (attr.modeFlags & kBarTableMode) == 0 || DrawGrid1->Visible()) return;
  DrawGrid1->SetVisible(true);
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
}

void TTechFormView::ApplyBarTableColors() {
  if (DrawGrid1 == nullptr) return;
  DrawGrid1->SetColor(static_cast<TColor>(ColorTable[kSlotBackground]));
  DrawGrid1->SetFixedColor(static_cast<TColor>(ColorTable[kSlotHeaderBack]));
}

// ---- Mode -------------------------------------------------------------------------------------

bool TTechFormView::BarTableShown() const { return DrawGrid1 != nullptr && DrawGrid1->Visible(); }

void TTechFormView::ShowBarTable(bool show) {
  if (DrawGrid1 == nullptr) return;
  if (show) {
    HideDataWindow();
    attr.modeFlags |= kBarTableMode;
    if (static_cast<std::uint32_t>(DrawGrid1->RowCount()) < barCount + 1)
      DrawGrid1->SetRowCount(static_cast<int>(barCount + 1));
    FitBarTableColumns();
    DrawGrid1->SetVisible(true);
    DrawGrid1->SetRow(DrawGrid1->RowCount() - 1);
    DrawGrid1->Invalidate();
    if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
    if (cmdBox != nullptr && cmdBox->handle != nullptr) ShowWindow(cmdBox->handle, SW_HIDE);
    return;
  }
  attr.modeFlags &= ~kBarTableMode;
  DrawGrid1->SetVisible(false);
  DrawGrid1->SetRowCount(kLeftRows);
  if (CanFocus()) SetFocus();
  PaintChart();
  PresentChart(true);
  if (cmdBox != nullptr && cmdBox->handle != nullptr) ShowWindow(cmdBox->handle, SW_SHOWNOACTIVATE);
}

void TTechFormView::RefreshBarTable() {
  if (DrawGrid1 == nullptr) return;
  // The row count never shrinks here: a reload with fewer bars leaves rows that draw empty.
  if (static_cast<std::uint32_t>(DrawGrid1->RowCount()) < barCount + 1) {
    DrawGrid1->SetRowCount(static_cast<int>(barCount + 1));
    DrawGrid1->SetRow(DrawGrid1->RowCount() - 1);
  }
  FitBarTableColumns();
  DrawGrid1->Invalidate();
  if (Panel1 != nullptr && Panel1->Visible()) Panel1->Invalidate();
}

void TTechFormView::FitBarTableColumns() {
  if (DrawGrid1 == nullptr || barCount == 0 || bars == nullptr) return;
  // The widest text of a column is that of its largest magnitude: one measure a column.
  int widest[2] = {-1, -1};   // bar indexes of the largest volume and amount
  for (std::uint32_t k = 0; k < barCount; ++k) {
    if (widest[0] < 0 || std::fabs(bars[k].volume) > std::fabs(bars[widest[0]].volume)) widest[0] = static_cast<int>(k);
    if (widest[1] < 0 || std::fabs(bars[k].amount) > std::fabs(bars[widest[1]].amount)) widest[1] = static_cast<int>(k);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  const HGDIOBJ old = SelectObject(dc, DrawGrid1->Font()->Handle());
  for (int c = 0; c < 2; ++c) {
    const int column = 5 + c;
    const std::string text = BarTableCellAt(column, widest[c] + kHeaderRows).text;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // The cell keeps a few pixels either side of its text, and the grid's line.
    const int width = std::max(kBarTableColumnWidth, static_cast<int>(size.cx) + 10);
    if (DrawGrid1->ColWidths(column) != width) DrawGrid1->SetColWidths(column, width);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
}

// ---- Cells ------------------------------------------------------------------------------------

TTechFormView::BarTableCell TTechFormView::BarTableCellAt(int column, int row) const {
  BarTableCell cell;
  cell.align = column == 0 ? kAlignCentre : kAlignRight;
  cell.backSlot = TableRowBackSlot(row, DrawGrid1 != nullptr ? DrawGrid1->Row() : -1, kHeaderRows);
  if (column < 0 || column >= kBarTableColumns || row < 0) return cell;
  const int kind = MarketKind();
  if (row < kHeaderRows) {
    cell.textSlot = kSlotHeaderText;
    cell.text = column == 6 && kind == kFuturesKind ? kOpenInterestHeader : kHeaders[column];
    return cell;
  }
  const std::uint32_t k = static_cast<std::uint32_t>(row - kHeaderRows);
  if (bars == nullptr || k >= barCount) return cell;

  const ChartBar& bar = bars[k];
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  cell.textSlot = kSlotTableText;
  switch (column) {
    case 0: {
      PackedTime t = bar.time;
      char text[32];
      if (attr.cycle >= kDailyPeriod && attr.cycle <= kAnyDaysPeriod) {
        std::snprintf(text, sizeof text, "%02d-%02d-%02d", PackedYear(t), PackedMonth(t), PackedDay(t));
      } else {
        ShiftTimeToZone(attr.instrument.market, attr.instrument.category, &t);
        std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", PackedMonth(t), PackedDay(t), PackedHour(t),
                      PackedMinute(t));
      }
      cell.text = text;
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      const std::uint32_t price = column == 1 ? bar.open : column == 2 ? bar.high : column == 3 ? bar.low : bar.close;
      const int decimals = record != nullptr ? std::min<int>(record->decimals, kMaxDecimals) : 0;
      const double divisor = record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1.0;
      char format[16];
      std::snprintf(format, sizeof format, "%%-8.%df", decimals);
      cell.text = Printed(format, price / divisor);
      // The oldest bar has no previous close to compare with.
      cell.textSlot = k == 0 ? kSlotLevel : CloseColorIndex(price, bars[k - 1].close);
      break;
    }
    case 5:
      // The bars hold the volume in shown units already (hands for shares, lots for futures):
      // the same figure as the data window and VOL.
      cell.text = Printed("%8.0f", PrintableWhole(bar.volume));
      break;
    default:
      if (kind == kSharesKind || kind == kBrokerSharesKind)
        cell.text = Printed("%8.2f", PrintableNumber(bar.amount * 0.0001, 2));
      else
        cell.text = Printed("%8.0f", PrintableWhole(bar.amount));
      break;
  }
  return cell;
}

void TTechFormView::DrawGrid1DrawCell(TObject*, int column, int row, TRect rect, TGridDrawState) {
  if (DrawGrid1 == nullptr) return;
  const BarTableCell cell = BarTableCellAt(column, row);
  PaintTableCell(this, DrawGrid1, column, row, rect,
                 TableCell{cell.text, ColorTable[cell.textSlot], ColorTable[cell.backSlot], cell.align});
}

void TTechFormView::DrawGrid1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  Activate();
  // Activating an active cell focuses the view; the keys belong to the table that was pressed.
  if (BarTableShown() && DrawGrid1->CanFocus() && !DrawGrid1->Focused()) DrawGrid1->SetFocus();
  if (button != mbRight || DrawGrid1 == nullptr) return;
  const TPoint screen = DrawGrid1->ClientToScreen(TPoint(x, y));
  ShowContextMenu(screen.x, screen.y);
}

}  // namespace zuvo::chart
