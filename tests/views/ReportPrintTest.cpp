// Printing the quote list to page images: the window framed within the margins, turned a quarter
// onto a page that lies the other way, backgrounds white and the rest black; a window of no size
// and a printer fault refused with the resource message, the job ended either way.
//
// The window's content is made known here: the list's own controls are hidden and two panels
// cover a quarter each (one black, one in the odd rows' background), the rest is the form's
// button face, which prints white.
#include "ReportNotifyFixture.h"
#include "platform/forms/CommonDialog.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/forms/Printer.h"
#include "platform/forms/TabControl.h"
#include "platform/windows/WinUser.h"
#include "views/ReportPrintImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zuvo::platform::RecordedDocument;
using zuvo::platform::RecordedPage;
using zuvo::platform::ScopedRecordedPrinter;
using zuvo::platform::ScopedScriptedDialogs;
using zuvo::platform::ScopedScriptedMessageBoxes;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class ReportPrintTest : public viewstest::ReportViewFixture {
 protected:
  void SetUp() override {
    ReportViewFixture::SetUp();
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColours_);
    // The four backgrounds, none of them black or the button face.
    ColorTable[16] = RGB(0, 0, 128);   // COLOR17, odd rows
    ColorTable[33] = RGB(0, 0, 129);   // COLOR34, header
    ColorTable[62] = RGB(0, 0, 130);   // COLOR63, even rows
    ColorTable[63] = RGB(0, 0, 131);   // COLOR64, current row
  }
  void TearDown() override {
    std::copy(std::begin(savedColours_), std::end(savedColours_), ColorTable);
    ReportViewFixture::TearDown();
  }

  // A list of w x h whose content is: top-left quarter black, bottom-right quarter COLOR17, the
  // rest the form's button face.
  TReportView* MakeKnownWindow(int w, int h) {
    TReportView* view = MakeUserList();
    view->SetBounds(0, 0, w, h);
    view->SetColor(clBtnFace);
    view->DrawGrid1->Hide();
    view->ToolPanel->Hide();
    view->Panel2->Hide();
    auto quarter = [&](int left, int top, TColor colour) {
      auto* panel = new TPanel(view);
      panel->SetBevelOuter(bvNone);
      panel->SetBounds(left, top, w / 2, h / 2);
      panel->SetColor(colour);
      panel->SetParent(view);
    };
    quarter(0, 0, static_cast<TColor>(kBlack));
    quarter(w / 2, h / 2, static_cast<TColor>(ColorTable[16]));
    return view;
  }

  // The colour at a fraction of the output rectangle.
  static COLORREF At(const RecordedPage& page, const zuvo::views::PrintLayout& layout, double fx, double fy) {
    return page.Pixel(layout.marginX + static_cast<int>(layout.outputWidth * fx),
                      layout.marginY + static_cast<int>(layout.outputHeight * fy));
  }

  // Checks the frame around the output rectangle and the white page outside it.
  static void ExpectFrame(const RecordedPage& page, const zuvo::views::PrintLayout& layout) {
    const int left = layout.marginX - 1, top = layout.marginY - 1;
    const int right = layout.marginX + layout.outputWidth + 1, bottom = layout.marginY + layout.outputHeight + 1;
    for (int x : {left, (left + right) / 2, right}) {
      EXPECT_EQ(page.Pixel(x, top), kBlack) << "top edge at " << x;
      EXPECT_EQ(page.Pixel(x, bottom), kBlack) << "bottom edge at " << x;
    }
    for (int y : {top, (top + bottom) / 2, bottom}) {
      EXPECT_EQ(page.Pixel(left, y), kBlack) << "left edge at " << y;
      EXPECT_EQ(page.Pixel(right, y), kBlack) << "right edge at " << y;
    }
    EXPECT_EQ(page.Pixel(left - 2, top - 2), kWhite);
    EXPECT_EQ(page.Pixel(right + 2, bottom + 2), kWhite);
    EXPECT_EQ(page.Pixel(page.width - 1, page.height - 1), kWhite);
  }

  const RecordedDocument& PrintOnce(TReportView* view, ScopedRecordedPrinter& printer) {
    ScopedScriptedDialogs dialogs;
    dialogs->AnswerPrinter("");
    view->ViewPrint();
    EXPECT_EQ(dialogs->Count(), 1u);
    return printer.Documents().back();
  }

 private:
  COLORREF savedColours_[kColorCount] = {};
};

TEST_F(ReportPrintTest, PortraitWindowOnALandscapePageIsTurnedAndFittedWithinTheMargins) {
  ScopedRecordedPrinter printer(100, 297, 210);   // a sheet wider than high
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeKnownWindow(200, 400);
  const RecordedDocument& document = PrintOnce(view, printer);
  EXPECT_EQ(boxes->Count(), 0u);
  ASSERT_TRUE(document.finished);
  ASSERT_EQ(document.pages.size(), 1u);
  const RecordedPage& page = document.pages[0];
  zuvo::views::PrintLayout layout;
  ASSERT_TRUE(zuvo::views::ComputePrintLayout(200, 400, page.width, page.height, layout));
  ASSERT_TRUE(layout.turned);
  EXPECT_GT(layout.outputWidth, layout.outputHeight);
  ExpectFrame(page, layout);
  // Window pixel (x, y) goes to (h - 1 - y, x): the window's top-left quarter ends up top right,
  // its bottom-right quarter bottom left; the button face prints white when turned.
  EXPECT_EQ(At(page, layout, 0.75, 0.25), kBlack);
  EXPECT_EQ(At(page, layout, 0.25, 0.25), kWhite);
  EXPECT_EQ(At(page, layout, 0.25, 0.75), kWhite);
  EXPECT_EQ(At(page, layout, 0.75, 0.75), kWhite);
}

TEST_F(ReportPrintTest, PortraitWindowOnAPortraitPageIsNotTurned) {
  ScopedRecordedPrinter printer(100, 210, 297);
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeKnownWindow(200, 400);
  const RecordedDocument& document = PrintOnce(view, printer);
  EXPECT_EQ(boxes->Count(), 0u);
  ASSERT_TRUE(document.finished);
  ASSERT_EQ(document.pages.size(), 1u);
  const RecordedPage& page = document.pages[0];
  zuvo::views::PrintLayout layout;
  ASSERT_TRUE(zuvo::views::ComputePrintLayout(200, 400, page.width, page.height, layout));
  ASSERT_FALSE(layout.turned);
  ExpectFrame(page, layout);
  EXPECT_EQ(At(page, layout, 0.25, 0.25), kBlack);
  EXPECT_EQ(At(page, layout, 0.75, 0.75), kWhite) << "the odd rows' background";
  EXPECT_EQ(At(page, layout, 0.75, 0.25), kWhite) << "the button face prints white unturned too";
}

// The list as the trader prints it, unturned (a window wider than high on a landscape page):
// the block tabs under the rows print as outlined tabs with their names, the unselected ones
// too, never as solid black bars.
TEST_F(ReportPrintTest, TheBlockTabsPrintAsOutlinedTabsWithTheirNames) {
  ScopedRecordedPrinter printer(100, 297, 210);
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = Make({marketBlock->id, futuresBlock->id, preset->id, user->id}, marketBlock->id, STKPTR(0, 0, 3));
  view->SetBounds(0, 0, 600, 400);
  zuvo::platform::ProcessPendingMessages();
  TTabSet* tabs = view->Tabs;
  ASSERT_EQ(tabs->TabIndex(), 0);
  const RecordedDocument& document = PrintOnce(view, printer);
  ASSERT_TRUE(document.finished);
  ASSERT_EQ(document.pages.size(), 1u);
  const RecordedPage& page = document.pages[0];
  zuvo::views::PrintLayout layout;
  ASSERT_TRUE(zuvo::views::ComputePrintLayout(600, 400, page.width, page.height, layout));
  ASSERT_FALSE(layout.turned);
  // The tab strip's place in the window, then on the page.
  POINT origin{0, 0};
  ClientToScreen(tabs->Handle(), &origin);
  ScreenToClient(view->Handle(), &origin);
  for (int t = 1; t < 4; ++t) {
    SCOPED_TRACE("unselected tab " + std::to_string(t));
    const TRect r = tabs->TabRect(t);
    ASSERT_GT(r.Width(), 0);
    // The tab's face less its outline and slants, as a fraction of the page's pixels that are ink.
    const int left = layout.marginX + static_cast<int>((origin.x + r.left + TTabSet::kSlant + 2) * layout.scale);
    const int right = layout.marginX + static_cast<int>((origin.x + r.right - TTabSet::kSlant - 2) * layout.scale);
    const int top = layout.marginY + static_cast<int>((origin.y + r.top + 2) * layout.scale);
    const int bottom = layout.marginY + static_cast<int>((origin.y + r.bottom - 2) * layout.scale);
    int ink = 0;
    int all = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x, ++all) ink += page.Pixel(x, y) != kWhite ? 1 : 0;
    ASSERT_GT(all, 0);
    EXPECT_LT(ink * 2, all) << "the face prints white with its name in black, not as a black bar (" << ink << " of " << all << ")";
    EXPECT_GT(ink, 0) << "the name prints";
  }
}

TEST_F(ReportPrintTest, ZeroSizeWindowIsRefusedWithTheResourceMessage) {
  ScopedRecordedPrinter printer(100);
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeUserList();
  view->SetBounds(0, 0, 0, 0);
  ScopedScriptedDialogs dialogs;
  dialogs->AnswerPrinter("");
  view->ViewPrint();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "资源不足，无法打印。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "提示");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  for (const RecordedDocument& d : printer.Documents()) EXPECT_FALSE(d.finished);
  EXPECT_FALSE(Printer()->Printing());
}

TEST_F(ReportPrintTest, PrinterFaultShowsTheResourceMessageAndEndsTheJob) {
  ScopedRecordedPrinter printer(100);
  printer.FailNextPage();
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeKnownWindow(200, 400);
  const int rows = view->RowCount();
  const std::uint32_t block = view->attr.currentBlock;
  ScopedScriptedDialogs dialogs;
  dialogs->AnswerPrinter("");
  view->ViewPrint();
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "资源不足，无法打印。  ");
  EXPECT_FALSE(Printer()->Printing());
  ASSERT_FALSE(printer.Documents().empty());
  EXPECT_FALSE(printer.Documents().back().finished);
  EXPECT_EQ(view->RowCount(), rows);
  EXPECT_EQ(view->attr.currentBlock, block);
}

TEST_F(ReportPrintTest, CancelledDialogPrintsNothing) {
  ScopedRecordedPrinter printer(100);
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeUserList();
  ScopedScriptedDialogs dialogs;
  dialogs->Cancel();
  view->ViewPrint();
  EXPECT_TRUE(printer.Documents().empty());
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ReportPrintTest, PrintMenuItemPrints) {
  ScopedRecordedPrinter printer(100);
  ScopedScriptedMessageBoxes boxes;
  TReportView* view = MakeKnownWindow(200, 400);
  ScopedScriptedDialogs dialogs;
  dialogs->AnswerPrinter("");
  ASSERT_NE(view->N11, nullptr);
  view->N11->Click();
  ASSERT_EQ(printer.Documents().size(), 1u);
  EXPECT_TRUE(printer.Documents()[0].finished);
}

}  // namespace
