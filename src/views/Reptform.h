// The quote list window (view kind 8193): the grid, the block tabs, the two scroll-bar panels,
// the popup menu and the highlight timer over a ReportModel, which holds the rows, tabs, schemes
// and sorting. The grid's scroll state lives in the model's GridState and is mirrored to
// DrawGrid1 (MirrorGridToControl / MirrorControlToGrid), so the rules run without a window and the
// window only shows them. UI thread only.
//
// The view's code is split by concern over several files: construction, tabs, the model's glue
// and the window procedure (Reptform.cpp); cell drawing and highlights (ReportDraw.cpp); keys,
// mouse, scroll bars and menus (ReportInput.cpp); notifications, the repaint of the cells a
// quote changed, collection and printing (ReportNotify.cpp).
#pragma once

#include "platform/forms/Form.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TabControl.h"
#include "shell/ViewSurfaces.h"
#include "views/ReportCells.h"
#include "views/ReportModel.h"
#include "views/ReportShownCells.h"
#include "views/ReportPaging.h"
#include "widgets/Msgdrawgrid.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CReportViewDropTarget;
class TPrintDialog;

namespace zuvo::views {
// Makes the quote list of a cell (the view factory's maker for kind 8193).
TChildView* MakeReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                           EArray<VIEW_ATTR_12>* history, PageNode* node);
}  // namespace zuvo::views

class TReportView final : public TReport {
 public:
  TReportView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
              EArray<VIEW_ATTR_12>* history, PageNode* node,
              zuvo::views::IServerSortClient* sortClient = nullptr);
  ~TReportView() override;
  const char* ClassName() const override { return "TReport"; }

  zuvo::views::ReportModel& Model() { return *model_; }
  const zuvo::views::ReportModel& Model() const { return *model_; }

  // ---- form (built by the constructor, in creation order) ----
  TMsgDrawGrid* DrawGrid1 = nullptr;
  TPanel* ToolPanel = nullptr;
  TTabSet* Tabs = nullptr;
  TPanel* Panel1 = nullptr;
  TScrollBar* ScrollBar1 = nullptr;   // horizontal
  TPanel* Panel2 = nullptr;
  TScrollBar* ScrollBar2 = nullptr;   // vertical
  TPanel* Panel3 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* P1 = nullptr;      // 变换画面(&P)
  TMenuItem* T1 = nullptr;      // 闪电图(&T)
  TMenuItem* M1 = nullptr;      // 分时图(&M)
  TMenuItem* KK1 = nullptr;     // K线图(&K)
  TMenuItem* N6 = nullptr;      // 新闻资讯
  TMenuItem* N12 = nullptr;     // 板块设置(&B)
  TMenuItem* A1 = nullptr;      // 加入自选
  TMenuItem* N8 = nullptr;      // 加入预警(&A)
  TMenuItem* N9 = nullptr;      // 删除(&D)
  TMenuItem* H1 = nullptr;      // 隐藏(&H)
  TMenuItem* W1 = nullptr;      // 取消隐藏(&W)
  TMenuItem* N10 = nullptr;     // 编辑栏目(&E)
  TMenuItem* NSync = nullptr;   // 联动(&S)
  TMenuItem* N11 = nullptr;     // 打印(&P)
  TMenuItem* O1 = nullptr;      // 属性(&O)
  TTimer* Timer1 = nullptr;     // 100 ms
  TPrintDialog* PrintDialog1 = nullptr;

  // ---- model glue, tabs, lifecycle (Reptform.cpp) ----
  void InitView() override;
  void N1Click(TObject* sender) override;
  void N3Click(TObject* sender) override;
  void N10Click(TObject* sender) override;
  void AddSelectedToBlock(int blockId) override;
  void RemoveBlockTab(int blockId) override;
  void SortReport() override;
  int CurrentRow() const override;
  void SetCurrentRow(int row) override;
  int TopRow() const override;
  int RowCount() const override;
  STKPTR RowInstrument(int row) const override;
  int TabCount() const override;
  std::string TabText(int tab) const override;

  void TabsChange(TObject* sender, int newTab, bool& allowChange);
  void N9Click(TObject* sender);   // 删除, also the Delete key
  void H1Click(TObject* sender);   // 隐藏
  void W1Click(TObject* sender);   // 取消隐藏
  void DrawGrid1ColumnMoved(TObject* sender, int from, int to);
  void FormClose(TObject* sender, TCloseAction& action);
  void WndProc(TMessage& message) override;

  // The model's grid state to the control (row count, columns, widths, top row, current row,
  // left column) and back (after the control moved by itself: column sizing, its own keys).
  void MirrorGridToControl();
  void MirrorControlToGrid();
  // The tab strip rebuilt from the model's tabs, the shown tab selected without running
  // TabsChange.
  void SyncTabsToControl();
  // The data row count that fits the grid's client height (at least 1).
  int VisibleDataRows() const;
  // The text sizes the column layout uses, measured in the three fonts (the grid's font for a
  // null one); the drawing code calls it when it makes its fonts, before laying the columns out.
  void MeasureColumnMetrics(HFONT nameFont, HFONT numberFont, HFONT headerFont);
  // The model's grid state and tabs onto the controls, and a repaint.
  void AfterModelChange();
  // Key InvertDisplay of [Parameter] in the program's SETTING.INI, read once at construction.
  std::uint32_t invertDisplay = 0;

  // ---- drawing (ReportDraw.cpp) ----
  // Every cell is drawn by the view (the grid's own drawing is off); what a cell shows comes
  // from ReportCells. Quote updates redraw the cells of a row they changed, and the fast-change
  // values their column, directly into the grid's image instead of invalidating the grid.
  void RedrawFastChangeColumn() override;
  // Rebuilds the three fonts (FONT12 name, FONT13 numbers, FONT14 header, each at its height +
  // the font step - 1), lays the columns out again and recolours the grid and the command strip.
  void ViewApplyColors() override;
  void AttachDrawingHandlers();   // called by the constructor: OnDrawCell, Timer1's OnTimer
  void DrawGrid1DrawCell(TObject* sender, int column, int row, TRect rect, TGridDrawState state);
  void DrawHeaderCell(const TRect& rect, int column);
  // Draws the grid row's visible cells now, outside the paint cycle. With `onlyIfVisible` a row
  // above the top row or more than a page below it is skipped (a quote for a row off screen
  // draws nothing).
  void RedrawRow(int gridRow, bool onlyIfVisible);
  // True while the row's last change is under 16 ticks old; otherwise clears the row's change
  // flags and answers false. False for rows outside the list.
  bool IsRecentlyChanged(int gridRow);
  // The column has a change bit, the row holds it and the row is recently changed.
  bool IsCellChanged(int columnId, int gridRow);
  // Every 100 ms: the change tick advances (64999 -> 0) and each visible row whose highlight
  // has just expired is drawn again.
  void Timer1Timer(TObject* sender);
  // A quote update of data row `dataRow` (0-based): non-zero flags are stored with the current
  // tick (flags 0 keep the highlight the row has), then the row's changed cells are redrawn when
  // visible (RepaintChangedCells).
  void MarkRowChanged(int dataRow, std::uint32_t flags);
  // Draws now, outside the paint cycle, only those visible cells of grid data row `gridRow` whose
  // look differs from what they were last painted with (a new text, colour or highlight); the
  // pixels are those a whole repaint would leave. Nothing for a row off screen or outside the
  // list.
  void RepaintChangedCells(int gridRow);
  // The change tick, 0..64999 (a row's tick is compared with it modulo 65000).
  std::uint16_t changeTick = 0;
  // The fonts the cells draw with (made at construction, remade by ViewApplyColors).
  HFONT NameFont() const { return fonts_.name; }
  HFONT NumberFont() const { return fonts_.number; }
  HFONT HeaderFont() const { return fonts_.header; }
  // ---- end of drawing ----

  // ---- input (ReportInput.cpp) ----
  // Keys, mouse, the two scroll bars and the popup menu. Moving the current row redraws the old
  // and the new row only; a new subscription (MsgResubscribe) is asked whenever the visible rows
  // change, except while ScrollInProgress (ScrollState.h) is set by a held scroll key or a
  // pressed vertical bar: then once, at the release.
  //
  // Captions with hot keys: 新闻资讯 (h44), 添加板块 (h63), 关闭板块 (h64), 加入自选 (h65),
  // 加入预警 (h81, "加入预警(&A)" when it has no key).
  void ViewUpdateHotKeys() override;
  // Called by the constructor: the grid's key, mouse and top-left events, both bars' scrolling
  // (the vertical bar's window procedure is subclassed), the form's resize and activation, the
  // popup menu and its items.
  void AttachInputHandlers();
  // Puts the vertical bar's window procedure back and clears a scroll this view left in
  // progress (focus moved while a key was held, the view closed during a thumb drag) with one
  // MsgResubscribe. FormClose calls it; later calls do nothing.
  void ReleaseInputState();

  // Enter opens a chart of the current row (or shows a previewed tab); Left / Right preview a
  // tab; Esc posts MsgCellBack; Alt+Z (key 90, and 122 too: Alt+F11 is kept on purpose, as
  // the users know it) the block chooser; End shows a previewed tab; Delete is 删除.
  void DrawGrid1KeyDown(TObject* sender, WORD& key, TShiftState shift);
  // PageUp, PageDown, Up and Down, before the grid sees them; they set ScrollInProgress.
  void DrawGrid1KeyDown2(TObject* sender, WPARAM key, bool* handled);
  // The release of those four keys clears ScrollInProgress with one MsgResubscribe.
  void DrawGrid1KeyUp2(TObject* sender, WPARAM key, bool* handled);
  void DrawGrid1KeyUp(TObject* sender, WORD& key, TShiftState shift);   // nothing
  // The grid's tag word: 1 after a left press on a data row, 0 after a press on the header
  // (column sizing and moving are the grid's) or after a release, -1 after a press outside
  // every cell.
  void DrawGrid1LButtonDown(TObject* sender, int x, int y, bool* handled);
  void DrawGrid1LButtonUp(TObject* sender, int x, int y, bool* handled);
  void DrawGrid1RButtonDown(TObject* sender, int x, int y, bool* handled);
  void DrawGrid1RButtonUp(TObject* sender, int x, int y, bool* handled);
  void DrawGrid1DblClick(TObject* sender);
  // Opens the chart (trend view when 走势图优先 is checked, else K-line) of the current row with
  // a navigation list of all rows, by a posted request the main window owns. Nothing on an
  // empty list or when the list cannot be made.
  void OpenChartFromRow();
  // Makes grid row `row` current as a mouse press does: the old and the new row redrawn.
  void MakeRowCurrent(int row);

  void ScrollBar1Scroll(TObject* sender, TScrollCode code, int& position);
  void ScrollBar2Scroll(TObject* sender, TScrollCode code, int& position);
  // The bars after a resize, a block switch, a font, column or row change: the top row (left
  // column) corrected first, then range, page and position.
  void UpdateVerticalScrollBar();
  void UpdateHorizontalScrollBar();
  // Both bars follow the grid; MsgResubscribe unless ScrollInProgress.
  void DrawGrid1TopLeftChanged(TObject* sender);
  // However the grid's current cell moves (its own keys: Ctrl+Home, Ctrl+End), the list's
  // current row and instrument follow it, so that the next sort keeps that row current.
  void DrawGrid1SelectCell(int col, int row);
  void FormResize(TObject* sender);
  void FormActivate(TObject* sender);

  void PopupMenu1Popup(TObject* sender);
  void T1Click(TObject* sender);    // MsgCellShowFlash to the page
  void M1Click(TObject* sender);    // MsgCellShowTrend
  void KK1Click(TObject* sender);   // MsgCellShowKLine
  void N6Click(TObject* sender);    // MsgCellShowNews
  void N12Click(TObject* sender);   // the main window's block settings
  void A1Click(TObject* sender);    // the block chooser for the current row (attached to nothing)
  void A1ItemClick(TObject* item);  // 加入自选 submenu: the item's tag is the block id
  void N8Click(TObject* sender);    // new alarm
  void NSyncClick(TObject* sender);
  void N11Click(TObject* sender);   // 打印
  void O1Click(TObject* sender);    // the mouse-wheel option (Property bits 0x80 / 0x100)

  // The vertical bar's subclass procedure: a left press sets ScrollInProgress, losing the
  // capture clears it with one MsgResubscribe; every message goes on to the previous procedure
  // kept in ScrollBarProcMap (0 when none is kept).
  static LRESULT ScrollBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // ---- end of input ----

  // ---- notifications (ReportNotify.cpp) ----
  // The main window's notifications; always returns 1. What `arg` and `extra` carry per code:
  //   VN_QUOTE (0)            instrument: the quote's; extra: its change flags (0 keeps the
  //                           row's highlight as it is); the first row holding it is redrawn
  //   VN_SHOWINSTRUMENT (1)   arg's low 16 bits: block id; extra: sort column. The block's tab
  //                           is selected or added (a 65th is refused with a box and nothing
  //                           sorts), then the list sorts by that column
  //   VN_TIMER (8)            arg 0: page cycling (PageDown, from the last row back to row 1
  //                           with a new subscription); 1: the 30 s server sort again; 2: the
  //                           60 s fast-change request. 1 and 2 only in the foreground
  //   VN_BLOCKCHANGED (10)    arg: block id; its first tab is renamed, the shown block reloaded
  //   VN_FONTSTEP (15)        arg > 0 one step larger (up to 10), < 0 smaller (down to 0)
  //   VN_WEIGHTS (18)         instrument: its ex-rights file arrived; with 换手率% shown, the
  //                           cells of its first row that now look different are redrawn
  // Other codes do nothing.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  // 打印: the print dialog, then the window as a black-and-white image framed on one page
  // (turned a quarter when the page and the window lie differently). A window of no size, a
  // context or bitmap that cannot be made, a failed copy or a printer fault shows "资源不足，
  // 无法打印。  "; the job is always ended (a failed one is abandoned, not printed half made).
  void ViewPrint() override;
  // In the foreground: the visible rows' instruments (top row to top row + visible rows), once
  // each, of markets the user has rights to.
  void ViewCollectInstruments(EArray<STKMS>& instruments) override;
  // In the foreground: the fast-change request when column 21 is shown, then the visible rows
  // whose snapshot has not arrived (first byte of the extra record 0), rights tested, once each.
  // With 换手率% (22) shown, the visible rows' ex-rights files are asked for as well
  // (AskTradableShares: once per instrument and trading day).
  void CollectSnapshotRequests(EArray<STKMS>& snapshot) override;
  void AttachNotificationHandlers();   // called by the constructor
  // ---- end of notifications ----

  // ---- drag and drop (ReportDrop.cpp) ----
  // A row is dragged out with the left button (grid tag 1) as "<market code>,<code>"; a drop on
  // the list arrives as MsgDropInstrument from the list's own drop target, registered on the
  // view's window at InitView and revoked at FormClose (or by the destructor).
  void AttachDragDropHandlers();   // called by the constructor: the grid's mouse move, chained
  void RegisterDropTarget();       // InitView; a second call does nothing
  void RevokeDropTarget();         // FormClose and the destructor; later calls do nothing
  // With the left button held and tag 1: a drag of the current row's instrument through the
  // process-wide drag source (nothing without one, or when the text cannot be carried); the tag
  // is 0 afterwards.
  void DrawGrid1MouseMove(TObject* sender, TShiftState shift, int x, int y);
  // MsgDropInstrument: the cell becomes the page's active one; the result is DropIntoReport's.
  void TakeDropMessage(TMessage& message);
  // Takes drop file `fileNumber` (deleted in every case) and puts its instrument at the block
  // place under the screen point (x, y), or moves it there when it is a member already; the
  // place is that of the member shown in the row, whatever the sort, and the end of the block
  // off the rows. The dropped instrument's row becomes current after the reload. 0 when the
  // drop was used, -1 otherwise (unknown instrument, no block, a system block, a full block).
  int DropIntoReport(std::uint32_t fileNumber, int x, int y);
  // ---- end of drag and drop ----

 private:
  std::unique_ptr<zuvo::views::ReportModel> model_;
  zuvo::views::IServerSortClient* sortClient_;
  bool mirroring_ = false;     // MirrorGridToControl is moving the grid
  bool syncingTabs_ = false;   // SyncTabsToControl is moving the strip: no TabsChange
  void BuildForm();
  void FocusGrid();

  // ---- private: drawing ----
  struct ReportFonts {
    HFONT name = nullptr;
    HFONT number = nullptr;
    HFONT header = nullptr;
    ReportFonts() = default;
    ReportFonts(const ReportFonts&) = delete;
    ReportFonts& operator=(const ReportFonts&) = delete;
    ~ReportFonts();
    void Rebuild(int fontStep);
  };
  ReportFonts fonts_;
  // The fonts made anew, the columns laid out in them and the grid's colours from the theme.
  void ApplyFontsAndColours();
  void DrawGridLines(const TRect& rect);
  int ColumnIdAt(int column) const;
  // The grid rows on screen: the top row through the partly shown one below the last full row.
  int LastShownRow() const;
  // What cell (column, row) asks ReportCells for.
  zuvo::views::CellQuery QueryCell(int column, int row);
  // ---- end of private: drawing ----

  // ---- private: quote repaint (ReportNotify.cpp) ----
  // What painting `cell` in `rect` leaves on screen, as a record to compare.
  zuvo::views::PaintedCell DescribePaint(int column, int row, const TRect& rect,
                                         const zuvo::views::CellContent& cell) const;
  // Called by the cell painter for every data cell it draws.
  void RememberPaint(int column, int row, const TRect& rect, const zuvo::views::CellContent& cell);
  zuvo::views::ShownCells shownCells_;
  std::vector<int> changedColumns_;   // RepaintChangedCells' list, kept to spare allocations
  // ---- end of private: quote repaint ----

  // ---- private: input ----
  void AfterScroll(bool moved, TScrollCode code);
  // The grid's client area for the scroll arithmetic.
  zuvo::views::GridPixels GridArea() const;
  // A moving key: paging on the model's grid, the grid moved without its draw and top-left
  // events, the two rows or the whole grid repainted.
  void MoveByKey(zuvo::views::PageKey key);
  // One entry per row for the futures group rule, or empty when the rule does not apply.
  std::vector<zuvo::views::GroupRow> FuturesGroups() const;
  // The model's grid onto the control with the draw-cell and top-left handlers detached.
  void MirrorGridQuietly();
  // The current row's instrument into the attributes (a data row only).
  void TakeRowInstrument();
  // 信息地雷: the information-link dialog on the selected row's instrument (made once, then
  // reused); without a selected row a box says to select one.
  void OpenSelectedInfoLinks();
  void RedrawTwoRows(int oldRow, int newRow);
  bool GridHasInvalidArea() const;
  // After the two rows were drawn directly: the grid's own marks for them are dropped when
  // nothing else was waiting for a paint and nothing outside their band was marked.
  void DropSelectionPaint(bool wasInvalid, int oldRow, int newRow);
  // The tab strip previews another tab than the shown block's.
  bool PreviewingTab() const;
  // Back to the shown tab without running TabsChange, in the button-face colour.
  void EndTabPreview();
  void PreviewTab(int step);
  void PostToPage(UINT message);
  void SetBar(TScrollBar* bar, TPanel* panel, const zuvo::views::ScrollBarSetting& setting);
  static LRESULT GridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND hookedBar_ = nullptr;     // ScrollBar2's window while subclassed
  HWND hookedGrid_ = nullptr;    // DrawGrid1's window while subclassed (focus loss)
  TPoint lastPress_{-1, -1};     // where the last left press was, for the double click
  // ---- end of private: input ----

  // ---- private: notifications ----
  // No cell of the page is zoomed, or this one is.
  bool InForeground() const;
  // The last grid row the collections look at: top row + visible rows, at most the last row.
  int LastCollectedGridRow() const;
  // Asks the server for the fast-change values of the visible rows (form 1; the sort is not
  // touched); nothing when no row qualifies.
  void RequestFastChange();
  void NotifyShowBlock(std::uint16_t blockId, std::uint32_t sortColumn);
  void NotifyTimer(int kind);
  void NotifyFontStep(int direction);
  // ---- end of private: notifications ----

  // ---- private: drag and drop ----
  CReportViewDropTarget* dropTarget_ = nullptr;   // registered on dropWindow_
  HWND dropWindow_ = nullptr;
  // The block place of data row `row` of the shown block: the member the row's position names
  // when it is the row's instrument, else the member of that instrument; -1 when none.
  int BlockPlaceOfRow(const BlockRecord* block, int row) const;
  // The reload after a change of the shown block, then the instrument's row made current.
  void SelectDroppedInstrument(STKPTR instrument);
  // ---- end of private: drag and drop ----
};
