// A change against a previous close not known yet, against the local quote server over loopback:
// at a start on cached quotes an index has its last price before the server names its previous
// close. Until then no view shows a change (the quote list's 涨跌, 幅度%, 振幅% and 强弱度, the quote
// board's 涨跌 and 幅度, the trend's data window, the status bar's index ticker): each shows its
// mark for a missing value, never the whole price as a change. Once the server's quote names the
// close, every one of them shows the change against it.
#include "trend/TrendServerFixture.h"

#include "chart/TextLog.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "platform/windows/Input.h"
#include "views/ReportCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

class UnknownCloseEndToEnd : public trendservertest::TrendServerTest {
 protected:
  static std::string ListCell(STKPTR instrument, int id) {
    zuvo::views::CellQuery query;
    query.id = id;
    query.instrument = instrument;
    return zuvo::views::ReportCell(query).text;
  }
  // The texts the status bar's index ticker paints.
  std::vector<std::string> TickerTexts() {
    charttest::TextLog log;
    frame_->StatusBox1Paint(nullptr);
    return log.Texts();
  }
  // The cross-hair switched on over the trend's minutes, the pointer on a minute of the morning.
  void PointAtAMinute(TDynForm* trend) {
    const RECT plot = trend->multiTrend.PlotRect();
    const int x = plot.left + (plot.right - plot.left) / 8;
    const int y = plot.top + (plot.bottom - plot.top) / 3;
    HWND window = trend->Handle();
    SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
    if (!trend->crosshairOn) {
      SimulateMouse(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
      SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
    }
    SimulateMouse(window, WM_MOUSEMOVE, x + 1, y, 0);
    main_.Pump();
  }
};

TEST_F(UnknownCloseEndToEnd, NoViewShowsAChangeUntilThePreviousCloseIsKnown) {
  const auto [trend, instrument] = StartWithTrendPage(0, "000001", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  frame_->Show();
  QuoteRecord& quote = Table(0)->quotes[instrument.index];
  server_->SetManualClock(server_->Now());
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  ASSERT_TRUE(AwaitPushesHandled());
  ASSERT_TRUE(Pump([&] {
    const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
    return quote.last != 0 && quote.prevClose != 0 && day != nullptr && day->PointCount() > 30;
  })) << "the index's quote and minutes";
  main_.Pump();
  ASSERT_GE(frame_->IndexSlots[0].index, 0) << "the ticker follows 000001";

  // A start on cached quotes: the last price is there, the previous close not yet.
  const std::uint32_t close = quote.prevClose;
  quote.prevClose = 0;
  frame_->IndexSlots[0].previousClose = 0;
  frame_->IndexSlots[0].last = quote.last;
  {
    SCOPED_TRACE("before the close is known");
    for (const int id : {10, 11, 12, 14}) EXPECT_EQ(ListCell(instrument, id), "---") << "quote list column " << id;
    EXPECT_NE(ListCell(instrument, 6), "---") << "the last price itself shows";
    EXPECT_EQ(trend->FormatQuoteItem(2).text, "---") << "the board's 涨跌";
    EXPECT_EQ(trend->FormatQuoteItem(4).text, "---") << "the board's 幅度";
    PointAtAMinute(trend);
    ASSERT_TRUE(trend->WatchPage->Visible());
    EXPECT_NE(trend->Label7->Caption(), "------") << "the minute's price shows";
    EXPECT_EQ(trend->Label8->Caption(), "------") << "the data window's 涨跌";
    EXPECT_EQ(trend->Label17->Caption(), "------") << "the data window's 幅度";
    const std::vector<std::string> ticker = TickerTexts();
    EXPECT_NE(std::find(ticker.begin(), ticker.end(), "---"), ticker.end()) << "the ticker's change";
  }

  // The server's next quote of the index names the close: every view shows the change against
  // it. (A push carries the quotes that changed: the index's changes as its members trade.)
  for (int step = 0; step < 60 && quote.prevClose == 0; ++step) {
    server_->StepClock(5);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
  }
  ASSERT_EQ(quote.prevClose, close) << "the pushed quote carries the previous close";
  {
    SCOPED_TRACE("once the close is known");
    const double divisor = GetInstrumentRecord(instrument)->priceDivisor;
    const int decimals = GetInstrumentRecord(instrument)->decimals;
    char change[32];
    std::snprintf(change, sizeof change, "%.*f", decimals, (static_cast<double>(quote.last) - close) / divisor);
    EXPECT_EQ(ListCell(instrument, 10), change);
    EXPECT_NE(ListCell(instrument, 11), "---");
    EXPECT_EQ(trend->FormatQuoteItem(2).text, change);
    EXPECT_NE(trend->FormatQuoteItem(4).text, "---");
    PointAtAMinute(trend);
    EXPECT_NE(trend->Label8->Caption(), "------");
    EXPECT_NE(trend->Label17->Caption(), "------");
    const std::vector<std::string> ticker = TickerTexts();
    EXPECT_EQ(std::find(ticker.begin(), ticker.end(), "---"), ticker.end());
  }
}

}  // namespace
