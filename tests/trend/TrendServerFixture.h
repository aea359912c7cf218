// The trend view against the local quote server over loopback: the real main window on the
// sample markets (FrameServerFixture.h) with the real trend view registered for its kind.
// MakePage puts a trend view on a page as the program does, alone or beside a quote list; the
// helpers read the last minute the view and its minute series hold.
#pragma once

#include "shell/FrameServerFixture.h"

#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "trend/Dynform.h"

#include <cstdint>

namespace trendservertest {

using zuvo::trend::TDynForm;

// How MakePage builds the page: the trend view's current block (-1: the kind's default), and a
// quote list of market 0's block in the right half beside the view.
struct PageOptions {
  int currentBlock = -1;
  bool quoteList = false;
};

class TrendServerTest : public shelltest::FrameServerTest {
 protected:
  void SetUp() override {
    FrameServerTest::SetUp();
    previousMaker_ = RegisterViewFactory(VIEW_TREND, &zuvo::trend::MakeTrendView);
  }
  void TearDown() override {
    FrameServerTest::TearDown();
    RegisterViewFactory(VIEW_TREND, previousMaker_);
  }

  // The instrument of a market by its code (the reference derives the category).
  static STKPTR Instrument(int market, const char* code) {
    return STKPTR(static_cast<unsigned char>(market), 0, static_cast<unsigned short>(Index(market, code)));
  }

  // A page whose first cell holds the trend view of the instrument, 1000 x 800, laid out and
  // initialised by the page window as in the program; null when the page, the view or the
  // quote list was not made or the view did not initialise in time.
  TDynForm* MakePage(STKPTR instrument, PageOptions options = {}) {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = instrument;
    if (options.currentBlock >= 0) attr.currentBlock = static_cast<std::uint16_t>(options.currentBlock);
    auto* trend = dynamic_cast<TDynForm*>(NewPageWithView(attr));
    if (trend == nullptr) return nullptr;
    if (options.quoteList) {
      const BlockRecord* block = FindBlockByName(Table(0)->record.name);
      if (block == nullptr) return nullptr;
      DefaultViewAttr(VIEW_REPORT, &attr);
      attr.blockTabs[0] = block->id;
      attr.blockTabCount = 1;
      attr.currentBlock = block->id;
      attr.topRowOrN = 1;
      frame_->PageWindow()->SplitCell(trend->node, &attr, 0.5f, NODE_RIGHT);
    }
    return LayOutPage(trend, 1000, 800) ? trend : nullptr;
  }

  // The frame started (StartFrame) and a page made (MakePage) of the trend view of market's
  // instrument `code`: the view (null when the frame did not start or the page was not made)
  // and the instrument.
  struct StartedPage {
    TDynForm* trend = nullptr;
    STKPTR instrument;
  };
  StartedPage StartWithTrendPage(int market, const char* code, PageOptions options = {}) {
    StartFrame();
    if (HasFatalFailure()) return {};
    const STKPTR instrument = Instrument(market, code);
    return {MakePage(instrument, options), instrument};
  }

  // The newest day's last minute as the trend view holds it, 0 when it holds none.
  static std::uint32_t LastMinutePrice(const TDynForm& view) {
    const int days = view.multiTrend.DayCount();
    if (days == 0) return 0;
    const _TickData* today = view.multiTrend.Day(days - 1);
    return today->PointCount() > 0 ? today->Points()[today->PointCount() - 1].price : 0;
  }
  // The same of the view's minute series.
  static std::uint32_t LastRecordPrice(const TDynForm& view) {
    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(view.minutesSeries, &records, &count);
    return count > 0 ? records[count - 1].price : 0;
  }

 private:
  ViewMaker previousMaker_ = nullptr;
};

}  // namespace trendservertest
