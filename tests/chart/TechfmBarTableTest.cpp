// The K-line chart's bar table on a real chart of 30 daily bars of 600000 (closes 10.00 rising by
// 0.10, open 0.01 below, high and low 0.05 around the close, volume 100, amount 1000): the cell
// texts and colours, the zone-shifted intraday times, futures and stock amounts, the row count
// that follows live bars, the mode entered and left through the chart, bad input.
#include "chart/KLineFixture.h"
#include "chart/TextLog.h"

#include "data/DataAgent.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Grid.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using klinetest::KLineFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;

// Colour slots the table uses, each given a colour of its own.
constexpr int kOdd = 16;          // COLOR17
constexpr int kTableDown = 18;         // COLOR19
constexpr int kTableLevel = 19;        // COLOR20
constexpr int kTableUp = 20;           // COLOR21
constexpr int kHeaderText = 21;   // COLOR22
constexpr int kTableText = 30;         // COLOR31
constexpr int kHeaderBack = 33;   // COLOR34
constexpr int kEven = 62;         // COLOR63
constexpr int kSelected = 63;     // COLOR64

COLORREF SlotColour(int slot) { return RGB(10 + slot * 3, 200 - slot * 2, 40 + slot); }

using charttest::TextLog;

// A chart that notes where its context menu was asked for.
class MenuChart : public TTechFormView {
 public:
  using TTechFormView::TTechFormView;
  void ShowContextMenu(int x, int y) override { menuAt.push_back(POINT{x, y}); }
  std::vector<POINT> menuAt;
};

class BarTableTest : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    for (int slot = 0; slot < 64; ++slot) ColorTable[slot] = SlotColour(slot);
    GetInstrumentRecord(Sh(0))->decimals = 2;
    WriteBars("day", "600000.day", klinetest::DailyBars(30));
    view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
    ASSERT_EQ(view->barCount, 30u);
    ASSERT_NE(view->DrawGrid1, nullptr);
  }

  // Paints the grid's window now and returns the text calls it made.
  static void PaintGrid(TTechFormView* chart, TextLog& log) {
    zuvo::platform::ProcessPendingMessages();
    log.entries.clear();
    InvalidateRect(chart->DrawGrid1->Handle(), nullptr, FALSE);
    UpdateWindow(chart->DrawGrid1->Handle());
  }
  static COLORREF GridPixel(TTechFormView* chart, int x, int y) {
    HDC dc = GetDC(chart->DrawGrid1->Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(chart->DrawGrid1->Handle(), dc);
    return colour;
  }

  TTechFormView* view = nullptr;
};

struct CellCase {
  int column, row;
  const char* text;
  int textSlot, backSlot, align;
};

void ExpectCells(const TTechFormView& chart, const std::vector<CellCase>& cases) {
  for (const CellCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << " row " << c.row);
    const TTechFormView::BarTableCell cell = chart.BarTableCellAt(c.column, c.row);
    EXPECT_EQ(cell.text, c.text);
    if (cell.text.empty()) {
      EXPECT_EQ(cell.backSlot, c.backSlot);
      continue;
    }
    EXPECT_EQ(cell.textSlot, c.textSlot);
    EXPECT_EQ(cell.backSlot, c.backSlot);
    EXPECT_EQ(cell.align, c.align);
  }
}

// ---- Cells ------------------------------------------------------------------------------------

TEST_F(BarTableTest, CellTextsAndColours) {
  // Bar 2 against bar 1's close 10.10: open equal, high above, low below, close 0; its amount in
  // units of 10000. The volume is the bar's as it stands: the bars hold it in shown units (hands)
  // already, so the volume divisor of 100 is not applied a second time.
  GetInstrumentRecord(Sh(0))->volumeDivisor = 100;
  ChartBar& bar = view->bars[2];
  bar.open = 1010;
  bar.high = 1030;
  bar.low = 1000;
  bar.close = 0;
  bar.volume = 12345.0f;
  bar.amount = 123456789.0f;
  view->DrawGrid1->SetRowCount(31);
  view->DrawGrid1->SetRow(30);
  ExpectCells(*view, {
                         {0, 0, "时间", kHeaderText, kHeaderBack, 0},
                         {1, 0, "开", kHeaderText, kHeaderBack, 2},
                         {4, 0, "收", kHeaderText, kHeaderBack, 2},
                         {5, 0, "成交量", kHeaderText, kHeaderBack, 2},
                         {6, 0, "成交额", kHeaderText, kHeaderBack, 2},
                         // The oldest bar has nothing to compare with: every price flat.
                         {0, 1, "2024-03-01", kTableText, kOdd, 0},
                         {1, 1, "9.99    ", kTableLevel, kOdd, 2},
                         {2, 1, "10.05   ", kTableLevel, kOdd, 2},
                         {3, 1, "9.95    ", kTableLevel, kOdd, 2},
                         {4, 1, "10.00   ", kTableLevel, kOdd, 2},
                         {5, 1, "     100", kTableText, kOdd, 2},
                         {6, 1, "    0.10", kTableText, kOdd, 2},
                         // Bar 1 against 10.00: everything above but the low.
                         {1, 2, "10.09   ", kTableUp, kEven, 2},
                         {3, 2, "10.05   ", kTableUp, kEven, 2},
                         {1, 3, "10.10   ", kTableLevel, kOdd, 2},
                         {2, 3, "10.30   ", kTableUp, kOdd, 2},
                         {3, 3, "10.00   ", kTableDown, kOdd, 2},
                         {4, 3, "0.00    ", kTableLevel, kOdd, 2},
                         {5, 3, "   12345", kTableText, kOdd, 2},
                         {6, 3, "12345.68", kTableText, kOdd, 2},
                         // The selected row and the newest bar.
                         {0, 30, "2024-04-11", kTableText, kSelected, 0},
                         {4, 30, "12.90   ", kTableUp, kSelected, 2},
                         // Outside the table: background only.
                         {7, 5, "", 0, kOdd, 0},
                         {0, 31, "", 0, kOdd, 0},
                     });
}

TEST_F(BarTableTest, DivisorsOfZeroCountAsOneAndDecimalsAreBounded) {
  view->DrawGrid1->SetRowCount(31);
  view->DrawGrid1->SetRow(30);
  InstrumentRecord* record = GetInstrumentRecord(Sh(0));
  record->priceDivisor = 0;
  record->volumeDivisor = 0;
  ExpectCells(*view, {{4, 1, "1000.00 ", kTableLevel, kOdd, 2}, {5, 1, "     100", kTableText, kOdd, 2}});
  record->priceDivisor = 100;
  record->decimals = 200;
  ExpectCells(*view, {{4, 1, "10.0000000000", kTableLevel, kOdd, 2}});
  record->decimals = 0;
  ExpectCells(*view, {{4, 1, "10      ", kTableLevel, kOdd, 2}});
}

TEST_F(BarTableTest, IntradayTimesAreShiftedIntoTheMarketsZone) {
  WriteBars("min", "600000.min", klinetest::FiveMinuteBarsTwoDays());
  TTechFormView* intraday = MakeKLine(Sh(0), PageRecord({"K"}), 4);
  ASSERT_GT(intraday->barCount, 2u);
  const int last = static_cast<int>(intraday->barCount);   // 15:00 of 03-13
  const std::int8_t saved = TimeZones.effective[0][0].offset;
  struct Case {
    int offset;
    const char* first;
    const char* last;
  } cases[] = {{0, "03-12 09:05", "03-13 15:00"}, {1, "03-12 10:05", "03-13 16:00"}, {10, "03-12 19:05", "03-14 01:00"},
               {-10, "03-11 23:05", "03-13 05:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    TimeZones.effective[0][0].offset = static_cast<std::int8_t>(c.offset);
    EXPECT_EQ(intraday->BarTableCellAt(0, 1).text, c.first);
    EXPECT_EQ(intraday->BarTableCellAt(0, last).text, c.last);
  }
  TimeZones.effective[0][0].offset = saved;
  // Daily bars are never shifted.
  TimeZones.effective[0][0].offset = 10;
  EXPECT_EQ(view->BarTableCellAt(0, 1).text, "2024-03-01");
  TimeZones.effective[0][0].offset = saved;
}

TEST_F(BarTableTest, FuturesShowOpenInterestAsWholeNumbers) {
  WriteBars("day", "CU01.day", klinetest::DailyBars(5), "SHF");
  TTechFormView* futures = MakeKLine(Shf(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(futures->barCount, 5u);
  futures->bars[4].amount = 123456789.0f;
  EXPECT_EQ(futures->BarTableCellAt(6, 0).text, "持仓量");
  EXPECT_EQ(futures->BarTableCellAt(6, 5).text, "123456792");
  EXPECT_EQ(futures->BarTableCellAt(6, 1).text, "    1000");
}

// A volume, amount or open interest a bar file holds as -0, or an amount below zero by less than
// half of its last shown decimal, reads as zero.
TEST_F(BarTableTest, NoFigureShowsAMinusZero) {
  view->bars[2].volume = -0.0f;
  view->bars[2].amount = -0.4f;   // -0.00004 in units of 10000
  EXPECT_EQ(view->BarTableCellAt(5, 3).text, "       0");
  EXPECT_EQ(view->BarTableCellAt(6, 3).text, "    0.00");
  WriteBars("day", "CU01.day", klinetest::DailyBars(5), "SHF");
  TTechFormView* futures = MakeKLine(Shf(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(futures->barCount, 5u);
  futures->bars[4].amount = -0.0f;
  EXPECT_EQ(futures->BarTableCellAt(6, 5).text, "       0");
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(BarTableTest, CellsAreDrawnWithTheirBackgroundAndStarsWhenTheTextDoesNotFit) {
  view->ShowBarTable(true);
  TDrawGrid* grid = view->DrawGrid1;
  grid->SetTopRow(1);
  grid->SetRow(3);
  TextLog log;
  PaintGrid(view, log);
  const TextLog::Entry* time = log.Find("2024-03-01");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->colour, SlotColour(kTableText));
  const TextLog::Entry* header = log.Find("成交额");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->colour, SlotColour(kHeaderText));
  const TRect odd = grid->CellRect(2, 1);
  const TRect selected = grid->CellRect(2, 3);
  const TRect fixed = grid->CellRect(2, 0);
  EXPECT_EQ(GridPixel(view, odd.left + 1, odd.top + 1), SlotColour(kOdd));
  EXPECT_EQ(GridPixel(view, selected.left + 1, selected.top + 1), SlotColour(kSelected));
  EXPECT_EQ(GridPixel(view, fixed.left + 1, fixed.top + 1), SlotColour(kHeaderBack));
  // The background runs one pixel past the cell, over the column's grid line.
  EXPECT_EQ(GridPixel(view, odd.right, odd.top + 1), SlotColour(kOdd));

  // A column cut by the window's edge keeps its texts; one too narrow for them shows stars.
  view->SetBounds(0, 0, grid->CellRect(6, 0).left + 30, 500);
  ASSERT_LT(grid->ClientWidth(), grid->CellRect(6, 0).left + 60);
  PaintGrid(view, log);
  EXPECT_NE(log.Find("    0.10"), nullptr);
  EXPECT_EQ(log.Find("***"), nullptr);
  grid->SetColWidths(4, 20);
  PaintGrid(view, log);
  EXPECT_NE(log.Find("***"), nullptr);
  EXPECT_EQ(log.Find("10.00   "), nullptr);
}

// An index's figures: a ten-digit volume and an amount of thousands of 亿 (eleven characters in
// units of 10000) show whole; their columns widen for them, the others keep the built width.
TEST_F(BarTableTest, AnIndexsVolumeAndAmountShowWhole) {
  view->bars[10].volume = 3777858816.0f;
  view->bars[10].amount = 6.70463e11f;
  view->SetBounds(0, 0, 1200, 500);
  view->ShowBarTable(true);
  TDrawGrid* grid = view->DrawGrid1;
  grid->SetTopRow(5);
  TextLog log;
  PaintGrid(view, log);
  const std::string volume = view->BarTableCellAt(5, 11).text;
  const std::string amount = view->BarTableCellAt(6, 11).text;
  EXPECT_EQ(volume, "3777858816");
  EXPECT_NE(log.Find(volume.c_str()), nullptr);
  EXPECT_NE(log.Find(amount.c_str()), nullptr) << amount;
  EXPECT_EQ(log.Find("***"), nullptr);
  EXPECT_GT(grid->ColWidths(6), TTechFormView::kBarTableColumnWidth);
  EXPECT_EQ(grid->ColWidths(1), TTechFormView::kBarTableColumnWidth);
}

// ---- Rows and the mode --------------------------------------------------------------------------

TEST_F(BarTableTest, LiveBarsAddRowsAndSelectTheLastWhileReloadsNeverShrinkThem) {
  view->ShowBarTable(true);
  TDrawGrid* grid = view->DrawGrid1;
  EXPECT_EQ(grid->RowCount(), 31);
  EXPECT_EQ(grid->Row(), 30);

  // A new bar: painting the chart only grows the table and selects the new row.
  ASSERT_GT(view->barCapacity, 31u);
  view->bars[30] = view->bars[29];
  view->bars[30].time = MakePackedTime(2024, 4, 12);
  view->barCount = 31;
  const COLORREF before = view->backBuffer->GetPixelDirect(400, 200);
  view->backBuffer->SetPixelDirect(400, 200, RGB(1, 2, 3));
  view->PaintChart();
  EXPECT_EQ(grid->RowCount(), 32);
  EXPECT_EQ(grid->Row(), 31);
  EXPECT_EQ(view->BarTableCellAt(0, 31).text, "2024-04-12");
  EXPECT_EQ(view->backBuffer->GetPixelDirect(400, 200), RGB(1, 2, 3)) << "the chart is not painted";
  view->backBuffer->SetPixelDirect(400, 200, before);

  // Fewer bars after a reload: the rows stay, the selection too, rows past the bars are empty.
  grid->SetRow(5);
  view->barCount = 10;
  view->PaintChart();
  EXPECT_EQ(grid->RowCount(), 32);
  EXPECT_EQ(grid->Row(), 5);
  ExpectCells(*view, {{0, 10, "2024-03-14", kTableText, kEven, 0}, {0, 11, "", 0, kOdd, 0}, {4, 31, "", 0, kOdd, 0}});
  TextLog log;
  grid->SetTopRow(20);
  PaintGrid(view, log);
  EXPECT_EQ(log.Find("2024-04-12"), nullptr);
  EXPECT_NE(log.Find("时间"), nullptr);
}

TEST_F(BarTableTest, ALiveQuoteReachesTheTableAndNotTheChart) {
  view->ShowBarTable(true);
  CDataAgent* series = GetAgent(view->barSeries);
  ASSERT_NE(series, nullptr);
  ASSERT_EQ(series->recordCount, 30);
  static_cast<ChartBar*>(series->records)[29].close = 1333;
  const int repaints = view->liveRepaintCount;
  const int paints = view->paintCount;
  view->OnAgentData(0, view->barSeries);
  EXPECT_GT(view->paintCount, paints) << "the paint that refreshes the table";
  EXPECT_EQ(view->BarTableCellAt(4, 30).text, "13.33   ");
  EXPECT_EQ(view->BarTableCellAt(4, 30).textSlot, kTableUp);
  EXPECT_EQ(view->liveRepaintCount, repaints) << "the hidden chart is not repainted";
  EXPECT_EQ(view->DrawGrid1->RowCount(), 31);
}

TEST_F(BarTableTest, WithoutBarsOnlyTheHeaderIsWritten) {
  TTechFormView* empty = MakeKLine(Sh(2), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(empty->barCount, 0u);
  empty->ShowBarTable(true);
  EXPECT_EQ(empty->DrawGrid1->RowCount(), 2);
  for (int column = 0; column < TTechFormView::kBarTableColumns; ++column) {
    EXPECT_FALSE(empty->BarTableCellAt(column, 0).text.empty()) << column;
    EXPECT_EQ(empty->BarTableCellAt(column, 1).text, "") << column;
  }
  TextLog log;
  PaintGrid(empty, log);
  EXPECT_NE(log.Find("时间"), nullptr);
  EXPECT_EQ(log.entries.size(), static_cast<std::size_t>(TTechFormView::kBarTableColumns));
}

TEST_F(BarTableTest, ViewKeyCommandShowsTheChartsBarsAndEscLeaves) {
  // The data window and the cross-hair are on when the table is asked for.
  view->Panel2->SetVisible(true);
  view->crossShown = true;
  view->crossColumn = 12;
  view->ViewKeyCommand(28);
  zuvo::platform::ProcessPendingMessages();
  TDrawGrid* grid = view->DrawGrid1;
  EXPECT_TRUE(view->BarTableShown());
  EXPECT_NE(view->attr.modeFlags & TTechFormView::kBarTableMode, 0u);
  EXPECT_FALSE(view->Panel2->Visible());
  EXPECT_FALSE(view->crossShown);
  EXPECT_EQ(view->crossColumn, -1);
  EXPECT_EQ(grid->RowCount(), 31);
  EXPECT_EQ(grid->Row(), 30);
  EXPECT_TRUE(grid->Focused());
  TextLog log;
  PaintGrid(view, log);
  EXPECT_NE(log.Find("2024-04-11"), nullptr) << "the newest bar is in view";
  EXPECT_NE(log.Find("12.90   "), nullptr);

  // Presenting only invalidates the table; keys other than Esc pass unchanged.
  const int painted = view->paintCount;
  view->PresentChart(true);
  WORD key = VK_RIGHT;
  view->FormKeyDown(view, key, TShiftState{});
  EXPECT_EQ(key, VK_RIGHT);
  EXPECT_TRUE(view->BarTableShown());

  // Esc typed into the focused table leaves the mode.
  SendMessageA(grid->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  zuvo::platform::ProcessPendingMessages();
  EXPECT_FALSE(view->BarTableShown());
  EXPECT_EQ(view->attr.modeFlags & TTechFormView::kBarTableMode, 0u);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_GT(view->paintCount, painted) << "the chart is painted again";
}

TEST_F(BarTableTest, APageRecordInTableModeReopensTheTable) {
  VIEW_ATTR_12 own;
  DefaultViewAttr(VIEW_KLINE, &own);
  own.instrument = Sh(0);
  own.cycle = 8;
  own.modeFlags = TTechFormView::kBarTableMode;
  MVCDATA_12* data = PageRecord({"K", "VOL"});
  auto* reopened = new TTechFormView(page, &own, data, nullptr, nullptr);
  EXPECT_TRUE(reopened->BarTableShown());
  reopened->SetBounds(0, 0, 800, 500);
  reopened->InitView();
  reopened->initialised = true;
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(reopened->DrawGrid1->RowCount(), 31) << "the first load's paint raises the rows";
  EXPECT_EQ(reopened->DrawGrid1->Row(), 30);
}

TEST_F(BarTableTest, PressesActivateTheCellAndTheRightButtonOpensTheMenu) {
  MenuChart* chart = MakeKLineOf<MenuChart>(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  chart->ShowBarTable(true);
  zuvo::platform::ProcessPendingMessages();
  page->SetActiveCell(nullptr);
  SendMessageA(chart->DrawGrid1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  SendMessageA(chart->DrawGrid1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(page->activeCell, chart);
  EXPECT_TRUE(chart->DrawGrid1->Focused());
  EXPECT_TRUE(chart->menuAt.empty());
  SendMessageA(chart->DrawGrid1->Handle(), WM_RBUTTONDOWN, 0, MAKELPARAM(30, 40));
  SendMessageA(chart->DrawGrid1->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
  ASSERT_EQ(chart->menuAt.size(), 1u);
  const TPoint screen = chart->DrawGrid1->ClientToScreen(TPoint(30, 40));
  EXPECT_EQ(chart->menuAt[0].x, screen.x);
  EXPECT_EQ(chart->menuAt[0].y, screen.y);
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST_F(BarTableTest, FifteenThousandBarsThenASmallerBarLimit) {
  const int saved = MaxDataRecords;
  MaxDataRecords = 16000;   // room for every bar of the file
  WriteBars("day", "600001.day", klinetest::DailyBars(15000));
  TTechFormView* big = MakeKLine(Sh(1), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(big->barCount, 15000u);
  big->ShowBarTable(true);
  EXPECT_EQ(big->DrawGrid1->RowCount(), 15001);
  EXPECT_EQ(big->DrawGrid1->Row(), 15000);
  TextLog log;
  PaintGrid(big, log);
  EXPECT_FALSE(big->BarTableCellAt(4, 15000).text.empty());

  // The limit drops: the next copy keeps the newest 100 bars; the rows stay and draw empty.
  MaxDataRecords = 100;
  big->RefreshBars();
  EXPECT_LE(big->barCount, 100u);
  EXPECT_EQ(big->DrawGrid1->RowCount(), 15001);
  EXPECT_EQ(big->BarTableCellAt(4, 15000).text, "");
  PaintGrid(big, log);
  EXPECT_NE(log.Find("时间"), nullptr);
  big->DrawGrid1->SetTopRow(1);
  PaintGrid(big, log);
  MaxDataRecords = saved;
}

}  // namespace
