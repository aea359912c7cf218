// The quote strip in Panel1: a draw grid of square-ish tiles showing the members of one block
// (name, time of the last quote, last price in two fonts, low and high), its splitter, its
// right-click menu and the 报价排 menu item and tool button. The arithmetic is QuoteStrip.h's.
#include "shell/MainFrame.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "shell/Cell.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/QuoteStrip.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellShared.h"
#include "shell/ViewTypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zuvo::shell;

namespace {

// Colour-table entries (COLORnn is entry nn - 1).
constexpr int kGridBackground = 16;   // COLOR17
constexpr int kNameText = 23;         // COLOR24, also the hint
constexpr int kNameBackground = 55;   // COLOR56, the name and price lines
constexpr int kTimeBackground = 61;   // COLOR62, the time and low/high lines
constexpr int kTimeText = 17;         // COLOR18
constexpr int kPriceLead = 47;        // COLOR48
constexpr int kTileFrame = 31;        // COLOR32

// Font-table entries (FONTnn is entry nn - 1), in the order of the samples.
enum StripFont { kNameFont, kTimeFont, kLeadFont, kTailFont, kLowHighFont, kStripFontCount };
constexpr int kFontEntries[kStripFontCount] = {0, 7, 8, 10, 14};   // FONT01, 08, 09, 11, 15
using zuvo::shell::kBoldStyle;

constexpr int kHintInset = 4;
constexpr int kHintHeight = 12;
constexpr char kHintFace[] = "宋体";
constexpr char kEmptyBlockHint[] = "请向报价排板块中添加品种。";
constexpr char kNoBlockHint[] = "点击鼠标右键，在弹出的菜单中指定窗口内容。";
constexpr char kChooserCaption[] = "选择报价排板块";

// The strip's fonts and the measured samples: one main window, so one set, rebuilt by every
// measure (at start, after a colour or font change).
struct StripFonts {
  HFONT fonts[kStripFontCount] = {};
  HFONT hint = nullptr;
  QuoteStripSamples samples;
};
StripFonts& Fonts() {
  static StripFonts fonts;
  return fonts;
}

void RebuildFonts() {
  StripFonts& f = Fonts();
  for (int i = 0; i < kStripFontCount; ++i) {
    if (f.fonts[i] != nullptr) DeleteObject(f.fonts[i]);
    const FontRecord& entry = FontTable[kFontEntries[i]];
    f.fonts[i] = CreateFontA(entry.height, 0, 0, 0, entry.style == kBoldStyle ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, entry.face);
  }
  if (f.hint == nullptr)
    f.hint = CreateFontA(-kHintHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kHintFace);
}

SIZE TextExtent(HDC dc, HFONT font, const char* text) {
  SIZE size{};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  return size;
}

using zuvo::shell::FillSolid;

// One single-line text centred in `rect`.
void Centred(HDC dc, HFONT font, COLORREF colour, const char* text, RECT rect) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextA(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void DrawHint(HDC dc, const RECT& tile, const char* text) {
  RECT inset{tile.left + kHintInset, tile.top + kHintInset, tile.right - kHintInset, tile.bottom - kHintInset};
  HGDIOBJ old = SelectObject(dc, Fonts().hint);
  SetTextColor(dc, ColorTable[kNameText]);
  DrawTextA(dc, text, -1, &inset, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
}

// The price line: lead and tail centred together, the lead right-aligned in its colour, the
// tail after it in the colour of the move; both stand on one raised bottom line.
void DrawPriceLine(HDC dc, const RECT& line, const QuotePriceParts& parts, COLORREF tailColour) {
  const StripFonts& f = Fonts();
  const SIZE lead = TextExtent(dc, f.fonts[kLeadFont], parts.lead.c_str());
  const SIZE tail = TextExtent(dc, f.fonts[kTailFont], parts.tail.c_str());
  const int width = line.right - line.left;
  const int split = line.left + (width - lead.cx - tail.cx) / 2 + lead.cx;
  const int lineHeight = line.bottom - line.top;
  const int bottom = line.bottom - (lineHeight - tail.cy) / 2;
  const UINT oldAlign = SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
  HGDIOBJ old = SelectObject(dc, f.fonts[kLeadFont]);
  SetTextColor(dc, ColorTable[kPriceLead]);
  TextOutA(dc, split, bottom, parts.lead.c_str(), static_cast<int>(parts.lead.size()));
  SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
  SelectObject(dc, f.fonts[kTailFont]);
  SetTextColor(dc, tailColour);
  TextOutA(dc, split, bottom, parts.tail.c_str(), static_cast<int>(parts.tail.size()));
  SelectObject(dc, old);
  SetTextAlign(dc, oldAlign);
}

// Draws one member's tile from the top: name, time, price, low/high.
void DrawTile(HDC dc, const RECT& tile, const BlockMember& member) {
  const StripFonts& f = Fonts();
  const STKPTR stk(member.market, member.category, member.index);
  const InstrumentRecord* instrument = GetInstrumentRecord(stk);
  const TMarketData* table = GetMarketTable(member.market);
  if (instrument == nullptr || table == nullptr || table->quotes == nullptr || member.index >= table->count) return;
  const QuoteRecord& quote = table->quotes[member.index];
  const int decimals = instrument->decimals;
  char text[kQuoteTextSize];

  RECT line{tile.left, tile.top, tile.right, tile.top};
  auto next = [&](int textHeight) {
    line.top = line.bottom;
    line.bottom = line.top + QuoteLineHeight(textHeight);
  };

  next(f.samples.name.cy);
  FillSolid(dc, line, ColorTable[kNameBackground]);
  char name[sizeof instrument->name + 1] = {};
  std::memcpy(name, instrument->name, sizeof instrument->name);
  Centred(dc, f.fonts[kNameFont], ColorTable[kNameText], name, line);

  next(f.samples.time.cy);
  FillSolid(dc, line, ColorTable[kTimeBackground]);
  int hour = static_cast<int>((quote.updateTime >> 12) & 0x1F);
  ShiftHourToZone(member.market, instrument->category, &hour);
  FormatQuoteTime(text, sizeof text, quote.updateTime, hour);
  Centred(dc, f.fonts[kTimeFont], ColorTable[kTimeText], text, line);

  next(std::max<int>(f.samples.lead.cy, f.samples.tail.cy));
  FillSolid(dc, line, ColorTable[kNameBackground]);
  FormatQuotePrice(text, sizeof text, quote.last, instrument->priceDivisor, decimals);
  DrawPriceLine(dc, line, SplitQuotePrice(text, ClampQuoteDecimals(decimals)),
                ColorTable[CloseColorIndex(quote.last, quote.prevClose)]);

  next(f.samples.lowHigh.cy);
  FillSolid(dc, line, ColorTable[kTimeBackground]);
  const int middle = line.left + (line.right - line.left) / 2;
  FormatQuoteBound(text, sizeof text, 'L', quote.low, instrument->priceDivisor, decimals);
  Centred(dc, f.fonts[kLowHighFont], ColorTable[kTimeText], text, RECT{line.left, line.top, middle, line.bottom});
  FormatQuoteBound(text, sizeof text, 'H', quote.high, instrument->priceDivisor, decimals);
  Centred(dc, f.fonts[kLowHighFont], ColorTable[kTimeText], text, RECT{middle, line.top, line.right, line.bottom});
}

}  // namespace

// ---- Building and layout ---------------------------------------------------------------------

void TMFrame::BuildQuoteStrip() {
  if (Panel1 == nullptr || DrawGrid1 != nullptr) return;
  DrawGrid1 = new TDrawGrid(this);
  DrawGrid1->SetName("DrawGrid1");
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetFixedRows(0);
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetScrollBars(ssNone);
  DrawGrid1->SetGridLineWidth(0);
  DrawGrid1->SetOptions(0);
  DrawGrid1->SetColor(clBlack);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->SetParent(Panel1);
  DrawGrid1->OnDrawCell = [this](TObject* s, int c, int r, TRect rect, TGridDrawState state) {
    DrawGrid1DrawCell(s, c, r, rect, state);
  };
  DrawGrid1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    DrawGrid1MouseDown(s, b, shift, x, y);
  };
  DrawGrid1->OnClick = [this](TObject* s) { DrawGrid1Click(s); };
  DrawGrid1->OnDblClick = [this](TObject* s) { DrawGrid1DblClick(s); };
  if (Splitter1 != nullptr) Splitter1->OnMoved = [this](TObject* s) { Splitter1Moved(s); };

  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  PopupMenu3->OnPopup = [this](TObject* s) { PopupMenu3Popup(s); };
  auto item = [this](const char* name, const char* caption, TNotifyEvent onClick) {
    auto* it = new TMenuItem(this);
    it->SetName(name);
    it->SetCaption(caption);
    it->OnClick = std::move(onClick);
    PopupMenu3->Items()->Add(it);
    return it;
  };
  N34 = item("N34", "选择商品(&B)", [this](TObject* s) { N34Click(s); });
  item("StripSeparator1", "-", nullptr);
  TMenuItem** columnItems[kMaxQuoteStripColumns] = {&N110, &N210, &N310};
  const char* columnNames[kMaxQuoteStripColumns] = {"N110", "N210", "N310"};
  const char* columnCaptions[kMaxQuoteStripColumns] = {"1列(&1)", "2列(&2)", "3列(&3)"};
  for (int i = 0; i < kMaxQuoteStripColumns; ++i) {
    TMenuItem* it = item(columnNames[i], columnCaptions[i], [this](TObject* s) { N110Click(s); });
    it->SetRadioItem(true);
    it->SetGroupIndex(1);
    it->SetTag(i + 1);
    *columnItems[i] = it;
  }
  item("StripSeparator2", "-", nullptr);
  N41Close = item("N41Close", "关闭(&C)", [this](TObject* s) { N41Click(s); });

  if (Q1 != nullptr) Q1->OnClick = [this](TObject* s) { Q1Click(s); };
  if (QuoteBoardBtn != nullptr) QuoteBoardBtn->OnClick = [this](TObject* s) { ToolButton21Click(s); };

  // The column count comes from the user's file: a count wider than the window is cut to what
  // fits (RebuildQuoteStrip), so a damaged value cannot make a grid of millions of columns.
  QuoteCol = std::max(1, QuoteCol);
  ApplyQuoteStripColors();
  RebuildQuoteStrip();
}

void TMFrame::MeasureQuoteStrip() {
  if (DrawGrid1 == nullptr) return;
  RebuildFonts();
  StripFonts& f = Fonts();
  HDC dc = CreateCompatibleDC(nullptr);   // text extents need no window
  f.samples.name = TextExtent(dc, f.fonts[kNameFont], kQuoteSampleName);
  f.samples.time = TextExtent(dc, f.fonts[kTimeFont], kQuoteSampleTime);
  f.samples.lead = TextExtent(dc, f.fonts[kLeadFont], kQuoteSampleLead);
  f.samples.tail = TextExtent(dc, f.fonts[kTailFont], kQuoteSampleTail);
  f.samples.lowHigh = TextExtent(dc, f.fonts[kLowHighFont], kQuoteSampleLowHigh);
  DeleteDC(dc);
  const QuoteStripMetrics metrics = MeasureQuoteStripFrom(f.samples);
  DrawGrid1->SetDefaultRowHeight(metrics.rowHeight);
  DrawGrid1->SetDefaultColWidth(metrics.colWidth);
}

const BlockRecord* TMFrame::QuoteStripBlock() const {
  if (QuoteBlockId < 0 || QuoteBlockId > 0xFFFF) return nullptr;
  const BlockRecord* block = FindBlockById(static_cast<std::uint16_t>(QuoteBlockId));
  return block != nullptr && block->used != 0 ? block : nullptr;
}

void TMFrame::LayoutQuoteStrip(bool keepColumns) {
  if (DrawGrid1 == nullptr || Panel1 == nullptr) return;
  const BlockRecord* block = QuoteStripBlock();
  const QuoteStripMetrics metrics{DrawGrid1->DefaultRowHeight(), DrawGrid1->DefaultColWidth()};
  const QuoteStripLayout layout = LayoutQuoteStripFrom(keepColumns, QuoteCol, Panel1->Width(), Panel1->Height(),
                                                       metrics, block != nullptr ? block->memberCount : -1);
  QuoteCol = layout.columns;
  if (Panel1->Width() != layout.gridWidth) Panel1->SetWidth(layout.gridWidth);
  DrawGrid1->SetColCount(layout.columns);
  DrawGrid1->SetRowCount(layout.rows);
}

void TMFrame::RebuildQuoteStrip() {
  if (DrawGrid1 == nullptr) return;
  // A splitter drag resizes the page area too; its own end (Splitter1Moved) fits the columns to
  // the new width, which a relayout here would undo.
  if (Splitter1 != nullptr && Splitter1->Sizing()) return;
  // The strip leaves the page at least this much of the window.
  constexpr int kPageMinimum = 150;
  const int colWidth = std::max(1, DrawGrid1->DefaultColWidth());
  if (static_cast<long long>(QuoteCol) * colWidth > Width() - kPageMinimum)
    QuoteCol = std::max(1, (Width() - kPageMinimum) / colWidth);
  LayoutQuoteStrip(true);
  DrawGrid1->Invalidate();
}

void TMFrame::ApplyQuoteStripColors() {
  if (DrawGrid1 == nullptr) return;
  DrawGrid1->SetColor(static_cast<TColor>(ColorTable[kGridBackground]));
  MeasureQuoteStrip();
}

// ---- Drawing ---------------------------------------------------------------------------------

void TMFrame::DrawGrid1DrawCell(TObject*, int col, int row, TRect rect, std::uint8_t) {
  if (DrawGrid1 == nullptr) return;
  HDC dc = DrawGrid1->Canvas()->Handle();
  const RECT tile{rect.left, rect.top, rect.right, rect.bottom};
  FillSolid(dc, tile, ColorTable[kGridBackground]);
  SetBkMode(dc, TRANSPARENT);
  const BlockRecord* block = QuoteStripBlock();
  if (block == nullptr || block->memberCount == 0 || block->members == nullptr) {
    if (col == 0 && row == 0) DrawHint(dc, tile, block != nullptr ? kEmptyBlockHint : kNoBlockHint);
    return;
  }
  const int k = row * std::max(1, QuoteCol) + col;
  if (k >= block->memberCount || k >= kMaxBlockMembers) return;
  DrawTile(dc, tile, block->members[k]);
  // Neighbouring tiles share their border lines.
  RECT frame = tile;
  if (col != 0) --frame.left;
  if (row != 0) --frame.top;
  HBRUSH brush = CreateSolidBrush(ColorTable[kTileFrame]);
  FrameRect(dc, &frame, brush);
  DeleteObject(brush);
}

void TMFrame::UpdateQuoteCell(STKPTR instrument) {
  if (DrawGrid1 == nullptr || Panel1 == nullptr || !Panel1->Visible() || !DrawGrid1->HandleAllocated()) return;
  const BlockRecord* block = QuoteStripBlock();
  if (block == nullptr) return;
  const int columns = std::max(1, QuoteCol);
  const int k = FindQuoteTile(*block, columns * DrawGrid1->RowCount(), instrument.market, instrument.index);
  if (k < 0) return;
  const int col = k % columns, row = k / columns;
  const int width = DrawGrid1->DefaultColWidth(), height = DrawGrid1->DefaultRowHeight();
  const TRect rect(col * width, row * height, (col + 1) * width, (row + 1) * height);
  DrawGrid1DrawCell(DrawGrid1, col, row, rect, 0);
}

// ---- Mouse -----------------------------------------------------------------------------------

void TMFrame::DrawGrid1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  quoteStripPress_ = TPoint(x, y);
  if (button != mbRight || PopupMenu3 == nullptr || DrawGrid1 == nullptr) return;
  const TPoint screen = DrawGrid1->ClientToScreen(TPoint(x, y));
  PopupMenu3->SetPopupComponent(DrawGrid1);
  PopupMenu3->Popup(screen.x, screen.y);
}

void TMFrame::DrawGrid1Click(TObject*) {
  if (pageWindow_ != nullptr && pageWindow_->activeCell != nullptr) pageWindow_->activeCell->SetFocus();
}

void TMFrame::DrawGrid1DblClick(TObject*) {
  if (DrawGrid1 == nullptr) return;
  const BlockRecord* block = QuoteStripBlock();
  if (block == nullptr || block->members == nullptr) return;
  int col = -1, row = -1;
  DrawGrid1->MouseToCell(quoteStripPress_.x, quoteStripPress_.y, col, row);
  if (col < 0 || row < 0) return;
  const int k = row * std::max(1, QuoteCol) + col;
  const int members = std::min<int>(block->memberCount, kMaxBlockMembers);
  if (k >= members) return;
  VIEW_ATTR_12 attr;
  const bool trendFirst = MenuItem94 != nullptr && MenuItem94->Checked();
  if (DefaultViewAttr(trendFirst ? VIEW_TREND : VIEW_KLINE, &attr) == 0) return;
  const BlockMember& member = block->members[k];
  attr.instrument = STKPTR(member.market, member.category, member.index);
  attr.currentBlock = static_cast<std::uint32_t>(QuoteBlockId);
  std::vector<STKPTR> items;
  items.reserve(static_cast<std::size_t>(members));
  for (int i = 0; i < members; ++i)
    items.emplace_back(block->members[i].market, block->members[i].category, block->members[i].index);
  const std::uint32_t list = navlist::Create(items.data(), members);
  // Without its list the view could not step through the block: nothing is shown then.
  if (navlist::Resolve(list) == nullptr) return;
  attr.SetNavListId(list);
  attr.SetNavPosition(k);
  SendMessageA(Handle(), MsgQuoteEvent, 0, reinterpret_cast<LPARAM>(&attr));
  // A list no view took over is freed here.
  if (const SharedInstrumentList* left = navlist::Resolve(list); left != nullptr && left->refCount == 0)
    navlist::Release(list);
  DrawGrid1Click(DrawGrid1);
}

void TMFrame::Splitter1Moved(TObject*) {
  LayoutQuoteStrip(false);
  UpdateSubscription(this, 1);
  if (DrawGrid1 != nullptr) DrawGrid1->Invalidate();
}

// ---- Menus -----------------------------------------------------------------------------------

void TMFrame::PopupMenu3Popup(TObject*) {
  const int checked = CheckedColumnItem(QuoteCol);
  TMenuItem* items[kMaxQuoteStripColumns] = {N110, N210, N310};
  for (int i = 0; i < kMaxQuoteStripColumns; ++i)
    if (items[i] != nullptr) items[i]->SetChecked(i + 1 == checked);
}

void TMFrame::N34Click(TObject*) {
  BlockChooserRequest request;
  request.caption = kChooserCaption;
  std::optional<std::uint16_t> chosen;
  {
    ModalDialogScope modal;
    chosen = ShellDialogs().ChooseBlock(this, request);
  }
  if (!chosen) return;
  const BlockRecord* block = FindBlockById(*chosen);
  if (block == nullptr || block->used == 0 || block->id == QuoteBlockId) return;
  QuoteBlockId = block->id;
  LayoutQuoteStrip(true);
  UpdateSubscription(this, 1);
  if (DrawGrid1 != nullptr) DrawGrid1->Invalidate();
}

void TMFrame::N110Click(TObject* sender) {
  auto* item = dynamic_cast<TComponent*>(sender);
  if (item == nullptr || DrawGrid1 == nullptr) return;
  const int columns = item->Tag();
  if (columns < 1 || columns > kMaxQuoteStripColumns) return;
  if (!ColumnCountFits(columns, DrawGrid1->DefaultColWidth(), Width())) return;
  QuoteCol = columns;
  LayoutQuoteStrip(true);
  UpdateSubscription(this, 1);
  DrawGrid1->Invalidate();
}

void TMFrame::ShowQuoteStrip(bool shown) {
  if (Q1 != nullptr) Q1->SetChecked(shown);
  if (QuoteBoardBtn != nullptr) QuoteBoardBtn->SetDown(shown);
  if (Panel1 != nullptr) Panel1->SetVisible(shown);
  if (Splitter1 != nullptr) {
    // The splitter sits left of the strip it sizes.
    if (shown && Panel1 != nullptr) Splitter1->SetLeft(Panel1->Left() - Splitter1->Width());
    Splitter1->SetVisible(shown);
  }
}

void TMFrame::N41Click(TObject*) {
  ShowQuoteStrip(false);
  UpdateSubscription(this, 1);
}

void TMFrame::Q1Click(TObject*) {
  ShowQuoteStrip(Q1 == nullptr || !Q1->Checked());
  LayoutQuoteStrip(true);
  UpdateSubscription(this, 1);
}

void TMFrame::ToolButton21Click(TObject*) {
  ShowQuoteStrip(QuoteBoardBtn != nullptr && QuoteBoardBtn->Down());
  LayoutQuoteStrip(true);
  UpdateSubscription(this, 1);
}
