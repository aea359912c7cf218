#include "views/Integsort.h"

#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/forms/Canvas.h"
#include "platform/kernel/Files.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/OpenViewRequest.h"
#include "shell/ShellClients.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "views/ReportCells.h"
#include "views/ReportModel.h"
#include "views/TextPane.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zuvo::views {
namespace {

constexpr int kPaneColumns = 3;
constexpr int kFontDivisor = 13;
constexpr int kFontMargin = 4;
constexpr int kFontWeight = 100;
constexpr char kFontFace[] = "Arial";
constexpr char kMeasureText[] = "上证指数";
constexpr int kNameMargin = 4;
constexpr int kRowTopInset = 2;
constexpr int kValueRightInset = 4;
constexpr int kSelectionInset = 2;
constexpr int kPriceColumnShare = 19;    // of 48 parts of the pane width after the names
constexpr int kValueColumnShare = 29;
constexpr int kColumnParts = 48;
constexpr double kDescendingDefault = -1e15;
constexpr double kAscendingDefault = 1e15;
constexpr double kVolumeRatioDefault = 1.0;
constexpr double kVolumeBaseLow = 0.01;
constexpr double kVolumeBaseHigh = 1e8;
constexpr double kLargestPrice = 4294967295.0;
constexpr int kSerialResultBits = 3;
constexpr std::uint32_t kSerialResultMask = (1u << kSerialResultBits) - 1;

// The pane of today's amounts.
constexpr int kAmountPane = 8;

// Quote columns the rows show.
constexpr int kLastPriceColumn = 6;
constexpr int kChangePercentColumn = 11;

// Colour entries (COLORnn is entry nn - 1).

// Categories of markets 0 and 1 that have a ranking view.
constexpr int kRankingMarkets[] = {0, 1};
constexpr int kRankingCategories[] = {1, 2, 5};

const RankingPaneInfo kPanes[kRankingPanes] = {
    {"今日涨幅排名▲", true, 1},  {"5分钟涨幅排名▲", true, 6}, {"今日委比排名▲", true, 2},
    {"今日跌幅排名▼", false, 1}, {"5分钟跌幅排名▼", false, 6}, {"今日委比排名▼", false, 2},
    {"今日振幅排名▲", true, 3},  {"今日量比排名▲", true, 4},   {"今日总金额排名▲", true, 5},
};

COLORREF Inverse(COLORREF color) { return ~color & 0x00FFFFFFu; }

using zuvo::views::Identity;

using zuvo::views::NonZeroWhole;

// The quote record of a loaded instrument, or null.
QuoteRecord* LiveQuote(int market, int index) {
  TMarketData* table = GetMarketTable(market);
  if (table == nullptr || table->quotes == nullptr || index < 0 || index >= table->count) return nullptr;
  return &table->quotes[index];
}

// A server price written into a 32-bit quote field: NaN writes nothing; the rest is clamped
// first, so a huge or negative float never reaches the conversion.
void WritePrice(std::uint32_t& field, float value) {
  if (std::isnan(value)) return;
  const double clamped = std::clamp(static_cast<double>(value), 0.0, kLargestPrice);
  field = static_cast<std::uint32_t>(clamped);
}

// The first record of each instrument, by identity.
std::unordered_map<std::uint32_t, const SortRecord*> IndexRecords(const std::vector<SortRecord>& records) {
  std::unordered_map<std::uint32_t, const SortRecord*> byInstrument;
  byInstrument.reserve(records.size());
  for (const SortRecord& r : records) byInstrument.emplace(Identity(r.market, r.index), &r);
  return byInstrument;
}

double Finite(double value) { return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN(); }

// The value of one member for one answer from its record.
double MemberValue(int result, const SortRecord& r, STKPTR instrument, double volumeScale, double fallback) {
  const double a = r.a;
  const double b = r.b;
  switch (result) {
    case 1: {
      const QuoteRecord* quote = LiveQuote(instrument.market, instrument.index);
      if (quote == nullptr || quote->last == 0 || quote->prevClose == 0) return fallback;
      const double last = quote->last;
      const double previous = quote->prevClose;
      return (last - previous) / previous * 100.0;
    }
    case 6:
      if (std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
      return NonZeroWhole(b) ? Finite((a - b) * 100.0 / b) : fallback;
    case 2:
      if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
      return a + b > 0 ? Finite((a - b) * 100.0 / (a + b)) : fallback;
    case 3: {
      const double c = r.c;
      if (std::isnan(c)) return std::numeric_limits<double>::quiet_NaN();
      return NonZeroWhole(c) ? Finite((a - b) * 100.0 / c) : fallback;
    }
    case 4:
      if (std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
      return b > kVolumeBaseLow && b < kVolumeBaseHigh ? Finite(volumeScale * a / b) : fallback;
    case 5: {
      // The server sends the amount times the instrument's price divisor, as for the quote
      // list's sort by amount: divided again, it is the amount the quote list shows.
      const InstrumentRecord* record = GetInstrumentRecord(instrument);
      const double divisor = record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1.0;
      return Finite(a / divisor);
    }
    default:
      return fallback;
  }
}

// Minutes per day / (current minute index + 1) of the first instrument's trading category.
double VolumeRatioScale(const STKPTR* instruments, int count) {
  if (count < 1) return 0.0;
  const TMarketData* table = GetMarketTable(instruments[0].market);
  if (table == nullptr) return 0.0;
  const int category = table->GetCategory(instruments[0].index);
  if (category < 0 || category >= kMaxCategories) return 0.0;
  const int minutes = CategoryMinutesPerDay(table, category);
  const int minuteIndex = table->record.categories[category].minuteIndex;
  return static_cast<double>(minutes) / (minuteIndex + 1);
}

void CopyName(char (&out)[12], const InstrumentRecord& record) {
  const std::string_view name(record.name, strnlen(record.name, sizeof record.name));
  const std::size_t length = zuvo::platform::gbk::CutLength(name, sizeof out - 1);
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
}

COLORREF PriceColour(std::uint32_t flags) {
  if (flags & kRowPriceFlat) return ColorTable[kColor20];
  if (flags & kRowPriceNone) return ColorTable[kColor48];
  if (flags & kRowPriceUp) return ColorTable[kColor21];
  return ColorTable[kColor19];
}

COLORREF ValueColour(std::uint32_t flags) {
  if (flags & kRowValueFlat) return ColorTable[kColor20];
  if (flags & kRowValueNeutral) return ColorTable[kColor48];
  if (flags & kRowValueUp) return ColorTable[kColor21];
  return ColorTable[kColor19];
}

void FillBox(HDC dc, const RECT& box, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

void FrameBox(HDC dc, const RECT& box, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &box, brush);
  DeleteObject(brush);
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// A figure in the room its column has: as written when it fits; else a long one in 万 or 亿 as
// the quote list shows amounts (a ranked value also with fewer places in its unit), then with
// fewer decimals; one star only when nothing fits.
std::string FitFigure(HDC dc, const std::string& text, double value, int decimals, int room, bool fewerInUnit) {
  if (TextWidth(dc, text) <= room || std::isnan(value)) return text;
  if (std::fabs(value) >= 1e4) {
    const std::string shorter = FormatAmount(value);
    if (TextWidth(dc, shorter) <= room) return shorter;
    // Still too wide ("1234.56万" beside a bond's name and price): the same unit with fewer places.
    for (int d = 1; fewerInUnit && d >= 0 && value >= 1e4; --d) {
      const std::string fewer = FormatAmount(value, d);
      if (TextWidth(dc, fewer) <= room) return fewer;
    }
  }
  for (int d = decimals - 1; d >= 0; --d) {
    const std::string shorter = FormatText("%.*f", d, PrintableNumber(value, d));
    if (TextWidth(dc, shorter) <= room) return shorter;
  }
  // assign(1, '*') because GCC 12 at -O2 wrongly warns (-Wrestrict) on assigning the literal.
  std::string star;
  star.assign(1, '*');
  return star;
}

void DrawRight(HDC dc, const std::string& text, RECT box, COLORREF colour) {
  SetTextColor(dc, colour);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

const RankingPaneInfo& RankingPane(int pane) { return kPanes[pane >= 0 && pane < kRankingPanes ? pane : 0]; }

int RankingSortKind(int result) {
  switch (result) {
    case 1: return 11;
    case 2: return 20;
    case 3: return 12;
    case 4: return 13;
    case 5: return 8;
    case 6: return 21;
    default: return 0;
  }
}

int NextRankingResult(int result) {
  switch (result) {
    case 1: return 6;
    case 6: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 0;
  }
}

std::uint32_t RankingSerial(std::uint32_t sequence, int result) {
  return (sequence << kSerialResultBits) | (static_cast<std::uint32_t>(result) & kSerialResultMask);
}
int RankingSerialResult(std::uint32_t serial) { return static_cast<int>(serial & kSerialResultMask); }
std::uint32_t RankingSerialSequence(std::uint32_t serial) { return serial >> kSerialResultBits; }

bool IsRankingBlock(std::uint16_t blockId, int* market, int* category) {
  for (int m : kRankingMarkets) {
    for (int c : kRankingCategories) {
      const BlockRecord* block = FindCategoryBlock(m, c);
      if (block == nullptr || block->id != blockId) continue;
      if (market != nullptr) *market = m;
      if (category != nullptr) *category = c;
      return true;
    }
  }
  return false;
}

int RankingFontHeight(int clientWidth) {
  return std::clamp((clientWidth / kPaneColumns - kFontMargin) / kFontDivisor, kRankingMinFont, kRankingMaxFont);
}

int RankingRowsPerPane(int clientHeight, int rowHeight) {
  if (rowHeight < 1) return 0;
  return std::max(0, (clientHeight - kPaneColumns * rowHeight) / (kPaneColumns * rowHeight));
}

RECT RankingPaneRect(int pane, int clientWidth, int clientHeight) {
  const int width = clientWidth / kPaneColumns;
  const int height = clientHeight / kPaneColumns;
  const int left = width * (pane % kPaneColumns);
  const int top = height * (pane / kPaneColumns);
  return RECT{left, top, left + width, top + height};
}

int RankingRowAt(int y, int rowHeight, int rowsPerPane) {
  if (rowsPerPane < 1) return -1;
  if (rowHeight < 1 || y < rowHeight) return 0;
  return std::min(y / rowHeight - 1, rowsPerPane - 1);
}

RankingSelection MoveRankingSelection(RankingSelection from, unsigned key, int rowsPerPane) {
  if (rowsPerPane < 1) return from;
  RankingSelection to = from;
  const int column = from.pane % kPaneColumns;
  const int row = from.pane / kPaneColumns;
  switch (key) {
    case VK_LEFT:
      to.pane = column == 0 ? from.pane + 2 : from.pane - 1;
      break;
    case VK_RIGHT:
      to.pane = column == kPaneColumns - 1 ? from.pane - 2 : from.pane + 1;
      break;
    case VK_UP:
      if (from.row > 0) {
        to.row = from.row - 1;
      } else {
        to.pane = row == 0 ? from.pane + 6 : from.pane - 3;
        to.row = rowsPerPane - 1;
      }
      break;
    case VK_DOWN:
      if (from.row < rowsPerPane - 1) {
        to.row = from.row + 1;
      } else {
        to.pane = row == kPaneColumns - 1 ? from.pane - 6 : from.pane + 3;
        to.row = 0;
      }
      break;
    default:
      break;
  }
  return to;
}

double RankingDefault(int result, bool descending) {
  switch (result) {
    case 1: return descending ? kDescendingDefault : kAscendingDefault;
    case 4: return kVolumeRatioDefault;
    default: return 0.0;
  }
}

void ApplyRankingQuotes(int result, const std::vector<SortRecord>& records, const EArray<STKMS>* subscribed) {
  if (result != 1 && result != 3) return;
  std::unordered_set<std::uint32_t> live;
  if (subscribed != nullptr) {
    for (int i = 0; i < subscribed->GetSize(); ++i) live.insert(Identity((*subscribed)[i].market, (*subscribed)[i].index));
  }
  for (const SortRecord& r : records) {
    // The push connection keeps subscribed quotes newer than a sort answer can be.
    if (live.count(Identity(r.market, r.index)) != 0) continue;
    QuoteRecord* quote = LiveQuote(r.market, r.index);
    if (quote == nullptr) continue;
    if (result == 1) {
      WritePrice(quote->last, r.a);
      WritePrice(quote->prevClose, r.b);
    } else {
      WritePrice(quote->high, r.a);
      WritePrice(quote->low, r.b);
      WritePrice(quote->prevClose, r.c);
    }
  }
}

void ComputeRankingValues(int result, bool descending, const std::vector<SortRecord>& records,
                          const STKPTR* instruments, int count, double* values) {
  if (instruments == nullptr || values == nullptr || count < 1) return;
  const double fallback = RankingDefault(result, descending);
  const auto byInstrument = IndexRecords(records);
  const double volumeScale = result == 4 ? VolumeRatioScale(instruments, count) : 0.0;
  for (int i = 0; i < count; ++i) {
    const auto found = byInstrument.find(Identity(instruments[i].market, instruments[i].index));
    values[i] = found == byInstrument.end() ? fallback
                                            : MemberValue(result, *found->second, instruments[i], volumeScale, fallback);
  }
}

double RankingSortKey(double value, bool descending) {
  if (!std::isnan(value)) return value;
  return descending ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}

void BuildRankingRows(int result, const STKPTR* instruments, const double* values, int n, EArray<ISCI>& rows) {
  rows.RemoveAll();
  if (instruments == nullptr || values == nullptr) return;
  for (int i = 0; i < n; ++i) {
    const STKPTR instrument = instruments[i];
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    if (record == nullptr) continue;
    ISCI row{};
    CopyName(row.name, *record);
    row.instrument = instrument;
    std::uint32_t priceFlags = kRowPriceNone;
    double price = 0.0;
    const QuoteRecord* quote = LiveQuote(instrument.market, instrument.index);
    if (GetQuoteField(instrument, kLastPriceColumn, price) && quote != nullptr) {
      // Against a previous close not known yet a price neither rose nor fell.
      priceFlags = !zuvo::core::KnownPreviousClose(quote->prevClose) ? kRowPriceFlat
                   : quote->last > quote->prevClose                  ? kRowPriceUp
                   : quote->last == quote->prevClose                 ? kRowPriceFlat
                                                                     : 0;
    } else {
      price = 0.0;
    }
    row.price = price;
    row.flags = priceFlags;
    double value = values[i];
    std::uint32_t valueFlags = 0;
    switch (result) {
      case 1:
        // No change without a known previous close: "-", as a value the answers do not give.
        if (!GetQuoteField(instrument, kChangePercentColumn, value)) {
          value = quote != nullptr && !zuvo::core::KnownPreviousClose(quote->prevClose)
                      ? std::numeric_limits<double>::quiet_NaN()
                      : 0.0;
        }
        valueFlags = std::isnan(value)          ? kRowValueNeutral
                     : priceFlags == kRowPriceUp ? kRowValueUp
                     : priceFlags == kRowPriceFlat ? kRowValueFlat
                     : priceFlags == kRowPriceNone ? kRowValueNeutral
                                                   : 0;
        break;
      case 6:
      case 2: {
        // The sign at three decimals decides the colour; compared as a double, so no value
        // is too large for it.
        const double thousandths = std::trunc(value * 1000.0);
        valueFlags = std::isnan(value) ? kRowValueNeutral : thousandths > 0 ? kRowValueUp : thousandths == 0 ? kRowValueFlat : 0;
        break;
      }
      case 3:
        valueFlags = std::isnan(value) ? kRowValueNeutral : kRowValueUp;
        break;
      default:
        valueFlags = kRowValueNeutral;
        break;
    }
    row.value = value;
    row.flags |= valueFlags;
    rows.Add(row);
  }
}

std::string RankingValueText(int pane, double value) {
  if (std::isnan(value)) return "-";
  if (pane == kAmountPane) return FormatAmount(value);
  const bool thousandths = pane == 2 || pane == 5 || pane == 7;
  return FormatText(thousandths ? "%.3f" : "%.2f", PrintableNumber(value, thousandths ? 3 : 2));
}

TChildView* MakeInteSortView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                             EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TInteSortView(owner, source, data, history, node);
}

}  // namespace zuvo::views

using namespace zuvo::views;

// ---- A pane -----------------------------------------------------------------------------------

InteSortChild::InteSortChild(TInteSortView* owner, RankingDrawInfo* info, int number, const char* title)
    : owner_(owner), info_(info), number_(number) {
  std::snprintf(title_, sizeof title_, "%s", title != nullptr ? title : "");
}

int InteSortChild::RowAt(int y) const { return RankingRowAt(y, info_->rowHeight, info_->rowsPerPane); }

LRESULT InteSortChild::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: {
      // One bitmap serves the nine panes: it only ever grows, to the largest pane seen.
      const int wantWidth = std::max(info_->bufferWidth, width);
      const int wantHeight = std::max(info_->bufferHeight, height);
      if ((info_->backBuffer == nullptr || wantWidth > info_->bufferWidth || wantHeight > info_->bufferHeight) &&
          wantWidth > 0 && wantHeight > 0) {
        HDC dc = GetDC();
        if (dc != nullptr) {
          HBITMAP bitmap = CreateCompatibleBitmap(dc, wantWidth, wantHeight);
          ReleaseDC(dc);
          if (bitmap != nullptr) {
            if (info_->backBuffer != nullptr) DeleteObject(info_->backBuffer);
            info_->backBuffer = bitmap;
            info_->bufferWidth = wantWidth;
            info_->bufferHeight = wantHeight;
          }
        }
      }
      break;
    }
    case WM_ERASEBKGND:
      return 1;   // the paint covers the whole pane
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle, &ps);
      Paint(dc);
      EndPaint(handle, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      owner_->PaneClicked(number_, GET_Y_LPARAM(lParam));
      break;
    case WM_LBUTTONDBLCLK:
      owner_->PaneDoubleClicked();
      break;
    case WM_RBUTTONDOWN:
      owner_->PaneClicked(number_, GET_Y_LPARAM(lParam));
      return 0;
    case WM_RBUTTONUP:
      // The panes cover the whole view: the view's menu comes up over them.
      if (owner_->PopupMenu1 != nullptr) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(handle, &at);
        owner_->PopupMenu1->Popup(at.x, at.y);
      }
      return 0;
    default:
      break;
  }
  return EWnd::WindowProc(message, wParam, lParam);
}

void InteSortChild::Paint(HDC target) {
  if (target == nullptr || info_->backBuffer == nullptr || width <= 0 || height <= 0) return;
  const int W = width;
  const int h = info_->rowHeight;
  const int w = W - info_->nameWidth;
  HDC dc = CreateCompatibleDC(target);
  HGDIOBJ oldBitmap = SelectObject(dc, info_->backBuffer);
  HGDIOBJ oldFont = info_->font != nullptr ? SelectObject(dc, info_->font) : nullptr;
  SetBkMode(dc, TRANSPARENT);

  const COLORREF background = ColorTable[kColor17];
  const COLORREF ink = Inverse(background);
  const RECT pane{0, 0, W, height};
  FillBox(dc, pane, background);
  FrameBox(dc, pane, ink);
  FillBox(dc, RECT{0, h, W, h + 1}, ink);

  SetTextColor(dc, ink);
  RECT titleBox{0, 1, W, h};
  DrawTextA(dc, title_, -1, &titleBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

  const EArray<ISCI>& rows = owner_->paneRows[number_];
  const int priceRight = info_->nameWidth + w * kPriceColumnShare / kColumnParts;
  const int shown = std::min(info_->rowsPerPane, rows.GetSize());
  for (int i = 0; i < shown; ++i) {
    const ISCI& row = rows[i];
    const int t = h * (i + 1) + kRowTopInset;
    const int b = t + h;
    DrawRight(dc, std::string(row.name, strnlen(row.name, sizeof row.name)), RECT{0, t, info_->nameWidth, b},
              ColorTable[kColor47]);
    const RowTexts texts = FitRowTexts(dc, row);
    DrawRight(dc, texts.price, RECT{info_->nameWidth, t, priceRight, b}, PriceColour(row.flags));
    DrawRight(dc, texts.value, RECT{priceRight, t, W - kValueRightInset, b}, ValueColour(row.flags));
  }
  const int selected = owner_->selectedRows[number_];
  if (selected >= 0) {
    FrameBox(dc, RECT{kSelectionInset, h * (selected + 1) + kRowTopInset, W - kSelectionInset, h * (selected + 2) + 1},
             ColorTable[kColor26]);
  }

  BitBlt(target, 0, 0, W, height, dc, 0, 0, SRCCOPY);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  owner_->AfterPanePainted(number_);
}

InteSortChild::RowTexts InteSortChild::FitRowTexts(HDC dc, const ISCI& row) const {
  const int w = width - info_->nameWidth;
  const int priceRoom = w * kPriceColumnShare / kColumnParts;
  const int valueRoom = w * kValueColumnShare / kColumnParts;
  RowTexts texts;
  texts.price = FitFigure(dc, FormatText("%.2f", PrintableNumber(row.price, 2)), row.price, 2, priceRoom, false);
  texts.value = FitFigure(dc, RankingValueText(number_, row.value), row.value,
                          number_ == 2 || number_ == 5 || number_ == 7 ? 3 : 2, valueRoom, true);
  return texts;
}

InteSortChild::RowTexts InteSortChild::ShownTexts(int row) const {
  const EArray<ISCI>& rows = owner_->paneRows[number_];
  if (row < 0 || row >= rows.GetSize()) return {};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return {};
  HGDIOBJ oldFont = info_->font != nullptr ? SelectObject(dc, info_->font) : nullptr;
  const RowTexts texts = FitRowTexts(dc, rows[row]);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  DeleteDC(dc);
  return texts;
}

// ---- The view -----------------------------------------------------------------------------------

TInteSortView::TInteSortView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                             EArray<VIEW_ATTR_12>* history, PageNode* node)
    : TInteSort(owner, source, data, history, node) {
  AdoptViewAttr(source, VIEW_INTESORT, &attr);
  DefaultViewAttr(VIEW_KLINE, &chartAttr_);
  sortClient_ = &DefaultServerSortClient();
  instruments_.reserve(kMaxBlockMembers);
  values_.reserve(kMaxBlockMembers);
  LoadMembers();

  currentPane = 0;
  for (int i = 0; i < kRankingPanes; ++i) selectedRows[i] = -1;
  selectedRows[0] = 0;
  // The panes exist whatever the block: a missing or empty block shows their titles only.
  for (int i = 0; i < kRankingPanes; ++i) {
    auto pane = std::make_unique<InteSortChild>(this, &draw_, i, RankingPane(i).title);
    if (HandleAllocated() && pane->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle()) == 0) continue;
    panes_[static_cast<std::size_t>(i)] = std::move(pane);
  }

  PopupMenu1 = new TPopupMenu(this);
  NISS1 = new TMenuItem(this);
  NISS1->SetName("NISS1");
  NISS1->SetCaption("联动(&S)");
  NISS1->OnClick = [this](TObject* sender) { NISS1Click(sender); };
  PopupMenu1->Items()->Add(NISS1);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };
  SetPopupMenu(PopupMenu1);

  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

  if (cmdBox != nullptr) {
    cmdBox->background = ColorTable[kColor01];
    cmdBox->Redraw();
  }
}

TInteSortView::~TInteSortView() { ReleaseResources(); }

void TInteSortView::ReleaseResources() {
  for (auto& pane : panes_) pane.reset();
  if (draw_.font != nullptr) DeleteObject(draw_.font);
  if (draw_.backBuffer != nullptr) DeleteObject(draw_.backBuffer);
  draw_ = RankingDrawInfo{};
  instruments_.clear();
  values_.clear();
  instruments_.shrink_to_fit();
  values_.shrink_to_fit();
}

void TInteSortView::SetSortClient(IServerSortClient* client) {
  sortClient_ = client != nullptr ? client : &DefaultServerSortClient();
}

InteSortChild* TInteSortView::Pane(int i) const {
  return i >= 0 && i < kRankingPanes ? panes_[static_cast<std::size_t>(i)].get() : nullptr;
}

void TInteSortView::LoadMembers() {
  instruments_.clear();
  const BlockRecord* block = FindBlockById(BlockId());
  if (block == nullptr || block->members == nullptr) return;
  const int count = std::min<int>(block->memberCount, kMaxBlockMembers);
  for (int i = 0; i < count; ++i) {
    const BlockMember& member = block->members[i];
    const STKPTR instrument(member.market, member.category, member.index);
    // A member whose instrument is not loaded now can have no row.
    if (GetInstrumentRecord(instrument) != nullptr) instruments_.push_back(instrument);
  }
}

// ---- The view interface -------------------------------------------------------------------------

int TInteSortView::ViewNotify(int code, STKPTR, int arg, std::intptr_t) {
  if (code == VN_TIMER && arg == 1) {
    RequestRankings();
  } else if (code == VN_SHOWINSTRUMENT && arg != BlockId() && arg >= 0 && arg <= 0xFFFF) {
    const auto blockId = static_cast<std::uint16_t>(arg);
    if (IsRankingBlock(blockId, nullptr, nullptr)) SetBlock(blockId);
  }
  return 1;
}

void TInteSortView::InitView() { Layout(); }

void TInteSortView::ViewApplyColors() {
  TInteSort::ViewApplyColors();
  for (auto& pane : panes_) {
    if (pane != nullptr) pane->Redraw();
  }
}

// ---- The rankings -------------------------------------------------------------------------------

void TInteSortView::RequestRankings() {
  // A new chain voids the one still running: its late answers no longer match.
  ++chainSequence_;
  expectedResult_ = 0;
  int market = 0;
  int category = 0;
  if (sortClient_ == nullptr || !sortClient_->Connected() || !IsRankingBlock(BlockId(), &market, &category)) return;
  IShellHost* host = ShellHost();
  if (host == nullptr || !host->HasMarketRight(market, category)) return;
  chainBlock_ = BlockId();
  RequestStep(1);
}

void TInteSortView::RequestStep(int result) {
  expectedResult_ = result;
  sortClient_->RequestServerSort(RankingSerial(chainSequence_, result), RankingSortKind(result), chainBlock_, nullptr,
                                 static_cast<std::uint32_t>(requesterId), 0);
}

void TInteSortView::SetBlock(std::uint16_t blockId) {
  const BlockRecord* block = FindBlockById(blockId);
  if (block == nullptr || block->memberCount == 0) return;
  attr.blockTabs[0] = blockId;
  LoadMembers();
  RequestRankings();
}

void TInteSortView::ApplySortResult(int fileNumber, std::uint32_t serial) {
  const std::string path = zuvo::net::DispatchTempFolder() + std::to_string(fileNumber & 0xFFFF) + ".tmp";
  const int result = RankingSerialResult(serial);
  // Only the step the running chain waits for, asked for this block, is read.
  const bool current = result >= 1 && result <= kRankingResults && expectedResult_ == result &&
                       serial == RankingSerial(chainSequence_, result) && chainBlock_ == BlockId();
  std::vector<SortRecord> records;
  const bool read = current && ReadServerSortFile(path, RankingSortKind(result), records);
  // Read or not, an answer never stays behind in the temporary folder.
  DeleteFileA(path.c_str());
  if (!current) return;
  if (!read) {
    expectedResult_ = 0;   // the chain stops until the next refresh
    return;
  }
  LoadMembers();
  FillPanes(result, records);
  const int next = NextRankingResult(result);
  if (next != 0 && sortClient_ != nullptr && sortClient_->Connected()) RequestStep(next);
  else expectedResult_ = 0;
}

void TInteSortView::FillPanes(int result, const std::vector<SortRecord>& records) {
  if (result == 1 || result == 3) ApplyRankingQuotes(result, records, ShellClients().PushSubscription());
  const int count = static_cast<int>(instruments_.size());
  const int n = std::min(count, std::max(kRankingMinRows, draw_.rowsPerPane));
  for (int pane = 0; pane < kRankingPanes; ++pane) {
    const RankingPaneInfo& paneInfo = RankingPane(pane);
    if (paneInfo.result != result) continue;
    values_.assign(instruments_.size(), 0.0);
    ComputeRankingValues(result, paneInfo.descending, records, instruments_.data(), count, values_.data());
    // Ranked on copies: every pane starts from the members in block order. A value that is
    // not available sorts last as an infinite key and is shown as such again.
    std::vector<double> keys(values_.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = RankingSortKey(values_[i], paneInfo.descending);
    std::vector<STKPTR> ranked(instruments_);
    SelectTopN(ranked.data(), keys.data(), count, n, paneInfo.descending);
    std::vector<double> shown(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double key = keys[static_cast<std::size_t>(i)];
      shown[static_cast<std::size_t>(i)] = std::isinf(key) ? std::numeric_limits<double>::quiet_NaN() : key;
    }
    BuildRankingRows(result, ranked.data(), shown.data(), n, paneRows[pane]);
    if (InteSortChild* child = Pane(pane)) child->Redraw();
  }
}

// ---- Layout and painting ----------------------------------------------------------------------

void TInteSortView::Layout() {
  // Nothing is laid out (or asked for) before the cell's one-time initialisation.
  if (!initialised || !HandleAllocated()) return;
  const int clientWidth = ClientWidth();
  const int clientHeight = ClientHeight();
  const int fontHeight = RankingFontHeight(clientWidth);
  if (fontHeight != fontHeight_ || draw_.font == nullptr) {
    if (draw_.font != nullptr) DeleteObject(draw_.font);
    draw_.font = CreateFontA(fontHeight, 0, 0, 0, kFontWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFontFace);
    fontHeight_ = fontHeight;
    SIZE size{0, 0};
    if (HDC dc = GetDC(Handle())) {
      HGDIOBJ old = SelectObject(dc, draw_.font);
      GetTextExtentPoint32A(dc, kMeasureText, static_cast<int>(std::strlen(kMeasureText)), &size);
      SelectObject(dc, old);
      ReleaseDC(Handle(), dc);
    }
    draw_.rowHeight = size.cy + 1;
    draw_.nameWidth = size.cx + kNameMargin;
  }
  draw_.rowsPerPane = RankingRowsPerPane(clientHeight, draw_.rowHeight);
  const bool first = !laidOut_;
  laidOut_ = true;
  if (first || draw_.rowsPerPane > kRankingMinRows) RequestRankings();
  int& row = selectedRows[currentPane];
  if (row >= draw_.rowsPerPane) row = draw_.rowsPerPane - 1;
  for (int i = 0; i < kRankingPanes; ++i) {
    InteSortChild* pane = Pane(i);
    if (pane == nullptr || pane->handle == nullptr) continue;
    const RECT box = RankingPaneRect(i, clientWidth, clientHeight);
    MoveWindow(pane->handle, box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
    pane->Redraw();
  }
  Invalidate();
}

void TInteSortView::FormResize(TObject*) { Layout(); }

void TInteSortView::Paint() { FormPaint(this); }

void TInteSortView::FormPaint(TObject*) {
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ColorTable[kColor01]));
  canvas->FillRect(ClientRect());
}

void TInteSortView::AfterPanePainted(int pane) {
  // The top right pane lies under the cell's command strip.
  if (pane == kPaneColumns - 1 && cmdBox != nullptr) cmdBox->Redraw();
}

// ---- Keys and mouse -----------------------------------------------------------------------------

void TInteSortView::WndProc(TMessage& message) {
  if (message.Msg == MsgServerSortReady) {
    ApplySortResult(static_cast<int>(message.WParam & 0xFFFF), static_cast<std::uint32_t>(message.LParam));
    message.Result = 0;
    return;
  }
  if (message.Msg == WM_KEYDOWN) OnKey(static_cast<WORD>(message.WParam));
  TInteSort::WndProc(message);
}

bool TInteSortView::HasRows() const {
  for (const EArray<ISCI>& rows : paneRows) {
    if (rows.GetSize() > 0) return true;
  }
  return false;
}

void TInteSortView::OnKey(WORD key) {
  // A view without any row (a missing or empty block, no answer yet) has nothing to move over.
  if (!HasRows()) return;
  if (key == VK_RETURN) {
    OpenChart();
    return;
  }
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) return;
  const RankingSelection from{currentPane, selectedRows[currentPane]};
  const RankingSelection to = MoveRankingSelection(from, key, draw_.rowsPerPane);
  if (to == from) return;
  Select(to.pane, to.row);
}

void TInteSortView::Select(int pane, int row) {
  if (pane < 0 || pane >= kRankingPanes) return;
  const int previous = currentPane;
  if (previous != pane) {
    selectedRows[previous] = -1;
    if (InteSortChild* old = Pane(previous)) old->Redraw();
  }
  currentPane = pane;
  selectedRows[pane] = row;
  if (InteSortChild* now = Pane(pane)) now->Redraw();
}

void TInteSortView::OpenChart() {
  STKPTR share;
  if (!SelectedShare(&share)) return;
  IShellHost* host = ShellHost();
  const bool trendFirst = host != nullptr && host->TrendFirst();
  if (DefaultViewAttr(trendFirst ? VIEW_TREND : VIEW_KLINE, &chartAttr_) == 0) return;
  chartAttr_.instrument = share;
  chartAttr_.currentBlock = BlockId();
  // The main window takes its own copy of the record.
  PostOpenViewRequest(host != nullptr ? host->MainWindowHandle() : nullptr, chartAttr_);
}

void TInteSortView::PaneClicked(int pane, int y) {
  Activate();
  InteSortChild* child = Pane(pane);
  // An empty pane has no row to select.
  if (child == nullptr || paneRows[pane].GetSize() == 0) return;
  const int row = child->RowAt(y);
  if (row < 0) return;
  Select(pane, row);
}

void TInteSortView::PaneDoubleClicked() {
  if (HandleAllocated()) PostMessageA(Handle(), WM_KEYDOWN, VK_RETURN, 0);
}

void TInteSortView::FormKeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_ESCAPE) PostCellBack(this);
}

// ---- Menu and close ---------------------------------------------------------------------------

void TInteSortView::PopupMenu1Popup(TObject*) { NISS1->SetChecked(linkFlag); }

void TInteSortView::NISS1Click(TObject*) { ToggleCellLinkFlag(this); }

void TInteSortView::FormClose(TObject* sender, TCloseAction& action) {
  TChildView::FormClose(sender, action);
  ReleaseResources();
  for (EArray<ISCI>& rows : paneRows) rows.RemoveAll();
  action = caFree;
}
