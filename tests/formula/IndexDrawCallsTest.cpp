// The drawing calls of formulas drawn into a back buffer and read back pixel by pixel: picture
// and icon files, the placement of texts and pictures, clipping to the pane, sticks, candles,
// the background calls judged at the last visible bar, and damaged or forbidden files.
#include "IndexDrawTestUtil.h"

#include "support/TempInstall.h"

#include <cstring>
#include <filesystem>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace indexdrawcallstest {

using namespace indexdrawtest;

class IndexDrawCallsTest : public DrawCallsTest {
 protected:
  void Picture(const std::string& name, const std::string& bytes) {
    testsupport::WriteBytes(install_.cfg() / "Bmp" / name, bytes);
  }
  void Icon(unsigned number, COLORREF colour) {
    // A 9 x 9 icon: magenta ring around a square of its own colour.
    testsupport::WriteBytes(install_.cfg() / "Icon" / ("Icon" + std::to_string(number) + ".bmp"),
                            BmpBytes(9, 9, [colour](int x, int y) {
                              return x == 0 || y == 0 || x == 8 || y == 8 ? kMagenta : colour;
                            }));
  }
  testsupport::TempInstall install_;
};

COLORREF IconColour(unsigned n) { return RGB(n * 10, 200 - n * 10, 77); }

// ---- Pictures and icons ---------------------------------------------------------------------

TEST_F(IndexDrawCallsTest, PictureNamesLoadFromThePictureFolderOnly) {
  // The compiler upper-cases the formula; file names are found without regard to case.
  Picture("up.bmp", SolidBmp(6, 6, RGB(200, 0, 0)));
  Picture("dn.bmp", SolidBmp(6, 6, RGB(0, 0, 200)));
  Picture("dn.bmp.bmp", SolidBmp(6, 6, RGB(0, 200, 0)));
  // Files a name reaching out of the folder would find.
  testsupport::WriteBytes(install_.cfg() / "x.bmp", SolidBmp(6, 6, RGB(9, 9, 9)));
  Picture("a/b.bmp", SolidBmp(6, 6, RGB(9, 9, 9)));
  Picture("a/b", SolidBmp(6, 6, RGB(9, 9, 9)));
  struct Case {
    const char* name;
    COLORREF expected;   // at the anchor; white: nothing drawn
  };
  const Case cases[] = {{"up", RGB(200, 0, 0)},   {"DN.BMP", RGB(0, 0, 200)}, {"..\\x", kWhite},
                        {"a\\b", kWhite},         {"a/b", kWhite},           {"c:x", kWhite},
                        {"..\\x.bmp", kWhite},    {"missing", kWhite}};
  const Chart chart = MakeChart(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = Calculated(std::string("DRAWBMP(1, 50, '") + c.name + "');", chart);
    Buffer buffer(60, 120);
    Draw().Run(*index, buffer, chart);
    EXPECT_EQ(buffer.At(6, 67), c.expected);
    if (c.expected == kWhite) {
      EXPECT_EQ(buffer.CountChanged(), 0);
    }
  }
}

TEST_F(IndexDrawCallsTest, IconNumbersAreHeldToOneToFourteenWithMagentaTransparent) {
  for (unsigned n = 1; n <= 14; ++n) Icon(n, IconColour(n));
  struct Case {
    unsigned number;
    unsigned shown;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {13, 13}, {14, 14}, {15, 14}, {99, 14}, {4294967295u, 14}};
  const Chart chart = MakeChart(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto index = Calculated("DRAWICON(1, 50, " + std::to_string(c.number) + "), ALIGN0, VALIGN0;", chart);
    Buffer buffer(60, 120);
    Draw().Run(*index, buffer, chart);
    // The box starts at the anchor (6, 67); its magenta ring leaves the background.
    EXPECT_EQ(buffer.At(7, 68), IconColour(c.shown));
    EXPECT_EQ(buffer.At(6, 67), kWhite);
    EXPECT_EQ(buffer.At(14, 75), kWhite);
    EXPECT_EQ(buffer.CountChanged(), 49);
  }
}

TEST_F(IndexDrawCallsTest, AFailedLoadIsTriedAgainOnTheNextPaintAndASuccessIsKept) {
  const Chart chart = MakeChart(1);
  auto index = Calculated("DRAWBMP(1, 50, 'LATER');", chart);
  {
    Buffer buffer(60, 120);
    Draw().Run(*index, buffer, chart);
    EXPECT_EQ(buffer.CountChanged(), 0);
  }
  Picture("later.bmp", SolidBmp(4, 4, RGB(0, 90, 0)));
  {
    Buffer buffer(60, 120);
    Draw().Run(*index, buffer, chart);
    EXPECT_EQ(buffer.At(6, 67), RGB(0, 90, 0));
  }
  // The handle stays with the call: the file is not read again.
  std::filesystem::remove(install_.cfg() / "Bmp" / "later.bmp");
  Buffer buffer(60, 120);
  Draw().Run(*index, buffer, chart);
  EXPECT_EQ(buffer.At(6, 67), RGB(0, 90, 0));
}

TEST_F(IndexDrawCallsTest, DamagedPictureFilesDrawNothing) {
  const std::string good = SolidBmp(8, 8, RGB(1, 100, 1));
  const auto patched = [&good](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"cut in the file header", good.substr(0, 10)},
      {"cut in the info header", good.substr(0, 30)},
      {"pixels cut short", good.substr(0, 80)},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"huge height", patched(22, 0x40000000)},
      {"negative width", patched(18, 0xFFFFFFF0)},
      {"pixel offset past the end", patched(10, 0x00100000)},
      {"info header size past the end", patched(14, 0x00100000)},
  };
  const Chart chart = MakeChart(2);
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    Picture("bad.bmp", bytes);
    testsupport::WriteBytes(install_.cfg() / "Icon" / "Icon1.bmp", bytes);
    auto index = Calculated("DRAWBMP(1, 50, 'BAD'); DRAWICON(1, 50, 1); DRAWBKBMP(1, 'BAD');", chart);
    Buffer buffer(60, 120);
    Draw draw;
    draw.Background(*index, buffer, chart);
    draw.Run(*index, buffer, chart);
    EXPECT_EQ(buffer.CountChanged(), 0);
  }
}

// ---- Placement and clipping -------------------------------------------------------------------

TEST_F(IndexDrawCallsTest, PicturesSitAtTheAnchorByAlignment) {
  Picture("p.bmp", SolidBmp(40, 30, RGB(0, 0, 150)));
  struct Case {
    int align;
    int valign;
    RECT box;   // anchor (26, 67)
  };
  const Case cases[] = {{0, 0, {26, 67, 66, 97}},
                        {1, 1, {6, 52, 46, 82}},
                        {2, 2, {-14, 37, 26, 67}},
                        {7, 7, {26, 67, 66, 97}}};   // any other value places as 0
  const Chart chart = MakeChart(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    auto index = Calculated("DRAWBMP(ISLASTBAR, 50, 'P');", chart);
    index->drawCalls->alignment = static_cast<std::uint32_t>(c.align) | (static_cast<std::uint32_t>(c.valign) << 16);
    Buffer buffer(120, 140);
    Draw draw;
    draw.rect = {0, 0, 120, 117};
    draw.Run(*index, buffer, chart);
    RECT visible = c.box;
    visible.left = std::max<LONG>(visible.left, 0);
    EXPECT_EQ(buffer.CountChanged(visible, false), 0);
    EXPECT_EQ(buffer.CountChanged(visible, true), (visible.right - visible.left) * (visible.bottom - visible.top));
  }
}

// The font DrawIndicator selects for the drawing calls, measured the same way.
SIZE TextExtent(HDC dc, const char* text) {
  const FontRecord& record = FontTable[5];
  HFONT font = CreateFontA(record.height, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, record.face);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, previous);
  DeleteObject(font);
  return size;
}

TEST_F(IndexDrawCallsTest, TextKeepsThreePixelsFromItsDotOrEndsTwoBeforeIt) {
  const Chart chart = MakeChart(5);
  struct Case {
    const char* attributes;
    int dx;   // box left = anchor x + dx (width units below)
    int dy;
    bool before;
  };
  const Case cases[] = {{", ALIGN0, VALIGN0", 3, 3, false}, {", ALIGN2, VALIGN2", -2, -2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto index = Calculated(std::string("DRAWTEXT(BARPOS=3, 50, 'WMW')") + c.attributes + ";", chart);
    Buffer buffer(100, 140);
    Draw draw;
    draw.rect = {0, 0, 100, 117};
    draw.Run(*index, buffer, chart);
    const SIZE size = TextExtent(buffer.dc(), "WMW");
    ASSERT_GT(size.cx, 0);
    const int x = 26, y = 67;   // anchor of bar 2 (BARPOS counts from 1)
    // The dot: 3 x 3 in black (the inverse of the white background).
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(buffer.At(x + dx, y + dy), kBlack);
    const RECT box = c.before ? RECT{x - 2 - size.cx, y - 2 - size.cy, x - 2, y - 2}
                              : RECT{x + 3, y + 3, x + 3 + size.cx, y + 3 + size.cy};
    const RECT dot{x - 1, y - 1, x + 2, y + 2};
    EXPECT_EQ(buffer.CountChanged(dot, true), 9);
    EXPECT_GT(buffer.CountChanged(box, true), 0);
    EXPECT_EQ(buffer.CountChanged() - buffer.CountChanged(box, true) - 9, 0);
    // The ink reaches into the box's first half across and down: the box is not shifted away.
    EXPECT_GT(buffer.CountChanged(RECT{box.left, box.top, box.left + size.cx / 2, box.bottom}, true), 0);
  }
}

TEST_F(IndexDrawCallsTest, TextsAndPicturesAreClippedAtEveryPaneEdge) {
  // A pane in the middle of a larger buffer; calls at the first and last columns and above and
  // below the range, placed so that each reaches over one edge.
  Picture("p.bmp", SolidBmp(40, 30, RGB(0, 0, 150)));
  const Chart chart = MakeChart(10);
  auto index = Calculated(
      "DRAWBMP(BARPOS=1, 50, 'P'), ALIGN2;"
      "DRAWBMP(BARPOS=10, 50, 'P'), ALIGN0;"
      "DRAWBMP(BARPOS=5, 105, 'P'), VALIGN2;"
      "DRAWBMP(BARPOS=6, 3, 'P'), VALIGN0;"
      "DRAWTEXT(BARPOS=2, 50, 'WWWWWWWW'), ALIGN2;"
      "DRAWTEXT(BARPOS=9, 50, 'WWWWWWWW'), ALIGN0;"
      "DRAWTEXT(BARPOS=3, 108, 'W'), VALIGN2;"
      "DRAWTEXT(BARPOS=4, 8, 'W'), VALIGN0;",
      chart);
  Buffer buffer(240, 240);
  Draw draw;
  draw.rect = {60, 50, 160, 167};
  draw.Run(*index, buffer, chart);
  EXPECT_EQ(buffer.CountChanged(draw.rect, false), 0);
  // Something of each edge's picture shows on the edge itself (column k's anchor is at
  // x = 66 + 10k, value v on row 167 - v).
  EXPECT_TRUE(buffer.Changed(60, 117));
  EXPECT_TRUE(buffer.Changed(159, 117));
  EXPECT_TRUE(buffer.Changed(106, 50));
  EXPECT_TRUE(buffer.Changed(116, 166));
  // The texts' dots inside the pane are drawn; the texts themselves reach the edges.
  EXPECT_TRUE(buffer.Changed(76, 117));
  EXPECT_TRUE(buffer.Changed(146, 117));
  EXPECT_GT(buffer.CountChanged(RECT{60, 50, 160, 52}, true), 0);
  EXPECT_GT(buffer.CountChanged(RECT{60, 165, 160, 167}, true), 0);
}

// ---- Sticks and candles -----------------------------------------------------------------------

TEST_F(IndexDrawCallsTest, StickWidthIsQuartersOfTheBarCentredOnTheColumn) {
  struct Case {
    const char* w;
    const char* e;
    const char* row65;   // columns 0 .. 29 at a row inside the stick (bar 1 spans 12 .. 19)
    const char* row70;   // its bottom row
  };
  const Case cases[] = {
      {"4", "0", "............########..........", "............########.........."},
      {"2", "0", "..............####............", "..............####............"},
      {"8", "0", "........################......", "........################......"},
      {"4", "1", "............#......#..........", "............########.........."},   // hollow
      {"0", "0", "................#.............", "................#............."},   // a line
      {"EXP(1000)", "0", "..............................", ".............................."},
      {"EXP(1000)-EXP(1000)", "0", "..............................", ".............................."},
  };
  const Chart chart = MakeChart(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    auto index = Calculated(std::string("STICKLINE(BARPOS=2, 60, 47, ") + c.w + ", " + c.e + ");", chart);
    Buffer buffer(60, 120);
    Draw().Run(*index, buffer, chart);
    // Rows 57 (y of 60) .. 70 (y of 47).
    EXPECT_EQ(buffer.Row(65, 0, 30), c.row65);
    EXPECT_EQ(buffer.Row(70, 0, 30), c.row70);
    EXPECT_EQ(buffer.Row(71, 0, 30), std::string(30, '.'));
  }
}

TEST_F(IndexDrawCallsTest, HugeOrOneRowSticksStayInsideTheBuffer) {
  // W far past any width, a one-row stick of zero width beyond the buffer's right edge, and
  // one on a row below it: the direct pixel is checked against the buffer, never wrapped.
  const Chart chart = MakeChart(8);
  auto index = Calculated(
      "STICKLINE(BARPOS=1, 90, 80, POW(10,30), 0);"
      "STICKLINE(BARPOS=8, 50, 50, 0, 0);"
      "STICKLINE(BARPOS=7, -500, -500, 0, 0);",
      chart);
  Buffer buffer(40, 100);   // narrower and lower than the pane
  Draw().Run(*index, buffer, chart);
  EXPECT_EQ(buffer.Row(30, 0, 40), std::string(40, '#'));   // the huge stick covers the width
  EXPECT_EQ(buffer.Column(0, 0, 100), std::string(27, '.') + std::string(11, '#') + std::string(62, '.'));
  // The pixel at (76, 67) is no pixel of this buffer; its offset would land on row 66.
  EXPECT_EQ(buffer.Row(66, 0, 40), std::string(40, '.'));
  EXPECT_EQ(buffer.Row(67, 0, 40), std::string(40, '.'));
}

TEST_F(IndexDrawCallsTest, KLineRisingFallingAndHollowByKLineMode) {
  // H 80, L 20, body between 40 and 60: rows 37 (high), 57 .. 77 (body), 97 (low).
  struct Case {
    const char* formula;
    int kLineMode;
    COLORREF colour;
    bool hollow;
  };
  const Case cases[] = {
      {"DRAWKLINE(80, 40, 20, 60);", 0, kRising, false},
      {"DRAWKLINE(80, 60, 20, 40);", 0, kFalling, false},
      {"DRAWKLINE(80, 40, 20, 60);", 1, kRising, true},
      {"DRAWKLINE(80, 60, 20, 40);", 1, kFalling, false},
  };
  const Chart chart = MakeChart(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + std::to_string(c.kLineMode));
    auto index = Calculated(c.formula, chart);
    Buffer buffer(60, 120);
    Draw draw;
    draw.settings.kLineMode = c.kLineMode;
    draw.Run(*index, buffer, chart);
    // Shadows from the high's row to the body and from the body to the low's row.
    const std::string body = c.hollow ? std::string("#").append(19, '.').append("#") : std::string(21, '#');
    EXPECT_EQ(buffer.Column(6, 30, 105), std::string(7, '.') + std::string(20, '#') + body + std::string(20, '#') +
                                             std::string(7, '.'));
    EXPECT_EQ(buffer.Row(57, 0, 12), "..########..");
    EXPECT_EQ(buffer.Row(77, 0, 12), "..########..");
    EXPECT_EQ(buffer.Row(65, 0, 12), c.hollow ? "..#......#.." : "..########..");
    EXPECT_EQ(buffer.At(2, 65), c.colour);
    EXPECT_EQ(buffer.At(6, 40), c.colour);
  }
}

TEST_F(IndexDrawCallsTest, KLineOnAReversedAxisKeepsItsConstruction) {
  // Reversed: v on row 17 + trunc(v); body rows 57 .. 77, the shadows drawn from the high's row
  // (97) and toward the low's (37) as on a normal axis, so they stop short of the low's row.
  const Chart chart = MakeChart(1);
  auto index = Calculated("DRAWKLINE(80, 40, 20, 60);", chart);
  Buffer buffer(60, 120);
  Draw draw;
  draw.reversed = true;
  draw.Run(*index, buffer, chart);
  EXPECT_EQ(buffer.Column(6, 30, 105), std::string(9, '.') + std::string(59, '#') + std::string(7, '.'));
  EXPECT_EQ(buffer.Row(57, 0, 12), "..########..");
  EXPECT_EQ(buffer.Row(77, 0, 12), "..########..");
}

TEST_F(IndexDrawCallsTest, ACallWithoutColourIsTheBackgroundsInverse) {
  ColorTable[0] = kBlack;
  const Chart chart = MakeChart(2);
  auto index = Calculated("DRAWTEXT(1, 50, 'A'); STICKLINE(1, 30, 20, 4, 0);", chart);
  Buffer buffer(60, 120, kBlack);
  Draw().Run(*index, buffer, chart);
  EXPECT_EQ(buffer.At(6, 67), kWhite);    // the text's dot
  EXPECT_EQ(buffer.At(5, 90), kWhite);    // the stick
}

// ---- Backgrounds ------------------------------------------------------------------------------

TEST_F(IndexDrawCallsTest, GradientTopToBottomOverAHundredRows) {
  const Chart chart = MakeChart(3);
  // C1 red, C2 blue (0x00BBGGRR).
  auto index = Calculated("DRAWGBK(1, 255, 16711680, 1);", chart);
  Buffer buffer(60, 120);
  Draw().Background(*index, buffer, chart);
  for (int y = 17; y < 117; ++y) {
    const double t = (y - 17) / 100.0;
    const COLORREF expected = RGB(static_cast<int>(255 + (0 - 255) * t), 0, static_cast<int>(0 + 255 * t));
    ASSERT_EQ(buffer.At(1, y), expected) << y;
    ASSERT_EQ(buffer.At(58, y), expected) << y;
    ASSERT_EQ(buffer.At(59, y), kWhite) << y;
    ASSERT_EQ(buffer.At(0, y), kWhite) << y;
  }
  EXPECT_EQ(buffer.At(30, 116), RGB(2, 0, 252));   // t = 99/100
  EXPECT_EQ(buffer.Row(16, 0, 60), std::string(60, '.'));
}

TEST_F(IndexDrawCallsTest, GradientArgumentsAreRoundedWithSaturationAndNonFiniteDrawsNothing) {
  struct Case {
    const char* arguments;
    COLORREF top;   // at (1, 17); white: nothing drawn
  };
  constexpr COLORREF kNone = RGB(9, 9, 9);
  const Case cases[] = {
      {"254.6, 0, 1", RGB(255, 0, 0)},
      {"POW(10,30), 0, 1", RGB(255, 255, 255)},   // held to the largest int, then its low 24 bits
      {"0-POW(10,30), 0, 1", RGB(0, 0, 0)},
      {"255, 0, 0.6", RGB(255, 0, 0)},      // D rounds to 1
      {"255, 0, 2", kNone},
      {"255, 0, POW(10,30)", kNone},
      {"EXP(1000), 0, 1", kNone},
      {"255, 0-EXP(1000), 1", kNone},
      {"255, 0, EXP(1000)-EXP(1000)", kNone},
  };
  const Chart chart = MakeChart(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto index = Calculated(std::string("DRAWGBK(1, ") + c.arguments + ");", chart);
    Buffer buffer(60, 120, kNone);
    Draw().Background(*index, buffer, chart);
    EXPECT_EQ(buffer.At(1, 17), c.top);
  }
}

TEST_F(IndexDrawCallsTest, GradientLeftToRightStopsBeforeTheLastColumn) {
  const Chart chart = MakeChart(3);
  auto index = Calculated("DRAWGBK(1, 0, 255, 0);", chart);
  Buffer buffer(60, 120);
  Draw().Background(*index, buffer, chart);
  // Area x 1 .. 59: lines while x < 58, t = (x - 1) / 59.
  EXPECT_EQ(buffer.Row(17, 0, 60), std::string(".").append(58, '#').append("."));
  EXPECT_EQ(buffer.At(57, 116), RGB(static_cast<int>(255 * 56 / 59.0), 0, 0));
  EXPECT_EQ(buffer.Column(30, 0, 120), std::string(17, '.') + std::string(100, '#') + "...");
}

TEST_F(IndexDrawCallsTest, BackgroundsAreJudgedAtTheLastVisibleBar) {
  // CON holds at bars 0 .. 4 and not at 5 .. 9.
  const Chart chart = MakeChart(10, [](int i, ChartBar& bar) { bar.close = i < 5 ? 80 : 20; });
  Picture("bg.bmp", SolidBmp(20, 10, RGB(0, 0, 120)));
  auto index = Calculated("DRAWGBK(C>50, 65280, 65280, 1); DRAWBKBMP(C>50, 'BG');", chart);
  struct Case {
    int first;
    int count;
    bool drawn;
  };
  const Case cases[] = {{0, 10, false}, {0, 5, true}, {2, 3, true}, {3, 3, false}, {0, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first * 100 + c.count);
    Buffer buffer(60, 120);
    Draw draw;
    draw.first = c.first;
    draw.count = c.count;
    draw.Background(*index, buffer, chart);
    EXPECT_EQ(buffer.At(30, 100), c.drawn ? RGB(0, 255, 0) : kWhite);
    // The picture over the gradient: 20 x 10 from (1, 17), one column short.
    EXPECT_EQ(buffer.At(1, 17), c.drawn ? RGB(0, 0, 120) : kWhite);
    EXPECT_EQ(buffer.At(19, 26), c.drawn ? RGB(0, 0, 120) : kWhite);
    EXPECT_EQ(buffer.At(20, 17), c.drawn ? RGB(0, 255, 0) : kWhite);
    EXPECT_EQ(buffer.At(19, 27), c.drawn ? RGB(0, 255, 0) : kWhite);
  }
}

TEST_F(IndexDrawCallsTest, BackgroundPictureIsCutToThePane) {
  Picture("big.bmp", SolidBmp(300, 300, RGB(0, 0, 120)));
  const Chart chart = MakeChart(2);
  auto index = Calculated("DRAWBKBMP(1, 'BIG');", chart);
  Buffer buffer(100, 160);
  Draw draw;
  draw.rect = {10, 5, 70, 122};
  draw.Background(*index, buffer, chart);
  // From (11, 22) to one column short of the right edge and to the bottom.
  EXPECT_EQ(buffer.CountChanged(RECT{11, 22, 69, 122}, true), 58 * 100);
  EXPECT_EQ(buffer.CountChanged(RECT{11, 22, 69, 122}, false), 0);
}

TEST_F(IndexDrawCallsTest, AChartWithMoreBarsThanCalculatedJudgesTheLastCalculatedBar) {
  // Calculated over 10 bars; a live update then added 5 bars whose condition would differ.
  // The variable X has values for the first 10 bars only: reading it at bar 14 would read past
  // its array.
  const Chart chart = MakeChart(15, [](int i, ChartBar& bar) { bar.close = i < 10 ? 80 : 20; });
  auto index = Calculated("X: C; DRAWGBK(X>50 AND C>50, 65280, 65280, 1);", chart, 10);
  Buffer buffer(60, 120);
  Draw draw;
  draw.first = 5;
  draw.count = 10;
  draw.Background(*index, buffer, chart);
  EXPECT_EQ(buffer.At(30, 100), RGB(0, 255, 0));
  // Nothing calculated: nothing drawn.
  index->calculatedBarCount = 0;
  Buffer empty(60, 120);
  draw.Background(*index, empty, chart);
  EXPECT_EQ(empty.CountChanged(), 0);
  // The calculated bars all lie before the window.
  index->calculatedBarCount = 3;
  draw.Background(*index, empty, chart);
  EXPECT_EQ(empty.CountChanged(), 0);
}

TEST_F(IndexDrawCallsTest, BackgroundsOfTheChainOnlyWithDrawChain) {
  const Chart chart = MakeChart(3);
  auto index = Calculated("DRAWGBK(1, 255, 255, 1);", chart);
  index->next = Calculated("DRAWGBK(1, 65280, 65280, 0);", chart).release();
  for (bool chain : {false, true}) {
    SCOPED_TRACE(chain);
    Buffer buffer(60, 120);
    Draw draw;
    index->RenderDrawCalls(buffer.dc(), draw.rect, 0, 100, chart.axis.data(), 3, chart.bars.data(), 3, false, chain);
    EXPECT_EQ(buffer.At(30, 100), chain ? RGB(0, 255, 0) : RGB(255, 0, 0));
  }
}

}  // namespace indexdrawcallstest
