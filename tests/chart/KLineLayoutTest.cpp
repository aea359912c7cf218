// The K-line chart's own controls laid out whole, as every dialog is: the data window beside the
// price axis with the cross-hair on and the bar table (F1), at a whole page's cell and at a quarter of it;
// and its title line clear of the cell's buttons.
#include "chart/KLineFixture.h"

#include "shell/SplitTree.h"
#include "support/DialogLayout.h"

#include <gtest/gtest.h>

namespace klinetest {
namespace layout {

class KLineLayoutTest : public KLineFixture {};

TEST_F(KLineLayoutTest, TheDataWindowIsLaidOutWholeAtEveryCellSize) {
  struct CellSize {
    const char* name;
    int width;
    int height;
  };
  const CellSize sizes[] = {{"whole page", 1000, 640}, {"quarter", 500, 320}};
  GetInstrumentRecord(Sh(0))->decimals = 2;
  WriteBars("day", "600000.day", DailyBars(30));
  for (const CellSize& size : sizes) {
    SCOPED_TRACE(size.name);
    TTechFormView* chart = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, size.width, size.height);
    WORD key = VK_LEFT;   // the cross-hair on at the newest bar, the data window shown
    chart->FormKeyDown(nullptr, key, TShiftState{});
    zuvo::platform::ProcessPendingMessages();
    ASSERT_TRUE(chart->Panel2->Visible());
    ASSERT_EQ(chart->Panel2->Owner(), chart) << "the check judges the chart's own controls";
    for (const std::string& fault : testsupport::DialogLayoutFaults(*chart)) ADD_FAILURE() << fault;
    // F1: the bar table in place of the chart.
    chart->ViewKeyCommand(28);
    zuvo::platform::ProcessPendingMessages();
    ASSERT_TRUE(chart->BarTableShown());
    for (const std::string& fault : testsupport::DialogLayoutFaults(*chart)) ADD_FAILURE() << "bar table: " << fault;
  }
}

// The title line clear of the cell's buttons: at the smallest cell size the checks use its first
// field (the time and the last price) whole left of them, and in a cell too narrow for it, down
// to the narrowest a splitter leaves, each text whole or not drawn, nothing under them.
TEST_F(KLineLayoutTest, TheTitleKeepsItsFieldsClearOfTheCellsButtons) {
  struct Case {
    const char* name;
    int width;
    std::vector<std::string> firstFields;
  };
  // Down to the narrowest cell a splitter leaves, where the title itself no longer fits.
  const Case cases[] = {{"quarter", 500, {"最新:"}}, {"narrow", 330, {}}, {"narrower", 260, {}},
                        {"140", 140, {}},          {"120", 120, {}},    {"narrowest", kMinCellWidth, {}}};
  GetInstrumentRecord(Sh(0))->decimals = 2;
  QuoteRecord& quote = GetMarketTable(0)->quotes[Sh(0).index];
  quote.updateTime = (10u << 12) | (5u << 6) | 9u;
  quote.prevClose = 1000;
  quote.last = quote.open = quote.high = quote.low = 1010;
  WriteBars("day", "600000.day", DailyBars(30));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechFormView* chart = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, c.width, 320);
    zuvo::platform::ProcessPendingMessages();
    ASSERT_FALSE(chart->Panel1->Visible()) << "the title line shows without the side panel";
    const auto paint = [chart] {
      chart->PaintChart();
      chart->PresentChart();
    };
    for (const std::string& fault : testsupport::TitleFaults(*chart, zuvo::chart::kTitleStripHeight, paint, c.firstFields)) ADD_FAILURE() << fault;
  }
}

// The panes' titles (an indicator's name and parameters, then each line's name and value) in
// cells from the smallest size the checks use down to the narrowest a splitter leaves: each field
// drawn whole inside its pane's title band, never cut in the middle of its name or number; the
// fields that no longer fit are left out from the first of them on.
TEST_F(KLineLayoutTest, ThePaneTitlesShowWholeFieldsOrNone) {
  ReplaceIndicators({Define("K", 2, "C,KSTICK;"),
                     Define("MA", 1, "MA_M1_:MA(CLOSE,M1);MA_M2_:MA(CLOSE,M2);", {{"M1", 5}, {"M2", 10}}),
                     Define("VOL", 0, "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,M1);", {{"M1", 5}}),
                     Define("MACD", 0, "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);")});
  GetInstrumentRecord(Sh(0))->decimals = 2;
  // Closes in the hundreds with two decimals: values of six figures and more.
  WriteBars("day", "600000.day", DailyBars(60, 2024, 3, 1, 43517));
  const int widths[] = {500, 330, 260, 200, 140, 120, 110, kMinCellWidth};
  for (const int width : widths) {
    SCOPED_TRACE(width);
    TTechFormView* chart = MakeKLine(Sh(0), PageRecord({"K", "VOL", "MACD"}), 8, 0, width, 320);
    zuvo::platform::ProcessPendingMessages();
    ASSERT_EQ(chart->paneCount, 3);
    const std::vector<testsupport::DrawnText> drawn = testsupport::DrawnTexts([chart] {
      chart->PaintChart();
      chart->PresentChart();
    });
    const int bandRight = chart->chartRect.right - chart->BandRight() - 1;   // where the title band ends
    int fields = 0;
    for (int p = 0; p < chart->paneCount; ++p) {
      const RECT& pane = chart->paneRects[p];
      int lastRight = pane.left;
      for (const testsupport::DrawnText& t : drawn) {
        if (t.y < pane.top || t.y >= pane.top + zuvo::chart::kPaneTitleHeight || t.inkedWidth == 0) continue;
        ++fields;
        EXPECT_LE(t.x + t.inkedWidth, bandRight) << "pane " << p << ": \"" << t.text << "\" at " << t.x << " is cut at the band's end";
        EXPECT_GE(t.x, lastRight) << "pane " << p << ": \"" << t.text << "\" drawn over the field before it";
        lastRight = t.x + t.inkedWidth;
      }
    }
    if (width >= 330) {
      EXPECT_GT(fields, 3) << "a wide cell shows its titles";
    }
  }
}

}  // namespace layout
}  // namespace klinetest
