// Helpers of the range and scale tests: an indicator over bars at times 1..n whose drawn
// variables and drawing calls hold the values a case names (NaN for none).
#pragma once

#include "core/GuardedAlloc.h"
#include "data/Records.h"
#include "formula/IndexModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace scaletest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Bars at times 1..n (times of the axis are the same numbers), prices in hundredths.
inline std::vector<ChartBar> Bars(int n, std::uint32_t firstTime = 1) {
  std::vector<ChartBar> bars(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    bars[static_cast<std::size_t>(i)].time = firstTime + static_cast<std::uint32_t>(i);
    bars[static_cast<std::size_t>(i)].low = 1000;
    bars[static_cast<std::size_t>(i)].high = 2000;
  }
  return bars;
}

inline std::vector<PackedTime> Axis(std::uint32_t first, int n) {
  std::vector<PackedTime> axis(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) axis[static_cast<std::size_t>(i)] = first + static_cast<std::uint32_t>(i);
  return axis;
}

template <typename T>
T* GuardedCopy(const std::vector<T>& values) {
  auto* block = static_cast<T*>(GuardedAlloc(static_cast<std::uint32_t>(sizeof(T) * std::max<std::size_t>(values.size(), 1))));
  if (!values.empty()) std::memcpy(block, values.data(), sizeof(T) * values.size());
  return block;
}

inline std::unique_ptr<CZvIndex> Indicator(std::uint32_t computed, std::uint32_t flags = 0) {
  auto index = std::make_unique<CZvIndex>();
  index->calculatedBarCount = computed;
  index->flags = flags;
  return index;
}

inline CZvIndexVariable* AddLine(CZvIndex& index, const std::vector<double>& values, std::uint8_t style = kStylePlain,
                                 bool drawn = true) {
  auto* variable = new CZvIndexVariable();
  variable->style = style;
  variable->flags = drawn ? kVariableDrawn : 0;
  variable->values = GuardedCopy(values);
  index.AddVariable(variable);
  return variable;
}

template <typename Record>
CZvIndexVariable* AddRecords(CZvIndex& index, const std::vector<Record>& records, std::uint8_t style) {
  auto* variable = new CZvIndexVariable();
  variable->style = style;
  variable->flags = kVariableDrawn;
  variable->values = GuardedCopy(records);
  index.AddVariable(variable);
  return variable;
}

// A drawing call with per-bar values in arrays 0..2 and a condition bit for every bar whose
// `on` entry is true (no mask when `on` is empty).
inline CZvIndexDraw* AddCall(CZvIndex& index, std::int32_t kind, const std::vector<bool>& on,
                             const std::vector<std::vector<double>>& arrays) {
  auto* call = new CZvIndexDraw();
  call->kind = kind;
  if (!on.empty()) {
    std::vector<std::uint8_t> mask((on.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < on.size(); ++i)
      if (on[i]) mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    call->mask = GuardedCopy(mask);
  }
  for (std::size_t a = 0; a < arrays.size() && a < 4; ++a) {
    if (!arrays[a].empty()) call->values[a] = GuardedCopy(arrays[a]);
  }
  index.AddDrawCall(call);
  return call;
}

}  // namespace scaletest
