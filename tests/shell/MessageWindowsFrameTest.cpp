// The message windows from the main window: its online-notice operation (which the server's
// real-time message calls) opens the notice owned by the main window (which frees it with
// itself) at its bottom right; the system message, the notice and the hot-key help take their
// keys as typed, through the application's hook, the main window behind them.
#include "shell/CommandsTestFixture.h"
#include "shell/MessageWindows.h"

#include "dialogs/Hotkey.h"
#include "platform/forms/Button.h"
#include "platform/desktop/Desktop.h"
#include "platform/forms/RichEdit.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpmemo.h"

#include <gtest/gtest.h>

namespace {

using MessageWindowsFrameTest = cmdtest::CommandFrameTest;
using zuvo::platform::ProcessPendingMessages;

// A key pressed and let go as typed: the window with the focus gets it through the queue, and
// the main window's hook sees the key and its character first.
void Type(BYTE key) {
  keybd_event(key, 0, 0, 0);
  keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  ProcessPendingMessages();
}

TEST_F(MessageWindowsFrameTest, TheSystemMessageClosesWithEnterOrEscAndKeepsItsOtherKeys) {
  testsupport::WriteBytes(settings.install().bin() / "sysmsg.txt", "今日系统维护。\r\n");
  for (const BYTE closingKey : {BYTE{VK_RETURN}, BYTE{VK_ESCAPE}}) {
    SCOPED_TRACE(closingKey == VK_RETURN ? "Enter" : "Esc");
    frame->N52Click(nullptr);   // 系统消息, as after every login
    ProcessPendingMessages();
    TSysMsgDlg* box = SysMsgDlg;
    ASSERT_NE(box, nullptr);
    if (!box->Active()) GTEST_SKIP() << "the window cannot be made active here";
    // The text box holds the focus at first; letters and Tab are the box's, never the keyboard
    // wizard's over it (the scripted runner fails any wizard run).
    EXPECT_EQ(GetFocus(), box->RichEdit1->Handle());
    const std::size_t runs = runner->Ran().size();   // the login's
    Type('P');
    Type(VK_TAB);
    EXPECT_EQ(GetFocus(), box->Button1->Handle());
    Type('P');
    Type('6');
    EXPECT_EQ(runner->Ran().size(), runs);
    ASSERT_EQ(SysMsgDlg, box);
    EXPECT_TRUE(box->Visible());
    // Back in the text box, the closing key goes to 关闭, the default and cancel button.
    box->RichEdit1->SetFocus();
    Type(closingKey);
    EXPECT_FALSE(box->Visible());
  }
}

TEST_F(MessageWindowsFrameTest, TheNoticeTakesEnterForItsConfirmButtonButNotEsc) {
  testsupport::WriteBytes(settings.install().bin() / "notice.txt", "免责条款正文\r\n");
  frame->N63Click(nullptr);   // 免责条款
  ProcessPendingMessages();
  TSysMsgDlg* notice = SysMsgDlg;
  ASSERT_NE(notice, nullptr);
  if (!notice->Active()) GTEST_SKIP() << "the window cannot be made active here";
  Type(VK_ESCAPE);
  EXPECT_TRUE(notice->Visible());
  Type(VK_TAB);
  Type(VK_ESCAPE);
  EXPECT_TRUE(notice->Visible());
  Type(VK_RETURN);
  EXPECT_FALSE(notice->Visible());
}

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

TEST_F(MessageWindowsFrameTest, TheHotKeyHelpTakesItsKeysAndClosesWithEnterOrEsc) {
  for (const bool inMemo : {false, true}) {
    SCOPED_TRACE(inMemo ? "Enter in the memo" : "Esc on 确定");
    frame->N47Click(nullptr);   // 快捷键(&K)
    ProcessPendingMessages();
    Thotkeydlg* box = frame->HotkeyDlg;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->Visible());
    if (!box->Active()) GTEST_SKIP() << "the window cannot be made active here";
    if (inMemo) box->XPMemo1->SetFocus();
    const std::size_t runs = runner->Ran().size();   // the login's
    Type('P');   // no keyboard wizard over the box
    EXPECT_EQ(runner->Ran().size(), runs);
    EXPECT_TRUE(box->Visible());
    Type(inMemo ? VK_RETURN : VK_ESCAPE);
    EXPECT_FALSE(box->Visible());
  }
}

}  // namespace
