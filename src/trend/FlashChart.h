// The flash chart engine (`_Tick`): one point per trade of the day at a fixed number of pixels
// per trade, a price pane over a volume pane (with open interest for futures), built over a
// window of the day's trades. Normally the window follows the newest trade and fills 0.9 of a
// page; the view scrolls, pages, zooms and drags it through the state below. Like the minute
// trend it only builds geometry, which the trend view's painter draws.
//
// The trades are the trade series' records, borrowed from SetTrades to the next SetTrades and
// never written: minutes without open interest are filled in the engine's own copy
// (OpenInterestAt), so every other view of the series sees the records as they came.
//
// Out of memory is a result: Build returns false and leaves the last geometry as it was.
// Nothing here reaches a window, a font or a message box. User-interface thread only.
#pragma once

#include "data/Records.h"
#include "platform/kernel/WinBase.h"
#include "trend/TickData.h"

#include <cstdint>

constexpr float kDefaultPixelsPerTrade = 4.0f;
// Zoom keeps pixels per trade within these bounds, whatever the caller asks.
constexpr float kMinPixelsPerTrade = 1.0f / 64;
constexpr float kMaxPixelsPerTrade = 5.0f;
// Trades per page when pixels per trade is 0: the page is spread over the plot width.
constexpr int kDefaultTradesPerPage = 50;
// The flash price grid has 4 to 6 intervals.
constexpr int kFlashMinPriceIntervals = 4;
constexpr int kFlashMaxPriceIntervals = 6;

// Plot edges as (left, right, top, bottom).
struct TrendPlotBounds {
  std::int32_t left;
  std::int32_t right;
  std::int32_t top;
  std::int32_t bottom;
};

class _Tick {
 public:
  // 4.0 pixels per trade, following the newest trade, price share 0.7, separator -1, no tables.
  _Tick();
  // Frees the tables; the trades are only forgotten.
  ~_Tick();
  _Tick(const _Tick&) = delete;
  _Tick& operator=(const _Tick&) = delete;

  // Borrows the records (until the next SetTrades); takes decimals, divisor and slot count from
  // the instrument. A negative count or a null array means no trades. Returns true.
  bool SetTrades(const TradeRecord* trades, int count, const TrendViewAttrs& attrs);
  // The outer rectangle and the margins of the next Build.
  void SetGeometry(const RECT& outer, int left, int right, int vertical, int bottom);
  // The whole geometry: pane split (small panes give up their margins), trades per page, the
  // follow rule, the visible window and its statistics, the price grid (4 to 6 intervals on
  // whole price steps, around the previous close when there are no trades), the reference
  // line, the volume and open-interest grid and the paths. Path tables grow with the visible
  // window and are never shrunk. False when they cannot grow: nothing changed.
  bool Build(const TrendViewAttrs& attrs);

  // ---- Conversions (after a Build) ----
  // y of a value in price-scale units: the range's top at line 0 + 1, its bottom 2 pixels above
  // the last line, others interpolated; outside the grid 2 pixels above the last line.
  int PriceToY(double value) const;
  int OpenInterestToY(float value) const;
  // With `cursor`: the cursor trade's raw price (0 when the cursor names no trade). Without:
  // the price-scale value at y, -1 outside the grid.
  double YToPrice(int y, bool cursor) const;
  double YToVolume(int y) const;

  // ---- The crosshair ----
  // The visible trade at x (x equal to point k's x gives trade first + k, right of it and at
  // most at point k + 1's gives first + k + 1); it becomes the cursor trade with x. Null when
  // none.
  const TradeRecord* SetCursorAt(int x);
  // The cursor moves one visible trade right (at most the last visible) or left (at least the
  // first); *x and *y become its point. Null without visible trades, *x and *y the stored ones.
  const TradeRecord* NextTrade(int* x, int* y);
  const TradeRecord* PrevTrade(int* x, int* y);

  // ---- Geometry ----
  RECT PlotRect() const;                 // (L + left, T + 2V, R - right, B - bottom)
  TrendPlotBounds PlotBounds() const;    // (L + left, R - right, T + V, B - bottom)
  RECT VolumePlotRect() const;
  TrendSpan VolumePlotRange() const;
  RECT TimeBandRect() const;             // the time-label band under the volume pane

  // ---- The view's state, kept across builds ----
  float PixelsPerTrade() const { return pixelsPerTrade_; }
  // Held to [1/64, 5]; 0, a negative value or NaN gives the page of 50 trades spread over the
  // plot.
  void SetPixelsPerTrade(float pixels);
  int FirstVisible() const { return firstVisible_; }
  // -1 follows the newest trade; any other index is kept within the trades by the next Build.
  void SetFirstVisible(int index) { firstVisible_ = index < 0 ? -1 : index; }
  int EndVisible() const { return endVisible_; }
  bool IsFollowing() const { return following_; }
  int TradesPerPage() const { return tradesPerPage_; }
  float PriceShare() const { return priceShare_; }
  void SetPriceShare(float share);
  int SeparatorY() const { return separatorY_; }
  int CursorIndex() const { return cursorIndex_; }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  void SetCursorY(int y) { cursorY_ = y; }
  int DragX() const { return dragX_; }
  void SetDragX(int x) { dragX_ = x; }
  bool IsSplitterDragging() const { return splitterDragging_; }
  void SetSplitterDragging(bool dragging) { splitterDragging_ = dragging; }
  bool IsSideDragging() const { return sideDragging_; }
  void SetSideDragging(bool dragging) { sideDragging_ = dragging; }

  // ---- What the painter reads ----
  const TradeRecord* Trades() const { return trades_; }
  int TradeCount() const { return tradeCount_; }
  // Trades first .. first + VisibleCount() - 1 are drawn; entry k of each path is trade first + k.
  int VisibleCount() const { return visibleCount_; }
  const TrendPlotPoint* PricePath() const { return visibleCount_ > 0 ? pricePath_ : nullptr; }
  const TrendPlotPoint* VolumeBars() const { return visibleCount_ > 0 && hasVolumeBars_ ? volumeBars_ : nullptr; }
  const TrendPlotPoint* OpenInterestPath() const {
    return visibleCount_ > 0 && hasOpenInterestPath_ ? openInterestPath_ : nullptr;
  }
  // The open interest of a trade with the gaps filled from later trades (visible trades), or as
  // recorded (others, cleaned); 0 for an index outside the trades.
  float OpenInterestAt(int index) const;
  const TrendGridLine* PriceGrid() const { return priceGrid_; }
  int PriceGridCount() const { return priceGridCount_; }
  const TrendGridLine* VolumeGrid() const { return volumeGrid_; }
  int VolumeGridCount() const { return volumeGridCount_; }
  TrendLine TopBorderLine() const { return topBorder_; }
  // All zero when the previous close lies outside the grid.
  TrendLine ReferenceLine() const { return referenceLine_; }
  POINT TitleAnchor() const { return titleAnchor_; }
  POINT PriceCaptionAnchor() const { return priceCaptionAnchor_; }
  POINT VolumeCaptionAnchor() const { return volumeCaptionAnchor_; }
  RECT PricePane() const { return pricePane_; }
  RECT VolumePane() const { return volumePane_; }
  RECT Bounds() const { return outer_; }
  // The price range of the grid (raw units) and the window's statistics.
  std::uint32_t PriceTop() const { return priceTop_; }
  std::uint32_t PriceBottom() const { return priceBottom_; }
  std::uint32_t HighestPrice() const { return highestPrice_; }
  std::uint32_t LowestPrice() const { return lowestPrice_; }
  float HighestVolume() const { return highestVolume_; }
  float HighestOpenInterest() const { return highestInterest_; }
  float LowestOpenInterest() const { return lowestInterest_; }
  std::uint32_t Decimals() const { return decimals_; }
  std::uint32_t PriceDivisor() const { return priceDivisor_; }
  std::uint32_t ScaleUnit() const { return scaleUnit_; }
  std::uint32_t SlotCount() const { return slotCount_; }
  int LeftMargin() const { return marginLeft_; }
  int RightMargin() const { return marginRight_; }
  int VerticalMargin() const { return marginVertical_; }
  int BottomMargin() const { return marginBottom_; }

 private:
  bool EnsureTables(int entries, bool futures);
  void BuildPriceScale(int vertical, double tradeStep, std::int64_t reference);
  void BuildVolumeScale(int vertical, int bottom, bool futures);
  float FilledInterestAfter(int end) const;

  float pixelsPerTrade_ = kDefaultPixelsPerTrade;
  std::uint32_t decimals_ = 0;
  std::uint32_t priceDivisor_ = 1;
  std::uint32_t scaleUnit_ = 1;
  std::uint32_t slotCount_ = 0;
  int firstVisible_ = -1;
  int endVisible_ = -1;
  float priceShare_ = 0.7f;
  int separatorY_ = -1;
  int cursorIndex_ = 0;
  int cursorX_ = 0;
  int cursorY_ = 0;
  int dragX_ = 0;
  bool splitterDragging_ = false;
  bool sideDragging_ = false;
  POINT titleAnchor_{};
  POINT priceCaptionAnchor_{};
  POINT volumeCaptionAnchor_{};
  TrendLine topBorder_{};
  TrendLine referenceLine_{};
  bool following_ = true;
  int tradesPerPage_ = 0;
  int marginLeft_ = 0;
  int marginRight_ = 0;
  int marginVertical_ = 0;
  int marginBottom_ = 0;
  const TradeRecord* trades_ = nullptr;
  int tradeCount_ = 0;

  // Path tables from GuardedAlloc; their capacity is their GuardedSize.
  TrendPlotPoint* pricePath_ = nullptr;
  TrendPlotPoint* volumeBars_ = nullptr;
  TrendPlotPoint* openInterestPath_ = nullptr;
  float* interest_ = nullptr;            // the visible window's open interest, gaps filled
  bool hasVolumeBars_ = false;
  bool hasOpenInterestPath_ = false;

  TrendGridLine priceGrid_[kTrendGridLines] = {};
  TrendGridLine volumeGrid_[kTrendGridLines] = {};
  RECT pricePane_{};
  RECT volumePane_{};
  RECT outer_{};
  // The margins the volume scale was built with (small panes drop them).
  int volumeVertical_ = 0;
  int volumeBottom_ = 0;
  double tradeStep_ = kDefaultPixelsPerTrade;

  std::uint32_t priceTop_ = 0;
  std::uint32_t priceBottom_ = 0;
  std::uint32_t highestPrice_ = 0;
  std::uint32_t lowestPrice_ = 0;
  float highestVolume_ = 0;
  float highestInterest_ = 0;
  float lowestInterest_ = 0;
  int priceGridCount_ = 0;
  int visibleCount_ = 0;
  int volumeGridCount_ = 0;
};
