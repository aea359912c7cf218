// A small market for the block editors' tests: market 0 "SH" with named shares (pinyin
// initials, a full-width letter, an ASCII name), market 1 "SHF" with two futures, a preset
// block and two user blocks read from the user's blocks.ini, a recording main window and
// scripted message boxes.
#pragma once

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/FakeShellHost.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace viewstest {

struct Notification {
  int code;
  STKPTR instrument;
  int arg;
};

class BlockHost final : public shelltest::FakeShellHost {
 public:
  HWND MainWindowHandle() override { return window; }
  void NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t) override {
    notifications.push_back({code, instrument, arg});
  }
  HWND window = nullptr;
  std::vector<Notification> notifications;
};

class BlockEditFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    zuvo::platform::profile::ClearCache();
    sh = markets.Add(0, markettest::MakeRecord("SH", 1, 16, 1, "sh"),
                     {markettest::MakeInstrument("600000", 0, "浦发银行"),
                      markettest::MakeInstrument("600001", 0, "中国平安"),
                      markettest::MakeInstrument("600002", 0, "中信国安"),
                      markettest::MakeInstrument("000002", 0, "万科A"),
                      markettest::MakeInstrument("510050", 0, "50ETF"),
                      markettest::MakeInstrument("600100", 0, "Ｐ股测试"),
                      markettest::MakeInstrument("600003", 0, "谮言")});
    markets.Add(1, markettest::MakeRecord("SHF", 2, 8, 1, "shf"),
                {markettest::MakeInstrument("CU01", 0, "沪铜"), markettest::MakeInstrument("AL01", 0, "沪铝")});
    testsupport::WriteBytes(install.cfg() / "blocks.ini", "[FileInfo]\r\nVersion=1\r\n\r\n[预设]\r\nI1=SHF AL01\r\n");
    testsupport::WriteBytes(install.user() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SH 600001\r\nI2=SH 000002\r\nI3=SHF CU01\r\n"
                            "\r\n[MyBlk]\r\nI1=SH 600000\r\n");
    RebuildBlocks();
    preset = FindBlockByName("预设");
    user = FindBlockByName("自选");
    myBlk = FindBlockByName("MyBlk");
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(myBlk, nullptr);
  }
  void TearDown() override {
    ClearBlocks();
    zuvo::platform::profile::ClearCache();
  }

  static int Slot(const BlockRecord* block) { return static_cast<int>(block - BlockTable); }
  static std::string CodeOf(const BlockMember& m) {
    const InstrumentRecord* record = GetInstrumentRecord(STKPTR(m.market, m.category, m.index));
    return record != nullptr ? record->code : "?";
  }
  static std::vector<std::string> Codes(const std::vector<BlockMember>& members) {
    std::vector<std::string> codes;
    for (const BlockMember& m : members) codes.push_back(CodeOf(m));
    return codes;
  }
  static std::vector<std::string> Codes(const BlockRecord* block) {
    return Codes(std::vector<BlockMember>(block->members, block->members + block->memberCount));
  }
  std::string UserFile() const { return testsupport::ReadBytes(install.user() / "blocks.ini"); }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  TMarketData* sh = nullptr;
  BlockRecord* preset = nullptr;
  BlockRecord* user = nullptr;
  BlockRecord* myBlk = nullptr;
};

}  // namespace viewstest
