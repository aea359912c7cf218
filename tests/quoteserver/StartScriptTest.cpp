// scripts/start-quote-server.sh, the part of ./run.sh that makes the local quote server the
// terminal's default: it starts the server and waits for its ports, or runs the terminal in the
// program folder at once while the server prepares, says so, and stops the server after it;
// it stops a server it left running, and reports a port in use. No case leaves a process behind. And the server list the program folder ships,
// which points the terminal at that server.
#include "quoteserver/ServerFixture.h"
#include "support/install/SourceTree.h"
#include "support/Waits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace quoteservertest {
namespace {

namespace fs = std::filesystem;

const fs::path& SourceTop() {
  static const fs::path top = testsupport::SourceTop();
  return top;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True while the process runs; an exited one that nobody has reaped yet counts as gone.
bool Running(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// A socket bound to a free loopback port, listening or not.
struct Holder {
  int fd = -1;
  std::uint16_t port = 0;
  explicit Holder(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        (!listening || ::listen(fd, 4) == 0)) {
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
      port = ntohs(address.sin_port);
    }
  }
  ~Holder() { Release(); }
  void Release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// A program that listens on a free loopback port and never accepts, its queue full (a backlog of
// none holds one connection, made here): a further connection neither completes nor is refused,
// the kernel dropping its attempts for a couple of minutes.
struct FullQueue {
  Holder listener{false};
  int queued = -1;
  FullQueue() {
    if (listener.port == 0 || ::listen(listener.fd, 0) != 0) return;
    queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener.port);
    if (::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) listener.port = 0;
  }
  ~FullQueue() {
    if (queued >= 0) ::close(queued);
  }
  // True when a connection to the port has neither completed nor failed after `milliseconds`.
  bool ConnectHangs(int milliseconds) const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener.port);
    bool hangs = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EINPROGRESS) {
      pollfd wanted{fd, POLLOUT, 0};
      hangs = ::poll(&wanted, 1, milliseconds) == 0;
    }
    ::close(fd);
    return hangs;
  }
};

// An INI file's keys by section, checked as the terminal's files are kept: CRLF line ends, the
// last line ended too, every key in a section and none twice.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
void ReadIni(const std::string& bytes, IniSections* sections) {
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line ends too";
  std::string section;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    ASSERT_GT(end, at) << "a bare LF at " << at;
    ASSERT_EQ(bytes[end - 1], '\r') << "a bare LF at " << end;
    const std::string line = bytes.substr(at, end - 1 - at);
    at = end + 1;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "a bare CR in \"" << line << '"';
    if (line.empty()) continue;
    if (line.front() == '[') {
      ASSERT_EQ(line.back(), ']') << line;
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    ASSERT_FALSE(section.empty()) << "a key before any section: " << line;
    EXPECT_TRUE((*sections)[section].emplace(line.substr(0, equals), line.substr(equals + 1)).second)
        << "a key twice: " << line;
  }
}

class StartScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = SampleRoot();
    ASSERT_FALSE(root_.empty());
    std::string pattern = (fs::temp_directory_path() / "zuvo-qs-start-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    state_ = pattern;
    // Three free ports: taken, noted and let go.
    Holder ports[3] = {Holder(false), Holder(false), Holder(false)};
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(ports[i].port, 0);
      ports_[i] = ports[i].port;
    }
  }
  void TearDown() override {
    Run("stop " + Quoted(root_));
    fs::remove_all(state_);
  }

  static std::string Quoted(const fs::path& path) {
    std::string quoted(1, '"');
    quoted += path.string();
    quoted += '"';
    return quoted;
  }

  // Runs the script with the test's ports and state folder (and `settings_`, shell assignments
  // that come after them); its exit status, output and errors.
  int Run(const std::string& arguments) {
    std::string command = "ZUVO_MAIN_PORT=" + std::to_string(ports_[0]) +
                          " ZUVO_REQUEST_PORT=" + std::to_string(ports_[1]) +
                          " ZUVO_PUSH_PORT=" + std::to_string(ports_[2]) + " ZUVO_SERVER_STATE=" + Quoted(state_) +
                          " ZUVO_SERVER_START_TENTHS=" + std::to_string(startTenths_) + " " + settings_ +
                          " " + Quoted(SourceTop() / "scripts" / "start-quote-server.sh") + " " + arguments + " >" +
                          Quoted(state_ / "out.txt") + " 2>" + Quoted(state_ / "err.txt");
    const int status = std::system(command.c_str());
    output_ = ReadText(state_ / "out.txt");
    errors_ = ReadText(state_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string StartArguments(const fs::path& terminal = {}) const {
    std::string arguments = "start ";
    arguments += Quoted(ToolProgram("quote-server", "quote-server"));
    arguments += ' ';
    arguments += Quoted(root_);
    if (!terminal.empty()) arguments.append(1, ' ').append(Quoted(terminal));
    return arguments;
  }
  pid_t PidFromFile() const { return static_cast<pid_t>(std::atoi(ReadText(state_ / "quote-server.pid").c_str())); }

  fs::path root_;
  fs::path state_;
  std::uint16_t ports_[3] = {};
  std::string output_;
  std::string errors_;
  // How long the server may take to listen, and the terminal's login waits for it.
  int startTenths_ = testsupport::kSafetyNetSeconds * 10;
  std::string settings_;
};

TEST_F(StartScriptTest, StartsTheServerUntilStoppedAndLeavesNothingBehind) {
  ASSERT_EQ(Run(StartArguments(root_ / "bin" / "no-terminal-yet")), 0) << errors_;
  EXPECT_NE(output_.find("main port " + std::to_string(ports_[0])), std::string::npos) << output_;
  EXPECT_NE(output_.find("Stop it with:"), std::string::npos) << output_;
  const pid_t pid = PidFromFile();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Running(pid));
  for (std::uint16_t port : ports_) {
    RawClient client(port);
    EXPECT_TRUE(client.connected()) << port;
  }
  RawClient request(ports_[1]);
  EXPECT_TRUE(request.LogIn());
  // A second start refuses: the first server still runs.
  EXPECT_EQ(Run(StartArguments()), 1);
  EXPECT_NE(errors_.find("still running"), std::string::npos) << errors_;

  ASSERT_EQ(Run("stop " + Quoted(root_)), 0) << errors_;
  EXPECT_FALSE(Running(pid));
  EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
  EXPECT_TRUE(request.WaitClosed());
}

TEST_F(StartScriptTest, RunsTheTerminalInItsFolderAndStopsTheServerAfterIt) {
  fs::create_directories(root_ / "bin");
  const fs::path terminal = root_ / "bin" / "terminal-stand-in";
  {
    std::ofstream script(terminal);
    script << "#!/bin/sh\npwd > " << Quoted(state_ / "cwd.txt") << "\ncat " << Quoted(state_ / "quote-server.pid")
           << " > " << Quoted(state_ / "seen-pid.txt") << "\nexit 7\n";
  }
  fs::permissions(terminal, fs::perms::owner_all);
  EXPECT_EQ(Run(StartArguments(terminal)), 7) << "the terminal's exit status" << errors_;
  EXPECT_EQ(ReadText(state_ / "cwd.txt"), (root_ / "bin").string() + "\n");
  const pid_t pid = static_cast<pid_t>(std::atoi(ReadText(state_ / "seen-pid.txt").c_str()));
  ASSERT_GT(pid, 0) << "the server ran while the terminal did";
  EXPECT_FALSE(Running(pid));
  EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
  // Stopping a server that is gone or going prints nothing: the user has nothing to act on.
  EXPECT_EQ(errors_, "");
  fs::remove(terminal);
}

// The terminal starts while the server still prepares its day: here the server program waits
// behind a gate that only the terminal opens, so a script that waited for the ports first would
// never start the terminal. The console says what is waited for before the terminal starts, and
// says when the server accepts (or why it did not) while the terminal runs; the terminal is told
// how long its login may wait for the server.
TEST_F(StartScriptTest, TheTerminalStartsWhileTheServerPreparesAndHearsWhenItIsReady) {
  struct Case {
    const char* name;
    const char* server;   // what the gated server does once the terminal opens the gate
    const char* line;     // the console line the terminal waits for
    bool onErrors;        // ... on standard error
  };
  const std::string real = Quoted(ToolProgram("quote-server", "quote-server"));
  const std::string serves = "exec " + real + " \"$@\"";
  const std::string fails = "echo 'quote-server: the market is not there' >&2; exit 2";
  const Case cases[] = {
      {"the server comes up", serves.c_str(), "Local quote server ready after", false},
      {"the server stops first", fails.c_str(), "the quote server did not come up: quote-server: the market is not there",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path gate = state_ / "gate";
    const fs::path folder = state_ / "gated";
    fs::remove(gate);
    fs::create_directories(folder);
    const fs::path server = folder / "quote-server";
    {
      std::ofstream script(server);
      script << "#!/bin/sh\nwhile [ ! -e " << Quoted(gate) << " ]; do sleep 0.05; done\n" << c.server << "\n";
    }
    fs::permissions(server, fs::perms::owner_all);
    const fs::path terminal = folder / "terminal-stand-in";
    const fs::path heard = state_ / (c.onErrors ? "err.txt" : "out.txt");
    {
      std::ofstream script(terminal);
      script << "#!/bin/sh\n"
             << "echo \"$ZUVO_LOCAL_SERVER_WAIT\" > " << Quoted(state_ / "wait.txt") << "\n"
             << "cp " << Quoted(state_ / "out.txt") << " " << Quoted(state_ / "out-at-start.txt") << "\n"
             << "touch " << Quoted(gate) << "\n"
             << "for i in $(seq " << testsupport::kSafetyNetSeconds * 10 << "); do\n"
             << "  grep -q " << Quoted(c.line) << " " << Quoted(heard) << " && exit 5\n"
             << "  sleep 0.1\n"
             << "done\n"
             << "exit 1\n";
    }
    fs::permissions(terminal, fs::perms::owner_all);
    std::string arguments = "start " + Quoted(server) + " " + Quoted(root_) + " " + Quoted(terminal);
    EXPECT_EQ(Run(arguments), 5) << "the terminal heard the line while it ran: " << output_ << errors_;
    EXPECT_EQ(ReadText(state_ / "wait.txt"), std::to_string(testsupport::kSafetyNetSeconds) + "\n");
    const std::string atStart = ReadText(state_ / "out-at-start.txt");
    EXPECT_NE(atStart.find("Local quote server starting"), std::string::npos) << atStart;
    EXPECT_NE(atStart.find("waits for the server"), std::string::npos) << atStart;
    EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
    for (std::uint16_t port : ports_) {
      RawClient client(port);
      EXPECT_FALSE(client.connected()) << "the server stopped after the terminal: " << port;
    }
    if (!c.onErrors) {
      EXPECT_EQ(errors_, "");
    }
  }
}

// A server that ends at once (a bad option, a broken tree): the terminal, already running, is
// told so through the file it was named, with the server's own reason and the log that holds
// it, well before the seconds its login may wait; the note goes with the terminal.
TEST_F(StartScriptTest, AServerThatEndsAtOnceIsNotedForTheTerminalWithItsReasonAndLog) {
  const fs::path folder = state_ / "broken";
  fs::create_directories(folder);
  const fs::path server = folder / "quote-server";
  {
    std::ofstream script(server);
    script << "#!/bin/sh\necho 'quote-server: unknown option --bogus' >&2\nexit 2\n";
  }
  fs::permissions(server, fs::perms::owner_all);
  const fs::path terminal = folder / "terminal-stand-in";
  {
    std::ofstream script(terminal);
    script << "#!/bin/sh\n"
           << "echo \"$ZUVO_LOCAL_SERVER_EXIT\" > " << Quoted(state_ / "named.txt") << "\n"
           << "for i in $(seq " << testsupport::kSafetyNetSeconds * 10 << "); do\n"
           << "  [ -f \"$ZUVO_LOCAL_SERVER_EXIT\" ] && cp \"$ZUVO_LOCAL_SERVER_EXIT\" " << Quoted(state_ / "seen.txt")
           << " && exit 5\n"
           << "  sleep 0.1\n"
           << "done\n"
           << "exit 1\n";
  }
  fs::permissions(terminal, fs::perms::owner_all);
  EXPECT_EQ(Run("start " + Quoted(server) + " " + Quoted(root_) + " " + Quoted(terminal)), 5)
      << "the terminal saw the note: " << output_ << errors_;
  EXPECT_EQ(ReadText(state_ / "named.txt"), (state_ / "quote-server.exit").string() + "\n");
  EXPECT_EQ(ReadText(state_ / "seen.txt"),
            "quote-server: unknown option --bogus\n" + (state_ / "quote-server.log").string() + "\n");
  EXPECT_NE(errors_.find("did not come up: quote-server: unknown option --bogus"), std::string::npos) << errors_;
  EXPECT_FALSE(fs::exists(state_ / "quote-server.exit")) << "the note goes with the terminal";
  EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
}

TEST_F(StartScriptTest, APortInUseIsReportedAndNothingIsLeftRunning) {
  struct Case {
    const char* name;
    bool listening;
    const char* reason;
  };
  const Case cases[] = {
      {"another program listens", true, "is in use by another program"},
      {"another program holds the port", false, "Address already in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder holder(c.listening);
    ASSERT_NE(holder.port, 0);
    ports_[2] = holder.port;
    EXPECT_EQ(Run(StartArguments()), 1);
    EXPECT_NE(errors_.find(std::to_string(holder.port)), std::string::npos) << errors_;
    EXPECT_NE(errors_.find(c.reason), std::string::npos) << errors_;
    EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
    for (std::uint16_t port : {ports_[0], ports_[1]}) {
      RawClient client(port);
      EXPECT_FALSE(client.connected()) << "no server left on " << port;
    }
  }
}

// A program that listens on the main port but never accepts (its queue full): a connection to it
// neither completes nor is refused. The server cannot listen there and ends; the terminal, already
// running, is told so with the server's own line and its log within the minute its login waits
// by default, rather than the start hanging on the port while the login counts the minute out.
TEST_F(StartScriptTest, APortHeldWithoutAcceptingIsNotedForTheTerminalWithinItsWait) {
  FullQueue holder;
  ASSERT_NE(holder.listener.port, 0);
  ASSERT_TRUE(holder.ConnectHangs(300)) << "a connection to the held port neither completes nor is refused";
  ports_[0] = holder.listener.port;
  startTenths_ = 600;
  fs::create_directories(root_ / "bin");   // where the terminal runs
  const fs::path folder = state_ / "held";
  fs::create_directories(folder);
  const fs::path terminal = folder / "terminal-stand-in";
  {
    // As the login does: the note is looked for until the seconds the terminal was given run out.
    std::ofstream script(terminal);
    script << "#!/bin/sh\n"
           << "for i in $(seq $((ZUVO_LOCAL_SERVER_WAIT * 10))); do\n"
           << "  [ -f \"$ZUVO_LOCAL_SERVER_EXIT\" ] && cp \"$ZUVO_LOCAL_SERVER_EXIT\" " << Quoted(state_ / "seen.txt")
           << " && exit 5\n"
           << "  sleep 0.1\n"
           << "done\n"
           << "exit 1\n";
  }
  fs::permissions(terminal, fs::perms::owner_all);
  EXPECT_EQ(Run(StartArguments(terminal)), 5) << "the terminal saw the note: " << output_ << errors_;
  const std::string reason =
      "quote-server: cannot listen on 127.0.0.1:" + std::to_string(holder.listener.port) + " (main port): Address already in use";
  EXPECT_EQ(ReadText(state_ / "seen.txt"), reason + "\n" + (state_ / "quote-server.log").string() + "\n");
  EXPECT_NE(errors_.find("did not come up: " + reason), std::string::npos) << errors_;
  EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
  for (std::uint16_t port : {ports_[1], ports_[2]}) {
    RawClient client(port);
    EXPECT_FALSE(client.connected()) << "no server left on " << port;
  }
}

// The ports the server is given are the ones the terminal of the tree looks for: the start writes
// them into bin/SERVER.INI before the terminal runs, for the list's servers on this machine and
// the request and push ports all servers share, and leaves every other byte alone (the user's
// other servers, the GBK names, the CRLF line ends).
TEST_F(StartScriptTest, TheTerminalLooksForTheServerOnThePortsItIsGiven) {
  const std::string shipped = ReadText(SourceTop() / "dist" / "bin" / "SERVER.INI");
  const std::string main = std::to_string(ports_[0]);
  const std::string request = std::to_string(ports_[1]);
  const std::string push = std::to_string(ports_[2]);
  const auto replaced = [](std::string text, const std::vector<std::pair<std::string, std::string>>& lines) {
    for (const auto& [from, to] : lines) {
      const std::size_t at = text.find("\r\n" + from + "\r\n");
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at + 2, from.size(), to);
    }
    return text;
  };
  // A user's list: a remote server first and selected, this machine's second, no push port.
  const std::string users =
      "[RIGHT]\r\nlastindex=0\r\nsvraddr0=quotes.example.net\r\ncompany0=远程行情\r\nNetwork0=2\r\nsvrport0=7709\r\n"
      "svraddr1=localhost\r\ncompany1=本地行情服务器\r\nNetwork1=1\r\nsvrport1=13130\r\n\r\n"
      "[Server]\r\nAddress=quotes.example.net\r\nPort=7709\r\nPort1=13152\r\n";
  // This machine's server without its port, which the terminal reads as 13130, and [Server]
  // naming it without one: the ports are added where the terminal looks for them.
  const std::string portless =
      "[RIGHT]\r\nlastindex=1\r\nsvraddr0=quotes.example.net\r\ncompany0=远程行情\r\nsvrport0=7709\r\n"
      "svraddr1=\"LocalHost\"\r\ncompany1=本地行情服务器\r\nNetwork1=1\r\n\r\n"
      "[Server]\r\nAddress=localhost\r\nPort1=13152\r\nPort2=13153\r\n\r\n[Other]\r\nsvrport1=1\r\n";
  // A lone CR ends a line for the terminal, so the port after it is this machine's server's.
  const std::string loneCr = "[RIGHT]\r\nsvraddr0=127.0.0.1\rsvrport0=13130\r\ncompany0=本地\r\n[Server]\r\n"
                             "Port1=13152\r\nPort2=13153\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    bool crlf = true;   // every line ends with CR LF
  };
  const Case cases[] = {
      {"the shipped list", shipped,
       replaced(shipped, {{"svrport0=13130", "svrport0=" + main},
                          {"Port=13130", "Port=" + main},
                          {"Port1=13152", "Port1=" + request},
                          {"Port2=13153", "Port2=" + push}})},
      {"a user's list", users,
       replaced(users, {{"svrport1=13130", "svrport1=" + main}, {"Port1=13152", "Port1=" + request}}) + "Port2=" +
           push + "\r\n"},
      {"this machine's server without its port", portless,
       replaced(portless, {{"svraddr1=\"LocalHost\"", "svraddr1=\"LocalHost\"\r\nsvrport1=" + main},
                           {"Port1=13152", "Port1=" + request},
                           {"Port2=13153", "Port2=" + push + "\r\nPort=" + main}})},
      {"a line ended by a lone CR", loneCr,
       "[RIGHT]\r\nsvraddr0=127.0.0.1\rsvrport0=" + main + "\r\ncompany0=本地\r\n[Server]\r\nPort1=" + request +
           "\r\nPort2=" + push + "\r\n",
       false},
  };
  const fs::path tree = state_ / "tree";
  const fs::path server = state_ / "ended" / "quote-server";
  fs::create_directories(tree / "bin");
  fs::create_directories(server.parent_path());
  {
    std::ofstream script(server);
    script << "#!/bin/sh\nexit 3\n";
  }
  fs::permissions(server, fs::perms::owner_all);
  const fs::path terminal = tree / "bin" / "terminal-stand-in";
  {
    std::ofstream script(terminal);
    script << "#!/bin/sh\ncp SERVER.INI " << Quoted(state_ / "seen.ini") << "\n";
  }
  fs::permissions(terminal, fs::perms::owner_all);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(tree / "bin" / "SERVER.INI", std::ios::binary | std::ios::trunc) << c.before;
    fs::remove(state_ / "seen.ini");
    EXPECT_EQ(Run("start " + Quoted(server) + " " + Quoted(tree) + " " + Quoted(terminal)), 0) << errors_;
    const std::string seen = ReadText(state_ / "seen.ini");
    EXPECT_EQ(seen, c.after);
    if (c.crlf) {
      IniSections sections;
      ASSERT_NO_FATAL_FAILURE(ReadIni(seen, &sections));
    }
  }
}

// The ports come from the environment and go into the server's command line and SERVER.INI as
// they are: one that is not a number from 1 to 65535 (a word, a line break that would add lines to
// SERVER.INI), or one given twice, is refused with what is wrong before anything is written or
// started.
TEST_F(StartScriptTest, APortThatIsNotOneIsRefusedBeforeAnythingIsWritten) {
  const std::string shipped = ReadText(SourceTop() / "dist" / "bin" / "SERVER.INI");
  const fs::path tree = state_ / "tree";
  const fs::path folder = state_ / "stand-ins";
  fs::create_directories(tree / "bin");
  fs::create_directories(folder);
  const fs::path started = state_ / "started";
  const fs::path server = folder / "quote-server";
  const fs::path terminal = folder / "terminal-stand-in";
  for (const fs::path& program : {server, terminal}) {
    std::ofstream script(program);
    script << "#!/bin/sh\necho \"$0\" >> " << Quoted(started) << "\n";
  }
  fs::permissions(server, fs::perms::owner_all);
  fs::permissions(terminal, fs::perms::owner_all);
  struct Case {
    const char* setting;   // a shell assignment, after the test's own ports
    const char* said;      // what the refusal says
  };
  const Case cases[] = {
      {"ZUVO_MAIN_PORT=abc", "ZUVO_MAIN_PORT is 'abc', which is not a port"},
      {"ZUVO_MAIN_PORT='13130\nPort=1'", "ZUVO_MAIN_PORT is $'13130\\nPort=1', which is not a port"},
      {"ZUVO_REQUEST_PORT=0", "ZUVO_REQUEST_PORT is '0', which is not a port"},
      {"ZUVO_PUSH_PORT=65536", "ZUVO_PUSH_PORT is '65536', which is not a port"},
      {"ZUVO_PUSH_PORT=-5", "ZUVO_PUSH_PORT is '-5', which is not a port"},
      {"ZUVO_MAIN_PORT=' 13130'", "ZUVO_MAIN_PORT is ' 13130', which is not a port"},
      {"ZUVO_MAIN_PORT=013130", "ZUVO_MAIN_PORT is '013130', which is not a port"},
      {"ZUVO_MAIN_PORT=13152 ZUVO_REQUEST_PORT=13152", "the main, request and push ports must differ"},
      {"ZUVO_SERVER_START_TENTHS='1+x[$(id)]'", "ZUVO_SERVER_START_TENTHS is '1+x[$(id)]', which is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    std::ofstream(tree / "bin" / "SERVER.INI", std::ios::binary | std::ios::trunc) << shipped;
    fs::remove(started);
    fs::remove(state_ / "quote-server.log");
    settings_ = c.setting;
    EXPECT_EQ(Run("start " + Quoted(server) + " " + Quoted(tree) + " " + Quoted(terminal)), 1);
    EXPECT_NE(errors_.find(c.said), std::string::npos) << errors_;
    EXPECT_EQ(ReadText(tree / "bin" / "SERVER.INI"), shipped);
    EXPECT_FALSE(fs::exists(started)) << ReadText(started);
    EXPECT_FALSE(fs::exists(state_ / "quote-server.pid"));
    EXPECT_FALSE(fs::exists(state_ / "quote-server.log"));
  }
}

// dist/bin/SERVER.INI, the server list the program folder ships: the local server as its one
// [RIGHT] entry and the ports the quote server listens on by default; GBK text, CRLF line ends.
TEST(ServerIniTest, NamesTheLocalServerAndItsDefaultPorts) {
  std::ifstream in(SourceTop() / "dist" / "bin" / "SERVER.INI", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  IniSections sections;
  ASSERT_NO_FATAL_FAILURE(ReadIni(bytes, &sections));
  const zuvo::quoteserver::ServerConfig defaults;
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  const Case cases[] = {
      {"RIGHT", "svraddr0", "127.0.0.1"},
      {"RIGHT", "company0", "本地行情服务器"},   // GBK: the literal is compiled to GB18030
      {"RIGHT", "svrport0", std::to_string(defaults.mainPort)},
      {"RIGHT", "Network0", "1"},
      {"Server", "NOJH", "0"},
      {"Server", "Port1", std::to_string(defaults.requestPort)},
      {"Server", "Port2", std::to_string(defaults.pushPort)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
    const auto found = sections[c.section].find(c.key);
    ASSERT_NE(found, sections[c.section].end());
    EXPECT_EQ(found->second, c.value);
  }
  EXPECT_EQ(sections["RIGHT"]["company0"], "\xB1\xBE\xB5\xD8\xD0\xD0\xC7\xE9\xB7\xFE\xCE\xF1\xC6\xF7");
  EXPECT_EQ(defaults.mainPort, 13130);
  EXPECT_EQ(defaults.requestPort, 13152);
  EXPECT_EQ(defaults.pushPort, 13153);
  // The local server is the only entry.
  for (const auto& [key, value] : sections["RIGHT"]) {
    EXPECT_TRUE(key.empty() || key.back() == '0' || key == "lastindex") << key << "=" << value;
  }
}

}  // namespace
}  // namespace quoteservertest
