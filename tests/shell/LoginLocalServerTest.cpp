// The first login while the local quote server that was started with the terminal still
// prepares its day: its ports refuse until it is ready. 联机 waits for it with the dialog saying
// so, trying again on the driven clock, and logs in once the server accepts; a server that never
// comes ends the wait with a clear error and the dialog stays open. The server here is the
// in-process one, stopped before 联机 and started again late on the ports the program copy names.
#include "LoginFrameFixture.h"

#include "LoginHangWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using logintest::FreezeRescue;
using logintest::Painted;
using logintest::RealClick;
using zuvo::platform::sockets::OpenSocketCount;

constexpr char kWaitSetting[] = "ZUVO_LOCAL_SERVER_WAIT";
constexpr char kExitSetting[] = "ZUVO_LOCAL_SERVER_EXIT";

class LoginLocalServerTest : public shelltest::LoginFlowTest {
 protected:
  void SetUp() override {
    LoginFlowTest::SetUp();
    if (HasFatalFailure()) return;
    // As the start script tells the terminal it started: the server may take a minute.
    setenv(kWaitSetting, "60", 1);
    // ... and where it notes that the server ended before it accepted.
    exitNote_ = install_.bin().parent_path() / "quote-server.exit";
    setenv(kExitSetting, exitNote_.c_str(), 1);
    ports_[0] = mainPort();
    ports_[1] = requestPort();
    ports_[2] = pushPort();
    // Not listening yet: the server still prepares.
    server_->Stop();
    server_.reset();
  }
  void TearDown() override {
    unsetenv(kWaitSetting);
    unsetenv(kExitSetting);
    LoginFlowTest::TearDown();
  }

  // The server comes up on the ports the program copy names.
  void ServerComesUp() {
    zuvo::quoteserver::ServerConfig config = SampleConfig();
    config.timedPush = false;
    config.clockStart = clockStart_;
    config.mainPort = ports_[0];
    config.requestPort = ports_[1];
    config.pushPort = ports_[2];
    StartServer(config, DrivenTicker());
  }

  static std::string Status(TClientRight& dialog) { return dialog.Label7->Caption(); }
  static std::string Waited(int seconds) { return "正在等待本地行情服务器… (" + std::to_string(seconds) + " 秒)"; }

  // The program copy's local entry on `port`, a port held by a program that never accepts.
  void EntryOnHeldPort(int port) {
    testsupport::WriteBytes(
        install_.bin() / "SERVER.INI",
        testsupport::CrlfLines({"[Server]", "NOJH=0", "Port1=" + std::to_string(ports_[1]),
                                "Port2=" + std::to_string(ports_[2]), "[RIGHT]", "lastindex=0",
                                "svraddr0=127.0.0.1", "company0=本地", "svrport0=" + std::to_string(port)}));
    zuvo::platform::profile::ClearCache();
  }

  std::uint16_t ports_[3] = {};
  std::filesystem::path exitNote_;
};

TEST_F(LoginLocalServerTest, ConnectWaitsForTheStartingServerAndLogsInOnceItAccepts) {
  runner_->Add("TClientRight", [this](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    dialog.Button1->Click();
    EXPECT_EQ(Status(dialog), "正在等待本地行情服务器… (0 秒)");
    EXPECT_FALSE(dialog.Button1->Enabled()) << "联机 is under way";
    EXPECT_TRUE(dialog.Button2->Enabled()) << "the user may still leave";
    // Ten seconds with the server still preparing: tried again and again, nothing said but the
    // status line, and nothing given up.
    clock_.FastForward(10000);
    EXPECT_EQ(Status(dialog), "正在等待本地行情服务器… (10 秒)");
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    ServerComesUp();
    // The next try, a quarter of a second on, logs in.
    clock_.FastForward(250);
    EXPECT_TRUE(Pump([&] { return dialog.ModalResult() != mrNone || !BoxTexts().empty(); })) << "the login ended";
    if (dialog.ModalResult() == mrNone) dialog.Button2->Click();
  });
  frame_ = NewForm<TMFrame>(nullptr);
  ASSERT_FALSE(frame_->CloseForced) << ::testing::PrintToString(BoxTexts());
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(GetConnectionState(), 3) << "both clients connected";
  ASSERT_NE(frame_->DataIO, nullptr);
  EXPECT_EQ(frame_->DataIO->status, 0);
  EXPECT_GE(MarketCount, 4);
  EXPECT_EQ(frame_->ReconnectCountdown, 12);
}

// A server that never comes: after the minute the launcher gave it, one clear error; the dialog
// stays open with its buttons back, and leaving closes the program.
TEST_F(LoginLocalServerTest, AServerThatNeverComesEndsTheWaitWithOneClearError) {
  runner_->Add("TClientRight", [this](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    dialog.Button1->Click();
    clock_.FastForward(59750);
    EXPECT_EQ(Status(dialog), "正在等待本地行情服务器… (59 秒)");
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    clock_.FastForward(250);
    // The try then made, on the connect's worker, is refused once more.
    EXPECT_TRUE(Pump([&] { return boxes_->Count() > 0; }));
    EXPECT_EQ(boxes_->Count(), 1u) << ::testing::PrintToString(BoxTexts());
    if (boxes_->Count() == 0) {
      dialog.Button2->Click();
      return;
    }
    EXPECT_EQ(boxes_->Shown()[0].text, "本地行情服务器在 60 秒内没有开始服务，无法联机。  ");
    EXPECT_EQ(boxes_->Shown()[0].caption, "错误");
    EXPECT_EQ(boxes_->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Status(dialog), "提示: 出错");
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays open";
    EXPECT_TRUE(dialog.Button1->Enabled());
    EXPECT_TRUE(dialog.Button3->Enabled());
    // Nothing more is tried.
    clock_.FastForward(5000);
    EXPECT_EQ(boxes_->Count(), 1u);
    dialog.Button2->Click();
  });
  frame_ = NewForm<TMFrame>(nullptr);
  EXPECT_TRUE(frame_->CloseForced);
  EXPECT_EQ(GetConnectionState(), 0);
}

// A server that ended at once (a bad option, a broken tree): the launcher notes it, and the
// next try, a quarter of a second on, says so with the server's reason and the log to read,
// instead of counting out the minute; 联机 again says it at once, and nothing is tried after.
TEST_F(LoginLocalServerTest, AServerThatEndedEndsTheWaitAtOnceNamingItsLog) {
  const std::string log = (install_.bin().parent_path() / "quote-server.log").string();
  const std::string said =
      "本地行情服务器已退出，无法联机。\n服务器的说明: quote-server: unknown option --bogus\n详见其输出: " + log + "  ";
  runner_->Add("TClientRight", [&](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    dialog.Button1->Click();
    clock_.FastForward(1000);
    EXPECT_EQ(Status(dialog), "正在等待本地行情服务器… (1 秒)");
    testsupport::WriteBytes(exitNote_, "quote-server: unknown option --bogus\n" + log + "\n");
    clock_.FastForward(250);
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{said});
    EXPECT_EQ(boxes_->Shown()[0].caption, "错误");
    EXPECT_EQ(boxes_->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(Status(dialog), "提示: 本地行情服务器已退出");
    EXPECT_FALSE(dialog.WaitingForLocalServer());
    EXPECT_FALSE(dialog.Panel1->Visible()) << "the strip stops";
    EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays open";
    EXPECT_TRUE(dialog.Button1->Enabled());
    EXPECT_TRUE(dialog.Button3->Enabled()) << "offline browsing is still offered";
    clock_.FastForward(60000);
    EXPECT_EQ(boxes_->Count(), 1u) << "nothing more is tried";
    // 联机 again: the server is still gone, said at once without a wait.
    dialog.Button1->Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{said, said}));
    EXPECT_FALSE(dialog.WaitingForLocalServer());
    dialog.Button2->Click();
  });
  frame_ = NewForm<TMFrame>(nullptr);
  EXPECT_TRUE(frame_->CloseForced);
  EXPECT_EQ(GetConnectionState(), 0);
}

// The launcher's note read by 联机 as it stands: the server's own line, in English, is said to be
// the server's words before it; a server that said nothing leaves only the log to read.
TEST_F(LoginLocalServerTest, TheServersOwnLineIsIntroducedInChineseBeforeTheLog) {
  const std::string log = (install_.bin().parent_path() / "quote-server.log").string();
  struct Case {
    const char* name;
    std::string reason;
    std::string said;
  };
  const Case cases[] = {
      {"a port held by another program", "quote-server: cannot listen on 127.0.0.1:13130 (main port): Address already in use",
       "本地行情服务器已退出，无法联机。\n服务器的说明: quote-server: cannot listen on 127.0.0.1:13130 (main port): "
       "Address already in use\n详见其输出: " + log + "  "},
      {"a server that said nothing", "", "本地行情服务器已退出，无法联机。\n详见其输出: " + log + "  "},
  };
  std::vector<std::string> said;
  runner_->Add("TClientRight", [&](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      testsupport::WriteBytes(exitNote_, c.reason + "\n" + log + "\n");
      const std::size_t before = boxes_->Count();
      dialog.Button1->Click();
      ASSERT_EQ(boxes_->Count(), before + 1) << "said at once";
      EXPECT_EQ(boxes_->Shown().back().text, c.said);
      EXPECT_EQ(boxes_->Shown().back().caption, "错误");
      EXPECT_FALSE(dialog.WaitingForLocalServer());
    }
    dialog.Button2->Click();
  });
  frame_ = NewForm<TMFrame>(nullptr);
  EXPECT_TRUE(frame_->CloseForced);
}

// The local server's main port held by a program that listens and never accepts: the connect
// hangs. Meanwhile the dialog paints, its count of the seconds goes on, and 退出 (a real click)
// stops the try at once, its socket gone, with nothing left running.
TEST_F(LoginLocalServerTest, WhileTheConnectHangsTheDialogPaintsCountsAndLeavesAtOnce) {
  logintest::HeldPort held;
  ASSERT_TRUE(held.Open());
  EntryOnHeldPort(held.port());
  FreezeRescue rescue(clock_, held);
  runner_->Add("TClientRight", [&](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    const int socketsBefore = OpenSocketCount();
    rescue.Run([&] { RealClick(dialog.Button1); });
    EXPECT_FALSE(rescue.Rescued()) << "联机 held the dialog until its connect gave up";
    EXPECT_EQ(Status(dialog), Waited(0));
    for (int second = 1; second <= 3; ++second) {
      InvalidateRect(dialog.Handle(), nullptr, TRUE);
      rescue.Run([&] { clock_.FastForward(1000); });
      EXPECT_TRUE(Painted(dialog.Handle())) << "second " << second;
      EXPECT_EQ(Status(dialog), Waited(second));
    }
    EXPECT_FALSE(rescue.Rescued()) << "the dialog stood still while its connect hung";
    EXPECT_EQ(OpenSocketCount(), socketsBefore + 1) << "the try still hangs in its connect";
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(dialog.ModalResult(), mrNone);
    rescue.Run([&] { RealClick(dialog.Button2); });
    EXPECT_EQ(dialog.ModalResult(), TClientRight::kResultExit);
    EXPECT_EQ(OpenSocketCount(), socketsBefore) << "the try stopped with the click";
  });
  frame_ = NewForm<TMFrame>(nullptr);
  EXPECT_FALSE(rescue.Rescued());
  EXPECT_TRUE(frame_->CloseForced);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(GetConnectionState(), 0);
}

// With the port held, the launcher's note that the server ended is read before each try (联机
// says it at once, trying nothing) and while a try hangs (the next tick says it and stops the
// try), instead of after the connect gave up.
TEST_F(LoginLocalServerTest, TheLaunchersNoteIsReadBeforeEachTryAndWhileOneHangs) {
  logintest::HeldPort held;
  ASSERT_TRUE(held.Open());
  EntryOnHeldPort(held.port());
  FreezeRescue rescue(clock_, held);
  const std::string log = (install_.bin().parent_path() / "quote-server.log").string();
  const std::string note = "quote-server: cannot listen on 127.0.0.1:13130 (main port): Address already in use\n" +
                           log + "\n";
  const std::string said = "本地行情服务器已退出，无法联机。\n服务器的说明: quote-server: cannot listen on "
                           "127.0.0.1:13130 (main port): Address already in use\n详见其输出: " + log + "  ";
  runner_->Add("TClientRight", [&](TForm& form) {
    auto& dialog = static_cast<TClientRight&>(form);
    const int socketsBefore = OpenSocketCount();
    {
      SCOPED_TRACE("the note there before 联机");
      testsupport::WriteBytes(exitNote_, note);
      rescue.Run([&] { RealClick(dialog.Button1); });
      EXPECT_FALSE(rescue.Rescued()) << "a try was made before the note was read";
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{said});
      EXPECT_EQ(OpenSocketCount(), socketsBefore) << "nothing tried";
      EXPECT_TRUE(dialog.Button1->Enabled());
    }
    {
      SCOPED_TRACE("the note written while the try hangs");
      std::filesystem::remove(exitNote_);
      rescue.Run([&] { RealClick(dialog.Button1); });
      rescue.Run([&] { clock_.FastForward(1000); });
      EXPECT_EQ(Status(dialog), Waited(1));
      EXPECT_EQ(OpenSocketCount(), socketsBefore + 1) << "the try hangs";
      EXPECT_EQ(BoxTexts().size(), 1u);
      testsupport::WriteBytes(exitNote_, note);
      rescue.Run([&] { clock_.FastForward(250); });
      EXPECT_FALSE(rescue.Rescued()) << "the dialog stood still while its connect hung";
      EXPECT_EQ(BoxTexts(), (std::vector<std::string>{said, said}));
      EXPECT_EQ(OpenSocketCount(), socketsBefore) << "the try stopped";
      EXPECT_EQ(Status(dialog), "提示: 本地行情服务器已退出");
      EXPECT_FALSE(dialog.WaitingForLocalServer());
      EXPECT_EQ(dialog.ModalResult(), mrNone) << "the dialog stays open";
      EXPECT_TRUE(dialog.Button1->Enabled());
    }
    rescue.Run([&] { RealClick(dialog.Button2); });
  });
  frame_ = NewForm<TMFrame>(nullptr);
  EXPECT_TRUE(frame_->CloseForced);
  EXPECT_EQ(GetConnectionState(), 0);
}

}  // namespace
