// The cycle date table: projections of known dates (month, leap and year ends, the two-digit
// year's own leap rule, a three-digit year after 99), the whole 21st century checked against the
// calendar stepped day by day, the carried day count, and the table drawn on an offscreen image
// and compared pixel for pixel with its cells drawn where they belong.
#include "chart/Luoli.h"

#include "core/PackedTime.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kSun = 0;
constexpr int kMoon = 1;
constexpr int kMer2 = 2;
constexpr int kMer1 = 3;
constexpr double kFibonacci[kCycleRowCount] = {1, 2, 3, 5, 8, 13, 21, 34, 55};
constexpr double kPeriodDays[kCycleColumnCount] = {25.2, 29.53, 87.97, 58.6};

std::string Format(int date) {
  char text[kCycleDateTextSize];
  const int length = FormatCycleDate(text, sizeof text, date);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

std::string Projected(double date, int row, int column) {
  return Format(static_cast<int>(ProjectCycleDate(date, row, column)));
}

// Every calendar day from 2000-01-01 to 2101-12-31, stepped with NextDay: the oracle for where a
// projection lands within the century whose two-digit years follow the Gregorian rule.
const std::vector<PackedTime>& Calendar() {
  static const std::vector<PackedTime> days = [] {
    std::vector<PackedTime> all;
    PackedTime day = MakePackedTime(2000, 1, 1);
    while (PackedYear(day) < 2102) {
      all.push_back(day);
      if (!NextDay(&day)) break;
    }
    return all;
  }();
  return days;
}

// A date of 2000 .. 2101 as the table prints it (the year less 2000, so 2100 is "100").
std::string Printed(PackedTime day) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", PackedYear(day) - 2000, PackedMonth(day), PackedDay(day));
  return text;
}

int WholeDays(int row, int column) {
  return static_cast<int>(std::floor(std::sqrt(kFibonacci[row]) * kPeriodDays[column]));
}

TEST(CycleDate, ProjectsKnownDatesAcrossMonthLeapAndYearEnds) {
  struct Case {
    const char* what;
    double date;
    int row, column;
    const char* printed;
  };
  const Case cases[] = {
      {"31 Jan 2008 + 25.2 days: day field 56, into February", 20080131, 0, kSun, "08-02-25"},
      {"31 Jan 2008 + 652.4 days: six hundreds carried, leap 2008 on the way", 20080131, 8, kMer2, "09-11-13"},
      {"within the month", 20080301, 0, kMoon, "08-03-30"},
      {"20 Dec 2099 + 25.2 days runs past year 99 into a three-digit year", 20991220, 0, kSun, "100-01-14"},
      {"31 Dec 2099 + 186.9 days: year 100 has a 28-day February", 20991231, 8, kSun, "100-07-05"},
      {"February of year 00 has 29 days", 20000215, 0, kSun, "00-03-11"},
      {"so has February 1900: the rule reads the two digits only", 19000215, 0, kSun, "00-03-11"},
      {"February of year 01 has 28 days", 20010215, 0, kSun, "01-03-12"},
      {"February of year 04 has 29 days", 20040215, 0, kSun, "04-03-11"},
      {"Mer1 column", 20080131, 0, kMer1, "08-03-29"},
      {"a row below 0 counts as row 0", 20080131, -1, kSun, "08-02-25"},
      {"a row above 8 counts as row 0", 20080131, 9, kSun, "08-02-25"},
      {"a column above 3 counts as column 0", 20080131, 0, 4, "08-02-25"},
      {"a column below 0 counts as column 0", 20080131, 0, -1, "08-02-25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Projected(c.date, c.row, c.column), c.printed);
    EXPECT_EQ(CarriedCycleDays(), 0) << "formatting consumes the carried count";
  }
}

TEST(CycleDate, KeepsTheDayFieldBelowAHundredAndCarriesTheRest) {
  const double projected = ProjectCycleDate(20080131, 8, kMer2);
  EXPECT_EQ(CarriedCycleDays(), 6);
  EXPECT_EQ(static_cast<int>(projected), 20080183);
  EXPECT_EQ(Format(static_cast<int>(projected)), "09-11-13");
  EXPECT_EQ(CarriedCycleDays(), 0);
  // Without its carried count the same number is only 83 days into January.
  EXPECT_EQ(Format(static_cast<int>(projected)), "08-03-23");

  // Dates no bar has: nothing carried, nothing undefined.
  for (double bad : {-20080131.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    ProjectCycleDate(20080131, 8, kMer2);
    EXPECT_EQ(ProjectCycleDate(bad, 8, kMer2), 0);
    EXPECT_EQ(CarriedCycleDays(), 0);
  }
  EXPECT_EQ(Format(-5), "-1-12-00");
  EXPECT_EQ(Format(0), "-1-12-00");
}

TEST(CycleDate, EveryCellLandsWhereTheCalendarSaysFrom2000To2099) {
  const std::vector<PackedTime>& days = Calendar();
  const auto end2099 = std::find(days.begin(), days.end(), MakePackedTime(2100, 1, 1));
  ASSERT_NE(end2099, days.end());
  const std::size_t starts = static_cast<std::size_t>(end2099 - days.begin());
  int mismatches = 0;
  for (std::size_t start = 0; start < starts && mismatches < 5; ++start) {
    const double date = CycleDateOf(days[start]);
    for (int row = 0; row < kCycleRowCount; ++row) {
      for (int column = 0; column < kCycleColumnCount; ++column) {
        const std::string expected = Printed(days[start + WholeDays(row, column)]);
        const std::string got = Projected(date, row, column);
        if (got != expected) {
          ++mismatches;
          ADD_FAILURE() << Printed(days[start]) << " row " << row << " column " << column << ": " << got
                        << " instead of " << expected;
        }
      }
    }
  }
}

TEST(CycleDate, TextHoldsAThreeDigitYearAndIsCutToItsBuffer) {
  char text[kCycleDateTextSize];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(FormatCycleDate(text, sizeof text, static_cast<int>(ProjectCycleDate(20991231, 8, kMer2))), 9);
  EXPECT_STREQ(text, "101-10-14");

  char shortText[6];
  std::memset(shortText, 'x', sizeof shortText);
  EXPECT_EQ(FormatCycleDate(shortText, sizeof shortText, 20080131), 5);
  EXPECT_STREQ(shortText, "08-01");

  // No buffer: nothing written, the carried count still consumed.
  ProjectCycleDate(20080131, 8, kMer2);
  EXPECT_EQ(FormatCycleDate(nullptr, 0, 0), 0);
  EXPECT_EQ(CarriedCycleDays(), 0);
}

TEST(CycleDate, TakesTheDateOfABarTime) {
  EXPECT_EQ(CycleDateOf(MakePackedTime(2008, 1, 31, 14, 59)), 20080131.0);
  EXPECT_EQ(CycleDateOf(MakePackedTime(1999, 12, 1)), 19991201.0);
}

// ---- The table on an image --------------------------------------------------------------------

constexpr COLORREF kWhite = RGB(255, 255, 255);

class WhiteImage {
 public:
  WhiteImage(int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~WhiteImage() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  WhiteImage(const WhiteImage&) = delete;
  WhiteImage& operator=(const WhiteImage&) = delete;

  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The first pixel where the two images differ, as "x,y", or empty.
  std::string FirstDifference(const WhiteImage& other) const {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != other.At(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return {};
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class CycleTable : public ::testing::Test {
 protected:
  static constexpr COLORREF kFill = RGB(10, 20, 30);     // COLOR01
  static constexpr COLORREF kFrame = RGB(200, 40, 40);   // COLOR13
  static constexpr COLORREF kText = RGB(240, 230, 60);   // COLOR30

  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColours_);
    std::copy(std::begin(FontTable), std::end(FontTable), savedFonts_);
    for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot, 128, 255 - slot);
    ColorTable[0] = kFill;
    ColorTable[12] = kFrame;
    ColorTable[29] = kText;
    SetFont10(12, 0);
  }
  void TearDown() override {
    std::copy(std::begin(savedColours_), std::end(savedColours_), ColorTable);
    std::copy(std::begin(savedFonts_), std::end(savedFonts_), FontTable);
  }

  static void SetFont10(int height, int style) {
    FontTable[9] = FontRecord{};
    FontTable[9].style = static_cast<std::uint8_t>(style);
    FontTable[9].height = height;
    std::strcpy(FontTable[9].face, "Tahoma");
  }

 private:
  COLORREF savedColours_[kColorCount] = {};
  FontRecord savedFonts_[kFontCount] = {};
};

// The table for 31 Jan 2008 with FONT10 of height 12 (columns 53, rows 13 pixels) at (7, 5),
// against an image on which the box and every text are put where they belong, the texts taken
// from the calendar. A projection left unformatted before the drawing must not move the
// first row's date.
TEST_F(CycleTable, DrawsTheDateTitlesAndProjectionsInTheirColumns) {
  constexpr int kLeft = 7, kTop = 5, kColumn = 53, kRow = 13;
  WhiteImage drawn(260, 170);
  HDC dc = drawn.dc();
  HGDIOBJ penBefore = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ brushBefore = GetCurrentObject(dc, OBJ_BRUSH);
  HGDIOBJ fontBefore = GetCurrentObject(dc, OBJ_FONT);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);

  ProjectCycleDate(20080131, 8, kMer2);   // carries 6, never formatted
  const RECT table = DrawCycleDateTable(dc, kLeft, kTop, 20080131);

  EXPECT_EQ(table.left, kLeft);
  EXPECT_EQ(table.top, kTop);
  EXPECT_EQ(table.right, kLeft + 4 * kColumn - 2);
  EXPECT_EQ(table.bottom, kTop + 11 * kRow);
  // The context is as the caller left it.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), penBefore);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brushBefore);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), fontBefore);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // The frame and the fill, and nothing outside the rectangle.
  EXPECT_EQ(drawn.At(kLeft, kTop), kFrame);
  EXPECT_EQ(drawn.At(table.right - 1, table.bottom - 1), kFrame);
  EXPECT_EQ(drawn.At(kLeft + 1, table.bottom - 2), kFill);
  EXPECT_EQ(drawn.At(table.right, kTop), kWhite);
  EXPECT_EQ(drawn.At(kLeft, table.bottom), kWhite);
  EXPECT_EQ(drawn.At(kLeft - 1, kTop), kWhite);

  WhiteImage expected(260, 170);
  HDC reference = expected.dc();
  RECT box = table;
  HBRUSH fill = CreateSolidBrush(kFill);
  HBRUSH frame = CreateSolidBrush(kFrame);
  FillRect(reference, &box, fill);
  FrameRect(reference, &box, frame);
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ oldFont = SelectObject(reference, font);
  SetTextColor(reference, kText);
  SetBkMode(reference, TRANSPARENT);
  const auto put = [reference](int x, int y, const std::string& text) {
    TextOutA(reference, x, y, text.c_str(), static_cast<int>(text.size()));
  };
  put(kLeft + 79, kTop + 1, "08-01-31");
  const char* titles[] = {"Sun", "Moon", "Mer2", "Mer1"};
  for (int column = 0; column < 4; ++column) put(kLeft + 12 + column * kColumn, kTop + kRow, titles[column]);
  const std::vector<PackedTime>& days = Calendar();
  const std::size_t start = static_cast<std::size_t>(
      std::find(days.begin(), days.end(), MakePackedTime(2008, 1, 31)) - days.begin());
  for (int row = 0; row < kCycleRowCount; ++row)
    for (int column = 0; column < kCycleColumnCount; ++column)
      put(kLeft + 2 + column * kColumn, kTop + (2 + row) * kRow, Printed(days[start + WholeDays(row, column)]));
  SelectObject(reference, oldFont);
  DeleteObject(font);
  DeleteObject(fill);
  DeleteObject(frame);

  EXPECT_EQ(drawn.FirstDifference(expected), "");
  EXPECT_EQ(CarriedCycleDays(), 0);
}

TEST_F(CycleTable, LaysItselfOutFromTheFontHeightWithinRange) {
  struct Case {
    const char* what;
    int height;
    int left, top;
    RECT table;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  const Case cases[] = {
      {"height 16: columns 69, rows 17", 16, 0, 0, {0, 0, 274, 187}},
      {"an em height lays out as its magnitude", -16, 0, 0, {0, 0, 274, 187}},
      {"height 0 draws at the default 12 pixels", 0, 3, 4, {3, 4, 3 + 210, 4 + 143}},
      {"a huge height is capped", 2000000000, 0, 0, {0, 0, 4 * 4005 - 2, 11 * 1001}},
      {"the smallest height", std::numeric_limits<int>::min(), 0, 0, {0, 0, 4 * 4005 - 2, 11 * 1001}},
      {"a corner near the end of the int range", 12, kMax - 10, kMax - 20, {kMax - 10, kMax - 20, kMax, kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFont10(c.height, 1);
    WhiteImage image(40, 40);
    const RECT table = DrawCycleDateTable(image.dc(), c.left, c.top, 20080131);
    EXPECT_EQ(table.left, c.table.left);
    EXPECT_EQ(table.top, c.table.top);
    EXPECT_EQ(table.right, c.table.right);
    EXPECT_EQ(table.bottom, c.table.bottom);
  }
}

}  // namespace
