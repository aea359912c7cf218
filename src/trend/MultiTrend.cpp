#include "trend/MultiTrend.h"

#include "data/BarFiles.h"
#include "data/TradingDay.h"
#include "trend/EngineLimits.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using zuvo::trend::CleanShare;
using zuvo::trend::SaturatePixel;
using zuvo::trend::kMaxRawPrice;

namespace {

// The value rounded up to a whole multiple of `step` (a value already on one stays).
double RoundUpToMultiple(double value, double step) {
  const double product = step * std::floor(value / step);
  return value > product ? product + step : product;
}

}  // namespace

// ---- Grid helpers ---------------------------------------------------------------------------------

namespace zuvo::trend {

GridPlan ChooseGrid(std::int64_t halfRange, int g0, int f) {
  g0 = std::clamp(g0, 1, kTrendMaxHalfGridCount);
  f = std::clamp(f, 1, kTrendMaxHalfGridCount);
  const int g = std::max(g0, std::min(f, 7));
  if (halfRange <= g) return {g, 1};
  for (int c = g0; c <= f; ++c) {
    if (halfRange % c == 0) return {c, static_cast<int>(std::min<std::int64_t>(halfRange / c, INT32_MAX))};
  }
  return {0, 0};
}

int HalfCountFor35Pixels(int height) { return std::max(1, SaturatePixel(height * 0.5 / 35 + 0.5)); }

int HalfCountFor45Pixels(int height) { return std::max(1, SaturatePixel(height * 0.5 / 45 + 0.5)); }

}  // namespace zuvo::trend

// ---- The day list ---------------------------------------------------------------------------------

CMultiTrend::CMultiTrend() {
  days_.reserve(16);
  panels_.reserve(16);
}

CMultiTrend::~CMultiTrend() { Clear(); }

_TickData* CMultiTrend::Day(int index) const {
  return index >= 0 && index < DayCount() ? days_[static_cast<std::size_t>(index)] : nullptr;
}

TrendUpdate CMultiTrend::UpdateToday(const TodayMinuteRecord* records, int count, const TrendViewAttrs& attrs,
                                     bool wholeDay) {
  TrendUpdate update;
  if (!days_.empty() && days_.back()->IsHistory()) return update;

  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  // An instrument that has not traded today shows an empty day, and so does a clock that names
  // no day.
  const PackedTime date = LatestTradingDay(in.table, in.category);
  if (in.quote == nullptr || in.quote->last == 0 || date == 0) count = 0;

  if (days_.empty()) {
    auto* day = new (std::nothrow) _TickData();
    if (day == nullptr || !day->LoadMinutes(records, count, attrs)) {
      delete day;
      update.result = TrendUpdateResult::kOutOfMemory;
      return update;
    }
    day->SetDate(date);
    days_.push_back(day);
    laidOut_ = false;
    update.result = TrendUpdateResult::kNeedsLayout;
    return update;
  }

  _TickData* today = days_.back();
  const bool sameLayout = laidOut_ && attrs.instrument == laidOutInstrument_ &&
                          attrs.propertyFlags == laidOutFlags_ && date == today->Date() &&
                          std::all_of(days_.begin(), days_.end(), [](const _TickData* d) { return d->IsLaidOut(); });
  if (sameLayout && !wholeDay) {
    if (count == 0 && today->PointCount() == 0) return update;
    // Only the last minute may change without a layout, and only while a fresh layout would
    // find the same scale for every day.
    TrendDayStats stats;
    if (today->LastMinuteStats(records, count, attrs, &stats) && ComputeScale(attrs, &stats, nullptr) == scale_) {
      const TrendUpdate last = today->UpdateLastMinute(records, count, attrs);
      if (last.result == TrendUpdateResult::kLastMinute) return last;
    }
  }
  if (!today->LoadMinutes(records, count, attrs)) {
    update.result = TrendUpdateResult::kOutOfMemory;
    return update;
  }
  today->SetDate(date);
  laidOut_ = false;
  update.result = TrendUpdateResult::kNeedsLayout;
  return update;
}

bool CMultiTrend::AddHistoryDay(const TrendDayMinute* points, int count, const TrendViewAttrs& attrs) {
  if (DayCount() >= kMaxTrendDays) return false;
  auto* day = new (std::nothrow) _TickData();
  if (day == nullptr || !day->LoadDayPoints(points, count, attrs)) {
    delete day;
    return false;
  }
  day->SetHistory(true);
  days_.insert(days_.begin(), day);
  panels_.clear();
  laidOut_ = false;
  return true;
}

void CMultiTrend::Clear() {
  for (_TickData* day : days_) delete day;
  days_.clear();
  panels_.clear();
  laidOut_ = false;
}

void CMultiTrend::DropOldest() {
  if (days_.empty()) return;
  delete days_.front();
  days_.erase(days_.begin());
  panels_.clear();
  laidOut_ = false;
}

void CMultiTrend::KeepNewest() {
  if (days_.size() < 2) return;
  for (std::size_t i = 0; i + 1 < days_.size(); ++i) delete days_[i];
  days_.erase(days_.begin(), days_.end() - 1);
  panels_.clear();
  laidOut_ = false;
}

// ---- Layout ---------------------------------------------------------------------------------------

void CMultiTrend::SetBounds(const RECT& chart) {
  if (chart.left != chart_.left || chart.top != chart_.top || chart.right != chart_.right ||
      chart.bottom != chart_.bottom)
    laidOut_ = false;
  chart_ = chart;
}

void CMultiTrend::SetPriceShare(float share) {
  share = CleanShare(share);
  if (share != priceShare_) laidOut_ = false;
  priceShare_ = share;
}

bool CMultiTrend::LoadSingleDayBar(const TrendViewAttrs& attrs, ChartBar pair[2]) const {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  if (in.record == nullptr) return false;
  char code[sizeof in.record->code + 1] = {};
  std::memcpy(code, in.record->code, sizeof in.record->code);
  return LoadDayBar(in.market, code, days_.front()->Date(), pair) == 1;
}

bool CMultiTrend::Layout(const TrendViewAttrs& attrs, int left, int right, int vertical, int timeLabelWidth,
                         int bottom) {
  marginLeft_ = left;
  marginRight_ = right;
  marginVertical_ = vertical;
  timeLabelWidth_ = timeLabelWidth;
  marginBottom_ = bottom;

  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  const int n = DayCount();
  panels_.clear();
  const int l = chart_.left;
  const int t = chart_.top;
  const int r = chart_.right;
  const int b = chart_.bottom;
  const std::int64_t shared = static_cast<std::int64_t>(r) - l - left - right;   // the width the days share
  for (int a = 0; a < n; ++a) {
    _TickData* day = days_[static_cast<std::size_t>(a)];
    PriceBar panel{l + 1, t, r, b};
    if (n == 1) {
      day->SetDayPosition(kDayOnly);
      day->SetMargins(left, right, vertical, timeLabelWidth, bottom);
    } else if (a == 0) {
      day->SetDayPosition(kDayFirst);
      day->SetMargins(left, 0, vertical, timeLabelWidth, bottom);
      panel.right = SaturatePixel(l + left + shared / n);
    } else if (a == n - 1) {
      day->SetDayPosition(kDayLast);
      day->SetMargins(0, right, vertical, timeLabelWidth, bottom);
      panel.left = SaturatePixel(l + left + a * shared / n + 1);
      panel.right = SaturatePixel(l + left + right + (a + 1) * shared / n);
    } else {
      day->SetDayPosition(kDayMiddle);
      day->SetMargins(0, 0, vertical, timeLabelWidth, bottom);
      panel.left = SaturatePixel(l + left + a * shared / n + 1);
      panel.right = SaturatePixel(l + left + (a + 1) * shared / n);
    }
    panels_.push_back(panel);
    day->SetBounds({panel.left, panel.top, panel.right, panel.bottom});
    // Minutes without open interest take the next minute's; amounts are left alone.
    if (!in.AmountInThirdField()) day->FillOpenInterestGaps();
    const TrendDayStats stats = day->CollectStats();
    day->SetOwnOpenInterestRange(stats.maxOpenInterest, stats.minOpenInterest);
  }

  ChartBar pair[2] = {};
  const bool haveBar = SingleHistoryDay() && LoadSingleDayBar(attrs, pair);
  scale_ = ComputeScale(attrs, nullptr, haveBar ? pair : nullptr);

  bool complete = true;
  for (_TickData* day : days_) {
    day->SetScale(scale_.day);
    if (!day->Layout(attrs, priceShare_, scale_.halfCount)) complete = false;
  }
  // Several days show only their borders as time lines.
  for (_TickData* day : days_) {
    TrendTimeLine* lines = day->MutableTimeLines();
    const int count = day->TimeLineCount();
    for (int i = 0; i < count; ++i) lines[i].visible = n == 1 || i == 0 || i == count - 1 ? 1 : 0;
  }
  laidOut_ = complete;
  laidOutInstrument_ = attrs.instrument;
  laidOutFlags_ = attrs.propertyFlags;
  return complete;
}

CMultiTrend::Scale CMultiTrend::ComputeScale(const TrendViewAttrs& attrs, const TrendDayStats* newest,
                                             const ChartBar* dayBar) const {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  std::uint32_t bottom = 0;
  std::uint32_t top = 0;
  bool priceSeen = false;
  double volumeTop = 0;
  float interestBottom = 0;
  float interestTop = 0;
  bool interestSeen = false;
  for (std::size_t a = 0; a < days_.size(); ++a) {
    const TrendDayStats& stats = newest != nullptr && a + 1 == days_.size() ? *newest : days_[a]->Stats();
    if (stats.minPrice != 0 && (!priceSeen || stats.minPrice < bottom)) bottom = stats.minPrice;
    if (stats.maxPrice != 0 && (!priceSeen || stats.maxPrice > top)) top = stats.maxPrice;
    if (stats.maxPrice != 0) priceSeen = true;
    volumeTop = std::max<double>(volumeTop, stats.maxVolume);
    if (stats.minOpenInterest != 0 && (!interestSeen || stats.minOpenInterest < interestBottom))
      interestBottom = stats.minOpenInterest;
    if (stats.maxOpenInterest != 0 && (!interestSeen || stats.maxOpenInterest > interestTop))
      interestTop = stats.maxOpenInterest;
    if (stats.maxOpenInterest != 0) interestSeen = true;
  }

  // The day's extremes known elsewhere: the day bar of a recalled day, else today's quote.
  if (SingleHistoryDay()) {
    if (dayBar != nullptr) {
      if (dayBar[1].low < bottom) bottom = dayBar[1].low;
      if (dayBar[1].high > top) top = dayBar[1].high;
    }
  } else if (in.quote != nullptr) {
    if (in.quote->low != 0 && bottom != 0 && in.quote->low < bottom) bottom = in.quote->low;
    if (in.quote->high != 0 && top != 0 && in.quote->high > top) top = in.quote->high;
  }

  Scale scale;
  const std::int64_t unit = in.scaleUnit;
  const int chartHeight = chart_.bottom - chart_.top;
  const int pricePlot = SaturatePixel(static_cast<double>(chartHeight - 2 * marginVertical_ - marginBottom_) * priceShare_);
  const int f = zuvo::trend::HalfCountFor35Pixels(pricePlot);
  const int g0 = zuvo::trend::HalfCountFor45Pixels(pricePlot);
  zuvo::trend::GridPlan plan;
  if (bottom != 0 && top != 0) {
    const std::uint32_t reference = Reference(attrs, dayBar, &top, &bottom);
    const std::int64_t topUnits = (unit * 5 / 10 + top) / unit;     // rounded to the nearest unit
    const std::int64_t bottomUnits = bottom / unit;                  // truncated
    plan = zuvo::trend::ChooseGrid(reference / unit - bottomUnits, g0, f);
    // A range cut at zero reaches further above the reference than below it, where the half
    // range is measured: only a proportional grid still spans it.
    if (static_cast<std::int64_t>(top) - reference > static_cast<std::int64_t>(reference) - bottom) plan = {};
    top = static_cast<std::uint32_t>(std::min(topUnits * unit, kMaxRawPrice));
    bottom = static_cast<std::uint32_t>(bottomUnits * unit);
    scale.day.reference = reference;
  } else {
    scale.day.reference = Reference(attrs, dayBar, &top, &bottom);
  }
  scale.day.priceTop = top;
  scale.day.priceBottom = bottom;
  scale.day.gridStep = plan.step;
  scale.halfCount = plan.halfCount;

  // The volume grid has nv intervals; the volume top is a whole multiple of them.
  const int volumePlot = chartHeight - pricePlot - marginBottom_ - 3 * marginVertical_;
  const int nv = std::max(2, 2 * std::min(std::max(volumePlot, 0) / 60, kTrendMaxHalfGridCount));
  if (nv > volumeTop) {
    const bool hundreds = in.marketKind == 1 || in.marketKind == 4 || in.indexCategory;
    volumeTop = hundreds ? nv * 100.0 : nv;
  }
  scale.day.volumeTop = static_cast<float>(RoundUpToMultiple(volumeTop, nv));

  // Open interest fills the upper half of the volume grid, nv / 2 intervals; only futures draw it.
  if (in.Futures()) {
    const double half = nv / 2;
    double low = interestBottom;
    double high = interestTop;
    if (high == low) high += half;
    if (high - low < half) high += std::fabs(high - half);
    const double range = high - low;
    const double whole = half * std::floor(range / half);
    high = low + whole + (range > whole ? half : 0);
    scale.day.openInterestTop = static_cast<float>(high);
    scale.day.openInterestBottom = static_cast<float>(low);
  }
  return scale;
}

std::uint32_t CMultiTrend::ReferencePrice(const TrendViewAttrs& attrs) {
  ChartBar pair[2] = {};
  const bool haveBar = SingleHistoryDay() && LoadSingleDayBar(attrs, pair);
  std::uint32_t top = scale_.day.priceTop;
  std::uint32_t bottom = scale_.day.priceBottom;
  const std::uint32_t reference = Reference(attrs, haveBar ? pair : nullptr, &top, &bottom);
  scale_.day.priceTop = top;
  scale_.day.priceBottom = bottom;
  scale_.day.reference = reference;
  return reference;
}

std::uint32_t CMultiTrend::Reference(const TrendViewAttrs& attrs, const ChartBar* dayBar, std::uint32_t* topOut,
                                     std::uint32_t* bottomOut) const {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  const std::int64_t divisor = in.priceDivisor;
  const std::int64_t unit = in.scaleUnit;
  // Signed 64-bit throughout: a symmetric range around a low reference may reach below zero,
  // and there it is cut instead of wrapping.
  std::int64_t top = *topOut;
  std::int64_t bottom = *bottomOut;
  std::int64_t reference = 0;
  if (SingleHistoryDay()) {
    const _TickData* day = days_.front();
    if (dayBar != nullptr)
      reference = dayBar[0].close;
    else if (day->PointCount() > 0)
      reference = day->Points()[0].price;
    else
      reference = (top + bottom) / 2;
  } else {
    reference = in.quote != nullptr ? in.quote->prevClose : 0;
  }

  if (reference == 0 && top == 0 && bottom == 0)
    reference = 100 * divisor;     // a shown price of 100
  else if (reference == 0 || (attrs.propertyFlags & kPropertyCentreOnRange) != 0)
    reference = (top + bottom) / 2;
  if (unit != 1 && reference % unit >= unit * 5 / 10) reference += unit - reference % unit;
  if (top == 0 && bottom == 0) {
    top = static_cast<std::int64_t>(reference + reference * 0.1);
    bottom = static_cast<std::int64_t>(reference - reference * 0.1);
  }
  if (reference <= 0) {
    if (top != 0 && bottom != 0) {
      reference = (top + bottom) / 2;
    } else {
      top = 2 * divisor;
      bottom = 0;
      reference = divisor;
    }
  }

  if (reference == top && top == bottom) {
    top = static_cast<std::int64_t>(reference + reference * 0.1);
    bottom = static_cast<std::int64_t>(reference - reference * 0.1);
  } else if (reference >= top) {
    top = 2 * reference - bottom;
  } else if (reference <= bottom) {
    bottom = 2 * reference - top;
  } else {
    const std::int64_t half = std::max(top - reference, reference - bottom);
    top = reference + half;
    bottom = reference - half;
  }
  bottom = std::max<std::int64_t>(bottom, 0);
  if (reference > 0 && static_cast<double>(top - reference) / reference < 0.0001) {
    top = static_cast<std::int64_t>(reference + reference * 0.0001);
    bottom = static_cast<std::int64_t>(reference - reference * 0.0001);
  }
  *topOut = static_cast<std::uint32_t>(std::clamp<std::int64_t>(top, 0, kMaxRawPrice));
  *bottomOut = static_cast<std::uint32_t>(std::clamp<std::int64_t>(bottom, 0, kMaxRawPrice));
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(reference, 0, kMaxRawPrice));
}

// ---- Geometry and the crosshair -------------------------------------------------------------------

RECT CMultiTrend::PlotRect() const {
  return {chart_.left + marginLeft_, chart_.top + 2 * marginVertical_, chart_.right - marginRight_,
          chart_.bottom - marginBottom_};
}

bool CMultiTrend::HitTest(int x, int* dayIndex, int* point) const {
  const std::size_t count = std::min(panels_.size(), days_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (panels_[i].left > x || x > panels_[i].right) continue;
    // The first panel holding x decides.
    const _TickData* day = days_[i];
    const TrendPlotPoint* path = day->PricePath();
    const int n = day->PathCount();
    if (path == nullptr) return false;
    for (int j = 0; j + 1 < n; ++j) {
      if (x == path[j].x || (path[j].x < x && x <= path[j + 1].x)) {
        *dayIndex = static_cast<int>(i);
        *point = x == path[j].x ? j : j + 1;
        return true;
      }
    }
    if (n >= 1 && x == path[n - 1].x) {
      *dayIndex = static_cast<int>(i);
      *point = n - 1;
      return true;
    }
    return false;
  }
  return false;
}

void CMultiTrend::SetCursorAt(int x) {
  int day = 0;
  int point = 0;
  if (!HitTest(x, &day, &point)) return;
  cursorDay_ = day;
  cursorPoint_ = point;
  cursorX_ = x;
}

void CMultiTrend::SetCursor(int day, int point, int x) {
  cursorDay_ = day;
  cursorPoint_ = point;
  cursorX_ = x;
}

const TrendPlotPoint* CMultiTrend::PointAt(int x) const {
  int day = 0;
  int point = 0;
  if (!HitTest(x, &day, &point)) return nullptr;
  return &days_[static_cast<std::size_t>(day)]->PricePath()[point];
}

float CMultiTrend::AverageAt(int x) const {
  int day = 0;
  int point = 0;
  if (!HitTest(x, &day, &point)) return 0;
  const TrendPlotPoint* average = days_[static_cast<std::size_t>(day)]->AveragePath();
  return average != nullptr ? average[point].price : 0;
}

const TrendPlotPoint* CMultiTrend::NextPoint(int* x) {
  const int days = DayCount();
  if (cursorDay_ < 0 || cursorDay_ >= days) {
    if (x != nullptr) *x = cursorX_;
    return nullptr;
  }
  int day = cursorDay_;
  const int n = days_[static_cast<std::size_t>(day)]->PathCount();
  int point = std::min(cursorPoint_, n - 1);
  if (point + 1 < n) {
    point = std::max(point + 1, 0);
  } else {
    int later = day + 1;
    while (later < days && days_[static_cast<std::size_t>(later)]->PathCount() == 0) ++later;
    if (later < days) {
      day = later;
      point = 0;
    } else if (n == 0) {
      if (x != nullptr) *x = cursorX_;
      return nullptr;
    }
  }
  const TrendPlotPoint* reached = &days_[static_cast<std::size_t>(day)]->PricePath()[point];
  cursorDay_ = day;
  cursorPoint_ = point;
  cursorX_ = reached->x;
  if (x != nullptr) *x = reached->x;
  return reached;
}

const TrendPlotPoint* CMultiTrend::PrevPoint(int* x) {
  const int days = DayCount();
  if (days == 0 || cursorDay_ < 0 || cursorDay_ >= days) {
    if (x != nullptr) *x = cursorX_;
    return nullptr;
  }
  int day = cursorDay_;
  const int n = days_[static_cast<std::size_t>(day)]->PathCount();
  int point = std::clamp(cursorPoint_, 0, std::max(n - 1, 0));
  if (n > 0 && point > 0) {
    --point;
  } else {
    int earlier = day - 1;
    while (earlier >= 0 && days_[static_cast<std::size_t>(earlier)]->PathCount() == 0) --earlier;
    if (earlier >= 0) {
      day = earlier;
      point = days_[static_cast<std::size_t>(day)]->PathCount() - 1;
    } else if (n == 0) {
      if (x != nullptr) *x = cursorX_;
      return nullptr;
    }
  }
  const TrendPlotPoint* reached = &days_[static_cast<std::size_t>(day)]->PricePath()[point];
  cursorDay_ = day;
  cursorPoint_ = point;
  cursorX_ = reached->x;
  if (x != nullptr) *x = reached->x;
  return reached;
}

double CMultiTrend::PriceAtY(int y) const { return days_.empty() ? -1 : days_.front()->YToPrice(y); }

double CMultiTrend::VolumeAtY(int y) const { return days_.empty() ? -1 : days_.front()->YToVolume(y); }

float CMultiTrend::PriceShare() const { return days_.empty() ? 0.7f : days_.front()->PriceShare(); }

int CMultiTrend::SeparatorY() const { return days_.empty() ? 0 : days_.front()->SeparatorY(); }
