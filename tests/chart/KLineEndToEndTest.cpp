// The K-line chart against the local quote server over loopback: the real main window on the
// sample markets with a page of the real K-line chart. Opening the chart asks the server for the
// instrument's day bars once; the answer fills the chart, which shows the bar count and the last
// close.
#include "shell/FrameServerFixture.h"

#include "chart/Techfm.h"
#include "data/MarketData.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zuvo::chart::TTechFormView;

constexpr std::uint8_t kBarsRequestWire = 12;

class KLineEndToEnd : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMaker_ = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    RegisterViewFactory(VIEW_KLINE, previousMaker_);
  }

  // A page whose one cell holds the K-line chart of the instrument in day bars, laid out and
  // initialised by the page window as in the program.
  TTechFormView* MakePage(STKPTR instrument) {
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return nullptr;
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = instrument;
    attr.cycle = 8;   // days
    auto* chart = dynamic_cast<TTechFormView*>(page->ChangeCellView(page->cells[0]->node, &attr, 0));
    if (chart == nullptr) return nullptr;
    page->SetBounds(0, 0, 1000, 700);
    page->LayoutPage();
    if (!Pump([&] { return chart->initialised; })) return nullptr;
    return chart;
  }

  ViewMaker previousMaker_ = nullptr;
};

TEST_F(KLineEndToEnd, OpeningAChartAsksForItsBarsOnceAndShowsThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  const std::uint64_t asked = Received(kBarsRequestWire);
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(Pump([&] { return chart->barCount > 0 && chart->loadPercent == 100; })) << "the bars arrived";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the chart's bars, never twice";

  // On screen: the chart's window shows its bars' count and the last close.
  frame_->Show();
  chart->Invalidate();
  main_.Pump();
  const std::string expected =
      std::to_string(chart->barCount) + " " + std::to_string(chart->bars[chart->barCount - 1].close);
  ASSERT_FALSE(chart->shownLines.empty());
  EXPECT_EQ(chart->shownLines.back(), expected);
  EXPECT_GT(chart->bars[chart->barCount - 1].close, 0u);
}

}  // namespace
