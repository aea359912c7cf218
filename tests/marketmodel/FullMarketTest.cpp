// The full-size local market: its universe (boards in their code ranges, unique names whose
// pinyin initials the keyboard wizard finds, futures months by date) and the rules of its prices
// over the ten years from the epoch, checked on samples of each kind of instrument.
#include "MarketModel.h"
#include "MarketModelTestUtil.h"
#include "ModelUniverse.h"

#include "shell/SmartKBSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using zuvo::model::MarketModel;
using zuvo::model::MarketSize;
using zuvo::model::ModelMarket;

namespace {

constexpr PackedTime kDay = MakePackedTime(2024, 6, 28);
constexpr PackedTime kTenYears = MakePackedTime(2025, 1, 3);

using marketmodeltest::At;

int Find(const MarketModel& model, int market, const char* code) {
  const int index = model.FindInstrument(market, code);
  EXPECT_GE(index, 0) << code;
  return index;
}

std::string Codes(const std::vector<InstrumentRecord>& records, const char* product) {
  std::string codes;
  for (const InstrumentRecord& record : records) {
    std::size_t letters = 0;
    while (record.code[letters] >= 'A' && record.code[letters] <= 'Z') ++letters;
    if (std::string(record.code, letters) == product) codes += std::string(record.code + letters) + " ";
  }
  return codes;
}

class FullMarketTest : public testing::Test {
 protected:
  static MarketModel& Model() {
    static MarketModel model(zuvo::model::FullMarkets(kDay), 1, MarketSize::kFull);
    return model;
  }
};

TEST(FullUniverseTest, BoardsHoldTheirRealCodeRangesAtMarketSize) {
  const std::vector<ModelMarket> markets = zuvo::model::FullMarkets(kDay);
  ASSERT_EQ(markets.size(), 4u);
  std::map<std::string, int> counts;
  for (std::size_t m = 0; m < markets.size(); ++m) {
    const ModelMarket& market = markets[m];
    EXPECT_LE(market.instruments.size(), +market.record.capacity) << market.record.code;
    EXPECT_LE(market.instruments.size(), 7168u) << market.record.code;   // the quote list's rows
    for (const InstrumentRecord& record : market.instruments) {
      const std::string code = record.code;
      const std::string category = market.record.categories[record.category].name;
      const std::string board = std::string(market.record.code) + " " + category;
      ++counts[board];
      const bool starts3 = [&](std::initializer_list<const char*> prefixes) {
        for (const char* prefix : prefixes) {
          if (code.rfind(prefix, 0) == 0) return true;
        }
        return false;
      }(board == "SH A股"     ? std::initializer_list<const char*>{"600", "601", "603", "605"}
        : board == "SH 科创板" ? std::initializer_list<const char*>{"688"}
        : board == "SH B股"    ? std::initializer_list<const char*>{"900"}
        : board == "SZ A股"    ? std::initializer_list<const char*>{"000", "001"}
        : board == "SZ 中小板" ? std::initializer_list<const char*>{"002", "003"}
        : board == "SZ 创业板" ? std::initializer_list<const char*>{"300", "301"}
        : board == "SZ B股"    ? std::initializer_list<const char*>{"200"}
                               : std::initializer_list<const char*>{""});
      EXPECT_TRUE(starts3) << board << " " << code;
    }
  }
  EXPECT_GE(counts["SH A股"] + counts["SH 科创板"], 1500);
  EXPECT_GE(counts["SZ A股"] + counts["SZ 中小板"] + counts["SZ 创业板"], 1500);
  for (const char* board : {"SH 科创板", "SZ 创业板", "SZ 中小板", "SH B股", "SZ B股", "SH 指数", "SZ 指数", "SH 基金",
                            "SZ 基金", "SH 债券", "SZ 债券"}) {
    EXPECT_GE(counts[board], 4) << board;
  }
  EXPECT_GE(counts["HK 主板"], 200);
  std::set<std::string> products;
  for (const InstrumentRecord& record : markets[2].instruments) {
    std::size_t letters = 0;
    while (record.code[letters] >= 'A' && record.code[letters] <= 'Z') ++letters;
    products.insert(std::string(record.code, letters));
  }
  EXPECT_GE(products.size(), 40u);
}

TEST(FullUniverseTest, NamesAreUniqueAndTheWizardFindsThemByTheirInitials) {
  // Every part's characters lie in the level-1 range of the letter its reading begins with.
  for (const zuvo::model::NamePart& part : zuvo::model::NameParts()) {
    const std::string text = part.text;
    std::string initials;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char lead = static_cast<unsigned char>(text[i]);
      if (lead >= 0x81 && i + 1 < text.size()) {
        const int letter = PinyinInitialOf(lead, static_cast<unsigned char>(text[i + 1]));
        initials += letter < 0 ? '?' : static_cast<char>('A' + letter);
        i += 2;
      } else {
        initials += static_cast<char>(std::toupper(lead));
        ++i;
      }
    }
    EXPECT_EQ(initials, part.initials) << "part " << part.initials;
  }
  // Names fit their field, never repeat, and are made of level-1 characters only, so the
  // wizard matches each by the initials of its characters.
  std::set<std::string> names;
  for (const ModelMarket& market : zuvo::model::FullMarkets(kDay)) {
    for (const InstrumentRecord& record : market.instruments) {
      const std::string name = record.name;
      EXPECT_LE(name.size(), 8u) << record.code;
      EXPECT_TRUE(names.insert(name).second) << "repeated name of " << record.code;
      std::string initials;
      for (std::size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        if (lead >= 0x81) {
          const int letter = PinyinInitialOf(lead, static_cast<unsigned char>(name[i + 1]));
          EXPECT_GE(letter, 0) << record.code << " has a character outside level 1: " << std::hex << +lead << " "
                               << +static_cast<unsigned char>(name[i + 1]);
          initials += static_cast<char>('A' + letter);
          i += 2;
        } else {
          initials += name[i++];
        }
      }
      EXPECT_TRUE(PinyinMatch(record.name, initials.c_str(), static_cast<int>(initials.size()), PinyinLevel2Table{}))
          << record.code;
    }
  }
}

TEST(FullUniverseTest, FuturesListTheMonthsOfTheirCycleFromTheDateOn) {
  const MarketRecord market = zuvo::model::FullMarkets(kDay)[2].record;
  struct Case {
    PackedTime day;
    const char* product;
    const char* months;
  };
  const Case cases[] = {
      // Monthly: the next twelve, the current one until its 15th.
      {MakePackedTime(2026, 12, 1), "CU", "2612 2701 2702 2703 2704 2705 2706 2707 2708 2709 2710 2711 "},
      {MakePackedTime(2026, 12, 15), "CU", "2612 2701 2702 2703 2704 2705 2706 2707 2708 2709 2710 2711 "},
      {MakePackedTime(2026, 12, 16), "CU", "2701 2702 2703 2704 2705 2706 2707 2708 2709 2710 2711 2712 "},
      // Odd months: six of them.
      {MakePackedTime(2026, 12, 1), "M", "2701 2703 2705 2707 2709 2711 "},
      {MakePackedTime(2027, 1, 18), "M", "2703 2705 2707 2709 2711 2801 "},
      // Stock index: this month, the next and two quarter months; the month ends its third Friday.
      {MakePackedTime(2026, 12, 1), "IF", "2612 2701 2703 2706 "},
      {MakePackedTime(2026, 12, 18), "IF", "2612 2701 2703 2706 "},
      {MakePackedTime(2026, 12, 21), "IF", "2701 2702 2703 2706 "},
      // Bonds: three quarter months, ending the second Friday.
      {MakePackedTime(2026, 12, 11), "T", "2612 2703 2706 "},
      {MakePackedTime(2026, 12, 14), "T", "2703 2706 2709 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(zuvo::model::ListedContracts(market, c.day), c.product), c.months)
        << c.product << " on " << PackedDay(c.day) << "/" << PackedMonth(c.day) << "/" << PackedYear(c.day);
  }
  // The model gives the listing of any date, whatever it was built with.
  MarketModel model(zuvo::model::FullMarkets(kDay), 1, MarketSize::kFull);
  const std::vector<InstrumentRecord> december = model.NameTable(2, MakePackedTime(2026, 12, 1));
  EXPECT_EQ(Codes(december, "CU"), Codes(zuvo::model::ListedContracts(market, MakePackedTime(2026, 12, 1)), "CU"));
  for (std::size_t i = 0; i < december.size(); ++i) {
    EXPECT_EQ(december[i].index, i);
    EXPECT_EQ(december[i].market, 2);
  }
  EXPECT_EQ(model.NameTable(0, MakePackedTime(2026, 12, 1)).size(), static_cast<std::size_t>(model.InstrumentCount(0)));
}

TEST_F(FullMarketTest, LevelsStayTypicalOfTheirKindForTenYearsWithinTheDailyLimits) {
  const MarketModel& model = Model();
  struct Sample {
    int market;
    const char* code;
    double low;          // shown price bounds over the ten years
    double high;
    double limit;        // daily limit (0: none)
    double minVolatility;   // yearly, of the day closes
    double maxVolatility;
  };
  std::vector<Sample> samples = {
      {0, "000016", 1200, 5000, 0, 0.10, 0.35},
      {1, "399006", 900, 4500, 0, 0.10, 0.40},
      {3, "HKCEI", 3500, 15000, 0, 0.10, 0.40},
  };
  // The first fund and bonds of each stock market: funds about the market, bonds near 100.
  for (int market : {0, 1}) {
    for (const char* kind : {"基金", "债券"}) {
      for (int index = 0; index < model.InstrumentCount(market); ++index) {
        const InstrumentRecord& record = *model.Instrument(market, index);
        if (std::string(model.Market(market)->record.categories[record.category].name) != kind) continue;
        const bool fund = std::string(kind) == "基金";
        samples.push_back({market, record.code, fund ? 0.3 : 75, fund ? 10.0 : 160.0, 0.1, fund ? 0.08 : 0.0, fund ? 0.45 : 0.15});
        break;
      }
    }
  }
  // Stocks: every 97th of each market, with their board's limit.
  for (int market : {0, 1, 3}) {
    for (int index = 0; index < model.InstrumentCount(market); index += 97) {
      const InstrumentRecord& record = *model.Instrument(market, index);
      const std::string code = record.code;
      const std::string category = model.Market(market)->record.categories[record.category].name;
      if (category == "指数" || category == "基金" || category == "债券") continue;
      const bool growth = category == "科创板" || category == "创业板";
      const bool bShare = category == "B股";
      samples.push_back({market, record.code, bShare || market == 3 ? 0.1 : 1.0, market == 3 ? 800.0 : 400.0,
                         market == 3 ? 0 : (growth ? 0.2 : 0.1), 0.15, 0.90});
    }
  }
  // Futures contracts of a few products.
  for (const auto& [code, low, high] : {std::tuple{"CU2409", 35000.0, 150000.0}, std::tuple{"M2409", 1600.0, 7000.0},
                                        std::tuple{"AU2412", 220.0, 950.0}, std::tuple{"IF2409", 1800.0, 8000.0}}) {
    samples.push_back({2, code, low, high, 0.1, 0.05, 0.60});
  }

  int stocksInRange = 0, stocks = 0;
  for (const Sample& sample : samples) {
    const int index = model.FindInstrument(sample.market, sample.code);
    ASSERT_GE(index, 0) << sample.code;
    const InstrumentRecord& record = *model.Instrument(sample.market, index);
    const std::vector<ChartBar> bars =
        model.Bars(sample.market, index, kBarFileDay, zuvo::model::kModelEpoch, sample.market == 2 ? kDay : kTenYears);
    ASSERT_GT(bars.size(), sample.market == 2 ? 100u : 2500u) << sample.code;
    const double divisor = record.priceDivisor;
    double sum = 0, squares = 0;
    std::uint32_t previous = 0;
    for (const ChartBar& bar : bars) {
      const PackedTime day = bar.time;
      EXPECT_GE(bar.low / divisor, sample.low) << sample.code << " on " << day;
      EXPECT_LE(bar.high / divisor, sample.high) << sample.code << " on " << day;
      const std::uint32_t base = model.PrevClose(sample.market, index, day);
      if (sample.limit > 0) {
        EXPECT_LE(bar.high, std::floor(base * (1 + sample.limit)) + 1) << sample.code << " on " << day;
        EXPECT_GE(bar.low, std::ceil(base * (1 - sample.limit)) - 1) << sample.code << " on " << day;
      }
      EXPECT_LE(bar.low, std::min(bar.open, bar.close));
      EXPECT_GE(bar.high, std::max(bar.open, bar.close));
      if (previous != 0) {
        const double move = std::log(static_cast<double>(bar.close) / base);
        sum += move;
        squares += move * move;
      }
      previous = bar.close;
    }
    const double n = static_cast<double>(bars.size() - 1);
    const double yearly = std::sqrt((squares - sum * sum / n) / n * 250);
    EXPECT_GE(yearly, sample.minVolatility) << sample.code;
    EXPECT_LE(yearly, sample.maxVolatility) << sample.code;
    if (sample.maxVolatility == 0.90) {
      ++stocks;
      const double median = bars[bars.size() / 2].close / divisor;
      if (median >= 2 && median <= 200) ++stocksInRange;
    }
  }
  // Mostly between 2 and 200 yuan (B shares, quoted in dollars, and pennies in Hong Kong aside).
  EXPECT_GE(stocksInRange * 10, stocks * 7) << stocksInRange << " of " << stocks;
}

TEST_F(FullMarketTest, AnIndexMovesWithItsMembersWeightedMoves) {
  const MarketModel& model = Model();
  for (const auto& [market, code] : {std::pair{0, "000016"}, std::pair{1, "399006"}, std::pair{3, "HKCEI"}}) {
    const int index = Find(model, market, code);
    const auto members = model.IndexMembers(market, index);
    ASSERT_GE(members.size(), 50u) << code;
    for (const PackedTime day : {MakePackedTime(2016, 3, 9), MakePackedTime(2020, 7, 6), kDay}) {
      // The day: close / base of the index is the weighted move of its members.
      double weightedBase = 0, weightedClose = 0, volume = 0;
      for (const auto& member : members) {
        const ChartBar bar = model.Bars(member.market, member.index, kBarFileDay, day, day).at(0);
        weightedBase += member.weight * model.PrevClose(member.market, member.index, day);
        weightedClose += member.weight * bar.close;
        volume += bar.volume;
      }
      const ChartBar own = model.Bars(market, index, kBarFileDay, day, day).at(0);
      const double base = model.PrevClose(market, index, day);
      EXPECT_NEAR(own.close, base * weightedClose / weightedBase, 1.0) << code << " on " << day;
      EXPECT_NEAR(own.volume, volume, volume * 1e-6) << code;
      // During the day: the index row agrees with its list.
      for (const int minute : {10 * 60 + 7, 11 * 60 + 20, 14 * 60 + 31}) {
        const std::int64_t now = At(PackedYear(day), PackedMonth(day), PackedDay(day), minute / 60, minute % 60) + 40;
        double last = 0, start = 0;
        for (const auto& member : members) {
          const QuoteRecord quote = model.Quote(member.market, member.index, now);
          last += member.weight * quote.last;
          start += member.weight * model.PrevClose(member.market, member.index, day);
        }
        const QuoteRecord quote = model.Quote(market, index, now);
        EXPECT_NEAR(quote.last / base - 1, last / start - 1, 0.004) << code << " at " << minute;
      }
    }
  }
}

TEST_F(FullMarketTest, ContractsTradeFromListingToExpiryWithOpenInterestBuildingAndRunningOff) {
  const MarketModel& model = Model();
  for (const char* code : {"CU2409", "M2409", "IF2409"}) {
    const int index = Find(model, 2, code);
    const std::vector<ChartBar> bars = model.Bars(2, index, kBarFileDay, zuvo::model::kModelEpoch, kTenYears);
    ASSERT_GT(bars.size(), 40u) << code;
    EXPECT_GT(bars.front().time, MakePackedTime(2023, 1, 1)) << code << " trades before its listing";
    EXPECT_LT(bars.back().time, MakePackedTime(2024, 9, 30)) << code << " trades after its month";
    EXPECT_EQ(PackedMonth(bars.back().time), 9) << code;
    float peak = 0;
    for (const ChartBar& bar : bars) peak = std::max(peak, bar.amount);
    EXPECT_LT(bars.front().amount, peak / 4) << code;
    EXPECT_LT(bars.back().amount, peak / 2) << code;
    // The day's trades end at the day's figures: settlement, open interest, volume.
    const PackedTime day = MakePackedTime(2024, 6, 27);
    const ChartBar bar = model.Bars(2, index, kBarFileDay, day, day).at(0);
    const std::vector<TradeRecord> trades = model.DayTrades(2, index, day);
    ASSERT_FALSE(trades.empty());
    double volume = 0;
    for (const TradeRecord& trade : trades) volume += trade.volume;
    EXPECT_EQ(trades.back().openInterest, bar.amount);
    EXPECT_EQ(trades.front().price, bar.open);
    EXPECT_EQ(trades.back().price, bar.close);
    EXPECT_DOUBLE_EQ(volume, bar.volume);
    const QuoteRecord quote = model.Quote(2, index, At(2024, 6, 28, 8, 0));
    EXPECT_EQ(quote.settlement, bar.settlement);
    EXPECT_EQ(quote.high, bar.high);
    EXPECT_EQ(quote.low, bar.low);
  }
}

TEST_F(FullMarketTest, AMajorCompanyTradesMoreMoneyThanASmallOneAndTradesMatchTheirDay) {
  const MarketModel& model = Model();
  // The 601 range holds the large companies; amounts follow price x volume.
  double large = 0, small = 0;
  int largeCount = 0, smallCount = 0;
  for (int index = 0; index < model.InstrumentCount(0); index += 7) {
    const InstrumentRecord& record = *model.Instrument(0, index);
    if (record.category != 1) continue;
    const ChartBar bar = model.Bars(0, index, kBarFileDay, kDay, kDay).at(0);
    const double typical = (bar.open + bar.high + bar.low + bar.close) / 4.0 / record.priceDivisor;
    EXPECT_NEAR(bar.amount / bar.volume, typical, typical * 0.02) << record.code;
    if (std::strncmp(record.code, "601", 3) == 0) {
      large += bar.amount;
      ++largeCount;
    } else if (std::strncmp(record.code, "603", 3) == 0) {
      small += bar.amount;
      ++smallCount;
    }
  }
  ASSERT_GT(largeCount, 0);
  ASSERT_GT(smallCount, 0);
  EXPECT_GT(large / largeCount, 2 * small / smallCount);
  // A stock's and an index's day: its trades give its bar.
  for (const auto& [market, code] : {std::pair{0, "600000"}, std::pair{0, "000016"}, std::pair{1, "300001"}}) {
    const int index = model.FindInstrument(market, code);
    if (index < 0) continue;
    const ChartBar bar = model.Bars(market, index, kBarFileDay, kDay, kDay).at(0);
    const std::vector<TradeRecord> trades = model.DayTrades(market, index, kDay);
    ASSERT_FALSE(trades.empty());
    std::uint32_t high = 0, low = UINT32_MAX;
    for (const TradeRecord& trade : trades) {
      if (code[0] != '0') {
        EXPECT_EQ(std::fmod(trade.volume, 100.0f), 0.0f) << code << " trades in part lots";
      }
      high = std::max(high, trade.price);
      low = std::min(low, trade.price);
    }
    EXPECT_EQ(trades.front().price, bar.open) << code;
    EXPECT_EQ(trades.back().price, bar.close) << code;
    EXPECT_EQ(high, bar.high) << code;
    EXPECT_EQ(low, bar.low) << code;
    const QuoteRecord quote = model.Quote(market, index, At(2024, 6, 28, 16, 0));
    EXPECT_FLOAT_EQ(quote.volume, bar.volume) << code;
    EXPECT_FLOAT_EQ(quote.amount, bar.amount) << code;
    // The tick cache's cumulative volume ends at the day's volume the quote shows.
    const std::vector<TradeRecord> ticks = model.DayTicks(market, index, kDay);
    ASSERT_EQ(ticks.size(), trades.size()) << code;
    EXPECT_EQ(ticks.back().volume, quote.volume) << code;
  }
}

}  // namespace

namespace {

// The stock's trades of each minute, as TrendDay numbers its slots: slot 0 the opening trade,
// slot j + 1 the trades of minute j after it (the full market trades every minute).
std::vector<std::vector<TradeRecord>> TradesBySlot(const std::vector<TradeRecord>& trades) {
  std::vector<std::vector<TradeRecord>> slots;
  if (trades.empty()) return slots;
  slots.push_back({trades.front()});
  for (std::size_t i = 1; i < trades.size(); ++i) {
    if (slots.size() == 1 || trades[i].time != slots.back().back().time) slots.emplace_back();
    slots.back().push_back(trades[i]);
  }
  return slots;
}

// The amount of a stock is its trades' price x volume: the day's average price (amount over
// volume, the quote board's 均价) lies within the day's range, and each minute's within the
// prices its trades were made at, so the average and the trend's own average line agree.
TEST_F(FullMarketTest, AStocksAmountIsItsTradesPriceTimesVolume) {
  const MarketModel& model = Model();
  int checked = 0;
  for (int index = 0; index < model.InstrumentCount(0); index += 11) {
    const InstrumentRecord& record = *model.Instrument(0, index);
    if (record.category != 1 && std::strcmp(record.code, "600001") != 0) continue;
    SCOPED_TRACE(record.code);
    const double divisor = record.priceDivisor;
    const ChartBar bar = model.Bars(0, index, kBarFileDay, kDay, kDay).at(0);
    const std::vector<TradeRecord> trades = model.DayTrades(0, index, kDay);
    ASSERT_FALSE(trades.empty());
    double priceVolume = 0;
    for (const TradeRecord& trade : trades) priceVolume += trade.price / divisor * static_cast<double>(trade.volume);
    EXPECT_NEAR(bar.amount, priceVolume, priceVolume * 1e-3) << "the day's amount is its trades' price x volume";
    const double average = bar.amount / bar.volume * divisor;
    EXPECT_GE(average, bar.low);
    EXPECT_LE(average, bar.high);

    const std::vector<TrendDayMinute> slots = model.TrendDay(0, index, kDay);
    const auto bySlot = TradesBySlot(trades);
    ASSERT_EQ(bySlot.size(), slots.size());
    for (std::size_t i = 1; i < slots.size(); ++i) {
      if (slots[i].volume <= 0) continue;
      std::uint32_t low = UINT32_MAX, high = 0;
      for (const TradeRecord& trade : bySlot[i]) {
        low = std::min(low, trade.price);
        high = std::max(high, trade.price);
      }
      const double minuteAverage = slots[i].amount / slots[i].volume * divisor;
      ASSERT_GE(minuteAverage, low * (1 - 1e-3)) << "slot " << i;
      ASSERT_LE(minuteAverage, high * (1 + 1e-3)) << "slot " << i;
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

}  // namespace

namespace {

// The day totals a trade-details reply heads with (buyer- and seller-initiated volume, an
// undetermined trade counted half to each) are the day's trades so far by side, and together
// they are the quote's day volume, at any moment of the day: the side panel's 外盘 and 内盘 add
// up to its 总手.
void ExpectDayTotalsAreTheTradesSums(const MarketModel& model, int market, int index, std::int64_t now) {
  const InstrumentRecord& record = *model.Instrument(market, index);
  SCOPED_TRACE(std::string(record.code) + " at " + std::to_string(now));
  const std::vector<TradeRecord> trades = model.TodayTrades(market, index, now);
  double volume = 0, buy = 0, sell = 0, neutral = 0;
  for (const TradeRecord& trade : trades) {
    volume += trade.volume;
    if (trade.direction == kTradeBuy) {
      buy += trade.volume;
    } else if (trade.direction == kTradeSell) {
      sell += trade.volume;
    } else {
      neutral += trade.volume;
    }
  }
  // No side: half to each in whole lots, the odd lot to the side with less (the buyer's on a tie).
  const double lot = record.volumeDivisor != 0 ? record.volumeDivisor : 1;
  const double neutralLots = std::round(neutral / lot);
  double buyLots = std::floor(neutralLots / 2);
  if (buyLots * 2 < neutralLots && buy <= sell) buyLots += 1;
  buy += buyLots * lot;
  sell += neutral - buyLots * lot;
  const zuvo::model::TradeDetails details = model.TodayDetails(market, index, now);
  const QuoteRecord quote = model.Quote(market, index, now);
  const double slack = volume * 1e-6 + 1;
  EXPECT_NEAR(details.header.buyVolume, buy, slack);
  EXPECT_NEAR(details.header.sellVolume, sell, slack);
  EXPECT_NEAR(double{details.header.buyVolume} + details.header.sellVolume, quote.volume, slack) << "外盘 + 内盘 = 总手";
  EXPECT_NEAR(quote.volume, volume, slack);
  if (!trades.empty()) {
    ASSERT_FALSE(details.minutes.empty());
    EXPECT_NEAR(details.minutes.back().cumVolume, quote.volume, slack);
  }
}

TEST_F(FullMarketTest, TheDayTotalsOfTheDetailsHeadAreTheTradesBySideAndAddUpToTheDayVolumeAtEveryMoment) {
  const MarketModel& model = Model();
  // The first instrument of every category of every market, and a large company.
  std::vector<std::pair<int, int>> samples;
  for (int market = 0; market < model.MarketCount(); ++market) {
    std::set<int> seen;
    for (int index = 0; index < model.InstrumentCount(market); ++index) {
      if (seen.insert(model.Instrument(market, index)->category).second) samples.emplace_back(market, index);
    }
  }
  for (int index = 0; index < model.InstrumentCount(0); ++index) {
    if (std::strncmp(model.Instrument(0, index)->code, "601", 3) != 0) continue;
    samples.emplace_back(0, index);
    break;
  }
  // In every market the first instrument with trades of no side by 09:37 (it opened at the
  // previous close and has not moved since): their volume belongs to the day too.
  for (int market = 0; market < model.MarketCount(); ++market) {
    for (int index = 0; index < model.InstrumentCount(market); ++index) {
      const std::vector<TradeRecord> trades = model.TodayTrades(market, index, At(2024, 6, 28, 9, 37, 10));
      if (std::none_of(trades.begin(), trades.end(),
                       [](const TradeRecord& trade) { return trade.direction == kTradeUndetermined; }))
        continue;
      samples.emplace_back(market, index);
      break;
    }
  }
  for (const auto& [market, index] : samples) {
    for (const std::int64_t now : {At(2024, 6, 28, 9, 30), At(2024, 6, 28, 9, 30, 40), At(2024, 6, 28, 9, 37, 10),
                                   At(2024, 6, 28, 10, 44, 59), At(2024, 6, 28, 13, 0, 30), At(2024, 6, 28, 14, 59, 59),
                                   At(2024, 6, 28, 15, 30), At(2024, 6, 28, 21, 30)}) {
      ExpectDayTotalsAreTheTradesSums(model, market, index, now);
    }
  }
}

}  // namespace
