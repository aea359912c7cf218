// The drawn-figure property dialog "自画线属性": the dates, times and prices of a figure's one or
// two anchors and its colour, and how a K-line chart applies a confirmed dialog to the figure.
//
// The dialog edits copies (kind, number of anchors shown, anchor 0 and 1, colour); the figure
// changes only in ApplyLineProperties. A price that is not a number reads as 0. A date past the
// last date a PackedTime holds reads as 4095-12-31. Applying snaps each edited anchor to the
// first time-axis entry not earlier than its edited time (the last entry when every entry is
// earlier); on a chart of days or longer periods the edited times lose their hour and minute
// first. With an empty time axis the edited times are kept as they are. UI thread only.
#pragma once

#include "chart/Drawline.h"
#include "platform/forms/Form.h"

#include <cstdint>
#include <string>

class TDateTimePicker;
class TColorDialog;
class TLabel;
class TPanel;
class TXPEdit;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

class TLinePropertyDlg : public TForm {
 public:
  static constexpr int kOnePointHeight = 158;     // the form's height for a one-anchor figure
  static constexpr int kOnePointButtonTop = 92;

  // Copies the figure's kind, anchors and colour into the controls. A one-anchor figure shows
  // only the first group, its buttons moved up and the form kOnePointHeight high.
  TLinePropertyDlg(const TLine& line, TComponent* owner);
  const char* ClassName() const override { return "TLinePropertyDlg"; }

  // 颜色: the colour dialog preset to the colour; when confirmed its low 24 bits are taken.
  void XPButton1Click(TObject* sender);
  // 确定: reads the price (text that is not a number gives 0), date and hour:minute of each
  // shown end point into the anchor copies.
  void XPButton2Click(TObject* sender);

  // The copies the dialog edits.
  int kind = 0;
  int pointCount = 1;        // end points shown: 1 or 2 (0 for a figure without anchors)
  LinePoint anchor0{};
  LinePoint anchor1{};
  COLORREF colour = 0;

  TLabel* Label2 = nullptr;   // "端点①坐标"
  TPanel* Panel1 = nullptr;   // rule beside it
  TLabel* Label3 = nullptr;   // "时间:"
  TDateTimePicker* DateTimePicker1 = nullptr;   // date, short format
  TDateTimePicker* DateTimePicker2 = nullptr;   // time
  TLabel* Label4 = nullptr;   // "价格:"
  TXPEdit* Edit1 = nullptr;
  TLabel* Label5 = nullptr;   // "端点②坐标"
  TPanel* Panel2 = nullptr;
  TLabel* Label6 = nullptr;
  TDateTimePicker* DateTimePicker3 = nullptr;
  TDateTimePicker* DateTimePicker4 = nullptr;
  TLabel* Label7 = nullptr;
  TXPEdit* Edit2 = nullptr;
  zuvo::widgets::TXPButton* XPButton1 = nullptr;   // "颜色"
  zuvo::widgets::TXPButton* XPButton2 = nullptr;   // "确定" (default, mrOk)
  zuvo::widgets::TXPButton* XPButton3 = nullptr;   // "取消" (cancel)
  TColorDialog* ColorDialog1 = nullptr;
};

// The price typed into a property dialog: decimal text with blanks around it; anything else
// (empty, trailing characters, not finite, beyond a float) gives 0.
float ParseLinePrice(const std::string& text);

// Whether a chart of this period tag (day, week, month, quarter, N days: 8 to 12) keeps only
// dates in its figures' edited times.
bool PeriodDropsTime(int period);

// Applies a confirmed dialog to the figure it was opened for, on a chart of period tag `period`
// whose time axis is times[0..timeCount): the colour; each shown anchor's time (snapped to the
// axis, see the header) and price; the anchors' pixels from the figure's context
// (TimePriceToPixel). The caller saves the figures and repaints.
void ApplyLineProperties(const TLinePropertyDlg& dialog, TLine& line, int period, const std::uint32_t* times,
                         std::uint32_t timeCount);

// 画线属性(&P) on a K-line chart: opens the dialog for `line` modally with `owner` (the chart)
// as owner and the modal-dialog flag set while it is open, applies it on OK and frees it. True
// when applied: the caller then saves the figures (SaveDrawnLines), repaints and resets the
// cursor.
bool RunLinePropertyDialog(TComponent* owner, TLine& line, int period, const std::uint32_t* times,
                           std::uint32_t timeCount);
