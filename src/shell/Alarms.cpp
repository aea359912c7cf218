#include "shell/Alarms.h"

#include "shell/stubs/FrameStandIns.h"

TAlarm* Alarm = nullptr;
TAlartfm* Alartfm = nullptr;
TAlarmWin* AlarmWin = nullptr;

TAlarm::~TAlarm() {
  if (Alarm == this) Alarm = nullptr;
}
TAlartfm::~TAlartfm() {
  if (Alartfm == this) Alartfm = nullptr;
}
TAlarmWin::~TAlarmWin() {
  if (AlarmWin == this) AlarmWin = nullptr;
}

namespace {
AlarmMakers registered;
}  // namespace

AlarmMakers RegisterAlarmMakers(const AlarmMakers& makers) {
  const AlarmMakers previous = registered;
  registered = makers;
  return previous;
}

TAlarm* MakeAlarmEngine() { return registered.engine != nullptr ? registered.engine() : new StandInAlarm(); }

TAlartfm* MakeAlarmListForm(TComponent* owner) {
  return registered.listForm != nullptr ? registered.listForm(owner) : new StandInAlarmForm(owner);
}

TAlarmWin* MakeTriggeredAlarmWindow(TComponent* owner) {
  return registered.triggeredWindow != nullptr ? registered.triggeredWindow(owner) : new StandInAlarmWindow(owner);
}
