// The server list saved at 联机 and killed at any moment: [RIGHT] of the program copy holds the
// old list or the new one, whole, never a mix or a cut.
#include "net/ServerList.h"

#include "core/CoreUtil.h"
#include "platform/kernel/Profile.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace zuvo::net;

ServerList ListOf(int n, char tag) {
  ServerList list;
  for (int i = 0; i < n; ++i) {
    const std::string name = FormatText("%c%d", tag, i);
    list.Insert(i, name.c_str(), (name + ".example").c_str(), 13130 + i, 1 + i % 2);
  }
  return list;
}

TEST(ServerListKill, TheListIsTheOldOrTheNewOneWhole) {
  testsupport::TempInstall install;
  const ServerList a = ListOf(3, 'a');
  const ServerList b = ListOf(kMaxServers, 'b');
  ASSERT_TRUE(WriteServerList(a, 0));
  std::mt19937 random(20261211);
  std::uniform_int_distribution<int> pause(0, 20000);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter([&](int i) { WriteServerList(i % 2 == 0 ? b : a, i % 2); },
                                          pause(random)));
    zuvo::platform::profile::ClearCache();
    const ServerList read = ReadServerList();
    const ServerList& expected = read.Count() == a.Count() ? a : b;
    ASSERT_EQ(read.Count(), expected.Count());
    for (int i = 0; i < read.Count(); ++i) {
      EXPECT_STREQ(read[i].name, expected[i].name);
      EXPECT_STREQ(read[i].address, expected[i].address);
      EXPECT_EQ(read[i].port, expected[i].port);
    }
  }
}

}  // namespace

namespace {

// 联机's save of the user copy: the user's name, password and proxy after a kill are those of
// one save, never a name with another save's password or a proxy made of two saves.
TEST(ServerListKill, TheUserAndProxySettingsAreOneSavesWhole) {
  testsupport::TempInstall install;
  struct Save {
    UserSettings user;
    ProxySettings proxy;
  };
  Save saves[2];
  for (int n = 0; n < 2; ++n) {
    Save& s = saves[n];
    CopyField(s.user.userName, sizeof s.user.userName, n == 0 ? "张三" : "lisi");
    CopyField(s.user.password, sizeof s.user.password, n == 0 ? "pw-zhang" : "pw-li");
    s.proxy.useProxy = n == 0 ? kProxySocks5 : kProxyHttp;
    CopyField(s.proxy.address, sizeof s.proxy.address, n == 0 ? "10.0.0.1" : "192.168.7.20");
    s.proxy.port = n == 0 ? 1080 : 8080;
    CopyField(s.proxy.userName, sizeof s.proxy.userName, n == 0 ? "proxy-a" : "proxy-b");
    CopyField(s.proxy.password, sizeof s.proxy.password, n == 0 ? "secret-a" : "secret-b");
  }
  const std::string file = UserServerIniPath();
  ASSERT_TRUE(WriteUserSettings(saves[0].user, true, saves[0].proxy, file));
  auto matches = [](const UserSettings& user, const ProxySettings& proxy, const Save& s) {
    return std::string(user.userName) == s.user.userName && std::string(user.password) == s.user.password &&
           proxy.useProxy == s.proxy.useProxy && std::string(proxy.address) == s.proxy.address &&
           proxy.port == s.proxy.port && std::string(proxy.userName) == s.proxy.userName &&
           std::string(proxy.password) == s.proxy.password;
  };
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> pause(0, 6000);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(
        [&](int i) {
          const Save& s = saves[(i + round) % 2];
          WriteUserSettings(s.user, true, s.proxy, file);
        },
        pause(random)));
    zuvo::platform::profile::ClearCache();
    const UserSettings user = ReadUserSettings(true, file);
    const ProxySettings proxy = ReadProxySettings(file);
    EXPECT_TRUE(matches(user, proxy, saves[0]) || matches(user, proxy, saves[1]))
        << user.userName << " / " << user.password << " / " << proxy.useProxy << " " << proxy.address << ":"
        << proxy.port << " " << proxy.userName << " / " << proxy.password;
  }
}

// The list and the selected server's copy in [Server] belong together: after a kill [Server]
// names the server the surviving list selects.
TEST(ServerListKill, TheSelectedServerIsTheSurvivingListsSelection) {
  testsupport::TempInstall install;
  const ServerList a = ListOf(3, 'a');
  const ServerList b = ListOf(5, 'b');
  ASSERT_TRUE(WriteServerList(a, 1));
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> pause(0, 8000);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter([&](int i) { WriteServerList(i % 2 == 0 ? b : a, i % 2 == 0 ? 4 : 1); },
                                          pause(random)));
    zuvo::platform::profile::ClearCache();
    const ServerList read = ReadServerList();
    const int selected = ReadLastIndex(read.Count());
    char address[64] = {};
    GetPrivateProfileStringA("Server", "Address", "", address, sizeof address, kProgramServerIni);
    EXPECT_STREQ(address, read[selected].address);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Server", "Port", 0, kProgramServerIni)), read[selected].port);
  }
}

}  // namespace
