// The message windows from the main window: its online-notice operation (which the server's
// real-time message calls) opens the notice owned by the main window (which frees it with
// itself) at its bottom right.
#include "shell/CommandsTestFixture.h"
#include "shell/MessageWindows.h"

#include <gtest/gtest.h>

namespace {

using MessageWindowsFrameTest = cmdtest::CommandFrameTest;

TEST_F(MessageWindowsFrameTest, TheRealTimeMessageOpensTheNoticeOwnedByTheMainWindow) {
  testsupport::WriteBytes(settings.install().bin() / "rtmsg.txt", "URL:http://rt.example/\r\n今日提示\r\n");
  frame->SetBounds(40, 30, 900, 700);
  frame->ShowOnlineNoticeWindow();
  TQQMsgDlg* notice = QQMsgDlg;
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Owner(), frame);
  EXPECT_EQ(notice->Caption(), "在线通知");
  EXPECT_TRUE(notice->Visible());
  EXPECT_EQ(notice->Left(), frame->Left() + frame->Width() - notice->Width() - 1);
  EXPECT_EQ(notice->Top(), frame->Top() + frame->Height() - notice->Height() - 16);
  EXPECT_EQ(notice->Link(), "http://rt.example/");

  // A second message replaces the window.
  frame->ShowOnlineNoticeWindow();
  EXPECT_NE(QQMsgDlg, nullptr);
  EXPECT_EQ(QQMsgDlg->Owner(), frame);
}

}  // namespace
