// The K-line chart's bars: the first load, the copy of the bar series, periods and their checks,
// the cache reload, the reaction to its series' notifications, and the plain painting the chart
// has until its painters land.
#include "chart/Techfm.h"

#include "chart/LineFiles.h"
#include "core/CoreUtil.h"
#include "core/GuardedAlloc.h"
#include "core/TypedNumber.h"
#include "data/CacheFiles.h"
#include "data/DataAgent.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::chart {

namespace {

// The K-line charts' one reload latch.
ReloadLatch& Latch() {
  static ReloadLatch latch;
  return latch;
}

// Low 11 bits of a packed time: hour and minute.
constexpr PackedTime kTimeOfDayBits = 0x7FF;

}  // namespace

void ResetReloadLatch() { Latch().Reset(); }

void AdjustBarsCached(WeightMode mode, ChartBar* bars, int count, int firstChanged, const WeightRecord* weights,
                      int n) {
  if (mode == WeightMode::kNone || bars == nullptr || weights == nullptr || n <= 0 || count <= 0) return;
  // Each event's terms, formed as ForwardPrice and BackwardPrice form them, so that a price costs
  // one division or multiplication per event with bit-identical results.
  struct Terms {
    double factor;      // s + 10 + r + z
    double rightsCost;  // r x rights price
    double dividend;
  };
  // A direct-mapped memo of the prices of one run of bars: price -> its index in `values`.
  struct Slot {
    std::uint32_t price;
    std::uint32_t index;
    std::uint32_t stamp;
  };
  constexpr std::uint32_t kSlots = 4096;
  static thread_local std::vector<Terms> terms;
  static thread_local std::vector<Slot> memo(kSlots, Slot{0, 0, 0});
  static thread_local std::uint32_t stamp = 0;
  static thread_local std::vector<std::uint32_t> values;        // distinct prices of the run
  static thread_local std::vector<std::uint32_t*> targets;      // every price of the run ...
  static thread_local std::vector<std::uint32_t> targetValue;   // ... and its index in values

  terms.resize(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const WeightRecord& w = weights[k];
    const double s = w.bonusShares / 10000.0;
    const double r = w.rightsShares / 10000.0;
    const double z = w.conversionShares / 10000.0;
    terms[static_cast<std::size_t>(k)] = Terms{s + 10.0 + r + z, r * w.rightsPrice, static_cast<double>(w.dividend)};
  }
  const auto toPrice = [](double value) -> std::uint32_t {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
  };
  const bool forward = mode == WeightMode::kForward;

  // The events that apply to a bar: forward those after its day (j..n-1), backward those on or
  // before it (0..j-1), where j counts the events on or before the bar's day.
  int j = 0;
  const auto eventsBefore = [&](const ChartBar& bar) {
    while (j < n && CompareDate(bar.time, weights[j].date) >= 0) ++j;
    while (j > 0 && CompareDate(bar.time, weights[j - 1].date) < 0) --j;
    return j;
  };

  int b = std::clamp(firstChanged, 0, count);
  while (b < count) {
    // One run: consecutive bars with the same events.
    const int runEvents = eventsBefore(bars[b]);
    int end = b + 1;
    while (end < count && eventsBefore(bars[end]) == runEvents) ++end;
    j = runEvents;
    if ((forward && runEvents == n) || (!forward && runEvents == 0)) {
      b = end;
      continue;
    }
    if (++stamp == 0) {
      std::fill(memo.begin(), memo.end(), Slot{0, 0, 0});
      stamp = 1;
    }
    values.clear();
    targets.clear();
    targetValue.clear();
    for (int i = b; i < end; ++i) {
      for (std::uint32_t* price : {&bars[i].open, &bars[i].high, &bars[i].low, &bars[i].close}) {
        Slot& slot = memo[(*price ^ (*price >> 12)) & (kSlots - 1)];
        std::uint32_t index;
        if (slot.stamp == stamp && slot.price == *price) {
          index = slot.index;
        } else {
          index = static_cast<std::uint32_t>(values.size());
          values.push_back(*price);
          slot = Slot{*price, index, stamp};
        }
        targets.push_back(price);
        targetValue.push_back(index);
      }
    }
    // Latest event first, as the per-bar walks apply them; the prices of a run are independent,
    // so each event's pass over them overlaps its divisions.
    const std::size_t distinct = values.size();
    if (forward) {
      for (int k = n - 1; k >= runEvents; --k) {
        const Terms t = terms[static_cast<std::size_t>(k)];
        for (std::size_t v = 0; v < distinct; ++v) values[v] = toPrice((t.rightsCost + 10.0 * values[v] - t.dividend) / t.factor);
      }
    } else {
      for (int k = runEvents - 1; k >= 0; --k) {
        const Terms t = terms[static_cast<std::size_t>(k)];
        for (std::size_t v = 0; v < distinct; ++v) values[v] = toPrice((t.factor * values[v] - t.rightsCost + t.dividend) * 0.1);
      }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) *targets[i] = values[targetValue[i]];
    b = end;
  }
}

// ---- First load ---------------------------------------------------------------------------

void TTechFormView::InitView() {
  DrawView<TTechForm>::InitView();
  OnPaint = [this](TObject* sender) { FormPaint(sender); };
  Update();
  LoadWeights();
  SubscribeData(0, true);
  CopyBars(true, true, kRequestLaterOverlays);
  LoadInfoMines(true);
  RecalculateIndicators(nullptr, false);
  OnResize = [this](TObject* sender) { FormResize(sender); };
  FormResize(this);
  MsgPagePaint(nullptr);
  // The form sees its controls' keys first (the side list's among them).
  SetKeyPreview(true);
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnKeyUp = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyUp(sender, key, shift); };
  OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { FormMouseMove(sender, shift, x, y); };
  OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y) { FormMouseMove(sender, shift, x, y); };
  OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseUp(sender, button, shift, x, y);
  };
  OnContextPopup = [this](TObject* sender, TPoint point, bool& handled) { FormContextPopup(sender, point, handled); };
}

void TTechFormView::LoadWeights() {
  ::LoadWeights(weights, attr.instrument, static_cast<std::uint32_t>(requesterId));
  for (COverlappedStock* record = overlayList; record != nullptr; record = record->next)
    ::LoadWeights(record->weights, record->instrument, static_cast<std::uint32_t>(requesterId));
  adjustedValid_ = false;
}

const ChartBar* TTechFormView::OverlayBars(COverlappedStock& record, int* count) {
  *count = 0;
  ChartBar* records = nullptr;
  int held = 0;
  if (record.series >= 0) CDataAgent::GetRecords(record.series, &records, &held);
  if (records == nullptr || held <= 0) return nullptr;
  *count = held;
  const WeightMode mode = RightsMode();
  if (mode == WeightMode::kNone || record.weights.empty()) {
    record.adjustedBars.clear();
    return records;
  }
  record.adjustedBars.assign(records, records + held);
  AdjustBarsCached(mode, record.adjustedBars.data(), held, 0, record.weights.records(), record.weights.count());
  return record.adjustedBars.data();
}

WeightMode TTechFormView::RightsMode() const {
  if (N27 != nullptr && N27->Checked()) return WeightMode::kForward;
  if (N28 != nullptr && N28->Checked()) return WeightMode::kBackward;
  return WeightMode::kNone;
}

// ---- Bars ---------------------------------------------------------------------------------

bool TTechFormView::CopyBars(bool reloadLines, bool resetPosition, int requestMode) {
  // Another instrument's bars replace these, or the history may come in front of today's bar:
  // the cross-hair keeps the date it stands on (a date kept already stays until it is used).
  if (crossShown && barCount > 0 && !crossDate.kept &&
      (!(barSeriesInstrument == axisInstrument) || axisAwaitsHistory) && IsValidColumn(crossColumn)) {
    crossDate.kept = true;
    crossDate.newest = crossColumn == static_cast<int>(timeAxis.size()) - 1;
    crossDate.time = timeAxis[static_cast<std::size_t>(crossColumn)];
  }
  barCount = 0;
  if (bars == nullptr) {
    const std::uint32_t capacity = static_cast<std::uint32_t>(std::max(MaxDataRecords, 1));
    bars = static_cast<ChartBar*>(GuardedAlloc(capacity * static_cast<std::uint32_t>(sizeof(ChartBar))));
    if (bars == nullptr) {
      firstVisible = -1;
      crossColumn = -1;
      timeAxis.clear();
      MessageBoxA(HandleAllocated() ? Handle() : nullptr, "内存不足，无法显示指标。  ", "错误", MB_ICONERROR);
      return false;
    }
    barCapacity = capacity;
    adjustedValid_ = false;
  }

  if (barSeries != -1) {
    ChartBar* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(barSeries, &records, &count);
    if (records != nullptr && count > 0) {
      barCount = std::min(static_cast<std::uint32_t>(count), barCapacity);
      // The newest bars when the series holds more than the buffer.
      const ChartBar* source = records + (static_cast<std::uint32_t>(count) - barCount);
      const int n = static_cast<int>(barCount);
      // The chart's own bars are adjusted here (an overlay's in OverlayBars). When the mode and
      // the weights are those of the last copy, the bars before the first one that changed keep
      // their adjusted prices.
      const WeightMode mode = RightsMode();
      int first = 0;
      if (adjustedValid_ && mode == adjustedMode_ && weights.generation() == adjustedGeneration_)
        first = zuvo::chart::FirstDifferentBar(rawBars_.data(), static_cast<int>(rawBars_.size()), source, n);
      rawBars_.resize(barCount);
      const std::size_t changed = static_cast<std::size_t>(n - first) * sizeof(ChartBar);
      std::memcpy(rawBars_.data() + first, source + first, changed);
      std::memcpy(bars + first, source + first, changed);
      AdjustBarsCached(mode, bars, n, first, weights.records(), weights.count());
      adjustedValid_ = true;
      adjustedMode_ = mode;
      adjustedGeneration_ = weights.generation();
    } else {
      adjustedValid_ = false;
    }
    if (requestMode == kRequestMoreHistory) CDataAgent::RequestBars(barSeries);
  } else {
    adjustedValid_ = false;
  }

  const bool dayBased = attr.cycle >= 8 && attr.cycle <= 12;
  for (const COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next) {
    if (overlay->series == -1) continue;
    if (requestMode == kRequestMoreHistory) {
      CDataAgent::RequestBars(overlay->series);
    } else if (requestMode == kRequestLaterOverlays) {
      ChartBar* records = nullptr;
      int count = 0;
      CDataAgent::GetRecords(overlay->series, &records, &count);
      // With no bars of its own the chart has nothing to compare against.
      if (records == nullptr || count <= 0 || barCount == 0) continue;
      PackedTime first = records[0].time;
      if (dayBased) first &= ~kTimeOfDayBits;
      if (first > bars[0].time) CDataAgent::RequestBars(overlay->series);
    }
  }
  BuildTimeAxis();
  if (barCount > 0) {
    axisInstrument = barSeriesInstrument;
    const CDataAgent* series = GetAgent(barSeries);
    // Minutes of today alone (the user's choice for short periods) never get a history.
    axisAwaitsHistory = series != nullptr && series->historyCount == 0 && series->todayMinOnly == 0;
  }

  const int columns = static_cast<int>(timeAxis.size());
  if (resetPosition) {
    firstVisible = -1;
    crossColumn = -1;
  } else {
    if (firstVisible != -1 && firstVisible >= columns) firstVisible = -1;
    if (crossColumn != -1 && crossColumn >= columns) crossColumn = -1;
  }
  // The band holds the data window at the width these bars' figures need.
  const int column = crossColumn;
  if (FitAxisBand()) KeepCrosshairColumn(column);

  if (reloadLines) {
    // The line list is replaced: nothing may keep holding a figure of the old one.
    ResetLineHolding();
    FillLineHost();
    LoadDrawnLines(lineHost);
    LoadRefLines(lineHost);
  }
  return true;
}

// ---- Periods ------------------------------------------------------------------------------

void TTechFormView::ChangePeriod(int cycle) {
  if (cycle < 1 || cycle > kPeriodCount) return;
  if (cycle == attr.cycle && cycle != kAnyMinutesPeriod && cycle != kAnyDaysPeriod) return;
  if (cycle == kAnyMinutesPeriod || cycle == kAnyDaysPeriod) {
    InputTextRequest request;
    request.caption = cycle == kAnyMinutesPeriod ? "任意分钟技术分析" : "任意天技术分析";
    request.prompt = cycle == kAnyMinutesPeriod ? "请输入分钟数:" : "请输入天数:";
    request.maxLength = 10;
    request.firstButton = "确定";
    request.secondButton = "取消";
    InputTextAnswer answer;
    {
      ModalDialogScope modal;
      answer = ShellDialogs().InputText(this, request);
    }
    int n = 0;
    if (answer.modalResult == 1 && !answer.text.empty() && (!zuvo::core::ReadTypedCount(answer.text, INT_MAX, &n) || n == 0)) {
      // Read whole: "12.5" or "1e3" is no period, not one of 12 or 1; said, naming the field.
      const std::string text = std::string(cycle == kAnyMinutesPeriod ? "分钟数" : "天数") + "必须是大于0的整数。  ";
      MessageBoxA(HandleAllocated() ? GetAncestor(Handle(), GA_ROOT) : nullptr, text.c_str(), "提示",
                  MB_OK | MB_ICONWARNING | MB_TOPMOST);
      n = 0;
    }
    if (n <= 0) {
      CheckPeriodItems();
      return;
    }
    attr.topRowOrN = n;
  }
  attr.cycle = static_cast<std::uint8_t>(cycle);
  for (int i = 0; i < paneCount; ++i)
    if (panes[i] != nullptr) panes[i]->LoadParams(cycle);
  for (COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next)
    if (overlay->indicator != nullptr) overlay->indicator->LoadParams(cycle);
  SubscribeData(0, true);
  CopyBars(true, true, kRequestLaterOverlays);
  RecalculateIndicators(nullptr, false);
  CheckPeriodItems();
  PaintChart();
  PresentChart();
  SettleCrosshair(true);
}

void TTechFormView::CheckPeriodItems() {
  const int tag = attr.cycle;
  if (PeriodItemsOf(tag) == nullptr) return;
  if (periodItems[tag] != nullptr) periodItems[tag]->SetChecked(true);
  if (IShellHost* host = ShellHost()) host->CheckPeriodItems(this);
}

// ---- Reload -------------------------------------------------------------------------------

// Deletes the bar file of the chart's period for the instrument and, with `withTrades`, its trade
// files. Every path is built first: a code that cannot name a file deletes nothing.
void TTechFormView::DeleteReloadFiles(STKPTR instrument, bool withTrades, bool* ok) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const TMarketData* table = instrument.market < kMaxMarkets ? GetMarketTable(instrument.market) : nullptr;
  if (record == nullptr || table == nullptr) {
    if (ok != nullptr) *ok = false;
    return;
  }
  const std::string code = InstrumentCode(record);
  std::vector<std::string> paths(1);
  bool built = BarFilePath(BarFileKindOfPeriod(attr.cycle, attr.topRowOrN), table, code.c_str(), paths[0]);
  if (withTrades) {
    for (CacheFile kind : {CacheFile::TradeDetails, CacheFile::RecentTrades}) {
      std::string path;
      built = built && CacheFilePath(kind, table, code.c_str(), path);
      paths.push_back(path);
    }
  }
  if (!built) {
    if (ok != nullptr) *ok = false;
    return;
  }
  for (const std::string& path : paths) DeleteFileA(path.c_str());
  if (ok != nullptr) *ok = true;
}

void TTechFormView::ReloadData() {
  const STKPTR own = attr.instrument;
  if (!Latch().Pass(own)) return;

  if (RequestClient() == nullptr || GetInstrumentRecord(own) == nullptr) return;
  DeleteReloadFiles(own, true, nullptr);
  for (const COverlappedStock* overlay = overlayList; overlay != nullptr; overlay = overlay->next)
    DeleteReloadFiles(overlay->instrument, IsIntradayPeriod(attr.cycle), nullptr);

  SubscribeData(0, true);
  CopyBars(false, true, kRequestNothing);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
}

// ---- Series notifications -----------------------------------------------------------------

void TTechFormView::OnAgentData(int percent, int series) {
  if (percent != kAgentLiveUpdate && percent != kAgentComplete) {
    SetLoadPercent(percent);
    return;
  }
  loadPercent = 100;
  if (series < 0) return;
  const bool complete = percent == kAgentComplete;
  if (series == allTradesSeries || (series == newestTradesSeries && allTradesSeries < 0)) {
    StringGrid1->Invalidate();
    UpdateSideList(complete);
    StringGrid1->Update();
    DrawTitleQuote();
    return;
  }
  if (series == newestTradesSeries) return;   // the all-trades series speaks for the side list
  if (series == minutesSeries) {
    MsgPagePaint(nullptr);
    return;
  }
  if (series == barSeries) {
    if (!complete) deferredFuture = true;
    LeaveIfPointerGone();
    const int bandBefore = axisBandWidth;
    CopyBars(false, false, kRequestNothing);
    RecalculateIndicators(GetInstrumentRecord(attr.instrument), !complete);
    // A live quote that changed only the last bar repaints just its region, unless the band
    // widened for it.
    if (complete || axisBandWidth != bandBefore || !RepaintLastBar()) {
      PaintChart();
      PresentChart();
    }
    SettleCrosshair(false);
    return;
  }
  // An overlay's or the partner's bars, or a series a formula reads (bound for this window).
  STKPTR instrument;
  bool held = false;
  for (const COverlappedStock* overlay = overlayList; overlay != nullptr && !held; overlay = overlay->next) {
    if (overlay->series != series) continue;
    instrument = overlay->instrument;
    held = true;
  }
  const EArray<CDataAgent>& registry = GetAgentRegistry();
  const HWND window = SubscriberWindow();
  if (!held && series < registry.GetSize() && window != nullptr) {
    const CDataAgent& agent = registry[series];
    for (std::uint32_t w = 0; w < agent.windowCount && !held; ++w) held = agent.windows[w] == window;
    instrument = agent.instrument;
  }
  // A series the chart no longer holds (a message queued before it let go): nothing.
  if (!held) return;
  if (!complete) deferredFuture = true;
  CopyBars(false, false, kRequestNothing);
  RecalculateIndicators(GetInstrumentRecord(instrument), !complete);
  PaintChart();
  PresentChart();
}

}  // namespace zuvo::chart
