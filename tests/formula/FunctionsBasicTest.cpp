// The built-in functions that keep no state: quote fields, bar position, time, arithmetic and
// mathematics, logic, REF, CROSS, LONGCROSS, BARSLAST, BARSSINCE and COLORRGB, with their
// argument order, truncation and domain rules; NaN is false everywhere.
#include "FunctionsTestUtil.h"

#include "platform/windows/DrivenClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace functionsbasictest {

using functiontest::BarsFromCloses;
using functiontest::CacheBlocksInUse;
using functiontest::ExpectSameSeries;
using functiontest::Formula;
using functiontest::MakeBar;
using functiontest::RandomBars;
using functiontest::Same;

class FunctionsBasic : public functiontest::FunctionTest {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValueCase {
  const char* formula;
  double expected;
};

// Formulas that read no bar, evaluated at bar 1 of three.
void ExpectConstantCases(const std::vector<ValueCase>& cases) {
  const std::vector<ChartBar> bars = BarsFromCloses({1000, 1100, 1200});
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.formula);
    const Formula formula(c.formula);
    EXPECT_TRUE(Same(c.expected, formula.At(bars, 1)));
  }
}

TEST_F(FunctionsBasic, QuoteFieldsDividePricesButNotVolumeOrAmount) {
  const std::vector<ChartBar> bars = {
      MakeBar(MakePackedTime(2024, 5, 6, 10, 1), 12345, 12000, 12500, 11900, 987.5f, 123456.0f, 12300)};
  const std::vector<ValueCase> cases = {
      {"C", 123.45}, {"CLOSE", 123.45}, {"O", 120.0},   {"OPEN", 120.0},  {"H", 125.0},
      {"HIGH", 125.0}, {"L", 119.0},    {"LOW", 119.0}, {"SETTLE", 123.0}, {"V", 987.5},
      {"VOL", 987.5},  {"AMOUNT", 123456.0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_TRUE(Same(c.expected, Formula(c.formula).At(bars, 0)));
  }
  // A divisor of 0 gives what the division gives.
  EXPECT_EQ(Formula("C").At(bars, 0, 1, 0), kInf);
  EXPECT_EQ(Formula("V").At(bars, 0, 1, 0), 987.5);
}

TEST_F(FunctionsBasic, BarPositionAndShape) {
  std::vector<ChartBar> bars = BarsFromCloses({1000, 1100, 1200, 1300});
  bars[2].open = bars[2].close;   // even bars open below the close, odd ones above
  struct Case {
    const char* formula;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"BARPOS", {1, 2, 3, 4}},
      // The bars so far, not the run's total: a value never depends on later bars.
      {"BARSCOUNT(C)", {1, 2, 3, 4}},
      {"BARSTATUS", {1, 0, 0, 2}},
      {"ISLASTBAR", {0, 0, 0, 1}},
      {"ISLASTPERIOD", {0, 0, 0, 1}},
      {"ISUP", {1, 0, 0, 0}},
      {"ISDOWN", {0, 1, 0, 1}},
      {"ISEQUAL", {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    ExpectSameSeries(c.expected, Formula(c.formula).Run(bars), c.formula);
  }
  // A series of one bar is at its start.
  EXPECT_EQ(Formula("BARSTATUS").At(bars, 0, 1), 1.0);
  // BARSCOUNT's argument is never evaluated (its MA would take a cache block).
  Formula counted("BARSCOUNT(MA(C,5))");
  EXPECT_EQ(counted.At(bars, 1), 2.0);
  EXPECT_EQ(CacheBlocksInUse(), 0);
}

TEST_F(FunctionsBasic, TimeOfTheBar) {
  const std::vector<ChartBar> bars = {
      MakeBar(MakePackedTime(1999, 12, 31, 13, 1), 100, 100, 100, 100),
      MakeBar(MakePackedTime(2006, 1, 2, 9, 30), 100, 100, 100, 100),
      MakeBar(MakePackedTime(2006, 1, 1, 0, 0), 100, 100, 100, 100),   // a Sunday
      MakeBar(MakePackedTime(2024, 2, 29, 23, 59), 100, 100, 100, 100),
  };
  struct Case {
    const char* formula;
    std::vector<double> expected;
  };
  const std::vector<Case> cases = {
      {"DATE", {991231, 1060102, 1060101, 1240229}},
      {"TIME", {130100, 93000, 0, 235900}},
      {"TIME0", {46860, 34200, 0, 86340}},
      {"YEAR", {1999, 2006, 2006, 2024}},
      {"MONTH", {12, 1, 1, 2}},
      {"DAY", {31, 2, 1, 29}},
      {"HOUR", {13, 9, 0, 23}},
      {"MINUTE", {1, 30, 0, 59}},
      {"WEEKDAY", {5, 1, 0, 4}},
      {"T0TOTIME(TIME0)", {130100, 93000, 0, 235900}},
      {"TIMETOT0(TIME)", {46860, 34200, 0, 86340}},
  };
  for (const Case& c : cases) {
    ExpectSameSeries(c.expected, Formula(c.formula).Run(bars), c.formula);
  }
}

TEST_F(FunctionsBasic, TimeConversionsWorkInWholeUnsignedSeconds) {
  ExpectConstantCases({
      {"T0TOTIME(46860)", 130100},
      {"T0TOTIME(46860.9)", 130100},    // truncated
      {"T0TOTIME(59)", 59},
      {"T0TOTIME(86399)", 235959},
      {"TIMETOT0(130100)", 46860},
      {"TIMETOT0(235959)", 86399},
      {"TIMETOT0(130100.7)", 46860},
      {"T0TOTIME(LN(0-1))", 0},         // NaN counts as 0
      // Beyond 32 bits the count saturates instead of wrapping to an arbitrary value.
      {"T0TOTIME(1000000*1000000)", (2147483647u / 3600u) * 10000.0 + ((2147483647u % 3600u) / 60u) * 100.0 + 2147483647u % 60u},
  });
}

TEST_F(FunctionsBasic, CurrentDateAndTimeReadThePlatformClock) {
  // 2024-03-06 01:30:00 UTC, 09:30:00 at UTC+8; then 45 seconds later.
  zuvo::platform::ScopedDrivenClock clock;
  const std::vector<ChartBar> bars = BarsFromCloses({1000});
  EXPECT_EQ(Formula("CURRENTDATE").At(bars, 0), 1240306.0);
  EXPECT_EQ(Formula("CURRENTTIME").At(bars, 0), 93000.0);
  clock.Advance(45 * 1000 + 3600 * 1000);
  EXPECT_EQ(Formula("CURRENTTIME").At(bars, 0), 103045.0);
}

TEST_F(FunctionsBasic, ArithmeticAndMathematics) {
  ExpectConstantCases({
      {"ABS(0-2.5)", 2.5},
      {"CEILING(0-2.8)", -2},
      {"CEILING(2.2)", 3},
      {"FLOOR(0-2.8)", -3},
      {"FLOOR(2.8)", 2},
      {"INTPART(0-2.8)", -2},
      {"INTPART(2.8)", 2},
      {"FRACPART(0-2.8)", -2.8 + 2},
      {"FRACPART(2.25)", 0.25},
      {"REVERSE(3)", -3},
      {"SGN(0-7)", -1},
      {"SGN(0)", 0},
      {"SGN(0.001)", 1},
      {"MOD(13,10)", 3},
      {"MOD(0-13,10)", -3},
      {"MOD(13,0-10)", 3},
      {"MOD(7,0)", 0},
      {"MOD(7.5,2)", 1.5},
      {"MAX(1,2)", 2},
      {"MAX(3,1,4,1,5,9,2,6)", 9},
      {"MIN(3,1,4,1,5,9,2,6)", 1},
      {"MIN(0-1,0-2)", -2},
      {"SQRT(16)", 4},
      {"SQRT(0-4)", 0},
      {"SQRT(0)", 0},
      {"POW(2,10)", 1024},
      {"POW(0,0-1)", 0},
      {"POW(0,0)", 1},
      {"POW(0-8,1/3)", std::pow(-8.0, 1.0 / 3.0)},   // the runtime's NaN, unguarded
      {"EXP(1)", std::exp(1.0)},
      {"LN(EXP(2))", 2},
      {"LOG(1000)", 3},
      {"LN(0)", -kInf},
      {"EXP(1000)", kInf},
      {"SIN(1)", std::sin(1.0)},
      {"COS(1)", std::cos(1.0)},
      {"TAN(1)", std::tan(1.0)},
      {"ASIN(0.5)", std::asin(0.5)},
      {"ACOS(0.5)", std::acos(0.5)},
      {"ATAN(1)", std::atan(1.0)},
      {"ASIN(2)", kNaN},
  });
}

TEST_F(FunctionsBasic, LogicAndColour) {
  ExpectConstantCases({
      {"IF(1,2,3)", 2},
      {"IF(0,2,3)", 3},
      {"IF(0.5,2,3)", 2},
      {"NOT(0)", 1},
      {"NOT(5)", 0},
      {"BETWEEN(5,1,10)", 1},
      {"BETWEEN(5,10,1)", 1},
      {"BETWEEN(1,1,10)", 1},
      {"BETWEEN(10,1,10)", 1},
      {"BETWEEN(11,1,10)", 0},
      {"RANGE(5,5,10)", 1},
      {"RANGE(10,5,10)", 1},
      {"RANGE(7,5,10)", 1},
      {"RANGE(5,10,1)", 0},
      {"RANGE(4,5,10)", 0},
      {"COLORRGB(255,0,0)", 255},
      {"COLORRGB(0,0,255)", 16711680},
      {"COLORRGB(0,255,0)", 65280},
      {"COLORRGB(256,1,0)", 256},
      {"COLORRGB(254.5,0,0)", 255},   // rounded half up
      {"COLORRGB(254.4,0,0)", 254},
  });
}

// A NaN value (LN of a negative number) is false for every function that takes a truth, and
// gives 0 wherever a count or divisor is read from it.
TEST_F(FunctionsBasic, NaNIsFalseAndNeverACount) {
  ExpectConstantCases({
      {"NOT(LN(0-1))", 1},
      {"IF(LN(0-1),2,3)", 3},
      {"SGN(LN(0-1))", 0},
      {"MOD(5,LN(0-1))", 0},
      {"POW(0,LN(0-1))", 0},
      {"SQRT(LN(0-1))", 0},
      {"BETWEEN(LN(0-1),0,10)", 0},
      {"RANGE(LN(0-1),0,10)", 0},
      {"COLORRGB(LN(0-1),1,0)", 256},
      {"REF(C,LN(0-1))", 0},
      {"LONGCROSS(C,O,LN(0-1))", 0},
      {"ABS(LN(0-1))", kNaN},
  });
  const std::vector<ChartBar> bars = BarsFromCloses({1000, 1100, 1200, 1300});
  ExpectSameSeries({0, 1, 2, 3}, Formula("BARSLAST(LN(0-1))").Run(bars), "BARSLAST of NaN");
  ExpectSameSeries({0, 0, 0, 0}, Formula("BARSSINCE(LN(0-1))").Run(bars), "BARSSINCE of NaN");
  // Crossing into or out of values that do not compare is no cross.
  const std::vector<ChartBar> flat = BarsFromCloses({1000, 1000, 1000, 1200});
  ExpectSameSeries({0, 0, 0, 0}, Formula("CROSS(IF(BARPOS=3,LN(0-1),C),11)").Run(flat), "CROSS into NaN");
}

// Arguments a function does not need are never evaluated: a window function inside them would
// otherwise take a cache block at a bar before the last.
TEST_F(FunctionsBasic, UnneededArgumentsAreNotEvaluated) {
  const std::vector<ChartBar> bars = BarsFromCloses({1000, 1100, 1200, 1300});
  const char* formulas[] = {"IF(0,MA(C,5),1)", "IF(1,1,MA(C,5))", "MOD(MA(C,5),0)", "RANGE(1,2,MA(C,5))",
                            "CROSS(MA(C,5),1)", "LONGCROSS(MA(C,5),1,5)"};
  for (const char* text : formulas) {
    SCOPED_TRACE(text);
    const Formula formula(text);
    const std::uint32_t bar = std::string(text).find("CROSS") != std::string::npos ? 0 : 1;
    formula.At(bars, bar);
    EXPECT_EQ(CacheBlocksInUse(), 0);
  }
  // The chosen branch is.
  Formula chosen("IF(1,MA(C,5),1)");
  EXPECT_TRUE(Same((10.0 + 11.0) / 2, chosen.At(bars, 1)));
  EXPECT_EQ(CacheBlocksInUse(), 1);
}

TEST_F(FunctionsBasic, RefReadsEarlierBarsAndStopsAtBarZero) {
  const std::vector<ChartBar> bars = RandomBars(40, 7);
  struct Case {
    const char* formula;
    double count;   // bars back; negative: 0 everywhere
  };
  const std::vector<Case> cases = {{"REF(C,0)", 0},    {"REF(C,1)", 1},       {"REF(C,5)", 5},
                                   {"REF(C,5.9)", 5},  {"REF(C,0-1)", -1},    {"REF(C,0.5)", 0},
                                   {"REF(C,1000000*1000000)", 1e12}, {"REF(C,39)", 39}, {"REF(C,40)", 40}};
  for (const Case& c : cases) {
    std::vector<double> expected;
    for (std::size_t i = 0; i < bars.size(); ++i) {
      if (c.count < 0) {
        expected.push_back(0);
        continue;
      }
      const double back = std::trunc(c.count);
      const std::size_t target = back < static_cast<double>(i) ? i - static_cast<std::size_t>(back) : 0;
      expected.push_back(bars[target].close / 100.0);
    }
    ExpectSameSeries(expected, Formula(c.formula).Run(bars), c.formula);
  }
  // A per-bar count.
  std::vector<double> expected;
  for (std::size_t i = 0; i < bars.size(); ++i) expected.push_back(bars[i < 3 ? 0 : i - 3 + (i % 2)].close / 100.0);
  ExpectSameSeries(expected, Formula("REF(C,IF(MOD(BARPOS,2)=0,2,3))").Run(bars), "per-bar count");
}

TEST_F(FunctionsBasic, CrossNeedsBelowThenAtOrAbove) {
  // Closes against the constant 11: below, touching, above, falling below, equal twice.
  const std::vector<ChartBar> bars = BarsFromCloses({1000, 1100, 1200, 1000, 1100, 1100, 1200});
  ExpectSameSeries({0, 1, 0, 0, 1, 0, 0}, Formula("CROSS(C,11)").Run(bars), "CROSS(C,11)");
  ExpectSameSeries({0, 0, 0, 1, 0, 0, 0}, Formula("CROSS(11,C)").Run(bars), "CROSS(11,C)");
  // LONGCROSS: below for n bars before.
  const std::vector<ChartBar> longer = BarsFromCloses({1000, 1000, 1000, 1200, 1000, 1000, 1100, 1000});
  ExpectSameSeries({0, 0, 0, 1, 0, 0, 0, 0}, Formula("LONGCROSS(C,11,3)").Run(longer), "LONGCROSS 3");
  ExpectSameSeries({0, 0, 0, 1, 0, 0, 1, 0}, Formula("LONGCROSS(C,11,2)").Run(longer), "LONGCROSS 2");
  ExpectSameSeries({0, 0, 0, 1, 0, 0, 1, 0}, Formula("LONGCROSS(C,11,1)").Run(longer), "LONGCROSS 1");
  ExpectSameSeries({0, 0, 0, 0, 0, 0, 0, 0}, Formula("LONGCROSS(C,11,0)").Run(longer), "LONGCROSS 0");
  ExpectSameSeries({0, 0, 0, 0, 0, 0, 0, 0}, Formula("LONGCROSS(C,11,0-2)").Run(longer), "LONGCROSS -2");
  // Three earlier bars are needed: bar 2 has two.
  EXPECT_EQ(Formula("LONGCROSS(C,11,3)").At(BarsFromCloses({1000, 1000, 1200}), 2), 0.0);
  EXPECT_EQ(Formula("LONGCROSS(C,11,2)").At(BarsFromCloses({1000, 1000, 1200}), 2), 1.0);
}

TEST_F(FunctionsBasic, BarsLastAndBarsSinceAgainstAScan) {
  const std::vector<ChartBar> bars = RandomBars(120, 11);
  std::vector<double> last;
  std::vector<double> since;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    double l = static_cast<double>(i);
    for (std::size_t j = i; j-- > 0;) {
      if (bars[j].close > bars[j].open) {
        l = static_cast<double>(i - j);
        break;
      }
    }
    last.push_back(l);
    double s = 0;
    for (std::size_t j = 0; j < i; ++j) {
      if (bars[j].close > bars[j].open) {
        s = static_cast<double>(i - j);
        break;
      }
    }
    since.push_back(s);
  }
  ExpectSameSeries(last, Formula("BARSLAST(C>O)").Run(bars), "BARSLAST");
  ExpectSameSeries(since, Formula("BARSSINCE(C>O)").Run(bars), "BARSSINCE");
  // True only on the current bar: counts back to nothing.
  const std::vector<ChartBar> four = BarsFromCloses({1000, 1000, 1000, 1200});
  EXPECT_EQ(Formula("BARSLAST(C>11)").At(four, 3), 3.0);
  EXPECT_EQ(Formula("BARSSINCE(C>11)").At(four, 3), 0.0);
  EXPECT_EQ(Formula("BARSLAST(C>11)").At(four, 0), 0.0);
}

}  // namespace functionsbasictest
