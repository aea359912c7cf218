// Overlaid instruments and arbitrage analysis on the K-line chart's main pane.
//
// Overlays draw further instruments' bars with pane 0's main indicator; arbitrage replaces that
// indicator by the difference and/or ratio between the chart's instrument and one partner, bar
// by bar. Both hang on the chart's COverlappedStock list; arbitrage is a list of one record
// without an indicator.
//
// ComputeArbitrage fills one value per partner bar. A partner bar whose time has no chart bar
// takes A = B = 1, so it shows a difference of 0 and a ratio of 1 and those values enter the
// "both" mode's scale; chart bars without a partner bar get no value. This is how the feature
// has always drawn gaps and is kept. A price divisor of 0 counts as 1, a partner price of 0
// gives a ratio of 0, and only finite values count toward the "both" mode's ranges.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexDraw.h"
#include "formula/IndexEval.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/windows/MessageBox.h"
#include "shell/ShellHost.h"

#include <cmath>
#include <cstring>
#include <new>

namespace zuvo::chart {

namespace {

// The arbitrage pseudo-indicator's own flag.
constexpr std::uint32_t kIndexArbitrageFlag = 0x100;
// The smallest spread the "both" mode scales over.
constexpr double kMinSpread = 0.0001;

double Divisor(const InstrumentRecord* record) {
  return record != nullptr && record->priceDivisor != 0 ? static_cast<double>(record->priceDivisor) : 1.0;
}

double PriceOf(const ChartBar& bar, int item) {
  switch (item) {
    case 0: return bar.open;
    case 1: return bar.high;
    case 2: return bar.low;
    default: return bar.close;
  }
}

using zuvo::chart::PostResubscribe;

}  // namespace

int NextOverlayColour(int colour) { return colour >= kLastOverlayColour ? kFirstOverlayColour : colour + 1; }

void GiveOverlayColour(CZvIndex* index, int colour) {
  if (index == nullptr) return;
  for (CZvIndexVariable* variable = index->variables; variable != nullptr; variable = variable->next) {
    if ((variable->flags & kVariableDrawn) == 0) continue;
    variable->colour = ColorTable[colour];
    variable->flags = (variable->flags | kVariableOwnColour) & ~kVariableSysColour;
  }
}

COverlappedStock::~COverlappedStock() {
  delete indicator;
  // Iterative, so a long list cannot exhaust the stack.
  COverlappedStock* rest = next;
  next = nullptr;
  while (rest != nullptr) {
    COverlappedStock* following = rest->next;
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

void UnsubscribeOverlaySeries(COverlappedStock* record, HWND window) {
  for (; record != nullptr; record = record->next) {
    if (record->series >= 0 && window != nullptr) UnsubscribeAgent(record->series, window);
    record->series = -1;
  }
}

int TTechFormView::OverlayListLength() const {
  int n = 0;
  for (const COverlappedStock* record = overlayList; record != nullptr; record = record->next) ++n;
  return n;
}

COverlappedStock* TTechFormView::OverlayRecord(int i) const {
  COverlappedStock* record = overlayList;
  for (; record != nullptr && i > 0; --i) record = record->next;
  return i == 0 ? record : nullptr;
}

namespace {

// Remembers the time of the first visible column, and after the bars were copied again puts
// the chart's left edge back on that bar when it still exists left of the follow position.
struct LeftEdge {
  explicit LeftEdge(TTechFormView& view) : view(view) {
    if (!view.timeAxis.empty()) time = view.timeAxis[view.FirstVisibleBar()];
  }
  void Restore() {
    view.CopyBars(false, true, kRequestLaterOverlays);
    const int follow = static_cast<int>(view.FirstVisibleBar());
    int found = FindTimeIndex(view.timeAxis.data(), static_cast<int>(view.timeAxis.size()), time);
    if (found >= follow) found = -1;
    view.firstVisible = found;
  }
  TTechFormView& view;
  PackedTime time = 0;
};

}  // namespace

void TTechFormView::AddOverlay(STKPTR instrument, bool relative, bool refresh) {
  int kind = 0;
  int period = 0;
  AgentKindOfPeriod(&kind, &period);
  if (instrument == attr.instrument || GetInstrumentRecord(instrument) == nullptr) return;
  const HWND window = SubscriberWindow();

  COverlappedStock* record = nullptr;
  if (!InArbitrage()) {
    int count = 0;
    for (const COverlappedStock* r = overlayList; r != nullptr; r = r->next, ++count)
      if (r->instrument == instrument) return;
    if (count >= kMaxOverlays) {
      MessageBoxA(HandleAllocated() ? Handle() : nullptr, kTooManyOverlaysText, "提示", MB_ICONINFORMATION);
      return;
    }
    record = new (std::nothrow) COverlappedStock();
    if (record == nullptr) return;
  } else {
    // Leave arbitrage: the partner record is reused and pane 0 gets its own indicator back.
    record = overlayList;
    overlayList = nullptr;
    UnsubscribeOverlaySeries(record, window);
    record->flag = 1;
    record->range[0] = record->range[1] = 0;
    if (CZvIndex* head = panes[0]) {
      CZvIndex* chain = head->next;
      head->next = nullptr;
      if (attr.paneIndicators[0][0] == 0) CopyPaneName(attr.paneIndicators[0], "K");
      CZvIndexManager* manager = IndexManager();
      if (manager != nullptr && manager->CopyIndexByName(attr.paneIndicators[0], head) != 0) {
        head->LoadParams(attr.cycle);
        if (refresh) CalculateOnChart(head, false, false);
      }
      head->next = chain;
      AssignPaneColours(head);
    }
  }

  record->indicator = new (std::nothrow) CZvIndex();
  if (record->indicator == nullptr) {
    delete record;
    return;
  }
  record->instrument = instrument;
  record->series = window != nullptr ? SubscribeAgent(instrument, kind, static_cast<std::uint32_t>(period), window) : -1;
  record->flag = relative ? 1 : 0;
  ::LoadWeights(record->weights, instrument, static_cast<std::uint32_t>(requesterId));
  if (CZvIndexManager* manager = IndexManager(); manager != nullptr && panes[0] != nullptr) {
    if (manager->CopyIndexByName(attr.paneIndicators[0], record->indicator) != 0) record->indicator->LoadParams(attr.cycle);
    record->indicator->refLineCount = 0;
    const CZvIndex* main = panes[0];
    for (std::uint32_t p = 0; p < main->paramCount && p < kMaxIndexParams && main->params != nullptr; ++p)
      if (const CZvIndexParam* param = main->GetParam(static_cast<int>(p))) record->indicator->SetParam(static_cast<int>(p), *param);
  }
  // Appended at the end; every record takes the one coordinate flag.
  COverlappedStock** tail = &overlayList;
  while (*tail != nullptr) {
    (*tail)->flag = record->flag;
    tail = &(*tail)->next;
  }
  *tail = record;
  overlaySet = true;
  overlayRelativeAxis = relative;

  if (refresh) LeftEdge(*this).Restore();
  for (int p = 0; p < paneCount; ++p) {
    if (panes[p] == nullptr) continue;
    if (refresh && panes[p]->name[0] != 0) CalculateOnChart(panes[p], true, false);
    for (CZvIndex* index = panes[p]; index != nullptr; index = index->next) index->selected = 0;
  }
  int colour = kFirstOverlayColour;
  for (COverlappedStock* r = overlayList; r != nullptr; r = r->next) {
    if (r->indicator == nullptr) continue;
    r->indicator->selected = 0;
    if (refresh && r->indicator->name[0] != 0) CalculateOverlay(r, true, false);
    GiveOverlayColour(r->indicator, colour);
    colour = NextOverlayColour(colour);
  }
  if (refresh) {
    PaintChart();
    PresentChart();
    PostResubscribe();
  }
}

void TTechFormView::StartArbitrage(STKPTR partner, int dataItem, int mode, bool refresh) {
  CZvIndex* head = panes[0];
  if (head == nullptr || GetInstrumentRecord(partner) == nullptr) return;
  int kind = 0;
  int period = 0;
  AgentKindOfPeriod(&kind, &period);
  const HWND window = SubscriberWindow();

  if (overlayList != nullptr) {
    UnsubscribeOverlaySeries(overlayList, window);
    delete overlayList->next;
    overlayList->next = nullptr;
    delete overlayList->indicator;
    overlayList->indicator = nullptr;
  } else {
    overlayList = new (std::nothrow) COverlappedStock();
    if (overlayList == nullptr) return;
  }
  COverlappedStock* record = overlayList;
  record->instrument = partner;
  record->series = window != nullptr ? SubscribeAgent(partner, kind, static_cast<std::uint32_t>(period), window) : -1;
  ::LoadWeights(record->weights, partner, static_cast<std::uint32_t>(requesterId));
  record->dataItem = dataItem;
  record->flag = static_cast<std::uint8_t>(mode);
  overlaySet = true;

  if (refresh) LeftEdge(*this).Restore();
  for (int p = 0; p < paneCount; ++p)
    for (CZvIndex* index = panes[p]; index != nullptr; index = index->next) index->selected = 0;

  CZvIndex* chain = head->next;
  head->next = nullptr;
  head->Clear();
  std::memset(head->name, 0, sizeof head->name);
  std::memcpy(head->name, kArbitrageIndicatorName, std::min(sizeof kArbitrageIndicatorName - 1, sizeof head->name - 1));
  head->flags = (head->flags & ~kIndexGraphTypeMask) | kIndexArbitrageFlag | 2;
  CompileFormula(head, mode == kArbitrageBoth ? "0;0;" : "0;", true);
  head->next = chain;
  AssignPaneColours(head);

  if (refresh) ComputeArbitrage();
  // Value coordinates, in the chart's menu and the main window's.
  if (IShellHost* host = ShellHost()) host->CheckValueAxisItem();
  if (V1 != nullptr) V1->SetChecked(true);
  mainAxisKind = 0;
  if (refresh) {
    for (int p = 1; p < paneCount; ++p)
      if (panes[p] != nullptr) CalculateOnChart(panes[p], true, false);
    PaintChart();
    PresentChart();
    PostResubscribe();
  }
}

void TTechFormView::ComputeArbitrage() {
  CZvIndex* head = panes[0];
  if (head == nullptr || overlayList == nullptr) return;
  int kind = 0;
  int period = 0;
  AgentKindOfPeriod(&kind, &period);
  COverlappedStock& partner = *overlayList;
  const InstrumentRecord* own = GetInstrumentRecord(attr.instrument);
  const InstrumentRecord* other = GetInstrumentRecord(partner.instrument);
  // Both legs in the chart's adjustment: an adjusted chart against an unadjusted partner would
  // compare prices of different bases.
  int partnerCount = 0;
  const ChartBar* partnerBars = OverlayBars(partner, &partnerCount);
  // Without bars of its own the chart has nothing to compare: the lines stay empty.
  if (barCount == 0 || bars == nullptr) partnerCount = 0;

  CalculateIndicator(head, SubscriberWindow(), kind, static_cast<std::uint32_t>(period), other, partnerBars,
                     static_cast<std::uint32_t>(partnerCount), true, false);

  CZvIndexVariable* difference = head->GetVariable(0);
  CZvIndexVariable* ratio = head->GetVariable(1);
  const int mode = partner.flag;
  const double ownDivisor = Divisor(own);
  const double otherDivisor = Divisor(other);
  const int axisLength = static_cast<int>(timeAxis.size());
  const std::uint32_t computed = std::min<std::uint32_t>(head->calculatedBarCount, static_cast<std::uint32_t>(partnerCount));

  double lowDiff = 0, highDiff = 0, lowRatio = 0, highRatio = 0;
  bool anyDiff = false, anyRatio = false;
  // Both the partner's bars and the axis ascend: one forward walk finds each exact match (what
  // FindTimeIndex would, without a search per bar); a bar out of order walks again from the start.
  int walk = 0;
  PackedTime previous = 0;
  for (std::uint32_t i = 0; i < computed; ++i) {
    const PackedTime t = partnerBars[i].time;
    if (t < previous) walk = 0;
    previous = t;
    while (walk < axisLength && timeAxis[static_cast<std::size_t>(walk)] < t) ++walk;
    const int j = walk < axisLength && timeAxis[static_cast<std::size_t>(walk)] == t ? walk : -1;
    double a = 1.0;
    double b = 1.0;
    // The axis is the chart's own bar times in arbitrage mode; the bound keeps a stale axis safe.
    if (j >= 0 && static_cast<std::uint32_t>(j) < barCount) {
      a = PriceOf(bars[j], partner.dataItem) / ownDivisor;
      b = PriceOf(partnerBars[i], partner.dataItem) / otherDivisor;
    }
    const double d = a - b;
    const double r = b == 0 ? 0.0 : a / b;
    if (mode == kArbitrageDifference) {
      if (difference != nullptr) difference->SetValue(i, d);
    } else if (mode == kArbitrageBoth) {
      if (difference != nullptr) difference->SetValue(i, d);
      if (ratio != nullptr) ratio->SetValue(i, r);
      if (std::isfinite(d)) {
        lowDiff = anyDiff ? std::min(lowDiff, d) : d;
        highDiff = anyDiff ? std::max(highDiff, d) : d;
        anyDiff = true;
      }
      if (std::isfinite(r)) {
        lowRatio = anyRatio ? std::min(lowRatio, r) : r;
        highRatio = anyRatio ? std::max(highRatio, r) : r;
        anyRatio = true;
      }
    } else {
      if (difference != nullptr) difference->SetValue(i, r);
    }
  }
  if (mode != kArbitrageBoth) return;
  if (lowDiff + kMinSpread > highDiff) highDiff = lowDiff + kMinSpread;
  if (lowRatio + kMinSpread > highRatio) highRatio = lowRatio + kMinSpread;
  arbitrageRange[0] = lowDiff;
  arbitrageRange[1] = highDiff;
  arbitrageRange[2] = lowRatio;
  arbitrageRange[3] = highRatio;
  if (ratio == nullptr) return;
  for (std::uint32_t i = 0; i < computed; ++i) {
    const double r = ratio->GetValue(i);
    if (!std::isfinite(r)) continue;
    ratio->SetValue(i, lowDiff + (r - lowRatio) / (highRatio - lowRatio) * (highDiff - lowDiff));
  }
}

void TTechFormView::RemoveOverlays() {
  if (overlayList != nullptr) {
    UnsubscribeOverlaySeries(overlayList, SubscriberWindow());
    delete overlayList;
    overlayList = nullptr;
  }
  overlaySet = false;
  CZvIndex* head = panes[0];
  if (head == nullptr) return;
  CZvIndex* chain = head->next;
  head->next = nullptr;
  if (attr.paneIndicators[0][0] == 0) CopyPaneName(attr.paneIndicators[0], "K");
  CZvIndexManager* manager = IndexManager();
  if (manager != nullptr && manager->CopyIndexByName(attr.paneIndicators[0], head) != 0) {
    head->LoadParams(attr.cycle);
    head->next = chain;
    AssignPaneColours(head);
    CalculateOnChart(head, true, false);
  } else {
    delete chain;
  }
}

}  // namespace zuvo::chart
