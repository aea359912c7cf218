// Drawn lines on the K-line chart under the mouse: placing every class of kind, the regression
// tools' refusals, the text line cancelled, moving and dropping (a segment's partner follows),
// erasing, the hover, the line menu, and the holding state after the list is replaced.
#include "chart/KLineMouseFixture.h"

#include "formula/IndexModel.h"
#include "platform/windows/Input.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "shell/ModalDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using klinetest::AppendOverlay;
using klinetest::KLineMouseFixture;
using zuvo::chart::TTechFormView;
using zuvo::platform::ScopedScriptedMenus;
using zuvo::platform::ScopedScriptedMessageBoxes;

class KLineLines : public KLineMouseFixture {
 protected:
  TLine* Line(int i) { return view->lineHost.lines[i]; }
  // A point on a placed line's body: the middle of its first two anchors.
  POINT Middle(int i) {
    const TLine* line = Line(i);
    return POINT{(line->anchors[0].x + line->anchors[1].x) / 2, (line->anchors[0].y + line->anchors[1].y) / 2};
  }
  void Segment(int x0, int y0, int x1, int y1) { PlaceWithTool(kKindSegment, {POINT{x0, y0}, POINT{x1, y1}}); }
};

// ---- Placing --------------------------------------------------------------------------------

TEST_F(KLineLines, EachClassOfKindTakesOnePressPerAnchorThenIsSavedAndTheToolReleased) {
  const int r0 = PlotRow(0, 60);
  const int r1 = PlotRow(0, 150);
  struct Case {
    int kind;
    std::vector<POINT> presses;
  };
  const Case cases[] = {
      {kKindStraightLine, {{300, r0}, {500, r1}}},
      {kKindParallel, {{300, r0}, {500, r1}}},
      {kKindRectangle, {{300, r0}, {500, r1}}},
      {kKindComplexPercent, {{300, r0}, {500, r1}}},
      {kKindFibonacciCycle, {{300, r0}}},
      {kKindUpArrow, {{300, r0}}},
      {kKindHorizontal, {{300, r0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    view->DeleteAllLines();
    const int released = host.releasedTools;
    host.lineTool = c.kind;
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      Move(c.presses[i].x, c.presses[i].y);
      Click(c.presses[i].x, c.presses[i].y);
      const bool last = i + 1 == c.presses.size();
      ASSERT_EQ(view->lineHost.lineCount, 1);
      EXPECT_EQ(view->holdingMode, last ? 0 : 1);
      EXPECT_EQ(view->cursorNumber, last ? 0 : 1);
      if (!last) { EXPECT_EQ(SavedLineCount(), 0); }   // nothing is written while placing
      // The rubber line follows the pointer between presses.
      if (!last) Move(c.presses[i + 1].x - 5, c.presses[i + 1].y - 5);
    }
    EXPECT_EQ(Line(0)->kind, c.kind);
    EXPECT_EQ(Line(0)->state, kLinePlaced);
    EXPECT_EQ(Line(0)->context.pane, 0);
    EXPECT_EQ(view->lineHost.lineUnderConstruction, 1);
    EXPECT_EQ(host.lineTool, -1);
    EXPECT_EQ(host.releasedTools, released + 1);
    EXPECT_EQ(SavedLineCount(), 1);
  }
}

TEST_F(KLineLines, RegressionToolsOnlyDrawOnAPlainMainPane) {
  ScopedScriptedMessageBoxes boxes;
  const char* paneText = "线性回归带和回归通道只能在主图上绘制。  ";
  const char* chartText = "线性回归带和回归通道只能在非商品叠加状态下的 K 线、BAR 线和宝塔线上绘制。  ";
  struct Case {
    const char* what;
    int tool;
    int pane;
    const char* mainName;
    bool overlay;
    const char* message;   // null: the first anchor is placed
  };
  const Case cases[] = {
      {"sub pane", kKindRegressionZone, 1, "K", false, paneText},
      {"overlays", kKindRegressionChannel, 0, "K", true, chartText},
      {"other main indicator", kKindRegressionZone, 0, "MA", false, chartText},
      {"BAR in any case", kKindRegressionChannel, 0, "bar", false, nullptr},
      {"TWR", kKindRegressionZone, 0, "TWR", false, nullptr},
      {"K", kKindRegressionChannel, 0, "K", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->DeleteAllLines();
    std::snprintf(view->panes[0]->name, sizeof view->panes[0]->name, "%s", c.mainName);
    if (c.overlay) AppendOverlay(view, Sh(1), new CZvIndex());
    const std::size_t shown = boxes->Count();
    host.lineTool = c.tool;
    Click(300, PlotRow(c.pane, 60));
    if (c.message != nullptr) {
      ASSERT_EQ(boxes->Count(), shown + 1);
      const auto box = boxes->Shown().back();
      EXPECT_EQ(box.text, c.message);
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_TRUE(box.topMost);
      EXPECT_EQ(view->lineHost.lineCount, 0);
      EXPECT_EQ(host.lineTool, c.tool);   // still chosen
    } else {
      EXPECT_EQ(boxes->Count(), shown);
      EXPECT_EQ(view->lineHost.lineCount, 1);
      EXPECT_EQ(view->holdingMode, 1);
    }
    delete view->overlayList;
    view->overlayList = nullptr;
  }
  std::snprintf(view->panes[0]->name, sizeof view->panes[0]->name, "K");
  view->DeleteAllLines();
}

bool AnswerText(TLine* line, void* context) {
  const char* text = static_cast<const char*>(context);
  if (text == nullptr) return false;
  std::snprintf(line->text, sizeof line->text, "%s", text);
  return true;
}

TEST_F(KLineLines, ACancelledTextDialogLeavesNoLineAndReleasesTheTool) {
  SetTextLineDialog(&AnswerText, nullptr);
  host.lineTool = kKindText;
  Click(300, PlotRow(0, 60));
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(view->cursorNumber, 0);
  EXPECT_EQ(host.lineTool, -1);
  EXPECT_EQ(SavedLineCount(), 0);

  static const char kText[] = "压力位";
  SetTextLineDialog(&AnswerText, const_cast<char*>(kText));
  host.lineTool = kKindText;
  Click(300, PlotRow(0, 60));
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_STREQ(Line(0)->text, kText);
  EXPECT_EQ(SavedLineCount(), 1);
}

TEST_F(KLineLines, TheGoldenSectionsAnchorsChangePlacesWhenTheSecondIsFixed) {
  PlaceWithTool(kKindGolden, {POINT{300, PlotRow(0, 60)}, POINT{500, PlotRow(0, 150)}});
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_GT(Line(0)->anchors[0].x, 450);
  EXPECT_LT(Line(0)->anchors[1].x, 350);
}

TEST_F(KLineLines, APressRightOfTheNewestBarIsTakenOnlyByTheStraightLineTools) {
  const int x = PlotRight() - 10;   // right of the newest bar's centre
  ASSERT_GT(x, view->ColumnCentre(299));
  struct Case {
    int kind;
    bool taken;
  };
  const Case cases[] = {{kKindStraightLine, true}, {kKindSegment, true},    {kKindParallel, true}, {kKindFan, true},
                        {kKindSpeedResistance, true}, {kKindRectangle, false}, {kKindArc, false},     {kKindHorizontal, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    view->DeleteAllLines();
    host.lineTool = c.kind;
    Click(x, PlotRow(0, 60));
    EXPECT_EQ(view->lineHost.lineCount, c.taken ? 1 : 0);   // an ignored press leaves no empty line
    EXPECT_EQ(view->holdingMode, c.taken ? 1 : 0);
    EXPECT_EQ(host.lineTool, c.kind);
  }
  view->DeleteAllLines();
}

TEST_F(KLineLines, ASecondPressInAnotherPaneKeepsTheLineInItsOwnPane) {
  host.lineTool = kKindSegment;
  Click(300, PlotRow(0, 60));
  Click(500, PlotRow(1, 40));
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(Line(0)->context.pane, 0);
  EXPECT_EQ(Line(0)->state, kLinePlaced);
  // Its second anchor keeps the press's time on the main pane's scale.
  EXPECT_EQ(Line(0)->anchors[1].time, view->timeAxis[static_cast<std::size_t>(view->ColumnUnder(500))]);
}

TEST_F(KLineLines, The128thLineCompletesAndA129thCreatesNothingAndReleasesTheTool) {
  view->FillLineHost();
  for (int i = 0; i < kMaxDrawnLines - 1; ++i) {
    view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
    TLine* line = StartDrawnLine(view->lineHost, kKindHorizontal, 1);
    ASSERT_NE(line, nullptr);
    line->state = kLinePlaced;
  }
  view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  ASSERT_EQ(view->lineHost.lineCount, kMaxDrawnLines);
  EXPECT_EQ(Line(kMaxDrawnLines - 1)->state, kLinePlaced);

  host.lineTool = kKindSegment;
  Press(300, PlotRow(0, 100));
  EXPECT_EQ(view->lineHost.lineCount, kMaxDrawnLines);
  EXPECT_EQ(host.lineTool, -1);
  EXPECT_TRUE(view->rubberBandActive);   // the press selects instead
  Release(300, PlotRow(0, 100));
}

// ---- Moving and dropping --------------------------------------------------------------------

TEST_F(KLineLines, AWholeLineMovesOnlyAsFarAsAllOfItStaysInItsPlot) {
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  view->Panel2->Show();
  view->crossShown = true;
  const POINT middle = Middle(0);
  Click(middle.x, middle.y);
  ASSERT_EQ(view->holdingMode, 2);
  EXPECT_EQ(view->cursorNumber, 3);
  EXPECT_FALSE(view->Panel2->Visible());   // picking up hides the data window
  EXPECT_FALSE(view->crossShown);
  const CLineContext& plot = Line(0)->context;
  for (const POINT far : {POINT{30000, -30000}, POINT{-30000, 30000}, POINT{30000, 30000}}) {
    SCOPED_TRACE(far.x);
    Move(far.x, far.y);
    for (int i = 0; i < 2; ++i) {
      const LinePoint& a = Line(0)->anchors[i];
      EXPECT_GE(a.x, plot.left);
      EXPECT_LE(a.x, plot.right);
      EXPECT_GE(a.y, plot.top);
      EXPECT_LE(a.y, plot.bottom);
    }
  }
  EXPECT_EQ(SavedLineCount(), 1);
  const PackedTime before = Line(0)->anchors[0].time;
  Move(middle.x - 60, middle.y);
  Click(middle.x - 60, middle.y);   // the drop
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(view->cursorNumber, 2);
  EXPECT_EQ(Line(0)->state, kLinePlaced);
  EXPECT_NE(Line(0)->anchors[0].time, before);
  EXPECT_EQ(view->lineHost.lineUnderConstruction, 1);
}

TEST_F(KLineLines, DroppingAHeldHandleOfASegmentMovesItsPartnersAnchorsToTheSamePlaces) {
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  Segment(320, PlotRow(0, 200), 480, PlotRow(0, 220));
  ASSERT_EQ(view->lineHost.lineCount, 2);
  view->SetLinePartner(0, 1);
  const LinePoint handle = Line(0)->anchors[1];
  Click(handle.x, handle.y);
  ASSERT_EQ(view->holdingMode, 2);
  EXPECT_EQ(view->cursorNumber, 6);
  Move(handle.x - 40, handle.y + 30);
  Click(handle.x - 40, handle.y + 30);
  EXPECT_EQ(view->holdingMode, 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Line(1)->anchors[i].x, Line(0)->anchors[i].x);
    EXPECT_EQ(Line(1)->anchors[i].y, Line(0)->anchors[i].y);
    EXPECT_EQ(Line(1)->anchors[i].time, Line(0)->anchors[i].time);
  }
  // Deleting the first line renumbers the partner named after it; the partner itself names none.
  view->DelLine->SetTag(0);
  view->DelLineClick(nullptr);
  EXPECT_EQ(view->LinePartner(0), -1);
}

// The price tag and the date label follow the pointer: after a line is placed, moved whole or
// reshaped by a handle, they stand where the last press was, not where the line's following
// began, before the pointer moves again.
TEST_F(KLineLines, AfterALineFollowedThePointerTheTagsStandAtTheLastPress) {
  struct Case {
    const char* name;
    std::function<POINT()> drag;   // the gesture; gives where it ended
  };
  const int r0 = PlotRow(0, 60);
  const int r1 = PlotRow(0, 150);
  const Case cases[] = {
      {"placing a segment",
       [&] {
         PlaceWithTool(kKindSegment, {POINT{300, r0}, POINT{500, r1}});
         return POINT{500, r1};
       }},
      {"moving a line whole",
       [&] {
         Segment(300, r0, 500, r1);
         const POINT middle = Middle(0);
         Move(middle.x, middle.y);
         Click(middle.x, middle.y);
         Move(middle.x - 60, middle.y + 20);
         Click(middle.x - 60, middle.y + 20);
         return POINT{middle.x - 60, middle.y + 20};
       }},
      {"moving a handle",
       [&] {
         Segment(300, r0, 500, r1);
         const LinePoint handle = Line(0)->anchors[1];
         Move(handle.x, handle.y);
         Click(handle.x, handle.y);
         Move(handle.x - 40, handle.y + 30);
         Click(handle.x - 40, handle.y + 30);
         return POINT{handle.x - 40, handle.y + 30};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->DeleteAllLines();
    const POINT end = c.drag();
    ASSERT_EQ(view->holdingMode, 0) << "the line is down";
    EXPECT_EQ(view->valueLabelRect.bottom, end.y) << "the price tag at the last press";
    EXPECT_EQ(view->timeLabelRect.left, end.x) << "the date label at the last press";
    // What the window shows agrees: a repaint draws them there too.
    view->Repaint();
    EXPECT_EQ(view->valueLabelRect.bottom, end.y);
    EXPECT_EQ(view->timeLabelRect.left, end.x);
  }
}

// ---- Erasing, hover and the menu ------------------------------------------------------------

TEST_F(KLineLines, OfTwoOverlappingLinesTheEarlierIsHoveredOfferedAndErased) {
  const int row = PlotRow(0, 100);
  PlaceWithTool(kKindHorizontal, {POINT{300, row}});
  PlaceWithTool(kKindHorizontal, {POINT{400, row}});
  ASSERT_EQ(view->lineHost.lineCount, 2);
  TLine* second = Line(1);
  const int y = Line(0)->anchors[0].y;
  ASSERT_EQ(Line(1)->anchors[0].y, y);

  Move(600, y);
  EXPECT_EQ(Line(0)->showHandles, 1);
  EXPECT_EQ(Line(1)->showHandles, 0);
  EXPECT_EQ(view->cursorNumber, 2);

  {
    ScopedScriptedMenus menus;
    menus->Cancel();
    RightClick(600, y);
    EXPECT_EQ(view->DelLine->Tag(), 0);
    ASSERT_EQ(menus->ShownMenus().size(), 1u);
    const auto items = menus->ShownMenus()[0].levels[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].caption, "删除画线(&E)");
    EXPECT_EQ(items[1].caption, "全部删除(&A)");
    EXPECT_EQ(items[2].caption, "画线属性(&P)");
  }

  host.lineTool = 18;
  Move(600, y);
  EXPECT_EQ(view->cursorNumber, 5);
  Click(600, y);
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(Line(0), second);
  EXPECT_EQ(host.lineTool, -1);
  EXPECT_EQ(view->cursorNumber, 0);
  EXPECT_EQ(SavedLineCount(), 1);
}

TEST_F(KLineLines, ARightClickAwayFromLinesOpensTheChartsMenu) {
  ScopedScriptedMenus menus;
  menus->Cancel();
  RightClick(400, PlotRow(0, 100));
  ASSERT_EQ(menus->ShownMenus().size(), 1u);
  const auto items = menus->ShownMenus()[0].levels[0].items;
  EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const auto& item) { return item.name == "DelLine"; }));
}

TEST_F(KLineLines, DeletingALineDuringAPlacementCancelsThePlacementFirst) {
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  const POINT middle = Middle(0);
  host.lineTool = kKindRectangle;
  Click(350, PlotRow(0, 200));   // the rectangle's first corner
  ASSERT_EQ(view->lineHost.lineCount, 2);
  ASSERT_EQ(view->holdingMode, 1);
  ScopedScriptedMenus menus;
  menus->Choose("DelLine");
  RightClick(middle.x, middle.y);
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(view->lineHost.lineUnderConstruction, 0);
  EXPECT_EQ(SavedLineCount(), 0);
  // The next press with the tool starts a new line.
  Click(350, PlotRow(0, 200));
  EXPECT_EQ(view->lineHost.lineCount, 1);
}

TEST_F(KLineLines, DeleteAllAsksAndNoChangesNothing) {
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  Segment(300, PlotRow(0, 160), 500, PlotRow(0, 200));
  ScopedScriptedMessageBoxes boxes;
  ScopedScriptedMenus menus;
  const POINT middle = Middle(0);
  boxes->Answer(IDNO);
  menus->Choose("A1");
  RightClick(middle.x, middle.y);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "删除该品种当前周期上的所有自画线吗？  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "确认");
  EXPECT_EQ(boxes->Shown()[0].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(view->lineHost.lineCount, 2);
  boxes->Answer(IDYES);
  menus->Choose("A1");
  RightClick(middle.x, middle.y);
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(SavedLineCount(), 0);
}

struct PropertyCall {
  int calls = 0;
  TComponent* owner = nullptr;
  TLine* line = nullptr;
  int period = 0;
  std::uint32_t timeCount = 0;
};
PropertyCall propertyCall;
bool RecordProperties(TComponent* owner, TLine& line, int period, const std::uint32_t*, std::uint32_t timeCount) {
  ++propertyCall.calls;
  propertyCall.owner = owner;
  propertyCall.line = &line;
  propertyCall.period = period;
  propertyCall.timeCount = timeCount;
  line.color = RGB(1, 2, 3);
  return true;
}

TEST_F(KLineLines, ThePropertiesItemOpensTheDialogOnTheLineUnderTheMenu) {
  propertyCall = {};
  TTechFormView::SetLinePropertyRunner(&RecordProperties);
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  const POINT middle = Middle(0);
  ScopedScriptedMenus menus;
  menus->Choose("N35");
  view->cursorNumber = 3;
  RightClick(middle.x, middle.y);
  ASSERT_EQ(propertyCall.calls, 1);
  EXPECT_EQ(propertyCall.owner, view);
  EXPECT_EQ(propertyCall.line, Line(0));
  EXPECT_EQ(propertyCall.period, 8);
  EXPECT_EQ(propertyCall.timeCount, 300u);
  EXPECT_EQ(view->cursorNumber, 0);
  // A tag that names no line opens nothing.
  view->DelLine->SetTag(5);
  view->N35Click(nullptr);
  EXPECT_EQ(propertyCall.calls, 1);
}

// ---- The holding state ----------------------------------------------------------------------

TEST_F(KLineLines, ReplacingOrEmptyingTheListEndsTheHoldingAndTheNextPressIsSound) {
  struct Case {
    const char* what;
    std::function<void(TTechFormView*)> replace;
  };
  const Case cases[] = {
      {"delete all", [](TTechFormView* v) { v->DeleteAllLines(); }},
      {"lines reloaded", [](TTechFormView* v) { v->CopyBars(true, false, zuvo::chart::kRequestNothing); }},
      {"another instrument", [this](TTechFormView* v) { v->ShowInstrument(Sh(1), 0, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->ShowInstrument(Sh(0), 0, nullptr);
    view->DeleteAllLines();
    Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
    const POINT middle = Middle(0);
    Click(middle.x, middle.y);
    ASSERT_EQ(view->holdingMode, 2);
    c.replace(view);
    EXPECT_EQ(view->holdingMode, 0);
    EXPECT_EQ(view->cursorNumber, 0);
    EXPECT_EQ(view->lineHost.lineUnderConstruction, view->lineHost.lineCount);
    Click(middle.x + 100, middle.y + 100);
    EXPECT_EQ(view->holdingMode, 0);
    for (int i = 0; i < view->lineHost.lineCount; ++i) EXPECT_EQ(Line(i)->state, kLinePlaced);
  }
}

TEST_F(KLineLines, TheDeleteKeyOnAnotherLineWhileOneIsHeldPutsTheHeldLineBack) {
  PlaceWithTool(kKindHorizontal, {POINT{300, PlotRow(0, 60)}});
  PlaceWithTool(kKindHorizontal, {POINT{300, PlotRow(0, 150)}});
  ASSERT_EQ(view->lineHost.lineCount, 2);
  TLine* held = Line(1);
  const LinePoint where = held->anchors[0];
  const int upper = Line(0)->anchors[0].y;
  Click(600, where.y);
  ASSERT_EQ(view->holdingMode, 2);
  Move(600, upper);   // the held line now lies over the first one, which is hit first
  PostMessageA(view->Handle(), WM_KEYDOWN, VK_DELETE, 0);
  PostMessageA(view->Handle(), WM_KEYUP, VK_DELETE, 0);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(Line(0), held);
  EXPECT_EQ(held->state, kLinePlaced);
  EXPECT_EQ(held->anchors[0].y, where.y);
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(SavedLineCount(), 1);
}

TEST_F(KLineLines, AHoldingModeWithoutAPickedUpLineIsDroppedWithoutTouchingTheLine) {
  Segment(300, PlotRow(0, 60), 500, PlotRow(0, 150));
  const LinePoint before = Line(0)->anchors[0];
  view->holdingMode = 2;
  view->lineHost.lineUnderConstruction = 0;   // a placed line, never picked up
  Click(200, PlotRow(0, 200));
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(Line(0)->state, kLinePlaced);
  EXPECT_EQ(Line(0)->anchors[0].x, before.x);
  EXPECT_EQ(Line(0)->anchors[0].time, before.time);
}

// ---- End to end -----------------------------------------------------------------------------

TEST_F(KLineLines, ASegmentDrawnMovedAndDeletedWithTheMouseAsTheUserGivesIt) {
  using zuvo::platform::SimulateMouse;
  view->Show();
  HWND window = view->Handle();
  auto input = [&](UINT message, int x, int y, WPARAM keys) {
    ASSERT_TRUE(SimulateMouse(window, message, x, y, keys));
    zuvo::platform::ProcessPendingMessages();
  };
  auto click = [&](int x, int y) {
    input(WM_MOUSEMOVE, x, y, 0);
    input(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    input(WM_LBUTTONUP, x, y, 0);
  };
  host.lineTool = kKindSegment;
  click(300, PlotRow(0, 60));
  input(WM_MOUSEMOVE, 420, PlotRow(0, 100), 0);
  click(500, PlotRow(0, 150));
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(SavedLineCount(), 1);
  EXPECT_EQ(host.lineTool, -1);

  const POINT middle = Middle(0);
  const PackedTime start = Line(0)->anchors[0].time;
  click(middle.x, middle.y);
  EXPECT_EQ(view->holdingMode, 2);
  input(WM_MOUSEMOVE, middle.x - 30, middle.y, 0);
  click(middle.x - 30, middle.y);
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_LT(Line(0)->anchors[0].time, start);

  ScopedScriptedMenus menus;
  menus->Choose("DelLine");
  const POINT moved = Middle(0);
  input(WM_RBUTTONDOWN, moved.x, moved.y, MK_RBUTTON);
  input(WM_RBUTTONUP, moved.x, moved.y, 0);
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(SavedLineCount(), 0);
}

// A segment pressed at one point, dragged and released at another is drawn there and kept as
// one clicked at both points: the same anchors, saved, the tool given back, and still there
// after the next repaint. A press released where it went down waits for the second click.
TEST_F(KLineLines, ASegmentDraggedOutIsKeptLikeOneClickedAtItsEnds) {
  using zuvo::platform::SimulateMouse;
  view->Show();
  HWND window = view->Handle();
  auto input = [&](UINT message, int x, int y, WPARAM keys) {
    ASSERT_TRUE(SimulateMouse(window, message, x, y, keys));
    zuvo::platform::ProcessPendingMessages();
  };
  const POINT from{300, PlotRow(0, 60)};
  const POINT to{500, PlotRow(0, 150)};

  host.lineTool = kKindSegment;
  input(WM_MOUSEMOVE, from.x, from.y, 0);
  input(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
  input(WM_MOUSEMOVE, (from.x + to.x) / 2, (from.y + to.y) / 2, MK_LBUTTON);
  input(WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
  input(WM_LBUTTONUP, to.x, to.y, 0);
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(view->holdingMode, 0) << "the release ended the placement";
  EXPECT_EQ(Line(0)->state, kLinePlaced);
  EXPECT_EQ(host.lineTool, -1) << "the tool is given back";
  EXPECT_EQ(SavedLineCount(), 1);
  view->PaintChart();
  ASSERT_EQ(view->lineHost.lineCount, 1) << "a repaint keeps it";
  const LinePoint dragged[2] = {Line(0)->anchors[0], Line(0)->anchors[1]};

  view->DeleteAllLines();
  Segment(from.x, from.y, to.x, to.y);
  ASSERT_EQ(view->lineHost.lineCount, 1);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Line(0)->anchors[i].time, dragged[i].time);
    EXPECT_EQ(Line(0)->anchors[i].price, dragged[i].price);
  }

  // A click (a release within a few pixels) leaves the second anchor to the next press.
  view->DeleteAllLines();
  host.lineTool = kKindSegment;
  input(WM_MOUSEMOVE, from.x, from.y, 0);
  input(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
  input(WM_LBUTTONUP, from.x + 2, from.y + 1, 0);
  EXPECT_EQ(view->holdingMode, 1);
  EXPECT_EQ(SavedLineCount(), 0);
  input(WM_MOUSEMOVE, to.x, to.y, 0);
  input(WM_LBUTTONDOWN, to.x, to.y, MK_LBUTTON);
  input(WM_LBUTTONUP, to.x, to.y, 0);
  EXPECT_EQ(view->holdingMode, 0);
  EXPECT_EQ(SavedLineCount(), 1);
}

}  // namespace
