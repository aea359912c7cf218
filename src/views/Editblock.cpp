#include "views/Editblock.h"

#include "data/BlockGroup.h"
#include "data/Messages.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/ProgramDialogs.h"
#include "shell/ShellHost.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewTypes.h"
#include "views/Modifybk.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTableFullText = "自定义板块个数达到上限，无法添加。   ";
using zuvo::views::kErrorCaption;
constexpr const char* kDeleteText = "确实要删除选中的板块吗？  ";
constexpr const char* kConfirmCaption = "确认";

HWND MainWindow() {
  if (IShellHost* host = ShellHost()) return host->MainWindowHandle();
  return MFrame != nullptr && MFrame->HandleAllocated() ? MFrame->Handle() : nullptr;
}

void RebuildUserBlockMenu() {
  if (MFrame != nullptr) MFrame->BuildUserBlockMenu();
}

std::string BlockName(const BlockRecord& block) {
  return std::string(block.name, strnlen(block.name, sizeof block.name));
}

int UsedBlockCount() {
  int used = 0;
  for (int slot = 0; slot < BlockSlotCount && slot < kMaxBlocks; ++slot) used += BlockTable[slot].used != 0 ? 1 : 0;
  return used;
}

// Saves the user's blocks; a failure is told (what was changed stays in memory).
void SaveOrReport(TForm* form) {
  SaveUserBlocksOrTell(form->HandleAllocated() ? form->Handle() : nullptr);
}

// The edited name and members into the block.
void TakeEdit(BlockRecord& block, const zuvo::views::ModiBkModel& model) {
  std::memset(block.name, 0, sizeof block.name);
  std::memcpy(block.name, model.Name().data(), std::min<std::size_t>(model.Name().size(), sizeof block.name - 1));
  const auto& members = model.Members();
  const std::size_t count = block.members != nullptr ? std::min<std::size_t>(members.size(), kMaxBlockMembers) : 0;
  if (count > 0) std::memcpy(block.members, members.data(), count * sizeof(BlockMember));
  block.memberCount = static_cast<std::uint16_t>(count);
}

// The place a new block takes in the user group: the group's block count, or the next one no
// user block holds (after a deletion the count can equal a place still taken, and a second
// block on one place would be hidden from the lookups by place).
std::uint16_t FreeUserKey(const BlockGroupRecord& group) {
  int key = group.blockCount;
  while (key < 0xFFFF && FindBlockByKey(kBlockUser, static_cast<std::uint16_t>(key)) != nullptr) ++key;
  return static_cast<std::uint16_t>(key);
}

TButton* MakeBlockButton(TForm* form, const char* name, const char* caption, int top) {
  return PlaceCaptioned<TButton>(form, name, caption, 232, top, 75, 25);
}

}  // namespace

TEdtBlk::TEdtBlk(TComponent* owner, int highestKind, int lowestKind, int mode) : TForm(owner), mode_(mode) {
  SetName("EdtBlk");
  SetCaption(mode == 0 ? "选择板块" : "编辑板块");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(316);
  SetClientHeight(240);

  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetParent(this);
  ListBox1->SetBounds(8, 8, 216, 224);
  ListBox1->SetColumns(4);
  ListBox1->OnDblClick = [this](TObject* s) { ListBox1DblClick(s); };

  OkButton = MakeBlockButton(this, "OkButton", "确定", 8);
  OkButton->SetDefault(true);
  OkButton->OnClick = [this](TObject* s) { OkClick(s); };
  CancelButton = MakeBlockButton(this, "CancelButton", "取消", 40);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  NewButton = MakeBlockButton(this, "NewButton", "新建", 104);
  NewButton->OnClick = [this](TObject* s) { NewClick(s); };
  ModifyButton = MakeBlockButton(this, "ModifyButton", "修改", 136);
  ModifyButton->OnClick = [this](TObject* s) { ModifyClick(s); };
  DeleteButton = MakeBlockButton(this, "DeleteButton", "删除", 168);
  DeleteButton->OnClick = [this](TObject* s) { DeleteClick(s); };
  NewButton->SetVisible(mode != 0);
  ModifyButton->SetVisible(mode != 0);
  DeleteButton->SetVisible(mode != 0);

  const int low = mode == 0 ? std::clamp(lowestKind, 0, 255) : kBlockUser;
  const int high = mode == 0 ? std::clamp(highestKind, 0, 255) : kBlockUser;
  std::uint16_t ids[kMaxBlocks];
  const int count = ListBlocksOfKinds(static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high), ids, kMaxBlocks);
  ids_.assign(ids, ids + std::max(count, 0));
  for (std::uint16_t id : ids_) {
    const BlockRecord* block = FindBlockById(id);
    ListBox1->Items()->Add(block != nullptr ? BlockName(*block) : std::string());
  }
  Select(0);
}

void TEdtBlk::Select(int row) {
  if (row < 0 || row >= ListBox1->Items()->Count()) {
    ListBox1->SetItemIndex(-1);
    return;
  }
  ListBox1->SetItemIndex(row);
}

void TEdtBlk::OkClick(TObject*) {
  const int row = ListBox1->ItemIndex();
  if (row >= 0 && row < static_cast<int>(ids_.size())) {
    chosen_ = true;
    chosenId_ = ids_[static_cast<std::size_t>(row)];
  }
  SetModalResult(mrOk);
}

void TEdtBlk::ListBox1DblClick(TObject* sender) {
  if (mode_ != 0) {
    ModifyClick(sender);
  } else {
    OkClick(sender);
  }
}

void TEdtBlk::NewClick(TObject*) {
  if (UsedBlockCount() >= kMaxBlocks) {
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, kTableFullText, kErrorCaption,
                MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  if (FindUserBlockGroup() == nullptr) return;
  auto* editor = new TModiBk(this);
  editor->LoadBlock(-1);
  const TModalResult result = editor->ShowModal();
  // The group is looked up again: nothing may hold on to it across the modal run.
  BlockGroupRecord* group = FindUserBlockGroup();
  if (result == mrOk && editor->Model().Confirmed() && group != nullptr && group->blockCount < kMaxBlocks) {
    const std::uint16_t key = FreeUserKey(*group);
    if (BlockRecord* block = NewBlock()) {
      TakeEdit(*block, editor->Model());
      block->kind = kBlockUser;
      block->group = group->id;
      block->key = key;
      group->blockIds[group->blockCount++] = block->id;
      SaveOrReport(this);
      ids_.push_back(block->id);
      ListBox1->Items()->Add(BlockName(*block));
      Select(ListBox1->Items()->Count() - 1);
      RebuildUserBlockMenu();
    }
  }
  TComponent::Free(editor);
}

void TEdtBlk::ModifyClick(TObject*) {
  const int row = ListBox1->ItemIndex();
  if (row < 0 || row >= static_cast<int>(ids_.size())) return;
  const std::uint16_t id = ids_[static_cast<std::size_t>(row)];
  BlockRecord* block = FindBlockById(id);
  if (block == nullptr || block->kind != kBlockUser) return;
  auto* editor = new TModiBk(this);
  editor->LoadBlock(static_cast<int>(block - BlockTable));
  const TModalResult result = editor->ShowModal();
  block = FindBlockById(id);
  if (result == mrOk && editor->Model().Confirmed() && block != nullptr && block->kind == kBlockUser) {
    TakeEdit(*block, editor->Model());
    SaveOrReport(this);
    ListBox1->Items()->Put(row, BlockName(*block));
    Select(row);
    // The menu shows the block's name, which may have changed.
    RebuildUserBlockMenu();
    if (IShellHost* host = ShellHost()) host->NotifyViews(VN_BLOCKCHANGED, STKPTR(0, 0, 0), id, 0);
  }
  TComponent::Free(editor);
}

void TEdtBlk::DeleteClick(TObject*) {
  const int row = ListBox1->ItemIndex();
  if (row < 0 || row >= static_cast<int>(ids_.size())) return;
  const std::uint16_t id = ids_[static_cast<std::size_t>(row)];
  BlockRecord* block = FindBlockById(id);
  if (block == nullptr || block->kind != kBlockUser) return;
  const int answer = MessageBoxA(HandleAllocated() ? Handle() : nullptr, kDeleteText, kConfirmCaption,
                                 MB_YESNO | MB_ICONWARNING | MB_TOPMOST);
  if (answer != IDYES) return;
  ListBox1->Items()->Delete(row);
  ids_.erase(ids_.begin() + row);
  Select(0);
  block->used = 0;
  if (BlockGroupRecord* group = FindUserBlockGroup()) {
    std::uint16_t* begin = group->blockIds;
    std::uint16_t* end = group->blockIds + std::min<int>(group->blockCount, kMaxBlocks);
    std::uint16_t* at = std::find(begin, end, id);
    if (at != end) {
      std::copy(at + 1, end, at);
      --group->blockCount;
      SaveOrReport(this);
    }
  }
  RebuildUserBlockMenu();
  if (HWND main = MainWindow()) SendMessageA(main, MsgBlockDeleted, id, 0);
}

namespace zuvo::views {

std::optional<std::uint16_t> RunBlockChooser(TWinControl* owner, const BlockChooserRequest& request) {
  // Always the choosing mode: 新建, 修改 and 删除 belong to the block settings command.
  auto* dialog = new TEdtBlk(owner, request.highestKind, request.lowestKind, 0);
  if (!request.caption.empty()) dialog->SetCaption(request.caption);
  std::optional<std::uint16_t> chosen;
  if (dialog->ShowModal() == mrOk && dialog->Chosen()) chosen = dialog->ChosenBlock();
  TComponent::Free(dialog);
  return chosen;
}

void RunBlockEditor(TWinControl* owner) {
  auto* dialog = new TEdtBlk(owner, kBlockUser, kBlockUser, 1);
  dialog->ShowModal();
  TComponent::Free(dialog);
}

namespace {
// The program's own dialogs, for the entries this class leaves to others when nothing was
// installed before it (the main window installs them only where nothing is installed yet).
TProgramDialogs& ProgramFallback() {
  static TProgramDialogs dialogs;
  return dialogs;
}
BlockDialogs* installedDialogs = nullptr;
}  // namespace

IShellDialogs& BlockDialogs::Base() { return previous_ != nullptr ? *previous_ : ProgramFallback(); }

std::optional<std::uint16_t> BlockDialogs::ChooseBlock(TWinControl* owner, const BlockChooserRequest& request) {
  return RunBlockChooser(owner, request);
}
void BlockDialogs::EditUserBlocks(TWinControl* owner) { RunBlockEditor(owner); }
void BlockDialogs::ShowQuoteOptions(TWinControl* owner, const QuoteOptionsFill& fill) {
  Base().ShowQuoteOptions(owner, fill);
}
void BlockDialogs::ManageIndicators(TWinControl* owner) { Base().ManageIndicators(owner); }
InputTextAnswer BlockDialogs::InputText(TWinControl* owner, const InputTextRequest& request) {
  return Base().InputText(owner, request);
}
void BlockDialogs::EditOrderPrograms(TWinControl* owner) { Base().EditOrderPrograms(owner); }
void BlockDialogs::RunOrderWizard(TWinControl* owner) { Base().RunOrderWizard(owner); }
bool BlockDialogs::EditNewAlarm(TWinControl* owner, AlarmData& alarm, const std::string& label) {
  return Base().EditNewAlarm(owner, alarm, label);
}
std::optional<int> BlockDialogs::ChooseWheelOption(TWinControl* owner, STKPTR instrument, int item) {
  return Base().ChooseWheelOption(owner, instrument, item);
}

void InstallBlockDialogs() {
  if (installedDialogs != nullptr) return;
  static BlockDialogs dialogs(nullptr);
  dialogs.SetPrevious(SetShellDialogs(&dialogs));
  installedDialogs = &dialogs;
}

void RemoveBlockDialogs() {
  if (installedDialogs == nullptr) return;
  if (&ShellDialogs() == installedDialogs) SetShellDialogs(installedDialogs->Previous());
  installedDialogs = nullptr;
}

}  // namespace zuvo::views
