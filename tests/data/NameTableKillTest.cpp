// A market's name table and its order codes saved while the process is killed at any moment, and
// the pair read back as an offline start reads it: every instrument carries its own download's
// order code or none, never the code another download gave the instrument at its position.
// Beside it, the rules by which LoadNameTable takes or drops the codes of the files it finds.
#include "data/DataIO.h"

#include "MarketTestUtil.h"
#include "data/MarketData.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using markettest::MakeInstrument;
using markettest::MakeRecord;
using markettest::ScopedMarkets;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The order code a download gives an instrument: its letter and the code's last five digits.
std::string OrderCode(char download, const std::string& code) { return download + code.substr(1); }

// A table of the market "SH" holding `codes` in that order, with download `download`'s codes.
std::unique_ptr<TMarketData> Download(char download, const std::vector<std::string>& codes) {
  auto table = std::make_unique<TMarketData>(0, MakeRecord("SH", 1, 16));
  table->count = static_cast<int>(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    table->names[i] = MakeInstrument(codes[i].c_str());
    std::strcpy(table->altCodes[i].code, OrderCode(download, codes[i]).c_str());
  }
  table->FinishNameTable();
  return table;
}

// The table an offline start reads.
std::unique_ptr<TMarketData> Loaded() {
  auto table = std::make_unique<TMarketData>(0, MakeRecord("SH", 1, 16));
  LoadNameTable(table.get());
  return table;
}

TEST(NameTableKill, EveryInstrumentKeepsItsOwnDownloadsOrderCodeOrNone) {
  testsupport::TempInstall install;
  ScopedMarkets markets;
  // The second download places 600039 where the first had 600000, and has one more.
  const std::unique_ptr<TMarketData> downloads[2] = {Download('A', {"600000", "600039", "600100"}),
                                                     Download('B', {"600039", "600000", "600100", "600200"})};
  ASSERT_TRUE(SaveNameTable(downloads[0].get()));
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> pause(0, 3000);
  int withCodes = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter([&](int i) { SaveNameTable(downloads[(i + round) % 2].get()); },
                                          pause(random)));
    const std::unique_ptr<TMarketData> table = Loaded();
    ASSERT_TRUE(table->count == 3 || table->count == 4) << table->count;
    const char download = table->count == 3 ? 'A' : 'B';
    const bool none = table->altCodes[0].code[0] == '\0';
    if (!none) ++withCodes;
    for (int i = 0; i < table->count; ++i) {
      const std::string code = table->names[i].code;
      EXPECT_EQ(table->altCodes[i].code, none ? std::string() : OrderCode(download, code)) << code;
    }
  }
  EXPECT_GT(withCodes, 0) << "a whole save keeps its codes";
}

TEST(NameTableFiles, CodesAreTakenOnlyBesideTheirOwnTable) {
  testsupport::TempInstall install;
  ScopedMarkets markets;
  const std::filesystem::path folder = install.data() / "SH";
  const std::unique_ptr<TMarketData> a = Download('A', {"600000", "600039"});
  const std::unique_ptr<TMarketData> b = Download('B', {"600039", "600000"});
  ASSERT_TRUE(SaveNameTable(b.get()));
  const std::string stampB = ReadBytes(folder / "nametbs.tst");
  const std::string codesB = ReadBytes(folder / "nametble.tst");
  ASSERT_TRUE(SaveNameTable(a.get()));
  const std::string names = ReadBytes(folder / "nametbl.tst");
  const std::string stampA = ReadBytes(folder / "nametbs.tst");
  const std::string codesA = ReadBytes(folder / "nametble.tst");
  ASSERT_EQ(stampA.size(), 24u);

  const struct {
    const char* name;
    std::string stamp;   // "<none>": no stamp file
    std::string codes;
    bool taken;
  } rows[] = {
      {"the pair as saved", stampA, codesA, true},
      {"another download's codes and stamp", stampB, codesB, false},
      {"another download's codes", stampA, codesB, false},
      {"another download's stamp", stampB, codesA, false},
      {"codes cut short", stampA, codesA.substr(0, 7), false},
      {"codes with a byte more", stampA, codesA + "x", false},
      {"a stamp cut short", stampA.substr(0, 20), codesA, false},
      {"a stamp not ours", "XXXX" + stampA.substr(4), codesA, false},
      {"saved before the stamp: one code per instrument", "<none>", codesA, true},
      {"saved before the stamp: fewer codes", "<none>", codesA.substr(0, 7), false},
      {"saved before the stamp: more codes", "<none>", codesA + codesA.substr(0, 7), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(folder / "nametbl.tst", names);
    WriteBytes(folder / "nametble.tst", row.codes);
    std::filesystem::remove(folder / "nametbs.tst");
    if (row.stamp != "<none>") WriteBytes(folder / "nametbs.tst", row.stamp);
    const std::unique_ptr<TMarketData> table = Loaded();
    ASSERT_EQ(table->count, 2);
    EXPECT_STREQ(table->names[0].code, "600000");
    EXPECT_STREQ(table->altCodes[0].code, row.taken ? "A00000" : "");
    EXPECT_STREQ(table->altCodes[1].code, row.taken ? "A00039" : "");
  }
}

}  // namespace
