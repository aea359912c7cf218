// A second assembly of the install tree (scripts/assemble-install.sh) makes again only what
// changed: an unchanged build rewrites no file of the tree, and each changed input remakes the
// files made from it and nothing else. Stand-ins for the generators count their runs.
#include "support/TempInstall.h"
#include "support/install/SourceTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// The state a rewrite changes: the file's inode (a replace) or its time (a write in place;
// every time is set back to one long past after each assembly, so a write always shows).
struct FileState {
  ino_t inode;
  std::int64_t mtime;
  bool operator==(const FileState&) const = default;
};
using TreeState = std::map<std::string, FileState>;

TreeState StateOf(const fs::path& root) {
  TreeState state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    EXPECT_EQ(::stat(entry.path().c_str(), &info), 0) << entry.path();
    state[fs::relative(entry.path(), root).string()] = {info.st_ino,
                                                        info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
  }
  return state;
}

void AgeEveryFile(const fs::path& root) {
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
  }
}

// The files added, removed or rewritten between two states, the assembly's own bookkeeping
// (.assembled/) left out unless asked for.
std::set<std::string> Changed(const TreeState& before, const TreeState& after, bool withBookkeeping) {
  std::set<std::string> changed;
  auto counts = [&](const std::string& path) { return withBookkeeping || path.rfind(".assembled/", 0) != 0; };
  for (const auto& [path, state] : before) {
    auto found = after.find(path);
    if ((found == after.end() || !(found->second == state)) && counts(path)) changed.insert(path);
  }
  for (const auto& [path, state] : after) {
    if (!before.contains(path) && counts(path)) changed.insert(path);
  }
  return changed;
}

void WriteProgram(const fs::path& program, const std::string& body) {
  WriteBytes(program, "#!/bin/sh\n" + body + "\n");
  fs::permissions(program, fs::perms::owner_all);
}

int Runs(const fs::path& log) { return fs::exists(log) ? static_cast<int>(ReadBytes(log).size()) : 0; }

class InstallReassemblyTest : public testing::Test {
 protected:
  void SetUp() override {
    // The market generator: the trading days it would serve from day.txt (as --served-days
    // prints them), the market from market.txt and the day, the preset blocks; a run is a byte
    // in generator.runs.
    WriteProgram(build_ / "tools" / "sample-market" / "sample-market",
                 "build=" + build_.string() + "\n"
                 "if [ \"$3\" = --served-days ] || [ \"$4\" = --served-days ]; then cat \"$build/day.txt\"; exit 0; fi\n"
                 "printf x >>\"$build/generator.runs\"\n"
                 "mkdir -p \"$1/data/SH\" \"$1/cfg\"\n"
                 "cat \"$build/market.txt\" \"$build/day.txt\" >\"$1/data/SH/nametbl.sh\"\n"
                 "echo quotes >\"$1/data/SH/snapshot.sh\"\n"
                 "echo '[blocks]' >\"$1/cfg/blocks.ini\"\n"
                 "echo full >\"$1/cfg/market-size\"");
    // The default page generator, run in <root>/bin: the page from the blocks and the settings.
    WriteProgram(build_ / "tools" / "default-page" / "default-page",
                 "printf x >>" + (build_ / "page.runs").string() + "\n"
                 "cat \"$1/cfg/blocks.ini\" \"$1/cfg/SETTING.INI\" >\"$1/cfg/Default.ppg\"");
    WriteBytes(build_ / "day.txt", "SH 20261211\n");
    WriteBytes(build_ / "market.txt", "600000\n");
    WriteBytes(build_ / "tools" / "system-indicators" / "ZvIndexS.dat", "indicators");
    WriteBytes(build_ / "tools" / "formula-help" / "formula.htm", "<html></html>");
    WriteBytes(build_ / "tools" / "alarm-sound" / "alarm.wav", "RIFF");
    WriteProgram(build_ / "src" / "zuvo", "exit 0");
  }

  int Assemble() {
    std::string command;
    for (const fs::path& word : {testsupport::SourceTop() / "scripts" / "assemble-install.sh", build_, root_}) {
      command.append("\"").append(word.string()).append("\" ");
    }
    command.append(">/dev/null 2>\"").append((scratch_.root() / "errors.txt").string()).append("\"");
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Errors() { return ReadBytes(scratch_.root() / "errors.txt"); }

  testsupport::TempInstall scratch_;
  const fs::path build_ = scratch_.root() / "build";
  const fs::path root_ = scratch_.root() / "tree";
};

TEST_F(InstallReassemblyTest, RemakesOnlyWhatChangedAndRewritesNothingWhenNothingDid) {
  ASSERT_EQ(Assemble(), 0) << Errors();
  EXPECT_EQ(Errors(), "") << "a tree made without a word on stderr";
  ASSERT_EQ(Runs(build_ / "generator.runs"), 1);
  ASSERT_EQ(Runs(build_ / "page.runs"), 1);
  ASSERT_EQ(ReadBytes(root_ / "data" / "SH" / "nametbl.sh"), "600000\nSH 20261211\n");
  ASSERT_TRUE(fs::exists(root_ / "cfg" / "Default.ppg"));
  ASSERT_TRUE(fs::exists(root_ / "bin" / "zuvo"));

  struct Case {
    const char* name;
    std::function<void()> change;        // the input changed before the assembly
    std::set<std::string> remade;        // the tree's files added, removed or rewritten
    int generatorRuns;                   // the market generator's runs in this assembly
    int pageRuns;                        // the default page generator's
  };
  const fs::path sh = root_ / "data" / "SH";
  const Case cases[] = {
      {"nothing changed", [] {}, {}, 0, 0},
      {"the alarm sound", [&] { WriteBytes(build_ / "tools" / "alarm-sound" / "alarm.wav", "RIFF2"); },
       {"bin/alarm.wav"}, 0, 0},
      {"the terminal", [&] { WriteProgram(build_ / "src" / "zuvo", "exit 1"); }, {"bin/zuvo"}, 0, 0},
      {"the indicators", [&] { WriteBytes(build_ / "tools" / "system-indicators" / "ZvIndexS.dat", "more"); },
       {"cfg/ZvIndexS.dat"}, 0, 0},
      // The terminal's caches of the last run go: data/ holds the market alone.
      {"a cache file of the terminal", [&] { WriteBytes(sh / "600000.day", "bars"); }, {"data/SH/600000.day"}, 0, 0},
      {"the market file the terminal wrote over", [&] { WriteBytes(sh / "snapshot.sh", "newer quotes"); },
       {"data/SH/snapshot.sh"}, 0, 0},
      {"the served day", [&] { WriteBytes(build_ / "day.txt", "SH 20261214\n"); },
       {"data/SH/nametbl.sh", "cfg/Default.ppg"}, 1, 1},
      {"the user's settings", [&] { WriteBytes(root_ / "cfg" / "SETTING.INI", "[Parameter]\n"); },
       {"cfg/Default.ppg"}, 0, 1},
      {"the default page removed", [&] { fs::remove(root_ / "cfg" / "Default.ppg"); }, {"cfg/Default.ppg"}, 0, 1},
      {"the page generator", [&] {
         WriteProgram(build_ / "tools" / "default-page" / "default-page",
                      "printf x >>" + (build_ / "page.runs").string() + "\necho other >\"$1/cfg/Default.ppg\"");
       },
       {"cfg/Default.ppg"}, 0, 1},
      // A new generator that makes the same market writes no market file again.
      {"the market generator", [&] {
         const fs::path program = build_ / "tools" / "sample-market" / "sample-market";
         WriteBytes(program, ReadBytes(program) + "\n# rebuilt\n");
       },
       {"cfg/Default.ppg"}, 1, 1},
      {"nothing changed again", [] {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgeEveryFile(root_);
    const int generatorRuns = Runs(build_ / "generator.runs");
    const int pageRuns = Runs(build_ / "page.runs");
    c.change();
    // The change itself is not the assembly's doing: it counts from the changed tree.
    const TreeState changed = StateOf(root_);
    ASSERT_EQ(Assemble(), 0) << Errors();
    EXPECT_EQ(Errors(), "");
    // An assembly that remakes nothing touches not even its own bookkeeping.
    const bool unchanged = c.remade.empty();
    EXPECT_EQ(Changed(changed, StateOf(root_), unchanged), c.remade);
    EXPECT_EQ(Runs(build_ / "generator.runs") - generatorRuns, c.generatorRuns);
    EXPECT_EQ(Runs(build_ / "page.runs") - pageRuns, c.pageRuns);
  }
  EXPECT_EQ(ReadBytes(root_ / "data" / "SH" / "nametbl.sh"), "600000\nSH 20261214\n");
  EXPECT_EQ(ReadBytes(root_ / "data" / "SH" / "snapshot.sh"), "quotes\n") << "the market as generated";
  EXPECT_FALSE(fs::exists(root_ / "data" / "SH" / "600000.day"));
  EXPECT_EQ(ReadBytes(root_ / "cfg" / "SETTING.INI"), "[Parameter]\n") << "the user's settings are kept";
  EXPECT_EQ(ReadBytes(root_ / "bin" / "zuvo"), ReadBytes(build_ / "src" / "zuvo"));
}

// A generator that cannot name its served days (an older one) makes its market at every
// assembly; a failing one leaves no market of an earlier one behind.
TEST_F(InstallReassemblyTest, AGeneratorWithoutServedDaysRunsEachTimeAndAFailingOneLeavesNoMarket) {
  // It takes the question for a market to write (into a folder the assembly throws away);
  // only the markets written into the kept one count.
  WriteProgram(build_ / "tools" / "sample-market" / "sample-market",
               "case \"$1\" in */.assembled/market) printf x >>" + (build_ / "generator.runs").string() +
               ";; esac\nmkdir -p \"$1/data/SH\" && echo x >\"$1/data/SH/nametbl.sh\"");
  ASSERT_EQ(Assemble(), 0) << Errors();
  ASSERT_EQ(Assemble(), 0) << Errors();
  EXPECT_EQ(Runs(build_ / "generator.runs"), 2);
  EXPECT_TRUE(fs::exists(root_ / "data" / "SH" / "nametbl.sh"));
  EXPECT_FALSE(fs::exists(root_ / ".assembled" / "served-days"));

  WriteProgram(build_ / "tools" / "sample-market" / "sample-market", "exit 3");
  EXPECT_EQ(Assemble(), 1);
  EXPECT_NE(Errors().find("generator failed"), std::string::npos) << Errors();
  EXPECT_TRUE(fs::is_empty(root_ / "data"));
}

}  // namespace
