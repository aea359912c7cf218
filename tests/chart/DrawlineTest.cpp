// The drawn-figure base: mapping and snapping, pane bounds, colours, handles, the factory, the
// chart view helpers, hit tests and the placing and editing protocol.
#include "LineFixture.h"

#include "core/GuardedAlloc.h"
#include "shell/ModalDialog.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace linetest {
namespace {

class DrawlineTest : public LineChart {};

TEST_F(DrawlineTest, TimeAndPriceMapToBarCentresAndPriceRows) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    PackedTime time;
    float price;
    double minPrice, maxPrice;
    int first;
    int x, y;
  };
  const Case cases[] = {
      {"a bar's own time maps to its centre", Day(3), 15.0f, 10, 20, 0, 123, 120},
      {"a time between two bars maps to the earlier", MakePackedTime(2024, 3, 4, 10, 30), 15.0f, 10, 20, 0, 123, 120},
      {"a time before the first bar is one step left of it", MakePackedTime(2024, 2, 20), 10.0f, 10, 20, 0, 43, 220},
      {"a time after the last bar maps to the last", MakePackedTime(2024, 5, 1), 20.0f, 10, 20, 0, 443, 20},
      {"the price row rounds", Day(0), 12.34f, 10, 20, 0, 63, 173},
      {"a scrolled chart shifts the column", Day(5), 15.0f, 10, 20, 5, 63, 120},
      {"an empty price range puts every price in the middle", Day(0), 99.0f, 15, 15, 0, 63, 120},
      {"a huge price saturates", Day(0), 1e30f, 10, 20, 0, 63, -kPixelLimit},
      {"a huge negative price saturates", Day(0), -1e30f, 10, 20, 0, 63, kPixelLimit},
      {"an infinite price saturates", Day(0), inf, 10, 20, 0, 63, -kPixelLimit},
      {"a NaN price goes off the pane", Day(0), nan, 10, 20, 0, 63, kPixelLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.panes[0].minPrice = c.minPrice;
    host_.panes[0].maxPrice = c.maxPrice;
    host_.firstVisible = c.first;
    LinePoint p{0, 0, c.time, c.price, kPointSet};
    EXPECT_TRUE(TimePriceToPixel(p, Context()));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  host_.timeCount = 0;
  LinePoint p{5, 5, Day(0), 15.0f, kPointSet};
  EXPECT_FALSE(TimePriceToPixel(p, Context()));
  EXPECT_EQ(p.x, -1);
  EXPECT_EQ(p.y, -1);
}

TEST_F(DrawlineTest, PixelsMapToTheBarUnderThemAndThePriceOfTheRow) {
  struct Case {
    const char* what;
    int x, y;
    bool clamp;
    double minPrice, maxPrice;
    int visible;
    bool ok;
    PackedTime time;
    float price;
  };
  const Case cases[] = {
      {"inside the pane", 123, 120, false, 10, 20, kPositions, true, Day(3), 15.0f},
      {"the price of a row between two price steps", 63, 173, false, 10, 20, kPositions, true, Day(0), 12.35f},
      {"right of the last visible bar, clamped", 460, 220, true, 10, 20, kPositions, true, Day(19), 10.0f},
      {"right of the last visible bar, not clamped", 460, 220, false, 10, 20, kPositions, false, 0, 0.0f},
      {"a narrower visible range clamps to its last bar", 300, 20, true, 10, 20, 10, true, Day(9), 20.0f},
      {"left of the pane, clamped", 20, 120, true, 10, 20, kPositions, true, Day(0), 15.0f},
      {"left of the pane, not clamped", 20, 120, false, 10, 20, kPositions, false, 0, 0.0f},
      {"an empty price range gives its only price", 63, 50, false, 15, 15, kPositions, true, Day(0), 15.0f},
      {"an inverted price range gives the low end", 63, 50, false, 20, 10, kPositions, true, Day(0), 20.0f},
      {"a visible range past the axis end takes the last position", 503, 120, false, 10, 20, 25, true, Day(19), 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.panes[0].minPrice = c.minPrice;
    host_.panes[0].maxPrice = c.maxPrice;
    host_.visibleCount = c.visible;
    LinePoint p{c.x, c.y, 0, 0.0f, kPointSet};
    ASSERT_EQ(PixelToTimePrice(p, Context(), c.clamp), c.ok);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    if (!c.ok) continue;
    EXPECT_EQ(p.time, c.time);
    EXPECT_NEAR(p.price, c.price, 1e-4);
  }
  host_.timeCount = 0;
  LinePoint p{123, 120, 0, 0.0f, kPointSet};
  EXPECT_FALSE(PixelToTimePrice(p, Context(), true));
}

TEST_F(DrawlineTest, SnappingKeepsTheDirectionFromTheOtherAnchor) {
  const LinePoint other{63, 200, Day(0), 11.0f, kPointSet};
  struct Case {
    const char* what;
    int x, y;
    PackedTime time;
    float price;
  };
  const Case cases[] = {
      // The line from (63, 200) through (130, 100) crosses the centre 143 of bar 4 at row 80.597.
      {"a slanted line", 130, 100, Day(4), 10.0f + (220.0f - 80.597f) / 20.0f},
      // In the other anchor's column the line has no slope: the pointer's row is kept.
      {"a vertical line", 63, 100, Day(0), 16.0f},
      {"right of the visible bars", 470, 200, Day(19), 11.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePoint p{c.x, c.y, 0, 0.0f, kPointSet};
    ASSERT_TRUE(SnapToBarOnLine(p, Context(), other));
    EXPECT_EQ(p.time, c.time);
    EXPECT_NEAR(p.price, c.price, 1e-3);
    EXPECT_TRUE(std::isfinite(p.price));
  }
  host_.timeCount = 0;
  LinePoint p{130, 100, 0, 0.0f, kPointSet};
  EXPECT_FALSE(SnapToBarOnLine(p, Context(), other));
}

TEST_F(DrawlineTest, ClampToPaneStopsAtTheLastVisibleBarCentre) {
  auto line = Make(kKindHorizontal);
  struct Case {
    int x, y;
    bool outside;
    int clampedX, clampedY;
  };
  const Case cases[] = {
      {100, 100, false, 100, 100}, {443, 220, false, 443, 220}, {444, 100, true, 443, 100},
      {49, 100, true, 50, 100},    {100, 221, true, 100, 220},  {100, 19, true, 100, 20},
      {500, 300, true, 443, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    LinePoint p{c.x, c.y, 0, 0.0f, kPointSet};
    EXPECT_EQ(line->ClampToPane(p, false), c.outside);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(line->IsOutsidePlot(p, true), c.outside);
    EXPECT_EQ(p.x, c.clampedX);
    EXPECT_EQ(p.y, c.clampedY);
  }
}

TEST_F(DrawlineTest, AColourCloseToTheBackgroundIsReplacedByBlackOrWhite) {
  struct Case {
    COLORREF background, colour, shown;
  };
  const Case cases[] = {
      {kBackground, kRed, kRed},
      {kBackground, RGB(240, 240, 240), RGB(0, 0, 0)},   // on a light background: black
      {RGB(16, 16, 16), RGB(0, 0, 0), RGB(255, 255, 255)},   // on a dark one: white
      {RGB(16, 16, 16), RGB(0, 200, 0), RGB(0, 200, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.background << " " << c.colour);
    ColorTable[0] = c.background;
    auto line = Make(kKindHorizontal);
    line->color = c.colour;
    EXPECT_EQ(line->ContrastColor(false), c.shown);
    EXPECT_EQ(line->ContrastColor(true), c.shown ^ c.background);
  }
}

TEST_F(DrawlineTest, ConstructionGivesTheDefaults) {
  auto line = std::unique_ptr<TLine>(CreateDrawLine(kKindStraightLine));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->color, kRed);   // COLOR35 xor COLOR01
  EXPECT_STREQ(line->fontFace, "Tahoma");
  EXPECT_EQ(line->fontHeight, 15);
  EXPECT_EQ(line->fontStyle, 0u);
  EXPECT_EQ(line->state, kLineBeingPlaced);
  EXPECT_EQ(line->showHandles, 0);
  EXPECT_EQ(line->text[0], '\0');
  EXPECT_EQ(line->derived[2].x, -1);   // no companion figure
}

TEST_F(DrawlineTest, TheFactoryMakesEveryKindAndNothingElse) {
  struct Case {
    int kind, anchors, derived;
  };
  const Case kinds[] = {{1, 2, 3},   {2, 2, 3},   {3, 2, 6},   {4, 2, 0},   {5, 2, 14},  {6, 2, 10}, {7, 2, 0},
                        {8, 2, 4},   {9, 2, 18},  {10, 1, 0},  {11, 2, 0},  {12, 2, 6},  {13, 2, 6}, {14, 2, 9},
                        {15, 1, 0},  {16, 1, 0},  {17, 1, 0},  {20, 1, 0},  {21, 1, 0},  {22, 1, 0}, {23, 1, 0},
                        {24, 1, 0},  {25, 1, 0},  {26, 1, 0},  {27, 1, 0},  {29, 2, 22}};
  for (const Case& c : kinds) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<TLine> line(CreateDrawLine(c.kind));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->kind, c.kind);
    EXPECT_EQ(line->anchorCount, c.anchors);
    EXPECT_EQ(line->derivedCount, c.derived);
    EXPECT_EQ(line->derived == nullptr, c.derived == 0);
    EXPECT_NE(LineKindName(c.kind), nullptr);
  }
  for (int code : {0, 18, 19, 28, 30, 65535, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(CreateDrawLine(code), nullptr);
    EXPECT_EQ(LineKindName(code), nullptr);
  }
  EXPECT_STREQ(LineKindName(kKindGolden), "黄金分割线");
  // Out of memory: no figure, and no half-made one (the leak checker sees the anchors).
  {
    ScopedGuardedAllocLimit noMemory(0);
    EXPECT_EQ(CreateDrawLine(kKindHorizontal), nullptr);
  }
  {
    ScopedGuardedAllocLimit anchorsOnly(40);   // two anchors fit, 14 golden levels do not
    EXPECT_EQ(CreateDrawLine(kKindGolden), nullptr);
    std::unique_ptr<TLine> fits(CreateDrawLine(kKindSine));
    EXPECT_NE(fits, nullptr);
  }
}

TEST_F(DrawlineTest, HandleSquaresDrawOnlyTheSidesInsideTheClip) {
  Image image;
  auto line = Make(kKindHorizontal);
  const RECT pane{kLeft, kTop, kRight, kBottom};
  line->DrawHandle(LinePoint{100, 100, 0, 0.0f, kPointSet}, image.dc(), pane);
  line->DrawHandleAt(LinePoint{kLeft, 150, 0, 0.0f, kPointSet}, image.dc(), pane);
  line->DrawHandleAt(LinePoint{kLeft - 4, 200, 0, 0.0f, kPointSet}, image.dc(), pane);   // wholly outside
  EXPECT_EQ(image.Picture(96, 96, 105, 105), (std::vector<std::string>{
                                                 ".........",
                                                 ".#######.",
                                                 ".#.....#.",
                                                 ".#.....#.",
                                                 ".#.....#.",
                                                 ".#.....#.",
                                                 ".#.....#.",
                                                 ".#######.",
                                                 ".........",
                                             }));
  // On the pane's left border the left side is not drawn; the others stop at the border.
  EXPECT_EQ(image.Picture(kLeft - 4, 146, kLeft + 6, 155), (std::vector<std::string>{
                                                               "..........",
                                                               "....####..",
                                                               ".......#..",
                                                               ".......#..",
                                                               ".......#..",
                                                               ".......#..",
                                                               ".......#..",
                                                               "....####..",
                                                               "..........",
                                                           }));
  EXPECT_EQ(image.Picture(kLeft - 8, 196, kLeft, 205), std::vector<std::string>(9, "........"));
  EXPECT_EQ(image.At(100, 97), kRed);
}

// ---- The chart view -------------------------------------------------------------------------

TEST_F(DrawlineTest, ThePlotRectangleLeavesOutTheTitleStripAndThePriceAxis) {
  struct Case {
    std::uint32_t property;
    RECT plot;
  };
  const Case cases[] = {
      {0, {kLeft, kTop, kRight, kBottom}},
      {kPropertyPriceAxisRight, {kLeft - 30, kTop, kRight - 30, kBottom}},
      {kPropertyPriceAxisHidden, {kLeft - 30, kTop, kRight, kBottom}},
      {kPropertyPriceAxisHidden | kPropertyPriceAxisRight, {kLeft - 30, kTop, kRight, kBottom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    host_.property = c.property;
    const RECT r = LinePlotRect(host_, 0);
    EXPECT_EQ(r.left, c.plot.left);
    EXPECT_EQ(r.top, c.plot.top);
    EXPECT_EQ(r.right, c.plot.right);
    EXPECT_EQ(r.bottom, c.plot.bottom);
  }
  const RECT none = LinePlotRect(host_, 1);
  EXPECT_EQ(none.right - none.left, 0);
  CLineContext context{};
  EXPECT_FALSE(FillLineContext(host_, 1, &context));
  EXPECT_FALSE(FillLineContext(host_, -1, &context));
}

TEST_F(DrawlineTest, AHundredAndTwentyNinthFigureIsNeverMade) {
  for (int i = 0; i < kMaxDrawnLines; ++i) {
    host_.lineUnderConstruction = host_.lineCount;
    ASSERT_NE(StartDrawnLine(host_, kKindHorizontal, 0), nullptr) << i;
  }
  EXPECT_EQ(host_.lineCount, kMaxDrawnLines);
  host_.lineUnderConstruction = host_.lineCount;
  EXPECT_EQ(StartDrawnLine(host_, kKindHorizontal, 0), nullptr);
  EXPECT_EQ(host_.lineCount, kMaxDrawnLines);
  TLine* spare = CreateDrawLine(kKindVertical);
  EXPECT_FALSE(AppendDrawnLine(host_, spare));
  delete spare;
  // Deleting one frees a slot at the end; the later figures move forward.
  TLine* third = host_.lines[3];
  DeleteDrawnLine(host_, 2);
  EXPECT_EQ(host_.lines[2], third);
  EXPECT_EQ(host_.lineCount, kMaxDrawnLines - 1);
  EXPECT_EQ(host_.lineUnderConstruction, kMaxDrawnLines - 1);
  EXPECT_EQ(host_.lines[kMaxDrawnLines - 1], nullptr);
  EXPECT_NE(StartDrawnLine(host_, kKindHorizontal, 0), nullptr);
  DeleteDrawnLine(host_, kMaxDrawnLines);   // out of range: nothing
  EXPECT_EQ(host_.lineCount, kMaxDrawnLines);
}

TEST_F(DrawlineTest, StartingAFigureFillsItsContextAndRefusesWhatIsNoFigure) {
  EXPECT_EQ(StartDrawnLine(host_, 18, 0), nullptr);
  EXPECT_EQ(StartDrawnLine(host_, kKindHorizontal, 1), nullptr);
  EXPECT_EQ(host_.lineCount, 0);
  TLine* line = StartDrawnLine(host_, kKindSegment, 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->context.left, kLeft);
  EXPECT_EQ(line->context.timeCount, static_cast<std::uint32_t>(kPositions));
  // A further press of the same placing finds the same figure.
  EXPECT_EQ(StartDrawnLine(host_, kKindSegment, 0), line);
  EXPECT_EQ(host_.lineCount, 1);
}

TEST_F(DrawlineTest, PaintingRecomputesPlacedFiguresFromTimesAndPrices) {
  Image image;
  TLine* line = CreateDrawLine(kKindHorizontal);
  line->color = kRed;
  line->context.pane = 0;
  line->state = kLinePlaced;
  line->anchors[0] = LinePoint{-5, -5, Day(4), 16.0f, kPointSet};
  ASSERT_TRUE(AppendDrawnLine(host_, line));
  PaintDrawnLines(host_, image.dc());
  EXPECT_EQ(line->anchors[0].x, Centre(4));
  EXPECT_EQ(line->anchors[0].y, 100);
  EXPECT_EQ(image.At(kLeft, 100), kRed);
  EXPECT_EQ(image.At(kRight - 1, 100), kRed);
  PaintDrawnLines(host_, image.dc());   // the XOR drawing removes itself
  EXPECT_EQ(image.Ink().size(), 0u);
}

// ---- Hit tests -------------------------------------------------------------------------------

TEST_F(DrawlineTest, HitTestsFindAnchorsBeforeBodiesPerKind) {
  struct Case {
    const char* what;
    int kind;
    POINT a, b;
    POINT probe;
    int result;
  };
  const Case cases[] = {
      {"a line's anchor", kKindStraightLine, {63, 200}, {143, 120}, {65, 198}, 0},
      {"a line's second anchor", kKindStraightLine, {63, 200}, {143, 120}, {143, 122}, 1},
      {"a line beyond its anchors", kKindStraightLine, {63, 200}, {143, 120}, {200, 63}, kHitBody},
      {"beside a line", kKindStraightLine, {63, 200}, {143, 120}, {200, 100}, kHitNone},
      {"a segment beyond its ends", kKindSegment, {63, 200}, {143, 120}, {200, 63}, kHitNone},
      {"a segment between its ends", kKindSegment, {63, 200}, {143, 120}, {100, 163}, kHitBody},
      {"a parallel", kKindParallel, {103, 150}, {183, 110}, {183, 151}, kHitBody},
      {"a sine's crest", kKindSine, {203, 120}, {223, 90}, {213, 99}, kHitBody},
      {"beside a sine", kKindSine, {203, 120}, {223, 90}, {213, 110}, kHitNone},
      {"beyond a sine's amplitude", kKindSine, {203, 120}, {223, 90}, {300, 160}, kHitNone},
      {"a golden level", kKindGolden, {203, 200}, {303, 100}, {400, 150}, kHitBody},
      {"between golden levels", kKindGolden, {203, 200}, {303, 100}, {400, 180}, kHitNone},
      {"an arc", kKindArc, {103, 50}, {163, 110}, {133, 102}, kHitBody},
      {"inside an arc", kKindArc, {103, 50}, {163, 110}, {133, 80}, kHitNone},
      {"outside an arc's ellipse", kKindArc, {103, 50}, {163, 110}, {300, 80}, kHitNone},
      {"a rectangle's edge", kKindRectangle, {103, 50}, {203, 150}, {150, 50}, kHitBody},
      {"inside a rectangle", kKindRectangle, {103, 50}, {203, 150}, {150, 100}, kHitNone},
      {"a fan ray", kKindFan, {103, 150}, {203, 100}, {153, 125}, kHitBody},
      {"a reversed fan's body", kKindFan, {203, 100}, {103, 150}, {153, 125}, kHitNone},
      {"a reversed fan's anchor", kKindFan, {203, 100}, {103, 150}, {103, 150}, 1},
      {"a Fibonacci line", kKindFibonacciCycle, {103, 100}, {0, 0}, {163, 150}, kHitBody},
      {"between Fibonacci lines", kKindFibonacciCycle, {103, 100}, {0, 0}, {183, 150}, kHitNone},
      {"a cycle line", kKindCycleLines, {63, 100}, {123, 100}, {183, 150}, kHitBody},
      {"between cycle lines", kKindCycleLines, {63, 100}, {123, 100}, {203, 150}, kHitNone},
      {"a speed-resistance ray", kKindSpeedResistance, {103, 150}, {203, 90}, {153, 120}, kHitBody},
      {"a regression line", kKindRegressionZone, {63, 200}, {383, 60}, {223, 140}, kHitBody},
      {"a channel's extension", kKindRegressionChannel, {63, 200}, {383, 60}, {420, 42}, kHitBody},
      {"a horizontal line within 2 pixels", kKindHorizontal, {203, 100}, {0, 0}, {300, 102}, kHitBody},
      {"a horizontal line 3 pixels off", kKindHorizontal, {203, 100}, {0, 0}, {300, 103}, kHitNone},
      {"a horizontal line left of the pane", kKindHorizontal, {203, 100}, {0, 0}, {40, 100}, kHitNone},
      {"the vertical line within 2 pixels", kKindVertical, {203, 100}, {0, 0}, {205, 30}, kHitBody},
      {"the vertical line 3 pixels off", kKindVertical, {203, 100}, {0, 0}, {206, 30}, kHitNone},
      {"the vertical line at the pane's bottom", kKindVertical, {203, 100}, {0, 0}, {203, kBottom}, kHitBody},
      {"the vertical line below the pane", kKindVertical, {203, 100}, {0, 0}, {203, kBottom + 1}, kHitNone},
      {"a 45-degree ray up", kKindBisectorUp, {103, 200}, {0, 0}, {153, 150}, kHitBody},
      {"a 45-degree ray down", kKindBisectorDown, {103, 50}, {0, 0}, {153, 100}, kHitBody},
      {"an up arrow's box", kKindUpArrow, {203, 100}, {0, 0}, {199, 91}, 0},
      {"right of an up arrow's box", kKindUpArrow, {203, 100}, {0, 0}, {207, 100}, kHitNone},
      {"below an up arrow's box", kKindUpArrow, {203, 100}, {0, 0}, {203, 103}, kHitNone},
      {"a down arrow's box", kKindDownArrow, {203, 100}, {0, 0}, {203, 108}, 0},
      {"above a down arrow's box", kKindDownArrow, {203, 100}, {0, 0}, {203, 96}, kHitNone},
      {"kind 20's box", kKindDownRightArrow, {203, 100}, {0, 0}, {197, 94}, 0},
      {"kind 21's box", kKindDownLeftArrow, {203, 100}, {0, 0}, {208, 103}, 0},
      {"kind 22's box", kKindUpRightArrow, {203, 100}, {0, 0}, {197, 105}, 0},
      {"kind 23's box", kKindUpLeftArrow, {203, 100}, {0, 0}, {209, 105}, kHitNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = AtPixels(c.kind, c.a, c.b);
    EXPECT_EQ(line->HitTest(c.probe), c.result);
  }
}

TEST_F(DrawlineTest, TextIsHitInsideItsMeasuredBoxOnly) {
  auto line = AtPixels(kKindText, {203, 100});
  line->textSize = SIZE{40, 15};
  EXPECT_EQ(line->HitTest({203, 100}), 0);
  EXPECT_EQ(line->HitTest({242, 114}), 0);
  EXPECT_EQ(line->HitTest({243, 100}), kHitNone);
  EXPECT_EQ(line->HitTest({203, 115}), kHitNone);
  EXPECT_EQ(line->HitTest({202, 100}), kHitNone);
}

TEST_F(DrawlineTest, AFigureBeingPlacedIsNeverHitAndTheFirstFigureWins) {
  auto placing = AtPixels(kKindHorizontal, {203, 100});
  placing->state = kLineBeingPlaced;
  EXPECT_EQ(placing->HitTest({203, 100}), kHitNone);
  TLine* first = AtPixels(kKindHorizontal, {203, 100}).release();
  TLine* second = AtPixels(kKindVertical, {300, 100}).release();
  ASSERT_TRUE(AppendDrawnLine(host_, first));
  ASSERT_TRUE(AppendDrawnLine(host_, second));
  int part = -5;
  EXPECT_EQ(HitTestDrawnLines(host_, {300, 100}, &part), 0);
  EXPECT_EQ(part, kHitBody);
  EXPECT_EQ(HitTestDrawnLines(host_, {300, 60}, &part), 1);
  EXPECT_EQ(part, kHitBody);
  EXPECT_EQ(HitTestDrawnLines(host_, {100, 60}, nullptr), -1);
}

// ---- Placing and editing ---------------------------------------------------------------------

// The image a figure alone leaves once placed: its own drawing on a clean image.
std::set<std::pair<int, int>> AloneInk(TLine& line) {
  Image clean;
  line.Draw(clean.dc(), line.showHandles != 0);
  return clean.Ink();
}

TEST_F(DrawlineTest, AOnePointFigureIsCompleteAfterOnePress) {
  Image image;
  auto line = Make(kKindHorizontal);
  EXPECT_TRUE(line->MouseClick(130, 100, image.dc()));
  EXPECT_EQ(line->state, kLinePlaced);
  EXPECT_EQ(line->active, 0u);
  EXPECT_EQ(line->anchors[0].time, Day(4));
  EXPECT_FLOAT_EQ(line->anchors[0].price, 16.0f);
  EXPECT_EQ(line->anchors[0].x, Centre(4));   // moved to the bar's centre
  EXPECT_EQ(line->anchors[0].y, 100);
  EXPECT_EQ(line->anchors[0].state, kPointSet);
  EXPECT_EQ(image.At(kLeft, 100), kRed);
  EXPECT_EQ(image.Ink(), AloneInk(*line));
}

TEST_F(DrawlineTest, PressesOutsideTheVisibleBarsTakeTheNearestVisibleBar) {
  host_.visibleCount = 10;
  auto right = Make(kKindHorizontal);
  Image image;
  right->MouseClick(300, 100, image.dc());
  EXPECT_EQ(right->anchors[0].time, Day(9));
  auto left = Make(kKindHorizontal);
  left->MouseClick(10, 100, image.dc());
  EXPECT_EQ(left->anchors[0].time, Day(0));
}

TEST_F(DrawlineTest, ATwoPointFigureFollowsThePointerAndIsCompleteAfterTwoPresses) {
  Image image;
  auto line = Make(kKindSegment);
  EXPECT_TRUE(line->Click(63, 200, image.dc()));
  EXPECT_EQ(line->state, kLineBeingPlaced);
  EXPECT_EQ(line->active, 1u);
  line->DragTo(100, 150, image.dc());
  EXPECT_EQ(line->anchors[1].state, kPointDragged);
  EXPECT_FALSE(image.Ink().empty());   // the rubber segment
  line->DragTo(143, 120, image.dc());
  EXPECT_TRUE(line->Click(143, 120, image.dc()));
  EXPECT_EQ(line->state, kLinePlaced);
  EXPECT_EQ(line->anchors[1].time, Day(4));
  EXPECT_EQ(line->derived[0].x, 63);
  EXPECT_EQ(line->derived[1].x, 143);
  // Only the finished segment is left: every rubber segment was removed by XOR.
  EXPECT_EQ(image.Ink(), AloneInk(*line));
}

TEST_F(DrawlineTest, TwoPressesWithoutAMoveLeaveNoStrayLine) {
  Image image;
  auto line = Make(kKindSegment);
  line->MouseClick(63, 200, image.dc());
  line->MouseClick(143, 120, image.dc());
  ASSERT_EQ(line->state, kLinePlaced);
  // The second anchor had no position before its press: nothing may have run to the corner.
  EXPECT_FALSE(image.Inked(0, 0));
  EXPECT_EQ(image.Ink(), AloneInk(*line));
}

TEST_F(DrawlineTest, TheGoldenLevelsRunFromTheSecondPressTowardsTheFirst) {
  Image image;
  auto line = Make(kKindGolden);
  line->MouseClick(100, 100, image.dc());
  line->MouseDrag(200, 200, image.dc());
  line->MouseClick(200, 200, image.dc());
  ASSERT_EQ(line->state, kLinePlaced);
  EXPECT_EQ(line->anchors[0].x, Centre(7));
  EXPECT_EQ(line->anchors[0].y, 200);
  EXPECT_EQ(line->anchors[1].x, Centre(2));
  EXPECT_EQ(line->anchors[1].y, 100);
  EXPECT_EQ(line->derived[0].y, 200);    // ratio 0 at the second press
  EXPECT_EQ(line->derived[2].y, 100);    // ratio 1 at the first
  EXPECT_EQ(line->derived[10].y, 38);    // 1.618: 200 - 161.8, truncated
}

bool ScriptedTextDialog(TLine* line, void* context) {
  const char* answer = static_cast<const char*>(context);
  EXPECT_TRUE(ModalDialogOpen());
  if (answer == nullptr) return false;
  std::strcpy(line->text, answer);
  line->fontStyle = kFontBold;
  return true;
}

TEST_F(DrawlineTest, ATextFigureNeedsItsDialogConfirmedWithText) {
  struct Case {
    const char* what;
    bool installed;
    const char* answer;
    bool kept;
  };
  const Case cases[] = {
      {"cancelled", true, nullptr, false},
      {"confirmed empty", true, "", false},
      {"no dialog at all", false, nullptr, false},
      {"confirmed", true, "支撑位", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTextLineDialog(c.installed ? &ScriptedTextDialog : nullptr, const_cast<char*>(c.answer));
    Image image;
    auto line = Make(kKindText);
    EXPECT_EQ(line->MouseClick(103, 100, image.dc()), c.kept);
    EXPECT_FALSE(ModalDialogOpen());
    if (!c.kept) continue;
    EXPECT_EQ(line->state, kLinePlaced);
    EXPECT_STREQ(line->text, "支撑位");
    EXPECT_GT(line->textSize.cx, 0);
    EXPECT_FALSE(image.Ink().empty());
  }
}

TEST_F(DrawlineTest, AWholeFigureDraggedMovesByThePointerAndLeavesOnlyItself) {
  Image image;
  auto line = Placed(kKindSegment, {63, 200}, {143, 120});
  line->RecalcAndDraw(image.dc(), false);
  line->active = static_cast<std::uint32_t>(line->HitTest({100, 163}));
  ASSERT_EQ(line->active, static_cast<std::uint32_t>(kHitBody));
  line->MouseClick(100, 163, image.dc());
  EXPECT_EQ(line->state, kLinePickedUp);
  EXPECT_EQ(line->dragMode, kDragWhole);
  line->MouseDrag(110, 173, image.dc());
  line->MouseDrag(120, 183, image.dc());
  line->MouseClick(120, 183, image.dc());
  EXPECT_EQ(line->state, kLinePlaced);
  EXPECT_EQ(line->dragMode, kDragNone);
  EXPECT_EQ(line->active, 0u);
  // One bar to the right, one price unit down.
  EXPECT_EQ(line->anchors[0].time, Day(1));
  EXPECT_EQ(line->anchors[1].time, Day(5));
  EXPECT_NEAR(line->anchors[0].price, 10.0f, 1e-4);
  EXPECT_NEAR(line->anchors[1].price, 14.0f, 1e-4);
  EXPECT_EQ(image.Ink(), AloneInk(*line));
}

TEST_F(DrawlineTest, ADraggedEndOfALineSnapsToABarAlongTheLine) {
  Image image;
  auto line = Placed(kKindStraightLine, {63, 200}, {143, 120});
  line->RecalcAndDraw(image.dc(), false);
  line->active = static_cast<std::uint32_t>(line->HitTest({143, 120}));
  ASSERT_EQ(line->active, 1u);
  line->MouseClick(143, 120, image.dc());
  EXPECT_EQ(line->dragMode, kDragAnchor);
  EXPECT_EQ(line->anchors[1].state, kPointDragged);
  line->MouseDrag(250, 150, image.dc());
  line->MouseClick(250, 150, image.dc());
  // Column 10 (centre 263); the line from (63, 200) through (250, 150) is at 146.52 there.
  EXPECT_EQ(line->anchors[1].time, Day(10));
  EXPECT_NEAR(line->anchors[1].price, 10.0 + (220.0 - (200.0 - 50.0 / 187.0 * 200.0)) / 20.0, 1e-3);
  EXPECT_EQ(line->anchors[1].x, Centre(10));
  EXPECT_EQ(image.Ink(), AloneInk(*line));
}

TEST_F(DrawlineTest, AMarkerDraggedByItsBoxMovesAsAWhole) {
  Image image;
  auto line = Placed(kKindUpArrow, {103, 100});
  line->RecalcAndDraw(image.dc(), false);
  line->active = static_cast<std::uint32_t>(line->HitTest({101, 95}));
  ASSERT_EQ(line->active, 0u);
  line->MouseClick(101, 95, image.dc());
  line->DragBy(141, 75);   // the chart moves markers itself
  line->MouseClick(141, 75, image.dc());
  EXPECT_EQ(line->anchors[0].time, Day(4));
  EXPECT_EQ(line->anchors[0].y, 80);
}

TEST_F(DrawlineTest, WithoutBarsPressesPlaceNothing) {
  host_.timeCount = 0;
  Image image;
  auto line = Make(kKindSegment);
  EXPECT_TRUE(line->MouseClick(63, 200, image.dc()));
  EXPECT_EQ(line->state, kLineBeingPlaced);
  EXPECT_EQ(line->active, 0u);
  line->RecalcAndDraw(image.dc(), true);
  EXPECT_TRUE(image.Ink().empty());
}

TEST_F(DrawlineTest, RefreshingTheActivePointFollowsTheState) {
  auto placing = Make(kKindSegment);
  Image image;
  placing->MouseClick(63, 200, image.dc());
  placing->MouseDrag(100, 150, image.dc());
  EXPECT_TRUE(placing->RefreshActivePoint());
  EXPECT_EQ(placing->anchors[1].state, kPointNotSet);
  auto editing = Placed(kKindSegment, {63, 200}, {143, 120});
  editing->state = kLineBeingEdited;
  editing->active = 1;
  editing->anchors[1].x = 7;
  EXPECT_TRUE(editing->RefreshActivePoint());
  EXPECT_EQ(editing->anchors[1].x, 143);
}

}  // namespace
}  // namespace linetest
