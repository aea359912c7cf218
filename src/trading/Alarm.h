// The alarm engine: the price alarms and the conditional orders of the whole program, tested
// against every real-time quote update, with the alarm sounds played by a worker thread of idle
// priority. The main window makes it once through the shell's makers (RegisterAlarmEngine) and
// reaches it through the global `Alarm`.
//
// - Lists: `alarms` (at most kMaxAlarms) and `deals` (orders), kept in ALARM.SET and
//   DEALLIST.SET (trading/AlarmFiles.h). Every change made here is saved at once (AddAlarm,
//   RemoveEntry, a quote that fires an alarm or an order or splits one); windows that edit the
//   lists or the switches in place call SaveFiles after the edit. A quote that fires nothing
//   touches no file and allocates nothing.
// - A fired alarm keeps its mark, its trigger time and its alarm day (AlarmDayOf the clock word
//   when it fired) in the file: the lists are read back as saved, and the main window's first
//   clock of a run arms again those fired on another day (ArmAlarmsFiredOnOtherDays), as its
//   daily re-arming would have had the program run on. So an alarm fires once a day, restarts
//   or not.
// - Saving never leaves a torn file (atomic replace). A failed save keeps the old file, shows
//   "预警和条件单无法保存。" once (again only after a save has succeeded since), and the next
//   change tries again. A damaged file is copied aside as "<name>.bad" when read, before any
//   save could replace it, and the user is told once a run per file.
// - Checking: thresholds are rounded to the instrument's price unit and compared with the stored
//   integer prices (a spread in the finer unit of its legs); volume thresholds are in shown units
//   (quote values divided by the volume divisor). A quote without a last price, and an order
//   watching an empty side of the book or a leg that has not traded, are not evaluated. Orders
//   that fail DealIsValid never fire. Ratio orders (kind 3) are not evaluated. Only waiting
//   orders are tested, and not one the order wizard holds for editing. A fired order refills
//   the triggered-order dialog and shows it, and refills the open wizard's list.
// - Sound: a pool of 20 slots and three queues, so that the sounds of one check play three times
//   in order (the alarms' own files, the beep marker "BEP" = 597 Hz for 500 ms, the default
//   ".\alarm.wav"); each sound lasts at least 500 ms. Only the pool and the queues are guarded
//   by the lock; the lists and switches belong to the UI thread. The thread stops on an atomic
//   flag, the playing sound is stopped through the sound service, and the destructor waits at
//   most 2 s for it (a thread that does not end in time is left to finish on its own; it owns a
//   share of the sound state, so nothing it uses is freed under it).
// UI thread only, except the sound thread's own body.
#pragma once

#include "shell/Alarms.h"

#include <memory>
#include <string>
#include <vector>

namespace zuvo::trading {

constexpr int kSoundSlots = 20;
constexpr int kSoundQueues = 3;
constexpr int kSoundPathSize = 260;
// A sound slot of the pool: how many queues still hold it, and its path ("BEP" for the beep).
struct SoundSlot {
  std::int32_t useCount;
  char path[kSoundPathSize];
};
static_assert(sizeof(SoundSlot) == 264);

struct AlarmSoundState;

class TAlarm final : public ::TAlarm {
 public:
  // Switches on, lists read from the files, the sound pool allocated and the sound thread
  // started. When the pool cannot be allocated, "内存不足，价格预警系统无法正常运行。  " is
  // shown and the engine runs without sound.
  TAlarm();
  // Stops the sound thread, saves both lists, frees everything.
  ~TAlarm() override;

  // Writes both files (see above). SaveFilesChecked is the same with the outcome: false when
  // either file could not be written (the old one then stays, and the failure was shown once).
  void SaveFiles() override;
  bool SaveFilesChecked();
  // Replaces both lists with the files' contents, the alarms fired or armed as saved.
  void LoadFiles() override;
  void CheckQuote(STKPTR instrument, const QuoteRecord* quote) override;
  // Nothing: alarms are tested on quote updates only.
  void OnTimer() override {}
  int AddAlarm(AlarmData* alarm) override;
  bool RemoveEntry(int index, int list) override;
  // 中止声音: clears the pool and the queues and stops the sound playing.
  void StopSounds() override;
  int AddDeal(const DealData& deal) override;
  bool SaveDeals() override;

  // Starts the sound thread unless it runs or there is no pool; stops it (at most 2 s).
  void StartSoundThread();
  void StopSoundThread();
  bool HasSoundPool() const;
  bool SoundThreadRunning() const { return thread_ != nullptr; }
  // The paths waiting in queue 0..2, front first (under the lock); for the windows and tests.
  std::vector<std::string> QueuedSounds(int queue) const;

 private:
  // Queues one sound (the caller holds the lock): dropped when all 20 slots are in use.
  void QueueSound(const char* path, std::size_t bytes);
  bool SaveAlarmFile();
  bool SaveDealFile();
  // Shows the save failure once per streak of failures.
  void NoteSaveResult(bool ok);

  std::shared_ptr<AlarmSoundState> sound_;
  HANDLE thread_ = nullptr;
  bool saveFailureShown_ = false;
  bool alarmDamageShown_ = false;
  bool dealDamageShown_ = false;
};

// The sound thread's body; `argument` is a heap-held share of the sound state, which the thread
// releases when it ends. Returns 0.
unsigned AlarmSoundThread(void* argument);

// Makes the shell create this engine (keeps the windows' makers as registered).
void RegisterAlarmEngine();

// The triggered-order dialog, refilled, brought up on its own (ShowPopUpWindow): a fired order,
// a batch that went back to the list. Nothing without the dialog.
void ShowTriggeredOrders();

}  // namespace zuvo::trading
