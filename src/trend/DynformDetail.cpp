// The trend view's trade detail page: every trade of the day with its change, its opening and
// closing lots and its nature, in an owner-drawn grid that follows the trade series.
#include "trend/Dynform.h"

#include "chart/TradeNature.h"
#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/CacheFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "shell/ViewHelpers.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zuvo::trend {

using zuvo::chart::TableCell;

namespace {

// Colour-table slots (COLORnn is slot nn - 1).

constexpr int kFuturesColumns = 7;
constexpr int kOtherColumns = 4;
constexpr int kMaxDecimals = 10;   // instrument tables are untrusted

constexpr const char* kHeaders[kFuturesColumns] = {"时间", "成交价", "涨跌", "现手", "开仓", "平仓", "买卖性质"};
constexpr char kNoQuote[] = "  ---";

std::string Printed(const char* format, double value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, value);
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
}

// A stored float that is not a number shows as 0 rather than "nan".
double Shown(double value) { return std::isfinite(value) ? value : 0; }

// The trade series' records as they stand; none without the series.
int TradesOf(int series, const TradeRecord** trades) {
  TradeRecord* records = nullptr;
  int count = 0;
  if (series >= 0) CDataAgent::GetRecords(series, &records, &count);
  *trades = records;
  return records != nullptr ? std::max(count, 0) : 0;
}

}  // namespace

void TDynForm::BuildTradePage() {
  Panel5->Font()->SetName("宋体");
  DrawGrid1->SetFixedRows(kTradeHeaderRows);
  DrawGrid1->SetDefaultColWidth(kTradeColumnWidth);
  DrawGrid1->SetOptions(goRowSelect | goColSizing);
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->Font()->SetName("Tahoma");
  DrawGrid1->OnDrawCell = [this](TObject* sender, int column, int row, TRect rect, TGridDrawState state) {
    DrawGrid1DrawCell(sender, column, row, rect, state);
  };
}

// ---- Refresh ----------------------------------------------------------------------------------

void TDynForm::RefreshTradePage() {
  Panel2->SetVisible(true);
  const TradeRecord* trades = nullptr;
  const long long rows = static_cast<long long>(TradesOf(allTradesSeries, &trades)) + kTradeHeaderRows;
  if (DrawGrid1->RowCount() < rows) {
    const bool following = DrawGrid1->Row() == DrawGrid1->RowCount() - 1;
    DrawGrid1->SetRowCount(static_cast<int>(rows));
    if (following) DrawGrid1->SetRow(DrawGrid1->RowCount() - 1);
  }
  ShowTradePageCaption();
  DrawGrid1->Invalidate();
}

void TDynForm::ResetTradeRows() {
  const TradeRecord* trades = nullptr;
  // The grid keeps one scrolling row even without trades.
  const int rows = std::max(TradesOf(allTradesSeries, &trades) + kTradeHeaderRows, kTradeHeaderRows + 1);
  const bool following = DrawGrid1->Row() == DrawGrid1->RowCount() - 1;
  DrawGrid1->SetRowCount(rows);
  if (following || DrawGrid1->Row() >= rows) DrawGrid1->SetRow(rows - 1);
}

void TDynForm::ShowTradePageCaption() {
  Panel5->SetColor(static_cast<TColor>(ColorTable[kColor34]));
  Panel5->Font()->SetColor(static_cast<TColor>(ColorTable[kColor22]));
  std::string caption;
  if (progress < 100) {
    caption = FormatText(" 正在读取数据: %u%%", progress);
  } else {
    const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
    // The name field is not terminated when it is full.
    char name[sizeof record->name + 1] = {};
    if (record != nullptr) std::memcpy(name, record->name, sizeof record->name);
    caption = FormatText(" 成交明细－%s(%s)", name, InstrumentCode(record).c_str());
  }
  if (Panel5->Caption() != caption) Panel5->SetCaption(caption);
}

// ---- Cells ------------------------------------------------------------------------------------

TableCell TDynForm::TradeCellAt(int column, int row) const {
  TableCell cell;
  cell.align = column == 0 ? zuvo::chart::kCellCentred : zuvo::chart::kCellRight;
  const int selected = DrawGrid1 != nullptr ? DrawGrid1->Row() : -1;
  cell.backColour = ColorTable[zuvo::chart::TableRowBackSlot(row, selected, kTradeHeaderRows)];
  const TrendInstrument in = ResolveTrendInstrument(attr.instrument);
  const int columns = in.Futures() ? kFuturesColumns : kOtherColumns;
  if (column < 0 || column >= columns || row < 0) return cell;
  if (row < kTradeHeaderRows) {
    cell.text = kHeaders[column];
    cell.textColour = ColorTable[kColor22];
    return cell;
  }
  if (IndexCategory() || in.record == nullptr) return cell;
  const TradeRecord* trades = nullptr;
  const int count = TradesOf(allTradesSeries, &trades);
  const int index = row - kTradeHeaderRows;
  if (index >= count) return cell;
  if (in.quote == nullptr || in.quote->last == 0) {
    cell.text = kNoQuote;
    cell.textColour = ColorTable[kColor31];
    return cell;
  }

  const TradeRecord& trade = trades[index];
  const std::uint32_t previousClose = in.quote->prevClose;
  const double priceDivisor = in.priceDivisor != 0 ? in.priceDivisor : 1;
  const std::uint32_t volumeDivisor = in.record->volumeDivisor != 0 ? in.record->volumeDivisor : 1;
  switch (column) {
    case 0:
      cell.text = zuvo::chart::TradeTimeText(trade.time, in.market, in.category);
      cell.textColour = ColorTable[kColor31];
      break;
    case 1:
    case 2: {
      const int decimals = static_cast<int>(std::min<std::uint32_t>(in.decimals, kMaxDecimals));
      char format[16];
      std::snprintf(format, sizeof format, "%%8.%df", decimals);
      // The change, and the colour of a price, need a known previous close.
      const bool known = zuvo::core::KnownPreviousClose(previousClose);
      const double value = column == 1 ? static_cast<double>(trade.price)
                                       : static_cast<double>(trade.price) - static_cast<double>(previousClose);
      cell.text = column == 2 && !known ? kNoQuote : Printed(format, value / priceDivisor);
      cell.textColour =
          known ? GetChangeColor(static_cast<std::int32_t>(trade.price), static_cast<std::int32_t>(previousClose))
                : ColorTable[kColor20];
      break;
    }
    case 3:
      cell.text = Printed("%8.0f", PrintableWhole(Shown(trade.volume) / volumeDivisor));
      cell.textColour = zuvo::chart::TradeDirectionColour(trade.direction);
      break;
    default: {
      const QuoteExtraRecord* extra = in.table != nullptr && in.table->extras != nullptr
                                          ? &in.table->extras[attr.instrument.index]
                                          : nullptr;
      const zuvo::chart::TradeNatureResult nature =
          zuvo::chart::TradeNature(trades, count, index, extra, volumeDivisor);
      if (column == 6) {
        cell.text = zuvo::chart::TradeNatureLongWord(nature.code);
        cell.textColour = zuvo::chart::TradeDirectionColour(trade.direction);
        break;
      }
      const zuvo::chart::TradeOpenClose parts =
          zuvo::chart::TradeOpenCloseLots(trade.volume, nature.openInterestChange, volumeDivisor, in.category);
      cell.text = Printed("%.0f", PrintableWhole(column == 4 ? parts.opened : parts.closed));
      cell.textColour = GetChangeColor(nature.openInterestLots, 0);
      break;
    }
  }
  return cell;
}

void TDynForm::DrawGrid1DrawCell(TObject*, int column, int row, TRect rect, TGridDrawState) {
  if (DrawGrid1 == nullptr) return;
  zuvo::chart::PaintTableCell(this, DrawGrid1, column, row, rect, TradeCellAt(column, row));
}

}  // namespace zuvo::trend
