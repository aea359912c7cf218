// The alarm windows in the real main window offscreen (two hand-made markets, a page of stand-in
// views): 预警设置 from the menu adds an alarm through the picker and the editor and shows it in
// its grid; 预警列表 shows the fired alarm and its 查看走势 brings the instrument into a trend view
// in the mode 闪电图优先 asks for. The list's menu bar is drawn and reached by the mouse and by Alt;
// the list opened by the triggered window's 设置 takes the keyboard.
#include "shell/CommandsTestFixture.h"

#include "chart/Selstock.h"
#include "data/Messages.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Menu.h"
#include "platform/forms/ToolBar.h"
#include "platform/windows/Input.h"
#include "trading/Alarmform.h"
#include "trading/Alarmodi.h"
#include "trading/Alarmwindow.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xplistbox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpstringgrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cmdtest {
namespace {

using AlarmList = zuvo::trading::TAlartfm;
using TriggeredWindow = zuvo::trading::TAlarmWin;
using zuvo::trading::TModifyAlert;

class AlarmWindowsEndToEnd : public CommandFrameTest {
 protected:
  void SetUp() override {
    AlarmMakers makers = StandInAlarmMakers();
    makers.listForm = &zuvo::trading::NewAlarmListForm;
    makers.triggeredWindow = &zuvo::trading::NewTriggeredAlarmWindow;
    previousMakers_ = RegisterAlarmMakers(makers);
    CommandFrameTest::SetUp();
  }
  void TearDown() override {
    // The triggered-alarm window has no owner: it would outlive the main window.
    frame->CloseAlarmWindows();
    CommandFrameTest::TearDown();
    RegisterAlarmMakers(previousMakers_);
  }

  // 预警设置 with the alarms on (O1): the alarm list shown with its menu bar; null (a failure
  // reported) when it is not.
  AlarmList* ShowAlarmListWithItsMenu() {
    frame->O1->SetChecked(true);
    frame->S1->Click();
    ProcessPendingMessages();
    auto* list = dynamic_cast<AlarmList*>(Alartfm);
    if (list == nullptr || !list->Visible()) {
      ADD_FAILURE() << "the alarm list is shown";
      return nullptr;
    }
    if (list->MenuBar() == nullptr) {
      ADD_FAILURE() << "the list shows its menu";
      return nullptr;
    }
    return list;
  }

 private:
  AlarmMakers previousMakers_;
};

TEST_F(AlarmWindowsEndToEnd, AlarmListFromTheMenuAddsAnAlarmThroughThePickerAndTheEditor) {
  frame->O1->SetChecked(true);
  frame->S1->Click();
  auto* list = dynamic_cast<AlarmList*>(Alartfm);
  ASSERT_NE(list, nullptr) << "the registered list form";
  EXPECT_TRUE(list->Visible());
  ASSERT_NE(Alarm, nullptr);

  runner->Add("SelStockDlg", [](TForm& form) {
    auto& picker = static_cast<TSelStockDlg&>(form);
    // The user picks the preset block 自选 and its one member.
    for (int i = 0; i < picker.ListBox2->Items()->Count(); ++i) {
      if (picker.ListBox2->Items()->Get(i) == "自选") picker.ListBox2->SetItemIndex(i);
    }
    picker.ListBox2Click(picker.ListBox2);
    EXPECT_EQ(picker.chosen, kSh600000());
    picker.Button1->Click();
  });
  runner->Add("ModifyAlert", [](TForm& form) {
    auto& editor = static_cast<TModifyAlert&>(form);
    EXPECT_NE(editor.Label5->Caption().find("(600000)"), std::string::npos) << editor.Label5->Caption();
    editor.CheckBox1->SetChecked(true);
    editor.Edit_Up->SetText("12");
    editor.Button1->Click();
  });
  ASSERT_TRUE(list->BAdd->OnClick);
  list->BAdd->OnClick(list->BAdd);

  ASSERT_EQ(Alarm->alarms.GetSize(), 1);
  EXPECT_EQ(Alarm->alarms[0].stk, kSh600000());
  EXPECT_EQ(Alarm->alarms[0].priceUpper, 12.0f);
  EXPECT_EQ(list->BaseGrid->Cells(0, 1), "600000");
  EXPECT_EQ(list->BaseGrid->Cells(2, 1), "12");
  EXPECT_EQ(list->BaseGrid->Cells(7, 1), AlarmList::kArmedText);
  EXPECT_EQ(Posted(frame->Handle(), MsgResubscribe).size(), 1u);
  const std::vector<std::string> calls = AlarmStandIn()->calls;
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SaveFiles"), calls.end());

  // The armed state image (green) in the state column.
  list->BaseGrid->Invalidate();
  UpdateWindow(list->BaseGrid->Handle());
  ProcessPendingMessages();
  const TRect cell = list->BaseGrid->CellRect(7, 1);
  HDC dc = GetDC(list->BaseGrid->Handle());
  const COLORREF centre = GetPixel(dc, cell.left + 5 + 8, cell.top + 1 + 8);
  ReleaseDC(list->BaseGrid->Handle(), dc);
  EXPECT_EQ(centre, RGB(0x20, 0xA0, 0x20));

  // 全部删除 empties the list: its one blank row is drawn neither highlighted nor framed as
  // current, also with the keyboard focus in the grid.
  boxes->Answer(IDYES);
  list->BRemoveAll->OnClick(list->BRemoveAll);
  ASSERT_EQ(Alarm->alarms.GetSize(), 0);
  list->BaseGrid->SetFocus();
  list->BaseGrid->Invalidate();
  UpdateWindow(list->BaseGrid->Handle());
  ProcessPendingMessages();
  const COLORREF background = ColorToRGB(list->BaseGrid->Color());
  int marked = 0;
  dc = GetDC(list->BaseGrid->Handle());
  for (int c = 0; c < list->BaseGrid->ColCount(); ++c) {
    const TRect blank = list->BaseGrid->CellRect(c, 1);
    for (int y = blank.top; y < blank.bottom; ++y)
      for (int x = blank.left; x < blank.right; ++x)
        if (GetPixel(dc, x, y) != background) ++marked;
  }
  ReleaseDC(list->BaseGrid->Handle(), dc);
  EXPECT_EQ(marked, 0) << "the empty list's blank row is drawn as an item";
}

TEST_F(AlarmWindowsEndToEnd, TriggeredWindowShowsTheFiredAlarmAndOpensItsTrend) {
  AddCell("report", Attr(VIEW_REPORT, kSh000001()));
  ASSERT_NE(Alarm, nullptr);
  AlarmData fired = zuvo::trading::NewAlarmFor(kSh600000());
  fired.priceUpper = 10;
  fired.reasons = 0x01;
  const std::uint16_t time[8] = {2026, 12, 5, 4, 10, 15, 0, 0};
  std::memcpy(fired.triggerTime, time, sizeof time);
  Alarm->alarms.Add(fired);

  // The switch off and left off: the window opens all the same, filled.
  frame->O1->SetChecked(false);
  boxes->Answer(IDNO);
  frame->L1->Click();
  EXPECT_FALSE(frame->O1->Checked());
  auto* window = dynamic_cast<TriggeredWindow*>(AlarmWin);
  ASSERT_NE(window, nullptr) << "the registered window";
  EXPECT_TRUE(window->Visible());
  ASSERT_EQ(window->RowCount(), 1);
  EXPECT_EQ(window->AlarmGrid->Cells(1, 1), "2026-12-04 10:15");
  EXPECT_EQ(window->AlarmGrid->Cells(3, 1), "超过价格上限");

  // No trend view in the page: the active cell turns into one, in the minute trend that an
  // unchecked 闪电图优先 asks for.
  frame->T1->SetChecked(false);
  window->AlarmGrid->SetRow(1);
  window->XPButton1->Click();
  ProcessPendingMessages();
  EXPECT_FALSE(window->Visible());
  TMultiViewChild* trend = page->activeCell;
  ASSERT_NE(trend, nullptr);
  ASSERT_EQ(trend->attr.kind, VIEW_TREND);
  EXPECT_EQ(trend->attr.instrument, kSh600000());
  EXPECT_FALSE(IsFlashChart(*trend));

  // A linked trend view in the page showing a flash chart of another instrument, another cell
  // active: the trend view is told the instrument, activated, and switched to the minute trend.
  trend->linkFlag = true;
  AddCell("other", Attr(VIEW_REPORT, kSh000001()));
  Activate("other");
  trend->ViewNotify(VN_SHOWINSTRUMENT, kSh000001(), 0, 0);
  trend->attr.modeFlags |= kChartModeFlash;
  Log(trend).calls.clear();
  frame->L1->Click();
  ASSERT_TRUE(window->Visible());
  window->AlarmGrid->SetRow(1);
  window->XPButton1->Click();
  ProcessPendingMessages();
  EXPECT_EQ(page->activeCell, trend);
  EXPECT_EQ(trend->attr.instrument, kSh600000());
  EXPECT_TRUE(Log(trend).Called("N16Click"));
  EXPECT_FALSE(IsFlashChart(*trend));

  // A fired alarm whose instrument is gone from the tables: nothing opens, the window stays.
  Alarm->alarms.SetSize(0);
  fired.stk = STKPTR(0, 0, 60);
  Alarm->alarms.Add(fired);
  frame->L1->Click();
  window->AlarmGrid->SetRow(1);
  Log(trend).calls.clear();
  window->XPButton1->Click();
  EXPECT_TRUE(window->Visible());
  EXPECT_FALSE(Log(trend).Called("N16Click"));

  // 设置: this window goes, the alarm list comes.
  frame->O1->SetChecked(true);
  window->XPButton2->Click();
  EXPECT_FALSE(window->Visible());
  ASSERT_NE(dynamic_cast<AlarmList*>(Alartfm), nullptr);
  EXPECT_TRUE(Alartfm->Visible());
}

// The key typed on the window that has the keyboard, as the windowing system delivers it.
void TypeKey(int key, UINT modifiers = 0, const char* text = nullptr) {
  zuvo::platform::SimulateKey(GetFocus(), key, true, modifiers, text);
  zuvo::platform::SimulateKey(GetFocus(), key, false, modifiers == zuvo::platform::kSimulatedAlt && key == VK_MENU ? 0 : modifiers);
  ProcessPendingMessages();
}

// `key` (the letter `text`) typed with Alt held down, on the window that has the keyboard.
void TypeWithAlt(int key, const char* text) {
  zuvo::platform::SimulateKey(GetFocus(), VK_MENU, true, zuvo::platform::kSimulatedAlt);
  TypeKey(key, zuvo::platform::kSimulatedAlt, text);
  zuvo::platform::SimulateKey(GetFocus(), VK_MENU, false, 0);
  ProcessPendingMessages();
}

TEST_F(AlarmWindowsEndToEnd, TheAlarmListsMenuBarIsDrawnAndItsItemsRunByMouseAndByAlt) {
  zuvo::platform::ScopedScriptedMenus menus;
  AlarmList* list = ShowAlarmListWithItsMenu();
  ASSERT_NE(list, nullptr);
  TMenuBar* bar = list->MenuBar();
  EXPECT_EQ(bar->Menu(), list->MainMenu1);
  // The bar on top, the tool bar under it, the grid keeping its room.
  EXPECT_EQ(bar->Top(), 0);
  EXPECT_EQ(list->ToolBar1->Top(), bar->Height());
  EXPECT_GE(list->BaseGrid->Height(), 260);
  const std::vector<TMenuBar::Place> places = bar->Places();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].item, list->N1);
  EXPECT_EQ(places[1].item, list->N7);

  // 控制 > 关闭 by the mouse hides the list.
  menus->Choose("关闭(C)");
  const TRect control = places[0].rect;
  zuvo::platform::SimulateMouse(bar->Handle(), WM_LBUTTONDOWN, (control.left + control.right) / 2, 8, MK_LBUTTON);
  zuvo::platform::SimulateMouse(bar->Handle(), WM_LBUTTONUP, (control.left + control.right) / 2, 8, 0);
  ProcessPendingMessages();
  EXPECT_FALSE(list->Visible());

  // Alt+C from the grid: 控制 > 报警记录 shows the triggered-alarm window.
  frame->S1->Click();
  list->BaseGrid->SetFocus();
  ProcessPendingMessages();
  ASSERT_EQ(GetFocus(), list->BaseGrid->Handle());
  menus->Choose("报警记录(W)");
  TypeWithAlt('C', "c");
  ASSERT_NE(AlarmWin, nullptr);
  EXPECT_TRUE(AlarmWin->Visible());
  AlarmWin->Hide();

  // Alt alone, Right to 显示, Down: 工具栏 hides the tool bar.
  list->BaseGrid->SetFocus();
  ProcessPendingMessages();
  menus->Choose("工具栏(T)");
  zuvo::platform::SimulateKey(GetFocus(), VK_MENU, true, zuvo::platform::kSimulatedAlt);
  zuvo::platform::SimulateKey(GetFocus(), VK_MENU, false, 0);
  ProcessPendingMessages();
  EXPECT_TRUE(bar->Tracking());
  TypeKey(VK_RIGHT);
  TypeKey(VK_DOWN);
  EXPECT_FALSE(list->N8->Checked());
  EXPECT_FALSE(list->ToolBar1->Visible());
  EXPECT_EQ(GetFocus(), list->BaseGrid->Handle()) << "the keyboard back on the grid";
  EXPECT_TRUE(menus->Misses().empty());
  const auto shown = menus->ShownMenus();
  ASSERT_EQ(shown.size(), 3u);
  std::vector<std::string> captions;
  for (const auto& item : shown[0].levels[0].items) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"报警记录(&W)", "添加行(&A)", "删除行(&D)", "清空列表(&E)", "关闭(&C)"}));
}

// Alt+V typed on the grid opens 显示 drawn highlighted, as a click does; Left there opens 控制.
TEST_F(AlarmWindowsEndToEnd, TheMenuOpenedByAltAndItsLetterIsHighlightedAndLeftMovesOn) {
  zuvo::platform::ScopedScriptedMenus menus;
  AlarmList* list = ShowAlarmListWithItsMenu();
  ASSERT_NE(list, nullptr);
  TMenuBar* bar = list->MenuBar();
  const std::vector<TMenuBar::Place> places = bar->Places();
  ASSERT_EQ(places.size(), 2u);
  std::vector<std::string> lit;   // the items drawn highlighted as each menu shows
  menus->OnShow = [&] {
    // The pointer, wherever Alt and the letter left it, moves over the bar's empty end meanwhile.
    zuvo::platform::SimulateMouse(bar->Handle(), WM_MOUSEMOVE, bar->Width() - 2, 4, 0);
    bar->Repaint();
    HDC dc = GetDC(bar->Handle());
    std::string drawn;
    for (const TMenuBar::Place& place : places) {
      if (GetPixel(dc, place.rect.left + 1, place.rect.top + 1) == ColorToRGB(clHighlight)) drawn += place.item->Caption();
    }
    ReleaseDC(bar->Handle(), dc);
    lit.push_back(drawn);
  };
  list->BaseGrid->SetFocus();
  ProcessPendingMessages();
  menus->Step(-1);
  menus->Cancel();
  TypeWithAlt('V', "v");
  EXPECT_EQ(lit, (std::vector<std::string>{list->N7->Caption(), list->N1->Caption()}));
  EXPECT_EQ(bar->HotItem(), nullptr);
  EXPECT_EQ(GetFocus(), list->BaseGrid->Handle()) << "the keyboard back on the grid";
  EXPECT_TRUE(menus->Misses().empty());
}

TEST_F(AlarmWindowsEndToEnd, TheListOpenedByTheTriggeredWindowsSettingsTakesTheKeyboard) {
  // The main window is the program's main form, which takes the keyboard an ownerless window
  // gives up.
  TForm* previousMain = Application->MainForm();
  Application->SetMainForm(frame);
  struct RestoreMain {
    TForm* form;
    ~RestoreMain() { Application->SetMainForm(form); }
  } restoreMain{previousMain};
  frame->O1->SetChecked(true);
  frame->L1->Click();
  ProcessPendingMessages();
  auto* window = dynamic_cast<TriggeredWindow*>(AlarmWin);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Visible());
  // The main window is never made the active one on the way: a windowing system that carries
  // out activations late would leave the keyboard with it.
  int mainActivations = 0;
  frame->OnActivate = [&](TObject*) { ++mainActivations; };
  // 设置 clicked as the trader clicks it.
  TWinControl* button = window->XPButton2;
  const int x = button->Width() / 2;
  const int y = button->Height() / 2;
  zuvo::platform::SimulateMouse(button->Handle(), WM_MOUSEMOVE, x, y, 0);
  zuvo::platform::SimulateMouse(button->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  zuvo::platform::SimulateMouse(button->Handle(), WM_LBUTTONUP, x, y, 0);
  ProcessPendingMessages();
  EXPECT_FALSE(window->Visible());
  frame->OnActivate = nullptr;
  EXPECT_EQ(mainActivations, 0) << "the main window took the activation between the two windows";
  auto* list = dynamic_cast<AlarmList*>(Alartfm);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->Visible());
  EXPECT_EQ(GetActiveWindow(), list->Handle()) << "the list is the active window";
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == list->Handle() || IsChild(list->Handle(), focus)) << "the keyboard is the list's";
  // Esc, typed at once, hides it.
  TypeKey(VK_ESCAPE);
  EXPECT_FALSE(list->Visible());
}

}  // namespace
}  // namespace cmdtest
