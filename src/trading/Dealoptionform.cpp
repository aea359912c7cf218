#include "trading/Dealoptionform.h"

#include "trading/DialogFrame.h"

#include "platform/forms/CommonDialog.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <cstring>

using zuvo::widgets::TXPButton;

namespace zuvo::trading {

namespace {

constexpr int kOptionClientWidth = 316;
constexpr int kOptionClientHeight = 118;
// The file dialog's name buffer: 259 characters and the closing zero.
constexpr DWORD kBrowseBufferBytes = 260;
// Filter pairs (description, pattern), ended by an empty text.
constexpr char kProgramFilter[] = "应用程序(*.exe)\0*.exe\0";

}  // namespace

TDealOption::TDealOption(TComponent* owner) : TForm(owner) {
  SetName("DealOption");
  SetCaption("交易设置");
  SetUpDialogFrame(*this);
  SetClientWidth(kOptionClientWidth);
  SetClientHeight(kOptionClientHeight);
  BuildControls();
}

void TDealOption::BuildControls() {
  Label1 = PlaceCaptioned<TLabel>(this, "Label1", "交易名称:", 14, 18, 64, 17);
  Edit2 = PlaceControl<TXPEdit>(this, this, "Edit2", 80, 14, 222, 21);
  Edit2->SetText("");
  Label2 = PlaceCaptioned<TLabel>(this, "Label2", "下单程序:", 14, 50, 64, 17);
  Edit1 = PlaceControl<TXPEdit>(this, this, "Edit1", 80, 46, 160, 21);
  Edit1->SetText("");
  Button1 = PlaceCaptioned<TXPButton>(this, "Button1", "浏览", 246, 44, 56, 25);
  Button1->OnClick = Handler(this, &TDealOption::Button1Click);

  Button2 = PlaceCaptioned<TXPButton>(this, "Button2", "确定", 146, kOptionClientHeight - 36, 75, 25);
  Button2->SetDefault(true);
  Button2->SetModalResult(mrOk);
  Button2->OnClick = Handler(this, &TDealOption::Button2Click);
  Button3 = PlaceCaptioned<TXPButton>(this, "Button3", "取消", 227, kOptionClientHeight - 36, 75, 25);
  Button3->SetCancel(true);
  Button3->SetModalResult(mrCancel);
}

void TDealOption::Button1Click(TObject*) {
  char file[kBrowseBufferBytes] = {};
  OPENFILENAMEA record{};
  record.lStructSize = sizeof record;
  record.hwndOwner = HandleAllocated() ? Handle() : nullptr;
  record.lpstrFilter = kProgramFilter;
  record.nFilterIndex = 1;
  record.lpstrFile = file;
  record.nMaxFile = sizeof file;
  record.lpstrTitle = "选择交易程序";
  record.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (GetOpenFileNameA(&record)) {
    Edit1->SetText(std::string(file, strnlen(file, sizeof file)));
    return;
  }
  // A chosen file whose path does not fit would otherwise be dropped without a word.
  if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
    MessageBoxA(record.hwndOwner, "所选程序的路径太长，请将程序放在较短的路径下。  ", "提示",
                MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

void TDealOption::Button2Click(TObject*) {
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  auto refuse = [&](const std::string& text) {
    MessageBoxA(owner, text.c_str(), "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    SetModalResult(mrNone);
  };
  const OrderProgram program = Program();
  // Both checks run, so that with both fields empty both messages appear.
  if (program.name.empty()) refuse("请指定交易名称。  ");
  if (program.path.empty()) refuse("请指定下单程序。  ");
  if (!program.InUse()) return;
  const std::string refusal = OrderProgramRefusal(program);
  if (!refusal.empty()) refuse(refusal);
}

OrderProgram TDealOption::Program() const { return TidyOrderProgram(Edit2->Text(), Edit1->Text()); }

}  // namespace zuvo::trading
