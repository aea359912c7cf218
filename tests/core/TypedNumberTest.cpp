#include "core/TypedNumber.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <string>

namespace {

using zuvo::core::DecimalText;
using zuvo::core::FloatHolds;
using zuvo::core::ReadTypedCount;
using zuvo::core::ReadTypedNumber;
using zuvo::core::RoundedToDecimals;

TEST(TypedNumberTest, OnlyTheWholeTextAsAPlainDecimalIsANumber) {
  const struct {
    const char* text;
    bool plain;       // read without an exponent allowed
    bool scientific;  // read with one allowed
    double value;
  } cases[] = {
      {"12", true, true, 12},
      {" 12", true, true, 12},
      {"\t12.5 ", true, true, 12.5},
      {"-5", true, true, -5},
      {"+3", true, true, 3},
      {"5.", true, true, 5},
      {".25", true, true, 0.25},
      {"123456789", true, true, 123456789},
      {"99999999.99", true, true, 99999999.99},
      {"131072.13", true, true, 131072.13},
      {"99999999999", true, true, 99999999999},
      {"1e3", false, true, 1000},
      {"1E20", false, true, 1e20},
      {"2.5e-3", false, true, 0.0025},
      {"1e", false, false, 0},
      {"1e+", false, false, 0},
      {"1e999", false, false, 0},    // beyond a double
      {"1e-999", false, false, 0},   // below one
      {"0x10", false, false, 0},
      {"1,000", false, false, 0},
      {"1 000", false, false, 0},
      {"", false, false, 0},
      {"   ", false, false, 0},
      {".", false, false, 0},
      {"-", false, false, 0},
      {"+.", false, false, 0},
      {"1.2.3", false, false, 0},
      {"--1", false, false, 0},
      {"inf", false, false, 0},
      {"nan", false, false, 0},
      {"12abc", false, false, 0},
      {"\xa3\xb1\xa3\xb2", false, false, 0},   // full-width "１２"
      {"1\xa1\xa3" "5", false, false, 0},       // a full-width point
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -7;
    EXPECT_EQ(ReadTypedNumber(c.text, &value), c.plain);
    EXPECT_EQ(value, c.plain ? c.value : -7) << "a refused text leaves the value alone";
    value = -7;
    EXPECT_EQ(ReadTypedNumber(c.text, &value, true), c.scientific);
    EXPECT_EQ(value, c.scientific ? c.value : -7);
  }
}

// A count (lots, seconds) is the whole text as a whole number within its range, however it is
// written; a fraction, a sign below zero or a number past the range is no count, not a near one.
TEST(TypedNumberTest, ACountIsTheWholeTextAsAWholeNumberWithinItsRange) {
  const struct {
    const char* text;
    bool read;
    int value;
  } cases[] = {
      {"12", true, 12},
      {" 12\t", true, 12},
      {"0", true, 0},
      {"-0", true, 0},
      {"+7", true, 7},
      {"12.0", true, 12},
      {"1000", true, 1000},
      {"00000000000000000000000000000000012", true, 12},   // more zeros than any short buffer holds
      {"1001", false, 0},
      {"12.5", false, 0},
      {"0.5", false, 0},
      // Fractions finer than a double: whole is judged on the digits, not on the double read.
      {"0.99999999999999999", false, 0},
      {"999.99999999999999", false, 0},
      {"5.00000000000000001", false, 0},
      {"1000.0000000000000001", false, 0},   // not rounded into range at the limit
      {"1000.000000000000000", true, 1000},
      {"-5", false, 0},
      {"1e3", false, 0},
      {"1,000", false, 0},
      {"0x10", false, 0},
      {"4294967308", false, 0},       // 12 past 2^32: never wrapped to 12
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"\xa3\xb1\xa3\xb2", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int value = -7;
    EXPECT_EQ(ReadTypedCount(c.text, 1000, &value), c.read);
    EXPECT_EQ(value, c.read ? c.value : -7) << "a refused text leaves the value alone";
  }
}

TEST(TypedNumberTest, ReadsThePointWhateverTheLocalesDecimalMark) {
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // A locale whose mark is a comma, where one is installed; the C locale otherwise.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
  double value = 0;
  EXPECT_TRUE(ReadTypedNumber("12.5", &value));
  EXPECT_EQ(value, 12.5);
  EXPECT_FALSE(ReadTypedNumber("12,5", &value));
  std::setlocale(LC_NUMERIC, previous.c_str());
}

// A float that lies exactly half-way between two ticks is listed where the price checks and the
// hand-off put it: half away from zero, not printf's half to even.
TEST(TypedNumberTest, ListsAStoredFloatWhereTheRoundingHalfAwayFromZeroPutsIt) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {131072.13f, 2, "131072.13"},   // stored as 131072.125
      {-131072.13f, 2, "-131072.13"},
      {0.125, 2, "0.13"},
      {2.5, 0, "3"},
      {10.1f, 2, "10.10"},            // 10.1000004
      {4.13f, 2, "4.13"},
      {-0.001, 2, "0.00"},            // no minus zero
      {-0.0, 0, "0"},
      {99999999.99f, 2, "100000000.00"},
      {16777216, 0, "16777216"},
      {1e30f, 2, "1000000015047466219876688855040.00"},
      {3.14159, 12, "3.1415900000"},   // held to 10 places
      {7, -1, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalText(c.value, c.decimals), c.text);
  }
  EXPECT_EQ(RoundedToDecimals(131072.13f, 2), 131072.13);
  EXPECT_EQ(RoundedToDecimals(-2.5, 0), -3);
}

TEST(TypedNumberTest, AFloatHoldsOnlyNumbersItGivesBackAtTheirDecimals) {
  const struct {
    double value;
    int decimals;
    bool holds;
  } cases[] = {
      {123456789, 0, false},   // stored as 123456792
      {99999999.99, 2, false},
      {99999999, 2, false},
      {16777216, 0, true},
      {16777217, 0, false},
      {1e8, 0, true},
      {131072.13, 2, true},    // 131072.125 lists as 131072.13
      {131072.12, 2, false},   // also 131072.125
      {123456.78, 2, true},
      {1234567.89, 2, false},
      {-4.14, 2, true},
      {3.1, 4, true},
      {1e39, 0, false},
      {INFINITY, 0, false},
      {NAN, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " at " << c.decimals);
    EXPECT_EQ(FloatHolds(c.value, c.decimals), c.holds);
  }
}

// The limit a refusal names for a number a float would change: every value at those places up
// to it holds, itself too (a power of two), and a value just past it fails.
TEST(TypedNumberTest, TheFloatHeldLimitIsOneEveryValueBelowHolds) {
  const struct {
    int decimals;
    double limit;
    double pastIt;   // a value not far above that a float changes
  } cases[] = {{0, 16777216, 16777217}, {2, 131072, 131072.01}, {3, 16384, 16384.001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimals);
    EXPECT_EQ(zuvo::core::FloatHeldLimit(c.decimals), c.limit);
    const double tick = std::pow(10.0, -c.decimals);
    for (int k = 0; k < 2000; ++k) {
      const double value = RoundedToDecimals(c.limit - k * tick, c.decimals);
      ASSERT_TRUE(FloatHolds(value, c.decimals)) << value;
      ASSERT_TRUE(FloatHolds(-value, c.decimals)) << -value;
    }
    EXPECT_FALSE(FloatHolds(c.pastIt, c.decimals));
  }
}

// What a field kept as a float takes: nothing above the largest its refusal names, also a value
// that a float happens to hold (16777218, 100000000, 131072.13).
TEST(TypedNumberTest, NothingAboveTheFloatHeldLimitIsWithinIt) {
  const struct {
    double value;
    int decimals;
    bool within;
  } cases[] = {
      {16777215, 0, true},       {16777216, 0, true},        {16777217, 0, false}, {16777218, 0, false},
      {100000000, 0, false},     {123456789, 0, false},      {-16777216, 0, true}, {-16777218, 0, false},
      {131071.99, 2, true},      {131072, 2, true},          {131072.004, 2, true},   // rounds to 131072.00
      {131072.01, 2, false},     {131072.13, 2, false},      {16384, 3, true},     {16384.001, 3, false},
      {NAN, 0, false},           {INFINITY, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " at " << c.decimals);
    EXPECT_EQ(zuvo::core::WithinFloatHeldLimit(c.value, c.decimals), c.within);
  }
}

// The places a typed number is written to, whether it fits an instrument's tick, and the tick's
// text: read from the digits typed, never from the double, so that 4.125 is 3 places however the
// double lies; an exponent of any length is held, not overflowed.
TEST(TypedNumberTest, PlacesAndTicksComeFromTheDigitsTyped) {
  const struct {
    const char* text;
    int places;          // trailing zeros counted
    int significant;     // trailing zeros left out
    bool fitsTwo;        // fits a tick of 0.01
  } cases[] = {
      {"4.125", 3, 3, false},     {"4.130", 3, 2, true},          {" 4.13 ", 2, 2, true},
      {"12", 0, 0, true},         {"12.", 0, 0, true},            {"-0.005", 3, 3, false},
      {"0.000", 3, 0, true},      {"1.5E-3", 4, 4, false},        {"125E-2", 2, 2, true},
      {"25E1", -1, -1, true},     {"0E2147483648", -100000, 0, true},
      {"0E-2147483648", 100000, 0, true},   // zero, whatever its exponent
      {"100", 0, -2, true},       {"100e-2", 2, 0, true},         {"1200E-4", 4, 2, true},
      {"100e-3", 3, 1, true},     {"1000e-5", 5, 2, true},        {"10E-3", 3, 2, true},
      {"-0.0E-9", 10, 0, true},
      {"abc", 0, 0, false},       {"", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zuvo::core::TypedPlaces(c.text, true), c.places);
    EXPECT_EQ(zuvo::core::TypedPlaces(c.text, false), c.significant);
    EXPECT_EQ(zuvo::core::FitsDecimals(c.text, 2), c.fitsTwo);
  }
  EXPECT_TRUE(zuvo::core::FitsDecimals("4.125", 3));
  // At 0 places: a whole number as the digits say, whatever the double.
  EXPECT_TRUE(zuvo::core::FitsDecimals("100e-2", 0));
  EXPECT_TRUE(zuvo::core::FitsDecimals("19.000", 0));
  EXPECT_FALSE(zuvo::core::FitsDecimals("19.999999999999999", 0));
  EXPECT_FALSE(zuvo::core::FitsDecimals("1000e-4", 0));
  EXPECT_EQ(zuvo::core::TickText(0), "1");
  EXPECT_EQ(zuvo::core::TickText(2), "0.01");
  EXPECT_EQ(zuvo::core::TickText(3), "0.001");
  EXPECT_EQ(zuvo::core::TickText(10), "0.0000000001");
}

}  // namespace
