// The alarm engine and its two windows as the shell sees them: the records of an alarm and of a
// conditional order, the engine's operations the main window, the hub and the quote list call,
// and the alarm list form and the triggered-alarm window. The shell makes them through makers
// that the trading folder registers at start-up (the shell sits below it). Without a registered
// maker there is none of that object: the engine's global stays null and the commands that would
// show a window show nothing.
//
// UI thread only.
#pragma once

#include "core/EArray.h"
#include "data/Records.h"
#include "platform/forms/Form.h"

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
  std::uint16_t triggerTime[8] = {};   // its market's clock when it fired (SYSTEMTIME words); zero while armed
  // The alarm day it fired on (AlarmDayOf the clock word then); meaningful only while fired. A
  // fired alarm stays fired through a restart on that day only.
  std::uint32_t firedDay = 0;
};
static_assert(sizeof(AlarmData) == 308);

// The alarm day of a UTC clock word (SystemNow): its date in China (UTC+8), on whose change every
// fired alarm is armed again. 0 for a word that is no valid time.
std::uint32_t AlarmDayOf(std::uint32_t utcClockWord);

// One conditional order (72 bytes, also its file layout). Kinds 2 (spread) and 3 (ratio) have a
// second instrument; `state` is one of the DealState values below.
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
  // Run-time only, written to files as zeros: the entry's id, unique while the program runs
  // (0 until the engine gives one; every entry added or split off gets a new one), and 1 while
  // the order wizard edits a copy of the entry (the engine then leaves it alone).
  std::uint32_t entryId = 0;
  std::uint8_t held = 0;
  std::uint8_t reserved3[11] = {};
};
static_assert(sizeof(DealData) == 72);

// The life of an order: waiting for its condition; triggered and listed for the user to place;
// sending further batches; handed to the trading program with the outcome not yet known (a
// hand-off in progress, or one that ended without a definite answer: never sent again without
// the user asking).
enum DealState : std::int16_t { kDealWaiting = 0, kDealTriggered = 1, kDealBatching = 2, kDealHandingOff = 3 };
// A new id for an entry (never 0).
std::uint32_t NewDealId();

// The outcome of handing one order to the outside trading program: it reached the program; it
// was not sent (the reason was shown); or it may or may not have reached it (a call that timed
// out or ended without an answer).
enum class OrderHandOff { kDelivered, kNotSent, kUnknown };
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
  // Appends a copy of the order with a new id (its state as given) and saves the order list;
  // the new index, or -1 when the list cannot grow (nothing is saved then). The caller keeps any
  // limit of its own (the wizard's kMaxDeals).
  static constexpr int kMaxDeals = 100;
  virtual int AddDeal(const DealData& deal) = 0;
  // Writes the order list now; false when it could not be written (the old file stays and the
  // failure was shown).
  virtual bool SaveDeals() = 0;
  // The index of the order with this id, or -1.
  int FindDeal(std::uint32_t id) const;
  // Arms again every fired alarm that fired on another alarm day than `day` (the lists are read
  // with the marks they were saved with); the number armed.
  int ArmAlarmsFiredOnOtherDays(std::uint32_t day);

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

// The triggered conditional-order dialog "下单精灵": one hidden instance from the main window's
// creation to its close (closing it only hides it). Clears its global when destroyed.
class TSmartDealTriggeredDlg : public TForm {
 public:
  using TForm::TForm;
  ~TSmartDealTriggeredDlg() override;
  const char* ClassName() const override { return "TSmartDealTriggeredDlg"; }
  // Refills the grid of triggered orders from the engine's order list.
  virtual void FillTriggeredGrid() = 0;
};
extern TSmartDealTriggeredDlg* SmartDealTriggeredDlg;

// ---- Order hand-off ---------------------------------------------------------------------------
// The outside trading program's window (null none): set by its MsgTradeWindowOpened, cleared by
// MsgTradeWindowClosed; the hand-off also caches what its own search finds.
extern HWND TradeOrderWindow;
// Hands one order to the outside trading program (direction 0 buy, 1 sell; openClose 0 open,
// 1 close, 2 close today; the price in shown units; confirm: the user confirms it there). Runs
// the registered sender, which shows its own problems. With none registered no trading program
// is attached: nothing is sent and the outcome is kNotSent.
using SmartOrderSender = OrderHandOff (*)(STKPTR instrument, int direction, int openClose, int lots, double price,
                                          bool confirm);
// Registers the sender (null: none); returns the previous one.
SmartOrderSender SetSmartOrderSender(SmartOrderSender sender);
OrderHandOff SendSmartOrder(STKPTR instrument, int direction, int openClose, int lots, double price, int confirm);

// The makers the shell creates them with. A null member of a registration means none of that
// object is made.
struct AlarmMakers {
  TAlarm* (*engine)() = nullptr;
  TAlartfm* (*listForm)(TComponent* owner) = nullptr;
  TAlarmWin* (*triggeredWindow)(TComponent* owner) = nullptr;
  TSmartDealTriggeredDlg* (*triggeredOrders)(TComponent* owner) = nullptr;
};
// Registers the makers; returns the previous registration.
AlarmMakers RegisterAlarmMakers(const AlarmMakers& makers);
// Each: what the registered maker made; null when none is registered.
TAlarm* MakeAlarmEngine();
TAlartfm* MakeAlarmListForm(TComponent* owner);
TAlarmWin* MakeTriggeredAlarmWindow(TComponent* owner);
TSmartDealTriggeredDlg* MakeTriggeredOrderDialog(TComponent* owner);
