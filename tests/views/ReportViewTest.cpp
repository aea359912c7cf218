// The quote list window over its model in a bare page: made by the view factory once the views
// are registered, the shell's view interface (the cases of the stand-in suite that a real list
// answers the same way), the tab strip and grid showing the model, the window procedure's sort
// messages, the column editor run from the list, and the column schemes saved at the main
// window's close.
#include "ReportFixture.h"
#include "shell/TestPage.h"
#include "support/TypedNumbers.h"

#include "data/Messages.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/ChildView.h"
#include "shell/FakeShellHost.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/ViewFactory.h"
#include "shell/ViewSurfaces.h"
#include "support/shell/FrameStandIns.h"
#include "support/shell/StubViews.h"
#include "views/AdjttForm.h"
#include "views/RegisterViews.h"
#include "views/Reptform.h"

#include "platform/windows/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zuvo::views;
using viewstest::Record;
using viewstest::ReportFixture;
using viewstest::SortRequest;
using zuvo::platform::ProcessPendingMessages;
using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;

namespace {

class ReportView : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    previousHost = SetShellHost(&host);
    previousMaker = RegisterViewFactory(VIEW_REPORT, nullptr);
    previousSaver = SetColumnSchemeSaver(nullptr);
    RegisterViews();
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 800, 600);
    page->Show();
  }
  void TearDown() override {
    FreeTestPage(page);
    ProcessPendingMessages();
    RegisterViewFactory(VIEW_REPORT, previousMaker);
    SetColumnSchemeSaver(previousSaver);
    SetShellHost(previousHost);
    ReportFixture::TearDown();
  }

  // A list through the factory, sized as a cell and initialised as its cell is.
  TReportView* Make(const VIEW_ATTR_12* source) {
    auto* view = dynamic_cast<TReportView*>(CreateView(VIEW_REPORT, page, source, nullptr, nullptr, nullptr));
    if (view == nullptr) return nullptr;
    view->SetBounds(0, 0, 400, 300);
    return view;
  }
  // A list with the recording request client.
  TReportView* MakeRecorded(const VIEW_ATTR_12& source) {
    auto* view = new TReportView(page, &source, nullptr, nullptr, nullptr, &client);
    view->SetBounds(0, 0, 400, 300);
    return view;
  }
  static void Init(TReportView* view) {
    SendMessageA(view->Handle(), MsgCellInit, 0, 0);
    ProcessPendingMessages();
  }

  shelltest::FakeShellHost host;
  IShellHost* previousHost = nullptr;
  ViewMaker previousMaker = nullptr;
  ColumnSchemeSaver previousSaver = nullptr;
  TMultiViewMain* page = nullptr;
};

// ---- The factory and the view interface ----------------------------------------------------------

TEST_F(ReportView, RegisteringServesTheListAndNullRemovesIt) {
  TChildView* view = CreateView(VIEW_REPORT, page, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dynamic_cast<TReportView*>(view), nullptr);
  EXPECT_STREQ(view->ClassName(), "TReport");
  EXPECT_EQ(RegisterViewFactory(VIEW_REPORT, nullptr), &MakeReportView);
  EXPECT_EQ(CreateView(VIEW_REPORT, page, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Another maker of the kind (the test programs' stand-in) serves in its place.
  RegisterViewFactory(VIEW_REPORT, StubViewMaker(VIEW_REPORT));
  TChildView* stand = CreateView(VIEW_REPORT, page, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TReport*>(stand), nullptr);
  EXPECT_EQ(dynamic_cast<TReportView*>(stand), nullptr);
}

TEST_F(ReportView, WithoutASourceTakesTheDefaultsOfItsKindInTheCell) {
  TReportView* view = Make(nullptr);
  ASSERT_NE(view, nullptr);
  VIEW_ATTR_12 defaults;
  DefaultViewAttr(VIEW_REPORT, &defaults);
  EXPECT_EQ(view->attr.kind, VIEW_REPORT);
  EXPECT_EQ(view->attr.instrument, defaults.instrument);
  EXPECT_EQ(view->attr.currentBlock, defaults.currentBlock);
  ASSERT_EQ(page->cells.GetSize(), 1);
  EXPECT_EQ(page->cells[0], view);
  EXPECT_EQ(view->textStep, 1);
  EXPECT_EQ(&view->Model().attr, &view->attr) << "the shell and the model share one record";
}

TEST_F(ReportView, WithASourceCopiesItButKeepsItsOwnKind) {
  VIEW_ATTR_12 source = Attr({marketBlock->id, user->id}, user->id, STKPTR(0, 0, 5));
  source.kind = VIEW_KLINE;   // the record of another view
  TReportView* view = Make(&source);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->attr.kind, VIEW_REPORT);
  EXPECT_EQ(view->attr.instrument, STKPTR(0, 0, 5));
  EXPECT_EQ(view->attr.currentBlock, user->id);
  EXPECT_EQ(view->attr.blockTabCount, 2u);
}

TEST_F(ReportView, TheSurfaceReadsTheModelsRowsTabsAndPlaces) {
  const VIEW_ATTR_12 source = Attr({marketBlock->id, user->id}, user->id, STKPTR(0, 0, 5));
  TReportView* view = Make(&source);
  Init(view);
  TReport* surface = view;
  ASSERT_EQ(surface->RowCount(), 4);
  EXPECT_EQ(surface->RowInstrument(2), STKPTR(0, 0, 5));
  EXPECT_EQ(surface->RowInstrument(4), STKPTR());
  EXPECT_EQ(surface->RowInstrument(-1), STKPTR());
  EXPECT_EQ(surface->CurrentRow(), 3);
  EXPECT_EQ(surface->TabCount(), 2);
  EXPECT_EQ(surface->TabText(0), "上海");
  EXPECT_EQ(surface->TabText(1), "自选");
  EXPECT_EQ(surface->TabText(2), "");
  surface->SetCurrentRow(1);
  EXPECT_EQ(surface->CurrentRow(), 1);
  EXPECT_EQ(view->attr.instrument, STKPTR(0, 0, 3)) << "the current instrument follows the row";
  EXPECT_EQ(view->DrawGrid1->Row(), 1);
  surface->SetCurrentRow(99);
  EXPECT_EQ(surface->CurrentRow(), 4) << "held to the last data row";
  ASSERT_NE(surface->N1, nullptr);
  ASSERT_NE(surface->N3, nullptr);
  EXPECT_EQ(surface->N1->Caption().substr(0, 8), "添加板块");
  EXPECT_EQ(surface->N3->Caption().substr(0, 8), "关闭板块");
}

TEST_F(ReportView, TheFormHoldsItsControlsAndEveryPopupItem) {
  TReportView* view = Make(nullptr);
  EXPECT_EQ(view->DrawGrid1->Parent(), view);
  EXPECT_EQ(view->Tabs->Parent(), view->ToolPanel);
  EXPECT_EQ(view->ScrollBar1->Parent(), view->Panel1);
  EXPECT_EQ(view->ScrollBar2->Parent(), view->Panel2);
  EXPECT_EQ(view->ScrollBar2->Kind(), sbVertical);
  EXPECT_FALSE(view->DrawGrid1->DefaultDrawing());
  EXPECT_EQ(view->DrawGrid1->ScrollBars(), ssNone);
  EXPECT_EQ(view->Timer1->Interval(), 100u);
  const std::vector<std::pair<TMenuItem*, std::string>> items = {
      {view->P1, "变换画面(&P)"}, {view->T1, "闪电图(&T)"},  {view->M1, "分时图(&M)"},     {view->KK1, "K线图(&K)"},
      {view->N6, "新闻资讯"},     {view->N1, "添加板块"},    {view->N3, "关闭板块"},       {view->N12, "板块设置(&B)"},
      {view->A1, "加入自选"},     {view->N8, "加入预警"}, {view->N9, "删除(&D)"},       {view->H1, "隐藏(&H)"},
      {view->W1, "取消隐藏(&W)"}, {view->N10, "编辑栏目(&E)"}, {view->NSync, "联动(&S)"},   {view->N11, "打印(&P)"},
      {view->O1, "属性(&O)"},
  };
  for (const auto& [item, caption] : items) {
    ASSERT_NE(item, nullptr) << caption;
    EXPECT_EQ(item->Caption().substr(0, caption.size()), caption);
  }
  EXPECT_EQ(view->T1->Parent(), view->P1);
  EXPECT_EQ(view->O1->Parent(), view->PopupMenu1->Items());
  EXPECT_FALSE(view->NSync->Visible());
}

// Rights are asked per market; a second pass adds nothing twice.
TEST_F(ReportView, CollectsTheVisibleRowsTheRightsGrantOnceEach) {
  class RightsHost final : public shelltest::FakeShellHost {
   public:
    bool granted = false;
    bool HasMarketRight(int, int) override { return granted; }
  } rights;
  SetShellHost(&rights);
  const VIEW_ATTR_12 source = Attr({user->id}, user->id, STKPTR(0, 0, 1));
  TReportView* view = Make(&source);
  Init(view);
  for (bool granted : {false, true}) {
    SCOPED_TRACE(granted);
    rights.granted = granted;
    EArray<STKMS> keys;
    view->ViewCollectInstruments(keys);
    view->ViewCollectInstruments(keys);
    std::vector<STKMS> got(keys.GetData(), keys.GetData() + keys.GetSize());
    const std::vector<STKMS> all = {{0, 3}, {0, 1}, {0, 5}, {1, 0}};
    EXPECT_EQ(got, granted ? all : std::vector<STKMS>{});
  }
  SetShellHost(&host);
}

TEST_F(ReportView, FontStepStaysWithinZeroToTen) {
  TReportView* view = Make(nullptr);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), +1, 0);
  EXPECT_EQ(view->attr.fontStep, 10);
  for (int i = 0; i < 15; ++i) view->ViewNotify(VN_FONTSTEP, STKPTR(0, 0, 0), -1, 0);
  EXPECT_EQ(view->attr.fontStep, 0);
}

TEST_F(ReportView, GridLinesAndInvertedDisplayAreReadOnceAtConstruction) {
  class LinesHost final : public shelltest::FakeShellHost {
   public:
    bool lines = true;
    bool ReportGridLines() override { return lines; }
  } lines;
  SetShellHost(&lines);
  testsupport::WriteBytes(install.cfg() / "SETTING.INI", "[Parameter]\r\nInvertDisplay=1\r\n");
  zuvo::platform::profile::ClearCache();
  TReportView* view = Make(nullptr);
  EXPECT_TRUE(view->gridLines);
  EXPECT_EQ(view->invertDisplay, 1u);
  lines.lines = false;
  testsupport::WriteBytes(install.cfg() / "SETTING.INI", "[Parameter]\r\nInvertDisplay=0\r\n");
  zuvo::platform::profile::ClearCache();
  EXPECT_TRUE(view->gridLines) << "the list keeps what it read";
  EXPECT_EQ(view->invertDisplay, 1u);
  TReportView* second = Make(nullptr);
  EXPECT_FALSE(second->gridLines);
  EXPECT_EQ(second->invertDisplay, 0u);
  SetShellHost(&host);
}

// ---- What the window shows -------------------------------------------------------------------

TEST_F(ReportView, AListInACellShowsItsTabsRowCountAndCurrentRow) {
  const VIEW_ATTR_12 source = Attr({marketBlock->id, user->id, preset->id}, user->id, STKPTR(0, 0, 1));
  TReportView* view = Make(&source);
  Init(view);
  ProcessPendingMessages();
  TTabStrings* tabs = view->Tabs->Tabs();
  ASSERT_EQ(tabs->Count(), 3);
  EXPECT_EQ(tabs->Get(0), "上海");
  EXPECT_EQ(tabs->Get(1), "自选");
  EXPECT_EQ(tabs->Get(2), "预设");
  EXPECT_EQ(view->Tabs->TabIndex(), 1);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 5) << "the header and four members";
  EXPECT_EQ(view->DrawGrid1->Row(), 2) << "600001 is the block's second member";
  EXPECT_EQ(view->DrawGrid1->ColCount(), static_cast<int>(view->attr.columnCount));
  EXPECT_TRUE(view->DrawGrid1->HandleAllocated());
  EXPECT_GT(view->Model().grid.visibleRows, 1);

  // A click on another tab shows its block; the strip and the grid follow.
  view->Tabs->SetTabIndex(0);
  EXPECT_EQ(view->Model().ShownBlock(), marketBlock);
  EXPECT_EQ(view->attr.currentBlock, marketBlock->id);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 7);
  EXPECT_EQ(view->DrawGrid1->Row(), 2) << "600001 in the market's block";

  // Closing the shown tab from the menu: the strip loses it and shows the left neighbour's.
  view->Tabs->SetTabIndex(2);
  view->N3->Click();
  ASSERT_EQ(view->Tabs->Tabs()->Count(), 2);
  EXPECT_EQ(view->Tabs->TabIndex(), 1);
  EXPECT_EQ(view->Model().ShownBlock(), user);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 5);
}

TEST_F(ReportView, AnEmptyBlockShowsOneBlankRow) {
  const VIEW_ATTR_12 source = Attr({user->id, empty->id}, user->id, STKPTR(0, 0, 3));
  TReportView* view = Make(&source);
  Init(view);
  view->Tabs->SetTabIndex(1);
  EXPECT_EQ(view->Model().ShownBlock(), empty);
  EXPECT_EQ(view->RowCount(), 0);
  EXPECT_EQ(view->DrawGrid1->RowCount(), 2);
  EXPECT_EQ(view->DrawGrid1->Row(), 1);
  EXPECT_EQ(view->attr.instrument, STKPTR(0, 0, 3));
}

// ---- The window procedure ------------------------------------------------------------------------

TEST_F(ReportView, SortMessagesAskTheServerAndApplyOnlyTheLatestAnswer) {
  TReportView* view = MakeRecorded(Attr({user->id}, user->id, STKPTR(0, 0, 3)));
  Init(view);
  SendMessageA(view->Handle(), MsgSortReportByColumn, 6, 0);
  ASSERT_FALSE(client.requests.empty());
  const SortRequest first = client.requests.back();
  EXPECT_EQ(first.column, 6);
  EXPECT_EQ(first.keys.size(), 4u);
  EXPECT_EQ(view->attr.sortColumn, 6u);
  SendMessageA(view->Handle(), MsgSortReportByColumn, 6, 0);
  const SortRequest second = client.requests.back();
  ASSERT_NE(second.sequence, first.sequence);

  const std::string answer = Record(8, 0, 3, {1}) + Record(8, 0, 1, {4}) + Record(8, 0, 5, {3}) + Record(8, 1, 0, {2});
  WriteAnswer(11, answer);
  WriteAnswer(12, answer);
  // Until an answer comes the rows stand as the quotes held order them.
  const STKPTR shownFirst = view->RowInstrument(0);
  ASSERT_NE(shownFirst, STKPTR(0, 0, 1)) << "the answer would change the first row";
  SendMessageA(view->Handle(), MsgServerSortReady, 11, static_cast<LPARAM>(first.sequence));
  EXPECT_EQ(view->RowInstrument(0), shownFirst) << "an older answer leaves the rows";
  EXPECT_FALSE(AnswerExists(11));
  SendMessageA(view->Handle(), MsgServerSortReady, 0x70000 | 12, static_cast<LPARAM>(second.sequence));
  EXPECT_FALSE(AnswerExists(12));
  ASSERT_EQ(view->RowCount(), 4);
  EXPECT_EQ(view->RowInstrument(0), STKPTR(0, 0, 1));
  EXPECT_EQ(view->RowInstrument(3), STKPTR(0, 0, 3));
  EXPECT_EQ(view->DrawGrid1->Row(), 1) << "a new sort selects the first row";
  EXPECT_EQ(view->attr.instrument, STKPTR(0, 0, 1));
}

TEST_F(ReportView, ASortRequestCarriesTheCellsRequesterIdOfTheMoment) {
  TReportView* view = MakeRecorded(Attr({user->id}, user->id, STKPTR(0, 0, 3)));
  Init(view);
  // The page hands a view that replaces another the cell's id after making it; the answer goes
  // to the cell whose id the request carried.
  view->requesterId = 4711;
  SendMessageA(view->Handle(), MsgSortReportByColumn, 6, 0);
  ASSERT_FALSE(client.requests.empty());
  EXPECT_EQ(client.requests.back().requester, 4711u);
}

// ---- The column editor -----------------------------------------------------------------------------

TEST_F(ReportView, TheColumnEditorChangesTheListsSchemeOnOkOnly) {
  TReportView* view = MakeRecorded(Attr({futuresBlock->id}, futuresBlock->id, STKPTR(1, 0, 0)));
  Init(view);
  const int columns = static_cast<int>(view->attr.columnCount);
  ASSERT_GT(columns, 2);
  zuvo::platform::ScopedScriptedModalRunner runner;
  std::vector<int> shownPages;
  // Cancel: nothing changes.
  runner->Add("AdjTitle", [&](TForm& form) {
    auto& editor = dynamic_cast<TAdjTitle&>(form);
    shownPages.push_back(editor.Model().Current());
    editor.SelectedList->SetSelected(0, true);
    editor.RemoveButton->Click();
    editor.CancelButton->Click();
  });
  // OK after removing the first column of the futures scheme.
  runner->Add("AdjTitle", [&](TForm& form) {
    auto& editor = dynamic_cast<TAdjTitle&>(form);
    shownPages.push_back(editor.Model().Current());
    for (int i = 0; i < editor.SelectedList->Items()->Count(); ++i) editor.SelectedList->SetSelected(i, i == 0);
    editor.RemoveButton->Click();
    editor.OkButton->Click();
  });
  const int firstId = TableDefs().Id[0][0];
  view->N10->Click();
  EXPECT_EQ(static_cast<int>(view->attr.columnCount), columns);
  EXPECT_EQ(TableDefs().Count[0], columns);
  view->N10->Click();
  EXPECT_EQ(shownPages, (std::vector<int>{0, 0})) << "the futures list edits scheme 1";
  EXPECT_EQ(TableDefs().Count[0], columns - 1);
  EXPECT_NE(TableDefs().Id[0][0], firstId);
  EXPECT_EQ(static_cast<int>(view->attr.columnCount), columns - 1) << "the list is laid out again";
  EXPECT_EQ(view->DrawGrid1->ColCount(), columns - 1);
  EXPECT_TRUE(runner->Failures().empty());
}

// A width or a fixed count is read whole when its field is left, by every way out of it, and at
// 确定: a text that is no number in range is refused by a box naming the field, the stored value
// stays, and the field keeps its text and the keys, on the row and the page it belongs to.
// Typed with the keys and clicked with the mouse in the editor opened from the list's menu.
TEST_F(ReportView, TheColumnEditorReadsAFieldWholeWhenItIsLeftAndRefusesWhatItCannotTake) {
  TReportView* view = MakeRecorded(Attr({futuresBlock->id}, futuresBlock->id, STKPTR(1, 0, 0)));
  Init(view);
  zuvo::platform::ScopedScriptedModalRunner runner;
  runner->OnFailure = [](const std::string& text) { ADD_FAILURE() << text; };
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  auto rowOf = [](TListBox* list, const std::string& title) {
    for (int i = 0; i < list->Items()->Count(); ++i)
      if (list->Items()->Get(i) == title) return i;
    return -1;
  };
  int nameColumn = -1;
  int nameWidth = 0;
  const std::string widthRefusal = "栏目宽度必须是1到20之间的整数。  ";
  runner->Add("AdjTitle", [&](TForm& form) {
    auto& editor = dynamic_cast<TAdjTitle&>(form);
    auto pump = [] { ProcessPendingMessages(); };
    auto click = [&](TWinControl* control, int x, int y) {
      SimulateMouse(control->Handle(), WM_LBUTTONDOWN, x, y, MK_LBUTTON);
      SimulateMouse(control->Handle(), WM_LBUTTONUP, x, y, 0);
      pump();
    };
    auto clickRow = [&](int row) {
      const TRect r = editor.SelectedList->ItemRect(row);
      click(editor.SelectedList, r.left + 4, (r.top + r.bottom) / 2);
    };
    auto clickButton = [&](TWinControl* button) { click(button, 4, 4); };
    auto typeInto = [&](TEdit* edit, const std::string& text) {
      edit->SetFocus();
      pump();
      testsupport::SelectAllAndType(edit->Handle(), text);
    };
    auto tab = [&] {
      SimulateKey(GetFocus(), VK_TAB, true, 0, "\t");
      SimulateKey(GetFocus(), VK_TAB, false, 0);
      pump();
    };
    const zuvo::views::WorkingScheme& scheme = editor.Model().Scheme(editor.Model().Current());
    nameColumn = rowOf(editor.SelectedList, "名称");
    const int openColumn = rowOf(editor.SelectedList, "开盘");
    ASSERT_GE(nameColumn, 0);
    ASSERT_GE(openColumn, 0);
    nameWidth = scheme.widths[nameColumn];
    ASSERT_NE(nameWidth, 12);
    clickRow(nameColumn);
    ASSERT_EQ(editor.WidthEdit->Text(), std::to_string(nameWidth));

    // Each way out of the field, each text no width: one box, nothing stored, the text kept with
    // the keys, 名称 still the row shown.
    struct Way {
      const char* name;
      std::function<void()> leave;
    };
    const Way ways[] = {
        {"a click on another row", [&] { clickRow(openColumn); }},
        {"Tab", tab},
        {"a click on another control", [&] { click(editor.AvailableList, 4, 4); }},
        {"a click on 上移", [&] { clickButton(editor.UpButton); }},
        {"a click on another tab",
         [&] {
           const TRect r = editor.PageControl1->TabRect(3);
           click(editor.PageControl1, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
         }},
        {"a click on 确定", [&] { clickButton(editor.OkButton); }},
        {"Enter", [&] {
           SimulateKey(GetFocus(), VK_RETURN, true, 0, "\r");
           SimulateKey(GetFocus(), VK_RETURN, false, 0);
           pump();
         }},
    };
    for (const Way& way : ways) {
      for (const char* text : {"1e3", "12x", "19.999999999999999", "0", "21"}) {
        SCOPED_TRACE(std::string(way.name) + ", \"" + text + "\"");
        typeInto(editor.WidthEdit, text);
        const std::size_t shown = boxes->Count();
        way.leave();
        ASSERT_EQ(boxes->Count(), shown + 1) << "one box";
        EXPECT_EQ(boxes->Shown().back().text, widthRefusal);
        EXPECT_EQ(scheme.widths[nameColumn], nameWidth) << "the stored width stays";
        EXPECT_EQ(editor.WidthEdit->Text(), text) << "the field keeps what was typed";
        EXPECT_EQ(GetFocus(), editor.WidthEdit->Handle()) << "the keys are back in the field";
        EXPECT_EQ(editor.SelectedList->ItemIndex(), nameColumn) << "the row typed for is shown";
        EXPECT_EQ(editor.Model().Current(), 0) << "the page stays";
        EXPECT_EQ(editor.ModalResult(), mrNone);
        EXPECT_EQ(scheme.ids[nameColumn], 1) << "no column moved";
      }
    }

    // A width read whole is stored as typed when the field is left; the next row shows its own.
    typeInto(editor.WidthEdit, "12");
    std::size_t shown = boxes->Count();
    clickRow(openColumn);
    EXPECT_EQ(boxes->Count(), shown);
    EXPECT_EQ(scheme.widths[nameColumn], 12);
    EXPECT_EQ(editor.WidthEdit->Text(), std::to_string(scheme.widths[openColumn]));

    // The fixed count: "4x" is not 4, on leaving for another page or at 确定.
    const int fixed = scheme.fixed;
    for (const char* text : {"4x", "9", "2.00000000000000001"}) {
      SCOPED_TRACE(text);
      typeInto(editor.FixedEdit, text);
      shown = boxes->Count();
      const TRect r = editor.PageControl1->TabRect(2);
      click(editor.PageControl1, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      ASSERT_EQ(boxes->Count(), shown + 1);
      EXPECT_EQ(boxes->Shown().back().text, "固定栏数必须是0到5之间的整数。  ");
      EXPECT_EQ(editor.Model().Current(), 0) << "the page stays";
      EXPECT_EQ(editor.FixedEdit->Text(), text);
      EXPECT_EQ(GetFocus(), editor.FixedEdit->Handle());
      EXPECT_EQ(editor.Model().Scheme(0).fixed, fixed);
    }
    typeInto(editor.FixedEdit, "4");
    shown = boxes->Count();
    clickButton(editor.OkButton);
    EXPECT_EQ(boxes->Count(), shown);
    EXPECT_EQ(editor.ModalResult(), mrOk);
  });
  view->N10->Click();
  ASSERT_GE(nameColumn, 0);
  EXPECT_EQ(TableDefs().ColWidth[0][nameColumn], 12) << "the width typed, and only it";
  EXPECT_EQ(TableDefs().FixedCol[0], 4);
}

TEST_F(ReportView, TheEditorsControlsWorkTheWorkingCopy) {
  LoadTableDefs(nullptr);
  auto* editor = new TAdjTitle(nullptr);
  editor->ShowScheme(2);
  EXPECT_EQ(editor->PageControl1->ActivePageIndex(), 2);
  const int count = editor->Model().Scheme(2).count;
  ASSERT_EQ(editor->SelectedList->Items()->Count(), count);
  // Every column the scheme lacks but 市盈率, which nothing fills.
  EXPECT_EQ(editor->AvailableList->Items()->Count(), kColumnIds - count - 1);
  for (int i = 0; i < editor->AvailableList->Items()->Count(); ++i)
    EXPECT_NE(editor->AvailableList->Items()->Get(i), "市盈率");
  EXPECT_TRUE(editor->SelectedList->Selected(0)) << "the first item of each list is selected";
  EXPECT_TRUE(editor->AvailableList->Selected(0));

  // 添加 <-: the selected available column goes to the end and is selected there.
  const std::string added = editor->AvailableList->Items()->Get(0);
  editor->AddButton->Click();
  ASSERT_EQ(editor->SelectedList->Items()->Count(), count + 1);
  EXPECT_EQ(editor->SelectedList->Items()->Get(count), added);
  EXPECT_TRUE(editor->SelectedList->Selected(count));
  EXPECT_EQ(editor->Model().Scheme(2).widths[count], 8);

  // 上移 with the new last column selected; the width field follows a click.
  editor->UpButton->Click();
  EXPECT_EQ(editor->SelectedList->Items()->Get(count - 1), added);
  EXPECT_TRUE(editor->SelectedList->Selected(count - 1));
  editor->SelectedListClick(editor->SelectedList);
  EXPECT_EQ(editor->WidthEdit->Text(), "8");
  // Typing into a field: the text, then its change or leaving event.
  auto type = [](TEdit* edit, const std::string& text, const std::function<void(TObject*)>& changed) {
    edit->SetText(text);
    changed(edit);
  };
  editor->WidthEdit->SetText("x");
  EXPECT_EQ(editor->Model().Scheme(2).widths[count - 1], 8) << "not a number: the width stays";
  {
    // 确定 refuses it, naming the field, and the dialog stays.
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    editor->OkButton->Click();
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, "栏目宽度必须是1到20之间的整数。  ");
    EXPECT_EQ(editor->ModalResult(), mrNone);
  }
  type(editor->WidthEdit, "15", [&](TObject* s) { editor->NumberFieldExit(s); });
  EXPECT_EQ(editor->Model().Scheme(2).widths[count - 1], 15);

  // The name field renames the page; viewing a page changes nothing.
  type(editor->NameEdit, "期货方案甲乙", [&](TObject* s) { editor->NameEditChange(s); });
  EXPECT_EQ(editor->Model().Scheme(2).name, "期货方案");
  EXPECT_EQ(editor->Pages[2]->Caption(), "期货方案");
  editor->ShowScheme(3);
  editor->ShowScheme(2);
  EXPECT_EQ(editor->Model().Scheme(2).widths[count - 1], 15);

  // Removing every column is refused.
  for (int i = 0; i < editor->SelectedList->Items()->Count(); ++i) editor->SelectedList->SetSelected(i, true);
  editor->RemoveButton->Click();
  EXPECT_EQ(editor->SelectedList->Items()->Count(), count + 1);
  TComponent::Free(editor);
}

// ---- Saving at the main window's close -------------------------------------------------------------

TEST_F(ReportView, TheMainWindowsCloseSavesTheSchemesThroughTheRegisteredSaver) {
  TReportView* view = MakeRecorded(Attr({futuresBlock->id}, futuresBlock->id, STKPTR(1, 0, 0)));
  Init(view);
  view->DrawGrid1ColumnMoved(view->DrawGrid1, 3, 0);
  ::SaveTableDefs();
  zuvo::platform::profile::ClearCache();
  char ids[300] = {};
  GetPrivateProfileStringA("TableDef1", "Id", "", ids, sizeof ids, UserFilePath("SETTING.INI").c_str());
  EXPECT_EQ(std::string(ids).substr(0, 2), std::to_string(TableDefs().Id[0][0]) + ",");
  EXPECT_EQ(TableDefs().Id[0][0], 3);

  // Without the views the close writes nothing.
  EXPECT_EQ(SetColumnSchemeSaver(nullptr), &zuvo::views::SaveTableDefs);
  std::filesystem::remove(install.user() / "SETTING.INI");
  ::SaveTableDefs();
  EXPECT_FALSE(std::filesystem::exists(install.user() / "SETTING.INI"));
}

}  // namespace
