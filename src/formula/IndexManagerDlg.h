// The indicator manager dialog "指标管理" (or, as a picker, "选择指标"): every definition of the
// indicator manager by group (tab 分组, a tree), all of them (tab 全部) and the user's own (tab
// 自编, flag bit 3 clear) in sorted multi-select lists, the selected one's usage text, the buttons
// 新建 / 修改 / 删除 and the menus 分组管理 and 导入导出. What the buttons and menus do lives in
// IndexManagerActions; the dialog gives them its selection and answers their questions with its
// own dialogs, then fills the tree and lists again. The caller holds the manager's lock from
// before the dialog is made until after it is freed; freeing a dialog that changed anything
// starts the background save of the definition files. UI thread only; all text is GBK.
#pragma once

#include "formula/IndexManagerActions.h"
#include "platform/forms/Form.h"

#include <functional>
#include <memory>
#include <utility>

class TLabel;
class TMainMenu;
class TMenuItem;
class TTreeNode;
class TXPListBox;
class TXPMemo;
class TXPTabControl;
class TXPTreeView;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

// The answers to the actions' questions for a window that runs them (the manager dialog, or a
// chart's formula command): top-most message boxes owned by that window, the one-line input
// dialog, the open and save dialogs of ".pio" files and the formula editor, each owned by it,
// and MsgReattachIndicator to the window the target function names (none: nothing is sent).
class TIndexManagerQuestions : public IIndexManagerQuestions {
 public:
  using ReattachTargetFn = std::function<HWND()>;
  TIndexManagerQuestions(TWinControl& owner, ReattachTargetFn reattachTarget)
      : owner_(owner), reattachTarget_(std::move(reattachTarget)) {}
  int Message(const std::string& text, const std::string& caption, UINT type) override;
  bool InputText(const IndexTextQuestion& question, std::string* text, bool* checked) override;
  bool OpenExportFile(std::string* path) override;
  bool SaveExportFile(std::string* path) override;
  bool EditIndicator(const CZvIndex* source, CZvIndex* edited) override;
  // The posted message carries a copy of the name made with new[] (second parameter 1: the
  // receiver frees it); a copy that cannot be posted is freed here.
  void PostReattach(const char* name) override;
  void SendReattach(const char* name) override;

 private:
  HWND ReattachTarget() const { return reattachTarget_ ? reattachTarget_() : nullptr; }

  TWinControl& owner_;
  ReattachTargetFn reattachTarget_;
};

class TIndexManagerDlg : public TForm {
 public:
  // pickerFlag 0: the manager; otherwise the picker ("选择指标"), whose 确定 keeps the selected
  // definition's name in PickedName. `manager` null means the process's indicator manager (made
  // when there is none yet).
  TIndexManagerDlg(TComponent* owner, int pickerFlag, CZvIndexManager* manager = nullptr);
  ~TIndexManagerDlg() override;
  const char* ClassName() const override { return "TIndexManagerDlg"; }

  // Fills the tree (a node per group, a child per definition) and both lists from the manager.
  void FillLists();
  // Drops the rows of a definition (or group) the actions destroyed: its tree node and its
  // items in both lists. The address is compared only, never followed.
  void DeleteIndicator(const void* indicator);
  // The selection as the actions take it.
  IndexManagerSelection Selection() const;
  // The definition a double click or 确定 acts on: a node below the group level, or the focused
  // item of the list shown when it is selected; null without one.
  CZvIndex* SelectedIndicator() const;
  // Shows the control of a tab and hides the other two; the user's change also focuses it.
  void ShowTab(int tab, bool byUser);
  // The window MsgReattachIndicator goes to: MainWindow when set, else the application's main
  // form's window (null when there is none).
  HWND ReattachTarget() const;

  void TabControl1Change(TObject* Sender);
  void TreeView1Change(TObject* Sender, TTreeNode* Node);
  void ListBox1Click(TObject* Sender);
  void ListBox2Click(TObject* Sender);
  void C1Click(TObject* Sender);        // 新建分组
  void D1Click(TObject* Sender);        // 删除分组
  void Button3Click(TObject* Sender);   // 新建
  void Button4Click(TObject* Sender);   // 修改
  void Button5Click(TObject* Sender);   // 删除
  void I1Click(TObject* Sender);        // 导入
  void O1Click(TObject* Sender);        // 导出
  void TreeView1DblClick(TObject* Sender);
  void ListBox1DblClick(TObject* Sender);
  void ListBox2DblClick(TObject* Sender);
  void Button8Click(TObject* Sender);   // 确定
  void FormDestroy(TObject* Sender);

  CZvIndexManager* Manager = nullptr;
  bool Changed = false;
  int Picker = 0;
  char PickedName[16] = {};
  HWND MainWindow = nullptr;   // set by callers and tests that want the messages elsewhere

  TXPTabControl* TabControl1 = nullptr;   // 分组, 全部, 自编
  TXPTreeView* TreeView1 = nullptr;
  TXPListBox* ListBox1 = nullptr;         // every definition, sorted, multi-select
  TXPListBox* ListBox2 = nullptr;         // the user's own definitions
  TXPMemo* Memo1 = nullptr;               // usage text, read-only
  zuvo::widgets::TXPButton* Button3 = nullptr;   // 新建
  zuvo::widgets::TXPButton* Button4 = nullptr;   // 修改
  zuvo::widgets::TXPButton* Button5 = nullptr;   // 删除
  zuvo::widgets::TXPButton* Button8 = nullptr;   // 确定 (default, modal result 1)
  zuvo::widgets::TXPButton* Button9 = nullptr;   // 取消 (cancel, modal result 2)
  // The menu: G1 分组管理 (C1 新建分组, D1 删除分组), P1 导入导出 (I1 导入, O1 导出), shown as
  // the form's menu bar.
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* G1 = nullptr;
  TMenuItem* C1 = nullptr;
  TMenuItem* D1 = nullptr;
  TMenuItem* P1 = nullptr;
  TMenuItem* I1 = nullptr;
  TMenuItem* O1 = nullptr;

 private:
  // Takes what an action did: the changed flag, the tab, a new filling and the selection.
  void Apply(const IndexManagerChange& change);
  void UpdateMemo();
  TXPListBox* ShownList() const;
  void SelectIndicator(CZvIndex* indicator);
  void SelectGroup(CZvIndexGroup* group);
  void IndicatorDoubleClick();

  TIndexManagerQuestions questions_{*this, [this] { return ReattachTarget(); }};
  IndexManagerActions actions_;
};
