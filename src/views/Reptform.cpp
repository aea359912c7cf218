// The quote list window: its form, the glue between the model and the grid, the block tabs and
// the window procedure. The rules live in ReportModel; this file only builds the controls, keeps
// the grid and the tab strip showing the model's state and routes the window's events to it.
#include "views/Reptform.h"

#include "data/Messages.h"
#include "platform/forms/CommonDialog.h"
#include "platform/kernel/Profile.h"
#include "shell/ModalDialog.h"
#include "shell/ShellHost.h"
#include "shell/ViewFactory.h"
#include "views/AdjttForm.h"

#include <algorithm>

namespace {

constexpr int kLoadColumns = 9;
constexpr int kLoadRowHeight = 20;
constexpr int kToolPanelHeight = 19;
constexpr int kHorzPanelWidth = 60;
constexpr int kVertPanelWidth = 18;
constexpr int kVertFillerHeight = 15;
constexpr UINT kHighlightTimerMs = 100;
constexpr const char* kSystemSettings = "..\\CFG\\SETTING.INI";

// The size of `text` in `font` (the grid's font when null).
SIZE TextSize(HDC dc, HFONT font, const char* text) {
  SIZE size{0, 0};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::char_traits<char>::length(text)), &size);
  SelectObject(dc, old);
  return size;
}

}  // namespace

TReportView::TReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                         EArray<VIEW_ATTR_12>* history, PageNode* node,
                         zuvo::views::IServerSortClient* sortClient)
    : TReport(owner, source, data, history, node),
      sortClient_(sortClient != nullptr ? sortClient : &zuvo::views::DefaultServerSortClient()) {
  // The model keeps its attributes in the cell's own record, which the shell reads.
  model_ = std::make_unique<zuvo::views::ReportModel>(source, data, sortClient_, &attr);
  BuildForm();

  // Read once: the main window's grid-lines check mark and the inverted display.
  if (IShellHost* host = ShellHost()) gridLines = host->ReportGridLines();
  invertDisplay = GetPrivateProfileIntA("Parameter", "InvertDisplay", 0, kSystemSettings);

  model_->repaint = [this] {
    MirrorGridToControl();
    DrawGrid1->Invalidate();
  };
  model_->dialogOwner = this;
  model_->requester = [this] { return static_cast<std::uint32_t>(requesterId); };
  MeasureColumnMetrics(nullptr, nullptr, nullptr);
  const std::uint32_t savedSort = attr.sortColumn;
  model_->ApplyColumnScheme();
  if (savedSort != 0 && std::find(attr.columnIds, attr.columnIds + attr.columnCount, savedSort) != attr.columnIds + attr.columnCount)
    attr.sortColumn = savedSort;
  model_->directionFlag = 1;
  MirrorGridToControl();

  AttachDrawingHandlers();
  AttachInputHandlers();
  AttachNotificationHandlers();
  AttachDragDropHandlers();
  ViewUpdateHotKeys();
}

TReportView::~TReportView() { RevokeDropTarget(); }

void TReportView::BuildForm() {
  DrawGrid1 = new TMsgDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->SetColCount(kLoadColumns);
  DrawGrid1->SetDefaultRowHeight(kLoadRowHeight);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(1);
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetOptions(goColSizing | goColMoving | goThumbTracking);
  DrawGrid1->SetScrollBars(ssNone);
  DrawGrid1->Font()->SetName("黑体");
  DrawGrid1->Font()->SetHeight(-15);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->SetParent(this);

  ToolPanel = new TPanel(this);
  ToolPanel->SetName("ToolPanel");
  ToolPanel->SetBevelOuter(bvNone);
  ToolPanel->SetHeight(kToolPanelHeight);
  ToolPanel->SetAlign(alBottom);
  ToolPanel->SetParent(this);

  Tabs = new TTabSet(this);
  Tabs->SetName("Tabs");
  Tabs->Font()->SetName("Verdana");
  Tabs->Font()->SetHeight(-12);
  Tabs->SetAlign(alClient);
  Tabs->SetParent(ToolPanel);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetWidth(kHorzPanelWidth);
  Panel1->SetAlign(alRight);
  Panel1->SetParent(ToolPanel);

  ScrollBar1 = new TScrollBar(this);
  ScrollBar1->SetName("ScrollBar1");
  ScrollBar1->SetKind(sbHorizontal);
  ScrollBar1->SetAlign(alClient);
  ScrollBar1->SetParent(Panel1);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetWidth(kVertPanelWidth);
  Panel2->SetAlign(alRight);
  Panel2->SetParent(this);

  ScrollBar2 = new TScrollBar(this);
  ScrollBar2->SetName("ScrollBar2");
  ScrollBar2->SetKind(sbVertical);
  ScrollBar2->SetAlign(alClient);
  ScrollBar2->SetParent(Panel2);

  Panel3 = new TPanel(this);
  Panel3->SetName("Panel3");
  Panel3->SetBevelOuter(bvNone);
  Panel3->SetHeight(kVertFillerHeight);
  Panel3->SetAlign(alTop);
  Panel3->SetParent(Panel2);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  auto item = [this](TMenuItem* parent, const char* name, const char* caption) {
    auto* it = new TMenuItem(this);
    it->SetName(name);
    it->SetCaption(caption);
    parent->Add(it);
    return it;
  };
  TMenuItem* root = PopupMenu1->Items();
  P1 = item(root, "P1", "变换画面(&P)");
  T1 = item(P1, "T1", "闪电图(&T)");
  M1 = item(P1, "M1", "分时图(&M)");
  KK1 = item(P1, "KK1", "K线图(&K)");
  N6 = item(P1, "N6", "新闻资讯");
  N1 = item(root, "N1", "添加板块");
  N3 = item(root, "N3", "关闭板块");
  N12 = item(root, "N12", "板块设置(&B)");
  A1 = item(root, "A1", "加入自选");
  N8 = item(root, "N8", "加入预警(&A)");
  N9 = item(root, "N9", "删除(&D)");
  H1 = item(root, "H1", "隐藏(&H)");
  W1 = item(root, "W1", "取消隐藏(&W)");
  N10 = item(root, "N10", "编辑栏目(&E)");
  NSync = item(root, "NSync", "联动(&S)");
  NSync->SetVisible(false);
  N11 = item(root, "N11", "打印(&P)");
  O1 = item(root, "O1", "属性(&O)");
  DrawGrid1->SetPopupMenu(PopupMenu1);

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  Timer1->SetInterval(kHighlightTimerMs);

  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");

  // The handlers of this file; the input owner may route the items through its own.
  N1->OnClick = [this](TObject* s) { N1Click(s); };
  N3->OnClick = [this](TObject* s) { N3Click(s); };
  N9->OnClick = [this](TObject* s) { N9Click(s); };
  H1->OnClick = [this](TObject* s) { H1Click(s); };
  W1->OnClick = [this](TObject* s) { W1Click(s); };
  N10->OnClick = [this](TObject* s) { N10Click(s); };
  Tabs->OnChange = [this](TObject* s, int tab, bool& allow) {
    if (!syncingTabs_) TabsChange(s, tab, allow);
  };
  DrawGrid1->OnColumnMoved = [this](TObject* s, int from, int to) { DrawGrid1ColumnMoved(s, from, to); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
}

void TReportView::MeasureColumnMetrics(HFONT nameFont, HFONT numberFont, HFONT headerFont) {
  HFONT own = DrawGrid1->Font()->Handle();
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  const SIZE header = TextSize(dc, headerFont != nullptr ? headerFont : own, "字");
  const SIZE digit = TextSize(dc, numberFont != nullptr ? numberFont : own, "8");
  const SIZE name = TextSize(dc, nameFont != nullptr ? nameFont : own, "字");
  DeleteDC(dc);
  model_->metrics = zuvo::views::ColumnMetrics{header.cx, header.cy, digit.cx, digit.cy, name.cx, name.cy};
}

// ---- The model's state on the controls ------------------------------------------------------------

int TReportView::VisibleDataRows() const {
  const int line = DrawGrid1->GridLineWidth();
  const int rowHeight = DrawGrid1->DefaultRowHeight() + line;
  const int header = DrawGrid1->RowHeights(0) + line;
  if (rowHeight <= 0) return 1;
  return std::max(1, (DrawGrid1->GridHeight() - header) / rowHeight);
}

void TReportView::MirrorGridToControl() {
  if (DrawGrid1 == nullptr) return;
  mirroring_ = true;
  zuvo::views::GridState& g = model_->grid;
  const int cols = std::max(1, g.colCount);
  const int rows = std::max(2, g.rowCount);
  // Counts first, a fixed count lowered before and raised after its count, so that no setter
  // refuses; only what differs is set, so that the grid raises no event for nothing.
  const int fixedCols = std::clamp(g.fixedCols, 0, cols - 1);
  const int fixedRows = std::clamp(g.fixedRows, 0, rows - 1);
  if (DrawGrid1->FixedCols() > fixedCols) DrawGrid1->SetFixedCols(fixedCols);
  if (DrawGrid1->FixedRows() > fixedRows) DrawGrid1->SetFixedRows(fixedRows);
  if (DrawGrid1->ColCount() != cols) DrawGrid1->SetColCount(cols);
  if (DrawGrid1->RowCount() != rows) DrawGrid1->SetRowCount(rows);
  if (DrawGrid1->FixedCols() != fixedCols) DrawGrid1->SetFixedCols(fixedCols);
  if (DrawGrid1->FixedRows() != fixedRows) DrawGrid1->SetFixedRows(fixedRows);
  if (g.defaultRowHeight > 0 && DrawGrid1->DefaultRowHeight() != g.defaultRowHeight)
    DrawGrid1->SetDefaultRowHeight(g.defaultRowHeight);
  for (int c = 0; c < cols && c < static_cast<int>(g.colWidths.size()); ++c)
    if (DrawGrid1->ColWidths(c) != g.colWidths[static_cast<std::size_t>(c)])
      DrawGrid1->SetColWidths(c, g.colWidths[static_cast<std::size_t>(c)]);
  const int row = std::clamp(g.row, DrawGrid1->FixedRows(), rows - 1);
  const int col = std::clamp(g.col, DrawGrid1->FixedCols(), cols - 1);
  if (DrawGrid1->Row() != row) DrawGrid1->SetRow(row);
  if (DrawGrid1->Col() != col) DrawGrid1->SetCol(col);
  if (DrawGrid1->TopRow() != g.topRow) DrawGrid1->SetTopRow(g.topRow);
  const int left = std::max(g.leftCol, DrawGrid1->FixedCols());
  if (DrawGrid1->LeftCol() != left) DrawGrid1->SetLeftCol(left);
  g.visibleRows = VisibleDataRows();
  mirroring_ = false;
}

void TReportView::MirrorControlToGrid() {
  if (DrawGrid1 == nullptr || mirroring_) return;
  zuvo::views::GridState& g = model_->grid;
  g.row = DrawGrid1->Row();
  g.col = DrawGrid1->Col();
  g.topRow = DrawGrid1->TopRow();
  g.leftCol = DrawGrid1->LeftCol();
  g.visibleRows = VisibleDataRows();
  const int cols = DrawGrid1->ColCount();
  if (static_cast<int>(g.colWidths.size()) == cols)
    for (int c = 0; c < cols; ++c) g.colWidths[static_cast<std::size_t>(c)] = DrawGrid1->ColWidths(c);
}

void TReportView::SyncTabsToControl() {
  if (Tabs == nullptr) return;
  syncingTabs_ = true;
  TTabStrings* strings = Tabs->Tabs();
  bool same = strings->Count() == model_->TabCount();
  for (int t = 0; same && t < model_->TabCount(); ++t) same = strings->Get(t) == model_->TabText(t);
  if (!same) {
    strings->Clear();
    for (int t = 0; t < model_->TabCount(); ++t) strings->Add(model_->TabText(t));
  }
  Tabs->SetTabIndex(model_->TabCount() > 0 ? std::clamp(model_->ShownTab(), 0, model_->TabCount() - 1) : -1);
  Tabs->SetSelectedColor(clBtnFace);
  syncingTabs_ = false;
}

void TReportView::AfterModelChange() {
  MirrorGridToControl();
  SyncTabsToControl();
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
  DrawGrid1->Invalidate();
}

void TReportView::FocusGrid() {
  if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
}

// ---- The view interface and the menus ---------------------------------------------------------------

void TReportView::InitView() {
  model_->grid.visibleRows = VisibleDataRows();
  model_->InitView();
  AfterModelChange();
  RegisterDropTarget();
}

void TReportView::N1Click(TObject*) {
  model_->grid.visibleRows = VisibleDataRows();
  model_->N1Click();
  AfterModelChange();
}

void TReportView::N3Click(TObject*) {
  model_->N3Click();
  AfterModelChange();
}

void TReportView::N10Click(TObject*) {
  // The editor shows the list's scheme; OK lays the columns out again where the list stands.
  if (!zuvo::views::RunAdjTitle(this, zuvo::views::SchemeForBlock(model_->ShownBlock()))) return;
  model_->ColumnsEdited();
  AfterModelChange();
}

void TReportView::AddSelectedToBlock(int blockId) { model_->AddSelectedToBlock(blockId); }

void TReportView::RemoveBlockTab(int blockId) {
  model_->RemoveBlockTab(blockId);
  AfterModelChange();
}

void TReportView::SortReport() {
  model_->SortReport();
  AfterModelChange();
}

int TReportView::CurrentRow() const { return model_->grid.row; }

void TReportView::SetCurrentRow(int row) {
  model_->grid.row = std::clamp(row, model_->grid.fixedRows, std::max(model_->grid.fixedRows, model_->grid.rowCount - 1));
  const int index = model_->grid.row - model_->grid.fixedRows;
  if (index >= 0 && index < model_->RowCount()) attr.instrument = model_->RowInstrument(index);
  MirrorGridToControl();
}

int TReportView::TopRow() const { return model_->grid.topRow; }
int TReportView::RowCount() const { return model_->RowCount(); }
STKPTR TReportView::RowInstrument(int row) const { return model_->RowInstrument(row); }
int TReportView::TabCount() const { return model_->TabCount(); }

std::string TReportView::TabText(int tab) const {
  return tab >= 0 && tab < model_->TabCount() ? model_->TabText(tab) : std::string();
}

void TReportView::TabsChange(TObject*, int newTab, bool& allowChange) {
  allowChange = true;
  if (Tabs != nullptr) Tabs->SetSelectedColor(clBtnFace);
  model_->grid.visibleRows = VisibleDataRows();
  model_->TabsChange(newTab);
  MirrorGridToControl();
  // The strip moves to the new tab itself when the user clicked it; the other callers need it.
  SyncTabsToControl();
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
  FocusGrid();
  DrawGrid1->Invalidate();
}

void TReportView::N9Click(TObject*) {
  model_->grid.visibleRows = VisibleDataRows();
  model_->N9Click();
  AfterModelChange();
}

void TReportView::H1Click(TObject*) {
  model_->H1Click();
  AfterModelChange();
}

void TReportView::W1Click(TObject*) {
  model_->grid.visibleRows = VisibleDataRows();
  model_->W1Click();
  AfterModelChange();
}

void TReportView::DrawGrid1ColumnMoved(TObject*, int from, int to) {
  model_->ColumnMoved(from, to);
  UpdateHorizontalScrollBar();
  DrawGrid1->Invalidate();
}

void TReportView::FormClose(TObject* sender, TCloseAction& action) {
  if (Timer1 != nullptr) Timer1->SetEnabled(false);
  ReleaseInputState();
  RevokeDropTarget();
  TChildView::FormClose(sender, action);
}

void TReportView::WndProc(TMessage& message) {
  if (message.Msg == MsgServerSortReady) {
    model_->grid.visibleRows = VisibleDataRows();
    model_->ServerSortReady(static_cast<int>(message.WParam & 0xFFFF), static_cast<std::uint32_t>(message.LParam));
    AfterModelChange();
    FocusGrid();
    message.Result = 0;
    return;
  }
  if (message.Msg == MsgDropInstrument) {
    TakeDropMessage(message);
    return;
  }
  if (message.Msg == MsgSortReportByColumn) {
    model_->grid.visibleRows = VisibleDataRows();
    model_->SortByColumn(static_cast<int>(message.WParam));
    AfterModelChange();
    message.Result = 0;
    return;
  }
  TReport::WndProc(message);
}

namespace zuvo::views {
TChildView* MakeReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                           EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TReportView(owner, source, data, history, node);
}
}  // namespace zuvo::views
