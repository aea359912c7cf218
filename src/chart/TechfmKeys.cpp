// The K-line chart's keyboard commands, the double click and the sub-pane indicator steps.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/ColumnSpanTimes.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "data/BarFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "formula/IndexDraw.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "views/Infolink.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zuvo::chart {

namespace {

// Property bit 0x200: Enter does not switch the cell to the quote list.
constexpr std::uint32_t kPropertyEnterStays = 0x200;
using zuvo::chart::kInfoMineKind;
// The mark strip lies under pane 0's title: from 2 rows above the title's end to 6 below.
constexpr int kMarkStripAbove = 2;
constexpr int kMarkStripBelow = 6;
// A mark opens when it lies within this many pixels of the double click.
constexpr double kMarkReach = 3.0;
// The settle timer looks at the focus this often while a page-key step waits for its reload.
constexpr unsigned kSettleTickMs = 100;

constexpr char kDeleteSubPaneQuestion[] = "删除副图？  ";
constexpr char kConfirmCaption[] = "确认";

bool Has(TShiftState shift, TShiftStateBit bit) { return shift.Contains(bit); }

bool IsDailyPeriod(int tag) { return tag >= 8 && tag <= 12; }

// A stored browse-list position kept inside the list, then stepped with wrap-around.
int StepPosition(int position, int count, bool next) {
  position = std::clamp(position, 0, count - 1);
  return next ? (position + 1) % count : (position + count - 1) % count;
}

bool AnySelected(const CZvIndex* chain) {
  for (const CZvIndex* index = chain; index != nullptr; index = index->next)
    if (index->selected != 0) return true;
  return false;
}

using zuvo::chart::PostResubscribe;

// The sub-chart definitions of the indicator manager in list order: groups in order, each
// group's definitions in order, without those placed over or as the main chart.
std::vector<const CZvIndex*> SubChartDefinitions() {
  std::vector<const CZvIndex*> names;
  const CZvIndexManager* manager = IndexManager();
  if (manager == nullptr) return names;
  for (const CZvIndexGroup* group = manager->groups; group != nullptr; group = group->next)
    for (const CZvIndex* index = group->indexes; index != nullptr; index = index->next) {
      const std::uint32_t placement = index->flags & kIndexGraphTypeMask;
      if (placement != 1 && placement != 2) names.push_back(index);
    }
  return names;
}

}  // namespace

// ---- Small geometry of the keys -----------------------------------------------------------------

namespace {

struct KeyGeometry {
  int axis = 0;     // time-axis length
  int n = 0;        // whole columns that fit
  int d = 0;        // first column while following the newest bar
  double c = 1;     // column width
};

KeyGeometry KeyGeometryOf(const TTechFormView& view) {
  KeyGeometry g;
  g.axis = static_cast<int>(std::min<std::size_t>(view.timeAxis.size(), INT_MAX / 2));
  const ZoomStep& step = ZoomOf(view.zoomLevel);
  g.c = step.width + step.gap;
  g.n = view.PaintColumnCount();
  const double m = std::trunc(view.PlotWidth() * kFollowFill / g.c);
  const int fill = m > 0 ? static_cast<int>(std::min<double>(m, INT_MAX / 2)) : 0;
  g.d = fill < g.axis ? g.axis - fill : 0;
  return g;
}

}  // namespace

// ---- Keys -----------------------------------------------------------------------------------------

void TTechFormView::FormKeyDown(TObject*, WORD& key, TShiftState shift) {
  if ((attr.modeFlags & kBarTableMode) != 0) {
    if (key == VK_ESCAPE) ShowBarTable(false);
    return;
  }
  const WORD pressed = key;
  key = 0;
  // Keys a modal dialog let through (posted ones, the page window's calls) must not act behind
  // it, least of all re-enter the sub-pane question.
  if (ModalDialogOpen() || keyQuestionOpen) return;
  if (pressed != VK_PRIOR && pressed != VK_NEXT) CompleteInstrumentChange();

  const KeyGeometry g = KeyGeometryOf(*this);
  const bool dragIdle = splitterGuideY < 0 && !dragging;
  const bool withAxis = g.axis > 0;
  const bool modified = Has(shift, ssShift) || Has(shift, ssCtrl);

  switch (pressed) {
    case VK_RETURN: {
      POINT at{};
      ::GetCursorPos(&at);
      if (HandleAllocated()) ::ScreenToClient(Handle(), &at);
      if (crossShown && dragIdle && withAxis && IsDailyPeriod(attr.cycle)) {
        const int k = KeyColumnAt(at.x);
        if (IsValidColumn(k) && page != nullptr && page->HandleAllocated()) {
          ::PostMessageA(page->Handle(), MsgCellShowTrend, timeAxis[static_cast<std::size_t>(k)],
                       reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
          return;
        }
      }
      if ((attr.propertyFlags & kPropertyEnterStays) == 0) {
        RepfmClick(nullptr);
      } else if (dragIdle && withAxis) {
        ChartDoubleClick(at.x, at.y);
      }
      return;
    }
    case VK_ESCAPE: EscapeKey(); return;
    case VK_PRIOR:
    case VK_NEXT:
      StepInstrument(pressed == VK_NEXT);
      // The key was typed into the chart: the keys are the chart's.
      if (CanFocus()) SetFocus();
      return;
    case VK_END:
    case VK_HOME:
      if (!crossShown || !dragIdle || !withAxis) return;
      if (modified) {
        firstVisible = pressed == VK_HOME ? 0 : -1;
        PaintChart();
        PresentChart();
        SettleCrosshair(true);
      } else {
        MoveCrosshairByKey(pressed, shift);
      }
      return;
    case VK_LEFT:
    case VK_RIGHT:
      if (!dragIdle || !withAxis) return;
      if (modified)
        ScrollByKey(pressed == VK_LEFT, Has(shift, ssCtrl));
      else
        MoveCrosshairByKey(pressed, shift);
      return;
    case VK_UP:
      if (SideListPaused() && SidePanelShown()) {
        StepSideListRow(VK_UP);
      } else if (zoomLevel < kMaxZoomLevel && withAxis) {
        SetZoomLevel(zoomLevel + 1);
      }
      return;
    case VK_DOWN:
      if (SideListPaused() && SidePanelShown()) {
        StepSideListRow(VK_DOWN);
      } else if (zoomLevel > 0 && withAxis) {
        // The zoom is taken directly: the chart paints once, after the position is settled.
        zoomLevel -= 1;
        const KeyGeometry wider = KeyGeometryOf(*this);
        const double m = std::trunc(PlotWidth() * kFollowFill / wider.c);
        if (m > wider.axis) {
          CopyBars(false, true, kRequestMoreHistory);
          RecalculateIndicators(nullptr, false);
        }
        const KeyGeometry now = KeyGeometryOf(*this);
        if (firstVisible != -1 && firstVisible >= now.d) firstVisible = -1;
        PaintChart();
        PresentChart();
        SettleCrosshair(true);
      }
      return;
    case VK_DELETE: DeleteKey(); return;
    default: return;
  }
}

void TTechFormView::FormKeyUp(TObject*, WORD& key, TShiftState) {
  const WORD released = key;
  key = 0;
  if ((attr.modeFlags & kBarTableMode) != 0) return;
  if (released == VK_PRIOR || released == VK_NEXT) CompleteInstrumentChange();
}

// ---- PgUp / PgDn ----------------------------------------------------------------------------------

void TTechFormView::StepInstrument(bool next) {
  const STKPTR current = attr.instrument;
  const SharedInstrumentList* list = navlist::Resolve(navListId);
  if (list != nullptr && !list->items.empty()) {
    const int count = static_cast<int>(std::min<std::size_t>(list->items.size(), INT_MAX));
    navPosition = StepPosition(navPosition, count, next);
    attr.instrument = list->items[static_cast<std::size_t>(navPosition)];
  } else {
    const auto block = static_cast<std::uint16_t>(attr.currentBlock);
    const STKPTR inBlock = next ? NextInBlock(block, current) : PrevInBlock(block, current);
    attr.instrument = inBlock != current ? inBlock : (next ? NextInstrument(current) : PrevInstrument(current));
  }
  // Pending from here on: whatever repaints before the reload keeps the figures under the
  // instrument they belong to.
  instrumentChangePending = true;
  extraQuoteSeen = false;
  PaintQuoteBoard();

  instrumentSettleTicks = 0;
  if (instrumentSettleTimer == nullptr) {
    instrumentSettleTimer = new TTimer(this);
    instrumentSettleTimer->SetEnabled(false);
    instrumentSettleTimer->SetInterval(kSettleTickMs);
    instrumentSettleTimer->OnTimer = [this](TObject*) { SettleTick(); };
  }
  // Restarted at every step: the ticks count from the newest one.
  instrumentSettleTimer->SetEnabled(false);
  instrumentSettleTimer->SetEnabled(true);
}

void TTechFormView::SettleTick() {
  if (!instrumentChangePending) {
    if (instrumentSettleTimer != nullptr) instrumentSettleTimer->SetEnabled(false);
    return;
  }
  const HWND focus = ::GetFocus();
  const bool focused = HandleAllocated() && focus != nullptr && (focus == Handle() || ::IsChild(Handle(), focus));
  ++instrumentSettleTicks;
  if (!focused || instrumentSettleTicks * kSettleTickMs >= kInstrumentSettleMs) CompleteInstrumentChange();
}

void TTechFormView::CompleteInstrumentChange() {
  if (!instrumentChangePending) return;
  instrumentChangePending = false;
  instrumentSettleTicks = 0;
  if (instrumentSettleTimer != nullptr) instrumentSettleTimer->SetEnabled(false);

  LoadWeights();
  SubscribeData(0, true);
  // The line list is read again for the new instrument; CopyBars drops any held figure.
  CopyBars(true, true, kRequestLaterOverlays);
  LoadInfoMines(true);
  RecalculateIndicators(nullptr, false);
  PaintChart();
  PresentChart();
  SettleCrosshair(true);
  ScrollSideListToNewest();
  MsgPagePaint(nullptr);
  IShellHost* host = ShellHost();
  if (HWND main = host != nullptr ? host->MainWindowHandle() : nullptr; main != nullptr)
    ::SendMessageA(main, MsgLinkInstrument, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  PostResubscribe();
}

// ---- Esc ------------------------------------------------------------------------------------------

PackedTime TTechFormView::FirstVisibleTime() const {
  if (timeAxis.empty()) return 0;
  const std::size_t first = std::min<std::size_t>(FirstVisibleBar(), timeAxis.size() - 1);
  return timeAxis[first];
}

void TTechFormView::KeepFirstVisibleTime(PackedTime time) {
  BuildTimeAxis();
  firstVisible = -1;
  crossColumn = -1;
  const int found = FindTimeIndex(timeAxis.data(), static_cast<int>(timeAxis.size()), time);
  firstVisible = found != -1 && found >= static_cast<int>(FirstVisibleBar()) ? -1 : found;
}

bool TTechFormView::HideDataWindow() {
  const bool windowShown = Panel2 != nullptr && Panel2->Visible();
  if (!windowShown && !crossShown) return false;
  crossOnClose = false;
  crossAwaitX = -1;
  crossDate.kept = false;
  // The tags go with the lines: erased, and the point they read forgotten, so that no repaint
  // (the titles' refresh below, the next quote) draws them again.
  DrawCrosshairLabels(true);
  if (crossShown) {
    DrawCrosshairLines();
    crossShown = false;
    crossColumn = -1;
  }
  crosshair = POINT{-1, -1};
  DrawPaneTitles(nullptr, true);
  if (Panel2 != nullptr) Panel2->SetVisible(false);
  return true;
}

void TTechFormView::ViewDeactivated() {
  // Left on, the window would stay over the price axis reading dashes once the lines went with
  // the pointer, until the chart was clicked again and Esc pressed.
  HideDataWindow();
}

void TTechFormView::EscapeKey() {
  if (HideDataWindow()) {
    if (CanFocus()) SetFocus();
    return;
  }
  if (overlayList != nullptr) {
    if (InArbitrage()) {
      RemoveOverlays();
    } else {
      const PackedTime time = FirstVisibleTime();
      UnsubscribeOverlaySeries(overlayList, SubscriberWindow());
      delete overlayList;
      overlayList = nullptr;
      overlaySet = false;
      KeepFirstVisibleTime(time);
      RecalculateMainPane();
    }
    PaintChart();
    PresentChart();
    PostResubscribe();
    return;
  }
  if (page != nullptr && page->HandleAllocated())
    ::PostMessageA(page->Handle(), MsgCellBack, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
}

// ---- Scrolling and the keyboard cross-hair --------------------------------------------------------

void TTechFormView::ScrollByKey(bool left, bool ctrl) {
  const KeyGeometry g = KeyGeometryOf(*this);
  if (firstVisible == -1) firstVisible = g.d;
  const int step = ctrl ? (g.n > 6 ? g.n - 5 : 1) : (g.n > 2 ? g.n / 2 : 1);
  if (left) {
    if (step > firstVisible) {
      CopyBars(false, false, kRequestMoreHistory);
      RecalculateIndicators(nullptr, false);
    }
    // The copy may have dropped a position past its axis already.
    if (firstVisible == -1 || firstVisible >= static_cast<int>(timeAxis.size()))
      firstVisible = -1;
    else
      firstVisible = step < firstVisible ? firstVisible - step : 0;
  } else {
    firstVisible += step;
    if (firstVisible >= g.d) firstVisible = -1;
  }
  PaintChart();
  PresentChart();
  // The cross-hair holds no stale height: it moves onto the close of the bar now under it.
  SettleCrosshair(true);
}

int TTechFormView::KeyColumnAt(int x) const {
  // Left of the plot the column is the first visible one.
  return x < chartRect.left + BandLeft() ? static_cast<int>(FirstVisibleBar()) : ColumnAt(x);
}

void TTechFormView::KeepCrosshairColumn(int column) {
  if (!crossShown || !IsValidColumn(column)) return;
  // A column the narrower plot no longer shows gives way to the first one it does.
  const int first = static_cast<int>(FirstVisibleBar());
  const int shown = std::clamp(column, first, std::max(first, first + static_cast<int>(VisibleBarCount()) - 1));
  const int x = ColumnCentre(shown);
  crosshair.x = x;
  hoverPoint.x = x;
  crossColumn = shown;
}

POINT TTechFormView::KeyCrosshairPoint(int column, double* valueOnRow) const {
  POINT at{ColumnCentre(column), hoverPoint.y};
  if (valueOnRow != nullptr) *valueOnRow = std::numeric_limits<double>::quiet_NaN();
  if (!IsValidColumn(column)) return at;
  const PackedTime time = timeAxis[static_cast<std::size_t>(column)];
  double value = 0;
  bool found = false;
  if (InArbitrage()) {
    ChartBar* records = nullptr;
    int count = 0;
    const CZvIndex* main = panes[0];
    if (main != nullptr && overlayList->series >= 0 && CDataAgent::GetRecords(overlayList->series, &records, &count) != 0 &&
        records != nullptr && count > 0) {
      const int bar = FindBarByTime(records, count, time);
      const CZvIndexVariable* first = main->GetVariable(0);
      if (bar >= 0 && first != nullptr && static_cast<std::uint32_t>(bar) < main->calculatedBarCount) {
        value = first->GetValue(static_cast<std::uint32_t>(bar));
        found = true;
      }
    }
  } else if (bars != nullptr && barCount > 0) {
    const int bar = FindBarByTime(bars, static_cast<int>(barCount), time);
    if (bar >= 0) {
      const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
      // A divisor of 0 counts as 1.
      const double divisor = record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1.0;
      value = bars[bar].close / divisor;
      found = true;
    }
  }
  const RECT& pane = paneRects[0];
  const double low = paneMin[0];
  const double high = paneMax[0];
  // A pane without a range (nothing painted yet, a flat series) has no row for a value.
  if (!found || !(high > low) || !std::isfinite(value)) return at;
  const double rows = pane.bottom - kPlotInset - pane.top - kPaneTitleHeight;
  const double offset = std::trunc((value - low) * rows / (high - low));
  // Turned upside down (N37) the pane draws larger values lower, from under its title.
  const bool reversed = N37 != nullptr && N37->Checked();
  const double y = reversed ? pane.top + kPaneTitleHeight + offset : pane.bottom - kPlotInset - offset;
  at.y = static_cast<int>(std::clamp(y, static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
  if (valueOnRow != nullptr) *valueOnRow = value;
  return at;
}

void TTechFormView::SettleCrosshair(bool rescaled, int keepColumn) {
  if (!crossShown) {
    crossOnClose = false;
    return;
  }
  // A drag or a line being held owns the pointer until it ends; its end settles.
  if (splitDrag != 0 || timeAxisDrag || rubberBandActive || holdingMode != 0) return;
  const CDataAgent* series = GetAgent(barSeries);
  if (crossDate.kept && barCount > 0 && (series == nullptr || series->historyCount > 0)) {
    // Another instrument's bars are here, its history with them (today's bar alone may come
    // first): the bar of the date the cross-hair stood on, shown.
    crossDate.kept = false;
    keepColumn = DateColumn(crossDate);
    rescaled = true;
    if (IsValidColumn(keepColumn)) ShowColumn(keepColumn);
  }
  const int first = static_cast<int>(FirstVisibleBar());
  const int visible = static_cast<int>(VisibleBarCount());
  const bool lineInPlot = PointInPlotArea(crosshair);
  // The bar under the vertical line (or the one asked to be kept, or the pointer's when the
  // line was taken off), kept among the bars the plot shows.
  int column = -1;
  if (IsValidColumn(keepColumn)) {
    column = keepColumn;
  } else if (lineInPlot) {
    column = KeyColumnAt(crosshair.x);
  } else if (crossAwaitX >= 0) {
    column = KeyColumnAt(crossAwaitX);
  } else if (PointInPlotArea(hoverPoint)) {
    column = KeyColumnAt(hoverPoint.x);
  }
  if (visible >= 1 && column >= 0) column = std::clamp(column, first, first + visible - 1);
  if (barCount == 0 && (lineInPlot || crossAwaitX >= 0)) {
    // The chart holds no bars yet (another instrument's or period's are on their way): the
    // cross-hair stays on with nothing of it shown, and stands on the bar under its line's x
    // once they are here.
    if (lineInPlot) {
      DrawCrosshairLabels(true);
      DrawCrosshairLines();
      crossAwaitX = crosshair.x;
      crosshair = POINT{-1, -1};
    }
    crossOnClose = false;
    if (crossColumn != -1) {
      crossColumn = -1;
      DrawPaneTitles(nullptr, true);
    }
    if (Panel2 != nullptr) Panel2->SetVisible(false);
    return;
  }
  // Back from waiting for bars: the data window comes back with the lines.
  const bool windowBack = crossAwaitX >= 0;
  crossAwaitX = -1;
  if (visible < 1 || !IsValidColumn(column)) {
    // No bar for the lines to stand on: everything goes, the data window with them.
    HideDataWindow();
    return;
  }
  const POINT onClose = KeyCrosshairPoint(column);
  const bool stays = !rescaled && lineInPlot && KeyColumnAt(crosshair.x) == column &&
                     (!crossOnClose || (crosshair.x == onClose.x && crosshair.y == onClose.y));
  if (stays) {
    // The lines stand where they were, on a bar: the titles, the tags and the window read it.
    if (crossColumn != column) {
      crossColumn = column;
      DrawPaneTitles(nullptr, true);
    }
    UpdateDataWindow();
    return;
  }
  // The lines (and the pointer with them) onto the close of that bar, its read-outs following.
  if (windowBack && Panel2 != nullptr) Panel2->SetVisible(true);
  crossColumn = -1;
  if (HandleAllocated()) {
    POINT screen = onClose;
    ::ClientToScreen(Handle(), &screen);
    ::SetCursorPos(screen.x, screen.y);
  }
  // A date still waiting for the instrument's history outlives this move, which is no trader's.
  const CrossDate waiting = crossDate;
  FormMouseMove(nullptr, TShiftState{}, onClose.x, onClose.y);
  crossDate = waiting;
  crossOnClose = true;
  if (crossColumn != column) {
    crossColumn = column;
    DrawPaneTitles(nullptr, true);
  }
  UpdateDataWindow();
}

int TTechFormView::DateColumn(const CrossDate& date) const {
  if (timeAxis.empty()) return -1;
  if (date.newest) return static_cast<int>(timeAxis.size()) - 1;
  const auto after = std::upper_bound(timeAxis.begin(), timeAxis.end(), date.time);
  // Before the instrument's first bar: its first bar.
  return after == timeAxis.begin() ? 0 : static_cast<int>(after - timeAxis.begin()) - 1;
}

void TTechFormView::ShowColumn(int column) {
  const int first = static_cast<int>(FirstVisibleBar());
  const int visible = static_cast<int>(VisibleBarCount());
  if (visible < 1 || (column >= first && column < first + visible)) return;
  // Scrolled to stand in the middle of the plot, or following the newest bar when that shows it.
  const KeyGeometry g = KeyGeometryOf(*this);
  const int start = std::max(0, column - visible / 2);
  firstVisible = start >= g.d ? -1 : start;
  PaintChart();
  PresentChart();
}

void TTechFormView::MoveCrosshairByKey(WORD key, TShiftState shift) {
  const KeyGeometry g = KeyGeometryOf(*this);
  if (g.n < 1 || g.axis < 1) return;
  const int last = g.axis - 1;
  int f = static_cast<int>(FirstVisibleBar());
  const bool left = key == VK_LEFT;
  const bool arrow = key == VK_LEFT || key == VK_RIGHT;
  int k = 0;
  bool scrolled = false;
  if (key == VK_HOME) {
    k = f;
  } else if (key == VK_END) {
    k = std::min(g.axis, f + g.n) - 1;
  } else if (left && crossColumn == 0) {
    return;
  } else if (!left && crossColumn == last && firstVisible == -1) {
    return;
  } else if (!left && crossColumn == last) {
    // Scrolled back with the cross-hair on the newest bar: back to following it.
    firstVisible = -1;
    PaintChart();
    PresentChart();
    scrolled = true;
    k = last;
  } else if (crossColumn < 0 || crossColumn < f || crossColumn >= f + g.n) {
    k = std::min(f + g.n - 1, last);
  } else {
    k = crossColumn + (left ? -1 : 1);
    if (k < f) {
      firstVisible = k;
      scrolled = true;
    } else if (k >= f + g.n) {
      firstVisible = k - g.n + 1;
      scrolled = true;
    }
    if (scrolled) {
      PaintChart();
      PresentChart();
      f = static_cast<int>(FirstVisibleBar());
    }
  }
  if (!IsValidColumn(k)) return;
  POINT at = KeyCrosshairPoint(k);

  // The pointer is already on that column's centre (a mouse move got there first): one pixel
  // on, and at least one column on.
  if (arrow && !scrolled && at.x == hoverPoint.x) {
    const int x = at.x + (left ? -1 : 1);
    int next = std::min(KeyColumnAt(x), last);
    if (next == k) next = std::clamp(k + (left ? -1 : 1), 0, last);
    if (IsValidColumn(next)) {
      k = next;
      at = KeyCrosshairPoint(k);
    }
  }
  if (arrow && !crossShown) ChartDoubleClick(at.x, at.y);

  crossColumn = -1;
  if (HandleAllocated()) {
    POINT screen = at;
    ::ClientToScreen(Handle(), &screen);
    ::SetCursorPos(screen.x, screen.y);
  }
  FormMouseMove(nullptr, shift, at.x, at.y);
  if (!arrow && !crossShown) ChartDoubleClick(at.x, at.y);
  crossOnClose = crossShown && crosshair.x == at.x && crosshair.y == at.y;
  UpdateDataWindow();
}

// ---- Delete ---------------------------------------------------------------------------------------

void TTechFormView::DeleteKey() {
  // 1. The drawn line under the pointer, while the pointer holds one or is on a handle.
  if (cursorNumber == 3 || cursorNumber == 6) {
    const int hit = HitTestDrawnLines(lineHost, hoverPoint, nullptr);
    if (hit >= 0) {
      // A hold of another line ends first (that line back in place); indexes may move with it.
      const TLine* target = lineHost.lines[hit];
      if (holdingMode != 0 && lineHost.lineUnderConstruction != hit) EndLineHolding();
      for (int j = 0; j < lineHost.lineCount; ++j) {
        if (lineHost.lines[j] == target) {
          RemoveDrawnLine(j);
          break;
        }
      }
      FillLineHost();
      SaveDrawnLines(lineHost);
      cursorNumber = 0;
      ClipCursorToRect(this, nullptr);
      if (cursors[0] != nullptr) ::SetCursor(cursors[0]);
      PresentChart();
      return;
    }
  }
  // 2. A selected overlay; the rest are coloured again from the first overlay colour.
  if (overlayList != nullptr && !InArbitrage()) {
    COverlappedStock** link = &overlayList;
    while (*link != nullptr && ((*link)->indicator == nullptr || (*link)->indicator->selected == 0)) link = &(*link)->next;
    if (COverlappedStock* removed = *link) {
      const PackedTime time = FirstVisibleTime();
      *link = removed->next;
      removed->next = nullptr;
      UnsubscribeOverlaySeries(removed, SubscriberWindow());
      delete removed;
      int colour = kFirstOverlayColour;
      for (COverlappedStock* record = overlayList; record != nullptr; record = record->next) {
        GiveOverlayColour(record->indicator, colour);
        colour = NextOverlayColour(colour);
      }
      KeepFirstVisibleTime(time);
      RecalculateMainPane();
      PostResubscribe();
      PaintChart();
      PresentChart();
      return;
    }
  }
  CZvIndex* head = panes[0];
  // 3. Arbitrage with its indicator selected ends it.
  if (InArbitrage() && head != nullptr && head->selected != 0) {
    RemoveOverlays();
    PostResubscribe();
    PaintChart();
    PresentChart();
    return;
  }
  // 4. The main pane's own indicator is never removed.
  if (head != nullptr && head->selected != 0) return;
  // 5. An indicator over the main pane.
  if (head != nullptr) {
    CZvIndex* before = head;
    while (before->next != nullptr && before->next->selected == 0) before = before->next;
    if (CZvIndex* removed = before->next) {
      before->next = removed->next;
      removed->next = nullptr;
      if (SameNameIgnoringCase(removed->name, "MA") && SameNameIgnoringCase(head->name, "K")) {
        KLineChartSettings().maOnK = false;
        const std::string path = std::string(UserDir) + "SETTING.INI";
        WritePrivateProfileStringA("PARAMETER", "MaOnK", "0", path.c_str());
      }
      delete removed;
      AssignPaneColours(head);
      PaintChart();
      PresentChart();
      return;
    }
  }
  // 6. A sub pane with a selected indicator, after the user agrees.
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  int pane = 1;
  while (pane < count && !AnySelected(panes[pane])) ++pane;
  if (pane >= count) return;
  int answer = IDNO;
  {
    ModalDialogScope modal;
    keyQuestionOpen = true;
    answer = ::MessageBoxA(HandleAllocated() ? Handle() : nullptr, kDeleteSubPaneQuestion, kConfirmCaption,
                         MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    keyQuestionOpen = false;
  }
  // The box ran a message loop: the pane must still be there.
  if (answer != IDYES || pane >= std::clamp(paneCount, 1, kMaxPanes)) return;
  RemoveSubPane(pane);
  PaintChart();
  PresentChart();
}

void TTechFormView::RemoveSubPane(int pane) {
  const int count = std::clamp(paneCount, 1, kMaxPanes);
  if (pane < 1 || pane >= count) return;
  DeleteLinesOfPane(pane);
  FillLineHost();
  SaveDrawnLines(lineHost);

  delete panes[pane];
  panes[pane] = nullptr;
  const int height = paneRects[pane].bottom - paneRects[pane].top;
  paneRects[0].bottom += height;
  for (int p = 1; p < pane; ++p) {
    paneRects[p].top += height;
    paneRects[p].bottom += height;
  }
  for (int p = pane; p < count - 1; ++p) {
    panes[p] = panes[p + 1];
    paneRects[p] = paneRects[p + 1];
    paneMin[p] = paneMin[p + 1];
    paneMax[p] = paneMax[p + 1];
    paneRatios[p] = paneRatios[p + 1];
    std::memcpy(attr.paneIndicators[p], attr.paneIndicators[p + 1], kPaneNameSize);
  }
  // The freed last slot: no pane, rectangle, range or name stays behind in it.
  const int freed = count - 1;
  panes[freed] = nullptr;
  paneRects[freed] = RECT{};
  paneMin[freed] = 0;
  paneMax[freed] = 0;
  paneRatios[freed] = 0;
  std::memset(attr.paneIndicators[freed], 0, kPaneNameSize);
  for (int i = 0; i < lineHost.lineCount && i < kMaxDrawnLines; ++i) {
    TLine* line = lineHost.lines[i];
    if (line != nullptr && line->context.pane > pane) --line->context.pane;
  }
  paneCount = count - 1;
  attr.paneCount = static_cast<std::uint32_t>(paneCount);
  if (selectedSubPane >= paneCount) selectedSubPane = paneCount - 1;
  UpdatePaneRatios();
  TMenuItem* counts[kMaxPanes] = {N7, N8, N9, N10, N18, N19};
  for (int i = 0; i < kMaxPanes; ++i)
    if (counts[i] != nullptr) counts[i]->SetChecked(i == paneCount - 1);
  FillLineHost();
}

// ---- Sub-pane indicator steps ---------------------------------------------------------------------

void TTechFormView::PrevSubIndicator() {
  if (paneCount < 2 || selectedSubPane < 1 || selectedSubPane >= std::min(paneCount, kMaxPanes)) return;
  const CZvIndex* selected = panes[selectedSubPane];
  if (selected == nullptr) return;
  const std::string current = selected->name;
  const CZvIndex* remembered = nullptr;
  bool matched = false;
  for (const CZvIndex* candidate : SubChartDefinitions()) {
    if (!SameNameIgnoringCase(candidate->name, current.c_str())) {
      remembered = candidate;
    } else if (!matched) {
      matched = true;
      if (remembered != nullptr) break;
    }
  }
  if (remembered != nullptr) {
    const std::string name = remembered->name;
    AttachIndicator(name.c_str(), 1);
  }
}

void TTechFormView::NextSubIndicator() {
  if (paneCount < 2 || selectedSubPane < 1 || selectedSubPane >= std::min(paneCount, kMaxPanes)) return;
  const CZvIndex* selected = panes[selectedSubPane];
  if (selected == nullptr) return;
  const std::string current = selected->name;
  const std::vector<const CZvIndex*> candidates = SubChartDefinitions();
  const CZvIndex* chosen = nullptr;
  bool matched = false;
  for (const CZvIndex* candidate : candidates) {
    const bool same = SameNameIgnoringCase(candidate->name, current.c_str());
    if (!matched) {
      matched = same;
    } else if (!same) {
      chosen = candidate;
      break;
    }
  }
  if (matched && chosen == nullptr) {
    for (const CZvIndex* candidate : candidates)
      if (!SameNameIgnoringCase(candidate->name, current.c_str())) {
        chosen = candidate;
        break;
      }
  }
  if (chosen != nullptr) {
    const std::string name = chosen->name;
    AttachIndicator(name.c_str(), 1);
  }
}

// ---- Double click ---------------------------------------------------------------------------------

void TTechFormView::ChartDoubleClick(int x, int y) {
  if ((attr.modeFlags & kBarTableMode) != 0 || timeAxis.empty()) return;
  const int axis = static_cast<int>(std::min<std::size_t>(timeAxis.size(), INT_MAX / 2));
  const int k = KeyColumnAt(x);

  const int strip = paneRects[0].top + kPaneTitleHeight;
  if (k >= 0 && k < axis && y >= strip - kMarkStripAbove && y < strip + kMarkStripBelow) {
    const KeyGeometry g = KeyGeometryOf(*this);
    const int reach = static_cast<int>(std::trunc(kMarkReach / g.c));
    const int low = k > reach ? k - reach : 0;
    // The window ends at the axis's last column: the axis may be longer than the bars.
    const int high = std::min(k + reach, axis - 1);
    const ColumnTimeRange span = ColumnSpanTimes(timeAxis.data(), low, high, IsDailyPeriod(attr.cycle));
    const int position = InfoMinePosition(DayNumber(span.start), DayNumber(span.end));
    if (position >= 0) {
      auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg);
      if (dialog != nullptr) {
        dialog->ShowInstrument(kInfoMineKind, position, attr.instrument);
      } else {
        dialog = new TInfoLinkDlg(kInfoMineKind, MFrame, position, attr.instrument);
      }
      dialog->Show();
      dialog->SetFocus();
      return;
    }
  }

  if (crossShown) DrawCrosshairLines();
  crossShown = !crossShown;
  if (Panel2 != nullptr) Panel2->SetVisible(crossShown);
  if (!crossShown) {
    crossColumn = -1;
    DrawPaneTitles(nullptr, true);
    return;
  }
  int column = k >= 0 && k < axis ? k : -1;
  crosshair = hoverPoint;
  // Past the newest bar the lines stand on it, as a move there puts them.
  if (x >= chartRect.left + BandLeft()) crosshair.x = CrosshairLineX(hoverPoint.x, &column);
  const bool newColumn = column != crossColumn;
  crossColumn = column;
  DrawCrosshairLines();
  // The titles read the cross-hair's column from now on.
  if (newColumn) DrawPaneTitles(nullptr, true);
  UpdateDataWindow();
}

}  // namespace zuvo::chart
