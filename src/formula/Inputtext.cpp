#include "formula/Inputtext.h"

#include "platform/forms/Panel.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPCheckBox;

namespace {

TXPButton* MakeInputButton(TForm* form, const char* name, const char* caption, int left, int top) {
  return PlaceCaptioned<TXPButton>(form, name, caption, left, top, 75, 25);
}

}  // namespace

TInputTextDlg::TInputTextDlg(TComponent* owner) : TForm(owner) {
  SetName("InputTextDlg");
  SetCaption("");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(290);
  SetClientHeight(122);

  Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 12, 200, 17);
  Label1->SetCaption("请输入:");

  Edit1 = PlaceControl<TXPEdit>(this, this, "Edit1", 12, 32, 266, 21);

  CheckBox1 = PlaceControl<TXPCheckBox>(this, this, "CheckBox1", 12, 60, 266, 17);
  CheckBox1->SetCaption("全部");
  CheckBox1->SetChecked(true);

  Button1 = MakeInputButton(this, "Button1", "确定", 122, 88);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = MakeInputButton(this, "Button2", "取消", 203, 88);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  SetActiveControl(Edit1);
  OnShow = Handler(this, &TInputTextDlg::FormShow);
}

void TInputTextDlg::Setup(const char* caption, const char* prompt, const char* checkCaption, int mode,
                          int maxLength) {
  SetCaption(caption != nullptr ? caption : "");
  Label1->SetCaption(prompt != nullptr ? prompt : "");
  if (checkCaption != nullptr) {
    CheckBox1->SetCaption(checkCaption);
    CheckBox1->SetVisible(true);
  } else {
    CheckBox1->SetVisible(false);
  }
  Edit1->Clear();
  Edit1->SetPasswordChar(mode == 1 ? '*' : '\0');
  // The edit's own limit counts 0 as none.
  Edit1->SetMaxLength(maxLength > 0 ? maxLength : 0);
}

void TInputTextDlg::FormShow(TObject*) { SetActiveControl(Edit1); }
