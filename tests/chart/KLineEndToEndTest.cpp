// The K-line chart against the local quote server over loopback: the real main window on the
// sample markets with a page of the real K-line chart. Opening the chart asks the server for the
// instrument's day bars once; the answer fills the chart, which shows the bar count and the last
// close. Its side list shows the newest trades the server sends, each with its own volume.
#include "chart/KLineServerFixture.h"
#include "chart/LabelWidth.h"
#include "chart/TextLog.h"
#include "chart/ChartShared.h"

#include "chart/Techfm.h"
#include "data/BarFiles.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "data/TickCache.h"
#include "formula/IndexDrawParts.h"
#include "formula/IndexManager.h"
#include "formula/IndexModel.h"
#include "net/RequestQueue.h"
#include "platform/drawing/Gdi.h"
#include "platform/kernel/FileFaults.h"
#include "shell/PageFile.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "dialogs/Quoteoption.h"
#include "formula/Indexeditor.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Input.h"
#include "platform/windows/MessageBox.h"
#include "shell/MainFrame.h"
#include "widgets/Xpbutton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using zuvo::chart::TTechFormView;

using klinetest::kBarsRequestWire;

class KLineEndToEnd : public klinetest::KLineServerTest {
 protected:
  KLineEndToEnd() : KLineServerTest(ZUVO_SYSTEM_INDICATOR_FILE) {}

  // Saves the page under `fileName` in the user folder and opens it again: `*chart` is the
  // reopened page's first K-line chart, laid out, loaded and with its one overlay back.
  void SaveAndReopen(const char* fileName, TTechFormView** chart) {
    TMultiViewMain* page = frame_->PageWindow();
    page->pagePath = (install_.user() / fileName).string();
    ASSERT_EQ(page->SavePage(kPageSaveNormal), PageSaveResult::kSaved);
    const std::string path = page->pagePath;

    frame_->OpenPage(path, PAGE_OPEN_FILE);
    page = frame_->PageWindow();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->cells.GetSize(), 1);
    *chart = dynamic_cast<TTechFormView*>(page->cells[0]);
    ASSERT_NE(*chart, nullptr) << "the page opened with its K-line chart";
    page->SetBounds(0, 0, 1000, 700);
    page->LayoutPage();
    TTechFormView* view = *chart;
    ASSERT_TRUE(Pump([&] { return view->initialised; }));
    ASSERT_TRUE(PumpUntilLoaded(view));
    ASSERT_EQ(view->OverlayListLength(), 1) << "the overlay came back with the page";
  }
};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The value texts "NAME:value " of the pane titles drawn while `draw` runs, by line name.
std::map<std::string, std::string> TitleValues(const std::function<void()>& draw) {
  charttest::TextLog log;
  draw();
  std::map<std::string, std::string> values;
  static const std::regex kValue("^([A-Z][A-Z0-9]*):(-?[0-9]+(\\.[0-9]+)?) $");
  for (const std::string& text : log.Texts()) {
    std::smatch match;
    if (std::regex_match(text, match, kValue)) values[match[1]] = match[2];
  }
  return values;
}

// Decimals of a number's text.
int DecimalsOf(const std::string& number) {
  const std::size_t point = number.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

TEST_F(KLineEndToEnd, OpeningAChartAsksForItsBarsOnceAndShowsThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  const std::uint64_t asked = Received(kBarsRequestWire);
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the chart's bars, never twice";

  // On screen: the chart's window shows its bars' count and the last close.
  frame_->Show();
  chart->Invalidate();
  main_.Pump();
  const std::string expected =
      std::to_string(chart->barCount) + " " + std::to_string(chart->bars[chart->barCount - 1].close);
  ASSERT_FALSE(chart->shownLines.empty());
  EXPECT_EQ(chart->shownLines.back(), expected);
  EXPECT_GT(chart->bars[chart->barCount - 1].close, 0u);
}

// The side list's newest trades as the server sends them, with the day's running volume in
// each: the list shows every trade with its own volume, as the market made it. The oldest of
// the 30 sent only tells where the day stood before the next one.
TEST_F(KLineEndToEnd, TheSideListShowsTheNewestTradesWithTheirOwnVolumes) {
  StartFrame();
  if (HasFatalFailure()) return;
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_GE(chart->newestTradesSeries, 0) << "the chart holds the newest trades for its side list";
  const std::vector<TradeRecord> day = Model().TodayTrades(0, index, ServerNow());
  ASSERT_GT(day.size(), static_cast<std::size_t>(kRecentTradesRequested)) << "the stock has traded all morning";
  const std::vector<TradeRecord> shown(day.end() - (kRecentTradesRequested - 1), day.end());
  TradeRecord* records = nullptr;
  int count = 0;
  ASSERT_TRUE(Pump([&] {
    CDataAgent::GetRecords(chart->newestTradesSeries, &records, &count);
    return records != nullptr && count == static_cast<int>(shown.size());
  })) << "the newest trades arrived: " << count;

  int differentVolumes = 0;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const TradeRecord& expected = shown[static_cast<std::size_t>(i)];
    EXPECT_EQ(records[i].time, expected.time);
    EXPECT_EQ(records[i].price, expected.price);
    EXPECT_EQ(records[i].volume, expected.volume) << "the trade's own volume";
    if (i > 0 && expected.volume != shown[static_cast<std::size_t>(i) - 1].volume) ++differentVolumes;
  }
  EXPECT_GT(differentVolumes, 0) << "the trades are not all of one size";
  ASSERT_NE(chart->StringGrid1, nullptr);
  chart->UpdateSideList(true);
  EXPECT_EQ(chart->StringGrid1->RowCount(), count + 1) << "a header and one row per trade";
}

// 商品叠加 and 套利分析 as the trader sees them: the overlaid instrument's bars are asked for once
// and its copy of the main indicator is calculated over them; arbitrage against it fills one
// difference per partner bar.
TEST_F(KLineEndToEnd, AnOverlayAsksForItsBarsOnceAndArbitrageComparesThem) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR other(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_NE(chart->panes[0], nullptr);
  EXPECT_EQ(chart->panes[0]->calculatedBarCount, chart->barCount) << "the main indicator is calculated";
  // The moving averages over the bars (MaOnK, on by default), calculated too.
  ASSERT_STREQ(chart->panes[0]->name, "K");
  ASSERT_NE(chart->panes[0]->next, nullptr);
  EXPECT_STREQ(chart->panes[0]->next->name, "MA");
  EXPECT_EQ(chart->panes[0]->next->calculatedBarCount, chart->barCount);

  const std::uint64_t asked = Received(kBarsRequestWire);
  chart->AddOverlay(other, true, true);
  ASSERT_EQ(chart->OverlayListLength(), 1);
  zuvo::chart::COverlappedStock* overlay = chart->OverlayRecord(0);
  ASSERT_TRUE(PumpUntilOverlayCalculated(overlay))
      << "the overlay's bars arrived and its indicator was calculated over them";
  main_.Pump();
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "one request for the overlay's bars";
  EXPECT_STREQ(overlay->indicator->name, chart->panes[0]->name);

  chart->StartArbitrage(other, 3, zuvo::chart::kArbitrageDifference, true);
  ASSERT_TRUE(chart->InArbitrage());
  ASSERT_TRUE(Pump([&] { return chart->panes[0]->calculatedBarCount > 0; }));
  EXPECT_EQ(chart->panes[0]->calculatedBarCount, static_cast<std::uint32_t>(OverlayBarCount(overlay)));
  const CZvIndexVariable* difference = chart->panes[0]->GetVariable(0);
  ASSERT_NE(difference, nullptr);
  const double last = difference->GetValue(chart->panes[0]->calculatedBarCount - 1);
  EXPECT_TRUE(last == last) << "a number";
}

// 套利分析 with 后复权 on, as the trader sees it: 600100 less 600200, two shares with ex-rights
// events of their own, compares both legs in the same adjustment, bar by bar: the chart's
// adjusted close less the partner's adjusted close. Against the partner's unadjusted bars the
// lifted chart would stand far above it.
TEST_F(KLineEndToEnd, ArbitrageWithBackwardAdjustmentComparesBothLegsAdjusted) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR partner(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  chart->N25Click(chart->N28);
  ASSERT_TRUE(chart->N28->Checked()) << "后复权";
  chart->StartArbitrage(partner, 3, zuvo::chart::kArbitrageDifference, true);
  ASSERT_TRUE(chart->InArbitrage());
  zuvo::chart::COverlappedStock* record = chart->OverlayRecord(0);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(Pump([&] {
    const int bars = OverlayBarCount(record);
    return bars > 0 && chart->panes[0]->calculatedBarCount == static_cast<std::uint32_t>(bars) &&
           !chart->weights.empty() && !record->weights.empty();
  })) << "the partner's bars and both instruments' ex-rights events arrived";
  main_.Pump();

  // Each leg adjusted by its own events as the server's market has them.
  const auto adjusted = [](int index, std::vector<ChartBar> bars) {
    const std::vector<zuvo::model::WeightRecord> events = Model().Weights(0, index, PackedDate(bars.back().time));
    std::vector<WeightRecord> weights(events.size());
    std::memcpy(weights.data(), events.data(), events.size() * sizeof(WeightRecord));
    zuvo::chart::AdjustBars(zuvo::chart::WeightMode::kBackward, bars.data(), static_cast<int>(bars.size()),
                            weights.data(), static_cast<int>(weights.size()));
    return bars;
  };
  ChartBar* ownRecords = nullptr;
  int ownCount = 0;
  CDataAgent::GetRecords(chart->barSeries, &ownRecords, &ownCount);
  ChartBar* partnerRecords = nullptr;
  int partnerCount = 0;
  CDataAgent::GetRecords(record->series, &partnerRecords, &partnerCount);
  ASSERT_GT(ownCount, 250);
  ASSERT_GT(partnerCount, 250);
  const std::vector<ChartBar> own = adjusted(instrument.index, {ownRecords, ownRecords + ownCount});
  const std::vector<ChartBar> other = adjusted(partner.index, {partnerRecords, partnerRecords + partnerCount});
  ASSERT_NE(other.front().close, partnerRecords[0].close) << "the partner's oldest bars are lifted by its events";

  const CZvIndexVariable* difference = chart->panes[0]->GetVariable(0);
  ASSERT_NE(difference, nullptr);
  int compared = 0;
  for (int i = 0; i < partnerCount; ++i) {
    const auto at = std::find_if(own.begin(), own.end(), [&](const ChartBar& bar) { return bar.time == other[i].time; });
    if (at == own.end()) continue;
    const double expected = at->close / static_cast<double>(GetInstrumentRecord(instrument)->priceDivisor) -
                            other[static_cast<std::size_t>(i)].close /
                                static_cast<double>(GetInstrumentRecord(partner)->priceDivisor);
    EXPECT_NEAR(difference->GetValue(static_cast<std::uint32_t>(i)), expected, 1e-9) << "bar " << i;
    if (HasFailure()) return;
    ++compared;
  }
  EXPECT_GT(compared, 250);

  // 商品叠加 of the same partner in absolute prices: its K-line is drawn in the same adjustment
  // as the chart's, bar by bar.
  chart->AddOverlay(partner, false, true);
  ASSERT_FALSE(chart->InArbitrage());
  zuvo::chart::COverlappedStock* overlay = chart->OverlayRecord(0);
  ASSERT_NE(overlay, nullptr);
  ASSERT_TRUE(PumpUntilOverlayCalculated(overlay));
  ASSERT_FALSE(overlay->weights.empty());
  const CZvIndexVariable* sticks = overlay->indicator->GetVariable(0);
  ASSERT_NE(sticks, nullptr);
  ASSERT_EQ(sticks->style, kStyleKStick);
  ASSERT_NE(sticks->values, nullptr);
  const auto* drawn = static_cast<const ChartBar*>(sticks->values);
  for (int i = 0; i < partnerCount; ++i) {
    EXPECT_EQ(drawn[i].close, other[static_cast<std::size_t>(i)].close) << "bar " << i;
    if (HasFailure()) return;
  }
}

// An index's day bars in the data window and the bar table (F1), as a trader reads them: the
// newest bar's volume is the same figure in both, and every caption and value of the data
// window shows whole in its font (the index's volume and amount are the widest figures).
TEST_F(KLineEndToEnd, AnIndexsNumbersShowWholeAndAlikeInTheDataWindowAndTheBarTable) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "000001")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  frame_->Show();
  main_.Pump();

  // Left switches the cross-hair on at the newest bar and shows the data window.
  WORD key = VK_LEFT;
  chart->FormKeyDown(nullptr, key, TShiftState{});
  main_.Pump();
  ASSERT_TRUE(chart->Panel2->Visible());
  ASSERT_GE(chart->crossColumn, 0);
  const int k = FindBarByTime(chart->bars, static_cast<int>(chart->barCount),
                              chart->timeAxis[static_cast<std::size_t>(chart->crossColumn)]);
  ASSERT_GE(k, 0);
  char volume[32];
  std::snprintf(volume, sizeof volume, "%.0f", static_cast<double>(chart->bars[k].volume));
  EXPECT_EQ(chart->Label18->Caption(), volume);
  TLabel* labels[] = {chart->Label1,  chart->Label2,  chart->Label3,  chart->Label4,  chart->Label5,  chart->Label6,
                      chart->Label7,  chart->Label8,  chart->Label9,  chart->Label11, chart->Label12, chart->Label13,
                      chart->Label14, chart->Label15, chart->Label16, chart->Label17, chart->Label18, chart->Label19};
  for (TLabel* label : labels) {
    SCOPED_TRACE(label->Caption());
    EXPECT_LE(TextWidthIn(label), label->Width()) << "shown whole";
    EXPECT_LE(label->Left() + label->Width(), chart->Panel2->Width()) << "inside the window";
  }

  // F1: the bar table's volume column shows the same figure.
  chart->ViewKeyCommand(28);
  ASSERT_TRUE(chart->BarTableShown());
  EXPECT_EQ(Trimmed(chart->BarTableCellAt(5, k + 1).text), volume);
}

// The pane titles of the shipped indicators on a stock: the moving averages in the stock's
// two decimals, volumes whole, MACD's lines in three; no line in the formula default of four.
TEST_F(KLineEndToEnd, PaneTitlesShowEachLineWithTheDecimalsItsValuesNeed) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  chart->AttachIndicator("MACD", 1);
  const std::map<std::string, std::string> values = TitleValues([&] { chart->PaintChart(); });
  const std::map<std::string, int> wanted = {{"MA5", 2},    {"MA10", 2},  {"MA20", 2}, {"MA60", 2}, {"VOLUME", 0},
                                             {"MAVOL1", 0}, {"MAVOL2", 0}, {"DIF", 3}, {"DEA", 3},  {"MACD", 3}};
  for (const auto& [name, decimals] : wanted) {
    SCOPED_TRACE(name);
    const auto shown = values.find(name);
    ASSERT_NE(shown, values.end()) << "the title shows " << name;
    EXPECT_EQ(DecimalsOf(shown->second), decimals) << shown->second;
  }
}

// A page saved with an overlay and opened again: the overlay hides the moving averages over
// the main pane, which were never calculated behind it. Esc drops the overlay and the chart
// paints the averages at once, with their values in the title.
TEST_F(KLineEndToEnd, EscOnAReopenedPageWithAnOverlayShowsTheMovingAveragesAtOnce) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR other(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  chart->AddOverlay(other, true, true);
  ASSERT_TRUE(PumpUntilOverlayCalculated(chart->OverlayRecord(0)));
  SaveAndReopen("overlay.ppg", &chart);
  if (HasFatalFailure()) return;
  ASSERT_EQ(frame_->PageWindow()->cells.GetSize(), 1);
  ASSERT_TRUE(PumpUntilOverlayCalculated(chart->OverlayRecord(0)));
  CZvIndex* ma = chart->panes[0]->next;
  ASSERT_NE(ma, nullptr);
  ASSERT_STREQ(ma->name, "MA");

  std::map<std::string, std::string> values = TitleValues([&] {
    WORD key = VK_ESCAPE;
    chart->FormKeyDown(nullptr, key, TShiftState{});
  });
  ASSERT_EQ(chart->overlayList, nullptr);
  EXPECT_EQ(ma->calculatedBarCount, chart->barCount);
  ASSERT_TRUE(values.count("MA5"));
  // The newest five closes' average, in the stock's decimals.
  double sum = 0;
  for (std::uint32_t i = chart->barCount - 5; i < chart->barCount; ++i) sum += chart->bars[i].close / 100.0;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.2f", sum / 5);
  EXPECT_EQ(values["MA5"], expected);
}

// The window's pixels, every third one each way.
std::vector<COLORREF> Snapshot(HWND window, int width, int height) {
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(window);
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return pixels;
}

// 选项 from the main window's menu, closed with 确定 and nothing changed: the chart a trader
// zoomed keeps its zoom, and its rising bars stay as they were drawn (solid, the chart's own
// default): the screen does not change.
TEST_F(KLineEndToEnd, OptionsOkWithNothingChangedLeavesTheChartAsItWas) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  frame_->Show();
  main_.Pump();
  WORD down = VK_DOWN;   // the trader narrows the bars
  chart->FormKeyDown(nullptr, down, TShiftState{});
  main_.Pump();
  const int zoom = chart->zoomLevel;
  ASSERT_NE(zoom, TQuoteOptionDlg::kDefaultZoomLevel);
  const std::vector<COLORREF> before = Snapshot(chart->Handle(), chart->Width(), chart->Height());

  bool shown = false;
  runner_->Add("QuoteOptionDlg", [&](TForm& form) {
    shown = true;
    static_cast<TQuoteOptionDlg&>(form).XPButton1->Click();
  });
  frame_->O2Click(nullptr);
  main_.Pump();
  ASSERT_TRUE(shown) << "the options dialog opened";
  EXPECT_EQ(chart->zoomLevel, zoom) << "the chart keeps its zoom";
  EXPECT_EQ(zuvo::chart::KLineChartSettings().klineMode, 0) << "rising bars stay solid";
  chart->PaintChart();
  chart->PresentChart();
  main_.Pump();
  EXPECT_TRUE(Snapshot(chart->Handle(), chart->Width(), chart->Height()) == before) << "nothing changed on screen";
}

// A right click on MACD's title while the moving averages are selected: 修改公式 opens MACD's
// formula, the indicator under the mouse.
TEST_F(KLineEndToEnd, ARightClickOnAnIndicatorsTitleActsOnThatIndicator) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  chart->AttachIndicator("MACD", 1);
  frame_->Show();
  main_.Pump();
  int macdPane = -1;
  for (int p = 1; p < chart->paneCount; ++p)
    if (std::string(chart->panes[p]->name) == "MACD") macdPane = p;
  ASSERT_GT(macdPane, 0);
  CZvIndex* averages = chart->panes[0]->next;
  ASSERT_NE(averages, nullptr);
  ASSERT_STREQ(averages->name, "MA");
  auto centre = [](const CZvIndex* index) {
    const std::int32_t* r = index->titleRect;
    return POINT{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  };
  const HWND window = chart->Handle();
  const POINT ma = centre(averages);
  zuvo::platform::SimulateMouse(window, WM_LBUTTONDOWN, ma.x, ma.y, MK_LBUTTON);
  zuvo::platform::SimulateMouse(window, WM_LBUTTONUP, ma.x, ma.y, 0);
  main_.Pump();
  ASSERT_EQ(averages->selected, 1) << "MA selected by a left click on its title";

  std::string edited;
  boxes_->Answer(IDYES);   // a shipped indicator: the user confirms editing it
  runner_->Add("TIndexEditorDlg", [&](TForm& form) {
    edited = static_cast<TIndexEditorDlg&>(form).Indicator().name;
    form.SetModalResult(mrCancel);
  });
  zuvo::platform::ScopedScriptedMenus menus;
  menus->Choose("F1");
  const POINT macd = centre(chart->panes[macdPane]);
  zuvo::platform::SimulateMouse(window, WM_RBUTTONDOWN, macd.x, macd.y, MK_RBUTTON);
  zuvo::platform::SimulateMouse(window, WM_RBUTTONUP, macd.x, macd.y, 0);
  main_.Pump();
  ASSERT_EQ(menus->ShownMenus().size(), 1u) << "the menu opened";
  EXPECT_EQ(chart->panes[macdPane]->selected, 1);
  EXPECT_EQ(averages->selected, 0);
  EXPECT_EQ(edited, "MACD") << "修改公式 opened the formula of the indicator right-clicked";
}

// A page saved with an overlay keeps the indicators chained over its main pane: opened again,
// the chart holds them in their order, and they show when the overlay goes.
TEST_F(KLineEndToEnd, APageSavedWithAnOverlayKeepsItsChainedMainPaneIndicators) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "600100")));
  const STKPTR other(0, 0, static_cast<unsigned short>(Index(0, "600200")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart));
  chart->AttachIndicator("BOLL", 1);
  auto chain = [](const TTechFormView* view) {
    std::vector<std::string> names;
    for (const CZvIndex* index = view->panes[0]; index != nullptr; index = index->next) names.emplace_back(index->name);
    return names;
  };
  const std::vector<std::string> saved = chain(chart);
  ASSERT_EQ(saved, (std::vector<std::string>{"K", "MA", "BOLL"}));
  chart->AddOverlay(other, true, true);
  ASSERT_TRUE(PumpUntilOverlayCalculated(chart->OverlayRecord(0)));
  SaveAndReopen("chained.ppg", &chart);
  if (HasFatalFailure()) return;
  EXPECT_EQ(chain(chart), saved) << "the chained indicators came back in their order";

  WORD key = VK_ESCAPE;
  chart->FormKeyDown(nullptr, key, TShiftState{});
  ASSERT_EQ(chart->overlayList, nullptr);
  for (const CZvIndex* index = chart->panes[0]; index != nullptr; index = index->next)
    EXPECT_EQ(index->calculatedBarCount, chart->barCount) << index->name << " calculated once the overlay went";
}

// Sunday 2024-06-30 10:21 Beijing time: the server replays Friday's session while the client's
// calendar says Sunday. The server's history ends on Thursday, the last day it has completed;
// once its pushed trades show the day trading, the daily chart ends with the replayed Friday's
// bar made from the quote, as on a weekday, like everything else on the screen.
TEST_F(KLineEndToEnd, AtTheWeekendTheDailyChartEndsWithTheReplayedDaysBar) {
  clockStart_ = zuvo::quoteserver::ClockStart::kAuto;
  StartFrame(quoteservertest::kSampleNow + 86400 + 2 * 3600 + 21 * 60);
  if (HasFatalFailure()) return;
  ASSERT_NE(server_->Command("status").find(", replay, "), std::string::npos);
  server_->SetManualClock(server_->Now());
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  const PackedTime thursday = MakePackedTime(2024, 6, 27);
  const PackedTime friday = MakePackedTime(2024, 6, 28);
  ASSERT_EQ(chart->bars[chart->barCount - 1].time, thursday) << "the server's history";

  ASSERT_NO_FATAL_FAILURE(ConnectPushClient());
  ASSERT_NO_FATAL_FAILURE(SubscribePage());
  const QuoteRecord& quote = Table(0)->quotes[index];
  ASSERT_TRUE(Pump([&] { return quote.last != 0; })) << "the pushed quote";
  server_->StepClock(60);
  Later(60 * 1000);
  const float volumeBefore = quote.volume;
  server_->PushStep();
  ASSERT_TRUE(Pump([&] { return quote.volume != volumeBefore; })) << "the replay's trades";
  ASSERT_TRUE(Pump([&] {
    return chart->barCount > 1 && chart->bars[chart->barCount - 1].time == friday &&
           chart->bars[chart->barCount - 1].close == quote.last;
  })) << "the chart ends on " << chart->bars[chart->barCount - 1].time;
  const ChartBar& today = chart->bars[chart->barCount - 1];
  EXPECT_EQ(chart->bars[chart->barCount - 2].time, thursday);
  EXPECT_EQ(today.open, quote.open);
  EXPECT_EQ(today.high, quote.high);
  EXPECT_EQ(today.low, quote.low);
}

// A machine whose clock disagrees with its files': every file time reads back two days old,
// so each bar reply's stamp reads as another day's. The chart asks for its day bars once; read
// again and again (its series reloaded, the page opened anew) it never asks for them again in
// the same minute, and it keeps every bar the server sent.
TEST_F(KLineEndToEnd, FileTimesReadBackDaysOldNeverMakeTheChartAskInALoop) {
  StartFrame();
  if (HasFatalFailure()) return;
  zuvo::platform::files::ScopedFileTimeShift shift(-2 * 86400);
  const int index = Index(0, "600100");
  const STKPTR instrument(0, 0, static_cast<unsigned short>(index));
  const std::uint64_t asked = Received(kBarsRequestWire);
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr) << "the page holds the real K-line chart";
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  ASSERT_TRUE(AwaitIdle());
  const std::uint32_t bars = chart->barCount;
  const ChartBar last = chart->bars[bars - 1];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Later(kRepeatWindowMs);
    ReloadInstrumentAgents(instrument);
    ASSERT_TRUE(AwaitIdle()) << "the series settles";
    chart = MakePage(instrument);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(PumpUntilLoaded(chart));
    ASSERT_TRUE(AwaitIdle()) << "the page settles";
    EXPECT_EQ(chart->barCount, bars) << "no bar cut and left missing";
    EXPECT_EQ(chart->bars[chart->barCount - 1].time, last.time);
  }
  EXPECT_EQ(Received(kBarsRequestWire) - asked, 1u) << "the day bars were asked for once";
}

}  // namespace

// The data window opened by the keyboard on an index (an eleven-digit volume, wider than the
// window's built width). With the price axis at the left the window sits in the band under the
// title strip, and the band is as wide as the window: neither the main pane's title ("K" first)
// nor the first bars lie under it, on screen (the window's own rectangle read back, the bars'
// pixels painted right of it). A double click on the first bar reads that bar. At the right the
// band and the plot stay as they were, and the window ends at the chart's right edge.
TEST_F(KLineEndToEnd, TheDataWindowCoversNeitherTheMainTitleNorTheFirstBars) {
  StartFrame();
  if (HasFatalFailure()) return;
  const STKPTR instrument(0, 0, static_cast<unsigned short>(Index(0, "000001")));
  TTechFormView* chart = MakePage(instrument);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(PumpUntilLoaded(chart)) << "the bars arrived";
  frame_->Show();
  main_.Pump();
  const HWND window = chart->Handle();
  ASSERT_NE(chart->panes[0], nullptr);
  ASSERT_STREQ(chart->panes[0]->name, "K");
  // Rising and falling bars in colours of their own, for their pixels to be found (the table
  // given back at the end).
  struct KeptColours {
    COLORREF rising = ColorTable[index_draw::kRisingColour];
    COLORREF falling = ColorTable[index_draw::kFallingColour];
    ~KeptColours() {
      ColorTable[index_draw::kRisingColour] = rising;
      ColorTable[index_draw::kFallingColour] = falling;
    }
  } kept;
  ColorTable[index_draw::kRisingColour] = RGB(0xFF, 0x20, 0x20);
  ColorTable[index_draw::kFallingColour] = RGB(0x20, 0xFF, 0x20);
  const std::uint32_t flags = chart->attr.propertyFlags & ~(kPropertyPriceAxisRight |
                                                           kPropertyPriceAxisHidden);
  const auto press = [&](int key) {
    zuvo::platform::SimulateKey(window, key, true, 0);
    zuvo::platform::SimulateKey(window, key, false, 0);
    main_.Pump();
  };
  // The data window's rectangle in the chart's client coordinates, as the window system has it.
  const auto dataWindow = [&] {
    RECT r{};
    GetWindowRect(chart->Panel2->Handle(), &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };

  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "price axis at the right" : "price axis at the left");
    // As the properties dialog's OK sets the side.
    chart->attr.propertyFlags = right ? flags | kPropertyPriceAxisRight : flags;
    chart->FormResize(nullptr);
    main_.Pump();
    press(VK_LEFT);   // the cross-hair and the data window on, at the newest bar
    press(VK_HOME);   // the cross-hair to the first visible bar
    ASSERT_TRUE(chart->Panel2->Visible());
    const int first = static_cast<int>(chart->FirstVisibleBar());
    ASSERT_EQ(chart->crossColumn, first);
    const RECT panel = dataWindow();
    ASSERT_GT(panel.right, panel.left);
    EXPECT_GT(panel.right - panel.left, zuvo::chart::kDataWindowWidth) << "wider than the window's built width";
    EXPECT_LE(TextWidthIn(chart->Label11), chart->Label11->Width()) << "the date shows whole";
    EXPECT_LE(TextWidthIn(chart->Label18), chart->Label18->Width()) << "the volume shows whole";

    const RECT main = chart->paneRects[0];
    const std::int32_t* title = chart->panes[0]->titleRect;
    ASSERT_LT(title[0], title[2]) << "the main title is drawn";
    const int w = zuvo::chart::ZoomOf(chart->zoomLevel).width;
    const int firstLeft = chart->ColumnCentre(first) - w / 2;
    if (!right) {
      EXPECT_EQ(panel.top, main.top + 1) << "under the title strip, over the main title's row";
      EXPECT_LE(panel.right, chart->chartRect.left + chart->axisBandWidth) << "inside the band";
      EXPECT_LE(panel.right, title[0]) << "the title's \"K\" is not under the window";
      EXPECT_LE(panel.right, firstLeft) << "nor the first bar";
      // The first bar as painted: the leftmost pixel of a rising or falling bar in the main
      // pane, from the window's left edge on (the chart's frame lies left of it), lies right of
      // the window.
      HDC dc = GetDC(window);
      int leftmost = INT_MAX;
      for (int y = title[3] + 2; y < main.bottom - 2; ++y)
        for (int x = panel.left; x < std::min<int>(leftmost, chart->chartRect.right); ++x) {
          const COLORREF pixel = GetPixel(dc, x, y);
          if (pixel == ColorTable[index_draw::kRisingColour] || pixel == ColorTable[index_draw::kFallingColour]) leftmost = x;
        }
      ReleaseDC(window, dc);
      ASSERT_NE(leftmost, INT_MAX) << "bars are painted";
      EXPECT_GE(leftmost, panel.right) << "the first bar shows whole";

      // The mouse: Esc, then a double click on the first bar reads that bar.
      press(VK_ESCAPE);
      ASSERT_FALSE(chart->Panel2->Visible());
      const int y = (main.top + main.bottom) / 2;
      const int x = chart->ColumnCentre(first);
      zuvo::platform::SimulateMouse(window, WM_MOUSEMOVE, x, y, 0);
      zuvo::platform::SimulateMouse(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
      zuvo::platform::SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
      zuvo::platform::SimulateMouse(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
      zuvo::platform::SimulateMouse(window, WM_LBUTTONUP, x, y, 0);
      main_.Pump();
      ASSERT_TRUE(chart->Panel2->Visible());
      EXPECT_EQ(chart->crossColumn, first);
      EXPECT_EQ(dataWindow().right, panel.right) << "the window keeps its place";
    } else {
      EXPECT_EQ(chart->axisBandWidth, zuvo::chart::kDataWindowWidth + 1) << "the band as it was";
      EXPECT_EQ(chart->PlotRect(0).left, chart->chartRect.left);
      EXPECT_EQ(panel.right, chart->chartRect.right) << "the window ends at the chart's right edge";
      EXPECT_GE(panel.left, title[2]) << "the main title is not under the window";
    }
    press(VK_ESCAPE);
    ASSERT_FALSE(chart->Panel2->Visible());
  }
}
