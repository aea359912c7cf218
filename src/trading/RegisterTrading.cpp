#include "trading/RegisterTrading.h"

#include "chart/Dview.h"
#include "shell/Alarms.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/Consign.h"
#include "trading/Smartdealtriggered.h"

namespace zuvo::trading {

// The engine, then the alarm windows and the triggered-order dialog, the alarm editor and the
// trading dialogs, the charts' 加入预警, and the order hand-off.
void RegisterTrading() {
  RegisterAlarmEngine();
  AlarmMakers makers = RegisterAlarmMakers({});
  makers.listForm = &NewAlarmListForm;
  makers.triggeredWindow = &NewTriggeredAlarmWindow;
  makers.triggeredOrders = &NewTriggeredOrderDialog;
  RegisterAlarmMakers(makers);
  InstallAlarmDialogs();
  zuvo::chart::SetAddAlarmCommand(&AddAlarmForInstrument);
  RegisterOrderHandOff();
}

}  // namespace zuvo::trading
