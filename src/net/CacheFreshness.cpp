#include "net/CacheFreshness.h"

#include "core/PackedTime.h"
#include "data/BarFiles.h"
#include "data/CacheFileReading.h"
#include "data/CacheRecords.h"
#include "data/CacheFiles.h"
#include "data/Records.h"
#include "data/TickCache.h"
#include "data/UtilData.h"
#include "net/RequestRecord.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

using namespace zuvo::platform;

namespace {

using zuvo::data::kShareAll;
using zuvo::data::kBarBytes;
constexpr std::uint32_t kInfoIndexRecordBytes = 256;
// The day bars a day file loses before a request: the newest days may have been written
// before they closed.
constexpr std::uint32_t kDayBarsRecut = 5;
// An intraday file holding more than a day of minutes on its last date is not trusted at all.
constexpr std::uint32_t kMinutesOfOneDay = 1440;
constexpr std::uint32_t kTrailingBarsRead = kMinutesOfOneDay + 4;

HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE OpenForReadingAndWriting(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int MinuteOfDay(PackedTime t) { return PackedHour(t) * 60 + PackedMinute(t); }

// A trading day: the date, a day back when the category's day had not changed yet, then back
// over a weekend (nothing trades on Saturday or Sunday, so those dates belong to the Friday).
PackedTime TradingDayOf(PackedTime date, bool dayChanged) {
  PackedTime day = PackedDate(date);
  if (!dayChanged) PrevDay(&day);
  StepBackToWeekday(&day);
  return day;
}

std::uint32_t SizeOf(HANDLE file) {
  const DWORD size = GetFileSize(file, nullptr);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

bool ReadWholeAt(HANDLE file, std::uint32_t offset, void* into, std::uint32_t bytes) {
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD got = 0;
  return ReadFile(file, into, bytes, &got, nullptr) && got == bytes;
}

// The first bar the older bars must end before: the day before a day bar's date, the minute
// before an intraday bar (a time that is no valid time stays as it is).
PackedTime BeforeFirstBar(PackedTime first, bool dayFile) {
  if (dayFile) {
    PackedTime day = PackedDate(first);
    PrevDay(&day);
    return day;
  }
  if (!IsValidPackedTime(first)) return first;
  int hour = PackedHour(first);
  int minute = PackedMinute(first) - 1;
  PackedTime date = PackedDate(first);
  if (minute < 0) {
    minute = 59;
    if (--hour < 0) {
      hour = 23;
      PrevDay(&date);
    }
  }
  return date | MakePackedTime(0, 0, 0, hour, minute);
}

// What a bar reply last did to a bar file: the clock word (UTC) when the reply was taken in,
// and the request last asked from that file (older or newer bars, and the bound asked from).
struct BarFileAnswer {
  PackedTime answeredUtc = 0;   // 0: never answered
  bool answeredSinceAsk = false;
  bool askedOlder = false;
  std::uint32_t askedBound = 0;
};

std::map<std::string, BarFileAnswer>& BarFileAnswers() {
  static std::map<std::string, BarFileAnswer> answers;
  return answers;
}

std::string IndexKey(const std::string& path);

// The bar file's last write in market time: its own last-write time, or the moment a reply
// last answered for it when that is later. A reply stamps the file with the clock word, but on
// a machine whose clock disagrees with its files' the stamp may read back days old: the file
// would then be cut and asked for again after every reply, without end. False when neither
// time is known.
bool BarFileWrittenAt(HANDLE file, const char* path, const TMarketData* table, PackedTime* written) {
  PackedTime own = 0;
  const bool haveOwn = LastWriteInMarketTime(file, table, &own);
  const auto found = BarFileAnswers().find(IndexKey(path));
  const bool haveAnswer = found != BarFileAnswers().end() && found->second.answeredUtc != 0;
  if (!haveOwn && !haveAnswer) return false;
  const PackedTime answered = haveAnswer ? AddHoursWithDayCarry(found->second.answeredUtc, table->record.hourOffset) : 0;
  *written = haveOwn ? std::max(own, answered) : answered;
  return true;
}

// Asks for the bars before `bound` (older) or from `bound` on, unless a reply has answered that
// very request in the clock's current minute: the server has just said what it holds, and a
// series that reads the file again must not ask again and again.
bool AskBars(const char* path, bool older, std::uint32_t bound) {
  BarFileAnswer& answer = BarFileAnswers()[IndexKey(path)];
  if (answer.answeredSinceAsk && answer.askedOlder == older && answer.askedBound == bound &&
      answer.answeredUtc == SystemNow) {
    return false;
  }
  answer.askedOlder = older;
  answer.askedBound = bound;
  answer.answeredSinceAsk = false;
  return true;
}

bool BarRule(HANDLE file, const char* path, int kind, const TMarketData* table, bool older, std::uint32_t* a,
             std::uint32_t* b) {
  const std::uint32_t size = SizeOf(file);
  if (size < kBarBytes) return true;
  const std::uint32_t bars = size / kBarBytes;
  const PackedTime marketDate = PackedDate(table->now);
  if (!older) {
    ChartBar last{};
    if (!ReadWholeAt(file, (bars - 1) * kBarBytes, &last, kBarBytes)) return true;
    const PackedTime dayAfterLast = PackedDate(DayAfter(PackedDate(last.time)));
    if (dayAfterLast >= marketDate) return false;
    PackedTime written = 0;
    // A file written (or answered) on the market's date was answered today; one whose time
    // cannot be read counts as old.
    if (BarFileWrittenAt(file, path, table, &written) && PackedDate(written) >= marketDate) return false;
    if (!AskBars(path, false, dayAfterLast)) return false;
    *a = dayAfterLast;
    return true;
  }
  if (static_cast<std::int64_t>(bars) >= MaxDataRecords) return false;
  ChartBar first{};
  if (!ReadWholeAt(file, 0, &first, kBarBytes)) return true;
  const PackedTime before = BeforeFirstBar(first.time, kind == kRequestDayBars);
  if (!AskBars(path, true, before)) return false;
  *b = before;
  return true;
}

// The ".txt" twin of an index file: the same path with its last three characters replaced.
std::string TextTwin(const char* path) {
  std::string twin(path);
  if (twin.size() >= 3) twin.replace(twin.size() - 3, 3, "txt");
  return twin;
}

// Restores a file's last-write time after a cut; the reader's freshness rules go by it.
void CutFile(HANDLE file, std::uint32_t keepBars) {
  FILETIME written{};
  const bool haveTime = GetFileTime(file, nullptr, nullptr, &written);
  if (SetFilePointer(file, static_cast<LONG>(keepBars * kBarBytes), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return;
  }
  SetEndOfFile(file);
  if (haveTime) SetFileTime(file, nullptr, nullptr, &written);
}

// The bars an intraday file keeps: those before the first bar of its last date, none when the
// file holds more than a day of minutes on that date. Reads the newest bars only.
std::uint32_t IntradayBarsKept(HANDLE file, std::uint32_t bars) {
  if (bars <= 1) return 0;
  const std::uint32_t read = std::min(bars, kTrailingBarsRead);
  std::vector<ChartBar> tail(read);
  if (!ReadWholeAt(file, (bars - read) * kBarBytes, tail.data(), read * kBarBytes)) return bars;
  const PackedTime lastDate = PackedDate(tail[read - 1].time);
  if (read > kMinutesOfOneDay && PackedDate(tail[read - 1 - kMinutesOfOneDay].time) == lastDate) return 0;
  std::uint32_t first = read - 1;
  while (first > 0 && PackedDate(tail[first - 1].time) == lastDate) --first;
  return bars - read + first;
}

// Upper-cased Windows-form paths of the index files replies wrote since the login.
std::set<std::string>& IndexesWrittenSinceLogin() {
  static std::set<std::string> written;
  return written;
}

std::string IndexKey(const std::string& path) {
  std::string key = zuvo::platform::gbk::Upper(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

}  // namespace

namespace zuvo::net {

void NoteInfoIndexWritten(const std::string& path) {
  if (!path.empty()) IndexesWrittenSinceLogin().insert(IndexKey(path));
}

bool InfoIndexWrittenSinceLogin(const std::string& path) {
  return IndexesWrittenSinceLogin().count(IndexKey(path)) != 0;
}

void ForgetInfoIndexesWritten() { IndexesWrittenSinceLogin().clear(); }

void NoteBarFileAnswered(const std::string& path) {
  if (path.empty() || !IsValidPackedTime(SystemNow)) return;
  BarFileAnswer& answer = BarFileAnswers()[IndexKey(path)];
  answer.answeredUtc = SystemNow;
  answer.answeredSinceAsk = true;
}

void ForgetBarFilesAnswered() { BarFileAnswers().clear(); }

}  // namespace zuvo::net

int BarFileKindForCycle(int cycle, int n) {
  if (cycle >= 0) {
    const int base = BaseFileKindOfCycle(cycle, n);
    if (base != 0) return base;
    if (cycle >= kCycle5Min) return kBarFile5Min;
  }
  return kBarFile1Min;
}

bool InfoIndexFilePath(const TMarketData* table, const char* instrumentCode, std::uint32_t n, std::string& path) {
  path.clear();
  char folder[64];
  std::string base;
  if (!table || !instrumentCode || !table->MarketFolderPath(folder, sizeof folder) ||
      !paths::CheckedJoin(folder, "base", base)) {
    return false;
  }
  const std::string name = std::string(instrumentCode) + std::to_string(n) + ".idx";
  if (instrumentCode[0] == '\0' || !paths::CheckedJoin(base, name, path)) {
    path.clear();
    return false;
  }
  return true;
}

bool NotesListFilePath(int n, std::string& path) {
  path.clear();
  if (n < 0) return false;
  return paths::CheckedJoin(std::string(kCacheDataRoot) + "data\\notes", "notes" + std::to_string(n) + ".ls2", path);
}

bool FileLocalTime(const char* path, const TMarketData* table, PackedTime* local) {
  if (!path || !table || !local) return false;
  files::ScopedHandle file(OpenForReading(path));
  return file.ok() && LastWriteInMarketTime(file.get(), table, local);
}

bool IsCurrentTradingDay(const TMarketData* table, int category, PackedTime localTime) {
  if (!table) return false;
  const PackedTime fileDay = TradingDayOf(localTime, table->IsPastClose(category, MinuteOfDay(localTime)));
  const PackedTime marketDay = TradingDayOf(table->now, table->IsCategoryClosed(category));
  return fileDay == marketDay;
}

bool CheckCacheFreshness(int kind, const TMarketData* table, int category, const char* path, std::uint32_t* a,
                         std::uint32_t* b, bool older, PackedTime loginTime) {
  std::uint32_t ignoredA = 0, ignoredB = 0;
  if (!a) a = &ignoredA;
  if (!b) b = &ignoredB;
  const std::uint32_t mode = *b;
  *a = 0;
  *b = 0;
  if (!table || !path) return true;
  files::ScopedHandle file(OpenForReadingAndWriting(path));
  if (!file.ok()) return true;

  switch (kind) {
    case kRequestIntradayBars:
    case kRequestDayBars:
      return BarRule(file.get(), path, kind, table, older, a, b);

    case kRequestCompanyText:
    case kRequestExRights:
    case kRequestNotesList: {
      PackedTime written = 0;
      if (LastWriteInMarketTime(file.get(), table, &written) && IsCurrentTradingDay(table, category, written)) return false;
      file.Close();
      DeleteFileA(path);
      return true;
    }

    case kRequestInfoIndex: {
      PackedTime writtenUtc = 0;
      PackedTime written = 0;
      // The login time has no seconds: a file of the login's minute counts as written after it.
      // A file a reply wrote since the login is never older than the login, whichever clock
      // stamped it.
      const bool beforeLogin = !zuvo::net::InfoIndexWrittenSinceLogin(path) &&
                               (!LastWriteUtc(file.get(), &writtenUtc) || writtenUtc < loginTime);
      const bool current = !beforeLogin && LastWriteInMarketTime(file.get(), table, &written) &&
                           IsCurrentTradingDay(table, category, written);
      if (!current) {
        file.Close();
        DeleteFileA(path);
        DeleteFileA(TextTwin(path).c_str());
        return true;
      }
      if (mode == 1 || mode == 2) return false;
      *a = SizeOf(file.get()) / kInfoIndexRecordBytes;
      return true;
    }

    default:
      return true;
  }
}

void TrimBarFile(const char* path, const TMarketData* table, int fileKind) {
  if (!path || !table) return;
  files::ScopedHandle file(OpenForReadingAndWriting(path));
  PackedTime written = 0;
  if (!file.ok() || !BarFileWrittenAt(file.get(), path, table, &written)) return;
  if (PackedDate(written) >= PackedDate(table->now)) return;
  const std::uint32_t bars = SizeOf(file.get()) / kBarBytes;
  const std::uint32_t kept = fileKind == kBarFileDay ? (bars > kDayBarsRecut ? bars - kDayBarsRecut : 0)
                                                     : IntradayBarsKept(file.get(), bars);
  if (static_cast<std::uint64_t>(kept) * kBarBytes == SizeOf(file.get())) return;
  CutFile(file.get(), kept);
}

bool CheckTradeFileRule(TMarketData* table, int index, const char* path, bool tradeDetails, std::uint32_t* held) {
  std::uint32_t ignored = 0;
  if (!held) held = &ignored;
  *held = 0;
  if (!table || !path) return false;
  const std::uint32_t headBytes = tradeDetails ? sizeof(TradeDetailsHeader) : 0;
  const std::uint32_t recordBytes = tradeDetails ? sizeof(TodayMinuteRecord) : sizeof(TradeRecord);

  files::ScopedHandle file(OpenForReading(path));
  if (!file.ok()) return true;
  const std::uint32_t size = SizeOf(file.get());
  std::uint32_t records = size < headBytes ? 0 : (size - headBytes) / recordBytes;

  bool ask = false;
  bool stale = false;
  PackedTime written = 0;
  const int category = table->GetCategory(index);
  // The same rule as the tick cache's reader (data/TickCache.h), so both keep or drop a file
  // alike: a file whose time cannot be read cannot be shown to be current, and a file a reply
  // wrote was written when the reply came, whatever its time reads back.
  if (!TickCacheWrittenInMarketTime(file.get(), path, table, &written) || CompareDate(written, table->now) != 0) {
    stale = true;
    ask = true;
  } else {
    // A day trades Monday to Friday, and on any day the server shows trading (a local server
    // replaying a session at the weekend): then the file is topped up as on a weekday, or the
    // minutes since it was written would be missing.
    const bool tradingToday = category >= 0 && category < kMaxCategories && table->TradesOnClockDate(category) &&
                              CompareDate(table->tradingDate[category], table->now) == 0;
    if (tradingToday) {
      ask = true;
      // The trading day changes two minutes after the day-change minute; a file written before
      // that still holds the previous day.
      stale = !table->IsPastClose(category, MinuteOfDay(written));
    }
  }

  if (!stale && records > 0 && table->quotes && index >= 0 && index < table->count) {
    QuoteRecord& quote = table->quotes[index];
    const std::uint32_t lastAt = headBytes + (records - 1) * recordBytes;
    if (tradeDetails) {
      TodayMinuteRecord minute{};
      if (ReadWholeAt(file.get(), lastAt, &minute, recordBytes) && quote.volume < minute.cumVolume) {
        quote.last = minute.price;
        quote.volume = minute.cumVolume;
      }
    } else {
      TradeRecord trade{};
      // The last trade carries the day's cumulative volume: a quote behind it catches up.
      if (ReadWholeAt(file.get(), lastAt, &trade, recordBytes) && quote.volume < trade.volume) {
        quote.last = trade.price;
        quote.volume = trade.volume;
      }
    }
  }
  file.Close();
  if (stale) {
    records = 0;
    DeleteFileA(path);
    ForgetTickCacheAnswered(path);
  }
  *held = records;
  return ask;
}
