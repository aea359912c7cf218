// Counters a feed sends as a negative zero, against the local quote server over loopback: a
// future's open interest, volumes and order-book volumes pushed as -0 read "0" on the chart's
// quote board and in the quote list's cells, never "-0".
#include "trend/TrendServerFixture.h"

#include "data/MarketData.h"
#include "data/Records.h"
#include "views/ReportCells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using NegativeZeroEndToEnd = trendservertest::TrendServerTest;

TEST_F(NegativeZeroEndToEnd, CountersPushedAsMinusZeroShowAsZeroOnTheBoardAndInTheQuoteList) {
  const auto [trend, instrument] = StartWithTrendPage(2, "CU2409", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const QuoteRecord& quote = Table(2)->quotes[instrument.index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the instrument's quote";
  server_->SetManualClock(server_->Now());
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  ASSERT_TRUE(AwaitPushesHandled());

  ASSERT_EQ(server_->Command("fault minus-zero"), "fault minus-zero on");
  server_->StepClock(1);
  server_->PushStep();
  ASSERT_TRUE(AwaitPushesHandled());
  main_.Pump();
  ASSERT_TRUE(quote.amount == 0 && std::signbit(quote.amount)) << "the open interest arrived as -0";
  ASSERT_TRUE(quote.volume == 0 && std::signbit(quote.volume));
  ASSERT_NE(quote.last, 0u) << "the prices stay";

  // The quote board: volume, last volume, open interest and the book's volumes.
  struct BoardCase {
    int type;
    const char* name;
  } board[] = {{6, "volume"}, {8, "last volume"}, {10, "open interest"}, {21, "bid volume"}, {31, "ask volume"}};
  for (const BoardCase& c : board) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trend->FormatQuoteItem(c.type).text, "0");
  }

  // The quote list's cells of the instrument: volume, amount (open interest in lots), last
  // volume, the best bid and ask volumes, and the two side by side.
  for (const int id : {7, 8, 24, 28, 29, 33}) {
    SCOPED_TRACE("column " + std::to_string(id));
    zuvo::views::CellQuery query;
    query.id = id;
    query.instrument = instrument;
    const zuvo::views::CellContent cell = zuvo::views::ReportCell(query);
    EXPECT_EQ(cell.text, "0");
    if (id == 33) {
      EXPECT_EQ(cell.text2, "0");
    }
  }
}

}  // namespace
