// The quote list's keys, mouse, scroll bars and popup menu, driven through posted and sent
// window messages on an offscreen page: what moves, what is repainted, when a new subscription
// is asked for and what the main window receives.
#include "ReportFixture.h"
#include "shell/TestPage.h"
#include "../shell/FakeShellHost.h"
#include "data/HotKeys.h"
#include "data/Messages.h"
#include "platform/windows/DrivenClock.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/NavList.h"
#include "shell/OpenViewRequest.h"
#include "shell/PageWindow.h"
#include "shell/ScrollState.h"
#include "shell/ShellDialogs.h"
#include "support/shell/FrameStandIns.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using zuvo::platform::ProcessPendingMessages;

class InputHost final : public shelltest::FakeShellHost {
 public:
  HWND MainWindowHandle() override { return mainWindow; }
  void PostResubscribe() override { ++resubscribes; }
  bool TrendFirst() override { return trendFirst; }
  void ClearLinkCheck() override { ++linkChecksCleared; }
  void EditBlockSettings() override { ++blockSettings; }
  void NotifyViews(int code, STKPTR, int arg, std::intptr_t) override { notified.emplace_back(code, arg); }

  HWND mainWindow = nullptr;
  int resubscribes = 0;
  bool trendFirst = false;
  int linkChecksCleared = 0;
  int blockSettings = 0;
  std::vector<std::pair<int, int>> notified;
};

// The main window's side of an open-view request, as the real one takes it: the record and the
// list it carried, then the list freed when nobody took it.
class RequestReceiver : public TForm {
 public:
  using TForm::TForm;
  struct Received {
    VIEW_ATTR_12 attr;
    std::vector<STKPTR> list;
  };
  std::vector<Received> received;
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgQuoteEvent && message.WParam == 0) {
      std::unique_ptr<VIEW_ATTR_12> request = TakeOpenViewRequest(message.LParam);
      if (request != nullptr) {
        const SharedInstrumentList* list = navlist::Resolve(request->NavListId());
        received.push_back({*request, list != nullptr ? list->items : std::vector<STKPTR>{}});
        FinishOpenViewRequest(*request);
      }
      return;
    }
    TForm::WndProc(message);
  }
};

class InputDialogs final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override { return std::nullopt; }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
  bool EditNewAlarm(TWinControl*, AlarmData& alarm, const std::string& label) override {
    alarms.push_back(alarm);
    labels.push_back(label);
    return alarmOk;
  }
  std::optional<int> ChooseWheelOption(TWinControl*, STKPTR, int item) override {
    wheelItems.push_back(item);
    return wheelAnswer;
  }
  bool alarmOk = true;
  std::vector<AlarmData> alarms;
  std::vector<std::string> labels;
  std::optional<int> wheelAnswer;
  std::vector<int> wheelItems;
};

LPARAM Point(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}
TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

class ReportInputTest : public viewstest::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    previousHost_ = SetShellHost(&host);
    previousDialogs_ = SetShellDialogs(&dialogs);
    receiver = NewForm<RequestReceiver>(nullptr);
    host.mainWindow = receiver->Handle();
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 800, 600);
    page->Show();
    liveLists_ = navlist::LiveCount();
    EndScrollInProgress();
  }
  void TearDown() override {
    FreeTestPage(page);
    TComponent::Free(receiver);
    ProcessPendingMessages();
    EXPECT_EQ(navlist::LiveCount(), liveLists_) << "a list was kept or leaked";
    EXPECT_EQ(PendingOpenViewRequests(), 0);
    EXPECT_FALSE(ScrollInProgress);
    SetShellDialogs(previousDialogs_);
    SetShellHost(previousHost_);
    ReportFixture::TearDown();
  }

  // A list of `tabs` showing `shown` with the instrument current, `dataRows` rows tall (the
  // header and that many data rows fit).
  TReportView* Make(std::vector<std::uint16_t> tabs, std::uint16_t shown, STKPTR instrument, int dataRows = 3) {
    VIEW_ATTR_12 attr = Attr(std::move(tabs), shown, instrument);
    auto* view = new TReportView(page, &attr, nullptr, nullptr, nullptr, &client);
    view->SetBounds(0, 0, 500, 400);
    ProcessPendingMessages();
    view->InitView();
    ProcessPendingMessages();
    // Then as tall as the header, `dataRows` rows and half a row more.
    const int pitch = view->DrawGrid1->DefaultRowHeight() + view->DrawGrid1->GridLineWidth();
    view->SetBounds(0, 0, 500, view->ToolPanel->Height() + pitch * (dataRows + 1) + pitch / 2);
    ProcessPendingMessages();
    host.resubscribes = 0;
    return view;
  }
  STKPTR Sh(int index) const { return STKPTR(0, 0, static_cast<unsigned short>(index)); }
  // A third market of 60 shares and its block, for lists much longer than the screen.
  const BlockRecord* BigBlock() {
    std::vector<InstrumentRecord> names;
    for (int i = 0; i < 60; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", 100000 + i);
      names.push_back(markettest::MakeInstrument(code));
    }
    markets.Add(2, markettest::MakeRecord("BG", 1, 64, 1, "bg"), names);
    RebuildBlocks();
    marketBlock = FindBlockByKey(kBlockPerMarket, 0);
    futuresBlock = FindBlockByKey(kBlockPerMarket, 1);
    preset = FindBlockByName("预设");
    user = FindBlockByName("自选");
    empty = FindBlockByName("空");
    return FindBlockByKey(kBlockPerMarket, 2);
  }

  static void Key(TReportView* view, UINT message, WPARAM key, int repeat = 0) {
    PostMessageA(view->DrawGrid1->Handle(), message, key, repeat > 0 ? (1 << 30) | 1 : 1);
    ProcessPendingMessages();
  }
  static void Press(TWinControl* control, UINT message, TPoint at) {
    SendMessageA(control->Handle(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, Point(at.x, at.y));
    ProcessPendingMessages();
  }

  zuvo::platform::ScopedDrivenClock clock_;
  InputHost host;
  InputDialogs dialogs;
  RequestReceiver* receiver = nullptr;
  TMultiViewMain* page = nullptr;

 private:
  IShellHost* previousHost_ = nullptr;
  IShellDialogs* previousDialogs_ = nullptr;
  int liveLists_ = 0;
};

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(ReportInputTest, HeldPageDownAsksForOneSubscriptionAtTheRelease) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  const int pageRows = view->VisibleDataRows();
  ASSERT_LT(pageRows, 6);
  Key(view, WM_KEYDOWN, VK_NEXT);
  EXPECT_TRUE(ScrollInProgress);
  Key(view, WM_KEYDOWN, VK_NEXT, 1);
  Key(view, WM_KEYDOWN, VK_NEXT, 1);
  EXPECT_EQ(host.resubscribes, 0) << "no subscription while the key is held";
  Key(view, WM_KEYUP, VK_NEXT);
  EXPECT_FALSE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 1);
  // The control shows what the model holds, and the attributes name the current row's instrument.
  EXPECT_EQ(view->DrawGrid1->Row(), view->Model().grid.row);
  EXPECT_EQ(view->DrawGrid1->TopRow(), view->Model().grid.topRow);
  EXPECT_EQ(view->attr.instrument, view->Model().RowInstrument(view->Model().grid.row - 1));
}

TEST_F(ReportInputTest, UpAndDownWrapAroundTheList) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  ASSERT_EQ(view->Model().grid.row, 1);
  Key(view, WM_KEYDOWN, VK_UP);
  Key(view, WM_KEYUP, VK_UP);
  EXPECT_EQ(view->DrawGrid1->Row(), 6);
  EXPECT_EQ(view->DrawGrid1->TopRow(), 7 - view->VisibleDataRows());
  Key(view, WM_KEYDOWN, VK_DOWN);
  Key(view, WM_KEYUP, VK_DOWN);
  EXPECT_EQ(view->DrawGrid1->Row(), 1);
  EXPECT_EQ(view->DrawGrid1->TopRow(), 1);
  EXPECT_EQ(host.resubscribes, 2);
}

TEST_F(ReportInputTest, FuturesGroupPagingNeedsTheOptionAndACodeSort) {
  // Three futures, each its own group: with the option, PageDown goes to the next group's row;
  // without it every row fits and the row stays where it is.
  TReportView* view = Make({futuresBlock->id}, futuresBlock->id, STKPTR(1, 0, 0), 6);
  ASSERT_EQ(view->Model().RowCount(), 3);
  const int start = view->DrawGrid1->Row();
  view->attr.sortColumn = 0;
  view->attr.propertyFlags &= ~0x100u;
  Key(view, WM_KEYDOWN, VK_NEXT);
  Key(view, WM_KEYUP, VK_NEXT);
  EXPECT_EQ(view->DrawGrid1->Row(), start);
  view->attr.propertyFlags |= 0x100u;
  view->attr.sortColumn = 5;   // not a code order
  Key(view, WM_KEYDOWN, VK_NEXT);
  Key(view, WM_KEYUP, VK_NEXT);
  EXPECT_EQ(view->DrawGrid1->Row(), start);
  view->attr.sortColumn = 0;
  Key(view, WM_KEYDOWN, VK_NEXT);
  Key(view, WM_KEYUP, VK_NEXT);
  EXPECT_EQ(view->DrawGrid1->Row(), start % 3 + 1);
  EXPECT_EQ(view->attr.instrument, view->Model().RowInstrument(start % 3));
}

TEST_F(ReportInputTest, LeftLeftEnterShowsTheBlockTwoTabsToTheLeft) {
  TReportView* view = Make({preset->id, user->id, marketBlock->id}, marketBlock->id, Sh(0));
  ASSERT_EQ(view->Model().ShownTab(), 2);
  Key(view, WM_KEYDOWN, VK_LEFT);
  Key(view, WM_KEYDOWN, VK_LEFT);
  EXPECT_EQ(view->Tabs->TabIndex(), 0);
  EXPECT_EQ(view->Model().ShownTab(), 2) << "a preview shows nothing yet";
  EXPECT_EQ(view->Tabs->SelectedColor(), RGB(0, 128, 128));
  Key(view, WM_KEYDOWN, VK_LEFT);   // not below the first tab
  EXPECT_EQ(view->Tabs->TabIndex(), 0);
  Key(view, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(view->Model().ShownTab(), 0);
  EXPECT_EQ(view->attr.currentBlock, preset->id);
  EXPECT_EQ(view->Tabs->SelectedColor(), clBtnFace);
  EXPECT_TRUE(receiver->received.empty()) << "Enter on a preview opens no chart";
}

TEST_F(ReportInputTest, LeftLeftUpPutsTheStripBackAndMovesTheRow) {
  TReportView* view = Make({preset->id, user->id, marketBlock->id}, marketBlock->id, Sh(0));
  Key(view, WM_KEYDOWN, VK_LEFT);
  Key(view, WM_KEYDOWN, VK_LEFT);
  Key(view, WM_KEYDOWN, VK_UP);
  Key(view, WM_KEYUP, VK_UP);
  EXPECT_EQ(view->Tabs->TabIndex(), 2);
  EXPECT_EQ(view->Model().ShownTab(), 2);
  EXPECT_EQ(view->Tabs->SelectedColor(), clBtnFace);
  EXPECT_EQ(view->DrawGrid1->Row(), 6);
}

TEST_F(ReportInputTest, EnterPostsOneRequestPerPressOwnedByTheMainWindow) {
  TReportView* view = Make({user->id}, user->id, Sh(1));
  host.trendFirst = true;
  std::vector<STKPTR> rows;
  for (int i = 0; i < view->Model().RowCount(); ++i) rows.push_back(view->Model().RowInstrument(i));
  const int first = view->Model().grid.row - 1;
  // Two presses on two rows, all queued before the main window runs: each request keeps its
  // own row and list.
  const HWND grid = view->DrawGrid1->Handle();
  PostMessageA(grid, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(grid, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageA(grid, WM_KEYUP, VK_DOWN, 1);
  PostMessageA(grid, WM_KEYDOWN, VK_RETURN, 1);
  ProcessPendingMessages();
  ASSERT_EQ(receiver->received.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const auto& got = receiver->received[static_cast<std::size_t>(k)];
    EXPECT_EQ(got.attr.kind, VIEW_TREND);
    EXPECT_EQ(got.attr.instrument, rows[static_cast<std::size_t>(first + k)]);
    EXPECT_EQ(got.attr.currentBlock, user->id);
    EXPECT_EQ(got.attr.NavPosition(), first + k);
    EXPECT_EQ(got.list, rows);
  }
  EXPECT_NE(receiver->received[0].attr.NavListId(), receiver->received[1].attr.NavListId());
  host.trendFirst = false;
  Key(view, WM_KEYDOWN, VK_RETURN);
  ASSERT_EQ(receiver->received.size(), 3u);
  EXPECT_EQ(receiver->received[2].attr.kind, VIEW_KLINE);
  // The lists no view took are gone (TearDown counts the live lists).
}

TEST_F(ReportInputTest, EnterOnAnEmptyListOpensNothing) {
  TReportView* view = Make({empty->id, marketBlock->id}, marketBlock->id, Sh(0));
  bool allow = true;
  view->TabsChange(view->Tabs, 0, allow);
  ProcessPendingMessages();
  ASSERT_EQ(view->Model().RowCount(), 0);
  ASSERT_EQ(view->DrawGrid1->RowCount(), 2);
  const int lists = navlist::LiveCount();
  Key(view, WM_KEYDOWN, VK_RETURN);
  EXPECT_TRUE(receiver->received.empty());
  EXPECT_EQ(navlist::LiveCount(), lists);
  // A double click on the blank row neither.
  const TPoint blank = Centre(view->DrawGrid1->CellRect(0, 1));
  Press(view->DrawGrid1, WM_LBUTTONDOWN, blank);
  Press(view->DrawGrid1, WM_LBUTTONUP, blank);
  view->DrawGrid1DblClick(view->DrawGrid1);
  ProcessPendingMessages();
  EXPECT_TRUE(receiver->received.empty());
}

TEST_F(ReportInputTest, RequestToADeadMainWindowFreesItsList) {
  TReportView* view = Make({user->id}, user->id, Sh(1));
  host.mainWindow = nullptr;
  Key(view, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(PendingOpenViewRequests(), 0);
  // TearDown checks that no list is left alive.
}

TEST_F(ReportInputTest, FocusLostWhileAKeyIsHeldClearsTheScrollOnce) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  SetFocus(view->DrawGrid1->Handle());
  Key(view, WM_KEYDOWN, VK_NEXT);
  ASSERT_TRUE(ScrollInProgress);
  SetFocus(page->Handle());   // the key-up goes to another window now
  ProcessPendingMessages();
  EXPECT_FALSE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 1);
  Key(view, WM_KEYUP, VK_NEXT);   // a late release asks for nothing more
  EXPECT_EQ(host.resubscribes, 1);
}

TEST_F(ReportInputTest, ScrollSetByAnotherViewIsNotClearedByThisOnesFocusLoss) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  SetFocus(view->DrawGrid1->Handle());
  int other = 0;
  BeginScrollInProgress(&other);
  SetFocus(page->Handle());
  ProcessPendingMessages();
  EXPECT_TRUE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 0);
  EndScrollInProgress();
}

// ---- Scroll bars ------------------------------------------------------------------------------------

TEST_F(ReportInputTest, ThumbDragAsksForOneSubscriptionWhenTheCaptureEnds) {
  const BlockRecord* big = BigBlock();
  ASSERT_NE(big, nullptr);
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0), 40);
  ASSERT_TRUE(view->Panel2->Visible());
  TScrollBar* bar = view->ScrollBar2;
  const TRect thumb = bar->PartRect(sbpThumb);
  ASSERT_LT(thumb.top, thumb.bottom);
  const TPoint grab = Centre(thumb);
  Press(bar, WM_LBUTTONDOWN, grab);
  EXPECT_TRUE(ScrollInProgress);
  for (int dy = 2; dy <= 20; dy += 2) {
    SendMessageA(bar->Handle(), WM_MOUSEMOVE, MK_LBUTTON, Point(grab.x, grab.y + dy));
    ProcessPendingMessages();
  }
  EXPECT_GT(view->DrawGrid1->TopRow(), 1) << "the rows follow the thumb";
  EXPECT_EQ(host.resubscribes, 0);
  Press(bar, WM_LBUTTONUP, TPoint(grab.x, grab.y + 20));
  EXPECT_FALSE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 1);
  EXPECT_EQ(view->Model().grid.topRow, view->DrawGrid1->TopRow());
}

TEST_F(ReportInputTest, ViewClosedDuringAThumbDragClearsTheScroll) {
  const BlockRecord* big = BigBlock();
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0), 40);
  Press(view->ScrollBar2, WM_LBUTTONDOWN, Centre(view->ScrollBar2->PartRect(sbpThumb)));
  ASSERT_TRUE(ScrollInProgress);
  view->ReleaseInputState();
  EXPECT_FALSE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 1);
  view->ReleaseInputState();   // a second call does nothing
  EXPECT_EQ(host.resubscribes, 1);
  ReleaseCapture();
  ProcessPendingMessages();
  EXPECT_EQ(host.resubscribes, 1);
}

TEST_F(ReportInputTest, ViewFreedDuringAThumbDragClearsTheScroll) {
  const BlockRecord* big = BigBlock();
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0), 40);
  Press(view->ScrollBar2, WM_LBUTTONDOWN, Centre(view->ScrollBar2->PartRect(sbpThumb)));
  ASSERT_TRUE(ScrollInProgress);
  EArray<VIEW_ATTR_12>* history = view->history;
  MVCDATA_12* data = view->viewData;
  TComponent::Free(view);   // its windows go without a release of the thumb
  ProcessPendingMessages();
  delete history;
  delete data;
  EXPECT_FALSE(ScrollInProgress);
  EXPECT_EQ(host.resubscribes, 1);
}

TEST_F(ReportInputTest, BarsFollowResizeAndScrolling) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  const zuvo::views::GridPixels area{view->DrawGrid1->GridWidth(), view->DrawGrid1->GridHeight(),
                                     view->DrawGrid1->GridLineWidth()};
  zuvo::views::ScrollBarSetting want = zuvo::views::VerticalBar(view->Model().grid, area);
  ASSERT_TRUE(want.visible);
  EXPECT_EQ(view->ScrollBar2->Max(), want.max);
  EXPECT_EQ(view->ScrollBar2->PageSize(), want.page);
  // Line down through the bar's own code path.
  int position = view->ScrollBar2->Position();
  view->ScrollBar2Scroll(view->ScrollBar2, scLineDown, position);
  EXPECT_EQ(view->DrawGrid1->TopRow(), 2);
  EXPECT_EQ(position, view->DrawGrid1->DefaultRowHeight() + view->DrawGrid1->GridLineWidth());
  EXPECT_EQ(host.resubscribes, 1) << "a scroll by the bar's code asks at once";
  // Grown so that every row fits: the top row comes back and the bar's panel goes.
  view->SetBounds(0, 0, 500, 400);
  ProcessPendingMessages();
  EXPECT_EQ(view->Model().grid.topRow, 1);
  EXPECT_EQ(view->DrawGrid1->TopRow(), 1);
  EXPECT_FALSE(view->Panel2->Visible());
}

// ---- Mouse ------------------------------------------------------------------------------------------

TEST_F(ReportInputTest, TagFollowsWherePressesLand) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  TMsgDrawGrid* grid = view->DrawGrid1;
  const TPoint row2 = Centre(grid->CellRect(1, 2));
  Press(grid, WM_LBUTTONDOWN, row2);
  EXPECT_EQ(grid->Tag(), 1);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(view->attr.instrument, view->Model().RowInstrument(1));
  Press(grid, WM_LBUTTONUP, row2);
  EXPECT_EQ(grid->Tag(), 0);
  Press(grid, WM_LBUTTONDOWN, TPoint(-5, -5));
  EXPECT_EQ(grid->Tag(), -1);
  Press(grid, WM_LBUTTONUP, TPoint(-5, -5));
  EXPECT_EQ(grid->Tag(), 0);
  Press(grid, WM_LBUTTONDOWN, Centre(grid->CellRect(1, 0)));
  EXPECT_EQ(grid->Tag(), 0);
  Press(grid, WM_LBUTTONUP, Centre(grid->CellRect(1, 0)));
  EXPECT_EQ(grid->Tag(), 0);
  EXPECT_EQ(grid->Row(), 2) << "a header press selects nothing";
}

TEST_F(ReportInputTest, SelectingARowByMouseRepaintsTheTwoRowsOnly) {
  const BlockRecord* big = BigBlock();
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0), 20);
  TMsgDrawGrid* grid = view->DrawGrid1;
  view->Activate();   // the cell's own activation repaints it once
  ProcessPendingMessages();
  std::set<int> drawnRows;
  TDrawCellEvent draw = grid->OnDrawCell;
  grid->OnDrawCell = [&drawnRows, draw](TObject* s, int c, int r, TRect rect, TGridDrawState state) {
    drawnRows.insert(r);
    if (draw) draw(s, c, r, rect, state);
  };
  const TPoint row8 = Centre(grid->CellRect(1, 8));
  SendMessageA(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(row8.x, row8.y));
  EXPECT_EQ(grid->Row(), 8);
  EXPECT_EQ(drawnRows, (std::set<int>{1, 8})) << "the old and the new row, drawn at once";
  SendMessageA(grid->Handle(), WM_LBUTTONUP, 0, Point(row8.x, row8.y));
  ProcessPendingMessages();
  EXPECT_EQ(drawnRows, (std::set<int>{1, 8})) << "no paint follows for the rows between";
  EXPECT_EQ(host.resubscribes, 0) << "the same rows are shown";
}

TEST_F(ReportInputTest, DownOnTheSamePageRepaintsTheTwoRowsAndPageDownTheGrid) {
  const BlockRecord* big = BigBlock();
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0), 20);
  TMsgDrawGrid* grid = view->DrawGrid1;
  view->Activate();
  ProcessPendingMessages();
  std::set<int> drawnRows;
  TDrawCellEvent draw = grid->OnDrawCell;
  grid->OnDrawCell = [&drawnRows, draw](TObject* s, int c, int r, TRect rect, TGridDrawState state) {
    drawnRows.insert(r);
    if (draw) draw(s, c, r, rect, state);
  };
  Key(view, WM_KEYDOWN, VK_DOWN);
  Key(view, WM_KEYUP, VK_DOWN);
  EXPECT_EQ(drawnRows, (std::set<int>{1, 2}));
  drawnRows.clear();
  Key(view, WM_KEYDOWN, VK_NEXT);
  Key(view, WM_KEYUP, VK_NEXT);
  EXPECT_GT(grid->TopRow(), 1);
  EXPECT_GE(drawnRows.size(), static_cast<std::size_t>(view->VisibleDataRows())) << "a new page is painted whole";
}

TEST_F(ReportInputTest, DoubleClickOnARowOpensItsChart) {
  TReportView* view = Make({user->id}, user->id, Sh(3));
  TMsgDrawGrid* grid = view->DrawGrid1;
  const TPoint row2 = Centre(grid->CellRect(1, 2));
  Press(grid, WM_LBUTTONDOWN, row2);
  Press(grid, WM_LBUTTONUP, row2);
  view->DrawGrid1DblClick(grid);
  ProcessPendingMessages();
  ASSERT_EQ(receiver->received.size(), 1u);
  EXPECT_EQ(receiver->received[0].attr.instrument, view->Model().RowInstrument(1));
}

// ---- Popup menu -------------------------------------------------------------------------------------

TEST_F(ReportInputTest, PopupShowsTheItemsOfTheBlockKind) {
  zuvo::platform::ScopedScriptedMenus menus;
  TReportView* view = Make({user->id, marketBlock->id}, user->id, Sh(3));
  menus->Cancel();
  view->PopupMenu1->Popup(10, 10);
  EXPECT_TRUE(view->N9->Visible());
  EXPECT_FALSE(view->H1->Visible());
  EXPECT_FALSE(view->W1->Visible());
  EXPECT_TRUE(view->N3->Enabled());
  EXPECT_FALSE(view->NSync->Checked());
  // 加入自选 lists the user blocks in block-table order, each tagged with its id.
  ASSERT_EQ(view->A1->Count(), 2);
  EXPECT_EQ(view->A1->Items(0)->Caption(), "自选");
  EXPECT_EQ(view->A1->Items(0)->Tag(), user->id);
  EXPECT_EQ(view->A1->Items(1)->Caption(), "空");
  EXPECT_EQ(view->A1->Items(1)->Tag(), empty->id);

  bool allow = true;
  view->TabsChange(view->Tabs, 1, allow);
  view->linkFlag = true;
  menus->Cancel();
  view->PopupMenu1->Popup(10, 10);
  EXPECT_FALSE(view->N9->Visible());
  EXPECT_TRUE(view->H1->Visible());
  EXPECT_TRUE(view->W1->Visible());
  EXPECT_TRUE(view->NSync->Checked());
  EXPECT_EQ(view->A1->Count(), 2) << "rebuilt, not appended to";
}

TEST_F(ReportInputTest, AddToUserBlockThroughTheSubmenu) {
  zuvo::platform::ScopedScriptedMenus menus;
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(4));
  const int before = empty->memberCount;
  menus->Choose("A1/空");
  view->PopupMenu1->Popup(10, 10);
  EXPECT_TRUE(menus->Misses().empty());
  EXPECT_EQ(empty->memberCount, before + 1);
  ASSERT_FALSE(host.notified.empty());
  EXPECT_EQ(host.notified.back(), (std::pair<int, int>{VN_BLOCKCHANGED, empty->id}));
}

TEST_F(ReportInputTest, OneTabDisablesClose) {
  zuvo::platform::ScopedScriptedMenus menus;
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  menus->Cancel();
  view->PopupMenu1->Popup(10, 10);
  EXPECT_FALSE(view->N3->Enabled());
}

TEST_F(ReportInputTest, SyncItemFlipsTheLinkAndClearsTheMainCheckWhenTurnedOff) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  view->NSyncClick(view->NSync);
  EXPECT_TRUE(view->linkFlag);
  EXPECT_TRUE(view->NSync->Checked());
  EXPECT_EQ(host.linkChecksCleared, 0);
  view->NSyncClick(view->NSync);
  EXPECT_FALSE(view->linkFlag);
  EXPECT_EQ(host.linkChecksCleared, 1);
  view->N12Click(view->N12);
  EXPECT_EQ(host.blockSettings, 1);
}

TEST_F(ReportInputTest, HotKeyCaptions) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  const std::vector<HotKeyRecord> saved(HotKeyTable, HotKeyTable + kHotKeyTableSize);
  std::memset(HotKeyTable, 0, sizeof HotKeyTable);
  HotKeyTable[0].commandId = 44;
  ParseHotKey(&HotKeyTable[0], "CTRL+N");
  HotKeyTable[1].commandId = 81;   // no key
  view->ViewUpdateHotKeys();
  EXPECT_EQ(view->N6->Caption(), "新闻资讯      CTRL+N");
  EXPECT_EQ(view->N8->Caption(), "加入预警(&A)");
  EXPECT_EQ(view->N1->Caption(), "添加板块      ") << "a command missing from the table shows no key";
  ParseHotKey(&HotKeyTable[1], "ALT+A");
  view->ViewUpdateHotKeys();
  EXPECT_EQ(view->N8->Caption(), "加入预警      ALT+A");
  std::copy(saved.begin(), saved.end(), HotKeyTable);
}

TEST_F(ReportInputTest, NewAlarmNeedsTheEngineAndStopsAtOneHundred) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(2));
  TAlarm* saved = Alarm;
  Alarm = nullptr;
  view->N8Click(view->N8);
  EXPECT_TRUE(dialogs.alarms.empty()) << "no editor without the engine";

  StandInAlarm engine;
  Alarm = &engine;
  view->N8Click(view->N8);
  ASSERT_EQ(dialogs.alarms.size(), 1u);
  const AlarmData& asked = dialogs.alarms[0];
  EXPECT_EQ(asked.stk, view->attr.instrument);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &asked.priceUpper, sizeof bits);
  EXPECT_EQ(bits, 0xFFFFFFFFu);
  std::memcpy(&bits, &asked.amountUpper, sizeof bits);
  EXPECT_EQ(bits, 0xFFFFFFFFu);
  const InstrumentRecord* record = GetInstrumentRecord(view->attr.instrument);
  EXPECT_EQ(dialogs.labels[0], std::string(record->name) + "(" + record->code + ")");
  EXPECT_EQ(engine.alarms.GetSize(), 1);
  EXPECT_EQ(host.resubscribes, 1);

  dialogs.alarmOk = false;
  view->N8Click(view->N8);
  EXPECT_EQ(engine.alarms.GetSize(), 1);
  EXPECT_EQ(host.resubscribes, 1);

  dialogs.alarmOk = true;
  while (engine.alarms.GetSize() < TAlarm::kMaxAlarms) engine.alarms.Add(AlarmData{});
  view->N8Click(view->N8);
  EXPECT_EQ(engine.alarms.GetSize(), TAlarm::kMaxAlarms);
  EXPECT_EQ(host.resubscribes, 1) << "a refused alarm asks for nothing";
  Alarm = saved;
}

TEST_F(ReportInputTest, WheelOptionSetsOneOfTheTwoBits) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, Sh(0));
  struct Case {
    std::uint32_t flags;
    std::optional<int> answer;
    int shownItem;
    std::uint32_t want;
  };
  const Case cases[] = {
      {0x000, 1, 0, 0x080},
      {0x080, 2, 1, 0x100},
      {0x180, 0, 2, 0x000},   // 0x100 wins over 0x80 for the starting item
      {0x100, std::nullopt, 2, 0x100},
      {0x001 | 0x100, 1, 2, 0x001 | 0x080},   // other bits stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    view->attr.propertyFlags = c.flags;
    dialogs.wheelAnswer = c.answer;
    dialogs.wheelItems.clear();
    view->O1Click(view->O1);
    ASSERT_EQ(dialogs.wheelItems.size(), 1u);
    EXPECT_EQ(dialogs.wheelItems[0], c.shownItem);
    EXPECT_EQ(view->attr.propertyFlags, c.want);
  }
}

}  // namespace
