// The K-line chart's context menu and its view commands on the chart base's small market: the
// menu tree as it opens (built from an indicator manager of 3 groups and 40 definitions), the
// pane count, weight, overlay-coordinate, axis, side panel and indicator deletion commands, the
// instruments the chart asks quotes for, and the instrument picker behind 商品叠加 and 套利分析.
#include "chart/KLineFixture.h"
#include "chart/KLineServerFixture.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/Selstock.h"
#include "chart/Techfm.h"
#include "core/EArray.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/StkPtr.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "platform/forms/ToolBar.h"
#include "shell/Commands.h"
#include "shell/FakeShellHost.h"
#include "shell/IndexManagerCatalog.h"
#include "shell/IndicatorCatalog.h"
#include "shell/MainFrame.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpradiobutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using klinetest::KLineFixture;
using zuvo::chart::COverlappedStock;
using zuvo::chart::TTechFormView;
using zuvo::platform::ScopedScriptedMenus;
using zuvo::platform::ScopedScriptedModalRunner;

namespace {

constexpr int kMenuBars = 60;
constexpr int kMenuWidth = 800;
constexpr int kMenuHeight = 600;

// 60 characters of two bytes: the 111-byte cut falls inside the 56th.
std::string LongDescription() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "指";
  return text;
}

class MenusTest : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    // With the fixture's group "g" (K, VOL, MA, MACD, KDJ): 3 groups, 40 definitions.
    auto* trend = new CZvIndexGroup("趋势");
    for (int i = 0; i < 20; ++i) {
      const std::string name = i == 0 ? "DMA" : "TR" + std::to_string(i);
      CZvIndex* index = Definition(name.c_str());
      if (i == 0) std::snprintf(index->description, sizeof index->description, "%s", LongDescription().c_str());
      if (i == 1) std::snprintf(index->description, sizeof index->description, "%s", "平行线差");
      trend->AddIndex(index);
    }
    IndexManager()->AddGroup(trend);
    auto* oscillators = new CZvIndexGroup("摆动");
    for (int i = 0; i < 15; ++i) {
      const std::string name = i == 0 ? "RSI" : i == 1 ? "AMOUNT" : "OS" + std::to_string(i);
      oscillators->AddIndex(Definition(name.c_str()));
    }
    IndexManager()->AddGroup(oscillators);
    previousCatalog = SetIndicatorCatalog(&IndexManagerCatalog());
    WriteBars("day", "600000.day", klinetest::DailyBars(kMenuBars));
    WriteBars("day", "600001.day", klinetest::DailyBars(kMenuBars, 2024, 3, 1, 900));
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  }
  void TearDown() override {
    SetIndicatorCatalog(previousCatalog);
    SetShellHost(&host);
    KLineFixture::TearDown();
  }

  TTechFormView* Chart(std::vector<const char*> panes = {"K", "VOL", "MACD"}) {
    return MakeKLine(Sh(0), klinetest::PageRecord(panes), 8, 0, kMenuWidth, kMenuHeight, 0);
  }

  // Opens the chart's context menu as a right click does and cancels it: the tree is then as
  // the user saw it.
  void OpenMenu(TTechFormView* view) {
    menus->Cancel();
    view->PopupMenu1->Popup(10, 10);
  }

  static TMenuItem* Item(TTechFormView* view, const char* name) { return view->PopupMenu1->Items()->Find(name); }

  // A placed segment in `pane`.
  static bool AddLine(TTechFormView* view, int pane) { return klinetest::PlaceSegment(view, pane, 10, 10) != nullptr; }

  static std::vector<std::string> PaneNames(const TTechFormView* view) {
    std::vector<std::string> names;
    for (int p = 0; p < view->paneCount; ++p) names.push_back(view->panes[p] != nullptr ? view->panes[p]->name : "");
    return names;
  }

  IIndicatorCatalog* previousCatalog = nullptr;
  ScopedScriptedMenus menus;
  ScopedScriptedModalRunner runner;
};

// ---- The menu tree ----------------------------------------------------------------------------

TEST_F(MenusTest, TheMenuCarriesTheChartsItemsWithTheirCaptionsTagsAndGroups) {
  TTechFormView* view = Chart();
  OpenMenu(view);
  struct Row {
    const char* name;
    const char* parent;   // null: the top level
    const char* caption;
    int tag;
    int group;            // radio group, 0 for a plain item
    bool visible;
  };
  const Row rows[] = {
      {"N29", nullptr, "商品叠加      CTRL+O", 0, 0, true},
      {"D1", nullptr, "叠加坐标(&D)", 0, 0, false},
      {"R1", "D1", "相对坐标(&R)", 0, 5, true},
      {"R2", "D1", "绝对坐标(&A)", 1, 5, true},
      {"N20", nullptr, "套利分析      CTRL+A", 0, 0, true},
      {"NLine", nullptr, "画线工具      ALT+F12", 0, 0, true},
      {"Nanaly", nullptr, "技术分析(&R)", 0, 0, true},
      {"C1", "Nanaly", "主图坐标(&C)", 0, 0, true},
      {"V1", "C1", "数值坐标(&V)", 0, 4, true},
      {"P1", "C1", "百分比坐标(&P)", 1, 4, true},
      {"L1", "C1", "对数坐标(&L)", 2, 4, false},
      {"N36", "Nanaly", "坐标反转(&E)", 0, 0, true},
      {"N37", "N36", "启用          CTRL+R", 0, 0, true},
      {"N39", "N36", "反转副图(&S)", 0, 0, true},
      {"EraseIdx", "Nanaly", "删除指标(&D)", 0, 0, false},
      {"N3", "Nanaly", "指标参数(&P)", 0, 0, true},
      {"R3", "Nanaly", "参考线(&R)", 0, 0, true},
      {"N30", "Nanaly", "指标管理      CTRL+F", 0, 0, true},
      {"N1", nullptr, "变换周期(&C)", 0, 0, true},
      {"N12", "N1", "日线        6", 8, 2, true},
      {"N13", "N1", "周线        7", 9, 2, true},
      {"N14", "N1", "月线        8", 10, 2, true},
      {"N17", "N1", "季线        9", 11, 2, true},
      {"N21", "N1", "任意天      D", 12, 2, true},
      {"N16", "N1", "1分钟       1", 1, 2, true},
      {"N31", "N1", "3分钟", 2, 2, true},
      {"N51", "N1", "5分钟       2", 4, 2, true},
      {"N151", "N1", "15分钟      3", 5, 2, true},
      {"N301", "N1", "30分钟      4", 6, 2, true},
      {"N601", "N1", "60分钟      5", 7, 2, true},
      {"N1201", "N1", "120分钟", 13, 2, true},
      {"N2401", "N1", "240分钟", 14, 2, true},
      {"N22", "N1", "任意分      M", 3, 2, true},
      {"NWeight", nullptr, "除权状态(&W)", 0, 0, true},
      {"N25", "NWeight", "不除权(&R)", 0, 3, true},
      {"N27", "NWeight", "前复权      CTRL+V", 1, 3, true},
      {"N28", "NWeight", "后复权      CTRL+B", 2, 3, true},
      {"N6", nullptr, "视图组合(&N)", 0, 0, true},
      {"N7", "N6", "一图组合(&1)", 1, 1, true},
      {"N10", "N6", "四图组合(&4)", 4, 1, true},
      {"N18", "N6", "五图组合(&5)", 5, 1, true},
      {"N19", "N6", "六图组合(&6)", 6, 1, true},
      {"Keckfm", "Changeform", nullptr, 0, 0, false},
      {"Barfm", "Changeform", nullptr, 0, 0, false},
      {"prt", nullptr, "打印(&P)", 0, 0, true},
  };
  // The captions as the default hot keys write them (key texts as the hot-key table spells them).
  HotKeyRecord saved[kHotKeyTableSize];
  std::copy(std::begin(HotKeyTable), std::end(HotKeyTable), saved);
  LoadHotKeys();
  view->ViewUpdateHotKeys();
  std::copy(std::begin(saved), std::end(saved), HotKeyTable);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMenuItem* item = Item(view, row.name);
    ASSERT_NE(item, nullptr);
    TMenuItem* parent = row.parent != nullptr ? Item(view, row.parent) : view->PopupMenu1->Items();
    EXPECT_EQ(item->Parent(), parent);
    if (row.caption != nullptr) { EXPECT_EQ(item->Caption(), row.caption); }
    EXPECT_EQ(item->Tag(), row.tag);
    EXPECT_EQ(item->RadioItem(), row.group != 0);
    if (row.group != 0) { EXPECT_EQ(item->GroupIndex(), row.group); }
    EXPECT_EQ(item->Visible(), row.visible);
  }
  EXPECT_TRUE(view->N3->Enabled());
  EXPECT_EQ(view->adjustItems[0], Item(view, "N25"));
  EXPECT_EQ(view->periodMenu, Item(view, "N1"));
  EXPECT_TRUE(view->periodItems[8]->Checked()) << "the chart's period";
  EXPECT_TRUE(view->N9->Checked()) << "three panes";
  EXPECT_TRUE(view->V1->Checked());

  // 技术分析: its own items, a separator, then one item per group of the manager, in order.
  TMenuItem* analysis = view->Nanaly;
  std::vector<std::string> names;
  for (int i = 0; i < analysis->Count(); ++i) names.push_back(analysis->Items(i)->IsLine() ? "-" : analysis->Items(i)->Name());
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7),
            (std::vector<std::string>{"C1", "N36", "EraseIdx", "N3", "R3", "N30", "-"}));
  const std::vector<std::pair<std::string, int>> groups = {{"g", 5}, {"趋势", 20}, {"摆动", 15}};
  for (int g = 0; g < 3; ++g) {
    TMenuItem* group = analysis->Items(7 + g);
    EXPECT_EQ(group->Caption(), groups[g].first);
    EXPECT_EQ(group->Count(), groups[g].second);
  }
  TMenuItem* trend = analysis->Items(8);
  // Names padded to 16; descriptions cut at 111 bytes on a character boundary.
  EXPECT_EQ(trend->Items(0)->Caption(), "DMA             " + LongDescription().substr(0, 110));
  EXPECT_EQ(trend->Items(1)->Caption(), "TR1             平行线差");
  EXPECT_EQ(analysis->Items(7)->Items(0)->Caption(), "K               ");

  // Opening it again builds the groups again rather than adding to them.
  OpenMenu(view);
  EXPECT_EQ(view->Nanaly->Count(), 10);
}

TEST_F(MenusTest, WhatTheMenuShowsFollowsTheModeTheOverlaysAndTheSelection) {
  struct Case {
    const char* name;
    bool barTable;
    int overlays;        // 0 none, 1 relative overlays, 2 absolute overlays, 3 arbitrage
    int selectedPane;    // -1 none; 10 pane 0's chained MA
    bool analysis;
    bool axisItems;      // D1
    bool relativeChecked;
    bool percentShown;
    bool erase;
  };
  const Case cases[] = {
      {"plain chart", false, 0, -1, true, false, false, true, false},
      {"bar table", true, 0, -1, false, false, false, true, false},
      {"relative overlays", false, 1, -1, true, true, true, true, false},
      {"absolute overlays", false, 2, -1, true, true, false, true, false},
      {"arbitrage", false, 3, -1, true, false, false, false, false},
      {"sub pane selected", false, 0, 2, true, false, false, true, true},
      {"main indicator selected", false, 0, 0, true, false, false, true, false},
      {"indicator over the main pane selected", false, 0, 10, true, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechFormView* view = Chart({"K", "VOL", "MACD"});
    ASSERT_NE(view->panes[0]->next, nullptr) << "MA over K";
    if (c.barTable) view->ShowBarTable(true);
    if (c.overlays == 1 || c.overlays == 2) {
      for (STKPTR other : {Sh(1), Sh(2)}) {
        COverlappedStock* record = klinetest::AppendOverlay(view, other, new CZvIndex());
        record->flag = c.overlays == 1 ? 1 : 0;
      }
    } else if (c.overlays == 3) {
      klinetest::AppendOverlay(view, Sh(1))->flag = zuvo::chart::kArbitrageBoth;
    }
    if (c.selectedPane == 10) {
      view->panes[0]->next->selected = 1;
    } else if (c.selectedPane >= 0) {
      view->panes[c.selectedPane]->selected = 1;
    }
    OpenMenu(view);
    EXPECT_EQ(view->Nanaly->Visible(), c.analysis);
    EXPECT_EQ(view->N6->Visible(), c.analysis);
    EXPECT_EQ(view->D1->Visible(), c.axisItems);
    if (c.axisItems) {
      EXPECT_EQ(view->R1->Checked(), c.relativeChecked);
      EXPECT_EQ(view->R2->Checked(), !c.relativeChecked);
    }
    EXPECT_EQ(view->P1->Visible(), c.percentShown);
    EXPECT_EQ(view->EraseIdx->Visible(), c.erase);
    if (c.barTable) view->ShowBarTable(false);
  }
}

TEST_F(MenusTest, AnIndicatorItemAttachesItsIndicatorToTheSelectedPane) {
  TTechFormView* view = Chart({"K", "VOL", "MACD"});
  ASSERT_EQ(view->selectedSubPane, 2);
  menus->Choose("Nanaly/摆动/RSI");
  view->PopupMenu1->Popup(10, 10);
  EXPECT_TRUE(menus->Misses().empty());
  EXPECT_STREQ(view->panes[2]->name, "RSI");

  // A definition deleted while the menu was open attaches nothing.
  OpenMenu(view);
  TMenuItem* entry = view->Nanaly->Items(9)->Items(2);
  ASSERT_EQ(entry->Caption().substr(0, 3), "OS2");
  CZvIndexGroup* group = IndexManager()->groups->next->next;
  CZvIndex* removed = group->indexes->next->next;
  group->indexes->next->next = removed->next;
  removed->next = nullptr;
  --group->count;
  delete removed;
  entry->Click();
  EXPECT_STREQ(view->panes[2]->name, "RSI");
}

// ---- Pane count -------------------------------------------------------------------------------

TEST_F(MenusTest, PaneCountAddsDefaultPanesOrDropsPanesWithTheirLinesAndResetsTheRatios) {
  struct Case {
    const char* name;
    std::vector<const char*> panes;
    int tag;
    std::vector<std::string> expected;
    std::vector<double> ratios;
    int selected;
  };
  const Case cases[] = {
      {"3 to 5", {"K", "VOL", "MACD"}, 5, {"K", "VOL", "MACD", "AMOUNT", "RSI"}, {0.44, 0.14, 0.14, 0.14, 0.14}, 2},
      {"1 to 6", {"K"}, 6, {"K", "VOL", "MACD", "AMOUNT", "RSI", "DMA"}, {0.4, 0.12, 0.12, 0.12, 0.12, 0.12}, 5},
      {"4 to 2", {"K", "VOL", "MACD", "KDJ"}, 2, {"K", "VOL"}, {0.7, 0.3}, 1},
      {"3 to 1", {"K", "VOL", "MACD"}, 1, {"K"}, {1.0}, 0},
      {"3 to 3", {"K", "KDJ", "VOL"}, 3, {"K", "KDJ", "VOL"}, {0.6, 0.16, 0.24}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(install.user() / "linerec.dat");
    TTechFormView* view = Chart(c.panes);
    ASSERT_EQ(view->barCount, static_cast<std::uint32_t>(kMenuBars));
    ASSERT_EQ(view->lineHost.lineCount, 0);
    const int before = view->paneCount;
    // A line in every pane; the user dragged the first border.
    for (int p = 0; p < before; ++p) ASSERT_TRUE(AddLine(view, p));
    view->paneRatios[0] = 0.3;
    TMenuItem* counts[kMaxPanes] = {view->N7, view->N8, view->N9, view->N10, view->N18, view->N19};
    counts[c.tag - 1]->Click();

    EXPECT_EQ(PaneNames(view), c.expected);
    EXPECT_EQ(view->paneCount, c.tag);
    EXPECT_EQ(view->attr.paneCount, static_cast<std::uint32_t>(c.tag));
    for (int p = 0; p < kMaxPanes; ++p) {
      EXPECT_EQ(std::string(view->attr.paneIndicators[p]), p < c.tag ? c.expected[p] : "") << p;
      if (p >= c.tag) { EXPECT_EQ(view->panes[p], nullptr) << p; }
      EXPECT_EQ(counts[p]->Checked(), p == c.tag - 1) << p;
    }
    for (int p = before; p < c.tag; ++p)
      EXPECT_EQ(view->panes[p]->calculatedBarCount, view->barCount) << "new pane " << p << " calculated";
    EXPECT_EQ(view->selectedSubPane, c.selected);
    // Heights from the default ratios between the title and time strips, full chart width.
    const RECT& chart = view->chartRect;
    const double shared = chart.bottom - chart.top - 18 - 16;
    int top = chart.top + 18;
    for (int p = 0; p < c.tag; ++p) {
      EXPECT_DOUBLE_EQ(view->paneRatios[p], c.ratios[static_cast<std::size_t>(p)]) << p;
      const int bottom = p == c.tag - 1 ? chart.bottom - 16 : static_cast<int>(shared * c.ratios[static_cast<std::size_t>(p)] + top);
      EXPECT_EQ(view->paneRects[p].top, top) << p;
      EXPECT_EQ(view->paneRects[p].bottom, bottom) << p;
      EXPECT_EQ(view->paneRects[p].left, chart.left);
      EXPECT_EQ(view->paneRects[p].right, chart.right);
      top = bottom;
    }
    // The dropped panes' lines are gone, also from the file a new chart of the instrument loads.
    const int kept = std::min(before, c.tag);
    EXPECT_EQ(view->lineHost.lineCount, kept);
    if (c.tag < before) {
      TTechFormView* again = Chart(c.panes);
      EXPECT_EQ(again->lineHost.lineCount, kept);
    }
  }
}

TEST_F(MenusTest, PaneCountDuringArbitrageKeepsTheArbitrageAndCalculatesTheNewPanes) {
  TTechFormView* view = Chart({"K", "VOL"});
  view->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageDifference, true);
  ASSERT_TRUE(view->InArbitrage());
  view->N10->Click();
  EXPECT_TRUE(view->InArbitrage());
  EXPECT_STREQ(view->panes[0]->name, zuvo::chart::kArbitrageIndicatorName);
  EXPECT_EQ(PaneNames(view), (std::vector<std::string>{zuvo::chart::kArbitrageIndicatorName, "VOL", "MACD", "AMOUNT"}));
  EXPECT_EQ(view->panes[3]->calculatedBarCount, view->barCount);
  view->N7->Click();
  EXPECT_TRUE(view->InArbitrage());
  EXPECT_EQ(view->paneCount, 1);
  EXPECT_EQ(view->overlayList->instrument, Sh(1));
}

// ---- Weight mode, overlay coordinates, axis kind ----------------------------------------------

TEST_F(MenusTest, WeightModeReloadsOnlyWhenItChanges) {
  struct Case {
    const char* name;
    int from;
    int to;
    bool reloads;
  };
  const Case cases[] = {
      {"none again", 0, 0, false}, {"forward", 0, 1, true}, {"forward again", 1, 1, false}, {"backward to none", 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechFormView* view = Chart({"K", "VOL"});
    view->adjustItems[c.from]->SetChecked(true);
    const int recalcs = view->recalcCount;
    const int paints = view->paintCount;
    view->adjustItems[c.to]->Click();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(view->adjustItems[i]->Checked(), i == c.to);
    EXPECT_EQ(view->recalcCount > recalcs, c.reloads);
    EXPECT_EQ(view->paintCount > paints, c.reloads);
  }
}

TEST_F(MenusTest, OverlayCoordinatesSwitchOnlyToTheOtherKind) {
  struct Case {
    const char* name;
    int records;         // overlays; -1 arbitrage
    std::uint8_t flag;   // the head's flag
    int tag;             // 0 relative, 1 absolute
    std::uint8_t after;
  };
  const Case cases[] = {
      {"relative to absolute", 2, 1, 1, 0}, {"absolute when absolute", 2, 0, 1, 0}, {"absolute to relative", 2, 0, 0, 1},
      {"relative when relative", 1, 1, 0, 1}, {"arbitrage keeps its mode", -1, 1, 1, 1}, {"no overlays", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechFormView* view = Chart({"K", "VOL"});
    if (c.records < 0) klinetest::AppendOverlay(view, Sh(1))->flag = c.flag;
    for (int i = 0; i < c.records; ++i) klinetest::AppendOverlay(view, Sh(1 + i), new CZvIndex())->flag = c.flag;
    view->overlayRelativeAxis = c.flag != 0;
    const int paints = view->paintCount;
    view->R1Click(c.tag == 0 ? view->R1 : view->R2);
    for (COverlappedStock* r = view->overlayList; r != nullptr; r = r->next) EXPECT_EQ(r->flag, c.after);
    const bool changed = c.records > 0 && c.flag != c.after;
    EXPECT_EQ(view->paintCount > paints, changed);
    if (c.records > 0) { EXPECT_EQ(view->overlayRelativeAxis, c.after != 0); }
  }
}

TEST_F(MenusTest, AxisKindChecksItsItemAndRepaints) {
  TTechFormView* view = Chart({"K", "VOL"});
  struct Case {
    TMenuItem* item;
    int kind;
    TMenuItem* checked;
  };
  const Case cases[] = {{view->P1, 1, view->P1}, {view->L1, 2, view->L1}, {nullptr, 0, view->V1}, {view->P1, 1, view->P1},
                        {view->V1, 0, view->V1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int paints = view->paintCount;
    view->V1Click(c.item);
    EXPECT_EQ(view->mainAxisKind, c.kind);
    EXPECT_TRUE(c.checked->Checked());
    for (TMenuItem* other : {view->V1, view->P1, view->L1})
      if (other != c.checked) { EXPECT_FALSE(other->Checked()); }
    EXPECT_GT(view->paintCount, paints);
  }
  // Arbitrage draws in value coordinates.
  view->V1Click(view->P1);
  view->StartArbitrage(Sh(1), 3, zuvo::chart::kArbitrageDifference, true);
  EXPECT_EQ(view->mainAxisKind, 0);
  EXPECT_TRUE(view->V1->Checked());
  // Without a main window the line tool command does nothing.
  const bool line = view->NLine->Checked();
  view->NLine->Click();
  EXPECT_EQ(view->NLine->Checked(), line);
}

// ---- Side panel and indicator deletion --------------------------------------------------------

TEST_F(MenusTest, InformationWindowLaysTheChartOutBesideThePanel) {
  TTechFormView* view = Chart({"K", "VOL"});
  ASSERT_FALSE(view->Panel1->Visible());
  ASSERT_EQ(view->chartRect.right, kMenuWidth);
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    view->N5->Click();
    EXPECT_EQ(view->Panel1->Visible(), shown);
    const int right = shown ? kMenuWidth - view->Panel1->Width() : kMenuWidth;
    EXPECT_EQ(view->chartRect.right, right);
    for (int p = 0; p < view->paneCount; ++p) EXPECT_EQ(view->paneRects[p].right, right) << p;
    EXPECT_TRUE(view->HasBackBuffer());
    EXPECT_EQ(view->Panel2->Left(), view->chartRect.left + 1);
  }
}

TEST_F(MenusTest, DeleteIndicatorRunsTheDeleteKeyOnTheChartsWindow) {
  TTechFormView* view = Chart({"K", "VOL"});
  ASSERT_NE(view->panes[0]->next, nullptr);
  ASSERT_STREQ(view->panes[0]->next->name, "MA");
  view->panes[0]->next->selected = 1;
  OpenMenu(view);
  ASSERT_TRUE(view->EraseIdx->Visible());
  view->EraseIdx->Click();
  EXPECT_NE(view->panes[0]->next, nullptr) << "posted, not run at once";
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(view->panes[0]->next, nullptr);
}

// ---- Instruments for quotes -------------------------------------------------------------------

TEST_F(MenusTest, CollectsTheInstrumentAndItsOverlaysTheUserMaySeeOnce) {
  shelltest::MarketRightsHost rights;
  SetShellHost(&rights);
  TTechFormView* view = Chart({"K", "VOL"});
  klinetest::AppendOverlay(view, Sh(1), new CZvIndex());
  klinetest::AppendOverlay(view, Shf(0), new CZvIndex());
  struct Case {
    const char* name;
    std::set<int> granted;
    std::vector<STKPTR> given;
    std::vector<STKPTR> expected;
  };
  const std::vector<Case> cases = {
      {"every right", {kSh, kShf}, {}, {Sh(0), Sh(1), Shf(0)}},
      {"no futures right", {kSh}, {}, {Sh(0), Sh(1)}},
      {"no rights", {}, {Hk(0)}, {Hk(0)}},
      {"already held", {kSh, kShf}, {Sh(1), Sh(0)}, {Sh(1), Sh(0), Shf(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rights.granted = c.granted;
    EArray<STKMS> keys;
    for (STKPTR given : c.given) keys.Add(StkPtrToStkms(given));
    view->ViewCollectInstruments(keys);
    ASSERT_EQ(keys.GetSize(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < keys.GetSize(); ++i) EXPECT_TRUE(keys[i] == StkPtrToStkms(c.expected[static_cast<std::size_t>(i)])) << i;
  }
}

// ---- The picker -------------------------------------------------------------------------------

TEST_F(MenusTest, ThePickerFeedsOverlaysAndArbitrageAndIsForgottenOnEveryWayOut) {
  TTechFormView* view = Chart({"K", "VOL"});
  // Each script checks the picker runs as the shell's open picker, for the chart's market.
  auto pick = [this](int mode, std::function<void(TSelStockDlg&)> answer) {
    runner->Add("TSelStockDlg", [mode, answer](TForm& form) {
      auto& picker = static_cast<TSelStockDlg&>(form);
      EXPECT_EQ(SelStockDlg, &picker);
      EXPECT_EQ(picker.Mode(), mode);
      answer(picker);
    });
  };

  // Cancelled: nothing.
  pick(TSelStockDlg::kModeOverlay, [](TSelStockDlg& p) { p.Button2->Click(); });
  view->N29Click(nullptr);
  EXPECT_EQ(view->overlayList, nullptr);
  EXPECT_EQ(SelStockDlg, nullptr);

  // OK without an instrument (a market of none) is a cancel.
  pick(TSelStockDlg::kModeOverlay, [](TSelStockDlg& p) {
    p.chosen = STKPTR(255, 255, kNoInstrument);
    p.Button1->Click();
  });
  view->N29Click(nullptr);
  EXPECT_EQ(view->overlayList, nullptr);
  EXPECT_EQ(SelStockDlg, nullptr);

  // 商品叠加 in absolute coordinates.
  pick(TSelStockDlg::kModeOverlay, [this](TSelStockDlg& p) {
    p.chosen = Sh(1);
    p.RadioButton1->SetChecked(true);
    p.RadioButton2->SetChecked(false);
    p.Button1->Click();
  });
  view->N29->Click();
  ASSERT_NE(view->overlayList, nullptr);
  EXPECT_EQ(view->overlayList->instrument, Sh(1));
  EXPECT_EQ(view->overlayList->flag, 0);
  EXPECT_FALSE(view->overlayRelativeAxis);
  EXPECT_NE(view->overlayList->indicator, nullptr);
  EXPECT_EQ(SelStockDlg, nullptr);

  // 套利分析: 开盘价, 差价及比价.
  pick(TSelStockDlg::kModeArbitrage, [this](TSelStockDlg& p) {
    p.chosen = Sh(1);
    p.RadioButton8->SetChecked(true);
    p.RadioButton7->SetChecked(false);
    p.XPRadioButton1->SetChecked(true);
    p.RadioButton3->SetChecked(false);
    p.Button1->Click();
  });
  view->N20->Click();
  ASSERT_TRUE(view->InArbitrage());
  EXPECT_EQ(view->overlayList->instrument, Sh(1));
  EXPECT_EQ(view->overlayList->dataItem, 0);
  EXPECT_EQ(view->overlayList->flag, zuvo::chart::kArbitrageBoth);
  EXPECT_EQ(SelStockDlg, nullptr);

  // The defaults: 收盘价, 差价.
  pick(TSelStockDlg::kModeArbitrage, [this](TSelStockDlg& p) {
    p.chosen = Sh(1);
    p.Button1->Click();
  });
  view->N20Click(nullptr);
  EXPECT_EQ(view->overlayList->dataItem, 3);
  EXPECT_EQ(view->overlayList->flag, zuvo::chart::kArbitrageDifference);

  // A script that fails mid-run still leaves no open picker behind.
  runner->Add("TSelStockDlg", [](TForm&) { throw std::runtime_error("fault"); });
  EXPECT_THROW(view->N20Click(nullptr), std::runtime_error);
  EXPECT_EQ(SelStockDlg, nullptr);
  EXPECT_TRUE(view->InArbitrage());
}

// ---- Against the quote server ----------------------------------------------------------------

class MenusEndToEnd : public klinetest::KLineServerTest {
 protected:
  MenusEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
  ScopedScriptedMenus menus;
};

// 商品叠加 from the main window's menu: the trader picks the second instrument, whose bars come
// from the server and carry the chart's main indicator.
TEST_F(MenusEndToEnd, TheMainWindowsOverlayCommandPicksAnInstrumentWhoseBarsArrive) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR other(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  // The fixture's modal runner (which answered the login) runs the picker too.
  runner_->Add("TSelStockDlg", [other](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    EXPECT_EQ(SelStockDlg, &picker);
    picker.chosen = other;
    picker.Button1->Click();
  });
  frame_->N65Click(nullptr);
  EXPECT_EQ(SelStockDlg, nullptr);
  ASSERT_EQ(chart->OverlayListLength(), 1) << "the main window reached the chart";
  COverlappedStock* overlay = chart->OverlayRecord(0);
  EXPECT_EQ(overlay->instrument, other);
  ASSERT_TRUE(PumpUntilOverlayCalculated(overlay))
      << "the overlay's bars arrived and its indicator was calculated over them";
  EXPECT_STREQ(overlay->indicator->name, chart->panes[0]->name);
}

// 五图组合 from the chart's own menu and 百分比坐标 from the main window's: the painted chart shows
// the new panes over the server's bars, and both menus agree on the axis.
TEST_F(MenusEndToEnd, PaneCountFromTheChartsMenuAndPercentAxisFromTheMainWindow) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  const int panes = chart->paneCount;
  ASSERT_LT(panes, 5);

  menus->Choose("N6/N18");
  chart->ShowContextMenu(100, 100);
  EXPECT_TRUE(menus->Misses().empty());
  ASSERT_EQ(chart->paneCount, 5);
  for (int p = panes; p < 5; ++p) {
    ASSERT_NE(chart->panes[p], nullptr);
    EXPECT_EQ(chart->panes[p]->calculatedBarCount, chart->barCount) << p;
  }
  frame_->Show();
  chart->Invalidate();
  main_.Pump();
  ASSERT_GE(chart->shownLines.size(), 5u);
  const std::string& names = chart->shownLines[4];
  EXPECT_NE(names.find("AMOUNT,RSI"), std::string::npos) << names;

  ASSERT_NE(frame_->P1, nullptr);
  frame_->P1->Click();
  EXPECT_EQ(chart->mainAxisKind, 1);
  EXPECT_TRUE(chart->P1->Checked());
  EXPECT_TRUE(frame_->P1->Checked());
  chart->V1Click(chart->V1);
  EXPECT_EQ(chart->mainAxisKind, 0);
  EXPECT_TRUE(frame_->V1->Checked()) << "the main window's twin follows the chart's item";

  // 画线工具 flips the main window's button and shows or hides its line tool box.
  ASSERT_NE(frame_->LineBtn, nullptr);
  for (bool down : {true, false}) {
    SCOPED_TRACE(down);
    chart->NLine->Click();
    EXPECT_EQ(frame_->LineBtn->Down(), down);
    EXPECT_EQ(chart->NLine->Checked(), down);
    ASSERT_NE(frame_->LineToolBox, nullptr);
    EXPECT_EQ(frame_->LineToolBox->Visible(), down);
  }
}

}  // namespace
