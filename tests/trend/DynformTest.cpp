#include "trend/Dynform.h"

#include "TrendViewFixture.h"
#include "core/GuardedAlloc.h"
#include "data/CacheFiles.h"
#include "data/FakeRequestClient.h"
#include "data/IRequestClient.h"
#include "platform/windows/DrivenClock.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "trend/RegisterTrend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using trendviewtest::DrawnTexts;
using trendviewtest::March;
using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

constexpr std::uint32_t kFlashFirst = zuvo::trend::kModeFlashAtFirstActivation;

// ---- Construction ---------------------------------------------------------------------------------

TEST_F(TrendViewTest, PaneCountFromTheViewDataGivesOneOrTwoPanes) {
  struct {
    std::uint32_t stored;
    std::uint32_t panes;
  } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {7, 1}, {0xFFFFFFFFu, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TDynForm* view = Make(Share(), 0, ViewData(c.stored));
    EXPECT_EQ(view->attr.paneCount, c.panes);
    EXPECT_EQ(view->N7->Checked(), c.panes == 1);
    EXPECT_EQ(view->N8->Checked(), c.panes == 2);
    EXPECT_FALSE(view->N9->Checked());
    EXPECT_FALSE(view->N9->Visible());
    EXPECT_FALSE(view->N10->Visible());
    const float share = c.panes == 1 ? 1.0f : 0.7f;
    EXPECT_FLOAT_EQ(view->flash.PriceShare(), share);
    // The minute chart's days take the share at their layout.
    view->RefreshView();
    view->MinuteChartGeometry();
    ASSERT_EQ(view->multiTrend.DayCount(), 1);
    EXPECT_FLOAT_EQ(view->multiTrend.PriceShare(), share);
    Free(view);
  }
}

TEST_F(TrendViewTest, SavedModesBecomeTheModesTheViewOpensIn) {
  struct {
    const char* name;
    STKPTR instrument;
    std::uint32_t saved;
    std::uint32_t constructed;
    bool tradePageShown;
  } cases[] = {
      {"minute trend", Share(), 0, 0, false},
      {"flash at first activation", Share(), kFlash, kFlashFirst, false},
      {"trade page", Future(), kTrade, kTrade, true},
      {"distribution page", Future(), kSpread, kSpread, false},
      {"both pages: the trade page wins", Share(), kTrade | kSpread, kTrade, true},
      {"flash under a page", Share(), kSpread | kFlash, kSpread | kFlashFirst, false},
      {"index in flash", Index(), kFlash, 0, false},
      {"index on a page", Index(), kTrade, 0, false},
      {"bits that name no mode", Share(), 0x100 | 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Construct(Attr(c.instrument, c.saved), ViewData());
    EXPECT_EQ(view->attr.modeFlags, c.constructed);
    EXPECT_EQ(view->Panel2->Visible(), c.tradePageShown);
    EXPECT_FALSE(view->Panel3->Visible());
    EXPECT_EQ(view->progress, 100u);
    EXPECT_EQ(view->offscreen, nullptr);
    EXPECT_FALSE(view->crosshairOn);
    EXPECT_EQ(view->WatchPage->Width(), zuvo::trend::kWatchPageWidth);
    EXPECT_EQ(view->OnPaint, nullptr) << "nothing paints before InitView";
    Free(view);
  }
}

TEST_F(TrendViewTest, AViewSavedInFlashOpensInTheMinuteTrendAndTurnsToFlashThroughThePageWindow) {
  MVCDATA_12 data;
  data.trendPaneCount = 2;
  TDynForm* view = OpenTrendPage(Attr(Share(), kFlash), data);
  ASSERT_NE(view, nullptr) << "the page made the real trend view";
  EXPECT_TRUE(view->initialised);
  EXPECT_EQ(view->attr.modeFlags, kFlash) << "MsgCellShowFlash toggled it once";
  EXPECT_GE(view->allTradesSeries, 0);
  EXPECT_NE(view->offscreen, nullptr);
}

TEST_F(TrendViewTest, APostedFlashCommandForAViewClosedMeanwhileIsDropped) {
  TDynForm* view = Construct(Attr(Share(), kFlash), ViewData());
  view->InitView();   // posts MsgCellShowFlash with the view
  EXPECT_EQ(view->attr.modeFlags, 0u);
  Free(view);         // the cell goes before the page window takes the message
  TDynForm* next = Make(FineShare());
  EXPECT_FALSE(IsFlashChart(*next)) << "the stale message reached no view";
  Free(next);
}

TEST_F(TrendViewTest, TheSeriesHeldFollowTheMode) {
  TDynForm* view = Make(Future());
  EXPECT_GE(view->minutesSeries, 0);
  EXPECT_GE(view->newestTradesSeries, 0);
  EXPECT_EQ(view->allTradesSeries, -1) << "the minute trend needs no trade list";
  const CDataAgent* minutes = GetAgent(view->minutesSeries);
  ASSERT_NE(minutes, nullptr);
  EXPECT_EQ(minutes->kind, kAgentMinutes);
  EXPECT_EQ(minutes->instrument, Future());

  struct Step {
    const char* name;
    std::function<void()> act;
    std::uint32_t modes;
    bool page2;
    bool page3;
  } steps[] = {
      {"flash", [&] { view->N16Click(view->Tickfm); }, kFlash, false, false},
      {"back to the minute trend", [&] { view->N16Click(view->Minfm); }, 0, false, false},
      {"trade page", [&] { view->ViewKeyCommand(28); }, kTrade, true, false},
      {"distribution page", [&] { view->ViewKeyCommand(31); }, kSpread, false, true},
      {"trade page again", [&] { view->ViewKeyCommand(29); }, kTrade, true, false},
      {"another command", [&] { view->ViewKeyCommand(77); }, kTrade, true, false},
      {"flash from the page", [&] { view->N16Click(nullptr); }, kFlash, false, false},
      {"toggled back", [&] { view->N16Click(nullptr); }, 0, false, false},
  };
  for (Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(view->attr.modeFlags, step.modes);
    EXPECT_EQ(view->Panel2->Visible(), step.page2);
    EXPECT_EQ(view->Panel3->Visible(), step.page3);
    // Once entered, the trade list stays held.
    ASSERT_GE(view->allTradesSeries, 0);
    EXPECT_EQ(GetAgent(view->allTradesSeries)->kind, kAgentTicks);
  }
  EXPECT_EQ(view->DrawGrid1->ColCount(), 7) << "the futures trade page";
  Free(view);
}

TEST_F(TrendViewTest, AnIndexOffersNoFlashChartAndNoPages) {
  TDynForm* view = Make(Index());
  view->N16Click(nullptr);
  view->N16Click(view->Tickfm);
  view->ViewKeyCommand(28);
  view->ViewKeyCommand(30);
  EXPECT_EQ(view->attr.modeFlags, 0u);
  EXPECT_EQ(view->allTradesSeries, -1);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_EQ(view->DrawGrid1->ColCount(), 4);
  Free(view);
}

// ---- Messages -----------------------------------------------------------------------------------

TEST_F(TrendViewTest, LoadProgressDrawsABarOnceAndEndsAt100) {
  TDynForm* view = Make(Future(), 0, ViewData(2, false), 800, 600);
  view->ViewKeyCommand(28);   // the trade page's caption shows the progress too
  ASSERT_EQ(view->viewRect.right, 800);
  const COLORREF bar = ColorTable[32];
  DrawnTexts texts;

  SendMessageA(view->Handle(), MsgAgentData, 50, view->minutesSeries);
  EXPECT_EQ(view->progress, 50u);
  EXPECT_TRUE(texts.Contains("50%"));
  EXPECT_EQ(WindowPixel(*view, 395, 10), bar) << "half the chart width";
  EXPECT_NE(WindowPixel(*view, 405, 10), bar);
  EXPECT_NE(WindowPixel(*view, 10, 20), bar) << "18 pixels high";
  EXPECT_EQ(view->Panel5->Caption(), " 正在读取数据: 50%");

  texts.texts.clear();
  SendMessageA(view->Handle(), MsgAgentData, 50, view->minutesSeries);
  EXPECT_TRUE(texts.texts.empty()) << "the same percent draws nothing";

  SendMessageA(view->Handle(), MsgAgentData, 100, view->minutesSeries);
  EXPECT_EQ(view->progress, 100u);
  EXPECT_FALSE(texts.Contains("100%"));
  EXPECT_EQ(view->Panel5->Caption().rfind(" 成交明细－", 0), 0u) << view->Panel5->Caption();

  // Percents outside 0..100 are held to it.
  SendMessageA(view->Handle(), MsgAgentData, 40, view->minutesSeries);
  SendMessageA(view->Handle(), MsgAgentData, 250, view->minutesSeries);
  EXPECT_EQ(view->progress, 100u);
  SendMessageA(view->Handle(), MsgAgentData, 40, view->minutesSeries);
  SendMessageA(view->Handle(), MsgAgentData, static_cast<WPARAM>(-3), view->minutesSeries);
  EXPECT_EQ(view->progress, 100u) << "a negative percent is a live update";
  view->ShowProgress(1000);
  EXPECT_EQ(view->progress, 100u);
  Free(view);
}

TEST_F(TrendViewTest, LiveTradesRefillTheSideListFromTheTradeSeriesOrTheNewestTrades) {
  for (bool flash : {false, true}) {
    SCOPED_TRACE(flash ? "flash: the trade series" : "minute trend: the newest trades");
    TDynForm* view = Make(Share(), 0, ViewData(2, true));
    if (flash) view->N16Click(view->Tickfm);
    const int rowsBefore = view->StringGrid1->RowCount();
    for (int i = 0; i < 5; ++i) Trade(Share(), 1001 + static_cast<std::uint32_t>(i));
    EXPECT_GT(view->StringGrid1->RowCount(), rowsBefore);
    Free(view);
  }
}

TEST_F(TrendViewTest, ALiveMinuteRepaintsTheQuoteBoardWhileTheSidePanelShows) {
  TDynForm* view = Make(Share(), 0, ViewData(2, true));
  ASSERT_TRUE(view->Panel1->Visible());
  ASSERT_TRUE(view->Panel1->HandleAllocated());
  // A mark over the board, which its repaint covers.
  HDC dc = GetDC(view->Panel1->Handle());
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const RECT mark{0, 0, 40, 40};
  FillRect(dc, &mark, brush);
  DeleteObject(brush);
  ReleaseDC(view->Panel1->Handle(), dc);
  SendMessageA(view->Handle(), MsgAgentData, 0, view->minutesSeries);
  dc = GetDC(view->Panel1->Handle());
  EXPECT_NE(GetPixel(dc, 20, 20), RGB(1, 2, 3));
  ReleaseDC(view->Panel1->Handle(), dc);
  Free(view);
}

TEST_F(TrendViewTest, WindowProcedureSetsTheChosenCursorAndPassesOtherWindows) {
  TDynForm* view = Make(Share());
  for (int choice : {0, 1, 2}) {
    SCOPED_TRACE(choice);
    view->cursorChoice = choice;
    EXPECT_EQ(SendMessageA(view->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(view->Handle()), HTCLIENT), TRUE);
    EXPECT_EQ(GetCursor(), view->cursors[choice]);
  }
  EXPECT_NE(view->cursors[1], view->cursors[2]);
  Free(view);
}

// A page-cycle step moves to the next instrument as PgDn does, subscribing it, and sends no key: the keys stay where the trader has them.
TEST_F(TrendViewTest, APageCycleStepShowsTheNextInstrumentAndSendsNoKey) {
  const STKPTR items[3] = {Share(), FineShare(), Future()};
  VIEW_ATTR_12 source = Attr(Share());
  source.SetNavListId(navlist::Create(items, 3));
  source.SetNavPosition(0);
  TDynForm* view = Construct(source, ViewData());
  zuvo::platform::ProcessPendingMessages();
  std::vector<WORD> keys;
  view->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  const int resubscribes = host.resubscribes;
  const HWND focus = GetFocus();
  EXPECT_EQ(view->ViewNotify(VN_TIMER, STKPTR(), 0, 0), 0);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(view->attr.instrument, FineShare());
  EXPECT_GT(host.resubscribes, resubscribes) << "the instrument shown now is subscribed";
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(GetFocus(), focus);
  Free(view);
}

TEST_F(TrendViewTest, NotificationsPostKeysTakeSnapshotsAndIgnoreOtherInstruments) {
  TDynForm* view = Make(Future());
  std::vector<WORD> keys;
  view->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  view->ViewNotify(VN_TIMER, STKPTR(), 2, 0);
  view->ViewNotify(VN_FONTSTEP, STKPTR(), 1, 0);
  view->ViewNotify(VN_FONTSTEP, STKPTR(), -1, 0);
  view->ViewNotify(VN_FONTSTEP, STKPTR(), 3, 0);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(keys, (std::vector<WORD>{VK_UP, VK_DOWN}));

  // The snapshot extras: taken once they are filled, then no more.
  view->ViewNotify(VN_LISTDATA, STKPTR(), 0, 0);
  EXPECT_FALSE(view->extraSeenFilled);
  MarketTables[1]->extras[0].filled = 1;
  view->ViewNotify(VN_LISTDATA, STKPTR(), 0, 0);
  EXPECT_TRUE(view->extraSeenFilled);

  // Another instrument's quote, trend day or the same instrument shown again change nothing.
  const int minutes = view->minutesSeries;
  view->ViewNotify(VN_QUOTE, Share(), 0, 0);
  view->ViewNotify(VN_TICKS, Share(), static_cast<int>(March(12)), 0);
  view->ViewNotify(VN_SHOWINSTRUMENT, Future(), 0, 0);
  EXPECT_EQ(view->minutesSeries, minutes);
  EXPECT_EQ(host.resubscribes, 0);
  Free(view);
}

// ---- Instrument change and the browse list ---------------------------------------------------------

TEST_F(TrendViewTest, ChangingInstrumentSubscribesItsSeriesAndTellsTheMainWindow) {
  TDynForm* view = Make(Share());
  view->N16Click(view->Tickfm);
  trendviewtest::MainLog().clear();
  view->ViewNotify(VN_SHOWINSTRUMENT, FineShare(), 7, 0);
  EXPECT_EQ(view->attr.instrument, FineShare());
  EXPECT_EQ(view->attr.currentBlock, 7u);
  for (int series : {view->minutesSeries, view->newestTradesSeries, view->allTradesSeries}) {
    ASSERT_GE(series, 0);
    EXPECT_EQ(GetAgent(series)->instrument, FineShare());
  }
  ASSERT_EQ(trendviewtest::MainLog().size(), 1u);
  EXPECT_EQ(trendviewtest::MainLog()[0].message, MsgLinkInstrument);
  EXPECT_EQ(trendviewtest::MainLog()[0].lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
  EXPECT_EQ(host.resubscribes, 1);
  Free(view);
}

TEST_F(TrendViewTest, BrowseListDroppedOnAChangeWithoutOneIsForgottenBeforeClose) {
  const STKPTR items[3] = {Share(), FineShare(), Future()};
  const std::uint32_t first = navlist::Create(items, 3);
  const std::uint32_t second = navlist::Create(items, 2);
  VIEW_ATTR_12 source = Attr(Share());
  source.SetNavListId(first);
  source.SetNavPosition(2);
  TDynForm* view = Construct(source, ViewData());
  view->InitView();
  ASSERT_EQ(view->navListId, first);
  EXPECT_EQ(view->navPosition, 2);

  // A change that brings a list: its sender added the reference the view takes.
  VIEW_ATTR_12 carrier = Attr(FineShare());
  carrier.SetNavListId(second);
  carrier.SetNavPosition(1);
  navlist::AddRef(second);
  view->ViewNotify(VN_SHOWINSTRUMENT, FineShare(), 0, reinterpret_cast<std::intptr_t>(&carrier));
  EXPECT_EQ(view->navListId, second);
  EXPECT_EQ(view->navPosition, 1);
  EXPECT_EQ(navlist::Resolve(first), nullptr) << "the list held before is released";

  // The same instrument again with the list: the reference handed over is still taken.
  navlist::AddRef(second);
  view->ViewNotify(VN_SHOWINSTRUMENT, FineShare(), 0, reinterpret_cast<std::intptr_t>(&carrier));
  ASSERT_NE(navlist::Resolve(second), nullptr);
  EXPECT_EQ(navlist::Resolve(second)->refCount, 1);

  // Paging through its own list, the view keeps it.
  view->browsing = true;
  view->ViewNotify(VN_SHOWINSTRUMENT, Share(), 0, 0);
  EXPECT_EQ(view->navListId, second);
  EXPECT_FALSE(view->browsing);

  // Without a list the view drops its reference and forgets the list.
  view->ViewNotify(VN_SHOWINSTRUMENT, Future(), 0, 0);
  EXPECT_EQ(view->navListId, 0u);
  EXPECT_EQ(view->navPosition, 0);
  EXPECT_EQ(navlist::Resolve(second), nullptr);

  // Closing releases nothing more (AddressSanitizer and the live-list count would see it).
  TCloseAction action = caNone;
  view->FormClose(view, action);
  EXPECT_EQ(action, caFree);
  EXPECT_EQ(view->offscreen, nullptr);
  EXPECT_EQ(navlist::LiveCount(), liveLists);
  Free(view);
}

TEST_F(TrendViewTest, ChangingInstrumentKeepsAFuturesPageAndReturnsAnIndexToTheMinuteTrend) {
  TDynForm* view = Make(Future());
  view->ViewKeyCommand(29);
  view->ViewNotify(VN_SHOWINSTRUMENT, Share(), 0, 0);
  EXPECT_EQ(view->attr.modeFlags, kTrade);
  EXPECT_TRUE(view->Panel2->Visible());
  EXPECT_EQ(view->DrawGrid1->ColCount(), 4) << "a share's trade page";

  view->N16Click(view->Tickfm);
  view->ViewNotify(VN_SHOWINSTRUMENT, Future(), 0, 0);
  EXPECT_EQ(view->attr.modeFlags, kFlash);

  view->ViewKeyCommand(30);
  view->ViewNotify(VN_SHOWINSTRUMENT, Index(), 0, 0);
  EXPECT_EQ(view->attr.modeFlags, 0u);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_FALSE(view->Panel3->Visible());
  Free(view);
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(TrendViewTest, AnInstrumentThatDoesNotResolveShowsAnEmptyChartAndHoldsNoSeries) {
  const STKPTR gone(0, 0, 200);
  TDynForm* view = Make(gone, kFlash, ViewData(7, true, 0xFFFFFFFFu));
  EXPECT_EQ(view->attr.paneCount, 1u);
  zuvo::platform::ProcessPendingMessages();
  for (int kind : {kAgentMinutes, kAgentRecentTrades, kAgentTicks}) EXPECT_EQ(SeriesOf(*view, kind), -1) << kind;
  view->RefreshView();
  view->ViewKeyCommand(28);
  view->N16Click(nullptr);
  EXPECT_EQ(view->multiTrend.DayCount(), 0);

  // A view that had data and moves to an instrument that is gone.
  view->ViewNotify(VN_SHOWINSTRUMENT, Share(), 0, 0);
  view->RefreshView();
  ASSERT_EQ(view->multiTrend.DayCount(), 1);
  view->ViewNotify(VN_SHOWINSTRUMENT, gone, 0, 0);
  for (int kind : {kAgentMinutes, kAgentRecentTrades, kAgentTicks}) EXPECT_EQ(SeriesOf(*view, kind), -1) << kind;
  EXPECT_EQ(view->multiTrend.DayCount(), 0) << "nothing of the instrument before stays shown";
  EArray<STKMS> instruments;
  view->ViewCollectInstruments(instruments);
  EXPECT_EQ(instruments.GetSize(), 0);
  Free(view);
}

TEST_F(TrendViewTest, TitleQuoteLineShowsDashesForAMissingPriceOrPreviousClose) {
  struct {
    const char* name;
    std::uint32_t last;
    std::uint32_t previous;
    const char* lastText;
    const char* previousText;
  } cases[] = {
      {"traded", 1234, 1200, "12.34 +2.83%", "12.00"},
      {"no trade yet", 0, 1200, "---", "12.00"},
      {"no previous close", 1234, 0, "---", "---"},
  };
  TDynForm* view = Make(Share(), 0, ViewData(2, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuoteRecord& quote = QuoteOf(Share());
    quote.last = c.last;
    quote.prevClose = c.previous;
    quote.open = 1210;
    quote.high = 1250;
    quote.low = 0;
    quote.updateTime = (9u << 12) | (31u << 6) | 7u;
    DrawnTexts texts;
    view->DrawTitleQuoteLine(nullptr, 106);
    ASSERT_GE(texts.texts.size(), 10u);
    EXPECT_EQ(texts.texts[0], "[09:31:07] 最新:");
    EXPECT_EQ(texts.texts[1], c.lastText);
    EXPECT_EQ(texts.texts[2], "今开:");
    EXPECT_EQ(texts.texts[3], "12.10");
    EXPECT_EQ(texts.texts[7], "---") << "a low of 0";
    EXPECT_EQ(texts.texts[9], c.previousText);
  }
  // Only complete and with the side panel hidden.
  view->progress = 50;
  DrawnTexts loading;
  view->DrawTitleQuoteLine(nullptr, 106);
  EXPECT_TRUE(loading.texts.empty());
  Free(view);
}

// ---- Reload -------------------------------------------------------------------------------------

class TrendReloadTest : public TrendViewTest {
 protected:
  std::filesystem::path CacheFileOf(const char* market, const char* folder, const std::string& name) const {
    return markets.install.data() / market / folder / name;
  }
  // The four files ReloadData deletes, and a day file it keeps.
  std::vector<std::filesystem::path> FilesOf(const char* market, const char* code) const {
    return {CacheFileOf(market, "tick", std::string(code) + ".tik"), CacheFileOf(market, "trend", std::string(code) + ".trn"),
            CacheFileOf(market, "tick", std::string(code) + ".TRD"), CacheFileOf(market, "tick", std::string(code) + ".nnt")};
  }
  void WriteFiles(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files) testsupport::WriteBytes(file, "x");
  }
  static int Existing(const std::vector<std::filesystem::path>& files) {
    return static_cast<int>(std::count_if(files.begin(), files.end(), [](const auto& f) { return std::filesystem::exists(f); }));
  }
};

TEST_F(TrendReloadTest, ReloadRunsOncePerInstrumentWithinTwoSecondsAcrossViews) {
  zuvo::platform::ScopedDrivenClock clock;
  RequestClientOwner owner;
  owner.Install(std::make_unique<FakeRequestClient>());
  TDynForm* share = Make(Share());
  TDynForm* other = Make(Share());
  TDynForm* future = Make(Future());
  const auto shareFiles = FilesOf("SH", "600000");
  const auto futureFiles = FilesOf("FU", "IF08");
  const auto dayBars = CacheFileOf("SH", "day", "600000.day");
  WriteFiles(shareFiles);
  WriteFiles({dayBars});

  share->ReloadData();
  EXPECT_EQ(Existing(shareFiles), 0);
  EXPECT_TRUE(std::filesystem::exists(dayBars)) << "only the trend view's own files";

  WriteFiles(shareFiles);
  clock.FastForward(1500);
  other->ReloadData();   // the latch is the process's, not the view's
  EXPECT_EQ(Existing(shareFiles), 4) << "the same instrument 1.5 s later";

  WriteFiles(futureFiles);
  future->ReloadData();
  EXPECT_EQ(Existing(futureFiles), 0) << "another instrument runs";

  clock.FastForward(2000);
  share->ReloadData();
  EXPECT_EQ(Existing(shareFiles), 0) << "the same instrument after 2 s";
  for (TDynForm* view : {share, other, future}) Free(view);
}

TEST_F(TrendReloadTest, ReloadOfflineOrForACodeThatLeavesItsFolderDeletesNothing) {
  zuvo::platform::ScopedDrivenClock clock;
  const auto shareFiles = FilesOf("SH", "600000");
  TDynForm* view = Make(Share());
  WriteFiles(shareFiles);
  view->ReloadData();
  EXPECT_EQ(Existing(shareFiles), 4) << "no request client";

  RequestClientOwner owner;
  owner.Install(std::make_unique<FakeRequestClient>());
  view->ReloadData();
  EXPECT_EQ(Existing(shareFiles), 4) << "the latch was set offline too";
  clock.FastForward(2000);

  struct {
    const char* code;
    std::vector<std::filesystem::path> outside;
  } cases[] = {
      {"..\\..\\x", {markets.install.data() / "x.tik", markets.install.data() / "x.trn"}},
      {"../../x", {markets.install.data() / "x.tik", markets.install.data() / "x.nnt"}},
      {"..", {CacheFileOf("SH", "tick", "...tik")}},
      {"60\\00", {CacheFileOf("SH", "tick", "60/00.tik")}},
  };
  InstrumentRecord& record = MarketTables[0]->names[2];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::memset(record.code, 0, sizeof record.code);
    std::memcpy(record.code, c.code, std::min(std::strlen(c.code), sizeof record.code));
    TDynForm* bad = Make(FineShare());
    WriteFiles(c.outside);
    bad->ReloadData();
    EXPECT_EQ(Existing(c.outside), static_cast<int>(c.outside.size()));
    Free(bad);
    clock.FastForward(2000);
  }
  view->ReloadData();
  EXPECT_EQ(Existing(shareFiles), 0) << "online, and 2 s on";
  Free(view);
}

// ---- Recalled days ------------------------------------------------------------------------------

class TrendHistoryChainTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    client = owner.Install(std::make_unique<FakeRequestClient>());
  }
  std::vector<PackedTime> Requested() const {
    std::vector<PackedTime> dates;
    for (const auto& call : client->calls) {
      if (call.op != "RequestTrendDay") continue;
      EXPECT_EQ(call.args[0], 0);
      EXPECT_EQ(call.args[1], 0);
      EXPECT_EQ(call.args[3], static_cast<std::int64_t>(static_cast<std::uint32_t>(view->requesterId)));
      dates.push_back(static_cast<PackedTime>(call.args[2]));
    }
    return dates;
  }
  // Today and the recalled days before it, oldest first.
  void Recall(const std::vector<PackedTime>& olderFirst) {
    CMultiTrend& trend = view->multiTrend;
    trend.Clear();
    const auto minutes = trendtest::Minutes(trendtest::Wander(1000, 60));
    ASSERT_NE(trend.UpdateToday(minutes.data(), 60, view->EngineAttrs()).result, TrendUpdateResult::kOutOfMemory);
    for (auto it = olderFirst.rbegin(); it != olderFirst.rend(); ++it) {
      const auto points = trendtest::StoredDay(700, kShareSlots);
      ASSERT_TRUE(trend.AddHistoryDay(points.data(), kShareSlots, view->EngineAttrs()));
      trend.Day(0)->SetDate(*it);
    }
  }
  int CountOf(PackedTime date) const {
    for (int i = 0; i < view->multiTrend.DayCount(); ++i)
      if (view->multiTrend.Day(i)->Date() == date) return view->multiTrend.Day(i)->PointCount();
    ADD_FAILURE() << "no day " << date;
    return 0;
  }

  RequestClientOwner owner;
  FakeRequestClient* client = nullptr;
  TDynForm* view = nullptr;
};

TEST_F(TrendHistoryChainTest, OlderDaysAreAskedOneAtATimeEachAfterTheNewerOneArrived) {
  view = Make(Share());
  WriteShareHistory({March(8)});
  Recall({March(7), March(8), March(11), March(12)});
  client->calls.clear();

  view->ReloadHistoryDays();
  EXPECT_EQ(Requested(), (std::vector<PackedTime>{March(12)})) << "only the second newest";
  for (int day : {12, 11, 8, 7}) EXPECT_EQ(CountOf(March(day)), -1) << day;

  struct {
    int arrived;
    std::vector<PackedTime> requested;
  } arrivals[] = {
      {12, {March(12), March(11)}},
      // The 8th is cached: the chain reads it and asks for the 7th.
      {11, {March(12), March(11), March(7)}},
      {7, {March(12), March(11), March(7)}},
  };
  std::vector<PackedTime> cached{March(8)};
  for (const auto& step : arrivals) {
    SCOPED_TRACE(step.arrived);
    cached.push_back(March(step.arrived));
    WriteShareHistory(cached);
    EXPECT_EQ(view->ViewNotify(VN_TICKS, Share(), static_cast<int>(March(step.arrived)), 0), 0);
    EXPECT_EQ(Requested(), step.requested);
    EXPECT_EQ(CountOf(March(step.arrived)), kShareSlots);
  }
  EXPECT_EQ(CountOf(March(8)), kShareSlots);
  EXPECT_EQ(view->multiTrend.Day(0)->Points()[0].price, 807u) << "the stored 7th";

  // A day that is not shown, or another instrument's day, changes nothing.
  view->ViewNotify(VN_TICKS, Share(), static_cast<int>(March(6)), 0);
  view->ViewNotify(VN_TICKS, Future(), static_cast<int>(March(12)), 0);
  EXPECT_EQ(Requested().size(), 3u);
  Free(view);
}

TEST_F(TrendHistoryChainTest, ASingleRecalledDayIsReadAgainForTheNewInstrument) {
  view = Make(Future());
  CMultiTrend& trend = view->multiTrend;
  trend.Clear();
  const auto points = trendtest::StoredDay(700, kShareSlots);
  ASSERT_TRUE(trend.AddHistoryDay(points.data(), kShareSlots, view->EngineAttrs()));
  trend.Day(0)->SetDate(March(11));
  WriteShareHistory({March(11)});
  client->calls.clear();
  view->ViewNotify(VN_SHOWINSTRUMENT, Share(), 0, 0);
  ASSERT_EQ(trend.DayCount(), 1);
  EXPECT_EQ(trend.Day(0)->PointCount(), kShareSlots);
  EXPECT_EQ(trend.Day(0)->Points()[0].price, 811u);
  EXPECT_TRUE(trend.Day(0)->IsHistory());
  EXPECT_TRUE(Requested().empty());

  view->ViewNotify(VN_SHOWINSTRUMENT, FineShare(), 0, 0);
  EXPECT_EQ(trend.Day(0)->PointCount(), -1) << "not cached for 600010: asked";
  EXPECT_EQ(client->CountCalls("RequestTrendDay"), 1);
  Free(view);
}

// ---- The minute trend's day -------------------------------------------------------------------

TEST_F(TrendViewTest, ReturningToTheMinuteTrendMakesTheDayTheLatestTradingDay) {
  struct {
    const char* name;
    PackedTime day;
    int hour;
    PackedTime tradingDate;
    PackedTime expected;
  } cases[] = {
      {"a trading Wednesday", March(13), 10, March(13), March(13)},
      {"Monday before the trading date moves", March(11), 8, March(8), March(8)},
      {"Saturday", March(16), 10, March(15), March(15)},
      {"a night session counted to the next day", March(13), 21, March(14), March(12)},
      {"after midnight, still the day before", March(14), 0, March(13), March(13)},
      {"an invalid clock", 0, 0, March(13), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trendtest::TrendMarkets::SetClock(markets.futures, March(13), 10, 0, March(13));
    TDynForm* view = Make(Future());
    view->RefreshView();
    ASSERT_EQ(view->multiTrend.DayCount(), 1);
    view->multiTrend.Day(0)->SetHistory(true);
    view->multiTrend.Day(0)->SetDate(March(1));
    view->N16Click(view->Tickfm);
    trendtest::TrendMarkets::SetClock(markets.futures, c.day, c.hour, 0, c.tradingDate);
    view->N16Click(view->Minfm);
    ASSERT_EQ(view->multiTrend.DayCount(), 1);
    EXPECT_EQ(view->multiTrend.Day(0)->Date(), c.expected);
    EXPECT_FALSE(view->multiTrend.Day(0)->IsHistory());
    Free(view);
  }
}

TEST_F(TrendViewTest, RefreshKeepsTodayOnlyAsALiveDay) {
  TDynForm* view = Make(Share());
  CMultiTrend& trend = view->multiTrend;
  const auto points = trendtest::StoredDay(700, kShareSlots);
  trend.Clear();
  for (PackedTime date : {March(12), March(11)}) {
    ASSERT_TRUE(trend.AddHistoryDay(points.data(), kShareSlots, view->EngineAttrs()));
    trend.Day(0)->SetDate(date);
  }
  view->RefreshView();
  ASSERT_EQ(trend.DayCount(), 1);
  EXPECT_FALSE(trend.Day(0)->IsHistory());
  EXPECT_EQ(trend.Day(0)->Date(), March(13));
  TodayMinuteRecord* records = nullptr;
  int count = -1;
  CDataAgent::GetRecords(view->minutesSeries, &records, &count);
  EXPECT_EQ(trend.Day(0)->PointCount(), count) << "today's minutes from the series";
  Free(view);
}

// The day's minutes arriving (a complete reload) may change minutes before the last while the
// count and the scale stay: quiet minutes made up live, which the server's reply shows traded.
// The view draws every reloaded minute at once, not only the last one.
TEST_F(TrendViewTest, ACompleteReloadDrawsEveryMinuteOfTheSeriesNotOnlyTheLast) {
  TDynForm* view = Make(Share());
  CDataAgent* series = GetAgent(view->minutesSeries);
  ASSERT_NE(series, nullptr);
  ASSERT_NE(series->records, nullptr);
  auto* records = static_cast<TodayMinuteRecord*>(series->records);
  constexpr int kMinutes = 30;
  // Minutes 10-19 quiet (the last price, no volume) or traded at 1001-1003 with 120 lots each;
  // the others trade 100-200 lots at 1000-1004 either way, so the scale is the same.
  auto fill = [&](bool quietMinutesTraded) {
    float cumVolume = 0;
    for (int i = 0; i < kMinutes; ++i) {
      const bool quiet = i >= 10 && i < 20;
      std::uint32_t price = 1000 + static_cast<std::uint32_t>(i % 5);
      if (quiet) price = quietMinutesTraded ? 1001 + static_cast<std::uint32_t>(i % 3) : records[i - 1].price;
      cumVolume += quiet ? (quietMinutesTraded ? 120.0f : 0.0f) : 100.0f + static_cast<float>(i % 3) * 50;
      records[i] = TodayMinuteRecord{price, cumVolume, 0, 0, price, price, price};
    }
    series->recordCount = kMinutes;
  };
  auto drawn = [&] {
    std::vector<std::pair<std::uint32_t, float>> minutes;
    const _TickData* today = view->multiTrend.Day(view->multiTrend.DayCount() - 1);
    for (int i = 0; today != nullptr && i < today->PointCount(); ++i)
      minutes.emplace_back(today->Points()[i].price, today->Points()[i].volume);
    return minutes;
  };
  auto expected = [&] {
    std::vector<std::pair<std::uint32_t, float>> minutes;
    for (int i = 0; i < kMinutes; ++i)
      minutes.emplace_back(records[i].price, records[i].cumVolume - (i > 0 ? records[i - 1].cumVolume : 0));
    return minutes;
  };

  fill(false);
  SendMessageA(view->Handle(), MsgAgentData, kAgentComplete, view->minutesSeries);
  ASSERT_EQ(drawn(), expected()) << "the day with its quiet minutes";
  fill(true);
  SendMessageA(view->Handle(), MsgAgentData, kAgentComplete, view->minutesSeries);
  EXPECT_EQ(drawn(), expected()) << "the reloaded day, every minute";
  Free(view);
}

TEST_F(TrendViewTest, OutOfMemoryIsToldOnceAfterThePaintAndAgainOnlyAfterASuccess) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TDynForm* view = Make(Share());
  auto failingRefresh = [&] {
    view->multiTrend.Clear();
    ScopedGuardedAllocLimit limit(1000);
    view->RefreshView();
  };
  failingRefresh();
  ASSERT_EQ(boxes->Count(), 1u);
  const auto shown = boxes->Shown()[0];
  EXPECT_EQ(shown.text, "内存不足，图形无法显示。");
  EXPECT_EQ(shown.caption, "错误");
  EXPECT_EQ(shown.icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(shown.topMost);
  failingRefresh();
  failingRefresh();
  EXPECT_EQ(boxes->Count(), 1u) << "told once";

  view->RefreshView();
  EXPECT_EQ(view->multiTrend.DayCount(), 1);
  EXPECT_EQ(boxes->Count(), 1u);
  failingRefresh();
  EXPECT_EQ(boxes->Count(), 2u) << "told again after a success";
  Free(view);
}

// ---- Layout and painting entry ---------------------------------------------------------------------

TEST_F(TrendViewTest, TheChartTakesTheClientLessTheSidePanelAndItsBitmapIsCopiedOnPaint) {
  struct {
    const char* name;
    bool panel;
    std::uint32_t properties;
  } cases[] = {{"no side panel", false, 0}, {"panel at the right", true, 0}, {"panel at the left", true, 1u << 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Make(Share(), 0, ViewData(2, c.panel, c.properties), 900, 500);
    const int panel = c.panel ? view->Panel1->Width() : 0;
    const int left = (c.properties & (1u << 2)) != 0 ? panel : 0;
    EXPECT_EQ(view->viewRect.left, left);
    EXPECT_EQ(view->viewRect.top, 0);
    EXPECT_EQ(view->viewRect.right, left + 900 - panel);
    EXPECT_EQ(view->viewRect.bottom, 500);
    EXPECT_EQ(view->WatchPage->Left(), left + 1);
    ASSERT_NE(view->offscreen, nullptr);

    // The bitmap's view rectangle reaches the window on paint.
    HDC window = GetDC(view->Handle());
    HDC memory = CreateCompatibleDC(window);
    HGDIOBJ old = SelectObject(memory, view->offscreen);
    HBRUSH brush = CreateSolidBrush(RGB(9, 99, 199));
    const RECT all{0, 0, view->viewRect.right, view->viewRect.bottom};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(view->Handle(), window);
    view->Repaint();
    EXPECT_EQ(WindowPixel(*view, left + 10, 250), RGB(9, 99, 199));

    // The side panel toggled: the chart takes the width it gave or gives it back.
    const HBITMAP before = view->offscreen;
    view->N5Click(nullptr);
    EXPECT_EQ(view->viewRect.right - view->viewRect.left, c.panel ? 900 : 900 - view->Panel1->Width());
    EXPECT_NE(view->offscreen, nullptr);
    (void)before;
    Free(view);
  }
}

TEST_F(TrendViewTest, CollectsItsInstrumentWithRightsAndOnlyOnce) {
  TDynForm* view = Make(Future());
  EArray<STKMS> instruments;
  view->ViewCollectInstruments(instruments);
  view->ViewCollectInstruments(instruments);
  ASSERT_EQ(instruments.GetSize(), 1);
  EXPECT_EQ(instruments[0].market, 1);
  host.deniedMarket = 1;
  EArray<STKMS> none;
  view->ViewCollectInstruments(none);
  EXPECT_EQ(none.GetSize(), 0);
  Free(view);
}

TEST_F(TrendViewTest, RegistrationMakesTheRealViewForKind4097) {
  RegisterViewFactory(VIEW_TREND, nullptr);
  zuvo::trend::RegisterTrendViews();
  VIEW_ATTR_12 attr = Attr(Share());
  TChildView* made = CreateView(VIEW_TREND, page, &attr, ViewData(), nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TDynForm*>(made), nullptr);
  EXPECT_STREQ(made->ClassName(), "TRendForm");
  Free(made);
}

}  // namespace
