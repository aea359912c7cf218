#include "chart/LineFiles.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "core/GuardedAlloc.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"
#include "platform/kernel/Files.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace gbk = zuvo::platform::gbk;
namespace files = zuvo::platform::files;

namespace {

// ---- Stored layout -----------------------------------------------------------------------------
namespace lk {
constexpr std::size_t kPaneName = 0, kPaneNameSize = 16;
constexpr std::size_t kPeriod = 16;
constexpr std::size_t kMarket = 20, kMarketSize = 9;
constexpr std::size_t kCode = 29, kCodeSize = 7;
constexpr std::size_t kKind = 36;
constexpr std::size_t kTimes = 38;
constexpr std::size_t kReserved = 46;
constexpr std::size_t kPrices = 48;
constexpr std::size_t kText = 56, kTextSize = 256;
constexpr std::size_t kFontHeight = 312;
constexpr std::size_t kColor = 316;
constexpr std::size_t kFontStyle = 320;
constexpr std::size_t kFace = 324, kFaceSize = 32;
static_assert(kPaneName + kPaneNameSize == kPeriod && kPeriod + 4 == kMarket && kMarket + kMarketSize == kCode &&
              kCode + kCodeSize == kKind && kKind + 2 == kTimes && kTimes + 8 == kReserved &&
              kReserved + 2 == kPrices && kPrices + 8 == kText && kText + kTextSize == kFontHeight &&
              kFontHeight + 4 == kColor && kColor + 4 == kFontStyle && kFontStyle + 4 == kFace);
static_assert(kFace + kFaceSize == kLineRecordSize);
static_assert(sizeof(LKEEPER::paneName) == kPaneNameSize && sizeof(LKEEPER::marketCode) == kMarketSize &&
              sizeof(LKEEPER::instrumentCode) == kCodeSize && sizeof(LKEEPER::text) == kTextSize &&
              sizeof(LKEEPER::fontFace) == kFaceSize);
}  // namespace lk

namespace rl {
constexpr std::size_t kMarket = 0, kMarketSize = 9;
constexpr std::size_t kCode = 9, kCodeSize = 7;
constexpr std::size_t kDecimals = 16;
constexpr std::size_t kValues = 32;
static_assert(kMarket + kMarketSize == kCode && kCode + kCodeSize == kDecimals &&
              kDecimals + kMaxFileRefLines == kValues);
static_assert(kValues + kMaxFileRefLines * sizeof(double) == kRefLineRecordSize);
static_assert(sizeof(RefLineRecord::marketCode) == kMarketSize && sizeof(RefLineRecord::instrumentCode) == kCodeSize);
}  // namespace rl

static_assert(sizeof(float) == 4 && sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);

// Records read at a time while loading figures.
constexpr std::size_t kRecordsPerRead = 256;

// ---- Little-endian fields ----------------------------------------------------------------------
void PutU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void PutU64(std::uint8_t* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t GetU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t GetU32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
std::uint64_t GetU64(const std::uint8_t* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}
void PutFloat(std::uint8_t* at, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(at, bits);
}
float GetFloat(const std::uint8_t* at) {
  const std::uint32_t bits = GetU32(at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
void PutDouble(std::uint8_t* at, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  PutU64(at, bits);
}
double GetDouble(const std::uint8_t* at) {
  const std::uint64_t bits = GetU64(at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A string field of `size` bytes read as a C string: up to the first NUL, and where the field
// has none, cut to size - 1 bytes so that the terminator fits, never inside a double-byte
// character.
std::string_view LineFieldText(const void* field, std::size_t size) {
  const char* text = static_cast<const char*>(field);
  const std::string_view held(text, strnlen(text, size));
  return held.substr(0, gbk::CutLength(held, size - 1));
}

// Copies a text into a string field, zero-filled and terminated.
void PutField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  const std::size_t length = gbk::CutLength(text, size - 1);
  std::memcpy(field, text.data(), length);
}

std::uint8_t ClampDecimals(std::int64_t decimals) {
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(decimals, 0, kMaxRefLineDecimals));
}

// ---- Log ---------------------------------------------------------------------------------------
std::function<void(std::string_view)>& LogSink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

void Log(const std::string& line) {
  if (LogSink()) {
    LogSink()(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// ---- Guarded buffers ---------------------------------------------------------------------------
struct GuardedDeleter {
  void operator()(std::uint8_t* block) const { GuardedFree(block); }
};
using GuardedBytes = std::unique_ptr<std::uint8_t, GuardedDeleter>;

// ---- The two files -----------------------------------------------------------------------------
struct FileFormat {
  const char (&magic)[4];
  std::size_t recordSize;
  const char* name;              // for the log
  bool* setAsideFailureLogged;   // the failure to set a damaged file aside is logged once a run
};

bool lineFileSetAsideFailureLogged = false;
bool refLineFileSetAsideFailureLogged = false;
const FileFormat kLineFile{kLineFileMagic, kLineRecordSize, "linerec.dat", &lineFileSetAsideFailureLogged};
const FileFormat kRefLineFile{kRefLineFileMagic, kRefLineRecordSize, "RefLine.dat", &refLineFileSetAsideFailureLogged};

std::string UserFile(const char* name) {
  char path[kUserDirSize + 32];
  std::snprintf(path, sizeof path, "%s%s", UserDir, name);
  return path;
}

std::vector<std::uint8_t> EmptyFileBytes(const FileFormat& format) {
  std::vector<std::uint8_t> bytes(kLineFileHeaderSize, 0);
  std::memcpy(bytes.data(), format.magic, 4);
  return bytes;
}

// Keeps a file whose magic is wrong as "<name>.bad" (replacing an older one) and starts an empty
// file in its place: deleting it would lose every instrument's records to one damaged header.
// False when it could not be moved aside; the caller then leaves it alone.
bool SetAsideDamagedFile(const std::string& path, const FileFormat& format) {
  const std::string aside = path + ".bad";
  DeleteFileA(aside.c_str());
  if (!MoveFileA(path.c_str(), aside.c_str())) {
    if (!*format.setAsideFailureLogged) {
      *format.setAsideFailureLogged = true;
      Log(std::string(format.name) + ": wrong magic, and the file could not be kept aside; left unread");
    }
    return false;
  }
  // A missing file reads as empty too, so a failure here loses nothing.
  const std::vector<std::uint8_t> empty = EmptyFileBytes(format);
  files::AtomicReplace(path, empty.data(), empty.size());
  Log(std::string(format.name) + ": wrong magic; kept as " + format.name + ".bad, starting empty");
  return true;
}

enum class OpenOutcome {
  kMissing,   // no file: nothing to read
  kOpen,      // header judged, records ready to be read after it
  kSetAside,  // wrong magic: kept aside, an empty file now stands in its place
  kFailed,    // could not be read, or a damaged file could not be kept aside
};

struct OpenedFile {
  OpenOutcome outcome = OpenOutcome::kFailed;
  std::unique_ptr<files::ScopedHandle> handle;   // set while kOpen
  std::uint32_t records = 0;
};

enum class ReadResult { kAll, kEnded, kFailed };

// Reads `bytes` bytes; kEnded when the file ends first (*got holds what was read).
ReadResult ReadUpTo(HANDLE file, std::uint8_t* into, std::size_t bytes, std::size_t* got) {
  *got = 0;
  while (*got < bytes) {
    DWORD read = 0;
    const std::size_t chunk = std::min<std::size_t>(bytes - *got, std::size_t{1} << 30);
    if (!ReadFile(file, into + *got, static_cast<DWORD>(chunk), &read, nullptr)) return ReadResult::kFailed;
    if (read == 0) return ReadResult::kEnded;
    *got += read;
  }
  return ReadResult::kAll;
}

// Opens the file, judges its header against its size and sets it aside when the magic is wrong.
void OpenRecordFile(const std::string& path, const FileFormat& format, OpenedFile* opened) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    opened->outcome = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenOutcome::kMissing
                                                                                      : OpenOutcome::kFailed;
    return;
  }
  auto file = std::make_unique<files::ScopedHandle>(handle);
  DWORD sizeHigh = 0;
  const DWORD sizeLow = GetFileSize(file->get(), &sizeHigh);
  if (sizeLow == INVALID_FILE_SIZE && GetLastError() != 0) {
    opened->outcome = OpenOutcome::kFailed;
    return;
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
  std::uint8_t header[kLineFileHeaderSize] = {};
  const std::size_t headerWanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof header));
  std::size_t got = 0;
  if (ReadUpTo(file->get(), header, headerWanted, &got) == ReadResult::kFailed) {
    opened->outcome = OpenOutcome::kFailed;
    return;
  }
  const RecordFileLayout layout = InspectRecordFile(header, got, size, format.magic, format.recordSize);
  if (layout.state == RecordFileState::kBadMagic) {
    file->Close();
    opened->outcome = SetAsideDamagedFile(path, format) ? OpenOutcome::kSetAside : OpenOutcome::kFailed;
    return;
  }
  opened->outcome = OpenOutcome::kOpen;
  opened->records = layout.records;
  opened->handle = std::move(file);
}

// The whole file as it will be written back: the header and the records it holds, in a buffer
// with room for the records a save appends.
struct FileImage {
  GuardedBytes bytes;
  std::uint32_t records = 0;
};

enum class ImageOutcome { kMissing, kRead, kFailed };

// Reads every record of the file into a buffer with room for extra records; a file with a
// wrong magic is set aside and read as empty.
ImageOutcome ReadFileImage(const std::string& path, const FileFormat& format, std::size_t extraRecords,
                           FileImage* image) {
  OpenedFile opened;
  OpenRecordFile(path, format, &opened);
  if (opened.outcome == OpenOutcome::kFailed) return ImageOutcome::kFailed;
  const std::uint64_t held = opened.outcome == OpenOutcome::kOpen ? opened.records : 0;
  const std::uint64_t total = kLineFileHeaderSize + (held + extraRecords) * format.recordSize;
  if (total > std::numeric_limits<std::uint32_t>::max()) return ImageOutcome::kFailed;
  image->bytes.reset(static_cast<std::uint8_t*>(GuardedAlloc(static_cast<std::uint32_t>(total))));
  if (!image->bytes) return ImageOutcome::kFailed;
  std::memcpy(image->bytes.get(), format.magic, 4);
  if (opened.outcome == OpenOutcome::kMissing) return ImageOutcome::kMissing;
  if (opened.outcome == OpenOutcome::kSetAside) return ImageOutcome::kRead;
  std::size_t got = 0;
  const std::size_t wanted = static_cast<std::size_t>(held) * format.recordSize;
  // A file cut while we read keeps its whole records; a failing device gives up.
  if (ReadUpTo(opened.handle->get(), image->bytes.get() + kLineFileHeaderSize, wanted, &got) == ReadResult::kFailed) {
    return ImageOutcome::kFailed;
  }
  image->records = static_cast<std::uint32_t>(got / format.recordSize);
  return ImageOutcome::kRead;
}

// Drops the records `matches` accepts, keeping the order of the rest; returns how many remain.
template <class Matches>
std::uint32_t RemoveMatching(FileImage& image, const FileFormat& format, Matches matches) {
  std::uint8_t* records = image.bytes.get() + kLineFileHeaderSize;
  std::uint32_t kept = 0;
  for (std::uint32_t r = 0; r < image.records; ++r) {
    const std::uint8_t* record = records + static_cast<std::size_t>(r) * format.recordSize;
    if (matches(record)) continue;
    if (kept != r) std::memmove(records + static_cast<std::size_t>(kept) * format.recordSize, record, format.recordSize);
    ++kept;
  }
  image.records = kept;
  return kept;
}

bool WriteFileImage(const std::string& path, const FileFormat& format, FileImage& image) {
  PutU32(image.bytes.get() + 4, image.records);
  return files::AtomicReplace(path, image.bytes.get(),
                              kLineFileHeaderSize + static_cast<std::size_t>(image.records) * format.recordSize);
}

// ---- The chart's key ---------------------------------------------------------------------------
struct ChartKey {
  std::string_view market;
  std::string_view code;
};

bool ChartKeyOf(const ChartLineHost& host, ChartKey* key) {
  const TMarketData* table = GetMarketTable(host.instrument.market);
  const InstrumentRecord* instrument = GetInstrumentRecord(host.instrument);
  if (!table || !instrument) return false;
  key->market = LineFieldText(table->record.code, sizeof table->record.code);
  key->code = LineFieldText(instrument->code, sizeof instrument->code);
  return true;
}

bool SameInstrument(const ChartKey& key, const std::uint8_t* market, std::size_t marketSize, const std::uint8_t* code,
                    std::size_t codeSize) {
  return gbk::EqualsNoCase(LineFieldText(code, codeSize), key.code) &&
         gbk::EqualsNoCase(LineFieldText(market, marketSize), key.market);
}

bool LineRecordMatches(const std::uint8_t* record, const ChartKey& key, std::int32_t period) {
  return static_cast<std::int32_t>(GetU32(record + lk::kPeriod)) == period &&
         SameInstrument(key, record + lk::kMarket, lk::kMarketSize, record + lk::kCode, lk::kCodeSize);
}

bool RefLineRecordMatches(const std::uint8_t* record, const ChartKey& key) {
  return SameInstrument(key, record + rl::kMarket, rl::kMarketSize, record + rl::kCode, rl::kCodeSize);
}

CZvIndex* MainPaneIndicator(const ChartLineHost& host) {
  return host.paneCount > 0 ? host.panes[0].firstIndicator : nullptr;
}

// ---- Figures <-> records -----------------------------------------------------------------------
bool UsedPricesFinite(const float* prices, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(prices[i])) return false;
  }
  return true;
}

// The record of a figure, or false when the figure is not to be saved: still being placed, on a
// pane without an indicator, or with a price that would not load again.
bool FigureRecord(const ChartLineHost& host, const ChartKey& key, const TLine& line, std::uint8_t* bytes) {
  if (line.state != kLinePlaced && line.state != kLineBeingEdited) return false;
  if (!line.anchors || line.anchorCount < 1) return false;
  const int pane = line.context.pane;
  if (pane < 0 || pane >= host.paneCount || pane >= kMaxPanes || !host.panes[pane].firstIndicator) return false;
  LKEEPER record{};   // cleared for every record: a one-anchor figure stores a zero second anchor
  const CZvIndex& indicator = *host.panes[pane].firstIndicator;
  PutField(record.paneName, sizeof record.paneName, LineFieldText(indicator.name, sizeof indicator.name));
  record.period = host.period;
  PutField(record.marketCode, sizeof record.marketCode, key.market);
  PutField(record.instrumentCode, sizeof record.instrumentCode, key.code);
  record.kind = line.kind;
  const int anchors = std::min<int>(line.anchorCount, 2);
  for (int i = 0; i < anchors; ++i) {
    record.times[i] = line.anchors[i].time;
    record.prices[i] = line.anchors[i].price;
  }
  if (!UsedPricesFinite(record.prices, anchors)) return false;
  if (line.kind == kKindText) PutField(record.text, sizeof record.text, LineFieldText(line.text, sizeof line.text));
  record.fontHeight = line.fontHeight;
  record.color = line.color;
  record.fontStyle = line.fontStyle;
  PutField(record.fontFace, sizeof record.fontFace, LineFieldText(line.fontFace, sizeof line.fontFace));
  EncodeLineRecord(record, bytes);
  return true;
}

// The first pane, in pane order, whose first indicator carries the name; -1 when none does.
int PaneNamed(const ChartLineHost& host, std::string_view name) {
  const int panes = std::min(host.paneCount, kMaxPanes);
  for (int p = 0; p < panes; ++p) {
    const CZvIndex* indicator = host.panes[p].firstIndicator;
    if (indicator && gbk::EqualsNoCase(LineFieldText(indicator->name, sizeof indicator->name), name)) return p;
  }
  return -1;
}

// A figure made from a record, or null when the record does not make a sound one.
TLine* FigureFromRecord(const ChartLineHost& host, const LKEEPER& record) {
  const int pane = PaneNamed(host, LineFieldText(record.paneName, sizeof record.paneName));
  if (pane < 0) return nullptr;
  std::unique_ptr<TLine> line(CreateDrawLine(record.kind));
  if (!line || !line->anchors) return nullptr;
  const int anchors = std::min<int>(line->anchorCount, 2);
  if (!UsedPricesFinite(record.prices, anchors)) return nullptr;
  if (!FillLineContext(host, pane, &line->context)) return nullptr;
  line->color = record.color;
  line->state = kLinePlaced;
  if (line->kind == kKindText) {
    std::memcpy(line->text, record.text, sizeof line->text);
    line->text[sizeof line->text - 1] = 0;
    line->fontHeight = record.fontHeight >= -kMaxLineFontHeight && record.fontHeight <= kMaxLineFontHeight
                           ? record.fontHeight
                           : kDefaultLineFontHeight;
    line->fontStyle = record.fontStyle & (kFontBold | kFontItalic | kFontUnderline | kFontStrikeout);
    std::memcpy(line->fontFace, record.fontFace, sizeof line->fontFace);
    line->fontFace[sizeof line->fontFace - 1] = 0;
    line->MeasureText();
  }
  // No companion figure: the chart consults derived point 2 when it drags these kinds.
  if ((line->kind == kKindStraightLine || line->kind == kKindSegment) && line->derived && line->derivedCount > 2) {
    line->derived[2].x = -1;
    line->derived[2].y = -1;
  }
  for (int i = 0; i < anchors; ++i) {
    line->anchors[i].time = record.times[i];
    line->anchors[i].price = record.prices[i];
    line->anchors[i].state = kPointSet;
  }
  return line.release();
}

// Rewrites linerec.dat without the chart's records, then with its figures when asked.
bool ReplaceChartFigures(const ChartLineHost& host, bool withFigures) {
  ChartKey key;
  if (!ChartKeyOf(host, &key)) return false;
  std::vector<std::uint8_t> figures;
  if (withFigures) {
    const int count = std::clamp(host.lineCount, 0, kMaxDrawnLines);
    figures.resize(static_cast<std::size_t>(count) * kLineRecordSize);
    std::size_t made = 0;
    for (int i = 0; i < count; ++i) {
      const TLine* line = host.lines[i];
      if (line && FigureRecord(host, key, *line, figures.data() + made * kLineRecordSize)) ++made;
    }
    figures.resize(made * kLineRecordSize);
  }
  const std::size_t newRecords = figures.size() / kLineRecordSize;

  const std::string path = DrawnLineFilePath();
  FileImage image;
  const ImageOutcome read = ReadFileImage(path, kLineFile, newRecords, &image);
  if (read == ImageOutcome::kFailed) return false;
  // Nothing to remove from a file that is not there, and nothing to write makes no file.
  if (read == ImageOutcome::kMissing && newRecords == 0) return true;
  const std::int32_t period = host.period;
  RemoveMatching(image, kLineFile, [&](const std::uint8_t* record) { return LineRecordMatches(record, key, period); });
  if (newRecords > 0) {
    std::memcpy(image.bytes.get() + kLineFileHeaderSize + static_cast<std::size_t>(image.records) * kLineRecordSize,
                figures.data(), figures.size());
    image.records += static_cast<std::uint32_t>(newRecords);
  }
  return WriteFileImage(path, kLineFile, image);
}

// Rewrites RefLine.dat without the instrument's records, then with `record` when given.
bool ReplaceInstrumentRefLines(const ChartKey& key, const std::uint8_t* record) {
  const std::string path = RefLineFilePath();
  FileImage image;
  const ImageOutcome read = ReadFileImage(path, kRefLineFile, record ? 1 : 0, &image);
  if (read == ImageOutcome::kFailed) return false;
  if (read == ImageOutcome::kMissing && !record) return true;
  RemoveMatching(image, kRefLineFile, [&](const std::uint8_t* stored) { return RefLineRecordMatches(stored, key); });
  if (record) {
    std::memcpy(image.bytes.get() + kLineFileHeaderSize + static_cast<std::size_t>(image.records) * kRefLineRecordSize,
                record, kRefLineRecordSize);
    ++image.records;
  }
  return WriteFileImage(path, kRefLineFile, image);
}

}  // namespace

// ---- Records -----------------------------------------------------------------------------------
void EncodeLineRecord(const LKEEPER& record, std::uint8_t* bytes) {
  std::memset(bytes, 0, kLineRecordSize);
  std::memcpy(bytes + lk::kPaneName, record.paneName, lk::kPaneNameSize);
  PutU32(bytes + lk::kPeriod, static_cast<std::uint32_t>(record.period));
  std::memcpy(bytes + lk::kMarket, record.marketCode, lk::kMarketSize);
  std::memcpy(bytes + lk::kCode, record.instrumentCode, lk::kCodeSize);
  PutU16(bytes + lk::kKind, record.kind);
  PutU32(bytes + lk::kTimes, record.times[0]);
  PutU32(bytes + lk::kTimes + 4, record.times[1]);
  PutFloat(bytes + lk::kPrices, record.prices[0]);
  PutFloat(bytes + lk::kPrices + 4, record.prices[1]);
  std::memcpy(bytes + lk::kText, record.text, lk::kTextSize);
  PutU32(bytes + lk::kFontHeight, static_cast<std::uint32_t>(record.fontHeight));
  PutU32(bytes + lk::kColor, record.color);
  PutU32(bytes + lk::kFontStyle, record.fontStyle);
  std::memcpy(bytes + lk::kFace, record.fontFace, lk::kFaceSize);
}

LKEEPER DecodeLineRecord(const std::uint8_t* bytes) {
  LKEEPER record{};
  PutField(record.paneName, sizeof record.paneName, LineFieldText(bytes + lk::kPaneName, lk::kPaneNameSize));
  record.period = static_cast<std::int32_t>(GetU32(bytes + lk::kPeriod));
  PutField(record.marketCode, sizeof record.marketCode, LineFieldText(bytes + lk::kMarket, lk::kMarketSize));
  PutField(record.instrumentCode, sizeof record.instrumentCode, LineFieldText(bytes + lk::kCode, lk::kCodeSize));
  record.kind = GetU16(bytes + lk::kKind);
  record.times[0] = GetU32(bytes + lk::kTimes);
  record.times[1] = GetU32(bytes + lk::kTimes + 4);
  record.prices[0] = GetFloat(bytes + lk::kPrices);
  record.prices[1] = GetFloat(bytes + lk::kPrices + 4);
  PutField(record.text, sizeof record.text, LineFieldText(bytes + lk::kText, lk::kTextSize));
  record.fontHeight = static_cast<std::int32_t>(GetU32(bytes + lk::kFontHeight));
  record.color = GetU32(bytes + lk::kColor);
  record.fontStyle = GetU32(bytes + lk::kFontStyle);
  PutField(record.fontFace, sizeof record.fontFace, LineFieldText(bytes + lk::kFace, lk::kFaceSize));
  return record;
}

void EncodeRefLineRecord(const RefLineRecord& record, std::uint8_t* bytes) {
  std::memcpy(bytes + rl::kMarket, record.marketCode, rl::kMarketSize);
  std::memcpy(bytes + rl::kCode, record.instrumentCode, rl::kCodeSize);
  std::memcpy(bytes + rl::kDecimals, record.decimals, kMaxFileRefLines);
  for (int i = 0; i < kMaxFileRefLines; ++i) PutDouble(bytes + rl::kValues + 8 * i, record.values[i]);
}

RefLineRecord DecodeRefLineRecord(const std::uint8_t* bytes) {
  RefLineRecord record{};
  PutField(record.marketCode, sizeof record.marketCode, LineFieldText(bytes + rl::kMarket, rl::kMarketSize));
  PutField(record.instrumentCode, sizeof record.instrumentCode, LineFieldText(bytes + rl::kCode, rl::kCodeSize));
  for (int i = 0; i < kMaxFileRefLines; ++i) {
    record.decimals[i] = ClampDecimals(bytes[rl::kDecimals + i]);
    record.values[i] = GetDouble(bytes + rl::kValues + 8 * i);
  }
  return record;
}

RecordFileLayout InspectRecordFile(const std::uint8_t* header, std::size_t headerBytes, std::uint64_t size,
                                   const char (&magic)[4], std::size_t recordSize) {
  RecordFileLayout layout;
  const std::size_t held = std::min<std::size_t>(headerBytes, static_cast<std::size_t>(std::min<std::uint64_t>(size, 8)));
  // A header cut short holds no records; it is damaged only when the bytes it has disagree.
  if (std::memcmp(header, magic, std::min<std::size_t>(held, 4)) != 0) {
    layout.state = RecordFileState::kBadMagic;
    return layout;
  }
  if (held < kLineFileHeaderSize) return layout;
  layout.storedCount = GetU32(header + 4);
  // The count is trusted only as far as the file holds whole records (64-bit: no wrap).
  const std::uint64_t whole = (size - kLineFileHeaderSize) / recordSize;
  layout.records = static_cast<std::uint32_t>(std::min<std::uint64_t>(layout.storedCount, whole));
  return layout;
}

std::string DrawnLineFilePath() { return UserFile("linerec.dat"); }
std::string RefLineFilePath() { return UserFile("RefLine.dat"); }

// ---- The chart's operations --------------------------------------------------------------------
bool SaveDrawnLines(const ChartLineHost& host) { return ReplaceChartFigures(host, true); }

bool PurgeDrawnLines(const ChartLineHost& host) { return ReplaceChartFigures(host, false); }

int LoadDrawnLines(ChartLineHost& host) {
  DeleteAllDrawnLines(host);
  host.lineUnderConstruction = host.lineCount;
  ChartKey key;
  if (!ChartKeyOf(host, &key)) return 0;
  OpenedFile opened;
  OpenRecordFile(DrawnLineFilePath(), kLineFile, &opened);
  if (opened.outcome != OpenOutcome::kOpen) return 0;

  std::vector<std::uint8_t> chunk(kRecordsPerRead * kLineRecordSize);
  std::uint32_t left = opened.records;
  int loaded = 0;
  while (left > 0 && host.lineCount < kMaxDrawnLines) {
    const std::size_t wanted = std::min<std::size_t>(left, kRecordsPerRead);
    std::size_t got = 0;
    ReadUpTo(opened.handle->get(), chunk.data(), wanted * kLineRecordSize, &got);
    const std::size_t records = got / kLineRecordSize;
    for (std::size_t r = 0; r < records && host.lineCount < kMaxDrawnLines; ++r) {
      const std::uint8_t* bytes = chunk.data() + r * kLineRecordSize;
      if (!LineRecordMatches(bytes, key, host.period)) continue;
      TLine* line = FigureFromRecord(host, DecodeLineRecord(bytes));
      if (!line) continue;
      if (!AppendDrawnLine(host, line)) {
        delete line;
        break;
      }
      ++loaded;
    }
    // A file that ends early (cut while we read) ends the records.
    if (records < wanted) break;
    left -= static_cast<std::uint32_t>(wanted);
  }
  host.lineUnderConstruction = host.lineCount;
  return loaded;
}

bool SaveRefLines(const ChartLineHost& host) {
  CZvIndex* indicator = MainPaneIndicator(host);
  if (!indicator) return true;
  ChartKey key;
  if (!ChartKeyOf(host, &key)) return false;
  RefLineRecord record{};
  int stored = 0;
  const int count = indicator->refLines ? static_cast<int>(std::min<std::uint32_t>(indicator->refLineCount,
                                                                                    kMaxIndexRefLines))
                                        : 0;
  for (int i = 0; i < count && stored < kMaxFileRefLines; ++i) {
    const CZvIndexRefLine* line = indicator->GetRefLine(i);
    // A NaN would end the list early when read back; infinities draw nowhere.
    if (!line || !std::isfinite(line->value)) continue;
    record.decimals[stored] = ClampDecimals(line->decimals);
    record.values[stored] = line->value;
    ++stored;
  }
  if (stored == 0) return ReplaceInstrumentRefLines(key, nullptr);
  if (stored < kMaxFileRefLines) {
    const std::uint64_t allOnes = ~std::uint64_t{0};
    std::memcpy(&record.values[stored], &allOnes, sizeof allOnes);
  }
  PutField(record.marketCode, sizeof record.marketCode, key.market);
  PutField(record.instrumentCode, sizeof record.instrumentCode, key.code);
  std::uint8_t bytes[kRefLineRecordSize];
  EncodeRefLineRecord(record, bytes);
  return ReplaceInstrumentRefLines(key, bytes);
}

bool PurgeRefLines(const ChartLineHost& host) {
  ChartKey key;
  if (!ChartKeyOf(host, &key)) return false;
  return ReplaceInstrumentRefLines(key, nullptr);
}

int LoadRefLines(const ChartLineHost& host) {
  CZvIndex* indicator = MainPaneIndicator(host);
  if (!indicator) return 0;
  indicator->refLineCount = 0;
  ChartKey key;
  if (!ChartKeyOf(host, &key)) return 0;
  FileImage image;
  if (ReadFileImage(RefLineFilePath(), kRefLineFile, 0, &image) != ImageOutcome::kRead) return 0;
  const std::uint8_t* found = nullptr;
  for (std::uint32_t r = 0; r < image.records; ++r) {
    const std::uint8_t* record = image.bytes.get() + kLineFileHeaderSize + static_cast<std::size_t>(r) * kRefLineRecordSize;
    if (RefLineRecordMatches(record, key)) found = record;
  }
  if (!found) return 0;
  const RefLineRecord record = DecodeRefLineRecord(found);
  int added = 0;
  for (int i = 0; i < kMaxFileRefLines; ++i) {
    if (std::isnan(record.values[i])) break;
    if (!std::isfinite(record.values[i])) continue;
    const std::uint32_t before = indicator->refLineCount;
    if (!indicator->AddRefLine(record.values[i], record.decimals[i])) break;
    if (indicator->refLineCount > before) ++added;
  }
  return added;
}

namespace zuvo::chart {

ScopedLineFileLog::ScopedLineFileLog(std::function<void(std::string_view)> sink)
    : previous_(std::exchange(LogSink(), std::move(sink))) {}

ScopedLineFileLog::~ScopedLineFileLog() { LogSink() = std::move(previous_); }

}  // namespace zuvo::chart
