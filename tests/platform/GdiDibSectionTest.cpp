// DIB sections: the buffer layout, and coherence between bytes accessed directly and drawing,
// blits and read-backs through contexts, in both directions and interleaved on one row.
#include "platform/drawing/DibSection.h"
#include "platform/drawing/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

BITMAPINFO Header(int width, int height, int bits) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

class GdiDibSectionTest : public testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = Header(kWidth, kHeight, 24);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    previous_ = SelectObject(dc_, bitmap_);
    access_ = zuvo::platform::DibSectionBits::Of(bitmap_);
    ASSERT_NE(access_, nullptr);
  }
  void TearDown() override {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    access_.reset();
    DeleteObject(bitmap_);
  }
  // The raw bytes of pixel (x, y) in the bottom-up buffer.
  const std::uint8_t* Raw(int x, int y) const {
    return static_cast<const std::uint8_t*>(bits_) + kStride * (kHeight - 1 - y) + 3 * x;
  }
  void Fill(int left, int top, int right, int bottom, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{left, top, right, bottom};
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }
  void Write(int x, int y, COLORREF colour) {
    std::uint8_t* p = access_->Pixel(x, y, true);
    ASSERT_NE(p, nullptr);
    p[0] = GetBValue(colour);
    p[1] = GetGValue(colour);
    p[2] = GetRValue(colour);
  }
  COLORREF Read(int x, int y) {
    const std::uint8_t* p = access_->Pixel(x, y, false);
    return p == nullptr ? CLR_INVALID : RGB(p[2], p[1], p[0]);
  }

  static constexpr int kWidth = 203;                       // a stride with padding
  static constexpr int kHeight = 40;
  static constexpr int kStride = (kWidth * 24 + 31) / 32 * 4;   // 612
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
  std::shared_ptr<zuvo::platform::DibSectionBits> access_;
};

TEST_F(GdiDibSectionTest, BufferIsBottomUpPaddedAndStartsBlack) {
  EXPECT_EQ(access_->stride(), kStride);
  EXPECT_EQ(access_->width(), kWidth);
  EXPECT_EQ(access_->height(), kHeight);
  EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(Read(202, 39), RGB(0, 0, 0));
  // A direct write lands at stride x (height - 1 - y) + 3x as blue, green, red.
  Write(7, 2, RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(Raw(7, 2)[0], 0x33);
  EXPECT_EQ(Raw(7, 2)[1], 0x22);
  EXPECT_EQ(Raw(7, 2)[2], 0x11);
  EXPECT_EQ(access_->Pixel(7, 2, false), Raw(7, 2));
}

TEST_F(GdiDibSectionTest, DrawingThroughTheContextIsReadDirectly) {
  Fill(10, 5, 20, 8, RGB(200, 100, 50));
  EXPECT_EQ(Read(10, 5), RGB(200, 100, 50));
  EXPECT_EQ(Read(19, 7), RGB(200, 100, 50));
  EXPECT_EQ(Read(20, 7), RGB(0, 0, 0));
  EXPECT_EQ(Read(10, 8), RGB(0, 0, 0));
  // Drawing again over a tile already read makes it stale: the new colour is read.
  Fill(10, 5, 11, 6, RGB(1, 2, 3));
  EXPECT_EQ(Read(10, 5), RGB(1, 2, 3));
  EXPECT_EQ(Raw(10, 5)[0], 3);
}

TEST_F(GdiDibSectionTest, DirectWritesShowInPixelsBlitsAndReadBacks) {
  Write(0, 0, RGB(255, 0, 0));
  Write(202, 39, RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 202, 39), RGB(0, 255, 0));

  HDC other = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(dc_, kWidth, kHeight);
  HGDIOBJ old = SelectObject(other, copy);
  Write(100, 20, RGB(0, 0, 255));
  ASSERT_TRUE(BitBlt(other, 0, 0, kWidth, kHeight, dc_, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(other, 100, 20), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(other, 0, 0), RGB(255, 0, 0));
  SelectObject(other, old);
  DeleteObject(copy);
  DeleteDC(other);

  Write(3, 39, RGB(9, 8, 7));
  BITMAPINFO info = Header(kWidth, kHeight, 24);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kStride) * kHeight);
  ASSERT_EQ(GetDIBits(dc_, bitmap_, 0, kHeight, rows.data(), &info, DIB_RGB_COLORS), kHeight);
  EXPECT_EQ(rows[3 * 3], 7);   // the bottom row comes first
  EXPECT_EQ(rows[3 * 3 + 2], 9);
}

TEST_F(GdiDibSectionTest, InterleavedWritesAndDrawingOnOneRowKeepBoth) {
  Write(5, 10, RGB(10, 20, 30));
  Fill(30, 10, 40, 11, RGB(50, 60, 70));   // same row, same tile and the next
  Write(6, 10, RGB(90, 90, 90));
  Fill(200, 10, 203, 11, RGB(1, 1, 1));
  EXPECT_EQ(Read(5, 10), RGB(10, 20, 30));
  EXPECT_EQ(Read(6, 10), RGB(90, 90, 90));
  EXPECT_EQ(Read(35, 10), RGB(50, 60, 70));
  EXPECT_EQ(Read(201, 10), RGB(1, 1, 1));
  EXPECT_EQ(GetPixel(dc_, 5, 10), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dc_, 6, 10), RGB(90, 90, 90));
  EXPECT_EQ(GetPixel(dc_, 39, 10), RGB(50, 60, 70));
  // A fill over a directly written pixel wins, as it came later.
  Fill(0, 10, 10, 11, RGB(4, 4, 4));
  EXPECT_EQ(Read(5, 10), RGB(4, 4, 4));
}

TEST_F(GdiDibSectionTest, AccessOutsideTheBitmapIsRefused) {
  EXPECT_EQ(access_->Pixel(-1, 0, true), nullptr);
  EXPECT_EQ(access_->Pixel(kWidth, 0, true), nullptr);   // would wrap into the next row
  EXPECT_EQ(access_->Pixel(0, -1, false), nullptr);
  EXPECT_EQ(access_->Pixel(0, kHeight, false), nullptr);
  int first = -7;
  std::uint8_t* span = access_->Span(3, -50, 5, true, &first);
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(access_->Span(3, kWidth, kWidth + 9, true, &first), nullptr);
  EXPECT_EQ(access_->Span(kHeight, 0, 9, true, &first), nullptr);
  EXPECT_EQ(access_->Span(3, 9, 9, true, &first), nullptr);
}

TEST(GdiDibSectionCreate, TopDownHeaderPutsRowZeroFirst) {
  BITMAPINFO info = Header(4, -3, 24);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  auto access = zuvo::platform::DibSectionBits::Of(bitmap);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->Pixel(1, 0, false), static_cast<std::uint8_t*>(bits) + 3);
  EXPECT_EQ(access->Pixel(0, 2, false), static_cast<std::uint8_t*>(bits) + 2 * 12);
  access.reset();
  DeleteObject(bitmap);
}

TEST(GdiDibSectionCreate, RefusesWhatItCannotHold) {
  struct Case {
    const char* what;
    int width, height, bits;
    DWORD compression;
    UINT usage;
    HANDLE section;
  };
  int dummy = 0;
  const Case cases[] = {
      {"8 bits", 4, 4, 8, BI_RGB, DIB_RGB_COLORS, nullptr},
      {"16 bits", 4, 4, 16, BI_RGB, DIB_RGB_COLORS, nullptr},
      {"compressed", 4, 4, 24, 1, DIB_RGB_COLORS, nullptr},
      {"palette usage", 4, 4, 24, BI_RGB, 1, nullptr},
      {"file mapping", 4, 4, 24, BI_RGB, DIB_RGB_COLORS, &dummy},
      {"zero width", 0, 4, 24, BI_RGB, DIB_RGB_COLORS, nullptr},
      {"zero height", 4, 0, 24, BI_RGB, DIB_RGB_COLORS, nullptr},
      {"too many pixels", 10000, 10000, 24, BI_RGB, DIB_RGB_COLORS, nullptr},
  };
  for (const Case& c : cases) {
    BITMAPINFO info = Header(c.width, c.height, c.bits);
    info.bmiHeader.biCompression = c.compression;
    void* bits = &dummy;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, c.usage, &bits, c.section, 0), nullptr) << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  // An ordinary bitmap has no direct access.
  HBITMAP plain = CreateCompatibleBitmap(nullptr, 4, 4);
  EXPECT_EQ(zuvo::platform::DibSectionBits::Of(plain), nullptr);
  DeleteObject(plain);
}

}  // namespace
