// The trend view against the local quote server over loopback: the real main window on the
// sample markets with a page of the real trend view beside a quote list, the request and push
// clients connected. The view's instrument reaches the server through the subscription the main
// window builds from the views; then each pushed quote of a later minute goes from the main
// window's quote event through the view's minute series into the last minute of its trend. F1's
// trade page lists the day's trades the server sends, each with its own lots, and F2 shows their
// price-volume distribution. The side list's time column is headed by a title that fits it.
#include "trend/TrendServerFixture.h"

#include "chart/TextLog.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/HotKeys.h"
#include "data/Records.h"
#include "data/TimeZones.h"
#include "net/RealDataClnt.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/ChildView.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "trend/Dynform.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace {

using zuvo::quoteserver::PortRole;
using zuvo::trend::TDynForm;

using TrendEndToEnd = trendservertest::TrendServerTest;

// A volume as the trade page's lots column prints it.
std::string LotsText(STKPTR instrument, float volume) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const double divisor = record != nullptr && record->volumeDivisor != 0 ? record->volumeDivisor : 1;
  char text[32];
  std::snprintf(text, sizeof text, "%8.0f", static_cast<double>(volume) / divisor);
  return text;
}

TEST_F(TrendEndToEnd, PushedQuotesMoveTheLastMinuteOfTheTrendCellOnAPage) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const int index = instrument.index;
  ASSERT_GE(trend->minutesSeries, 0);
  ASSERT_NE(trend->offscreen, nullptr) << "laid out in its cell";
  server_->SetManualClock(server_->Now());

  // The push client and the page's subscription, built from the views.
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  ASSERT_NE(RealDataClnt->subscription, nullptr);
  EXPECT_TRUE(SubscribedKeys().count({0, index})) << "the trend view's instrument is subscribed";
  const QuoteRecord& quote = Table(0)->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the snapshot of the trend view's instrument";

  // Minute by minute the server pushes the instrument's new quote; each one is the trend's
  // last minute once the view has handled its series' notification.
  int moved = 0;
  std::uint32_t previous = LastMinutePrice(*trend);
  for (int minute = 1; minute <= 6; ++minute) {
    SCOPED_TRACE(minute);
    const std::uint32_t before = quote.last;
    server_->StepClock(60);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    if (quote.last == before) continue;   // the instrument did not trade this minute
    // A reload of the series by the day's extras list may still await the server's answer.
    Pump([&] { return LastRecordPrice(*trend) == quote.last; });
    main_.Pump();
    EXPECT_EQ(LastRecordPrice(*trend), quote.last) << "the view's minute series took the quote";
    EXPECT_EQ(LastMinutePrice(*trend), quote.last) << "the trend's last minute follows the push";
    if (LastMinutePrice(*trend) != previous) ++moved;
    previous = LastMinutePrice(*trend);
  }
  EXPECT_GE(moved, 2) << "the pushed quotes moved the last minute";
  // In the session, the day ends at the current minute, not at the close.
  const _TickData* today = trend->multiTrend.Day(trend->multiTrend.DayCount() - 1);
  ASSERT_NE(today, nullptr);
  const TMarketData* table = Table(0);
  const int category = GetInstrumentRecord(instrument)->category;
  EXPECT_LT(today->PointCount(), CategoryMinutesPerDay(table, category) + 1);
}

// The side list beside the trend of a Shanghai share: its time column, made for "00:00", is
// headed "时间", since the market's zone name "北京时间" is wider than the column.
TEST_F(TrendEndToEnd, TheSideListsTimeColumnIsHeadedByAFittingTitle) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100");
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  EXPECT_STREQ(TimeZones.effective[instrument.market][instrument.category].name, "北京时间")
      << "the sample market's zone";
  frame_->Show();   // painted on screen, as the user sees it
  if (!trend->SidePanelShown()) trend->N5Click(nullptr);   // 信息窗口
  ASSERT_TRUE(trend->SidePanelShown());
  const QuoteRecord& quote = Table(0)->quotes[instrument.index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the instrument's quote";
  main_.Pump();
  TStringGrid* grid = trend->StringGrid1;
  ASSERT_TRUE(grid->Visible() && grid->Height() > 0);
  InvalidateRect(grid->Handle(), nullptr, FALSE);
  UpdateWindow(grid->Handle());

  // The header cell against "时间" drawn by hand: 5 pixels in, centred, label font, COLOR55.
  const TRect cell = grid->CellRect(0, 0);
  ASSERT_GT(cell.Width(), 2);
  HDC screen = GetDC(grid->Handle());
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, cell.Width(), cell.Height());
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(ColorTable[0]);
  const RECT all{0, 0, cell.Width(), cell.Height()};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(memory, SharedViewFont(1));
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, ColorTable[54]);
  const std::string title = "时间";
  SIZE size{};
  GetTextExtentPoint32A(memory, title.c_str(), static_cast<int>(title.size()), &size);
  TextOutA(memory, 5, (cell.Height() - size.cy) / 2, title.c_str(), static_cast<int>(title.size()));
  int differing = 0;
  for (int y = 1; y < cell.Height() - 1; ++y)
    for (int x = 1; x < cell.Width() - 1; ++x)
      if (GetPixel(screen, cell.left + x, cell.top + y) != GetPixel(memory, x, y)) ++differing;
  SelectObject(memory, oldFont);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(grid->Handle(), screen);
  EXPECT_EQ(differing, 0) << "the header reads 时间";
}

// The server replays Friday morning while the client's own clock says Saturday evening: the
// server's clock records bring only the time of day, so the market clock is the server's minute
// on the client's Saturday. The trend still ends at the server's current minute, minute by
// minute, and never runs flat to the close.
TEST_F(TrendEndToEnd, TheTrendEndsAtTheServersMinuteWhenTheClientsCalendarSaysSaturday) {
  StartFrame();
  if (HasFatalFailure()) return;
  server_->SetManualClock(server_->Now());
  // The client's calendar: Saturday 18:04 UTC, Sunday 02:04 in the market, as at its start.
  SetClock(quoteservertest::kSampleNow + 18 * 3600 + 4 * 60);
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TDynForm* trend = MakePage(instrument);
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  ASSERT_GE(trend->minutesSeries, 0);
  TMarketData* table = Table(0);
  const int category = GetInstrumentRecord(instrument)->category;
  const int perDay = CategoryMinutesPerDay(table, category);
  auto records = [&] {
    TodayMinuteRecord* minutes = nullptr;
    int count = 0;
    CDataAgent::GetRecords(trend->minutesSeries, &minutes, &count);
    return count;
  };
  ASSERT_TRUE(Pump([&] { return records() > 1; })) << "the server's minutes of the morning";
  EXPECT_LT(records(), perDay) << "the server sent its morning, not a whole day";

  WritePrivateProfileStringA("Server", "dsAddr", "127.0.0.1", ".\\server.ini");
  WritePrivateProfileStringA("Server", "Port2", std::to_string(pushPort()).c_str(), ".\\server.ini");
  // The list of the day's extras that follows the subscription is held back (see below).
  On("late=9");
  RealDataClnt = new TRealDataClnt();
  ASSERT_EQ(RealDataClnt->ConnectAndLogin(), 1);
  UpdateSubscription(frame_, 0);
  ASSERT_TRUE(server_->AwaitReceived(PortRole::kPush, kSubscriptionType, 1, testsupport::kSafetyNetMs));
  const QuoteRecord& quote = table->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0 && PackedHour(table->now) == 10; })) << "the server's clock record";
  EXPECT_EQ(GetWeekday(table->now), 6) << "the server's time of day on the client's Saturday";

  int traded = 0;
  for (int minute = 1; minute <= 6; ++minute) {
    SCOPED_TRACE(minute);
    const float volumeBefore = quote.volume;
    server_->StepClock(60);
    server_->PushStep();
    ASSERT_TRUE(AwaitPushesHandled());
    main_.Pump();
    if (quote.volume == volumeBefore) continue;   // the instrument did not trade this minute
    ++traded;
    // 10:30 + minute: the opening and the minutes from 09:30 up to the server's.
    const int serverMinutes = 60 + minute + 1;
    Pump([&] { return records() == serverMinutes + 1 && LastRecordPrice(*trend) == quote.last; });
    main_.Pump();
    EXPECT_EQ(records(), serverMinutes + 1) << "the series ends at the server's minute";
    EXPECT_EQ(LastRecordPrice(*trend), quote.last);
    const _TickData* today = trend->multiTrend.Day(trend->multiTrend.DayCount() - 1);
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->PointCount(), serverMinutes + 1) << "the trend stops there too";
    EXPECT_EQ(LastMinutePrice(*trend), quote.last);
  }
  EXPECT_GE(traded, 2) << "the server's trades reached the series";

  // The extras list lands now and reloads the series. The minutes file was stamped on the
  // client's Sunday, before the pushes set the market's date back to the server's Saturday: the
  // reload drops it as another day's and must ask the server again at once, though the server
  // answered the same request just before, or the trend would stay empty.
  // The server's minutes are those begun by its clock, which stands on a minute's first second:
  // the pushed trade of that second had already opened the next one in the series.
  // The pushed trades showed the Saturday trading: the series was read again then and asked
  // for the day's minutes, whose request waits behind the held list.
  const zuvo::model::TradeDetails details = Model().TodayDetails(0, index, server_->Now());
  ASSERT_FALSE(details.minutes.empty());
  const int answered = static_cast<int>(details.minutes.size());
  EXPECT_GT(Received(10), 1u) << "the day's minutes were asked for again once the server showed the day trading";
  server_->ReleaseHeld();
  Later(kRequestExpiryMs);
  ExpireRequests();
  ASSERT_TRUE(Pump([&] { return records() == answered; }))
      << "the reload refilled the series: " << records() << " records of " << answered;
  EXPECT_EQ(LastRecordPrice(*trend), details.minutes.back().price);
  main_.Pump();
  const _TickData* today = trend->multiTrend.Day(trend->multiTrend.DayCount() - 1);
  ASSERT_NE(today, nullptr);
  EXPECT_EQ(today->PointCount(), answered) << "the trend drawn again from the reloaded series";
}

TEST_F(TrendEndToEnd, F1ShowsTheServersTradesOnTheTradePage) {
  const auto [trend, instrument] = StartWithTrendPage(2, "CU2409", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const int index = instrument.index;
  const QuoteRecord& quote = Table(2)->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the instrument's quote";

  // F1 in the active cell: the main window's hot key runs the view's command 28, the trade
  // page, whose trade series asks the server for the day's trades.
  // The user's hot keys as the login loads them (the tree has none: the defaults, F1 among them).
  LoadHotKeys();
  trend->Activate();
  PostMessageA(trend->Handle(), WM_KEYDOWN, VK_F1, 0);
  ASSERT_TRUE(Pump([&] { return trend->Panel2->Visible(); })) << "F1 opened the trade page";
  const std::vector<TradeRecord> trades = Model().TodayTrades(2, index, ServerNow());
  ASSERT_GE(trades.size(), 2u) << "the futures market trades at this hour";
  const int rows = static_cast<int>(trades.size()) + 1;
  ASSERT_TRUE(Pump([&] { return trend->DrawGrid1->RowCount() == rows; })) << "one row per trade of the server";
  EXPECT_EQ(trend->DrawGrid1->ColCount(), 7);
  EXPECT_EQ(trend->DrawGrid1->Row(), rows - 1) << "the newest trade selected";
  EXPECT_EQ(trend->Panel5->Caption(), " 成交明细－沪铜2409(CU2409)");

  for (const int k : {0, static_cast<int>(trades.size()) / 2, static_cast<int>(trades.size()) - 1}) {
    SCOPED_TRACE(k);
    const TradeRecord& trade = trades[static_cast<std::size_t>(k)];
    int hour = PackedHour(trade.time);
    ShiftHourToZone(instrument.market, instrument.category, &hour);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", hour, PackedMinute(trade.time));
    char price[32];
    std::snprintf(price, sizeof price, "%8.0f", static_cast<double>(trade.price));
    EXPECT_EQ(trend->TradeCellAt(0, k + 1).text, time);
    EXPECT_EQ(trend->TradeCellAt(1, k + 1).text, price);
    EXPECT_EQ(trend->TradeCellAt(3, k + 1).text, LotsText(instrument, trade.volume)) << "the trade's own lots";
    EXPECT_NE(trend->TradeCellAt(6, k + 1).text, "") << "every futures trade has a nature";
  }
}

TEST_F(TrendEndToEnd, TheTradePageShowsEachTradesOwnVolume) {
  // The server sends the trades with the day's running volume; the page shows each trade's own
  // lots, as the market made them.
  const auto [trend, instrument] = StartWithTrendPage(0, "600100", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const int index = instrument.index;
  const QuoteRecord& quote = Table(0)->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the instrument's quote";
  LoadHotKeys();
  trend->Activate();
  PostMessageA(trend->Handle(), WM_KEYDOWN, VK_F1, 0);
  ASSERT_TRUE(Pump([&] { return trend->Panel2->Visible(); })) << "F1 opened the trade page";
  const std::vector<TradeRecord> trades = Model().TodayTrades(0, index, ServerNow());
  ASSERT_GE(trades.size(), 2u) << "the stock market trades at this hour";
  const int rows = static_cast<int>(trades.size()) + 1;
  ASSERT_TRUE(Pump([&] { return trend->DrawGrid1->RowCount() == rows; })) << "one row per trade of the server";

  int differentVolumes = 0;
  for (std::size_t k = 0; k < trades.size(); ++k) {
    SCOPED_TRACE(k);
    const int row = static_cast<int>(k) + 1;
    ASSERT_EQ(trend->TradeCellAt(3, row).text, LotsText(instrument, trades[k].volume));
    if (k > 0 && trades[k].volume != trades[k - 1].volume) ++differentVolumes;
  }
  EXPECT_GT(differentVolumes, 0) << "the day's trades are not all of one size";
}

TEST_F(TrendEndToEnd, F2ShowsTheDistributionOfTheServersTrades) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100", {.quoteList = true});
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const int index = instrument.index;
  EXPECT_LT(trend->allTradesSeries, 0) << "the minute trend asks for no trade list";

  // F2 in the trend cell: the main window's hot key runs the distribution command on it, which
  // asks the server for the day's trades. The user's keys, none saved: the defaults.
  LoadHotKeys();
  trend->Activate();
  PostMessageA(trend->Handle(), WM_KEYDOWN, VK_F2, 0);
  zuvo::platform::ProcessPendingMessages();
  ASSERT_TRUE(trend->Panel3->Visible()) << "the distribution page shows";
  ASSERT_GE(trend->allTradesSeries, 0);
  const std::vector<TradeRecord> served = Model().TodayTrades(0, index, ServerNow());
  ASSERT_FALSE(served.empty()) << "the instrument has traded";
  ASSERT_TRUE(Pump([&] { return trend->distribution.TradeCount() == static_cast<int>(served.size()); }))
      << "the page was built from the trades the server sent";

  // One bucket per price the server traded, highest first, holding on its side the model's
  // own volumes of the trades (the reply carried them as the day's running volume).
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>, std::greater<>> sides;
  std::uint64_t total = 0;
  for (const TradeRecord& trade : served) {
    const auto volume = static_cast<std::uint64_t>(trade.volume);
    (trade.direction == kTradeBuy ? sides[trade.price].second : sides[trade.price].first) += volume;
    total += volume;
  }
  const auto& distribution = trend->distribution;
  ASSERT_EQ(distribution.BucketCount(), static_cast<int>(sides.size()));
  int row = 0;
  for (const auto& [price, volumes] : sides) {
    SCOPED_TRACE(price);
    const zuvo::trend::PriceBucket* bucket = distribution.Bucket(row++);
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->price, price);
    EXPECT_EQ(bucket->sellerVolume, volumes.first);
    EXPECT_EQ(bucket->buyerVolume, volumes.second);
  }
  EXPECT_EQ(distribution.Total(), total);
  EXPECT_EQ(trend->DrawGrid2->RowCount(), distribution.BucketCount() + 1) << "a header and one row per price";
}

// The minute trend of an index as the server sends it: the labels of its volume axis left of
// the plot are all in one unit, chosen by the widest, and each fits the view.
TEST_F(TrendEndToEnd, AnIndexsVolumeAxisLabelsAreAllInOneUnit) {
  const auto [trend, instrument] = StartWithTrendPage(0, "000001");
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  ASSERT_TRUE(Pump([&] {
    const _TickData* day = trend->multiTrend.DayCount() > 0 ? trend->multiTrend.Day(0) : nullptr;
    return day != nullptr && day->PointCount() > 30;
  })) << "the server's minutes of the morning";
  trend->RepaintChart(true);
  charttest::TextLog log;
  trend->RepaintChart(false);
  const _TickData& day = *trend->multiTrend.Day(0);
  const TrendGridLine* grid = day.VolumeGrid();
  std::vector<std::string> labels;
  for (int i = 0; i + 1 < day.VolumeGridCount(); ++i) {
    if (!grid[i].visible) continue;
    for (const charttest::TextLog::Entry& e : log.entries) {
      if (e.y != grid[i].y1 - 5 || e.x >= grid[i].x1) continue;
      labels.push_back(e.text);
      EXPECT_GE(e.x, trend->viewRect.left) << e.text;
    }
  }
  ASSERT_GT(labels.size(), 1u);
  const auto unitOf = [](const std::string& label) {
    return label.find("亿") != std::string::npos ? "亿" : label.find("万") != std::string::npos ? "万" : "";
  };
  for (const std::string& label : labels) EXPECT_STREQ(unitOf(label), unitOf(labels.front())) << label;
}

}  // namespace
