// The trend view's own controls laid out whole, as every dialog is: the minute trend, its trade
// page and its price-distribution page, at a whole page's cell and at a quarter of it; and its
// title line clear of the cell's buttons.
#include "TrendViewFixture.h"

#include "shell/SplitTree.h"
#include "support/DialogLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trendlayouttest {

class TrendLayoutTest : public trendviewtest::TrendViewTest {};

TEST_F(TrendLayoutTest, TheTrendAndItsPagesAreLaidOutWholeAtEveryCellSize) {
  struct Case {
    const char* name;
    STKPTR instrument;
    std::uint32_t mode;
    int width;
    int height;
  };
  const Case cases[] = {
      {"minute trend, whole page", Share(), 0, 1000, 640},    {"minute trend, quarter", Share(), 0, 500, 320},
      {"trade page, whole page", Future(), kTrade, 1000, 640}, {"trade page, quarter", Future(), kTrade, 500, 320},
      {"distribution, whole page", Future(), kSpread, 1000, 640},
      {"distribution, quarter", Future(), kSpread, 500, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Make(c.instrument, c.mode, nullptr, c.width, c.height);
    zuvo::platform::ProcessPendingMessages();
    for (const std::string& fault : testsupport::DialogLayoutFaults(*view)) ADD_FAILURE() << fault;
  }
}

// The title line from the smallest cell size the checks use down to the narrowest cell a
// splitter leaves: at the smallest its first field (the time and the last price) whole and clear
// of the cell's buttons; at every size each text whole or not drawn, nothing under the buttons.
TEST_F(TrendLayoutTest, TheTitleKeepsItsFieldsClearOfTheCellsButtons) {
  struct Case {
    const char* name;
    std::uint32_t mode;
    int width;
    std::vector<std::string> firstFields;
  };
  const Case cases[] = {
      {"minute trend, quarter", 0, 500, {"最新:"}},  {"flash chart, quarter", kFlash, 500, {"最新:"}},
      {"minute trend, 140", 0, 140, {}},             {"flash chart, 140", kFlash, 140, {}},
      {"minute trend, narrowest", 0, kMinCellWidth, {}}, {"flash chart, narrowest", kFlash, kMinCellWidth, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = Make(Share(), c.mode, nullptr, c.width, 320);
    zuvo::platform::ProcessPendingMessages();
    ASSERT_FALSE(view->Panel1->Visible()) << "the title line shows without the side panel";
    const auto paint = [view] { view->RepaintChart(true); };
    for (const std::string& fault : testsupport::TitleFaults(*view, zuvo::trend::kTitleBand, paint, c.firstFields)) ADD_FAILURE() << fault;
  }
}

// The panes' captions (分时走势图 or 闪电走势图, and 成交/持仓量) in cells from the smallest size
// the checks use down to the narrowest a splitter leaves: each drawn whole inside its pane's
// plot, clear of the axis labels and of every other text, or not drawn at all.
TEST_F(TrendLayoutTest, ThePaneCaptionsShowWholeInsideTheirPlotsOrNotAtAll) {
  struct Caption {
    const char* text;
    bool volume;   // in the volume pane
  };
  const Caption captions[] = {{"分时走势图", false}, {"闪电走势图", false}, {"成交/持仓量", true}};
  const int widths[] = {500, 200, 140, 120, 110, kMinCellWidth};
  for (const std::uint32_t mode : {0u, kFlash}) {
    for (const int width : widths) {
      SCOPED_TRACE(std::string(mode == kFlash ? "flash chart, " : "minute trend, ") + std::to_string(width));
      TDynForm* view = Make(Share(), mode, nullptr, width, 320);
      zuvo::platform::ProcessPendingMessages();
      const std::vector<testsupport::DrawnText> drawn = testsupport::DrawnTexts([view] { view->RepaintChart(true); });
      RECT price{};
      RECT volume{};
      int left = 0;
      int right = 0;
      if (mode == kFlash) {
        price = view->flash.PricePane();
        volume = view->flash.VolumePane();
        left = view->flash.LeftMargin();
        right = view->flash.RightMargin();
      } else {
        ASSERT_GT(view->multiTrend.DayCount(), 0);
        const _TickData* day = view->multiTrend.Day(0);
        price = day->PricePane();
        volume = day->VolumePane();
        left = day->LeftMargin();
        right = day->RightMargin();
      }
      int shown = 0;
      for (const testsupport::DrawnText& t : drawn) {
        const Caption* caption = nullptr;
        for (const Caption& c : captions)
          if (t.text == c.text) caption = &c;
        if (caption == nullptr) continue;
        ++shown;
        const RECT& pane = caption->volume ? volume : price;
        EXPECT_GE(t.x, pane.left + left) << t.text << " left of its plot";
        EXPECT_LE(t.x + t.inkedWidth, pane.right - right) << t.text << " at " << t.x << " reaches past its plot";
        for (const testsupport::DrawnText& other : drawn) {
          if (&other == &t || other.inkedWidth == 0) continue;
          const bool across = t.x < other.x + other.inkedWidth && other.x < t.x + t.inkedWidth;
          const bool down = t.y < other.y + other.height && other.y < t.y + t.height;
          EXPECT_FALSE(across && down) << t.text << " at " << t.x << "," << t.y << " drawn over \"" << other.text << "\" at "
                                       << other.x << "," << other.y;
        }
      }
      if (width >= 500) {
        EXPECT_GT(shown, 0) << "a wide cell shows its captions";
      }
    }
  }
}

}  // namespace trendlayouttest
