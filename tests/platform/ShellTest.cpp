// ShellExecuteA: the recording double and its scripted results; the address allow-list; folders
// and documents handed to the opener by their native path; programs started in their folder
// through the launcher and for real; the real opener receiving its target as one argument; an
// opener that starts and then opens nothing, reported afterwards on the UI thread.
#include "platform/desktop/Shell.h"

#include "PlatformTestUtil.h"
#include "platform/kernel/Application.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Message.h"

#include "platform/kernel/Paths.h"
#include "platform/kernel/Process.h"
#include "platform/windows/WinUser.h"
#include "support/TempInstall.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace zuvo::platform;

namespace {

namespace fs = std::filesystem;
using testsupport::TempInstall;

INT_PTR ShellOpen(const char* file, const char* parameters = nullptr, const char* directory = nullptr,
             const char* operation = "open") {
  return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, operation, file, parameters, directory, SW_SHOWNORMAL));
}

// Waits (generously) until a file a started program writes is complete: the programs write it
// under another name and rename it into place.
std::string WaitForFile(const fs::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
  while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return fs::exists(file) ? testsupport::ReadBytes(file) : std::string("(never written)");
}

// A shell script that writes its argument count, each argument on a line of its own and its
// working folder to `out` (a POSIX path).
void WriteRecorder(const fs::path& script, const fs::path& out) {
  testsupport::WriteBytes(script,
                          "#!/bin/sh\n"
                          "{ echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd -P; } > '" +
                              out.string() + ".part'\n"
                          "mv '" + out.string() + ".part' '" + out.string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  paths::InvalidateCache();
}

TEST(ShellTest, TheDoubleRecordsEachCallAndAnswersAsScripted) {
  ScopedRecordingShell shell;
  shell->Script({SE_ERR_FNF, 33});
  EXPECT_EQ(ShellOpen("iexplore.exe", "http://example.com/help"), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen("C:\\Trade\\trade.exe", nullptr, "C:\\Trade"), 33);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, "..\\cfg\\help.chm", "", nullptr, 10)), 32);

  const std::vector<ShellRequest> requests = shell->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].operation, "open");
  EXPECT_EQ(requests[0].file, "iexplore.exe");
  EXPECT_EQ(requests[0].parameters, "http://example.com/help");
  EXPECT_EQ(requests[1].file, "C:\\Trade\\trade.exe");
  EXPECT_EQ(requests[1].directory, "C:\\Trade");
  EXPECT_EQ(requests[1].showCommand, SW_SHOWNORMAL);
  EXPECT_EQ(requests[2].operation, "");
  EXPECT_EQ(requests[2].showCommand, 10);
}

TEST(ShellTest, OnlyWebAndMailAddressesReachTheOpener) {
  struct Case {
    const char* file;
    const char* parameters;
    const char* opened;   // what the opener gets; null: refused with SE_ERR_NOASSOC
  };
  const Case cases[] = {
      {"iexplore.exe", "http://www.example.com/a?b=1&c=$(x)", "http://www.example.com/a?b=1&c=$(x)"},
      {"IEXPLORE.EXE", "HTTPS://example.com/", "HTTPS://example.com/"},
      {"C:\\Program Files\\Internet Explorer\\IExplore.exe", " ftp://files.example.com/x ", "ftp://files.example.com/x"},
      {"iexplore.exe", "\"mailto:help@example.com\"", "mailto:help@example.com"},
      {"mailto:help@example.com?subject=\xD2\xE2\xBC\xFB", nullptr, "mailto:help@example.com?subject=\xE6\x84\x8F\xE8\xA7\x81"},
      {"http://example.com/", "ignored", "http://example.com/"},
      {"iexplore.exe", "file:///etc/passwd", nullptr},
      {"iexplore.exe", "javascript:alert(1)", nullptr},
      {"iexplore.exe", "www.example.com", nullptr},
      {"iexplore.exe", "http:", nullptr},
      {"iexplore.exe", "", nullptr},
      {"iexplore.exe", nullptr, nullptr},
      {"iexplore.exe", "http://example.com/\nX", nullptr},
      {"iexplore.exe", "-new-window http://example.com/", nullptr},
      {"file:///etc/passwd", nullptr, nullptr},
      {"javascript:alert(1)", nullptr, nullptr},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.file) + " " + (test.parameters ? test.parameters : "(null)"));
    std::vector<std::string> opened;
    ScopedDesktopOpener opener([&](const std::string& target) {
      opened.push_back(target);
      return true;
    });
    const INT_PTR result = ShellOpen(test.file, test.parameters);
    if (test.opened == nullptr) {
      EXPECT_EQ(result, SE_ERR_NOASSOC);
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_GT(result, 32);
      // The address arrives in UTF-8.
      EXPECT_EQ(opened, std::vector<std::string>{test.opened});
    }
  }
}

TEST(ShellTest, FoldersAndDocumentsGoToTheOpenerByTheirNativePath) {
  TempInstall install;
  testsupport::WriteBytes(install.cfg() / "HELP.CHM", "help");
  paths::InvalidateCache();
  std::vector<std::string> opened;
  ScopedDesktopOpener opener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_GT(ShellOpen("..\\DATA"), 32);
  EXPECT_GT(ShellOpen("..\\cfg\\help.chm", ""), 32);
  EXPECT_EQ(ShellOpen("..\\cfg\\missing.chm"), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen(""), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen(nullptr), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen("..\\cfg\\help.chm", nullptr, nullptr, "print"), SE_ERR_NOASSOC);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(fs::path(opened[0]), fs::canonical(install.data()));
  EXPECT_EQ(fs::path(opened[1]), fs::canonical(install.cfg() / "HELP.CHM"));

  // An opener that cannot start fails the call.
  ScopedDesktopOpener refusing([](const std::string&) { return false; });
  EXPECT_EQ(ShellOpen("..\\DATA"), SE_ERR_NOASSOC);
}

TEST(ShellTest, AProgramStartsThroughTheLauncherInItsFolder) {
  std::vector<ProcessLaunch> launches;
  ScopedProcessLauncher launcher([&](const ProcessLaunch& launch) {
    launches.push_back(launch);
    return launches.size() == 1 ? LaunchResult{true, 0, 0} : LaunchResult{false, ERROR_DIRECTORY, 0};
  });
  std::vector<std::string> opened;
  ScopedDesktopOpener opener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_GT(ShellOpen("C:\\Trade Tools\\Trade.EXE", "-x \"y\"", "C:\\Trade Tools"), 32);
  EXPECT_EQ(ShellOpen("C:\\Trade\\trade.exe", nullptr, "C:\\Nowhere"), SE_ERR_PNF);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_EQ(launches[0].program, "C:\\Trade Tools\\Trade.EXE");
  EXPECT_EQ(launches[0].argument, "-x \"y\"");
  EXPECT_EQ(launches[0].folder, "C:\\Trade Tools");
  EXPECT_EQ(launches[1].argument, "");
  EXPECT_TRUE(opened.empty());
}

TEST(ShellTest, ARealProgramRunsInItsFolderAndAMissingOneFails) {
  TempInstall install;
  const fs::path out = install.root() / "seen.txt";
  fs::create_directories(install.root() / "Trade");
  WriteRecorder(install.root() / "Trade" / "trade", out);
  EXPECT_GT(ShellOpen("..\\TRADE\\Trade.exe", "1001|dedo|\xD6\xD0 a", "..\\trade"), 32);
  EXPECT_EQ(WaitForFile(out), "1\n1001|dedo|\xD6\xD0 a\n" + fs::canonical(install.root() / "Trade").string() + "\n");

  EXPECT_EQ(ShellOpen("..\\Trade\\other.exe"), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen("..\\Trade\\trade.exe", nullptr, "..\\nowhere"), SE_ERR_PNF);
}

TEST(ShellTest, TheRealOpenerGetsItsTargetAsOneArgument) {
  TempInstall install;
  const fs::path out = install.root() / "opened.txt";
  WriteRecorder(install.root() / "opener", out);
  const std::vector<std::string> previous = SetDesktopOpenerCommand({(install.root() / "opener").string(), "--"});
  // Shell syntax in an address stays text: nothing runs it.
  const INT_PTR result = ShellOpen("iexplore.exe", "http://example.com/?q=';touch PWNED;'&r=`touch PWNED`");
  SetDesktopOpenerCommand(previous);
  EXPECT_GT(result, 32);
  const std::string seen = WaitForFile(out);
  EXPECT_EQ(seen.substr(0, seen.rfind('\n', seen.size() - 2) + 1),
            "2\n--\nhttp://example.com/?q=';touch PWNED;'&r=`touch PWNED`\n");
  EXPECT_FALSE(fs::exists(install.bin() / "PWNED"));
  EXPECT_FALSE(fs::exists(install.root() / "PWNED"));

  EXPECT_FALSE(RunDesktopOpener({(install.root() / "no-such-opener").string()}, "http://example.com/"));
  EXPECT_FALSE(RunDesktopOpener({}, "http://example.com/"));
}

// The real opener's exit says whether it opened anything: xdg-open ends with status 3 when the
// desktop has no program for the target, and a killed opener opened nothing either.
TEST(ShellTest, TheRealOpenerThatEndsInFailureIsReportedAfterTheCallSucceeded) {
  struct Case {
    const char* script;
    const char* what;
  };
  const Case cases[] = {{"exit 3", "no method available"}, {"kill -9 $$", "killed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> previous = SetDesktopOpenerCommand({"/bin/sh", "-c", c.script, "opener"});
    std::atomic<int> reports{0};
    std::atomic<bool> onUiThread{false};
    const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteReportingA(
        nullptr, "open", "iexplore.exe", "http://example.com/", nullptr, SW_SHOWNORMAL, [&] {
          onUiThread = IsUiThread();
          ++reports;
        }));
    SetDesktopOpenerCommand(previous);
    EXPECT_GT(result, 32) << "the opener was started";
    ASSERT_TRUE(PumpMessagesUntil([&] { return reports > 0; }, testsupport::kSafetyNetMs)) << "the failure was reported";
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(StartupFeedbackPending()) << "nothing looks busy once the opener ended";
  }
}

// What the opener reports reaches the UI thread once, from whatever thread it comes, and not
// at all once the owner window is gone; a call that fails at once reports nothing later.
TEST(ShellTest, AnOpenersLateFailureIsReportedOnceWhileTheOwnerLives) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = platformtest::PlainWindowProc;
  wc.lpszClassName = "ShellOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "ShellOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  std::vector<OpenerEnded> running;
  bool starts = true;
  ScopedDesktopOpener opener([&](const std::string&, OpenerEnded ended) {
    if (starts) running.push_back(std::move(ended));
    return starts;
  });
  int reports = 0;
  bool onUiThread = false;
  auto open = [&] {
    return reinterpret_cast<INT_PTR>(ShellExecuteReportingA(owner, "open", "iexplore.exe", "http://example.com/", nullptr,
                                                             SW_SHOWNORMAL, [&] {
                                                               onUiThread = IsUiThread();
                                                               ++reports;
                                                             }));
  };
  EXPECT_GT(open(), 32);
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(reports, 0) << "nothing is said while the opener runs";
  std::thread ending([&] {
    running[0](false);
    running[0](false);   // a second word of the same opener is not a second failure
  });
  ending.join();
  ASSERT_TRUE(PumpMessagesUntil([&] { return reports > 0; }, testsupport::kSafetyNetMs));
  ProcessPendingMessages();
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(onUiThread);

  // Failing at once: the result says so, and nothing comes later.
  starts = false;
  EXPECT_EQ(open(), SE_ERR_NOASSOC);
  EXPECT_EQ(running.size(), 1u);

  // The owner closed before its opener ended: no report for a window that is gone.
  starts = true;
  EXPECT_GT(open(), 32);
  ASSERT_EQ(running.size(), 2u);
  DestroyWindow(owner);
  running[1](false);
  ProcessPendingMessages();
  EXPECT_EQ(reports, 1);
}

}  // namespace

// While an opener looks for a program (xdg-open may try browsers for seconds before it gives
// up), the arrow is the busy arrow: until the opener ends, in success or failure, from whatever
// thread it says so, or until the feedback's limit passed; never for an opener that did not start.
// Other cursors (the I-beam of an edit) stay as they are.
TEST(ShellTest, WhileAnOpenerRunsTheArrowShowsBusyUntilItEnds) {
  ScopedDrivenClock clock;
  std::vector<OpenerEnded> running;
  bool starts = true;
  ScopedDesktopOpener opener([&](const std::string&, OpenerEnded ended) {
    if (starts) running.push_back(std::move(ended));
    return starts;
  });
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(LoadCursorA(nullptr, IDC_APPSTARTING), nullptr);
  auto shown = [] {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetCursorInfo(&info));
    return info.hCursor;
  };
  auto open = [] {
    return reinterpret_cast<INT_PTR>(ShellExecuteReportingA(nullptr, "open", "iexplore.exe", "http://example.com/",
                                                             nullptr, SW_SHOWNORMAL, [] {}));
  };
  const HCURSOR before = SetCursor(arrow);
  EXPECT_EQ(shown(), arrow) << "nothing runs";

  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"the opener opened the target", [&] { running.back()(true); }},
      {"the opener found no program, said from another thread", [&] { std::thread([&] { running.back()(false); }).join(); }},
      {"the opener runs on past the limit", [&] { clock.FastForward(kStartupFeedbackLimit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(open(), 32);
    EXPECT_EQ(shown(), LoadCursorA(nullptr, IDC_APPSTARTING)) << "the busy arrow while the opener runs";
    EXPECT_EQ(GetCursor(), arrow) << "the cursor the program set stays its own";
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_EQ(shown(), LoadCursorA(nullptr, IDC_IBEAM)) << "only the arrow turns busy";
    SetCursor(arrow);
    c.end();
    ProcessPendingMessages();
    EXPECT_EQ(shown(), arrow) << "the arrow once the opener ended";
    EXPECT_FALSE(StartupFeedbackPending());
  }

  // An opener that could not start: the call fails at once, and nothing looks busy.
  starts = false;
  EXPECT_EQ(open(), SE_ERR_NOASSOC);
  EXPECT_EQ(shown(), arrow);
  SetCursor(before);
}
