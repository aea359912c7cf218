// The chart's back buffer: a 24-bit bottom-up DIB section with bounded direct pixel writes.

#include "formula/DibBitmap.h"

#include "platform/DibSection.h"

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

void EDibBitmap::SetPixelDirect(int x, int y, COLORREF colour) {
  BYTE* p = PixelBytes(x, y, true);
  if (p == nullptr) return;
  p[0] = GetBValue(colour);
  p[1] = GetGValue(colour);
  p[2] = GetRValue(colour);
}

void EDibBitmap::GetPixelRGB(int x, int y, BYTE* red, BYTE* green, BYTE* blue) {
  const BYTE* p = PixelBytes(x, y, false);
  *red = p != nullptr ? p[2] : 0;
  *green = p != nullptr ? p[1] : 0;
  *blue = p != nullptr ? p[0] : 0;
}

COLORREF EDibBitmap::GetPixelDirect(int x, int y) {
  BYTE r, g, b;
  GetPixelRGB(x, y, &r, &g, &b);
  return RGB(r, g, b);
}

void EDibBitmap::DrawDottedHLine(int x1, int x2, int y, COLORREF colour) {
  if (!access_) return;
  int first = 0;
  BYTE* span = access_->Span(y, x1, x2, true, &first);
  if (span == nullptr) return;
  const int end = std::min(x2, width);
  const BYTE blue = GetBValue(colour), green = GetGValue(colour), red = GetRValue(colour);
  for (int x = first | 1; x < end; x += 2) {
    BYTE* p = span + static_cast<long long>(x - first) * 3;
    p[0] = blue;
    p[1] = green;
    p[2] = red;
  }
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
