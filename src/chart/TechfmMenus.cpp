// The K-line chart's context menu and its view commands: periods, pane counts, weight mode,
// overlays and arbitrage, overlay coordinates, the main axis kind, the side panel, the line tool
// and the instruments the chart asks quotes for.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/LineFiles.h"
#include "chart/Selstock.h"
#include "data/MarketData.h"
#include "data/StkPtr.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/forms/ToolBar.h"
#include "platform/windows/WinUser.h"
#include "shell/IndicatorCatalog.h"
#include "shell/MainFrame.h"
#include "shell/ShellHost.h"
#include "shell/Subscription.h"
#include "widgets/Xpradiobutton.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace zuvo::chart {

namespace {

// The indicator a new sub pane k starts with (row 0 is the main pane's own).
constexpr const char* kDefaultPaneIndicators[kMaxPanes] = {"K", "VOL", "MACD", "AMOUNT", "RSI", "DMA"};

int TagOf(TObject* sender) {
  auto* component = dynamic_cast<TComponent*>(sender);
  return component != nullptr ? component->Tag() : -1;
}

using zuvo::chart::FirstSelected;

// Adds the instrument's key when the user may see its market category.
void CollectKey(EArray<STKMS>& instruments, STKPTR instrument) {
  if (GetInstrumentRecord(instrument) == nullptr) return;
  IShellHost* host = ShellHost();
  if (host == nullptr || !host->HasMarketRight(instrument.market, instrument.category)) return;
  AddSubscriptionKey(instruments, StkPtrToStkms(instrument));
}

}  // namespace

// ---- The context menu -------------------------------------------------------------------------

void TTechFormView::PopupMenu1Popup(TObject* sender) {
  const bool table = BarTableShown();
  Nanaly->SetVisible(!table);
  N6->SetVisible(!table);
  if (!table) {
    const int tag = attr.cycle;
    if (tag >= 1 && tag <= kPeriodCount && periodItems[tag] != nullptr) periodItems[tag]->SetChecked(true);
  }

  // 删除指标 for a selected indicator other than the main pane's own (which never goes).
  EraseIdx->SetVisible(false);
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  for (int pane = 0; pane < count; ++pane) {
    const CZvIndex* selected = FirstSelected(panes[pane]);
    if (selected == nullptr) continue;
    EraseIdx->SetVisible(selected != panes[0]);
    break;
  }

  const bool overlays = overlayList != nullptr && !InArbitrage();
  D1->SetVisible(overlays);
  if (overlays) (overlayList->flag != 0 ? R1 : R2)->SetChecked(true);
  P1->SetVisible(!InArbitrage());

  // The indicator groups after 技术分析's last separator, built again from the catalog each time
  // (definitions come and go with the indicator manager).
  int last = -1;
  for (int i = Nanaly->Count() - 1; i >= 0 && last < 0; --i)
    if (Nanaly->Items(i)->IsLine()) last = i;
  if (last < 0) {
    NanalyLine = new TMenuItem(this);
    NanalyLine->SetCaption("-");
    Nanaly->Add(NanalyLine);
    last = Nanaly->Count() - 1;
  }
  while (Nanaly->Count() > last + 1) Nanaly->Delete(Nanaly->Count() - 1);
  // Owned by the items above them, not by the view, whose component list would otherwise grow
  // and shrink by hundreds on every opening.
  AddIndicatorMenuItems(Nanaly, IndicatorCatalog(), [this](TObject* item) { RefreshIndex(item); },
                        [this](const IndicatorDef& def) { return ShowsIndicator(def.name); });

  ChartViewBase::PopupMenu1Popup(sender);
}

// ---- Periods and panes ------------------------------------------------------------------------

void TTechFormView::N12Click(TObject* item) {
  if (auto* clicked = dynamic_cast<TMenuItem*>(item)) ChangePeriod(clicked->Tag());
}

void TTechFormView::N7Click(TObject* item) {
  const int target = TagOf(item);
  if (target < 1 || target > kMaxPanes) return;
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  TMenuItem* counts[kMaxPanes] = {N7, N8, N9, N10, N18, N19};
  for (int i = 0; i < kMaxPanes; ++i)
    if (counts[i] != nullptr) counts[i]->SetChecked(i == target - 1);

  if (target < count) {
    // The drawn lines are saved under the instrument they were drawn on.
    CompleteInstrumentChange();
    for (int pane = target; pane < count; ++pane) {
      DeleteLinesOfPane(pane);
      delete panes[pane];
      panes[pane] = nullptr;
      paneRects[pane] = RECT{};
      paneMin[pane] = 0;
      paneMax[pane] = 0;
      std::memset(attr.paneIndicators[pane], 0, kPaneNameSize);
    }
    FillLineHost();
    SaveDrawnLines(lineHost);
  } else if (target > count) {
    CZvIndexManager* manager = IndexManager();
    for (int pane = count; pane < target; ++pane) {
      CopyPaneName(attr.paneIndicators[pane], kDefaultPaneIndicators[pane]);
      delete panes[pane];
      auto* index = new (std::nothrow) CZvIndex();
      panes[pane] = index;
      // A definition the manager lacks leaves an empty indicator, which every operation skips.
      if (index == nullptr || manager == nullptr || manager->CopyIndexByName(attr.paneIndicators[pane], index) == 0)
        continue;
      index->LoadParams(attr.cycle);
      CalculateOnChart(index, true, false);
      AssignPaneColours(index);
    }
  }

  paneCount = target;
  attr.paneCount = static_cast<std::uint32_t>(target);
  if ((selectedSubPane == 0 && target > 1) || selectedSubPane >= target) selectedSubPane = target - 1;
  // The heights the user dragged give way to the defaults of the new count.
  const double* defaults = DefaultPaneRatios(target);
  std::fill(std::begin(paneRatios), std::end(paneRatios), 0.0);
  std::copy(defaults, defaults + target, paneRatios);
  LayOutChart();
  LayOutPanes();
  FillLineHost();
  PaintChart();
  PresentChart();
}

// ---- Side panel, indicator deletion, line tool ------------------------------------------------

void TTechFormView::N5Click(TObject* sender) {
  ChartViewBase::N5Click(sender);
  // The resize lays out the chart beside the panel (only when its rectangle changed), moves
  // the data window and repaints.
  FormResize(nullptr);
}

void TTechFormView::EraseIdxClick(TObject*) {
  if (!HandleAllocated()) return;
  PostMessageA(Handle(), WM_KEYDOWN, VK_DELETE, 0);
  PostMessageA(Handle(), WM_KEYUP, VK_DELETE, 0);
}

void TTechFormView::NLineClick(TObject* sender) {
  TMFrame* frame = MFrame;
  if (frame == nullptr || frame->LineBtn == nullptr) return;
  frame->LineBtn->SetDown(!frame->LineBtn->Down());
  frame->LineBtnClick(sender);
}

// ---- Quotes asked for -------------------------------------------------------------------------

void TTechFormView::ViewCollectInstruments(EArray<STKMS>& instruments) {
  CollectKey(instruments, attr.instrument);
  for (const COverlappedStock* record = overlayList; record != nullptr; record = record->next)
    CollectKey(instruments, record->instrument);
}

// ---- Weight mode ------------------------------------------------------------------------------

void TTechFormView::N25Click(TObject* item) {
  auto* clicked = dynamic_cast<TMenuItem*>(item);
  if (clicked == nullptr || std::find(std::begin(adjustItems), std::end(adjustItems), clicked) == std::end(adjustItems))
    return;
  const int before = (N27 != nullptr && N27->Checked()) ? 1 : (N28 != nullptr && N28->Checked()) ? 2 : 0;
  for (TMenuItem* adjust : adjustItems) adjust->SetChecked(adjust == clicked);
  const int after = (N27 != nullptr && N27->Checked()) ? 1 : (N28 != nullptr && N28->Checked()) ? 2 : 0;
  if (after == before) return;
  CopyBars(false, false, kRequestNothing);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
  SettleCrosshair(true);
}

// ---- Overlays and arbitrage -------------------------------------------------------------------

void TTechFormView::N29Click(TObject*) {
  // The markets lead the picker's groups: the market number selects the instrument's own.
  InstrumentPickerRun run(this, TSelStockDlg::kModeOverlay, attr.instrument.market);
  if (run.Run() != mrOk) return;
  const TSelStockDlg* picker = run.Picker();
  if (picker == nullptr) return;
  const bool relative = picker->RadioButton2 != nullptr && picker->RadioButton2->Checked();
  AddOverlay(picker->chosen, relative, true);
}

void TTechFormView::N20Click(TObject*) {
  InstrumentPickerRun run(this, TSelStockDlg::kModeArbitrage, attr.instrument.market);
  if (run.Run() != mrOk) return;
  const TSelStockDlg* picker = run.Picker();
  if (picker == nullptr) return;
  auto on = [](const zuvo::widgets::TXPRadioButton* button) { return button != nullptr && button->Checked(); };
  const int mode = on(picker->RadioButton3) ? kArbitrageDifference : on(picker->XPRadioButton1) ? kArbitrageBoth
                                                                                                  : kArbitrageRatio;
  const int dataItem = on(picker->RadioButton7) ? 3 : on(picker->RadioButton8) ? 0 : on(picker->RadioButton9) ? 1 : 2;
  StartArbitrage(picker->chosen, dataItem, mode, true);
}

void TTechFormView::R1Click(TObject* item) {
  // Arbitrage's one record keeps its mode in the flag: it has no coordinates to switch.
  if (overlayList == nullptr || InArbitrage()) return;
  const bool relative = overlayList->flag != 0;
  const bool wantAbsolute = TagOf(item) == 1;
  if (wantAbsolute != relative) return;
  const std::uint8_t flag = relative ? 0 : 1;
  for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) record->flag = flag;
  overlayRelativeAxis = flag != 0;
  PaintChart();
  PresentChart();
}

// ---- Main axis kind ---------------------------------------------------------------------------

void TTechFormView::V1Click(TObject* item) {
  const int tag = TagOf(item);
  mainAxisKind = tag == 1 || tag == 2 ? tag : 0;
  TMenuItem* own = tag == 1 ? P1 : tag == 2 ? L1 : V1;
  if (own != nullptr) own->SetChecked(true);
  if (TMFrame* frame = MFrame) {
    TMenuItem* twin = tag == 1 ? frame->P1 : tag == 2 ? frame->L2 : frame->V1;
    if (twin != nullptr) twin->SetChecked(true);
  }
  PaintChart();
  PresentChart();
}

}  // namespace zuvo::chart
