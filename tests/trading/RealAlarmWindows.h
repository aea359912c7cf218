// The real alarm windows in a test's main window: the alarm list, the triggered-alarm window and
// the triggered order's dialog in place of the frame's stand-ins, the alarm engine and the alarm
// dialogs installed for the test and taken away after it.
#pragma once

#include "shell/Alarms.h"
#include "shell/MainFrame.h"
#include "support/shell/FrameStandIns.h"
#include "trading/Alarm.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "trading/Smartdealtriggered.h"

namespace realalarms {

// `Base`: a fixture with a main window (`frame_`), started by the test.
template <class Base>
class WithRealAlarmWindows : public Base {
 protected:
  using Base::Base;
  void SetUp() override {
    Base::SetUp();
    AlarmMakers makers = StandInAlarmMakers();
    makers.listForm = &zuvo::trading::NewAlarmListForm;
    makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
    makers.triggeredOrders = &zuvo::trading::NewTriggeredOrderDialog;
    previousMakers_ = RegisterAlarmMakers(makers);
    zuvo::trading::RegisterAlarmEngine();
    zuvo::trading::InstallAlarmDialogs();
  }
  void TearDown() override {
    if (this->frame_ != nullptr) this->frame_->CloseAlarmWindows();
    Base::TearDown();
    zuvo::trading::RemoveAlarmDialogs();
    RegisterAlarmMakers(previousMakers_);
  }

 private:
  AlarmMakers previousMakers_;
};

}  // namespace realalarms
