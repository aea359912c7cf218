// File times: the last-write time the file system keeps, read and set through a handle, and the
// conversions between FILETIME (100-ns ticks since 1601, UTC) and SYSTEMTIME.
#include "platform/kernel/internal/FileSupport.h"

#include "platform/kernel/internal/CivilDays.h"

#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

using namespace zuvo::platform;

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 100-ns ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000LL;
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

std::uint64_t TicksOf(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

timespec TimespecFromFileTime(const FILETIME& time) {
  std::int64_t unixTicks = static_cast<std::int64_t>(TicksOf(time)) - kUnixEpochTicks;
  std::int64_t seconds = unixTicks / kTicksPerSecond;
  std::int64_t remainder = unixTicks % kTicksPerSecond;
  if (remainder < 0) {
    remainder += kTicksPerSecond;
    --seconds;
  }
  return timespec{static_cast<time_t>(seconds), static_cast<long>(remainder * 100)};
}

using zuvo::platform::kernel::DaysFromCivil;

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// ScopedFileTimeShift's seconds, added to every last-write time read back.
std::atomic<std::int64_t> readShiftSeconds{0};

}  // namespace

namespace zuvo::platform::files {

ScopedFileTimeShift::ScopedFileTimeShift(std::int64_t seconds) : seconds_(seconds) { readShiftSeconds += seconds; }
ScopedFileTimeShift::~ScopedFileTimeShift() { readShiftSeconds -= seconds_; }

FILETIME FileTimeFromTimespec(const timespec& time) {
  std::int64_t ticks = static_cast<std::int64_t>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 + kUnixEpochTicks;
  return FileTimeOf(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

}  // namespace zuvo::platform::files

using files::ErrorFromErrno;
using files::FileTimeFromTimespec;
using files::LookupFile;

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* access, FILETIME* lastWrite) {
  auto object = LookupFile(file);
  if (!object) return FALSE;
  struct stat info;
  if (fstat(object->fd, &info) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  timespec lastWritten = info.st_mtim;
  lastWritten.tv_sec += static_cast<time_t>(readShiftSeconds.load());
  FILETIME written = FileTimeFromTimespec(lastWritten);
  if (creation) *creation = written;
  if (access) *access = written;
  if (lastWrite) *lastWrite = written;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* access, const FILETIME* lastWrite) {
  auto object = LookupFile(file);
  if (!object) return FALSE;
  if (!object->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!lastWrite) return TRUE;
  timespec times[2] = {{0, UTIME_OMIT}, TimespecFromFileTime(*lastWrite)};
  if (futimens(object->fd, times) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // SYSTEMTIME holds milliseconds: the 100-ns ticks below them are dropped.
  constexpr std::uint64_t kTicksPerMillisecond = kTicksPerSecond / 1000;
  kernel::SystemTimeFromUnixMilliseconds(
      static_cast<std::int64_t>(TicksOf(*fileTime) / kTicksPerMillisecond) - kUnixEpochTicks / kTicksPerMillisecond,
      systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (!systemTime || !fileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& t = *systemTime;
  if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
      t.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay) + kDaysFrom1601To1970;
  std::uint64_t ticks = static_cast<std::uint64_t>(days) * 86'400ULL * kTicksPerSecond +
                        (t.wHour * 3600ULL + t.wMinute * 60ULL + t.wSecond) * kTicksPerSecond +
                        t.wMilliseconds * 10'000ULL;
  *fileTime = FileTimeOf(ticks);
  return TRUE;
}
