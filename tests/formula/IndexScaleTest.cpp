// Pane geometry, grid steps, decimal counts and the value range of indicators and chains,
// including the values that must never reach a range (NaN, infinities) and the flat ranges
// that must still give max > min.
#include "formula/IndexScale.h"

#include "IndexScaleTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace indexscaletest {

using namespace scaletest;

// ---- Geometry ---------------------------------------------------------------------------------

TEST(IndexScaleGeometry, OffsetsBecomeRowsFromTheBottomOrBelowTheTitle) {
  const RECT pane{0, 100, 300, 300};
  EXPECT_EQ(PaneValueHeight(pane), 183);
  EXPECT_EQ(OffsetToPaneY(false, pane, 0), 300);
  EXPECT_EQ(OffsetToPaneY(false, pane, 183), 117);
  EXPECT_EQ(OffsetToPaneY(true, pane, 0), 117);
  EXPECT_EQ(OffsetToPaneY(true, pane, 183), 300);
  // Offsets are clamped, so rows never overflow.
  EXPECT_EQ(OffsetToPaneY(false, pane, INT_MAX), 300 - kPaneOffsetLimit);
  EXPECT_EQ(OffsetToPaneY(true, pane, INT_MIN), 117 - kPaneOffsetLimit);
  EXPECT_EQ(OffsetToPaneY(false, RECT{0, INT_MIN, 0, INT_MIN + 1}, -kPaneOffsetLimit), INT_MIN + 1 + kPaneOffsetLimit);
}

TEST(IndexScaleGeometry, MappingTruncatesTowardZeroAndRefusesWhatItCannotPlace) {
  const RECT pane{0, 0, 100, 200};   // h = 183
  const PaneMapping m = MakePaneMapping(pane, -30, 70, false);
  ASSERT_TRUE(m.Usable());
  EXPECT_DOUBLE_EQ(m.scale, 1.83);
  int y = 0;
  ASSERT_TRUE(m.ValueToY(0, &y));
  EXPECT_EQ(y, 200 - 54);   // trunc(54.9)
  ASSERT_TRUE(m.ValueToY(-31, &y));
  EXPECT_EQ(y, 200 + 1);    // trunc(-1.83) = -1
  int offset = 0;
  ASSERT_TRUE(m.ValueToOffset(1e300, &offset));
  EXPECT_EQ(offset, kPaneOffsetLimit);
  ASSERT_TRUE(m.ValueToOffset(-1e300, &offset));
  EXPECT_EQ(offset, -kPaneOffsetLimit);
  y = 12345;
  EXPECT_FALSE(m.ValueToY(kNaN, &y));
  EXPECT_FALSE(m.ValueToY(kInf, &y));
  EXPECT_FALSE(m.ValueToY(-kInf, &y));
  EXPECT_EQ(y, 12345);

  struct Case {
    const char* what;
    RECT rect;
    double min, max;
  };
  const Case unusable[] = {
      {"pane of 17 rows", {0, 0, 100, 17}, 0, 1},
      {"upside-down pane", {0, 50, 100, 10}, 0, 1},
      {"flat range", {0, 0, 100, 200}, 5, 5},
      {"inverted range", {0, 0, 100, 200}, 6, 5},
      {"NaN end", {0, 0, 100, 200}, kNaN, 5},
      {"infinite end", {0, 0, 100, 200}, 0, kInf},
      {"span overflows", {0, 0, 100, 200}, -1.7e308, 1.7e308},
  };
  for (const Case& c : unusable) {
    const PaneMapping bad = MakePaneMapping(c.rect, c.min, c.max, false);
    EXPECT_FALSE(bad.Usable()) << c.what;
    EXPECT_FALSE(bad.ValueToY(c.min, &y)) << c.what;
  }
  EXPECT_TRUE(MakePaneMapping(RECT{0, 0, 100, 18}, 0, 1, true).Usable());   // one row
}

TEST(IndexScaleGeometry, VisibleColumnsStopAtTheAxisEnd) {
  struct Case {
    int first, count, length, begin, end;
  };
  const Case cases[] = {
      {0, 10, 100, 0, 10},  {95, 10, 100, 95, 100}, {100, 10, 100, 0, 0}, {-1, 10, 100, 0, 0},
      {5, 0, 100, 0, 0},    {5, -3, 100, 0, 0},     {0, 10, 0, 0, 0},     {10, INT_MAX, 50, 10, 50},
  };
  for (const Case& c : cases) {
    const VisibleColumns v = GetVisibleColumns(c.first, c.count, c.length);
    EXPECT_EQ(v.begin, c.begin) << c.first << " " << c.count << " " << c.length;
    EXPECT_EQ(v.end, c.end) << c.first << " " << c.count << " " << c.length;
  }
}

TEST(IndexScaleGeometry, ColumnShowsTheBarOfItsExactTimeWithinTheComputedBars) {
  std::vector<ChartBar> bars = Bars(4);
  bars[2].time = 5;   // times 1, 2, 5, 6
  bars[3].time = 6;
  const std::vector<PackedTime> axis = {1, 2, 3, 5, 6};
  EXPECT_EQ(ColumnBar(axis.data(), 0, bars.data(), 4, 4), 0);
  EXPECT_EQ(ColumnBar(axis.data(), 2, bars.data(), 4, 4), -1);   // no bar at 3
  EXPECT_EQ(ColumnBar(axis.data(), 3, bars.data(), 4, 4), 2);
  EXPECT_EQ(ColumnBar(axis.data(), 4, bars.data(), 4, 3), -1);   // beyond the computed bars
}

// ---- Steps and decimals -----------------------------------------------------------------------

TEST(IndexScaleSteps, ChooseScaleStepExamplesAndOutOfDomainInputs) {
  struct Case {
    double x, step;
    int decimals;
  };
  const Case cases[] = {
      {0.034, 0.005, 3}, {123, 20, 0},      {1, 0.2, 1},        {7, 1, 0},         {10, 2, 0},
      {2.1, 0.3, 1},     {4.9, 0.5, 1},     {100, 20, 0},       {0.00012, 2e-5, 5}, {0.12, 0.02, 2},
      {0.1, 0.02, 2},    {25000, 5000, 0},  {3e8, 5e7, 0},
      // Outside the domain: a safe step of 1.
      {0, 1, 0},         {-5, 1, 0},        {kNaN, 1, 0},       {kInf, 1, 0},      {-kInf, 1, 0},
      {5e-324, 1, 0},
  };
  for (const Case& c : cases) {
    double step = -1;
    int decimals = -1;
    ChooseScaleStep(c.x, &step, &decimals);
    EXPECT_NEAR(step, c.step, std::fabs(c.step) * 1e-9) << c.x;
    EXPECT_EQ(decimals, c.decimals) << c.x;
  }
  double step = 0;
  int decimals = -1;
  ChooseScaleStep(1.7e308, &step, &decimals);
  EXPECT_TRUE(std::isfinite(step) && step > 1e306);
  EXPECT_EQ(decimals, 0);
}

TEST(IndexScaleSteps, CountDecimalsKeepsItsNudge) {
  struct Case {
    double v;
    int decimals;
  };
  const Case cases[] = {
      {0.5, 1},   {1.5, 1},       {12.5, 1},       {0.3, 1},   {-0.3, 1},    {0.25, 5},
      {3.14, 5},  {0.05, 5},      {0.034, 5},      {7, 0},     {4200, -2},   {-4200, -2},
      {30000, -4}, {100000000, -8}, {1e12, -8},     {0, 0},     {5e-8, 0},    {kNaN, 0},
      {kInf, 0},  {-kInf, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountDecimals(c.v), c.decimals) << c.v;
}

// ---- Value range ------------------------------------------------------------------------------

struct RangeResult {
  bool found;
  double min, max;
};

class IndexScaleRange : public testing::Test {
 protected:
  static constexpr int kBars = 10;
  RangeResult Range(const CZvIndex& index, int first = 0, int count = kBars, bool reversed = false,
                    bool mergeChain = true) {
    RangeResult r{false, -1, -1};
    r.found = index.GetValueRange(pane_, first, count, axis_.data(), static_cast<int>(axis_.size()), bars_.data(),
                                  static_cast<int>(bars_.size()), &r.min, &r.max, reversed, mergeChain);
    return r;
  }
  RECT pane_{0, 0, 400, 300};
  std::vector<ChartBar> bars_ = Bars(kBars);
  std::vector<PackedTime> axis_ = Axis(1, kBars);
};

TEST_F(IndexScaleRange, StylesAndTheFlatRule) {
  struct Case {
    const char* what;
    std::uint8_t style;
    std::vector<double> values;
    double min, max;
  };
  const Case cases[] = {
      {"plain line", kStylePlain, {3, 4, 8, 5, 6, 7, 5, 4, 3, 5}, 3, 8},
      {"colour stick includes zero", kStyleColorStick, {3, 4, 8, 5, 6, 7, 5, 4, 3, 5}, 0, 8},
      {"volume stick includes zero", kStyleVolStick, {-3, -4, -8, -5, -6, -7, -5, -4, -3, -5}, -8, 0},
      {"stick includes zero", kStyleStick, {3, 4, 8, 5, 6, 7, 5, 4, 3, 5}, 0, 8},
      {"dots", kStylePointDot, {3, 4, 8, 5, 6, 7, 5, 4, 3, 5}, 3, 8},
      {"flat 5000", kStylePlain, std::vector<double>(kBars, 5000), 5000, 6000},
      {"flat 0.37", kStylePlain, std::vector<double>(kBars, 0.37), 0.37, 1.37},
      {"flat 5.2", kStylePlain, std::vector<double>(kBars, 5.2), 5.2, 6.2},
      {"flat 30000", kStylePlain, std::vector<double>(kBars, 30000), 30000, 40000},
      {"nearly flat", kStylePlain, {1, 1.00001, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 2},
      {"NaN and infinities left out", kStylePlain, {kNaN, 4, kInf, -kInf, 6, kNaN, 5, 5, 5, 5}, 4, 6},
      {"only the first value finite", kStylePlain, {2, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, 2, 3},
  };
  for (const Case& c : cases) {
    auto index = Indicator(kBars);
    AddLine(*index, c.values, c.style);
    const RangeResult r = Range(*index);
    EXPECT_TRUE(r.found) << c.what;
    EXPECT_DOUBLE_EQ(r.min, c.min) << c.what;
    EXPECT_DOUBLE_EQ(r.max, c.max) << c.what;
  }
}

TEST_F(IndexScaleRange, FlatRangesFarFromOneStillGiveAScale) {
  for (double flat : {1e300, -1e300, 2.6881171418161356e43 /* EXP(100) */, 1e17, 1.7976931348623157e308}) {
    auto index = Indicator(kBars);
    AddLine(*index, std::vector<double>(kBars, flat));
    const RangeResult r = Range(*index);
    ASSERT_TRUE(r.found) << flat;
    EXPECT_TRUE(std::isfinite(r.min) && std::isfinite(r.max)) << flat;
    EXPECT_LT(r.min, r.max) << flat;
    EXPECT_TRUE(MakePaneMapping(pane_, r.min, r.max, false).Usable()) << flat;
  }
}

TEST_F(IndexScaleRange, NothingFoundGivesFalseAndZeros) {
  struct Case {
    const char* what;
    int first, count;
    std::uint32_t computed;
    std::vector<double> values;
    bool drawn;
  };
  const std::vector<double> ok(kBars, 3);
  const Case cases[] = {
      {"all NaN", 0, kBars, kBars, std::vector<double>(kBars, kNaN), true},
      {"all infinite", 0, kBars, kBars, std::vector<double>(kBars, kInf), true},
      {"not drawn", 0, kBars, kBars, ok, false},
      {"nothing calculated", 0, kBars, 0, ok, true},
      {"first past the axis", kBars, 5, kBars, ok, true},
      {"negative first", -1, 5, kBars, ok, true},
      {"no columns", 0, 0, kBars, ok, true},
  };
  for (const Case& c : cases) {
    auto index = Indicator(c.computed);
    AddLine(*index, c.values, kStylePlain, c.drawn);
    const RangeResult r = Range(*index, c.first, c.count);
    EXPECT_FALSE(r.found) << c.what;
    EXPECT_EQ(r.min, 0) << c.what;
    EXPECT_EQ(r.max, 0) << c.what;
  }
}

TEST_F(IndexScaleRange, WindowAndGapsLimitTheValuesRead) {
  auto index = Indicator(kBars);
  AddLine(*index, {100, 1, 2, 3, 4, 5, 6, 7, 8, -100});
  RangeResult r = Range(*index, 1, 8);
  EXPECT_DOUBLE_EQ(r.min, 1);
  EXPECT_DOUBLE_EQ(r.max, 8);

  // Only bars 0..5 are calculated: later columns are gaps.
  index->calculatedBarCount = 6;
  r = Range(*index, 1, 9);
  EXPECT_DOUBLE_EQ(r.max, 5);

  // An axis of other times: columns without a bar of their exact time contribute nothing, and
  // a window entirely outside the bars gives nothing.
  index->calculatedBarCount = kBars;
  axis_ = {2, 4, 100, 200};
  r = Range(*index, 0, 3);
  EXPECT_DOUBLE_EQ(r.min, 1);
  EXPECT_DOUBLE_EQ(r.max, 3);
  r = Range(*index, 2, 2);
  EXPECT_FALSE(r.found);
  axis_ = {1000, 1001};
  EXPECT_FALSE(Range(*index, 0, 2).found);
}

TEST_F(IndexScaleRange, PriceStylesUseTheDivisor) {
  InstrumentRecord instrument{};
  instrument.priceDivisor = 100;
  auto index = Indicator(kBars);
  index->instrument = &instrument;
  std::vector<ChartBar> sticks = Bars(kBars);
  sticks[3].low = 500;
  sticks[4].high = 9000;
  AddRecords(*index, sticks, kStyleKStick);
  RangeResult r = Range(*index);
  EXPECT_DOUBLE_EQ(r.min, 5);
  EXPECT_DOUBLE_EQ(r.max, 90);

  struct Tower {
    std::uint32_t state, a, b, c, d;
  };
  auto towers = Indicator(kBars);
  towers->instrument = &instrument;
  // Top: max(a, b) for states below 4 and 6, else max(c, d). Bottom: min(a, b) below 3, else
  // min(c, d).
  std::vector<Tower> records(kBars, Tower{0, 1000, 1100, 5, 99999});
  records[2] = Tower{6, 3000, 100, 7, 50000};     // top 3000, bottom 7
  records[5] = Tower{4, 900000, 1, 1200, 1400};   // top 1400, bottom 1200
  AddRecords(*towers, records, kStyleTowerStick);
  r = Range(*towers);
  EXPECT_DOUBLE_EQ(r.min, 0.07);
  EXPECT_DOUBLE_EQ(r.max, 30);

  auto figure = Indicator(kBars);
  AddLine(*figure, std::vector<double>(kBars, 3), kStylePointFigure);
  EXPECT_FALSE(Range(*figure).found);
}

TEST_F(IndexScaleRange, DrawingCallsAddTheirPositions) {
  auto index = Indicator(kBars);
  AddLine(*index, std::vector<double>(kBars, 10));
  std::vector<bool> on(kBars, false);
  on[3] = true;
  std::vector<double> positions(kBars, 1000);
  positions[3] = 2;
  AddCall(*index, kDrawText, on, {positions});
  std::vector<double> lows(kBars, 10), highs(kBars, 10);
  highs[7] = 40;
  AddCall(*index, kDrawStickLine, {}, {highs, lows});   // no mask: nothing
  RangeResult r = Range(*index);
  EXPECT_DOUBLE_EQ(r.min, 2);
  EXPECT_DOUBLE_EQ(r.max, 10);

  std::vector<bool> all(kBars, true);
  all[7] = false;
  AddCall(*index, kDrawStickLine, all, {highs, lows});   // bar 7 masked out
  r = Range(*index);
  EXPECT_DOUBLE_EQ(r.max, 10);

  std::vector<double> klineHigh(kBars, 11), klineLow(kBars, 9);
  klineLow[1] = -5;
  klineHigh[1] = kNaN;
  AddCall(*index, kDrawKLine, {}, {klineHigh, {}, klineLow});
  AddCall(*index, kDrawBkBmp, all, {std::vector<double>(kBars, 1e6)});
  r = Range(*index);
  EXPECT_DOUBLE_EQ(r.min, -5);
  EXPECT_DOUBLE_EQ(r.max, 11);
}

TEST_F(IndexScaleRange, OwnScaleMarginsAndReferenceLines) {
  std::vector<double> tenToTwenty(kBars, 15);
  tenToTwenty[0] = 10;
  tenToTwenty[1] = 20;
  auto overlay = Indicator(kBars, 1 | kIndexRelativeOverlay);
  AddLine(*overlay, tenToTwenty);
  RangeResult r = Range(*overlay);   // 300-pixel pane: t = 7/300, b = 14/300
  const double span = 10 / (1 - 21.0 / 300);
  EXPECT_DOUBLE_EQ(r.max, 20 + 7.0 / 300 * span);
  EXPECT_DOUBLE_EQ(r.min, 10 - 14.0 / 300 * span);
  EXPECT_NEAR(r.min, 9.498, 0.001);
  EXPECT_NEAR(r.max, 20.251, 0.001);
  r = Range(*overlay, 0, kBars, true);   // reversed: t = 14/300, b = 7/300
  EXPECT_DOUBLE_EQ(r.max, 20 + 14.0 / 300 * span);
  EXPECT_DOUBLE_EQ(r.min, 10 - 7.0 / 300 * span);
  pane_ = RECT{0, 0, 400, 1000};   // tall: the fractions stand
  r = Range(*overlay);
  EXPECT_DOUBLE_EQ(r.max, 20 + 0.02 * 10 / 0.95);
  pane_ = RECT{0, 0, 400, 20};     // 7/20 + 14/20 >= 1: no margins
  r = Range(*overlay);
  EXPECT_DOUBLE_EQ(r.min, 10);
  EXPECT_DOUBLE_EQ(r.max, 20);
  pane_ = RECT{0, 0, 400, 300};

  std::vector<double> twentyToSixty(kBars, 40);
  twentyToSixty[0] = 20;
  twentyToSixty[1] = 60;
  auto withLines = Indicator(kBars);
  AddLine(*withLines, twentyToSixty);
  withLines->AddRefLine(80, 0);
  withLines->AddRefLine(kNaN, 0);
  withLines->AddRefLine(30, 0);
  r = Range(*withLines);
  EXPECT_DOUBLE_EQ(r.min, 20);
  EXPECT_DOUBLE_EQ(r.max, 80);
  withLines->AddRefLine(-kInf, 0);
  withLines->AddRefLine(-10, 0);
  r = Range(*withLines);
  EXPECT_DOUBLE_EQ(r.min, -10);

  // A plain overlay on the main pane keeps a flat range for the main range to absorb.
  auto plainOverlay = Indicator(kBars, 1);
  AddLine(*plainOverlay, std::vector<double>(kBars, 7));
  r = Range(*plainOverlay);
  EXPECT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.min, 7);
  EXPECT_DOUBLE_EQ(r.max, 7);
}

TEST_F(IndexScaleRange, ChainsMergeWithoutOwnScaleMembers) {
  auto main = Indicator(kBars, 2);
  std::vector<double> tenToTwenty(kBars, 15);
  tenToTwenty[0] = 10;
  tenToTwenty[1] = 20;
  AddLine(*main, tenToTwenty);
  // main -> own-scale overlay -> overlay without values in the window -> overlay 5..12
  CZvIndex* own = Indicator(kBars, 1 | kIndexRelativeOverlay).release();
  AddLine(*own, std::vector<double>(kBars, -1000));
  main->next = own;
  CZvIndex* empty = Indicator(kBars, 1).release();
  AddLine(*empty, std::vector<double>(kBars, kNaN));
  empty->AddRefLine(30, 0);
  own->next = empty;
  CZvIndex* second = Indicator(kBars, 1).release();
  std::vector<double> fiveToTwelve(kBars, 12);
  fiveToTwelve[4] = 5;
  AddLine(*second, fiveToTwelve);
  empty->next = second;

  RangeResult r = Range(*main);
  EXPECT_DOUBLE_EQ(r.min, 5);
  EXPECT_DOUBLE_EQ(r.max, 30);
  r = Range(*main, 0, kBars, false, false);
  EXPECT_DOUBLE_EQ(r.min, 10);
  EXPECT_DOUBLE_EQ(r.max, 20);
  // The own-scale member ranges alone (flat -1000 widened by 10^3) and merges nothing.
  r = Range(*own);
  EXPECT_DOUBLE_EQ(r.min, -1000);
  EXPECT_DOUBLE_EQ(r.max, 0);
  // Without a chain below it, an indicator with only reference lines has no range.
  r = Range(*empty, 0, kBars, false, false);
  EXPECT_FALSE(r.found);

  // The main indicator without values in the window: the chain's range stands.
  CZvIndex* rest = main->next;
  main->next = nullptr;
  auto bare = Indicator(kBars, 2);
  AddLine(*bare, std::vector<double>(kBars, kNaN));
  bare->next = rest;
  r = Range(*bare);
  EXPECT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.min, 5);
  EXPECT_DOUBLE_EQ(r.max, 30);
  // And with a window outside its data, the chain's range as the chain left it.
  bare->calculatedBarCount = 0;
  r = Range(*bare);
  EXPECT_TRUE(r.found);
  EXPECT_DOUBLE_EQ(r.max, 30);
}

}  // namespace indexscaletest
