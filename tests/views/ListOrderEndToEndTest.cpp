// The quote list's rows in the order its header's arrow names, as a trader sees them in the real
// main window against the local quote server: a list opened again from a saved page, before the
// server's sort has come, and a double click on a text column's header.
#include "views/ViewServerFixture.h"

#include "data/HotKeys.h"
#include "data/MarketData.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/MainFrame.h"
#include "shell/PageFile.h"
#include "shell/PageWindow.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace listordertest {
namespace {

using viewservertest::ViewServerTest;
using zuvo::platform::ProcessPendingMessages;
using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;

constexpr std::uint8_t kSortType = 101;
constexpr std::uint32_t kChangeColumn = 11;   // 幅度%
constexpr int kNameColumn = 1;                 // 名称
constexpr int kCodeColumn = 9;                 // 代码
constexpr std::int8_t kShanghaiAByChange = 22;   // 61: 上证Ａ股 by 幅度%, largest first

// The change of the quote the terminal holds (an instrument that has not traded yet is unchanged).
double HeldChange(STKPTR row) {
  const QuoteRecord& quote = GetMarketTable(row.market)->quotes[row.index];
  const double last = quote.last != 0 ? quote.last : quote.prevClose;
  return quote.prevClose != 0 ? (last - quote.prevClose) / quote.prevClose : 0.0;
}

std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

class ListOrderEndToEnd : public ViewServerTest {
 protected:
  // 61 in the page's cell, the server's sort applied.
  TReportView* ShowShanghaiAByChange() {
    StartFrame();
    if (HasFatalFailure()) return nullptr;
    ConnectPushClient();
    if (HasFatalFailure()) return nullptr;
    LoadHotKeys();
    frame_->Show();
    const std::uint64_t sorts = Asked(kSortType);
    frame_->ExecuteCommand(kShanghaiAByChange);
    Settle(kSortType, sorts);
    auto* list = dynamic_cast<TReportView*>(frame_->PageWindow()->activeCell);
    EXPECT_NE(list, nullptr);
    return list;
  }
  static TReportView* ShownList(TMultiViewMain* page) {
    for (int i = 0; i < page->cells.GetSize(); ++i)
      if (auto* list = dynamic_cast<TReportView*>(page->cells[i])) return list;
    return nullptr;
  }
  // The header's text over column id `id` as the list draws it, arrow and all.
  static std::string Header(const TReportView* list, int id) {
    return zuvo::views::ReportHeaderCell(id, list->Model().ShownBlock(), list->attr.sortColumn,
                                         list->Model().directionFlag)
        .text;
  }
  // "" when the rows stand largest change first by the quotes held; else the first pair that does not.
  static std::string ChangeOrderBroken(const TReportView* list) {
    for (int r = 1; r < list->RowCount(); ++r)
      if (HeldChange(list->RowInstrument(r - 1)) < HeldChange(list->RowInstrument(r)) - 1e-9)
        return "rows " + std::to_string(r - 1) + " and " + std::to_string(r) + " out of order";
    return "";
  }
  // Ctrl+End typed into the list's grid: its last row.
  static void PressCtrlEnd(TReportView* list) {
    const HWND grid = list->DrawGrid1->Handle();
    SimulateKey(grid, VK_CONTROL, true, MK_CONTROL);
    SimulateKey(grid, VK_END, true, MK_CONTROL);
    SimulateKey(grid, VK_END, false, MK_CONTROL);
    SimulateKey(grid, VK_CONTROL, false, 0);
    ProcessPendingMessages();
  }
  // A trader's double click on the header of column id `id`.
  static void DoubleClickHeader(TReportView* list, int id) {
    const int count = static_cast<int>(list->attr.columnCount);
    const auto* at = std::find(list->attr.columnIds, list->attr.columnIds + count, id);
    ASSERT_NE(at, list->attr.columnIds + count) << "column " << id << " is shown";
    const TRect cell = list->DrawGrid1->CellRect(static_cast<int>(at - list->attr.columnIds), 0);
    ASSERT_GT(cell.right, cell.left) << "column " << id << " is on screen";
    const int x = (cell.left + cell.right) / 2, y = (cell.top + cell.bottom) / 2;
    const HWND grid = list->DrawGrid1->Handle();
    SimulateMouse(grid, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    SimulateMouse(grid, WM_LBUTTONUP, x, y, 0);
    SimulateMouse(grid, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    SimulateMouse(grid, WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
  }
};

// 61, Ctrl+End to the last row, the page saved, the default page, then the saved page again
// while the server holds its sort answers back: from the list's first showing the rows stand in
// the order of "幅度%↓" by the quotes the terminal holds, with the saved row current at the end
// where it was, and the server's answer keeps that order.
TEST_F(ListOrderEndToEnd, AListOpenedFromASavedPageShowsTheArrowsOrderBeforeTheServersSortComes) {
  TReportView* list = ShowShanghaiAByChange();
  if (HasFatalFailure() || list == nullptr) return;
  ASSERT_EQ(Header(list, kChangeColumn), "幅度%↓");
  // The fixture's point: the quotes held order the rows otherwise than the block does (on a busy
  // machine the pushed quotes may come after the server's sort).
  ASSERT_TRUE(Pump([list] {
    std::vector<STKPTR> byCode;
    for (int r = 0; r < list->RowCount(); ++r) byCode.push_back(list->RowInstrument(r));
    std::sort(byCode.begin(), byCode.end(), [](STKPTR a, STKPTR b) { return a.index < b.index; });
    return std::adjacent_find(byCode.begin(), byCode.end(), [](STKPTR a, STKPTR b) {
             return HeldChange(a) < HeldChange(b) - 1e-9;
           }) != byCode.end();
  })) << "code order is not change order";
  ASSERT_EQ(ChangeOrderBroken(list), "");

  PressCtrlEnd(list);
  ASSERT_EQ(list->DrawGrid1->Row(), list->RowCount());
  const STKPTR saved = list->RowInstrument(list->RowCount() - 1);

  TMultiViewMain* page = frame_->PageWindow();
  const std::string path = (install_.user() / "P.PPG").string();
  page->pagePath = path;
  ASSERT_EQ(page->SavePage(kPageSaveNormal), PageSaveResult::kSaved);
  frame_->OpenPage(std::string(), PAGE_OPEN_DEFAULT);
  Settle(0, 0);

  On("late=101");
  const std::uint64_t sorts = Asked(kSortType);
  frame_->OpenPage(path, PAGE_OPEN_FILE);
  TReportView* again = ShownList(frame_->PageWindow());
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Pump([again] { return again->initialised; }));
  ProcessPendingMessages();
  ASSERT_TRUE(AwaitServerReceived(kSortType, sorts + 1)) << "the list asked the server to sort it";
  {
    SCOPED_TRACE("before the server's answer");
    EXPECT_EQ(Header(again, kChangeColumn), "幅度%↓");
    EXPECT_EQ(ChangeOrderBroken(again), "");
    EXPECT_EQ(again->DrawGrid1->Row(), again->RowCount()) << "the saved row, at the end";
    EXPECT_EQ(again->RowInstrument(again->DrawGrid1->Row() - 1), saved);
  }

  server_->ReleaseHeld();
  Off("late");
  Settle(kSortType, sorts);
  SCOPED_TRACE("after the server's answer");
  EXPECT_EQ(Header(again, kChangeColumn), "幅度%↓");
  EXPECT_EQ(ChangeOrderBroken(again), "");
}

// 61 typed, then Ctrl+End before the server's answer has come: the rows stand in the arrow's
// order at once, the last row current; the answer keeps the trader on that row's instrument
// instead of taking the list back to the top.
TEST_F(ListOrderEndToEnd, CtrlEndBeforeTheServersSortCameKeepsTheTradersRowWhenItComes) {
  TReportView* list = ShowShanghaiAByChange();
  if (HasFatalFailure() || list == nullptr) return;
  ASSERT_EQ(frame_->PageWindow()->activeCell, list);
  On("late=101");
  const std::uint64_t sorts = Asked(kSortType);
  frame_->ExecuteCommand(kShanghaiAByChange);
  ASSERT_TRUE(AwaitServerReceived(kSortType, sorts + 1)) << "the list asked the server to sort it";
  ProcessPendingMessages();
  EXPECT_EQ(list->DrawGrid1->Row(), 1) << "the top at once";
  EXPECT_EQ(ChangeOrderBroken(list), "");
  PressCtrlEnd(list);
  ASSERT_EQ(list->DrawGrid1->Row(), list->RowCount());
  const STKPTR chosen = list->RowInstrument(list->RowCount() - 1);

  server_->ReleaseHeld();
  Off("late");
  Settle(kSortType, sorts);
  EXPECT_GT(list->DrawGrid1->Row(), 1) << "the answer did not take the list back to the top";
  EXPECT_EQ(list->RowInstrument(list->DrawGrid1->Row() - 1), chosen);
  EXPECT_EQ(list->attr.instrument, chosen);
}

// Each double click on the header of a text column, 代码 or 名称, sorts the rows by that text
// (bytes compared unsigned: a name's GBK bytes) under the arrow: "↓" from the start of the
// alphabet on, as the code column has always read, "↑" the other way.
TEST_F(ListOrderEndToEnd, ADoubleClickOnATextColumnsHeaderOrdersTheRowsByThatText) {
  TReportView* list = ShowShanghaiAByChange();
  if (HasFatalFailure() || list == nullptr) return;
  struct Case {
    int id;
    const char* title;
  };
  const Case cases[] = {{kCodeColumn, "代码"}, {kNameColumn, "名称"}};
  for (const Case& c : cases) {
    for (int click = 0; click < 2; ++click) {
      SCOPED_TRACE(std::string(c.title) + " double click " + std::to_string(click + 1));
      DoubleClickHeader(list, c.id);
      ASSERT_FALSE(HasFatalFailure());
      Settle(kSortType, Asked(kSortType));
      ASSERT_EQ(list->attr.sortColumn, static_cast<std::uint32_t>(c.id)) << "the arrow is on the column";
      const bool fromStart = list->Model().directionFlag != 0;
      EXPECT_EQ(Header(list, c.id), std::string(c.title) + (fromStart ? "↓" : "↑"));
      std::vector<std::string> texts;
      for (int r = 0; r < list->RowCount(); ++r) {
        const InstrumentRecord* record = GetInstrumentRecord(list->RowInstrument(r));
        ASSERT_NE(record, nullptr);
        texts.push_back(c.id == kNameColumn ? Text(record->name, sizeof record->name)
                                            : Text(record->code, sizeof record->code));
      }
      ASSERT_GT(texts.size(), 2u);
      std::vector<std::string> expected = texts;
      std::stable_sort(expected.begin(), expected.end());
      if (!fromStart) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(texts, expected);
    }
  }
}

}  // namespace
}  // namespace listordertest
