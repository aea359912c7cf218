#include "trend/TickData.h"

#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "trend/EngineLimits.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using zuvo::trend::ClampCoordinate;
using zuvo::trend::CleanQuantity;
using zuvo::trend::CleanShare;
using zuvo::trend::SaturatePixel;
using zuvo::trend::kCoordinateLimit;
using zuvo::trend::kLabelGap;
using zuvo::trend::kMarginLimit;

namespace {

constexpr std::uint32_t kPointBufferBytes = kTrendMaxPoints * sizeof(TrendDayMinute);     // 17292
constexpr std::uint32_t kPathTableBytes = kTrendPathEntries * sizeof(TrendPlotPoint);     // 46400
// A minute whose volume is below this counts as a minute without trades for the average.
constexpr double kNoVolume = 0.00001;

// Minute i of today's series as a point: cumulative volume (and, for markets whose third field
// is the amount, the cumulative amount) differenced against the minute before. The full load and
// the live update both go through here, so they produce the same bits.
TrendDayMinute MinutePoint(const TodayMinuteRecord* records, int i, bool amountInThirdField) {
  TrendDayMinute point{};
  point.price = records[i].price;
  point.volume = i > 0 ? records[i].cumVolume - records[i - 1].cumVolume : records[i].cumVolume;
  point.amount = amountInThirdField && i > 0 ? records[i].cumAmount - records[i - 1].cumAmount
                                             : records[i].cumAmount;
  point.volume = CleanQuantity(point.volume);
  point.amount = CleanQuantity(point.amount);
  return point;
}

void Accumulate(TrendDayStats* stats, const TrendDayMinute& point) {
  if (point.price != 0 && (stats->minPrice == 0 || point.price < stats->minPrice)) stats->minPrice = point.price;
  if (point.price > stats->maxPrice) stats->maxPrice = point.price;
  if (point.volume > stats->maxVolume) stats->maxVolume = point.volume;
  if (point.amount > 0 && (stats->minOpenInterest == 0 || point.amount < stats->minOpenInterest))
    stats->minOpenInterest = point.amount;
  if (point.amount > stats->maxOpenInterest) stats->maxOpenInterest = point.amount;
}

int ClampMargin(int value) { return std::clamp(value, 0, kMarginLimit); }

// trunc() of a grid difference as an integer, held to +/-2^53.
std::int64_t TruncatedDifference(double value) {
  if (std::isnan(value)) return 0;
  const double limit = zuvo::trend::kQuantityLimit;
  return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

}  // namespace

double TrendGridValueAtY(const TrendGridLine* grid, int count, int y) {
  for (int i = 0; i + 1 < count; ++i) {
    const int top = grid[i].y1;
    const int bottom = grid[i + 1].y1;
    if (top <= y && y <= bottom) {
      const int dy = bottom - top;
      if (dy == 0) return grid[i + 1].value;
      const std::int64_t span = TruncatedDifference(static_cast<double>(grid[i].value) - grid[i + 1].value);
      return grid[i + 1].value + static_cast<double>(static_cast<std::int64_t>(bottom - y) * span / dy);
    }
  }
  return -1;
}

// ---- Free functions -----------------------------------------------------------------------------

std::uint32_t PriceScaleUnit(std::uint32_t priceDivisor, unsigned decimals) {
  int digits = 0;
  for (std::uint32_t d = priceDivisor / 10; d >= 1; d /= 10) ++digits;
  const int power = digits - static_cast<int>(std::min(decimals, 9u));
  std::uint32_t unit = 1;
  for (int i = 0; i < power; ++i) unit *= 10;
  return unit;
}

std::uint32_t PriceScaleUnit(const InstrumentRecord* instrument) {
  if (instrument == nullptr) return 1;
  return PriceScaleUnit(instrument->priceDivisor, instrument->decimals);
}

int BuildTrendPoints(int market, const TodayMinuteRecord* records, int count, TrendDayMinute* out) {
  if (count < 1 || records == nullptr || out == nullptr) return 0;
  const TMarketData* table = GetMarketTable(market);
  const int kind = table != nullptr ? table->record.kind : 0;
  const bool amountInThirdField = kind == 1 || kind == 6;
  for (int i = 0; i < count; ++i) out[i] = MinutePoint(records, i, amountInThirdField);
  return count;
}

// ---- Construction and loads ---------------------------------------------------------------------

_TickData::_TickData() = default;

_TickData::~_TickData() {
  GuardedFree(points_);
  GuardedFree(pricePath_);
  GuardedFree(volumeBars_);
  GuardedFree(averagePath_);
  GuardedFree(openInterestPath_);
}

bool _TickData::EnsurePointBuffer() {
  if (points_ != nullptr && GuardedSize(points_) >= kPointBufferBytes) return true;
  auto* fresh = static_cast<TrendDayMinute*>(GuardedAlloc(kPointBufferBytes));
  if (fresh == nullptr) return false;
  GuardedFree(points_);
  points_ = fresh;
  return true;
}

// All tables of a layout are allocated together or none is, so that a layout that runs out of
// memory leaves the day as it was.
bool _TickData::EnsurePathTables(bool futures) {
  TrendPlotPoint** tables[] = {&pricePath_, &volumeBars_, &averagePath_, &openInterestPath_};
  const int needed = futures ? 4 : 3;
  TrendPlotPoint* fresh[4] = {};
  for (int i = 0; i < needed; ++i) {
    if (*tables[i] != nullptr) continue;
    fresh[i] = static_cast<TrendPlotPoint*>(GuardedAlloc(kPathTableBytes));
    if (fresh[i] == nullptr) {
      for (TrendPlotPoint* table : fresh) GuardedFree(table);
      return false;
    }
  }
  for (int i = 0; i < needed; ++i)
    if (fresh[i] != nullptr) *tables[i] = fresh[i];
  return true;
}

void _TickData::TakeInstrument(const TrendInstrument& in) {
  decimals_ = in.decimals;
  priceDivisor_ = in.priceDivisor;
  scaleUnit_ = in.scaleUnit;
  slotCount_ = static_cast<std::uint32_t>(in.slotCount);
  market_ = in.market;
  category_ = in.category;
  marketKind_ = in.marketKind;
}

void _TickData::Invalidate() {
  laidOut_ = false;
  statsValid_ = false;
}

bool _TickData::LoadMinutes(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs) {
  if (!EnsurePointBuffer()) return false;
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  TakeInstrument(in);
  Invalidate();
  pointCount_ = 0;
  // A series longer than the day is damaged: its tail has no slot.
  if (records != nullptr && count > 0)
    pointCount_ = BuildTrendPoints(in.market, records, std::min(count, in.slotCount), points_);
  return true;
}

bool _TickData::LoadDayPoints(const TrendDayMinute* points, int count, const TrendViewAttrs& attrs) {
  if (!EnsurePointBuffer()) return false;
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  TakeInstrument(in);
  Invalidate();
  pointCount_ = 0;
  if (points != nullptr && count > 0) {
    pointCount_ = std::min(count, in.slotCount);
    for (int i = 0; i < pointCount_; ++i) {
      points_[i] = points[i];
      points_[i].volume = CleanQuantity(points_[i].volume);
      points_[i].amount = CleanQuantity(points_[i].amount);
    }
  }
  return true;
}

void _TickData::SetPointCount(int count) {
  const int capacity = points_ != nullptr ? kTrendMaxPoints : 0;
  pointCount_ = count < 0 ? -1 : std::min(count, capacity);
  Invalidate();
}

void _TickData::FillOpenInterestGaps() {
  for (int i = pointCount_ - 2; i >= 0; --i)
    if (!(points_[i].amount > 0)) points_[i].amount = points_[i + 1].amount;
  Invalidate();
}

// ---- Inputs ---------------------------------------------------------------------------------------

void _TickData::SetMargins(int left, int right, int vertical, int timeLabelWidth, int bottom) {
  marginLeft_ = ClampMargin(left);
  marginRight_ = ClampMargin(right);
  marginVertical_ = ClampMargin(vertical);
  timeLabelWidth_ = ClampMargin(timeLabelWidth);
  marginBottom_ = ClampMargin(bottom);
}

void _TickData::SetBounds(const RECT& outer) {
  outer_ = {ClampCoordinate(outer.left), ClampCoordinate(outer.top), ClampCoordinate(outer.right),
            ClampCoordinate(outer.bottom)};
}

void _TickData::SetScale(const TrendDayScale& scale) {
  scale_ = scale;
  scale_.volumeTop = CleanQuantity(scale.volumeTop);
  scale_.openInterestTop = CleanQuantity(scale.openInterestTop);
  scale_.openInterestBottom = CleanQuantity(scale.openInterestBottom);
}

void _TickData::SetDayPosition(int position) { dayPosition_ = position; }

void _TickData::SetDate(PackedTime date) {
  const PackedTime day = PackedDate(date);
  if (day != date_) laidOut_ = false;
  date_ = day;
}

void _TickData::SetHistory(bool history) { history_ = history; }

void _TickData::SetOwnOpenInterestRange(float maximum, float minimum) {
  ownOpenInterestMax_ = maximum;
  ownOpenInterestMin_ = minimum;
}

// ---- Statistics -----------------------------------------------------------------------------------

std::uint32_t _TickData::MaxPrice() const {
  std::uint32_t result = 0;
  for (int i = 0; i < pointCount_; ++i) result = std::max(result, points_[i].price);
  return result;
}

std::uint32_t _TickData::MinPrice() const {
  std::uint32_t result = 0;
  for (int i = 0; i < pointCount_; ++i)
    if (points_[i].price != 0 && (result == 0 || points_[i].price < result)) result = points_[i].price;
  return result;
}

float _TickData::MaxVolume() const {
  float result = 0;
  for (int i = 0; i < pointCount_; ++i) result = std::max(result, points_[i].volume);
  return result;
}

float _TickData::MaxOpenInterest() const {
  float result = 0;
  for (int i = 0; i < pointCount_; ++i) result = std::max(result, points_[i].amount);
  return result;
}

float _TickData::MinOpenInterest() const {
  float result = 0;
  for (int i = 0; i < pointCount_; ++i)
    if (points_[i].amount > 0 && (result == 0 || points_[i].amount < result)) result = points_[i].amount;
  return result;
}

TrendDayStats _TickData::CollectStats() {
  stats_ = TrendDayStats{};
  prefixStats_ = TrendDayStats{};
  for (int i = 0; i < pointCount_; ++i) {
    if (i == pointCount_ - 1) prefixStats_ = stats_;
    Accumulate(&stats_, points_[i]);
  }
  statsValid_ = true;
  return stats_;
}

// ---- Layout ---------------------------------------------------------------------------------------

void _TickData::ClearGeometry() {
  std::fill_n(priceGrid_, priceGridCount_, TrendGridLine{});
  std::fill_n(volumeGrid_, volumeGridCount_, TrendGridLine{});
  std::fill_n(timeLines_, timeLineCount_, TrendTimeLine{});
  std::fill_n(timeLabels_, timeLabelCount_, TrendTimeLabel{});
  priceGridCount_ = volumeGridCount_ = timeLineCount_ = timeLabelCount_ = 0;
  hasAverage_ = hasVolumeBars_ = hasOpenInterestPath_ = false;
}

bool _TickData::Layout(const TrendViewAttrs& attrs, float priceShare, int halfGridCount) {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  if (!EnsurePathTables(in.Futures())) return false;
  TakeInstrument(in);
  priceShare_ = CleanShare(priceShare);
  if (points_ != nullptr)
    std::snprintf(dayLabel_, sizeof dayLabel_, "%02d/%02d", PackedMonth(date_), PackedDay(date_));
  ClearGeometry();

  // Every point with a slot is plotted, unless no minute of the day has a price at all.
  const int previousPathEntries = usedPathEntries_;
  pathCount_ = std::clamp(pointCount_, 0, static_cast<int>(slotCount_));
  if (!std::any_of(points_, points_ + pathCount_, [](const TrendDayMinute& p) { return p.price != 0; }))
    pathCount_ = 0;

  const int left = outer_.left;
  const int top = outer_.top;
  const int right = outer_.right;
  const int bottom = outer_.bottom;
  const int v0 = marginVertical_;
  const int b0 = marginBottom_;
  int v = v0;
  int b = b0;
  const int split = SaturatePixel(top + static_cast<double>(bottom - top - 2 * v - b) * priceShare_ + 2 * v);
  pricePane_ = {left, top, right, split};
  volumePane_ = {left, split, right, bottom};
  auto priceHeight = [this] { return pricePane_.bottom - pricePane_.top; };
  auto volumeHeight = [this] { return volumePane_.bottom - volumePane_.top; };

  if (priceShare_ > 0.9f || (priceHeight() > 2 * v + 1 && volumeHeight() > v + b + 1)) {
    BuildPriceScaleAndTimeAxis(v, b, halfGridCount);
    BuildVolumeScale(v, b);
  } else {
    if (priceHeight() <= 2 * v + 1) {
      // The price pane is too low for its title band: it takes the whole day, or a minimal
      // band when the volume pane can spare it.
      pricePane_.bottom = volumeHeight() > 3 * v + b + 1 ? top + 3 * v + 1 : bottom;
      volumePane_.top = pricePane_.bottom;
      if (priceHeight() <= 2 * v + 1) v = 0;
      if (volumeHeight() <= v + b + 1) b = 0;
      BuildPriceScaleAndTimeAxis(v, b, halfGridCount);
      if (volumeHeight() > v0 + b0 + 1) v = v0;
      BuildVolumeScale(v, b);
    } else {
      // The volume pane is too low: it keeps a minimal band at the bottom.
      if (priceHeight() > 4 * v + 1) {
        volumePane_.top = bottom - (2 * v + b + 1);
      } else {
        volumePane_.top = bottom - (v + b + 1);
        b = 0;
      }
      pricePane_.bottom = volumePane_.top;
      if (priceHeight() <= 2 * v + 1) v = 0;
      BuildPriceScaleAndTimeAxis(v, b, halfGridCount);
      if (volumeHeight() <= v0 + b0 + 1) v = 0;
      BuildVolumeScale(v, b);
    }
    if (priceHeight() <= 2 * v0 + 1) titleAnchor_ = priceCaptionAnchor_ = {kHiddenAnchor, kHiddenAnchor};
    if (volumeHeight() <= v0 + b0 + 1) volumeCaptionAnchor_ = {kHiddenAnchor, kHiddenAnchor};
  }

  // Entries a longer earlier layout left behind are cleared; the others were all rewritten.
  for (TrendPlotPoint* table : {pricePath_, volumeBars_, averagePath_, openInterestPath_}) {
    if (table != nullptr && previousPathEntries > pathCount_)
      std::fill(table + pathCount_, table + previousPathEntries, TrendPlotPoint{});
  }
  usedPathEntries_ = pathCount_;
  laidOut_ = true;
  laidOutInstrument_ = attrs.instrument;
  return true;
}

void _TickData::BuildPriceScaleAndTimeAxis(int v, int b, int halfGridCount) {
  const RECT& pane = pricePane_;
  const int plotHeight = pane.bottom - pane.top - 2 * v;
  const int plotWidth = pane.right - pane.left - marginLeft_ - marginRight_;

  titleAnchor_ = {outer_.left + 2, outer_.top + 2};
  priceCaptionAnchor_ = {pane.left + marginLeft_ + 2, outer_.top + v + 4};
  topBorder_ = {pane.left - 1, pane.top + v, pane.right + 1, pane.top + v};
  separatorLine_ = {pane.left - 1, pane.bottom, pane.right + 1, pane.bottom};
  separatorY_ = priceShare_ > 0.9f ? kNoSeparator : pane.bottom;

  // The grid tables hold 59 lines at most: a larger half count is cut, and a stepped grid cut
  // that way would no longer reach the data, so it becomes proportional.
  int half = std::max(halfGridCount, 0);
  std::int64_t step = scale_.gridStep;
  if (half > kTrendMaxHalfGridCount) {
    half = kTrendMaxHalfGridCount;
    step = 0;
  }
  int n = 0;
  if (half > 0) {
    n = 2 * half + 1;
  } else {
    const int rows = std::min(std::max(plotHeight, 0) / 60, kTrendMaxHalfGridCount);
    n = rows == 0 ? 3 : 2 * rows + 1;
  }
  const int m = n / 2;
  const std::uint32_t unit = scaleUnit_;
  const double reference = scale_.reference;
  const std::int64_t referenceUnits = scale_.reference / unit;
  const double referenceReal = reference / unit;
  for (int i = 0; i < n; ++i) {
    TrendGridLine& line = priceGrid_[i];
    line.x1 = pane.left + marginLeft_;
    line.x2 = pane.right - marginRight_;
    line.y1 = line.y2 = SaturatePixel(pane.top + 2 * v + static_cast<std::int64_t>(plotHeight) * i / (n - 1));
    double value = 0;
    if (i == m) {
      line.relation = kGridReference;
      value = static_cast<double>(referenceUnits);
    } else if (i > m) {
      line.relation = kGridBelowReference;
      value = step > 0 ? static_cast<double>(referenceUnits - (i - m) * step)
                       : referenceReal - std::trunc((reference - scale_.priceBottom) * (i - m) / m / unit);
    } else {
      line.relation = kGridAboveReference;
      value = step > 0 ? referenceReal + static_cast<double>(step) * (m - i)
                       : (reference + std::trunc((static_cast<double>(scale_.priceTop) - reference) * (m - i) / m) +
                          unit * 5 / 10) / unit;
    }
    line.value = static_cast<float>(value);
    line.percent = referenceUnits != 0 ? static_cast<float>((value - referenceUnits) * 100 / referenceUnits) : 0;
    line.visible = 1;
  }
  priceGridCount_ = n;
  if (priceGrid_[1].y1 - priceGrid_[0].y1 < kLabelGap)
    for (int i = 0; i < n; ++i) priceGrid_[i].visible = 0;

  BuildTimeAxis(v, b, plotWidth);
  BuildPaths(plotWidth);
}

void _TickData::BuildTimeAxis(int v, int b, int plotWidth) {
  const int slots = static_cast<int>(slotCount_);
  if (slots < 2) return;
  const TMarketData* table = GetMarketTable(market_);
  const RECT& pane = pricePane_;
  const int left = pane.left + marginLeft_;
  const int labelY = volumePane_.bottom - b + 2;

  auto addMark = [&](int q, int xi) {
    if (timeLineCount_ >= kTrendTimeLines) return;
    const int x = SaturatePixel(static_cast<double>(xi) * plotWidth / (slots - 1) + left);
    TrendTimeLine& line = timeLines_[timeLineCount_];
    line.x1 = line.x2 = x;
    const bool outerEdge = timeLineCount_ == 0 && (dayPosition_ == kDayOnly || dayPosition_ == kDayFirst);
    line.y1 = outerEdge ? pane.top + v : pane.top + 2 * v;
    line.y2 = pane.bottom;
    line.clock = (q % 60) * 100 / 60 + (q / 60) * 100;
    line.visible = 1;
    if (timeLabelCount_ < kTrendTimeLabels && timeLabelCount_ == timeLineCount_) {
      TrendTimeLabel& label = timeLabels_[timeLabelCount_];
      int hour = q / 60;
      ShiftHourToZone(market_, category_, &hour);
      std::snprintf(label.text, sizeof label.text, "%02d:%02d", std::clamp(hour, 0, 99), q % 60);
      label.x = x - timeLabelWidth_ / 2;
      label.y = labelY;
      label.minute = q % 60;
      ++timeLabelCount_;
    }
    ++timeLineCount_;
  };

  // Slot j is the minute that starts at t(j); slot 0 is the opening. A line is drawn at every
  // half hour, at the first and at the last slot. The first minute after a session break
  // carries the clock of the break's start, so the break shows no gap of time.
  int previous = IndexToMinuteOfDay(table, 0, category_);
  int xi = 0;
  for (int j = 0; j < slots; ++j) {
    int q = IndexToMinuteOfDay(table, j, category_);
    if (j < pathCount_) {
      const int stamped = j == slots - 1 ? q + 1 : q;
      const int clock = previous + 1 < stamped ? previous + 1 : stamped;
      pricePath_[j].hour = clock / 60;
      pricePath_[j].minute = clock % 60;
      previous = q;
    }
    if (j != 0 && j != slots - 2) {
      ++q;
      xi = j == slots - 1 ? j : j + 1;
    }
    if (q % 30 == 0 || j == 0 || j == slots - 1) addMark(q, xi);
  }
  if (timeLineCount_ == 0) return;
  timeLines_[0].x1 -= 1;
  timeLines_[0].x2 -= 1;
  if (timeLabelCount_ > 0) timeLabels_[0].x -= 1;

  // Show every k-th label, with k the smallest step that leaves room for a label between them.
  int k = 1;
  for (bool crowded = true; crowded;) {
    crowded = false;
    for (int r = k; r < timeLineCount_; r += k) {
      if (timeLines_[r].x1 - timeLines_[r - k].x1 < timeLabelWidth_ + 5) {
        ++k;
        crowded = true;
        break;
      }
    }
  }
  if (k != 1 && k < timeLabelCount_ && timeLabels_[k].minute != timeLabels_[0].minute) ++k;
  for (int j = 0; j < timeLabelCount_; ++j) timeLabels_[j].visible = j % k == 0 ? 1 : 0;

  if (dayPosition_ == kDayOnly || dayPosition_ == kDayLast) timeLines_[timeLineCount_ - 1].y1 = pane.top + v;
}

int _TickData::PointX(int k, int plotWidth) const {
  const int left = pricePane_.left + marginLeft_;
  const std::int64_t offset = slotCount_ >= 2 ? static_cast<std::int64_t>(k) * plotWidth / (slotCount_ - 1) : 0;
  return std::min(SaturatePixel(left + offset), pricePane_.right - marginRight_ - 1);
}

int _TickData::PricePathY(std::uint32_t price) const {
  const std::uint64_t unit = scaleUnit_;
  return PriceToY(static_cast<double>((price + unit * 5 / 10) / unit));
}

void _TickData::SetAverage(int k, double sumPriceVolume, double sumVolume, float volume, std::uint32_t price) {
  TrendPlotPoint& entry = averagePath_[k];
  if (sumVolume == 0 || std::fabs(volume) < kNoVolume) {
    // A minute without trades keeps the average where it was (the first minute at its price).
    if (k == 0) {
      entry.y = PriceToY(static_cast<double>(price) / scaleUnit_);
      entry.price = static_cast<float>(price);
    } else {
      entry.y = averagePath_[k - 1].y;
      entry.price = averagePath_[k - 1].price;
    }
    return;
  }
  const double average = sumPriceVolume / sumVolume;
  entry.price = static_cast<float>(average);
  entry.y = PriceToY(average / scaleUnit_);
}

void _TickData::BuildPaths(int plotWidth) {
  prefixPriceVolume_ = prefixVolume_ = 0;
  prefixHasVolume_ = false;
  for (int k = 0; k < pathCount_; ++k) {
    const TrendDayMinute& point = points_[k];
    TrendPlotPoint& entry = pricePath_[k];
    entry.x = PointX(k, plotWidth);
    entry.y = PricePathY(point.price);
    entry.price = static_cast<float>(static_cast<double>(point.price) / priceDivisor_);
    entry.rawPrice = point.price;
    entry.volume = point.volume;
    entry.amount = point.amount;
  }
  double sumPriceVolume = 0;
  double sumVolume = 0;
  bool anyVolume = false;
  for (int k = 0; k < pathCount_; ++k) {
    if (k == pathCount_ - 1) {
      prefixPriceVolume_ = sumPriceVolume;
      prefixVolume_ = sumVolume;
      prefixHasVolume_ = anyVolume;
    }
    const TrendDayMinute& point = points_[k];
    sumPriceVolume += static_cast<double>(point.price) * point.volume;
    sumVolume += point.volume;
    if (sumVolume != 0 && std::fabs(point.volume) >= kNoVolume) anyVolume = true;
    SetAverage(k, sumPriceVolume, sumVolume, point.volume, point.price);
    averagePath_[k].x = pricePath_[k].x;
  }
  hasAverage_ = anyVolume;
}

void _TickData::BuildVolumeScale(int v, int b) {
  const RECT& pane = volumePane_;
  volumeCaptionAnchor_ = {pricePane_.left + marginLeft_ + 2, pane.top + 4};
  volumeVertical_ = v;
  volumeBottom_ = b;
  volumePlotHeight_ = pane.bottom - pane.top - v - b;
  // Above a share of 0.9 the chart has no volume pane to draw.
  if (volumePlotHeight_ <= 0 || priceShare_ > 0.9f) return;

  const int plot = volumePlotHeight_;
  const int n = std::max(2, 2 * std::min(plot / 60, kTrendMaxHalfGridCount));
  const double top = scale_.volumeTop;
  const bool futures = marketKind_ == 2;
  const double interestRange = static_cast<double>(scale_.openInterestTop) - scale_.openInterestBottom;
  for (int i = 0; i <= n; ++i) {
    TrendGridLine& line = volumeGrid_[i];
    line.x1 = pane.left + marginLeft_;
    line.x2 = pricePane_.right - marginRight_;
    line.y1 = line.y2 = SaturatePixel(pane.top + v + static_cast<std::int64_t>(plot) * i / n);
    line.value = top == 0 ? static_cast<float>(n - i) : static_cast<float>(top - i * (top / n));
    line.percent = static_cast<float>(100 - i * (100 / n));
    if (futures && i <= n / 2)
      line.openInterest = static_cast<float>((n / 2 - i) * interestRange / (n / 2) + scale_.openInterestBottom);
    if (i == n) {
      line.x1 = pricePane_.left;
      line.x2 = pricePane_.right;
    }
    line.visible = 1;
  }
  volumeGridCount_ = n + 1;
  if (volumeGrid_[1].y1 - volumeGrid_[0].y1 < kLabelGap)
    for (int i = 0; i <= n; ++i) volumeGrid_[i].visible = 0;

  if (pathCount_ == 0) return;
  hasVolumeBars_ = true;
  for (int k = 0; k < pathCount_; ++k) {
    volumeBars_[k].x = pricePath_[k].x;
    volumeBars_[k].y = VolumeBarY(points_[k].volume);
  }
  if (!futures || openInterestPath_ == nullptr) return;
  hasOpenInterestPath_ = true;
  for (int k = 0; k < pathCount_; ++k) {
    const int x = pricePath_[k].x;
    openInterestPath_[k].x = x >= pricePane_.right - marginRight_ ? pane.right - marginRight_ - 1 : x;
    openInterestPath_[k].y = OpenInterestToY(points_[k].amount);
  }
}

int _TickData::VolumeBarY(float volume) const {
  const double top = scale_.volumeTop;
  const int base = volumePane_.bottom - volumeBottom_;
  if (top == 0 || volumePlotHeight_ - 2 <= 0) return base;
  return SaturatePixel(base - static_cast<double>(volume) * (volumePlotHeight_ - 2) / top);
}

// ---- Conversions ----------------------------------------------------------------------------------

int _TickData::PriceToY(double value) const {
  const int n = priceGridCount_;
  if (n == 0) return pricePane_.bottom;
  for (int i = 0; i + 1 < n; ++i) {
    const double upper = priceGrid_[i].value;
    const double lower = priceGrid_[i + 1].value;
    if (value <= upper && value >= lower) {
      const int dy = priceGrid_[i + 1].y1 - priceGrid_[i].y1;
      const double dv = upper - lower;
      int g = dv == 0 ? 0 : SaturatePixel(dy * (value - lower) / dv);
      if (i == 0 && g == dy) g -= 1;
      if (i == n - 2 && g == 0) g = 2;
      return priceGrid_[i + 1].y1 - g;
    }
  }
  return priceGrid_[n - 1].y1 - 2;
}

int _TickData::OpenInterestToY(float value) const {
  const int n = volumeGridCount_;
  if (n == 0) return volumePane_.bottom - volumeBottom_;
  for (int i = 0; i + 1 < n; ++i) {
    const double upper = volumeGrid_[i].openInterest;
    const double lower = volumeGrid_[i + 1].openInterest;
    if (value <= upper && value >= lower) {
      const int dy = volumeGrid_[i + 1].y1 - volumeGrid_[i].y1;
      const double dv = upper - lower;
      int g = dv == 0 ? 0 : SaturatePixel(dy * (value - lower) / dv);
      if (i == 0 && g == dy) g -= 1;
      return volumeGrid_[i + 1].y1 - g;
    }
  }
  return volumeGrid_[n - 1].y1;
}

double _TickData::YToPrice(int y) const { return TrendGridValueAtY(priceGrid_, priceGridCount_, y); }

double _TickData::YToVolume(int y) const { return TrendGridValueAtY(volumeGrid_, volumeGridCount_, y); }

TrendSpan _TickData::VolumePlotRange() const {
  if (priceShare_ > 0.9f) return {-1, -1};
  return {volumePane_.top + volumeVertical_, volumePane_.bottom - volumeBottom_};
}

RECT _TickData::VolumePaneRect() const {
  return {volumePane_.left, volumePane_.top, volumePane_.right, volumePane_.bottom - volumeBottom_};
}

// ---- Live update ----------------------------------------------------------------------------------

bool _TickData::PrepareLastMinute(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                                  TrendDayMinute* point) const {
  if (!laidOut_ || points_ == nullptr || records == nullptr || count < 1) return false;
  if (attrs.instrument != laidOutInstrument_ || market_ != attrs.instrument.market) return false;
  const int n = std::min(count, static_cast<int>(slotCount_));
  if (n != pointCount_ || n != pathCount_) return false;
  const bool amountInThirdField = marketKind_ == 1 || marketKind_ == 6;
  *point = MinutePoint(records, n - 1, amountInThirdField);
  // Minutes without open interest before the last one were filled from the last one: a new
  // value there changes them too.
  if (!amountInThirdField && n >= 2 && !(CleanQuantity(records[n - 2].cumAmount) > 0) &&
      point->amount != points_[n - 1].amount)
    return false;
  return true;
}

bool _TickData::LastMinuteStats(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                                TrendDayStats* stats) const {
  TrendDayMinute point{};
  if (!statsValid_ || stats == nullptr || !PrepareLastMinute(records, count, attrs, &point)) return false;
  *stats = prefixStats_;
  Accumulate(stats, point);
  return true;
}

TrendUpdate _TickData::UpdateLastMinute(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs) {
  TrendUpdate update;
  update.result = TrendUpdateResult::kNeedsLayout;
  TrendDayMinute point{};
  if (!PrepareLastMinute(records, count, attrs, &point)) return update;
  if (point.price == 0 || point.price < scale_.priceBottom || point.price > scale_.priceTop) return update;
  if (hasVolumeBars_ && point.volume > scale_.volumeTop) return update;
  if (hasOpenInterestPath_ && (point.amount < scale_.openInterestBottom || point.amount > scale_.openInterestTop))
    return update;

  const int k = pointCount_ - 1;
  points_[k] = point;
  TrendPlotPoint& entry = pricePath_[k];
  entry.y = PricePathY(point.price);
  entry.price = static_cast<float>(static_cast<double>(point.price) / priceDivisor_);
  entry.rawPrice = point.price;
  entry.volume = point.volume;
  entry.amount = point.amount;
  const double sumPriceVolume = prefixPriceVolume_ + static_cast<double>(point.price) * point.volume;
  const double sumVolume = prefixVolume_ + point.volume;
  SetAverage(k, sumPriceVolume, sumVolume, point.volume, point.price);
  hasAverage_ = prefixHasVolume_ || (sumVolume != 0 && std::fabs(point.volume) >= kNoVolume);
  if (hasVolumeBars_) volumeBars_[k].y = VolumeBarY(point.volume);
  if (hasOpenInterestPath_) openInterestPath_[k].y = OpenInterestToY(point.amount);
  if (statsValid_) {
    stats_ = prefixStats_;
    Accumulate(&stats_, point);
  }

  update.result = TrendUpdateResult::kLastMinute;
  update.xLeft = pricePath_[std::max(k - 1, 0)].x;
  update.xRight = entry.x;
  return update;
}
