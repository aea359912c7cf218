// The ranking view's arithmetic without a window: layout, key moves, the chain, the ranking
// blocks, the values of each answer, the quote records an answer writes and the rows.
#include "InteSortFixture.h"

#include "platform/windows/WinUser.h"

#include <cmath>
#include <limits>

namespace intesorttest {
namespace {

using namespace zuvo::views;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(InteSortLayoutTest, FontHeightIsAThirdOfTheWidthOverThirteenWithinFifteenToTwentyFive) {
  const struct {
    int width, height;
  } cases[] = {{600, 15}, {1200, 25}, {900, 22}, {0, 15}, {-30, 15}, {642, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(RankingFontHeight(c.width), c.height);
  }
}

TEST(InteSortLayoutTest, RowsPerPaneAndTheRowUnderThePointer) {
  EXPECT_EQ(RankingRowsPerPane(700, 19), 11);   // (700 - 57) / 57
  EXPECT_EQ(RankingRowsPerPane(40, 19), 0);     // not even the titles fit
  EXPECT_EQ(RankingRowsPerPane(700, 0), 0);
  const struct {
    int y, row;
  } cases[] = {{0, 0}, {19, 0}, {37, 0}, {38, 1}, {56, 1}, {57, 2}, {500, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(RankingRowAt(c.y, 19, 5), c.row);
  }
  EXPECT_EQ(RankingRowAt(50, 19, 0), -1) << "no row fits";
}

TEST(InteSortLayoutTest, PanesTileTheViewInThirds) {
  const RECT first = RankingPaneRect(0, 901, 700);
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.right, 300);
  EXPECT_EQ(first.bottom, 233);
  const RECT last = RankingPaneRect(8, 901, 700);
  EXPECT_EQ(last.left, 600);
  EXPECT_EQ(last.top, 466);
  const RECT five = RankingPaneRect(5, 901, 700);
  EXPECT_EQ(five.left, 600);
  EXPECT_EQ(five.top, 233);
}

TEST(InteSortLayoutTest, ArrowKeysWrapAcrossTheGrid) {
  const int rows = 12;
  const struct {
    RankingSelection from;
    unsigned key;
    RankingSelection to;
  } cases[] = {
      {{1, 0}, VK_UP, {7, 11}},     // up from row 0 of the top row: the bottom pane's last row
      {{4, 0}, VK_UP, {1, 11}},
      {{4, 5}, VK_UP, {4, 4}},
      {{5, 3}, VK_RIGHT, {3, 3}},   // right from the last column keeps the row
      {{4, 3}, VK_RIGHT, {5, 3}},
      {{0, 2}, VK_LEFT, {2, 2}},
      {{8, 2}, VK_LEFT, {7, 2}},
      {{7, 11}, VK_DOWN, {1, 0}},   // down from the last row of the bottom row: the top pane
      {{2, 11}, VK_DOWN, {5, 0}},
      {{2, 10}, VK_DOWN, {2, 11}},
      {{3, 4}, VK_RETURN, {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.pane << "/" << c.from.row << " key " << c.key);
    const RankingSelection to = MoveRankingSelection(c.from, c.key, rows);
    EXPECT_EQ(to.pane, c.to.pane);
    EXPECT_EQ(to.row, c.to.row);
  }
  EXPECT_TRUE((MoveRankingSelection({4, 0}, VK_UP, 0) == RankingSelection{4, 0})) << "no row fits: nothing moves";
}

TEST(InteSortChainTest, SixAnswersInTheOrderOneSixTwoThreeFourFive) {
  std::vector<int> chain;
  std::vector<int> kinds;
  for (int result = 1; result != 0; result = NextRankingResult(result)) {
    chain.push_back(result);
    kinds.push_back(RankingSortKind(result));
  }
  EXPECT_EQ(chain, (std::vector<int>{1, 6, 2, 3, 4, 5}));
  EXPECT_EQ(kinds, (std::vector<int>{11, 21, 20, 12, 13, 8}));
  EXPECT_EQ(NextRankingResult(7), 0);
  EXPECT_EQ(RankingSortKind(0), 0);
  // Each pane is filled by one answer, two panes per answer 1, 6 and 2.
  const int fills[kRankingPanes] = {1, 6, 2, 1, 6, 2, 3, 4, 5};
  for (int pane = 0; pane < kRankingPanes; ++pane) EXPECT_EQ(RankingPane(pane).result, fills[pane]);
  EXPECT_FALSE(RankingPane(3).descending);
  EXPECT_STREQ(RankingPane(8).title, "今日总金额排名▲");
}

TEST(InteSortChainTest, TheSerialCarriesTheChainAndTheStep) {
  const std::uint32_t serial = RankingSerial(41, 6);
  EXPECT_EQ(RankingSerialResult(serial), 6);
  EXPECT_EQ(RankingSerialSequence(serial), 41u);
  EXPECT_NE(RankingSerial(41, 6), RankingSerial(42, 6));
}

using InteSortBlocksTest = InteSortFixture;

TEST_F(InteSortBlocksTest, RankingBlocksAreFoundByMarketAndCategory) {
  int market = -1;
  int category = -1;
  ASSERT_TRUE(IsRankingBlock(szA->id, &market, &category));
  EXPECT_EQ(market, 1);
  EXPECT_EQ(category, 1);
  EXPECT_TRUE(IsRankingBlock(shEmpty->id, &market, &category));
  EXPECT_EQ(category, 5);
  // Market 0 has six categories, not the eight of market 1: the id of (1, 1) still follows from
  // the blocks themselves.
  EXPECT_EQ(FindCategoryBlock(1, 1)->market, 1);
  EXPECT_FALSE(IsRankingBlock(FindCategoryBlock(0, 3)->id, nullptr, nullptr));
  EXPECT_FALSE(IsRankingBlock(FindBlockByKey(kBlockPerMarket, 0)->id, nullptr, nullptr));
  EXPECT_FALSE(IsRankingBlock(user->id, nullptr, nullptr));
  EXPECT_EQ(FindCategoryBlock(0, 6), nullptr) << "market 0 has six categories";
  EXPECT_EQ(FindCategoryBlock(2, 1), nullptr) << "no market 2";
}

using InteSortValuesTest = InteSortFixture;

TEST_F(InteSortValuesTest, EachAnswerGivesItsValueOrItsDefault) {
  const STKPTR member = Sh(0);
  sh->quotes[0].prevClose = 1000;
  sh->quotes[0].last = 1100;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int result;
    bool descending;
    std::vector<float> abc;
    double value;
  } cases[] = {
      {"1 from the quote record", 1, true, {0, 0}, 10.0},
      {"6 change over five minutes", 6, true, {110, 100}, 10.0},
      {"6 b truncated to 0", 6, true, {110, 0.5f}, 0.0},
      {"2 order ratio", 2, true, {300, 100}, 50.0},
      {"2 no orders", 2, false, {0, 0}, 0.0},
      {"3 amplitude", 3, true, {1200, 900, 1000}, 30.0},
      {"3 no previous close", 3, true, {1200, 900, 0.4f}, 0.0},
      {"4 b = 0", 4, true, {500, 0}, 1.0},
      {"4 b too large", 4, true, {500, 1e9f}, 1.0},
      // The server sends the amount times the price divisor (100 here), as for the quote
      // list's sort by amount: the value is the amount the quote list shows.
      {"5 amount", 5, true, {123456, 0}, 1234.56},
      {"6 NaN", 6, true, {nan, 100}, kNaN},
      {"5 infinite", 5, true, {inf, 0}, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int size = c.result == 3 ? 15 : c.result == 5 ? 8 : 11;
    const std::vector<SortRecord> records = ParseSortRecords(RankingSortKind(c.result), reinterpret_cast<const std::uint8_t*>(Record(size, 0, 0, c.abc).data()), static_cast<std::size_t>(size));
    ASSERT_EQ(records.size(), 1u);
    double value = -7;
    ComputeRankingValues(c.result, c.descending, records, &member, 1, &value);
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(value)) << value;
    else EXPECT_NEAR(value, c.value, 1e-6);
  }
}

TEST_F(InteSortValuesTest, AMemberWithoutARecordOrPreviousCloseTakesTheDefaultOfItsPane) {
  const STKPTR members[2] = {Sh(1), Sh(2)};
  sh->quotes[1].prevClose = 0;   // no previous close: sorts last in both panes
  sh->quotes[1].last = 1200;
  const std::vector<SortRecord> records = ParseSortRecords(11, reinterpret_cast<const std::uint8_t*>(Record(11, 0, 1, {1200, 0}).data()), 11);
  double values[2];
  ComputeRankingValues(1, true, records, members, 2, values);
  EXPECT_EQ(values[0], -1e15);
  EXPECT_EQ(values[1], -1e15) << "no record";
  ComputeRankingValues(1, false, records, members, 2, values);
  EXPECT_EQ(values[0], 1e15);
  for (int result : {6, 2, 3, 5}) {
    ComputeRankingValues(result, true, {}, members, 2, values);
    EXPECT_EQ(values[1], 0.0) << result;
  }
  ComputeRankingValues(4, true, {}, members, 2, values);
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(RankingSortKey(kNaN, true), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(RankingSortKey(kNaN, false), std::numeric_limits<double>::infinity());
  EXPECT_EQ(RankingSortKey(2.5, false), 2.5);
}

TEST_F(InteSortValuesTest, RecordsAreMatchedByInstrumentNotByPlace) {
  const STKPTR members[3] = {Sh(3), Sh(4), Sh(5)};
  std::string bytes = Record(11, 0, 5, {150, 100}) + Record(11, 1, 4, {999, 1}) + Record(11, 0, 3, {110, 100}) +
                      Record(11, 0, 3, {500, 100});   // a second record of SH 3 is ignored
  const std::vector<SortRecord> records = ParseSortRecords(21, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  double values[3];
  ComputeRankingValues(6, true, records, members, 3, values);
  EXPECT_NEAR(values[0], 10.0, 1e-9);
  EXPECT_EQ(values[1], 0.0) << "SZ 4's record is not SH 4's";
  EXPECT_NEAR(values[2], 50.0, 1e-9);
}

TEST_F(InteSortValuesTest, VolumeRatioScalesByMinutesPerDayOverTheMinutesGone) {
  sh->record.categories[1].minuteIndex = 29;   // the 30th minute of 270
  const STKPTR member = Sh(0);
  const std::vector<SortRecord> records = ParseSortRecords(13, reinterpret_cast<const std::uint8_t*>(Record(11, 0, 0, {300, 100}).data()), 11);
  double value = 0;
  ComputeRankingValues(4, true, records, &member, 1, &value);
  EXPECT_NEAR(value, 270.0 * 300 / 100 / 30, 1e-9);
}

TEST_F(InteSortValuesTest, AnswersWriteQuotesOnlyOfLoadedUnsubscribedInstrumentsClamped) {
  sh->quotes[0] = QuoteRecord{};
  sh->quotes[1] = QuoteRecord{};
  sh->quotes[2] = QuoteRecord{};
  sh->quotes[3] = QuoteRecord{};
  sh->quotes[3].last = 4321;
  const std::string bytes = Record(11, 0, 0, {1234.9f, 1000}) + Record(11, 0, 1, {-5, 6e12f}) +
                            Record(11, 0, 2, {std::numeric_limits<float>::quiet_NaN(), 900}) +
                            Record(11, 0, 3, {1, 1}) + Record(11, 0, 500, {1, 1}) + Record(11, 9, 0, {1, 1});
  const std::vector<SortRecord> records = ParseSortRecords(11, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EArray<STKMS> subscribed;
  subscribed.Add(STKMS{0, 3});
  ApplyRankingQuotes(1, records, &subscribed);
  EXPECT_EQ(sh->quotes[0].last, 1234u);
  EXPECT_EQ(sh->quotes[0].prevClose, 1000u);
  EXPECT_EQ(sh->quotes[1].last, 0u) << "negative clamped to 0";
  EXPECT_EQ(sh->quotes[1].prevClose, 4294967295u) << "huge clamped to the largest";
  EXPECT_EQ(sh->quotes[2].last, 0u) << "NaN writes nothing";
  EXPECT_EQ(sh->quotes[2].prevClose, 900u);
  EXPECT_EQ(sh->quotes[3].last, 4321u) << "the subscription's quote is newer";

  const std::string amplitude = Record(15, 0, 0, {1300, 1100, 1200});
  ApplyRankingQuotes(3, ParseSortRecords(12, reinterpret_cast<const std::uint8_t*>(amplitude.data()), 15), nullptr);
  EXPECT_EQ(sh->quotes[0].high, 1300u);
  EXPECT_EQ(sh->quotes[0].low, 1100u);
  EXPECT_EQ(sh->quotes[0].prevClose, 1200u);
  ApplyRankingQuotes(6, ParseSortRecords(21, reinterpret_cast<const std::uint8_t*>(bytes.data()), 11), nullptr);
  EXPECT_EQ(sh->quotes[0].last, 1234u) << "other answers write nothing";
}

// A quote whose previous close is not known yet (a start on cached quotes, an answer without
// it): its price shows in the level colour and its change as not available, never the whole
// price as a rise.
TEST_F(InteSortValuesTest, AChangeNeedsAKnownPreviousClose) {
  sh->quotes[0].last = 435534;
  sh->quotes[0].prevClose = 0;
  const STKPTR members[1] = {Sh(0)};
  const double values[1] = {0.0};
  EArray<ISCI> rows;
  BuildRankingRows(1, members, values, 1, rows);
  ASSERT_EQ(rows.GetSize(), 1);
  EXPECT_NEAR(rows[0].price, 4355.34, 1e-9);
  EXPECT_TRUE(std::isnan(rows[0].value)) << rows[0].value;
  EXPECT_EQ(rows[0].flags, kRowPriceFlat | kRowValueNeutral);
  EXPECT_EQ(RankingValueText(0, rows[0].value), "-");
}

TEST_F(InteSortValuesTest, RowsTakeNamesPricesAndTheColourFlagsOfTheirAnswer) {
  // SH 0 up, SH 1 flat, SH 2 down, SH 3 not traded yet (the previous close stands in, below
  // nothing, so it takes the down colour; its change is not available).
  sh->quotes[0].last = 1100;
  sh->quotes[1].last = 1000;
  sh->quotes[2].last = 900;
  sh->quotes[3].last = 0;
  const STKPTR members[5] = {Sh(0), Sh(1), Sh(2), Sh(3), STKPTR(0, 0, 60)};   // the last has no record
  const double values[5] = {0.0004, 0.001, -0.002, kNaN, 1};
  EArray<ISCI> rows;
  BuildRankingRows(1, members, values, 5, rows);
  ASSERT_EQ(rows.GetSize(), 4) << "no row without an instrument record";
  EXPECT_STREQ(rows[0].name, "股00");
  EXPECT_NEAR(rows[0].price, 11.0, 1e-9);
  EXPECT_NEAR(rows[0].value, 10.0, 1e-9) << "answer 1 shows the change in percent";
  const std::uint32_t answer1[4] = {kRowPriceUp | kRowValueUp, kRowPriceFlat | kRowValueFlat, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i].flags, answer1[i]) << i;
  EXPECT_NEAR(rows[3].price, 10.0, 1e-9);
  EXPECT_EQ(rows[3].value, 0.0);

  BuildRankingRows(6, members, values, 4, rows);
  const std::uint32_t answer6[4] = {kRowPriceUp | kRowValueFlat, kRowPriceFlat | kRowValueUp, 0, kRowValueNeutral};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rows[i].flags, answer6[i]) << i;
  EXPECT_EQ(rows[1].value, 0.001);
  BuildRankingRows(3, members, values, 1, rows);
  EXPECT_EQ(rows[0].flags, kRowPriceUp | kRowValueUp);
  BuildRankingRows(5, members, values, 1, rows);
  EXPECT_EQ(rows[0].flags, kRowPriceUp | kRowValueNeutral);

  EXPECT_EQ(RankingValueText(2, 1.23456), "1.235");
  EXPECT_EQ(RankingValueText(7, 1.0), "1.000");
  EXPECT_EQ(RankingValueText(0, 1.23456), "1.23");
  EXPECT_EQ(RankingValueText(4, kNaN), "-");
  // A value below zero by less than the last shown decimal reads as zero; a real one keeps its sign.
  EXPECT_EQ(RankingValueText(0, -0.0), "0.00");
  EXPECT_EQ(RankingValueText(0, -0.004), "0.00");
  EXPECT_EQ(RankingValueText(2, -0.0004), "0.000");
  EXPECT_EQ(RankingValueText(0, -0.01), "-0.01");
  // Amounts read as the quote list writes them.
  EXPECT_EQ(RankingValueText(8, 2713000000.0), "27.13亿");
  EXPECT_EQ(RankingValueText(8, 56789.0), "5.68万");
  EXPECT_EQ(RankingValueText(8, 123.0), "123.00");
  EXPECT_EQ(RankingValueText(8, kNaN), "-");
}

}  // namespace
}  // namespace intesorttest
