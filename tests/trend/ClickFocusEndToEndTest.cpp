// The keyboard after a click, against the local quote server over loopback: the real main window
// on the sample markets with the default page the install ships (a quote list over a trend, a
// K-line and a news view), every view the real one (this program links them all). Clicks land
// where the windowing system puts them, on the deepest window under the point, and keys are typed
// into the main window's top-level window; both go through the real queue. The cell clicked
// takes the keys, whatever had them before, and no click or key sets the queue spinning (the
// queue's repost watch fails a test on a message that keeps posting itself).
#include "trend/TrendServerFixture.h"

#include "DefaultPage.h"
#include "chart/Techfm.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "formula/IndexManager.h"
#include "platform/forms/Form.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Profile.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"
#include "shell/Cell.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialog.h"
#include "shell/PageFile.h"
#include "shell/PageWindow.h"
#include "shell/SplitTree.h"
#include "shell/ViewFactory.h"
#include "trend/Dynform.h"
#include "views/F10form.h"
#include "views/Integsort.h"
#include "views/Msgeform.h"
#include "views/Reptform.h"
#include "views/Zqnote.h"
#include "widgets/Xpcombobox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;
using zuvo::platform::SimulateKey;
using zuvo::platform::SimulateMouse;
using zuvo::trend::TDynForm;

// Runs a modal form on what is queued already, one message at a time; a form still open when the
// queue has run dry is reported and cancelled, so a test never waits.
class QueuedMessagesRunner : public ModalRunner {
 public:
  void Run(TForm& form) override {
    ran.push_back(form.ClassName());
    int idle = 0;
    int taken = 0;
    for (;;) {
      if (form.ModalResult() != mrNone) {
        form.CloseModal();
        if (form.ModalResult() != mrNone) return;
      }
      MSG msg{};
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        idle = 0;
        // A loop that is never idle is a cycle: named and ended.
        if (++taken > kMessagesPerRun) {
          TWinControl* window = TWinControl::FromHandle(msg.hwnd);
          ADD_FAILURE() << "the modal form " << form.ClassName() << " never idles: message 0x" << std::hex
                        << msg.message << std::dec << " for " << (window != nullptr ? window->ClassName() : "a window")
                        << " keeps coming";
          form.SetModalResult(mrCancel);
          continue;
        }
        if (msg.message == WM_QUIT) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (++idle < 20) continue;
      form.SetModalResult(mrCancel);
    }
  }
  std::vector<std::string> ran;
  static constexpr int kMessagesPerRun = 5000;
};

class ClickFocusEndToEnd : public trendservertest::TrendServerTest {
 protected:
  void SetUp() override {
    TrendServerTest::SetUp();
    previous_.push_back({VIEW_KLINE, RegisterViewFactory(VIEW_KLINE, &zuvo::chart::MakeKLineView)});
    previous_.push_back({VIEW_REPORT, RegisterViewFactory(VIEW_REPORT, &zuvo::views::MakeReportView)});
    previous_.push_back({VIEW_NEWS, RegisterViewFactory(VIEW_NEWS, &zuvo::views::MakeNewsView)});
    previous_.push_back({VIEW_F10, RegisterViewFactory(VIEW_F10, &zuvo::views::MakeF10View)});
    previous_.push_back({VIEW_INTESORT, RegisterViewFactory(VIEW_INTESORT, &zuvo::views::MakeInteSortView)});
    previous_.push_back({VIEW_NOTE, RegisterViewFactory(VIEW_NOTE, &zuvo::views::MakeNotesView)});
    CreateIndexManager();
    std::filesystem::copy_file(ZUVO_SYSTEM_INDICATOR_FILE, install_.cfg() / "ZvIndexS.dat",
                               std::filesystem::copy_options::overwrite_existing);
    watch_ = std::make_unique<zuvo::platform::ScopedRepostWatch>(kRepostLimit, [](const MSG& message, int count) {
      ADD_FAILURE() << "message 0x" << std::hex << message.message << std::dec << " posted back to its window "
                    << count << " times in a row: a cycle";
    });
  }
  void TearDown() override {
    if (previousRunner_ != nullptr) zuvo::platform::SetModalRunner(previousRunner_);
    TrendServerTest::TearDown();
    watch_.reset();
    DestroyIndexManager();
    for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) RegisterViewFactory(it->first, it->second);
  }

  // The default page as the install ships it, opened as the program opens it, on the screen at
  // 1280 x 900 with every view initialised; false (a failure reported) when it did not come up.
  bool OpenDefaultPage() {
    // The quote list's block tabs: the first markets' blocks, as the shipped settings name theirs.
    std::string sysBlocks;
    for (int market = 0; market < MarketCount && market < 3; ++market) {
      if (FindBlockByName(Table(market)->record.name) == nullptr) continue;
      sysBlocks += (sysBlocks.empty() ? "" : " ") + std::string(Table(market)->record.name);
    }
    WritePrivateProfileStringA("PARAMETER", "SysBlocks", sysBlocks.c_str(), "..\\CFG\\SETTING.INI");
    PageModel model;
    std::string error;
    if (!zuvo::tools::BuildDefaultPage(model, error)) return Failed("the default page: " + error);
    const std::string bytes = BuildPageFile(model, model.name);
    if (!zuvo::platform::files::AtomicReplace("..\\cfg\\Default.ppg", bytes.data(), bytes.size()))
      return Failed("the default page was not written");
    frame_->ReplacePageWindow(PAGE_OPEN_DEFAULT);
    return ShowPage();
  }
  // The page on the screen, laid out and initialised; the modal runs take the queued keys.
  bool ShowPage() {
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return Failed("no page");
    frame_->Show();
    frame_->SetBounds(0, 0, 1280, 1000);
    page->SetBounds(0, 0, 1280, 900);
    page->LayoutPage();
    std::shared_ptr<ModalRunner> previous = zuvo::platform::SetModalRunner(queued_);
    if (previous != queued_) previousRunner_ = previous;
    if (!Pump([&] {
          for (int i = 0; i < page->cells.GetSize(); ++i) {
            if (!page->cells[i]->initialised) return false;
          }
          return true;
        }))
      return Failed("the page's views were not initialised in time");
    Settle();
    return true;
  }
  static bool Failed(const std::string& what) {
    ADD_FAILURE() << what;
    return false;
  }

  // The page's first cell of a kind; null when none.
  template <typename View>
  View* CellOf(ViewKind kind) {
    TMultiViewMain* page = frame_->PageWindow();
    for (int i = 0; i < page->cells.GetSize(); ++i) {
      if (page->cells[i]->attr.kind == kind) return dynamic_cast<View*>(page->cells[i]);
    }
    ADD_FAILURE() << "the page has no view of kind " << kind;
    return nullptr;
  }

  // The page's K-line chart once its bars are in; null (a failure reported) when the page has
  // none or its bars did not come in time.
  TTechFormView* KLineWithBars() {
    auto* kline = CellOf<TTechFormView>(VIEW_KLINE);
    if (kline == nullptr) return nullptr;
    if (Pump([&] { return kline->barCount > 0 && kline->loadPercent == 100; })) return kline;
    ADD_FAILURE() << "the K-line's bars did not come in time";
    return nullptr;
  }

  // Handles what is queued until the queue rests; a queue that does not rest is a failure.
  void Settle() {
    for (int round = 0; round < kSettleRounds; ++round) {
      main_.Pump();
      if (zuvo::platform::QueuedMessageCount() == 0) return;
    }
    ADD_FAILURE() << "the queue did not rest: " << zuvo::platform::QueuedMessageCount() << " messages wait";
  }

  // A click at a point of a control (the left button, or the right), delivered as the windowing
  // system does: to the deepest window under the point.
  void ClickAt(TWinControl* control, int x, int y, bool right = false) {
    POINT screen{x, y};
    ClientToScreen(control->Handle(), &screen);
    HWND target = WindowFromPoint(screen);
    ASSERT_NE(target, nullptr) << "a window under the point";
    POINT client = screen;
    ScreenToClient(target, &client);
    // The pointer comes to the point first, as a hand moves it.
    SimulateMouse(target, WM_MOUSEMOVE, client.x, client.y, 0);
    SimulateMouse(target, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, client.x, client.y, right ? MK_RBUTTON : MK_LBUTTON);
    SimulateMouse(target, right ? WM_RBUTTONUP : WM_LBUTTONUP, client.x, client.y, 0);
    Settle();
  }
  void ClickInto(TWinControl* control) { ClickAt(control, control->ClientWidth() / 2, control->ClientHeight() / 2); }

  // A press and release typed into the main window, as the windowing system delivers them to the
  // top-level window that has its keyboard; `text` is the character the key makes.
  void Press(int key, const char* text = nullptr) {
    SimulateKey(frame_->Handle(), key, true, 0, text);
    SimulateKey(frame_->Handle(), key, false, 0);
    Settle();
  }
  void Type(const char* letters) {
    for (const char* c = letters; *c != 0; ++c) {
      const char text[2] = {*c, 0};
      const int key = *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
      Press(key, text);
    }
  }

  static constexpr int kRepostLimit = 50;
  static constexpr int kSettleRounds = 200;
  std::shared_ptr<QueuedMessagesRunner> queued_ = std::make_shared<QueuedMessagesRunner>();

 private:
  std::vector<std::pair<ViewKind, ViewMaker>> previous_;
  std::shared_ptr<ModalRunner> previousRunner_;
  std::unique_ptr<zuvo::platform::ScopedRepostWatch> watch_;
};

// The news item clicked, the search box clicked and typed into, then the K-line: it zooms on Up,
// and the queue rests throughout.
TEST_F(ClickFocusEndToEnd, TheKLineTakesTheKeysAfterTheNewsSearchBox) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(OpenDefaultPage());
  auto* news = CellOf<TMsgFormView>(VIEW_NEWS);
  auto* kline = KLineWithBars();
  ASSERT_NE(news, nullptr);
  ASSERT_NE(kline, nullptr);
  for (const bool newsItemFirst : {true, false}) {
    SCOPED_TRACE(newsItemFirst ? "after a news item" : "the search box alone");
    ClickInto(kline);
    if (newsItemFirst) {
      ASSERT_GT(news->NewsList->Items()->Count(), 0) << "the news list shows items";
      ClickAt(news->NewsList, 30, 8);
    }
    ClickInto(news->ComboBox1);
    Type("cu");
    EXPECT_EQ(news->ComboBox1->Text(), "cu") << "the search box took the letters";
    ClickInto(kline);
    EXPECT_EQ(frame_->PageWindow()->activeCell, kline);
    const int zoom = kline->zoomLevel;
    Press(VK_UP);
    EXPECT_EQ(kline->zoomLevel, zoom + 1) << "Up zooms the K-line";
    queued_->ran.clear();
    Press('6', "6");
    EXPECT_EQ(queued_->ran, std::vector<std::string>{"TSmartKB"}) << "a digit opens the keyboard wizard";
    news->ComboBox1->SetText("");
  }
}

// The cross-hair put on by Left in the K-line and in the trend, then a news row clicked: the
// data window goes with the cross-hair's lines and does not come back while the chart is not
// the active cell, whatever the pushes repaint.
TEST_F(ClickFocusEndToEnd, TheDataWindowGoesWithTheCrosshairWhenAnotherCellIsClicked) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(OpenDefaultPage());
  auto* news = CellOf<TMsgFormView>(VIEW_NEWS);
  auto* kline = KLineWithBars();
  auto* trend = CellOf<TDynForm>(VIEW_TREND);
  ASSERT_TRUE(news != nullptr && kline != nullptr && trend != nullptr);
  ASSERT_GT(news->NewsList->Items()->Count(), 0) << "the news list shows items";

  struct Case {
    const char* name;
    TMultiViewChild* chart;
    TPanel* dataWindow;
    std::function<bool()> crosshairOn;
  };
  const Case cases[] = {
      {"K-line", kline, kline->Panel2, [&] { return kline->crossShown; }},
      {"trend", trend, trend->WatchPage, [&] { return trend->crosshairOn; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.dataWindow, nullptr);
    ClickInto(c.chart);
    ASSERT_EQ(frame_->PageWindow()->activeCell, c.chart);
    Press(VK_LEFT);
    ASSERT_TRUE(c.dataWindow->Visible()) << "Left shows the cross-hair and its data window";
    ClickAt(news->NewsList, 30, 8);
    ASSERT_EQ(frame_->PageWindow()->activeCell, news);
    EXPECT_FALSE(c.dataWindow->Visible()) << "the data window went with the cross-hair's lines";
    // The chart repaints as a push makes it, while the news list keeps the keys.
    c.chart->Invalidate();
    PostMessageA(c.chart->Handle(), WM_PAINT, 0, 0);
    Settle();
    EXPECT_FALSE(c.dataWindow->Visible()) << "no data window after a repaint";
    // Back in the chart, Left brings the cross-hair and its window again.
    ClickInto(c.chart);
    if (!c.crosshairOn()) Press(VK_LEFT);
    EXPECT_TRUE(c.dataWindow->Visible());
    Press(VK_ESCAPE);
    EXPECT_FALSE(c.dataWindow->Visible()) << "Esc takes the cross-hair off";
    Settle();
  }
}

// A row of the page's quote list clicked while another cell is active: the row is the list's
// current one, Down moves it, Right and Left preview the block tabs and come back, and Enter
// opens the chart of the row.
TEST_F(ClickFocusEndToEnd, AClickedQuoteListRowMovesWithTheArrowsAndOpensItsChart) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(OpenDefaultPage());
  auto* list = CellOf<TReportView>(VIEW_REPORT);
  auto* kline = CellOf<TTechFormView>(VIEW_KLINE);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(kline, nullptr);
  ASSERT_GT(list->Model().RowCount(), 5);
  ASSERT_GT(list->Tabs->Tabs()->Count(), 1) << "the list has block tabs to preview";
  ClickInto(kline);
  ASSERT_EQ(frame_->PageWindow()->activeCell, kline);
  const int clicked = list->DrawGrid1->FixedRows() + 2;
  const TRect cell = list->DrawGrid1->CellRect(1, clicked);
  ClickAt(list->DrawGrid1, cell.left + 4, (cell.top + cell.bottom) / 2);
  EXPECT_EQ(frame_->PageWindow()->activeCell, list) << "the click made the list's cell the active one";
  ASSERT_EQ(list->Model().grid.row, clicked) << "the clicked row is the current one";
  Press(VK_DOWN);
  ASSERT_EQ(list->Model().grid.row, clicked + 1) << "Down moves the row";
  const int shown = list->Model().ShownTab();
  Press(VK_RIGHT);
  EXPECT_EQ(list->Tabs->TabIndex(), shown + 1) << "Right previews the next block tab";
  Press(VK_LEFT);
  EXPECT_EQ(list->Tabs->TabIndex(), shown) << "Left comes back to the shown one";
  const STKPTR wanted = list->Model().RowInstrument(clicked + 1 - list->Model().grid.fixedRows);
  Press(VK_RETURN, "\r");
  ASSERT_TRUE(Pump([&] {
    TMultiViewChild* active = frame_->PageWindow()->activeCell;
    return active != nullptr && active->attr.kind != VIEW_REPORT && active->attr.instrument == wanted;
  })) << "Enter shows the row's instrument in a chart";
}

// ---- Every control of every cell ----------------------------------------------------------------

// The middle of the part of a control that its parents leave on the screen (in the control's
// client coordinates); false when nothing of it shows.
bool ShownMiddle(TWinControl* control, POINT& middle) {
  RECT shown{};
  GetClientRect(control->Handle(), &shown);
  MapWindowPoints(control->Handle(), nullptr, reinterpret_cast<POINT*>(&shown), 2);
  for (HWND window = control->Handle(); (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;) {
    const HWND parent = GetParent(window);
    if (parent == nullptr) break;
    RECT area{};
    GetClientRect(parent, &area);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
    if (!IntersectRect(&shown, &shown, &area)) return false;
    window = parent;
  }
  middle = POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  ScreenToClient(control->Handle(), &middle);
  return true;
}

// The windowed controls of a cell that are on the screen and take input, the cell first, each
// before its own controls.
void ShownControls(TWinControl* parent, std::vector<TWinControl*>& out) {
  if (!parent->HandleAllocated() || !IsWindowVisible(parent->Handle()) || !IsWindowEnabled(parent->Handle())) return;
  out.push_back(parent);
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(parent->Controls(i))) ShownControls(child, out);
  }
}

std::string Describe(TWinControl* control) {
  std::string name = control->ClassName();
  if (!control->Name().empty()) name += " " + control->Name();
  return name;
}

class EveryControl : public ClickFocusEndToEnd {
 protected:
  // A page of one cell of each view kind: the quote list on top, the others side by side below,
  // alike or (`narrow`) each a fifth of the one before, down to slivers a few pixels wide.
  bool OpenPageOfEveryKind(bool narrow) {
    VIEW_ATTR_12 attr{};
    DefaultViewAttr(VIEW_REPORT, &attr);
    TMultiViewChild* list = NewPageWithView(attr);
    if (list == nullptr) return Failed("no quote list");
    TMultiViewMain* page = frame_->PageWindow();
    const ViewKind below[] = {VIEW_KLINE, VIEW_TREND, VIEW_NEWS, VIEW_F10, VIEW_INTESORT, VIEW_NOTE};
    DefaultViewAttr(below[0], &attr);
    attr.instrument = Instrument(0, "600100");
    TMultiViewChild* last = page->SplitCell(list->node, &attr, 0.4f, SPLIT_HORZ);
    if (last == nullptr) return Failed("no K-line");
    for (std::size_t i = 1; i < std::size(below); ++i) {
      DefaultViewAttr(below[i], &attr);
      attr.instrument = Instrument(0, "600200");
      // The new cell takes its share of the last one.
      const float left = static_cast<float>(std::size(below) - i);
      const float share = narrow ? 0.2f : left / (left + 1.0f);
      TMultiViewChild* next = page->SplitCell(last->node, &attr, share, NODE_RIGHT);
      if (next == nullptr) return Failed("a cell was not made");
      last = next;
    }
    return ShowPage();
  }

  // Clicks into every control of every cell in turn, types into it, then clicks another cell
  // and types: the keys reach that cell. The queue rests after each step and no message keeps
  // posting itself (the fixture's watch).
  void SweepEveryControl() {
    TMultiViewMain* page = frame_->PageWindow();
    std::vector<PageNode*> nodes;
    for (int i = 0; i < page->cells.GetSize(); ++i) nodes.push_back(page->cells[i]->node);
    for (PageNode* node : nodes) {
      std::vector<TWinControl*> controls;
      ShownControls(node->cell, controls);
      const ViewKind kind = node->cell->attr.kind;
      for (std::size_t i = 0; i < controls.size(); ++i) {
        // A click may have changed the cell's view: its controls are looked up again.
        std::vector<TWinControl*> now;
        ShownControls(node->cell, now);
        if (node->cell->attr.kind != kind || i >= now.size()) break;
        TWinControl* control = now[i];
        SCOPED_TRACE("view kind " + std::to_string(kind) + ", control " + Describe(control));
        POINT middle{};
        if (!ShownMiddle(control, middle)) continue;
        ClickAt(control, middle.x, middle.y);
        if (node->cell->attr.kind != kind) continue;
        EXPECT_EQ(frame_->PageWindow()->activeCell, node->cell) << "the click made the control's cell the active one";
        const HWND focus = GetFocus();
        EXPECT_TRUE(focus == node->cell->Handle() || IsChild(node->cell->Handle(), focus))
            << "the clicked cell's view has the keys";
        Type("a");
        ProbeAnotherCell(node);
        if (HasFatalFailure()) return;
      }
    }
  }

  // Another cell clicked and typed into: a K-line zooms on Up and back on Down; when the control
  // was the K-line's own, the quote list's row clicked moves on Down.
  void ProbeAnotherCell(PageNode* from) {
    auto* kline = CellOf<TTechFormView>(VIEW_KLINE);
    ASSERT_NE(kline, nullptr);
    if (kline->node != from) {
      ClickAt(kline, kline->ClientWidth() / 3, kline->ClientHeight() / 2);
      ASSERT_EQ(frame_->PageWindow()->activeCell, kline);
      const int zoom = kline->zoomLevel;
      Press(VK_UP);
      EXPECT_EQ(kline->zoomLevel, zoom + 1) << "the K-line clicked after the control takes Up";

      Press(VK_DOWN);
      return;
    }
    auto* list = CellOf<TReportView>(VIEW_REPORT);
    ASSERT_NE(list, nullptr);
    const int clicked = list->DrawGrid1->FixedRows() + 1;
    const TRect cell = list->DrawGrid1->CellRect(1, clicked);
    ClickAt(list->DrawGrid1, cell.left + 4, (cell.top + cell.bottom) / 2);
    ASSERT_EQ(frame_->PageWindow()->activeCell, list);
    Press(VK_DOWN);
    EXPECT_EQ(list->Model().grid.row, clicked + 1) << "the quote list clicked after the control takes Down";
  }
};

TEST_F(EveryControl, OnTheDefaultPageTheKeysFollowTheClick) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(OpenDefaultPage());
  ASSERT_NE(KLineWithBars(), nullptr);
  SweepEveryControl();
}

TEST_F(EveryControl, OnAPageOfEveryViewKindTheKeysFollowTheClick) {
  StartFrame();
  ASSERT_FALSE(HasFatalFailure());
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "cells dragged narrow" : "cells alike");
    ASSERT_TRUE(OpenPageOfEveryKind(narrow));
    ASSERT_NE(KLineWithBars(), nullptr);
    SweepEveryControl();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
