// The drawn-line file linerec.dat and the reference-line file RefLine.dat: the stored layout,
// round trips of every figure kind, the keying by instrument, period and pane, damaged files
// (each loads what is sound, loses no other chart's records, and the next save writes a clean
// file), files with a wrong magic kept aside, and saves that fail leaving the old file.
#include "LineFilesFixture.h"

#include "core/GuardedAlloc.h"
#include "platform/kernel/FileFaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace linefilestest {
namespace files = zuvo::platform::files;

namespace {

// ---- Stored layout ---------------------------------------------------------------------------

TEST(LineRecordLayout, FieldsSitAtTheirStoredOffsets) {
  LKEEPER record{};
  std::strcpy(record.paneName, "VOL");
  record.period = kCycle15Min;
  std::strcpy(record.marketCode, "SHF");
  std::strcpy(record.instrumentCode, "CU01");
  record.kind = kKindFan;
  record.times[0] = MakePackedTime(2024, 5, 6, 9, 30);
  record.times[1] = MakePackedTime(2024, 6, 7, 14, 45);
  record.prices[0] = 1234.5f;
  record.prices[1] = -7.25f;
  std::strcpy(record.text, "注意");
  record.fontHeight = -18;
  record.color = 0x00ABCDEF;
  record.fontStyle = kFontBold | kFontStrikeout;
  std::strcpy(record.fontFace, "宋体");
  std::uint8_t bytes[kLineRecordSize];
  EncodeLineRecord(record, bytes);

  HandRecord fields;
  fields.pane = "VOL";
  fields.period = kCycle15Min;
  fields.kind = kKindFan;
  fields.times[0] = record.times[0];
  fields.times[1] = record.times[1];
  fields.prices[0] = 1234.5f;
  fields.prices[1] = -7.25f;
  fields.text = "注意";
  fields.fontHeight = -18;
  fields.color = 0x00ABCDEF;
  fields.fontStyle = kFontBold | kFontStrikeout;
  fields.face = "宋体";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), RecordBytes(fields));

  const LKEEPER back = DecodeLineRecord(bytes);
  std::uint8_t again[kLineRecordSize];
  EncodeLineRecord(back, again);
  EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
}

TEST(LineRecordLayout, StringFieldsFromDiskEndInsideTheirFields) {
  std::string bytes(kLineRecordSize, 'A');
  // The text ends on the lead byte of a double-byte character where the field ends.
  bytes[56 + 254] = '\xB0';
  const LKEEPER record = DecodeLineRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_EQ(std::strlen(record.paneName), 15u);
  EXPECT_EQ(std::strlen(record.marketCode), 8u);
  EXPECT_EQ(std::strlen(record.instrumentCode), 6u);
  EXPECT_EQ(std::strlen(record.text), 254u);
  EXPECT_EQ(std::strlen(record.fontFace), 31u);
}

TEST(RefLineRecordLayout, DecimalsAreClampedAndValuesReadAsStored) {
  const std::string bytes = RefRecordBytes("SHF", "CU01", {1.5, -2.25, 1e30}, {0, 10, 255});
  const RefLineRecord record = DecodeRefLineRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_STREQ(record.marketCode, "SHF");
  EXPECT_STREQ(record.instrumentCode, "CU01");
  EXPECT_EQ(record.decimals[0], 0);
  EXPECT_EQ(record.decimals[1], 10);
  EXPECT_EQ(record.decimals[2], 10);
  EXPECT_EQ(record.values[1], -2.25);
  EXPECT_EQ(record.values[2], 1e30);
  EXPECT_TRUE(std::isnan(record.values[3]));
  std::uint8_t again[kRefLineRecordSize];
  EncodeRefLineRecord(DecodeRefLineRecord(reinterpret_cast<const std::uint8_t*>(bytes.data())), again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again) + 32, 128), bytes.substr(32));
}

TEST(RecordFileLayoutTest, CountIsTrustedOnlyAsFarAsTheFileHoldsWholeRecords) {
  struct Case {
    const char* name;
    std::string header;
    std::uint64_t size;
    RecordFileState state;
    std::uint32_t records;
  };
  auto header = [](const char* magic, std::uint32_t count) { return FileBytes(magic, count, {}); };
  const Case cases[] = {
      {"empty", "", 0, RecordFileState::kValid, 0},
      {"magic cut short", "PS", 2, RecordFileState::kValid, 0},
      {"count cut short", "PSL6\x01", 5, RecordFileState::kValid, 0},
      {"foreign first bytes", "PX", 2, RecordFileState::kBadMagic, 0},
      {"wrong magic", header("PSR1", 1), 8 + 356, RecordFileState::kBadMagic, 0},
      {"exact", header("PSL6", 3), 8 + 3 * 356, RecordFileState::kValid, 3},
      {"count beyond the file", header("PSL6", 10), 8 + 3 * 356, RecordFileState::kValid, 3},
      {"huge count", header("PSL6", 0xFFFFFFFFu), 8 + 2 * 356, RecordFileState::kValid, 2},
      {"last record cut", header("PSL6", 3), 8 + 2 * 356 + 100, RecordFileState::kValid, 2},
      {"count below the records", header("PSL6", 1), 8 + 3 * 356, RecordFileState::kValid, 1},
      {"past 4 GB", header("PSL6", 0xFFFFFFFFu), 0x1'0000'0000ull * 356, RecordFileState::kValid, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RecordFileLayout layout = InspectRecordFile(reinterpret_cast<const std::uint8_t*>(c.header.data()),
                                                      c.header.size(), c.size, kLineFileMagic, kLineRecordSize);
    EXPECT_EQ(layout.state, c.state);
    EXPECT_EQ(layout.records, c.records);
  }
}

// ---- Drawn lines -----------------------------------------------------------------------------

class LineFiles : public LineFilesFixture {};

TEST_F(LineFiles, EveryKindComesBackAsSaved) {
  int made = 0;
  for (int kind = 0; kind <= 30; ++kind) {
    std::unique_ptr<TLine> probe(CreateDrawLine(kind));
    if (!probe) continue;
    ++made;
    TLine* line = AddFigure(*host, kind, kind % 3, kind % 20, 95.0f + kind * 1.25f, (kind + 5) % 20, 120.5f - kind);
    ASSERT_NE(line, nullptr);
    if (kind == kKindText) {
      std::strcpy(line->text, "支撑位 A");
      line->fontHeight = -20;
      line->fontStyle = kFontItalic | kFontUnderline;
      std::strcpy(line->fontFace, "SimSun");
    }
  }
  EXPECT_EQ(made, 26);
  host->lines[3]->state = kLineBeingEdited;   // picked up: saved as it stands
  const std::vector<std::string> saved = Figures(*host);
  ASSERT_TRUE(SaveDrawnLines(*host));
  EXPECT_EQ(ReadLineFile().size(), 8 + 26 * kLineRecordSize);

  ChartLineHost* other = MakeHost(0, 0, kCycleDay);
  EXPECT_EQ(LoadDrawnLines(*other), 26);
  std::vector<std::string> expected = saved;
  EXPECT_EQ(Figures(*other), expected);
  EXPECT_EQ(other->lineUnderConstruction, 26);
  for (int i = 0; i < other->lineCount; ++i) {
    SCOPED_TRACE(i);
    const TLine& line = *other->lines[i];
    EXPECT_EQ(line.state, kLinePlaced);
    for (int a = 0; a < line.anchorCount; ++a) EXPECT_EQ(line.anchors[a].state, kPointSet);
    if (line.kind == kKindStraightLine || line.kind == kKindSegment) {
      ASSERT_GT(line.derivedCount, 2);
      EXPECT_EQ(line.derived[2].x, -1);
      EXPECT_EQ(line.derived[2].y, -1);
    }
    if (line.kind == kKindText) {
      EXPECT_GT(line.textSize.cx, 0);
      EXPECT_GT(line.textSize.cy, 0);
    } else {
      // Font fields of other kinds keep their defaults.
      EXPECT_EQ(line.fontHeight, kDefaultLineFontHeight);
      EXPECT_STREQ(line.fontFace, "Tahoma");
    }
  }
  // Saved again unchanged, the file is the same bytes.
  const std::string first = ReadLineFile();
  ASSERT_TRUE(SaveDrawnLines(*other));
  EXPECT_EQ(ReadLineFile(), first);
}

TEST_F(LineFiles, OnlyPlacedAndEditedFiguresAreSavedEachFromAClearedRecord) {
  int oneAnchorKind = 0;
  for (int kind = 1; kind <= 29 && !oneAnchorKind; ++kind) {
    std::unique_ptr<TLine> probe(CreateDrawLine(kind));
    if (probe && probe->anchorCount == 1) oneAnchorKind = kind;
  }
  ASSERT_NE(oneAnchorKind, 0);
  AddFigure(*host, kKindSegment, 0, 1, 101.0f, 4, 104.0f);
  AddFigure(*host, kKindGolden, 0, 2, 102.0f, 6, 96.0f, kLineBeingPlaced);   // its second anchor unset
  AddFigure(*host, oneAnchorKind, 0, 3, 103.0f);
  ASSERT_TRUE(SaveDrawnLines(*host));
  const std::string file = ReadLineFile();
  ASSERT_EQ(file.size(), 8 + 2 * kLineRecordSize);
  EXPECT_EQ(file.substr(4, 4), std::string("\x02\0\0\0", 4));
  // The one-anchor record does not carry the segment's second anchor.
  const std::string second = file.substr(8 + kLineRecordSize, kLineRecordSize);
  EXPECT_EQ(second.substr(42, 4), std::string(4, '\0'));
  EXPECT_EQ(second.substr(52, 4), std::string(4, '\0'));
  ChartLineHost* other = MakeHost(0, 0, kCycleDay);
  EXPECT_EQ(LoadDrawnLines(*other), 2);
}

TEST_F(LineFiles, SavingReplacesOnlyThisChartsRecordsAndAppendsThem) {
  HandRecord al;
  al.code = "AL01";
  HandRecord mine;
  mine.prices[0] = 1.0f;
  HandRecord sh;
  sh.market = "SH";
  sh.code = "600000";
  HandRecord fiveMinutes;
  fiveMinutes.period = kCycle5Min;
  const std::string others[] = {RecordBytes(al), RecordBytes(sh), RecordBytes(fiveMinutes)};
  WriteLineFile(LineFile({others[0], RecordBytes(mine), others[1], RecordBytes(mine), others[2]}));

  AddFigure(*host, kKindRectangle, 1, 2, 300.0f, 8, 700.0f);
  ASSERT_TRUE(SaveDrawnLines(*host));
  std::string file = ReadLineFile();
  ASSERT_EQ(file.size(), 8 + 4 * kLineRecordSize);
  EXPECT_EQ(file.substr(8, 3 * kLineRecordSize), others[0] + others[1] + others[2]);
  ChartLineHost* again = MakeHost(0, 0, kCycleDay);
  LoadDrawnLines(*again);
  EXPECT_EQ(Figures(*again), Figures(*host));

  // A chart without figures removes its records and writes nothing new.
  DeleteAllDrawnLines(*host);
  ASSERT_TRUE(SaveDrawnLines(*host));
  EXPECT_EQ(ReadLineFile(), LineFile({others[0], others[1], others[2]}));
}

TEST_F(LineFiles, NothingToSaveMakesNoFile) {
  EXPECT_TRUE(SaveDrawnLines(*host));
  EXPECT_TRUE(PurgeDrawnLines(*host));
  AddFigure(*host, kKindSegment, 0, 1, 100.0f, 2, 101.0f, kLineBeingPlaced);
  EXPECT_TRUE(SaveDrawnLines(*host));
  EXPECT_FALSE(std::filesystem::exists(LineFilePath()));
}

TEST_F(LineFiles, RecordsAreKeyedByInstrumentPeriodAndPaneName) {
  HandRecord lowerCase;   // codes and pane names compare without regard to case
  lowerCase.market = "shf";
  lowerCase.code = "cu01";
  lowerCase.pane = "vol";
  lowerCase.prices[0] = 301.0f;
  HandRecord goneIndicator;
  goneIndicator.pane = "KDJ";
  HandRecord fifteen;
  fifteen.period = kCycle15Min;
  HandRecord five;
  five.period = kCycle5Min;
  five.prices[0] = 105.0f;
  HandRecord otherMarket;
  otherMarket.market = "SH";
  WriteLineFile(LineFile({RecordBytes(lowerCase), RecordBytes(goneIndicator), RecordBytes(fifteen),
                          RecordBytes(five), RecordBytes(otherMarket)}));

  EXPECT_EQ(LoadDrawnLines(*host), 1);
  ASSERT_EQ(host->lineCount, 1);
  EXPECT_EQ(host->lines[0]->context.pane, 1);
  EXPECT_EQ(host->lines[0]->anchors[0].price, 301.0f);

  ChartLineHost* fiveMinute = MakeHost(0, 0, kCycle5Min);
  EXPECT_EQ(LoadDrawnLines(*fiveMinute), 1);
  EXPECT_EQ(fiveMinute->lines[0]->anchors[0].price, 105.0f);

  // The figure whose pane indicator is gone is dropped by this chart's next save; the others stay.
  ASSERT_TRUE(SaveDrawnLines(*host));
  const std::string file = ReadLineFile();
  EXPECT_EQ(file.size(), 8 + 4 * kLineRecordSize);
  EXPECT_EQ(file.find("KDJ"), std::string::npos);
}

TEST_F(LineFiles, OneAnchorFigureLoadsFromTheFirstTimeAndPriceOnly) {
  int oneAnchorKind = 0;
  for (int kind = 1; kind <= 29 && !oneAnchorKind; ++kind) {
    std::unique_ptr<TLine> probe(CreateDrawLine(kind));
    if (probe && probe->anchorCount == 1) oneAnchorKind = kind;
  }
  ASSERT_NE(oneAnchorKind, 0);
  HandRecord fields;
  fields.kind = static_cast<std::uint16_t>(oneAnchorKind);
  fields.prices[1] = std::numeric_limits<float>::quiet_NaN();   // left over: carries no meaning
  fields.times[1] = 0xFFFFFFFFu;
  WriteLineFile(LineFile({RecordBytes(fields)}));
  ASSERT_EQ(LoadDrawnLines(*host), 1);
  EXPECT_EQ(host->lines[0]->anchors[0].time, fields.times[0]);
  EXPECT_EQ(host->lines[0]->anchors[0].price, fields.prices[0]);
}

// Damaged files: what is sound loads, nothing else of the file is lost, the next save is clean.
TEST_F(LineFiles, DamagedFilesLoadWhatIsSound) {
  HandRecord sound;
  HandRecord big;
  big.prices[0] = 1e30f;
  HandRecord nan;
  nan.prices[1] = std::numeric_limits<float>::quiet_NaN();
  HandRecord infinite;
  infinite.prices[0] = -std::numeric_limits<float>::infinity();
  HandRecord unknownKind;
  unknownKind.kind = 18;
  HandRecord hugeKind;
  hugeKind.kind = 0xFFFF;
  HandRecord longText;
  longText.kind = kKindText;
  const std::string filled(300, 'x');
  longText.text = filled.c_str();
  longText.face = filled.c_str();
  HandRecord unterminatedCode;   // "CU01" followed by garbage up to the field's end
  unterminatedCode.code = "CU01XYZ";
  HandRecord al;
  al.code = "AL01";
  const std::string alRecord = RecordBytes(al);
  auto withCount = [](std::uint32_t count, const std::vector<std::string>& records) {
    return FileBytes("PSL6", count, records);
  };

  struct Case {
    const char* name;
    std::string file;
    int loaded;
    std::uint32_t keptForOthers;   // other instruments' records a save of CU01 must keep
  };
  const Case cases[] = {
      {"empty file", "", 0, 0},
      {"header cut short", "PSL6\x02", 0, 0},
      {"count beyond the file", withCount(10, {RecordBytes(sound), alRecord}), 1, 1},
      {"huge count", withCount(0xFFFFFFFFu, {RecordBytes(sound), alRecord, RecordBytes(sound)}), 2, 1},
      {"last record cut", withCount(3, {alRecord, RecordBytes(sound), RecordBytes(sound).substr(0, 100)}), 1, 1},
      {"non-finite prices", LineFile({RecordBytes(nan), RecordBytes(infinite), RecordBytes(big), alRecord}), 1, 1},
      {"unknown kinds", LineFile({RecordBytes(unknownKind), alRecord, RecordBytes(hugeKind), RecordBytes(sound)}), 1, 1},
      // The code read within its field is "CU01XY": another instrument's record, kept.
      {"unterminated fields", LineFile({RecordBytes(longText), RecordBytes(unterminatedCode), alRecord}), 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteLineFile(c.file);
    ChartLineHost* cu = MakeHost(0, 0, kCycleDay);
    EXPECT_EQ(LoadDrawnLines(*cu), c.loaded);
    const std::vector<std::string> loaded = Figures(*cu);
    for (int i = 0; i < cu->lineCount; ++i) {
      EXPECT_TRUE(std::isfinite(cu->lines[i]->anchors[0].price));
      EXPECT_LT(std::strlen(cu->lines[i]->text), std::size_t{kLineTextSize});
      EXPECT_LT(std::strlen(cu->lines[i]->fontFace), std::size_t{kLineFaceSize});
    }
    if (c.loaded > 0 && cu->lines[0]->kind == kKindText) {
      EXPECT_EQ(std::string(cu->lines[0]->text), std::string(255, 'x'));
      EXPECT_EQ(std::string(cu->lines[0]->fontFace), std::string(31, 'x'));
    }

    // Another chart's save loses none of CU01's sound records and writes a clean file.
    ChartLineHost* other = MakeHost(1, 0, kCycleDay);
    AddFigure(*other, kKindSegment, 0, 1, 100.0f, 3, 102.0f);
    ASSERT_TRUE(SaveDrawnLines(*other));
    std::string file = ReadLineFile();
    ASSERT_GE(file.size(), 8u);
    std::uint32_t count = 0;
    std::memcpy(&count, file.data() + 4, 4);
    EXPECT_EQ(file.substr(0, 4), "PSL6");
    EXPECT_EQ(file.size(), 8 + count * kLineRecordSize);
    ChartLineHost* reloaded = MakeHost(0, 0, kCycleDay);
    LoadDrawnLines(*reloaded);
    EXPECT_EQ(Figures(*reloaded), loaded);

    // CU01's own save keeps only its sound figures, and every other chart's records.
    ASSERT_TRUE(SaveDrawnLines(*reloaded));
    file = ReadLineFile();
    std::memcpy(&count, file.data() + 4, 4);
    EXPECT_EQ(file.size(), 8 + count * kLineRecordSize);
    EXPECT_EQ(count, c.keptForOthers + 1 + static_cast<std::uint32_t>(c.loaded));
    std::filesystem::remove(LineFilePath());
  }
}

TEST_F(LineFiles, AChartLoadsAtMost128FiguresAndLeavesTheRestToItsOwnSave) {
  std::vector<std::string> records;
  for (int i = 0; i < 130; ++i) {
    HandRecord fields;
    fields.prices[0] = 90.0f + i;
    records.push_back(RecordBytes(fields));
  }
  HandRecord al;
  al.code = "AL01";
  records.insert(records.begin() + 64, RecordBytes(al));
  const std::string file = LineFile(records);
  WriteLineFile(file);

  EXPECT_EQ(LoadDrawnLines(*host), kMaxDrawnLines);
  EXPECT_EQ(host->lineCount, kMaxDrawnLines);
  EXPECT_EQ(host->lineUnderConstruction, kMaxDrawnLines);
  EXPECT_EQ(host->lines[127]->anchors[0].price, 90.0f + 127);
  EXPECT_EQ(StartDrawnLine(*host, kKindSegment, 0), nullptr);   // a 129th figure is never made

  // Another chart of the instrument's market saving leaves all 130 records as they were.
  ChartLineHost* alChart = MakeHost(0, 1, kCycleDay);
  ASSERT_EQ(LoadDrawnLines(*alChart), 1);
  ASSERT_TRUE(SaveDrawnLines(*alChart));
  std::string after = ReadLineFile();
  records.erase(records.begin() + 64);
  std::string cuRecords;
  for (const std::string& record : records) cuRecords += record;
  EXPECT_EQ(after.substr(8, 130 * kLineRecordSize), cuRecords);

  // The chart's own save writes what it holds.
  ASSERT_TRUE(SaveDrawnLines(*host));
  after = ReadLineFile();
  EXPECT_EQ(after.size(), 8 + 129 * kLineRecordSize);
}

TEST_F(LineFiles, AWrongMagicIsKeptAsideLoggedOnceAndStartsAnEmptyFile) {
  struct Case {
    const char* name;
    bool refLines;
  };
  for (const Case c : {Case{"linerec.dat", false}, Case{"RefLine.dat", true}}) {
    SCOPED_TRACE(c.name);
    const auto path = c.refLines ? RefFilePath() : LineFilePath();
    const std::string damaged = std::string("PSX9") + std::string(40, '\x07');
    testsupport::WriteBytes(path.string() + ".bad", "an older damaged file");
    testsupport::WriteBytes(path, damaged);
    std::vector<std::string> logged;
    zuvo::chart::ScopedLineFileLog log([&](std::string_view line) { logged.emplace_back(line); });

    if (c.refLines) {
      EXPECT_EQ(LoadRefLines(*host), 0);
    } else {
      EXPECT_EQ(LoadDrawnLines(*host), 0);
    }
    EXPECT_EQ(testsupport::ReadBytes(path.string() + ".bad"), damaged);
    EXPECT_EQ(testsupport::ReadBytes(path), std::string(c.refLines ? "PSR1" : "PSL6") + std::string(4, '\0'));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(c.name), std::string::npos);

    // The empty file reads quietly; a save writes into it.
    if (c.refLines) {
      EXPECT_EQ(LoadRefLines(*host), 0);
      indicators[0]->AddRefLine(50.0, 1);
      EXPECT_TRUE(SaveRefLines(*host));
      EXPECT_EQ(ReadRefFile().size(), 8 + kRefLineRecordSize);
    } else {
      EXPECT_EQ(LoadDrawnLines(*host), 0);
      AddFigure(*host, kKindSegment, 0, 1, 100.0f, 2, 101.0f);
      EXPECT_TRUE(SaveDrawnLines(*host));
      EXPECT_EQ(ReadLineFile().size(), 8 + kLineRecordSize);
    }
    EXPECT_EQ(logged.size(), 1u);
  }
}

TEST_F(LineFiles, ASaveThatMeetsAWrongMagicKeepsTheFileAsideAndWritesItsFigures) {
  const std::string damaged = "garbage that is no line file";
  WriteLineFile(damaged);
  zuvo::chart::ScopedLineFileLog log([](std::string_view) {});
  AddFigure(*host, kKindSegment, 0, 1, 100.0f, 2, 101.0f);
  ASSERT_TRUE(SaveDrawnLines(*host));
  EXPECT_EQ(testsupport::ReadBytes(LineFilePath().string() + ".bad"), damaged);
  EXPECT_EQ(ReadLineFile().size(), 8 + kLineRecordSize);
}

TEST_F(LineFiles, ASaveFailingAtAnyStepLeavesTheOldFile) {
  HandRecord al;
  al.code = "AL01";
  WriteLineFile(LineFile({RecordBytes(al), RecordBytes(HandRecord{})}));
  indicators[0]->AddRefLine(10.0, 1);
  ASSERT_TRUE(SaveRefLines(*host));
  const std::string lines = ReadLineFile();
  const std::string refs = ReadRefFile();
  AddFigure(*host, kKindFan, 0, 1, 100.0f, 9, 120.0f);
  indicators[0]->AddRefLine(20.0, 2);
  for (files::FileCall step : {files::FileCall::kCreate, files::FileCall::kWrite, files::FileCall::kSync,
                               files::FileCall::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    {
      files::ScopedFileFault fault(step);
      EXPECT_FALSE(SaveDrawnLines(*host));
      EXPECT_EQ(fault.Failures(), 1);
    }
    EXPECT_EQ(ReadLineFile(), lines);
    {
      files::ScopedFileFault fault(step);
      EXPECT_FALSE(PurgeDrawnLines(*host));
    }
    EXPECT_EQ(ReadLineFile(), lines);
    {
      files::ScopedFileFault fault(step);
      EXPECT_FALSE(SaveRefLines(*host));
    }
    EXPECT_EQ(ReadRefFile(), refs);
  }
  // Nothing was left behind beside the files.
  for (const auto& entry : std::filesystem::directory_iterator(install.user())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "linerec.dat" || name == "RefLine.dat") << name;
  }
}

TEST_F(LineFiles, ASaveThatCannotHoldTheFileInMemoryChangesNothing) {
  std::vector<std::string> records(40, RecordBytes(HandRecord{}));
  WriteLineFile(LineFile(records));
  const std::string before = ReadLineFile();
  AddFigure(*host, kKindSegment, 0, 1, 100.0f, 2, 101.0f);
  {
    ScopedGuardedAllocLimit limit(4096);
    EXPECT_FALSE(SaveDrawnLines(*host));
    EXPECT_FALSE(PurgeDrawnLines(*host));
  }
  EXPECT_EQ(ReadLineFile(), before);
}

TEST_F(LineFiles, AnInstrumentUnknownToTheMarketsTouchesNoFile) {
  HandRecord fields;
  WriteLineFile(LineFile({RecordBytes(fields)}));
  const std::string before = ReadLineFile();
  ChartLineHost* stray = MakeHost(0, 7, kCycleDay);
  AddFigure(*stray, kKindSegment, 0, 1, 100.0f, 2, 101.0f);
  EXPECT_FALSE(SaveDrawnLines(*stray));
  EXPECT_FALSE(PurgeDrawnLines(*stray));
  EXPECT_EQ(LoadDrawnLines(*stray), 0);
  EXPECT_EQ(stray->lineCount, 0);
  EXPECT_EQ(ReadLineFile(), before);
}

// ---- Reference lines -------------------------------------------------------------------------

class RefLineFiles : public LineFilesFixture {
 protected:
  std::vector<std::string> Lines(const CZvIndex& index) {
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < index.refLineCount; ++i) {
      lines.push_back(std::to_string(index.refLines[i].value) + "/" + std::to_string(index.refLines[i].decimals));
    }
    return lines;
  }
};

TEST_F(RefLineFiles, LinesComeBackAsSavedAndEachInstrumentHasOneRecord) {
  CZvIndex& main = *indicators[0];
  main.AddRefLine(20.0, 0);
  main.AddRefLine(80.5, 1);
  main.AddRefLine(0.125, 3);
  main.AddRefLine(7.0, -4);    // decimals kept within 0..10
  main.AddRefLine(9.0, 99);
  ASSERT_TRUE(SaveRefLines(*host));
  ASSERT_TRUE(SaveRefLines(*host));
  const std::string file = ReadRefFile();
  ASSERT_EQ(file.size(), 8 + kRefLineRecordSize);
  EXPECT_EQ(file.substr(8 + 16, 5), std::string("\x00\x01\x03\x00\x0A", 5));
  EXPECT_EQ(file.substr(8 + 32 + 5 * 8, 8), std::string(8, '\xFF'));

  main.AddRefLine(55.0, 2);   // emptied by the load
  EXPECT_EQ(LoadRefLines(*host), 5);
  EXPECT_EQ(Lines(main), (std::vector<std::string>{"20.000000/0", "80.500000/1", "0.125000/3", "7.000000/0",
                                                   "9.000000/10"}));

  // An indicator without lines removes the record and writes none.
  main.refLineCount = 0;
  ASSERT_TRUE(SaveRefLines(*host));
  EXPECT_EQ(ReadRefFile(), RefLineFile({}));
}

TEST_F(RefLineFiles, SixteenValuesHaveNoTerminator) {
  std::vector<double> values;
  for (int i = 0; i < 16; ++i) values.push_back(10.0 * (i + 1));
  WriteRefFile(RefLineFile({RefRecordBytes("SHF", "CU01", values)}));
  EXPECT_EQ(LoadRefLines(*host), 16);
  ASSERT_TRUE(SaveRefLines(*host));
  const std::string file = ReadRefFile();
  ASSERT_EQ(file.size(), 8 + kRefLineRecordSize);
  double last = 0;
  std::memcpy(&last, file.data() + 8 + 32 + 15 * 8, 8);
  EXPECT_EQ(last, 160.0);
}

TEST_F(RefLineFiles, DamagedRecordsLoadWhatIsSound) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"count beyond the file", FileBytes("PSR1", 9, {RefRecordBytes("SHF", "CU01", {1.0})}), {"1.000000/2"}},
      {"last record cut",
       FileBytes("PSR1", 2, {RefRecordBytes("SHF", "CU01", {1.0}), RefRecordBytes("SHF", "CU01", {2.0}).substr(0, 60)}),
       {"1.000000/2"}},
      {"the later of two records counts",
       RefLineFile({RefRecordBytes("SHF", "CU01", {1.0}), RefRecordBytes("SHF", "AL01", {5.0}),
                    RefRecordBytes("shf", "cu01", {2.0, 3.0})}),
       {"2.000000/2", "3.000000/2"}},
      {"infinite values skipped, NaN ends", RefLineFile({RefRecordBytes("SHF", "CU01", {inf, 4.0, -inf, 6.0})}),
       {"4.000000/2", "6.000000/2"}},
      {"decimals beyond 10", RefLineFile({RefRecordBytes("SHF", "CU01", {4.0}, {200})}), {"4.000000/10"}},
      {"unterminated code", RefLineFile({RefRecordBytes("SHFSHFSHF", "CU01XYZ", {4.0})}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRefFile(c.file);
    LoadRefLines(*host);
    EXPECT_EQ(Lines(*indicators[0]), c.lines);
    // The next save leaves one clean record of the instrument and keeps every other one.
    ASSERT_TRUE(SaveRefLines(*host));
    const std::string file = ReadRefFile();
    if (c.lines.empty() && c.file.empty()) continue;
    std::uint32_t count = 0;
    std::memcpy(&count, file.data() + 4, 4);
    EXPECT_EQ(file.size(), 8 + count * kRefLineRecordSize);
    const bool hasAl = c.file.find("AL01") != std::string::npos;
    EXPECT_EQ(file.find("AL01") != std::string::npos, hasAl);
    EXPECT_EQ(count, (c.lines.empty() ? 0u : 1u) + (hasAl ? 1u : 0u) +
                         (c.file.find("SHFSHFSHF") != std::string::npos ? 1u : 0u));
    std::filesystem::remove(RefFilePath());
  }
}

TEST_F(RefLineFiles, PurgeRemovesEveryRecordOfTheInstrument) {
  WriteRefFile(RefLineFile({RefRecordBytes("SHF", "CU01", {1.0}), RefRecordBytes("SHF", "AL01", {5.0}),
                            RefRecordBytes("SHF", "CU01", {2.0})}));
  ASSERT_TRUE(PurgeRefLines(*host));
  EXPECT_EQ(ReadRefFile(), RefLineFile({RefRecordBytes("SHF", "AL01", {5.0})}));
}

TEST_F(RefLineFiles, AChartWithoutAMainPaneIndicatorLeavesTheFileAlone) {
  host->panes[0].firstIndicator = nullptr;
  EXPECT_TRUE(SaveRefLines(*host));
  EXPECT_EQ(LoadRefLines(*host), 0);
  EXPECT_FALSE(std::filesystem::exists(RefFilePath()));
}

}  // namespace
}  // namespace linefilestest
