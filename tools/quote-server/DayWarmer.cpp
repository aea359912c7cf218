#include "DayWarmer.h"

#include <algorithm>

namespace zuvo::quoteserver {

DayWarmer::DayWarmer(const model::MarketModel& model, std::int64_t now) : model_(model) {
  for (int m = 0; m < model_.MarketCount(); ++m) {
    std::vector<int> seen;
    for (const InstrumentRecord& instrument : model_.Market(m)->instruments) {
      if (std::find(seen.begin(), seen.end(), instrument.category) != seen.end()) continue;
      seen.push_back(instrument.category);
      categories_.push_back({m, instrument.category, model_.CurrentTradingDay(m, instrument.category, now)});
    }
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
  // The day summaries first (the chain every new path starts from), then each changed
  // category's quote, which works out and keeps the instrument's path for the whole day.
  model_.Prepare(now);
  for (int m = 0; m < model_.MarketCount(); ++m) {
    const std::vector<InstrumentRecord>& instruments = model_.Market(m)->instruments;
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      const std::pair<int, int> key(m, instruments[i].category);
      if (std::find(changed.begin(), changed.end(), key) == changed.end()) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) break;
      }
      model_.Quote(m, static_cast<int>(i), now);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  ++finished_;
  idle_.notify_all();
}

}  // namespace zuvo::quoteserver
