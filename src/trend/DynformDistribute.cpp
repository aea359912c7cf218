// The trend view's price-volume distribution page: the day's volume per traded price with its
// seller-side and buyer-initiated bars, its share of the day and the buyer-initiated share, and
// for futures the day's volume per trade nature.
#include "trend/Dynform.h"

#include "chart/TradeNature.h"
#include "core/CoreUtil.h"
#include "data/CacheFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "trend/EngineLimits.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

namespace zuvo::trend {

namespace {

// Colour-table slots (COLORnn is slot nn - 1) and the font entry (FONTnn is entry nn - 1).

constexpr int kNoDistributionMarketKind = 4;   // its page shows the header alone
constexpr int kCaptionHeight = 18;
constexpr int kSideColumnWidth = 50;           // columns 0 and 2
constexpr int kColumnSlack = 20;
constexpr int kNarrowMiddleColumn = 80;        // at or below it the side columns give 30 px each
constexpr int kNarrowShift = 30;
constexpr int kTextInset = 2;
constexpr int kTextTop = 5;
constexpr int kBarMargin = 5;                  // bars run from y = 5 to the height - 5
constexpr int kBarGap = 2;                     // between the seller-side and buyer-initiated bars
constexpr int kPercentGap = 5;                 // from the last bar to its percentage
constexpr int kVolumeDigits = 10;              // the volume ends before 10 digit widths
constexpr int kBarRoomReserve = 120;           // the cell width less this is the bars' room
constexpr int kNatureRowsAfterBuckets = 2;     // a blank row, then the natures
constexpr int kFuturesExtraRows = 1 + 1 + kNatureCount;   // header, blank row, natures


void FillBox(HDC dc, const RECT& box, int slot) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  HBRUSH brush = CreateSolidBrush(ThemeColour(slot));
  FillRect(dc, &box, brush);
  DeleteObject(brush);
}

int WidthOf(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return static_cast<int>(size.cx);
}

void TextAt(HDC dc, int x, int y, const std::string& text, int slot) {
  SetTextColor(dc, ThemeColour(slot));
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// `part` of `whole` as pixels of `room`; 0 when the whole is 0.
int BarLength(std::uint64_t part, std::uint64_t whole, int room) {
  if (whole == 0 || room <= 0) return 0;
  return SaturatePixel(static_cast<double>(part) / static_cast<double>(whole) * room);
}

double Percent(std::uint64_t part, std::uint64_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) * 100.0 / static_cast<double>(whole);
}

int RelationSlot(std::uint8_t relation) {
  switch (relation) {
    case kPriceAbove: return kColor21;
    case kPriceEqual: return kColor20;
    case kPriceBelow: return kColor19;
    default: return kColor14;
  }
}

bool BuyerSideNature(int code) {
  return code == chart::kNatureLongSwap || code == chart::kNatureDoubleOpen || code == chart::kNatureDoubleClose ||
         code == chart::kNatureLongOpen || code == chart::kNatureShortClose;
}

// A bar cell drawn into a bitmap of the cell's size (width x height) and copied to `target` at
// `visible` in one piece, so that the volume, bars and percentage never flicker.
class CellBitmap {
 public:
  CellBitmap(HDC target, HFONT font, int width, int height)
      : target_(target), memory_(CreateCompatibleDC(target)), bitmap_(CreateCompatibleBitmap(target, width, height)) {
    if (memory_ == nullptr || bitmap_ == nullptr) return;
    oldBitmap_ = SelectObject(memory_, bitmap_);
    oldFont_ = SelectObject(memory_, font);
    SetBkMode(memory_, TRANSPARENT);
    FillBox(memory_, RECT{0, 0, width, height}, kColor01);
  }
  ~CellBitmap() {
    if (oldFont_ != nullptr) SelectObject(memory_, oldFont_);
    if (oldBitmap_ != nullptr) SelectObject(memory_, oldBitmap_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
  }
  CellBitmap(const CellBitmap&) = delete;
  CellBitmap& operator=(const CellBitmap&) = delete;

  // Null when the bitmap could not be made: the cell stays filled with the background.
  HDC dc() const { return oldBitmap_ != nullptr ? memory_ : nullptr; }
  void CopyTo(const TRect& visible) const {
    if (dc() == nullptr) return;
    BitBlt(target_, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, memory_, 0,
           0, SRCCOPY);
  }

 private:
  HDC target_;
  HDC memory_;
  HBITMAP bitmap_;
  HGDIOBJ oldBitmap_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
};

// What every cell of one paint shares.
struct CellFacts {
  int width = 0;                 // the whole cell, also where the grid cuts it
  int height = 0;
  int digitWidth = 0;            // the width of "8"
  int barRoom = 0;               // width - 120, at least 0
  bool hundreds = false;         // volumes shown in hundreds
};

// The volume as text, right-aligned to end 2 pixels before 10 digit widths.
void VolumeText(HDC dc, const CellFacts& facts, std::uint64_t shown, int slot) {
  const std::string text = FormatText("%" PRIu64, shown);
  TextAt(dc, facts.digitWidth * kVolumeDigits - kTextInset - WidthOf(dc, text), kTextTop, text, slot);
}

void PaintBucketBars(HDC dc, const CellFacts& facts, const PriceBucket& bucket, const CDistributePrice& distribution) {
  const std::uint64_t volume = bucket.Volume();
  const std::uint64_t largest = distribution.Largest();
  const int slot = volume == largest ? kColor38 : kColor48;
  VolumeText(dc, facts, facts.hundreds ? volume / 100 : volume, slot);
  const int sellerX = facts.digitWidth * kVolumeDigits;
  const int sellerLength = BarLength(bucket.sellerVolume, largest, facts.barRoom);
  FillBox(dc, RECT{sellerX, kBarMargin, sellerX + sellerLength, facts.height - kBarMargin}, kColor19);
  const int buyerX = sellerX + sellerLength + kBarGap;
  const int buyerLength = BarLength(bucket.buyerVolume, largest, facts.barRoom);
  FillBox(dc, RECT{buyerX, kBarMargin, buyerX + buyerLength, facts.height - kBarMargin}, kColor21);
  TextAt(dc, buyerX + buyerLength + kPercentGap, kTextTop, FormatText("%.02f%%", Percent(volume, distribution.Total())),
         slot);
}

void PaintNatureBar(HDC dc, const CellFacts& facts, int code, const CDistributePrice& distribution) {
  const std::uint64_t volume = distribution.NatureVolume(code);
  const std::uint64_t total = distribution.Total();
  VolumeText(dc, facts, volume, kColor48);
  const int x = facts.digitWidth * kVolumeDigits;
  const int length = BarLength(volume, total, facts.barRoom);
  const int bottom = facts.height - kBarMargin;
  FillBox(dc, RECT{x, kBarMargin, x + length, bottom}, BuyerSideNature(code) ? kColor21 : kColor19);
  if (code >= kFirstRemainderNature && total != 0) {
    // The part that neither opened nor closed, set off from the rest of the bar.
    const int rest = BarLength(distribution.Remainder(code), total, facts.barRoom);
    FillBox(dc, RECT{x, kBarMargin, x + rest, bottom}, kColor01);
    FillBox(dc, RECT{x, kBarMargin, x + rest - 2, bottom}, kColor48);
  }
  TextAt(dc, x + length + kPercentGap, kTextTop, FormatText("%.02f%%", Percent(volume, total)), kColor48);
}

}  // namespace

void TDynForm::BuildDistributionPage() {
  Panel4 = new TPanel(Panel3);
  Panel4->SetName("Panel4");
  Panel4->SetBevelOuter(bvNone);
  Panel4->SetAlignment(taLeftJustify);
  Panel4->SetParent(Panel3);
  Panel4->SetAlign(alTop);
  Panel4->SetHeight(kCaptionHeight);
  Panel4->Font()->SetName("Tahoma");
  Panel4->Font()->SetStyle(FontStyleBit(fsBold));
  DrawGrid2->SetGridLineWidth(0);
  DrawGrid2->OnDrawCell = [this](TObject* sender, int column, int row, TRect rect, TGridDrawState state) {
    DrawGrid2DrawCell(sender, column, row, rect, state);
  };
}

void TDynForm::ShowDistributionCaption() {
  if (Panel4 == nullptr) return;
  if (progress != 100) {
    Panel4->SetCaption(FormatText(" 正在读取数据: %u%%", progress));
    return;
  }
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  char name[sizeof record->name + 1] = {};
  if (record != nullptr) std::memcpy(name, record->name, sizeof record->name);
  Panel4->SetCaption(FormatText(" 价量分布－%s(%s)", name, InstrumentCode(record).c_str()));
}

void TDynForm::RefreshDistributionPage() {
  if (Panel3 == nullptr || Panel4 == nullptr || DrawGrid2 == nullptr) return;
  Panel3->SetVisible(true);
  Panel4->SetVisible(true);
  Panel4->SetColor(static_cast<TColor>(ThemeColour(kColor34)));
  Panel4->Font()->SetColor(static_cast<TColor>(ThemeColour(kColor22)));
  ShowDistributionCaption();
  DrawGrid2->SetColor(static_cast<TColor>(ThemeColour(kColor01)));
  DrawGrid2->SetFixedColor(static_cast<TColor>(ThemeColour(kColor34)));

  const int kind = MarketKind();
  if (kind == kNoDistributionMarketKind) {
    distribution.Clear();
  } else {
    TradeRecord* trades = nullptr;
    int count = 0;
    if (allTradesSeries >= 0) CDataAgent::GetRecords(allTradesSeries, &trades, &count);
    const TrendViewAttrs attrs = EngineAttrs();
    // One result for both steps: a copy that fails at every refresh is told once.
    NoteEngineResult(distribution.Fill(trades, count, attrs) && distribution.Build(attrs));
  }

  const int chartWidth = viewRect.right > viewRect.left ? viewRect.right - viewRect.left : DrawGrid2->Width();
  int side = kSideColumnWidth;
  int middle = chartWidth - 2 * kSideColumnWidth - kColumnSlack;
  if (middle <= kNarrowMiddleColumn) {
    side -= kNarrowShift;
    middle += 2 * kNarrowShift;
  }
  DrawGrid2->SetColCount(3);
  DrawGrid2->SetColWidths(0, side);
  DrawGrid2->SetColWidths(1, middle);
  DrawGrid2->SetColWidths(2, side);

  const bool futures = kind == kFuturesMarketKind;
  const int rows = distribution.BucketCount() + (futures ? kFuturesExtraRows : 1);
  if (rows > 1) {
    DrawGrid2->SetRowCount(rows);
    DrawGrid2->SetFixedRows(1);
  } else {
    DrawGrid2->SetFixedRows(0);
    DrawGrid2->SetRowCount(1);
  }
  // The nature summary at the end comes into view.
  if (futures) DrawGrid2->SetRow(rows - 1);
  DrawGrid2->Invalidate();
}

void TDynForm::DrawGrid2DrawCell(TObject*, int column, int row, TRect rect, TGridDrawState) {
  if (DrawGrid2 == nullptr) return;
  HDC dc = DrawGrid2->Canvas()->Handle();
  if (dc == nullptr) return;
  FillBox(dc, RECT{rect.left, rect.top, rect.right, rect.bottom}, kColor01);

  // The grid cuts a partly visible cell at its edge; the cell is laid out whole.
  CellFacts facts;
  facts.width = std::max(rect.right - rect.left, DrawGrid2->ColWidths(column));
  facts.height = std::max(rect.bottom - rect.top, DrawGrid2->RowHeights(row));
  facts.barRoom = std::max(facts.width - kBarRoomReserve, 0);
  const int kind = MarketKind();
  facts.hundreds = kind == 1 || kind == 4 || kind == 6 || IndexCategory();
  const int right = rect.left + facts.width;

  HFONT font = paintFonts.Get(kFont16, 0);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = GetTextColor(dc);
  facts.digitWidth = WidthOf(dc, "8");
  const int x = rect.left + kTextInset;
  const int y = rect.top + kTextTop;

  const int buckets = distribution.BucketCount();
  const bool futures = kind == kFuturesMarketKind;
  if (row == 0) {
    FillBox(dc, RECT{rect.left, rect.top, rect.right, rect.bottom}, kColor34);
    if (column == 0) {
      TextAt(dc, x, y, "成交价", kColor22);
    } else if (column == 1) {
      TextAt(dc, x, y, "成交量--占比", kColor22);
      TextAt(dc, right - kBarRoomReserve + kVolumeDigits * facts.digitWidth, y, "最活跃", kColor38);
    } else if (column == 2) {
      TextAt(dc, x, y, "竞买率", kColor22);
    }
  } else if (const PriceBucket* bucket = distribution.Bucket(row - 1); bucket != nullptr) {
    if (column == 0) {
      const int decimals = std::clamp(distribution.Decimals(), 0, 9);
      const double divisor = distribution.PriceDivisor() > 0 ? distribution.PriceDivisor() : 1.0;
      TextAt(dc, x, y, FormatText("%6.*f", decimals, bucket->price / divisor), RelationSlot(bucket->relation));
    } else if (column == 1) {
      CellBitmap cell(dc, font, facts.width, facts.height);
      if (cell.dc() != nullptr) {
        PaintBucketBars(cell.dc(), facts, *bucket, distribution);
        cell.CopyTo(rect);
      }
    } else if (column == 2) {
      const std::uint64_t sides = bucket->Volume();
      const std::string share =
          sides == 0 ? std::string("0.00%") : FormatText("%.2f%%", Percent(bucket->buyerVolume, sides));
      TextAt(dc, x, y, share, kColor31);
    }
  } else if (futures && row >= buckets + kNatureRowsAfterBuckets && row < buckets + kNatureRowsAfterBuckets + kNatureCount) {
    const int code = row - buckets - 1;
    if (column == 0) {
      const std::string word = chart::TradeNatureShortWord(code);
      TextAt(dc, rect.left + (facts.width - WidthOf(dc, word)) / 2, y, word, kColor48);
    } else if (column == 1) {
      CellBitmap cell(dc, font, facts.width, facts.height);
      if (cell.dc() != nullptr) {
        PaintNatureBar(cell.dc(), facts, code, distribution);
        cell.CopyTo(rect);
      }
    }
  }

  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

}  // namespace zuvo::trend
