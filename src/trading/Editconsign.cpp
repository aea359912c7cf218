#include "trading/Editconsign.h"

#include "trading/DialogFrame.h"

#include "platform/kernel/Kernel.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "trading/Dealoptionform.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"
#include "widgets/Xplistbox.h"

#include <cstdio>
#include <cstring>
#include <string_view>

using zuvo::widgets::TXPButton;
namespace gbk = zuvo::platform::gbk;

namespace zuvo::trading {

namespace {

constexpr const char* kTradingFile = "..\\CFG\\TRADING.INI";
constexpr const char* kSection = "CONSIGN";
// GetFullPathNameA's buffer: the longest path kept and its zero.
constexpr DWORD kFullPathBytes = kMaxOrderProgramPath + 1;

constexpr int kEditClientWidth = 316;
constexpr int kEditClientHeight = 170;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasControlCharacter(const std::string& text) {
  // GBK trail bytes are 0x40 and above, so a byte below 0x20 is always a character of its own.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string Key(const char* prefix, int slot) {
  char key[16];
  std::snprintf(key, sizeof key, "%s%d", prefix, slot);
  return key;
}

std::string ReadValue(const std::string& key, std::size_t maxBytes) {
  // One byte more than kept, so that the cut never ends inside a character.
  std::string text = platform::profile::ReadText(kSection, key.c_str(), "", kTradingFile, maxBytes + 1);
  // A NUL byte ends the value, as it ends the path for the hand-off (ReadProgramPath): what
  // the editor shows is what is started.
  text.resize(std::strlen(text.c_str()));
  return text.substr(0, gbk::CutLength(text, maxBytes));
}

void RebuildTradingMenu() {
  if (MFrame != nullptr) MFrame->BuildTradingMenu();
}

}  // namespace

OrderPrograms ReadOrderPrograms() {
  OrderPrograms programs;
  for (int slot = 0; slot < kOrderProgramSlots; ++slot) {
    programs[slot].name = ReadValue(Key("Name", slot), kMaxOrderProgramName);
    programs[slot].path = ReadValue(Key("Exe", slot), kMaxOrderProgramPath);
  }
  return programs;
}

OrderProgram TidyOrderProgram(const std::string& name, const std::string& path) {
  OrderProgram program;
  program.name = std::string(TrimView(name));
  std::string_view typed = TrimView(path);
  // "Copy as path" puts the path in double quotes; they are not part of the file's name.
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = TrimView(typed.substr(1, typed.size() - 2));
  program.path = std::string(typed);
  return program;
}

std::string StoredProgramPath(const std::string& path) {
  char full[kFullPathBytes];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return path;
  return std::string(full, n);
}

std::string OrderProgramRefusal(const OrderProgram& program) {
  // The readers take at most these lengths: a longer text would come back cut, a cut path
  // naming another file.
  if (program.name.size() > kMaxOrderProgramName) return "交易名称太长，请缩短后再试。  ";
  // A line break would end the value in the file and leave the rest as a line of its own.
  if (HasControlCharacter(program.name)) return "交易名称不能包含换行符等控制字符。  ";
  if (HasControlCharacter(program.path)) return "下单程序的路径不能包含换行符等控制字符。  ";
  if (!program.path.empty() && StoredProgramPath(program.path).size() > kMaxOrderProgramPath)
    return "下单程序的路径太长，请将程序放在较短的路径下。  ";
  return {};
}

bool WriteOrderProgram(int slot, const OrderProgram& program) {
  const bool clearing = program.name.empty() && program.path.empty();
  if (slot < 0 || slot >= kOrderProgramSlots || (!clearing && !program.InUse()) ||
      !OrderProgramRefusal(program).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Both keys in one replace of the file: a kill never leaves the new name on the old program.
  // Every other line of the section stays as it stands, one the reader cannot make sense of too.
  const std::string exe = clearing ? std::string() : StoredProgramPath(program.path);
  return platform::profile::WriteKeys(kSection,
                                      {{Key("Name", slot), platform::profile::QuoteValue(program.name)},
                                       {Key("Exe", slot), platform::profile::QuoteValue(exe)}},
                                      kTradingFile) != FALSE;
}

// ---- The dialog ------------------------------------------------------------------------------

TEditConsignDlg::TEditConsignDlg(TComponent* owner) : TForm(owner) {
  SetName("EditConsignDlg");
  SetCaption("下单程序");
  SetUpDialogFrame(*this);
  SetClientWidth(kEditClientWidth);
  SetClientHeight(kEditClientHeight);
  BuildControls();
  FillList();
}

void TEditConsignDlg::BuildControls() {
  ListBox1 = PlaceControl<TXPListBox>(this, this, "ListBox1", 12, 12, 206, kEditClientHeight - 24);
  Button1 = PlaceCaptioned<TXPButton>(this, "Button1", "新建", 229, 12, 75, 25);
  Button1->OnClick = Handler(this, &TEditConsignDlg::Button1Click);
  Button2 = PlaceCaptioned<TXPButton>(this, "Button2", "修改", 229, 44, 75, 25);
  Button2->OnClick = Handler(this, &TEditConsignDlg::Button2Click);
  Button4 = PlaceCaptioned<TXPButton>(this, "Button4", "删除", 229, 76, 75, 25);
  Button4->OnClick = Handler(this, &TEditConsignDlg::Button4Click);
  Button3 = PlaceCaptioned<TXPButton>(this, "Button3", "确定", 229, kEditClientHeight - 37, 75, 25);
  Button3->SetDefault(true);
  Button3->SetCancel(true);
  Button3->SetModalResult(mrOk);
}

void TEditConsignDlg::FillList() {
  ListBox1->Items()->Clear();
  Button1->SetEnabled(true);
  programs_ = ReadOrderPrograms();
  rowSlots_.clear();
  for (int slot = 0; slot < kOrderProgramSlots; ++slot) {
    if (!programs_[slot].InUse()) continue;
    ListBox1->Items()->Add(programs_[slot].name);
    rowSlots_.push_back(slot);
  }
  if (rowSlots_.size() == kOrderProgramSlots) Button1->SetEnabled(false);
}

int TEditConsignDlg::SlotOfRow(int row) const {
  if (row < 0 || row >= static_cast<int>(rowSlots_.size())) return -1;
  return rowSlots_[static_cast<std::size_t>(row)];
}

void TEditConsignDlg::Button1Click(TObject*) {
  for (int slot = 0; slot < kOrderProgramSlots; ++slot) {
    if (programs_[slot].InUse()) continue;
    char name[32];
    std::snprintf(name, sizeof name, "下单程序 %d", slot + 1);
    EditSlot(slot, OrderProgram{name, ""});
    return;
  }
}

void TEditConsignDlg::Button2Click(TObject*) {
  const int row = ListBox1->ItemIndex();
  if (row < 0 || row >= kOrderProgramSlots) return;
  const int slot = SlotOfRow(row);
  if (slot >= 0) EditSlot(slot, programs_[slot]);
}

void TEditConsignDlg::Button4Click(TObject*) {
  const int slot = SlotOfRow(ListBox1->ItemIndex());
  if (slot < 0) return;
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  const std::string question = "删除下单程序 " + programs_[slot].name + " ？  ";
  if (MessageBoxA(owner, question.c_str(), "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  if (!WriteOrderProgram(slot, OrderProgram{})) {
    MessageBoxA(owner, "交易设置无法保存到 ..\\CFG\\TRADING.INI，下单程序未删除。  ", "错误",
                MB_OK | MB_ICONERROR | MB_TOPMOST);
    FillList();
    return;
  }
  FillList();
  if (ListBox1->Items()->Count() > 0) ListBox1->SetItemIndex(0);
  RebuildTradingMenu();
}

void TEditConsignDlg::EditSlot(int slot, const OrderProgram& program) {
  auto* option = NewForm<TDealOption>(this);
  option->Edit2->SetText(program.name);
  option->Edit1->SetText(program.path);
  const bool accepted = option->ShowModal() == mrOk;
  const OrderProgram edited = option->Program();
  TComponent::Free(option);
  if (accepted) SaveSlot(slot, edited, ListBox1->ItemIndex());
}

void TEditConsignDlg::SaveSlot(int slot, const OrderProgram& program, int row) {
  if (!program.InUse()) {
    programs_[slot] = OrderProgram{};
    return;
  }
  if (!WriteOrderProgram(slot, program)) {
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, "交易设置无法保存到 ..\\CFG\\TRADING.INI，下单程序未保存。  ",
                "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    FillList();
    ListBox1->SetItemIndex(row);
    return;
  }
  FillList();
  ListBox1->SetItemIndex(row);
  RebuildTradingMenu();
}

void RunEditConsignDialog(TWinControl* owner) {
  auto* dialog = NewForm<TEditConsignDlg>(owner);
  dialog->ShowModal();
  TComponent::Free(dialog);
}

}  // namespace zuvo::trading
