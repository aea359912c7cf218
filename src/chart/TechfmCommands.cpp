// The K-line chart's data subscription, refreshes, zoom, context menu, hot keys and commands.
// These are the plain forms the chart needs to load and show its bars; the menu commands and the
// properties dialog come with the chart's command set.
#include "chart/Techfm.h"

#include "data/DataAgent.h"
#include "formula/DibBitmap.h"

namespace zuvo::chart {

TTechFormView::~TTechFormView() {
  delete backBuffer;
  backBuffer = nullptr;
  ReleaseChartState();
}

void TTechFormView::SubscribeData(int mode, bool withOverlays) {
  if (!HandleAllocated()) return;
  HWND window = Handle();
  int kind = 0;
  int period = 0;
  CycleToAgentKind(attr.cycle, attr.topRowOrN, &kind, &period);
  if (mode == 0) {
    if (barSeries >= 0) UnsubscribeAgent(barSeries, window);
    barSeries = SubscribeAgent(attr.instrument, kind, static_cast<std::uint32_t>(period), window);
    if (withOverlays) {
      for (KLineOverlay& overlay : overlays) {
        if (overlay.series >= 0) UnsubscribeAgent(overlay.series, window);
        overlay.series = SubscribeAgent(overlay.instrument, kind, static_cast<std::uint32_t>(period), window);
      }
    }
    return;
  }
  if (mode == 1) {
    if (barSeries >= 0) CDataAgent::Reload(barSeries);
    if (withOverlays) {
      for (const KLineOverlay& overlay : overlays)
        if (overlay.series >= 0) CDataAgent::Reload(overlay.series);
    }
  }
}

void TTechFormView::RefreshView() {
  SubscribeData(1, true);
  CopyBars(true, true, kRequestLaterOverlays);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
}

void TTechFormView::RefreshBars() {
  SubscribeData(1, true);
  CopyBars(false, true, kRequestNothing);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
}

void TTechFormView::SetZoomLevel(int level) {
  if (level < 0 || level > kMaxZoomLevel || level == zoomLevel) return;
  zoomLevel = level;
  PaintChart();
  PresentChart();
}

void TTechFormView::ShowContextMenu(int x, int y) { ChartViewBase::ShowContextMenu(x, y); }

void TTechFormView::ViewUpdateHotKeys() { DrawView<TTechForm>::ViewUpdateHotKeys(); }

void TTechFormView::N30Click(TObject*) {}
void TTechFormView::RefreshIndex(TObject*) {}
void TTechFormView::N37Click(TObject*) {
  if (N37 != nullptr) N37->SetChecked(!N37->Checked());
  PaintChart();
  PresentChart();
}
void TTechFormView::N36Click(TObject*) {
  if (N39 != nullptr) N39->SetChecked(KLineChartSettings().reverseSub);
}
void TTechFormView::N39Click(TObject*) {}
void TTechFormView::NPropertyClick(TObject*) {}

}  // namespace zuvo::chart
