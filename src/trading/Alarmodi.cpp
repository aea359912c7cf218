#include "trading/Alarmodi.h"

#include "core/CoreUtil.h"
#include "core/TypedNumber.h"
#include "trading/DialogFrame.h"

#include "trading/Editconsign.h"
#include "trading/Smartdeal.h"

#include "data/MarketData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/kernel/Files.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Sound.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/ProgramDialogs.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellHost.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpedit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPCheckBox;

namespace zuvo::trading {

namespace {

constexpr int kModifyClientWidth = 372;
constexpr int kModifyClientHeight = 282;
constexpr int kRowTop = 44;
constexpr int kRowPitch = 28;
// Quotes carry prices and volumes as 32-bit counts of 1 / divisor.
constexpr double kMaxQuotedUnits = 4294967295.0;

// The five conditions in the order of their check boxes.
struct Condition {
  const char* checkName;
  const char* caption;
  const char* editName;
  float AlarmData::*field;
  bool price;   // kept and shown at the instrument's decimals, else a whole number
};
constexpr Condition kConditions[5] = {
    {"CheckBox1", "价格上限", "Edit_Up", &AlarmData::priceUpper, true},
    {"CheckBox2", "价格下限", "Edit_Low", &AlarmData::priceLower, true},
    {"CheckBox3", "现手上限", "Edit_CurVol", &AlarmData::tradeVolUpper, false},
    {"CheckBox4", "成交量上限", "Edit_Vol", &AlarmData::volumeUpper, false},
    {"CheckBox5", "持仓（金额）上限", "Edit_Amount", &AlarmData::amountUpper, false},
};

void SetUnset(float& threshold) { std::memset(&threshold, 0xFF, sizeof threshold); }

}  // namespace

bool IsPlayableSoundPath(const std::string& path) {
  if (path.empty() || path.size() > kMaxSoundPath) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ThresholdLimits ThresholdLimitsOf(int condition, STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  ThresholdLimits limits;
  if (condition < 0 || condition >= 5) return limits;
  limits.price = kConditions[condition].price;
  if (limits.price) {
    limits.decimals = record != nullptr ? std::clamp(static_cast<int>(record->decimals), 0, 10) : 0;
    limits.maximum = HighestQuotedPrice(instrument);
  } else if (condition == 4) {
    // 持仓（金额） is compared with the quote's float.
    limits.maximum = FLT_MAX;
  } else {
    const std::uint32_t divisor = record != nullptr && record->volumeDivisor != 0 ? record->volumeDivisor : 1;
    // A count is whole: the highest whole number the quotes reach.
    limits.maximum = std::floor(kMaxQuotedUnits / divisor);
  }
  return limits;
}

ThresholdReading ReadThreshold(const std::string& text, const ThresholdLimits& limits, float* value) {
  if (core::IsBlankText(text)) return ThresholdReading::kUnset;
  double number = 0;
  // The whole text, plain decimals only: "1e3" typed for a price is a slip, not a thousand, and
  // "1,000" is not 1.
  if (!core::ReadTypedNumber(text, &number)) return ThresholdReading::kNotANumber;
  // 0 or less fires at once.
  if (!(number > 0)) return ThresholdReading::kNotAboveZero;
  // Whole as the digits say: "5.00000000000000001" reads as the double 5 but is a fraction.
  if (!limits.price && !core::FitsDecimals(text, 0)) return ThresholdReading::kNotWhole;
  // Quoted prices are steps of the instrument's last decimal: a price typed finer is refused, not
  // rounded, so that the threshold kept, listed and compared is the number typed.
  if (limits.price && !core::FitsDecimals(text, limits.decimals)) return ThresholdReading::kFinerThanTick;
  if (number > limits.maximum) return ThresholdReading::kBeyondQuotes;
  // Above the largest the refusal names nothing is taken, also a value a float happens to hold.
  if (!core::WithinFloatHeldLimit(number, limits.decimals)) return ThresholdReading::kBeyondPrecision;
  *value = static_cast<float>(number);
  return ThresholdReading::kSet;
}

std::string ThresholdRefusal(ThresholdReading reading, const char* caption, const ThresholdLimits& limits) {
  const std::string field = caption;
  switch (reading) {
    case ThresholdReading::kNotANumber:
      return field + (limits.price ? "不是有效的价格。  " : "不是有效的数值。  ");
    case ThresholdReading::kNotAboveZero:
      return field + "必须是大于 0 的数值。  ";
    case ThresholdReading::kNotWhole:
      return field + "必须是整数。  ";
    case ThresholdReading::kFinerThanTick:
      return FinerThanTickText(field, limits.decimals);
    case ThresholdReading::kBeyondQuotes:
      return field + "超出了该商品行情所能达到的范围（最大 " +
             core::DecimalText(limits.maximum, limits.price ? limits.decimals : 0) + "）。  ";
    case ThresholdReading::kBeyondPrecision:
      return BeyondPrecisionText(field, limits.price ? limits.decimals : 0, limits.price);
    case ThresholdReading::kSet:
    case ThresholdReading::kUnset:
      break;
  }
  return {};
}

std::string ThresholdText(float value, bool price, int decimals) {
  return core::DecimalText(value, price ? decimals : 0);
}

AlarmData NewAlarmFor(STKPTR instrument) {
  AlarmData alarm{};
  alarm.stk = instrument;
  for (const Condition& c : kConditions) SetUnset(alarm.*c.field);
  return alarm;
}

std::string AlarmTitle(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  if (record == nullptr) return {};
  char title[64];
  std::snprintf(title, sizeof title, "%s(%s)", record->name, record->code);
  return title;
}

// ---- The form --------------------------------------------------------------------------------

TModifyAlert::TModifyAlert(TComponent* owner, const AlarmData* alarm)
    : TForm(owner), alarm_(alarm != nullptr ? *alarm : NewAlarmFor(STKPTR())) {
  SetName("ModifyAlert");
  SetCaption("修改预警条件");
  SetUpDialogFrame(*this);
  SetClientWidth(kModifyClientWidth);
  SetClientHeight(kModifyClientHeight);
  BuildControls();
  OnCreate = Handler(this, &TModifyAlert::FormCreate);
}

void TModifyAlert::BuildControls() {
  Label5 = PlaceControl<TLabel>(this, this, "Label5", 16, 10, 340, 24);
  Label5->Font()->SetHeight(-20);
  Label5->SetCaption("");
  using Click = void (TModifyAlert::*)(TObject*);
  constexpr Click clicks[5] = {&TModifyAlert::CheckBox1Click, &TModifyAlert::CheckBox2Click,
                               &TModifyAlert::CheckBox3Click, &TModifyAlert::CheckBox4Click,
                               &TModifyAlert::CheckBox5Click};
  TXPCheckBox** checks[5] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5};
  TXPEdit** edits[5] = {&Edit_Up, &Edit_Low, &Edit_CurVol, &Edit_Vol, &Edit_Amount};
  for (int i = 0; i < 5; ++i) {
    const int top = kRowTop + i * kRowPitch;
    TXPCheckBox* check = PlaceControl<TXPCheckBox>(this, this, kConditions[i].checkName, 24, top + 2, 140, 17);
    check->SetCaption(kConditions[i].caption);
    TXPEdit* edit = PlaceControl<TXPEdit>(this, this, kConditions[i].editName, 170, top, 180, 21);
    edit->SetText("");
    edit->SetEnabled(false);
    *checks[i] = check;
    *edits[i] = edit;
    check->OnClick = Handler(this, clicks[i]);
  }
  const int soundTop = kRowTop + 5 * kRowPitch + 4;
  Label6 = PlaceControl<TLabel>(this, this, "Label6", 24, soundTop, 320, 17);
  Label6->SetCaption("预警声音（如不填则播放默认提示音）:");
  XPEdit1 = PlaceControl<TXPEdit>(this, this, "XPEdit1", 24, soundTop + 20, 236, 21);
  XPEdit1->SetText("");
  XPButton2 = PlaceControl<TXPButton>(this, this, "XPButton2", 264, soundTop + 19, 23, 23);
  XPButton2->SetCaption("");
  XPButton2->OnDrawCaption = Handler(this, &TModifyAlert::XPButton2DrawCaption);
  XPButton2->OnClick = Handler(this, &TModifyAlert::XPButton2Click);
  XPButton1 = PlaceControl<TXPButton>(this, this, "XPButton1", 291, soundTop + 18, 59, 25);
  XPButton1->SetCaption("浏览...");
  XPButton1->OnClick = Handler(this, &TModifyAlert::XPButton1Click);

  Button1 = PlaceControl<TXPButton>(this, this, "Button1", 192, kModifyClientHeight - 36, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button1->OnClick = Handler(this, &TModifyAlert::Button1Click);
  Button2 = PlaceControl<TXPButton>(this, this, "Button2", 275, kModifyClientHeight - 36, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
}

TXPCheckBox* TModifyAlert::Check(int i) const {
  TXPCheckBox* const checks[5] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
  return checks[i];
}

TXPEdit* TModifyAlert::Edit(int i) const {
  TXPEdit* const edits[5] = {Edit_Up, Edit_Low, Edit_CurVol, Edit_Vol, Edit_Amount};
  return edits[i];
}

void TModifyAlert::FormCreate(TObject*) {
  for (int i = 0; i < 5; ++i) {
    const float value = alarm_.*kConditions[i].field;
    // Unset is NaN (all bits on); anything else was set by an earlier edit.
    if (std::isnan(value)) continue;
    Edit(i)->SetText(ThresholdText(value, kConditions[i].price, ThresholdLimitsOf(i, alarm_.stk).decimals));
    Edit(i)->SetEnabled(true);
    Check(i)->SetChecked(true);
  }
  XPEdit1->SetText(std::string(alarm_.soundPath, strnlen(alarm_.soundPath, sizeof alarm_.soundPath)));
}

void TModifyAlert::FollowCheck(int i) {
  TXPEdit* edit = Edit(i);
  if (Check(i)->Checked()) {
    edit->SetEnabled(true);
  } else {
    edit->SetText("");
    edit->SetEnabled(false);
  }
}

void TModifyAlert::CheckBox1Click(TObject*) { FollowCheck(0); }
void TModifyAlert::CheckBox2Click(TObject*) { FollowCheck(1); }
void TModifyAlert::CheckBox3Click(TObject*) { FollowCheck(2); }
void TModifyAlert::CheckBox4Click(TObject*) { FollowCheck(3); }
void TModifyAlert::CheckBox5Click(TObject*) { FollowCheck(4); }

void TModifyAlert::Button1Click(TObject*) {
  AlarmData edited = alarm_;
  for (const Condition& c : kConditions) SetUnset(edited.*c.field);
  std::memset(edited.soundPath, 0, sizeof edited.soundPath);
  bool anySet = false;
  for (int i = 0; i < 5; ++i) {
    const ThresholdLimits limits = ThresholdLimitsOf(i, alarm_.stk);
    float value = 0;
    const ThresholdReading reading = ReadThreshold(Edit(i)->Text(), limits, &value);
    if (reading == ThresholdReading::kUnset) continue;
    if (reading == ThresholdReading::kSet) {
      edited.*kConditions[i].field = value;
      anySet = true;
      continue;
    }
    MessageBoxA(Handle(), ThresholdRefusal(reading, kConditions[i].caption, limits).c_str(), "错误",
                MB_OK | MB_ICONERROR);
    // Typing then replaces what was refused.
    SetActiveControl(Edit(i));
    Edit(i)->SelectAll();
    SetModalResult(mrNone);
    return;
  }
  if (!anySet) {
    MessageBoxA(Handle(), "必须设定至少一项报警条件。  ", "错误", MB_OK | MB_ICONERROR);
    SetModalResult(mrNone);
    return;
  }
  const std::string path = XPEdit1->Text();
  if (!path.empty()) {
    // A path longer than the record holds is never cut: the cut path could name another file.
    if (IsPlayableSoundPath(path)) {
      std::memcpy(edited.soundPath, path.data(), path.size());
    } else {
      const std::string question = "指定的报警声音“" + path + "”不存在或路径太深，是否重新指定？  ";
      if (MessageBoxA(Handle(), question.c_str(), "提示", MB_YESNO | MB_ICONWARNING) == IDYES) {
        SetModalResult(mrNone);
        return;
      }
    }
  }
  alarm_ = edited;
}

void TModifyAlert::XPButton1Click(TObject*) {
  TOpenDialog dialog(this);
  dialog.SetFileName(XPEdit1->Text());
  dialog.SetInitialDir(".\\");
  dialog.SetFilter("声音波形文件(*.wav)|*.wav");
  dialog.SetTitle("选择预警声音");
  dialog.SetOptions(TOpenOptions{ofFileMustExist, ofNoChangeDir, ofHideReadOnly, ofEnableSizing});
  if (dialog.Execute()) XPEdit1->SetText(dialog.FileName());
}

void TModifyAlert::XPButton2Click(TObject*) {
  const std::string path = XPEdit1->Text();
  if (!path.empty() && !IsPlayableSoundPath(path)) {
    MessageBoxA(Handle(), "指定的报警声音不存在。  ", "提示", MB_OK | MB_ICONWARNING);
    return;
  }
  PlaySoundA(path.empty() ? kDefaultAlarmSound : path.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

void TModifyAlert::XPButton2DrawCaption(TObject*, HDC dc, RECT*) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  SetPixel(dc, 6, 6, RGB(0, 0, 0));
  SetPixel(dc, 6, 16, RGB(0, 0, 0));
  auto line = [dc](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  for (int i = 0; i < 4; ++i) line(6, 7 + i, 9 + 2 * i, 7 + i);
  line(6, 11, 16, 11);
  for (int i = 0; i < 4; ++i) line(6, 12 + i, 15 - 2 * i, 12 + i);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// ---- Runs ------------------------------------------------------------------------------------

bool RunAlarmEditor(TComponent* owner, AlarmData& alarm, const std::string& title) {
  auto* editor = NewForm<TModifyAlert>(owner, &alarm);
  editor->Label5->SetCaption(title);
  bool accepted = false;
  {
    ModalDialogScope modal;
    accepted = editor->ShowModal() == mrOk;
  }
  if (accepted) alarm = editor->Edited();
  TComponent::Free(editor);
  return accepted;
}

void AddAlarmForInstrument(STKPTR instrument) {
  if (Alarm == nullptr || GetInstrumentRecord(instrument) == nullptr) return;
  // A full list takes nothing, and the views say nothing about it: no editor whose input
  // would be dropped.
  if (Alarm->alarms.GetSize() >= TAlarm::kMaxAlarms) return;
  AlarmData alarm = NewAlarmFor(instrument);
  bool accepted = false;
  {
    ModalDialogScope modal;
    accepted = ShellDialogs().EditNewAlarm(nullptr, alarm, AlarmTitle(instrument));
  }
  // The engine may have gone while the editor ran (the main window closing).
  if (!accepted || Alarm == nullptr || Alarm->AddAlarm(&alarm) < 0) return;
  Alarm->SaveFiles();
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

// ---- The shell's dialogs ---------------------------------------------------------------------

namespace {

// EditNewAlarm and the trading dialogs are ours; the rest goes to what was installed before (the shell's cancelling
// default when nothing was).
class AlarmDialogs final : public IShellDialogs {
 public:
  std::optional<std::uint16_t> ChooseBlock(TWinControl* owner, const BlockChooserRequest& request) override {
    return Base().ChooseBlock(owner, request);
  }
  void ShowQuoteOptions(TWinControl* owner, const QuoteOptionsFill& fill) override {
    Base().ShowQuoteOptions(owner, fill);
  }
  void EditUserBlocks(TWinControl* owner) override { Base().EditUserBlocks(owner); }
  void ManageIndicators(TWinControl* owner) override { Base().ManageIndicators(owner); }
  InputTextAnswer InputText(TWinControl* owner, const InputTextRequest& request) override {
    return Base().InputText(owner, request);
  }
  void EditOrderPrograms(TWinControl* owner) override { RunEditConsignDialog(owner); }
  void RunOrderWizard(TWinControl* owner) override { zuvo::trading::RunOrderWizard(owner); }
  bool EditNewAlarm(TWinControl* owner, AlarmData& alarm, const std::string& label) override {
    return RunAlarmEditor(owner, alarm, label);
  }
  std::optional<int> ChooseWheelOption(TWinControl* owner, STKPTR instrument, int item) override {
    return Base().ChooseWheelOption(owner, instrument, item);
  }

  IShellDialogs* previous = nullptr;

 private:
  // With nothing installed before, the program's own dialogs (the main window installs them
  // only where nothing is installed yet).
  IShellDialogs& Base() {
    static TProgramDialogs program;
    return previous != nullptr ? *previous : program;
  }
};

AlarmDialogs* installed = nullptr;

}  // namespace

void InstallAlarmDialogs() {
  if (installed != nullptr) return;
  static AlarmDialogs dialogs;
  dialogs.previous = SetShellDialogs(&dialogs);
  installed = &dialogs;
}

void RemoveAlarmDialogs() {
  if (installed == nullptr) return;
  if (&ShellDialogs() == installed) SetShellDialogs(installed->previous);
  installed = nullptr;
}

}  // namespace zuvo::trading
