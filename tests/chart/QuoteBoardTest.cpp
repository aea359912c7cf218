// The chart's quote board: its item codes, labels and groups, the bounded reading of the saved
// item list, the formatted items, and the board as painted, read back from its pixels.
#include "chart/ChartFixture.h"

#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "formula/SmoothOutput.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"
#include "shell/ChildView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zuvo::chart;

// ---- Item codes ----------------------------------------------------------------------------------

TEST(QuoteBoardItemsTest, LabelsFollowTheMarketKind) {
  struct Case {
    int index;
    int kind;
    const char* label;
  };
  const Case cases[] = {
      {0, 1, "最新"},  {1, 1, "均价"},  {2, 1, "涨跌"},  {3, 1, "昨收"},  {3, 2, "昨结"},  {3, 7, "昨收"},
      {4, 1, "幅度"},  {5, 1, "开盘"},  {6, 1, "总手"},  {7, 1, "最高"},  {8, 1, "现手"},  {9, 1, "最低"},
      {10, 1, "金额"}, {10, 2, "持仓"}, {10, 7, "持仓"}, {10, 6, "金额"}, {11, 1, "量比"}, {11, 2, "仓差"},
      {11, 7, "仓差"}, {12, 2, "外盘"}, {13, 2, "内盘"}, {14, 1, "委比"}, {15, 1, "委差"}, {-1, 1, ""},
      {16, 1, ""},     {255, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " kind " << c.kind);
    EXPECT_STREQ(QuoteItemLabel(c.index, c.kind), c.label);
  }
}

TEST(QuoteBoardItemsTest, CodesAndTheirSeparatorGroups) {
  for (int code = -1; code <= 256; ++code) {
    SCOPED_TRACE(code);
    int group = 0;
    if ((code >= 1 && code <= 12) || code == 15 || code == 16) group = 3;
    if (code == 13 || code == 14) group = 4;
    if (code >= 17 && code <= 21) group = 2;
    if (code >= 27 && code <= 31) group = 1;
    EXPECT_EQ(QuoteItemGroup(code), group);
    EXPECT_EQ(IsQuoteItemCode(code), group != 0);
  }
}

// ---- The saved item list -------------------------------------------------------------------------

// The list as the view keeps it: exactly 32 bytes on the heap, so that a read past the field is
// caught by the address checker.
std::unique_ptr<std::uint8_t[]> List(const std::vector<int>& bytes) {
  auto list = std::make_unique<std::uint8_t[]>(32);
  for (std::size_t i = 0; i < bytes.size() && i < 32; ++i) list[i] = static_cast<std::uint8_t>(bytes[i]);
  return list;
}

std::vector<int> Read(const std::uint8_t* list) {
  auto codes = std::make_unique<std::uint8_t[]>(kQuoteItemsMax);   // exactly the room promised
  const int count = ReadQuoteItems(list, codes.get());
  return std::vector<int>(codes.get(), codes.get() + count);
}

TEST(QuoteBoardItemsTest, TheListIsReadUpToItsZeroWithoutRepeatsOrStrangers) {
  struct Case {
    const char* what;
    std::vector<int> bytes;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"in order", {1, 2, 3}, {1, 2, 3}},
      {"stops at the zero", {1, 13, 0, 2, 3}, {1, 13}},
      {"empty", {}, {}},
      {"repeats skipped", {1, 1, 2, 1, 2, 17, 17}, {1, 2, 17}},
      {"not items", {22, 23, 24, 25, 26, 32, 200, 255, 27, 21}, {27, 21}},
      // The field without a zero: the 32 bytes and nothing beyond.
      {"no zero in 32 bytes", std::vector<int>(32, 31), {31}},
      {"every item and more",
       {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
        17, 18, 19, 20, 21, 27, 28, 29, 30, 31, 1,  2,  3,  22, 40, 17},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 27, 28, 29, 30, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = List(c.bytes);
    EXPECT_EQ(Read(list.get()), c.codes);
  }
  std::uint8_t codes[kQuoteItemsMax];
  EXPECT_EQ(ReadQuoteItems(nullptr, codes), 0);
}

// ---- The board of a chart ------------------------------------------------------------------------

using charttest::TestTrend;

constexpr int kFlat = 19, kUp = 20, kDown = 18, kVolume = 32;

class QuoteBoardTest : public charttest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    std::copy(std::begin(FontTable), std::end(FontTable), savedFonts);
    // Every slot its own colour, so that a pixel names the slot it was drawn with.
    for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(4 * slot + 1, 250 - 3 * slot, (37 * slot) % 256);
    SetFont(2, "宋体", 16, 1);   // FONT03 title
    SetFont(3, "宋体", 12, 0);   // FONT04 labels
    SetFont(4, "Arial", 13, 0);  // FONT05 digits
    RebuildSharedViewFonts();

    // 600000: a share quoted in cents with two decimals, volumes in shares (lots of 100).
    InstrumentRecord& share = Name(Sh(0));
    share.decimals = 2;
    share.volumeDivisor = 100;
    QuoteRecord& q = Quote(Sh(0));
    q.prevClose = 1000;
    q.open = 1010;
    q.high = 1050;
    q.low = 990;
    q.last = 1020;
    q.volume = 123456;
    q.amount = 12593000;
    q.lastVolume = 500;
    const PriceLevel bids[5] = {{1019, 3000}, {1018, 2000}, {1017, 1000}, {1016, 500}, {990, 500}};
    const PriceLevel asks[5] = {{1021, 1000}, {1022, 1000}, {1023, 1000}, {1024, 0}, {0, 0}};
    std::copy(std::begin(bids), std::end(bids), q.bids);
    std::copy(std::begin(asks), std::end(asks), q.asks);

    // CU01: a future with one decimal, open interest in the amount, only the best level quoted.
    Name(Shf(0)).decimals = 1;
    QuoteRecord& f = Quote(Shf(0));
    f.prevClose = 650000;
    f.open = 650500;
    f.high = 653000;
    f.low = 649000;
    f.last = 652000;
    f.volume = 3200;
    f.amount = 120000;
    f.lastVolume = 4;
    f.bids[0] = {651900, 5};
    f.asks[0] = {652100, 7};
    QuoteExtraRecord& extra = MarketTables[kShf]->extras[0];
    extra.filled = 1;
    extra.refVolume = 118500;

    // 000001: an index of the share market, volumes in shares.
    Name(Sh(2)).decimals = 2;
    QuoteRecord& i = Quote(Sh(2));
    i.prevClose = 300000;
    i.open = 300500;
    i.high = 302000;
    i.low = 299000;
    i.last = 301000;
    i.volume = 12345600;
    i.amount = 987654321;
    i.bids[0] = {1, 100};   // an index has no book: whatever stands here is not shown
    i.asks[0] = {1, 100};
  }
  void TearDown() override {
    ChartFixture::TearDown();
    std::copy(std::begin(savedFonts), std::end(savedFonts), FontTable);
    RebuildSharedViewFonts();
  }

  static void SetFont(int entry, const char* face, int height, int style) {
    FontTable[entry] = FontRecord{};
    std::strcpy(FontTable[entry].face, face);
    FontTable[entry].height = height;
    FontTable[entry].style = static_cast<std::uint8_t>(style);
  }
  static InstrumentRecord& Name(STKPTR instrument) { return *GetInstrumentRecord(instrument); }
  static QuoteRecord& Quote(STKPTR instrument) { return MarketTables[instrument.market]->quotes[instrument.index]; }

  TestTrend* Chart(STKPTR instrument, const std::vector<int>& items = {}) {
    TestTrend* chart = Make<TestTrend>(instrument);
    SetItems(chart, items);
    return chart;
  }
  static void SetItems(TestTrend* chart, const std::vector<int>& items) {
    std::memset(chart->attr.detailItems, 0, sizeof chart->attr.detailItems);
    for (std::size_t i = 0; i < items.size() && i < 32; ++i) chart->attr.detailItems[i] = static_cast<std::uint8_t>(items[i]);
  }

  FontRecord savedFonts[kFontCount] = {};
};

struct ItemCase {
  int type;
  const char* text;
  int slot;
};

void ExpectItems(const ChartViewBase& chart, const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const QuoteItemText item = chart.FormatQuoteItem(c.type);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.colourSlot, c.slot);
  }
}

TEST_F(QuoteBoardTest, EveryItemOfAShare) {
  TestTrend* chart = Chart(Sh(0));
  ExpectItems(*chart, {
      {0, "10.20", kUp},       {1, "10.20", kUp},      {2, "0.20", kUp},       {3, "10.00", kFlat},
      {4, "2.00%", kUp},       {5, "10.10", kUp},      {6, "1235", kVolume},   {7, "10.50", kUp},
      {8, "5", kVolume},       {9, "9.90", kDown},     {10, "1259.30", kVolume},
      {11, "1.00", kFlat},     // volume ratio without a reference volume
      {12, "---", kUp},        {13, "---", kDown},     // no minute series
      {14, "+40.00%", kUp},    {15, "40", kUp},
      {16, "10.19", kUp},      {17, "10.18", kUp},     {18, "10.17", kUp},     {19, "10.16", kUp},
      {20, "9.90", kDown},     {21, "30", kVolume},    {22, "20", kVolume},    {23, "10", kVolume},
      {24, "5", kVolume},      {25, "5", kVolume},     {26, "10.21", kUp},     {27, "10.22", kUp},
      {28, "10.23", kUp},      {29, "10.24", kUp},     {30, "---", kFlat},     {31, "10", kVolume},
      {32, "10", kVolume},     {33, "10", kVolume},    {34, "0", kVolume},     {35, "0", kVolume},
      {-1, "---", kFlat},      {36, "---", kFlat},
  });
  Free(chart);
}

TEST_F(QuoteBoardTest, AFutureTakesOpenInterestAndTheMinuteSeriesTotals) {
  TestTrend* chart = Chart(Shf(0));
  // Without a minute series the average is 0 and the trade sides are unknown.
  ExpectItems(*chart, {{1, "0.0", kFlat}, {12, "---", kUp}, {13, "---", kDown}});

  chart->minutesSeries = SubscribeAgent(Shf(0), kAgentMinutes, 0, chart->Handle());
  ASSERT_GE(chart->minutesSeries, 0);
  CDataAgent* minutes = GetAgent(chart->minutesSeries);
  minutes->volumeSum = 200;
  minutes->turnoverSum = 200.0f * 651250;
  minutes->buyVolume = 120;
  minutes->sellVolume = 80;
  ExpectItems(*chart, {
      {0, "6520.0", kUp},    {1, "6512.5", kUp},     {2, "20.0", kUp},       {3, "6500.0", kFlat},
      {4, "0.31%", kUp},     {6, "3200", kVolume},   {8, "4", kVolume},
      {10, "120000", kVolume},                       // open interest in lots
      {11, "1500", kFlat},                           // against the previous day's open interest
      {12, "120", kUp},      {13, "80", kDown},
      {14, "-16.67%", kDown}, {15, "-2", kDown},
      {16, "6519.0", kUp},   {21, "5", kVolume},     {17, "---", kFlat},     {22, "0", kVolume},
      {26, "6521.0", kUp},   {31, "7", kVolume},
  });
  // A series with no volume yet gives an average of 0, not a division by zero.
  minutes->volumeSum = 0;
  ExpectItems(*chart, {{1, "0.0", kFlat}});
  UnsubscribeAgent(chart->minutesSeries, chart->Handle());
  chart->minutesSeries = -1;
  Free(chart);
}

// Counters a feed sends as -0, and figures that round to zero at their decimals from below, read
// as zero without a minus sign; colours stay what the signs make them.
TEST_F(QuoteBoardTest, AZeroNeverShowsAMinusSign) {
  QuoteRecord& f = Quote(Shf(0));
  f.volume = f.amount = f.lastVolume = -0.0f;
  f.bids[0].volume = f.asks[0].volume = -0.0f;
  TestTrend* future = Chart(Shf(0));
  ExpectItems(*future, {{6, "0", kVolume}, {8, "0", kVolume}, {10, "0", kVolume}, {21, "0", kVolume}, {31, "0", kVolume}});
  Free(future);

  // The book one share heavier on the ask side: the difference is -0.01 lots and -0.0005 %.
  QuoteRecord& q = Quote(Sh(0));
  const PriceLevel bids[5] = {{1019, 100000}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  const PriceLevel asks[5] = {{1021, 100001}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
  std::copy(std::begin(bids), std::end(bids), q.bids);
  std::copy(std::begin(asks), std::end(asks), q.asks);
  q.amount = -0.0f;
  TestTrend* share = Chart(Sh(0));
  ExpectItems(*share, {{14, "+0.00%", kDown}, {15, "0", kDown}, {10, "0.00", kVolume}});
  Free(share);
}

TEST_F(QuoteBoardTest, AnIndexShowsNoBookAndItsVolumeInHundreds) {
  TestTrend* chart = Chart(Sh(2));
  ExpectItems(*chart, {
      {0, "3010.00", kUp},   {2, "10.00", kUp},      {4, "0.33%", kUp},      {3, "3000.00", kFlat},
      {5, "3005.00", kUp},   {7, "3020.00", kUp},    {9, "2990.00", kDown},
      {6, "123456", kVolume},                        // 12345600 shares
      {10, "98765.43", kVolume},
      {14, "---", kFlat},    {15, "0", kFlat},
      {16, "---", kFlat},    {21, "---", kFlat},     {26, "---", kFlat},     {35, "---", kFlat},
  });
  Free(chart);
}

TEST_F(QuoteBoardTest, MissingPricesReadAsDashes) {
  struct Case {
    const char* what;
    std::uint32_t prevClose, last;
    std::vector<ItemCase> items;
  };
  const Case cases[] = {
      {"not traded yet: the previous close stands in",
       1000, 0, {{0, "10.00", kFlat}, {1, "---", kFlat}, {2, "---", kFlat}, {4, "0.00%", kFlat}}},
      // A start on cached quotes: no change is shown against a close not known yet (never the
      // whole price), and the price is neither up nor down.
      {"no previous close: no change yet",
       0, 1020, {{0, "10.20", kFlat}, {2, "---", kFlat}, {3, "---", kFlat}, {4, "---", kFlat}}},
      {"neither", 0, 0, {{0, "---", kFlat}, {2, "---", kFlat}, {3, "---", kFlat}, {4, "---", kFlat}}},
  };
  TestTrend* chart = Chart(Sh(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Quote(Sh(0)).prevClose = c.prevClose;
    Quote(Sh(0)).last = c.last;
    ExpectItems(*chart, c.items);
  }
  // No instrument, or one the tables do not hold: nothing but dashes.
  for (STKPTR missing : {STKPTR(), Sh(9)}) {
    chart->attr.instrument = missing;
    for (int type = 0; type < 36; ++type) {
      SCOPED_TRACE(type);
      const QuoteItemText item = chart->FormatQuoteItem(type);
      EXPECT_EQ(item.text, "---");
      EXPECT_EQ(item.colourSlot, kFlat);
    }
  }
  Free(chart);
}

TEST_F(QuoteBoardTest, TheAverageOfAShareIsBroughtNearTheLastPrice) {
  struct Case {
    const char* what;
    float volume, amount;
    const char* average;
  };
  const Case cases[] = {
      {"amount in yuan", 123456, 12593000, "10.20"},
      {"amount in units of 10000", 100000, 102, "10.20"},
      {"volume in lots", 1234.56f, 12593000, "10.20"},
      {"no volume: the last price", 0, 12593000, "10.20"},
      {"amount beyond 1e15: the last price", 100, 2e15f, "10.20"},
      {"amount 100 times the volume x price", 1000, 1020000, "10.20"},
      {"an average within half and five times the last stays", 1000, 6000, "6.00"},
      {"an average of 0.4 x the last comes up tenfold", 1000, 4000, "40.00"},
  };
  TestTrend* chart = Chart(Sh(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Quote(Sh(0)).volume = c.volume;
    Quote(Sh(0)).amount = c.amount;
    EXPECT_EQ(chart->FormatQuoteItem(1).text, c.average);
  }
  Free(chart);
}

// ---- The painted board ---------------------------------------------------------------------------

constexpr int kBackground = 0, kLine = 11, kTitle = 23, kLabel = 30;

SIZE Extent(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

// One text where the board should show it: its top-left, font and colour slot; the title goes
// through the smooth text output.
struct Placed {
  std::string text;
  HFONT font;
  int slot;
  int x, y;
  bool smooth = false;
};

// The pixels of a text drawn alone on the board's background.
std::vector<COLORREF> Render(const Placed& placed, SIZE size) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HBRUSH brush = CreateSolidBrush(ColorTable[kBackground]);
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(dc, placed.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorTable[placed.slot]);
  if (placed.smooth)
    TextOutSmooth(dc, 0, 0, placed.text.c_str(), static_cast<int>(placed.text.size()));
  else
    TextOutA(dc, 0, 0, placed.text.c_str(), static_cast<int>(placed.text.size()));
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

// The board as the side panel's window shows it.
struct BoardImage {
  explicit BoardImage(ChartViewBase& chart) {
    width = chart.MsgPage->Width();
    height = chart.MsgPage->Height();
    HDC dc = GetDC(chart.Panel1->Handle());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, chart.MsgPage->Left() + x, chart.MsgPage->Top() + y));
    ReleaseDC(chart.Panel1->Handle(), dc);
  }
  COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool Shows(const std::vector<COLORREF>& ink, SIZE size, int left, int top) const {
    if (left < 0 || top < 0 || left + size.cx > width || top + size.cy > height) return false;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        if (At(left + x, top + y) != ink[static_cast<std::size_t>(y * size.cx + x)]) return false;
    return true;
  }
  // Where the text stands instead, for the failure message.
  std::string Find(const std::vector<COLORREF>& ink, SIZE size) const {
    std::string found;
    for (int y = 0; y + size.cy <= height; ++y)
      for (int x = 0; x + size.cx <= width; ++x)
        if (Shows(ink, size, x, y)) found += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return found.empty() ? " nowhere" : found;
  }
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
};

// The board a test expects, placed by the board's rules from the fonts' measures.
class ExpectedBoard {
 public:
  ExpectedBoard(const ChartViewBase& chart, const std::string& title) : width(chart.MsgPage->Width()) {
    labelFont = SharedViewFont(1);
    digitFont = SharedViewFont(2);
    labelWidth = Extent(labelFont, "卖一").cx;
    digits = 10 * Extent(digitFont, "0").cx;
    labelHeight = Extent(labelFont, "0").cy;
    digitHeight = Extent(digitFont, "0").cy;
    row = std::max(labelHeight, digitHeight) + 4;
    const SIZE titleSize = Extent(SharedViewFont(0), title);
    texts.push_back({title, SharedViewFont(0), kTitle, (width - titleSize.cx) / 2, 2, true});
    lines.push_back(titleSize.cy + 4);
    y = titleSize.cy + 5;
  }
  void Label(const std::string& text, int x) { texts.push_back({text, labelFont, kLabel, x, y + (row - labelHeight) / 2}); }
  void Value(const std::string& text, int slot, int right) {
    texts.push_back({text, digitFont, slot, right - Extent(digitFont, text).cx, y + (row - digitHeight) / 2});
  }
  void Value(const QuoteItemText& item, int right) { Value(item.text, item.colourSlot, right); }
  void Separator() {
    lines.push_back(y);
    y += 1;
  }
  // The value columns: left ones end here, right labels start at RightLabel.
  int LeftValueEnd() const { return 10 + labelWidth + digits; }
  int RightLabel() const { return width - 10 - labelWidth - digits; }
  int RightValueEnd() const { return width - 5; }
  int Close() {
    lines.push_back(y);
    return y + 1;
  }

  int width;
  HFONT labelFont, digitFont;
  int labelWidth, digits, labelHeight, digitHeight, row;
  int y;
  std::vector<Placed> texts;
  std::vector<int> lines;
};

// The board shows exactly the expected texts and lines on its background, is as high as its
// content, and the side list starts below it.
void ExpectBoard(ChartViewBase& chart, ExpectedBoard& expected) {
  const int height = expected.Close();
  EXPECT_EQ(chart.quoteBoardHeight, height);
  EXPECT_EQ(chart.MsgPage->Height(), height);
  EXPECT_EQ(chart.StringGrid1->Top(), height) << "the side list follows the board";
  const BoardImage board(chart);
  ASSERT_EQ(board.height, height);
  std::vector<bool> covered(board.pixels.size(), false);
  for (int lineY : expected.lines) {
    SCOPED_TRACE(testing::Message() << "line at " << lineY);
    ASSERT_LT(lineY, board.height);
    for (int x = 0; x < board.width; ++x) {
      EXPECT_EQ(board.At(x, lineY), ColorTable[kLine]) << x;
      covered[static_cast<std::size_t>(lineY * board.width + x)] = true;
    }
  }
  for (const Placed& text : expected.texts) {
    SCOPED_TRACE(testing::Message() << "text " << text.x << "," << text.y);
    const SIZE size = Extent(text.font, text.text);
    const std::vector<COLORREF> ink = Render(text, size);
    ASSERT_NE(std::count(ink.begin(), ink.end(), ColorTable[kBackground]), static_cast<long>(ink.size())) << "no ink";
    EXPECT_TRUE(board.Shows(ink, size, text.x, text.y)) << "found at" << board.Find(ink, size);
    for (int y = std::max(text.y, 0); y < std::min(text.y + size.cy, board.height); ++y)
      for (int x = std::max(text.x, 0); x < std::min(text.x + size.cx, board.width); ++x)
        covered[static_cast<std::size_t>(y * board.width + x)] = true;
  }
  int stray = 0;
  for (std::size_t i = 0; i < board.pixels.size(); ++i)
    if (!covered[i] && board.pixels[i] != ColorTable[kBackground]) ++stray;
  EXPECT_EQ(stray, 0) << "pixels drawn outside every expected text and line";
}

TEST_F(QuoteBoardTest, ThreeItemsFillARowAndHalfTheNext) {
  TestTrend* chart = Chart(Sh(0), {1, 2, 3});
  chart->PaintQuoteBoard();
  ExpectedBoard board(*chart, "浦发银行(600000)");
  board.Label("最新", 5);
  board.Value("10.20", kUp, board.LeftValueEnd());
  board.Label("均价", board.RightLabel());
  board.Value("10.20", kUp, board.RightValueEnd());
  board.y += board.row;
  board.Label("涨跌", 5);
  board.Value("0.20", kUp, board.LeftValueEnd());
  board.y += board.row;
  ExpectBoard(*chart, board);
  Free(chart);
}

TEST_F(QuoteBoardTest, AGroupChangeClosesTheRowAndDrawsASeparator) {
  TestTrend* chart = Chart(Sh(0), {1, 13, 14, 2});
  chart->PaintQuoteBoard();
  ExpectedBoard board(*chart, "浦发银行(600000)");
  board.Label("最新", 5);
  board.Value("10.20", kUp, board.LeftValueEnd());
  board.y += board.row;   // 最新 alone: the group changes before 外盘
  board.Separator();
  board.Label("外盘", 5);
  board.Value("---", kUp, board.LeftValueEnd());
  board.Label("内盘", board.RightLabel());
  board.Value("---", kDown, board.RightValueEnd());
  board.y += board.row;
  board.Separator();
  board.Label("均价", 5);
  board.Value("10.20", kUp, board.LeftValueEnd());
  board.y += board.row;
  ExpectBoard(*chart, board);
  Free(chart);
}

TEST_F(QuoteBoardTest, FuturesLevelsCollapseUntilADeeperLevelIsQuoted) {
  const std::vector<int> items = {1, 17, 18, 19, 20, 21, 27, 28, 29, 30, 31};
  TestTrend* chart = Chart(Shf(0), items);
  // Only the best level: 买入 and 卖出, the deeper codes skipped.
  chart->PaintQuoteBoard();
  {
    SCOPED_TRACE("collapsed");
    ExpectedBoard board(*chart, "沪铜(CU01)");
    board.Label("最新", 5);
    board.Value("6520.0", kUp, board.LeftValueEnd());
    board.y += board.row;
    board.Separator();
    board.Label("买入", 5);
    board.Value("6519.0", kUp, board.LeftValueEnd());
    board.Value("5", kVolume, board.RightValueEnd());
    board.y += board.row;
    board.Separator();
    board.Label("卖出", 5);
    board.Value("6521.0", kUp, board.LeftValueEnd());
    board.Value("7", kVolume, board.RightValueEnd());
    board.y += board.row;
    ExpectBoard(*chart, board);
  }
  // A second bid price: every level, numbered, empty ones as dashes.
  Quote(Shf(0)).bids[1] = {651800, 3};
  chart->PaintQuoteBoard();
  {
    SCOPED_TRACE("numbered");
    ExpectedBoard board(*chart, "沪铜(CU01)");
    board.Label("最新", 5);
    board.Value("6520.0", kUp, board.LeftValueEnd());
    board.y += board.row;
    const char* labels[] = {"买一", "买二", "买三", "买四", "买五", "卖一", "卖二", "卖三", "卖四", "卖五"};
    for (int i = 0; i < 10; ++i) {
      const int code = items[static_cast<std::size_t>(i) + 1];
      if (i == 0 || i == 5) board.Separator();
      board.Label(labels[i], 5);
      board.Value(chart->FormatQuoteItem(code - 1), board.LeftValueEnd());
      board.Value(chart->FormatQuoteItem(code + 4), board.RightValueEnd());
      board.y += board.row;
    }
    ExpectBoard(*chart, board);
    EXPECT_EQ(chart->FormatQuoteItem(17).text, "6518.0");
    EXPECT_EQ(chart->FormatQuoteItem(18).text, "---");
  }
  Free(chart);
}

TEST_F(QuoteBoardTest, SharesAlwaysNumberTheirLevels) {
  TestTrend* chart = Chart(Sh(0), {17, 27});
  chart->PaintQuoteBoard();
  ExpectedBoard board(*chart, "浦发银行(600000)");
  board.Label("买一", 5);
  board.Value("10.19", kUp, board.LeftValueEnd());
  board.Value("30", kVolume, board.RightValueEnd());
  board.y += board.row;
  board.Separator();
  board.Label("卖一", 5);
  board.Value("10.21", kUp, board.LeftValueEnd());
  board.Value("10", kVolume, board.RightValueEnd());
  board.y += board.row;
  ExpectBoard(*chart, board);
  Free(chart);
}

TEST_F(QuoteBoardTest, AnIndexOfTheShareMarketGetsTheIndexBoard) {
  TestTrend* chart = Chart(Sh(2), {1, 2, 3});   // the item list does not apply
  chart->PaintQuoteBoard();
  ExpectedBoard board(*chart, "上证指数(000001)");
  const struct {
    const char* label;
    const char* value;
    int slot;
  } rows[] = {{"最新指数", "3010.00", kUp},  {"指数涨跌", "10.00", kUp},   {"涨跌幅度", "0.33%", kUp},
              {"昨日收盘", "3000.00", kFlat}, {"今日开盘", "3005.00", kUp}, {"今日最高", "3020.00", kUp},
              {"今日最低", "2990.00", kDown}, {"总成交量", "123456", kVolume}, {"总成交额", "98765.43", kVolume}};
  for (const auto& row : rows) {
    board.Label(row.label, 5);
    board.Value(row.value, row.slot, (board.width + board.digits - 30) / 2);
    board.y += board.row;
  }
  ExpectBoard(*chart, board);
  Free(chart);
}

TEST_F(QuoteBoardTest, TheBoardGrowsAndShrinksWithItsItems) {
  std::vector<int> every;
  for (int code = 1; code <= 31; ++code)
    if (IsQuoteItemCode(code)) every.push_back(code);
  TestTrend* chart = Chart(Sh(0), every);
  chart->PaintQuoteBoard();
  const int tall = chart->quoteBoardHeight;
  EXPECT_GT(tall, kQuoteBoardDesignHeight);
  EXPECT_EQ(chart->MsgPage->Height(), tall);
  EXPECT_EQ(chart->StringGrid1->Top(), tall);
  {
    // Painted to its new bottom: the closing line is the last row of the board.
    const BoardImage image(*chart);
    for (int x = 0; x < image.width; ++x) ASSERT_EQ(image.At(x, tall - 1), ColorTable[kLine]) << x;
  }
  SetItems(chart, {1});
  chart->PaintQuoteBoard();
  EXPECT_LT(chart->quoteBoardHeight, tall);
  EXPECT_EQ(chart->MsgPage->Height(), chart->quoteBoardHeight);
  EXPECT_EQ(chart->StringGrid1->Top(), chart->quoteBoardHeight);
  Free(chart);
}

TEST_F(QuoteBoardTest, WithoutAnInstrumentTheBoardIsEmptyAndKeepsItsPlace) {
  for (STKPTR missing : {STKPTR(), Sh(9)}) {
    SCOPED_TRACE(missing.index);
    TestTrend* chart = Chart(Sh(0), {1, 2, 3});
    chart->PaintQuoteBoard();
    const int height = chart->quoteBoardHeight;
    const int listTop = chart->StringGrid1->Top();
    chart->attr.instrument = missing;
    chart->PaintQuoteBoard();
    EXPECT_EQ(chart->quoteBoardHeight, height);
    EXPECT_EQ(chart->MsgPage->Height(), height);
    EXPECT_EQ(chart->StringGrid1->Top(), listTop);
    const BoardImage board(*chart);
    EXPECT_EQ(std::count(board.pixels.begin(), board.pixels.end(), ColorTable[kBackground]),
              static_cast<long>(board.pixels.size()));
    Free(chart);
  }
}

TEST_F(QuoteBoardTest, ThePaintEventPaintsTheBoardOnlyWhileThePanelShows) {
  TestTrend* chart = Chart(Sh(0), {1, 2, 3});
  chart->Panel1->Hide();
  chart->quoteBoardHeight = -1;
  chart->MsgPagePaint(chart->MsgPage);
  EXPECT_EQ(chart->quoteBoardHeight, -1);
  chart->Panel1->Show();
  // Scribble over the board; the panel's next paint puts the board back.
  {
    HDC dc = GetDC(chart->Panel1->Handle());
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    const RECT all{0, 0, chart->MsgPage->Width(), chart->MsgPage->Height()};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(chart->Panel1->Handle(), dc);
  }
  InvalidateRect(chart->Panel1->Handle(), nullptr, FALSE);
  UpdateWindow(chart->Panel1->Handle());
  ExpectedBoard board(*chart, "浦发银行(600000)");
  board.Label("最新", 5);
  board.Value("10.20", kUp, board.LeftValueEnd());
  board.Label("均价", board.RightLabel());
  board.Value("10.20", kUp, board.RightValueEnd());
  board.y += board.row;
  board.Label("涨跌", 5);
  board.Value("0.20", kUp, board.LeftValueEnd());
  board.y += board.row;
  ExpectBoard(*chart, board);
  Free(chart);
}
}  // namespace
