// The summary line the launch benchmarks print after their starts (bench/BenchMedian.h): every
// start, then min, median and max, whole however many starts there were.
#include "../../bench/BenchMedian.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(BenchSummaryTest, EveryStartAndTheThreeFiguresAreWholeForAnyCount) {
  struct Case {
    const char* name;
    std::vector<double> seconds;
    std::string expected;
  };
  std::vector<double> many;
  std::string each;
  for (int i = 0; i <= 200; ++i) {
    many.push_back((1000 + i) / 1000.0);
    each += (i == 0 ? "" : " / ") + std::to_string(1000 + i);
  }
  const Case cases[] = {
      {"three starts", {0.049, 0.074, 0.056}, "each 49 / 74 / 56 ms; min 49, median 56, max 74 ms"},
      {"an even count", {0.010, 0.020}, "each 10 / 20 ms; min 10, median 15, max 20 ms"},
      {"two hundred and one starts", many, "each " + each + " ms; min 1000, median 1100, max 1200 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(benchsupport::EachAndFigures(c.seconds), c.expected);
  }
}

}  // namespace
