// Clicks on what an indicator draws: every style's hit area on normal and reversed axes, gaps in
// lines, own-scale overlays, and the point-to-segment test with points far apart.
#include "formula/IndexHitTest.h"

#include "IndexDrawTestUtil.h"

#include "formula/IndexModel.h"
#include "formula/IndexScale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace indexhittesttest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- IsPointNearSegment -------------------------------------------------------------------------

TEST(IsPointNearSegment, WithinThreePixelsOfTheSegment) {
  struct Case {
    POINT p, a, b;
    bool near;
  };
  const Case cases[] = {
      // Horizontal: 2 pixels off is near, 3 is not, nor a point past the end.
      {{5, 2}, {0, 0}, {10, 0}, true},
      {{5, 3}, {0, 0}, {10, 0}, false},
      {{5, -2}, {10, 0}, {0, 0}, true},
      {{11, 0}, {0, 0}, {10, 0}, false},
      {{0, 0}, {0, 0}, {10, 0}, true},
      // Vertical likewise.
      {{2, 5}, {0, 10}, {0, 0}, true},
      {{3, 5}, {0, 0}, {0, 10}, false},
      {{0, 11}, {0, 0}, {0, 10}, false},
      // Diagonal: squared distances 2, 8 and 12.5; outside the x span never.
      {{5, 7}, {0, 0}, {10, 10}, true},
      {{5, 9}, {0, 0}, {10, 10}, true},
      {{5, 10}, {0, 0}, {10, 10}, false},
      {{11, 11}, {0, 0}, {10, 10}, false},
      {{-1, -1}, {10, 10}, {0, 0}, false},
      // Points 30000 pixels apart, whose squared lengths overflow 32 bits: distances 1.41 and 3.5.
      {{15000, 15002}, {0, 0}, {30000, 30000}, true},
      {{15000, 15005}, {0, 0}, {30000, 30000}, false},
      {{15000, -14998}, {0, 0}, {30000, -30000}, true},
      {{-15000, 15005}, {0, 0}, {-30000, 30000}, false},
      // Across the whole int range.
      {{0, 2}, {-2000000000, -2000000000}, {2000000000, 2000000000}, true},
      {{0, 5}, {-2000000000, -2000000000}, {2000000000, 2000000000}, false},
      {{2147483647, 2147483646}, {-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}, true},
      {{0, 0}, {-2147483647 - 1, 2147483647}, {2147483647, -2147483647 - 1}, true},
      {{2147483647, 0}, {-2147483647 - 1, 0}, {-2147483647 - 1, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPointNearSegment(c.p, c.a, c.b), c.near)
        << "(" << c.p.x << ", " << c.p.y << ") to (" << c.a.x << ", " << c.a.y << ")-(" << c.b.x << ", " << c.b.y
        << ")";
  }
}

// ---- CZvIndex::HitTest -------------------------------------------------------------------------

// A chart of bars at times 100, 101, ... and one indicator over them; pane 0..117 (h = 100),
// range 0..100 unless a case says otherwise: value v on row 117 - v, or 17 + v reversed.
// Columns 6 pixels apart (w 5, g 1): column i spans x = 6i + 1 .. 6i + 5 (right edge 6i + 6),
// its point at 6i + 3.
struct Chart : indexdrawtest::IndicatorChart {
  RECT rect{0, 0, 200, 117};
  double w = 5;
  double g = 1;
  double min = 0;
  double max = 100;
  bool reversed = false;

  using IndicatorChart::IndicatorChart;
  // Bar records with the given open, high, low and close at `column`, flat elsewhere.
  CZvIndexVariable* AddBar(std::uint8_t style, int column, std::uint32_t open, std::uint32_t high,
                           std::uint32_t low, std::uint32_t close) {
    std::vector<ChartBar> records = bars;
    for (ChartBar& record : records) record.open = record.high = record.low = record.close = 0;
    records[static_cast<std::size_t>(column)].open = open;
    records[static_cast<std::size_t>(column)].high = high;
    records[static_cast<std::size_t>(column)].low = low;
    records[static_cast<std::size_t>(column)].close = close;
    return Add(style, records);
  }
  bool Hit(POINT p) const {
    return index.HitTest(p, rect, 0, 1000, axis.data(), static_cast<int>(axis.size()), bars.data(),
                         static_cast<int>(bars.size()), w, g, min, max, reversed);
  }
};

struct Probe {
  POINT p;
  bool hit;
};

struct Case {
  const char* name;
  std::function<void(Chart&)> setup;
  std::vector<Probe> probes;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Chart chart(8);
    c.setup(chart);
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(chart.Hit(probe.p), probe.hit) << c.name << " at (" << probe.p.x << ", " << probe.p.y << ")";
    }
  }
}

// Only column 5 (x 31 .. 35, point 33) holds a value; the others are gaps.
std::vector<double> AtColumn5(double v) {
  std::vector<double> values(8, kNaN);
  values[5] = v;
  return values;
}

TEST(IndexHitTest, CandlesAndBarsHitOnePixelAroundTheirBox) {
  // Column 5, high 57 and low 47: rows 60 .. 70 normally, 64 .. 74 reversed.
  const std::vector<Probe> normal{{{33, 65}, true},  {{30, 60}, true},  {{37, 70}, true},  {{33, 59}, true},
                                  {{33, 71}, true},  {{29, 65}, false}, {{38, 65}, false}, {{33, 58}, false},
                                  {{33, 72}, false}, {{31, 75}, false}};
  const std::vector<Probe> reversed{{{33, 63}, true}, {{33, 75}, true}, {{33, 62}, false}, {{33, 76}, false},
                                    {{30, 69}, true}, {{38, 69}, false}};
  std::vector<Case> cases;
  for (std::uint8_t style : {kStyleKStick, kStyleBarStick}) {
    const std::string name = style == kStyleKStick ? "candle" : "ohlc bar";
    cases.push_back({"normal", [style](Chart& c) { c.AddBar(style, 5, 50, 57, 47, 54); }, normal});
    cases.push_back({"reversed",
                     [style](Chart& c) {
                       c.reversed = true;
                       c.AddBar(style, 5, 54, 57, 47, 50);
                     },
                     reversed});
  }
  // Stored prices in hundredths are shown divided by the instrument's divisor.
  static InstrumentRecord instrument{};
  instrument.priceDivisor = 100;
  cases.push_back({"divisor",
                   [](Chart& c) {
                     c.index.instrument = &instrument;
                     c.AddBar(kStyleKStick, 5, 5000, 5700, 4700, 5400);
                   },
                   normal});
  RunCases(cases);
}

TEST(IndexHitTest, AClickBetweenNarrowCandlesMissesBoth) {
  // w 2, g 4: column 1 spans x 10 .. 11 (hit 9 .. 13), column 2 x 16 .. 17 (hit 15 .. 19).
  Chart chart(4);
  chart.w = 2;
  chart.g = 4;
  std::vector<ChartBar> records = chart.bars;
  for (ChartBar& record : records) record.open = record.high = record.low = record.close = 50;
  chart.Add(kStyleKStick, records);
  EXPECT_TRUE(chart.Hit({13, 67}));
  EXPECT_FALSE(chart.Hit({14, 67}));
  EXPECT_TRUE(chart.Hit({15, 67}));
  EXPECT_FALSE(chart.Hit({14, 66}));
  EXPECT_FALSE(chart.Hit({13, 69}));
}

TEST(IndexHitTest, TowerPartsAreBoxesBetweenTheirTwoPrices) {
  // Rising 50..60 (rows 57..67), falling 45..55 (rows 62..72 normally, 62..72 reversed too).
  auto tower = [](std::uint32_t state, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  bool reversed) {
    return [=](Chart& chart) {
      chart.reversed = reversed;
      std::vector<TowerRecord> records(8, TowerRecord{0, 0, 0, 0, 0});
      records[5] = TowerRecord{state, a, b, c, d};
      chart.Add(kStyleTowerStick, records);
    };
  };
  RunCases({
      {"rising", tower(1, 60, 50, 0, 0, false),
       {{{33, 56}, true}, {{33, 55}, false}, {{33, 68}, true}, {{33, 69}, false}, {{30, 60}, true},
        {{29, 60}, false}, {{37, 60}, true}, {{38, 60}, false}}},
      {"rising reversed", tower(1, 60, 50, 0, 0, true),
       {{{33, 66}, true}, {{33, 65}, false}, {{33, 78}, true}, {{33, 79}, false}}},
      // The falling part's lower price c lies on the lower row; it is hit all the same.
      {"falling", tower(4, 0, 0, 45, 55, false),
       {{{33, 61}, true}, {{33, 70}, true}, {{33, 73}, true}, {{33, 60}, false}, {{33, 74}, false}}},
      {"falling reversed", tower(4, 0, 0, 45, 55, true),
       {{{33, 61}, true}, {{33, 70}, true}, {{33, 73}, true}, {{33, 60}, false}, {{33, 74}, false}}},
      {"both parts", tower(3, 70, 60, 40, 50, false),
       {{{33, 46}, true}, {{33, 58}, true}, {{33, 66}, true}, {{33, 78}, true}, {{33, 45}, false},
        {{33, 79}, false}, {{33, 62}, false}}},
      // State 2 has no falling part, state 5 no rising part: their other prices are never hit.
      {"state 2", tower(2, 60, 55, 10, 20, false), {{{33, 60}, true}, {{33, 100}, false}}},
      {"state 5", tower(5, 90, 80, 45, 48, false), {{{33, 70}, true}, {{33, 30}, false}}},
  });
}

TEST(IndexHitTest, SticksReachFromTheBaseToTheValue) {
  // Value 30 at column 5: row 87; the base 0 is row 117. Range -50..50: base row 67, value -20
  // at row 87.
  RunCases({
      {"colorstick", [](Chart& c) { c.Add(kStyleColorStick, AtColumn5(30)); },
       {{{34, 100}, true}, {{32, 100}, true}, {{35, 100}, false}, {{31, 100}, false}, {{33, 86}, true},
        {{33, 85}, false}, {{33, 118}, true}, {{33, 119}, false}}},
      {"stick below zero",
       [](Chart& c) {
         c.min = -50;
         c.max = 50;
         c.Add(kStyleStick, AtColumn5(-20));
       },
       {{{33, 66}, true}, {{33, 65}, false}, {{33, 88}, true}, {{33, 89}, false}}},
      {"volstick", [](Chart& c) { c.Add(kStyleVolStick, AtColumn5(30)); },
       {{{30, 100}, true}, {{37, 100}, true}, {{29, 100}, false}, {{38, 100}, false}, {{33, 85}, false}}},
      {"stick reversed",
       [](Chart& c) {
         c.reversed = true;
         c.Add(kStyleStick, AtColumn5(30));
       },
       {{{33, 16}, true}, {{33, 48}, true}, {{33, 49}, false}, {{33, 15}, false}}},
  });
}

TEST(IndexHitTest, DotsHitWithinThreePixels) {
  std::vector<Case> cases;
  for (std::uint8_t style : {kStyleCircleDot, kStylePointDot, kStyleCrossDot}) {
    cases.push_back({"dot", [style](Chart& c) { c.Add(style, AtColumn5(50)); },
                     {{{36, 67}, true}, {{37, 67}, false}, {{30, 67}, true}, {{29, 67}, false}, {{33, 64}, true},
                      {{33, 63}, false}, {{30, 70}, true}, {{36, 71}, false}}});
  }
  cases.push_back({"dot reversed",
                   [](Chart& c) {
                     c.reversed = true;
                     c.Add(kStyleCircleDot, AtColumn5(40));
                   },
                   {{{33, 57}, true}, {{33, 60}, true}, {{33, 61}, false}}});
  RunCases(cases);
}

TEST(IndexHitTest, LinesAreWalkedAsDrawnWithTheirGaps) {
  // Points (3, 67), (9, 67), (15, 57), a gap, (27, 67), (33, 67).
  const std::vector<double> values{50, 50, 60, kNaN, 50, 50, kNaN, kNaN};
  const std::vector<Probe> probes{
      {{6, 69}, true},   {{7, 70}, false},  {{12, 62}, true},  {{13, 63}, true},  {{14, 62}, true},
      {{16, 62}, false}, {{6, 70}, true},
      {{21, 62}, false}, {{0, 67}, true},   {{-1, 67}, false}, {{3, 64}, true},   {{3, 63}, false},
      {{24, 67}, true},  {{23, 67}, false}, {{30, 69}, true},  {{36, 67}, false}, {{18, 60}, false}};
  std::vector<Case> cases{
      {"plain", [&](Chart& c) { c.Add(kStylePlain, values); }, probes},
      {"volume histogram line", [&](Chart& c) { c.Add(kStyleSslInternal, values); }, probes},
      {"linethick 0",
       [&](Chart& c) { c.Add(kStylePlain, values)->thickness = 0; },
       {{{6, 67}, false}, {{3, 67}, false}}},
      {"reversed",
       [&](Chart& c) {
         c.reversed = true;
         c.Add(kStylePlain, values);
       },
       {{{6, 65}, true}, {{12, 72}, true}, {{12, 62}, false}}},
  };
  RunCases(cases);
}

TEST(IndexHitTest, LinesReachingFarApartStillHit) {
  // Columns 30000 pixels apart: points (20000, 67) and (50000, 57).
  Chart chart(2);
  chart.w = 20000;
  chart.g = 10000;
  chart.rect = {0, 0, 60000, 117};
  chart.Add(kStylePlain, std::vector<double>{50, 60});
  EXPECT_TRUE(chart.Hit({35000, 62}));
  EXPECT_TRUE(chart.Hit({35000, 64}));
  EXPECT_FALSE(chart.Hit({35000, 66}));
  EXPECT_FALSE(chart.Hit({35000, 58}));
}

TEST(IndexHitTest, WhatIsNotDrawnIsNeverHit) {
  const std::vector<Probe> onTheDot{{{33, 67}, false}};
  RunCases({
      {"hidden", [](Chart& c) { c.Add(kStyleCircleDot, AtColumn5(50), 0); }, onTheDot},
      {"background colour",
       [](Chart& c) { c.Add(kStyleCircleDot, AtColumn5(50), kVariableDrawn | kVariableSysColour, 0); }, onTheDot},
      {"point figure", [](Chart& c) { c.Add(kStylePointFigure, AtColumn5(50)); }, onTheDot},
      {"unknown style", [](Chart& c) { c.Add(std::uint8_t{12}, AtColumn5(50)); }, onTheDot},
      {"drawing calls only",
       [](Chart& c) {
         auto* call = new CZvIndexDraw;
         call->kind = kDrawStickLine;
         call->mask = static_cast<std::uint8_t*>(GuardedAlloc(1));
         call->mask[0] = 0xFF;
         for (double*& values : call->values) {
           values = static_cast<double*>(GuardedAlloc(8 * sizeof(double)));
           for (int i = 0; i < 8; ++i) values[i] = 50;
         }
         c.index.AddDrawCall(call);
       },
       onTheDot},
      {"value array shorter than the computed count",
       [](Chart& c) { c.Add(kStyleCircleDot, std::vector<double>{50, 50, 50}); }, onTheDot},
      {"bars beyond the computed count",
       [](Chart& c) {
         c.Add(kStyleCircleDot, std::vector<double>(8, 50));
         c.index.calculatedBarCount = 5;
       },
       {{{33, 67}, false}, {{27, 67}, true}}},
      {"no computed bars",
       [](Chart& c) {
         c.Add(kStyleCircleDot, AtColumn5(50));
         c.index.calculatedBarCount = 0;
       },
       onTheDot},
      {"pane too low",
       [](Chart& c) {
         c.rect = {0, 50, 200, 67};
         c.Add(kStyleCircleDot, AtColumn5(50));
       },
       {{{33, 67}, false}, {{33, 50}, false}}},
      {"empty range",
       [](Chart& c) {
         c.max = c.min;
         c.Add(kStyleCircleDot, AtColumn5(50));
       },
       {{{33, 67}, false}, {{33, 117}, false}}},
  });
  // A scheme colour other than the background is hit as usual.
  RunCases({{"scheme colour",
             [](Chart& c) { c.Add(kStyleCircleDot, AtColumn5(50), kVariableDrawn | kVariableSysColour, 5); },
             {{{33, 67}, true}}}});
}

TEST(IndexHitTest, TheWindowMustMeetTheData) {
  Chart chart(8);
  chart.Add(kStyleCircleDot, std::vector<double>(8, 50));
  const int n = static_cast<int>(chart.axis.size());
  auto hit = [&](int first, int count, int axisLength) {
    return chart.index.HitTest({3, 67}, chart.rect, first, count, chart.axis.data(), axisLength,
                               chart.bars.data(), n, chart.w, chart.g, chart.min, chart.max, false);
  };
  EXPECT_TRUE(hit(0, 8, n));
  EXPECT_TRUE(hit(2, 8, n));   // column 2 is the first shown, at x 3
  EXPECT_FALSE(hit(8, 8, n));
  EXPECT_FALSE(hit(0, 0, n));
  EXPECT_FALSE(hit(0, 8, 0));
  // Bars that end before the window's first time.
  std::vector<std::uint32_t> later(8);
  for (int i = 0; i < 8; ++i) later[static_cast<std::size_t>(i)] = 500 + static_cast<std::uint32_t>(i);
  EXPECT_FALSE(chart.index.HitTest({3, 67}, chart.rect, 0, 8, later.data(), 8, chart.bars.data(), n, chart.w,
                                   chart.g, chart.min, chart.max, false));
}

TEST(IndexHitTest, AnOwnScaleOverlayUsesItsOwnRange) {
  // Values 1000 .. 1070 would lie far above a 0..100 pane; the overlay maps them on its own range.
  std::vector<double> values;
  for (int i = 0; i < 8; ++i) values.push_back(1000 + 10 * i);
  Chart overlay(8);
  overlay.index.flags = 1 | kIndexRelativeOverlay;
  overlay.Add(kStyleCircleDot, values);
  double ownMin = 0, ownMax = 0;
  ASSERT_TRUE(overlay.index.GetValueRange(overlay.rect, 0, 1000, overlay.axis.data(), 8, overlay.bars.data(), 8,
                                          &ownMin, &ownMax, false, false));
  const PaneMapping mapping = MakePaneMapping(overlay.rect, ownMin, ownMax, false);
  int y = 0;
  ASSERT_TRUE(mapping.ValueToY(1030, &y));   // column 3, x 21
  EXPECT_TRUE(overlay.Hit({21, y}));
  EXPECT_FALSE(overlay.Hit({21, y + 4}));

  // The same variable in a plain overlay takes the pane's range and is not there.
  Chart plain(8);
  plain.index.flags = 1;
  plain.Add(kStyleCircleDot, values);
  EXPECT_FALSE(plain.Hit({21, y}));

  // An own-scale overlay with nothing to range over is never hit.
  Chart empty(8);
  empty.index.flags = 1 | kIndexRelativeOverlay;
  empty.Add(kStyleCircleDot, std::vector<double>(8, kNaN));
  EXPECT_FALSE(empty.Hit({21, y}));
}

}  // namespace indexhittesttest
