// The chart's back buffer: a 24-bit bottom-up DIB section with bounded direct pixel writes.

#include "formula/DibBitmap.h"

#include "platform/drawing/DibSection.h"

#include <algorithm>
#include <climits>

EDibBitmap::~EDibBitmap() {
  access_.reset();
  if (bitmap != nullptr) DeleteObject(bitmap);
}

void EDibBitmap::Reset() {
  access_.reset();
  if (bitmap != nullptr) DeleteObject(bitmap);
  bitmap = nullptr;
  bits = nullptr;
  width = height = stride = size = 0;
}

bool EDibBitmap::Create(HDC dc, int newWidth, int newHeight) {
  newWidth = std::max(newWidth, 1);
  newHeight = std::max(newHeight, 1);
  if (bitmap != nullptr && newWidth == width && newHeight == height) return true;
  Reset();
  // The stride and the size must stay within the 32-bit fields.
  const long long rowBytes = (static_cast<long long>(newWidth) * 24 + 31) / 32 * 4;
  if (rowBytes * newHeight > INT_MAX) return false;
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, newWidth, newHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* newBits = nullptr;
  HBITMAP made = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &newBits, nullptr, 0);
  if (made == nullptr) return false;
  auto access = zuvo::platform::DibSectionBits::Of(made);
  if (!access) {
    DeleteObject(made);
    return false;
  }
  bitmap = made;
  bits = static_cast<BYTE*>(newBits);
  width = newWidth;
  height = newHeight;
  stride = static_cast<std::int32_t>(rowBytes);
  size = static_cast<std::int32_t>(rowBytes * newHeight);
  access_ = std::move(access);
  return true;
}

BYTE* EDibBitmap::PixelBytes(int x, int y, bool forWrite) {
  if (!access_) return nullptr;
  return access_->Pixel(x, y, forWrite);
}

namespace {

// A COLORREF (0x00BBGGRR) as the image's pixel (0xFFRRGGBB).
std::uint32_t ImagePixel(COLORREF colour) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

}  // namespace

// The direct writes and reads go to the image that drawing through the context uses: the
// picture is composed there, so a pixel written there needs no copy to show, and a pixel read
// there is the one drawn.
void EDibBitmap::SetPixelDirect(int x, int y, COLORREF colour) {
  if (!access_ || x < 0 || x >= width) return;
  std::uint32_t* p = access_->ImageSpan(y, x, x + 1, true, nullptr);
  if (p == nullptr) return;
  *p = ImagePixel(colour);
  // The bits too, so that a single pixel reads back from them at once.
  BYTE* b = bits + static_cast<std::int64_t>(stride) * (height - 1 - y) + 3LL * x;
  b[0] = GetBValue(colour);
  b[1] = GetGValue(colour);
  b[2] = GetRValue(colour);
}

void EDibBitmap::GetPixelRGB(int x, int y, BYTE* red, BYTE* green, BYTE* blue) {
  const std::uint32_t* p = access_ && x >= 0 && x < width ? access_->ImageSpan(y, x, x + 1, false, nullptr) : nullptr;
  const std::uint32_t pixel = p != nullptr ? *p : 0;
  *red = static_cast<BYTE>(pixel >> 16);
  *green = static_cast<BYTE>(pixel >> 8);
  *blue = static_cast<BYTE>(pixel);
}

COLORREF EDibBitmap::GetPixelDirect(int x, int y) {
  BYTE r, g, b;
  GetPixelRGB(x, y, &r, &g, &b);
  return RGB(r, g, b);
}

namespace {

int Luma(int red, int green, int blue) { return 299 * red + 587 * green + 114 * blue; }

}  // namespace

BYTE SmoothBlendComponent(int line, int pixel, int k) {
  const int lo = std::min(line, pixel);
  const int span = std::max(line, pixel) - lo;
  const int scaled = k * span;
  // Unless k x span is a multiple of 255 the exact quotient lies at least 1/255 from a whole
  // number, far beyond the extended precision's rounding: its floor is the truncated value.
  // The multiples (a whole number, or a hair below one) take the extended precision's own path.
  if (scaled % 255 != 0) return static_cast<BYTE>(lo + scaled / 255);
  if (scaled == 0) return static_cast<BYTE>(lo);
  const long double value = static_cast<long double>(k) * (1.0L / 255) * span + lo;
  return static_cast<BYTE>(static_cast<int>(value));
}

namespace {

// The steps i in [1, n] of a walk from `start` by `dir` (+1 or -1) per step whose position stays
// inside [0, limit); empty (first > last) when none does.
struct StepRange {
  long long first;
  long long last;
};
StepRange StepsInside(long long start, int dir, long long n, long long limit) {
  if (dir > 0) return {std::max(1LL, -start), std::min(n, limit - 1 - start)};
  return {std::max(1LL, start - limit + 1), std::min(n, start)};
}

}  // namespace

void EDibBitmap::DrawSmoothLine(int x0, int y0, int x1, int y1, COLORREF colour, bool drawEnd) {
  if (!access_) return;
  const long long skipX = x1, skipY = y1;
  const BYTE lineRed = GetRValue(colour), lineGreen = GetGValue(colour), lineBlue = GetBValue(colour);
  const int lineLuma = Luma(lineRed, lineGreen, lineBlue);
  const auto plot = [&](long long x, long long y) {
    if (!drawEnd && x == skipX && y == skipY) return;
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    SetPixelDirect(static_cast<int>(x), static_cast<int>(y), colour);
  };
  // Weight 0 keeps the line's colour, 255 the pixel's, whichever of the two is the lighter.
  const auto blend = [&](long long x, long long y, int weight) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    std::uint32_t* p = access_->ImageSpan(static_cast<int>(y), static_cast<int>(x), static_cast<int>(x) + 1, true, nullptr);
    if (p == nullptr) return;
    const int red = (*p >> 16) & 0xFF, green = (*p >> 8) & 0xFF, blue = *p & 0xFF;
    const int k = lineLuma < Luma(red, green, blue) ? weight : 255 - weight;
    *p = 0xFF000000u | (static_cast<std::uint32_t>(SmoothBlendComponent(lineRed, red, k)) << 16) |
         (static_cast<std::uint32_t>(SmoothBlendComponent(lineGreen, green, k)) << 8) |
         SmoothBlendComponent(lineBlue, blue, k);
  };

  long long ax = x0, ay = y0, bx = x1, by = y1;
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  plot(ax, ay);
  const int xdir = bx >= ax ? 1 : -1;
  const long long dx = bx >= ax ? bx - ax : ax - bx;
  const long long dy = by - ay;

  if (dy == 0 || dx == 0 || dx == dy) {
    // Plain steps; the last one lands on the end point. Only the steps inside are walked.
    const int stepX = dx == 0 ? 0 : xdir;
    const int stepY = dy == 0 ? 0 : 1;
    const long long n = std::max(dx, dy);
    StepRange range{1, n};
    if (stepX != 0) {
      const StepRange inside = StepsInside(ax, stepX, n, width);
      range = {std::max(range.first, inside.first), std::min(range.last, inside.last)};
    } else if (ax < 0 || ax >= width) {
      return;
    }
    if (stepY != 0) {
      const StepRange inside = StepsInside(ay, stepY, n, height);
      range = {std::max(range.first, inside.first), std::min(range.last, inside.last)};
    } else if (ay < 0 || ay >= height) {
      return;
    }
    for (long long i = range.first; i <= range.last; ++i) plot(ax + stepX * i, ay + stepY * i);
    return;
  }

  // The accumulator after i steps is the low 16 bits of i x adj, and the minor coordinate has
  // moved once for every carry out of them (adj stays below 65536, so one carry per step at
  // most): any step can be placed without walking the ones before it.
  if (dy > dx) {
    const unsigned long long adj = (static_cast<unsigned long long>(dx) << 16) / static_cast<unsigned long long>(dy);
    const StepRange range = StepsInside(ay, 1, dy - 1, height);
    for (long long i = range.first; i <= range.last; ++i) {
      const unsigned long long total = static_cast<unsigned long long>(i) * adj;
      const long long x = ax + xdir * static_cast<long long>(total >> 16);
      const int weight = static_cast<int>((total & 0xFFFF) >> 8);
      blend(x, ay + i, weight);
      blend(x + xdir, ay + i, 255 - weight);
    }
  } else {
    const unsigned long long adj = (static_cast<unsigned long long>(dy) << 16) / static_cast<unsigned long long>(dx);
    const StepRange range = StepsInside(ax, xdir, dx - 1, width);
    for (long long i = range.first; i <= range.last; ++i) {
      const unsigned long long total = static_cast<unsigned long long>(i) * adj;
      const long long y = ay + static_cast<long long>(total >> 16);
      const int weight = static_cast<int>((total & 0xFFFF) >> 8);
      blend(ax + xdir * i, y, weight);
      blend(ax + xdir * i, y + 1, 255 - weight);
    }
  }
  plot(bx, by);
}

void EDibBitmap::DrawDottedHLine(int x1, int x2, int y, COLORREF colour) {
  if (!access_) return;
  int first = 0;
  std::uint32_t* span = access_->ImageSpan(y, x1, x2, true, &first);
  if (span == nullptr) return;
  const int end = std::min(x2, width);
  const std::uint32_t pixel = ImagePixel(colour);
  for (int x = first | 1; x < end; x += 2) span[x - first] = pixel;
}

EDibBitmapDc::EDibBitmapDc(EDibBitmap& dib, HDC compatible) : dib_(dib) {
  if (dib_.bitmap == nullptr) return;
  HDC dc = CreateCompatibleDC(compatible);
  if (dc == nullptr) return;
  previous_ = SelectObject(dc, dib_.bitmap);
  if (previous_ == nullptr) {
    DeleteDC(dc);
    return;
  }
  dib_.memDc = dc;
}

EDibBitmapDc::~EDibBitmapDc() {
  if (dib_.memDc == nullptr) return;
  SelectObject(dib_.memDc, previous_);
  DeleteDC(dib_.memDc);
  dib_.memDc = nullptr;
}
