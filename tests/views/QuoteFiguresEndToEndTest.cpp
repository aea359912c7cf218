// Figures of the quote list and the ranking against the local quote server, as a trader reads
// them: 今日总金额排名 lists each share's amount as the quote list shows it (the same figure in
// the same unit, in 万 or 亿), and at a page cell's size every amount and price of its nine panes
// shows its figures, never a star; the quote list's 换手率% is the day's volume in percent of the
// tradable shares the instrument's ex-rights file names, and a list showing the column asks the
// server for the files of its rows on screen, once per share however it is scrolled.
#include "views/ViewServerFixture.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/CacheFiles.h"
#include "data/MarketData.h"
#include "data/TradableShares.h"
#include "platform/kernel/Paths.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/Subscription.h"
#include "shell/ViewHelpers.h"
#include "views/ColumnSchemes.h"
#include "views/Integsort.h"
#include "views/ReportCells.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using viewservertest::ViewServerTest;

constexpr std::uint8_t kSortType = 101;
constexpr std::uint8_t kWeightsType = 18;
constexpr int kAmountPane = 8;
constexpr int kTurnoverId = 22;

class QuoteFiguresEndToEnd : public ViewServerTest {
 protected:
  void TearDown() override {
    ViewServerTest::TearDown();
    zuvo::views::ResetTableDefsForTest();
  }
  // The quote list of the first category's block (SH A shares) in the page's cell, until the
  // server's quote of `code` has arrived; false when it did not in time.
  bool ShowQuoteList(const char* code) {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_REPORT, &attr);
    const BlockRecord* block = FindCategoryBlock(0, 1);
    if (block == nullptr) return false;
    attr.blockTabs[0] = block->id;
    attr.blockTabCount = 1;
    attr.currentBlock = block->id;
    if (Show(attr) == nullptr) return false;
    ConnectPushClient();
    if (HasFatalFailure()) return false;
    UpdateSubscription(frame_, 0);
    const QuoteRecord& quote = GetMarketTable(0)->quotes[Index(0, code)];
    return Pump([&] { return quote.volume > 0; });
  }
  static std::string ListCell(STKPTR instrument, int id) {
    zuvo::views::CellQuery query;
    query.id = id;
    query.instrument = instrument;
    return zuvo::views::ReportCell(query).text;
  }
  // Every column scheme of the user's settings shows 换手率% beside the code, name and volume.
  static void SchemesWithTurnover() {
    const std::string settings = std::string(UserDir) + "SETTING.INI";
    for (int scheme = 1; scheme <= zuvo::views::kSchemeCount; ++scheme) {
      const std::string section = "TableDef" + std::to_string(scheme);
      WritePrivateProfileStringA(section.c_str(), "Count", "5", settings.c_str());
      WritePrivateProfileStringA(section.c_str(), "FixedCol", "2", settings.c_str());
      WritePrivateProfileStringA(section.c_str(), "Id", "0,9,1,7,22", settings.c_str());
      WritePrivateProfileStringA(section.c_str(), "ColWidth", "6,8,10,10,8", settings.c_str());
    }
    zuvo::views::ResetTableDefsForTest();
  }
  // 换手率% of the instrument as the served ex-rights events give it: the quote's volume in
  // percent of the latest tradable shares; "---" when the server has no events for it.
  std::string ServedTurnover(STKPTR instrument) const {
    const PackedTime today = PackedDate(Model().MarketTime(instrument.market, ServerNow()));
    const std::vector<zuvo::model::WeightRecord> events = Model().Weights(instrument.market, instrument.index, today);
    double shares = 0;
    if (!LatestTradableShares(events.data(), events.size() * sizeof(zuvo::model::WeightRecord), &shares)) return "---";
    const QuoteRecord& quote = GetMarketTable(instrument.market)->quotes[instrument.index];
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(quote.volume) * 100.0 / shares);
    return text;
  }
  // From now on each grid row's 换手率% cell is recorded with the text it was last drawn with.
  void RecordTurnoverDrawing(TReportView* view) {
    for (std::uint32_t c = 0; c < view->attr.columnCount; ++c)
      if (view->attr.columnIds[c] == kTurnoverId) turnoverColumn_ = static_cast<int>(c);
    auto original = view->DrawGrid1->OnDrawCell;
    view->DrawGrid1->OnDrawCell = [this, view, original](TObject* s, int c, int r, TRect rect, TGridDrawState state) {
      original(s, c, r, rect, state);
      if (c != turnoverColumn_ || r < 1 || r > view->RowCount()) return;
      zuvo::views::CellQuery query;
      query.id = kTurnoverId;
      query.gridRow = r;
      query.instrument = view->Model().RowInstrument(r - 1);
      drawn_[r] = zuvo::views::ReportCell(query).text;
    };
  }
  static void Key(TReportView* view, UINT message, WPARAM key) {
    PostMessageA(view->DrawGrid1->Handle(), message, key, message == WM_KEYUP ? static_cast<LPARAM>(0xC0000001u) : 1);
    zuvo::platform::ProcessPendingMessages();
  }
  // The Shanghai market's list (indices, shares, a bond, a fund ...) with 换手率% in a short
  // cell, a few rows to a page, its drawing recorded, the push client connected and the page's
  // quotes in.
  TReportView* ShowShortMarketList() {
    SchemesWithTurnover();
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_REPORT, &attr);
    const BlockRecord* block = FindBlockByKey(kBlockPerMarket, 0);
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return nullptr;
    attr.blockTabs[0] = block->id;
    attr.blockTabCount = 1;
    attr.currentBlock = block->id;
    auto* view = dynamic_cast<TReportView*>(Show(attr));
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return nullptr;
    RecordTurnoverDrawing(view);
    EXPECT_GE(turnoverColumn_, 0);
    // On screen: rows are drawn when the grid paints, not only when a quote redraws them.
    frame_->Show();
    frame_->PageWindow()->SetBounds(0, 0, 1000, 160);
    frame_->PageWindow()->LayoutPage();
    zuvo::platform::ProcessPendingMessages();
    EXPECT_GT(view->RowCount(), 2 * view->VisibleDataRows()) << "the list takes several pages";
    ConnectPushClient();
    if (HasFatalFailure()) return nullptr;
    SubscribePage();
    if (HasFatalFailure()) return nullptr;
    EXPECT_TRUE(AwaitPushesHandled()) << "the first page's quotes";
    return view;
  }
  // Once the replies are in, each row on screen shows in 换手率% what the served files give
  // (or "---" for all, with `refused`), as drawn. The texts shown.
  std::vector<std::string> ExpectServedTurnoverShown(TReportView* view, std::uint64_t before, const char* where,
                                                     bool refused = false) {
    SCOPED_TRACE(where);
    Settle(kWeightsType, before, 2 * static_cast<std::uint64_t>(view->RowCount()));
    std::vector<std::string> shown;
    const int top = view->DrawGrid1->TopRow();
    for (int r = top; r < top + view->VisibleDataRows() && r <= view->RowCount(); ++r) {
      const STKPTR instrument = view->Model().RowInstrument(r - 1);
      SCOPED_TRACE("row " + std::to_string(r) + " " + GetInstrumentRecord(instrument)->code);
      EXPECT_EQ(drawn_[r], refused ? std::string("---") : ServedTurnover(instrument)) << "as drawn";
      shown.push_back(drawn_[r]);
    }
    return shown;
  }
  // Down to the end and back up, page by page with PageDown and PageUp, as a trader looks
  // through the list; `look` after each page.
  static void PageThroughTheList(TReportView* view, const std::function<void(const char*)>& look) {
    for (WPARAM key : {VK_NEXT, VK_PRIOR}) {
      for (int page = 0; page < view->RowCount(); ++page) {
        Key(view, WM_KEYDOWN, key);
        Key(view, WM_KEYUP, key);
        look(key == VK_NEXT ? "paging down" : "paging up");
      }
    }
  }

  int turnoverColumn_ = -1;
  std::map<int, std::string> drawn_;
};

TEST_F(QuoteFiguresEndToEnd, TheAmountRankingShowsTheQuoteListsAmountsAndEveryFigureFits) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ShowQuoteList("600100")) << "the quote list has the server's quotes";
  const std::uint64_t before = Asked(kSortType);
  frame_->ExecuteCommand(52);   // the ranking of the first category's block, in the page's cell
  auto* view = dynamic_cast<TInteSortView*>(frame_->PageWindow()->activeCell);
  ASSERT_NE(view, nullptr);
  Settle(kSortType, before, zuvo::views::kRankingResults + 4);
  ASSERT_GT(view->paneRows[kAmountPane].GetSize(), 5) << "the chain reached the amounts";

  for (int pane = 0; pane < kRankingPanes; ++pane) {
    const EArray<ISCI>& rows = view->paneRows[pane];
    const int shown = std::min(rows.GetSize(), view->DrawInfo().rowsPerPane);
    ASSERT_GT(shown, 5) << "pane " << pane;
    for (int row = 0; row < shown; ++row) {
      const ISCI& entry = rows[row];
      SCOPED_TRACE("pane " + std::to_string(pane) + " row " + std::to_string(row) + " " + entry.name);
      const InteSortChild::RowTexts texts = view->Pane(pane)->ShownTexts(row);
      EXPECT_NE(texts.price, "*") << "the price " << entry.price << " shows its figures";
      EXPECT_NE(texts.value, "*") << "the value " << entry.value << " shows its figures";
      if (pane != kAmountPane) continue;
      // The same amount as the server's quote, in the quote list's unit and text.
      const QuoteRecord quote = Model().Quote(entry.instrument.market, entry.instrument.index, ServerNow());
      EXPECT_NEAR(entry.value, quote.amount, quote.amount * 1e-6) << "the amount of the day";
      EXPECT_EQ(texts.value, zuvo::views::FormatAmount(quote.amount));
      EXPECT_EQ(texts.value, ListCell(entry.instrument, 8)) << "as the quote list shows it";
    }
  }
}

// A narrower cell than the page's (three panes across a third of the screen, a bond's name and
// price beside its amount): an amount that no longer fits with its two places keeps its unit
// with fewer places ("1234.6万", "1235万") before it would become a star.
TEST_F(QuoteFiguresEndToEnd, AnAmountTooWideForItsPaneKeepsItsUnitWithFewerPlaces) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ShowQuoteList("600100")) << "the quote list has the server's quotes";
  const std::uint64_t before = Asked(kSortType);
  frame_->ExecuteCommand(52);
  auto* view = dynamic_cast<TInteSortView*>(frame_->PageWindow()->activeCell);
  ASSERT_NE(view, nullptr);
  Settle(kSortType, before, zuvo::views::kRankingResults + 4);
  const EArray<ISCI>& rows = view->paneRows[kAmountPane];
  ASSERT_GT(rows.GetSize(), 5);
  int shortened = 0;
  for (int width = 1000; width >= 400; width -= 20) {
    frame_->PageWindow()->SetBounds(0, 0, width, 600);
    frame_->PageWindow()->LayoutPage();
    zuvo::platform::ProcessPendingMessages();
    const int shown = std::min(rows.GetSize(), view->DrawInfo().rowsPerPane);
    for (int row = 0; row < shown; ++row) {
      const ISCI& entry = rows[row];
      if (entry.value < 1e6) continue;   // "99.99万" and less fit the narrowest pane here
      SCOPED_TRACE("width " + std::to_string(width) + " row " + std::to_string(row) + " " + entry.name);
      const std::string text = view->Pane(kAmountPane)->ShownTexts(row).value;
      ASSERT_NE(text, "*") << "the amount " << entry.value;
      const std::string full = zuvo::views::FormatAmount(entry.value);
      if (text == full) continue;
      ++shortened;
      // The same unit as the full text, the figure rounded to the places shown.
      const std::string unit = full.substr(full.find_first_not_of("0123456789."));
      ASSERT_GE(text.size(), unit.size());
      EXPECT_EQ(text.substr(text.size() - unit.size()), unit) << "the full text " << full;
      const double scale = unit == "亿" ? 1e8 : unit == "万" ? 1e4 : 1e12;
      const std::string figure = text.substr(0, text.size() - unit.size());
      const std::size_t point = figure.find('.');
      const int places = point == std::string::npos ? 0 : static_cast<int>(figure.size() - point - 1);
      char expected[32];
      std::snprintf(expected, sizeof expected, "%.*f", places, entry.value / scale);
      EXPECT_EQ(figure, expected) << "the amount " << entry.value;
    }
  }
  EXPECT_GT(shortened, 0) << "some pane was narrow enough to need fewer places";
}

TEST_F(QuoteFiguresEndToEnd, TurnoverIsTheVolumeInPercentOfTheTradableShares) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  ASSERT_GE(index, 0);
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  ASSERT_TRUE(ShowQuoteList("600100")) << "the quote list has the server's quotes";
  const QuoteRecord& quote = GetMarketTable(0)->quotes[index];
  ASSERT_GT(quote.volume, 0) << "the share has traded";
  EXPECT_EQ(ListCell(instrument, 22), "---") << "no ex-rights file yet: nothing to divide by";

  // The ex-rights file as the market keeps it (the install's cache, or a chart's download).
  const PackedTime today = PackedDate(Model().MarketTime(0, ServerNow()));
  const std::vector<zuvo::model::WeightRecord> events = Model().Weights(0, index, today);
  ASSERT_FALSE(events.empty());
  std::string path;
  ASSERT_TRUE(CacheFilePath(CacheFile::Weights, GetMarketTable(0), "600100", path));
  std::string bytes(reinterpret_cast<const char*>(events.data()), events.size() * sizeof events[0]);
  testsupport::WriteBytes(install_.data() / "SH" / "weight" / "600100.wgt", bytes);
  zuvo::platform::paths::InvalidateCache();
  ForgetTradableShares(instrument);   // as the main window does when a file arrives

  const double tradable = events.back().tradableShares * 10000.0;
  ASSERT_GT(tradable, 0);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(quote.volume) * 100.0 / tradable);
  EXPECT_EQ(ListCell(instrument, 22), expected);
}

TEST_F(QuoteFiguresEndToEnd, APageOfSharesShowsItsTurnoverAndScrollingAsksEachShareOnce) {
  StartFrame();
  if (HasFatalFailure()) return;
  const std::uint64_t before = Asked(kWeightsType);
  TReportView* view = ShowShortMarketList();
  if (HasFatalFailure()) return;
  const int rows = view->RowCount();
  int numbers = 0;
  const auto look = [&](const char* where) {
    for (const std::string& shown : ExpectServedTurnoverShown(view, before, where)) numbers += shown != "---";
  };
  look("the first page");
  EXPECT_GT(numbers, 0) << "the first page's shares show their turnover";
  EXPECT_GT(Asked(kWeightsType), before);

  PageThroughTheList(view, look);
  const std::uint64_t asked = Asked(kWeightsType) - before;
  EXPECT_EQ(asked, static_cast<std::uint64_t>(rows)) << "every row was on screen: each instrument once";
  // Again, past the queue's window for repeats: the day's files, and the empty answers for the
  // indices, are not asked again.
  Later(5000);
  PageThroughTheList(view, look);
  EXPECT_EQ(Asked(kWeightsType) - before, asked);
}

TEST_F(QuoteFiguresEndToEnd, RefusedExRightsFilesAreNotAskedAgainAsTheListScrolls) {
  StartFrame();
  if (HasFatalFailure()) return;
  On("error=18:0");   // every ex-rights request is refused
  const std::uint64_t before = Asked(kWeightsType);
  TReportView* view = ShowShortMarketList();
  if (HasFatalFailure()) return;
  const auto look = [&](const char* where) { ExpectServedTurnoverShown(view, before, where, true); };
  look("the first page");
  EXPECT_GT(Asked(kWeightsType), before);
  PageThroughTheList(view, look);
  Later(5000);
  PageThroughTheList(view, look);
  EXPECT_EQ(Asked(kWeightsType) - before, static_cast<std::uint64_t>(view->RowCount())) << "each instrument once";
}

}  // namespace
