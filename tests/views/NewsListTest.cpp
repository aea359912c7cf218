// The news list's rows as a pure function of the records: order, day separators, the zone shift
// carried in the record's own year, read marks, branch keywords and search texts matched at
// character starts only, the rights filter, the catch-up row and the search strings.
#include "MsgFormFixture.h"
#include "views/Msgeform.h"
#include "views/NewsList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace zuvo::views;

using newstest::NewsRec;

std::vector<std::string> Texts(const std::vector<NewsRow>& rows) {
  std::vector<std::string> texts;
  for (const NewsRow& row : rows) texts.push_back(row.text);
  return texts;
}

std::vector<NewsRow> Build(const std::vector<NewsRecord>& records, const NewsListQuery& query = {}) {
  std::vector<NewsRow> rows;
  BuildNewsRows(records.data(), static_cast<int>(records.size()), query, &rows);
  return rows;
}

TEST(NewsListTest, ListsNewestFirstWithASeparatorBeforeEachOtherDayAndTheMoreRowLast) {
  // Oldest first, as the index hands them out.
  const std::vector<NewsRecord> records = {NewsRec(1, 240601, 930, "甲"), NewsRec(2, 240602, 800, "乙"),
                                           NewsRec(3, 240602, 1415, "丙")};
  const std::vector<NewsRow> rows = Build(records);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"   6/02 14:15 丙", "   6/02  8:00 乙",
                                                   "               --- 6/1 ---", "   6/01  9:30 甲",
                                                   "◇ 查看更多新闻..."}));
  const std::vector<std::int32_t> tags = {3, 2, kNewsSeparatorTag, 1, kNewsMoreTag};
  const std::vector<NewsRowKind> kinds = {NewsRowKind::kItem, NewsRowKind::kItem, NewsRowKind::kSeparator,
                                          NewsRowKind::kItem, NewsRowKind::kMore};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].tag, tags[i]) << i;
    EXPECT_EQ(rows[i].kind, kinds[i]) << i;
  }
  // No records: only the more-news row.
  EXPECT_EQ(Texts(Build({})), (std::vector<std::string>{"◇ 查看更多新闻..."}));
}

TEST(NewsListTest, ZoneShiftCarriesTheDayInTheRecordsOwnYear) {
  struct Case {
    std::uint32_t date, time;
    int offset;
    const char* shown;
  };
  const Case cases[] = {
      {240602, 2330, +1, "   6/03  0:30 x"},
      {230228, 2330, +1, "   3/01  0:30 x"},   // 2023 is no leap year
      {240228, 2330, +1, "   2/29  0:30 x"},   // 2024 is
      {241231, 2330, +1, "   1/01  0:30 x"},
      {240301, 30, -1, "   2/29 23:30 x"},
      {230301, 30, -1, "   2/28 23:30 x"},
      {250101, 30, -1, "  12/31 23:30 x"},
      {240602, 1000, -23, "   6/01 11:00 x"},
      // No calendar date: the date stays as stored and only the hour moves (no table is read
      // for a month 13); an hour 25 + 1 is 2 of the next day.
      {241302, 2330, +1, "  13/02  0:30 x"},
      {240602, 2530, +1, "   6/03  2:30 x"},
      {240600, 2330, +1, "   6/00  0:30 x"},
      {240231, 2330, +1, "   2/31  0:30 x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    NewsListQuery query;
    query.zoneOffset = c.offset;
    const std::vector<NewsRow> rows = Build({NewsRec(7, c.date, c.time, "x")}, query);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, c.shown);
  }
}

TEST(NewsListTest, TheSeparatorFollowsTheShiftedDay) {
  // 23:30 and 23:50 of June 1 move to June 2 with +1; 00:10 of June 2 stays June 2 (01:10).
  NewsListQuery query;
  query.zoneOffset = 1;
  const std::vector<NewsRow> rows =
      Build({NewsRec(1, 240601, 2200, "a"), NewsRec(2, 240601, 2330, "b"), NewsRec(3, 240602, 10, "c")}, query);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"   6/02  1:10 c", "   6/02  0:30 b",
                                                   "               --- 6/1 ---", "   6/01 23:00 a",
                                                   "◇ 查看更多新闻..."}));
}

TEST(NewsListTest, ReadRowsBeginWithTheStarAndTitlesStayWithinTheirField) {
  std::string full(80, 'T');   // no terminator in the record
  // The unterminated record is the last of the array: a read past its title leaves the block.
  const std::vector<NewsRecord> records = {NewsRec(1, 240602, 800, "已读", 1, true), NewsRec(2, 240602, 900, full)};
  const std::vector<NewsRow> rows = Build(records);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "   6/02  9:00 " + full);
  EXPECT_EQ(rows[1].text, "★ 6/02  8:00 已读");
}

TEST(NewsListTest, BranchKeywordsMatchAnyOneAndOnlyAtCharacterStarts) {
  const std::vector<NewsRecord> records = {NewsRec(1, 240602, 900, "铜价上涨"), NewsRec(2, 240602, 901, "铝锭库存"),
                                           NewsRec(3, 240602, 902, "中文新闻"), NewsRec(4, 240602, 903, "大豆"),
                                           NewsRec(5, 240602, 904, "ABC copper")};
  struct Case {
    std::vector<std::string> keywords;
    std::vector<std::int32_t> ids;
  };
  const Case cases[] = {
      {{"铜", "铝"}, {2, 1}},
      {{"形"}, {}},             // its bytes lie across 中 and 文 of record 3
      {{"文"}, {3}},
      {{"copper"}, {5}},
      {{"Copper"}, {}},         // case-sensitive
      {{"豆", "ABC"}, {5, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keywords.front());
    NewsListQuery query;
    query.keywords = c.keywords;
    std::vector<std::int32_t> ids;
    for (const NewsRow& row : Build(records, query))
      if (row.kind == NewsRowKind::kItem) ids.push_back(row.tag);
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(NewsListTest, ContainsAtCharStartSkipsTrailBytes) {
  EXPECT_TRUE(ContainsAtCharStart("中文", "中文"));
  EXPECT_TRUE(ContainsAtCharStart("中文", ""));
  EXPECT_FALSE(ContainsAtCharStart("中文", "形"));
  EXPECT_FALSE(ContainsAtCharStart("中", "中文"));
  // ASCII after a double-byte character is still found; a trail byte in the ASCII range ('@' is
  // 0x40) is not a start.
  EXPECT_TRUE(ContainsAtCharStart("中a", "a"));
  const std::string leadAt = std::string("\x81\x40", 2);   // one character whose trail byte is '@'
  EXPECT_FALSE(ContainsAtCharStart(leadAt, "@"));
  // A lone lead byte at the end is a character of its own.
  EXPECT_TRUE(ContainsAtCharStart(std::string("a\x81", 2), std::string("\x81", 1)));
}

TEST(NewsListTest, SearchRowsHaveNoMoreRowAndTheRightsFilterSkipsCategories) {
  const std::vector<NewsRecord> records = {NewsRec(1, 240602, 900, "铜价", 1), NewsRec(2, 240602, 901, "铜矿", 2),
                                           NewsRec(3, 240602, 902, "大豆", 2)};
  NewsListQuery search;
  search.searching = true;
  search.search = "铜";
  EXPECT_EQ(Texts(Build(records, search)), (std::vector<std::string>{"   6/02  9:01 铜矿", "   6/02  9:00 铜价"}));
  search.search = "形";
  EXPECT_TRUE(Build(records, search).empty());

  NewsListQuery rights;
  rights.hasRight = [](int category) { return category == 2; };
  EXPECT_EQ(Texts(Build(records, rights)),
            (std::vector<std::string>{"   6/02  9:02 大豆", "   6/02  9:01 铜矿", "◇ 查看更多新闻..."}));
}

TEST(NewsListTest, CatchUpGivesTheSingleCatchUpRow) {
  for (bool searching : {false, true}) {
    NewsListQuery query;
    query.catchingUp = true;
    query.searching = searching;
    query.search = "x";
    const std::vector<NewsRow> rows = Build({NewsRec(1, 240602, 900, "x")}, query);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "◇ 正在补全新闻，请稍候...");
    EXPECT_EQ(rows[0].tag, kNewsMoreTag);
    EXPECT_EQ(rows[0].kind, NewsRowKind::kMore);
  }
}

TEST(NewsListTest, IdsThatReadAsNegativeTagsAreStillItems) {
  const std::vector<NewsRow> rows =
      Build({NewsRec(0xFFFFFFFDu, 240602, 900, "a"), NewsRec(0xFFFFFFFEu, 240602, 901, "b")});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, NewsRowKind::kItem);
  EXPECT_EQ(rows[0].tag, kNewsMoreTag);
  EXPECT_EQ(rows[1].kind, NewsRowKind::kItem);
  EXPECT_EQ(rows[1].tag, kNewsSeparatorTag);
}

TEST(NewsListTest, CountIsHeldToTheBufferAndANullBufferListsNothing) {
  std::vector<NewsRow> rows;
  BuildNewsRows(nullptr, 10, {}, &rows);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"◇ 查看更多新闻..."}));
  const NewsRecord one = NewsRec(1, 240602, 900, "a");
  BuildNewsRows(&one, -5, {}, &rows);
  EXPECT_EQ(rows.size(), 1u);
}

TEST(NewsListTest, SearchStringsMoveToTheFrontAndAreCutOnACharacterBoundary) {
  using Mru = std::array<std::string, kNewsMruCount>;
  EXPECT_EQ(PushSearchMru(Mru{"a", "b", "c", "d", "e"}, "c"), (Mru{"c", "a", "b", "d", "e"}));
  EXPECT_EQ(PushSearchMru(Mru{"a", "b", "c", "d", "e"}, "f"), (Mru{"f", "a", "b", "c", "d"}));
  EXPECT_EQ(PushSearchMru(Mru{"a", "", "", "", ""}, "a"), (Mru{"a", "", "", "", ""}));
  // 62 ASCII bytes then a double-byte character: 64 bytes cut to 62, never 63.
  const std::string longText = std::string(62, 'x') + "铜";
  EXPECT_EQ(PushSearchMru(Mru{}, longText)[0], std::string(62, 'x'));
  EXPECT_EQ(CutGbk(std::string(126, 'x') + "铜铜", kNewsSearchBytes), std::string(126, 'x'));
}

}  // namespace
