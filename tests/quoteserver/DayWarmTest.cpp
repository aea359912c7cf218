// The warm-up of a new trading day: a server left running across a day change works out the
// new day ahead of the first request, once per change of each category's trading day, and the
// answers stay what the model gives.
#include "quoteserver/ServerFixture.h"

#include "MarketModel.h"

#include <cstring>

namespace quoteservertest {
namespace {

constexpr std::int64_t kMinute = 60;
// Monday 2024-07-01 08:00 Beijing time, two days after the start (Saturday 08:00): every
// category still shows Friday. The futures categories change day at 08:52, the others at 09:02.
constexpr std::int64_t kMondayEight = kSampleNow + 2 * 86400;

class DayWarmTest : public ServerTest {
 protected:
  void SetUp() override {
    auto config = SampleConfig();
    config.timedPush = false;
    StartServer(config);
  }
};

TEST_F(DayWarmTest, WarmsEachNewTradingDayOnce) {
  server_->SetManualClock(kMondayEight);
  server_->PushStep();
  EXPECT_EQ(server_->DaysWarmed(), 0);   // the weekend still shows Friday, warmed at the start

  server_->StepClock(55 * kMinute);      // 08:55: the futures categories are on Monday
  server_->PushStep();
  EXPECT_EQ(server_->DaysWarmed(), 1);

  server_->StepClock(10 * kMinute);      // 09:05: the other categories follow
  server_->PushStep();
  EXPECT_EQ(server_->DaysWarmed(), 2);

  for (int step = 0; step < 3; ++step) {   // the rest of Monday: nothing new to warm
    server_->StepClock(2 * kHour);
    server_->PushStep();
    server_->Tick();
  }
  EXPECT_EQ(server_->DaysWarmed(), 2);

  server_->SetManualClock(kMondayEight + 86400 + 65 * kMinute);   // Tuesday 09:05, both changes at once
  server_->Tick();
  EXPECT_EQ(server_->DaysWarmed(), 3);
  server_->Tick();
  EXPECT_EQ(server_->DaysWarmed(), 3);
}

TEST_F(DayWarmTest, SortAfterTheWarmUpAnswersTheModelsQuotes) {
  std::string error;
  auto model = zuvo::model::MarketModel::Load(SampleRoot(), 1, &error);
  ASSERT_NE(model, nullptr) << error;

  server_->SetManualClock(kMondayEight + 65 * kMinute);   // 09:05 Monday: a new day for all
  server_->Tick();
  ASSERT_EQ(server_->DaysWarmed(), 1);
  EXPECT_TRUE(Logged("warming the new trading day"));

  // Into Monday's session: the server's fast-change sort over market 0 (block 0) shows the
  // quotes worked out from scratch, now and five minutes earlier.
  server_->StepClock(kHour + 40 * kMinute);   // 10:45
  const std::int64_t now = server_->Now();
  std::string body(775, '\0');
  body[0] = 24;
  Put32(&body, 1, 1);                          // the block's members
  Put16(&body, 5, 0);                          // block 0: market 0
  const std::string data = Ask(101, body).Data(1);
  ASSERT_EQ(data.size(), static_cast<std::size_t>(model->InstrumentCount(0)) * 11);
  bool moved = false;
  for (std::size_t k = 0; k * 11 < data.size(); ++k) {
    ASSERT_EQ(data[k * 11], 0);
    const int index = Get16(data, k * 11 + 1);
    SCOPED_TRACE(index);
    const QuoteRecord quote = model->QuoteUncached(0, index, now);
    const QuoteRecord before = model->QuoteUncached(0, index, now - 300);
    ASSERT_GT(quote.last, 0u);
    ASSERT_GT(before.last, 0u);
    float values[2] = {};
    std::memcpy(values, data.data() + k * 11 + 3, sizeof values);
    EXPECT_EQ(values[0], static_cast<float>(quote.last));
    EXPECT_EQ(values[1], static_cast<float>(before.last));
    moved = moved || quote.last != before.last;
  }
  EXPECT_TRUE(moved) << "the quotes moved in those five minutes, or the test shows nothing";
}

}  // namespace
}  // namespace quoteservertest
