// The settings of one order program, "交易设置": its name (交易名称) and the path of its program
// file (下单程序, with 浏览 for the open-file dialog). The caller presets the two edits, runs the
// form modally and reads Program() after OK; nothing is written here.
//
// 确定 keeps the dialog open, with a warning for each, while the name or the path is empty (both
// messages when both are), and then while OrderProgramRefusal (Editconsign.h) refuses the two
// texts (too long, or holding a control character): a text that cannot be stored whole is
// never accepted to be cut or broken later.
// UI thread only; text is GBK.
#pragma once

#include "platform/forms/Form.h"
#include "trading/Editconsign.h"

class TLabel;
class TXPEdit;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

namespace zuvo::trading {

class TDealOption final : public TForm {
 public:
  explicit TDealOption(TComponent* owner);
  const char* ClassName() const override { return "TDealOption"; }

  // 浏览: the open-file dialog for a program file ("应用程序(*.exe)", "选择交易程序"); a chosen
  // path replaces Edit1's text. A path too long for the dialog's buffer is reported.
  void Button1Click(TObject* sender);
  // 确定: the checks above; the modal result goes back to 0 (the dialog stays) on a refusal.
  void Button2Click(TObject* sender);

  // The two edits tidied as they are stored (TidyOrderProgram).
  OrderProgram Program() const;

  TLabel* Label1 = nullptr;   // "交易名称:"
  TXPEdit* Edit2 = nullptr;   // the name
  TLabel* Label2 = nullptr;   // "下单程序:"
  TXPEdit* Edit1 = nullptr;   // the program's path
  zuvo::widgets::TXPButton* Button1 = nullptr;   // 浏览
  zuvo::widgets::TXPButton* Button2 = nullptr;   // 确定 (default, modal result OK)
  zuvo::widgets::TXPButton* Button3 = nullptr;   // 取消 (cancel, modal result cancel)

 private:
  void BuildControls();
};

}  // namespace zuvo::trading
