#include "DayWarmer.h"

#include <algorithm>
#include <atomic>

namespace zuvo::quoteserver {

DayWarmer::DayWarmer(const model::MarketModel& model, std::int64_t now, bool warmNow, std::function<void()> before)
    : model_(model), before_(std::move(before)) {
  for (int m = 0; m < model_.MarketCount(); ++m) {
    std::vector<int> seen;
    for (const InstrumentRecord& instrument : model_.Market(m)->instruments) {
      if (std::find(seen.begin(), seen.end(), instrument.category) != seen.end()) continue;
      seen.push_back(instrument.category);
      // A day of 0 is never current, so the first Notice warms the category.
      const PackedTime day = warmNow ? 0 : model_.CurrentTradingDay(m, instrument.category, now);
      categories_.push_back({m, instrument.category, day});
    }
  }
}

void WarmServedDay(const model::MarketModel& model, std::int64_t now) {
  // The other instruments first, then the indices, whose paths are made of their members'.
  std::vector<std::pair<int, int>> order[2];
  for (int m = 0; m < model.MarketCount(); ++m) {
    const int count = static_cast<int>(model.Market(m)->instruments.size());
    for (int i = 0; i < count; ++i) order[model.IndexMembers(m, i).empty() ? 0 : 1].emplace_back(m, i);
  }
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  for (const std::vector<std::pair<int, int>>& instruments : order) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t k = next++; k < instruments.size(); k = next++)
        model.Quote(instruments[k].first, instruments[k].second, now);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < std::min(threads, instruments.size()); ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
  }
}

DayWarmer::~DayWarmer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  if (worker_.joinable()) worker_.join();
}

bool DayWarmer::Notice(std::int64_t now) {
  std::vector<std::pair<int, int>> changed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_ || stop_) return false;
    for (Category& category : categories_) {
      const PackedTime day = model_.CurrentTradingDay(category.market, category.category, now);
      if (day == category.day) continue;
      category.day = day;
      if (day != 0) changed.emplace_back(category.market, category.category);
    }
    if (changed.empty()) return false;
    busy_ = true;
  }
  // The previous worker has finished (busy_ was clear); only its thread is left to join.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, now, changed = std::move(changed)]() mutable { Warm(now, std::move(changed)); });
  return true;
}

int DayWarmer::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return !busy_; });
  return finished_;
}

void DayWarmer::Warm(std::int64_t now, std::vector<std::pair<int, int>> changed) {
  if (before_) before_();
  // The indices' history first (their chains through the new day, worked out together: what
  // the first pages ask for), then each changed category's quote, which works out and keeps the
  // instrument's path for the whole day (and the chain of day summaries it starts from): the
  // indices, whose paths are their members' weighted moves, then the other instruments. After
  // the history, every step is one instrument's work, so a stop is taken up within moments.
  model_.PrepareIndices(now);
  const auto warmAll = [&] {
    for (const bool indices : {true, false}) {
      for (int m = 0; m < model_.MarketCount(); ++m) {
        const std::vector<InstrumentRecord>& instruments = model_.Market(m)->instruments;
        for (std::size_t i = 0; i < instruments.size(); ++i) {
          const int index = static_cast<int>(i);
          const std::pair<int, int> key(m, instruments[i].category);
          if (std::find(changed.begin(), changed.end(), key) == changed.end()) continue;
          if (model_.IndexMembers(m, index).empty() == indices) continue;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
          }
          model_.Quote(m, index, now);
        }
      }
    }
  };
  warmAll();
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  ++finished_;
  idle_.notify_all();
}

}  // namespace zuvo::quoteserver
