// Warms the model for a new trading day ahead of the first request. The start prepares the
// served day; a server left running across a day change would otherwise work out every
// instrument's new day on demand, inside the first whole-market sort. Notice (cheap, from the
// server's loop) starts a warm-up on a thread of its own when a category's trading day has
// changed since the last one; answering never waits for it (the model is thread-safe).
#pragma once

#include "MarketModel.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zuvo::quoteserver {

class DayWarmer {
 public:
  // Takes the trading days at `now` as warm already (the start prepared them).
  DayWarmer(const model::MarketModel& model, std::int64_t now);
  ~DayWarmer();   // stops a warm-up in flight and waits for it
  DayWarmer(const DayWarmer&) = delete;
  DayWarmer& operator=(const DayWarmer&) = delete;

  // Starts warming the categories whose trading day at `now` differs from the one last warmed;
  // returns at once, true when it started one. A change seen while a warm-up runs is taken up
  // by the next call after it.
  bool Notice(std::int64_t now);
  // Waits until no warm-up runs; the number of warm-ups finished so far.
  int Finish();

 private:
  struct Category {
    int market;
    int category;
    PackedTime day;   // the trading day last warmed
  };
  void Warm(std::int64_t now, std::vector<std::pair<int, int>> changed);

  const model::MarketModel& model_;
  std::vector<Category> categories_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable idle_;
  bool busy_ = false;
  bool stop_ = false;
  int finished_ = 0;
};

}  // namespace zuvo::quoteserver
