#include "ReportFixture.h"

#include "core/CoreUtil.h"
#include "core/GuardedAlloc.h"
#include "shell/FakeShellHost.h"
#include "platform/windows/MessageBox.h"
#include "shell/ShellDialogs.h"
#include "views/HiddenCodes.h"
#include "views/ReportModel.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zuvo::views;
using testsupport::WriteBytes;
using viewstest::Record;
using viewstest::ReportFixture;

namespace {

class Report : public ReportFixture {
 protected:
  // A list over `blocks`, initialised as its cell would be.
  std::unique_ptr<ReportModel> Open(std::vector<std::uint16_t> blocks, std::uint16_t current, STKPTR instrument) {
    const VIEW_ATTR_12 attr = Attr(blocks, current, instrument);
    auto model = std::make_unique<ReportModel>(&attr, nullptr, &client);
    model->grid.visibleRows = 3;
    model->InitView();
    return model;
  }
  std::vector<std::uint16_t> Tabs(const ReportModel& m) {
    std::vector<std::uint16_t> ids;
    for (int t = 0; t < m.TabCount(); ++t) ids.push_back(m.TabBlock(t));
    return ids;
  }
  void WriteSysBlocks(const char* value) {
    WriteBytes(install.cfg() / "SETTING.INI", std::string("[PARAMETER]\r\nSysBlocks=") + value + "\r\n");
    zuvo::platform::profile::ClearCache();
  }
  void WriteHidden(const std::string& block, const std::string& list) {
    WriteBytes(install.user() / "HideCode.ini", "[Hide]\r\n" + block + "=" + list + "\r\n");
    zuvo::platform::profile::ClearCache();
  }
};

class ScriptedChooser final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> answer;
  int asked = 0;
  std::optional<std::uint16_t> ChooseBlock(TWinControl*, const BlockChooserRequest&) override {
    ++asked;
    return answer;
  }
  void ShowQuoteOptions(TWinControl*, const QuoteOptionsFill&) override {}
};

TEST(TopRowForRow, PlacesTheRowAThirdDownWithinThePages) {
  struct Case {
    int r, n, v, top;
  };
  const Case cases[] = {{50, 100, 30, 40}, {95, 100, 30, 71}, {5, 100, 30, 1}, {100, 100, 30, 71},
                        {10, 20, 30, 1},   {20, 20, 20, 1},   {7, 10, 0, 7},   {1, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.n << "," << c.v);
    EXPECT_EQ(TopRowForRow(c.r, c.n, c.v), c.top);
  }
}

TEST_F(Report, AnInstrumentInNoTabsBlockGainsItsMarketsTab) {
  // In the user block's tab only; the share 600004 is no member of it.
  VIEW_ATTR_12 attr = Attr({user->id}, user->id, STKPTR(0, 0, 4));
  ReportModel one(&attr, nullptr, &client);
  EXPECT_EQ(one.attr.blockTabCount, 2u);
  EXPECT_EQ(one.attr.blockTabs[1], 0);
  EXPECT_EQ(one.attr.currentBlock, 0u);

  // Another tab's block that holds it is taken first.
  attr = Attr({user->id, preset->id}, user->id, STKPTR(0, 0, 2));
  ReportModel other(&attr, nullptr, &client);
  EXPECT_EQ(other.attr.blockTabCount, 2u);
  EXPECT_EQ(other.attr.currentBlock, preset->id);

  // With 64 tabs the 65th replaces the 64th.
  std::vector<std::uint16_t> full(64, user->id);
  attr = Attr(full, user->id, STKPTR(0, 0, 4));
  ReportModel replaced(&attr, nullptr, &client);
  EXPECT_EQ(replaced.attr.blockTabCount, 64u);
  EXPECT_EQ(replaced.attr.blockTabs[63], 0);
}

TEST_F(Report, PageFileCountsAreClampedBeforeUse) {
  MVCDATA_12 data;
  data.blockTabCount = 1000;
  for (int t = 0; t < kMaxBlockTabs; ++t) data.blockTabs[t] = static_cast<std::int16_t>(user->id);
  data.currentBlock = 77;            // in no tab: the first tab's
  data.columnCount = 300;
  data.fixedColumns = 64;
  const VIEW_ATTR_12 attr = Attr({}, 0, STKPTR(0, 0, 1));
  ReportModel model(&attr, &data, &client);
  EXPECT_EQ(model.attr.blockTabCount, 64u);
  EXPECT_EQ(model.attr.currentBlock, user->id);
  EXPECT_EQ(model.attr.columnCount, 64u);
  EXPECT_EQ(model.attr.fixedColumns, 63);
}

TEST_F(Report, InitViewDropsMissingBlocksAndNamesTabs) {
  auto m = Open({user->id, 400, marketBlock->id}, marketBlock->id, STKPTR(0, 0, 3));
  EXPECT_EQ(Tabs(*m), (std::vector<std::uint16_t>{user->id, marketBlock->id}));
  EXPECT_EQ(m->attr.blockTabCount, 2u);
  EXPECT_EQ(m->TabText(0), "自选");
  EXPECT_EQ(m->TabText(1), "上海");   // 上海市场 without 市场
  EXPECT_EQ(m->ShownTab(), 1);
  EXPECT_EQ(m->RowCount(), 6);
  EXPECT_EQ(m->grid.rowCount, 7);
  EXPECT_EQ(m->grid.row, 4);
  EXPECT_EQ(m->attr.instrument, STKPTR(0, 0, 3));
}

TEST_F(Report, TabTextCutsOnlyATrailingMarketSuffix) {
  BlockRecord block{};
  std::strcpy(block.name, "上海期货市场");
  EXPECT_EQ(BlockTabText(&block), "上海期货");
  std::strcpy(block.name, "市场上海");
  EXPECT_EQ(BlockTabText(&block), "市场上海");
}

TEST_F(Report, AnEmptyBlockHasTwoGridRowsAndKeepsTheInstrument) {
  auto m = Open({user->id, empty->id}, user->id, STKPTR(0, 0, 3));
  m->TabsChange(1);
  EXPECT_EQ(m->ShownBlock(), empty);
  EXPECT_EQ(m->RowCount(), 0);
  EXPECT_EQ(m->grid.rowCount, 2);
  EXPECT_EQ(m->attr.instrument, STKPTR(0, 0, 3));
}

TEST_F(Report, ClosingTabs) {
  auto one = Open({user->id}, user->id, STKPTR(0, 0, 3));
  one->N3Click();
  EXPECT_EQ(one->TabCount(), 1);

  auto three = Open({user->id, preset->id, marketBlock->id}, preset->id, STKPTR(0, 0, 2));
  three->N3Click();
  EXPECT_EQ(Tabs(*three), (std::vector<std::uint16_t>{user->id, marketBlock->id}));
  EXPECT_EQ(three->ShownTab(), 0);
  EXPECT_EQ(three->ShownBlock(), user);
  EXPECT_EQ(three->attr.blockTabCount, 2u);

  // Closing tab 0 shows the next one.
  three->N3Click();
  EXPECT_EQ(Tabs(*three), (std::vector<std::uint16_t>{marketBlock->id}));
  EXPECT_EQ(three->ShownBlock(), marketBlock);
}

TEST_F(Report, RemovingADeletedBlocksTab) {
  auto m = Open({user->id, preset->id, marketBlock->id}, marketBlock->id, STKPTR(0, 0, 2));
  m->RemoveBlockTab(user->id);   // not the shown one
  EXPECT_EQ(Tabs(*m), (std::vector<std::uint16_t>{preset->id, marketBlock->id}));
  EXPECT_EQ(m->ShownBlock(), marketBlock);
  EXPECT_EQ(m->ShownTab(), 1);
  m->RemoveBlockTab(marketBlock->id);   // the shown one
  EXPECT_EQ(Tabs(*m), (std::vector<std::uint16_t>{preset->id}));
  EXPECT_EQ(m->ShownBlock(), preset);

  WriteSysBlocks("上海期货 预设");
  m->RemoveBlockTab(preset->id);   // the only one: the first SysBlocks word
  ASSERT_EQ(m->TabCount(), 1);
  EXPECT_EQ(m->TabBlock(0), futuresBlock->id) << "the futures market's block is named 上海期货";
  EXPECT_EQ(m->attr.blockTabCount, 1u);

  WriteSysBlocks("没有");
  auto u = Open({user->id}, user->id, STKPTR(0, 0, 3));
  u->RemoveBlockTab(user->id);   // no such block: the first market's block, not block id 0 blindly
  ASSERT_EQ(u->TabCount(), 1);
  EXPECT_EQ(u->ShownBlock(), marketBlock);
}

TEST_F(Report, AddingATabAtSixtyFourShowsTheLimit) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  ScriptedChooser chooser;
  IShellDialogs* previous = SetShellDialogs(&chooser);
  std::vector<std::uint16_t> ids(64, user->id);
  auto full = Open(ids, user->id, STKPTR(0, 0, 3));
  ASSERT_EQ(full->TabCount(), 64);
  full->N1Click();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].caption, "提示");
  EXPECT_EQ(chooser.asked, 0);

  auto m = Open({user->id}, user->id, STKPTR(0, 0, 3));
  chooser.answer = preset->id;
  m->N1Click();
  EXPECT_EQ(Tabs(*m), (std::vector<std::uint16_t>{user->id, preset->id}));
  EXPECT_EQ(m->ShownBlock(), preset);
  m->N1Click();   // already open: selected, not added again
  EXPECT_EQ(m->TabCount(), 2);
  SetShellDialogs(previous);
}

TEST(HiddenCodeSet, WholeEntriesAnywhereInTheList) {
  struct Case {
    const char* list;
    const char* code;
    bool hidden;
  };
  const Case cases[] = {{"600001", "600001", true},
                        {"600002,600001", "600001", true},
                        {"1600001,600001", "600001", true},   // first found inside a longer entry
                        {"1600001", "600001", false},
                        {"6000011", "600001", false},
                        {"", "600001", false},
                        {",,600001,", "600001", true},
                        {"600001", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(HiddenCodeSet(c.list).Contains(c.code), c.hidden);
  }
}

TEST_F(Report, HiddenCodesLeaveSystemBlocksOnly) {
  WriteHidden(marketBlock->name, "1600001,600001,600004");
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600000", "600002", "600003", "600005"}));

  m->grid.row = 2;   // 600002
  m->H1Click();
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600000", "600003", "600005"}));
  EXPECT_EQ(ReadHiddenCodes(marketBlock->name), "1600001,600001,600004,600002");
  EXPECT_EQ(m->grid.row, 2);

  m->W1Click();
  EXPECT_EQ(m->RowCount(), 6);
  EXPECT_EQ(ReadHiddenCodes(marketBlock->name), "");

  // A user block has no hidden codes.
  WriteHidden(user->name, "600001");
  auto u = Open({user->id}, user->id, STKPTR(0, 0, 3));
  EXPECT_EQ(u->RowCount(), 4);
  u->H1Click();
  EXPECT_EQ(u->RowCount(), 4);
}

TEST_F(Report, AFullHiddenListRefusesTheCodeButTheRowGoes) {
  const std::string nearlyFull(4090, '9');
  WriteHidden(marketBlock->name, nearlyFull);
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  ASSERT_EQ(m->RowCount(), 6);
  m->H1Click();
  EXPECT_EQ(m->RowCount(), 5);
  EXPECT_EQ(ReadHiddenCodes(marketBlock->name), nearlyFull);
  WriteHidden(marketBlock->name, std::string(4088, '9'));
  EXPECT_TRUE(HideCode(marketBlock->name, "600001"));   // 4088 + 1 + 6 = 4095 bytes and the terminator
  EXPECT_EQ(ReadHiddenCodes(marketBlock->name).size(), 4095u);
}

TEST_F(Report, LocalSortsAndHeaderDoubleClicks) {
  auto m = Open({user->id}, user->id, STKPTR(0, 0, 3));
  m->attr.sortColumn = 6;
  m->attr.columnIds[0] = 0;
  m->HeaderDoubleClick(0);   // 序, flag 1: smallest first
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600003", "600001", "600005", "CU01"}));
  EXPECT_EQ(m->directionFlag, 1);
  m->HeaderDoubleClick(0);
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"CU01", "600005", "600001", "600003"}));
  EXPECT_EQ(m->directionFlag, 0);
  EXPECT_EQ(m->grid.row, 1);
  EXPECT_EQ(m->attr.instrument, STKPTR(1, 0, 0));

  // Not sortable: only the sort column changes.
  const auto before = RowCodes(*m);
  const std::size_t requests = client.requests.size();
  m->SortByColumn(22);
  EXPECT_EQ(m->attr.sortColumn, 22u);
  EXPECT_EQ(RowCodes(*m), before);
  EXPECT_EQ(client.requests.size(), requests);
}

// A column the server sorts stands in its order at once, by the quotes the terminal holds as the
// cells show them, while the request goes out: a double click on its header shows the top in
// either direction, a later sort (the timer's) keeps the current row wherever it moved, and a
// list without a server follows the arrow too.
TEST_F(Report, AColumnTheServerSortsIsOrderedByTheQuotesHeldUntilItsAnswerComes) {
  const std::uint32_t lasts[] = {1000, 1070, 1020, 1090, 1040, 1010};   // 600000 .. 600005
  for (int i = 0; i < 6; ++i) sh->quotes[i].last = lasts[i];
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 4));
  m->attr.sortColumn = 0;
  m->attr.columnIds[0] = 6;   // 最新
  std::size_t requests = client.requests.size();
  m->HeaderDoubleClick(0);
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600003", "600001", "600004", "600002", "600005", "600000"}));
  EXPECT_EQ(m->grid.row, 1);
  EXPECT_EQ(m->attr.instrument, STKPTR(0, 0, 3));
  EXPECT_EQ(client.requests.size(), requests + 1) << "the server is asked all the same";
  m->HeaderDoubleClick(0);
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600000", "600005", "600002", "600004", "600001", "600003"}));
  EXPECT_EQ(m->grid.row, 1);

  // The server's answer (the same order) comes; then the trader picks 600002 and its quote moves.
  std::string answer;
  for (int i = 0; i < 6; ++i) answer += Record(8, 0, i, {static_cast<float>(sh->quotes[i].last)});
  WriteAnswer(1, answer);
  m->ServerSortReady(1, client.requests.back().sequence);
  ASSERT_EQ(RowCodes(*m), (std::vector<std::string>{"600000", "600005", "600002", "600004", "600001", "600003"}));
  m->grid.row = 3;
  m->attr.instrument = m->RowInstrument(2);
  sh->quotes[2].last = 1100;
  m->SortReport();
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600000", "600005", "600004", "600001", "600003", "600002"}));
  EXPECT_EQ(m->grid.row, 6);
  EXPECT_EQ(m->attr.instrument, STKPTR(0, 0, 2));

  client.connected = false;
  requests = client.requests.size();
  m->SortByColumn(11);   // 幅度%, largest first
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600002", "600003", "600001", "600004", "600005", "600000"}));
  EXPECT_EQ(m->grid.row, 1);
  EXPECT_EQ(client.requests.size(), requests);
  EXPECT_FALSE(m->resetToTop) << "no answer is coming to go to the top";
}

TEST_F(Report, ServerSortOfASystemBlockNamesTheBlockAndMatchesRecordsByInstrument) {
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  m->SortByColumn(6);
  ASSERT_FALSE(client.requests.empty());
  const auto request = client.requests.back();
  EXPECT_EQ(request.countOrBlock, marketBlock->id);
  EXPECT_TRUE(request.keys.empty());
  EXPECT_EQ(request.sequence, m->SortSequence());
  // The server answers in another order than the block's, and leaves one instrument out.
  WriteAnswer(11, Record(8, 0, 5, {1005}) + Record(8, 0, 0, {1001}) + Record(8, 0, 3, {1004}) + Record(8, 0, 1, {1002}) +
                      Record(8, 0, 2, {1003}));
  m->ServerSortReady(11, request.sequence);
  EXPECT_FALSE(AnswerExists(11));
  EXPECT_EQ(RowCodes(*m), (std::vector<std::string>{"600005", "600003", "600002", "600001", "600000", "600004"}));
  EXPECT_EQ(m->grid.row, 1);   // the sort asked for the top
}

TEST_F(Report, OnlyTheLatestAnswerIsAppliedAndEveryAnswerIsDeleted) {
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  m->SortByColumn(6);
  const std::uint32_t older = m->SortSequence();
  m->SortReport();   // as after a reconnect: a request of its own number
  const std::uint32_t newer = m->SortSequence();
  ASSERT_NE(older, newer);
  EXPECT_EQ(client.requests.back().sequence, newer);
  WriteAnswer(1, Record(8, 0, 0, {5}) + Record(8, 0, 1, {4}));
  WriteAnswer(2, Record(8, 0, 0, {1}) + Record(8, 0, 1, {2}));
  m->ServerSortReady(2, newer);
  m->ServerSortReady(1, older);   // arrives late
  EXPECT_FALSE(AnswerExists(1));
  EXPECT_FALSE(AnswerExists(2));
  EXPECT_EQ(RowCodes(*m)[0], "600001");
  m->ServerSortReady(3, newer);   // no such file: nothing happens
  EXPECT_EQ(RowCodes(*m)[0], "600001");
}

TEST_F(Report, AListedSortNamesAtMost256MembersAndTheRestTakeThePlaceholder) {
  TMarketData* big = markets.Add(2, markettest::MakeRecord("BIG", 1, 320, 1, "big"), [] {
    std::vector<InstrumentRecord> names;
    for (int i = 0; i < 300; ++i) names.push_back(markettest::MakeInstrument(FormatText("B%d", i).c_str()));
    return names;
  }());
  ASSERT_NE(big, nullptr);
  BlockRecord* block = NewBlock();
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(AppendBlockMember(block, STKPTR(2, 0, static_cast<unsigned short>(i))), 1);
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    auto m = Open({block->id}, block->id, STKPTR(2, 0, 0));
    m->SortByColumn(6);
    m->directionFlag = static_cast<std::uint8_t>(flag);
    m->SortReport();
    const auto& request = client.requests.back();
    ASSERT_EQ(request.countOrBlock, 256u);
    ASSERT_EQ(request.keys.size(), 256u);
    EXPECT_EQ(request.keys[255].index, 255);
    std::string answer;
    for (int i = 0; i < 256; ++i) answer += Record(8, 2, i, {static_cast<float>(100 + i)});
    WriteAnswer(7, answer);
    m->ServerSortReady(7, request.sequence);
    ASSERT_EQ(m->RowCount(), 300);
    // Largest first: the unlisted rows (key 0) come after every price; smallest first (key 1e15)
    // they come last too.
    EXPECT_GE(m->RowInstrument(299).index, 256);
    EXPECT_GE(m->RowInstrument(256).index, 256);
    EXPECT_EQ(m->RowInstrument(0).index, flag == 1 ? 255 : 0);
  }
}

TEST_F(Report, DeletingARowOfASortedUserBlockRemovesThatInstrument) {
  auto m = Open({user->id}, user->id, STKPTR(0, 0, 3));
  m->SortByColumn(6);
  WriteAnswer(4, Record(8, 0, 3, {3}) + Record(8, 0, 1, {9}) + Record(8, 0, 5, {1}) + Record(8, 1, 0, {5}));
  m->ServerSortReady(4, client.requests.back().sequence);
  ASSERT_EQ(RowCodes(*m), (std::vector<std::string>{"600001", "CU01", "600003", "600005"}));
  m->grid.row = 2;   // CU01
  m->N9Click();
  ASSERT_EQ(user->memberCount, 3);
  EXPECT_EQ(user->members[0].index, 3);
  EXPECT_EQ(user->members[1].index, 1);
  EXPECT_EQ(user->members[2].index, 5);
  EXPECT_EQ(user->members[2].position, 2);
  const std::string saved = testsupport::ReadBytes(install.user() / "blocks.ini");
  EXPECT_EQ(saved.find("CU01"), std::string::npos);
  EXPECT_NE(saved.find("600005"), std::string::npos);
}

TEST_F(Report, MovingAColumnInAFuturesListChangesItsSchemeOnly) {
  auto m = Open({futuresBlock->id}, futuresBlock->id, STKPTR(1, 0, 0));
  const ColumnSchemeTable before = TableDefs();
  ASSERT_EQ(m->attr.columnIds[3], 3);
  m->ColumnMoved(3, 0);
  EXPECT_EQ(m->attr.columnIds[0], 3);
  EXPECT_EQ(m->attr.columnIds[1], 0);
  EXPECT_EQ(TableDefs().Id[0][0], 3);
  for (int s = 1; s < kSchemeCount; ++s) EXPECT_EQ(0, std::memcmp(before.Id[s], TableDefs().Id[s], sizeof before.Id[s]));
}

TEST_F(Report, WithoutRowBuffersTheListBehavesAsAnEmptyBlock) {
  std::unique_ptr<ReportModel> m;
  {
    ScopedGuardedAllocLimit limit(60000);   // the keys fit, the rows do not
    m = Open({user->id}, user->id, STKPTR(0, 0, 3));
  }
  EXPECT_EQ(m->RowCount(), 0);
  EXPECT_EQ(m->grid.rowCount, 2);
  m->SortByColumn(6);
  WriteAnswer(5, Record(8, 0, 3, {1}));
  m->ServerSortReady(5, m->SortSequence());
  EXPECT_FALSE(AnswerExists(5));
  m->N9Click();
  m->H1Click();
  EXPECT_EQ(user->memberCount, 4);
  EXPECT_EQ(m->attr.instrument, STKPTR(0, 0, 3));
}


// Every row found at its place through the instrument map, and an instrument of no row absent.
void ExpectRowMapMatches(const ReportModel& m, const char* when) {
  SCOPED_TRACE(when);
  for (int i = 0; i < m.RowCount(); ++i) EXPECT_EQ(m.FindRowOf(m.RowInstrument(i)), i);
  EXPECT_EQ(m.FindRowOf(STKPTR(0, 0, 15)), -1);
  EXPECT_EQ(m.FindRowOf(STKPTR()), -1);
}

TEST_F(Report, TheRowOfAnInstrumentFollowsEveryChangeOfTheRows) {
  auto m = Open({marketBlock->id, user->id, empty->id}, marketBlock->id, STKPTR(0, 0, 4));
  ExpectRowMapMatches(*m, "shown");
  EXPECT_EQ(m->FindRowOf(STKPTR(0, 0, 4)), 4);

  m->attr.sortColumn = 0;
  m->attr.columnIds[0] = 0;
  m->HeaderDoubleClick(0);   // 序 again: largest first
  ASSERT_EQ(RowCodes(*m).front(), "600005");
  ExpectRowMapMatches(*m, "local sort");
  EXPECT_EQ(m->FindRowOf(STKPTR(0, 0, 4)), 1);

  m->SortByColumn(6);
  WriteAnswer(3, Record(8, 0, 2, {5}) + Record(8, 0, 0, {9}) + Record(8, 0, 4, {7}));
  m->ServerSortReady(3, client.requests.back().sequence);
  ASSERT_EQ(RowCodes(*m).front(), "600000");
  ExpectRowMapMatches(*m, "server sort");

  m->grid.row = 1;
  m->H1Click();
  EXPECT_EQ(m->FindRowOf(STKPTR(0, 0, 0)), -1) << "the hidden row";
  ExpectRowMapMatches(*m, "hidden");

  m->TabsChange(1);
  ExpectRowMapMatches(*m, "block switch");
  EXPECT_EQ(m->FindRowOf(STKPTR(1, 0, 0)), 3);
  m->grid.row = 2;   // 600001
  m->N9Click();
  EXPECT_EQ(m->FindRowOf(STKPTR(0, 0, 1)), -1) << "the deleted member";
  ExpectRowMapMatches(*m, "deleted");

  m->TabsChange(2);
  EXPECT_EQ(m->RowCount(), 0);
  EXPECT_EQ(m->FindRowOf(STKPTR(1, 0, 0)), -1) << "an empty block has no rows";
}

class BlockChangeHost final : public shelltest::FakeShellHost {
 public:
  struct Call {
    int code;
    STKPTR instrument;
    int arg;
  };
  void NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t) override { calls.push_back({code, instrument, arg}); }
  std::vector<Call> calls;
};

TEST_F(Report, AddingTheCurrentRowToABlock) {
  BlockChangeHost host;
  IShellHost* previous = SetShellHost(&host);
  auto m = Open({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 2));
  ASSERT_EQ(m->grid.row, 3);

  struct Case {
    const char* what;
    std::uint16_t block;
    int row;
    int members;     // of the user block afterwards
    bool notified;
  };
  const Case cases[] = {
      {"a new member is appended and saved", user->id, 3, 5, true},
      {"a member already there is not added twice", user->id, 3, 5, true},
      {"the header row holds no instrument", user->id, 0, 5, false},
      {"a block that does not exist", 999, 4, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.calls.clear();
    m->grid.row = c.row;
    m->AddSelectedToBlock(c.block);
    EXPECT_EQ(user->memberCount, c.members);
    ASSERT_EQ(host.calls.size(), c.notified ? 1u : 0u);
    if (c.notified) {
      EXPECT_EQ(host.calls[0].code, VN_BLOCKCHANGED);
      EXPECT_EQ(host.calls[0].instrument, STKPTR(0, 0, 2));
      EXPECT_EQ(host.calls[0].arg, c.block);
    }
  }
  EXPECT_EQ(user->members[4].index, 2);
  EXPECT_EQ(user->members[4].position, 4);
  EXPECT_NE(testsupport::ReadBytes(install.user() / "blocks.ini").find("600002"), std::string::npos);

  // An empty list has no current instrument to add.
  host.calls.clear();
  auto list = Open({empty->id}, empty->id, STKPTR());
  list->AddSelectedToBlock(user->id);
  EXPECT_EQ(user->memberCount, 5);
  EXPECT_TRUE(host.calls.empty());
  SetShellHost(previous);
}

}  // namespace
