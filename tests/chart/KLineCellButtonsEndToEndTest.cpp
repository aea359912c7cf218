// The K-line chart beside its cell's buttons, against the local quote server over loopback: the
// real main window on the sample markets with a page of the real K-line chart. In a narrow cell,
// down to the narrowest a splitter leaves, the title line leaves nothing under the buttons, and in a quarter of the screen its first
// field shows whole; a cross-hair placed by a key sits on the close of the bar under it, and
// after the chart's ⇦ button scrolls the bars it moves onto the close of the bar now under it:
// its horizontal line on that row (read back from the window), its label and the data window
// reading that close.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/MarketData.h"
#include "data/BarFiles.h"
#include "data/Records.h"
#include "formula/DibBitmap.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"
#include "shell/SplitTree.h"
#include "support/DialogLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;
using zuvo::platform::SimulateMouse;

class KLineCellButtonsEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineCellButtonsEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  // Distinct colours, so that the window's pixels tell the cross-hair from what lies under it.
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    KLineServerTest::SetUp();
  }
  void TearDown() override {
    KLineServerTest::TearDown();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }

 private:
  COLORREF savedColors_[kColorCount] = {};
};

TEST_F(KLineCellButtonsEndToEnd, TheTitleLeavesNothingUnderTheButtonsAndShowsItsFirstFieldWhole) {
  struct Case {
    int width;
    std::vector<std::string> firstFields;
  };
  // A quarter of the 1280 x 1024 screen's page, the smallest cell the layout checks use, cells
  // too narrow for the quote line's first field and, down to the narrowest a splitter leaves,
  // cells too narrow for the title "上证指数(000001)<日线>" itself.
  const Case cases[] = {{640, {"最新:"}}, {500, {"最新:"}}, {330, {}}, {300, {}}, {140, {}}, {120, {}}, {kMinCellWidth, {}}};
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "000001")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[instrument.index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0 && quote.prevClose != 0 && quote.high != 0; })) << "the quote";
  ASSERT_TRUE(PumpUntilLoaded(chart));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " wide");
    ASSERT_TRUE(LayOutPage(chart, c.width, 470));
    // The side panel off (信息窗口), as in a cell that narrow: the title line shows the quote.
    if (chart->Panel1->Visible()) chart->N5Click(nullptr);
    main_.Pump();
    ASSERT_FALSE(chart->Panel1->Visible());
    const auto paint = [&] {
      chart->PaintChart();
      chart->PresentChart();
      main_.Pump();
    };
    for (const std::string& fault : testsupport::TitleFaults(*chart, zuvo::chart::kTitleStripHeight, paint, c.firstFields))
      ADD_FAILURE() << fault;
  }
}

// The texts drawn while it lives.
class DrawnTexts {
 public:
  DrawnTexts() { zuvo::platform::SetTextOutObserverForTest(&Record, this); }
  ~DrawnTexts() { zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr); }
  DrawnTexts(const DrawnTexts&) = delete;
  DrawnTexts& operator=(const DrawnTexts&) = delete;
  bool Contains(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
  std::vector<std::string> texts;

 private:
  static void Record(void* context, HDC, int, int, const char* text, int count) {
    static_cast<DrawnTexts*>(context)->texts.emplace_back(text, static_cast<std::size_t>(count));
  }
};

// Where the cross-hair stands against the bar under it: the bar's close as the chart prints it
// and the row the main pane draws that close on.
struct BarUnderCrosshair {
  int bar = -1;
  std::string close;
  int row = 0;
};

BarUnderCrosshair BarUnder(const TTechFormView& chart) {
  BarUnderCrosshair under;
  const int column = chart.ColumnAt(chart.crosshair.x);
  if (column < 0 || column >= static_cast<int>(chart.timeAxis.size())) return under;
  under.bar = FindBarByTime(chart.bars, static_cast<int>(chart.barCount), chart.timeAxis[static_cast<std::size_t>(column)]);
  if (under.bar < 0) return under;
  const InstrumentRecord* record = GetInstrumentRecord(chart.attr.instrument);
  const double close = chart.bars[under.bar].close / static_cast<double>(record->priceDivisor);
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(record->decimals), close);
  under.close = text;
  const RECT& pane = chart.paneRects[0];
  const PaneMapping mapping = MakePaneMapping(RECT{pane.left, pane.top, pane.right, pane.bottom - 3}, chart.paneMin[0],
                                              chart.paneMax[0], false);
  mapping.ValueToY(close, &under.row);
  return under;
}

// How many columns of the plot's row y the window shows otherwise than the chart's picture:
// nearly all on the cross-hair's horizontal line, one (its vertical line) on any other row.
int ChangedColumns(TTechFormView& chart, int y) {
  const RECT& pane = chart.paneRects[0];
  HDC dc = GetDC(chart.Handle());
  int changed = 0;
  for (int x = pane.left + 60; x < pane.right - 60; ++x) changed += GetPixel(dc, x, y) != chart.backBuffer->GetPixelDirect(x, y) ? 1 : 0;
  ReleaseDC(chart.Handle(), dc);
  return changed;
}

TEST_F(KLineCellButtonsEndToEnd, KeysAndTheLeftButtonPutTheCrosshairOnTheClose) {
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "000001")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  // More bars than the plot shows, so that the button has bars to scroll back to.
  ASSERT_TRUE(Pump([&] { return chart->FirstVisibleBar() > 0; })) << "the server's bars";
  main_.Pump();
  const RECT& pane = chart->paneRects[0];
  const int width = pane.right - pane.left - 120;

  // Left from off: the cross-hair on, two bars back from the newest, at its close.
  {
    DrawnTexts drawn;
    WORD key = VK_LEFT;
    chart->FormKeyDown(nullptr, key, TShiftState{});
    key = VK_LEFT;
    chart->FormKeyDown(nullptr, key, TShiftState{});
    main_.Pump();
    ASSERT_TRUE(chart->crossShown);
    const BarUnderCrosshair under = BarUnder(*chart);
    ASSERT_GE(under.bar, 0);
    EXPECT_EQ(chart->crosshair.y, under.row) << "on the row of the close " << under.close;
    EXPECT_TRUE(drawn.Contains(under.close)) << "the label reads the close " << under.close;
    EXPECT_GT(ChangedColumns(*chart, under.row), width * 95 / 100) << "the line runs across the plot on the close's row";
  }

  // The chart's ⇦: the bars scroll back, the cross-hair moves onto the close of the bar now
  // under it.
  const int firstBefore = static_cast<int>(chart->FirstVisibleBar());
  const BarUnderCrosshair before = BarUnder(*chart);
  ASSERT_NE(chart->commandStrip, nullptr);
  DrawnTexts drawn;
  SimulateMouse(chart->commandStrip->handle, WM_LBUTTONDOWN, 8, 7, MK_LBUTTON);
  SimulateMouse(chart->commandStrip->handle, WM_LBUTTONUP, 8, 7, 0);
  main_.Pump();
  ASSERT_LT(static_cast<int>(chart->FirstVisibleBar()), firstBefore) << "the button scrolled the bars back";
  ASSERT_TRUE(chart->crossShown);
  const BarUnderCrosshair after = BarUnder(*chart);
  ASSERT_GE(after.bar, 0);
  ASSERT_NE(after.bar, before.bar);
  EXPECT_EQ(chart->crosshair.y, after.row) << "on the row of the close " << after.close << " of the bar under it";
  EXPECT_TRUE(drawn.Contains(after.close)) << "the label reads the close " << after.close;
  EXPECT_GT(ChangedColumns(*chart, after.row), width * 95 / 100) << "the line runs across the plot on the close's row";
  if (before.row != after.row) {
    EXPECT_LE(ChangedColumns(*chart, before.row), 1) << "no line left at the old height";
  }
  EXPECT_EQ(chart->Label14->Caption(), after.close) << "the data window reads the bar under the cross-hair";
}

}  // namespace
