// The block, trading and alarm menus and the view tool buttons on a main window offscreen with
// a page of stand-in views: 自选板块 and the block items, 交易 from the trading settings, the
// alarm switch and windows, 走势图 / K线图, 放大 / 缩小 and 新闻.
#include "CommandsTestFixture.h"

#include "data/Messages.h"
#include "platform/desktop/FakeDesktop.h"
#include "platform/text/Text.h"
#include "shell/ViewState.h"
#include "shell/NavList.h"

#include <algorithm>

namespace cmdtest {
namespace {

using Activities = std::map<std::string, std::vector<std::string>>;

class BlockMenusTest : public CommandFrameTest {
 protected:
  void TearDown() override {
    // The triggered-alarm window has no owner: it would outlive the main window.
    frame->CloseAlarmWindows();
    CommandFrameTest::TearDown();
  }

  // A fresh page whose cells hold one view of each named kind, in this order (a cell is named
  // after its kind); the last cell is active. Kinds: report, trend, kline, f10, news, note, ranking.
  void Page(const std::vector<std::string>& kinds) {
    named.clear();
    frame->ReplacePageWindow(PAGE_OPEN_EMPTY);
    ProcessPendingMessages();
    page = frame->PageWindow();
    ASSERT_NE(page, nullptr);
    for (const std::string& kind : kinds) AddCell(kind, Attr(KindOf(kind), kSh600000()));
    page->SetActiveCell(named.back().second);
    ProcessPendingMessages();
    Clear();
  }
  static ViewKind KindOf(const std::string& name) {
    static const std::map<std::string, ViewKind> kinds = {
        {"report", VIEW_REPORT}, {"trend", VIEW_TREND}, {"kline", VIEW_KLINE},    {"f10", VIEW_F10},
        {"news", VIEW_NEWS},     {"note", VIEW_NOTE},   {"ranking", VIEW_INTESORT}};
    return kinds.at(name);
  }
  static std::vector<std::string> Captions(const TMenuItem* menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu->Count(); ++i) captions.push_back(menu->Items(i)->Caption());
    return captions;
  }
  static std::vector<int> Tags(const TMenuItem* menu) {
    std::vector<int> tags;
    for (int i = 0; i < menu->Count(); ++i) tags.push_back(menu->Items(i)->Tag());
    return tags;
  }
  // A user block with that name (a new block slot).
  static BlockRecord* UserBlock(const char* name) {
    BlockRecord* block = NewBlock();
    EXPECT_NE(block, nullptr);
    if (block != nullptr) std::snprintf(block->name, sizeof block->name, "%s", name);
    return block;
  }
  // A menu item standing for a block item of 板块 (its tag is the block).
  TMenuItem* BlockItem(std::uint16_t blockId) {
    auto* item = new TMenuItem(frame);
    item->SetTag(blockId);
    item->OnClick = [this](TObject* s) { frame->NClick(s); };
    return item;
  }
  TMenuItem* LastBlockMenuItem() {
    const int count = frame->BlockMenu1->Count();
    return count > 0 ? frame->BlockMenu1->Items(count - 1) : nullptr;
  }
  static void Press(TToolButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->OnClick) << "no handler";
    button->OnClick(button);
  }
};

// ---- 自选板块 -------------------------------------------------------------------------------------

TEST_F(BlockMenusTest, UserBlockSubmenuListsTheUserBlocksInSlotOrderOnce) {
  const BlockRecord* second = UserBlock("乙组");
  const BlockRecord* first = UserBlock("甲组");
  ASSERT_TRUE(second != nullptr && first != nullptr);
  const int before = frame->BlockMenu1->Count();
  frame->BuildUserBlockMenu();
  frame->BuildUserBlockMenu();
  // Rebuilding replaces the submenu rather than adding a second one.
  ASSERT_EQ(frame->BlockMenu1->Count(), before + 1);
  TMenuItem* user = LastBlockMenuItem();
  EXPECT_EQ(user->Caption(), "自选板块");
  EXPECT_EQ(Captions(user), (std::vector<std::string>{"乙组", "甲组"}));
  EXPECT_EQ(Tags(user), (std::vector<int>{second->id, first->id}));

  // Its items show their block in the page's quote list.
  Page({"report", "kline"});
  user->Items(1)->Click();
  EXPECT_EQ(Cell("report")->attr.currentBlock, first->id);
  EXPECT_EQ(page->activeCell, Cell("report"));
}

TEST_F(BlockMenusTest, UserBlockSubmenuGoesWhenNoUserBlockIsLeft) {
  BlockRecord* only = UserBlock("甲组");
  ASSERT_NE(only, nullptr);
  frame->BuildUserBlockMenu();
  const int with = frame->BlockMenu1->Count();
  ASSERT_EQ(LastBlockMenuItem()->Caption(), "自选板块");
  only->used = 0;
  frame->BuildUserBlockMenu();
  EXPECT_EQ(frame->BlockMenu1->Count(), with - 1);
  ASSERT_NE(LastBlockMenuItem(), nullptr);
  EXPECT_NE(LastBlockMenuItem()->Caption(), "自选板块");
}

// ---- Block items ----------------------------------------------------------------------------------

TEST_F(BlockMenusTest, BlockItemAddsItsTabToThePagesQuoteListAndActivatesIt) {
  Page({"report", "trend", "kline"});
  TMultiViewChild* list = Cell("report");
  const std::uint32_t tabs = list->attr.blockTabCount;
  ASSERT_LT(tabs, static_cast<std::uint32_t>(kMaxBlockTabs));
  ASSERT_NE(list->attr.currentBlock, 9u);
  BlockItem(9)->Click();
  EXPECT_EQ(page->activeCell, list);
  EXPECT_EQ(list->attr.blockTabCount, tabs + 1);
  EXPECT_EQ(list->attr.blockTabs[tabs], 9);
  EXPECT_EQ(list->attr.currentBlock, 9u);

  // A block the list already shows only has its tab selected.
  BlockItem(list->attr.blockTabs[0])->Click();
  EXPECT_EQ(list->attr.blockTabCount, tabs + 1);
  EXPECT_EQ(list->attr.currentBlock, list->attr.blockTabs[0]);
}

TEST_F(BlockMenusTest, BlockItemWithSixtyFourTabsExplainsAndChangesNothing) {
  Page({"report", "kline"});
  TMultiViewChild* list = Cell("report");
  list->attr.blockTabCount = kMaxBlockTabs;
  for (int t = 0; t < kMaxBlockTabs; ++t) list->attr.blockTabs[t] = static_cast<std::uint16_t>(t < 9 ? t : 100 + t);
  list->attr.currentBlock = 0;
  const VIEW_ATTR_12 before = list->attr;
  const std::size_t shown = boxes->Count();
  BlockItem(9)->Click();
  ASSERT_EQ(boxes->Count(), shown + 1);
  const MessageBoxRequest box = boxes->Shown().back();
  EXPECT_EQ(box.text, "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ");
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(std::memcmp(&list->attr, &before, sizeof before), 0);

  // A block among the 64 is still selected.
  BlockItem(5)->Click();
  EXPECT_EQ(boxes->Count(), shown + 1);
  EXPECT_EQ(list->attr.currentBlock, 5u);
}

TEST_F(BlockMenusTest, BlockItemWithoutAQuoteListTurnsTheActiveCellIntoOneShowingTheBlock) {
  for (const char* kind : {"trend", "kline", "f10", "news", "note", "ranking"}) {
    SCOPED_TRACE(kind);
    Page({"kline", kind});
    TMultiViewChild* cell = page->activeCell;
    PageNode* node = cell->node;
    BlockItem(9)->Click();
    TMultiViewChild* list = page->activeCell;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->node, node);
    EXPECT_EQ(list->attr.kind, VIEW_REPORT);
    ASSERT_GE(list->attr.blockTabCount, 1u);
    EXPECT_EQ(list->attr.blockTabs[list->attr.blockTabCount - 1], 9);
    EXPECT_EQ(list->attr.currentBlock, 9u);
    // Saved with the page, the view data says the same: the shown block, not the chart's.
    SaveViewState(list);
    ASSERT_NE(list->viewData, nullptr);
    EXPECT_EQ(list->viewData->blockTabCount, list->attr.blockTabCount);
    EXPECT_EQ(list->viewData->currentBlock, 9u);
    EXPECT_EQ(named.front().second->attr.kind, VIEW_KLINE);   // the other cell stays
  }
}

// ---- 交易 -----------------------------------------------------------------------------------------

TEST_F(BlockMenusTest, TradingMenuListsTheConfiguredProgramsThenTheOrderWizardAndTheSettings) {
  const std::string longName = [] {
    std::string name;
    for (int i = 0; i < 150; ++i) name += "交";   // 300 bytes: byte 259 is a lead byte
    return name;
  }();
  struct Case {
    const char* what;
    std::vector<const char*> names;   // Name0..Name3, null: absent
    std::vector<std::string> captions;
    std::vector<int> tags;
  };
  const std::vector<Case> cases = {
      {"none", {nullptr, nullptr, nullptr, nullptr}, {"条件单(&O)", "闪电手", "交易设置(&S)"}, {101, 102, 100}},
      {"second empty, third set", {nullptr, "", "模拟交易", nullptr}, {"模拟交易", "-", "条件单(&O)", "闪电手", "交易设置(&S)"},
       {3, 0, 101, 102, 100}},
      {"all four", {"甲", "乙", "丙", "丁"}, {"甲", "乙", "丙", "丁", "-", "条件单(&O)", "闪电手", "交易设置(&S)"},
       {1, 2, 3, 4, 0, 101, 102, 100}},
      {"long", {longName.c_str(), nullptr, nullptr, nullptr},
       {longName.substr(0, 258), "-", "条件单(&O)", "闪电手", "交易设置(&S)"}, {1, 0, 101, 102, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 4; ++i) {
      const std::string key = "Name" + std::to_string(i);
      ASSERT_TRUE(WritePrivateProfileStringA("CONSIGN", key.c_str(), c.names[static_cast<std::size_t>(i)],
                                             "..\\CFG\\TRADING.INI"));
    }
    profile::ClearCache();
    frame->ToolButton17->SetVisible(true);
    frame->BuildTradingMenu();
    frame->BuildTradingMenu();   // rebuilt, not appended to
    EXPECT_EQ(Captions(frame->Trade1), c.captions);
    EXPECT_EQ(Tags(frame->Trade1), c.tags);
    for (int i = 0; i < frame->Trade1->Count(); ++i) {
      const TMenuItem* item = frame->Trade1->Items(i);
      EXPECT_EQ(static_cast<bool>(item->OnClick), !item->IsLine()) << item->Caption();
    }
    EXPECT_FALSE(frame->ToolButton17->Visible());
  }
}

// ---- 行情预警 -------------------------------------------------------------------------------------

TEST_F(BlockMenusTest, AlarmSwitchToggles) {
  ASSERT_TRUE(frame->O1->Checked());
  frame->O1->Click();
  EXPECT_FALSE(frame->O1->Checked());
  frame->O1->Click();
  EXPECT_TRUE(frame->O1->Checked());
}

TEST_F(BlockMenusTest, AlarmWindowsAreMadeOnceAndRefilled) {
  ASSERT_EQ(Alartfm, nullptr);
  ASSERT_EQ(AlarmWin, nullptr);
  const std::size_t shown = boxes->Count();
  frame->S1->Click();
  ASSERT_NE(Alartfm, nullptr);
  StandInAlarmForm* list = AlarmFormStandIn();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Owner(), frame);
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(list->fills, 1);
  frame->S1->Click();
  EXPECT_EQ(Alartfm, list);
  EXPECT_EQ(list->fills, 2);

  frame->L1->Click();
  ASSERT_NE(AlarmWin, nullptr);
  StandInAlarmWindow* triggered = AlarmWindowStandIn();
  ASSERT_NE(triggered, nullptr);
  EXPECT_EQ(triggered->Owner(), nullptr);
  EXPECT_TRUE(triggered->Visible());
  EXPECT_EQ(triggered->fills, 0);   // a new window fills itself
  triggered->Hide();
  Press(frame->AlarmBtn);
  EXPECT_EQ(AlarmWin, triggered);
  EXPECT_EQ(triggered->fills, 1);
  EXPECT_TRUE(triggered->Visible());
  // The switch was on: nobody was asked.
  EXPECT_EQ(boxes->Count(), shown);

  frame->CloseAlarmWindows();
  EXPECT_EQ(Alartfm, nullptr);
  EXPECT_EQ(AlarmWin, nullptr);
  frame->CloseAlarmWindows();   // nothing left to close
}

// A later folder registers its own windows: the main window makes those; with none registered
// the commands show nothing, and the previous registration gives the stand-ins back.
class RegisteredAlarmForm final : public TAlartfm {
 public:
  using TAlartfm::TAlartfm;
  void FillAlarmGrid() override { ++fills; }
  int fills = 0;
};
class RegisteredAlarmWindow final : public TAlarmWin {
 public:
  using TAlarmWin::TAlarmWin;
  void FillTriggeredGrid() override { ++fills; }
  int fills = 0;
};

TEST_F(BlockMenusTest, AlarmWindowsComeFromTheRegisteredMakers) {
  AlarmMakers makers;
  makers.listForm = [](TComponent* owner) -> TAlartfm* { return new RegisteredAlarmForm(owner); };
  makers.triggeredWindow = [](TComponent* owner) -> TAlarmWin* { return new RegisteredAlarmWindow(owner); };
  const AlarmMakers previous = RegisterAlarmMakers(makers);
  frame->S1->Click();
  frame->L1->Click();
  auto* list = dynamic_cast<RegisteredAlarmForm*>(Alartfm);
  auto* triggered = dynamic_cast<RegisteredAlarmWindow*>(AlarmWin);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(triggered, nullptr);
  EXPECT_EQ(list->fills, 1);
  EXPECT_EQ(list->Owner(), frame);
  frame->CloseAlarmWindows();
  EXPECT_EQ(Alartfm, nullptr);

  RegisterAlarmMakers(AlarmMakers{});
  frame->S1->Click();
  frame->L1->Click();
  EXPECT_EQ(Alartfm, nullptr);
  EXPECT_EQ(AlarmWin, nullptr);

  RegisterAlarmMakers(previous);
  frame->S1->Click();
  EXPECT_NE(AlarmFormStandIn(), nullptr);
}

TEST_F(BlockMenusTest, AlarmWindowsAskToEnableTheSwitchAndOpenEitherWay) {
  struct Case {
    const char* how;
    int answer;
  };
  const std::vector<std::pair<std::string, std::function<void()>>> openers = {
      {"预警设置", [&] { frame->S1->Click(); }},
      {"预警列表", [&] { frame->L1->Click(); }},
      {"button", [&] { Press(frame->AlarmBtn); }},
  };
  for (const auto& [name, open] : openers) {
    for (const Case& c : {Case{"yes", IDYES}, Case{"no", IDNO}}) {
      SCOPED_TRACE(name + " " + c.how);
      frame->CloseAlarmWindows();
      frame->O1->SetChecked(false);
      boxes->Answer(c.answer);
      const std::size_t shown = boxes->Count();
      open();
      ASSERT_EQ(boxes->Count(), shown + 1);
      const MessageBoxRequest box = boxes->Shown().back();
      EXPECT_EQ(box.text, "预警功能已禁用。要启用吗?  ");
      EXPECT_EQ(box.caption, "确认");
      EXPECT_EQ(box.buttons, static_cast<UINT>(MB_YESNO));
      EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONQUESTION));
      EXPECT_TRUE(box.topMost);
      EXPECT_EQ(frame->O1->Checked(), c.answer == IDYES);
      const TForm* window = name == "预警设置" ? static_cast<TForm*>(Alartfm) : static_cast<TForm*>(AlarmWin);
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(window->Visible());
    }
  }
}

// ---- 走势图 / K线图 --------------------------------------------------------------------------------

TEST_F(BlockMenusTest, ChartButtonsTellTheLinkedChartOnlyFromTheirKindsOfView) {
  // Each page: the quote list, a linked trend and K-line, F10, news, notes and ranking.
  const std::vector<std::string> all = {"report", "trend", "kline", "f10", "news", "note", "ranking"};
  struct Row {
    const char* button;
    const char* active;
    bool acts;
  };
  const Row rows[] = {
      {"kline", "trend", true},   {"kline", "report", true}, {"kline", "f10", true},
      {"kline", "kline", false},  {"kline", "news", false},  {"kline", "note", false},
      {"kline", "ranking", false}, {"trend", "kline", true}, {"trend", "report", true},
      {"trend", "f10", true},     {"trend", "trend", false}, {"trend", "news", false},
      {"trend", "note", false},   {"trend", "ranking", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.button) + " on " + row.active);
    Page(all);
    Cell("trend")->linkFlag = true;
    Cell("kline")->linkFlag = true;
    Cell(row.active)->attr.instrument = kSh000001();
    Cell(row.active)->attr.currentBlock = 4;
    Activate(row.active);
    Press(std::string(row.button) == "kline" ? frame->KLineBtn : frame->TrendBtn);
    Activities expected;
    if (row.acts) expected[row.button] = {"N1 0:0 4"};
    EXPECT_EQ(Activity(), expected);
    EXPECT_EQ(page->activeCell, Cell(row.active));
  }
}

TEST_F(BlockMenusTest, KLineButtonFromAQuoteListPassesItsRowsAtTheCurrentRow) {
  Page({"kline", "report"});
  Cell("kline")->linkFlag = true;
  auto* list = dynamic_cast<TReport*>(Cell("report"));
  ASSERT_GE(list->RowCount(), 1);
  Activate("report");
  const int lists = navlist::LiveCount();
  Press(frame->KLineBtn);
  auto* chart = dynamic_cast<TDrawView*>(Cell("kline"));
  const SharedInstrumentList* passed = navlist::Resolve(chart->navListId);
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed->refCount, 1);
  ASSERT_EQ(static_cast<int>(passed->items.size()), list->RowCount());
  for (int r = 0; r < list->RowCount(); ++r) EXPECT_EQ(passed->items[static_cast<std::size_t>(r)], list->RowInstrument(r));
  EXPECT_EQ(chart->navPosition, list->CurrentRow() - 1);
  EXPECT_EQ(navlist::LiveCount(), lists + 1);
}

TEST_F(BlockMenusTest, ChartButtonWithoutALinkedChartTurnsTheActiveCellIntoOne) {
  for (const auto& [button, from, target] :
       {std::tuple{"kline", "trend", VIEW_KLINE}, std::tuple{"trend", "f10", VIEW_TREND},
        std::tuple{"kline", "report", VIEW_KLINE}}) {
    SCOPED_TRACE(std::string(button) + " from " + from);
    Page({"news", from});   // charts here are not linked
    Cell(from)->attr.instrument = kSz399001();
    PageNode* node = Cell(from)->node;
    Press(std::string(button) == "kline" ? frame->KLineBtn : frame->TrendBtn);
    TMultiViewChild* now = page->activeCell;
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->node, node);
    EXPECT_EQ(now->attr.kind, target);
    EXPECT_EQ(now->attr.instrument, kSz399001());
    // The replaced view went into the cell's history.
    ASSERT_NE(now->history, nullptr);
    ASSERT_GE(now->history->GetSize(), 1);
    EXPECT_EQ((*now->history)[now->history->GetSize() - 1].kind, KindOf(from));
  }
}

TEST_F(BlockMenusTest, ChartButtonRestoresTheLinkedChartWhenAnotherCellIsZoomed) {
  Page({"kline", "trend"});
  Cell("kline")->linkFlag = true;
  page->ZoomCell(Cell("trend"), true);
  ProcessPendingMessages();
  Posted(page->Handle(), MsgCellZoom);
  Press(frame->KLineBtn);
  const std::vector<MSG> zooms = Posted(page->Handle(), MsgCellZoom);
  ASSERT_EQ(zooms.size(), 1u);
  EXPECT_EQ(zooms[0].wParam, 0u);
  EXPECT_EQ(zooms[0].lParam, reinterpret_cast<LPARAM>(Cell("kline")));
}

// ---- 放大 / 缩小 ---------------------------------------------------------------------------------

TEST_F(BlockMenusTest, ZoomButtonsGiveTheTrendViewAWholeKeyStrokeOfItsOwn) {
  ScopedFakeDesktop desktop;
  Page({"report", "trend"});
  std::vector<std::string> keys;
  TMultiViewChild* trend = Cell("trend");
  trend->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back("down " + std::to_string(key)); };
  trend->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { keys.push_back("up " + std::to_string(key)); };
  Press(frame->ZoomInBtn);
  Press(frame->ZoomOutBtn);
  EXPECT_EQ(keys, (std::vector<std::string>{"down 38", "up 38", "down 40", "up 40"}));
  // Nothing synthesised: no key is left down and no other window saw a key.
  EXPECT_EQ(GetKeyState(VK_UP) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_DOWN) & 0x8000, 0);
  EXPECT_TRUE(desktop->LogLines().empty());
  // The trend view is not told to change its font.
  EXPECT_EQ(Activity(), Activities{});
}

// (The ranking has no sizes to step: it says so, as the command sweep shows.)
TEST_F(BlockMenusTest, ZoomButtonsStepTheFontOfOtherViews) {
  for (const char* kind : {"report", "kline", "f10", "news", "note"}) {
    SCOPED_TRACE(kind);
    Page({"trend", kind});
    Press(frame->ZoomInBtn);
    Press(frame->ZoomOutBtn);
    const std::vector<std::string> seen = Activity()[kind];
    // Charts record the step as their key zoom; the others only the notification.
    std::vector<std::string> notified;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(notified),
                 [](const std::string& line) { return line.rfind("N15 ", 0) == 0; });
    EXPECT_EQ(notified, (std::vector<std::string>{"N15 0:0 1", "N15 0:0 -1"}));
  }
}

TEST_F(BlockMenusTest, ViewButtonsWithoutAnActiveCellDoNothing) {
  Page({"trend"});
  TMultiViewChild* trend = page->activeCell;
  page->activeCell = nullptr;
  trend->OnKeyDown = [](TObject*, WORD&, TShiftState) { ADD_FAILURE() << "key delivered"; };
  for (TToolButton* button : {frame->TrendBtn, frame->KLineBtn, frame->ZoomInBtn, frame->ZoomOutBtn}) Press(button);
  page->activeCell = trend;
  EXPECT_EQ(Activity(), Activities{});
  EXPECT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(Cell("trend")->attr.kind, VIEW_TREND);
}

// ---- 新闻 ---------------------------------------------------------------------------------------

TEST_F(BlockMenusTest, NewsButtonRunsTheNewsCommand) {
  Page({"news", "kline"});
  Press(frame->NewsBtn);
  EXPECT_EQ(page->activeCell, Cell("news"));
  const Activities activity = Activity();
  ASSERT_EQ(activity.count("news"), 1u);
  EXPECT_NE(std::find(activity.at("news").begin(), activity.at("news").end(), "N8Click"), activity.at("news").end());
}

// ---- Chart-only tool groups ---------------------------------------------------------------------

TEST_F(BlockMenusTest, ToolGroupsShowAndHideTheirOwnControlsOnly) {
  // What each group covers: 0 the line tool and 分析, 2 the 14 cycle buttons, 3 板块.
  auto state = [&] {
    std::vector<bool> shown = {frame->LineBtn->Visible(), frame->MenuItem117->Visible(), frame->BlockMenu1->Visible()};
    for (TToolButton* button : frame->Cycle) shown.push_back(button->Visible());
    return shown;
  };
  auto expected = [](bool line, bool cycles, bool blocks) {
    std::vector<bool> shown = {line, line, blocks};
    shown.insert(shown.end(), 14, cycles);
    return shown;
  };
  for (int group : {0, 2, 3}) frame->SetToolGroupVisible(group, false);
  ASSERT_EQ(state(), expected(false, false, false));
  for (int group : {-1, 1, 4, 99}) frame->SetToolGroupVisible(group, true);
  EXPECT_EQ(state(), expected(false, false, false));
  frame->SetToolGroupVisible(0, true);
  EXPECT_EQ(state(), expected(true, false, false));
  frame->SetToolGroupVisible(2, true);
  EXPECT_EQ(state(), expected(true, true, false));
  frame->SetToolGroupVisible(3, true);
  EXPECT_EQ(state(), expected(true, true, true));
  frame->SetToolGroupVisible(0, false);
  EXPECT_EQ(state(), expected(false, true, true));
}

}  // namespace
}  // namespace cmdtest
