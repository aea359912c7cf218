#include "support/shell/FrameStandIns.h"

#include <cstring>

namespace {
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
void Note(const char* what) { Log().emplace_back(what); }

}  // namespace

std::vector<std::string> FrameStandInLog() { return Log(); }
void ClearFrameStandInLog() { Log().clear(); }

StandInAlarm::StandInAlarm() { Note("TAlarm"); }
StandInAlarm::~StandInAlarm() { Note("~TAlarm"); }

void StandInAlarm::CheckQuote(STKPTR instrument, const QuoteRecord*) {
  calls.push_back("CheckQuote " + std::to_string(instrument.market) + " " + std::to_string(instrument.index));
}

int StandInAlarm::AddAlarm(AlarmData* alarm) {
  if (alarm == nullptr || alarms.GetSize() >= kMaxAlarms) return -1;
  alarm->reasons = 0;
  std::memset(alarm->triggerTime, 0, sizeof alarm->triggerTime);
  alarm->firedDay = 0;
  return alarms.Add(*alarm);
}

int StandInAlarm::AddDeal(const DealData& deal) {
  DealData copy = deal;
  copy.entryId = NewDealId();
  copy.held = 0;
  return deals.Add(copy);
}

bool StandInAlarm::RemoveEntry(int index, int list) {
  if (list == 0 && index >= 0 && index < alarms.GetSize()) return alarms.RemoveAt(index, 1), true;
  if (list == 1 && index >= 0 && index < deals.GetSize()) return deals.RemoveAt(index, 1), true;
  return false;
}

StandInAlarm* AlarmStandIn() { return dynamic_cast<StandInAlarm*>(Alarm); }
StandInAlarmForm* AlarmFormStandIn() { return dynamic_cast<StandInAlarmForm*>(Alartfm); }
StandInAlarmWindow* AlarmWindowStandIn() { return dynamic_cast<StandInAlarmWindow*>(AlarmWin); }

std::vector<SmartOrderRecord>& SmartOrderLog() {
  static std::vector<SmartOrderRecord> log;
  return log;
}


StandInAlarmForm::~StandInAlarmForm() { Note("~TAlartfm"); }
StandInAlarmWindow::~StandInAlarmWindow() { Note("~TAlarmWin"); }

StandInTriggeredOrderDialog::StandInTriggeredOrderDialog(TComponent* owner) : TSmartDealTriggeredDlg(owner) {
  SetVisible(false);
  Note("TSmartDealTriggeredDlg");
}
StandInTriggeredOrderDialog::~StandInTriggeredOrderDialog() { Note("~TSmartDealTriggeredDlg"); }

OrderHandOff RecordSmartOrder(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm) {
  SmartOrderLog().push_back(SmartOrderRecord{instrument, direction, openClose, lots, price, confirm ? 1 : 0});
  return OrderHandOff::kDelivered;
}

namespace {

TAlarm* NewStandInAlarm() { return new StandInAlarm(); }
TAlartfm* NewStandInAlarmForm(TComponent* owner) { return new StandInAlarmForm(owner); }
TAlarmWin* NewStandInAlarmWindow(TComponent* owner) { return new StandInAlarmWindow(owner); }
TSmartDealTriggeredDlg* NewStandInTriggeredOrderDialog(TComponent* owner) {
  return new StandInTriggeredOrderDialog(owner);
}

void NoteSaveTableDefs() { Note("SaveTableDefs"); }

// Registered before main runs, so that every test starts with the stand-ins in place of what
// the trading folder and the views register in the program.
bool RegisterFrameStandIns() {
  RegisterAlarmMakers(StandInAlarmMakers());
  SetSmartOrderSender(&RecordSmartOrder);
  SetColumnSchemeSaver(&NoteSaveTableDefs);
  return true;
}
[[maybe_unused]] const bool frameStandInsRegistered = RegisterFrameStandIns();

}  // namespace

AlarmMakers StandInAlarmMakers() {
  AlarmMakers makers;
  makers.engine = &NewStandInAlarm;
  makers.listForm = &NewStandInAlarmForm;
  makers.triggeredWindow = &NewStandInAlarmWindow;
  makers.triggeredOrders = &NewStandInTriggeredOrderDialog;
  return makers;
}
