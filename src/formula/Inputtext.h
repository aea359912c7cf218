// The program's one-line text prompt: new group names, the formula password, the password of
// exported indicator files, the minute and day counts of the free periods and others. Setup
// fills it before ShowModal; the caller reads Edit1 and CheckBox1 afterwards and may relabel
// Button1 and Button2 (modal results 1 and 2). When shown, the focus goes into Edit1.
// UI thread only; all text is GBK.
#pragma once

#include "platform/forms/Form.h"

class TLabel;
class TXPEdit;
namespace zuvo::widgets {
class TXPButton;
class TXPCheckBox;
}  // namespace zuvo::widgets

class TInputTextDlg : public TForm {
 public:
  // Builds the prompt in plain mode: "请输入:", an empty edit, the check box "全部" checked.
  explicit TInputTextDlg(TComponent* owner);
  const char* ClassName() const override { return "TInputTextDlg"; }

  // Sets the caption and the prompt; shows CheckBox1 with checkCaption (hidden for null);
  // empties Edit1; mode 1 shows the typed characters as "*", mode 0 as typed; maxLength limits
  // Edit1 (negative: no limit).
  void Setup(const char* caption, const char* prompt, const char* checkCaption, int mode,
             int maxLength);

  void FormShow(TObject* Sender);

  TLabel* Label1 = nullptr;                          // the prompt
  TXPEdit* Edit1 = nullptr;
  zuvo::widgets::TXPCheckBox* CheckBox1 = nullptr;   // "全部", checked
  zuvo::widgets::TXPButton* Button1 = nullptr;       // "确定" (default, modal result 1)
  zuvo::widgets::TXPButton* Button2 = nullptr;       // "取消" (cancel, modal result 2)
};
