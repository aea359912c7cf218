// 修改密码(&P) from the main window against the local quote server: without the account library
// the refusal while offline, the two-stage change on the worker's own connection (done, no
// reply) and a cancelled dialog; with the stand-in library loaded after the login, the change
// straight to the login server and through the relay, and what each answer shows.
#include "LoginFrameFixture.h"

#include "dialogs/Changepsd.h"
#include "AccountServer.h"
#include "net/AccountCheck.h"
#include "platform/desktop/Library.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <gtest/gtest.h>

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
  // Pumps until `count` message boxes were shown (the worker's goes through the UI thread).
  bool AwaitBoxes(std::size_t count) { return Pump([&] { return boxes_->Count() >= count; }); }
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

// Two-stage login without the library: the worker's own connection; its box has no owner.
TEST_F(PasswordChangeTest, TwoStageChangesOnTheWorkersConnectionAndReportsEachOutcome) {
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3);

  AnswerChange("pw", "newpass1");
  frame_->N73Click(nullptr);
  ASSERT_TRUE(AwaitBoxes(1));
  EXPECT_EQ(boxes_->Shown()[0].text, "修改密码成功，下次登录请使用新密码。  ");
  EXPECT_EQ(boxes_->Shown()[0].caption, "成功");
  EXPECT_EQ(boxes_->Shown()[0].owner, nullptr) << "the worker's box has no owner";

  // A server that never answers: the read times out, "网络错误".
  On("silent");
  zuvo::platform::sockets::ScopedSocketTimeouts timeouts(2000, 2000);
  AnswerChange("pw", "newpass3");
  frame_->N73Click(nullptr);
  clock_.AwaitWaitingThreads(1);
  clock_.Advance(2500);
  ASSERT_TRUE(AwaitBoxes(2));
  EXPECT_EQ(boxes_->Shown()[1].text, "网络错误，修改密码失败。  ");
  EXPECT_EQ(boxes_->Shown()[1].caption, "失败");
  EXPECT_EQ(boxes_->Shown()[1].icon, static_cast<UINT>(MB_ICONERROR));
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
