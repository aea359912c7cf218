// The K-line chart under the mouse: a chart of 300 daily bars (closes from 10.00 rising by 0.10)
// in a cell 800 x 500 with the price band at the left, panes K and VOL; mouse messages posted to
// its window and taken from the queue as the program receives them; the drawing tool is the test
// host's number.
#pragma once

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/KLineFixture.h"
#include "chart/LineFiles.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

namespace klinetest {

class KLineMouseFixture : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    GetInstrumentRecord(Sh(0))->decimals = 2;
    WriteBars("day", "600000.day", DailyBars(300));
    view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
    ASSERT_EQ(view->barCount, 300u);
    ASSERT_TRUE(view->HandleAllocated());
  }
  void TearDown() override {
    SetTextLineDialog(nullptr, nullptr);
    TTechFormView::SetLinePropertyRunner(nullptr);
    ClipCursor(nullptr);
    KLineFixture::TearDown();
  }

  // One mouse message through the window's queue.
  void Post(UINT message, int x, int y, WPARAM keys) {
    PostMessageA(view->Handle(), message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    zuvo::platform::ProcessPendingMessages();
  }
  void Press(int x, int y) { Post(WM_LBUTTONDOWN, x, y, MK_LBUTTON); }
  void Release(int x, int y) { Post(WM_LBUTTONUP, x, y, 0); }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  // A move with no button held over the window moves the pointer there, as the user does (the
  // platform then sends the move, and the pointer's leaving is noticed); anything else is posted.
  void Move(int x, int y, WPARAM keys = 0) {
    if (keys == 0 && x >= 0 && y >= 0 && x < view->ClientWidth() && y < view->ClientHeight()) {
      const TPoint screen = view->ClientToScreen(TPoint(x, y));
      SetCursorPos(screen.x, screen.y);
      zuvo::platform::ProcessPendingMessages();
      return;
    }
    Post(WM_MOUSEMOVE, x, y, keys);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    Move(x1, y1, MK_LBUTTON);
    Release(x1, y1);
  }
  void RightClick(int x, int y) {
    Post(WM_RBUTTONDOWN, x, y, MK_RBUTTON);
    Post(WM_RBUTTONUP, x, y, 0);
  }

  // Pixel rows and columns of the laid-out chart.
  const RECT& Pane(int p) const { return view->paneRects[p]; }
  int PlotLeft() const { return view->chartRect.left + view->BandLeft(); }
  int PlotRight() const { return view->chartRect.right - view->BandRight(); }
  // A row in the plot of pane p below its title strip.
  int PlotRow(int p, int below = 40) const { return Pane(p).top + below; }

  // A line of `kind` placed by presses at the points (the tool chosen first), as the user does.
  int PlaceWithTool(int kind, std::initializer_list<POINT> presses) {
    host.lineTool = kind;
    for (const POINT& p : presses) {
      Move(p.x, p.y);
      Click(p.x, p.y);
    }
    return view->lineHost.lineCount;
  }

  // How many figures the line file holds for the chart (read into a fresh host).
  int SavedLineCount() {
    view->FillLineHost();
    ChartLineHost copy = view->lineHost;
    for (TLine*& line : copy.lines) line = nullptr;
    copy.lineCount = 0;
    copy.lineUnderConstruction = 0;
    const int loaded = LoadDrawnLines(copy);
    DeleteAllDrawnLines(copy);
    return loaded;
  }

  TTechFormView* view = nullptr;
};

}  // namespace klinetest
