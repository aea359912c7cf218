// The block list dialog "编辑板块": in choosing mode (0) it lists the used blocks of a range of
// kinds and hands back the chosen block's id (a quote list's tab, the block an instrument is
// added to); in editing mode it lists the user blocks and creates, edits and deletes them
// through the member editor (TModiBk), saving the user's blocks after each change. UI thread
// only.
//
// A failed save of the user's blocks is reported; the change stays in memory and is written
// with the next save.
#pragma once

#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "shell/ShellDialogs.h"

#include <cstdint>
#include <vector>

class TEdtBlk : public TForm {
 public:
  // mode 0: choose among the used blocks of kinds lowestKind..highestKind, caption "选择板块",
  // 新建 / 修改 / 删除 hidden. Otherwise: the user blocks with those buttons. The first block is
  // selected.
  TEdtBlk(TComponent* owner, int highestKind, int lowestKind, int mode);
  const char* ClassName() const override { return "TEdtBlk"; }

  int Mode() const { return mode_; }
  const std::vector<std::uint16_t>& BlockIds() const { return ids_; }
  bool Chosen() const { return chosen_; }
  std::uint16_t ChosenBlock() const { return chosenId_; }

  TListBox* ListBox1 = nullptr;
  TButton* OkButton = nullptr;       // 确定
  TButton* CancelButton = nullptr;   // 取消
  TButton* NewButton = nullptr;      // 新建
  TButton* ModifyButton = nullptr;   // 修改
  TButton* DeleteButton = nullptr;   // 删除

  void OkClick(TObject* sender);
  void ListBox1DblClick(TObject* sender);
  void NewClick(TObject* sender);
  void ModifyClick(TObject* sender);
  void DeleteClick(TObject* sender);

 private:
  void Select(int row);

  int mode_ = 0;
  std::vector<std::uint16_t> ids_;
  bool chosen_ = false;
  std::uint16_t chosenId_ = 0;
};

namespace zuvo::views {

// The block dialogs behind the shell's dialog seam: ChooseBlock runs TEdtBlk in choosing mode,
// EditUserBlocks in editing mode; every other entry goes to the dialogs installed before
// (the program's own dialogs when there were none).
class BlockDialogs final : public IShellDialogs {
 public:
  explicit BlockDialogs(IShellDialogs* previous) : previous_(previous) {}
  std::optional<std::uint16_t> ChooseBlock(TWinControl* owner, const BlockChooserRequest& request) override;
  void EditUserBlocks(TWinControl* owner) override;
  void ShowQuoteOptions(TWinControl* owner, const QuoteOptionsFill& fill) override;
  void ManageIndicators(TWinControl* owner) override;
  InputTextAnswer InputText(TWinControl* owner, const InputTextRequest& request) override;
  void EditOrderPrograms(TWinControl* owner) override;
  void RunOrderWizard(TWinControl* owner) override;
  bool EditNewAlarm(TWinControl* owner, AlarmData& alarm, const std::string& label) override;
  std::optional<int> ChooseWheelOption(TWinControl* owner, STKPTR instrument, int item) override;
  IShellDialogs* Previous() const { return previous_; }
  void SetPrevious(IShellDialogs* previous) { previous_ = previous; }

 private:
  IShellDialogs& Base();
  IShellDialogs* previous_;
};

// Runs TEdtBlk modally in choosing mode on the request's kinds and caption; the chosen block's
// id, nothing when cancelled.
std::optional<std::uint16_t> RunBlockChooser(TWinControl* owner, const BlockChooserRequest& request);
// Runs TEdtBlk modally in editing mode on the user blocks.
void RunBlockEditor(TWinControl* owner);

// Installs BlockDialogs over the dialogs registered now (once; later calls do nothing) and
// RemoveBlockDialogs puts the previous ones back when BlockDialogs is still the installed one.
void InstallBlockDialogs();
void RemoveBlockDialogs();

}  // namespace zuvo::views
