// The notes lists as the notes view reads them: the list file of a category ("notes<n>.ls2", an
// array of 108-byte NoteRecords written by the request client), a record's title and text file
// name held to their fields, and the list rows with the dated title moved to the display zone.
// Pure functions over records and bytes, so that the view, its tests, the benchmark and the
// fuzz target share one reading.
//
// Everything in a record came from the server: the title and the file name are read only up to
// their field widths, and a file name is used for a path only when it is a plain name (no
// folder, no drive, no "..") terminated within its 16 bytes. Any thread.
#pragma once

#include "data/CacheRecords.h"
#include "data/TimeZones.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::views {

// The list numbers the request client keeps (the view uses 0 and 2).
constexpr int kNoteListCount = 5;
// Records a list holds; a longer file shows its first ones.
constexpr int kMaxNoteRecords = 3000;
constexpr std::size_t kNoteRecordSize = sizeof(NoteRecord);

// "..\data\notes\notes<n>.ls2" for a list 0..4; empty for any other number.
std::string NotesListPath(int category);

// The whole records at the start of `bytes`, at most `maxRecords`, in file order. A partial
// record at the end is a write in progress and is not taken.
std::vector<NoteRecord> NoteRecordsOf(std::string_view bytes, int maxRecords = kMaxNoteRecords);
// The whole records among the first `maxRecords` of the file at `path` (Windows form). Empty
// when the file is missing or cannot be read; a read that fails midway keeps what was read.
std::vector<NoteRecord> ReadNoteList(const std::string& path, int maxRecords = kMaxNoteRecords);

// The title up to its terminator or its 80 bytes, cut so that no GBK character is split.
std::string NoteTitle(const NoteRecord& note);
// The note's text file name when it may name a file: non-empty, terminated within its 16 bytes
// and a plain name (paths::IsSafeComponent). Empty otherwise: such a note is listed but its text
// is neither read nor asked for.
std::string NoteFileName(const NoteRecord& note);
// "..\data\notes\<name>" for a plain name; empty when NoteFileName is.
std::string NoteTextPath(const NoteRecord& note);

// The list row of a record: "  %2d/%02d %2d:%02d %s" with month, day, hour, minute moved by
// `offsetHours`, and the title.
std::string NoteRow(const NoteRecord& note, int offsetHours);
// The rows of a list newest first: row r shows record count - 1 - r.
std::vector<std::string> NoteRows(const std::vector<NoteRecord>& records, int offsetHours);
// The display zone's offset the rows take: market 0, category 0 of the time-zone table.
int NoteZoneOffset();

}  // namespace zuvo::views
