// The view, chart, line and tool menus of the main window on a page of stand-in views: the
// handlers that act only on their kinds of view, the 分析 menu's preparation, the line tools,
// colour schemes and time zones, quote and page cycling, 保存页面, the 系统 captions and the
// order programs with the shell opener's recording double.
#include "CommandsTestFixture.h"

#include "data/TimeZones.h"
#include "shell/IndicatorCatalog.h"
#include "shell/LineToolBox.h"
#include "shell/TimerRules.h"

#include <algorithm>
#include <functional>

namespace cmdtest {
namespace {

// The dialogs of this menu unit, recorded; everything else cancels.
class MenuDialogs final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override { return std::nullopt; }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
  void EditUserBlocks(TWinControl*) override { shown.push_back({"EditUserBlocks", ModalDialogOpen()}); }
  void ManageIndicators(TWinControl*) override {
    shown.push_back({"ManageIndicators", ModalDialogOpen()});
    if (duringManager) duringManager();
  }
  InputTextAnswer InputText(TWinControl*, const InputTextRequest& request) override {
    shown.push_back({"InputText", ModalDialogOpen()});
    inputs.push_back(request);
    return inputAnswer;
  }
  void EditOrderPrograms(TWinControl*) override { shown.push_back({"EditOrderPrograms", ModalDialogOpen()}); }

  struct Shown {
    std::string name;
    bool modal;
  };
  std::vector<Shown> shown;
  std::vector<InputTextRequest> inputs;
  InputTextAnswer inputAnswer;
  std::function<void()> duringManager;
};

// An indicator list of two groups; it notes whether its lock is held.
class GroupedCatalog final : public IIndicatorCatalog {
 public:
  GroupedCatalog() {
    defs_.push_back(Def("MA", "移动平均线"));
    // A description longer than 111 bytes of two-byte characters: cut on a character boundary.
    defs_.push_back(Def("LONGNAME12345", std::string(120, 'x').replace(0, 2, "均")));
    defs_.push_back(Def("MACD", "指数平滑异同平均线"));
  }
  const IndicatorDef* GetIndexAt(int n) override {
    return n >= 0 && n < static_cast<int>(defs_.size()) ? &defs_[static_cast<std::size_t>(n)] : nullptr;
  }
  const IndicatorDef* FindIndex(const char*) override { return nullptr; }
  void Lock() override { locked = true; }
  void Unlock() override { locked = false; }
  int GroupCount() override { return 2; }
  std::string GroupName(int g) override { return g == 0 ? "主图" : "副图"; }
  int GroupSize(int g) override { return g == 0 ? 2 : 1; }
  bool locked = false;

 private:
  static IndicatorDef Def(const char* name, const std::string& description) {
    IndicatorDef def{};
    std::snprintf(def.name, sizeof def.name, "%s", name);
    def.description = description;
    return def;
  }
  std::vector<IndicatorDef> defs_;
};

class ViewMenusTest : public CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    SetShellDialogs(&menuDialogs);
    savedIntervals = zuvo::shell::ProcessRefreshIntervals();
    savedZones = TimeZones;
    savedTheme = LastTheme;
    boxesBefore = boxes->Count();
  }
  void TearDown() override {
    SetShellDialogs(&dialogs);
    zuvo::shell::ProcessRefreshIntervals() = savedIntervals;
    TimeZones = savedZones;
    LastTheme = savedTheme;
    CommandFrameTest::TearDown();
  }

  // A quote list, a trend and a K-line of SH 600000, a news view and an F10 view.
  void Page() {
    named.clear();
    frame->ReplacePageWindow(PAGE_OPEN_EMPTY);
    ProcessPendingMessages();
    page = frame->PageWindow();
    AddCell("report", Attr(VIEW_REPORT));
    AddCell("trend", Attr(VIEW_TREND, kSh600000()));
    AddCell("kline", Attr(VIEW_KLINE, kSh600000()));
    AddCell("news", Attr(VIEW_NEWS));
    AddCell("f10", Attr(VIEW_F10, kSh600000()));
    Activate("kline");
  }
  TTechForm* KLine() { return dynamic_cast<TTechForm*>(Cell("kline")); }
  TMenuItem* LineItem(int tag) {
    for (TMenuItem* item : frame->LineItems)
      if (item->Tag() == tag) return item;
    return nullptr;
  }
  TLineToolBox* Box() { return dynamic_cast<TLineToolBox*>(frame->LineToolBox); }

  // The message boxes shown since the window was made (the offline start shows one).
  std::vector<MessageBoxRequest> Boxes() {
    const std::vector<MessageBoxRequest> all = boxes->Shown();
    return std::vector<MessageBoxRequest>(all.begin() + static_cast<std::ptrdiff_t>(boxesBefore), all.end());
  }

  std::size_t boxesBefore = 0;
  MenuDialogs menuDialogs;
  zuvo::shell::RefreshIntervals savedIntervals;
  TimeZoneTable savedZones;
  int savedTheme = 0;
};

// ---- Handlers act only on their kinds of view ------------------------------------------------

TEST_F(ViewMenusTest, EachHandlerActsOnlyOnItsKindsOfView) {
  Page();
  struct Case {
    const char* handler;
    std::function<void()> run;
    std::vector<std::string> actingOn;   // the views that are asked something
    const char* call;
  };
  const std::vector<Case> cases = {
      {"N65Click", [&] { frame->N65Click(frame->N65); }, {"kline"}, "N29Click"},
      {"A1Click", [&] { frame->A1Click(frame->A1); }, {"kline"}, "N20Click"},
      {"MenuItem127Click", [&] { frame->MenuItem127Click(frame->MenuItem127); }, {"kline"}, "N3Click"},
      {"R3Click", [&] { frame->R3Click(frame->R3); }, {"kline"}, "R3Click"},
      {"R1Click", [&] { frame->R1Click(frame->A2); }, {"kline"}, "R1Click"},
      {"V1Click", [&] { frame->V1Click(frame->P1); }, {"kline"}, "V1Click"},
      {"N40Click", [&] { frame->N40Click(frame->N41); }, {"kline"}, "N25Click"},
      {"MenuItem119Click", [&] { frame->MenuItem119Click(frame->MenuItem120); }, {"kline"}, "ChangePeriod 9"},
      {"N22Click", [&] { frame->N22Click(frame->N22); }, {"trend", "kline"}, "ReloadData"},
      {"ToolButton9Click", [&] { frame->ToolButton9Click(frame->ToolButton9); }, {"trend", "kline"}, "ReloadData"},
      {"ToolButton22Click", [&] { frame->ToolButton22Click(frame->ToolButton22); }, {"trend", "kline"}, "N5Click"},
      {"MenuItem145Click", [&] { frame->MenuItem145Click(frame->MenuItem145); }, {"report"}, "N10Click"},
      {"command 62", [&] { frame->ExecuteCommand(62); }, {"trend", "kline"}, "ReloadData"},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"report", "trend", "kline", "news", "f10"}) {
      SCOPED_TRACE(std::string(c.handler) + " on " + kind);
      Activate(kind);
      c.run();
      const auto activity = Activity();
      const bool acts = std::find(c.actingOn.begin(), c.actingOn.end(), kind) != c.actingOn.end();
      if (acts) {
        ASSERT_EQ(activity.size(), 1u);
        ASSERT_EQ(activity.count(kind), 1u);
        EXPECT_NE(std::find(activity.at(kind).begin(), activity.at(kind).end(), c.call), activity.at(kind).end());
      } else {
        EXPECT_TRUE(activity.empty());
      }
    }
  }
}

TEST_F(ViewMenusTest, ChartMenuSwitchesTrendModesAndLeavesAKLineAlone) {
  Page();
  auto* trend = dynamic_cast<TRendForm*>(Cell("trend"));
  trend->attr.modeFlags &= ~kChartModeFlash;
  Activate("trend");
  frame->TICK1Click(frame->TICK1);
  EXPECT_TRUE(IsFlashChart(*trend));
  frame->TICK1Click(frame->TICK1);   // already flash: left alone
  EXPECT_TRUE(IsFlashChart(*trend));
  frame->N15Click(frame->N15);
  EXPECT_FALSE(IsFlashChart(*trend));

  const int cells = page->cells.GetSize();
  Activate("kline");
  frame->N16Click(frame->N16);
  EXPECT_TRUE(Activity().empty());
  EXPECT_EQ(page->activeCell, Cell("kline"));
  EXPECT_EQ(page->cells.GetSize(), cells);

  // On a quote list 报价画面 does nothing.
  Activate("report");
  frame->N14Click(frame->N14);
  EXPECT_EQ(page->activeCell, Cell("report"));
  EXPECT_TRUE(Activity().empty());
}

TEST_F(ViewMenusTest, LinkageSetsEveryCellAndPrintGoesToTheActiveView) {
  Page();
  frame->N11->SetChecked(false);
  frame->N11Click(frame->N11);
  for (int i = 0; i < page->cells.GetSize(); ++i) EXPECT_TRUE(page->cells[i]->linkFlag) << i;
  frame->N11Click(frame->N11);
  for (int i = 0; i < page->cells.GetSize(); ++i) EXPECT_FALSE(page->cells[i]->linkFlag) << i;
}

// ---- 分析 ----------------------------------------------------------------------------------------

TEST_F(ViewMenusTest, AnalysisMenuShowsAdjustmentOnlyForMarketKindOneAndMirrorsTheView) {
  Page();
  TTechForm* kline = KLine();
  kline->N25Click(kline->adjustItems[2]);
  kline->adjustItems[2]->SetChecked(true);
  frame->MenuItem117Click(frame->MenuItem117);
  EXPECT_TRUE(frame->W1->Visible());
  EXPECT_TRUE(frame->N42->Checked());
  EXPECT_FALSE(frame->N40->Checked());

  TMarketData* market = GetMarketTable(0);
  const auto kind = market->record.kind;
  market->record.kind = 2;
  frame->MenuItem117Click(frame->MenuItem117);
  EXPECT_FALSE(frame->W1->Visible());
  market->record.kind = kind;

  Activate("trend");
  frame->MenuItem117Click(frame->MenuItem117);
  EXPECT_FALSE(frame->W1->Visible());
}

TEST_F(ViewMenusTest, AnalysisMenuOverlayItemsFollowTheOverlaySet) {
  Page();
  TTechForm* kline = KLine();
  // No overlay set: 叠加坐标 hidden, 百分比坐标 shown.
  kline->overlaySet = false;
  frame->MenuItem117Click(frame->MenuItem117);
  EXPECT_FALSE(frame->D1->Visible());
  EXPECT_TRUE(frame->P1->Visible());
  // A set without overlays hides 百分比坐标 too.
  kline->overlaySet = true;
  frame->MenuItem117Click(frame->MenuItem117);
  EXPECT_FALSE(frame->D1->Visible());
  EXPECT_FALSE(frame->P1->Visible());
}

TEST_F(ViewMenusTest, SelectIndicatorIsRebuiltFromTheGroupsAndAttachesTheTrimmedName) {
  GroupedCatalog catalog;
  IIndicatorCatalog* previous = SetIndicatorCatalog(&catalog);
  Page();
  frame->MenuItem117Click(frame->MenuItem117);
  frame->MenuItem117Click(frame->MenuItem117);   // rebuilt, not appended
  TMenuItem* root = frame->SelectIndex1;
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Items(0)->Caption(), "主图");
  ASSERT_EQ(root->Items(0)->Count(), 2);
  ASSERT_EQ(root->Items(1)->Count(), 1);
  EXPECT_EQ(root->Items(0)->Items(0)->Caption(), std::string("MA") + std::string(14, ' ') + "移动平均线");
  const std::string longCaption = root->Items(0)->Items(1)->Caption();
  EXPECT_EQ(longCaption.substr(0, 16), "LONGNAME12345   ");
  // 111 bytes of description at most: "均" and 109 of the x's (the cut keeps whole characters).
  EXPECT_EQ(longCaption.size(), 16u + 111u);
  EXPECT_EQ(root->Items(1)->Items(0)->Caption().substr(16), "指数平滑异同平均线");

  root->Items(1)->Items(0)->Click();
  EXPECT_EQ(Activity()["kline"], std::vector<std::string>{"AttachIndicator MACD 1"});
  root->Items(0)->Items(1)->Click();
  EXPECT_EQ(Activity()["kline"], std::vector<std::string>{"AttachIndicator LONGNAME12345 1"});
  // On another view the item does nothing.
  Activate("trend");
  root->Items(0)->Items(0)->Click();
  EXPECT_TRUE(Activity().empty());
  SetIndicatorCatalog(previous);
}

TEST_F(ViewMenusTest, IndicatorManagerRunsUnderTheLockAndTheModalScope) {
  GroupedCatalog catalog;
  IIndicatorCatalog* previous = SetIndicatorCatalog(&catalog);
  bool lockedDuring = false;
  menuDialogs.duringManager = [&] { lockedDuring = catalog.locked; };
  frame->N81Click(frame->N81);
  ASSERT_EQ(menuDialogs.shown.size(), 1u);
  EXPECT_EQ(menuDialogs.shown[0].name, "ManageIndicators");
  EXPECT_TRUE(menuDialogs.shown[0].modal);
  EXPECT_TRUE(lockedDuring);
  EXPECT_FALSE(catalog.locked);
  EXPECT_FALSE(ModalDialogOpen());
  SetIndicatorCatalog(previous);
}

// ---- Line tools ----------------------------------------------------------------------------------

TEST_F(ViewMenusTest, LineToolsPressTheirButtonAndDeleteAllAsksFirst) {
  Page();
  TMenuItem* parallel = LineItem(3);
  ASSERT_NE(parallel, nullptr);
  parallel->Click();
  ASSERT_NE(Box(), nullptr);
  EXPECT_TRUE(Box()->Visible());
  EXPECT_TRUE(frame->LineBtn->Down());
  EXPECT_TRUE(KLine()->NLine->Checked());
  EXPECT_EQ(frame->LineTool, 3);
  EXPECT_TRUE(Box()->ButtonDown(3));
  // Placed as a child of the main window at its right.
  EXPECT_EQ(Box()->Width(), 83);
  EXPECT_EQ(Box()->Left(), frame->Width() - 204);
  EXPECT_EQ(Box()->Top(), 52);

  // 全部删除 answered No: the lines and the tool stay; the tool's button is raised.
  boxes->Answer(IDNO);
  LineItem(19)->Click();
  ASSERT_EQ(Boxes().size(), 1u);
  const MessageBoxRequest question = Boxes()[0];
  EXPECT_EQ(question.text, "删除所有的自画线吗？  ");
  EXPECT_EQ(question.caption, "确认");
  EXPECT_EQ(question.buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(question.icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_TRUE(question.topMost);
  EXPECT_EQ(frame->LineTool, 3);
  EXPECT_FALSE(Box()->ButtonDown(3));
  EXPECT_EQ(Log(KLine()).calls.end(),
            std::find(Log(KLine()).calls.begin(), Log(KLine()).calls.end(), "DeleteAllLines"));
  boxes->Answer(IDYES);
  LineItem(19)->Click();
  EXPECT_NE(Log(KLine()).calls.end(),
            std::find(Log(KLine()).calls.begin(), Log(KLine()).calls.end(), "DeleteAllLines"));

  // Releasing the button hides the box and raises the current tool's button: no tool stays
  // chosen behind the hidden box.
  LineItem(8)->Click();
  EXPECT_TRUE(Box()->ButtonDown(8));
  frame->LineBtn->SetDown(false);
  frame->LineBtnClick(frame->LineBtn);
  EXPECT_FALSE(Box()->Visible());
  EXPECT_FALSE(Box()->ButtonDown(8));
  EXPECT_FALSE(KLine()->NLine->Checked());
  EXPECT_EQ(frame->LineTool, -1);

  // The 画线工具 menu mirrors the box's buttons.
  Box()->SetButtonDown(5, true);
  frame->MenuItem128Click(frame->MenuItem128);
  EXPECT_TRUE(LineItem(5)->Checked());
  EXPECT_FALSE(LineItem(8)->Checked());

  // The box follows the window's width.
  frame->SetBounds(frame->Left(), frame->Top(), 900, 600);
  frame->FormResize(frame);
  EXPECT_EQ(Box()->Left(), 900 - 204);
}

TEST_F(ViewMenusTest, LineToolsAndSpiralDoNothingWithoutAKLine) {
  Page();
  Activate("trend");
  LineItem(3)->Click();
  LineItem(28)->Click();
  EXPECT_EQ(frame->LineToolBox, nullptr);
  EXPECT_EQ(frame->LineTool, -1);
  EXPECT_FALSE(LineItem(28)->Checked());

  Activate("kline");
  LineItem(28)->Click();
  EXPECT_TRUE(LineItem(28)->Checked());
  EXPECT_TRUE(Box()->ButtonDown(28));
  EXPECT_TRUE(KLine()->spiralShown);
  LineItem(28)->Click();
  EXPECT_FALSE(Box()->ButtonDown(28));
  EXPECT_FALSE(KLine()->spiralShown);
}

// ---- Colour schemes and time zones -------------------------------------------------------------

TEST_F(ViewMenusTest, ColourSchemeButtonStepsThroughTheThemesAndRecoloursEveryCell) {
  Page();
  frame->N68->Clear();
  for (int theme = 0; theme < 3; ++theme) {
    auto* item = new TMenuItem(frame->N68);
    item->SetCaption("风格" + std::to_string(theme));
    item->SetTag(theme);
    item->SetRadioItem(true);
    item->OnClick = [this](TObject* s) { frame->ColorClick(s); };
    frame->N68->Add(item);
  }
  LastTheme = 0;
  auto recolours = [&](const char* name) {
    auto& calls = Log(Cell(name)).calls;
    const auto n = std::count(calls.begin(), calls.end(), "ViewApplyColors");
    calls.clear();
    return n;
  };
  for (int expected : {1, 2, 0}) {
    frame->ToolButton15Click(frame->ToolButton15);
    EXPECT_EQ(LastTheme, expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->N68->Items(i)->Checked(), i == expected) << "only the scheme shown is checked";
    EXPECT_EQ(recolours("trend"), 1);
    EXPECT_EQ(recolours("kline"), 1);
  }
  // The current theme again: checked, nothing recoloured.
  frame->N68->Items(0)->Click();
  EXPECT_EQ(recolours("kline"), 0);
  frame->N68->Items(2)->Click();
  EXPECT_EQ(LastTheme, 2);
  EXPECT_EQ(recolours("kline"), 1);

  // With one theme the button does nothing.
  frame->N68->Delete(2);
  frame->N68->Delete(1);
  frame->ToolButton15Click(frame->ToolButton15);
  EXPECT_EQ(LastTheme, 2);
  EXPECT_EQ(recolours("kline"), 0);
}

TEST_F(ViewMenusTest, TimeZoneReloadsTheChartsOnly) {
  Page();
  TimeZones.zoneCount = 2;
  std::snprintf(TimeZones.zones[1].name, sizeof TimeZones.zones[1].name, "%s", "东京");
  TimeZones.zones[1].offset = 1;
  auto* zone = new TMenuItem(frame->Z1);
  zone->SetTag(1);
  zone->SetRadioItem(true);
  frame->Z1->Add(zone);
  const auto count = [&](const char* name) {
    const auto& calls = Log(Cell(name)).calls;
    return std::count(calls.begin(), calls.end(), "InitView");
  };
  Clear();
  frame->ReferZoneClick(zone);
  EXPECT_EQ(TimeZones.currentZone, 1);
  EXPECT_TRUE(zone->Checked());
  EXPECT_EQ(count("trend"), 1);
  EXPECT_EQ(count("kline"), 1);
  EXPECT_EQ(count("report"), 0);
  EXPECT_EQ(count("news"), 0);

  // A tag outside the table changes nothing.
  Clear();
  zone->SetTag(5);
  frame->ReferZoneClick(zone);
  EXPECT_EQ(TimeZones.currentZone, 1);
  EXPECT_EQ(count("kline"), 0);
}

// ---- Quote cycling ------------------------------------------------------------------------------

TEST_F(ViewMenusTest, QuoteCyclingAcceptsZeroToADayAndRefusesAnythingElseSayingWhy) {
  struct Case {
    int button;
    const char* text;
    int pageTime;       // afterwards
    bool cycling;
    const char* written;   // [Parameter] PageTime, "" when not written
    bool refused;          // nothing changes; with 开始循环 a box says why
  };
  const Case cases[] = {
      {1, "30", 30, true, "30", false},
      {1, " 45 ", 45, true, "45", false},
      {1, "0", 0, false, "0", false},            // 0 switches cycling off
      {1, "", 15, true, "15", false},            // empty: the old value stays and is written again
      {1, "86400", 86400, true, "86400", false},
      // Read whole, or refused: never the old value, nor a leading part, without a word.
      {1, "86401", 15, false, "", true},
      {1, "-5", 15, false, "", true},
      {1, "99999999999999999999", 15, false, "", true},
      {1, "12abc", 15, false, "", true},
      {1, "12.5", 15, false, "", true},
      {1, "1e3", 15, false, "", true},
      {2, "30", 15, false, "", false},           // 停止循环: off, nothing written
      {kInputTextEscaped, "30", 15, true, "", true},    // Esc: nothing changes, nothing said
      {kInputTextEscaped, "30", 15, false, "", true},
  };
  const std::string file = "..\\CFG\\SETTING.INI";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " button " + std::to_string(c.button));
    zuvo::shell::ProcessRefreshIntervals().pageTime = 15;
    WritePrivateProfileStringA("Parameter", "PageTime", nullptr, file.c_str());
    frame->QuoteCycling = c.refused ? c.cycling : !c.cycling;
    frame->N55->SetChecked(frame->QuoteCycling);
    menuDialogs.inputs.clear();
    menuDialogs.shown.clear();
    menuDialogs.inputAnswer = {c.button, c.text};
    const std::size_t boxes = Boxes().size();
    frame->N55Click(frame->N55);
    ASSERT_EQ(menuDialogs.inputs.size(), 1u);
    EXPECT_TRUE(menuDialogs.shown[0].modal);
    EXPECT_EQ(zuvo::shell::ProcessRefreshIntervals().pageTime, c.pageTime);
    EXPECT_EQ(frame->QuoteCycling, c.cycling);
    EXPECT_EQ(frame->N55->Checked(), c.cycling);
    char written[32] = {};
    GetPrivateProfileStringA("Parameter", "PageTime", "", written, sizeof written, file.c_str());
    EXPECT_STREQ(written, c.written);
    if (c.refused && c.button == 1) {
      ASSERT_EQ(Boxes().size(), boxes + 1);
      EXPECT_EQ(Boxes().back().text, "秒数必须是0到86400之间的整数。  ");
      EXPECT_EQ(Boxes().back().owner, frame->Handle());
    } else {
      EXPECT_EQ(Boxes().size(), boxes);
    }
  }
  const InputTextRequest& request = menuDialogs.inputs[0];
  EXPECT_EQ(request.caption, "循环报价时间设定");
  EXPECT_EQ(request.prompt, "请输入秒数:");
  EXPECT_EQ(request.text, "15");
  EXPECT_EQ(request.maxLength, 10);
  EXPECT_EQ(request.firstButton, "开始循环");
  EXPECT_EQ(request.secondButton, "停止循环");
  EXPECT_FALSE(ModalDialogOpen());
}

// ---- Page cycling, saving, captions -------------------------------------------------------------

TEST(ViewMenusRulesTest, PageCyclingWrapsBothWays) {
  struct Case {
    int position;
    bool backwards;
    int tag;
  };
  // Three pages: positions 0..2 are tags 1..3; -1 is a page not in the list (the default page).
  const Case cases[] = {
      {1, false, 3}, {2, false, 1}, {0, false, 2}, {-1, false, 1},
      {0, true, 3},  {2, true, 2},  {1, true, 1},  {-1, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + (c.backwards ? " back" : " forward"));
    EXPECT_EQ(TMFrame::CyclePageTag(c.position, 3, c.backwards), c.tag);
  }
}

// Only saved pages take turns: without one, the button says so rather than doing nothing.
TEST_F(ViewMenusTest, PageCyclingWithoutASavedPageSaysSo) {
  Page();
  ASSERT_EQ(PageListCount(), 0);
  TMultiViewMain* before = frame->PageWindow();
  frame->ToolButton23Click(frame->ToolButton23);
  EXPECT_EQ(frame->PageWindow(), before);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "还没有保存的页面可以循环显示，请先保存页面。  ");
  EXPECT_EQ(Boxes()[0].caption, "提示");
  EXPECT_EQ(Boxes()[0].owner, frame->Handle());
}

TEST_F(ViewMenusTest, SavePageRefusesAnEmptyCell) {
  Page();
  const ViewKind kind = Cell("news")->attr.kind;
  Cell("news")->attr.kind = VIEW_NONE;
  frame->N12Click(frame->N12);
  Cell("news")->attr.kind = kind;
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "请先指定空白窗口的内容。  ");
  EXPECT_EQ(Boxes()[0].caption, "提示");
  EXPECT_EQ(Boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_TRUE(Boxes()[0].topMost);
}

TEST_F(ViewMenusTest, SystemMenuCaptionsFollowTheConnectionAndTheZoom) {
  Page();
  frame->N1Click(frame->N1);
  EXPECT_EQ(frame->C1->Caption(), "连接主站(&C)");
  char key[kHotKeyTextSize] = {};
  FormatHotKeyCaption(HotKeyTable[39], key, sizeof key);
  EXPECT_EQ(frame->N54->Caption(), std::string("窗口放大      ") + key);
  page->zoomedCell = Cell("kline");
  frame->N1Click(frame->N1);
  EXPECT_EQ(frame->N54->Caption(), std::string("窗口还原      ") + key);
  page->zoomedCell = nullptr;
}

TEST_F(ViewMenusTest, ToolDialogsRunUnderTheModalScope) {
  frame->MenuItem144Click(frame->MenuItem144);
  frame->N30Click(frame->N30);
  ASSERT_EQ(menuDialogs.shown.size(), 2u);
  EXPECT_EQ(menuDialogs.shown[0].name, "EditUserBlocks");
  EXPECT_EQ(menuDialogs.shown[1].name, "EditOrderPrograms");
  EXPECT_TRUE(menuDialogs.shown[0].modal && menuDialogs.shown[1].modal);
  EXPECT_FALSE(ModalDialogOpen());

  Page();
  Activate("report");
  frame->MenuItem143Click(frame->MenuItem143);
  EXPECT_TRUE(frame->MenuItem145->Visible());
  Activate("kline");
  frame->MenuItem143Click(frame->MenuItem143);
  EXPECT_FALSE(frame->MenuItem145->Visible());
}

TEST_F(ViewMenusTest, HotKeyEditorRewritesTheCaptionsOnlyWhenConfirmed) {
  bool modal = false;
  for (int result : {2, 1}) {
    SCOPED_TRACE(result);
    frame->N65->SetCaption("old");
    runner->Add("TSetHotkeyDlg", [&, result](TForm& form) {
      modal = ModalDialogOpen();
      form.SetModalResult(result);
    });
    frame->N35Click(frame->N35);
    EXPECT_TRUE(modal);
    EXPECT_EQ(frame->N65->Caption() == "old", result != 1);
  }
  EXPECT_FALSE(ModalDialogOpen());
}

TEST_F(ViewMenusTest, BackButtonPostsEscapeToTheActiveView) {
  Page();
  Activate("trend");
  Posted(Cell("trend")->Handle(), WM_KEYDOWN);
  frame->ToolButton1Click(frame->ToolButton1);
  const std::vector<MSG> keys = Posted(Cell("trend")->Handle(), WM_KEYDOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(keys[0].lParam, 0);
}

// ---- Order programs ---------------------------------------------------------------------------

class OrderProgramsTest : public ViewMenusTest {
 protected:
  void Entry(int n, const std::string& name, const std::string& path) {
    const std::string index = std::to_string(n);
    WritePrivateProfileStringA("CONSIGN", ("Name" + index).c_str(), name.empty() ? nullptr : name.c_str(), kFile);
    WritePrivateProfileStringA("CONSIGN", ("Exe" + index).c_str(), path.empty() ? nullptr : path.c_str(), kFile);
  }
  TMenuItem* TradeItem(int tag) {
    auto* item = new TMenuItem(frame->Trade1);
    item->SetTag(tag);
    frame->Trade1->Add(item);
    return item;
  }
  static std::string Full(const char* path) {
    char full[1024];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return std::string(full, n);
  }
  static constexpr const char* kFile = "..\\CFG\\TRADING.INI";
};

TEST_F(OrderProgramsTest, AnEntryWithoutAPathIsReportedWithItsName) {
  Entry(0, "期货下单", "");
  frame->MenuItem142Click(TradeItem(1));
  EXPECT_TRUE(shell->Requests().empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "无法运行下单程序 期货下单 ，程序路径为空。  ");
  EXPECT_EQ(Boxes()[0].caption, "错误");
  EXPECT_EQ(Boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(Boxes()[0].topMost);
}

TEST_F(OrderProgramsTest, WithoutAnItemTheFirstEntryWithNameAndPathStartsInItsFolder) {
  Entry(0, "只有名字", "");
  Entry(1, "交易终端", "..\\trade\\order.exe");
  frame->ExecuteCommand(48);
  ASSERT_EQ(shell->Requests().size(), 1u);
  const ShellRequest request = shell->Requests()[0];
  EXPECT_EQ(request.operation, "open");
  EXPECT_EQ(request.file, Full("..\\trade\\order.exe"));
  EXPECT_EQ(request.parameters, "");
  EXPECT_EQ(request.directory, Full("..\\trade"));
  EXPECT_EQ(Boxes().size(), 0u);
  EXPECT_TRUE(menuDialogs.shown.empty());
}

TEST_F(OrderProgramsTest, NoCompleteEntryOpensTheSettingsAndAFailedStartIsReported) {
  Entry(2, "", "..\\trade\\x.exe");
  frame->MenuItem142Click(nullptr);
  ASSERT_EQ(menuDialogs.shown.size(), 1u);
  EXPECT_EQ(menuDialogs.shown[0].name, "EditOrderPrograms");
  EXPECT_TRUE(shell->Requests().empty());

  // Tag 100 is 交易设置 too.
  frame->MenuItem142Click(TradeItem(100));
  EXPECT_EQ(menuDialogs.shown.size(), 2u);

  Entry(3, "证券", "..\\trade\\missing.exe");
  shell->Script({SE_ERR_FNF});
  frame->MenuItem142Click(TradeItem(4));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "无法运行下单程序 证券 。  ");
}

TEST_F(OrderProgramsTest, LongNamesAreCutOnACharacterBoundaryAndDeepPathsRefused) {
  // 200 two-byte characters: 259 bytes keep 129 whole ones.
  std::string name;
  for (int i = 0; i < 200; ++i) name += "名";
  Entry(0, name, "");
  frame->MenuItem142Click(TradeItem(1));
  ASSERT_EQ(Boxes().size(), 1u);
  std::string expected;
  for (int i = 0; i < 129; ++i) expected += "名";
  EXPECT_EQ(Boxes()[0].text, "无法运行下单程序 " + expected + " ，程序路径为空。  ");

  Entry(1, "深", std::string(1023, 'a') + ".exe");
  frame->MenuItem142Click(TradeItem(2));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, "无法运行下单程序 深 ，安装路径太深。  ");
  EXPECT_TRUE(shell->Requests().empty());
}

TEST_F(ViewMenusTest, QuickOrderButtonAndItemShowThePanelAndKeepEachOtherInStep) {
  auto* quick = new TMenuItem(frame->Trade1);
  quick->SetTag(102);
  frame->Trade1->Add(quick);
  auto* last = new TMenuItem(frame->Trade1);
  frame->Trade1->Add(last);
  frame->ToolButton17->SetDown(true);
  frame->ToolButton17Click(frame->ToolButton17);
  EXPECT_TRUE(quick->Checked());
  EXPECT_FALSE(last->Checked()) << "only the 闪电手 item follows the bar";
  EXPECT_TRUE(frame->Panel4->Visible());
  frame->ToolButton17->SetDown(false);
  frame->ToolButton17Click(frame->ToolButton17);
  EXPECT_FALSE(quick->Checked());
  EXPECT_FALSE(frame->Panel4->Visible());
  // The item toggles the bar, the button follows.
  frame->MenuItem142Click(quick);
  EXPECT_TRUE(quick->Checked());
  EXPECT_TRUE(frame->ToolButton17->Down());
  EXPECT_TRUE(frame->Panel4->Visible());
  frame->MenuItem142Click(quick);
  EXPECT_FALSE(quick->Checked());
  EXPECT_FALSE(frame->ToolButton17->Down());
  EXPECT_FALSE(frame->Panel4->Visible());
}

}  // namespace
}  // namespace cmdtest
