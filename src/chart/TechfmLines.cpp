// The K-line chart's drawn lines under the mouse: placing with a drawing tool, picking a line up
// and dropping it, erasing, the hover, and the line menu (delete, delete all, properties).
#include "chart/Techfm.h"
#include "chart/ChartShared.h"
#include "shell/ViewHelpers.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "formula/IndexModel.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ShellHost.h"

#include <algorithm>

namespace zuvo::chart {

namespace {

using zuvo::chart::kEraserTool;
constexpr int kDeleteAllTool = 19;
constexpr int kCycleTableTool = 28;

inline constexpr char kRegressionPaneText[] = "线性回归带和回归通道只能在主图上绘制。  ";
inline constexpr char kRegressionChartText[] =
    "线性回归带和回归通道只能在非商品叠加状态下的 K 线、BAR 线和宝塔线上绘制。  ";
inline constexpr char kDeleteAllQuestion[] = "删除该品种当前周期上的所有自画线吗？  ";

TTechFormView::LinePropertyRunner& PropertyRunner() {
  static TTechFormView::LinePropertyRunner runner = nullptr;
  return runner;
}

int CurrentTool() {
  IShellHost* host = ShellHost();
  return host != nullptr ? host->CurrentLineTool() : -1;
}

void ReleaseTool() {
  if (IShellHost* host = ShellHost()) host->ReleaseLineTool();
}

// Kinds that accept a press outside the plot (their anchors are clamped into it).
bool PlacesOutsidePlot(int kind) {
  return kind == kKindStraightLine || kind == kKindSegment || kind == kKindParallel || kind == kKindFan ||
         kind == kKindSpeedResistance;
}

// Text and arrows: one anchor, always moved as a whole.
bool IsMarker(int kind) { return kind >= kKindText && kind <= kKindUpLeftArrow; }

bool IsTwoPointLine(int kind) { return kind == kKindStraightLine || kind == kKindSegment; }

// A coordinate kept in [low, high]; when the range is empty (the figure is larger than its pane)
// the coordinate stays at `stay`, so the figure does not jump.
int Keep(int v, int low, int high, int stay) {
  if (low > high) return stay;
  return std::max(low, std::min(v, high));
}

bool MainIndicatorTakesRegression(const CZvIndex* index) {
  return index != nullptr && (SameNameIgnoringCase(index->name, "K") || SameNameIgnoringCase(index->name, "BAR") ||
                              SameNameIgnoringCase(index->name, "TWR"));
}

}  // namespace

TTechFormView::LinePropertyRunner TTechFormView::SetLinePropertyRunner(LinePropertyRunner runner) {
  LinePropertyRunner previous = PropertyRunner();
  PropertyRunner() = runner;
  return previous;
}

// ---- State ----------------------------------------------------------------------------------

bool TTechFormView::DrawingToolChosen() const {
  const int tool = CurrentTool();
  return tool != -1 && tool != kEraserTool && tool != kDeleteAllTool && tool != kCycleTableTool;
}

void TTechFormView::SetHoldingMode(int mode) {
  holdingMode = mode;
  // Smoothing is off while a line follows the mouse.
  dragging = mode != 0;
}

int TTechFormView::LinePartner(int index) const {
  const int count = lineHost.lineCount;
  if (index < 0 || index >= count || index >= kMaxDrawnLines) return -1;
  const TLine* line = lineHost.lines[index];
  const int partner = partnerOf[static_cast<std::size_t>(index)] - 1;
  if (line == nullptr || !IsTwoPointLine(line->kind) || partner < 0 || partner >= count || partner == index) return -1;
  const TLine* other = lineHost.lines[partner];
  if (other == nullptr || !IsTwoPointLine(other->kind) || other->anchorCount < 2 || line->anchorCount < 2) return -1;
  return partner;
}

void TTechFormView::SetLinePartner(int index, int partner) {
  if (index < 0 || index >= kMaxDrawnLines) return;
  partnerOf[static_cast<std::size_t>(index)] =
      static_cast<std::int16_t>(partner >= 0 && partner < kMaxDrawnLines ? partner + 1 : 0);
}

void TTechFormView::RemoveDrawnLine(int index) {
  const int count = lineHost.lineCount;
  if (index < 0 || index >= count || index >= kMaxDrawnLines) return;
  // Partners are named by index: those after the deleted line move one place forward with it.
  for (int j = 0; j < count; ++j) {
    const int partner = partnerOf[static_cast<std::size_t>(j)] - 1;
    if (partner == index)
      partnerOf[static_cast<std::size_t>(j)] = 0;
    else if (partner > index)
      partnerOf[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(partner);
  }
  for (int j = index; j + 1 < count; ++j) partnerOf[static_cast<std::size_t>(j)] = partnerOf[static_cast<std::size_t>(j) + 1];
  partnerOf[static_cast<std::size_t>(count) - 1] = 0;
  DeleteDrawnLine(lineHost, index);
  lineHost.lineUnderConstruction = lineHost.lineCount;
  SetHoldingMode(0);
}

void TTechFormView::EndLineHolding() {
  const int slot = lineHost.lineUnderConstruction;
  TLine* line = slot >= 0 && slot < lineHost.lineCount && slot < kMaxDrawnLines ? lineHost.lines[slot] : nullptr;
  if (holdingMode == 1 && line != nullptr && line->state == kLineBeingPlaced) {
    RemoveDrawnLine(slot);
  } else if (holdingMode == 2 && line != nullptr && line->state == kLineBeingEdited && line->anchors != nullptr) {
    // A move changes only pixels: the anchors' times and prices still say where the line was.
    for (int i = 0; i < line->anchorCount; ++i) {
      TimePriceToPixel(line->anchors[i], line->context);
      line->anchors[i].state = kPointSet;
    }
    line->state = kLinePlaced;
    line->dragMode = kDragNone;
    line->active = 0;
    line->CalcLinePoints();
  }
  lineHost.lineUnderConstruction = lineHost.lineCount;
  SetHoldingMode(0);
  ClipCursorToClientRect(this, nullptr);
}

// ---- Pick up, erase, drop -------------------------------------------------------------------

bool TTechFormView::PickUpOrEraseLine(int x, int y) {
  int part = kHitNone;
  const int i = HitTestDrawnLines(lineHost, POINT{x, y}, &part);
  if (i < 0) return false;
  lineHost.lineUnderConstruction = i;
  if (CurrentTool() == kEraserTool) {
    RemoveDrawnLine(i);
    FillLineHost();
    SaveDrawnLines(lineHost);
    ReleaseTool();
    PresentChart();
    cursorNumber = 0;
    return true;
  }
  if (Panel2 != nullptr && Panel2->Visible()) {
    DrawCrosshairLines();
    crossShown = false;
    crossColumn = -1;
    DrawPaneTitles();
    Panel2->Hide();
  }
  cursorNumber = part == kHitBody ? 3 : 6;
  TLine* line = lineHost.lines[i];
  line->active = static_cast<std::uint32_t>(part);
  WindowDc window(HandleAllocated() ? Handle() : nullptr);
  line->Click(x, y, window.dc());
  SetHoldingMode(2);
  return true;
}

bool TTechFormView::DropHeldLine(int x, int y) {
  const int slot = lineHost.lineUnderConstruction;
  TLine* line = slot >= 0 && slot < lineHost.lineCount && slot < kMaxDrawnLines ? lineHost.lines[slot] : nullptr;
  if (line == nullptr || line->state != kLineBeingEdited) {
    // The held line went with its list (or was never picked up): nothing is held any more.
    lineHost.lineUnderConstruction = lineHost.lineCount;
    SetHoldingMode(0);
    cursorNumber = 0;
    ClipCursorToClientRect(this, nullptr);
    return false;
  }
  const int partner = line->dragMode == kDragAnchor ? LinePartner(slot) : -1;
  WindowDc window(HandleAllocated() ? Handle() : nullptr);
  line->Click(x, y, window.dc());
  if (partner >= 0) {
    TLine* other = lineHost.lines[partner];
    other->Erase(window.dc(), other->showHandles != 0);
    for (int i = 0; i < 2; ++i) {
      LinePoint point = other->anchors[i];
      point.x = line->anchors[i].x;
      point.y = line->anchors[i].y;
      other->IsOutsidePlot(point, true);
      PixelToTimePrice(point, other->context, true);
      TimePriceToPixel(point, other->context);
      point.state = kPointSet;
      other->anchors[i] = point;
    }
    other->CalcLinePoints();
    other->Draw(window.dc(), false);
  }
  if (line->state == kLinePlaced) {
    FillLineHost();
    SaveDrawnLines(lineHost);
    lineHost.lineUnderConstruction = lineHost.lineCount;
    SetHoldingMode(0);
  }
  cursorNumber = 2;
  PresentChart();
  return true;
}

// ---- Place ----------------------------------------------------------------------------------

void TTechFormView::PlaceLine(int pane, int x, int y, int tool) {
  if (tool == kKindRegressionZone || tool == kKindRegressionChannel) {
    HWND owner = HandleAllocated() ? Handle() : nullptr;
    const UINT style = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;
    if (pane != 0) {
      MessageBoxA(owner, kRegressionPaneText, "提示", style);
      return;
    }
    if (overlayList != nullptr || !MainIndicatorTakesRegression(panes[0])) {
      MessageBoxA(owner, kRegressionChartText, "提示", style);
      return;
    }
  }
  // A chart without bars maps no pixel to a time: nothing can be placed on it.
  if (timeAxis.empty()) return;
  if (holdingMode == 2) EndLineHolding();
  if (holdingMode == 0) lineHost.lineUnderConstruction = lineHost.lineCount;
  const int slot = lineHost.lineUnderConstruction;
  if (slot < 0 || slot >= kMaxDrawnLines) {
    ReleaseTool();
    cursorNumber = 0;
    return;
  }
  FillLineHost();
  const bool created = lineHost.lines[slot] == nullptr;
  // A further press keeps the line in the pane where its first anchor went.
  const int linePane = created ? pane : lineHost.lines[slot]->context.pane;
  TLine* line = StartDrawnLine(lineHost, tool, linePane);
  if (line == nullptr) return;   // a tool that names no kind, or no memory
  if (created) {
    SetLinePartner(slot, -1);
  } else {
    FillLineContext(lineHost, linePane, &line->context);
  }

  LinePoint press{};
  press.x = x;
  press.y = y;
  if (line->IsOutsidePlot(press, false) && !PlacesOutsidePlot(line->kind)) {
    // An ignored first press leaves no empty line behind.
    if (created) RemoveDrawnLine(slot);
    return;
  }
  bool accepted = false;
  {
    WindowDc window(HandleAllocated() ? Handle() : nullptr);
    accepted = line->Click(x, y, window.dc());
  }
  if (!accepted) {
    RemoveDrawnLine(slot);
    cursorNumber = 0;
    ReleaseTool();
    if (CanFocus()) SetFocus();
    return;
  }
  SetHoldingMode(1);
  if (line->state == kLinePlaced) {
    ReleaseTool();
    cursorNumber = 0;
    FillLineHost();
    SaveDrawnLines(lineHost);
    lineHost.lineUnderConstruction = lineHost.lineCount;
    SetHoldingMode(0);
  } else {
    cursorNumber = 1;
  }
}

// ---- Follow ---------------------------------------------------------------------------------

void TTechFormView::FollowLine(int x, int y) {
  const int slot = lineHost.lineUnderConstruction;
  if (slot < 0 || slot >= lineHost.lineCount || slot >= kMaxDrawnLines) return;
  TLine* line = lineHost.lines[slot];
  if (line == nullptr || line->anchors == nullptr || line->anchorCount == 0) return;

  const CLineContext& context = line->context;
  RECT allowed{context.left, context.top, context.right, context.bottom};
  const bool whole = line->state == kLineBeingEdited && (line->dragMode == kDragWhole || IsMarker(line->kind));
  const POINT reference{line->dragOriginX, line->dragOriginY};
  if (holdingMode == 2 && whole) {
    const LinePoint& a0 = line->anchors[0];
    const int kind = line->kind;
    if (kind == kKindFibonacciCycle || (kind >= kKindText && kind <= kKindDownArrow) ||
        (kind >= kKindDownRightArrow && kind <= kKindBisectorDown)) {
      allowed.left += reference.x - a0.x;
      if (a0.y >= reference.y)
        allowed.bottom += reference.y - a0.y;
      else
        allowed.top += reference.y - a0.y;
    } else {
      const LinePoint& a1 = line->anchors[line->anchorCount > 1 ? 1 : 0];
      const int minX = std::min(a0.x, a1.x), maxX = std::max(a0.x, a1.x);
      const int minY = std::min(a0.y, a1.y), maxY = std::max(a0.y, a1.y);
      if (reference.x < maxX) allowed.right -= maxX - reference.x;
      if (minX < reference.x) allowed.left += reference.x - minX;
      if (reference.y < maxY) allowed.bottom -= maxY - reference.y;
      if (minY < reference.y) allowed.top += reference.y - minY;
    }
  }
  // The confinement's right and bottom edges lie outside it; the pointer is kept inside here too,
  // since the platform's confinement is not the chart's to trust.
  ClipCursorToClient(this, allowed.left, allowed.top, allowed.right + 1, allowed.bottom + 1);
  const int stayX = whole ? reference.x : x;
  const int stayY = whole ? reference.y : y;
  x = Keep(x, allowed.left, allowed.right, stayX);
  y = Keep(y, allowed.top, allowed.bottom, stayY);

  WindowDc window(HandleAllocated() ? Handle() : nullptr);
  const int kind = line->kind;
  if (kind == kKindGolden || kind == kKindPercent || kind == kKindComplexPercent || kind == kKindFibonacciCycle) {
    if (line->state == kLineBeingEdited) {
      if (whole) {
        line->MoveTo(x, y);
      } else if (line->active < line->anchorCount) {
        LinePoint& held = line->anchors[line->active];
        held.x = x;
        held.y = y;
        held.state = kPointDragged;
      }
      if (kind == kKindGolden) line->CalcGoldLevels();
      if (kind == kKindPercent) line->CalcPercentLines();
      if (kind == kKindComplexPercent) line->CalcComplexPercentLines();
      PresentChart();
    } else if (line->state == kLineBeingPlaced) {
      line->DragTo(x, y, window.dc());
    }
  } else if (IsMarker(kind)) {
    line->MoveTo(x, y);
    PresentChart();
  } else {
    line->DragTo(x, y, window.dc());
    const int partner = line->state == kLineBeingEdited && line->dragMode == kDragAnchor ? LinePartner(slot) : -1;
    if (partner >= 0) {
      TLine* other = lineHost.lines[partner];
      other->Erase(window.dc(), other->showHandles != 0);
      other->showHandles = 0;
      for (int i = 0; i < 2; ++i) {
        other->anchors[i].x = line->anchors[i].x;
        other->anchors[i].y = line->anchors[i].y;
      }
      other->CalcLinePoints();
      other->Draw(window.dc(), false);
    }
  }
  ClipCursorToClientRect(this, nullptr);
}

// ---- Hover ----------------------------------------------------------------------------------

int TTechFormView::HoverLines(int x, int y) {
  const POINT point{x, y};
  const bool eraser = CurrentTool() == kEraserTool;
  bool changed = false;
  bool found = false;
  int cursor = 0;
  for (int i = 0; i < lineHost.lineCount && i < kMaxDrawnLines; ++i) {
    TLine* line = lineHost.lines[i];
    if (line == nullptr) continue;
    if (found) {
      // Only the first line under the pointer is hot: a later one hot from before goes cold.
      if (line->showHandles != 0) {
        line->showHandles = 0;
        changed = true;
      }
      continue;
    }
    const int hit = line->HitTest(point);
    const std::uint8_t hot = hit != kHitNone ? 1 : 0;
    if (line->showHandles != hot) {
      line->showHandles = hot;
      changed = true;
    }
    if (hot == 0) continue;
    found = true;
    if (eraser)
      cursor = 5;
    else if (hit == kHitBody)
      cursor = line->state == kLineBeingEdited ? 3 : 2;
    else
      cursor = 6;
  }
  if (changed) PresentChart();
  return cursor;
}

// ---- The line menu --------------------------------------------------------------------------

void TTechFormView::BuildLineMenu() {
  DelPopMenu = new TPopupMenu(this);
  DelPopMenu->SetName("DelPopMenu");
  auto item = [this](const char* name, const char* caption, TNotifyEvent click) {
    auto* made = new TMenuItem(this);
    made->SetName(name);
    made->SetCaption(caption);
    made->OnClick = std::move(click);
    DelPopMenu->Items()->Add(made);
    return made;
  };
  DelLine = item("DelLine", "删除画线(&E)", [this](TObject* sender) { DelLineClick(sender); });
  DelLine->SetTag(-1);
  A1 = item("A1", "全部删除(&A)", [this](TObject* sender) { A1Click(sender); });
  N35 = item("N35", "画线属性(&P)", [this](TObject* sender) { N35Click(sender); });
}

void TTechFormView::FormContextPopup(TObject*, TPoint mousePos, bool&) {
  const int i = HitTestDrawnLines(lineHost, POINT{mousePos.x, mousePos.y}, nullptr);
  const TPoint screen = ClientToScreen(mousePos);
  if (i >= 0 && DelPopMenu != nullptr) {
    DelLine->SetTag(i);
    DelPopMenu->Popup(screen.x, screen.y);
    return;
  }
  SelectForContextMenu(mousePos.x, mousePos.y);
  ShowContextMenu(screen.x, screen.y);
}

void TTechFormView::DelLineClick(TObject*) {
  const int i = DelLine != nullptr ? DelLine->Tag() : -1;
  if (i < 0 || i >= lineHost.lineCount || i >= kMaxDrawnLines) return;
  DelLine->SetTag(-1);
  const TLine* target = lineHost.lines[i];
  // A placement in progress goes first (its partial line with it): the indexes move after it.
  EndLineHolding();
  for (int j = 0; j < lineHost.lineCount; ++j) {
    if (lineHost.lines[j] == target) {
      RemoveDrawnLine(j);
      break;
    }
  }
  FillLineHost();
  SaveDrawnLines(lineHost);
  PresentChart();
  cursorNumber = 0;
}

void TTechFormView::A1Click(TObject*) {
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  if (MessageBoxA(owner, kDeleteAllQuestion, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  DeleteAllLines();
  cursorNumber = 0;
}

void TTechFormView::N35Click(TObject*) {
  const int i = DelLine != nullptr ? DelLine->Tag() : -1;
  if (i < 0 || i >= lineHost.lineCount || i >= kMaxDrawnLines || timeAxis.empty()) return;
  const TLine* target = lineHost.lines[i];
  EndLineHolding();
  int index = -1;
  for (int j = 0; j < lineHost.lineCount; ++j)
    if (lineHost.lines[j] == target) index = j;
  LinePropertyRunner runner = PropertyRunner();
  if (index < 0 || runner == nullptr) return;
  // The dialog's loop goes on receiving live bars, which rebuild the axis: it snaps to a copy.
  const std::vector<PackedTime> times(timeAxis.begin(), timeAxis.end());
  if (!runner(this, *lineHost.lines[index], attr.cycle, times.data(), static_cast<std::uint32_t>(times.size())))
    return;
  FillLineHost();
  SaveDrawnLines(lineHost);
  PresentChart();
  cursorNumber = 0;
}

}  // namespace zuvo::chart
