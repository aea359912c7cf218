// The K-line chart's geometry: chart and pane rectangles from the client, the side panel, the
// pane ratios and the price-axis band; the back buffer made and kept on resize; the pane ratios
// from dragged panes; the column arithmetic; the time axis merged from the chart's bars and its
// overlays' series.
#include "chart/KLineFixture.h"

#include "formula/DibBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using klinetest::PageRecord;
using zuvo::chart::TTechFormView;

using klinetest::kBandHidden;
using klinetest::kBandLeft;
using klinetest::kBandRight;
using klinetest::kLeftBand;
constexpr std::uint32_t kPanelLeft = 0x04;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string RectText(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

#define EXPECT_RECT(actual, ...)                                                  \
  do {                                                                            \
    const RECT expected_{__VA_ARGS__};                                            \
    EXPECT_TRUE(SameRect(actual, expected_)) << RectText(actual) << " is not " << RectText(expected_); \
  } while (0)

class KLineGeometry : public klinetest::KLineFixture {
 protected:
  // Daily bars on the given days of March 2024 (a file holds what it is given).
  static std::vector<ChartBar> BarsOnDays(std::initializer_list<int> days) {
    std::vector<ChartBar> bars;
    for (int day : days) bars.push_back(cachetest::Bar(MakePackedTime(2024, 3, day), 1000 + static_cast<std::uint32_t>(day)));
    return bars;
  }
  static std::vector<PackedTime> Days(std::initializer_list<int> days) {
    std::vector<PackedTime> times;
    for (int day : days) times.push_back(MakePackedTime(2024, 3, day));
    return times;
  }
};

// ---- Layout -------------------------------------------------------------------------------------

TEST_F(KLineGeometry, ChartPanesPlotsAndLabelStripsFollowTheClientThePanelAndTheBand) {
  struct Case {
    const char* name;
    int width, height;
    bool panel;
    std::uint32_t properties;
    // Expected with P the side panel's width (0 when not shown).
    int chartLeftP, chartRightMinusP;   // chart.left = P x chartLeftP; chart.right = width - P x chartRightMinusP
    RECT panes[3];                      // x from chart.left to chart.right; only the rows here
    int plotLeft, plotRight;            // offsets from chart.left and chart.right
    int stripLeft, stripRight;
  };
  const Case cases[] = {
      {"band left", 800, 500, false, kBandLeft, 0, 0, {{0, 18, 0, 297}, {0, 297, 0, 371}, {0, 371, 0, 484}}, kLeftBand, 0, 0, kLeftBand - 800},
      {"band right", 800, 500, false, kBandRight, 0, 0, {{0, 18, 0, 297}, {0, 297, 0, 371}, {0, 371, 0, 484}}, 0, -61, 739, 0},
      {"band hidden", 800, 500, false, kBandHidden, 0, 0, {{0, 18, 0, 297}, {0, 297, 0, 371}, {0, 371, 0, 484}}, 0, 0, 0, -800},
      {"panel at the right", 800, 500, true, kBandLeft, 0, 1, {{0, 18, 0, 297}, {0, 297, 0, 371}, {0, 371, 0, 484}}, kLeftBand, 0, 0, 0},
      {"panel at the left", 800, 500, true, kBandLeft | kPanelLeft, 1, 0, {{0, 18, 0, 297}, {0, 297, 0, 371}, {0, 371, 0, 484}}, kLeftBand, 0, 0, 0},
      // Lower than the two strips: the panes keep no height rather than turning upside down.
      {"30 high", 800, 30, false, kBandLeft, 0, 0, {{0, 18, 0, 18}, {0, 18, 0, 18}, {0, 18, 0, 18}}, kLeftBand, 0, 0, kLeftBand - 800},
      {"1x1", 1, 1, false, kBandLeft, 0, 0, {{0, 18, 0, 18}, {0, 18, 0, 18}, {0, 18, 0, 18}}, kLeftBand, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MVCDATA_12* data = PageRecord({"K", "VOL", "MACD"});   // default ratios 0.6, 0.16, 0.24
    data->sidePanelShown = c.panel ? 1 : 0;
    TTechFormView* view = MakeKLine(Sh(0), data, 8, 0, c.width, c.height, c.properties);
    ASSERT_EQ(view->paneCount, 3);
    const int panel = view->Panel1->Visible() ? view->Panel1->Width() : 0;
    if (c.panel) { ASSERT_GT(panel, 0) << "the side panel shows on a chart this wide"; }
    const RECT& chart = view->chartRect;
    EXPECT_RECT(chart, panel * c.chartLeftP, 0, c.width - panel * c.chartRightMinusP, c.height);
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE(p);
      EXPECT_RECT(view->paneRects[p], chart.left, c.panes[p].top, chart.right, c.panes[p].bottom);
    }
    EXPECT_RECT(view->paneRects[3], 0, 0, 0, 0);
    // The plot and the label strip of pane 0; a 1x1 chart has no room for its band.
    if (c.width > 1) {
      EXPECT_RECT(view->PlotRect(0), chart.left + c.plotLeft, 18, chart.right + c.plotRight, c.panes[0].bottom - 3);
      const RECT strip = view->LabelStrip(0);
      if (c.stripLeft > 0 || c.stripRight < 0)
        EXPECT_RECT(strip, chart.left + c.stripLeft, 18, chart.right + c.stripRight, c.panes[0].bottom - 3);
      else
        EXPECT_EQ(strip.right - strip.left, c.properties == kBandHidden ? 0 : kLeftBand);
    }
    EXPECT_RECT(view->PlotRect(3), 0, 0, 0, 0);
    // The data window in the band, under the title strip.
    ASSERT_NE(view->Panel2, nullptr);
    EXPECT_EQ(view->Panel2->Left(), (c.properties & kBandRight) != 0 ? chart.right - 61 + 1 : chart.left + 1);
    EXPECT_EQ(view->Panel2->Top(), 19);
    // The buffer covers the client from (0, 0) to the chart's bottom right, panel included.
    ASSERT_TRUE(view->HasBackBuffer());
    EXPECT_EQ(view->backBuffer->width, std::max<int>(chart.right, 1));
    EXPECT_EQ(view->backBuffer->height, std::max<int>(chart.bottom, 1));
  }
}

TEST_F(KLineGeometry, OnePaneSpansFromTheTitleStripToTheTimeStrip) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K"}), 8, 0, 640, 480, kBandLeft);
  EXPECT_RECT(view->chartRect, 0, 0, 640, 480);
  EXPECT_RECT(view->paneRects[0], 0, 18, 640, 464);
  EXPECT_RECT(view->paneRects[1], 0, 0, 0, 0);
}

TEST_F(KLineGeometry, PlotAreaBoundsAreInclusiveBelowAndExclusiveAbove) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, kBandRight);
  const struct {
    POINT point;
    bool inside;
  } cases[] = {{{0, 18}, true},    {{738, 483}, true},  {{739, 100}, false}, {{-1, 100}, false},
               {{100, 17}, false}, {{100, 484}, false}, {{400, 300}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(view->PointInPlotArea(c.point), c.inside);
  }
}

TEST_F(KLineGeometry, AResizeOfTheSameSizeRepaintsIntoTheSameBufferAndANewSizeMakesANewOne) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, kBandLeft);
  ASSERT_TRUE(view->HasBackBuffer());
  const HBITMAP first = view->backBuffer->bitmap;
  const RECT pane0 = view->paneRects[0];
  const int paints = view->paintCount;
  const int presents = view->presentCount;
  view->FormResize(view);
  EXPECT_EQ(view->backBuffer->bitmap, first) << "nothing moved: the buffer stays";
  EXPECT_TRUE(SameRect(view->paneRects[0], pane0));
  EXPECT_EQ(view->paintCount - paints, 1);
  EXPECT_EQ(view->presentCount - presents, 1);

  view->SetBounds(0, 0, 700, 400);
  view->FormResize(view);
  EXPECT_EQ(view->backBuffer->width, 700);
  EXPECT_EQ(view->backBuffer->height, 400);
  EXPECT_RECT(view->chartRect, 0, 0, 700, 400);
  EXPECT_EQ(view->paneRects[1].bottom, 384);
}

TEST_F(KLineGeometry, AMoveOfTheSidePanelToTheOtherSideMovesTheChart) {
  MVCDATA_12* data = PageRecord({"K"});
  data->sidePanelShown = 1;
  TTechFormView* view = MakeKLine(Sh(0), data, 8, 0, 800, 500, kBandLeft);
  const int panel = view->Panel1->Width();
  ASSERT_TRUE(view->Panel1->Visible());
  EXPECT_EQ(view->chartRect.left, 0);
  // Same chart width and height, other side: the width test alone would leave the chart behind
  // the panel.
  view->Panel1->SetAlign(alLeft);
  view->FormResize(view);
  EXPECT_RECT(view->chartRect, panel, 0, 800, 500);
  EXPECT_EQ(view->paneRects[0].left, panel);
  EXPECT_EQ(view->backBuffer->width, 800);
}

TEST_F(KLineGeometry, TheDataWindowFollowsTheBandToTheOtherSideOnAResizeOfTheSameSize) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K"}), 8, 0, 800, 500, kBandLeft);
  EXPECT_EQ(view->Panel2->Left(), 1);
  const HBITMAP buffer = view->backBuffer->bitmap;
  view->attr.propertyFlags = kBandRight;
  view->FormResize(view);
  EXPECT_EQ(view->Panel2->Left() + view->Panel2->Width(), 800) << "it ends at the chart's right edge";
  EXPECT_EQ(view->backBuffer->bitmap, buffer);
}

// ---- Pane ratios --------------------------------------------------------------------------------

TEST_F(KLineGeometry, PaneRatiosComeFromThePaneHeightsAndTheNextResizeAppliesThem) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K", "VOL", "MACD"}), 8, 0, 800, 500, kBandLeft);
  view->UpdatePaneRatios();
  EXPECT_DOUBLE_EQ(view->paneRatios[0], 279.0 / 466);
  EXPECT_DOUBLE_EQ(view->paneRatios[1], 74.0 / 466);
  EXPECT_DOUBLE_EQ(view->paneRatios[2], 113.0 / 466);

  // A dragged border, then a new height.
  view->paneRects[0].bottom = view->paneRects[1].top = 250;
  view->UpdatePaneRatios();
  EXPECT_DOUBLE_EQ(view->paneRatios[0], 232.0 / 466);
  view->SetBounds(0, 0, 800, 966);
  view->FormResize(view);
  EXPECT_EQ(view->paneRects[0].bottom, 18 + 464);   // trunc(932 x 232 / 466) = 464
  EXPECT_EQ(view->paneRects[2].bottom, 950);
}

TEST_F(KLineGeometry, PanesWithoutHeightLeaveTheRatiosAsTheyAre) {
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 20, kBandLeft);
  ASSERT_EQ(view->paneRects[0].bottom - view->paneRects[0].top, 0);
  view->UpdatePaneRatios();
  EXPECT_DOUBLE_EQ(view->paneRatios[0], 0.7);
  EXPECT_DOUBLE_EQ(view->paneRatios[1], 0.3);
}

// ---- Columns ------------------------------------------------------------------------------------

TEST_F(KLineGeometry, ColumnCentresAndTheColumnUnderAPixel) {
  WriteBars("day", "600000.day", klinetest::DailyBars(1000));
  struct Case {
    std::uint32_t properties;
    int zoom, first;
    int column, centre;   // ColumnCentre(column) = centre
    int x, columnAtX;     // ColumnAt(x) = columnAtX
  };
  const Case cases[] = {
      {kBandLeft, 16, 914, 914, 69, 135, 925},    // 66 + trunc(0 + 1 + 2.5); 914 + trunc(69 / 6)
      {kBandLeft, 16, 914, 915, 75, 66, 914},     // the first pixel of the plot
      {kBandLeft, 16, 914, 913, 64, 65, -1},      // trunc(-6 + 3.5) is -2, toward zero; left of the plot: no column
      {kBandRight, 16, 914, 914, 3, 5, 914},      // x0 = chart.left with the band at the right
      {kBandHidden, 28, 10, 12, 71, 55, 11},      // trunc(2 x 28 + 3 + 12.5); 10 + trunc(55 / 28)
      {kBandLeft, 0, 0, 3, 67, 67, 2},            // half a pixel a column: 66 + trunc(1.5 + 0.25)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.properties << " zoom " << c.zoom << " column " << c.column);
    TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K"}), 8, 0, 800, 500, c.properties);
    ASSERT_EQ(view->timeAxis.size(), 1000u);
    view->zoomLevel = c.zoom;
    view->firstVisible = c.first;
    EXPECT_EQ(view->ColumnCentre(c.column), c.centre);
    EXPECT_EQ(view->ColumnAt(c.x), c.columnAtX);
  }
}

TEST_F(KLineGeometry, AColumnIsValidOnlyWithinTheAxis) {
  WriteBars("day", "600000.day", klinetest::DailyBars(10));
  TTechFormView* view = MakeKLine(Sh(0), PageRecord({"K"}));
  for (const auto& [column, valid] : std::vector<std::pair<int, bool>>{{-1, false}, {0, true}, {9, true}, {10, false}}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(view->IsValidColumn(column), valid);
  }
}

// ---- Time axis ----------------------------------------------------------------------------------

TEST_F(KLineGeometry, TheAxisIsTheUnionOfTheBarsAndTheOverlaysButOnlyTheChartsOwnInArbitrage) {
  struct Case {
    const char* name;
    std::vector<ChartBar> own, overlay;
    bool arbitrage;
    std::vector<PackedTime> axis;
  };
  const Case cases[] = {
      {"merged", BarsOnDays({1, 3, 5}), BarsOnDays({2, 3, 6}), false, Days({1, 2, 3, 5, 6})},
      {"arbitrage", BarsOnDays({1, 3, 5}), BarsOnDays({2, 3, 6}), true, Days({1, 3, 5})},
      {"earlier and later", BarsOnDays({10, 11}), BarsOnDays({4, 20}), false, Days({4, 10, 11, 20})},
      {"no bars of its own", {}, BarsOnDays({7, 8}), false, Days({7, 8})},
      {"an empty overlay", BarsOnDays({7, 8}), {}, false, Days({7, 8})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBars("day", "600000.day", c.own);
    WriteBars("day", "600001.day", c.overlay);
    MVCDATA_12* data = PageRecord({"K"});
    data->overlays[0] = Sh(1);
    data->arbitrage = c.arbitrage ? 1 : 0;
    TTechFormView* view = MakeKLine(Sh(0), data);
    ASSERT_EQ(view->InArbitrage(), c.arbitrage);
    ASSERT_NE(view->overlayList, nullptr);
    ASSERT_GE(view->overlayList->series, 0);
    EXPECT_EQ(view->timeAxis, c.axis);
    // Built again from the same series: the same axis.
    EXPECT_TRUE(view->BuildTimeAxis());
    EXPECT_EQ(view->timeAxis, c.axis);
    Free(view);   // its series go with it, so the next case reads its own files
  }
}

// The axis as inserting each time at its lower bound when absent builds it.
std::vector<PackedTime> InsertedOneByOne(std::vector<PackedTime> axis, const std::vector<std::vector<PackedTime>>& series) {
  for (const auto& times : series) {
    for (PackedTime t : times) {
      const auto at = std::lower_bound(axis.begin(), axis.end(), t);
      if (at != axis.end() && *at == t) continue;
      axis.insert(at, t);
    }
  }
  return axis;
}

TEST(TechfmTimeAxis, MergingEightInterleavedSeriesGivesTheInsertedUnion) {
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Bars and series drawn from one range of times so that they interleave and collide.
    const PackedTime span = 1 + random() % 3000;
    const auto draw = [&](std::size_t n, bool sorted) {
      std::vector<PackedTime> times(n);
      for (PackedTime& t : times) t = random() % span;
      if (sorted) std::sort(times.begin(), times.end());
      return times;
    };
    std::vector<PackedTime> own = draw(random() % 1500, true);
    if (round % 5 == 0) own.erase(std::unique(own.begin(), own.end()), own.end());
    std::vector<std::vector<PackedTime>> series;
    for (int k = 0; k < 8; ++k) series.push_back(draw(k == 3 ? 0 : random() % 1500, round % 7 != 3));
    const std::vector<PackedTime> expected = InsertedOneByOne(own, series);

    std::vector<PackedTime> axis = own;
    for (auto times : series) TTechFormView::MergeTimes(axis, times);
    ASSERT_EQ(axis, expected);
  }
}

TEST(TechfmTimeAxis, FifteenThousandBarsWithEightOverlaysMergeInOrder) {
  std::vector<PackedTime> axis;
  for (PackedTime t = 0; t < 15000; ++t) axis.push_back(2 * t);
  std::vector<std::vector<PackedTime>> series;
  for (PackedTime k = 0; k < 8; ++k) {
    std::vector<PackedTime> times;
    for (PackedTime t = 0; t < 15000; ++t) times.push_back(2 * t + (k % 2) + 16 * k);
    series.push_back(times);
  }
  const std::vector<PackedTime> expected = InsertedOneByOne(axis, series);
  for (auto times : series) TTechFormView::MergeTimes(axis, times);
  EXPECT_EQ(axis, expected);
  EXPECT_TRUE(std::adjacent_find(axis.begin(), axis.end()) == axis.end());
}

}  // namespace

#undef EXPECT_RECT
