#include "chart/Lineproperty.h"

#include "chart/Techfm.h"
#include "core/PackedTime.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/DateControl.h"
#include "platform/kernel/DateTime.h"
#include "platform/forms/Panel.h"
#include "shell/ModalDialog.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

using zuvo::widgets::TXPButton;

namespace {

constexpr int kFirstDayPeriod = 8;    // 日线
constexpr int kLastDayPeriod = 12;    // N 日线
constexpr int kLastPackedYear = 0xFFF;
constexpr int kButtonTop = 172;

TLabel* MakeLabel(TForm* form, const char* name, const char* caption, int left, int top) {
  auto* label = PlaceControl<TLabel>(form, form, name, left, top, 60, 13);
  label->SetCaption(caption);
  return label;
}

// The thin sunken line beside a group's title.
TPanel* MakeRule(TForm* form, const char* name, int top) {
  auto* rule = PlaceControl<TPanel>(form, form, name, 76, top, 167, 2);
  rule->SetBevelOuter(bvLowered);
  return rule;
}

TDateTimePicker* MakePicker(TForm* form, const char* name, TDateTimeKind kind, int left, int top, int width) {
  auto* picker = PlaceControl<TDateTimePicker>(form, form, name, left, top, width, 21);
  picker->SetKind(kind);
  picker->SetDateFormat(dfShort);
  return picker;
}

// The pickers show the anchor's date and its hour and minute; a word that names no date or time
// leaves the picker as it was.
void ShowPoint(const LinePoint& point, TDateTimePicker* date, TDateTimePicker* time, TXPEdit* price) {
  TDateTime value;
  if (TryEncodeDate(PackedYear(point.time), PackedMonth(point.time), PackedDay(point.time), value)) date->SetDate(value);
  if (TryEncodeTime(PackedHour(point.time), PackedMinute(point.time), 0, 0, value)) time->SetTime(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.7f", static_cast<double>(point.price));
  price->SetText(text);
}

void ReadPoint(LinePoint& point, const TDateTimePicker* date, const TDateTimePicker* time, const TXPEdit* price) {
  point.price = ParseLinePrice(price->Text());
  WORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(date->Date(), year, month, day);
  DecodeTime(time->Time(), hour, minute, second, msec);
  // The word holds years up to 4095: a later date stays the latest day it can hold rather than
  // wrapping to an early year.
  if (year > kLastPackedYear) {
    year = kLastPackedYear;
    month = 12;
    day = 31;
  }
  point.time = MakePackedTime(year, month, day, hour, minute);
}

// The edited time of one anchor as the chart takes it.
void ApplyPoint(LinePoint& anchor, const LinePoint& edited, int period, const std::uint32_t* times,
                std::uint32_t timeCount, const CLineContext& context) {
  PackedTime time = PeriodDropsTime(period) ? PackedDate(edited.time) : edited.time;
  // Without bars there is nothing to snap to: the time stays as edited.
  if (times != nullptr && timeCount > 0) time = times[std::min(zuvo::chart::LowerBoundTime(times, timeCount, time), timeCount - 1)];
  anchor.time = time;
  anchor.price = edited.price;
  TimePriceToPixel(anchor, context);
}

}  // namespace

float ParseLinePrice(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return 0.0f;
  const std::size_t end = text.find_last_not_of(" \t") + 1;
  const std::string number = text.substr(begin, end - begin);
  // Plain decimal notation only: strtod would also take hexadecimal, "inf" and "nan".
  if (number.find_first_not_of("0123456789.+-eE") != std::string::npos) return 0.0f;
  char* stop = nullptr;
  const double value = std::strtod(number.c_str(), &stop);
  if (stop != number.c_str() + number.size() || !std::isfinite(value) || std::fabs(value) > FLT_MAX) return 0.0f;
  return static_cast<float>(value);
}

bool PeriodDropsTime(int period) { return period >= kFirstDayPeriod && period <= kLastDayPeriod; }

TLinePropertyDlg::TLinePropertyDlg(const TLine& line, TComponent* owner) : TForm(owner) {
  SetName("LinePropertyDlg");
  SetCaption("自画线属性");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  Font()->SetName("Tahoma");
  SetClientWidth(251);
  SetClientHeight(200);

  Label2 = MakeLabel(this, "Label2", "端点①坐标", 8, 8);
  Panel1 = MakeRule(this, "Panel1", 14);
  Label3 = MakeLabel(this, "Label3", "时间:", 16, 32);
  DateTimePicker1 = MakePicker(this, "DateTimePicker1", dtkDate, 56, 28, 97);
  DateTimePicker2 = MakePicker(this, "DateTimePicker2", dtkTime, 158, 28, 85);
  Label4 = MakeLabel(this, "Label4", "价格:", 16, 60);
  Edit1 = PlaceControl<TXPEdit>(this, this, "Edit1", 56, 56, 187, 21);

  Label5 = MakeLabel(this, "Label5", "端点②坐标", 8, 92);
  Panel2 = MakeRule(this, "Panel2", 98);
  Label6 = MakeLabel(this, "Label6", "时间:", 16, 116);
  DateTimePicker3 = MakePicker(this, "DateTimePicker3", dtkDate, 56, 112, 97);
  DateTimePicker4 = MakePicker(this, "DateTimePicker4", dtkTime, 158, 112, 85);
  Label7 = MakeLabel(this, "Label7", "价格:", 16, 144);
  Edit2 = PlaceControl<TXPEdit>(this, this, "Edit2", 56, 140, 187, 21);

  XPButton1 = PlaceCaptioned<TXPButton>(this, "XPButton1", "颜色", 8, kButtonTop, 75, 25);
  XPButton1->OnClick = Handler(this, &TLinePropertyDlg::XPButton1Click);
  XPButton2 = PlaceCaptioned<TXPButton>(this, "XPButton2", "确定", 88, kButtonTop, 75, 25);
  XPButton2->SetDefault(true);
  XPButton2->SetModalResult(mrOk);
  XPButton2->OnClick = Handler(this, &TLinePropertyDlg::XPButton2Click);
  XPButton3 = PlaceCaptioned<TXPButton>(this, "XPButton3", "取消", 168, kButtonTop, 75, 25);
  XPButton3->SetCancel(true);
  XPButton3->SetModalResult(mrCancel);
  ColorDialog1 = new TColorDialog(this);

  kind = line.kind;
  colour = line.color;
  pointCount = line.anchors == nullptr ? 0 : std::min<int>(line.anchorCount, 2);
  if (pointCount >= 1) {
    anchor0 = line.anchors[0];
    ShowPoint(anchor0, DateTimePicker1, DateTimePicker2, Edit1);
  }
  if (pointCount >= 2) {
    anchor1 = line.anchors[1];
    ShowPoint(anchor1, DateTimePicker3, DateTimePicker4, Edit2);
    return;
  }
  for (TControl* control : std::initializer_list<TControl*>{Label5, Label6, Label7, Panel2, DateTimePicker3,
                                                            DateTimePicker4, Edit2})
    control->SetVisible(false);
  for (TXPButton* button : {XPButton1, XPButton2, XPButton3})
    button->SetBounds(button->Left(), kOnePointButtonTop, button->Width(), button->Height());
  SetHeight(kOnePointHeight);
}

void TLinePropertyDlg::XPButton1Click(TObject*) {
  ColorDialog1->SetColor(static_cast<TColor>(colour & 0xFFFFFF));
  if (ColorDialog1->Execute()) colour = static_cast<COLORREF>(ColorDialog1->Color()) & 0xFFFFFF;
}

void TLinePropertyDlg::XPButton2Click(TObject*) {
  if (pointCount >= 1) ReadPoint(anchor0, DateTimePicker1, DateTimePicker2, Edit1);
  if (pointCount >= 2) ReadPoint(anchor1, DateTimePicker3, DateTimePicker4, Edit2);
}

void ApplyLineProperties(const TLinePropertyDlg& dialog, TLine& line, int period, const std::uint32_t* times,
                         std::uint32_t timeCount) {
  line.color = dialog.colour;
  if (line.anchors == nullptr) return;
  if (dialog.pointCount >= 1 && line.anchorCount >= 1)
    ApplyPoint(line.anchors[0], dialog.anchor0, period, times, timeCount, line.context);
  if (dialog.pointCount >= 2 && line.anchorCount >= 2)
    ApplyPoint(line.anchors[1], dialog.anchor1, period, times, timeCount, line.context);
}

bool RunLinePropertyDialog(TComponent* owner, TLine& line, int period, const std::uint32_t* times,
                           std::uint32_t timeCount) {
  auto* dialog = new TLinePropertyDlg(line, owner);
  TModalResult result = mrCancel;
  {
    ModalDialogScope modal;
    result = dialog->ShowModal();
  }
  const bool applied = result == mrOk;
  if (applied) ApplyLineProperties(*dialog, line, period, times, timeCount);
  TComponent::Free(dialog);
  return applied;
}
