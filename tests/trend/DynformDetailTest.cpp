// The trend view's trade detail page: the cells of the day's trades (as a table of texts and
// colours), the rows and selection that follow the trade series, a reload with fewer trades and
// the caption while the series loads. The trades come from the instrument's tick cache, read by
// the view's own trade series.
#include "trend/TrendViewFixture.h"

#include "chart/TradeNature.h"
#include "data/CacheTestMarket.h"
#include "data/TimeZones.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using trendviewtest::TrendViewTest;
using zuvo::chart::TableCell;
using zuvo::trend::TDynForm;

constexpr std::uint32_t kTradePage = kChartModeTradeList;

// Colour slots as the page uses them.
constexpr int kDown = 18;        // COLOR19: seller-initiated, below the reference
constexpr int kLevel = 19;       // COLOR20: undetermined, level
constexpr int kUp = 20;          // COLOR21: buyer-initiated, above the reference
constexpr int kHeaderText = 21;  // COLOR22
constexpr int kText = 30;        // COLOR31
constexpr int kOddRow = 16;      // COLOR17
constexpr int kHeaderBack = 33;  // COLOR34
constexpr int kEvenRow = 62;     // COLOR63
constexpr int kSelected = 63;    // COLOR64

// One trade of the day at 09:mm with its own volume (the cache holds running totals).
TradeRecord Tick(int minute, std::uint32_t price, float volume, float openInterest, std::uint8_t direction) {
  TradeRecord trade{};
  trade.time = trendtest::kWednesday | static_cast<PackedTime>((9 + minute / 60) << 6) | static_cast<PackedTime>(minute % 60);
  trade.price = price;
  trade.volume = volume;
  trade.openInterest = openInterest;
  trade.direction = direction;
  return trade;
}

class TradePageTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    savedZones = TimeZones;
  }
  void TearDown() override {
    TimeZones = savedZones;
    TrendViewTest::TearDown();
  }

  // The instrument's tick cache holding `trades`, stamped on the test day so it is current.
  void WriteTicks(STKPTR instrument, const std::vector<TradeRecord>& trades) {
    const TMarketData* table = MarketTables[instrument.market];
    const InstrumentRecord& record = table->names[instrument.index];
    std::string code(record.code, strnlen(record.code, sizeof record.code));
    std::vector<TradeRecord> cached = trades;
    float total = 0;
    for (TradeRecord& trade : cached) {
      total += trade.volume;
      trade.volume = total;
    }
    const auto file = markets.install.data() / table->record.code / "tick" / (code + ".tik");
    testsupport::WriteBytes(file, cachetest::Bytes(cached));
    cachetest::SetWriteTimeUtc(file, 2024, 3, 13, 1, 30);
  }

  // `count` trades a minute apart, buyer-initiated, open interest rising by their volume.
  static std::vector<TradeRecord> Day(int count, std::uint32_t price = 1000) {
    std::vector<TradeRecord> trades;
    for (int i = 0; i < count; ++i) {
      const auto step = static_cast<std::uint32_t>(i % 7);
      trades.push_back(Tick(i % 300, price + step, 2, 6000.0f + 2 * static_cast<float>(i), kTradeBuy));
    }
    return trades;
  }

  static std::vector<std::string> RowTexts(const TDynForm& view, int row) {
    std::vector<std::string> texts;
    for (int column = 0; column < view.DrawGrid1->ColCount(); ++column) texts.push_back(view.TradeCellAt(column, row).text);
    return texts;
  }

  static COLORREF C(int slot) { return ColorTable[slot]; }

  TimeZoneTable savedZones;
};

// A futures day against the extra record (reference open interest 5000): each nature, the
// opening and closing lots, and the colours of every column.
TEST_F(TradePageTest, FuturesTradesShowSevenColumnsWithNatureAndOpenClose) {
  markets.futures->extras[0].filled = 1;
  markets.futures->extras[0].refVolume = 5000;
  const float unknown = std::nanf("");
  WriteTicks(Future(), {
                           Tick(30, 1000, 10, 5010, kTradeBuy),          // dOI +10 against the reference
                           Tick(31, 985, 10, 5014, kTradeBuy),           // +4
                           Tick(32, 990, 10, 5014, kTradeUndetermined),  // 0, undetermined
                           Tick(33, 1002, 10, 5010.3f, kTradeSell),      // -3.7
                           Tick(34, 1000, 10, 0, kTradeSell),            // open interest never sent
                           Tick(35, 1000, 10, unknown, 9),               // NaN, a direction byte of 9
                           Tick(36, 1000, 0, 5010, kTradeBuy),           // no volume, after the NaN
                       });
  TDynForm* view = Make(Future(), kTradePage);
  ASSERT_EQ(view->DrawGrid1->ColCount(), 7);
  ASSERT_EQ(view->DrawGrid1->RowCount(), 8);

  struct Row {
    std::vector<std::string> texts;
    std::vector<int> colours;
  } rows[] = {
      {{"时间", "成交价", "涨跌", "现手", "开仓", "平仓", "买卖性质"},
       {kHeaderText, kHeaderText, kHeaderText, kHeaderText, kHeaderText, kHeaderText, kHeaderText}},
      {{"09:30", "    1000", "      10", "      10", "10", "0", "双开仓"}, {kText, kUp, kUp, kUp, kUp, kUp, kUp}},
      {{"09:31", "     985", "      -5", "      10", "7", "3", "多头开"}, {kText, kDown, kDown, kUp, kUp, kUp, kUp}},
      {{"09:32", "     990", "       0", "      10", "5", "5", "空头换"},
       {kText, kLevel, kLevel, kLevel, kLevel, kLevel, kLevel}},
      // t = -3 (truncated); the lots themselves are not truncated: 3.15 and 6.85.
      {{"09:33", "    1002", "      12", "      10", "3", "7", "多头平"}, {kText, kUp, kUp, kDown, kDown, kDown, kDown}},
      // In doubt the trade is a swap.
      {{"09:34", "    1000", "      10", "      10", "5", "5", "空头换"}, {kText, kUp, kUp, kDown, kLevel, kLevel, kDown}},
      {{"09:35", "    1000", "      10", "      10", "5", "5", "空头换"}, {kText, kUp, kUp, kLevel, kLevel, kLevel, kLevel}},
      {{"09:36", "    1000", "      10", "       0", "0", "0", "多头换"}, {kText, kUp, kUp, kUp, kLevel, kLevel, kUp}},
  };
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(RowTexts(*view, r), rows[r].texts);
    for (int c = 0; c < 7; ++c) {
      const TableCell cell = view->TradeCellAt(c, r);
      EXPECT_EQ(cell.textColour, C(rows[r].colours[static_cast<std::size_t>(c)])) << "column " << c;
      EXPECT_EQ(cell.align, c == 0 ? 0 : 2) << "column " << c;
    }
  }
  // Backgrounds: the header, the selected (last) row, even and odd rows.
  EXPECT_EQ(view->DrawGrid1->Row(), 7);
  EXPECT_EQ(view->TradeCellAt(3, 0).backColour, C(kHeaderBack));
  EXPECT_EQ(view->TradeCellAt(3, 7).backColour, C(kSelected));
  EXPECT_EQ(view->TradeCellAt(3, 2).backColour, C(kEvenRow));
  EXPECT_EQ(view->TradeCellAt(3, 3).backColour, C(kOddRow));
  Free(view);
}

// The first trade before the extra record is filled has no change: a swap by its direction.
TEST_F(TradePageTest, FirstTradeBeforeTheExtraRecordIsASwap) {
  markets.futures->extras[0].filled = 0;
  markets.futures->extras[0].refVolume = 5000;
  WriteTicks(Future(), {Tick(30, 1000, 10, 5010, kTradeBuy), Tick(31, 1000, 10, 5010, kTradeSell)});
  TDynForm* view = Make(Future(), kTradePage);
  EXPECT_EQ(view->TradeCellAt(6, 1).text, "多头换");
  EXPECT_EQ(view->TradeCellAt(4, 1).text, "5");
  EXPECT_EQ(view->TradeCellAt(6, 2).text, "空头换");
  Free(view);
}

// With a volume divisor of 10 both the volume and the open-interest change are read in lots,
// the rule the side list and the distribution take from the same function: stored units
// against lots would make the first trade an opening on one side (t = 100, A = 10).
TEST_F(TradePageTest, VolumeDivisorTenReadsBothQuantitiesInLots) {
  markets.futures->names[0].volumeDivisor = 10;
  markets.futures->extras[0].filled = 1;
  markets.futures->extras[0].refVolume = 5000;
  const std::vector<TradeRecord> trades = {
      Tick(30, 1000, 100, 5100, kTradeBuy),   // 10 lots, +10 lots
      Tick(31, 1000, 100, 5000, kTradeBuy),   // 10 lots, -10 lots
      Tick(32, 1000, 100, 5040, kTradeSell),  // +4 lots
      Tick(33, 1000, 100, 5045, kTradeBuy),   // +0.5 lots: no whole lot
  };
  WriteTicks(Future(), trades);
  TDynForm* view = Make(Future(), kTradePage);
  const std::vector<std::vector<std::string>> expected = {
      {"      10", "10", "0", "双开仓"},
      {"      10", "0", "10", "双平仓"},
      {"      10", "7", "3", "空头开"},
      {"      10", "5", "5", "多头换"},
  };
  TradeRecord* records = nullptr;
  int count = 0;
  CDataAgent::GetRecords(view->allTradesSeries, &records, &count);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::string> texts = RowTexts(*view, i + 1);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()), expected[static_cast<std::size_t>(i)]);
    // The side list words the same code: one rule, the same series, the same divisor.
    const int code = zuvo::chart::TradeNature(records, count, i, &markets.futures->extras[0], 10).code;
    EXPECT_EQ(texts[6], zuvo::chart::TradeNatureLongWord(code));
  }
  Free(view);
}

// Stock-like markets have four columns; prices of divisor 1000 with two decimals; lots by the
// volume divisor; the time in the market's zone, an hour either way.
TEST_F(TradePageTest, StockTradesShowFourColumnsInTheMarketsZone) {
  markets.stock->names[2].volumeDivisor = 100;
  QuoteOf(FineShare()).prevClose = 10000;
  QuoteOf(FineShare()).last = 10010;
  WriteTicks(FineShare(), {Tick(95, 10010, 1500, 0, kTradeSell)});
  TDynForm* view = Make(FineShare(), kTradePage);
  ASSERT_EQ(view->DrawGrid1->ColCount(), 4);
  struct Case {
    int offset;
    const char* time;
  } cases[] = {{0, "10:35"}, {1, "11:35"}, {-1, "09:35"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    TimeZones.effective[0][0].offset = static_cast<std::int8_t>(c.offset);
    EXPECT_EQ(RowTexts(*view, 1), (std::vector<std::string>{c.time, "   10.01", "    0.01", "      15"}));
  }
  EXPECT_EQ(view->TradeCellAt(3, 1).textColour, C(kDown));
  // Columns past the market's four draw their background only.
  EXPECT_EQ(view->TradeCellAt(4, 0).text, "");
  EXPECT_EQ(view->TradeCellAt(6, 1).text, "");
  Free(view);
}

// Without a last price every trade cell shows "  ---"; rows past the series stay empty.
TEST_F(TradePageTest, NoLastPriceShowsDashesInEveryTradeCell) {
  QuoteOf(Future()).last = 0;
  WriteTicks(Future(), Day(3));
  TDynForm* view = Make(Future(), kTradePage);
  ASSERT_EQ(view->DrawGrid1->RowCount(), 4);
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(RowTexts(*view, r), std::vector<std::string>(7, "  ---")) << r;
  EXPECT_EQ(view->TradeCellAt(0, 0).text, "时间");
  EXPECT_EQ(view->TradeCellAt(1, 4).text, "") << "no such trade";
  Free(view);
}

// An index never shows the page; its grid has a header and blank trade rows.
TEST_F(TradePageTest, IndexTradeRowsStayBlank) {
  WriteTicks(Index(), Day(3));
  TDynForm* view = Make(Index(), kTradePage);
  EXPECT_EQ(view->attr.modeFlags, 0u);
  view->ViewKeyCommand(28);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_EQ(view->TradeCellAt(1, 0).text, "成交价");
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(RowTexts(*view, r), std::vector<std::string>(4, "")) << r;
  Free(view);
}

// Live trades grow the rows; the selection follows them from the last row and stays on an
// older row.
TEST_F(TradePageTest, SelectionFollowsNewTradesOnlyFromTheLastRow) {
  WriteTicks(Future(), Day(5));
  TDynForm* view = Make(Future(), kTradePage);
  ASSERT_EQ(view->DrawGrid1->RowCount(), 6);
  EXPECT_EQ(view->DrawGrid1->Row(), 5) << "opened on the newest trade";
  // The quote the live trades continue: the day's volume and open interest so far.
  QuoteOf(Future()).volume = 10;
  QuoteOf(Future()).amount = 6008;

  Trade(Future(), 1003, 2);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 7);
  EXPECT_EQ(view->DrawGrid1->Row(), 6) << "followed from the last row";
  EXPECT_EQ(view->TradeCellAt(1, 6).text, "    1003");

  view->DrawGrid1->SetRow(3);
  Trade(Future(), 1004, 2);
  Trade(Future(), 1005, 2);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 9);
  EXPECT_EQ(view->DrawGrid1->Row(), 3) << "an older row stays selected";
  EXPECT_EQ(view->TradeCellAt(3, 3).backColour, C(kSelected));
  EXPECT_EQ(view->TradeCellAt(3, 8).backColour, C(kEvenRow));
  Free(view);
}

// A reload with fewer trades: its 100 notification sets the rows to the new series, the
// selection held inside it; rows left by any other way draw blank, never a read past the
// series.
TEST_F(TradePageTest, ReloadWithFewerTradesLeavesNoRowPastTheSeries) {
  struct Case {
    const char* what;
    int selected;
    int selectedAfter;
  } cases[] = {
      {"the last row follows to the new last row", 8, 3},
      {"an older row inside the new series stays", 2, 2},
      {"a row past the new series goes to the last", 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTicks(Future(), Day(8));
    TDynForm* view = Make(Future(), kTradePage);
    ASSERT_EQ(view->DrawGrid1->RowCount(), 9);
    view->DrawGrid1->SetRow(c.selected);

    WriteTicks(Future(), Day(3, 2000));
    CDataAgent::Reload(view->allTradesSeries);
    EXPECT_EQ(view->DrawGrid1->RowCount(), 4);
    EXPECT_EQ(view->DrawGrid1->Row(), c.selectedAfter);
    EXPECT_EQ(view->TradeCellAt(1, 3).text, "    2002");

    // Rows left from the longer series (the refresh alone only grows them) are empty, also
    // when the grid paints them.
    view->DrawGrid1->SetRowCount(9);
    view->RepaintChart(true);
    EXPECT_EQ(view->DrawGrid1->RowCount(), 9);
    for (int r = 4; r < 9; ++r) EXPECT_EQ(RowTexts(*view, r), std::vector<std::string>(7, "")) << r;
    view->DrawGrid1->Repaint();
    Free(view);
  }
}

// More trades than a 16-bit count: every row reachable, the newest selected.
TEST_F(TradePageTest, MoreThan65535TradesAreAllRows) {
  WriteTicks(Future(), Day(70000));
  TDynForm* view = Make(Future(), kTradePage);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 70001);
  EXPECT_EQ(view->DrawGrid1->Row(), 70000);
  const int last = 69999;
  EXPECT_EQ(view->TradeCellAt(1, 70000).text, "    " + std::to_string(1000 + last % 7));
  EXPECT_EQ(view->TradeCellAt(6, 70000).text, "双开仓");
  Free(view);
}

// The caption: the loading percent while the series loads, also over a refresh, then the
// instrument's name and code.
TEST_F(TradePageTest, CaptionShowsTheLoadThenTheInstrument) {
  std::memcpy(markets.futures->names[0].name, "股指", std::strlen("股指"));
  WriteTicks(Future(), Day(2));
  TDynForm* view = Make(Future(), kTradePage);
  EXPECT_EQ(view->Panel5->Caption(), " 成交明细－股指(IF08)");
  EXPECT_EQ(view->Panel5->Color(), static_cast<TColor>(C(kHeaderBack)));
  EXPECT_EQ(view->Panel5->Font()->Color(), static_cast<TColor>(C(kHeaderText)));

  SendMessageA(view->Handle(), MsgAgentData, 40, static_cast<LPARAM>(view->allTradesSeries));
  EXPECT_EQ(view->Panel5->Caption(), " 正在读取数据: 40%");
  view->RepaintChart(false);
  EXPECT_EQ(view->Panel5->Caption(), " 正在读取数据: 40%") << "a refresh keeps the load";
  SendMessageA(view->Handle(), MsgAgentData, 100, static_cast<LPARAM>(view->allTradesSeries));
  EXPECT_EQ(view->Panel5->Caption(), " 成交明细－股指(IF08)");
  Free(view);
}

// Command key 28 from the minute trend opens the page on the day's trades, the newest selected.
TEST_F(TradePageTest, CommandKeyOpensThePageOnTheNewestTrade) {
  WriteTicks(Future(), Day(4));
  TDynForm* view = Make(Future());
  EXPECT_FALSE(view->Panel2->Visible());
  view->ViewKeyCommand(28);
  EXPECT_TRUE(view->Panel2->Visible());
  EXPECT_EQ(view->DrawGrid1->RowCount(), 5);
  EXPECT_EQ(view->DrawGrid1->Row(), 4);
  EXPECT_EQ(view->TradeCellAt(0, 1).text, "09:00");
  Free(view);
}

}  // namespace
