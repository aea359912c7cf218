// The K-line chart (view kind 4098): one instrument's bars in one of 14 periods, split into 1 to
// 6 panes, each pane headed by an indicator (pane 0 shows the bars through its main indicator
// and may chain more indicators over them). It stands on the chart base (side panel, quote
// board, side list, view menu, drop target) and never asks the server for bars itself: it
// subscribes one shared bar series for its instrument and period (plus one per overlaid
// instrument) and copies the records into its own bar buffer when they notify it.
//
// The unit is split by concern, one class:
//   Techfm.cpp          settings, tables, construction from the cell's records, the column
//                       arithmetic, the drawn-line bookkeeping, the view factory's maker;
//   TechfmBars.cpp      the first load, CopyBars, periods and their checks, the reload, the
//                       reaction to MsgAgentData and to the indicator messages;
//   TechfmCommands.cpp  data subscription, refreshes, zoom, context menu, hot keys, the
//                       indicator and axis commands, the properties dialog, the destructor;
//   TechfmIndicators.cpp  attaching indicators, recalculation and its deferred catch-up;
//   TechfmOverlay.cpp   overlaid instruments and arbitrage;
//   TechfmGeometry.cpp, TechfmPaint.cpp, TechfmPresent.cpp, TechfmTitles.cpp
//                       the rectangles and time axis, painting, presentation, titles and
//                       read-outs.
//
// Everything read from a page record or SETTING.INI is bounded here: pane count 1..6, names
// terminated at byte 15, zoom 0..28, period tag 1..14 (else daily), N >= 1, stored ratios only
// when each is positive and their sum is below 1. A browse-list id that no longer resolves is
// no list (the base checks it).
//
// The shell reaches the view through its surface TTechForm (shell/ViewSurfaces.h). UI thread only.
#pragma once

#include "chart/ChartLineHost.h"
#include "chart/Dview.h"
#include "chart/Weights.h"
#include "core/PackedTime.h"
#include "data/Records.h"
#include "platform/forms/Menu.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZvIndex;
class EDibBitmap;
class TLine;
struct InfoMineRecord;
struct InstrumentRecord;

namespace zuvo::chart {

// ---- Tables and process-wide settings ---------------------------------------------------------

constexpr int kZoomLevelCount = 29;
constexpr int kMaxZoomLevel = kZoomLevelCount - 1;
constexpr int kKLineDefaultZoom = 16;
constexpr int kPeriodCount = 14;
constexpr int kDailyPeriod = 8;
constexpr int kAnyMinutesPeriod = 3;
constexpr int kAnyDaysPeriod = 12;
constexpr int kMaxOverlays = 8;
// Information records a chart holds: the newest of its index file.
constexpr int kInfoMineCapacity = 128;
constexpr int kPaneNameSize = 16;
// The chart's strips, in pixels: the title strip at the top, the time-axis strip at the bottom,
// a pane's title band, the inset of a plot in its pane, and the band of the price axis and data
// window beside the plot.
constexpr int kTitleStripHeight = 18;
constexpr int kTimeStripHeight = 16;
constexpr int kPaneTitleHeight = 17;
constexpr int kPlotInset = 3;
constexpr int kAxisBandWidth = 61;
// A following chart fills this share of its plot width and leaves the rest empty at the right.
constexpr double kFollowFill = 0.93;

// CopyBars request modes.
constexpr int kRequestLaterOverlays = 0;   // overlays that start later than the chart's bars
constexpr int kRequestMoreHistory = 1;     // every series of the chart
constexpr int kRequestNothing = 2;

// One zoom level: a bar's width and the gap after it, in pixels.
struct ZoomStep {
  double width;
  double gap;
};
extern const ZoomStep kZoomTable[kZoomLevelCount];
// The zoom step of a level, the level clamped into 0..28 first.
const ZoomStep& ZoomOf(int level);

// The default height ratios of a chart with `paneCount` panes (1..6; clamped), summing to 1.
const double* DefaultPaneRatios(int paneCount);

// [PARAMETER] of the user SETTING.INI, shared by every K-line chart. klineMode -1 means the keys
// were not read yet; the first chart constructed reads them.
struct KLineSettings {
  bool reverseSub = true;
  int klineMode = -1;      // 1: rising bars hollow
  bool maOnK = true;
  bool antiAlias = true;
};
KLineSettings& KLineChartSettings();
// Reads ReverseSub, KLineMode, MaOnK and AntiAlias when klineMode is still -1, or always with
// `force`. KLineMode other than 0 and 1 reads as 0.
void ReadKLineSettings(bool force);
// [PARAMETER] ZoomLevel (default 16); values outside 0..28 give 16.
int ReadZoomLevelSetting();

// A period tag as the chart uses it: 1..14 as they stand, anything else the daily tag 8.
int SanitizePeriod(int tag);
// N for tags 3 and 12: at least 1.
int SanitizeN(int n);
// The bar file kind (1, 4, 7 or 8, as BarFilePath takes it) of a period: 1-minute file for tags
// 1 and 2, 5-minute for 4, 5, 6, hour for 7, 13, 14, day for 8..12; tag 3 by N (a multiple of
// 60 the hour file, of 5 the 5-minute file, else the 1-minute file). Unknown tags as daily.
int BarFileKindOfPeriod(int tag, int n);
// Whether a period is intraday (tags 1..7, 13, 14).
bool IsIntradayPeriod(int tag);

// The names the period check touches for a tag: the chart's period item, the main window's period
// item and its tool button. Null for a tag outside 1..14.
struct PeriodItemNames {
  int tag;
  const char* chartItem;
  const char* mainItem;
  const char* toolButton;
};
const PeriodItemNames* PeriodItemsOf(int tag);

// Index of the first element of the ascending `times[0..n)` that is not less than t; 0 for an
// empty array, n when every element is less.
std::uint32_t LowerBoundTime(const std::uint32_t* times, std::uint32_t n, std::uint32_t t);

// The column arithmetic of a chart: `plotWidth` is the chart rectangle's width less the price-axis
// band when shown; `stored` the chart's first visible column (-1 follow the newest bar).
std::uint32_t FirstVisibleColumn(int stored, int plotWidth, int zoomLevel, std::uint32_t columns);
std::uint32_t VisibleColumnCount(int stored, int plotWidth, int zoomLevel, std::uint32_t columns);

// Copies a pane name of at most 15 bytes, never cutting a GBK double-byte character in two; the
// target is NUL-terminated and zero-filled to 16 bytes. A null source gives an empty name.
void CopyPaneName(char (&target)[kPaneNameSize], const char* source, std::size_t sourceSize = kPaneNameSize);

// The result of AdjustBarsFrom (chart/Weights.h), computed once per distinct price within each
// run of bars that the same events apply to: bars of one run share most of their prices, and
// every price costs a division per event.
void AdjustBarsCached(WeightMode mode, ChartBar* bars, int count, int firstChanged, const WeightRecord* weights, int n);

// Indicator and pane names compare without regard to ASCII case.
bool SameNameIgnoringCase(const char* a, const char* b);
// A pane's lines take theme entries from 3 on.
constexpr int kFirstLineColour = 3;
// A pane's drawn lines take the theme's line colours in order along its whole chain, from entry
// kFirstLineColour on (a line with its own colour keeps it).
void AssignPaneColours(CZvIndex* head);
// Overlays draw in theme entries 4 to 10, one per record in list order, then 4 again.
constexpr int kFirstOverlayColour = 4;
constexpr int kLastOverlayColour = 10;
int NextOverlayColour(int colour);
// Every drawn line of the indicator takes theme entry `colour` as its own colour.
void GiveOverlayColour(CZvIndex* index, int colour);

// Forgets the instrument last reloaded (tests).
void ResetReloadLatch();

// ---- The view ---------------------------------------------------------------------------------

// One pane indicator (and its chain) as the page writer reads it.
class PaneIndicatorView final : public IChartIndicator {
 public:
  const char* Name() const override;
  int ParamCount() const override;
  const std::uint8_t* GetParam(int i) const override;
  int RefLineCount() const override;
  const std::uint8_t* GetRefLine(int i) const override;
  const IChartIndicator* Next() const override { return next; }

  const CZvIndex* index = nullptr;
  const PaneIndicatorView* next = nullptr;
};

// One overlaid instrument, or (arbitrage) the partner: a singly linked list whose head the
// chart holds. Arbitrage mode is a list of exactly one record without an indicator. Deleting a
// record deletes its indicator and every later record; it unsubscribes nothing (see
// UnsubscribeOverlaySeries), so drop the series first.
struct COverlappedStock {
  COverlappedStock() = default;
  ~COverlappedStock();
  COverlappedStock(const COverlappedStock&) = delete;
  COverlappedStock& operator=(const COverlappedStock&) = delete;

  STKPTR instrument{};             // all zero bytes until set
  CZvIndex* indicator = nullptr;   // a copy of pane 0's main indicator; null for the partner
  // Overlays: 1 relative coordinates, 0 absolute (equal in all records). Partner: the arbitrage
  // mode, 1 difference, 0 ratio, 2 both.
  std::uint8_t flag = 1;
  double range[2] = {};            // the painting's value range of this record
  std::int32_t dataItem = 0;       // the price compared: 0 open, 1 high, 2 low, else close
  std::int32_t series = -1;        // bar series of the chart's kind and period; -1 none
  COverlappedStock* next = nullptr;
  // The instrument's ex-rights events, and its bars in the chart's adjustment when that is on:
  // what its indicator and the arbitrage compare (TTechFormView::OverlayBars).
  WeightSet weights;
  std::vector<ChartBar> adjustedBars;
};

// Unsubscribes the series of `record` and of every later record for `window` and sets their
// series to -1. Null does nothing.
void UnsubscribeOverlaySeries(COverlappedStock* record, HWND window);

// Arbitrage modes (the partner record's flag).
constexpr int kArbitrageRatio = 0;
constexpr int kArbitrageDifference = 1;
constexpr int kArbitrageBoth = 2;
// The pseudo-indicator arbitrage puts at the head of pane 0.
inline constexpr char kArbitrageIndicatorName[] = "套利分析";
// The message a ninth overlay gets: a page stores eight, and each one costs a key of the
// real-time subscription.
inline constexpr char kTooManyOverlaysText[] = "最多只能叠加8个品种。  ";

class TTechFormView : public DrawView<TTechForm> {
 public:
  // Built from the cell's records in twelve steps (see Techfm.cpp). The period, N, pane count
  // and zoom are bounded as the file comment says; a pane whose indicator and fallback both lack
  // a definition keeps an empty indicator that every operation skips.
  TTechFormView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                EArray<VIEW_ATTR_12>* history, PageNode* node);
  // Deletes the back buffer (ReleaseChartState frees the rest), then the base.
  ~TTechFormView() override;
  // Frees the drawn lines, the indicators, the overlays' indicators and the bar buffer; drops the
  // bar and overlay series. Safe to call twice.
  void ReleaseChartState();
  const char* ClassName() const override { return "TTechForm"; }

  // ---- View interface ----
  // The first load: base, weights, series, bars, information marks, indicators, handlers.
  void InitView() override;
  void ViewApplyColors() override;
  void ViewUpdateHotKeys() override;
  // The broadcast codes (TechfmNotify.cpp): 0 to the chart base; 1 another instrument
  // (ShowInstrument); 8 with 0 a posted PgDn, with 3 the deferred recalculation; 14 the
  // information marks again; 15 a posted Up (value 1) or Down (else); 16 a repaint; 17 the quote
  // board once the instrument's extra record arrived; 18 the weights again; 20 the
  // information-link dialog. Codes 14, 16 and 18 act only for the shown instrument; every other
  // code does nothing. Always 0.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  // WM_SETCURSOR over the chart's own window (the current cursor, result 1), the double click,
  // the hover and leave notifications (each only while its flag is armed), MsgReattachIndicator,
  // MsgIndicatorParamsChanged and MsgAgentData; the rest to the chart base.
  void WndProc(TMessage& message) override;

  // ---- Chart slots ----
  // PopupMenu2 when an indicator is selected and the screen point is not over the side panel
  // or the bar table (those are no indicator's), else the view menu.
  void ShowContextMenu(int x, int y) override;
  void RefreshView() override;
  // Deletes the bar and trade cache files of the instrument and overlays and loads again; ignored
  // within 2000 ms for the same instrument (one latch for every chart).
  void ReloadData() override;

  // ---- The surface's operations ----
  // Tags outside 1..14 do nothing; 3 and 12 ask N through ShellDialogs().InputText.
  void ChangePeriod(int cycle) override;
  void CheckPeriodItems() override;
  // Levels 0..28 other than the current one are taken and repainted; others ignored.
  void SetZoomLevel(int level) override;
  void RefreshBars() override;
  // Attaches the indicator defined under `name` where its placement bits say (1 over pane 0,
  // 2 pane 0's main chart type, 0 a sub pane) and posts MsgResubscribe; an unknown name does
  // nothing at all. `flag` non-zero calculates, paints and presents.
  void AttachIndicator(const char* name, int flag) override;
  bool ShowsIndicator(const char* name) const override;
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift) override;
  // Deletes every drawn line, resets the holding state, saves the file and presents.
  void DeleteAllLines() override;
  void N29Click(TObject* sender) override;
  void N20Click(TObject* sender) override;
  void NLineClick(TObject* sender) override;
  void N25Click(TObject* item) override;
  void N30Click(TObject* sender) override;
  void N37Click(TObject* sender) override;
  void N39Click(TObject* sender) override;
  void N3Click(TObject* sender) override;
  void R3Click(TObject* sender) override;
  void R1Click(TObject* item) override;
  void V1Click(TObject* item) override;
  const IChartIndicator* PaneIndicator(int pane) const override;
  double PaneRatio(int pane) const override;
  int OverlayCount() const override;
  ChartOverlay OverlayAt(int i) const override;

  // ---- Construction and lines ----
  // Detaches the form's resize, paint, key and mouse handlers until InitView.
  void FormCreate(TObject* sender);
  std::uint32_t FirstVisibleBar() const;
  std::uint32_t VisibleBarCount() const;
  // The plot width the column arithmetic uses: chart width less the price-axis band when shown.
  int PlotWidth() const;
  // Deletes the lines of `pane`, keeping the order of the rest (their panes not renumbered); any
  // line placement or hold ends.
  void DeleteLinesOfPane(int pane);
  // Hands every drawn line the chart's current geometry.
  void UpdateLineGeometry();
  // Fills the line host's chart fields (instrument, period, panes, zoom, visible range, bars).
  void FillLineHost();

  // ---- Bars and periods ----
  // Copies the bar series into the bar buffer and rebuilds what depends on it; false (chart
  // empty, an error box) when the buffer cannot be allocated.
  bool CopyBars(bool reloadLines, bool resetPosition, int requestMode);
  // MsgAgentData (percent, series).
  void OnAgentData(int percent, int series);
  // The adjustment the chart's menu asks for: forward with N27, backward with N28, else none.
  WeightMode RightsMode() const;
  // Loads the weight records of the instrument and of each overlaid instrument or the arbitrage
  // partner (none when a file is missing).
  void LoadWeights();
  // The bars of an overlay's or the partner's series in the chart's own adjustment (前复权 or
  // 后复权 with the record's weights, kept in the record), so that what is compared with the
  // chart's bars is adjusted alike; the series' own bars while the chart shows them
  // unadjusted. Null with *count 0 when the series holds none.
  const ChartBar* OverlayBars(COverlappedStock& record, int* count);

  // ---- Data subscription and commands ----
  // Mode 0: drop and subscribe the series again; 1: reload the held ones.
  void SubscribeData(int mode, bool withOverlays);
  void RefreshIndex(TObject* item);
  void N36Click(TObject* sender);
  void NPropertyClick(TObject* sender);

  // ---- Indicators (TechfmIndicators.cpp) ----
  // Recalculates after bars changed: `instrument` null for everything, else only what depends
  // on that instrument; `incremental` for a live update: every indicator from two bars before
  // its calculated end, those with a future function left to the deferred run (the titles and
  // the data window read the same bars after each push).
  void RecalculateIndicators(const InstrumentRecord* instrument, bool incremental);
  // A formula was edited: every pane's first indicator of that name (case ignored) is copied
  // again from its definition and recalculated, and with pane 0's main indicator the overlays'.
  void ReattachIndicator(const char* name);
  // MsgIndicatorParamsChanged: `periodFilter` 0 or the chart's period tag reloads every
  // indicator's parameters and recalculates; others are ignored, as is arbitrage mode.
  void OnIndicatorParamsChanged(int periodFilter);
  // The per-second catch-up of what live updates deferred, the full recalculation of the
  // indicators with a future function; true when anything was calculated (the chart was then
  // painted and presented, unless `paint` is off).
  bool RunDeferredRecalculation(bool paint = true);
  // The last overlay is gone: the indicators chained over the main pane, left alone while
  // overlays hid them, are calculated with the head on the chart's bars before the next paint.
  void RecalculateMainPane();
  // CalculateIndicator on the chart's own bars with its instrument, kind and period. Every
  // calculation of the chart's indicators passes here or through CalculateOverlay (tests record
  // them); arbitrage's pseudo-indicator is calculated by ComputeArbitrage itself.
  virtual void CalculateOnChart(CZvIndex* index, bool withChain, bool incremental);
  // The same for an overlay's indicator on its own series' bars and instrument.
  virtual void CalculateOverlay(COverlappedStock* record, bool withChain, bool incremental);
  // The series kind and period of the chart's period tag and N.
  void AgentKindOfPeriod(int* kind, int* period) const;

  // ---- Overlays and arbitrage (TechfmOverlay.cpp) ----
  // Overlays an instrument (ends arbitrage first). Nothing for the chart's own instrument, one
  // already overlaid, a ninth overlay (a message box), or a failed allocation. `refresh` off
  // (construction) calculates and paints nothing.
  void AddOverlay(STKPTR instrument, bool relative, bool refresh);
  // Replaces overlays by arbitrage against `partner`; nothing when pane 0 has no indicator.
  void StartArbitrage(STKPTR partner, int dataItem, int mode, bool refresh);
  // Fills the arbitrage indicator's lines from the partner's bars (see the header of the unit).
  void ComputeArbitrage();
  // Drops every overlay or the partner and gives pane 0 its own indicator (or "K") back.
  void RemoveOverlays();
  bool InArbitrage() const { return overlayList != nullptr && overlayList->indicator == nullptr; }
  int OverlayListLength() const;
  // The record at position i of the list, null past the end.
  COverlappedStock* OverlayRecord(int i) const;

  // ---- Geometry, back buffer and time axis (TechfmGeometry.cpp) ----
  // Layout, in client pixels (right and bottom exclusive): the chart rectangle is the client less
  // the side panel when shown; an 18-pixel title strip at its top and a 16-pixel time strip at its
  // bottom; the panes stacked between them by the pane ratios, full chart width. A pane is never
  // less than 0 high (a window lower than the two strips gets empty panes, not inverted ones).
  // The price-axis band (axisBandWidth) sits at the left, at the right with Property 0x40, and is
  // hidden (width 0) with Property 0x20.
  //
  // The time axis: the chart's bar times in order, merged with the record times of every overlay
  // series that are not there yet (arbitrage: the chart's own times only), ascending. Series
  // deliver their records in ascending time; one that does not is still merged correctly. False,
  // with the axis empty and the message "内存不足，无法显示指标。  " shown, when memory ran out.
  bool BuildTimeAxis();
  // One series' record times merged into an ascending axis: every time not in it yet, in order,
  // in one pass; the union that inserting each time at its lower bound when absent gives. `times`
  // may be out of order (it is sorted in place then). Throws std::bad_alloc when memory runs out.
  static void MergeTimes(std::vector<PackedTime>& axis, std::vector<PackedTime>& times);
  // The pane ratios from the current pane rectangles (their heights over the sum of the heights).
  // Without any height (a window lower than the strips) the ratios stay as they are.
  void UpdatePaneRatios();
  // The form's resize handler: the base's (side panel, command strip), then the chart rectangle,
  // the panes, the back buffer (chart.right x chart.bottom), the data window Panel2 moved into
  // the band under the title strip, then PaintChart and PresentChart. When the chart rectangle
  // is the one laid out last and the buffer exists, the panes and the buffer stay as they are.
  void FormResize(TObject* sender);
  // Steps of the resize that other commands repeat: the chart rectangle from the client and the
  // side panel, and the panes from the ratios.
  void LayOutChart();
  void LayOutPanes();
  // The back buffer exists and holds a bitmap (a failed creation leaves none: then painting and
  // presenting draw nothing and copy nothing).
  bool HasBackBuffer() const;
  // The price-axis band's width at the left (BL) and at the right (BR): the band width when it is
  // shown on that side, else 0.
  int BandLeft() const;
  int BandRight() const;
  // The plot rectangle of a pane: the pane less the band, ending kPlotInset above the pane's
  // bottom; its top kPaneTitleHeight rows are the title band. The label strip: the band's part
  // of the pane, same rows (no width with the band hidden). Empty for a pane outside the count.
  RECT PlotRect(int pane) const;
  RECT LabelStrip(int pane) const;
  // Inside the plot area of the chart (where the cross-hair and the mouse count): x from
  // chart.left + BL to chart.right - BR, y from chart.top + 18 to chart.bottom - 16, lower
  // bounds inclusive.
  bool PointInPlotArea(POINT point) const;
  // Column arithmetic with the zoom's bar width w and gap g (column width c = w + g), the first
  // visible column f (FirstVisibleBar) and x0 = chart.left + BL. The gap lies left of each bar.
  // ColumnCentre: x0 + trunc((column - f) x c + g + w / 2).
  // ColumnAt: f + trunc((x - x0) / c) for x >= x0, -1 left of x0. The result may lie past the
  // axis: a column is valid only when 0 <= column < timeAxis.size() (IsValidColumn).
  int ColumnCentre(int column) const;
  int ColumnAt(int x) const;
  bool IsValidColumn(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < timeAxis.size();
  }
  // Columns painting covers: trunc(PlotWidth() / c) (0 for a plot without width).
  int PaintColumnCount() const;

  // ---- Painting (TechfmPaint.cpp) ----
  // Paints the whole chart into the back buffer: frame, title, period, background drawing calls,
  // ex-rights and information marks, time labels, every pane's range, scale and indicators (the
  // main indicator over the overlays), the cross-hair column, titles and splitter guide; then the
  // drawn lines take the new geometry. Writes paneMin/paneMax, the overlays' ranges and
  // crossColumn. Without a back buffer (or a failed Create) nothing is drawn; without an
  // instrument record only the background; without a time axis the ranges keep their values.
  // Kept as it stands: the cross-hair's value label maps to the pane bottom while the lines use
  // bottom - 3, and an intraday chart marks every column of an information day.
  // While the bar table is shown only RefreshBarTable runs (the buffer keeps its old picture).
  void PaintChart();
  // The mini quote line in the title strip (only at 100 % loaded, side panel hidden, a known
  // instrument); null draws on the window's own context.
  void DrawTitleQuote(HDC dc = nullptr);
  // The XOR guide line of a pane-border drag at splitterGuideY (nothing while it is -1); null
  // draws into the back buffer. Drawing twice removes it.
  void DrawSplitterGuide(HDC dc = nullptr);
  // After a live quote of the chart's own bars: when the bar count, the visible columns, the
  // layout and settings of the last full paint and every pane's (and overlay's) value range are
  // unchanged, repaints only the last bar's region (from the centre of the second-to-last
  // visible column, less the widest pen, to where the last column's drawing ends, in every
  // pane), the title quote line and the pane titles into the back buffer, and presents just
  // those areas. The
  // result is the picture a full PaintChart would give. Returns false, having drawn nothing,
  // when a full PaintChart + PresentChart is needed: no earlier full paint, a new bar, a scrolled
  // or zoomed view, a changed range or visible extreme, arbitrage, a future-function indicator,
  // drawing calls, the volume-by-price histogram, drawn lines, a splitter drag, the bar table.
  bool RepaintLastBar();
  // Presentation limited to `area` (clipped to the chart): the back buffer's pixels there with
  // the selected pane's frame, the drawn lines, the cross-hair and its labels, the rubber band,
  // the cycle table and the load progress, copied to the window. Nothing without a back buffer
  // or a window.
  void PresentChartArea(const RECT& area);
  // The same for several areas at once; returns the pixels copied to the window.
  long long PresentChartAreas(const RECT* areas, int count);
  // What the last full paint was drawn from, and the live repaint's scratch strip.
  struct PaintMemory;

  // ---- Presentation, paint, close and key commands (TechfmPresent.cpp) ----
  // What the window shows is composed on a scratch bitmap of chart.right x chart.bottom: the
  // chart rectangle of the back buffer, the frame of the selected sub pane's band (COLOR15), the
  // drawn lines, the cross-hair labels and lines, the rubber band, the cycle date table and the
  // load progress; then the chart rectangle goes to the window in one copy. The back buffer is
  // only read. Without a back buffer (or a window) nothing is drawn and the window keeps what it
  // showed.
  // show false invalidates (the next paint composes); true repaints first when a full repaint
  // is pending (kPaintRebuildImage), then composes and copies at once, hot lines with handles.
  // While the bar table is shown either only invalidates the table.
  void PresentChart(bool show = true);
  // The paint handler: the same composition onto the form's canvas, lines without handles.
  void FormPaint(TObject* sender);
  // The composition's scratch bitmap, kept from one presentation to the next while the chart's
  // size stays (a new full-size bitmap each time costs more than the composition itself).
  struct PresentScratch;
  // XOR outline (white pen) of the area selection while it is active and has a width and a
  // height; drawing twice removes it. Null: the window's context.
  void DrawRubberBand(HDC dc = nullptr);
  // The cycle date table at the top left of pane 0's plot while spiralShown is on and the chart
  // has bars: for the cross-hair column, or the newest bar's column without a valid cross-hair.
  void ShowCycleDates(HDC dc = nullptr);
  // Records the percent loaded (clamped to 0..100); a new value below 100 draws the progress at
  // once on the window.
  void SetLoadPercent(int percent);
  // While less than 100 % is loaded: the share of the title strip filled in COLOR33 and "37%" in
  // FONT16, COLOR01. Nothing on a chart narrower than 4 pixels.
  void DrawLoadProgress(HDC dc = nullptr);
  // The end of the view: tooltip hidden, the base's close, every series given back (overlays
  // after the head, then the head, then the bars), indicators, axis, bars, weights, drawn lines
  // and the back buffer freed; action caFree. Nothing of the view is used after it.
  void FormClose(TObject* sender, TCloseAction& action);
  // 28/29 show the bar table (ShowBarTable(true)), 77/78 previous, 79/80 next sub-pane
  // indicator; others nothing.
  void ViewKeyCommand(int commandId) override;
  // Select the previous / next sub-pane indicator (keys 77-80); filled with the keyboard.
  void PrevSubIndicator();
  void NextSubIndicator();

  // ---- Pane titles, cross-hair read-outs and the data window (TechfmTitles.cpp) ----
  // The cross-hair point is the base's `crosshair` (where the mouse code last drew it), the
  // last mouse position `hoverPoint`, the cross-hair flag `crossShown`. Null contexts mean the
  // window's own context, taken and released inside the call (nothing without a window).
  //
  // Every title band: the indicators of each pane with their parameters and the value of each
  // line at the cross-hair column (the newest column without one), the overlaid instruments
  // or the arbitrage pair over pane 0; records the title hot spots (CZvIndex::titleRect,
  // overlayTitleRects). A column outside 0 <= column < axis length reads no bar: the lines
  // then show 0, and with an empty axis nothing is read from it. refresh removes the
  // cross-hair labels and lines from the window first and draws them again after. Drawn on the
  // window (null), the titles go into the back buffer too, so a later presentation shows them.
  void DrawPaneTitles(HDC dc = nullptr, bool refresh = false);
  // XOR cross-hair in COLOR16 (ThemeXorPen: a pen that shows on the scheme's background) across
  // the plot area, only while the cross-hair is on and its point lies in the plot area; drawing
  // twice removes it.
  void DrawCrosshairLines(HDC dc = nullptr);
  // erase: copies both stored label areas back from the back buffer (the value label's with the
  // drawn lines over it, from labelBackdrop) and forgets them; without a back buffer it only
  // forgets them. Otherwise, with the cross-hair point in the plot area, draws the value label
  // of the pane under it and the date label of its column, and stores their rectangles. The
  // value label maps y over the whole pane height below the title band (to the pane's bottom
  // edge), while the drawing maps to the plot bottom 3 pixels higher: kept so, the label reads
  // the value the axis labels use.
  void DrawCrosshairLabels(bool erase, HDC dc = nullptr);
  // Refills the data window while it is shown: "------" without a bar at the cross-hair
  // column, else the bar's time, change, range, prices, volume and amount (open interest in
  // futures markets). Differences of prices are taken in signed 64 bits; a price divisor of 0
  // counts as 1; the change and range colours follow the change's sign.
  void UpdateDataWindow();
  // Makes the data window Panel2 (hidden, 60 pixels wide: the price-axis band is one pixel
  // more) with its caption labels Label1 to Label10 and value labels Label11 to Label20; the
  // constructor calls it.
  void BuildDataWindow();
  // Sizes the data window to its texts as measured in their fonts: at least its built width,
  // wider when a value (an index's volume, a long date) needs it, so that every text shows
  // whole; the labels take the window's width. The window keeps its side: with the price axis
  // at the right it grows to the left from the chart's right edge.
  // At the left the window fills its band, and a text wider than the band (a figure grown since
  // the band was fitted) widens the band with it, the cross-hair kept on its column.
  void FitDataWindow();
  // The data window's left edge for its width and the price axis's side.
  int DataWindowLeft() const;
  // The width the data window needs for every caption and for the widest figure of the chart's
  // bars and today's quote, in the labels' fonts: at least its built width.
  int DataWindowWidthNeeded();
  // The price-axis band's width for the chart's figures: with the band at the left the data
  // window sits inside it, so the band is one pixel wider than the window needs; at the right
  // and hidden it keeps its built width. True when the width changed (the caller lays out and
  // paints again).
  bool FitAxisBand();
  // The data window and its labels at a width.
  void SizeDataWindow(int width);
  // Panel2's colours and its labels' font colours from the current scheme.
  void ApplyDataWindowColors();
  // The back buffer with every drawn line over it, which the value label's restore copies
  // from: rebuilt when the buffer was painted again (paintCount, liveRepaintCount, its size) or
  // a line changed, so a cross-hair move redraws no line.
  struct LabelBackdrop;

  // ---- Window procedure, notifications and colour settings (TechfmNotify.cpp) ----
  // WndProc, ViewNotify and ViewApplyColors (declared with the view interface above) live there.
  // ViewApplyColors: KLineMode, MaOnK and AntiAlias read again (not ReverseSub or ZoomLevel),
  // the base's colours, the data window's, every pane's line colours from entry 3 along its
  // chain, the overlays' own colours COLOR05..COLOR11 in list order (then COLOR05 again; not in
  // arbitrage), a resize once the first load attached the handler, and a presentation.
  //
  // Shows another instrument (ViewNotify code 1), in this order: the browse list released and
  // the sender's taken over (its id from `sender`, who counted the reference; a stale id is
  // none); the instrument and current block taken; weights, series, bars (the drawn lines
  // reloaded, the line holding state reset), information marks, indicators; painted and
  // presented, side list and quote board, data window; MsgLinkInstrument sent to the main window
  // and MsgResubscribe posted. For the instrument already shown nothing is reloaded and nothing
  // sent, but a list the sender handed over is still taken (or its reference would never be
  // given back).
  void ShowInstrument(STKPTR instrument, int block, const VIEW_ATTR_12* sender);
  // The WM_MOUSELEAVE reaction: the hover tip hidden, the last mouse position forgotten; a
  // cross-hair a key put on a close (crossOnClose) stays whole, any other goes whole with its
  // data window (HideDataWindow), and the point the labels read is forgotten, the labels erased.
  void OnMouseLeave();
  // Whether the pointer is over this view (the view or a window inside it) with the main window
  // free for input: a modal run disables it and takes the pointer without a leave message.
  bool PointerOverView();
  // Before a live repaint: when the pointer is no longer over the view, what followed it goes
  // as on a leave message, so the new picture brings back no tags or cross-hair lines.
  void LeaveIfPointerGone();
  // ViewNotify code 20: the process's information-link dialog made (kind 2, owned by the main
  // window) or given the chart's instrument, then shown and focused; nothing when it cannot be
  // made.
  void OpenInfoLinkDialog();

  // ---- Information marks and hover tips (TechfmMarks.cpp) ----
  // The information index of the instrument (kind 2, server-written, untrusted) is read whole
  // records only, at most its newest 128, and sorted by date (stably: the file's order within a
  // day), since every search below relies on ascending dates. A date is the record's unaligned
  // word at byte 3 (YYYYMMDD); a title is cut at 63 bytes, never inside a GBK character.
  //
  // Reads the records (the buffer made on the first load that finds records, then kept) and, with
  // `request`, asks the server for a newer index when a request client exists, the market number
  // is 0 or 1 and the user has the right for the instrument's market and category. A missing,
  // empty or unreadable file or a failed allocation leaves no records. Returns true.
  bool LoadInfoMines(bool request);
  // The newest record dated on or before `toDay` when it is dated on or after `fromDay` (days as
  // YYYYMMDD), given as the position the information-link dialog selects it by: its place among
  // the file's newest 128 records in file order (0 the oldest held). -1 when there is none.
  int FindInfoMineInRange(std::uint32_t fromDay, std::uint32_t toDay) const;
  // The information tip of the days fromDay..toDay: a heading and the newest 6 titles of the
  // window, newest first, with a closing line when there are more. False (text empty) when no
  // record falls into the window. The text stays below 1024 bytes.
  bool InfoMineTipText(std::string& text, std::uint32_t fromDay, std::uint32_t toDay) const;
  // The ex-rights tip of the events whose date words lie in [from, to]: the first 3 of them, each
  // with its date and its non-zero terms (a listing record, all terms 0, its share counts). A
  // piece that would bring the text to `capacity` bytes ends it there. False when no event falls
  // into the window or the text stayed empty. A price divisor of 0 counts as 1.
  bool WeightTipText(std::string& text, std::size_t capacity, PackedTime from, PackedTime to) const;
  // The WM_MOUSEHOVER reaction at a client point (the window procedure calls it for a hover
  // message that arrives while the hover flag is armed, and clears the flag). Over the ex-rights
  // band at the bottom of pane 0 or the information band under its title, the tip of the bars
  // within 3 pixels of the pointer's column (nothing with an empty time axis); otherwise over a
  // drawn line, while none is being placed or held, its kind and the price under the pointer on
  // the scale of the line's own pane. When nothing is shown, a tip shown before is hidden.
  void OnMouseHover(POINT point);
  // Shows `text` in the main window's shared tooltip below the client point (created with the
  // main window as parent when it has none) and remembers the point in tipPoint. Nothing without
  // a main window.
  void ShowHoverTip(POINT point, const char* text);
  // Where a tip of size `tip` goes for the screen point `below` (21 pixels under the pointer)
  // inside the main window's screen rectangle `frame`: above the pointer when it would pass the
  // frame's bottom, left of it when it would pass the frame's right edge; never negative.
  static POINT PlaceHoverTip(POINT below, SIZE tip, const RECT& frame);
  // The position of the information record for the days startDay..endDay (YYYYMMDD) as the
  // information-link dialog counts it, -1 none (the double click opens it).
  virtual int InfoMinePosition(std::uint32_t startDay, std::uint32_t endDay) const;

  // ---- Keyboard commands (TechfmKeys.cpp) ----
  // FormKeyDown (declared with the surface's operations above): in chart mode every key is
  // consumed (set to 0), handled or not; in bar-table mode (attr.modeFlags bit 1) only Esc is
  // handled and nothing is cleared. While a modal dialog is open (ModalDialogOpen, or the
  // chart's own sub-pane question) keys are consumed and do nothing. Keys that need bars do
  // nothing on an empty time axis; the zoom stays within 0..28. Delete removes the first of: the
  // drawn line under a pointer that holds one, a selected overlay, arbitrage (its indicator
  // selected), a selected indicator over the main pane, a sub pane with a selected indicator
  // (after Yes to "删除副图？"); the main pane's own indicator never, and nothing is tried after it.
  //
  // PgUp / PgDn step the instrument (the browse list, else the block, else the market; a list
  // of no instruments is no list and a stored position outside it is clamped) and repaint only
  // the quote board, so a held key steps quickly. The reload for the new instrument
  // (CompleteInstrumentChange) follows on the key's release, on any other key, when the focus
  // leaves the view, and at the latest kInstrumentSettleMs after the last step: a release that
  // never arrives (the platform drops a held key's auto-repeat releases; a modal box takes the
  // focus) must not leave the old instrument's drawn lines under the new one.
  void FormKeyUp(TObject* sender, WORD& key, TShiftState shift);
  // The reload a page-key step leaves pending: weights, series, bars with the new drawn-line
  // list (the line holding state reset), information marks, indicators, paint, the side list,
  // the quote board, MsgLinkInstrument and MsgResubscribe. Nothing when no step is pending.
  // Call it before anything that saves drawn lines or reads the bars as the instrument's.
  void CompleteInstrumentChange();
  static constexpr unsigned kInstrumentSettleMs = 500;
  // Replaces the selected sub pane's indicator by the previous / next sub-chart definition of
  // the indicator manager (groups in order; names without regard to case), wrapping. Nothing
  // with fewer than two panes; Next does nothing for a name not among the definitions.
  // (PrevSubIndicator and NextSubIndicator are declared with the key commands above.)
  //
  // A double click at a client point (the window procedure sends WM_LBUTTONDBLCLK here): on the
  // information-mark strip under pane 0's title the mark within 3 pixels opens in the
  // information-link dialog; otherwise the cross-hair and the data window switch on or off.
  // Nothing in bar-table mode or with an empty time axis. The search window ends at the axis's
  // last column.
  void ChartDoubleClick(int x, int y);

  // ---- Mouse: panes, cross-hair, selection and drags (TechfmMouse.cpp) ----
  // Geometry of the pointer: c the zoom's column width, a the band's width when shown (a_L at
  // the left, a_R at the right). A pane's plot runs from pane.left + a_L to pane.right - a_R,
  // both ends inclusive; the time-axis strip is the chart's bottom 16 rows; a pane's title strip
  // its top 17 rows. Rectangles otherwise hold left <= x < right, top <= y < bottom.
  //
  // The press: the cell activated, then for the left button the first of: a drag of the time
  // axis, a drag of the split line under the pointer (3 rows: the upper pane's last, the lower
  // pane's first two), the drawn lines (pick up, drop, erase), placing with the chosen drawing
  // tool, else the selection of indicators and overlays and a zoom band. A press while a
  // modal dialog is open, or outside every pane, only activates the cell. A drag left active
  // by a release the window never saw ends before the new press acts.
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The move (also called by the keyboard after it moved the pointer): hover tracking and the
  // shown tip, then the active drag, a placed or held line following, or the idle move (cursor
  // number, cycle table, cross-hair column and titles, cross-hair and labels, data window).
  void FormMouseMove(TObject* sender, TShiftState shift, int x, int y);
  // The release ends a split drag (the panes resized, ratios updated), a time-axis drag or a zoom
  // band (zoomed when wider than 4 columns). Every drag is kept inside its rectangle here,
  // whatever the pointer confinement let through: each pane of a split keeps 32 pixels, a band
  // stays in its pane's plot. Nothing else happens on a release.
  void FormMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The pane containing the point; -1 when none.
  int PaneAt(int x, int y) const;
  // Whether the point lies on a split line of `pane` (see FormMouseDown), and in the time-axis
  // strip between the band's edges.
  bool OnSplitLine(int pane, int x, int y) const;
  bool InTimeAxisStrip(int x, int y) const;
  // The column at x: FirstVisibleBar, plus whole columns right of the plot's left edge (0 left of
  // it). May lie past the axis.
  int ColumnUnder(int x) const;
  // The highest zoom level whose column (width + gap) fits `pixelsPerColumn`; 0 when none does.
  static int ZoomLevelFitting(double pixelsPerColumn);
  // The cursor number of an idle move at the point (0 to 7; see the cursor table).
  int IdleCursorAt(int x, int y);
  // Selection of a press in pane g with no line acted on; starts a zoom band in the plot below
  // the title strip.
  void SelectAt(int pane, int x, int y);
  // The indicator under a point of pane g: a title in the title band (over overlays or arbitrage
  // the overlays' titles and pane 0's head only), else a line the indicator's hit test finds
  // (the overlays' lines first); null outside the plot or when nothing is there.
  CZvIndex* IndicatorAt(int pane, int x, int y);
  // Makes `chosen` (null: nothing) the only selected indicator; true when a flag was set or
  // cleared (or `chosen` was set again).
  bool SelectOnly(CZvIndex* chosen);
  // A right click at a client point: selects what lies under it (an indicator's title or line,
  // or nothing; a sub pane becomes the selected one), so that the menu that opens acts on it,
  // never on an indicator selected before. Paints when the selection changed. Nothing in the
  // bar table.
  void SelectForContextMenu(int x, int y);
  // The idle move at the point, and one step of a time-axis drag to x.
  void IdleMove(int x, int y);
  void DragTimeAxis(int x);
  // Ends whichever drag is active without applying it (the confinement released, its XOR
  // feedback removed).
  void AbandonMouseDrag();

  // ---- Drawn lines on the chart: placing, editing and the line menu (TechfmLines.cpp) ----
  // The drawing tool comes from the main window (ShellHost: -1 none, 18 the eraser, 19 and 28
  // place nothing). Holding modes: 0 none, 1 a new line is being placed, 2 a placed line is
  // picked up; lineHost.lineUnderConstruction is the index of that line (the count when none).
  // Every change that completes is saved to the line file at once, never a move.
  //
  // Whether a tool that places a line is chosen (tools 1-17, 20-27, 29 as far as the box goes).
  bool DrawingToolChosen() const;
  // The press on a line with no drawing tool chosen and nothing held: the eraser deletes the first
  // line hit (the tool released), any other press picks it up (by its body or a handle). True
  // when a line was hit.
  bool PickUpOrEraseLine(int x, int y);
  // The press while a line is held: it is dropped at the pointer (a segment's partner follows),
  // saved, and the holding ends. A holding mode whose slot holds no picked-up line only ends the
  // holding (false: the press goes on).
  bool DropHeldLine(int x, int y);
  // The press with drawing tool `tool` in pane g: the next anchor of the line being placed, or
  // a new line of that kind. A further press keeps the line in its own pane. Regression tools
  // only in pane 0 over K, BAR or TWR without overlays (else a message); a press outside the
  // plot is ignored except for the straight-line tools (1, 2, 3, 9, 12), and a first press
  // ignored creates nothing. A 129th line is never made: the tool is released instead.
  void PlaceLine(int pane, int x, int y, int tool);
  // The move while a line is placed or held: the line follows inside its plot (a whole line
  // only as far as all of it stays inside).
  void FollowLine(int x, int y);
  // The hover of an idle move: each line's hot flag, and the cursor number (2, 3, 5, 6 or 0).
  int HoverLines(int x, int y);
  // The right-button popup: the line menu for the first line under the pointer, else the
  // chart's context menu for what lies under the pointer (SelectForContextMenu). Leaves
  // `handled` as it is.
  void FormContextPopup(TObject* sender, TPoint mousePos, bool& handled);
  // 删除画线(&E): deletes the line of DelLine's tag (a placement in progress is cancelled first).
  void DelLineClick(TObject* sender);
  // 全部删除(&A): every line after a Yes to the question.
  void A1Click(TObject* sender);
  // 画线属性(&P): the property dialog for the line of DelLine's tag (none with an empty axis).
  void N35Click(TObject* sender);
  // Ends a placement (the partial line deleted) or a hold (the line back where it was) and
  // resets the holding state.
  void EndLineHolding();
  // Deletes line `index` (later ones move forward, partner indexes follow) and ends any holding.
  // Nothing for an index outside the list.
  void RemoveDrawnLine(int index);
  // The partner of a line of kind 1 or 2 (another line of kind 1 or 2 in the list), -1 none.
  int LinePartner(int index) const;
  void SetLinePartner(int index, int partner);
  void SetHoldingMode(int mode);
  void BuildLineMenu();

  // The property dialog of a drawn line, opened by N35Click: modal with the chart as owner, the
  // modal-dialog flag set while open; on OK it applies the colour and the edited points (see the
  // line dialogs) and returns true. None registered: the dialog counts as cancelled.
  using LinePropertyRunner = bool (*)(TComponent* owner, TLine& line, int period, const std::uint32_t* times,
                                      std::uint32_t timeCount);
  static LinePropertyRunner SetLinePropertyRunner(LinePropertyRunner runner);

  TPopupMenu* DelPopMenu = nullptr;   // the line menu
  TMenuItem* DelLine = nullptr;       // 删除画线(&E); its tag: the line the menu was opened for
  TMenuItem* A1 = nullptr;            // 全部删除(&A)
  TMenuItem* N35 = nullptr;           // 画线属性(&P)

  // ---- Bar table (TechfmBarTable.cpp) ----
  // Instead of the chart the view can show its bars as a table: DrawGrid1, filling the client
  // beside the side panel, 7 columns of 82 pixels (time, open, high, low, close, volume, amount
  // or open interest), one fixed header row, whole-row selection, every cell drawn by
  // DrawGrid1DrawCell. Row r >= 1 shows bar r - 1. Bit 1 of attr.modeFlags (kBarTableMode)
  // records the mode, so a page reopens the view in it. While shown, the row count only grows
  // (to bar count + 1, the last row then selected); leaving sets it back to 2. Rows past the bar
  // count (after a reload with fewer bars) draw their background and no text. A price or volume
  // divisor of 0 counts as 1; decimals above 10 show as 10.
  static constexpr std::uint32_t kBarTableMode = 2;
  static constexpr int kBarTableColumns = 7;
  static constexpr int kBarTableColumnWidth = 82;
  // Whether the table is shown (DrawGrid1 visible). In that mode the keyboard handles only Esc
  // (ShowBarTable(false)) and the chart's mouse handlers do nothing.
  bool BarTableShown() const;
  // true (view key commands 28 and 29): the data window hidden (the cross-hair removed and
  // turned off first), the mode bit set, the rows raised, the table shown with its last row
  // selected, focused, and the cell's command strip hidden. false (Esc): the mode bit cleared,
  // the table hidden with 2 rows, the view focused, the chart painted and presented, the
  // command strip shown again. Showing a shown table (or hiding a hidden one) repeats the steps.
  void ShowBarTable(bool show);
  // PaintChart's work while the table is shown: rows raised to bar count + 1 when fewer (then
  // the last row selected), the table and the side panel (when shown) invalidated.
  void RefreshBarTable();
  // Widens the volume and amount columns so that the widest figure of the bars shows whole in
  // the table's font (never narrower than the built width).
  void FitBarTableColumns();
  // One cell as drawn: its text (empty for none), the colour-table slots of text and
  // background, and the horizontal alignment (0 centred, 2 right, 3 pixels in).
  struct BarTableCell {
    std::string text;
    int textSlot = 0;
    int backSlot = 0;
    int align = 0;
  };
  BarTableCell BarTableCellAt(int column, int row) const;
  // The grid's draw-cell and mouse-down handlers: the cell (background widened one pixel to the
  // right, text vertically centred, "***" when it does not fit); any press activates the cell
  // of the page (the table keeping the keyboard focus), the right button then opens the view's
  // context menu at the press point.
  void DrawGrid1DrawCell(TObject* sender, int column, int row, TRect rect, TGridDrawState state);
  void DrawGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // Construction: the hidden grid; then, once the view's state is set, the table shown when the
  // page record's mode bit says so. Colours: grid COLOR01, fixed cells COLOR34.
  void BuildBarTable();
  void RestoreBarTableMode();
  void ApplyBarTableColors();

  // ==== Chart menus and view commands (TechfmMenus.cpp) ====
  // The context menu before it opens: items by mode, the period check, 删除指标, the overlay
  // axis items, 百分比坐标, the indicator groups of 技术分析, then the chart base's own.
  void PopupMenu1Popup(TObject* sender);
  // A period item: ChangePeriod with its tag.
  void N12Click(TObject* item);
  // A pane-count item (tag 1..6).
  void N7Click(TObject* item);
  // 信息窗口: the side panel on or off, then the chart laid out beside it.
  void N5Click(TObject* sender) override;
  // 删除指标: a Delete key press and release posted to the view's own window.
  void EraseIdxClick(TObject* sender);
  // The instrument and every overlaid instrument the user has the right to, without duplicates.
  void ViewCollectInstruments(EArray<STKMS>& instruments) override;
  // The chart's handlers of the surface's commands (declared with the surface's operations):
  // N29Click and N20Click run the instrument picker (overlay, arbitrage) for the instrument's
  // market, SelStockDlg naming it only while it runs; a cancel, or a picker gone or answered
  // without an instrument, changes nothing. N25Click: one of adjustItems (others ignored); a mode
  // already checked changes nothing. R1Click: tag 1 absolute, else relative; only with overlays
  // (never in arbitrage, whose record's flag is its mode) whose flag differs. V1Click: tag 1
  // percent, 2 logarithmic, else value; the chart's and the main window's items checked.
  // NLineClick: the main window's line tool button flipped and its handler run (nothing without
  // a main window).
  //
  // 技术分析's items, 叠加坐标's, 变换周期 (periodMenu) and 除权状态. After Nanaly's last separator
  // PopupMenu1Popup puts one item per indicator group.
  TMenuItem* C1 = nullptr;         // 主图坐标(&C)
  TMenuItem* V1 = nullptr;         // 数值坐标(&V), tag 0
  TMenuItem* P1 = nullptr;         // 百分比坐标(&P), tag 1
  TMenuItem* L1 = nullptr;         // 对数坐标(&L), tag 2, hidden
  TMenuItem* EraseIdx = nullptr;   // 删除指标(&D)
  TMenuItem* R3 = nullptr;         // 参考线(&R)
  TMenuItem* NanalyLine = nullptr; // the separator before the indicator groups
  TMenuItem* D1 = nullptr;         // 叠加坐标(&D)
  TMenuItem* R1 = nullptr;         // 相对坐标(&R), tag 0
  TMenuItem* R2 = nullptr;         // 绝对坐标(&A), tag 1
  TMenuItem* NWeight = nullptr;    // 除权状态(&W)
  TMenuItem* N25 = nullptr;        // 不除权(&R) (adjustItems[0])

  // ==== Indicator parameter, reference-line and formula commands (TechfmFormula.cpp) ====
  // 修改公式(&F): the selected indicator's definition in the formula editor.
  void F1Click(TObject* sender);
  // (The helper adds its members here.)
  //
  // Which indicator 指标参数 and 修改公式 act on, and whether PopupMenu2 opens, the first of:
  // pane 0's head selected (in arbitrage: the arbitrage pseudo-indicator, refused); an overlay's
  // indicator selected: pane 0's head, whose parameters and formula the overlays share; without
  // overlays or arbitrage, an indicator chained after pane 0's head; the first sub pane whose
  // chain holds a selected indicator. The messages these commands show ("提示", information
  // icon, warnings with the warning icon) are top-most.
  //
  // N3Click (declared above): the parameter dialog for the target and the chart's period. On OK
  // each value read from its edit that differs from the current one and lies within the
  // parameter's range (inclusive) becomes current; others are dropped silently. When anything
  // changed, or "应用到所有周期" is checked, the values are saved for every period (checked) or
  // the chart's period, copied to every overlay's indicator when the target is pane 0's head,
  // the overlays and the target recalculated, the chart painted and presented, and
  // MsgIndicatorParamsChanged posted to the main window (wParam the view, lParam 0 for every
  // period, else the period tag) for the other charts.
  // R3Click (declared above): the reference-line dialog for pane 0's head (nothing without one);
  // on OK painted, presented and the instrument's reference lines saved.
  // F1Click: refuses K, TWR, BAR and OX by name before anything else; then, holding the
  // indicator manager's lock until it returns on every path (the save worker waits), modifies
  // the definition of that name as the indicator manager's 修改 does (system confirmation,
  // password, the formula editor, MsgReattachIndicator to the main window when what a chart
  // draws changed) and starts the background save after a change. Nothing without a manager, a
  // lock that could not be taken, or a definition of the name.
  //
  // Builds PopupMenu2: D2 删除指标(&D), P2 指标参数(&P), F1 修改公式(&F) (Techfm.cpp calls it).
  void BuildIndicatorMenu();
  TMenuItem* D2 = nullptr;
  TMenuItem* P2 = nullptr;
  TMenuItem* F1 = nullptr;

  // The target walk, without messages: `found` when something counts as selected (ShowContextMenu
  // opens PopupMenu2 then); `index` the indicator acted on (null when pane 0 has none);
  // `arbitrage` when it is the arbitrage pseudo-indicator.
  struct IndicatorTarget {
    bool found = false;
    bool arbitrage = false;
    CZvIndex* index = nullptr;
  };

 private:
  IndicatorTarget SelectedIndicator() const;
  // The target for a command, or null after the arbitrage or the none-selected message.
  CZvIndex* CommandTarget(const char* arbitrageText, const char* noneText);
  int ShowNotice(const char* text, UINT icon);

 public:

 private:
  // Steps of the keys and the move. StepInstrument moves to the next (previous) instrument of the
  // navigation list or block, as PgDn (PgUp) and a page-cycle step do; it leaves the keys where
  // they are.
  void StepInstrument(bool next);
  void SettleTick();
  void EscapeKey();
  // Takes the cross-hair off (its lines and both tags erased, the point the tags read forgotten,
  // the titles back to the newest bar) and hides its data window, whichever of them is shown;
  // false when neither was.
  bool HideDataWindow();
  // Another cell became the active one: the cross-hair, which serves this cell's keys and
  // pointer, goes off with its data window (HideDataWindow).
  void ViewDeactivated() override;
  void DeleteKey();
  // Removes sub pane `pane` (1..count-1) with its drawn lines: its height goes to pane 0, the
  // later panes move up one slot with their lines, and the freed last slot is emptied.
  void RemoveSubPane(int pane);
  void ScrollByKey(bool left, bool ctrl);
  void MoveCrosshairByKey(WORD key, TShiftState shift);
  // The time of the first visible column (0 for an empty axis); the axis rebuilt keeping it at
  // the left edge unless the chart then follows the newest bar anyway.
  PackedTime FirstVisibleTime() const;
  void KeepFirstVisibleTime(PackedTime time);
  // The column at x, the first visible one left of the plot.
  int KeyColumnAt(int x) const;
  // Where the cross-hair's vertical line goes for the pointer at x: x itself, or past the
  // newest bar that bar's centre; `column` (when given) gets the column (-1 none).
  int CrosshairLineX(int x, int* column) const;


 public:
  // Where the keyboard puts the cross-hair for a column: its centre, at the row of its close
  // (arbitrage: of the pair's value); the last mouse row without a bar or a pane range. `value`,
  // when given, gets the value whose row the point is on (NaN on the mouse row).
  POINT KeyCrosshairPoint(int column, double* value = nullptr) const;
  // The one ending of every path that moved, rescaled, re-laid, re-coloured or refilled the chart
  // while the cross-hair is on: its lines, both tags, the titles and the data window then read
  // one bar, the one under the vertical line (or `keepColumn` when valid: a resize keeps the
  // bar; after another instrument's bars came, the bar of the date it stood on, crossDate,
  // scrolled into view), kept among the bars the plot shows; or, with no such bar, the
  // cross-hair goes whole with its data window (HideDataWindow). `rescaled`, or a cross-hair a key put on a close
  // whose close moved, puts the lines (and the pointer) on the close of that bar; otherwise
  // they stay where the pointer put them. Nothing while off, or while a drag or a held line
  // owns the pointer.
  void SettleCrosshair(bool rescaled, int keepColumn = -1);
  struct CrossDate {
    bool kept = false;
    bool newest = false;
    PackedTime time = 0;
  };

 private:
  // After the plot moved (the band widened): the shown cross-hair and the pointer's column kept
  // on `column` (the first visible one when it left the plot), at its centre.
  void KeepCrosshairColumn(int column);
  // The column of a kept date on the time axis (-1 for an empty axis), and the plot scrolled to
  // show a column it does not.
  int DateColumn(const CrossDate& date) const;
  void ShowColumn(int column);

 public:
  // ---- Components (owned by the view) ----
  TPopupMenu* PopupMenu2 = nullptr;   // indicator menu
  TMenuItem* N18 = nullptr;           // 五图组合
  TMenuItem* N19 = nullptr;           // 六图组合
  TMenuItem* N36 = nullptr;           // 坐标反转 submenu
  TMenuItem* N27 = nullptr;           // 前复权 (adjustItems[1])
  TMenuItem* N28 = nullptr;           // 后复权 (adjustItems[2])
  TMenuItem* periodMenu = nullptr;    // 变换周期 (N1)
  TMenuItem* periodItems[kPeriodCount + 1] = {};   // by tag; [0] unused
  TMenuItem* DrawGridItem = nullptr;

  // ---- State ----
  int paneCount = 1;
  int selectedSubPane = 0;
  CZvIndex* panes[kMaxPanes] = {};
  double paneRatios[kMaxPanes] = {1.0};
  RECT paneRects[kMaxPanes] = {};
  double paneMin[kMaxPanes] = {};
  double paneMax[kMaxPanes] = {};
  int zoomLevel = kKLineDefaultZoom;
  int axisBandWidth = 0;

  int barSeries = -1;
  STKPTR barSeriesInstrument;        // the instrument barSeries was subscribed for
  STKPTR axisInstrument;             // the instrument whose bars the time axis holds
  bool axisAwaitsHistory = false;    // the axis holds the series' live bars alone, no history yet
  ChartBar* bars = nullptr;          // MaxDataRecords bars from the guarded allocator
  std::uint32_t barCapacity = 0;     // MaxDataRecords when the buffer was made
  std::uint32_t barCount = 0;
  std::vector<PackedTime> timeAxis;
  int crossColumn = -1;
  int firstVisible = -1;             // -1: follow the newest bar

  WeightSet weights;                 // the instrument's ex-rights events
  int infoMineCount = 0;

  COverlappedStock* overlayList = nullptr;   // head; see COverlappedStock
  double arbitrageRange[4] = {};     // lowest and highest difference, lowest and highest ratio

  int cursorNumber = 0;
  HCURSOR cursors[8] = {};
  bool dragging = false;
  bool crossShown = false;
  // The cross-hair stands on the close of its bar, put there by a key or by SettleCrosshair (a
  // mouse move takes it off): a new close carries it along.
  bool crossOnClose = false;
  // While the chart holds no bars (another instrument's are on their way) the cross-hair stays
  // on with nothing shown: the x its vertical line stood at, -1 otherwise.
  int crossAwaitX = -1;
  // The date the cross-hair stood on when the chart's bars went to another instrument's, or
  // when it was put up on today's bar before the instrument's history came: once that history
  // is here it settles on the bar of that date (the nearest earlier one), on the newest bar
  // when it stood on the newest. Taken by CopyBars, used by SettleCrosshair, dropped when
  // the pointer or a key moves the cross-hair or it goes off.
  CrossDate crossDate;
  POINT hoverPoint{-1, -1};
  POINT tipPoint{-1, -1};
  // Set by live updates, cleared by the per-second run: the full recalculation of the
  // indicators with future functions.
  bool deferredFuture = false;
  int loadPercent = 100;

  ChartLineHost lineHost;            // drawn lines (count and the second counter live here)
  EDibBitmap* backBuffer = nullptr;

  // Calls of RecalculateIndicators, PaintChart and PresentChart (read by tests).
  int recalcCount = 0;
  int paintCount = 0;
  int presentCount = 0;
  // What the last paint of the window showed, in words: title, kind, instrument, period, panes,
  // then the bar count and the last close (tests).
  std::vector<std::string> shownLines;

  // Titles and read-outs (TechfmTitles.cpp): the data window and its labels (owned by the
  // view; Label9 and Label10 captions that change, Label11 to Label20 the values), the stored
  // rectangles of the value and time labels ({0, 0, 0, 0}: none shown), and the title hot
  // spot of the overlay at each list position (arbitrage: position 0, the pair's title).
  TPanel* Panel2 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TLabel* Label9 = nullptr;
  TLabel* Label10 = nullptr;
  TLabel* Label11 = nullptr;
  TLabel* Label12 = nullptr;
  TLabel* Label13 = nullptr;
  TLabel* Label14 = nullptr;
  TLabel* Label15 = nullptr;
  TLabel* Label16 = nullptr;
  TLabel* Label17 = nullptr;
  TLabel* Label18 = nullptr;
  TLabel* Label19 = nullptr;
  TLabel* Label20 = nullptr;
  RECT valueLabelRect{};
  RECT timeLabelRect{};
  RECT overlayTitleRects[kMaxOverlays] = {};
  std::shared_ptr<LabelBackdrop> labelBackdrop;

  // Presentation (TechfmPresent.cpp): the area selection the mouse handler draws, corners in
  // client pixels.
  bool rubberBandActive = false;
  POINT rubberFrom{0, 0};
  POINT rubberTo{0, 0};
  std::shared_ptr<PresentScratch> presentScratch;

  // Painting (TechfmPaint.cpp): the main axis kind (0 value 数值坐标, 1 percent 百分比坐标,
  // 2 logarithmic, painted as value), the guide row of a pane-border drag (-1 none), what the
  // last full paint was drawn from, and what the last live repaint did (read by tests and the
  // benchmark).
  int mainAxisKind = 0;
  int splitterGuideY = -1;
  std::shared_ptr<PaintMemory> paintMemory;
  int liveRepaintCount = 0;
  long long liveRepaintPixels = 0;

  // Window procedure and notifications (TechfmNotify.cpp): the flags the mouse-move handler sets
  // when it asks for a hover notification (hoverArmed; the window procedure clears it before
  // OnMouseHover runs, so one hover message is taken per request) and for hover and leave
  // tracking (hoverTracking; WM_MOUSELEAVE clears it), and whether the shown instrument's extra
  // quote record has arrived (cleared with each new instrument).
  bool hoverArmed = false;
  bool hoverTracking = false;
  bool extraQuoteSeen = false;

  // Information marks and hover tips (TechfmMarks.cpp): the records held, ascending by date
  // (infoMineCount of them), with the date and the dialog position of each; the text of the last
  // tip a hover built (read by tests and the benchmark).
  struct InfoMineBufferFree {
    void operator()(InfoMineRecord* buffer) const;
  };
  std::unique_ptr<InfoMineRecord, InfoMineBufferFree> infoMines;
  std::array<std::uint32_t, kInfoMineCapacity> infoMineDates{};
  std::array<std::uint8_t, kInfoMineCapacity> infoMinePositions{};
  std::string lastTipText;

  // Bar table (TechfmBarTable.cpp): the grid, a child of the view, hidden until shown.
  TDrawGrid* DrawGrid1 = nullptr;

  // Mouse (TechfmMouse.cpp): the time-axis drag and its anchor x, the split being dragged (0
  // none, k between panes k - 1 and k) with the guide's position, and the pane of the zoom band
  // (rubberBandActive with rubberFrom the anchor and rubberTo the corner).
  bool timeAxisDrag = false;
  int timeAxisAnchorX = 0;
  int splitDrag = 0;
  POINT splitPoint{-1, -1};
  int zoomBandPane = -1;
  // A press that began a line (its first anchor) and where it was: released elsewhere, it places
  // the next anchor there, as a second click would.
  bool linePressed = false;
  POINT linePressPoint{-1, -1};
  // Drawn lines (TechfmLines.cpp): the holding mode, and each line's partner as index + 1 (0 none).
  int holdingMode = 0;
  std::array<std::int16_t, kMaxDrawnLines> partnerOf{};

  // Keyboard (TechfmKeys.cpp): a page-key instrument step waiting for its reload, the timer
  // that completes it (owned by the view; made on the first step) and its ticks since the last
  // step (hover tracking and the hover request are the window procedure's flags above); the
  // sub-pane question is open.
  bool instrumentChangePending = false;
  TTimer* instrumentSettleTimer = nullptr;
  unsigned instrumentSettleTicks = 0;
  bool keyQuestionOpen = false;

 private:
  void BuildKLineMenu();
  void ReadPanes(const MVCDATA_12* data);
  void RestoreOverlays(const MVCDATA_12* data);
  void SetPaneRatios(const MVCDATA_12* data);
  // Resets the line-holding state so nothing refers to a deleted figure.
  void ResetLineHolding();
  void DeleteReloadFiles(STKPTR instrument, bool withTrades, bool* ok);

  // Views of each pane's chain the page writer reads, rebuilt by PaneIndicator for that pane.
  mutable std::array<std::vector<PaneIndicatorView>, kMaxPanes> indicatorViews_;
  // The raw bars of the last copy, and what their adjusted copy in `bars` was made with: a live
  // update that changes only the newest bars re-adjusts only those.
  std::vector<ChartBar> rawBars_;
  bool adjustedValid_ = false;
  WeightMode adjustedMode_ = WeightMode::kNone;
  std::uint32_t adjustedGeneration_ = 0;
};

// The view factory's maker for kind 4098.
TChildView* MakeKLineView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node);

}  // namespace zuvo::chart
