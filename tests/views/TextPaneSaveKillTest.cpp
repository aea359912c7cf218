// Save as killed at any moment: the chosen file holds the old text or the new one, whole, never
// a mix or a torn tail.
#include "views/TextPane.h"

#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(char fill, int count) {
  return std::vector<std::string>(static_cast<std::size_t>(count), std::string(1500, fill));
}

std::string Saved(char fill, int count) {
  std::string bytes;
  for (const std::string& line : Lines(fill, count)) bytes += line + "\r\n";
  return bytes;
}

TEST(TextPaneSaveKill, TheFileIsTheOldTextOrTheNewOne) {
  testsupport::TempInstall install;
  const std::filesystem::path file = install.root() / "out" / "Report.txt";
  std::filesystem::create_directories(file.parent_path());
  // The two texts differ in length, so a replaced file that kept an old tail would show.
  const std::string longer = Saved('a', 400);
  const std::string shorter = Saved('b', 150);
  ASSERT_TRUE(zuvo::views::TTextPane::SaveLinesTo("..\\out\\Report.txt", Lines('a', 400)));
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(
        [](int n) {
          zuvo::views::TTextPane::SaveLinesTo("..\\out\\Report.txt", n % 2 == 0 ? Lines('b', 150) : Lines('a', 400));
        },
        round * 120));
    const std::string now = killtest::ReadWhole(file);
    EXPECT_TRUE(now == longer || now == shorter) << now.size();
  }
}

}  // namespace
