#include "formula/IndexManagerDlg.h"

#include "data/Messages.h"
#include "formula/Indexeditor.h"
#include "formula/Inputtext.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Menu.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xptabcontrol.h"
#include "widgets/Xptreeview.h"

#include <cstring>
#include <string>
#include <vector>

using zuvo::widgets::TXPButton;

namespace {

constexpr int kManagerClientWidth = 470;
constexpr int kClientHeight = 430;
constexpr int kTabLeft = 8;
constexpr int kTabWidth = 360;
constexpr int kTabHeight = 300;
constexpr int kButtonLeft = kTabLeft + kTabWidth + 12;
constexpr int kButtonWidth = 82;
constexpr int kButtonHeight = 25;
constexpr DWORD kFileNameBytes = 512;
constexpr char kExportFilter[] = "指标导出文件(*.pio)\0*.pio\0";

CZvIndexManager* ResolveManager(CZvIndexManager* manager) {
  if (manager != nullptr) return manager;
  if (IndexManager() == nullptr) CreateIndexManager();
  return IndexManager();
}

TXPButton* MakeManagerButton(TWinControl* parent, TComponent* owner, const char* name, const char* caption, int left,
                      int top, int width) {
  auto* button = PlaceControl<TXPButton>(parent, owner, name, left, top, width, kButtonHeight);
  button->SetCaption(caption);
  return button;
}

TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const char* name, const char* caption) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

TXPListBox* MakeList(TIndexManagerDlg* form, TWinControl* parent, const char* name, const TRect& rect) {
  auto* list = new TXPListBox(form);
  list->SetName(name);
  list->SetParent(parent);
  list->SetBounds(rect.left, rect.top, rect.Width(), rect.Height());
  list->SetSorted(true);
  list->SetMultiSelect(true);
  list->SetExtendedSelect(true);
  return list;
}

std::string RowText(const CZvIndex& index) { return std::string(index.name) + " " + index.description; }

// Removes every item of a list whose object is `object`.
void DropListItems(TXPListBox* list, const void* object) {
  for (int i = list->Items()->Count() - 1; i >= 0; --i) {
    if (list->Items()->GetObject(i) == object) list->Items()->Delete(i);
  }
}

// Selects the item whose object is `object` (alone) and focuses it; false when there is none.
bool SelectListItem(TXPListBox* list, const void* object) {
  const int row = list->Items()->IndexOfObject(object);
  if (row < 0) return false;
  list->ClearSelection();
  list->SetItemIndex(row);
  list->SetSelected(row, true);
  return true;
}

bool RunFileDialog(TWinControl& owner, bool saving, std::string* path) {
  char fileName[kFileNameBytes] = {};
  OPENFILENAMEA record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = owner.Handle();
  record.lpstrFilter = kExportFilter;
  record.nFilterIndex = 1;
  record.lpstrFile = fileName;
  record.nMaxFile = kFileNameBytes;
  record.lpstrInitialDir = ".\\";
  record.lpstrTitle = saving ? "指标导出" : "指标导入";
  record.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (saving ? 0 : OFN_FILEMUSTEXIST);
  const BOOL chosen = saving ? GetSaveFileNameA(&record) : GetOpenFileNameA(&record);
  if (!chosen) return false;
  *path = fileName;
  return true;
}

}  // namespace

// ---- The questions ---------------------------------------------------------------------------

int TIndexManagerQuestions::Message(const std::string& text, const std::string& caption, UINT type) {
  return MessageBoxA(owner_.Handle(), text.c_str(), caption.c_str(), type | MB_TOPMOST);
}

bool TIndexManagerQuestions::InputText(const IndexTextQuestion& question, std::string* text, bool* checked) {
  auto* input = NewForm<TInputTextDlg>(&owner_);
  input->Setup(question.caption.c_str(), question.prompt.c_str(),
               question.checkCaption.empty() ? nullptr : question.checkCaption.c_str(), question.password ? 1 : 0,
               question.maxLength);
  const bool ok = input->ShowModal() == mrOk;
  if (ok) {
    if (text != nullptr) *text = input->Edit1->Text();
    if (checked != nullptr) *checked = input->CheckBox1->Visible() && input->CheckBox1->Checked();
  }
  TComponent::Free(input);
  return ok;
}

bool TIndexManagerQuestions::OpenExportFile(std::string* path) { return RunFileDialog(owner_, false, path); }

bool TIndexManagerQuestions::SaveExportFile(std::string* path) { return RunFileDialog(owner_, true, path); }

bool TIndexManagerQuestions::EditIndicator(const CZvIndex* source, CZvIndex* edited) {
  auto* editor = NewForm<TIndexEditorDlg>(&owner_);
  if (source != nullptr) editor->SetIndex(source);
  const bool ok = editor->ShowModal() == mrOk;
  if (ok && edited != nullptr) edited->Assign(editor->Indicator());
  TComponent::Free(editor);
  return ok;
}

void TIndexManagerQuestions::PostReattach(const char* name) {
  const HWND target = ReattachTarget();
  if (target == nullptr || name == nullptr) return;
  auto* copy = new char[kIndexNameSize]();
  std::memcpy(copy, name, strnlen(name, kIndexNameSize - 1));
  if (!PostMessageA(target, MsgReattachIndicator, reinterpret_cast<WPARAM>(copy), 1)) delete[] copy;
}

void TIndexManagerQuestions::SendReattach(const char* name) {
  const HWND target = ReattachTarget();
  if (target == nullptr || name == nullptr) return;
  char copy[kIndexNameSize] = {};
  std::memcpy(copy, name, strnlen(name, kIndexNameSize - 1));
  SendMessageA(target, MsgReattachIndicator, reinterpret_cast<WPARAM>(copy), 0);
}

// ---- The form --------------------------------------------------------------------------------

TIndexManagerDlg::TIndexManagerDlg(TComponent* owner, int pickerFlag, CZvIndexManager* manager)
    : TForm(owner), Manager(ResolveManager(manager)), Picker(pickerFlag), actions_(*Manager, questions_) {
  SetName("IndexManagerDlg");
  SetCaption(Picker != 0 ? "选择指标" : "指标管理");
  SetBorderStyle(bsSingle);
  SetBorderIcons(1u << biSystemMenu);
  SetPosition(poDesktopCenter);
  Font()->SetName("Tahoma");
  SetClientWidth(kManagerClientWidth);
  SetClientHeight(kClientHeight);

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  G1 = MakeItem(this, MainMenu1->Items(), "G1", "分组管理(&G)");
  C1 = MakeItem(this, G1, "C1", "新建分组(&C)");
  D1 = MakeItem(this, G1, "D1", "删除分组(&D)");
  P1 = MakeItem(this, MainMenu1->Items(), "P1", "导入导出(&P)");
  I1 = MakeItem(this, P1, "I1", "导入(&I)");
  O1 = MakeItem(this, P1, "O1", "导出(&O)");
  C1->OnClick = Handler(this, &TIndexManagerDlg::C1Click);
  D1->OnClick = Handler(this, &TIndexManagerDlg::D1Click);
  I1->OnClick = Handler(this, &TIndexManagerDlg::I1Click);
  O1->OnClick = Handler(this, &TIndexManagerDlg::O1Click);
  // Shown as the form's menu bar, over the band the layout leaves at the top.
  SetMenu(MainMenu1);
  const int tabTop = MenuBarHeight() + 6;

  TabControl1 = PlaceControl<TXPTabControl>(this, this, "TabControl1", kTabLeft, tabTop, kTabWidth, kTabHeight);
  TabControl1->Tabs()->Add("分组");
  TabControl1->Tabs()->Add("全部");
  TabControl1->Tabs()->Add("自编");
  TabControl1->OnChange = Handler(this, &TIndexManagerDlg::TabControl1Change);
  const TRect display = TabControl1->DisplayRect();

  TreeView1 = PlaceControl<TXPTreeView>(TabControl1, this, "TreeView1", display.left, display.top, display.Width(), display.Height());
  TreeView1->OnChange = Handler(this, &TIndexManagerDlg::TreeView1Change);
  TreeView1->OnDblClick = Handler(this, &TIndexManagerDlg::TreeView1DblClick);
  ListBox1 = MakeList(this, TabControl1, "ListBox1", display);
  ListBox1->OnClick = Handler(this, &TIndexManagerDlg::ListBox1Click);
  ListBox1->OnDblClick = Handler(this, &TIndexManagerDlg::ListBox1DblClick);
  ListBox2 = MakeList(this, TabControl1, "ListBox2", display);
  ListBox2->OnClick = Handler(this, &TIndexManagerDlg::ListBox2Click);
  ListBox2->OnDblClick = Handler(this, &TIndexManagerDlg::ListBox2DblClick);

  Memo1 = PlaceControl<TXPMemo>(this, this, "Memo1", kTabLeft, tabTop + kTabHeight + 8, kManagerClientWidth - 2 * kTabLeft,
                   kClientHeight - (tabTop + kTabHeight + 8) - 8);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);

  Button3 = MakeManagerButton(this, this, "Button3", "新建", kButtonLeft, tabTop + 22, kButtonWidth);
  Button3->OnClick = Handler(this, &TIndexManagerDlg::Button3Click);
  Button4 = MakeManagerButton(this, this, "Button4", "修改", kButtonLeft, tabTop + 54, kButtonWidth);
  Button4->OnClick = Handler(this, &TIndexManagerDlg::Button4Click);
  Button5 = MakeManagerButton(this, this, "Button5", "删除", kButtonLeft, tabTop + 86, kButtonWidth);
  Button5->OnClick = Handler(this, &TIndexManagerDlg::Button5Click);
  Button8 = MakeManagerButton(this, this, "Button8", "确定", kButtonLeft, tabTop + kTabHeight - 2 * kButtonHeight - 8,
                       kButtonWidth);
  Button8->SetDefault(true);
  Button8->SetModalResult(mrOk);
  Button8->OnClick = Handler(this, &TIndexManagerDlg::Button8Click);
  Button9 = MakeManagerButton(this, this, "Button9", "取消", kButtonLeft, tabTop + kTabHeight - kButtonHeight,
                       kButtonWidth);
  Button9->SetCancel(true);
  Button9->SetModalResult(mrCancel);

  OnDestroy = Handler(this, &TIndexManagerDlg::FormDestroy);

  FillLists();
  ShowTab(0, false);
}

TIndexManagerDlg::~TIndexManagerDlg() = default;

HWND TIndexManagerDlg::ReattachTarget() const {
  if (MainWindow != nullptr) return MainWindow;
  TForm* mainForm = Application->MainForm();
  return mainForm != nullptr && mainForm != this ? mainForm->Handle() : nullptr;
}

void TIndexManagerDlg::FillLists() {
  TreeView1->Items()->Clear();
  ListBox1->Items()->Clear();
  ListBox2->Items()->Clear();
  for (CZvIndexGroup* group = Manager->groups; group != nullptr; group = group->next) {
    TTreeNode* node = TreeView1->Items()->AddObject(nullptr, group->name, group);
    for (CZvIndex* index = group->indexes; index != nullptr; index = index->next) {
      const std::string text = RowText(*index);
      TreeView1->Items()->AddChildObject(node, text, index);
      ListBox1->Items()->AddObject(text, index);
      if ((index->flags & kIndexSystem) == 0) ListBox2->Items()->AddObject(text, index);
    }
  }
}

void TIndexManagerDlg::DeleteIndicator(const void* indicator) {
  if (indicator == nullptr) return;
  std::vector<TTreeNode*> doomed;
  for (TTreeNode* node = TreeView1->Items()->GetFirstNode(); node != nullptr; node = node->GetNext()) {
    if (node->Data() == indicator) doomed.push_back(node);
  }
  // A group's node goes with its children: delete children found under it first.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) TreeView1->Items()->Delete(*it);
  DropListItems(ListBox1, indicator);
  DropListItems(ListBox2, indicator);
}

TXPListBox* TIndexManagerDlg::ShownList() const {
  switch (TabControl1->TabIndex()) {
    case 1: return ListBox1;
    case 2: return ListBox2;
    default: return nullptr;
  }
}

IndexManagerSelection TIndexManagerDlg::Selection() const {
  IndexManagerSelection selection;
  selection.tab = TabControl1->TabIndex() < 0 ? 0 : TabControl1->TabIndex();
  if (selection.tab == 0) {
    if (TTreeNode* node = TreeView1->Selected()) {
      if (node->Level() == 0) {
        selection.group = static_cast<CZvIndexGroup*>(node->Data());
      } else {
        selection.group = node->Parent() != nullptr ? static_cast<CZvIndexGroup*>(node->Parent()->Data()) : nullptr;
        selection.index = static_cast<CZvIndex*>(node->Data());
      }
    }
    return selection;
  }
  TXPListBox* list = ShownList();
  const int focused = list->ItemIndex();
  if (focused >= 0 && list->Selected(focused)) {
    selection.index = static_cast<CZvIndex*>(list->Items()->GetObject(focused));
  }
  for (int i = 0; i < list->Items()->Count(); ++i) {
    if (list->Selected(i)) selection.selected.push_back(static_cast<CZvIndex*>(list->Items()->GetObject(i)));
  }
  return selection;
}

CZvIndex* TIndexManagerDlg::SelectedIndicator() const { return Selection().index; }

void TIndexManagerDlg::ShowTab(int tab, bool byUser) {
  if (tab < 0 || tab > 2) tab = 0;
  if (TabControl1->TabIndex() != tab) TabControl1->SetTabIndex(tab);
  TWinControl* controls[3] = {TreeView1, ListBox1, ListBox2};
  for (int i = 0; i < 3; ++i) controls[i]->SetVisible(i == tab);
  if (byUser && controls[tab]->CanFocus()) controls[tab]->SetFocus();
  UpdateMemo();
}

void TIndexManagerDlg::UpdateMemo() {
  const CZvIndex* index = SelectedIndicator();
  Memo1->SetText(index != nullptr ? index->GetUsageText() : "");
}

void TIndexManagerDlg::SelectIndicator(CZvIndex* indicator) {
  for (TTreeNode* node = TreeView1->Items()->GetFirstNode(); node != nullptr; node = node->GetNext()) {
    if (node->Level() > 0 && node->Data() == indicator) {
      TreeView1->SetSelected(node);
      node->MakeVisible();
      break;
    }
  }
  SelectListItem(ListBox1, indicator);
  SelectListItem(ListBox2, indicator);
}

void TIndexManagerDlg::SelectGroup(CZvIndexGroup* group) {
  for (TTreeNode* node = TreeView1->Items()->GetFirstNode(); node != nullptr; node = node->getNextSibling()) {
    if (node->Data() == group) {
      TreeView1->SetSelected(node);
      node->MakeVisible();
      return;
    }
  }
}

void TIndexManagerDlg::Apply(const IndexManagerChange& change) {
  if (change.changed) Changed = true;
  for (const void* removed : change.removed) DeleteIndicator(removed);
  if (change.switchToGroups) ShowTab(0, false);
  if (change.changed || !change.removed.empty()) FillLists();
  if (change.selectIndex != nullptr) {
    SelectIndicator(change.selectIndex);
  } else if (change.selectGroup != nullptr) {
    SelectGroup(change.selectGroup);
  }
  if (change.selectIndex != nullptr || change.selectGroup != nullptr) {
    TWinControl* shown = TabControl1->TabIndex() == 0 ? static_cast<TWinControl*>(TreeView1) : ShownList();
    if (shown != nullptr && shown->CanFocus()) shown->SetFocus();
  }
  UpdateMemo();
}

// ---- Handlers ----------------------------------------------------------------------------------

void TIndexManagerDlg::TabControl1Change(TObject*) { ShowTab(TabControl1->TabIndex(), true); }

void TIndexManagerDlg::TreeView1Change(TObject*, TTreeNode*) { UpdateMemo(); }

void TIndexManagerDlg::ListBox1Click(TObject*) { UpdateMemo(); }

void TIndexManagerDlg::ListBox2Click(TObject*) { UpdateMemo(); }

void TIndexManagerDlg::C1Click(TObject*) {
  ShowTab(0, false);
  Apply(actions_.NewGroup());
}

void TIndexManagerDlg::D1Click(TObject*) { Apply(actions_.DeleteGroup(Selection())); }

void TIndexManagerDlg::Button3Click(TObject*) { Apply(actions_.NewIndicator(Selection())); }

void TIndexManagerDlg::Button4Click(TObject*) { Apply(actions_.ModifyIndicator(Selection())); }

void TIndexManagerDlg::Button5Click(TObject*) { Apply(actions_.DeleteIndicators(Selection())); }

void TIndexManagerDlg::I1Click(TObject*) { Apply(actions_.Import()); }

void TIndexManagerDlg::O1Click(TObject*) { Apply(actions_.Export(Selection())); }

void TIndexManagerDlg::IndicatorDoubleClick() {
  if (SelectedIndicator() == nullptr) return;
  if (Picker != 0) {
    // As 确定: the button takes the focus and an Enter key.
    SetActiveControl(Button8);
    PostMessageA(Button8->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  Button4Click(this);
}

void TIndexManagerDlg::TreeView1DblClick(TObject*) { IndicatorDoubleClick(); }

void TIndexManagerDlg::ListBox1DblClick(TObject*) { IndicatorDoubleClick(); }

void TIndexManagerDlg::ListBox2DblClick(TObject*) { IndicatorDoubleClick(); }

void TIndexManagerDlg::Button8Click(TObject*) {
  if (Picker == 0) return;
  const CZvIndex* index = SelectedIndicator();
  if (index == nullptr) {
    MessageBoxA(Handle(), "请先选择一个指标。  ", "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    SetModalResult(mrNone);
    return;
  }
  std::memset(PickedName, 0, sizeof PickedName);
  std::memcpy(PickedName, index->name, strnlen(index->name, sizeof PickedName - 1));
}

void TIndexManagerDlg::FormDestroy(TObject*) {
  if (!Changed) return;
  Changed = false;
  Manager->SaveInBackground();
}

