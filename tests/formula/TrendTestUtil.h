// Helpers of the SAR, ZIG, BACKSET and FILTER tests: bars written as (open, high, low, close) in
// whole units (divisor 1), both evaluators run over the same formula, and plain reference walks
// of the two SAR methods written from their rules (scanning every window).
#pragma once

#include "FunctionsTestUtil.h"

#include "formula/ColumnEval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace trendtest {

struct Ohlc {
  std::uint32_t open;
  std::uint32_t high;
  std::uint32_t low;
  std::uint32_t close;
};

inline std::vector<ChartBar> Bars(const std::vector<Ohlc>& rows) {
  std::vector<ChartBar> bars;
  PackedTime day = MakePackedTime(2024, 1, 1, 15, 0);
  for (const Ohlc& r : rows) {
    bars.push_back(functiontest::MakeBar(day, r.close, r.open, r.high, r.low));
    day = DayAfter(day);
  }
  return bars;
}

// Routes formulas to the bar-by-bar evaluator while it lives.
class BarByBar {
 public:
  BarByBar() : was_(ColumnEvaluatorEnabled()) { SetColumnEvaluatorEnabled(false); }
  ~BarByBar() { SetColumnEvaluatorEnabled(was_); }
  BarByBar(const BarByBar&) = delete;
  BarByBar& operator=(const BarByBar&) = delete;

 private:
  bool was_;
};

// The formula's values over all bars from the column evaluator, after checking that the
// bar-by-bar evaluator gives exactly the same.
inline std::vector<double> RunBoth(const std::string& text, const std::vector<ChartBar>& bars,
                                   std::uint32_t divisor = 1) {
  std::vector<double> barByBar;
  {
    const BarByBar scoped;
    barByBar = functiontest::Formula(text).Run(bars, divisor);
  }
  const std::vector<double> column = functiontest::Formula(text).Run(bars, divisor);
  EXPECT_EQ(barByBar.size(), column.size());
  for (std::size_t i = 0; i < barByBar.size() && i < column.size(); ++i) {
    EXPECT_TRUE(barByBar[i] == column[i] || (barByBar[i] != barByBar[i] && column[i] != column[i]))
        << text << " at bar " << i << ": bar by bar " << barByBar[i] << ", column " << column[i];
  }
  return column;
}

enum class Method { kParabolic, kZuvo };

// SAR or SAR_ZUVO with constant arguments over all bars, walked as the rules say.
inline std::vector<double> ReferenceSar(Method method, const std::vector<ChartBar>& bars, double divisor, int n,
                                        double s, double m) {
  std::vector<double> out(bars.size(), 0.0);
  if (n < 1) return out;
  const auto price = [divisor](std::uint32_t raw) { return raw / divisor; };
  const double step = s * 0.01;
  const double limit = m * 0.01;
  int state = 0;
  double extreme = 0.0;
  double factor = 0.0;
  double stop = 0.0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::size_t lo = i > static_cast<std::size_t>(n) ? i - n : 0;
    const std::size_t hi = i > 0 ? i - 1 : 0;
    double lowest = price(bars[lo].low);
    double highest = price(bars[lo].high);
    for (std::size_t j = lo; j <= hi; ++j) {
      lowest = std::min(lowest, price(bars[j].low));
      highest = std::max(highest, price(bars[j].high));
    }
    const std::size_t from = std::min(lo + 1, i);
    double extremeLow = price(bars[from].low);
    double extremeHigh = price(bars[from].high);
    for (std::size_t j = from; j <= i; ++j) {
      extremeLow = std::min(extremeLow, price(bars[j].low));
      extremeHigh = std::max(extremeHigh, price(bars[j].high));
    }
    const bool startsFalling = bars[hi].close < bars[lo].open;
    const double low = price(bars[i].low);
    const double high = price(bars[i].high);
    const double close = price(bars[i].close);
    if (method == Method::kParabolic) {
      if (state == 0) state = startsFalling ? -1 : 1;
      if (state == 1) {
        stop = lowest;
        if (low >= stop) {
          state = 2;
          factor = std::min(step, limit);
          extreme = extremeHigh;
        } else {
          state = -1;
        }
      } else if (state == -1) {
        stop = highest;
        if (high > stop) {
          state = 1;
        } else {
          state = -2;
          factor = std::min(step, limit);
          extreme = extremeLow;
        }
      } else if (state == 2) {
        stop = stop + (extreme - stop) * factor;
        if (stop <= low) {
          if (high > extreme) factor = std::min(factor + step, limit);
          extreme = extremeHigh;
        } else {
          state = -1;
        }
      } else {
        stop = stop + (extreme - stop) * factor;
        if (high > stop) {
          state = 1;
        } else {
          if (low < extreme) factor = std::min(factor + step, limit);
          extreme = extremeLow;
        }
      }
    } else {
      if (state == 0) {
        factor = std::min(step, limit);
        if (startsFalling) {
          stop = highest + (lowest - highest) * factor;
          state = close > stop ? 1 : -2;
        } else {
          stop = lowest + (highest - lowest) * factor;
          state = close >= stop ? 2 : -1;
        }
      } else if (state == 1) {
        factor = std::min(step, limit);
        stop = lowest + (highest - lowest) * factor;
        state = stop <= close ? 2 : -1;
      } else if (state == -1) {
        factor = std::min(step, limit);
        stop = highest + (lowest - highest) * factor;
        state = close <= stop ? -2 : 1;
      } else if (state == 2) {
        if (i == 0 || bars[i - 1].high < bars[i].high) factor = std::min(factor + step, limit);
        stop = stop + (highest - stop) * factor;
        state = stop <= close ? 2 : -1;
      } else {
        if (i == 0 || bars[i].low < bars[i - 1].low) factor = std::min(factor + step, limit);
        stop = stop + (lowest - stop) * factor;
        state = close <= stop ? -2 : 1;
      }
    }
    out[i] = stop;
  }
  return out;
}

}  // namespace trendtest
