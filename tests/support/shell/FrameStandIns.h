// Stand-ins of the test programs for what the main window creates and destroys and what the
// trading folder registers in the program: the alarm engine with its two windows, the
// triggered-order dialog, the order hand-off, and the quote lists' column scheme saver. They are
// registered with the shell before main runs (FrameStandIns.cpp). Each keeps the name and the
// life of the real one and does nothing else; each notes its calls in a log that tests read to
// see the order of start-up and shut-down.
#pragma once

#include "core/EArray.h"
#include "shell/Alarms.h"
#include "shell/ColumnSchemeSaver.h"
#include "data/Records.h"
#include "platform/forms/Form.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The calls noted so far ("TAlarm", "~TAlarm", "SaveTableDefs", ...), oldest first.
std::vector<std::string> FrameStandInLog();
void ClearFrameStandInLog();

// ---- Alarm engine stand-ins ------------------------------------------------------------------
// They note their life in the log and their calls in `calls` / `fills`.
class StandInAlarm final : public TAlarm {
 public:
  StandInAlarm();
  ~StandInAlarm() override;
  // "SaveFiles", "LoadFiles", "CheckQuote <market> <index>".
  void SaveFiles() override { calls.emplace_back("SaveFiles"); }
  void LoadFiles() override { calls.emplace_back("LoadFiles"); }
  void CheckQuote(STKPTR instrument, const QuoteRecord* quote) override;
  void OnTimer() override {}
  // Appends a copy of the alarm, armed (its reasons and trigger time cleared in the caller's
  // record too); the new index, or -1 when the list holds 100 alarms already or cannot grow.
  int AddAlarm(AlarmData* alarm) override;
  bool RemoveEntry(int index, int list) override;
  void StopSounds() override { calls.emplace_back("StopSounds"); }
  int AddDeal(const DealData& deal) override;
  bool SaveDeals() override { calls.emplace_back("SaveDeals"); return true; }
  std::vector<std::string> calls;
};
class StandInAlarmForm final : public TAlartfm {
 public:
  using TAlartfm::TAlartfm;
  ~StandInAlarmForm() override;
  void FillAlarmGrid() override { ++fills; }
  int fills = 0;
};
class StandInAlarmWindow final : public TAlarmWin {
 public:
  using TAlarmWin::TAlarmWin;
  ~StandInAlarmWindow() override;
  void FillTriggeredGrid() override { ++fills; }
  int fills = 0;
};
// The stand-ins behind the globals (null when the global is null or a real one).
StandInAlarm* AlarmStandIn();
StandInAlarmForm* AlarmFormStandIn();
StandInAlarmWindow* AlarmWindowStandIn();

// The triggered conditional-order dialog.
class StandInTriggeredOrderDialog final : public TSmartDealTriggeredDlg {
 public:
  explicit StandInTriggeredOrderDialog(TComponent* owner);
  ~StandInTriggeredOrderDialog() override;
  void FillTriggeredGrid() override { ++fills; }
  int fills = 0;
};

// The makers of the four stand-ins, as registered before main runs: a test that registered real
// makers or none registers these to have the stand-ins back.
AlarmMakers StandInAlarmMakers();

// ---- Order placement -----------------------------------------------------------------------------
// What the stand-in order sender noted (openClose 0, 1 or 2; the price in units); it counts each
// order as delivered.
struct SmartOrderRecord {
  STKPTR instrument;
  int direction;
  int kind;
  int lots;
  double price;
  int confirm;
};
std::vector<SmartOrderRecord>& SmartOrderLog();

// The stand-in sender, as registered before main runs.
OrderHandOff RecordSmartOrder(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm);

// ---- Quote-list column schemes -----------------------------------------------------------------
// The stand-in saver registered before main runs notes "SaveTableDefs" in the log and writes
// nothing (the views' programs register the views' own saver where they test it).
