// The chart base's own part: construction, the side panel and its command strip, the view menu,
// the crosshair, adding to a user block, closing. The quote board, the side list, the printout
// and the drop live in the Dview*.cpp units beside this one.
#include "chart/Dview.h"

#include "chart/DviewDrop.h"
#include "chart/Selstock.h"
#include "core/CoreUtil.h"
#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/DragDrop.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"
#include "shell/ChildView.h"
#include "shell/MainFrame.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zuvo::chart {

namespace {

constexpr int kArrowLeftIcon = 5;
constexpr int kArrowRightIcon = 6;
constexpr int kUserBlockKind = 3;
constexpr int kBlockIdLimit = 512;
constexpr int kStripPitch = TMVCmdBox::kIconPitch;
constexpr int kTitleGapBeforeStrip = 4;   // between the title line's last field and the buttons

AddAlarmCommand addAlarmCommand = nullptr;

TMenuItem* NewItem(TComponent* owner, const char* name, const char* caption) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  return item;
}

int FontTextWidth(HDC dc, HFONT font, const char* text) {
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (old != nullptr) SelectObject(dc, old);
  return size.cx;
}

}  // namespace

int CaptionWidth(TLabel* label) {
  if (label == nullptr || label->Caption().empty()) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return 0;
  const HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
  SIZE size{0, 0};
  const std::string text = label->Caption();
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

std::string DataWindowAmount(double amount) {
  if (amount >= 1e12) return FormatText("%.2f万亿", amount * 1e-12);
  if (amount >= 1e8) return FormatText("%.2f亿", amount * 1e-8);
  if (amount >= 1e4) return FormatText("%.2f万", amount * 1e-4);
  const double shown = PrintableNumber(amount, 2);
  // Nothing traded is zero in every unit: read as the volume beside it reads it, not as yuan and
  // fen among the 万 and 亿 of the bars or minutes around it.
  if (std::fabs(shown) < 0.005) return "0";
  return FormatText("%8.2f", shown);
}

void SetAddAlarmCommand(AddAlarmCommand command) { addAlarmCommand = command; }

bool ReloadLatch::Pass(STKPTR instrument) {
  const DWORD now = GetTickCount();
  if (instrument == instrument_ && !IntervalElapsed(tick_, now, kQuietMs)) return false;
  instrument_ = instrument;
  tick_ = now;
  return true;
}

void ChartViewBase::DetachFormHandlers() {
  view->OnPaint = nullptr;
  view->OnResize = nullptr;
  view->OnKeyDown = nullptr;
  view->OnKeyUp = nullptr;
  view->OnMouseDown = nullptr;
  view->OnMouseMove = nullptr;
  view->OnMouseUp = nullptr;
  view->OnDblClick = nullptr;
}

int SidePanelWidth(int w0, int wc) {
  return (std::max(5 * w0, 3 * wc) + w0) + (std::max(6 * w0, 2 * wc) + w0) + 2 * (std::max(5 * w0, 2 * wc) + w0) +
         2 * wc + w0 + 20;
}

void ClipCursorToClient(TControl* control, int x1, int y1, int x2, int y2) {
  const RECT rect{x1, y1, x2, y2};
  ClipCursorToRect(control, &rect);
}

void ClipCursorToRect(TControl* control, const RECT* rect) {
  if (rect == nullptr || control == nullptr) {
    ClipCursor(nullptr);
    return;
  }
  const TPoint topLeft = control->ClientToScreen(TPoint(rect->left, rect->top));
  const TPoint bottomRight = control->ClientToScreen(TPoint(rect->right, rect->bottom));
  const RECT screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  ClipCursor(&screen);
}

// ---- Construction -------------------------------------------------------------------------

ChartViewBase::ChartViewBase(TDrawView* owner, ViewKind kind, const VIEW_ATTR_12* source) : view(owner) {
  BuildComponents();
  BuildMenu();
  if (view->HandleAllocated()) subscriberWindow = view->Handle();

  // Nothing paints or lays out until InitView hooks the handlers.
  view->OnResize = nullptr;
  view->OnPaint = nullptr;
  MsgPage->OnPaint = nullptr;
  brokerMode = false;
  previousOpenInterestKnown = false;
  bigOrderThreshold = 0;
  SetSideListPaused(false);

  const bool panelShown = view->viewData != nullptr && view->viewData->sidePanelShown != 0;
  Panel1->SetVisible(panelShown);
  N5->SetChecked(panelShown);

  StringGrid1->SetRowCount(2);
  StringGrid1->SetRow(1);
  showbroker->SetCaption("显示经纪队列(&B)");

  const TRect client = view->ClientRect();
  chartRect = RECT{client.left, client.top, client.right, client.bottom};

  // The browse list moves to this view: the record that carried it forgets it, so only one
  // holder releases the reference.
  view->navListId = 0;
  view->navPosition = 0;
  if (source != nullptr) {
    const std::uint32_t id = source->NavListId();
    if (navlist::Resolve(id) != nullptr) {
      view->navListId = id;
      view->navPosition = source->NavPosition();
    }
    auto* carrier = const_cast<VIEW_ATTR_12*>(source);
    carrier->SetNavListId(0);
    carrier->SetNavPosition(0);
  }

  AdoptViewAttr(source, kind, &view->attr);
  view->attr.SetNavListId(0);
  view->attr.SetNavPosition(0);

  if (view->viewData != nullptr) {
    std::memcpy(view->attr.detailItems, view->viewData->detailItems, sizeof view->attr.detailItems);
    view->attr.propertyFlags = view->viewData->propertyFlags;
  }
  Panel1->SetAlign((view->attr.propertyFlags & kPropertyPanelLeft) != 0 ? alLeft : alRight);

  view->OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  view->OnContextPopup = [this](TObject* sender, TPoint point, bool& handled) {
    FormContextPopup(sender, point, handled);
  };
  view->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };

  ViewApplyColors();
}

ChartViewBase::~ChartViewBase() {
  if (dropTarget != nullptr) {
    if (view->HandleAllocated()) RevokeDragDrop(view->Handle());
    dropTarget->Release();
    dropTarget = nullptr;
  }
  navlist::Release(view->navListId);
  view->navListId = 0;
  ReleaseSeries();
  delete commandStrip;
  commandStrip = nullptr;
}

void ChartViewBase::BuildComponents() {
  view->SetBorderStyle(bsNone);
  view->SetColor(clBlack);

  WatchPage = new TPanel(view);
  WatchPage->SetParent(view);
  WatchPage->SetVisible(false);
  WatchPage->SetParentColor(true);

  Panel1 = new TPanel(view);
  Panel1->SetName("Panel1");
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetWidth(kSidePanelDesignWidth);
  Panel1->SetVisible(false);
  Panel1->SetAlign(alRight);
  Panel1->SetParent(view);
  Panel1->OnClick = [this](TObject* sender) { Panel1Click(sender); };
  Panel1->OnResize = [this](TObject* sender) { Panel1Resize(sender); };

  MsgPage = new TPaintBox(Panel1);
  MsgPage->SetName("MsgPage");
  MsgPage->SetParent(Panel1);
  MsgPage->SetAlign(alTop);
  MsgPage->SetHeight(kQuoteBoardDesignHeight);
  MsgPage->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    MsgPageMouseDown(sender, button, shift, x, y);
  };
  MsgPage->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    MsgPageMouseMove(sender, shift, x, y);
  };

  StringGrid1 = new TStringGrid(Panel1);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(Panel1);
  StringGrid1->SetBounds(0, kQuoteBoardDesignHeight, kSidePanelDesignWidth, 24 * 4);
  StringGrid1->SetTabStop(false);
  StringGrid1->SetColCount(2);
  StringGrid1->SetDefaultColWidth(64);
  StringGrid1->SetRowCount(41);
  StringGrid1->SetDefaultRowHeight(24);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetGridLineWidth(0);
  StringGrid1->SetOptions(goRowSelect | goThumbTracking);
  StringGrid1->SetScrollBars(ssVertical);
  StringGrid1->SetDefaultDrawing(false);
  StringGrid1->OnDrawCell = [this](TObject* sender, int col, int row, TRect rect, TGridDrawState state) {
    StringGrid1DrawCell(sender, col, row, rect, state);
  };
  StringGrid1->OnSelectCell = [this](TObject* sender, int col, int row, bool& canSelect) {
    StringGrid1SelectCell(sender, col, row, canSelect);
  };
  StringGrid1->OnTopLeftChanged = [this](TObject* sender) { StringGrid1TopLeftChanged(sender); };
  StringGrid1->OnDblClick = [this](TObject* sender) { StringGrid1DblClick(sender); };
  StringGrid1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    StringGrid1MouseDown(sender, button, shift, x, y);
  };
  StringGrid1->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) {
    StringGrid1MouseMove(sender, shift, x, y);
  };

  PrintDialog1 = new TPrintDialog(view);
}

void ChartViewBase::BuildMenu() {
  PopupMenu1 = new TPopupMenu(view);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };
  TMenuItem* items = PopupMenu1->Items();
  auto add = [this](TMenuItem* parent, const char* name, const char* caption, void (ChartViewBase::*handler)(TObject*)) {
    TMenuItem* item = NewItem(view, name, caption);
    if (handler != nullptr) item->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    parent->Add(item);
    return item;
  };
  Back = add(items, "Back", "后退          ESC", &ChartViewBase::BackClick);
  Changeform = add(items, "Changeform", "变换画面(&G)", nullptr);
  Repfm = add(Changeform, "Repfm", "报价画面(&P)", &ChartViewBase::RepfmClick);
  Tickfm = add(Changeform, "Tickfm", "闪电图        0", &ChartViewBase::TickfmClick);
  Minfm = add(Changeform, "Minfm", "分时图(&M)", &ChartViewBase::MinfmClick);
  Minfm->SetTag(1);
  Keckfm = add(Changeform, "Keckfm", "K线图         F5", &ChartViewBase::KeckfmClick);
  Newsfm = add(Changeform, "Newsfm", "新闻资讯      F9", &ChartViewBase::NewsfmClick);
  add(Changeform, "Ndviewsp1", "-", nullptr);
  Detailfm = add(Changeform, "Detailfm", "成交报表      F1", &ChartViewBase::DetailfmClick);
  Barfm = add(Changeform, "Barfm", "价量分布      F2", &ChartViewBase::BarfmClick);
  N2 = add(items, "N2", "变更商品(&T)", &ChartViewBase::N2Click);
  AddBk = add(items, "AddBk", "加入自选      Ctrl+Z", nullptr);
  A2 = add(items, "A2", "加入预警(&A)", &ChartViewBase::A2Click);
  add(items, "Ndviewsp2", "-", nullptr);
  Nanaly = add(items, "Nanaly", "技术分析(&R)", nullptr);
  N3 = add(Nanaly, "N3", "变更参数(&P)", nullptr);
  N3->SetEnabled(false);
  N6 = add(items, "N6", "视图组合(&N)", nullptr);
  N7 = add(N6, "N7", "一图组合(&1)", nullptr);
  N8 = add(N6, "N8", "二图组合(&2)", nullptr);
  N9 = add(N6, "N9", "三图组合(&3)", nullptr);
  N10 = add(N6, "N10", "四图组合(&4)", nullptr);
  for (TMenuItem* item : {N7, N8, N9, N10}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
  }
  N9->SetChecked(true);
  add(items, "Ndviewsp3", "-", nullptr);
  N5 = add(items, "N5", "信息窗口      Ctrl+L", nullptr);
  // Through the view, as the tool button and Ctrl+L go: each chart lays itself out again beside
  // the panel after the toggle.
  N5->OnClick = [this](TObject* sender) { view->N5Click(sender); };
  dadantiqu = add(items, "dadantiqu", "大单提取(&F)", &ChartViewBase::dadantiquClick);
  showbroker = add(items, "showbroker", "显示经纪队列(&B)", &ChartViewBase::showbrokerClick);
  add(items, "N4", "-", nullptr);
  NSync = add(items, "NSync", "联动(&S)", &ChartViewBase::NSyncClick);
  prt = add(items, "prt", "打印(&P)", &ChartViewBase::prtClick);
  prt->SetVisible(false);
  NProperty = add(items, "NProperty", "属性(&O)", nullptr);
}

// ---- Instrument -------------------------------------------------------------------------

const TMarketData* ChartViewBase::Market() const {
  const STKPTR instrument = view->attr.instrument;
  if (instrument.market >= kMaxMarkets) return nullptr;
  const TMarketData* table = MarketTables[instrument.market];
  if (table == nullptr || GetInstrumentRecord(instrument) == nullptr) return nullptr;
  return table;
}

int ChartViewBase::MarketKind() const {
  const TMarketData* table = Market();
  return table != nullptr ? table->record.kind : -1;
}

bool ChartViewBase::IndexCategory() const {
  const TMarketData* table = Market();
  const std::uint8_t category = view->attr.instrument.category;
  return table != nullptr && category < kMaxCategories && table->record.categories[category].noDepth != 0;
}

// ---- View interface -----------------------------------------------------------------------

int ChartViewBase::ViewNotify(int code, STKPTR instrument, int, std::intptr_t) {
  if (code != VN_QUOTE) return 1;
  const STKPTR own = view->attr.instrument;
  if (instrument.market != own.market || instrument.index != own.index) return 1;
  if (MarketKind() == kBrokerQueueMarketKind && RequestClient() != nullptr)
    RequestClient()->RequestBrokerQueue(own.market, own.index);
  return 1;
}

void ChartViewBase::InitView() {
  if (view->HandleAllocated()) subscriberWindow = view->Handle();
  if (dropTarget == nullptr && view->HandleAllocated()) {
    dropTarget = new CDrawViewDropTarget(view->Handle());
    if (RegisterDragDrop(view->Handle(), dropTarget) != S_OK) {
      dropTarget->Release();
      dropTarget = nullptr;
    }
  }
  if (commandStrip == nullptr) {
    const int codes[2] = {kArrowLeftIcon, kArrowRightIcon};
    commandStrip = new TMVCmdBox(view, codes, 2);
  }
  commandStrip->background = ColorTable[kColor01];
  PlaceCommandStrip();
  commandStrip->Redraw();

  view->OnResize = [this](TObject* sender) { FormResize(sender); };
  // The base paints nothing of the chart; the charts hook their own painting after this.
  view->OnPaint = [](TObject*) {};
  MsgPage->OnPaint = [this](TObject* sender) { MsgPagePaint(sender); };
  StringGrid1->Invalidate();
  // The page laid the cell out before this: take the size it has now.
  FormResize(view);
}

void ChartViewBase::ViewApplyColors() {
  HDC screen = GetDC(nullptr);
  const int w0 = FontTextWidth(screen, SharedViewFont(2), "0");
  const int wc = FontTextWidth(screen, SharedViewFont(1), "芝");
  ReleaseDC(nullptr, screen);

  const COLORREF background = ColorTable[kColor01];
  view->SetColor(static_cast<TColor>(background));
  Panel1->SetColor(static_cast<TColor>(background));
  StringGrid1->SetColor(static_cast<TColor>(background));
  Panel1->SetWidth(SidePanelWidth(w0, wc));
  StringGrid1->Invalidate();
  PaintQuoteBoard();
  for (TMVCmdBox* strip : {commandStrip, view->cmdBox}) {
    if (strip == nullptr) continue;
    strip->background = background;
    strip->Redraw();
  }
}

void ChartViewBase::ViewUpdateHotKeys() {
  struct Caption {
    TMenuItem* item;
    const char* format;
    int entry;   // h<entry> of HotKey.ini
  };
  const Caption captions[] = {
      {Tickfm, "闪电图        %s", 1},   {Keckfm, "K线图         %s", 36}, {Newsfm, "新闻资讯      %s", 44},
      {Detailfm, "成交报表      %s", 28}, {Barfm, "价量分布      %s", 30},  {AddBk, "加入自选      %s", 65},
      {A2, "加入预警      %s", 81},     {N5, "信息窗口      %s", 66},
  };
  for (const Caption& caption : captions) {
    char key[kHotKeyTextSize] = {};
    FormatHotKeyCaption(HotKeyTable[caption.entry - 1], key, sizeof key);
    if (caption.item == A2 && key[0] == '\0') {
      A2->SetCaption("加入预警(&A)");
      continue;
    }
    char text[kHotKeyTextSize + 32];
    std::snprintf(text, sizeof text, caption.format, key);
    caption.item->SetCaption(text);
  }
  view->TChildView::ViewUpdateHotKeys();
}

bool ChartViewBase::HandleChartMessage(TMessage& message) {
  if (message.Msg == WM_SIZE) {
    if (view->HandleAllocated()) PostMessageA(view->Handle(), WM_PAINT, 0, 0);
    return false;
  }
  if (message.Msg == MsgScrollTickList) {
    ScrollTickList();
    return true;
  }
  if (message.Msg == MsgDropInstrument) {
    ReceiveDroppedInstrument(static_cast<std::uint32_t>(message.WParam));
    return true;
  }
  return false;
}

// ---- Chart slots ----------------------------------------------------------------------------

void ChartViewBase::ShowContextMenu(int x, int y) { PopupMenu1->Popup(x, y); }

void ChartViewBase::DrawCrosshair(int x, int y, bool drawOnly) {
  if (!view->HandleAllocated()) {
    crosshair = POINT{x, y};
    return;
  }
  HDC dc = GetDC(view->Handle());
  if (dc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(ColorTable[kColor16]));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldMode = SetROP2(dc, R2_XORPEN);
  const RECT& r = chartRect;
  auto inside = [&r](int px, int py) { return px >= r.left && px <= r.right && py >= r.top && py <= r.bottom; };
  auto lines = [&](int px, int py) {
    MoveToEx(dc, r.left, py, nullptr);
    LineTo(dc, r.right, py);
    MoveToEx(dc, px, r.top, nullptr);
    LineTo(dc, px, r.bottom);
  };
  if (!drawOnly && inside(crosshair.x, crosshair.y)) lines(crosshair.x, crosshair.y);
  if (inside(x, y)) lines(x, y);
  crosshair = POINT{x, y};
  SetROP2(dc, oldMode);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(view->Handle(), dc);
}

void ChartViewBase::AddToBlock(int blockId) {
  // Only a user block in use: a stale menu tag or a caller's number must not touch a market's or
  // a preset block.
  if (blockId < 0 || blockId >= kBlockIdLimit) return;
  BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(blockId));
  if (block == nullptr || block->used == 0 || block->kind != kUserBlockKind) return;
  const STKPTR instrument = view->attr.instrument;
  if (GetInstrumentRecord(instrument) == nullptr) return;
  bool present = false;
  for (int i = 0; i < block->memberCount && block->members != nullptr; ++i) {
    const BlockMember& member = block->members[i];
    if (member.market == instrument.market && member.index == instrument.index) present = true;
  }
  if (!present && block->memberCount < kUserBlockMembersMax && AppendBlockMember(block, instrument) >= 0)
    SaveUserBlocksOrTell(view->HandleAllocated() ? view->Handle() : nullptr);
  if (IShellHost* host = ShellHost()) host->NotifyViews(VN_BLOCKCHANGED, instrument, blockId, 0);
}

void ChartViewBase::RepaintSideTradeGrid() {
  if (StringGrid1 != nullptr) StringGrid1->Invalidate();
}

bool ChartViewBase::SidePanelShown() const { return N5 != nullptr && N5->Checked(); }

// ---- Side panel -----------------------------------------------------------------------------

void ChartViewBase::PlaceCommandStrip() {
  if (commandStrip == nullptr) return;
  const TRect client = view->ClientRect();
  const int y = client.top + 1;
  int x = 0;
  if (Panel1->Visible() && Panel1->Align() != alLeft) {
    x = Panel1->Left() - kStripPitch * commandStrip->Count() - 1;
  } else {
    const int cellButtons = view->cmdBox != nullptr ? view->cmdBox->Count() : 0;
    x = client.right - kStripPitch * (cellButtons + commandStrip->Count()) - 3;
  }
  commandStrip->SetPosition(x, y);
}

int ChartViewBase::TitleRightLimit() const {
  int limit = view->ClientWidth();
  if (!view->HandleAllocated()) return limit;
  for (const TMVCmdBox* strip : {static_cast<const TMVCmdBox*>(commandStrip), static_cast<const TMVCmdBox*>(view->cmdBox)}) {
    if (strip == nullptr || strip->handle == nullptr || !IsWindowVisible(strip->handle)) continue;
    RECT bounds{};
    GetWindowRect(strip->handle, &bounds);
    POINT left{bounds.left, bounds.top};
    ScreenToClient(view->Handle(), &left);
    limit = std::min(limit, static_cast<int>(left.x) - kTitleGapBeforeStrip);
  }
  return limit;
}

void ChartViewBase::N5Click(TObject*) {
  N5->SetChecked(!N5->Checked());
  Panel1->SetVisible(N5->Checked());
  PlaceCommandStrip();
  view->InfoPanelToggled();
  view->Invalidate();
}

void ChartViewBase::FormResize(TObject*) {
  const TRect client = view->ClientRect();
  chartRect = RECT{client.left, client.top, client.right, client.bottom};
  const int needed = Panel1->Width() + kMinimumChartBesidePanel;
  if (N5->Checked() && !Panel1->Visible() && client.Width() > needed) {
    Panel1->SetVisible(true);
  } else if (client.Width() <= needed && Panel1->Visible()) {
    Panel1->SetVisible(false);
  }
  PlaceCommandStrip();
  if (Panel1->Height() < quoteBoardHeight) PaintQuoteBoard();
}

void ChartViewBase::Panel1Resize(TObject*) {
  const int rowHeight = std::max(StringGrid1->DefaultRowHeight(), 1);
  const int room = Panel1->Height() - MsgPage->Height();
  const int height = room > 0 ? room / rowHeight * rowHeight : 0;
  StringGrid1->SetBounds(0, MsgPage->Height(), Panel1->Width(), height);
  if (view->HandleAllocated()) PostMessageA(view->Handle(), MsgScrollTickList, 0, 0);
}

void ChartViewBase::Panel1Click(TObject*) { view->Activate(); }

void ChartViewBase::MsgPageMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  view->Activate();
  if (button != mbRight) return;
  const TPoint screen = MsgPage->ClientToScreen(TPoint(x, y));
  view->ShowContextMenu(screen.x, screen.y);
}

void ChartViewBase::MsgPageMouseMove(TObject*, TShiftState, int, int) {
  if (MFrame != nullptr && MFrame->ToolTip != nullptr) MFrame->ToolTip->Hide();
  if (view->HandleAllocated()) PostMessageA(view->Handle(), WM_NCMOUSEMOVE, 0, 0);
}

void ChartViewBase::FormContextPopup(TObject*, TPoint mousePos, bool& handled) {
  handled = true;
  const TPoint screen = view->ClientToScreen(mousePos);
  view->ShowContextMenu(screen.x, screen.y);
}

void ChartViewBase::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

// ---- View menu ------------------------------------------------------------------------------

void ChartViewBase::PopupMenu1Popup(TObject*) {
  NSync->SetChecked(view->linkFlag);
  Minfm->SetVisible(true);
  Tickfm->SetVisible(!IndexCategory());
  AddBk->Clear();
  for (int id = 0; id < kBlockIdLimit; ++id) {
    BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(id));
    if (block == nullptr || block->used == 0 || block->kind != kUserBlockKind) continue;
    auto* item = new TMenuItem(view);
    char caption[kBlockNameSize + 1];
    std::snprintf(caption, sizeof caption, "%s", block->name);
    item->SetCaption(caption);
    item->SetTag(block->id);
    item->OnClick = [this](TObject* sender) { AddToUserBlock(sender); };
    AddBk->Add(item);
  }
  // Without a user block there is nothing to add to, and without the side trade list no big
  // orders to pick out: such items are greyed rather than doing nothing.
  AddBk->SetEnabled(AddBk->Count() > 0);
  if (dadantiqu != nullptr) dadantiqu->SetEnabled(Panel1 != nullptr && Panel1->Visible());
  showbroker->SetVisible(MarketKind() == kBrokerQueueMarketKind);
}

void ChartViewBase::AddToUserBlock(TObject* item) {
  if (auto* menuItem = dynamic_cast<TMenuItem*>(item)) view->AddToBlock(menuItem->Tag());
}

namespace {
void PostCellCommand(TDrawView* view, UINT message) {
  if (view->page != nullptr && view->page->HandleAllocated())
    PostMessageA(view->page->Handle(), message, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
}
}  // namespace

void ChartViewBase::BackClick(TObject*) {
  TWinControl* target = view->ActiveControl() != nullptr ? view->ActiveControl() : view;
  if (target->HandleAllocated()) PostMessageA(target->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
}
void ChartViewBase::RepfmClick(TObject*) { PostCellCommand(view, MsgCellShowReport); }
void ChartViewBase::TickfmClick(TObject*) { PostCellCommand(view, MsgCellShowFlash); }
void ChartViewBase::MinfmClick(TObject*) { PostCellCommand(view, MsgCellShowTrend); }
void ChartViewBase::KeckfmClick(TObject*) { PostCellCommand(view, MsgCellShowKLine); }
void ChartViewBase::NewsfmClick(TObject*) { PostCellCommand(view, MsgCellShowNews); }
void ChartViewBase::DetailfmClick(TObject*) { view->ViewKeyCommand(28); }
void ChartViewBase::BarfmClick(TObject*) { view->ViewKeyCommand(30); }
void ChartViewBase::prtClick(TObject*) { view->ViewPrint(); }

void ChartViewBase::N2Click(TObject*) {
  // The markets lead the picker's groups, so the market number selects the instrument's market.
  STKPTR chosen;
  if (RunInstrumentPicker(view, 0, view->attr.instrument.market, chosen) != mrOk) return;
  view->ViewNotify(VN_SHOWINSTRUMENT, chosen, chosen.market, 0);
}

void ChartViewBase::A2Click(TObject*) {
  if (addAlarmCommand != nullptr) addAlarmCommand(view->attr.instrument);
}

void ChartViewBase::NSyncClick(TObject*) {
  const bool wasOn = view->linkFlag;
  view->linkFlag = !wasOn;
  if (wasOn) {
    if (IShellHost* host = ShellHost()) host->ClearLinkCheck();
  }
}

// ---- Closing --------------------------------------------------------------------------------

void ChartViewBase::ReleaseSeries() {
  // Today's minutes, newest trades, all trades: the order the subscriptions are dropped in.
  for (int* series : {&minutesSeries, &newestTradesSeries, &allTradesSeries}) {
    if (*series >= 0 && SubscriberWindow() != nullptr) UnsubscribeAgent(*series, SubscriberWindow());
    *series = -1;
  }
}

void ChartViewBase::FormClose(TObject* sender, TCloseAction& action) {
  if (dropTarget != nullptr) {
    if (view->HandleAllocated()) RevokeDragDrop(view->Handle());
    dropTarget->Release();
    dropTarget = nullptr;
  }
  view->TChildView::FormClose(sender, action);
  navlist::Release(view->navListId);
  view->navListId = 0;
  view->navPosition = 0;
  std::memset(reinterpret_cast<std::uint8_t*>(&view->attr) + 120, 0, 8);
  ReleaseSeries();
  delete commandStrip;
  commandStrip = nullptr;
  action = caFree;
}

}  // namespace zuvo::chart
