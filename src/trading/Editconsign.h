// The order-program list "下单程序" ([CONSIGN] Name0..3 and Exe0..3 of "..\CFG\TRADING.INI"):
// new, modify and delete, each written at once, after which the main window rebuilds its
// trading menu.
//
// A slot is in use when both its name and its path are non-empty; the list shows the slots in
// use in slot order, so its n-th row is the n-th slot in use (a slot with a name but no path,
// from a hand-edited file, is skipped and never shifts the rows onto the wrong slot).
//
// Storage rules (the readers of the file are the main window's menu and the order hand-off):
// - a slot is written as one replace of the [CONSIGN] section, so a kill leaves the file with
//   the slot's old name and path or its new ones, never a new name on an old program; other
//   keys of the section keep their values and order, comments inside the section are dropped;
// - names are kept to kMaxOrderProgramName bytes and paths to kMaxOrderProgramPath bytes, the
//   lengths the readers take whole; longer ones, and texts holding line breaks or other control
//   characters, are refused with a message instead of being cut or written as a broken line;
// - a path is stored as a full path (GetFullPathNameA), or as typed when it cannot be made one;
//   surrounding blanks and one pair of surrounding double quotes (a pasted path) are dropped;
//   nothing checks that the program exists;
// - a failed write is reported ("交易设置无法保存到 ..\CFG\TRADING.INI，..."), the list is
//   refilled from the file, which still holds what it held, and the menu is not rebuilt.
// UI thread only; text is GBK.
#pragma once

#include "platform/forms/Form.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class TXPListBox;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

namespace zuvo::trading {

constexpr int kOrderProgramSlots = 4;
// The longest name kept (the list reads names into 256 bytes).
constexpr std::size_t kMaxOrderProgramName = 255;
// The longest path kept (the main window and the hand-off read paths into 1024 bytes).
constexpr std::size_t kMaxOrderProgramPath = 1023;

struct OrderProgram {
  std::string name;
  std::string path;
  bool InUse() const { return !name.empty() && !path.empty(); }
};
using OrderPrograms = std::array<OrderProgram, kOrderProgramSlots>;

// The four slots as the file holds them (a missing or unreadable file: four empty slots);
// names cut to kMaxOrderProgramName bytes and paths to kMaxOrderProgramPath bytes, on a
// character boundary.
OrderPrograms ReadOrderPrograms();

// The texts of the settings dialog as they are stored: the name without surrounding blanks;
// the path without surrounding blanks and one pair of surrounding double quotes.
OrderProgram TidyOrderProgram(const std::string& name, const std::string& path);
// The path as stored: the full path when GetFullPathNameA makes one within 1024 bytes, else
// the path as given.
std::string StoredProgramPath(const std::string& path);
// Empty when a tidied, non-empty name and path can be stored; otherwise the message that says
// why not (too long once stored, or holding a control character).
std::string OrderProgramRefusal(const OrderProgram& program);

// Writes slot `slot` (0..3): its name and its path as stored (StoredProgramPath), both in one
// replace of the file, every other line of the file kept as it stands; an empty program clears
// both keys (they stay, with empty values). False (file untouched) for a slot out of range, a
// program OrderProgramRefusal refuses, or a failed write.
bool WriteOrderProgram(int slot, const OrderProgram& program);

class TEditConsignDlg final : public TForm {
 public:
  // Builds the form and fills the list from the file.
  explicit TEditConsignDlg(TComponent* owner);
  const char* ClassName() const override { return "TEditConsignDlg"; }

  // 新建: the first slot whose name or path is empty, edited from the name "下单程序 <slot+1>"
  // and an empty path; on OK it is saved. Nothing when all four are in use.
  void Button1Click(TObject* sender);
  // 修改: the selected row's slot, edited from its name and path; on OK it is saved.
  void Button2Click(TObject* sender);
  // 删除: the selected row's slot, after "删除下单程序 <name> ？  " is answered Yes: both keys
  // written empty, the list refilled with its first row selected.
  void Button4Click(TObject* sender);

  // The dialog's copy of the four slots, as last read from the file.
  const OrderPrograms& Programs() const { return programs_; }
  // The slot shown in list row `row`; -1 for a row out of range.
  int SlotOfRow(int row) const;

  TXPListBox* ListBox1 = nullptr;
  zuvo::widgets::TXPButton* Button1 = nullptr;   // 新建
  zuvo::widgets::TXPButton* Button2 = nullptr;   // 修改
  zuvo::widgets::TXPButton* Button4 = nullptr;   // 删除
  zuvo::widgets::TXPButton* Button3 = nullptr;   // 确定 (closes, modal result OK)

 private:
  void BuildControls();
  // Clears the list, reads the slots and lists those in use; 新建 is disabled at four.
  void FillList();
  // Runs the settings dialog on `slot`'s copy (preset with `program`); on OK stores it.
  void EditSlot(int slot, const OrderProgram& program);
  // Writes the slot; then refills the list, selects `row` again and rebuilds the main window's
  // trading menu. A failed write is reported and only refills the list.
  void SaveSlot(int slot, const OrderProgram& program, int row);

  OrderPrograms programs_;
  std::vector<int> rowSlots_;   // slot of each list row
};

// Opens the dialog modally (the main window's 交易设置; the caller holds ModalDialogScope) and
// frees it when it closes.
void RunEditConsignDialog(TWinControl* owner);

}  // namespace zuvo::trading
