// Smooth output: the antialiased line written straight into the back buffer, its use for
// 1-pixel indicator lines, and the optional support library with both of its paths (text and
// picture conversion, the check that runs again after a failure).
#include "IndexDrawTestUtil.h"

#include "formula/SmoothOutput.h"
#include "platform/desktop/Library.h"
#include "support/TempInstall.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace smoothoutputtest {

using namespace indexdrawtest;

int Grey(Buffer& buffer, int x, int y) { return GetRValue(buffer.At(x, y)); }

// The pixels of an x-major line from (0, 0) to (dx, dy) with dx > dy > 0, as the accumulator
// places them: step i blends (i, y) with weight W and (i, y + 1) with 255 - W.
struct Step {
  int x;
  int y;
  int weight;
};
std::vector<Step> XMajorSteps(int dx, int dy) {
  std::vector<Step> steps;
  const unsigned adj = (static_cast<unsigned>(dy) << 16) / static_cast<unsigned>(dx);
  unsigned acc = 0;
  int y = 0;
  for (int i = 1; i < dx; ++i) {
    const unsigned before = acc;
    acc = (acc + adj) & 0xFFFF;
    if (acc <= before) ++y;
    steps.push_back({i, y, static_cast<int>(acc >> 8)});
  }
  return steps;
}

TEST(SmoothLineTest, ElevenColumnsOfTwoBlendedPixelsBetweenFullColourEnds) {
  struct Case {
    const char* name;
    COLORREF background;
    COLORREF line;
    bool darkLine;
  };
  const Case cases[] = {{"black on white", kWhite, kBlack, true}, {"white on black", kBlack, kWhite, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer buffer(16, 8, c.background);
    buffer.dib()->DrawSmoothLine(0, 0, 10, 3, c.line);
    EXPECT_EQ(buffer.At(0, 0), c.line);
    EXPECT_EQ(buffer.At(10, 3), c.line);
    std::set<std::pair<int, int>> touched{{0, 0}, {10, 3}};
    for (const Step& s : XMajorSteps(10, 3)) {
      SCOPED_TRACE(s.x);
      // Black on white: grey W then 255 - W; white on black the other way round.
      const int first = c.darkLine ? s.weight : 255 - s.weight;
      EXPECT_NEAR(Grey(buffer, s.x, s.y), first, 1);
      EXPECT_NEAR(Grey(buffer, s.x, s.y + 1), 255 - first, 1);
      EXPECT_EQ(buffer.At(s.x, s.y), RGB(Grey(buffer, s.x, s.y), Grey(buffer, s.x, s.y), Grey(buffer, s.x, s.y)));
      touched.insert({s.x, s.y});
      touched.insert({s.x, s.y + 1});
    }
    std::set<int> columns;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        if (!buffer.Changed(x, y)) continue;
        EXPECT_TRUE(touched.count({x, y})) << x << "," << y;
        columns.insert(x);
      }
    }
    EXPECT_EQ(columns.size(), 11u);
  }
}

TEST(SmoothLineTest, BlendsEachComponentBetweenLineAndPixel) {
  // A line darker than the pixel in red only: the luma decides the direction, each component
  // runs between its own two values.
  Buffer buffer(12, 12, RGB(200, 100, 40));
  buffer.dib()->DrawSmoothLine(0, 0, 3, 10, RGB(20, 180, 40));
  // y-major, adj = 3 x 65536 / 10 = 19660: step 1 has W = 76 at (0, 1) and 179 at (1, 1).
  // The line's luma (116200) is below the pixel's (123060), so k = W, and each component runs
  // from the smaller of its two values: red 20 + k/255 x 180, green 100 + k/255 x 80, blue 40.
  const auto expect = [&](int x, int y, int k) {
    const long double f = static_cast<long double>(k) * (1.0L / 255);
    EXPECT_EQ(buffer.At(x, y), RGB(static_cast<int>(f * 180 + 20), static_cast<int>(f * 80 + 100), 40)) << x;
  };
  expect(0, 1, 76);
  expect(1, 1, 255 - 76);
  EXPECT_EQ(buffer.At(0, 0), RGB(20, 180, 40));
  EXPECT_EQ(buffer.At(3, 10), RGB(20, 180, 40));
}

TEST(SmoothLineTest, StraightAndDiagonalLinesArePlainPixelsFromEitherEnd) {
  struct Case {
    int x0, y0, x1, y1;
    int count;
  };
  const Case cases[] = {{2, 5, 9, 5, 8}, {9, 5, 2, 5, 8}, {4, 1, 4, 9, 9}, {4, 9, 4, 1, 9}, {1, 1, 7, 7, 7},
                        {7, 1, 1, 7, 7}, {1, 7, 7, 1, 7}, {3, 3, 3, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0 * 1000 + c.y0 * 100 + c.x1 * 10 + c.y1);
    Buffer buffer(12, 12);
    buffer.dib()->DrawSmoothLine(c.x0, c.y0, c.x1, c.y1, RGB(5, 6, 7));
    int full = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) full += buffer.At(x, y) == RGB(5, 6, 7);
    EXPECT_EQ(full, c.count);
    EXPECT_EQ(buffer.CountChanged(), c.count);
  }
}

TEST(SmoothLineTest, WritesOutsideTheBufferAreSkippedAndTheVisiblePartIsTheSame) {
  // The same lines in a small buffer and, shifted by (50, 50), in a large one: the small
  // buffer's pixels equal the large one's window, however far the lines run outside.
  const std::vector<std::array<int, 4>> lines = {
      {-20, -5, 30, 12}, {25, -40, -3, 30}, {-7, 3, 40, 3}, {5, -30, 5, 50}, {-10, -10, 30, 30}, {18, 2, -60, 19},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l[0] * 1000 + l[1]);
    Buffer small(20, 20);
    Buffer large(120, 120);
    small.dib()->DrawSmoothLine(l[0], l[1], l[2], l[3], kBlack);
    large.dib()->DrawSmoothLine(l[0] + 50, l[1] + 50, l[2] + 50, l[3] + 50, kBlack);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) ASSERT_EQ(small.At(x, y), large.At(x + 50, y + 50)) << x << "," << y;
    EXPECT_GT(small.CountChanged(), 0);
  }
  // Lines far off the buffer or spanning the whole coordinate range end at once.
  Buffer buffer(20, 20);
  buffer.dib()->DrawSmoothLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX - 7, kBlack);
  buffer.dib()->DrawSmoothLine(-1000000000, 5, 1000000000, 9, kBlack);
  buffer.dib()->DrawSmoothLine(3, -1000000000, 9, 1000000000, kBlack);
  buffer.dib()->DrawSmoothLine(-500, -500, -400, -380, kBlack);
  EXPECT_GT(buffer.CountChanged(), 0);
  // No bitmap: nothing, and reads are black.
  EDibBitmap none;
  none.DrawSmoothLine(0, 0, 10, 3, kWhite);
  BYTE r = 1, g = 1, b = 1;
  none.GetPixelRGB(0, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  buffer.dib()->GetPixelRGB(20, 0, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  buffer.dib()->GetPixelRGB(0, -1, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
}

TEST(SmoothLineTest, WithoutItsEndTheLineLeavesThatPixelAlone) {
  for (const auto& l : std::vector<std::array<int, 4>>{{1, 1, 9, 4}, {9, 4, 1, 1}, {2, 9, 2, 1}, {1, 8, 8, 1}}) {
    Buffer whole(12, 12);
    Buffer open(12, 12);
    whole.dib()->DrawSmoothLine(l[0], l[1], l[2], l[3], kBlack);
    open.dib()->DrawSmoothLine(l[0], l[1], l[2], l[3], kBlack, false);
    EXPECT_EQ(open.At(l[2], l[3]), kWhite);
    EXPECT_EQ(open.At(l[0], l[1]), kBlack);
    EXPECT_EQ(whole.CountChanged() - 1, open.CountChanged());
  }
}

// ---- Smooth indicator lines -------------------------------------------------------------------

class SmoothIndicatorTest : public DrawCallsTest {};

constexpr COLORREF kRed = RGB(255, 0, 0);

// Pixels that are neither the background nor the line's colour.
int Blended(Buffer& buffer, COLORREF line) {
  int n = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 60; ++x) n += buffer.Changed(x, y) && buffer.At(x, y) != line;
  return n;
}

TEST_F(SmoothIndicatorTest, OnlyOnePixelLinesAreSmoothAndTheyCoverThePensPoints) {
  const Chart chart = MakeChart(6);
  struct Case {
    int thickness;
    bool antiAlias;
    bool allow;
    bool smooth;
  };
  const Case cases[] = {{1, true, true, true}, {2, true, true, false}, {3, true, true, false},
                        {1, false, true, false}, {1, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thickness * 100 + c.antiAlias * 10 + c.allow);
    auto index = Calculated("X: BARPOS*13 + IF(BARPOS=4, 20, 0), LINETHICK" + std::to_string(c.thickness) +
                                ", COLORRED;",
                            chart);
    Buffer buffer(60, 120);
    Draw draw;
    draw.settings.antiAlias = c.antiAlias;
    draw.allowSmoothing = c.allow;
    draw.Run(*index, buffer, chart);
    EXPECT_EQ(Blended(buffer, kRed) > 0, c.smooth);
    // Both ways the points of the line are in full colour, but the last (56, 39), which the
    // pen leaves out.
    for (int k = 0; k < 5; ++k) {
      const int v = (k + 1) * 13 + (k == 3 ? 20 : 0);
      EXPECT_EQ(buffer.At(10 * k + 6, 117 - v), kRed) << k;
    }
    if (c.thickness == 1) {
      EXPECT_EQ(buffer.At(56, 117 - 78), kWhite);
    }
  }
}

TEST_F(SmoothIndicatorTest, FlatAndSteepLinesMatchThePenPixelForPixel) {
  // A flat piece and a 45-degree piece: the smooth segments write the pen's pixels exactly.
  const Chart chart = MakeChart(6);
  auto index = Calculated("X: IF(BARPOS<4, 40, 10*BARPOS + 10), COLORRED;", chart);
  Buffer smooth(60, 120), pen(60, 120);
  Draw draw;
  draw.settings.antiAlias = true;
  draw.allowSmoothing = true;
  draw.Run(*index, smooth, chart);
  draw.allowSmoothing = false;
  draw.Run(*index, pen, chart);
  for (int y = 0; y < 120; ++y) ASSERT_EQ(smooth.Row(y, 0, 60), pen.Row(y, 0, 60)) << y;
}

// ---- The support library ----------------------------------------------------------------------

class SupportLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAntialiasingHelperForTest(); }
  void TearDown() override { ResetAntialiasingHelperForTest(); }
  testsupport::TempInstall install_;
};

// Draws "Ag" with TextOutSmooth or TextOutA into a fresh white buffer; the result and pixels.
struct TextResult {
  BOOL result;
  std::vector<COLORREF> pixels;
  int changed;
  int outside;   // changed pixels outside TextOutA's box
};
TextResult DrawSample(bool smooth) {
  Buffer buffer(80, 40);
  HDC dc = buffer.dc();
  HFONT font = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  SIZE size{};
  GetTextExtentPoint32A(dc, "Ag", 2, &size);
  TextResult out{};
  out.result = smooth ? TextOutSmooth(dc, 10, 8, "Ag", 2) : TextOutA(dc, 10, 8, "Ag", 2);
  SelectObject(dc, previous);
  DeleteObject(font);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) out.pixels.push_back(buffer.At(x, y));
  out.changed = buffer.CountChanged();
  out.outside = buffer.CountChanged(RECT{10, 8, 10 + size.cx, 8 + size.cy}, false);
  return out;
}

TEST_F(SupportLibraryTest, WithoutTheLibraryTextIsPlainAndConversionFails) {
  zuvo::platform::library::ScopedPictureLibraryAbsent absent;
  const TextResult plain = DrawSample(false);
  const TextResult smooth = DrawSample(true);
  EXPECT_EQ(smooth.result, plain.result);
  EXPECT_TRUE(smooth.pixels == plain.pixels);
  EXPECT_GT(plain.changed, 0);
  EXPECT_FALSE(IsAntialiasingAvailable());
  testsupport::WriteBytes(install_.bin() / "a.bmp", SolidBmp(5, 4, kBlack));
  EXPECT_FALSE(ConvertBitmapFile("a.bmp", "a.png"));
  EXPECT_FALSE(std::filesystem::exists(install_.bin() / "a.png"));
  // A dead context: both fail alike.
  EXPECT_EQ(TextOutSmooth(nullptr, 0, 0, "A", 1), TextOutA(nullptr, 0, 0, "A", 1));
}

TEST_F(SupportLibraryTest, TheCheckRunsAgainAfterAFailure) {
  {
    zuvo::platform::library::ScopedPictureLibraryAbsent absent;
    LoadAntialiasingHelper();
    EXPECT_FALSE(IsAntialiasingAvailable());
  }
  LoadAntialiasingHelper();
  EXPECT_TRUE(IsAntialiasingAvailable());
  EXPECT_NE(TextOutAntialiasing, nullptr);
  EXPECT_NE(ConvertBitmap, nullptr);
  EXPECT_NE(DrawLineAntialiasing, nullptr);
  // Found once, it stays, even when the library would now be missing.
  zuvo::platform::library::ScopedPictureLibraryAbsent absent;
  LoadAntialiasingHelper();
  EXPECT_TRUE(IsAntialiasingAvailable());
}

TEST_F(SupportLibraryTest, WithTheLibraryTextStaysInThePlainTextsBox) {
  const TextResult smooth = DrawSample(true);
  EXPECT_TRUE(IsAntialiasingAvailable());
  EXPECT_NE(smooth.result, FALSE);
  EXPECT_GT(smooth.changed, 0);
  EXPECT_EQ(smooth.outside, 0);
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The picture size in a PNG (its IHDR) or JPEG (its frame header) file.
std::optional<std::pair<int, int>> PictureSize(const std::string& bytes) {
  if (bytes.size() >= 24 && bytes.compare(1, 3, "PNG") == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    return std::make_pair(static_cast<int>(BigEndian(bytes, 16, 4)), static_cast<int>(BigEndian(bytes, 20, 4)));
  }
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
    return std::nullopt;
  std::size_t at = 2;
  while (at + 9 < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) {
    const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
    const std::uint32_t length = BigEndian(bytes, at + 2, 2);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      return std::make_pair(static_cast<int>(BigEndian(bytes, at + 7, 2)),
                            static_cast<int>(BigEndian(bytes, at + 5, 2)));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

TEST_F(SupportLibraryTest, ConvertsToPngAndJpegOfTheSameSize) {
  testsupport::WriteBytes(install_.bin() / "shot.bmp",
                          BmpBytes(37, 21, [](int x, int y) { return RGB(x * 6, y * 10, 128); }));
  for (const char* destination : {"shot.png", "shot.jpg", "shot2.jpeg"}) {
    SCOPED_TRACE(destination);
    EXPECT_TRUE(ConvertBitmapFile("shot.bmp", destination));
    std::filesystem::path written = install_.bin() / destination;
    const std::optional<std::pair<int, int>> size = PictureSize(testsupport::ReadBytes(written));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(*size, std::make_pair(37, 21));
  }
  EXPECT_TRUE(std::filesystem::exists(install_.bin() / "shot.bmp"));
  EXPECT_FALSE(ConvertBitmapFile("shot.bmp", "shot.tif"));
  EXPECT_FALSE(ConvertBitmapFile("missing.bmp", "missing.png"));
  EXPECT_FALSE(ConvertBitmapFile(nullptr, "x.png"));
}

}  // namespace smoothoutputtest
