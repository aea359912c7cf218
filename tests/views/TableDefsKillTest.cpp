// SaveTableDefs killed at any moment: every scheme in SETTING.INI is whole, either as it was or
// as it was being saved, and the user's other settings of the file survive.
#include "ReportFixture.h"

#include "support/KillTestSupport.h"

#include <gtest/gtest.h>

using namespace zuvo::views;
using testsupport::WriteBytes;
using viewstest::ReportFixture;

namespace {

class TableDefsKill : public ReportFixture {};

void SetAll(int state) {
  ColumnSchemeTable& t = TableDefs();
  for (int s = 0; s < kSchemeCount; ++s) {
    t.Count[s] = state == 0 ? 3 : 5;
    for (int i = 0; i < kSchemeColumns; ++i) {
      t.Id[s][i] = state == 0 ? i : 20 - i;
      t.ColWidth[s][i] = state == 0 ? 5 : 7;
    }
    t.FixedCol[s] = state == 0 ? 1 : 2;
  }
}

std::string Key(int s, const char* key) {
  char buffer[256] = {};
  GetPrivateProfileStringA(("TableDef" + std::to_string(s + 1)).c_str(), key, "(none)", buffer, sizeof buffer,
                           "..\\user\\SETTING.INI");
  return buffer;
}

TEST_F(TableDefsKill, EverySchemeIsOldOrNewAfterAKill) {
  WriteBytes(install.user() / "SETTING.INI", "[Color1]\r\nCOLOR01=123\r\n[TableDef1]\r\nName=我的\r\n");
  LoadTableDefs(nullptr);
  SetAll(0);
  zuvo::views::SaveTableDefs();
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter(
        [](int n) {
          SetAll(n % 2 == 0 ? 1 : 0);
          zuvo::views::SaveTableDefs();
        },
        round * 150));
    zuvo::platform::profile::ClearCache();
    EXPECT_EQ(Key(0, "Name"), "我的");
    char colour[32] = {};
    GetPrivateProfileStringA("Color1", "COLOR01", "", colour, sizeof colour, "..\\user\\SETTING.INI");
    EXPECT_STREQ(colour, "123");
    for (int s = 0; s < kSchemeCount; ++s) {
      const std::string whole = Key(s, "Count") + "|" + Key(s, "FixedCol") + "|" + Key(s, "Id") + "|" + Key(s, "ColWidth");
      EXPECT_TRUE(whole == "3|1|0,1,2|5,5,5" || whole == "5|2|20,19,18,17,16|7,7,7,7,7") << whole;
    }
  }
}

}  // namespace
