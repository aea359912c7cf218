#include "platform/forms/Form.h"
#include "platform/kernel/Application.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Sound.h"
#include "platform/windows/WinUser.h"
#include "support/Waits.h"
#include "PlatformTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MessageBoxTest, ScriptedAnswersInOrderAndRecordsTheBoxes) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  boxes->Answer(IDNO);
  boxes->Answer(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "网络故障，与服务器的连接已断开。是否重新连接？  ", "网络错误",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST),
            IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "b", "确认", MB_YESNOCANCEL), IDCANCEL);
  // Out of answers: the box's default button.
  EXPECT_EQ(MessageBoxA(nullptr, "c", "提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "d", nullptr, MB_OK | MB_ICONERROR), IDOK);
  auto shown = boxes->Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "网络故障，与服务器的连接已断开。是否重新连接？  ");
  EXPECT_EQ(shown[0].caption, "\xCD\xF8\xC2\xE7\xB4\xED\xCE\xF3");   // GBK bytes
  EXPECT_EQ(shown[0].buttons, MB_YESNO);
  EXPECT_EQ(shown[0].icon, MB_ICONQUESTION);
  EXPECT_EQ(shown[0].defaultButton, MB_DEFBUTTON2);
  EXPECT_TRUE(shown[0].topMost);
  EXPECT_FALSE(shown[1].topMost);
  EXPECT_EQ(shown[3].caption, "错误");
  EXPECT_EQ(shown[3].icon, MB_ICONERROR);
}

TEST(MessageBoxTest, WorkerBoxIsShownByTheUiThreadWhileTheWorkerWaits) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  boxes->Answer(IDRETRY);
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = MessageBoxA(nullptr, "内存不足，初始化失败。  ", "错误", MB_RETRYCANCEL | MB_ICONERROR);
    done = true;
  });
  zuvo::platform::AwaitCrossThreadCalls(1);
  EXPECT_FALSE(done);   // its box waits for the UI thread, which has not pumped yet
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_TRUE(zuvo::platform::PumpMessagesUntil([&] { return done.load(); }, testsupport::kSafetyNetMs));
  worker.join();
  EXPECT_EQ(answer.load(), IDRETRY);
  EXPECT_EQ(boxes->Count(), 1u);
}

TEST(MessageBoxTest, OwnerIsDisabledWhileTheBoxIsUp) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = platformtest::PlainWindowProc;
  wc.lpszClassName = "MessageBoxOwner";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "MessageBoxOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  struct Probe : zuvo::platform::MessageBoxService {
    HWND owner;
    bool enabledDuring = true;
    int Show(const zuvo::platform::MessageBoxRequest&) override {
      enabledDuring = IsWindowEnabled(owner) != FALSE;
      return IDOK;
    }
  };
  auto probe = std::make_shared<Probe>();
  probe->owner = owner;
  auto previous = zuvo::platform::SetMessageBoxService(probe);
  EXPECT_EQ(MessageBoxA(owner, "x", "y", MB_OK), IDOK);
  zuvo::platform::SetMessageBoxService(previous);
  EXPECT_FALSE(probe->enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST(MessageBoxTest, DefaultServiceNeverBlocksWithoutAScreen) {
  // Headless runs answer with the default button instead of waiting for a click.
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

// Forms for the owner tests: a main form and another window, freed at the end; the application
// left without a main form.
class BoxOwnerTest : public testing::Test {
 protected:
  void TearDown() override {
    Application->SetMainForm(nullptr);
    for (TForm* form : forms_) TComponent::Free(form);
    zuvo::platform::ProcessPendingMessages();
  }
  TForm* MakeForm(const char* name, int left, int top) {
    TForm* form = NewForm<TForm>(nullptr);
    form->SetName(name);
    form->SetCaption(name);
    form->SetBounds(left, top, 300, 200);
    forms_.push_back(form);
    return form;
  }
  // A box asked for by a worker without an owner, as the password change's worker asked its own;
  // pumped until the worker has its answer.
  static int WorkerBox(const char* text, const char* caption = "失败") {
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      answer = MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
      done = true;
    });
    EXPECT_TRUE(zuvo::platform::PumpMessagesUntil([&] { return done.load(); }, testsupport::kSafetyNetMs));
    worker.join();
    return answer;
  }

  std::vector<TForm*> forms_;
};

// A box without an owner is shown over the window of the innermost modal run, else over the main
// form, and that window is disabled while it is up; without either it has none.
TEST_F(BoxOwnerTest, AWorkersBoxWithoutAnOwnerGoesOverTheModalRunElseTheMainForm) {
  struct Probe : zuvo::platform::MessageBoxService {
    int Show(const zuvo::platform::MessageBoxRequest& request) override {
      shown.push_back(request);
      ownerEnabled.push_back(request.owner != nullptr && IsWindowEnabled(request.owner) != FALSE);
      return IDOK;
    }
    std::vector<zuvo::platform::MessageBoxRequest> shown;
    std::vector<bool> ownerEnabled;
  };
  auto probe = std::make_shared<Probe>();
  auto previous = zuvo::platform::SetMessageBoxService(probe);
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };

  TForm* main = MakeForm("Main", 0, 0);
  TForm* dialog = MakeForm("Dialog", 50, 50);
  main->Show();

  EXPECT_EQ(WorkerBox("no main form"), IDOK);
  Application->SetMainForm(main);
  EXPECT_EQ(WorkerBox("over the main form"), IDOK);
  runner->Add("Dialog", [&](TForm& form) {
    EXPECT_EQ(WorkerBox("over the dialog"), IDOK);
    form.SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // A dead owner counts as none.
  HWND gone = MakeForm("Gone", 0, 0)->Handle();
  TComponent::Free(forms_.back());
  forms_.pop_back();
  EXPECT_EQ(MessageBoxA(gone, "gone", "x", MB_OK), IDOK);
  zuvo::platform::SetMessageBoxService(previous);

  struct Case {
    const char* text;
    HWND owner;
  };
  const Case cases[] = {{"no main form", nullptr},
                        {"over the main form", main->Handle()},
                        {"over the dialog", dialog->Handle()},
                        {"gone", main->Handle()}};
  ASSERT_EQ(probe->shown.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_EQ(probe->shown[i].text, cases[i].text);
    EXPECT_EQ(probe->shown[i].owner, cases[i].owner);
    EXPECT_FALSE(probe->ownerEnabled[i]) << "the owner is disabled while the box is up";
  }
  EXPECT_EQ(probe->shown[1].askedOwner, nullptr);
  EXPECT_EQ(probe->shown[3].askedOwner, gone);
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
}

// The real box, shown while the test answers it: it lies on top of every window of the program
// while it waits, whatever is shown, raised or activated meanwhile; a box asked for from inside it
// lies over it, and when that is answered the first is on top again.
TEST_F(BoxOwnerTest, AnOpenBoxLiesOnTopOfEveryWindowShownRaisedOrActivatedAfterIt) {
  TForm* main = MakeForm("Main", 0, 0);
  TForm* later = MakeForm("Later", 400, 300);
  TForm* stayOnTop = MakeForm("StayOnTop", 500, 400);
  stayOnTop->SetFormStyle(fsStayOnTop);
  main->Show();
  Application->SetMainForm(main);

  auto boxOnTop = [](const char* caption, HWND owner) {
    const std::vector<zuvo::platform::StackedWindow> stacked = zuvo::platform::StackedWindows();
    if (stacked.empty()) return testing::AssertionFailure() << "nothing is shown";
    const zuvo::platform::StackedWindow& top = stacked.front();
    if (!top.messageBox || top.caption != caption)
      return testing::AssertionFailure() << "on top: " << (top.messageBox ? "box " : "window ") << top.caption;
    if (top.owner != owner) return testing::AssertionFailure() << "owned by another window";
    return testing::AssertionSuccess();
  };
  std::vector<std::string> answered;
  zuvo::platform::ScopedLiveMessageBoxes live([&](const zuvo::platform::MessageBoxRequest& request) {
    answered.push_back(request.caption);
    if (request.caption == "inner") {
      EXPECT_TRUE(boxOnTop("inner", main->Handle()));
      return IDOK;
    }
    EXPECT_TRUE(boxOnTop("outer", main->Handle()));
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a window shown after it", [&] { later->Show(); }},
        {"a window that stays on top", [&] { stayOnTop->Show(); }},
        {"the owner raised", [&] { main->BringToFront(); }},
        {"another window raised", [&] { later->BringToFront(); }},
        {"the owner activated", [&] { SetActiveWindow(main->Handle()); }},
        {"a window moved to the top", [&] { SetWindowPos(later->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
    };
    for (const auto& [what, step] : steps) {
      SCOPED_TRACE(what);
      step();
      zuvo::platform::ProcessPendingMessages();
      EXPECT_TRUE(boxOnTop("outer", main->Handle()));
    }
    EXPECT_EQ(MessageBoxA(nullptr, "inner box", "inner", MB_OK), IDOK);
    EXPECT_TRUE(boxOnTop("outer", main->Handle())) << "on top again after the inner box";
    return IDCANCEL;
  });
  EXPECT_EQ(WorkerBox("outer box", "outer"), IDOK) << "a box without 取消 closes with its default button";
  EXPECT_EQ(answered, (std::vector<std::string>{"outer", "inner"}));
  for (const zuvo::platform::StackedWindow& shown : zuvo::platform::StackedWindows())
    EXPECT_FALSE(shown.messageBox) << "no box after its answer";
}

TEST(SoundTest, BeepsFromAnyThreadGoToTheInstalledSinkAndTheScopeRestoresThePreviousOne) {
  const std::shared_ptr<zuvo::platform::SoundSink> before = zuvo::platform::GetSoundSink();
  {
    zuvo::platform::ScopedRecordedBeeps beeps;
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    std::thread([] { EXPECT_TRUE(MessageBeep(MB_OK)); }).join();
    EXPECT_TRUE(MessageBeep(0xFFFFFFFFu));
    EXPECT_EQ(beeps->Beeps(), (std::vector<UINT>{MB_ICONERROR, MB_OK, 0xFFFFFFFFu}));
  }
  EXPECT_EQ(zuvo::platform::GetSoundSink(), before);
}

TEST(SoundTest, DesktopBeepOfAWorkerDoesNotWaitForTheUiThread) {
  ASSERT_TRUE(zuvo::platform::EnsureApplication());   // made by this thread, not by the worker
  zuvo::platform::ProcessPendingMessages();
  // The UI thread is not pumping: a beep that waited for it would never return.
  std::thread([] { EXPECT_TRUE(MessageBeep(MB_ICONWARNING)); }).join();
  EXPECT_EQ(zuvo::platform::CrossThreadCallsWaiting(), 1);   // handed over, sounded when the UI thread looks
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(zuvo::platform::CrossThreadCallsWaiting(), 0);
}

}  // namespace
