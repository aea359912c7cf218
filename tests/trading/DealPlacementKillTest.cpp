// Placing orders killed at every step and at random moments: what the trading program received
// (the stand-in's log), what the order list still holds and what waits with an unknown outcome
// always add up to the orders, and a restart never sends an order whose outcome is unknown.
#include "AlarmFixture.h"

#include "support/KillTestSupport.h"
#include "platform/kernel/Kernel.h"
#include "trading/DealPlacement.h"

#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace alarmtest {
namespace trading = zuvo::trading;

namespace {

// The orders the program runs: code -> lots.
const std::map<std::string, int> kOrders = {{"CU01", 10}, {"AL01", 4}};

// One run of the crash program in its own install root, started at once and read later, so
// that the rounds of a test run side by side (the program's start-up is most of its time).
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string pending;
  std::vector<std::string> lines;
  bool signalled = false;
  int exitCode = -1;
};

Child Spawn(const std::filesystem::path& root, const std::vector<std::string>& args) {
  Child child;
  int out[2];
  if (pipe(out) != 0) return child;
  const std::string rootText = root.string();
  std::vector<const char*> argv = {ZUVO_DEAL_CRASH_TOOL, rootText.c_str()};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  child.pid = fork();
  if (child.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    execv(ZUVO_DEAL_CRASH_TOOL, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  ::close(out[1]);
  child.out = out[0];
  return child;
}

// Reads the child's lines until `line` (true) or the end of its output (false).
bool ReadUntil(Child& child, const std::string& line) {
  char buffer[256];
  for (;;) {
    for (std::size_t end; (end = child.pending.find('\n')) != std::string::npos;) {
      child.lines.push_back(child.pending.substr(0, end));
      child.pending.erase(0, end + 1);
      if (child.lines.back() == line) return true;
    }
    if (!killtest::AwaitReadable(child.out)) return false;
    const ssize_t got = ::read(child.out, buffer, sizeof buffer);
    if (got <= 0) return false;
    child.pending.append(buffer, static_cast<std::size_t>(got));
  }
}

// Kills the child (when `kill`) and reaps it.
void Finish(Child& child, bool kill) {
  if (child.pid <= 0) return;
  if (kill) ::kill(child.pid, SIGKILL);
  ReadUntil(child, "\x01");
  ::close(child.out);
  int status = 0;
  waitpid(child.pid, &status, 0);
  child.signalled = WIFSIGNALED(status);
  child.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  child.pid = -1;
}

// Reaps whatever a failed assertion left running.
struct Children {
  std::vector<Child> all;
  ~Children() {
    for (Child& child : all) Finish(child, true);
  }
};

class DealPlacementKill : public AlarmFixture {
 protected:
  // A fresh install root for one round.
  std::filesystem::path Round(int n) {
    const auto root = install.root() / ("round-" + std::to_string(n));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "user");
    return root;
  }
  // What the trading program received, per code.
  static std::map<std::string, int> Delivered(const std::filesystem::path& root) {
    std::map<std::string, int> lots;
    std::istringstream log(killtest::ReadWhole(root / "user" / "delivered.log"));
    std::string code;
    for (int n; log >> code >> n;) lots[code] += n;
    return lots;
  }
  static std::vector<DealData> Listed(const std::filesystem::path& root) {
    const std::string bytes = killtest::ReadWhole(root / "user" / trading::kDealFileName);
    EArray<DealData> deals;
    if (bytes != "<missing>") {
      trading::ParseDealFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), deals);
    }
    std::vector<DealData> out;
    for (int i = 0; i < deals.GetSize(); ++i) out.push_back(deals[i]);
    return out;
  }
  static std::string CodeOf(const DealData& deal) { return deal.stk1 == kCu01 ? "CU01" : "AL01"; }

  // Checks the sums of every order; returns the lots of each order in state 3.
  static std::map<std::string, int> CheckSums(const std::filesystem::path& root, const char* when) {
    SCOPED_TRACE(when);
    const auto delivered = Delivered(root);
    std::map<std::string, int> listed, unknown, inFlight;
    for (const DealData& deal : Listed(root)) {
      const std::string code = CodeOf(deal);
      if (deal.state == kDealHandingOff) {
        unknown[code] += deal.lots1;
        inFlight[code] += trading::StepLots(deal);
      } else {
        listed[code] += deal.lots1;
      }
    }
    for (const auto& [code, total] : kOrders) {
      SCOPED_TRACE(code);
      const int got = delivered.count(code) ? delivered.at(code) : 0;
      const int sum = got + listed[code] + unknown[code];
      EXPECT_LE(got + listed[code], total) << "nothing delivered is listed again";
      // A step killed after it went out and before its outcome was saved counts twice: that is
      // what "unknown" means, and the user checks it in the trading program.
      EXPECT_TRUE(sum == total || (unknown[code] > 0 && sum == total + inFlight[code]))
          << got << " delivered, " << listed[code] << " listed, " << unknown[code] << " unknown";
    }
    std::erase_if(unknown, [](const auto& entry) { return entry.second == 0; });
    return unknown;
  }

  // A restart on the round's files in this process: the engine reads them, the quotes come
  // again (a lost trigger fires again) and the batch timer runs for a minute; nothing is placed.
  // The hand-off logs to the round's log as the program's does.
  void Restart(const std::filesystem::path& root) {
    char saved[sizeof UserDir];
    std::memcpy(saved, UserDir, sizeof saved);
    std::snprintf(UserDir, sizeof UserDir, "%s/", (root / "user").string().c_str());
    restartLog = root / "user" / "delivered.log";
    const trading::DealHandOff previous = trading::SetDealHandOff(&LogToRestartLog);
    {
      trading::TAlarm engine;
      ::Alarm = &engine;
      TableQuote(kCu01) = Quote(1000);
      TableQuote(kAl01) = Quote(95);
      engine.CheckQuote(kCu01, &TableQuote(kCu01));
      engine.CheckQuote(kAl01, &TableQuote(kAl01));
      for (int second = 0; second < 60; second += 5) {
        clock.Advance(5000);
        trading::SendDueBatches(GetTickCount());
      }
    }
    trading::SetDealHandOff(previous);
    std::memcpy(UserDir, saved, sizeof saved);
  }
  static OrderHandOff LogToRestartLog(STKPTR stk, int, int, int lots, double, bool) {
    std::ofstream log(restartLog, std::ios::app);
    log << (stk == kCu01 ? "CU01 " : "AL01 ") << lots << "\n";
    return OrderHandOff::kDelivered;
  }
  static inline std::filesystem::path restartLog;

  // After the kills: the sums hold, and a restart sends nothing whose outcome is unknown while
  // it finishes the batches that were running.
  void CheckKilledRuns(const std::vector<std::filesystem::path>& roots, const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const auto unknown = CheckSums(roots[i], "after the kill");
      const auto before = Delivered(roots[i]);
      Restart(roots[i]);
      EXPECT_EQ(CheckSums(roots[i], "after the restart"), unknown);
      const auto after = Delivered(roots[i]);
      for (const auto& [code, lots] : unknown) {
        const int was = before.count(code) ? before.at(code) : 0;
        EXPECT_EQ(after.count(code) ? after.at(code) : 0, was) << code << " went out again";
      }
      for (const DealData& deal : Listed(roots[i])) EXPECT_NE(deal.state, kDealBatching) << "the batches went on";
    }
  }
};

TEST_F(DealPlacementKill, KilledAtEveryStepNothingIsLostOrSentTwice) {
  {
    const auto root = Round(0);
    Children whole;
    whole.all.push_back(Spawn(root, {"run"}));
    ASSERT_TRUE(ReadUntil(whole.all[0], "done"));
    Finish(whole.all[0], false);
    EXPECT_EQ(whole.all[0].exitCode, 0);
    EXPECT_EQ(Delivered(root), kOrders) << "a run without a kill delivers both orders";
    EXPECT_TRUE(Listed(root).empty());
    EXPECT_EQ(trading::ReadDealedFile((root / "user" / "Dealed.dat").string()).records.size(), 5u);
  }

  // Two orders fire; AL01 is placed whole, CU01 in four batches: five of each step.
  std::vector<std::string> points = {"trigger:1", "trigger:2"};
  for (const char* step : {"state3-saved", "delivered", "final-saved"}) {
    for (int n = 1; n <= 5; ++n) points.push_back(std::string(step) + ":" + std::to_string(n));
  }
  std::vector<std::filesystem::path> roots;
  Children runs;
  for (std::size_t i = 0; i < points.size(); ++i) {
    roots.push_back(Round(static_cast<int>(i) + 1));
    runs.all.push_back(Spawn(roots.back(), {"run", points[i]}));
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(points[i]);
    EXPECT_TRUE(ReadUntil(runs.all[i], "stopped")) << "the program reached the point";
    Finish(runs.all[i], true);
    EXPECT_TRUE(runs.all[i].signalled);
  }
  CheckKilledRuns(roots, points);
}

TEST_F(DealPlacementKill, KilledAtRandomMomentsNothingIsLostOrSentTwice) {
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> pause(0, 30000);
  std::vector<std::filesystem::path> roots;
  std::vector<std::string> names;
  Children runs;
  for (int round = 0; round < 12; ++round) {
    roots.push_back(Round(round));
    runs.all.push_back(Spawn(roots.back(), {"run"}));
  }
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const int microseconds = pause(random);
    names.push_back("killed " + std::to_string(microseconds) + " us after ready");
    SCOPED_TRACE(names.back());
    ASSERT_TRUE(ReadUntil(runs.all[i], "ready"));
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    Finish(runs.all[i], true);
  }
  CheckKilledRuns(roots, names);
}

}  // namespace
}  // namespace alarmtest
