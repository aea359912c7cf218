// The kinds' derived points and drawings: levels, fans, clipping, markers and text, the curves,
// cycles and regression figures, each drawn on an image and read back.
#include "LineFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace linetest {
namespace {

class LineKindsTest : public LineChart {};

std::vector<int> LevelRows(const TLine& line, int levels) {
  std::vector<int> rows;
  for (int k = 0; k < levels; ++k) rows.push_back(line.derived[2 * k].y);
  return rows;
}

bool InkNear(const Image& image, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (image.Inked(x + dx, y + dy)) return true;
  return false;
}

TEST_F(LineKindsTest, LevelKindsPlaceTheirRowsByRatio) {
  struct Case {
    const char* what;
    int kind;
    int y0, y1;
    std::vector<int> rows;
    int anchorRow0, anchorRow1;
  };
  const Case cases[] = {
      // Golden ratios 0, 1, 0.382, 0.5, 0.618, 1.618, 2.618 from anchor 0 (the second press).
      {"golden, 200 to 100", kKindGolden, 200, 100, {200, 100, 161, 150, 138, 38, -61}, 200, 100},
      {"golden, 100 to 200", kKindGolden, 100, 200, {100, 200, 138, 150, 161, 261, 361}, 100, 200},
      // Quarters with integer division: rows 0 and 10 give 0, 2, 5, 7, 10.
      {"quarters, 0 to 10", kKindPercent, 0, 10, {0, 2, 5, 7, 10}, 0, 10},
      {"quarters, 10 to 0", kKindPercent, 10, 0, {10, 8, 5, 3, 0}, 10, 0},
      {"eighths and thirds", kKindComplexPercent, 200, 40, {200, 180, 160, 140, 120, 100, 80, 60, 40, 147, 94}, 200, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = AtPixels(c.kind, {103, c.y0}, {203, c.y1});
    EXPECT_EQ(LevelRows(*line, static_cast<int>(c.rows.size())), c.rows);
    EXPECT_EQ(line->anchors[0].y, c.anchorRow0);
    EXPECT_EQ(line->anchors[1].y, c.anchorRow1);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(line->derived[2 * k].x, kLeft);
      EXPECT_EQ(line->derived[2 * k + 1].x, kRight);
    }
  }
  // A level's price is read off the pane's scale at its row.
  auto golden = AtPixels(kKindGolden, {103, 200}, {203, 100});
  EXPECT_NEAR(golden->derived[6].price, 20.0 - (150 - 20) / 20.0, 1e-4);
}

TEST_F(LineKindsTest, TheLevelKindsAliasesRecomputeFromTheAnchors) {
  auto golden = AtPixels(kKindGolden, {103, 200}, {203, 100});
  golden->anchors[1].y = 0;
  golden->CalcGoldLevels();
  EXPECT_EQ(golden->derived[4].y, 123);   // 200 - 200 * 0.382, truncated
  auto quarters = AtPixels(kKindPercent, {103, 0}, {203, 10});
  quarters->anchors[1].y = 20;
  quarters->CalcPercentLines();
  EXPECT_EQ(quarters->derived[2].y, 5);
  auto eighths = AtPixels(kKindComplexPercent, {103, 0}, {203, 80});
  eighths->anchors[1].y = 160;
  eighths->CalcComplexPercentLines();
  EXPECT_EQ(eighths->derived[2].y, 20);
  auto line = AtPixels(kKindStraightLine, {63, 200}, {143, 120});
  line->anchors[1].y = 200;
  EXPECT_TRUE(line->CalcLinePoints());
  EXPECT_EQ(line->derived[0].y, 200);
  EXPECT_EQ(line->derived[1].x, kRight);
}

TEST_F(LineKindsTest, StraightLinesReachThePaneEdges) {
  struct Case {
    const char* what;
    int kind;
    POINT a, b;
    std::vector<POINT> points;   // derived points in order
  };
  const Case cases[] = {
      {"horizontal", kKindStraightLine, {100, 100}, {200, 100}, {{kLeft, 100}, {kRight, 100}}},
      {"vertical", kKindStraightLine, {100, 100}, {100, 150}, {{100, kTop}, {100, kBottom}}},
      // Row 213 at the left edge is inside; at the right edge the line has left through the top.
      {"slanted", kKindStraightLine, {63, 200}, {143, 120}, {{kLeft, 213}, {243, kTop}}},
      {"segment inside", kKindSegment, {63, 200}, {143, 120}, {{63, 200}, {143, 120}}},
      // Run off the pane: each end stops where the segment crosses the border.
      {"segment off the left and bottom", kKindSegment, {20, 200}, {100, 240}, {{kLeft, 215}, {60, kBottom}}},
      {"segment off the top", kKindSegment, {100, 0}, {100, 100}, {{100, kTop}, {100, 100}}},
      {"rectangle", kKindRectangle, {103, 50}, {203, 150}, {{103, 50}, {203, 50}, {203, 150}, {103, 150}}},
      // Parallels of the line (103,150)-(183,110): through (183, 150) and (103, 110).
      {"parallels", kKindParallel, {103, 150}, {183, 110},
       {{kLeft, 216}, {443, kTop}, {kLeft, 136}, {283, kTop}, {kLeft, 176}, {363, kTop}}},
      {"horizontal parallels", kKindParallel, {103, 150}, {183, 150},
       {{kLeft, 150}, {kRight, 150}, {kLeft, 150}, {kRight, 150}, {kLeft, 150}, {kRight, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = AtPixels(c.kind, c.a, c.b);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(line->derived[i].x, c.points[i].x);
      EXPECT_EQ(line->derived[i].y, c.points[i].y);
    }
  }
  // A vertical segment wholly left of the pane cannot be clipped onto it and is not drawn.
  auto beside = Placed(kKindSegment, {63, 200}, {63, 100});
  beside->anchors[0].time = beside->anchors[1].time = MakePackedTime(2024, 1, 1);
  Image image;
  beside->RecalcAndDraw(image.dc(), true);
  EXPECT_TRUE(image.Ink().empty());
  EXPECT_FALSE(beside->ComputeDerivedPoints());
}

TEST_F(LineKindsTest, FansAndSpeedLinesGuardTheirDivisions) {
  // Anchors under 5 pixels apart on different rows: the fifths of the width are 0, so the rays
  // of group A other than the one through anchor 1 are vertical.
  auto narrow = AtPixels(kKindFan, {103, 150}, {106, 100});
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(narrow->derived[2 * (k - 1) + 1].x, 103);
    EXPECT_EQ(narrow->derived[2 * (k - 1) + 1].y, kTop);
  }
  EXPECT_EQ(narrow->derived[9].x, 103 + 3 * 130 / 50);
  // Anchors under 5 pixels apart vertically with anchor 0 above the pane: the fifths of the
  // height are 0 and the rays of group B end on the right edge instead of dividing by zero.
  auto flat = AtPixels(kKindFan, {103, 10}, {203, 7});
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(flat->derived[10 + 2 * (k - 1) + 1].x, kRight);
    EXPECT_EQ(flat->derived[10 + 2 * (k - 1) + 1].y, 10);
  }
  // The fan's rays for anchors (103, 150) and (203, 100).
  auto fan = AtPixels(kKindFan, {103, 150}, {203, 100});
  const POINT rays[9] = {{155, 20}, {207, 20}, {259, 20}, {311, 20}, {363, 20},
                         {450, 116}, {450, 81}, {450, 46}, {428, 20}};
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fan->derived[2 * k].x, 103);
    EXPECT_EQ(fan->derived[2 * k].y, 150);
    EXPECT_EQ(fan->derived[2 * k + 1].x, rays[k].x);
    EXPECT_EQ(fan->derived[2 * k + 1].y, rays[k].y);
  }
  // Anchor 1 left of anchor 0: the points stay as they were and nothing is drawn.
  fan->anchors[1].x = 90;
  EXPECT_FALSE(fan->ComputeDerivedPoints());
  EXPECT_EQ(fan->derived[9].x, 363);
  Image image;
  fan->Draw(image.dc(), false);
  EXPECT_TRUE(image.Ink().empty());
  // Speed lines through thirds of the rise; a vertical pair ends on the top edge.
  auto speed = AtPixels(kKindSpeedResistance, {103, 150}, {203, 90});
  EXPECT_EQ(speed->derived[1].x, kRight);
  EXPECT_EQ(speed->derived[1].y, 81);
  EXPECT_EQ(speed->derived[3].x, 428);
  EXPECT_EQ(speed->derived[5].x, 319);
  auto upright = AtPixels(kKindSpeedResistance, {500, 150}, {500, 90});
  EXPECT_EQ(upright->derived[5].x, 500);
  EXPECT_EQ(upright->derived[5].y, kTop);
  auto level = AtPixels(kKindSpeedResistance, {103, 150}, {203, 150});
  EXPECT_EQ(level->derived[1].x, kRight);
  EXPECT_EQ(level->derived[1].y, 150);
}

// Pixels each kind puts on the image (XOR on the white background gives the figure's red),
// and what a second drawing leaves: nothing for the XOR kinds.
TEST_F(LineKindsTest, EveryKindDrawsItsPixelsAndASecondDrawingRemovesThem) {
  struct Case {
    int kind;
    POINT a, b;
    std::vector<POINT> inked;    // within a pixel (dotted lines: within 3)
    std::vector<POINT> blank;
  };
  const Case cases[] = {
      {kKindStraightLine, {63, 200}, {143, 120}, {{100, 163}, {200, 63}}, {{300, 200}}},
      {kKindSegment, {63, 200}, {143, 120}, {{100, 163}}, {{200, 63}}},
      {kKindParallel, {103, 150}, {183, 110}, {{143, 130}, {183, 150}, {103, 110}}, {{300, 200}}},
      {kKindSine, {203, 120}, {223, 90}, {{213, 99}, {163, 120}, {243, 120}, {283, 120}, {263, 149}}, {{213, 120}}},
      {kKindGolden, {203, 200}, {303, 100}, {{300, 200}, {300, 100}, {300, 161}, {300, 150}, {300, 138}, {300, 38}},
       {{300, 60}}},
      {kKindPercent, {203, 200}, {303, 100}, {{300, 200}, {300, 175}, {300, 150}, {300, 125}, {300, 100}}, {{300, 60}}},
      {kKindArc, {103, 50}, {163, 110}, {{133, 101}, {163, 110}, {193, 101}}, {{133, 80}}},
      {kKindRectangle, {103, 50}, {203, 150}, {{150, 50}, {203, 100}, {150, 150}, {103, 100}}, {{150, 100}}},
      {kKindFan, {103, 150}, {203, 100}, {{153, 125}, {300, 111}}, {{300, 200}}},
      {kKindFibonacciCycle, {103, 100}, {0, 0}, {{103, 150}, {123, 150}, {163, 150}, {363, 150}}, {{183, 150}}},
      {kKindCycleLines, {63, 100}, {123, 100}, {{63, 150}, {123, 150}, {423, 150}}, {{103, 150}}},
      {kKindSpeedResistance, {103, 150}, {203, 90}, {{153, 120}}, {{300, 200}}},
      {kKindRegressionZone, {63, 200}, {383, 60}, {{223, 140}}, {{300, 200}}},
      {kKindRegressionChannel, {63, 200}, {383, 60}, {{223, 140}, {420, 42}}, {{300, 200}}},
      {kKindHorizontal, {203, 100}, {0, 0}, {{kLeft, 100}, {kRight - 1, 100}}, {{kLeft - 1, 100}, {kRight, 100}}},
      {kKindVertical, {203, 100}, {0, 0}, {{203, kTop}, {203, kBottom - 1}}, {{203, kTop - 1}, {203, kBottom}}},
      {kKindBisectorUp, {203, 100}, {0, 0}, {{243, 60}, {282, 21}}, {{284, 19}}},
      {kKindBisectorDown, {203, 100}, {0, 0}, {{243, 140}, {322, 219}}, {{163, 60}}},
      {kKindComplexPercent, {203, 200}, {303, 40}, {{300, 180}, {300, 147}, {300, 94}, {300, 40}}, {{300, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto line = Placed(c.kind, c.a, c.b);
    Image image;
    line->RecalcAndDraw(image.dc(), false);
    for (const POINT& p : c.inked) {
      SCOPED_TRACE(testing::Message() << "inked " << p.x << "," << p.y);
      EXPECT_TRUE(InkNear(image, p.x, p.y, 3));
    }
    for (const POINT& p : c.blank) {
      SCOPED_TRACE(testing::Message() << "blank " << p.x << "," << p.y);
      EXPECT_FALSE(image.Inked(p.x, p.y));
    }
    // Nothing outside the pane (labels of the Fibonacci lines may run past its right edge).
    for (const auto& [x, y] : image.Ink()) {
      if (x < kLeft || y < kTop || y > kBottom || (x > kRight && c.kind != kKindFibonacciCycle)) {
        ADD_FAILURE() << "ink outside the pane at " << x << "," << y;
        break;
      }
    }
    // The second drawing, with its handles both times, removes every XOR pixel; what is left
    // are the level and cycle labels, which are plain text.
    Image twice;
    TextLog labels;
    line->RecalcAndDraw(twice.dc(), true);
    line->RecalcAndDraw(twice.dc(), true);
    for (const auto& [x, y] : twice.Ink()) {
      const bool inLabel = std::any_of(labels.entries.begin(), labels.entries.end(), [&](const TextLog::Entry& e) {
        return x >= e.x && x < e.x + 80 && y >= e.y && y < e.y + 18;
      });
      if (!inLabel) {
        ADD_FAILURE() << "left behind at " << x << "," << y;
        break;
      }
    }
  }
}

TEST_F(LineKindsTest, MarkersAndTextAreDrawnOnlyInsideThePane) {
  struct Case {
    int kind;
    POINT anchor;
    COLORREF colour;
    POINT tip;
    bool drawn;
  };
  const Case cases[] = {
      {kKindUpArrow, {203, 100}, RGB(0, 0, 255), {203, 91}, true},
      {kKindDownArrow, {203, 100}, RGB(0, 160, 0), {203, 109}, true},
      {kKindDownRightArrow, {203, 100}, RGB(0, 160, 0), {207, 104}, true},
      {kKindDownLeftArrow, {203, 100}, RGB(0, 160, 0), {199, 104}, true},
      {kKindUpRightArrow, {203, 100}, RGB(0, 0, 255), {207, 96}, true},
      {kKindUpLeftArrow, {203, 100}, RGB(0, 0, 255), {199, 96}, true},
      // The box touches the pane's top: not drawn.
      {kKindUpArrow, {203, kTop + 8}, RGB(0, 0, 255), {203, kTop - 1}, false},
      {kKindDownArrow, {203, kBottom - 9}, RGB(0, 160, 0), {203, kBottom}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " at " << c.anchor.x << "," << c.anchor.y);
    auto line = Placed(c.kind, c.anchor);
    Image image;
    line->showHandles = 1;   // markers never show handles
    line->RecalcAndDraw(image.dc(), true);
    if (!c.drawn) {
      EXPECT_TRUE(image.Ink().empty());
      continue;
    }
    EXPECT_EQ(image.At(c.tip.x, c.tip.y), c.colour);
    const std::set<std::pair<int, int>> once = image.Ink();
    line->RecalcAndDraw(image.dc(), true);   // copied, not XORed: a second drawing changes nothing
    EXPECT_EQ(image.Ink(), once);
  }
}

bool ConfirmText(TLine* line, void*) {
  std::strcpy(line->text, "WWWWWWWWWW");
  return true;
}

TEST_F(LineKindsTest, ATextPartlyOutsideThePaneShowsOnlyItsInsidePart) {
  SetTextLineDialog(&ConfirmText, nullptr);
  Image image;
  auto line = Make(kKindText);
  ASSERT_TRUE(line->MouseClick(423, 200, image.dc()));
  ASSERT_GT(line->textSize.cx, 30);
  bool inside = false;
  for (const auto& [x, y] : image.Ink()) {
    EXPECT_LT(x, kRight);
    EXPECT_LT(y, kBottom);
    inside = inside || x >= line->anchors[0].x;
  }
  EXPECT_TRUE(inside);
  // Loaded text figures measure without style bits; italic widens the drawn box.
  const SIZE drawn = line->textSize;
  line->MeasureText();
  EXPECT_EQ(line->textSize.cx, drawn.cx);
  line->fontStyle = kFontItalic;
  line->Draw(image.dc(), false);
  EXPECT_EQ(line->textSize.cx, drawn.cx + 15 / 2);
}

TEST_F(LineKindsTest, LevelLabelsShowRatioAndPriceAtTheRightEdge) {
  auto golden = Placed(kKindGolden, {203, 200}, {303, 100});
  Image image;
  TextLog log;
  golden->RecalcAndDraw(image.dc(), false);
  std::vector<std::string> texts;
  for (const auto& e : log.entries) texts.push_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"38.2% ", "12.91  ", "50%   ", "13.50  ", "61.8% ", "14.09  ",
                                             "161.8%", "19.09  "}));
  ASSERT_EQ(log.entries.size(), 8u);
  EXPECT_EQ(log.entries[0].x, kLeft + 4);
  EXPECT_EQ(log.entries[0].y, 161);
  EXPECT_LT(log.entries[1].x, kRight);
  EXPECT_GT(log.entries[1].x, kRight - 80);
  // A level exactly on the pane's top is drawn for golden levels, not for quarters.
  auto top = Placed(kKindGolden, {203, 120}, {303, 20});
  EXPECT_EQ(top->anchors[1].y, kTop);
  Image goldenImage;
  top->RecalcAndDraw(goldenImage.dc(), false);
  EXPECT_TRUE(goldenImage.Inked(300, kTop));
  auto quarters = Placed(kKindPercent, {203, 120}, {303, 20});
  Image quarterImage;
  quarters->RecalcAndDraw(quarterImage.dc(), false);
  EXPECT_FALSE(quarterImage.Inked(300, kTop));
  EXPECT_TRUE(quarterImage.Inked(300, 120 - 25));
}

// ---- Curves and cycles ------------------------------------------------------------------------

TEST_F(LineKindsTest, TheSineCrossesItsFirstRowEveryHalfPeriod) {
  // Anchor 1 20 pixels right and 30 up: period 80, amplitude 30.
  auto sine = Placed(kKindSine, {203, 120}, {223, 90});
  Image image;
  sine->RecalcAndDraw(image.dc(), false);
  for (int x : {83, 123, 163, 203, 243, 283, 323, 363, 403, 443}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(InkNear(image, x, 120, 1));
  }
  // The curve's own pi (3.14159) leaves sin just under 1 at the quarter period, and the row is
  // truncated: the crest is drawn one row inside anchor 1's row.
  EXPECT_TRUE(InkNear(image, 223, 91, 0));
  EXPECT_TRUE(InkNear(image, 263, 149, 0));   // trough half a period later
  int highest = kBottom, lowest = kTop;
  for (const auto& [x, y] : image.Ink()) {
    highest = std::min(highest, y);
    lowest = std::max(lowest, y);
  }
  EXPECT_EQ(highest, 91);
  EXPECT_EQ(lowest, 149);
}

TEST_F(LineKindsTest, DegenerateArcsDrawARunOrNothing) {
  // Anchor 1 left of anchor 0 on the same row: a flat run along the row.
  auto flat = AtPixels(kKindArc, {203, 100}, {143, 100});
  Image image;
  flat->Draw(image.dc(), false);
  EXPECT_TRUE(image.Inked(120, 100));
  EXPECT_TRUE(image.Inked(200, 100));
  EXPECT_FALSE(image.Inked(150, 99));
  // Anchor 1 straight above anchor 0: nothing.
  auto upright = AtPixels(kKindArc, {203, 100}, {203, 50});
  Image empty;
  upright->Draw(empty.dc(), false);
  EXPECT_TRUE(empty.Ink().empty());
  // An arc whose anchor lies far left of the pane costs no more than the pane is wide.
  auto far = AtPixels(kKindArc, {-900000, 100}, {900000, 200});
  Image farImage;
  far->Draw(farImage.dc(), false);
  for (const auto& [x, y] : farImage.Ink()) EXPECT_GE(x, kLeft);
}

TEST_F(LineKindsTest, AFibonacciCycleNearTheRightEdgeShowsTheLinesThatFit) {
  auto fib = Placed(kKindFibonacciCycle, {343, 100});   // column 14
  Image image;
  TextLog log;
  fib->RecalcAndDraw(image.dc(), false);
  std::vector<std::string> labels;
  for (const auto& e : log.entries) labels.push_back(e.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "1", "2", "3", "5"}));
  EXPECT_EQ(log.entries[4].x, Centre(19) + 2);
  EXPECT_EQ(log.entries[4].y, kTop);
  // A column outside the visible bars draws nothing.
  host_.visibleCount = 10;
  auto hidden = Placed(kKindFibonacciCycle, {343, 100});
  hidden->anchors[0].time = Day(15);
  Image none;
  hidden->RecalcAndDraw(none.dc(), false);
  EXPECT_TRUE(none.Ink().empty());
}

TEST_F(LineKindsTest, CycleLinesRepeatTheIntervalEitherWay) {
  struct Case {
    const char* what;
    int column0, column1;
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"both anchors on one bar", 5, 5, {5}},
      {"to the right", 4, 9, {4, 9, 14, 19}},
      {"to the left", 12, 8, {12, 8, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = Placed(kKindCycleLines, {Centre(c.column0), 100}, {Centre(c.column1), 100});
    Image image;
    line->RecalcAndDraw(image.dc(), false);
    std::set<int> columns;
    for (const auto& [x, y] : image.Ink()) columns.insert(x);
    std::set<int> expected;
    for (int col : c.columns) expected.insert(Centre(col));
    EXPECT_EQ(columns, expected);
    EXPECT_TRUE(image.Inked(Centre(c.column0), kTop + 1));   // the first line is solid
  }
}

// ---- Regression -------------------------------------------------------------------------------

TEST_F(LineKindsTest, TheRegressionLineFitsTheClosesAndSkipsPositionsWithoutABar) {
  // Closes rise 0.5 per bar, 10 pixels per bar: position 10 has no bar, and a missing bar
  // counted as the pane's floor would bend the line; skipped, the fit stays exact.
  auto zone = Placed(kKindRegressionZone, {63, 200}, {383, 60});
  Image image;
  zone->RecalcAndDraw(image.dc(), false);
  EXPECT_EQ(zone->derived[5].x, Centre(16));
  EXPECT_EQ(zone->derived[5].y, kBottom - 160);
  // The start lies on the bottom row and moves up one row along the line (slope -1/2).
  EXPECT_EQ(zone->derived[4].x, 65);
  EXPECT_EQ(zone->derived[4].y, kBottom - 1);
  // The anchors take the line's rows.
  EXPECT_EQ(zone->anchors[0].y, kBottom - 1);
  EXPECT_EQ(zone->anchors[1].y, kBottom - 160);
  // Parallels through the highest high (position 16, +4 pixels) and the lowest low (position 1).
  EXPECT_EQ(zone->derived[0].y, kBottom - 4);
  EXPECT_EQ(zone->derived[1].y, kBottom - 164);
  EXPECT_EQ(zone->derived[3].y, kBottom - 156);
  auto channel = Placed(kKindRegressionChannel, {63, 200}, {383, 60});
  channel->RecalcAndDraw(image.dc(), false);
  EXPECT_EQ(channel->derived[7].x, kRight);
  EXPECT_EQ(channel->derived[7].y, 26);
  EXPECT_EQ(channel->derived[6].y, 22);
}

TEST_F(LineKindsTest, RegressionEdgeCases) {
  // Equal closes: a horizontal line.
  for (ChartBar& bar : bars_) bar.close = 1500;
  auto flat = Placed(kKindRegressionZone, {63, 200}, {383, 60});
  Image image;
  flat->RecalcAndDraw(image.dc(), false);
  EXPECT_EQ(flat->derived[4].y, 120);
  EXPECT_EQ(flat->derived[5].y, 120);
  // Anchors one bar apart: one bar in the sums, nothing computed or drawn.
  auto pair = Placed(kKindRegressionZone, {63, 200}, {83, 60});
  Image pairImage;
  pair->RecalcAndDraw(pairImage.dc(), false);
  EXPECT_EQ(pair->derived[4].state, kPointNotSet);
  EXPECT_TRUE(pairImage.Ink().empty());
  // Anchor 1 not right of anchor 0: nothing.
  auto reversed = Placed(kKindRegressionChannel, {383, 200}, {63, 60});
  reversed->RecalcAndDraw(pairImage.dc(), false);
  EXPECT_TRUE(pairImage.Ink().empty());
  // Anchor 0 far before the axis and anchor 1 past it: the positions are cut to the axis.
  auto wide = AtPixels(kKindRegressionZone, {-5000, 200}, {5000, 60});
  EXPECT_EQ(wide->derived[4].state, kPointSet);
  Image wideImage;
  wide->Draw(wideImage.dc(), false);
  // No bars at all between the anchors: nothing.
  bars_.clear();
  host_.barCount = 0;
  host_.bars = nullptr;
  auto bare = AtPixels(kKindRegressionZone, {63, 200}, {383, 60});
  EXPECT_EQ(bare->derived[4].state, kPointNotSet);
  // No axis: nothing, and no drawing.
  host_.timeCount = 0;
  auto empty = AtPixels(kKindRegressionChannel, {63, 200}, {383, 60});
  Image emptyImage;
  empty->RecalcAndDraw(emptyImage.dc(), true);
  EXPECT_TRUE(emptyImage.Ink().empty());
}

// ---- Extreme positions ------------------------------------------------------------------------

TEST_F(LineKindsTest, ExtremePricesSaturateInEveryKind) {
  const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 29};
  const float prices[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), 3.4e38f};
  for (int kind : kinds) {
    for (float price : prices) {
      SCOPED_TRACE(testing::Message() << kind << " " << price);
      auto line = Placed(kind, {63, 200}, {143, 120});
      line->anchors[0].price = price;
      Image image;
      line->RecalcAndDraw(image.dc(), true);
      line->RecalcAndDraw(image.dc(), true);
      for (int i = 0; i < line->anchorCount; ++i) {
        EXPECT_LE(std::abs(line->anchors[i].y), kPixelLimit);
      }
      for (int i = 0; i < line->derivedCount; ++i) {
        EXPECT_LE(std::abs(line->derived[i].x), kPixelLimit);
        EXPECT_LE(std::abs(line->derived[i].y), kPixelLimit);
      }
      EXPECT_LE(line->HitTest({100, 100}), kHitBody);
    }
  }
}

}  // namespace
}  // namespace linetest
