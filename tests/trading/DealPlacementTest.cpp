// Placing triggered orders: batches on the driven clock, prices taken at each step, the
// outcomes of the hand-off, re-entry from nested loops, failed saves, and the record file.
#include "AlarmFixture.h"

#include "platform/kernel/FileFaults.h"
#include "platform/kernel/Kernel.h"
#include "trading/Consign.h"
#include "trading/DealPlacement.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <tuple>

namespace alarmtest {
namespace trading = zuvo::trading;
using trading::PlaceResult;
using zuvo::platform::files::FileCall;
using zuvo::platform::files::ScopedFileFault;

namespace {

struct Sent {
  STKPTR stk;
  int direction;
  int openClose;
  int lots;
  double price;
  bool confirm;
};

// The fake trading program: notes each order, answers from a script (delivered when it runs
// out), and runs `during` inside the hand-off as the real one's message boxes would.
struct FakeProgram {
  std::vector<Sent> sent;
  std::deque<OrderHandOff> outcomes;
  std::function<void()> during;
};
FakeProgram* program = nullptr;

OrderHandOff FakeHandOff(STKPTR stk, int direction, int openClose, int lots, double price, bool confirm) {
  program->sent.push_back({stk, direction, openClose, lots, price, confirm});
  if (program->during) {
    auto during = std::move(program->during);
    during();
  }
  if (program->outcomes.empty()) return OrderHandOff::kDelivered;
  const OrderHandOff outcome = program->outcomes.front();
  program->outcomes.pop_front();
  return outcome;
}

// A message-box service whose box runs a nested loop's work before it is answered.
class NestedLoopBoxes : public zuvo::platform::MessageBoxService {
 public:
  int Show(const zuvo::platform::MessageBoxRequest&) override {
    if (inside) inside();
    return IDOK;
  }
  std::function<void()> inside;
};

DealData BatchOrder(int lots, int perBatch, int interval) {
  DealData deal = PriceOrder(kCu01, 0, 10);
  deal.lots1 = static_cast<std::uint16_t>(lots);
  deal.split = 1;
  deal.lotsPerBatch = static_cast<std::uint16_t>(perBatch);
  deal.interval = static_cast<std::uint16_t>(interval);
  return deal;
}

class DealPlacement : public AlarmFixture {
 protected:
  void SetUp() override {
    AlarmFixture::SetUp();
    program = &fake;
    previousHandOff = trading::SetDealHandOff(&FakeHandOff);
    ::Alarm = &Engine();
    TableQuote(kCu01) = Quote(1000);
    TableQuote(kAl01) = Quote(95);
  }
  void TearDown() override {
    trading::SetDealHandOff(previousHandOff);
    program = nullptr;
    AlarmFixture::TearDown();
  }
  // Adds an entry in the given state (saved) and returns its id.
  std::uint32_t Add(DealData deal, std::int16_t state = kDealTriggered) {
    deal.state = state;
    const int index = Engine().AddDeal(deal);
    EXPECT_GE(index, 0);
    return Engine().deals[index].entryId;
  }
  const DealData* Entry(std::uint32_t id) {
    const int index = Engine().FindDeal(id);
    return index < 0 ? nullptr : &Engine().deals[index];
  }
  // The order list as the file holds it now.
  std::vector<DealData> DealsOnDisk() {
    const std::string bytes = ReadUserFile(trading::kDealFileName);
    EArray<DealData> deals;
    if (bytes != "<missing>") {
      trading::ParseDealFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), deals);
    }
    std::vector<DealData> out;
    for (int i = 0; i < deals.GetSize(); ++i) out.push_back(deals[i]);
    return out;
  }
  std::vector<trading::DealData_Save> Dealed() { return trading::ReadDealedFile(trading::DealedFilePath()).records; }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : boxes->Shown()) texts.push_back(box.text);
    return texts;
  }
  // A new engine from the files, as after a restart.
  void Restart() {
    engine.reset();
    ::Alarm = &Engine();
  }

  FakeProgram fake;
  trading::DealHandOff previousHandOff = nullptr;
};

TEST_F(DealPlacement, TenLotsInBatchesOfThreeGoEveryFiveSecondsAtTheirOwnPrice) {
  const std::uint32_t id = Add(BatchOrder(10, 3, 5));
  const DWORD start = GetTickCount();
  EXPECT_EQ(trading::PlaceDeal(id), PlaceResult::kBatching);
  ASSERT_NE(Entry(id), nullptr);
  EXPECT_EQ(Entry(id)->state, kDealBatching);
  EXPECT_EQ(Entry(id)->lots1, 7);
  ASSERT_EQ(DealsOnDisk().size(), 1u);
  EXPECT_EQ(DealsOnDisk()[0].state, kDealBatching) << "the batch taken off is saved";
  EXPECT_EQ(DealsOnDisk()[0].lots1, 7);

  // The last price moves every second; each batch takes the price of its own moment.
  std::vector<std::pair<DWORD, int>> batches = {{0, fake.sent.at(0).lots}};
  for (int second = 1; second <= 25; ++second) {
    clock.Advance(1000);
    TableQuote(kCu01) = Quote(1000 + second);
    const std::size_t before = fake.sent.size();
    trading::SendDueBatches(GetTickCount());
    if (fake.sent.size() > before) {
      batches.push_back({GetTickCount() - start, fake.sent.back().lots});
      EXPECT_DOUBLE_EQ(fake.sent.back().price, (1000 + second) / 100.0);
    }
  }
  const std::vector<std::pair<DWORD, int>> expected = {{0, 3}, {5000, 3}, {10000, 3}, {15000, 1}};
  EXPECT_EQ(batches, expected);
  EXPECT_EQ(Entry(id), nullptr) << "the last batch removes the entry";
  EXPECT_TRUE(DealsOnDisk().empty());
  const auto records = Dealed();
  ASSERT_EQ(records.size(), 4u) << "one record per delivered batch";
  const int lots[4] = {3, 3, 3, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].deal.lots1, lots[i]);
    EXPECT_EQ(records[i].deal.state, kDealTriggered);
    EXPECT_STREQ(records[i].marketCode1, "SHF");
    EXPECT_STREQ(records[i].instrumentCode1, "CU01");
    EXPECT_STREQ(records[i].marketCode2, "");
  }
}

TEST_F(DealPlacement, WholeOrdersLegsAndRatioOrders) {
  struct Case {
    const char* what;
    DealData deal;
    PlaceResult result;
    // Per hand-off: instrument, direction, lots, price.
    std::vector<std::tuple<STKPTR, int, int, double>> sent;
    // Per record: lots1, lots2.
    std::vector<std::pair<int, int>> records;
  };
  DealData spreadLeg2 = TwoLegOrder(2, kCu01, kAl01, 0, 0.5f, 0, 4);
  spreadLeg2.priceKind = 1;
  spreadLeg2.price = 0.5f;   // sell: the bid less 0.5
  DealData spreadBoth = TwoLegOrder(2, kCu01, kAl01, 0, 0.5f, 2, 4);
  DealData fixedPrice = PriceOrder(kCu01, 0, 10);
  fixedPrice.priceKind = 2;
  fixedPrice.price = 9.87f;
  fixedPrice.confirm = 1;
  const std::vector<Case> cases = {
      {"a batch as large as the order goes whole", BatchOrder(10, 10, 5), PlaceResult::kDelivered,
       {{kCu01, 0, 10, 10.0}}, {{10, 0}}},
      {"a batch larger than the order goes whole", BatchOrder(10, 12, 5), PlaceResult::kDelivered,
       {{kCu01, 0, 10, 10.0}}, {{10, 0}}},
      {"a fixed price", fixedPrice, PlaceResult::kDelivered, {{kCu01, 0, 2, 9.87f}}, {{2, 0}}},
      {"a spread row with leg 2 only sends leg 2", spreadLeg2, PlaceResult::kDelivered,
       {{kAl01, 1, 4, 9.4 - 0.5f}}, {{0, 4}}},
      {"a spread with both legs sends them one after the other", spreadBoth, PlaceResult::kDelivered,
       {{kCu01, 0, 2, 10.0}, {kAl01, 1, 4, 9.5}}, {{2, 0}, {0, 4}}},
      {"a ratio order is recorded, never sent", TwoLegOrder(3, kCu01, kAl01, 0, 1.5f, 2, 3), PlaceResult::kRecorded,
       {}, {{2, 3}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().deals.RemoveAll();
    std::filesystem::remove(UserFile(trading::kDealedFileName));
    fake.sent.clear();
    TableQuote(kCu01) = Quote(1000);
    TableQuote(kAl01) = Quote(95);
    TableQuote(kAl01).bids[0].price = 94;
    const std::uint32_t id = Add(test.deal);
    EXPECT_EQ(trading::PlaceDeal(id), test.result);
    ASSERT_EQ(fake.sent.size(), test.sent.size());
    for (std::size_t i = 0; i < test.sent.size(); ++i) {
      EXPECT_EQ(fake.sent[i].stk, std::get<0>(test.sent[i]));
      EXPECT_EQ(fake.sent[i].direction, std::get<1>(test.sent[i]));
      EXPECT_EQ(fake.sent[i].lots, std::get<2>(test.sent[i]));
      EXPECT_NEAR(fake.sent[i].price, std::get<3>(test.sent[i]), 1e-6);
      EXPECT_EQ(fake.sent[i].confirm, test.deal.confirm != 0);
    }
    EXPECT_EQ(Engine().deals.GetSize(), 0);
    EXPECT_TRUE(DealsOnDisk().empty());
    const auto records = Dealed();
    ASSERT_EQ(records.size(), test.records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].deal.lots1, test.records[i].first);
      EXPECT_EQ(records[i].deal.lots2, test.records[i].second);
      EXPECT_EQ(records[i].deal.kind, test.deal.kind);
      if (test.deal.kind != 1) {
        EXPECT_STREQ(records[i].instrumentCode2, "AL01");
      }
    }
  }
}

TEST_F(DealPlacement, OrderPricesByKindAndSide) {
  struct Case {
    const char* what;
    int kind, priceKind, direction;
    float price;
    std::uint32_t last, bid, ask;
    double expected;
  };
  const std::vector<Case> cases = {
      {"price order at the last price", 1, 0, 0, 0, 1234, 1200, 1300, 12.34},
      {"buying at the ask", 1, 1, 0, 0, 1234, 1200, 1300, 13.00},
      {"selling at the bid", 1, 1, 1, 0, 1234, 1200, 1300, 12.00},
      {"selling into an empty bid side has no price", 1, 1, 1, 0, 1234, 0, 1300, 0},
      {"the specified price", 1, 2, 1, 7.5f, 1234, 1200, 1300, 7.5},
      {"no trade yet", 1, 0, 0, 0, 0, 1200, 1300, 0},
      {"spread leg at its last price", 2, 0, 1, 0, 1234, 1200, 1300, 12.34},
      {"spread leg buying: ask plus the adjustment", 2, 1, 0, 0.25f, 1234, 1200, 1300, 13.25},
      {"spread leg selling: bid less the adjustment", 2, 1, 1, 0.25f, 1234, 1200, 1300, 11.75},
      {"spread leg on an empty ask side", 2, 1, 0, 0.25f, 1234, 1200, 0, 0},
      {"a price kind the spread does not know", 2, 2, 0, 5, 1234, 1200, 1300, 0},
      {"a ratio order has no price", 3, 0, 0, 0, 1234, 1200, 1300, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    DealData deal = test.kind == 1 ? PriceOrder(kCu01, 0, 10) : TwoLegOrder(test.kind, kCu01, kAl01, 0, 1);
    deal.direction1 = static_cast<std::int16_t>(test.direction);
    deal.priceKind = static_cast<std::int16_t>(test.priceKind);
    deal.price = test.price;
    TableQuote(kCu01) = Quote(test.last);
    TableQuote(kCu01).bids[0].price = test.bid;
    TableQuote(kCu01).asks[0].price = test.ask;
    EXPECT_NEAR(trading::LegOrderPrice(deal, 1), test.expected, 1e-9);
  }
}

TEST_F(DealPlacement, NotSentGoesBackToTheListAndIsNotRetriedByTheTimer) {
  struct Case {
    const char* what;
    DealData deal;
    bool placeFirstBatch;   // the first batch goes, the second fails
    std::uint32_t bid;
    std::string box;        // the reason shown by placing itself
  };
  DealData sellAtBid = PriceOrder(kCu01, 0, 10);
  sellAtBid.direction1 = 1;
  sellAtBid.priceKind = 1;
  DealData noLots = PriceOrder(kCu01, 0, 10);
  noLots.lots1 = 0;
  const std::vector<Case> cases = {
      {"the program refuses a whole order", PriceOrder(kCu01, 0, 10), false, 990, ""},
      {"the program refuses a later batch", BatchOrder(10, 3, 5), true, 990, ""},
      {"no bid to sell at", sellAtBid, false, 0, trading::kNoPriceText},
      {"no lots", noLots, false, 990, trading::kNoLotsText},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Engine().deals.RemoveAll();
    fake.sent.clear();
    fake.outcomes.clear();
    TableQuote(kCu01).bids[0].price = test.bid;
    const std::uint32_t id = Add(test.deal);
    const std::size_t boxesBefore = boxes->Count();
    if (test.placeFirstBatch) {
      ASSERT_EQ(trading::PlaceDeal(id), PlaceResult::kBatching);
      fake.outcomes.push_back(OrderHandOff::kNotSent);
      clock.Advance(5000);
      EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 1);
    } else {
      fake.outcomes.push_back(OrderHandOff::kNotSent);
      EXPECT_EQ(trading::PlaceDeal(id), PlaceResult::kNotSent);
    }
    const std::size_t sent = fake.sent.size();
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->state, kDealTriggered);
    EXPECT_EQ(Entry(id)->lots1, test.placeFirstBatch ? 7 : test.deal.lots1) << "only delivered lots are taken off";
    ASSERT_EQ(DealsOnDisk().size(), 1u);
    EXPECT_EQ(DealsOnDisk()[0].state, kDealTriggered);
    if (!test.box.empty()) {
      ASSERT_GT(boxes->Count(), boxesBefore);
      EXPECT_EQ(BoxTexts().back(), test.box);
      EXPECT_EQ(sent, 0u) << "a price of 0 is never handed off";
    }
    for (int i = 0; i < 6; ++i) {
      clock.Advance(5000);
      EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 0);
    }
    EXPECT_EQ(fake.sent.size(), sent) << "a listed entry waits for the user";
  }
}

TEST_F(DealPlacement, ASpreadLegThatFailsKeepsOnlyWhatWasNotDelivered) {
  for (OrderHandOff second : {OrderHandOff::kNotSent, OrderHandOff::kUnknown}) {
    SCOPED_TRACE(second == OrderHandOff::kNotSent ? "leg 2 not sent" : "leg 2 unknown");
    Engine().deals.RemoveAll();
    std::filesystem::remove(UserFile(trading::kDealedFileName));
    fake.sent.clear();
    fake.outcomes = {OrderHandOff::kDelivered, second};
    const std::uint32_t id = Add(TwoLegOrder(2, kCu01, kAl01, 0, 0.5f, 2, 4));
    EXPECT_EQ(trading::PlaceDeal(id), second == OrderHandOff::kNotSent ? PlaceResult::kNotSent : PlaceResult::kUnknown);
    ASSERT_EQ(fake.sent.size(), 2u);
    const std::int16_t state = second == OrderHandOff::kNotSent ? kDealTriggered : kDealHandingOff;
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->state, state);
    EXPECT_EQ(Entry(id)->lots1, 0) << "the delivered leg is off";
    EXPECT_EQ(Entry(id)->lots2, 4);
    ASSERT_EQ(DealsOnDisk().size(), 1u);
    EXPECT_EQ(DealsOnDisk()[0].state, state);
    EXPECT_EQ(DealsOnDisk()[0].lots1, 0);
    ASSERT_EQ(Dealed().size(), 1u);
    EXPECT_EQ(Dealed()[0].deal.lots1, 2);
    EXPECT_EQ(Dealed()[0].deal.lots2, 0);
    // Placed again, only leg 2 goes.
    EXPECT_EQ(trading::PlaceDeal(id), PlaceResult::kDelivered);
    ASSERT_EQ(fake.sent.size(), 3u);
    EXPECT_EQ(fake.sent[2].stk, kAl01);
    EXPECT_EQ(fake.sent[2].lots, 4);
  }
}

TEST_F(DealPlacement, UnknownStaysHandingOffUntilTheUserActs) {
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "a later batch" : "a whole order");
    Engine().deals.RemoveAll();
    std::filesystem::remove(UserFile(trading::kDealedFileName));
    fake.sent.clear();
    const std::uint32_t id = Add(batched ? BatchOrder(10, 3, 5) : PriceOrder(kCu01, 0, 10));
    if (batched) {
      ASSERT_EQ(trading::PlaceDeal(id), PlaceResult::kBatching);
      fake.outcomes.push_back(OrderHandOff::kUnknown);
      clock.Advance(5000);
      trading::SendDueBatches(GetTickCount());
    } else {
      fake.outcomes.push_back(OrderHandOff::kUnknown);
      EXPECT_EQ(trading::PlaceDeal(id), PlaceResult::kUnknown);
    }
    const std::size_t sent = fake.sent.size();
    ASSERT_NE(Entry(id), nullptr);
    EXPECT_EQ(Entry(id)->state, kDealHandingOff);
    EXPECT_EQ(Entry(id)->lots1, batched ? 7 : 2);
    ASSERT_EQ(DealsOnDisk().size(), 1u);
    EXPECT_EQ(DealsOnDisk()[0].state, kDealHandingOff);
    EXPECT_EQ(Dealed().size(), batched ? 1u : 0u);

    // Neither the timer nor a restart sends it again.
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 6; ++i) {
        clock.Advance(5000);
        EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 0);
      }
      Restart();
    }
    EXPECT_EQ(fake.sent.size(), sent);
    ASSERT_EQ(Engine().deals.GetSize(), 1);
    const std::uint32_t reloaded = Engine().deals[0].entryId;
    EXPECT_EQ(Engine().deals[0].state, kDealHandingOff);

    // The user places it again: the same step as before (a batch, or the whole order).
    EXPECT_EQ(trading::PlaceDeal(reloaded), batched ? PlaceResult::kBatching : PlaceResult::kDelivered);
    EXPECT_EQ(fake.sent.size(), sent + 1);
    EXPECT_EQ(fake.sent.back().lots, batched ? 3 : 2);
  }
  // Or deletes it.
  fake.outcomes.push_back(OrderHandOff::kUnknown);
  const std::uint32_t id = Add(PriceOrder(kAl01, 0, 10));
  ASSERT_EQ(trading::PlaceDeal(id), PlaceResult::kUnknown);
  EXPECT_TRUE(trading::DeleteDeal(id));
  EXPECT_EQ(Entry(id), nullptr);
}

TEST_F(DealPlacement, RefusedEntries) {
  DealData invalid = PriceOrder(kCu01, 0, 10);
  invalid.compare = 7;
  struct Case {
    const char* what;
    DealData deal;
    std::int16_t state;
    bool boxShown;
  };
  const std::vector<Case> cases = {
      {"an invalid entry", invalid, kDealTriggered, true},
      {"a waiting entry", PriceOrder(kCu01, 0, 10), kDealWaiting, false},
      {"a batching entry (the timer sends it)", BatchOrder(10, 3, 5), kDealBatching, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fake.sent.clear();
    const std::size_t boxesBefore = boxes->Count();
    const std::uint32_t id = Add(test.deal, test.state);
    EXPECT_EQ(trading::PlaceDeal(id), PlaceResult::kRefused);
    EXPECT_TRUE(fake.sent.empty());
    EXPECT_EQ(Entry(id)->state, test.state);
    EXPECT_EQ(boxes->Count() > boxesBefore, test.boxShown);
    if (test.boxShown) {
      EXPECT_EQ(BoxTexts().back(), "此条件单无效，无法下单。");
    }
  }
  EXPECT_EQ(trading::PlaceDeal(0), PlaceResult::kRefused);
  EXPECT_EQ(trading::PlaceDeal(0x7fffffff), PlaceResult::kRefused);
  EXPECT_FALSE(trading::DeleteDeal(0x7fffffff));
  // Deleting takes listed entries only.
  const std::uint32_t waiting = Add(PriceOrder(kCu01, 0, 10), kDealWaiting);
  const std::uint32_t triggered = Add(PriceOrder(kCu01, 0, 10));
  EXPECT_FALSE(trading::DeleteDeal(waiting));
  EXPECT_TRUE(trading::DeleteDeal(triggered));
  EXPECT_EQ(Entry(triggered), nullptr);
  EXPECT_NE(Entry(waiting), nullptr);
}

TEST_F(DealPlacement, NestedLoopsDuringAHandOffSendNothingTwice) {
  // The entry placed sits behind a waiting spread that the nested loop's quote fires and splits
  // (an insertion before it), and a batching order whose batch is due meanwhile.
  DealData spread = TwoLegOrder(2, kCu01, kAl01, 0, 0.5f, 1, 1);
  spread.state = kDealWaiting;
  Add(spread, kDealWaiting);
  const std::uint32_t batching = Add(BatchOrder(10, 3, 5));
  ASSERT_EQ(trading::PlaceDeal(batching), PlaceResult::kBatching);
  const std::uint32_t placed = Add(PriceOrder(kAl01, 0, 1));
  const std::uint32_t other = Add(PriceOrder(kCu01, 0, 1));
  fake.sent.clear();

  auto nested = std::make_shared<NestedLoopBoxes>();
  std::vector<std::string> inside;
  nested->inside = [&] {
    inside.push_back(trading::PlacementRunning() ? "running" : "idle");
    clock.Advance(60000);
    EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 0);
    EXPECT_EQ(trading::PlaceDeal(placed), PlaceResult::kRefused);
    EXPECT_EQ(trading::PlaceDeal(other), PlaceResult::kRefused);
    EXPECT_FALSE(trading::DeleteDeal(placed));
    Engine().CheckQuote(kCu01, &TableQuote(kCu01));   // 10.00 - 9.5 fires the spread
  };
  auto previous = zuvo::platform::SetMessageBoxService(nested);
  fake.during = [] { MessageBoxA(nullptr, "confirm", "", MB_OKCANCEL); };
  const PlaceResult result = trading::PlaceDeal(placed);
  zuvo::platform::SetMessageBoxService(previous);

  EXPECT_EQ(result, PlaceResult::kDelivered);
  EXPECT_EQ(inside, std::vector<std::string>{"running"});
  ASSERT_EQ(fake.sent.size(), 1u) << "only the order placed went";
  EXPECT_EQ(fake.sent[0].stk, kAl01);
  EXPECT_EQ(Entry(placed), nullptr) << "the entry placed is the one removed, found by its id";
  ASSERT_NE(Entry(other), nullptr);
  EXPECT_EQ(Entry(other)->state, kDealTriggered);
  ASSERT_NE(Entry(batching), nullptr);
  EXPECT_EQ(Entry(batching)->lots1, 7);
  EXPECT_EQ(Engine().deals.GetSize(), 4) << "the spread's two legs, the batching order, the other";
  EXPECT_FALSE(trading::PlacementRunning());
  // The batch held back meanwhile goes at the next tick, once.
  EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 1);
  EXPECT_EQ(trading::SendDueBatches(GetTickCount()), 0);
}

// Every save of a placing failing in every way a disk fails: nothing is ever listed as placeable
// on disk once it went, nothing is lost, and a failure before the hand-off sends nothing and says so.
TEST_F(DealPlacement, FailedSavesNeitherLoseNorRepeatAnOrder) {
  struct Order {
    const char* what;
    DealData deal;
    int inFlight;   // lots of the step
  };
  const std::vector<Order> orders = {{"a whole order", PriceOrder(kCu01, 0, 10), 2},
                                     {"a first batch", BatchOrder(10, 3, 5), 3}};
  const FileCall kinds[] = {FileCall::kCreate, FileCall::kWrite, FileCall::kSync, FileCall::kRename};
  for (const Order& order : orders) {
    for (FileCall kind : kinds) {
      // How many calls of the kind the placing makes, from a run without faults.
      int calls = 0;
      {
        Engine().deals.RemoveAll();
        const std::uint32_t id = Add(order.deal);
        ScopedFileFault count(kind, 1000000);
        trading::PlaceDeal(id);
        calls = count.Calls();
      }
      ASSERT_GT(calls, 0);
      for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(std::string(order.what) + " call kind " + std::to_string(static_cast<int>(kind)) + " #" +
                     std::to_string(nth));
        Engine().deals.RemoveAll();
        std::filesystem::remove(UserFile(trading::kDealedFileName));
        fake.sent.clear();
        const std::uint32_t id = Add(order.deal);
        const std::size_t boxesBefore = boxes->Count();
        PlaceResult result;
        {
          ScopedFileFault fault(kind, nth);
          result = trading::PlaceDeal(id);
        }
        int delivered = 0;
        for (const Sent& s : fake.sent) delivered += s.lots;
        if (result == PlaceResult::kSaveFailed) {
          EXPECT_EQ(delivered, 0);
          ASSERT_NE(Entry(id), nullptr);
          EXPECT_EQ(Entry(id)->state, kDealTriggered) << "the entry stays as it was";
          const auto texts = BoxTexts();
          EXPECT_NE(std::find(texts.begin() + static_cast<long>(boxesBefore), texts.end(), "条件单无法保存，未下单。"),
                    texts.end());
        } else {
          EXPECT_EQ(delivered, order.inFlight);
          // A Dealed.dat that could not be written is said.
          if (Dealed().empty()) {
            const auto texts = BoxTexts();
            EXPECT_NE(std::find(texts.begin() + static_cast<long>(boxesBefore), texts.end(),
                                "已下单，但下单记录无法写入Dealed.dat。"),
                      texts.end());
          }
        }
        // On disk: delivered + listed + handing off is the order, or more by the step in flight.
        int listed = 0, handingOff = 0;
        for (const DealData& deal : DealsOnDisk()) {
          (deal.state == kDealHandingOff ? handingOff : listed) += deal.lots1;
        }
        const int sum = delivered + listed + handingOff;
        const int total = order.deal.lots1;
        EXPECT_TRUE(sum == total || (handingOff > 0 && sum == total + order.inFlight))
            << delivered << " " << listed << " " << handingOff;
        EXPECT_LE(delivered + listed, total) << "nothing delivered is listed as placeable";
      }
    }
  }
}

TEST_F(DealPlacement, DealedFileCutAtEveryLengthKeepsEveryWholeRecord) {
  const std::string path = trading::DealedFilePath();
  for (int lots = 1; lots <= 3; ++lots) {
    DealData deal = PriceOrder(kCu01, 0, 10);
    deal.lots1 = static_cast<std::uint16_t>(lots);
    ASSERT_TRUE(trading::AppendDealedRecord(path, deal));
  }
  const std::string whole = ReadUserFile(trading::kDealedFileName);
  ASSERT_EQ(whole.size(), 4 + 3 * 104u);
  EXPECT_EQ(whole.substr(0, 4), std::string("\x02\0\0\0", 4));
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    SCOPED_TRACE(length);
    const auto file = trading::ParseDealedFile(reinterpret_cast<const std::uint8_t*>(whole.data()), length);
    EXPECT_EQ(file.damaged, length < 4);
    const std::size_t records = length < 4 ? 0 : (length - 4) / 104;
    ASSERT_EQ(file.records.size(), records);
    for (std::size_t i = 0; i < records; ++i) {
      EXPECT_EQ(file.records[i].deal.lots1, i + 1);
      EXPECT_STREQ(file.records[i].instrumentCode1, "CU01");
    }
  }
  std::string otherHeader = whole;
  otherHeader[0] = 3;
  const auto other = trading::ParseDealedFile(reinterpret_cast<const std::uint8_t*>(otherHeader.data()),
                                              otherHeader.size());
  EXPECT_TRUE(other.damaged);
  EXPECT_TRUE(other.records.empty());

  // Appending to a torn file cuts the tail; to a damaged one, keeps it aside first.
  WriteUserFile(trading::kDealedFileName, whole.substr(0, 4 + 104 + 50));
  DealData fourth = PriceOrder(kAl01, 0, 10);
  fourth.lots1 = 4;
  ASSERT_TRUE(trading::AppendDealedRecord(path, fourth));
  auto records = trading::ReadDealedFile(path).records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].deal.lots1, 4);
  EXPECT_STREQ(records[1].instrumentCode1, "AL01");

  WriteUserFile(trading::kDealedFileName, otherHeader);
  ASSERT_TRUE(trading::AppendDealedRecord(path, fourth));
  EXPECT_EQ(trading::ReadDealedFile(path).records.size(), 1u);
  EXPECT_EQ(ReadUserFile("Dealed.dat.bad"), otherHeader);

  // Moving aside replaces an older copy; a missing file cannot be moved.
  WriteUserFile(trading::kDealedFileName, "xyz");
  EXPECT_TRUE(trading::MoveDealedAside(path));
  EXPECT_EQ(ReadUserFile("Dealed.dat.bad"), "xyz");
  EXPECT_EQ(ReadUserFile(trading::kDealedFileName), "<missing>");
  EXPECT_FALSE(trading::ReadDealedFile(path).present);
  EXPECT_FALSE(trading::MoveDealedAside(path));
}

}  // namespace
}  // namespace alarmtest
