// The drawing calls of a formula: texts, icons, pictures, sticks, candles and backgrounds.
#include "formula/IndexDrawParts.h"

#include "core/GuardedAlloc.h"
#include "data/UtilData.h"
#include "formula/IndexEval.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"
#include "platform/drawing/GdiTransparent.h"
#include "platform/desktop/Library.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace index_draw;

constexpr COLORREF kIconTransparent = RGB(255, 0, 255);
constexpr std::uint32_t kFirstIcon = 1;
constexpr std::uint32_t kLastIcon = 14;
constexpr int kTextGap = 3;            // DRAWTEXT's box keeps 3 pixels from the anchor (2 on the far side)
constexpr std::size_t kMaxText = 256;
// Sticks reaching further than this off the pane are cut here: nothing of them shows beyond,
// and the drawing functions keep their sums within 32 bits.
constexpr long long kCoordinateLimit = 1 << 28;

// trunc(v) held to the int range; false for a value that is not finite.
bool SaturatedInt(double v, int* out) {
  if (!std::isfinite(v)) return false;
  if (v <= static_cast<double>(INT_MIN)) {
    *out = INT_MIN;
  } else if (v >= static_cast<double>(INT_MAX)) {
    *out = INT_MAX;
  } else {
    *out = static_cast<int>(v);
  }
  return true;
}

int Limited(long long v) { return static_cast<int>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)); }

COLORREF CallColour(const CZvIndexDraw& call, COLORREF fallback) {
  return call.colour == CZvIndexDraw::kDefaultColour ? fallback : call.colour;
}

// Without COLOR: the inverse of the chart's background.
COLORREF DefaultColour(const CZvIndexDraw& call) { return CallColour(call, ColorTable[kBackgroundColour] ^ 0xFFFFFF); }

// The value of array k at a bar; false when the array is missing, too short or not finite.
bool ValueAt(const CZvIndexDraw& call, int k, int bar, double* value) {
  const double* values = call.values[k];
  if (values == nullptr || bar < 0 || (bar + 1ull) * sizeof(double) > GuardedSize(values)) return false;
  *value = values[bar];
  return std::isfinite(*value);
}

bool HasArrays(const CZvIndexDraw& call, int count) {
  for (int k = 0; k < count; ++k) {
    if (call.values[k] == nullptr) return false;
  }
  return true;
}

bool EndsWithBmp(const char* name, std::size_t length) {
  static constexpr char kExtension[] = ".bmp";
  constexpr std::size_t kLength = sizeof kExtension - 1;
  if (length < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    const char c = name[length - kLength + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kExtension[i]) return false;
  }
  return true;
}

// A picture name of a formula names a file of the picture folder and nothing else: no folder
// separator (a GBK trail byte may equal '\'), no drive, no "..".
bool IsPlainPictureName(const char* name, std::size_t length) {
  if (length == 0) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x81 && c <= 0xFE && i + 1 < length) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return false;
    if (c == '.' && i + 1 < length && name[i + 1] == '.') return false;
  }
  return true;
}

// The file a picture call reads; false when there is none to read.
bool PicturePath(const CZvIndexDraw& call, char* path, std::size_t size) {
  if (call.kind == kDrawIcon) {
    const std::uint32_t number = std::clamp(call.IconNumber(), kFirstIcon, kLastIcon);
    std::snprintf(path, size, "..\\cfg\\Icon\\Icon%u.bmp", number);
    return true;
  }
  const std::size_t length = strnlen(call.text, kMaxText);
  if (!IsPlainPictureName(call.text, length)) return false;
  const char* format = EndsWithBmp(call.text, length) ? "..\\cfg\\Bmp\\%.*s" : "..\\cfg\\Bmp\\%.*s.bmp";
  const int written = std::snprintf(path, size, format, static_cast<int>(length), call.text);
  return written > 0 && static_cast<std::size_t>(written) < size;
}

// The call's picture, loaded when none is cached. A failed load caches nothing, so the next
// paint tries again.
HBITMAP Picture(CZvIndexDraw& call, SIZE* size) {
  if (call.bitmap == nullptr) {
    char path[kMaxText + 32];
    if (!PicturePath(call, path, sizeof path)) return nullptr;
    call.bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (call.bitmap == nullptr) return nullptr;
  }
  BITMAP info{};
  if (GetObjectA(call.bitmap, sizeof info, &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
  *size = SIZE{info.bmWidth, info.bmHeight};
  return call.bitmap;
}

using TransparentBltProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

// TransparentBlt of the blit library, looked up until it is found.
TransparentBltProc TransparentCopy() {
  static TransparentBltProc found = nullptr;
  if (found != nullptr) return found;
  HMODULE module = zuvo::platform::library::FindLoadedModule("Msimg32.dll");
  if (module == nullptr) module = LoadLibraryA("Msimg32.dll");
  if (module == nullptr) return nullptr;
  found = reinterpret_cast<TransparentBltProc>(GetProcAddress(module, "TransparentBlt"));
  return found;
}

// A box placed by the alignment word around the anchor, clipped to the pane.
struct Box {
  long long left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};

long long Place(long long anchor, long long extent, std::uint32_t align, long long nearGap, long long farGap) {
  switch (align) {
    case 1:
      return anchor - (extent >> 1);
    case 2:
      return anchor - extent - farGap;
    default:
      return anchor + nearGap;
  }
}

Box PlaceBox(int x, int y, SIZE size, std::uint32_t alignment, bool text) {
  const long long nearGap = text ? kTextGap : 0;
  const long long farGap = text ? kTextGap - 1 : 0;
  Box box{};
  box.left = Place(x, size.cx, alignment & 0xFFFF, nearGap, farGap);
  box.top = Place(y, size.cy, alignment >> 16, nearGap, farGap);
  box.right = box.left + size.cx;
  box.bottom = box.top + size.cy;
  return box;
}

Box Clip(const Box& box, const RECT& rect) {
  return {std::max<long long>(box.left, rect.left), std::max<long long>(box.top, rect.top),
          std::min<long long>(box.right, rect.right), std::min<long long>(box.bottom, rect.bottom)};
}

class ScopedBrush {
 public:
  explicit ScopedBrush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
  ~ScopedBrush() {
    if (brush_ != nullptr) DeleteObject(brush_);
  }
  ScopedBrush(const ScopedBrush&) = delete;
  ScopedBrush& operator=(const ScopedBrush&) = delete;
  HBRUSH get() const { return brush_; }

 private:
  HBRUSH brush_;
};

// A picture selected into a memory context for one copy.
class PictureDc {
 public:
  PictureDc(HDC compatible, HBITMAP picture) : dc_(CreateCompatibleDC(compatible)) {
    if (dc_ != nullptr) previous_ = SelectObject(dc_, picture);
  }
  ~PictureDc() {
    if (dc_ == nullptr) return;
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  PictureDc(const PictureDc&) = delete;
  PictureDc& operator=(const PictureDc&) = delete;
  HDC get() const { return previous_ != nullptr ? dc_ : nullptr; }

 private:
  HDC dc_;
  HGDIOBJ previous_ = nullptr;
};

void DrawTextAt(HDC dc, const CZvIndexDraw& call, int x, int y, const RECT& rect) {
  const int length = static_cast<int>(strnlen(call.text, kMaxText));
  const COLORREF colour = DefaultColour(call);
  SIZE extent{};
  if (length > 0 && GetTextExtentPoint32A(dc, call.text, length, &extent)) {
    const Box box = PlaceBox(x, y, extent, call.alignment, true);
    const Box clipped = Clip(box, rect);
    if (!clipped.Empty()) {
      // The text is written into a copy of the box's pixels, so it cannot run past the box.
      const int width = static_cast<int>(clipped.right - clipped.left);
      const int height = static_cast<int>(clipped.bottom - clipped.top);
      const int left = static_cast<int>(clipped.left);
      const int top = static_cast<int>(clipped.top);
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP copy = memory != nullptr ? CreateCompatibleBitmap(dc, width, height) : nullptr;
      if (copy != nullptr) {
        HGDIOBJ previousBitmap = SelectObject(memory, copy);
        HGDIOBJ previousFont = SelectObject(memory, GetCurrentObject(dc, OBJ_FONT));
        BitBlt(memory, 0, 0, width, height, dc, left, top, SRCCOPY);
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, colour);
        TextOutA(memory, static_cast<int>(box.left - clipped.left), static_cast<int>(box.top - clipped.top), call.text,
                 length);
        BitBlt(dc, left, top, width, height, memory, 0, 0, SRCCOPY);
        if (previousFont != nullptr) SelectObject(memory, previousFont);
        SelectObject(memory, previousBitmap);
        DeleteObject(copy);
      }
      if (memory != nullptr) DeleteDC(memory);
    }
  }
  // The 3 x 3 dot at the anchor, kept inside the pane like the text.
  const Box dot = Clip(Box{x - 1LL, y - 1LL, x + 2LL, y + 2LL}, rect);
  if (dot.Empty()) return;
  ScopedBrush brush(colour);
  const RECT area{static_cast<int>(dot.left), static_cast<int>(dot.top), static_cast<int>(dot.right),
                  static_cast<int>(dot.bottom)};
  FillRect(dc, &area, brush.get());
}

void DrawPictureAt(HDC dc, CZvIndexDraw& call, int x, int y, const RECT& rect) {
  SIZE size{};
  HBITMAP picture = Picture(call, &size);
  if (picture == nullptr) return;
  const Box box = PlaceBox(x, y, size, call.alignment, false);
  const Box clipped = Clip(box, rect);
  if (clipped.Empty()) return;
  TransparentBltProc transparent = nullptr;
  if (call.kind == kDrawIcon && (transparent = TransparentCopy()) == nullptr) return;
  PictureDc source(dc, picture);
  if (source.get() == nullptr) return;
  const int left = static_cast<int>(clipped.left);
  const int top = static_cast<int>(clipped.top);
  const int width = static_cast<int>(clipped.right - clipped.left);
  const int height = static_cast<int>(clipped.bottom - clipped.top);
  const int sourceX = static_cast<int>(clipped.left - box.left);
  const int sourceY = static_cast<int>(clipped.top - box.top);
  if (call.kind == kDrawIcon) {
    transparent(dc, left, top, width, height, source.get(), sourceX, sourceY, width, height, kIconTransparent);
  } else {
    BitBlt(dc, left, top, width, height, source.get(), sourceX, sourceY, SRCCOPY);
  }
}

// A stick from P1 to P2, W quarters of the bar width wide, centred on the column; hollow when E
// is not 0.
void DrawStick(EDibBitmap& dib, const CZvIndexDraw& call, double g, double w, int column, int first, int bar,
               const PaneMapping& mapping, const RECT& rect) {
  double p1 = 0, p2 = 0, width = 0, hollow = 0;
  if (!ValueAt(call, 0, bar, &p1) || !ValueAt(call, 1, bar, &p2) || !ValueAt(call, 2, bar, &width)) return;
  const double* hollowValues = call.values[3];
  if (hollowValues == nullptr || (bar + 1ull) * sizeof(double) > GuardedSize(hollowValues)) return;
  hollow = hollowValues[bar];
  int offset = 0, span = 0, y1 = 0, y2 = 0;
  if (!SaturatedInt(g + (g + w) * (column - first) + w * (1 - width * 0.25) * 0.5, &offset)) return;
  if (!SaturatedInt(w * width * 0.25, &span)) return;
  if (!mapping.ValueToY(p1, &y1) || !mapping.ValueToY(p2, &y2)) return;
  const int left = Limited(static_cast<long long>(rect.left) + offset);
  const int right = Limited(static_cast<long long>(left) + span);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2) + 1;
  const COLORREF colour = DefaultColour(call);
  HDC dc = dib.memDc;
  if (top + 1 == bottom) {
    if (left == right) {
      dib.SetPixelDirect(left, top, colour);
      return;
    }
    ScopedObject pen(dc, CreatePen(PS_SOLID, 1, colour));
    Stroke(dc, left, top, right, top);
    return;
  }
  if (left == right) {
    ScopedObject pen(dc, CreatePen(PS_SOLID, 1, colour));
    Stroke(dc, left, top, left, bottom);
    return;
  }
  ScopedBrush brush(colour);
  const RECT box{left, top, right, bottom};
  if (hollow == 0) {
    FillRectNormalized(dc, box, brush.get());
  } else {
    FrameRectNormalized(dc, box, brush.get());
  }
}

// A candle from the call's H, O, L and C, built the same way whichever way the axis runs.
void DrawCallCandle(EDibBitmap& dib, const CZvIndexDraw& call, double g, double w, int column, int first, int bar,
                const PaneMapping& mapping, const RECT& rect, int kLineMode) {
  double high = 0, open = 0, low = 0, close = 0;
  if (!ValueAt(call, 0, bar, &high) || !ValueAt(call, 1, bar, &open) || !ValueAt(call, 2, bar, &low) ||
      !ValueAt(call, 3, bar, &close)) {
    return;
  }
  int yHigh = 0, yOpen = 0, yLow = 0, yClose = 0, offset = 0, span = 0;
  if (!mapping.ValueToY(high, &yHigh) || !mapping.ValueToY(open, &yOpen) || !mapping.ValueToY(low, &yLow) ||
      !mapping.ValueToY(close, &yClose)) {
    return;
  }
  if (!SaturatedInt(g + (g + w) * (column - first), &offset) || !SaturatedInt(w, &span)) return;
  const int left = Limited(static_cast<long long>(rect.left) + offset);
  const int right = Limited(static_cast<long long>(left) + span);
  const int mid = (left + right) >> 1;
  const bool falling = open > close;
  const COLORREF upColour = CallColour(call, ColorTable[kRisingColour]);
  const COLORREF downColour = CallColour(call, ColorTable[kFallingColour]);
  const COLORREF colour = falling ? downColour : upColour;
  HDC dc = dib.memDc;
  ScopedObject pen(dc, CreatePen(PS_SOLID, 1, colour));
  int top = std::min(yOpen, yClose);
  int bottom = std::max(yOpen, yClose) + 1;
  if (top + 1 == bottom) {
    if (left == right) {
      dib.SetPixelDirect(left, top, colour);
    } else {
      Stroke(dc, left, top, right, top);
    }
  } else if (left == right) {
    Stroke(dc, left, top, left, bottom);
  } else {
    ScopedBrush brush(colour);
    const RECT box{left, top, right, bottom};
    if (!falling && kLineMode != 0) {
      FrameRectNormalized(dc, box, brush.get());
    } else {
      FillRectNormalized(dc, box, brush.get());
    }
  }
  bottom -= 1;
  if (yHigh != top) Stroke(dc, mid, yHigh, mid, top + 1);
  if (bottom != yLow) Stroke(dc, mid, bottom, mid, yLow + 1);
}

// The background's colour at t: each component from c1 toward c2.
COLORREF GradientColour(COLORREF c1, COLORREF c2, double t) {
  const auto component = [t](int a, int b) { return static_cast<BYTE>(static_cast<int>(a + (b - a) * t)); };
  return RGB(component(GetRValue(c1), GetRValue(c2)), component(GetGValue(c1), GetGValue(c2)),
             component(GetBValue(c1), GetBValue(c2)));
}

// trunc(v + 0.5) with saturation; false for a value that is not finite.
bool Rounded(double v, int* out) { return SaturatedInt(v + 0.5, out); }

// The size of the bitmap selected into the context; the gradient is not walked beyond it.
bool TargetSize(HDC dc, SIZE* size) {
  BITMAP info{};
  HGDIOBJ target = GetCurrentObject(dc, OBJ_BITMAP);
  if (target == nullptr || GetObjectA(target, sizeof info, &info) == 0) return false;
  *size = SIZE{info.bmWidth, info.bmHeight};
  return true;
}

void DrawGradient(HDC dc, const RECT& area, COLORREF c1, COLORREF c2, int direction) {
  SIZE target{};
  if (!TargetSize(dc, &target)) return;
  // Each 1-pixel line of the gradient (its end excluded) is filled as the one-pixel-wide
  // rectangle it covers: the same pixels, at a fraction of a pen line's cost.
  const auto line = [dc](COLORREF colour, const RECT& pixels) {
    ScopedBrush brush(colour);
    FillRect(dc, &pixels, brush.get());
  };
  if (direction == 0) {
    const double span = static_cast<double>(area.right) - area.left;
    const int from = std::max<int>(area.left, 0);
    const long long to = std::min<long long>(static_cast<long long>(area.right) - 1, target.cx);
    for (int x = from; x < to; ++x) {
      line(GradientColour(c1, c2, (x - area.left) / span), RECT{x, area.top, x + 1, area.bottom});
    }
  } else if (direction == 1) {
    const double span = static_cast<double>(area.bottom) - area.top;
    const int from = std::max<int>(area.top, 0);
    const long long to = std::min<long long>(area.bottom, target.cy);
    for (int y = from; y < to; ++y) {
      line(GradientColour(c1, c2, (y - area.top) / span), RECT{area.left, y, area.right - 1, y + 1});
    }
  }
}

}  // namespace

void DrawCallAtColumn(const IndexDrawPass& pass, const CZvIndexDraw& call, int column, int bar) {
  // The call caches its picture handle as it draws.
  const_cast<CZvIndexDraw&>(call).DrawAtBar(pass.dib, pass.gap, pass.barWidth, column, pass.first, bar, pass.mapping,
                                             pass.rect, pass.mapping.reversed, pass.kLineMode);
}

void CZvIndex::RenderDrawCalls(HDC dc, const RECT& rect, int first, int count, const PackedTime* axis,
                               int axisLength, const ChartBar* bars, int barCount, bool, bool drawChain) {
  for (CZvIndex* index = this; index != nullptr; index = drawChain ? index->next : nullptr) {
    if (dc == nullptr || axis == nullptr || bars == nullptr) return;
    if (index->calculatedBarCount == 0 || barCount <= 0 || axisLength <= 0) return;
    const VisibleColumns columns = GetVisibleColumns(first, count, axisLength);
    if (columns.Empty()) return;
    const int limit = static_cast<int>(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(barCount), index->calculatedBarCount));
    if (bars[limit - 1].time < axis[columns.begin] || bars[0].time > axis[columns.end - 1]) return;
    const std::uint32_t divisor = index->instrument != nullptr ? index->instrument->priceDivisor : 1;
    for (CZvIndexDraw* call = index->drawCalls; call != nullptr; call = call->next) {
      call->DrawBackground(dc, rect, index, first, count, axis, axisLength, bars, barCount, divisor);
    }
  }
}

void CZvIndexDraw::DrawBackground(HDC dc, const RECT& rect, CZvIndex* indicator, int first, int count,
                                  const PackedTime* axis, int axisLength, const ChartBar* bars, int barCount,
                                  std::uint32_t priceDivisor) {
  if (kind != kDrawBkBmp && kind != kDrawGbk) return;
  if (dc == nullptr || indicator == nullptr || axis == nullptr || bars == nullptr || barCount <= 0) return;
  const VisibleColumns columns = GetVisibleColumns(first, count, axisLength);
  if (columns.Empty()) return;
  // Judged at the bar in force at the last visible column, among the bars that have values: a
  // chart may hold bars that are not calculated yet.
  const int computed = static_cast<int>(
      std::min<std::uint32_t>(static_cast<std::uint32_t>(barCount), indicator->calculatedBarCount));
  const int bar = FindBarAtOrBefore(bars, computed, axis[columns.end - 1]);
  if (bar < 0 || bars[bar].time < axis[columns.begin]) return;
  IndexEvalContext context{bars, static_cast<std::uint32_t>(computed), static_cast<std::uint32_t>(bar), priceDivisor,
                           indicator, TakePassNumber()};
  if (!IsTrueValue(EvalExpressionAtBar(context, condition))) return;

  const int left = rect.left + 1;
  const int top = rect.top + PaneTitleHeight;
  if (kind == kDrawBkBmp) {
    SIZE size{};
    HBITMAP picture = Picture(*this, &size);
    if (picture == nullptr) return;
    const long long width = std::min<long long>(static_cast<long long>(left) + size.cx, rect.right) - left - 1;
    const long long height = std::min<long long>(static_cast<long long>(top) + size.cy, rect.bottom) - top;
    if (width <= 0 || height <= 0) return;
    PictureDc source(dc, picture);
    if (source.get() == nullptr) return;
    BitBlt(dc, left, top, static_cast<int>(width), static_cast<int>(height), source.get(), 0, 0, SRCCOPY);
    return;
  }
  int c1 = 0, c2 = 0, direction = 0;
  if (!Rounded(EvalExpressionAtBar(context, expressions[0]), &c1) ||
      !Rounded(EvalExpressionAtBar(context, expressions[1]), &c2) ||
      !Rounded(EvalExpressionAtBar(context, expressions[2]), &direction)) {
    return;
  }
  const RECT area{left, top, rect.right, rect.bottom};
  DrawGradient(dc, area, static_cast<COLORREF>(c1) & 0xFFFFFF, static_cast<COLORREF>(c2) & 0xFFFFFF, direction);
}

void CZvIndexDraw::DrawAtBar(EDibBitmap* dib, double g, double w, int column, int first, int barIndex,
                             const PaneMapping& mapping, const RECT& rect, bool, int kLineMode) {
  if (dib == nullptr || dib->memDc == nullptr) return;
  switch (kind) {
    case kDrawText:
    case kDrawIcon:
    case kDrawBmp: {
      double price = 0;
      int offset = 0, y = 0;
      if (mask == nullptr || !ValueAt(*this, 0, barIndex, &price) || !mapping.ValueToY(price, &y)) return;
      if (!SaturatedInt(g + (g + w) * (column - first) + w * 0.5, &offset)) return;
      const int x = Limited(static_cast<long long>(rect.left) + offset);
      if (kind == kDrawText) {
        DrawTextAt(dib->memDc, *this, x, y, rect);
      } else {
        DrawPictureAt(dib->memDc, *this, x, y, rect);
      }
      return;
    }
    case kDrawStickLine:
      if (mask == nullptr || !HasArrays(*this, 4)) return;
      DrawStick(*dib, *this, g, w, column, first, barIndex, mapping, rect);
      return;
    case kDrawKLine:
      if (!HasArrays(*this, 4)) return;
      DrawCallCandle(*dib, *this, g, w, column, first, barIndex, mapping, rect, kLineMode);
      return;
    default:
      return;
  }
}
