// The trend view's crosshair, data window and mouse: what the pointer over the minute trend or
// the flash chart shows (data window, value and time tags, crosshair), which cursor it gets,
// and the drags of the pane splitters and of the flash chart's time band. The drawing itself
// is DynformPaint.cpp's; everything here decides what is drawn, where and when.
#include "trend/Dynform.h"

#include "core/CoreUtil.h"
#include "core/PackedTime.h"
#include "core/PriceChange.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/WinUser.h"
#include "shell/ViewTypes.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zuvo::trend {

namespace {

constexpr int kLevelColour = 19;
constexpr int kUpColour = 20;
constexpr int kDownColour = 18;
constexpr float kMinPriceShare = 0.1f;
constexpr float kMaxPriceShare = 0.9f;
constexpr const char* kDashes = "------";
constexpr int kWatchPageInset = 2;      // a label's gap to the data window's sides
constexpr int kWatchPageInkSlack = 1;   // a glyph's ink past its advance, kept off the right border

// Shown volumes of these are in hundreds: stock-like markets of kind 1, kind 4 and indexes.
bool VolumesInHundreds(const TrendInstrument& in) {
  return in.marketKind == 1 || in.marketKind == 4 || in.indexCategory;
}

bool AmountMarket(const TrendInstrument& in) { return in.marketKind == 1 || in.marketKind == 6; }

std::uint32_t VolumeDivisor(const TrendInstrument& in) {
  return in.record != nullptr && in.record->volumeDivisor != 0 ? in.record->volumeDivisor : 1;
}

std::uint32_t PreviousClose(const TrendInstrument& in) { return in.quote != nullptr ? in.quote->prevClose : 0; }

// Up, down or level against a reference, as PriceColorIndex, for values that may be negative
// or fractional.
int ColourAgainst(double value, double reference) {
  // A reference of 0 is a previous close not known yet: nothing rose or fell against it.
  if (value == 0 || value == reference || reference == 0) return kLevelColour;
  return value > reference ? kUpColour : kDownColour;
}

int ColourOfSign(double change) {
  if (change == 0) return kLevelColour;
  return change > 0 ? kUpColour : kDownColour;
}

// "%-8.<d>f" of a value: the data window's price format.
std::string DataWindowPrice(double value, unsigned decimals) {
  char format[16];
  std::snprintf(format, sizeof format, "%%-8.%uf", decimals);
  char text[64];
  std::snprintf(text, sizeof text, format, PrintableNumber(value, static_cast<int>(std::min(decimals, 20u))));
  return text;
}

std::string WholeNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%-.0f", PrintableWhole(value));
  return text;
}

void SetLabel(TLabel* label, const std::string& text, int colourSlot) {
  if (label == nullptr) return;
  label->SetCaption(text);
  label->Font()->SetColor(static_cast<TColor>(ColorTable[colourSlot]));
}

void SetLabelCaption(TLabel* label, const char* text) {
  if (label != nullptr) label->SetCaption(text);
}

int BottomOf(const TLabel* label) { return label != nullptr ? label->Top() + label->Height() : 0; }

// Minute clocks of a day's last slot may read 24:00: that is 00:00 of the next day.
PackedTime MinuteTime(PackedTime date, int hour, int minute) {
  PackedTime day = PackedDate(date);
  if (hour >= 24) {
    day = DayAfter(day);
    hour -= 24;
  }
  return MakePackedTime(PackedYear(day), PackedMonth(day), PackedDay(day), std::max(hour, 0),
                        std::clamp(minute, 0, 59));
}

// "%02d/%02d %02d:%02d" (month, day, hour, minute) of a time already moved into the zone.
std::string TimeTagText(PackedTime time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", PackedMonth(time), PackedDay(time), PackedHour(time),
                PackedMinute(time));
  return text;
}

// "%6.<d>f" of a price-scale value in shown units.
std::string PriceTagText(double scaleValue, std::uint32_t unit, std::uint32_t divisor, unsigned decimals) {
  const double price = std::max(scaleValue, 0.0) * unit / (divisor != 0 ? divisor : 1);
  char format[16];
  std::snprintf(format, sizeof format, "%%6.%uf", decimals);
  char text[64];
  std::snprintf(text, sizeof text, format, price);
  return text;
}

// "%d" of a volume at a height; empty outside the volume grid. Whole lots are taken in 64 bits:
// an index's volume can pass what an int holds.
std::string VolumeTagText(double volume, bool inHundreds) {
  if (!(volume >= 0)) return {};
  long long lots = volume < 9.0e18 ? static_cast<long long>(volume) : 9000000000000000000LL;
  if (inHundreds) lots /= 100;
  char text[32];
  std::snprintf(text, sizeof text, "%lld", lots);
  return text;
}

// The pointer lies in a plot when strictly right of its left edge, not beyond its right edge
// and between its top and bottom.
bool InsidePlot(const RECT& plot, int x, int y) {
  return x > plot.left && x <= plot.right && y >= plot.top && y <= plot.bottom;
}

bool StrictlyInside(const RECT& rect, int x, int y) {
  return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

// A splitter exists only where the chart has a volume pane: the engines give 0 (no days),
// -1 (never built) or a negative mark for a chart without one, and a press at the very top of
// the view must not grab those.
bool NearSplitter(int y, int splitterY) { return splitterY > 0 && std::abs(y - splitterY) < kSplitterGrip; }

// The share of the plot height above y, held to the range a drag may give.
float ShareAt(const RECT& plot, int y, float current) {
  const int height = plot.bottom - plot.top;
  if (height <= 0) return current;
  const float share = static_cast<float>(y - plot.top) / static_cast<float>(height);
  return std::clamp(share, kMinPriceShare, kMaxPriceShare);
}

}  // namespace

// ---- Mode tests -----------------------------------------------------------------------------

bool TDynForm::PageShown() const { return (attr.modeFlags & (kChartModeTradeList | kChartModePriceSpread)) != 0; }

bool TDynForm::FlashShown() const { return !PageShown() && (attr.modeFlags & kChartModeFlash) != 0; }

bool TDynForm::MinuteShown() const {
  return (attr.modeFlags & (kChartModeTradeList | kChartModePriceSpread | kChartModeFlash)) == 0;
}

// ---- Requests to the pointer graphics -------------------------------------------------------

void TDynForm::RequestPointer(bool crosshair, int x, int y, const std::string& valueText,
                              const std::string& timeText, int rightEdge, int timeY) {
  if (pointerProbe) {
    PointerRequest request;
    request.kind = crosshair ? PointerRequest::Kind::kCrosshair : PointerRequest::Kind::kTags;
    request.x = x;
    request.y = y;
    request.valueText = valueText;
    request.timeText = timeText;
    request.rightEdge = rightEdge;
    request.timeY = timeY;
    pointerProbe(request);
  }
  if (crosshair)
    DrawCrosshairAndTags(x, y, valueText.c_str(), timeText.c_str(), rightEdge, timeY);
  else
    DrawPointerTags(x, y, valueText.c_str(), timeText.c_str(), rightEdge, timeY);
}

void TDynForm::RequestSplitterLine(int x1, int x2, int y) {
  const int oldY = splitterLineY;
  if (pointerProbe) {
    PointerRequest request;
    request.kind = PointerRequest::Kind::kSplitterLine;
    request.x = x1;
    request.y = y;
    request.lineRight = x2;
    request.oldY = oldY;
    pointerProbe(request);
  }
  DrawSplitterLine(x1, y, x2, y, x1, oldY, x2, oldY);
}

void TDynForm::RequestErase() {
  if (pointerProbe) {
    PointerRequest request;
    request.kind = PointerRequest::Kind::kErase;
    pointerProbe(request);
  }
  EraseCrosshair();
}

// The shape shows from the next set-cursor message, as the window procedure answers it.
void TDynForm::SetCursorChoice(int choice) { cursorChoice = choice; }

// ---- The data window ------------------------------------------------------------------------

// The date of the day holding the point (the cursor's day for a point that is none of the
// days' own) with the point's clock.
PackedTime TDynForm::PointTime(const TrendPlotPoint& point) const {
  const _TickData* owner = multiTrend.Day(multiTrend.CursorDay());
  for (int i = 0; i < multiTrend.DayCount(); ++i) {
    const _TickData* day = multiTrend.Day(i);
    const TrendPlotPoint* path = day->PricePath();
    if (path != nullptr && &point >= path && &point < path + day->PathCount()) {
      owner = day;
      break;
    }
  }
  return MinuteTime(owner != nullptr ? owner->Date() : 0, point.hour, point.minute);
}

float TDynForm::AverageOf(const TrendPlotPoint& point) const {
  for (int i = 0; i < multiTrend.DayCount(); ++i) {
    const _TickData* day = multiTrend.Day(i);
    const TrendPlotPoint* path = day->PricePath();
    const TrendPlotPoint* average = day->AveragePath();
    if (path != nullptr && &point >= path && &point < path + day->PathCount())
      return average != nullptr ? average[&point - path].price : 0;
  }
  return multiTrend.AverageAt(point.x);
}

void TDynForm::PrepareWatchPage(bool minute) {
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  const bool amount = AmountMarket(in);
  if (minute) {
    SetLabelCaption(Label5, "均价");
    SetLabelCaption(Label11, amount ? "金额" : "持仓");
    if (WatchPage != nullptr && Label12 != nullptr) WatchPage->SetHeight(BottomOf(Label12) + 2);
  } else {
    SetLabelCaption(Label5, amount ? "金额" : "持仓");
    if (WatchPage != nullptr && Label10 != nullptr) WatchPage->SetHeight(BottomOf(Label10) + 2);
  }
  const TColor text = static_cast<TColor>(ColorTable[kColor31]);
  for (TLabel* label : {Label6, Label13, Label7, Label8, Label17, Label10})
    if (label != nullptr) label->Font()->SetColor(text);
  for (TLabel* label : {Label9, Label12})
    if (label != nullptr) label->Font()->SetColor(static_cast<TColor>(ColorTable[kColor33]));
}

void TDynForm::DashWatchPage() {
  for (TLabel* label : {Label6, Label7, Label8, Label17, Label9, Label10, Label12})
    if (label != nullptr) label->SetCaption(kDashes);
  if (Label13 != nullptr) Label13->SetCaption("");
}

void TDynForm::FitWatchPage(int pointerX) {
  if (WatchPage == nullptr) return;
  int widest = 0;
  for (int i = 0; i < WatchPage->ControlCount(); ++i)
    widest = std::max(widest, zuvo::chart::CaptionWidth(dynamic_cast<TLabel*>(WatchPage->Controls(i))));
  // Each label starts kWatchPageInset inside the window (its border and a clear pixel); at the
  // right the widest text keeps the same clear pixel before the border, plus the pixel a
  // glyph's ink may take beyond its advance, so that its last digit never touches the border.
  const int chartWidth = static_cast<int>(viewRect.right - viewRect.left);
  const int width =
      std::max(kWatchPageWidth, std::min(widest + kWatchPageInset * 2 + kWatchPageInkSlack, chartWidth - 2));
  if (width != WatchPage->Width()) WatchPage->SetWidth(width);
  int left = static_cast<int>(viewRect.left) + 1;
  const int right = static_cast<int>(viewRect.right) - 1 - width;
  if (pointerX >= 0 && pointerX <= left + width && right > left + width) left = right;
  if (left != WatchPage->Left()) WatchPage->SetLeft(left);
  // Under the title rows: the title's name and code and the cell's buttons over the chart's top
  // right corner stay visible.
  const RECT plot = FlashShown() ? flash.PlotRect() : multiTrend.PlotRect();
  const int top = std::max(static_cast<int>(plot.top) + 1, static_cast<int>(viewRect.top) + kTitleBand * 2 + 1);
  if (top != WatchPage->Top()) WatchPage->SetTop(top);
}

// The rows both forms share: date and time (in the market's zone), price, change, change
// percent and volume.
void TDynForm::FillWatchPageRows(PackedTime time, std::uint32_t price, float volume) {
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  ShiftTimeToZone(in.market, in.category, &time);
  char text[32];
  std::snprintf(text, sizeof text, "%d%02d%02d", PackedYear(time), PackedMonth(time), PackedDay(time));
  if (Label6 != nullptr) Label6->SetCaption(text);
  std::snprintf(text, sizeof text, "%02d:%02d", PackedHour(time), PackedMinute(time));
  if (Label13 != nullptr) Label13->SetCaption(text);

  const std::uint32_t previousClose = PreviousClose(in);
  const double divisor = in.priceDivisor;
  SetLabel(Label7, DataWindowPrice(price / divisor, in.decimals), CloseColorIndex(price, previousClose));
  // The change and its percent need a known previous close (a start on cached quotes has none yet).
  double change = 0;
  double percent = 0;
  if (zuvo::core::PriceChange(price, previousClose, &change) &&
      zuvo::core::PriceChangePercent(price, previousClose, &percent)) {
    SetLabel(Label8, DataWindowPrice(change / divisor, in.decimals), ColourOfSign(change));
    std::snprintf(text, sizeof text, "%+.2f%%", PrintableNumber(percent, 2));
    SetLabel(Label17, text, ColourOfSign(change));
  } else {
    SetLabel(Label8, kDashes, kLevelColour);
    SetLabel(Label17, kDashes, kLevelColour);
  }
  SetLabel(Label9, WholeNumber(CleanQuantity(volume) / static_cast<double>(VolumeDivisor(in))), kColor33);
}

void TDynForm::FillWatchPageMinute(const TrendPlotPoint* point) {
  PrepareWatchPage(true);
  if (point == nullptr) {
    DashWatchPage();
    return;
  }
  FillWatchPageRows(PointTime(*point), point->rawPrice, point->volume);

  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  const std::uint32_t previousClose = PreviousClose(in);
  const double average = AverageOf(*point);
  SetLabel(Label10, DataWindowPrice(average / in.priceDivisor, in.decimals), ColourAgainst(average, previousClose));
  std::string third;
  if (in.marketKind == 4) {
    third = "0";
  } else if (AmountMarket(in)) {
    // The minute record carries the minute's own amount: an index's level is no price, and a
    // share's minute trades at more prices than its last one. Shown in 万 and 亿 as the K-line's
    // data window shows amounts.
    third = zuvo::chart::DataWindowAmount(CleanQuantity(point->amount));
  } else if (in.marketKind == 3) {
    // Kind 3 keeps no amount in its minutes: reckoned from the volume at the minute's price.
    third = WholeNumber(CleanQuantity(point->volume) / static_cast<double>(VolumeDivisor(in)) * point->rawPrice /
                        in.priceDivisor * 100);
  } else {
    third = WholeNumber(CleanQuantity(point->amount));
  }
  SetLabel(Label12, third, kColor33);
}

void TDynForm::FillWatchPageTrade(const TradeRecord* trade, int index) {
  PrepareWatchPage(false);
  if (trade == nullptr) {
    DashWatchPage();
    return;
  }
  FillWatchPageRows(trade->time, trade->price, trade->volume);
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  const int kind = in.marketKind;
  if (kind == 1 || kind == 3 || kind == 4 || kind == 6) {
    SetLabel(Label10, kDashes, kColor31);
  } else {
    // The engine's open interest has the gaps of the visible trades filled from later ones.
    const float interest = index >= 0 && index < flash.TradeCount() ? flash.OpenInterestAt(index)
                                                                     : CleanQuantity(trade->openInterest);
    SetLabel(Label10, WholeNumber(interest), kColor31);
  }
}

// ---- Crosshair handlers ---------------------------------------------------------------------

void TDynForm::MinuteCrosshair(int x, int y, const TrendPlotPoint* point) {
  if (WatchPage != nullptr) {
    if (crosshairOn) {
      FillWatchPageMinute(point);
      FitWatchPage(x);
    }
    WatchPage->SetVisible(crosshairOn);
  }

  const RECT plot = multiTrend.PlotRect();
  const _TickData* oldest = multiTrend.Day(0);
  if (oldest != nullptr && InsidePlot(plot, x, y)) {
    const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
    std::string valueText;
    if (y < oldest->VolumePaneRect().top && point != nullptr && y == point->y)
      // On the minute's price (where keys and the cell's arrows put it) the tag reads that price
      // itself, not the height's nearby value.
      valueText = PriceTagText(point->rawPrice, 1, oldest->PriceDivisor(), oldest->Decimals());
    else if (y < oldest->VolumePaneRect().top)
      valueText = PriceTagText(multiTrend.PriceAtY(y), oldest->ScaleUnit(), oldest->PriceDivisor(), oldest->Decimals());
    else
      valueText = VolumeTagText(multiTrend.VolumeAtY(y), VolumesInHundreds(in));
    std::string timeText;
    if (point != nullptr) {
      PackedTime time = PointTime(*point);
      ShiftTimeToZone(in.market, in.category, &time);
      timeText = TimeTagText(time);
    }
    RequestPointer(crosshairOn, x, y, valueText, timeText, multiTrend.Bounds().right, plot.bottom);
  }

  const bool dragging = multiTrend.IsDragging();
  SetCursorChoice(dragging || NearSplitter(y, multiTrend.SeparatorY()) ? 1 : 0);

  if (dragging) {
    // With the crosshair on its horizontal line already marks y over the plot: the splitter
    // line then only shows over the axis margins beside it.
    if (crosshairOn) {
      RequestSplitterLine(viewRect.left, plot.left, y);
      RequestSplitterLine(plot.right, viewRect.right, y);
    } else {
      RequestSplitterLine(viewRect.left, viewRect.right, y);
    }
    splitterDrawn = true;
    splitterLineY = y;
  }
}

void TDynForm::FlashCrosshair(int x, int y, const TradeRecord* trade, bool keyDriven) {
  const int index = trade != nullptr && flash.Trades() != nullptr ? static_cast<int>(trade - flash.Trades()) : -1;
  if (WatchPage != nullptr) {
    if (crosshairOn) {
      FillWatchPageTrade(trade, index);
      FitWatchPage(x);
    }
    WatchPage->SetVisible(crosshairOn);
  }

  const RECT plot = flash.PlotRect();
  if (InsidePlot(plot, x, y)) {
    const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
    std::string valueText;
    if (y < flash.VolumePlotRect().top) {
      // Key-driven, the engine answers with the crosshair trade's raw price.
      const std::uint32_t unit = keyDriven ? 1 : flash.ScaleUnit();
      valueText = PriceTagText(flash.YToPrice(y, keyDriven), unit, flash.PriceDivisor(), flash.Decimals());
    } else {
      // The volume axis shows these markets' volumes in hundreds; the tag must agree with it.
      valueText = VolumeTagText(flash.YToVolume(y), VolumesInHundreds(in));
    }
    std::string timeText;
    if (trade != nullptr) {
      PackedTime time = trade->time;
      ShiftTimeToZone(in.market, in.category, &time);
      timeText = TimeTagText(time);
    }
    RequestPointer(crosshairOn, x, y, valueText, timeText, flash.Bounds().right, plot.bottom);
  }

  int choice = flash.IsSplitterDragging() || NearSplitter(y, flash.SeparatorY()) ? 1 : 0;
  if (flash.IsSideDragging() || StrictlyInside(flash.TimeBandRect(), x, y)) choice = 2;
  SetCursorChoice(choice);

  if (flash.IsSplitterDragging()) {
    RequestSplitterLine(viewRect.left, viewRect.right, y);
    splitterDrawn = true;
    splitterLineY = y;
  }

  if (flash.IsSideDragging()) {
    // Pixels per trade 0 spreads the page over the plot: the step is then the plot's share.
    double step = flash.PixelsPerTrade();
    if (!(step > 0) && flash.TradesPerPage() > 0)
      step = static_cast<double>(plot.right - plot.left) / flash.TradesPerPage();
    if (step > 0) {
      const double trades = std::trunc((flash.DragX() - x) / step);
      if (trades != 0 && std::isfinite(trades)) {
        const int count = flash.TradeCount();
        const int first = flash.FirstVisible() >= 0 ? flash.FirstVisible()
                                                    : std::max(0, flash.EndVisible() - flash.VisibleCount());
        const double wanted = std::clamp(first + trades, 0.0, static_cast<double>(std::max(count - 1, 0)));
        flash.SetFirstVisible(static_cast<int>(wanted));
        flash.SetDragX(x);
        RepaintChart(false);
      }
    }
  }
}

const TrendPlotPoint* TDynForm::KeyPlacedPoint(int x) {
  const _TickData* day = multiTrend.Day(multiTrend.CursorDay());
  const int k = multiTrend.CursorPoint();
  if (day != nullptr && day->PricePath() != nullptr && k >= 0 && k < day->PathCount() && day->PricePath()[k].x == x)
    return &day->PricePath()[k];
  const TrendPlotPoint* point = multiTrend.PointAt(x);
  if (point == nullptr || point->x != x) return nullptr;
  multiTrend.SetCursorAt(x);
  return point;
}

// ---- Mouse ----------------------------------------------------------------------------------

void TDynForm::FormMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  TMultiViewChild::Activate();
  if (button == mbLeft) {
    if (MinuteShown() && NearSplitter(y, multiTrend.SeparatorY())) multiTrend.SetDragging(true);
    if (FlashShown() && NearSplitter(y, flash.SeparatorY())) flash.SetSplitterDragging(true);
  }
  if (FlashShown() && StrictlyInside(flash.TimeBandRect(), x, y)) {
    flash.SetSideDragging(true);
    flash.SetDragX(x);
  }
}

void TDynForm::FormMouseMove(TObject*, TShiftState, int x, int y) {
  if (!hoverTracking && HandleAllocated()) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, Handle(), HOVER_DEFAULT};
    TrackMouseEvent(&track);
    hoverTracking = true;
  }
  // The view moved the pointer itself (a key walked the crosshair): the move that follows is
  // its own echo.
  if (ignoreNextMove) {
    ignoreNextMove = false;
    return;
  }
  const bool atKeyPoint = x == keyPlacedAt.x && y == keyPlacedAt.y;
  if (!atKeyPoint) keyPlacedAt = POINT{-1, -1};
  if (PageShown()) return;
  if (FlashShown()) {
    const TradeRecord* trade = FlashTradeAtPointer(&x);
    FlashCrosshair(x, y, trade, false);
  } else {
    // On the point a key put the crosshair (the move that moving the pointer there echoes) the
    // key's minute stays, though an earlier minute may share its column.
    const TrendPlotPoint* point = atKeyPoint ? KeyPlacedPoint(x) : nullptr;
    if (point == nullptr) {
      point = multiTrend.PointAt(x);
      multiTrend.SetCursorAt(x);
    }
    MinuteCrosshair(x, y, point);
  }
  crosshairX = x;
  crosshairY = y;
}

void TDynForm::FormMouseUp(TObject*, TMouseButton, TShiftState, int, int y) {
  auto finishSplitter = [this] {
    if (splitterDrawn) {
      splitterDrawn = false;
      RepaintChart(true);
    } else {
      RepaintChart(false);
    }
    splitterLineY = 0;
  };
  if (multiTrend.IsDragging() && MinuteShown()) {
    multiTrend.SetPriceShare(ShareAt(multiTrend.PlotRect(), y, multiTrend.PriceShare()));
    multiTrend.SetDragging(false);
    finishSplitter();
  }
  if (flash.IsSplitterDragging() && FlashShown()) {
    flash.SetPriceShare(ShareAt(flash.PlotRect(), y, flash.PriceShare()));
    flash.SetSplitterDragging(false);
    finishSplitter();
  }
  multiTrend.SetDragging(false);
  flash.SetSplitterDragging(false);
  flash.SetSideDragging(false);
  flash.SetDragX(0);
  // A drag that ended elsewhere (a mode switch during it) leaves no line behind either.
  splitterDrawn = false;
}

void TDynForm::FormDblClick(TObject*) {
  if (PageShown()) return;
  crosshairOn = !crosshairOn;
  if (!crosshairOn) {
    RequestErase();
    if (WatchPage != nullptr) WatchPage->SetVisible(false);
    return;
  }
  // Only tags were drawn while the crosshair was off: forget them, so that the first crosshair
  // draws afresh instead of wiping lines that are not there, and let the window be copied from
  // the bitmap again to take the tags away.
  const bool tagsShown = tagLast.x != 0 || tagLast.y != 0;
  tagLast = {0, 0};
  if (tagsShown) Invalidate();
  // The cross-hair and its data window show at the double click's point at once: a pointer
  // held still after the click must not leave the chart without them until it moves.
  CrosshairAtPointer();
}

void TDynForm::MouseLeft() {
  hoverTracking = false;
  // What follows the pointer goes with it: the crosshair and its data window, or the tags alone
  // when the crosshair is off. The crosshair stays on and comes back with the pointer.
  const bool tagsShown = tagLast.x != 0 || tagLast.y != 0;
  if (crosshairOn || crosshairLinesDrawn || tagsShown) RequestErase();
  if (WatchPage != nullptr) WatchPage->SetVisible(false);
}

}  // namespace zuvo::trend
