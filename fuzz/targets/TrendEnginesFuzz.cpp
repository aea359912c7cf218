// Fuzz target "trend_engines": the minute trend of one and of several days, the flash chart and
// the price-volume distribution, fed with records as the cache files and series hold them (any prices, NaN or negative
// volumes and open interest, series longer than the day) over any market plan, divisor, quote,
// clock, chart rectangle, margins, price share and zoom.
// Input: a control part (market kind, sessions, divisor and decimals, quote, clock, chart
// rectangle and margins, share, recalled days, half grid count, scale of a lone day, pixels
// per trade, first visible trade, a live trade), then today's minute records (28 bytes each),
// one stored day (12-byte minutes) and the trades (20 bytes each).
// Property: every count stays within its table and every path within its day; price ranges
// keep bottom <= top; the flash grid has 4 to 6 intervals, its window lies within the trades
// and every volume bar within the volume plot; a live update that answers "last minute only" leaves today's day exactly as a fresh
// layout of the same records would; the distribution has one bucket per traded price in
// descending order whose volumes add up to its total, as do a futures market's nature volumes,
// each remainder within its nature; the trade records are never written.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "data/MarketData.h"
#include "trend/DistributePrice.h"
#include "trend/FlashChart.h"
#include "trend/MultiTrend.h"
#include "trend/TickData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <typename Record>
std::vector<Record> RecordsOf(std::string_view bytes) {
  std::vector<Record> records(bytes.size() / sizeof(Record));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

struct Setting {
  int kind = 1;
  std::vector<std::pair<int, int>> sessions;
  std::uint32_t divisor = 100;
  int decimals = 2;
  QuoteRecord quote{};
  PackedTime clock = MakePackedTime(2024, 3, 13, 10, 0);
  PackedTime tradingDate = MakePackedTime(2024, 3, 13);
  RECT chart = {0, 0, 800, 450};
  int left = 60, right = 50, vertical = 18, labelWidth = 30, bottom = 16;
  float share = 0.7f;
  std::uint32_t flags = 0;
  int historyDays = 0;
  int halfCount = 0;
  TrendDayScale scale;
  float pixelsPerTrade = 4;
  int firstVisible = -1;
  std::uint32_t livePrice = 0;
  float liveVolume = 0;
};

Setting ReadSetting(std::string_view bytes) {
  fuzz::ControlReader control(bytes);
  Setting s;
  s.kind = control.U8(1);
  const int sessions = control.U8(2) % 5;
  for (int j = 0; j < sessions; ++j) {
    const int open = control.U16(static_cast<std::uint16_t>(j == 0 ? 570 : 780));
    const int close = control.U16(static_cast<std::uint16_t>(j == 0 ? 690 : 900));
    s.sessions.push_back({open, close});
  }
  s.divisor = control.U32(100);
  s.decimals = control.U8(2);
  s.quote.prevClose = control.U32(1000);
  s.quote.last = control.U32(1000);
  s.quote.high = control.U32(0);
  s.quote.low = control.U32(0);
  s.clock = control.U32(s.clock);
  s.tradingDate = control.U32(s.tradingDate);
  s.chart.left = static_cast<std::int16_t>(control.U16(0));
  s.chart.top = static_cast<std::int16_t>(control.U16(0));
  s.chart.right = static_cast<std::int16_t>(control.U16(800));
  s.chart.bottom = static_cast<std::int16_t>(control.U16(450));
  s.left = control.U8(60);
  s.right = control.U8(50);
  s.vertical = control.U8(18);
  s.labelWidth = control.U8(30);
  s.bottom = control.U8(16);
  const std::uint8_t share = control.U8(140);
  s.share = share == 255 ? std::nanf("") : share / 200.0f;
  s.flags = control.U8(0);
  s.historyDays = control.U8(0) % kMaxTrendDays;
  s.halfCount = static_cast<std::int8_t>(control.U8(0));
  s.scale.priceTop = control.U32(1020);
  s.scale.priceBottom = control.U32(980);
  s.scale.reference = control.U32(1000);
  s.scale.gridStep = static_cast<std::int32_t>(control.U32(0));
  const std::uint32_t volumeBits = control.U32(0x43480000u);   // 200.0f
  std::memcpy(&s.scale.volumeTop, &volumeBits, 4);
  const std::uint32_t pixelBits = control.U32(0x40800000u);    // 4.0f
  std::memcpy(&s.pixelsPerTrade, &pixelBits, 4);
  s.firstVisible = static_cast<std::int32_t>(control.U32(0xFFFFFFFFu));
  s.livePrice = control.U32(0);
  s.liveVolume = static_cast<float>(control.U8(0));
  return s;
}

void InstallMarket(const Setting& s) {
  MarketRecord record = fuzz::TwoSessionMarket(s.kind, "SH", 8, 4, 530);
  record.categories[0].sessionCount = static_cast<std::uint8_t>(s.sessions.size());
  for (std::size_t j = 0; j < s.sessions.size(); ++j) {
    record.categories[0].openMinute[j] = static_cast<std::uint16_t>(s.sessions[j].first);
    record.categories[0].closeMinute[j] = static_cast<std::uint16_t>(s.sessions[j].second);
  }
  auto* table = new TMarketData(0, record);
  FUZZ_CHECK(table->names != nullptr, "a small market gets its arrays");
  std::memcpy(table->names[0].code, "600000", 6);
  table->count = 1;
  table->FinishNameTable();
  table->names[0].priceDivisor = s.divisor;   // a damaged divisor stays damaged
  table->names[0].decimals = static_cast<std::uint8_t>(s.decimals);
  table->quotes[0] = s.quote;
  table->now = s.clock;
  for (PackedTime& date : table->tradingDate) date = s.tradingDate;
  MarketTables[0] = table;
  MarketCount = 1;
}

void CheckDay(const _TickData& day) {
  FUZZ_CHECK(day.PriceGridCount() >= 0 && day.PriceGridCount() <= kTrendGridLines, "the price grid fits its table");
  FUZZ_CHECK(day.VolumeGridCount() >= 0 && day.VolumeGridCount() <= kTrendGridLines, "the volume grid fits its table");
  FUZZ_CHECK(day.TimeLineCount() >= 0 && day.TimeLineCount() <= kTrendTimeLines, "the time lines fit their table");
  FUZZ_CHECK(day.TimeLabelCount() >= 0 && day.TimeLabelCount() <= kTrendTimeLabels, "the labels fit their table");
  FUZZ_CHECK(day.PointCount() <= kTrendMaxPoints, "the points fit their buffer");
  FUZZ_CHECK(day.PathCount() <= std::max(day.PointCount(), 0), "a path has at most a point a minute");
  FUZZ_CHECK(day.PathCount() <= static_cast<int>(day.SlotCount()), "a path has at most a slot a minute");
  for (int i = 0; i < day.TimeLabelCount(); ++i)
    FUZZ_CHECK(std::memchr(day.TimeLabels()[i].text, 0, sizeof day.TimeLabels()[i].text) != nullptr,
               "a label's text is terminated");
  for (int y : {-1000000, -1, 0, 50, 300, 1000000}) {
    const double price = day.YToPrice(y);
    FUZZ_CHECK(!std::isnan(price), "a price read off the grid is a number");
    day.PriceToY(price);
  }
}

template <typename Entry>
std::string TableBytes(const Entry* table, int count) {
  return table != nullptr ? std::string(reinterpret_cast<const char*>(table), count * sizeof(Entry)) : std::string();
}

void ExpectSameDay(const _TickData& a, const _TickData& b) {
  FUZZ_CHECK(a.PathCount() == b.PathCount() && a.PointCount() == b.PointCount(), "the same minutes");
  const int n = a.PathCount();
  FUZZ_CHECK(TableBytes(a.PricePath(), n) == TableBytes(b.PricePath(), n), "the same price path");
  FUZZ_CHECK(TableBytes(a.AveragePath(), n) == TableBytes(b.AveragePath(), n), "the same average path");
  FUZZ_CHECK(TableBytes(a.VolumeBars(), n) == TableBytes(b.VolumeBars(), n), "the same volume bars");
  FUZZ_CHECK(TableBytes(a.OpenInterestPath(), n) == TableBytes(b.OpenInterestPath(), n), "the same open interest");
  FUZZ_CHECK(TableBytes(a.PriceGrid(), a.PriceGridCount()) == TableBytes(b.PriceGrid(), b.PriceGridCount()),
             "the same price grid");
}

}  // namespace

int FuzzTrendEngines(const std::uint8_t* data, std::size_t size) {
  const fuzz::ControlledInput input =
      fuzz::SplitControlAndParts(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  const Setting setting = ReadSetting(input.control);
  std::vector<TodayMinuteRecord> minutes = RecordsOf<TodayMinuteRecord>(input.parts.size() > 0 ? input.parts[0] : "");
  const std::vector<TrendDayMinute> stored = RecordsOf<TrendDayMinute>(input.parts.size() > 1 ? input.parts[1] : "");
  const std::vector<TradeRecord> trades = RecordsOf<TradeRecord>(input.parts.size() > 2 ? input.parts[2] : "");
  InstallMarket(setting);
  TrendViewAttrs attrs;
  attrs.instrument = STKPTR(0, 0, 0);
  attrs.propertyFlags = setting.flags;

  // The minute trend of today and the recalled days.
  auto build = [&](CMultiTrend& chart) {
    chart.UpdateToday(minutes.data(), static_cast<int>(minutes.size()), attrs);
    for (int d = 0; d < setting.historyDays; ++d) {
      if (!chart.AddHistoryDay(stored.data(), static_cast<int>(stored.size()), attrs)) break;
      chart.Day(0)->SetDate(MakePackedTime(2024, 3, 1 + d));
    }
    chart.SetPriceShare(setting.share);
    chart.SetBounds(setting.chart);
    return chart.Layout(attrs, setting.left, setting.right, setting.vertical, setting.labelWidth, setting.bottom);
  };
  CMultiTrend chart;
  FUZZ_CHECK(build(chart), "a layout with memory succeeds");
  FUZZ_CHECK(chart.PriceBottom() <= chart.PriceTop(), "the common range keeps its order");
  for (int d = 0; d < chart.DayCount(); ++d) CheckDay(*chart.Day(d));
  int x = 0;
  chart.SetCursorAt(setting.chart.left + setting.chart.right / 2);
  for (int step = 0; step < 3; ++step) chart.NextPoint(&x);
  for (int step = 0; step < 5; ++step) chart.PrevPoint(&x);
  chart.PriceAtY(setting.chart.top + 40);
  chart.AverageAt(x);

  // A live trade in the last minute.
  if (!minutes.empty()) {
    minutes.back().price = setting.livePrice != 0 ? setting.livePrice : minutes.back().price + 1;
    minutes.back().cumVolume += setting.liveVolume;
    const TrendUpdate update = chart.UpdateToday(minutes.data(), static_cast<int>(minutes.size()), attrs);
    if (update.result == TrendUpdateResult::kLastMinute) {
      CMultiTrend fresh;
      FUZZ_CHECK(build(fresh), "a fresh layout succeeds");
      ExpectSameDay(*chart.Day(chart.DayCount() - 1), *fresh.Day(fresh.DayCount() - 1));
    } else {
      FUZZ_CHECK(chart.Layout(attrs, setting.left, setting.right, setting.vertical, setting.labelWidth, setting.bottom),
                 "the asked layout succeeds");
      CheckDay(*chart.Day(chart.DayCount() - 1));
    }
  }

  // A lone stored day under any scale and half grid count.
  _TickData day;
  FUZZ_CHECK(day.LoadDayPoints(stored.data(), static_cast<int>(stored.size()), attrs), "a load with memory succeeds");
  day.FillOpenInterestGaps();
  day.SetMargins(setting.left, setting.right, setting.vertical, setting.labelWidth, setting.bottom);
  day.SetBounds(setting.chart);
  day.SetScale(setting.scale);
  FUZZ_CHECK(day.Layout(attrs, setting.share, setting.halfCount), "a layout with memory succeeds");
  CheckDay(day);

  // The flash chart over the trades.
  const std::vector<TradeRecord> before = trades;
  _Tick tick;
  tick.SetPriceShare(setting.share);
  tick.SetPixelsPerTrade(setting.pixelsPerTrade);
  tick.SetFirstVisible(setting.firstVisible);
  tick.SetTrades(trades.data(), static_cast<int>(trades.size()), attrs);
  tick.SetGeometry(setting.chart, setting.left, setting.right, setting.vertical, setting.bottom);
  for (int round = 0; round < 2; ++round) {
    FUZZ_CHECK(tick.Build(attrs), "a build with memory succeeds");
    FUZZ_CHECK(tick.PriceBottom() <= tick.PriceTop(), "the flash range keeps its order");
    FUZZ_CHECK(tick.PriceGridCount() >= kFlashMinPriceIntervals + 1 && tick.PriceGridCount() <= kFlashMaxPriceIntervals + 1,
               "the flash grid has 4 to 6 intervals");
    FUZZ_CHECK(tick.VolumeGridCount() <= kTrendGridLines, "the flash volume grid fits its table");
    if (const TrendPlotPoint* bars = tick.VolumeBars()) {
      const TrendSpan plot = tick.VolumePlotRange();
      for (int k = 0; k < tick.VisibleCount(); ++k)
        FUZZ_CHECK(bars[k].y >= plot.top && bars[k].y <= plot.bottom, "every flash volume bar stays inside its pane");
    }
    FUZZ_CHECK(tick.FirstVisible() >= 0 && tick.EndVisible() <= static_cast<int>(trades.size()) &&
                   tick.EndVisible() - tick.FirstVisible() == tick.VisibleCount(),
               "the window lies within the trades");
    int y = 0;
    tick.SetCursorAt(setting.chart.left + setting.left + 5);
    const TradeRecord* next = tick.NextTrade(&x, &y);
    const TradeRecord* previous = tick.PrevTrade(&x, &y);
    if (tick.VisibleCount() > 0) {
      FUZZ_CHECK(next >= trades.data() + tick.FirstVisible() && next < trades.data() + tick.EndVisible() &&
                     previous >= trades.data() + tick.FirstVisible() && previous < trades.data() + tick.EndVisible(),
                 "the cursor stays on visible trades");
    }
    tick.YToPrice(y, round == 0);
    tick.YToVolume(y);
    tick.SetFirstVisible(tick.FirstVisible() - tick.TradesPerPage());
  }

  // The price-volume distribution of the same trades.
  zuvo::trend::CDistributePrice distribution;
  FUZZ_CHECK(distribution.Fill(trades.data(), static_cast<int>(trades.size()), attrs) && distribution.Build(attrs),
             "a distribution with memory builds");
  FUZZ_CHECK(distribution.BucketCount() <= static_cast<int>(trades.size()), "at most a bucket a trade");
  std::uint64_t bucketSum = 0;
  std::uint64_t largest = 0;
  for (int i = 0; i < distribution.BucketCount(); ++i) {
    const zuvo::trend::PriceBucket& bucket = *distribution.Bucket(i);
    FUZZ_CHECK(bucket.price != 0, "a price of 0 has no bucket");
    FUZZ_CHECK(i == 0 || distribution.Bucket(i - 1)->price > bucket.price, "one bucket a price, highest first");
    bucketSum += bucket.Volume();
    largest = std::max(largest, bucket.Volume());
  }
  FUZZ_CHECK(bucketSum == distribution.Total(), "the buckets add up to the total");
  FUZZ_CHECK(largest == distribution.Largest(), "the largest bucket is found");
  if (setting.kind == 2) {
    std::uint64_t natureSum = 0;
    for (int code = 1; code <= zuvo::trend::kNatureCount; ++code) {
      natureSum += distribution.NatureVolume(code);
      FUZZ_CHECK(distribution.Remainder(code) <= distribution.NatureVolume(code), "a remainder within its nature");
    }
    FUZZ_CHECK(natureSum == distribution.Total(), "the natures add up to the total");
  }
  FUZZ_CHECK(before.empty() || std::memcmp(before.data(), trades.data(), trades.size() * sizeof(TradeRecord)) == 0,
             "the trade records are never written");
  return 0;
}
