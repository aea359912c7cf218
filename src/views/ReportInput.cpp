// The quote list's keys, mouse, scroll bars and popup menu. The arithmetic is ReportPaging's on
// the model's GridState; this file moves the controls after it and decides what to repaint and
// when to ask for a new subscription.
#include "views/Reptform.h"

#include "data/BlockGroup.h"
#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "shell/Alarms.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/OpenViewRequest.h"
#include "shell/PageWindow.h"
#include "shell/ScrollState.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"
#include "shell/ViewHelpers.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

using zuvo::views::GroupRow;
using zuvo::views::PageKey;

constexpr WORD kKeyZ = 'Z';
constexpr WORD kKeyF11 = 122;   // Alt+F11 opens the block chooser as Alt+Z does
constexpr std::uint32_t kWheelPage = 0x80;
constexpr std::uint32_t kWheelInstrument = 0x100;   // also the futures group paging
constexpr std::uint8_t kFuturesMarketKind = 2;
constexpr COLORREF kPreviewTabColor = RGB(0, 128, 128);
constexpr int kHotKeyNews = 44;
constexpr int kHotKeyAddBlock = 63;
constexpr int kHotKeyCloseBlock = 64;
constexpr int kHotKeyAddToBlock = 65;
constexpr int kHotKeyAlarm = 81;
using zuvo::views::kTagPress;
constexpr int kTagHeader = 0;
constexpr int kTagOutside = -1;

bool IsMovingKey(WPARAM key) { return key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN; }

PageKey PageKeyOf(WPARAM key) {
  switch (key) {
    case VK_PRIOR: return PageKey::PageUp;
    case VK_NEXT: return PageKey::PageDown;
    case VK_UP: return PageKey::Up;
    default: return PageKey::Down;
  }
}

std::string WithHotKey(const char* caption, int command) {
  return std::string(caption) + "      " + HotKeyCaptionOf(command);
}

void Resubscribe() {
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

// The grid windows this file subclassed (for the focus loss), with their previous procedure.
struct GridHook {
  WNDPROC previous = nullptr;
  TReportView* view = nullptr;
};
std::unordered_map<HWND, GridHook>& GridHooks() {
  static std::unordered_map<HWND, GridHook> hooks;
  return hooks;
}

}  // namespace

// ---- Wiring ---------------------------------------------------------------------------------------

void TReportView::AttachInputHandlers() {
  if (DrawGrid1 == nullptr) return;
  DrawGrid1->SetTag(kTagHeader);
  DrawGrid1->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { DrawGrid1KeyDown(s, key, shift); };
  DrawGrid1->OnKeyUp = [this](TObject* s, WORD& key, TShiftState shift) { DrawGrid1KeyUp(s, key, shift); };
  DrawGrid1->OnKeyDown2 = [this](TObject* s, WPARAM key, bool* handled) { DrawGrid1KeyDown2(s, key, handled); };
  DrawGrid1->OnKeyUp2 = [this](TObject* s, WPARAM key, bool* handled) { DrawGrid1KeyUp2(s, key, handled); };
  DrawGrid1->OnLButtonDown = [this](TObject* s, int x, int y, bool* h) { DrawGrid1LButtonDown(s, x, y, h); };
  DrawGrid1->OnLButtonUp = [this](TObject* s, int x, int y, bool* h) { DrawGrid1LButtonUp(s, x, y, h); };
  DrawGrid1->OnRButtonDown = [this](TObject* s, int x, int y, bool* h) { DrawGrid1RButtonDown(s, x, y, h); };
  DrawGrid1->OnRButtonUp = [this](TObject* s, int x, int y, bool* h) { DrawGrid1RButtonUp(s, x, y, h); };
  DrawGrid1->OnDblClick = [this](TObject* s) { DrawGrid1DblClick(s); };
  DrawGrid1->OnTopLeftChanged = [this](TObject* s) { DrawGrid1TopLeftChanged(s); };
  DrawGrid1->OnSelectCell = [this](TObject*, int col, int row, bool&) { DrawGrid1SelectCell(col, row); };
  if (ScrollBar1 != nullptr) {
    ScrollBar1->OnScroll = [this](TObject* s, TScrollCode code, int& pos) { ScrollBar1Scroll(s, code, pos); };
  }
  if (ScrollBar2 != nullptr) {
    ScrollBar2->OnScroll = [this](TObject* s, TScrollCode code, int& pos) { ScrollBar2Scroll(s, code, pos); };
  }
  OnResize = [this](TObject* s) { FormResize(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // A press on the form or the tab strip makes this cell the page's active one.
  OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Activate(); };
  if (Tabs != nullptr) {
    Tabs->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Activate(); };
  }

  if (PopupMenu1 != nullptr) PopupMenu1->OnPopup = [this](TObject* s) { PopupMenu1Popup(s); };
  auto attach = [](TMenuItem* item, TNotifyEvent handler) {
    if (item != nullptr) item->OnClick = std::move(handler);
  };
  attach(T1, [this](TObject* s) { T1Click(s); });
  attach(M1, [this](TObject* s) { M1Click(s); });
  attach(KK1, [this](TObject* s) { KK1Click(s); });
  attach(N6, [this](TObject* s) { N6Click(s); });
  attach(N12, [this](TObject* s) { N12Click(s); });
  attach(N8, [this](TObject* s) { N8Click(s); });
  attach(NSync, [this](TObject* s) { NSyncClick(s); });
  attach(N11, [this](TObject* s) { N11Click(s); });
  attach(O1, [this](TObject* s) { O1Click(s); });
  // A1 opens its sub-menu, rebuilt at each popup; its own click runs nothing.

  // The vertical bar tells this view when the thumb is pressed and released; the grid when it
  // loses the focus.
  CreateScrollBarProcMap();
  if (ScrollBar2 != nullptr) {
    hookedBar_ = ScrollBar2->Handle();
    if (hookedBar_ != nullptr) {
      const auto previous = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(hookedBar_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TReportView::ScrollBarWndProc)));
      (*ScrollBarProcMap())[hookedBar_] = ScrollBarHook{previous, this};
    }
  }
  hookedGrid_ = DrawGrid1->Handle();
  if (hookedGrid_ != nullptr) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hookedGrid_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&TReportView::GridWndProc)));
    GridHooks()[hookedGrid_] = GridHook{previous, this};
  }
}

void TReportView::ReleaseInputState() {
  if (hookedBar_ != nullptr) {
    ScrollBarHook hook{};
    EMap<HWND, ScrollBarHook>* map = ScrollBarProcMap();
    if (map != nullptr && map->Lookup(hookedBar_, hook)) {
      if (IsWindow(hookedBar_)) SetWindowLongPtrA(hookedBar_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook.previous));
      map->RemoveKey(hookedBar_);
    }
    hookedBar_ = nullptr;
  }
  if (hookedGrid_ != nullptr) {
    auto& hooks = GridHooks();
    if (auto it = hooks.find(hookedGrid_); it != hooks.end()) {
      if (IsWindow(hookedGrid_))
        SetWindowLongPtrA(hookedGrid_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      hooks.erase(it);
    }
    hookedGrid_ = nullptr;
  }
  // A key still held or a thumb still dragged when the view goes: nobody else would clear it.
  if (EndScrollInProgressOf(this)) Resubscribe();
}

LRESULT TReportView::ScrollBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ScrollBarHook hook{};
  EMap<HWND, ScrollBarHook>* map = ScrollBarProcMap();
  // A bar no view hooked (its entry gone) has nothing to pass the message on to.
  if (map == nullptr || !map->Lookup(window, hook)) return 0;
  if (message == WM_LBUTTONDOWN) {
    BeginScrollInProgress(hook.owner);
  } else if (message == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != window) {
    // The thumb or the arrows were let go: the rows now shown get their subscription.
    if (EndScrollInProgress()) Resubscribe();
  }
  const LRESULT result = CallWindowProcA(hook.previous, window, message, wParam, lParam);
  // A bar destroyed without its view's release (the view closed during a drag) clears what its
  // press set and leaves no entry behind.
  if (message == WM_NCDESTROY) {
    if (EndScrollInProgressOf(hook.owner)) Resubscribe();
    map->RemoveKey(window);
  }
  return result;
}

LRESULT TReportView::GridWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto& hooks = GridHooks();
  const auto it = hooks.find(window);
  if (it == hooks.end()) return 0;
  const GridHook hook = it->second;
  // The focus went elsewhere (or the view is going) while a scroll key was held: its release
  // will not come here.
  if ((message == WM_KILLFOCUS || message == WM_NCDESTROY) && EndScrollInProgressOf(hook.view)) Resubscribe();
  const LRESULT result = CallWindowProcA(hook.previous, window, message, wParam, lParam);
  if (message == WM_NCDESTROY) GridHooks().erase(window);
  return result;
}

// ---- Hot keys -------------------------------------------------------------------------------------

void TReportView::ViewUpdateHotKeys() {
  if (N6 != nullptr) N6->SetCaption(WithHotKey("新闻资讯", kHotKeyNews));
  if (N1 != nullptr) N1->SetCaption(WithHotKey("添加板块", kHotKeyAddBlock));
  if (N3 != nullptr) N3->SetCaption(WithHotKey("关闭板块", kHotKeyCloseBlock));
  if (A1 != nullptr) A1->SetCaption(WithHotKey("加入自选", kHotKeyAddToBlock));
  if (N8 != nullptr) {
    const std::string alarmKey = HotKeyCaptionOf(kHotKeyAlarm);
    N8->SetCaption(alarmKey.empty() ? std::string("加入预警(&A)") : WithHotKey("加入预警", kHotKeyAlarm));
  }
  TReport::ViewUpdateHotKeys();
}

// ---- Grid state onto the control ------------------------------------------------------------------

zuvo::views::GridPixels TReportView::GridArea() const {
  if (DrawGrid1 == nullptr) return {};
  return zuvo::views::GridPixels{DrawGrid1->GridWidth(), DrawGrid1->GridHeight(), DrawGrid1->GridLineWidth()};
}

void TReportView::MirrorGridQuietly() {
  if (DrawGrid1 == nullptr) return;
  TDrawCellEvent drawCell = std::move(DrawGrid1->OnDrawCell);
  TNotifyEvent topLeft = std::move(DrawGrid1->OnTopLeftChanged);
  DrawGrid1->OnDrawCell = nullptr;
  DrawGrid1->OnTopLeftChanged = nullptr;
  MirrorGridToControl();
  // The grid holds its top row and left column to what it can show: the model follows it.
  MirrorControlToGrid();
  DrawGrid1->OnDrawCell = std::move(drawCell);
  DrawGrid1->OnTopLeftChanged = std::move(topLeft);
}

void TReportView::TakeRowInstrument() {
  const int index = Model().grid.row - Model().grid.fixedRows;
  if (index >= 0 && index < Model().RowCount()) attr.instrument = Model().RowInstrument(index);
}

void TReportView::RedrawTwoRows(int oldRow, int newRow) {
  if (DrawGrid1 == nullptr) return;
  RedrawRow(oldRow, false);
  if (newRow != oldRow) RedrawRow(newRow, false);
}

bool TReportView::GridHasInvalidArea() const {
  RECT area{};
  return DrawGrid1 != nullptr && DrawGrid1->HandleAllocated() && GetUpdateRect(DrawGrid1->Handle(), &area, FALSE);
}

void TReportView::DropSelectionPaint(bool wasInvalid, int oldRow, int newRow) {
  // The grid marks the cells it selected as invalid, and a paint would cover every row between
  // the old and the new one; both rows are drawn already. Anything marked before, or outside
  // the band of the two rows (the grid repainted as a whole), stays.
  if (wasInvalid || DrawGrid1 == nullptr || !DrawGrid1->HandleAllocated()) return;
  RECT area{};
  if (!GetUpdateRect(DrawGrid1->Handle(), &area, FALSE)) return;
  const TRect first = DrawGrid1->CellRect(DrawGrid1->LeftCol(), std::min(oldRow, newRow));
  const TRect last = DrawGrid1->CellRect(DrawGrid1->LeftCol(), std::max(oldRow, newRow));
  if (first.bottom <= first.top || last.bottom <= last.top) return;
  if (area.top >= first.top && area.bottom <= last.bottom + DrawGrid1->GridLineWidth())
    ValidateRect(DrawGrid1->Handle(), nullptr);
}

std::vector<GroupRow> TReportView::FuturesGroups() const {
  std::vector<GroupRow> groups;
  const zuvo::views::ReportModel& model = Model();
  const int rows = model.RowCount();
  const int current = model.grid.row - model.grid.fixedRows;
  const std::uint32_t sortColumn = attr.sortColumn;
  const BlockRecord* block = model.ShownBlock();
  if ((attr.propertyFlags & kWheelInstrument) == 0 || block == nullptr || rows <= 0 || current < 0 ||
      current >= rows || !(sortColumn == 0 || sortColumn == 1 || sortColumn == 9))
    return groups;
  const TMarketData* market = GetMarketTable(block->market);
  if (market == nullptr || market->record.kind != kFuturesMarketKind) return groups;
  groups.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    const STKPTR instrument = model.RowInstrument(i);
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    const TMarketData* table = GetMarketTable(instrument.market);
    const QuoteRecord* quote = table != nullptr && table->quotes != nullptr && instrument.index < table->count
                                   ? &table->quotes[instrument.index]
                                   : nullptr;
    static const char kNoCode[7] = {};
    groups.push_back(zuvo::views::MakeGroupRow(record != nullptr ? record->code : kNoCode, quote));
  }
  return groups;
}

void TReportView::MoveByKey(PageKey key) {
  zuvo::views::GridState& grid = Model().grid;
  grid.visibleRows = VisibleDataRows();
  const std::vector<GroupRow> groups =
      key == PageKey::PageUp || key == PageKey::PageDown ? FuturesGroups() : std::vector<GroupRow>();
  const zuvo::views::PagingResult moved = zuvo::views::PageGrid(grid, key, groups.empty() ? nullptr : &groups);
  TakeRowInstrument();
  grid.leftCol = moved.oldLeft;
  const bool wasInvalid = GridHasInvalidArea();
  MirrorGridQuietly();
  UpdateVerticalScrollBar();
  if (!moved.topChanged && grid.topRow == moved.oldTop) {
    RedrawTwoRows(moved.oldRow, grid.row);
    DropSelectionPaint(wasInvalid, moved.oldRow, grid.row);
  } else {
    DrawGrid1->Invalidate();
    DrawGrid1TopLeftChanged(DrawGrid1);
    DrawGrid1->Update();
  }
}

void TReportView::MakeRowCurrent(int row) {
  if (DrawGrid1 == nullptr) return;
  const int oldRow = DrawGrid1->Row();
  const int oldTop = DrawGrid1->TopRow();
  const int oldLeft = DrawGrid1->LeftCol();
  const bool wasInvalid = GridHasInvalidArea();
  TDrawCellEvent drawCell = std::move(DrawGrid1->OnDrawCell);
  TNotifyEvent topLeft = std::move(DrawGrid1->OnTopLeftChanged);
  DrawGrid1->OnDrawCell = nullptr;
  DrawGrid1->OnTopLeftChanged = nullptr;
  DrawGrid1->SetRow(row);
  DrawGrid1->SetLeftCol(oldLeft);
  DrawGrid1->OnDrawCell = std::move(drawCell);
  DrawGrid1->OnTopLeftChanged = std::move(topLeft);
  MirrorControlToGrid();
  TakeRowInstrument();
  RedrawTwoRows(oldRow, DrawGrid1->Row());
  if (DrawGrid1->TopRow() != oldTop || DrawGrid1->LeftCol() != oldLeft) DrawGrid1TopLeftChanged(DrawGrid1);
  else DropSelectionPaint(wasInvalid, oldRow, DrawGrid1->Row());
}

// ---- Tab preview -----------------------------------------------------------------------------------

bool TReportView::PreviewingTab() const {
  return Tabs != nullptr && Tabs->TabIndex() >= 0 && Tabs->TabIndex() != Model().ShownTab();
}

void TReportView::EndTabPreview() {
  if (!PreviewingTab()) return;
  TTabChangeEvent change = std::move(Tabs->OnChange);
  Tabs->OnChange = nullptr;
  Tabs->SetTabIndex(Model().ShownTab());
  Tabs->OnChange = std::move(change);
  Tabs->SetSelectedColor(clBtnFace);
}

void TReportView::PreviewTab(int step) {
  if (Tabs == nullptr || Tabs->Tabs()->Count() == 0) return;
  const int target = std::clamp(Tabs->TabIndex() + step, 0, Tabs->Tabs()->Count() - 1);
  TTabChangeEvent change = std::move(Tabs->OnChange);
  Tabs->OnChange = nullptr;
  Tabs->SetTabIndex(target);
  Tabs->OnChange = std::move(change);
  Tabs->SetSelectedColor(target != Model().ShownTab() ? kPreviewTabColor : clBtnFace);
}

// ---- Keys ------------------------------------------------------------------------------------------

void TReportView::DrawGrid1KeyDown(TObject*, WORD& key, TShiftState shift) {
  if (key != VK_RETURN && key != VK_LEFT && key != VK_RIGHT) EndTabPreview();
  bool inTable = true;
  switch (key) {
    case VK_RETURN:
      if (PreviewingTab()) {
        bool allow = true;
        TabsChange(Tabs, Tabs->TabIndex(), allow);
      } else {
        OpenChartFromRow();
      }
      key = 0;
      break;
    case kKeyZ:
    case kKeyF11:
      if (shift.Contains(ssAlt)) A1Click(this);
      else inTable = false;
      break;
    case VK_ESCAPE: PostToPage(MsgCellBack); break;
    case VK_LEFT:
    case VK_RIGHT:
      PreviewTab(key == VK_LEFT ? -1 : 1);
      key = 0;
      break;
    // End with a tab previewed was taken by the second handler, which runs first; here the grid
    // goes to its last column.
    case VK_END: break;
    case VK_DELETE: N9Click(this); break;
    // Moved by the second handler already; should one come here, the grid must not move again.
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: key = 0; break;
    default: inTable = false; break;
  }
  if (inTable && DrawGrid1 != nullptr) DrawGrid1->Invalidate();
}

void TReportView::DrawGrid1KeyDown2(TObject*, WPARAM key, bool* handled) {
  if (!IsMovingKey(key)) {
    // End with a tab previewed shows that tab (the first handler has put the strip back by then).
    if (key == VK_END && PreviewingTab()) {
      bool allow = true;
      TabsChange(Tabs, Tabs->TabIndex(), allow);
      if (DrawGrid1 != nullptr) DrawGrid1->Invalidate();
      return;
    }
    *handled = false;
    return;
  }
  EndTabPreview();
  BeginScrollInProgress(this);
  MoveByKey(PageKeyOf(key));
}

void TReportView::DrawGrid1KeyUp2(TObject*, WPARAM key, bool* handled) {
  if (!IsMovingKey(key)) {
    *handled = false;
    return;
  }
  if (EndScrollInProgress()) Resubscribe();
}

void TReportView::DrawGrid1KeyUp(TObject*, WORD&, TShiftState) {}

// ---- Opening a chart -------------------------------------------------------------------------------

void TReportView::OpenChartFromRow() {
  const zuvo::views::ReportModel& model = Model();
  const int rows = model.RowCount();
  const int index = model.grid.row - model.grid.fixedRows;
  // The blank row of an empty list names nothing: a list of no instruments is never handed on.
  if (rows <= 0 || index < 0 || index >= rows) return;
  IShellHost* host = ShellHost();
  VIEW_ATTR_12 request;
  const bool trendFirst = host != nullptr && host->TrendFirst();
  if (DefaultViewAttr(trendFirst ? VIEW_TREND : VIEW_KLINE, &request) == 0) return;
  request.instrument = model.RowInstrument(index);
  request.currentBlock = attr.currentBlock;
  std::vector<STKPTR> items;
  items.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) items.push_back(model.RowInstrument(i));
  const std::uint32_t list = navlist::Create(items.data(), rows);
  if (navlist::Resolve(list) == nullptr) return;
  request.SetNavListId(list);
  request.SetNavPosition(index);
  // Each request is its own record, freed by the main window with its list when no view took it.
  PostOpenViewRequest(host != nullptr ? host->MainWindowHandle() : nullptr, request);
}

// ---- Mouse -----------------------------------------------------------------------------------------

void TReportView::DrawGrid1LButtonDown(TObject*, int x, int y, bool* handled) {
  lastPress_ = TPoint(x, y);
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(x, y, col, row);
  if (col < 0 || row < 0) {
    DrawGrid1->SetTag(kTagOutside);
    return;
  }
  if (row < DrawGrid1->FixedRows()) {
    // Column sizing and moving are the grid's.
    DrawGrid1->SetTag(kTagHeader);
    DrawGrid1->SetCursor(crSizeWE);
    *handled = false;
    return;
  }
  DrawGrid1->SetTag(kTagPress);
  if (row != DrawGrid1->Row()) MakeRowCurrent(row);
  Activate();
}

void TReportView::DrawGrid1LButtonUp(TObject*, int x, int y, bool*) {
  if (DrawGrid1->Tag() != kTagHeader) {
    DrawGrid1->SetTag(kTagHeader);
    return;
  }
  // The grid ends its column sizing or moving first; the bar and the model follow its widths.
  TMsgMouseEvent self = std::move(DrawGrid1->OnLButtonUp);
  DrawGrid1->OnLButtonUp = nullptr;
  DrawGrid1->Perform(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y))));
  DrawGrid1->OnLButtonUp = std::move(self);
  DrawGrid1->SetCursor(crDefault);
  MirrorControlToGrid();
  UpdateHorizontalScrollBar();
  DrawGrid1->Invalidate();
}

void TReportView::DrawGrid1RButtonDown(TObject*, int x, int y, bool* handled) {
  *handled = false;   // the grid opens the popup menu
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(x, y, col, row);
  if (col < 0 || row < DrawGrid1->FixedRows()) return;
  if (row != DrawGrid1->Row()) MakeRowCurrent(row);
  Activate();
}

void TReportView::DrawGrid1RButtonUp(TObject*, int, int, bool* handled) { *handled = false; }

void TReportView::DrawGrid1DblClick(TObject*) {
  int col = -1;
  int row = -1;
  DrawGrid1->MouseToCell(lastPress_.x, lastPress_.y, col, row);
  if (col < 0 || row < 0) return;
  if (row >= DrawGrid1->FixedRows()) {
    if (Model().RowCount() <= 0) return;
    // As Enter: the key handler opens the chart.
    PostMessageA(DrawGrid1->Handle(), WM_KEYDOWN, VK_CONTROL, 0);
    PostMessageA(DrawGrid1->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  if (Tabs == nullptr || Tabs->TabIndex() < 0) return;
  Model().grid.visibleRows = VisibleDataRows();
  Model().HeaderDoubleClick(col);
  AfterModelChange();
}

// ---- Scroll bars -----------------------------------------------------------------------------------

void TReportView::SetBar(TScrollBar* bar, TPanel* panel, const zuvo::views::ScrollBarSetting& setting) {
  if (panel != nullptr) panel->SetVisible(setting.visible);
  if (bar == nullptr || !setting.visible) return;
  bar->SetPageSize(0);
  bar->SetParams(setting.position, setting.min, setting.max);
  bar->SetPageSize(setting.page);
  bar->SetPosition(setting.position);
}

void TReportView::UpdateVerticalScrollBar() {
  const zuvo::views::GridPixels area = GridArea();
  zuvo::views::GridState& grid = Model().grid;
  if (zuvo::views::FitTopRow(grid, area)) MirrorGridQuietly();
  SetBar(ScrollBar2, Panel2, zuvo::views::VerticalBar(grid, area));
}

void TReportView::UpdateHorizontalScrollBar() {
  const zuvo::views::GridPixels area = GridArea();
  zuvo::views::GridState& grid = Model().grid;
  if (zuvo::views::FitLeftColumn(grid, area)) MirrorGridQuietly();
  SetBar(ScrollBar1, Panel1, zuvo::views::HorizontalBar(grid, area));
}

void TReportView::DrawGrid1TopLeftChanged(TObject*) {
  MirrorControlToGrid();
  const zuvo::views::GridPixels area = GridArea();
  SetBar(ScrollBar2, Panel2, zuvo::views::VerticalBar(Model().grid, area));
  SetBar(ScrollBar1, Panel1, zuvo::views::HorizontalBar(Model().grid, area));
  if (!ScrollInProgress) Resubscribe();
}

void TReportView::DrawGrid1SelectCell(int col, int row) {
  // The grid set from the model selects what the model holds already.
  if (mirroring_) return;
  zuvo::views::GridState& grid = Model().grid;
  grid.col = col;
  grid.row = row;
  TakeRowInstrument();
}

void TReportView::ScrollBar1Scroll(TObject*, TScrollCode code, int& position) {
  if (static_cast<int>(code) > static_cast<int>(scTrack)) return;
  zuvo::views::GridState& grid = Model().grid;
  const int oldLeft = grid.leftCol;
  position = zuvo::views::ScrollColumns(grid, static_cast<int>(code), position, GridArea());
  AfterScroll(grid.leftCol != oldLeft, code);
}

void TReportView::ScrollBar2Scroll(TObject*, TScrollCode code, int& position) {
  if (static_cast<int>(code) > static_cast<int>(scTrack)) return;
  zuvo::views::GridState& grid = Model().grid;
  grid.visibleRows = VisibleDataRows();
  const int oldTop = grid.topRow;
  position = zuvo::views::ScrollRows(grid, static_cast<int>(code), position, GridArea());
  AfterScroll(grid.topRow != oldTop, code);
}

// After either bar moved the grid: show it, tell the bars and the subscription; a thumb drag
// keeps the focus where it is until it ends.
void TReportView::AfterScroll(bool moved, TScrollCode code) {
  if (moved) {
    MirrorGridQuietly();
    DrawGrid1->Invalidate();
    DrawGrid1TopLeftChanged(DrawGrid1);
  }
  if (code == scTrack) return;
  FocusGrid();
  Activate();
}

void TReportView::FormResize(TObject*) {
  if (DrawGrid1 == nullptr) return;
  Model().grid.visibleRows = VisibleDataRows();
  UpdateVerticalScrollBar();
  UpdateHorizontalScrollBar();
}

void TReportView::FormActivate(TObject*) {
  // The main window's activation reaches the cell in a posted message: by then a window opened
  // meanwhile (the dialog a command of the keyboard wizard showed) may be the active one, and
  // keeps the keyboard.
  if (!HandleAllocated() || GetActiveWindow() != GetAncestor(Handle(), GA_ROOT)) return;
  FocusGrid();
}

// ---- Popup menu ------------------------------------------------------------------------------------

void TReportView::PostToPage(UINT message) {
  if (page != nullptr && page->HandleAllocated())
    PostMessageA(page->Handle(), message, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
}

void TReportView::PopupMenu1Popup(TObject*) {
  const BlockRecord* block = Model().ShownBlock();
  const bool userBlock = block != nullptr && block->kind == kBlockUser;
  const bool systemBlock = block != nullptr && block->kind != kBlockUser;
  if (N3 != nullptr) N3->SetEnabled(Model().TabCount() > 1);
  if (N9 != nullptr) N9->SetVisible(userBlock);
  if (H1 != nullptr) H1->SetVisible(systemBlock);
  if (W1 != nullptr) W1->SetVisible(systemBlock);
  if (NSync != nullptr) NSync->SetChecked(linkFlag);
  if (A1 == nullptr) return;
  A1->Clear();
  for (int i = 0; i < kMaxBlocks; ++i) {
    const BlockRecord& candidate = BlockTable[i];
    if (candidate.used == 0 || candidate.kind != kBlockUser) continue;
    auto* item = new TMenuItem(this);
    item->SetCaption(candidate.name);
    item->SetTag(candidate.id);
    item->OnClick = [this](TObject* sender) { A1ItemClick(sender); };
    A1->Add(item);
  }
}

void TReportView::T1Click(TObject*) { PostToPage(MsgCellShowFlash); }
void TReportView::M1Click(TObject*) { PostToPage(MsgCellShowTrend); }
void TReportView::KK1Click(TObject*) { PostToPage(MsgCellShowKLine); }
void TReportView::N6Click(TObject*) { PostToPage(MsgCellShowNews); }

void TReportView::N12Click(TObject*) {
  if (IShellHost* host = ShellHost()) host->EditBlockSettings();
}

void TReportView::A1Click(TObject*) {
  if (Model().RowCount() <= 0) return;
  const int index = Model().grid.row - Model().grid.fixedRows;
  if (index < 0 || index >= Model().RowCount()) return;
  AddInstrumentToBlock(this, Model().RowInstrument(index));
}

void TReportView::A1ItemClick(TObject* item) {
  if (const auto* menuItem = dynamic_cast<TMenuItem*>(item)) AddSelectedToBlock(menuItem->Tag());
}

void TReportView::N8Click(TObject*) {
  if (Alarm == nullptr) return;
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  if (record == nullptr) return;
  AlarmData alarm{};
  alarm.stk = attr.instrument;
  // The five thresholds start unset (all bits on).
  for (float* threshold : {&alarm.priceUpper, &alarm.priceLower, &alarm.tradeVolUpper, &alarm.volumeUpper, &alarm.amountUpper})
    std::memset(threshold, 0xFF, sizeof *threshold);
  char label[64];
  std::snprintf(label, sizeof label, "%s(%s)", record->name, record->code);
  bool accepted = false;
  {
    ModalDialogScope modal;
    accepted = ShellDialogs().EditNewAlarm(this, alarm, label);
  }
  // At 100 alarms nothing is added and nothing is said.
  if (accepted && Alarm != nullptr && Alarm->AddAlarm(&alarm) >= 0) Resubscribe();
}

void TReportView::NSyncClick(TObject*) {
  linkFlag = !linkFlag;
  if (NSync != nullptr) NSync->SetChecked(linkFlag);
  if (!linkFlag) {
    if (IShellHost* host = ShellHost()) host->ClearLinkCheck();
  }
}

void TReportView::N11Click(TObject*) { ViewPrint(); }

void TReportView::O1Click(TObject*) {
  const int item = (attr.propertyFlags & kWheelInstrument) != 0 ? 2 : (attr.propertyFlags & kWheelPage) != 0 ? 1 : 0;
  std::optional<int> chosen;
  {
    ModalDialogScope modal;
    chosen = ShellDialogs().ChooseWheelOption(this, attr.instrument, item);
  }
  if (!chosen.has_value()) return;
  attr.propertyFlags &= ~(kWheelPage | kWheelInstrument);
  if (*chosen == 1) attr.propertyFlags |= kWheelPage;
  else if (*chosen == 2) attr.propertyFlags |= kWheelInstrument;
}
