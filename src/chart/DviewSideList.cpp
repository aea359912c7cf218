// The side list of a chart view: the grid under the quote board that shows the index members of
// an index instrument, the broker queue of a market with broker queues, or the day's trades,
// all of them or only the big orders. The list follows the newest trade until the user freezes
// it with a double click; a frozen list keeps its selection at the same place on screen (the
// grid's Tag holds its offset from the top row).
#include "chart/Dview.h"

#include "chart/BrokerTable.h"
#include "chart/ChartShared.h"
#include "chart/TableCells.h"
#include "chart/TradeNature.h"
#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/DataAgent.h"
#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "dialogs/Bgamount.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "shell/ChildView.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace zuvo::chart {

namespace {

constexpr int kFuturesMarketKind = 2;
constexpr int kScrollBarRoom = 20;
constexpr int kRowPadding = 6;
constexpr int kBrokerEntries = 40;
constexpr int kBrokerRows = kBrokerEntries + 1;   // the header, then one row per entry
constexpr int kBrokerNameSize = 64;
constexpr int kTooltipInset = 5;                  // the pointer must be this far inside the grid
constexpr int kTooltipCharWidth = 5;
constexpr int kTooltipLift = 18;
constexpr int kTextLeftInset = 5;
constexpr int kTextRightInset = 1;

using zuvo::chart::kSlotBackground;
// Colour slots of ColorTable (slot n is key COLOR(n + 1)).
constexpr int kSlotFrozenFrame = 13;  // COLOR14
constexpr int kSlotMemberText = 23;   // COLOR24
constexpr int kSlotTradeTime = 30;    // COLOR31, also the broker queue
constexpr int kSlotChange = 32;       // COLOR33
constexpr int kSlotHeader = 54;       // COLOR55

using zuvo::chart::kLabelFont;
using zuvo::chart::kDigitFont;

const char kBrokerOnCaption[] = "显示成交明细(&B)";
const char kBrokerOffCaption[] = "显示经纪队列(&B)";
const char kBrokerListMissing[] = "经纪商序号文件丢失，无法显示经纪队列。  ";
const char kBrokerListDamaged[] = "经纪商序号文件格式错误，无法显示经纪队列。  ";
const char kWarningCaption[] = "警告";


// The widths of "0" in the digit font and of "芝" in the label font, and their heights.
struct SideListMetrics {
  int digitWidth = 0;
  int digitHeight = 0;
  int labelWidth = 0;
  int labelHeight = 0;
};

SideListMetrics MeasureFonts() {
  SideListMetrics metrics;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return metrics;
  HGDIOBJ original = nullptr;
  SIZE size{};
  if (HFONT font = SharedViewFont(kDigitFont)) original = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, "0", 1, &size);
  metrics.digitWidth = size.cx;
  metrics.digitHeight = size.cy;
  if (HFONT font = SharedViewFont(kLabelFont)) {
    HGDIOBJ previous = SelectObject(dc, font);
    if (original == nullptr) original = previous;
  }
  const char sample[] = "芝";
  size = SIZE{};
  GetTextExtentPoint32A(dc, sample, static_cast<int>(std::strlen(sample)), &size);
  metrics.labelWidth = size.cx;
  metrics.labelHeight = size.cy;
  if (original != nullptr) SelectObject(dc, original);
  DeleteDC(dc);
  return metrics;
}

// The trades the list shows: the view's series of all trades when it holds one, else that of
// the newest trades.
struct TradeView {
  const TradeRecord* records = nullptr;
  int count = 0;
};

TradeView TradesOf(int allTradesSeries, int newestTradesSeries) {
  TradeView trades;
  const int series = allTradesSeries >= 0 ? allTradesSeries : newestTradesSeries;
  const CDataAgent* agent = series >= 0 ? GetAgent(series) : nullptr;
  // Only a trade series holds 20-byte records; anything else reads as no trades.
  if (agent == nullptr || agent->recordSize != static_cast<int>(sizeof(TradeRecord))) return trades;
  TradeRecord* records = nullptr;
  int count = 0;
  CDataAgent::GetRecords(series, &records, &count);
  if (records == nullptr || count <= 0) return trades;
  trades.records = records;
  trades.count = count;
  return trades;
}

void SetColumnWidth(TDrawGrid* grid, int col, int width) {
  if (grid->ColWidths(col) != std::max(width, 0)) grid->SetColWidths(col, width);
}

// Visible rows of the grid at its row height, at least 1.
int VisibleRows(const TDrawGrid* grid) {
  return std::max(grid->Height() / std::max(grid->DefaultRowHeight(), 1), 1);
}

// Sets the row count and the fixed rows in an order the grid accepts (it refuses a row count
// not above the fixed rows).
void SetRows(TDrawGrid* grid, int rows, int fixedRows) {
  if (grid->FixedRows() > fixedRows) grid->SetFixedRows(fixedRows);
  grid->SetRowCount(rows);
  if (grid->FixedRows() != fixedRows) grid->SetFixedRows(fixedRows);
}

// Holds the grid's top-left event off while the list scrolls itself: the event moves a frozen
// selection, which must not follow the list's own scrolling.
class TopLeftEventDetached {
 public:
  explicit TopLeftEventDetached(TDrawGrid* grid) : grid_(grid), saved_(std::move(grid->OnTopLeftChanged)) {
    grid_->OnTopLeftChanged = nullptr;
  }
  ~TopLeftEventDetached() { grid_->OnTopLeftChanged = std::move(saved_); }
  TopLeftEventDetached(const TopLeftEventDetached&) = delete;
  TopLeftEventDetached& operator=(const TopLeftEventDetached&) = delete;

 private:
  TDrawGrid* grid_;
  TNotifyEvent saved_;
};

// The newest trade into view: the first data row when the newest is at the top, else the last
// row at the bottom of the grid.
void ScrollGridToNewest(TDrawGrid* grid, bool newestFirst) {
  const int rows = grid->RowCount();
  const int fixedRows = grid->FixedRows();
  const int dataRowsShown = std::max(std::min(VisibleRows(grid), rows) - fixedRows, 1);
  TopLeftEventDetached detached(grid);
  if (newestFirst) {
    grid->SetTopRow(fixedRows);
    grid->SetRow(fixedRows);
  } else {
    grid->SetTopRow(rows - dataRowsShown);
    grid->SetRow(rows - 1);
  }
}

using zuvo::chart::InvalidateWithoutErasing;

using zuvo::chart::UpdateControlWindow;

// A cell's text: left-aligned 5 pixels in or right-aligned 1 pixel from the right edge, centred
// vertically; "***" at the left when it does not fit.
enum class Place { kLeft, kRight };

// Whether the text fits the cell at its place, inset included.
bool FitsCell(HDC dc, const TRect& rect, const char* text, Place place) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx + (place == Place::kLeft ? kTextLeftInset : kTextRightInset) <= rect.Width();
}

void DrawCellText(HDC dc, const TRect& rect, const char* text, Place place) {
  const int length = static_cast<int>(std::strlen(text));
  SIZE size{};
  GetTextExtentPoint32A(dc, text, length, &size);
  const int y = rect.top + (rect.Height() - size.cy) / 2;
  if (size.cx > rect.Width()) {
    TextOutA(dc, rect.left, y, "***", 3);
    return;
  }
  const int x = place == Place::kLeft ? rect.left + kTextLeftInset : rect.right - kTextRightInset - size.cx;
  TextOutA(dc, x, y, text, length);
}

// Selects fonts into a context and puts the context's own back when it goes.
class FontSelection {
 public:
  explicit FontSelection(HDC dc) : dc_(dc) {}
  ~FontSelection() {
    if (original_ != nullptr) SelectObject(dc_, original_);
  }
  FontSelection(const FontSelection&) = delete;
  FontSelection& operator=(const FontSelection&) = delete;
  void Select(HFONT font) {
    if (font == nullptr) return;
    HGDIOBJ previous = SelectObject(dc_, font);
    if (original_ == nullptr) original_ = previous;
  }

 private:
  HDC dc_;
  HGDIOBJ original_ = nullptr;
};

bool IsIndexCategory(const TMarketData& market, int category) {
  return category >= 0 && category < market.record.categoryCount && category < kMaxCategories &&
         market.record.categories[category].noDepth != 0;
}

// The market's instruments of index categories, in market order, at most kIndexMembersMax.
int CollectIndexMembers(const TMarketData& market, int* members) {
  int count = 0;
  if (market.names == nullptr) return 0;
  for (int i = 0; i < market.count && count < kIndexMembersMax; ++i) {
    if (IsIndexCategory(market, market.names[i].category)) members[count++] = i;
  }
  return count;
}

}  // namespace

// ---- Layout ------------------------------------------------------------------------------------

void ChartViewBase::UpdateSideList(bool force) {
  if (StringGrid1 == nullptr || view == nullptr) return;
  TStringGrid* grid = StringGrid1;
  const SideListMetrics metrics = MeasureFonts();
  const int rowHeight = std::max(metrics.digitHeight, metrics.labelHeight) + kRowPadding;
  if (rowHeight != grid->DefaultRowHeight()) {
    grid->SetDefaultRowHeight(rowHeight);
    Panel1Resize(Panel1);
  }
  grid->SetOptions(grid->Options() | goRowSelect);

  const int width = grid->Width();
  const int w0 = metrics.digitWidth;
  const int wc = metrics.labelWidth;
  const TMarketData* market = Market();
  const InstrumentRecord* instrument = GetInstrumentRecord(view->attr.instrument);
  const bool newestFirst = (view->attr.propertyFlags & kPropertyNewestFirst) != 0;

  if (market != nullptr && IndexCategory()) {
    grid->SetColCount(3);
    const int nameWidth = 4 * wc + w0;
    SetColumnWidth(grid, 0, nameWidth);
    SetColumnWidth(grid, 1, (width - nameWidth - kScrollBarRoom) / 2);
    SetColumnWidth(grid, 2, (width - nameWidth - kScrollBarRoom) / 2);
    indexMemberCount = CollectIndexMembers(*market, indexMembers);
    // The grid keeps at least one row; rows past the members draw nothing.
    SetRows(grid, std::max(indexMemberCount, 1), 0);
  } else if (market != nullptr && brokerMode && MarketKind() == kBrokerQueueMarketKind) {
    grid->SetOptions(grid->Options() & ~static_cast<TGridOptions>(goRowSelect));
    grid->SetColCount(2);
    SetColumnWidth(grid, 0, (width - kScrollBarRoom) / 2);
    SetColumnWidth(grid, 1, (width - kScrollBarRoom) / 2);
    SetRows(grid, kBrokerRows, 1);
  } else {
    const int timeWidth = std::max(3 * wc, 5 * w0) + w0;
    if (MarketKind() == kFuturesMarketKind) {
      const int priceWidth = std::max(2 * wc, 6 * w0) + w0;
      const int lotsWidth = std::max(2 * wc, 5 * w0) + w0;
      grid->SetColCount(5);
      SetColumnWidth(grid, 0, timeWidth);
      SetColumnWidth(grid, 1, priceWidth);
      SetColumnWidth(grid, 2, lotsWidth);
      SetColumnWidth(grid, 3, lotsWidth);
      SetColumnWidth(grid, 4, width - timeWidth - priceWidth - 2 * lotsWidth - kScrollBarRoom);
    } else {
      grid->SetColCount(3);
      SetColumnWidth(grid, 0, timeWidth);
      SetColumnWidth(grid, 1, (width - timeWidth - kScrollBarRoom) / 2);
      SetColumnWidth(grid, 2, (width - timeWidth - kScrollBarRoom) / 2);
    }

    const TradeView trades = TradesOf(allTradesSeries, newestTradesSeries);
    int rows = trades.count + 1;
    bigOrderRowCount = 0;
    if (bigOrderThreshold > 0) {
      // Compared as the 32-bit floats the records hold.
      const float divisor = static_cast<float>(instrument != nullptr && instrument->volumeDivisor != 0
                                                   ? instrument->volumeDivisor
                                                   : 1u);
      const float minimum = static_cast<float>(bigOrderThreshold) * divisor;
      for (int i = 0; i < trades.count && bigOrderRowCount < kBigOrderRowsMax; ++i) {
        if (trades.records[i].volume >= minimum) bigOrderRows[bigOrderRowCount++] = static_cast<std::uint32_t>(i);
      }
      rows = bigOrderRowCount + 1;
    }
    const int fixedRows = rows > 1 ? 1 : 0;
    if (SideListPaused() && !force) {
      SetRows(grid, rows, fixedRows);
    } else {
      {
        TopLeftEventDetached detached(grid);
        SetRows(grid, rows, fixedRows);
      }
      ScrollGridToNewest(grid, newestFirst);
    }
  }

  // Newest first: every row's trade moved down by the new one.
  if (newestFirst) InvalidateWithoutErasing(grid);
  UpdateControlWindow(grid);
}

// ---- Scrolling and freezing ----------------------------------------------------------------------

void ChartViewBase::ScrollTickList() {
  if (StringGrid1 == nullptr || Panel1 == nullptr || view == nullptr) return;
  if (brokerMode && MarketKind() == kBrokerQueueMarketKind) return;
  if (!Panel1->Visible() || StringGrid1->Height() <= 0 || SideListPaused()) return;
  ScrollGridToNewest(StringGrid1, (view->attr.propertyFlags & kPropertyNewestFirst) != 0);
}

void ChartViewBase::ScrollSideListToNewest() {
  if (view == nullptr) return;
  previousOpenInterestKnown = false;
  SetSideListPaused(false);
  ScrollTickList();
}

void ChartViewBase::StringGrid1DblClick(TObject*) {
  if (StringGrid1 == nullptr || view == nullptr) return;
  if (brokerMode && MarketKind() == kBrokerQueueMarketKind) return;
  SetSideListPaused(!SideListPaused());
  if (!SideListPaused()) {
    ScrollTickList();
  } else if (allTradesSeries < 0 && GetInstrumentRecord(view->attr.instrument) != nullptr) {
    // A frozen list is for reading back through the day: the whole day, not the newest trades.
    allTradesSeries = SubscribeAgent(view->attr.instrument, kAgentTicks, 0, view->Handle());
    InvalidateWithoutErasing(StringGrid1);
    UpdateSideList(true);
    UpdateControlWindow(StringGrid1);
  }
  StringGrid1->Invalidate();
}

void ChartViewBase::StringGrid1SelectCell(TObject*, int, int row, bool&) {
  if (StringGrid1 == nullptr) return;
  if (brokerMode && MarketKind() == kBrokerQueueMarketKind) {
    StringGrid1->SetTag(0);
    return;
  }
  const int dataRowsShown = std::min(VisibleRows(StringGrid1), StringGrid1->RowCount()) - StringGrid1->FixedRows();
  const int top = StringGrid1->TopRow();
  // A row below the visible ones scrolls the grid so that it becomes the last visible row.
  const int offset = row >= top + dataRowsShown ? dataRowsShown - 1 : row - top;
  StringGrid1->SetTag(std::max(offset, 0));
}

void ChartViewBase::StringGrid1TopLeftChanged(TObject*) {
  if (StringGrid1 == nullptr || !SideListPaused()) return;
  if (brokerMode && MarketKind() == kBrokerQueueMarketKind) return;
  StringGrid1->SetRow(std::min(StringGrid1->TopRow() + StringGrid1->Tag(), StringGrid1->RowCount() - 1));
}

void ChartViewBase::MoveSideListRow(WORD key) {
  if (StringGrid1 == nullptr || StringGrid1->RowCount() <= 2) return;
  const int row = StringGrid1->Row();
  if (key == VK_UP && row > StringGrid1->FixedRows()) StringGrid1->SetRow(row - 1);
  if (key == VK_DOWN && row < StringGrid1->RowCount() - 1) StringGrid1->SetRow(row + 1);
}

// ---- Drawing -----------------------------------------------------------------------------------

namespace {

// One cell being drawn: its context (digit font selected, transparent text) and place.
struct CellPaint {
  HDC dc;
  FontSelection& fonts;
  const TRect& rect;
  int col;
  int row;

  void Show(const char* text, COLORREF colour, Place place) const {
    SetTextColor(dc, colour);
    DrawCellText(dc, rect, text, place);
  }
};

// Index members: the name, the last price and its change, two decimals.
void PaintMemberCell(const CellPaint& cell, const TMarketData& market, const int* members, int memberCount) {
  if (cell.row < 0 || cell.row >= memberCount) return;
  const int member = members[cell.row];
  if (member < 0 || member >= market.count || market.names == nullptr || market.quotes == nullptr) return;
  const InstrumentRecord& record = market.names[member];
  const QuoteRecord& quote = market.quotes[member];
  const double divisor = record.priceDivisor != 0 ? record.priceDivisor : 1;
  char text[32] = {};
  if (cell.col == 0) {
    cell.fonts.Select(SharedViewFont(kLabelFont));
    std::snprintf(text, sizeof text, "%s", record.name);
    cell.Show(text, ThemeColour(kSlotMemberText), Place::kLeft);
    return;
  }
  if (cell.col != 1 && cell.col != 2) return;
  // The change needs a known previous close; until then it reads as a price not yet traded.
  double change = 0.0;
  const bool known = zuvo::core::PriceChange(quote.last, quote.prevClose, &change);
  if (quote.last == 0 || (cell.col == 2 && !known)) {
    std::snprintf(text, sizeof text, "%s.%s", "-----", "--");
  } else if (cell.col == 1) {
    std::snprintf(text, sizeof text, "%8.2f", PrintableNumber(quote.last / divisor, 2));
  } else {
    std::snprintf(text, sizeof text, "%8.2f", PrintableNumber(change / divisor, 2));
  }
  const COLORREF colour = cell.col == 1 && known ? GetChangeColor(static_cast<std::int32_t>(quote.last),
                                                                  static_cast<std::int32_t>(quote.prevClose))
                          : cell.col == 1        ? ColorTable[kColor20]
                                                 : ThemeColour(kSlotMemberText);
  cell.Show(text, colour, Place::kRight);
}

// Broker queue: the two sides' headers, then entry k of a side in row k while the side has it.
void PaintBrokerCell(const CellPaint& cell, const BrokerQueueRecord* queue) {
  if (cell.col != 0 && cell.col != 1) return;
  const bool buySide = cell.col == 0;
  if (cell.row == 0) {
    cell.fonts.Select(SharedViewFont(kLabelFont));
    cell.Show(buySide ? "买队列" : "卖队列", ThemeColour(kSlotTradeTime), Place::kRight);
    return;
  }
  if (queue == nullptr || cell.row > kBrokerEntries) return;
  // The record comes from the server: never more than its 40 entries.
  const int count = std::min<int>(buySide ? queue->buyCount : queue->sellCount, kBrokerEntries);
  if (cell.row > count) return;
  const BrokerQueueEntry entry = (buySide ? queue->buy : queue->sell)[cell.row - 1];
  const int number = entry.number;
  char text[16] = {};
  if (entry.isLevel != 0) {
    std::snprintf(text, sizeof text, buySide ? "  -%i" : "  +%i", number);
  } else {
    std::snprintf(text, sizeof text, "%04d", number);
  }
  cell.Show(text, ThemeColour(kSlotTradeTime), Place::kRight);
}

// Trades, header row: the market's time zone over the times, then the column titles.
void PaintTradeHeaderCell(const CellPaint& cell, STKPTR stock, bool futures) {
  static const char* const kTitles[5] = {nullptr, "价格", "现手", "仓差", "性质"};
  cell.fonts.Select(SharedViewFont(kLabelFont));
  if (cell.col == 0) {
    const char* zone = stock.market < kMaxMarkets && stock.category < kMaxCategories
                           ? TimeZones.effective[stock.market][stock.category].name
                           : "";
    char text[40] = {};
    std::snprintf(text, sizeof text, "%s", zone);
    // The time column is made for "00:00": a zone name wider than that (such as "北京时间")
    // would show as "***", so the column's plain title stands in for it.
    if (text[0] == '\0' || !FitsCell(cell.dc, cell.rect, text, Place::kLeft)) std::snprintf(text, sizeof text, "%s", "时间");
    cell.Show(text, ThemeColour(kSlotHeader), Place::kLeft);
  } else if (cell.col > 0 && cell.col < (futures ? 5 : 3)) {
    cell.Show(kTitles[cell.col], ThemeColour(kSlotHeader), Place::kRight);
  }
}

// Trades, one trade: time, price, lots and, for futures, the open-interest change and the
// nature. Returns, for the first trade's change, whether the extra record was filled.
std::optional<bool> PaintTradeCell(const CellPaint& cell, const TMarketData& market, STKPTR stock,
                                   const InstrumentRecord& instrument, const TradeView& trades, int index) {
  const TradeRecord& record = trades.records[index];
  const double volumeDivisor = instrument.volumeDivisor != 0 ? instrument.volumeDivisor : 1;
  const bool futures = market.record.kind == kFuturesMarketKind;
  char text[64] = {};
  switch (cell.col) {
    case 0:
      cell.Show(TradeTimeText(record.time, stock.market, stock.category).c_str(), ThemeColour(kSlotTradeTime), Place::kLeft);
      break;
    case 1: {
      const double priceDivisor = instrument.priceDivisor != 0 ? instrument.priceDivisor : 1;
      const std::uint32_t prevClose = market.quotes != nullptr ? market.quotes[stock.index].prevClose : 0;
      const int decimals = instrument.decimals;
      std::snprintf(text, sizeof text, "%.*f", decimals, PrintableNumber(record.price / priceDivisor, decimals));
      // Against a previous close not known yet a trade neither rose nor fell.
      cell.Show(text,
                zuvo::core::KnownPreviousClose(prevClose)
                    ? GetChangeColor(static_cast<std::int32_t>(record.price), static_cast<std::int32_t>(prevClose))
                    : ColorTable[kColor20],
                Place::kRight);
      break;
    }
    case 2:
      std::snprintf(text, sizeof text, "%.0f", PrintableWhole(record.volume / volumeDivisor));
      cell.Show(text, TradeDirectionColour(record.direction), Place::kRight);
      break;
    case 3:
    case 4: {
      if (!futures) break;
      const QuoteExtraRecord* extra = market.extras != nullptr ? &market.extras[stock.index] : nullptr;
      const TradeNatureResult nature = TradeNature(trades.records, trades.count, index, extra, instrument.volumeDivisor);
      if (cell.col == 4) {
        cell.fonts.Select(SharedViewFont(kLabelFont));
        cell.Show(TradeNatureShortWord(nature.code), TradeDirectionColour(record.direction), Place::kRight);
        break;
      }
      // In lots, as the volume beside it and the nature are.
      std::snprintf(text, sizeof text, "%+.0f", PrintableWhole(nature.openInterestChange / volumeDivisor));
      cell.Show(text, ThemeColour(kSlotChange), Place::kRight);
      if (index == 0) return nature.referenceFilled;
      break;
    }
    default:
      break;
  }
  return std::nullopt;
}

// The frozen list's selected row: its top and bottom edges in every cell, the outer edges in the
// first and last columns.
void FrameFrozenRowCell(HDC dc, const TRect& rect, bool firstColumn, bool lastColumn) {
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeColour(kSlotFrozenFrame));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, rect.left, rect.top, nullptr);
  LineTo(dc, rect.right, rect.top);
  MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
  LineTo(dc, rect.right, rect.bottom - 1);
  if (firstColumn) {
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.left, rect.bottom);
  }
  if (lastColumn) {
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

void ChartViewBase::StringGrid1DrawCell(TObject*, int col, int row, TRect rect, TGridDrawState) {
  if (StringGrid1 == nullptr || view == nullptr) return;
  TCanvas* canvas = StringGrid1->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ThemeColour(kSlotBackground)));
  canvas->FillRect(TRect(rect.left, rect.top, rect.right + 1, rect.bottom));
  if (Panel1 == nullptr || Panel1->Height() <= quoteBoardHeight) return;

  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  FontSelection fonts(dc);
  fonts.Select(SharedViewFont(kDigitFont));
  const CellPaint cell{dc, fonts, rect, col, row};

  const TMarketData* market = Market();
  const STKPTR stock = view->attr.instrument;
  const InstrumentRecord* instrument = GetInstrumentRecord(stock);
  // An instrument that does not resolve shows an empty list.
  if (market == nullptr || instrument == nullptr) return;

  if (IndexCategory()) {
    PaintMemberCell(cell, *market, indexMembers, indexMemberCount);
  } else if (brokerMode && MarketKind() == kBrokerQueueMarketKind) {
    PaintBrokerCell(cell, market->brokerQueues != nullptr ? &market->brokerQueues[stock.index] : nullptr);
  } else if (row == 0) {
    PaintTradeHeaderCell(cell, stock, market->record.kind == kFuturesMarketKind);
  } else {
    const TradeView trades = TradesOf(allTradesSeries, newestTradesSeries);
    const bool newestFirst = (view->attr.propertyFlags & kPropertyNewestFirst) != 0;
    const int dataRow = newestFirst ? StringGrid1->RowCount() - row - 1 : row - 1;
    long long trade = dataRow;
    if (bigOrderThreshold > 0) {
      trade = dataRow >= 0 && dataRow < bigOrderRowCount ? static_cast<long long>(bigOrderRows[dataRow]) : -1;
    }
    // A reload can leave the series shorter than the rows (and the big-order map) made for it.
    if (trade >= 0 && trade < trades.count) {
      const std::optional<bool> filled =
          PaintTradeCell(cell, *market, stock, *instrument, trades, static_cast<int>(trade));
      if (filled.has_value()) previousOpenInterestKnown = *filled;
    }
  }

  if (SideListPaused() && StringGrid1->RowCount() > 1 && row == StringGrid1->Row()) {
    FrameFrozenRowCell(dc, rect, col == 0, col == StringGrid1->ColCount() - 1);
  }
}

// ---- Mouse -------------------------------------------------------------------------------------

void ChartViewBase::StringGrid1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (view == nullptr) return;
  view->Activate();
  if (button == mbRight && StringGrid1 != nullptr) {
    const TPoint screen = StringGrid1->ClientToScreen(TPoint(x, y));
    view->ShowContextMenu(screen.x, screen.y);
  }
}

void ChartViewBase::StringGrid1MouseMove(TObject*, TShiftState, int x, int y) {
  if (StringGrid1 == nullptr || !brokerMode || MarketKind() != kBrokerQueueMarketKind) return;
  const bool inside = BrokerTableLoaded() && x > kTooltipInset && x <= StringGrid1->Width() - kTooltipInset - 1 &&
                      y > kTooltipInset && y <= StringGrid1->Height() - kTooltipInset - 1;
  if (!inside) {
    if (MFrame != nullptr && MFrame->ToolTip != nullptr) MFrame->ToolTip->Hide();
    return;
  }
  int col = -1;
  int row = -1;
  StringGrid1->MouseToCell(x, y, col, row);
  if ((col != 0 && col != 1) || row <= 0) return;
  char name[kBrokerNameSize] = {};
  BrokerNameAt(col, row, name, sizeof name);
  if (MFrame == nullptr) return;
  HWND frame = MFrame->Handle();
  if (MFrame->ToolTip == nullptr) MFrame->ToolTip = new EToolTip(frame);
  POINT point{};
  GetCursorPos(&point);
  point.x -= kTooltipCharWidth * static_cast<LONG>(std::strlen(name));
  point.y -= kTooltipLift;
  ScreenToClient(frame, &point);
  MFrame->ToolTip->ShowAt(point, name, frame);   // an empty name hides it
}

// ---- Broker queue --------------------------------------------------------------------------------

void ChartViewBase::BrokerNameAt(int column, int row, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return;
  buffer[0] = '\0';
  if (view == nullptr || row < 1 || row > kBrokerEntries || (column != 0 && column != 1)) return;
  const TMarketData* market = Market();
  const STKPTR stock = view->attr.instrument;
  if (market == nullptr || market->brokerQueues == nullptr || GetInstrumentRecord(stock) == nullptr) return;
  const BrokerQueueRecord& queue = market->brokerQueues[stock.index];
  const bool buySide = column == 0;
  // An empty cell names nobody, whatever stale entry lies behind the count.
  const int count = std::min<int>(buySide ? queue.buyCount : queue.sellCount, kBrokerEntries);
  if (row > count) return;
  const BrokerQueueEntry entry = (buySide ? queue.buy : queue.sell)[row - 1];
  const int number = entry.number;
  if (entry.isLevel != 0 || number == 0) return;
  BrokerName(number, buffer, size);
}

void ChartViewBase::RequestBrokerQueue() {
  if (view == nullptr || !brokerMode || MarketKind() != kBrokerQueueMarketKind) return;
  const STKPTR stock = view->attr.instrument;
  if (GetInstrumentRecord(stock) == nullptr) return;
  if (IRequestClient* client = RequestClient()) client->RequestBrokerQueue(stock.market, stock.index);
}

void ChartViewBase::showbrokerClick(TObject*) {
  if (view == nullptr || MarketKind() != kBrokerQueueMarketKind) return;
  if (brokerMode) {
    brokerMode = false;
    if (showbroker != nullptr) showbroker->SetCaption(kBrokerOffCaption);
  } else {
    const BrokerTableLoad load = LoadBrokerTable();
    if (load != BrokerTableLoad::kLoaded) {
      MessageBoxA(view->Handle(), load == BrokerTableLoad::kMissing ? kBrokerListMissing : kBrokerListDamaged,
                  kWarningCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST);
      return;
    }
    const STKPTR stock = view->attr.instrument;
    if (IRequestClient* client = RequestClient(); client != nullptr && GetInstrumentRecord(stock) != nullptr) {
      client->RequestBrokerQueue(stock.market, stock.index);
    }
    brokerMode = true;
    if (showbroker != nullptr) showbroker->SetCaption(kBrokerOnCaption);
  }
  // The grid takes the new list's layout at once, not at the next trade; the queue starts at
  // its top.
  if (StringGrid1 != nullptr) {
    UpdateSideList(false);
    if (brokerMode) {
      TopLeftEventDetached detached(StringGrid1);
      StringGrid1->SetTopRow(StringGrid1->FixedRows());
    }
    StringGrid1->Invalidate();
  }
  if (MsgPage != nullptr) MsgPage->Invalidate();
}

// ---- Big orders ------------------------------------------------------------------------------------

void ChartViewBase::dadantiquClick(TObject*) {
  if (view == nullptr || Panel1 == nullptr || !Panel1->Visible()) return;
  ModalDialogScope modal;
  TBigAmount* dialog = NewForm<TBigAmount>(view);
  dialog->SetAmount(bigOrderThreshold);
  if (dialog->ShowModal() == mrOk) {
    // Text that is no number reads 0, which turns the filter off.
    bigOrderThreshold = std::clamp(dialog->Amount(), 0, kBigOrderThresholdMax);
    if (allTradesSeries < 0 && GetInstrumentRecord(view->attr.instrument) != nullptr) {
      allTradesSeries = SubscribeAgent(view->attr.instrument, kAgentTicks, 0, view->Handle());
    }
    if (StringGrid1 != nullptr) {
      InvalidateWithoutErasing(StringGrid1);
      UpdateSideList(true);
      UpdateControlWindow(StringGrid1);
    }
  }
  TComponent::Free(dialog);
}

}  // namespace zuvo::chart
