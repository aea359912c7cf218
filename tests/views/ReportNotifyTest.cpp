// The quote list's answers to the main window: each notification code and timer kind through a
// recording main window and request client, in the foreground and behind another zoomed cell,
// and the two collections for the subscription and the snapshot request.
#include "ReportNotifyFixture.h"
#include "core/CoreUtil.h"
#include "data/FakeRequestClient.h"
#include "data/IRequestClient.h"
#include "data/TradableShares.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Codes(const EArray<STKMS>& keys) {
  std::vector<std::string> codes;
  for (int i = 0; i < keys.GetSize(); ++i) {
    const InstrumentRecord* record = GetInstrumentRecord(STKPTR(keys[i].market, 0, keys[i].index));
    codes.push_back(record != nullptr ? record->code : "?");
  }
  return codes;
}

std::vector<std::string> Codes(const std::vector<STKMS>& keys) {
  EArray<STKMS> list;
  for (const STKMS& k : keys) list.Add(k);
  return Codes(list);
}

class ReportNotifyTest : public viewstest::ReportViewFixture {
 protected:
  // A list showing the empty block (a list is made on a block holding its instrument).
  TReportView* MakeEmptyList() {
    TReportView* view = Make({user->id, empty->id}, user->id, STKPTR(0, 0, 3));
    bool allow = true;
    view->TabsChange(view->Tabs, 1, allow);
    return view;
  }
};

// ---- Code 0: quote update ----

TEST_F(ReportNotifyTest, QuoteStoresFlagsOfItsRowAndFlagsZeroKeepTheHighlight) {
  TReportView* view = MakeUserList();
  ASSERT_EQ(RowCodes(view->Model()), (std::vector<std::string>{"600003", "600001", "600005", "CU01"}));
  view->changeTick = 64990;
  EXPECT_EQ(view->ViewNotify(VN_QUOTE, STKPTR(0, 0, 5), 0, 0x81), 1);
  EXPECT_EQ(view->Model().Rows()[2].changeFlags, 0x81u);
  EXPECT_EQ(view->Model().Rows()[2].changeTick, 64990u);
  view->changeTick = 3;
  EXPECT_EQ(view->ViewNotify(VN_QUOTE, STKPTR(0, 0, 5), 0, 0), 1);
  EXPECT_EQ(view->Model().Rows()[2].changeFlags, 0x81u) << "flags 0 only repaint";
  EXPECT_EQ(view->Model().Rows()[2].changeTick, 64990u);
  for (int i : {0, 1, 3}) EXPECT_EQ(view->Model().Rows()[i].changeFlags, 0u) << i;
}

TEST_F(ReportNotifyTest, QuoteForAnInstrumentNotListedOrOutsideItsMarketChangesNothing) {
  TReportView* view = MakeUserList();
  const std::vector<std::string> before = RowCodes(view->Model());
  for (STKPTR instrument : {STKPTR(0, 0, 0), STKPTR(0, 0, 999), STKPTR(7, 0, 1), STKPTR(1, 0, 2)}) {
    EXPECT_EQ(view->ViewNotify(VN_QUOTE, instrument, 0, 0x01), 1);
  }
  EXPECT_EQ(RowCodes(view->Model()), before);
  for (int i = 0; i < view->Model().RowCount(); ++i) EXPECT_EQ(view->Model().Rows()[i].changeFlags, 0u) << i;
}

// ---- Code 1: show block ----

TEST_F(ReportNotifyTest, ShowBlockAddsItsTabShowsItAndSortsByTheColumn) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  EXPECT_EQ(view->TabText(0), "上海") << "the market's name without 市场";
  EXPECT_EQ(view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), user->id | 0x7FFF0000, 9), 1);
  ASSERT_EQ(view->TabCount(), 2);
  EXPECT_EQ(view->TabText(1), "自选");
  EXPECT_EQ(view->attr.blockTabCount, 2u);
  EXPECT_EQ(view->attr.blockTabs[1], user->id);
  EXPECT_EQ(view->attr.currentBlock, user->id);
  EXPECT_EQ(view->attr.sortColumn, 9u);
  EXPECT_EQ(RowCodes(view->Model()), (std::vector<std::string>{"600001", "600003", "600005", "CU01"}));

  // An open tab is selected again, not added.
  view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), marketBlock->id, 0);
  EXPECT_EQ(view->TabCount(), 2);
  EXPECT_EQ(view->attr.currentBlock, marketBlock->id);
  EXPECT_EQ(view->Model().ShownTab(), 0);
  EXPECT_EQ(view->attr.sortColumn, 0u);
}

TEST_F(ReportNotifyTest, ShowBlockRefusesASixtyFifthTabAndKeepsTheSort) {
  std::string ini = "[FileInfo]\r\nVersion=1\r\n";
  for (int b = 0; b < 65; ++b) ini += "\r\n[B" + std::to_string(b) + "]\r\nI1=SH 600000\r\n";
  testsupport::WriteBytes(install.user() / "blocks.ini", ini);
  RebuildBlocks();
  std::vector<std::uint16_t> ids;
  for (int b = 0; b < 64; ++b) {
    const BlockRecord* block = FindBlockByName(FormatText("B%d", b).c_str());
    ASSERT_NE(block, nullptr) << b;
    ids.push_back(block->id);
  }
  const BlockRecord* extra = FindBlockByName("B64");
  ASSERT_NE(extra, nullptr);
  TReportView* view = Make(ids, ids[0], STKPTR(0, 0, 0));
  ASSERT_EQ(view->TabCount(), 64);
  const std::uint32_t sortBefore = view->attr.sortColumn;
  const std::size_t requestsBefore = client.requests.size();

  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  EXPECT_EQ(view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), extra->id, 6), 1);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "提示");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(view->TabCount(), 64);
  EXPECT_EQ(view->attr.blockTabCount, 64u);
  EXPECT_EQ(view->attr.currentBlock, ids[0]);
  EXPECT_EQ(view->attr.sortColumn, sortBefore);
  EXPECT_EQ(client.requests.size(), requestsBefore);

  // An open tab is still selected with 64 open.
  view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), ids[63], 0);
  EXPECT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(view->attr.currentBlock, ids[63]);
}

TEST_F(ReportNotifyTest, ShowBlockOfABlockThatDoesNotExistChangesNothing) {
  TReportView* view = MakeUserList();
  view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(), 4000, 9);
  EXPECT_EQ(view->TabCount(), 1);
  EXPECT_EQ(view->attr.currentBlock, user->id);
  EXPECT_NE(view->attr.sortColumn, 9u);
}

// ---- Code 8: timers ----

TEST_F(ReportNotifyTest, PageCyclingPagesDownUntilTheLastRowThenStartsOverWithANewSubscription) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  zuvo::platform::ProcessPendingMessages();
  // As tall as the header and three rows and a half: the six rows need more than one page.
  const int pitch = view->DrawGrid1->DefaultRowHeight() + view->DrawGrid1->GridLineWidth();
  view->SetBounds(0, 0, 400, view->ToolPanel->Height() + pitch * 4 + pitch / 2);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_LT(view->VisibleDataRows(), 5);
  const int resubscribes = host.resubscribes;
  view->SetCurrentRow(2);
  const HWND focus = GetFocus();
  view->ViewNotify(VN_TIMER, STKPTR(), 0, 0);
  // The rows page down as PageDown pages them, the current row keeping its place on the page,
  // and no key is sent: the keys stay wherever the trader has them.
  MSG key{};
  EXPECT_FALSE(PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) << "no key is sent";
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_GT(view->TopRow(), 1);
  EXPECT_EQ(view->CurrentRow() - view->TopRow(), 1);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(host.resubscribes, resubscribes + 1) << "the rows newly shown are subscribed";

  view->SetCurrentRow(6);   // the last of six rows
  zuvo::platform::ProcessPendingMessages();
  const int atLastRow = host.resubscribes;
  view->ViewNotify(VN_TIMER, STKPTR(), 0, 0);
  EXPECT_EQ(view->CurrentRow(), 1);
  EXPECT_EQ(view->TopRow(), 1);
  EXPECT_EQ(int{view->attr.instrument.index}, int{view->RowInstrument(0).index});
  EXPECT_GT(host.resubscribes, atLastRow) << "the first rows are subscribed again";
}

TEST_F(ReportNotifyTest, ThirtySecondSortAsksTheServerAgainOnlyInTheForegroundForServerColumns) {
  TReportView* view = Make({marketBlock->id}, marketBlock->id, STKPTR(0, 0, 0));
  struct Case {
    const char* what;
    std::uint32_t column;
    bool zoomOther, zoomSelf, connected;
    bool asks;
  };
  const Case cases[] = {
      {"server column", 6, false, false, true, true},
      {"this cell zoomed", 6, false, true, true, true},
      {"another cell zoomed", 6, true, false, true, false},
      {"no request client", 6, false, false, false, false},
      {"position", 0, false, false, true, false},
      {"name", 1, false, false, true, false},
      {"code", 9, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->attr.sortColumn = c.column;
    page->zoomedCell = c.zoomOther ? other : c.zoomSelf ? view : nullptr;
    client.connected = c.connected;
    const std::size_t before = client.requests.size();
    EXPECT_EQ(view->ViewNotify(VN_TIMER, STKPTR(), 1, 0), 1);
    ASSERT_EQ(client.requests.size(), before + (c.asks ? 1 : 0));
    if (c.asks) {
      EXPECT_EQ(client.requests.back().column, 6);
      EXPECT_EQ(client.requests.back().form, 0);
      EXPECT_EQ(client.requests.back().sequence, view->Model().SortSequence());
    }
  }
}

TEST_F(ReportNotifyTest, FastChangeRequestListsTheVisibleEntitledRowsInForm1) {
  TReportView* view = MakeUserList();
  host.granted = {0};   // no futures
  ShowColumns(view, {0, 1, 21, 6}, 0);
  ShowRows(view, 1, 10);
  const std::size_t before = client.requests.size();
  EXPECT_EQ(view->ViewNotify(VN_TIMER, STKPTR(), 2, 0), 1);
  ASSERT_EQ(client.requests.size(), before + 1);
  const viewstest::SortRequest& r = client.requests.back();
  EXPECT_EQ(r.sequence, 0u);
  EXPECT_EQ(r.column, 21);
  EXPECT_EQ(r.form, 1);
  EXPECT_EQ(r.countOrBlock, 3u);
  EXPECT_EQ(Codes(r.keys), (std::vector<std::string>{"600003", "600001", "600005"}));

  // From the top row to the top row plus the visible rows.
  ShowRows(view, 2, 1);
  view->ViewNotify(VN_TIMER, STKPTR(), 2, 0);
  EXPECT_EQ(Codes(client.requests.back().keys), (std::vector<std::string>{"600001", "600005"}));
}

TEST_F(ReportNotifyTest, FastChangeRequestNeedsForegroundClientColumnAndAnotherSort) {
  TReportView* view = MakeUserList();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> columns;
    std::uint32_t sort;
    bool zoomOther, connected;
    bool asks;
  };
  const Case cases[] = {
      {"all conditions", {0, 21}, 6, false, true, true},
      {"sorted by fast change", {0, 21}, 21, false, true, false},
      {"column not shown", {0, 6}, 6, false, true, false},
      {"another cell zoomed", {0, 21}, 6, true, true, false},
      {"no request client", {0, 21}, 6, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowColumns(view, c.columns, c.sort);
    ShowRows(view, 1, 10);
    page->zoomedCell = c.zoomOther ? other : nullptr;
    client.connected = c.connected;
    const std::size_t before = client.requests.size();
    view->ViewNotify(VN_TIMER, STKPTR(), 2, 0);
    EXPECT_EQ(client.requests.size(), before + (c.asks ? 1 : 0));
  }
}

TEST_F(ReportNotifyTest, FastChangeRequestNamesAtMost256Instruments) {
  std::vector<InstrumentRecord> names;
  for (int i = 0; i < 300; ++i) names.push_back(markettest::MakeInstrument(FormatText("B%d", 1000 + i).c_str()));
  markets.Add(2, markettest::MakeRecord("BIG", 1, 400, 1, "big"), names);
  RebuildBlocks();
  const BlockRecord* big = FindBlockByKey(kBlockPerMarket, 2);
  ASSERT_NE(big, nullptr);
  TReportView* view = Make({big->id}, big->id, STKPTR(2, 0, 0));
  ASSERT_EQ(view->RowCount(), 300);
  ShowColumns(view, {0, 21}, 0);
  ShowRows(view, 1, 299);
  const std::size_t before = client.requests.size();
  view->ViewNotify(VN_TIMER, STKPTR(), 2, 0);
  ASSERT_EQ(client.requests.size(), before + 1);
  EXPECT_EQ(client.requests.back().countOrBlock, 256u);
  ASSERT_EQ(client.requests.back().keys.size(), 256u);
  // (The key's fields are packed: read them as values.)
  EXPECT_EQ(int{client.requests.back().keys.front().index}, int{view->RowInstrument(0).index});
  EXPECT_EQ(int{client.requests.back().keys.back().index}, int{view->RowInstrument(255).index});
}

TEST_F(ReportNotifyTest, EmptyListAsksNoFastChange) {
  TReportView* view = MakeEmptyList();
  ASSERT_EQ(view->RowCount(), 0);
  ShowColumns(view, {0, 21}, 6);
  const std::size_t before = client.requests.size();
  view->ViewNotify(VN_TIMER, STKPTR(), 2, 0);
  EXPECT_EQ(client.requests.size(), before);
}

// ---- Code 10: block changed ----

TEST_F(ReportNotifyTest, BlockChangedRenamesItsTabAndReloadsTheShownBlock) {
  TReportView* view = Make({marketBlock->id, user->id}, user->id, STKPTR(0, 0, 3));
  ASSERT_EQ(view->RowCount(), 4);
  std::strcpy(user->name, "长线");
  user->memberCount = 2;
  EXPECT_EQ(view->ViewNotify(VN_BLOCKCHANGED, STKPTR(), user->id, 0), 1);
  EXPECT_EQ(view->TabText(1), "长线");
  EXPECT_EQ(view->RowCount(), 2) << "the shown block is read again";

  // A tab that is not shown is only renamed.
  std::strcpy(marketBlock->name, "沪市市场");
  view->ViewNotify(VN_BLOCKCHANGED, STKPTR(), marketBlock->id, 0);
  EXPECT_EQ(view->TabText(0), "沪市");
  EXPECT_EQ(view->attr.currentBlock, user->id);
  EXPECT_EQ(view->RowCount(), 2);

  // A block without a tab changes nothing.
  view->ViewNotify(VN_BLOCKCHANGED, STKPTR(), preset->id, 0);
  EXPECT_EQ(view->TabCount(), 2);
}

// ---- Code 15: font size ----

TEST_F(ReportNotifyTest, FontStepMovesOneStepWithinZeroToTen) {
  TReportView* view = MakeUserList();
  struct Case {
    int from, direction, to;
  };
  const Case cases[] = {{0, 1, 1}, {9, 1, 10}, {10, 1, 10}, {1, -1, 0}, {0, -1, 0},
                        {5, 7, 6}, {5, -7, 4}, {5, 0, 5},   {99, 1, 10}, {-4, -1, 0}};
  for (const Case& c : cases) {
    view->attr.fontStep = c.from;
    EXPECT_EQ(view->ViewNotify(VN_FONTSTEP, STKPTR(), c.direction, 0), 1);
    EXPECT_EQ(view->attr.fontStep, c.to) << c.from << " by " << c.direction;
  }
}

TEST_F(ReportNotifyTest, FontStepRebuildsTheCellFontsOnePixelHigher) {
  TReportView* view = MakeUserList();
  auto height = [](HFONT font) {
    LOGFONTA lf{};
    return GetObjectA(font, sizeof lf, &lf) != 0 ? lf.lfHeight : -1;
  };
  view->attr.fontStep = 3;
  view->ViewNotify(VN_FONTSTEP, STKPTR(), -1, 0);
  const LONG name = height(view->NameFont()), number = height(view->NumberFont()), header = height(view->HeaderFont());
  view->ViewNotify(VN_FONTSTEP, STKPTR(), 1, 0);
  EXPECT_EQ(height(view->NameFont()), name + 1);
  EXPECT_EQ(height(view->NumberFont()), number + 1);
  EXPECT_EQ(height(view->HeaderFont()), header + 1);
}

TEST_F(ReportNotifyTest, OtherCodesDoNothingAndAnswerOne) {
  TReportView* view = MakeUserList();
  const std::size_t before = client.requests.size();
  for (int code : {-1, 2, 9, 14, 16, 1000}) EXPECT_EQ(view->ViewNotify(code, STKPTR(0, 0, 3), 2, 0x7F), 1) << code;
  EXPECT_EQ(client.requests.size(), before);
  EXPECT_EQ(view->Model().Rows()[0].changeFlags, 0u);
}

// ---- Collection ----

TEST_F(ReportNotifyTest, CollectsTheVisibleRowsOnceEachWithRights) {
  TReportView* view = MakeUserList();
  host.granted = {0};
  ShowRows(view, 1, 10);
  EArray<STKMS> list;
  list.Add(STKMS{0, 1});   // 600001, already asked for by another view
  view->ViewCollectInstruments(list);
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"600001", "600003", "600005"}));

  host.granted = {0, 1};
  ShowRows(view, 3, 1);   // grid rows 3 and 4
  EArray<STKMS> lower;
  view->ViewCollectInstruments(lower);
  EXPECT_EQ(Codes(lower), (std::vector<std::string>{"600005", "CU01"}));
}

TEST_F(ReportNotifyTest, CollectsNothingBehindAnotherZoomedCell) {
  TReportView* view = MakeUserList();
  ShowColumns(view, {0, 21}, 6);
  ShowRows(view, 1, 10);
  page->zoomedCell = other;
  EArray<STKMS> push, snapshot;
  const std::size_t before = client.requests.size();
  view->ViewCollectInstruments(push);
  view->CollectSnapshotRequests(snapshot);
  EXPECT_EQ(push.GetSize(), 0);
  EXPECT_EQ(snapshot.GetSize(), 0);
  EXPECT_EQ(client.requests.size(), before);

  page->zoomedCell = view;
  view->ViewCollectInstruments(push);
  EXPECT_EQ(push.GetSize(), 4);
}

TEST_F(ReportNotifyTest, SnapshotRequestTakesRowsWithoutASnapshotAndAsksFastChange) {
  TReportView* view = MakeUserList();
  host.granted = {0};
  sh->extras[3].filled = 1;   // 600003 has its snapshot
  ShowColumns(view, {0, 21}, 21);   // sorted by the column itself: still asked here
  ShowRows(view, 1, 10);
  const std::size_t before = client.requests.size();
  EArray<STKMS> snapshot;
  snapshot.Add(STKMS{0, 5});
  view->CollectSnapshotRequests(snapshot);
  EXPECT_EQ(Codes(snapshot), (std::vector<std::string>{"600005", "600001"}));
  ASSERT_EQ(client.requests.size(), before + 1);
  EXPECT_EQ(client.requests.back().form, 1);
  EXPECT_EQ(client.requests.back().column, 21);

  // Without the column no fast-change request.
  ShowColumns(view, {0, 6}, 6);
  EArray<STKMS> again;
  view->CollectSnapshotRequests(again);
  EXPECT_EQ(client.requests.size(), before + 1);
  EXPECT_EQ(again.GetSize(), 2);
}

TEST_F(ReportNotifyTest, TurnoverColumnAsksTheVisibleSharesExRightsFilesOncePerTradingDay) {
  RequestClientOwner owner;
  FakeRequestClient* requests = owner.Install(std::make_unique<FakeRequestClient>());
  ForgetAllTradableShares();
  const auto askedCodes = [&] {
    std::vector<STKMS> keys;
    for (const FakeRequestClient::Call& call : requests->calls) {
      if (call.op != "RequestWeights") continue;
      keys.push_back(STKMS{static_cast<std::uint8_t>(call.args[0]), static_cast<std::uint16_t>(call.args[1])});
    }
    return Codes(keys);
  };
  TReportView* view = MakeUserList();   // 600003, 600001, 600005, CU01
  ShowColumns(view, {0, 1, 22}, 6);
  EArray<STKMS> snapshot;
  ShowRows(view, 1, 1);
  view->CollectSnapshotRequests(snapshot);
  EXPECT_EQ(askedCodes(), (std::vector<std::string>{"600003", "600001"}));
  // Scrolled on and back: only the shares not asked for yet; the futures contract has no file.
  ShowRows(view, 2, 2);
  view->CollectSnapshotRequests(snapshot);
  ShowRows(view, 1, 10);
  view->CollectSnapshotRequests(snapshot);
  view->CollectSnapshotRequests(snapshot);
  EXPECT_EQ(askedCodes(), (std::vector<std::string>{"600003", "600001", "600005"}));

  // Without the column, without the market's right or behind another zoomed cell: nothing.
  const struct {
    const char* what;
    std::vector<std::uint8_t> columns;
    std::set<int> rights;
    bool zoomedAway;
  } quiet[] = {
      {"no 换手率% column", {0, 1, 6}, {0, 1}, false},
      {"no right to the market", {0, 1, 22}, {1}, false},
      {"another cell zoomed", {0, 1, 22}, {0, 1}, true},
  };
  for (const auto& c : quiet) {
    SCOPED_TRACE(c.what);
    ForgetAllTradableShares();
    requests->calls.clear();
    ShowColumns(view, c.columns, 6);
    host.granted = c.rights;
    page->zoomedCell = c.zoomedAway ? other : nullptr;
    view->CollectSnapshotRequests(snapshot);
    EXPECT_EQ(requests->CountCalls("RequestWeights"), 0);
  }
  page->zoomedCell = nullptr;
  ForgetAllTradableShares();
}

TEST_F(ReportNotifyTest, EmptyListCollectsNothing) {
  TReportView* view = MakeEmptyList();
  ASSERT_EQ(view->RowCount(), 0);
  ShowColumns(view, {0, 21}, 6);
  ShowRows(view, 1, 10);
  const std::size_t before = client.requests.size();
  EArray<STKMS> push, snapshot;
  view->ViewCollectInstruments(push);
  view->CollectSnapshotRequests(snapshot);
  EXPECT_EQ(push.GetSize(), 0);
  EXPECT_EQ(snapshot.GetSize(), 0);
  EXPECT_EQ(client.requests.size(), before);
}

}  // namespace
