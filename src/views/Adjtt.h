// The column-scheme editor's working copy ("编辑栏目"): all seven schemes copied from the
// process-wide table when the editor opens, changed page by page, and copied back (names written
// to the settings) only on OK. The dialog's lists mirror it: 已选栏目 lists the scheme's columns
// in order, 可选栏目 the ids 0..38 it lacks but 市盈率 (23), which no data fill. UI thread only.
//
// A 65th column and the removal of the last column are refused with a beep: a scheme without
// columns would make the next start take its columns from whichever list is built first.
#pragma once

#include "views/ColumnSchemes.h"

#include <string>
#include <vector>

namespace zuvo::views {

struct WorkingScheme {
  std::string name;
  int count = 0;
  int fixed = 0;
  int ids[kSchemeColumns];
  int widths[kSchemeColumns];
};

class AdjTitleModel {
 public:
  // Copies the seven schemes of TableDefs (which must be loaded) and their names.
  AdjTitleModel();

  // The page of scheme `index` (0..6) becomes the working one: its available list is rebuilt.
  void ShowScheme(int index);
  int Current() const { return current_; }
  const WorkingScheme& Scheme(int index) const { return schemes_[index]; }
  // 可选栏目 of the shown page, in list order.
  const std::vector<int>& Available() const { return available_; }

  // 添加 <-: the selected places of 可选栏目, in list order. False when a 65th column was refused
  // (beep; the columns before it were added).
  bool AddColumns(std::vector<int> selectedAvailable);
  // 删除 ->: the selected columns go to the end of 可选栏目. Refused (false, beep, nothing
  // removed) when every column is selected.
  bool RemoveColumns(std::vector<int> selectedColumns);
  // 上移 / 下移: every selected column whose neighbour is not selected swaps with it; the
  // selection moves along.
  void MoveUp(std::vector<bool>& selected);
  void MoveDown(std::vector<bool>& selected);

  // The fields, each read whole as a whole number: width of a column (1..20), the fixed count
  // (0..min(5, count - 1)); a text that is no such number leaves the value as it was and gives
  // false (the dialog refuses it when its field is left and at 确定). The name: at most 8 bytes
  // on a character boundary.
  bool SetWidth(int column, const std::string& text);
  bool SetFixed(const std::string& text);
  static bool ReadWidth(const std::string& text, int* width);
  bool ReadFixed(const std::string& text, int* fixed) const;
  int MostFixed() const;
  void SetName(const std::string& text);

  // 确定: names written to the settings, counts, fixed counts, ids and widths into TableDefs.
  void Commit() const;

 private:
  WorkingScheme schemes_[kSchemeCount];
  int current_ = 0;
  std::vector<int> available_;
};

}  // namespace zuvo::views
