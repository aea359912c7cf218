// The chart's printout: which colours of a chart print white (its background COLOR01, the button
// face and the list backgrounds, turned or not) and which print black; a chart printed on a page
// within a frame, turned a quarter only when page and chart lie differently, drawn in its print
// form; the paint flags around it; a cancelled dialog, a chart of no size and a printer fault.
//
// The printed chart's content is made known here: the side panel is hidden, the background is
// COLOR01, and the chart's own painting fills the bottom-right quarter in COLOR21 always and the
// top-left quarter in black only when it paints for printing.
#include "chart/ChartFixture.h"
#include "data/UtilData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Printer.h"
#include "support/PrintedInk.h"
#include "views/ReportPrintImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using charttest::ChartFixture;
using charttest::TestKLine;
using charttest::TestTrend;
using zuvo::platform::RecordedDocument;
using zuvo::platform::RecordedPage;
using zuvo::platform::ScopedPdfPrinter;
using zuvo::platform::ScopedRecordedPrinter;
using zuvo::platform::ScopedScriptedDialogs;
using zuvo::platform::ScopedScriptedMessageBoxes;
using zuvo::views::BuildMonochromeImage;
using zuvo::views::PrintLayout;
using zuvo::views::PrintedView;
using zuvo::views::PrintWhiteColours;

// A COLORREF (0x00BBGGRR) as a 32-bit DIB pixel (0x00RRGGBB).
std::uint32_t DibPixel(COLORREF colour) {
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

class ChartPrintColours : public ::testing::Test {
 protected:
  void SetUp() override { std::copy(std::begin(ColorTable), std::end(ColorTable), saved_); }
  void TearDown() override { std::copy(std::begin(saved_), std::end(saved_), ColorTable); }

 private:
  COLORREF saved_[kColorCount] = {};
};

// Every colour slot distinct, so that one wrong slot in the rule shows; each colour is printed as
// a one-pixel window, unturned and turned.
TEST_F(ChartPrintColours, TheBackgroundsPrintWhiteInBothOrientationsAndEverythingElseBlack) {
  for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot + 1, 0x40, 0x41);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ASSERT_EQ(std::count(std::begin(ColorTable), std::end(ColorTable), face), 0) << "the face must be told apart";
  struct Case {
    const char* what;
    std::uint32_t pixel;
    bool white;
  };
  const Case cases[] = {
      {"COLOR01, the chart's background", DibPixel(ColorTable[0]), true},
      {"the button face", DibPixel(face), true},
      {"COLOR17", DibPixel(ColorTable[16]), true},
      {"COLOR34", DibPixel(ColorTable[33]), true},
      {"COLOR63", DibPixel(ColorTable[62]), true},
      {"COLOR64", DibPixel(ColorTable[63]), true},
      {"an invalid colour", 0xFF000000u, true},
      {"COLOR02", DibPixel(ColorTable[1]), false},
      {"COLOR16, the crosshair", DibPixel(ColorTable[15]), false},
      {"COLOR18", DibPixel(ColorTable[17]), false},
      {"COLOR19, falling", DibPixel(ColorTable[18]), false},
      {"COLOR20, level", DibPixel(ColorTable[19]), false},
      {"COLOR21, rising", DibPixel(ColorTable[20]), false},
      {"COLOR33", DibPixel(ColorTable[32]), false},
      {"black", 0x000000, false},
      {"white that is no background", 0xFFFFFF, false},
  };
  for (bool turned : {false, true}) {
    const std::vector<COLORREF> whites = PrintWhiteColours(turned, PrintedView::kChart);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (turned ? ", turned" : ""));
      const std::vector<std::uint8_t> bits = BuildMonochromeImage(&c.pixel, 1, 1, turned, whites);
      ASSERT_FALSE(bits.empty());
      EXPECT_EQ((bits[0] & 0x80) != 0, c.white);
    }
  }
}

// The chart counts its background COLOR01, the quote list the window colour of its unselected
// tabs; both the button face. One rule must not leak into the other.
TEST_F(ChartPrintColours, TheQuoteListsRuleStaysItsOwn) {
  ColorTable[0] = RGB(1, 2, 3);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  ASSERT_NE(window, face);
  const std::vector<COLORREF> list = PrintWhiteColours(false, PrintedView::kQuoteList);
  EXPECT_NE(std::find(list.begin(), list.end(), face), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), window), list.end());
  EXPECT_EQ(std::find(list.begin(), list.end(), RGB(1, 2, 3)), list.end());
  const std::vector<COLORREF> chart = PrintWhiteColours(false, PrintedView::kChart);
  EXPECT_NE(std::find(chart.begin(), chart.end(), face), chart.end());
  EXPECT_NE(std::find(chart.begin(), chart.end(), RGB(1, 2, 3)), chart.end());
  EXPECT_EQ(std::find(chart.begin(), chart.end(), window), chart.end());
}

// ---- A chart on a page -----------------------------------------------------------------------------

constexpr COLORREF kPrintWhite = RGB(255, 255, 255);
constexpr COLORREF kPrintBlack = RGB(0, 0, 0);
constexpr COLORREF kPrintBackground = RGB(0, 0, 128);   // COLOR01
constexpr COLORREF kRising = RGB(200, 0, 0);       // COLOR21

class ChartPrint : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    ColorTable[0] = kPrintBackground;
    ColorTable[20] = kRising;
    // The list backgrounds print white too: none of them black here.
    for (int slot : {16, 33, 62, 63}) ColorTable[slot] = RGB(0, 0, 100 + slot);
  }

  // A chart of w x h without its side panel whose painting is known (see the top of the file)
  // and notes the paint flags of every paint.
  TestKLine* MakeKnownChart(int w, int h) {
    TestKLine* chart = Make<TestKLine>(Sh(0), false, w, h);
    chart->OnPaint = [this, chart](TObject*) {
      flagsSeen.push_back(chart->paintFlags);
      TCanvas* canvas = chart->Canvas();
      const int cw = chart->ClientWidth(), ch = chart->ClientHeight();
      if ((chart->paintFlags & zuvo::chart::kPaintForPrinting) != 0) {
        canvas->Brush()->SetColor(clBlack);
        canvas->FillRect(RECT{0, 0, cw / 2, ch / 2});
      }
      canvas->Brush()->SetColor(static_cast<TColor>(kRising));
      canvas->FillRect(RECT{cw / 2, ch / 2, cw, ch});
    };
    chart->Repaint();
    flagsSeen.clear();
    return chart;
  }

  // Prints through the dialog, answered with the default printer.
  void Print(TestKLine* chart) {
    ScopedScriptedDialogs dialogs;
    dialogs->AnswerPrinter("");
    chart->ViewPrint();
    EXPECT_EQ(dialogs->Count(), 1u);
  }

  // The colour at a fraction of the output rectangle.
  static COLORREF At(const RecordedPage& page, const PrintLayout& layout, double fx, double fy) {
    return page.Pixel(layout.marginX + static_cast<int>(layout.outputWidth * fx),
                      layout.marginY + static_cast<int>(layout.outputHeight * fy));
  }

  // The frame around the output rectangle and the white page outside it.
  static void ExpectFrame(const RecordedPage& page, const PrintLayout& layout) {
    const int left = layout.marginX - 1, top = layout.marginY - 1;
    const int right = layout.marginX + layout.outputWidth + 1, bottom = layout.marginY + layout.outputHeight + 1;
    for (int x : {left, (left + right) / 2, right}) {
      EXPECT_EQ(page.Pixel(x, top), kPrintBlack) << "top edge at " << x;
      EXPECT_EQ(page.Pixel(x, bottom), kPrintBlack) << "bottom edge at " << x;
    }
    for (int y : {top, (top + bottom) / 2, bottom}) {
      EXPECT_EQ(page.Pixel(left, y), kPrintBlack) << "left edge at " << y;
      EXPECT_EQ(page.Pixel(right, y), kPrintBlack) << "right edge at " << y;
    }
    EXPECT_EQ(testsupport::RightmostInk(page), right) << "nothing is printed past the frame";
    const auto bands = testsupport::InkBands(page);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().first, top);
    EXPECT_EQ(bands.back().second, bottom);
  }

  std::vector<std::uint32_t> flagsSeen;
};

// The chart's top-left quarter (drawn only for printing) and bottom-right quarter (COLOR21) print
// black, the background COLOR01 white. Turned, chart pixel (x, y) goes to (h - 1 - y, x): the
// top-left quarter ends up top right, the bottom-right one bottom left.
TEST_F(ChartPrint, TheChartIsFramedWithinTheMarginsAndTurnedOnlyWhenPageAndChartLieDifferently) {
  struct Case {
    const char* what;
    double pageWidthMm, pageHeightMm;
    int w, h;
    bool turned;
  };
  const Case cases[] = {
      {"wide chart, portrait page", 210, 297, 400, 200, true},
      {"wide chart, landscape page", 297, 210, 400, 200, false},
      {"tall chart, landscape page", 297, 210, 200, 400, true},
      {"tall chart, portrait page", 210, 297, 200, 400, false},
      {"square chart, portrait page", 210, 297, 300, 300, false},
      {"square chart, landscape page", 297, 210, 300, 300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRecordedPrinter printer(100, c.pageWidthMm, c.pageHeightMm);
    ScopedScriptedMessageBoxes boxes;
    TestKLine* chart = MakeKnownChart(c.w, c.h);
    Print(chart);
    EXPECT_EQ(boxes->Count(), 0u);
    ASSERT_EQ(printer.Documents().size(), 1u);
    const RecordedDocument& document = printer.Documents()[0];
    ASSERT_TRUE(document.finished);
    ASSERT_EQ(document.pages.size(), 1u);
    const RecordedPage& page = document.pages[0];
    PrintLayout layout;
    ASSERT_TRUE(zuvo::views::ComputePrintLayout(c.w, c.h, page.width, page.height, layout));
    EXPECT_EQ(layout.turned, c.turned);
    EXPECT_EQ(layout.marginX, page.width / 20);
    EXPECT_EQ(layout.marginY, page.height / 20);
    ExpectFrame(page, layout);
    const COLORREF topLeft = c.turned ? At(page, layout, 0.75, 0.25) : At(page, layout, 0.25, 0.25);
    const COLORREF topRight = c.turned ? At(page, layout, 0.75, 0.75) : At(page, layout, 0.75, 0.25);
    const COLORREF bottomLeft = c.turned ? At(page, layout, 0.25, 0.25) : At(page, layout, 0.25, 0.75);
    const COLORREF bottomRight = c.turned ? At(page, layout, 0.25, 0.75) : At(page, layout, 0.75, 0.75);
    EXPECT_EQ(topLeft, kPrintBlack) << "the print form of the chart";
    EXPECT_EQ(bottomRight, kPrintBlack) << "COLOR21";
    EXPECT_EQ(topRight, kPrintWhite) << "COLOR01";
    EXPECT_EQ(bottomLeft, kPrintWhite) << "COLOR01";
    Free(chart);
  }
}

// The chart paints once for printing (flags 3) before its window is copied and once more after
// the page, with the flag for a rebuilt image still set (2), which stays; the menu item prints.
TEST_F(ChartPrint, TheChartPaintsForPrintingThenAsksForItsImageAgain) {
  ScopedRecordedPrinter printer(100);
  ScopedScriptedMessageBoxes boxes;
  TestKLine* chart = MakeKnownChart(400, 300);
  ScopedScriptedDialogs dialogs;
  dialogs->AnswerPrinter("");
  ASSERT_NE(chart->prt, nullptr);
  chart->prt->Click();
  ASSERT_EQ(printer.Documents().size(), 1u);
  EXPECT_TRUE(printer.Documents()[0].finished);
  ASSERT_GE(flagsSeen.size(), 2u);
  EXPECT_EQ(flagsSeen.front(), 3u);
  EXPECT_EQ(flagsSeen.back(), 2u);
  EXPECT_EQ(chart->paintFlags, 2u);
  EXPECT_EQ(boxes->Count(), 0u);
  Free(chart);
}

TEST_F(ChartPrint, ACancelledDialogChangesNothing) {
  ScopedRecordedPrinter printer(100);
  ScopedScriptedMessageBoxes boxes;
  TestKLine* chart = MakeKnownChart(400, 300);
  ScopedScriptedDialogs dialogs;
  dialogs->Cancel();
  chart->ViewPrint();
  EXPECT_EQ(dialogs->Count(), 1u);
  EXPECT_TRUE(printer.Documents().empty());
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_EQ(chart->paintFlags, 0u);
  EXPECT_TRUE(flagsSeen.empty()) << "not even repainted";
  Free(chart);
}

// A chart of no size cannot be laid on a page (it would divide by zero): the resource message;
// a printer that refuses the page raises an error: the other message. Either way the job is
// dropped, nothing half-made reaches the printer, and the chart is repainted with flags 2.
TEST_F(ChartPrint, FailuresAreToldAndTheJobIsDropped) {
  struct Case {
    const char* what;
    int w, h;
    bool printerFault;
    const char* text;
  };
  const Case cases[] = {
      {"a chart of no size", 0, 0, false, "系统资源不足，打印失败。  "},
      {"a printer fault", 400, 300, true, "准备打印时出现错误。  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedRecordedPrinter printer(100);
    if (c.printerFault) printer.FailNextPage();
    ScopedScriptedMessageBoxes boxes;
    TestKLine* chart = MakeKnownChart(400, 300);
    chart->SetBounds(0, 0, c.w, c.h);
    Print(chart);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, c.text);
    EXPECT_EQ(boxes->Shown()[0].caption, "错误");
    EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(boxes->Shown()[0].topMost);
    for (const RecordedDocument& d : printer.Documents()) EXPECT_FALSE(d.finished);
    EXPECT_FALSE(Printer()->Printing());
    EXPECT_EQ(chart->paintFlags, 2u);
    Free(chart);
  }
}

// On a machine without a printer the page becomes a PDF file.
TEST_F(ChartPrint, WithoutAPrinterThePageBecomesAPdfFile) {
  const std::filesystem::path folder = install.root() / "pdf";
  ScopedPdfPrinter printer(folder.string(), 100);
  ScopedScriptedMessageBoxes boxes;
  TestKLine* chart = MakeKnownChart(400, 300);
  Print(chart);
  ASSERT_FALSE(printer.LastFile().empty());
  EXPECT_GT(std::filesystem::file_size(printer.LastFile()), 0u);
  for (const auto& shown : boxes->Shown()) EXPECT_NE(shown.caption, "错误") << shown.text;
  Free(chart);
}

}  // namespace
