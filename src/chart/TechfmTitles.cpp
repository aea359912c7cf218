// The K-line chart's pane titles, cross-hair read-outs and data window.
//
// The titles are drawn from a moving left edge across each pane's title band; every text is
// measured, drawn clipped to the band while the edge is still inside it, and gives the hot spot
// the mouse code hit-tests. The cross-hair never repaints the chart: its lines are XORed, its
// labels are removed by copying their areas back from the back buffer, the value label's from
// the buffer with the drawn lines over it when a line's pane lies under it. That picture is
// made once and kept until the buffer is painted again or a line changes, so a cross-hair move
// costs two small copies whatever the lines.
#include "chart/Techfm.h"

#include "chart/ChartShared.h"
#include "chart/Drawline.h"
#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/BarFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/IndexModel.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zuvo::chart {

namespace {

using zuvo::chart::kSlotBackground;
// Colour slots (ColorTable indexes; slot n is COLOR(n + 1)).
constexpr int kSlotTitleText = 12;       // COLOR13
constexpr int kSlotCrosshair = 15;   // COLOR16
using zuvo::chart::kSlotDown;
using zuvo::chart::kSlotLevel;
using zuvo::chart::kSlotUp;
constexpr int kSlotCaption = 30;     // COLOR31
using zuvo::chart::kSlotVolume;
constexpr int kTitleLineFont = 9;        // FONT10


// The title band inside a pane: from the plot's left + 2 to its right - 1, rows top + 3 to the
// end of the pane's title height.
constexpr int kBandInsetLeft = 2;
constexpr int kBandInsetRight = 1;
constexpr int kBandTop = 3;
// Gaps after a title text: an indicator's name, an overlay's name, the arbitrage texts.
constexpr int kGapAfterName = 5;
constexpr int kGapAfterOverlay = 7;
constexpr int kGapAfterArbitrage = 10;
constexpr int kGapAfterIndicator = 4;

// Label boxes: the text 2 pixels inside a box 4 pixels larger than the text.
constexpr int kTitleLabelPadding = 4;
constexpr int kLabelTextInset = 2;
// Label colours on a dark and on a light background (COLORREF 0x00BBGGRR).
constexpr COLORREF kLabelBlue = 0xFF6100;
constexpr COLORREF kLabelWhite = 0xFFFFFF;
constexpr double kDarkLuma = 127;

// Decimals shown: prices and values never need more, and names tables are untrusted.
constexpr int kMaxShownDecimals = 10;
constexpr int kMaxArbitrageDecimals = 4;

using zuvo::chart::kDataWindowWidth;
constexpr int kDataWindowInset = 2;
constexpr int kDataWindowRowPitch = 14;
constexpr int kDataWindowTop = 2;
constexpr char kTitleNoValue[] = "------";
constexpr char kAmountCaption[] = "成交金额";
constexpr char kOpenInterestCaption[] = "持    仓";

constexpr const char* kWeekdayNames[7] = {"日", "一", "二", "三", "四", "五", "六"};
constexpr const char* kArbitrageItemNames[4] = {"开盘价", "最高价", "最低价", "收盘价"};


using zuvo::chart::Bounded;

std::string InstrumentName(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  return record != nullptr ? Bounded(record->name, sizeof record->name) : std::string();
}

int InstrumentDecimals(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  return record != nullptr ? std::min<int>(record->decimals, kMaxShownDecimals) : 0;
}

double PriceDivisorOf(const InstrumentRecord* record) {
  return record != nullptr && record->priceDivisor != 0 ? static_cast<double>(record->priceDivisor) : 1.0;
}

// Futures markets keep open interest where others keep the amount.
bool IsFuturesKind(int kind) { return kind == 2 || kind == 7; }

using zuvo::chart::IsGbkLead;

// Equal names with ASCII letters folded; both bytes of a double-byte character compare exactly.
bool SameName(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
  if (aLength != bLength) return false;
  for (std::size_t i = 0; i < aLength; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (IsGbkLead(x) && i + 1 < aLength) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    const auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; };
    if (fold(x) != fold(y)) return false;
  }
  return true;
}

int ParamCount(const CZvIndex& index) {
  return index.params != nullptr ? static_cast<int>(std::min<std::uint32_t>(index.paramCount, kMaxIndexParams)) : 0;
}

// A line named text_PARAM_rest whose PARAM is one of the indicator's parameter names (the last
// one of that name): its parameter index, and the text before the first underscore. -1 for
// any other name.
int ParamOfLineName(const CZvIndex& index, const char* lineName, std::string* prefix) {
  const std::string name = Bounded(lineName, sizeof CZvIndexVariable::name);
  const std::size_t first = name.find('_');
  if (first == std::string::npos) return -1;
  const std::size_t second = name.find('_', first + 1);
  if (second == std::string::npos) return -1;
  const char* param = name.data() + first + 1;
  const std::size_t length = second - first - 1;
  for (int i = ParamCount(index) - 1; i >= 0; --i) {
    const CZvIndexParam& candidate = index.params[i];
    const std::string candidateName = Bounded(candidate.name, sizeof candidate.name);
    if (SameName(param, length, candidateName.data(), candidateName.size())) {
      if (prefix != nullptr) *prefix = name.substr(0, first);
      return i;
    }
  }
  return -1;
}

bool IsValueStyle(std::uint8_t style) { return style <= kStyleCircleDot || (style >= kStyleStick && style <= kStyleSslInternal); }

// The indicator's title is left out when a line already names a parameter's value.
bool HasParamNamedLine(const CZvIndex& index) {
  for (const CZvIndexVariable* line = index.variables; line != nullptr; line = line->next)
    if (IsValueStyle(line->style) && line->name[0] != 0 && ParamOfLineName(index, line->name, nullptr) >= 0) return true;
  return false;
}

// "NAME" or "NAME(5,10,20)" with the parameters' current values.
std::string TitleWithParams(const CZvIndex& index) {
  std::string title = Bounded(index.name, sizeof index.name);
  const int count = ParamCount(index);
  if (count == 0) return title;
  title += '(';
  for (int i = 0; i < count; ++i) title += FormatText("%.0f,", PrintableWhole(index.params[i].value));
  title.back() = ')';
  return title;
}

COLORREF LineColour(const CZvIndexVariable& line) {
  if ((line.flags & kVariableSysColour) != 0)
    return line.colour < static_cast<std::uint32_t>(kColorCount) ? ColorTable[line.colour] : ThemeColour(kSlotTitleText);
  return line.colour;
}

// Lines of these styles show in their own colour; the rest (sticks, dots) in the title colour.
COLORREF ValueColour(const CZvIndexVariable& line) {
  const bool own = line.style == kStylePlain || line.style == kStyleCircleDot || line.style == kStyleSslInternal;
  return own ? LineColour(line) : ThemeColour(kSlotTitleText);
}

// The value of a line at a bar; 0 for a bar outside 0 <= bar < computed.
double ValueAt(const CZvIndexVariable* line, int bar, std::uint32_t computed) {
  if (line == nullptr || bar < 0 || static_cast<std::uint32_t>(bar) >= computed) return 0;
  return line->GetValue(static_cast<std::uint32_t>(bar));
}

const CZvIndexVariable* FirstDrawnLine(const CZvIndex* index) {
  if (index == nullptr) return nullptr;
  for (const CZvIndexVariable* line = index->variables; line != nullptr; line = line->next)
    if ((line->flags & kVariableDrawn) != 0) return line;
  return index->variables;
}

int ShownDecimals(double v, int cap) { return std::clamp(CountDecimals(v), 0, std::max(cap, 0)); }

HFONT MakeSchemeFont(int entry) {
  const FontRecord& record = FontTable[entry];
  char face[kFontFaceSize + 1] = {};
  std::memcpy(face, record.face, strnlen(record.face, kFontFaceSize));
  const int weight = (record.style & 1) != 0 ? FW_BOLD : FW_NORMAL;
  return CreateFontA(record.height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// The given context, or the window's own taken for the call (null without a window).
class TargetDc {
 public:
  TargetDc(TTechFormView& view, HDC given) : view_(view), dc_(given) {
    if (dc_ == nullptr && view_.HandleAllocated()) {
      dc_ = GetDC(view_.Handle());
      owned_ = dc_ != nullptr;
    }
  }
  ~TargetDc() {
    if (owned_) ReleaseDC(view_.Handle(), dc_);
  }
  TargetDc(const TargetDc&) = delete;
  TargetDc& operator=(const TargetDc&) = delete;
  HDC dc() const { return dc_; }

 private:
  TTechFormView& view_;
  HDC dc_ = nullptr;
  bool owned_ = false;
};

// FONT10 of the current scheme, made again only when the scheme's entry changes: the titles
// and labels are redrawn on every cross-hair move. UI thread only.
HFONT TitleFont() {
  static FontRecord made{};
  static HFONT font = nullptr;
  const FontRecord& now = FontTable[kTitleLineFont];
  if (font == nullptr || std::memcmp(&made, &now, sizeof made) != 0) {
    if (font != nullptr) DeleteObject(font);
    font = MakeSchemeFont(kTitleLineFont);
    std::memcpy(&made, &now, sizeof made);
  }
  return font;
}

// FONT10, transparent text, restored with the text colour when the drawing ends.
class TextState {
 public:
  explicit TextState(HDC dc) : dc_(dc), font_(TitleFont()) {
    oldFont_ = SelectObject(dc_, font_);
    oldMode_ = SetBkMode(dc_, TRANSPARENT);
    oldColour_ = GetTextColor(dc_);
    oldAlign_ = SetTextAlign(dc_, TA_LEFT | TA_TOP);
  }
  ~TextState() {
    SetTextAlign(dc_, oldAlign_);
    SetTextColor(dc_, oldColour_);
    SetBkMode(dc_, oldMode_);
    SelectObject(dc_, oldFont_);
  }
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

  SIZE Measure(const std::string& text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ oldFont_ = nullptr;
  int oldMode_ = 0;
  COLORREF oldColour_ = 0;
  UINT oldAlign_ = 0;
};

// One title band and its moving left edge.
class TitleBand {
 public:
  TitleBand(HDC dc, const TextState& text, const RECT& band) : left(band.left), dc_(dc), text_(text), band_(band) {}

  bool Room() const { return !full_ && left < band_.right; }
  int Top() const { return band_.top; }

  // Measures the text and draws it from the left edge while it fits whole in the band (its
  // trailing spaces, the gap to the next field, may pass the end). A field that does not fit is
  // not drawn, nor is any after it: a name or a number cut in the middle would read as another.
  // The edge does not move; the size is the drawn text's, zero for one left out.
  SIZE Draw(const std::string& text, COLORREF colour) {
    if (!Room() || text.empty()) return SIZE{0, 0};
    const SIZE size = text_.Measure(text);
    std::size_t inked = text.size();
    while (inked > 0 && text[inked - 1] == ' ') --inked;
    const SIZE ink = inked == text.size() ? size : text_.Measure(text.substr(0, inked));
    if (left + ink.cx > band_.right) {
      full_ = true;
      return SIZE{0, 0};
    }
    // Left and top aligned from the edge, clipped to the rest of the band (the trailing spaces).
    const RECT clip{left, band_.top, band_.right, band_.bottom};
    SetTextColor(dc_, colour);
    ExtTextOutA(dc_, left, band_.top, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    return size;
  }

  int left;

 private:
  bool full_ = false;
  HDC dc_;
  const TextState& text_;
  RECT band_;
};

void SetHotSpot(std::int32_t (&rect)[4], int left, int top, int right, int bottom) {
  rect[0] = left;
  rect[1] = top;
  rect[2] = right;
  rect[3] = bottom;
}

void FillWith(HDC dc, const RECT& rect, COLORREF colour) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ---- Geometry shared by the read-outs --------------------------------------------------------

namespace {

struct TitleAxisBand {
  int left = 0;    // BL: the band's width when it is shown at the left
  int right = 0;   // BR: the band's width when it is shown at the right
};

TitleAxisBand BandOf(const TTechFormView& view) {
  TitleAxisBand band;
  if ((view.attr.propertyFlags & kPropertyPriceAxisHidden) != 0) return band;
  if ((view.attr.propertyFlags & kPropertyPriceAxisRight) != 0)
    band.right = view.axisBandWidth;
  else
    band.left = view.axisBandWidth;
  return band;
}

// Where the cross-hair and the mouse count as inside the chart: lower bounds inclusive.
bool InPlotArea(const TTechFormView& view, POINT p) {
  const TitleAxisBand band = BandOf(view);
  const RECT& chart = view.chartRect;
  return p.x >= chart.left + band.left && p.x < chart.right - band.right && p.y >= chart.top + kTitleStripHeight &&
         p.y < chart.bottom - kTimeStripHeight;
}

RECT TitleBandOf(const TTechFormView& view, int pane) {
  const TitleAxisBand band = BandOf(view);
  const RECT& r = view.paneRects[pane];
  // A pane shorter than its title height keeps its band inside itself.
  return RECT{r.left + band.left + kBandInsetLeft, r.top + kBandTop, r.right - band.right - kBandInsetRight,
              std::min<LONG>(r.top + kPaneTitleHeight, r.bottom)};
}

}  // namespace

// ---- Pane titles -----------------------------------------------------------------------------

void TTechFormView::DrawPaneTitles(HDC dc, bool refresh) {
  if (dc == nullptr && HasBackBuffer()) {
    // The picture keeps the titles the window shows: the next presentation copies them from it,
    // and must not bring back those of another bar.
    EDibBitmapDc buffer(*backBuffer);
    if (buffer.dc() != nullptr) {
      DrawPaneTitles(buffer.dc(), false);
      ++liveRepaintCount;
    }
  }
  TargetDc target(*this, dc);
  HDC out = target.dc();
  if (out == nullptr) return;
  if (refresh) {
    DrawCrosshairLabels(true, nullptr);
    if (crossShown) DrawCrosshairLines(out);
  }
  {
    TextState text(out);
    const COLORREF titleColour = ThemeColour(kSlotTitleText);

    // The column read: the cross-hair's, else the newest; none with an empty axis.
    const int axisLength = static_cast<int>(timeAxis.size());
    int column = crossColumn;
    if (column < 0 || column >= axisLength) column = axisLength - 1;
    const PackedTime columnTime = column >= 0 ? timeAxis[static_cast<std::size_t>(column)] : 0;
    const int bar = column >= 0 && bars != nullptr ? FindBarByTime(bars, static_cast<int>(barCount), columnTime) : -1;

    CZvIndex* main = panes[0];
    if (InArbitrage() && main != nullptr) {
      const RECT bandRect = TitleBandOf(*this, 0);
      FillWith(out, bandRect, ThemeColour(kSlotBackground));
      TitleBand band(out, text, bandRect);
      const COverlappedStock& partner = *overlayList;
      for (RECT& spot : overlayTitleRects) spot = RECT{};
      RECT& hot = overlayTitleRects[0];

      const int item = partner.dataItem >= 0 && partner.dataItem <= 2 ? partner.dataItem : 3;
      const std::string title = FormatText("%s(%s) %s%s%s", Bounded(main->name, sizeof main->name).c_str(),
                                           kArbitrageItemNames[item], InstrumentName(attr.instrument).c_str(),
                                           partner.flag != kArbitrageRatio ? "-" : "/",
                                           InstrumentName(partner.instrument).c_str());
      SIZE size = band.Draw(title, titleColour);
      hot = RECT{band.left, band.Top(), band.left + size.cx, band.Top() + size.cy};
      band.left += size.cx + kGapAfterArbitrage;

      // The pair's values are those of the partner's bar at the column.
      int k = -1;
      if (column >= 0 && partner.series >= 0) {
        ChartBar* records = nullptr;
        int count = 0;
        if (CDataAgent::GetRecords(partner.series, &records, &count) != 0 && records != nullptr && count > 0)
          k = FindBarByTime(records, count, columnTime);
      }
      const CZvIndexVariable* first = main->GetVariable(0);
      const double v = ValueAt(first, k, main->calculatedBarCount);
      const int cap = partner.flag == kArbitrageRatio
                          ? kMaxArbitrageDecimals
                          : std::max(InstrumentDecimals(attr.instrument), InstrumentDecimals(partner.instrument));
      const int decimals = std::min(ShownDecimals(v, kMaxArbitrageDecimals), cap);
      size = band.Draw(FormatText("%.*f", decimals, PrintableNumber(v, decimals)), first != nullptr ? ValueColour(*first) : titleColour);
      hot.right = band.left + size.cx;
      band.left += size.cx + kGapAfterArbitrage;

      if (partner.flag == kArbitrageBoth) {
        size = band.Draw(FormatText("%s/%s", InstrumentName(attr.instrument).c_str(), InstrumentName(partner.instrument).c_str()),
                         titleColour);
        hot.right = band.left + size.cx;
        band.left += size.cx + kGapAfterArbitrage;
        // The ratio line is stored on the difference's scale; shown as the ratio again.
        const CZvIndexVariable* second = main->GetVariable(1);
        const double stored = ValueAt(second, k, main->calculatedBarCount);
        const double dmin = arbitrageRange[0], dmax = arbitrageRange[1];
        const double rmin = arbitrageRange[2], rmax = arbitrageRange[3];
        const double ratio = dmax != dmin ? rmin + (stored - dmin) / (dmax - dmin) * (rmax - rmin) : rmin;
        size = band.Draw(FormatText("%.*f", ShownDecimals(ratio, kMaxArbitrageDecimals),
                                    PrintableNumber(ratio, ShownDecimals(ratio, kMaxArbitrageDecimals))),
                         second != nullptr ? ValueColour(*second) : titleColour);
        hot.right = band.left + size.cx;
      }
    } else if (overlayList != nullptr && main != nullptr) {
      const RECT bandRect = TitleBandOf(*this, 0);
      FillWith(out, bandRect, ThemeColour(kSlotBackground));
      TitleBand band(out, text, bandRect);
      SIZE size = band.Draw(TitleWithParams(*main) + "  叠加 ", titleColour);
      band.left += size.cx;
      int position = 0;
      for (COverlappedStock* record = overlayList; record != nullptr; record = record->next, ++position) {
        const CZvIndexVariable* first = FirstDrawnLine(record->indicator);
        size = band.Draw(InstrumentName(record->instrument), first != nullptr ? LineColour(*first) : titleColour);
        if (position < kMaxOverlays)
          overlayTitleRects[position] = RECT{band.left, band.Top(), band.left + size.cx, band.Top() + size.cy};
        band.left += size.cx + kGapAfterOverlay;
      }
      for (; position < kMaxOverlays; ++position) overlayTitleRects[position] = RECT{};
    }

    for (int p = overlayList != nullptr ? 1 : 0; p < paneCount; ++p) {
      const RECT bandRect = TitleBandOf(*this, p);
      FillWith(out, bandRect, ThemeColour(kSlotBackground));
      TitleBand band(out, text, bandRect);
      for (CZvIndex* index = panes[p]; index != nullptr; index = index->next) {
        // The shipped indicators over the main pane's price scale show at least the
        // instrument's decimals: a fund priced to 0.001 keeps its third decimal in its moving
        // averages. A user's formula shows the decimals its PRECIS asks for.
        const bool shippedPrices =
            p == 0 && (index->flags & kIndexSystem) != 0 && (index->flags & kIndexRelativeOverlay) == 0;
        const int leastDecimals = shippedPrices ? InstrumentDecimals(attr.instrument) : 0;
        if (!band.Room() || index->name[0] == 0) {
          SetHotSpot(index->titleRect, 0, 0, 0, 0);
          band.left += kGapAfterIndicator;
          continue;
        }
        if (HasParamNamedLine(*index)) {
          SetHotSpot(index->titleRect, band.left, band.Top(), band.left, band.Top());
        } else {
          const SIZE size = band.Draw(TitleWithParams(*index), titleColour);
          SetHotSpot(index->titleRect, band.left, band.Top(), band.left + size.cx, band.Top() + size.cy);
          band.left += size.cx + kGapAfterName;
        }
        for (const CZvIndexVariable* line = index->variables; line != nullptr && band.Room(); line = line->next) {
          if ((line->flags & kVariableDrawn) == 0 || !IsValueStyle(line->style)) continue;
          // A line in the background colour is hidden on purpose: it shows no value either.
          if ((line->flags & kVariableSysColour) != 0 && line->colour == static_cast<std::uint32_t>(kSlotBackground))
            continue;
          const double v = ValueAt(line, bar, index->calculatedBarCount);
          const int decimals = std::max(std::clamp(line->decimals, 0, kMaxShownDecimals), leastDecimals);
          std::string shown;
          if (line->name[0] != 0) {
            std::string prefix;
            const int param = ParamOfLineName(*index, line->name, &prefix);
            const std::string label =
                param >= 0 ? prefix + FormatText("%.0f", index->params[param].value + 0.1) : Bounded(line->name, sizeof line->name);
            shown = FormatText("%s:%.*f ", label.c_str(), decimals, PrintableNumber(v, decimals));
          } else {
            shown = FormatText("%.*f ", decimals, PrintableNumber(v, decimals));
          }
          const SIZE size = band.Draw(shown, ValueColour(*line));
          band.left += size.cx;
          index->titleRect[2] = band.left;
          index->titleRect[3] = std::max<std::int32_t>(index->titleRect[3], band.Top() + size.cy);
        }
        band.left += kGapAfterIndicator;
      }
    }
  }
  if (refresh) {
    DrawCrosshairLabels(false, nullptr);
    if (crossShown) DrawCrosshairLines(out);
  }
}

// ---- Cross-hair ------------------------------------------------------------------------------

void TTechFormView::DrawCrosshairLines(HDC dc) {
  if (!crossShown || !InPlotArea(*this, crosshair)) return;
  TargetDc target(*this, dc);
  HDC out = target.dc();
  if (out == nullptr) return;
  const TitleAxisBand band = BandOf(*this);
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(ThemeColour(kSlotCrosshair)));
  HGDIOBJ oldPen = SelectObject(out, pen);
  const int oldMode = SetROP2(out, R2_XORPEN);
  MoveToEx(out, chartRect.left + band.left, crosshair.y, nullptr);
  LineTo(out, chartRect.right - band.right, crosshair.y);
  MoveToEx(out, crosshair.x, chartRect.top + kTitleStripHeight, nullptr);
  LineTo(out, crosshair.x, chartRect.bottom - kTimeStripHeight);
  SetROP2(out, oldMode);
  SelectObject(out, oldPen);
  DeleteObject(pen);
}

// ---- The restore's backdrop -------------------------------------------------------------------

struct TTechFormView::LabelBackdrop {
  LabelBackdrop() = default;
  ~LabelBackdrop() { Free(); }
  LabelBackdrop(const LabelBackdrop&) = delete;
  LabelBackdrop& operator=(const LabelBackdrop&) = delete;

  void Free() {
    if (dc != nullptr) SelectObject(dc, oldBitmap);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    dc = nullptr;
    bitmap = nullptr;
    oldBitmap = nullptr;
    valid = false;
  }

  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  bool valid = false;
  // What the picture was made from.
  const EDibBitmap* buffer = nullptr;
  int width = 0;
  int height = 0;
  int paintCount = -1;
  int liveRepaintCount = -1;
  std::uint64_t lines = 0;
};

namespace {

// FNV-1a over what a figure's drawing depends on besides the chart's bars (a change of those
// comes with a repaint of the buffer).
class Signature {
 public:
  template <typename T>
  void Add(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001B3ull;
  }
  void AddText(const char* text, std::size_t size) {
    const std::size_t length = strnlen(text, size);
    Add(length);
    for (std::size_t i = 0; i < length; ++i) Add(text[i]);
  }
  void AddPoint(const LinePoint& p) {
    Add(p.x);
    Add(p.y);
    Add(p.time);
    Add(p.price);
    Add(p.state);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

std::uint64_t LinesSignature(const ChartLineHost& host) {
  Signature s;
  s.Add(host.lineCount);
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    const TLine* line = host.lines[i];
    s.Add(line);
    if (line == nullptr) continue;
    s.Add(line->kind);
    s.Add(line->state);
    s.Add(line->dragMode);
    s.Add(line->color);
    s.Add(line->fontHeight);
    s.Add(line->fontStyle);
    s.AddText(line->fontFace, sizeof line->fontFace);
    s.AddText(line->text, sizeof line->text);
    s.Add(line->textSize.cx);
    s.Add(line->textSize.cy);
    s.Add(line->anchorCount);
    for (int k = 0; k < line->anchorCount && line->anchors != nullptr; ++k) s.AddPoint(line->anchors[k]);
    s.Add(line->derivedCount);
    for (int k = 0; k < line->derivedCount && line->derived != nullptr; ++k) s.AddPoint(line->derived[k]);
    const CLineContext& c = line->context;
    s.Add(c.pane);
    s.Add(c.instrument.market);
    s.Add(c.instrument.index);
    s.Add(c.times);
    s.Add(c.timeCount);
    s.Add(c.bars);
    s.Add(c.barCount);
    s.Add(c.first);
    s.Add(c.visible);
    s.Add(c.left);
    s.Add(c.top);
    s.Add(c.right);
    s.Add(c.bottom);
    s.Add(c.minPrice);
    s.Add(c.maxPrice);
    s.Add(c.barWidth);
    s.Add(c.barGap);
  }
  return s.Value();
}

// Every drawn line as the presentation draws it, with no handles.
void DrawLinesOnto(ChartLineHost& host, HDC dc) {
  for (int i = 0; i < host.lineCount && i < kMaxDrawnLines; ++i) {
    TLine* line = host.lines[i];
    if (line == nullptr) continue;
    if (line->state == kLinePlaced)
      line->RecalcAndDraw(dc, false);
    else
      line->Draw(dc, false);
  }
}

}  // namespace

void TTechFormView::DrawCrosshairLabels(bool erase, HDC dc) {
  if (erase) {
    const RECT value = valueLabelRect;
    const RECT time = timeLabelRect;
    valueLabelRect = RECT{};
    timeLabelRect = RECT{};
    if (!HasArea(value) && !HasArea(time)) return;
    // Without a picture to restore from there is nothing to put back.
    if (backBuffer == nullptr || !backBuffer->Exists()) return;
    TargetDc target(*this, dc);
    HDC out = target.dc();
    if (out == nullptr) return;

    // Figures draw only inside their own pane: when none has its pane under the value label,
    // the buffer alone is what was there.
    bool linesUnder = false;
    for (int i = 0; i < lineHost.lineCount && i < kMaxDrawnLines && HasArea(value); ++i) {
      const TLine* line = lineHost.lines[i];
      if (line == nullptr) continue;
      const CLineContext& c = line->context;
      linesUnder = linesUnder || Intersects(RECT{c.left, c.top, c.right, c.bottom}, value);
    }
    HDC backdrop = nullptr;
    if (linesUnder) {
      if (!labelBackdrop) labelBackdrop = std::make_shared<LabelBackdrop>();
      LabelBackdrop& b = *labelBackdrop;
      const bool current = b.valid && b.buffer == backBuffer && b.width == backBuffer->width &&
                           b.height == backBuffer->height && b.paintCount == paintCount &&
                           b.liveRepaintCount == liveRepaintCount && b.lines == LinesSignature(lineHost);
      if (!current) {
        if (b.dc == nullptr || b.width != backBuffer->width || b.height != backBuffer->height) {
          b.Free();
          b.dc = CreateCompatibleDC(out);
          b.bitmap = b.dc != nullptr ? CreateCompatibleBitmap(out, backBuffer->width, backBuffer->height) : nullptr;
          if (b.bitmap != nullptr) b.oldBitmap = SelectObject(b.dc, b.bitmap);
        }
        if (b.bitmap != nullptr) {
          {
            EDibBitmapDc buffer(*backBuffer, out);
            if (buffer.dc() != nullptr)
              BitBlt(b.dc, 0, 0, backBuffer->width, backBuffer->height, buffer.dc(), 0, 0, SRCCOPY);
          }
          DrawLinesOnto(lineHost, b.dc);
          b.valid = true;
          b.buffer = backBuffer;
          b.width = backBuffer->width;
          b.height = backBuffer->height;
          b.paintCount = paintCount;
          b.liveRepaintCount = liveRepaintCount;
          // Taken after the drawing, which recomputes the figures' pixels.
          b.lines = LinesSignature(lineHost);
        } else {
          b.Free();
        }
      }
      backdrop = b.valid ? b.dc : nullptr;
    }

    {
      EDibBitmapDc buffer(*backBuffer, out);
      if (buffer.dc() != nullptr) {
        if (HasArea(value))
          BitBlt(out, value.left, value.top, value.right - value.left, value.bottom - value.top,
                 backdrop != nullptr ? backdrop : buffer.dc(), value.left, value.top, SRCCOPY);
        // The time strip lies below every pane: no figure reaches it.
        if (HasArea(time))
          BitBlt(out, time.left, time.top, time.right - time.left, time.bottom - time.top, buffer.dc(), time.left,
                 time.top, SRCCOPY);
      }
    }
    return;
  }

  if (!InPlotArea(*this, crosshair)) return;
  TargetDc target(*this, dc);
  HDC out = target.dc();
  if (out == nullptr) return;
  TextState text(out);

  const COLORREF background = ThemeColour(kSlotBackground);
  const double luma = 0.299 * (background & 0xFF) + 0.587 * ((background >> 8) & 0xFF) + 0.114 * ((background >> 16) & 0xFF);
  const bool dark = luma <= kDarkLuma;
  const COLORREF fill = dark ? kLabelBlue : kLabelWhite;
  const COLORREF ink = dark ? kLabelWhite : kLabelBlue;
  const TitleAxisBand band = BandOf(*this);
  HBRUSH fillBrush = CreateSolidBrush(fill);
  HBRUSH frameBrush = CreateSolidBrush(ink);
  SetTextColor(out, ink);
  const auto drawLabel = [&](RECT& stored, const RECT& box, const std::string& shown) {
    stored = box;
    FillRect(out, &box, fillBrush);
    FrameRect(out, &box, frameBrush);
    TextOutA(out, box.left + kLabelTextInset, box.top + kLabelTextInset, shown.c_str(), static_cast<int>(shown.size()));
  };

  // The value under the cross-hair in the pane whose plot rows hold it.
  const int y = crosshair.y;
  for (int p = 0; p < paneCount; ++p) {
    const RECT& pane = paneRects[p];
    if (!(pane.top + kPaneTitleHeight <= y && y < pane.bottom)) continue;
    const double span = pane.bottom - pane.top - kPaneTitleHeight;
    const bool reversed = N37 != nullptr && N37->Checked() && (p == 0 || KLineChartSettings().reverseSub);
    const double offset = reversed ? y - pane.top - kPaneTitleHeight : pane.bottom - y;
    double v = paneMin[p] + offset / span * (paneMax[p] - paneMin[p]);
    if (p == 0) {
      // On the row of the close under it (where keys and the cell's arrows put it) the label
      // reads that close itself, not the height's nearby value.
      const int column = KeyColumnAt(crosshair.x);
      double onRow = 0;
      const POINT key = IsValidColumn(column) ? KeyCrosshairPoint(column, &onRow) : POINT{-1, -1};
      if (IsValidColumn(column) && !std::isnan(onRow) && key.x == crosshair.x && key.y == y) v = onRow;
    }
    const std::string shown =
        FormatText("%.*f", InstrumentDecimals(attr.instrument), PrintableNumber(v, InstrumentDecimals(attr.instrument)));
    const SIZE size = text.Measure(shown);
    int left = pane.right - band.right - size.cx - kTitleLabelPadding;
    if (crosshair.x >= left) left = pane.left + band.left;
    drawLabel(valueLabelRect, RECT{left, y - size.cy - kTitleLabelPadding, left + size.cx + kTitleLabelPadding, y}, shown);
    break;
  }

  // The date of the column under the cross-hair, or under the mouse while no column is held.
  const int axisLength = static_cast<int>(timeAxis.size());
  int column = crossColumn;
  if (column == -1 && axisLength > 0) {
    if (InPlotArea(*this, hoverPoint)) {
      const ZoomStep& step = ZoomOf(zoomLevel);
      const double pitch = step.width + step.gap;
      const double x = hoverPoint.x - chartRect.left - band.left;
      column = pitch > 0 ? static_cast<int>(FirstVisibleBar()) + static_cast<int>(std::trunc(x / pitch)) : -1;
    }
  }
  if (column >= 0 && column < axisLength) {
    PackedTime t = timeAxis[static_cast<std::size_t>(column)];
    std::string shown;
    if (IsIntradayPeriod(attr.cycle)) {
      ShiftTimeToZone(attr.instrument.market, attr.instrument.category, &t);
      shown = FormatText("%02u-%02u %02u:%02u", PackedMonth(t), PackedDay(t), PackedHour(t), PackedMinute(t));
    } else {
      shown = FormatText("%u-%02u-%02u(%s)", PackedYear(t), PackedMonth(t), PackedDay(t), kWeekdayNames[GetWeekday(t)]);
    }
    const SIZE size = text.Measure(shown);
    int left = crosshair.x;
    const int rightEnd = chartRect.right - band.right;
    if (left + size.cx + kTitleLabelPadding > rightEnd) left = rightEnd - size.cx - kTitleLabelPadding;
    const int top = chartRect.bottom - kTimeStripHeight;
    drawLabel(timeLabelRect, RECT{left, top, left + size.cx + kTitleLabelPadding, top + size.cy + kTitleLabelPadding}, shown);
  }
  DeleteObject(fillBrush);
  DeleteObject(frameBrush);
}

// ---- Data window -----------------------------------------------------------------------------

void TTechFormView::BuildDataWindow() {
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetVisible(false);
  Panel2->SetParent(this);
  Panel2->SetBounds(1, kTitleStripHeight + 1, kDataWindowWidth, kDataWindowRowPitch * 20);
  // Each caption over its value, in label order; the last row (share capital) stays below the
  // panel's edge.
  TLabel** captions[10] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10};
  TLabel** values[10] = {&Label11, &Label12, &Label13, &Label14, &Label15,
                         &Label16, &Label17, &Label18, &Label19, &Label20};
  const char* captionTexts[10] = {"时间", "涨跌", "幅度", "收盘", "开盘", "最高", "最低", "成交量", kAmountCaption, "总股本"};
  int y = kDataWindowTop;
  for (int i = 0; i < 10; ++i) {
    for (int half = 0; half < 2; ++half) {
      auto* label = new TLabel(Panel2);
      label->SetName(FormatText("Label%d", i + 1 + half * 10));
      label->SetParent(Panel2);
      label->SetTransparent(true);
      label->SetAutoSize(false);
      label->SetBounds(kDataWindowInset, y, kDataWindowWidth - kDataWindowInset * 2, kDataWindowRowPitch);
      label->SetCaption(half == 0 ? captionTexts[i] : "");
      *(half == 0 ? captions[i] : values[i]) = label;
      y += kDataWindowRowPitch;
    }
  }
  Panel2->SetHeight(Label10->Top() + 1);
  ApplyDataWindowColors();
}

int TTechFormView::DataWindowLeft() const {
  const int width = Panel2 != nullptr ? Panel2->Width() : kDataWindowWidth;
  if ((attr.propertyFlags & kPropertyPriceAxisRight) == 0) return chartRect.left + 1;
  // At the right the window ends at the band's right end, the chart's.
  return chartRect.right - width;
}

namespace {

// The widest of the texts in a label's font (0 without a label or a device context).
int WidestIn(TLabel* label, const std::vector<std::string>& texts) {
  if (label == nullptr) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return 0;
  const HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
  int widest = 0;
  for (const std::string& text : texts) {
    SIZE size{0, 0};
    if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return widest;
}

}  // namespace

int TTechFormView::DataWindowWidthNeeded() {
  TLabel* captions[10] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10};
  std::vector<std::string> captionTexts = {kAmountCaption, kOpenInterestCaption};
  for (TLabel* label : captions)
    if (label != nullptr) captionTexts.push_back(label->Caption());
  int widest = WidestIn(Label1, captionTexts);

  // The values' widest texts: each figure at its largest over the bars and today's quote (a
  // figure's text grows with its digits).
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  const double divisor = PriceDivisorOf(record);
  const int decimals = record != nullptr ? std::min<int>(record->decimals, kMaxShownDecimals) : 0;
  const bool futures = IsFuturesKind(MarketKind());
  double price = 0, change = 0, range = 0, volume = 0;
  double amounts[4] = {};   // the largest amount below 1e4, 1e8, 1e12 and from 1e12 on
  auto takeAmount = [&amounts](double amount) {
    const double a = std::fabs(amount);
    const int band = a >= 1e12 ? 3 : a >= 1e8 ? 2 : a >= 1e4 ? 1 : 0;
    amounts[band] = std::max(amounts[band], a);
  };
  auto takeChange = [&](double now, double reference) {
    change = std::max(change, std::fabs(now - reference));
    if (reference != 0) range = std::max(range, std::fabs((now - reference) * 100 / reference));
  };
  for (std::uint32_t k = 0; bars != nullptr && k < barCount; ++k) {
    const ChartBar& bar = bars[k];
    price = std::max({price, static_cast<double>(bar.open), static_cast<double>(bar.high),
                      static_cast<double>(bar.low), static_cast<double>(bar.close)});
    volume = std::max(volume, std::fabs(static_cast<double>(bar.volume)));
    takeAmount(bar.amount);
    if (k > 0) takeChange(bar.close, bars[k - 1].close);
  }
  const TMarketData* table = GetMarketTable(attr.instrument.market);
  if (table != nullptr && table->quotes != nullptr && attr.instrument.index < table->count) {
    const QuoteRecord& quote = table->quotes[attr.instrument.index];
    price = std::max(price, static_cast<double>(quote.last));
    if (quote.last != 0 && zuvo::core::KnownPreviousClose(quote.prevClose)) takeChange(quote.last, quote.prevClose);
  }
  // The time takes eight or ten digits whatever the bar; the newest bar's stands for all.
  std::string timeText = "00000000";
  if (bars != nullptr && barCount > 0) {
    PackedTime t = bars[barCount - 1].time;
    if (attr.cycle < kDailyPeriod || attr.cycle > kAnyDaysPeriod) {
      ShiftTimeToZone(attr.instrument.market, attr.instrument.category, &t);
      timeText = FormatText("%02d%02d%02d%02d", PackedMonth(t), PackedDay(t), PackedHour(t), PackedMinute(t));
    } else {
      timeText = FormatText("%04d%02d%02d", PackedYear(t), PackedMonth(t), PackedDay(t));
    }
  }
  std::vector<std::string> values = {
      kTitleNoValue, timeText,
      FormatText("%+.*f", decimals, change / divisor), FormatText("%+.*f", decimals, -change / divisor),
      FormatText("%+.2f%%", range), FormatText("%+.2f%%", -range),
      FormatText("%.*f", decimals, price / divisor), FormatText("%.0f", volume)};
  for (double amount : amounts) values.push_back(futures ? FormatText("%.0f", amount) : DataWindowAmount(amount));
  widest = std::max(widest, WidestIn(Label11, values));
  // Each label sits 2 pixels inside the window on either side.
  return std::max(kDataWindowWidth, widest + kDataWindowInset * 2);
}

bool TTechFormView::FitAxisBand() {
  // At the left the data window sits in the band under the title strip: the band takes the
  // width the window needs for this chart's figures, so that the window covers neither the main
  // pane's title nor the first bars. At the right (the window grows into the plot from the
  // chart's edge) and hidden the band keeps its built width.
  // A shown window keeps its width meanwhile (it may have grown for a figure set since).
  const bool left = (attr.propertyFlags & (kPropertyPriceAxisRight | kPropertyPriceAxisHidden)) == 0;
  const bool shown = Panel2 != nullptr && Panel2->Visible();
  const int band = (left ? std::max(DataWindowWidthNeeded(), shown ? Panel2->Width() : 0) : kDataWindowWidth) + 1;
  if (band == axisBandWidth) return false;
  axisBandWidth = band;
  lineHost.axisWidth = band;
  if (Panel2 != nullptr) {
    if (left) SizeDataWindow(band - 1);
    Panel2->SetLeft(DataWindowLeft());
  }
  return true;
}

void TTechFormView::SizeDataWindow(int width) {
  if (Panel2 == nullptr || width == Panel2->Width()) return;
  Panel2->SetWidth(width);
  TLabel* labels[20] = {Label1,  Label2,  Label3,  Label4,  Label5,  Label6,  Label7,  Label8,  Label9,  Label10,
                        Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20};
  for (TLabel* label : labels)
    if (label != nullptr) label->SetWidth(width - kDataWindowInset * 2);
}

void TTechFormView::FitDataWindow() {
  if (Panel2 == nullptr) return;
  TLabel* labels[20] = {Label1,  Label2,  Label3,  Label4,  Label5,  Label6,  Label7,  Label8,  Label9,  Label10,
                        Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20};
  int widest = 0;
  for (TLabel* label : labels) widest = std::max(widest, CaptionWidth(label));
  // Each label sits 2 pixels inside the window on either side.
  int width = std::max(kDataWindowWidth, widest + kDataWindowInset * 2);
  const bool left = (attr.propertyFlags & (kPropertyPriceAxisRight | kPropertyPriceAxisHidden)) == 0;
  if (left) {
    // At the left the window fills its band; a text the band was not sized for (the chart's
    // figures changed since) widens the band with the window, keeping the cross-hair's column.
    width = std::max(width, axisBandWidth - 1);
    if (width + 1 > axisBandWidth) {
      const int column = crossColumn;
      axisBandWidth = width + 1;
      lineHost.axisWidth = axisBandWidth;
      KeepCrosshairColumn(column);
      SizeDataWindow(width);
      Panel2->SetLeft(DataWindowLeft());
      PaintChart();
      PresentChart();
      return;
    }
  }
  SizeDataWindow(width);
  Panel2->SetLeft(DataWindowLeft());
}

void TTechFormView::ApplyDataWindowColors() {
  if (Panel2 == nullptr) return;
  Panel2->SetColor(static_cast<TColor>(ThemeColour(kSlotBackground)));
  Panel2->Font()->SetColor(static_cast<TColor>(ThemeColour(kSlotCaption)));
  const TColor valueColour = static_cast<TColor>(ThemeColour(kSlotBackground) ^ 0xFFFFFF);
  for (TLabel* label : {Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20})
    if (label != nullptr) label->Font()->SetColor(valueColour);
}

namespace {

void SetValueLabel(TLabel* label, const std::string& text, COLORREF colour) {
  if (label == nullptr) return;
  label->SetCaption(text);
  label->Font()->SetColor(static_cast<TColor>(colour));
}

COLORREF SignColour(double change) { return ThemeColour(change > 0 ? kSlotUp : change < 0 ? kSlotDown : kSlotLevel); }
// A price against the previous close (level while none is known).
COLORREF PriceColour(std::uint32_t value, std::uint32_t reference) { return ThemeColour(CloseColorIndex(value, reference)); }

}  // namespace

void TTechFormView::UpdateDataWindow() {
  if (Panel2 == nullptr || !Panel2->Visible()) return;
  Panel2->Font()->SetColor(static_cast<TColor>(ThemeColour(kSlotCaption)));
  const bool futures = IsFuturesKind(MarketKind());
  if (Label9 != nullptr) Label9->SetCaption(futures ? kOpenInterestCaption : kAmountCaption);
  if (Label10 != nullptr) Panel2->SetHeight(Label10->Top() + 1);

  TLabel* values[10] = {Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18, Label19, Label20};
  const int axisLength = static_cast<int>(timeAxis.size());
  int k = -1;
  if (crossColumn >= 0 && crossColumn < axisLength && bars != nullptr)
    k = FindBarByTime(bars, static_cast<int>(barCount), timeAxis[static_cast<std::size_t>(crossColumn)]);
  if (k < 0 || static_cast<std::uint32_t>(k) >= barCount) {
    for (TLabel* label : values)
      if (label != nullptr) label->SetCaption(kTitleNoValue);
    FitDataWindow();
    return;
  }

  const ChartBar& bar = bars[k];
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  const double divisor = PriceDivisorOf(record);
  const int decimals = record != nullptr ? std::min<int>(record->decimals, kMaxShownDecimals) : 0;

  // Differences of unsigned prices are taken in signed 64 bits, so a fall stays negative.
  std::int64_t reference = k > 0 ? bars[k - 1].close : 0;
  std::int64_t price = bar.close;
  bool compare = k > 0;
  if (attr.cycle == kDailyPeriod) {
    const TMarketData* table = GetMarketTable(attr.instrument.market);
    const QuoteRecord* quote = table != nullptr && table->quotes != nullptr && attr.instrument.index < table->count
                                   ? &table->quotes[attr.instrument.index]
                                   : nullptr;
    // Today's bar is measured against the quote: yesterday's close and the last trade (the
    // bar's close until the first trade). While the quote knows no close yet, the bar before
    // stays the reference.
    if (quote != nullptr && CompareDate(bar.time, table->now) == 0 &&
        zuvo::core::KnownPreviousClose(quote->prevClose)) {
      reference = quote->prevClose;
      if (quote->last != 0) price = quote->last;
      compare = true;
    }
  }
  // A change needs a known previous close: none before the first bar (or a bar of no price).
  compare = compare && reference > 0;
  const double difference = compare ? static_cast<double>(price - reference) : 0.0;
  const double change = difference / divisor;
  const double range = compare && reference != 0 ? difference * 100 / static_cast<double>(reference) : 0.0;
  const std::uint32_t ref32 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(reference, 0, UINT32_MAX));

  PackedTime t = bar.time;
  std::string timeText;
  if (attr.cycle < kDailyPeriod || attr.cycle > kAnyDaysPeriod) {
    ShiftTimeToZone(attr.instrument.market, attr.instrument.category, &t);
    timeText = FormatText("%02d%02d%02d%02d", PackedMonth(t), PackedDay(t), PackedHour(t), PackedMinute(t));
  } else {
    timeText = FormatText("%04d%02d%02d", PackedYear(t), PackedMonth(t), PackedDay(t));
  }
  if (Label11 != nullptr) Label11->SetCaption(timeText);
  SetValueLabel(Label12, compare ? FormatText("%+.*f", decimals, PrintableNumber(change, decimals)) : kTitleNoValue,
                SignColour(difference));
  SetValueLabel(Label13, compare ? FormatText("%+.2f%%", PrintableNumber(range, 2)) : kTitleNoValue,
                SignColour(difference));
  SetValueLabel(Label14, FormatText("%.*f", decimals, PrintableNumber(bar.close / divisor, decimals)), PriceColour(bar.close, ref32));
  SetValueLabel(Label15, FormatText("%.*f", decimals, PrintableNumber(bar.open / divisor, decimals)), PriceColour(bar.open, ref32));
  SetValueLabel(Label16, FormatText("%.*f", decimals, PrintableNumber(bar.high / divisor, decimals)), PriceColour(bar.high, ref32));
  SetValueLabel(Label17, FormatText("%.*f", decimals, PrintableNumber(bar.low / divisor, decimals)), PriceColour(bar.low, ref32));
  SetValueLabel(Label18, FormatText("%.0f", PrintableWhole(bar.volume)), ThemeColour(kSlotVolume));
  SetValueLabel(Label19, futures ? FormatText("%.0f", PrintableWhole(bar.amount)) : DataWindowAmount(bar.amount),
                ThemeColour(kSlotVolume));
  FitDataWindow();
}

}  // namespace zuvo::chart
