// The straight-line, level, fan, marker and text kinds: their derived points and drawings.
#include "chart/Drawline.h"
#include "chart/LineGeometry.h"
#include "core/CoreUtil.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace zuvo::chart::lines;

namespace zuvo::chart::lines {

ScopedLabelFont::ScopedLabelFont(HDC dc, COLORREF textColour)
    : dc_(dc),
      font_(CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_SWISS, "Tahoma")) {
  previousFont_ = SelectObject(dc_, font_);
  previousColour_ = SetTextColor(dc_, textColour);
  previousMode_ = SetBkMode(dc_, TRANSPARENT);
}
ScopedLabelFont::~ScopedLabelFont() {
  SetBkMode(dc_, previousMode_);
  SetTextColor(dc_, previousColour_);
  SelectObject(dc_, previousFont_);
  DeleteObject(font_);
}

}  // namespace zuvo::chart::lines

namespace {

constexpr int kFallingColour = 1;  // COLOR02
constexpr int kRisingColour = 2;   // COLOR03

// Row of the line through (xa, ya) and (xb, yb) at column x, and column at row y.
int RowOnLine(double xa, double ya, double xb, double yb, double x) {
  return SaturatePixel(ya - (ya - yb) * (xa - x) / (xa - xb));
}
int ColumnOnLine(double xa, double ya, double xb, double yb, double y) {
  return SaturatePixel(xa - (xa - xb) * (ya - y) / (ya - yb));
}

// An end of the line through (xa, ya), (xb, yb) at the pane edge column `edgeX` with its row
// `row` there: kept when the row lies in the pane, else moved to the row it crossed with its
// column recomputed on the line.
LinePoint EdgeEnd(const CLineContext& c, int edgeX, int row, double xa, double ya, double xb, double yb) {
  if (row >= c.top && row <= c.bottom) return At(edgeX, row);
  const int clampedRow = row > c.bottom ? c.bottom : c.top;
  if (ya == yb) return At(edgeX, clampedRow);
  return At(ColumnOnLine(xa, ya, xb, yb, clampedRow), clampedRow);
}

float LevelPrice(const CLineContext& c, double row) {
  const double height = static_cast<double>(c.bottom) - c.top;
  if (height == 0.0) return static_cast<float>(c.maxPrice);
  return static_cast<float>(c.maxPrice - (row - c.top) * (c.maxPrice - c.minPrice) / height);
}

}  // namespace

// ---- Derived points ---------------------------------------------------------------------------

void TLine::ComputeExtendedLine(int x0, int y0, int x1, int y1) {
  const CLineContext& c = context;
  if (y0 == y1) {
    derived[0] = At(c.left, y0);
    derived[1] = At(c.right, y0);
  } else if (x0 == x1) {
    derived[0] = At(x0, c.top);
    derived[1] = At(x0, c.bottom);
  } else {
    derived[0] = EdgeEnd(c, c.left, RowOnLine(x1, y1, x0, y0, c.left), x1, y1, x0, y0);
    derived[1] = EdgeEnd(c, c.right, RowOnLine(x1, y1, x0, y0, c.right), x1, y1, x0, y0);
  }
}

void TLine::ComputeParallelLines(int x0, int y0, int x1, int y1) {
  const CLineContext& c = context;
  if (y0 == y1 || x0 == x1) {
    for (int k = 0; k < 3; ++k) {
      derived[2 * k] = y0 == y1 ? At(c.left, y0) : At(x0, c.top);
      derived[2 * k + 1] = y0 == y1 ? At(c.right, y0) : At(x0, c.bottom);
    }
    return;
  }
  const int dy = SaturatePixel64(static_cast<std::int64_t>(y1) - y0);
  const int mainLeft = RowOnLine(x1, y1, x0, y0, c.left);
  const int mainRight = RowOnLine(x1, y1, x0, y0, c.right);
  // The upper parallel D0-D1 passes through (x1, y0), the lower D2-D3 through (x0, y1), the main
  // line D4-D5 through both anchors; each end leaving the pane is recomputed on its own line.
  const int offsets[3] = {-dy, dy, 0};
  for (int k = 0; k < 3; ++k) {
    const int rowLeft = SaturatePixel64(static_cast<std::int64_t>(mainLeft) + offsets[k]);
    const int rowRight = SaturatePixel64(static_cast<std::int64_t>(mainRight) + offsets[k]);
    const double ya = static_cast<double>(y1) + offsets[k];
    const double yb = static_cast<double>(y0) + offsets[k];
    derived[2 * k] = EdgeEnd(c, c.left, rowLeft, x1, ya, x0, yb);
    derived[2 * k + 1] = EdgeEnd(c, c.right, rowRight, x1, ya, x0, yb);
  }
}

void TLine::ComputeGoldenLevels(int x0, int y0, int x1, int y1) {
  (void)x0;
  (void)x1;
  static constexpr float kRatios[7] = {0.0f, 1.0f, 0.382f, 0.5f, 0.618f, 1.618f, 2.618f};
  const CLineContext& c = context;
  for (int k = 0; k < 7; ++k) {
    const float row = static_cast<float>(y0) + static_cast<float>(y1 - static_cast<std::int64_t>(y0)) * kRatios[k];
    const int y = SaturatePixel(row);
    derived[2 * k] = At(c.left, y);
    derived[2 * k].price = LevelPrice(c, row);
    derived[2 * k + 1] = At(c.right, y);
  }
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[2].y;
}

void TLine::ComputeQuarterLevels(int x0, int y0, int x1, int y1) {
  (void)x0;
  (void)x1;
  const CLineContext& c = context;
  const std::int64_t span = static_cast<std::int64_t>(y1) - y0;
  for (int i = 0; i < 5; ++i) {
    const int y = SaturatePixel64(y0 + span * i / 4);
    derived[2 * i] = At(c.left, y);
    derived[2 * i].price = LevelPrice(c, y);
    derived[2 * i + 1] = At(c.right, y);
  }
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[9].y;
}

void TLine::ComputeEighthThirdLevels(int x0, int y0, int x1, int y1) {
  (void)x0;
  (void)x1;
  const CLineContext& c = context;
  const std::int64_t span = static_cast<std::int64_t>(y1) - y0;
  auto level = [&](int index, std::int64_t row) {
    const int y = SaturatePixel64(row);
    derived[2 * index] = At(c.left, y);
    derived[2 * index].price = LevelPrice(c, y);
    derived[2 * index + 1] = At(c.right, y);
  };
  for (int j = 0; j <= 8; ++j) level(j, y0 + span * j / 8);
  for (int k = 1; k <= 2; ++k) level(8 + k, y0 + k * span / 3);
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[16].y;
}

void TLine::ComputeRectangle(int x0, int y0, int x1, int y1) {
  derived[0] = anchors[0];
  derived[2] = anchors[1];
  derived[1] = At(x1, y0);
  derived[3] = At(x0, y1);
}

bool TLine::ComputeFan(int x0, int y0, int x1, int y1) {
  if (x1 < x0) return false;
  const CLineContext& c = context;
  const std::int64_t ex = (static_cast<std::int64_t>(x1) - x0) / 5;
  const std::int64_t ey = (static_cast<std::int64_t>(y1) - y0) / 5;
  const double dxAll = static_cast<double>(x1) - x0;
  for (int i = 0; i < 18; i += 2) derived[i] = At(x0, y0);
  for (int k = 1; k <= 5; ++k) {
    const double hk = k < 5 ? static_cast<double>(k * ex) : dxAll;
    LinePoint& end = derived[2 * (k - 1) + 1];
    if (y1 < y0) {
      const double rise = static_cast<double>(y0) - y1;
      const int column = SaturatePixel(x0 + hk / rise * (static_cast<double>(y0) - c.top));
      if (column > c.right && hk != 0.0) {
        end = At(c.right, SaturatePixel(y0 - std::trunc(rise / hk * (static_cast<double>(c.right) - x0))));
      } else {
        end = At(column, c.top);
      }
    } else if (y0 == y1) {
      end = At(c.right, y0);
    } else {
      const double fall = static_cast<double>(y1) - y0;
      const int column = SaturatePixel(hk / fall * (static_cast<double>(c.bottom) - y0) + x0);
      if (column > c.right && hk != 0.0) {
        end = At(c.right, SaturatePixel(fall / hk * (static_cast<double>(c.right) - x0) + y0));
      } else {
        end = At(column, c.bottom);
      }
    }
  }
  for (int k = 1; k <= 4; ++k) {
    const double step = static_cast<double>(k) * static_cast<double>(ey < 0 ? -ey : ey);
    LinePoint& end = derived[10 + 2 * (k - 1) + 1];
    if (y1 < y0) {
      if (x0 == x1) {
        end = At(x0, c.top);
        continue;
      }
      const int row = SaturatePixel(y0 - std::trunc(step / dxAll * (static_cast<double>(c.right) - x0)));
      if (row < c.top && step != 0.0) {
        end = At(SaturatePixel(x0 + dxAll / step * (static_cast<double>(y0) - c.top)), c.top);
      } else {
        end = At(c.right, row);
      }
    } else {
      if (x0 == x1) {
        end = At(x0, c.bottom);
        continue;
      }
      const int row = SaturatePixel(y0 + step / dxAll * (static_cast<double>(c.right) - x0));
      if (row > c.bottom && step != 0.0) {
        end = At(SaturatePixel(x0 + dxAll / step * (static_cast<double>(c.bottom) - y0)), c.bottom);
      } else {
        end = At(c.right, row);
      }
    }
  }
  return true;
}

bool TLine::ComputeSpeedResistance(int x0, int y0, int x1, int y1) {
  if (x1 < x0) return false;
  const CLineContext& c = context;
  const double dx = static_cast<double>(x1) - x0;
  const bool rising = y1 < y0;
  const double span = rising ? static_cast<double>(y0) - y1 : static_cast<double>(y1) - y0;
  const float e = static_cast<float>(span) * (1.0f / 3.0f);
  const double heights[3] = {e, 2.0 * e, span};
  for (int k = 0; k < 3; ++k) {
    const double hk = heights[k];
    derived[2 * k] = At(x0, y0);
    LinePoint& end = derived[2 * k + 1];
    if (rising) {
      const int column = SaturatePixel(x0 + dx / hk * (static_cast<double>(y0) - c.top));
      if (column > c.right && dx != 0.0) {
        end = At(c.right, SaturatePixel(y0 - std::trunc(hk / dx * (static_cast<double>(c.right) - x0))));
      } else {
        end = At(column, c.top);
      }
    } else if (y0 == y1) {
      end = At(c.right, y0);
    } else {
      const int column = SaturatePixel(dx / hk * (static_cast<double>(c.bottom) - y0) + x0);
      if (column > c.right && dx != 0.0) {
        end = At(c.right, SaturatePixel(hk / dx * (static_cast<double>(c.right) - x0) + y0));
      } else {
        end = At(column, c.bottom);
      }
    }
  }
  return true;
}

// ---- Drawing ----------------------------------------------------------------------------------

void TLine::DrawKind(HDC dc) {
  const CLineContext& c = context;
  switch (kind) {
    case kKindStraightLine: DrawSegmentAt(derived[0], derived[1], dc, false); break;
    case kKindSegment:
      if (derived[0].state != kPointNotSet && derived[1].state != kPointNotSet)
        DrawSegmentAt(derived[0], derived[1], dc, false);
      break;
    case kKindParallel:
      DrawSegmentAt(derived[4], derived[5], dc, false);
      DrawSegmentAt(derived[0], derived[1], dc, false);
      DrawSegmentAt(derived[2], derived[3], dc, false);
      break;
    case kKindSine: DrawSine(dc); break;
    case kKindGolden: DrawLevels(dc, 7, 0, 1, true); break;
    case kKindPercent: DrawLevels(dc, 5, 0, 4, false); break;
    case kKindComplexPercent: DrawLevels(dc, 11, 0, 8, false); break;
    case kKindArc: DrawArc(dc); break;
    case kKindRectangle:
      if (anchors[0].x >= c.left && anchors[1].x < c.right && anchors[0].y >= c.top && anchors[0].y < c.bottom) {
        DrawSegmentAt(derived[0], derived[1], dc, false);
        DrawSegmentAt(derived[1], derived[2], dc, false);
        DrawSegmentAt(derived[2], derived[3], dc, false);
        DrawSegmentAt(derived[0], derived[3], dc, false);
      }
      break;
    case kKindFan:
      if (anchors[0].x <= anchors[1].x) DrawRays(dc, 9, 4);
      break;
    case kKindSpeedResistance:
      if (anchors[0].x <= anchors[1].x) DrawRays(dc, 3, 2);
      break;
    case kKindFibonacciCycle: DrawFibonacciCycle(dc); break;
    case kKindCycleLines: DrawCycleLines(dc); break;
    case kKindRegressionZone:
    case kKindRegressionChannel: {
      // Only computed lines are drawn, and only while anchor 1 lies on a later column.
      if (c.timeCount == 0 || derived[4].state == kPointNotSet) break;
      if (ColumnOf(c, anchors[0].x) >= ColumnOf(c, anchors[1].x)) break;
      if (kind == kKindRegressionZone) {
        DrawSegmentAt(derived[4], derived[5], dc, false);
        DrawDottedSegmentAt(derived[0], derived[1], dc, false);
        DrawDottedSegmentAt(derived[2], derived[3], dc, false);
      } else {
        DrawSegmentAt(derived[0], derived[1], dc, false);
        DrawSegmentAt(derived[2], derived[3], dc, false);
        DrawSegmentAt(derived[4], derived[5], dc, false);
        DrawDottedSegmentAt(derived[1], derived[6], dc, false);
        DrawDottedSegmentAt(derived[5], derived[7], dc, false);
        DrawDottedSegmentAt(derived[3], derived[8], dc, false);
      }
      break;
    }
    case kKindText: DrawText(dc); break;
    case kKindUpArrow: DrawUpArrow(dc); break;
    case kKindDownArrow: DrawDownArrow(dc); break;
    case kKindDownRightArrow: DrawDownRightArrow(dc); break;
    case kKindDownLeftArrow: DrawDownLeftArrow(dc); break;
    case kKindUpRightArrow: DrawUpRightArrow(dc); break;
    case kKindUpLeftArrow: DrawUpLeftArrow(dc); break;
    case kKindHorizontal: DrawHorizontal(dc); break;
    case kKindVertical: DrawVertical(dc); break;
    case kKindBisectorUp: DrawBisectorUp(dc); break;
    case kKindBisectorDown: DrawBisectorDown(dc); break;
    default: break;
  }
}

void TLine::DrawLevels(HDC dc, int levelCount, int solidA, int solidB, bool topInclusive) {
  static const char* const kGoldenLabels[7] = {"", "", "38.2% ", "50%   ", "61.8% ", "161.8%", "261.8%"};
  static const char* const kQuarterLabels[5] = {"", "25%", "50%", "75%", ""};
  static const char* const kEighthLabels[11] = {"",      "12.5%", "25%  ", "37.5%", "50%  ", "62.5%",
                                                "75%  ", "87.5%", "",      "33.3%", "66.7%"};
  const CLineContext& c = context;
  const char* const* labels = kind == kKindGolden ? kGoldenLabels : kind == kKindPercent ? kQuarterLabels : kEighthLabels;
  const int labelLength = kind == kKindGolden ? 6 : kind == kKindPercent ? 3 : 5;
  char format[16];
  std::snprintf(format, sizeof format, "%%-7.%df", DecimalsOf(c));
  bool anyLabel = false;
  for (int k = 0; k < levelCount; ++k) {
    const int row = derived[2 * k].y;
    const bool inside = topInclusive ? (row >= c.top && row <= c.bottom) : (row > c.top && row < c.bottom);
    if (!inside) continue;
    if (k == solidA || k == solidB) {
      DrawSegmentAt(derived[2 * k], derived[2 * k + 1], dc, false);
    } else {
      DrawDottedSegmentAt(derived[2 * k], derived[2 * k + 1], dc, false);
      anyLabel = true;
    }
  }
  if (!anyLabel) return;
  ScopedLabelFont font(dc, ContrastColor(false));
  for (int k = 0; k < levelCount; ++k) {
    const int row = derived[2 * k].y;
    const bool inside = topInclusive ? (row >= c.top && row <= c.bottom) : (row > c.top && row < c.bottom);
    if (!inside || k == solidA || k == solidB) continue;
    TextOutA(dc, derived[2 * k].x + 4, row, labels[k], labelLength);
    char price[64];
    const int length =
        std::snprintf(price, sizeof price, format, PrintableNumber(derived[2 * k].price, DecimalsOf(c)));
    const int shown = std::clamp(length, 0, static_cast<int>(sizeof price) - 1);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, price, shown, &extent);
    TextOutA(dc, c.right - extent.cx, row, price, shown);
  }
}

void TLine::DrawRays(HDC dc, int rayCount, int solidRay) {
  const CLineContext& c = context;
  for (int k = 0; k < rayCount; ++k) {
    const LinePoint& a = derived[2 * k];
    const LinePoint& b = derived[2 * k + 1];
    if (!PointInPane(c, a) || !PointInPane(c, b)) continue;
    if (k == solidRay) {
      DrawSegmentAt(a, b, dc, false);
    } else {
      DrawDottedSegmentAt(a, b, dc, false);
    }
  }
}

void TLine::DrawMarker(HDC dc, int colourIndex, const POINT* vertices, int left, int top, int right, int bottom) {
  const CLineContext& c = context;
  if (left < c.left || top < c.top || right >= c.right || bottom >= c.bottom) return;
  const int previous = SetROP2(dc, R2_COPYPEN);
  {
    ScopedPen pen(dc, PS_SOLID, ColorTable[colourIndex]);
    POINT closed[8];
    std::copy(vertices, vertices + 7, closed);
    closed[7] = vertices[0];
    Polyline(dc, closed, 8);
  }
  SetROP2(dc, previous);
}

namespace {
// Marker vertices relative to the anchor; boxes as (left, top, right, bottom) offsets.
struct Marker {
  int colour;
  int box[4];
  POINT vertices[7];
};
constexpr Marker kUp{kRisingColour, {-4, -9, 4, 3}, {{0, -9}, {-4, -5}, {-2, -5}, {-2, 3}, {2, 3}, {2, -5}, {4, -5}}};
constexpr Marker kDown{kFallingColour, {-4, -3, 4, 9}, {{0, 9}, {-4, 5}, {-2, 5}, {-2, -3}, {2, -3}, {2, 5}, {4, 5}}};
constexpr Marker kDownRight{kFallingColour, {-6, -6, 4, 4}, {{4, 4}, {4, -3}, {2, -1}, {-5, -8}, {-8, -5}, {-1, 2}, {-3, 4}}};
constexpr Marker kDownLeft{kFallingColour, {-4, -6, 6, 4}, {{-4, 4}, {-4, -3}, {-2, -1}, {5, -8}, {8, -5}, {1, 2}, {3, 4}}};
constexpr Marker kUpRight{kRisingColour, {-6, -4, 4, 6}, {{4, -4}, {4, 3}, {2, 1}, {-5, 8}, {-8, 5}, {-1, -2}, {-3, -4}}};
constexpr Marker kUpLeft{kRisingColour, {-4, -4, 6, 6}, {{-4, -4}, {-4, 3}, {-2, 1}, {5, 8}, {8, 5}, {1, -2}, {3, -4}}};
}  // namespace

#define ZUVO_DRAW_MARKER(Method, shape)                                                                    \
  void TLine::Method(HDC dc) {                                                                            \
    const std::int64_t x = anchors[0].x, y = anchors[0].y;                                                \
    /* Far-off anchors are never inside the pane: keep the offsets from overflowing. */                   \
    if (std::llabs(x) > kPixelLimit || std::llabs(y) > kPixelLimit) return;                               \
    POINT v[7];                                                                                           \
    for (int i = 0; i < 7; ++i) v[i] = POINT{static_cast<LONG>(x + shape.vertices[i].x),                   \
                                             static_cast<LONG>(y + shape.vertices[i].y)};                  \
    DrawMarker(dc, shape.colour, v, static_cast<int>(x + shape.box[0]), static_cast<int>(y + shape.box[1]),  \
               static_cast<int>(x + shape.box[2]), static_cast<int>(y + shape.box[3]));                     \
  }
ZUVO_DRAW_MARKER(DrawUpArrow, kUp)
ZUVO_DRAW_MARKER(DrawDownArrow, kDown)
ZUVO_DRAW_MARKER(DrawDownRightArrow, kDownRight)
ZUVO_DRAW_MARKER(DrawDownLeftArrow, kDownLeft)
ZUVO_DRAW_MARKER(DrawUpRightArrow, kUpRight)
ZUVO_DRAW_MARKER(DrawUpLeftArrow, kUpLeft)
#undef ZUVO_DRAW_MARKER

void TLine::DrawHorizontal(HDC dc) {
  const CLineContext& c = context;
  const int y = anchors[0].y;
  if (y >= c.top && y < c.bottom) DrawSegmentAt(At(c.left, y), At(c.right, y), dc, false);
}

void TLine::DrawVertical(HDC dc) {
  const CLineContext& c = context;
  const int x = anchors[0].x;
  if (x >= c.left && x < c.right) DrawSegmentAt(At(x, c.top), At(x, c.bottom), dc, false);
}

void TLine::DrawBisectorUp(HDC dc) {
  const CLineContext& c = context;
  const int x = anchors[0].x, y = anchors[0].y;
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
  const int m = std::min(c.right - x, y - c.top);
  DrawSegmentAt(anchors[0], At(x + m, y - m), dc, false);
}

void TLine::DrawBisectorDown(HDC dc) {
  const CLineContext& c = context;
  const int x = anchors[0].x, y = anchors[0].y;
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return;
  const int m = std::min(c.right - x, c.bottom - y);
  DrawSegmentAt(anchors[0], At(x + m, y + m), dc, false);
}

namespace {
HFONT CreateTextFont(const TLine& line, bool withStyle) {
  char face[kLineFaceSize];
  std::memcpy(face, line.fontFace, sizeof face);
  face[kLineFaceSize - 1] = '\0';
  const std::uint32_t style = withStyle ? line.fontStyle : 0;
  return CreateFontA(line.fontHeight, 0, 0, 0, (style & kFontBold) != 0 ? FW_BOLD : FW_NORMAL,
                     (style & kFontItalic) != 0, (style & kFontUnderline) != 0, (style & kFontStrikeout) != 0,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
}
int TextLength(const TLine& line) {
  const void* end = std::memchr(line.text, '\0', kLineTextSize);
  return end == nullptr ? kLineTextSize : static_cast<int>(static_cast<const char*>(end) - line.text);
}
}  // namespace

void TLine::DrawText(HDC dc) {
  const CLineContext& c = context;
  const int length = TextLength(*this);
  HFONT font = CreateTextFont(*this, true);
  HGDIOBJ previousFont = SelectObject(dc, font);
  SIZE extent{0, 0};
  GetTextExtentPoint32A(dc, text, length, &extent);
  if ((fontStyle & kFontItalic) != 0) extent.cx += std::abs(fontHeight) / 2;
  textSize = extent;
  // The text box cut to the pane; the text is written inside it only.
  const std::int64_t x = anchors[0].x, y = anchors[0].y;
  const int boxLeft = static_cast<int>(std::max<std::int64_t>(x, c.left));
  const int boxTop = static_cast<int>(std::max<std::int64_t>(y, c.top));
  const int boxRight = static_cast<int>(std::min<std::int64_t>(x + extent.cx, c.right));
  const int boxBottom = static_cast<int>(std::min<std::int64_t>(y + extent.cy, c.bottom));
  if (boxLeft < boxRight && boxTop < boxBottom && length > 0) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, boxLeft, boxTop, boxRight, boxBottom);
    SetTextColor(dc, ContrastColor(false));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, anchors[0].x, anchors[0].y, text, length);
    RestoreDC(dc, saved);
  }
  SelectObject(dc, previousFont);
  DeleteObject(font);
}

void TLine::MeasureText() {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HFONT font = CreateTextFont(*this, false);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{0, 0};
  if (GetTextExtentPoint32A(dc, text, TextLength(*this), &extent)) textSize = extent;
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
}
