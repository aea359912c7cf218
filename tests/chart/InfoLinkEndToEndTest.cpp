// 信息地雷 opened from the K-line chart, against the local quote server over loopback: the real
// main window on the sample markets with a page of the real K-line chart. The dialog's list and,
// once Enter opens an item whose text the server sends, its text pane are painted in the colour
// scheme's ground and ink, read back from their windows.
#include "chart/KLineServerFixture.h"

#include "chart/Techfm.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/InfoLinkSurface.h"
#include "views/Infolink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>

namespace {

using zuvo::chart::TTechFormView;

constexpr COLORREF kGround = RGB(0, 0, 70);    // COLOR27: the text views' ground
constexpr COLORREF kInk = RGB(0, 210, 0);      // COLOR46: their text

class InfoLinkEndToEnd : public klinetest::KLineServerTest {
 protected:
  InfoLinkEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    KLineServerTest::SetUp();
  }
  void TearDown() override {
    if (InfoLinkDlg != nullptr) TComponent::Free(InfoLinkDlg);
    KLineServerTest::TearDown();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }

  // How many of the pixels the screen shows over the left `share` of the control's client area
  // have each colour (read from the screen: the text pane's text is a control of the platform's
  // own, drawn there and not in the window's picture).
  static std::map<COLORREF, int> Colours(TWinControl* control, double share = 1.0) {
    InvalidateRect(control->Handle(), nullptr, TRUE);
    UpdateWindow(control->Handle());
    zuvo::platform::ProcessPendingMessages();
    POINT origin{0, 0};
    ClientToScreen(control->Handle(), &origin);
    std::map<COLORREF, int> counts;
    HDC dc = GetDC(nullptr);
    const int width = static_cast<int>(control->ClientWidth() * share);
    for (int y = 0; y < control->ClientHeight(); ++y)
      for (int x = 0; x < width; ++x) ++counts[GetPixel(dc, origin.x + x, origin.y + y)];
    ReleaseDC(nullptr, dc);
    return counts;
  }
  static COLORREF Most(const std::map<COLORREF, int>& counts) {
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  }
  static int Count(const std::map<COLORREF, int>& counts, COLORREF colour) {
    const auto it = counts.find(colour);
    return it == counts.end() ? 0 : it->second;
  }

 private:
  COLORREF savedColors_[kColorCount] = {};
};

TEST_F(InfoLinkEndToEnd, ListAndTextArePaintedInTheSchemesColours) {
  StartFrame();
  if (HasFatalFailure()) return;
  frame_->Show();
  TTechFormView* chart = MakePage(STKPTR(0, 0, static_cast<unsigned short>(Index(0, "600100"))));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  ASSERT_TRUE(Pump([&] { return chart->infoMineCount > 0; })) << "the server's information index";
  ColorTable[kColor27] = kGround;
  ColorTable[kColor46] = kInk;

  // 新闻 > 信息地雷 on the active chart.
  frame_->PageWindow()->activeCell = chart;
  frame_->N161Click(nullptr);
  main_.Pump();
  auto* dialog = dynamic_cast<TInfoLinkDlg*>(InfoLinkDlg);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->Visible());
  ASSERT_TRUE(dialog->ListBox1->Visible());
  ASSERT_GT(dialog->ListBox1->Items()->Count(), 0);

  // The left half: the rows, clear of the scroll bar.
  const std::map<COLORREF, int> list = Colours(dialog->ListBox1, 0.5);
  EXPECT_EQ(Most(list), kGround) << "the list lies on the scheme's ground";
  EXPECT_EQ(Count(list, RGB(255, 255, 255)), 0) << "no white in the list";
  EXPECT_GT(Count(list, kInk), 0) << "its rows in the scheme's ink";

  // Enter opens the first item; the server sends its text.
  dialog->ListBox1->SetItemIndex(0);
  SetFocus(dialog->ListBox1->Handle());
  zuvo::platform::SimulateKey(dialog->ListBox1->Handle(), VK_RETURN, true, 0);
  zuvo::platform::SimulateKey(dialog->ListBox1->Handle(), VK_RETURN, false, 0);
  main_.Pump();
  ASSERT_TRUE(dialog->RichEdit1->Visible());
  ASSERT_TRUE(Pump([&] { return !dialog->Pane().TextLines().empty() && !dialog->Pane().TextLines()[0].empty(); }))
      << "the item's text";
  main_.Pump();
  const std::map<COLORREF, int> text = Colours(dialog->RichEdit1, 0.5);
  EXPECT_EQ(Most(text), kGround) << "the text lies on the scheme's ground";
  EXPECT_EQ(Count(text, RGB(255, 255, 255)), 0) << "no white in the text pane";
  EXPECT_GT(Count(text, kInk), 0) << "the text in the scheme's ink";
}

// 月线 over the server's information index: a mark above nearly every month, the highest bar's
// among them. The marks keep their rows under pane 0's title and the tag of the highest high (its
// arrow and price label) lies below them: neither is drawn over the other.
TEST_F(InfoLinkEndToEnd, OnAMonthlyChartTheMarksAndTheHighTagLieApart) {
  StartFrame();
  if (HasFatalFailure()) return;
  // The mark, the tag's arrow and its label in colours nothing else of the chart has.
  constexpr COLORREF kMark = RGB(255, 0, 255);
  constexpr COLORREF kArrow = RGB(0, 255, 254);
  constexpr COLORREF kLabel = RGB(255, 255, 1);
  ColorTable[19] = kMark;
  ColorTable[12] = kArrow;
  ColorTable[42] = kLabel;
  TTechFormView* chart = MakePage(STKPTR(0, 0, static_cast<unsigned short>(Index(0, "600100"))));
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  ASSERT_TRUE(Pump([&] { return chart->infoMineCount > 0; })) << "the server's information index";
  constexpr int kMonthly = 10;
  chart->ChangePeriod(kMonthly);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  chart->PaintChart();

  EDibBitmap& picture = *chart->backBuffer;
  const int markTop = chart->paneRects[0].top + 17;
  const int markBottom = markTop + 7;   // a drop of one and the mark's rows
  int marks = 0;
  int tagTop = INT_MAX;
  for (int y = markTop; y < chart->paneRects[0].bottom; ++y) {
    for (int x = chart->chartRect.left; x < chart->chartRect.right; ++x) {
      const COLORREF pixel = picture.GetPixelDirect(x, y);
      if (y < markBottom && pixel == kMark) ++marks;
      if (pixel == kArrow || pixel == kLabel) tagTop = std::min(tagTop, y);
    }
  }
  EXPECT_GT(marks, 0) << "the marks show";
  ASSERT_NE(tagTop, INT_MAX) << "the high tag shows";
  EXPECT_GE(tagTop, markBottom) << "the tag lies below the marks' rows";
}

}  // namespace
