// News types: branches and keywords split from their values, the filter's masks, the list of
// chosen types, the process-wide list held by id and number with its reload notices, and the
// file found under either spelling of its name.
#include "views/Selnews.h"

#include "platform/kernel/Profile.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zuvo::views;
using namespace std::string_view_literals;

namespace {

NewsTypeKeyReader Section(std::initializer_list<std::string_view> lines) {
  std::string text = "[NEWSTYPE]\r\n";
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return NewsTypeTextReader(text);
}

std::vector<int> Ids(const std::vector<cls_msg_search>& list) {
  std::vector<int> ids;
  for (const auto& type : list) ids.push_back(type.id);
  return ids;
}

std::vector<int> ChosenIds(const NewsTypeFilter& filter) {
  std::vector<int> ids;
  for (int id = 1; id <= kNewsTypeCount; ++id)
    if (filter.Chosen(id)) ids.push_back(id);
  return ids;
}

TEST(NewsTypeTest, SplitTokenCountsTheCommaThatEndsIt) {
  std::string token;
  EXPECT_EQ(SplitNewsToken(token, "期货,铜"), 5u);
  EXPECT_EQ(token, "期货");
  EXPECT_EQ(SplitNewsToken(token, "铝"), 2u);
  EXPECT_EQ(token, "铝");
  EXPECT_EQ(SplitNewsToken(token, ",x"), 1u);
  EXPECT_EQ(token, "");
  EXPECT_EQ(SplitNewsToken(token, ""), 0u);
  EXPECT_EQ(token, "");
}

TEST(NewsTypeTest, BranchValuesGiveATitleAndKeywordsUpToTheFirstEmptyOne) {
  struct Case {
    const char* value;
    bool valid;
    std::string title;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      {"期货,铜,铝", true, " 期货 ", {"铜", "铝"}},
      {"期货,铜,,铝", true, " 期货 ", {"铜"}},
      {"期货,铜,", true, " 期货 ", {"铜"}},
      {"\"期货,铜\"", true, " 期货 ", {"铜"}},             // one pair of quotes is not part of it
      {"期货,,铜", false, " 期货 ", {}},                    // the first keyword is empty
      {",铜,铝", false, "  ", {}},                           // no name: the loop never starts
      {"期货", false, " 期货 ", {}},
      {"期货,", false, " 期货 ", {}},
      {"", false, "  ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const NewsTypeKeyReader reader = Section({std::string("ID3_BRANCH1=") + c.value});
    cls_msg_branch branch;
    branch.keywords = {"stale"};
    EXPECT_EQ(LoadNewsBranch(branch, 3, 1, reader), c.valid);
    EXPECT_EQ(branch.name, c.title);
    EXPECT_EQ(branch.keywords, c.keywords);
  }
}

TEST(NewsTypeTest, TheFirstInvalidOrMissingBranchEndsTheType) {
  struct Case {
    const char* name;
    std::vector<std::string_view> lines;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"branches 1 and 2", {"ID3_BRANCH1=期货,铜", "ID3_BRANCH2=股票,银行"}, {" 期货 ", " 股票 "}},
      {"branch 1 without a name", {"ID3_BRANCH1=,铜", "ID3_BRANCH2=股票,银行"}, {}},
      {"no branch 2", {"ID3_BRANCH1=期货,铜", "ID3_BRANCH3=股票,银行"}, {" 期货 "}},
      {"branch 2 without keywords", {"ID3_BRANCH1=期货,铜", "ID3_BRANCH2=股票", "ID3_BRANCH3=外汇,美元"}, {" 期货 "}},
      {"another type's branches", {"ID4_BRANCH1=期货,铜"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "[NEWSTYPE]\nID3=行业\n";
    for (std::string_view line : c.lines) text.append(line).append("\n");
    cls_msg_search type;
    ASSERT_TRUE(LoadNewsType(type, 3, NewsTypeTextReader(text)));
    EXPECT_EQ(type.id, 3);
    EXPECT_EQ(type.name, "行业");
    std::vector<std::string> titles;
    for (const auto& branch : type.branches) titles.push_back(branch.name);
    EXPECT_EQ(titles, c.titles);
  }
  cls_msg_search type;
  EXPECT_FALSE(LoadNewsType(type, 5, Section({"ID5=", "ID5_BRANCH1=期货,铜"})));
}

TEST(NewsTypeTest, FilterMasksChooseTypesBitByBit) {
  struct Case {
    const char* value;   // nullptr: no Filter key
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"-2147483648,0,0,0", {32}},
      {"0,0,0,-2147483648", {128}},
      {"5,0,0,0", {1, 3}},
      {"1,2,4", {1, 34, 67}},       // the missing fourth mask is 0
      {"3", {1, 2}},
      {"1, 2,0,0", {1, 34}},        // %d skips blanks before a number
      {"1 ,2,0,0", {1}},            // the comma must follow the number at once
      {"-1,0,0,0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                    17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
      {"4294967296,1,0,0", {33}},   // beyond 32 bits: the low 32 bits
      {"x,1,1,1", {}},
      {"", {}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(absent)");
    const NewsTypeKeyReader reader =
        c.value ? Section({std::string("Filter=") + c.value}) : Section({"ID1=x"});
    const NewsTypeFilter filter = ReadNewsTypeFilter(reader);
    EXPECT_EQ(ChosenIds(filter), c.ids);
    EXPECT_EQ(NewsTypeFilter::Parse(filter.Format()).masks, filter.masks);
  }
  NewsTypeFilter filter;
  for (int id : {1, 32, 33, 128}) filter.Choose(id);
  filter.Choose(0);
  filter.Choose(129);
  EXPECT_EQ(filter.Format(), "-2147483647,1,0,-2147483648");
  EXPECT_FALSE(filter.Chosen(0));
  EXPECT_FALSE(filter.Chosen(129));
}

TEST(NewsTypeTest, TheListHoldsChosenNamedTypesInIdOrder) {
  const NewsTypeKeyReader reader = Section({
      "Filter=13,0,0,-2147483648",   // types 1, 3, 4 and 128
      "ID4=外汇",
      "ID1=综合",
      "ID2=未选",
      "ID3=",                        // chosen, but without a name
      "ID128=最后",
      "ID128_BRANCH1=美元,美元,USD",
  });
  const std::vector<cls_msg_search> list = ReadNewsTypes(reader);
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 4, 128}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "综合");
  EXPECT_TRUE(list[0].branches.empty());
  ASSERT_EQ(list[2].branches.size(), 1u);
  EXPECT_EQ(list[2].branches[0].keywords, (std::vector<std::string>{"美元", "USD"}));

  std::vector<std::string> names;
  for (const auto& type : ReadNewsTypeNames(reader, false)) names.push_back(type.name + (type.chosen ? "+" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"综合+", "未选", "外汇+", "最后+"}));
  EXPECT_EQ(ReadNewsTypeNames(reader, true).size(), 3u);
}

TEST(NewsTypeTest, ValuesBeyondTheirLimitAreCutOnACharacterBoundary) {
  // "a" and 127 double-byte characters: 255 bytes.
  std::string name = "a";
  for (int i = 0; i < 127; ++i) name += "汉";
  ASSERT_EQ(name.size(), 255u);
  std::string branch = "b";
  for (int i = 0; i < 126; ++i) branch += i == 0 ? "," : "铜";   // "b," and 125 characters: 252 bytes
  branch += "铝铝";                                               // 256 bytes
  const NewsTypeKeyReader reader =
      Section({"Filter=1", "ID1=" + name, "ID1_BRANCH1=" + branch, "ID1_BRANCH2=c\0,d"sv});

  const std::vector<cls_msg_search> list = ReadNewsTypes(reader);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, name.substr(0, 253));   // 254 would split a character
  ASSERT_EQ(list[0].branches.size(), 1u);         // branch 2 has no keyword before its zero byte
  EXPECT_EQ(list[0].branches[0].keywords[0].size(), 252u);   // 125 characters and one 铝
  EXPECT_EQ(ReadNewsTypeNames(reader, true, kNewsPickerNameBytes)[0].name, name);
}

TEST(NewsTypeTest, TheTextReaderFollowsTheProfileRules) {
  const NewsTypeKeyReader reader = NewsTypeTextReader(
      "ID1=before any section\n"
      "[other]\nID1=other\n"
      "[ newstype ]\r\n"
      "; ID2=comment\n"
      " id1 =  '综合'  \n"
      "ID1=second\n"
      "\rID2=after a lone CR\n"
      "[NEWSTYPE]\nID3=second section\n");
  EXPECT_EQ(reader("ID1", 254), "综合");
  EXPECT_EQ(reader("ID2", 254), "after a lone CR");
  EXPECT_EQ(reader("ID3", 254), "");
  EXPECT_EQ(reader("ID1", 3), "综");
  EXPECT_EQ(reader("ID1", 1), "");
}

// ---- the process-wide list ----
class NewsTypeListTest : public testing::Test {
 protected:
  void TearDown() override { FreeNewsTypes(); }

  static NewsTypeKeyReader TwoBranches() {
    return Section({"Filter=6", "ID2=国内", "ID3=期货", "ID3_BRANCH1=金属,铜,铝", "ID3_BRANCH2=能源,原油"});
  }
};

TEST_F(NewsTypeListTest, ViewsResolveTypesAndBranchesByIdAndNumber) {
  LoadNewsTypesFrom(TwoBranches());
  EXPECT_EQ(Ids(NewsTypes()), (std::vector<int>{2, 3}));
  ASSERT_NE(FindNewsType(3), nullptr);
  EXPECT_EQ(FindNewsType(3)->name, "期货");
  EXPECT_EQ(FindNewsType(1), nullptr);
  EXPECT_EQ(NewsBranchCount(3), 2);
  EXPECT_EQ(NewsBranchCount(2), 0);
  EXPECT_EQ(NewsBranchCount(9), 0);
  ASSERT_NE(FindNewsBranch(3, 2), nullptr);
  EXPECT_EQ(FindNewsBranch(3, 2)->name, " 能源 ");
  EXPECT_EQ(FindNewsBranch(3, 0), nullptr);
  EXPECT_EQ(FindNewsBranch(3, 3), nullptr);
  EXPECT_EQ(FindNewsBranch(2, 1), nullptr);
  EXPECT_EQ(FindNewsBranch(-1, 1), nullptr);
}

TEST_F(NewsTypeListTest, AReloadTellsEverySubscriberAfterTheNewListIsInPlace) {
  LoadNewsTypesFrom(TwoBranches());
  const std::uint32_t before = NewsTypesGeneration();
  // A view showing branch 2 of type 3 re-resolves it when told; branch 2 is gone afterwards.
  std::vector<std::string> seen;
  NewsTypesSubscription view([&seen] {
    const cls_msg_branch* branch = FindNewsBranch(3, 2);
    seen.push_back(branch ? branch->name : " 全部 ");
  });
  LoadNewsTypesFrom(Section({"Filter=4", "ID3=期货", "ID3_BRANCH1=金属,铜"}));
  EXPECT_EQ(seen, (std::vector<std::string>{" 全部 "}));
  EXPECT_EQ(NewsTypesGeneration(), before + 1);
  EXPECT_EQ(FindNewsType(2), nullptr);

  FreeNewsTypes();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(NewsTypes().empty());
  EXPECT_EQ(NewsTypesGeneration(), before + 2);
}

TEST_F(NewsTypeListTest, SubscribersMayEndSubscriptionsWhileBeingTold) {
  std::vector<int> calls;
  auto second = std::make_unique<NewsTypesSubscription>();
  std::unique_ptr<NewsTypesSubscription> first;
  first = std::make_unique<NewsTypesSubscription>([&] {
    calls.push_back(1);
    second.reset();   // a view closing another one
    first.reset();    // and itself
  });
  *second = NewsTypesSubscription([&] { calls.push_back(2); });
  NewsTypesSubscription third([&] { calls.push_back(3); });

  LoadNewsTypesFrom(TwoBranches());
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  LoadNewsTypesFrom(TwoBranches());
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));

  NewsTypesSubscription moved = std::move(third);
  LoadNewsTypesFrom(TwoBranches());
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 3, 3}));   // once, through the moved-to handle
}

TEST_F(NewsTypeListTest, TheFileIsFoundUnderEitherSpellingOfItsName) {
  for (const char* stored : {"NewsType.INI", "NEWSTYPE.INI", "newstype.ini"}) {
    SCOPED_TRACE(stored);
    testsupport::TempInstall install;
    const std::string bytes = testsupport::CrlfLines({"[NEWSTYPE]", "Filter=4,0,0,0", "ID3=期货", "ID3_BRANCH1=金属,铜"});
    testsupport::WriteWholeFile(install.cfg() / stored, bytes.data(), bytes.size());
    LoadNewsTypes();
    EXPECT_EQ(Ids(NewsTypes()), (std::vector<int>{3}));
    EXPECT_EQ(NewsBranchCount(3), 1);
    EXPECT_EQ(Ids(ReadNewsTypes(NewsTypeFileReader("..\\CFG\\NEWSTYPE.INI"))), (std::vector<int>{3}));
  }
}

TEST_F(NewsTypeListTest, AMissingFileOrSectionGivesNoTypes) {
  testsupport::TempInstall install;
  LoadNewsTypes();
  EXPECT_TRUE(NewsTypes().empty());
  const std::string bytes = testsupport::CrlfLines({"[OTHER]", "Filter=-1,-1,-1,-1", "ID1=x"});
  testsupport::WriteWholeFile(install.cfg() / "NewsType.INI", bytes.data(), bytes.size());
  InitNewsTypes();
  EXPECT_TRUE(NewsTypes().empty());
}

}  // namespace
