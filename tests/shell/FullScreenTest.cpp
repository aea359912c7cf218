// Full screen on the main window offscreen: in through 全屏显示 and out through the 全屏 button
// and the status-bar item, the window's own full-screen state, and back to the state, place,
// size and sizing frame it had; no other program's window touched.
#include "CommandsTestFixture.h"

#include "platform/desktop/FakeDesktop.h"
#include "platform/drawing/Gdi.h"

namespace cmdtest {
namespace {

class FullScreenTest : public CommandFrameTest {
 protected:
  HWND Window() { return frame->Handle(); }
  bool HasSizingFrame() { return (GetWindowLongA(Window(), GWL_STYLE) & WS_THICKFRAME) != 0; }
  void PressFullScreenButton() {
    ASSERT_TRUE(frame->FullScreenBtn->OnClick);
    frame->FullScreenBtn->OnClick(frame->FullScreenBtn);
    ProcessPendingMessages();
  }
  void ExpectChecks(bool on) {
    EXPECT_EQ(frame->FullScreen1->Checked(), on);
    EXPECT_EQ(frame->FullScreen2->Checked(), on);
    EXPECT_EQ(frame->FullScreenBtn->Down(), on);
    EXPECT_EQ(frame->FullScreen, on);
    EXPECT_EQ(IsWindowFullScreen(Window()) != FALSE, on);
  }
};

TEST_F(FullScreenTest, CoversTheScreenAndGivesBackStatePlaceSizeAndFrame) {
  struct Case {
    const char* what;
    TWindowState state;
    bool sizingFrame;
  };
  const Case cases[] = {
      {"normal, sizable", wsNormal, true},
      {"maximised", wsMaximized, true},
      {"normal without a sizing frame", wsNormal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SetWindowState(wsNormal);
    frame->SetBounds(60, 40, 700, 500);
    const LONG style = GetWindowLongA(Window(), GWL_STYLE);
    SetWindowLongA(Window(), GWL_STYLE, c.sizingFrame ? style | WS_THICKFRAME : style & ~static_cast<LONG>(WS_THICKFRAME));
    frame->SetWindowState(c.state);
    ProcessPendingMessages();
    const TRect before = frame->BoundsRect();
    RECT windowBefore{};
    GetWindowRect(Window(), &windowBefore);

    frame->FullScreen1->Click();
    ProcessPendingMessages();
    ExpectChecks(true);
    RECT full{};
    GetWindowRect(Window(), &full);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_FALSE(HasSizingFrame());
    EXPECT_EQ(frame->WindowState(), wsNormal);
    Posted(Window(), WM_ACTIVATE);

    PressFullScreenButton();
    ExpectChecks(false);
    EXPECT_EQ(frame->WindowState(), c.state);
    EXPECT_EQ(HasSizingFrame(), c.sizingFrame);
    RECT windowAfter{};
    GetWindowRect(Window(), &windowAfter);
    EXPECT_EQ(std::memcmp(&windowAfter, &windowBefore, sizeof windowAfter), 0);
    if (c.state == wsNormal) {
      EXPECT_EQ(frame->BoundsRect(), before);
    } else {
      // Restoring from the maximised window goes back to the place it had before.
      frame->SetWindowState(wsNormal);
      EXPECT_EQ(frame->Left(), 60);
      EXPECT_EQ(frame->Top(), 40);
    }
  }
}

TEST_F(FullScreenTest, LeavingActivatesTheWindowAgain) {
  frame->FullScreen1->Click();
  ProcessPendingMessages();
  Posted(Window(), WM_ACTIVATE);
  frame->FullScreen2->Click();   // the status bar's item
  const std::vector<MSG> activations = Posted(Window(), WM_ACTIVATE);
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].wParam, 1u);
  EXPECT_EQ(GetForegroundWindow(), Window());
  ExpectChecks(false);
}

TEST_F(FullScreenTest, TheDesktopsTaskBarIsLeftAlone) {
  ScopedFakeDesktop desktop;
  const DWORD shell = desktop->AddProcess("C:\\Windows\\explorer.exe");
  HWND tray = desktop->AddWindow(shell, {.className = "Shell_TrayWnd", .rect = {0, 560, 800, 600}});
  frame->ExecuteCommand(59);   // Ctrl+P
  ExpectChecks(true);
  EXPECT_TRUE(IsWindowVisible(tray));
  frame->ExecuteCommand(59);
  ExpectChecks(false);
  EXPECT_TRUE(IsWindowVisible(tray));
  EXPECT_TRUE(desktop->LogLines().empty());
  for (const FakeDesktop::PostedMessage& posted : desktop->Posted()) ADD_FAILURE() << "message to " << posted.window;
}

TEST(WindowFullScreenTest, OnlyOurOwnTopLevelWindowsTakeTheState) {
  auto* form = NewForm<TForm>(nullptr);
  auto* child = new TPanel(form);
  child->SetParent(form);
  HWND window = form->Handle();
  EXPECT_FALSE(SetWindowFullScreen(child->Handle(), TRUE));
  EXPECT_FALSE(IsWindowFullScreen(child->Handle()));
  EXPECT_TRUE(SetWindowFullScreen(window, TRUE));
  EXPECT_TRUE(SetWindowFullScreen(window, TRUE));   // already so
  EXPECT_TRUE(IsWindowFullScreen(window));
  EXPECT_TRUE(SetWindowFullScreen(window, FALSE));
  EXPECT_FALSE(IsWindowFullScreen(window));
  TComponent::Free(form);
  ProcessPendingMessages();
  EXPECT_FALSE(SetWindowFullScreen(window, TRUE));
  EXPECT_FALSE(IsWindowFullScreen(window));
}

}  // namespace
}  // namespace cmdtest
