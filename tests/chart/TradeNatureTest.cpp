#include "chart/TradeNature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zuvo::chart;

TradeRecord NatureTrade(float volume, float openInterest, std::uint8_t direction) {
  TradeRecord trade{};
  trade.price = 1000;
  trade.volume = volume;
  trade.openInterest = openInterest;
  trade.direction = direction;
  return trade;
}

QuoteExtraRecord Extra(bool filled, float referenceOpenInterest) {
  QuoteExtraRecord extra{};
  extra.filled = filled ? 1 : 0;
  extra.refVolume = referenceOpenInterest;
  return extra;
}

// Each case is the second trade of a series whose first trade left `before` open interest, so
// dOI = after - before.
TEST(TradeNatureTest, NatureOfATradeAfterAnother) {
  struct Case {
    const char* what;
    float volume;
    float before;
    float after;
    std::uint8_t direction;
    std::uint32_t divisor;
    int code;
    const char* longWord;
    const char* shortWord;
    double change;
  } cases[] = {
      {"10 lots, dOI +10", 10, 5000, 5010, kTradeBuy, 1, 3, "双开仓", "双开", 10},
      {"10 lots, dOI -10", 10, 5000, 4990, kTradeSell, 1, 4, "双平仓", "双平", -10},
      {"dOI +4 buyer-initiated", 10, 5000, 5004, kTradeBuy, 1, 5, "多头开", "多开", 4},
      {"dOI +4 seller-initiated", 10, 5000, 5004, kTradeSell, 1, 6, "空头开", "空开", 4},
      {"dOI -4 buyer-initiated", 10, 5000, 4996, kTradeBuy, 1, 7, "空头平", "空平", -4},
      {"dOI -4 seller-initiated", 10, 5000, 4996, kTradeSell, 1, 8, "多头平", "多平", -4},
      {"dOI 0 buyer-initiated", 10, 5000, 5000, kTradeBuy, 1, 1, "多头换", "多换", 0},
      {"dOI 0 undetermined", 10, 5000, 5000, kTradeUndetermined, 1, 2, "空头换", "空换", 0},
      {"direction 7 takes the seller's branch", 10, 5000, 5004, 7, 1, 6, "空头开", "空开", 4},
      {"dOI -3.7 is t = -3, not -4", 10, 5000.0f, 4996.3f, kTradeSell, 1, 8, "多头平", "多平",
       double(4996.3f) - 5000.0},
      {"dOI -3.7 against 3 lots is a double close", 3, 5000.0f, 4996.3f, kTradeSell, 1, 4, "双平仓", "双平",
       double(4996.3f) - 5000.0},
      {"0 lots with dOI 0 is a swap", 0, 5000, 5000, kTradeBuy, 1, 1, "多头换", "多换", 0},
      // Divisor 10: both quantities in lots. Taking t in stored units but A in lots would make
      // the first three opens and the fourth a close of 100 lots.
      {"divisor 10: 10 lots, dOI 10 lots", 100, 5000, 5100, kTradeBuy, 10, 3, "双开仓", "双开", 100},
      {"divisor 10: 10 lots, dOI -10 lots", 100, 5000, 4900, kTradeBuy, 10, 4, "双平仓", "双平", -100},
      {"divisor 10: dOI of 5 units is no whole lot", 100, 5000, 5005, kTradeBuy, 10, 1, "多头换", "多换", 5},
      {"divisor 10: dOI 4 lots buyer-initiated", 100, 5000, 5040, kTradeBuy, 10, 5, "多头开", "多开", 40},
      {"divisor 10: dOI -4.9 lots", 100, 5000, 4951, kTradeSell, 10, 8, "多头平", "多平", -49},
      {"divisor 0 is read as 1", 10, 5000, 5010, kTradeBuy, 0, 3, "双开仓", "双开", 10},
      // Open interest that was never sent cannot give a change: a swap, not a close of the
      // whole open interest.
      {"open interest 0 after", 10, 5000, 0, kTradeSell, 1, 2, "空头换", "空换", 0},
      {"open interest 0 before", 10, 0, 5000, kTradeBuy, 1, 1, "多头换", "多换", 0},
      {"open interest NaN", 10, 5000, std::nanf(""), kTradeSell, 1, 2, "空头换", "空换", 0},
      {"open interest negative", 10, 5000, -3, kTradeBuy, 1, 1, "多头换", "多换", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TradeRecord> trades = {NatureTrade(1, c.before, kTradeBuy),
                                             NatureTrade(c.volume, c.after, c.direction)};
    const QuoteExtraRecord extra = Extra(true, 4000);
    bool filled = false;
    const TradeNatureResult nature = TradeNature(trades.data(), 2, 1, &extra, c.divisor);
    EXPECT_EQ(nature.code, c.code);
    EXPECT_STREQ(TradeNatureLongWord(nature.code), c.longWord);
    EXPECT_STREQ(TradeNatureShortWord(nature.code), c.shortWord);
    EXPECT_DOUBLE_EQ(nature.openInterestChange, c.change);
    EXPECT_DOUBLE_EQ(OpenInterestChange(trades.data(), 2, 1, &extra, &filled), c.change);
    EXPECT_FALSE(filled) << "only the first trade reports the extra record";
  }
}

TEST(TradeNatureTest, FirstTradeAgainstTheExtraRecord) {
  struct Case {
    const char* what;
    bool hasExtra;
    bool filled;
    float reference;
    std::uint8_t direction;
    int code;
    double change;
  } cases[] = {
      {"filled: dOI against the reference", true, true, 4990, kTradeBuy, 3, 10},
      {"filled, seller-initiated close", true, true, 5004, kTradeSell, 8, -4},
      {"not filled: dOI 0, buyer", true, false, 4990, kTradeBuy, 1, 0},
      {"not filled: dOI 0, seller", true, false, 4990, kTradeSell, 2, 0},
      {"no extra record at all", false, false, 0, kTradeUndetermined, 2, 0},
      {"filled with no reference", true, true, 0, kTradeBuy, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TradeRecord> trades = {NatureTrade(10, 5000, c.direction), NatureTrade(10, 5010, kTradeBuy)};
    const QuoteExtraRecord extra = Extra(c.filled, c.reference);
    const TradeNatureResult nature = TradeNature(trades.data(), 2, 0, c.hasExtra ? &extra : nullptr, 1);
    EXPECT_EQ(nature.code, c.code);
    EXPECT_DOUBLE_EQ(nature.openInterestChange, c.change);
    EXPECT_EQ(nature.referenceFilled, c.filled);
  }
}

TEST(TradeNatureTest, OutsideTheSeriesIsNoNature) {
  const std::vector<TradeRecord> trades = {NatureTrade(10, 5000, kTradeBuy)};
  for (int index : {-1, 1, 70000}) {
    SCOPED_TRACE(index);
    bool filled = true;
    const TradeNatureResult nature = TradeNature(trades.data(), 1, index, nullptr, 1);
    EXPECT_EQ(nature.code, kNatureNone);
    EXPECT_STREQ(TradeNatureShortWord(nature.code), "");
    EXPECT_EQ(OpenInterestChange(trades.data(), 1, index, nullptr, &filled), 0);
    EXPECT_TRUE(filled) << "left alone";
  }
  EXPECT_EQ(TradeNature(nullptr, 5, 0, nullptr, 1).code, kNatureNone);
  EXPECT_STREQ(TradeNatureLongWord(9), "");
  EXPECT_STREQ(TradeNatureLongWord(0), "");
}

TEST(TradeNatureTest, WholeLotsTruncateTowardZeroAndStayInRange) {
  EXPECT_EQ(WholeLots(-3.7, 1), -3);
  EXPECT_EQ(WholeLots(3.7, 1), 3);
  EXPECT_EQ(WholeLots(-49, 10), -4);
  EXPECT_EQ(WholeLots(5e9, 1), std::numeric_limits<int>::max());
  EXPECT_EQ(WholeLots(-5e9, 1), std::numeric_limits<int>::min());
  EXPECT_EQ(WholeLots(std::nan(""), 1), 0);
  EXPECT_EQ(WholeLots(std::numeric_limits<double>::infinity(), 100), std::numeric_limits<int>::max());
}

TEST(TradeNatureTest, OpenAndClosePartsInLots) {
  struct Case {
    const char* what;
    double volume;
    double change;
    std::uint32_t divisor;
    int category;
    double opened;
    double closed;
  } cases[] = {
      {"10 lots, dOI +10: all opened", 10, 10, 1, 0, 10, 0},
      {"10 lots, dOI -10: all closed", 10, -10, 1, 0, 0, 10},
      {"10 lots, dOI +4", 10, 4, 1, 0, 7, 3},
      {"category 3 counts each side", 10, 4, 1, kUnhalvedOpenCloseCategory, 14, 6},
      {"dOI -3.7 is not truncated here", 10, -3.7, 1, 0, 3.15, 6.85},
      // Divisor 10: the change is in the record's units as the volume is, so both are divided.
      {"divisor 10: 10 lots, dOI 4 lots", 100, 40, 10, 0, 7, 3},
      {"divisor 0 is read as 1", 10, 4, 0, 0, 7, 3},
      {"volume 0", 0, 0, 1, 0, 0, 0},
      {"NaN volume counts as 0", std::nan(""), 4, 1, 0, 2, -2},
      {"infinite change counts as 0", 10, std::numeric_limits<double>::infinity(), 1, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TradeOpenClose parts = TradeOpenCloseLots(c.volume, c.change, c.divisor, c.category);
    EXPECT_NEAR(parts.opened, c.opened, 1e-9);
    EXPECT_NEAR(parts.closed, c.closed, 1e-9);
  }
}

}  // namespace
