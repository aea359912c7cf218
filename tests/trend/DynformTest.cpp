#include "trend/Dynform.h"

#include "TrendViewFixture.h"

#include <gtest/gtest.h>

namespace {

using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

// ---- Construction ---------------------------------------------------------------------------------

TEST_F(TrendViewTest, PaneCountFromTheViewDataGivesOneOrTwoPanes) {
  struct {
    std::uint32_t stored;
    std::uint32_t panes;
  } cases[] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 1}, {7, 1}, {0xFFFFFFFFu, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TDynForm* view = Make(Share(), 0, ViewData(c.stored));
    EXPECT_EQ(view->attr.paneCount, c.panes);
    EXPECT_EQ(view->N7->Checked(), c.panes == 1);
    EXPECT_EQ(view->N8->Checked(), c.panes == 2);
    EXPECT_FALSE(view->N9->Checked());
    EXPECT_FALSE(view->N9->Visible());
    EXPECT_FALSE(view->N10->Visible());
    const float share = c.panes == 1 ? 1.0f : 0.7f;
    EXPECT_FLOAT_EQ(view->flash.PriceShare(), share);
    // The minute chart's days take the share at their layout.
    view->RefreshView();
    view->MinuteChartGeometry();
    ASSERT_EQ(view->multiTrend.DayCount(), 1);
    EXPECT_FLOAT_EQ(view->multiTrend.PriceShare(), share);
    Free(view);
  }
}

}  // namespace
