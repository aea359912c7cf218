// The main window's status bar: the index bar, the notice ticker, the page-name box, the title
// letters and the clock, each painted by its own handler into its paint box.
#include "core/CoreUtil.h"
#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "shell/MainFrame.h"
#include "shell/ShellClients.h"
#include "shell/ShellShared.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr COLORREF kStatusRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDarkGreen = 0x007F00;
// A market whose first record carries no divisor shows its index in thousandths.
constexpr double kFallbackDivisor = 1000;
constexpr int kMinutesPerDay = 1440;
using zuvo::shell::kTickerGap;

// Draws into one box's context: fills, frames and texts, each text in a font of its own. The
// context's font is put back when the painter goes.
class BoxPainter {
 public:
  explicit BoxPainter(HDC dc) : dc_(dc) {}
  ~BoxPainter() { ReleaseFont(); }
  BoxPainter(const BoxPainter&) = delete;
  BoxPainter& operator=(const BoxPainter&) = delete;

  void Fill(const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc_, &rect, brush);
    DeleteObject(brush);
  }
  void Frame(const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc_, &rect, brush);
    DeleteObject(brush);
  }
  // The skin's box: Background filled, one pixel of Border around.
  void SkinBox(int width, int height, COLORREF background, COLORREF border) {
    const RECT rect{0, 0, width, height};
    Fill(rect, background);
    Frame(rect, border);
  }
  void UseFont(const char* face, int height, int weight) {
    ReleaseFont();
    font_ = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH, face);
    previousFont_ = SelectObject(dc_, font_);
  }
  void Transparent() { SetBkMode(dc_, TRANSPARENT); }
  void Opaque(COLORREF background) {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, background);
  }
  // Returns the text's width.
  int Text(int x, int y, const std::string& text, COLORREF color) {
    SetTextColor(dc_, color);
    TextOutA(dc_, x, y, text.data(), static_cast<int>(text.size()));
    return Width(text);
  }
  void TextRightAligned(int right, int y, const std::string& text, COLORREF color) {
    Text(right - Width(text), y, text, color);
  }
  int Width(const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
  }

 private:
  void ReleaseFont() {
    if (font_ == nullptr) return;
    SelectObject(dc_, previousFont_);
    DeleteObject(font_);
    font_ = nullptr;
  }

  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
};

// The price divisor of the market's first instrument; 0 when the market has no instrument (its
// index is then not shown). A divisor of 0 counts as 1000 here; the record is left as it is.
double IndexDivisor(int market) {
  const TMarketData* table = GetMarketTable(market);
  if (table == nullptr || table->names == nullptr || table->count <= 0) return 0;
  const std::uint32_t divisor = table->names[0].priceDivisor;
  return divisor == 0 ? kFallbackDivisor : static_cast<double>(divisor);
}

// One index of the bar: last price, change and amount right-aligned at their edges, "亿" after.
struct IndexColumns {
  int lastRight;
  int changeRight;
  int amountRight;
};

// Pixels kept free between two texts of the bar.
constexpr int kIndexTextGap = 3;

void DrawIndex(BoxPainter& painter, const TMFrame::IndexSlot& slot, int market, const IndexColumns& columns,
               COLORREF neutral, int textStart) {
  const double divisor = IndexDivisor(market);
  if (divisor == 0) return;
  // In double: the stored prices are unsigned, and a fall must stay negative. Without a known
  // previous close there is no change yet.
  const bool known = slot.previousClose > 0;
  const double change = known ? (slot.last - slot.previousClose) / divisor : 0;
  const COLORREF color = change > 0 ? kStatusRed : change < 0 ? kDarkGreen : neutral;
  // Each text keeps its right edge unless that would run it into the text before it: wide
  // values (a four-figure amount in 亿 under a three-figure change) then move right instead of
  // overprinting. An amount that does not fit its column loses its decimal first.
  int end = textStart;
  const auto place = [&](int right, const std::string& text, COLORREF textColor) {
    const int width = painter.Width(text);
    const int left = std::max(right - width, end + kIndexTextGap);
    painter.Text(left, -1, text, textColor);
    end = left + width;
  };
  place(columns.lastRight, FormatText("%4.2f", PrintableNumber(slot.last / divisor, 2)), color);
  place(columns.changeRight, known ? FormatText("%3.2f", PrintableNumber(change, 2)) : std::string("---"), color);
  std::string amount = FormatText("%.1f", PrintableNumber(slot.amount * 1e-8, 1));
  if (painter.Width(amount) > columns.amountRight - end - kIndexTextGap) amount = FormatText("%.0f", PrintableWhole(slot.amount * 1e-8));
  place(columns.amountRight, amount, neutral);
  painter.Text(std::max(columns.amountRight, end) + 1, -1, "亿", neutral);
}

// The title letters: "Tahoma" 16 px bold from x = 2, y = -3.
constexpr const char* kTitleFace = "Tahoma";
constexpr int kTitleFontHeight = 16;
constexpr int kTitleLeft = 2;
// The not-connected text in the index bar's font, where the index bar draws its texts.
constexpr const char* kStateFace = "Arial";
constexpr int kStateFontHeight = 15;
constexpr int kStateLeft = 2;
// Room kept right of the wider text, before the box's border.
constexpr int kTitleBoxRightMargin = 2;

void DrawLetters(BoxPainter& painter, const std::string (&letters)[5], int highlighted, COLORREF background) {
  painter.UseFont(kTitleFace, kTitleFontHeight, FW_BOLD);
  painter.Opaque(background);
  int x = kTitleLeft;
  for (int i = 0; i < 4; ++i) x += painter.Text(x, -3, letters[i], i == highlighted ? kStatusRed : kBlue);
}

void DrawNotConnected(BoxPainter& painter) {
  painter.UseFont(kStateFace, kStateFontHeight, FW_BOLD);
  painter.Transparent();
  painter.Text(kStateLeft, -1, TMFrame::kNotConnectedText, kStatusRed);
}

bool BothConnected() {
  IShellClients& clients = ShellClients();
  return clients.HasRequestClient() && clients.HasPushClient();
}

}  // namespace

void TMFrame::StatusBox1Paint(TObject*) {
  if (StatusBox1 == nullptr) return;
  BoxPainter painter(StatusBox1->Canvas()->Handle());
  painter.SkinBox(StatusBox1->Width(), StatusBox1->Height(), SkinBackground, SkinBorder);
  painter.UseFont("Arial", 15, FW_BOLD);
  painter.Transparent();
  const int shanghaiEnd = 2 + painter.Text(2, -1, "沪", kBlue);
  DrawIndex(painter, IndexSlots[0], 0, IndexColumns{70, 122, 162}, SkinCtrlBorder, shanghaiEnd);
  const int shenzhenEnd = 189 + painter.Text(189, -1, "深", kBlue);
  DrawIndex(painter, IndexSlots[1], 1, IndexColumns{258, 310, 350}, SkinCtrlBorder, shenzhenEnd);
}

void TMFrame::StatusBox2Paint(TObject*) {
  if (StatusBox2 == nullptr) return;
  TCanvas* canvas = StatusBox2->Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ColorTable[53]));   // COLOR54
  canvas->FillRect(RECT{0, 0, StatusBox2->Width(), StatusBox2->Height()});
  canvas->Font()->SetColor(static_cast<TColor>(ColorTable[51]));    // COLOR52
  canvas->TextOut(2, -1, PageBoxText);
}

void TMFrame::StatusBox2Click(TObject*) {
  if (PopupMenu2 == nullptr || StatusPanel2 == nullptr) return;
  const TPoint at = StatusPanel2->ClientToScreen(TPoint(StatusPanel2->Width() + 1, -1));
  PopupMenu2->Popup(at.x, at.y);
}

void TMFrame::StatusBox4Paint(TObject*) {
  if (StatusBox4 == nullptr) return;
  BoxPainter painter(StatusBox4->Canvas()->Handle());
  painter.SkinBox(StatusBox4->Width(), StatusBox4->Height(), SkinBackground, SkinBorder);
  if (BothConnected()) {
    DrawLetters(painter, TitleLetters, -1, SkinBackground);
  } else {
    DrawNotConnected(painter);
  }
}

void TMFrame::DrawTitleLetters(int highlighted) {
  if (StatusBox4 == nullptr) return;
  BoxPainter painter(StatusBox4->Canvas()->Handle());
  // The box may still show the not-connected text, wider than the letters.
  painter.SkinBox(StatusBox4->Width(), StatusBox4->Height(), SkinBackground, SkinBorder);
  DrawLetters(painter, TitleLetters, highlighted, SkinBackground);
}

void TMFrame::FitTitleBox() {
  if (StatusPanel4 == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  int width = 0;
  {
    BoxPainter painter(dc);
    painter.UseFont(kTitleFace, kTitleFontHeight, FW_BOLD);
    int letters = 0;
    for (int i = 0; i < 4; ++i) letters += painter.Width(TitleLetters[i]);
    painter.UseFont(kStateFace, kStateFontHeight, FW_BOLD);
    width = std::max(kTitleLeft + letters, kStateLeft + painter.Width(kNotConnectedText)) + kTitleBoxRightMargin;
  }
  DeleteDC(dc);
  StatusPanel4->SetWidth(width);
}

void TMFrame::StatusBox5Paint(TObject*) {
  if (StatusBox5 == nullptr) return;
  BoxPainter painter(StatusBox5->Canvas()->Handle());
  painter.SkinBox(StatusBox5->Width(), StatusBox5->Height(), SkinBackground, SkinBorder);
  // The clock comes from the wire: keep it inside the day before splitting it.
  const int minutes = ((ServerClock % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
  int hour = (minutes / 60 + 8) % 24;
  ShiftHourToZone(0, 0, &hour);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minutes % 60);
  painter.UseFont("Arial", 16, FW_NORMAL);
  painter.Transparent();
  painter.Text(1, -1, text, kBlue);
}

namespace {

// The ticker's picture, or the part of it inside the context's clip: the skin's box, then the
// notices from x = width - offset on, each 30 pixels after the end of the one before, while x
// is inside the box. Only the notices that reach the columns [from, to) are drawn.
void DrawTicker(HDC dc, int width, int height, const TMFrame::TickerNode* head, int offset, COLORREF background,
                COLORREF border, int from, int to) {
  BoxPainter painter(dc);
  painter.SkinBox(width, height, background, border);
  if (head == nullptr) return;
  painter.UseFont("Arial", 15, FW_NORMAL);
  painter.Transparent();
  int x = width - offset;
  for (const TMFrame::TickerNode* node = head; node != nullptr && x < width; node = node->next) {
    if (x < to && x + node->width > from) painter.Text(x, 0, node->text, ColorTable[52]);   // COLOR53
    x += node->width + kTickerGap;
  }
}

}  // namespace

namespace {

// The ticker's picture drawn off the screen, then the columns [from, to) of it copied into the
// box: drawn whole in one bitmap, the text is cut at the box's edges as a whole paint cuts it.
void ShowTicker(HDC box, int width, int height, const TMFrame::TickerNode* head, int offset, COLORREF background,
                COLORREF border, int from, int to) {
  HDC memory = CreateCompatibleDC(box);
  HBITMAP bitmap = CreateCompatibleBitmap(box, width, height);
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  DrawTicker(memory, width, height, head, offset, background, border, from, to);
  BitBlt(box, from, 0, to - from, height, memory, from, 0, SRCCOPY);
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

}  // namespace

void TMFrame::StatusBox6Paint(TObject*) {
  if (StatusBox6 == nullptr) return;
  const int width = StatusBox6->Width();
  const int height = StatusBox6->Height();
  HDC box = StatusBox6->Canvas()->Handle();
  if (TickerHead == nullptr) {
    DrawTicker(box, width, height, nullptr, 0, SkinBackground, SkinBorder, 0, width);
    return;
  }
  // Drawn off the screen first so that the scrolling text does not flicker.
  ShowTicker(box, width, height, TickerHead, TickerOffset, SkinBackground, SkinBorder, 0, width);
}

void TMFrame::ScrollTicker() {
  if (StatusBox6 == nullptr || TickerHead == nullptr || !StatusBox6->Visible()) return;
  if (StatusPanel6 == nullptr || !StatusPanel6->HandleAllocated() || !IsWindowVisible(StatusPanel6->Handle())) return;
  const int width = StatusBox6->Width();
  const int height = StatusBox6->Height();
  // The notices' span now; a step ago it lay one pixel further right. Left and right of it the
  // box shows its background, which does not move: only the span goes to the screen.
  const int first = width - TickerOffset;
  int end = first;
  int x = first;
  for (const TickerNode* node = TickerHead; node != nullptr && x < width; node = node->next) {
    end = x + node->width;
    x += node->width + kTickerGap;
  }
  // Right after a notice has left (the next one then starts 30 pixels in) or come round again
  // (the offset back at 0), the columns the gone notice last covered are shown afresh too.
  const int from = first == kTickerGap || TickerOffset == 0 ? 0 : std::max(first, 0);
  const int to = std::max(std::min(end + 1, width), std::min(from + 1, width));
  if (to - from < 1) return;
  HDC box = StatusBox6->Canvas()->Handle();
  if (box == nullptr) return;
  if (first == kTickerGap || TickerOffset == 0) {
    ShowTicker(box, width, height, TickerHead, TickerOffset, SkinBackground, SkinBorder, from, to);
    return;
  }
  // The span's pixels move one to the left in place; only the column the step uncovers, and the
  // frame's side columns where the text crosses them (their border does not move), are drawn.
  const auto drawAfresh = [&](int left, int right) {
    const int saved = SaveDC(box);
    IntersectClipRect(box, left, 0, right, height);
    DrawTicker(box, width, height, TickerHead, TickerOffset, SkinBackground, SkinBorder, left, right);
    RestoreDC(box, saved);
  };
  if (to - from > 1) BitBlt(box, from, 0, to - from - 1, height, box, from + 1, 0, SRCCOPY);
  drawAfresh(to == width ? std::max(to - 2, from) : to - 1, to);
  if (from == 0) drawAfresh(0, 1);
}
