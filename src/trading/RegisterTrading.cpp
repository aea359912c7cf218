#include "trading/RegisterTrading.h"

#include "chart/Dview.h"
#include "shell/Alarms.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"

namespace zuvo::trading {

// The engine and the windows register their makers here as they land.
void RegisterTrading() {
  AlarmMakers makers = RegisterAlarmMakers({});
  makers.listForm = &NewAlarmListForm;
  makers.triggeredWindow = &NewTriggeredAlarmWindow;
  RegisterAlarmMakers(makers);
  InstallAlarmDialogs();
  zuvo::chart::SetAddAlarmCommand(&AddAlarmForInstrument);
}

}  // namespace zuvo::trading
