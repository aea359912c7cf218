// The line tool palette on the real main window with a page of stand-in views: its buttons and
// groups, clicks through the pointer (the current tool, a button pressed twice, delete-all asked
// only on a K-line chart, the cycle date table), closing it, and that it never takes the
// activation or the focus from the main window.
#include "CommandsTestFixture.h"

#include "platform/forms/Button.h"
#include "platform/windows/Input.h"
#include "platform/windows/WinUser.h"
#include "shell/LineToolBox.h"

#include <algorithm>
#include <string>

namespace cmdtest {
namespace {

class LineToolBoxTest : public CommandFrameTest {
 protected:
  void SetUp() override {
    CommandFrameTest::SetUp();
    boxesBefore = boxes->Count();
  }

  // A trend and two K-line charts; the first K-line chart active with the palette shown.
  void Page() {
    AddCell("trend", Attr(VIEW_TREND, kSh600000()));
    AddCell("kline", Attr(VIEW_KLINE, kSh600000()));
    AddCell("kline2", Attr(VIEW_KLINE, kSz399001()));
    Activate("kline");
    frame->LineBtn->SetDown(true);
    frame->LineBtnClick(frame->LineBtn);
    ProcessPendingMessages();
    ASSERT_NE(Box(), nullptr);
    ASSERT_TRUE(Box()->Visible());
  }
  TLineToolBox* Box() { return dynamic_cast<TLineToolBox*>(frame->LineToolBox); }
  TTechForm* Chart(const char* name) { return dynamic_cast<TTechForm*>(Cell(name)); }

  // A click of the pointer on the middle of a tag's button. The palette is hidden over other
  // kinds of view: there its plain button is clicked directly.
  void Press(int tag) {
    TSpeedButton* button = Box()->Button(tag);
    ASSERT_NE(button, nullptr);
    if (!Box()->Visible()) {
      ASSERT_EQ(button->GroupIndex(), 0);
      button->Click();
      return;
    }
    const int x = button->Left() + button->Width() / 2;
    const int y = button->Top() + button->Height() / 2;
    SimulateMouse(Box()->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    ProcessPendingMessages();
    SimulateMouse(Box()->Handle(), WM_LBUTTONUP, x, y, 0);
    ProcessPendingMessages();
  }
  std::vector<int> DownTags() {
    std::vector<int> down;
    for (int tag = TLineToolBox::kFirstTool; tag <= TLineToolBox::kLastTool; ++tag)
      if (Box()->ButtonDown(tag)) down.push_back(tag);
    return down;
  }
  std::size_t NewBoxes() { return boxes->Count() - boxesBefore; }
  long Deletions(const char* name) {
    const auto& calls = Log(Cell(name)).calls;
    return std::count(calls.begin(), calls.end(), "DeleteAllLines");
  }

  std::size_t boxesBefore = 0;
};

TEST_F(LineToolBoxTest, ButtonsSitInThreeColumnsWithTheirGroups) {
  Page();
  EXPECT_EQ(Box()->Caption(), "画线");
  EXPECT_EQ(Box()->ClientHeight(), 259);
  for (int tag = TLineToolBox::kFirstTool; tag <= TLineToolBox::kLastTool; ++tag) {
    SCOPED_TRACE(tag);
    TSpeedButton* button = Box()->Button(tag);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Tag(), tag);
    EXPECT_TRUE(button->Flat());
    EXPECT_NE(button->Glyph(), nullptr);
    EXPECT_FALSE(button->Hint().empty());
    EXPECT_TRUE(button->Left() + button->Width() <= TLineToolBox::kWidth);
    EXPECT_TRUE(button->Top() + button->Height() <= Box()->ClientHeight());
  }
  struct Case {
    int tag, left, top, width, group;
    const char* hint;
  };
  const Case cases[] = {
      {1, 0, 0, 25, 7, "两点直线"},   {29, 52, 104, 25, 7, "复杂百分比"}, {15, 26, 156, 25, 7, "文字"},
      {18, 0, 234, 25, 7, "删除画线"}, {19, 26, 234, 51, 0, "全部删除"},   {28, 52, 156, 25, 1, "螺历"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    TSpeedButton* button = Box()->Button(c.tag);
    EXPECT_EQ(button->Left(), c.left);
    EXPECT_EQ(button->Top(), c.top);
    EXPECT_EQ(button->Width(), c.width);
    EXPECT_EQ(button->Height(), 25);
    EXPECT_EQ(button->GroupIndex(), c.group);
    EXPECT_EQ(button->Hint(), c.hint);
  }
  EXPECT_EQ(Box()->Button(0), nullptr);
  EXPECT_EQ(Box()->Button(30), nullptr);
}

TEST_F(LineToolBoxTest, PressingAToolChoosesItAndPressingItAgainLeavesNone) {
  Page();
  struct Step {
    int press;
    int tool;                 // the main window's current tool after it
    std::vector<int> down;    // the palette's buttons down after it
  };
  const Step steps[] = {
      {3, 3, {3}},
      {8, 8, {8}},       // one tool at a time
      {8, -1, {}},       // the tool's own button again: no tool
      {18, 18, {18}},    // the eraser is one of the tools
      {28, 18, {18, 28}},  // the cycle table is no tool: the eraser stays
      {28, 18, {18}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.press);
    Press(step.press);
    EXPECT_EQ(frame->LineTool, step.tool);
    EXPECT_EQ(DownTags(), step.down);
  }
  EXPECT_EQ(NewBoxes(), 0u);
}

TEST_F(LineToolBoxTest, DeleteAllAsksOnAKLineChartOnlyAndLeavesNoTool) {
  Page();
  struct Case {
    const char* active;
    int answer;
    bool asked;
    long deleted;   // DeleteAllLines calls on the active K-line chart
  };
  const Case cases[] = {
      {"kline", IDNO, true, 0},
      {"kline", IDYES, true, 1},
      {"trend", IDYES, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.active) + " " + std::to_string(c.answer));
    Activate(c.active);
    Box()->SetButtonDown(5, true);
    frame->LineTool = 5;
    const std::size_t before = NewBoxes();
    if (c.asked) boxes->Answer(c.answer);
    Press(TLineToolBox::kDeleteAllTool);
    ASSERT_EQ(NewBoxes(), before + (c.asked ? 1u : 0u));
    if (c.asked) {
      const MessageBoxRequest question = boxes->Shown().back();
      EXPECT_EQ(question.text, "删除所有的自画线吗？  ");
      EXPECT_EQ(question.caption, "确认");
      EXPECT_EQ(question.buttons, static_cast<UINT>(MB_YESNO));
      EXPECT_EQ(question.icon, static_cast<UINT>(MB_ICONQUESTION));
      EXPECT_TRUE(question.topMost);
    }
    EXPECT_EQ(Deletions("kline"), c.deleted);
    EXPECT_EQ(Deletions("kline2"), 0);
    // Delete-all is no tool and belongs to no group: nothing is left chosen or pressed.
    EXPECT_EQ(frame->LineTool, -1);
    EXPECT_EQ(DownTags(), std::vector<int>{});
  }
}

TEST_F(LineToolBoxTest, CycleTableButtonSwitchesTheActiveKLineChartOnly) {
  Page();
  Press(TLineToolBox::kCycleTableTool);
  EXPECT_TRUE(Chart("kline")->spiralShown);
  EXPECT_FALSE(Chart("kline2")->spiralShown);
  Press(TLineToolBox::kCycleTableTool);
  EXPECT_FALSE(Chart("kline")->spiralShown);

  // Over another kind of view (the palette is hidden there) the button moves alone.
  Activate("trend");
  Box()->SetButtonDown(TLineToolBox::kCycleTableTool, true);
  Box()->B28Click(Box()->Button(TLineToolBox::kCycleTableTool));
  EXPECT_FALSE(Chart("kline")->spiralShown);
  EXPECT_FALSE(Chart("kline2")->spiralShown);
}

TEST_F(LineToolBoxTest, ClosingHidesItAndClearsTheToolAndEveryCheck) {
  Page();
  Chart("kline")->NLine->SetChecked(true);
  Chart("kline2")->NLine->SetChecked(true);
  Press(5);
  ASSERT_EQ(frame->LineTool, 5);
  TLineToolBox* box = Box();
  box->Close();
  ProcessPendingMessages();
  ASSERT_EQ(Box(), box);   // hidden, not freed
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(box->ButtonDown(5));
  EXPECT_EQ(frame->LineTool, -1);
  EXPECT_FALSE(frame->LineBtn->Down());
  EXPECT_FALSE(Chart("kline")->NLine->Checked());
  EXPECT_FALSE(Chart("kline2")->NLine->Checked());

  // The line tool button brings the same palette back.
  frame->LineBtn->SetDown(true);
  frame->LineBtnClick(frame->LineBtn);
  EXPECT_EQ(Box(), box);
  EXPECT_TRUE(box->Visible());
}

TEST_F(LineToolBoxTest, NeverTakesTheActivationOrTheFocus) {
  Page();
  frame->Show();
  ProcessPendingMessages();
  ASSERT_EQ(GetActiveWindow(), frame->Handle());
  HWND focus = Cell("kline")->Handle();
  SetFocus(focus);
  ASSERT_EQ(GetFocus(), focus);

  Press(8);
  EXPECT_EQ(frame->LineTool, 8);
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_EQ(GetActiveWindow(), frame->Handle());

  // Asked directly, it refuses activation by the mouse and hands activation to the main window.
  EXPECT_EQ(SendMessageA(Box()->Handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(frame->Handle()),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  TForm* other = NewForm<TForm>(nullptr);
  other->Show();
  ProcessPendingMessages();
  ASSERT_EQ(GetActiveWindow(), other->Handle());
  EXPECT_EQ(SendMessageA(Box()->Handle(), WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_EQ(GetActiveWindow(), frame->Handle());
  TComponent::Free(other);
  ProcessPendingMessages();
}

}  // namespace
}  // namespace cmdtest
