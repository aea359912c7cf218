// The real program started as ./run.sh starts it: the install tree assembled by
// scripts/assemble-install.sh (the full-size sample market, the default page), the local quote
// server started by scripts/start-quote-server.sh, and build/src/zuvo run in the tree's bin/ on
// a virtual X screen (Xvfb, 1280x1024x24). Two intervals of every start:
// - launch to the login dialog: from just before the fork to the dialog's first whole paint on
//   the screen;
// - Return to the painted page: from the Return key (xdotool, into the focused dialog) to the
//   main window's first whole paint (every window of it painted).
// The program writes those paint marks itself when ZUVO_PAINT_MARKS names a file (the
// platform's top-level windows, with CLOCK_MONOTONIC times). Each start runs on a fresh copy of
// the assembled tree, as run.sh assembles data/ anew every time; the copy is not timed. The
// server, its ports free ones written into the tree's SERVER.INI, serves all the starts.
// The benchmark's time is the launch interval, counter page_ms the other; the summary printed at
// the end gives min and median of every start of the run for both (and for the baseline, below). ZUVO_LAUNCH_WRAPPER puts a
// command in front of the terminal (a profiler: "perf record -g -o /tmp/zuvo.perf");
// ZUVO_LAUNCH_LOG names a file the terminal's output is appended to (kept after the run).
#include "BenchOnce.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kWindowTimeout = std::chrono::seconds(60);

// A free TCP port on loopback (bound, read back and released).
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (s >= 0) close(s);
  return port;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command; true on exit status 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Replaces every `from` by `to` in a file (bytes: the file is GBK).
bool ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

struct Mark {
  unsigned long long window = 0;
  int width = 0;
  int height = 0;
  Clock::time_point at;
};

// The marks written so far.
std::vector<Mark> ReadMarks(const fs::path& file) {
  std::vector<Mark> marks;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    Mark mark;
    long long nanoseconds = 0;
    if (fields >> word >> mark.window >> mark.width >> mark.height >> nanoseconds && word == "painted") {
      mark.at = Clock::time_point(std::chrono::nanoseconds(nanoseconds));
      marks.push_back(mark);
    }
  }
  return marks;
}

// The world of the whole run: the assembled tree, the virtual screen, the quote server.
class World {
 public:
  World() {
    char pattern[] = "/tmp/zuvo-launchbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      error_ = "no scratch folder";
      return;
    }
    scratch_ = pattern;
    template_ = scratch_ / "template";
    const std::string log = Quoted((scratch_ / "assemble.log").string());
    if (!Shell(Quoted(std::string(ZUVO_SOURCE_DIR) + "/scripts/assemble-install.sh") + " " +
               Quoted(ZUVO_BUILD_DIR) + " " + Quoted(template_.string()) + " >" + log + " 2>&1")) {
      error_ = "assemble-install.sh failed (see " + (scratch_ / "assemble.log").string() + ")";
      return;
    }
    if (!fs::exists(template_ / "bin" / "zuvo")) {
      error_ = "no terminal in the assembled tree (build the target zuvo)";
      return;
    }
    ports_ = {FreePort(), FreePort(), FreePort()};
    const fs::path serverIni = template_ / "bin" / "SERVER.INI";
    if (!ReplaceInFile(serverIni, "13130", std::to_string(ports_[0])) ||
        !ReplaceInFile(serverIni, "13152", std::to_string(ports_[1])) ||
        !ReplaceInFile(serverIni, "13153", std::to_string(ports_[2]))) {
      error_ = "cannot set the ports in SERVER.INI";
      return;
    }
    // A virtual screen another program's claimed the same display number for is refused: try
    // again on the next free one.
    for (int attempt = 0; attempt < 5 && !ScreenAnswers(); ++attempt) {
      StopScreen();
      if (!StartScreen()) return;
    }
    if (!ScreenAnswers()) {
      error_ = "the virtual X screen does not answer";
      return;
    }
    const std::string serverCommand =
        "ZUVO_MAIN_PORT=" + std::to_string(ports_[0]) + " ZUVO_REQUEST_PORT=" + std::to_string(ports_[1]) +
        " ZUVO_PUSH_PORT=" + std::to_string(ports_[2]) + " ZUVO_SERVER_STATE=" + Quoted(scratch_.string()) + " " +
        Quoted(std::string(ZUVO_SOURCE_DIR) + "/scripts/start-quote-server.sh") + " start " +
        Quoted(std::string(ZUVO_BUILD_DIR) + "/tools/quote-server/quote-server") + " " +
        Quoted(template_.string()) + " >" + Quoted((scratch_ / "server-start.log").string()) + " 2>&1";
    if (!Shell(serverCommand)) {
      error_ = "the quote server did not start (see " + (scratch_ / "server-start.log").string() + ")";
      return;
    }
    serverStarted_ = true;
  }

  ~World() {
    if (serverStarted_) {
      Shell("ZUVO_SERVER_STATE=" + Quoted(scratch_.string()) + " " +
            Quoted(std::string(ZUVO_SOURCE_DIR) + "/scripts/start-quote-server.sh") + " stop " +
            Quoted(template_.string()) + " >/dev/null 2>&1");
    }
    StopScreen();
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  const std::string& error() const { return error_; }

  struct Start {
    double loginSeconds = 0;
    double pageSeconds = 0;
  };

  // One start of the terminal up to its painted page; the terminal is killed afterwards (its
  // tree is thrown away). Empty on failure, with the reason in `why`.
  std::optional<Start> StartOnce(const char* program, std::string& why) {
    const fs::path run = scratch_ / "run";
    const fs::path marks = scratch_ / "marks";
    std::error_code ignored;
    fs::remove_all(run, ignored);
    fs::remove(marks, ignored);
    if (!Shell("cp -a " + Quoted(template_.string()) + " " + Quoted(run.string()))) {
      why = "cannot copy the tree";
      return std::nullopt;
    }
    if (program != nullptr && !Shell("cp -f " + Quoted(program) + " " + Quoted((run / "bin" / "zuvo").string()))) {
      why = std::string("cannot copy ") + program;
      return std::nullopt;
    }
    const std::string bin = (run / "bin").string();
    const char* logWanted = std::getenv("ZUVO_LAUNCH_LOG");
    const std::string log = logWanted != nullptr && logWanted[0] != '\0' ? logWanted : (scratch_ / "terminal.log").string();
    const Clock::time_point launched = Clock::now();
    const pid_t terminal = fork();
    if (terminal == 0) {
      if (chdir(bin.c_str()) != 0) _exit(127);
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("ZUVO_PAINT_MARKS", marks.c_str(), 1);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      if (const char* wrapper = std::getenv("ZUVO_LAUNCH_WRAPPER"); wrapper != nullptr && wrapper[0] != '\0') {
        const std::string command = "exec " + std::string(wrapper) + " ./zuvo";
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      } else {
        execl("./zuvo", "zuvo", static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    if (terminal < 0) {
      why = "no fork";
      return std::nullopt;
    }
    Start start;
    std::optional<Mark> dialog = WaitForMark(terminal, marks, false, why);
    std::optional<Mark> page;
    if (dialog) {
      start.loginSeconds = std::chrono::duration<double>(dialog->at - launched).count();
      // The dialog takes the key once it has the focus (no window manager gives it).
      Shell("DISPLAY=" + display_ + " xdotool windowfocus --sync " + std::to_string(dialog->window) + " >/dev/null 2>&1");
      const Clock::time_point pressed = Clock::now();
      if (!Shell("DISPLAY=" + display_ + " xdotool key --clearmodifiers Return")) {
        why = "xdotool failed";
      } else {
        page = WaitForMark(terminal, marks, true, why);
        if (page) start.pageSeconds = std::chrono::duration<double>(page->at - pressed).count();
      }
    }
    Stop(terminal);
    if (!page) {
      why += " (terminal output: " + log + ")";
      return std::nullopt;
    }
    return start;
  }

 private:
  bool ScreenAnswers() const {
    return screen_ > 0 && Shell("DISPLAY=" + display_ + " xdotool getdisplaygeometry >/dev/null 2>&1");
  }

  void StopScreen() {
    if (screen_ <= 0) return;
    kill(screen_, SIGTERM);
    waitpid(screen_, nullptr, 0);
    screen_ = -1;
  }

  // A virtual X screen on a free display number.
  bool StartScreen() {
    int ends[2];
    if (pipe(ends) != 0) {
      error_ = "no pipe";
      return false;
    }
    screen_ = fork();
    if (screen_ == 0) {
      close(ends[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      const std::string fd = std::to_string(ends[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    char number[32] = {};
    const ssize_t got = screen_ > 0 ? read(ends[0], number, sizeof number - 1) : -1;
    close(ends[0]);
    if (got <= 0) {
      error_ = "Xvfb did not start (is it installed? scripts/install-deps.sh installs it)";
      return false;
    }
    display_ = ":" + std::to_string(std::atoi(number));
    if (!Shell("command -v xdotool >/dev/null")) {
      error_ = "no xdotool (scripts/install-deps.sh installs it)";
      return false;
    }
    return true;
  }

  // Ends the terminal: at once, or under a wrapper (a profiler) by SIGTERM so that the wrapper
  // ends it and writes its results, then SIGKILL after ten seconds.
  static void Stop(pid_t terminal) {
    const char* wrapper = std::getenv("ZUVO_LAUNCH_WRAPPER");
    if (wrapper != nullptr && wrapper[0] != '\0') {
      kill(terminal, SIGTERM);
      for (int tenth = 0; tenth < 100; ++tenth) {
        if (waitpid(terminal, nullptr, WNOHANG) == terminal) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    kill(terminal, SIGKILL);
    waitpid(terminal, nullptr, 0);
  }

  // The first mark of a dialog (`main` false: narrower than 900 points) or of the main window.
  std::optional<Mark> WaitForMark(pid_t terminal, const fs::path& marks, bool main, std::string& why) {
    const Clock::time_point deadline = Clock::now() + kWindowTimeout;
    while (Clock::now() < deadline) {
      for (const Mark& mark : ReadMarks(marks)) {
        if ((mark.width >= 900) == main) return mark;
      }
      int status = 0;
      if (waitpid(terminal, &status, WNOHANG) == terminal) {
        why = "the terminal exited before its " + std::string(main ? "main window" : "first dialog") + " painted";
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    why = std::string(main ? "the main window" : "no dialog") + " did not paint within a minute";
    return std::nullopt;
  }

  fs::path scratch_;
  fs::path template_;
  std::vector<int> ports_;
  std::string display_;
  pid_t screen_ = -1;
  bool serverStarted_ = false;
  std::string error_;
};

std::optional<World> world;
struct Times {
  std::vector<double> login;
  std::vector<double> page;
};
Times built;
Times baseline;

// Starts `program` (null: the build's terminal) and records its times in `times`.
void Launch(benchmark::State& state, const char* program, Times& times) {
  if (!world) world.emplace();
  if (!world->error().empty()) {
    state.SkipWithError(world->error().c_str());
    return;
  }
  double pageSum = 0;
  for (auto _ : state) {
    std::string why;
    const std::optional<World::Start> start = world->StartOnce(program, why);
    if (!start) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.SetIterationTime(start->loginSeconds);
    times.login.push_back(start->loginSeconds);
    times.page.push_back(start->pageSeconds);
    pageSum += start->pageSeconds;
  }
  state.counters["page_ms"] = 1000 * pageSum / static_cast<double>(state.iterations());
}

void BM_LaunchToLoginThenPage(benchmark::State& state) { Launch(state, nullptr, built); }

// Another build of the terminal (ZUVO_LAUNCH_BASELINE names it, built with the paint marks) in
// the same run: with --benchmark_enable_random_interleaving its starts alternate with the
// build's, so both sides see the same load.
void BM_BaselineLaunchToLoginThenPage(benchmark::State& state) {
  Launch(state, std::getenv("ZUVO_LAUNCH_BASELINE"), baseline);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_LaunchToLoginThenPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::Iterations(3))
    ->ComputeStatistics("min", Min);

const bool baselineRegistered = [] {
  const char* program = std::getenv("ZUVO_LAUNCH_BASELINE");
  if (program == nullptr || program[0] == '\0') return false;
  benchmark::RegisterBenchmark("BM_BaselineLaunchToLoginThenPage", BM_BaselineLaunchToLoginThenPage)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(benchsupport::Iterations(3))
      ->ComputeStatistics("min", Min);
  return true;
}();

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world.reset();
  auto summary = [](const char* name, const Times& times) {
    if (times.login.empty()) return;
    std::printf("%s, %zu starts: launch to the login dialog min %.0f ms, median %.0f ms; Return to the painted page "
                "min %.0f ms, median %.0f ms\n",
                name, times.login.size(), 1000 * Min(times.login), 1000 * Median(times.login), 1000 * Min(times.page),
                1000 * Median(times.page));
  };
  summary("this build", built);
  summary("baseline", baseline);
  return 0;
}
