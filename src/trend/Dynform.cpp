// The trend view's state and life: construction, the components, the data series it subscribes,
// the notifications, the reload of its data and of the recalled days, mode switching, layout, the
// title quote line, the load progress and the view factory's maker. Painting and the mouse live
// in DynformPaint.cpp and DynformMouse.cpp.
#include "trend/Dynform.h"

#include "core/CoreUtil.h"
#include "core/PackedTime.h"
#include "data/CacheFiles.h"
#include "data/DataAgent.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "data/StkPtr.h"
#include "data/Messages.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/TradingDay.h"
#include "data/TrendHistory.h"
#include "data/UtilData.h"
#include "platform/windows/Cursor.h"
#include "platform/kernel/Files.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "trend/EngineLimits.h"
#include "trend/TrendInstrument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zuvo::trend {

namespace {

// Colour-table slots (COLORnn is slot nn - 1) and font-table entries (FONTnn is entry nn - 1).

constexpr std::uint32_t kPageModes = kChartModeTradeList | kChartModePriceSpread;
constexpr std::uint32_t kTradeSeriesModes = kPageModes | kChartModeFlash;
constexpr std::uint32_t kKnownModes = kTradeSeriesModes | kModeFlashAtFirstActivation;

constexpr int kFuturesTradeColumns = 7;
constexpr int kTradeColumns = 4;
constexpr int kMaxPaneCount = 2;
constexpr int kOnePaneFrom = 5;          // a stored pane count of 5 or more shows one pane
constexpr int kProgressTextX = 2;
constexpr int kProgressTextY = 3;
constexpr int kMinimumProgressWidth = 4;
constexpr int kTitleLineTop = 3;
constexpr int kTitleGroupGap = 8;
constexpr int kPageCaptionHeight = 24;
constexpr int kWatchRowPitch = 14;

const char kOutOfMemoryText[] = "内存不足，图形无法显示。";
const char kErrorCaption[] = "错误";

// The trend views' one reload latch.
zuvo::chart::ReloadLatch& Latch() {
  static zuvo::chart::ReloadLatch latch;
  return latch;
}

// FONTnn of the user's scheme; `weightFromFlag` false gives weight 400 whatever its bold flag.
HFONT SchemeFont(int entry, bool weightFromFlag = true) {
  const FontRecord& font = FontTable[entry];
  const int weight = weightFromFlag && font.style == 1 ? 700 : 400;
  return CreateFontA(font.height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, font.face);
}

int TextWidth(HDC dc, const char* text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

int TextWidthIn(HDC dc, HFONT font, const char* text) {
  HGDIOBJ old = SelectObject(dc, font);
  const int width = TextWidth(dc, text);
  SelectObject(dc, old);
  return width;
}

// Text at (x, y) in a colour; returns the x after it.
int DrawTextAt(HDC dc, int x, int y, const std::string& text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  return x + TextWidth(dc, text.c_str());
}

void InvalidateWithoutErasing(TWinControl* control) {
  if (control->HandleAllocated()) ::InvalidateRect(control->Handle(), nullptr, FALSE);
}

void UpdateControlWindow(TWinControl* control) {
  if (control->HandleAllocated()) ::UpdateWindow(control->Handle());
}

bool IsIndexInstrument(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const TMarketData* table = GetMarketTable(instrument.market);
  if (record == nullptr || table == nullptr || record->category >= kMaxCategories) return false;
  return table->record.categories[record->category].noDepth != 0;
}

// The pane count shown for a stored one: 0 means two, the charts hold at most two, and counts
// past what the menu offers (5 and more) give one.
std::uint32_t ShownPaneCount(std::uint32_t stored) {
  if (stored == 0) return kMaxPaneCount;
  if (stored >= static_cast<std::uint32_t>(kOnePaneFrom)) return 1;
  return std::min<std::uint32_t>(stored, kMaxPaneCount);
}

TLabel* NewLabel(TPanel* parent, const char* name, const char* caption, int y) {
  auto* label = new TLabel(parent);
  if (name != nullptr) label->SetName(name);
  label->SetParent(parent);
  label->SetTransparent(true);
  label->SetBounds(2, y, kWatchPageWidth - 4, kWatchRowPitch);
  label->SetCaption(caption);
  return label;
}

}  // namespace

void ForgetReloadLatch() { Latch().Reset(); }

// ---- Construction ---------------------------------------------------------------------------------

TDynForm::TDynForm(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                   EArray<VIEW_ATTR_12>* history, PageNode* node)
    : DrawView<TRendForm>(VIEW_TREND, owner, source, data, history, node) {
  BuildTrendComponents();
  BuildHistoryMenu();
  FormCreate(this);
  BindKeysAndMenus();
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

  cursorChoice = 0;
  cursors[0] = LoadCursorA(nullptr, IDC_ARROW);
  cursors[1] = LoadCursorA(nullptr, IDC_SIZENS);
  cursors[2] = LoadCursorA(nullptr, IDC_SIZEWE);

  WatchPage->Font()->SetColor(static_cast<TColor>(ColorTable[kColor31]));
  WatchPage->SetWidth(kWatchPageWidth);

  // The cell always brings its view data; without one the attributes' own count stands.
  const std::uint32_t stored = viewData != nullptr ? viewData->trendPaneCount : attr.paneCount;
  attr.paneCount = ShownPaneCount(stored);
  const bool onePane = attr.paneCount == 1;
  N9->SetChecked(false);
  N10->SetChecked(false);
  N9->SetVisible(false);
  N10->SetVisible(false);
  N7->SetChecked(onePane);
  N8->SetChecked(!onePane);
  const float share = onePane ? 1.0f : kTwoPaneShare;
  multiTrend.SetPriceShare(share);
  flash.SetPriceShare(share);

  progress = 100;
  viewRect = RECT{0, 0, 0, 0};
  crosshairOn = false;
  crosshairX = -1;
  crosshairY = -1;
  splitterDrawn = false;
  offscreen = nullptr;
  hoverTracking = false;
  ignoreNextMove = false;

  // Bits that name no mode are dropped; an index always opens in the minute trend.
  attr.modeFlags &= kKnownModes;
  if (IndexCategory()) attr.modeFlags = 0;
  // The flash chart is entered at first activation, through the page window.
  if ((attr.modeFlags & kChartModeFlash) != 0)
    attr.modeFlags = (attr.modeFlags & ~kChartModeFlash) | kModeFlashAtFirstActivation;
  // The two pages exclude each other: the trade page wins.
  if ((attr.modeFlags & kChartModeTradeList) != 0) attr.modeFlags &= ~kChartModePriceSpread;
  if ((attr.modeFlags & kChartModeTradeList) != 0) {
    Panel2->SetVisible(true);
    if (DrawGrid1->CanFocus()) DrawGrid1->SetFocus();
  }

  ViewApplyColors();
  for (TDrawGrid* grid : {DrawGrid1, DrawGrid2}) {
    grid->SetColor(static_cast<TColor>(ColorTable[kColor01]));
    grid->SetFixedColor(static_cast<TColor>(ColorTable[kColor34]));
  }
  ViewUpdateHotKeys();
}

TDynForm::~TDynForm() {
  // A view freed without its close handler still gives back its bitmaps.
  if (offscreen != nullptr) DeleteObject(offscreen);
  offscreen = nullptr;
  for (HBITMAP& tag : tagBitmaps) {
    if (tag != nullptr) DeleteObject(tag);
    tag = nullptr;
  }
}

void TDynForm::BuildTrendComponents() {
  // The data window: caption labels over value labels, in the rows the crosshair fills.
  int y = 2;
  auto caption = [&](const char* text) {
    NewLabel(WatchPage, nullptr, text, y);
    y += kWatchRowPitch;
  };
  auto value = [&](TLabel*& label, const char* name) {
    label = NewLabel(WatchPage, name, "", y);
    y += kWatchRowPitch;
  };
  caption("时间");
  value(Label6, "Label6");
  value(Label13, "Label13");
  caption("价位");
  value(Label7, "Label7");
  caption("涨跌");
  value(Label8, "Label8");
  caption("幅度");
  value(Label17, "Label17");
  caption("成交");
  value(Label9, "Label9");
  value(Label5, "Label5");
  Label5->SetCaption("均价");
  value(Label10, "Label10");
  value(Label11, "Label11");
  Label11->SetCaption("金额");
  value(Label12, "Label12");
  WatchPage->SetHeight(Label12->Top() + Label12->Height() + 2);

  // The trade detail page and the distribution page take the chart's place; their contents
  // come with the pages themselves.
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetVisible(false);
  Panel2->SetParent(this);
  Panel2->SetAlign(alClient);
  Panel5 = new TPanel(Panel2);
  Panel5->SetName("Panel5");
  Panel5->SetBevelOuter(bvNone);
  Panel5->SetAlignment(taLeftJustify);
  Panel5->SetParent(Panel2);
  Panel5->SetAlign(alTop);
  Panel5->SetHeight(kPageCaptionHeight);
  DrawGrid1 = new TDrawGrid(Panel2);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetParent(Panel2);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetOptions(goRowSelect);
  BuildTradePage();

  Panel3 = new TPanel(this);
  Panel3->SetName("Panel3");
  Panel3->SetBevelOuter(bvNone);
  Panel3->SetVisible(false);
  Panel3->SetParent(this);
  Panel3->SetAlign(alClient);
  DrawGrid2 = new TDrawGrid(Panel3);
  DrawGrid2->SetName("DrawGrid2");
  DrawGrid2->SetParent(Panel3);
  DrawGrid2->SetAlign(alClient);
  DrawGrid2->SetColCount(3);
  DrawGrid2->SetFixedCols(0);
  DrawGrid2->SetOptions(goRowSelect);
  BuildDistributionPage();
}

void TDynForm::FormCreate(TObject*) {
  // Nothing paints, lays out or takes input before InitView installs the handlers.
  DetachFormHandlers();
}

TChildView* MakeTrendView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TDynForm(owner, source, data, history, node);
}

// ---- First activation and the data series ----------------------------------------------------------

void TDynForm::InitView() {
  DrawView<TRendForm>::InitView();
  OnPaint = [this](TObject* sender) { FormPaint(sender); };
  Update();

  SubscribeSeries();

  OnResize = [this](TObject* sender) { FormResize(sender); };
  FormResize(this);
  RepaintView(true);
  MsgPagePaint(MsgPage);

  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyUp(sender, key, shift); };
  OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { FormMouseMove(sender, shift, x, y); };
  OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseUp(sender, button, shift, x, y);
  };
  OnDblClick = [this](TObject* sender) { FormDblClick(sender); };

  if ((attr.modeFlags & kModeFlashAtFirstActivation) != 0) {
    attr.modeFlags &= ~kModeFlashAtFirstActivation;
    // The page window checks the posted view before it toggles it: the cell may close first.
    if (page != nullptr && page->HandleAllocated())
      ::PostMessageA(page->Handle(), MsgCellShowFlash, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  }
}

void TDynForm::SubscribeSeries() {
  const STKPTR instrument = attr.instrument;
  // An instrument that no longer resolves subscribes nothing and shows an empty chart.
  const bool known = GetInstrumentRecord(instrument) != nullptr && HandleAllocated();
  HWND window = HandleAllocated() ? Handle() : nullptr;
  auto resubscribe = [&](int& series, int kind, bool wanted) {
    if (series >= 0 && window != nullptr) UnsubscribeAgent(series, window);
    series = -1;
    if (known && wanted) series = SubscribeAgent(instrument, kind, 0, window);
  };
  resubscribe(minutesSeries, kAgentMinutes, true);
  resubscribe(newestTradesSeries, kAgentRecentTrades, true);
  resubscribe(allTradesSeries, kAgentTicks, (attr.modeFlags & kTradeSeriesModes) != 0);
  if (minutesSeries < 0) multiTrend.Clear();

  // The flash chart borrows the trade records: never keep those of a series given up.
  TradeRecord* trades = nullptr;
  int tradeCount = 0;
  if (allTradesSeries >= 0) CDataAgent::GetRecords(allTradesSeries, &trades, &tradeCount);
  flash.SetTrades(trades, tradeCount, EngineAttrs());
  flash.SetFirstVisible(-1);

  InvalidateWithoutErasing(StringGrid1);
  UpdateSideList(true);
  UpdateControlWindow(StringGrid1);

  DrawGrid1->SetColCount(MarketKind() == kFuturesMarketKind ? kFuturesTradeColumns : kTradeColumns);
  DrawGrid1->SetRowCount(2);
  DrawGrid1->SetRow(1);
  RequestBrokerQueue();
}

void TDynForm::SubscribeTrades() {
  if (allTradesSeries >= 0 || GetInstrumentRecord(attr.instrument) == nullptr || !HandleAllocated()) return;
  allTradesSeries = SubscribeAgent(attr.instrument, kAgentTicks, 0, Handle());
  InvalidateWithoutErasing(StringGrid1);
  UpdateSideList(true);
  UpdateControlWindow(StringGrid1);
}

TrendViewAttrs TDynForm::EngineAttrs() const {
  TrendViewAttrs attrs;
  attrs.instrument = attr.instrument;
  attrs.propertyFlags = attr.propertyFlags;
  return attrs;
}

// ---- Messages ---------------------------------------------------------------------------------

void TDynForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SETCURSOR:
      if (HandleAllocated() && reinterpret_cast<HWND>(message.WParam) == Handle()) {
        ::SetCursor(cursors[std::clamp(cursorChoice, 0, 2)]);
        message.Result = TRUE;
        return;
      }
      break;
    case WM_MOUSELEAVE:
      MouseLeft();
      return;
    case MsgAgentData: {
      // A percent outside 0..100 is held to it; a negative one (as a signed word) is a live update.
      const auto raw = static_cast<long long>(static_cast<std::intptr_t>(message.WParam));
      HandleAgentData(static_cast<unsigned>(std::clamp<long long>(raw, kAgentLiveUpdate, kAgentComplete)),
                      static_cast<int>(message.LParam));
      message.Result = 0;
      return;
    }
    default:
      break;
  }
  DrawView<TRendForm>::WndProc(message);
}

void TDynForm::HandleAgentData(unsigned percent, int series) {
  if (percent != kAgentLiveUpdate && percent != kAgentComplete) {
    ShowProgress(percent);
    return;
  }
  ShowProgress(kAgentComplete);
  const bool complete = percent == kAgentComplete;
  const bool sideListSeries =
      series == allTradesSeries || (allTradesSeries < 0 && series >= 0 && series == newestTradesSeries);
  if (sideListSeries) {
    InvalidateWithoutErasing(StringGrid1);
    UpdateSideList(complete);
    UpdateControlWindow(StringGrid1);
  }
  if (complete) {
    flash.SetFirstVisible(-1);
    // A reload may bring fewer trades than the rows made for the last load.
    if (series >= 0 && series == allTradesSeries) ResetTradeRows();
    RepaintView(true);
  } else if (series >= 0 && (series == minutesSeries || series == allTradesSeries)) {
    // A live trade touches the last minute (or the newest trade) only; the painter decides
    // whether a strip is enough. The newest-trades series feeds the side list alone.
    RepaintLiveUpdate(series);
    TellOutOfMemory();
  }
  if (series >= 0 && series == minutesSeries && Panel1->Visible()) PaintQuoteBoard();
}

int TDynForm::ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  const STKPTR own = attr.instrument;
  switch (code) {
    case VN_QUOTE:
      if (instrument == own) DrawView<TRendForm>::ViewNotify(code, instrument, arg, extra);
      break;
    case VN_SHOWINSTRUMENT: {
      const auto* record = reinterpret_cast<const VIEW_ATTR_12*>(extra);
      if (instrument != own) {
        ChangeInstrument(instrument, arg, record);
      } else if (record != nullptr) {
        // The same instrument: its sender still handed over a reference of the list it carries.
        TakeBrowseList(record);
        browsing = false;
      }
      break;
    }
    case VN_TIMER:
      // A page-cycle step moves to the next instrument as PgDn does, but moves no keys: the
      // trader may be typing into a field or working in another cell.
      if (arg == 0 && HandleAllocated() && !ModalDialogOpen() && !PageShown() && !SideListPaused())
        StepInstrument(true);
      break;
    case VN_FONTSTEP:
      if (HandleAllocated() && (arg == 1 || arg == -1)) ::PostMessageA(Handle(), WM_KEYDOWN, arg == 1 ? VK_UP : VK_DOWN, 0);
      break;
    case VN_CANZOOM:
      return (arg == 1 || arg == -1) && HistoryKeyChanges(arg == 1) ? 1 : 0;
    case VN_LISTDATA: {
      if (extraSeenFilled) break;
      const TMarketData* table = Market();
      if (table == nullptr || table->extras == nullptr || table->extras[own.index].filled == 0) break;
      extraSeenFilled = true;
      if (Panel1->Visible()) {
        PaintQuoteBoard();
        StringGrid1->Repaint();
      }
      if ((attr.modeFlags & kPageModes) != 0) RepaintView(false);
      break;
    }
    case VN_TICKS:
      if (instrument == own) DayArrived(static_cast<PackedTime>(static_cast<std::uint32_t>(arg)));
      break;
    default:
      break;
  }
  return 0;
}

// ---- Instrument and data -----------------------------------------------------------------------

void TDynForm::TakeBrowseList(const VIEW_ATTR_12* extra) {
  if (extra == nullptr && browsing) return;
  // Dropped, the list is forgotten at once: a later close or PgUp must not reach it again.
  navlist::Release(navListId);
  navListId = 0;
  navPosition = 0;
  if (extra == nullptr) return;
  const std::uint32_t id = extra->NavListId();
  if (navlist::Resolve(id) == nullptr) return;
  navListId = id;
  navPosition = extra->NavPosition();
}

void TDynForm::ChangeInstrument(STKPTR instrument, int block, const VIEW_ATTR_12* extra) {
  if (IsIndexInstrument(instrument) && attr.modeFlags != 0) {
    attr.modeFlags = 0;
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
  }
  TakeBrowseList(extra);
  browsing = false;

  attr.instrument = instrument;
  attr.currentBlock = static_cast<std::uint32_t>(block);
  // The snapshot extras are the new instrument's.
  extraSeenFilled = false;

  SubscribeSeries();
  ReloadHistoryDays();

  flash.SetFirstVisible(-1);
  RepaintView(true);
  ScrollSideListToNewest();
  PaintQuoteBoard();

  IShellHost* host = ShellHost();
  if (HWND main = host != nullptr ? host->MainWindowHandle() : nullptr; main != nullptr)
    ::SendMessageA(main, MsgLinkInstrument, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  // A held PgUp/PgDn resubscribes once, at its release.
  if (host != nullptr && !PagingHeld()) host->PostResubscribe();
}

bool TDynForm::ReadHistoryDay(_TickData* day, std::uint32_t requester) {
  std::vector<TrendDayMinute> buffer(kTrendMaxPoints);
  int count = 0;
  if (!LoadTrendDay(attr.instrument, day->Date(), buffer.data(), &count, requester)) return false;
  const PackedTime date = day->Date();
  const bool history = day->IsHistory();
  const bool loaded = day->LoadDayPoints(buffer.data(), count, EngineAttrs());
  NoteEngineResult(loaded);
  day->SetDate(date);
  day->SetHistory(history);
  return true;
}

void TDynForm::ReloadHistoryDays() {
  const int days = multiTrend.DayCount();
  const auto requester = static_cast<std::uint32_t>(requesterId);
  if (days >= 2) {
    // From the second newest back: each older day is asked only once the newer one is held, so
    // the server gets one request at a time and each arrival asks for the next.
    for (int i = days - 2; i >= 0; --i) {
      _TickData* day = multiTrend.Day(i);
      const _TickData* newer = multiTrend.Day(i + 1);
      const bool buffer = day->Points() != nullptr;
      day->SetPointCount(buffer ? -1 : 0);
      if ((i + 1 == days - 1 || newer->PointCount() >= 0) && buffer && !ReadHistoryDay(day, requester))
        day->SetPointCount(-1);
    }
  } else if (days == 1 && multiTrend.Day(0)->IsHistory()) {
    _TickData* day = multiTrend.Day(0);
    day->SetPointCount(0);
    if (day->Points() != nullptr && !ReadHistoryDay(day, requester)) day->SetPointCount(-1);
  }
}

void TDynForm::DayArrived(PackedTime date) {
  int found = -1;
  for (int i = 0; i < multiTrend.DayCount() && found < 0; ++i) {
    if (PackedDate(multiTrend.Day(i)->Date()) == PackedDate(date)) found = i;
  }
  if (found < 0) return;
  _TickData* day = multiTrend.Day(found);
  day->SetPointCount(0);
  if (day->Points() != nullptr) ReadHistoryDay(day, 0);

  const auto requester = static_cast<std::uint32_t>(requesterId);
  for (int i = found - 1; i >= 0; --i) {
    _TickData* older = multiTrend.Day(i);
    if (older->PointCount() >= 0 || older->Points() == nullptr) continue;
    // Not cached: its request is under way and its arrival continues the chain.
    if (!ReadHistoryDay(older, requester)) break;
  }
  RepaintView(false);
}

void TDynForm::ReloadData() {
  const STKPTR own = attr.instrument;
  if (!Latch().Pass(own)) return;

  const InstrumentRecord* record = GetInstrumentRecord(own);
  if (RequestClient() == nullptr || record == nullptr) return;
  // The codes come from the server: a code that could leave its folder names no file, and then
  // nothing is deleted at all.
  const TMarketData* table = GetMarketTable(own.market);
  const std::string code = InstrumentCode(record);
  const CacheFile kinds[] = {CacheFile::Ticks, CacheFile::TrendHistory, CacheFile::TradeDetails,
                             CacheFile::RecentTrades};
  std::vector<std::string> paths;
  for (CacheFile kind : kinds) {
    std::string path;
    if (!CacheFilePath(kind, table, code.c_str(), path)) return;
    paths.push_back(path);
  }
  for (const std::string& path : paths) DeleteFileA(path.c_str());

  flash.SetFirstVisible(-1);
  for (int series : {minutesSeries, newestTradesSeries, allTradesSeries}) {
    if (series >= 0) CDataAgent::Reload(series);
  }
  ReloadHistoryDays();
  RepaintView(true);
}

void TDynForm::RefreshView() {
  flash.SetFirstVisible(-1);
  for (int series : {minutesSeries, newestTradesSeries, allTradesSeries}) {
    if (series >= 0) CDataAgent::Reload(series);
  }
  multiTrend.KeepNewest();
  if (multiTrend.DayCount() > 0) multiTrend.Day(0)->SetHistory(false);
  if (minutesSeries >= 0) {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(minutesSeries, &records, &count);
    NoteEngineResult(multiTrend.UpdateToday(records, count, EngineAttrs()).result != TrendUpdateResult::kOutOfMemory);
  }
  RepaintView(true);
  PaintQuoteBoard();
}

// ---- Modes ------------------------------------------------------------------------------------

void TDynForm::ViewKeyCommand(int commandId) {
  if (commandId == 28 || commandId == 29) {
    ShowPage(kChartModeTradeList);
  } else if (commandId == 30 || commandId == 31) {
    ShowPage(kChartModePriceSpread);
  }
}

void TDynForm::ShowPage(std::uint32_t flag) {
  if (IndexCategory() || (flag != kChartModeTradeList && flag != kChartModePriceSpread)) return;
  SubscribeTrades();
  attr.modeFlags = (attr.modeFlags & ~kPageModes) | flag;
  const bool trades = flag == kChartModeTradeList;
  (trades ? Panel3 : Panel2)->SetVisible(false);
  WatchPage->SetVisible(false);
  crosshairOn = false;
  EraseCrosshair();
  (trades ? Panel2 : Panel3)->SetVisible(true);
  RepaintView(false);
  TDrawGrid* grid = trades ? DrawGrid1 : DrawGrid2;
  if (grid->CanFocus()) grid->SetFocus();
  if (cmdBox != nullptr && cmdBox->handle != nullptr) ::ShowWindow(cmdBox->handle, SW_HIDE);
}

void TDynForm::N16Click(TObject* sender) {
  if (IndexCategory()) return;
  multiTrend.KeepNewest();
  const auto* component = dynamic_cast<const TComponent*>(sender);
  const bool toMinute = component != nullptr ? component->Tag() != 0 : IsFlashChart(*this);
  if (toMinute) {
    attr.modeFlags &= ~kTradeSeriesModes;
    if (multiTrend.DayCount() > 0) {
      _TickData* today = multiTrend.Day(0);
      const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
      today->SetDate(LatestTradingDay(in.table, in.category));
      today->SetHistory(false);
    }
  } else {
    SubscribeTrades();
    attr.modeFlags = (attr.modeFlags & ~kPageModes) | kChartModeFlash;
    flash.SetFirstVisible(-1);
  }
  Panel2->SetVisible(false);
  Panel3->SetVisible(false);
  crosshairOn = false;
  RepaintView(true);
}

void TDynForm::ShowFlashChart() {
  if (IndexCategory()) {
    SayNoFlashChart(HandleAllocated() ? Handle() : nullptr);
    return;
  }
  if (!IsFlashChart(*this)) N16Click(nullptr);
}

// ---- Layout -----------------------------------------------------------------------------------

bool TDynForm::UpdateViewRect() {
  const bool panel = Panel1->Visible();
  const int panelWidth = panel ? Panel1->Width() : 0;
  const int left = panel && Panel1->Align() == alLeft ? panelWidth : 0;
  const int chartWidth = std::max(ClientWidth() - panelWidth, 0);
  const RECT next{left, 0, left + chartWidth, std::max(ClientHeight(), 0)};
  if (next.left == viewRect.left && next.right == viewRect.right && next.bottom == viewRect.bottom &&
      (offscreen != nullptr || chartWidth == 0 || next.bottom == 0))
    return false;
  viewRect = next;
  if (offscreen != nullptr) DeleteObject(offscreen);
  offscreen = nullptr;
  if (viewRect.right > 0 && viewRect.bottom > 0) {
    HDC dc = GetDC(HandleAllocated() ? Handle() : nullptr);
    offscreen = CreateCompatibleBitmap(dc, viewRect.right, viewRect.bottom);
    ReleaseDC(HandleAllocated() ? Handle() : nullptr, dc);
  }
  WatchPage->SetLeft(viewRect.left + 1);
  return true;
}

void TDynForm::FormResize(TObject* sender) {
  DrawView<TRendForm>::FormResize(sender);
  const bool pageShown = Panel2->Visible() || Panel3->Visible();
  if (pageShown && cmdBox != nullptr && cmdBox->handle != nullptr) ::ShowWindow(cmdBox->handle, SW_HIDE);
  UpdateViewRect();
  if (flash.IsFollowing()) flash.SetFirstVisible(-1);
  RepaintView(false);
}

void TDynForm::N5Click(TObject* sender) {
  DrawView<TRendForm>::N5Click(sender);
  // The resize lays the chart out in the room beside the panel (or the whole width without it),
  // with its title line, and repaints.
  FormResize(nullptr);
}

void TDynForm::MinuteChartGeometry() {
  HDC dc = GetDC(nullptr);
  HFONT axis = SchemeFont(kFont06);
  HFONT time = SchemeFont(kFont07);
  const int labelWidth = TextWidthIn(dc, axis, "88888.88");
  int percentWidth = TextWidthIn(dc, axis, "-100.00%");
  const int timeWidth = TextWidthIn(dc, time, "88:88");
  DeleteObject(axis);
  DeleteObject(time);
  ReleaseDC(nullptr, dc);
  // A narrow chart keeps the price axis and gives up the percent axis.
  if (labelWidth + percentWidth >= (viewRect.right - viewRect.left) - 10) percentWidth = 2;
  multiTrend.SetBounds(viewRect);
  NoteEngineResult(multiTrend.Layout(EngineAttrs(), labelWidth, percentWidth, kTitleBand, timeWidth, kTimeAxisBand));
}

// ---- Painting entry, title line and progress ----------------------------------------------------

void TDynForm::RepaintView(bool rebuild) {
  RepaintChart(rebuild);
  TellOutOfMemory();
}

void TDynForm::NoteEngineResult(bool succeeded) {
  if (!succeeded) {
    engineOutOfMemory = true;
  } else if (!engineOutOfMemory) {
    outOfMemoryShown = false;
  }
}

void TDynForm::TellOutOfMemory() {
  if (engineOutOfMemory && !outOfMemoryShown) {
    outOfMemoryShown = true;
    engineOutOfMemory = false;
    ::MessageBoxA(HandleAllocated() ? Handle() : nullptr, kOutOfMemoryText, kErrorCaption,
                MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  engineOutOfMemory = false;
}

void TDynForm::FormPaint(TObject*) {
  if (offscreen == nullptr) return;
  HDC target = Canvas()->Handle();
  if (target == nullptr) return;
  HDC memory = CreateCompatibleDC(target);
  if (memory == nullptr) return;
  HGDIOBJ old = SelectObject(memory, offscreen);
  BitBlt(target, viewRect.left, viewRect.top, viewRect.right - viewRect.left, viewRect.bottom - viewRect.top, memory,
         viewRect.left, viewRect.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void TDynForm::DrawProgressBar(HDC dc) const {
  const int width = viewRect.right - viewRect.left;
  if (dc == nullptr || progress >= 100 || width < kMinimumProgressWidth) return;
  const RECT bar{viewRect.left, viewRect.top, viewRect.left + static_cast<int>(static_cast<long long>(width) * progress / 100),
                 viewRect.top + kTitleBand};
  HBRUSH brush = CreateSolidBrush(ColorTable[kColor33]);
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
  HFONT font = SchemeFont(kFont16);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, ColorTable[kColor01]);
  const std::string text = FormatText("%u%%", progress);
  TextOutA(dc, viewRect.left + kProgressTextX, viewRect.top + kProgressTextY, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void TDynForm::ShowProgress(unsigned percent) {
  percent = std::min(percent, 100u);
  if (percent == progress) return;
  progress = percent;
  if (percent != 100 && HandleAllocated()) {
    HDC dc = GetDC(Handle());
    DrawProgressBar(dc);
    ReleaseDC(Handle(), dc);
  }
  if (Panel2->Visible()) ShowTradePageCaption();
  if (Panel3->Visible()) ShowDistributionCaption();
}

void TDynForm::DrawTitleQuoteLine(HDC dc, int x) {
  if (progress != 100 || Panel1->Visible()) return;
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  if (in.record == nullptr || in.quote == nullptr) return;
  const bool ownDc = dc == nullptr;
  if (ownDc) {
    if (!HandleAllocated()) return;
    dc = GetDC(Handle());
  }
  const int chartWidth = ClientWidth();
  const RECT band{x, kTitleLineTop, chartWidth - 1, kTitleBand};
  HBRUSH brush = CreateSolidBrush(ColorTable[kColor01]);
  FillRect(dc, &band, brush);
  DeleteObject(brush);
  HFONT font = SchemeFont(kFont16);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);

  const QuoteRecord& quote = *in.quote;
  int hour = static_cast<int>((quote.updateTime >> 12) & 0x1F);
  const int minute = static_cast<int>((quote.updateTime >> 6) & 0x3F);
  const int second = static_cast<int>(quote.updateTime & 0x3F);
  ShiftHourToZone(in.market, in.category, &hour);
  const double divisor = static_cast<double>(in.priceDivisor);
  const int decimals = static_cast<int>(std::min<std::uint32_t>(in.decimals, 9));
  const std::uint32_t previous = quote.prevClose;

  // Each field (a caption and its value) shows whole or not at all: from the first that would
  // reach under the cell's buttons on, the fields are left out.
  const int limit = TitleRightLimit();
  bool room = true;
  auto field = [&](int gap, const std::string& caption, COLORREF captionColour, const std::string& value, COLORREF valueColour) {
    room = room && x + gap + TextWidth(dc, caption.c_str()) + TextWidth(dc, value.c_str()) <= limit;
    if (!room) return;
    x = DrawTextAt(dc, x + gap, kTitleLineTop, caption, captionColour);
    x = DrawTextAt(dc, x, kTitleLineTop, value, valueColour);
  };
  std::string last = "---";
  if (quote.last != 0 && previous != 0) {
    const double change = (static_cast<double>(quote.last) - previous) * 100.0 / previous;
    last = FormatText("%.*f %+.2f%%", decimals, quote.last / divisor, PrintableNumber(change, 2));
  }
  field(0, FormatText("[%02d:%02d:%02d] 最新:", hour, minute, second), ColorTable[kColor02], last,
        ColorTable[CloseColorIndex(quote.last, previous)]);
  const struct {
    const char* caption;
    std::uint32_t price;
  } groups[] = {{"今开:", quote.open}, {"最高:", quote.high}, {"最低:", quote.low}, {"昨收:", previous}};
  for (const auto& group : groups) {
    const std::string value = group.price != 0 ? FormatText("%.*f", decimals, group.price / divisor) : "---";
    field(kTitleGroupGap, group.caption, ColorTable[kColor06], value, ColorTable[CloseColorIndex(group.price, previous)]);
  }

  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  if (ownDc) ReleaseDC(Handle(), dc);
}

// ---- Colours, instruments, hot keys ----------------------------------------------------------------

void TDynForm::ViewApplyColors() {
  DrawView<TRendForm>::ViewApplyColors();
  const auto colour = [](int slot) { return static_cast<TColor>(ColorTable[slot]); };
  WatchPage->SetColor(colour(kColor01));
  WatchPage->Font()->SetColor(colour(kColor31));
  for (TDrawGrid* grid : {DrawGrid1, DrawGrid2}) {
    grid->SetColor(colour(kColor01));
    grid->SetFixedColor(colour(kColor34));
  }
  Panel2->SetColor(colour(kColor01));
  Panel5->SetColor(colour(kColor34));
  if (OnResize) OnResize(this);
}

void TDynForm::ViewCollectInstruments(EArray<STKMS>& instruments) {
  const STKPTR instrument = attr.instrument;
  if (GetInstrumentRecord(instrument) == nullptr) return;
  IShellHost* host = ShellHost();
  if (host == nullptr || !host->HasMarketRight(instrument.market, instrument.category)) return;
  const STKMS key = StkPtrToStkms(instrument);
  for (int i = instruments.GetSize() - 1; i >= 0; --i) {
    if (instruments[i] == key) return;
  }
  instruments.Add(key);
}

void TDynForm::ViewUpdateHotKeys() { DrawView<TRendForm>::ViewUpdateHotKeys(); }

// ---- Closing ----------------------------------------------------------------------------------

void TDynForm::FormClose(TObject* sender, TCloseAction& action) {
  DrawView<TRendForm>::FormClose(sender, action);
  action = caFree;
  if (offscreen != nullptr) DeleteObject(offscreen);
  offscreen = nullptr;
  for (HBITMAP& tag : tagBitmaps) {
    if (tag != nullptr) DeleteObject(tag);
    tag = nullptr;
  }
}

}  // namespace zuvo::trend
