// 修改密码(&P) from the main window against the local quote server: without the account library
// the refusal while offline, the two-stage change on the worker's own connection (done, no
// reply) and a cancelled dialog; with the stand-in library loaded after the login, the change
// straight to the login server and through the relay, and what each answer shows.
#include "LoginFrameFixture.h"

#include "dialogs/Changepsd.h"
#include "AccountServer.h"
#include "net/AccountCheck.h"
#include "net/RequestQueue.h"
#include "data/Messages.h"
#include "platform/desktop/Library.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PasswordChangeTest : public shelltest::LoginFlowTest {
 protected:
  // The next change-password dialog is filled with the current and the new password and
  // confirmed.
  void AnswerChange(const std::string& current, const std::string& fresh) {
    runner_->Add("TChangeDiag", [current, fresh](TForm& form) {
      auto& dialog = static_cast<TChangeDiag&>(form);
      EXPECT_EQ(dialog.UserName(), "test") << "the login's name is handed in";
      dialog.Edit2->SetText(current);
      dialog.Edit3->SetText(fresh);
      dialog.Edit4->SetText(fresh);
      dialog.Button1->Click();
    });
  }
  // The same, and then, the change begun: the dialog waits for it, its edits and buttons disabled,
  // saying so, and cannot be closed. On a silent server (`silent`) it still waits a moment before
  // the request's time limit and closes at the limit; otherwise it closes when the answer comes.
  void AnswerChangeAndWait(const std::string& current, const std::string& fresh, bool silent) {
    runner_->Add("TChangeDiag", [this, current, fresh, silent](TForm& form) {
      auto& dialog = static_cast<TChangeDiag&>(form);
      dialog.Edit2->SetText(current);
      dialog.Edit3->SetText(fresh);
      dialog.Edit4->SetText(fresh);
      dialog.Button1->Click();
      EXPECT_TRUE(dialog.Waiting()) << "the dialog stays while the change runs";
      EXPECT_EQ(dialog.ModalResult(), mrNone);
      EXPECT_TRUE(dialog.Label5->Visible());
      EXPECT_EQ(dialog.Label5->Caption(), "正在修改，请稍候…");
      EXPECT_FALSE(dialog.Edit3->Enabled());
      EXPECT_FALSE(dialog.Button1->Enabled());
      EXPECT_FALSE(dialog.Button2->Enabled()) << "not cancelled while it runs";
      EXPECT_EQ(Screen->Cursor(), crHourGlass);
      if (silent) {
        clock_.AwaitWaitingThreads(1);
        clock_.Advance(kRequestExpiryMs - 1);
        main_.Pump();
        // The close box, as its run handles it.
        dialog.Close();
        dialog.CloseModal();
        EXPECT_EQ(dialog.ModalResult(), mrNone) << "not closed before the change's end";
        EXPECT_TRUE(dialog.Waiting()) << "no answer before the request's time limit";
        clock_.Advance(1);
      }
      EXPECT_TRUE(Pump([&] { return dialog.ModalResult() != mrNone; })) << "closed by the change's end";
      EXPECT_EQ(dialog.ModalResult(), mrOk);
      EXPECT_FALSE(dialog.Waiting());
      EXPECT_EQ(Screen->Cursor(), crDefault);
    });
  }
};

TEST_F(PasswordChangeTest, OfflineTheChangeIsRefusedWithoutTheDialog) {
  StoreMarkets();
  MakeFrame(false);
  const std::size_t before = boxes_->Count();
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), before + 1);
  const zuvo::platform::MessageBoxRequest box = boxes_->Shown().back();
  EXPECT_EQ(box.text, "登录成功后才能修改密码。  ");
  EXPECT_EQ(box.caption, "提示");
  for (const std::string& form : runner_->Ran()) EXPECT_NE(form, "TChangeDiag") << "no dialog offline";
}

// Two-stage login without the library: the worker's own connection, while the dialog waits for
// it; the outcome is said by the main window's box once the dialog has closed.
TEST_F(PasswordChangeTest, TwoStageChangesOnTheWorkersConnectionAndReportsEachOutcome) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);

  AnswerChangeAndWait("pw", "newpass1", false);
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 1u) << "said before the handler returns";
  EXPECT_EQ(boxes_->Shown()[0].text, "修改密码成功，下次登录请使用新密码。  ");
  EXPECT_EQ(boxes_->Shown()[0].caption, "成功");
  EXPECT_EQ(boxes_->Shown()[0].owner, frame_->Handle()) << "over the main window";
  EXPECT_EQ(boxes_->Shown()[0].askedOwner, frame_->Handle());

  // A server that takes the change and never answers: it fails at the request's time limit,
  // not at the socket's longer one, and says "网络错误" over the main window.
  On("silent");
  AnswerChangeAndWait("pw", "newpass3", true);
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 2u);
  EXPECT_EQ(boxes_->Shown()[1].text, "网络错误，修改密码失败。  ");
  EXPECT_EQ(boxes_->Shown()[1].caption, "失败");
  EXPECT_EQ(boxes_->Shown()[1].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(boxes_->Shown()[1].owner, frame_->Handle());
}

// The trader's case: 修改密码 on a server that went silent. The dialog stays and shows that it
// waits; at the request's time limit it closes and the real failure box comes over the main
// window, on top of every window; the lost connection's question, come meanwhile, is asked only
// after it, and then lies on top itself.
TEST_F(PasswordChangeTest, OnASilentServerTheDialogWaitsAndTheFailureBoxLiesOnTopOverTheMainWindow) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);
  frame_->Show();
  On("silent");

  auto onTop = [](const char* caption) {
    const std::vector<zuvo::platform::StackedWindow> stacked = zuvo::platform::StackedWindows();
    return !stacked.empty() && stacked.front().messageBox && stacked.front().caption == caption;
  };
  std::vector<std::string> asked;
  zuvo::platform::ScopedLiveMessageBoxes live([&](const zuvo::platform::MessageBoxRequest& box) {
    asked.push_back(box.text);
    EXPECT_EQ(box.owner, frame_->Handle()) << box.caption;
    EXPECT_TRUE(onTop(box.caption.c_str())) << box.caption;
    if (box.caption != "失败") return IDNO;
    // The connection is reported lost while the box waits: the question waits for it.
    PostMessageA(frame_->Handle(), MsgConnectionLost, 1, 0);
    main_.Pump();
    EXPECT_EQ(asked.size(), 1u) << "no question over the failure box";
    EXPECT_TRUE(onTop("失败"));
    return IDOK;
  });
  AnswerChangeAndWait("pw", "newpass3", true);
  frame_->N73Click(nullptr);
  main_.Pump();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "网络错误，修改密码失败。  ");
  EXPECT_EQ(asked[1], "网络故障，与服务器的连接已断开。是否重新连接？  ");
}

TEST_F(PasswordChangeTest, CancelChangesNothing) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);
  const std::uint64_t before = Received(30);
  runner_->Add("TChangeDiag", [](TForm& form) { static_cast<TChangeDiag&>(form).Button2->Click(); });
  frame_->N73Click(nullptr);
  main_.Pump();
  EXPECT_EQ(boxes_->Count(), 0u);
  EXPECT_EQ(Received(30), before);
}

// The stand-in account library loaded once the login went through (the login would otherwise
// check the account with it), and unloaded at the end.
class PasswordChangeLibraryTest : public PasswordChangeTest {
 protected:
  void SetUp() override {
    withAccountServer_ = true;
    PasswordChangeTest::SetUp();
  }
  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
    library_ = nullptr;
    PasswordChangeTest::TearDown();
  }
  void LoadLibrary() {
    std::filesystem::copy_file(ZUVO_FAKE_ACCOUNT_SO, install_.bin() / "libQXAccountDll.so");
    library_ = zuvo::net::LoadAccountLibrary();
    ASSERT_NE(library_, nullptr);
    ASSERT_EQ(zuvo::net::FindAccountLibrary(), library_);
  }
  // The login server and the relay in the program's copy; the relay switch in the user's.
  void Route(bool greenWay) {
    WritePrivateProfileStringA("Server", "LoginServer", "127.0.0.1", ".\\SERVER.INI");
    WritePrivateProfileStringA("Server", "LoginPort", std::to_string(server_->ports().login).c_str(), ".\\SERVER.INI");
    WritePrivateProfileStringA("Server", "GC", "127.0.0.1", ".\\SERVER.INI");
    WritePrivateProfileStringA("Server", "GCPort", std::to_string(relayPort()).c_str(), ".\\SERVER.INI");
    const std::string user = std::string(UserDir) + "SERVER.INI";
    WritePrivateProfileStringA("ProxyServer", "GreenWay", greenWay ? "1" : "0", user.c_str());
  }
  template <typename F>
  F Fake(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(library_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  std::string LastLine() {
    char line[512] = {};
    Fake<void (*)(char*, int)>("FakeAccountLastLine")(line, sizeof line);
    return line;
  }
  std::string LastHost() {
    char host[128] = {};
    Fake<void (*)(char*, int)>("FakeAccountLastHost")(host, sizeof host);
    return host;
  }

  HMODULE library_ = nullptr;
};

TEST_F(PasswordChangeLibraryTest, StraightToTheLoginServerWithTheDialogsPasswords) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);
  LoadLibrary();
  Route(false);
  const std::uint64_t before = Received(30);

  AnswerChange("pw", "newpass1");
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 1u) << "the library path answers before the handler returns";
  EXPECT_EQ(boxes_->Shown()[0].text, "修改密码成功，下次登录请使用新密码。  ");
  EXPECT_EQ(boxes_->Shown()[0].caption, "提示");
  EXPECT_EQ(boxes_->Shown()[0].owner, frame_->Handle());
  EXPECT_EQ(LastLine(), "QXMODIFY|test|pw|newpass1\n") << "the login's name, the dialog's passwords";
  EXPECT_EQ(LastHost(), "127.0.0.1");
  EXPECT_EQ(Fake<int (*)()>("FakeAccountLastPort")(), server_->ports().login);
  EXPECT_EQ(Fake<int (*)()>("FakeAccountLastFlags")(), 8);
  EXPECT_EQ(Received(30), before) << "nothing through the request client";

  On("account-refuse");
  AnswerChange("wrong", "newpass2");
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 2u);
  EXPECT_EQ(boxes_->Shown()[1].text, zuvo::quoteserver::kAccountRefusedText);
  EXPECT_EQ(boxes_->Shown()[1].caption, "修改密码失败");
  EXPECT_EQ(boxes_->Shown()[1].icon, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(PasswordChangeLibraryTest, ThroughTheRelayTheCapturedLineIsForwardedAndTheReplyShown) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);
  LoadLibrary();
  Route(true);

  On("account-notice");
  AnswerChange("pw", "newpass1");
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_EQ(boxes_->Shown()[0].text, zuvo::quoteserver::kAccountNoticeText);
  EXPECT_EQ(boxes_->Shown()[0].caption, "修改密码成功");
  EXPECT_EQ(LastHost(), "127.0.0.1");
  EXPECT_GE(Fake<int (*)()>("FakeAccountLastPort")(), zuvo::net::kAccountFirstPort) << "pointed at the listener";
  Off("account-notice");

  On("account-refuse");
  AnswerChange("wrong", "newpass2");
  frame_->N73Click(nullptr);
  ASSERT_EQ(boxes_->Count(), 2u);
  EXPECT_EQ(boxes_->Shown()[1].text, zuvo::quoteserver::kAccountRefusedText);
  EXPECT_EQ(boxes_->Shown()[1].caption, "修改密码失败");
}

}  // namespace
