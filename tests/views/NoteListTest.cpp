// The notes list as read from its file: whole records only, at most 3000, titles and file names
// held to their fields, and the rows' dates moved to the display zone in the record's own year.
#include "ZqNoteFixture.h"

#include "core/CoreUtil.h"
#include "views/NoteList.h"

#include <gtest/gtest.h>

namespace notestest {
namespace {

using namespace zuvo::views;

TEST(NoteListTest, TakesOnlyWholeRecordsUpToTheCap) {
  struct Case {
    std::size_t bytes;
    int cap;
    std::size_t records;
  };
  const Case cases[] = {
      {0, 3000, 0}, {107, 3000, 0}, {108, 3000, 1}, {215, 3000, 1}, {216, 3000, 2},
      {3500 * 108, 3000, 3000}, {3500 * 108 + 50, 3000, 3000}, {5 * 108, 0, 0}, {5 * 108, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, cap " << c.cap);
    std::string bytes(c.bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 108);
    const std::vector<NoteRecord> records = NoteRecordsOf(bytes, c.cap);
    ASSERT_EQ(records.size(), c.records);
    for (std::size_t i = 0; i < records.size(); ++i)
      ASSERT_EQ(std::memcmp(&records[i], bytes.data() + i * 108, 108), 0) << "record " << i;
  }
}

TEST(NoteListTest, PathsOfTheFiveListsOnly) {
  EXPECT_EQ(NotesListPath(0), "..\\data\\notes\\notes0.ls2");
  EXPECT_EQ(NotesListPath(4), "..\\data\\notes\\notes4.ls2");
  EXPECT_EQ(NotesListPath(5), "");
  EXPECT_EQ(NotesListPath(-1), "");
}

TEST(NoteListTest, AFileNameIsUsedOnlyWhenItIsAPlainTerminatedName) {
  struct Case {
    std::string name;   // copied into the 16-byte field, without a terminator when it fills it
    bool plain;
  };
  const Case cases[] = {
      {"n123.txt", true},
      {std::string(15, 'a'), true},
      {"公告一.txt", true},
      {std::string(16, 'a'), false},   // no terminator within the field
      {"..\\x", false},
      {"a\\b", false},
      {"C:x", false},
      {"a/b", false},
      {"..", false},
      {"", false},
      {"x*.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NoteRecord note = Note("t", c.name);
    EXPECT_EQ(NoteFileName(note), c.plain ? c.name : "");
    EXPECT_EQ(NoteTextPath(note), c.plain ? "..\\data\\notes\\" + c.name : "");
  }
}

TEST(NoteListTest, TitlesAreHeldToTheirEightyBytesOnACharacterBoundary) {
  // Full field, no terminator: the 80 bytes and no more (the file name follows in memory).
  NoteRecord full = Note(std::string(80, 'A'), "abcdef");
  EXPECT_EQ(NoteTitle(full), std::string(80, 'A'));
  // A double-byte character cut by the field's end is not shown half.
  NoteRecord cut = Note(std::string(79, 'B') + "\xB0", "x.txt");
  EXPECT_EQ(NoteTitle(cut), std::string(79, 'B'));
  EXPECT_EQ(NoteTitle(Note("上证公告", "x")), "上证公告");
}

TEST(NoteListTest, RowsAreNewestFirstWithTheShiftedDateAndTheTitle) {
  const std::vector<NoteRecord> records = {
      Note("旧公告", "a.txt", Stamp(24, 2, 5, 9, 7)),
      Note("新公告", "b.txt", Stamp(24, 12, 25, 23, 30)),
  };
  EXPECT_EQ(NoteRows(records, 1), (std::vector<std::string>{"  12/26  0:30 新公告", "   2/05 10:07 旧公告"}));
  EXPECT_EQ(NoteRow(records[0], 0), "   2/05  9:07 旧公告");
}

class NoteListFileTest : public NotesFixture {};

TEST_F(NoteListFileTest, ReadsTheFirstThreeThousandWholeRecordsOfTheFile) {
  std::vector<NoteRecord> records;
  for (int i = 0; i < 3500; ++i) records.push_back(Note(FormatText("t%d", i), FormatText("n%d", i)));
  WriteList(2, records, std::string(50, 'x'));
  const std::vector<NoteRecord> read = ReadNoteList(NotesListPath(2));
  ASSERT_EQ(read.size(), 3000u);
  EXPECT_EQ(NoteTitle(read.front()), "t0");
  EXPECT_EQ(NoteTitle(read.back()), "t2999");

  WriteList(0, {records[0], records[1]}, std::string(107, 'x'));
  EXPECT_EQ(ReadNoteList(NotesListPath(0)).size(), 2u) << "a partial tail is a write in progress";
  EXPECT_TRUE(ReadNoteList(NotesListPath(4)).empty()) << "a missing file is an empty list";
  EXPECT_TRUE(ReadNoteList("").empty());
}

}  // namespace
}  // namespace notestest
