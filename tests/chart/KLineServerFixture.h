// The K-line chart against the local quote server over loopback: the real main window on the
// sample markets (FrameServerFixture.h) with the real K-line view registered for its kind, the
// indicator manager made as the program makes it at start and the shipped indicators copied
// into the install tree for the main window to load (the file's path, ZUVO_SYSTEM_INDICATOR_FILE
// of the test's source, is the derived fixture's to give). MakePage puts a chart on a page as the
// program does; kBarsRequestWire is the wire code of a bars request, for counting what the
// server received.
#pragma once

#include "shell/FrameServerFixture.h"

#include "chart/Techfm.h"
#include "data/DataAgent.h"
#include "formula/IndexManager.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "shell/ViewTypes.h"

#include <cstdint>
#include <filesystem>
#include <utility>

namespace klinetest {

constexpr std::uint8_t kBarsRequestWire = 12;

class KLineServerTest : public shelltest::FrameServerTest {
 protected:
  explicit KLineServerTest(std::filesystem::path systemIndicators) : systemIndicators_(std::move(systemIndicators)) {}

  void SetUp() override {
    FrameServerTest::SetUp();
    previousMaker_ = RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView);
    CreateIndexManager();
    std::filesystem::copy_file(systemIndicators_, install_.cfg() / "ZvIndexS.dat",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    DestroyIndexManager();
    RegisterViewFactory(VIEW_KLINE, previousMaker_);
  }

  // A page whose one cell holds the K-line chart of the instrument in day bars, laid out and
  // initialised by the page window as in the program; null when the page or chart was not
  // made or did not initialise in time.
  zuvo::chart::TTechFormView* MakePage(STKPTR instrument) {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_KLINE, &attr);
    attr.instrument = instrument;
    attr.cycle = 8;   // days
    auto* chart = dynamic_cast<zuvo::chart::TTechFormView*>(NewPageWithView(attr));
    if (chart == nullptr || !LayOutPage(chart, 1000, 700)) return nullptr;
    return chart;
  }
  // Pumps until the chart has its bars and has finished loading them; false when not in time.
  bool PumpUntilLoaded(zuvo::chart::TTechFormView* chart) {
    return Pump([&] { return chart->barCount > 0 && chart->loadPercent == 100; });
  }
  // How many bars an overlay's series holds.
  static int OverlayBarCount(const zuvo::chart::COverlappedStock* overlay) {
    ChartBar* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(overlay->series, &records, &count);
    return count;
  }
  // Pumps until the overlay's bars arrived and its indicator was calculated over all of them;
  // false when not in time.
  bool PumpUntilOverlayCalculated(const zuvo::chart::COverlappedStock* overlay) {
    return Pump([&] {
      const int bars = OverlayBarCount(overlay);
      return bars > 0 && overlay->indicator->calculatedBarCount == static_cast<std::uint32_t>(bars);
    });
  }

 private:
  std::filesystem::path systemIndicators_;
  ViewMaker previousMaker_ = nullptr;
};

}  // namespace klinetest
