// Fuzz target "serverini": the login dialog's settings read from hostile copies of SERVER.INI,
// saved and read again: the user copy's name, password and proxy (ReadUserSettings,
// ReadProxySettings, WriteUserSettings), the program copy's server list (ReadServerList,
// ReadLastIndex, WriteServerList) and the move of the user's keys from the program copy to the
// user copy (MigrateUserSettings).
// Input: the user copy, then the program copy (a single part is both).
// Property: every value saved reads back as it was read, blanks and quotes at its ends
// included: the user's name and password, the proxy's settings, every entry of the list and
// the selection; the texts the migration moves read in the user copy as they read in the
// program copy.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "net/ServerList.h"
#include "platform/kernel/Profile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zuvo::net;
namespace profile = zuvo::platform::profile;

constexpr const char* kUserCopy = "user/SERVER.INI";
constexpr const char* kProgramCopy = "bin/SERVER.INI";

bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool SameEntry(const ServerEntry& a, const ServerEntry& b) {
  return a.network == b.network && a.port == b.port && Same(a.address, b.address) && Same(a.name, b.name) &&
         Same(a.loginServer, b.loginServer) && a.loginPort == b.loginPort && Same(a.relayHost, b.relayHost) &&
         a.relayPort == b.relayPort;
}

// A text as the program reads it: a C string of at most 255 bytes.
std::string Read(const char* section, const char* key, const char* file) {
  return profile::ReadText(section, key, "", file, 255).c_str();
}

}  // namespace

int FuzzServerIni(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      fuzz::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  fuzz::Sandbox::Write(kUserCopy, parts[0]);
  fuzz::Sandbox::Write(kProgramCopy, parts.size() > 1 ? parts[1] : parts[0]);
  profile::ClearCache();

  // The user copy.
  const UserSettings user = ReadUserSettings(true);
  const ProxySettings proxy = ReadProxySettings();
  FUZZ_CHECK(WriteUserSettings(user, true, proxy), "the user's settings are saved");
  profile::ClearCache();
  const UserSettings userAgain = ReadUserSettings(true);
  const ProxySettings proxyAgain = ReadProxySettings();
  FUZZ_CHECK(Same(userAgain.userName, user.userName) && Same(userAgain.password, user.password) &&
                 userAgain.savePass == user.savePass,
             "the user's name and password read back as saved");
  FUZZ_CHECK(ProxyTypeOfStored(proxyAgain.useProxy) == ProxyTypeOfStored(proxy.useProxy) &&
                 proxyAgain.greenWay == proxy.greenWay,
             "the proxy's kind reads back as saved");
  if (proxy.useProxy != 0) {
    FUZZ_CHECK(Same(proxyAgain.address, proxy.address) && Same(proxyAgain.userName, proxy.userName) &&
                   Same(proxyAgain.password, proxy.password) && proxyAgain.port == proxy.port &&
                   proxyAgain.certUser == proxy.certUser,
               "the proxy's settings read back as saved");
  }

  // The program copy's list.
  const ServerList list = ReadServerList();
  const int count = list.Count();
  if (count > 0) {
    const int selected = ReadLastIndex(count);
    FUZZ_CHECK(WriteServerList(list, selected), "the list is saved");
    profile::ClearCache();
    const ServerList again = ReadServerList();
    FUZZ_CHECK(again.Count() == count, "the list keeps its length");
    for (int i = 0; i < count; ++i) FUZZ_CHECK(SameEntry(again[i], list[i]), "every entry reads back as saved");
    FUZZ_CHECK(ReadLastIndex(count) == selected, "the selection reads back as saved");
    FUZZ_CHECK(Same(ReadLoginServer().host, list[selected].loginServer) &&
                   Same(ReadRelayServer().host, list[selected].relayHost),
               "the selected server's login server and relay read back as saved");
  }

  // The move to a fresh user copy.
  fuzz::Sandbox::Write(kUserCopy, "");
  profile::ClearCache();
  const std::string programIni = kProgramServerIni;
  const std::string moved[] = {Read("Server", "UserName", programIni.c_str()),
                               Read("Server", "Password", programIni.c_str()),
                               Read("ProxyServer", "Address", programIni.c_str()),
                               Read("ProxyServer", "UserName", programIni.c_str()),
                               Read("ProxyServer", "Password", programIni.c_str())};
  const int migrated = MigrateUserSettings();
  profile::ClearCache();
  const std::string userIni = UserServerIniPath();
  if (migrated & 1) {
    FUZZ_CHECK(Read("Server", "UserName", userIni.c_str()) == moved[0] &&
                   Read("Server", "Password", userIni.c_str()) == moved[1],
               "the user's name and password move unchanged");
  }
  if (migrated & 2) {
    FUZZ_CHECK(Read("ProxyServer", "Address", userIni.c_str()) == moved[2] &&
                   Read("ProxyServer", "UserName", userIni.c_str()) == moved[3] &&
                   Read("ProxyServer", "Password", userIni.c_str()) == moved[4],
               "the proxy's texts move unchanged");
  }
  return 0;
}
