// The trend view (view kind 4097): one instrument's trading day as the minute trend of today or
// of up to ten recalled days, or as the flash chart (one point per trade), with the trade detail
// and price-volume distribution pages in place of the chart. It stands on the chart base
// (side panel, quote board, side list, view menu, drop target) and never asks the server for live
// data: it subscribes three shared series of its instrument (all trades, newest trades, today's
// minutes) and repaints when they notify it.
//
// The unit is split by concern, one class:
//   Dynform.cpp       state, construction, series, notifications, reload, modes, layout, the
//                     title quote line, the load progress, the view factory's maker;
//   DynformPaint.cpp  the repaint entry, the minute trend and flash chart painters, the live
//                     strip repaint, the XOR crosshair, pointer tags and splitter line;
//   DynformMouse.cpp  the data window WatchPage, the crosshair handlers, the mouse;
//   DynformKeys.cpp   the keys, the view menu additions and the properties dialog;
//   DynformHistory.cpp  history recall (several days, or one past day);
//   DynformDetail.cpp, DynformDistribute.cpp  the trade detail and price-volume pages.
// Everything is drawn into an off-screen bitmap of the chart area that FormPaint copies to the
// window; only the XOR crosshair, the splitter line and the tags are drawn over it in strips.
//
// The shell reaches the view through its surface TRendForm (shell/ViewSurfaces.h). UI thread only.
#pragma once

#include "chart/Dview.h"
#include "chart/TableCells.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Panel.h"
#include "trend/DistributePrice.h"
#include "trend/FlashChart.h"
#include "trend/MultiTrend.h"
#include "trend/TickData.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zuvo::trend {

constexpr int kTitleBand = 18;      // title band at the top of the chart area
constexpr int kTimeAxisBand = 16;   // time-axis band at the bottom
constexpr int kWatchPageWidth = 56;   // the data window's built (least) width
constexpr float kTwoPaneShare = 0.7f;
constexpr int kSplitterGrip = 5;    // a press closer than this to a splitter drags it
constexpr int kTagWidth = 80;
constexpr int kTagHeight = 30;
constexpr std::uint32_t kModeFlashAtFirstActivation = 16;
constexpr std::uint32_t kPropertyEnterTogglesCrosshair = 1u << 9;

// The painters' fonts (FONT06, FONT07, FONT10, FONT16 bold by its flag and at weight 400), kept
// between paints so that a live strip measures its texts without making fonts, and made again
// when the user's font scheme changes. Defined in DynformPaint.cpp.
class TrendPaintFonts {
 public:
  TrendPaintFonts() = default;
  ~TrendPaintFonts();
  TrendPaintFonts(const TrendPaintFonts&) = delete;
  TrendPaintFonts& operator=(const TrendPaintFonts&) = delete;
  // Font table entry `entry` (FONT06 is 5); `weight` 0 takes bold from the entry's flag. Null
  // when the font cannot be made.
  HFONT Get(int entry, int weight);

 private:
  struct Slot {
    HFONT font = nullptr;
    int entry = -1;
    int weight = 0;
    unsigned char record[20] = {};   // the FontRecord the font was made from
  };
  Slot slots_[5];
};

class TDynForm : public zuvo::chart::DrawView<TRendForm> {
 public:
  // Construction: pane count from the view data (0 -> 2, 3 and 4 -> 2,
  // 5 and more -> 1), an index always in the minute trend, flag 8 turned into 16 (flash at first
  // activation), flags 2 and 4 never both (the trade page wins).
  TDynForm(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data, EArray<VIEW_ATTR_12>* history,
           PageNode* node);
  ~TDynForm() override;
  const char* ClassName() const override { return "TRendForm"; }

  // ---- View interface (Dynform.cpp) ----
  // Codes 0 (own instrument: broker queue), 1 (change instrument, taking the browse list of the
  // extra record), 8 value 0 (PgDn), 15 (Up/Down), 17 (extra record filled), 19 (a trend day
  // arrived); returns 0.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  // Re-runnable: the drop target and command strip are made once; the series are subscribed again.
  void InitView() override;
  void ViewApplyColors() override;
  // The instrument when the user has the right to its market category, without duplicates.
  void ViewCollectInstruments(EArray<STKMS>& instruments) override;
  void ViewUpdateHotKeys() override;
  void RefreshView() override;
  // Deletes the instrument's four cache files and reloads, at most once per instrument within
  // 2000 ms (one latch for the process); nothing without a request client or for a code that
  // cannot name a file.
  void ReloadData() override;
  // 28/29 the trade detail page, 30/31 the distribution page; nothing for an index.
  void ViewKeyCommand(int commandId) override;
  void WndProc(TMessage& message) override;

  // ---- The surface's operations ----
  // Flash chart or minute trend (sender tag 1: minute trend; no sender: toggle); nothing for an
  // index category.
  void N16Click(TObject* sender) override;
  void ShowFlashChart() override;
  // The side panel on or off, then the chart laid out again.
  void N5Click(TObject* sender) override;
  // The key table by mode (DynformKeys.cpp); the minute trend of one past trading day
  // (DynformHistory.cpp).
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift) override;
  void ShowHistoryDay(std::uint32_t date) override;

  // ---- Life, series and modes (Dynform.cpp) ----
  void FormCreate(TObject* sender);
  void FormPaint(TObject* sender);
  void FormResize(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  // Kinds 3 and 2 always, kind 1 in modes 2, 4 and 8; the flash chart follows again; the side
  // list refilled; the broker queue asked in broker mode.
  void SubscribeSeries();
  void ChangeInstrument(STKPTR instrument, int block, const VIEW_ATTR_12* extra);
  // The recalled days read again for the instrument, the missing ones asked one at a time.
  void ReloadHistoryDays();
  // Code 19: the day of that date read, then the next older missing day asked.
  void DayArrived(PackedTime date);
  // The load progress bar over the title band (1..99), nothing again for the same percent; 100
  // ends it. Percents outside 0..100 are clamped.
  void ShowProgress(unsigned percent);
  // Flag 2 (trade detail) or 4 (distribution) shown in place of the chart.
  void ShowPage(std::uint32_t flag);
  // The minute chart's geometry from FONT06/FONT07 measures into CMultiTrend.
  void MinuteChartGeometry();
  // The chart width (client less the side panel when shown) and the view rectangle from it;
  // true when the rectangle changed (the bitmap is then made again).
  bool UpdateViewRect();
  // "[hh:mm:ss] 最新: ..." at x into `dc` (the window's when null); only with progress 100 and
  // the side panel hidden.
  void DrawTitleQuoteLine(HDC dc, int x);
  // What the engines need of the view: the instrument and the property flags.
  TrendViewAttrs EngineAttrs() const;
  bool IndexInstrument() const { return IndexCategory(); }

  // ---- Painting (DynformPaint.cpp) ----
  // The repaint entry: the page or the chart by mode, into the bitmap, copied to the window,
  // then the pointer graphics again. `rebuild` hands the series' records to the engines first.
  void RepaintChart(bool rebuild);
  void PaintMinuteTrend();
  void PaintFlashChart();
  // A live update (MsgAgentData 0) of the minute or trade series. Minute trend: when the engines
  // say only the last minute changed, repaints into the bitmap the strip from the previous
  // minute's x to the newest (the XOR crosshair kept as it is) and the title quote line, and
  // copies only those, then the crosshair, tags and data window follow (FollowPointer); a
  // changed scale or a new minute repaints the whole chart without handing the records again.
  // The flash chart, whose followed window moves every point with each trade, is built again
  // (RepaintChart(true)). A series that does not draw the chart shown changes the
  // title quote line alone; nothing is painted during a splitter drag or without a bitmap.
  // Returns the pixels copied (also kept in lastPixelsCopied, for the benchmark).
  long long RepaintLiveUpdate(int series);
  void DrawSplitterLine(int x1, int y1, int x2, int y2, int oldX1, int oldY1, int oldX2, int oldY2);
  void DrawPointerTags(int x, int y, const char* valueText, const char* timeText, int rightEdge, int timeY);
  void DrawCrosshairAndTags(int x, int y, const char* valueText, const char* timeText, int rightEdge, int timeY);
  void EraseCrosshair();
  // The crosshair, its tags and the data window drawn again over a new picture (the whole chart
  // or the live strip of the last minute) at the pointer, as a move there draws them; nothing
  // while the pointer lies outside the chart. One a key put on a minute's price goes to that
  // minute's price as it stands now.
  void FollowPointer();

  // ---- Crosshair, data window and mouse (DynformMouse.cpp) ----
  // The data window for a minute point or a trade; null fills it with dashes.
  void FillWatchPageMinute(const TrendPlotPoint* point);
  void FillWatchPageTrade(const TradeRecord* trade, int index);
  void MinuteCrosshair(int x, int y, const TrendPlotPoint* point);
  void FlashCrosshair(int x, int y, const TradeRecord* trade, bool keyDriven);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormDblClick(TObject* sender);
  // WM_MOUSELEAVE: tracking cleared; the crosshair or the tags erased and the data window hidden.
  void MouseLeft();

  // ---- Engines ----
  CMultiTrend multiTrend;
  _Tick flash;

  // ---- State ----
  unsigned progress = 100;
  bool crosshairOn = false;
  int crosshairX = -1;
  int crosshairY = -1;
  bool ignoreNextMove = false;
  // Where a key or an arrow button last put the pointer on a minute's price (client pixels;
  // -1, -1 once the mouse moved it): a new picture puts the crosshair back on that minute's price.
  POINT keyPlacedAt{-1, -1};
  bool hoverTracking = false;
  int cursorChoice = 0;              // 0 arrow, 1 vertical resize, 2 horizontal resize
  HCURSOR cursors[3] = {};
  RECT viewRect{};
  HBITMAP offscreen = nullptr;       // the chart area, viewRect.right x viewRect.bottom
  bool splitterDrawn = false;
  int splitterLineY = 0;
  POINT tagLast{0, 0};               // (0, 0): no crosshair or tags drawn
  HBITMAP tagBitmaps[2] = {};        // value tag and time tag, 80 x 30, made on first use
  bool extraSeenFilled = false;      // the extra record was seen filled (code 17)
  bool engineOutOfMemory = false;    // told once after the paint, again after a success
  bool outOfMemoryShown = false;

  // ---- Components (owned by the view) ----
  TLabel* Label5 = nullptr;          // 均价 / 金额 / 持仓 caption
  TLabel* Label6 = nullptr;          // date
  TLabel* Label7 = nullptr;          // price
  TLabel* Label8 = nullptr;          // change
  TLabel* Label9 = nullptr;          // volume
  TLabel* Label10 = nullptr;         // average / amount / open interest
  TLabel* Label11 = nullptr;         // 额/仓 caption
  TLabel* Label12 = nullptr;         // amount or open interest
  TLabel* Label13 = nullptr;         // time
  TLabel* Label17 = nullptr;         // change percent
  TPanel* Panel2 = nullptr;          // trade detail page
  TPanel* Panel5 = nullptr;          // its caption
  TDrawGrid* DrawGrid1 = nullptr;
  TPanel* Panel3 = nullptr;          // distribution page
  TDrawGrid* DrawGrid2 = nullptr;

  // ---- Painting: fonts, the XOR lines and the live strip (DynformPaint.cpp) ----
  TrendPaintFonts paintFonts;
  bool crosshairLinesDrawn = false;  // the XOR crosshair lines are in the bitmap ...
  POINT crosshairLinesAt{0, 0};      // ... crossing here
  RECT crosshairLinesPlot{};         // ... over this plot rectangle
  int minutesLaidOut = 0;            // points (minutes or trades) the last repaint laid out
  long long lastPixelsCopied = 0;    // pixels the last repaint copied to the window

 private:
  void BuildTrendComponents();

  // ---- State, reload and load progress: additions (Dynform.cpp) ----
 public:
  // The load progress bar of the stored percent into `dc` at the view rectangle's top-left
  // corner; nothing at 100 or for a view rectangle narrower than 4 pixels. ShowProgress draws it
  // on the window, the painters into the bitmap.
  void DrawProgressBar(HDC dc) const;
  // An engine's result (a load, update, layout or build): a failure is told by TellOutOfMemory
  // after the paint; a success without a failure pending allows the next failure to be told.
  void NoteEngineResult(bool succeeded);
  // After a paint: the message box "内存不足，图形无法显示。" when an engine failed since the last
  // paint and the failure was not told since the last success. Calling it twice tells once.
  void TellOutOfMemory();

 private:
  // RepaintChart, then the out-of-memory report.
  void RepaintView(bool rebuild);
  // The browse list carried by `extra` (whose sender added the reference this view now takes)
  // replaces the one held, which is released; null extra: the held list is dropped unless the
  // view is paging through it itself.
  void TakeBrowseList(const VIEW_ATTR_12* extra);
  // The trade series (kind 1) subscribed when it is missing, the side list refilled.
  void SubscribeTrades();
  // Reads the stored day of `day`'s date into it (asking the server with `requester` when it is
  // not cached); false when it is not in the cache.
  bool ReadHistoryDay(_TickData* day, std::uint32_t requester);
  void HandleAgentData(unsigned percent, int series);

  // ==== Crosshair, data window and mouse (DynformMouse.cpp) ====
 public:
  // What the mouse handlers asked of the pointer graphics, told before it is drawn. kTags and
  // kCrosshair carry the pointer (x, y), the two tag texts (empty: that tag is not shown), the
  // right edge and the time y of the tags; kSplitterLine a line from (x, y) to (lineRight, y),
  // replacing the one at oldY (0: none); kErase nothing.
  struct PointerRequest {
    enum class Kind { kTags, kCrosshair, kSplitterLine, kErase };
    Kind kind = Kind::kTags;
    int x = 0;
    int y = 0;
    std::string valueText;
    std::string timeText;
    int rightEdge = 0;
    int timeY = 0;
    int lineRight = 0;
    int oldY = 0;
  };
  // Tests watch the handlers' decisions through it; empty in the program.
  std::function<void(const PointerRequest&)> pointerProbe;
  // The data window as wide as its widest text with the same clear space right of it as left of
  // it (never narrower than built, never wider than the chart), its top under the title rows
  // at the plot's top (the title and the cell's buttons over the chart stay visible), and on the
  // side of the chart away from the pointer at x: at the left over the price axis, or at the
  // right edge when the pointer lies under the window there (x < 0: no pointer). A window wider
  // than the axis band thus never hides the minute or trade being read.
  void FitWatchPage(int pointerX);

 private:
  bool PageShown() const;      // mode flag 2 or 4
  bool FlashShown() const;     // flag 8 without a page
  bool MinuteShown() const;    // none of 2, 4, 8
  PackedTime PointTime(const TrendPlotPoint& point) const;
  // The average price (raw units) at the point's own minute: minutes sharing a column (a narrow
  // chart) each have theirs, and a key may stand on any of them. A point that is none of the
  // days' own takes the average at its x; 0 without an average path.
  float AverageOf(const TrendPlotPoint& point) const;
  // The minute a key put the crosshair on when it lies at x (the cursor's minute), else the
  // first minute at exactly x, the cursor moved onto it; null when no minute lies there.
  const TrendPlotPoint* KeyPlacedPoint(int x);
  void PrepareWatchPage(bool minute);
  void DashWatchPage();
  void FillWatchPageRows(PackedTime time, std::uint32_t price, float volume);
  void RequestPointer(bool crosshair, int x, int y, const std::string& valueText, const std::string& timeText,
                      int rightEdge, int timeY);
  void RequestSplitterLine(int x1, int x2, int y);
  void RequestErase();
  void SetCursorChoice(int choice);

  // ==== Keys, view menu and properties (DynformKeys.cpp) ====
 public:
  void FormKeyUp(TObject* sender, WORD& key, TShiftState shift);
  // The view menu before it opens (after the chart base's own).
  void PopupMenu1Popup(TObject* sender);
  // 一图组合 / 二图组合 (tag 1 or 2).
  void N7Click(TObject* sender);
  // 属性(&O): the options dialog in its chart-view layout.
  void NPropertyClick(TObject* sender);
  // A press on a page's grid: the cell activated; the right button opens the view menu.
  void DrawGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void DrawGrid2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Once, at construction: the form previews keys (Esc reaches it from a page's grid); the view
  // menu's 闪电图/分时图, 一图组合/二图组合 (tags 1, 2) and 属性 go to this view's handlers and its
  // popup hook to PopupMenu1Popup; 三图组合, 四图组合 and 技术分析 are hidden, 打印 shown; the
  // page grids' presses go to DrawGrid1MouseDown / DrawGrid2MouseDown.
  void BindKeysAndMenus();
  // PgUp or PgDn was pressed in a trend view and is still down: instrument changes then leave
  // the live subscription to the key's release. Process-wide; a release that went to another
  // window (the key state shows it up) ends it.
  static bool PagingHeld();
  // What the properties dialog's OK asks for. ApplyProperties applies it in this order: the side
  // panel (side, then shown or not), the centring of the minute chart, the board items (the
  // first 26 valid codes, repeats skipped, the rest of the 32-byte list zeroed), the side list's
  // order (unpauses and refills it), the Enter key.
  struct PropertyChoice {
    bool sidePanel = false;
    bool panelLeft = false;
    bool bottomUp = false;      // property bit 0
    bool centred = true;        // property bit 3 clear
    bool enterCycles = true;    // property bit 9 clear
    std::vector<int> items;     // checked item codes in list order
  };
  void ApplyProperties(const PropertyChoice& choice);

 private:
  void EnterKey();
  void EscapeKey();
  void LeavePage();
  // The next (previous) instrument of the navigation list or block, as PgDn (PgUp) and a
  // page-cycle step move; the keys stay where they are.
  void StepInstrument(bool next);
  void HomeEndKey(bool home);
  void MinuteArrow(bool left);
  void FlashArrow(bool left, TShiftState shift);
  void FlashZoom(bool in);
  void CrosshairOnByKey();
  void CrosshairOffByKey();
  // The cross-hair and the data window drawn at once where the pointer is, as a move there would
  // draw them (the cross-hair must be on).
  void CrosshairAtPointer();
  // The pointer to a client point; the one move this delivers is ignored (the caller draws).
  void MovePointerTo(int x, int y);
  POINT PointerInClient();
  // The flash cursor onto trade `index` (held within the visible trades); its point into *x, *y.
  const TradeRecord* PlaceFlashCursor(int index, int* x, int* y);
  // The flash cursor onto the trade at the pointer's x; with the cross-hair on, right of the last
  // visible trade onto that trade, *x moved onto it (the lines, both tags and the data window
  // then read one trade, as the K-line's past its newest bar). Null without a trade there.
  const TradeRecord* FlashTradeAtPointer(int* x);

  // ==== History recall (DynformHistory.cpp) ====
 public:
  // 历史回忆(&H) and its items (tags 0..10), made once with the view.
  void BuildHistoryMenu();
  // An item of 历史回忆 (its tag).
  void HistoryRecall(TObject* sender);
  // Up (true) and Down in the minute trend: a single history day one trading day earlier or
  // later, else one day fewer or more.
  void HistoryKey(bool up);
  // Whether HistoryKey (or the flash chart's zoom) would change what is shown.
  bool HistoryKeyChanges(bool up);
  TMenuItem* H1 = nullptr;
  // (The history helper adds its members here.)
  // The recall works in the minute trend only (mode flags 0), on a known instrument, and needs a
  // latest trading day wherever it counts from today: a market clock that names no day leaves
  // the shown days as they are. Days not in the trend cache are asked of the server with the
  // cell's request id, one at a time (DayArrived continues the chain); a day that cannot be
  // added for lack of memory is told once ("内存不足，无法显示更多数据。") and the recall stops.
  // ShowHistoryDay (the surface's, above) shows that trading day alone: a weekend date gives the
  // Friday before, a later date the live day; an invalid date or a year before 1990 does nothing.
  // The items of 历史回忆 by tag: 当日走势 and 最近2日 .. 最近10日 (0..9), 选择日期 (10).
  static constexpr int kHistoryItemCount = 11;
  TMenuItem* historyItems[kHistoryItemCount] = {};
  // The latest trading day of the instrument's category by its market's clock; 0 for an
  // unknown instrument or a clock that names no valid day.
  PackedTime LatestDay() const;

 private:
  // Tags 0..9: the newest `wanted` days (1..10), kept, dropped or widened with older weekdays.
  void RecallDays(int wanted);
  // Tag 10: the date form, then the picked day alone.
  void PickHistoryDate();
  // Day 0 becomes the live day of `latest`, filled from the minute series (empty without one).
  void MakeDayLive(PackedTime latest);
  // A recalled day read from the cache, or asked of the server (point count -1 until it comes).
  void LoadRecalledDay(_TickData* day);
  // One day before the oldest (the weekday before `date`); false when none could be added.
  bool AddDayBefore(PackedTime date);
  // The items of 历史回忆 checked for what is shown, as it opens.
  void CheckHistoryItems();

  // ==== Trade detail page (DynformDetail.cpp) ====
 public:
  void DrawGrid1DrawCell(TObject* sender, int column, int row, TRect rect, TGridDrawState state);
  // The page lists the day's trades of the trade series, row r >= 1 showing trade r - 1 under
  // the header row: time (hour in the market's zone), price, change against the previous close,
  // lots and, for futures (market kind 2: 7 columns, else 4), the opening and closing lots and
  // the trade's nature (chart/TradeNature.h, the rule the side list and the distribution use).
  // The grid keeps no texts: every cell is worked out when it is painted, so a live trade costs
  // a row count and an invalidation.
  static constexpr int kTradeColumnWidth = 60;
  static constexpr int kTradeHeaderRows = 1;
  // With the view's components: DrawGrid1 owner-drawn (row select, column sizing, 60-pixel
  // columns, font Tahoma, one header row) and the caption strip Panel5 in 宋体.
  void BuildTradePage();
  // The page refresh, run by RepaintChart while the page shows: Panel2 shown; when the grid has
  // fewer rows than trades + 1 they grow to it, and the new last row is selected only when the
  // last row was selected (the selection follows new trades from the last row and stays on an
  // older one). Rows never shrink here. Then the caption and the grid invalidated.
  void RefreshTradePage();
  // A completed load or reload of the trade series (its 100 notification): the rows set to
  // trades + 1 (at least 2), also when that is fewer, so that no row outlives its trade; the last
  // row selected when it was, or when the selected row is gone.
  void ResetTradeRows();
  // Panel5 in COLOR34 with text COLOR22: " 正在读取数据: %u%%" while a series loads (progress
  // below 100), else " 成交明细－%s(%s)" with the instrument's name and code.
  void ShowTradePageCaption();
  // One cell as painted. Row 0: the column's header in COLOR22. Trade rows: nothing for an index
  // category, an instrument that does not resolve or a row past the series (rows left from a
  // longer series before a reload); "  ---" while the instrument has no last price; else the
  // column's text and colour. Every row has its background (TableRowBackSlot), columns past the
  // market's count only that. Divisors of 0 count as 1, decimals above 10 as 10.
  zuvo::chart::TableCell TradeCellAt(int column, int row) const;

  // ==== Price-volume distribution page (DynformDistribute.cpp) ====
 public:
  // Column 0 the price, column 1 the volume with its seller-side and buyer-initiated bars and
  // its share of the day, column 2 the buyer-initiated share (竞买率); for futures, after a blank
  // row, one row per trade nature. Each bar cell is drawn off screen and copied in one piece.
  void DrawGrid2DrawCell(TObject* sender, int column, int row, TRect rect, TGridDrawState state);
  // The page's caption strip Panel4 and the grid's drawing, made once with the view.
  void BuildDistributionPage();
  // The page refresh, at every repaint while the page shows: Panel3 and Panel4 shown with the
  // caption, the distribution filled from the trade series and built again (emptied for a
  // market of kind 4), the columns sized to the chart width, one row per bucket (and the nature
  // rows for futures, the last one selected). Out of memory is noted for the view's report,
  // told once; the last built distribution stays on the page.
  void RefreshDistributionPage();
  // Panel4's caption: " 价量分布－name(code)", or the load progress while a series loads.
  void ShowDistributionCaption();
  CDistributePrice distribution;
  TPanel* Panel4 = nullptr;          // the distribution page's caption
};

// Forgets the last instrument ReloadData ran for (the process-wide latch), as at start-up.
void ForgetReloadLatch();

// The view factory's maker for kind 4097.
TChildView* MakeTrendView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node);

}  // namespace zuvo::trend
