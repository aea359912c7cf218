// One trading day of an instrument's minute trend turned into screen geometry (`_TickData`): the
// price, average-price, volume and open-interest paths, the price and volume grids with their
// label values, and the time axis built from the category's sessions. It draws nothing: the
// trend view's painter walks the tables, and the crosshair converts through PriceToY, YToPrice
// and the others. Also the minute-point record of the day (`TrendDayMinute`, data/CacheRecords.h)
// built from today's minute series (`BuildTrendPoints`) and the price-scale unit of an
// instrument (`PriceScaleUnit`).
//
// A day is filled by LoadMinutes (today's series) or LoadDayPoints (a stored .trn day), given
// its margins, outer rectangle and scale inputs (CMultiTrend does all of that for the days it
// shows), then laid out as often as the view repaints. A live trade between two layouts goes
// through UpdateLastMinute, which touches only the last minute and allocates nothing.
//
// Out of memory is a result, never a message: a load or a layout that cannot allocate returns
// false and leaves the day exactly as it was; the view reports it once, after its paint.
// Nothing here reaches a window, a font or a message box. User-interface thread only.
#pragma once

#include "data/CacheRecords.h"
#include "data/Records.h"
#include "platform/kernel/WinBase.h"

#include <cstdint>

// ---- Sizes of the day's tables ------------------------------------------------------------------
constexpr int kTrendMaxPoints = 1441;        // a whole day of 1440 minutes plus the opening
constexpr int kTrendPathEntries = 1450;      // entries of each path table
constexpr int kTrendGridLines = 60;          // lines of the price grid and of the volume grid
constexpr int kTrendTimeLines = 60;
constexpr int kTrendTimeLabels = 50;
// The largest half grid count the tables hold (2 x 29 + 1 = 59 lines); a larger one asked of
// a layout is cut to this, with a proportional grid.
constexpr int kTrendMaxHalfGridCount = 29;

// Property flag of the view attributes: the minute trend is centred on the middle of the day's
// range instead of the previous close.
constexpr std::uint32_t kPropertyCentreOnRange = 1u << 3;

// Day positions inside the multi-day chart.
constexpr int kDayOnly = 1;
constexpr int kDayFirst = 2;     // the oldest of several
constexpr int kDayLast = 3;      // the newest of several
constexpr int kDayMiddle = 4;

// Relation of a price grid line to the reference line.
constexpr std::uint8_t kGridAboveReference = 1;
constexpr std::uint8_t kGridReference = 2;
constexpr std::uint8_t kGridBelowReference = 3;

// A caption anchor at (-16, -16) is hidden.
constexpr int kHiddenAnchor = -16;
// Separator y of a chart without a volume pane (nothing to drag).
constexpr int kNoSeparator = -10;

// What the engines read of the trend view's attributes (its VIEW_ATTR_12): the instrument and
// the property flags.
struct TrendViewAttrs {
  STKPTR instrument;
  std::uint32_t propertyFlags = 0;
};

// One minute of a path. The price path fills every field: x, y, the shown price (raw /
// divisor), the clock time of the minute, the raw price, the minute's volume and its amount or
// open interest. The average path keeps x, y and in `price` the average in raw price units;
// the volume bars and the open-interest path keep x and y.
struct TrendPlotPoint {
  std::int32_t x;
  std::int32_t y;
  float price;
  std::int32_t hour;
  std::int32_t minute;
  std::uint32_t rawPrice;
  float volume;
  float amount;
  bool operator==(const TrendPlotPoint&) const = default;
};
static_assert(sizeof(TrendPlotPoint) == 32);

// A horizontal grid line with its label values. Price grid: value in price-scale units (see
// PriceScaleUnit), percent against the reference, relation to the reference line. Volume grid:
// the volume, 100 - i x (100 / n) as percent, and for futures the open interest of the upper
// half's lines.
struct TrendGridLine {
  std::int32_t x1;
  std::int32_t y1;
  std::int32_t x2;
  std::int32_t y2;
  float value;
  float percent;
  float openInterest;
  std::uint8_t relation;
  std::uint8_t visible;      // the label is drawn
  std::uint8_t reserved[2];
  bool operator==(const TrendGridLine&) const = default;
};
static_assert(sizeof(TrendGridLine) == 32);

// A vertical time line; clock = hour x 100 + minute x 100 / 60.
struct TrendTimeLine {
  std::int32_t x1;
  std::int32_t y1;
  std::int32_t x2;
  std::int32_t y2;
  std::int32_t clock;
  std::uint8_t visible;
  std::uint8_t reserved[3];
  bool operator==(const TrendTimeLine&) const = default;
};
static_assert(sizeof(TrendTimeLine) == 24);

// A time label "HH:MM" (the hour moved into the chosen time zone).
struct TrendTimeLabel {
  std::int32_t x;
  std::int32_t y;
  char text[7];
  std::uint8_t visible;
  std::int32_t minute;       // minute of the hour
  bool operator==(const TrendTimeLabel&) const = default;
};
static_assert(sizeof(TrendTimeLabel) == 20);

// A line from (x1, y1) to (x2, y2).
struct TrendLine {
  std::int32_t x1;
  std::int32_t y1;
  std::int32_t x2;
  std::int32_t y2;
  bool operator==(const TrendLine&) const = default;
};

// A vertical extent (top, bottom).
struct TrendSpan {
  std::int32_t top;
  std::int32_t bottom;
  bool operator==(const TrendSpan&) const = default;
};

// The scale inputs of a day, decided by CMultiTrend for all shown days together.
struct TrendDayScale {
  std::uint32_t priceTop = 0;          // raw price units
  std::uint32_t priceBottom = 0;
  std::uint32_t reference = 0;         // the reference line's price, raw
  std::int32_t gridStep = 0;           // price-scale units between grid lines; 0 proportional
  float volumeTop = 0;
  float openInterestTop = 0;
  float openInterestBottom = 0;
  bool operator==(const TrendDayScale&) const = default;
};

// A day's extremes: the lowest nonzero price, the highest price and volume, the lowest
// positive and the highest open interest (the third field for markets other than kinds 1 and
// 6). Zero where the day has none.
struct TrendDayStats {
  std::uint32_t minPrice = 0;
  std::uint32_t maxPrice = 0;
  float maxVolume = 0;
  float minOpenInterest = 0;
  float maxOpenInterest = 0;
  bool operator==(const TrendDayStats&) const = default;
};

// What a live update did.
enum class TrendUpdateResult {
  kUnchanged,       // nothing to redraw
  kLastMinute,      // only the last minute changed: redraw xLeft..xRight
  kNeedsLayout,     // the data is refreshed, but a full Layout must run before the geometry is used
  kOutOfMemory,     // nothing changed; the view reports the lack of memory after its paint
};
struct TrendUpdate {
  TrendUpdateResult result = TrendUpdateResult::kUnchanged;
  // With kLastMinute: the x range whose drawing changed, from the point before the last minute
  // to the last minute (the segments of the lines joining them and the last volume bar).
  std::int32_t xLeft = 0;
  std::int32_t xRight = -1;
};

// The raw price units in one step of the instrument's last shown decimal: 10^(d - s), with d
// the decimal digits of the price divisor less one and s the shown decimals; 1 when d - s <= 0,
// for a null instrument or a divisor of 0. Divisor 1000 with 2 decimals gives 10.
std::uint32_t PriceScaleUnit(const InstrumentRecord* instrument);
std::uint32_t PriceScaleUnit(std::uint32_t priceDivisor, unsigned decimals);

// Turns `count` cumulative minute records into minute points in `out` (which must hold `count`):
// each point takes the record's last price, its volume less the previous record's (the first
// keeps its cumulative volume) and, for markets of kind 1 and 6, its amount differenced the same
// way, for other markets the open interest as it stands. Volumes, amounts and open interest
// that come out NaN, infinite or negative read as 0. Returns count, or 0 for count < 1 or a
// null array.
int BuildTrendPoints(int market, const TodayMinuteRecord* records, int count, TrendDayMinute* out);

// The value a grid gives at y: between the first pair of lines i, i + 1 with y(i) <= y <=
// y(i + 1), value(i + 1) plus the whole steps of trunc(value(i) - value(i + 1)) over the pixels
// below y; -1 when no pair holds y. YToPrice and YToVolume of the engines.
double TrendGridValueAtY(const TrendGridLine* grid, int count, int y);

struct TrendInstrument;

class _TickData {
 public:
  // Empty: no tables, counts, rectangles, margins and anchors 0, price share 0.7, day position
  // 1 (the only day), history flag clear.
  _TickData();
  // Frees the point buffer and the path tables.
  ~_TickData();
  _TickData(const _TickData&) = delete;
  _TickData& operator=(const _TickData&) = delete;

  // ---- Filling ----
  // Today's minutes: makes sure the point buffer exists (1441 points), then builds the points
  // with BuildTrendPoints, cut at the category's minutes per day + 1 (a longer series is
  // damaged). Without records or with count <= 0 the day is empty. Takes decimals, divisor and
  // slot count from the instrument. False, with the day unchanged, when the buffer cannot be
  // allocated.
  bool LoadMinutes(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs);
  // A stored day: the same buffer rule; copies the points, cut as above, with NaN, infinite and
  // negative volumes and third fields read as 0. False, unchanged, when out of memory.
  bool LoadDayPoints(const TrendDayMinute* points, int count, const TrendViewAttrs& attrs);
  // The view sets 0 to empty a day and -1 while the day is being fetched; a count above what
  // the buffer holds is cut to it (0 without a buffer).
  void SetPointCount(int count);
  // From the second-last point down to the first, a point whose third field is not above 0
  // takes the following point's value.
  void FillOpenInterestGaps();

  // ---- Layout inputs ----
  void SetMargins(int left, int right, int vertical, int timeLabelWidth, int bottom);
  void SetBounds(const RECT& outer);
  void SetScale(const TrendDayScale& scale);
  void SetDayPosition(int position);
  void SetDate(PackedTime date);           // time bits are cleared
  void SetHistory(bool history);
  void SetOwnOpenInterestRange(float maximum, float minimum);

  // ---- Statistics over the points (0 without points) ----
  std::uint32_t MaxPrice() const;
  std::uint32_t MinPrice() const;          // the lowest nonzero price
  float MaxVolume() const;
  float MaxOpenInterest() const;
  float MinOpenInterest() const;           // the lowest positive third field
  // All five in one pass, kept for the live update (CMultiTrend calls it before each layout,
  // after FillOpenInterestGaps).
  TrendDayStats CollectStats();
  // The statistics of the last CollectStats (or live update).
  const TrendDayStats& Stats() const { return stats_; }

  // ---- Layout ----
  // Builds all geometry from the points, the margins, the outer rectangle and the scale inputs:
  // the pane split (small panes give up their margins), the price grid of 2h + 1 lines (h the
  // half grid count; 0 sizes it from the pane, about 60 pixels a line), the time axis, the
  // price, average, volume and (futures) open-interest paths and the volume grid. Allocates its
  // path tables on the first call and never again. False when they cannot be allocated: the
  // day keeps the geometry of its last layout.
  bool Layout(const TrendViewAttrs& attrs, float priceShare, int halfGridCount);

  // ---- Live update ----
  // Takes today's minute records after a live trade and recomputes only the last minute: its
  // point, price path entry, average, volume bar and open interest, as a full layout of the
  // same records would. Returns kLastMinute with the changed x range; kNeedsLayout, with the
  // day unchanged, when it cannot: not laid out since the last load, another instrument, a
  // minute count other than the laid-out one, a price of 0 or outside the day's price scale, a
  // volume above the volume top, an open interest outside its range, or an open interest that
  // would fill gaps before the last minute differently. Allocates nothing.
  TrendUpdate UpdateLastMinute(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs);
  // The statistics the day would have after UpdateLastMinute with these records; false when
  // that update would ask for a layout before looking at the scale, or no statistics were
  // collected since the last load.
  bool LastMinuteStats(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                       TrendDayStats* stats) const;
  // True between a successful layout and the next load, point count or date change.
  bool IsLaidOut() const { return laidOut_ && statsValid_; }

  // ---- Conversions (after a layout) ----
  // y of a value in price-scale units through the price grid; a value outside the grid lies 2
  // pixels above the bottom line.
  int PriceToY(double value) const;
  // y of an open interest through the volume grid; outside it, the bottom line.
  int OpenInterestToY(float value) const;
  // The price-scale value at y, interpolated between grid lines; -1 above the first line or
  // below the last.
  double YToPrice(int y) const;
  // The volume at y through the volume grid; -1 outside it.
  double YToVolume(int y) const;
  // (volume pane top + vertical margin, volume pane bottom - bottom margin); (-1, -1) without a
  // volume pane (price share above 0.9).
  TrendSpan VolumePlotRange() const;
  // The volume pane without the time-label band.
  RECT VolumePaneRect() const;

  // ---- What the painter reads ----
  const TrendDayMinute* Points() const { return points_; }
  int PointCount() const { return pointCount_; }
  // Entries of each path table laid out: the point count (at most the slot count), 0 when the
  // day has no points or every price is 0.
  int PathCount() const { return pathCount_; }
  const TrendPlotPoint* PricePath() const { return pathCount_ > 0 ? pricePath_ : nullptr; }
  // Null when no minute of the day has volume: the day has no average line.
  const TrendPlotPoint* AveragePath() const { return pathCount_ > 0 && hasAverage_ ? averagePath_ : nullptr; }
  // Null without a volume pane.
  const TrendPlotPoint* VolumeBars() const { return pathCount_ > 0 && hasVolumeBars_ ? volumeBars_ : nullptr; }
  // Futures (market kind 2) with a volume pane only.
  const TrendPlotPoint* OpenInterestPath() const {
    return pathCount_ > 0 && hasOpenInterestPath_ ? openInterestPath_ : nullptr;
  }
  const TrendGridLine* PriceGrid() const { return priceGrid_; }
  int PriceGridCount() const { return priceGridCount_; }
  const TrendGridLine* VolumeGrid() const { return volumeGrid_; }
  int VolumeGridCount() const { return volumeGridCount_; }
  const TrendTimeLine* TimeLines() const { return timeLines_; }
  int TimeLineCount() const { return timeLineCount_; }
  TrendTimeLine* MutableTimeLines() { return timeLines_; }   // CMultiTrend sets the visibility
  const TrendTimeLabel* TimeLabels() const { return timeLabels_; }
  int TimeLabelCount() const { return timeLabelCount_; }
  POINT TitleAnchor() const { return titleAnchor_; }
  POINT PriceCaptionAnchor() const { return priceCaptionAnchor_; }
  POINT VolumeCaptionAnchor() const { return volumeCaptionAnchor_; }
  TrendLine TopBorderLine() const { return topBorder_; }
  TrendLine SeparatorLine() const { return separatorLine_; }
  int SeparatorY() const { return separatorY_; }
  float PriceShare() const { return priceShare_; }
  RECT PricePane() const { return pricePane_; }
  RECT VolumePane() const { return volumePane_; }
  RECT Bounds() const { return outer_; }
  const char* DayLabel() const { return dayLabel_; }
  PackedTime Date() const { return date_; }
  bool IsHistory() const { return history_; }
  int DayPosition() const { return dayPosition_; }
  std::uint32_t Decimals() const { return decimals_; }
  std::uint32_t PriceDivisor() const { return priceDivisor_; }
  std::uint32_t ScaleUnit() const { return scaleUnit_; }
  std::uint32_t SlotCount() const { return slotCount_; }
  const TrendDayScale& Scale() const { return scale_; }
  float OwnOpenInterestMax() const { return ownOpenInterestMax_; }
  float OwnOpenInterestMin() const { return ownOpenInterestMin_; }
  // The margins given by SetMargins.
  int LeftMargin() const { return marginLeft_; }
  int RightMargin() const { return marginRight_; }
  int VerticalMargin() const { return marginVertical_; }
  int BottomMargin() const { return marginBottom_; }
  int TimeLabelWidth() const { return timeLabelWidth_; }

 private:
  bool EnsurePointBuffer();
  bool EnsurePathTables(bool futures);
  void TakeInstrument(const TrendInstrument& instrument);
  void Invalidate();
  void ClearGeometry();
  void BuildPriceScaleAndTimeAxis(int vertical, int bottom, int halfGridCount);
  void BuildTimeAxis(int vertical, int bottom, int plotWidth);
  void BuildPaths(int plotWidth);
  void BuildVolumeScale(int vertical, int bottom);
  int PointX(int k, int plotWidth) const;
  int PricePathY(std::uint32_t price) const;
  int VolumeBarY(float volume) const;
  void SetAverage(int k, double sumPriceVolume, double sumVolume, float volume, std::uint32_t price);
  bool PrepareLastMinute(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                         TrendDayMinute* point) const;

  std::uint32_t decimals_ = 0;
  std::uint32_t priceDivisor_ = 1;
  std::uint32_t scaleUnit_ = 1;
  std::uint32_t slotCount_ = 0;
  int market_ = -1;
  int category_ = 0;
  int marketKind_ = 0;

  TrendLine topBorder_{};
  TrendLine separatorLine_{};
  float priceShare_ = 0.7f;
  TrendDayScale scale_{};
  int separatorY_ = 0;
  int dayPosition_ = kDayOnly;
  char dayLabel_[12] = {};
  RECT outer_{};
  RECT pricePane_{};
  RECT volumePane_{};
  bool history_ = false;
  float ownOpenInterestMax_ = 0;
  float ownOpenInterestMin_ = 0;
  PackedTime date_ = 0;

  TrendDayMinute* points_ = nullptr;
  int pointCount_ = 0;
  TrendPlotPoint* pricePath_ = nullptr;
  TrendPlotPoint* volumeBars_ = nullptr;
  TrendPlotPoint* averagePath_ = nullptr;
  TrendPlotPoint* openInterestPath_ = nullptr;
  int pathCount_ = 0;
  int usedPathEntries_ = 0;        // entries written since the tables were last cleared
  bool hasAverage_ = false;
  bool hasVolumeBars_ = false;
  bool hasOpenInterestPath_ = false;

  TrendGridLine priceGrid_[kTrendGridLines] = {};
  TrendGridLine volumeGrid_[kTrendGridLines] = {};
  TrendTimeLine timeLines_[kTrendTimeLines] = {};
  TrendTimeLabel timeLabels_[kTrendTimeLabels] = {};
  int priceGridCount_ = 0;
  int volumeGridCount_ = 0;
  int timeLineCount_ = 0;
  int timeLabelCount_ = 0;

  int marginLeft_ = 0;
  int marginRight_ = 0;
  int marginVertical_ = 0;
  int marginBottom_ = 0;
  int timeLabelWidth_ = 0;
  // The vertical and bottom margins the volume scale was built with (small panes drop them).
  int volumeVertical_ = 0;
  int volumeBottom_ = 0;
  int volumePlotHeight_ = 0;

  POINT titleAnchor_{};
  POINT priceCaptionAnchor_{};
  POINT volumeCaptionAnchor_{};

  // State of the last layout that the live update reuses.
  bool laidOut_ = false;
  bool statsValid_ = false;
  STKPTR laidOutInstrument_;
  TrendDayStats stats_{};
  TrendDayStats prefixStats_{};      // over every point but the last
  double prefixPriceVolume_ = 0;     // running sums of the average before the last point
  double prefixVolume_ = 0;
  bool prefixHasVolume_ = false;
};
