// The quote strip on the main window offscreen: its settings at start, its tiles' pixels, the
// single-tile refresh, the hints, the double click, the block chooser, the column items and
// showing and hiding it.
#include "CommandsTestFixture.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Menu.h"
#include "shell/NavList.h"
#include "shell/QuoteStrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cmdtest {
namespace {

using zuvo::platform::ScopedScriptedMenus;
using namespace zuvo::shell;

constexpr COLORREF kMarker = RGB(255, 0, 255);
constexpr COLORREF kStripBackground = RGB(1, 2, 3);   // COLOR17
constexpr COLORREF kNameLine = RGB(200, 0, 0);   // COLOR56
constexpr COLORREF kTimeLine = RGB(0, 0, 200);   // COLOR62
constexpr COLORREF kHintText = RGB(255, 255, 0); // COLOR24

class QuoteStripFrameTest : public CommandFrameTest {
 protected:
  void SetUp() override {
    settings.AddBlock("报价", {"SH 000001", "SH 600000", "SH 900901", "SH 010101", "SZ 399001", "SZ 000002"});
    settings.AddBlock("另一", {"SH 600000", "SZ 000002"});
    settings.SetUserParameter("QuoteBoard", "1");
    settings.SetUserParameter("QuoteCol", "3");
    settings.SetUserParameter("QuoteBlock", "报价");
    std::memcpy(savedColors_, ColorTable, sizeof savedColors_);
    std::memcpy(savedFonts_, FontTable, sizeof savedFonts_);
    CommandFrameTest::SetUp();
    ASSERT_NE(frame->DrawGrid1, nullptr);
    ColorTable[16] = kStripBackground;
    ColorTable[55] = kNameLine;
    ColorTable[61] = kTimeLine;
    ColorTable[23] = kHintText;
    ColorTable[17] = RGB(0, 255, 0);
    ColorTable[47] = RGB(255, 255, 255);
    ColorTable[31] = RGB(128, 128, 128);
    frame->ApplyQuoteStripColors();
    frame->RebuildQuoteStrip();
    Paint();
  }

  void TearDown() override {
    CommandFrameTest::TearDown();
    // The colour and font tables are the process's: later tests get them back as they were.
    std::memcpy(ColorTable, savedColors_, sizeof savedColors_);
    std::memcpy(FontTable, savedFonts_, sizeof savedFonts_);
  }

  BlockRecord* Block(const char* name) { return FindBlockByName(name); }
  int Width() const { return frame->DrawGrid1->DefaultColWidth(); }
  int Height() const { return frame->DrawGrid1->DefaultRowHeight(); }
  // A point in the tile's name line, off its frame and its centred text.
  POINT InTile(int k) const {
    const int columns = frame->QuoteCol;
    return POINT{(k % columns) * Width() + 2, (k / columns) * Height() + 2};
  }
  void Paint() {
    frame->DrawGrid1->Invalidate();
    UpdateWindow(frame->DrawGrid1->Handle());
  }
  COLORREF Pixel(POINT p) {
    HDC dc = GetDC(frame->DrawGrid1->Handle());
    const COLORREF colour = GetPixel(dc, p.x, p.y);
    ReleaseDC(frame->DrawGrid1->Handle(), dc);
    return colour;
  }
  // Every pixel of the tile, row by row.
  std::vector<COLORREF> TilePixels(int col, int row) {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(frame->DrawGrid1->Handle());
    for (int y = row * Height(); y < (row + 1) * Height(); ++y)
      for (int x = col * Width(); x < (col + 1) * Width(); ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(frame->DrawGrid1->Handle(), dc);
    return pixels;
  }
  void Mouse(UINT message, POINT p) {
    SendMessageA(frame->DrawGrid1->Handle(), message, message == WM_RBUTTONDOWN ? MK_RBUTTON : 0,
                 MAKELPARAM(p.x, p.y));
  }
  void DoubleClick(POINT p) {
    Mouse(WM_LBUTTONDOWN, p);
    Mouse(WM_LBUTTONUP, p);
    Mouse(WM_LBUTTONDBLCLK, p);
    Mouse(WM_LBUTTONUP, p);
    ProcessPendingMessages();
  }

 private:
  COLORREF savedColors_[kColorCount] = {};
  FontRecord savedFonts_[kFontCount] = {};
};

TEST_F(QuoteStripFrameTest, SettingsReadAtStartShowTheStrip) {
  EXPECT_TRUE(frame->Q1->Checked());
  EXPECT_TRUE(frame->QuoteBoardBtn->Down());
  EXPECT_TRUE(frame->Panel1->Visible());
  EXPECT_TRUE(frame->Splitter1->Visible());
  EXPECT_EQ(frame->QuoteBlockId, Block("报价")->id);
  EXPECT_EQ(frame->QuoteCol, 3);
  EXPECT_EQ(frame->DrawGrid1->ColCount(), 3);
  EXPECT_EQ(frame->DrawGrid1->RowCount(), 2);
  EXPECT_EQ(frame->Panel1->Width(), 3 * Width());

  // A damaged count (the file is the user's) is cut to what the window holds beside the page.
  frame->QuoteCol = 2000000000;
  frame->RebuildQuoteStrip();
  EXPECT_EQ(frame->QuoteCol, std::max(1, (frame->Width() - 150) / Width()));
  EXPECT_EQ(frame->DrawGrid1->ColCount(), frame->QuoteCol);
}

// The tile size comes from the five fonts of the table: a larger name font makes the rows
// taller by 1.4 times the growth of its text.
TEST_F(QuoteStripFrameTest, MetricsComeFromTheFontTable) {
  const int entries[] = {0, 7, 8, 10, 14};
  for (int entry : entries) {
    FontTable[entry].style = 0;
    std::snprintf(FontTable[entry].face, sizeof FontTable[entry].face, "%s", "Arial");
    FontTable[entry].height = -12;
  }
  frame->MeasureQuoteStrip();
  HDC dc = CreateCompatibleDC(nullptr);
  auto extent = [&](int height, const char* text) {
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    return size;
  };
  QuoteStripSamples samples{extent(-12, kQuoteSampleName), extent(-12, kQuoteSampleTime), extent(-12, kQuoteSampleLead),
                            extent(-12, kQuoteSampleTail), extent(-12, kQuoteSampleLowHigh)};
  const QuoteStripMetrics small = MeasureQuoteStripFrom(samples);
  EXPECT_GT(small.rowHeight, 0);
  EXPECT_EQ(Height(), small.rowHeight);
  EXPECT_EQ(Width(), small.colWidth);

  FontTable[0].height = -30;
  frame->ApplyQuoteStripColors();
  samples.name = extent(-30, kQuoteSampleName);
  const QuoteStripMetrics large = MeasureQuoteStripFrom(samples);
  EXPECT_GT(large.rowHeight, small.rowHeight);
  EXPECT_EQ(Height(), large.rowHeight);
  EXPECT_EQ(Width(), large.colWidth);
  DeleteDC(dc);
}

TEST_F(QuoteStripFrameTest, SevenMembersInThreeColumnsLeaveTilesSevenAndEightBlank) {
  BlockRecord* block = Block("报价");
  block->members[6] = block->members[0];
  block->memberCount = 7;
  frame->RebuildQuoteStrip();
  ASSERT_GE(frame->Panel1->Height(), 3 * Height());
  EXPECT_EQ(frame->DrawGrid1->RowCount(), 3);
  Paint();
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Pixel(InTile(k)), kNameLine);
  }
  EXPECT_EQ(Pixel(InTile(7)), kStripBackground);
  EXPECT_EQ(Pixel(InTile(8)), kStripBackground);
}

TEST_F(QuoteStripFrameTest, UpdateQuoteCellRepaintsOnlyItsTile) {
  const BlockRecord* block = Block("报价");
  const BlockMember& fifth = block->members[4];
  MarketTables[fifth.market]->quotes[fifth.index].last = 123456;
  Paint();
  const std::vector<COLORREF> painted = TilePixels(1, 1);

  // Cover the whole grid, then refresh one instrument: only its tile is drawn again.
  HDC dc = GetDC(frame->DrawGrid1->Handle());
  RECT all{0, 0, frame->DrawGrid1->ClientWidth(), frame->DrawGrid1->ClientHeight()};
  HBRUSH marker = CreateSolidBrush(kMarker);
  FillRect(dc, &all, marker);
  DeleteObject(marker);
  ReleaseDC(frame->DrawGrid1->Handle(), dc);

  frame->UpdateQuoteCell(STKPTR(9, 0, 0));   // not a member: nothing drawn
  EXPECT_EQ(Pixel(InTile(4)), kMarker);
  frame->UpdateQuoteCell(STKPTR(fifth.market, fifth.category, fifth.index));
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Pixel(InTile(k)), k == 4 ? kNameLine : kMarker);
  }
  EXPECT_EQ(TilePixels(1, 1), painted) << "the refreshed tile is drawn as a full paint draws it";
}

TEST_F(QuoteStripFrameTest, HintTextsInTheFirstTile) {
  struct Case {
    const char* name;
    bool emptyBlock;
    const char* hint;
  };
  const Case cases[] = {
      {"no block chosen", false, "点击鼠标右键，在弹出的菜单中指定窗口内容。"},
      {"chosen block empty", true, "请向报价排板块中添加品种。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.emptyBlock) {
      Block("另一")->memberCount = 0;
      frame->QuoteBlockId = Block("另一")->id;
    } else {
      frame->QuoteBlockId = -1;
    }
    frame->RebuildQuoteStrip();
    EXPECT_EQ(frame->DrawGrid1->RowCount(), 1);
    Paint();

    // The hint as expected: word-wrapped 宋体 12 px in the tile inset by 4 px.
    const int w = Width(), h = Height();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT tile{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(kStripBackground);
    FillRect(dc, &tile, brush);
    DeleteObject(brush);
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kHintText);
    RECT inset{4, 4, w - 4, h - 4};
    DrawTextA(dc, c.hint, -1, &inset, DT_WORDBREAK | DT_NOPREFIX);
    std::vector<COLORREF> expected;
    int hintPixels = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        expected.push_back(GetPixel(dc, x, y));
        hintPixels += expected.back() != kStripBackground;
      }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);

    EXPECT_GT(hintPixels, 20);
    EXPECT_EQ(TilePixels(0, 0), expected);
    EXPECT_EQ(TilePixels(1, 0), std::vector<COLORREF>(static_cast<std::size_t>(w * h), kStripBackground));
  }
}

TEST_F(QuoteStripFrameTest, DoubleClickOpensTheMemberWithTheWholeBlockToStepThrough) {
  struct Case {
    bool trendFirst;
    ViewKind kind;
  };
  const Case cases[] = {{true, VIEW_TREND}, {false, VIEW_KLINE}};
  AddCell("report", Attr(VIEW_REPORT));
  const BlockRecord* block = Block("报价");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    frame->MenuItem94->SetChecked(c.trendFirst);
    const int livesBefore = navlist::LiveCount();
    DoubleClick(InTile(4));

    TMultiViewChild* active = page->activeCell;
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->attr.kind, c.kind);
    const BlockMember& member = block->members[4];
    EXPECT_EQ(active->attr.instrument, STKPTR(member.market, member.category, member.index));
    EXPECT_EQ(active->attr.currentBlock, static_cast<std::uint32_t>(block->id));
    auto* chart = dynamic_cast<TDrawView*>(active);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->navPosition, 4);
    const SharedInstrumentList* list = navlist::Resolve(chart->navListId);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 6u);
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(list->items[k], STKPTR(block->members[k].market, block->members[k].category, block->members[k].index));
    EXPECT_LE(navlist::LiveCount(), livesBefore + 1) << "no list left behind";
  }

  // A blank tile opens nothing.
  TMultiViewChild* before = page->activeCell;
  const VIEW_ATTR_12 shown = before->attr;
  DoubleClick(InTile(8));
  EXPECT_EQ(page->activeCell, before);
  EXPECT_EQ(page->activeCell->attr.instrument, shown.instrument);
}

TEST_F(QuoteStripFrameTest, ChoosingTheShownBlockChangesNothing) {
  clients.requestClient = clients.pushClient = true;
  const int shown = Block("报价")->id;
  const int other = Block("另一")->id;

  dialogs.chooserAnswers.push_back(static_cast<std::uint16_t>(shown));
  frame->N34Click(nullptr);
  ASSERT_EQ(dialogs.choosers.size(), 1u);
  EXPECT_EQ(dialogs.choosers[0].request.caption, "选择报价排板块");
  EXPECT_TRUE(dialogs.choosers[0].modalOpen);
  EXPECT_FALSE(ModalDialogOpen());
  EXPECT_EQ(frame->QuoteBlockId, shown);
  EXPECT_TRUE(clients.subscriptions.empty()) << "the same block sends no subscription";

  dialogs.chooserAnswers.push_back(std::nullopt);   // cancelled
  frame->N34Click(nullptr);
  dialogs.chooserAnswers.push_back(static_cast<std::uint16_t>(4000));   // no such block
  frame->N34Click(nullptr);
  EXPECT_EQ(frame->QuoteBlockId, shown);
  EXPECT_TRUE(clients.subscriptions.empty());

  dialogs.chooserAnswers.push_back(static_cast<std::uint16_t>(other));
  frame->N34Click(nullptr);
  EXPECT_EQ(frame->QuoteBlockId, other);
  EXPECT_EQ(frame->DrawGrid1->RowCount(), 1) << "2 members in 3 columns";
  EXPECT_EQ(clients.subscriptions.size(), 1u);
}

TEST_F(QuoteStripFrameTest, ColumnItemsOnlyWhereTheWindowHasRoom) {
  ScopedScriptedMenus script;
  const int window = frame->Width();
  struct Case {
    const char* name;
    int colWidth;
    int wantColumns;
  };
  // 3 x column width against the window's width - 30.
  const Case cases[] = {
      {"exactly width - 30: no room", (window - 30 + 2) / 3, 2},
      // (Wider tiles would fit too, but the window's resize rule then keeps 150 px for the page.)
      {"well inside the window", (window - 150) / 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->QuoteCol = 2;
    frame->DrawGrid1->SetDefaultColWidth(c.colWidth);
    frame->LayoutQuoteStrip(true);
    script->Choose("N310");
    Mouse(WM_RBUTTONDOWN, POINT{2, 2});
    Mouse(WM_RBUTTONUP, POINT{2, 2});
    ProcessPendingMessages();
    EXPECT_TRUE(frame->N210->Checked()) << "the menu opened with the current count checked";
    EXPECT_FALSE(frame->N110->Checked());
    EXPECT_EQ(frame->QuoteCol, c.wantColumns);
  }
  EXPECT_TRUE(script->Misses().empty());
  EXPECT_EQ(script->ShownMenus().size(), 2u) << "one menu per right press";
}

TEST_F(QuoteStripFrameTest, MenuItemToolButtonAndCloseShowAndHideTogether) {
  frame->N41Click(nullptr);
  EXPECT_FALSE(frame->Q1->Checked());
  EXPECT_FALSE(frame->QuoteBoardBtn->Down());
  EXPECT_FALSE(frame->Panel1->Visible());
  EXPECT_FALSE(frame->Splitter1->Visible());

  frame->Q1->Click();
  EXPECT_TRUE(frame->Q1->Checked());
  EXPECT_TRUE(frame->QuoteBoardBtn->Down());
  EXPECT_TRUE(frame->Panel1->Visible());
  EXPECT_TRUE(frame->Splitter1->Visible());
  EXPECT_LT(frame->Splitter1->Left(), frame->Panel1->Left()) << "the splitter stays left of the strip";

  frame->QuoteBoardBtn->SetDown(false);
  frame->ToolButton21Click(nullptr);
  EXPECT_FALSE(frame->Q1->Checked());
  EXPECT_FALSE(frame->Panel1->Visible());
  frame->QuoteBoardBtn->SetDown(true);
  frame->ToolButton21Click(nullptr);
  EXPECT_TRUE(frame->Q1->Checked());
  EXPECT_TRUE(frame->Panel1->Visible());
}

// The splitter dragged by the mouse: the columns follow the strip's new width (and the page
// area's resize on the way does not snap it back first).
TEST_F(QuoteStripFrameTest, SplitterDragFitsTheColumnsToTheWidth) {
  ASSERT_EQ(frame->QuoteCol, 3);
  HWND form = frame->Handle();
  auto drag = [&](int dx) {
    const int x = frame->Splitter1->Left() + 1, y = frame->Splitter1->Top() + 10;
    SendMessageA(form, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(form, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
    SendMessageA(form, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y));
    ProcessPendingMessages();
  };
  drag(Width() / 2);   // narrower by half a column: 2 columns in the new width
  EXPECT_EQ(frame->QuoteCol, 2);
  EXPECT_EQ(frame->DrawGrid1->ColCount(), 2);
  EXPECT_EQ(frame->Panel1->Width(), 2 * Width() + Width() / 2 + (Width() % 2));
  drag(2 * Width());   // narrower than a column: one column of full width
  EXPECT_EQ(frame->QuoteCol, 1);
  EXPECT_EQ(frame->Panel1->Width(), Width());
}

}  // namespace
}  // namespace cmdtest
