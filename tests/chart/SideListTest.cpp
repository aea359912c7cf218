// The chart side list through a real chart view on a page: trades oldest or newest first,
// freezing, the big-order filter through its dialog, index members, the broker queue with its
// broker table, and what the cells show, read back as pixels against the same text drawn by
// hand.
#include "ChartFixture.h"
#include "shell/CommandsTestFixture.h"

#include "chart/BrokerTable.h"
#include "chart/Dview.h"
#include "chart/TradeNature.h"
#include "data/AgentLoad.h"
#include "data/CacheTestMarket.h"
#include "data/DataAgent.h"
#include "data/IRequestClient.h"
#include "data/Messages.h"
#include "data/TimeZones.h"
#include "dialogs/Bgamount.h"
#include "platform/forms/Form.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Paths.h"
#include "platform/windows/WinUser.h"
#include "shell/ChildView.h"
#include "shell/ModalDialog.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using charttest::ChartFixture;
using charttest::TestKLine;
using charttest::TestTrend;
using zuvo::chart::ChartViewBase;

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);

// Colour slots of the side list.
constexpr int kSideBackground = 0;    // COLOR01
constexpr int kSideFrame = 13;        // COLOR14
constexpr int kSeller = 18;       // COLOR19
constexpr int kUndetermined = 19; // COLOR20
constexpr int kBuyer = 20;        // COLOR21
constexpr int kMemberText = 23;   // COLOR24
constexpr int kQueueText = 30;    // COLOR31, also the trade time
constexpr int kChange = 32;       // COLOR33
constexpr int kHeader = 54;       // COLOR55

PackedTime At(int hour, int minute) {
  return kWednesday | static_cast<PackedTime>(hour << 6) | static_cast<PackedTime>(minute);
}

TradeRecord SideTrade(int minute, std::uint32_t price, float volume, std::uint8_t direction = kTradeBuy,
                  float openInterest = 0) {
  TradeRecord trade{};
  trade.time = At(10, minute);
  trade.price = price;
  trade.volume = volume;
  trade.openInterest = openInterest;
  trade.direction = direction;
  return trade;
}

// dBase bytes of a broker table: IDS (N 6) and BROKERNAME (C 20), or the fields given.
std::string BrokerListBytes(const std::vector<std::pair<std::string, std::string>>& rows,
                            const char* nameField = "BROKERNAME") {
  const int idsLength = 6;
  const int nameLength = 20;
  const int recordLength = 1 + idsLength + nameLength;
  std::string out(32, '\0');
  out[0] = 0x03;
  const auto put = [&out](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(4, static_cast<std::uint32_t>(rows.size()), 4);
  put(8, 32 + 2 * 32 + 1, 2);
  put(10, recordLength, 2);
  const auto descriptor = [&out](const char* name, char type, int length) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(name), name);
    d[11] = type;
    d[16] = static_cast<char>(length);
    out += d;
  };
  descriptor("IDS", 'N', idsLength);
  descriptor(nameField, 'C', nameLength);
  out += '\x0D';
  for (const auto& [ids, name] : rows) {
    std::string record(static_cast<std::size_t>(recordLength), ' ');
    record.replace(1 + idsLength - ids.size(), ids.size(), ids);
    record.replace(1 + idsLength, name.size(), name);
    out += record;
  }
  return out;
}

class SideListTest : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    client = std::make_unique<cachetest::RecordingClient>();
    runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
    // Every slot its own colour, so that a pixel tells which slot drew it.
    for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot * 3, 200 - slot * 3, 40 + slot * 2);
    for (int market : {kSh, kShf, kHk}) SetClock(MarketTables[market]);
    zuvo::chart::UnloadBrokerTable();
  }
  void TearDown() override {
    ChartFixture::TearDown();
    FreeAllAgents();
    client.reset();
    zuvo::chart::UnloadBrokerTable();
  }

  // 10:00 on the test Wednesday, which is every category's trading day.
  static void SetClock(TMarketData* table) {
    table->now = At(10, 0);
    table->minuteOfDay = 600;
    for (int c = 0; c < kMaxCategories; ++c) table->tradingDate[c] = kWednesday;
    table->UpdateMinuteIndexes();
  }

  // Writes the day's trades of an instrument as the cache holds them (cumulative volumes),
  // stamped 09:30 market time of the test day, and sets the quote's day volume to match.
  void WriteTrades(int market, int index, std::vector<TradeRecord> trades, const char* kind = "tik") {
    TMarketData* table = MarketTables[market];
    float total = 0;
    for (TradeRecord& trade : trades) {
      total += trade.volume;
      trade.volume = total;
    }
    const auto file = cachetest::MarketDir(install, table->record.code) / "tick" /
                      (std::string(table->names[index].code) + "." + kind);
    testsupport::WriteBytes(file, cachetest::Bytes(trades));
    cachetest::SetWriteTimeUtc(file, 2024, 3, 13, 1, 30);
    table->quotes[index].volume = std::max(table->quotes[index].volume, total);
  }

  // A chart of the instrument, its side panel shown, holding the day's trades (kind 1) or the
  // newest trades (kind 2) as a chart view would after subscribing.
  template <class Chart = TestKLine>
  Chart* ChartWithTrades(STKPTR instrument, std::uint32_t properties = 0, int kind = kAgentTicks) {
    Chart* chart = Make<Chart>(instrument, true, 420, 600, properties);
    const int series = SubscribeAgent(instrument, kind, 0, chart->Handle());
    (kind == kAgentTicks ? chart->allTradesSeries : chart->newestTradesSeries) = series;
    chart->UpdateSideList(false);
    return chart;
  }

  // One live trade as the quote brings it, then the side list as the chart view updates it.
  void PushTrade(ChartViewBase* chart, STKPTR instrument, std::uint32_t price, float volume,
                 std::uint32_t flags = kQuoteBuyerInitiated, float openInterest = 0) {
    QuoteRecord& quote = MarketTables[instrument.market]->quotes[instrument.index];
    quote.last = price;
    quote.volume += volume;
    quote.lastVolume = volume;
    quote.amount = openInterest;
    UpdateAgentsFromQuote(instrument, &quote, kQuoteNewTrade | flags);
    chart->UpdateSideList(false);
  }

  static void Paint(ChartViewBase* chart) {
    InvalidateRect(chart->StringGrid1->Handle(), nullptr, FALSE);
    UpdateWindow(chart->StringGrid1->Handle());
  }

  static COLORREF Pixel(ChartViewBase* chart, int x, int y) {
    HDC dc = GetDC(chart->StringGrid1->Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(chart->StringGrid1->Handle(), dc);
    return colour;
  }

  // What a cell should show: its text, colour, font (label FONT04 or digit FONT05) and side.
  struct Shows {
    std::string text;
    COLORREF colour = 0;
    bool labelFont = false;
    bool left = false;
  };
  static Shows Text(const std::string& text, int slot, bool labelFont = false, bool left = false) {
    return {text, ColorTable[slot], labelFont, left};
  }
  static Shows Text(const std::string& text, COLORREF colour, bool labelFont = false, bool left = false) {
    return {text, colour, labelFont, left};
  }
  static Shows Nothing() { return {}; }

  // Pixels of the cell's inside (its outer pixel, where a frozen row's frame lies, left out)
  // that differ from the same text drawn by hand: left 5 pixels in or right 1 pixel from the
  // edge, centred vertically, on COLOR01. `ink` counts the hand-drawn text's pixels.
  static int DifferingPixels(ChartViewBase* chart, int col, int row, const Shows& shows, int* ink = nullptr) {
    const TRect cell = chart->StringGrid1->CellRect(col, row);
    if (cell.Width() <= 2 || cell.Height() <= 2) return -1;
    HDC screen = GetDC(chart->StringGrid1->Handle());
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cell.Width(), cell.Height());
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(ColorTable[kSideBackground]);
    RECT all{0, 0, cell.Width(), cell.Height()};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(memory, SharedViewFont(shows.labelFont ? 1 : 2));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, shows.colour);
    if (!shows.text.empty()) {
      SIZE size{};
      GetTextExtentPoint32A(memory, shows.text.c_str(), static_cast<int>(shows.text.size()), &size);
      const int y = (cell.Height() - size.cy) / 2;
      const int x = shows.left ? 5 : cell.Width() - 1 - size.cx;
      TextOutA(memory, x, y, shows.text.c_str(), static_cast<int>(shows.text.size()));
    }
    int differing = 0;
    int drawn = 0;
    for (int y = 1; y < cell.Height() - 1; ++y) {
      for (int x = 1; x < cell.Width() - 1; ++x) {
        const COLORREF expected = GetPixel(memory, x, y);
        if (expected != ColorTable[kSideBackground]) ++drawn;
        if (GetPixel(screen, cell.left + x, cell.top + y) != expected) ++differing;
      }
    }
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(chart->StringGrid1->Handle(), screen);
    if (ink != nullptr) *ink = drawn;
    return differing;
  }

  static void ExpectCell(ChartViewBase* chart, int col, int row, const Shows& shows) {
    SCOPED_TRACE(testing::Message() << "cell " << col << "," << row << " \"" << shows.text << "\"");
    int ink = 0;
    EXPECT_EQ(DifferingPixels(chart, col, row, shows, &ink), 0);
    if (!shows.text.empty()) {
      EXPECT_GT(ink, 0) << "the expected text drew nothing";
    }
  }

  // Whether the row carries the frozen list's frame: its top edge in COLOR14.
  static bool Framed(ChartViewBase* chart, int row) {
    const TRect cell = chart->StringGrid1->CellRect(1, row);
    return Pixel(chart, cell.left + 2, cell.top) == ColorTable[kSideFrame];
  }

  // Visible rows of the side list's grid.
  static int VisibleRows(ChartViewBase* chart) {
    return chart->StringGrid1->Height() / chart->StringGrid1->DefaultRowHeight();
  }

  std::unique_ptr<cachetest::RecordingClient> client;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  zuvo::platform::ScopedScriptedModalRunner runner;
};

// ---- Trades --------------------------------------------------------------------------------------

TEST_F(SideListTest, FuturesTradesOldestFirstFollowTheNewest) {
  InstrumentRecord& copper = MarketTables[kShf]->names[0];
  copper.decimals = 2;
  MarketTables[kShf]->quotes[0].prevClose = 500000;
  WriteTrades(kShf, 0,
              {SideTrade(1, 500000, 4, kTradeBuy, 1000), SideTrade(2, 500100, 6, kTradeSell, 1006),
               SideTrade(3, 499900, 3, kTradeUndetermined, 1006), SideTrade(4, 500000, 5, kTradeSell, 1001)});
  TestKLine* chart = ChartWithTrades(Shf(0));
  TStringGrid* grid = chart->StringGrid1;
  ASSERT_GT(VisibleRows(chart), 6) << "the panel shows every row";
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_TRUE((grid->Options() & goRowSelect) != 0);

  Paint(chart);
  ExpectCell(chart, 1, 0, Text("价格", kHeader, true));
  ExpectCell(chart, 2, 0, Text("现手", kHeader, true));
  ExpectCell(chart, 3, 0, Text("仓差", kHeader, true));
  ExpectCell(chart, 4, 0, Text("性质", kHeader, true));
  // The second trade: up from the previous close, seller-initiated, open interest +6 of 6 lots.
  ExpectCell(chart, 0, 2, Text("10:02", kQueueText, false, true));
  ExpectCell(chart, 1, 2, Text("5001.00", GetChangeColor(500100, 500000)));
  ExpectCell(chart, 2, 2, Text("6", kSeller));
  ExpectCell(chart, 3, 2, Text("+6", kChange));
  ExpectCell(chart, 4, 2, Text("双开", kSeller, true));
  ExpectCell(chart, 1, 3, Text("4999.00", GetChangeColor(499900, 500000)));
  ExpectCell(chart, 2, 3, Text("3", kUndetermined));
  ExpectCell(chart, 4, 3, Text("空换", kUndetermined, true));
  ExpectCell(chart, 3, 4, Text("-5", kChange));
  ExpectCell(chart, 4, 4, Text("双平", kSeller, true));

  // A live trade: a new last row, selected.
  PushTrade(chart, Shf(0), 500200, 2, kQuoteBuyerInitiated, 1003);
  EXPECT_EQ(grid->RowCount(), 6);
  EXPECT_EQ(grid->Row(), 5);
  Paint(chart);
  ExpectCell(chart, 1, 5, Text("5002.00", GetChangeColor(500200, 500000)));
  ExpectCell(chart, 3, 5, Text("+2", kChange));
  ExpectCell(chart, 4, 5, Text("双开", kBuyer, true));
}

TEST_F(SideListTest, NewestFirstShowsTheNewestTradeAtTheTop) {
  WriteTrades(kSh, 0, {SideTrade(1, 1000, 100), SideTrade(2, 1001, 200), SideTrade(3, 1002, 300)});
  TestTrend* chart = ChartWithTrades<TestTrend>(Sh(0), zuvo::chart::kPropertyNewestFirst);
  TStringGrid* grid = chart->StringGrid1;
  EXPECT_EQ(grid->ColCount(), 3) << "no open interest outside the futures";
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  Paint(chart);
  ExpectCell(chart, 0, 1, Text("10:03", kQueueText, false, true));
  ExpectCell(chart, 0, 2, Text("10:02", kQueueText, false, true));
  ExpectCell(chart, 0, 3, Text("10:01", kQueueText, false, true));
  ExpectCell(chart, 2, 3, Text("100", kBuyer));

  PushTrade(chart, Sh(0), 1003, 400);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->Row(), 1);
  Paint(chart);
  ExpectCell(chart, 2, 1, Text("400", kBuyer));
  ExpectCell(chart, 0, 4, Text("10:01", kQueueText, false, true));
}

TEST_F(SideListTest, FirstFuturesTradeAgainstTheExtraRecord) {
  struct Case {
    const char* what;
    bool filled;
    std::uint32_t volumeDivisor;
    float volume;
    float openInterest;
    std::uint8_t direction;
    const char* change;
    const char* lots;
    const char* nature;
  } cases[] = {
      {"not filled: no change", false, 1, 5, 2000, kTradeBuy, "+0", "5", "多换"},
      {"not filled, seller-initiated", false, 1, 5, 2000, kTradeSell, "+0", "5", "空换"},
      {"filled: against the reference 1996", true, 1, 5, 2000, kTradeBuy, "+4", "5", "多开"},
      // Divisor 10: lots, change and nature all in lots (50 stored = 5 lots, +40 = +4 lots).
      {"filled, divisor 10", true, 10, 50, 2036, kTradeBuy, "+4", "5", "多开"},
      {"filled, divisor 10, a double open", true, 10, 40, 2036, kTradeSell, "+4", "4", "双开"},
      // -4 stored is -0.4 lots: shown as a zero change, never "-0".
      {"filled, divisor 10, under half a lot closed", true, 10, 50, 1992, kTradeSell, "+0", "5", "空换"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMarketData* market = MarketTables[kShf];
    market->names[1].volumeDivisor = c.volumeDivisor;
    market->extras[1] = QuoteExtraRecord{};
    market->extras[1].filled = c.filled ? 1 : 0;
    market->extras[1].refVolume = 1996;
    WriteTrades(kShf, 1, {SideTrade(1, 1000, c.volume, c.direction, c.openInterest)});
    TestKLine* chart = ChartWithTrades(Shf(1));
    Paint(chart);
    EXPECT_EQ(chart->previousOpenInterestKnown, c.filled);
    const int colour = c.direction == kTradeBuy ? kBuyer : kSeller;
    ExpectCell(chart, 2, 1, Text(c.lots, colour));
    ExpectCell(chart, 3, 1, Text(c.change, kChange));
    ExpectCell(chart, 4, 1, Text(c.nature, colour, true));
    // The same trade read by the shared rule.
    const TradeRecord trade = SideTrade(1, 1000, c.volume, c.direction, c.openInterest);
    EXPECT_STREQ(zuvo::chart::TradeNatureShortWord(
                     zuvo::chart::TradeNature(&trade, 1, 0, &market->extras[1], c.volumeDivisor).code),
                 c.nature);
    // A new instrument starts over.
    chart->ScrollSideListToNewest();
    EXPECT_FALSE(chart->previousOpenInterestKnown);
    Free(chart);
    FreeAllAgents();
  }
}

TEST_F(SideListTest, ADayWithoutTradesIsOneHeaderRow) {
  TestKLine* chart = ChartWithTrades(Shf(0));
  TStringGrid* grid = chart->StringGrid1;
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(grid->FixedRows(), 0);
  Paint(chart);
  ExpectCell(chart, 1, 0, Text("价格", kHeader, true));
  ExpectCell(chart, 4, 0, Text("性质", kHeader, true));

  // A chart holding no series at all lists the same.
  TestKLine* bare = Make<TestKLine>(Sh(1), true, 420, 600);
  bare->UpdateSideList(false);
  EXPECT_EQ(bare->StringGrid1->RowCount(), 1);
  EXPECT_EQ(bare->StringGrid1->FixedRows(), 0);
}

// The time column's header: the zone's name where it fits over the times, else "时间" (a name
// such as "北京时间" is wider than the column made for "00:00"), in stock and futures lists.
TEST_F(SideListTest, TheTimeColumnIsHeadedByTheZoneNameOnlyWhereItFits) {
  struct RestoredZones {
    TimeZoneTable saved = TimeZones;
    ~RestoredZones() { TimeZones = saved; }
  } restored;
  struct Case {
    const char* zone;
    const char* shown;
  };
  const Case cases[] = {{"北京时间", "时间"}, {"", "时间"}, {"东京", "东京"}};
  for (const STKPTR& instrument : {Sh(1), Shf(0)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "market " << int{instrument.market} << ", zone \"" << c.zone << "\"");
      ZoneEntry& zone = TimeZones.effective[instrument.market][instrument.category];
      std::snprintf(zone.name, sizeof zone.name, "%s", c.zone);
      TestKLine* chart = ChartWithTrades(instrument);
      Paint(chart);
      ExpectCell(chart, 0, 0, Text(c.shown, kHeader, true, true));
    }
  }
}

TEST_F(SideListTest, AnInstrumentThatDoesNotResolveShowsAnEmptyList) {
  TestKLine* chart = Make<TestKLine>(STKPTR(kShf, 0, 9), true, 420, 600);
  chart->UpdateSideList(true);
  Paint(chart);
  for (int col = 0; col < chart->StringGrid1->ColCount(); ++col) ExpectCell(chart, col, 0, Nothing());
  char name[64] = "x";
  chart->BrokerNameAt(0, 1, name, sizeof name);
  EXPECT_STREQ(name, "");
}

// ---- Freezing ------------------------------------------------------------------------------------

TEST_F(SideListTest, FrozenListKeepsItsPlaceWhileTradesArrive) {
  std::vector<TradeRecord> trades;
  for (int i = 0; i < 60; ++i) trades.push_back(SideTrade(i % 60, 1000 + i, 10));
  WriteTrades(kSh, 0, trades);
  TestKLine* chart = ChartWithTrades(Sh(0));
  TStringGrid* grid = chart->StringGrid1;
  const int visible = VisibleRows(chart);
  ASSERT_GT(visible, 4);
  ASSERT_LT(visible, 40);
  EXPECT_EQ(grid->RowCount(), 61);
  EXPECT_EQ(grid->Row(), 60);
  EXPECT_EQ(grid->TopRow(), 61 - (visible - 1));

  // The user picks the third visible row and freezes the list with a double click.
  const int top = grid->TopRow();
  grid->SetRow(top + 2);
  EXPECT_EQ(grid->Tag(), 2);
  chart->StringGrid1DblClick(grid);
  EXPECT_TRUE(chart->SideListPaused());
  EXPECT_TRUE(chart->sideListMode) << "the shell reads the surface's flag";
  Paint(chart);
  EXPECT_TRUE(Framed(chart, top + 2));
  EXPECT_FALSE(Framed(chart, top + 1));

  // Trades arrive: the rows grow, nothing moves.
  for (int i = 0; i < 3; ++i) PushTrade(chart, Sh(0), 1100 + i, 10);
  EXPECT_EQ(grid->RowCount(), 64);
  EXPECT_EQ(grid->TopRow(), top);
  EXPECT_EQ(grid->Row(), top + 2);
  // The list's own scroll to the newest trade leaves a frozen list alone.
  SendMessageA(chart->Handle(), MsgScrollTickList, 0, 0);
  EXPECT_EQ(grid->TopRow(), top);

  // Scrolled by the scroll bar: the selection stays on the third visible row.
  const int rowY = grid->CellRect(1, top + 2).top;
  grid->SetTopRow(top - 20);
  EXPECT_EQ(grid->Row(), top - 18);
  Paint(chart);
  EXPECT_EQ(grid->CellRect(1, grid->Row()).top, rowY);
  EXPECT_TRUE(Framed(chart, top - 18));

  // Unfrozen: back to the newest trade, no frame.
  chart->StringGrid1DblClick(grid);
  EXPECT_FALSE(chart->SideListPaused());
  EXPECT_EQ(grid->Row(), 63);
  EXPECT_EQ(grid->TopRow(), 64 - (visible - 1));
  Paint(chart);
  EXPECT_FALSE(Framed(chart, 63));
}

TEST_F(SideListTest, UpAndDownMoveAFrozenSelectionWithinTheTrades) {
  std::vector<TradeRecord> trades;
  for (int i = 0; i < 5; ++i) trades.push_back(SideTrade(i, 1000 + i, 10));
  WriteTrades(kSh, 0, trades);
  TestKLine* chart = ChartWithTrades(Sh(0));
  TStringGrid* grid = chart->StringGrid1;
  chart->StringGrid1DblClick(grid);
  ASSERT_TRUE(chart->SideListPaused());
  struct Case {
    int from;
    WORD key;
    int to;
  } cases[] = {
      {1, VK_UP, 1},     // the first data row stays
      {2, VK_UP, 1},
      {3, VK_DOWN, 4},
      {5, VK_DOWN, 5},   // the last row stays
      {3, VK_LEFT, 3},   // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.from << " key " << c.key);
    grid->SetRow(c.from);
    chart->StepSideListRow(c.key);
    EXPECT_EQ(grid->Row(), c.to);
  }
}

TEST_F(SideListTest, FreezingTakesTheWholeDayInPlaceOfTheNewestTrades) {
  std::vector<TradeRecord> day;
  for (int i = 0; i < 40; ++i) day.push_back(SideTrade(i, 1000 + i, 10));
  WriteTrades(kSh, 0, day, "tik");
  WriteTrades(kSh, 0, {day.end() - 5, day.end()}, "nnt");
  TestKLine* chart = ChartWithTrades(Sh(0), 0, kAgentRecentTrades);
  EXPECT_EQ(chart->StringGrid1->RowCount(), 6);
  ASSERT_LT(chart->allTradesSeries, 0);

  chart->StringGrid1DblClick(chart->StringGrid1);
  ASSERT_GE(chart->allTradesSeries, 0);
  const CDataAgent* agent = GetAgent(chart->allTradesSeries);
  EXPECT_EQ(agent->kind, kAgentTicks);
  EXPECT_EQ(agent->windows[0], chart->Handle());
  EXPECT_EQ(chart->StringGrid1->RowCount(), 41);
  // A second freeze keeps the one series.
  const int series = chart->allTradesSeries;
  chart->StringGrid1DblClick(chart->StringGrid1);
  chart->StringGrid1DblClick(chart->StringGrid1);
  EXPECT_EQ(chart->allTradesSeries, series);
  EXPECT_EQ(GetAgent(series)->windowCount, 1u);
}

// ---- Big orders ----------------------------------------------------------------------------------

TEST_F(SideListTest, BigOrderThresholdComesFromTheDialog) {
  MarketTables[kSh]->names[0].volumeDivisor = 10;
  // Lots: 5, 50, 49, 3276, 3277, 60.
  WriteTrades(kSh, 0,
              {SideTrade(1, 1000, 50), SideTrade(2, 1001, 500), SideTrade(3, 1002, 490), SideTrade(4, 1003, 32760),
               SideTrade(5, 1004, 32770), SideTrade(6, 1005, 600)});
  TestKLine* chart = ChartWithTrades(Sh(0), 0, kAgentRecentTrades);
  struct Case {
    const char* typed;
    int threshold;
    std::vector<int> trades;   // the trades listed, in order
  } cases[] = {
      {"50", 50, {1, 3, 4, 5}},
      {"abc", 0, {0, 1, 2, 3, 4, 5}},   // not a number: the filter is off
      {"3277", 3277, {4}},
      {"40000", 32767, {}},
      {"0", 0, {0, 1, 2, 3, 4, 5}},
  };
  int previous = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    runner->Add("TBigAmount", [&](TForm& form) {
      auto& dialog = static_cast<TBigAmount&>(form);
      EXPECT_TRUE(ModalDialogOpen());
      EXPECT_EQ(dialog.Edit1->Text(), std::to_string(previous));
      dialog.Edit1->SetText(c.typed);
      dialog.Button1->Click();
    });
    chart->dadantiquClick(nullptr);
    EXPECT_FALSE(ModalDialogOpen());
    EXPECT_EQ(chart->bigOrderThreshold, c.threshold);
    EXPECT_GE(chart->allTradesSeries, 0) << "the filter works on the whole day";
    EXPECT_EQ(chart->StringGrid1->RowCount(), static_cast<int>(c.trades.size()) + 1);
    Paint(chart);
    for (std::size_t row = 0; row < c.trades.size(); ++row) {
      ExpectCell(chart, 0, static_cast<int>(row) + 1, Text("10:0" + std::to_string(c.trades[row] + 1), kQueueText, false, true));
    }
    previous = c.threshold;
  }

  // Closing the dialog keeps the threshold.
  runner->Add("TBigAmount", [](TForm& form) { form.Close(); });
  chart->dadantiquClick(nullptr);
  EXPECT_EQ(chart->bigOrderThreshold, 0);
  EXPECT_EQ(runner->Ran().size(), 6u);

  // So does Esc after a number typed into 大单标准: the dialog closes as by its close box.
  runner->Add("TBigAmount", [](TForm& form) {
    auto& dialog = static_cast<TBigAmount&>(form);
    dialog.Edit1->SetFocus();
    const HWND edit = dialog.Edit1->Handle();
    for (const char c : std::string("50")) {
      const char text[2] = {c, 0};
      zuvo::platform::SimulateKey(edit, c, true, 0, text);
      zuvo::platform::SimulateKey(edit, c, false, 0);
    }
    zuvo::platform::SimulateKey(edit, VK_ESCAPE, true, 0, "\x1b");
    zuvo::platform::SimulateKey(edit, VK_ESCAPE, false, 0);
  });
  chart->dadantiquClick(nullptr);
  EXPECT_EQ(chart->bigOrderThreshold, 0) << "Esc applied what was typed";
  EXPECT_EQ(runner->Ran().size(), 7u);

  // With the side panel hidden there is no dialog.
  chart->N5Click(nullptr);
  ASSERT_FALSE(chart->Panel1->Visible());
  chart->dadantiquClick(nullptr);
  EXPECT_EQ(runner->Ran().size(), 7u);
}

TEST_F(SideListTest, BigOrderRowsReachTradesPastSixtyFiveThousandAndSurviveAShorterReload) {
  std::vector<TradeRecord> trades(70000, SideTrade(1, 1000, 1));
  trades[1] = SideTrade(2, 1000, 80);
  trades[65541] = SideTrade(3, 1234, 90);   // kept in 16 bits it would name trade 5, of 1 lot
  trades[69999] = SideTrade(4, 1000, 100);
  WriteTrades(kSh, 0, trades);
  MarketTables[kSh]->quotes[0].prevClose = 1000;
  TestKLine* chart = ChartWithTrades(Sh(0));
  chart->bigOrderThreshold = 50;
  chart->UpdateSideList(true);
  ASSERT_EQ(chart->StringGrid1->RowCount(), 4);
  EXPECT_EQ(chart->bigOrderRows[1], 65541u);
  Paint(chart);
  ExpectCell(chart, 0, 2, Text("10:03", kQueueText, false, true));
  ExpectCell(chart, 1, 2, Text("12", GetChangeColor(1234, 1000)));   // 12.34 shown with 0 decimals
  ExpectCell(chart, 0, 3, Text("10:04", kQueueText, false, true));

  // The series is reloaded shorter before the list is laid out again: rows whose trade is
  // gone stay empty.
  WriteTrades(kSh, 0, {SideTrade(5, 1000, 1), SideTrade(6, 1000, 80)});
  CDataAgent::Reload(chart->allTradesSeries);
  Paint(chart);
  ExpectCell(chart, 0, 1, Text("10:06", kQueueText, false, true));
  ExpectCell(chart, 0, 2, Nothing());
  ExpectCell(chart, 0, 3, Nothing());
}

TEST_F(SideListTest, MoreThan4800BigOrdersListTheFirst4800) {
  std::vector<TradeRecord> trades;
  for (int i = 0; i < 5000; ++i) trades.push_back(SideTrade(i % 60, 1000 + i % 7, 60));
  WriteTrades(kSh, 0, trades);
  TestKLine* chart = ChartWithTrades(Sh(0));
  chart->bigOrderThreshold = 50;
  chart->UpdateSideList(true);
  EXPECT_EQ(chart->bigOrderRowCount, zuvo::chart::kBigOrderRowsMax);
  EXPECT_EQ(chart->StringGrid1->RowCount(), zuvo::chart::kBigOrderRowsMax + 1);
  EXPECT_EQ(chart->bigOrderRows[zuvo::chart::kBigOrderRowsMax - 1], 4799u);
}

// ---- Index members -------------------------------------------------------------------------------

TEST_F(SideListTest, AnIndexListsTheIndexesOfItsMarket) {
  TMarketData* sh = MarketTables[kSh];
  sh->quotes[3].prevClose = 120000;
  sh->quotes[3].last = 123456;
  TestKLine* chart = Make<TestKLine>(Sh(2), true, 420, 600);
  chart->UpdateSideList(false);
  TStringGrid* grid = chart->StringGrid1;
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->FixedRows(), 0);
  ASSERT_EQ(chart->indexMemberCount, 2);
  EXPECT_EQ(chart->indexMembers[0], 2);
  EXPECT_EQ(chart->indexMembers[1], 3);
  Paint(chart);
  ExpectCell(chart, 0, 0, Text("上证指数", kMemberText, true, true));
  ExpectCell(chart, 1, 0, Text("-----.--", GetChangeColor(0, 0)));
  ExpectCell(chart, 2, 0, Text("-----.--", kMemberText));
  ExpectCell(chart, 0, 1, Text("A股指数", kMemberText, true, true));
  ExpectCell(chart, 1, 1, Text(" 1234.56", GetChangeColor(123456, 120000)));
  ExpectCell(chart, 2, 1, Text("   34.56", kMemberText));
}

TEST_F(SideListTest, RightPressActivatesTheCellAndOpensTheViewMenuThere) {
  zuvo::platform::ScopedScriptedMenus menus;
  menus->Cancel();
  TestKLine* other = Make<TestKLine>(Sh(1), true, 420, 600);
  TestKLine* chart = ChartWithTrades(Sh(0));
  page->SetActiveCell(other);
  TStringGrid* grid = chart->StringGrid1;
  SendMessageA(grid->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 12));
  EXPECT_EQ(page->activeCell, chart);
  const auto shown = menus->ShownMenus();
  ASSERT_EQ(shown.size(), 1u);
  const TPoint screen = grid->ClientToScreen(TPoint(30, 12));
  EXPECT_EQ(shown[0].x, screen.x);
  EXPECT_EQ(shown[0].y, screen.y);
}

// ---- Broker queue --------------------------------------------------------------------------------

class BrokerQueueTest : public SideListTest {
 protected:
  void SetUp() override {
    SideListTest::SetUp();
    testsupport::WriteBytes(install.cfg() / "Brokerlist.dbf",
                            BrokerListBytes({{"1000", "甲证券"}, {"1100", "乙证券"}, {"1200", "丙证券"}}));
  }
  BrokerQueueRecord& Queue() { return MarketTables[kHk]->brokerQueues[0]; }
  static BrokerQueueEntry Broker(int number) { return {0, static_cast<std::uint16_t>(number)}; }
  static BrokerQueueEntry Level(int number) { return {1, static_cast<std::uint16_t>(number)}; }
  std::string NameAt(ChartViewBase* chart, int column, int row, int size = 64) {
    char name[64];
    std::memset(name, 'x', sizeof name);
    chart->BrokerNameAt(column, row, name, size);
    return name;
  }
};

TEST_F(BrokerQueueTest, QueueShowsBothSidesWithSeparatorsAndNames) {
  Queue().buyCount = 3;
  Queue().buy[0] = Broker(1001);
  Queue().buy[1] = Level(2);
  Queue().buy[2] = Broker(999);   // below every range of the table
  Queue().buy[3] = Broker(1101);  // stale, past the count
  Queue().sellCount = 2;
  Queue().sell[0] = Level(2);
  Queue().sell[1] = Broker(1150);
  TestKLine* chart = ChartWithTrades(Hk(0));
  chart->showbrokerClick(nullptr);
  ASSERT_TRUE(chart->brokerMode);
  EXPECT_EQ(chart->showbroker->Caption(), "显示成交明细(&B)");
  const auto* request = client->LastCall("RequestBrokerQueue");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->args, (std::vector<std::int64_t>{kHk, 0}));
  EXPECT_TRUE(boxes->Shown().empty());

  TStringGrid* grid = chart->StringGrid1;
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 41);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_EQ(grid->Options() & goRowSelect, 0u);
  Paint(chart);
  ExpectCell(chart, 0, 0, Text("买队列", kQueueText, true));
  ExpectCell(chart, 1, 0, Text("卖队列", kQueueText, true));
  ExpectCell(chart, 0, 1, Text("1001", kQueueText));
  ExpectCell(chart, 0, 2, Text("  -2", kQueueText));
  ExpectCell(chart, 0, 3, Text("0999", kQueueText));
  ExpectCell(chart, 0, 4, Nothing());
  ExpectCell(chart, 1, 1, Text("  +2", kQueueText));
  ExpectCell(chart, 1, 2, Text("1150", kQueueText));
  ExpectCell(chart, 1, 3, Nothing());

  struct Case {
    int column;
    int row;
    int size;
    const char* name;
  } cases[] = {
      {0, 1, 64, "甲证券"},
      {1, 2, 64, "乙证券"},
      {0, 1, 5, "甲证"},   // at most size - 1 bytes, never half a character
      {0, 1, 4, "甲"},
      {0, 2, 64, ""},      // a separator
      {0, 3, 64, ""},      // a number below every range
      {0, 4, 64, ""},      // past the side's count
      {0, 0, 64, ""},      // the header
      {2, 1, 64, ""},
      {0, 41, 64, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " size " << c.size);
    EXPECT_EQ(NameAt(chart, c.column, c.row, c.size), c.name);
  }
  // Without a main window the pointer over a broker shows nothing and breaks nothing.
  chart->StringGrid1MouseMove(grid, TShiftState(), 20, grid->CellRect(0, 1).top + 3);

  // The quote update asks for the queue again; the list repaints with the reply.
  chart->RequestBrokerQueue();
  EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 2);

  // Back to the trades.
  chart->showbrokerClick(nullptr);
  EXPECT_FALSE(chart->brokerMode);
  EXPECT_EQ(chart->showbroker->Caption(), "显示经纪队列(&B)");
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 1);
  chart->RequestBrokerQueue();
  EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 2);
}

TEST_F(BrokerQueueTest, CountsPastFortyAreCutAtForty) {
  Queue().buyCount = 300;
  Queue().sellCount = 41;
  for (int i = 0; i < 40; ++i) {
    Queue().buy[i] = Broker(1000 + i);
    Queue().sell[i] = Broker(1200 + i);
  }
  TestKLine* chart = ChartWithTrades(Hk(0));
  chart->showbrokerClick(nullptr);
  TStringGrid* grid = chart->StringGrid1;
  grid->SetTopRow(40);
  Paint(chart);
  ExpectCell(chart, 0, 40, Text("1039", kQueueText));
  ExpectCell(chart, 1, 40, Text("1239", kQueueText));
  EXPECT_EQ(NameAt(chart, 1, 40), "丙证券");
}

TEST_F(BrokerQueueTest, MissingOrDamagedTableWarnsOnceAndKeepsTheTrades) {
  struct Case {
    const char* what;
    std::string bytes;   // empty: no file
    const char* text;
  } cases[] = {
      {"missing", "", "经纪商序号文件丢失，无法显示经纪队列。  "},
      {"not a table", "garbage", "经纪商序号文件格式错误，无法显示经纪队列。  "},
      {"no name field", BrokerListBytes({{"1000", "甲证券"}}, "NAME"), "经纪商序号文件格式错误，无法显示经纪队列。  "},
  };
  TestKLine* chart = ChartWithTrades(Hk(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(install.cfg() / "Brokerlist.dbf");
    if (!c.bytes.empty()) testsupport::WriteBytes(install.cfg() / "Brokerlist.dbf", c.bytes);
    zuvo::platform::paths::InvalidateCache();
    const std::size_t before = boxes->Count();
    chart->showbrokerClick(nullptr);
    ASSERT_EQ(boxes->Count(), before + 1);
    const auto box = boxes->Shown().back();
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "警告");
    EXPECT_EQ(box.icon, MB_ICONWARNING);
    EXPECT_TRUE(box.topMost);
    EXPECT_FALSE(chart->brokerMode);
    EXPECT_EQ(chart->showbroker->Caption(), "显示经纪队列(&B)");
    EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 0);
    EXPECT_EQ(NameAt(chart, 0, 1), "");
  }
  // The file put right: the next click loads it.
  testsupport::WriteBytes(install.cfg() / "Brokerlist.dbf", BrokerListBytes({{"1000", "甲证券"}}));
  zuvo::platform::paths::InvalidateCache();
  chart->showbrokerClick(nullptr);
  EXPECT_TRUE(chart->brokerMode);
  EXPECT_EQ(boxes->Count(), 3u);
}

TEST_F(BrokerQueueTest, OfflineTheQueueShowsWithoutARequest) {
  client.reset();
  ASSERT_EQ(RequestClient(), nullptr);
  TestKLine* chart = ChartWithTrades(Hk(0));
  chart->showbrokerClick(nullptr);
  EXPECT_TRUE(chart->brokerMode);
  EXPECT_EQ(chart->StringGrid1->RowCount(), 41);
  chart->RequestBrokerQueue();
}

TEST_F(BrokerQueueTest, OnlyMarketsWithBrokerQueuesHaveOne) {
  TestKLine* chart = ChartWithTrades(Shf(0));
  chart->showbrokerClick(nullptr);
  EXPECT_FALSE(chart->brokerMode);
  chart->brokerMode = true;   // left over from an instrument of another market
  chart->RequestBrokerQueue();
  chart->UpdateSideList(false);
  EXPECT_EQ(chart->StringGrid1->ColCount(), 5) << "the trades of a futures market";
  EXPECT_EQ(client->CountCalls("RequestBrokerQueue"), 0);
  EXPECT_TRUE(boxes->Shown().empty());
}

// ---- Broker names over the main window -------------------------------------------------------------

// The command tests' main window with a K-line chart (the test chart on the chart base) of SH
// 600000, its market made one with broker queues.
class BrokerTooltipTest : public cmdtest::CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    previousMaker = RegisterViewFactory(VIEW_KLINE, &charttest::MakeTestKLine);
    MarketTables[0]->record.kind = zuvo::chart::kBrokerQueueMarketKind;
    BrokerQueueRecord& queue = MarketTables[0]->brokerQueues[1];
    queue = BrokerQueueRecord{};
    queue.buyCount = 2;
    queue.buy[0] = {0, 1001};
    queue.buy[1] = {0, 999};   // below every range: no name
    testsupport::WriteBytes(settings.install().cfg() / "Brokerlist.dbf",
                            BrokerListBytes({{"1000", "甲证券"}, {"1100", "乙证券"}}));
    zuvo::chart::UnloadBrokerTable();
    chart = dynamic_cast<TestKLine*>(AddCell("kline", Attr(VIEW_KLINE, cmdtest::kSh600000())));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->Panel1->Visible());
    chart->showbrokerClick(nullptr);
    ASSERT_TRUE(chart->brokerMode);
    zuvo::platform::ProcessPendingMessages();
  }
  void TearDown() override {
    CommandFrameTest::TearDown();
    RegisterViewFactory(VIEW_KLINE, previousMaker);
    zuvo::chart::UnloadBrokerTable();
  }

  // The pointer moved onto a point of the side list's grid.
  void PointAt(int x, int y) {
    const TPoint screen = chart->StringGrid1->ClientToScreen(TPoint(x, y));
    SetCursorPos(screen.x, screen.y);
    SendMessageA(chart->StringGrid1->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    zuvo::platform::ProcessPendingMessages();
  }
  bool TipShown() const { return frame->ToolTip != nullptr && IsWindowVisible(frame->ToolTip->handle); }

  ViewMaker previousMaker = nullptr;
  TestKLine* chart = nullptr;
};

TEST_F(BrokerTooltipTest, NameShowsBesideThePointerAndHidesAtTheEdgeAndOverNobody) {
  const TRect first = chart->StringGrid1->CellRect(0, 1);
  PointAt(first.left + 10, first.top + 4);
  ASSERT_TRUE(TipShown());
  EXPECT_STREQ(frame->ToolTip->text, "甲证券");
  // Left by 5 pixels a byte of the name, up by 18, in the main window's client area.
  const TPoint screen = chart->StringGrid1->ClientToScreen(TPoint(first.left + 10, first.top + 4));
  POINT expected{screen.x - 5 * 6, screen.y - 18};
  ScreenToClient(frame->Handle(), &expected);
  RECT shown{};
  GetWindowRect(frame->ToolTip->handle, &shown);
  POINT at{shown.left, shown.top};
  ScreenToClient(frame->Handle(), &at);
  EXPECT_EQ(at.x, expected.x);
  EXPECT_EQ(at.y, expected.y);

  // Within 5 pixels of the grid's edge: hidden.
  PointAt(3, first.top + 4);
  EXPECT_FALSE(TipShown());
  // A broker number below every range of the table: no name, no tip.
  PointAt(first.left + 10, first.top + 4);
  ASSERT_TRUE(TipShown());
  const TRect second = chart->StringGrid1->CellRect(0, 2);
  PointAt(second.left + 10, second.top + 4);
  EXPECT_FALSE(TipShown());
}

}  // namespace
