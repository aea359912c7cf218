// The information files of an instrument, read in one place: the index file of 256-byte
// InfoMineRecords ("..\Data\<market>\base\<code><kind>.idx") and the text file its records point
// into (the same name with ".txt"). The request client writes both; the F10 view (kind 1), the
// information-link dialog and the K-line chart's marks (kind 2) only read them.
//
// Both files are server-written and untrusted: every record is bounded to its fields' widths,
// only whole records are used (a partial record at the end is a write still in progress), and
// a section's range is held to the bytes the text file really has. Nothing here writes to the
// cache files or to any shared temporary file: sections are read into memory.
//
// Plain functions without state; any thread (the callers are all on the UI thread).
#pragma once

#include "data/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record of an index file: 256 bytes, little-endian, no header in the file.
#pragma pack(push, 1)
struct InfoMineRecord {
  std::uint8_t reserved0[3];
  std::uint32_t date;     // YYYYMMDD (what the dialog shows for kind 2)
  std::uint32_t time;     // HHMMSS (what the dialog shows for other kinds)
  char title[64];         // GBK; NUL-terminated when shorter; empty = the record holds no section
  char key[80];           // section key handed back to the server; NUL-terminated when shorter
  std::int32_t offset;    // byte offset of the section in the text file; -1 = the whole file
  std::uint32_t length;   // bytes of the section (not used with offset -1)
  std::uint8_t reserved1[93];
};
#pragma pack(pop)
static_assert(sizeof(InfoMineRecord) == 256);

namespace zuvo::views {

constexpr std::size_t kInfoMineRecordSize = sizeof(InfoMineRecord);
// The F10 view reads the first 4096 bytes of the index: its 16 sections.
constexpr int kInfoViewRecords = 16;
// The dialog and the chart's marks hold the newest 128 records of the index.
constexpr int kInfoWindowRecords = 128;
// What one section may bring into memory; a longer section (a whole file of 100 MB, a length
// field of 4 GB) shows its first part.
constexpr std::uint32_t kInfoSectionCap = 16u * 1024u * 1024u;
// The first chunk of a section decides whether it is there at all (see ReadInfoMineSection).
constexpr std::uint32_t kInfoFirstChunk = 4096;

// ---- Paths --------------------------------------------------------------------------------

// The index and text file of an instrument for an information kind, Windows form:
// "..\Data\<market folder>\base\<code><kind>.idx" and the same with ".txt". False (both empty)
// when the instrument has no record, its market no folder, or the code cannot name a file.
// Either out pointer may be null.
bool InfoMinePaths(STKPTR instrument, unsigned kind, std::string* indexPath, std::string* textPath);

// ---- Records ------------------------------------------------------------------------------

// The title as GBK text: up to its first NUL, at most 64 bytes (a title that fills its field has
// no NUL and is never read into the key). Empty for a record without a section.
std::string InfoMineTitle(const InfoMineRecord& record);
// The section key: up to its first NUL, at most 80 bytes. `.c_str()` of it is what
// RequestInfoMineText takes (NUL-terminated, at most 80 bytes).
std::string InfoMineKey(const InfoMineRecord& record);
// True when the record names a section: its title's first byte is not 0.
inline bool InfoMineHasSection(const InfoMineRecord& record) { return record.title[0] != '\0'; }
// The character count the dialog shows: length / 2, or 0 when the offset is negative.
int InfoMineCharacters(const InfoMineRecord& record);

// ---- The index file -----------------------------------------------------------------------

// The first `maxRecords` whole records of an index file, in file order (what the F10 view holds:
// pass kInfoViewRecords). A missing or unreadable file gives none; a partial record at the end
// of what was read is dropped. Never reads more than maxRecords * 256 bytes.
std::vector<InfoMineRecord> ReadInfoMineIndexHead(const std::string& indexPath,
                                                  int maxRecords = kInfoViewRecords);

// The newest window of an index file: the last min(n, maxRecords) whole records of a file of n
// whole records (a partial record at the end is ignored), in file order, so records[0] is the
// oldest held. `firstRecord` is the file record number of records[0]; `fileRecords` is n.
// A missing file gives an empty window; a read that comes up short keeps the whole records it
// got.
struct InfoMineWindow {
  std::vector<InfoMineRecord> records;
  std::uint64_t firstRecord = 0;
  std::uint64_t fileRecords = 0;
};
InfoMineWindow ReadInfoMineWindow(const std::string& indexPath, int maxRecords = kInfoWindowRecords);

// The position the information-link dialog takes for file record `fileRecord` of an index of
// `fileRecords` whole records: its place in the newest-128 window (0 = the oldest held), or -1
// when the record is not in the window. The K-line chart computes the position it hands the
// dialog with this, from the same window it read (ReadInfoMineWindow), so both index the same
// records.
int InfoMineWindowPosition(std::uint64_t fileRecords, std::uint64_t fileRecord,
                           int maxRecords = kInfoWindowRecords);

// ---- Sections -----------------------------------------------------------------------------

// A section read from the text file into memory.
//  - textFileOpened false: the text file is missing or cannot be opened (the caller may ask the
//    server for the section).
//  - empty true: the section is not there yet. It is empty when its range is of length 0, when
//    the file does not hold the whole first chunk (min(4096, range length) bytes at the offset),
//    or when the first byte is 0. Then `text` is empty too.
//  - text: the section's bytes as the file has them (GBK, not converted); only bytes inside the
//    file are read, at most kInfoSectionCap of them (`capped` true when more were asked for).
struct InfoMineSection {
  bool textFileOpened = false;
  bool empty = true;
  bool capped = false;
  std::string text;
};

// The range of `record` in the text file: with offset -1 the whole file (offset 0, the file's
// size), otherwise the record's offset and length; never anything outside the file (an offset
// past the end, or negative other than -1, gives an empty section). The title is not looked at:
// the F10 view stops at an empty title before it reads.
InfoMineSection ReadInfoMineSection(const std::string& textPath, const InfoMineRecord& record);

}  // namespace zuvo::views
