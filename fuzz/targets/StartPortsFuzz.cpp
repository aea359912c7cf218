// Fuzz target "startports": the local server's start pointing the terminal at the server's ports
// (`scripts/start-quote-server.sh ports ROOT`, the step `start` takes before the terminal runs)
// on a hostile bin/SERVER.INI and hostile port settings.
// Input: SERVER.INI, then the three port settings (main, request, push) cut at NUL bytes; without
// the second part the ports are 41001, 41002 and 41003, an empty setting is the default port.
// Property: a setting that is not a number from 1 to 65535, or a port given twice, is refused
// and the file keeps every byte (so does a file holding a NUL byte, which the shell cannot
// keep). Otherwise, read as the terminal reads it, the file says what it said before except that
// every server of the list on this machine (svraddrN 127.x.x.x or localhost) has the main port as
// svrportN, [Server] has the request and push ports as Port1 and Port2, and the main port as
// Port while its Address is on this machine: no other key, section or value changes, and none
// is added.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "platform/kernel/Profile.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace profile = zuvo::platform::profile;

constexpr const char* kServerIni = "bin/SERVER.INI";

std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every key the terminal can read, by section and key (names folded, the first section and
// key of a name counting), with the value it reads.
using Reading = std::map<std::string, std::map<std::string, std::string>>;
Reading ReadAsTheTerminal(const std::string& file) {
  profile::ClearCache();
  Reading reading;
  for (const std::string& section : profile::SectionNames(file.c_str())) {
    auto& keys = reading[Folded(section)];
    for (const std::string& line : profile::SectionLines(section.c_str(), file.c_str())) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || line.find('\0') != std::string::npos) continue;
      std::string key = line.substr(0, equals);
      while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
      keys.emplace(Folded(key), profile::ReadText(section.c_str(), key.c_str(), "", file.c_str(), 1 << 16));
    }
  }
  return reading;
}

bool OnThisMachine(const std::string& address) {
  return address.rfind("127.", 0) == 0 || Folded(address) == "LOCALHOST";
}

bool PlainPort(const std::string& value) {
  static const std::regex plain("[1-9][0-9]{0,4}");
  return std::regex_match(value, plain) && std::stoi(value) <= 65535;
}

// Runs the script's `ports` step with the settings (an empty one unset); its exit status.
int PointAtPorts(const std::string& root, const std::string settings[3]) {
  static const char* const kNames[3] = {"ZUVO_MAIN_PORT", "ZUVO_REQUEST_PORT", "ZUVO_PUSH_PORT"};
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
  for (int i = 0; i < 3; ++i) {
    if (!settings[i].empty()) environment.push_back(std::string(kNames[i]) + "=" + settings[i]);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string arguments[] = {"bash", std::string(ZUVO_SOURCE_DIR) + "/scripts/start-quote-server.sh", "ports", root};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/bin/bash", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  FUZZ_CHECK(spawned == 0, "bash starts");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int FuzzStartPorts(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      fuzz::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  std::string settings[3] = {"41001", "41002", "41003"};
  if (parts.size() > 1) {
    std::string_view rest = parts[1];
    for (std::string& setting : settings) {
      const std::size_t end = rest.find('\0');
      setting = std::string(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  fuzz::Sandbox::Write(kServerIni, parts[0]);
  const std::string file = fuzz::Sandbox::Root() + "/" + kServerIni;
  const Reading before = ReadAsTheTerminal(file);

  const std::string ports[3] = {settings[0].empty() ? "13130" : settings[0],
                                settings[1].empty() ? "13152" : settings[1],
                                settings[2].empty() ? "13153" : settings[2]};
  bool valid = ports[0] != ports[1] && ports[0] != ports[2] && ports[1] != ports[2];
  for (const std::string& setting : settings) valid = valid && (setting.empty() || PlainPort(setting));
  const int status = PointAtPorts(fuzz::Sandbox::Root(), settings);
  if (!valid || parts[0].find('\0') != std::string_view::npos) {
    FUZZ_CHECK(status != 0, "a bad port or a file with a NUL byte is refused");
    FUZZ_CHECK(fuzz::Sandbox::Read(kServerIni) == parts[0], "a refused start keeps every byte of SERVER.INI");
    return 0;
  }
  FUZZ_CHECK(status == 0, "the ports are written");

  Reading expected = before;
  if (auto right = before.find("RIGHT"); right != before.end()) {
    static const std::regex address("SVRADDR(0|[1-9][0-9]*)");
    for (const auto& [key, value] : right->second) {
      std::smatch match;
      if (std::regex_match(key, match, address) && OnThisMachine(value)) {
        expected["RIGHT"]["SVRPORT" + match[1].str()] = ports[0];
      }
    }
  }
  auto& server = expected["SERVER"];
  if (auto address = server.find("ADDRESS"); address != server.end() && OnThisMachine(address->second)) {
    server["PORT"] = ports[0];
  }
  server["PORT1"] = ports[1];
  server["PORT2"] = ports[2];
  const Reading after = ReadAsTheTerminal(file);
  FUZZ_CHECK(after == expected, "the file reads as before but for the ports of this machine's servers");
  return 0;
}
