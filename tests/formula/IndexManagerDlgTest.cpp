// The indicator manager dialog's form: what it shows (tree, sorted lists, the user's own list,
// the memo), the tabs, picker mode, the handlers' round trips through the real actions (new and
// deleted groups, deletion, modification through the formula editor), the reattach messages to
// the main window and the save started only after a change.
#include "formula/IndexManagerDlg.h"

#include "IndexManagerTestUtil.h"

#include "data/Messages.h"
#include "dialogs/SmallDialogFixture.h"
#include "formula/IndexManager.h"
#include "formula/Indexeditor.h"
#include "formula/Inputtext.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xptabcontrol.h"
#include "widgets/Xptreeview.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace indexmanagerdlgtest {

// The main window's stand-in: records MsgReattachIndicator and frees a posted copy as the main
// window does.
class ReattachRecorder : public TForm {
 public:
  using TForm::TForm;
  struct Seen {
    std::string name;
    LPARAM lParam;
  };
  std::vector<Seen> seen;
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgReattachIndicator) {
      const char* name = reinterpret_cast<const char*>(message.WParam);
      seen.push_back({std::string(name, strnlen(name, 16)), message.LParam});
      if (message.LParam == 1) delete[] name;
      return;
    }
    TForm::WndProc(message);
  }
};

CZvIndex* AddIndicator(CZvIndexGroup* group, const char* name, std::uint32_t flags, const char* description,
                       const char* usage, const char* formula = "CLOSE") {
  auto* index = new CZvIndex;
  std::strncpy(index->name, name, sizeof index->name - 1);
  std::strncpy(index->description, description, sizeof index->description - 1);
  index->flags = flags;
  index->SetUsageText(usage);
  index->SetFormulaText(formula);
  group->AddIndex(index);
  return index;
}

class IndexManagerDlgTest : public dialogtest::SmallDialogTest {
 protected:
  void SetUp() override {
    SmallDialogTest::SetUp();
    auto* common = new CZvIndexGroup("常用");
    manager.AddGroup(common);
    macd = AddIndicator(common, "MACD", kIndexSystem, "平滑异同平均", "MACD usage");
    kdj = AddIndicator(common, "KDJ", kIndexSystem, "随机指标", "KDJ usage");
    mine = AddIndicator(common, "MYIND", 0, "my own", "mine usage");
    auto* own = new CZvIndexGroup("自定义");
    manager.AddGroup(own);
    zzz = AddIndicator(own, "ZZZ", 0, "last", "");
    aaa = AddIndicator(own, "AAA", kIndexSystem | 1, "first", "");
    mainWindow = NewForm<ReattachRecorder>(nullptr);
    mainWindow->SetName("ReattachRecorder");
  }
  void TearDown() override {
    manager.WaitForSaves();
    TComponent::Free(mainWindow);
    SmallDialogTest::TearDown();
  }

  TIndexManagerDlg* Open(int picker = 0) {
    auto* dialog = NewForm<TIndexManagerDlg>(owner, picker, &manager);
    dialog->MainWindow = mainWindow->Handle();
    return dialog;
  }

  static std::vector<std::string> ListTexts(TXPListBox* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->Items()->Count(); ++i) texts.push_back(list->Items()->Get(i));
    return texts;
  }
  static TTreeNode* NodeOf(TIndexManagerDlg* dialog, const void* data) {
    for (TTreeNode* node = dialog->TreeView1->Items()->GetFirstNode(); node != nullptr; node = node->GetNext()) {
      if (node->Data() == data) return node;
    }
    return nullptr;
  }
  static void SelectInList(TXPListBox* list, const void* data) {
    const int row = list->Items()->IndexOfObject(data);
    ASSERT_GE(row, 0);
    list->ClearSelection();
    list->SetItemIndex(row);
    list->SetSelected(row, true);
  }
  static void ChooseTab(TIndexManagerDlg* dialog, int tab) {
    dialog->TabControl1->SetTabIndex(tab);
    dialog->TabControl1Change(dialog->TabControl1);
  }

  CZvIndexManager manager;
  CZvIndex* macd = nullptr;
  CZvIndex* kdj = nullptr;
  CZvIndex* mine = nullptr;
  CZvIndex* zzz = nullptr;
  CZvIndex* aaa = nullptr;
  ReattachRecorder* mainWindow = nullptr;
};

TEST_F(IndexManagerDlgTest, ShowsGroupsInTheTreeAndSortedLists) {
  TIndexManagerDlg* dialog = Open();
  EXPECT_EQ(dialog->Caption(), "指标管理");
  ASSERT_EQ(dialog->TabControl1->Tabs()->Count(), 3);
  EXPECT_EQ(dialog->TabControl1->Tabs()->Get(0), "分组");
  EXPECT_EQ(dialog->TabControl1->Tabs()->Get(1), "全部");
  EXPECT_EQ(dialog->TabControl1->Tabs()->Get(2), "自编");
  EXPECT_EQ(dialog->TabControl1->TabIndex(), 0);
  EXPECT_TRUE(dialog->TreeView1->Visible());
  EXPECT_FALSE(dialog->ListBox1->Visible());
  EXPECT_FALSE(dialog->ListBox2->Visible());

  // The tree: a node per group (data: the group), a child per definition (data: the definition).
  TTreeNode* first = dialog->TreeView1->Items()->GetFirstNode();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Text(), "常用");
  EXPECT_EQ(first->Data(), manager.groups);
  ASSERT_EQ(first->Count(), 3);
  EXPECT_EQ(first->Item(0)->Text(), "MACD 平滑异同平均");
  EXPECT_EQ(first->Item(0)->Data(), macd);
  EXPECT_EQ(first->Item(2)->Data(), mine);
  TTreeNode* second = first->getNextSibling();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text(), "自定义");
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(second->Item(1)->Text(), "AAA first");
  EXPECT_EQ(second->getNextSibling(), nullptr);

  // Both lists sorted and multi-select; the own list leaves out flag bit 3 (kIndexSystem).
  EXPECT_EQ(ListTexts(dialog->ListBox1),
            (std::vector<std::string>{"AAA first", "KDJ 随机指标", "MACD 平滑异同平均", "MYIND my own", "ZZZ last"}));
  EXPECT_EQ(ListTexts(dialog->ListBox2), (std::vector<std::string>{"MYIND my own", "ZZZ last"}));
  EXPECT_EQ(dialog->ListBox1->Items()->GetObject(0), aaa);
  EXPECT_EQ(dialog->ListBox2->Items()->GetObject(1), zzz);
  for (TXPListBox* list : {dialog->ListBox1, dialog->ListBox2}) {
    EXPECT_TRUE(list->Sorted());
    EXPECT_TRUE(list->MultiSelect());
  }

  // Buttons and menu.
  EXPECT_EQ(dialog->Button3->Caption(), "新建");
  EXPECT_EQ(dialog->Button4->Caption(), "修改");
  EXPECT_EQ(dialog->Button5->Caption(), "删除");
  EXPECT_EQ(dialog->Button8->Caption(), "确定");
  EXPECT_TRUE(dialog->Button8->Default());
  EXPECT_EQ(dialog->Button8->ModalResult(), mrOk);
  EXPECT_EQ(dialog->Button9->Caption(), "取消");
  EXPECT_TRUE(dialog->Button9->Cancel());
  EXPECT_EQ(dialog->G1->Caption(), "分组管理(&G)");
  EXPECT_EQ(dialog->C1->Caption(), "新建分组(&C)");
  EXPECT_EQ(dialog->D1->Caption(), "删除分组(&D)");
  EXPECT_EQ(dialog->P1->Caption(), "导入导出(&P)");
  EXPECT_EQ(dialog->I1->Caption(), "导入(&I)");
  EXPECT_EQ(dialog->O1->Caption(), "导出(&O)");
  EXPECT_EQ(dialog->C1->Parent(), dialog->G1);
  EXPECT_EQ(dialog->O1->Parent(), dialog->P1);
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, TabsShowTheirControlAndTheMemoFollowsTheSelection) {
  TIndexManagerDlg* dialog = Open();
  EXPECT_EQ(dialog->Memo1->Text(), "");
  dialog->TreeView1->SetSelected(NodeOf(dialog, kdj));
  dialog->TreeView1Change(dialog->TreeView1, dialog->TreeView1->Selected());
  EXPECT_EQ(dialog->Memo1->Text(), "KDJ usage");
  // A group node is no indicator.
  dialog->TreeView1->SetSelected(NodeOf(dialog, manager.groups));
  dialog->TreeView1Change(dialog->TreeView1, dialog->TreeView1->Selected());
  EXPECT_EQ(dialog->Memo1->Text(), "");

  ChooseTab(dialog, 1);
  EXPECT_FALSE(dialog->TreeView1->Visible());
  EXPECT_TRUE(dialog->ListBox1->Visible());
  EXPECT_FALSE(dialog->ListBox2->Visible());
  EXPECT_EQ(dialog->Memo1->Text(), "");
  SelectInList(dialog->ListBox1, macd);
  dialog->ListBox1Click(dialog->ListBox1);
  EXPECT_EQ(dialog->Memo1->Text(), "MACD usage");

  ChooseTab(dialog, 2);
  EXPECT_TRUE(dialog->ListBox2->Visible());
  EXPECT_FALSE(dialog->ListBox1->Visible());
  EXPECT_EQ(dialog->Memo1->Text(), "");
  SelectInList(dialog->ListBox2, mine);
  dialog->ListBox2Click(dialog->ListBox2);
  EXPECT_EQ(dialog->Memo1->Text(), "mine usage");
  // A focused item that is not selected is no selection.
  dialog->ListBox2->SetSelected(dialog->ListBox2->ItemIndex(), false);
  dialog->ListBox2Click(dialog->ListBox2);
  EXPECT_EQ(dialog->Memo1->Text(), "");

  // Back to the tree: its selection is still there.
  ChooseTab(dialog, 0);
  EXPECT_TRUE(dialog->TreeView1->Visible());
  EXPECT_EQ(dialog->Selection().group, manager.groups);
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, SelectionAsTheActionsTakeIt) {
  TIndexManagerDlg* dialog = Open();
  dialog->TreeView1->SetSelected(NodeOf(dialog, zzz));
  IndexManagerSelection tree = dialog->Selection();
  EXPECT_EQ(tree.tab, 0);
  EXPECT_EQ(tree.group, manager.groups->next);
  EXPECT_EQ(tree.index, zzz);
  EXPECT_TRUE(tree.selected.empty());

  ChooseTab(dialog, 1);
  TXPListBox* list = dialog->ListBox1;
  list->ClearSelection();
  list->SetSelected(list->Items()->IndexOfObject(zzz), true);
  list->SetSelected(list->Items()->IndexOfObject(aaa), true);
  list->SetItemIndex(list->Items()->IndexOfObject(kdj));   // focused, not selected
  list->SetSelected(list->Items()->IndexOfObject(kdj), false);
  IndexManagerSelection many = dialog->Selection();
  EXPECT_EQ(many.tab, 1);
  EXPECT_EQ(many.index, nullptr);
  EXPECT_EQ(many.selected, (std::vector<CZvIndex*>{aaa, zzz}));   // list order
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, PickerKeepsTheSelectedNameOrAsksForOne) {
  TIndexManagerDlg* dialog = Open(1);
  EXPECT_EQ(dialog->Caption(), "选择指标");
  EXPECT_STREQ(dialog->PickedName, "");
  // Nothing selected, then a group node: asked, the dialog stays.
  const TModalResult refused = Run(dialog, [&](TIndexManagerDlg& d) {
    d.Button8->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.TreeView1->SetSelected(NodeOf(&d, manager.groups));
    d.Button8->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    d.Button9->Click();
  });
  EXPECT_EQ(refused, mrCancel);
  ASSERT_EQ(boxes->Count(), 2u);
  for (const auto& box : boxes->Shown()) {
    EXPECT_EQ(box.text, "请先选择一个指标。  ");
    EXPECT_EQ(box.caption, "提示");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONWARNING));
  }
  EXPECT_STREQ(dialog->PickedName, "");

  const TModalResult picked = Run(dialog, [&](TIndexManagerDlg& d) {
    ChooseTab(&d, 2);
    SelectInList(d.ListBox2, zzz);
    d.Button8->Click();
  });
  EXPECT_EQ(picked, mrOk);
  EXPECT_STREQ(dialog->PickedName, "ZZZ");
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, PickerDoubleClickActsAsOk) {
  TIndexManagerDlg* dialog = Open(1);
  const TModalResult result = Run(dialog, [&](TIndexManagerDlg& d) {
    d.TreeView1->SetSelected(NodeOf(&d, kdj));
    d.TreeView1DblClick(d.TreeView1);
    zuvo::platform::ProcessPendingMessages();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_STREQ(dialog->PickedName, "KDJ");
  EXPECT_TRUE(boxes->Shown().empty());
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, DeleteWithYesRemovesTheRowsAndTellsTheMainWindowFirst) {
  TIndexManagerDlg* dialog = Open();
  dialog->TreeView1->SetSelected(NodeOf(dialog, mine));
  boxes->Answer(IDYES);
  dialog->Button5Click(dialog->Button5);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "确实要删除指标 MYIND 吗？  ");
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  EXPECT_EQ(boxes->Shown()[0].owner, dialog->Handle());
  EXPECT_EQ(manager.FindIndex("MYIND"), nullptr);
  EXPECT_EQ(manager.groups->count, 2u);
  EXPECT_TRUE(dialog->Changed);
  EXPECT_EQ(NodeOf(dialog, manager.groups)->Count(), 2);
  EXPECT_EQ(ListTexts(dialog->ListBox1),
            (std::vector<std::string>{"AAA first", "KDJ 随机指标", "MACD 平滑异同平均", "ZZZ last"}));
  EXPECT_EQ(ListTexts(dialog->ListBox2), (std::vector<std::string>{"ZZZ last"}));
  // Sent (a buffer of the sender's, second parameter 0) before the definition went.
  ASSERT_EQ(mainWindow->seen.size(), 1u);
  EXPECT_EQ(mainWindow->seen[0].name, "MYIND");
  EXPECT_EQ(mainWindow->seen[0].lParam, 0);

  // No keeps it; the lists of tab 1 delete every selected item.
  ChooseTab(dialog, 1);
  SelectInList(dialog->ListBox1, zzz);
  boxes->Answer(IDNO);
  dialog->Button5Click(dialog->Button5);
  EXPECT_NE(manager.FindIndex("ZZZ"), nullptr);
  EXPECT_EQ(boxes->Shown().back().text, "确实要删除选中的指标吗？  ");
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, NewGroupAsksThroughTheInputDialogAndSelectsIt) {
  TIndexManagerDlg* dialog = Open();
  ChooseTab(dialog, 1);
  std::string caption, prompt;
  bool checkShown = true;
  char passwordChar = 'x';
  int limit = 0;
  runner->Add("TInputTextDlg", [&](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    caption = input.Caption();
    prompt = input.Label1->Caption();
    checkShown = input.CheckBox1->Visible();
    passwordChar = input.Edit1->PasswordChar();
    limit = input.Edit1->MaxLength();
    input.Edit1->SetText("新分组");
    input.Button1->Click();
  });
  dialog->C1Click(dialog->C1);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_EQ(caption, "新建指标分组");
  EXPECT_EQ(prompt, "请输入指标分组名称:");
  EXPECT_FALSE(checkShown);
  EXPECT_EQ(passwordChar, '\0');
  EXPECT_EQ(limit, 31);
  CZvIndexGroup* group = manager.FindGroup("新分组");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(dialog->TabControl1->TabIndex(), 0);
  EXPECT_TRUE(dialog->TreeView1->Visible());
  ASSERT_NE(dialog->TreeView1->Selected(), nullptr);
  EXPECT_EQ(dialog->TreeView1->Selected()->Data(), group);
  EXPECT_EQ(dialog->TreeView1->Selected()->Text(), "新分组");
  EXPECT_TRUE(dialog->Changed);
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, DeletingAGroupMovesItsIndicatorsUnderOther) {
  TIndexManagerDlg* dialog = Open();
  dialog->TreeView1->SetSelected(NodeOf(dialog, manager.groups));
  boxes->Answer(IDYES);
  dialog->D1Click(dialog->D1);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text,
            "确定要删除指标组“常用”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。");
  EXPECT_EQ(manager.FindGroup("常用"), nullptr);
  CZvIndexGroup* other = manager.FindGroup("其它");
  ASSERT_NE(other, nullptr);
  TTreeNode* node = NodeOf(dialog, other);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Count(), 3);
  EXPECT_EQ(node->Item(0)->Data(), macd);
  EXPECT_EQ(NodeOf(dialog, kdj)->Parent(), node);
  EXPECT_EQ(dialog->ListBox1->Items()->Count(), 5);
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, ModifyThroughTheEditorPostsTheNameByValue) {
  TIndexManagerDlg* dialog = Open();
  ChooseTab(dialog, 2);
  SelectInList(dialog->ListBox2, mine);
  std::string loaded;
  runner->Add("TIndexEditorDlg", [&](TForm& form) {
    auto& editor = static_cast<TIndexEditorDlg&>(form);
    loaded = editor.Indicator().name;
    editor.Indicator().SetFormulaText("CLOSE*2");
    editor.SetModalResult(mrOk);
  });
  // The double click outside picker mode is 修改.
  dialog->ListBox2DblClick(dialog->ListBox2);
  EXPECT_TRUE(runner->Failures().empty());
  EXPECT_EQ(loaded, "MYIND");
  EXPECT_STREQ(mine->GetFormulaText(), "CLOSE*2");
  EXPECT_TRUE(dialog->Changed);
  EXPECT_TRUE(mainWindow->seen.empty());   // posted, not yet handled
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(mainWindow->seen.size(), 1u);
  EXPECT_EQ(mainWindow->seen[0].name, "MYIND");
  EXPECT_EQ(mainWindow->seen[0].lParam, 1);   // the receiver frees the copy
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, PostedNamesAreCopiesAndSurviveTheSender) {
  TIndexManagerDlg* dialog = Open();
  TIndexManagerQuestions questions(*dialog, [dialog] { return dialog->ReattachTarget(); });
  {
    char name[16] = "FIRST";
    questions.PostReattach(name);
    std::strcpy(name, "SECOND");
    questions.PostReattach(name);
  }
  questions.PostReattach("ABCDEFGHIJKLMNOPQRSTUVWXYZ");   // cut to 15 characters
  zuvo::platform::ProcessPendingMessages();
  ASSERT_EQ(mainWindow->seen.size(), 3u);
  EXPECT_EQ(mainWindow->seen[0].name, "FIRST");
  EXPECT_EQ(mainWindow->seen[1].name, "SECOND");
  EXPECT_EQ(mainWindow->seen[2].name, "ABCDEFGHIJKLMNO");
  // Without a main window nothing is posted (and nothing leaks).
  dialog->MainWindow = nullptr;
  questions.PostReattach("LOST");
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(mainWindow->seen.size(), 3u);
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, InputQuestionsUseTheInputDialog) {
  TIndexManagerDlg* dialog = Open();
  TIndexManagerQuestions questions(*dialog, [dialog] { return dialog->ReattachTarget(); });
  IndexTextQuestion question;
  question.caption = "输入密码";
  question.prompt = "请输入指标 MACD 的密码:";
  question.checkCaption = "所有加密指标均使用此密码";
  question.password = true;
  question.maxLength = 31;
  char shownAs = 0;
  bool checkShown = false;
  runner->Add("TInputTextDlg", [&](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    shownAs = input.Edit1->PasswordChar();
    checkShown = input.CheckBox1->Visible();
    EXPECT_EQ(input.CheckBox1->Caption(), "所有加密指标均使用此密码");
    EXPECT_EQ(input.Owner(), dialog);
    input.Edit1->SetText("pw");
    input.CheckBox1->SetChecked(true);
    input.Button1->Click();
  });
  std::string text;
  bool checked = false;
  EXPECT_TRUE(questions.InputText(question, &text, &checked));
  EXPECT_EQ(text, "pw");
  EXPECT_TRUE(checked);
  EXPECT_EQ(shownAs, '*');
  EXPECT_TRUE(checkShown);

  // Without a check box it never reads as ticked; cancelling answers false.
  question.checkCaption.clear();
  runner->Add("TInputTextDlg", [](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    input.Edit1->SetText("x");
    input.Button1->Click();
  });
  EXPECT_TRUE(questions.InputText(question, &text, &checked));
  EXPECT_FALSE(checked);
  runner->Add("TInputTextDlg", [](TForm& form) { static_cast<TInputTextDlg&>(form).Button2->Click(); });
  EXPECT_FALSE(questions.InputText(question, &text, &checked));
  EXPECT_TRUE(runner->Failures().empty());
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, FileDialogsAskForPioFilesOwnedByTheDialog) {
  zuvo::platform::ScopedScriptedDialogs dialogs;
  TIndexManagerDlg* dialog = Open();
  TIndexManagerQuestions questions(*dialog, [dialog] { return dialog->ReattachTarget(); });
  std::string path;
  dialogs->Cancel();
  EXPECT_FALSE(questions.OpenExportFile(&path));
  dialogs->Cancel();
  EXPECT_FALSE(questions.SaveExportFile(&path));
  const auto asked = dialogs->Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, zuvo::platform::DialogKind::Open);
  EXPECT_EQ(asked[0].title, "指标导入");
  EXPECT_TRUE(asked[0].options.Contains(ofFileMustExist));
  EXPECT_EQ(asked[1].kind, zuvo::platform::DialogKind::Save);
  EXPECT_EQ(asked[1].title, "指标导出");
  for (const auto& request : asked) {
    EXPECT_EQ(request.owner, dialog->Handle());
    EXPECT_EQ(request.initialDir, ".\\");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "指标导出文件(*.pio)");
    EXPECT_EQ(request.filters[0].pattern, "*.pio");
  }
  testsupport::WriteBytes(install.bin() / "a.pio", "x");
  dialogs->AnswerFile((install.bin() / "a.pio").string());
  ASSERT_TRUE(questions.OpenExportFile(&path));
  EXPECT_EQ(path, ".\\a.pio");
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, MenuBarOpensItsItemsUnderAClickAndRunsTheChosenOne) {
  zuvo::platform::ScopedScriptedMenus menus;
  TIndexManagerDlg* dialog = Open();
  ASSERT_EQ(dialog->Menu(), dialog->MainMenu1);
  TMenuBar* bar = dialog->MenuBar();
  ASSERT_NE(bar, nullptr);
  const std::vector<TMenuBar::Place> places = bar->Places();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].item, dialog->G1);
  EXPECT_EQ(places[1].item, dialog->P1);
  // The tabs lie below the bar.
  EXPECT_GE(dialog->TabControl1->Top(), bar->Top() + bar->Height());
  auto click = [&](const TMenuBar::Place& place) {
    const int x = (place.rect.left + place.rect.right) / 2;
    const int y = (place.rect.top + place.rect.bottom) / 2;
    zuvo::platform::SimulateMouse(bar->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    zuvo::platform::SimulateMouse(bar->Handle(), WM_LBUTTONUP, x, y, 0);
    zuvo::platform::ProcessPendingMessages();
  };
  menus->Choose("导出(O)");
  click(places[1]);
  // 导出 without a selection: the actions' refusal, so the item ran.
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "请先选中要导出的分组或指标。  ");
  menus->Cancel();
  click(places[0]);
  EXPECT_EQ(boxes->Count(), 1u);
  const auto shown = menus->ShownMenus();
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_FALSE(shown[1].levels.empty());
  std::vector<std::string> captions;
  for (const auto& item : shown[1].levels[0].items) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"新建分组(&C)", "删除分组(&D)"}));
  EXPECT_TRUE(menus->Misses().empty());
  TComponent::Free(dialog);
}

// Alt+G opens 分组管理 highlighted; Left in its open menu opens 导入导出 (wrapping), Right goes
// back, each highlighted while its menu is up; from 导入导出 Right wraps to 分组管理.
TEST_F(IndexManagerDlgTest, TheOpenMenuMovesAlongTheBarByLeftAndRight) {
  zuvo::platform::ScopedScriptedMenus menus;
  TIndexManagerDlg* dialog = Open();
  dialog->Show();
  zuvo::platform::ProcessPendingMessages();
  TMenuBar* bar = dialog->MenuBar();
  ASSERT_NE(bar, nullptr);
  std::vector<TMenuItem*> hot;
  menus->OnShow = [&] { hot.push_back(bar->HotItem()); };
  menus->Step(-1);
  menus->Step(1);
  menus->Cancel();
  menus->Step(1);   // from 导入导出 on to 分组管理, wrapping
  menus->Cancel();
  auto type = [](int key, bool down, UINT modifiers, const char* text = nullptr) {
    zuvo::platform::SimulateKey(GetFocus(), key, down, modifiers, text);
    zuvo::platform::ProcessPendingMessages();
  };
  type(VK_MENU, true, zuvo::platform::kSimulatedAlt);
  type('G', true, zuvo::platform::kSimulatedAlt, "g");
  type('G', false, zuvo::platform::kSimulatedAlt);
  type(VK_MENU, false, 0);
  EXPECT_EQ(hot, (std::vector<TMenuItem*>{dialog->G1, dialog->P1, dialog->G1}));
  type(VK_MENU, true, zuvo::platform::kSimulatedAlt);
  type('P', true, zuvo::platform::kSimulatedAlt, "p");
  type('P', false, zuvo::platform::kSimulatedAlt);
  type(VK_MENU, false, 0);
  EXPECT_EQ(hot, (std::vector<TMenuItem*>{dialog->G1, dialog->P1, dialog->G1, dialog->P1, dialog->G1}));
  EXPECT_EQ(bar->HotItem(), nullptr);
  EXPECT_TRUE(menus->Misses().empty());
  TComponent::Free(dialog);
}

TEST_F(IndexManagerDlgTest, FreeingSavesOnlyAfterAChange) {
  const std::filesystem::path userFile = install.user() / "zvindexu.dat";
  TIndexManagerDlg* untouched = Open();
  EXPECT_EQ(Run(untouched, [](TIndexManagerDlg& d) { d.Button8->Click(); }), mrOk);
  TComponent::Free(untouched);
  manager.WaitForSaves();
  EXPECT_FALSE(std::filesystem::exists(userFile));

  TIndexManagerDlg* changed = Open();
  changed->TreeView1->SetSelected(NodeOf(changed, zzz));
  boxes->Answer(IDYES);
  changed->Button5Click(changed->Button5);
  ASSERT_TRUE(changed->Changed);
  TComponent::Free(changed);
  manager.WaitForSaves();
  EXPECT_TRUE(std::filesystem::exists(userFile));
}

// A damaged system file must not cost the user a formula: with the system file unreadable, the
// manager opened, a group added and the dialog closed, the user file still holds every one.
TEST_F(IndexManagerDlgTest, ADamagedSystemFileKeepsTheUsersIndicatorsThroughTheManager) {
  using namespace indexfiletest;
  testsupport::WriteBytes(install.cfg() / "ZvIndexS.dat", "not an indicator file");
  const std::string userPath = std::string(UserDir) + "zvindexu.dat";
  ASSERT_TRUE(WriteEnciphered(FileBytes({{"常用", {Record("U1", "A:C;", {}, 0), Record("U2", "B:O;", {}, 0)}},
                                         {"自编", {Record("U3", "X:H-L;", {}, 0)}}}),
                              userPath.c_str()));
  CZvIndexManager loaded;
  LoadIndicatorFiles(&loaded);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{index_manager_messages::kSystemReadFailed});
  EXPECT_EQ(loaded.IndexCount(), 3);

  auto* dialog = NewForm<TIndexManagerDlg>(owner, 0, &loaded);
  dialog->MainWindow = mainWindow->Handle();
  ChooseTab(dialog, 1);
  runner->Add("TInputTextDlg", [](TForm& form) {
    auto& input = static_cast<TInputTextDlg&>(form);
    input.Edit1->SetText("新分组");
    input.Button1->Click();
  });
  dialog->C1Click(dialog->C1);
  ASSERT_TRUE(dialog->Changed);
  TComponent::Free(dialog);
  loaded.WaitForSaves();

  EXPECT_EQ(testsupport::ReadBytes(install.cfg() / "ZvIndexS.dat"), "not an indicator file");
  const auto user = ReadDeciphered(userPath.c_str());
  ASSERT_TRUE(user);
  CZvIndexManager fromUser;
  EXPECT_EQ(ReadPlain(fromUser, *user, false), IndexFileRead::Complete);
  EXPECT_EQ(Listing(fromUser), "常用: U1 U2 | 自编: U3 | 新分组:");
  EXPECT_EQ(boxes->Count(), 1u) << "nothing more to tell";
}

}  // namespace indexmanagerdlgtest
