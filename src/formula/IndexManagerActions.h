// What the indicator manager dialog does to the definitions: new and deleted groups, new,
// modified and deleted definitions, import and export of ".pio" files. The actions run without
// a form: every question they ask (message boxes, the one-line input, file names, the formula
// editor) goes through IIndexManagerQuestions, which the dialog answers with its own dialogs and
// tests with scripts. The caller holds the manager's lock. UI thread only.
#pragma once

#include "formula/IndexManager.h"
#include "platform/kernel/WinBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts the actions show (GBK).
namespace index_manager_texts {
inline constexpr char kErrorCaption[] = "错误";
inline constexpr char kNoticeCaption[] = "提示";
inline constexpr char kConfirmCaption[] = "确认";
inline constexpr char kImportDoneCaption[] = "导入完毕";
inline constexpr char kNewGroupCaption[] = "新建指标分组";
inline constexpr char kNewGroupPrompt[] = "请输入指标分组名称:";
inline constexpr char kGroupExists[] = "同名的指标分组已经存在。  ";
inline constexpr char kOtherGroup[] = "其它";
inline constexpr char kSelectGroupToDelete[] = "请先选中要删除的指标组。  ";
inline constexpr char kOtherNotDeletable[] = "分组“其它”不可删除。  ";
inline constexpr char kDeleteGroupFormat[] =
    "确定要删除指标组“%s”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。";
inline constexpr char kNotModifiableFormat[] = "指标 %s 不可修改。  ";
inline constexpr char kModifySystem[] =
    "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ";
inline constexpr char kPasswordCaption[] = "输入密码";
inline constexpr char kFormulaPasswordPrompt[] = "请输入指标公式的密码:";
inline constexpr char kDeleteOneFormat[] = "确实要删除指标 %s 吗？  ";
inline constexpr char kDeleteSelected[] = "确实要删除选中的指标吗？  ";
inline constexpr char kSelectToDelete[] = "请先选中要删除的指标。  ";
inline constexpr char kNotDeletableFormat[] = "指标 %s 不可删除。  ";
inline constexpr char kImportBadFile[] = "导入时出现错误，可能是文件格式不正确。  ";
inline constexpr char kImportUnreadable[] = "导入时出现错误，无法读取文件。  ";
inline constexpr char kImportBadMagic[] = "指标导出文件格式不正确。  ";
inline constexpr char kImportBadVersion[] = "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ";
inline constexpr char kOverwriteFormat[] = "指标 %s 已存在，是否覆盖？  ";
inline constexpr char kImportedFormat[] = "共导入 %d 个指标。  ";
inline constexpr char kSomeNotImported[] = "部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ";
inline constexpr char kSelectGroupOrIndicatorToExport[] = "请先选中要导出的分组或指标。  ";
inline constexpr char kSelectIndicatorsToExport[] = "请先选中要导出的指标。  ";
inline constexpr char kFileExistsFormat[] = "文件 %s 已存在，覆盖吗？  ";
inline constexpr char kExportOpenFailed[] = "导出指标时出现错误：打开文件失败。  ";
inline constexpr char kExportWriteFailed[] = "导出指标时出现错误：无法写入文件。  ";
inline constexpr char kExportFileFailed[] = "导出指标时出现错误：写入文件失败。  ";
inline constexpr char kExportPasswordFormat[] = "请输入指标 %s 的密码:";
inline constexpr char kSamePasswordForAll[] = "所有加密指标均使用此密码";
inline constexpr char kNothingExported[] = "没有导出任何指标。  ";
inline constexpr char kExportedFormat[] = "共导出 %d 个指标。  ";
inline constexpr char kExportExtension[] = ".pio";
}  // namespace index_manager_texts

// The definitions that are part of every chart and may not be modified: K, TWR, BAR and OX,
// case ignored. ModifyIndicator refuses them itself; a command that refuses before it looks the
// definition up asks here.
bool IsUnmodifiableIndicator(std::string_view name);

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
  // carries its own copy of the name: a new char[16] as first parameter and 1 as second, which
  // the main window frees after relaying it), sent before a definition is deleted (the caller's
  // buffer, second parameter 0). The name is valid only during the call.
  virtual void PostReattach(const char* name) = 0;
  virtual void SendReattach(const char* name) = 0;
};

// What an action did, for the dialog to show.
struct IndexManagerChange {
  bool changed = false;                 // groups or definitions changed (the dialog's flag)
  CZvIndexGroup* selectGroup = nullptr; // to be selected afterwards (tree), when not null
  CZvIndex* selectIndex = nullptr;      // to be selected afterwards, when not null
  bool switchToGroups = false;          // the dialog shows tab 0 first (new group)
  // Groups and definitions destroyed by the action, for the form to drop their nodes and list
  // items; the addresses are never to be followed.
  std::vector<const void*> removed;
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

  // The import of deciphered export bytes, from the header check to the summary: what Import
  // does after the file is chosen and deciphered.
  IndexManagerChange ImportPlain(const std::uint8_t* data, std::size_t size);
  // The plain export bytes of a selection (the records Export writes, passwords asked as Export
  // asks them); the count of indicator records written, or -1 when the export is to end.
  int BuildExport(const IndexManagerSelection& selection, std::vector<std::uint8_t>& plain);

 private:
  // The password dialog until the typed text equals the definition's password (case ignored);
  // false when cancelled. With a check box caption, *checked tells whether it was ticked.
  bool AskPassword(const CZvIndex& index, const std::string& prompt, const char* checkCaption,
                   std::string* typedPassword, bool* checked);
  // The formula password as 修改 asks it.
  bool AskFormulaPassword(const CZvIndex& index);
  // Deletes one definition unless it is K or VOL; false when refused.
  bool DeleteOne(CZvIndex* index, IndexManagerChange& change);

  CZvIndexManager& manager_;
  IIndexManagerQuestions& questions_;
};
