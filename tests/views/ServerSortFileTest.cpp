#include "ReportFixture.h"

#include "views/ServerSortFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zuvo::views;
using viewstest::Record;
using viewstest::ReportFixture;

namespace {

class SortKeys : public ReportFixture {};

TEST_F(SortKeys, KeyTablePerKindRecordDivisorAndDirection) {
  sh->record.categories[0].minutesPerDay = 240;
  sh->record.categories[0].minuteIndex = 59;
  sh->quotes[0].prevClose = 1000;
  sh->quotes[0].last = 1010;   // the market rose 1 %
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int kind;
    bool present;
    float a, b, c;
    std::uint32_t divisor;
    int flag;
    double key;
  };
  const Case cases[] = {
      {"last price", 6, true, 1050, 0, 0, 100, 1, 10.5},
      {"divisor 0 read as 1", 6, true, 1050, 0, 0, 0, 1, 1050},
      {"divisor 1", 6, true, 1050, 0, 0, 1, 1, 1050},
      {"missing, largest first", 6, false, 0, 0, 0, 100, 1, 0.0},
      {"missing, smallest first", 6, false, 0, 0, 0, 100, 0, 1e15},
      {"change", 10, true, 1050, 1000, 0, 100, 1, 0.5},
      {"change divisor 0", 10, true, 1050, 1000, 0, 0, 1, 50},
      {"change percent", 11, true, 1050, 1000, 0, 100, 1, 5.0},
      {"change percent, base below 1", 11, true, 1050, 0.5f, 0, 100, 0, 1e15},
      {"amplitude", 12, true, 1100, 950, 1000, 100, 1, 15.0},
      {"amplitude, no base", 12, true, 1100, 950, 0, 100, 0, 0.0},
      {"amplitude missing", 12, false, 0, 0, 0, 100, 0, 0.0},
      {"volume ratio", 13, true, 2, 4, 0, 100, 1, 2.0},
      {"volume ratio, base 0.005", 13, true, 2, 0.005f, 0, 100, 1, 1.0},
      {"volume ratio missing", 13, false, 0, 0, 0, 100, 1, 1.0},
      {"strength", 14, true, 1050, 1000, 0, 100, 1, 4.0},
      {"strength, no base", 14, true, 1050, 0, 0, 100, 1, 0.0},
      {"order ratio", 20, true, 30, 10, 0, 100, 1, 50.0},
      {"order ratio, none", 20, true, 0, 0, 0, 100, 0, 0.0},
      {"fast change", 21, true, 1010, 1000, 0, 100, 1, 1.0},
      {"fast change, no base", 21, true, 1010, 0, 0, 100, 0, 0.0},
      {"NaN value", 6, true, static_cast<float>(nan), 0, 0, 100, 0, 1e15},
      {"NaN change percent", 11, true, static_cast<float>(nan), 1000, 0, 100, 1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sh->names[1].priceDivisor = c.divisor;
    const SortRecord record{0, 1, c.a, c.b, c.c};
    const double base = c.kind == 14 ? MarketStrengthBase(0) : 0.0;
    EXPECT_DOUBLE_EQ(SortKeyForRecord(c.kind, c.present ? &record : nullptr, base, c.flag), c.key);
  }
}

TEST_F(SortKeys, StrengthBaseNeedsInstrumentZeroWithAPreviousClose) {
  sh->quotes[0].prevClose = 1000;
  sh->quotes[0].last = 0;
  EXPECT_EQ(MarketStrengthBase(0), 0.0);
  sh->quotes[0].last = 1010;
  sh->quotes[0].prevClose = 0;
  EXPECT_TRUE(std::isnan(MarketStrengthBase(0)));
  EXPECT_TRUE(std::isnan(MarketStrengthBase(5)));   // no such market
  const SortRecord record{0, 1, 1050, 1000, 0};
  EXPECT_EQ(SortKeyForRecord(14, &record, MarketStrengthBase(0), 0), 1e15);
}

TEST_F(SortKeys, RecordSizesAndRaggedFiles) {
  EXPECT_EQ(SortRecordSize(6), 8);
  EXPECT_EQ(SortRecordSize(12), 15);
  EXPECT_EQ(SortRecordSize(13), 11);
  EXPECT_EQ(SortRecordSize(0), 0);
  EXPECT_EQ(SortRecordSize(22), 0);

  // Two whole records and a partial tail.
  std::string bytes = Record(8, 0, 1, {1.0f}) + Record(8, 0, 2, {2.0f}) + std::string("\x01\x02", 2);
  auto records = ParseSortRecords(6, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].index, 2);
  EXPECT_EQ(records[1].a, 2.0f);
  // Kind 14 skips its leading record.
  bytes = Record(11, 0, 0, {9, 9}) + Record(11, 0, 3, {1, 2});
  records = ParseSortRecords(14, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].index, 3);
  EXPECT_TRUE(ParseSortRecords(1, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()).empty());
}

TEST_F(SortKeys, RecordsMatchRowsByInstrumentNotByPlace) {
  const std::vector<SortRecord> records = {{0, 5, 500, 0, 0}, {9, 1, 1, 0, 0}, {0, 2, 200, 0, 0}, {0, 2, 999, 0, 0}};
  const STKPTR rows[] = {STKPTR(0, 0, 2), STKPTR(0, 0, 4), STKPTR(0, 0, 5)};
  double keys[3];
  ComputeSortKeys(6, records, rows, 3, 0, keys);
  EXPECT_DOUBLE_EQ(keys[0], 2.0);    // first record of the instrument
  EXPECT_DOUBLE_EQ(keys[1], 1e15);   // no record
  EXPECT_DOUBLE_EQ(keys[2], 5.0);
}

TEST_F(SortKeys, FastChangeStoredOnlyForInstrumentsInRange) {
  sh->quotes[1].fastChange = 7.0f;
  const std::vector<SortRecord> records = {{0, 1, 1010, 1000, 0}, {0, 6, 1, 1, 0}, {7, 0, 1, 1, 0}};
  const STKPTR rows[] = {STKPTR(0, 0, 1)};
  double keys[1];
  ComputeSortKeys(21, records, rows, 1, 1, keys);
  EXPECT_FLOAT_EQ(sh->quotes[1].fastChange, 1.0f);
  EXPECT_DOUBLE_EQ(keys[0], 1.0);
}

}  // namespace
