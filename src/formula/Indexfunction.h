// The function picker "指标函数": categories on the left (全部, 行情, 算术, 数学, 绘图, 时间,
// 逻辑, 统计, 引用, 运算符; item n is category n, 0 all), the sorted list of the category's
// built-in functions and then keywords ("NAME" padded to 16 characters and the first line of
// its help), and the chosen entry's whole help text. After ShowModal returns mrOk the caller
// reads SelectedEntry() (an empty name when nothing was chosen). UI thread only; GBK.
#pragma once

#include "formula/FunctionTable.h"
#include "platform/forms/Form.h"

#include <string>

class TLabel;
class TXPListBox;
class TXPMemo;
namespace zuvo::widgets {
class TXPButton;
}

class TIndexFunctionDlg : public TForm {
 public:
  static constexpr int kCategoryCount = 10;
  static constexpr int kNameColumn = 16;       // the name is padded with blanks to this width
  static constexpr int kMaxTitleBytes = 47;    // of the help's first line in a list item

  // Builds the picker with "全部" chosen and listed (the first item selected).
  explicit TIndexFunctionDlg(TComponent* owner);
  const char* ClassName() const override { return "TIndexFunctionDlg"; }

  const IndexFunctionEntry& SelectedEntry() const { return selected_; }

  // Chooses a category (0..9) as a click would: the list is refilled only when it changes.
  void SelectCategory(int category);
  // Chooses the list item as a click would: the entry and help change only when it changes.
  void SelectItem(int index);
  // Selects the list item whose name is `name` (case ignored); false when none is listed.
  bool SelectByName(const std::string& name);

  void ListBox1Click(TObject* Sender);
  void ListBox2Click(TObject* Sender);

  TLabel* Label1 = nullptr;        // "函数类型:"
  TLabel* Label2 = nullptr;        // "函数列表:"
  TXPListBox* ListBox1 = nullptr;  // the categories
  TXPListBox* ListBox2 = nullptr;  // the functions and keywords (sorted)
  TXPMemo* Memo1 = nullptr;        // the help text (read-only)
  zuvo::widgets::TXPButton* Button1 = nullptr;   // "确定"
  zuvo::widgets::TXPButton* Button2 = nullptr;   // "取消"

 private:
  void FillList(int category);
  void ShowItem(int index);

  IndexFunctionEntry selected_{};
  int shownCategory_ = -1;
  int shownItem_ = -2;
};
