// Lists and rankings of one kind against the local quote server, as a trader opens them: every
// command of the keyboard wizard's command table that opens a quote list or a ranking of one
// kind of instrument (上证Ａ股 2 ..., 上证Ｂ股涨幅, 沪Ｂ综合排名, 沪债券综合排名 ...) and every item of the
// main menu's 板块 that opens a market's or a category's list shows only instruments of that
// kind: each row's category, by the name the market's own tables give it, is the kind the
// command's or the item's name says, on the exchange it says. The real quote list and ranking
// views in the real main window, over the small market; the full-size market's blocks are
// checked through the same command table in tests/marketmodel/CommandKindsTest.cpp.
#include "views/ViewServerFixture.h"

#include "data/BlockGroup.h"
#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/Commands.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "support/CommandKinds.h"
#include "support/MarketKinds.h"
#include "views/Integsort.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using viewservertest::ViewServerTest;

constexpr std::uint8_t kSortType = 101;

using testsupport::KindOfCommandName;
using testsupport::NamedKind;
using testsupport::FieldText;
using testsupport::KindOf;

std::string Describe(STKPTR instrument) {
  const TMarketData* table = GetMarketTable(instrument.market);
  if (table == nullptr || instrument.index >= table->count) return "?";
  const InstrumentRecord& record = table->names[instrument.index];
  return FieldText(record.code, sizeof record.code) + " " + FieldText(record.name, sizeof record.name);
}

class KindListsEndToEnd : public ViewServerTest {
 protected:
  // The rows the active view shows: a quote list's rows, or every row of a ranking's nine panes
  // once the server's rankings came in. Empty for any other view.
  std::vector<STKPTR> ShownRows(bool* ranking) {
    std::vector<STKPTR> rows;
    TMultiViewChild* active = frame_->PageWindow()->activeCell;
    *ranking = false;
    if (auto* list = dynamic_cast<TReportView*>(active)) {
      for (int r = 0; r < list->RowCount(); ++r) rows.push_back(list->RowInstrument(r));
    } else if (auto* sort = dynamic_cast<TInteSortView*>(active)) {
      *ranking = true;
      Pump([sort] { return sort->ExpectedResult() == 0; });
      for (int i = 0; i < sort->InstrumentCount(); ++i) rows.push_back(sort->InstrumentAt(i));
      for (const auto& pane : sort->paneRows) {
        for (int r = 0; r < pane.GetSize(); ++r) rows.push_back(pane.GetAt(r).instrument);
      }
    }
    return rows;
  }

  // Every row shown belongs to `kind` (an empty category: any category of that market).
  void ExpectOnly(const NamedKind& kind, const std::vector<STKPTR>& rows) {
    ASSERT_FALSE(rows.empty()) << "the small market lists instruments of every kind";
    for (STKPTR row : rows) {
      const NamedKind shown = KindOf(row);
      EXPECT_EQ(shown.market, kind.market) << Describe(row);
      if (!kind.category.empty()) {
        EXPECT_EQ(shown.category, kind.category) << Describe(row);
      }
    }
  }
};

TEST_F(KindListsEndToEnd, EveryListOrRankingCommandOfTheWizardShowsOnlyTheKindItsNameSays) {
  StartFrame();
  if (HasFatalFailure()) return;
  ConnectPushClient();
  if (HasFatalFailure()) return;
  LoadHotKeys();   // the wizard's command table: the shipped defaults
  int lists = 0;
  for (int i = 0; i < kHotKeyTableSize; ++i) {
    const HotKeyRecord& record = HotKeyTable[i];
    if (record.commandId == 0) continue;
    const std::string name = FieldText(record.name, sizeof record.name);
    const NamedKind kind = KindOfCommandName(name);
    // The command table's rule: the commands that open one category's block.
    const bool opensBlock = CommandBlockId(record.commandId) >= 0;
    if (kind.market.empty() && !opensBlock) continue;
    SCOPED_TRACE(std::to_string(record.commandId) + " " + name);
    ASSERT_FALSE(kind.market.empty()) << "a list of one kind under a name that names none";
    const std::uint64_t sorts = Asked(kSortType);
    frame_->ExecuteCommand(static_cast<std::int8_t>(record.commandId));
    Settle(kSortType, sorts, 40);
    bool ranking = false;
    const std::vector<STKPTR> rows = ShownRows(&ranking);
    EXPECT_EQ(ranking, name.find("排名") != std::string::npos) << "a ranking is named so, a list is not";
    ExpectOnly(kind, rows);
    ++lists;
  }
  EXPECT_EQ(lists, 18) << "上证Ａ股 .. 深证债券, their 涨幅 lists and the six 综合排名";
}

TEST_F(KindListsEndToEnd, EveryMarketAndCategoryItemOfTheBlockMenuShowsOnlyThatMarketsKind) {
  StartFrame();
  if (HasFatalFailure()) return;
  TMenuItem* blocks = frame_->BlockMenu1;
  ASSERT_NE(blocks, nullptr);
  int items = 0;
  for (int m = 0; m < blocks->Count(); ++m) {
    TMenuItem* market = blocks->Items(m);
    // The markets' sub-menus: 所有品种, then one item per category, named as the market's
    // tables name it.
    const TMarketData* table = market->Count() > 0 ? testsupport::MarketOfMenuCaption(market->Caption()) : nullptr;
    if (table == nullptr) continue;
    for (int c = 0; c < market->Count(); ++c) {
      TMenuItem* item = market->Items(c);
      if (!item->OnClick) continue;
      SCOPED_TRACE(market->Caption() + " > " + item->Caption());
      const bool whole = item->Caption() == "所有品种";
      item->Click();
      Settle(0, 0);
      bool ranking = false;
      const std::vector<STKPTR> rows = ShownRows(&ranking);
      EXPECT_FALSE(ranking);
      const NamedKind kind{FieldText(table->record.code, sizeof table->record.code), whole ? "" : item->Caption()};
      ExpectOnly(kind, rows);
      ++items;
    }
  }
  EXPECT_GT(items, 10);
}

// 61 (上证Ａ股 by 幅度%, sorted by the server) in a short cell, a row clicked, then Ctrl+End as
// the trader looks at the end of the list: the last row is the current one, and the list stays at its end with
// that row current through the list's next sorts.
TEST_F(KindListsEndToEnd, AfterCtrlEndTheListsNextSortKeepsTheLastRowCurrent) {
  StartFrame();
  if (HasFatalFailure()) return;
  ConnectPushClient();
  if (HasFatalFailure()) return;
  LoadHotKeys();
  frame_->Show();
  std::uint64_t sorts = Asked(kSortType);
  frame_->ExecuteCommand(22);   // 61
  Settle(kSortType, sorts, 8);
  auto* list = dynamic_cast<TReportView*>(frame_->PageWindow()->activeCell);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(KindOf(list->RowInstrument(0)).category, "A股");
  frame_->PageWindow()->SetBounds(0, 0, 1000, 160);
  frame_->PageWindow()->LayoutPage();
  zuvo::platform::ProcessPendingMessages();
  ASSERT_GT(list->RowCount(), list->VisibleDataRows()) << "more rows than the cell shows";
  TDrawGrid* grid = list->DrawGrid1;
  const TRect second = grid->CellRect(1, 2);
  const int x = (second.left + second.right) / 2, y = (second.top + second.bottom) / 2;
  zuvo::platform::SimulateMouse(grid->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  zuvo::platform::SimulateMouse(grid->Handle(), WM_LBUTTONUP, x, y, 0);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(grid->Row(), 2) << "the second row clicked";

  zuvo::platform::SimulateKey(grid->Handle(), VK_CONTROL, true, MK_CONTROL);
  zuvo::platform::SimulateKey(grid->Handle(), VK_END, true, MK_CONTROL);
  zuvo::platform::SimulateKey(grid->Handle(), VK_END, false, MK_CONTROL);
  zuvo::platform::SimulateKey(grid->Handle(), VK_CONTROL, false, 0);
  zuvo::platform::ProcessPendingMessages();
  const int last = list->RowCount();
  ASSERT_EQ(grid->Row(), last) << "Ctrl+End: the last row";
  const STKPTR lastShown = list->RowInstrument(last - 1);

  // The list's next sort, asked by the main window's timer, and the server's answer.
  sorts = Asked(kSortType);
  clock_.FastForward(31 * 1000);
  Settle(kSortType, sorts, 8);
  ASSERT_GT(Asked(kSortType), sorts) << "the list asked the server to sort it again";
  const int current = grid->Row();
  EXPECT_EQ(current, last) << "the last row stays the current one";
  EXPECT_GE(grid->TopRow() + list->VisibleDataRows(), last) << "the list stays at its end";
  const STKPTR now = list->RowInstrument(current - 1);
  EXPECT_TRUE(now.market == lastShown.market && now.index == lastShown.index) << "the same instrument";
  EXPECT_TRUE(list->attr.instrument.market == now.market && list->attr.instrument.index == now.index)
      << "the list's current instrument is the current row's";
}

}  // namespace
