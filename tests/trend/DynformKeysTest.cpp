// The trend view's keys, its view menu and its properties dialog. The views are the real ones
// with their real engines; what their data series hold is written by the test (the series'
// records replaced), so the minute trend and the flash chart are built from it as in the
// program. Keys are handed to the view's key handler as the main window's routing hands them,
// or typed on its window where the window system's path matters (key preview, a held key).
#include "trend/Dynform.h"

#include "TrendViewFixture.h"
#include "core/GuardedAlloc.h"
#include "dialogs/Quoteoption.h"
#include "platform/forms/Form.h"
#include "platform/windows/Input.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "shell/ModalDialog.h"
#include "support/HeldKey.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpchecklistbox.h"
#include "widgets/Xplistbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

constexpr std::uint32_t kEnterToggles = zuvo::trend::kPropertyEnterTogglesCrosshair;

enum class Mode { kMinute, kFlash, kTradePage, kSpreadPage };

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kMinute: return "minute trend";
    case Mode::kFlash: return "flash chart";
    case Mode::kTradePage: return "trade page";
    case Mode::kSpreadPage: return "distribution page";
  }
  return "";
}

class TrendKeysTest : public TrendViewTest {
 protected:
  // The series' records replaced by `records` (the view reads them at its next rebuild).
  template <class Record>
  static void Script(int series, const std::vector<Record>& records) {
    ASSERT_GE(series, 0);
    CDataAgent* agent = GetAgent(series);
    ASSERT_NE(agent, nullptr);
    GuardedFree(agent->records);
    const std::size_t bytes = std::max<std::size_t>(records.size(), 1) * sizeof(Record);
    auto* copy = static_cast<Record*>(GuardedAlloc(static_cast<std::uint32_t>(bytes)));
    ASSERT_NE(copy, nullptr);
    if (!records.empty()) std::memcpy(copy, records.data(), records.size() * sizeof(Record));
    agent->records = copy;
    agent->recordSize = sizeof(Record);
    agent->recordCount = static_cast<std::int32_t>(records.size());
  }

  static std::vector<TradeRecord> Trades(int count) {
    std::vector<TradeRecord> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      made.push_back(trendtest::Trade(1000 + static_cast<std::uint32_t>(i % 7), 3, 500, i % 120));
    return made;
  }

  // A view in the minute trend over `minutes` minutes of today.
  TDynForm* MinuteView(STKPTR instrument = Share(), int minutes = 61, std::uint32_t properties = 0) {
    TDynForm* view = Make(instrument, 0, ViewData(2, false, properties));
    Script(view->minutesSeries, trendtest::Minutes(trendtest::Wander(1000, minutes), 5000));
    view->RepaintChart(true);
    return view;
  }

  // A view switched to the flash chart over `trades` trades.
  TDynForm* FlashView(int trades = 200, STKPTR instrument = Future(), std::uint32_t properties = 0) {
    TDynForm* view = Make(instrument, 0, ViewData(2, false, properties));
    view->N16Click(nullptr);
    EXPECT_EQ(view->attr.modeFlags & kFlash, kFlash);
    Script(view->allTradesSeries, Trades(trades));
    // As the series' load completes: the chart follows the newest trade.
    view->flash.SetFirstVisible(-1);
    view->RepaintChart(true);
    return view;
  }

  TDynForm* ViewIn(Mode mode, std::uint32_t properties = 0) {
    switch (mode) {
      case Mode::kMinute: return MinuteView(FineShare(), 61, properties);
      case Mode::kFlash: return FlashView(200, FineShare(), properties);
      case Mode::kTradePage:
      case Mode::kSpreadPage: {
        TDynForm* view = MinuteView(FineShare(), 61, properties);
        view->ViewKeyCommand(mode == Mode::kTradePage ? 28 : 30);
        return view;
      }
    }
    return nullptr;
  }

  // The key as the main window's routing hands it; returns what is left of it (0: taken).
  static WORD Press(TDynForm* view, WORD key, TShiftState shift = TShiftState{}) {
    view->FormKeyDown(nullptr, key, shift);
    return key;
  }
  static void Release(TDynForm* view, WORD key) { view->FormKeyUp(nullptr, key, TShiftState{}); }
  static TShiftState With(TShiftStateBit bit) { return TShiftState{bit}; }

  static void MoveTo(TDynForm* view, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(view->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    zuvo::platform::ProcessPendingMessages();
  }
  static POINT Pointer(TDynForm* view) {
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(view->Handle(), &at);
    return at;
  }

  static int FirstShown(const TDynForm* view) { return view->flash.EndVisible() - view->flash.VisibleCount(); }
  static int MinuteX(const TDynForm* view, int k) { return view->multiTrend.Day(0)->PricePath()[k].x; }
};

// ---- The key table ---------------------------------------------------------------------------------

TEST_F(TrendKeysTest, EachModeActsOnItsKeysAndAPageOnlyOnEsc) {
  struct Case {
    Mode mode;
    WORD key;
    bool taken;
    bool crosshair;          // on after the key
    bool instrumentChanges;
    bool zooms;              // pixels per trade change
  };
  const Case cases[] = {
      {Mode::kMinute, VK_RIGHT, true, true, false, false},
      {Mode::kMinute, VK_END, true, true, false, false},
      {Mode::kMinute, VK_UP, true, false, false, false},
      {Mode::kMinute, VK_NEXT, true, false, true, false},
      {Mode::kMinute, 'A', false, false, false, false},
      {Mode::kFlash, VK_LEFT, true, true, false, false},
      {Mode::kFlash, VK_HOME, true, true, false, false},
      {Mode::kFlash, VK_DOWN, true, false, false, true},
      {Mode::kFlash, VK_NEXT, true, false, true, false},
      {Mode::kFlash, VK_DELETE, false, false, false, false},
      {Mode::kTradePage, VK_RETURN, false, false, false, false},
      {Mode::kTradePage, VK_NEXT, false, false, false, false},
      {Mode::kTradePage, VK_LEFT, false, false, false, false},
      {Mode::kSpreadPage, VK_UP, false, false, false, false},
      {Mode::kSpreadPage, VK_HOME, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ModeName(c.mode)) + " key " + std::to_string(c.key));
    TDynForm* view = ViewIn(c.mode, kEnterToggles);
    const std::uint32_t modes = view->attr.modeFlags;
    const float pixels = view->flash.PixelsPerTrade();
    EXPECT_EQ(Press(view, c.key) == 0, c.taken);
    EXPECT_EQ(view->crosshairOn, c.crosshair);
    EXPECT_EQ(view->attr.instrument != FineShare(), c.instrumentChanges);
    EXPECT_EQ(view->flash.PixelsPerTrade() != pixels, c.zooms);
    EXPECT_EQ(view->attr.modeFlags, modes) << "no key but Esc leaves the mode";
    EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack));
    Free(view);
  }
}

TEST_F(TrendKeysTest, KeysWhileAModalDialogRunsDoNothing) {
  TDynForm* view = MinuteView(Share(), 61, kEnterToggles);
  ModalDialogScope modal;
  for (WORD key : {VK_RETURN, VK_ESCAPE, VK_NEXT, VK_RIGHT, VK_END}) Press(view, key);
  EXPECT_FALSE(view->crosshairOn);
  EXPECT_EQ(view->attr.instrument, Share());
  EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack));
  Free(view);
}

// ---- Enter and Esc ---------------------------------------------------------------------------------

TEST_F(TrendKeysTest, EnterTogglesTheCrosshairAtThePointerOrShowsTheKLineChart) {
  // Bit 9 set: the crosshair at the pointer, then off again.
  TDynForm* view = MinuteView(Share(), 61, kEnterToggles);
  MoveTo(view, MinuteX(view, 20), 200);
  EXPECT_EQ(Press(view, VK_RETURN), 0);
  EXPECT_TRUE(view->crosshairOn);
  EXPECT_TRUE(view->WatchPage->Visible());
  EXPECT_EQ(view->multiTrend.CursorPoint(), 20);
  EXPECT_EQ(view->crosshairX, MinuteX(view, 20));
  EXPECT_EQ(view->crosshairY, 200);
  Press(view, VK_RETURN);
  EXPECT_FALSE(view->crosshairOn);
  EXPECT_FALSE(view->WatchPage->Visible());
  EXPECT_FALSE(TakePosted(page->Handle(), MsgCellShowKLine));

  // The flash chart takes the trade under the pointer.
  TDynForm* flash = FlashView(200, Future(), kEnterToggles);
  const TrendPlotPoint& point = flash->flash.PricePath()[10];
  MoveTo(flash, point.x, 150);
  Press(flash, VK_RETURN);
  EXPECT_TRUE(flash->crosshairOn);
  EXPECT_EQ(flash->flash.CursorIndex(), FirstShown(flash) + 10);
  Free(flash);

  // Bit 9 clear: the cell shows the K-line chart.
  view->attr.propertyFlags &= ~kEnterToggles;
  Press(view, VK_RETURN);
  EXPECT_FALSE(view->crosshairOn);
  MSG posted{};
  ASSERT_TRUE(TakePosted(page->Handle(), MsgCellShowKLine, &posted));
  EXPECT_EQ(posted.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
  Free(view);
}

TEST_F(TrendKeysTest, EscSwitchesTheCrosshairOffThenGoesBack) {
  for (Mode mode : {Mode::kMinute, Mode::kFlash}) {
    SCOPED_TRACE(ModeName(mode));
    TDynForm* view = ViewIn(mode);
    Press(view, VK_RIGHT);
    ASSERT_TRUE(view->crosshairOn);
    ASSERT_TRUE(view->WatchPage->Visible());

    EXPECT_EQ(Press(view, VK_ESCAPE), 0);
    EXPECT_FALSE(view->crosshairOn);
    EXPECT_FALSE(view->WatchPage->Visible());
    EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack)) << "the first Esc only ends the crosshair";

    Press(view, VK_ESCAPE);
    MSG posted{};
    ASSERT_TRUE(TakePosted(page->Handle(), MsgCellBack, &posted));
    EXPECT_EQ(posted.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
    Free(view);
  }
}

TEST_F(TrendKeysTest, EscOnAPageReturnsToTheChartItWasOpenedFrom) {
  struct {
    Mode origin;
    int command;   // 28 trade page, 30 distribution
    std::uint32_t modesAfter;
  } cases[] = {
      {Mode::kMinute, 28, 0},
      {Mode::kMinute, 30, 0},
      {Mode::kFlash, 28, kFlash},
      {Mode::kFlash, 30, kFlash},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ModeName(c.origin)) + " page " + std::to_string(c.command));
    TDynForm* view = ViewIn(c.origin);
    view->ViewKeyCommand(c.command);
    TDrawGrid* grid = c.command == 28 ? view->DrawGrid1 : view->DrawGrid2;
    ASSERT_TRUE((c.command == 28 ? view->Panel2 : view->Panel3)->Visible());
    if (c.origin == Mode::kFlash) view->flash.SetFirstVisible(5);

    // Typed while the page's grid has the focus: the view previews it.
    grid->SetFocus();
    zuvo::platform::ProcessPendingMessages();
    ASSERT_TRUE(zuvo::platform::SimulateKey(grid->Handle(), VK_ESCAPE, true, 0));
    zuvo::platform::SimulateKey(grid->Handle(), VK_ESCAPE, false, 0);
    zuvo::platform::ProcessPendingMessages();

    EXPECT_EQ(view->attr.modeFlags, c.modesAfter);
    EXPECT_FALSE(view->Panel2->Visible());
    EXPECT_FALSE(view->Panel3->Visible());
    if (c.origin == Mode::kFlash) { EXPECT_TRUE(view->flash.IsFollowing()) << "back at the newest trade"; }
    EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack)) << "the cell keeps its view";
    Free(view);
  }
}

// ---- PgUp / PgDn -----------------------------------------------------------------------------------

TEST_F(TrendKeysTest, PageKeysWalkTheBrowseListWithWrapAndAStalePositionInside) {
  TDynForm* view = MinuteView(Share());
  const STKPTR items[3] = {Future(), Currency(), FineShare()};
  const std::uint32_t id = navlist::Create(items, 3);
  navlist::AddRef(id);
  view->navListId = id;
  view->navPosition = 2;
  struct {
    const char* name;
    int positionBefore;   // -1: as left by the previous step
    WORD key;
    int position;
    STKPTR shown;
  } steps[] = {
      {"PgDn at the end wraps to the start", -1, VK_NEXT, 0, Future()},
      {"PgUp at the start wraps to the end", -1, VK_PRIOR, 2, FineShare()},
      {"PgUp", -1, VK_PRIOR, 1, Currency()},
      {"a stored 7 is taken as the last", 7, VK_NEXT, 0, Future()},
      {"a stored -4 is taken as the first", -4, VK_PRIOR, 2, FineShare()},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.positionBefore != -1) view->navPosition = s.positionBefore;
    EXPECT_EQ(Press(view, s.key), 0);
    Release(view, s.key);
    EXPECT_EQ(view->navPosition, s.position);
    EXPECT_EQ(view->attr.instrument, s.shown);
    EXPECT_EQ(view->navListId, id) << "the view keeps the list it pages through";
    EXPECT_FALSE(view->browsing);
    EXPECT_EQ(GetAgent(view->minutesSeries)->instrument, s.shown) << "the minutes of the instrument shown";
  }
  Free(view);
}

TEST_F(TrendKeysTest, WithoutAListThePageKeysStepThroughTheMarket) {
  // An empty list is no list; the view's block (none here) does not hold the instrument.
  TDynForm* view = MinuteView(Share());
  const std::uint32_t id = navlist::Create(nullptr, 0);
  navlist::AddRef(id);
  view->navListId = id;
  view->attr.currentBlock = 511;
  const STKPTR order[] = {Index(), FineShare(), Share()};
  for (const STKPTR& next : order) {
    Press(view, VK_NEXT);
    Release(view, VK_NEXT);
    EXPECT_EQ(view->attr.instrument.market, next.market);
    EXPECT_EQ(view->attr.instrument.index, next.index) << "the next of the market, wrapping after the last";
  }
  Press(view, VK_PRIOR);
  Release(view, VK_PRIOR);
  EXPECT_EQ(view->attr.instrument.index, FineShare().index);
  EXPECT_EQ(view->attr.currentBlock, 511u);
  Free(view);
}

// PgUp/PgDn and Home/End wait while the side list is paused, shown or hidden; Up and Down are
// the list's only while it is shown, and step the recalled days when it is hidden.
TEST_F(TrendKeysTest, APausedSideListKeepsThePageKeysAndUpDownWhileShown) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "side panel shown" : "side panel hidden");
    TDynForm* view = MinuteView();
    if (view->SidePanelShown() != shown) view->N5Click(nullptr);   // 信息窗口
    ASSERT_EQ(view->SidePanelShown(), shown);
    view->SetSideListPaused(true);
    for (WORD key : {VK_NEXT, VK_PRIOR, VK_HOME, VK_END}) {
      SCOPED_TRACE(key);
      EXPECT_EQ(Press(view, key), key) << "left to the paused side list";
    }
    EXPECT_EQ(view->attr.instrument, Share());
    EXPECT_FALSE(view->crosshairOn);
    for (WORD key : {VK_UP, VK_DOWN}) {
      SCOPED_TRACE(key);
      EXPECT_EQ(Press(view, key) == 0, !shown) << "the view's own only while the list is hidden";
    }
    Free(view);
  }
}

TEST_F(TrendKeysTest, AHeldPageKeyStepsOnEveryRepeatAndResubscribesOnceAtItsRelease) {
  TDynForm* view = MinuteView(Share());
  const STKPTR items[4] = {Share(), FineShare(), Future(), Currency()};
  const std::uint32_t id = navlist::Create(items, 4);
  navlist::AddRef(id);
  view->navListId = id;
  view->navPosition = 0;
  view->SetFocus();
  zuvo::platform::ProcessPendingMessages();
  const int resubscribes = host.resubscribes;
  using zuvo::platform::SimulateKey;
  ASSERT_TRUE(testsupport::HoldKey(view->Handle(), VK_NEXT, 2)) << "pressed, then two repeats";
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(view->attr.instrument, Currency()) << "three steps";
  EXPECT_TRUE(TDynForm::PagingHeld());
  EXPECT_EQ(host.resubscribes, resubscribes) << "nothing while the key is held";
  SimulateKey(view->Handle(), VK_NEXT, false, 0);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(host.resubscribes, resubscribes + 1);
  EXPECT_FALSE(TDynForm::PagingHeld());

  // A change from elsewhere (a linked list) resubscribes at once.
  view->ViewNotify(VN_SHOWINSTRUMENT, Share(), 0, 0);
  EXPECT_EQ(host.resubscribes, resubscribes + 2);
  Free(view);
}

// ---- Home / End and the arrows ---------------------------------------------------------------------

TEST_F(TrendKeysTest, MinuteKeysWalkTheCrosshairMinuteByMinuteWithinTheDay) {
  TDynForm* view = MinuteView(Share(), 61);
  const int last = view->multiTrend.Day(0)->PathCount() - 1;
  ASSERT_GT(last, 10);
  // The pointer on minute 0 above the plot: each key puts the crosshair on the minute's price.
  MoveTo(view, MinuteX(view, 0), 5);
  ASSERT_EQ(view->multiTrend.CursorPoint(), 0);
  const RECT plot = view->multiTrend.PlotRect();
  const int middle = (plot.top + plot.bottom) / 2 + 1;

  struct {
    WORD key;
    int minute;
  } steps[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_LEFT, 1}, {VK_END, last}, {VK_RIGHT, last}, {VK_HOME, 0}, {VK_LEFT, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.key) + " to minute " + std::to_string(s.minute));
    Press(view, s.key);
    EXPECT_TRUE(view->crosshairOn);
    EXPECT_EQ(view->multiTrend.CursorPoint(), s.minute);
    const int priceY = view->multiTrend.Day(0)->PricePath()[s.minute].y;
    EXPECT_EQ(Pointer(view).x, MinuteX(view, s.minute)) << "the pointer is moved onto the minute's price";
    EXPECT_EQ(Pointer(view).y, priceY);
    EXPECT_EQ(view->crosshairX, MinuteX(view, s.minute));
    EXPECT_EQ(view->crosshairY, priceY);
    EXPECT_FALSE(view->ignoreNextMove) << "the move the key caused was taken, not left for the user's";
  }
  // The user's next move is his own again.
  MoveTo(view, MinuteX(view, 30), middle);
  EXPECT_EQ(view->multiTrend.CursorPoint(), 30);
  Free(view);
}

TEST_F(TrendKeysTest, KeysOverAnEmptyChartDoNothing) {
  for (Mode mode : {Mode::kMinute, Mode::kFlash}) {
    SCOPED_TRACE(ModeName(mode));
    TDynForm* view = mode == Mode::kMinute ? MinuteView(Share(), 0) : FlashView(0);
    for (WORD key : {VK_HOME, VK_END, VK_LEFT, VK_RIGHT}) Press(view, key);
    Press(view, VK_RIGHT, With(ssCtrl));
    EXPECT_FALSE(view->crosshairOn);
    Free(view);
  }
}

TEST_F(TrendKeysTest, FlashArrowsWalkTheTradesAndScrollAtTheEdges) {
  TDynForm* view = FlashView(400);
  const int count = view->flash.TradeCount();
  ASSERT_EQ(count, 400);
  ASSERT_TRUE(view->flash.IsFollowing());

  Press(view, VK_END);
  EXPECT_EQ(view->flash.CursorIndex(), count - 1);
  Press(view, VK_RIGHT);
  EXPECT_EQ(view->flash.CursorIndex(), count - 1) << "the newest trade stays the last";
  EXPECT_TRUE(view->flash.IsFollowing());

  Press(view, VK_HOME);
  const int first = FirstShown(view);
  ASSERT_GT(first, 2);
  EXPECT_EQ(view->flash.CursorIndex(), first);
  EXPECT_EQ(Pointer(view).x, view->flash.PricePath()[0].x);
  EXPECT_EQ(view->crosshairY, view->flash.PricePath()[0].y) << "on the trade's price, as the arrows place it";
  EXPECT_EQ(Pointer(view).y, view->flash.PricePath()[0].y);
  // Left on the first visible trade scrolls back and steps onto the trade before it.
  Press(view, VK_LEFT);
  EXPECT_EQ(view->flash.CursorIndex(), first - 1);
  EXPECT_LT(FirstShown(view), first);
  EXPECT_EQ(Pointer(view).x, view->flash.PricePath()[first - 1 - FirstShown(view)].x);
  EXPECT_EQ(view->crosshairY, view->flash.PricePath()[first - 1 - FirstShown(view)].y);
  Press(view, VK_RIGHT);
  EXPECT_EQ(view->flash.CursorIndex(), first);
  EXPECT_FALSE(view->ignoreNextMove);
  Free(view);
}

TEST_F(TrendKeysTest, CtrlAndShiftArrowsPageTheFlashChartAndStopAtTheLastTrade) {
  TDynForm* view = FlashView(1000);
  const int count = view->flash.TradeCount();
  const int perPage = view->flash.TradesPerPage();
  ASSERT_GT(perPage, 10);
  ASSERT_GT(count, 2 * perPage);

  view->flash.SetFirstVisible(0);
  view->RepaintChart(false);
  ASSERT_EQ(FirstShown(view), 0);
  Press(view, VK_RIGHT, With(ssShift));
  EXPECT_EQ(FirstShown(view), perPage / 2);
  Press(view, VK_LEFT, With(ssCtrl));
  EXPECT_EQ(FirstShown(view), 0) << "not before the first trade";
  Press(view, VK_RIGHT, With(ssCtrl));
  EXPECT_EQ(FirstShown(view), perPage);
  // Ctrl is tested before Shift.
  Press(view, VK_LEFT, TShiftState{ssCtrl, ssShift});
  EXPECT_EQ(FirstShown(view), 0);

  for (int i = 0; i < 10; ++i) Press(view, VK_RIGHT, With(ssCtrl));
  EXPECT_EQ(view->flash.EndVisible(), count) << "the last trade is shown";
  EXPECT_GT(view->flash.VisibleCount(), 0);
  EXPECT_FALSE(view->crosshairOn) << "paging moves no crosshair";
  Free(view);
}

// ---- Up / Down -------------------------------------------------------------------------------------

TEST_F(TrendKeysTest, FlashZoomStepsBetweenAQuarterAndFivePixelsAndStopsHalvingWhenAllFit) {
  TDynForm* view = FlashView(4000);
  view->flash.SetPixelsPerTrade(0.25f);
  view->RepaintChart(false);
  for (float expected : {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 5.0f}) {
    Press(view, VK_UP);
    EXPECT_FLOAT_EQ(view->flash.PixelsPerTrade(), expected);
    EXPECT_TRUE(view->flash.IsFollowing());
  }
  // 4000 trades fill 0.25 pixels each beyond the plot; at 0.125 they all fit.
  for (float expected : {4.0f, 3.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.125f}) {
    Press(view, VK_DOWN);
    EXPECT_FLOAT_EQ(view->flash.PixelsPerTrade(), expected);
  }
  EXPECT_EQ(FirstShown(view), 0);
  EXPECT_EQ(view->flash.EndVisible(), view->flash.TradeCount());
  Free(view);
}

TEST_F(TrendKeysTest, FlashZoomOutStopsAtTheEnginesFloor) {
  TDynForm* view = FlashView(60000);
  for (int i = 0; i < 20; ++i) Press(view, VK_DOWN);
  EXPECT_FLOAT_EQ(view->flash.PixelsPerTrade(), kMinPixelsPerTrade);
  EXPECT_GT(FirstShown(view), 0) << "the trades do not fit even then";
  Free(view);
}

// ---- View menu ------------------------------------------------------------------------------------

TEST_F(TrendKeysTest, ViewMenuOffersTheOtherChartAndRecallOnlyInTheMinuteTrend) {
  struct {
    Mode mode;
    bool tick, minute, recall;
  } cases[] = {
      {Mode::kMinute, true, false, true},
      {Mode::kFlash, false, true, false},
      {Mode::kTradePage, true, true, false},
      {Mode::kSpreadPage, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ModeName(c.mode));
    TDynForm* view = ViewIn(c.mode);
    // The recall submenu may not be built yet: a stand-in item shows what the hook does.
    if (view->H1 == nullptr) {
      view->H1 = new TMenuItem(view);
      view->PopupMenu1->Items()->Add(view->H1);
    }
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Cancel();
    view->PopupMenu1->Popup(10, 10);
    ASSERT_EQ(menus->ShownMenus().size(), 1u);
    EXPECT_EQ(view->Tickfm->Visible(), c.tick);
    EXPECT_EQ(view->Minfm->Visible(), c.minute);
    EXPECT_EQ(view->H1->Visible(), c.recall);
    const std::vector<zuvo::platform::ShownMenuItem> top = menus->ShownMenus()[0].levels[0].items;
    for (const zuvo::platform::ShownMenuItem& item : top) {
      if (item.name == "Nanaly" || item.name == "prt") { EXPECT_EQ(item.visible, item.name == "prt") << item.name; }
    }
    EXPECT_FALSE(view->N9->Visible());
    EXPECT_FALSE(view->N10->Visible());
    Free(view);
  }
}

TEST_F(TrendKeysTest, ViewMenuItemsSwitchTheChartAndThePanes) {
  TDynForm* view = MinuteView(Future());
  ASSERT_EQ(view->attr.paneCount, 2u);
  view->Tickfm->Click();
  EXPECT_EQ(view->attr.modeFlags, kFlash);
  view->Minfm->Click();
  EXPECT_EQ(view->attr.modeFlags, 0u);

  struct {
    TMenuItem* item;
    std::uint32_t panes;
    float share;
  } clicks[] = {{view->N7, 1, 1.0f}, {view->N7, 1, 1.0f}, {view->N8, 2, 0.7f}, {view->N8, 2, 0.7f}};
  view->flash.SetPriceShare(0.4f);
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.item->Name());
    click.item->Click();
    EXPECT_EQ(view->attr.paneCount, click.panes);
    EXPECT_TRUE(click.item->Checked());
    EXPECT_EQ(view->N7->Checked(), click.panes == 1);
    EXPECT_EQ(view->N8->Checked(), click.panes == 2);
    EXPECT_FLOAT_EQ(view->multiTrend.PriceShare(), click.share);
    EXPECT_FLOAT_EQ(view->flash.PriceShare(), click.share);
  }
  Free(view);
}

TEST_F(TrendKeysTest, APressOnAPageGridActivatesTheCellAndTheRightButtonOpensTheMenu) {
  for (Mode mode : {Mode::kTradePage, Mode::kSpreadPage}) {
    SCOPED_TRACE(ModeName(mode));
    TDynForm* view = ViewIn(mode);
    TDrawGrid* grid = mode == Mode::kTradePage ? view->DrawGrid1 : view->DrawGrid2;
    view->active = false;
    zuvo::platform::ScopedScriptedMenus menus;
    SendMessageA(grid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 40));
    SendMessageA(grid->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 40));
    EXPECT_TRUE(view->active);
    EXPECT_TRUE(menus->ShownMenus().empty());
    menus->Cancel();
    SendMessageA(grid->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 40));
    zuvo::platform::ProcessPendingMessages();
    ASSERT_EQ(menus->ShownMenus().size(), 1u);
    POINT screen{20, 40};
    ClientToScreen(grid->Handle(), &screen);
    EXPECT_EQ(menus->ShownMenus()[0].x, screen.x);
    EXPECT_EQ(menus->ShownMenus()[0].y, screen.y);
    EXPECT_TRUE(view->Minfm->Visible()) << "the view's own menu hook ran";
    Free(view);
  }
}

// ---- Properties ------------------------------------------------------------------------------------

class TrendPropertiesTest : public TrendKeysTest {
 protected:
  void SetUp() override {
    TrendKeysTest::SetUp();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }

  struct Opened {
    bool listShown = true, panel1Shown = false, panel2Shown = true, klineGroupShown = true, trendGroupShown = false;
    bool sidePanel = false, left = false, bottomUp = false, enterCycles = false, centred = false;
    std::vector<std::pair<int, bool>> items;
    bool itemsEnabled = false;
    int modalDepth = 0;
  };

  // The dialog run with a script that changes what it likes and presses OK (or cancels).
  void Run(TDynForm* view, std::function<void(TQuoteOptionDlg&)> change, bool ok = true) {
    runner->Add("TQuoteOptionDlg", [this, change, ok](TForm& form) {
      auto& d = dynamic_cast<TQuoteOptionDlg&>(form);
      opened.listShown = d.XPListBox1->Visible();
      opened.panel1Shown = d.Panel1->Visible();
      opened.panel2Shown = d.Panel2->Visible();
      opened.klineGroupShown = d.GroupBox1->Visible();
      opened.trendGroupShown = d.GroupBox2->Visible();
      opened.sidePanel = d.XPCheckBox2->Checked();
      opened.left = d.XPCheckBox3->Checked();
      opened.bottomUp = d.XPCheckBox7->Checked();
      opened.enterCycles = d.XPCheckBox10->Checked();
      opened.centred = d.XPCheckBox5->Checked();
      opened.items.clear();
      for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row)
        opened.items.emplace_back(d.DetailItemId(row), d.XPCheckListBox1->Checked(row));
      opened.itemsEnabled = d.XPCheckListBox1->Enabled();
      opened.modalDepth = ModalDialogDepth();
      if (change) change(d);
      form.SetModalResult(ok ? mrOk : mrCancel);
    });
    view->NPropertyClick(nullptr);
    EXPECT_TRUE(runner->Failures().empty());
  }

  static void SetItems(TDynForm* view, std::vector<std::uint8_t> bytes) {
    std::memset(view->attr.detailItems, 0, sizeof view->attr.detailItems);
    std::copy(bytes.begin(), bytes.end(), view->attr.detailItems);
  }
  static std::vector<int> Items(const TDynForm* view) {
    std::vector<int> codes;
    for (std::uint8_t code : view->attr.detailItems) {
      if (code == 0) break;
      codes.push_back(code);
    }
    return codes;
  }
  static bool TailZero(const TDynForm* view, std::size_t from) {
    for (std::size_t i = from; i < sizeof view->attr.detailItems; ++i)
      if (view->attr.detailItems[i] != 0) return false;
    return true;
  }

  zuvo::platform::ScopedScriptedModalRunner runner;
  Opened opened;
};

TEST_F(TrendPropertiesTest, DialogShowsTheViewsSettingsAndItsItemsFirst) {
  TDynForm* view = Make(Share(), 0, ViewData(2, true, TQuoteOptionDlg::kDetailBottomUp | TQuoteOptionDlg::kTrendNotCentred));
  SetItems(view, {3, 1, 99, 3, 27});
  Run(view, nullptr, false);
  EXPECT_FALSE(opened.listShown);
  EXPECT_TRUE(opened.panel1Shown);
  EXPECT_FALSE(opened.panel2Shown);
  EXPECT_FALSE(opened.klineGroupShown);
  EXPECT_TRUE(opened.trendGroupShown);
  EXPECT_EQ(opened.modalDepth, 1) << "the dialog runs as a modal dialog of the program";
  EXPECT_TRUE(opened.sidePanel);
  EXPECT_FALSE(opened.left);
  EXPECT_TRUE(opened.bottomUp);
  EXPECT_TRUE(opened.enterCycles);
  EXPECT_FALSE(opened.centred);
  ASSERT_EQ(opened.items.size(), 26u);
  EXPECT_EQ(opened.items[0], std::make_pair(3, true));
  EXPECT_EQ(opened.items[1], std::make_pair(1, true));
  EXPECT_EQ(opened.items[2], std::make_pair(27, true));
  EXPECT_EQ(opened.items[3], std::make_pair(2, false));
  EXPECT_TRUE(opened.itemsEnabled);
  EXPECT_EQ(Items(view), (std::vector<int>{3, 1, 99, 3, 27})) << "cancel changes nothing";
  EXPECT_EQ(ModalDialogDepth(), 0);
  Free(view);

  TDynForm* index = Make(Index());
  Run(index, nullptr, false);
  EXPECT_FALSE(opened.itemsEnabled) << "an index of a share market shows the fixed index board";
  Free(index);
}

TEST_F(TrendPropertiesTest, OkAppliesTheItemListWithinItsBound) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> before;   // the 32-byte field as stored
    std::function<void(TQuoteOptionDlg&)> change;
    std::vector<int> after;
  };
  auto checkAll = [](TQuoteOptionDlg& d) {
    for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row) d.XPCheckListBox1->SetChecked(row, true);
  };
  std::vector<int> all;
  for (int id : zuvo::dialogs::DetailItemIds()) all.push_back(id);
  std::vector<int> allFrom3 = {3, 1, 2};
  for (int id : all)
    if (id > 3) allFrom3.push_back(id);
  const std::vector<std::uint8_t> full(32, 3);   // a damaged field: no zero byte, one code repeated
  const Case cases[] = {
      {"uncheck all", {1, 2, 3}, [](TQuoteOptionDlg& d) {
         for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row) d.XPCheckListBox1->SetChecked(row, false);
       }, {}},
      {"move the third up", {1, 2, 3}, [](TQuoteOptionDlg& d) {
         d.XPCheckListBox1->SetSelected(2, true);
         d.XPButton3Click(d.XPButton3);
       }, {1, 3, 2}},
      {"check the whole set", {1, 2}, checkAll, all},
      {"a repeated row counts once", {3}, [&](TQuoteOptionDlg& d) {
         checkAll(d);
         d.AddDetailItem(1, "最新", true);
       }, allFrom3},
      {"a damaged field is written whole", full, nullptr, {3}},
      {"nothing changed", {1, 2}, nullptr, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Make(Future(), 0, ViewData(2, true));
    SetItems(view, c.before);
    Run(view, c.change);
    EXPECT_EQ(Items(view), c.after);
    EXPECT_LE(c.after.size(), 26u);
    EXPECT_TRUE(TailZero(view, c.after.size())) << "the rest of the field is zero";
    Free(view);
  }
}

TEST_F(TrendPropertiesTest, OkAppliesPanelCentringSideListAndEnter) {
  TDynForm* view = MinuteView(Share(), 61);
  view->attr.propertyFlags = 0;
  SetItems(view, {1, 2});
  ASSERT_FALSE(view->SidePanelShown());
  view->SetSideListPaused(true);

  // Only the Enter option: bit 9 alone, nothing repainted.
  view->lastPixelsCopied = -1;
  Run(view, [](TQuoteOptionDlg& d) { d.XPCheckBox10->SetChecked(false); });
  EXPECT_EQ(view->attr.propertyFlags, kEnterToggles);
  EXPECT_EQ(Items(view), (std::vector<int>{1, 2}));
  EXPECT_EQ(view->lastPixelsCopied, -1) << "no repaint";
  EXPECT_TRUE(view->SideListPaused());
  EXPECT_TRUE(opened.enterCycles);

  // The panel shown at the left, the chart not centred, the side list from the bottom up.
  Run(view, [](TQuoteOptionDlg& d) {
    d.XPCheckBox2->SetChecked(true);
    d.XPCheckBox3->SetChecked(true);
    d.XPCheckBox5->SetChecked(false);
    d.XPCheckBox7->SetChecked(true);
    d.XPCheckBox10->SetChecked(true);
  });
  EXPECT_FALSE(opened.enterCycles);
  EXPECT_TRUE(view->SidePanelShown());
  EXPECT_EQ(view->Panel1->Align(), alLeft);
  EXPECT_EQ(view->attr.propertyFlags,
            TQuoteOptionDlg::kInfoLeft | TQuoteOptionDlg::kTrendNotCentred | TQuoteOptionDlg::kDetailBottomUp);
  EXPECT_FALSE(view->SideListPaused()) << "a new order starts the side list again";
  EXPECT_EQ(view->viewRect.left, view->Panel1->Width()) << "the chart right of the panel";

  // The panel to the right while it stays shown: the chart laid out again.
  Run(view, [](TQuoteOptionDlg& d) { d.XPCheckBox3->SetChecked(false); });
  EXPECT_EQ(view->Panel1->Align(), alRight);
  EXPECT_EQ(view->attr.propertyFlags & TQuoteOptionDlg::kInfoLeft, 0u);
  EXPECT_EQ(view->viewRect.left, 0);
  EXPECT_EQ(view->viewRect.right, view->ClientWidth() - view->Panel1->Width());
  EXPECT_NE(view->offscreen, nullptr);
  Free(view);
}

}  // namespace
