#include "formula/Indexparam.h"

#include "core/CoreUtil.h"
#include "core/TypedNumber.h"
#include "formula/DialogNumbers.h"
#include "formula/IndexModel.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpmemo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPCheckBox;

namespace {

constexpr const char* kCycleNames[] = {"即时", "1分", "3分", "任意分", "5分", "15分", "30分", "60分",
                                       "日线", "周线", "月线", "季线", "任意天", "120分", "240分"};

// The two columns: labels and edits of the odd parameters on the left, the even ones on the right.
constexpr int kLabelLeft[2] = {12, 178};
constexpr int kEditLeft[2] = {64, 230};
constexpr int kEditWidth = 100;
constexpr int kEditHeight = 21;
constexpr int kFirstRowTop = 12;
constexpr int kRowPitch = 27;
constexpr int kParamClientWidth = 342;
constexpr int kLabelToEdit = 3;         // gap between the widest left label and the left edits
constexpr int kCheckBoxGap = 11;        // last used row to the check box
constexpr int kMemoBelowCheckBox = 27;  // check box top to memo top
constexpr int kButtonGap = 8;           // memo (or the lone label) to the buttons
constexpr int kFormBelowButtons = 40;   // buttons' bottom to the form's bottom edge

// A parameter whose range and default are whole numbers counts something (bars, mostly): it takes
// whole numbers only, as the formulas use it and the chart's title shows it.
bool TakesWholeNumbers(const CZvIndexParam& param) {
  auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
  return whole(param.minimum) && whole(param.maximum) && whole(param.defaultValue);
}

TXPButton* MakeParamButton(TForm* form, const char* name, const char* caption, int width) {
  return PlaceCaptioned<TXPButton>(form, name, caption, 0, 0, width, 25);
}

}  // namespace

const char* ChartCycleName(int cycle) {
  constexpr int count = static_cast<int>(sizeof kCycleNames / sizeof kCycleNames[0]);
  return cycle >= 0 && cycle < count ? kCycleNames[cycle] : "";
}

TIndexParamDlg::TIndexParamDlg(TComponent* owner, CZvIndex* indicator, int chartCycle)
    : TForm(owner), Indicator(indicator), ChartCycle(chartCycle) {
  SetName("IndexParamDlg");
  SetCaption("指标参数");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(kParamClientWidth);
  SetClientHeight(300);

  for (int i = 0; i < kSlots; ++i) {
    const int column = i % 2;
    const int top = kFirstRowTop + (i / 2) * kRowPitch;
    auto* label = new TLabel(this);
    label->SetName("Label" + std::to_string(i + 1));
    label->SetParent(this);
    label->SetBounds(kLabelLeft[column], top + 3, 40, 17);
    label->SetCaption(FormatText("P%d:", i + 1));
    Labels[i] = label;
    auto* edit = new TXPEdit(this);
    edit->SetName("Edit" + std::to_string(i + 1));
    edit->SetParent(this);
    edit->SetBounds(kEditLeft[column], top, kEditWidth, kEditHeight);
    edit->SetMaxLength(kEditMaxLength);
    Edits[i] = edit;
  }

  CheckBox1 = PlaceControl<TXPCheckBox>(this, this, "CheckBox1", 12, 0, 200, 17);
  CheckBox1->SetCaption("应用到所有周期");

  Memo1 = PlaceControl<TXPMemo>(this, this, "Memo1", 12, 0, kParamClientWidth - 24, 90);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);

  Button3 = MakeParamButton(this, "Button3", "恢复默认值", 90);
  Button3->OnClick = Handler(this, &TIndexParamDlg::Button3Click);
  Button1 = MakeParamButton(this, "Button1", "确定", 75);
  Button1->SetDefault(true);
  Button1->OnClick = Handler(this, &TIndexParamDlg::Button1Click);
  Button2 = MakeParamButton(this, "Button2", "取消", 75);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  if (Indicator != nullptr) {
    SetCaption(std::string(Indicator->name) + " 指标参数（" + ChartCycleName(chartCycle) + "）");
  }
  LayOut();
}

int TIndexParamDlg::ParamCount() const {
  if (Indicator == nullptr) return 0;
  return std::min(static_cast<int>(Indicator->paramCount), kSlots);
}

void TIndexParamDlg::LayOut() {
  const int count = ParamCount();
  int widestLeftLabel = 0;
  for (int i = 0; i < count; ++i) {
    Labels[i]->SetCaption(std::string(Indicator->params[i].name) + ":");
    Edits[i]->SetText(ParamText(Indicator->params[i].value));
    if (i % 2 == 0) widestLeftLabel = std::max(widestLeftLabel, Labels[i]->Left() + Labels[i]->Width());
  }
  for (int i = count; i < kSlots; ++i) {
    Labels[i]->SetVisible(false);
    Edits[i]->SetVisible(false);
  }

  if (count > 0) {
    // Every edit keeps its right edge: moved left and widened by the same amount.
    const int shift = Edits[0]->Left() - (widestLeftLabel + kLabelToEdit);
    for (TXPEdit* edit : Edits) {
      edit->SetBounds(edit->Left() - shift, edit->Top(), edit->Width() + shift, edit->Height());
    }
    Memo1->SetText(Indicator->GetUsageText());
    const int lastRow = (count - 1) / 2;
    const int rowBottom = kFirstRowTop + lastRow * kRowPitch + kEditHeight;
    CheckBox1->SetTop(rowBottom + kCheckBoxGap);
    Memo1->SetTop(CheckBox1->Top() + kMemoBelowCheckBox);
    const int buttonsTop = Memo1->Top() + Memo1->Height() + kButtonGap;
    Button3->SetBounds(12, buttonsTop, Button3->Width(), Button3->Height());
    Button2->SetBounds(kParamClientWidth - 12 - Button2->Width(), buttonsTop, Button2->Width(), Button2->Height());
    Button1->SetBounds(Button2->Left() - 6 - Button1->Width(), buttonsTop, Button1->Width(), Button1->Height());
    SetHeight(buttonsTop + Button1->Height() + kFormBelowButtons);
    SetActiveControl(Edits[0]);
    return;
  }

  Labels[0]->SetCaption("此指标无需设置参数。");
  Labels[0]->SetVisible(true);
  CheckBox1->SetVisible(false);
  Memo1->SetVisible(false);
  Button2->SetVisible(false);
  Button3->SetVisible(false);
  const int top = Labels[0]->Top() + Labels[0]->Height() + kButtonGap;
  Button1->SetBounds((ClientWidth() - Button1->Width()) / 2, top, Button1->Width(), Button1->Height());
  Button1->SetTabOrder(0);
  SetHeight(top + Button1->Height() + kFormBelowButtons);
  SetActiveControl(Button1);
}

void TIndexParamDlg::Button1Click(TObject*) {
  const int count = ParamCount();
  for (int i = 0; i < count; ++i) {
    TXPEdit* edit = Edits[i];
    const std::string text = edit->Text();
    const CZvIndexParam& param = Indicator->params[i];
    // Named as its label shows it ("SHORT"), not by its place.
    const std::string named = "参数 " + std::string(param.name);
    if (zuvo::core::IsBlankText(text)) {
      const std::string why = named + " 不能留空。  ";
      MessageBoxA(Handle(), why.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      SetActiveControl(edit);
      SetModalResult(mrNone);
      return;
    }
    double value = 0;
    // The whole text or nothing: "1,000" is not 1, "50x" not 50 and "1e3" not 1000; and a count
    // is whole as its digits say: "12.5" kept would be used and titled as another number, and
    // "19.999999999999999", whose double is 20, is a fraction all the same.
    const bool read = ReadParamNumber(text, &value);
    if (!read || (TakesWholeNumbers(param) && !zuvo::core::FitsDecimals(text, 0))) {
      const std::string why = named + (read ? " 必须是整数。  " : " 不是有效的数值。  ");
      MessageBoxA(Handle(), why.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      SetActiveControl(edit);
      edit->SelectAll();
      SetModalResult(mrNone);
      return;
    }
    if (value >= param.minimum && value <= param.maximum) continue;
    const std::string question = named + " 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。";
    if (MessageBoxA(Handle(), question.c_str(), "警告", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) == IDYES) {
      SetActiveControl(edit);
      SetModalResult(mrNone);
      return;
    }
    edit->SetText(ParamText(value <= param.maximum ? param.minimum : param.maximum));
  }
  SetModalResult(mrOk);
}

void TIndexParamDlg::Button3Click(TObject*) {
  const int count = ParamCount();
  for (int i = 0; i < count; ++i) Edits[i]->SetText(ParamText(Indicator->params[i].defaultValue));
}
