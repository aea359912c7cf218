// The number hygiene the trend engines share.
#include "trend/TrendMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using zuvo::trend::CleanQuantity;

// A quantity as the engines use it is never negative, and never a negative zero either: a
// counter sent as -0 would be printed "-0" wherever it is shown.
TEST(TrendMathTest, CleanQuantityGivesPositiveZeroForEverythingThatIsNotAPositiveNumber) {
  const float cases[] = {0.0f, -0.0f, -1.0f, -1e-30f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (float value : cases) {
    SCOPED_TRACE(value);
    const float cleaned = CleanQuantity(value);
    EXPECT_EQ(cleaned, 0.0f);
    EXPECT_FALSE(std::signbit(cleaned));
  }
  EXPECT_EQ(CleanQuantity(12.5f), 12.5f);
  EXPECT_EQ(CleanQuantity(1e-30f), 1e-30f);
}

}  // namespace
