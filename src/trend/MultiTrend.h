// The minute-trend engine of the trend view (`CMultiTrend`): the shown days (one `_TickData`
// each, oldest first, 1 to 10 of them) laid out side by side over the chart rectangle with one
// price scale centred on a reference price, one volume scale and one open-interest scale. With
// one day it is the ordinary minute trend; with more it is the history recall. It also answers
// the crosshair's questions: the minute under an x, the average there, the price or volume at a
// y, and the previous or next minute for the arrow keys.
//
// The view calls SetBounds and Layout before it paints, UpdateToday whenever today's minute
// series changes, and reads each day's tables (Day(i)) to paint. UpdateToday tells whether only
// the last minute changed (paint that, no layout) or a layout must run first.
//
// Out of memory is a result (kOutOfMemory, false): nothing here shows a message box. Nothing
// reaches a window or a font. The view owns one CMultiTrend; user-interface thread only.
#pragma once

#include "data/CacheRecords.h"
#include "platform/kernel/WinBase.h"
#include "trend/TickData.h"

#include <cstdint>
#include <vector>

constexpr int kMaxTrendDays = 10;

namespace zuvo::trend {

// The grid of a price range: half count h (2h + 1 lines) and step in price-scale units; step 0
// asks for a grid spread proportionally between the range's ends.
struct GridPlan {
  int halfCount = 0;
  int step = 0;
  bool operator==(const GridPlan&) const = default;
};

// The grid for a half range of `halfRange` units below the reference, with g0 the half count
// that puts lines about 45 pixels apart and f the one for about 35 pixels: up to G = max(g0,
// min(f, 7)) units, one line per unit and h = G (the grid is then wider than the data);
// otherwise the first c in g0..f that divides the half range, with step halfRange / c; none:
// proportional (0, 0). g0 and f are cut to the largest half count the grid tables hold.
GridPlan ChooseGrid(std::int64_t halfRange, int g0, int f);

// F (lines about 35 pixels apart) and G0 (about 45) for a price pane of `height` pixels: the
// nearest whole half counts, at least 1.
int HalfCountFor35Pixels(int height);
int HalfCountFor45Pixels(int height);

}  // namespace zuvo::trend

// One day's panel: the rectangle the day is laid out in.
struct PriceBar {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};
static_assert(sizeof(PriceBar) == 16);

class CMultiTrend {
 public:
  // No days, price share 0.7, not dragging, margins 0.
  CMultiTrend();
  // Deletes every day.
  ~CMultiTrend();
  CMultiTrend(const CMultiTrend&) = delete;
  CMultiTrend& operator=(const CMultiTrend&) = delete;

  // ---- The day list (each change asks for a layout) ----
  // Refreshes today's day from today's minute series:
  // - the newest day is a history day: nothing (kUnchanged); a recalled past day is never
  //   overwritten by live data;
  // - no days: a day is created and filled (kNeedsLayout; kOutOfMemory, no day added, when it
  //   cannot be created);
  // - after a layout, when only the last minute changed and the scale of a fresh layout would
  //   be the same: that minute alone is recomputed (kLastMinute with its x range), nothing
  //   allocated;
  // - otherwise the day is refilled (kNeedsLayout; kOutOfMemory, day unchanged).
  // An instrument whose quote has no last price shows an empty day. The day's date is the
  // latest trading day of the market clock (LatestTradingDay); an invalid clock gives no date
  // and an empty day.
  // wholeDay refills the day even when the count and the scale stand: a reload (the server's
  // reply to the day's minutes) may change every minute, not only the last.
  TrendUpdate UpdateToday(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                          bool wholeDay = false);
  // A stored day, inserted before the oldest with the history flag; the caller sets its date
  // (Day(0)->SetDate). False, the list unchanged, when out of memory or ten days are shown.
  bool AddHistoryDay(const TrendDayMinute* points, int count, const TrendViewAttrs& attrs);
  void Clear();
  void DropOldest();
  // With two or more days, deletes all but the newest.
  void KeepNewest();

  // ---- Layout ----
  // The chart rectangle of the next layout.
  void SetBounds(const RECT& chart);
  // Margins a (left, price labels), b (right, percent labels), V (vertical, the title band), d
  // (time label width) and e (bottom, the time band): gives every day its panel and margins,
  // decides the common price, volume and open-interest scales and the price grid, lays out each
  // day and sets the time lines' visibility (all with one day; only each day's first and last
  // with several). Reads the day file for a single history day. False when a day ran out of
  // memory for its tables (that day keeps its previous geometry).
  bool Layout(const TrendViewAttrs& attrs, int left, int right, int vertical, int timeLabelWidth, int bottom);
  // The reference price of the common range (raw units); also makes that range symmetric
  // around it. Layout runs it; public for the view's and tests' use on the range of the last
  // layout.
  std::uint32_t ReferencePrice(const TrendViewAttrs& attrs);

  // ---- Geometry and the crosshair ----
  // (left + a, top + 2V, right - b, bottom - e) of the chart rectangle.
  RECT PlotRect() const;
  // The cursor moves to the minute at x (see PointAt) when there is one.
  void SetCursorAt(int x);
  // The price-path point of the minute at x: in the panel holding x, x equal to point j's x
  // gives j, x right of j and at most at j + 1 gives j + 1. Null when nothing is there.
  const TrendPlotPoint* PointAt(int x) const;
  // The average price (raw units) at x, from the average path; 0 without one.
  float AverageAt(int x) const;
  // Step the cursor one minute right or left, across day borders (days without points are
  // passed over), staying at the first or last minute; *x and the cursor x become the reached
  // point's x. Null (and *x the cursor x) without a valid cursor day or points.
  const TrendPlotPoint* NextPoint(int* x);
  const TrendPlotPoint* PrevPoint(int* x);
  // The oldest day's YToPrice / YToVolume; -1 without days.
  double PriceAtY(int y) const;
  double VolumeAtY(int y) const;
  // The oldest day's price share (0.7 without days); the new share counts from the next layout.
  float PriceShare() const;
  void SetPriceShare(float share);
  // The oldest day's separator y; 0 without days.
  int SeparatorY() const;
  void SetDragging(bool dragging) { dragging_ = dragging; }
  bool IsDragging() const { return dragging_; }

  // ---- What the view reads ----
  int DayCount() const { return static_cast<int>(days_.size()); }
  _TickData* Day(int index) const;                 // oldest first; null out of range
  const std::vector<PriceBar>& Panels() const { return panels_; }
  int CursorDay() const { return cursorDay_; }
  int CursorPoint() const { return cursorPoint_; }
  int CursorX() const { return cursorX_; }
  void SetCursor(int day, int point, int x);
  // The common scale of the last layout and its grid.
  std::uint32_t PriceTop() const { return scale_.day.priceTop; }
  std::uint32_t PriceBottom() const { return scale_.day.priceBottom; }
  std::uint32_t Reference() const { return scale_.day.reference; }
  float VolumeTop() const { return scale_.day.volumeTop; }
  float OpenInterestTop() const { return scale_.day.openInterestTop; }
  float OpenInterestBottom() const { return scale_.day.openInterestBottom; }
  int GridStep() const { return scale_.day.gridStep; }
  int HalfGridCount() const { return scale_.halfCount; }
  RECT Bounds() const { return chart_; }
  int LeftMargin() const { return marginLeft_; }
  int RightMargin() const { return marginRight_; }
  int VerticalMargin() const { return marginVertical_; }
  int BottomMargin() const { return marginBottom_; }
  int TimeLabelWidth() const { return timeLabelWidth_; }

 private:
  struct Scale {
    TrendDayScale day;
    int halfCount = 0;
    bool operator==(const Scale&) const = default;
  };
  // The common scale of the shown days (step 4 onwards of a layout): `newest` replaces the
  // newest day's statistics when given; `dayBar` is the day file's bar pair of a single
  // history day (null: none found).
  Scale ComputeScale(const TrendViewAttrs& attrs, const TrendDayStats* newest, const ChartBar* dayBar) const;
  std::uint32_t Reference(const TrendViewAttrs& attrs, const ChartBar* dayBar, std::uint32_t* top,
                          std::uint32_t* bottom) const;
  bool SingleHistoryDay() const { return days_.size() == 1 && days_.front()->IsHistory(); }
  bool LoadSingleDayBar(const TrendViewAttrs& attrs, ChartBar pair[2]) const;
  // The day and price-path index at x; false when none.
  bool HitTest(int x, int* day, int* point) const;

  int marginVertical_ = 0;
  int marginLeft_ = 0;
  int marginRight_ = 0;
  int marginBottom_ = 0;
  int timeLabelWidth_ = 0;
  int cursorDay_ = 0;
  int cursorPoint_ = 0;
  int cursorX_ = 0;
  std::vector<_TickData*> days_;
  std::vector<PriceBar> panels_;
  float priceShare_ = 0.7f;
  RECT chart_{};
  bool dragging_ = false;
  Scale scale_{};
  // Set by a complete layout; cleared by every change that the next layout must see.
  bool laidOut_ = false;
  STKPTR laidOutInstrument_;
  std::uint32_t laidOutFlags_ = 0;
};
