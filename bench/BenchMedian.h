// The median of a benchmark's own measurements, for the summaries the launch benchmarks print
// beside min and max.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace benchsupport {

// The middle value (the mean of the two middle ones for an even count); `values` not empty.
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A summary line of timings given in seconds: every value in whole milliseconds, then min,
// median and max ("each 49 / 56 / 74 ms; min 49, median 56, max 74 ms"); `seconds` not empty.
inline std::string EachAndFigures(const std::vector<double>& seconds) {
  // Built whole: with many starts the line runs long, and the three figures come last.
  auto ms = [](double value) { return std::to_string(static_cast<long>(1000 * value + 0.5)); };
  std::string line = "each ";
  for (std::size_t i = 0; i < seconds.size(); ++i) line += (i == 0 ? "" : " / ") + ms(seconds[i]);
  line += " ms; min " + ms(*std::min_element(seconds.begin(), seconds.end()));
  line += ", median " + ms(Median(seconds));
  line += ", max " + ms(*std::max_element(seconds.begin(), seconds.end())) + " ms";
  return line;
}

}  // namespace benchsupport
