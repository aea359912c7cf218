// Processes that save the indicator definition files, or the parameter file, over and over are
// killed with SIGKILL at random moments. After every kill each file must be whole: the
// definition files decipher and read to their end as one of the two versions the saver
// alternates between, and the parameter file holds its one record in one of its two states.
#include "IndexManagerTestUtil.h"

#include "core/CoreUtil.h"
#include "data/UtilData.h"
#include "formula/IndexManager.h"
#include "platform/windows/MessageBox.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace indexmanagerkilltest {

using namespace indexfiletest;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 40;
#else
constexpr int kKills = 120;
#endif

class IndexManagerKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedUserDir_, UserDir, sizeof savedUserDir_);
    std::strcpy(UserDir, "..\\user\\");
  }
  void TearDown() override { std::memcpy(UserDir, savedUserDir_, sizeof savedUserDir_); }

  testsupport::TempInstall install_;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  char savedUserDir_[kUserDirSize] = {};
};

// Two versions of every definition: the description and a parameter value tell them apart.
void SetVersion(CZvIndexManager& manager, int version) {
  for (int n = 0; CZvIndex* index = manager.GetIndexAt(n); ++n) {
    std::snprintf(index->description, sizeof index->description, "version %d of %d", version, n);
    if (index->paramCount > 0) index->params[0].value = version + 1;
  }
}

TEST_F(IndexManagerKillTest, AKilledSaveLeavesEachDefinitionFileOldOrNew) {
  CZvIndexManager manager;
  std::vector<GroupSpec> groups;
  for (int g = 0; g < 6; ++g) {
    GroupSpec group{"group" + std::to_string(g), {}};
    for (int r = 0; r < 20; ++r) {
      RecordSpec record = Record(FormatText("I%d_%d", g, r), FormatText("A:MA(C,N)+%d;", r),
                                 {{"N", 0, 100, 5, 5}}, r % 2 ? kIndexSystem : 0u, "", std::string(300, 'u'));
      group.records.push_back(record);
    }
    groups.push_back(group);
  }
  ASSERT_EQ(ReadPlain(manager, FileBytes(groups), false), IndexFileRead::Complete);
  const std::string userPath = std::string(UserDir) + "zvindexu.dat";

  // Lists, not sets: GCC 12 at -O2 wrongly warns (-Wstringop-overread) on ordering byte vectors.
  std::vector<std::vector<std::uint8_t>> systemVersions;
  std::vector<std::vector<std::uint8_t>> userVersions;
  for (int version = 0; version < 2; ++version) {
    SetVersion(manager, version);
    systemVersions.push_back(WriteIndexDefinitions(manager.groups, IndexFilePart::System));
    userVersions.push_back(WriteIndexDefinitions(manager.groups, IndexFilePart::User));
  }
  SetVersion(manager, 0);
  ASSERT_EQ(SaveIndicatorFiles(&manager), 1);

  std::mt19937 random(20261212);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    const int pause = static_cast<int>(random() % 4000);
    ASSERT_TRUE(killtest::KillASaverAfter(
        [&](int i) {
          SetVersion(manager, i % 2);
          if (SaveIndicatorFiles(&manager) != 1) _exit(3);
        },
        pause));
    for (const auto& [path, versions] :
         {std::pair{std::string(kSystemIndexFile), &systemVersions}, std::pair{userPath, &userVersions}}) {
      const CDesEnc cipher(kIndexFileKey);
      std::vector<std::uint8_t> plain;
      ASSERT_EQ(cipher.DecryptFileToBuffer(path.c_str(), plain), 1) << path;
      ASSERT_EQ(std::count(versions->begin(), versions->end(), plain), 1) << path << " is neither version";
    }
  }
  CZvIndexManager loaded;
  EXPECT_EQ(LoadIndicatorFiles(&loaded), 1);
  EXPECT_EQ(loaded.IndexCount(), 120);
  EXPECT_EQ(boxes_->Count(), 0u);
}

// With the system file damaged at start-up, the saver writes the user file alone: a kill leaves
// it old or new, never empty or torn, and the damaged system file untouched.
TEST_F(IndexManagerKillTest, AKilledSaveAfterADamagedSystemFileLeavesTheUserFileOldOrNew) {
  const std::string userPath = std::string(UserDir) + "zvindexu.dat";
  std::vector<GroupSpec> groups;
  for (int g = 0; g < 3; ++g) {
    GroupSpec group{FormatText("group%d", g), {}};
    for (int r = 0; r < 30; ++r) {
      group.records.push_back(Record(FormatText("U%d_%d", g, r), FormatText("A:MA(C,N)+%d;", r),
                                     {{"N", 0, 100, 5, 5}}, 0, "", std::string(200, 'u')));
    }
    groups.push_back(group);
  }
  ASSERT_TRUE(WriteEnciphered(FileBytes(groups), userPath.c_str()));
  testsupport::WriteBytes(install_.cfg() / "ZvIndexS.dat", "damaged");
  CZvIndexManager manager;
  LoadIndicatorFiles(&manager);
  ASSERT_EQ(manager.IndexCount(), 90);

  std::vector<std::vector<std::uint8_t>> userVersions;
  for (int version = 0; version < 2; ++version) {
    SetVersion(manager, version);
    userVersions.push_back(WriteIndexDefinitions(manager.groups, IndexFilePart::User));
  }
  SetVersion(manager, 0);
  ASSERT_EQ(SaveIndicatorFiles(&manager), 1);

  std::mt19937 random(20261213);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_TRUE(killtest::KillASaverAfter(
        [&](int i) {
          SetVersion(manager, i % 2);
          if (SaveIndicatorFiles(&manager) != 1) _exit(3);
        },
        static_cast<int>(random() % 4000)));
    const CDesEnc cipher(kIndexFileKey);
    std::vector<std::uint8_t> plain;
    ASSERT_EQ(cipher.DecryptFileToBuffer(userPath.c_str(), plain), 1);
    ASSERT_EQ(std::count(userVersions.begin(), userVersions.end(), plain), 1) << "the user file is neither version";
    ASSERT_EQ(killtest::ReadWhole(install_.cfg() / "ZvIndexS.dat"), "damaged");
  }
}

TEST_F(IndexManagerKillTest, AKilledParameterSaveLeavesTheOldOrTheNewFile) {
  CZvIndex chart;
  std::strcpy(chart.name, "MACD");
  for (const char* name : {"SHORT", "LONG", "MID"}) {
    CZvIndexParam param{};
    std::strcpy(param.name, name);
    param.maximum = 1000;
    chart.AddParam(param);
  }
  const std::string path = (install_.user() / "iparam.dat").string();
  auto save = [&](int i) {
    for (std::uint32_t p = 0; p < chart.paramCount; ++p) chart.params[p].value = i % 2 ? 100 + p : 200 + p;
    chart.SaveParams(0);
  };
  save(0);
  std::mt19937 random(1212);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_TRUE(killtest::KillASaverAfter(save, static_cast<int>(random() % 2000)));
    const std::string bytes = killtest::ReadWhole(path);
    ASSERT_EQ(bytes.size(), 4u + 2064u);
    double first = 0;
    double last = 0;
    std::memcpy(&first, bytes.data() + 4 + 16, 8);
    std::memcpy(&last, bytes.data() + 4 + 16 + (2 * 16 + 15) * 8, 8);
    ASSERT_TRUE((first == 100 && last == 102) || (first == 200 && last == 202)) << first << " " << last;
  }
}

}  // namespace indexmanagerkilltest
