// The alarm list "预警设置": one grid row per alarm of the engine (code, name, the five
// thresholds, an armed or fired state image), a tool bar and menu to add, edit, delete and clear
// alarms and to show the triggered-alarm window, and the sound switch. Stays on top; made once
// by the main window and then only hidden; the main window frees it at its close.
//
// Every change it makes to the list or to a switch is saved at once (Alarm->SaveFiles()), so a
// crash loses nothing. Modify edits a copy that replaces the entry in place on OK (re-armed,
// the subscription renewed); Cancel changes nothing. Every operation does nothing without the
// engine.
//
// UI thread only; text is GBK.
#pragma once

#include "platform/forms/Grid.h"
#include "shell/Alarms.h"

#include <string>

class TImageList;
class TMainMenu;
class TMenuItem;
class TPanel;
class TStringGrid;
class TToolBar;
class TToolButton;
namespace zuvo::widgets {
class TXPCheckBox;
}  // namespace zuvo::widgets

namespace zuvo::trading {

class TAlartfm final : public ::TAlartfm {
 public:
  // Builds the form (FormCreate runs from OnCreate: made through MakeAlarmListForm).
  explicit TAlartfm(TComponent* owner);

  // Headers, column widths, the window width, the check boxes from the engine, the grid.
  void FormCreate(TObject* sender);
  // Rebuilds the grid: one row per alarm in list order (grid row r is entry r - 1), thresholds
  // as the editor shows them (ThresholdText), unset ones empty, one empty row when there is no
  // alarm (or no engine). A column whose text is wider than its designed width widens to it (the
  // grid then scrolls): no number is cut.
  void FillAlarmGrid() override;
  // Column 7 of a data row: the state image (1 armed, 0 fired).
  void BaseGridDrawCell(TObject* sender, int col, int row, TRect rect, TGridDrawState state);
  // 添加: at 100 alarms "报警项目个数已达到上限，无法添加。  "; else the instrument picker, the
  // editor on a new alarm of the chosen instrument, and on OK the engine's AddAlarm.
  void BAddClick(TObject* sender);
  // 修改 (and a double click): the editor on a copy of the selected alarm.
  void BModifyClick(TObject* sender);
  // 删除: asks "删除 %s ？  ", then the engine's RemoveEntry.
  void BEraiseClick(TObject* sender);
  // 清空列表: asks "删除全部项目？  " when there is an alarm, then empties the list.
  void BRemoveAllClick(TObject* sender);
  // The check boxes into the engine's sound / popup switch (saved when it changed).
  void CBSoundClick(TObject* sender);
  void CBPopWinClick(TObject* sender);
  // 报警记录: the triggered-alarm window, made once, else refilled; shown.
  void tbToolBar1Click(TObject* sender);
  // 工具栏(&T): toggles its check and the tool bar with it.
  void N8Click(TObject* sender);
  // Esc on the grid or the check boxes hides the form.
  void BaseGridKeyDown(TObject* sender, WORD& key, TShiftState shift);
  // 关闭(&C).
  void ExitAction1Execute(TObject* sender);
  // Closing only hides the form.
  void FormClose(TObject* sender, TCloseAction& action);

  // The grid's text of each state.
  static constexpr const char* kArmedText = " ";
  static constexpr const char* kFiredText = "  ";

  TStringGrid* BaseGrid = nullptr;
  TToolBar* ToolBar1 = nullptr;
  TToolButton* BAdd = nullptr;         // 添加
  TToolButton* BModify = nullptr;      // 修改
  TToolButton* BEraise = nullptr;      // 删除
  TToolButton* BRemoveAll = nullptr;   // 清空列表
  TToolButton* tbToolBar1 = nullptr;   // 报警记录
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* N1 = nullptr;    // 控制(&C)
  TMenuItem* N2 = nullptr;    // 报警记录(&W)
  TMenuItem* N3 = nullptr;    // 添加行(&A)
  TMenuItem* N4 = nullptr;    // 删除行(&D)
  TMenuItem* N5 = nullptr;    // 清空列表(&E)
  TMenuItem* N6 = nullptr;    // 关闭(&C)
  TMenuItem* N7 = nullptr;    // 显示(&V)
  TMenuItem* N8 = nullptr;    // 工具栏(&T), checked
  TPanel* Panel1 = nullptr;   // holds the check boxes
  zuvo::widgets::TXPCheckBox* CBSound = nullptr;    // 预警时播放声音
  zuvo::widgets::TXPCheckBox* CBPopWin = nullptr;   // 预警时弹出提示窗口 (hidden)
  TImageList* ImageList1 = nullptr;   // 0 fired, 1 armed

 private:
  void BuildControls();
  // Selects grid row `row` when it is a data row.
  void SelectRow(int row);
  // The list changed: the grid refilled and the engine's files saved; with `resubscribe` the
  // main window asked for a new subscription.
  void ListChanged(bool resubscribe);
};

// The maker registered with the shell: the form made and created (OnCreate run).
::TAlartfm* NewAlarmListForm(TComponent* owner);

}  // namespace zuvo::trading
