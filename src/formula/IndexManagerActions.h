// What the indicator manager dialog does to the definitions: new and deleted groups, new,
// modified and deleted definitions, import and export of ".pio" files. The actions run without
// a form: every question they ask (message boxes, the one-line input, file names, the formula
// editor) goes through IIndexManagerQuestions, which the dialog answers with its own dialogs and
// tests with scripts. The caller holds the manager's lock. UI thread only.
#pragma once

#include "formula/IndexManager.h"
#include "platform/WinBase.h"

#include <string>
#include <vector>

// The selection of the dialog when an action starts.
struct IndexManagerSelection {
  int tab = 0;                        // 0 the group tree, 1 every definition, 2 the user's own
  CZvIndexGroup* group = nullptr;     // tab 0: the group of the selected node (null: no node)
  CZvIndex* index = nullptr;          // tab 0: the selected definition node (null for a group
                                      // node); tabs 1, 2: the focused item when it is selected
  std::vector<CZvIndex*> selected;    // tabs 1, 2: every selected item, in list order
};

// One use of the one-line input dialog.
struct IndexTextQuestion {
  std::string caption;
  std::string prompt;
  std::string checkCaption;           // empty: no check box
  bool password = false;              // typed characters shown as "*"
  int maxLength = 31;
};

class IIndexManagerQuestions {
 public:
  virtual ~IIndexManagerQuestions() = default;
  // A top-most message box owned by the dialog; IDOK, IDYES, IDNO or IDCANCEL.
  virtual int Message(const std::string& text, const std::string& caption, UINT type) = 0;
  // The one-line input dialog; false when cancelled, else the text typed and the check box.
  virtual bool InputText(const IndexTextQuestion& question, std::string* text, bool* checked) = 0;
  // The open-file dialog of "指标导入" and the save-file dialog of "指标导出" (initial folder
  // ".\", filter "指标导出文件(*.pio)"); false when cancelled.
  virtual bool OpenExportFile(std::string* path) = 0;
  virtual bool SaveExportFile(std::string* path) = 0;
  // The formula editor, empty for source null, else loaded with the definition; true on OK with
  // the editor's indicator copied into *edited (CZvIndex::Assign).
  virtual bool EditIndicator(const CZvIndex* source, CZvIndex* edited) = 0;
  // MsgReattachIndicator to the main window: posted after a change that matters (the message
  // carries its own copy of the name), sent before a definition is deleted.
  virtual void PostReattach(const char* name) = 0;
  virtual void SendReattach(const char* name) = 0;
};

// What an action did, for the dialog to show.
struct IndexManagerChange {
  bool changed = false;                 // groups or definitions changed (the dialog's flag)
  CZvIndexGroup* selectGroup = nullptr; // to be selected afterwards (tree), when not null
  CZvIndex* selectIndex = nullptr;      // to be selected afterwards, when not null
  bool switchToGroups = false;          // the dialog shows tab 0 first (new group)
};

class IndexManagerActions {
 public:
  IndexManagerActions(CZvIndexManager& manager, IIndexManagerQuestions& questions);

  IndexManagerChange NewGroup();                                       // 新建分组
  IndexManagerChange DeleteGroup(const IndexManagerSelection& selection);      // 删除分组
  IndexManagerChange NewIndicator(const IndexManagerSelection& selection);     // 新建
  IndexManagerChange ModifyIndicator(const IndexManagerSelection& selection);  // 修改
  IndexManagerChange DeleteIndicators(const IndexManagerSelection& selection); // 删除
  IndexManagerChange Import();                                         // 导入
  IndexManagerChange Export(const IndexManagerSelection& selection);   // 导出 (changes nothing)

 private:
  CZvIndexManager& manager_;
  IIndexManagerQuestions& questions_;
};
