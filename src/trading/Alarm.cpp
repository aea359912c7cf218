#include "trading/Alarm.h"

#include "core/AutoLock.h"
#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/TradingDay.h"
#include "data/UtilData.h"
#include "net/PushRecords.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/Sound.h"
#include "platform/windows/WinUser.h"
#include "shell/Alarms.h"
#include "shell/ModalDialog.h"
#include "shell/ShellHost.h"
#include "trading/AlarmFiles.h"
#include "trading/Smartdeal.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zuvo::trading {

// What the UI thread and the sound thread share. Each holds a share, so a sound thread that
// outlives the engine's wait still finds everything it uses.
struct AlarmSoundState {
  AlarmSoundState() {
    InitializeCriticalSection(&lock);
    wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~AlarmSoundState() {
    GuardedFree(pool);
    for (SoundSlot**& queue : queues) GuardedFree(queue);
    if (wake != nullptr) CloseHandle(wake);
    DeleteCriticalSection(&lock);
  }
  AlarmSoundState(const AlarmSoundState&) = delete;
  AlarmSoundState& operator=(const AlarmSoundState&) = delete;

  // Allocates the pool, then the queues, stopping at the first failure; false (all freed) when
  // one failed.
  bool Allocate() {
    pool = static_cast<SoundSlot*>(GuardedAlloc(sizeof(SoundSlot) * kSoundSlots));
    for (int q = 0; pool != nullptr && q < kSoundQueues; ++q) {
      queues[q] = static_cast<SoundSlot**>(GuardedAlloc(sizeof(SoundSlot*) * kSoundSlots));
      if (queues[q] == nullptr) break;
    }
    if (pool != nullptr && queues[kSoundQueues - 1] != nullptr) return true;
    GuardedFree(pool);
    pool = nullptr;
    for (SoundSlot**& queue : queues) {
      GuardedFree(queue);
      queue = nullptr;
    }
    return false;
  }

  // Sleeps on the platform's clock; a stop ends the sleep at once.
  void Pause(DWORD milliseconds) {
    if (wake != nullptr) {
      WaitForSingleObject(wake, milliseconds);
    } else {
      Sleep(milliseconds);
    }
  }

  CRITICAL_SECTION lock{};
  SoundSlot* pool = nullptr;                    // guarded by lock (contents)
  SoundSlot** queues[kSoundQueues] = {};        // guarded by lock (contents)
  std::atomic<int> run{0};                      // 1 while the sound thread is to keep running
  HANDLE wake = nullptr;                        // set when the thread is to stop
};

namespace {

constexpr char kBeepMarker[4] = {'B', 'E', 'P', '\0'};
// The default sound, zero-padded as the slots copy it.
constexpr char kDefaultSound[16] = ".\\alarm.wav";
constexpr DWORD kBeepFrequency = 597;
constexpr DWORD kMinimumSoundMs = 500;
constexpr DWORD kIdlePauseMs = 1000;
constexpr DWORD kStopWaitMs = 2000;
constexpr std::size_t kListFileLimit = kAlarmFileHeaderSize + kAlarmRecordSize * 20000;

constexpr const char* kOutOfMemoryText = "内存不足，价格预警系统无法正常运行。  ";
constexpr const char* kSaveFailedText = "预警和条件单无法保存。";
constexpr const char* kWarningCaption = "警告";
constexpr std::uint32_t kPriceReasons[2] = {0x01, 0x02};

// A path that fills its field without a NUL is no path the editor takes: the default sound.
bool BoundedSoundFileExists(const char* path) {
  if (std::memchr(path, 0, kSoundPathSize) == nullptr || path[0] == '\0') return false;
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// When an alarm fired: the trading day of its instrument's category (the day its charts show:
// a session replayed on a Saturday is Friday's) at the time of its market's clock (the machine's
// clock may be hours away from a replayed or distant market). The market clock counts minutes,
// and stands where the server's clock record last put it: run on by the time since then, it is
// the server's time also when a quote comes before the server's clock does (right after a
// reconnect). The machine's clock only stands in before the market has one.
SYSTEMTIME MarketClockNow(STKPTR stk) {
  SYSTEMTIME now{};
  const TMarketData* table = GetMarketTable(stk.market);
  if (table == nullptr || !IsValidPackedTime(table->now)) {
    GetLocalTime(&now);
    return now;
  }
  PackedTime day = LatestTradingDay(table, stk.category);
  if (day == 0) day = PackedDate(table->now);
  now.wYear = static_cast<WORD>(PackedYear(day));
  now.wMonth = static_cast<WORD>(PackedMonth(day));
  now.wDay = static_cast<WORD>(PackedDay(day));
  now.wDayOfWeek = static_cast<WORD>(GetWeekday(day));
  constexpr int kDayMinutes = 24 * 60;
  const int since = static_cast<int>(zuvo::net::SecondsSinceServerClock() / 60 % kDayMinutes);
  const int minute = (PackedHour(table->now) * 60 + PackedMinute(table->now) + since) % kDayMinutes;
  now.wHour = static_cast<WORD>(minute / 60);
  now.wMinute = static_cast<WORD>(minute % 60);
  return now;
}

void WarnTopMost(const char* text) { MessageBoxA(nullptr, text, kWarningCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST); }

std::uint32_t DivisorOf(const InstrumentRecord* record, bool volume) {
  if (record == nullptr) return 1;
  const std::uint32_t divisor = volume ? record->volumeDivisor : record->priceDivisor;
  return divisor != 0 ? divisor : 1;
}

// A threshold in shown units as a count of price units of 1 / divisor (a float such as 10.1f is
// 10.1000004: rounding makes it exactly 1010 hundredths).
// Rounded half away from zero by a plain conversion: this runs for every armed alarm of the
// quoted instrument on every quote, and a library rounding call would cost more than the rest.
std::int64_t InPriceUnits(double shown, std::uint32_t divisor) {
  const double units = shown * static_cast<double>(divisor);
  if (units >= 9.0e18) return INT64_MAX;
  if (units <= -9.0e18) return INT64_MIN;
  return static_cast<std::int64_t>(units >= 0 ? units + 0.5 : units - 0.5);
}

bool Reached(__int128 value, __int128 trigger, int compare) {
  if (compare == 0) return value >= trigger;
  if (compare == 1) return value <= trigger;
  return false;
}

// The quote of a leg: the one just received when it is the updated instrument, else the table's.
const QuoteRecord* QuoteOfLeg(const STKPTR& leg, const STKPTR& updated, const QuoteRecord* quote) {
  if (leg == updated) return quote;
  const TMarketData* table = GetMarketTable(leg.market);
  if (table == nullptr || table->quotes == nullptr || leg.index >= table->count) return nullptr;
  return &table->quotes[leg.index];
}

// Whether a waiting order fires on this quote. Sides of the book that are empty and legs that
// have not traded give no value: such an order waits for a real price.
bool OrderFires(const DealData& deal, const STKPTR& updated, const QuoteRecord* quote) {
  if (deal.kind == 1) {
    const QuoteRecord* leg = QuoteOfLeg(deal.stk1, updated, quote);
    if (leg == nullptr) return false;
    std::uint32_t watched = 0;
    switch (deal.watchPrice) {
      case 0: watched = leg->last; break;
      case 1: watched = leg->bids[0].price; break;
      case 2: watched = leg->asks[0].price; break;
      default: return false;
    }
    if (watched == 0) return false;
    const std::uint32_t divisor = DivisorOf(GetInstrumentRecord(deal.stk1), false);
    return Reached(watched, InPriceUnits(deal.trigger, divisor), deal.compare);
  }
  if (deal.kind == 2) {
    const QuoteRecord* leg1 = QuoteOfLeg(deal.stk1, updated, quote);
    const QuoteRecord* leg2 = QuoteOfLeg(deal.stk2, updated, quote);
    if (leg1 == nullptr || leg2 == nullptr || leg1->last == 0 || leg2->last == 0) return false;
    const __int128 d1 = DivisorOf(GetInstrumentRecord(deal.stk1), false);
    const __int128 d2 = DivisorOf(GetInstrumentRecord(deal.stk2), false);
    // The spread in the finer unit D of the two legs, compared exactly: multiplied out by
    // d1 * d2, last1 * D / d1 - last2 * D / d2 becomes (last1 * d2 - last2 * d1) * D.
    const std::uint32_t finer = static_cast<std::uint32_t>(d1 > d2 ? d1 : d2);
    const __int128 spread = (static_cast<__int128>(leg1->last) * d2 - static_cast<__int128>(leg2->last) * d1) * finer;
    const __int128 trigger = static_cast<__int128>(InPriceUnits(deal.trigger, finer)) * d1 * d2;
    return Reached(spread, trigger, deal.compare);
  }
  return false;   // ratio orders and unknown kinds are not evaluated
}

}  // namespace

// ---- Life -------------------------------------------------------------------------------------

TAlarm::TAlarm() : sound_(std::make_shared<AlarmSoundState>()) {
  soundSwitch = 1;
  popupSwitch = 1;
  LoadFiles();
  if (sound_->Allocate()) {
    StartSoundThread();
  } else {
    WarnTopMost(kOutOfMemoryText);
  }
}

TAlarm::~TAlarm() {
  StopSoundThread();
  SaveFiles();
}

bool TAlarm::HasSoundPool() const { return sound_->pool != nullptr; }

// ---- Files ------------------------------------------------------------------------------------

void TAlarm::LoadFiles() {
  std::vector<std::uint8_t> bytes;
  struct Source {
    const char* name;
    bool* damageShown;
  };
  const std::string alarmPath = UserListFile(kAlarmFileName);
  ListFileReport alarmReport;
  alarms.RemoveAll();
  if (ReadListFile(alarmPath, kListFileLimit, bytes)) {
    alarmReport = ParseAlarmFile(bytes.data(), bytes.size(), alarms, soundSwitch, popupSwitch);
  }
  const std::string dealPath = UserListFile(kDealFileName);
  ListFileReport dealReport;
  deals.RemoveAll();
  if (ReadListFile(dealPath, kListFileLimit, bytes)) dealReport = ParseDealFile(bytes.data(), bytes.size(), deals);

  // A damaged file is kept aside before the next save replaces it, so nothing is lost unseen.
  const Source sources[2] = {{kAlarmFileName, &alarmDamageShown_}, {kDealFileName, &dealDamageShown_}};
  const ListFileReport* reports[2] = {&alarmReport, &dealReport};
  const std::string* paths[2] = {&alarmPath, &dealPath};
  for (int f = 0; f < 2; ++f) {
    if (!reports[f]->damaged) continue;
    const std::string aside = *paths[f] + ".bad";
    const bool kept = CopyFileA(paths[f]->c_str(), aside.c_str(), FALSE) != FALSE;
    if (*sources[f].damageShown) continue;
    *sources[f].damageShown = true;
    char text[200];
    if (kept) {
      std::snprintf(text, sizeof text, "%s已损坏，无法读出的部分已另存为%s.bad。", sources[f].name, sources[f].name);
    } else {
      std::snprintf(text, sizeof text, "%s已损坏，且无法另存。", sources[f].name);
    }
    WarnTopMost(text);
  }
  if (alarmReport.leftOut > 0) {
    char text[160];
    std::snprintf(text, sizeof text, "预警最多%d条，其余%d条未载入。", kMaxAlarms, alarmReport.leftOut);
    WarnTopMost(text);
  }
}

bool TAlarm::SaveAlarmFile() {
  const std::vector<std::uint8_t> bytes = BuildAlarmFile(alarms, soundSwitch, popupSwitch);
  return platform::files::AtomicReplace(UserListFile(kAlarmFileName), bytes.data(), bytes.size());
}

bool TAlarm::SaveDealFile() {
  const std::vector<std::uint8_t> bytes = BuildDealFile(deals);
  return platform::files::AtomicReplace(UserListFile(kDealFileName), bytes.data(), bytes.size());
}

void TAlarm::NoteSaveResult(bool ok) {
  if (ok) {
    saveFailureShown_ = false;
    return;
  }
  if (saveFailureShown_) return;
  saveFailureShown_ = true;
  WarnTopMost(kSaveFailedText);
}

void TAlarm::SaveFiles() { SaveFilesChecked(); }

bool TAlarm::SaveFilesChecked() {
  const bool alarmsSaved = SaveAlarmFile();
  const bool dealsSaved = SaveDealFile();
  NoteSaveResult(alarmsSaved && dealsSaved);
  return alarmsSaved && dealsSaved;
}

// ---- Lists ------------------------------------------------------------------------------------

int TAlarm::AddAlarm(AlarmData* alarm) {
  if (alarm == nullptr || alarms.GetSize() >= kMaxAlarms) return -1;
  alarm->reasons = 0;
  std::memset(alarm->triggerTime, 0, sizeof alarm->triggerTime);
  alarm->firedDay = 0;
  const int index = alarms.Add(*alarm);
  if (index < 0) return -1;
  NoteSaveResult(SaveAlarmFile());
  return index;
}

int TAlarm::AddDeal(const DealData& deal) {
  DealData copy = deal;
  copy.entryId = NewDealId();
  copy.held = 0;
  const int index = deals.Add(copy);
  if (index < 0) return -1;
  NoteSaveResult(SaveDealFile());
  return index;
}

bool TAlarm::SaveDeals() {
  const bool saved = SaveDealFile();
  NoteSaveResult(saved);
  return saved;
}

bool TAlarm::RemoveEntry(int index, int list) {
  if (list == 0 && index >= 0 && index < alarms.GetSize()) {
    alarms.RemoveAt(index, 1);
    NoteSaveResult(SaveAlarmFile());
    return true;
  }
  if (list == 1 && index >= 0 && index < deals.GetSize()) {
    deals.RemoveAt(index, 1);
    NoteSaveResult(SaveDealFile());
    return true;
  }
  return false;
}

// ---- Checking ---------------------------------------------------------------------------------

void TAlarm::CheckQuote(STKPTR stk, const QuoteRecord* quote) {
  if (quote == nullptr || quote->last == 0) return;
  bool alarmFired = false;
  bool orderFired = false;
  bool defaultSound = false;
  // What every alarm of the instrument compares with, worked out at its first alarm: the price
  // divisor, and 现手 and 成交量 in shown units (the editor takes them so).
  bool instrumentLooked = false;
  std::uint32_t priceDivisor = 1;
  double shownLastVolume = 0;
  double shownVolume = 0;

  const int alarmCount = alarms.GetSize();
  AlarmData* alarmItems = alarms.GetData();
  for (int i = 0; i < alarmCount; ++i) {
    AlarmData& alarm = alarmItems[i];
    if (alarm.reasons != 0 || alarm.stk.market != stk.market || alarm.stk.index != stk.index) continue;
    if (!instrumentLooked) {
      const InstrumentRecord* record = GetInstrumentRecord(stk);
      priceDivisor = DivisorOf(record, false);
      const double volumeDivisor = DivisorOf(record, true);
      shownLastVolume = quote->lastVolume / volumeDivisor;
      shownVolume = quote->volume / volumeDivisor;
      instrumentLooked = true;
    }
    std::uint32_t reasons = 0;
    const float prices[2] = {alarm.priceUpper, alarm.priceLower};
    for (int p = 0; p < 2; ++p) {
      if (!ThresholdIsSet(prices[p])) continue;
      const std::int64_t threshold = InPriceUnits(prices[p], priceDivisor);
      const std::int64_t last = quote->last;
      if (p == 0 ? last >= threshold : last <= threshold) reasons |= kPriceReasons[p];
    }
    if (ThresholdIsSet(alarm.tradeVolUpper) && shownLastVolume >= alarm.tradeVolUpper) reasons |= 0x10;
    if (ThresholdIsSet(alarm.volumeUpper) && shownVolume >= alarm.volumeUpper) reasons |= 0x20;
    if (ThresholdIsSet(alarm.amountUpper) && quote->amount >= alarm.amountUpper) reasons |= 0x40;
    if (reasons == 0) continue;

    alarm.reasons = reasons;
    const SYSTEMTIME now = MarketClockNow(alarm.stk);
    const std::uint16_t words[8] = {now.wYear, now.wMonth, now.wDayOfWeek, now.wDay,
                                    now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    std::memcpy(alarm.triggerTime, words, sizeof words);
    alarm.firedDay = AlarmDayOf(SystemNow);
    alarmFired = true;
    if (soundSwitch != 0 && HasSoundPool()) {
      if (!BoundedSoundFileExists(alarm.soundPath)) {
        defaultSound = true;
      } else {
        EAutoLock hold(&sound_->lock);
        QueueSound(alarm.soundPath, sizeof alarm.soundPath);
      }
    }
  }

  // Orders by index: a split inserts an entry, which may move the storage.
  for (int i = 0; i < deals.GetSize(); ++i) {
    if (deals[i].state != kDealWaiting || deals[i].held != 0) continue;
    const DealData& deal = deals[i];
    const bool concerns = deal.stk1 == stk || ((deal.kind == 2 || deal.kind == 3) && deal.stk2 == stk);
    if (!concerns || !DealIsValid(deal) || !OrderFires(deal, stk, quote)) continue;
    deals[i].state = 1;
    orderFired = true;
    if (deals[i].kind == 2 && deals[i].lots1 > 0 && deals[i].lots2 > 0) {
      // Each leg is placed by itself: the copy carries leg 2, the entry leg 1.
      DealData secondLeg = deals[i];
      secondLeg.lots1 = 0;
      secondLeg.entryId = NewDealId();
      if (deals.InsertAt(i + 1, secondLeg) >= 0) {
        deals[i].lots2 = 0;
        ++i;
      }
    }
  }

  if (!alarmFired && !orderFired) return;
  // What fired is saved at once: a fired order must not come back waiting after a crash (it
  // would be placed twice), nor a fired alarm armed (it would fire twice on one day).
  const bool alarmsSaved = !alarmFired || SaveAlarmFile();
  const bool dealsSaved = !orderFired || SaveDealFile();
  NoteSaveResult(alarmsSaved && dealsSaved);
  if (alarmFired) {
    if (HasSoundPool()) {
      EAutoLock hold(&sound_->lock);
      QueueSound(kBeepMarker, sizeof kBeepMarker);
      if (defaultSound) QueueSound(kDefaultSound, sizeof kDefaultSound);
    }
    if (AlarmWin != nullptr && AlarmWin->Visible()) {
      AlarmWin->FillTriggeredGrid();
    } else if (popupSwitch != 0) {
      IShellHost* host = ShellHost();
      if (host != nullptr) PostMessage(host->MainWindowHandle(), MsgAlarmTriggered, 0, 0);
    }
    if (Alartfm != nullptr && Alartfm->Visible()) Alartfm->FillAlarmGrid();
  }
  if (orderFired) {
    ShowTriggeredOrders();
    RefillOpenDealForm();
  }
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

void ShowTriggeredOrders() {
  if (SmartDealTriggeredDlg == nullptr) return;
  SmartDealTriggeredDlg->FillTriggeredGrid();
  ShowPopUpWindow(SmartDealTriggeredDlg);
}

namespace {
const bool kTriggeredOrdersRegistered = AddPopUpSource({"下单精灵", &ShowTriggeredOrders});
}  // namespace

// ---- Sound ------------------------------------------------------------------------------------

void TAlarm::QueueSound(const char* path, std::size_t bytes) {
  SoundSlot* slot = nullptr;
  for (int s = 0; s < kSoundSlots; ++s) {
    if (sound_->pool[s].useCount <= 0) {
      slot = &sound_->pool[s];
      break;
    }
  }
  if (slot == nullptr) return;   // 20 sounds wait already
  std::memset(slot->path, 0, sizeof slot->path);
  std::memcpy(slot->path, path, bytes < sizeof slot->path ? bytes : sizeof slot->path);
  slot->path[sizeof slot->path - 1] = '\0';
  slot->useCount = kSoundQueues;
  // A slot sits at most once in a queue, so a free slot means room in every queue.
  for (SoundSlot** queue : sound_->queues) {
    for (int e = 0; e < kSoundSlots; ++e) {
      if (queue[e] == nullptr) {
        queue[e] = slot;
        break;
      }
    }
  }
}

std::vector<std::string> TAlarm::QueuedSounds(int queue) const {
  std::vector<std::string> paths;
  if (!HasSoundPool() || queue < 0 || queue >= kSoundQueues) return paths;
  EAutoLock hold(&sound_->lock);
  for (int e = 0; e < kSoundSlots && sound_->queues[queue][e] != nullptr; ++e) {
    paths.emplace_back(sound_->queues[queue][e]->path);
  }
  return paths;
}

void TAlarm::StopSounds() {
  if (HasSoundPool()) {
    EAutoLock hold(&sound_->lock);
    std::memset(sound_->pool, 0, sizeof(SoundSlot) * kSoundSlots);
    for (SoundSlot** queue : sound_->queues) std::memset(queue, 0, sizeof(SoundSlot*) * kSoundSlots);
  }
  PlaySoundA(nullptr, nullptr, 0);
}

void TAlarm::StartSoundThread() {
  if (thread_ != nullptr || !HasSoundPool()) return;
  sound_->run.store(1);
  if (sound_->wake != nullptr) ResetEvent(sound_->wake);
  auto* share = new std::shared_ptr<AlarmSoundState>(sound_);
  const UINT_PTR handle = _beginthreadex(nullptr, 0, &AlarmSoundThread, share, 0, nullptr);
  if (handle == 0) {
    delete share;
    sound_->run.store(0);
    return;
  }
  thread_ = reinterpret_cast<HANDLE>(handle);
  SetThreadPriority(thread_, THREAD_PRIORITY_IDLE);
}

void TAlarm::StopSoundThread() {
  if (thread_ == nullptr) return;
  sound_->run.store(0);
  if (sound_->wake != nullptr) SetEvent(sound_->wake);
  PlaySoundA(nullptr, nullptr, 0);
  // No thread is killed: one that does not end in time finishes on its own share of the state.
  WaitForSingleObject(thread_, kStopWaitMs);
  CloseHandle(thread_);
  thread_ = nullptr;
}

unsigned AlarmSoundThread(void* argument) {
  const std::unique_ptr<std::shared_ptr<AlarmSoundState>> share(static_cast<std::shared_ptr<AlarmSoundState>*>(argument));
  AlarmSoundState& state = **share;
  state.Pause(kIdlePauseMs);
  while (state.run.load() != 0) {
    char path[kSoundPathSize] = {};
    {
      EAutoLock hold(&state.lock);
      // Queue 0 empties before queue 1 and queue 1 before queue 2: each check's sounds play three
      // times, in the order they were queued.
      for (SoundSlot** queue : state.queues) {
        SoundSlot* head = queue[0];
        if (head == nullptr) continue;
        std::memmove(queue, queue + 1, sizeof(SoundSlot*) * (kSoundSlots - 1));
        queue[kSoundSlots - 1] = nullptr;
        std::memcpy(path, head->path, sizeof path);
        path[sizeof path - 1] = '\0';
        --head->useCount;
        break;
      }
    }
    if (state.run.load() == 0) break;
    if (path[0] == '\0') {
      state.Pause(kIdlePauseMs);
      continue;
    }
    if (std::memcmp(path, kBeepMarker, sizeof kBeepMarker) == 0) {
      Beep(kBeepFrequency, kMinimumSoundMs);
      continue;
    }
    const DWORD start = GetTickCount();
    PlaySoundA(path, nullptr, SND_FILENAME | SND_SYNC);
    const DWORD took = GetTickCount() - start;
    // Short sounds stay apart: each takes at least half a second.
    if (took < kMinimumSoundMs && state.run.load() != 0) state.Pause(kMinimumSoundMs - took);
  }
  return 0;
}

// ---- Registration -----------------------------------------------------------------------------

namespace {
::TAlarm* MakeEngine() { return new TAlarm(); }
}  // namespace

void RegisterAlarmEngine() {
  AlarmMakers makers = RegisterAlarmMakers(AlarmMakers{});
  makers.engine = &MakeEngine;
  RegisterAlarmMakers(makers);
}

}  // namespace zuvo::trading
