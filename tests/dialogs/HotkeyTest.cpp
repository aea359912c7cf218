// The hot-key help box: its memo of default keys, the editor button, hiding, and the main
// window's toggle that keeps one box.
#include "dialogs/Hotkey.h"

#include "SmallDialogFixture.h"
#include "platform/forms/Button.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpmemo.h"

namespace hotkeytest {

using dialogtest::SmallDialogTest;

using HotkeyHelpTest = SmallDialogTest;

TEST_F(HotkeyHelpTest, MemoListsTheDefaultKeysEachBeforeATabAndItsCommand) {
  const std::vector<std::string> lines = Thotkeydlg::MemoLines();
  ASSERT_EQ(lines.size(), 2u + 36u);
  EXPECT_EQ(lines[0], "系统默认快捷键");
  EXPECT_EQ(lines[1], "");
  const std::vector<std::pair<int, std::string>> rows = {
      {2, "ESC\t后退"},
      {3, "F1 或 01\t成交明细列表"},
      {15, "1 至 9、M、D\t技术分析图周期切换"},
      {20, "Shift + ← 和 →\t闪电图、技术分析图向左、右移动半屏"},
      {23, "↑ 和 ↓\t闪电图技术分析图放大、缩小，走势图历史回忆"},
      {37, "Ctrl+P\t全屏显示"},
  };
  for (const auto& [index, line] : rows) EXPECT_EQ(lines[index], line);

  auto* box = NewForm<Thotkeydlg>(owner);
  EXPECT_EQ(box->Caption(), "快捷键说明");
  EXPECT_EQ(box->FormStyle(), fsStayOnTop);
  EXPECT_TRUE(box->XPMemo1->ReadOnly());
  EXPECT_FALSE(box->XPMemo1->WordWrap());
  EXPECT_EQ(box->XPMemo1->ScrollBars(), ssBoth);
  EXPECT_EQ(box->XPMemo1->Lines()->Count(), static_cast<int>(lines.size()));
  EXPECT_EQ(box->XPMemo1->Lines()->Get(20), lines[20]);
  EXPECT_TRUE(box->Button1->Default());
  EXPECT_TRUE(box->Button1->Cancel());
  TComponent::Free(box);
}

// The client x at which the memo draws the byte at `position` of its text.
int XOf(TCustomMemo* memo, int position) {
  return static_cast<short>(LOWORD(static_cast<DWORD>(SendMessageA(memo->Handle(), EM_POSFROMCHAR, position, 0))));
}

TEST_F(HotkeyHelpTest, TheCommandsStartInOneColumnPastTheWidestKeys) {
  auto* box = NewForm<Thotkeydlg>(owner);
  box->Show();
  zuvo::platform::ProcessPendingMessages();
  TXPMemo* memo = box->XPMemo1;
  const std::vector<std::string> lines = Thotkeydlg::MemoLines();
  int lineStart = 0;   // the byte position of line i in the memo's text (lines end in CR LF)
  int column = -1;
  int widestKeyEnd = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t tab = lines[i].find('\t');
    if (tab != std::string::npos) {
      SCOPED_TRACE(lines[i]);
      const int keyEnd = XOf(memo, lineStart + static_cast<int>(tab));
      const int command = XOf(memo, lineStart + static_cast<int>(tab) + 1);
      widestKeyEnd = std::max(widestKeyEnd, keyEnd);
      if (column < 0) column = command;
      EXPECT_EQ(command, column);
    }
    lineStart += static_cast<int>(lines[i].size()) + 2;
  }
  // Past the widest keys ("Shift + ← 和 →") by a gap.
  EXPECT_GT(column, widestKeyEnd + 10);
  TComponent::Free(box);
}

TEST_F(HotkeyHelpTest, ToggleShowsOneBoxAndTheSecondTimeFreesIt) {
  Thotkeydlg* box = nullptr;
  int edits = 0;
  ToggleHotkeyDlg(box, owner, [&] { ++edits; });
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->Visible());
  EXPECT_FALSE(box->Modal());
  EXPECT_EQ(box->Owner(), owner);
  box->XPButton1->Click();
  EXPECT_EQ(edits, 1);

  // 确定 only hides it: the next toggle shows the same box again.
  Thotkeydlg* first = box;
  box->Button1->Click();
  zuvo::platform::ProcessPendingMessages();
  EXPECT_FALSE(box->Visible());
  ToggleHotkeyDlg(box, owner, [&] { ++edits; });
  EXPECT_EQ(box, first);
  EXPECT_TRUE(box->Visible());

  ToggleHotkeyDlg(box, owner, nullptr);
  EXPECT_EQ(box, nullptr);
  EXPECT_EQ(owner->ComponentCount(), 0);

  // Freed by someone else (its owner, say), the box clears the opener's pointer.
  ToggleHotkeyDlg(box, owner, nullptr);
  ASSERT_NE(box, nullptr);
  delete box;
  EXPECT_EQ(box, nullptr);
}

}  // namespace hotkeytest
