#include "views/ReportCells.h"

#include "core/CoreUtil.h"
#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "data/TradableShares.h"
#include "data/UtilData.h"
#include "shell/ViewHelpers.h"
#include "views/ColumnSchemes.h"

#include <cmath>
#include <limits>
#include <vector>

namespace zuvo::views {
namespace {

constexpr const char* kMissing = "---";
constexpr const char* kPairMissing = "-";
constexpr const char* kBlank = "   ";
constexpr const char* kDescending = "↓";
constexpr const char* kAscending = "↑";

// The colour comparisons of the percentage columns put the value on a base of one million.
constexpr double kPercentScale = 100.0;
constexpr std::int32_t kPercentBase = 1000000;
// The indicator price columns compare the value in thousandths with the stored previous close.
constexpr double kIndicatorScale = 1000.0;

constexpr int kTimeSecondBits = 0x3F;
constexpr int kTimeMinuteShift = 6;
constexpr int kTimeHourShift = 12;
constexpr int kTimeHourBits = 0x1F;

// The instrument's decimals format ("%.2f" for 2 decimals); a zero prints without a minus sign.
std::string Decimals(double value, int decimals) {
  return FormatText("%.*f", decimals, PrintableNumber(value, decimals));
}
// A volume, amount or open interest in whole units ("%.0f"), never "-0".
std::string Whole(double value) { return FormatText("%.0f", PrintableWhole(value)); }

// The up/level/down entry of a price against its base, by the rule of GetChangeColor: level
// when the price is 0 or equals the base, up when above (signed), down below. A base of 0 is a
// previous close not known yet: no change, so level.
int ChangeEntry(std::int32_t price, std::int32_t base) {
  if (price == 0 || price == base || base == 0) return kLevelText;
  return price > base ? kUpText : kDownText;
}
int ChangeEntry(std::uint32_t price, std::uint32_t base) {
  return ChangeEntry(static_cast<std::int32_t>(price), static_cast<std::int32_t>(base));
}

// Highlighted variant of an up/level/down entry.
int ChangedEntry(int entry) {
  switch (entry) {
    case kUpText: return kChangedUpText;
    case kDownText: return kChangedDownText;
    case kLevelText: return kChangedLevelText;
    default: return entry;
  }
}

// What a cell reads of its instrument; pointers null when the tables lack them.
struct Source {
  const TMarketData* table = nullptr;
  const InstrumentRecord* record = nullptr;
  const QuoteRecord* quote = nullptr;
  const LastTradePrices* trades = nullptr;
  double volumeDivisor = 1.0;
  int decimals = 0;
};

Source Read(STKPTR instrument) {
  Source source;
  source.record = GetInstrumentRecord(instrument);
  source.table = GetMarketTable(instrument.market);
  if (source.record == nullptr || source.table == nullptr) return source;
  if (source.table->quotes != nullptr && instrument.index < source.table->count) {
    source.quote = &source.table->quotes[instrument.index];
    if (source.table->lastTrades != nullptr) source.trades = &source.table->lastTrades[instrument.index];
  }
  source.volumeDivisor = source.record->volumeDivisor != 0 ? source.record->volumeDivisor : 1.0;
  source.decimals = source.record->decimals;
  return source;
}

// GetQuoteField with values that are not numbers taken as not available.
bool QuoteField(STKPTR instrument, int id, double& value) {
  return GetQuoteField(instrument, id, value) && std::isfinite(value);
}

std::uint32_t StoredPriceOf(const QuoteRecord& quote, int id) {
  switch (id) {
    case 3: return quote.open;
    case 4: return quote.high;
    case 5: return quote.low;
    case 25: return quote.bids[0].price;
    case 26: return quote.asks[0].price;
    case 27: return quote.settlement;
    default: return quote.last;   // 6, 10, 11
  }
}

bool FuturesLike(const Source& source) {
  const int kind = source.table->record.kind;
  return kind == 2 || kind == 7;
}

// "hh:mm:ss" of the quote's time word in the market's zone; "---" for a time no clock shows.
std::string TimeText(const Source& source, STKPTR instrument) {
  const std::uint32_t word = source.quote->updateTime;
  const int second = static_cast<int>(word) & kTimeSecondBits;
  const int minute = static_cast<int>(word >> kTimeMinuteShift) & kTimeSecondBits;
  int hour = static_cast<int>(word >> kTimeHourShift) & kTimeHourBits;
  if (hour >= 24 || minute >= 60 || second >= 60) return kMissing;
  ShiftHourToZone(instrument.market, source.record->category, &hour);
  return FormatText("%02d:%02d:%02d", hour, minute, second);
}

// 换手率%: the day's volume in percent of the tradable shares, where the instrument's ex-rights
// file names them (share markets); false elsewhere.
bool TurnoverPercent(STKPTR instrument, const QuoteRecord& quote, double& value) {
  double shares = 0;
  if (!TradableShares(instrument, &shares)) return false;
  value = static_cast<double>(quote.volume) * 100.0 / shares;
  return std::isfinite(value) && value >= 0;
}

// Text and colour of every column but the highlight.
void Fill(const CellQuery& query, const Source& source, CellContent& cell) {
  const int id = query.id;
  cell.colour = kLevelText;
  if (id == 0) {
    cell.text = FormatText("%d", query.gridRow);
    cell.colour = kSerialText;
    return;
  }
  if (id == 1 || id == 9) {
    cell.colour = kNameText;
    if (source.record != nullptr) cell.text = id == 1 ? source.record->name : source.record->code;
    return;
  }
  cell.text = kMissing;
  if (source.record == nullptr || source.quote == nullptr) return;
  const QuoteRecord& quote = *source.quote;
  const STKPTR instrument = query.instrument;
  double value = 0.0;

  switch (id) {
    case 2:
      if (quote.prevClose != 0 && QuoteField(instrument, 2, value)) cell.text = Decimals(value, source.decimals);
      return;
    case 3: case 4: case 5: case 6: case 10: case 11: case 25: case 26: case 27: {
      if (!QuoteField(instrument, id, value)) return;
      const std::uint32_t stored = StoredPriceOf(quote, id);
      if (id == 11) {
        cell.text = Decimals(value, 2);
      } else if (id != 10 && (value == 0.0 || stored == 0)) {
        return;   // "---": no price yet
      } else {
        cell.text = Decimals(value, source.decimals);
      }
      cell.colour = stored == 0 ? kLevelText : ChangeEntry(stored, quote.prevClose);
      return;
    }
    case 7: case 24: case 28: case 29:
      if (!QuoteField(instrument, id, value)) return;
      cell.text = Whole(value / source.volumeDivisor);
      cell.colour = id == 24 ? kLastVolumeText : kVolumeText;
      return;
    case 8: case 30:
      if (!QuoteField(instrument, id, value)) return;
      cell.text = FuturesLike(source) ? Whole(value / source.volumeDivisor) : FormatAmount(value);
      cell.colour = kAmountText;
      return;
    case 12: case 14: case 20: case 21:
      if (!QuoteField(instrument, id, value)) return;
      cell.text = FormatText("%+.2f", PrintableNumber(value, 2));
      cell.colour = ChangeEntry(ClampToInt32(value * kPercentScale + kPercentBase), kPercentBase);
      return;
    case 22:
      if (TurnoverPercent(instrument, quote, value)) cell.text = Decimals(value, 2);
      return;
    case 13: case 23:
      if (QuoteField(instrument, id, value)) cell.text = Decimals(value, 2);
      return;
    case 15: case 16: case 17: case 18: case 19:
      if (!QuoteField(instrument, id, value)) return;
      cell.text = Decimals(value, source.decimals);
      cell.colour = ChangeEntry(ClampToInt32(value * kIndicatorScale), static_cast<std::int32_t>(quote.prevClose));
      return;
    case 31:
      cell.text = TimeText(source, instrument);
      cell.colour = kSerialText;
      return;
    case 32: {
      cell.pair = true;
      cell.text = QuoteField(instrument, 25, value) ? Decimals(value, source.decimals) : kPairMissing;
      cell.text2 = QuoteField(instrument, 26, value) ? Decimals(value, source.decimals) : kPairMissing;
      cell.colour = ChangeEntry(quote.bids[0].price, quote.prevClose);
      cell.colour2 = ChangeEntry(quote.asks[0].price, quote.prevClose);
      return;
    }
    case 33: {
      cell.pair = true;
      cell.text = QuoteField(instrument, 28, value) ? Whole(value / source.volumeDivisor) : kPairMissing;
      cell.text2 = QuoteField(instrument, 29, value) ? Whole(value / source.volumeDivisor) : kPairMissing;
      cell.colour = kVolumeText;
      cell.colour2 = kVolumeText;
      return;
    }
    case 34: case 35: case 36: case 37: case 38:
      if (!QuoteField(instrument, id, value) || source.trades == nullptr) return;
      cell.text = Decimals(value, source.decimals);
      cell.colour = ChangeEntry(source.trades->price[id - 34], quote.prevClose);
      return;
    default:
      return;   // an id without a column: "---"
  }
}

void Invert(CellContent& cell) {
  cell.background = kInvertBack;
  cell.colour = kInvertText;
}

// The highlight of the columns whose bits are in `changed`.
void Highlight(const CellQuery& query, CellContent& cell) {
  const std::uint32_t changed = query.changed;
  if (changed == 0) return;
  const std::uint32_t bit = ChangeBitOfColumn(query.id);
  switch (query.id) {
    case 6:
    case 24:
      if ((changed & bit) != 0) Invert(cell);
      return;
    case 25:
    case 26:
      if ((changed & bit) == 0) return;
      if (query.invert) Invert(cell);
      else cell.colour = ChangedEntry(cell.colour);
      return;
    case 7:
    case 28:
    case 29:
      if ((changed & bit) == 0) return;
      if (query.invert) Invert(cell);
      else if (cell.colour == kVolumeText) cell.colour = kChangedVolumeText;
      return;
    case 32:
      if ((changed & kChangedBid) != 0) cell.colour = ChangedEntry(cell.colour);
      if ((changed & kChangedAsk) != 0) cell.colour2 = ChangedEntry(cell.colour2);
      return;
    case 33:
      if ((changed & kChangedBidVolume) != 0 && cell.colour == kVolumeText) cell.colour = kChangedVolumeText;
      if ((changed & kChangedAskVolume) != 0 && cell.colour2 == kVolumeText) cell.colour2 = kChangedVolumeText;
      return;
    default:
      return;
  }
}

}  // namespace

COLORREF ThemeColour(int entry) { return entry >= 1 && entry <= kColorCount ? ColorTable[entry - 1] : 0; }

std::uint32_t ChangeBitOfColumn(int id) {
  switch (id) {
    case 6: return kChangedLast;
    case 24: return kChangedLastVolume;
    case 25: return kChangedBid;
    case 26: return kChangedAsk;
    case 28: return kChangedBidVolume;
    case 29: return kChangedAskVolume;
    case 7: return kChangedVolume;
    default: return 0;
  }
}

std::uint16_t NextChangeTick(std::uint16_t tick) {
  return tick + 1 >= kChangeTickPeriod ? 0 : static_cast<std::uint16_t>(tick + 1);
}

bool IsTickRecent(std::uint16_t now, std::uint16_t rowTick) {
  const int age = ((static_cast<int>(now) - static_cast<int>(rowTick)) % kChangeTickPeriod + kChangeTickPeriod) %
                  kChangeTickPeriod;
  return age < kHighlightTicks;
}

std::int32_t ClampToInt32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::string FormatAmount(double value, int places) {
  if (value >= 1e12) return FormatText("%.*f万亿", places, value * 1e-12);
  if (value >= 1e8) return FormatText("%.*f亿", places, value * 1e-8);
  if (value >= 1e4) return FormatText("%.*f万", places, value * 1e-4);
  return FormatText("%.*f", places, PrintableNumber(value, places));
}

CellContent ReportCell(const CellQuery& query) {
  CellContent cell;
  if (query.currentRow && !query.fixedColumn) cell.background = kCurrentRowBack;
  else cell.background = query.gridRow % 2 == 0 ? kEvenRowBack : kOddRowBack;
  cell.nameFont = query.id == 1;
  if (!query.hasRows) {
    cell.blank = true;
    cell.text = kBlank;
    return cell;
  }
  const Source source = Read(query.instrument);
  Fill(query, source, cell);
  if (source.quote != nullptr) Highlight(query, cell);
  return cell;
}

HeaderContent ReportHeaderCell(int id, const BlockRecord* shownBlock, std::uint32_t sortColumn,
                               std::uint8_t direction) {
  HeaderContent header;
  header.text = BlockHeaderTitle(id, shownBlock);
  if (id >= 0 && static_cast<std::uint32_t>(id) == sortColumn) {
    header.colour = kSortHeaderText;
    header.text += direction != 0 ? kDescending : kAscending;
  }
  return header;
}

}  // namespace zuvo::views
