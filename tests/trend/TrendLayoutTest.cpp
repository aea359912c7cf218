// The trend view's own controls laid out whole, as every dialog is: the minute trend, its trade
// page and its price-distribution page, at a whole page's cell and at a quarter of it.
#include "TrendViewFixture.h"

#include "support/DialogLayout.h"

#include <gtest/gtest.h>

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

}  // namespace trendlayouttest
