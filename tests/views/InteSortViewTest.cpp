// The ranking view in a page: construction, the first layout, the answer chain with its stale
// and unreadable answers, block switches, keys, mouse and the chart it opens.
#include "InteSortFixture.h"

#include "platform/windows/WinUser.h"

namespace intesorttest {
namespace {

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;

using InteSortViewTest = InteSortFixture;

LPARAM Point(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Answer-1 bytes giving SH shares 0..count-1 the change (i * 7 % count) - count / 2 tenths of a
// percent: a mixed order that is not the member order.
std::string MixedAnswer1(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const float last = 1000.0f + static_cast<float>((i * 7) % count - count / 2);
    bytes += Record(11, 0, i, {last, 1000});
  }
  return bytes;
}

TEST_F(InteSortViewTest, ConstructionMakesNinePanesAndAsksNothing) {
  TInteSortView* view = Make(shA->id);
  EXPECT_EQ(view->attr.kind, VIEW_INTESORT);
  EXPECT_EQ(view->InstrumentCount(), 25);
  EXPECT_EQ(view->InstrumentAt(0), Sh(0));
  for (int i = 0; i < kRankingPanes; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(view->Pane(i), nullptr);
    EXPECT_NE(view->Pane(i)->handle, nullptr);
    EXPECT_STREQ(view->Pane(i)->Title(), RankingPane(i).title);
    EXPECT_EQ(view->selectedRows[i], i == 0 ? 0 : -1);
  }
  EXPECT_EQ(view->currentPane, 0);
  EXPECT_TRUE(client.requests.empty());
  // A resize before the cell's initialisation lays out and asks nothing either.
  view->SetBounds(0, 0, 600, 500);
  EXPECT_TRUE(client.requests.empty());
  EXPECT_EQ(view->FontHeight(), 0);
}

TEST_F(InteSortViewTest, AMissingOrEmptyBlockStillHasItsPanesAndIgnoresKeysAndMouse) {
  for (std::uint16_t id : {shEmpty->id, static_cast<std::uint16_t>(499)}) {
    SCOPED_TRACE(id);
    TInteSortView* view = MakeInit(id);
    EXPECT_EQ(view->InstrumentCount(), 0);
    ASSERT_NE(view->Pane(8), nullptr);
    for (WPARAM key : {VK_DOWN, VK_RIGHT, VK_RETURN}) SendMessageA(view->Handle(), WM_KEYDOWN, key, 0);
    SendMessageA(view->Pane(4)->handle, WM_LBUTTONDOWN, 0, Point(10, 100));
    EXPECT_EQ(view->currentPane, 0);
    EXPECT_EQ(view->selectedRows[0], 0);
    EXPECT_EQ(view->selectedRows[4], -1);
    ProcessPendingMessages();
    EXPECT_TRUE(receiver->received.empty());
  }
}

TEST_F(InteSortViewTest, TheFirstLayoutSizesTheFontAndStartsTheChain) {
  TInteSortView* view = MakeInit(shA->id, 600, 700);
  EXPECT_EQ(view->FontHeight(), 15);
  const RankingDrawInfo& info = view->DrawInfo();
  EXPECT_GT(info.rowHeight, 1);
  EXPECT_GT(info.nameWidth, 4);
  EXPECT_EQ(info.rowsPerPane, RankingRowsPerPane(700, info.rowHeight));
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].column, 11);
  EXPECT_EQ(client.requests[0].countOrBlock, shA->id);
  EXPECT_TRUE(client.requests[0].keys.empty());
  EXPECT_EQ(client.requests[0].form, 0);
  EXPECT_EQ(client.requests[0].sequence, RankingSerial(view->ChainSequence(), 1));
  EXPECT_EQ(host.asked.back(), (std::pair<int, int>{0, 1}));
  // Each pane is a third of the view.
  EXPECT_EQ(view->Pane(4)->width, 200);
  EXPECT_EQ(view->Pane(4)->height, 233);

  // Later layouts ask again only while more than 20 rows fit.
  view->SetBounds(0, 0, 1200, 700);
  EXPECT_EQ(view->FontHeight(), 25);
  EXPECT_EQ(client.requests.size(), 1u);
  view->SetBounds(0, 0, 1200, 3000);
  ASSERT_GT(view->DrawInfo().rowsPerPane, 20);
  EXPECT_EQ(client.requests.size(), 2u);
}

TEST_F(InteSortViewTest, NothingIsAskedWithoutClientRightOrRankingBlock) {
  client.connected = false;
  MakeInit(shA->id);
  client.connected = true;
  host.granted = {1};
  MakeInit(shA->id);
  host.granted = {0, 1};
  MakeInit(user->id);
  MakeInit(FindCategoryBlock(0, 3)->id);
  EXPECT_TRUE(client.requests.empty());
  MakeInit(szA->id);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(host.asked.back(), (std::pair<int, int>{1, 1}));
}

TEST_F(InteSortViewTest, TheChainRunsOneSixTwoThreeFourFiveFillingEveryPane) {
  sh->record.categories[2].minuteIndex = 0;   // the first minute: volume ratios are 270 x a / b
  TInteSortView* view = MakeInit(shWarrants->id);   // three members
  std::vector<int> asked{client.requests.back().column};
  auto record = [](int size, int index, std::vector<float> abc) { return Record(size, 0, index, abc); };
  // Members 25, 26, 27: the answers rank them differently.
  const std::vector<std::string> answers = {
      record(11, 25, {1010, 1000}) + record(11, 26, {990, 1000}) + record(11, 27, {1050, 1000}),     // 1
      record(11, 25, {105, 100}) + record(11, 26, {100, 100}) + record(11, 27, {90, 100}),           // 6
      record(11, 25, {100, 300}) + record(11, 26, {300, 100}) + record(11, 27, {100, 100}),          // 2
      record(15, 25, {1100, 900, 1000}) + record(15, 26, {1000, 950, 1000}) + record(15, 27, {1200, 900, 1000}),  // 3
      record(11, 25, {10, 100}) + record(11, 26, {500, 100}) + record(11, 27, {1, 0}),               // 4
      record(8, 25, {30000, 0}) + record(8, 26, {10000, 0}) + record(8, 27, {20000, 0}),             // 5
  };
  for (const std::string& bytes : answers) {
    ASSERT_NE(view->ExpectedResult(), 0);
    Answer(view, bytes);
    EXPECT_FALSE(AnswerExists()) << "an applied answer is deleted";
    if (view->ExpectedResult() != 0) asked.push_back(client.requests.back().column);
  }
  EXPECT_EQ(asked, (std::vector<int>{11, 21, 20, 12, 13, 8}));
  EXPECT_EQ(client.requests.size(), 6u) << "nothing after answer 5";
  EXPECT_EQ(view->ExpectedResult(), 0);
  for (const viewstest::SortRequest& r : client.requests) EXPECT_EQ(r.countOrBlock, shWarrants->id);

  const std::vector<std::vector<std::string>> expected = {
      {"权三", "权一", "权二"},   // today's rise
      {"权一", "权二", "权三"},   // five-minute rise
      {"权二", "权三", "权一"},   // order ratio, descending
      {"权二", "权一", "权三"},   // today's fall
      {"权三", "权二", "权一"},   // five-minute fall
      {"权一", "权三", "权二"},   // order ratio, ascending
      {"权三", "权一", "权二"},   // amplitude
      {"权二", "权一", "权三"},   // volume ratio: b = 0 gives 1.0, between 0.1 x and 5 x
      {"权一", "权三", "权二"},   // amount
  };
  for (int pane = 0; pane < kRankingPanes; ++pane) {
    SCOPED_TRACE(pane);
    EXPECT_EQ(Names(view->paneRows[pane]), expected[static_cast<std::size_t>(pane)]);
  }
  // Answer 1 wrote the prices the rows show; answer 3 the high and low.
  EXPECT_EQ(sh->quotes[27].last, 1050u);
  EXPECT_EQ(sh->quotes[27].high, 1200u);
  EXPECT_NEAR(view->paneRows[0][0].price, 10.5, 1e-9);
  EXPECT_NEAR(view->paneRows[0][0].value, 5.0, 1e-9);
  EXPECT_NEAR(view->paneRows[8][0].value, 300.0, 1e-9) << "the amount: a over the price divisor";
  EXPECT_NEAR(view->paneRows[7][0].value, 5.0 * 270, 1e-9);
  EXPECT_NEAR(view->paneRows[7][1].value, 0.1 * 270, 1e-9);
  EXPECT_NEAR(view->paneRows[7][2].value, 1.0, 1e-9);
}

TEST_F(InteSortViewTest, AStaleAnswerAfterABlockSwitchOrARestartIsDroppedAndDeleted) {
  TInteSortView* view = MakeInit(shA->id);
  const std::uint32_t firstChain = client.requests.back().sequence;
  const std::string answer = MixedAnswer1(25);

  // Switched to SZ: block A's answer arrives afterwards.
  EXPECT_EQ(view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(0, 0, 0), szA->id, 0), 1);
  EXPECT_EQ(view->attr.blockTabs[0], szA->id);
  EXPECT_EQ(view->InstrumentCount(), 4);
  ASSERT_EQ(client.requests.size(), 2u);
  EXPECT_EQ(client.requests.back().countOrBlock, szA->id);
  const std::uint32_t before = sh->quotes[3].last;
  Deliver(view, firstChain, answer);
  EXPECT_FALSE(AnswerExists());
  EXPECT_EQ(view->paneRows[0].GetSize(), 0);
  EXPECT_EQ(sh->quotes[3].last, before) << "a stale answer wrote quote records";
  EXPECT_EQ(client.requests.size(), 2u);

  // The refresh restarts the chain: the running one's answer is stale too.
  const std::uint32_t secondChain = client.requests.back().sequence;
  view->ViewNotify(VN_TIMER, STKPTR(0, 0, 0), 1, 0);
  ASSERT_EQ(client.requests.size(), 3u);
  Deliver(view, secondChain, Record(11, 1, 0, {1100, 1000}));
  EXPECT_EQ(view->paneRows[0].GetSize(), 0);
  // An answer for a step the chain does not wait for.
  Deliver(view, RankingSerial(view->ChainSequence(), 6), Record(11, 1, 0, {1100, 1000}));
  EXPECT_EQ(view->paneRows[1].GetSize(), 0);
  Answer(view, Record(11, 1, 0, {1100, 1000}));
  EXPECT_EQ(view->paneRows[0].GetSize(), 4);
}

TEST_F(InteSortViewTest, AnAnswerLeavesTheQuotesOfTheSubscriptionAlone) {
  shelltest::FakeShellClients clients;
  clients.pushClient = true;
  auto* live = new EArray<STKMS>;
  live->Add(STKMS{0, 1});
  clients.PushSubscribe(live, 1, false);
  sh->quotes[1].last = 1234;
  TInteSortView* view = MakeInit(shA->id);
  Answer(view, Record(11, 0, 1, {2000, 1000}) + Record(11, 0, 2, {2000, 1000}));
  EXPECT_EQ(sh->quotes[1].last, 1234u) << "the pushed quote is newer";
  EXPECT_EQ(sh->quotes[2].last, 2000u);
  EXPECT_STREQ(view->paneRows[0][0].name, "股02");
  EXPECT_STREQ(view->paneRows[0][1].name, "股01") << "ranked by its own live change";
}

TEST_F(InteSortViewTest, BlockSwitchesTakeOnlyRankingBlocksWithMembers) {
  TInteSortView* view = MakeInit(shA->id);
  for (std::uint16_t id : {user->id, shEmpty->id, static_cast<std::uint16_t>(498), shA->id}) {
    view->ViewNotify(VN_SHOWINSTRUMENT, STKPTR(0, 0, 0), id, 0);
    EXPECT_EQ(view->attr.blockTabs[0], shA->id) << id;
  }
  EXPECT_EQ(client.requests.size(), 1u);
  view->SetBlock(szA->id);
  EXPECT_EQ(view->attr.blockTabs[0], szA->id);
  EXPECT_EQ(client.requests.size(), 2u);
  EXPECT_EQ(view->ViewNotify(VN_TIMER, STKPTR(0, 0, 0), 0, 0), 1);
  EXPECT_EQ(client.requests.size(), 2u) << "only sub-code 1 refreshes";
}

TEST_F(InteSortViewTest, AnUnreadableAnswerStopsTheChainUntilTheRefresh) {
  TInteSortView* view = MakeInit(shA->id);
  view->ApplySortResult(55, RankingSerial(view->ChainSequence(), 1));   // no such file
  EXPECT_EQ(view->ExpectedResult(), 0);
  EXPECT_EQ(client.requests.size(), 1u);
  view->ViewNotify(VN_TIMER, STKPTR(0, 0, 0), 1, 0);
  EXPECT_EQ(client.requests.size(), 2u);
  EXPECT_EQ(view->ExpectedResult(), 1);
}

TEST_F(InteSortViewTest, AShortAnswerLeavesTheRestAtTheDefaultAndRowsFollowTheCount) {
  TInteSortView* view = MakeInit(shA->id, 900, 700);
  ASSERT_LT(view->DrawInfo().rowsPerPane, 20);
  // Two records and a cut third: the other members sort last.
  Answer(view, Record(11, 0, 4, {1100, 1000}) + Record(11, 0, 9, {950, 1000}) + Record(11, 0, 2, {1200, 1000}).substr(0, 6));
  EXPECT_EQ(view->paneRows[0].GetSize(), 20) << "20 rows of 25 members, though fewer are visible";
  EXPECT_STREQ(view->paneRows[0][0].name, "股04");
  EXPECT_STREQ(view->paneRows[3][0].name, "股09");
  // Answer 6 for the three warrants: three rows.
  view->SetBlock(shWarrants->id);
  Answer(view, Record(11, 0, 25, {1, 1}));
  Answer(view, Record(11, 0, 25, {1, 1}));
  EXPECT_EQ(view->paneRows[1].GetSize(), 3);
  EXPECT_EQ(view->paneRows[4].GetSize(), 3);
}

TEST_F(InteSortViewTest, ArrowKeysMoveTheSelectionAndEnterOpensAChart) {
  TInteSortView* view = MakeInit(shA->id, 900, 700);
  Answer(view, MixedAnswer1(25));
  Answer(view, MixedAnswer1(25));   // answer 6 fills panes 1 and 4
  const int rows = view->DrawInfo().rowsPerPane;
  ASSERT_GT(rows, 2);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(view->currentPane, 1);
  EXPECT_EQ(view->selectedRows[0], -1) << "the old pane's selection is cleared";
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(view->currentPane, 7);
  EXPECT_EQ(view->selectedRows[7], rows - 1);
  EXPECT_EQ(view->selectedRows[1], -1);

  // Pane 7 has no rows yet: Enter opens nothing.
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  ProcessPendingMessages();
  EXPECT_TRUE(receiver->received.empty());

  SendMessageA(view->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(view->currentPane, 1);
  EXPECT_EQ(view->selectedRows[1], 0);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  host.trendFirst = true;
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  ProcessPendingMessages();
  ASSERT_EQ(receiver->received.size(), 2u);
  EXPECT_EQ(receiver->received[0].kind, VIEW_KLINE);
  EXPECT_EQ(receiver->received[0].instrument, view->paneRows[1][0].instrument);
  EXPECT_EQ(receiver->received[0].currentBlock, shA->id);
  EXPECT_EQ(receiver->received[1].kind, VIEW_TREND);
  EXPECT_EQ(receiver->received[1].instrument, view->paneRows[0][0].instrument);
}

TEST_F(InteSortViewTest, AClickSelectsTheRowUnderItAndADoubleClickOpensIt) {
  TInteSortView* view = MakeInit(shA->id, 900, 700);
  Answer(view, MixedAnswer1(25));
  const int h = view->DrawInfo().rowHeight;
  SendMessageA(view->Pane(3)->handle, WM_LBUTTONDOWN, 0, Point(20, h * 3 + 1));
  EXPECT_EQ(view->currentPane, 3);
  EXPECT_EQ(view->selectedRows[3], 2);
  EXPECT_EQ(view->selectedRows[0], -1);
  EXPECT_EQ(page->activeCell, view);
  // A click on a pane without rows changes nothing.
  SendMessageA(view->Pane(5)->handle, WM_LBUTTONDOWN, 0, Point(20, h * 3 + 1));
  EXPECT_EQ(view->currentPane, 3);
  SendMessageA(view->Pane(3)->handle, WM_LBUTTONDBLCLK, 0, Point(20, h * 3 + 1));
  ProcessPendingMessages();
  ASSERT_EQ(receiver->received.size(), 1u);
  EXPECT_EQ(receiver->received[0].instrument, view->paneRows[3][2].instrument);
}

TEST_F(InteSortViewTest, ALayoutKeepsTheSelectionWithinTheRowsThatFit) {
  TInteSortView* view = MakeInit(shA->id, 900, 700);
  Answer(view, MixedAnswer1(25));
  const int rows = view->DrawInfo().rowsPerPane;
  SendMessageA(view->Handle(), WM_KEYDOWN, VK_UP, 0);   // pane 6, last row
  EXPECT_EQ(view->selectedRows[6], rows - 1);
  view->SetBounds(0, 0, 900, 350);
  EXPECT_EQ(view->selectedRows[6], view->DrawInfo().rowsPerPane - 1);
}

TEST_F(InteSortViewTest, TheLinkItemTogglesTheCellsLinkFlag) {
  TInteSortView* view = Make(shA->id);
  EXPECT_STREQ(view->NISS1->Caption().c_str(), "联动(&S)");
  const bool before = view->linkFlag;
  view->NISS1Click(view->NISS1);
  EXPECT_NE(view->linkFlag, before);
  view->PopupMenu1Popup(view->PopupMenu1);
  EXPECT_EQ(view->NISS1->Checked(), view->linkFlag);
}

TEST_F(InteSortViewTest, CloseFreesThePanesAndTheDrawingObjects) {
  TInteSortView* view = MakeInit(shA->id);
  ASSERT_NE(view->DrawInfo().font, nullptr);
  TCloseAction action = caNone;
  view->FormClose(view, action);
  EXPECT_EQ(action, caFree);
  for (int i = 0; i < kRankingPanes; ++i) EXPECT_EQ(view->Pane(i), nullptr);
  EXPECT_EQ(view->DrawInfo().font, nullptr);
  EXPECT_EQ(view->DrawInfo().backBuffer, nullptr);
}

}  // namespace
}  // namespace intesorttest
