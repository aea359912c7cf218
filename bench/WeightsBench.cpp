// Ex-rights adjustment of a K-line chart's bar buffer: 15,000 daily bars and 30 weight events.
// Full: the raw bars copied into the view's buffer and adjusted (what every copy does).
// LiveTick: the last bar changed with the same count and the same weights; the changed bars are
// found against the last raw copy, copied raw and adjusted alone (what a live update needs).
// Counters: bars per iteration.
#include "chart/Weights.h"
#include "core/PackedTime.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using zuvo::chart::WeightMode;

constexpr int kBars = 15000;
constexpr int kEvents = 30;

struct Series {
  Series() {
    PackedTime day = MakePackedTime(1970, 1, 5, 15);
    for (int i = 0; i < kBars; ++i) {
      ChartBar bar{};
      bar.time = day;
      bar.close = 1000 + (i * 37) % 900;
      bar.open = bar.close - 3;
      bar.high = bar.close + 12;
      bar.low = bar.close - 9;
      bar.volume = 1000.0f + i;
      raw.push_back(bar);
      NextDay(&day);
    }
    for (int e = 0; e < kEvents; ++e) {
      WeightRecord w{};
      w.date = PackedDate(raw[250 + e * (kBars - 500) / kEvents].time);
      w.bonusShares = (e % 3) * 10000;
      w.rightsShares = (e % 4 == 0) ? 15000 : 0;
      w.rightsPrice = 700;
      w.dividend = 5 + e;
      w.conversionShares = (e % 5 == 0) ? 20000 : 0;
      events.push_back(w);
    }
  }
  std::vector<ChartBar> raw;
  std::vector<WeightRecord> events;
};

const Series& TheSeries() {
  static const Series series;
  return series;
}

void Full(benchmark::State& state, WeightMode mode) {
  const Series& s = TheSeries();
  std::vector<ChartBar> buffer(kBars);
  for (auto _ : state) {
    std::memcpy(buffer.data(), s.raw.data(), kBars * sizeof(ChartBar));
    zuvo::chart::AdjustBars(mode, buffer.data(), kBars, s.events.data(), kEvents);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bars"] = kBars;
}

void LiveTick(benchmark::State& state, WeightMode mode) {
  const Series& s = TheSeries();
  std::vector<ChartBar> lastRaw = s.raw;
  std::vector<ChartBar> incoming = s.raw;
  std::vector<ChartBar> buffer = s.raw;
  zuvo::chart::AdjustBars(mode, buffer.data(), kBars, s.events.data(), kEvents);
  std::uint32_t tick = 0;
  for (auto _ : state) {
    incoming.back().close = 1000 + (++tick % 50);
    const int first = zuvo::chart::FirstDifferentBar(lastRaw.data(), kBars, incoming.data(), kBars);
    std::memcpy(buffer.data() + first, incoming.data() + first, (kBars - first) * sizeof(ChartBar));
    std::memcpy(lastRaw.data() + first, incoming.data() + first, (kBars - first) * sizeof(ChartBar));
    zuvo::chart::AdjustBarsFrom(mode, buffer.data(), kBars, first, s.events.data(), kEvents);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["bars"] = kBars;
}

BENCHMARK_CAPTURE(Full, Forward, WeightMode::kForward)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Full, Backward, WeightMode::kBackward)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LiveTick, Forward, WeightMode::kForward)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LiveTick, Backward, WeightMode::kBackward)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
