#include "shell/stubs/FrameStandIns.h"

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

TSmartDealTriggeredDlg* SmartDealTriggeredDlg = nullptr;

StandInAlarm::StandInAlarm() { Note("TAlarm"); }
StandInAlarm::~StandInAlarm() { Note("~TAlarm"); }

void StandInAlarm::CheckQuote(STKPTR instrument, const QuoteRecord*) {
  calls.push_back("CheckQuote " + std::to_string(instrument.market) + " " + std::to_string(instrument.index));
}

int StandInAlarm::AddAlarm(AlarmData* alarm) {
  if (alarm == nullptr || alarms.GetSize() >= kMaxAlarms) return -1;
  alarm->reasons = 0;
  std::memset(alarm->triggerTime, 0, sizeof alarm->triggerTime);
  return alarms.Add(*alarm);
}

bool StandInAlarm::RemoveEntry(int index, int list) {
  if (list == 0 && index >= 0 && index < alarms.GetSize()) return alarms.RemoveAt(index, 1), true;
  if (list == 1 && index >= 0 && index < deals.GetSize()) return deals.RemoveAt(index, 1), true;
  return false;
}

StandInAlarm* AlarmStandIn() { return dynamic_cast<StandInAlarm*>(Alarm); }
StandInAlarmForm* AlarmFormStandIn() { return dynamic_cast<StandInAlarmForm*>(Alartfm); }
StandInAlarmWindow* AlarmWindowStandIn() { return dynamic_cast<StandInAlarmWindow*>(AlarmWin); }

HWND TradeOrderWindow = nullptr;

std::vector<SmartOrderRecord>& SmartOrderLog() {
  static std::vector<SmartOrderRecord> log;
  return log;
}

void SendSmartOrder(STKPTR instrument, int direction, int kind, int lots, double price, int confirm) {
  SmartOrderLog().push_back(SmartOrderRecord{instrument, direction, kind, lots, price, confirm});
}

StandInAlarmForm::~StandInAlarmForm() { Note("~TAlartfm"); }
StandInAlarmWindow::~StandInAlarmWindow() { Note("~TAlarmWin"); }

TSmartDealTriggeredDlg::TSmartDealTriggeredDlg(TComponent* owner) : TForm(owner) {
  SetVisible(false);
  Note("TSmartDealTriggeredDlg");
}
TSmartDealTriggeredDlg::~TSmartDealTriggeredDlg() {
  Note("~TSmartDealTriggeredDlg");
  if (SmartDealTriggeredDlg == this) SmartDealTriggeredDlg = nullptr;
}

namespace {
ColumnSchemeSaver columnSchemeSaver = nullptr;
}  // namespace

ColumnSchemeSaver SetColumnSchemeSaver(ColumnSchemeSaver saver) {
  const ColumnSchemeSaver previous = columnSchemeSaver;
  columnSchemeSaver = saver;
  return previous;
}

void SaveTableDefs() {
  Note("SaveTableDefs");
  if (columnSchemeSaver != nullptr) columnSchemeSaver();
}
