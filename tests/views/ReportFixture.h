// A small market for the quote list's tests: market 0 "SH" (kind 1, named 上海市场) with six
// shares, market 1 "SHF" (kind 2) with three futures, a preset block and a user block, the user
// directory at ..\user\ and a temporary folder for sort answers. A recording request client.
#pragma once

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/kernel/Profile.h"
#include "support/TempInstall.h"
#include "views/ColumnSchemes.h"
#include "views/ReportModel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace viewstest {

struct SortRequest {
  std::uint32_t sequence;
  int column;
  std::uint32_t countOrBlock;
  std::vector<STKMS> keys;
  int form;
  std::uint32_t requester;
};

class RecordingSortClient final : public zuvo::views::IServerSortClient {
 public:
  bool connected = true;
  std::vector<SortRequest> requests;
  bool Connected() const override { return connected; }
  void RequestServerSort(std::uint32_t sequence, int column, std::uint32_t countOrBlock, const STKMS* keys,
                         std::uint32_t requester, int form) override {
    SortRequest r{sequence, column, countOrBlock, {}, form, requester};
    if (keys != nullptr) r.keys.assign(keys, keys + countOrBlock);
    requests.push_back(r);
  }
};

// One answer record of `size` bytes (the values, then zero bytes).
inline std::string Record(std::size_t size, int market, int index, std::vector<float> values) {
  std::string bytes;
  bytes += static_cast<char>(market);
  bytes += static_cast<char>(index & 0xFF);
  bytes += static_cast<char>(index >> 8);
  for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  bytes.resize(size, '\0');
  return bytes;
}

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    zuvo::platform::profile::ClearCache();
    zuvo::views::ResetTableDefsForTest();
    MarketRecord shRecord = markettest::MakeRecord("SH", 1, 16, 1, "sh");
    std::strncpy(shRecord.name, "上海市场", sizeof shRecord.name - 1);
    sh = markets.Add(0, shRecord,
                     {markettest::MakeInstrument("600000"), markettest::MakeInstrument("600001"),
                      markettest::MakeInstrument("600002"), markettest::MakeInstrument("600003"),
                      markettest::MakeInstrument("600004"), markettest::MakeInstrument("600005")});
    MarketRecord shfRecord = markettest::MakeRecord("SHF", 2, 8, 1, "shf");
    std::strncpy(shfRecord.name, "上海期货", sizeof shfRecord.name - 1);
    shf = markets.Add(1, shfRecord,
                      {markettest::MakeInstrument("CU01"), markettest::MakeInstrument("AL01"),
                       markettest::MakeInstrument("ZN01")});
    for (int i = 0; i < 6; ++i) {
      sh->quotes[i].prevClose = 1000;
      sh->quotes[i].last = static_cast<std::uint32_t>(1000 + 10 * ((i * 7) % 6));   // 0,70,20,90,40,10 ... distinct
    }
    testsupport::WriteBytes(install.cfg() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[预设]\r\nI1=SHF AL01\r\nI2=SH 600002\r\n");
    testsupport::WriteBytes(install.user() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SH 600003\r\nI2=SH 600001\r\nI3=SH 600005\r\n"
                            "I4=SHF CU01\r\n\r\n[空]\r\n");
    RebuildBlocks();
    marketBlock = FindBlockByKey(kBlockPerMarket, 0);
    futuresBlock = FindBlockByKey(kBlockPerMarket, 1);
    preset = FindBlockByName("预设");
    user = FindBlockByName("自选");
    empty = FindBlockByName("空");
    ASSERT_NE(marketBlock, nullptr);
    ASSERT_NE(futuresBlock, nullptr);
    ASSERT_NE(preset, nullptr);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(empty, nullptr);
    tempFolder = install.root() / "tmp";
    std::filesystem::create_directories(tempFolder);
    zuvo::net::SetDispatchTempFolder("..\\tmp\\");
  }
  void TearDown() override {
    ClearBlocks();
    zuvo::views::ResetTableDefsForTest();
    zuvo::platform::profile::ClearCache();
  }

  // An attribute showing `blocks` as tabs with `current` shown and `instrument` current.
  static VIEW_ATTR_12 Attr(std::vector<std::uint16_t> blocks, std::uint16_t current, STKPTR instrument) {
    VIEW_ATTR_12 attr;
    attr.kind = VIEW_REPORT;
    attr.blockTabCount = static_cast<std::uint32_t>(blocks.size());
    for (std::size_t t = 0; t < blocks.size(); ++t) attr.blockTabs[t] = blocks[t];
    attr.currentBlock = current;
    attr.instrument = instrument;
    return attr;
  }

  // Writes an answer numbered `number` into the temporary folder.
  void WriteAnswer(int number, const std::string& bytes) {
    testsupport::WriteBytes(tempFolder / (std::to_string(number) + ".tmp"), bytes);
  }
  bool AnswerExists(int number) const { return std::filesystem::exists(tempFolder / (std::to_string(number) + ".tmp")); }

  std::vector<std::string> RowCodes(const zuvo::views::ReportModel& model) const {
    std::vector<std::string> codes;
    for (int i = 0; i < model.RowCount(); ++i) {
      const InstrumentRecord* record = GetInstrumentRecord(model.RowInstrument(i));
      codes.push_back(record != nullptr ? record->code : "?");
    }
    return codes;
  }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  TMarketData* sh = nullptr;
  TMarketData* shf = nullptr;
  BlockRecord* marketBlock = nullptr;
  BlockRecord* futuresBlock = nullptr;
  BlockRecord* preset = nullptr;
  BlockRecord* user = nullptr;
  BlockRecord* empty = nullptr;
  std::filesystem::path tempFolder;
  RecordingSortClient client;
};

}  // namespace viewstest
