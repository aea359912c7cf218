// The full-size indices' history (every index's chain of day summaries from the epoch, each day
// made of its members' days): worked out once, together, outside the model's lock, and kept.
// Other instruments are answered while it is worked out, a second asker waits for the run under
// way instead of starting another, and whatever asks first, every answer is the same.
#include "MarketModel.h"
#include "MarketModelTestUtil.h"
#include "ModelUniverse.h"

#include "support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using zuvo::model::MarketModel;
using zuvo::model::MarketSize;

// A namespace of its own: the test program's sources are compiled together.
namespace indexhistorytest {
namespace {

using marketmodeltest::At;

// Half a year of history: a few hundred days of every member, quick in a sanitized build.
constexpr PackedTime kListed = MakePackedTime(2015, 6, 30);
const std::int64_t kTuesday = At(2015, 6, 30, 10, 30);
const std::int64_t kWednesday = At(2015, 7, 1, 10, 30);

std::unique_ptr<MarketModel> NewModel() {
  return std::make_unique<MarketModel>(zuvo::model::FullMarkets(kListed), 1, MarketSize::kFull);
}

template <class Record>
std::string Bytes(const std::vector<Record>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}
template <class Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

struct Instrument {
  int market;
  int index;
};

std::vector<Instrument> Indices(const MarketModel& model) {
  std::vector<Instrument> indices;
  for (int m = 0; m < model.MarketCount(); ++m) {
    for (int i = 0; i < model.InstrumentCount(m); ++i) {
      if (!model.IndexMembers(m, i).empty()) indices.push_back({m, i});
    }
  }
  return indices;
}

// Everything of an index, and of some of its members, that its history decides, at now.
std::string Answers(const MarketModel& model, std::int64_t now) {
  std::string bytes;
  for (const Instrument& index : Indices(model)) {
    bytes += Bytes(model.HistoryBars(index.market, index.index, kBarFileDay, now));
    bytes += Bytes(model.Quote(index.market, index.index, now));
    bytes += Bytes(model.QuoteExtra(index.market, index.index, now));
    const auto members = model.IndexMembers(index.market, index.index);
    for (std::size_t k = 0; k < members.size(); k += 97) {
      const auto& member = members[k];
      bytes += Bytes(model.HistoryBars(member.market, member.index, kBarFileDay, now));
      bytes += Bytes(model.Weights(member.market, member.index, MarketModel::NextTradingDay(PackedDate(kListed))));
      bytes += Bytes(model.Quote(member.market, member.index, now));
    }
  }
  return bytes;
}

int Find(const MarketModel& model, int market, const char* code) {
  const int index = model.FindInstrument(market, code);
  EXPECT_GE(index, 0) << code;
  return index;
}

// Holds the runs of a model in its hook: each run waits there until the gate opens.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> entered;
  std::atomic<int> runs{0};
  void Install(MarketModel& model) {
    model.SetIndexHistoryHook([this] {
      if (++runs == 1) entered.set_value();
      opened.wait();
    });
  }
};

// What another thread gets while a run waits: a share's quote, bars and extras, made under the
// model's lock, and an index's, which waits for the run rather than starting one of its own.
TEST(IndexHistoryTest, OtherInstrumentsAreAnsweredWhileAnIndexsHistoryIsWorkedOut) {
  auto reference = NewModel();
  const int composite = Find(*reference, 0, "000001");
  const int shenzhen = Find(*reference, 1, "399001");
  const int share = Find(*reference, 0, "600004");
  const QuoteRecord compositeQuote = reference->Quote(0, composite, kTuesday);
  const zuvo::model::QuoteExtraEntry shenzhenExtra = reference->QuoteExtra(1, shenzhen, kTuesday);

  auto model = NewModel();
  Gate gate;
  gate.Install(*model);
  auto first = std::async(std::launch::async, [&] { return model->Quote(0, composite, kTuesday); });
  ASSERT_EQ(gate.entered.get_future().wait_for(testsupport::kSafetyNet), std::future_status::ready);
  auto second = std::async(std::launch::async, [&] { return model->QuoteExtra(1, shenzhen, kTuesday); });

  // The run waits in the hook, outside the model's lock.
  EXPECT_EQ(Bytes(model->Quote(0, share, kTuesday)), Bytes(reference->Quote(0, share, kTuesday)));
  EXPECT_EQ(Bytes(model->HistoryBars(0, share, kBarFileDay, kTuesday)),
            Bytes(reference->HistoryBars(0, share, kBarFileDay, kTuesday)));
  EXPECT_EQ(Bytes(model->QuoteExtra(0, share, kTuesday)), Bytes(reference->QuoteExtra(0, share, kTuesday)));

  gate.open.set_value();
  EXPECT_EQ(Bytes(first.get()), Bytes(compositeQuote));
  EXPECT_EQ(Bytes(second.get()), Bytes(shenzhenExtra));
  EXPECT_EQ(gate.runs.load(), 1) << "the second asker waited for the run under way";
  EXPECT_EQ(model->IndexHistoryRuns(), 1);
}

// The history is the same whatever asks for it first and in how many steps, and a step works
// out only the days past the ones kept: a day already worked out is never worked out again.
TEST(IndexHistoryTest, TheHistoryIsTheSameWhateverAsksFirstAndIsKept) {
  auto reference = NewModel();
  reference->PrepareIndices(kWednesday);
  const std::string expected = Answers(*reference, kWednesday);
  ASSERT_EQ(reference->IndexHistoryRuns(), 1);
  EXPECT_EQ(Answers(*reference, kWednesday), expected);
  EXPECT_EQ(reference->IndexHistoryRuns(), 1) << "kept: nothing worked out again";

  struct Case {
    const char* name;
    std::function<void(const MarketModel&)> first;
  };
  const Case cases[] = {
      {"nothing asked before", [](const MarketModel&) {}},
      {"the day before, then the day",
       [](const MarketModel& model) {
         model.PrepareIndices(kTuesday);
         model.PrepareIndices(kWednesday);
       }},
      // The member's chain is walked through the day on its own first: the run keeps what the
      // chain holds and adds the rest.
      {"a member's bars first",
       [](const MarketModel& model) {
         const auto members = model.IndexMembers(0, model.FindInstrument(0, "000001"));
         model.HistoryBars(members[3].market, members[3].index, kBarFileDay, kWednesday);
         model.Weights(members[5].market, members[5].index, PackedDate(kListed));
       }},
      {"an index's older day first",
       [](const MarketModel& model) {
         model.Bars(1, model.FindInstrument(1, "399006"), kBarFileDay, MakePackedTime(2015, 3, 2), MakePackedTime(2015, 3, 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto model = NewModel();
    c.first(*model);
    EXPECT_EQ(Answers(*model, kWednesday), expected);
    const int runs = model->IndexHistoryRuns();
    EXPECT_EQ(Answers(*model, kWednesday), expected);
    EXPECT_EQ(model->IndexHistoryRuns(), runs) << "kept: nothing worked out again";
  }
}

}  // namespace
}  // namespace indexhistorytest
