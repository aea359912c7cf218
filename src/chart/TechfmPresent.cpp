// The K-line chart's presentation: the back buffer composed with what moves with the mouse and
// copied to the window, the paint handler, the load progress, the close handler and the view's
// key commands.
#include "chart/Techfm.h"

#include "chart/Drawline.h"
#include "chart/Luoli.h"
#include "core/CoreUtil.h"
#include "core/GuardedAlloc.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/IndexModel.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/SmallWindows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zuvo::chart {

struct TTechFormView::PresentScratch {
  PresentScratch() = default;
  ~PresentScratch() {
    if (bitmap != nullptr) {
      SelectObject(dc, old);
      DeleteObject(bitmap);
    }
    if (dc != nullptr) DeleteDC(dc);
  }
  PresentScratch(const PresentScratch&) = delete;
  PresentScratch& operator=(const PresentScratch&) = delete;

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0;
  int height = 0;
};

namespace {

constexpr COLORREF kRubberBandColour = 0xFFFFFF;
constexpr int kProgressTextX = 2;
constexpr int kProgressTextY = 3;
constexpr int kMinimumProgressWidth = 4;

// "<market code> <code> <name>" of the shown instrument, or "－" when the reference does not
// resolve: the instrument line of the words the window shows.
std::string InstrumentLine(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  if (record == nullptr) return "－";
  return FormatText("%s %s %s", MarketTables[instrument.market]->record.code, record->code, record->name);
}

// A context of the view's window for one drawing, or the caller's when one is given.
class TargetContext {
 public:
  TargetContext(TTechFormView& view, HDC given) : view_(view), dc_(given) {
    if (dc_ == nullptr && view_.HandleAllocated()) {
      dc_ = GetDC(view_.Handle());
      owned_ = dc_ != nullptr;
    }
  }
  ~TargetContext() {
    if (owned_) ReleaseDC(view_.Handle(), dc_);
  }
  TargetContext(const TargetContext&) = delete;
  TargetContext& operator=(const TargetContext&) = delete;
  HDC dc() const { return dc_; }

 private:
  TTechFormView& view_;
  HDC dc_ = nullptr;
  bool owned_ = false;
};

// The view's scratch bitmap of width x height in a memory context, made again when the size
// changed; null when it cannot be made.
HDC ScratchFor(TTechFormView& view, HDC target, int width, int height) {
  std::shared_ptr<TTechFormView::PresentScratch>& held = view.presentScratch;
  if (held == nullptr || held->width != width || held->height != height) {
    held.reset();
    auto made = std::make_shared<TTechFormView::PresentScratch>();
    made->dc = CreateCompatibleDC(target);
    made->bitmap = made->dc != nullptr ? CreateCompatibleBitmap(target, width, height) : nullptr;
    if (made->bitmap == nullptr) return nullptr;
    made->old = SelectObject(made->dc, made->bitmap);
    made->width = width;
    made->height = height;
    held = std::move(made);
  }
  return held->dc;
}

HFONT PresentSchemeFont(int entry) {
  const FontRecord& font = FontTable[entry];
  return CreateFontA(font.height, 0, 0, 0, font.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, font.face);
}

void CopyArea(HDC to, HDC from, const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (to == nullptr || from == nullptr || width <= 0 || height <= 0) return;
  BitBlt(to, area.left, area.top, width, height, from, area.left, area.top, SRCCOPY);
}

// The outline of the selected sub pane's part of the price-axis band; none for pane 0, a pane
// past the count, or a hidden band.
void FrameSelectedSubPane(const TTechFormView& view, HDC dc) {
  const int s = view.selectedSubPane;
  if (s <= 0 || s >= std::min(view.paneCount, kMaxPanes)) return;
  const RECT& pane = view.paneRects[s];
  RECT frame{};
  if (view.BandLeft() > 0) {
    frame = RECT{pane.left, pane.top + 1, pane.left + view.BandLeft(), pane.bottom};
  } else if (view.BandRight() > 0) {
    frame = RECT{pane.right - view.BandRight() + 1, pane.top + 1, pane.right - 1, pane.bottom};
  } else {
    return;
  }
  HBRUSH brush = CreateSolidBrush(ColorTable[kColor15]);
  FrameRect(dc, &frame, brush);
  DeleteObject(brush);
}

// Every drawn line in list order: a placed one recalculated from its anchors (with its handles
// when `handles` and the pointer is over it), one being placed or picked up as it stands.
void DrawLines(ChartLineHost& host, HDC dc, bool handles) {
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    TLine* line = host.lines[i];
    if (line == nullptr) continue;
    if (line->state == kLinePlaced)
      line->RecalcAndDraw(dc, handles && line->showHandles != 0);
    else
      line->Draw(dc, false);
  }
}

// Steps shared by PresentChart and FormPaint: a pending full repaint, then the composition on a
// scratch bitmap and one copy of the chart rectangle to `target`.
void ComposeOnto(TTechFormView& view, HDC target, bool handles) {
  if ((view.paintFlags & kPaintRebuildImage) != 0) {
    view.paintFlags &= ~kPaintRebuildImage;
    view.PaintChart();
  }
  if (!view.HasBackBuffer() || target == nullptr) return;
  const RECT chart = view.chartRect;
  if (chart.right - chart.left <= 0 || chart.bottom - chart.top <= 0) return;
  HDC dc = ScratchFor(view, target, chart.right, chart.bottom);
  if (dc == nullptr) return;
  {
    EDibBitmapDc buffer(*view.backBuffer, target);
    CopyArea(dc, buffer.dc(), chart);
  }
  FrameSelectedSubPane(view, dc);
  DrawLines(view.lineHost, dc, handles);
  view.DrawCrosshairLabels(false, dc);
  view.DrawCrosshairLines(dc);
  view.DrawRubberBand(dc);
  view.ShowCycleDates(dc);
  view.DrawLoadProgress(dc);
  CopyArea(target, dc, chart);
}

}  // namespace

// ---- Composition ----------------------------------------------------------------------------

void TTechFormView::PresentChart(bool show) {
  ++presentCount;
  if (BarTableShown()) {
    DrawGrid1->Invalidate();
    return;
  }
  if (!show) {
    Invalidate();
    return;
  }
  if (!HasBackBuffer()) return;
  TargetContext window(*this, nullptr);
  ComposeOnto(*this, window.dc(), true);
}

void TTechFormView::FormPaint(TObject*) {
  // In words what the window shows, for the tests that follow a chart end to end.
  std::string names;
  for (int p = 0; p < paneCount; ++p) {
    if (p > 0) names += ',';
    names += attr.paneIndicators[p];
  }
  std::vector<std::string> lines = {"K线图", FormatText("%d", VIEW_KLINE), InstrumentLine(attr.instrument),
                                    FormatText("周期 %u", attr.cycle), names};
  if (barCount > 0 && bars != nullptr) lines.push_back(FormatText("%u %u", barCount, bars[barCount - 1].close));
  shownLines = std::move(lines);

  if (!HasBackBuffer()) return;
  TCanvas* canvas = Canvas();
  ComposeOnto(*this, canvas != nullptr ? canvas->Handle() : nullptr, false);
}

// ---- Drawers of the composition -------------------------------------------------------------

void TTechFormView::DrawRubberBand(HDC given) {
  if (!rubberBandActive || rubberFrom.x == rubberTo.x || rubberFrom.y == rubberTo.y) return;
  TargetContext target(*this, given);
  HDC dc = target.dc();
  if (dc == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(kRubberBandColour));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldMode = SetROP2(dc, R2_XORPEN);
  const POINT outline[5] = {
      {rubberFrom.x, rubberFrom.y}, {rubberTo.x, rubberFrom.y}, {rubberTo.x, rubberTo.y}, {rubberFrom.x, rubberTo.y}, {rubberFrom.x, rubberFrom.y}};
  Polyline(dc, outline, 5);
  SetROP2(dc, oldMode);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void TTechFormView::ShowCycleDates(HDC given) {
  if (!spiralShown || barCount == 0 || timeAxis.empty()) return;
  // The cross-hair's column, else the newest bar's.
  int column = IsValidColumn(crossColumn) ? crossColumn : static_cast<int>(barCount) - 1;
  if (!IsValidColumn(column)) column = static_cast<int>(timeAxis.size()) - 1;
  TargetContext target(*this, given);
  if (target.dc() == nullptr) return;
  DrawCycleDateTable(target.dc(), paneRects[0].left + BandLeft(), paneRects[0].top + kPaneTitleHeight,
                     CycleDateOf(timeAxis[static_cast<std::size_t>(column)]));
}

void TTechFormView::SetLoadPercent(int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == loadPercent) return;
  loadPercent = percent;
  if (percent != 100) DrawLoadProgress(nullptr);
}

void TTechFormView::DrawLoadProgress(HDC given) {
  const int percent = loadPercent;
  const int width = chartRect.right - chartRect.left;
  if (percent >= 100 || width < kMinimumProgressWidth) return;
  TargetContext target(*this, given);
  HDC dc = target.dc();
  if (dc == nullptr) return;
  const RECT bar{chartRect.left, chartRect.top, chartRect.left + width * std::max(percent, 0) / 100,
                 chartRect.top + kTitleStripHeight};
  HBRUSH brush = CreateSolidBrush(ColorTable[kColor33]);
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
  HFONT font = PresentSchemeFont(kFont16);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, ColorTable[kColor01]);
  const std::string text = FormatText("%u%%", static_cast<unsigned>(percent));
  TextOutA(dc, chartRect.left + kProgressTextX, chartRect.top + kProgressTextY, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// ---- Close ----------------------------------------------------------------------------------

void TTechFormView::FormClose(TObject* sender, TCloseAction& action) {
  if (MFrame != nullptr && MFrame->ToolTip != nullptr) MFrame->ToolTip->Hide();
  DrawView<TTechForm>::FormClose(sender, action);

  HWND window = SubscriberWindow();
  if (overlayList != nullptr) {
    // The overlays after the head first, then the head; the records go with their indicators.
    UnsubscribeOverlaySeries(overlayList->next, window);
    if (overlayList->series >= 0 && window != nullptr) UnsubscribeAgent(overlayList->series, window, kSubscribeWindow);
    overlayList->series = -1;
    delete overlayList;
    overlayList = nullptr;
  }
  if (barSeries >= 0 && window != nullptr) UnsubscribeAgent(barSeries, window, kSubscribeWindow);
  barSeries = -1;

  for (CZvIndex*& pane : panes) {
    delete pane;
    pane = nullptr;
  }
  std::vector<PackedTime>().swap(timeAxis);
  if (bars != nullptr) GuardedFree(bars);
  bars = nullptr;
  barCapacity = 0;
  barCount = 0;
  infoMineCount = 0;
  weights.Clear();
  DeleteAllDrawnLines(lineHost);
  delete backBuffer;
  backBuffer = nullptr;
  presentScratch.reset();
  // What the steps above do not reach (the page writer's views, the raw bar copy) and the line
  // host's pointers into the freed bars and axis.
  ReleaseChartState();
  FillLineHost();
  action = caFree;
}

// ---- Key commands ---------------------------------------------------------------------------

void TTechFormView::ViewKeyCommand(int commandId) {
  switch (commandId) {
    case 28:
    case 29: ShowBarTable(true); break;
    case 77:
    case 78: PrevSubIndicator(); break;
    case 79:
    case 80: NextSubIndicator(); break;
    default: break;
  }
}


}  // namespace zuvo::chart
