// The second-instrument picker "选择商品": a modal dialog listing the groups (the per-market
// blocks, then the preset blocks, then the user blocks) and the instruments of the selected
// group, from which the user picks one. The charts' 变更商品 uses it list-only, the K-line chart's
// 商品叠加 with the coordinate row (mode 1) and 套利分析 with the data-item and type rows (mode
// 2); the alarm list and the order wizard list-only with group 3 preselected. The callers read
// the radio buttons after the dialog closed.
//
// While it runs it is the shell's open picker (SelStockDlg): a code typed into it opens the
// keyboard wizard, whose instrument the main window puts into `chosen` before calling
// Button1Click, and a market reload refills it with FillGroupList(-1). Open it through
// InstrumentPickerRun (or RunInstrumentPicker), which sets and clears that pointer.
//
// No choice is the none reference (market 255, index 0xFFFF), never all-zero bytes, which name
// market 0's first instrument: OK without a choice is a cancel, so a caller never receives an
// instrument the user did not pick. Block members that name no loaded instrument (a block
// file older than the market's name table) are not listed. UI thread only; text is GBK.
#pragma once

#include "platform/forms/Form.h"
#include "shell/Commands.h"

#include <array>
#include <memory>
#include <vector>

struct BlockRecord;
class TLabel;
class TPanel;
class TXPListBox;
namespace zuvo::widgets {
class TXPButton;
class TXPRadioButton;
}  // namespace zuvo::widgets

class TSelStockDlg final : public TSelStockSurface {
 public:
  static constexpr int kMaxGroups = 512;
  // Modes of the constructor; any other value lists only.
  static constexpr int kModeOverlay = 1;     // the coordinate row (Panel3)
  static constexpr int kModeArbitrage = 2;   // the data-item row (Panel2) and the type row (Panel1)

  // Builds the form (client 462 x 358 at design), shows the rows of `mode` and lays the hint and
  // the buttons under the last of them, the dialog's height ending 40 pixels below the buttons'
  // top + height; then FillGroupList(group).
  TSelStockDlg(TComponent* owner, int mode, int group);
  // Clears SelStockDlg when it names this picker (an owner freeing it during its run).
  ~TSelStockDlg() override;
  const char* ClassName() const override { return "TSelStockDlg"; }

  // Empties the group table, the choice (none) and both lists; lists up to 512 groups
  // (ListChooserGroups); selects `group`, or the first when it is negative or not below the
  // number listed, and runs ListBox2Click. With no group at all both lists stay empty.
  void FillGroupList(int group) override;
  // Lists the selected group's members that name a loaded instrument, in member order, by
  // their instrument name; selects the first and runs ListBox1Click. An empty group (or none
  // selected) leaves the list empty and the choice as it was.
  void ListBox2Click(TObject* sender);
  // The selected row's instrument becomes the choice; without a selected group and row the
  // choice stays as it was.
  void ListBox1Click(TObject* sender);
  // 确定, also ListBox1's double click and the keyboard wizard's confirmation: modal result 1
  // when the choice names a loaded instrument, else 2 (a cancel).
  void Button1Click(TObject* sender) override;

  int Mode() const { return mode_; }
  int GroupCount() const { return groupCount_; }
  // The block of list row `index` of ListBox2; null outside the table.
  BlockRecord* Group(int index) const;
  // The instrument of ListBox1's row `row`; none outside the list.
  STKPTR RowInstrument(int row) const;

  // ---- Form ----
  TXPListBox* ListBox2 = nullptr;   // groups
  TXPListBox* ListBox1 = nullptr;   // instruments: 4 columns, rows 18 high
  TPanel* Panel3 = nullptr;         // "坐标:" (mode 1)
  TPanel* Panel2 = nullptr;         // "数据项:" (mode 2)
  TPanel* Panel1 = nullptr;         // "类型:" (mode 2)
  TLabel* Label2 = nullptr;         // "坐标:"
  TLabel* Label3 = nullptr;         // "数据项:"
  TLabel* Label4 = nullptr;         // "类型:"
  zuvo::widgets::TXPRadioButton* RadioButton1 = nullptr;    // 绝对坐标
  zuvo::widgets::TXPRadioButton* RadioButton2 = nullptr;    // 相对坐标 (checked)
  zuvo::widgets::TXPRadioButton* RadioButton8 = nullptr;    // 开盘价
  zuvo::widgets::TXPRadioButton* RadioButton9 = nullptr;    // 最高价
  zuvo::widgets::TXPRadioButton* RadioButton10 = nullptr;   // 最低价
  zuvo::widgets::TXPRadioButton* RadioButton7 = nullptr;    // 收盘价 (checked)
  zuvo::widgets::TXPRadioButton* RadioButton3 = nullptr;    // 差价（D1 - D2） (checked)
  zuvo::widgets::TXPRadioButton* RadioButton4 = nullptr;    // 比价（D1 / D2）
  zuvo::widgets::TXPRadioButton* XPRadioButton1 = nullptr;  // 差价及比价
  TLabel* Label1 = nullptr;                        // "提示: 可以使用智能键盘"
  zuvo::widgets::TXPButton* Button1 = nullptr;     // 确定 (default)
  zuvo::widgets::TXPButton* Button2 = nullptr;     // 取消 (cancel, modal result 2)

 private:
  friend class InstrumentPickerRun;
  void BuildControls();
  void LayOut();
  BlockRecord* SelectedGroup() const;

  int mode_ = 0;
  std::array<BlockRecord*, kMaxGroups> groups_{};
  int groupCount_ = 0;
  std::vector<STKPTR> rows_;   // ListBox1's rows
  // Expires with the picker: a run tells from it that the owner freed the picker meanwhile.
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

// One run of a picker for its opener: makes the picker (owner, mode, group); Run shows it
// modally as the shell's open picker, with SelStockDlg naming it and the modal-dialog count
// lifted (so typed codes reach the keyboard wizard and then the picker even when the opener is
// itself a counted dialog); SelStockDlg is cleared and the count put back on every way out of
// Run, exceptions included. The destructor frees the picker unless its owner already did.
//
//   InstrumentPickerRun run(this, TSelStockDlg::kModeOverlay, market);
//   if (run.Run() == mrOk) AddOverlay(run.Picker()->chosen, run.Picker()->RadioButton2->Checked());
class InstrumentPickerRun {
 public:
  InstrumentPickerRun(TComponent* owner, int mode, int group);
  ~InstrumentPickerRun();
  InstrumentPickerRun(const InstrumentPickerRun&) = delete;
  InstrumentPickerRun& operator=(const InstrumentPickerRun&) = delete;

  // mrOk with Picker()->chosen naming a loaded instrument; otherwise mrCancel, also when the
  // picker was freed during the run. Run once.
  TModalResult Run();
  // The picker (its radio buttons and choice); null once its owner freed it.
  TSelStockDlg* Picker() const;

 private:
  TSelStockDlg* picker_;
  std::weak_ptr<char> life_;
};

// The list-only callers' form: runs a picker once and on mrOk copies its choice into `out`
// (left untouched otherwise). Returns the modal result as InstrumentPickerRun::Run does.
TModalResult RunInstrumentPicker(TComponent* owner, int mode, int group, STKPTR& out);
