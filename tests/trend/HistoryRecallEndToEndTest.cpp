// History recall of the real trend view against the local quote server over loopback: the real
// main window on the sample markets with a page holding the trend view. The days it recalls are
// not cached: each is asked of the server in turn, merged into the instrument's trend history
// when it arrives, and shown with the minutes the server's market model gives for that day.
#include "trend/TrendServerFixture.h"

#include "core/PackedTime.h"
#include "data/Messages.h"
#include "data/TradingDay.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "trend/Dynform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using zuvo::trend::TDynForm;

constexpr std::uint8_t kTrendDayFrame = 31;   // a day's trend asked on the request port

class HistoryRecallEndToEnd : public trendservertest::TrendServerTest {
 protected:
  // Every recalled day holds its minutes.
  static bool AllRead(const TDynForm& view) {
    for (int i = 0; i < view.multiTrend.DayCount(); ++i) {
      const _TickData* day = view.multiTrend.Day(i);
      if (day->IsHistory() && day->PointCount() <= 0) return false;
    }
    return true;
  }
  // The day's minutes are the model's for its date.
  static void ExpectModelDay(const _TickData& day, int index) {
    SCOPED_TRACE(PackedDay(day.Date()));
    const std::vector<TrendDayMinute> expected = Model().TrendDay(0, index, day.Date());
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(day.PointCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::memcmp(day.Points(), expected.data(), expected.size() * sizeof(TrendDayMinute)), 0);
  }
};

TEST_F(HistoryRecallEndToEnd, RecalledAndPickedDaysComeFromTheServerOneAfterAnother) {
  const auto [trend, instrument] = StartWithTrendPage(0, "600100");
  ASSERT_NE(trend, nullptr) << "the page holds the real trend view";
  const int index = instrument.index;
  ASSERT_EQ(trend->multiTrend.DayCount(), 1);
  const PackedTime latest = LatestTradingDay(Table(0), GetInstrumentRecord(instrument)->category);
  ASSERT_EQ(latest, MakePackedTime(2024, 6, 28)) << "the server's Friday";
  const std::uint64_t asked = Received(kTrendDayFrame);

  // 最近4日: Tuesday to Thursday before the live Friday, none of them cached.
  trend->historyItems[3]->Click();
  ASSERT_EQ(trend->multiTrend.DayCount(), 4);
  ASSERT_TRUE(Pump([&] { return AllRead(*trend); })) << "each arrival asks for the next older day";
  EXPECT_EQ(Received(kTrendDayFrame) - asked, 3u) << "one request per day";
  const PackedTime recalled[] = {MakePackedTime(2024, 6, 25), MakePackedTime(2024, 6, 26), MakePackedTime(2024, 6, 27)};
  for (int i = 0; i < 3; ++i) {
    const _TickData& day = *trend->multiTrend.Day(i);
    EXPECT_EQ(day.Date(), recalled[i]);
    EXPECT_TRUE(day.IsHistory());
    ExpectModelDay(day, index);
  }
  EXPECT_FALSE(trend->multiTrend.Day(3)->IsHistory()) << "Friday stays live";
  EXPECT_EQ(trend->multiTrend.Day(3)->Date(), latest);

  // A Sunday asked through the page window's message: the Friday before, alone.
  ::SendMessageA(frame_->PageWindow()->Handle(), MsgCellShowTrend, MakePackedTime(2024, 6, 23),
                 reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(trend)));
  ASSERT_EQ(trend->multiTrend.DayCount(), 1);
  ASSERT_TRUE(Pump([&] { return AllRead(*trend); }));
  EXPECT_EQ(trend->multiTrend.Day(0)->Date(), MakePackedTime(2024, 6, 21));
  ExpectModelDay(*trend->multiTrend.Day(0), index);

  // Down back to the days already merged: read from the cache, nothing asked.
  const std::uint64_t before = Received(kTrendDayFrame);
  trend->HistoryKey(false);
  EXPECT_EQ(trend->multiTrend.Day(0)->Date(), MakePackedTime(2024, 6, 24));
  ASSERT_TRUE(Pump([&] { return AllRead(*trend); }));
  trend->HistoryKey(false);
  EXPECT_EQ(trend->multiTrend.Day(0)->Date(), MakePackedTime(2024, 6, 25));
  EXPECT_GT(trend->multiTrend.Day(0)->PointCount(), 0) << "merged earlier: read at once";
  EXPECT_EQ(Received(kTrendDayFrame) - before, 1u) << "only the Monday was new";
}

}  // namespace
