// The ticker of the real main window against the local quote server over loopback: a news flash
// the server pushes comes to the status bar's ticker, whose steps move the notice across the
// box a pixel at a time without painting the box again, showing at each step what a whole paint
// of the box shows.
#include "FrameServerFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pixels = std::vector<COLORREF>;

// The box's pixels as its panel shows them now.
Pixels BoxPixels(TPaintBox* box) {
  HWND panel = box->Parent()->Handle();
  HDC dc = GetDC(panel);
  Pixels pixels;
  for (int y = 0; y < box->Height(); ++y)
    for (int x = 0; x < box->Width(); ++x) pixels.push_back(GetPixel(dc, box->Left() + x, box->Top() + y));
  ReleaseDC(panel, dc);
  return pixels;
}

// The same after a whole paint of the box.
Pixels WholePaint(TPaintBox* box) {
  box->Repaint();
  zuvo::platform::ProcessPendingMessages();
  return BoxPixels(box);
}

using TickerEndToEnd = shelltest::FrameServerTest;

TEST_F(TickerEndToEnd, APushedNewsFlashScrollsAcrossTheTickerAPixelAStepWithoutRepaints) {
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  frame_->Show();
  main_.Pump();
  TPaintBox* box = frame_->StatusBox6;
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(IsWindowVisible(box->Parent()->Handle())) << "the status bar is shown";
  const Pixels empty = WholePaint(box);

  const std::string title = "ticker flash";
  ASSERT_EQ(server_->Command("news " + title).rfind("news flash ", 0), 0u);
  ASSERT_TRUE(Pump([&] { return frame_->TickerHead != nullptr; })) << "the flash reached the ticker";
  EXPECT_EQ(std::string(frame_->TickerHead->text), title);
  ASSERT_TRUE(frame_->Timer2->Enabled()) << "the ticker scrolls";
  // The steps are taken here, one at a time, instead of on the timer's own clock.
  frame_->Timer2->SetEnabled(false);

  int paints = 0;
  const TNotifyEvent paint = box->OnPaint;
  box->OnPaint = [&](TObject* sender) {
    ++paints;
    paint(sender);
  };
  WholePaint(box);
  const int start = frame_->TickerOffset;
  for (int step = 1; step <= 120; ++step) {
    paints = 0;
    frame_->Timer2Timer(frame_->Timer2);
    main_.Pump();
    EXPECT_EQ(paints, 0) << "step " << step << " painted the box";
    if (step % 30 != 0) continue;
    SCOPED_TRACE(testing::Message() << "step " << step);
    EXPECT_EQ(frame_->TickerOffset, start + step);
    const Pixels stepped = BoxPixels(box);
    EXPECT_NE(stepped, empty) << "the notice is in sight";
    EXPECT_EQ(stepped, WholePaint(box));
  }
  box->OnPaint = paint;
}

// With the status bar hidden ([Parameter] StatusBar=0) a pushed notice waits in the ticker but
// its 30-ms timer does not run: nobody would see it move. Shown through 状态栏, the ticker
// scrolls; hidden again, its timer stops at once.
TEST_F(TickerEndToEnd, AHiddenTickerLeavesItsTimerStillUntilTheStatusBarIsShown) {
  WritePrivateProfileStringA("Parameter", "StatusBar", "0", "..\\user\\SETTING.INI");
  StartFrame();
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  frame_->Show();
  main_.Pump();
  ASSERT_FALSE(frame_->StatusBar->Visible()) << "the setting hides the status bar";
  ASSERT_FALSE(frame_->MenuItem103->Checked());

  int steps = 0;
  const TNotifyEvent step = frame_->Timer2->OnTimer;
  frame_->Timer2->OnTimer = [&](TObject* sender) {
    ++steps;
    step(sender);
  };
  ASSERT_EQ(server_->Command("news hidden flash").rfind("news flash ", 0), 0u);
  ASSERT_TRUE(Pump([&] { return frame_->TickerHead != nullptr; })) << "the flash reached the ticker";
  clock_.FastForward(1000);
  EXPECT_EQ(steps, 0) << "a hidden ticker's timer woke the program";
  EXPECT_FALSE(frame_->Timer2->Enabled());
  EXPECT_EQ(frame_->TickerOffset, 0);

  frame_->MenuItem103Click(frame_->MenuItem103);   // 状态栏: shown
  ASSERT_TRUE(frame_->StatusBar->Visible());
  EXPECT_TRUE(frame_->Timer2->Enabled());
  clock_.FastForward(300);
  EXPECT_GE(steps, 9) << "shown, the notice moves every 30 ms";
  EXPECT_GE(frame_->TickerOffset, 9);

  frame_->MenuItem103Click(frame_->MenuItem103);   // hidden again
  ASSERT_FALSE(frame_->StatusBar->Visible());
  EXPECT_FALSE(frame_->Timer2->Enabled());
  steps = 0;
  clock_.FastForward(1000);
  EXPECT_EQ(steps, 0);
  ASSERT_NE(frame_->TickerHead, nullptr) << "the notice still waits for the status bar";
}

}  // namespace
