// The base the two chart views (the minute trend, kind 4097, and the K-line chart, kind 4098)
// share: the side panel at the right or left edge with the quote board above the side list of
// trades, big orders, index members or the broker queue; the chart rectangle and its XOR
// crosshair; the view menu; the two-arrow command strip; the printout and the instrument drop
// target.
//
// The shell sees a chart through its abstract surface (TTechForm or TRendForm, which derive from
// the shell's TDrawView). A chart view derives from DrawView<Surface>, a thin template that fills
// the surface's virtual slots and hooks the form's events, and forwards everything to
// ChartViewBase, one non-template unit compiled once. Which surface member each operation fills:
//
//   surface member                         ChartViewBase operation
//   TMultiViewChild::ViewNotify            ViewNotify (code 0: the broker queue again), returns 1
//   TMultiViewChild::ViewPrint             ViewPrint
//   TMultiViewChild::InitView              InitView
//   TMultiViewChild::ViewApplyColors       ViewApplyColors
//   TMultiViewChild::ViewUpdateHotKeys     ViewUpdateHotKeys
//   TForm::WndProc                         HandleChartMessage (WM_SIZE, MsgScrollTickList,
//                                          MsgDropInstrument), else the cell's procedure
//   TDrawView::ShowContextMenu             ShowContextMenu (PopupMenu1 at the screen point)
//   TDrawView::RefreshView                 nothing (the charts override it)
//   TDrawView::DrawCrosshair               DrawCrosshair
//   TDrawView::InfoPanelToggled            nothing
//   TDrawView::ReloadData                  nothing (the charts override it)
//   TDrawView::ViewKeyCommand              nothing (the charts override it)
//   TDrawView::N5Click                     N5Click (信息窗口; the charts re-lay their panes after)
//   TDrawView::AddToBlock                  AddToBlock
//   TDrawView::RepaintSideTradeGrid        RepaintSideTradeGrid
//   TDrawView::SidePanelShown              SidePanelShown
//   TDrawView::sideListMode                the side list is paused (frozen by the user)
//   TDrawView::navListId / navPosition     the browse list, taken over from the source record
//
// A chart view's own InitView, ViewNotify, ViewApplyColors and ViewUpdateHotKeys call the base
// ones (DrawView<Surface>::...), and its resize handler calls FormResize. UI thread only.
#pragma once

#include "data/Records.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "shell/ViewSurfaces.h"

#include <cstdint>
#include <string>

class TMVCmdBox;
class TMarketData;
class CDrawViewDropTarget;
class TQuoteOptionDlg;

namespace zuvo::chart {

constexpr int kSidePanelDesignWidth = 162;
constexpr int kQuoteBoardDesignHeight = 161;
constexpr int kBigOrderRowsMax = 4800;        // rows the big-order filter shows at most
constexpr int kIndexMembersMax = 64;
constexpr int kBigOrderThresholdMax = 32767;  // lots
constexpr int kQuoteItemsMax = 26;            // board item codes read from the 32-byte list
constexpr int kUserBlockMembersMax = 7168;
constexpr int kBrokerQueueMarketKind = 6;
constexpr int kMinimumChartBesidePanel = 100; // the panel shows only with more chart than this

// Paint flags of a chart view.
constexpr std::uint32_t kPaintForPrinting = 1;
constexpr std::uint32_t kPaintRebuildImage = 2;

// Property flag bits the chart views read.
constexpr std::uint32_t kPropertyNewestFirst = 1u << 0;
constexpr std::uint32_t kPropertyPanelLeft = 1u << 2;

// The width of a label's caption in the label's font: 0 without a label, a caption or a device
// context to measure in. The data windows beside the charts are sized with it, so that every
// value they show is whole.
int CaptionWidth(TLabel* label);
// An amount as the data windows beside the charts show it: in 万, 亿 or 万亿 from 1e4, 1e8 and
// 1e12 on, two decimals; below 1e4 the plain figure "%8.2f"; one that prints as zero, "0".
std::string DataWindowAmount(double amount);

// One formatted board item: its text (GBK) and its colour slot (an index of ColorTable, so
// slot 19 is COLOR20).
struct QuoteItemText {
  std::string text;
  int colourSlot = 19;
};

// The label of board item code 1..16 (index = code - 1) for a market kind: "最新", "均价", ...;
// "昨结", "持仓" and "仓差" for the futures kinds. Empty outside 0..15.
const char* QuoteItemLabel(int index, int marketKind);
// The separator group of a board item code: 3 for 1..12, 15, 16; 4 for 13, 14; 2 for 17..21;
// 1 for 27..31; 0 otherwise.
int QuoteItemGroup(int code);
// True for the codes the board shows (1..21 and 27..31).
bool IsQuoteItemCode(int code);
// The board's item codes from the 32-byte list of a view: read until a zero byte, at most 26
// codes, codes that are not items and repeated codes skipped.
int ReadQuoteItems(const std::uint8_t* list, std::uint8_t* codes);

// The width of the side panel for the widths of "0" in the digit font (w0) and of "芝" in the
// label font (wc): the five columns of the futures trade list and 20 for the scroll bar.
int SidePanelWidth(int w0, int wc);

// ClipCursorToClient: confines the pointer to the rectangle (x1, y1)-(x2, y2) given in the
// control's client coordinates. ClipCursorToRect: likewise for a rectangle; null releases the
// confinement. ClipCursorToClientRect is the same operation under its other name.
void ClipCursorToClient(TControl* control, int x1, int y1, int x2, int y2);
void ClipCursorToRect(TControl* control, const RECT* rect);
inline void ClipCursorToClientRect(TControl* control, const RECT* rect) { ClipCursorToRect(control, rect); }

// The add-alarm command of the alarm windows, for an instrument; the view menu's 加入预警 calls
// it. The alarm windows register theirs at start-up; with none the item does nothing.
using AddAlarmCommand = void (*)(STKPTR instrument);
void SetAddAlarmCommand(AddAlarmCommand command);

// The reload latch of a chart kind: a reload of the instrument reloaded last is ignored within
// 2000 ms (a held key or a double click must not delete and fetch the cache files twice). One
// latch serves every chart of its kind; UI thread only.
class ReloadLatch {
 public:
  static constexpr DWORD kQuietMs = 2000;
  // True (and the latch takes the instrument and the time) unless the same instrument was let
  // through less than 2000 ms ago.
  bool Pass(STKPTR instrument);
  void Reset() { *this = ReloadLatch{}; }

 private:
  STKPTR instrument_{255, 255, 0xFFFF};
  DWORD tick_ = 0;
};

class ChartViewBase {
 public:
  // Steps 2 to 10 of a chart's construction, after the surface (and TChildView) exist: the
  // components on `view`, the side panel as the view data says, the browse list taken over from
  // `source` (cleared there), the attributes copied, the board items and property flags from the
  // view data, the panel's side, the colours.
  ChartViewBase(TDrawView* view, ViewKind kind, const VIEW_ATTR_12* source);
  // Whatever FormClose did not release: the drop target, the browse list, the series.
  virtual ~ChartViewBase();
  ChartViewBase(const ChartViewBase&) = delete;
  ChartViewBase& operator=(const ChartViewBase&) = delete;

  // ---- View interface ----
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra);   // 1
  void ViewPrint();
  void InitView();
  void ViewApplyColors();
  void ViewUpdateHotKeys();
  // WM_SIZE posts WM_PAINT to the view and falls through (false); MsgScrollTickList and
  // MsgDropInstrument are handled here (true).
  bool HandleChartMessage(TMessage& message);

  // ---- Chart slots ----
  void ShowContextMenu(int x, int y);
  // XOR crosshair in COLOR16: unless drawOnly, the previous one is erased when it lay inside the
  // chart rectangle (edges included); then drawn at (x, y) when inside. The position is kept.
  void DrawCrosshair(int x, int y, bool drawOnly);
  // Acts only on an in-use user block (kind 3) within 0..511: appends the instrument (no
  // duplicate, at most 7168), saves the user blocks when it was added, and notifies every view
  // with code 10 whether or not it was added.
  void AddToBlock(int blockId);
  void RepaintSideTradeGrid();
  bool SidePanelShown() const;

  // ---- Form and menu handlers ----
  void FormClose(TObject* sender, TCloseAction& action);
  void FormResize(TObject* sender);
  void FormContextPopup(TObject* sender, TPoint mousePos, bool& handled);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void PopupMenu1Popup(TObject* sender);
  void Panel1Click(TObject* sender);
  void Panel1Resize(TObject* sender);
  void MsgPageMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MsgPageMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void BackClick(TObject* sender);
  void RepfmClick(TObject* sender);
  void TickfmClick(TObject* sender);
  void MinfmClick(TObject* sender);
  void KeckfmClick(TObject* sender);
  void NewsfmClick(TObject* sender);
  void DetailfmClick(TObject* sender);
  void BarfmClick(TObject* sender);
  void N2Click(TObject* sender);
  void AddToUserBlock(TObject* item);
  void A2Click(TObject* sender);
  void N5Click(TObject* sender);
  void NSyncClick(TObject* sender);
  void prtClick(TObject* sender);

  // Detaches the form's paint, size, key and mouse handlers until InitView installs the chart's.
  void DetachFormHandlers();

  // Places the view's command strip: left of the side panel when it is shown at the right, else
  // left of the cell's own strip.
  void PlaceCommandStrip();
  // The client x the title line's fields end before: a gap left of the leftmost shown strip of
  // buttons over it (the view's arrows, the cell's own strip), else the client width. A field
  // that would reach past it is left out whole, never drawn under the buttons.
  int TitleRightLimit() const;

  // ---- Quote board ----
  // Readies the properties dialog (TQuoteOptionDlg) for this view's own settings: the view's
  // instrument given; the side-panel page shown alone where the dialog's page list was, OK and
  // Cancel moved onto it and the dialog narrowed to it; the board item list filled with the
  // view's items in their order, checked, then the rest of the full set, unchecked. An index of
  // a share market shows the fixed index board, so there the list and its buttons are disabled.
  // The caller hides the controls that are not its view's and sets the check boxes.
  void PrepareViewProperties(TQuoteOptionDlg& dialog) const;
  void PaintQuoteBoard();
  void MsgPagePaint(TObject* sender);
  QuoteItemText FormatQuoteItem(int type) const;

  // ---- Side list ----
  void UpdateSideList(bool force);
  void ScrollSideListToNewest();
  // MsgScrollTickList: the newest trade into view unless paused, hidden or in broker mode.
  void ScrollTickList();
  void RequestBrokerQueue();
  void MoveSideListRow(WORD key);
  void StepSideListRow(WORD key) { MoveSideListRow(key); }
  // The name of the broker in the cell (column 0 buy, 1 sell; row 1..40) into `buffer`; empty
  // for row 0, a separator, number 0, or a number below every range of the table.
  void BrokerNameAt(int column, int row, char* buffer, int size);
  void StringGrid1DrawCell(TObject* sender, int col, int row, TRect rect, TGridDrawState state);
  void StringGrid1SelectCell(TObject* sender, int col, int row, bool& canSelect);
  void StringGrid1TopLeftChanged(TObject* sender);
  void StringGrid1DblClick(TObject* sender);
  void StringGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void StringGrid1MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void dadantiquClick(TObject* sender);
  void showbrokerClick(TObject* sender);

  // ---- Drop ----
  // MsgDropInstrument: the cell made active, the drop file taken (deleted in every case) and a
  // known instrument shown through ViewNotify(1, ...).
  void ReceiveDroppedInstrument(std::uint32_t fileNumber);

  // ---- Components (owned by the view) ----
  TPanel* WatchPage = nullptr;
  TPanel* Panel1 = nullptr;
  TPaintBox* MsgPage = nullptr;
  TStringGrid* StringGrid1 = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;
  TMenuItem* Back = nullptr;
  TMenuItem* Changeform = nullptr;
  TMenuItem* Repfm = nullptr;
  TMenuItem* Tickfm = nullptr;
  TMenuItem* Minfm = nullptr;
  TMenuItem* Keckfm = nullptr;
  TMenuItem* Newsfm = nullptr;
  TMenuItem* Detailfm = nullptr;
  TMenuItem* Barfm = nullptr;
  TMenuItem* N2 = nullptr;
  TMenuItem* AddBk = nullptr;
  TMenuItem* A2 = nullptr;
  TMenuItem* Nanaly = nullptr;
  TMenuItem* N3 = nullptr;
  TMenuItem* N6 = nullptr;
  TMenuItem* N7 = nullptr;
  TMenuItem* N8 = nullptr;
  TMenuItem* N9 = nullptr;
  TMenuItem* N10 = nullptr;
  TMenuItem* N5 = nullptr;
  TMenuItem* dadantiqu = nullptr;
  TMenuItem* showbroker = nullptr;
  TMenuItem* NSync = nullptr;
  TMenuItem* prt = nullptr;
  TMenuItem* NProperty = nullptr;

  // ---- State ----
  TDrawView* view = nullptr;
  RECT chartRect{};                               // client pixels the crosshair spans
  std::uint32_t bigOrderRows[kBigOrderRowsMax] = {};   // side-list row -> trade index
  int bigOrderRowCount = 0;
  bool brokerMode = false;
  bool previousOpenInterestKnown = false;
  TMVCmdBox* commandStrip = nullptr;              // the view's own two arrows
  CDrawViewDropTarget* dropTarget = nullptr;
  int allTradesSeries = -1;                       // kind 1
  int newestTradesSeries = -1;                    // kind 2
  int minutesSeries = -1;                         // kind 3
  std::uint32_t paintFlags = 0;
  bool browsing = false;
  int indexMembers[kIndexMembersMax] = {};
  int indexMemberCount = 0;
  int bigOrderThreshold = 0;                      // lots, 0 = off
  POINT crosshair{-1, -1};
  int quoteBoardHeight = 0;

  // The window the view's series know it by: its handle from InitView on, kept after the window
  // is gone so that a view freed without closing still leaves its series.
  HWND subscriberWindow = nullptr;
  HWND SubscriberWindow() const { return view->HandleAllocated() ? view->Handle() : subscriberWindow; }

  // The side list is paused: the surface's sideListMode, which the shell reads.
  bool SideListPaused() const { return view->sideListMode; }
  void SetSideListPaused(bool paused) { view->sideListMode = paused; }

 protected:
  // The instrument's market table and records; null when the reference does not resolve.
  const TMarketData* Market() const;
  int MarketKind() const;          // -1 without a market
  bool IndexCategory() const;      // the instrument's category is an index category

 private:
  void BuildComponents();
  void BuildMenu();
  // Unsubscribes the view from its three series (minutes, newest trades, all trades) and
  // forgets them; -1 entries are skipped.
  void ReleaseSeries();
};

// The chart's side of the shell's surface: every virtual slot filled by ChartViewBase. A chart
// view derives from DrawView<TTechForm> or DrawView<TRendForm> and overrides what it owns.
template <class Surface>
class DrawView : public Surface, public ChartViewBase {
 public:
  DrawView(ViewKind kind, TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
           EArray<VIEW_ATTR_12>* history, PageNode* node)
      : Surface(owner, source, data, history, node), ChartViewBase(this, kind, source) {}

  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override {
    return ChartViewBase::ViewNotify(code, instrument, arg, extra);
  }
  void ViewPrint() override { ChartViewBase::ViewPrint(); }
  void InitView() override { ChartViewBase::InitView(); }
  void ViewApplyColors() override { ChartViewBase::ViewApplyColors(); }
  void ViewUpdateHotKeys() override { ChartViewBase::ViewUpdateHotKeys(); }
  void WndProc(TMessage& message) override {
    if (!ChartViewBase::HandleChartMessage(message)) Surface::WndProc(message);
  }

  void ShowContextMenu(int x, int y) override { ChartViewBase::ShowContextMenu(x, y); }
  void RefreshView() override {}
  void DrawCrosshair(int x, int y, bool drawOnly) override { ChartViewBase::DrawCrosshair(x, y, drawOnly); }
  void InfoPanelToggled() override {}
  void ReloadData() override {}
  void ViewKeyCommand(int) override {}
  void N5Click(TObject* sender) override { ChartViewBase::N5Click(sender); }
  void AddToBlock(int blockId) override { ChartViewBase::AddToBlock(blockId); }
  void RepaintSideTradeGrid() override { ChartViewBase::RepaintSideTradeGrid(); }
  bool SidePanelShown() const override { return ChartViewBase::SidePanelShown(); }
  // The chart's close handler (the cell's runs inside it).
  void FormClose(TObject* sender, TCloseAction& action) { ChartViewBase::FormClose(sender, action); }
};

}  // namespace zuvo::chart
