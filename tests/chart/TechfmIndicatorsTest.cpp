// The K-line chart's calculation model, headless: attaching indicators by placement, which
// indicators each event recalculates (and whether incrementally), the per-second catch-up, the
// parameter and formula messages, overlays and arbitrage with their values read back, and a
// page that stores overlays or arbitrage reopening with the same records.
#include "chart/KLineFixture.h"

#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/ShellHost.h"
#include "shell/ViewState.h"
#include "shell/ViewTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using klinetest::KLineFixture;
using zuvo::chart::COverlappedStock;
using zuvo::chart::KLineChartSettings;
using zuvo::chart::TTechFormView;

namespace {

// One calculation the chart asked for: the indicator's name (an overlay's prefixed with "@" and
// its instrument index), the chain and incremental flags.
struct Calc {
  std::string name;
  bool chain;
  bool incremental;
  bool operator==(const Calc& o) const { return name == o.name && chain == o.chain && incremental == o.incremental; }
};
std::ostream& operator<<(std::ostream& out, const Calc& c) {
  return out << c.name << (c.chain ? "+chain" : "") << (c.incremental ? " inc" : " full");
}

// The real chart, its calculations recorded (and still run).
class RecordingKLine final : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  void CalculateOnChart(CZvIndex* index, bool withChain, bool incremental) override {
    if (index != nullptr) calcs.push_back({index->name, withChain, incremental});
    TTechFormView::CalculateOnChart(index, withChain, incremental);
  }
  void CalculateOverlay(COverlappedStock* record, bool withChain, bool incremental) override {
    if (record != nullptr && record->indicator != nullptr)
      calcs.push_back({"@" + std::to_string(record->instrument.index) + record->indicator->name, withChain, incremental});
    TTechFormView::CalculateOverlay(record, withChain, incremental);
  }
  std::vector<Calc> Take() {
    std::vector<Calc> taken;
    taken.swap(calcs);
    return taken;
  }
  std::vector<Calc> calcs;
};

// Whether the window holds a subscription of the series.
bool IsAgentSubscribedBy(int series, HWND window) {
  const EArray<CDataAgent>& registry = GetAgentRegistry();
  if (series < 0 || series >= registry.GetSize()) return false;
  const CDataAgent& agent = registry[series];
  for (std::uint32_t w = 0; w < agent.windowCount; ++w)
    if (agent.windows[w] == window) return true;
  return false;
}

// Whether the window holds any series of the instrument.
bool HoldsInstrument(HWND window, STKPTR instrument) {
  const EArray<CDataAgent>& registry = GetAgentRegistry();
  for (int i = 0; i < registry.GetSize(); ++i)
    if (registry[i].instrument == instrument && IsAgentSubscribedBy(i, window)) return true;
  return false;
}

// Counts the real-time subscription rebuilds the chart asks for and the value-axis checks.
class AxisCountingHost : public shelltest::FakeShellHost {
 public:
  void PostResubscribe() override { ++posts; }
  void CheckValueAxisItem() override { ++valueAxisChecks; }
  int posts = 0;
  int valueAxisChecks = 0;
};

using klinetest::Define;
using klinetest::ParamSpec;

using klinetest::Chain;

// Bars at the given day numbers of March 2024 with the given closes (open = close - 1, high +5,
// low -5).
std::vector<ChartBar> BarsOn(std::vector<std::pair<int, std::uint32_t>> dayClose) {
  std::vector<ChartBar> bars;
  for (auto [day, close] : dayClose) {
    bars.push_back(cachetest::Bar(MakePackedTime(2024, 3, day), close));
    if (close == 0) bars.back().open = bars.back().low = 0;
  }
  return bars;
}

class KLineIndicators : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    // Real definitions compiled by the engine as the chart copies them.
    ReplaceIndicators({
        Define("K", 2, "C,KSTICK;"),
        Define("BAR", 2, "C,BARSTICK;"),
        Define("TWR", 2, "C,TOWERSTICK;"),
        Define("MA", 1, "MA_M1_:MA(CLOSE,M1);MA_M2_:MA(CLOSE,M2);", {{"M1", 5}, {"M2", 10}}),
        Define("XREF", 1, "X:\"SH600001$CLOSE\";"),
        Define("VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,M1);", {{"M1", 5}}),
        Define("MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);"),
        Define("RSI", 0, "LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),6,1)/SMA(ABS(CLOSE-LC),6,1)*100;"),
        Define("ZIGX", 0, "Z:ZIG(3,5);"),
    });
    // A market with enough instruments to overlay eight and more.
    std::vector<InstrumentRecord> many;
    for (int i = 0; i < 10; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "S%02d", i);
      many.push_back(markettest::MakeInstrument(code, 0, code));
    }
    markets.Add(kMany, markettest::MakeRecord("MNY", 2, 16, 1, "mny"), many);
    previous = SetShellHost(&counting);
    WriteBars("day", "600000.day", klinetest::DailyBars(40, 2024, 3, 1, 1000));
    WriteBars("day", "600001.day", klinetest::DailyBars(40, 2024, 3, 4, 2000));
    WriteBars("day", "000001.day", klinetest::DailyBars(40, 2024, 3, 1, 3000));
  }
  void TearDown() override {
    SetShellHost(previous);
    KLineFixture::TearDown();
  }

  RecordingKLine* Chart(std::initializer_list<const char*> panes, int cycle = 8) {
    RecordingKLine* chart = MakeKLineOf<RecordingKLine>(Sh(0), klinetest::PageRecord(panes), cycle);
    chart->Take();
    counting.posts = 0;
    return chart;
  }

  static constexpr int kMany = 3;
  static STKPTR Many(int index) { return STKPTR(kMany, 0, static_cast<unsigned short>(index)); }

  AxisCountingHost counting;
  IShellHost* previous = nullptr;
};

// ---- Attachment -------------------------------------------------------------------------------

TEST_F(KLineIndicators, AttachmentFollowsThePlacementOfTheDefinition) {
  struct Case {
    const char* what;
    std::vector<const char*> panes;
    bool maOnK;
    bool arbitrage;
    std::vector<const char*> attach;
    std::vector<std::vector<std::string>> chains;   // per pane
    int posts;
    bool maOnKAfter;
  };
  const Case cases[] = {
      {"MA twice chains it once", {"BAR"}, false, false, {"MA", "ma"}, {{"BAR", "MA"}}, 2, false},
      {"MA over K switches MaOnK on", {"K"}, false, false, {"MA"}, {{"K", "MA"}}, 1, true},
      {"K while MaOnK is on chains MA", {"BAR", "VOL"}, true, false, {"K"}, {{"K", "MA"}, {"VOL"}}, 2, true},
      {"a sub-pane indicator replaces the selected pane", {"K", "VOL", "MACD"}, false, false, {"RSI"},
       {{"K"}, {"VOL"}, {"RSI"}}, 1, false},
      {"the same name in the selected pane", {"K", "VOL"}, false, false, {"VOL"}, {{"K"}, {"VOL"}}, 1, false},
      {"a main type in arbitrage changes nothing", {"K"}, false, true, {"BAR"}, {{zuvo::chart::kArbitrageIndicatorName}},
       1, false},
      {"an unknown name posts nothing", {"K", "VOL"}, false, false, {"NOPE"}, {{"K"}, {"VOL"}}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KLineChartSettings().maOnK = c.maOnK;
    KLineChartSettings().klineMode = 0;
    RecordingKLine* chart = MakeKLineOf<RecordingKLine>(Sh(0), klinetest::PageRecord(c.panes));
    // The chart's colour settings read MaOnK from SETTING.INI again while it is made.
    KLineChartSettings().maOnK = c.maOnK;
    if (c.arbitrage) chart->StartArbitrage(Sh(1), 3, 1, true);
    counting.posts = 0;
    for (const char* name : c.attach) chart->AttachIndicator(name, 1);
    ASSERT_EQ(chart->paneCount, static_cast<int>(c.chains.size()));
    for (int p = 0; p < chart->paneCount; ++p) EXPECT_EQ(Chain(chart->panes[p]), c.chains[p]) << p;
    EXPECT_EQ(counting.posts, c.posts);
    EXPECT_EQ(KLineChartSettings().maOnK, c.maOnKAfter);
  }
  // MA over K wrote the setting for the next start.
  zuvo::platform::profile::ClearCache();
  const std::string ini = std::string(UserDir) + "SETTING.INI";
  EXPECT_EQ(GetPrivateProfileIntA("PARAMETER", "MaOnK", 7, ini.c_str()), 1u);
}

TEST_F(KLineIndicators, ASubPaneIndicatorOnAOnePaneChartMakesTwoPanes) {
  KLineChartSettings().maOnK = false;
  KLineChartSettings().klineMode = 0;
  RecordingKLine* chart = Chart({"K"});
  ASSERT_EQ(chart->paneCount, 1);
  chart->AttachIndicator("MACD", 1);
  ASSERT_EQ(chart->paneCount, 2);
  EXPECT_EQ(chart->attr.paneCount, 2u);
  EXPECT_EQ(chart->selectedSubPane, 1);
  EXPECT_STREQ(chart->attr.paneIndicators[1], "MACD");
  EXPECT_DOUBLE_EQ(chart->paneRatios[0], 0.6);
  EXPECT_DOUBLE_EQ(chart->paneRatios[1], 0.4);
  EXPECT_TRUE(chart->N8->Checked()) << "the two-pane item";
  EXPECT_FALSE(chart->N7->Checked());
  // Pane 0 from under the title strip by 60 % of the room between the strips; pane 1 to the
  // time strip.
  const RECT& chartRect = chart->chartRect;
  const int height = chartRect.bottom - chartRect.top;
  EXPECT_EQ(chart->paneRects[0].top, chartRect.top + 18);
  EXPECT_EQ(chart->paneRects[0].bottom, chartRect.top + 18 + static_cast<int>((height - 34) * 0.6));
  EXPECT_EQ(chart->paneRects[1].top, chart->paneRects[0].bottom);
  EXPECT_EQ(chart->paneRects[1].bottom, chartRect.bottom - 16);
  EXPECT_GT(chart->panes[1]->calculatedBarCount, 0u);
  EXPECT_EQ(counting.posts, 1);
}

TEST_F(KLineIndicators, ChainedIndicatorsContinueThePaneLineColours) {
  for (int i = 0; i < kColorCount; ++i) ColorTable[i] = static_cast<COLORREF>(0x010101 * (i + 1));
  KLineChartSettings().maOnK = true;
  KLineChartSettings().klineMode = 0;
  RecordingKLine* chart = Chart({"MACD"});
  chart->AttachIndicator("MA", 1);
  ASSERT_EQ(Chain(chart->panes[0]), (std::vector<std::string>{"MACD", "MA"}));
  // MACD's two lines take entries 3 and 4; MA's go on with 5 and 6 (not black, not MACD's).
  const CZvIndex* ma = chart->panes[0]->next;
  EXPECT_EQ(chart->panes[0]->GetVariable(0)->colour, ColorTable[3]);
  EXPECT_EQ(chart->panes[0]->GetVariable(1)->colour, ColorTable[4]);
  EXPECT_EQ(ma->GetVariable(0)->colour, ColorTable[5]);
  EXPECT_EQ(ma->GetVariable(1)->colour, ColorTable[6]);
}

// ---- Recalculation ----------------------------------------------------------------------------

TEST_F(KLineIndicators, EachEventCalculatesWhatDependsOnIt) {
  KLineChartSettings().maOnK = false;
  KLineChartSettings().klineMode = 0;
  using V = std::vector<Calc>;
  struct Case {
    const char* what;
    bool overlay;
    bool xref;                  // XREF (reads 600001) chained over the main pane
    int percent;                // of MsgAgentData; -1: the per-second run
    bool overlaySeries;         // the event is the overlay's series
    V expected;
  };
  const Case cases[] = {
      // ZIGX asked incrementally with its pane (the engine leaves a future function alone).
      {"a live bar: every indicator from its last bars", false, false, 0, false,
       V{{"K", false, true}, {"MA", false, true}, {"VOL", true, true}, {"MACD", true, true}, {"ZIGX", true, true}}},
      {"the per-second run after it: the future function, whole", false, false, -1, false, V{{"ZIGX", false, false}}},
      {"a complete load: everything at once", false, false, 100, false,
       V{{"K", false, false}, {"MA", false, false}, {"VOL", true, false}, {"MACD", true, false}, {"ZIGX", true, false}}},
      {"an overlay's live bar: its indicator only", true, false, 0, true, V{{"@1K", false, true}}},
      {"an overlay's live bar with a main indicator reading it", true, true, 0, true, V{{"@1K", false, true}}},
      {"an overlay's complete load with XREF chained", true, true, 100, true, V{{"@1K", false, false}}},
      {"a complete load of a referenced series without overlays", false, true, 100, true,
       V{{"XREF", false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingKLine* chart = Chart({"K", "VOL", "MACD", "ZIGX"});
    if (c.xref) chart->AttachIndicator("XREF", 1);
    chart->AttachIndicator("MA", 1);
    if (c.overlay) chart->AddOverlay(Sh(1), true, true);
    int series = chart->barSeries;
    if (c.overlaySeries) {
      if (c.overlay) {
        series = chart->OverlayRecord(0)->series;
      } else {
        // The referenced instrument's series, as a formula's binding holds it.
        series = SubscribeAgent(Sh(1), kAgentDayBars, 1, chart->Handle());
      }
    }
    if (c.percent == -1) {
      chart->Perform(MsgAgentData, 0, chart->barSeries);
      chart->Take();
      EXPECT_TRUE(chart->deferredFuture);
      chart->ViewNotify(VN_TIMER, chart->attr.instrument, 3, 0);
      EXPECT_FALSE(chart->deferredFuture);
    } else {
      chart->Take();
      chart->Perform(MsgAgentData, static_cast<WPARAM>(c.percent), series);
    }
    EXPECT_EQ(chart->Take(), c.expected);
    if (c.overlaySeries && !c.overlay) UnsubscribeAgent(series, chart->Handle());
  }
}

TEST_F(KLineIndicators, TheDeferredRunCatchesUpOnceAndSkipsEmptyPanes) {
  RecordingKLine* chart = Chart({"K", "VOL", "ZIGX"});
  EXPECT_FALSE(chart->RunDeferredRecalculation()) << "nothing deferred";
  chart->Perform(MsgAgentData, 0, chart->barSeries);
  chart->Perform(MsgAgentData, 0, chart->barSeries);
  chart->Take();
  const int paints = chart->paintCount;
  EXPECT_TRUE(chart->RunDeferredRecalculation());
  EXPECT_EQ(chart->Take(), (std::vector<Calc>{{"ZIGX", false, false}}));
  EXPECT_EQ(chart->paintCount, paints + 1);
  EXPECT_FALSE(chart->RunDeferredRecalculation()) << "two live bars, one catch-up";
  // A pane whose indicator has no definition is skipped, by the live bar and by the run.
  chart->panes[1]->name[0] = 0;
  chart->Perform(MsgAgentData, 0, chart->barSeries);
  EXPECT_EQ(chart->Take(), (std::vector<Calc>{{"K", false, true}, {"MA", false, true}, {"ZIGX", true, true}}));
  chart->RunDeferredRecalculation();
  EXPECT_EQ(chart->Take(), (std::vector<Calc>{{"ZIGX", false, false}}));
}

TEST_F(KLineIndicators, ParameterChangesFollowThePeriodFilter) {
  struct Case {
    int cycle;
    int filter;
    bool handled;
  };
  const Case cases[] = {{8, 9, false}, {9, 9, true}, {8, 0, true}, {9, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.cycle << " filter " << c.filter);
    RecordingKLine* chart = Chart({"K", "VOL"}, c.cycle);
    chart->Perform(MsgIndicatorParamsChanged, 0, c.filter);
    EXPECT_EQ(chart->Take().size(), c.handled ? 2u : 0u);
  }
  // Arbitrage ignores it.
  RecordingKLine* chart = Chart({"K", "VOL"});
  chart->StartArbitrage(Sh(1), 3, 0, true);
  chart->Take();
  chart->Perform(MsgIndicatorParamsChanged, 0, 0);
  EXPECT_TRUE(chart->Take().empty());
}

TEST_F(KLineIndicators, AnEditedFormulaIsCopiedAgainWhereverItIsShown) {
  RecordingKLine* chart = Chart({"K", "VOL", "MACD"});
  chart->AddOverlay(Sh(1), true, true);
  chart->Take();
  // The formula of K changes: the sender's buffer is gone after the message.
  CZvIndex* definition = IndexManager()->FindIndex("K");
  ASSERT_NE(definition, nullptr);
  definition->SetFormulaText("C,BARSTICK;");
  {
    std::string sent = "k";
    chart->Perform(MsgReattachIndicator, reinterpret_cast<WPARAM>(sent.data()), 0);
  }
  EXPECT_EQ(chart->Take(), (std::vector<Calc>{{"K", true, false}, {"@1K", true, false}}));
  EXPECT_EQ(Chain(chart->panes[0]), (std::vector<std::string>{"K", "MA"})) << "the rest re-attached";
  ASSERT_NE(chart->panes[0]->GetVariable(0), nullptr);
  EXPECT_EQ(chart->panes[0]->GetVariable(0)->style, kStyleBarStick);
  EXPECT_EQ(chart->OverlayRecord(0)->indicator->GetVariable(0)->style, kStyleBarStick);
  // A name no pane shows does nothing; an over-long name is cut to 15 bytes.
  const int paints = chart->paintCount;
  chart->Perform(MsgReattachIndicator, reinterpret_cast<WPARAM>("RSIRSIRSIRSIRSIRSIRSI"), 0);
  EXPECT_EQ(chart->paintCount, paints);
  EXPECT_TRUE(chart->Take().empty());
}

// ---- Overlays ---------------------------------------------------------------------------------

TEST_F(KLineIndicators, OverlaysShareOneFlagCycleTheirColoursAndStopAtEight) {
  RecordingKLine* chart = Chart({"K", "VOL"});
  chart->AddOverlay(Sh(1), true, true);
  chart->AddOverlay(Sh(2), false, true);
  ASSERT_EQ(chart->OverlayListLength(), 2);
  EXPECT_EQ(chart->OverlayRecord(0)->flag, 0) << "the last choice holds for all";
  EXPECT_EQ(chart->OverlayRecord(1)->flag, 0);
  EXPECT_EQ(counting.posts, 2);

  // Refused: the chart's own instrument, one already overlaid, one that does not exist.
  chart->AddOverlay(Sh(0), true, true);
  chart->AddOverlay(Sh(2), true, true);
  chart->AddOverlay(STKPTR(kSh, 0, 99), true, true);
  EXPECT_EQ(chart->OverlayListLength(), 2);
  EXPECT_EQ(counting.posts, 2);

  // Up to eight; the ninth gets a message and nothing else.
  for (int i = 0; i < 6; ++i) chart->AddOverlay(Many(i), false, true);
  ASSERT_EQ(chart->OverlayListLength(), 8);
  {
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    boxes->Answer(IDOK);
    chart->AddOverlay(Many(6), false, true);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, zuvo::chart::kTooManyOverlaysText);
  }
  EXPECT_EQ(chart->OverlayListLength(), 8);
  // Colours 4 to 10, then 4 again, as the line's own colour.
  const int expected[] = {4, 5, 6, 7, 8, 9, 10, 4};
  for (int i = 0; i < 8; ++i) {
    const CZvIndexVariable* line = chart->OverlayRecord(i)->indicator->GetVariable(0);
    ASSERT_NE(line, nullptr) << i;
    EXPECT_EQ(line->colour, ColorTable[expected[i]]) << i;
    EXPECT_NE(line->flags & kVariableOwnColour, 0u) << i;
  }
  // The page stores the eight.
  EXPECT_EQ(chart->OverlayCount(), 8);
}

TEST_F(KLineIndicators, AnOverlayCopiesTheMainIndicatorWithItsParameters) {
  RecordingKLine* chart = Chart({"MA", "VOL"});
  ASSERT_STREQ(chart->panes[0]->name, "MA");
  CZvIndexParam changed = *chart->panes[0]->GetParam(0);
  changed.value = 7;
  chart->panes[0]->SetParam(0, changed);
  chart->AddOverlay(Sh(1), true, true);
  const CZvIndex* copy = chart->OverlayRecord(0)->indicator;
  EXPECT_STREQ(copy->name, "MA");
  EXPECT_EQ(copy->GetParam(0)->value, 7);
  EXPECT_EQ(copy->refLineCount, 0u);
  EXPECT_GT(copy->calculatedBarCount, 0u);
  EXPECT_EQ(copy->instrument, GetInstrumentRecord(Sh(1))) << "calculated over the overlay's own instrument";
}

TEST_F(KLineIndicators, ArbitrageAndOverlaysReplaceEachOther) {
  RecordingKLine* chart = Chart({"K", "VOL"});
  chart->AddOverlay(Sh(1), true, true);
  chart->AddOverlay(Sh(2), true, true);
  const HWND window = chart->Handle();

  // Arbitrage unsubscribes both and keeps one record as the partner.
  chart->StartArbitrage(Shf(0), 1, zuvo::chart::kArbitrageDifference, true);
  EXPECT_TRUE(chart->InArbitrage());
  ASSERT_EQ(chart->OverlayListLength(), 1);
  EXPECT_EQ(chart->OverlayRecord(0)->instrument, Shf(0));
  EXPECT_EQ(chart->OverlayRecord(0)->dataItem, 1);
  EXPECT_FALSE(HoldsInstrument(window, Sh(1)));
  EXPECT_FALSE(HoldsInstrument(window, Sh(2)));
  EXPECT_TRUE(HoldsInstrument(window, Shf(0)));
  EXPECT_STREQ(chart->panes[0]->name, zuvo::chart::kArbitrageIndicatorName);
  EXPECT_EQ(chart->panes[0]->flags & 0x103u, 0x102u);
  EXPECT_EQ(counting.valueAxisChecks, 1);
  EXPECT_EQ(chart->OverlayAt(0).kind, 0);

  // An overlay ends it: pane 0 gets K back, the partner's record is reused for the overlay.
  chart->attr.paneIndicators[0][0] = 0;
  chart->AddOverlay(Sh(3), true, true);
  EXPECT_FALSE(chart->InArbitrage());
  ASSERT_EQ(chart->OverlayListLength(), 1);
  EXPECT_EQ(chart->OverlayRecord(0)->instrument, Sh(3));
  EXPECT_STREQ(chart->panes[0]->name, "K");
  EXPECT_STREQ(chart->attr.paneIndicators[0], "K");

  // Removing the overlays gives pane 0 its own indicator, calculated.
  chart->AttachIndicator("BAR", 1);
  chart->RemoveOverlays();
  EXPECT_EQ(chart->overlayList, nullptr);
  EXPECT_FALSE(chart->overlaySet);
  EXPECT_STREQ(chart->panes[0]->name, "BAR");
  EXPECT_GT(chart->panes[0]->calculatedBarCount, 0u);
}

TEST_F(KLineIndicators, UnsubscribingAndDeletingCascadeFromARecordOn) {
  RecordingKLine* chart = Chart({"K"});
  chart->AddOverlay(Sh(1), true, false);
  chart->AddOverlay(Sh(2), true, false);
  chart->AddOverlay(Sh(3), true, false);
  const HWND window = chart->Handle();
  int series[3];
  for (int i = 0; i < 3; ++i) series[i] = chart->OverlayRecord(i)->series;
  zuvo::chart::UnsubscribeOverlaySeries(chart->OverlayRecord(1), window);
  EXPECT_TRUE(IsAgentSubscribedBy(series[0], window));
  EXPECT_FALSE(IsAgentSubscribedBy(series[1], window));
  EXPECT_FALSE(IsAgentSubscribedBy(series[2], window));
  EXPECT_EQ(chart->OverlayRecord(1)->series, -1);
  EXPECT_EQ(chart->OverlayRecord(2)->series, -1);
  // Deleting the second record frees it and the third (the leak check sees the rest).
  COverlappedStock* second = chart->OverlayRecord(1);
  chart->OverlayRecord(0)->next = nullptr;
  delete second;
  EXPECT_EQ(chart->OverlayListLength(), 1);
}

// ---- Arbitrage values -------------------------------------------------------------------------

class KLineArbitrage : public KLineIndicators {
 protected:
  // The chart's bars on days 4..8 (closes 10.00 .. 14.00); the partner's on days 1, 5, 6, 8 and
  // 11: one before, one inside a gap... day 1 and 11 have no chart bar.
  void SetUp() override {
    KLineIndicators::SetUp();
    WriteBars("day", "600000.day", BarsOn({{4, 1000}, {5, 1100}, {6, 1200}, {7, 1300}, {8, 1400}}));
    WriteBars("day", "600001.day", BarsOn({{1, 900}, {5, 1000}, {6, 0}, {8, 700}, {11, 2000}}));
  }
  std::vector<double> Line(const TTechFormView* chart, int line) {
    std::vector<double> values;
    const CZvIndex* head = chart->panes[0];
    const CZvIndexVariable* variable = head->GetVariable(line);
    if (variable == nullptr) return values;
    for (std::uint32_t i = 0; i < head->calculatedBarCount; ++i) values.push_back(variable->GetValue(i));
    return values;
  }
};

TEST_F(KLineArbitrage, ModesOverAGappedPartner) {
  // The close: chart 11, 12, 14 against the partner's 10, 0, 7 on days 5, 6, 8; days 1 and 11
  // have no chart bar and count as A = B = 1.
  RecordingKLine* chart = Chart({"K", "VOL"});
  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageDifference, true);
  EXPECT_EQ(Line(chart, 0), (std::vector<double>{0, 1, 12, 7, 0}));

  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageRatio, true);
  const std::vector<double> ratio = Line(chart, 0);
  ASSERT_EQ(ratio.size(), 5u);
  EXPECT_DOUBLE_EQ(ratio[0], 1);
  EXPECT_DOUBLE_EQ(ratio[1], 1.1);
  EXPECT_EQ(ratio[2], 0) << "a partner price of 0 gives 0";
  EXPECT_DOUBLE_EQ(ratio[3], 2);
  EXPECT_DOUBLE_EQ(ratio[4], 1);

  // Both: the ratio line is drawn on the difference's scale.
  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageBoth, true);
  const std::vector<double> difference = Line(chart, 0);
  const std::vector<double> scaled = Line(chart, 1);
  EXPECT_EQ(difference, (std::vector<double>{0, 1, 12, 7, 0}));
  const double* range = chart->arbitrageRange;
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 12);
  EXPECT_EQ(range[2], 0);
  EXPECT_EQ(range[3], 2);
  const double raw[] = {1, 1.1, 0, 2, 1};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(scaled[i], raw[i] / 2 * 12, 1e-9) << i;

  // The open (item 0): open = close - 1, 0 for the partner's price of 0.
  chart->StartArbitrage(Sh(1), 0, zuvo::chart::kArbitrageDifference, true);
  const std::vector<double> open = Line(chart, 0);
  const double expectedOpen[] = {0, 1, 11.99, 7, 0};
  ASSERT_EQ(open.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(open[i], expectedOpen[i], 1e-9) << i;
}

TEST_F(KLineArbitrage, FlatRangesWidenAndADivisorOfZeroCountsAsOne) {
  // Equal differences: the range becomes low .. low + 0.0001.
  WriteBars("day", "600001.day", BarsOn({{4, 700}, {5, 800}, {6, 900}}));
  RecordingKLine* chart = Chart({"K"});
  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageBoth, true);
  EXPECT_EQ(Line(chart, 0), (std::vector<double>{3, 3, 3}));
  EXPECT_EQ(chart->arbitrageRange[0], 3);
  EXPECT_DOUBLE_EQ(chart->arbitrageRange[1], 3.0001);
  for (double v : Line(chart, 1)) EXPECT_TRUE(std::isfinite(v));

  // The partner's divisor of 0 counts as 1.
  InstrumentRecord* partner = GetInstrumentRecord(Sh(1));
  const std::uint32_t divisor = partner->priceDivisor;
  partner->priceDivisor = 0;
  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageDifference, true);
  EXPECT_EQ(Line(chart, 0), (std::vector<double>{10 - 700, 11 - 800, 12 - 900}));
  partner->priceDivisor = divisor;
}

TEST_F(KLineArbitrage, AChartWithoutBarsGivesEmptyLines) {
  WriteBars("day", "600000.day", {});
  RecordingKLine* chart = Chart({"K"});
  ASSERT_EQ(chart->barCount, 0u);
  chart->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageBoth, true);
  EXPECT_TRUE(Line(chart, 0).empty());
  EXPECT_TRUE(Line(chart, 1).empty());
}

// ---- The page ---------------------------------------------------------------------------------

TEST_F(KLineIndicators, APageWithOverlaysOrArbitrageReopensWithTheSameRecords) {
  struct Case {
    const char* what;
    bool arbitrage;
  };
  for (const Case& c : {Case{"overlays", false}, Case{"arbitrage", true}}) {
    SCOPED_TRACE(c.what);
    RecordingKLine* chart = Chart({"K", "VOL"});
    if (c.arbitrage) {
      chart->StartArbitrage(Shf(1), 2, zuvo::chart::kArbitrageBoth, true);
    } else {
      chart->AddOverlay(Sh(1), false, true);
      chart->AddOverlay(Shf(0), false, true);
    }
    SaveViewState(chart);
    ASSERT_NE(chart->viewData, nullptr);
    auto* stored = new MVCDATA_12(*chart->viewData);
    RecordingKLine* reopened = MakeKLineOf<RecordingKLine>(Sh(0), stored);
    ASSERT_EQ(reopened->OverlayListLength(), chart->OverlayListLength());
    EXPECT_EQ(reopened->InArbitrage(), c.arbitrage);
    for (int i = 0; i < chart->OverlayListLength(); ++i) {
      const COverlappedStock* a = chart->OverlayRecord(i);
      const COverlappedStock* b = reopened->OverlayRecord(i);
      EXPECT_EQ(b->instrument, a->instrument) << i;
      EXPECT_EQ(b->flag, a->flag) << i;
      EXPECT_EQ(b->dataItem, a->dataItem) << i;
      EXPECT_EQ(b->indicator == nullptr, a->indicator == nullptr) << i;
      EXPECT_GE(b->series, 0) << i;
    }
    EXPECT_EQ(Chain(reopened->panes[0]), Chain(chart->panes[0]));
  }
}

}  // namespace
