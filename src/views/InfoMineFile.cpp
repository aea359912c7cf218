#include "views/InfoMineFile.h"

#include "data/MarketData.h"
#include "net/CacheFreshness.h"
#include "platform/kernel/Files.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zuvo::views {
namespace {

namespace files = zuvo::platform::files;

HANDLE OpenForRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// The file's size, or -1 when it cannot be told.
std::int64_t SizeOf(HANDLE file) {
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);   // a size of 0xFFFFFFFF is no failure unless an error is set
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return -1;
  return (static_cast<std::int64_t>(high) << 32) | low;
}

bool SeekTo(HANDLE file, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(ERROR_SUCCESS);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// Reads up to `bytes` into `out` (appending); stops at the first failed or short read. Returns
// the bytes read.
std::size_t ReadUpTo(HANDLE file, std::size_t bytes, std::string& out) {
  std::size_t total = 0;
  const std::size_t start = out.size();
  out.resize(start + bytes);
  while (total < bytes) {
    const DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes - total, 1u << 20));
    DWORD read = 0;
    if (!ReadFile(file, out.data() + start + total, step, &read, nullptr)) break;
    total += read;
    if (read < step) break;
  }
  out.resize(start + total);
  return total;
}

std::string Bounded(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  const std::size_t length = nul ? static_cast<const char*>(nul) - field : width;
  return std::string(field, length);
}

// Whole records out of the bytes read; a partial record at the end is a write in progress.
std::vector<InfoMineRecord> RecordsOf(const std::string& bytes) {
  std::vector<InfoMineRecord> records(bytes.size() / kInfoMineRecordSize);
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kInfoMineRecordSize);
  return records;
}

}  // namespace

bool InfoMinePaths(STKPTR instrument, unsigned kind, std::string* indexPath, std::string* textPath) {
  if (indexPath) indexPath->clear();
  if (textPath) textPath->clear();
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  if (record == nullptr) return false;
  const TMarketData* table = GetMarketTable(instrument.market);
  char code[sizeof record->code + 1] = {};
  std::memcpy(code, record->code, sizeof record->code);
  std::string index;
  if (!InfoIndexFilePath(table, code, kind, index)) return false;
  // The text file is the index's twin: only the extension differs.
  if (index.size() < 4) return false;
  if (textPath) *textPath = index.substr(0, index.size() - 4) + ".txt";
  if (indexPath) *indexPath = std::move(index);
  return true;
}

std::string InfoMineTitle(const InfoMineRecord& record) { return Bounded(record.title, sizeof record.title); }

std::string InfoMineKey(const InfoMineRecord& record) { return Bounded(record.key, sizeof record.key); }

int InfoMineCharacters(const InfoMineRecord& record) {
  if (record.offset < 0) return 0;
  return static_cast<int>(record.length / 2);
}

std::vector<InfoMineRecord> ReadInfoMineIndexHead(const std::string& indexPath, int maxRecords) {
  if (maxRecords <= 0) return {};
  files::ScopedHandle file(OpenForRead(indexPath));
  if (!file.ok()) return {};
  std::string bytes;
  ReadUpTo(file.get(), static_cast<std::size_t>(maxRecords) * kInfoMineRecordSize, bytes);
  return RecordsOf(bytes);
}

InfoMineWindow ReadInfoMineWindow(const std::string& indexPath, int maxRecords) {
  InfoMineWindow window;
  if (maxRecords <= 0) return window;
  files::ScopedHandle file(OpenForRead(indexPath));
  if (!file.ok()) return window;
  const std::int64_t size = SizeOf(file.get());
  if (size <= 0) return window;
  const std::uint64_t whole = static_cast<std::uint64_t>(size) / kInfoMineRecordSize;
  const std::uint64_t wanted = std::min<std::uint64_t>(whole, static_cast<std::uint64_t>(maxRecords));
  if (wanted == 0) return window;
  window.fileRecords = whole;
  window.firstRecord = whole - wanted;
  if (!SeekTo(file.get(), window.firstRecord * kInfoMineRecordSize)) return window;
  std::string bytes;
  ReadUpTo(file.get(), static_cast<std::size_t>(wanted) * kInfoMineRecordSize, bytes);
  window.records = RecordsOf(bytes);
  return window;
}

int InfoMineWindowPosition(std::uint64_t fileRecords, std::uint64_t fileRecord, int maxRecords) {
  if (maxRecords <= 0 || fileRecord >= fileRecords) return -1;
  const std::uint64_t held = std::min<std::uint64_t>(fileRecords, static_cast<std::uint64_t>(maxRecords));
  const std::uint64_t first = fileRecords - held;
  if (fileRecord < first) return -1;
  return static_cast<int>(fileRecord - first);
}

InfoMineSection ReadInfoMineSection(const std::string& textPath, const InfoMineRecord& record) {
  InfoMineSection section;
  files::ScopedHandle file(OpenForRead(textPath));
  if (!file.ok()) return section;
  section.textFileOpened = true;
  const std::int64_t size = SizeOf(file.get());
  if (size < 0) return section;

  // The range as the index gives it; -1 is the whole file whatever the length says.
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  if (record.offset == -1) {
    length = static_cast<std::uint64_t>(size);
  } else if (record.offset >= 0) {
    offset = static_cast<std::uint64_t>(record.offset);
    length = record.length;
  } else {
    return section;   // no other negative offset names anything in the file
  }
  if (length == 0) return section;

  // The section is there only when the file holds its whole first chunk: a shorter file is a
  // text the server has not finished sending.
  const std::uint64_t fileSize = static_cast<std::uint64_t>(size);
  const std::uint64_t firstChunk = std::min<std::uint64_t>(length, kInfoFirstChunk);
  if (offset >= fileSize || fileSize - offset < firstChunk) return section;

  // Only what lies inside the file, and no more than the cap.
  std::uint64_t toRead = std::min<std::uint64_t>(length, fileSize - offset);
  if (toRead > kInfoSectionCap) {
    toRead = kInfoSectionCap;
    section.capped = true;
  }
  if (!SeekTo(file.get(), offset)) return section;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(toRead));
  const std::size_t read = ReadUpTo(file.get(), static_cast<std::size_t>(toRead), bytes);
  if (read < firstChunk || bytes[0] == '\0') {
    section.capped = false;
    return section;
  }
  section.empty = false;
  section.text = std::move(bytes);
  return section;
}

}  // namespace zuvo::views
