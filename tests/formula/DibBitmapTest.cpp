// The chart's back buffer: creation and its fields, the dotted grid line, bounded direct pixel
// writes (an x past the edge must not wrap into the next row), and coherence with drawing
// through the memory context.
#include "formula/DibBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace dibbitmaptest {

constexpr COLORREF kColour = RGB(0x12, 0x34, 0x56);

TEST(DibBitmapTest, CreateStoresSizeStrideAndKeepsPixelsForTheSameSize) {
  EDibBitmap dib;
  EXPECT_FALSE(dib.Exists());
  ASSERT_TRUE(dib.Create(nullptr, 101, 7));
  EXPECT_NE(dib.bitmap, nullptr);
  EXPECT_NE(dib.bits, nullptr);
  EXPECT_EQ(dib.width, 101);
  EXPECT_EQ(dib.height, 7);
  EXPECT_EQ(dib.stride, 304);   // 303 bytes padded to 4
  EXPECT_EQ(dib.size, 7 * 304);
  EXPECT_EQ(dib.memDc, nullptr);

  dib.SetPixelDirect(3, 4, kColour);
  // Pixel (x, y) at stride x (height - 1 - y) + 3x, blue first.
  const BYTE* p = dib.bits + 304 * (7 - 1 - 4) + 3 * 3;
  EXPECT_EQ(p[0], 0x56);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);

  HBITMAP before = dib.bitmap;
  ASSERT_TRUE(dib.Create(nullptr, 101, 7));
  EXPECT_EQ(dib.bitmap, before);
  EXPECT_EQ(dib.GetPixelDirect(3, 4), kColour);

  ASSERT_TRUE(dib.Create(nullptr, 0, -5));   // sides below 1 become 1
  EXPECT_EQ(dib.width, 1);
  EXPECT_EQ(dib.height, 1);
  EXPECT_EQ(dib.stride, 4);
  EXPECT_EQ(dib.GetPixelDirect(0, 0), RGB(0, 0, 0));
}

TEST(DibBitmapTest, FailedCreateLeavesNoBufferAndSkipsDrawing) {
  EDibBitmap dib;
  ASSERT_TRUE(dib.Create(nullptr, 10, 10));
  EXPECT_FALSE(dib.Create(nullptr, 20000, 20000));   // beyond what a bitmap may hold
  EXPECT_FALSE(dib.Exists());
  EXPECT_EQ(dib.bits, nullptr);
  EXPECT_EQ(dib.width, 0);
  EXPECT_EQ(dib.height, 0);
  EXPECT_EQ(dib.stride, 0);
  EXPECT_EQ(dib.size, 0);
  dib.SetPixelDirect(0, 0, kColour);
  dib.DrawDottedHLine(0, 10, 0, kColour);
  BYTE r = 1, g = 1, b = 1;
  dib.GetPixelRGB(0, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EDibBitmapDc scope(dib);
  EXPECT_EQ(scope.dc(), nullptr);
  // The next call tries again.
  EXPECT_TRUE(dib.Create(nullptr, 10, 10));
}

TEST(DibBitmapTest, RowsArePaddedToFourBytesAndTheRightmostPixelStaysInItsRow) {
  // Widths of every remainder modulo 4: 3 x width bytes padded by 3, 2, 1 and 0 bytes.
  const struct {
    int width;
    std::int32_t stride;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {6, 20}, {101, 304}, {102, 308}, {1921, 5764}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EDibBitmap dib;
    ASSERT_TRUE(dib.Create(nullptr, c.width, 3));
    EXPECT_EQ(dib.stride, c.stride);
    EXPECT_EQ(dib.size, 3 * c.stride);
    // The rightmost pixel of the middle row, where the padding follows it.
    dib.SetPixelDirect(c.width - 1, 1, kColour);
    const BYTE* p = dib.PixelBytes(c.width - 1, 1, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p - dib.bits, c.stride * (3 - 1 - 1) + 3 * (c.width - 1));
    EXPECT_EQ(dib.GetPixelDirect(c.width - 1, 1), kColour);
    // Nothing else moved: not the row's first pixel, not the neighbouring rows.
    for (int y = 0; y < 3; ++y) {
      for (int x : {0, c.width - 1}) {
        if (y == 1 && x == c.width - 1) continue;
        EXPECT_EQ(dib.GetPixelDirect(x, y), RGB(0, 0, 0)) << x << "," << y;
      }
    }
    // One past the right edge is skipped, not written into the padding or the next row.
    dib.SetPixelDirect(c.width, 1, RGB(1, 2, 3));
    EXPECT_EQ(dib.GetPixelDirect(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dib.GetPixelDirect(0, 2), RGB(0, 0, 0));
  }
}

TEST(DibBitmapTest, DottedLineSetsOddColumnsOnly) {
  EDibBitmap dib;
  ASSERT_TRUE(dib.Create(nullptr, 40, 5));
  dib.DrawDottedHLine(10, 20, 2, kColour);
  for (int x = 0; x < 40; ++x) {
    const bool expected = x >= 11 && x <= 19 && x % 2 == 1;
    EXPECT_EQ(dib.GetPixelDirect(x, 2), expected ? kColour : RGB(0, 0, 0)) << x;
    EXPECT_EQ(dib.GetPixelDirect(x, 1), RGB(0, 0, 0)) << x;
    EXPECT_EQ(dib.GetPixelDirect(x, 3), RGB(0, 0, 0)) << x;
  }
}

TEST(DibBitmapTest, WritesOutsideTheBitmapAreSkippedWithoutWrapping) {
  EDibBitmap dib;
  ASSERT_TRUE(dib.Create(nullptr, 8, 4));   // stride 24: no padding to hide a wrapped write
  // Offsets of these would lie inside the buffer; only width and height checks stop them.
  dib.SetPixelDirect(8, 2, kColour);    // would be pixel (0, 1)
  dib.SetPixelDirect(-1, 2, kColour);   // would be pixel (7, 3)
  dib.DrawDottedHLine(-30, 60, 1, kColour);
  dib.DrawDottedHLine(0, 8, -1, kColour);
  dib.DrawDottedHLine(0, 8, 4, kColour);
  dib.DrawDottedHLine(INT_MIN, INT_MAX, 3, kColour);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool expected = (y == 1 || y == 3) && x % 2 == 1;
      EXPECT_EQ(dib.GetPixelDirect(x, y), expected ? kColour : RGB(0, 0, 0)) << x << "," << y;
    }
  }
  BYTE r = 7, g = 7, b = 7;
  dib.GetPixelRGB(8, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(dib.PixelBytes(0, 4, true), nullptr);
}

TEST(DibBitmapTest, MemoryContextAndDirectWritesSeeEachOther) {
  EDibBitmap dib;
  ASSERT_TRUE(dib.Create(nullptr, 50, 30));
  {
    EDibBitmapDc scope(dib);
    ASSERT_NE(dib.memDc, nullptr);
    EXPECT_EQ(scope.dc(), dib.memDc);
    HBRUSH brush = CreateSolidBrush(RGB(200, 10, 10));
    RECT r{5, 5, 15, 10};
    FillRect(dib.memDc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(dib.GetPixelDirect(5, 5), RGB(200, 10, 10));
    EXPECT_EQ(dib.GetPixelDirect(15, 5), RGB(0, 0, 0));
    dib.DrawDottedHLine(0, 50, 7, kColour);
    EXPECT_EQ(GetPixel(dib.memDc, 7, 7), kColour);
    EXPECT_EQ(GetPixel(dib.memDc, 8, 7), RGB(200, 10, 10));
    dib.SetPixelDirect(49, 29, kColour);
    EXPECT_EQ(GetPixel(dib.memDc, 49, 29), kColour);
  }
  EXPECT_EQ(dib.memDc, nullptr);
}

// The smooth line's blend takes its whole-number path wherever the extended-precision quotient
// cannot round across a whole number: every line component, pixel component and weight gives
// what the extended-precision formula gives.
TEST(DibBitmapTest, SmoothBlendMatchesExtendedPrecisionForEveryInput) {
  int differing = 0;
  for (int k = 0; k <= 255; ++k) {
    for (int line = 0; line <= 255; ++line) {
      for (int pixel = 0; pixel <= 255; ++pixel) {
        const int lo = std::min(line, pixel);
        const int hi = std::max(line, pixel);
        const long double value = static_cast<long double>(k) * (1.0L / 255) * (hi - lo) + lo;
        const auto want = static_cast<BYTE>(static_cast<int>(value));
        if (SmoothBlendComponent(line, pixel, k) != want && ++differing <= 5)
          ADD_FAILURE() << "line " << line << " pixel " << pixel << " k " << k;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// Smooth lines and dotted lines written straight into the picture, then drawing through the
// context over part of them, then direct reads of both: every pixel agrees between the context's
// view (GetPixel) and the direct one.
TEST(DibBitmapTest, DirectLinesAndContextDrawingAgreeEverywhere) {
  EDibBitmap dib;
  ASSERT_TRUE(dib.Create(nullptr, 200, 120));
  EDibBitmapDc scope(dib);
  HBRUSH brush = CreateSolidBrush(RGB(40, 90, 160));
  const RECT box{20, 10, 150, 90};
  FillRect(dib.memDc, &box, brush);
  DeleteObject(brush);
  for (int i = 0; i < 12; ++i) dib.DrawSmoothLine(3 + i * 15, 5 + (i * 37) % 100, 40 + i * 13, 110 - i * 7, RGB(230, 200, 20 * i));
  dib.DrawDottedHLine(0, 200, 50, kColour);
  // A context drawing over half of what was written directly, then more direct writes.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 250, 3));
  HGDIOBJ old = SelectObject(dib.memDc, pen);
  MoveToEx(dib.memDc, 0, 60, nullptr);
  LineTo(dib.memDc, 199, 61);
  SelectObject(dib.memDc, old);
  DeleteObject(pen);
  dib.DrawSmoothLine(199, 0, 0, 119, RGB(250, 250, 250));
  dib.SetPixelDirect(100, 100, kColour);
  int lit = 0;
  for (int y = 0; y < dib.height; ++y) {
    for (int x = 0; x < dib.width; ++x) {
      const COLORREF direct = dib.GetPixelDirect(x, y);
      ASSERT_EQ(GetPixel(dib.memDc, x, y), direct) << x << "," << y;
      const BYTE* bytes = dib.PixelBytes(x, y, false);
      ASSERT_NE(bytes, nullptr);
      ASSERT_EQ(RGB(bytes[2], bytes[1], bytes[0]), direct) << x << "," << y;
      if (direct != RGB(0, 0, 0) && direct != RGB(40, 90, 160)) ++lit;
    }
  }
  EXPECT_GT(lit, 1000);
}

}  // namespace dibbitmaptest
