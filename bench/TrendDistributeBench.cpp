// The price-volume distribution, rebuilt from every trade of the day at each repaint of its
// page (on every live trade while the page shows): the build over 50,000 trades at 300 price
// levels, and the whole refresh of the engine (the copy of the trades, then the build). The
// target is under 2 ms for the build.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "data/MarketData.h"
#include "trend/DistributePrice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr PackedTime kWednesday = MakePackedTime(2024, 3, 13);
constexpr int kTrades = 50000;
constexpr int kLevels = 300;

// Market 0 as a futures market with one instrument (previous close 10000) and its extra record
// filled, so that every trade's nature is read from an open-interest change.
class DistributionMarket {
 public:
  DistributionMarket() : install_("zuvo-bench-distribute") {
    table_ = benchsupport::InstallShMarket({benchsupport::BenchInstrument("IF08", 1, 1)});
    table_->record.kind = 2;   // futures: the natures are counted too
    table_->quotes[0].prevClose = 10000;
    table_->extras[0].filled = 1;
    table_->extras[0].refVolume = 20000;
  }
  ~DistributionMarket() { benchsupport::RemoveShMarket(); }
  DistributionMarket(const DistributionMarket&) = delete;
  DistributionMarket& operator=(const DistributionMarket&) = delete;

  static TrendViewAttrs Attrs() {
    TrendViewAttrs attrs;
    attrs.instrument = STKPTR(0, 0, 0);
    return attrs;
  }

 private:
  benchsupport::BenchInstall install_;
  TMarketData* table_ = nullptr;
};

// A day wandering over `levels` prices around 10000 in no sorted order, both directions and
// undetermined ones, open interest moving by less than each trade.
std::vector<TradeRecord> Day(int count, int levels) {
  std::vector<TradeRecord> trades(static_cast<std::size_t>(count));
  float openInterest = 20000;
  for (int i = 0; i < count; ++i) {
    TradeRecord& t = trades[static_cast<std::size_t>(i)];
    t.time = kWednesday | static_cast<PackedTime>((9 + i / 12000) << 6) | static_cast<PackedTime>(i / 200 % 60);
    t.price = 10000 - static_cast<std::uint32_t>(levels / 2) + static_cast<std::uint32_t>((i * 7919) % levels);
    t.volume = static_cast<float>(1 + i % 30);
    openInterest += static_cast<float>(i % 7) - 3;
    t.openInterest = openInterest;
    t.direction = static_cast<std::uint8_t>(i % 3);
  }
  return trades;
}

void BM_DistributionBuild(benchmark::State& state) {
  DistributionMarket market;
  const TrendViewAttrs attrs = DistributionMarket::Attrs();
  const auto trades = Day(kTrades, static_cast<int>(state.range(0)));
  zuvo::trend::CDistributePrice distribution;
  if (!distribution.Fill(trades.data(), kTrades, attrs)) state.SkipWithError("fill failed");
  for (auto _ : state) {
    if (!distribution.Build(attrs)) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(distribution.Total());
  }
  state.counters["buckets"] = distribution.BucketCount();
}
BENCHMARK(BM_DistributionBuild)->Arg(kLevels)->Unit(benchmark::kMicrosecond);

// What the page refresh asks of the engine for one new trade: the copy, then the build.
void BM_DistributionFillAndBuild(benchmark::State& state) {
  DistributionMarket market;
  const TrendViewAttrs attrs = DistributionMarket::Attrs();
  const auto trades = Day(kTrades, kLevels);
  zuvo::trend::CDistributePrice distribution;
  for (auto _ : state) {
    if (!distribution.Fill(trades.data(), kTrades, attrs) || !distribution.Build(attrs))
      state.SkipWithError("out of memory");
    benchmark::DoNotOptimize(distribution.Total());
  }
}
BENCHMARK(BM_DistributionFillAndBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
