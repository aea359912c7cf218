// Fuzz target "minute_update": pushed quotes, as the network brings them, applied to a live
// minute series (CDataAgent::UpdateMinute) of one instrument of a small market, the day's sums
// of its sides counted as the trend view's board shows them (外盘, 内盘).
// Input: parts control, pushes. Control: the market's kind (1 shares, 2 futures, 7 a market
// without a volume check) and the instrument's volume divisor (1, 10 or 100). Pushes: records of
// 10 bytes, the quote's day volume and its own trade's volume (floats as the wire carries them),
// a flags byte (bit 0 buyer-initiated, bit 1 seller-initiated, bit 2 no new trade) and the
// minutes the market clock moves on before the push (0-3); a short tail is left out.
// Property: the day's buyer- and seller-initiated volumes add up to the day's volume the series
// holds after every push, and each is a whole number of lots, while every day volume pushed has
// been a whole number of lots (at most 2^23 of the divisor's units) not below the one before:
// the trade's own volume, whatever it says (larger than the volume's growth, none, negative,
// not a number), changes neither.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "core/PackedTime.h"
#include "data/AgentLoad.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kPushBytes = 10;
constexpr std::size_t kMaxPushes = 512;
constexpr double kExactUnits = 8388608.0;   // 2^23: sums of two such stay exact in a float

float FloatAt(std::string_view bytes, std::size_t at) {
  float value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

bool WholeLots(double volume, double lot) { return std::fmod(volume, lot) == 0; }

}  // namespace

int FuzzMinuteUpdate(const std::uint8_t* data, std::size_t size) {
  const fuzz::ControlledInput input =
      fuzz::SplitControlAndParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  fuzz::ControlReader control(input.control);
  static const int kKinds[] = {1, 2, 7};
  static const std::uint32_t kLots[] = {1, 10, 100};
  const int kind = kKinds[control.U8() % 3];
  const std::uint32_t lot = kLots[control.U8() % 3];
  const std::string_view pushes = input.parts.empty() ? std::string_view() : input.parts[0];

  // Market 0, its one category trading today from 09:30; the clock at 09:40 market time.
  auto* table = new TMarketData(0, fuzz::TwoSessionMarket(kind, "SH", 8, 4, 540));
  if (table->names == nullptr || table->quotes == nullptr) {
    delete table;
    return 0;
  }
  InstrumentRecord& name = table->names[0];
  std::strcpy(name.code, "600000");
  name.priceDivisor = 100;
  name.volumeDivisor = lot;
  table->count = 1;
  table->FinishNameTable();
  delete MarketTables[0];
  MarketTables[0] = table;
  MarketCount = 1;
  const PackedTime day = MakePackedTime(2024, 6, 26);
  int minuteOfDay = 9 * 60 + 40;
  auto setClock = [&] {
    table->now = day | static_cast<PackedTime>((minuteOfDay / 60) << 6) | static_cast<PackedTime>(minuteOfDay % 60);
    table->minuteOfDay = static_cast<std::uint16_t>(minuteOfDay);
    table->tradingDate[0] = day;
    table->UpdateMinuteIndexes();
  };
  setClock();

  const STKPTR instrument(0, 0, 0);
  HWND window = fuzz::HiddenWindow("FuzzMinuteUpdateWindow", &DefWindowProcA);
  const int series = SubscribeAgent(instrument, kAgentMinutes, 0, window);
  if (series < 0) return 0;
  const CDataAgent* agent = GetAgent(series);
  FUZZ_CHECK(agent != nullptr, "a subscribed series exists");

  bool exact = true;
  double lastVolume = 0;
  QuoteRecord& quote = table->quotes[0];
  for (std::size_t at = 0; at + kPushBytes <= pushes.size() && at / kPushBytes < kMaxPushes; at += kPushBytes) {
    const float volume = FloatAt(pushes, at);
    const float own = FloatAt(pushes, at + 4);
    const auto flagsByte = static_cast<std::uint8_t>(pushes[at + 8]);
    minuteOfDay = std::min(minuteOfDay + static_cast<std::uint8_t>(pushes[at + 9]) % 4, 11 * 60 + 29);
    setClock();

    quote.prevClose = 1000;
    quote.last = quote.open = quote.high = quote.low = 1000 + static_cast<std::uint32_t>(at % 7);
    quote.volume = volume;
    quote.lastVolume = own;
    std::uint32_t flags = (flagsByte & 4) != 0 ? 0 : kQuoteNewTrade;
    if (flagsByte & 1) flags |= kQuoteBuyerInitiated;
    if (flagsByte & 2) flags |= kQuoteSellerInitiated;
    const double pushed = volume;
    if (!(std::isfinite(pushed) && pushed >= lastVolume && pushed <= kExactUnits * lot && WholeLots(pushed, lot)))
      exact = false;
    if (std::isfinite(pushed)) lastVolume = std::max(lastVolume, pushed);
    CDataAgent::UpdateMinute(series, quote, flags);

    TodayMinuteRecord* records = nullptr;
    int count = 0;
    CDataAgent::GetRecords(series, &records, &count);
    if (!exact || count == 0 || records == nullptr) continue;
    const double counted = records[count - 1].cumVolume;
    const double buy = agent->buyVolume;
    const double sell = agent->sellVolume;
    FUZZ_CHECK(buy + sell == counted, "the sides add up to the day's volume");
    FUZZ_CHECK(WholeLots(buy, lot) && WholeLots(sell, lot), "each side is a whole number of lots");
  }
  UnsubscribeAgent(series, window);
  FreeAllAgents();
  return 0;
}
