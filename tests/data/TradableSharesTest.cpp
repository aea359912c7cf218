// The tradable shares the quote list's 换手率% divides by: those of the latest event of the
// instrument's ex-rights file that names any, read once and kept until forgotten; the file asked
// for once per instrument and trading day.
#include "data/TradableShares.h"

#include "data/CacheTestMarket.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One 36-byte record of the file: the date word at byte 0, the tradable shares (10 000) at 28.
std::string Event(std::uint32_t date, std::uint32_t tradable) {
  std::uint32_t words[9] = {};
  words[0] = date;
  words[6] = tradable * 2;   // total shares: never read
  words[7] = tradable;
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

TEST(TradableSharesTest, TheLatestEventNamingTradableSharesCounts) {
  const std::uint32_t day1 = MakePackedTime(2020, 5, 6);
  const std::uint32_t day2 = MakePackedTime(2021, 5, 6);
  const std::uint32_t day3 = MakePackedTime(2022, 5, 6);
  const struct {
    const char* what;
    std::string bytes;
    bool named;
    double shares;
  } cases[] = {
      {"none", "", false, 0},
      {"one event", Event(day1, 12345), true, 123450000.0},
      {"the latest of several", Event(day1, 100) + Event(day3, 300) + Event(day2, 200), true, 3000000.0},
      {"equal dates: the last in the file", Event(day2, 200) + Event(day2, 250), true, 2500000.0},
      {"an event without tradable shares names none", Event(day1, 100) + Event(day3, 0), true, 1000000.0},
      {"no event names any", Event(day1, 0), false, 0},
      {"a partial last record is ignored", Event(day1, 100) + Event(day3, 300).substr(0, 35), true, 1000000.0},
      {"a partial record alone", Event(day1, 100).substr(0, 30), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double shares = -7;
    EXPECT_EQ(LatestTradableShares(c.bytes.data(), c.bytes.size(), &shares), c.named);
    if (c.named) {
      EXPECT_EQ(shares, c.shares);
    } else {
      EXPECT_EQ(shares, -7) << "untouched";
    }
  }
}

class TradableSharesFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetAllTradableShares(); }
  void TearDown() override { ForgetAllTradableShares(); }
  void Write(const char* code, const std::string& bytes) {
    testsupport::WriteBytes(cachetest::MarketDir(install_) / "weight" / (std::string(code) + ".wgt"), bytes);
    zuvo::platform::paths::InvalidateCache();
  }
  testsupport::TempInstall install_;
};

TEST_F(TradableSharesFileTest, ReadFromTheFileOnceAndAgainWhenForgotten) {
  cachetest::TestMarket market;
  double shares = 0;
  EXPECT_FALSE(TradableShares(STKPTR(0, 0, 0), &shares)) << "no file";
  EXPECT_FALSE(TradableShares(STKPTR(0, 0, 9), &shares)) << "no such instrument";

  Write("600001", Event(MakePackedTime(2021, 5, 6), 5000));
  ASSERT_TRUE(TradableShares(STKPTR(0, 0, 1), &shares));
  EXPECT_EQ(shares, 50000000.0);
  // Kept: a file written behind its back is not read again ...
  Write("600001", Event(MakePackedTime(2022, 5, 6), 6000));
  ASSERT_TRUE(TradableShares(STKPTR(0, 0, 1), &shares));
  EXPECT_EQ(shares, 50000000.0);
  // ... until the arrival of a new file is told.
  ForgetTradableShares(STKPTR(0, 0, 1));
  ASSERT_TRUE(TradableShares(STKPTR(0, 0, 1), &shares));
  EXPECT_EQ(shares, 60000000.0);
  // The kept answer of one instrument is not another's.
  EXPECT_FALSE(TradableShares(STKPTR(0, 0, 0), &shares));
}

TEST_F(TradableSharesFileTest, AskedOncePerInstrumentAndTradingDayWhateverTheAnswer) {
  cachetest::TestMarket market;
  const PackedTime monday = MakePackedTime(2026, 12, 14, 10, 0);
  market.SetClock(monday, monday);
  const STKPTR first(0, 0, 0);
  const STKPTR second(0, 0, 1);

  // Offline nothing is asked and nothing remembered.
  EXPECT_FALSE(AskTradableShares(first));
  cachetest::RecordingClient client;
  ASSERT_TRUE(AskTradableShares(first)) << "asked once the client is there";
  const FakeRequestClient::Call* call = client.LastCall("RequestWeights");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args[0], 0);
  EXPECT_EQ(call->args[1], 0);
  const std::int64_t firstRequester = call->args[2];

  // No answer, an empty one or a refusal: the same day does not ask again, however often the
  // rows come back on screen; another instrument is its own.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(AskTradableShares(first));
  EXPECT_TRUE(AskTradableShares(second));
  // Each instrument asks under its own identity, so that the queue keeps both while they wait.
  EXPECT_NE(client.LastCall("RequestWeights")->args[2], firstRequester);
  EXPECT_FALSE(AskTradableShares(second));
  // A file that arrived does not ask again either.
  ForgetTradableShares(first);
  EXPECT_FALSE(AskTradableShares(first));
  EXPECT_EQ(client.CountCalls("RequestWeights"), 2);

  // A new trading day asks once more; Saturday belongs to Friday's trading day.
  const PackedTime tuesday = MakePackedTime(2026, 12, 15, 10, 0);
  market.SetClock(tuesday, tuesday);
  EXPECT_TRUE(AskTradableShares(first));
  EXPECT_FALSE(AskTradableShares(first));
  const PackedTime friday = MakePackedTime(2026, 12, 18, 10, 0);
  const PackedTime saturday = MakePackedTime(2026, 12, 19, 10, 0);
  market.SetClock(friday, friday);
  EXPECT_TRUE(AskTradableShares(first));
  market.SetClock(saturday, friday);
  EXPECT_FALSE(AskTradableShares(first));
  EXPECT_EQ(client.CountCalls("RequestWeights"), 4);

  // Markets loaded again (a new login): asked afresh.
  ForgetAllTradableShares();
  EXPECT_TRUE(AskTradableShares(first));
  EXPECT_EQ(client.CountCalls("RequestWeights"), 5);
}

TEST_F(TradableSharesFileTest, OnlyShareMarketsInstrumentsAreAskedFor) {
  const struct {
    const char* what;
    int kind;
    STKPTR instrument;
  } cases[] = {
      {"a futures market", 2, STKPTR(0, 0, 0)},
      {"a Hong Kong market", 6, STKPTR(0, 0, 0)},
      {"an index beyond the instruments", 1, STKPTR(0, 0, 9)},
      {"a market that is not loaded", 1, STKPTR(5, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetAllTradableShares();
    cachetest::TestMarket market(c.kind);
    cachetest::RecordingClient client;
    EXPECT_FALSE(AskTradableShares(c.instrument));
    EXPECT_EQ(client.CountCalls("RequestWeights"), 0);
  }
}

}  // namespace
