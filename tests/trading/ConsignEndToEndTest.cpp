// The quick-order bar of the real main window (offscreen) hands its order to the outside trading
// program through the registered hand-off: a buy at the ask of the active cell's instrument
// starts the configured program with the order's command line.
#include "shell/CommandsTestFixture.h"

#include "data/Messages.h"
#include "trading/Consign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cmdtest {
namespace {

class ConsignEndToEnd : public CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    zuvo::trading::ResetHandOffForTest();
    previousSender_ = SetSmartOrderSender(nullptr);
    zuvo::trading::RegisterOrderHandOff();
    // Market 3 carries the codes the trading programs know; markets 0 and 1 came with the start.
    previousCount_ = MarketCount;
    for (int market = MarketCount; market <= 3; ++market) {
      auto* table = new TMarketData(market, markettest::MakeRecord(market == 3 ? "FUT" : "X", 2, 16, 3));
      if (market == 3) {
        table->names[0] = markettest::MakeInstrument("SR0809", 2);
        std::snprintf(table->altCodes[0].code, sizeof table->altCodes[0].code, "%s", "SR0809");
        table->count = 1;
        table->FinishNameTable();
        table->quotes[0].asks[0].price = 300025;
        table->quotes[0].bids[0].price = 300000;
      }
      MarketTables[market] = table;
      MarketCount = market + 1;
    }
  }
  void TearDown() override {
    CommandFrameTest::TearDown();
    for (int market = previousCount_; market <= 3; ++market) {
      delete MarketTables[market];
      MarketTables[market] = nullptr;
    }
    MarketCount = previousCount_;
    SetSmartOrderSender(previousSender_);
    zuvo::trading::ResetHandOffForTest();
  }

 private:
  SmartOrderSender previousSender_ = nullptr;
  int previousCount_ = 0;
};

TEST_F(ConsignEndToEnd, QuickBuyStartsTheProgramWithTheAskPrice) {
  const testsupport::TempInstall& install = settings.install();
  testsupport::WriteBytes(install.cfg() / "TRADING.INI",
                          testsupport::CrlfLines({"[CONSIGN]", "Company=3", "Name0=xd", "Exe0=..\\trade\\xd.exe",
                                                  "Config=K7"}));
  testsupport::WriteBytes(install.root() / "trade" / "xd.exe", "MZ");
  testsupport::WriteBytes(install.root() / "trade" / "xd.ini", "[Config]\r\n");
  profile::ClearCache();
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher recording{[&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return LaunchResult{true, 0, 0};
  }};

  AddCell("trend", Attr(VIEW_TREND, STKPTR(3, 0, 0)));
  page->SetActiveCell(Cell("trend"));
  ProcessPendingMessages();
  const std::size_t boxesBefore = boxes->Count();   // the offline start's notice
  SendMessageA(frame->Handle(), MsgQuickDeal, 0, 2);

  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].program, "..\\trade\\xd.exe");
  EXPECT_EQ(launches[0].folder, "..\\trade\\");
  const std::string window = std::to_string(static_cast<int>(reinterpret_cast<std::intptr_t>(frame->Handle())));
  EXPECT_EQ(launches[0].argument, "|1001|dedo|K7|SR809||0|0|0|3000.25|2|0|" + window + "|4025|4026|");
  EXPECT_EQ(frame->Company, 3) << "the main window keeps the prepared profile";
  EXPECT_EQ(boxes->Count(), boxesBefore);

  // A sell at a bid of 0 (an empty book side) is refused, with the box owned by the main window.
  MarketTables[3]->quotes[0].bids[0].price = 0;
  SendMessageA(frame->Handle(), MsgQuickDeal, 1, 2);
  EXPECT_EQ(launches.size(), 1u);
  ASSERT_EQ(boxes->Count(), boxesBefore + 1);
  EXPECT_EQ(boxes->Shown().back().text, zuvo::trading::kNoPriceText);
  EXPECT_EQ(boxes->Shown().back().owner, frame->Handle());
}

}  // namespace
}  // namespace cmdtest
