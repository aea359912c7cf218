// The times a span of chart columns stands for: day and minute periods, the first column (no
// column before it), a weekend between two day bars, carries of the minute step over the hour,
// the day, the month and the year, and words the step leaves alone.
#include "chart/ColumnSpanTimes.h"

#include "core/PackedTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zuvo::chart::ColumnSpanTimes;
using zuvo::chart::DayNumber;
using zuvo::chart::MinuteAfter;

TEST(ColumnSpanTimes, DaysRunFromTheDayAfterThePreviousColumnToTheEndOfTheLast) {
  // Friday 2024-03-01, Monday 03-04, Tuesday 03-05, each bar stamped at 15:00.
  const std::vector<PackedTime> axis = {MakePackedTime(2024, 3, 1, 15, 0), MakePackedTime(2024, 3, 4, 15, 0),
                                        MakePackedTime(2024, 3, 5, 15, 0)};
  struct Case {
    int first, last;
    PackedTime start, end;
  };
  const Case cases[] = {
      {0, 0, MakePackedTime(2024, 3, 1), MakePackedTime(2024, 3, 1, 23, 59)},   // the first column
      {1, 1, MakePackedTime(2024, 3, 2), MakePackedTime(2024, 3, 4, 23, 59)},   // the weekend is Monday's
      {1, 2, MakePackedTime(2024, 3, 2), MakePackedTime(2024, 3, 5, 23, 59)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    const auto range = ColumnSpanTimes(axis.data(), c.first, c.last, true);
    EXPECT_EQ(range.start, c.start);
    EXPECT_EQ(range.end, c.end);
  }
}

TEST(ColumnSpanTimes, MinutesRunFromTheMinuteAfterThePreviousColumn) {
  const std::vector<PackedTime> axis = {MakePackedTime(2024, 3, 1, 9, 35), MakePackedTime(2024, 3, 1, 9, 59),
                                        MakePackedTime(2024, 3, 1, 10, 5), 0xFFFFFFFFu};
  auto range = ColumnSpanTimes(axis.data(), 0, 1, false);
  EXPECT_EQ(range.start, axis[0]) << "the first column has no column before it";
  EXPECT_EQ(range.end, axis[1]);
  range = ColumnSpanTimes(axis.data(), 2, 2, false);
  EXPECT_EQ(range.start, MakePackedTime(2024, 3, 1, 10, 0)) << "9:59 carries into the next hour";
  EXPECT_EQ(range.end, axis[2]);
}

TEST(ColumnSpanTimes, MinuteAfterCarriesAndLeavesWhatItCannotStep) {
  struct Case {
    PackedTime from, to;
  };
  const Case cases[] = {
      {MakePackedTime(2024, 3, 1, 9, 30), MakePackedTime(2024, 3, 1, 9, 31)},
      {MakePackedTime(2024, 3, 1, 9, 59), MakePackedTime(2024, 3, 1, 10, 0)},
      {MakePackedTime(2024, 2, 29, 23, 59), MakePackedTime(2024, 3, 1)},
      {MakePackedTime(2023, 12, 31, 23, 59), MakePackedTime(2024, 1, 1)},
      {MakePackedTime(4095, 12, 31, 23, 59), MakePackedTime(4095, 12, 31, 23, 59)},   // the word's last minute
      {MakePackedTime(2024, 13, 1, 9, 30), MakePackedTime(2024, 13, 1, 9, 30)},       // no valid time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.from);
    EXPECT_EQ(MinuteAfter(c.from), c.to);
  }
  EXPECT_EQ(DayNumber(MakePackedTime(2024, 3, 1, 9, 30)), 20240301u);
}

}  // namespace
