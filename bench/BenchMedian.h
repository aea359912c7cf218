// The median of a benchmark's own measurements, for the summaries the launch benchmarks print
// beside min and max.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport {

// The middle value (the mean of the two middle ones for an even count); `values` not empty.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace benchsupport
