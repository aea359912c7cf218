#include "shell/Alarms.h"

#include "core/PackedTime.h"

#include <cstring>

TAlarm* Alarm = nullptr;
TAlartfm* Alartfm = nullptr;
TAlarmWin* AlarmWin = nullptr;
TSmartDealTriggeredDlg* SmartDealTriggeredDlg = nullptr;
HWND TradeOrderWindow = nullptr;

std::uint32_t NewDealId() {
  static std::uint32_t last = 0;
  if (++last == 0) ++last;
  return last;
}

int TAlarm::FindDeal(std::uint32_t id) const {
  if (id == 0) return -1;
  for (int i = 0; i < deals.GetSize(); ++i) {
    if (deals[i].entryId == id) return i;
  }
  return -1;
}

std::uint32_t AlarmDayOf(std::uint32_t utcClockWord) {
  if (!IsValidPackedTime(utcClockWord)) return 0;
  return PackedDate(AddHoursWithDayCarry(utcClockWord, 8));
}

int TAlarm::ArmAlarmsFiredOnOtherDays(std::uint32_t day) {
  int armed = 0;
  for (int i = 0; i < alarms.GetSize(); ++i) {
    AlarmData& alarm = alarms[i];
    if (alarm.reasons == 0 || alarm.firedDay == day) continue;
    alarm.reasons = 0;
    std::memset(alarm.triggerTime, 0, sizeof alarm.triggerTime);
    alarm.firedDay = 0;
    ++armed;
  }
  return armed;
}

TAlarm::~TAlarm() {
  if (Alarm == this) Alarm = nullptr;
}
TAlartfm::~TAlartfm() {
  if (Alartfm == this) Alartfm = nullptr;
}
TAlarmWin::~TAlarmWin() {
  if (AlarmWin == this) AlarmWin = nullptr;
}
TSmartDealTriggeredDlg::~TSmartDealTriggeredDlg() {
  if (SmartDealTriggeredDlg == this) SmartDealTriggeredDlg = nullptr;
}

namespace {
AlarmMakers registeredAlarmMakers;
SmartOrderSender sender = nullptr;
}  // namespace

SmartOrderSender SetSmartOrderSender(SmartOrderSender next) {
  const SmartOrderSender previous = sender;
  sender = next;
  return previous;
}

OrderHandOff SendSmartOrder(STKPTR instrument, int direction, int openClose, int lots, double price, int confirm) {
  if (sender == nullptr) return OrderHandOff::kNotSent;
  return sender(instrument, direction, openClose, lots, price, confirm != 0);
}

AlarmMakers RegisterAlarmMakers(const AlarmMakers& makers) {
  const AlarmMakers previous = registeredAlarmMakers;
  registeredAlarmMakers = makers;
  return previous;
}

TAlarm* MakeAlarmEngine() { return registeredAlarmMakers.engine != nullptr ? registeredAlarmMakers.engine() : nullptr; }

TAlartfm* MakeAlarmListForm(TComponent* owner) {
  return registeredAlarmMakers.listForm != nullptr ? registeredAlarmMakers.listForm(owner) : nullptr;
}

TAlarmWin* MakeTriggeredAlarmWindow(TComponent* owner) {
  return registeredAlarmMakers.triggeredWindow != nullptr ? registeredAlarmMakers.triggeredWindow(owner) : nullptr;
}

TSmartDealTriggeredDlg* MakeTriggeredOrderDialog(TComponent* owner) {
  return registeredAlarmMakers.triggeredOrders != nullptr ? registeredAlarmMakers.triggeredOrders(owner) : nullptr;
}
