#include "chart/Weights.h"

#include "core/GuardedAlloc.h"
#include "core/PackedTime.h"
#include "data/CacheTestMarket.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zuvo::chart::AdjustBars;
using zuvo::chart::AdjustBarsFrom;
using zuvo::chart::FirstDifferentBar;
using zuvo::chart::WeightMode;

constexpr std::uint32_t kPerTen = 10000;  // one share per 10 in the file's unit

PackedTime Day(int day, int hour = 0, int minute = 0) { return MakePackedTime(2024, 3, day, hour, minute); }

WeightRecord Event(PackedTime date, std::uint32_t bonus = 0, std::uint32_t dividend = 0, std::uint32_t rights = 0,
                   std::uint32_t rightsPrice = 0, std::uint32_t conversion = 0) {
  WeightRecord w{};
  w.date = date;
  w.bonusShares = bonus;
  w.rightsShares = rights;
  w.rightsPrice = rightsPrice;
  w.dividend = dividend;
  w.conversionShares = conversion;
  return w;
}

ChartBar Bar(PackedTime time, std::uint32_t close) {
  ChartBar bar = cachetest::Bar(time, close, 250.5f, 9000.25f);
  bar.settlement = close + 3;
  return bar;
}

std::string FileOf(const std::vector<WeightRecord>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(WeightRecord));
}

std::string Describe(const ChartBar& bar) {
  return std::to_string(bar.open) + "/" + std::to_string(bar.high) + "/" + std::to_string(bar.low) + "/" +
         std::to_string(bar.close);
}

TEST(WeightsTest, OneEventPriceBothWays) {
  struct Case {
    const char* what;
    std::uint32_t price;
    WeightRecord weight;
    std::uint32_t forward, backward;
  };
  const Case cases[] = {
      {"3 bonus per 10", 1000, Event(Day(1), 3 * kPerTen), 769, 1300},
      {"dividend 2 per 10", 1000, Event(Day(1), 0, 2), 999, 1000},
      {"3 rights per 10 at 500", 1000, Event(Day(1), 0, 0, 3 * kPerTen, 500), 884, 1150},
      {"5 converted per 10", 1000, Event(Day(1), 0, 0, 0, 0, 5 * kPerTen), 666, 1500},
      {"fractional bonus 0.5 per 10", 1000, Event(Day(1), kPerTen / 2), 952, 1050},
      // A dividend beyond ten times the price: forward goes below zero and stays at 0.
      {"dividend 20 times the price", 1000, Event(Day(1), 0, 20000), 0, 3000},
      // Rights priced far above the bar: backward goes below zero and stays at 0.
      {"rights at the top price", 1, Event(Day(1), 0, 0, 10 * kPerTen, 0xFFFFFFFFu), 0x80000000u, 0},
      // Lifting the top price past the word stays at the top.
      {"10 bonus on the top price", 0xFFFFFFFFu, Event(Day(1), 10 * kPerTen), 0xFFFFFFFFu / 2, 0xFFFFFFFFu},
      {"price 0", 0, Event(Day(1), 3 * kPerTen, 2), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ForwardPrice(c.price, c.weight), c.forward);
    EXPECT_EQ(BackwardPrice(c.price, c.weight), c.backward);
  }
}

TEST(WeightsTest, EventOnTheBarsOwnDayIsBackwardOnly) {
  // The event's word carries no time, the bar's does: only the dates are compared.
  const WeightRecord events[] = {Event(Day(5), 3 * kPerTen)};
  for (const PackedTime barTime : {Day(5), Day(5, 9, 30), Day(5, 15, 0)}) {
    SCOPED_TRACE(barTime);
    ChartBar forward = Bar(barTime, 1000);
    AdjustBarForward(forward, events, 1);
    EXPECT_EQ(forward.close, 1000u);
    ChartBar backward = Bar(barTime, 1000);
    AdjustBarBackward(backward, events, 1);
    EXPECT_EQ(backward.close, 1300u);
  }
  ChartBar dayBefore = Bar(Day(4, 15, 0), 1000);
  AdjustBarForward(dayBefore, events, 1);
  EXPECT_EQ(dayBefore.close, 769u);
}

TEST(WeightsTest, TwoEventsApplyLatestFirstTruncatingEachStep) {
  // Latest first: (10020 - 7) / 10 = 1001, then 10010 / 13 = 770. The other order would give
  // 770 then 769, so the order shows in the result.
  const WeightRecord events[] = {Event(Day(10), 3 * kPerTen), Event(Day(20), 0, 7)};
  ChartBar bar = Bar(Day(1), 1002);
  AdjustBarForward(bar, events, 2);
  EXPECT_EQ(bar.close, 770u);

  // Backward: trunc((10020 + 7) x 0.1) = 1002, then trunc(13 x 1002 x 0.1) = 1302.
  ChartBar late = Bar(Day(25), 1002);
  AdjustBarBackward(late, events, 2);
  EXPECT_EQ(late.close, 1302u);
}

TEST(WeightsTest, SeriesAdjustmentPicksTheEventsOfEachBar) {
  // Daily bars on days 1..10, events on days 3 and 7 (dividend 10 and 2 bonus per 10).
  const WeightRecord events[] = {Event(Day(3), 0, 10), Event(Day(7), 2 * kPerTen)};
  std::vector<ChartBar> raw;
  for (int d = 1; d <= 10; ++d) raw.push_back(Bar(Day(d, 15), 1000 + 10 * d));

  auto applied = [&](const ChartBar& bar, std::initializer_list<int> order, bool forward) {
    ChartBar expected = bar;
    for (int e : order) {
      auto price = forward ? ForwardPrice : BackwardPrice;
      expected.open = price(expected.open, events[e]);
      expected.high = price(expected.high, events[e]);
      expected.low = price(expected.low, events[e]);
      expected.close = price(expected.close, events[e]);
    }
    return expected;
  };

  std::vector<ChartBar> forward = raw;
  AdjustForward(forward.data(), static_cast<int>(forward.size()), events, 2);
  std::vector<ChartBar> backward = raw;
  AdjustBackward(backward.data(), static_cast<int>(backward.size()), events, 2);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i + 1);
    const int day = i + 1;
    const ChartBar f = day < 3 ? applied(raw[i], {1, 0}, true) : day < 7 ? applied(raw[i], {1}, true) : raw[i];
    const ChartBar b = day < 3 ? raw[i] : day < 7 ? applied(raw[i], {0}, false) : applied(raw[i], {1, 0}, false);
    EXPECT_EQ(Describe(forward[i]), Describe(f));
    EXPECT_EQ(Describe(backward[i]), Describe(b));
    // Volume, amount and settlement are never adjusted.
    for (const ChartBar* bar : {&forward[i], &backward[i]}) {
      EXPECT_EQ(bar->volume, raw[i].volume);
      EXPECT_EQ(bar->amount, raw[i].amount);
      EXPECT_EQ(bar->settlement, raw[i].settlement);
      EXPECT_EQ(bar->time, raw[i].time);
    }
  }
  EXPECT_NE(Describe(forward[0]), Describe(raw[0]));

  // Without weights or bars nothing moves.
  std::vector<ChartBar> untouched = raw;
  AdjustForward(untouched.data(), 10, events, 0);
  AdjustBackward(untouched.data(), 10, nullptr, 2);
  AdjustForward(untouched.data(), 0, events, 2);
  AdjustBars(WeightMode::kNone, untouched.data(), 10, events, 2);
  EXPECT_EQ(std::memcmp(untouched.data(), raw.data(), raw.size() * sizeof(ChartBar)), 0);
  AdjustBackward(nullptr, 5, events, 2);
}

TEST(WeightsTest, HasWeightInRangeAtTheWordEdges) {
  const PackedTime first = Day(5);
  const PackedTime last = Day(9, 10, 30);  // a record word with time bits is compared whole
  const WeightRecord events[] = {Event(first), Event(last)};
  struct Case {
    PackedTime from, to;
    bool expected;
  };
  const Case cases[] = {
      {first, first, true},          {first - 1, first, true},       {0, first - 1, false},
      {first + 1, last - 1, false},  {last, last, true},             {last + 1, 0xFFFFFFFFu, false},
      {0, 0xFFFFFFFFu, true},        {last, 0xFFFFFFFFu, true},      {Day(9), Day(9, 10, 29), false},
      {Day(9), Day(9, 23, 59), true}, {Day(6), Day(8, 23, 59), false}, {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    EXPECT_EQ(HasWeightInRange(events, 2, c.from, c.to), c.expected);
  }
  EXPECT_FALSE(HasWeightInRange(events, 0, 0, 0xFFFFFFFFu));
  EXPECT_FALSE(HasWeightInRange(nullptr, 2, 0, 0xFFFFFFFFu));
}

TEST(WeightsTest, WeightSetTakesWholeRecordsSortedStably) {
  WeightSet weights;
  // 100 bytes hold two records and a cut tail.
  std::string bytes = FileOf({Event(Day(2), 1), Event(Day(4), 2), Event(Day(6), 3)}).substr(0, 100);
  ASSERT_TRUE(weights.Assign(bytes.data(), bytes.size()));
  ASSERT_EQ(weights.count(), 2);
  EXPECT_EQ(weights.records()[1].bonusShares, 2u);

  // Out of order: sorted by date word, equal dates keeping their file order.
  bytes = FileOf({Event(Day(9), 1), Event(Day(3), 2), Event(Day(9), 3), Event(Day(3), 4), Event(Day(1), 5)});
  ASSERT_TRUE(weights.Assign(bytes.data(), bytes.size()));
  std::vector<std::uint32_t> order;
  for (int i = 0; i < weights.count(); ++i) order.push_back(weights.records()[i].bonusShares);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 2, 4, 1, 3}));
  EXPECT_TRUE(HasWeightInRange(weights.records(), weights.count(), Day(1), Day(1)));

  // The generation moves only when the records change.
  const std::uint32_t generation = weights.generation();
  ASSERT_TRUE(weights.Assign(bytes.data(), bytes.size()));
  EXPECT_EQ(weights.generation(), generation);
  bytes[4] ^= 1;
  ASSERT_TRUE(weights.Assign(bytes.data(), bytes.size()));
  EXPECT_NE(weights.generation(), generation);
  ASSERT_TRUE(weights.Assign(bytes.data(), 35));
  EXPECT_TRUE(weights.empty());
}

class LoadWeightsTest : public ::testing::Test {
 protected:
  std::filesystem::path WeightFile(const char* code = "600000") {
    return cachetest::MarketDir(install_) / "weight" / (std::string(code) + ".wgt");
  }
  void WriteWeights(const std::string& bytes) {
    testsupport::WriteBytes(WeightFile(), bytes);
    zuvo::platform::paths::InvalidateCache();
  }

  testsupport::TempInstall install_;
  cachetest::RecordingClient client_;
};

TEST_F(LoadWeightsTest, OnlyStockMarketsAskAndRead) {
  cachetest::TestMarket futures(2);
  WriteWeights(FileOf({Event(Day(3), 1)}));
  WeightSet weights;
  EXPECT_FALSE(LoadWeights(weights, STKPTR(0, 0, 0), 77));
  EXPECT_EQ(weights.count(), 0);
  EXPECT_EQ(client_.CountCalls("RequestWeights"), 0);
}

TEST_F(LoadWeightsTest, AsksTheClientThenReadsTheFileAsItIs) {
  cachetest::TestMarket market;
  WeightSet weights;
  // No file yet: nothing to adjust, but the load is fine.
  EXPECT_TRUE(LoadWeights(weights, STKPTR(0, 0, 1), 77));
  EXPECT_EQ(weights.count(), 0);
  const auto* call = client_.LastCall("RequestWeights");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->args, (std::vector<std::int64_t>{0, 1, 77}));

  testsupport::WriteBytes(WeightFile("600001"),
                          FileOf({Event(Day(8), 3), Event(Day(2), 1), Event(Day(5), 2)}) + std::string(20, 'x'));
  zuvo::platform::paths::InvalidateCache();
  ASSERT_TRUE(LoadWeights(weights, STKPTR(0, 0, 1), 77));
  ASSERT_EQ(weights.count(), 3);
  EXPECT_EQ(weights.records()[0].date, Day(2));
  EXPECT_EQ(weights.records()[2].date, Day(8));

  // An unknown instrument asks nothing and leaves no records.
  EXPECT_FALSE(LoadWeights(weights, STKPTR(0, 0, 9), 77));
  EXPECT_EQ(weights.count(), 0);
  EXPECT_EQ(client_.CountCalls("RequestWeights"), 2);
}

TEST_F(LoadWeightsTest, BufferIsReusedWhileLargeEnoughAndAFailedAllocationLeavesNone) {
  cachetest::TestMarket market;
  WeightSet weights;
  WriteWeights(FileOf({Event(Day(1)), Event(Day(2))}));
  ASSERT_TRUE(LoadWeights(weights, STKPTR(0, 0, 0), 1));
  const WeightRecord* buffer = weights.records();
  EXPECT_EQ(GuardedSize(buffer), (2 + kWeightSpareRecords) * kWeightRecordSize);

  // Up to 33 records fit the first buffer.
  WriteWeights(FileOf(std::vector<WeightRecord>(33, Event(Day(4)))));
  ASSERT_TRUE(LoadWeights(weights, STKPTR(0, 0, 0), 1));
  EXPECT_EQ(weights.count(), 33);
  EXPECT_EQ(weights.records(), buffer);

  // One more needs a new buffer; the allocator refuses it: no records, and the load says so.
  WriteWeights(FileOf(std::vector<WeightRecord>(34, Event(Day(4)))));
  {
    ScopedGuardedAllocLimit refuse(0);
    EXPECT_FALSE(LoadWeights(weights, STKPTR(0, 0, 0), 1));
    EXPECT_EQ(weights.count(), 0);
  }
  ASSERT_TRUE(LoadWeights(weights, STKPTR(0, 0, 0), 1));
  EXPECT_EQ(weights.count(), 34);
}

TEST(WeightsTest, LiveUpdateAdjustsOnlyChangedBarsLikeAFullCopy) {
  // 300 daily bars, 30 events spread over them.
  std::vector<ChartBar> ordered;
  PackedTime day = MakePackedTime(2023, 1, 2, 15);
  for (int i = 0; i < 300; ++i) {
    ordered.push_back(Bar(day, 1000 + (i * 37) % 500));
    NextDay(&day);
  }
  std::vector<WeightRecord> events;
  for (int e = 0; e < 30; ++e) {
    events.push_back(Event(PackedDate(ordered[5 + e * 10].time), (e % 3) * kPerTen, e * 3, (e % 4) * kPerTen, 800));
  }
  const int n = static_cast<int>(events.size());

  struct Case {
    const char* what;
    int changedAt;   // -1: a bar appended
    std::uint32_t newClose;
  };
  const Case cases[] = {{"last bar ticks", 299, 1234}, {"a bar appended", -1, 999}, {"middle bar revised", 150, 1500},
                        {"first bar revised", 0, 900}, {"bar 200 revised", 200, 1100}, {"nothing changed", 299, 0}};
  // A damaged cache can hold a bar out of time order; the live path must still agree.
  std::vector<ChartBar> disordered = ordered;
  disordered[200].time = ordered[40].time;
  for (const std::vector<ChartBar>* series : {&ordered, &disordered}) {
    const std::vector<ChartBar>& raw = *series;
    for (const WeightMode mode : {WeightMode::kForward, WeightMode::kBackward}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (mode == WeightMode::kForward ? " forward" : " backward") +
                     (series == &ordered ? "" : " disordered"));
        std::vector<ChartBar> shown = raw;
        AdjustBars(mode, shown.data(), static_cast<int>(shown.size()), events.data(), n);

        std::vector<ChartBar> next = raw;
        if (c.changedAt < 0) {
          PackedTime after = next.back().time;
          NextDay(&after);
          next.push_back(Bar(after, c.newClose));
        } else if (c.newClose != 0) {
          next[c.changedAt].close = c.newClose;
          next[c.changedAt].high = c.newClose + 5;
        }
        const int first = FirstDifferentBar(raw.data(), static_cast<int>(raw.size()), next.data(),
                                            static_cast<int>(next.size()));
        shown.resize(next.size());
        std::memcpy(shown.data() + first, next.data() + first, (next.size() - first) * sizeof(ChartBar));
        AdjustBarsFrom(mode, shown.data(), static_cast<int>(shown.size()), first, events.data(), n);

        std::vector<ChartBar> full = next;
        AdjustBars(mode, full.data(), static_cast<int>(full.size()), events.data(), n);
        ASSERT_EQ(shown.size(), full.size());
        EXPECT_EQ(std::memcmp(shown.data(), full.data(), full.size() * sizeof(ChartBar)), 0);
      }
    }
  }
}

TEST(WeightsTest, FirstDifferentBar) {
  std::vector<ChartBar> a = {Bar(Day(1), 10), Bar(Day(2), 11), Bar(Day(3), 12)};
  std::vector<ChartBar> b = a;
  b[1].volume += 1;
  EXPECT_EQ(FirstDifferentBar(a.data(), 3, b.data(), 3), 1);
  EXPECT_EQ(FirstDifferentBar(a.data(), 3, a.data(), 3), 3);
  EXPECT_EQ(FirstDifferentBar(a.data(), 2, a.data(), 3), 2);
  EXPECT_EQ(FirstDifferentBar(a.data(), 3, a.data(), 1), 1);
  EXPECT_EQ(FirstDifferentBar(nullptr, 3, a.data(), 3), 0);
  EXPECT_EQ(FirstDifferentBar(a.data(), -1, a.data(), 3), 0);
}

}  // namespace
