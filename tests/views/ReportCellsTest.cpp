// What the quote list's cells and headers show: text, colour entries and background per column
// id over a stock, a futures and a kind-7 market, the change highlights and the tick arithmetic.
#include "ReportFixture.h"
#include "data/TimeZones.h"
#include "shell/ViewHelpers.h"
#include "views/ReportCells.h"

#include "core/PackedTime.h"
#include "data/TradableShares.h"
#include "platform/kernel/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zuvo::views;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ReportCellsTest : public viewstest::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    MarketRecord k7 = markettest::MakeRecord("K7", 7, 8, 1, "k7");
    kind7 = markets.Add(2, k7, {markettest::MakeInstrument("X01")});
    RebuildBlocks();
    marketBlock = FindBlockByKey(kBlockPerMarket, 0);
    futuresBlock = FindBlockByKey(kBlockPerMarket, 1);
    kind7Block = FindBlockByKey(kBlockPerMarket, 2);
    preset = FindBlockByName("预设");
    user = FindBlockByName("自选");
    savedZones = TimeZones;
    FillMarket();
  }
  void TearDown() override {
    TimeZones = savedZones;
    ReportFixture::TearDown();
  }

  // The quotes every case starts from.
  void FillMarket() {
    // 600000: two decimals, prices in hundredths, volumes in hundreds.
    InstrumentRecord& stock = sh->names[0];
    std::memcpy(stock.name, "浦发", 5);
    stock.decimals = 2;
    stock.priceDivisor = 100;
    stock.volumeDivisor = 100;
    QuoteRecord& q = sh->quotes[0];
    q = QuoteRecord{};
    q.prevClose = 1000;
    q.open = 990;
    q.high = 1100;
    q.low = 950;
    q.last = 1050;
    q.volume = 123456;
    q.amount = 123456789;
    q.lastVolume = 500;
    q.fastChange = -1.5f;
    q.updateTime = (9u << 12) | (30u << 6) | 5u;
    q.bids[0] = {999, 300};
    q.asks[0] = {1051, 0};
    sh->lastTrades[0].price[0] = 990;
    // 600001: price divisor 0 (taken as 1), no decimals, volume divisor 0.
    sh->names[1].priceDivisor = 0;
    sh->names[1].volumeDivisor = 0;
    sh->names[1].decimals = 0;
    sh->quotes[1].prevClose = 1000;
    sh->quotes[1].volume = 77;
    // CU01: open interest in the amount field.
    shf->names[0].volumeDivisor = 1;
    shf->quotes[0].prevClose = 5000;
    shf->quotes[0].last = 5000;
    shf->quotes[0].amount = 4567;
    shf->extras[0].filled = 1;
    shf->extras[0].refVolume = 4500;
    kind7->quotes[0].prevClose = 100;
    kind7->quotes[0].amount = 321;
    TimeZones.effective[0][0].offset = 0;
  }

  static STKPTR At(int market, int index) {
    return STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(index));
  }
  CellContent Cell(int id, STKPTR instrument, std::uint32_t changed = 0, bool invert = false, int gridRow = 1) {
    CellQuery query;
    query.id = id;
    query.gridRow = gridRow;
    query.instrument = instrument;
    query.changed = changed;
    query.invert = invert;
    return ReportCell(query);
  }

  TMarketData* kind7 = nullptr;
  BlockRecord* kind7Block = nullptr;
  TimeZoneTable savedZones;
};

struct CellCase {
  const char* name;
  int id;
  int market;
  int index;
  std::function<void(TMarketData* sh, TMarketData* shf)> change;   // null: the fixture's quote
  const char* text;
  int colour;
};

TEST_F(ReportCellsTest, TextAndColourOfEveryKindOfColumn) {
  auto quote = [](auto edit) { return [edit](TMarketData* sh, TMarketData*) { edit(sh->quotes[0]); }; };
  const CellCase cases[] = {
      {"serial", 0, 0, 0, nullptr, "1", kSerialText},
      {"name", 1, 0, 0, nullptr, "浦发", kNameText},
      {"code", 9, 0, 0, nullptr, "600000", kNameText},
      {"previous close", 2, 0, 0, nullptr, "10.00", kLevelText},
      {"previous close 0", 2, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "---", kLevelText},
      {"open below", 3, 0, 0, nullptr, "9.90", kDownText},
      {"high above", 4, 0, 0, nullptr, "11.00", kUpText},
      {"low 0", 5, 0, 0, quote([](QuoteRecord& q) { q.low = 0; }), "---", kLevelText},
      {"last up", 6, 0, 0, nullptr, "10.50", kUpText},
      {"last level", 6, 0, 0, quote([](QuoteRecord& q) { q.last = 1000; }), "10.00", kLevelText},
      {"last 0", 6, 0, 0, quote([](QuoteRecord& q) { q.last = 0; }), "---", kLevelText},
      {"change", 10, 0, 0, nullptr, "0.50", kUpText},
      {"change exactly 0", 10, 0, 0, quote([](QuoteRecord& q) { q.last = 1000; }), "0.00", kLevelText},
      {"change without last", 10, 0, 0, quote([](QuoteRecord& q) { q.last = 0; }), "---", kLevelText},
      {"change percent", 11, 0, 0, nullptr, "5.00", kUpText},
      {"volume", 7, 0, 0, nullptr, "1235", kVolumeText},
      {"volume divisor 0", 7, 0, 1, nullptr, "77", kVolumeText},
      {"amount 1e8", 8, 0, 0, nullptr, "1.23亿", kAmountText},
      {"amount 1e4", 8, 0, 0, quote([](QuoteRecord& q) { q.amount = 12345; }), "1.23万", kAmountText},
      {"amount small", 8, 0, 0, quote([](QuoteRecord& q) { q.amount = 999; }), "999.00", kAmountText},
      {"amount 1e12", 8, 0, 0, quote([](QuoteRecord& q) { q.amount = 1.5e12f; }), "1.50万亿", kAmountText},
      {"open interest", 8, 1, 0, nullptr, "4567", kAmountText},
      {"kind 7 amount", 8, 2, 0, nullptr, "321", kAmountText},
      {"interest change", 30, 1, 0, nullptr, "67", kAmountText},
      {"interest change in stocks", 30, 0, 0, nullptr, "---", kLevelText},
      {"amplitude", 12, 0, 0, nullptr, "+15.00", kUpText},
      {"volume ratio without base", 13, 0, 0, nullptr, "1.00", kLevelText},
      {"volume ratio in futures", 13, 1, 0, nullptr, "---", kLevelText},
      {"turnover without an ex-rights file", 22, 0, 0, nullptr, "---", kLevelText},
      // A previous close not known yet (a start on cached quotes): no change, nothing reckoned
      // from the close, and a price neither up nor down against it.
      {"change against an unknown close", 10, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "---", kLevelText},
      {"percent against an unknown close", 11, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "---", kLevelText},
      {"amplitude against an unknown close", 12, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "---",
       kLevelText},
      {"last against an unknown close", 6, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "10.50", kLevelText},
      {"bid against an unknown close", 25, 0, 0, quote([](QuoteRecord& q) { q.prevClose = 0; }), "9.99", kLevelText},
      {"fast change down", 21, 0, 0, nullptr, "-1.50", kDownText},
      {"fast change 0", 21, 0, 0, quote([](QuoteRecord& q) { q.fastChange = 0; }), "+0.00", kLevelText},
      {"last volume", 24, 0, 0, nullptr, "5", kLastVolumeText},
      {"bid", 25, 0, 0, nullptr, "9.99", kDownText},
      {"ask", 26, 0, 0, nullptr, "10.51", kUpText},
      {"settlement 0", 27, 0, 0, nullptr, "---", kLevelText},
      {"bid volume", 28, 0, 0, nullptr, "3", kVolumeText},
      {"time", 31, 0, 0, nullptr, "09:30:05", kSerialText},
      {"trade one", 34, 0, 0, nullptr, "9.90", kDownText},
      {"trade two missing", 35, 0, 0, nullptr, "---", kLevelText},
      {"id 39", 39, 0, 0, nullptr, "---", kLevelText},
      {"id -1", -1, 0, 0, nullptr, "---", kLevelText},
      {"price divisor 0", 2, 0, 1, nullptr, "1000", kLevelText},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillMarket();
    if (c.change) c.change(sh, shf);
    const CellContent cell = Cell(c.id, At(c.market, c.index));
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.colour, c.colour);
    EXPECT_FALSE(cell.pair);
    EXPECT_EQ(cell.nameFont, c.id == 1);
  }
}

// 换手率%: the day's volume in percent of the tradable shares after the latest event of the
// instrument's ex-rights file, where the file names them.
TEST_F(ReportCellsTest, TurnoverIsTheVolumeInPercentOfTheTradableShares) {
  ForgetAllTradableShares();
  std::uint32_t words[9] = {};
  words[0] = MakePackedTime(2023, 6, 1);
  words[7] = 500;   // 5 000 000 tradable shares
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt",
                          std::string(reinterpret_cast<const char*>(words), sizeof words));
  zuvo::platform::paths::InvalidateCache();
  FillMarket();
  EXPECT_EQ(Cell(22, At(0, 0)).text, "2.47") << "123456 of 5 000 000 shares";
  sh->quotes[0].volume = 0;
  EXPECT_EQ(Cell(22, At(0, 0)).text, "0.00");
  EXPECT_EQ(Cell(22, At(0, 1)).text, "---") << "no file of its own";
  ForgetAllTradableShares();
}

TEST_F(ReportCellsTest, UpAndDownEntriesFollowTheSharedChangeColourRule) {
  const std::vector<COLORREF> saved(ColorTable, ColorTable + kColorCount);
  for (int entry = 0; entry < kColorCount; ++entry) ColorTable[entry] = RGB(entry, 255 - entry, 3 * entry);
  // Signed comparison: a stored price with the top bit set reads as below the previous close.
  for (std::uint32_t settlement : {999u, 1000u, 1001u, 0x80000000u}) {
    SCOPED_TRACE(settlement);
    sh->quotes[0].settlement = settlement;
    EXPECT_EQ(ThemeColour(Cell(27, At(0, 0)).colour),
              GetChangeColor(static_cast<std::int32_t>(settlement), static_cast<std::int32_t>(1000)));
  }
  std::copy(saved.begin(), saved.end(), ColorTable);
}

TEST_F(ReportCellsTest, BidAskPairsShowADashForAMissingSide) {
  CellContent prices = Cell(32, At(0, 0));
  EXPECT_TRUE(prices.pair);
  EXPECT_EQ(prices.text, "9.99");
  EXPECT_EQ(prices.text2, "10.51");
  EXPECT_EQ(prices.colour, kDownText);
  EXPECT_EQ(prices.colour2, kUpText);

  sh->quotes[0].asks[0].price = 0;
  prices = Cell(32, At(0, 0));
  EXPECT_EQ(prices.text2, "-");
  EXPECT_EQ(prices.colour2, kLevelText);

  const CellContent volumes = Cell(33, At(0, 0));
  EXPECT_TRUE(volumes.pair);
  EXPECT_EQ(volumes.text, "3");
  EXPECT_EQ(volumes.text2, "0");
  EXPECT_EQ(volumes.colour, kVolumeText);
  EXPECT_EQ(volumes.colour2, kVolumeText);

  // A depthless category has no book volumes at all.
  sh->record.categories[0].noDepth = 1;
  const CellContent depthless = Cell(33, At(0, 0));
  EXPECT_EQ(depthless.text, "-");
  EXPECT_EQ(depthless.text2, "-");
}

TEST_F(ReportCellsTest, TimeMovesIntoTheMarketsZoneAndImpossibleTimesShowDashes) {
  TimeZones.effective[0][0].offset = 1;
  EXPECT_EQ(Cell(31, At(0, 0)).text, "10:30:05");
  sh->quotes[0].updateTime = (23u << 12) | (59u << 6) | 59u;
  EXPECT_EQ(Cell(31, At(0, 0)).text, "00:59:59");
  for (std::uint32_t word : {(24u << 12), (31u << 12) | (1u << 6), (10u << 12) | (60u << 6), (10u << 12) | 63u}) {
    SCOPED_TRACE(word);
    sh->quotes[0].updateTime = word;
    EXPECT_EQ(Cell(31, At(0, 0)).text, "---");
  }
}

TEST_F(ReportCellsTest, ServerValuesThatAreNotNumbersShowDashesAndHugeOnesStayDefined) {
  struct Case {
    const char* name;
    int id;
    std::function<void(QuoteRecord&)> change;
    const char* text;   // null: only defined, not "---"
  } cases[] = {
      {"NaN fast change", 21, [](QuoteRecord& q) { q.fastChange = kNaN; }, "---"},
      {"infinite fast change", 21, [](QuoteRecord& q) { q.fastChange = -kInf; }, "---"},
      {"NaN volume", 7, [](QuoteRecord& q) { q.volume = kNaN; }, "---"},
      {"infinite amount", 8, [](QuoteRecord& q) { q.amount = kInf; }, "---"},
      {"NaN bid volume in the pair", 33, [](QuoteRecord& q) { q.bids[0].volume = kNaN; }, "-"},
      {"NaN last volume", 24, [](QuoteRecord& q) { q.lastVolume = kNaN; }, "---"},
      {"huge fast change", 21, [](QuoteRecord& q) { q.fastChange = 3e38f; }, nullptr},
      {"huge negative fast change", 21, [](QuoteRecord& q) { q.fastChange = -3e38f; }, nullptr},
      {"huge volume", 7, [](QuoteRecord& q) { q.volume = 3e38f; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillMarket();
    c.change(sh->quotes[0]);
    const CellContent cell = Cell(c.id, At(0, 0));
    if (c.text != nullptr) {
      EXPECT_EQ(cell.text, c.text);
    } else {
      EXPECT_NE(cell.text, "---");
      EXPECT_GT(cell.text.size(), 30u);
    }
  }
  sh->quotes[0].fastChange = 3e38f;
  EXPECT_EQ(Cell(21, At(0, 0)).colour, kUpText);
  sh->quotes[0].fastChange = -3e38f;
  EXPECT_EQ(Cell(21, At(0, 0)).colour, kDownText);
  // The indicator columns compare value x 1000 with the previous close: a balance price far above
  // the int range is clamped, not converted undefined.
  sh->extras[0].balancePrice = 0xFFFFFFFFu;
  sh->names[0].priceDivisor = 1;
  EXPECT_EQ(Cell(15, At(0, 0)).colour, kUpText);
}

// A counter or change the server sends as -0, or a negative that rounds to zero at the shown
// decimals, reads as zero without a minus sign; its colour stays what its sign makes it, and a
// real negative keeps its sign.
TEST_F(ReportCellsTest, AZeroNeverShowsAMinusSign) {
  struct Case {
    const char* name;
    int id;
    int market;
    std::function<void(QuoteRecord&)> change;
    const char* text;
    int colour;
  } cases[] = {
      {"fast change -0", 21, 0, [](QuoteRecord& q) { q.fastChange = -0.0f; }, "+0.00", kLevelText},
      {"fast change -0.001", 21, 0, [](QuoteRecord& q) { q.fastChange = -0.001f; }, "+0.00", kDownText},
      {"fast change -0.01", 21, 0, [](QuoteRecord& q) { q.fastChange = -0.01f; }, "-0.01", kDownText},
      {"volume -0", 7, 0, [](QuoteRecord& q) { q.volume = -0.0f; }, "0", kVolumeText},
      {"volume -0.4 lots", 7, 0, [](QuoteRecord& q) { q.volume = -40.0f; }, "0", kVolumeText},
      {"amount -0", 8, 0, [](QuoteRecord& q) { q.amount = -0.0f; }, "0.00", kAmountText},
      {"open interest -0", 8, 1, [](QuoteRecord& q) { q.amount = -0.0f; }, "0", kAmountText},
      {"last volume -0", 24, 0, [](QuoteRecord& q) { q.lastVolume = -0.0f; }, "0", kLastVolumeText},
      {"bid volume -0", 28, 0, [](QuoteRecord& q) { q.bids[0].volume = -0.0f; }, "0", kVolumeText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillMarket();
    c.change(c.market == 0 ? sh->quotes[0] : shf->quotes[0]);
    const CellContent cell = Cell(c.id, At(c.market, 0));
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.colour, c.colour);
  }
  FillMarket();
  sh->quotes[0].bids[0].volume = -0.0f;
  sh->quotes[0].asks[0].volume = -0.0f;
  const CellContent pair = Cell(33, At(0, 0));
  EXPECT_EQ(pair.text, "0");
  EXPECT_EQ(pair.text2, "0");
}

TEST_F(ReportCellsTest, ClampToInt32) {
  EXPECT_EQ(ClampToInt32(std::nan("")), 0);
  EXPECT_EQ(ClampToInt32(1e300), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ClampToInt32(-1e300), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(ClampToInt32(12.7), 12);
  EXPECT_EQ(ClampToInt32(-12.7), -12);
}

TEST_F(ReportCellsTest, ARowWithoutAnInstrumentRecordShowsDashesAndNoName) {
  const STKPTR missing = At(0, 12);   // inside the capacity, beyond the instruments
  ASSERT_EQ(GetInstrumentRecord(missing), nullptr);
  EXPECT_EQ(Cell(0, missing, 0, false, 7).text, "7");
  EXPECT_EQ(Cell(1, missing).text, "");
  EXPECT_EQ(Cell(9, missing).text, "");
  for (int id : {2, 6, 7, 8, 21, 31, 34}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Cell(id, missing, kChangedLast | kChangedVolume).text, "---");
    EXPECT_EQ(Cell(id, missing, kChangedLast | kChangedVolume).background, kOddRowBack);
  }
  const CellContent pair = Cell(32, missing);
  EXPECT_EQ(pair.text, "---");
  EXPECT_FALSE(pair.pair);
  // A market that does not exist at all.
  EXPECT_EQ(Cell(6, At(40, 0)).text, "---");
}

TEST_F(ReportCellsTest, BackgroundByRowCurrentRowAndFixedColumn) {
  struct Case {
    int gridRow;
    bool current;
    bool fixed;
    int background;
  } cases[] = {
      {1, false, false, kOddRowBack},  {2, false, false, kEvenRowBack}, {3, true, false, kCurrentRowBack},
      {4, true, true, kEvenRowBack},   {5, true, true, kOddRowBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gridRow);
    CellQuery query;
    query.id = 6;
    query.gridRow = c.gridRow;
    query.currentRow = c.current;
    query.fixedColumn = c.fixed;
    query.instrument = At(0, 0);
    EXPECT_EQ(ReportCell(query).background, c.background);
  }
  CellQuery empty;
  empty.id = 6;
  empty.hasRows = false;
  const CellContent blank = ReportCell(empty);
  EXPECT_TRUE(blank.blank);
  EXPECT_EQ(blank.text, "   ");
}

TEST_F(ReportCellsTest, HighlightsOfChangedCells) {
  struct Case {
    const char* name;
    int id;
    std::uint32_t changed;
    bool invert;
    int background;
    int colour;
    int colour2;   // pairs only
  } cases[] = {
      {"last", 6, kChangedLast, false, kInvertBack, kInvertText, 0},
      {"last with invert", 6, kChangedLast, true, kInvertBack, kInvertText, 0},
      {"last, other bit", 6, kChangedBid, false, kOddRowBack, kUpText, 0},
      {"last, bits outside the table", 6, 0xFFFFFF00u, false, kOddRowBack, kUpText, 0},
      {"bid", 25, kChangedBid, false, kOddRowBack, kChangedDownText, 0},
      {"bid inverted", 25, kChangedBid, true, kInvertBack, kInvertText, 0},
      {"ask", 26, kChangedAsk, false, kOddRowBack, kChangedUpText, 0},
      {"last volume", 24, kChangedLastVolume, false, kInvertBack, kInvertText, 0},
      {"volume", 7, kChangedVolume, false, kOddRowBack, kChangedVolumeText, 0},
      {"volume inverted", 7, kChangedVolume, true, kInvertBack, kInvertText, 0},
      {"bid volume", 28, kChangedBidVolume, false, kOddRowBack, kChangedVolumeText, 0},
      {"ask volume inverted", 29, kChangedAskVolume, true, kInvertBack, kInvertText, 0},
      {"price pair, ask only", 32, kChangedAsk, false, kOddRowBack, kDownText, kChangedUpText},
      {"price pair never inverts", 32, kChangedBid | kChangedAsk, true, kOddRowBack, kChangedDownText,
       kChangedUpText},
      {"volume pair, bid only", 33, kChangedBidVolume, true, kOddRowBack, kChangedVolumeText, kVolumeText},
      {"code is never highlighted", 9, 0xFFu, true, kOddRowBack, kNameText, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellContent cell = Cell(c.id, At(0, 0), c.changed, c.invert);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.colour, c.colour);
    if (cell.pair) {
      EXPECT_EQ(cell.colour2, c.colour2);
    }
  }
  // The level colour of a last price equal to the previous close moves to its highlighted entry.
  sh->quotes[0].bids[0].price = 1000;
  EXPECT_EQ(Cell(25, At(0, 0), kChangedBid).colour, kChangedLevelText);
}

TEST_F(ReportCellsTest, HeaderTitlesByBlockAndSortArrows) {
  struct Case {
    const char* name;
    const BlockRecord* block;
    const char* previousClose;
    const char* amount;
  } cases[] = {
      {"no block", nullptr, "昨收", "成交金额"},
      {"stock market", marketBlock, "昨收", "成交金额"},
      {"futures market", futuresBlock, "昨结算", "持仓量"},
      {"kind 7 market", kind7Block, "昨收", "持仓量"},
      {"preset block", preset, "昨收/昨结", "额/仓"},
      {"user block", user, "昨收/昨结", "额/仓"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportHeaderCell(2, c.block, 0, 1).text, c.previousClose);
    EXPECT_EQ(ReportHeaderCell(8, c.block, 0, 1).text, c.amount);
  }
  const HeaderContent plain = ReportHeaderCell(6, marketBlock, 11, 1);
  EXPECT_EQ(plain.text, "最新");
  EXPECT_EQ(plain.colour, kHeaderText);
  EXPECT_EQ(plain.background, kHeaderBack);
  const HeaderContent down = ReportHeaderCell(6, marketBlock, 6, 1);
  EXPECT_EQ(down.text, "最新↓");
  EXPECT_EQ(down.colour, kSortHeaderText);
  EXPECT_EQ(ReportHeaderCell(6, marketBlock, 6, 0).text, "最新↑");
  EXPECT_EQ(ReportHeaderCell(8, futuresBlock, 8, 0).text, "持仓量↑");
  EXPECT_EQ(ReportHeaderCell(39, marketBlock, 0, 1).text, "");
  EXPECT_EQ(ReportHeaderCell(-1, marketBlock, 0xFFFFFFFFu, 1).text, "");
}

TEST(ReportChangeTicks, SixteenTicksOfHighlightAcrossTheWrap) {
  struct Case {
    std::uint16_t now, rowTick;
    bool recent;
  } cases[] = {
      {0, 0, true},         {15, 0, true},         {16, 0, false},    {64999, 64990, true},
      {5, 64990, true},     {6, 64990, false},     {0, 64999, true},  {14, 64999, true},
      {15, 64999, false},   {100, 101, false},     // a row tick ahead of the counter is old
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now) + " " + std::to_string(c.rowTick));
    EXPECT_EQ(IsTickRecent(c.now, c.rowTick), c.recent);
  }
  EXPECT_EQ(NextChangeTick(7), 8);
  EXPECT_EQ(NextChangeTick(64998), 64999);
  EXPECT_EQ(NextChangeTick(64999), 0);
  EXPECT_EQ(NextChangeTick(65535), 0);
  // Counting a highlight through the wrap: marked at 64995, lit for exactly 16 ticks.
  std::uint16_t tick = 64995;
  const std::uint16_t marked = tick;
  int lit = 0;
  for (int i = 0; i < 40; ++i, tick = NextChangeTick(tick)) lit += IsTickRecent(tick, marked) ? 1 : 0;
  EXPECT_EQ(lit, kHighlightTicks);
}

TEST(ReportChangeTicks, ChangeBitsOfTheHighlightedColumns) {
  EXPECT_EQ(ChangeBitOfColumn(6), 0x01u);
  EXPECT_EQ(ChangeBitOfColumn(24), 0x02u);
  EXPECT_EQ(ChangeBitOfColumn(25), 0x08u);
  EXPECT_EQ(ChangeBitOfColumn(26), 0x10u);
  EXPECT_EQ(ChangeBitOfColumn(28), 0x20u);
  EXPECT_EQ(ChangeBitOfColumn(29), 0x40u);
  EXPECT_EQ(ChangeBitOfColumn(7), 0x80u);
  for (int id : {-1, 0, 1, 8, 21, 27, 32, 33, 39}) EXPECT_EQ(ChangeBitOfColumn(id), 0u) << id;
}

TEST(ReportAmounts, ThresholdsOfTheAmountText) {
  EXPECT_EQ(FormatAmount(0), "0.00");
  EXPECT_EQ(FormatAmount(9999.99), "9999.99");
  EXPECT_EQ(FormatAmount(10000), "1.00万");
  EXPECT_EQ(FormatAmount(99999999), "10000.00万");
  EXPECT_EQ(FormatAmount(1e8), "1.00亿");
  EXPECT_EQ(FormatAmount(1e12), "1.00万亿");
  EXPECT_EQ(FormatAmount(-5e8), "-500000000.00");
}

}  // namespace
