// The full-size indices' chains of day summaries, worked out together for all of them: each
// member's days once for every index it is in, on several threads, outside the model's lock.
// The arithmetic is the chains' own (FullDay, IndexDay): the days are the ones SummaryLocked
// would make one by one.
#include "ModelInternal.h"

#include <algorithm>
#include <barrier>
#include <thread>

namespace zuvo::model {

using namespace detail;

namespace {

// Days worked out between two additions to the chains: a waiting thread gets the days it needs
// a batch after the run reaches them; a batch of every member's days stays a few megabytes.
constexpr std::int64_t kBatchDays = 32;
// Below this many member days a run stays on its own thread.
constexpr std::int64_t kThreadedWork = 20000;
constexpr unsigned kMaxThreads = 8;

// Clears historyRunning and wakes the waiters however the run ends.
class RunEnd {
 public:
  RunEnd(std::mutex& mutex, bool& running, std::condition_variable& progress)
      : mutex_(mutex), running_(running), progress_(progress) {}
  ~RunEnd() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
    }
    progress_.notify_all();
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  std::mutex& mutex_;
  bool& running_;
  std::condition_variable& progress_;
};

}  // namespace

void MarketModel::Impl::EnsureIndexHistory(const InstrumentInfo& info, std::int64_t ordinal) const {
  if (!info.realistic || info.sort != Sort::kIndex || ordinal < 0) return;
  if (historyThrough.load(std::memory_order_acquire) >= ordinal) return;
  {
    std::unique_lock<std::mutex> lock(historyMutex);
    for (;;) {
      if (historyThrough.load(std::memory_order_acquire) >= ordinal) return;
      if (!historyRunning) break;
      historyProgress.wait(lock);
    }
    historyRunning = true;
    ++historyRuns;
  }
  RunEnd end(historyMutex, historyRunning, historyProgress);
  if (historyHook) historyHook();
  RunIndexHistory(ordinal);
}

void MarketModel::Impl::RunIndexHistory(std::int64_t through) const {
  // The members of every index once, in market and index order, and where each index's members
  // sit among them.
  std::vector<const InstrumentInfo*> members;
  {
    std::vector<std::pair<int, int>> keys;
    for (const InstrumentInfo* index : historyIndices) keys.insert(keys.end(), index->members.begin(), index->members.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& key : keys) members.push_back(Info(key.first, key.second));
  }
  // Every index's members are among them (historyIndices lists no index with another member).
  auto slotOf = [&](const std::pair<int, int>& key) -> std::size_t {
    const auto found = std::lower_bound(members.begin(), members.end(), key, [](const InstrumentInfo* m, const std::pair<int, int>& k) {
      return std::make_pair(m->market, m->index) < k;
    });
    return static_cast<std::size_t>(found - members.begin());
  };
  std::vector<std::vector<std::size_t>> memberSlots(historyIndices.size());
  for (std::size_t i = 0; i < historyIndices.size(); ++i) {
    for (const auto& key : historyIndices[i]->members) memberSlots[i].push_back(slotOf(key));
  }

  // Where the chains stand: the first day some index lacks, and the days before it.
  std::int64_t start = through + 1;
  std::vector<DaySummary> indexDay(historyIndices.size());
  // Bytes, not vector<bool>: the threads write neighbouring entries at once.
  std::vector<std::uint8_t> indexHasDay(historyIndices.size(), 0);
  std::vector<DaySummary> memberDay(members.size());
  std::vector<std::uint8_t> memberHasDay(members.size(), 0);
  std::vector<std::vector<double>> factorValues(factors.size());
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const InstrumentInfo* index : historyIndices) {
      const auto& days = chains[static_cast<std::size_t>(index->market)][static_cast<std::size_t>(index->index)].days;
      start = std::min(start, std::max(index->firstOrdinal, index->firstOrdinal + static_cast<std::int64_t>(days.size())));
    }
  }
  if (start > through) {
    // Every chain holds the days already (made one by one): nothing to work out.
    std::lock_guard<std::mutex> lock(historyMutex);
    if (historyThrough.load(std::memory_order_relaxed) < through) historyThrough.store(through, std::memory_order_release);
    return;
  }
  {
    // The chains only grow: the days before `start` stay where they are.
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = 0; i < historyIndices.size(); ++i) {
      const InstrumentInfo& index = *historyIndices[i];
      if (start > index.firstOrdinal) {
        indexDay[i] = chains[static_cast<std::size_t>(index.market)][static_cast<std::size_t>(index.index)]
                          .days[static_cast<std::size_t>(start - 1 - index.firstOrdinal)];
        indexHasDay[i] = 1;
      }
    }
    // The factors' values are grown under the lock; the run reads its own copy.
    for (const InstrumentInfo* member : members) {
      if (member->factorIndex < 0) continue;
      std::vector<double>& values = factorValues[static_cast<std::size_t>(member->factorIndex)];
      if (!values.empty()) continue;
      values.resize(static_cast<std::size_t>(through - start + 1));
      for (std::int64_t k = start; k <= through; ++k) {
        values[static_cast<std::size_t>(k - start)] = FactorLocked(member->factorIndex, k);
      }
    }
  }
  // Each member's day before the first: from its chain, a step or two from its nearest kept day.
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (start <= members[m]->firstOrdinal) continue;
    std::lock_guard<std::mutex> lock(mutex);
    memberDay[m] = SummaryLocked(*members[m], start - 1);
    memberHasDay[m] = 1;
  }

  // The days of a batch: every member's, then every index's.
  struct Batch {
    std::int64_t first = 0;
    std::int64_t last = -1;
  } batch;
  batch.first = start;
  batch.last = std::min(through, start + kBatchDays - 1);
  std::vector<DaySummary> memberDays(members.size() * static_cast<std::size_t>(kBatchDays));
  std::vector<DaySummary> indexDays(historyIndices.size() * static_cast<std::size_t>(kBatchDays));
  // What a member's chain keeps of the batch: its checkpoints and ex-rights events.
  struct Kept {
    std::vector<std::pair<std::int64_t, DaySummary>> checkpoints;
    std::vector<std::pair<std::int64_t, WeightRecord>> events;
  };
  std::vector<Kept> kept(members.size());

  // Per member, what stays the same from one day to the next: its event's day in the year last
  // asked, and the logarithm of its ex-rights factor.
  struct Steady {
    int year = -1;
    std::int64_t eventDay = 0;
    LogMemo anchorLog;
  };
  std::vector<Steady> steady(members.size());
  // The dates of the batch, the same for every member.
  std::vector<std::int64_t> dayNumbers(static_cast<std::size_t>(kBatchDays));
  std::vector<PackedTime> dates(static_cast<std::size_t>(kBatchDays));

  const auto datesOf = [&](const Batch& days) {
    for (std::int64_t k = days.first; k <= days.last; ++k) {
      dayNumbers[static_cast<std::size_t>(k - days.first)] = DayOfOrdinal(k);
      dates[static_cast<std::size_t>(k - days.first)] = DateOfDayNumber(DayOfOrdinal(k));
    }
  };
  datesOf(batch);
  const auto memberWork = [&](std::size_t m) {
    const InstrumentInfo& info = *members[m];
    Kept& keep = kept[m];
    keep.checkpoints.clear();
    keep.events.clear();
    Steady& same = steady[m];
    const std::vector<double>* factor =
        info.factorIndex >= 0 ? &factorValues[static_cast<std::size_t>(info.factorIndex)] : nullptr;
    for (std::int64_t k = batch.first; k <= batch.last; ++k) {
      if (k < info.firstOrdinal || k > info.lastOrdinal) continue;
      const std::size_t at = static_cast<std::size_t>(k - batch.first);
      DayFacts facts;
      facts.dayNumber = dayNumbers[at];
      facts.day = dates[at];
      facts.factor = factor != nullptr ? (*factor)[static_cast<std::size_t>(k - start)] : 0.0;
      // EventOn, with the event's day worked out once a year.
      if (info.hasEvents && facts.dayNumber > kEpochDay) {
        if (PackedYear(facts.day) != same.year) {
          same.year = PackedYear(facts.day);
          same.eventDay = EventDayOf(info, same.year);
        }
        facts.event = same.eventDay == facts.dayNumber;
      }
      WeightRecord event{};
      const bool first = !memberHasDay[m];
      memberDay[m] = FullDay(info, k, first ? nullptr : &memberDay[m], facts, &same.anchorLog, &event);
      memberHasDay[m] = 1;
      memberDays[m * static_cast<std::size_t>(kBatchDays) + at] = memberDay[m];
      // What SummaryLocked keeps of a walked day: its checkpoints and its events (the one the
      // day was drawn with).
      if ((k - info.firstOrdinal) % InstrumentChain::kCheckpointDays == 0) keep.checkpoints.emplace_back(k, memberDay[m]);
      if (facts.event) keep.events.emplace_back(k, event);
    }
  };
  // An index's days of the batch; indices of one factor share its bridges (`bridges` keeps the
  // batch's).
  const auto indexWork = [&](std::size_t i, BridgeMemo* bridges) {
    const InstrumentInfo& info = *historyIndices[i];
    std::vector<const DaySummary*> days(memberSlots[i].size(), nullptr);
    for (std::int64_t k = std::max(batch.first, info.firstOrdinal); k <= std::min(batch.last, info.lastOrdinal); ++k) {
      const std::size_t at = static_cast<std::size_t>(k - batch.first);
      for (std::size_t j = 0; j < days.size(); ++j) {
        days[j] = &memberDays[memberSlots[i][j] * static_cast<std::size_t>(kBatchDays) + at];
      }
      indexDay[i] = IndexDay(info, k, indexHasDay[i] ? &indexDay[i] : nullptr, days.data(), bridges);
      indexHasDay[i] = 1;
      indexDays[i * static_cast<std::size_t>(kBatchDays) + at] = indexDay[i];
    }
  };
  // The next member (in chunks) and index a thread takes: threads that run get more of the work
  // than threads the machine holds back, so the batch waits little for the slowest.
  constexpr std::size_t kMemberChunk = 16;
  std::atomic<std::size_t> nextMember{0};
  std::atomic<std::size_t> nextIndex{0};
  // Adds the batch to the chains (days a chain holds already are the same and stay), then lets
  // the waiters look, and moves on to the next batch.
  const auto publish = [&]() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (std::size_t i = 0; i < historyIndices.size(); ++i) {
        const InstrumentInfo& info = *historyIndices[i];
        auto& days = chains[static_cast<std::size_t>(info.market)][static_cast<std::size_t>(info.index)].days;
        days.reserve(static_cast<std::size_t>(through - info.firstOrdinal + 1));
        for (std::int64_t k = std::max(batch.first, info.firstOrdinal + static_cast<std::int64_t>(days.size())); k <= batch.last; ++k) {
          days.push_back(indexDays[i * static_cast<std::size_t>(kBatchDays) + static_cast<std::size_t>(k - batch.first)]);
        }
      }
      for (std::size_t m = 0; m < members.size(); ++m) {
        const InstrumentInfo& info = *members[m];
        InstrumentChain& chain = chains[static_cast<std::size_t>(info.market)][static_cast<std::size_t>(info.index)];
        const std::int64_t lastDay = std::min(batch.last, info.lastOrdinal);
        if (lastDay < info.firstOrdinal || lastDay <= chain.computed) continue;
        chain.checkpoints.reserve(static_cast<std::size_t>((through - info.firstOrdinal) / InstrumentChain::kCheckpointDays + 1));
        for (const auto& [k, summary] : kept[m].checkpoints) {
          if (k > chain.computed) chain.checkpoints.push_back(summary);
        }
        for (const auto& [k, event] : kept[m].events) {
          if (k > chain.computed) chain.events.push_back(event);
        }
        chain.computed = lastDay;
        chain.cursor = memberDay[m];
        chain.cursorOrdinal = lastDay;
      }
    }
    {
      std::lock_guard<std::mutex> lock(historyMutex);
      historyThrough.store(batch.last, std::memory_order_release);
    }
    historyProgress.notify_all();
    batch.first = batch.last + 1;
    batch.last = std::min(through, batch.first + kBatchDays - 1);
    datesOf(batch);
    nextMember.store(0, std::memory_order_relaxed);
    nextIndex.store(0, std::memory_order_relaxed);
  };

  const std::int64_t work = static_cast<std::int64_t>(members.size()) * (through - start + 1);
  const unsigned threads =
      work < kThreadedWork ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  // The threads share out the members of a batch, then (once every member's days are made) its
  // indices; the last to finish adds the batch to the chains.
  std::barrier<> membersDone(static_cast<std::ptrdiff_t>(threads));
  std::barrier<decltype(publish)> batchDone(static_cast<std::ptrdiff_t>(threads), publish);
  const auto worker = [&] {
    BridgeMemo bridges;
    while (batch.first <= through) {
      for (std::size_t from; (from = nextMember.fetch_add(kMemberChunk, std::memory_order_relaxed)) < members.size();) {
        for (std::size_t m = from; m < std::min(members.size(), from + kMemberChunk); ++m) memberWork(m);
      }
      membersDone.arrive_and_wait();
      for (std::size_t i; (i = nextIndex.fetch_add(1, std::memory_order_relaxed)) < historyIndices.size();) {
        indexWork(i, &bridges);
      }
      batchDone.arrive_and_wait();
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned w = 1; w < threads; ++w) helpers.emplace_back(worker);
  worker();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace zuvo::model
