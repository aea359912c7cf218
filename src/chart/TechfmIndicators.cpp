// The K-line chart's indicators: attaching one by name where its placement says, keeping them
// calculated when bars arrive, when a formula was edited or parameters changed, and the
// per-second catch-up of what live updates deferred.
//
// A live update (incremental) recalculates every indicator at once from two bars before its
// calculated end, so that the titles read the newest bar as the data window and the plot do
// after each push; only the indicators with a future function, whose earlier values move when a
// bar changes and which are calculated whole, wait for RunDeferredRecalculation and run at most
// once a second however fast trades come.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "formula/IndexEval.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Profile.h"
#include "shell/ShellHost.h"

#include <cstring>
#include <new>
#include <string>

namespace zuvo::chart {

namespace {

using zuvo::chart::Uses;
bool HasFuture(const CZvIndex* index) { return Uses(index) && (index->flags & kIndexFuture) != 0; }

using zuvo::chart::PostResubscribe;

}  // namespace

// ---- Calculation ------------------------------------------------------------------------------

void TTechFormView::AgentKindOfPeriod(int* kind, int* period) const {
  CycleToAgentKind(SanitizePeriod(attr.cycle), SanitizeN(attr.topRowOrN), kind, period);
}

void TTechFormView::CalculateOnChart(CZvIndex* index, bool withChain, bool incremental) {
  if (index == nullptr) return;
  int kind = 0;
  int period = 0;
  AgentKindOfPeriod(&kind, &period);
  CalculateIndicator(index, SubscriberWindow(), kind, static_cast<std::uint32_t>(period),
                     GetInstrumentRecord(attr.instrument), bars, bars != nullptr ? barCount : 0, withChain, incremental);
}

void TTechFormView::CalculateOverlay(COverlappedStock* record, bool withChain, bool incremental) {
  if (record == nullptr || record->indicator == nullptr) return;
  int kind = 0;
  int period = 0;
  AgentKindOfPeriod(&kind, &period);
  // In the chart's adjustment, as the chart's own bars are.
  int count = 0;
  const ChartBar* records = OverlayBars(*record, &count);
  CalculateIndicator(record->indicator, SubscriberWindow(), kind, static_cast<std::uint32_t>(period),
                     GetInstrumentRecord(record->instrument), records, static_cast<std::uint32_t>(count), withChain,
                     incremental);
}

void TTechFormView::RecalculateIndicators(const InstrumentRecord* instrument, bool incremental) {
  ++recalcCount;
  const STKPTR own = attr.instrument;
  const bool any = instrument == nullptr;
  const STKPTR x = any ? STKPTR() : InstrumentRefOf(instrument);
  const bool isOwn = !any && x == own;

  if (InArbitrage()) {
    if (any || isOwn || x == overlayList->instrument) ComputeArbitrage();
  } else {
    CZvIndex* head = panes[0];
    if (head != nullptr) {
      if (any || isOwn) {
        if (Uses(head)) CalculateOnChart(head, false, incremental);
        if (overlayList == nullptr)
          for (CZvIndex* chained = head->next; chained != nullptr; chained = chained->next)
            if (Uses(chained)) CalculateOnChart(chained, false, incremental);
      } else {
        if (Uses(head) && head->RefersToInstrument(x, false)) CalculateOnChart(head, false, incremental);
        if (overlayList == nullptr)
          for (CZvIndex* chained = head->next; chained != nullptr; chained = chained->next)
            if (Uses(chained) && chained->RefersToInstrument(x, false)) CalculateOnChart(chained, false, incremental);
      }
    }
    if (!isOwn)
      for (COverlappedStock* record = overlayList; record != nullptr; record = record->next)
        if ((any || record->instrument == x) && Uses(record->indicator)) CalculateOverlay(record, false, incremental);
  }

  for (int p = 1; p < paneCount; ++p) {
    CZvIndex* head = panes[p];
    if (head == nullptr) continue;
    if (!any && !isOwn) {
      for (CZvIndex* index = head; index != nullptr; index = index->next)
        if (Uses(index) && index->RefersToInstrument(x, false)) CalculateOnChart(index, false, incremental);
    } else if (Uses(head)) {
      CalculateOnChart(head, true, incremental);
    }
  }
}

bool TTechFormView::RunDeferredRecalculation(bool paint) {
  bool ran = false;
  if (deferredFuture) {
    deferredFuture = false;
    if (!InArbitrage() && panes[0] != nullptr) {
      if (HasFuture(panes[0])) {
        CalculateOnChart(panes[0], false, false);
        ran = true;
      }
      if (overlayList != nullptr) {
        for (COverlappedStock* record = overlayList; record != nullptr; record = record->next)
          if (HasFuture(record->indicator)) {
            CalculateOverlay(record, false, false);
            ran = true;
          }
      } else {
        for (CZvIndex* chained = panes[0]->next; chained != nullptr; chained = chained->next)
          if (HasFuture(chained)) {
            CalculateOnChart(chained, false, false);
            ran = true;
          }
      }
    }
    for (int p = 1; p < paneCount; ++p)
      for (CZvIndex* index = panes[p]; index != nullptr; index = index->next)
        if (HasFuture(index)) {
          CalculateOnChart(index, false, false);
          ran = true;
        }
  }
  if (ran && paint) {
    PaintChart();
    PresentChart();
  }
  return ran;
}

void TTechFormView::RecalculateMainPane() {
  if (InArbitrage() || overlayList != nullptr || !Uses(panes[0])) return;
  CalculateOnChart(panes[0], true, false);
}

// ---- Attachment -------------------------------------------------------------------------------

bool TTechFormView::ShowsIndicator(const char* name) const {
  CZvIndexManager* manager = IndexManager();
  if (name == nullptr || manager == nullptr) return false;
  char cut[kPaneNameSize];
  CopyPaneName(cut, name);
  const CZvIndex* definition = manager->FindIndex(cut);
  if (definition == nullptr) return false;
  // Where AttachIndicator would put it, and whether it is there.
  switch (definition->flags & kIndexGraphTypeMask) {
    case 1:
      for (const CZvIndex* chained = panes[0] != nullptr ? panes[0]->next : nullptr; chained != nullptr; chained = chained->next)
        if (SameNameIgnoringCase(chained->name, cut)) return true;
      return false;
    case 2: return SameNameIgnoringCase(attr.paneIndicators[0], cut);
    case 0:
      return selectedSubPane >= 1 && selectedSubPane < paneCount && panes[selectedSubPane] != nullptr &&
             SameNameIgnoringCase(attr.paneIndicators[selectedSubPane], cut);
    default: return false;
  }
}

void TTechFormView::AttachIndicator(const char* name, int flag) {
  CZvIndexManager* manager = IndexManager();
  if (name == nullptr || manager == nullptr) return;
  char cut[kPaneNameSize];
  CopyPaneName(cut, name);
  const CZvIndex* definition = manager->FindIndex(cut);
  if (definition == nullptr) return;
  const bool refresh = flag != 0;
  const int slot = attr.cycle;
  const std::uint32_t placement = definition->flags & kIndexGraphTypeMask;

  if (placement == 1) {
    CZvIndex* head = panes[0];
    bool present = false;
    for (const CZvIndex* chained = head != nullptr ? head->next : nullptr; chained != nullptr; chained = chained->next)
      present = present || SameNameIgnoringCase(chained->name, cut);
    if (head != nullptr && !present) {
      if (SameNameIgnoringCase(cut, "MA") && SameNameIgnoringCase(attr.paneIndicators[0], "K")) {
        KLineChartSettings().maOnK = true;
        const std::string path = std::string(UserDir) + "SETTING.INI";
        WritePrivateProfileStringA("PARAMETER", "MaOnK", "1", path.c_str());
      }
      auto* index = new (std::nothrow) CZvIndex();
      if (index != nullptr) {
        CZvIndex* tail = head;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = index;   // an index whose copy fails stays chained, empty
        if (manager->CopyIndexByName(cut, index) != 0) {
          index->LoadParams(slot);
          if (refresh) CalculateOnChart(index, true, false);
          AssignPaneColours(head);
          if (refresh) {
            PaintChart();
            PresentChart();
          }
        }
      }
    }
  } else if (placement == 2) {
    if (!InArbitrage() && !SameNameIgnoringCase(attr.paneIndicators[0], cut)) {
      CopyPaneName(attr.paneIndicators[0], cut);
      if (CZvIndex* head = panes[0]) {
        CZvIndex* chain = head->next;
        head->next = nullptr;
        if (manager->CopyIndexByName(cut, head) != 0) {
          head->LoadParams(slot);
          if (refresh) CalculateOnChart(head, false, false);
        }
        head->next = chain;
        AssignPaneColours(head);
        if (KLineChartSettings().maOnK && SameNameIgnoringCase(cut, "K")) AttachIndicator("MA", flag);
      }
      int colour = kFirstOverlayColour;
      for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
        if (record->indicator == nullptr) continue;
        if (manager->CopyIndexByName(cut, record->indicator) != 0) {
          record->indicator->LoadParams(slot);
          if (refresh) CalculateOverlay(record, true, false);
        }
        GiveOverlayColour(record->indicator, colour);
        colour = NextOverlayColour(colour);
      }
      if (refresh) {
        PaintChart();
        PresentChart();
      }
    }
  } else if (placement == 0) {
    const int s = selectedSubPane;
    if (s >= 1 && s < paneCount && panes[s] != nullptr) {
      if (!SameNameIgnoringCase(attr.paneIndicators[s], cut)) {
        CopyPaneName(attr.paneIndicators[s], cut);
        if (manager->CopyIndexByName(cut, panes[s]) != 0) {
          panes[s]->LoadParams(slot);
          if (refresh) CalculateOnChart(panes[s], true, false);
        }
        AssignPaneColours(panes[s]);
        if (refresh) {
          PaintChart();
          PresentChart();
        }
      }
    } else if (paneCount == 1) {
      auto* index = new (std::nothrow) CZvIndex();
      if (index != nullptr) {
        CopyPaneName(attr.paneIndicators[1], cut);
        panes[1] = index;
        if (manager->CopyIndexByName(cut, index) != 0) {
          index->LoadParams(slot);
          if (refresh) CalculateOnChart(index, true, false);
        }
        AssignPaneColours(index);
        paneCount = 2;
        attr.paneCount = 2;
        selectedSubPane = 1;
        paneRatios[0] = 0.6;
        paneRatios[1] = 0.4;
        TMenuItem* counts[kMaxPanes] = {N7, N8, N9, N10, N18, N19};
        for (int i = 0; i < kMaxPanes; ++i)
          if (counts[i] != nullptr) counts[i]->SetChecked(i == 1);
        // The chart's rectangle: the client less the side panel when shown.
        const TRect client = ClientRect();
        chartRect = RECT{client.left, client.top, client.right, client.bottom};
        if (Panel1 != nullptr && Panel1->Visible()) {
          if (Panel1->Align() == alLeft)
            chartRect.left += Panel1->Width();
          else
            chartRect.right -= Panel1->Width();
        }
        const int height = chartRect.bottom - chartRect.top;
        const int top = chartRect.top + kTitleStripHeight;
        const int split = top + static_cast<int>((height - kTitleStripHeight - kTimeStripHeight) * 0.6);
        paneRects[0] = RECT{chartRect.left, top, chartRect.right, split};
        paneRects[1] = RECT{chartRect.left, split, chartRect.right, chartRect.bottom - kTimeStripHeight};
        if (refresh) {
          PaintChart();
          PresentChart();
        }
      }
    }
  }
  PostResubscribe();
}

void TTechFormView::ReattachIndicator(const char* name) {
  CZvIndexManager* manager = IndexManager();
  if (name == nullptr || manager == nullptr) return;
  char cut[kPaneNameSize];
  CopyPaneName(cut, name);
  const int slot = attr.cycle;
  const bool arbitrage = InArbitrage();
  bool matched = false;
  for (int p = 0; p < paneCount; ++p) {
    CZvIndex* start = panes[p];
    if (start != nullptr && p == 0 && arbitrage) start = start->next;
    for (CZvIndex* index = start; index != nullptr; index = index->next) {
      if (!SameNameIgnoringCase(index->name, cut)) continue;
      matched = true;
      CZvIndex* rest = index->next;
      index->next = nullptr;
      if (manager->CopyIndexByName(cut, index) != 0) {
        index->LoadParams(slot);
        index->next = rest;
        CalculateOnChart(index, true, false);
      } else {
        delete rest;
      }
      if (!(p == 0 && arbitrage) && panes[p] != nullptr) AssignPaneColours(panes[p]);
      break;
    }
  }
  if (!arbitrage && SameNameIgnoringCase(attr.paneIndicators[0], cut)) {
    for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
      if (record->indicator == nullptr || manager->CopyIndexByName(cut, record->indicator) == 0) continue;
      record->indicator->LoadParams(slot);
      CalculateOverlay(record, true, false);
      matched = true;
    }
  }
  if (matched) {
    PaintChart();
    PresentChart();
  }
}

void TTechFormView::OnIndicatorParamsChanged(int periodFilter) {
  if (InArbitrage()) return;
  if (periodFilter != 0 && periodFilter != attr.cycle) return;
  const int slot = attr.cycle;
  for (int p = 0; p < paneCount; ++p) {
    if (panes[p] == nullptr) continue;
    panes[p]->LoadParams(slot);
    CalculateOnChart(panes[p], true, false);
  }
  for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
    if (record->indicator == nullptr) continue;
    record->indicator->LoadParams(slot);
    CalculateOverlay(record, true, false);
  }
  PaintChart();
  PresentChart();
}

}  // namespace zuvo::chart
