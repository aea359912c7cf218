// What the indicator drawing benchmarks share: a 1600 x 1000 back buffer of 4 panes under the
// title and time strips, 2000 bars of a seeded random walk (prices in hundredths) of which the
// last 300 are visible in 5-pixel columns, the theme the drawing reads, and variables added to
// an indicator by hand.
#pragma once

#include "core/GuardedAlloc.h"
#include "data/Records.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"
#include "platform/kernel/WinBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace benchsupport {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kBars = 2000;
constexpr int kVisible = 300;
constexpr int kBand = 61;         // the price-axis band at the left
constexpr double kBarWidth = 4;   // 5-pixel columns: 300 of them in 1500 pixels
constexpr double kGap = 1;

// Every theme colour distinct, and the text font Tahoma 12.
inline void SetChartTheme() {
  for (int entry = 0; entry < kColorCount; ++entry) ColorTable[entry] = RGB(entry * 4, 255 - entry * 4, entry * 2);
  FontTable[5] = FontRecord{};
  std::strcpy(FontTable[5].face, "Tahoma");
  FontTable[5].height = 12;
}

// kBars bars at times 1000, 1001, ... of a random walk from 3000.00 with the given seed;
// with volumes drawn from the same walk, or none.
inline std::vector<ChartBar> WalkChartBars(unsigned seed, bool withVolume) {
  std::vector<ChartBar> bars;
  std::mt19937 random(seed);
  std::normal_distribution<double> step(0, 8);
  double price = 3000;
  for (int i = 0; i < kBars; ++i) {
    ChartBar bar{};
    bar.time = static_cast<std::uint32_t>(1000 + i);
    bar.open = static_cast<std::uint32_t>(price * 100);
    price = std::max(100.0, price + step(random));
    bar.close = static_cast<std::uint32_t>(price * 100);
    bar.high = std::max(bar.open, bar.close) + 300;
    bar.low = std::min(bar.open, bar.close) - 300;
    if (withVolume) bar.volume = static_cast<float>(10000 + std::abs(step(random)) * 5000);
    bars.push_back(bar);
  }
  return bars;
}

// The time axis of the bars.
inline std::vector<std::uint32_t> AxisOf(const std::vector<ChartBar>& bars) {
  std::vector<std::uint32_t> axis;
  for (const ChartBar& bar : bars) axis.push_back(bar.time);
  return axis;
}

// Panes 18 .. 984 (below the title strip, above the time strip), ratios 0.5 and three of a
// sixth, 3 pixels apart: their plots right of the price band and their labels in it.
inline void StackChartPanes(RECT (&plots)[4], RECT (*labels)[4] = nullptr) {
  const double ratios[4] = {0.5, 1.0 / 6, 1.0 / 6, 1.0 / 6};
  int y = 18;
  for (int p = 0; p < 4; ++p) {
    const int bottom = p == 3 ? kHeight - 16 : y + static_cast<int>((kHeight - 34) * ratios[p]);
    plots[p] = RECT{kBand, y, kWidth, bottom - 3};
    if (labels) (*labels)[p] = RECT{0, y, kBand, bottom - 3};
    y = bottom;
  }
}

// A variable of the style over a copy of the records, appended to the indicator, which then
// counts as calculated over all of them.
template <typename T>
CZvIndexVariable* AddRecords(CZvIndex& index, const std::vector<T>& records, std::uint8_t style, std::uint32_t flags,
                             COLORREF colour = 0) {
  auto* variable = new CZvIndexVariable;
  variable->flags = flags;
  variable->style = style;
  variable->colour = colour;
  variable->values = GuardedAlloc(static_cast<std::uint32_t>(records.size() * sizeof(T)));
  std::memcpy(variable->values, records.data(), records.size() * sizeof(T));
  index.AddVariable(variable);
  index.calculatedBarCount = static_cast<std::uint32_t>(records.size());
  return variable;
}

}  // namespace benchsupport
