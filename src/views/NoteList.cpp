#include "views/NoteList.h"

#include "core/PackedTime.h"
#include "data/TimeZones.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zuvo::views {
namespace {

namespace files = zuvo::platform::files;

constexpr char kNotesFolder[] = "..\\data\\notes";

// A field up to its terminator or its width.
std::string_view BoundedView(const char* field, std::size_t width) {
  const void* nul = std::memchr(field, '\0', width);
  return std::string_view(field, nul != nullptr ? static_cast<const char*>(nul) - field : width);
}

}  // namespace

std::string NotesListPath(int category) {
  if (category < 0 || category >= kNoteListCount) return {};
  char name[32];
  std::snprintf(name, sizeof name, "%s\\notes%d.ls2", kNotesFolder, category);
  return name;
}

std::vector<NoteRecord> NoteRecordsOf(std::string_view bytes, int maxRecords) {
  if (maxRecords <= 0) return {};
  const std::size_t count = std::min(bytes.size() / kNoteRecordSize, static_cast<std::size_t>(maxRecords));
  std::vector<NoteRecord> records(count);
  if (count != 0) std::memcpy(records.data(), bytes.data(), count * kNoteRecordSize);
  return records;
}

std::vector<NoteRecord> ReadNoteList(const std::string& path, int maxRecords) {
  if (maxRecords <= 0 || path.empty()) return {};
  files::ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
  if (!file.ok()) return {};
  // The request client appends to the file while a list arrives: only what is there now and
  // whole is taken, never more than the buffer's records.
  const std::size_t wanted = static_cast<std::size_t>(maxRecords) * kNoteRecordSize;
  std::string bytes(wanted, '\0');
  std::size_t total = 0;
  while (total < wanted) {
    const DWORD step = static_cast<DWORD>(std::min<std::size_t>(wanted - total, 1u << 20));
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + total, step, &read, nullptr)) break;
    total += read;
    if (read < step) break;
  }
  bytes.resize(total);
  return NoteRecordsOf(bytes, maxRecords);
}

std::string NoteTitle(const NoteRecord& note) {
  const std::string_view title = BoundedView(note.title, sizeof note.title);
  // A lead byte left alone at the end is half a character cut by the field's width.
  std::size_t end = 0;
  for (std::size_t at = 0; at < title.size();) {
    const std::size_t length = zuvo::platform::gbk::CharLength(title, at);
    const bool dangling = length == 1 && at + 1 == title.size() &&
                          zuvo::platform::gbk::IsLeadByte(static_cast<unsigned char>(title[at]));
    if (!dangling) end = at + length;
    at += length;
  }
  return std::string(title.substr(0, end));
}

std::string NoteFileName(const NoteRecord& note) {
  // A name filling all 16 bytes has no terminator: it is no name the client wrote.
  const std::string_view name = BoundedView(note.fileName, sizeof note.fileName);
  if (name.empty() || name.size() >= sizeof note.fileName) return {};
  if (!zuvo::platform::paths::IsSafeComponent(name)) return {};
  return std::string(name);
}

std::string NoteTextPath(const NoteRecord& note) {
  const std::string name = NoteFileName(note);
  if (name.empty()) return {};
  std::string path;
  if (!zuvo::platform::paths::CheckedJoin(kNotesFolder, name, path)) return {};
  return path;
}

std::string NoteRow(const NoteRecord& note, int offsetHours) {
  const StampTime time = ShiftStampTime(SplitStamp(note.stamp), offsetHours);
  char head[48];
  std::snprintf(head, sizeof head, "  %2d/%02d %2d:%02d ", time.month, time.day, time.hour, time.minute);
  return head + NoteTitle(note);
}

std::vector<std::string> NoteRows(const std::vector<NoteRecord>& records, int offsetHours) {
  std::vector<std::string> rows;
  rows.reserve(records.size());
  for (auto it = records.rbegin(); it != records.rend(); ++it) rows.push_back(NoteRow(*it, offsetHours));
  return rows;
}

int NoteZoneOffset() { return ZoneOffset(&TimeZones, 0, 0); }

}  // namespace zuvo::views
