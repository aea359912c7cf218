// The information views against the local quote server, through the main window's hub: one user
// action asks the server for each thing once, however the replies come back (a reply must never
// lead to a request for the same thing again), the view shows what arrived, and a text the
// server refuses says so in the pane instead of leaving it blank.
#include "views/ViewServerFixture.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/TrendHistory.h"
#include "data/NewsIndex.h"
#include "data/StkPtr.h"
#include "platform/text/Text.h"
#include "shell/ViewTypes.h"
#include "views/F10form.h"
#include "views/Infolink.h"
#include "views/Integsort.h"
#include "views/Msgeform.h"
#include "views/Zqnote.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using viewservertest::ViewServerTest;

constexpr std::uint8_t kNewsType = 15;
constexpr std::uint8_t kNotesType = 16;
constexpr std::uint8_t kSortType = 101;
constexpr std::uint8_t kInfoIndexType = 40;
constexpr std::uint8_t kInfoTextType = 41;
// What the server's error switch says when it refuses with a level above 0.
const std::string kSwitchText = "服务器按测试开关拒绝了这个请求。";
const std::string kNoSuchItem = "无此项资料";

std::string PaneText(zuvo::views::TTextPane& pane) {
  std::string text;
  for (const std::string& line : pane.TextLines()) text += line;
  return text;
}

STKPTR Stock(int market, const char* code) {
  STKPTR stk;
  int hint = market;
  EXPECT_TRUE(FindStkPtrByCode(code, &hint, &stk, false)) << code;
  return stk;
}

class ViewReplies : public ViewServerTest {
 protected:
  TF10View* ShowF10(const char* code) { return ShowF10(Stock(0, code)); }
  TF10View* ShowF10(STKPTR instrument) {
    VIEW_ATTR_12 attr;
    EXPECT_NE(DefaultViewAttr(VIEW_F10, &attr), 0);
    attr.instrument = instrument;
    return dynamic_cast<TF10View*>(Show(attr));
  }
};

// ---- F10 ---------------------------------------------------------------------------------------

class F10Replies : public ViewReplies, public testing::WithParamInterface<int> {};

// F10 on a stock, with the clock word where the login left it and five minutes behind (a server
// whose clock is behind the system's sets it so): the index is asked for once, its arrival shows
// the sections, and section 0's text is asked for once and shown.
TEST_P(F10Replies, F10OnAStockAsksForItsIndexAndSectionOnceAndShowsThem) {
  StartFrame(nettest::kFridayMorning, GetParam());
  if (HasFatalFailure()) return;
  const std::uint64_t indexes = Asked(kInfoIndexType);
  const std::uint64_t texts = Asked(kInfoTextType);
  TF10View* view = ShowF10("600100");
  ASSERT_NE(view, nullptr);
  Settle(kInfoIndexType, indexes);
  EXPECT_EQ(Asked(kInfoIndexType) - indexes, 1u) << "the index once, never again for its own reply";
  EXPECT_EQ(Asked(kInfoTextType) - texts, 1u) << "section 0's text once";
  EXPECT_GT(view->SectionCount(), 0);
  EXPECT_FALSE(PaneText(view->Pane()).empty()) << "section 0 is shown";

  // Showing it again later asks nothing: the index written since the login is current.
  const std::uint64_t again = Asked(kInfoIndexType);
  view->ViewNotify(VN_SHOWINSTRUMENT, view->attr.instrument, static_cast<int>(view->attr.currentBlock), 0);
  Settle(kInfoIndexType, again);
  EXPECT_EQ(Asked(kInfoIndexType), again);
}

INSTANTIATE_TEST_SUITE_P(ClockBehindByMinutes, F10Replies, testing::Values(0, 5));

// A refused section text or index: asked once, and the pane gives the server's words, or
// "无此项资料" when the refusal has none.
TEST_F(ViewReplies, ARefusedF10TextOrIndexSaysWhyInThePane) {
  struct Case {
    const char* fault;
    std::uint8_t type;
    const std::string* shown;
  };
  const Case cases[] = {
      {"error=41:5", kInfoTextType, &kSwitchText},
      {"error=41:0", kInfoTextType, &kNoSuchItem},
      {"error=40:5", kInfoIndexType, &kSwitchText},
  };
  StartFrame();
  if (HasFatalFailure()) return;
  // A stock of its own for each case: nothing cached by an earlier one.
  const STKPTR first = Stock(0, "600100");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.fault);
    On(c.fault);
    const std::uint64_t before = Asked(c.type);
    TF10View* view = ShowF10(STKPTR(first.market, 0, static_cast<unsigned short>(first.index + i)));
    ASSERT_NE(view, nullptr);
    Settle(c.type, before);
    EXPECT_EQ(Asked(c.type) - before, 1u);
    EXPECT_EQ(PaneText(view->Pane()), *c.shown);
    Off("error");
  }
}

// ---- News --------------------------------------------------------------------------------------

class NewsReplies : public ViewReplies {
 protected:
  // The news list caught up, a news view on it, and the newest item's id.
  TMsgFormView* ShowNews(std::uint32_t* newest) {
    client_->RequestNews(false, 0);
    Settle(kNewsType, Asked(kNewsType), 100);
    NewsRecord records[1];
    const int count = NewsIndex.GetLatest(0, records, 1);
    EXPECT_EQ(count, 1) << "the server has news";
    *newest = count == 1 ? records[0].id : 0;
    VIEW_ATTR_12 attr;
    EXPECT_NE(DefaultViewAttr(VIEW_NEWS, &attr), 0);
    return dynamic_cast<TMsgFormView*>(Show(attr));
  }
};

TEST_F(NewsReplies, OpeningAnItemAsksForItsTextOnceAndShowsIt) {
  StartFrame();
  if (HasFatalFailure()) return;
  std::uint32_t id = 0;
  TMsgFormView* view = ShowNews(&id);
  ASSERT_NE(view, nullptr);
  const std::uint64_t before = Asked(kNewsType);
  view->MsgShowNewsItem(0, id);
  Settle(kNewsType, before);
  EXPECT_EQ(Asked(kNewsType) - before, 1u);
  EXPECT_FALSE(PaneText(view->Pane()).empty());

  // The more-news row asks for the older items once.
  const std::uint64_t more = Asked(kNewsType);
  view->N8Click(nullptr);
  view->NewsList->SetItemIndex(view->NewsList->Items()->Count() - 1);
  view->NewsListDblClick(view->NewsList);
  Settle(kNewsType, more);
  EXPECT_EQ(Asked(kNewsType) - more, 1u);
}

TEST_F(NewsReplies, ARefusedTextSaysWhyInThePane) {
  StartFrame();
  if (HasFatalFailure()) return;
  std::uint32_t id = 0;
  TMsgFormView* view = ShowNews(&id);
  ASSERT_NE(view, nullptr);
  On("error=15:5");
  const std::uint64_t before = Asked(kNewsType);
  view->MsgShowNewsItem(0, id);
  Settle(kNewsType, before);
  EXPECT_EQ(Asked(kNewsType) - before, 1u);
  EXPECT_EQ(PaneText(view->Pane()), kSwitchText);
}

// ---- Notes -------------------------------------------------------------------------------------

TEST_F(ViewReplies, NotesAskForTheListAndANoteOnceAndARefusedNoteSaysWhy) {
  StartFrame();
  if (HasFatalFailure()) return;
  VIEW_ATTR_12 attr;
  ASSERT_NE(DefaultViewAttr(VIEW_NOTE, &attr), 0);
  attr.currentBlock = 0;
  const std::uint64_t lists = Asked(kNotesType);
  auto* view = dynamic_cast<TZQNoteView*>(Show(attr));
  ASSERT_NE(view, nullptr);
  Settle(kNotesType, lists);
  EXPECT_EQ(Asked(kNotesType) - lists, 1u) << "the list once, not again for its own arrival";
  ASSERT_GE(view->NoteList->Items()->Count(), 2);

  const std::uint64_t notes = Asked(kNotesType);
  view->NoteList->SetItemIndex(0);
  view->NoteListDblClick(view->NoteList);
  Settle(kNotesType, notes);
  EXPECT_EQ(Asked(kNotesType) - notes, 1u);
  EXPECT_FALSE(PaneText(view->Pane()).empty());

  On("error=16:5");
  const std::uint64_t refused = Asked(kNotesType);
  view->ShowList();
  view->NoteList->SetItemIndex(1);
  view->NoteListDblClick(view->NoteList);
  Settle(kNotesType, refused);
  EXPECT_EQ(Asked(kNotesType) - refused, 1u);
  EXPECT_EQ(PaneText(view->Pane()), kSwitchText);
}

// ---- Ranking -----------------------------------------------------------------------------------

TEST_F(ViewReplies, TheRankingAsksEachOfItsResultsOnce) {
  StartFrame();
  if (HasFatalFailure()) return;
  const std::uint64_t before = Asked(kSortType);
  frame_->ExecuteCommand(52);   // the ranking of the first category's block
  ASSERT_NE(dynamic_cast<TInteSortView*>(frame_->PageWindow()->activeCell), nullptr);
  Settle(kSortType, before, zuvo::views::kRankingResults + 4);
  EXPECT_EQ(Asked(kSortType) - before, static_cast<std::uint64_t>(zuvo::views::kRankingResults))
      << "one request per result of the chain, none for an answer's own arrival";
}

// ---- Information texts -------------------------------------------------------------------------

TEST_F(ViewReplies, TheInformationDialogAsksForATextOnceAndARefusedOneSaysWhy) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR stock = Stock(0, "600100");
  client_->RequestInfoMineIndex(stock.market, stock.index, 2, 0);
  Settle(kInfoIndexType, Asked(kInfoIndexType));
  auto* dialog = new TInfoLinkDlg(2, frame_, -1, stock);
  InfoLinkDlg = dialog;
  dialog->Show();
  ASSERT_GE(dialog->RecordCount(), 2);

  const std::uint64_t before = Asked(kInfoTextType);
  dialog->ListBox1->SetItemIndex(0);
  dialog->ListBox1DblClick(dialog->ListBox1);
  Settle(kInfoTextType, before);
  EXPECT_EQ(Asked(kInfoTextType) - before, 1u);
  EXPECT_FALSE(PaneText(dialog->Pane()).empty());

  On("error=41:5");
  const std::uint64_t refused = Asked(kInfoTextType);
  dialog->ListBox1->SetItemIndex(1);
  dialog->ListBox1DblClick(dialog->ListBox1);
  Settle(kInfoTextType, refused);
  EXPECT_EQ(Asked(kInfoTextType) - refused, 1u);
  EXPECT_EQ(PaneText(dialog->Pane()), kSwitchText);
  InfoLinkDlg = nullptr;
  TComponent::Free(dialog);
}

// ---- Data series and the trend day -------------------------------------------------------------

// A chart's series as the chart takes it: subscribed by its window and reloaded with downloads
// allowed. Its reply comes back through the hub as the series' refresh, which asks nothing: each
// file is asked for once, and the series holds what arrived.
TEST_F(ViewReplies, ASeriesAsksForItsDataOnce) {
  struct Case {
    const char* what;
    int kind;
    std::uint32_t period;
    std::uint8_t type;   // the request frame of the series' own file
  };
  const Case cases[] = {
      {"day bars", kAgentDayBars, 1, 12},
      {"five-minute bars", kAgentMinuteBars, 5, 12},
      {"today's minutes", kAgentMinutes, 0, 10},
      {"the day's trades", kAgentTicks, 0, 20},
      {"the newest trades", kAgentRecentTrades, 0, 11},
  };
  StartFrame();
  if (HasFatalFailure()) return;
  HWND window = frame_->PageWindow()->cells[0]->Handle();
  const std::uint8_t types[] = {10, 11, 12, 20};
  const STKPTR first = Stock(0, "600100");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const STKPTR stock(first.market, 0, static_cast<unsigned short>(first.index + i));
    std::map<std::uint8_t, std::uint64_t> before;
    for (std::uint8_t type : types) before[type] = Asked(type);
    const int series = SubscribeAgent(stock, c.kind, c.period, window);
    ASSERT_GE(series, 0);
    CDataAgent::Reload(series);
    Settle(c.type, before[c.type]);
    EXPECT_EQ(Asked(c.type) - before[c.type], 1u);
    for (std::uint8_t type : types) EXPECT_LE(Asked(type) - before[type], 1u) << "type " << int{type};
    void* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(series, &records, &count);
    EXPECT_GT(count, 0) << "the series holds what arrived";
    UnsubscribeAgent(series, window);
  }
}

// A past day's trend: asked for once; its arrival tells the trend views, which read it then
// without asking again.
TEST_F(ViewReplies, APastTrendDayIsAskedForOnce) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR stock = Stock(0, "600100");
  const std::uint32_t thursday = MakePackedTime(2024, 6, 27, 0, 0);
  std::vector<TrendDayMinute> minutes(1500);
  int count = 0;
  const std::uint64_t before = Asked(31);
  EXPECT_FALSE(LoadTrendDay(stock, thursday, minutes.data(), &count, 7));
  Settle(31, before);
  EXPECT_EQ(Asked(31) - before, 1u);
  EXPECT_TRUE(LoadTrendDay(stock, thursday, minutes.data(), &count, 7)) << "what a trend view does when told";
  EXPECT_GT(count, 0);
  Settle(31, before);
  EXPECT_EQ(Asked(31) - before, 1u);
}

}  // namespace
