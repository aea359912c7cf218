// The triggered-alarm window "预警系统": one row per fired alarm of the engine, the newest list
// entry first (instrument name, the trigger time in the market's time zone, the instrument's
// current price, the first reason that applies), and the buttons 中止声音, 查看走势 (the trend
// view of the selected row's instrument), 设置 (the alarm list) and 关闭. Has no owner, stays on
// top, is made once and then only hidden; the main window frees it at its close.
//
// UI thread only; text is GBK.
#pragma once

#include "core/EArray.h"
#include "data/Records.h"
#include "shell/Alarms.h"

class TLabel;
class TXPStringGrid;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

namespace zuvo::trading {

// The reason text of a fired alarm: the first of its reason bits that applies (price upper,
// price lower, single trade, volume, amount); null when none of them is set.
const char* AlarmReasonText(std::uint32_t reasons);

class TAlarmWin final : public ::TAlarmWin {
 public:
  // Builds the window (headers, column widths, its width) and fills it.
  explicit TAlarmWin(TComponent* owner);

  // Rebuilds the rows from the engine's fired alarms, last list entry first; one empty row when
  // there is none (or no engine).
  void FillTriggeredGrid() override;
  // Appends the row of one fired alarm and its instrument.
  void AddTriggeredRow(const AlarmData& alarm, const char* reason);
  // 查看走势: the selected row's instrument in the linked views and in a trend view (the page's
  // own, linked or not, shown the instrument and activated; only on a page without one is the
  // active cell's view replaced), in the mode 闪电图优先 asks for; the window is hidden. Nothing (the window stays) for a row without an instrument record or
  // without the main window's page.
  void XPButton1Click(TObject* sender);
  // 设置: runs the main window's 预警设置 (the list shown and active), then hides the window.
  void XPButton2Click(TObject* sender);
  // 关闭.
  void XPButton3Click(TObject* sender);
  // 中止声音: every pending alarm sound dropped (the engine's StopSounds).
  void XPButton4Click(TObject* sender);
  // Closing only hides the window.
  void FormClose(TObject* sender, TCloseAction& action);

  // The instrument of each data row (row r holds entry r - 1).
  int RowCount() const { return rowInstruments_.GetSize(); }
  STKPTR RowInstrument(int index) const;

  TXPStringGrid* AlarmGrid = nullptr;
  TLabel* Label1 = nullptr;   // the hint
  zuvo::widgets::TXPButton* XPButton4 = nullptr;   // 中止声音
  zuvo::widgets::TXPButton* XPButton1 = nullptr;   // 查看走势
  zuvo::widgets::TXPButton* XPButton2 = nullptr;   // 设置
  zuvo::widgets::TXPButton* XPButton3 = nullptr;   // 关闭 (cancel)

 private:
  void BuildControls();

  EArray<STKPTR> rowInstruments_{100};
};

// The maker registered with the shell.
::TAlarmWin* NewTriggeredAlarmWindow(TComponent* owner);

}  // namespace zuvo::trading
