// The chart's parameter dialog "指标参数": an indicator's parameters for one chart period, two
// columns of labelled edits (odd parameters left, even right), the usage text, "应用到所有周期"
// and "恢复默认值". OK refuses an empty value, one that is not, as a whole, a plain decimal number
// (ReadParamNumber: "1,000" is never read as 1, nor "1e3" as 1000) and a fraction for a parameter
// whose range and default are whole, and checks every value against its range (a value outside
// may be corrected automatically); after mrOk the caller reads the edits (one per parameter, in
// order, with ReadParamNumber) and CheckBox1, then applies and saves the values
// itself. UI thread only; all text is GBK.
#pragma once

#include "platform/forms/Form.h"

#include <array>

class CZvIndex;
class TLabel;
class TXPEdit;
class TXPMemo;
namespace zuvo::widgets {
class TXPButton;
class TXPCheckBox;
}  // namespace zuvo::widgets

// The name of a chart period code 0..14 as the dialog's caption shows it ("" for any other).
const char* ChartCycleName(int cycle);

class TIndexParamDlg : public TForm {
 public:
  static constexpr int kSlots = 16;
  static constexpr int kEditMaxLength = 63;

  // Builds the dialog for the indicator (not owned) and the period code.
  TIndexParamDlg(TComponent* owner, CZvIndex* indicator, int chartCycle);
  const char* ClassName() const override { return "TIndexParamDlg"; }

  void Button1Click(TObject* Sender);   // 确定: the range check
  void Button3Click(TObject* Sender);   // 恢复默认值

  CZvIndex* Indicator = nullptr;
  int ChartCycle = 0;
  std::array<TLabel*, kSlots> Labels{};   // Label1..Label16
  std::array<TXPEdit*, kSlots> Edits{};   // Edit1..Edit16
  zuvo::widgets::TXPCheckBox* CheckBox1 = nullptr;   // "应用到所有周期"
  TXPMemo* Memo1 = nullptr;                          // the usage text, read-only
  zuvo::widgets::TXPButton* Button1 = nullptr;       // 确定 (default)
  zuvo::widgets::TXPButton* Button2 = nullptr;       // 取消 (cancel)
  zuvo::widgets::TXPButton* Button3 = nullptr;       // 恢复默认值

 private:
  int ParamCount() const;
  void LayOut();
};
