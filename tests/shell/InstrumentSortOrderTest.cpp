// The quote list's sort by instrument (market, category, code) gives the order the bidirectional
// bubble sort it replaced gave, on random and adversarial tables; a row naming no instrument
// still leaves the bubble sort's part-sorted order.
#include "shell/ViewHelpers.h"

#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "shell/ShellTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMarkets = 3;
constexpr int kPerMarket = 48;
constexpr int kCategories = 3;

// The bubble sort as it stood: adjacent swaps of rows out of order, back and forth, stopping at
// once at a row without an instrument.
void ReferenceSort(ReportRow* rows, int count, int ascending) {
  auto record = [](const ReportRow& row) -> const InstrumentRecord* {
    const TMarketData* table = GetMarketTable(row.market);
    if (table == nullptr || table->names == nullptr || row.index >= table->count) return nullptr;
    return &table->names[row.index];
  };
  const bool descending = ascending == 0;
  auto outOfOrder = [&](int i, int j) {
    const InstrumentRecord* first = record(rows[i]);
    const InstrumentRecord* second = record(rows[j]);
    if (first == nullptr || second == nullptr) return -1;
    const long key = static_cast<long>(first->market) * 65536 + static_cast<long>(first->category) * 255 + 128;
    long next = static_cast<long>(second->market) * 65536 + static_cast<long>(second->category) * 255 + 128;
    const int byCode = std::strncmp(second->code, first->code, sizeof first->code);
    if (byCode > 0) ++next;
    if (byCode < 0) --next;
    return descending ? static_cast<int>(next > key) : static_cast<int>(next < key);
  };
  int low = 0;
  int high = count - 1;
  while (low < high) {
    int lastSwap = low;
    for (int i = low; i < high; ++i) {
      const int order = outOfOrder(i, i + 1);
      if (order < 0) return;
      if (order > 0) {
        std::swap(rows[i], rows[i + 1]);
        lastSwap = i;
      }
    }
    high = lastSwap;
    for (int i = high; i > low; --i) {
      const int order = outOfOrder(i - 1, i);
      if (order < 0) return;
      if (order > 0) {
        std::swap(rows[i - 1], rows[i]);
        lastSwap = i;
      }
    }
    low = lastSwap;
  }
}

ReportRow SortRow(int tag, int market, int index) {
  ReportRow row{};
  row.market = static_cast<std::uint8_t>(market);
  row.index = static_cast<std::uint16_t>(index);
  row.changeFlags = static_cast<std::uint32_t>(tag);
  return row;
}

using shelltest::Tags;

class InstrumentSortOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Codes from a small alphabet, so that many rows share a code; some shorter than others
    // (a prefix sorts first) and some with bytes above 0x7F (compared unsigned).
    std::mt19937 random(41);
    const char alphabet[] = {'0', '1', '9', 'A', static_cast<char>(0xB9), static_cast<char>(0xC9)};
    for (int m = 0; m < kMarkets; ++m) {
      std::vector<InstrumentRecord> names;
      for (int i = 0; i < kPerMarket; ++i) {
        std::string code;
        const int length = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < length; ++c) code += alphabet[random() % sizeof alphabet];
        names.push_back(markettest::MakeInstrument(code.c_str(), static_cast<int>(random() % kCategories)));
      }
      markets.Add(m, markettest::MakeRecord("M", 1, kPerMarket, kCategories, "m"), names);
    }
  }

  void ExpectSameOrder(const std::vector<ReportRow>& input, const std::string& what) {
    for (int ascending : {1, 0}) {
      std::vector<ReportRow> expected = input;
      std::vector<ReportRow> got = input;
      ReferenceSort(expected.data(), static_cast<int>(expected.size()), ascending);
      CocktailSortByInstrument(nullptr, got.data(), static_cast<int>(got.size()), ascending);
      ASSERT_EQ(Tags(got), Tags(expected)) << what << ", ascending " << ascending;
    }
  }

  std::vector<ReportRow> RandomRows(std::mt19937& random, int count) {
    std::vector<ReportRow> rows;
    for (int t = 0; t < count; ++t)
      rows.push_back(SortRow(t, static_cast<int>(random() % kMarkets), static_cast<int>(random() % kPerMarket)));
    return rows;
  }

  markettest::ScopedMarkets markets;
};

TEST_F(InstrumentSortOrder, RandomTablesOfEverySize) {
  std::mt19937 random(5);
  for (int count : {0, 1, 2, 3, 7, 64, 500, 2000}) {
    for (int round = 0; round < 4; ++round) ExpectSameOrder(RandomRows(random, count), "random " + std::to_string(count));
  }
}

TEST_F(InstrumentSortOrder, AdversarialTables) {
  std::mt19937 random(9);
  std::vector<ReportRow> all;
  for (int m = 0; m < kMarkets; ++m)
    for (int i = 0; i < kPerMarket; ++i) all.push_back(SortRow(static_cast<int>(all.size()), m, i));
  std::vector<ReportRow> sorted = all;
  ReferenceSort(sorted.data(), static_cast<int>(sorted.size()), 1);
  std::vector<ReportRow> reversed(sorted.rbegin(), sorted.rend());
  // The same instrument many times, and runs of equal keys with tags in every order.
  std::vector<ReportRow> same;
  for (int t = 0; t < 300; ++t) same.push_back(SortRow(t, 1, 7));
  std::vector<ReportRow> organPipe;
  for (std::size_t i = 0; i < sorted.size(); i += 2) organPipe.push_back(sorted[i]);
  for (std::size_t i = sorted.size() - 1 - (sorted.size() % 2 == 0 ? 0 : 1); i < sorted.size(); i -= 2) organPipe.push_back(sorted[i]);
  std::vector<ReportRow> duplicated = all;
  duplicated.insert(duplicated.end(), reversed.begin(), reversed.end());
  for (std::size_t i = 0; i < duplicated.size(); ++i) duplicated[i].changeFlags = static_cast<std::uint32_t>(i);
  std::vector<ReportRow> nearlySorted = sorted;
  for (int k = 0; k < 10; ++k) std::swap(nearlySorted[random() % nearlySorted.size()], nearlySorted[random() % nearlySorted.size()]);

  ExpectSameOrder(all, "table order");
  ExpectSameOrder(sorted, "sorted");
  ExpectSameOrder(reversed, "reversed");
  ExpectSameOrder(same, "one instrument");
  ExpectSameOrder(organPipe, "organ pipe");
  ExpectSameOrder(duplicated, "every instrument twice");
  ExpectSameOrder(nearlySorted, "nearly sorted");
}

TEST_F(InstrumentSortOrder, ARowWithoutAnInstrumentLeavesTheBubbleSortsPartOrder) {
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    std::vector<ReportRow> rows = RandomRows(random, 40);
    // Past the market's instruments, or a market without a table.
    rows[random() % rows.size()] = round % 2 == 0 ? SortRow(99, 0, kPerMarket + 3) : SortRow(99, 7, 0);
    ExpectSameOrder(rows, "round " + std::to_string(round));
  }
}

}  // namespace
