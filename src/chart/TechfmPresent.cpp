// The K-line chart's presentation: the back buffer to the window, the paint handler and the
// load progress.
#include "chart/Techfm.h"

#include "core/CoreUtil.h"
#include "shell/stubs/StubCommon.h"
#include "shell/stubs/StubViews.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zuvo::chart {

void TTechFormView::SetLoadPercent(int percent) {
  loadPercent = std::clamp(percent, 0, 100);
  Invalidate();
}

void TTechFormView::PresentChart(bool) {
  ++presentCount;
  paintFlags &= ~kPaintRebuildImage;
  Invalidate();
}

void TTechFormView::DrawRubberBand(HDC) {}
void TTechFormView::ShowCycleDates(HDC) {}
void TTechFormView::DrawLoadProgress(HDC) {}
void TTechFormView::FormClose(TObject* sender, TCloseAction& action) { DrawView<TTechForm>::FormClose(sender, action); }
void TTechFormView::ViewKeyCommand(int commandId) { DrawView<TTechForm>::ViewKeyCommand(commandId); }
void TTechFormView::PrevSubIndicator() {}
void TTechFormView::NextSubIndicator() {}

void TTechFormView::FormPaint(TObject*) {
  std::string names;
  for (int p = 0; p < paneCount; ++p) {
    if (p > 0) names += ',';
    names += attr.paneIndicators[p];
  }
  std::vector<std::string> lines = {"K线图", FormatText("%d", VIEW_KLINE), stubview::InstrumentText(attr.instrument),
                                    FormatText("周期 %u", attr.cycle), names};
  if (barCount > 0)
    lines.push_back(FormatText("%u %u", barCount, bars[barCount - 1].close));
  if (loadPercent > 0 && loadPercent < 100) lines.push_back(FormatText("%d%%", loadPercent));
  StubRecorder recorder;
  stubview::PaintLines(*this, recorder, lines);
  shownLines = std::move(lines);
}

}  // namespace zuvo::chart
