// Candles, open-high-low-close bars and towers, and the labelled arrows at the highest high and
// lowest low of the visible candles or bars. DrawIndicator hands each KSTICK, BARSTICK and
// TOWERSTICK variable here through its hook, with the pass's font and text colour selected.
#include "formula/IndexDrawParts.h"

#include "data/UtilData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

using namespace index_draw;

// Entries of the theme's colour table (COLORnn is entry nn - 1).
constexpr int kArrowColour = 12;         // COLOR13
constexpr int kArrowLabelColour = 42;    // COLOR43

// The extreme-price arrow: its head is three columns wide, its shaft reaches 11 pixels from the
// bar's middle, and the label starts 2 pixels past the shaft's end.
constexpr int kArrowShaftEnd = 11;
constexpr int kArrowShaftStart = 4;
constexpr int kArrowLabelGap = 13;
// The label goes left of the arrow only when it leaves this much room to the pane's left edge.
constexpr int kArrowLabelRoom = 15;
// How far a low label may reach below the pane before it is moved up.
constexpr int kLowLabelOverhang = 4;
constexpr int kMaxLabelDecimals = 9;

double PriceDivisorOf(const IndexDrawPass& pass) {
  const InstrumentRecord* instrument = pass.index != nullptr ? pass.index->instrument : nullptr;
  return instrument != nullptr && instrument->priceDivisor != 0 ? instrument->priceDivisor : 1.0;
}

int PriceDecimalsOf(const IndexDrawPass& pass) {
  const InstrumentRecord* instrument = pass.index != nullptr ? pass.index->instrument : nullptr;
  return instrument != nullptr ? std::min<int>(instrument->decimals, kMaxLabelDecimals) : 0;
}

// A part that covers a single row: one pixel for a zero-width column, else a line across it.
void DrawFlat(const IndexDrawPass& pass, int left, int right, int row, COLORREF colour) {
  if (left == right) {
    pass.dib->SetPixelDirect(left, row, colour);
  } else {
    Stroke(pass.dc, left, row, right, row);
  }
}

struct BarRows {
  int open = 0;
  int high = 0;
  int low = 0;
  int close = 0;
};

bool RowsOf(const IndexDrawPass& pass, const ChartBar& bar, double divisor, BarRows* rows) {
  return pass.RowOf(bar.open / divisor, &rows->open) && pass.RowOf(bar.high / divisor, &rows->high) &&
         pass.RowOf(bar.low / divisor, &rows->low) && pass.RowOf(bar.close / divisor, &rows->close);
}

void DrawStyleCandle(const IndexDrawPass& pass, RiseFallTools& tools, const BarRows& y, bool falling, int left,
                int right, int mid) {
  const bool reversed = pass.mapping.reversed;
  int top = std::min(y.open, y.close) - (reversed ? 1 : 0);
  int bottom = std::max(y.open, y.close) + (reversed ? 0 : 1);
  const int row = reversed ? bottom : top;
  const int other = reversed ? top : bottom;
  if (top + 1 == bottom) {
    DrawFlat(pass, left, right, row, tools.ColourFor(falling));
  } else if (left == right) {
    Stroke(pass.dc, left, row, left, other);
  } else {
    const RECT body{left, top, right, bottom};
    if (falling) {
      FillRectNormalized(pass.dc, body, tools.downBrush);
    } else if (pass.kLineMode != 0) {
      FrameRectNormalized(pass.dc, body, tools.upBrush);
    } else {
      FillRectNormalized(pass.dc, body, tools.upBrush);
    }
  }
  // Shadows; each ends next to the body, its end row excluded.
  if (!reversed) {
    bottom -= 1;
    if (y.high != top) Stroke(pass.dc, mid, y.high, mid, top + 1);
    if (y.low != bottom) Stroke(pass.dc, mid, y.low, mid, bottom);
  } else {
    top += 1;
    if (y.high != bottom) Stroke(pass.dc, mid, y.high, mid, bottom - 1);
    if (y.low != top) Stroke(pass.dc, mid, y.low, mid, top);
  }
}

void DrawOhlcBar(const IndexDrawPass& pass, RiseFallTools& tools, const BarRows& y, bool falling, int left,
                 int right, int mid) {
  const int d = pass.mapping.reversed ? -1 : 1;
  if (y.low == y.high) {
    DrawFlat(pass, left, right, y.high, tools.ColourFor(falling));
  } else if (left == right) {
    Stroke(pass.dc, left, y.high, left, y.low + d);
  } else {
    Stroke(pass.dc, mid, y.high, mid, y.low + d);
    const int t = static_cast<int>((static_cast<long long>(mid) - left) * 3 / 5);
    Stroke(pass.dc, mid - t, y.open, mid + 1, y.open);
    const int e = mid + 1 >= right && t != 0 ? 1 : 0;
    Stroke(pass.dc, mid, y.close, right + e, y.close);
  }
}

// The arrow pointing at a bar's high (atHigh) or low, written pixel by pixel in COLOR13, and
// its price label in COLOR43.
void DrawExtremeArrow(const IndexDrawPass& pass, const char* format, std::uint32_t price, double divisor, int mid,
                      int y, bool atHigh) {
  char label[64];
  const int length = std::snprintf(label, sizeof label, format, price / divisor);
  if (length <= 0) return;
  const int shown = std::min<int>(length, static_cast<int>(sizeof label) - 1);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(pass.dc, label, shown, &extent);
  const long long cx = extent.cx;
  const long long cy = extent.cy;

  // The head points at the bar; the shaft and label lie on the side with room for the label.
  const bool onLeft = static_cast<long long>(mid) - cx - kArrowLabelRoom > pass.rect.left;
  const int side = onLeft ? -1 : 1;
  const COLORREF colour = ColorTable[kArrowColour];
  EDibBitmap& dib = *pass.dib;
  dib.SetPixelDirect(mid + side, y, colour);
  for (int dy = -1; dy <= 1; ++dy) dib.SetPixelDirect(mid + 2 * side, y + dy, colour);
  for (int dy = -2; dy <= 2; ++dy) dib.SetPixelDirect(mid + 3 * side, y + dy, colour);
  for (int k = kArrowShaftStart; k <= kArrowShaftEnd; ++k) dib.SetPixelDirect(mid + k * side, y, colour);

  const long long labelLeft = onLeft ? mid - kArrowLabelGap - cx : static_cast<long long>(mid) + kArrowLabelGap;
  long long labelTop = y - cy / 2;
  if (atHigh) {
    labelTop = std::max<long long>(labelTop, static_cast<long long>(pass.rect.top) + PaneTitleHeight);
  } else if (labelTop + cy > static_cast<long long>(pass.rect.bottom) + kLowLabelOverhang) {
    labelTop = static_cast<long long>(pass.rect.bottom) - cy + kLowLabelOverhang;
  }
  SetTextColor(pass.dc, ColorTable[kArrowLabelColour]);
  TextOutA(pass.dc, static_cast<int>(std::clamp<long long>(labelLeft, INT_MIN, INT_MAX)),
           static_cast<int>(std::clamp<long long>(labelTop, INT_MIN, INT_MAX)), label, shown);
}

// KSTICK and BARSTICK: candles or bars, the extreme arrows when the variable takes the scheme's
// colours, and the handles at the closes.
void DrawBarRecords(const IndexDrawPass& pass, const CZvIndexVariable& variable) {
  const bool candles = variable.style == kStyleKStick;
  RiseFallTools tools(pass.dc, variable, candles);
  const double divisor = PriceDivisorOf(pass);
  const bool arrows = !HasOwnColour(variable) && pass.extremesFound;
  char format[16];
  std::snprintf(format, sizeof format, "%%.%df", PriceDecimalsOf(pass));
  bool highArrowDrawn = false;
  bool lowArrowDrawn = false;
  IndexHandleTrail handles;
  for (int column = pass.first; column < pass.end; ++column) {
    const ChartBar* bar = pass.RecordAt<ChartBar>(variable, column);
    BarRows y;
    if (bar == nullptr || !RowsOf(pass, *bar, divisor, &y)) continue;
    const bool falling = bar->open > bar->close;
    tools.SelectFor(falling);
    const int left = pass.BarLeft(column);
    const int right = pass.BarRight(column);
    const int mid = (left + right) >> 1;
    if (candles) {
      DrawStyleCandle(pass, tools, y, falling, left, right, mid);
    } else {
      DrawOhlcBar(pass, tools, y, falling, left, right, mid);
    }
    if (arrows && !highArrowDrawn && bar->high == pass.highestHigh) {
      DrawExtremeArrow(pass, format, bar->high, divisor, mid, y.high, true);
      highArrowDrawn = true;
    }
    if (arrows && !lowArrowDrawn && bar->low == pass.lowestLow) {
      DrawExtremeArrow(pass, format, bar->low, divisor, mid, y.low, false);
      lowArrowDrawn = true;
    }
    if (pass.selected) handles.At(pass.dc, mid, y.close);
  }
}

// TOWERSTICK: the rising part of a record (states 0-3 and 6) from b up to a, hollow with
// KLineMode, and the falling part (states 3-6) from d down to c, which also covers the row of
// its lower price.
void DrawTowers(const IndexDrawPass& pass, const CZvIndexVariable& variable) {
  RiseFallTools tools(pass.dc, variable, true);
  const double divisor = PriceDivisorOf(pass);
  const int lowerEdge = pass.mapping.reversed ? -1 : 1;
  IndexHandleTrail handles;
  for (int column = pass.first; column < pass.end; ++column) {
    const TowerRecord* tower = pass.RecordAt<TowerRecord>(variable, column);
    if (tower == nullptr) continue;
    int ya = 0, yb = 0, yc = 0, yd = 0;
    if (!pass.RowOf(tower->a / divisor, &ya) || !pass.RowOf(tower->b / divisor, &yb) ||
        !pass.RowOf(tower->c / divisor, &yc) || !pass.RowOf(tower->d / divisor, &yd)) {
      continue;
    }
    const int left = pass.BarLeft(column);
    const int right = pass.BarRight(column);
    const int mid = (left + right) >> 1;
    const std::uint32_t state = tower->state;
    if (state < 4 || state == 6) {
      tools.SelectFor(false);
      const int top = tower->a >= tower->b ? ya : yb;
      const int bottom = tower->a >= tower->b ? yb : ya;
      if (top == bottom) {
        DrawFlat(pass, left, right, top, tools.up);
      } else if (left == right) {
        Stroke(pass.dc, left, top, left, bottom);
      } else if (pass.kLineMode != 0) {
        FrameRectNormalized(pass.dc, RECT{left, top, right, bottom}, tools.upBrush);
      } else {
        FillRectNormalized(pass.dc, RECT{left, top, right, bottom}, tools.upBrush);
      }
    }
    if (state > 2) {
      tools.SelectFor(true);
      const int top = tower->c >= tower->d ? yc : yd;
      const int bottom = (tower->c >= tower->d ? yd : yc) + lowerEdge;
      if (top + lowerEdge == bottom) {
        DrawFlat(pass, left, right, top, tools.down);
      } else if (left == right) {
        Stroke(pass.dc, left, top, left, bottom);
      } else {
        FillRectNormalized(pass.dc, RECT{left, top, right, bottom}, tools.downBrush);
      }
    }
    if (pass.selected) handles.At(pass.dc, mid, state <= 2 || state == 6 ? ya : yc);
  }
}

}  // namespace

void DrawPriceStyleVariable(const IndexDrawPass& pass, const CZvIndexVariable& variable) {
  if (pass.dc == nullptr || pass.dib == nullptr || !pass.mapping.Usable()) return;
  switch (variable.style) {
    case kStyleKStick:
    case kStyleBarStick:
      DrawBarRecords(pass, variable);
      break;
    case kStyleTowerStick:
      DrawTowers(pass, variable);
      break;
    default:
      break;
  }
}
