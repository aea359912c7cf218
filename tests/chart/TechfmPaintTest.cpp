// The K-line chart's painting read back from its back buffer: frame lines, titles, the ex-rights
// triangle, the time labels, pane 0's margins, overlays in both coordinate modes, bad input, and
// the live repaint of the last bar against a full repaint of the same data.
#include "chart/KLineFixture.h"

#include "chart/Techfm.h"
#include "chart/Weights.h"
#include "core/CoreUtil.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaPools.h"
#include "formula/IndexModel.h"
#include "formula/IndexScale.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using klinetest::kLeftBand;
using zuvo::chart::TTechFormView;

constexpr COLORREF kPaintBackground = RGB(250, 250, 250);   // COLOR01
constexpr COLORREF kPaintFrame = RGB(10, 20, 200);           // COLOR14
constexpr COLORREF kMark = RGB(200, 20, 10);            // COLOR20
constexpr COLORREF kPaintText = RGB(20, 120, 20);            // COLOR30

// Daily bars swinging around 10.00 (prices in thousandths): closes follow a sine of period 25,
// each bar 0.30 high and low of its close.
std::vector<ChartBar> SwingBars(int count) {
  std::vector<ChartBar> bars = klinetest::DailyBars(count);
  for (int i = 0; i < count; ++i) {
    ChartBar& bar = bars[static_cast<std::size_t>(i)];
    const auto close = static_cast<std::uint32_t>(10000 + std::lround(1000 * std::sin(i * 2 * M_PI / 25)));
    bar.close = close;
    bar.open = i % 2 == 0 ? close - 100 : close + 100;
    bar.high = close + 300;
    bar.low = close - 300;
    bar.volume = static_cast<float>(1000 + (i * 37) % 500);
  }
  return bars;
}

class KLinePaintTest : public klinetest::KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    CreateFormulaPools();
    ColorTable[0] = kPaintBackground;
    ColorTable[13] = kPaintFrame;
    ColorTable[19] = kMark;
    ColorTable[29] = kPaintText;
    Formula("K", "C,KSTICK;");
    Formula("MA", "MA5:MA(C,5);MA10:MA(C,10);MA20:MA(C,20);MA60:MA(C,60);");
    Formula("VOL", "VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,5);MAVOL2:MA(VOLUME,10);");
    Formula("MACD", "DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;");
    auto* group = new CZvIndexGroup("paint");
    style_ = Define(group, "STY", 2);
    Define(group, "NANL", 1)->SetFormulaText("A:LN(0-C);B:MA(C,5);");
    IndexManager()->AddGroup(group);
  }
  void TearDown() override {
    KLineFixture::TearDown();
    DestroyFormulaPools();
  }

  static void Formula(const char* name, const char* text) {
    CZvIndex* definition = IndexManager()->FindIndex(name);
    ASSERT_NE(definition, nullptr);
    definition->SetFormulaText(text);
  }
  static CZvIndex* Define(CZvIndexGroup* group, const char* name, std::uint32_t placement) {
    auto* index = new CZvIndex();
    std::snprintf(index->name, sizeof index->name, "%s", name);
    index->flags = placement;
    group->AddIndex(index);
    return index;
  }

  // The layout a resize gives a client of width x height (chart from 0, no side panel), the
  // back buffer made, the indicators calculated and the chart painted once.
  static void LayOut(TTechFormView* view, int width, int height) {
    view->chartRect = RECT{0, 0, width, height};
    int y = zuvo::chart::kTitleStripHeight;
    const int span = height - zuvo::chart::kTitleStripHeight - zuvo::chart::kTimeStripHeight;
    for (int i = 0; i < view->paneCount; ++i) {
      const int bottom = i == view->paneCount - 1 ? height - zuvo::chart::kTimeStripHeight
                                                  : static_cast<int>(span * view->paneRatios[i] + y);
      view->paneRects[i] = RECT{0, y, width, bottom};
      y = bottom;
    }
    if (view->backBuffer == nullptr) view->backBuffer = new EDibBitmap();
    view->backBuffer->Create(nullptr, width, height);
    view->RecalculateIndicators(nullptr, false);
    view->PaintChart();
  }

  TTechFormView* Chart(const std::vector<ChartBar>& bars, std::initializer_list<const char*> panes, int width = 800,
                       int height = 600, std::uint32_t properties = 0, int cycle = 8, int n = 0) {
    WriteBars("day", "600000.day", bars);
    TTechFormView* view = MakeKLine(Sh(0), klinetest::PageRecord(panes), cycle, n, width, height, properties);
    LayOut(view, width, height);
    return view;
  }

  static std::vector<COLORREF> Pixels(TTechFormView* view) {
    std::vector<COLORREF> out;
    EDibBitmap& dib = *view->backBuffer;
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x) out.push_back(dib.GetPixelDirect(x, y));
    return out;
  }

  // Text drawn as the chart draws it, in font entry `font` and COLOR30 over COLOR01, compared
  // with the buffer over the text's extent.
  static void ExpectTextAt(TTechFormView* view, int x, int y, const char* text, int font, COLORREF colour = kPaintText) {
    EDibBitmap reference;
    ASSERT_TRUE(reference.Create(nullptr, view->backBuffer->width, view->backBuffer->height));
    SIZE size{};
    {
      EDibBitmapDc scope(reference);
      HDC dc = scope.dc();
      const RECT all{0, 0, reference.width, reference.height};
      HBRUSH brush = CreateSolidBrush(kPaintBackground);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      const FontRecord& record = FontTable[font];
      HFONT f = CreateFontA(record.height, 0, 0, 0, record.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                            0, record.face);
      HGDIOBJ old = SelectObject(dc, f);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colour);
      TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
      GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
      SelectObject(dc, old);
      DeleteObject(f);
    }
    ASSERT_GT(size.cx, 0);
    int textPixels = 0;
    for (int yy = y; yy < y + size.cy; ++yy) {
      for (int xx = x; xx < x + size.cx; ++xx) {
        const COLORREF want = reference.GetPixelDirect(xx, yy);
        if (want != kPaintBackground) ++textPixels;
        ASSERT_EQ(view->backBuffer->GetPixelDirect(xx, yy), want) << text << " at " << xx << "," << yy;
      }
    }
    EXPECT_GT(textPixels, 0) << text;
  }

  // Writes the last bar of the chart's series as a live quote would and delivers the update.
  static void LiveQuote(TTechFormView* view, int closeStep) {
    CDataAgent* series = GetAgent(view->barSeries);
    ASSERT_NE(series, nullptr);
    ChartBar& last = static_cast<ChartBar*>(series->records)[series->recordCount - 1];
    last.close = static_cast<std::uint32_t>(static_cast<int>(last.close) + closeStep);
    last.volume += 7;
    view->OnAgentData(0, view->barSeries);
  }

  static int WidthOf(const char* text, int font) {
    HDC dc = GetDC(nullptr);
    const FontRecord& record = FontTable[font];
    HFONT f = CreateFontA(record.height, 0, 0, 0, record.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                          record.face);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    DeleteObject(f);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(size.cx);
  }

  CZvIndex* style_ = nullptr;
};

// ---- Frame, titles, marks, labels ----------------------------------------------------------------

TEST_F(KLinePaintTest, FrameLinesBandBorderAndPaneBottoms) {
  TTechFormView* view = Chart(SwingBars(60), {"K", "VOL", "MACD"});
  EDibBitmap& dib = *view->backBuffer;
  // Under the title strip and over the time strip, across the chart.
  for (int x : {0, 30, 400, 799}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(dib.GetPixelDirect(x, 18), kPaintFrame);
    EXPECT_EQ(dib.GetPixelDirect(x, 600 - 16), kPaintFrame);
  }
  // The band border at the band's width, from the title strip down.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(dib.GetPixelDirect(kLeftBand, view->paneRects[p].top + 5), kPaintFrame) << p;
  EXPECT_EQ(dib.GetPixelDirect(kLeftBand, 599), kPaintFrame);
  EXPECT_NE(dib.GetPixelDirect(kLeftBand, 10), kPaintFrame);
  // Each pane but the last ends on a line across the chart.
  for (int p = 0; p < 2; ++p) EXPECT_EQ(dib.GetPixelDirect(795, view->paneRects[p].bottom), kPaintFrame) << p;
  EXPECT_NE(dib.GetPixelDirect(795, view->paneRects[2].bottom - 1), kPaintFrame);
}

TEST_F(KLinePaintTest, BandAtTheRightMovesTheBorder) {
  TTechFormView* view = Chart(SwingBars(60), {"K"}, 800, 400, 0x40);
  EXPECT_EQ(view->backBuffer->GetPixelDirect(800 - 61, 100), kPaintFrame);
  EXPECT_NE(view->backBuffer->GetPixelDirect(61, 100), kPaintFrame);
}

TEST_F(KLinePaintTest, TitleNamesPeriodAndAdjustment) {
  struct Case {
    int cycle;
    int n;
    bool forward;
    const char* title;
    const char* corner;
  } cases[] = {{3, 7, true, "浦发银行(600000)<7分 前复权>", "7分"}, {8, 0, false, "浦发银行(600000)<日线>", "日线"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TTechFormView* view = Chart(SwingBars(60), {"K"}, 800, 400, 0, c.cycle, c.n);
    if (c.forward) {
      view->N27->SetChecked(true);
      view->PaintChart();
    }
    ExpectTextAt(view, 2, 3, c.title, 15);
    // The corner text ends 4 pixels left of the band border.
    HDC dc = GetDC(nullptr);
    const FontRecord& record = FontTable[6];
    HFONT font = CreateFontA(record.height, 0, 0, 0, record.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             record.face);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, c.corner, static_cast<int>(std::strlen(c.corner)), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    ExpectTextAt(view, kLeftBand - 4 - size.cx, 400 - 16 + 2, c.corner, 6);
  }
}

// A last price without a previous close reads "---" (in the colour of its comparison with 0), and
// an open of 0 reads "---" in the no-change colour.
TEST_F(KLinePaintTest, QuoteLineShowsDashesWithoutAPreviousCloseOrAnOpen) {
  TMarketData* table = GetMarketTable(0);
  ASSERT_TRUE(table != nullptr && table->quotes != nullptr);
  QuoteRecord& quote = table->quotes[0];
  quote = QuoteRecord{};
  quote.last = 10500;
  quote.high = 10600;
  quote.low = 10400;
  quote.updateTime = (10u << 12) | (30u << 6) | 5u;
  TTechFormView* view = Chart(SwingBars(60), {"K"}, 900, 400);
  int hour = 10;
  ShiftHourToZone(0, GetInstrumentRecord(Sh(0))->category, &hour);
  const std::string head = FormatText("[%02d:%02d:%02d] 最新:", hour, 30, 5);
  ExpectTextAt(view, 180, 3, head.c_str(), 15);
  const int dashes = 180 + WidthOf(head.c_str(), 15);
  // No previous close: the price neither rose nor fell, so the level colour.
  ExpectTextAt(view, dashes, 3, "---", 15, kMark);
  const int open = dashes + WidthOf("---", 15) + 8 + WidthOf("今开:", 15);
  ExpectTextAt(view, open, 3, "---", 15, kMark);
}

TEST_F(KLinePaintTest, ExRightsTriangleOfSevenStrokes) {
  const std::vector<ChartBar> bars = SwingBars(60);
  WeightRecord event{};
  event.date = bars[40].time;
  event.bonusShares = 10000;
  testsupport::WriteBytes(install.data() / "SH" / "weight" / "600000.wgt",
                          std::string(reinterpret_cast<const char*>(&event), sizeof event));
  TTechFormView* view = Chart(bars, {"K", "VOL"});
  ASSERT_EQ(view->weights.count(), 1);
  ASSERT_EQ(view->FirstVisibleBar(), 0u);
  // Column 40's centre at zoom 16: band + trunc(40 x 6 + 1 + 2.5).
  const int x = kLeftBand + 243;
  const int b = view->paneRects[0].bottom - 3;
  EDibBitmap& dib = *view->backBuffer;
  const int heights[7] = {1, 3, 5, 6, 5, 3, 1};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    for (int row = 0; row < heights[k]; ++row) EXPECT_EQ(dib.GetPixelDirect(x - 3 + k, b - row), kMark) << row;
    EXPECT_NE(dib.GetPixelDirect(x - 3 + k, b - heights[k]), kMark);
  }
  EXPECT_NE(dib.GetPixelDirect(x - 4, b), kMark);
  EXPECT_NE(dib.GetPixelDirect(x + 4, b), kMark);
  // No other column has one.
  EXPECT_NE(dib.GetPixelDirect(kLeftBand + 237, b), kMark);
}

TEST_F(KLinePaintTest, DailyLabelsStartLongThenShortAtMonthChanges) {
  const std::vector<ChartBar> bars = SwingBars(60);   // weekdays from 2024-03-01
  TTechFormView* view = Chart(bars, {"K"});
  ASSERT_EQ(view->FirstVisibleBar(), 0u);
  const int y = 600 - 16 + 2;
  auto centre = [](int column) { return kLeftBand + static_cast<int>(6.0 * column + 1 + 2.5); };
  auto widthOf = [](const char* text) { return WidthOf(text, 6); };
  // Column 0 never gets one; column 1 starts from key 0 and gets the long form.
  ExpectTextAt(view, std::max(centre(1) - widthOf("202403") / 2, kLeftBand + 2), y, "202403", 6);
  int april = 0;
  while (PackedMonth(bars[static_cast<std::size_t>(april)].time) != 4) ++april;
  ExpectTextAt(view, centre(april) - widthOf("04") / 2, y, "04", 6);
  int may = april;
  while (PackedMonth(bars[static_cast<std::size_t>(may)].time) != 5) ++may;
  ExpectTextAt(view, centre(may) - widthOf("05") / 2, y, "05", 6);
}

// ---- Ranges ------------------------------------------------------------------------------------------

TEST_F(KLinePaintTest, PaneZeroMarginsOnNormalAndReversedAxes) {
  // One pane 300 high: the plot is 297 rows, so the least pixels decide both margins.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    TTechFormView* view = Chart(SwingBars(60), {"K"}, 800, 300 + 34);
    ASSERT_EQ(view->paneRects[0].bottom - view->paneRects[0].top, 300);
    view->N37->SetChecked(reversed);
    view->PaintChart();
    const RECT plot{kLeftBand, view->paneRects[0].top, 800, view->paneRects[0].bottom - 3};
    double min = 0, max = 0;
    ASSERT_TRUE(view->panes[0]->GetValueRange(plot, static_cast<int>(view->FirstVisibleBar()), 123,
                                              view->timeAxis.data(), static_cast<int>(view->timeAxis.size()),
                                              view->bars, static_cast<int>(view->barCount), &min, &max, reversed, true));
    const double top = (reversed ? 14.0 : 7.0) / 297, bottom = (reversed ? 7.0 : 14.0) / 297;
    const double r = (max - min) / (1 - 21.0 / 297);
    EXPECT_DOUBLE_EQ(view->paneMax[0], max + top * r);
    EXPECT_DOUBLE_EQ(view->paneMin[0], min - bottom * r);
  }
}

TEST_F(KLinePaintTest, APaneTooLowForItsMarginsGetsNone) {
  TTechFormView* view = Chart(SwingBars(60), {"K"}, 800, 20 + 34);
  const RECT plot{kLeftBand, view->paneRects[0].top, 800, view->paneRects[0].bottom - 3};
  double min = 0, max = 0;
  ASSERT_TRUE(view->panes[0]->GetValueRange(plot, 0, 123, view->timeAxis.data(), static_cast<int>(view->timeAxis.size()),
                                            view->bars, static_cast<int>(view->barCount), &min, &max, false, true));
  EXPECT_DOUBLE_EQ(view->paneMin[0], min);
  EXPECT_DOUBLE_EQ(view->paneMax[0], max);
}

TEST_F(KLinePaintTest, OverlaysShareTheRangeInAbsoluteAndKeepTheirOwnInRelative) {
  std::vector<ChartBar> other = SwingBars(60);
  for (ChartBar& bar : other) {
    bar.close *= 3;
    bar.open *= 3;
    bar.high *= 3;
    bar.low *= 3;
  }
  WriteBars("day", "600001.day", other);
  for (bool relative : {false, true}) {
    SCOPED_TRACE(relative);
    TTechFormView* view = Chart(SwingBars(60), {"K", "VOL"});
    view->AddOverlay(Sh(1), relative, true);
    ASSERT_NE(view->overlayList, nullptr);
    ASSERT_NE(view->overlayList->indicator, nullptr);
    view->RecalculateIndicators(nullptr, false);
    view->PaintChart();
    const RECT plot{kLeftBand, view->paneRects[0].top, 800, view->paneRects[0].bottom - 3};
    const int axisLength = static_cast<int>(view->timeAxis.size());
    double mainMin = 0, mainMax = 0, overMin = 0, overMax = 0;
    ASSERT_TRUE(view->panes[0]->GetValueRange(plot, 0, 123, view->timeAxis.data(), axisLength, view->bars,
                                              static_cast<int>(view->barCount), &mainMin, &mainMax, false, false));
    CDataAgent* series = GetAgent(view->overlayList->series);
    ASSERT_NE(series, nullptr);
    ASSERT_TRUE(view->overlayList->indicator->GetValueRange(plot, 0, 123, view->timeAxis.data(), axisLength,
                                                            static_cast<const ChartBar*>(series->records),
                                                            series->recordCount, &overMin, &overMax, false, false));
    ASSERT_GT(overMax, mainMax);
    const double h = plot.bottom - plot.top;
    const double top = std::max(0.02, 7 / h), bottom = std::max(0.03, 14 / h);
    auto widen = [&](double lo, double hi, double* outLo, double* outHi) {
      const double r = (hi - lo) / (1 - top - bottom);
      *outHi = hi + top * r;
      *outLo = lo - bottom * r;
    };
    double wantMin = 0, wantMax = 0;
    if (relative) {
      widen(mainMin, mainMax, &wantMin, &wantMax);
      double oMin = 0, oMax = 0;
      widen(overMin, overMax, &oMin, &oMax);
      EXPECT_DOUBLE_EQ(view->overlayList->range[0], oMin);
      EXPECT_DOUBLE_EQ(view->overlayList->range[1], oMax);
    } else {
      widen(std::min(mainMin, overMin), std::max(mainMax, overMax), &wantMin, &wantMax);
      EXPECT_DOUBLE_EQ(view->overlayList->range[0], wantMin);
      EXPECT_DOUBLE_EQ(view->overlayList->range[1], wantMax);
    }
    EXPECT_DOUBLE_EQ(view->paneMin[0], wantMin);
    EXPECT_DOUBLE_EQ(view->paneMax[0], wantMax);
  }
}

// ---- Bad input ---------------------------------------------------------------------------------------

TEST_F(KLinePaintTest, BadInputPaintsInsideTheBuffer) {
  struct Case {
    const char* name;
    int bars;
    int width;
    int height;
    int zoom;
    int lowPane;       // 0, or the height forced on the last pane
    bool overlay;
    bool nanLine;
    bool crossOn;
  } cases[] = {
      {"zoom 0 at 1920", 15000, 1920, 1080, 0, 0, false, false, false},
      {"zoom 28", 300, 800, 600, 28, 0, false, false, false},
      {"1 x 1", 300, 1, 1, 16, 0, false, false, false},
      {"pane 17 high", 300, 800, 600, 16, 17, false, false, false},
      {"pane 18 high", 300, 800, 600, 16, 18, false, false, false},
      {"no bars with an overlay", 0, 800, 600, 16, 0, true, false, false},
      {"15000 bars with NaN lines", 15000, 1920, 1080, 16, 0, false, true, false},
      {"cross-hair column -1", 300, 800, 600, 16, 0, false, false, true},
  };
  const int savedMax = MaxDataRecords;
  MaxDataRecords = 16000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBars("day", "600001.day", SwingBars(50));
    TTechFormView* view = Chart(SwingBars(c.bars), {"K", "VOL", "MACD"}, c.width, c.height);
    if (c.nanLine) view->AttachIndicator("NANL", 1);
    if (c.overlay) view->AddOverlay(Sh(1), false, true);
    view->SetZoomLevel(c.zoom);
    if (c.lowPane > 0) {
      RECT& last = view->paneRects[view->paneCount - 1];
      last.top = last.bottom - c.lowPane;
      view->paneRects[view->paneCount - 2].bottom = last.top;
    }
    if (c.crossOn) {
      view->crossShown = true;
      view->hoverPoint = POINT{-5, -5};
    }
    view->RecalculateIndicators(nullptr, false);
    view->PaintChart();
    if (c.crossOn) {
      EXPECT_EQ(view->crossColumn, -1);
    }
    for (int p = 0; p < view->paneCount; ++p) {
      EXPECT_TRUE(std::isfinite(view->paneMin[p])) << p;
      EXPECT_TRUE(std::isfinite(view->paneMax[p])) << p;
    }
  }
  MaxDataRecords = savedMax;
}

TEST_F(KLinePaintTest, AFailedBufferDrawsNothing) {
  TTechFormView* view = Chart(SwingBars(60), {"K"});
  delete view->backBuffer;
  view->backBuffer = new EDibBitmap();   // never created: no bitmap
  const int before = view->paintCount;
  view->PaintChart();
  EXPECT_EQ(view->paintCount, before + 1);
  EXPECT_FALSE(view->RepaintLastBar());
}

// ---- The live repaint ---------------------------------------------------------------------------

// After a live quote the band repaint leaves the picture a full repaint draws, for each
// indicator style of the main pane, with smoothing off and on.
TEST_F(KLinePaintTest, LiveQuoteRepaintMatchesAFullRepaint) {
  const char* formulas[] = {
      "C,KSTICK;",
      "C,BARSTICK;",
      "C,KSTICK;M5:MA(C,5);M10:MA(C,10);M20:MA(C,20);",
      "C,KSTICK;T:MA(C,5),LINETHICK3;",
      "C,KSTICK;D:MA(C,3),CIRCLEDOT;P:MA(C,4),POINTDOT;X:MA(C,6),CROSSDOT;",
      "C,KSTICK;S:MA(C,5),STICK;",
      "S:C-MA(C,20),COLORSTICK;L:C-MA(C,10);",
      "V:VOL,VOLSTICK;M:MA(VOL,5);",
  };
  for (bool smooth : {false, true}) {
    for (const char* formula : formulas) {
      SCOPED_TRACE(std::string(formula) + (smooth ? " smooth" : " plain"));
      zuvo::chart::KLineChartSettings().antiAlias = smooth;
      style_->SetFormulaText(formula);
      TTechFormView* view = Chart(SwingBars(113), {"STY", "VOL", "MACD"}, 900, 500);
      ASSERT_TRUE(view->panes[0] != nullptr && std::strcmp(view->panes[0]->name, "STY") == 0);
      const int painted = view->paintCount;
      LiveQuote(view, 60);
      ASSERT_EQ(view->liveRepaintCount, 1) << "fell back to a full repaint";
      EXPECT_EQ(view->paintCount, painted);
      EXPECT_GT(view->liveRepaintPixels, 0);
      // The band runs to the plot's right edge, past the room a following chart leaves empty.
      EXPECT_LT(view->liveRepaintPixels, 900 * 500 / 3);
      const std::vector<COLORREF> partial = Pixels(view);
      // The window shows the band as the buffer holds it.
      HDC window = GetDC(view->Handle());
      const int y = (view->paneRects[0].top + view->paneRects[0].bottom) / 2;
      EXPECT_EQ(GetPixel(window, 895, y), view->backBuffer->GetPixelDirect(895, y));
      ReleaseDC(view->Handle(), window);
      view->PaintChart();
      const std::vector<COLORREF> full = Pixels(view);
      ASSERT_EQ(partial.size(), full.size());
      for (std::size_t i = 0; i < full.size(); ++i) {
        if (partial[i] != full[i]) {
          ADD_FAILURE() << "pixel " << i % 900 << "," << i / 900 << " differs";
          break;
        }
      }
    }
  }
}

// Column widths that are not whole pixels: the band's columns land where the full repaint put
// them at every zoom.
TEST_F(KLinePaintTest, LiveQuoteRepaintMatchesAtEveryZoom) {
  style_->SetFormulaText("M5:MA(C,5);M10:MA(C,10);D:MA(C,3),CIRCLEDOT;S:C-MA(C,20),STICK;");
  for (int zoom : {0, 3, 6, 9, 11, 13, 14, 16, 17, 28}) {
    SCOPED_TRACE(zoom);
    TTechFormView* view = Chart(SwingBars(400), {"STY", "VOL", "MACD"}, 900, 500);
    view->SetZoomLevel(zoom);
    view->PaintChart();
    LiveQuote(view, 60);
    ASSERT_EQ(view->liveRepaintCount, 1) << "fell back to a full repaint";
    const std::vector<COLORREF> partial = Pixels(view);
    view->PaintChart();
    const std::vector<COLORREF> full = Pixels(view);
    for (std::size_t i = 0; i < full.size(); ++i) {
      if (partial[i] != full[i]) {
        ADD_FAILURE() << "pixel " << i % 900 << "," << i / 900 << " differs";
        break;
      }
    }
  }
}

TEST_F(KLinePaintTest, LiveQuotesThatMoveMoreThanTheLastBarRepaintEverything) {
  struct Case {
    const char* name;
    const char* formula;
    void (*change)(TTechFormView*);
  } cases[] = {
      {"a new range", "C,KSTICK;", [](TTechFormView* view) {
         CDataAgent* series = GetAgent(view->barSeries);
         static_cast<ChartBar*>(series->records)[series->recordCount - 1].high += 5000;
       }},
      {"a scrolled view", "C,KSTICK;", [](TTechFormView* view) { view->firstVisible = 0; }},
      {"a zoom not painted yet", "C,KSTICK;", [](TTechFormView* view) { view->zoomLevel = 20; }},
      {"a future function", "C,KSTICK;Z:ZIG(3,10);", [](TTechFormView*) {}},
      {"drawing calls", "C,KSTICK;DRAWTEXT(C>0,C,'x');", [](TTechFormView*) {}},
      {"a splitter drag", "C,KSTICK;", [](TTechFormView* view) { view->splitterGuideY = 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    style_->SetFormulaText(c.formula);
    TTechFormView* view = Chart(SwingBars(300), {"STY", "VOL"}, 900, 500);
    c.change(view);
    const int painted = view->paintCount;
    LiveQuote(view, 20);
    EXPECT_EQ(view->liveRepaintCount, 0);
    EXPECT_EQ(view->paintCount, painted + 1);
    view->splitterGuideY = -1;
  }
}


// ---- The whole picture, pixel for pixel -----------------------------------------------------------

// FNV-1a over the red, green and blue of every pixel, rows from the top.
std::uint64_t PictureHash(EDibBitmap& dib) {
  std::uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < dib.height; ++y) {
    for (int x = 0; x < dib.width; ++x) {
      BYTE rgb[3];
      dib.GetPixelRGB(x, y, &rgb[0], &rgb[1], &rgb[2]);
      for (BYTE b : rgb) hash = (hash ^ b) * 1099511628211ull;
    }
  }
  return hash;
}

// What the window shows of the chart, copied into a bitmap of the chart's size.
std::uint64_t WindowHash(TTechFormView* view) {
  EDibBitmap copy;
  if (!copy.Create(nullptr, view->backBuffer->width, view->backBuffer->height)) return 0;
  {
    EDibBitmapDc scope(copy);
    HDC window = GetDC(view->Handle());
    BitBlt(scope.dc(), 0, 0, copy.width, copy.height, window, 0, 0, SRCCOPY);
    ReleaseDC(view->Handle(), window);
  }
  return PictureHash(copy);
}

// The chart's full paint, its composition on the window and its live repaint for a table of
// scenes (candles, MA lines, volume bars, MACD sticks and lines, dots and thick lines, the grid,
// the labels and titles; zooms from the narrowest to the widest, smoothing on and off, hollow
// rising bars, reversed axes, the percent axis on the right, a drawn line and the cross-hair),
// against the pictures recorded from the drawing as it was first written (with the price band at
// the left as wide as the data window needs, since): a faster drawing must leave every pixel
// where it was.
TEST_F(KLinePaintTest, PicturesStayPixelForPixel) {
  // A palette where every slot differs, so that a part drawn in the wrong slot shows.
  for (int i = 0; i < kColorCount; ++i)
    ColorTable[i] = RGB((i * 53 + 17) % 256, (i * 97 + 40) % 256, (i * 151 + 80) % 256);
  ColorTable[0] = RGB(16, 16, 24);
  struct Scene {
    const char* name;
    const char* main;   // the formula of STY, or null for the K pane with MA
    int zoom;
    bool smooth;
    int klineMode;
    bool reversed;
    bool percentRight;
    bool extras;        // a drawn line and the cross-hair over the window
    std::uint64_t picture, window, live;
  };
  const Scene scenes[] = {
      {"K zoom 16 smooth", nullptr, 16, true, 0, false, false, false, 0x4fdf6288dcff7e5full, 0x79b14ac58fd22bbfull, 0x34c8b3995efe3585ull},
      {"K zoom 16 plain", nullptr, 16, false, 0, false, false, false, 0x34c8b3995efe3585ull, 0xe1263a5a9b27835dull, 0xd4fe666e8e335c54ull},
      {"K zoom 0", nullptr, 0, true, 0, false, false, false, 0x54d4910371e64146ull, 0x7d69fcad48e2703eull, 0xffe7ceded74dac20ull},
      {"K zoom 3", nullptr, 3, true, 0, false, false, false, 0x2882f29849cd833cull, 0x2b6650964209e698ull, 0x70fbb970a54c2452ull},
      {"K zoom 9", nullptr, 9, false, 0, false, false, false, 0x93fef6113c0189e7ull, 0xd420598fa81445a3ull, 0x8ce96820e0a7060full},
      {"K zoom 13", nullptr, 13, true, 0, false, false, false, 0xb57441728c861f6dull, 0xc2bf23ff892dd4f5ull, 0xeb5f765c1ce9495full},
      {"K zoom 28", nullptr, 28, true, 0, false, false, false, 0x3744b76f68e7c53dull, 0x97968bcec12749adull, 0x2c863342b0fadec0ull},
      {"K hollow rising", nullptr, 16, true, 1, false, false, false, 0xfa6704416ae7d815ull, 0x98e40bf11c579811ull, 0xb9876f7a4af3d364ull},
      {"K reversed", nullptr, 20, true, 0, true, false, false, 0x8037d295d68b68e3ull, 0xd2a27452b3bdd7afull, 0x782f701f1d87d99eull},
      {"K percent right", nullptr, 16, true, 0, false, true, false, 0xaf2596dd4cd981eull, 0x45ad79fee3562452ull, 0xb83164dcf0bbf709ull},
      {"K line and cross-hair", nullptr, 16, true, 0, false, false, true, 0x1e4edf249dd8539eull, 0x7288e61aca108f6aull, 0},
      {"bars, thick line, dots", "C,BARSTICK;T:MA(C,5),LINETHICK3;D:MA(C,3),CIRCLEDOT;P:MA(C,4),POINTDOT;"
                                 "X:MA(C,6),CROSSDOT;S:MA(C,5)-9,STICK;",
       17, true, 0, false, false, false, 0xfd1aecacda39024cull, 0xfe7779c58dc0ced8ull, 0x35682146f566f7d7ull},
      {"colour sticks", "S:C-MA(C,20),COLORSTICK;L:C-MA(C,10);", 11, true, 0, false, false, false, 0x5045e636163a8af0ull, 0x40fe98372925c0f4ull, 0x77523a4b9b962c13ull},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    zuvo::chart::KLineChartSettings().antiAlias = scene.smooth;
    zuvo::chart::KLineChartSettings().klineMode = scene.klineMode;
    zuvo::chart::KLineChartSettings().reverseSub = true;
    if (scene.main != nullptr) style_->SetFormulaText(scene.main);
    const std::uint32_t properties = scene.percentRight ? kPropertyPriceAxisRight : 0;
    TTechFormView* view =
        Chart(SwingBars(1200), {scene.main != nullptr ? "STY" : "K", "VOL", "MACD"}, 900, 500, properties);
    ASSERT_NE(view->panes[0], nullptr);
    if (scene.reversed) view->N37->SetChecked(true);
    if (scene.percentRight) view->mainAxisKind = 1;
    view->SetZoomLevel(scene.zoom);
    view->PaintChart();
    EXPECT_EQ(PictureHash(*view->backBuffer), scene.picture) << std::hex << PictureHash(*view->backBuffer);
    if (scene.extras) {
      ASSERT_NE(klinetest::PlaceSegment(view, 0, 30, 40), nullptr);
      view->crossShown = true;
      view->crosshair = view->hoverPoint = POINT{420, 200};
      view->crossColumn = view->ColumnAt(420);
    }
    view->PresentChart(true);
    EXPECT_EQ(WindowHash(view), scene.window) << std::hex << WindowHash(view);
    if (scene.extras) continue;
    LiveQuote(view, 60);
    EXPECT_EQ(view->liveRepaintCount, 1);
    EXPECT_EQ(PictureHash(*view->backBuffer), scene.live) << std::hex << PictureHash(*view->backBuffer);
  }
}

}  // namespace
