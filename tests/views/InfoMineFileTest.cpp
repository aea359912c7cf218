// The one reader of the information files: index windows of whole records, bounded fields, and
// section ranges held to the text file with the emptiness rule.
#include "InfoMineFixture.h"

#include "core/CoreUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuvo::views;
using infotest::Rec;

namespace {

class InfoMineFile : public infotest::InfoFixture {};

std::vector<InfoMineRecord> Numbered(int count) {
  std::vector<InfoMineRecord> records;
  for (int i = 0; i < count; ++i) records.push_back(Rec(FormatText("T%d", i), FormatText("K%d", i), i, 2));
  return records;
}

TEST_F(InfoMineFile, PathsNameTheKindsFilesAndFailWithoutARecord) {
  std::string index, text;
  ASSERT_TRUE(InfoMinePaths(Sh(1), 2, &index, &text));
  EXPECT_EQ(index, "..\\data\\SH\\base\\6000012.idx");
  EXPECT_EQ(text, "..\\data\\SH\\base\\6000012.txt");
  EXPECT_FALSE(InfoMinePaths(Sh(77), 2, &index, &text));
  EXPECT_TRUE(index.empty());
  EXPECT_TRUE(text.empty());
}

TEST_F(InfoMineFile, IndexHeadHoldsOnlyWholeRecordsUpToSixteen) {
  struct Case {
    const char* name;
    int records;        // -1: no file
    std::size_t tail;   // bytes of a partial record after them
    std::size_t expected;
  };
  const Case cases[] = {
      {"no file", -1, 0, 0},   {"100 bytes", 0, 100, 0},          {"20 records", 20, 0, 16},
      {"3 and a tail", 3, 17, 3}, {"16 and a tail", 16, 255, 16}, {"empty file", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(FileOf(Sh(0), 1, true));
    if (c.records >= 0) WriteIndexBytes(Sh(0), 1, infotest::Bytes(Numbered(c.records)).append(c.tail, 'x'));
    const std::vector<InfoMineRecord> head = ReadInfoMineIndexHead(IndexPath(Sh(0), 1));
    ASSERT_EQ(head.size(), c.expected);
    for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(InfoMineTitle(head[i]), FormatText("T%zu", i));
  }
}

TEST_F(InfoMineFile, FullTitleAndKeyStopAtTheirFieldsWidth) {
  InfoMineRecord record = Rec(std::string(64, 'A'), std::string(80, 'K'), 0x41414141, 0x42424242);
  WriteIndex(Sh(0), 1, {record});
  const std::vector<InfoMineRecord> head = ReadInfoMineIndexHead(IndexPath(Sh(0), 1));
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(InfoMineTitle(head[0]), std::string(64, 'A'));
  EXPECT_EQ(InfoMineKey(head[0]), std::string(80, 'K'));
  EXPECT_TRUE(InfoMineHasSection(head[0]));
  EXPECT_FALSE(InfoMineHasSection(Rec("")));
}

TEST_F(InfoMineFile, WindowHoldsTheNewest128InFileOrder) {
  WriteIndexBytes(Sh(0), 2, infotest::Bytes(Numbered(300)).append(40, 'x'));
  const InfoMineWindow window = ReadInfoMineWindow(IndexPath(Sh(0), 2));
  ASSERT_EQ(window.records.size(), 128u);
  EXPECT_EQ(window.fileRecords, 300u);
  EXPECT_EQ(window.firstRecord, 172u);
  EXPECT_EQ(InfoMineTitle(window.records.front()), "T172");
  EXPECT_EQ(InfoMineTitle(window.records.back()), "T299");

  WriteIndexBytes(Sh(1), 2, infotest::Bytes(Numbered(5)).append(17, 'x'));
  const InfoMineWindow small = ReadInfoMineWindow(IndexPath(Sh(1), 2));
  EXPECT_EQ(small.records.size(), 5u);
  EXPECT_EQ(small.firstRecord, 0u);

  EXPECT_TRUE(ReadInfoMineWindow(IndexPath(Sh(2), 2)).records.empty());
}

TEST_F(InfoMineFile, WindowPositionIndexesTheSameRecordsTheDialogHolds) {
  struct Case {
    std::uint64_t fileRecords, fileRecord;
    int expected;
  };
  const Case cases[] = {{300, 299, 127}, {300, 172, 0}, {300, 171, -1}, {300, 300, -1},
                        {5, 0, 0},       {5, 4, 4},     {5, 5, -1},     {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileRecords) + "/" + std::to_string(c.fileRecord));
    EXPECT_EQ(InfoMineWindowPosition(c.fileRecords, c.fileRecord), c.expected);
  }
}

TEST_F(InfoMineFile, CharacterCountIsHalfTheLengthAndZeroForTheWholeFile) {
  EXPECT_EQ(InfoMineCharacters(Rec("a", "", 0, 1001)), 500);
  EXPECT_EQ(InfoMineCharacters(Rec("a", "", -1, 1001)), 0);
  EXPECT_EQ(InfoMineCharacters(Rec("a", "", 10, 0)), 0);
}

TEST_F(InfoMineFile, SectionRangeIsHeldToTheTextFile) {
  struct Case {
    const char* name;
    std::string file;   // "<none>": no text file
    std::int32_t offset;
    std::uint32_t length;
    bool opened;
    bool empty;
    std::string text;
  };
  const std::string ten = "ABCDEFGHIJ";
  const std::string big(5000, 'b');
  const Case cases[] = {
      {"whole file whatever the length", ten, -1, 3, true, false, ten},
      {"a range", ten, 2, 3, true, false, "CDE"},
      {"offset past the end", ten, 20, 3, true, true, ""},
      {"offset at the end", ten, 10, 3, true, true, ""},
      {"first chunk short", ten, 8, 5, true, true, ""},
      {"length 0", ten, 2, 0, true, true, ""},
      {"whole empty file", "", -1, 0, true, true, ""},
      {"first byte 0", std::string("\0BC", 3), 0, 3, true, true, ""},
      {"zero inside is text", std::string("A\0C", 3), 0, 3, true, false, std::string("A\0C", 3)},
      {"other negative offset", ten, -5, 3, true, true, ""},
      {"no text file", "<none>", 0, 3, false, true, ""},
      // The first 4096 bytes are there: what the file holds of the rest shows.
      {"length past the end", big, 0, 9000, true, false, big},
      {"huge length", ten, 0, 0xFFFFFFFFu, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(FileOf(Sh(0), 1, false));
    if (c.file != "<none>") WriteText(Sh(0), 1, c.file);
    const InfoMineSection section = ReadInfoMineSection(TextPath(Sh(0), 1), Rec("t", "k", c.offset, c.length));
    EXPECT_EQ(section.textFileOpened, c.opened);
    EXPECT_EQ(section.empty, c.empty);
    EXPECT_EQ(section.text, c.text);
    EXPECT_FALSE(section.capped);
  }
}

TEST_F(InfoMineFile, WholeFileSectionOfAHugeFileShowsItsFirstSixteenMegabytes) {
  std::string bytes(kInfoSectionCap + 1000, 'x');
  bytes[kInfoSectionCap - 1] = 'L';
  WriteText(Sh(0), 1, bytes);
  const InfoMineSection section = ReadInfoMineSection(TextPath(Sh(0), 1), Rec("t", "k", -1, 0));
  EXPECT_FALSE(section.empty);
  EXPECT_TRUE(section.capped);
  ASSERT_EQ(section.text.size(), kInfoSectionCap);
  EXPECT_EQ(section.text.back(), 'L');
}

}  // namespace
