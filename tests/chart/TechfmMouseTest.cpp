// The K-line chart's mouse apart from drawn lines: split drags and their 32-pixel floor, the
// sub pane's band, selection by title and by drawing, time-axis drags, the zoom band, the cursor
// under the pointer, and input the chart must survive.
#include "chart/KLineMouseFixture.h"

#include "formula/FormulaCompiler.h"
#include "formula/IndexModel.h"
#include "platform/windows/DrivenClock.h"
#include "shell/ModalDialog.h"
#include "shell/SmallWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using klinetest::AppendOverlay;
using klinetest::KLineMouseFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;

class KLineMouse : public KLineMouseFixture {
 protected:
  std::array<RECT, kMaxPanes> SavedPanes() const {
    std::array<RECT, kMaxPanes> saved{};
    std::copy(std::begin(view->paneRects), std::end(view->paneRects), saved.begin());
    return saved;
  }
  void RestorePanes(const std::array<RECT, kMaxPanes>& saved) {
    std::copy(saved.begin(), saved.end(), std::begin(view->paneRects));
    view->UpdatePaneRatios();
  }
  static CZvIndex* Compiled(const char* name, const char* formula) {
    auto* index = new CZvIndex();
    std::snprintf(index->name, sizeof index->name, "%s", name);
    EXPECT_TRUE(CompileFormula(index, formula, true)) << formula << ": " << index->errorText;
    return index;
  }
};

// ---- Split lines ----------------------------------------------------------------------------

TEST_F(KLineMouse, TheSplitIsGrabbedOnThreeRowsWhereTheCursorSaysSo) {
  const int border = Pane(1).top;
  ASSERT_EQ(Pane(0).bottom, border);
  struct Case {
    int x, y;
    bool split;
  };
  const Case cases[] = {
      {400, border - 2, false},   // the upper pane's second-to-last row
      {400, border - 1, true},    // its last row
      {400, border, true},        // the lower pane's first two rows
      {400, border + 1, true},
      {400, border + 2, false},   // its third row selects instead
      {30, border, false},        // in the price band
      {PlotRight() - 1, border, true},   // the plot's last column
  };
  const auto saved = SavedPanes();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y);
    Move(c.x, c.y);
    EXPECT_EQ(view->cursorNumber == 4, c.split);
    Press(c.x, c.y);
    EXPECT_EQ(view->splitDrag, c.split ? 1 : 0);
    Release(c.x, c.y);
    EXPECT_EQ(view->splitDrag, 0);
    EXPECT_EQ(view->splitterGuideY, -1);
    RestorePanes(saved);
  }
}

TEST_F(KLineMouse, DraggingASplitKeepsBothPanesAtLeast32PixelsAndTheRatiosFollowTheHeights) {
  const int border = Pane(1).top;
  const int top0 = Pane(0).top;
  const int bottom1 = Pane(1).bottom;
  struct Case {
    int releaseY;
    int expectedBorder;
  };
  const Case cases[] = {
      {border - 50, border - 50},
      {-30000, top0 + 32},         // far above the window: the upper pane keeps 32 rows
      {30000, bottom1 - 32},       // far below it: the lower one does
      {top0 + 31, top0 + 32},
  };
  const auto saved = SavedPanes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.releaseY);
    view->crossShown = true;
    Press(400, border);
    EXPECT_FALSE(view->crossShown);   // the cross-hair goes while a split moves
    Move(400, c.releaseY, MK_LBUTTON);
    EXPECT_EQ(view->splitterGuideY, c.expectedBorder);
    Release(400, c.releaseY);
    EXPECT_EQ(Pane(0).bottom, c.expectedBorder);
    EXPECT_EQ(Pane(1).top, c.expectedBorder);
    const double h0 = Pane(0).bottom - Pane(0).top;
    const double h1 = Pane(1).bottom - Pane(1).top;
    EXPECT_DOUBLE_EQ(view->paneRatios[0], h0 / (h0 + h1));
    EXPECT_DOUBLE_EQ(view->paneRatios[1], h1 / (h0 + h1));
    EXPECT_EQ(view->crosshair.x, -1);
    RestorePanes(saved);
  }
}

// ---- Selection ------------------------------------------------------------------------------

TEST_F(KLineMouse, APressInAnotherSubPanesBandSelectsThatPaneAndNothingElse) {
  view = MakeKLine(Sh(0), PageRecord({"K", "VOL", "MACD"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(view->paneCount, 3);
  view->selectedSubPane = 1;
  view->panes[1]->selected = 1;
  const int paints = view->paintCount;
  Press(20, Pane(2).top + 40);
  EXPECT_EQ(view->selectedSubPane, 2);
  EXPECT_EQ(view->panes[1]->selected, 1);   // no selection was touched
  EXPECT_FALSE(view->rubberBandActive);
  EXPECT_EQ(view->paintCount, paints);
  Release(20, Pane(2).top + 40);
  // A press in pane 0 never changes the selected sub pane.
  Click(400, PlotRow(0, 100));
  EXPECT_EQ(view->selectedSubPane, 2);
}

TEST_F(KLineMouse, ATitleSelectsItsIndicatorAndEmptyPlotClearsEverySelectionWithOneRepaint) {
  const std::int32_t* title = view->panes[1]->titleRect;
  ASSERT_GT(title[2], title[0]);
  ASSERT_GT(title[3], title[1]);
  const int x = (title[0] + title[2]) / 2;
  const int y = (title[1] + title[3]) / 2;
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    Click(x, y);
    EXPECT_EQ(view->panes[1]->selected, 1);
  }
  int paints = view->paintCount;
  Click(400, PlotRow(1));
  EXPECT_EQ(view->panes[1]->selected, 0);
  EXPECT_EQ(view->paintCount, paints + 1);
  paints = view->paintCount;
  Click(400, PlotRow(1));
  EXPECT_EQ(view->paintCount, paints);   // nothing was selected: no repaint
}

// A right click acts on what it lands on: the indicator whose title is under it, or nothing
// (the view's menu), never the indicator a left click selected before.
TEST_F(KLineMouse, ARightClickSelectsWhatIsUnderItBeforeTheMenuOpens) {
  CZvIndex* volume = view->panes[1];
  CZvIndex* averages = view->panes[0]->next;
  ASSERT_NE(averages, nullptr);
  ASSERT_STREQ(averages->name, "MA");
  auto centre = [](const CZvIndex* index) {
    const std::int32_t* r = index->titleRect;
    return POINT{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  };
  struct Case {
    const char* what;
    POINT at;
    const CZvIndex* selected;   // null: none
    const char* firstItem;      // of the menu shown
  };
  const Case cases[] = {
      {"MA's title", centre(averages), averages, "D2"},
      {"K's title", centre(view->panes[0]), view->panes[0], "D2"},
      {"empty plot", POINT{400, PlotRow(1)}, nullptr, "Nanaly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT vol = centre(volume);
    Click(vol.x, vol.y);
    ASSERT_EQ(volume->selected, 1) << "VOL selected by a left click";
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Cancel();
    RightClick(c.at.x, c.at.y);
    for (int p = 0; p < view->paneCount; ++p)
      for (const CZvIndex* index = view->panes[p]; index != nullptr; index = index->next)
        EXPECT_EQ(index->selected != 0, index == c.selected) << index->name;
    ASSERT_EQ(menus->ShownMenus().size(), 1u);
    const auto items = menus->ShownMenus()[0].levels[0].items;
    const bool listed = std::any_of(items.begin(), items.end(), [&](const auto& item) { return item.name == c.firstItem; });
    EXPECT_TRUE(listed) << "the menu holds " << c.firstItem;
  }
}

TEST_F(KLineMouse, OverAnOverlayListTheOverlaysTitlesWinAndOnlyTheHeadOfThePaneIsTried) {
  struct Case {
    const char* name;
    bool arbitrage;
    bool overlayRect;   // the point lies in the first overlay's title hot spot
    bool headRect;      // and in the main indicator's
    int expected;       // 0 none, 1 the overlay's indicator, 2 pane 0's head
  };
  const Case cases[] = {
      {"overlay title before the head's", false, true, true, 1},
      {"the head when no overlay title", false, false, true, 2},
      {"arbitrage pair title", true, true, false, 2},
      {"nothing", false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete view->overlayList;
    view->overlayList = nullptr;
    zuvo::chart::COverlappedStock* record = AppendOverlay(view, Sh(1), c.arbitrage ? nullptr : Compiled("K", "C;"));
    const int x = 300;
    const int y = Pane(0).top + 5;
    const RECT hot{x - 10, y - 3, x + 10, y + 3};
    const RECT none{};
    view->overlayTitleRects[0] = c.overlayRect ? hot : none;
    const RECT head = c.headRect ? hot : none;
    std::int32_t* title = view->panes[0]->titleRect;
    title[0] = head.left;
    title[1] = head.top;
    title[2] = head.right;
    title[3] = head.bottom;
    Press(x, y);
    const bool overlaySelected = record->indicator != nullptr && record->indicator->selected != 0;
    EXPECT_EQ(overlaySelected, c.expected == 1);
    EXPECT_EQ(view->panes[0]->selected != 0, c.expected == 2);
    Release(x, y);
  }
  delete view->overlayList;
  view->overlayList = nullptr;
}


// ---- Time axis ------------------------------------------------------------------------------

TEST_F(KLineMouse, DraggingTheTimeAxisScrollsByWholeColumnsAndTheFirstStepOnlyFixesTheView) {
  const int c = 6;   // zoom 16
  ASSERT_EQ(view->zoomLevel, 16);
  const int row = view->chartRect.bottom - 8;
  const int plotWidth = PlotRight() - PlotLeft();
  const int m = static_cast<int>(plotWidth * 0.93 / c);
  const int d = 300 - m;
  ASSERT_EQ(view->firstVisible, -1);
  struct Step {
    int dx;          // pointer movement from the previous position
    int expected;    // first visible column after it
  };
  const Step steps[] = {
      {c - 1, -1},    // less than a column: nothing
      {2 * c, d},     // from the newest bar: only fixed where it stands
      {3 * c, d - 3}, // three columns of older bars
      {-c, d - 2},
      {-5 * c, -1},   // back to the default position: follows the newest bar again
  };
  int x = 400;
  Move(x, row);
  EXPECT_EQ(view->cursorNumber, 7);
  Press(x, row);
  EXPECT_TRUE(view->timeAxisDrag);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.dx);
    x = view->timeAxisAnchorX + s.dx;
    Move(x, row, MK_LBUTTON);
    EXPECT_EQ(view->firstVisible, s.expected);
  }
  Release(x, row);
  EXPECT_FALSE(view->timeAxisDrag);
}

// ---- Zoom band ------------------------------------------------------------------------------

TEST_F(KLineMouse, AZoomBandOfMoreThanFourColumnsZoomsToItsWidthFromItsFirstColumn) {
  // Band hidden: the plot is the whole 559 pixels.
  view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 559, 500, 0x20);
  ASSERT_EQ(view->chartRect.right - view->chartRect.left, 559);
  struct Case {
    int width;
    int zoom;
  };
  const Case cases[] = {{24, 16}, {-24, 16}, {120, 27}, {-120, 27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    view->zoomLevel = 16;
    view->firstVisible = -1;
    const int first = static_cast<int>(view->FirstVisibleBar());
    const int x0 = c.width > 0 ? 60 : 180;
    const int y = PlotRow(0, 60);
    Press(x0, y);
    EXPECT_TRUE(view->rubberBandActive);
    Move(x0 + c.width, y + 30, MK_LBUTTON);
    EXPECT_EQ(view->rubberTo.x, x0 + c.width);
    Release(x0 + c.width, y + 30);
    EXPECT_FALSE(view->rubberBandActive);
    EXPECT_EQ(view->zoomLevel, c.zoom);
    if (c.zoom == 16) {
      EXPECT_EQ(view->firstVisible, -1);
    } else {
      // p = 559 / 20 = 27.95: level 27 (23 + 3); the band's first column comes first.
      EXPECT_EQ(view->firstVisible, first + 60 / 6);
    }
  }
}

TEST_F(KLineMouse, TheZoomBandStaysInItsPlotWhereverThePointerGoes) {
  const int y = PlotRow(0, 60);
  Press(100, y);
  Move(30000, -30000, MK_LBUTTON);
  EXPECT_EQ(view->rubberTo.x, PlotRight());
  EXPECT_EQ(view->rubberTo.y, Pane(0).top + zuvo::chart::kPaneTitleHeight);
  Move(-30000, 30000, MK_LBUTTON);
  EXPECT_EQ(view->rubberTo.x, PlotLeft());
  EXPECT_EQ(view->rubberTo.y, Pane(0).bottom - 3);
  Release(-30000, 30000);
  EXPECT_FALSE(view->rubberBandActive);
  EXPECT_GE(view->firstVisible, -1);
  EXPECT_LT(view->firstVisible, 300);
}

// ---- Cursor ---------------------------------------------------------------------------------

TEST_F(KLineMouse, TheCursorTellsWhatAPressWouldDo) {
  ASSERT_EQ(PlaceWithTool(kKindHorizontal, {POINT{300, PlotRow(0, 100)}}), 1);
  const int lineRow = view->lineHost.lines[0]->anchors[0].y;
  const int handleX = view->lineHost.lines[0]->anchors[0].x;
  struct Case {
    const char* what;
    int tool;
    int x, y;
    int cursor;
  };
  const Case cases[] = {
      {"time axis", -1, 400, view->chartRect.bottom - 5, 7},
      {"split", -1, 400, Pane(1).top, 4},
      {"drawing tool", kKindSegment, 400, PlotRow(0, 150), 1},
      {"delete-all tool still crosses", 19, 400, PlotRow(0, 150), 1},
      {"line body", -1, 500, lineRow, 2},
      {"line handle", -1, handleX, lineRow, 6},
      {"eraser over a line", 18, 500, lineRow, 5},
      {"eraser elsewhere", 18, 400, PlotRow(0, 150), 0},
      {"nothing", -1, 400, PlotRow(0, 150), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.lineTool = c.tool;
    Move(c.x, c.y);
    EXPECT_EQ(view->cursorNumber, c.cursor);
  }
}

TEST_F(KLineMouse, TheCrossHairFollowsTheMouseAndItsColumnUpdatesTheTitles) {
  view->crossShown = true;
  const int column = 250;
  const int x = view->ColumnCentre(column);
  Move(x, PlotRow(0, 100));
  EXPECT_EQ(view->crosshair.x, x);
  EXPECT_EQ(view->crossColumn, column);
  EXPECT_EQ(view->hoverPoint.x, x);
  // Left of the plot the column is the first visible one.
  Move(10, PlotRow(0, 100));
  EXPECT_EQ(view->crossColumn, static_cast<int>(view->FirstVisibleBar()));
}

// ---- Hover ----------------------------------------------------------------------------------

TEST_F(KLineMouse, AMoveArmsOneHoverAndATipGoesWhenThePointerMovesMoreThanThreePixels) {
  zuvo::platform::ScopedDrivenClock clock;
  view->hoverTracking = false;
  view->hoverArmed = false;
  Move(400, PlotRow(0, 100));
  EXPECT_TRUE(view->hoverTracking);
  EXPECT_TRUE(view->hoverArmed);
  clock.FastForward(zuvo::platform::kHoverDefaultTime + 50);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_FALSE(view->hoverArmed);   // the hover was taken
  Move(401, PlotRow(0, 100));
  EXPECT_TRUE(view->hoverArmed);    // and the next move asks for another

  EToolTip tip(view->Handle());
  host.toolTip = &tip;
  tip.ShowAt(POINT{10, 10}, "tip", nullptr);
  ASSERT_TRUE(IsWindowVisible(tip.handle));
  view->tipPoint = POINT{401, PlotRow(0, 100)};
  Move(404, PlotRow(0, 100) - 3);
  EXPECT_TRUE(IsWindowVisible(tip.handle));
  EXPECT_EQ(view->tipPoint.x, 401);
  Move(405, PlotRow(0, 100));
  EXPECT_FALSE(IsWindowVisible(tip.handle));
  EXPECT_EQ(view->tipPoint.x, -1);
  host.toolTip = nullptr;
}

// ---- Input the chart must survive -----------------------------------------------------------

TEST_F(KLineMouse, PressesMovesAndReleasesFarOutsideOrOutOfOrderChangeNothing) {
  PlaceWithTool(kKindSegment, {POINT{300, PlotRow(0, 60)}, POINT{500, PlotRow(0, 120)}});
  ASSERT_EQ(view->lineHost.lineCount, 1);
  host.lineTool = -1;
  const auto saved = SavedPanes();
  const int first = view->firstVisible;
  const int zoom = view->zoomLevel;
  // A release without a press, then input far outside the window.
  Release(400, PlotRow(0, 100));
  Press(-30000, -30000);
  Move(30000, 30000, MK_LBUTTON);
  Release(30000, 30000);
  Press(30000, 200);
  Release(-30000, 200);
  // Behind a modal dialog nothing is acted on.
  {
    ModalDialogScope dialog;
    Press(400, Pane(1).top);
    Release(400, Pane(0).top + 40);
  }
  // The eraser with no line under it.
  host.lineTool = 18;
  Click(400, PlotRow(1));
  EXPECT_EQ(host.lineTool, 18);
  host.lineTool = -1;
  EXPECT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(view->lineHost.lines[0]->context.pane, 0);
  EXPECT_EQ(view->splitDrag, 0);
  EXPECT_FALSE(view->timeAxisDrag);
  EXPECT_EQ(view->firstVisible, first);
  EXPECT_EQ(view->zoomLevel, zoom);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(Pane(p).top, saved[p].top);
    EXPECT_EQ(Pane(p).bottom, saved[p].bottom);
  }
}

TEST_F(KLineMouse, ANewPressEndsADragWhoseReleaseNeverCame) {
  Press(400, Pane(1).top);
  ASSERT_EQ(view->splitDrag, 1);
  Press(400, PlotRow(0, 80));   // the release went elsewhere
  EXPECT_EQ(view->splitDrag, 0);
  EXPECT_EQ(view->splitterGuideY, -1);
  EXPECT_TRUE(view->rubberBandActive);
  Release(400, PlotRow(0, 80));
  EXPECT_FALSE(view->rubberBandActive);
}

}  // namespace
