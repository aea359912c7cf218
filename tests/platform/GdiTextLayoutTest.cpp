// Text drawn through the measured-text store (ExtTextOutA, TextOutA, GetTextExtentPoint32A) gives
// the same pixels and extents as text shaped afresh on every call: a table of texts, fonts and
// drawing modes is drawn both ways and compared pixel by pixel, and against the picture's
// checksum recorded before the store existed.
#include "MemoryCanvas.h"

#include "platform/drawing/internal/GdiRegistry.h"

#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platformtest::MemoryCanvas;

struct FontCase {
  const char* face;
  int height;
  int weight;
  bool italic;
  bool underline;
  BYTE quality;
};

const FontCase kFonts[] = {
    {"Tahoma", -13, FW_NORMAL, false, false, DEFAULT_QUALITY},
    {"Tahoma", 14, FW_BOLD, false, false, DEFAULT_QUALITY},
    {"宋体", -12, FW_NORMAL, false, false, DEFAULT_QUALITY},
    {"宋体", 16, FW_BOLD, true, false, DEFAULT_QUALITY},
    {"Courier New", -13, FW_NORMAL, false, false, DEFAULT_QUALITY},
    {"Arial", -11, FW_NORMAL, false, true, DEFAULT_QUALITY},
    {"Tahoma", -13, FW_NORMAL, false, false, NONANTIALIASED_QUALITY},
    {"NoSuchFaceHere", -13, FW_NORMAL, false, false, DEFAULT_QUALITY},
};

// Digits and prices as the lists show them, names in both scripts, mixed runs, spaces, control
// characters, full-width forms and box drawing (drawn with a fallback face in most fonts).
const char* const kTexts[] = {
    "123.45", "-0.25%", "600123", "N00012", "12345678", "1.2万", "上海A股", "名称 现价", "涨跌幅%", "  x  y ",
    "Wg@$#&*()", "AV To fi", "***", " / ", "a\tb", "ab\x01\x02" "c", "ＡＢＣ１２３", "─━│┃┏┓", "℡㈱ー〆", "é中文abc123",
};

HFONT MakeFont(const FontCase& f) {
  return CreateFontA(f.height, 0, 0, 0, f.weight, f.italic, f.underline, 0, DEFAULT_CHARSET, 0, 0, f.quality, FF_SWISS,
                     f.face);
}

// Draws every text of the table in every font and mode; the extents are collected in `extents`.
void DrawTable(const MemoryCanvas& canvas, std::vector<SIZE>& extents) {
  HDC dc = canvas.dc();
  int y = 0;
  int mode = 0;
  for (const FontCase& f : kFonts) {
    HFONT font = MakeFont(f);
    HGDIOBJ old = SelectObject(dc, font);
    for (const char* text : kTexts) {
      const int count = static_cast<int>(std::strlen(text));
      SIZE size{};
      GetTextExtentPoint32A(dc, text, count, &size);
      extents.push_back(size);
      // The modes in turn: alignments, background, the current position, a clipping rectangle.
      const UINT aligns[] = {TA_LEFT | TA_TOP, TA_RIGHT | TA_TOP, TA_CENTER | TA_BASELINE, TA_LEFT | TA_BOTTOM,
                             TA_LEFT | TA_TOP | TA_UPDATECP};
      SetTextAlign(dc, aligns[mode % 5]);
      SetBkMode(dc, mode % 3 == 0 ? TRANSPARENT : OPAQUE);
      SetBkColor(dc, RGB(200, 230 - mode % 7 * 10, 180));
      SetTextColor(dc, RGB((mode * 37) % 200, 20, 120));
      const int x = 5 + (mode % 4) * 3 + (aligns[mode % 5] & TA_RIGHT ? 200 : 0) + (aligns[mode % 5] & TA_CENTER) / 6 * 100;
      MoveToEx(dc, x, y, nullptr);
      if (mode % 4 == 1) {
        const RECT clip{x - 150, y + 3, x + 40, y + 12};
        ExtTextOutA(dc, x, y + 14, ETO_CLIPPED | ETO_OPAQUE, &clip, text, static_cast<UINT>(count), nullptr);
      } else {
        TextOutA(dc, x, y + (aligns[mode % 5] & TA_BASELINE) / 8 * 14 + (aligns[mode % 5] & TA_BOTTOM) / 8 * 20, text,
                 count);
      }
      // The same text again beside it: the second call finds the text already measured.
      TextOutA(dc, 260, y, text, count);
      y += 22;
      ++mode;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

std::uint64_t Checksum(const std::vector<COLORREF>& pixels) {
  std::uint64_t hash = 1469598103934665603ull;
  for (COLORREF pixel : pixels) {
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= (pixel >> shift) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

constexpr int kWidth = 420;
constexpr int kHeight = 22 * 20 * 8 + 30;

TEST(GdiTextLayoutTest, MeasuredTextDrawsAsTextShapedAfresh) {
  std::vector<SIZE> freshExtents, storedExtents;
  MemoryCanvas fresh(kWidth, kHeight);
  zuvo::platform::SetTextLayoutStoreForTest(false);
  DrawTable(fresh, freshExtents);
  zuvo::platform::SetTextLayoutStoreForTest(true);
  MemoryCanvas stored(kWidth, kHeight);
  DrawTable(stored, storedExtents);
  // Twice: once filling the store, once from it.
  MemoryCanvas again(kWidth, kHeight);
  std::vector<SIZE> againExtents;
  DrawTable(again, againExtents);
  const std::vector<COLORREF> expected = fresh.All();
  EXPECT_TRUE(expected == stored.All());
  EXPECT_TRUE(expected == again.All());
  ASSERT_EQ(freshExtents.size(), storedExtents.size());
  for (std::size_t i = 0; i < freshExtents.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(storedExtents[i].cx, freshExtents[i].cx);
    EXPECT_EQ(storedExtents[i].cy, freshExtents[i].cy);
    EXPECT_EQ(againExtents[i].cx, freshExtents[i].cx);
  }
  // Recorded with this system's fonts (DejaVu, Liberation, WenQuanYi Micro Hei) before text was
  // stored: any change in what the text calls draw shows here.
  EXPECT_EQ(Checksum(expected), 11919624569551969782ull) << "checksum " << Checksum(expected);
}

}  // namespace
