// The trend view's side list against the local quote server over loopback: the trades the server
// pushes while the list is open are painted in the colours of their directions, the same
// directions the day's trade file gives them when the list is read again.
#include "trend/TrendServerFixture.h"

#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "net/RealDataClnt.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/windows/WinUser.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zuvo::trend::TDynForm;

using SideListEndToEnd = trendservertest::TrendServerTest;

// The trend view's trades, as the side list reads them.
std::vector<TradeRecord> ListedTrades(const TDynForm& view) {
  const int series = view.allTradesSeries >= 0 ? view.allTradesSeries : view.newestTradesSeries;
  TradeRecord* records = nullptr;
  int count = 0;
  CDataAgent::GetRecords(series, &records, &count);
  return std::vector<TradeRecord>(records, records + count);
}

COLORREF DirectionColour(std::uint8_t direction) {
  if (direction == kTradeBuy) return ColorTable[20];
  if (direction == kTradeSell) return ColorTable[18];
  return ColorTable[19];
}

// Pixels of the cell in a colour, read back from the grid's window.
int PixelsIn(TStringGrid* grid, int col, int row, COLORREF colour) {
  const TRect cell = grid->CellRect(col, row);
  HDC dc = GetDC(grid->Handle());
  int found = 0;
  for (int y = cell.top; y < cell.bottom; ++y)
    for (int x = cell.left; x < cell.right; ++x)
      if (GetPixel(dc, x, y) == colour) ++found;
  ReleaseDC(grid->Handle(), dc);
  return found;
}

TEST_F(SideListEndToEnd, PushedTradesShowTheDirectionsTheDaysTradeFileGivesThem) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100");
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  frame_->Show();
  if (!trend->SidePanelShown()) trend->N5Click(nullptr);   // 信息窗口
  ASSERT_TRUE(trend->SidePanelShown());
  server_->SetManualClock(server_->Now());
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[instrument.index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0 && !ListedTrades(*trend).empty(); })) << "the day's trades listed";
  main_.Pump();
  const std::size_t loaded = ListedTrades(*trend).size();

  // Second by second, so that each push carries one trade, as a quiet share trades.
  for (int second = 0; second < 8 * 60; ++second) {
    server_->StepClock(1);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
  }
  const std::vector<TradeRecord> listed = ListedTrades(*trend);
  ASSERT_GT(listed.size(), loaded + 10) << "trades were pushed";

  // The server's own trades of the day, as its trade file holds them: the listed trades end with
  // them, one for one, from the newest back to where a push carried several (the trades between
  // the list's load and the first push).
  const std::vector<TradeRecord> served = Model().TodayTrades(0, instrument.index, server_->Now());
  ASSERT_GE(served.size(), listed.size());
  const std::size_t offset = served.size() - listed.size();
  std::size_t first = listed.size();
  while (first > loaded && listed[first - 1].price == served[offset + first - 1].price &&
         listed[first - 1].volume == served[offset + first - 1].volume)
    --first;
  ASSERT_LT(first + 10, listed.size()) << "pushed trades match the server's one for one";
  int sided = 0;
  for (std::size_t i = first; i < listed.size(); ++i) {
    SCOPED_TRACE("pushed trade " + std::to_string(i));
    const TradeRecord& file = served[offset + i];
    EXPECT_EQ(listed[i].direction, file.direction);
    if (file.direction != kTradeUndetermined) ++sided;
  }
  EXPECT_GT(sided, 0);

  // On screen: the lots of each pushed trade shown are in its direction's colour.
  TStringGrid* grid = trend->StringGrid1;
  ASSERT_TRUE(grid->Visible() && grid->Height() > 0);
  InvalidateRect(grid->Handle(), nullptr, FALSE);
  UpdateWindow(grid->Handle());
  const bool newestFirst = (trend->attr.propertyFlags & 1u) != 0;
  int checked = 0;
  for (int row = grid->TopRow(); row < grid->TopRow() + grid->VisibleRowCount() && row < grid->RowCount(); ++row) {
    const int k = newestFirst ? grid->RowCount() - row - 1 : row - 1;
    if (k < static_cast<int>(first) || k >= static_cast<int>(listed.size())) continue;
    SCOPED_TRACE("row " + std::to_string(row));
    const std::uint8_t direction = served[offset + static_cast<std::size_t>(k)].direction;
    EXPECT_GT(PixelsIn(grid, 2, row, DirectionColour(direction)), 0);
    // No text pixel of another direction's colour (the cell's own fill aside).
    const TRect cell = grid->CellRect(2, row);
    HDC dc = GetDC(grid->Handle());
    const COLORREF fill = GetPixel(dc, cell.left + 1, cell.top + 1);
    ReleaseDC(grid->Handle(), dc);
    for (const std::uint8_t other : {kTradeBuy, kTradeSell, kTradeUndetermined}) {
      if (other == direction || DirectionColour(other) == fill) continue;
      EXPECT_EQ(PixelsIn(grid, 2, row, DirectionColour(other)), 0);
    }
    ++checked;
  }
  EXPECT_GT(checked, 3) << "pushed trades were on screen";
}

}  // namespace
