// The K-line chart's mouse apart from the drawn lines: the press, the move and the release, the
// selection of indicators and overlays, split-line drags, time-axis drags and the zoom band.
#include "chart/Techfm.h"
#include "chart/ChartShared.h"
#include "shell/ViewHelpers.h"

#include "chart/Drawline.h"
#include "data/DataAgent.h"
#include "formula/IndexModel.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zuvo::chart {

namespace {

// Each pane of a dragged split keeps at least this many pixels.
constexpr int kMinimumPaneHeight = 32;
// A hover tip goes when the pointer moves further than this from where it was shown.
constexpr int kTipSlack = 3;
// A zoom band of this many columns or fewer is dropped.
constexpr double kMinimumBandColumns = 4;
// A press that began a line and comes up further than this from where it went down was a drag.
constexpr int kLineDragSlop = 3;
using zuvo::chart::kEraserTool;
// Bit 1 of the view's mode flags: the bar table is shown instead of the chart.
constexpr std::uint32_t kBarTableMode = 2;
// Rows of a pane's top that grab the split above it when pressed (the split itself is 2 rows).
constexpr int kSplitAboveRows = 4;

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
bool Contains(const std::int32_t (&r)[4], int x, int y) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; }

// Clamps v into [low, high]; low wins when the range is inverted.
int Clamp(int v, int low, int high) { return std::max(low, std::min(v, high)); }

double ColumnWidth(int zoomLevel) {
  const ZoomStep& step = ZoomOf(zoomLevel);
  return step.width + step.gap;
}

// The window's own context for drawing feedback at once; null without a window.
// The split guide goes into the back buffer as well as onto the window, so that a presentation
// during the drag shows it once and the next XOR step still removes it.
void XorSplitterGuide(TTechFormView& view) {
  view.DrawSplitterGuide(nullptr);
  WindowDc window(view.HandleAllocated() ? view.Handle() : nullptr);
  if (window.dc() != nullptr) view.DrawSplitterGuide(window.dc());
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

int TTechFormView::PaneAt(int x, int y) const {
  for (int g = 0; g < std::min(paneCount, kMaxPanes); ++g)
    if (Contains(paneRects[g], x, y)) return g;
  return -1;
}

bool TTechFormView::OnSplitLine(int g, int x, int y) const {
  const int count = std::min(paneCount, kMaxPanes);
  if (g < 0 || g >= count) return false;
  const RECT& pane = paneRects[g];
  if (x < pane.left + BandLeft() || x > pane.right - BandRight()) return false;
  return (g > 0 && y < pane.top + 2) || (g < count - 1 && y >= pane.bottom - 1);
}

bool TTechFormView::InTimeAxisStrip(int x, int y) const {
  return y >= chartRect.bottom - kTimeStripHeight && y <= chartRect.bottom && x >= chartRect.left + BandLeft() &&
         x < chartRect.right - BandRight();
}

int TTechFormView::ColumnUnder(int x) const {
  const int left = chartRect.left + BandLeft();
  const double offset = x < left ? 0.0 : std::trunc((x - left) / ColumnWidth(zoomLevel));
  return static_cast<int>(std::min<double>(FirstVisibleBar() + offset, 0x7FFFFFFF));
}

int TTechFormView::ZoomLevelFitting(double pixelsPerColumn) {
  for (int z = kMaxZoomLevel; z >= 0; --z)
    if (ColumnWidth(z) <= pixelsPerColumn) return z;
  return 0;
}

// ---- Press ----------------------------------------------------------------------------------

void TTechFormView::FormMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if ((attr.modeFlags & kBarTableMode) != 0) return;
  Activate();
  if (button != mbLeft) return;
  // Behind a dialog (the text of a line being placed, the line properties) the chart's state is
  // half-way through a change: a press must not act on it.
  if (ModalDialogOpen()) return;
  // A page-key step still waiting for its reload completes first: the press acts on what the
  // chart now shows.
  if (instrumentChangePending) CompleteInstrumentChange();
  if (splitDrag != 0 || timeAxisDrag || rubberBandActive) AbandonMouseDrag();

  if (!timeAxis.empty() && InTimeAxisStrip(x, y)) {
    timeAxisAnchorX = x;
    timeAxisDrag = true;
    return;
  }
  const int g = PaneAt(x, y);
  if (g < 0) return;

  if (OnSplitLine(g, x, y)) {
    if (crossShown) {
      DrawCrosshairLines();
      crossShown = false;
      crossColumn = -1;
      DrawPaneTitles();
    }
    const RECT& pane = paneRects[g];
    const int k = (y < pane.top + kSplitAboveRows && g > 0) ? g : g + 1;
    if (k < 1 || k >= std::min(paneCount, kMaxPanes)) return;
    const int low = paneRects[k - 1].top + kMinimumPaneHeight;
    const int high = std::max(low, paneRects[k].bottom - kMinimumPaneHeight);
    // The confinement's right and bottom edges lie outside it.
    ClipCursorToClient(this, pane.left + BandLeft(), low, pane.right - BandRight() + 1, high + 1);
    splitPoint = POINT{x, Clamp(y, low, high)};
    splitDrag = k;
    splitterGuideY = splitPoint.y;
    XorSplitterGuide(*this);
    return;
  }

  // The drawn lines come before anything else under the pointer.
  const bool drawingTool = DrawingToolChosen();
  if (drawingTool || holdingMode != 0 || lineHost.lineCount > 0) {
    // The price tag and the date label follow the pointer: they come off before a line follows
    // it (its XOR outline must not run under them) and stand at this press when the chart is
    // shown again, not where the line's following began.
    DrawCrosshairLabels(true);
    crosshair = POINT{x, y};
  }
  if (drawingTool && holdingMode != 1 && lineHost.lineCount >= kMaxDrawnLines) {
    // No 129th line: the tool goes back and the press selects.
    ShellHost()->ReleaseLineTool();
    cursorNumber = 0;
    SelectAt(g, x, y);
    return;
  }
  if (!drawingTool) {
    // A placement whose tool went away (the palette closed) cannot finish: drop the partial line.
    if (holdingMode == 1) EndLineHolding();
    if (holdingMode == 2 && DropHeldLine(x, y)) return;
    if (holdingMode == 0 && lineHost.lineCount > 0 && PickUpOrEraseLine(x, y)) return;
  }
  if (drawingTool) {
    const bool beginsLine = holdingMode == 0;
    PlaceLine(g, x, y, ShellHost()->CurrentLineTool());
    // A line finished by this press: the chart shown again, the tags at the press.
    if (holdingMode == 0) PresentChart();
    linePressed = beginsLine && holdingMode == 1;
    linePressPoint = POINT{x, y};
    return;
  }
  SelectAt(g, x, y);
}

void TTechFormView::AbandonMouseDrag() {
  if (splitDrag != 0) {
    ClipCursorToRect(this, nullptr);
    XorSplitterGuide(*this);
    splitterGuideY = -1;
    splitDrag = 0;
  }
  if (rubberBandActive) {
    ClipCursorToRect(this, nullptr);
    DrawRubberBand();
    rubberBandActive = false;
    zoomBandPane = -1;
  }
  timeAxisDrag = false;
}

// ---- Selection ------------------------------------------------------------------------------

CZvIndex* TTechFormView::IndicatorAt(int g, int x, int y) {
  if (g < 0 || g >= std::min(paneCount, kMaxPanes)) return nullptr;
  const RECT& pane = paneRects[g];
  const int aL = BandLeft();
  const int aR = BandRight();
  const int a = aL + aR;
  const bool arbitrage = InArbitrage();
  const bool inPlot = x >= pane.left + aL && x <= pane.right - aR;
  if (!inPlot) return nullptr;
  CZvIndex* chosen = nullptr;
  if (y < pane.top + kPaneTitleHeight) {
    if (g == 0 && arbitrage) {
      if (Contains(overlayTitleRects[0], x, y) && panes[0] != nullptr) chosen = panes[0];
    } else if (g == 0 && overlayList != nullptr) {
      int i = 0;
      for (COverlappedStock* o = overlayList; o != nullptr && i < kMaxOverlays && chosen == nullptr; o = o->next, ++i)
        if (o->indicator != nullptr && Contains(overlayTitleRects[i], x, y)) chosen = o->indicator;
    }
    if (chosen == nullptr) {
      const bool headOnly = g == 0 && overlayList != nullptr;
      for (CZvIndex* index = panes[g]; index != nullptr && chosen == nullptr; index = headOnly ? nullptr : index->next)
        if (Contains(index->titleRect, x, y)) chosen = index;
    }
    return chosen;
  }
  if (bars == nullptr || barCount == 0 || timeAxis.empty()) return nullptr;
  const RECT plot{pane.left + aL, pane.top, pane.right - aR, pane.bottom - kPlotInset};
  const POINT point{x, y};
  const ZoomStep& step = ZoomOf(zoomLevel);
  const double c = step.width + step.gap;
  const int first = static_cast<int>(std::min<std::uint32_t>(FirstVisibleBar(), 0x7FFFFFFF));
  const double columns = std::trunc((chartRect.right - chartRect.left - a) / c);
  const int n = columns > 0 ? static_cast<int>(std::min(columns, 1e9)) : 0;
  const int axisLength = static_cast<int>(std::min<std::size_t>(timeAxis.size(), 0x7FFFFFFF));
  const bool reversed = N37 != nullptr && N37->Checked();
  if (g == 0 && overlayList != nullptr && !arbitrage) {
    for (COverlappedStock* o = overlayList; o != nullptr && chosen == nullptr; o = o->next) {
      if (o->indicator == nullptr || o->series < 0) continue;
      const CDataAgent* agent = GetAgent(o->series);
      if (agent == nullptr || agent->records == nullptr || agent->recordCount <= 0) continue;
      if (o->indicator->HitTest(point, plot, first, n, timeAxis.data(), axisLength,
                                static_cast<const ChartBar*>(agent->records), agent->recordCount, step.width, step.gap,
                                o->range[0], o->range[1], reversed))
        chosen = o->indicator;
    }
  }
  if (chosen == nullptr) {
    const ChartBar* chainBars = bars;
    int chainCount = static_cast<int>(std::min<std::uint32_t>(barCount, 0x7FFFFFFF));
    if (g == 0 && arbitrage) {
      const CDataAgent* agent = overlayList->series >= 0 ? GetAgent(overlayList->series) : nullptr;
      chainBars = agent != nullptr ? static_cast<const ChartBar*>(agent->records) : nullptr;
      chainCount = agent != nullptr && chainBars != nullptr ? agent->recordCount : 0;
    }
    const bool chainReversed = reversed && (g == 0 || KLineChartSettings().reverseSub);
    const bool headOnly = g == 0 && overlayList != nullptr;
    if (chainBars != nullptr && chainCount > 0) {
      for (CZvIndex* index = panes[g]; index != nullptr && chosen == nullptr; index = headOnly ? nullptr : index->next) {
        if (index->HitTest(point, plot, first, n, timeAxis.data(), axisLength, chainBars, chainCount, step.width,
                           step.gap, paneMin[g], paneMax[g], chainReversed))
          chosen = index;
      }
    }
  }
  return chosen;
}

bool TTechFormView::SelectOnly(CZvIndex* chosen) {
  bool changed = false;
  if (!InArbitrage()) {
    for (COverlappedStock* o = overlayList; o != nullptr; o = o->next) {
      if (o->indicator != nullptr && o->indicator->selected != 0) changed = true;
      if (o->indicator != nullptr) o->indicator->selected = 0;
    }
  }
  for (int p = 0; p < std::min(paneCount, kMaxPanes); ++p) {
    for (CZvIndex* index = panes[p]; index != nullptr; index = index->next) {
      if (index->selected != 0) changed = true;
      index->selected = 0;
    }
  }
  if (chosen != nullptr) {
    chosen->selected = 1;
    changed = true;
  }
  return changed;
}

void TTechFormView::SelectAt(int g, int x, int y) {
  const RECT& pane = paneRects[g];
  const int aL = BandLeft();
  const int aR = BandRight();
  const int a = aL + aR;

  if (g > 0 && g != selectedSubPane) {
    // The frame around the selected pane's band moves with the composition.
    selectedSubPane = g;
    PresentChart();
    const bool inBand = (aL > 0 && x < pane.left + a) || (aR > 0 && x > pane.right - a);
    if (inBand) return;
  }

  const bool changed = SelectOnly(IndicatorAt(g, x, y));
  const bool inPlot = x >= pane.left + aL && x <= pane.right - aR;
  if (inPlot && y >= pane.top + kPaneTitleHeight) {
    // Every press in the plot below the titles starts a zoom band inside that plot.
    ClipCursorToClient(this, pane.left + aL, pane.top + kPaneTitleHeight, pane.right - aR + 1, pane.bottom - kPlotInset + 1);
    rubberFrom = rubberTo = POINT{x, Clamp(y, pane.top + kPaneTitleHeight, pane.bottom - kPlotInset)};
    rubberBandActive = true;
    zoomBandPane = g;
  }
  if (changed) {
    PaintChart();
    PresentChart();
  }
}

void TTechFormView::SelectForContextMenu(int x, int y) {
  if (BarTableShown()) return;
  const int g = PaneAt(x, y);
  bool moved = false;
  if (g > 0 && g != selectedSubPane) {
    selectedSubPane = g;
    moved = true;
  }
  // What is under the pointer, or nothing: the menu never acts on an indicator chosen before.
  const bool changed = SelectOnly(g >= 0 ? IndicatorAt(g, x, y) : nullptr);
  if (changed || moved) {
    PaintChart();
    PresentChart();
  }
}

// ---- Move -----------------------------------------------------------------------------------

void TTechFormView::FormMouseMove(TObject*, TShiftState, int x, int y) {
  if (HandleAllocated()) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.hwndTrack = Handle();
    track.dwHoverTime = HOVER_DEFAULT;
    if (!hoverTracking) {
      track.dwFlags = TME_HOVER | TME_LEAVE;
      TrackMouseEvent(&track);
      hoverTracking = true;
      hoverArmed = true;
    } else if (!hoverArmed) {
      track.dwFlags = TME_HOVER;
      TrackMouseEvent(&track);
      hoverArmed = true;
    }
  }
  const bool tipShown = tipPoint.x != -1 || tipPoint.y != -1;
  const bool barTable = (attr.modeFlags & kBarTableMode) != 0;
  if (tipShown && (barTable || std::abs(x - tipPoint.x) > kTipSlack || std::abs(y - tipPoint.y) > kTipSlack)) {
    tipPoint = POINT{-1, -1};
    IShellHost* host = ShellHost();
    if (EToolTip* tip = host != nullptr ? host->ToolTipWindow() : nullptr) tip->Hide();
  }
  if (barTable) return;
  hoverPoint = POINT{x, y};

  if (splitDrag != 0) {
    const int k = splitDrag;
    const int low = paneRects[k - 1].top + kMinimumPaneHeight;
    const int high = std::max(low, paneRects[k].bottom - kMinimumPaneHeight);
    XorSplitterGuide(*this);
    splitPoint = POINT{x, Clamp(y, low, high)};
    splitterGuideY = splitPoint.y;
    XorSplitterGuide(*this);
    return;
  }
  if (timeAxisDrag) {
    if (!timeAxis.empty()) DragTimeAxis(x);
    return;
  }
  if (rubberBandActive) {
    const int g = zoomBandPane;
    if (g < 0 || g >= std::min(paneCount, kMaxPanes)) return;
    const RECT& pane = paneRects[g];
    DrawRubberBand();
    rubberTo = POINT{Clamp(x, pane.left + BandLeft(), pane.right - BandRight()),
                     Clamp(y, pane.top + kPaneTitleHeight, pane.bottom - kPlotInset)};
    DrawRubberBand();
    return;
  }
  if (holdingMode != 0) {
    if (ModalDialogOpen()) return;
    // What presents the chart while the line follows (a marker, the golden section) shows the
    // tags at the pointer.
    crosshair = POINT{x, y};
    FollowLine(x, y);
    return;
  }
  IdleMove(x, y);
}

int TTechFormView::IdleCursorAt(int x, int y) {
  if (InTimeAxisStrip(x, y)) return 7;
  if (OnSplitLine(PaneAt(x, y), x, y)) return 4;
  IShellHost* host = ShellHost();
  const int tool = host != nullptr ? host->CurrentLineTool() : -1;
  if (tool != -1 && tool != kEraserTool) return 1;
  return HoverLines(x, y);
}

void TTechFormView::IdleMove(int x, int y) {
  cursorNumber = IdleCursorAt(x, y);
  ShowCycleDates();
  bool newColumn = false;
  if (!timeAxis.empty() && crossShown) {
    int column = -1;
    x = CrosshairLineX(x, &column);
    if (column != crossColumn) {
      crossColumn = column;
      newColumn = true;
    }
  }
  if (crosshair.x == x && crosshair.y == y) {
    if (newColumn) {
      DrawPaneTitles(nullptr, true);
      UpdateDataWindow();
    }
    return;
  }
  crossOnClose = false;
  crossAwaitX = -1;
  crossDate.kept = false;
  // Both read-outs come off before the titles change under them and go back at the new point
  // after: the cross-hair is XOR-drawn and must be erased where it was drawn.
  DrawCrosshairLabels(true);
  if (crossShown) DrawCrosshairLines();
  if (newColumn) DrawPaneTitles();
  crosshair = POINT{x, y};
  DrawCrosshairLabels(false);
  DrawCrosshairLines();
  UpdateDataWindow();
}

int TTechFormView::CrosshairLineX(int x, int* column) const {
  int under = timeAxis.empty() ? -1 : ColumnUnder(x);
  if (under >= 0 && static_cast<std::size_t>(under) >= timeAxis.size()) {
    // Past the newest bar the vertical line stays on it: the lines never stand on no bar.
    under = static_cast<int>(timeAxis.size()) - 1;
    if (under >= static_cast<int>(FirstVisibleBar()))
      x = ColumnCentre(under);
    else
      under = -1;
  }
  if (column != nullptr) *column = under;
  return x;
}

void TTechFormView::DragTimeAxis(int x) {
  const double c = ColumnWidth(zoomLevel);
  const double dx = static_cast<double>(x) - timeAxisAnchorX;
  if (std::fabs(dx) < c) return;
  const long long t = static_cast<long long>(std::trunc(dx / c));
  const long long length = static_cast<long long>(timeAxis.size());
  const int a = BandLeft() + BandRight();
  const double m = std::trunc((chartRect.right - chartRect.left - a) * kFollowFill / c);
  const long long d = m >= 0 && m < static_cast<double>(length) ? length - static_cast<long long>(m) : 0;
  if (firstVisible != -1) {
    if (t < 1) {
      // Dragging left brings newer bars in; reaching the default position follows the newest.
      long long first = static_cast<long long>(firstVisible) - t;
      firstVisible = first >= d ? -1 : static_cast<int>(first);
      PaintChart();
      PresentChart();
    } else if (firstVisible != 0) {
      firstVisible = t < firstVisible ? static_cast<int>(firstVisible - t) : 0;
      PaintChart();
      PresentChart();
    }
  } else if (t > 0) {
    // The first step from the newest bar only fixes the view where it stands.
    if (d > 0) firstVisible = static_cast<int>(std::min<long long>(d, 0x7FFFFFFF));
    if (t >= d) {
      CopyBars(false, false, kRequestMoreHistory);
      RecalculateIndicators(nullptr, false);
    }
    if (firstVisible != -1 && static_cast<std::size_t>(firstVisible) >= timeAxis.size()) firstVisible = -1;
    PaintChart();
    PresentChart();
  }
  const long long step = static_cast<long long>(std::trunc(static_cast<double>(t) * c));
  timeAxisAnchorX = step != 0 ? static_cast<int>(std::clamp<long long>(timeAxisAnchorX + step, -kPixelLimit, kPixelLimit)) : x;
}

// ---- Release --------------------------------------------------------------------------------

void TTechFormView::FormMouseUp(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if ((attr.modeFlags & kBarTableMode) != 0) return;
  if (button == mbLeft && linePressed) {
    linePressed = false;
    // A line dragged out from its first anchor ends where the button comes up, kept as if
    // clicked there: it would otherwise stay a pointer outline that the next repaint wipes.
    const bool dragged = std::abs(x - linePressPoint.x) > kLineDragSlop || std::abs(y - linePressPoint.y) > kLineDragSlop;
    if (dragged && holdingMode == 1 && DrawingToolChosen() && !ModalDialogOpen()) {
      const int g = PaneAt(x, y);
      PlaceLine(g >= 0 ? g : 0, x, y, ShellHost()->CurrentLineTool());
      if (holdingMode == 0) PresentChart();
    }
    return;
  }
  if (splitDrag != 0) {
    const int k = splitDrag;
    ClipCursorToRect(this, nullptr);
    XorSplitterGuide(*this);
    splitterGuideY = -1;
    splitDrag = 0;
    if (k < 1 || k >= std::min(paneCount, kMaxPanes)) return;
    const int low = paneRects[k - 1].top + kMinimumPaneHeight;
    const int high = std::max(low, paneRects[k].bottom - kMinimumPaneHeight);
    const int row = Clamp(y, low, high);
    paneRects[k - 1].bottom = row;
    paneRects[k].top = row;
    UpdatePaneRatios();
    crosshair = POINT{-1, -1};
    if (Panel2 != nullptr && Panel2->Visible()) crossShown = true;
    PaintChart();
    PresentChart();
    SettleCrosshair(true);
    return;
  }
  if (timeAxisDrag) {
    timeAxisDrag = false;
    crosshair = POINT{-1, -1};
    PaintChart();
    PresentChart();
    SettleCrosshair(true);
    return;
  }
  if (rubberBandActive) {
    ClipCursorToRect(this, nullptr);
    const int g = zoomBandPane;
    if (g >= 0 && g < std::min(paneCount, kMaxPanes)) x = Clamp(x, paneRects[g].left + BandLeft(), paneRects[g].right - BandRight());
    const double c = ColumnWidth(zoomLevel);
    const double s = std::fabs(static_cast<double>(rubberFrom.x) - x) / c;
    if (s <= kMinimumBandColumns) {
      DrawRubberBand();
      rubberBandActive = false;
      zoomBandPane = -1;
      return;
    }
    rubberBandActive = false;
    zoomBandPane = -1;
    const int left = std::min<int>(rubberFrom.x, x);
    const int a = BandLeft() + BandRight();
    const long long e = static_cast<long long>(std::trunc((left - chartRect.left - BandLeft()) / c)) + FirstVisibleBar();
    const double p = (chartRect.right - chartRect.left - a) / s;
    zoomLevel = ZoomLevelFitting(p);
    firstVisible = -1;
    if (e < static_cast<long long>(FirstVisibleBar())) firstVisible = static_cast<int>(std::max<long long>(e, 0));
    PaintChart();
    PresentChart(false);
  }
}

}  // namespace zuvo::chart
