// The trend view's painting: the repaint entry, the minute trend and flash chart painters, the
// live strip of the last minute, and the pointer graphics (XOR crosshair, axis tags, splitter
// line) drawn over the off-screen bitmap.
//
// One painter serves the whole picture and the live strip: given a strip, it clips to it and
// skips every line, path segment and text that cannot reach it, so the strip holds exactly
// what a whole repaint would put there and a run of live quotes leaves the picture a full
// rebuild draws.
#include "trend/Dynform.h"

#include "core/CoreUtil.h"
#include "core/PriceChange.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"
#include "trend/TrendInstrument.h"
#include "trend/TrendMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace zuvo::trend {

namespace {

// Colour slots (ColorTable indexes; slot n is key COLOR(n + 1)).
constexpr int kSlotBackground = 0;   // COLOR01
constexpr int kSlotGrid = 11;        // COLOR12
constexpr int kSlotCaption = 12;     // COLOR13
constexpr int kSlotPointer = 15;     // COLOR16
constexpr int kSlotDown = 18;        // COLOR19
constexpr int kSlotLevel = 19;       // COLOR20
constexpr int kSlotUp = 20;          // COLOR21
constexpr int kSlotTagBack = 24;     // COLOR25
constexpr int kSlotTime = 29;        // COLOR30
constexpr int kSlotVolume = 32;      // COLOR33
constexpr int kSlotPrice = 43;       // COLOR44
constexpr int kSlotAverage = 44;     // COLOR45
constexpr int kSlotInterest = 50;    // COLOR51
constexpr int kSlotHistory = 60;     // COLOR61

// Font table entries.
constexpr int kAxisFont = 5;     // FONT06
constexpr int kTimeFont = 6;     // FONT07
constexpr int kTagFont = 9;      // FONT10
constexpr int kTitleFont = 15;   // FONT16

// Mode flags.
constexpr std::uint32_t kModeTradeList = 2;
constexpr std::uint32_t kModeDistribution = 4;
constexpr std::uint32_t kModeAny = 2 | 4 | 8 | 16;

constexpr std::uint32_t kPanelLeft = 1u << 2;

constexpr int kTagBitmapWidth = kTagWidth;
constexpr int kTagBitmapHeight = kTagHeight;
constexpr int kTimeTagRestoreWidth = 300;

// Where the title quote line starts: several days, one history day, today; the flash chart.
constexpr int kQuoteLineSeveralDays = 160;
constexpr int kQuoteLineHistoryDay = 195;
constexpr int kQuoteLineToday = 106;
constexpr int kQuoteLineFlash = 103;
constexpr int kQuoteLineTop = 3;


std::string Bounded(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// "%6.2f" for two decimals: the price label format of a day or of the flash chart.
std::string PriceFormat(std::uint32_t decimals) {
  return FormatText("%%6.%uf", std::min<std::uint32_t>(decimals, 9));
}

std::string FormatPrice(const std::string& format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format.c_str(), value);
  return text;
}

// What the painters read of the view besides the engines.
struct ViewFacts {
  RECT view{};
  int market = 0;
  int category = 0;
  int marketKind = -1;
  bool index = false;
  bool panelShown = false;
  bool panelLeft = false;
  // The quote's previous close is known: the price axis's percents are changes against it.
  bool knownClose = false;
  std::string name;
  std::string code;
  // The client x the title line's texts end before (left of the buttons over it).
  int titleLimit = 0;
};

// The drawing context of one paint: the bitmap's memory context, the pens made for it, the
// view's fonts, and the strip the paint is limited to (none: the whole picture).
class Painter {
 public:
  Painter(HDC dc, const RECT* strip, TrendPaintFonts& fonts) : dc_(dc), fonts_(fonts) {
    if (strip != nullptr) {
      strip_ = *strip;
      limited_ = true;
      IntersectClipRect(dc_, strip_.left, strip_.top, strip_.right, strip_.bottom);
    }
    oldPen_ = GetCurrentObject(dc_, OBJ_PEN);
    oldFont_ = GetCurrentObject(dc_, OBJ_FONT);
    oldText_ = GetTextColor(dc_);
    oldMode_ = SetBkMode(dc_, TRANSPARENT);
  }
  ~Painter() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldFont_);
    SetTextColor(dc_, oldText_);
    SetBkMode(dc_, oldMode_);
    if (limited_) SelectClipRgn(dc_, nullptr);
    for (Pen& pen : pens_)
      if (pen.pen != nullptr) DeleteObject(pen.pen);
  }
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  HDC dc() const { return dc_; }
  bool Limited() const { return limited_; }
  const RECT& Strip() const { return strip_; }

  // True when the pixels [left, right) x [top, bottom) may reach the strip.
  bool Crosses(long long left, long long top, long long right, long long bottom) const {
    if (!limited_) return true;
    return left < strip_.right && right > strip_.left && top < strip_.bottom && bottom > strip_.top;
  }

  // Whether a text ending at `right`, or one starting at `left`, may reach the strip: asked
  // before the text is formatted.
  bool MayReachLeftOf(int right) const { return !limited_ || right > strip_.left; }
  bool MayReachFrom(int left) const { return !limited_ || left < strip_.right; }

  // Solid pens by width and colour, a dotted geometric pen (1 pixel, flat ends) by colour.
  HPEN Solid(int width, COLORREF colour) { return PenOf(width, colour, false); }
  HPEN Dotted(COLORREF colour) { return PenOf(1, colour, true); }

  // A line from (x1, y1) to (x2, y2), the end left out, when it may reach the strip.
  void Line(int x1, int y1, int x2, int y2, HPEN pen, int width = 1) {
    const long long reach = width + 1;
    if (!Crosses(std::min<long long>(x1, x2) - reach, std::min<long long>(y1, y2) - reach,
                 std::max<long long>(x1, x2) + reach + 1, std::max<long long>(y1, y2) + reach + 1))
      return;
    Select(pen);
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
  }

  void Pixel(int x, int y, COLORREF colour) {
    if (Crosses(x, y, x + 1, y + 1)) SetPixel(dc_, x, y, colour);
  }

  void Fill(const RECT& area, COLORREF colour) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    if (!Crosses(area.left, area.top, area.right, area.bottom)) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc_, &area, brush);
    DeleteObject(brush);
  }

  // The height of the font's text, measured once per paint and font.
  int TextHeight(HFONT font) {
    for (const Measured& m : heights_)
      if (m.font == font) return m.height;
    SelectObject(dc_, font);
    TEXTMETRICA metrics{};
    const int height = GetTextMetricsA(dc_, &metrics) ? static_cast<int>(metrics.tmHeight) : 0;
    heights_[nextHeight_++ % kHeights] = Measured{font, height};
    return height;
  }

  SIZE Extent(HFONT font, const std::string& text) {
    SIZE size{0, 0};
    SelectObject(dc_, font);
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }

  // Text with its top-left at (x, y).
  void Text(int x, int y, const std::string& text, HFONT font, COLORREF colour) {
    if (text.empty() || font == nullptr) return;
    if (limited_) {
      if (x >= strip_.right || y >= strip_.bottom) return;
      if (y + TextHeight(font) <= strip_.top) return;
      if (x + Extent(font, text).cx <= strip_.left) return;
    }
    Draw(x, y, text, font, colour);
  }

  // Text ending `gap` pixels left of `right` (a label left of an axis).
  void TextLeftOf(int right, int gap, int y, const std::string& text, HFONT font, COLORREF colour) {
    if (text.empty() || font == nullptr) return;
    if (limited_ && (right - gap <= strip_.left || y >= strip_.bottom || y + TextHeight(font) <= strip_.top)) return;
    const int width = static_cast<int>(Extent(font, text).cx);
    Draw(right - width - gap, y, text, font, colour);
  }

  TrendPaintFonts& fonts() { return fonts_; }

 private:
  struct Pen {
    HPEN pen = nullptr;
    int width = 0;
    COLORREF colour = 0;
    bool dotted = false;
  };
  struct Measured {
    HFONT font = nullptr;
    int height = 0;
  };
  static constexpr int kPens = 12;
  static constexpr int kHeights = 4;

  HPEN PenOf(int width, COLORREF colour, bool dotted) {
    for (Pen& pen : pens_)
      if (pen.pen != nullptr && pen.width == width && pen.colour == colour && pen.dotted == dotted) return pen.pen;
    HPEN made = nullptr;
    if (dotted) {
      const LOGBRUSH brush{BS_SOLID, colour, 0};
      made = ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, 1, &brush, 0, nullptr);
    } else {
      made = CreatePen(PS_SOLID, width, colour);
    }
    for (Pen& pen : pens_) {
      if (pen.pen == nullptr) {
        pen = Pen{made, width, colour, dotted};
        return made;
      }
    }
    // Every slot taken (never with the painters' few colours): the pen lives until the paint
    // ends in the slot it replaces.
    SelectObject(dc_, oldPen_);
    DeleteObject(pens_[0].pen);
    pens_[0] = Pen{made, width, colour, dotted};
    return made;
  }

  void Select(HPEN pen) {
    if (pen != selectedPen_) {
      SelectObject(dc_, pen);
      selectedPen_ = pen;
    }
  }

  void Draw(int x, int y, const std::string& text, HFONT font, COLORREF colour) {
    SelectObject(dc_, font);
    SetTextColor(dc_, colour);
    TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
  }

  HDC dc_;
  TrendPaintFonts& fonts_;
  RECT strip_{};
  bool limited_ = false;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
  COLORREF oldText_ = 0;
  int oldMode_ = 0;
  HPEN selectedPen_ = nullptr;
  Pen pens_[kPens];
  Measured heights_[kHeights];
  int nextHeight_ = 0;
};

// The index range [first, end) of the points of an x-sorted path whose drawing may reach the
// columns [left, right): the segment into the first of them starts one point earlier.
void PathRange(const TrendPlotPoint* path, int count, const Painter& painter, int* first, int* end) {
  *first = 0;
  *end = count;
  if (!painter.Limited() || count <= 0) return;
  const RECT& strip = painter.Strip();
  const TrendPlotPoint* begin = path;
  const TrendPlotPoint* stop = path + count;
  // A horizontal last segment reaches one pixel beyond its point.
  const auto from = std::lower_bound(begin, stop, strip.left - 2,
                                     [](const TrendPlotPoint& p, int x) { return p.x < x; });
  const auto to = std::lower_bound(begin, stop, strip.right + 1,
                                   [](const TrendPlotPoint& p, int x) { return p.x < x; });
  *first = std::max(0, static_cast<int>(from - begin) - 1);
  *end = std::min(count, static_cast<int>(to - begin) + 1);
}

// A path of `count` points in the pen: one point as a pixel (when `single`), otherwise the
// segments between consecutive points; with `stretchLast` a horizontal last segment ends one
// pixel further right.
void DrawPath(Painter& painter, const TrendPlotPoint* path, int count, COLORREF colour, bool single, bool stretchLast) {
  if (path == nullptr || count <= 0) return;
  if (count == 1) {
    if (single) painter.Pixel(path[0].x, path[0].y, colour);
    return;
  }
  HPEN pen = painter.Solid(1, colour);
  int first = 0, end = count;
  PathRange(path, count, painter, &first, &end);
  for (int k = std::max(first, 1); k < end; ++k) {
    const TrendPlotPoint& a = path[k - 1];
    const TrendPlotPoint& b = path[k];
    const int x2 = stretchLast && k == count - 1 && a.y == b.y ? b.x + 1 : b.x;
    painter.Line(a.x, a.y, x2, b.y, pen);
  }
}

// Volume bars: a line from (x, base) up to (x, y) for every point above the base.
void DrawBars(Painter& painter, const TrendPlotPoint* bars, int count, int base, COLORREF colour) {
  if (bars == nullptr || count <= 0) return;
  HPEN pen = painter.Solid(1, colour);
  int first = 0, end = count;
  PathRange(bars, count, painter, &first, &end);
  for (int k = first; k < end; ++k)
    if (bars[k].y < base) painter.Line(bars[k].x, base, bars[k].x, bars[k].y, pen);
}

// The price label colour of a grid line by its relation to the reference.
COLORREF RelationColour(std::uint8_t relation) {
  if (relation == kGridReference) return ThemeColour(kSlotLevel);
  if (relation == kGridBelowReference) return ThemeColour(kSlotDown);
  return ThemeColour(kSlotUp);
}

// A volume value as the axis shows it: hundreds for markets of kind 1 or 4 and for indexes.
double ShownVolume(double value, const ViewFacts& facts) {
  return facts.marketKind == 1 || facts.marketKind == 4 || facts.index ? value / 100 : value;
}

// The unit of one volume axis: the plain figure, 万 or 亿, the first in which every label of the
// axis fits left of its line, so that a day's large volume never loses its leading digits at the
// view's edge and the labels of one axis never mix units. `inset` is the gap between a label and
// its line.
struct VolumeUnit {
  double divisor = 1;
  const char* suffix = "";
};

std::string VolumeLabel(double shown, const VolumeUnit& unit) {
  return FormatText("%-.0f%s", PrintableWhole(shown / unit.divisor), unit.suffix);
}

VolumeUnit VolumeAxisUnit(Painter& painter, HFONT font, const TrendGridLine* grid, int count, const ViewFacts& facts,
                          int inset) {
  constexpr VolumeUnit kUnits[] = {{1, ""}, {1e4, "万"}, {1e8, "亿"}};
  if (font == nullptr || grid == nullptr) return kUnits[0];
  for (const VolumeUnit& unit : kUnits) {
    bool fits = true;
    // The last grid line is the pane's base: it has no label.
    for (int i = 0; i + 1 < count && fits; ++i) {
      const TrendGridLine& line = grid[i];
      if (!line.visible) continue;
      fits = painter.Extent(font, VolumeLabel(ShownVolume(line.value, facts), unit)).cx <= line.x1 - inset - facts.view.left;
    }
    if (fits) return unit;
  }
  return kUnits[std::size(kUnits) - 1];
}

// The vertical line at the side panel's edge, over the whole view height.
void DrawPanelBorder(Painter& painter, const ViewFacts& facts) {
  if (!facts.panelShown) return;
  const int x = facts.panelLeft ? facts.view.left : facts.view.right - 1;
  painter.Line(x, facts.view.top, x, facts.view.bottom, painter.Solid(1, ThemeColour(kSlotGrid)));
}

// ---- The minute trend ------------------------------------------------------------------------

void PaintMinuteDay(Painter& painter, const CMultiTrend& trend, int d, const ViewFacts& facts) {
  const _TickData& day = *trend.Day(d);
  const int days = trend.DayCount();
  const bool oldest = d == 0;
  const bool newest = d == days - 1;
  const COLORREF gridColour = ThemeColour(kSlotGrid);
  HPEN thin = painter.Solid(1, gridColour);
  HPEN thick = painter.Solid(2, gridColour);
  HFONT axisFont = painter.fonts().Get(kAxisFont, 0);
  const std::uint32_t unit = day.ScaleUnit() == 0 ? 1 : day.ScaleUnit();
  const double divisor = day.PriceDivisor() == 0 ? 1.0 : static_cast<double>(day.PriceDivisor());
  const int vertical = trend.VerticalMargin();

  // 1. A recalled day sits on its own background.
  if (day.IsHistory() && d < static_cast<int>(trend.Panels().size())) {
    const PriceBar& panel = trend.Panels()[static_cast<std::size_t>(d)];
    const int left = panel.left + (oldest ? trend.LeftMargin() : 0);
    const int right = panel.right - (newest ? trend.RightMargin() : 0);
    const COLORREF history = ThemeColour(kSlotHistory);
    painter.Fill(RECT{left, panel.top + 2 * vertical, right, day.PricePane().bottom}, history);
    painter.Fill(RECT{left, day.VolumePane().top + vertical, right, day.VolumePane().bottom - trend.BottomMargin()},
                 history);
  }

  // 2. Price grid: labels left of the oldest day, percents right of the newest.
  const std::string format = PriceFormat(day.Decimals());
  const TrendGridLine* grid = day.PriceGrid();
  const int gridCount = day.PriceGridCount();
  for (int i = 0; i < gridCount; ++i) {
    const TrendGridLine& line = grid[i];
    painter.Line(line.x1, line.y1, line.x2 + 1, line.y1, thin);
    if (line.relation == kGridReference) painter.Line(line.x1, line.y1 - 1, line.x2 + 1, line.y1 - 1, thin);
    if (i == gridCount - 1 || !line.visible) continue;
    const COLORREF colour = RelationColour(line.relation);
    if (oldest && painter.MayReachLeftOf(line.x1 - 2)) {
      const std::string text = FormatPrice(format, static_cast<double>(unit) * line.value / divisor);
      painter.TextLeftOf(line.x1, 2, line.y1 - 5, text, axisFont, colour);
    }
    // The percents are changes against the previous close (a recalled day's own close): none
    // against a close not known yet.
    if (newest && (facts.knownClose || (days == 1 && day.IsHistory())) && painter.MayReachFrom(line.x2 + 3))
      painter.Text(line.x2 + 3, line.y1 - 5, FormatText("%+-.2f%%", PrintableNumber(line.percent, 2)), axisFont, colour);
  }

  // 3. Top border and separator.
  const TrendLine top = day.TopBorderLine();
  painter.Line(top.x1, top.y1, top.x2, top.y2, thin);
  const TrendLine separator = day.SeparatorLine();
  painter.Line(separator.x1, separator.y1, separator.x2, separator.y2, thick, 2);

  // 4. Time lines, solid and dotted by turns; the chart's outer borders once more.
  const bool volumePane = day.PriceShare() <= 0.9f;
  const TrendSpan volume = day.VolumePlotRange();
  const bool volumeRange = volumePane && volume.top >= 0;
  HPEN dotted = painter.Dotted(gridColour);
  const TrendTimeLine* lines = day.TimeLines();
  const int lineCount = day.TimeLineCount();
  const int position = day.DayPosition();
  bool solidTurn = true;
  for (int i = 0; i < lineCount; ++i) {
    const TrendTimeLine& line = lines[i];
    const bool first = i == 0;
    const bool last = i == lineCount - 1;
    if (line.visible) {
      HPEN pen = solidTurn || first || last ? thin : dotted;
      solidTurn = !solidTurn;
      painter.Line(line.x1, line.y1, line.x2, line.y2, pen);
      if (volumeRange) painter.Line(line.x1, volume.top, line.x2, volume.bottom, pen);
    }
    const bool outerFirst = first && (position == kDayOnly || position == kDayFirst);
    const bool outerLast = last && (position == kDayOnly || position == kDayLast);
    if (outerFirst || outerLast) painter.Line(line.x1, line.y1, line.x1, volumeRange ? volume.bottom : line.y2, thin);
    if (outerLast) DrawPanelBorder(painter, facts);
  }

  // 5, 6. Average and price.
  const int points = day.PathCount();
  if (day.AveragePath() != nullptr && points > 1)
    DrawPath(painter, day.AveragePath(), points, ThemeColour(kSlotAverage), false, true);
  DrawPath(painter, day.PricePath(), points, ThemeColour(kSlotPrice), true, true);

  // 7. Volume grid, while the oldest day has a volume pane.
  const bool volumeShown = trend.Day(0)->PriceShare() <= 0.9f;
  if (volumeShown) {
    const COLORREF caption = ThemeColour(kSlotCaption);
    const TrendGridLine* vgrid = day.VolumeGrid();
    const int vcount = day.VolumeGridCount();
    const VolumeUnit unit = oldest ? VolumeAxisUnit(painter, axisFont, vgrid, vcount, facts, 2) : VolumeUnit{};
    for (int i = 0; i < vcount; ++i) {
      const TrendGridLine& line = vgrid[i];
      if (i == vcount - 1) {
        painter.Line(line.x1 - 1, line.y1, line.x2 + 1, line.y1, thick, 2);
        continue;
      }
      painter.Line(line.x1, line.y1, line.x2 + 1, line.y1, thin);
      if (!line.visible) continue;
      if (oldest && painter.MayReachLeftOf(line.x1 - 2)) {
        painter.TextLeftOf(line.x1, 2, line.y1 - 5, VolumeLabel(ShownVolume(line.value, facts), unit), axisFont,
                           caption);
      }
      if (newest && painter.MayReachFrom(line.x2 + 2)) {
        if (facts.marketKind == 2) {
          if (i <= vcount / 2)
            painter.Text(line.x2 + 2, line.y1 - 5, FormatText("%-.0f", PrintableWhole(line.openInterest)), axisFont, caption);
        } else {
          painter.Text(line.x2 + 3, line.y1 - 5, FormatText("%+-d%%", static_cast<int>(line.percent)), axisFont,
                       caption);
        }
      }
    }
  }

  // 8. Volume bars.
  if (volumePane && volume.bottom >= 0) DrawBars(painter, day.VolumeBars(), points, volume.bottom - 2, ThemeColour(kSlotVolume));

  // 9. Time axis: the labels of one day, the date of each of several.
  HFONT timeFont = painter.fonts().Get(kTimeFont, 0);
  const COLORREF timeColour = ThemeColour(kSlotTime);
  const TrendTimeLabel* labels = day.TimeLabels();
  if (days == 1) {
    for (int i = 0; i < day.TimeLabelCount(); ++i) {
      if (!labels[i].visible) continue;
      painter.Text(labels[i].x, labels[i].y, Bounded(labels[i].text, sizeof labels[i].text), timeFont, timeColour);
    }
  } else if (day.TimeLabelCount() > 0) {
    painter.Text(labels[0].x + day.TimeLabelWidth() / 2, labels[0].y, Bounded(day.DayLabel(), 12), timeFont,
                 timeColour);
  }

  // 10. Open interest of futures.
  if (facts.marketKind == 2 && volumePane)
    DrawPath(painter, day.OpenInterestPath(), points, ThemeColour(kSlotInterest), true, false);
}

// A pane's caption at its anchor, drawn whole left of the pane's right axis labels or not at all:
// in a narrow cell it would lie over them.
void PaneCaption(Painter& painter, POINT at, const RECT& pane, int rightMargin, const char* text, HFONT font) {
  if (at.x + painter.Extent(font, text).cx > pane.right - rightMargin) return;
  painter.Text(at.x, at.y, text, font, ThemeColour(kSlotCaption));
}

// Step 11 of the oldest day: the title, the pane captions and the quote line's x.
int PaintMinuteTitle(Painter& painter, const CMultiTrend& trend, const ViewFacts& facts) {
  const _TickData& day = *trend.Day(0);
  const int days = trend.DayCount();
  std::string title;
  int quoteX = kQuoteLineToday;
  if (days > 1) {
    title = FormatText("%s(%s) 最近%u日", facts.name.c_str(), facts.code.c_str(), static_cast<unsigned>(days));
    quoteX = kQuoteLineSeveralDays;
  } else if (day.IsHistory()) {
    const PackedTime date = day.Date();
    title = FormatText("%s(%s) %u年%u月%u日", facts.name.c_str(), facts.code.c_str(),
                       static_cast<unsigned>(PackedYear(date)), static_cast<unsigned>(PackedMonth(date)),
                       static_cast<unsigned>(PackedDay(date)));
    quoteX = kQuoteLineHistoryDay;
  } else {
    title = FormatText("%s(%s)", facts.name.c_str(), facts.code.c_str());
  }
  const POINT anchor = day.TitleAnchor();
  HFONT titleFont = painter.fonts().Get(kTitleFont, 0);
  // The title shows whole left of the buttons over it, or not at all.
  if (anchor.x + painter.Extent(titleFont, title).cx <= facts.titleLimit)
    painter.Text(anchor.x, anchor.y + 1, title, titleFont, ThemeColour(kSlotTime));
  HFONT caption = painter.fonts().Get(kTitleFont, FW_NORMAL);
  PaneCaption(painter, day.PriceCaptionAnchor(), day.PricePane(), day.RightMargin(), "分时走势图", caption);
  if (day.PriceShare() <= 0.9f)
    PaneCaption(painter, day.VolumeCaptionAnchor(), day.VolumePane(), day.RightMargin(), "成交/持仓量", caption);
  return quoteX;
}

// ---- The flash chart -------------------------------------------------------------------------

int PaintFlash(Painter& painter, const _Tick& tick, const ViewFacts& facts) {
  const COLORREF gridColour = ThemeColour(kSlotGrid);
  HPEN thin = painter.Solid(1, gridColour);
  HPEN thick = painter.Solid(2, gridColour);
  HFONT axisFont = painter.fonts().Get(kAxisFont, 0);
  const std::uint32_t unit = tick.ScaleUnit() == 0 ? 1 : tick.ScaleUnit();
  const bool volumeShown = tick.PriceShare() <= 0.9f;

  // 2. Price grid.
  const std::string format = PriceFormat(tick.Decimals());
  const TrendGridLine* grid = tick.PriceGrid();
  const int gridCount = tick.PriceGridCount();
  for (int i = 0; i < gridCount; ++i) {
    const TrendGridLine& line = grid[i];
    if (i == gridCount - 1) {
      painter.Line(facts.view.left, line.y1, facts.view.right, line.y1, thick, 2);
      continue;
    }
    painter.Line(line.x1, line.y1, line.x2, line.y1, thin);
    if (!line.visible) continue;
    const COLORREF colour = RelationColour(line.relation);
    if (tick.PriceDivisor() != 0) {
      const std::string text = FormatPrice(format, static_cast<double>(unit) * line.value / tick.PriceDivisor());
      painter.TextLeftOf(line.x1, 1, line.y1 - 5, text, axisFont, colour);
    }
    if (facts.knownClose)
      painter.Text(line.x2 + 2, line.y1 - 5, FormatText("%+-.2f%%", PrintableNumber(line.percent, 2)), axisFont, colour);
  }

  // 3. Plot edges, side panel border, top border and reference line.
  const TrendPlotBounds bounds = tick.PlotBounds();
  painter.Line(bounds.left, bounds.top, bounds.left, bounds.bottom, thin);
  painter.Line(bounds.right, bounds.top, bounds.right, bounds.bottom, thin);
  DrawPanelBorder(painter, facts);
  const TrendLine top = tick.TopBorderLine();
  painter.Line(top.x1, top.y1, top.x2, top.y2, thin);
  const TrendLine reference = tick.ReferenceLine();
  if (reference != TrendLine{}) painter.Line(reference.x1, reference.y1, reference.x2, reference.y2, thick, 2);

  // 4. Price line with a time label at every tenth minute, never the same minute twice and
  // never closer than one label.
  const TrendPlotPoint* path = tick.PricePath();
  const int visible = tick.VisibleCount();
  const TrendSpan volume = tick.VolumePlotRange();
  if (path != nullptr && visible == 1) {
    painter.Pixel(path[0].x, path[0].y, ThemeColour(kSlotPrice));
  } else if (path != nullptr && visible > 1) {
    HPEN pricePen = painter.Solid(1, ThemeColour(kSlotPrice));
    HFONT timeFont = painter.fonts().Get(kTimeFont, 0);
    const int spacing = static_cast<int>(painter.Extent(timeFont, "00:00").cx);
    const COLORREF timeColour = ThemeColour(kSlotTime);
    const TradeRecord* trades = tick.Trades();
    int lastX = -10;
    int lastMinute = -1;
    for (int k = 1; k < visible; ++k) {
      painter.Line(path[k - 1].x, path[k - 1].y, path[k].x, path[k].y, pricePen);
      const int index = tick.FirstVisible() + k;
      if (trades == nullptr || index < 0 || index >= tick.TradeCount()) continue;
      PackedTime time = trades[index].time;
      ShiftTimeToZone(facts.market, facts.category, &time);
      const int minute = PackedMinute(time);
      if (minute % 10 != 0 || path[k].x - lastX <= spacing || minute == lastMinute) continue;
      painter.Text(path[k].x, volume.bottom + 1, FormatText("%02d:%02d", PackedHour(time), minute), timeFont,
                   timeColour);
      lastX = path[k].x;
      lastMinute = minute;
    }
  }

  // 5. Volume grid.
  if (volumeShown) {
    const COLORREF caption = ThemeColour(kSlotCaption);
    const TrendGridLine* vgrid = tick.VolumeGrid();
    const int vcount = tick.VolumeGridCount();
    const RECT pane = tick.VolumePane();
    const VolumeUnit unit = VolumeAxisUnit(painter, axisFont, vgrid, vcount, facts, 1);
    for (int i = 0; i < vcount; ++i) {
      const TrendGridLine& line = vgrid[i];
      if (i == vcount - 1) {
        painter.Line(pane.left, line.y1, pane.right, line.y1, thick, 2);
        continue;
      }
      painter.Line(line.x1, line.y1, line.x2, line.y1, thin);
      if (!line.visible) continue;
      painter.TextLeftOf(line.x1, 1, line.y1 - 5, VolumeLabel(ShownVolume(line.value, facts), unit), axisFont, caption);
      if (facts.marketKind == 2 && i <= vcount / 2)
        painter.Text(line.x2 + 2, line.y1 - 5, FormatText("%-.0f", PrintableWhole(line.openInterest)), axisFont, caption);
      else
        painter.Text(line.x2 + 2, line.y1 - 5, FormatText("%+-d%%", static_cast<int>(line.percent)), axisFont,
                     caption);
    }
    // 6, 7. Volume bars and open interest.
    DrawBars(painter, tick.VolumeBars(), visible, volume.bottom - 2, ThemeColour(kSlotVolume));
    DrawPath(painter, tick.OpenInterestPath(), visible, ThemeColour(kSlotInterest), true, false);
  }

  // 8. Title and captions.
  const POINT anchor = tick.TitleAnchor();
  const std::string title = FormatText("%s(%s)", facts.name.c_str(), facts.code.c_str());
  HFONT titleFont = painter.fonts().Get(kTitleFont, 0);
  // The title shows whole left of the buttons over it, or not at all.
  if (anchor.x + painter.Extent(titleFont, title).cx <= facts.titleLimit)
    painter.Text(anchor.x, anchor.y, title, titleFont, ThemeColour(kSlotTime));
  HFONT caption = painter.fonts().Get(kTitleFont, FW_NORMAL);
  PaneCaption(painter, tick.PriceCaptionAnchor(), tick.PricePane(), tick.RightMargin(), "闪电走势图", caption);
  if (volumeShown)
    PaneCaption(painter, tick.VolumeCaptionAnchor(), tick.VolumePane(), tick.RightMargin(), "成交/持仓量", caption);
  return kQuoteLineFlash;
}

// A memory context holding the view's bitmap for the length of one paint.
class BitmapContext {
 public:
  explicit BitmapContext(HBITMAP bitmap) {
    if (bitmap == nullptr) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ != nullptr) old_ = SelectObject(dc_, bitmap);
  }
  ~BitmapContext() {
    if (dc_ == nullptr) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The view's own window context for the length of one copy.
class WindowContext {
 public:
  explicit WindowContext(TDynForm& view) : view_(view) {
    if (view_.HandleAllocated()) dc_ = GetDC(view_.Handle());
  }
  ~WindowContext() {
    if (dc_ != nullptr) ReleaseDC(view_.Handle(), dc_);
  }
  WindowContext(const WindowContext&) = delete;
  WindowContext& operator=(const WindowContext&) = delete;
  HDC dc() const { return dc_; }

  // Copies the rectangle from the bitmap; returns the pixels copied.
  long long Copy(HDC bitmap, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (dc_ == nullptr || bitmap == nullptr || width <= 0 || height <= 0) return 0;
    BitBlt(dc_, area.left, area.top, width, height, bitmap, area.left, area.top, SRCCOPY);
    return static_cast<long long>(width) * height;
  }

 private:
  TDynForm& view_;
  HDC dc_ = nullptr;
};

// The XOR crosshair lines over the plot rectangle, in COLOR16.
void XorCrosshairLines(HDC dc, const RECT& plot, POINT at) {
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(ThemeColour(kSlotPointer)));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldMode = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, plot.left, at.y, nullptr);
  LineTo(dc, plot.right, at.y);
  MoveToEx(dc, at.x, plot.top, nullptr);
  LineTo(dc, at.x, plot.bottom);
  SetROP2(dc, oldMode);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

// ---- Fonts ---------------------------------------------------------------------------------------

TrendPaintFonts::~TrendPaintFonts() {
  for (Slot& slot : slots_)
    if (slot.font != nullptr) DeleteObject(slot.font);
}

HFONT TrendPaintFonts::Get(int entry, int weight) {
  if (entry < 0 || entry >= kFontCount) return nullptr;
  static_assert(sizeof(FontRecord) == sizeof(Slot::record));
  const FontRecord& record = FontTable[entry];
  Slot* free = nullptr;
  for (Slot& slot : slots_) {
    if (slot.entry == entry && slot.weight == weight) {
      if (std::memcmp(slot.record, &record, sizeof record) == 0 && slot.font != nullptr) return slot.font;
      free = &slot;   // the scheme changed: made again in place
      break;
    }
    if (slot.font == nullptr && free == nullptr) free = &slot;
  }
  if (free == nullptr) free = &slots_[0];
  if (free->font != nullptr) DeleteObject(free->font);
  const int shownWeight = weight != 0 ? weight : (record.style == 1 ? FW_BOLD : FW_NORMAL);
  char face[kFontFaceSize + 1] = {};
  std::memcpy(face, record.face, strnlen(record.face, kFontFaceSize));
  free->font = CreateFontA(record.height, 0, 0, 0, shownWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  free->entry = entry;
  free->weight = weight;
  std::memcpy(free->record, &record, sizeof record);
  return free->font;
}

// ---- The repaint entry ---------------------------------------------------------------------------

namespace {

ViewFacts FactsOf(const TDynForm& view, int marketKind, bool index) {
  ViewFacts facts;
  facts.view = view.viewRect;
  facts.market = view.attr.instrument.market;
  facts.category = view.attr.instrument.category;
  facts.marketKind = marketKind;
  facts.index = index;
  facts.panelShown = view.Panel1 != nullptr && view.Panel1->Visible();
  facts.panelLeft = (view.attr.propertyFlags & kPanelLeft) != 0;
  facts.titleLimit = view.TitleRightLimit();
  const TrendInstrument in = ResolveTrendInstrument(view.attr.instrument);
  facts.knownClose = in.quote != nullptr && zuvo::core::KnownPreviousClose(in.quote->prevClose);
  if (const InstrumentRecord* record = GetInstrumentRecord(view.attr.instrument)) {
    facts.name = Bounded(record->name, sizeof record->name);
    facts.code = Bounded(record->code, sizeof record->code);
  }
  return facts;
}

// The minute trend into the bitmap's context, whole or inside `strip`; returns the x of the
// title quote line (-1 without days).
int PaintMinuteInto(Painter& painter, const CMultiTrend& trend, const ViewFacts& facts) {
  painter.Fill(facts.view, ThemeColour(kSlotBackground));
  int quoteX = -1;
  for (int d = 0; d < trend.DayCount(); ++d) {
    PaintMinuteDay(painter, trend, d, facts);
    if (d == 0) quoteX = PaintMinuteTitle(painter, trend, facts);
  }
  return quoteX;
}

}  // namespace

void TDynForm::RepaintChart(bool rebuild) {
  lastPixelsCopied = 0;
  const std::uint32_t modes = attr.modeFlags;
  const bool index = IndexCategory();
  // Pages: the page shown in place of the chart refreshes itself.
  if ((modes & kModeTradeList) != 0 && !index) {
    RefreshTradePage();
    return;
  }
  if ((modes & kModeDistribution) != 0 && !index) {
    RefreshDistributionPage();
    return;
  }
  if (offscreen == nullptr || splitterDrawn) return;

  minutesLaidOut = 0;
  if ((modes & kModeAny) != 0) {
    if (index) return;
    if (Panel2 != nullptr) Panel2->Hide();
    if (Panel3 != nullptr) Panel3->Hide();
    BitmapContext bitmap(offscreen);
    if (bitmap.dc() == nullptr) return;
    HGDIOBJ oldFont = SelectObject(bitmap.dc(), paintFonts.Get(kAxisFont, 0));
    SIZE label{0, 0}, percent{0, 0};
    GetTextExtentPoint32A(bitmap.dc(), "88888.88", 8, &label);
    GetTextExtentPoint32A(bitmap.dc(), "-100.00%", 8, &percent);
    SelectObject(bitmap.dc(), oldFont);
    const int viewWidth = viewRect.right - viewRect.left;
    if (label.cx + percent.cx >= viewWidth - 10) percent.cx = 2;
    const TrendViewAttrs attrs = EngineAttrs();
    if (rebuild) {
      TradeRecord* trades = nullptr;
      int count = 0;
      if (allTradesSeries >= 0) CDataAgent::GetRecords(allTradesSeries, &trades, &count);
      flash.SetTrades(trades, count, attrs);
    }
    flash.SetGeometry(viewRect, static_cast<int>(label.cx), static_cast<int>(percent.cx), kTitleBand, kTimeAxisBand);
    NoteEngineResult(flash.Build(attrs));
    minutesLaidOut = flash.VisibleCount();
    PaintFlashChart();
  } else {
    if (rebuild && minutesSeries >= 0) {
      TodayMinuteRecord* records = nullptr;
      int count = 0;
      CDataAgent::GetRecords(minutesSeries, &records, &count);
      // A rebuild follows a reload, which may have changed any minute: the whole day is read.
      NoteEngineResult(multiTrend.UpdateToday(records, count, EngineAttrs(), true).result !=
                       TrendUpdateResult::kOutOfMemory);
    }
    if (Panel2 != nullptr) Panel2->Hide();
    if (Panel3 != nullptr) Panel3->Hide();
    MinuteChartGeometry();
    for (int d = 0; d < multiTrend.DayCount(); ++d) minutesLaidOut += multiTrend.Day(d)->PathCount();
    PaintMinuteTrend();
  }

  {
    BitmapContext bitmap(offscreen);
    WindowContext window(*this);
    lastPixelsCopied = window.Copy(bitmap.dc(), viewRect);
  }

  FollowPointer();
}

void TDynForm::FollowPointer() {
  if (!HandleAllocated()) return;
  // A modal run holding the main window took the pointer, though no leave message came: what
  // followed it goes, and the new picture brings none of it back until the pointer returns.
  HWND top = ::GetAncestor(Handle(), GA_ROOT);
  if (top != nullptr && !::IsWindowEnabled(top)) {
    if (hoverTracking) MouseLeft();
    return;
  }
  POINT pointer{0, 0};
  if (!GetCursorPos(&pointer) || !::ScreenToClient(Handle(), &pointer)) return;
  // A pointer away from the chart (over another cell, the side panel) took the crosshair, its
  // tags and its data window away when it left: a new picture brings none of them back there.
  if (pointer.x < viewRect.left || pointer.x >= viewRect.right || pointer.y < viewRect.top ||
      pointer.y >= viewRect.bottom)
    return;
  // One a key put on a minute's price stays on that minute's price when the price or the scale
  // moved, while the mouse has left the pointer there.
  const bool keyPlaced = crosshairOn && MinuteShown() && pointer.x == keyPlacedAt.x && pointer.y == keyPlacedAt.y;
  const TrendPlotPoint* point = keyPlaced ? KeyPlacedPoint(pointer.x) : nullptr;
  if (point != nullptr) {
    MovePointerTo(point->x, point->y);
    keyPlacedAt = POINT{point->x, point->y};
    crosshairX = point->x;
    crosshairY = point->y;
    MinuteCrosshair(point->x, point->y, point);
  } else {
    FormMouseMove(this, TShiftState{}, pointer.x, pointer.y);
  }
}

void TDynForm::PaintMinuteTrend() {
  BitmapContext bitmap(offscreen);
  if (bitmap.dc() == nullptr) return;
  const ViewFacts facts = FactsOf(*this, MarketKind(), IndexCategory());
  int quoteX = -1;
  {
    Painter painter(bitmap.dc(), nullptr, paintFonts);
    quoteX = PaintMinuteInto(painter, multiTrend, facts);
  }
  if (quoteX >= 0) DrawTitleQuoteLine(bitmap.dc(), quoteX);
  DrawProgressBar(bitmap.dc());
  tagLast = POINT{0, 0};
  crosshairLinesDrawn = false;
}

void TDynForm::PaintFlashChart() {
  BitmapContext bitmap(offscreen);
  if (bitmap.dc() == nullptr) return;
  const ViewFacts facts = FactsOf(*this, MarketKind(), IndexCategory());
  int quoteX = -1;
  {
    Painter painter(bitmap.dc(), nullptr, paintFonts);
    painter.Fill(viewRect, ThemeColour(kSlotBackground));
    quoteX = PaintFlash(painter, flash, facts);
  }
  DrawTitleQuoteLine(bitmap.dc(), quoteX);
  DrawProgressBar(bitmap.dc());
  tagLast = POINT{0, 0};
  crosshairLinesDrawn = false;
}

// ---- The live strip -------------------------------------------------------------------------------

long long TDynForm::RepaintLiveUpdate(int series) {
  minutesLaidOut = 0;
  lastPixelsCopied = 0;
  // Nothing is painted without a bitmap or during a splitter drag; the drag's end rebuilds.
  if (offscreen == nullptr || splitterDrawn || series < 0) return 0;
  const std::uint32_t modes = attr.modeFlags;
  const bool index = IndexCategory();
  if ((modes & (kModeTradeList | kModeDistribution)) != 0 && !index) {
    // A page shows the trade series alone; the chart is built again when the page is left.
    if (series == allTradesSeries) RepaintChart(true);
    return 0;
  }
  const bool flashShown = (modes & kModeAny) != 0;
  if (flashShown && index) return 0;

  // The series that draws the chart shown is the trades for the flash chart and the minutes
  // for the minute trend; the others change only the title quote line.
  int quoteX = kQuoteLineFlash;
  bool stripShown = false;
  RECT strip{};
  if (flashShown) {
    // The flash chart follows the newest trade: each trade moves every point of its window, so
    // the window is built again, at the cost of the visible trades rather than the day's.
    if (series == allTradesSeries) {
      RepaintChart(true);
      return lastPixelsCopied;
    }
  } else {
    if (series == minutesSeries) {
      TodayMinuteRecord* records = nullptr;
      int count = 0;
      CDataAgent::GetRecords(minutesSeries, &records, &count);
      const int days = multiTrend.DayCount();
      const bool hadAverage = days > 0 && multiTrend.Day(days - 1)->AveragePath() != nullptr;
      const TrendUpdate update = multiTrend.UpdateToday(records, count, EngineAttrs());
      NoteEngineResult(update.result != TrendUpdateResult::kOutOfMemory);
      if (update.result == TrendUpdateResult::kOutOfMemory || update.result == TrendUpdateResult::kNeedsLayout) {
        RepaintChart(false);
        return lastPixelsCopied;
      }
      if (update.result == TrendUpdateResult::kLastMinute) {
        // A first minute with volume gives the whole day its average line.
        if (days == 0 || (multiTrend.Day(days - 1)->AveragePath() != nullptr) != hadAverage) {
          RepaintChart(false);
          return lastPixelsCopied;
        }
        const RECT plot = multiTrend.PlotRect();
        // Columns from the minute before the last to one past the last (a horizontal last
        // segment reaches there), rows over the plot: the time band and the tags stay.
        strip = RECT{update.xLeft, plot.top, update.xRight + 2, plot.bottom + 1};
        stripShown = true;
        minutesLaidOut = 1;
      }
    }
    if (multiTrend.DayCount() == 0) {
      quoteX = -1;
    } else if (multiTrend.DayCount() > 1) {
      quoteX = kQuoteLineSeveralDays;
    } else {
      quoteX = multiTrend.Day(0)->IsHistory() ? kQuoteLineHistoryDay : kQuoteLineToday;
    }
  }

  long long copied = 0;
  {
    // The bitmap is let go before the pointer graphics take it again.
    BitmapContext bitmap(offscreen);
    HDC dc = bitmap.dc();
    if (dc == nullptr) return 0;
    if (stripShown) {
      // The XOR crosshair lines come out of the bitmap while the strip is painted under them and
      // go back in at the same place, so the bitmap outside the strip stays what the window shows.
      if (crosshairLinesDrawn) XorCrosshairLines(dc, crosshairLinesPlot, crosshairLinesAt);
      {
        const ViewFacts facts = FactsOf(*this, MarketKind(), index);
        Painter painter(dc, &strip, paintFonts);
        PaintMinuteInto(painter, multiTrend, facts);
      }
      if (crosshairLinesDrawn) XorCrosshairLines(dc, crosshairLinesPlot, crosshairLinesAt);
    }
    WindowContext window(*this);
    if (stripShown) copied += window.Copy(dc, strip);
    if (quoteX >= 0 && progress == 100 && !Panel1->Visible()) {
      DrawTitleQuoteLine(dc, quoteX);
      const int chartWidth = viewRect.right - viewRect.left;
      copied += window.Copy(dc, RECT{quoteX, kQuoteLineTop, chartWidth - 1, kTitleBand});
    }
  }
  lastPixelsCopied = copied;
  // The minute under the crosshair may be the one that changed: its tags and data window read
  // it as it stands now.
  if (stripShown) FollowPointer();
  return copied;
}

// ---- Pointer graphics -----------------------------------------------------------------------------

namespace {

// The plot rectangle the pointer graphics span, and the right margin of the value tag.
RECT PointerPlot(const TDynForm& view) {
  return (view.attr.modeFlags & kModeAny) != 0 ? view.flash.PlotRect() : view.multiTrend.PlotRect();
}
int PointerRightMargin(const TDynForm& view) {
  return (view.attr.modeFlags & kModeAny) != 0 ? view.flash.RightMargin() : view.multiTrend.RightMargin();
}

// The tag `which` (0 value, 1 time) drawn into its 80 x 30 bitmap: COLOR16 around the text on
// COLOR25. Returns the part shown: the text and a one-pixel frame, within the bitmap.
SIZE PrepareTag(TDynForm& view, HDC window, int which, const char* text) {
  SIZE shown{0, 0};
  if (text == nullptr || text[0] == '\0') return shown;
  HBITMAP& bitmap = view.tagBitmaps[which];
  if (bitmap == nullptr) bitmap = CreateCompatibleBitmap(window, kTagBitmapWidth, kTagBitmapHeight);
  if (bitmap == nullptr) return shown;
  BitmapContext tag(bitmap);
  HDC dc = tag.dc();
  if (dc == nullptr) return shown;
  const RECT all{0, 0, kTagBitmapWidth, kTagBitmapHeight};
  HBRUSH frame = CreateSolidBrush(ThemeColour(kSlotPointer));
  FillRect(dc, &all, frame);
  DeleteObject(frame);
  HGDIOBJ oldFont = SelectObject(dc, view.paintFonts.Get(kTagFont, 0));
  SetTextColor(dc, ThemeColour(kSlotPointer));
  SetBkColor(dc, ThemeColour(kSlotTagBack));
  SetBkMode(dc, OPAQUE);
  const int length = static_cast<int>(std::strlen(text));
  TextOutA(dc, 1, 1, text, length);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, length, &size);
  SelectObject(dc, oldFont);
  shown.cx = std::min<LONG>(size.cx + 2, kTagBitmapWidth);
  shown.cy = std::min<LONG>(size.cy + 2, kTagBitmapHeight);
  return shown;
}

void ShowTag(TDynForm& view, HDC window, int which, SIZE shown, int x, int y) {
  if (shown.cx <= 0 || shown.cy <= 0) return;
  BitmapContext tag(view.tagBitmaps[which]);
  if (tag.dc() != nullptr) BitBlt(window, x, y, shown.cx, shown.cy, tag.dc(), 0, 0, SRCCOPY);
}

// Both tags: the old areas restored from the bitmap, the new tags shown, the position kept.
void DrawTags(TDynForm& view, HDC window, HDC picture, int x, int y, const char* valueText, const char* timeText,
              int rightEdge, int timeY) {
  const SIZE value = PrepareTag(view, window, 0, valueText);
  const SIZE time = PrepareTag(view, window, 1, timeText);
  const POINT last = view.tagLast;
  if (last.x != 0 && last.y != 0 && picture != nullptr) {
    BitBlt(window, rightEdge - kTagBitmapWidth, last.y - kTagBitmapHeight, kTagBitmapWidth, kTagBitmapHeight, picture,
           rightEdge - kTagBitmapWidth, last.y - kTagBitmapHeight, SRCCOPY);
    const int timeLeft = last.x - static_cast<int>(time.cx) - 50;
    BitBlt(window, timeLeft, timeY + 1, kTimeTagRestoreWidth, kTagBitmapHeight, picture, timeLeft, timeY + 1, SRCCOPY);
  }
  // The value tag sits on the right axis, just above the pointer's height.
  ShowTag(view, window, 0, value, rightEdge - PointerRightMargin(view) + 3, y - static_cast<int>(value.cy - 2) - 2);
  // The time tag hangs under the plot at the pointer, pulled in to end 4 pixels before the edge.
  int timeX = x;
  if (x + time.cx + 4 >= rightEdge) timeX = rightEdge - static_cast<int>(time.cx) - 4;
  ShowTag(view, window, 1, time, timeX, timeY + 1);
  view.tagLast = POINT{x, y};
}

}  // namespace

void TDynForm::DrawPointerTags(int x, int y, const char* valueText, const char* timeText, int rightEdge, int timeY) {
  WindowContext window(*this);
  if (window.dc() == nullptr) return;
  BitmapContext bitmap(offscreen);
  DrawTags(*this, window.dc(), bitmap.dc(), x, y, valueText, timeText, rightEdge, timeY);
}

void TDynForm::DrawCrosshairAndTags(int x, int y, const char* valueText, const char* timeText, int rightEdge,
                                    int timeY) {
  BitmapContext bitmap(offscreen);
  HDC picture = bitmap.dc();
  WindowContext window(*this);
  const RECT plot = PointerPlot(*this);
  const POINT old = crosshairLinesAt;
  const bool hadLines = crosshairLinesDrawn;
  const RECT oldPlot = crosshairLinesPlot;
  if (picture != nullptr) {
    // Drawing the old lines again takes them away; only lines this view drew are taken.
    if (hadLines) XorCrosshairLines(picture, oldPlot, old);
    XorCrosshairLines(picture, plot, POINT{x, y});
    crosshairLinesDrawn = true;
    crosshairLinesAt = POINT{x, y};
    crosshairLinesPlot = plot;
  }
  if (window.dc() == nullptr) {
    tagLast = POINT{x, y};
    return;
  }
  const int plotWidth = plot.right - plot.left;
  const int plotHeight = plot.bottom - plot.top;
  window.Copy(picture, RECT{plot.left, y - 1, plot.left + plotWidth, y + 2});
  window.Copy(picture, RECT{x - 1, plot.top, x + 2, plot.top + plotHeight});
  if (hadLines) {
    window.Copy(picture, RECT{oldPlot.left, old.y - 1, oldPlot.right, old.y + 2});
    window.Copy(picture, RECT{old.x - 1, oldPlot.top, old.x + 2, oldPlot.bottom});
  }
  DrawTags(*this, window.dc(), picture, x, y, valueText, timeText, rightEdge, timeY);
}

void TDynForm::EraseCrosshair() {
  BitmapContext bitmap(offscreen);
  if (bitmap.dc() != nullptr && crosshairLinesDrawn) XorCrosshairLines(bitmap.dc(), crosshairLinesPlot, crosshairLinesAt);
  crosshairLinesDrawn = false;
  WindowContext window(*this);
  window.Copy(bitmap.dc(), viewRect);
  tagLast = POINT{0, 0};
}

void TDynForm::DrawSplitterLine(int x1, int y1, int x2, int y2, int oldX1, int oldY1, int oldX2, int oldY2) {
  BitmapContext bitmap(offscreen);
  HDC picture = bitmap.dc();
  if (picture == nullptr) return;
  HPEN pen = CreatePen(PS_SOLID, 1, ThemeXorPen(ThemeColour(kSlotPointer)));
  HGDIOBJ oldPen = SelectObject(picture, pen);
  const int oldMode = SetROP2(picture, R2_XORPEN);
  if (oldY1 != 0 && oldY2 != 0) {
    MoveToEx(picture, oldX1, oldY1, nullptr);
    LineTo(picture, oldX2, oldY2);
  }
  MoveToEx(picture, x1, y1, nullptr);
  LineTo(picture, x2, y2);
  SetROP2(picture, oldMode);
  SelectObject(picture, oldPen);
  DeleteObject(pen);
  WindowContext window(*this);
  auto band = [](int ax, int ay, int bx, int by) {
    return RECT{std::min(ax, bx), std::min(ay, by) - 1, std::max(ax, bx) + 1, std::max(ay, by) + 2};
  };
  if (oldY1 != 0) window.Copy(picture, band(oldX1, oldY1, oldX2, oldY2));
  window.Copy(picture, band(x1, y1, x2, y2));
}

}  // namespace zuvo::trend
