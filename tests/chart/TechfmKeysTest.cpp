// The K-line chart's keyboard: the key table in chart and bar-table mode, scrolling and zoom,
// the keyboard cross-hair, Enter, the Esc and Delete cascades, the page keys stepping the
// instrument (with and without their release), the sub-pane indicator steps and the double
// click. Charts are real, on weekday bars of 600000 (1000 bars, closes 10.00 rising by 0.10) and
// 600001 (30 bars), 585 pixels wide with the price band at the left (66: one more than the data
// window needs for an eight-digit date, which the band holds): 519 pixels of plot, so
// at zoom 16 (6 pixels a column) 86 whole columns fit and a following chart shows 80.
#include "chart/KLineFixture.h"
#include "chart/KLineServerFixture.h"
#include "chart/TextLog.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "data/DataAgent.h"
#include "data/Messages.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexModel.h"
#include "platform/windows/Cursor.h"
#include "platform/windows/DrivenClock.h"
#include "platform/windows/Input.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/InfoLinkSurface.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/TestPage.h"
#include "shell/ViewFactory.h"
#include "support/HeldKey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using klinetest::KLineFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;
using zuvo::platform::ScopedScriptedMessageBoxes;
namespace chart = zuvo::chart;

constexpr int kKeysBars = 1000;
constexpr int kKeysWidth = 519 + klinetest::kLeftBand;
constexpr int kKeysNarrow = 180 + klinetest::kLeftBand;
constexpr int kKeysHeight = 500;

using charttest::ResubscribeCountingHost;

// A chart that records the information-mark searches of its double clicks and answers them.
class MarkChart : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  int InfoMinePosition(std::uint32_t startDay, std::uint32_t endDay) const override {
    searches.emplace_back(startDay, endDay);
    return answer;
  }
  mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> searches;
  int answer = -1;
};

class KeysTest : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    SetShellHost(&counting);
    auto* bar = Definition("BAR");
    bar->flags = 2;
    IndexManager()->groups->AddIndex(bar);
    WriteBars("day", "600000.day", klinetest::DailyBars(kKeysBars));
    WriteBars("day", "600001.day", klinetest::DailyBars(30, 2024, 3, 1, 900));
  }
  void TearDown() override {
    SetShellHost(&host);
    KLineFixture::TearDown();
  }

  TTechFormView* Chart(std::vector<const char*> panes = {"K", "VOL"}, STKPTR instrument = Sh(0), int width = kKeysWidth) {
    TTechFormView* view = MakeKLine(instrument, PageRecord(panes), 8, 0, width, kKeysHeight, 0);
    EXPECT_EQ(view->PlotWidth(), width - klinetest::kLeftBand);
    return view;
  }

  static WORD Press(TTechFormView* view, WORD key, TShiftState shift = {}) {
    view->FormKeyDown(nullptr, key, shift);
    return key;
  }
  static WORD Release(TTechFormView* view, WORD key) {
    view->FormKeyUp(nullptr, key, TShiftState{});
    return key;
  }

  // A placed segment in `pane` from (120, top + 30) to (400, bottom - 20).
  static TLine* AddLine(TTechFormView* view, int pane) { return klinetest::PlaceSegment(view, pane, 30, 20); }

  std::string SettingsPath() const { return std::string(UserDir) + "SETTING.INI"; }

  ResubscribeCountingHost counting;
};

// ---- The key table ----------------------------------------------------------------------------

TEST_F(KeysTest, ChartModeConsumesEveryKeyAndBarTableModeOnlyEsc) {
  TTechFormView* view = Chart();
  for (WORD key : {WORD{'A'}, WORD{VK_F1}, WORD{VK_TAB}, WORD{0x2D}, WORD{VK_UP}, WORD{VK_LEFT}, WORD{VK_HOME}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Press(view, key), 0) << "the form's other handlers see 0";
  }
  EXPECT_EQ(Release(view, WORD{'A'}), 0);

  view->attr.modeFlags |= 2;
  const int zoom = view->zoomLevel;
  EXPECT_EQ(Press(view, VK_UP), VK_UP) << "the bar table keeps its keys";
  EXPECT_EQ(Press(view, VK_LEFT), VK_LEFT);
  EXPECT_EQ(view->zoomLevel, zoom);
  const int paints = view->paintCount;
  Press(view, VK_ESCAPE);
  EXPECT_EQ(view->attr.modeFlags & 2u, 0u) << "Esc goes back to the chart";
  EXPECT_GT(view->paintCount, paints);
}

// ---- Scrolling --------------------------------------------------------------------------------

TEST_F(KeysTest, ShiftOrCtrlArrowsScrollByTheColumnsThatFit) {
  struct Case {
    const char* what;
    int zoom;
    int width;
    int first;
    WORD key;
    TShiftState shift;
    int expected;
  };
  const TShiftState ctrl{ssCtrl};
  const TShiftState shift{ssShift};
  const TShiftState both{ssShift, ssCtrl};
  // n = 86 at zoom 16 over 519 pixels (following shows from 1000 - 80 = 920); n = 6 at zoom 28
  // over 180 pixels (from 995).
  const Case cases[] = {
      {"Ctrl+Left, n 86", 16, kKeysWidth, 500, VK_LEFT, ctrl, 500 - 81},
      {"Shift+Left, n 86", 16, kKeysWidth, 500, VK_LEFT, shift, 500 - 43},
      {"Ctrl wins over Shift", 16, kKeysWidth, 500, VK_LEFT, both, 500 - 81},
      {"Ctrl+Left from the newest bar", 16, kKeysWidth, -1, VK_LEFT, ctrl, 920 - 81},
      {"Shift+Left from the newest bar", 16, kKeysWidth, -1, VK_LEFT, shift, 920 - 43},
      {"Ctrl+Right", 16, kKeysWidth, 500, VK_RIGHT, ctrl, 500 + 81},
      {"Shift+Right reaching the follow position follows", 16, kKeysWidth, 900, VK_RIGHT, shift, -1},
      {"Ctrl+Left, n 6", 28, kKeysNarrow, 500, VK_LEFT, ctrl, 499},
      {"Shift+Left, n 6", 28, kKeysNarrow, 500, VK_LEFT, shift, 497},
      {"Ctrl+Right from the newest bar, n 6", 28, kKeysNarrow, -1, VK_RIGHT, ctrl, -1},
  };
  TTechFormView* wide = Chart();
  TTechFormView* narrow = Chart({"K", "VOL"}, Sh(0), kKeysNarrow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTechFormView* view = c.width == kKeysWidth ? wide : narrow;
    view->zoomLevel = c.zoom;
    view->firstVisible = c.first;
    EXPECT_EQ(Press(view, c.key, c.shift), 0);
    EXPECT_EQ(view->firstVisible, c.expected);
  }
}

TEST_F(KeysTest, ShiftLeftPastTheStartAsksForHistoryAndShowsColumnZero) {
  TTechFormView* view = Chart();
  view->firstVisible = 100;
  const int asked = client.CountCalls("RequestHistoryBars");
  const int recalculated = view->recalcCount;
  Press(view, VK_LEFT, TShiftState{ssShift});
  EXPECT_EQ(view->firstVisible, 57);
  EXPECT_EQ(client.CountCalls("RequestHistoryBars"), asked) << "the step fits: no history asked";

  view->firstVisible = 10;
  Press(view, VK_LEFT, TShiftState{ssShift});
  EXPECT_EQ(view->firstVisible, 0);
  EXPECT_EQ(client.CountCalls("RequestHistoryBars"), asked + 1);
  EXPECT_GT(view->recalcCount, recalculated);
}

// ---- Zoom -------------------------------------------------------------------------------------

TEST_F(KeysTest, UpAndDownZoomWithinTheTableAndDownAsksForHistoryWhenTheBarsFitWithRoom) {
  TTechFormView* view = Chart();
  struct Case {
    const char* what;
    int zoom;
    WORD key;
    int expected;
    bool painted;
  };
  const Case cases[] = {
      {"Up at 28", 28, VK_UP, 28, false},
      {"Down at 0", 0, VK_DOWN, 0, false},
      {"Up at 16", 16, VK_UP, 17, true},
      {"Down at 16", 16, VK_DOWN, 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->zoomLevel = c.zoom;
    const int paints = view->paintCount;
    const int presents = view->presentCount;
    Press(view, c.key);
    EXPECT_EQ(view->zoomLevel, c.expected);
    EXPECT_EQ(view->paintCount > paints, c.painted);
    EXPECT_EQ(view->presentCount > presents, c.painted);
  }

  // 30 bars: at zoom 15 (4 pixels) 120 columns would show, more than there are.
  TTechFormView* small = Chart({"K", "VOL"}, Sh(1));
  ASSERT_EQ(small->barCount, 30u);
  small->zoomLevel = 16;
  small->firstVisible = 5;
  const int asked = client.CountCalls("RequestHistoryBars");
  Press(small, VK_DOWN);
  EXPECT_EQ(small->zoomLevel, 15);
  EXPECT_EQ(client.CountCalls("RequestHistoryBars"), asked + 1);
  EXPECT_EQ(small->firstVisible, -1);

  // Nothing to zoom without bars.
  TTechFormView* empty = Chart({"K", "VOL"}, Sh(3));
  ASSERT_TRUE(empty->timeAxis.empty());
  Press(empty, VK_UP);
  Press(empty, VK_DOWN);
  EXPECT_EQ(empty->zoomLevel, 16);
}

// ---- The keyboard cross-hair ------------------------------------------------------------------

TEST_F(KeysTest, HomeAndEndDoNothingWhileTheCrosshairIsOff) {
  TTechFormView* view = Chart();
  view->firstVisible = 300;
  for (TShiftState shift : {TShiftState{}, TShiftState{ssShift}, TShiftState{ssCtrl}}) {
    for (WORD key : {WORD{VK_HOME}, WORD{VK_END}}) {
      const int paints = view->paintCount;
      Press(view, key, shift);
      EXPECT_FALSE(view->crossShown);
      EXPECT_EQ(view->firstVisible, 300);
      EXPECT_EQ(view->crossColumn, -1);
      EXPECT_EQ(view->paintCount, paints);
    }
  }
}

TEST_F(KeysTest, ArrowsSwitchTheCrosshairOnAndWalkItColumnByColumn) {
  TTechFormView* view = Chart();
  view->hoverPoint = POINT{-1, -1};
  // From off: on, at the newest column (the last of those visible).
  Press(view, VK_RIGHT);
  ASSERT_TRUE(view->crossShown);
  EXPECT_TRUE(view->Panel2->Visible()) << "the data window shows with the cross-hair";
  EXPECT_EQ(view->crossColumn, kKeysBars - 1);
  EXPECT_EQ(view->crosshair.x, view->ColumnCentre(kKeysBars - 1));
  // The row of the bar's close: 10.00 + 0.10 x 999 on the pane's range.
  const RECT& pane = view->paneRects[0];
  const double close = (1000 + 10.0 * (kKeysBars - 1)) / 100.0;
  const double rows = pane.bottom - 3 - pane.top - 17;
  const int row = pane.bottom - 3 - static_cast<int>((close - view->paneMin[0]) * rows / (view->paneMax[0] - view->paneMin[0]));
  EXPECT_EQ(view->crosshair.y, row);

  // On the newest bar while following: Right does nothing.
  const int paints = view->paintCount;
  Press(view, VK_RIGHT);
  EXPECT_EQ(view->crossColumn, kKeysBars - 1);
  EXPECT_EQ(view->paintCount, paints);

  Press(view, VK_LEFT);
  EXPECT_EQ(view->crossColumn, kKeysBars - 2);
  EXPECT_EQ(view->crosshair.x, view->ColumnCentre(kKeysBars - 2));
  EXPECT_EQ(view->firstVisible, -1) << "inside the visible columns nothing scrolls";

  // At the first visible column Left scrolls by one.
  view->firstVisible = 500;
  Press(view, VK_HOME);
  EXPECT_EQ(view->crossColumn, 500);
  Press(view, VK_LEFT);
  EXPECT_EQ(view->firstVisible, 499);
  EXPECT_EQ(view->crossColumn, 499);
  Press(view, VK_END);
  EXPECT_EQ(view->crossColumn, 499 + 86 - 1);

  // Scrolled back with the cross-hair on the newest bar: Right follows the newest bar again.
  view->crossColumn = kKeysBars - 1;
  Press(view, VK_RIGHT);
  EXPECT_EQ(view->firstVisible, -1);
  EXPECT_EQ(view->crossColumn, kKeysBars - 1);
  // The pointer was moved to the cross-hair.
  POINT screen{};
  GetCursorPos(&screen);
  ScreenToClient(view->Handle(), &screen);
  EXPECT_EQ(screen.x, view->crosshair.x);
  EXPECT_EQ(screen.y, view->crosshair.y);

  // Column 0: Left does nothing.
  view->firstVisible = 0;
  Press(view, VK_HOME);
  EXPECT_EQ(view->crossColumn, 0);
  Press(view, VK_LEFT);
  EXPECT_EQ(view->crossColumn, 0);
  EXPECT_EQ(view->firstVisible, 0);
}

TEST_F(KeysTest, APriceDivisorOfZeroCountsAsOne) {
  GetInstrumentRecord(Sh(1))->priceDivisor = 0;
  TTechFormView* view = Chart({"K", "VOL"}, Sh(1));
  ASSERT_EQ(view->barCount, 30u);
  view->paneMin[0] = 1000;
  view->paneMax[0] = 1400;
  Press(view, VK_RIGHT);
  ASSERT_EQ(view->crossColumn, 29);
  const RECT& pane = view->paneRects[0];
  const double rows = pane.bottom - 3 - pane.top - 17;
  EXPECT_EQ(view->crosshair.y, pane.bottom - 3 - static_cast<int>((900 + 290 - 1000) * rows / 400.0));
}

// ---- Enter ------------------------------------------------------------------------------------

TEST_F(KeysTest, EnterOpensTheDayTrendTheQuoteListOrSwitchesTheCrosshair) {
  struct Case {
    const char* what;
    int period;
    bool crosshair;
    std::uint32_t property;
    UINT posted;   // 0: none, the cross-hair switches
  };
  const Case cases[] = {
      {"daily chart, cross-hair on a bar", 8, true, 0, MsgCellShowTrend},
      {"weekly chart, cross-hair on a bar", 9, true, 0x200, MsgCellShowTrend},
      {"5-minute chart, cross-hair on", 4, true, 0, MsgCellShowReport},
      {"cross-hair off", 8, false, 0, MsgCellShowReport},
      {"cross-hair off, Enter stays in the chart", 8, false, 0x200, 0},
  };
  TTechFormView* view = Chart();
  const int column = 950;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->attr.cycle = static_cast<std::uint8_t>(c.period);
    view->attr.propertyFlags = c.property;
    view->crossShown = c.crosshair;
    view->Panel2->SetVisible(c.crosshair);
    POINT at{view->ColumnCentre(column), 200};
    ClientToScreen(view->Handle(), &at);
    SetCursorPos(at.x, at.y);
    Press(view, VK_RETURN);
    MSG msg{};
    if (c.posted == 0) {
      EXPECT_FALSE(TakePosted(page->Handle(), MsgCellShowTrend));
      EXPECT_FALSE(TakePosted(page->Handle(), MsgCellShowReport));
      EXPECT_TRUE(view->crossShown) << "a double click at the pointer switched it on";
      EXPECT_EQ(view->crossColumn, column);
    } else {
      ASSERT_TRUE(TakePosted(page->Handle(), c.posted, &msg));
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
      if (c.posted == MsgCellShowTrend) {
        EXPECT_EQ(msg.wParam, view->timeAxis[column]);
      }
    }
    zuvo::platform::ProcessPendingMessages();
  }
}

// ---- Esc --------------------------------------------------------------------------------------

TEST_F(KeysTest, EscHidesTheDataWindowThenDropsTheOverlaysThenGoesBack) {
  TTechFormView* view = Chart();
  view->AddOverlay(Sh(1), false, true);
  ASSERT_EQ(view->OverlayListLength(), 1);
  view->firstVisible = 600;
  const PackedTime left = view->timeAxis[600];
  view->ChartDoubleClick(view->ColumnCentre(650), 200);
  ASSERT_TRUE(view->crossShown);
  ASSERT_TRUE(view->Panel2->Visible());

  Press(view, VK_ESCAPE);
  EXPECT_FALSE(view->crossShown);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_EQ(view->crossColumn, -1);
  EXPECT_EQ(view->OverlayListLength(), 1) << "only the data window went";

  const int resubscribes = counting.resubscribes;
  Press(view, VK_ESCAPE);
  EXPECT_EQ(view->overlayList, nullptr);
  EXPECT_EQ(counting.resubscribes, resubscribes + 1);
  ASSERT_NE(view->firstVisible, -1);
  EXPECT_EQ(view->timeAxis[static_cast<std::size_t>(view->firstVisible)], left) << "the left edge stays on its day";
  EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack));

  Press(view, VK_ESCAPE);
  MSG msg{};
  ASSERT_TRUE(TakePosted(page->Handle(), MsgCellBack, &msg));
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(view)));
}

TEST_F(KeysTest, EscEndsArbitrageAndGivesThePaneItsIndicatorBack) {
  TTechFormView* view = Chart();
  view->StartArbitrage(Sh(1), 3, chart::kArbitrageDifference, true);
  ASSERT_TRUE(view->InArbitrage());
  Press(view, VK_ESCAPE);
  EXPECT_EQ(view->overlayList, nullptr);
  ASSERT_NE(view->panes[0], nullptr);
  EXPECT_STREQ(view->panes[0]->name, "K");
}

// A chart reopened from a page saved with an overlay: while the overlay hid them the moving
// averages over the main pane were never calculated. Dropping the last overlay, by Esc or by
// Delete on the selected overlay, calculates them before the chart paints: the title it paints
// reads MA5 of the newest closes (109.50 to 109.90), not 0.
TEST_F(KeysTest, DroppingTheLastOverlayCalculatesTheMainPaneBeforeItPaints) {
  ReplaceIndicators({klinetest::Define("K", 2, "C,KSTICK;"), klinetest::Define("VOL", 0, "VOL,VOLSTICK;"),
                     klinetest::Define("MA", 1, "MA_M1_:MA(CLOSE,M1),PRECIS2;", {{"M1", 5}})});
  for (WORD key : {WORD{VK_ESCAPE}, WORD{VK_DELETE}}) {
    SCOPED_TRACE(key);
    MVCDATA_12* data = PageRecord({"K", "VOL"});
    data->overlays[0] = Sh(1);
    TTechFormView* view = MakeKLine(Sh(0), data, 8, 0, kKeysWidth, kKeysHeight, 0);
    ASSERT_EQ(view->OverlayListLength(), 1);
    CZvIndex* ma = view->panes[0]->next;
    ASSERT_NE(ma, nullptr);
    ASSERT_STREQ(ma->name, "MA");
    ASSERT_EQ(ma->calculatedBarCount, 0u) << "hidden behind the overlay, never calculated";
    if (key == VK_DELETE) view->OverlayRecord(0)->indicator->selected = 1;

    charttest::TextLog log;
    Press(view, key);
    ASSERT_EQ(view->overlayList, nullptr);
    EXPECT_EQ(ma->calculatedBarCount, view->barCount);
    EXPECT_NE(log.Find("MA5:109.70 "), nullptr) << "the paint after the key shows the average";
    EXPECT_EQ(log.Find("MA5:0.00 "), nullptr);
    Free(view);
  }
}

// ---- Delete -----------------------------------------------------------------------------------

TEST_F(KeysTest, DeleteWithNothingSelectedChangesNothing) {
  ScopedScriptedMessageBoxes boxes;
  TTechFormView* view = Chart({"K", "VOL", "MACD"});
  ASSERT_NE(view->panes[0]->next, nullptr) << "MA over K";
  const int paints = view->paintCount;
  Press(view, VK_DELETE);
  EXPECT_EQ(view->paneCount, 3);
  EXPECT_NE(view->panes[0]->next, nullptr);
  EXPECT_EQ(view->paintCount, paints);
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(KeysTest, DeleteRemovesTheSelectedOverlayAndColoursTheRestFromTheFirst) {
  ColorTable[4] = RGB(1, 2, 3);
  ColorTable[5] = RGB(4, 5, 6);
  ColorTable[6] = RGB(7, 8, 9);
  TTechFormView* view = Chart();
  for (int i : {1, 2, 3}) view->AddOverlay(Sh(i), false, false);
  ASSERT_EQ(view->OverlayListLength(), 3);
  // Indicators with one drawn line each, so their colour shows.
  for (int i = 0; i < 3; ++i) {
    chart::COverlappedStock* record = view->OverlayRecord(i);
    delete record->indicator;
    record->indicator = new CZvIndex();
    std::snprintf(record->indicator->name, sizeof record->indicator->name, "K");
    ASSERT_TRUE(CompileFormula(record->indicator, "C;", true));
  }
  view->OverlayRecord(0)->indicator->selected = 1;
  const int resubscribes = counting.resubscribes;
  Press(view, VK_DELETE);
  ASSERT_EQ(view->OverlayListLength(), 2);
  EXPECT_EQ(view->OverlayRecord(0)->instrument, Sh(2));
  EXPECT_EQ(view->OverlayRecord(1)->instrument, Sh(3));
  EXPECT_EQ(view->OverlayRecord(0)->indicator->GetVariable(0)->colour, RGB(1, 2, 3));
  EXPECT_EQ(view->OverlayRecord(1)->indicator->GetVariable(0)->colour, RGB(4, 5, 6));
  EXPECT_EQ(counting.resubscribes, resubscribes + 1);
}

TEST_F(KeysTest, DeleteEndsArbitrageWhenItsIndicatorIsSelected) {
  TTechFormView* view = Chart();
  view->StartArbitrage(Sh(1), 3, chart::kArbitrageRatio, true);
  ASSERT_TRUE(view->InArbitrage());
  Press(view, VK_DELETE);
  EXPECT_TRUE(view->InArbitrage()) << "not selected: nothing";
  view->panes[0]->selected = 1;
  Press(view, VK_DELETE);
  EXPECT_FALSE(view->InArbitrage());
  EXPECT_STREQ(view->panes[0]->name, "K");
}

TEST_F(KeysTest, DeleteNeverRemovesTheMainIndicatorAndStopsThere) {
  ScopedScriptedMessageBoxes boxes;
  TTechFormView* view = Chart({"K", "VOL"});
  view->panes[0]->selected = 1;
  view->panes[0]->next->selected = 1;
  view->panes[1]->selected = 1;
  Press(view, VK_DELETE);
  EXPECT_NE(view->panes[0], nullptr);
  EXPECT_NE(view->panes[0]->next, nullptr) << "the search ends at the main indicator";
  EXPECT_EQ(view->paneCount, 2);
  EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(KeysTest, DeletingMaFromKTurnsMaOnKOffAndFromBarDoesNot) {
  struct Case {
    const char* main;
    bool written;
  };
  for (const Case& c : {Case{"K", true}, Case{"BAR", false}}) {
    SCOPED_TRACE(c.main);
    chart::KLineChartSettings().maOnK = true;
    WritePrivateProfileStringA("PARAMETER", "MaOnK", nullptr, SettingsPath().c_str());
    TTechFormView* view = Chart({c.main, "VOL"});
    if (view->panes[0]->next == nullptr) view->AttachIndicator("MA", 0);
    ASSERT_NE(view->panes[0]->next, nullptr);
    ASSERT_STREQ(view->panes[0]->next->name, "MA");
    view->panes[0]->next->selected = 1;
    Press(view, VK_DELETE);
    EXPECT_EQ(view->panes[0]->next, nullptr);
    EXPECT_EQ(chart::KLineChartSettings().maOnK, !c.written);
    EXPECT_EQ(GetPrivateProfileIntA("PARAMETER", "MaOnK", -1, SettingsPath().c_str()), c.written ? 0 : -1);
  }
}

// Deleting an indicator from the middle of the main pane's chain colours the rest of the chain
// on from the head's lines, as attaching them did: the line after MA takes MA's colour.
TEST_F(KeysTest, DeletingAChainedIndicatorColoursTheWholeChainAgain) {
  ReplaceIndicators({klinetest::Define("K", 2, "C,KSTICK;"), klinetest::Define("VOL", 0, "VOL,VOLSTICK;"),
                     klinetest::Define("MA", 1, "MA_M1_:MA(CLOSE,M1);", {{"M1", 5}}),
                     klinetest::Define("EXP", 1, "EXP1:EMA(CLOSE,M1);", {{"M1", 12}})});
  for (int slot = 0; slot < kColorCount; ++slot) ColorTable[slot] = RGB(slot, 100, 200);
  TTechFormView* view = Chart({"K", "VOL"});
  ASSERT_NE(view->panes[0]->next, nullptr);
  ASSERT_STREQ(view->panes[0]->next->name, "MA");
  view->AttachIndicator("EXP", 1);
  CZvIndex* exp = view->panes[0]->next->next;
  ASSERT_NE(exp, nullptr);
  ASSERT_STREQ(exp->name, "EXP");
  const COLORREF maColour = view->panes[0]->next->GetVariable(0)->colour;
  ASSERT_NE(exp->GetVariable(0)->colour, maColour) << "the chain's lines differ in colour";

  view->panes[0]->next->selected = 1;
  Press(view, VK_DELETE);
  ASSERT_EQ(view->panes[0]->next, exp);
  EXPECT_EQ(exp->GetVariable(0)->colour, maColour) << "the first colour after the head's lines";
}

TEST_F(KeysTest, DeletingASubPaneGivesItsHeightToTheMainPaneAndMovesTheLaterOnesUp) {
  TTechFormView* view = Chart({"K", "VOL", "MACD"});
  const RECT before[3] = {view->paneRects[0], view->paneRects[1], view->paneRects[2]};
  CZvIndex* macd = view->panes[2];
  ASSERT_NE(AddLine(view, 1), nullptr);
  TLine* kept = AddLine(view, 2);
  ASSERT_NE(kept, nullptr);
  view->panes[1]->selected = 1;

  {
    ScopedScriptedMessageBoxes boxes;
    boxes->Answer(IDNO);
    Press(view, VK_DELETE);
    ASSERT_EQ(boxes->Count(), 1u);
    const auto shown = boxes->Shown()[0];
    EXPECT_EQ(shown.text, "删除副图？  ");
    EXPECT_EQ(shown.caption, "确认");
    EXPECT_EQ(shown.buttons, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(shown.icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(shown.topMost);
    EXPECT_EQ(view->paneCount, 3) << "declined: nothing changes";
    EXPECT_EQ(view->lineHost.lineCount, 2);
  }

  ScopedScriptedMessageBoxes boxes;
  boxes->Answer(IDYES);
  Press(view, VK_DELETE);
  ASSERT_EQ(view->paneCount, 2);
  EXPECT_EQ(view->attr.paneCount, 2u);
  EXPECT_EQ(view->panes[1], macd);
  EXPECT_STREQ(view->attr.paneIndicators[1], "MACD");
  EXPECT_EQ(view->paneRects[0].top, before[0].top);
  EXPECT_EQ(view->paneRects[0].bottom, before[0].bottom + (before[1].bottom - before[1].top));
  EXPECT_EQ(view->paneRects[1].top, before[2].top);
  EXPECT_EQ(view->paneRects[1].bottom, before[2].bottom) << "the former pane 2 keeps its height";
  // The freed last slot holds nothing.
  EXPECT_EQ(view->panes[2], nullptr);
  EXPECT_EQ(view->paneRects[2].bottom - view->paneRects[2].top, 0);
  EXPECT_EQ(view->paneMin[2], 0);
  EXPECT_EQ(view->paneMax[2], 0);
  EXPECT_STREQ(view->attr.paneIndicators[2], "");
  EXPECT_EQ(view->selectedSubPane, 1);
  // Pane 1's line went; pane 2's moved with its pane.
  ASSERT_EQ(view->lineHost.lineCount, 1);
  EXPECT_EQ(view->lineHost.lines[0], kept);
  EXPECT_EQ(kept->context.pane, 1);
  const double total = view->paneRects[1].bottom - view->paneRects[0].top;
  EXPECT_DOUBLE_EQ(view->paneRatios[1], (before[2].bottom - before[2].top) / total);
  EXPECT_TRUE(view->N8->Checked());
}

TEST_F(KeysTest, DeleteRemovesTheDrawnLineUnderAHoldingPointerAndSavesTheList) {
  TTechFormView* view = Chart();
  ASSERT_NE(AddLine(view, 0), nullptr);
  view->FillLineHost();
  ASSERT_TRUE(SaveDrawnLines(view->lineHost));
  view->hoverPoint = POINT{120, view->paneRects[0].top + 30};   // on the first anchor
  view->cursorNumber = 0;
  Press(view, VK_DELETE);
  EXPECT_EQ(view->lineHost.lineCount, 1) << "the pointer holds nothing: no line goes";

  view->cursorNumber = 6;
  Press(view, VK_DELETE);
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(view->cursorNumber, 0);
  EXPECT_EQ(view->lineHost.lineUnderConstruction, 0);
  TTechFormView* again = Chart();
  EXPECT_EQ(again->lineHost.lineCount, 0) << "the file no longer has it";
}

// A box that is itself sent the chart's keys while it is open, as a real modal loop would.
class ReenteringBoxes : public zuvo::platform::MessageBoxService {
 public:
  int Show(const zuvo::platform::MessageBoxRequest&) override {
    ++shown;
    if (view != nullptr) {
      WORD key = VK_DELETE;
      view->FormKeyDown(nullptr, key, TShiftState{});
      key = VK_NEXT;
      view->FormKeyDown(nullptr, key, TShiftState{});
    }
    return IDYES;
  }
  TTechFormView* view = nullptr;
  int shown = 0;
};

TEST_F(KeysTest, KeysWhileAModalDialogRunsDoNothing) {
  TTechFormView* view = Chart({"K", "VOL", "MACD"});
  view->panes[1]->selected = 1;
  {
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    ModalDialogScope modal;
    for (WORD key : {WORD{VK_DELETE}, WORD{VK_NEXT}, WORD{VK_RIGHT}, WORD{VK_UP}, WORD{VK_ESCAPE}}) {
      SCOPED_TRACE(key);
      EXPECT_EQ(Press(view, key), 0);
    }
    EXPECT_EQ(boxes->Count(), 0u);
    EXPECT_EQ(view->attr.instrument, Sh(0));
    EXPECT_FALSE(view->crossShown);
    EXPECT_EQ(view->zoomLevel, 16);
    EXPECT_FALSE(TakePosted(page->Handle(), MsgCellBack));
  }

  // The sub-pane question is such a dialog: keys sent meanwhile neither ask again nor step.
  auto boxes = std::make_shared<ReenteringBoxes>();
  boxes->view = view;
  auto previous = zuvo::platform::SetMessageBoxService(boxes);
  Press(view, VK_DELETE);
  zuvo::platform::SetMessageBoxService(previous);
  EXPECT_EQ(boxes->shown, 1);
  EXPECT_EQ(view->paneCount, 2) << "one pane removed, once";
  EXPECT_EQ(view->attr.instrument, Sh(0));
}

// ---- PgUp / PgDn ------------------------------------------------------------------------------

TEST_F(KeysTest, PageKeysStepThroughTheBrowseListAndReloadOnRelease) {
  TTechFormView* view = Chart();
  const STKPTR items[3] = {Sh(1), Sh(3), Sh(0)};
  const std::uint32_t id = navlist::Create(items, 3);
  navlist::AddRef(id);
  view->navListId = id;
  view->navPosition = 2;

  const int recalculated = view->recalcCount;
  const int paints = view->paintCount;
  Press(view, VK_NEXT);
  EXPECT_EQ(view->attr.instrument, Sh(1));
  EXPECT_EQ(view->navPosition, 0);
  EXPECT_EQ(view->barCount, static_cast<std::uint32_t>(kKeysBars)) << "only the quote board until the release";
  EXPECT_EQ(view->recalcCount, recalculated);
  EXPECT_EQ(view->paintCount, paints);

  Release(view, VK_NEXT);
  EXPECT_EQ(view->barCount, 30u);
  EXPECT_EQ(view->recalcCount, recalculated + 1);
  EXPECT_GT(view->paintCount, paints);
  Release(view, VK_NEXT);
  EXPECT_EQ(view->recalcCount, recalculated + 1) << "a second release reloads nothing";

  Press(view, VK_PRIOR);
  EXPECT_EQ(view->attr.instrument, Sh(0)) << "wraps from the first to the last";
  EXPECT_EQ(view->navPosition, 2);
  Release(view, VK_PRIOR);
  EXPECT_EQ(view->barCount, static_cast<std::uint32_t>(kKeysBars));

  // A stored position outside the list is taken as its last entry.
  view->navPosition = 7;
  Press(view, VK_NEXT);
  EXPECT_EQ(view->navPosition, 0);
  EXPECT_EQ(view->attr.instrument, Sh(1));
  Release(view, VK_NEXT);
}

TEST_F(KeysTest, AListOfNoInstrumentsIsNoList) {
  TTechFormView* view = Chart();
  const std::uint32_t id = navlist::Create(nullptr, 0);
  navlist::AddRef(id);
  view->navListId = id;
  view->attr.currentBlock = 0;   // the SH market's block, which holds 600000
  Press(view, VK_NEXT);
  EXPECT_EQ(view->attr.instrument, Sh(1)) << "the block's next member";
  Release(view, VK_NEXT);
  Press(view, VK_PRIOR);
  EXPECT_EQ(view->attr.instrument, Sh(0));
  Release(view, VK_PRIOR);
}

TEST_F(KeysTest, AStepWhoseReleaseNeverComesCompletesOnFocusLossOrAfterTheSettleTime) {
  zuvo::platform::ScopedDrivenClock clock;
  TTechFormView* view = Chart();
  // A held figure and a saved line of 600000: neither may end up under 600001.
  ASSERT_NE(AddLine(view, 0), nullptr);
  view->FillLineHost();
  ASSERT_TRUE(SaveDrawnLines(view->lineHost));
  view->lineHost.lineUnderConstruction = 0;
  view->cursorNumber = 3;

  view->SetFocus();
  ASSERT_EQ(GetFocus(), view->Handle());
  Press(view, VK_NEXT);
  ASSERT_EQ(view->attr.instrument, Sh(1));
  EXPECT_TRUE(view->instrumentChangePending);
  clock.FastForward(chart::TTechFormView::kInstrumentSettleMs - 100);
  EXPECT_TRUE(view->instrumentChangePending) << "still within the settle time";
  clock.FastForward(100);
  EXPECT_FALSE(view->instrumentChangePending);
  EXPECT_EQ(view->barCount, 30u);
  EXPECT_EQ(view->lineHost.lineCount, 0) << "600001 has no lines";
  EXPECT_EQ(view->lineHost.lineUnderConstruction, view->lineHost.lineCount) << "nothing held any more";
  EXPECT_EQ(view->cursorNumber, 0);
  Release(view, VK_NEXT);

  // The focus goes to another window: the next look completes the step.
  Press(view, VK_PRIOR);
  ASSERT_TRUE(view->instrumentChangePending);
  TForm* other = NewForm<TForm>(nullptr);
  other->Show();
  SetFocus(other->Handle());
  clock.FastForward(100);
  EXPECT_FALSE(view->instrumentChangePending);
  EXPECT_EQ(view->barCount, static_cast<std::uint32_t>(kKeysBars));
  EXPECT_EQ(view->lineHost.lineCount, 1) << "600000's line is back with it";
  TComponent::Free(other);

  // Another key completes it at once.
  Press(view, VK_NEXT);
  Press(view, VK_RIGHT);
  EXPECT_FALSE(view->instrumentChangePending);
  EXPECT_EQ(view->barCount, 30u);

  // A save inside the pending time (the lines deleted from the context menu, say) writes the
  // list to the instrument its figures belong to (600001, none), never to the one stepped to.
  Press(view, VK_PRIOR);
  ASSERT_TRUE(view->instrumentChangePending);
  ASSERT_EQ(view->attr.instrument, Sh(0));
  view->FillLineHost();
  ASSERT_TRUE(SaveDrawnLines(view->lineHost));
  EXPECT_EQ(view->lineHost.instrument, Sh(1));
  view->CompleteInstrumentChange();
  EXPECT_EQ(view->lineHost.instrument, Sh(0));
  EXPECT_EQ(view->lineHost.lineCount, 1) << "600000's line survived the save";
}

TEST_F(KeysTest, AHeldPageKeyStepsOnEveryRepeatAndReloadsOnceOnItsRelease) {
  TTechFormView* view = Chart();
  const STKPTR items[4] = {Sh(0), Sh(1), Sh(2), Sh(3)};
  const std::uint32_t id = navlist::Create(items, 4);
  navlist::AddRef(id);
  view->navListId = id;
  view->navPosition = 0;
  view->SetFocus();
  zuvo::platform::ProcessPendingMessages();
  const int recalculated = view->recalcCount;
  using zuvo::platform::SimulateKey;
  ASSERT_TRUE(testsupport::HoldKey(view->Handle(), VK_NEXT, 2)) << "pressed, then two repeats";
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(view->attr.instrument, Sh(3)) << "three steps";
  EXPECT_EQ(view->recalcCount, recalculated) << "nothing reloaded while the key is held";
  SimulateKey(view->Handle(), VK_NEXT, false, 0);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(view->recalcCount, recalculated + 1);
  EXPECT_FALSE(view->instrumentChangePending);
}

// ---- Sub-pane indicator steps -----------------------------------------------------------------

TEST_F(KeysTest, SubPaneIndicatorStepsWalkTheSubChartDefinitionsAndWrap) {
  // The sub-chart definitions in order: VOL, MACD, KDJ (K, MA and BAR are main-pane ones).
  struct Case {
    const char* current;
    bool next;
    const char* expected;
  };
  const Case cases[] = {
      {"VOL", true, "MACD"},  {"MACD", true, "KDJ"},  {"KDJ", true, "VOL"},  {"vol", true, "MACD"},
      {"VOL", false, "KDJ"},  {"MACD", false, "VOL"}, {"KDJ", false, "MACD"},
      {"XYZ", false, "KDJ"},  {"XYZ", true, "XYZ"},
  };
  TTechFormView* view = Chart({"K", "VOL"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + (c.next ? " next" : " previous"));
    std::snprintf(view->panes[1]->name, sizeof view->panes[1]->name, "%s", c.current);
    std::snprintf(view->attr.paneIndicators[1], 16, "%s", c.current);
    if (c.next)
      view->NextSubIndicator();
    else
      view->PrevSubIndicator();
    EXPECT_STREQ(view->panes[1]->name, c.expected);
  }
  TTechFormView* single = Chart({"K"});
  single->PrevSubIndicator();
  single->NextSubIndicator();
  EXPECT_EQ(single->paneCount, 1);
}

// ---- Double click -----------------------------------------------------------------------------

TEST_F(KeysTest, DoubleClickSwitchesTheCrosshairAndTheDataWindow) {
  TTechFormView* view = Chart();
  view->hoverPoint = POINT{view->ColumnCentre(950), 250};
  view->ChartDoubleClick(view->ColumnCentre(950), 250);
  EXPECT_TRUE(view->crossShown);
  EXPECT_TRUE(view->Panel2->Visible());
  EXPECT_EQ(view->crossColumn, 950);
  view->ChartDoubleClick(view->ColumnCentre(950), 250);
  EXPECT_FALSE(view->crossShown);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_EQ(view->crossColumn, -1);

  TTechFormView* empty = Chart({"K", "VOL"}, Sh(3));
  empty->ChartDoubleClick(300, 250);
  EXPECT_FALSE(empty->crossShown) << "nothing without bars";
}

TEST_F(KeysTest, DoubleClickOnTheMarkStripSearchesUpToTheAxisEndAndOpensTheMark) {
  // 600001's bars come after 600000's: overlaid, the axis runs 30 columns past the chart's bars.
  WriteBars("day", "600001.day", klinetest::DailyBars(30, 2029, 6, 1, 900));
  MarkChart* view = MakeKLineOf<MarkChart>(Sh(0), PageRecord({"K", "VOL"}), 8, 0, kKeysWidth, kKeysHeight, 0);
  view->AddOverlay(Sh(1), false, true);
  ASSERT_EQ(view->timeAxis.size(), static_cast<std::size_t>(kKeysBars + 30));
  view->zoomLevel = 0;   // half a pixel a column: 6 columns within 3 pixels
  const int last = kKeysBars + 30 - 1;
  const int strip = view->paneRects[0].top + 17;
  auto day = [&](int column) {
    const PackedTime t = view->timeAxis[static_cast<std::size_t>(column)];
    return static_cast<std::uint32_t>(PackedYear(t) * 10000 + PackedMonth(t) * 100 + PackedDay(t));
  };

  // The centre of the last column lies in it or, rounded down, in the one before.
  const int k = view->ColumnAt(view->ColumnCentre(last));
  ASSERT_GE(k, last - 1);
  view->ChartDoubleClick(view->ColumnCentre(last), strip);
  ASSERT_EQ(view->searches.size(), 1u);
  PackedTime start = PackedDate(view->timeAxis[static_cast<std::size_t>(k - 6 - 1)]);
  NextDay(&start);
  EXPECT_EQ(view->searches[0].first, static_cast<std::uint32_t>(PackedYear(start) * 10000 + PackedMonth(start) * 100 + PackedDay(start)));
  EXPECT_EQ(view->searches[0].second, day(last)) << "the window ends at the axis's last column";
  EXPECT_TRUE(view->crossShown) << "no mark there: the cross-hair switched on";

  view->ChartDoubleClick(view->ColumnCentre(last), strip + 6);
  EXPECT_EQ(view->searches.size(), 1u) << "below the strip no mark is looked for";

  ASSERT_EQ(InfoLinkDlg, nullptr);
  view->answer = 4;
  view->ChartDoubleClick(view->ColumnCentre(last), strip - 2);
  ASSERT_NE(InfoLinkDlg, nullptr);
  EXPECT_TRUE(InfoLinkDlg->Visible());
  EXPECT_EQ(InfoLinkDlg->instrument, Sh(0));
  EXPECT_EQ(InfoLinkDlg->kind, 2);
  EXPECT_FALSE(view->crossShown) << "the mark opened; the cross-hair stayed as it was";
  TComponent::Free(InfoLinkDlg);
  zuvo::platform::ProcessPendingMessages();
}


// ---- The idle mouse move --------------------------------------------------------------------------

TEST_F(KeysTest, TheIdleMoveSetsTheCursorAndCarriesTheReadoutsWithThePointer) {
  TTechFormView* view = Chart();
  const RECT upper = view->paneRects[0];
  const RECT lower = view->paneRects[1];
  const int bottom = view->chartRect.bottom;
  struct Case {
    const char* what;
    int x, y;
    int cursor;
  };
  const Case cases[] = {
      {"time axis", 300, bottom - 16, 7},
      {"time axis, last row", 300, bottom, 7},
      {"price band beside the time axis", 30, bottom - 10, 0},
      {"last row of the upper pane", 300, upper.bottom - 1, 4},
      {"first row of the lower pane", 300, lower.top, 4},
      {"second row of the lower pane", 300, lower.top + 1, 4},
      {"third row of the lower pane", 300, lower.top + 2, 0},
      {"split row in the price band", 30, lower.top, 0},
      {"inside a pane", 300, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->FormMouseMove(nullptr, TShiftState{}, c.x, c.y);
    EXPECT_EQ(view->cursorNumber, c.cursor);
    EXPECT_EQ(view->hoverPoint.x, c.x);
    EXPECT_EQ(view->hoverPoint.y, c.y);
  }

  // The labels follow the pointer also without the cross-hair; the column only with it.
  view->FormMouseMove(nullptr, TShiftState{}, view->ColumnCentre(950), 200);
  EXPECT_EQ(view->crosshair.x, view->ColumnCentre(950));
  EXPECT_GT(view->valueLabelRect.right, view->valueLabelRect.left);
  EXPECT_EQ(view->crossColumn, -1);
  view->ChartDoubleClick(view->ColumnCentre(950), 200);
  ASSERT_TRUE(view->crossShown);
  view->FormMouseMove(nullptr, TShiftState{}, view->ColumnCentre(960), 210);
  EXPECT_EQ(view->crossColumn, 960);
  EXPECT_EQ(view->crosshair.y, 210);

  // A hover tip goes once the pointer moved more than 3 pixels from it.
  view->tipPoint = POINT{300, 200};
  view->FormMouseMove(nullptr, TShiftState{}, 303, 197);
  EXPECT_EQ(view->tipPoint.x, 300);
  view->FormMouseMove(nullptr, TShiftState{}, 304, 200);
  EXPECT_EQ(view->tipPoint.x, -1);
}

// ---- End to end -------------------------------------------------------------------------------

// The real main window on the sample markets with a page of the real K-line chart: keys reach
// the chart as the program delivers them. A typed arrow goes through the application hook to
// the focused chart, the wheel becomes a PgDn press and release posted by the hook, and the
// page window's MsgCellKeyLeft becomes Shift+Left.
class KeysEndToEnd : public klinetest::KLineServerTest {
 protected:
  KeysEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}
};

TEST_F(KeysEndToEnd, KeysTheWheelAndThePageWindowMoveTheChart) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR first(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(first);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  frame_->Show();
  SetActiveWindow(frame_->Handle());
  chart->Activate();
  chart->SetFocus();
  main_.Pump();
  ASSERT_EQ(GetFocus(), chart->Handle());

  // A typed Right: the cross-hair comes on at the newest bar.
  using zuvo::platform::SimulateKey;
  ASSERT_TRUE(SimulateKey(chart->Handle(), VK_RIGHT, true, 0));
  SimulateKey(chart->Handle(), VK_RIGHT, false, 0);
  main_.Pump();
  EXPECT_TRUE(chart->crossShown);
  EXPECT_EQ(chart->crossColumn, static_cast<int>(chart->timeAxis.size()) - 1);

  // The page window's Shift+Left: the chart scrolls back half a page.
  chart->firstVisible = -1;
  PostMessageA(frame_->PageWindow()->Handle(), MsgCellKeyLeft, 0,
               reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(chart)));
  main_.Pump();
  EXPECT_NE(chart->firstVisible, -1);

  // The wheel turned back: PgDn pressed and released, the next instrument loaded.
  POINT centre{300, 300};
  ASSERT_TRUE(zuvo::platform::SimulateWheel(chart->Handle(), -WHEEL_DELTA, centre.x, centre.y));
  ASSERT_TRUE(Pump([&] { return chart->attr.instrument != first && !chart->instrumentChangePending; }))
      << "the instrument stepped and its reload ran";
  ASSERT_TRUE(PumpUntilLoaded(chart));
  CDataAgent* agent = GetAgent(chart->barSeries);
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->instrument, chart->attr.instrument) << "the bars are the new instrument's";
}

}  // namespace
