// The real program started the way ./run.sh starts it once its install tree is ready: the tree
// assembled by scripts/assemble-install.sh (the full-size sample market, the default page), then
// `scripts/start-quote-server.sh start SERVER ROOT TERMINAL`, the command run.sh gives, which
// starts the local quote server and at once the terminal (build/src/zuvo in the tree's bin/) on
// a virtual X screen (Xvfb, 1280x1024x24) while the server prepares its day. Per start, on a
// fresh copy of the assembled tree (run.sh assembles data/ anew every time; the copy is not
// timed), with a server of its own:
// - the command to the login dialog: from just before the command to the dialog's first whole
//   paint on the screen;
// - the command to the server's ports accepting (its "listening on" line);
// - Return to the page with its data: Return is pressed (xdotool, into the focused dialog) as
//   soon as the dialog has painted, as a trader who does not wait would, so the login first waits
//   for the server when it is not ready yet; to the later of the main window's first whole paint
//   (every window of it painted) and the server's last answer the default page waits for: the
//   snapshot extras of its quote list (type 9), the trend's minutes (type 10) and the K-line's bars
//   (type 12, every frame) of the page's first instrument, an index, and the first pushed quotes
//   after the subscription (type 8). The terminal paints what comes within a frame; the server's
//   --verbose lines (ZUVO_SERVER_OPTIONS), read from its log as they are written, time the
//   answers;
// - the later of Return and the server accepting, to the page with its data: what the page takes
//   once nothing but the terminal and the server's answers are waited for.
// The program writes its paint marks itself when ZUVO_PAINT_MARKS names a file (the platform's
// top-level windows, with CLOCK_MONOTONIC times). The benchmark's time is the command to the
// login dialog, counter page_ms Return to the page; each start's figures are printed as it ends,
// and the summary at the end gives every start and min, median and max of each figure (and of
// the baseline, below).
// ZUVO_LAUNCH_SERVER names another quote server program to start (an earlier build's, to compare);
// ZUVO_LAUNCH_WRAPPER puts a command in front of the terminal (a profiler: "perf record -g -o
// /tmp/zuvo.perf"); ZUVO_LAUNCH_LOG names a file the script's and the terminal's output is
// appended to (kept after the run).
#include "BenchMedian.h"
#include "BenchOnce.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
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

// True when a connection to the loopback port is accepted.
bool PortAccepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return accepted;
}

// One line of the server's output and when the benchmark read it.
struct ServerLine {
  Clock::time_point at;
  std::string text;
};

// The server's log as the start script writes it, read on a thread of its own as it grows (from
// the moment the script makes the file), each line timed when read.
class LogTail {
 public:
  explicit LogTail(fs::path file) : file_(std::move(file)), reader_([this] { Read(); }) {}
  ~LogTail() {
    stop_ = true;
    reader_.join();
  }
  LogTail(const LogTail&) = delete;
  LogTail& operator=(const LogTail&) = delete;

  std::vector<ServerLine> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  // When the server's line saying that it listens was read.
  std::optional<Clock::time_point> Listening() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ServerLine& line : lines_) {
      if (line.text.find("quote-server: listening on") != std::string::npos) return line.at;
    }
    return std::nullopt;
  }

 private:
  void Read() {
    int fd = -1;
    std::string pending;
    char chunk[65536];
    while (!stop_) {
      if (fd < 0) fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t got = fd >= 0 ? read(fd, chunk, sizeof chunk) : 0;
      if (got <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const Clock::time_point at = Clock::now();
      pending.append(chunk, static_cast<std::size_t>(got));
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        lines_.push_back({at, pending.substr(0, end)});
        pending.erase(0, end + 1);
      }
    }
    if (fd >= 0) close(fd);
  }

  fs::path file_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<ServerLine> lines_;
  std::thread reader_;   // last: starts once the rest is made
};

// The reply type of a --verbose answer line ("[7 request] -> type 12 frame 2/3 length ..."), its
// connection and whether it is the reply's last frame; false for another line.
bool AnswerLine(const std::string& line, std::string* connection, int* type, bool* last) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']', open);
  const std::size_t arrow = line.find("] -> type ", open);
  if (open == std::string::npos || close == std::string::npos || arrow != close) return false;
  *connection = line.substr(open, close - open + 1);
  int index = 0, count = 0;
  if (std::sscanf(line.c_str() + arrow + 10, "%d frame %d/%d", type, &index, &count) != 3) return false;
  *last = index + 1 == count;
  return true;
}

// When the server had sent, after `from`, everything the default page waits for: the last of
// the first complete answers of types 9, 10 and 12 on the request connection and the first push
// of quotes (type 8) after a subscription (type 100) on the push connection. Empty while one is
// missing; *missing names them.
std::optional<Clock::time_point> PageAnswered(const std::vector<ServerLine>& lines, Clock::time_point from,
                                              std::string* missing, std::string* each = nullptr) {
  std::optional<Clock::time_point> snapshot, minutes, bars, pushed;
  // The server's own part of each: from the request's arrival (the subscription's for the
  // pushes) on its connection to the answer's last frame.
  double ownPart[4] = {};
  std::vector<std::pair<std::string, Clock::time_point>> asked;   // "[7 request] 9" -> when
  std::vector<std::string> subscribed;
  const auto askedAt = [&](const std::string& key) {
    for (auto it = asked.rbegin(); it != asked.rend(); ++it) {
      if (it->first == key) return it->second;
    }
    return from;
  };
  for (const ServerLine& line : lines) {
    if (line.at < from) continue;
    const std::size_t request = line.text.find("] <- type ");
    if (request != std::string::npos) {
      const std::size_t open = line.text.find('[');
      int type = 0;
      if (std::sscanf(line.text.c_str() + request + 10, "%d", &type) == 1) {
        const std::string connection = line.text.substr(open, request - open + 1);
        asked.emplace_back(connection + " " + std::to_string(type), line.at);
        if (type == 100) subscribed.push_back(connection);
      }
      continue;
    }
    std::string connection;
    int type = 0;
    bool last = false;
    if (!AnswerLine(line.text, &connection, &type, &last) || !last) continue;
    const auto own = [&](int asking) {
      return std::chrono::duration<double, std::milli>(line.at - askedAt(connection + " " + std::to_string(asking))).count();
    };
    if (type == 9 && !snapshot) {
      snapshot = line.at;
      ownPart[0] = own(9);
    }
    if (type == 10 && !minutes) {
      minutes = line.at;
      ownPart[1] = own(10);
    }
    if (type == 12 && !bars) {
      bars = line.at;
      ownPart[2] = own(12);
    }
    if (type == 8 && !pushed && std::find(subscribed.begin(), subscribed.end(), connection) != subscribed.end()) {
      pushed = line.at;
      ownPart[3] = own(100);
    }
  }
  missing->clear();
  if (!snapshot) *missing += " snapshot extras (9)";
  if (!minutes) *missing += " trend minutes (10)";
  if (!bars) *missing += " K-line bars (12)";
  if (!pushed) *missing += " pushed quotes (8)";
  if (!missing->empty()) return std::nullopt;
  if (each != nullptr) {
    const auto ms = [&](Clock::time_point at) { return std::to_string(static_cast<long>(std::chrono::duration<double, std::milli>(at - from).count() + 0.5)); };
    const auto part = [](double value) { return std::to_string(static_cast<long>(value + 0.5)); };
    *each = "9: " + ms(*snapshot) + ", 10: " + ms(*minutes) + ", 12: " + ms(*bars) + ", 8: " + ms(*pushed) +
            " ms; the server's part from each request: " + part(ownPart[0]) + ", " + part(ownPart[1]) + ", " +
            part(ownPart[2]) + ", " + part(ownPart[3]) + " ms";
  }
  return std::max({*snapshot, *minutes, *bars, *pushed});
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
    if (!fs::exists(fs::path(ZUVO_BUILD_DIR) / "tools" / "quote-server" / "quote-server")) {
      error_ = "no quote server program (build the target quote-server)";
      return;
    }
  }

  ~World() {
    StopScreen();
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  const std::string& error() const { return error_; }

  struct Start {
    double loginSeconds = 0;    // the command to the login dialog's first whole paint
    double serverSeconds = 0;   // the command to the server's ports accepting
    double returnSeconds = 0;   // the command to Return
    double pageSeconds = 0;     // Return to the page painted with its data
    double readySeconds = 0;    // the later of Return and the server accepting, to the same
    double paintedSeconds = 0;  // Return to the main window's first whole paint
    double answeredSeconds = 0; // Return to the server's last answer the page waits for
    std::string answers;        // when each of them was sent
  };

  // One start of the script's path up to the page with its data; the terminal and the server
  // are ended afterwards (the tree is thrown away). Empty on failure, with the reason in `why`.
  std::optional<Start> StartOnce(const char* program, std::string& why) {
    const fs::path run = scratch_ / "run";
    const fs::path marks = scratch_ / "marks";
    const fs::path state = scratch_ / "state";
    std::error_code ignored;
    fs::remove_all(run, ignored);
    fs::remove(marks, ignored);
    fs::remove(state / "quote-server.log", ignored);
    fs::remove(state / "quote-server.pid", ignored);
    fs::create_directories(state, ignored);
    if (!Shell("cp -a " + Quoted(template_.string()) + " " + Quoted(run.string()))) {
      why = "cannot copy the tree";
      return std::nullopt;
    }
    if (program != nullptr && !Shell("cp -f " + Quoted(program) + " " + Quoted((run / "bin" / "zuvo").string()))) {
      why = std::string("cannot copy ") + program;
      return std::nullopt;
    }
    // The terminal the script runs in bin/: the program itself, or a script that puts the
    // wrapper in front of it.
    std::string terminal = (run / "bin" / "zuvo").string();
    if (const char* wrapper = std::getenv("ZUVO_LAUNCH_WRAPPER"); wrapper != nullptr && wrapper[0] != '\0') {
      terminal = (scratch_ / "wrapped-zuvo").string();
      std::ofstream out(terminal, std::ios::trunc);
      out << "#!/bin/sh\nexec " << wrapper << " ./zuvo\n";
      out.close();
      fs::permissions(terminal, fs::perms::owner_all, ignored);
    }
    const char* otherServer = std::getenv("ZUVO_LAUNCH_SERVER");
    const std::string server = otherServer != nullptr && otherServer[0] != '\0'
                                   ? std::string(otherServer)
                                   : std::string(ZUVO_BUILD_DIR) + "/tools/quote-server/quote-server";
    const std::string script = std::string(ZUVO_SOURCE_DIR) + "/scripts/start-quote-server.sh";
    const std::string root = run.string();
    const char* logWanted = std::getenv("ZUVO_LAUNCH_LOG");
    const std::string log = logWanted != nullptr && logWanted[0] != '\0' ? logWanted : (scratch_ / "terminal.log").string();

    // The script's environment and arguments, made before the fork (the log's reader thread
    // runs: the child only execs).
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"DISPLAY", display_},
        {"QT_QPA_PLATFORM", "xcb"},
        {"ZUVO_PAINT_MARKS", marks.string()},
        {"ZUVO_MAIN_PORT", std::to_string(ports_[0])},
        {"ZUVO_REQUEST_PORT", std::to_string(ports_[1])},
        {"ZUVO_PUSH_PORT", std::to_string(ports_[2])},
        {"ZUVO_SERVER_STATE", state.string()},
        {"ZUVO_SERVER_OPTIONS", "--verbose"},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      if (std::none_of(settings.begin(), settings.end(), [&](const auto& setting) { return setting.first == name; })) {
        environment.push_back(text);
      }
    }
    for (const auto& [name, value] : settings) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string arguments[] = {"bash", script, "start", server, root, terminal};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Start start;
    LogTail serverLog(state / "quote-server.log");
    const Clock::time_point commanded = Clock::now();
    const pid_t started = fork();
    if (started == 0) {
      // A process group of its own: the script, the server and the terminal end together.
      setpgid(0, 0);
      const int quiet = open("/dev/null", O_RDONLY);
      if (quiet >= 0) dup2(quiet, 0);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execve("/bin/bash", argv.data(), envp.data());
      _exit(127);
    }
    if (started < 0) {
      why = "no fork";
      return std::nullopt;
    }
    setpgid(started, started);
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::optional<Mark> dialog = WaitForMark(started, marks, false, why);
    std::optional<Mark> page;
    std::optional<Clock::time_point> answered;
    std::optional<Clock::time_point> listening;
    if (dialog) {
      start.loginSeconds = seconds(dialog->at - commanded);
      // The dialog takes the key once it has the focus (no window manager gives it).
      Shell("DISPLAY=" + display_ + " xdotool windowfocus --sync " + std::to_string(dialog->window) + " >/dev/null 2>&1");
      const Clock::time_point pressed = Clock::now();
      start.returnSeconds = seconds(pressed - commanded);
      if (!Shell("DISPLAY=" + display_ + " xdotool key --clearmodifiers Return")) {
        why = "xdotool failed";
      } else {
        page = WaitForMark(started, marks, true, why);
        if (page) {
          start.paintedSeconds = seconds(page->at - pressed);
          const Clock::time_point deadline = Clock::now() + kWindowTimeout;
          std::string missing;
          while (!(answered = PageAnswered(serverLog.Lines(), pressed, &missing, &start.answers)) &&
                 Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          listening = serverLog.Listening();
          if (!answered) {
            why = "the server did not answer the page within a minute: missing" + missing;
          } else if (!listening) {
            why = "the server's log has no line saying that it listens";
          } else {
            start.answeredSeconds = seconds(*answered - pressed);
            start.pageSeconds = std::max(start.paintedSeconds, start.answeredSeconds);
            start.serverSeconds = seconds(*listening - commanded);
            const Clock::time_point ready = std::max(pressed, *listening);
            start.readySeconds = start.pageSeconds - seconds(ready - pressed);
          }
        }
      }
    }
    Stop(started);
    if (!page || !answered || !listening) {
      why += " (output of the script and the terminal: " + log + ")";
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

  // Ends the script's process group: SIGTERM, which ends the terminal (or its wrapper, which
  // then writes its results) and the server, and lets the script stop what is left; SIGKILL
  // after ten seconds. Then waits until the server's main port is free for the next start.
  void Stop(pid_t script) {
    kill(-script, SIGTERM);
    bool ended = false;
    for (int tenth = 0; tenth < 100 && !ended; ++tenth) {
      ended = waitpid(script, nullptr, WNOHANG) == script;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-script, SIGKILL);
    if (!ended) waitpid(script, nullptr, 0);
    for (int tenth = 0; tenth < 100 && PortAccepts(ports_[0]); ++tenth) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
        why = "the script ended before the terminal's " + std::string(main ? "main window" : "first dialog") + " painted";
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
  std::string error_;
};

std::optional<World> world;
struct Times {
  std::vector<double> login;
  std::vector<double> server;
  std::vector<double> page;
  std::vector<double> ready;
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
    times.server.push_back(start->serverSeconds);
    times.page.push_back(start->pageSeconds);
    times.ready.push_back(start->readySeconds);
    pageSum += start->pageSeconds;
    std::printf("%s start %zu: the command to the login dialog %.0f ms, to the server accepting %.0f ms, to Return "
                "%.0f ms; Return to the page with its data %.0f ms (painted %.0f ms, answered %.0f ms: %s), from the "
                "later of Return and the server accepting %.0f ms\n",
                program == nullptr ? "this build" : "baseline", times.page.size(), 1000 * start->loginSeconds,
                1000 * start->serverSeconds, 1000 * start->returnSeconds, 1000 * start->pageSeconds,
                1000 * start->paintedSeconds, 1000 * start->answeredSeconds, start->answers.c_str(),
                1000 * start->readySeconds);
    std::fflush(stdout);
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
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

BENCHMARK(BM_LaunchToLoginThenPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::Iterations(5))
    ->ComputeStatistics("min", Min)
    ->ComputeStatistics("max", Max);

const bool baselineRegistered = [] {
  const char* program = std::getenv("ZUVO_LAUNCH_BASELINE");
  if (program == nullptr || program[0] == '\0') return false;
  benchmark::RegisterBenchmark("BM_BaselineLaunchToLoginThenPage", BM_BaselineLaunchToLoginThenPage)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(benchsupport::Iterations(5))
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max);
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world.reset();
  auto summary = [](const char* name, const Times& times) {
    if (times.login.empty()) return;
    std::printf("%s, %zu starts of scripts/start-quote-server.sh as ./run.sh runs it, each with a fresh quote "
                "server:\n", name, times.login.size());
    std::printf("  the command (tree ready) to the login dialog: %s\n", benchsupport::EachAndFigures(times.login).c_str());
    std::printf("  the command to the server's ports accepting: %s\n", benchsupport::EachAndFigures(times.server).c_str());
    std::printf("  Return (pressed at the dialog) to the page with its data: %s\n", benchsupport::EachAndFigures(times.page).c_str());
    std::printf("  the later of Return and the server accepting, to the page with its data: %s\n",
                benchsupport::EachAndFigures(times.ready).c_str());
  };
  summary("this build", built);
  summary("baseline", baseline);
  return 0;
}
