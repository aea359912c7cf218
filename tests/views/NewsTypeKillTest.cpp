// The news-type filter saved while the process is killed at any moment: the file holds the old
// or the new filter, and the type names and branches beside it survive.
#include "views/Selnews.h"

#include "platform/kernel/Profile.h"
#include "support/KillTestSupport.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

using namespace zuvo::views;

namespace {

TEST(NewsTypeKillTest, TheFilterIsOldOrNewAfterAKill) {
  testsupport::TempInstall install;
  testsupport::WriteBytes(install.cfg() / "NewsType.INI",
                          testsupport::CrlfLines({"[NEWSTYPE]", "Filter=1,0,0,0", "ID1=综合", "ID2=期货",
                                                  "ID2_BRANCH1=金属,铜,铝"}));
  NewsTypeFilter odd, even;
  odd.Choose(1);
  even.Choose(2);
  even.Choose(128);
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(killtest::KillASaverAfter([&](int n) { SaveNewsTypeFilter(n % 2 == 0 ? even : odd); }, round * 150));
    zuvo::platform::profile::ClearCache();
    const NewsTypeKeyReader reader = NewsTypeFileReader();
    const std::string filter = reader("Filter", kNewsFilterBytes);
    EXPECT_TRUE(filter == odd.Format() || filter == even.Format()) << filter;
    EXPECT_EQ(reader("ID1", kNewsTypeNameBytes), "综合");
    cls_msg_search type;
    ASSERT_TRUE(LoadNewsType(type, 2, reader));
    ASSERT_EQ(type.branches.size(), 1u);
    EXPECT_EQ(type.branches[0].keywords, (std::vector<std::string>{"铜", "铝"}));
  }
}

}  // namespace
