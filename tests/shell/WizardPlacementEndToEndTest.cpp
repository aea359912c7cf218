// Where the keyboard wizard opens, against the local quote server over loopback: the real main
// window on the sample markets, a digit typed into its page. The wizard sits at the main
// window's bottom right with its list clear of the status bar, and inside the screen however
// the main window lies on it.
#include "shell/FrameServerFixture.h"

#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "shell/SmartKB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WizardPlacementEndToEnd : public shelltest::FrameServerTest {};

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

TEST_F(WizardPlacementEndToEnd, TheWizardLiesClearOfTheStatusBarAndInsideTheScreen) {
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  ASSERT_NE(frame_->StatusBar, nullptr);
  ASSERT_TRUE(frame_->StatusBar->Visible()) << "the status bar shows at start";
  RECT screen{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0));
  const int screenWidth = screen.right - screen.left;
  const int screenHeight = screen.bottom - screen.top;

  struct Case {
    const char* name;
    RECT frame;
  };
  const Case cases[] = {
      {"the whole screen", screen},
      {"a window in the middle", {screen.left + 100, screen.top + 80, screen.left + 100 + screenWidth / 2, screen.top + 80 + screenHeight / 2}},
      // Its bottom right off the screen: the wizard comes back onto it.
      {"a window hanging off the bottom right",
       {screen.left + screenWidth / 2, screen.top + screenHeight / 2, screen.left + screenWidth / 2 + 900, screen.top + screenHeight / 2 + 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame_->SetBounds(c.frame.left, c.frame.top, c.frame.right - c.frame.left, c.frame.bottom - c.frame.top);
    main_.Pump();
    RECT wizard{};
    RECT bar{};
    bool ran = false;
    runner_->Add("SmartKB", [&](TForm& form) {
      main_.Pump();
      GetWindowRect(form.Handle(), &wizard);
      GetWindowRect(frame_->StatusBar->Handle(), &bar);
      ran = true;
      form.SetModalResult(mrCancel);
    });
    // A digit typed into the page opens the wizard.
    PostMessageA(frame_->PageWindow()->cells[0]->Handle(), WM_CHAR, '6', 0);
    main_.Pump();
    ASSERT_TRUE(ran) << "the wizard opened";
    SCOPED_TRACE("wizard " + Text(wizard) + ", status bar " + Text(bar) + ", screen " + Text(screen));
    EXPECT_LE(wizard.bottom, bar.top) << "the wizard ends above the status bar";
    EXPECT_GE(wizard.left, screen.left);
    EXPECT_GE(wizard.top, screen.top);
    EXPECT_LE(wizard.right, screen.right);
    EXPECT_LE(wizard.bottom, screen.bottom);
    if (c.frame.right <= screen.right && c.frame.bottom <= screen.bottom) {
      RECT main{};
      GetWindowRect(frame_->Handle(), &main);
      EXPECT_LE(main.right - wizard.right, 8) << "at the main window's right edge";
      EXPECT_LE(bar.top - wizard.bottom, 8) << "just above the status bar";
    }
  }
}

}  // namespace
