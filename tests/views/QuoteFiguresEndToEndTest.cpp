// Figures of the quote list and the ranking against the local quote server, as a trader reads
// them: 今日总金额排名 lists each share's amount as the quote list shows it (the same figure in
// the same unit, in 万 or 亿), and at a page cell's size every amount and price of its nine panes
// shows its figures, never a star; the quote list's 换手率% is the day's volume in percent of the
// tradable shares the instrument's ex-rights file names.
#include "views/ViewServerFixture.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/CacheFiles.h"
#include "data/MarketData.h"
#include "data/TradableShares.h"
#include "platform/kernel/Paths.h"
#include "shell/Subscription.h"
#include "shell/ViewHelpers.h"
#include "views/Integsort.h"
#include "views/ReportCells.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using viewservertest::ViewServerTest;

constexpr std::uint8_t kSortType = 101;
constexpr int kAmountPane = 8;

class QuoteFiguresEndToEnd : public ViewServerTest {
 protected:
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

}  // namespace
