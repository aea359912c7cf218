// The quote list's print transform without a window or printer: the layout on the page (turned
// or not, scale, margins, output size) and the two-colour image (which colours print white, where
// each pixel goes when turned).
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "views/ReportPrintImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using zuvo::views::BuildMonochromeImage;
using zuvo::views::ComputePrintLayout;
using zuvo::views::MonochromeStride;
using zuvo::views::PrintLayout;
using zuvo::views::PrintWhiteColours;

// The image as rows of '.' (white) and '#' (black).
std::vector<std::string> BitmapRows(const std::vector<std::uint8_t>& bits, int width, int height) {
  std::vector<std::string> rows;
  const std::size_t stride = MonochromeStride(width);
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t byte = bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8];
      row += (byte >> (7 - x % 8)) & 1 ? '.' : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(ReportPrintLayoutTest, TurnsOnlyWhenPageAndWindowLieDifferently) {
  struct Case {
    const char* what;
    int w, h, pageW, pageH;
    bool turned;
    int outW, outH, imageW, imageH;
  };
  // Margins are a twentieth of the page: a 2000 x 1000 page prints within 1800 x 900 at (100, 50).
  const Case cases[] = {
      {"portrait window, landscape page", 300, 600, 2000, 1000, true, 1799, 899, 600, 300},
      {"portrait window, portrait page", 300, 600, 1000, 2000, false, 899, 1799, 300, 600},
      {"landscape window, portrait page", 400, 200, 1000, 2000, true, 899, 1799, 200, 400},
      {"landscape window, landscape page", 400, 200, 2000, 1000, false, 1799, 899, 400, 200},
      {"square window", 300, 300, 2000, 1000, false, 899, 899, 300, 300},
      {"square page", 300, 600, 1000, 1000, false, 449, 899, 300, 600},
      {"fits the narrower side", 1000, 100, 2000, 1000, false, 1799, 179, 1000, 100},
      {"turned, fits the narrower side", 100, 1000, 2000, 1000, true, 1799, 179, 1000, 100},
      {"a side that scales below a pixel keeps one", 4096, 10, 40, 40, false, 35, 1, 4096, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintLayout layout;
    ASSERT_TRUE(ComputePrintLayout(c.w, c.h, c.pageW, c.pageH, layout));
    EXPECT_EQ(layout.marginX, c.pageW / 20);
    EXPECT_EQ(layout.marginY, c.pageH / 20);
    EXPECT_EQ(layout.turned, c.turned);
    EXPECT_EQ(layout.outputWidth, c.outW);
    EXPECT_EQ(layout.outputHeight, c.outH);
    EXPECT_EQ(layout.imageWidth, c.imageW);
    EXPECT_EQ(layout.imageHeight, c.imageH);
    // The frame, one pixel before the image and two past it, stays on the page.
    EXPECT_LE(layout.marginX + layout.outputWidth + 2, c.pageW);
    EXPECT_LE(layout.marginY + layout.outputHeight + 2, c.pageH);
  }
}

// A minimised window (no size) would divide by zero; a page without a printable area likewise.
TEST(ReportPrintLayoutTest, RefusesSizesWithNothingToPrint) {
  const int sizes[][4] = {{0, 600, 2000, 1000}, {300, 0, 2000, 1000}, {-5, 600, 2000, 1000},
                          {300, 600, 0, 1000},  {300, 600, 2000, 0},  {300, 600, -1, -1}};
  for (const auto& s : sizes) {
    PrintLayout layout;
    layout.outputWidth = 77;
    EXPECT_FALSE(ComputePrintLayout(s[0], s[1], s[2], s[3], layout)) << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
    EXPECT_EQ(layout.outputWidth, 77) << "the layout is left as it was";
  }
}

class ReportMonochromeTest : public ::testing::Test {
 protected:
  void SetUp() override { std::copy(std::begin(ColorTable), std::end(ColorTable), saved_); }
  void TearDown() override { std::copy(std::begin(saved_), std::end(saved_), ColorTable); }
  COLORREF saved_[kColorCount] = {};
};

TEST_F(ReportMonochromeTest, BackgroundsTheButtonFaceAndTheWindowColourPrintWhiteTurnedOrNot) {
  ColorTable[16] = RGB(1, 0, 0);   // COLOR17
  ColorTable[33] = RGB(2, 0, 0);   // COLOR34
  ColorTable[62] = RGB(3, 0, 0);   // COLOR63
  ColorTable[63] = RGB(4, 0, 0);   // COLOR64
  ColorTable[19] = RGB(5, 0, 0);   // COLOR20, text: black
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (bool turned : {false, true}) {
    SCOPED_TRACE(turned ? "turned" : "unturned");
    const std::vector<COLORREF> whites = PrintWhiteColours(turned, zuvo::views::PrintedView::kQuoteList);
    for (COLORREF c : {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)})
      EXPECT_NE(std::find(whites.begin(), whites.end(), c), whites.end());
    EXPECT_EQ(std::find(whites.begin(), whites.end(), RGB(5, 0, 0)), whites.end());
    EXPECT_NE(std::find(whites.begin(), whites.end(), face), whites.end()) << "the tab strip and the selected tab";
    EXPECT_NE(std::find(whites.begin(), whites.end(), GetSysColor(COLOR_WINDOW)), whites.end()) << "the other tabs";
  }
}

// Pixels come as a 32-bit DIB holds them (0x00RRGGBB); the whites are COLORREFs (0x00BBGGRR).
TEST_F(ReportMonochromeTest, WhitesMatchAcrossTheTwoByteOrdersAndInvalidColoursPrintWhite) {
  const std::vector<COLORREF> whites{RGB(0x10, 0x20, 0x30)};
  const std::uint32_t white = 0x102030;   // the same colour in DIB order
  const std::uint32_t mirrored = 0x302010;
  const std::uint32_t invalid = 0xFFFFFFFF;
  const std::uint32_t pixels[] = {white, mirrored, invalid, 0x000000, white, white, 0xFFFFFF, white, mirrored};
  const std::vector<std::uint8_t> bits = BuildMonochromeImage(pixels, 9, 1, false, whites);
  ASSERT_EQ(bits.size(), 2u);
  EXPECT_EQ(BitmapRows(bits, 9, 1), std::vector<std::string>{".#.#..#.#"});
}

TEST_F(ReportMonochromeTest, TurnedImageTakesWindowPixelXYToHeightLessOneLessYX) {
  const std::vector<COLORREF> whites{RGB(255, 255, 255)};
  const std::uint32_t W = 0xFFFFFF, B = 0;
  // A window of 3 x 2: row 0 "#.#", row 1 "..#".
  const std::uint32_t pixels[] = {B, W, B, W, W, B};
  EXPECT_EQ(BitmapRows(BuildMonochromeImage(pixels, 3, 2, false, whites), 3, 2),
            (std::vector<std::string>{"#.#", "..#"}));
  // Turned: 2 x 3, image (h - 1 - y, x) = window (x, y): the bottom row becomes the left column.
  EXPECT_EQ(BitmapRows(BuildMonochromeImage(pixels, 3, 2, true, whites), 2, 3),
            (std::vector<std::string>{".#", "..", "##"}));
}

// Sizes that cross the 16-bit row padding and the banding of the turn, against the rule pixel by
// pixel.
TEST_F(ReportMonochromeTest, LargeImagesFollowTheRuleAtEveryPixel) {
  const std::vector<COLORREF> whites{RGB(0x80, 0, 0), RGB(0xC0, 0xC0, 0xC0)};   // DIB 0x800000, 0xC0C0C0
  std::mt19937 random(7);
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{37, 19}, {17, 131}, {1, 1}, {16, 65}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
    const std::uint32_t palette[] = {0x800000, 0xC0C0C0, 0x000080, 0x123456};
    for (auto& p : pixels) p = palette[random() % 4];
    for (bool turned : {false, true}) {
      const int iw = turned ? h : w, ih = turned ? w : h;
      const std::vector<std::uint8_t> bits = BuildMonochromeImage(pixels.data(), w, h, turned, whites);
      ASSERT_EQ(bits.size(), MonochromeStride(iw) * static_cast<std::size_t>(ih));
      const std::vector<std::string> picture = BitmapRows(bits, iw, ih);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const std::uint32_t p = pixels[static_cast<std::size_t>(y * w + x)];
          const char expected = p == 0x800000 || p == 0xC0C0C0 ? '.' : '#';
          const char got = turned ? picture[static_cast<std::size_t>(x)][static_cast<std::size_t>(h - 1 - y)]
                                  : picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
          ASSERT_EQ(got, expected) << "window pixel " << x << "," << y << (turned ? " turned" : "");
        }
      }
    }
  }
}

TEST_F(ReportMonochromeTest, NoImageWithoutPixels) {
  const std::uint32_t one = 0;
  EXPECT_TRUE(BuildMonochromeImage(nullptr, 3, 3, false, {}).empty());
  EXPECT_TRUE(BuildMonochromeImage(&one, 0, 1, false, {}).empty());
  EXPECT_TRUE(BuildMonochromeImage(&one, 1, -1, true, {}).empty());
}

}  // namespace
