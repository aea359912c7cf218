// The K-line chart's two files in the user directory that keep what the user drew from one run to
// the next: "<UserDir>linerec.dat" with the drawn figures of every instrument and period, and
// "<UserDir>RefLine.dat" with the reference lines of each instrument's main-pane indicator.
// Both are little-endian: a 4-byte magic ("PSL6" / "PSR1"), an unsigned 32-bit record count, then
// the records (LKEEPER, 356 bytes / RefLineRecord, 160 bytes), serialised field by field.
//
// Every change rewrites the whole file: the new file is built in memory and put in place with an
// atomic replace, so a failed or killed save leaves the old file byte for byte, and records of
// other charts keep their bytes and their order. Reading trusts nothing: the count is cut to the
// whole records the file holds, strings are read within their fields and terminated, decimals are
// clamped to 0..10, and records with an unknown kind or a non-finite price are not loaded (the
// chart's next save drops them). A file whose magic is wrong is not deleted: it is kept beside as
// "linerec.dat.bad" / "RefLine.dat.bad", replaced by an empty file, and the reason is logged once.
// A file shorter than its header whose bytes agree with the magic holds no records and is read
// as empty. Nothing here shows anything on screen. UI thread only; the files are not locked.
#pragma once

#include "core/PackedTime.h"
#include "platform/kernel/WinBase.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ChartLineHost;

// ---- Records ---------------------------------------------------------------------------------
constexpr std::size_t kLineFileHeaderSize = 8;
constexpr std::size_t kLineRecordSize = 356;
constexpr std::size_t kRefLineRecordSize = 160;
constexpr char kLineFileMagic[4] = {'P', 'S', 'L', '6'};
constexpr char kRefLineFileMagic[4] = {'P', 'S', 'R', '1'};
constexpr int kMaxFileRefLines = 16;
constexpr int kMaxRefLineDecimals = 10;

// One drawn figure as stored. In memory the fields are naturally aligned; on disk they sit at the
// offsets below (the anchor times at 38 are unaligned), so records are encoded field by field.
struct LKEEPER {
  char paneName[16];        //   0 first indicator of the figure's pane, NUL-terminated
  std::int32_t period;      //  16 ChartCycle of the chart
  char marketCode[9];       //  20 NUL-terminated
  char instrumentCode[7];   //  29 NUL-terminated
  std::uint16_t kind;       //  36
  PackedTime times[2];      //  38 anchor 0, anchor 1 (then 2 reserved bytes at 46)
  float prices[2];          //  48
  char text[256];           //  56 text of a text figure, else zero
  std::int32_t fontHeight;  // 312
  COLORREF color;           // 316
  std::uint32_t fontStyle;  // 320
  char fontFace[32];        // 324
};

// The reference lines of one instrument as stored; the values end at the first NaN (a slot of all
// one bits) when fewer than 16 are set.
struct RefLineRecord {
  char marketCode[9];       //   0
  char instrumentCode[7];   //   9
  std::uint8_t decimals[kMaxFileRefLines];  //  16 digits after the point, per value
  double values[kMaxFileRefLines];          //  32
};

// The record's bytes (exactly kLineRecordSize / kRefLineRecordSize); the string fields are
// written as they stand, so callers terminate them (the savers here do).
void EncodeLineRecord(const LKEEPER& record, std::uint8_t* bytes);
void EncodeRefLineRecord(const RefLineRecord& record, std::uint8_t* bytes);
// A record from its bytes with the last byte of every string field forced to NUL and the decimals
// clamped to 0..kMaxRefLineDecimals; nothing else is judged.
LKEEPER DecodeLineRecord(const std::uint8_t* bytes);
RefLineRecord DecodeRefLineRecord(const std::uint8_t* bytes);

// What a file's bytes hold, judged from the header and the size alone.
enum class RecordFileState {
  kValid,      // magic right (or a header cut short that agrees with it); `records` may be 0
  kBadMagic,   // the first bytes are not the magic: the file is set aside when read
};
struct RecordFileLayout {
  RecordFileState state = RecordFileState::kValid;
  std::uint32_t storedCount = 0;  // the count as written in the header
  std::uint32_t records = 0;      // min(storedCount, whole records after the header)
};
// `size` is the file's size in bytes (64-bit, so a count is never trusted past the file's end).
RecordFileLayout InspectRecordFile(const std::uint8_t* header, std::size_t headerBytes, std::uint64_t size,
                                   const char (&magic)[4], std::size_t recordSize);

// ---- The chart's operations ------------------------------------------------------------------
// Each takes the chart's view: its instrument (whose market code and instrument code key the
// records, compared without regard to ASCII case), its period, its panes' first indicators and
// its figure array. They fail without touching the file when the instrument is unknown to the
// market tables.

// Replaces the chart's instrument-and-period records with its figures that are placed or being
// edited (a figure still being placed has unset anchors and is left out), in array order at the
// end of the file, each on the pane whose first indicator names it; figures whose pane has no
// indicator are left out. A chart without figures only removes its records; with no file and
// nothing to write, no file is made. False, and the file as it was, when the file cannot be read
// or written or memory runs out; a file with a wrong magic is set aside first and the save then
// writes a new file.
bool SaveDrawnLines(const ChartLineHost& host);
// Removes every record of the chart's instrument and period. True when none remain (also with no
// file); false, file untouched, on failure as above.
bool PurgeDrawnLines(const ChartLineHost& host);
// Deletes the chart's figures, then recreates the first kMaxDrawnLines sound records of its
// instrument and period, each on the first pane (in pane order) whose first indicator's name
// equals the record's pane name; records without such a pane, of a kind that makes no figure or
// with a non-finite price are skipped, and records past the first kMaxDrawnLines stay in the file
// untouched until this chart saves. Figures come back placed (state 1), with the record's colour;
// a text figure also with its text, font height (kept within +-kMaxLineFontHeight, else 15), style
// bits and face, and its text measured. lineUnderConstruction becomes the new count. Returns the
// number of figures loaded.
int LoadDrawnLines(ChartLineHost& host);

// Replaces the instrument's record with the reference lines of the main pane's first indicator
// (at most 16, decimals clamped to 0..10, non-finite values left out); an indicator without
// reference lines only removes the record. True when there is nothing to do (no main pane
// indicator); false, file untouched, when the file cannot be read or written.
bool SaveRefLines(const ChartLineHost& host);
// Removes every record of the instrument (a file that holds two keeps neither).
bool PurgeRefLines(const ChartLineHost& host);
// Empties the main pane indicator's reference lines, then adds those of the instrument's record
// (CZvIndex::AddRefLine, up to the first NaN; infinite values skipped). Of two records for one
// instrument the later counts: it is the one a save appended last. Returns the lines added (0
// without a main-pane indicator).
int LoadRefLines(const ChartLineHost& host);

// Text figures' font heights outside +-this are read as the default 15.
constexpr std::int32_t kMaxLineFontHeight = 1000;

// "<UserDir>linerec.dat" and "<UserDir>RefLine.dat".
std::string DrawnLineFilePath();
std::string RefLineFilePath();

namespace zuvo::chart {

// Where the files report what they did not read (a file set aside, or one that could not be):
// stderr, unless a test catches the lines. The lines are plain ASCII, one per event.
class ScopedLineFileLog {
 public:
  explicit ScopedLineFileLog(std::function<void(std::string_view)> sink);
  ~ScopedLineFileLog();
  ScopedLineFileLog(const ScopedLineFileLog&) = delete;
  ScopedLineFileLog& operator=(const ScopedLineFileLog&) = delete;

 private:
  std::function<void(std::string_view)> previous_;
};

}  // namespace zuvo::chart
