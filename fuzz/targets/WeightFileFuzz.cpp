// Fuzz target "weights": an instrument's ex-rights weight file as a K-line chart loads it, and the
// adjustment of bars with the records read.
// Input: a control part (bar count 0..63, the first bar's time word and the word step between
// bars, four price words per bar, a window [from, to] and the first changed bar of a live
// update), then the bytes of the weight file (left out or empty: no file).
// Property: the load succeeds and holds exactly the whole records of the file, byte for byte,
// in the order of a stable sort by date word; both adjustments leave times, volumes, amounts
// and settlements alone, forward leaves the bars on or after the last event's day as they were
// and backward those before the first event's day; a live update of the bars from the first
// changed one equals a full adjustment, and a full adjustment equals the one-bar adjustments
// bar by bar; HasWeightInRange agrees with a scan of the records; the tradable shares the quote
// list reads from the file are those of the latest event that names any.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "chart/Weights.h"
#include "core/PackedTime.h"
#include "data/TradableShares.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using zuvo::chart::AdjustBars;
using zuvo::chart::AdjustBarsFrom;
using zuvo::chart::WeightMode;

namespace {

bool SameBars(const std::vector<ChartBar>& a, const std::vector<ChartBar>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(ChartBar)) == 0);
}

bool SamePrices(const ChartBar& a, const ChartBar& b) {
  return a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close;
}

}  // namespace

int FuzzWeightFile(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 2);
  fuzz::ControlReader control(parts.control);
  const int barCount = control.U8(20) % 64;
  PackedTime time = control.U32(MakePackedTime(2024, 3, 1, 15));
  const std::uint32_t step = control.U32(1u << 11);
  std::vector<ChartBar> raw(static_cast<std::size_t>(barCount));
  for (ChartBar& bar : raw) {
    bar.time = time;
    time += step;
    bar.open = control.U32(1000);
    bar.high = control.U32(1010);
    bar.low = control.U32(990);
    bar.close = control.U32(1005);
    bar.volume = 100.0f;
    bar.amount = 2000.0f;
    bar.settlement = 7;
  }
  PackedTime from = control.U32(MakePackedTime(2024, 3, 5));
  PackedTime to = control.U32(MakePackedTime(2024, 3, 9));
  if (from > to) std::swap(from, to);
  const int firstChanged = barCount > 0 ? control.U8(static_cast<std::uint8_t>(barCount - 1)) % (barCount + 1) : 0;

  fuzz::AddSmallMarket(0, "SH", {"600000"});
  const bool hasFile = !parts.parts.empty() && !parts.parts[0].empty();
  const std::string_view file = hasFile ? parts.parts[0] : std::string_view();
  if (hasFile) fuzz::Sandbox::Write("data/SH/weight/600000.wgt", file);

  WeightSet weights;
  FUZZ_CHECK(LoadWeights(weights, STKPTR(0, 0, 0), 1), "a stock's weight file loads, present or not");
  std::vector<WeightRecord> expected(file.size() / kWeightRecordSize);
  if (!expected.empty()) std::memcpy(expected.data(), file.data(), expected.size() * kWeightRecordSize);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const WeightRecord& a, const WeightRecord& b) { return a.date < b.date; });
  FUZZ_CHECK(weights.count() == static_cast<int>(expected.size()), "every whole record is read");
  FUZZ_CHECK(expected.empty() || std::memcmp(weights.records(), expected.data(),
                                             expected.size() * kWeightRecordSize) == 0,
             "the records are the file's, sorted stably by date word");

  // The quote list's tradable shares from the same file: those of the latest event (the last
  // of equal dates) that names any; none from a file too long to be one.
  ForgetAllTradableShares();
  double shares = -1;
  const bool named = TradableShares(STKPTR(0, 0, 0), &shares);
  const WeightRecord* latest = nullptr;
  for (const WeightRecord& record : expected)
    if (record.tradableShares != 0) latest = &record;
  if (expected.size() > kMostTradableShareRecords) latest = nullptr;
  FUZZ_CHECK(named == (latest != nullptr) && (!named || shares == latest->tradableShares * 10000.0),
             "the tradable shares are those of the latest event naming any");

  const WeightRecord* records = weights.records();
  const int n = weights.count();
  bool inRange = false;
  for (int i = 0; i < n; ++i) inRange = inRange || (records[i].date >= from && records[i].date <= to);
  FUZZ_CHECK(HasWeightInRange(records, n, from, to) == inRange, "the window test agrees with a scan");

  for (const WeightMode mode : {WeightMode::kForward, WeightMode::kBackward}) {
    std::vector<ChartBar> full = raw;
    AdjustBars(mode, full.data(), barCount, records, n);
    for (int b = 0; b < barCount; ++b) {
      FUZZ_CHECK(full[b].time == raw[b].time && full[b].volume == raw[b].volume && full[b].amount == raw[b].amount &&
                     full[b].settlement == raw[b].settlement,
                 "only prices are adjusted");
      if (n == 0) {
        FUZZ_CHECK(SamePrices(full[b], raw[b]), "no weights, no adjustment");
      } else if (mode == WeightMode::kForward && CompareDate(raw[b].time, records[n - 1].date) >= 0) {
        FUZZ_CHECK(SamePrices(full[b], raw[b]), "forward leaves bars from the last event on");
      } else if (mode == WeightMode::kBackward && CompareDate(raw[b].time, records[0].date) < 0) {
        FUZZ_CHECK(SamePrices(full[b], raw[b]), "backward leaves bars before the first event");
      }
    }
    // The whole-series walk agrees with the one-bar adjustments as the rules state them.
    std::vector<ChartBar> oneByOne = raw;
    int index = 0;
    for (ChartBar& bar : oneByOne) {
      if (mode == WeightMode::kForward) {
        AdjustBarForward(bar, records, n);
      } else {
        while (index < n && CompareDate(bar.time, records[index].date) >= 0) ++index;
        AdjustBarBackward(bar, records, index);
      }
    }
    FUZZ_CHECK(SameBars(oneByOne, full), "the series walk equals the one-bar adjustments");
    // A live update: the bars before firstChanged kept from the last copy, the rest raw again.
    std::vector<ChartBar> live = full;
    std::copy(raw.begin() + firstChanged, raw.end(), live.begin() + firstChanged);
    AdjustBarsFrom(mode, live.data(), barCount, firstChanged, records, n);
    FUZZ_CHECK(SameBars(live, full), "a live update equals a full adjustment");
  }
  return 0;
}
