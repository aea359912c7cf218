// The alarm engine and its two windows as the shell sees them: the records of an alarm and of a
// conditional order, the engine's operations the main window, the hub and the quote list call,
// and the alarm list form and the triggered-alarm window. The shell makes them through makers
// that the trading folder registers at start-up (the shell sits below it); while none is
// registered the stand-ins of shell/stubs/FrameStandIns.h serve (the shell's own tests).
//
// UI thread only.
#pragma once

#include "core/EArray.h"
#include "data/Records.h"
#include "platform/Form.h"

#include <cstddef>
#include <cstdint>

// One price alarm. `reasons` is 0 while the alarm is armed; the reason bits once it fired.
struct AlarmData {
  STKPTR stk;
  std::uint32_t reasons = 0;
  float priceUpper = 0;
  float priceLower = 0;
  float tradeVolUpper = 0;
  float volumeUpper = 0;
  float amountUpper = 0;
  char soundPath[260] = {};
  std::uint16_t triggerTime[8] = {};   // local time it fired (SYSTEMTIME words); zero while armed
};
static_assert(sizeof(AlarmData) == 304);

// One conditional order (72 bytes, also its file layout). Kinds 2 (spread) and 3 (ratio) have a
// second instrument; `state` is 0 while the order waits for its trigger.
struct DealData {
  std::int16_t kind = 1;
  STKPTR stk1;
  std::int16_t direction1 = 0;
  std::int16_t openClose1 = 0;
  std::int16_t reserved1 = 0;
  std::uint16_t lots1 = 0;
  STKPTR stk2;
  std::int16_t padding1 = 0;
  union {
    struct {
      std::int16_t direction2;
      std::int16_t openClose2;
    } leg2;
    std::uint32_t lastBatchTick;   // kind 1: the tick of the last batch sent
  } over = {};
  std::int16_t reserved2 = 0;
  std::uint16_t lots2 = 0;
  std::int16_t confirm = 0;
  std::int16_t watchPrice = 0;
  std::int16_t compare = 0;
  std::int16_t padding2 = 0;
  float trigger = 0;
  std::int16_t priceKind = 0;
  std::int16_t padding3 = 0;
  float price = 0;
  std::int16_t split = 0;
  std::uint16_t lotsPerBatch = 0;
  std::uint16_t interval = 0;
  std::int16_t state = 0;
  std::uint8_t reserved3[16] = {};
};
static_assert(sizeof(DealData) == 72);
static_assert(offsetof(DealData, stk2) == 14 && offsetof(DealData, trigger) == 36 && offsetof(DealData, state) == 54);

class TAlarm {
 public:
  TAlarm() = default;
  // The engine stops its sound and saves what changed.
  virtual ~TAlarm();
  TAlarm(const TAlarm&) = delete;
  TAlarm& operator=(const TAlarm&) = delete;

  // The alarm and order lists written to / read back from the user's files.
  virtual void SaveFiles() = 0;
  virtual void LoadFiles() = 0;
  // One quote update of `instrument` tested against the armed alarms and the waiting orders.
  virtual void CheckQuote(STKPTR instrument, const QuoteRecord* quote) = 0;
  // The main window's one-second timer.
  virtual void OnTimer() = 0;
  static constexpr int kMaxAlarms = 100;
  // Appends a copy of the alarm, armed (its reasons and trigger time cleared in the caller's
  // record too); the new index, or -1 when the list holds kMaxAlarms alarms already or cannot
  // grow.
  virtual int AddAlarm(AlarmData* alarm) = 0;
  // Removes entry `index` of list 0 (alarms) or 1 (orders), closing the gap; false for an index
  // or list outside the range.
  virtual bool RemoveEntry(int index, int list) = 0;
  // 中止声音: every pending alarm sound dropped and the one playing stopped.
  virtual void StopSounds() = 0;

  // The alarm list and the conditional-order list.
  EArray<AlarmData> alarms{100};
  EArray<DealData> deals{200};
  // 预警时播放声音 and 预警时弹出提示窗口 (1 on).
  std::uint8_t soundSwitch = 1;
  std::uint8_t popupSwitch = 1;
};
// The process-wide engine, null when absent. An engine clears it when it is destroyed.
extern TAlarm* Alarm;

// The alarm list form "预警设置" and the triggered-alarm window "预警系统". Each clears its
// global when it is destroyed.
class TAlartfm : public TForm {
 public:
  using TForm::TForm;
  ~TAlartfm() override;
  const char* ClassName() const override { return "TAlartfm"; }
  // Refills the alarm grid from the alarm list.
  virtual void FillAlarmGrid() = 0;
};
class TAlarmWin : public TForm {
 public:
  using TForm::TForm;
  ~TAlarmWin() override;
  const char* ClassName() const override { return "TAlarmWin"; }
  // Refills the grid of triggered alarms.
  virtual void FillTriggeredGrid() = 0;
};
extern TAlartfm* Alartfm;
extern TAlarmWin* AlarmWin;

// The makers the shell creates them with. A null member of a registration restores the shell's
// stand-in for it.
struct AlarmMakers {
  TAlarm* (*engine)() = nullptr;
  TAlartfm* (*listForm)(TComponent* owner) = nullptr;
  TAlarmWin* (*triggeredWindow)(TComponent* owner) = nullptr;
};
// Registers the makers; returns the previous registration.
AlarmMakers RegisterAlarmMakers(const AlarmMakers& makers);
TAlarm* MakeAlarmEngine();
TAlartfm* MakeAlarmListForm(TComponent* owner);
TAlarmWin* MakeTriggeredAlarmWindow(TComponent* owner);
