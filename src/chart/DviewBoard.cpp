// The chart's quote board: the upper part of the side panel, MsgPage, showing the instrument's
// name and code above either the fixed board of index figures (index categories of stock-like
// markets) or the items the user chose, with the bid and ask levels among them. The board is
// laid out first, so that its height is known before the image is made, then painted into a
// memory bitmap that is copied onto MsgPage in one piece.
#include "chart/Dview.h"

#include "chart/ChartShared.h"
#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "dialogs/Quoteoption.h"
#include "formula/SmoothOutput.h"
#include "platform/forms/Panel.h"
#include "shell/ChildView.h"
#include "shell/ViewHelpers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpchecklistbox.h"
#include "widgets/Xplistbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zuvo::chart {

namespace {

using zuvo::chart::kSlotBackground;
// Colour slots (ColorTable indexes; slot n is key COLOR(n+1)).
constexpr int kSlotLine = 11;        // COLOR12
using zuvo::chart::kSlotDown;
constexpr int kSlotFlat = 19;        // COLOR20
using zuvo::chart::kSlotUp;
constexpr int kSlotBoardTitle = 23;       // COLOR24
constexpr int kSlotLabel = 30;       // COLOR31
using zuvo::chart::kSlotVolume;

// The shared view fonts.
constexpr int kBoardTitleFont = 0;   // FONT03
using zuvo::chart::kLabelFont;
using zuvo::chart::kDigitFont;

constexpr char kBoardNoValue[] = "---";

// The item codes of the five bid and the five ask levels.
constexpr int kFirstBidCode = 17;
constexpr int kLastBidCode = 21;
constexpr int kFirstAskCode = 27;
constexpr int kLastAskCode = 31;

// Market kinds.
bool StockLike(int kind) { return kind == 1 || kind == 6; }
bool OpenInterestKind(int kind) { return kind == 2 || kind == 7; }

const char* const kItemLabels[16] = {"最新", "均价", "涨跌", "昨收", "幅度", "开盘", "总手", "最高",
                                     "现手", "最低", "金额", "量比", "外盘", "内盘", "委比", "委差"};
const char* const kBidLabels[5] = {"买一", "买二", "买三", "买四", "买五"};
const char* const kAskLabels[5] = {"卖一", "卖二", "卖三", "卖四", "卖五"};

struct IndexBoardRow {
  const char* label;
  int type;
};
constexpr IndexBoardRow kIndexBoard[9] = {
    {"最新指数", 0}, {"指数涨跌", 2}, {"涨跌幅度", 4}, {"昨日收盘", 3}, {"今日开盘", 5},
    {"今日最高", 7}, {"今日最低", 9}, {"总成交量", 6}, {"总成交额", 10},
};

// A value computed from quote floats, as the stored unsigned word it is compared like: negative,
// NaN and out-of-range values cannot be converted directly, so they are clamped.
std::uint32_t Truncated(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(value);
}

bool IsLevelCode(int code) {
  return (code >= kFirstBidCode && code <= kLastBidCode) || (code >= kFirstAskCode && code <= kLastAskCode);
}

// The level labels are numbered when deeper levels mean something: always for stock-like
// markets, for futures (kind 2) only while the quote holds a level below the first.
bool LevelsNumbered(int kind, const QuoteRecord& quote) {
  if (StockLike(kind)) return true;
  if (kind != 2) return false;
  for (int level = 1; level < 5; ++level) {
    if (quote.bids[level].price != 0 || quote.bids[level].volume != 0.0f) return true;
    if (quote.asks[level].price != 0 || quote.asks[level].volume != 0.0f) return true;
  }
  return false;
}

std::string BoundedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

SIZE TextSize(HDC dc, HFONT font, const std::string& text) {
  SIZE size{0, 0};
  HGDIOBJ previous = SelectObject(dc, font);
  if (!GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size)) size = SIZE{0, 0};
  if (previous != nullptr) SelectObject(dc, previous);
  return size;
}

// One text of the board, placed: from its left edge, or (values) up to its right edge, which
// the text output finds as it draws, so values are not measured twice.
struct BoardText {
  std::string text;
  HFONT font;
  int colourSlot;
  int x;
  int y;
  bool rightAligned;
};

// The board before painting: its texts and the y of its lines.
struct BoardLayout {
  std::vector<BoardText> texts;
  std::vector<int> lines;
};

// Places texts on the board: labels from their left edge, values up to their right edge, both
// vertically centred in a row by their own font's height of "0".
class BoardBuilder {
 public:
  BoardBuilder(HDC dc, BoardLayout& layout) : layout_(layout) {
    labelFont_ = SharedViewFont(kLabelFont);
    digitFont_ = SharedViewFont(kDigitFont);
    labelWidth = TextSize(dc, labelFont_, "卖一").cx;
    const SIZE zero = TextSize(dc, digitFont_, "0");
    digitsWidth = 10 * zero.cx;
    digitHeight_ = zero.cy;
    labelHeight_ = TextSize(dc, labelFont_, "0").cy;
    rowHeight = std::max(labelHeight_, digitHeight_) + 4;
  }

  void Label(const char* text, int x, int rowTop) {
    layout_.texts.push_back({text, labelFont_, kSlotLabel, x, rowTop + (rowHeight - labelHeight_) / 2, false});
  }
  void Value(const QuoteItemText& value, int right, int rowTop) {
    layout_.texts.push_back(
        {value.text, digitFont_, value.colourSlot, right, rowTop + (rowHeight - digitHeight_) / 2, true});
  }
  void Line(int y) { layout_.lines.push_back(y); }

  int labelWidth = 0;    // Lw: a two-character label
  int digitsWidth = 0;   // D: ten digits
  int rowHeight = 0;     // R

 private:
  BoardLayout& layout_;
  HFONT labelFont_ = nullptr;
  HFONT digitFont_ = nullptr;
  int labelHeight_ = 0;
  int digitHeight_ = 0;
};

}  // namespace

// ---- Item codes ----------------------------------------------------------------------------------

const char* QuoteItemLabel(int index, int marketKind) {
  if (index < 0 || index >= 16) return "";
  if (index == 3 && marketKind == 2) return "昨结";
  if (OpenInterestKind(marketKind)) {
    if (index == 10) return "持仓";
    if (index == 11) return "仓差";
  }
  return kItemLabels[index];
}

int QuoteItemGroup(int code) {
  if ((code >= 1 && code <= 12) || code == 15 || code == 16) return 3;
  if (code == 13 || code == 14) return 4;
  if (code >= kFirstBidCode && code <= kLastBidCode) return 2;
  if (code >= kFirstAskCode && code <= kLastAskCode) return 1;
  return 0;
}

bool IsQuoteItemCode(int code) { return (code >= 1 && code <= kLastBidCode) || (code >= kFirstAskCode && code <= kLastAskCode); }

int ReadQuoteItems(const std::uint8_t* list, std::uint8_t* codes) {
  if (list == nullptr || codes == nullptr) return 0;
  // The list is a fixed 32-byte field of a saved page: a page without its zero byte stops at
  // the field's end. Every valid code can appear once, so at most kQuoteItemsMax are kept.
  constexpr int kListBytes = sizeof(VIEW_ATTR_12::detailItems);
  bool seen[256] = {};
  int count = 0;
  for (int i = 0; i < kListBytes && count < kQuoteItemsMax; ++i) {
    const std::uint8_t code = list[i];
    if (code == 0) break;
    if (!IsQuoteItemCode(code) || seen[code]) continue;
    seen[code] = true;
    codes[count++] = code;
  }
  return count;
}

// ---- Formatting ----------------------------------------------------------------------------------

QuoteItemText ChartViewBase::FormatQuoteItem(int type) const {
  QuoteItemText result{kBoardNoValue, kSlotFlat};
  const TMarketData* market = Market();
  const InstrumentRecord* record = GetInstrumentRecord(view->attr.instrument);
  if (market == nullptr || record == nullptr || market->quotes == nullptr) return result;
  const QuoteRecord& quote = market->quotes[view->attr.instrument.index];
  const int kind = MarketKind();
  const bool indexCategory = IndexCategory();
  const double priceDivisor = record->priceDivisor != 0 ? record->priceDivisor : 1.0;
  // Index figures of stock-like markets count their volumes in hundreds.
  const double volumeDivisor =
      (record->volumeDivisor != 0 ? record->volumeDivisor : 1.0) * (indexCategory && StockLike(kind) ? 100.0 : 1.0);
  const int decimals = record->decimals;
  const std::uint32_t reference = quote.prevClose;

  // A zero never prints with a minus sign (a -0 from the wire, a negative that rounds away).
  auto fixed = [](int places, double value) { return FormatText("%.*f", places, PrintableNumber(value, places)); };
  auto price = [&](double stored) { return fixed(decimals, stored / priceDivisor); };
  auto lots = [&](double volume) { return FormatText("%.0f", PrintableWhole(volume / volumeDivisor)); };
  // The day's running totals of the view's minute series, when it holds one of this instrument.
  auto minutes = [&]() -> const CDataAgent* {
    const CDataAgent* agent = GetAgent(minutesSeries);
    if (agent == nullptr || !agent->InUse() || agent->kind != kAgentMinutes) return nullptr;
    if (agent->instrument.market != view->attr.instrument.market || agent->instrument.index != view->attr.instrument.index)
      return nullptr;
    return agent;
  };
  auto orderBook = [&](double& bids, double& asks) {
    bids = asks = 0.0;
    if (indexCategory) return;
    for (int level = 0; level < 5; ++level) {
      bids += quote.bids[level].volume;
      asks += quote.asks[level].volume;
    }
  };

  switch (type) {
    case 0: {
      const std::uint32_t shown = quote.last != 0 ? quote.last : quote.prevClose;
      if (shown != 0) result.text = price(shown);
      result.colourSlot = CloseColorIndex(quote.last, reference);
      break;
    }
    case 1: {
      if (quote.last == 0) break;
      double average = 0.0;
      if (StockLike(kind)) {
        average = ComputeAxisStep(quote.volume, quote.amount, static_cast<float>(quote.last / priceDivisor));
      } else if (const CDataAgent* agent = minutes(); agent != nullptr && agent->volumeSum > 0.0f) {
        average = (static_cast<double>(agent->turnoverSum) / agent->volumeSum) / priceDivisor;
      }
      result.text = fixed(decimals, average);
      result.colourSlot = CloseColorIndex(Truncated(average * priceDivisor), reference);
      break;
    }
    case 2: {
      double change = 0.0;
      if (quote.last == 0 || !zuvo::core::PriceChange(quote.last, reference, &change)) break;
      result.text = price(change);
      result.colourSlot = CloseColorIndex(quote.last, reference);
      break;
    }
    case 3:
      if (quote.prevClose != 0) result.text = price(quote.prevClose);
      break;
    case 4: {
      double percent = 0.0;
      if (!zuvo::core::PriceChangePercent(quote.last, reference, &percent)) break;
      if (quote.last == 0) {
        result.text = "0.00%";
        break;
      }
      result.text = fixed(2, percent) + "%";
      result.colourSlot = CloseColorIndex(quote.last, reference);
      break;
    }
    case 5:
    case 7:
    case 9: {
      const std::uint32_t value = type == 5 ? quote.open : type == 7 ? quote.high : quote.low;
      if (value != 0) result.text = price(value);
      result.colourSlot = CloseColorIndex(value, reference);
      break;
    }
    case 6:
      result.text = lots(quote.volume);
      result.colourSlot = kSlotVolume;
      break;
    case 8:
      result.text = lots(quote.lastVolume);
      result.colourSlot = kSlotVolume;
      break;
    case 10:
      result.text = OpenInterestKind(kind) ? lots(quote.amount) : fixed(2, quote.amount * 0.0001);
      result.colourSlot = kSlotVolume;
      break;
    case 11: {
      double value = 0.0;
      if (OpenInterestKind(kind)) {
        if (GetQuoteField(view->attr.instrument, 30, value)) result.text = FormatText("%.0f", PrintableWhole(value));
      } else if (GetQuoteField(view->attr.instrument, 13, value)) {
        result.text = fixed(2, value);
      }
      break;
    }
    case 12:
    case 13: {
      const CDataAgent* agent = minutes();
      const float total = agent == nullptr ? 0.0f : type == 12 ? agent->buyVolume : agent->sellVolume;
      if (total > 0.0f) result.text = lots(total);
      result.colourSlot = type == 12 ? kSlotUp : kSlotDown;
      break;
    }
    case 14:
    case 15: {
      double bids = 0.0, asks = 0.0;
      orderBook(bids, asks);
      if (type == 14) {
        if (bids + asks != 0.0) result.text = FormatText("%+.2f%%", PrintableNumber((bids - asks) * 100.0 / (bids + asks), 2));
      } else {
        result.text = lots(bids - asks);
      }
      result.colourSlot = PriceColorIndex(Truncated(bids), Truncated(asks));
      break;
    }
    default: {
      const bool levelPrice = (type >= 16 && type <= 20) || (type >= 26 && type <= 30);
      const bool levelVolume = (type >= 21 && type <= 25) || (type >= 31 && type <= 35);
      if ((!levelPrice && !levelVolume) || indexCategory) break;
      const PriceLevel* levels = type < 26 ? quote.bids : quote.asks;
      const PriceLevel& level = levels[(type - 16) % 5];
      if (levelPrice) {
        if (level.price != 0) result.text = price(level.price);
        result.colourSlot = CloseColorIndex(level.price, reference);
      } else {
        result.text = lots(level.volume);
        result.colourSlot = kSlotVolume;
      }
      break;
    }
  }
  return result;
}

// ---- Painting ------------------------------------------------------------------------------------

void ChartViewBase::MsgPagePaint(TObject*) {
  if (Panel1 != nullptr && Panel1->Visible()) PaintQuoteBoard();
}

void ChartViewBase::PrepareViewProperties(TQuoteOptionDlg& dialog) const {
  dialog.Instrument = view->attr.instrument;
  dialog.ShowSinglePage(dialog.Panel1);

  const bool stockLike = StockLike(MarketKind());
  std::uint8_t listed[kQuoteItemsMax] = {};
  const int listedCount = ReadQuoteItems(view->attr.detailItems, listed);
  bool shown[256] = {};
  dialog.XPCheckListBox1->Items()->Clear();
  for (int i = 0; i < listedCount; ++i) {
    const char* caption = dialogs::DetailItemCaption(listed[i], stockLike);
    if (caption == nullptr) continue;
    dialog.AddDetailItem(listed[i], caption, true);
    shown[listed[i]] = true;
  }
  for (int id : dialogs::DetailItemIds()) {
    if (id < 0 || id > 255 || shown[id]) continue;
    if (const char* caption = dialogs::DetailItemCaption(id, stockLike)) dialog.AddDetailItem(id, caption, false);
  }
  if (stockLike && IndexCategory()) {
    dialog.Label5->SetEnabled(false);
    dialog.XPCheckListBox1->SetEnabled(false);
    dialog.XPButton3->SetEnabled(false);
    dialog.XPButton4->SetEnabled(false);
  }
}

void ChartViewBase::PaintQuoteBoard() {
  if (MsgPage == nullptr) return;
  TCanvas* canvas = MsgPage->Canvas();
  HDC target = canvas->Handle();
  const int width = MsgPage->Width();

  const InstrumentRecord* record = GetInstrumentRecord(view->attr.instrument);
  const TMarketData* market = Market();
  if (record == nullptr || market == nullptr || market->quotes == nullptr) {
    // Nothing to show: the board keeps its height so that the side list stays where it is.
    if (target != nullptr) {
      HBRUSH brush = CreateSolidBrush(ColorTable[kSlotBackground]);
      const RECT area{0, 0, width, MsgPage->Height()};
      FillRect(target, &area, brush);
      DeleteObject(brush);
    }
    return;
  }

  HDC memory = CreateCompatibleDC(target);
  if (memory == nullptr) return;

  // ---- Layout ----
  BoardLayout layout;
  BoardBuilder board(memory, layout);
  const int R = board.rowHeight;
  const int Lw = board.labelWidth;
  const int D = board.digitsWidth;
  const int W = width;
  const int kind = MarketKind();

  const std::string title = FormatText("%s(%s)", BoundedText(record->name, sizeof record->name).c_str(),
                                       BoundedText(record->code, sizeof record->code).c_str());
  const SIZE titleSize = TextSize(memory, SharedViewFont(kBoardTitleFont), title);
  board.Line(titleSize.cy + 4);
  int y = titleSize.cy + 5;

  if (IndexCategory() && StockLike(kind)) {
    for (const IndexBoardRow& row : kIndexBoard) {
      board.Label(row.label, 5, y);
      board.Value(FormatQuoteItem(row.type), (W + D - 30) / 2, y);
      y += R;
    }
  } else {
    const QuoteRecord& quote = market->quotes[view->attr.instrument.index];
    const bool numbered = LevelsNumbered(kind, quote);
    std::uint8_t listed[kQuoteItemsMax];
    const int listedCount = ReadQuoteItems(view->attr.detailItems, listed);
    // Collapsed levels show only the first bid and ask.
    std::vector<int> codes;
    for (int i = 0; i < listedCount; ++i) {
      const int code = listed[i];
      if (!numbered && IsLevelCode(code) && code != kFirstBidCode && code != kFirstAskCode) continue;
      codes.push_back(code);
    }
    bool leftColumn = true;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const int code = codes[i];
      if (i > 0 && QuoteItemGroup(codes[i - 1]) != QuoteItemGroup(code)) {
        if (!leftColumn) y += R;   // a half-filled row is closed before the separator
        board.Line(y);
        leftColumn = true;
        y += 1;
      }
      if (IsLevelCode(code)) {
        const bool bid = code <= kLastBidCode;
        const int level = code - (bid ? kFirstBidCode : kFirstAskCode);
        const char* label = numbered ? (bid ? kBidLabels : kAskLabels)[level] : (bid ? "买入" : "卖出");
        board.Label(label, 5, y);
        board.Value(FormatQuoteItem(code - 1), 10 + Lw + D, y);
        board.Value(FormatQuoteItem(code + 4), W - 5, y);
        y += R;
        leftColumn = true;
        continue;
      }
      const char* label = QuoteItemLabel(code - 1, kind);
      const QuoteItemText value = FormatQuoteItem(code - 1);
      if (leftColumn) {
        board.Label(label, 5, y);
        board.Value(value, 10 + Lw + D, y);
        if (i + 1 == codes.size()) y += R;
      } else {
        board.Label(label, W - 10 - Lw - D, y);
        board.Value(value, W - 5, y);
        y += R;
      }
      leftColumn = !leftColumn;
    }
  }
  board.Line(y);
  quoteBoardHeight = y + 1;
  if (quoteBoardHeight != MsgPage->Height()) {
    MsgPage->SetHeight(quoteBoardHeight);
    Panel1Resize(Panel1);
    canvas = MsgPage->Canvas();   // the box moved: its context outside painting is made again
    target = canvas->Handle();
  }

  // ---- Painting, at the board's new size ----
  const int height = MsgPage->Height();
  HBITMAP bitmap = CreateCompatibleBitmap(target != nullptr ? target : memory, W, height);
  if (bitmap == nullptr) {   // no width yet (the panel is not laid out)
    DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HGDIOBJ oldFont = GetCurrentObject(memory, OBJ_FONT);
  HBRUSH background = CreateSolidBrush(ColorTable[kSlotBackground]);
  const RECT all{0, 0, W, height};
  FillRect(memory, &all, background);
  DeleteObject(background);
  SetBkMode(memory, TRANSPARENT);

  SelectObject(memory, SharedViewFont(kBoardTitleFont));
  SetTextColor(memory, ColorTable[kSlotBoardTitle]);
  TextOutSmooth(memory, (W - titleSize.cx) / 2, 2, title.c_str(), static_cast<int>(title.size()));

  HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[kSlotLine]);
  HGDIOBJ oldPen = SelectObject(memory, pen);
  for (int lineY : layout.lines) {
    MoveToEx(memory, 0, lineY, nullptr);
    LineTo(memory, W, lineY);
  }
  SelectObject(memory, oldPen);
  DeleteObject(pen);

  for (const BoardText& text : layout.texts) {
    SelectObject(memory, text.font);
    SetTextColor(memory, ColorTable[text.colourSlot]);
    SetTextAlign(memory, text.rightAligned ? TA_RIGHT : TA_LEFT);
    TextOutA(memory, text.x, text.y, text.text.c_str(), static_cast<int>(text.text.size()));
  }
  if (oldFont != nullptr) SelectObject(memory, oldFont);

  if (target != nullptr) BitBlt(target, 0, 0, W, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace zuvo::chart
