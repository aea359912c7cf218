// The status boxes painted offscreen on a real main window: fills and frames in the skin
// colours, the page name in the scheme colours, the index change coloured by its sign, the
// title letters and where the ticker places its notices. Colours and places are compared, never
// the glyphs themselves, except where a ticker step is held against a whole paint.
#include "TimerFrameFixture.h"

#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "shell/MainFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kStatusBackground = RGB(240, 236, 200);
constexpr COLORREF kStatusBorder = RGB(90, 92, 160);
constexpr COLORREF kStatusCtrlBorder = RGB(20, 120, 118);
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDarkGreen = 0x007F00;

class StatusBarTest : public shelltest::TimerFrameTest {
 protected:
  void SetUp() override {
    TimerFrameTest::SetUp();
    frame->SkinBackground = kStatusBackground;
    frame->SkinBorder = kStatusBorder;
    frame->SkinCtrlBorder = kStatusCtrlBorder;
    for (int i = 0; i < 4; ++i) frame->TitleLetters[i] = std::string(1, "ZUVO"[i]);
    savedColors_[0] = ColorTable[51];
    savedColors_[1] = ColorTable[52];
    savedColors_[2] = ColorTable[53];
  }
  void TearDown() override {
    ColorTable[51] = savedColors_[0];
    ColorTable[52] = savedColors_[1];
    ColorTable[53] = savedColors_[2];
    TimerFrameTest::TearDown();
  }
  void SetIndex(int slot, double previousClose, double last, double amount) {
    frame->IndexSlots[slot].previousClose = previousClose;
    frame->IndexSlots[slot].last = last;
    frame->IndexSlots[slot].amount = amount;
  }

 private:
  COLORREF savedColors_[3] = {};
};

TEST_F(StatusBarTest, SkinnedBoxesAreFilledWithBackgroundAndFramedWithBorder) {
  frame->ServerClock = 9 * 60 + 5;
  // No title letters (the installed default): the opaque letters would cover the title box's lines.
  for (std::string& letter : frame->TitleLetters) letter.clear();
  // Connected: the title box shows the letters, not the not-connected text.
  clients.requestClient = true;
  clients.pushClient = true;
  struct Case {
    const char* name;
    TPaintBox* box;
    bool hasBlueText;
  };
  const Case cases[] = {
      {"index bar", frame->StatusBox1, true},   // 沪 and 深
      {"ticker without notices", frame->StatusBox6, false},
      {"title without letters", frame->StatusBox4, false},
      {"clock", frame->StatusBox5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pixels = BoxPixels(c.box);
    ASSERT_FALSE(pixels.empty());
    // Texts drawn from y = -1 (the title from -3, on its background) may run over the top,
    // bottom and right lines; they start right of the left one.
    EXPECT_TRUE(Framed(pixels, kStatusBorder, /*textOnEdges=*/c.hasBlueText));
    EXPECT_GT(Count(pixels, kStatusBackground), 0);
    EXPECT_EQ(Count(pixels, kBlue) > 0, c.hasBlueText);
    EXPECT_EQ(Count(pixels, kRed), 0);
  }
}

TEST_F(StatusBarTest, ThePageNameIsDrawnInCOLOR52OnCOLOR54) {
  ColorTable[51] = RGB(250, 250, 0);   // COLOR52
  ColorTable[53] = RGB(0, 40, 120);    // COLOR54
  frame->ShowPageBoxText("▲ 默认页面");
  const auto pixels = BoxPixels(frame->StatusBox2);
  EXPECT_GT(Count(pixels, ColorTable[51]), 0);
  EXPECT_GT(Count(pixels, ColorTable[53]), Count(pixels, ColorTable[51]));
  EXPECT_EQ(Count(pixels, kStatusBackground), 0);
  EXPECT_EQ(Count(pixels, kStatusBorder), 0);
}

TEST_F(StatusBarTest, TheIndexChangeTakesTheColourOfItsSign) {
  struct Case {
    const char* name;
    double previousClose, last;
    COLORREF change;
  };
  const Case cases[] = {
      {"up", 300000, 310000, kRed},
      {"down", 300000, 290000, kDarkGreen},
      {"unchanged", 300000, 300000, kStatusCtrlBorder},
      {"no previous close: 0.00", 0, 310000, kStatusCtrlBorder},
  };
  const COLORREF colours[] = {kRed, kDarkGreen, kStatusCtrlBorder};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same index in both slots: each half of the bar shows it.
    SetIndex(0, c.previousClose, c.last, 1.5e10);
    SetIndex(1, c.previousClose, c.last, 1.5e10);
    const auto pixels = BoxPixels(frame->StatusBox1);
    const int halves[2][2] = {{14, 123}, {200, 311}};   // price and change columns of each index
    for (const auto& half : halves) {
      EXPECT_GT(Count(pixels, c.change, half[0], half[1]), 0);
      for (COLORREF other : colours) {
        if (other != c.change) {
          EXPECT_EQ(Count(pixels, other, half[0], half[1]), 0);
        }
      }
    }
    // The amounts and "亿" always in CtrlBorder.
    EXPECT_GT(Count(pixels, kStatusCtrlBorder, 123, 189), 0);
    EXPECT_GT(Count(pixels, kStatusCtrlBorder, 311, 368), 0);
  }
}

TEST_F(StatusBarTest, WideIndexValuesMoveRightInsteadOfOverprintingEachOther) {
  // A three-figure change above a four- or five-figure amount in 亿: at the fixed right edges
  // the amount would start inside the change.
  const double amounts[] = {8.8229e11, 5.28982e12};
  for (double amount : amounts) {
    SCOPED_TRACE(amount);
    SetIndex(0, 9456620, 9589300, amount);
    SetIndex(1, 9456620, 9589300, amount);
    auto pixels = BoxPixels(frame->StatusBox1);
    for (auto& row : pixels) row.resize(std::min<std::size_t>(row.size(), 189));   // the 沪 half
    const auto change = Columns(pixels, kRed);
    const auto amountColumns = Columns(pixels, kStatusCtrlBorder);
    ASSERT_GE(change.second, 0);
    ASSERT_GE(amountColumns.first, 0);
    EXPECT_LT(change.second, amountColumns.first);
  }
}

TEST_F(StatusBarTest, AnEmptyMarketShowsNoIndexAndADivisorOfZeroStaysInTheRecord) {
  TMarketData* shanghai = GetMarketTable(0);
  TMarketData* shenzhen = GetMarketTable(1);
  ASSERT_NE(shanghai, nullptr);
  ASSERT_NE(shenzhen, nullptr);
  shanghai->names[0].priceDivisor = 0;
  const int shenzhenCount = shenzhen->count;
  shenzhen->count = 0;
  SetIndex(0, 300000, 310000, 1.5e10);
  SetIndex(1, 300000, 310000, 1.5e10);

  const auto pixels = BoxPixels(frame->StatusBox1);
  const std::uint32_t divisor = shanghai->names[0].priceDivisor;   // packed record: copy it out
  EXPECT_EQ(divisor, 0u);
  EXPECT_GT(Count(pixels, kRed, 14, 123), 0);
  // Right of "深" nothing but the box.
  EXPECT_EQ(Count(pixels, kRed, 205), 0);
  EXPECT_EQ(Count(pixels, kDarkGreen, 205), 0);
  EXPECT_EQ(Count(pixels, kStatusCtrlBorder, 205), 0);
  shenzhen->count = shenzhenCount;
}

// An index amount the feed sends as -0 paints exactly as an amount of 0 does: no minus sign.
TEST_F(StatusBarTest, AnIndexAmountOfMinusZeroPaintsAsZero) {
  SetIndex(0, 300000, 310000, 0.0);
  SetIndex(1, 300000, 310000, 0.0);
  const auto zero = BoxPixels(frame->StatusBox1);
  SetIndex(0, 300000, 310000, -0.0);
  SetIndex(1, 300000, 310000, -0.0);
  EXPECT_EQ(BoxPixels(frame->StatusBox1), zero);
}

TEST_F(StatusBarTest, TheConnectedTimerHighlightsOneTitleLetterInRed) {
  // Not connected: the box holds the not-connected text in red, no letter.
  auto pixels = BoxPixels(frame->StatusBox4);
  EXPECT_GT(Count(pixels, kRed), 0);
  EXPECT_EQ(Count(pixels, kBlue), 0);

  clients.requestClient = true;
  clients.pushClient = true;
  clients.pushLastTraffic = GetTickCount();
  frame->Timer1Timer(frame->Timer1);   // position 3 -> 0: the first letter
  pixels = ReadBox(frame->StatusBox4);
  const auto red = Columns(pixels, kRed);
  const auto blue = Columns(pixels, kBlue);
  ASSERT_GE(red.first, 0);
  ASSERT_GE(blue.first, 0);
  EXPECT_LT(red.second, blue.first);   // red before the three blue letters

  frame->Timer1Timer(frame->Timer1);   // the second letter
  pixels = ReadBox(frame->StatusBox4);
  EXPECT_GT(Columns(pixels, kRed).first, Columns(pixels, kBlue).first);
  EXPECT_LT(Columns(pixels, kRed).second, Columns(pixels, kBlue).second);
}

TEST_F(StatusBarTest, TheTickerDrawsFromTheRightEdgeAndLeavesThirtyPixelsBetweenNotices) {
  ColorTable[52] = RGB(200, 30, 160);   // COLOR53
  const int width = frame->StatusBox6->Width();
  ASSERT_TRUE(frame->AddTickerNotice("AAAA", 16));
  ASSERT_TRUE(frame->AddTickerNotice("BBBB", 16));
  const int first = frame->TickerHead->width;
  // Text pixels, antialiased or not: anything but the box's background and border.
  auto ink = [](const std::vector<std::vector<COLORREF>>& rows, int left, int right = 1 << 20) {
    int n = 0;
    for (const auto& row : rows) {
      const int end = std::min(right, static_cast<int>(row.size()));
      for (int x = left; x < end; ++x) {
        n += row[static_cast<std::size_t>(x)] != kStatusBackground && row[static_cast<std::size_t>(x)] != kStatusBorder;
      }
    }
    return n;
  };

  // 40 px scrolled in: nothing left of the box width - 40.
  frame->TickerOffset = 40;
  auto pixels = BoxPixels(frame->StatusBox6);
  EXPECT_EQ(ink(pixels, 0, width - 40), 0);
  EXPECT_GT(ink(pixels, width - 40), 0);
  EXPECT_EQ(pixels[0][0], kStatusBorder);
  EXPECT_EQ(pixels[1][1], kStatusBackground);

  // The first notice at x = 10: the second starts 30 px after its end.
  frame->TickerOffset = width - 10;
  pixels = BoxPixels(frame->StatusBox6);
  const int gapStart = 10 + first;
  EXPECT_GT(ink(pixels, 10, gapStart), 0);
  EXPECT_EQ(ink(pixels, gapStart + 3, gapStart + 27), 0);
  EXPECT_GT(ink(pixels, gapStart + 30, gapStart + 30 + first), 0);
}

// Each step of the ticker moves what the box shows by a pixel without painting the box again:
// after it the box shows what a whole paint shows at that offset, while the notices come in at
// the right, cross the frame's columns, leave at the left and the next one follows.
TEST_F(StatusBarTest, EachTickerStepShowsWhatAWholePaintShowsWithoutPaintingTheBox) {
  ColorTable[52] = RGB(200, 30, 160);   // COLOR53
  TPaintBox* box = frame->StatusBox6;
  const int width = box->Width();
  ASSERT_TRUE(frame->AddTickerNotice("Wgjq AAAA", 16));
  ASSERT_TRUE(frame->AddTickerNotice("yjgW BBBB", 16));
  const int first = frame->TickerHead->width;
  int paints = 0;
  const TNotifyEvent paint = box->OnPaint;
  box->OnPaint = [&](TObject* sender) {
    ++paints;
    paint(sender);
  };
  BoxPixels(box);   // shown whole once, as the new notices asked
  frame->Timer2->SetEnabled(false);
  // Through the first notice's way across the box and out, and 40 steps of the second.
  const int steps = width + first + 40;
  for (int step = 1; step <= steps; ++step) {
    paints = 0;
    frame->Timer2Timer(frame->Timer2);
    EXPECT_EQ(paints, 0) << "step " << step << " painted the box";
    // Checked where the text meets the frame's columns and the drop, and every ninth step.
    const int offset = frame->TickerOffset;
    const bool edge = offset <= 3 || (offset >= width - 3 && offset <= width + 3) ||
                      (offset >= width + first - 3) || frame->TickerHead->next == nullptr;
    if (!edge && step % 9 != 0) continue;
    SCOPED_TRACE(testing::Message() << "step " << step << ", offset " << offset);
    const auto stepped = ReadBox(box);
    ASSERT_EQ(stepped, BoxPixels(box));
  }
  EXPECT_EQ(frame->TickerHead->next, nullptr) << "the first notice left and was freed";
  box->OnPaint = paint;
}

}  // namespace
