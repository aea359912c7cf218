// The program's dialogs of the formula engine behind the shell's seam: 指标管理 opens the
// indicator manager dialog over the process's manager, and the one-line input dialog shows the
// request with its relabelled buttons and gives back the button and the text.
#include "shell/ProgramDialogs.h"

#include "dialogs/SmallDialogFixture.h"
#include "formula/IndexManager.h"
#include "formula/IndexManagerDlg.h"
#include "formula/Inputtext.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xptreeview.h"

#include <string>

namespace {

using ProgramFormulaDialogsTest = dialogtest::SmallDialogTest;

TEST_F(ProgramFormulaDialogsTest, ManageIndicatorsOpensTheManagerModally) {
  TProgramDialogs dialogs;
  // Without a manager there is nothing to show (no modal run).
  const bool hadManager = IndexManager() != nullptr;
  if (!hadManager) {
    dialogs.ManageIndicators(owner);
    EXPECT_TRUE(runner->Ran().empty());
    CreateIndexManager();
  }
  CZvIndexManager* manager = IndexManager();
  auto* group = new CZvIndexGroup("常用");
  manager->AddGroup(group);
  std::string caption;
  int picker = -1;
  std::string firstNode;
  runner->Add("TIndexManagerDlg", [&](TForm& form) {
    auto& dialog = static_cast<TIndexManagerDlg&>(form);
    caption = dialog.Caption();
    picker = dialog.Picker;
    if (TTreeNode* node = dialog.TreeView1->Items()->GetFirstNode()) firstNode = node->Text();
    dialog.Button9->Click();
  });
  dialogs.ManageIndicators(owner);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_EQ(runner->Ran().size(), 1u);
  EXPECT_EQ(caption, "指标管理");
  EXPECT_EQ(picker, 0);
  EXPECT_EQ(firstNode, "常用");
  if (!hadManager) DestroyIndexManager();
}

TEST_F(ProgramFormulaDialogsTest, InputTextShowsTheRequestAndReturnsTheButtonAndText) {
  TProgramDialogs dialogs;
  InputTextRequest request;
  request.caption = "循环报价时间设定";
  request.prompt = "请输入秒数:";
  request.text = "30";
  request.maxLength = 10;
  request.firstButton = "开始循环";
  request.secondButton = "停止循环";

  struct Seen {
    std::string caption, prompt, text, first, second;
    int limit = 0;
    bool checkShown = true, secondCancels = true, centred = false;
  } seen;
  runner->Add("TInputTextDlg", [&](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    seen.caption = input.Caption();
    seen.prompt = input.Label1->Caption();
    seen.text = input.Edit1->Text();
    seen.first = input.Button1->Caption();
    seen.second = input.Button2->Caption();
    seen.limit = input.Edit1->MaxLength();
    seen.checkShown = input.CheckBox1->Visible();
    seen.secondCancels = input.Button2->Cancel();
    const int left = input.Button1->Left();
    const int right = input.ClientWidth() - (input.Button2->Left() + input.Button2->Width());
    seen.centred = input.Button1->Left() < input.Button2->Left() && (left - right <= 1 && right - left <= 1);
    input.Edit1->SetText("15");
    input.Button2->Click();
  });
  const InputTextAnswer stopped = dialogs.InputText(owner, request);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_EQ(stopped.modalResult, 2);
  EXPECT_EQ(stopped.text, "15");
  EXPECT_EQ(seen.caption, "循环报价时间设定");
  EXPECT_EQ(seen.prompt, "请输入秒数:");
  EXPECT_EQ(seen.text, "30");
  EXPECT_EQ(seen.first, "开始循环");
  EXPECT_EQ(seen.second, "停止循环");
  EXPECT_EQ(seen.limit, 10);
  EXPECT_FALSE(seen.checkShown);
  EXPECT_FALSE(seen.secondCancels);
  EXPECT_TRUE(seen.centred);

  runner->Add("TInputTextDlg", [](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    input.Edit1->SetText("45");
    input.Button1->Click();
  });
  const InputTextAnswer started = dialogs.InputText(owner, request);
  EXPECT_EQ(started.modalResult, 1);
  EXPECT_EQ(started.text, "45");

  // Esc typed in the edit closes the prompt without either button: the caller keeps what it had.
  runner->Add("TInputTextDlg", [](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    input.Edit1->SetFocus();
    zuvo::platform::SimulateKey(input.Edit1->Handle(), VK_ESCAPE, true, 0);
    zuvo::platform::SimulateKey(input.Edit1->Handle(), VK_ESCAPE, false, 0);
  });
  const InputTextAnswer escaped = dialogs.InputText(owner, request);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_EQ(escaped.modalResult, kInputTextEscaped);
}

}  // namespace
