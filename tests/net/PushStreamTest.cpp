// A long, deterministic stream of push records through the dispatcher into several markets with
// awkward codes (case variants, duplicates, double-byte characters, codes of every length,
// unknown codes, eight unterminated bytes), with clock records and ignored records mixed in and
// name tables replaced while a frame is being handled. The quote tables, the last trade prices
// and every notification must come out exactly as they always have: a fingerprint of them is
// compared against the one the straightforward dispatcher gave, so a faster lookup or dispatch
// cannot change a single byte unnoticed.
#include "net/NetTestSupport.h"

#include "core/PackedTime.h"
#include "data/MarketTestUtil.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "net/PushRecords.h"
#include "platform/windows/DrivenClock.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace nettest {
namespace {

using markettest::MakeInstrument;

constexpr int kMarkets = 5;
constexpr int kCapacity = 700;
constexpr int kRecords = 24000;

// FNV-1a over bytes: a fingerprint that is the same on every platform.
struct Fingerprint {
  std::uint64_t value = 14695981039346656037ull;
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  template <typename T>
  void AddValue(const T& v) {
    Add(&v, sizeof v);
  }
};

// Codes of a market: six digits, letters in both cases (so that case variants collide), double-
// byte characters whose second byte is a lower-case letter, one- and two-character codes,
// trailing blanks (cut at load), duplicates and empty codes.
std::vector<InstrumentRecord> MarketNames(std::mt19937& random, int count) {
  std::vector<InstrumentRecord> names;
  const char letters[] = "aAbBcCxX";
  for (int i = 0; i < count; ++i) {
    char code[8] = {};
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
        std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(random() % 1000000));
        break;
      case 4:
      case 5: {
        const int length = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < length; ++k) code[k] = letters[random() % 8];
        std::snprintf(code + length, sizeof code - static_cast<std::size_t>(length), "%u",
                      static_cast<unsigned>(random() % 100));
        break;
      }
      case 6:
        code[0] = static_cast<char>(0x81 + random() % 3);
        code[1] = static_cast<char>("aAbB"[random() % 4]);
        code[2] = letters[random() % 8];
        break;
      case 7:
        code[0] = letters[random() % 8];
        if (random() % 2 != 0) code[1] = letters[random() % 8];
        break;
      case 8:
        std::snprintf(code, sizeof code, "%u  ", static_cast<unsigned>(random() % 1000));
        break;
      default:
        if (!names.empty() && random() % 4 != 0) {
          std::memcpy(code, names[random() % names.size()].code, 6);
        }   // else empty
        break;
    }
    names.push_back(MakeInstrument(code, static_cast<int>(random() % 2)));
  }
  return names;
}

// A code as a record carries it: an instrument's code with its ASCII letters in a random case,
// an unknown code, or eight bytes without a terminator.
std::string RecordCode(std::mt19937& random, const TMarketData* table) {
  const unsigned pick = random() % 20;
  if (pick == 0) return "QQ" + std::to_string(random() % 1000);
  if (pick == 1) return std::string("6000000") + static_cast<char>('0' + random() % 10);
  std::string code = table->names[random() % static_cast<unsigned>(table->count)].code;
  for (std::size_t k = 0; k < code.size(); ++k) {
    const auto c = static_cast<unsigned char>(code[k]);
    if (c >= 0x81 && c <= 0xFE) {
      ++k;   // a double-byte character stays as it is
    } else if (std::isalpha(c) != 0 && random() % 2 != 0) {
      code[k] = static_cast<char>(c ^ 0x20);
    }
  }
  return code;
}

std::string QuoteRecordBytes(std::mt19937& random, int market, const std::string& code) {
  QuoteRecord q{};
  const auto small = [&](unsigned range) { return static_cast<std::uint32_t>(random() % range); };
  q.prevClose = 1000 + small(3);
  q.open = 1000 + small(5);
  q.high = 1010 + small(5);
  q.low = 990 + small(5);
  q.last = 995 + small(12);
  // Volumes and amounts that grow, stand or fall, with fractions and zeros.
  q.volume = static_cast<float>(small(4) == 0 ? 0 : 100 + small(40)) + 0.25f * static_cast<float>(small(4));
  q.amount = q.volume * 10.5f;
  q.lastVolume = small(10);
  for (int level = 0; level < 5; ++level) {
    q.bids[level] = {q.last - 1 - small(3), static_cast<float>(small(3) * 10) + 0.5f * static_cast<float>(small(2))};
    q.asks[level] = {q.last + 1 + small(3), static_cast<float>(small(3) * 10)};
  }
  q.settlement = small(3);
  return QuoteBytes(market, code, q);
}

class PushStream : public testing::Test {
 protected:
  void SetUp() override {
    savedNow_ = SystemNow;
    SystemNow = MakePackedTime(2024, 3, 6, 1, 30);
    zuvo::net::ResetPushState();
    client_.header.type = kPushRecordsType;
  }
  void TearDown() override {
    recorder_.during = nullptr;
    zuvo::net::ResetPushState();
    SystemNow = savedNow_;
  }

  TMarketData* AddMarket(int number, int kind, const std::vector<InstrumentRecord>& names) {
    MarketRecord record = markettest::MakeRecord(("M" + std::to_string(number)).c_str(), kind, kCapacity, 2, "tst");
    record.categories[1].noDepth = 1;
    return markets_.Add(number, record, names);
  }

  testsupport::TempInstall install_;
  markettest::ScopedMarkets markets_;
  zuvo::platform::ScopedDrivenClock clock_;
  MessageRecorder recorder_;
  TRealDataClnt client_;
  PackedTime savedNow_ = 0;
};

TEST_F(PushStream, TablesAndNotificationsMatchTheirKnownFingerprint) {
  std::mt19937 random(20241212);
  // Kinds 1 (stocks), 2 (futures), 3 (alternative codes), 6 and 7: the trade rules differ.
  const int kinds[kMarkets] = {1, 2, 3, 6, 7};
  for (int m = 0; m < kMarkets; ++m) AddMarket(m, kinds[m], MarketNames(random, 400 + 60 * m));

  Fingerprint notified;
  int notifications = 0;
  // While the main window handles a quote, a new name table arrives for market 2 (same codes in
  // another order) and, later, market 4 is replaced by a new table with other codes: the
  // records after it in the same frame must be looked up in what is there now.
  std::vector<InstrumentRecord> replacement = MarketNames(random, 500);
  recorder_.during = [&](const MessageRecorder::Message& message) {
    if (message.message != MsgQuoteEvent || message.wParam != kQuoteEventUpdate) return;
    const auto* slot = reinterpret_cast<const _zvapp_pkg_*>(message.lParam);
    notified.AddValue(slot->instrument.market);
    notified.AddValue(slot->instrument.index);
    notified.AddValue(slot->flags);
    ++notifications;
    if (notifications == 5000) {
      TMarketData* table = MarketTables[2];
      std::reverse(table->names, table->names + table->count);
      table->FinishNameTable();
    } else if (notifications == 9000) {
      AddMarket(4, kinds[4], replacement);
    } else if (notifications == 13000) {
      TMarketData* table = MarketTables[1];
      table->count -= 50;   // a shorter table downloaded into the same arrays
      table->FinishNameTable();
    }
  };

  int minute = 9 * 60 + 25;
  int dispatched = 0;
  while (dispatched < kRecords) {
    std::string frame;
    const int records = 1 + static_cast<int>(random() % 96);
    for (int r = 0; r < records; ++r, ++dispatched) {
      const unsigned kind = random() % 100;
      if (kind == 0) {
        ++minute;   // a clock record
        frame += ClockBytes((minute - 8 * 60) % 1440);
      } else if (kind == 1) {
        std::string ignored(128, '\x20');   // a market word beyond the markets
        ignored[1] = 0;
        frame += ignored;
      } else {
        const int market = static_cast<int>(random() % kMarkets);
        frame += QuoteRecordBytes(random, market, RecordCode(random, MarketTables[market]));
      }
    }
    if (random() % 8 == 0) frame += std::string(static_cast<std::size_t>(random() % 128), 'z');   // a short remainder
    ASSERT_EQ(TRealDataClnt::DispatchRecords(&client_, reinterpret_cast<const std::uint8_t*>(frame.data()),
                                             static_cast<int>(frame.size())),
              static_cast<int>(frame.size()));
    clock_.Advance(static_cast<DWORD>(random() % 1500));
  }

  Fingerprint tables;
  for (int m = 0; m < kMarkets; ++m) {
    const TMarketData* table = MarketTables[m];
    tables.AddValue(table->count);
    tables.Add(table->quotes, static_cast<std::size_t>(table->capacity) * sizeof(QuoteRecord));
    tables.Add(table->lastTrades, static_cast<std::size_t>(table->capacity) * sizeof(LastTradePrices));
  }
  tables.AddValue(SystemNow);
  EXPECT_EQ(notifications, 20529);
  EXPECT_EQ(notified.value, 2185065843199771913u);
  EXPECT_EQ(tables.value, 6829241541133741161u);
}

// The dispatcher reads records ahead of the one it hands to the main window; what the window
// does meanwhile must still count: a later record rewritten in the buffer, a market added, a
// table replaced by one with other codes at other positions.
TEST_F(PushStream, RecordsAreReadAsTheyStandWhenTheirTurnComes) {
  const std::vector<InstrumentRecord> names = {MakeInstrument("600000"), MakeInstrument("600001"),
                                               MakeInstrument("600002")};
  struct Row {
    const char* what;
    int lastRecordMarket;
    std::function<void(std::string& body)> during;   // while the fourth record is handled
    int market;                                      // where the last record lands
    int index;
  };
  const Row rows[] = {
      {"the last record's code rewritten", 0, [](std::string& body) { body[9 * 128 + 116 + 5] = '2'; }, 0, 2},
      {"a market added for the last record", 1, [&](std::string&) { AddMarket(1, 1, names); }, 1, 1},
      {"the market's table replaced", 0,
       [&](std::string&) { AddMarket(0, 1, {MakeInstrument("600001"), MakeInstrument("600000")}); }, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    markettest::ScopedMarkets::Clear();
    AddMarket(0, 1, names);
    std::string body;
    std::mt19937 random(1);
    for (int r = 0; r < 9; ++r) body += QuoteRecordBytes(random, 0, "600000");
    body += QuoteRecordBytes(random, row.lastRecordMarket, "600001");
    std::vector<std::pair<int, int>> updated;
    recorder_.during = [&](const MessageRecorder::Message& message) {
      if (message.message != MsgQuoteEvent || message.wParam != kQuoteEventUpdate) return;
      const auto* slot = reinterpret_cast<const _zvapp_pkg_*>(message.lParam);
      updated.emplace_back(slot->instrument.market, slot->instrument.index);
      if (updated.size() == 4) row.during(body);
    };
    TRealDataClnt::DispatchRecords(&client_, reinterpret_cast<const std::uint8_t*>(body.data()),
                                   static_cast<int>(body.size()));
    recorder_.during = nullptr;
    ASSERT_EQ(updated.size(), 10u);
    EXPECT_EQ(updated.back(), std::make_pair(row.market, row.index));
  }
}

}  // namespace
}  // namespace nettest
