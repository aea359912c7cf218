// The alarm condition editor "修改预警条件": a modal dialog over its own copy of one alarm (five
// thresholds, each behind a check box, and the sound file). The caller's record is copied in at
// construction and the edited copy read back after OK; Cancel leaves the caller's record as it
// was. Also the views' 加入预警 for an instrument, and the editor behind the shell's
// IShellDialogs::EditNewAlarm.
//
// The threshold fields are plain edits: they keep every character typed, so that OK refuses
// what is no threshold with a message naming the field, instead of a filtered field silently
// holding another number ("1e3" as 13, "-5" as 5). OK takes a threshold only as the whole text
// read as a plain decimal number (ReadThreshold): above 0; a price rounded to the instrument's
// decimals (as the order wizard does) and no higher than the instrument's quoted price can
// reach; 现手 and 成交量 whole numbers no higher than the quoted volume can reach; every one a
// number the stored float holds at its decimals (123456789 would be kept as 123456792). A
// refused field keeps the dialog open, takes the focus with its text selected, and nothing of
// the copy changes. A sound path that names no file, or is longer than the record holds (259
// bytes; it is never cut, as the cut path could name another file), is offered for a new
// choice; declined, the alarm keeps no path and plays the default sound.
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

// What a threshold field can hold for its instrument.
struct ThresholdLimits {
  int decimals = 0;      // places a price is kept to (0..10); 0 for the three counts
  bool price = false;    // a price goes no finer than its decimals; a count must be whole
  double maximum = 0;    // the highest value the instrument's quotes can reach
};
// The limits of condition `condition` (0..4, the order of the check boxes) for `instrument`:
// prices at its decimals up to 0xFFFFFFFF price units, 现手 and 成交量 up to 0xFFFFFFFF volume
// units, 持仓（金额） up to a float's range. Without an instrument record: 0 decimals and
// divisors of 1.
ThresholdLimits ThresholdLimitsOf(int condition, STKPTR instrument);

// How a threshold's text reads.
enum class ThresholdReading {
  kSet,               // *value holds it
  kUnset,             // blanks only: the condition is not set
  kNotANumber,        // not the whole text a plain decimal number ("1e3", "0x10", "1,000", "1.2.3")
  kNotAboveZero,      // 0 or less ("-5")
  kNotWhole,          // a count with a fraction
  kFinerThanTick,     // a price with more places than the instrument quotes ("4.125" at 2)
  kBeyondQuotes,      // higher than the instrument's quotes can reach
  kBeyondPrecision,   // above the largest number every one up to which a float keeps (core::FloatHeldLimit)
};
// Reads a threshold's text under `limits`. *value is set only for kSet.
ThresholdReading ReadThreshold(const std::string& text, const ThresholdLimits& limits, float* value);
// The message refusing `reading` for the field named `caption` ("价格上限"); empty for kSet and
// kUnset.
std::string ThresholdRefusal(ThresholdReading reading, const char* caption, const ThresholdLimits& limits);
// A stored threshold as the editor and the alarm list show it: a price at `decimals` places, a
// count whole, each rounded as the alarm engine compares it (half away from zero).
std::string ThresholdText(float value, bool price, int decimals);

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
  // refused threshold (its message names the field), when no condition is set, or when the
  // user wants to pick another sound.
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
  TXPEdit* Edit_Up = nullptr;
  TXPEdit* Edit_Low = nullptr;
  TXPEdit* Edit_CurVol = nullptr;
  TXPEdit* Edit_Vol = nullptr;
  TXPEdit* Edit_Amount = nullptr;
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
  TXPEdit* Edit(int i) const;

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
