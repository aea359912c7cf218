#include "ReportFixture.h"

#include "views/ColumnSchemes.h"

#include <gtest/gtest.h>

using namespace zuvo::views;
using testsupport::CrlfLines;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
using viewstest::ReportFixture;

namespace {

class ColumnSchemes : public ReportFixture {
 protected:
  void WriteScheme1(const std::string& body) {
    WriteBytes(install.user() / "SETTING.INI", "[TableDef1]\r\n" + body);
    zuvo::platform::profile::ClearCache();
  }
  std::string Read(const char* key) {
    char buffer[512] = {};
    GetPrivateProfileStringA("TableDef1", key, "(none)", buffer, sizeof buffer, "..\\user\\SETTING.INI");
    return buffer;
  }
  static std::vector<int> Ids(int s) {
    const ColumnSchemeTable& t = TableDefs();
    return std::vector<int>(t.Id[s], t.Id[s] + std::max(0, t.Count[s]));
  }
  static std::vector<int> Widths(int s) {
    const ColumnSchemeTable& t = TableDefs();
    return std::vector<int>(t.ColWidth[s], t.ColWidth[s] + std::max(0, t.Count[s]));
  }
};

std::string CommaList(int count, int (*value)(int)) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += std::to_string(value(i));
  }
  return text;
}

TEST_F(ColumnSchemes, LoadClampsAndSavesBackClamped) {
  struct Case {
    const char* name;
    std::string section;
    int count;
    int fixed;
    std::vector<int> ids;
    std::vector<int> widths;
    const char* savedIds;
  };
  const std::string sixtyFour = CommaList(64, [](int i) { return i % 39; });
  const std::string sixtyFourEights = CommaList(64, [](int) { return 8; });
  std::vector<int> sixtyFourIds;
  for (int i = 0; i < 64; ++i) sixtyFourIds.push_back(i % 39);
  const Case cases[] = {
      {"no section", "", 16, 0, {0, 9, 1, 3, 6, 10, 11, 7, 24, 8, 4, 5, 12, 13, 21, 2}, std::vector<int>(16, 8),
       "0,9,1,3,6,10,11,7,24,8,4,5,12,13,21,2"},
      {"count 5 of a longer list", "Count=5\r\nId=1,2,3,4,5,6,7\r\nColWidth=3,4,5,6,7,8,9\r\n", 5, 0, {1, 2, 3, 4, 5},
       {3, 4, 5, 6, 7}, "1,2,3,4,5"},
      {"64 values", "Count=64\r\nId=" + sixtyFour + "\r\nColWidth=" + sixtyFourEights + "\r\n", 64, 0,
       sixtyFourIds, std::vector<int>(64, 8), nullptr},
      {"count above 64", "Count=99\r\nId=1\r\nColWidth=8\r\n", 64, 0, {}, {}, nullptr},
      {"short id list", "Count=3\r\nId=6\r\nColWidth=8,8,8\r\n", 3, 0, {6, -1, -1}, {8, 8, 8}, "6,-1,-1"},
      {"odd ids kept for a blank column", "Count=3\r\nId=-1,39,255\r\nColWidth=8,8,8\r\n", 3, 0, {-1, 39, 255},
       {8, 8, 8}, "-1,39,255"},
      {"fixed count not below the count", "Count=3\r\nFixedCol=3\r\nId=0,1,2\r\nColWidth=8,8,8\r\n", 3, 2, {0, 1, 2},
       {8, 8, 8}, nullptr},
      {"fixed count above five", "Count=10\r\nFixedCol=9\r\nId=0,1,2\r\nColWidth=8\r\n", 10, 5, {}, {}, nullptr},
      {"widths outside 1..20 and not a number", "Count=3\r\nId=0,1,2\r\nColWidth=0,x,99\r\n", 3, 0, {0, 1, 2},
       {1, 1, 20}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteScheme1(c.section);
    ResetTableDefsForTest();
    LoadTableDefs(nullptr);
    const ColumnSchemeTable& t = TableDefs();
    EXPECT_EQ(t.Count[0], c.count);
    EXPECT_EQ(t.FixedCol[0], c.fixed);
    EXPECT_EQ(t.SortCol[0], 0);
    if (!c.ids.empty()) {
      EXPECT_EQ(Ids(0), c.ids);
    }
    if (!c.widths.empty()) {
      EXPECT_EQ(Widths(0), c.widths);
    }
    zuvo::views::SaveTableDefs();
    zuvo::platform::profile::ClearCache();
    EXPECT_EQ(Read("Count"), std::to_string(c.count));
    EXPECT_EQ(Read("FixedCol"), std::to_string(c.fixed));
    if (c.savedIds != nullptr) {
      EXPECT_EQ(Read("Id"), c.savedIds);
    }
    if (c.count == 64 && !c.ids.empty()) {   // read and written back unchanged
      EXPECT_EQ(Read("Id"), sixtyFour);
    }
    // What was read back clamped reads the same again.
    const std::vector<int> ids = Ids(0), widths = Widths(0);
    ResetTableDefsForTest();
    LoadTableDefs(nullptr);
    EXPECT_EQ(Ids(0), ids);
    EXPECT_EQ(Widths(0), widths);
  }
}

TEST_F(ColumnSchemes, ACountOfZeroTakesTheViewsColumnsClamped) {
  WriteScheme1("Count=0\r\n");
  MVCDATA_12 data;
  data.columnCount = 500;   // a damaged page file: only 64 ids exist
  for (int i = 0; i < kMaxColumns; ++i) data.columnIds[i] = static_cast<std::uint8_t>(i % 39);
  data.fixedColumns = 70;
  LoadTableDefs(&data);
  const ColumnSchemeTable& t = TableDefs();
  EXPECT_EQ(t.Count[0], 64);
  EXPECT_EQ(t.FixedCol[0], 5);
  EXPECT_EQ(t.Id[0][63], 63 % 39);
  EXPECT_EQ(t.ColWidth[0][63], 8);

  // A view without columns gives the default scheme, not an empty one.
  WriteScheme1("Count=-4\r\n");
  ResetTableDefsForTest();
  MVCDATA_12 none;
  none.columnCount = 0;
  LoadTableDefs(&none);
  EXPECT_EQ(TableDefs().Count[0], 16);
}

TEST_F(ColumnSchemes, LoadsOncePerProcessAndSavesNothingUnloaded) {
  zuvo::views::SaveTableDefs();
  EXPECT_FALSE(std::filesystem::exists(install.user() / "SETTING.INI"));
  WriteScheme1("Count=2\r\nId=0,1\r\nColWidth=8,8\r\n");
  LoadTableDefs(nullptr);
  WriteScheme1("Count=3\r\nId=0,1,2\r\nColWidth=8,8,8\r\n");
  LoadTableDefs(nullptr);
  EXPECT_EQ(TableDefs().Count[0], 2);
}

TEST_F(ColumnSchemes, SchemeFollowsBlockKindThenMarketKind) {
  struct Case {
    int marketKind;
    const BlockRecord* block;
    int scheme;
  };
  const Case cases[] = {{1, marketBlock, 1}, {2, marketBlock, 0}, {3, marketBlock, 2}, {4, marketBlock, 3},
                        {6, marketBlock, 4}, {7, marketBlock, 5}, {9, marketBlock, 6}, {2, preset, 6},
                        {2, user, 6},        {1, nullptr, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marketKind);
    sh->record.kind = static_cast<std::uint8_t>(c.marketKind);
    if (c.block == preset || c.block == user) shf->record.kind = static_cast<std::uint8_t>(c.marketKind);
    EXPECT_EQ(SchemeForBlock(c.block), c.scheme);
  }
}

TEST_F(ColumnSchemes, TitlesVaryByBlockAndScheme) {
  EXPECT_STREQ(BlockHeaderTitle(2, futuresBlock), "昨结算");
  EXPECT_STREQ(BlockHeaderTitle(8, futuresBlock), "持仓量");
  EXPECT_STREQ(BlockHeaderTitle(8, marketBlock), "成交金额");
  EXPECT_STREQ(BlockHeaderTitle(2, user), "昨收/昨结");
  EXPECT_STREQ(BlockHeaderTitle(8, preset), "额/仓");
  EXPECT_STREQ(SchemeHeaderTitle(8, 5), "持仓量");
  EXPECT_STREQ(SchemeHeaderTitle(2, 5), "昨收");
  EXPECT_STREQ(SchemeHeaderTitle(-1, 1), "");
  EXPECT_STREQ(SchemeHeaderTitle(39, 1), "");
  EXPECT_STREQ(EditorTitle(0), "次序");
  EXPECT_STREQ(EditorTitle(255), "");
}

TEST_F(ColumnSchemes, PixelWidthIsTheWiderOfDataAndTitle) {
  ColumnMetrics m;
  m.headerWidth = 12;
  m.digitWidth = 7;
  m.nameWidth = 14;
  m.headerHeight = 15;
  m.digitHeight = 13;
  m.nameHeight = 16;
  struct Case {
    int scheme, id, width, pixels;
  };
  const Case cases[] = {
      {1, 6, 8, 8 * 7 + 6},           // 最新: 4 bytes -> 3 header characters = 36 < 56
      {1, 1, 9, 5 * 14 + 6},          // 名称: (9 + 1) / 2 name characters
      {1, 6, 1, 3 * 12 + 6},          // narrow data: the title decides
      {0, 8, 1, 4 * 12 + 6},          // 持仓量 in futures: 6 bytes -> 4
      {6, 2, 1, 6 * 12 + 6},          // 昨收/昨结: 9 bytes -> 6
      {1, 255, 1, 1 * 12 + 6},        // a blank title still measures (0 + 3) / 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ColumnPixelWidth(c.scheme, c.id, c.width, m), c.pixels);
  }
  EXPECT_EQ(SchemeRowHeight(m), 22);
}

TEST_F(ColumnSchemes, MovingAColumnChangesOneSchemeOnly) {
  LoadTableDefs(nullptr);
  const ColumnSchemeTable before = TableDefs();
  ASSERT_TRUE(MoveSchemeColumn(0, 3, 0));
  const ColumnSchemeTable& after = TableDefs();
  EXPECT_EQ((std::vector<int>(after.Id[0], after.Id[0] + 5)), (std::vector<int>{3, 0, 9, 1, 6}));
  for (int s = 1; s < kSchemeCount; ++s) EXPECT_EQ(0, std::memcmp(before.Id[s], after.Id[s], sizeof before.Id[s]));
  EXPECT_FALSE(MoveSchemeColumn(0, 16, 0));
  EXPECT_FALSE(MoveSchemeColumn(7, 0, 1));
}

TEST_F(ColumnSchemes, SavingKeepsTheNameAndOtherKeysOfTheSection) {
  WriteScheme1("name=我的\r\nCOUNT=2\r\nId=0,1\r\nColWidth=8,8\r\nExtra=1\r\n");
  LoadTableDefs(nullptr);
  TableDefs().Count[0] = 1;
  zuvo::views::SaveTableDefs();
  zuvo::platform::profile::ClearCache();
  EXPECT_EQ(ReadSchemeName(0), "我的");
  EXPECT_EQ(Read("Extra"), "1");
  EXPECT_EQ(Read("Count"), "1");
  EXPECT_EQ(Read("Id"), "0");
  const std::string file = ReadBytes(install.user() / "SETTING.INI");
  EXPECT_EQ(file.find("COUNT=2"), std::string::npos);
}

// The settings reader trims a key before it compares it: a scheme key written with blanks
// around it is the scheme's key, and a save must not leave it in front of the value it writes.
TEST_F(ColumnSchemes, AKeyWrittenWithBlanksDoesNotShadowTheSavedValue) {
  for (const char* stale : {"ColWidth =3", "ColWidth\v=3", "colwidth\t =3", "ColWidth\f=3"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(stale)));
    WriteScheme1(std::string("Count=2\r\nId=0,1\r\nColWidth=5,5\r\n") + stale + "\r\nOther =x\r\n");
    ResetTableDefsForTest();
    LoadTableDefs(nullptr);
    EXPECT_EQ(Widths(0), (std::vector<int>{5, 5}));
    TableDefs().ColWidth[0][0] = 12;
    zuvo::views::SaveTableDefs();
    zuvo::platform::profile::ClearCache();
    EXPECT_EQ(Read("ColWidth"), "12,5");
    EXPECT_EQ(Read("Other"), "x");
    ResetTableDefsForTest();
    LoadTableDefs(nullptr);
    EXPECT_EQ(Widths(0), (std::vector<int>{12, 5})) << "the user's width survives a restart";
  }
}

// A NUL byte inside a line: the save keeps the line as it stands. No part of it may open a
// section (which would take the widths just written) or change what another key reads, and its
// own key reads as before.
TEST_F(ColumnSchemes, ALineHoldingANulByteCostsNoKeyAndNoWidth) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::pair<const char*, const char*>> reads;   // key, value after the save
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"a part that opens a section", "Name=ab\0[Other]\r\nCount=2\r\nId=0,1\r\nColWidth=5,5\r\n"s,
       {{"Name", "ab"}, {"ColWidth", "7,5"}, {"Count", "2"}}},
      {"a part naming a later key", "Z=0\0Extra=2\r\nExtra=1\r\nCount=2\r\nColWidth=5,5\r\n"s,
       {{"Extra", "1"}, {"Z", "0"}, {"ColWidth", "7,5"}}},
      {"a part naming a key not there", "Y=1\0Made=2\r\nCount=2\r\n"s, {{"Made", "(none)"}, {"Y", "1"}}},
      {"a scheme key split", "Co\0lWidth=9\r\nCount=2\r\nColWidth=5,5\r\n"s, {{"ColWidth", "7,5"}}},
      {"a line that starts with it", "\0junk\r\nKeep=1\r\nCount=2\r\nColWidth=5,5\r\n"s,
       {{"Keep", "1"}, {"ColWidth", "7,5"}}},
      {"a quoted value", "Name=\"ab\0x\"\r\nCount=2\r\nColWidth=5,5\r\n"s, {{"Name", "ab"}, {"ColWidth", "7,5"}}},
      {"a value with a blank before it", "Name=ab \0x\r\nCount=2\r\n"s, {{"Name", "ab "}, {"ColWidth", "7,8"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScheme1(c.body);
    ResetTableDefsForTest();
    LoadTableDefs(nullptr);
    TableDefs().ColWidth[0][0] = 7;
    zuvo::views::SaveTableDefs();
    zuvo::platform::profile::ClearCache();
    for (const auto& [key, value] : c.reads) EXPECT_EQ(Read(key), value) << key;
    const std::string line = c.body.substr(0, c.body.find("\r\n") + 2);
    EXPECT_NE(ReadBytes(install.user() / "SETTING.INI").find(line), std::string::npos) << "the line kept whole";
    char sections[512] = {};
    GetPrivateProfileSectionNamesA(sections, sizeof sections, "..\\user\\SETTING.INI");
    for (const char* name = sections; *name; name += std::strlen(name) + 1) {
      EXPECT_EQ(std::string(name).rfind("TableDef", 0), 0u) << name << ": no section of its own";
    }
  }
}

TEST_F(ColumnSchemes, NamesAreCutOnACharacterBoundary) {
  EXPECT_EQ(ReadSchemeName(0), "未命名");
  WriteSchemeName(0, "方案名称很长");   // 12 bytes
  zuvo::platform::profile::ClearCache();
  EXPECT_EQ(ReadSchemeName(0), "方案名称");
  EXPECT_EQ(CutGbk("ab方案", 3), "ab");
  EXPECT_EQ(CutGbk("abc方案", 5), "abc方");
}

}  // namespace
