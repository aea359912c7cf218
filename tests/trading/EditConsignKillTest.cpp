// An order program saved while the process is killed at any moment: TRADING.INI holds the slot's
// old name and path or its new ones, never the new name over the old program, and the other keys
// of the file are kept.
#include "platform/kernel/Profile.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"
#include "trading/Editconsign.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zuvo::trading::OrderProgram;
using zuvo::trading::WriteOrderProgram;

TEST(EditConsignKill, ASlotIsOldOrNewAfterAKill) {
  testsupport::TempInstall install;
  const std::filesystem::path file = install.cfg() / "TRADING.INI";
  testsupport::WriteBytes(file, testsupport::CrlfLines({"[CONSIGN]", "Company=7", "Name0=A", "Exe0=C:\\a.exe",
                                                        "[Other]", "x=1"}));
  zuvo::platform::profile::ClearCache();
  const OrderProgram programs[2] = {{"期货交易", "C:\\Trade\\futures.exe"}, {"股票交易", "D:\\Stock\\stock.exe"}};
  std::string saved[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WriteOrderProgram(1, programs[i]));
    saved[i] = killtest::ReadWhole(file);
  }

  auto save = [&](int n) { WriteOrderProgram(1, programs[n % 2]); };
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(save, round * 150));
    const std::string bytes = killtest::ReadWhole(file);
    EXPECT_TRUE(bytes == saved[0] || bytes == saved[1]) << bytes;
    zuvo::platform::profile::ClearCache();
    const zuvo::trading::OrderPrograms read = zuvo::trading::ReadOrderPrograms();
    EXPECT_EQ(read[0].name, "A");
    EXPECT_TRUE((read[1].name == programs[0].name && read[1].path == programs[0].path) ||
                (read[1].name == programs[1].name && read[1].path == programs[1].path))
        << read[1].name << " " << read[1].path;
  }
}

}  // namespace
