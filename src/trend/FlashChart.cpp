#include "trend/FlashChart.h"

#include "core/GuardedAlloc.h"
#include "trend/EngineLimits.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

using zuvo::trend::ClampCoordinate;
using zuvo::trend::CleanQuantity;
using zuvo::trend::CleanShare;
using zuvo::trend::SaturatePixel;
using zuvo::trend::WholeQuantity;
using zuvo::trend::kCoordinateLimit;
using zuvo::trend::kLabelGap;
using zuvo::trend::kMarginLimit;
using zuvo::trend::kMaxRawPrice;

namespace {

constexpr std::int64_t kMinTableEntries = 120;
// Trades per page are held below this, so that page arithmetic stays inside int.
constexpr std::int64_t kMaxTradesPerPage = 1 << 26;

// Moves the bottom of a range `amount` steps down; a bottom that would fall below zero stays at
// zero and the top rises by the rest, so the range keeps its width and its order.
void WidenBelow(std::int64_t* low, std::int64_t* high, std::int64_t amount) {
  *low -= amount;
  if (*low < 0) {
    *high -= *low;
    *low = 0;
  }
}

}  // namespace

_Tick::_Tick() = default;

_Tick::~_Tick() {
  GuardedFree(pricePath_);
  GuardedFree(volumeBars_);
  GuardedFree(openInterestPath_);
  GuardedFree(interest_);
}

bool _Tick::SetTrades(const TradeRecord* trades, int count, const TrendViewAttrs& attrs) {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  decimals_ = in.decimals;
  priceDivisor_ = in.priceDivisor;
  scaleUnit_ = in.scaleUnit;
  slotCount_ = static_cast<std::uint32_t>(in.slotCount);
  trades_ = trades != nullptr && count > 0 ? trades : nullptr;
  tradeCount_ = trades_ != nullptr ? count : 0;
  return true;
}

void _Tick::SetGeometry(const RECT& outer, int left, int right, int vertical, int bottom) {
  outer_ = {ClampCoordinate(outer.left), ClampCoordinate(outer.top), ClampCoordinate(outer.right),
            ClampCoordinate(outer.bottom)};
  marginLeft_ = std::clamp(left, 0, kMarginLimit);
  marginRight_ = std::clamp(right, 0, kMarginLimit);
  marginVertical_ = std::clamp(vertical, 0, kMarginLimit);
  marginBottom_ = std::clamp(bottom, 0, kMarginLimit);
}

void _Tick::SetPixelsPerTrade(float pixels) {
  if (!(pixels > 0))
    pixelsPerTrade_ = 0;
  else
    pixelsPerTrade_ = std::clamp(pixels, kMinPixelsPerTrade, kMaxPixelsPerTrade);
}

void _Tick::SetPriceShare(float share) { priceShare_ = CleanShare(share); }

// Every table of a build grows together or none does, so that a build that runs out of memory
// leaves the last geometry intact.
bool _Tick::EnsureTables(int entries, bool futures) {
  if (entries <= 0) return true;
  const std::int64_t wanted = std::max<std::int64_t>(static_cast<std::int64_t>(entries) * 133 / 100, kMinTableEntries);
  if (wanted > static_cast<std::int64_t>(UINT32_MAX / sizeof(TrendPlotPoint))) return false;
  bool failed = false;
  auto grow = [&](const void* table, std::size_t entrySize) -> void* {
    if (failed || (table != nullptr && GuardedSize(table) / entrySize >= static_cast<std::size_t>(entries)))
      return nullptr;
    void* fresh = GuardedAlloc(static_cast<std::uint32_t>(wanted * static_cast<std::int64_t>(entrySize)));
    if (fresh == nullptr) failed = true;
    return fresh;
  };
  auto* price = static_cast<TrendPlotPoint*>(grow(pricePath_, sizeof(TrendPlotPoint)));
  auto* volume = static_cast<TrendPlotPoint*>(grow(volumeBars_, sizeof(TrendPlotPoint)));
  auto* interestPath =
      futures ? static_cast<TrendPlotPoint*>(grow(openInterestPath_, sizeof(TrendPlotPoint))) : nullptr;
  auto* interest = static_cast<float*>(grow(interest_, sizeof(float)));
  if (failed) {
    GuardedFree(price);
    GuardedFree(volume);
    GuardedFree(interestPath);
    GuardedFree(interest);
    return false;
  }
  auto replace = [](auto** table, auto* fresh) {
    if (fresh == nullptr) return;
    GuardedFree(*table);
    *table = fresh;
  };
  replace(&pricePath_, price);
  replace(&volumeBars_, volume);
  replace(&openInterestPath_, interestPath);
  replace(&interest_, interest);
  return true;
}

// The open interest the trade at `end` carries once gaps are filled from later trades: its own
// when above 0, else the next trade's, and so on; the newest trade keeps its own.
float _Tick::FilledInterestAfter(int end) const {
  for (int j = end; j < tradeCount_; ++j) {
    const float value = CleanQuantity(trades_[j].openInterest);
    if (value > 0 || j == tradeCount_ - 1) return value;
  }
  return 0;
}

float _Tick::OpenInterestAt(int index) const {
  if (index < 0 || index >= tradeCount_) return 0;
  const int first = endVisible_ - visibleCount_;
  if (interest_ != nullptr && index >= first && index < endVisible_) return interest_[index - first];
  return CleanQuantity(trades_[index].openInterest);
}

bool _Tick::Build(const TrendViewAttrs& attrs) {
  const TrendInstrument in = ResolveTrendInstrument(attrs.instrument);
  const int left = outer_.left;
  const int top = outer_.top;
  const int right = outer_.right;
  const int bottom = outer_.bottom;

  // Trades per page, and the x distance between two trades. Pixels per trade of 0 spreads the
  // page of 50 trades over the plot.
  const double plotWidth = static_cast<double>(right) - left - marginLeft_ - marginRight_;
  std::int64_t perPage = kDefaultTradesPerPage;
  double tradeStep = std::max(plotWidth, 0.0) / kDefaultTradesPerPage;
  if (pixelsPerTrade_ > 0) {
    perPage = static_cast<std::int64_t>(std::clamp(plotWidth / pixelsPerTrade_, 0.0, double(kMaxTradesPerPage)));
    tradeStep = pixelsPerTrade_;
  }

  // The window. A window that holds 0.9 of a page (within one trade) is the followed one, or one
  // pulled back from the end of the day: it follows the newest trade again.
  const std::int64_t count = tradeCount_;
  std::int64_t first = firstVisible_;
  std::int64_t end = endVisible_;
  bool following = following_;
  const std::int64_t nineTenths = static_cast<std::int64_t>(0.9 * perPage);
  if (first >= 0 && end - first >= nineTenths - 1 && end - first <= nineTenths + 1) first = -1;
  if (first == -1)
    following = true;
  else if (count - first > perPage)
    following = false;
  const double shown = perPage * 0.9;
  if (first < 0) {
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(count - shown));
    end = count;
  } else {
    end = std::min(first + perPage, count);
  }
  if (shown > end - first) first = std::max<std::int64_t>(0, static_cast<std::int64_t>(end - shown));
  const int visible = static_cast<int>(std::max<std::int64_t>(end - first, 0));
  if (!EnsureTables(visible, in.Futures())) return false;

  firstVisible_ = static_cast<int>(first);
  endVisible_ = static_cast<int>(end);
  following_ = following;
  tradesPerPage_ = static_cast<int>(perPage);
  tradeStep_ = tradeStep;
  visibleCount_ = visible;
  decimals_ = in.decimals;
  priceDivisor_ = in.priceDivisor;
  scaleUnit_ = in.scaleUnit;

  std::fill_n(priceGrid_, priceGridCount_, TrendGridLine{});
  std::fill_n(volumeGrid_, volumeGridCount_, TrendGridLine{});
  priceGridCount_ = volumeGridCount_ = 0;
  hasVolumeBars_ = hasOpenInterestPath_ = false;
  referenceLine_ = {};
  highestPrice_ = lowestPrice_ = 0;
  highestVolume_ = highestInterest_ = lowestInterest_ = 0;

  // Open interest of the window with its gaps filled from later trades, in the engine's copy:
  // the series' records stay as they came for every other view.
  if (visible > 0) {
    float next = FilledInterestAfter(endVisible_);
    for (int i = endVisible_ - 1; i >= firstVisible_; --i) {
      const float own = CleanQuantity(trades_[i].openInterest);
      const float filled = own > 0 || i == tradeCount_ - 1 ? own : next;
      interest_[i - firstVisible_] = filled;
      next = filled;
    }
  }
  for (int i = firstVisible_; i < endVisible_; ++i) {
    const TradeRecord& trade = trades_[i];
    if (trade.price != 0 && (lowestPrice_ == 0 || trade.price < lowestPrice_)) lowestPrice_ = trade.price;
    highestPrice_ = std::max(highestPrice_, trade.price);
    highestVolume_ = std::max(highestVolume_, CleanQuantity(trade.volume));
    const float interest = interest_[i - firstVisible_];
    if (interest > 0 && (lowestInterest_ == 0 || interest < lowestInterest_)) lowestInterest_ = interest;
    highestInterest_ = std::max(highestInterest_, interest);
  }

  // Panes.
  const int v0 = marginVertical_;
  const int b0 = marginBottom_;
  int v = v0;
  int b = b0;
  const int split = SaturatePixel(top + static_cast<double>(bottom - top - 2 * v - b) * priceShare_ + 2 * v);
  pricePane_ = {left, top, right, split};
  volumePane_ = {left, split, right, bottom};
  separatorY_ = split;
  titleAnchor_ = {left + 2, top + 3};
  priceCaptionAnchor_ = {left + marginLeft_ + 3, top + v + 4};
  volumeCaptionAnchor_ = {left + marginLeft_ + 3, split + 4};
  topBorder_ = {left, top + v, right, top + v};
  const std::int64_t reference = in.quote != nullptr ? in.quote->prevClose : 0;
  const bool futures = in.Futures();

  if (priceShare_ > 0.9f) {
    pricePane_.bottom = bottom - b;
    separatorY_ = kNoSeparator;
    BuildPriceScale(v, tradeStep, reference);
    BuildVolumeScale(v, b, futures);
    return true;
  }
  const int priceRoom = 2 * v0 + 1;
  const int volumeRoom = b0 + v0 + 1;
  auto priceHeight = [this] { return pricePane_.bottom - pricePane_.top; };
  auto volumeHeight = [this] { return volumePane_.bottom - volumePane_.top; };
  if (priceHeight() > priceRoom && volumeHeight() > volumeRoom) {
    BuildPriceScale(v, tradeStep, reference);
    BuildVolumeScale(v, b, futures);
    return true;
  }
  if (priceHeight() <= priceRoom) {
    pricePane_.bottom = volumeHeight() > 3 * v + b + 1 ? top + 3 * v + 1 : top + 2 * v + 1;
    volumePane_.top = pricePane_.bottom;
    if (priceHeight() <= priceRoom) v = 0;
    if (volumeHeight() <= volumeRoom) b = 0;
    BuildPriceScale(v, tradeStep, reference);
    if (volumeHeight() > volumeRoom) v = v0;
    BuildVolumeScale(v, b, futures);
  } else {
    if (priceHeight() > 4 * v + 1) {
      volumePane_.top = bottom - b - 2 * v - 1;
    } else {
      volumePane_.top = bottom - volumeRoom;
      b = 0;
    }
    pricePane_.bottom = volumePane_.top;
    if (priceHeight() <= priceRoom) v = 0;
    BuildPriceScale(v, tradeStep, reference);
    if (volumeHeight() <= volumeRoom) v = 0;
    BuildVolumeScale(v, b, futures);
    if (priceHeight() > priceRoom) v = v0;
  }
  separatorY_ = pricePane_.bottom;
  titleAnchor_ = {left + 2, top + 3};
  priceCaptionAnchor_ = {pricePane_.left + marginLeft_ + 3, top + v + 4};
  volumeCaptionAnchor_ = {volumePane_.left + marginLeft_ + 3, volumePane_.top + 4};
  if (priceHeight() <= priceRoom) titleAnchor_ = priceCaptionAnchor_ = {kHiddenAnchor, kHiddenAnchor};
  if (volumeHeight() <= volumeRoom) volumeCaptionAnchor_ = {kHiddenAnchor, kHiddenAnchor};
  return true;
}

void _Tick::BuildPriceScale(int v, double tradeStep, std::int64_t reference) {
  const RECT& pane = pricePane_;
  const std::int64_t divisor = priceDivisor_;
  const std::int64_t unit = scaleUnit_;
  // Signed 64-bit throughout: without trades the range is the previous close +/- 2 shown units,
  // which must not wrap below zero for a previous close under 2 units.
  std::int64_t high = highestPrice_;
  std::int64_t low = lowestPrice_;
  if (high == 0 && low == 0) {
    high = reference + 2 * divisor;
    low = std::max<std::int64_t>(reference - 2 * divisor, 0);
  }
  if (reference <= 0) {
    if (high != 0 && low != 0) {
      reference = (high + low) / 2;
    } else {
      high = 2 * divisor;
      low = 0;
      reference = divisor;
    }
  }

  const int plotHeight = std::max(pane.bottom - pane.top - 2 * v, 0);
  int n = 2 * std::max(plotHeight / 60, 1) + 1;
  std::int64_t hi = high / unit;
  std::int64_t lo = low / unit;
  if (hi == lo) {
    hi += 1;
    WidenBelow(&lo, &hi, 1);
  }
  // Fewer lines than 1.2 per price step; hi - lo >= 1 here, so this ends.
  while (n > 1 && n >= (hi - lo) * 1.2) n = std::max(static_cast<int>(n * 0.8333), 1);
  if (n > hi - lo) {
    const std::int64_t d = hi - lo;
    hi = hi + n - d / 2;
    WidenBelow(&lo, &hi, n - (hi - lo) / 2);
  }
  n = std::clamp(n, kFlashMinPriceIntervals, kFlashMaxPriceIntervals);
  if (n > hi - lo) {
    if (hi - lo >= 4) {
      n = static_cast<int>(hi - lo);
    } else {
      const std::int64_t e = n - (hi - lo);
      hi += e / 2;
      WidenBelow(&lo, &hi, e / 2 + e % 2);
    }
  }
  std::int64_t r = (hi - lo) % n;
  if (r < n / 2 && n > 4) {
    n = 4;
    r = (hi - lo) % 4;
  }
  if (r != 0) {
    if (high / unit <= hi - r)
      hi -= r;
    else
      hi += n - r;
  }
  priceTop_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(hi * unit, 0, kMaxRawPrice));
  priceBottom_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(lo * unit, 0, kMaxRawPrice));

  const double referenceUnits = static_cast<double>(reference) / unit;
  const double range = static_cast<double>(priceTop_) - priceBottom_;
  for (int i = 0; i <= n; ++i) {
    TrendGridLine& line = priceGrid_[i];
    line.x1 = pane.left + marginLeft_;
    line.x2 = pane.right - marginRight_;
    line.y1 = line.y2 = SaturatePixel(pane.top + 2 * v + static_cast<std::int64_t>(plotHeight) * i / n);
    line.value = static_cast<float>(std::trunc((priceTop_ - range * i / n) / unit));
    line.relation = referenceUnits > line.value ? kGridBelowReference : kGridAboveReference;
    line.percent = reference != 0 ? static_cast<float>((line.value - referenceUnits) * 100 * unit / reference) : 0;
    line.visible = 1;
  }
  priceGridCount_ = n + 1;
  if (priceGrid_[1].y1 - priceGrid_[0].y1 < kLabelGap)
    for (int i = 0; i <= n; ++i) priceGrid_[i].visible = 0;

  for (int i = 0; i < n; ++i) {
    const double upper = priceGrid_[i].value;
    const double lower = priceGrid_[i + 1].value;
    if (upper >= referenceUnits && referenceUnits >= lower) {
      const int y1 = priceGrid_[i].y1;
      const int y2 = priceGrid_[i + 1].y1;
      const int offset = upper == lower ? 0 : SaturatePixel((y2 - y1) * (referenceUnits - lower) / (upper - lower));
      referenceLine_ = {priceGrid_[i].x1, y2 - offset, priceGrid_[i].x2, y2 - offset};
      break;
    }
  }

  const int x0 = pane.left + marginLeft_ + 1;
  for (int k = 0; k < visibleCount_; ++k) {
    pricePath_[k].x = SaturatePixel(static_cast<double>(static_cast<std::int64_t>(k * tradeStep)) + x0);
    pricePath_[k].y = PriceToY(static_cast<double>(trades_[firstVisible_ + k].price / static_cast<std::uint32_t>(unit)));
  }
}

void _Tick::BuildVolumeScale(int v, int b, bool futures) {
  const RECT& pane = volumePane_;
  volumeVertical_ = v;
  volumeBottom_ = b;
  const int plot = pane.bottom - pane.top - v - b;
  // Above a share of 0.9 the chart has no volume pane to draw.
  if (plot < 1 || priceShare_ > 0.9f) return;

  const int n = std::max(2, 2 * std::min(plot / 60, kTrendMaxHalfGridCount));
  // The highest volume rounded up to a whole multiple of the n intervals, as the minute trend
  // rounds it: a volume with a fraction, or one past what an integer holds, stays below the top.
  const double volumeTop = n * std::ceil(std::max<double>(highestVolume_, n) / n);
  highestVolume_ = static_cast<float>(std::min<double>(volumeTop, std::numeric_limits<float>::max()));
  const double step = volumeTop / n;

  const int m = n / 2;
  double interestHigh = highestInterest_;
  const double interestLow = lowestInterest_;
  if (interestHigh - interestLow < m) interestHigh += std::fabs(interestHigh - m) + 1;
  std::int64_t interestRange = WholeQuantity(interestHigh - interestLow);
  if (interestRange % m != 0) interestRange += m - interestRange % m;
  interestHigh = interestLow + static_cast<double>(interestRange);
  highestInterest_ = static_cast<float>(interestHigh);

  for (int i = 0; i <= n; ++i) {
    TrendGridLine& line = volumeGrid_[i];
    line.x1 = pane.left + marginLeft_;
    line.x2 = pane.right - marginRight_;
    line.y1 = line.y2 = SaturatePixel(pane.top + v + static_cast<std::int64_t>(plot) * i / n);
    line.percent = static_cast<float>(100 - (100 / n) * i);
    if (futures && i <= m)
      line.openInterest = static_cast<float>((m - i) * (interestHigh - interestLow) / m + interestLow);
    line.value = static_cast<float>(std::min<double>(volumeTop - step * i, std::numeric_limits<float>::max()));
    if (i == n) {
      line.x1 = pane.left;
      line.x2 = pane.right;
    }
    line.visible = 1;
  }
  volumeGridCount_ = n + 1;
  if (volumeGrid_[1].y1 - volumeGrid_[0].y1 < kLabelGap)
    for (int i = 0; i <= n; ++i) volumeGrid_[i].visible = 0;

  if (visibleCount_ == 0) return;
  const int base = pane.bottom - b;
  const double scale = plot - 2 < 1 ? 0 : static_cast<double>(plot - 2) / volumeTop;
  hasVolumeBars_ = true;
  // The painter does not clip: no bar may reach above the plot.
  const int plotTop = pane.top + v;
  for (int k = 0; k < visibleCount_; ++k) {
    volumeBars_[k].x = pricePath_[k].x;
    volumeBars_[k].y = std::max(plotTop, SaturatePixel(base - CleanQuantity(trades_[firstVisible_ + k].volume) * scale));
  }
  if (!futures || openInterestPath_ == nullptr) return;
  hasOpenInterestPath_ = true;
  for (int k = 0; k < visibleCount_; ++k) {
    openInterestPath_[k].x = pricePath_[k].x;
    openInterestPath_[k].y = interestHigh == interestLow ? base : OpenInterestToY(interest_[k]);
  }
}

// ---- Conversions ----------------------------------------------------------------------------------

int _Tick::PriceToY(double value) const {
  const int n = priceGridCount_;
  if (n == 0) return pricePane_.bottom;
  if (n >= 2) {
    if (value == static_cast<double>(priceTop_ / scaleUnit_)) return priceGrid_[0].y1 + 1;
    if (value == static_cast<double>(priceBottom_ / scaleUnit_)) return priceGrid_[n - 1].y1 - 2;
  }
  for (int i = 0; i + 1 < n; ++i) {
    const double upper = priceGrid_[i].value;
    const double lower = priceGrid_[i + 1].value;
    if (value <= upper && value >= lower) {
      const int dy = priceGrid_[i + 1].y1 - priceGrid_[i].y1;
      int e = upper == lower ? 0 : SaturatePixel(dy * (value - lower) / (upper - lower));
      if (e == 0 && i == n - 2) e = 2;
      if (i == 0 && e == dy) e -= 2;
      return priceGrid_[i + 1].y1 - e - 1;
    }
  }
  return priceGrid_[n - 1].y1 - 2;
}

int _Tick::OpenInterestToY(float value) const {
  const int n = volumeGridCount_;
  if (n == 0) return volumePane_.bottom - volumeBottom_;
  for (int i = 0; i + 1 < n; ++i) {
    const double upper = volumeGrid_[i].openInterest;
    const double lower = volumeGrid_[i + 1].openInterest;
    if (value <= upper && value >= lower) {
      const int dy = volumeGrid_[i + 1].y1 - volumeGrid_[i].y1;
      const double difference = std::trunc(static_cast<double>(value) - lower);
      int g = upper == lower ? 0 : SaturatePixel(dy * difference / (upper - lower));
      if (i == 0 && g == dy) g -= 1;
      return volumeGrid_[i + 1].y1 - g;
    }
  }
  return volumeGrid_[n - 1].y1;
}

double _Tick::YToPrice(int y, bool cursor) const {
  if (cursor) return cursorIndex_ >= 0 && cursorIndex_ < tradeCount_ ? trades_[cursorIndex_].price : 0;
  return TrendGridValueAtY(priceGrid_, priceGridCount_, y);
}

double _Tick::YToVolume(int y) const { return TrendGridValueAtY(volumeGrid_, volumeGridCount_, y); }

// ---- The crosshair --------------------------------------------------------------------------------

const TradeRecord* _Tick::SetCursorAt(int x) {
  const int n = visibleCount_;
  for (int k = 0; k < n; ++k) {
    const int here = pricePath_[k].x;
    int found = -1;
    if (x == here)
      found = k;
    else if (k + 1 < n && here < x && x <= pricePath_[k + 1].x)
      found = k + 1;
    if (found >= 0) {
      cursorIndex_ = firstVisible_ + found;
      cursorX_ = x;
      return &trades_[cursorIndex_];
    }
  }
  return nullptr;
}

const TradeRecord* _Tick::NextTrade(int* x, int* y) {
  if (visibleCount_ == 0) {
    if (x != nullptr) *x = cursorX_;
    if (y != nullptr) *y = cursorY_;
    return nullptr;
  }
  cursorIndex_ = std::clamp(cursorIndex_ + 1, firstVisible_, endVisible_ - 1);
  const TrendPlotPoint& point = pricePath_[cursorIndex_ - firstVisible_];
  cursorX_ = point.x;
  cursorY_ = point.y;
  if (x != nullptr) *x = point.x;
  if (y != nullptr) *y = point.y;
  return &trades_[cursorIndex_];
}

const TradeRecord* _Tick::PrevTrade(int* x, int* y) {
  if (visibleCount_ == 0) {
    if (x != nullptr) *x = cursorX_;
    if (y != nullptr) *y = cursorY_;
    return nullptr;
  }
  cursorIndex_ = std::clamp(cursorIndex_ - 1, firstVisible_, endVisible_ - 1);
  const TrendPlotPoint& point = pricePath_[cursorIndex_ - firstVisible_];
  cursorX_ = point.x;
  cursorY_ = point.y;
  if (x != nullptr) *x = point.x;
  if (y != nullptr) *y = point.y;
  return &trades_[cursorIndex_];
}

// ---- Geometry -------------------------------------------------------------------------------------

RECT _Tick::PlotRect() const {
  return {outer_.left + marginLeft_, outer_.top + 2 * marginVertical_, outer_.right - marginRight_,
          outer_.bottom - marginBottom_};
}

TrendPlotBounds _Tick::PlotBounds() const {
  return {outer_.left + marginLeft_, outer_.right - marginRight_, outer_.top + marginVertical_,
          outer_.bottom - marginBottom_};
}

RECT _Tick::VolumePlotRect() const {
  return {volumePane_.left + marginLeft_, volumePane_.top, volumePane_.right - marginRight_,
          volumePane_.bottom - volumeBottom_};
}

TrendSpan _Tick::VolumePlotRange() const {
  return {volumePane_.top + volumeVertical_, volumePane_.bottom - volumeBottom_};
}

RECT _Tick::TimeBandRect() const {
  return {volumePane_.left, volumePane_.bottom - volumeBottom_, volumePane_.right, volumePane_.bottom};
}
