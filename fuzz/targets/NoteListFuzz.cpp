// Fuzz target "notelist": a notes list file as the notes view reads it, and the rows it shows.
// Input: a control part (list number, zone offset) and the list file's bytes.
// Property: the list read holds exactly the whole records among the file's first 3000, byte for
// byte; a title stays inside its 80 bytes and never ends inside a character; a file name is
// either refused or a terminated plain name whose path resolves to a file directly inside the
// notes folder; a calendar date and hour moved to the zone and back is the stamp again; every row
// is built without reading outside any table (the sanitizers watch).
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "platform/kernel/Paths.h"
#include "platform/text/Text.h"
#include "views/NoteList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace zuvo::views;

namespace {

bool IsCalendar(const StampTime& t) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const bool leap = t.year % 400 == 0 || (t.year % 4 == 0 && t.year % 100 != 0);
  const int days = t.month == 2 && !leap ? 28 : kDays[t.month - 1];
  return t.day <= days;
}

}  // namespace

int FuzzNoteList(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 2);
  fuzz::ControlReader control(parts.control);
  const int category = control.U8(0) % kNoteListCount;
  const int offset = static_cast<int>(control.U8(24) % 47) - 23;
  const std::string_view file = parts.parts.empty() ? std::string_view() : parts.parts[0];

  const std::string listName = "notes" + std::to_string(category) + ".ls2";
  fuzz::Sandbox::Write("data/notes/" + listName, file);
  const std::vector<NoteRecord> records = ReadNoteList(NotesListPath(category));
  const std::size_t whole = std::min<std::size_t>(file.size() / kNoteRecordSize, kMaxNoteRecords);
  FUZZ_CHECK(records.size() == whole, "whole records up to the cap");
  for (std::size_t i = 0; i < records.size(); ++i)
    FUZZ_CHECK(fuzz::BytesOf(records[i]) == file.substr(i * kNoteRecordSize, kNoteRecordSize), "record bytes");

  const std::string notesFolder = zuvo::platform::paths::Resolve("..\\data\\notes");
  const std::vector<std::string> rows = NoteRows(records, offset);
  FUZZ_CHECK(rows.size() == records.size(), "one row per record");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const NoteRecord& note = records[records.size() - 1 - r];
    const std::string title = NoteTitle(note);
    FUZZ_CHECK(title.size() <= sizeof note.title, "title inside its field");
    FUZZ_CHECK(zuvo::platform::gbk::CutLength(title, title.size()) == title.size(), "title ends on a character");
    FUZZ_CHECK(rows[r].size() >= title.size() && rows[r].compare(rows[r].size() - title.size(), title.size(), title) == 0,
               "row ends with the title");

    const std::string name = NoteFileName(note);
    const std::string path = NoteTextPath(note);
    FUZZ_CHECK(name.empty() == path.empty(), "name and path agree");
    if (!name.empty()) {
      FUZZ_CHECK(name.size() < sizeof note.fileName && std::memchr(note.fileName, '\0', sizeof note.fileName) != nullptr,
                 "terminated within its field");
      FUZZ_CHECK(path == "..\\data\\notes\\" + name, "joined to the notes folder");
      const std::string resolved = zuvo::platform::paths::Resolve(path);
      FUZZ_CHECK(fuzz::Sandbox::IsInside(resolved, notesFolder), "inside the notes folder");
      const std::string_view rest = std::string_view(resolved).substr(std::min(resolved.size(), notesFolder.size() + 1));
      FUZZ_CHECK(rest.find('/') == std::string_view::npos, "directly inside it");
    }

    const StampTime stored = SplitStamp(note.stamp);
    const StampTime shown = ShiftStampTime(stored, offset);
    if (IsCalendar(stored) && stored.hour < 24) {
      FUZZ_CHECK(IsCalendar(shown) && shown.hour >= 0 && shown.hour < 24, "a date stays a date");
      FUZZ_CHECK(ShiftStampTime(shown, -offset) == stored, "the shift goes back");
    } else if (!IsCalendar(stored)) {
      FUZZ_CHECK(shown.year == stored.year && shown.month == stored.month && shown.day == stored.day,
                 "no date is made from a date that is none");
    }
    FUZZ_CHECK(shown.minute == stored.minute, "minutes are kept");
  }
  return 0;
}
