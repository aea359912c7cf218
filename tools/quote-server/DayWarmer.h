// Warms the model for a trading day ahead of the first request: the served day of the
// full-size market right after the server listens, when the start did not warm it before
// (WarmServedDay), and each new trading day of a server left running
// across a day change, which would otherwise work out every instrument's new day on demand,
// inside the first whole-market sort. The indices come first: their history through the new
// day (MarketModel::PrepareIndices), then their quotes, then every other instrument's. Notice (cheap, from the server's loop) starts a warm-up
// on a thread of its own when a category's trading day has changed since the last one.
// Answering never waits for it: a request for a day not yet warm works out what it needs on
// demand, and the model's guarded caches keep each piece for whichever thread comes next.
#pragma once

#include "MarketModel.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zuvo::quoteserver {

// Works out every instrument's day so far at `now` (the other instruments, then the indices,
// whose paths are their members' weighted moves) on up to eight threads and returns when done:
// what a start may do before its ports open, so that its first answers cost what later ones do.
void WarmServedDay(const model::MarketModel& model, std::int64_t now);

class DayWarmer {
 public:
  // Takes the trading days at `now` as warm already, or with `warmNow` as still to warm (the
  // first Notice starts on them). `before` (may be empty) runs on the warm-up's thread before
  // each warm-up.
  DayWarmer(const model::MarketModel& model, std::int64_t now, bool warmNow = false,
            std::function<void()> before = {});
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
  std::function<void()> before_;
  std::vector<Category> categories_;
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable idle_;
  bool busy_ = false;
  bool stop_ = false;
  int finished_ = 0;
};

}  // namespace zuvo::quoteserver
