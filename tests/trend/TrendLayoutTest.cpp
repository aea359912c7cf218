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

}  // namespace trendlayouttest
