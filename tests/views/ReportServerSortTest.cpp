// The quote list's server-side sorts end to end: a real TReportView in a cell of a page, the real
// request client logged in to the local quote server on loopback, the real reply dispatch
// posting the answer to the cell whose requester id the request carried. What is checked is
// what the trader sees: the rows' order, against the server's own prices.
#include "net/RequestServerFixture.h"
#include "shell/FakeShellHost.h"
#include "shell/TestPage.h"

#include "core/CoreUtil.h"
#include "data/BlockGroup.h"
#include "data/Messages.h"
#include "net/PageCells.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/PageWindow.h"
#include "shell/SplitTree.h"
#include "shell/ViewFactory.h"
#include "views/ColumnSchemes.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zuvo::platform::ProcessPendingMessages;

constexpr int kLastColumn = 6;      // 最新
constexpr int kChangeColumn = 11;   // 幅度%
constexpr std::uint8_t kSortReply = 101;
// Friday 2015-01-09 10:30 in the sample markets' time (02:30 UTC), the model's first week.
constexpr std::int64_t kFirstFridayMorning = 1420770600;

// The page's cells as the reply dispatch sees them, over a bare page window (the main window
// installs the same over its own page).
class PageCellsOf final : public IPageCells {
 public:
  explicit PageCellsOf(TMultiViewMain* page) : page_(page) {}
  int CellCount() const override { return page_->cells.GetSize(); }
  std::uint32_t CellRequesterId(int cell) const override {
    return static_cast<std::uint32_t>(page_->cells[cell]->requesterId);
  }
  int CellViewKind(int cell) const override { return static_cast<int>(page_->cells[cell]->attr.kind); }
  void PostSortReady(int cell, int fileNumber, std::uint32_t serial) override {
    ++sortReady;
    PostMessageA(page_->cells[cell]->Handle(), MsgServerSortReady, static_cast<WPARAM>(fileNumber),
                 static_cast<LPARAM>(serial));
  }
  void RedrawFastChangeColumn(int cell) override {
    if (auto* report = dynamic_cast<TReport*>(page_->cells[cell])) report->RedrawFastChangeColumn();
  }
  void OpenNoteIfRemembered(int, const char*) override {}
  int sortReady = 0;

 private:
  TMultiViewMain* page_;
};

class ReportServerSort : public nettest::RequestServerTest {
 protected:
  void SetUp() override {
    RequestServerTest::SetUp();
    previousHost_ = SetShellHost(&host_);
    previousMaker_ = RegisterViewFactory(VIEW_REPORT, &zuvo::views::MakeReportView);
    zuvo::views::ResetTableDefsForTest();
  }
  void TearDown() override {
    zuvo::net::SetPageCells(nullptr);
    if (page_ != nullptr) TComponent::Free(page_);   // the tree frees its cells with what they made
    page_ = nullptr;
    ProcessPendingMessages();
    RegisterViewFactory(VIEW_REPORT, previousMaker_);
    SetShellHost(previousHost_);
    ClearBlocks();
    zuvo::views::ResetTableDefsForTest();
    RequestServerTest::TearDown();
  }

  // The server on a trading morning, the client logged in, the blocks built over the loaded
  // markets.
  void StartOnline() {
    Start();
    Connect();
    RebuildBlocks();
  }

  // Serves a copy of the sample tree whose first market has `extra` more instruments (codes
  // 700000 on, in its first category), so that a block can hold more members than a sort request
  // lists: the description and name tables are all the server reads of a tree.
  void StartWithLargerMarket(int extra) {
    const fs::path from = quoteservertest::SampleRoot();
    const fs::path to = install_.root() / "served";
    fs::create_directories(to / "cfg");
    for (const char* name : {"mkinfo.cfg", "systime.dat"}) fs::copy_file(from / "cfg" / name, to / "cfg" / name);
    for (const auto& market : fs::directory_iterator(from / "data")) {
      if (!market.is_directory()) continue;
      fs::create_directories(to / "data" / market.path().filename());
      for (const auto& file : fs::directory_iterator(market.path())) {
        const std::string name = file.path().filename().string();
        if (name.rfind("nametbl.", 0) == 0 || name.rfind("nametble.", 0) == 0)
          fs::copy_file(file.path(), to / "data" / market.path().filename() / name);
      }
    }
    std::string config = nettest::FileBytes(to / "cfg" / "mkinfo.cfg");
    ASSERT_GE(config.size(), sizeof(MarketRecord));
    MarketRecord first;
    std::memcpy(&first, config.data(), sizeof first);
    const fs::path namesPath = to / "data" / first.code / (std::string("nametbl.") + first.fileExt);
    std::vector<InstrumentRecord> names = nettest::Records<InstrumentRecord>(nettest::FileBytes(namesPath));
    ASSERT_FALSE(names.empty());
    const InstrumentRecord pattern = names[0];
    for (int i = 0; i < extra; ++i) {
      InstrumentRecord added = pattern;
      const std::string code = std::to_string(700000 + i);   // six digits below 1000 additions
      const std::string name = "样" + std::to_string(i);
      std::memset(added.code, 0, sizeof added.code);
      std::memset(added.name, 0, sizeof added.name);
      std::memcpy(added.code, code.data(), std::min(code.size(), sizeof added.code - 1));
      std::memcpy(added.name, name.data(), std::min(name.size(), sizeof added.name - 1));
      names.push_back(added);
    }
    first.capacity = static_cast<std::uint16_t>(names.size() + 16);
    std::memcpy(config.data(), &first, sizeof first);
    testsupport::WriteBytes(to / "cfg" / "mkinfo.cfg", config);
    testsupport::WriteBytes(namesPath, nettest::BytesOf(names));

    std::string error;
    servedModel_ = zuvo::model::MarketModel::Load(to, 1, &error);
    ASSERT_NE(servedModel_, nullptr) << error;
    // A trading morning in the market's first week: the quotes of the added instruments are
    // worked out from a few days of history, not nine years.
    SetClock(kFirstFridayMorning);
    zuvo::quoteserver::ServerConfig served = SampleConfig();
    served.dataDir = to;
    served.timedPush = false;
    StartServer(served, DrivenTicker());
  }

  // A page of one cell that becomes a quote list of `block` the way the program changes a cell's
  // view (a hot key, a block menu, a typed code).
  TReportView* ShowList(const BlockRecord* block) {
    page_ = new TMultiViewMain(nullptr);
    page_->SetBounds(0, 0, 1600, 900);
    page_->Show();
    cells_ = std::make_unique<PageCellsOf>(page_);
    zuvo::net::SetPageCells(cells_.get());
    VIEW_ATTR_12 empty;
    empty.kind = VIEW_NONE;
    TMultiViewChild* cell = page_->Tree().SplitCell(page_->Root(), &empty, 1.0f, SPLIT_HORZ);
    EXPECT_NE(cell, nullptr);
    if (cell == nullptr) return nullptr;
    cell->initialised = true;
    // The cell's view data names the list's tabs (as a cell that showed the block before).
    cell->viewData->blockTabCount = 1;
    cell->viewData->blockTabs[0] = static_cast<std::int16_t>(block->id);
    cell->viewData->currentBlock = block->id;
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_REPORT, &attr);
    attr.blockTabs[0] = block->id;
    attr.blockTabCount = 1;
    attr.currentBlock = block->id;
    attr.instrument = STKPTR(block->members[0].market, block->members[0].category, block->members[0].index);
    auto* view = dynamic_cast<TReportView*>(page_->ChangeCellView(cell->node, &attr, 0));
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    view->initialised = true;
    view->InitView();
    page_->LayoutPage();
    ProcessPendingMessages();
    EXPECT_EQ(view->Model().ShownBlock(), block);
    return view;
  }

  // Waits until the server has had `total` sort requests and every answer has reached the view.
  void Answered(std::uint64_t total) {
    ASSERT_TRUE(AwaitServerReceived(kSortReply, total)) << "sort request " << total << " never reached the server";
    ASSERT_TRUE(AwaitIdle());
    ProcessPendingMessages();
  }

  // A double click on the header cell of column id `columnId`.
  static void DoubleClickHeader(TReportView* view, int columnId) {
    const int count = static_cast<int>(view->attr.columnCount);
    const auto* at = std::find(view->attr.columnIds, view->attr.columnIds + count, columnId);
    ASSERT_NE(at, view->attr.columnIds + count) << "column " << columnId << " is not shown";
    const int column = static_cast<int>(at - view->attr.columnIds);
    const TRect cell = view->DrawGrid1->CellRect(column, 0);
    ASSERT_GT(cell.right, cell.left) << "column " << columnId << " is off screen";
    const LPARAM point = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    const HWND grid = view->DrawGrid1->Handle();
    SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(grid, WM_LBUTTONUP, 0, point);
    SendMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageA(grid, WM_LBUTTONUP, 0, point);
    ProcessPendingMessages();
  }

  // (Public: the tests name them as the order to check.)
 public:
  // The server's values for an instrument as the answer carries them (the last price, or the
  // previous close before the first trade), in shown units.
  double ServerLast(STKPTR instrument) const {
    const QuoteRecord quote = Served().Quote(instrument.market, instrument.index, ServerNow());
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    const float last = static_cast<float>(quote.last != 0 ? quote.last : quote.prevClose);
    const double divisor = record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1;
    return static_cast<double>(last) / divisor;
  }
  double ServerChangePercent(STKPTR instrument) const {
    const QuoteRecord quote = Served().Quote(instrument.market, instrument.index, ServerNow());
    const float last = static_cast<float>(quote.last != 0 ? quote.last : quote.prevClose);
    const float prevClose = static_cast<float>(quote.prevClose);
    return (static_cast<double>(last) - prevClose) * 100.0 / prevClose;
  }


 protected:
  static std::vector<STKPTR> Rows(const TReportView* view) {
    std::vector<STKPTR> rows;
    for (int i = 0; i < view->RowCount(); ++i) rows.push_back(view->RowInstrument(i));
    return rows;
  }
  static std::vector<STKPTR> Members(const BlockRecord* block) {
    std::vector<STKPTR> members;
    for (int i = 0; i < block->memberCount; ++i) {
      const BlockMember& m = block->members[i];
      members.emplace_back(m.market, m.category, m.index);
    }
    return members;
  }
  static std::set<std::uint32_t> Keys(const std::vector<STKPTR>& instruments) {
    std::set<std::uint32_t> keys;
    for (const STKPTR& s : instruments) keys.insert(static_cast<std::uint32_t>(s.market) << 16 | s.index);
    return keys;
  }

  // The rows hold the block's members, ordered by `value` largest first (or smallest first),
  // and the order is not the block's own.
  void ExpectOrdered(const TReportView* view, const BlockRecord* block, bool largestFirst,
                     double (ReportServerSort::*value)(STKPTR) const) const {
    const std::vector<STKPTR> rows = Rows(view);
    ASSERT_EQ(Keys(rows), Keys(Members(block)));
    ASSERT_NE(rows, Members(block)) << "the rows are still in the block's order";
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const double before = (this->*value)(rows[i - 1]);
      const double now = (this->*value)(rows[i]);
      const double slack = 1e-6 * std::max(1.0, std::fabs(before));
      if (largestFirst) {
        ASSERT_GE(before, now - slack) << "rows " << i - 1 << " and " << i;
      } else {
        ASSERT_LE(before, now + slack) << "rows " << i - 1 << " and " << i;
      }
    }
    EXPECT_EQ(view->DrawGrid1->RowCount(), view->RowCount() + 1) << "the grid shows every row";
  }

  bool NoAnswerLeft() const {
    for (const auto& entry : fs::directory_iterator(install_.root() / "tmp")) {
      if (entry.path().extension() == ".tmp") return false;
    }
    return true;
  }

  // The model of the tree the server serves.
  const zuvo::model::MarketModel& Served() const { return servedModel_ != nullptr ? *servedModel_ : Model(); }

  shelltest::FakeShellHost host_;
  std::unique_ptr<zuvo::model::MarketModel> servedModel_;
  IShellHost* previousHost_ = nullptr;
  ViewMaker previousMaker_ = nullptr;
  TMultiViewMain* page_ = nullptr;
  std::unique_ptr<PageCellsOf> cells_;
};

const BlockRecord* MarketBlock(int market) { return FindBlockByKey(kBlockPerMarket, static_cast<std::uint16_t>(market)); }

TEST_F(ReportServerSort, DoubleClicksOnTheLastPriceHeaderOrderASystemBlockByPriceBothWays) {
  StartOnline();
  const BlockRecord* block = MarketBlock(0);
  ASSERT_NE(block, nullptr);
  ASSERT_GT(block->memberCount, 10);
  TReportView* view = ShowList(block);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(Rows(view), Members(block)) << "the list opens in the block's order";

  DoubleClickHeader(view, kLastColumn);
  EXPECT_EQ(view->attr.sortColumn, static_cast<std::uint32_t>(kLastColumn));
  Answered(1);
  {
    SCOPED_TRACE("largest first");
    ExpectOrdered(view, block, true, &ReportServerSort::ServerLast);
  }
  EXPECT_EQ(view->DrawGrid1->Row(), 1) << "a new sort shows the top";
  EXPECT_EQ(view->attr.instrument, view->RowInstrument(0));

  DoubleClickHeader(view, kLastColumn);
  Answered(2);
  {
    SCOPED_TRACE("smallest first");
    ExpectOrdered(view, block, false, &ReportServerSort::ServerLast);
  }
  EXPECT_EQ(cells_->sortReady, 2);
  EXPECT_TRUE(NoAnswerLeft()) << "every answer file is deleted once read";
}

TEST_F(ReportServerSort, TheRankedMarketListMessageOrdersByChangePercentLargestFirst) {
  StartOnline();
  const BlockRecord* block = MarketBlock(0);
  ASSERT_NE(block, nullptr);
  TReportView* view = ShowList(block);
  ASSERT_NE(view, nullptr);
  // What the main window's ranked-list commands post once the list is shown.
  PostMessageA(view->Handle(), MsgSortReportByColumn, kChangeColumn, 0);
  ProcessPendingMessages();
  Answered(1);
  ExpectOrdered(view, block, true, &ReportServerSort::ServerChangePercent);
  EXPECT_EQ(view->attr.sortColumn, static_cast<std::uint32_t>(kChangeColumn));
  EXPECT_EQ(view->Model().directionFlag, 1);
  EXPECT_EQ(view->DrawGrid1->Row(), 1);
  EXPECT_EQ(view->DrawGrid1->TopRow(), 1);
}

TEST_F(ReportServerSort, AUserBlockOfThreeHundredPutsTheMembersBeyondTheRequestLast) {
  // 300 members of one market: the request names the first 256.
  StartWithLargerMarket(300);
  Connect();
  ASSERT_GE(Table(0)->count, 300);
  std::string ini = "[FileInfo]\r\nVersion=1\r\n\r\n[三百]\r\n";
  for (int i = 0; i < 300; ++i) {
    // From the end of the market backwards: not the block's own order of the market.
    const InstrumentRecord& name = Table(0)->names[Table(0)->count - 1 - i];
    ini += FormatText("I%d=%s %s\r\n", i + 1, Table(0)->record.code, name.code);
  }
  testsupport::WriteBytes(install_.user() / "blocks.ini", ini);
  RebuildBlocks();
  const BlockRecord* block = FindBlockByName("三百");
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->memberCount, 300);
  const std::vector<STKPTR> members = Members(block);
  // The server's price of each member, worked out once.
  std::map<std::uint32_t, double> price;
  for (const STKPTR& member : members) price[static_cast<std::uint32_t>(member.market) << 16 | member.index] = ServerLast(member);
  const auto priceOf = [&](const STKPTR& s) { return price.at(static_cast<std::uint32_t>(s.market) << 16 | s.index); };
  for (int i = 0; i < 256; ++i) ASSERT_GT(priceOf(members[static_cast<std::size_t>(i)]), 0.0) << i;
  const std::set<std::uint32_t> unlisted = Keys(std::vector<STKPTR>(members.begin() + 256, members.end()));
  TReportView* view = ShowList(block);
  ASSERT_NE(view, nullptr);

  for (int click = 1; click <= 2; ++click) {
    const bool largestFirst = click == 1;
    SCOPED_TRACE(largestFirst ? "largest first" : "smallest first");
    DoubleClickHeader(view, kLastColumn);
    Answered(static_cast<std::uint64_t>(click));
    const std::vector<STKPTR> rows = Rows(view);
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_EQ(Keys(std::vector<STKPTR>(rows.begin() + 256, rows.end())), unlisted) << "the 44 without a record last";
    for (int i = 1; i < 256; ++i) {
      const double before = priceOf(rows[static_cast<std::size_t>(i - 1)]);
      const double now = priceOf(rows[static_cast<std::size_t>(i)]);
      if (largestFirst) ASSERT_GE(before, now) << i;
      else ASSERT_LE(before, now) << i;
    }
  }
}

TEST_F(ReportServerSort, AnAnswerOvertakenByANewerRequestChangesNothing) {
  StartOnline();
  const BlockRecord* block = MarketBlock(0);
  ASSERT_NE(block, nullptr);
  TReportView* view = ShowList(block);
  ASSERT_NE(view, nullptr);
  DoubleClickHeader(view, kLastColumn);
  Answered(1);
  ExpectOrdered(view, block, true, &ReportServerSort::ServerLast);

  // The ranked-list message asks for 幅度%; before its answer is in, the user double-clicks 序,
  // which orders the rows by their place in the block at once. The answer still reaches the
  // view, which drops it (and its file).
  PostMessageA(view->Handle(), MsgSortReportByColumn, kChangeColumn, 0);
  ProcessPendingMessages();
  DoubleClickHeader(view, 0);
  ASSERT_EQ(view->attr.sortColumn, 0u);
  ASSERT_EQ(Rows(view), Members(block)) << "序 smallest first is the block's order";
  Answered(2);
  EXPECT_EQ(cells_->sortReady, 2) << "the overtaken answer reached the view";
  EXPECT_EQ(Rows(view), Members(block));
  EXPECT_EQ(view->attr.sortColumn, 0u);
  EXPECT_TRUE(NoAnswerLeft()) << "a dropped answer is deleted too";
}

}  // namespace
