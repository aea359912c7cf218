// The price-volume distribution: its buckets, totals, natures and copy buffer built from trades
// (shares, futures with an extra record, lots of 10 units, damaged trades, a day in shares past
// 2^32, out of memory), and the trend view's distribution page: its rows, caption and the cells
// it paints, read back as texts and pixels.
#include "trend/DistributePrice.h"

#include "TrendViewFixture.h"
#include "chart/TradeNature.h"
#include "core/GuardedAlloc.h"
#include "data/AgentLoad.h"
#include "data/DataAgent.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using trendtest::TrendMarkets;
using zuvo::trend::CDistributePrice;
using zuvo::trend::PriceBucket;

constexpr std::uint8_t kBuy = kTradeBuy;
constexpr std::uint8_t kSell = kTradeSell;
constexpr std::uint8_t kUnknown = kTradeUndetermined;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TradeRecord T(std::uint32_t price, float volume, std::uint8_t direction, float openInterest = 0) {
  TradeRecord trade = trendtest::Trade(price, volume, openInterest);
  trade.direction = direction;
  return trade;
}

struct WantedBucket {
  std::uint32_t price;
  std::uint64_t seller;
  std::uint64_t buyer;
  std::uint8_t relation;
  bool operator==(const WantedBucket&) const = default;
};

std::vector<WantedBucket> BucketsOf(const CDistributePrice& distribution) {
  std::vector<WantedBucket> buckets;
  for (int i = 0; i < distribution.BucketCount(); ++i) {
    const PriceBucket& b = *distribution.Bucket(i);
    buckets.push_back({b.price, b.sellerVolume, b.buyerVolume, b.relation});
  }
  return buckets;
}

void PrintTo(const WantedBucket& b, std::ostream* out) {
  *out << "{" << b.price << " seller " << b.seller << " buyer " << b.buyer << " relation " << int{b.relation} << "}";
}

class DistributePriceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TrendViewAttrs& attrs : {markets.Share(), markets.Future()}) markets.QuoteOf(attrs).prevClose = 100;
  }

  static QuoteExtraRecord& ExtraOf(const TrendViewAttrs& attrs) {
    return MarketTables[attrs.instrument.market]->extras[attrs.instrument.index];
  }
  static InstrumentRecord& RecordOf(const TrendViewAttrs& attrs) {
    return MarketTables[attrs.instrument.market]->names[attrs.instrument.index];
  }

  bool Run(const std::vector<TradeRecord>& trades, const TrendViewAttrs& attrs) {
    return distribution.Fill(trades.data(), static_cast<int>(trades.size()), attrs) && distribution.Build(attrs);
  }

  TrendMarkets markets;
  CDistributePrice distribution;
};

// ---- Buckets, totals and natures ----------------------------------------------------------------

TEST_F(DistributePriceTest, BucketsTotalsAndNaturesOfADay) {
  struct Case {
    const char* name;
    bool futures;
    std::uint32_t volumeDivisor;
    float referenceOpenInterest;   // the extra record's; 0: not filled
    std::vector<TradeRecord> trades;
    std::vector<WantedBucket> buckets;
    std::uint64_t total;
    std::map<int, std::uint64_t> natures;      // futures: every other nature is 0
    std::map<int, std::uint64_t> remainders;   // futures: every other remainder is 0
  };
  const Case cases[] = {
      {"descending prices, each against the previous close",
       false, 1, 0,
       {T(101, 1, kBuy), T(99, 2, kSell), T(100, 3, kUnknown), T(101, 4, kSell)},
       {{101, 4, 1, 1}, {100, 3, 0, 2}, {99, 2, 0, 3}},
       10, {}, {}},
      {"seller-initiated and undetermined trades are the seller side",
       false, 1, 0,
       {T(100, 30, kBuy), T(100, 5, kSell), T(100, 5, kUnknown)},
       {{100, 10, 30, 2}},
       40, {}, {}},
      {"an opening trade keeps what did not open",
       true, 1, 1000,
       {T(100, 10, kBuy, 1004)},
       {{100, 0, 10, 2}},
       10, {{5, 10}}, {{5, 6}}},
      {"open interest moved by more than the trade",
       true, 1, 1000,
       {T(100, 10, kBuy, 1012)},
       {{100, 0, 10, 2}},
       10, {{5, 10}}, {}},
      {"lots of 10 units: the change and the volume both in lots",
       true, 10, 1000,
       {T(100, 100, kSell, 960), T(100, 100, kBuy, 1060)},
       {{100, 100, 100, 2}},
       200, {{8, 100}, {3, 100}}, {{8, 60}}},
      {"double open, double close, short opening and closing",
       true, 1, 1000,
       {T(102, 10, kBuy, 1010), T(101, 10, kSell, 1000), T(100, 10, kSell, 1002), T(100, 10, kBuy, 999)},
       {{102, 0, 10, 1}, {101, 10, 0, 1}, {100, 10, 10, 2}},
       40, {{3, 10}, {4, 10}, {6, 10}, {7, 10}}, {{6, 8}, {7, 7}}},
      {"the first trade before the extra record is filled is a swap",
       true, 1, 0,
       {T(100, 10, kSell, 5000)},
       {{100, 10, 0, 2}},
       10, {{2, 10}}, {}},
      {"damaged trades: price 0 left out, volume 0 or NaN counts 0, open interest 0 or NaN is a swap",
       true, 1, 1000,
       {T(0, 50, kBuy, 1000), T(101, 0, kBuy, 1000), T(100, kNaN, kSell, kNaN), T(100, 5, 7, 0),
        T(99, -3, kBuy, 1000), T(99, std::numeric_limits<float>::infinity(), kSell, 1000)},
       {{101, 0, 0, 1}, {100, 5, 0, 2}, {99, 0, 0, 3}},
       5, {{2, 5}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TrendViewAttrs attrs = c.futures ? markets.Future() : markets.Share();
    RecordOf(attrs).volumeDivisor = c.volumeDivisor;
    ExtraOf(attrs) = QuoteExtraRecord{};
    ExtraOf(attrs).filled = c.referenceOpenInterest != 0 ? 1 : 0;
    ExtraOf(attrs).refVolume = c.referenceOpenInterest;

    CDistributePrice fresh;
    ASSERT_TRUE(fresh.Fill(c.trades.data(), static_cast<int>(c.trades.size()), attrs));
    ASSERT_TRUE(fresh.Build(attrs));
    EXPECT_EQ(BucketsOf(fresh), c.buckets);
    EXPECT_EQ(fresh.Total(), c.total);
    std::uint64_t largest = 0;
    for (const WantedBucket& b : c.buckets) largest = std::max(largest, b.seller + b.buyer);
    EXPECT_EQ(fresh.Largest(), largest);
    if (!c.futures) continue;
    for (int code = 1; code <= 8; ++code) {
      SCOPED_TRACE(code);
      EXPECT_EQ(fresh.NatureVolume(code), c.natures.count(code) ? c.natures.at(code) : 0u);
      EXPECT_EQ(fresh.Remainder(code), c.remainders.count(code) ? c.remainders.at(code) : 0u);
    }
    // The trade list and the trade page read the same natures.
    std::map<int, std::uint64_t> listed;
    for (int i = 0; i < static_cast<int>(c.trades.size()); ++i) {
      const TradeRecord& trade = c.trades[static_cast<std::size_t>(i)];
      if (trade.price == 0) continue;
      const int code = zuvo::chart::TradeNature(c.trades.data(), static_cast<int>(c.trades.size()), i,
                                                &ExtraOf(attrs), c.volumeDivisor).code;
      listed[code] += std::isfinite(trade.volume) && trade.volume > 0 ? static_cast<std::uint64_t>(trade.volume) : 0;
    }
    for (const auto& [code, volume] : listed) EXPECT_EQ(fresh.NatureVolume(code), volume) << "nature " << code;
  }
}

TEST_F(DistributePriceTest, ManyTradesOverManyPricesMatchAPlainCount) {
  // More trades than a 16-bit count holds, at prices in random order: the buckets come out in
  // descending price with each price's volume on its side.
  std::mt19937 random(7);
  std::vector<TradeRecord> trades;
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>, std::greater<>> expected;
  for (int i = 0; i < 70000; ++i) {
    const std::uint32_t price = 50 + random() % 300;
    const auto volume = static_cast<std::uint32_t>(1 + random() % 900);
    const std::uint8_t direction = static_cast<std::uint8_t>(random() % 3);
    trades.push_back(T(price, static_cast<float>(volume), direction));
    (direction == kBuy ? expected[price].second : expected[price].first) += volume;
  }
  ASSERT_TRUE(Run(trades, markets.Share()));
  std::vector<WantedBucket> wanted;
  for (const auto& [price, sides] : expected)
    wanted.push_back({price, sides.first, sides.second, static_cast<std::uint8_t>(price > 100 ? 1 : price == 100 ? 2 : 3)});
  EXPECT_EQ(BucketsOf(distribution), wanted);
  EXPECT_EQ(distribution.TradeCount(), 70000);
}

TEST_F(DistributePriceTest, ADayCountedInSharesKeepsEveryShare) {
  // 5 * 10^9 shares pass 2^32; one share more than 2^24 is lost by a float running sum.
  std::vector<TradeRecord> trades;
  for (int i = 0; i < 30; ++i) trades.push_back(T(101, 1e8f, kBuy));
  for (int i = 0; i < 20; ++i) trades.push_back(T(99, 1e8f, kSell));
  trades.push_back(T(100, 16777216.0f, kBuy));
  trades.push_back(T(100, 1, kBuy));
  ASSERT_TRUE(Run(trades, markets.Share()));
  EXPECT_EQ(distribution.Total(), 5000000000ull + 16777217ull);
  EXPECT_EQ(BucketsOf(distribution), (std::vector<WantedBucket>{
                                         {101, 0, 3000000000ull, 1}, {100, 0, 16777217ull, 2}, {99, 2000000000ull, 0, 3}}));
  EXPECT_EQ(distribution.Largest(), 3000000000ull);
}

TEST_F(DistributePriceTest, TheCopyKeepsAThirdMoreRoomAndNeverShrinks) {
  const std::vector<TradeRecord> many(2000, T(100, 1, kBuy));
  struct Step {
    int trades;
    int capacity;
  } steps[] = {{0, 120}, {120, 120}, {1000, 1330}, {121, 1330}, {1330, 1330}, {1331, 1770}, {5, 1770}};
  CDistributePrice kept;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.trades);
    ASSERT_TRUE(kept.Fill(many.data(), step.trades, markets.Share()));
    EXPECT_EQ(kept.TradeCapacity(), step.capacity);
    EXPECT_EQ(kept.TradeCount(), step.trades);
  }
  CDistributePrice fresh;
  ASSERT_TRUE(fresh.Fill(many.data(), 121, markets.Share()));
  EXPECT_EQ(fresh.TradeCapacity(), 160) << "121 * 133 / 100";
  ASSERT_TRUE(fresh.Fill(nullptr, 7, markets.Share()));
  EXPECT_EQ(fresh.TradeCount(), 0) << "no array, no trades";
}

TEST_F(DistributePriceTest, OutOfMemoryKeepsTheLastDistribution) {
  const std::vector<TradeRecord> first = {T(101, 1, kBuy), T(100, 2, kSell), T(99, 3, kBuy)};
  ASSERT_TRUE(Run(first, markets.Share()));
  const auto built = BucketsOf(distribution);

  // The copy cannot grow: no copy, and Build leaves the page as it was.
  const std::vector<TradeRecord> longer(200, T(105, 7, kBuy));
  {
    ScopedGuardedAllocLimit limit(0);
    EXPECT_FALSE(distribution.Fill(longer.data(), 200, markets.Share()));
    EXPECT_EQ(distribution.TradeCapacity(), 0);
    EXPECT_TRUE(distribution.Build(markets.Share()));
  }
  EXPECT_EQ(BucketsOf(distribution), built);
  EXPECT_EQ(distribution.Total(), 6u);

  // The bucket table cannot grow: the last build stays whole.
  std::vector<TradeRecord> spread;
  for (std::uint32_t price = 1; price <= 200; ++price) spread.push_back(T(price, 1, kBuy));
  ASSERT_TRUE(distribution.Fill(spread.data(), 200, markets.Share()));
  {
    ScopedGuardedAllocLimit limit(0);
    EXPECT_FALSE(distribution.Build(markets.Share()));
  }
  EXPECT_EQ(BucketsOf(distribution), built);
  EXPECT_EQ(distribution.Total(), 6u);
  EXPECT_EQ(distribution.Largest(), 3u);

  // Memory back: the next build shows the new day.
  ASSERT_TRUE(distribution.Build(markets.Share()));
  EXPECT_EQ(distribution.BucketCount(), 200);
  EXPECT_EQ(distribution.Total(), 200u);
}

// ---- The page -------------------------------------------------------------------------------------

using trendviewtest::DrawnTexts;
using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

constexpr int kColor01 = 0;
constexpr int kColor19 = 18;
constexpr int kColor20 = 19;
constexpr int kColor21 = 20;
constexpr int kColor22 = 21;
constexpr int kColor31 = 30;
constexpr int kColor38 = 37;
constexpr int kColor48 = 47;
constexpr int kFont16 = 15;

class DistributionPageTest : public TrendViewTest {
 protected:
  // A trade of the instrument handed to its series as the main window hands a pushed quote;
  // the open interest (futures) is the quote's.
  static void LiveTrade(STKPTR instrument, std::uint32_t price, float volume, std::uint8_t direction,
                        float openInterest = 0) {
    QuoteRecord& quote = QuoteOf(instrument);
    quote.last = price;
    quote.volume += volume;
    quote.lastVolume = volume;
    quote.amount = openInterest;
    const std::uint32_t side = direction == kBuy ? kQuoteBuyerInitiated : direction == kSell ? kQuoteSellerInitiated : 0;
    UpdateAgentsFromQuote(instrument, &quote, kQuoteNewTrade | side);
  }

  // The grid painted now, with every text it drew.
  static std::vector<std::string> PaintGrid(TDynForm& view) {
    DrawnTexts drawn;
    view.DrawGrid2->Invalidate();
    UpdateWindow(view.DrawGrid2->Handle());
    return drawn.texts;
  }

  static COLORREF GridPixel(TDynForm& view, int x, int y) {
    HDC dc = GetDC(view.DrawGrid2->Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(view.DrawGrid2->Handle(), dc);
    return colour;
  }

  // The width of "8" in FONT16 as the page measures it.
  static int DigitWidth() {
    const FontRecord& record = FontTable[kFont16];
    HFONT font = CreateFontA(record.height, 0, 0, 0, record.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                             0, record.face);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, "8", 1, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    return static_cast<int>(size.cx);
  }

  static bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

TEST_F(DistributionPageTest, FuturesCellsShowVolumesBarsSharesAndNatures) {
  QuoteOf(Future()).prevClose = 990;
  TDynForm* view = Make(Future(), kChartModePriceSpread);
  ASSERT_TRUE(view->Panel3->Visible());
  // Before the extra record is filled the first trade is a swap; the third opens 4 lots.
  LiveTrade(Future(), 1000, 30, kBuy, 5000);
  LiveTrade(Future(), 1000, 10, kSell, 5000);
  LiveTrade(Future(), 990, 20, kSell, 5004);
  ASSERT_EQ(view->distribution.BucketCount(), 2);
  EXPECT_EQ(view->Panel4->Caption(), " 价量分布－(IF08)");
  EXPECT_EQ(view->DrawGrid2->RowCount(), 2 + 10) << "header, buckets, a blank row and 8 natures";
  EXPECT_EQ(view->DrawGrid2->FixedRows(), 1);
  EXPECT_EQ(view->DrawGrid2->Row(), 11) << "the nature summary selected";
  EXPECT_EQ(view->DrawGrid2->ColWidths(0), 50);
  EXPECT_EQ(view->DrawGrid2->ColWidths(1), 800 - 120);
  EXPECT_EQ(view->DrawGrid2->ColWidths(2), 50);

  DrawnTexts drawn;
  const auto texts = PaintGrid(*view);
  for (const char* text : {"成交价", "成交量--占比", "最活跃", "竞买率", "  1000", "   990", "40", "20", "66.67%", "33.33%",
                           "75.00%", "0.00%", "多换", "空换", "双开", "双平", "多开", "空开", "空平", "多平", "30", "10",
                           "50.00%", "16.67%"}) {
    EXPECT_TRUE(Contains(texts, text)) << text;
  }
  EXPECT_EQ(drawn.ColourOf("成交价"), ColorTable[kColor22]);
  EXPECT_EQ(drawn.ColourOf("最活跃"), ColorTable[kColor38]);
  EXPECT_EQ(drawn.ColourOf("  1000"), ColorTable[kColor21]);
  EXPECT_EQ(drawn.ColourOf("   990"), ColorTable[kColor20]) << "at the previous close";
  EXPECT_EQ(drawn.ColourOf("40"), ColorTable[kColor38]) << "the most active price";
  EXPECT_EQ(drawn.ColourOf("20"), ColorTable[kColor48]);
  EXPECT_EQ(drawn.ColourOf("75.00%"), ColorTable[kColor31]);
  EXPECT_EQ(drawn.ColourOf("空开"), ColorTable[kColor48]);

  // Row 1 (price 1000): 10 seller-side and 30 buyer-initiated of the largest 40, over the
  // bars' room of the column width less 120, from 10 digit widths on, 2 pixels apart.
  const int room = view->DrawGrid2->ColWidths(1) - 120;
  const TRect bucket = view->DrawGrid2->CellRect(1, 1);
  const int x0 = bucket.left + 10 * DigitWidth();
  const int middle = (bucket.top + bucket.bottom) / 2;
  const int seller = room * 10 / 40;
  const int buyer = room * 30 / 40;
  EXPECT_EQ(GridPixel(*view, x0 + 1, middle), ColorTable[kColor19]);
  EXPECT_EQ(GridPixel(*view, x0 + seller - 1, middle), ColorTable[kColor19]);
  EXPECT_EQ(GridPixel(*view, x0 + seller + 1, middle), ColorTable[kColor01]) << "the gap";
  EXPECT_EQ(GridPixel(*view, x0 + seller + 2, middle), ColorTable[kColor21]);
  EXPECT_EQ(GridPixel(*view, x0 + seller + 2 + buyer - 1, middle), ColorTable[kColor21]);
  EXPECT_EQ(GridPixel(*view, x0 + seller + 2 + buyer + 1, bucket.top + 2), ColorTable[kColor01]);
  EXPECT_EQ(GridPixel(*view, x0 + 1, bucket.top + 4), ColorTable[kColor01]) << "bars start 5 pixels down";

  // 空开 (row 2 + 2 + 5): 20 of 60, its first 16 of 60 set off in COLOR48.
  const TRect nature = view->DrawGrid2->CellRect(1, 2 + 2 + 5);
  const int natureMiddle = (nature.top + nature.bottom) / 2;
  const int bar = room * 20 / 60;
  const int rest = room * 16 / 60;
  EXPECT_EQ(GridPixel(*view, x0 + 1, natureMiddle), ColorTable[kColor48]);
  EXPECT_EQ(GridPixel(*view, x0 + rest - 3, natureMiddle), ColorTable[kColor48]);
  EXPECT_EQ(GridPixel(*view, x0 + rest - 1, natureMiddle), ColorTable[kColor01]);
  EXPECT_EQ(GridPixel(*view, x0 + rest + 1, natureMiddle), ColorTable[kColor19]);
  EXPECT_EQ(GridPixel(*view, x0 + bar - 1, natureMiddle), ColorTable[kColor19]);
  // 多换 (row 4): a buyer-side bar of 30 of 60.
  const TRect swap = view->DrawGrid2->CellRect(1, 4);
  EXPECT_EQ(GridPixel(*view, x0 + room / 2 - 1, (swap.top + swap.bottom) / 2), ColorTable[kColor21]);
  Free(view);
}

TEST_F(DistributionPageTest, SharesShowHundredsAndTheDayPastTwoToThe32) {
  TDynForm* view = Make(Share(), kChartModePriceSpread);
  LiveTrade(Share(), 995, 12345, kSell);
  for (int i = 0; i < 30; ++i) LiveTrade(Share(), 1000, 1e8f, kBuy);
  for (int i = 0; i < 20; ++i) LiveTrade(Share(), 990, 1e8f, kSell);
  ASSERT_EQ(view->distribution.BucketCount(), 3);
  EXPECT_EQ(view->distribution.Total(), 5000012345ull);
  EXPECT_EQ(view->DrawGrid2->RowCount(), 3 + 1) << "no nature rows";

  DrawnTexts drawn;
  const auto texts = PaintGrid(*view);
  for (const char* text : {"30000000", "20000000", "123", " 10.00", "  9.95", "  9.90", "60.00%", "40.00%", "100.00%"})
    EXPECT_TRUE(Contains(texts, text)) << text;
  EXPECT_FALSE(Contains(texts, "多换")) << "natures are for futures";
  // The largest bucket's volume in COLOR38, the others in COLOR48; prices by their relation to
  // the previous close (990).
  EXPECT_EQ(drawn.ColourOf("30000000"), ColorTable[kColor38]);
  EXPECT_EQ(drawn.ColourOf("60.00%"), ColorTable[kColor38]);
  EXPECT_EQ(drawn.ColourOf("20000000"), ColorTable[kColor48]);
  EXPECT_EQ(drawn.ColourOf(" 10.00"), ColorTable[kColor21]);
  EXPECT_EQ(drawn.ColourOf("  9.95"), ColorTable[kColor21]);
  EXPECT_EQ(drawn.ColourOf("  9.90"), ColorTable[kColor20]);
  Free(view);
}

TEST_F(DistributionPageTest, AMarketOfKind4ShowsOnlyTheHeader) {
  struct Case {
    const char* name;
    int kind;
    int rows;
  } cases[] = {{"kind 5", 5, 1 + 2}, {"kind 4", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    markets.allDay->record.kind = static_cast<std::uint8_t>(c.kind);
    TDynForm* view = Make(Currency(), kChartModePriceSpread);
    LiveTrade(Currency(), 1010, 5, kBuy);
    LiveTrade(Currency(), 1000, 5, kSell);
    EXPECT_EQ(view->DrawGrid2->RowCount(), c.rows);
    const auto texts = PaintGrid(*view);
    EXPECT_TRUE(Contains(texts, "成交价"));
    EXPECT_EQ(Contains(texts, "50.00%"), c.kind != 4);
    Free(view);
  }
  markets.allDay->record.kind = 5;
}

TEST_F(DistributionPageTest, TheCaptionShowsTheLoadWhileASeriesLoads) {
  TDynForm* view = Make(FineShare(), kChartModePriceSpread);
  view->ShowProgress(40);
  EXPECT_EQ(view->Panel4->Caption(), " 正在读取数据: 40%");
  view->ShowProgress(100);
  EXPECT_EQ(view->Panel4->Caption(), " 价量分布－(600010)");
  Free(view);
}

TEST_F(DistributionPageTest, OutOfMemoryIsToldOnceAndTheLastDistributionStays) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TDynForm* view = Make(Share(), kChartModePriceSpread);
  for (int i = 0; i < 120; ++i) LiveTrade(Share(), 1000 + static_cast<std::uint32_t>(i % 3), 100, kBuy);
  ASSERT_EQ(view->distribution.TradeCapacity(), 120);
  ASSERT_EQ(view->distribution.Total(), 12000u);
  {
    // The series has room; the copy of 121 trades and more does not.
    ScopedGuardedAllocLimit limit(2400);
    for (int i = 0; i < 5; ++i) LiveTrade(Share(), 1000, 100, kBuy);
  }
  ASSERT_EQ(boxes->Count(), 1u) << "told once over five refreshes";
  EXPECT_EQ(boxes->Shown()[0].text, "内存不足，图形无法显示。");
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(view->distribution.Total(), 12000u) << "the last distribution stays";
  EXPECT_EQ(view->DrawGrid2->RowCount(), 3 + 1);

  LiveTrade(Share(), 1000, 100, kBuy);
  EXPECT_EQ(view->distribution.Total(), 12600u) << "built again once memory is back";
  EXPECT_EQ(boxes->Count(), 1u);
  Free(view);
}

}  // namespace
