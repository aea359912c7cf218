// Pinyin initials as the block member editor types them: one matcher with the keyboard wizard.
#include "shell/SmartKBSearch.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool Match(const char* name, const char* typed, const PinyinLevel2Table& level2) {
  return PinyinMatch(name, typed, typed != nullptr ? static_cast<int>(std::strlen(typed)) : 0, level2);
}

TEST(PinyinMatch, TypedInitialsAgainstNames) {
  const PinyinLevel2Table none;
  const struct {
    const char* name;
    const char* typed;
    bool expected;
  } cases[] = {
      {"中国平安", "ZG", true},    // 中 and 国 lie in the Z and G ranges
      {"中国平安", "zg", true},
      {"中国平安", "GP", true},    // any start
      {"中国平安", "Z.G", false},
      {"中信国安", "Z.G", true},   // first and third characters
      {"中信国安", "ZG", false},
      {"600000", "600", false},    // digits alone never take this path
      {"A600", "A6", true},        // but a digit next to a letter does
      {"Ｐ股", "PG", true},        // the full-width capital stands for its letter
      {"Ｐ股", "pg", true},
      {"Ｑ股", "PG", false},
      {"", "ZG", false},           // empty texts
      {"中国平安", "", false},
      {"中国平安", "中", false},   // typed double-byte text never matches
      {"中国平安", "ZGPAX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Match(c.name, c.typed, none), c.expected) << c.name << " / " << c.typed;
  EXPECT_FALSE(PinyinMatch("中国", nullptr, 2, none));
  EXPECT_FALSE(PinyinMatch("中国", "ZG", 0, none));
  EXPECT_FALSE(PinyinMatch("中国", "ZG", -1, none));
}

TEST(PinyinMatch, LevelTwoCharactersOnlyThroughTheTable) {
  PinyinLevel2Table table;
  EXPECT_FALSE(Match("谮言", "ZY", table));
  table.SetLetter('Z' - 'A', "谮");
  EXPECT_TRUE(Match("谮言", "ZY", table));
  EXPECT_TRUE(Match("谮言", "zy", table));
  EXPECT_FALSE(Match("谮言", "YY", table));   // a level-2 character counts only for its own letters
  // The table adds characters; level-1 ranges still apply.
  EXPECT_TRUE(Match("中国", "ZG", table));
}

}  // namespace
