// The quote list's answers to the main window: notifications, instrument collection, printing.
#include "views/Reptform.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/TradableShares.h"
#include "data/UtilData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Printer.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "views/Infolink.h"
#include "views/ViewsShared.h"
#include "views/WindowPrint.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using zuvo::views::kSortListLimit;

using zuvo::views::kFastChangeColumn;
constexpr int kFastChangeForm = 1;      // the answer fills the quotes' fast-change values
constexpr int kTurnoverColumn = 22;     // 换手率%: divides by the ex-rights file's tradable shares
using zuvo::views::kMaxFontStep;
constexpr const char* kPrintFailedText = "资源不足，无法打印。  ";
constexpr const char* kPrintFailedCaption = "提示";

// The instrument's record when the user may see its market category; null otherwise (also for
// an instrument outside its market's table).
const InstrumentRecord* EntitledRecord(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  IShellHost* host = ShellHost();
  if (record == nullptr || host == nullptr || !host->HasMarketRight(instrument.market, record->category)) return nullptr;
  return record;
}

void AddOnce(EArray<STKMS>& list, STKMS key) {
  for (int i = 0; i < list.GetSize(); ++i)
    if (list[i] == key) return;
  list.Add(key);
}

STKMS InstrumentKey(STKPTR instrument) { return STKMS{instrument.market, instrument.index}; }

bool ShowsColumn(const VIEW_ATTR_12& attr, int id) {
  const std::uint32_t count = std::min<std::uint32_t>(attr.columnCount, kMaxColumns);
  return std::find(attr.columnIds, attr.columnIds + count, id) != attr.columnIds + count;
}

}  // namespace

// ---- The repaint of the cells a quote changed ----
//
// Under a quote stream every list showing the instrument would draw its whole row for each
// quote, though most of its cells look the same as before; comparing what each cell would show
// with what it was last painted with is far cheaper than drawing the text again.

namespace {
constexpr int kPairSeparatorEntry = 46;   // COLOR47, the " / " between the two texts of a pair
using zuvo::views::kHeaderRows;
}  // namespace

zuvo::views::PaintedCell TReportView::DescribePaint(int column, int row, const TRect& rect,
                                                    const zuvo::views::CellContent& cell) const {
  using zuvo::views::ThemeColour;
  zuvo::views::PaintedCell painted;
  painted.gridRow = row;
  painted.left = rect.left;
  painted.top = rect.top;
  painted.right = rect.right;
  painted.bottom = rect.bottom;
  painted.background = ThemeColour(cell.background);
  painted.colour = ThemeColour(cell.colour);
  painted.pair = cell.pair;
  if (cell.pair) {
    painted.colour2 = ThemeColour(cell.colour2);
    painted.separator = ColorTable[kPairSeparatorEntry];
    painted.text2 = cell.text2;
  }
  painted.font = cell.nameFont ? fonts_.name : fonts_.number;
  painted.gridLines = gridLines;
  if (gridLines) painted.gridLine = ThemeColour(zuvo::views::kGridLine);
  painted.gridColour = static_cast<std::uint32_t>(DrawGrid1->Color());
  painted.fixedColour = static_cast<std::uint32_t>(DrawGrid1->FixedColor());
  painted.gridOptions = DrawGrid1->Options();
  painted.lineWidth = DrawGrid1->GridLineWidth();
  painted.fixed = column < DrawGrid1->FixedCols() || row < DrawGrid1->FixedRows();
  painted.text = cell.text;
  return painted;
}

void TReportView::RememberPaint(int column, int row, const TRect& rect, const zuvo::views::CellContent& cell) {
  if (DrawGrid1 == nullptr || row < kHeaderRows || cell.blank) return;
  shownCells_.Reserve(DrawGrid1->ColCount(), DrawGrid1->VisibleRowCount() + 1);
  shownCells_.Remember(column, DescribePaint(column, row, rect, cell));
}

void TReportView::RepaintChangedCells(int gridRow) {
  if (DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated()) return;
  if (gridRow < std::max(kHeaderRows, DrawGrid1->TopRow()) || gridRow > LastShownRow() || gridRow > model_->RowCount()) return;
  changedColumns_.clear();
  // The cells' places as the grid lays them out (fixed columns, then from the left column on,
  // each followed by its line, cut at the grid's edge), worked out along the row at once: asking
  // the grid cell by cell costs more than the comparisons.
  const int columns = DrawGrid1->ColCount();
  const int fixed = DrawGrid1->FixedCols();
  const int line = DrawGrid1->GridLineWidth();
  const int extent = DrawGrid1->GridWidth();
  int top = 0, bottom = 0;
  int x = 0;
  for (int c = 0; c < columns; ++c) {
    if (c == fixed) c = std::max(c, DrawGrid1->LeftCol());
    if (c >= columns || x >= extent) break;
    const int width = DrawGrid1->ColWidths(c);
    const int left = x;
    x += width + line;
    if (width <= 0) continue;
    if (bottom == 0) {
      const TRect first = DrawGrid1->CellRect(c, gridRow);
      if (first.bottom <= first.top) return;
      top = first.top;
      bottom = std::max(first.bottom, first.top + DrawGrid1->RowHeights(gridRow));
    }
    // The whole width even of a partly shown last column, and the whole height of a partly
    // shown last row: the painter places the text there.
    const TRect rect(left, top, left + width, bottom);
    const zuvo::views::CellContent cell = zuvo::views::ReportCell(QueryCell(c, gridRow));
    if (!shownCells_.Shows(c, DescribePaint(c, gridRow, rect, cell))) changedColumns_.push_back(c);
  }
  DrawGrid1->RedrawCells(gridRow, changedColumns_);
}

// ---- Notifications ----

int TReportView::ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  switch (code) {
    case VN_QUOTE: {
      // The row map answers at once however long the list; an instrument not listed (or
      // outside its market) finds no row.
      const int index = model_->FindRowOf(instrument);
      if (index >= 0) MarkRowChanged(index, static_cast<std::uint32_t>(extra));
      break;
    }
    case VN_SHOWINSTRUMENT:
      NotifyShowBlock(static_cast<std::uint16_t>(arg & 0xFFFF), static_cast<std::uint32_t>(extra));
      break;
    case VN_TIMER: NotifyTimer(arg); break;
    case VN_WEIGHTS: {
      // A new ex-rights file: the row's 换手率% has its tradable shares now.
      if (!ShowsColumn(attr, kTurnoverColumn)) break;
      const int index = model_->FindRowOf(instrument);
      if (index >= 0) RepaintChangedCells(index + kHeaderRows);
      break;
    }
    case VN_BLOCKCHANGED: {
      const int tab = model_->RefreshBlockTabText(static_cast<std::uint16_t>(arg & 0xFFFF));
      if (tab < 0) break;
      if (static_cast<std::uint32_t>(arg & 0xFFFF) == attr.currentBlock && model_->TabCount() > 0) {
        bool allow = true;
        TabsChange(Tabs, model_->ShownTab(), allow);
      }
      SyncTabsToControl();
      break;
    }
    case VN_FONTSTEP: NotifyFontStep(arg); break;
    case VN_OPENINFOLINK: OpenSelectedInfoLinks(); break;
    default: break;
  }
  return 1;
}

void TReportView::OpenSelectedInfoLinks() {
  // The information items the K-line chart marks (kind 2), of the selected row's instrument.
  constexpr int kChartInfoKind = 2;
  const int index = model_->grid.row - model_->grid.fixedRows;
  if (index < 0 || index >= model_->RowCount()) {
    IShellHost* host = ShellHost();
    MessageBoxA(host != nullptr ? host->MainWindowHandle() : nullptr, "请先在行情列表中选中一个品种。  ", "提示",
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  const STKPTR instrument = model_->RowInstrument(index);
  if (InfoLinkDlg == nullptr) {
    new TInfoLinkDlg(kChartInfoKind, MFrame, -1, instrument);
    if (InfoLinkDlg == nullptr) return;
  } else if (auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg)) {
    dialog->ShowInstrument(kChartInfoKind, -1, instrument);
  }
  // No chart keeps this instrument's index current: the list asks for it, as the chart would,
  // and the dialog fills when it arrives.
  if (auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg)) dialog->AskForIndex();
  InfoLinkDlg->Show();
  InfoLinkDlg->SetFocus();
}

void TReportView::NotifyShowBlock(std::uint16_t blockId, std::uint32_t sortColumn) {
  // A block that does not exist would get a tab that shows nothing.
  if (FindBlockById(blockId) == nullptr) return;
  if (!model_->ShowBlockTab(blockId)) {
    IShellHost* host = ShellHost();
    MessageBoxA(host != nullptr ? host->MainWindowHandle() : nullptr,
                "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ", "提示",
                MB_OK | MB_ICONINFORMATION);
    return;
  }
  attr.sortColumn = sortColumn;
  // A list not shown yet shows the block and sorts at its first showing.
  if (!model_->initialised) return;
  SyncTabsToControl();
  model_->AdvanceSortSequence();
  // Repaints too: a local sort shows its order now, a server sort when its answer comes.
  SortReport();
}

void TReportView::NotifyTimer(int kind) {
  switch (kind) {
    case 0: {
      // Page cycling: the rows page on as PageDown moves them (the rows newly shown subscribed);
      // from the last row it starts over at the first data row, whose instruments need a new
      // subscription. No key is sent: the keys stay where the trader has them, in a field or in
      // another cell.
      zuvo::views::GridState& grid = model_->grid;
      if (grid.row != grid.rowCount - 1) {
        if (DrawGrid1 != nullptr && DrawGrid1->HandleAllocated()) {
          EndTabPreview();
          MoveByKey(zuvo::views::PageKey::PageDown);
        }
        return;
      }
      grid.row = grid.fixedRows;
      grid.topRow = grid.fixedRows;
      if (model_->RowCount() > 0) attr.instrument = model_->RowInstrument(0);
      AfterModelChange();
      if (IShellHost* host = ShellHost()) host->PostResubscribe();
      return;
    }
    case 1: {
      const std::uint32_t column = attr.sortColumn;
      if (!InForeground() || !sortClient_->Connected() || column <= 1 || column == 9) return;
      model_->AdvanceSortSequence();
      SortReport();
      return;
    }
    case 2:
      if (!InForeground() || model_->TabCount() == 0 || !sortClient_->Connected()) return;
      if (!ShowsColumn(attr, kFastChangeColumn) || attr.sortColumn == kFastChangeColumn) return;
      RequestFastChange();
      return;
    default: return;
  }
}

void TReportView::NotifyFontStep(int direction) {
  const int step = std::clamp(attr.fontStep, 0, kMaxFontStep);
  const int next = std::clamp(step + (direction > 0 ? 1 : direction < 0 ? -1 : 0), 0, kMaxFontStep);
  if (next == attr.fontStep) return;
  attr.fontStep = next;
  fonts_.Rebuild(next);
  // The columns are measured again in the new fonts; the rows keep their sort when its column
  // is still shown.
  const std::uint32_t sortColumn = attr.sortColumn;
  if (DrawGrid1 != nullptr) MeasureColumnMetrics(fonts_.name, fonts_.number, fonts_.header);
  model_->ApplyColumnScheme();
  if (ShowsColumn(attr, static_cast<int>(sortColumn))) attr.sortColumn = sortColumn;
  if (DrawGrid1 == nullptr) return;
  MirrorGridToControl();
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
  DrawGrid1->Invalidate();
}

bool TReportView::InForeground() const {
  return page == nullptr || page->zoomedCell == nullptr || page->zoomedCell == this;
}

int TReportView::LastCollectedGridRow() const {
  return std::min(model_->grid.topRow + model_->grid.visibleRows, model_->RowCount());
}

void TReportView::RequestFastChange() {
  std::vector<STKMS> keys;
  for (int r = std::max(model_->grid.topRow, 1); r <= LastCollectedGridRow() && static_cast<int>(keys.size()) < kSortListLimit;
       ++r) {
    const STKPTR instrument = model_->RowInstrument(r - 1);
    if (EntitledRecord(instrument) != nullptr) keys.push_back(InstrumentKey(instrument));
  }
  if (keys.empty()) return;
  sortClient_->RequestServerSort(0, kFastChangeColumn, static_cast<std::uint32_t>(keys.size()), keys.data(),
                                 static_cast<std::uint32_t>(requesterId), kFastChangeForm);
}

// ---- Collection ----

void TReportView::ViewCollectInstruments(EArray<STKMS>& instruments) {
  if (!InForeground()) return;
  for (int r = std::max(model_->grid.topRow, 1); r <= LastCollectedGridRow(); ++r) {
    const STKPTR instrument = model_->RowInstrument(r - 1);
    if (EntitledRecord(instrument) != nullptr) AddOnce(instruments, InstrumentKey(instrument));
  }
}

void TReportView::CollectSnapshotRequests(EArray<STKMS>& snapshot) {
  if (!InForeground()) return;
  if (ShowsColumn(attr, kFastChangeColumn) && sortClient_->Connected()) RequestFastChange();
  const bool turnover = ShowsColumn(attr, kTurnoverColumn);
  for (int r = std::max(model_->grid.topRow, 1); r <= LastCollectedGridRow(); ++r) {
    const STKPTR instrument = model_->RowInstrument(r - 1);
    if (EntitledRecord(instrument) == nullptr) continue;
    // The ex-rights file 换手率% divides by, asked once a trading day for each instrument.
    if (turnover) AskTradableShares(instrument);
    const TMarketData* table = GetMarketTable(instrument.market);
    // Without the extras table nothing tells whether a snapshot came.
    if (table->extras == nullptr || table->extras[instrument.index].filled != 0) continue;
    AddOnce(snapshot, InstrumentKey(instrument));
  }
}

// ---- Printing ----

void TReportView::ViewPrint() {
  TPrintDialog* dialog = PrintDialog1;
  std::unique_ptr<TPrintDialog> ownDialog;
  if (dialog == nullptr) {
    ownDialog = std::make_unique<TPrintDialog>(nullptr);
    dialog = ownDialog.get();
  }
  if (!dialog->Execute()) return;
  bool printed = false;
  RECT bounds{};
  // A minimised or zero-size window has nothing to print and would divide by zero below.
  if (HandleAllocated() && GetWindowRect(Handle(), &bounds) && bounds.right > bounds.left && bounds.bottom > bounds.top) {
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    TPrinter* printer = Printer();
    try {
      printer->BeginDoc();
      printed = zuvo::views::PrintWindowImage(*printer, Handle(), bounds, zuvo::views::PrintedView::kQuoteList);
      if (printed) printer->EndDoc();
    } catch (const std::exception&) {
      printed = false;
    }
    // A failed job is ended without handing its half-made page to the printer.
    if (!printed && printer->Printing()) printer->Abort();
  }
  if (!printed) MessageBoxA(HandleAllocated() ? Handle() : nullptr, kPrintFailedText, kPrintFailedCaption,
                            MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TReportView::AttachNotificationHandlers() {
  // 打印 is the popup menu's; the item prints even before the menu's handlers are attached.
  if (N11 != nullptr && !N11->OnClick) N11->OnClick = [this](TObject*) { ViewPrint(); };
}
