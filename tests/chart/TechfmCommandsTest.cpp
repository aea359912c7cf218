// The K-line chart's data hook-up, refreshes, zoom, context menu, indicator and axis commands and
// its view properties dialog, on the chart base's small market.
#include "chart/KLineFixture.h"

#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/Messages.h"
#include "dialogs/Quoteoption.h"
#include "formula/IndexModel.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "shell/IndicatorCatalog.h"
#include "shell/ModalDialog.h"
#include "shell/ShellDialogs.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpchecklistbox.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using klinetest::KLineFixture;
using zuvo::chart::KLineChartSettings;
using zuvo::chart::TTechFormView;

namespace {

// The chart with its indicator attachment recorded (the command only names the indicator).
class CommandsKLine final : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  void AttachIndicator(const char* name, int flag) override { attached.emplace_back(name, flag); }
  std::vector<std::pair<std::string, int>> attached;
};

// A window that notes which series tell it of new data, in order.
class SeriesProbe : public TForm {
 public:
  SeriesProbe() : TForm(nullptr) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgAgentData) seen.push_back(static_cast<int>(message.LParam));
    TForm::WndProc(message);
  }
  std::vector<int> seen;
};

// The main window: notes MsgRefreshKLineViews and what the chart looked like when it came.
class RefreshNotingMainWindow : public TForm {
 public:
  RefreshNotingMainWindow() : TForm(nullptr) {}
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgRefreshKLineViews && onRefresh) onRefresh();
    TForm::WndProc(message);
  }
  std::function<void()> onRefresh;
};

using charttest::MainWindowHost;

// A catalog whose lock depth the dialog double reads.
class LockCountingCatalog final : public IIndicatorCatalog {
 public:
  const IndicatorDef* GetIndexAt(int) override { return nullptr; }
  const IndicatorDef* FindIndex(const char*) override { return nullptr; }
  void Lock() override { ++depth; }
  void Unlock() override { --depth; }
  int depth = 0;
};

class ManagerDialogs final : public IShellDialogs {
 public:
  explicit ManagerDialogs(LockCountingCatalog& catalog) : catalog_(catalog) {}
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override { return std::nullopt; }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
  void ManageIndicators(TWinControl* owner) override {
    owners.push_back(owner);
    lockDepths.push_back(catalog_.depth);
    modalOpen.push_back(ModalDialogOpen());
  }
  std::vector<TWinControl*> owners;
  std::vector<int> lockDepths;
  std::vector<bool> modalOpen;

 private:
  LockCountingCatalog& catalog_;
};

struct Held {
  STKPTR instrument;
  int kind;
  std::uint32_t period;
  bool operator<(const Held& o) const {
    return std::tie(instrument.market, instrument.index, kind, period) <
           std::tie(o.instrument.market, o.instrument.index, o.kind, o.period);
  }
  bool operator==(const Held& o) const { return !(*this < o) && !(o < *this); }
};

class KLineCommands : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    SetShellHost(&mainHost);
    mainHost.window = mainWindow.Handle();
    savedSettings = KLineChartSettings();
  }
  void TearDown() override {
    KLineChartSettings() = savedSettings;
    SetShellHost(&host);
    KLineFixture::TearDown();
  }

  // A chart of K over VOL with the side panel shown, loaded once; the page frees it.
  CommandsKLine* MakeKLine(STKPTR instrument, int cycle = 8, std::uint32_t properties = 0) {
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = instrument;
    attr.cycle = static_cast<std::uint8_t>(cycle);
    MVCDATA_12* data = klinetest::PageRecord({"K", "VOL"});
    data->sidePanelShown = 1;
    data->propertyFlags = properties;
    auto* chart = new CommandsKLine(page, &attr, data, nullptr, nullptr);
    chart->SetBounds(0, 0, 800, 600);
    chart->InitView();
    chart->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    return chart;
  }

  // The series the window is subscribed to, as (instrument, kind, period).
  static std::set<Held> HeldBy(HWND window) {
    std::set<Held> held;
    const EArray<CDataAgent>& registry = GetAgentRegistry();
    for (int i = 0; i < registry.GetSize(); ++i) {
      const CDataAgent& agent = registry[i];
      for (std::uint32_t w = 0; w < agent.windowCount; ++w)
        if (agent.windows[w] == window) held.insert({agent.instrument, agent.kind, agent.period});
    }
    return held;
  }

  RefreshNotingMainWindow mainWindow;
  MainWindowHost mainHost;
  zuvo::chart::KLineSettings savedSettings;
};

// ---- SubscribeData ----------------------------------------------------------------------------

TEST_F(KLineCommands, SubscribeModeZeroHoldsMinutesNewestTradesAndTheBarsButNotEveryTrade) {
  CommandsKLine* chart = MakeKLine(Sh(0), 4);   // 5-minute bars
  chart->allTradesSeries = SubscribeAgent(Sh(0), kAgentTicks, 0, chart->Handle());
  chart->SubscribeData(0, false);

  EXPECT_EQ(chart->allTradesSeries, -1);
  EXPECT_EQ(HeldBy(chart->Handle()), (std::set<Held>{{Sh(0), kAgentRecentTrades, 0},
                                                     {Sh(0), kAgentMinutes, 0},
                                                     {Sh(0), kAgentMinuteBars, 5}}));
  const CDataAgent* bars = GetAgent(chart->barSeries);
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->kind, kAgentMinuteBars);
  EXPECT_EQ(GetAgent(chart->minutesSeries)->kind, kAgentMinutes);
  EXPECT_EQ(GetAgent(chart->newestTradesSeries)->kind, kAgentRecentTrades);
}

TEST_F(KLineCommands, SubscribeModeZeroMovesOverlaysToThePeriodOnlyWhenAsked) {
  CommandsKLine* chart = MakeKLine(Sh(0), 8);
  klinetest::AppendOverlay(chart, Sh(1));
  chart->SubscribeData(0, true);
  EXPECT_TRUE(HeldBy(chart->Handle()).count({Sh(1), kAgentDayBars, 1}));

  // Weekly without the overlays: the overlay keeps its daily series.
  chart->attr.cycle = 9;
  chart->SubscribeData(0, false);
  std::set<Held> held = HeldBy(chart->Handle());
  EXPECT_TRUE(held.count({Sh(0), kAgentWeekBars, 1}));
  EXPECT_FALSE(held.count({Sh(0), kAgentDayBars, 1}));
  EXPECT_TRUE(held.count({Sh(1), kAgentDayBars, 1}));

  // With them the daily series goes and the weekly one of the overlay comes.
  chart->SubscribeData(0, true);
  held = HeldBy(chart->Handle());
  EXPECT_FALSE(held.count({Sh(1), kAgentDayBars, 1}));
  EXPECT_TRUE(held.count({Sh(1), kAgentWeekBars, 1}));
  EXPECT_EQ(GetAgent(chart->OverlayRecord(0)->series)->kind, kAgentWeekBars);
}

TEST_F(KLineCommands, SubscribeWithAnUnsetNTakesOneMinute) {
  CommandsKLine* chart = MakeKLine(Sh(0), 8);
  chart->attr.cycle = 3;
  chart->attr.topRowOrN = 0;
  chart->SubscribeData(0, false);
  EXPECT_TRUE(HeldBy(chart->Handle()).count({Sh(0), kAgentMinuteBars, 1}));
}

// Mode 1 reloads in the order newest trades, every trade, the bars (or, without bars, the
// minutes), the overlays' bars; a probe subscribed to the same series sees the order.
TEST_F(KLineCommands, SubscribeModeOneReloadsTheHeldSeriesInOrder) {
  struct Case {
    const char* name;
    bool allTrades;
    bool bars;
    bool overlay;
    bool withOverlays;
  };
  const Case cases[] = {
      {"bars only", false, true, false, false},
      {"every trade held", true, true, false, false},
      {"no bars: the minutes", false, false, false, false},
      {"overlay not asked", false, true, true, false},
      {"overlay asked", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandsKLine* chart = MakeKLine(Sh(0), 8);
    HWND window = chart->Handle();
    if (c.overlay) {
      klinetest::AppendOverlay(chart, Sh(1));
      chart->SubscribeData(0, true);
    }
    if (c.allTrades) chart->allTradesSeries = SubscribeAgent(Sh(0), kAgentTicks, 0, window);
    if (!c.bars) {
      UnsubscribeAgent(chart->barSeries, window);
      chart->barSeries = -1;
    }
    SeriesProbe probe;
    std::vector<int> watched;
    auto watch = [&](int series) {
      if (series < 0) return;
      const CDataAgent* agent = GetAgent(series);
      ASSERT_NE(agent, nullptr);
      EXPECT_EQ(SubscribeAgent(agent->instrument, agent->kind, agent->period, probe.Handle()), series);
      watched.push_back(series);
    };
    watch(chart->newestTradesSeries);
    watch(chart->allTradesSeries);
    watch(chart->minutesSeries);
    watch(chart->barSeries);
    if (c.overlay) watch(chart->OverlayRecord(0)->series);

    chart->SubscribeData(1, c.withOverlays);

    // The first time each watched series spoke, in order (a bar series reloads its minutes
    // first, so the minutes speak before the bars in every case).
    std::vector<int> order;
    for (int series : probe.seen)
      if (std::find(watched.begin(), watched.end(), series) != watched.end() &&
          std::find(order.begin(), order.end(), series) == order.end())
        order.push_back(series);
    std::vector<int> expected{chart->newestTradesSeries};
    if (c.allTrades) expected.push_back(chart->allTradesSeries);
    expected.push_back(chart->minutesSeries);
    if (c.bars) expected.push_back(chart->barSeries);
    if (c.overlay && c.withOverlays) expected.push_back(chart->OverlayRecord(0)->series);
    EXPECT_EQ(order, expected);

    for (int series : watched) UnsubscribeAgent(series, probe.Handle());
    Free(chart);
  }
}

// ---- Refreshes ---------------------------------------------------------------------------------

TEST_F(KLineCommands, RefreshesReadBarsThatArrivedInTheCacheAndRepaint) {
  struct Case {
    const char* name;
    int instrument;
    const char* file;
    bool full;
  };
  const Case cases[] = {{"RefreshBars", 0, "600000.day", false}, {"RefreshView", 1, "600001.day", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandsKLine* chart = MakeKLine(Sh(c.instrument));
    ASSERT_EQ(chart->barCount, 0u);
    WriteBars("day", c.file, klinetest::DailyBars(30));
    chart->firstVisible = 3;
    const int recalcs = chart->recalcCount;
    const int paints = chart->paintCount;
    if (c.full) {
      chart->RefreshView();
    } else {
      chart->RefreshBars();
    }
    EXPECT_EQ(chart->barCount, 30u);
    EXPECT_EQ(chart->firstVisible, -1);
    EXPECT_GT(chart->recalcCount, recalcs);
    EXPECT_GT(chart->paintCount, paints);
  }
}

// ---- Hot keys -----------------------------------------------------------------------------------

TEST_F(KLineCommands, HotKeyCaptionsComeFromTheirEntries) {
  HotKeyRecord saved[kHotKeyTableSize];
  std::copy(std::begin(HotKeyTable), std::end(HotKeyTable), saved);
  ParseHotKey(&HotKeyTable[72 - 1], "CTRL+F");
  ParseHotKey(&HotKeyTable[10 - 1], "CTRL+D");
  ParseHotKey(&HotKeyTable[14 - 1], "CTRL+9");
  ParseHotKey(&HotKeyTable[71 - 1], "");
  CommandsKLine* chart = MakeKLine(Sh(0));
  chart->ViewUpdateHotKeys();
  EXPECT_EQ(chart->N30->Caption(), "指标管理      CTRL+F");
  EXPECT_EQ(chart->periodItems[8]->Caption(), "日线        CTRL+D");
  EXPECT_EQ(chart->periodItems[3]->Caption(), "任意分      CTRL+9");
  // Without a key the name stands alone.
  EXPECT_EQ(chart->N28->Caption(), "后复权");
  // The base's items follow too.
  EXPECT_EQ(chart->Keckfm->Caption().rfind("K线图         ", 0), 0u);
  std::copy(std::begin(saved), std::end(saved), HotKeyTable);
}

// ---- Zoom ---------------------------------------------------------------------------------------

TEST_F(KLineCommands, SetZoomLevelTakesOnlyANewLevelWithinTheTable) {
  struct Case {
    int level;
    int zoom;
    bool repainted;
  };
  CommandsKLine* chart = MakeKLine(Sh(0));
  chart->SetZoomLevel(16);
  const Case cases[] = {{-1, 16, false}, {0, 0, true}, {0, 0, false}, {28, 28, true}, {29, 28, false}, {40, 28, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const int paints = chart->paintCount;
    const int presents = chart->presentCount;
    chart->SetZoomLevel(c.level);
    EXPECT_EQ(chart->zoomLevel, c.zoom);
    EXPECT_EQ(chart->paintCount - paints, c.repainted ? 1 : 0);
    EXPECT_EQ(chart->presentCount - presents, c.repainted ? 1 : 0);
  }
}

// ---- Context menu -------------------------------------------------------------------------------

TEST_F(KLineCommands, ContextMenuIsTheIndicatorMenuWhileAnIndicatorIsSelected) {
  enum Pick { kNone, kMainHead, kMainSecond, kOverlay, kSubPane };
  struct Case {
    const char* name;
    Pick pick;
    bool withOverlay;
    bool indicatorMenu;
  };
  const Case cases[] = {
      {"nothing selected", kNone, false, false},
      {"the main pane's head", kMainHead, true, true},
      {"the main pane's second, no overlays", kMainSecond, false, true},
      {"the main pane's second under overlays", kMainSecond, true, false},
      {"an overlay's indicator", kOverlay, true, true},
      {"a sub pane", kSubPane, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandsKLine* chart = MakeKLine(Sh(0));
    ASSERT_NE(chart->PopupMenu2, nullptr);
    ASSERT_NE(chart->panes[0], nullptr);
    if (chart->panes[0]->next == nullptr) chart->panes[0]->next = new CZvIndex();
    if (chart->paneCount < 2 || chart->panes[1] == nullptr) {
      chart->panes[1] = chart->panes[1] != nullptr ? chart->panes[1] : new CZvIndex();
      chart->paneCount = 2;
    }
    if (c.withOverlay) klinetest::AppendOverlay(chart, Sh(1), new CZvIndex());
    switch (c.pick) {
      case kNone: break;
      case kMainHead: chart->panes[0]->selected = 1; break;
      case kMainSecond: chart->panes[0]->next->selected = 1; break;
      case kOverlay: chart->OverlayRecord(0)->indicator->selected = 1; break;
      case kSubPane: chart->panes[1]->selected = 1; break;
    }
    zuvo::platform::ScopedScriptedMenus menus;
    menus->Cancel();
    chart->ShowContextMenu(120, 80);
    const auto shown = menus->ShownMenus();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].x, 120);
    EXPECT_EQ(shown[0].y, 80);
    std::vector<std::string> names;
    for (const auto& item : shown[0].levels.at(0).items) names.push_back(item.name);
    const TPopupMenu* expected = c.indicatorMenu ? chart->PopupMenu2 : chart->PopupMenu1;
    std::vector<std::string> expectedNames;
    for (int i = 0; i < expected->Items()->Count(); ++i) expectedNames.push_back(expected->Items()->Items(i)->Name());
    EXPECT_EQ(names, expectedNames);
    Free(chart);
  }
}

// ---- Indicator commands -------------------------------------------------------------------------

TEST_F(KLineCommands, IndicatorManagerRunsUnderTheManagersLockAndTheModalFlag) {
  LockCountingCatalog catalog;
  IIndicatorCatalog* previousCatalog = SetIndicatorCatalog(&catalog);
  ManagerDialogs dialogs(catalog);
  IShellDialogs* previousDialogs = SetShellDialogs(&dialogs);
  CommandsKLine* chart = MakeKLine(Sh(0));

  chart->N30Click(nullptr);

  EXPECT_EQ(dialogs.owners, std::vector<TWinControl*>{chart});
  EXPECT_EQ(dialogs.lockDepths, std::vector<int>{1});
  EXPECT_EQ(dialogs.modalOpen, std::vector<bool>{true});
  EXPECT_EQ(catalog.depth, 0);
  EXPECT_FALSE(ModalDialogOpen());
  SetShellDialogs(previousDialogs);
  SetIndicatorCatalog(previousCatalog);
}

TEST_F(KLineCommands, IndicatorItemAttachesItsTrimmedCaptionCutOnACharacterBoundary) {
  struct Case {
    const char* caption;
    const char* name;   // null: nothing attached
  };
  const Case cases[] = {
      {"  MACD  ", "MACD"},
      {"KDJ", "KDJ"},
      {"ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNO"},
      // 14 bytes and a double-byte character: the character is not split at byte 15.
      {"ABCDEFGHIJKLMN指标", "ABCDEFGHIJKLMN"},
      {"   ", nullptr},
  };
  CommandsKLine* chart = MakeKLine(Sh(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    chart->attached.clear();
    TMenuItem item(nullptr);
    item.SetCaption(c.caption);
    chart->RefreshIndex(&item);
    if (c.name == nullptr) {
      EXPECT_TRUE(chart->attached.empty());
    } else {
      EXPECT_EQ(chart->attached, (std::vector<std::pair<std::string, int>>{{c.name, 1}}));
    }
  }
}

// ---- Axis reversal ------------------------------------------------------------------------------

TEST_F(KLineCommands, ReversalTogglesTheCheckAndRepaints) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  ASSERT_NE(chart->N37, nullptr);
  chart->N37->SetChecked(false);
  const int paints = chart->paintCount;
  chart->N37Click(nullptr);
  EXPECT_TRUE(chart->N37->Checked());
  chart->N37Click(nullptr);
  EXPECT_FALSE(chart->N37->Checked());
  EXPECT_EQ(chart->paintCount - paints, 2);

  KLineChartSettings().reverseSub = false;
  chart->N36Click(nullptr);
  EXPECT_FALSE(chart->N39->Checked());
  KLineChartSettings().reverseSub = true;
  chart->N36Click(nullptr);
  EXPECT_TRUE(chart->N39->Checked());
}

TEST_F(KLineCommands, SubPaneReversalIsWrittenBackAndOffersToTurnReversalOn) {
  struct Case {
    const char* name;
    bool reverseSub;     // before the click
    bool reversed;       // N37 before the click
    int answer;          // 0: no question expected
    bool reversedAfter;
    int repaints;
  };
  const Case cases[] = {
      {"on while off, answered No", false, false, IDNO, false, 0},
      {"on while off, answered Yes", false, false, IDYES, true, 1},
      {"on while on", false, true, 0, true, 1},
      {"off while on", true, true, 0, true, 1},
      {"off while off", true, false, 0, false, 0},
  };
  const std::string settings = UserFilePath("SETTING.INI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandsKLine* chart = MakeKLine(Sh(0));
    KLineChartSettings().reverseSub = c.reverseSub;
    chart->N37->SetChecked(c.reversed);
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    if (c.answer != 0) boxes->Answer(c.answer);
    const int paints = chart->paintCount;

    chart->N39Click(nullptr);

    EXPECT_EQ(KLineChartSettings().reverseSub, !c.reverseSub);
    EXPECT_EQ(chart->N39->Checked(), !c.reverseSub);
    EXPECT_EQ(GetPrivateProfileIntA("PARAMETER", "ReverseSub", -1, settings.c_str()), c.reverseSub ? 0 : 1);
    ASSERT_EQ(boxes->Count(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      const auto box = boxes->Shown()[0];
      EXPECT_EQ(box.text, "坐标反转尚未启用。是否现在启用？  ");
      EXPECT_EQ(box.caption, "提示");
      EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONQUESTION));
      EXPECT_TRUE(box.topMost);
    }
    EXPECT_EQ(chart->N37->Checked(), c.reversedAfter);
    EXPECT_EQ(chart->paintCount - paints, c.repaints);
    Free(chart);
  }
}

// ---- View properties ----------------------------------------------------------------------------

class KLineProperties : public KLineCommands {
 protected:
  void SetUp() override {
    KLineCommands::SetUp();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }

  // Runs the dialog with a script that changes what it likes and presses OK (or cancels).
  void Run(CommandsKLine* chart, std::function<void(TQuoteOptionDlg&)> change, bool ok = true) {
    runner->Add("TQuoteOptionDlg", [&, change, ok](TForm& form) {
      auto& dialog = dynamic_cast<TQuoteOptionDlg&>(form);
      opened = Snapshot(dialog);
      if (change) change(dialog);
      form.SetModalResult(ok ? mrOk : mrCancel);
    });
    chart->NPropertyClick(nullptr);
  }

  struct DialogState {
    bool listShown, panel1Shown, panel2Shown, trendGroupShown, editsShown;
    bool sidePanel, left, todayMinOnly, noAxis, axisRight, bottomUp, enterCycles;
    std::vector<std::pair<int, bool>> items;
    bool itemsEnabled;
  };
  static DialogState Snapshot(TQuoteOptionDlg& d) {
    DialogState s{};
    s.listShown = d.XPListBox1->Visible();
    s.panel1Shown = d.Panel1->Visible();
    s.panel2Shown = d.Panel2->Visible();
    s.trendGroupShown = d.GroupBox2->Visible();
    s.editsShown = d.XPEdit1->Visible() || d.XPEdit2->Visible() || d.XPComboBox1->Visible() ||
                   d.XPComboBox3->Visible() || d.XPCheckBox8->Visible() || d.XPCheckBox9->Visible();
    s.sidePanel = d.XPCheckBox2->Checked();
    s.left = d.XPCheckBox3->Checked();
    s.todayMinOnly = d.XPCheckBox1->Checked();
    s.noAxis = d.XPCheckBox6->Checked();
    s.axisRight = d.XPCheckBox4->Checked();
    s.bottomUp = d.XPCheckBox7->Checked();
    s.enterCycles = d.XPCheckBox10->Checked();
    for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row)
      s.items.emplace_back(d.DetailItemId(row), d.XPCheckListBox1->Checked(row));
    s.itemsEnabled = d.XPCheckListBox1->Enabled();
    return s;
  }
  static void SetItems(CommandsKLine* chart, std::vector<std::uint8_t> codes) {
    std::memset(chart->attr.detailItems, 0, sizeof chart->attr.detailItems);
    std::copy(codes.begin(), codes.end(), chart->attr.detailItems);
  }
  static std::vector<int> Items(const CommandsKLine* chart) {
    std::vector<int> codes;
    for (std::uint8_t code : chart->attr.detailItems) {
      if (code == 0) break;
      codes.push_back(code);
    }
    return codes;
  }

  zuvo::platform::ScopedScriptedModalRunner runner;
  DialogState opened{};
};

TEST_F(KLineProperties, DialogShowsTheViewsPropertiesAndItsItemsFirst) {
  CommandsKLine* chart = MakeKLine(Shf(0), 8, TQuoteOptionDlg::kNoAxis | TQuoteOptionDlg::kDetailBottomUp);
  SetItems(chart, {3, 1, 99, 3, 27});
  Run(chart, nullptr, false);

  EXPECT_FALSE(opened.listShown);
  EXPECT_TRUE(opened.panel1Shown);
  EXPECT_FALSE(opened.panel2Shown);
  EXPECT_FALSE(opened.trendGroupShown);
  EXPECT_FALSE(opened.editsShown);
  EXPECT_TRUE(opened.sidePanel);
  EXPECT_FALSE(opened.left);
  EXPECT_FALSE(opened.todayMinOnly);
  EXPECT_TRUE(opened.noAxis);
  EXPECT_FALSE(opened.axisRight);
  EXPECT_TRUE(opened.bottomUp);
  EXPECT_TRUE(opened.enterCycles);
  ASSERT_EQ(opened.items.size(), 26u);
  EXPECT_EQ(opened.items[0], std::make_pair(3, true));
  EXPECT_EQ(opened.items[1], std::make_pair(1, true));
  EXPECT_EQ(opened.items[2], std::make_pair(27, true));
  EXPECT_EQ(opened.items[3], std::make_pair(2, false));
  EXPECT_EQ(opened.items.back(), std::make_pair(31, false));
  EXPECT_TRUE(opened.itemsEnabled);
}

TEST_F(KLineProperties, AnIndexOfAShareMarketCannotChooseItems) {
  CommandsKLine* chart = MakeKLine(STKPTR(kSh, 1, 2));   // 上证指数
  Run(chart, nullptr, false);
  EXPECT_FALSE(opened.itemsEnabled);
}

TEST_F(KLineProperties, CancelChangesNothing) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  SetItems(chart, {1, 2});
  const std::uint32_t flags = chart->attr.propertyFlags;
  const int paints = chart->paintCount;
  Run(chart, [](TQuoteOptionDlg& d) {
    d.XPCheckBox2->SetChecked(false);
    d.XPCheckBox6->SetChecked(true);
    d.XPCheckBox10->SetChecked(false);
    d.XPCheckListBox1->SetChecked(0, false);
  }, false);
  EXPECT_EQ(chart->attr.propertyFlags, flags);
  EXPECT_TRUE(chart->SidePanelShown());
  EXPECT_EQ(Items(chart), (std::vector<int>{1, 2}));
  EXPECT_EQ(chart->paintCount, paints);
}

// The steps run in order: when TodayMinOnly's refresh reaches the main window, the side panel
// has moved already and the axis and items have not changed yet.
TEST_F(KLineProperties, OkAppliesPanelThenTodayMinOnlyThenAxisThenItems) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  SetItems(chart, {1, 2});
  int refreshes = 0;
  mainWindow.onRefresh = [&] {
    ++refreshes;
    EXPECT_EQ(chart->Panel1->Align(), alLeft);
    EXPECT_NE(chart->attr.propertyFlags & TQuoteOptionDlg::kInfoLeft, 0u);
    EXPECT_EQ(chart->attr.propertyFlags & (TQuoteOptionDlg::kNoAxis | TQuoteOptionDlg::kAxisRight), 0u);
    EXPECT_EQ(Items(chart), (std::vector<int>{1, 2}));
  };
  Run(chart, [](TQuoteOptionDlg& d) {
    d.XPCheckBox3->SetChecked(true);
    d.XPCheckBox1->SetChecked(true);
    d.XPCheckBox4->SetChecked(true);
    d.XPCheckBox7->SetChecked(true);
    d.XPCheckListBox1->SetChecked(1, false);
  });
  EXPECT_EQ(refreshes, 1);
  const std::string defaults = UserFilePath("defui.ini");
  EXPECT_EQ(GetPrivateProfileIntA("UI", "TodayMinOnly", -1, defaults.c_str()), 1);
  EXPECT_EQ(chart->attr.propertyFlags & 0x265u,
            TQuoteOptionDlg::kInfoLeft | TQuoteOptionDlg::kAxisRight | TQuoteOptionDlg::kDetailBottomUp);
  EXPECT_EQ(Items(chart), (std::vector<int>{1}));
  EXPECT_TRUE(chart->SidePanelShown());
}

TEST_F(KLineProperties, HidingTheSidePanelToggledByItsCommand) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  ASSERT_TRUE(chart->SidePanelShown());
  Run(chart, [](TQuoteOptionDlg& d) { d.XPCheckBox2->SetChecked(false); });
  EXPECT_FALSE(chart->SidePanelShown());
}

TEST_F(KLineProperties, UncheckingEveryItemEmptiesTheBoardList) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  SetItems(chart, {1, 2, 3});
  Run(chart, [](TQuoteOptionDlg& d) {
    for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row) d.XPCheckListBox1->SetChecked(row, false);
  });
  EXPECT_TRUE(Items(chart).empty());
}

TEST_F(KLineProperties, MovingAnItemUpSwapsItsPlaceOnTheBoard) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  SetItems(chart, {1, 2, 3});
  Run(chart, [](TQuoteOptionDlg& d) {
    d.XPCheckListBox1->SetSelected(2, true);
    d.XPButton3Click(d.XPButton3);
  });
  EXPECT_EQ(Items(chart), (std::vector<int>{1, 3, 2}));
}

TEST_F(KLineProperties, CheckingTheWholeSetGivesTwentySixItems) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  Run(chart, [](TQuoteOptionDlg& d) {
    for (int row = 0; row < d.XPCheckListBox1->Items()->Count(); ++row) d.XPCheckListBox1->SetChecked(row, true);
  });
  EXPECT_EQ(Items(chart).size(), 26u);
}

TEST_F(KLineProperties, OnlyTheEnterOptionChangesBitNineAlone) {
  CommandsKLine* chart = MakeKLine(Sh(0));
  SetItems(chart, {1, 2});
  const std::uint32_t flags = chart->attr.propertyFlags;
  const int paints = chart->paintCount;
  const int presents = chart->presentCount;
  Run(chart, [](TQuoteOptionDlg& d) { d.XPCheckBox10->SetChecked(!d.XPCheckBox10->Checked()); });
  EXPECT_EQ(chart->attr.propertyFlags, flags ^ TQuoteOptionDlg::kEnterNoCycle);
  EXPECT_EQ(Items(chart), (std::vector<int>{1, 2}));
  EXPECT_EQ(chart->paintCount, paints);
  EXPECT_EQ(chart->presentCount, presents);
  EXPECT_TRUE(chart->SidePanelShown());
  const std::string defaults = UserFilePath("defui.ini");
  EXPECT_EQ(GetPrivateProfileIntA("UI", "TodayMinOnly", -1, defaults.c_str()), -1);
}

}  // namespace
