#include "trading/RegisterTrading.h"

#include "chart/Dview.h"
#include "shell/Alarms.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"

namespace zuvo::trading {

// The engine, then the alarm windows, the alarm editor and the charts' 加入预警.
void RegisterTrading() {
  RegisterAlarmEngine();
  AlarmMakers makers = RegisterAlarmMakers({});
  makers.listForm = &NewAlarmListForm;
  makers.triggeredWindow = &NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  InstallAlarmDialogs();
  zuvo::chart::SetAddAlarmCommand(&AddAlarmForInstrument);
}

}  // namespace zuvo::trading
