// SAR, SAR_ZUVO, ZIG, BACKSET and FILTER over small hand series whose values are walked through
// in the comments, in both evaluators (RunBoth checks that they agree exactly).
#include "TrendTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trendfunctionstest {

using functiontest::ExpectSameSeries;
using trendtest::Bars;
using trendtest::Ohlc;
using trendtest::RunBoth;
using Series = std::vector<double>;

class TrendFunctions : public functiontest::FunctionTest {};

// Rises for four bars, breaks down, falls, turns up and breaks down again.
const std::vector<Ohlc> kSwing = {
    {10, 12, 9, 11},  {11, 13, 10, 12}, {12, 15, 11, 14}, {14, 16, 13, 15}, {15, 15, 11, 12},
    {12, 13, 10, 11}, {11, 12, 8, 9},   {9, 14, 9, 13},   {13, 15, 12, 14}, {14, 14, 7, 8},
};

TEST_F(TrendFunctions, SarWalksEveryState) {
  // SAR(2,10,20): step 0.1, limit 0.2; windows of the two bars before each bar.
  const Series expected = {
      9,                        // bar 0: close 11 not below open 10, a rising start: lowest low 9; low 9 holds: 2, ep 12
      9 + (12 - 9) * 0.1,       // 2: 9.3 <= low 10; high 13 above ep: factor 0.2; ep = high of bar 1 = 13
      9.3 + (13 - 9.3) * 0.2,   // 2: 10.04; high 15 above 13: factor stays capped at 0.2; ep = 15
      10.04 + (15 - 10.04) * 0.2,     // 2: 11.032; ep = 16 (bars 2..3)
      11.032 + (16 - 11.032) * 0.2,   // 12.0256 above low 11: -1
      16,                       // -1: highest high of bars 3..4; high 13 stays below: -2, factor 0.1, ep = 10
      16 + (10 - 16) * 0.1,     // -2: 15.4; low 8 below ep: factor 0.2; ep = 8
      15.4 + (8 - 15.4) * 0.2,  // 13.92 below high 14: 1
      8,                        // 1: lowest low of bars 6..7; low 12 holds: 2, factor 0.1, ep = 15
      8 + (15 - 8) * 0.1,       // 8.7 above low 7: -1
  };
  ExpectSameSeries(expected, RunBoth("SAR(2,10,20)", Bars(kSwing)), "SAR(2,10,20)");
  // A fractional N is truncated; a divisor applies to every price.
  ExpectSameSeries(expected, RunBoth("SAR(2.7,10,20)", Bars(kSwing)), "SAR(2.7,10,20)");
  Series hundredths = expected;
  for (double& v : hundredths) v /= 100.0;
  ExpectSameSeries(hundredths, RunBoth("SAR(2,10,20)", Bars(kSwing), 100), "divisor 100");
}

TEST_F(TrendFunctions, SarStartsFallingAndCapsItsFirstFactor) {
  // Close 18 below open 20: a falling start; the stop is the high 21, which bar 0 does not
  // pass: -2 with ep 17 and factor min(30%, 20%) = 0.2.
  const std::vector<Ohlc> rows = {{20, 21, 17, 18}, {18, 19, 15, 16}, {16, 25, 15, 24}};
  const Series expected = {
      21,
      21 + (17 - 21) * 0.2,     // -2: 20.2; high 19 stays below; low 15 below ep 17: factor min(0.5, 0.2)
      20.2 + (15 - 20.2) * 0.2, // 19.16 below high 25: 1
  };
  ExpectSameSeries(expected, RunBoth("SAR(5,30,20)", Bars(rows)), "SAR(5,30,20)");
}

TEST_F(TrendFunctions, SarZuvoWalksEveryState) {
  // SAR_ZUVO(2,10,20): L and H of the two bars before each bar (bar 0: bar 0), closes decide.
  const Series expected = {
      9 + (12 - 9) * 0.1,             // rising start: 9.3 <= close 11: 2, factor 0.1
      9.3 + (12 - 9.3) * 0.2,         // 2: high 13 above 12: factor 0.2; 9.84 <= close 12
      9.84 + (13 - 9.84) * 0.2,       // 2: H 13; 10.472
      10.472 + (15 - 10.472) * 0.2,   // 2: H 15; 11.3776
      11.3776 + (16 - 11.3776) * 0.2, // 2: high 15 not above 16: factor stays; 12.30208 above close 12: -1
      16 + (11 - 16) * 0.1,           // -1: 15.5, close 11 at or below: -2
      15.5 + (10 - 15.5) * 0.2,       // -2: low 8 below 10: factor 0.2; 14.4
      14.4 + (8 - 14.4) * 0.2,        // -2: low 9 not below 8; 13.12 >= close 13
      13.12 + (8 - 13.12) * 0.2,      // 12.096 below close 14: 1
      9 + (15 - 9) * 0.1,             // 1: 9.6 above close 8: -1
  };
  ExpectSameSeries(expected, RunBoth("SAR_ZUVO(2,10,20)", Bars(kSwing)), "SAR_ZUVO(2,10,20)");
}

// Ties between a stop and a price, or between an extreme and a new high or low, worked from the
// rules with a window of one bar (L and H of the bar before; bar 0: bar 0) and factors of 0.5 or
// 0.25, so that every stop is exact. Each case checks the bar after the tie, where the other
// outcome of the comparison gives another stop.
struct TieCase {
  const char* name;
  double s;
  double m;
  std::vector<Ohlc> rows;
  Series expected;
};

void ExpectTies(trendtest::Method method, const std::vector<TieCase>& cases) {
  const char* name = method == trendtest::Method::kParabolic ? "SAR" : "SAR_ZUVO";
  for (const TieCase& c : cases) {
    const std::string formula = std::string(name) + "(1," + std::to_string(static_cast<int>(c.s)) + "," +
                                std::to_string(static_cast<int>(c.m)) + ")";
    SCOPED_TRACE(std::string(c.name) + ": " + formula);
    const std::vector<ChartBar> bars = Bars(c.rows);
    ExpectSameSeries(c.expected, RunBoth(formula, bars), "evaluated");
    ExpectSameSeries(c.expected, trendtest::ReferenceSar(method, bars, 1.0, 1, c.s, c.m), "plain walk");
  }
}

TEST_F(TrendFunctions, SarTiesAsTheRulesTakeThem) {
  ExpectTies(trendtest::Method::kParabolic, {
      // Close 16 equals open 16: a rising start at the low 12 (a falling one would stop at 20).
      {"a window whose last close is its first open", 50, 50, {{16, 20, 12, 16}}, {12}},
      // Falling start: stop 20, -2, ep 12; 16 passed by the high 18: 1; the stop is bar 1's low
      // 13 and bar 2's low is 13: 2 with ep 19 (as -1 the next stop would be bar 2's high 19).
      {"state 1, the low on the stop", 50, 50, {{20, 20, 12, 14}, {14, 18, 13, 17}, {17, 19, 13, 18}, {18, 20, 17, 19}},
       {20, 16, 13, 13 + (19 - 13) * 0.5}},
      // Rising start: stop 12, ep 20; 16 above the low 14: -1; the stop is bar 1's high 19 and
      // bar 2's high is 19, not above: -2 with ep 13 (as 1 the next stop would be the low 13).
      {"state -1, the high on the stop", 50, 50, {{12, 20, 12, 18}, {17, 19, 14, 15}, {15, 19, 13, 14}, {14, 15, 12, 13}},
       {12, 16, 19, 19 + (13 - 19) * 0.5}},
      // Rising: stop 12 + (20 - 12) * 0.5 = 16 on bar 1's low 16: stays 2, ep 19 (as -1 the next
      // stop would be the high 19).
      {"state 2, the stop on the low", 50, 50, {{12, 20, 12, 18}, {17, 19, 16, 18}, {18, 20, 18, 19}},
       {12, 16, 16 + (19 - 16) * 0.5}},
      // Falling: stop 20 + (12 - 20) * 0.5 = 16, bar 1's high 16 does not pass it: stays -2, ep
      // 13 (as 1 the next stop would be the low 13).
      {"state -2, the high on the stop", 50, 50, {{20, 20, 12, 14}, {15, 16, 13, 14}, {14, 14, 12, 13}},
       {20, 16, 16 + (13 - 16) * 0.5}},
      // Rising, factor 0.25, ep 20; bar 1's high 20 is not above the ep: the factor stays 0.25.
      {"a high equal to the extreme point", 25, 50, {{12, 20, 12, 18}, {18, 20, 15, 19}, {19, 21, 18, 20}},
       {12, 14, 14 + (20 - 14) * 0.25}},
      // Falling, factor 0.25, ep 12; bar 1's low 12 is not below the ep: the factor stays 0.25.
      {"a low equal to the extreme point", 25, 50, {{20, 20, 12, 14}, {14, 17, 12, 13}, {13, 14, 11, 12}},
       {20, 18, 18 + (12 - 18) * 0.25}},
  });
}

TEST_F(TrendFunctions, SarZuvoTiesAsTheRulesTakeThem) {
  ExpectTies(trendtest::Method::kZuvo, {
      // Close 16 equals open 16: rising, 12 + (20 - 12) * 0.25 = 14 (falling would give 18).
      {"a window whose last close is its first open", 25, 50, {{16, 20, 12, 16}}, {14}},
      // Rising start: 12 + 8 * 0.5 = 16 on the close 16: 2, then 16 + (20 - 16) * 0.5 (as -1:
      // 20 + (12 - 20) * 0.5 = 16).
      {"a rising start, the close on the stop", 50, 50, {{12, 20, 12, 16}, {16, 19, 15, 17}}, {16, 18}},
      // Falling start: 20 + (12 - 20) * 0.5 = 16 on the close 16, not above: -2, then
      // 16 + (12 - 16) * 0.5 (as 1: 12 + 8 * 0.5 = 16).
      {"a falling start, the close on the stop", 50, 50, {{20, 20, 12, 16}, {16, 17, 13, 15}}, {16, 14}},
      // Falling start 16 below the close 18: 1; then 12 + (20 - 12) * 0.5 = 16 on the close 16:
      // 2, and 16 + (18 - 16) * 0.5 = 17 (as -1: 18 + (15 - 18) * 0.5 = 16.5).
      {"state 1, the stop on the close", 50, 50, {{20, 20, 12, 18}, {17, 18, 15, 16}, {16, 19, 16, 18}},
       {16, 16, 17}},
      // Rising start 16 above the close 14: -1; then 20 + (12 - 20) * 0.5 = 16 on the close 16:
      // -2, and 16 + (14 - 16) * 0.5 = 15 (as 1: 14 + (17 - 14) * 0.5 = 15.5).
      {"state -1, the stop on the close", 50, 50, {{12, 20, 12, 14}, {15, 17, 14, 16}, {15, 16, 13, 14}},
       {16, 16, 15}},
      // Rising: 16 + (20 - 16) * 0.5 = 18 on the close 18: 2, then 18 + (19 - 18) * 0.5 (as -1:
      // 19 + (17 - 19) * 0.5 = 18).
      {"state 2, the stop on the close", 50, 50, {{12, 20, 12, 18}, {19, 19, 17, 18}, {18, 20, 18, 19}},
       {16, 18, 18.5}},
      // Falling: 16 + (12 - 16) * 0.5 = 14 on the close 14: -2, then 14 + (13 - 14) * 0.5 (as 1:
      // 13 + (15 - 13) * 0.5 = 14).
      {"state -2, the stop on the close", 50, 50, {{20, 20, 12, 14}, {14, 15, 13, 14}, {14, 14, 12, 13}},
       {16, 14, 13.5}},
      // Rising, factor 0.25; bar 1's high 20 is bar 0's: not raised, 14 + (20 - 14) * 0.25.
      {"a high equal to the bar before's", 25, 50, {{12, 20, 12, 18}, {18, 20, 16, 18}}, {14, 15.5}},
      // Falling, factor 0.25; bar 1's low 12 is bar 0's: not raised, 18 + (12 - 18) * 0.25.
      {"a low equal to the bar before's", 25, 50, {{20, 20, 12, 14}, {14, 16, 12, 14}}, {18, 16.5}},
  });
}

TEST_F(TrendFunctions, SarWithoutAWindowIsZero) {
  const std::vector<ChartBar> bars = Bars(kSwing);
  for (const char* text : {"SAR(0,2,20)", "SAR(0.5,2,20)", "SAR(-3,2,20)", "SAR_ZUVO(0,2,20)", "SAR_ZUVO(0.9,2,20)"}) {
    ExpectSameSeries(Series(bars.size(), 0.0), RunBoth(text, bars), text);
  }
  // N given per bar: a bar without a window gives 0 and the trend starts afresh after it, as
  // the same walk over the bars from there would.
  const Series gapped = RunBoth("SAR(IF(BARPOS=4,0,2),10,20)", bars);
  EXPECT_EQ(gapped[3], 0.0);
  const Series whole = RunBoth("SAR(2,10,20)", bars);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gapped[i], whole[i]) << i;
  // Bar 4 starts afresh: bars 2..3 close 15 not below open 12, a rising start at the lowest low 11.
  EXPECT_EQ(gapped[4], 11.0);
}

TEST_F(TrendFunctions, SarFollowsItsPlainWalkOnRandomBars) {
  const std::vector<ChartBar> bars = functiontest::RandomBars(700, 5);
  for (int n : {1, 3, 10, 40, 2000}) {
    const std::string sar = "SAR(" + std::to_string(n) + ",2,20)";
    const std::string zuvo = "SAR_ZUVO(" + std::to_string(n) + ",3,15)";
    ExpectSameSeries(trendtest::ReferenceSar(trendtest::Method::kParabolic, bars, 100.0, n, 2, 20),
                     RunBoth(sar, bars, 100), sar);
    ExpectSameSeries(trendtest::ReferenceSar(trendtest::Method::kZuvo, bars, 100.0, n, 3, 15),
                     RunBoth(zuvo, bars, 100), zuvo);
  }
  // An N beyond 32 bits saturates: every window reaches back to bar 0.
  ExpectSameSeries(trendtest::ReferenceSar(trendtest::Method::kParabolic, bars, 100.0, 2147483647, 2, 20),
                   RunBoth("SAR(1000000000000,2,20)", bars, 100), "SAR(10^12,2,20)");
}

// ---- ZIG -----------------------------------------------------------------------------------------

// Opens, highs, lows and closes that turn differently for each price kind (ZIG(k,10)).
const std::vector<Ohlc> kZigRows = {
    {100, 102, 98, 100}, {100, 111, 99, 110}, {110, 121, 108, 120},
    {120, 121, 100, 104}, {104, 106, 95, 96},  {96, 112, 95, 110},
};

TEST_F(TrendFunctions, ZigTurnsByEachPriceKind) {
  const std::vector<ChartBar> bars = Bars(kZigRows);
  struct Case {
    const char* formula;
    Series expected;
  };
  const Case cases[] = {
      // Opens: points 100@0, 120@3 (the fall to 104 is 13%), then 96@5 (the last bar reached
      // the falling leg's low, so the point moves there).
      {"ZIG(0,10)", {100, 100 + 20.0 / 3, 100 + 40.0 / 3, 120, 108, 96}},
      // Highs: 102@0, 121@3 (121 again moves the point), 106@4 (12%), a final 112@5 that
      // stays below the 10% needed to turn.
      {"ZIG(1,10)", {102, 102 + 19.0 / 3, 102 + 38.0 / 3, 121, 106, 112}},
      // Lows: 98@0, 108@2, 95@4 (12%) moved to bar 5 (95 again reaches the low).
      {"ZIG(2,10)", {98, 103, 108, 108 - 13.0 / 3, 108 - 26.0 / 3, 95}},
      // Closes: 100@0, 120@2, the 13% fall to 104@3 carried on to 96@4, 110@5 (a 14.6% rise).
      {"ZIG(3,10)", {100, 110, 120, 108, 96, 110}},
      // Highs and lows: low 98@0 and high 111@1 (bar 1 closes higher) carried to the high 121@2,
      // the low 100 of bar 3 (17% under 121) carried to the low 95@4, the high 112 of bar 5
      // (18% over 95).
      {"ZIG(4,10)", {98, 109.5, 121, 108, 95, 112}},
      // A kind above 4, or -1 and below, is the close; 3.4 rounds to 3 and 0.6 to 1.
      {"ZIG(7,10)", {100, 110, 120, 108, 96, 110}},
      {"ZIG(-1.5,10)", {100, 110, 120, 108, 96, 110}},
      {"ZIG(0.6,10)", {102, 102 + 19.0 / 3, 102 + 38.0 / 3, 121, 106, 112}},
  };
  for (const Case& c : cases) ExpectSameSeries(c.expected, RunBoth(c.formula, bars), c.formula);
}

TEST_F(TrendFunctions, ZigExamplesAndShortSeries) {
  // 10, 11, 12, 11.5, 13: the fall to 11.5 is under 10%: points at bars 0 and 4 only.
  const std::vector<ChartBar> rising = functiontest::BarsFromCloses({1000, 1100, 1200, 1150, 1300});
  ExpectSameSeries({10, 10.75, 11.5, 12.25, 13}, RunBoth("ZIG(3,10)", rising, 100), "10 11 12 11.5 13");
  // 10, 12, 10.5, 10.6: points 10, 12, 10.5 and a final 10.6 (short of the falling leg's low).
  const std::vector<ChartBar> fallen = functiontest::BarsFromCloses({1000, 1200, 1050, 1060});
  ExpectSameSeries({10, 12, 10.5, 10.6}, RunBoth("ZIG(3,10)", fallen, 100), "10 12 10.5 10.6");
  // Fewer than 3 bars: each bar is a point at its close, also for kind 4.
  const std::vector<ChartBar> two = functiontest::BarsFromCloses({1000, 1300});
  ExpectSameSeries({10, 13}, RunBoth("ZIG(3,5)", two, 100), "two bars");
  ExpectSameSeries({10, 13}, RunBoth("ZIG(4,5)", two, 100), "two bars, kind 4");
  ExpectSameSeries({10.05}, RunBoth("ZIG(1,5)", functiontest::BarsFromCloses({1000}), 100), "one bar, its high");
}

TEST_F(TrendFunctions, ZigZeroPriceMakesNoTurn) {
  // Closes 10, 0, 5, 0: with B at 0 no change is a percentage of it; the falling leg ends at
  // bar 3 (0 reaches B's 0): points 10@0 and 0@3.
  const std::vector<ChartBar> bars = Bars({{10, 10, 10, 10}, {0, 0, 0, 0}, {5, 5, 5, 5}, {0, 0, 0, 0}});
  ExpectSameSeries({10, 10 - 10.0 / 3, 10 - 20.0 / 3, 0}, RunBoth("ZIG(3,10)", bars), "zero price");
}

// ---- BACKSET and FILTER ------------------------------------------------------------------------------

TEST_F(TrendFunctions, SignalMarksTable) {
  // Bars whose close is above the open (C>O) at 2, 3 and 10 of 14; BARPOS counts from 1.
  std::vector<Ohlc> rows(14, Ohlc{10, 11, 9, 9});
  for (int up : {2, 3, 10}) rows[up] = Ohlc{9, 11, 9, 10};
  const std::vector<ChartBar> bars = Bars(rows);
  const auto marks = [](std::initializer_list<int> marked) {
    Series s(14, 0.0);
    for (int bar : marked) s[bar] = 1.0;
    return s;
  };
  struct Case {
    const char* formula;
    Series expected;
  };
  const Case cases[] = {
      {"BACKSET(C>O,3)", marks({0, 1, 2, 3, 8, 9, 10})},
      {"BACKSET(BARPOS=11,3)", marks({8, 9, 10})},
      {"BACKSET(C>O,2.6)", marks({0, 1, 2, 3, 8, 9, 10})},   // 2.6 + 0.5 truncates to 3
      {"BACKSET(C>O,2.4)", marks({1, 2, 3, 9, 10})},
      {"BACKSET(C>O,1)", marks({2, 3, 10})},
      {"BACKSET(C>O,0)", marks({})},
      {"BACKSET(C>O,-4)", marks({})},
      {"BACKSET(C>O,1000000000000)", marks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"FILTER(C>O,2)", marks({2, 10})},
      {"FILTER(C>O,0)", marks({2, 3, 10})},
      {"FILTER(C>O,-2)", marks({2, 3, 10})},    // a negative count counts as 0
      {"FILTER(1,2)", marks({0, 3, 6, 9, 12})},
      {"FILTER(1,1000000000000)", marks({0})},
      {"FILTER(0,2)", marks({})},
  };
  for (const Case& c : cases) ExpectSameSeries(c.expected, RunBoth(c.formula, bars), c.formula);
}

// ---- One bar at a time ---------------------------------------------------------------------------

TEST_F(TrendFunctions, ARunOfOneBarGivesTheFullRunsValue) {
  const std::vector<ChartBar> bars = functiontest::RandomBars(300, 9);
  const std::uint32_t last = static_cast<std::uint32_t>(bars.size()) - 1;
  for (const char* text : {"ZIG(3,5)", "ZIG(4,2)", "BACKSET(C>O,3)", "FILTER(C>O,4)", "SAR(10,2,20)",
                           "SAR_ZUVO(10,2,20)"}) {
    const functiontest::Formula formula(text);
    const Series full = formula.Run(bars);
    for (std::uint32_t bar : {0u, 1u, 57u, last - 1, last}) {
      EXPECT_TRUE(functiontest::Same(full[bar], formula.At(bars, bar))) << text << " at bar " << bar;
    }
  }
  EXPECT_EQ(functiontest::CacheBlocksInUse(), 0);
}

}  // namespace trendfunctionstest
