// The alarm condition editor "修改预警条件": a modal dialog over its own copy of one alarm (five
// thresholds, each behind a check box, and the sound file). The caller's record is copied in at
// construction and the edited copy read back after OK; Cancel leaves the caller's record as it
// was. Also the views' 加入预警 for an instrument, and the editor behind the shell's
// IShellDialogs::EditNewAlarm.
//
// OK accepts a threshold only as a finite decimal number above 0: the price edits drop typed
// non-digits, but text that reaches them otherwise could still hold "abc", which a plain
// conversion reads as 0, a threshold that fires at once. A bad one keeps the dialog open with
// "报警条件必须是大于 0 的数值。  ". A sound path that names no file, or is longer than the
// record holds (259 bytes; it is never cut, as the cut path could name another file), is offered
// for a new choice; declined, the alarm keeps no path and plays the default sound.
//
// UI thread only; text is GBK.
#pragma once

#include "data/Records.h"
#include "platform/forms/Form.h"
#include "shell/Alarms.h"

#include <cstddef>
#include <string>

class TLabel;
class TXPEdit;
class TXPPriceEdit;
namespace zuvo::widgets {
class TXPButton;
class TXPCheckBox;
}  // namespace zuvo::widgets

namespace zuvo::trading {

// The longest sound path an alarm record holds (its 260 bytes with the closing zero).
constexpr std::size_t kMaxSoundPath = sizeof(AlarmData{}.soundPath) - 1;
// The sound played for an alarm without its own file.
constexpr const char* kDefaultAlarmSound = ".\\Alarm.wav";

// True when `path` can be played as an alarm's own sound: not empty, at most kMaxSoundPath
// bytes, and naming an existing file (not a folder).
bool IsPlayableSoundPath(const std::string& path);

// A threshold as the editor reads it: the text without surrounding blanks, its first 31
// characters taken as a decimal number. Unset (false, *value untouched) for an empty text;
// refused (false, *refused set) for anything that is not a finite number above 0 as a float.
bool ReadThreshold(const std::string& text, float* value, bool* refused);

// A new alarm on `instrument`: zeroed, all five thresholds unset (all bits on).
AlarmData NewAlarmFor(STKPTR instrument);
// "name(code)" of the instrument, the editor's title; empty without an instrument record.
std::string AlarmTitle(STKPTR instrument);

class TModifyAlert final : public TForm {
 public:
  // Builds the form and copies `alarm` (not kept) into it; null gives a new alarm with nothing
  // set. FormCreate runs from OnCreate (NewForm).
  TModifyAlert(TComponent* owner, const AlarmData* alarm);
  const char* ClassName() const override { return "TModifyAlert"; }

  // The edits and check boxes from the copy.
  void FormCreate(TObject* sender);
  // A checked box enables its edit; an unchecked one empties and disables it.
  void CheckBox1Click(TObject* sender);
  void CheckBox2Click(TObject* sender);
  void CheckBox3Click(TObject* sender);
  void CheckBox4Click(TObject* sender);
  void CheckBox5Click(TObject* sender);
  // 确定: reads the edits into the copy; the modal result goes back to 0 (the dialog stays) on a
  // refused threshold, when no condition is set, or when the user wants to pick another sound.
  void Button1Click(TObject* sender);
  // 浏览...: the open-file dialog for a WAV file; the chosen path replaces the path text.
  void XPButton1Click(TObject* sender);
  // The play button: the chosen sound (or the default one for no path) once, asynchronously;
  // a path that cannot be played is reported and nothing plays.
  void XPButton2Click(TObject* sender);
  // The play button's black triangle, in the button's own coordinates.
  void XPButton2DrawCaption(TObject* sender, HDC dc, RECT* rect);

  // The copy, edited after OK.
  const AlarmData& Edited() const { return alarm_; }

  TLabel* Label5 = nullptr;   // the title, 20-pixel font
  zuvo::widgets::TXPCheckBox* CheckBox1 = nullptr;   // 价格上限
  zuvo::widgets::TXPCheckBox* CheckBox2 = nullptr;   // 价格下限
  zuvo::widgets::TXPCheckBox* CheckBox3 = nullptr;   // 现手上限
  zuvo::widgets::TXPCheckBox* CheckBox4 = nullptr;   // 成交量上限
  zuvo::widgets::TXPCheckBox* CheckBox5 = nullptr;   // 持仓（金额）上限
  TXPPriceEdit* Edit_Up = nullptr;
  TXPPriceEdit* Edit_Low = nullptr;
  TXPPriceEdit* Edit_CurVol = nullptr;
  TXPPriceEdit* Edit_Vol = nullptr;
  TXPPriceEdit* Edit_Amount = nullptr;
  TLabel* Label6 = nullptr;   // "预警声音（如不填则播放默认提示音）:"
  TXPEdit* XPEdit1 = nullptr;
  zuvo::widgets::TXPButton* XPButton2 = nullptr;   // play
  zuvo::widgets::TXPButton* XPButton1 = nullptr;   // 浏览...
  zuvo::widgets::TXPButton* Button1 = nullptr;     // 确定 (default, modal result 1)
  zuvo::widgets::TXPButton* Button2 = nullptr;     // 取消 (cancel, modal result 2)

 private:
  void BuildControls();
  // Check box i (0..4) enables or empties and disables its edit.
  void FollowCheck(int i);
  zuvo::widgets::TXPCheckBox* Check(int i) const;
  TXPPriceEdit* Edit(int i) const;

  AlarmData alarm_;
};

// Runs the editor on `alarm` modally (owner `owner`, title `title`) under ModalDialogScope;
// on OK copies the edited record into `alarm` and returns true.
bool RunAlarmEditor(TComponent* owner, AlarmData& alarm, const std::string& title);

// The views' 加入预警 for an instrument: nothing without the engine or an instrument record;
// otherwise the editor on a new alarm, and on OK the engine's AddAlarm, then the files saved
// and MsgResubscribe posted. At 100 alarms nothing is added and nothing is said.
void AddAlarmForInstrument(STKPTR instrument);

// The shell's dialogs with EditNewAlarm answered by this editor; every other entry goes to the
// dialogs installed before. Install once at start-up (later calls do nothing); Remove puts the
// previous dialogs back while these are still the installed ones.
void InstallAlarmDialogs();
void RemoveAlarmDialogs();

}  // namespace zuvo::trading
