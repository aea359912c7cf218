#include "chart/KLineFixture.h"

#include "data/CacheFiles.h"
#include "formula/IndexModel.h"
#include "data/Messages.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/MessageBox.h"
#include "shell/ShellDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using klinetest::KLineFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;
namespace chart = zuvo::chart;

using klinetest::Chain;

// ---- Pure helpers ---------------------------------------------------------------------------

TEST(TechfmColumns, FirstAndVisibleColumnsFollowTheNewestBarOrTheStoredColumn) {
  struct Case {
    int stored, width, zoom;
    std::uint32_t columns, first, visible;
  };
  const Case cases[] = {
      {-1, 559, 16, 1000, 914, 86},   // 559 x 0.93 / 6 = 86.6 -> 86 fill 93 % of the plot
      {-1, 559, 16, 50, 0, 50},       // fewer bars than fit
      {-1, 559, 16, 0, 0, 0},         // no bars
      {-1, 559, 0, 2000, 2000 - 1039, 1039},   // zoom 0: half a pixel a bar
      {-1, 559, 28, 1000, 1000 - 18, 18},      // zoom 28: 28 pixels a bar; 559/28 = 19 would fit
      {900, 559, 16, 1000, 900, 93},  // scrolled: a full plot of 93 from the stored column
      {950, 559, 16, 1000, 950, 50},  // scrolled near the end: what is left
      {-1, -10, 16, 1000, 0, 0},      // a plot narrower than the price band
      {-1, 3, 16, 1000, 1000, 0},     // room for no whole bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " " << c.width << " " << c.zoom << " " << c.columns);
    EXPECT_EQ(chart::FirstVisibleColumn(c.stored, c.width, c.zoom, c.columns), c.first);
    EXPECT_EQ(chart::VisibleColumnCount(c.stored, c.width, c.zoom, c.columns), c.visible);
  }
}

TEST(TechfmColumns, LowerBoundTimeAgreesWithTheStandardLowerBound) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint32_t> times(random() % 20);
    for (auto& t : times) t = random() % 50;
    std::sort(times.begin(), times.end());
    for (std::uint32_t t : {0u, 1u, 25u, 49u, 50u, 0xFFFFFFFFu}) {
      const auto expected = std::lower_bound(times.begin(), times.end(), t) - times.begin();
      EXPECT_EQ(chart::LowerBoundTime(times.data(), static_cast<std::uint32_t>(times.size()), t),
                static_cast<std::uint32_t>(expected));
    }
  }
  EXPECT_EQ(chart::LowerBoundTime(nullptr, 0, 5), 0u);
}

TEST(TechfmTables, EveryPeriodTagMapsToItsSeriesAndCacheFile) {
  struct Case {
    int tag, n, kind, period, fileKind;
  };
  const Case cases[] = {
      {1, 0, kAgentMinuteBars, 1, 1},     {2, 0, kAgentMinuteBars, 3, 1},     {3, 7, kAgentMinuteBars, 7, 1},
      {3, 10, kAgentMinuteBars, 10, 4},   {3, 120, kAgentMinuteBars, 120, 7}, {4, 0, kAgentMinuteBars, 5, 4},
      {5, 0, kAgentMinuteBars, 15, 4},    {6, 0, kAgentMinuteBars, 30, 4},    {7, 0, kAgentMinuteBars, 60, 7},
      {8, 0, kAgentDayBars, 1, 8},        {9, 0, kAgentWeekBars, 1, 8},       {10, 0, kAgentMonthBars, 1, 8},
      {11, 0, kAgentQuarterBars, 1, 8},   {12, 5, kAgentDayBars, 5, 8},       {13, 0, kAgentMinuteBars, 120, 7},
      {14, 0, kAgentMinuteBars, 240, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " n " << c.n);
    int kind = 0, period = 0;
    CycleToAgentKind(c.tag, c.n, &kind, &period);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(period, c.period);
    EXPECT_EQ(chart::BarFileKindOfPeriod(c.tag, c.n), c.fileKind);
    ASSERT_NE(chart::PeriodItemsOf(c.tag), nullptr);
    EXPECT_EQ(chart::PeriodItemsOf(c.tag)->tag, c.tag);
  }
  EXPECT_EQ(chart::PeriodItemsOf(0), nullptr);
  EXPECT_EQ(chart::PeriodItemsOf(15), nullptr);
  EXPECT_EQ(chart::SanitizePeriod(0), 8);
  EXPECT_EQ(chart::SanitizePeriod(20), 8);
}

TEST(TechfmTables, PaneNamesAreCutOnACharacterBoundary) {
  char target[16];
  chart::CopyPaneName(target, "ABCDEFGHIJKLMNOPQRST", 20);
  EXPECT_STREQ(target, "ABCDEFGHIJKLMNO");
  // Seven characters fill 14 bytes; the eighth would need bytes 14 and 15: it is left out.
  chart::CopyPaneName(target, "成交量成交量成交量", 18);
  EXPECT_EQ(std::string(target), std::string("成交量成交量成"));
  chart::CopyPaneName(target, "A成交量成交量成交量", 19);
  EXPECT_EQ(std::string(target), std::string("A成交量成交量成"));
  chart::CopyPaneName(target, nullptr);
  EXPECT_STREQ(target, "");
}

// ---- Construction -----------------------------------------------------------------------------

TEST_F(KLineFixture, ConstructionBoundsWhatThePageRecordHolds) {
  struct Case {
    const char* what;
    MVCDATA_12* data;
    int expectedPanes;
    std::vector<std::string> names;   // pane heads
    const char* checkedItem;
  };
  MVCDATA_12* unterminated = PageRecord({"MACD", "VOL"});
  std::memset(unterminated->paneIndicators[1], 'X', 16);   // no terminator: no definition
  const Case cases[] = {
      {"count 0", PageRecord({"MACD"}, 0), 1, {"MACD"}, "N7"},
      {"count 7", PageRecord({"K", "VOL", "MACD", "KDJ", "VOL", "MACD"}, 7), 6, {"K", "VOL", "MACD", "KDJ", "VOL", "MACD"}, "N19"},
      {"unknown names", PageRecord({"NOPE", "NOPE", "KDJ"}), 3, {"K", "VOL", "KDJ"}, "N9"},
      {"unterminated name", unterminated, 2, {"MACD", "VOL"}, "N8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTechFormView* view = MakeKLine(Sh(0), c.data);
    ASSERT_EQ(view->paneCount, c.expectedPanes);
    EXPECT_EQ(view->attr.paneCount, static_cast<std::uint32_t>(c.expectedPanes));
    EXPECT_EQ(view->selectedSubPane, c.expectedPanes - 1);
    for (int i = 0; i < c.expectedPanes; ++i) {
      ASSERT_NE(view->panes[i], nullptr);
      EXPECT_EQ(std::string(view->panes[i]->name), c.names[i]);
      EXPECT_EQ(std::string(view->attr.paneIndicators[i]), c.names[i]);
      EXPECT_EQ(view->PaneIndicator(i)->Name(), c.names[i]);
    }
    EXPECT_EQ(view->PaneIndicator(c.expectedPanes), nullptr);
    double sum = 0;
    for (int i = 0; i < c.expectedPanes; ++i) sum += view->PaneRatio(i);
    EXPECT_NEAR(sum, 1.0, 1e-9);
    TComponent* item = view->FindComponent(c.checkedItem);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(static_cast<TMenuItem*>(item)->Checked());
  }
}

TEST_F(KLineFixture, PaneRatiosComeFromTheRecordOnlyWhenTheyAreSound) {
  struct Case {
    std::vector<float> stored;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{0.5f, 0.2f}, {0.5, 0.2, 0.3}},
      {{0.0f, 0.3f}, {0.6, 0.16, 0.24}},     // a first 0 selects the defaults
      {{-0.5f, 0.2f}, {0.6, 0.16, 0.24}},    // negative
      {{0.7f, 0.4f}, {0.6, 0.16, 0.24}},     // no room for the last pane
      {{NAN, 0.2f}, {0.6, 0.16, 0.24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored[0]);
    MVCDATA_12* data = PageRecord({"K", "VOL", "MACD"});
    for (std::size_t k = 0; k < c.stored.size(); ++k) data->paneRatios[k] = c.stored[k];
    TTechFormView* view = MakeKLine(Sh(0), data);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(view->PaneRatio(i), c.expected[static_cast<std::size_t>(i)], 1e-6) << i;
  }
}

TEST_F(KLineFixture, MaOnKChainsMaAndStoredChainedNamesComeBackWithOrWithoutOverlays) {
  MVCDATA_12* plain = PageRecord({"k", "VOL"});
  std::strcpy(plain->overIndicators[0], "KDJ");
  std::strcpy(plain->overIndicators[1], "NOPE");   // no definition: dropped
  TTechFormView* view = MakeKLine(Sh(0), plain);
  EXPECT_EQ(Chain(view->panes[0]), (std::vector<std::string>{"K", "KDJ", "MA"}));
  EXPECT_EQ(view->OverlayCount(), 0);
  EXPECT_EQ(std::string(view->PaneIndicator(0)->Next()->Name()), "KDJ");

  // The overlays only hide the chain: it is there again when they end.
  MVCDATA_12* overlaid = PageRecord({"MACD", "VOL"});
  std::strcpy(overlaid->overIndicators[0], "KDJ");
  overlaid->overlays[0] = Sh(1);
  overlaid->overlays[1] = Shf(0);
  overlaid->overlays[2] = STKPTR(255, 255, kNoInstrument);
  overlaid->overlays[3] = Sh(3);   // past the end marker
  overlaid->overlayByte = 1;
  view = MakeKLine(Sh(0), overlaid);
  EXPECT_EQ(Chain(view->panes[0]), (std::vector<std::string>{"MACD", "KDJ"}));
  ASSERT_EQ(view->OverlayCount(), 2);
  EXPECT_EQ(view->OverlayAt(1).instrument, Shf(0));
  EXPECT_EQ(view->OverlayAt(0).kind, 1);
  EXPECT_TRUE(view->overlayRelativeAxis);

  MVCDATA_12* arbitrage = PageRecord({"K"});
  arbitrage->overlays[0] = Shf(1);
  arbitrage->arbitrage = 1;
  arbitrage->arbitrageParam = 9;   // out of range: clamped to close
  chart::KLineChartSettings().maOnK = false;
  chart::KLineChartSettings().klineMode = 0;
  view = MakeKLine(Sh(0), arbitrage);
  EXPECT_EQ(Chain(view->panes[0]), (std::vector<std::string>{chart::kArbitrageIndicatorName}));
  ASSERT_EQ(view->OverlayCount(), 1);
  EXPECT_EQ(view->OverlayAt(0).kind, 0);
  EXPECT_EQ(view->OverlayAt(0).arbitrageParam, 3);
}

TEST_F(KLineFixture, OutOfRangeSettingsAndAttributesFallBack) {
  testsupport::WriteBytes(install.user() / "SETTING.INI", "[PARAMETER]\r\nZoomLevel=40\r\nKLineMode=7\r\n");
  zuvo::platform::profile::ClearCache();
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_KLINE, &attr);
  attr.instrument = Sh(0);
  attr.cycle = 20;
  attr.topRowOrN = 0;
  auto* view = new TTechFormView(page, &attr, PageRecord({"K"}), nullptr, nullptr);
  EXPECT_EQ(view->zoomLevel, 16);
  EXPECT_EQ(chart::KLineChartSettings().klineMode, 0);
  EXPECT_EQ(view->attr.cycle, 8);
  EXPECT_EQ(view->attr.topRowOrN, 1);
  EXPECT_EQ(view->firstVisible, -1);
  EXPECT_EQ(view->loadPercent, 100);
  Free(view);
}

// ---- Bars ---------------------------------------------------------------------------------------

TEST_F(KLineFixture, TheFirstLoadCopiesTheSeriesBarsAndFollowsTheNewest) {
  WriteBars("day", "600000.day", klinetest::DailyBars(300));
  TTechFormView* view = MakeKLine(Sh(0), nullptr, 8, 0, 620 + 0, 400, 0);
  ASSERT_GE(view->barSeries, 0);
  ASSERT_EQ(view->barCount, 300u);
  EXPECT_EQ(view->bars[299].close, 1000u + 10 * 299);
  EXPECT_EQ(view->timeAxis.size(), 300u);
  EXPECT_EQ(view->timeAxis[0], view->bars[0].time);
  // Friday 1 March is followed by Monday 4 March: the weekend has no bars.
  EXPECT_EQ(view->timeAxis[1] - view->timeAxis[0], 3u << 11);
  EXPECT_EQ(view->PlotWidth(), view->chartRect.right - view->chartRect.left - klinetest::kLeftBand);
  EXPECT_EQ(view->FirstVisibleBar() + view->VisibleBarCount(), 300u);
}

TEST_F(KLineFixture, AnEmptySeriesLeavesAnEmptyUsableChart) {
  TTechFormView* view = MakeKLine(Sh(1), nullptr);
  EXPECT_EQ(view->barCount, 0u);
  EXPECT_EQ(view->FirstVisibleBar(), 0u);
  EXPECT_EQ(view->VisibleBarCount(), 0u);
  EXPECT_TRUE(view->CopyBars(true, false, chart::kRequestLaterOverlays));
}

TEST_F(KLineFixture, APositionPastTheNewAxisFollowsTheNewestAgain) {
  WriteBars("day", "600000.day", klinetest::DailyBars(800));
  TTechFormView* view = MakeKLine(Sh(0), nullptr);
  view->firstVisible = 900;
  view->crossColumn = 10;
  view->CopyBars(false, false, chart::kRequestNothing);
  EXPECT_EQ(view->firstVisible, -1);
  EXPECT_EQ(view->crossColumn, 10);
  view->firstVisible = 700;
  view->CopyBars(false, true, chart::kRequestNothing);
  EXPECT_EQ(view->firstVisible, -1);
  EXPECT_EQ(view->crossColumn, -1);
}

TEST_F(KLineFixture, NoMemoryForTheBarBufferShowsTheErrorAndKeepsTheChartEmpty) {
  WriteBars("day", "600000.day", klinetest::DailyBars(10));
  TTechFormView* view = MakeKLine(Sh(0), nullptr);
  GuardedFree(view->bars);
  view->bars = nullptr;
  view->firstVisible = 3;
  {
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    ScopedGuardedAllocLimit limit(0);
    EXPECT_FALSE(view->CopyBars(false, false, chart::kRequestNothing));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, "内存不足，无法显示指标。  ");
  }
  EXPECT_EQ(view->barCount, 0u);
  EXPECT_EQ(view->firstVisible, -1);
  EXPECT_EQ(view->FirstVisibleBar(), 0u);
  EXPECT_TRUE(view->CopyBars(false, false, chart::kRequestNothing));
  EXPECT_EQ(view->barCount, 10u);
}

// ---- Periods ------------------------------------------------------------------------------------

class ScriptedInput : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override { return std::nullopt; }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
  InputTextAnswer InputText(TWinControl*, const InputTextRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  InputTextAnswer answer;
  std::vector<InputTextRequest> requests;
};

class PeriodHost : public charttest::RecordingHost {
 public:
  void CheckPeriodItems(TMultiViewChild* view) override { checkedCycles.push_back(view->attr.cycle); }
  std::vector<int> checkedCycles;
};

TEST_F(KLineFixture, ChangePeriodAsksNForTheAnyPeriodsAndKeepsThePeriodOnCancel) {
  ScriptedInput input;
  IShellDialogs* previous = SetShellDialogs(&input);
  PeriodHost periodHost;
  IShellHost* previousHost = SetShellHost(&periodHost);
  TTechFormView* view = MakeKLine(Sh(0), nullptr, 8);

  view->ChangePeriod(8);   // the current one: nothing
  EXPECT_TRUE(input.requests.empty());
  EXPECT_TRUE(periodHost.checkedCycles.empty());

  struct Case {
    int tag;
    int modalResult;
    const char* text;
    int expectedCycle, expectedN;
    const char* refusal;   // the box that says why N was not taken; none: nothing said
  };
  const Case cases[] = {
      {3, 2, "30", 8, 1, nullptr},      // cancelled
      {3, 1, "", 8, 1, nullptr},        // nothing typed
      {3, 1, "0", 8, 1, "分钟数必须是大于0的整数。  "},
      {3, 1, "abc", 8, 1, "分钟数必须是大于0的整数。  "},
      {3, 1, "7", 3, 7, nullptr},       // taken
      {3, 1, " 15 ", 3, 15, nullptr},   // the current tag 3 asks again
      // Read whole: no leading part of the text is taken for N.
      {3, 1, "12x", 3, 15, "分钟数必须是大于0的整数。  "},
      {3, 1, "12.5", 3, 15, "分钟数必须是大于0的整数。  "},
      {3, 1, "1e3", 3, 15, "分钟数必须是大于0的整数。  "},
      {12, 1, "-4", 3, 15, "天数必须是大于0的整数。  "},
      {12, 1, "5", 12, 5, nullptr},
      {9, 1, "", 9, 5, nullptr},        // not asked
  };
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.text);
    const std::size_t asked = input.requests.size();
    const std::size_t shown = boxes->Count();
    input.answer = InputTextAnswer{c.modalResult, c.text};
    view->ChangePeriod(c.tag);
    if (c.refusal != nullptr) {
      ASSERT_EQ(boxes->Count(), shown + 1);
      EXPECT_EQ(boxes->Shown().back().text, c.refusal);
    } else {
      EXPECT_EQ(boxes->Count(), shown);
    }
    EXPECT_EQ(view->attr.cycle, c.expectedCycle);
    EXPECT_EQ(view->attr.topRowOrN, c.expectedN);
    EXPECT_EQ(input.requests.size(), asked + (c.tag == 3 || c.tag == 12 ? 1 : 0));
    ASSERT_FALSE(periodHost.checkedCycles.empty());
    EXPECT_EQ(periodHost.checkedCycles.back(), c.expectedCycle);
    EXPECT_TRUE(view->periodItems[c.expectedCycle]->Checked());
  }
  EXPECT_EQ(input.requests[0].caption, "任意分钟技术分析");
  EXPECT_EQ(input.requests[0].prompt, "请输入分钟数:");
  EXPECT_EQ(input.requests.back().caption, "任意天技术分析");
  EXPECT_EQ(input.requests.back().maxLength, 10);

  view->ChangePeriod(0);
  view->ChangePeriod(15);
  EXPECT_EQ(view->attr.cycle, 9);
  SetShellHost(previousHost);
  SetShellDialogs(previous);
}

TEST_F(KLineFixture, CheckPeriodItemsChecksTheNamedItemOfEachTag) {
  PeriodHost periodHost;
  IShellHost* previousHost = SetShellHost(&periodHost);
  TTechFormView* view = MakeKLine(Sh(0), nullptr, 8);
  for (int tag = 1; tag <= 14; ++tag) {
    SCOPED_TRACE(tag);
    view->attr.cycle = static_cast<std::uint8_t>(tag);
    view->CheckPeriodItems();
    auto* item = dynamic_cast<TMenuItem*>(view->FindComponent(chart::PeriodItemsOf(tag)->chartItem));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(item->Tag(), tag);
    for (int other = 1; other <= 14; ++other)
      if (other != tag) { EXPECT_FALSE(view->periodItems[other]->Checked()) << other; }
    EXPECT_EQ(periodHost.checkedCycles.back(), tag);
  }
  const std::size_t calls = periodHost.checkedCycles.size();
  view->attr.cycle = 0;
  view->CheckPeriodItems();
  EXPECT_EQ(periodHost.checkedCycles.size(), calls);
  SetShellHost(previousHost);
}

// ---- Reload -------------------------------------------------------------------------------------

TEST_F(KLineFixture, ReloadDeletesThePeriodsCacheFilesOnceWithinTheLatch) {
  zuvo::platform::ScopedDrivenClock clock;
  const auto dir = install.data() / "SH";
  auto writeAll = [&] {
    for (const char* file : {"day/600000.day", "min/600000.min", "min1/600000.m1", "hour/600000.hr",
                             "tick/600000.TRD", "tick/600000.nnt", "day/600001.day"})
      testsupport::WriteBytes(dir / file, "x");
  };
  writeAll();
  TTechFormView* view = MakeKLine(Sh(0), nullptr, 3, 120);
  view->ReloadData();
  EXPECT_FALSE(std::filesystem::exists(dir / "hour/600000.hr"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tick/600000.TRD"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tick/600000.nnt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "day/600000.day"));
  EXPECT_TRUE(std::filesystem::exists(dir / "min/600000.min"));

  writeAll();
  clock.Advance(1999);
  view->ReloadData();   // the same instrument within 2000 ms
  EXPECT_TRUE(std::filesystem::exists(dir / "hour/600000.hr"));
  clock.Advance(1);
  view->attr.topRowOrN = 10;
  view->ReloadData();
  EXPECT_FALSE(std::filesystem::exists(dir / "min/600000.min"));

  writeAll();
  TTechFormView* other = MakeKLine(Sh(1), nullptr, 8);
  other->ReloadData();   // another instrument at once
  EXPECT_FALSE(std::filesystem::exists(dir / "day/600001.day"));
  view->attr.topRowOrN = 7;
  view->ReloadData();    // and back again
  EXPECT_FALSE(std::filesystem::exists(dir / "min1/600000.m1"));
}

// ---- Series notifications -----------------------------------------------------------------------

TEST_F(KLineFixture, AgentDataActsBySeriesAndPercent) {
  WriteBars("day", "600000.day", klinetest::DailyBars(20));
  TTechFormView* view = MakeKLine(Sh(0), nullptr);
  ASSERT_GE(view->barSeries, 0);
  klinetest::AppendOverlay(view, Sh(1), nullptr, 77);
  struct Case {
    int percent;
    int series;   // -2: the bar series
    int recalcs, paints;
    bool deferred;
    int loadPercent;
  };
  const Case cases[] = {
      {50, -2, 0, 0, false, 50},   // loading: nothing but the percent
      {100, -2, 1, 1, false, 100},
      {0, -2, 1, 1, true, 100},
      {0, 77, 1, 1, true, 100},    // an overlay's bars
      {100, 12345, 0, 0, false, 100},   // a series the chart does not hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << " " << c.series);
    view->deferredFuture = false;
    const int recalcs = view->recalcCount;
    const int paints = view->paintCount;
    const std::uint32_t bars = view->barCount;
    view->Perform(MsgAgentData, static_cast<WPARAM>(c.percent), c.series == -2 ? view->barSeries : c.series);
    EXPECT_EQ(view->recalcCount - recalcs, c.recalcs);
    EXPECT_EQ(view->paintCount - paints, c.paints);
    EXPECT_EQ(view->deferredFuture, c.deferred);
    EXPECT_EQ(view->loadPercent, c.loadPercent);
    EXPECT_EQ(view->barCount, bars);
  }
  // Not the chart's own series: nothing to let go.
  view->OverlayRecord(0)->series = -1;
}

TEST_F(KLineFixture, DeleteAllLinesEmptiesTheListAndResetsTheHoldingState) {
  TTechFormView* view = MakeKLine(Sh(0), nullptr);
  view->FillLineHost();
  ASSERT_NE(StartDrawnLine(view->lineHost, 1, 0), nullptr);
  view->lineHost.lineUnderConstruction = 0;   // being placed
  view->dragging = true;
  view->cursorNumber = 6;
  view->DeleteAllLines();
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(view->lineHost.lineUnderConstruction, 0);
  EXPECT_FALSE(view->dragging);
  EXPECT_EQ(view->cursorNumber, 0);
}

TEST_F(KLineFixture, DeleteLinesOfPaneKeepsTheOrderOfTheRest) {
  MVCDATA_12* data = PageRecord({"K", "VOL", "MACD"});
  TTechFormView* view = MakeKLine(Sh(0), data);
  view->FillLineHost();
  const int panesOfLines[] = {1, 0, 1, 2, 1};
  for (int pane : panesOfLines) {
    view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
    ASSERT_NE(StartDrawnLine(view->lineHost, 1, pane), nullptr);
  }
  view->lineHost.lineUnderConstruction = view->lineHost.lineCount;
  TLine* kept0 = view->lineHost.lines[1];
  TLine* kept1 = view->lineHost.lines[3];
  view->DeleteLinesOfPane(1);
  ASSERT_EQ(view->lineHost.lineCount, 2);
  EXPECT_EQ(view->lineHost.lines[0], kept0);
  EXPECT_EQ(view->lineHost.lines[1], kept1);
  EXPECT_EQ(view->lineHost.lines[2], nullptr);
  EXPECT_EQ(view->lineHost.lineUnderConstruction, 2);
}

}  // namespace

namespace {

WeightRecord BonusShares(PackedTime date, std::uint32_t sharesPer10) {
  WeightRecord weight{};
  weight.date = date;
  weight.bonusShares = sharesPer10 * 10000;
  return weight;
}

TEST_F(KLineFixture, ForwardAdjustedBarsOfALiveUpdateEqualAFullAdjustment) {
  const std::vector<ChartBar> raw = klinetest::DailyBars(60);
  WriteBars("day", "600000.day", raw);
  // Written out of order: the set sorts them.
  const std::vector<WeightRecord> events = {BonusShares(raw[40].time, 2), BonusShares(raw[10].time, 3)};
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt", markettest::Bytes(events));
  TTechFormView* view = MakeKLine(Sh(0), nullptr);
  ASSERT_EQ(view->weights.count(), 2);
  view->N25Click(view->N27);
  ASSERT_EQ(view->RightsMode(), zuvo::chart::WeightMode::kForward);
  ASSERT_EQ(view->barCount, 60u);
  EXPECT_LT(view->bars[0].close, raw[0].close);      // before both events: brought down
  EXPECT_EQ(view->bars[59].close, raw[59].close);    // after both: as it is

  // A live tick changes the newest bar of the series; the copy re-adjusts only what changed.
  CDataAgent* series = GetAgent(view->barSeries);
  ASSERT_NE(series, nullptr);
  auto* records = static_cast<ChartBar*>(series->records);
  records[59].close += 7;
  records[59].high += 7;
  view->CopyBars(false, false, zuvo::chart::kRequestNothing);
  std::vector<ChartBar> expected(records, records + 60);
  zuvo::chart::AdjustBars(zuvo::chart::WeightMode::kForward, expected.data(), 60, view->weights.records(),
                          view->weights.count());
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&view->bars[i], &expected[static_cast<std::size_t>(i)], sizeof(ChartBar)), 0);
  }

  // Back to unadjusted: every bar raw again.
  view->N25Click(view->adjustItems[0]);
  EXPECT_EQ(view->bars[0].close, records[0].close);
}

TEST_F(KLineFixture, OnADailyChartOnlyAnOverlayStartingOnALaterDayIsAskedForHistory) {
  WriteBars("day", "600000.day", klinetest::DailyBars(30, 2024, 3, 1));
  WriteBars("day", "600001.day", klinetest::DailyBars(30, 2024, 3, 1));
  WriteBars("day", "000001.day", klinetest::DailyBars(30, 2024, 3, 5));
  MVCDATA_12* data = PageRecord({"K"});
  data->overlays[0] = Sh(1);
  data->overlays[1] = Sh(2);
  TTechFormView* view = MakeKLine(Sh(0), data);
  ASSERT_EQ(view->OverlayCount(), 2);
  ASSERT_GE(view->OverlayRecord(0)->series, 0);
  ASSERT_GE(view->OverlayRecord(1)->series, 0);
  const std::size_t before = client.calls.size();
  view->CopyBars(false, false, zuvo::chart::kRequestLaterOverlays);
  int laterAsked = 0, sameAsked = 0;
  for (std::size_t i = before; i < client.calls.size(); ++i) {
    const auto& call = client.calls[i];
    if (call.op != "RequestHistoryBars" || call.args.size() < 2) continue;
    if (call.args[1] == 2) ++laterAsked;
    if (call.args[1] == 1) ++sameAsked;
  }
  EXPECT_GE(laterAsked, 1);
  EXPECT_EQ(sameAsked, 0);
}

}  // namespace

namespace {

TEST_F(KLineFixture, APageWithAKLineCellOpensTheRealChart) {
  WriteBars("day", "600000.day", klinetest::DailyBars(40));
  TMultiViewChild* cell = OpenChartPage(VIEW_KLINE, Sh(0), false);
  auto* view = dynamic_cast<TTechFormView*>(cell);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->barCount, 40u);
  EXPECT_TRUE(view->periodItems[view->attr.cycle] != nullptr);
}

TEST_F(KLineFixture, AStaleBrowseListIdIsNoList) {
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_KLINE, &attr);
  attr.instrument = Sh(0);
  attr.SetNavListId(0x12345678);   // names no live list
  attr.SetNavPosition(3);
  auto* view = new TTechFormView(page, &attr, PageRecord({"K"}), nullptr, nullptr);
  EXPECT_EQ(view->navListId, 0u);
  EXPECT_EQ(view->navPosition, 0);
  Free(view);
}

}  // namespace

namespace {

TEST(TechfmRights, TheCachedAdjustmentEqualsThePerBarOne) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    std::vector<ChartBar> bars = klinetest::DailyBars(200 + static_cast<int>(random() % 200));
    for (ChartBar& bar : bars) {
      bar.close = 900 + random() % 40;   // repeated prices, as real runs have
      bar.open = random() % 3 == 0 ? random() : bar.close - 1;
      bar.high = bar.close + random() % 5;
      bar.low = random() % 50 == 0 ? 0 : bar.close - random() % 5;
      if (random() % 40 == 0) bar.time |= random() % 0x7FF;   // a time of day on a daily bar
    }
    std::vector<WeightRecord> events(random() % 8);
    for (WeightRecord& event : events) {
      event = WeightRecord{};
      event.date = bars[random() % bars.size()].time | (random() % 2 == 0 ? 0u : 5u);
      event.bonusShares = 10000u * (random() % 4);
      event.rightsShares = random() % 3 == 0 ? 20000u : 0u;
      event.rightsPrice = 500;
      event.dividend = random() % 4 == 0 ? 100000u : random() % 20;   // some drive prices to 0
    }
    std::stable_sort(events.begin(), events.end(), [](const WeightRecord& a, const WeightRecord& b) { return a.date < b.date; });
    for (auto mode : {zuvo::chart::WeightMode::kForward, zuvo::chart::WeightMode::kBackward}) {
      const int first = static_cast<int>(random() % 3 == 0 ? random() % bars.size() : 0);
      std::vector<ChartBar> expected = bars;
      std::vector<ChartBar> cached = bars;
      zuvo::chart::AdjustBarsFrom(mode, expected.data(), static_cast<int>(expected.size()), first, events.data(),
                                  static_cast<int>(events.size()));
      zuvo::chart::AdjustBarsCached(mode, cached.data(), static_cast<int>(cached.size()), first, events.data(),
                                    static_cast<int>(events.size()));
      ASSERT_EQ(std::memcmp(expected.data(), cached.data(), expected.size() * sizeof(ChartBar)), 0)
          << "round " << round << " mode " << static_cast<int>(mode) << " first " << first;
    }
  }
}

}  // namespace

namespace {

// A chart freed with its page (no close first) leaves no series held in its name: the bar series
// and the minute series it stands on go with the last holder.
TEST_F(KLineFixture, AChartFreedWithoutClosingLeavesNoSeriesSubscribed) {
  auto* view = MakeKLine(Sh(0), nullptr);
  ASSERT_GE(view->barSeries, 0);
  const std::uintptr_t window = reinterpret_cast<std::uintptr_t>(view->SubscriberWindow());
  ASSERT_NE(window, 0u);
  Free(view);
  const EArray<CDataAgent>& registry = GetAgentRegistry();
  for (int i = 0; i < registry.GetSize(); ++i) {
    const CDataAgent& agent = registry[i];
    for (std::uint32_t w = 0; w < agent.windowCount; ++w)
      EXPECT_NE(reinterpret_cast<std::uintptr_t>(agent.windows[w]), window) << "series " << i << " still names the freed chart";
  }
}

}  // namespace
