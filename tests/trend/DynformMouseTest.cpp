// The trend view's crosshair, data window and mouse, driven as the user drives them: the pointer
// moved on screen (the view gets the move the window system sends), buttons pressed on the
// view's window, the leave notice sent to it. The engines are filled and laid out by the test;
// what the handlers ask of the pointer graphics is read from the view's probe, the rest from
// the view's and the engines' state.
#include "trend/Dynform.h"

#include "TrendViewFixture.h"
#include "platform/forms/Menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;
using Request = TDynForm::PointerRequest;
using Kind = TDynForm::PointerRequest::Kind;

constexpr int kAxisWidth = 50;   // flash chart margins the tests lay out with

class TrendMouseTest : public TrendViewTest {
 protected:
  // A view of the instrument in the minute trend with `count` minutes of today (5000 lots a
  // minute, the third field growing by 1000), laid out.
  TDynForm* MinuteView(STKPTR instrument, int count = 61) {
    TDynForm* view = Watched(Make(instrument));
    minutes = trendtest::Minutes(trendtest::Wander(1000, count), 5000);
    view->multiTrend.UpdateToday(minutes.data(), count, view->EngineAttrs());
    view->MinuteChartGeometry();
    return view;
  }

  // A view of the instrument in the flash chart over `trades` (kept by the test), built.
  TDynForm* FlashView(STKPTR instrument, std::vector<TradeRecord> given) {
    TDynForm* view = Watched(Make(instrument));
    view->attr.modeFlags = kChartModeFlash;
    trades = std::move(given);
    view->flash.SetTrades(trades.data(), static_cast<int>(trades.size()), view->EngineAttrs());
    Rebuild(view);
    return view;
  }
  static void Rebuild(TDynForm* view) {
    view->flash.SetGeometry(view->viewRect, kAxisWidth, kAxisWidth, zuvo::trend::kTitleBand,
                            zuvo::trend::kTimeAxisBand);
    ASSERT_TRUE(view->flash.Build(view->EngineAttrs()));
  }
  static std::vector<TradeRecord> Trades(int count) {
    std::vector<TradeRecord> made;
    for (int i = 0; i < count; ++i)
      made.push_back(trendtest::Trade(1000 + static_cast<std::uint32_t>(i % 7), 3, 500 + static_cast<float>(i), i % 120));
    return made;
  }

  TDynForm* Watched(TDynForm* view) {
    view->pointerProbe = [this](const Request& request) { requests.push_back(request); };
    return view;
  }

  // The pointer moved to a client point of the view: the window system's one move follows.
  static void MoveTo(TDynForm* view, int x, int y) {
    POINT screen{x, y};
    ClientToScreen(view->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    zuvo::platform::ProcessPendingMessages();
  }
  static void Press(TDynForm* view, int x, int y, UINT message = WM_LBUTTONDOWN) {
    SendMessageA(view->Handle(), message, message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                 MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  // A right release over the view opens its menu: cancelled here.
  static void Release(TDynForm* view, int x, int y, UINT message = WM_LBUTTONUP) {
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Cancel();
    SendMessageA(view->Handle(), message, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    zuvo::platform::ProcessPendingMessages();
  }

  // The last tags or crosshair asked for; null when none.
  const Request* LastPointer() const {
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
      if (it->kind == Kind::kTags || it->kind == Kind::kCrosshair) return &*it;
    return nullptr;
  }
  std::vector<Request> Lines() const {
    std::vector<Request> lines;
    for (const Request& r : requests)
      if (r.kind == Kind::kSplitterLine) lines.push_back(r);
    return lines;
  }
  int Count(Kind kind) const {
    int n = 0;
    for (const Request& r : requests) n += r.kind == kind ? 1 : 0;
    return n;
  }

  // The x of minute k of the oldest day and an x in the middle of the plot.
  static int MinuteX(TDynForm* view, int k) { return view->multiTrend.Day(0)->PricePath()[k].x; }
  static int TradeX(TDynForm* view, int k) { return view->flash.PricePath()[k].x; }

  static std::string Text(TLabel* label) { return label->Caption(); }
  static TColor Colour(int slot) { return static_cast<TColor>(ColorTable[slot]); }

  std::vector<TodayMinuteRecord> minutes;
  std::vector<TradeRecord> trades;
  std::vector<Request> requests;
};

// ---- Edge cases of the splitters --------------------------------------------------------------

TEST_F(TrendMouseTest, SplitterDragsByPressDistanceChartAndReleasePoint) {
  enum Chart { kMinute, kFlash };
  enum ReleaseAt { kTop, kBottom };
  struct {
    const char* name;
    Chart chart;
    int offset;          // of the press from the splitter
    UINT button;
    bool crosshair;
    bool drags;
    ReleaseAt release;
    float share;         // after the release
  } cases[] = {
      {"minute to the top", kMinute, 0, WM_LBUTTONDOWN, false, true, kTop, 0.1f},
      {"minute to the bottom", kMinute, 0, WM_LBUTTONDOWN, false, true, kBottom, 0.9f},
      {"minute with the crosshair on", kMinute, 2, WM_LBUTTONDOWN, true, true, kBottom, 0.9f},
      {"minute 5 px above", kMinute, -5, WM_LBUTTONDOWN, false, false, kTop, 0.7f},
      {"minute 4 px above", kMinute, -4, WM_LBUTTONDOWN, false, true, kTop, 0.1f},
      {"minute 5 px below", kMinute, 5, WM_LBUTTONDOWN, false, false, kTop, 0.7f},
      {"minute 4 px below", kMinute, 4, WM_LBUTTONDOWN, false, true, kBottom, 0.9f},
      {"minute right button", kMinute, 0, WM_RBUTTONDOWN, false, false, kTop, 0.7f},
      {"flash to the top", kFlash, 0, WM_LBUTTONDOWN, false, true, kTop, 0.1f},
      {"flash to the bottom", kFlash, 0, WM_LBUTTONDOWN, true, true, kBottom, 0.9f},
      {"flash 5 px above", kFlash, -5, WM_LBUTTONDOWN, false, false, kBottom, 0.7f},
      {"flash 4 px above", kFlash, -4, WM_LBUTTONDOWN, false, true, kBottom, 0.9f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    TDynForm* view = c.chart == kMinute ? MinuteView(Share()) : FlashView(Future(), Trades(100));
    view->crosshairOn = c.crosshair;
    const bool minute = c.chart == kMinute;
    const int splitter = minute ? view->multiTrend.SeparatorY() : view->flash.SeparatorY();
    ASSERT_GT(splitter, 100);
    const int x = view->viewRect.right / 2;
    const int pressY = splitter + c.offset;

    // The pointer over the splitter's grip shows the vertical resize cursor.
    MoveTo(view, x, pressY);
    EXPECT_EQ(view->cursorChoice, c.drags || c.button != WM_LBUTTONDOWN ? 1 : 0);
    Press(view, x, pressY, c.button);
    EXPECT_EQ(minute ? view->multiTrend.IsDragging() : view->flash.IsSplitterDragging(), c.drags);
    EXPECT_TRUE(view->active) << "a press makes the cell the active one";

    const int releaseY = c.release == kTop ? 0 : view->viewRect.bottom - 1;
    requests.clear();
    MoveTo(view, x, releaseY);
    if (c.drags) {
      // The flash chart's time band shows the sideways cursor even then.
      EXPECT_EQ(view->cursorChoice,
                !minute && releaseY > view->flash.TimeBandRect().top && releaseY < view->flash.TimeBandRect().bottom ? 2 : 1);
      EXPECT_TRUE(view->splitterDrawn);
      EXPECT_EQ(view->splitterLineY, releaseY);
      // Across the view; with the minute crosshair on only beside the plot, whose line it
      // already is.
      const std::vector<Request> lines = Lines();
      const RECT plot = view->multiTrend.PlotRect();
      if (minute && c.crosshair) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].x, view->viewRect.left);
        EXPECT_EQ(lines[0].lineRight, plot.left);
        EXPECT_EQ(lines[1].x, plot.right);
        EXPECT_EQ(lines[1].lineRight, view->viewRect.right);
      } else {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].x, view->viewRect.left);
        EXPECT_EQ(lines[0].lineRight, view->viewRect.right);
      }
      for (const Request& line : lines) {
        EXPECT_EQ(line.y, releaseY);
        EXPECT_EQ(line.oldY, 0) << "the first line of a drag erases nothing";
      }
      // The next move puts the line at the new y in place of the last one.
      requests.clear();
      MoveTo(view, x, releaseY == 0 ? 1 : releaseY - 1);
      ASSERT_FALSE(Lines().empty());
      EXPECT_EQ(Lines()[0].oldY, releaseY);
      MoveTo(view, x, releaseY);
    } else {
      EXPECT_TRUE(Lines().empty());
      EXPECT_FALSE(view->splitterDrawn);
    }
    Release(view, x, releaseY, c.button == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP);

    EXPECT_FALSE(view->multiTrend.IsDragging());
    EXPECT_FALSE(view->flash.IsSplitterDragging());
    EXPECT_FALSE(view->splitterDrawn);
    EXPECT_EQ(view->splitterLineY, 0);
    if (minute) {
      view->MinuteChartGeometry();
      EXPECT_FLOAT_EQ(view->multiTrend.PriceShare(), c.share);
    } else {
      EXPECT_FLOAT_EQ(view->flash.PriceShare(), c.share);
    }
    Free(view);
  }
}

// Engines without a volume pane (one pane, no days yet, never built) report splitter marks of 0
// or below: a press at the top edge of the view grabs nothing there.
TEST_F(TrendMouseTest, PressAtTheTopEdgeOfAChartWithoutASplitterDragsNothing) {
  struct {
    const char* name;
    bool flash;
    std::uint32_t panes;
    bool laidOut;
  } cases[] = {
      {"minute, no days", false, 2, false},
      {"minute, one pane", false, 1, true},
      {"flash, never built", true, 2, false},
      {"flash, one pane", true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Watched(Make(Future(), 0, ViewData(c.panes)));
    view->multiTrend.Clear();
    if (c.flash) {
      view->attr.modeFlags = kChartModeFlash;
      trades = Trades(20);
      view->flash.SetTrades(trades.data(), 20, view->EngineAttrs());
      if (c.laidOut) Rebuild(view);
    } else if (c.laidOut) {
      minutes = trendtest::Minutes(trendtest::Wander(1000, 30));
      view->multiTrend.UpdateToday(minutes.data(), 30, view->EngineAttrs());
      view->MinuteChartGeometry();
    }
    for (int y : {0, 1, 3, 4}) {
      MoveTo(view, 300, y);
      EXPECT_EQ(view->cursorChoice, 0) << y;
      Press(view, 300, y);
      EXPECT_FALSE(view->multiTrend.IsDragging()) << y;
      EXPECT_FALSE(view->flash.IsSplitterDragging()) << y;
      Release(view, 300, 40);
      EXPECT_FLOAT_EQ(view->flash.PriceShare(), c.panes == 1 ? 1.0f : 0.7f);
    }
    // The minute chart's share is untouched when its days come.
    minutes = trendtest::Minutes(trendtest::Wander(1000, 30));
    view->multiTrend.UpdateToday(minutes.data(), 30, view->EngineAttrs());
    view->MinuteChartGeometry();
    EXPECT_FLOAT_EQ(view->multiTrend.PriceShare(), c.panes == 1 ? 1.0f : 0.7f);
    Free(view);
  }
}

// ---- The sideways drag of the flash chart -----------------------------------------------------------

TEST_F(TrendMouseTest, TimeBandDragScrollsWholeTradesWithinTheDay) {
  struct {
    const char* name;
    int tradeCount;
    int first;           // visible before the drag
    float pixels;        // per trade
    std::vector<int> moves;
    int expected;        // first visible after; -1: anywhere inside the day's trades
  } cases[] = {
      {"10 px right: 2 older trades", 300, 40, 4, {10}, 38},
      {"10 px left: 2 newer trades", 300, 40, 4, {-10}, 42},
      {"3 px: nothing", 300, 40, 4, {3}, 40},
      {"two moves of 10 px", 300, 40, 4, {10, 20}, 36},
      {"never before the first trade", 300, 1, 4, {10}, 0},
      {"never past the last trade", 20, 0, 4, {-200}, -1},
      {"a page spread over the plot", 300, 40, 0, {30}, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = FlashView(Future(), Trades(c.tradeCount));
    view->flash.SetPixelsPerTrade(c.pixels);
    view->flash.SetFirstVisible(c.first);
    Rebuild(view);
    ASSERT_EQ(view->flash.FirstVisible(), c.first);

    const RECT band = view->flash.TimeBandRect();
    const int y = (band.top + band.bottom) / 2;
    const int x = (band.left + band.right) / 2;
    ASSERT_GT(y, band.top);
    MoveTo(view, x, y);
    EXPECT_EQ(view->cursorChoice, 2);
    Press(view, x, y);
    EXPECT_TRUE(view->flash.IsSideDragging());
    for (int dx : c.moves) {
      MoveTo(view, x + dx, y);
      EXPECT_EQ(view->cursorChoice, 2);
    }
    if (c.expected >= 0) {
      EXPECT_EQ(view->flash.FirstVisible(), c.expected);
    } else {
      EXPECT_GE(view->flash.FirstVisible(), 0);
      EXPECT_LT(view->flash.FirstVisible(), c.tradeCount);
    }
    Release(view, x + c.moves.back(), y);
    EXPECT_FALSE(view->flash.IsSideDragging());
    EXPECT_EQ(view->flash.DragX(), 0);
    // After the release moves scroll nothing.
    const int first = view->flash.FirstVisible();
    MoveTo(view, x + 60, y);
    EXPECT_EQ(view->flash.FirstVisible(), first);
    Free(view);
  }
}

TEST_F(TrendMouseTest, TimeBandDragOfADayWithoutTradesScrollsNowhere) {
  TDynForm* view = FlashView(Future(), {});
  const RECT band = view->flash.TimeBandRect();
  const int y = (band.top + band.bottom) / 2;
  Press(view, 300, y);
  ASSERT_TRUE(view->flash.IsSideDragging());
  MoveTo(view, 320, y);
  EXPECT_LE(view->flash.FirstVisible(), 0);
  Release(view, 320, y);
  Free(view);
}

TEST_F(TrendMouseTest, PressOutsideTheTimeBandOrInTheMinuteTrendStartsNoSidewaysDrag) {
  TDynForm* flashView = FlashView(Future(), Trades(50));
  const RECT band = flashView->flash.TimeBandRect();
  // The band's own edges are outside it.
  for (POINT p : {POINT{300, static_cast<int>(band.top)}, POINT{300, static_cast<int>(band.bottom)},
                  POINT{static_cast<int>(band.left), (band.top + band.bottom) / 2}, POINT{300, 100}}) {
    Press(flashView, p.x, p.y);
    EXPECT_FALSE(flashView->flash.IsSideDragging()) << p.x << "," << p.y;
    Release(flashView, p.x, p.y);
  }
  // Any button in the band drags.
  Press(flashView, 300, (band.top + band.bottom) / 2, WM_RBUTTONDOWN);
  EXPECT_TRUE(flashView->flash.IsSideDragging());
  Release(flashView, 300, (band.top + band.bottom) / 2, WM_RBUTTONUP);
  Free(flashView);

  TDynForm* minuteView = MinuteView(Share());
  minuteView->flash.SetGeometry(minuteView->viewRect, kAxisWidth, kAxisWidth, 18, 16);
  minuteView->flash.Build(minuteView->EngineAttrs());
  const RECT stale = minuteView->flash.TimeBandRect();
  Press(minuteView, 300, (stale.top + stale.bottom) / 2);
  EXPECT_FALSE(minuteView->flash.IsSideDragging()) << "the flash chart is not shown";
  Release(minuteView, 300, (stale.top + stale.bottom) / 2);
  Free(minuteView);
}

// ---- The tags ---------------------------------------------------------------------------------

TEST_F(TrendMouseTest, ValueTagShowsPriceAbovePaneAndVolumeBelowInShownUnits) {
  struct {
    const char* name;
    STKPTR instrument;
    int volumeDivisor;   // of the tag's volume
    const char* time;    // of minute 20's x
  } cases[] = {
      {"stock index", Index(), 100, "03/13 09:20"},
      {"share of a market of kind 1", Share(), 100, "03/13 09:20"},
      {"futures", Future(), 1, "03/13 09:20"},
      // 1441 minutes over the plot: minute 20 shares its x with minute 19, the first there.
      {"currency (kind 5)", Currency(), 1, "03/13 00:19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    TDynForm* view = MinuteView(c.instrument);
    const _TickData* day = view->multiTrend.Day(0);
    const int x = MinuteX(view, 20);

    // Volume: a height inside the volume grid.
    const TrendGridLine* volumeGrid = day->VolumeGrid();
    ASSERT_GE(day->VolumeGridCount(), 2);
    const int volumeY = volumeGrid[0].y1 + 3;
    ASSERT_GE(volumeY, day->VolumePaneRect().top);
    MoveTo(view, x, volumeY);
    const Request* tag = LastPointer();
    ASSERT_NE(tag, nullptr);
    const double volume = view->multiTrend.VolumeAtY(volumeY);
    ASSERT_GT(volume, 100);
    EXPECT_EQ(tag->valueText, std::to_string(static_cast<long long>(volume) / c.volumeDivisor));
    EXPECT_EQ(tag->kind, Kind::kTags);
    EXPECT_EQ(tag->rightEdge, view->viewRect.right);
    EXPECT_EQ(tag->timeY, view->multiTrend.PlotRect().bottom);
    EXPECT_EQ(tag->timeText, c.time);

    // Below the volume grid's last line the volume is unknown: no value tag.
    const int belowGrid = volumeGrid[day->VolumeGridCount() - 1].y1 + 1;
    if (belowGrid <= view->multiTrend.PlotRect().bottom) {
      MoveTo(view, x, belowGrid);
      EXPECT_EQ(LastPointer()->valueText, "");
    }
    Free(view);
  }
}

TEST_F(TrendMouseTest, PriceTagTakesTheScaleUnitDivisorAndDecimals) {
  // 600010: divisor 1000, two decimals: one grid step is 10 raw units.
  TDynForm* view = MinuteView(FineShare());
  const _TickData* day = view->multiTrend.Day(0);
  ASSERT_EQ(day->ScaleUnit(), 10u);
  const TrendGridLine& line = day->PriceGrid()[1];
  MoveTo(view, MinuteX(view, 5), line.y1);
  ASSERT_NE(LastPointer(), nullptr);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%6.2f", line.value * 10 / 1000.0);
  EXPECT_EQ(LastPointer()->valueText, expected);
  Free(view);

  // Flash chart, pointer-driven and key-driven (the engine then answers with the cursor trade's
  // raw price).
  TDynForm* flashView = FlashView(FineShare(), Trades(40));
  const TrendGridLine& flashLine = flashView->flash.PriceGrid()[1];
  const int x = TradeX(flashView, 10);
  MoveTo(flashView, x, flashLine.y1);
  std::snprintf(expected, sizeof expected, "%6.2f", flashLine.value * 10 / 1000.0);
  EXPECT_EQ(LastPointer()->valueText, expected);
  const TradeRecord* trade = flashView->flash.SetCursorAt(x);
  ASSERT_NE(trade, nullptr);
  flashView->FlashCrosshair(x, flashLine.y1, trade, true);
  std::snprintf(expected, sizeof expected, "%6.2f", trade->price / 1000.0);
  EXPECT_EQ(LastPointer()->valueText, expected);
  EXPECT_EQ(LastPointer()->timeText, "03/13 09:10");
  EXPECT_EQ(LastPointer()->rightEdge, flashView->viewRect.right);
  EXPECT_EQ(LastPointer()->timeY, flashView->flash.PlotRect().bottom);
  Free(flashView);
}

TEST_F(TrendMouseTest, FlashVolumeTagOfAStockMarketIsInHundredsAsItsAxis) {
  TDynForm* view = FlashView(Share(), Trades(40));
  for (TradeRecord& trade : trades) trade.volume = 5000;
  Rebuild(view);
  const TrendGridLine* grid = view->flash.VolumeGrid();
  ASSERT_GE(view->flash.VolumeGridCount(), 2);
  const int y = grid[0].y1 + 2;
  MoveTo(view, TradeX(view, 3), y);
  const double volume = view->flash.YToVolume(y);
  ASSERT_GT(volume, 100);
  ASSERT_NE(LastPointer(), nullptr);
  EXPECT_EQ(LastPointer()->valueText, std::to_string(static_cast<long long>(volume) / 100));
  Free(view);
}

TEST_F(TrendMouseTest, PointerOutsideThePlotAsksForNoTags) {
  TDynForm* view = MinuteView(Share());
  const RECT plot = view->multiTrend.PlotRect();
  const int y = (plot.top + plot.bottom) / 2;
  struct {
    int x;
    int y;
    bool tags;
  } cases[] = {
      {plot.left, y, false},      // the left edge itself is outside
      {plot.left + 1, y, true},
      {plot.right, y, true},      // the right edge is inside
      {plot.right + 1, y, false},
      {300, plot.top, true},
      {300, plot.top - 1, false},
      {300, plot.bottom, true},
      {300, plot.bottom + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    requests.clear();
    MoveTo(view, c.x, c.y);
    EXPECT_EQ(LastPointer() != nullptr, c.tags);
  }
  Free(view);
}

// ---- Crosshair on and off ----------------------------------------------------------------------

TEST_F(TrendMouseTest, CrosshairOffShowsTagsOnlyAndKeepsTheDataWindowHidden) {
  TDynForm* view = MinuteView(Share());
  const int x = MinuteX(view, 10);
  MoveTo(view, x, 200);
  ASSERT_NE(LastPointer(), nullptr);
  EXPECT_EQ(LastPointer()->kind, Kind::kTags);
  EXPECT_FALSE(view->WatchPage->Visible());
  EXPECT_EQ(view->crosshairX, x);
  EXPECT_EQ(view->crosshairY, 200);

  // A double click turns it on: the crosshair and the data window at the pointer at once, and
  // the next move draws them on.
  requests.clear();
  view->FormDblClick(view);
  EXPECT_TRUE(view->crosshairOn);
  ASSERT_NE(LastPointer(), nullptr);
  EXPECT_EQ(LastPointer()->kind, Kind::kCrosshair);
  EXPECT_TRUE(view->WatchPage->Visible());
  MoveTo(view, x + 1, 210);
  EXPECT_EQ(LastPointer()->kind, Kind::kCrosshair);
  EXPECT_TRUE(view->WatchPage->Visible());

  // And off: the crosshair erased, the data window hidden.
  requests.clear();
  view->FormDblClick(view);
  EXPECT_FALSE(view->crosshairOn);
  EXPECT_EQ(Count(Kind::kErase), 1);
  EXPECT_FALSE(view->WatchPage->Visible());
  MoveTo(view, x, 200);
  EXPECT_EQ(LastPointer()->kind, Kind::kTags);
  EXPECT_FALSE(view->WatchPage->Visible());

  // On a page the double click does nothing, and moves draw nothing.
  view->attr.modeFlags = kChartModeTradeList;
  requests.clear();
  view->FormDblClick(view);
  EXPECT_FALSE(view->crosshairOn);
  view->FormMouseMove(view, {}, x + 3, 220);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(view->crosshairX, x);
  Free(view);
}

// Pixels where the window shows something else than the view's picture, over the areas the
// tags take: the right axis and the time band under the plot.
int PointerResidue(TDynForm* view) {
  HDC window = GetDC(view->Handle());
  HDC picture = CreateCompatibleDC(window);
  HGDIOBJ old = SelectObject(picture, view->offscreen);
  const RECT plot = view->multiTrend.PlotRect();
  int differing = 0;
  auto compare = [&](int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) differing += GetPixel(window, x, y) != GetPixel(picture, x, y) ? 1 : 0;
  };
  compare(view->viewRect.right - 80, plot.top, view->viewRect.right, plot.bottom);
  compare(plot.left, plot.bottom + 1, view->viewRect.right, view->viewRect.bottom);
  SelectObject(picture, old);
  DeleteDC(picture);
  ReleaseDC(view->Handle(), window);
  return differing;
}

TEST_F(TrendMouseTest, SwitchingTheCrosshairLeavesNoTagsOnTheWindow) {
  TDynForm* view = MinuteView(Share());
  view->RepaintChart(false);
  ASSERT_NE(view->offscreen, nullptr);
  const int x = MinuteX(view, 30);
  MoveTo(view, x, 150);
  ASSERT_GT(PointerResidue(view), 0) << "the tags are shown on the window only";

  // Turned on: the tags drawn while it was off go with the window's next paint.
  view->FormDblClick(view);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(PointerResidue(view), 0);

  MoveTo(view, x + 4, 170);
  ASSERT_GT(PointerResidue(view), 0);
  // Turned off: crosshair and tags erased.
  view->FormDblClick(view);
  EXPECT_EQ(PointerResidue(view), 0);
  Free(view);
}

TEST_F(TrendMouseTest, MoveCausedByTheProgramMovingThePointerIsIgnoredOnce) {
  TDynForm* view = MinuteView(Share());
  MoveTo(view, MinuteX(view, 5), 200);
  requests.clear();

  view->ignoreNextMove = true;
  MoveTo(view, MinuteX(view, 30), 210);
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(view->ignoreNextMove);
  EXPECT_EQ(view->crosshairX, MinuteX(view, 5));
  EXPECT_EQ(view->multiTrend.CursorPoint(), 5);

  MoveTo(view, MinuteX(view, 31), 210);
  ASSERT_NE(LastPointer(), nullptr);
  EXPECT_EQ(LastPointer()->x, MinuteX(view, 31));
  EXPECT_EQ(view->multiTrend.CursorPoint(), 31);
  Free(view);
}

// ---- The data window --------------------------------------------------------------------------

// An open interest the wire sent as -0 reads 0 in the data window's 持仓 row, as any other
// empty quantity does.
TEST_F(TrendMouseTest, DataWindowShowsANegativeZeroOpenInterestAsZero) {
  TDynForm* view = MinuteView(Future());
  minutes[60].cumAmount = -0.0f;
  view->multiTrend.UpdateToday(minutes.data(), 61, view->EngineAttrs());
  view->MinuteChartGeometry();
  view->crosshairOn = true;
  MoveTo(view, MinuteX(view, 60), 150);
  ASSERT_TRUE(view->WatchPage->Visible());
  EXPECT_EQ(Text(view->Label11), "持仓");
  EXPECT_EQ(Text(view->Label12), "0");
  Free(view);
}

// A fall too small for two decimals of a percent reads "+0.00%", never "-0.00%".
TEST_F(TrendMouseTest, DataWindowShowsAFallTooSmallForItsDecimalsAsZeroPercent) {
  GetMarketTable(Future().market)->quotes[Future().index].prevClose = 300001;
  TDynForm* view = MinuteView(Future());
  minutes = trendtest::Minutes(trendtest::Wander(300000, 61), 5000);
  view->multiTrend.UpdateToday(minutes.data(), 61, view->EngineAttrs());
  view->MinuteChartGeometry();
  view->crosshairOn = true;
  MoveTo(view, MinuteX(view, 60), 150);   // 299990 against 300001
  ASSERT_TRUE(view->WatchPage->Visible());
  EXPECT_EQ(Text(view->Label8), "-11     ");
  EXPECT_EQ(Text(view->Label17), "+0.00%");
  Free(view);
}

TEST_F(TrendMouseTest, DataWindowListsTheMinuteUnderThePointer) {
  struct {
    const char* name;
    STKPTR instrument;
    int minute;
    const char* date;
    const char* time;
    const char* price;
    const char* change;
    const char* percent;
    int changeColour;
    const char* volume;
    const char* thirdCaption;
    const char* third;
  } cases[] = {
      // Share: divisor 100, 2 decimals, previous close 990, price 9.80 at 09:00; the minute's
      // own amount from its record (1000, below 万 as the K-line's data window shows it), not
      // volume x price x 100 (4900000).
      {"share below the close", Share(), 0, "20240313", "09:00", "9.80    ", "-0.10   ", "-1.01%", 18, "5000", "金额",
       " 1000.00"},
      // Minute 7: the cumulative amount less the minute before's.
      {"share later", Share(), 7, "20240313", "09:07", "9.88    ", "-0.02   ", "-0.20%", 18, "5000", "金额",
       " 1000.00"},
      // Futures: divisor 1, no decimals, price 1009 at 09:10; open interest of the minute.
      {"futures above the close", Future(), 10, "20240313", "09:10", "1009    ", "19      ", "+1.92%", 20, "5000",
       "持仓", "11000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = MinuteView(c.instrument);
    view->crosshairOn = true;
    const int x = MinuteX(view, c.minute);
    MoveTo(view, x, 150);
    ASSERT_TRUE(view->WatchPage->Visible());
    EXPECT_EQ(Text(view->Label6), c.date);
    EXPECT_EQ(Text(view->Label13), c.time);
    EXPECT_EQ(Text(view->Label7), c.price);
    EXPECT_EQ(Text(view->Label8), c.change);
    EXPECT_EQ(Text(view->Label17), c.percent);
    EXPECT_EQ(Text(view->Label9), c.volume);
    EXPECT_EQ(Text(view->Label5), "均价");
    EXPECT_EQ(Text(view->Label11), c.thirdCaption);
    EXPECT_EQ(Text(view->Label12), c.third);
    // The average of the minutes so far (all of equal volume), in the price format.
    double sum = 0;
    for (int k = 0; k <= c.minute; ++k) sum += minutes[static_cast<std::size_t>(k)].price;
    const double divisor = c.instrument == Share() ? 100 : 1;
    char average[32];
    std::snprintf(average, sizeof average, c.instrument == Share() ? "%-8.2f" : "%-8.0f", sum / (c.minute + 1) / divisor);
    EXPECT_EQ(Text(view->Label10), average);

    EXPECT_EQ(view->Label7->Font()->Color(), Colour(c.changeColour));
    EXPECT_EQ(view->Label8->Font()->Color(), Colour(c.changeColour));
    EXPECT_EQ(view->Label17->Font()->Color(), Colour(c.changeColour));
    EXPECT_EQ(view->Label6->Font()->Color(), Colour(30));
    EXPECT_EQ(view->Label9->Font()->Color(), Colour(32));
    EXPECT_EQ(view->Label12->Font()->Color(), Colour(32));
    EXPECT_EQ(view->WatchPage->Height(), view->Label12->Top() + view->Label12->Height() + 2);
    Free(view);
  }
}

// A minute without a trade among minutes of 万: its 金额 reads a plain zero, as its 成交量 does,
// not a figure of yuan and fen among the 万 of its neighbours.
TEST_F(TrendMouseTest, AMinuteWithoutATradeReadsZeroAmount) {
  TDynForm* view = Watched(Make(Share()));
  minutes = trendtest::Minutes(trendtest::Wander(1000, 20), 5000, 23456);
  for (std::size_t k = 8; k < minutes.size(); ++k) {   // minute 8 traded nothing
    minutes[k].cumVolume -= 5000;
    minutes[k].cumAmount -= 23456;
  }
  view->multiTrend.UpdateToday(minutes.data(), static_cast<int>(minutes.size()), view->EngineAttrs());
  view->MinuteChartGeometry();
  view->crosshairOn = true;
  struct Case {
    int minute;
    const char* volume;
    const char* amount;
  };
  for (const Case c : {Case{7, "5000", "2.35万"}, Case{8, "0", "0"}, Case{9, "5000", "2.35万"}}) {
    SCOPED_TRACE(c.minute);
    MoveTo(view, MinuteX(view, c.minute), 150);
    ASSERT_TRUE(view->WatchPage->Visible());
    EXPECT_EQ(Text(view->Label9), c.volume);
    EXPECT_EQ(Text(view->Label12), c.amount);
  }
  Free(view);
}

TEST_F(TrendMouseTest, DataWindowListsTheTradeUnderThePointer) {
  struct {
    const char* name;
    STKPTR instrument;
    const char* caption;
    const char* fifth;
  } cases[] = {
      {"futures: the trade's open interest", Future(), "持仓", "512"},
      {"share: no open interest", Share(), "金额", "------"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = FlashView(c.instrument, Trades(40));
    view->crosshairOn = true;
    MoveTo(view, TradeX(view, 12), 150);
    ASSERT_EQ(view->flash.CursorIndex(), view->flash.FirstVisible() + 12);
    ASSERT_TRUE(view->WatchPage->Visible());
    // Trade 12: price 1005 at 09:12, 3 lots, open interest 512.
    const bool share = c.instrument == Share();
    EXPECT_EQ(Text(view->Label6), "20240313");
    EXPECT_EQ(Text(view->Label13), "09:12");
    EXPECT_EQ(Text(view->Label7), share ? "10.05   " : "1005    ");
    EXPECT_EQ(Text(view->Label8), share ? "0.15    " : "15      ");
    EXPECT_EQ(Text(view->Label17), "+1.52%");
    EXPECT_EQ(Text(view->Label9), "3");
    EXPECT_EQ(Text(view->Label5), c.caption);
    EXPECT_EQ(Text(view->Label10), c.fifth);
    EXPECT_EQ(LastPointer()->timeText, "03/13 09:12");
    EXPECT_EQ(view->WatchPage->Height(), view->Label10->Top() + view->Label10->Height() + 2);
    Free(view);
  }
}

TEST_F(TrendMouseTest, FlashDataWindowTakesOpenInterestWithGapsFilledFromLaterTrades) {
  std::vector<TradeRecord> given = Trades(40);
  given[12].openInterest = 0;   // not recorded: the next trade's holds
  TDynForm* view = FlashView(Future(), given);
  view->crosshairOn = true;
  MoveTo(view, TradeX(view, 12), 150);
  EXPECT_EQ(Text(view->Label10), "513");
  EXPECT_EQ(trades[12].openInterest, 0) << "the series' record is left as it came";
  Free(view);
}

TEST_F(TrendMouseTest, VolumeDivisorOfTheInstrumentDividesTheDataWindowVolume) {
  MarketTables[Future().market]->names[Future().index].volumeDivisor = 2;
  TDynForm* view = MinuteView(Future());
  view->crosshairOn = true;
  MoveTo(view, MinuteX(view, 3), 150);
  EXPECT_EQ(Text(view->Label9), "2500");
  Free(view);
}

TEST_F(TrendMouseTest, MouseLeaveErasesTheCrosshairAndHidesTheDataWindow) {
  struct {
    const char* name;
    bool flash;
  } cases[] = {{"minute trend", false}, {"flash chart", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    TDynForm* view = c.flash ? FlashView(Future(), Trades(30)) : MinuteView(Future());
    view->crosshairOn = true;
    MoveTo(view, c.flash ? TradeX(view, 5) : MinuteX(view, 5), 150);
    EXPECT_TRUE(view->hoverTracking);
    ASSERT_NE(Text(view->Label7), "------");

    SendMessageA(view->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(view->hoverTracking);
    EXPECT_EQ(Count(Kind::kErase), 1);
    EXPECT_FALSE(view->WatchPage->Visible()) << "the data window goes with the crosshair";
    EXPECT_TRUE(view->crosshairOn) << "the crosshair comes back with the pointer";

    // The next move asks for the leave notice again and shows the window again.
    MoveTo(view, c.flash ? TradeX(view, 6) : MinuteX(view, 6), 150);
    EXPECT_TRUE(view->hoverTracking);
    EXPECT_TRUE(view->WatchPage->Visible());
    EXPECT_NE(Text(view->Label7), "------");
    Free(view);
  }

  // With the crosshair off a leave takes the tags away, once.
  requests.clear();
  TDynForm* view = MinuteView(Share());
  MoveTo(view, MinuteX(view, 5), 150);
  SendMessageA(view->Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Count(Kind::kErase), 1);
  EXPECT_EQ(view->tagLast.x, 0);
  EXPECT_EQ(view->tagLast.y, 0);
  EXPECT_FALSE(view->hoverTracking);
  EXPECT_FALSE(view->WatchPage->Visible());
  SendMessageA(view->Handle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(Count(Kind::kErase), 1) << "nothing left to take away";
  Free(view);
}

// Minutes sharing a column (1441 over the plot): Left puts the cross-hair on the last minute of
// the column before, and every row of the data window reads that minute, its 均价 too, not the
// average of the column's first minute.
TEST_F(TrendMouseTest, AKeysMinuteSharingItsColumnReadsItsOwnAverage) {
  TDynForm* view = MinuteView(Currency(), 1441);
  view->crosshairOn = true;
  const _TickData* day = view->multiTrend.Day(0);
  // A column after one that holds several minutes whose averages read differently.
  int from = -1;
  for (int k = 2; k < day->PathCount() && from < 0; ++k) {
    const int x = MinuteX(view, k);
    const TrendPlotPoint* average = day->AveragePath();
    ASSERT_NE(average, nullptr);
    if (MinuteX(view, k - 1) == x || MinuteX(view, k - 2) != MinuteX(view, k - 1)) continue;
    char first[32], last[32];
    int firstK = k - 1;
    while (firstK > 0 && MinuteX(view, firstK - 1) == MinuteX(view, k - 1)) --firstK;
    std::snprintf(first, sizeof first, "%-8.*f", static_cast<int>(day->Decimals()),
                  average[firstK].price / day->PriceDivisor());
    std::snprintf(last, sizeof last, "%-8.*f", static_cast<int>(day->Decimals()),
                  average[k - 1].price / day->PriceDivisor());
    if (std::string(first) != last) from = k;
  }
  ASSERT_GT(from, 0) << "a shared column whose minutes' averages differ";
  MoveTo(view, MinuteX(view, from), 150);
  WORD key = VK_LEFT;
  view->FormKeyDown(nullptr, key, TShiftState{});
  const int k = from - 1;
  char time[32];
  std::snprintf(time, sizeof time, "%02d:%02d", k / 60, k % 60);
  EXPECT_EQ(Text(view->Label13), time) << "Left lands on the last minute of the column before";
  char average[32];
  std::snprintf(average, sizeof average, "%-8.*f", static_cast<int>(day->Decimals()),
                day->AveragePath()[k].price / day->PriceDivisor());
  EXPECT_EQ(Text(view->Label10), average);
  Free(view);
}

TEST_F(TrendMouseTest, PointerOffThePathShowsDashesAndNoTimeTag) {
  TDynForm* view = MinuteView(Share(), 20);
  view->crosshairOn = true;
  const RECT plot = view->multiTrend.PlotRect();
  // Right of the last minute of a day of 20 minutes: no minute there.
  const int x = plot.right - 2;
  ASSERT_GT(x, MinuteX(view, 19));
  MoveTo(view, x, 150);
  ASSERT_NE(LastPointer(), nullptr);
  EXPECT_EQ(LastPointer()->timeText, "");
  EXPECT_NE(LastPointer()->valueText, "");
  EXPECT_EQ(Text(view->Label7), "------");
  EXPECT_EQ(Text(view->Label13), "");
  Free(view);
}

}  // namespace
