// The K-line chart's pane titles, cross-hair lines and labels, and data window, on a real chart
// of 30 daily bars (closes 10.00 rising by 0.10) laid out by hand: chart 800 x 500, the price
// band at the left 66 wide (one more than the data window needs for an eight-digit date), pane 0
// rows 18-297 with the range 10..20, pane 1 rows 297-484.
// Indicators are compiled from formulas; texts are read from the text calls, pixels from images.
#include "chart/KLineFixture.h"
#include "chart/LabelWidth.h"
#include "chart/TextLog.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "formula/DibBitmap.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexModel.h"
#include "platform/drawing/Gdi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using klinetest::KLineFixture;
using klinetest::PageRecord;
using zuvo::chart::TTechFormView;
namespace chart = zuvo::chart;

constexpr COLORREF kTitleBlack = RGB(0, 0, 0);
constexpr COLORREF kTitleWhite = RGB(255, 255, 255);
constexpr COLORREF kTitleInk = RGB(200, 200, 0);    // COLOR13
constexpr COLORREF kPointer = RGB(255, 255, 255);   // COLOR16
constexpr COLORREF kTitleUp = RGB(255, 0, 0);            // COLOR21
constexpr COLORREF kTitleDown = RGB(0, 255, 0);          // COLOR19
constexpr COLORREF kTitleLevel = RGB(128, 128, 128);     // COLOR20
constexpr COLORREF kTitleVolume = RGB(0, 128, 255);      // COLOR33
constexpr COLORREF kLabelBlue = 0xFF6100;

using charttest::TextLog;

// A memory context on a bitmap of the chart's size: the window the read-outs draw on.
class ChartImage {
 public:
  ChartImage(int width = 800, int height = 500) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~ChartImage() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  ChartImage(const ChartImage&) = delete;
  ChartImage& operator=(const ChartImage&) = delete;
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  std::vector<COLORREF> All() const {
    std::vector<COLORREF> all;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) all.push_back(GetPixel(dc_, x, y));
    return all;
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// A pattern no label or line colour takes, different at every pixel of a row.
COLORREF Pattern(int x, int y) { return RGB((x * 7) & 0xFF, (y * 5) & 0xFF, 40 + ((x + y) & 0x3F)); }

class TitlesTest : public KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    ColorTable[0] = kTitleBlack;
    ColorTable[12] = kTitleInk;
    ColorTable[15] = kPointer;
    ColorTable[18] = kTitleDown;
    ColorTable[19] = kTitleLevel;
    ColorTable[20] = kTitleUp;
    ColorTable[32] = kTitleVolume;
    GetInstrumentRecord(Sh(0))->decimals = 2;
    GetInstrumentRecord(Sh(1))->decimals = 3;
    WriteBars("day", "600000.day", klinetest::DailyBars(30));
    WriteBars("day", "600001.day", klinetest::DailyBars(30, 2024, 3, 1, 900));
    view = MakeKLine(Sh(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
    ASSERT_EQ(view->barCount, 30u);
    Layout(*view);
  }

  static void Layout(TTechFormView& chart) {
    chart.attr.propertyFlags = 0;
    chart.chartRect = RECT{0, 0, 800, 500};
    chart.paneRects[0] = RECT{0, 18, 800, 297};
    chart.paneRects[1] = RECT{0, 297, 800, 484};
    chart.paneMin[0] = 10;
    chart.paneMax[0] = 20;
    chart.paneMin[1] = 0;
    chart.paneMax[1] = 1000;
    chart.crossColumn = -1;
    chart.crossShown = false;
  }

  // An indicator named `name` with its parameters, compiled from `formula`.
  static CZvIndex* Compiled(const char* name, std::vector<std::pair<const char*, double>> params, const char* formula) {
    auto* index = new CZvIndex();
    std::snprintf(index->name, sizeof index->name, "%s", name);
    for (const auto& [paramName, value] : params) {
      CZvIndexParam param{};
      std::snprintf(param.name, sizeof param.name, "%s", paramName);
      param.maximum = 1000;
      param.defaultValue = value;
      param.value = value;
      EXPECT_TRUE(index->AddParam(param));
    }
    EXPECT_TRUE(CompileFormula(index, formula, true)) << formula << ": " << index->errorText;
    return index;
  }

  // Replaces pane p's chain by `index`, calculated on the chart's bars.
  void SetPane(int p, CZvIndex* index) {
    delete view->panes[p];
    view->panes[p] = index;
    view->CalculateOnChart(index, true, false);
  }

  // A back buffer of the chart's size filled with the pattern.
  void PatternBuffer() {
    if (view->backBuffer == nullptr) view->backBuffer = new EDibBitmap();   // the resize made one
    ASSERT_TRUE(view->backBuffer->Create(nullptr, 800, 500));
    for (int y = 0; y < 500; ++y)
      for (int x = 0; x < 800; ++x) view->backBuffer->SetPixelDirect(x, y, Pattern(x, y));
  }
  // The back buffer copied onto an image (what presenting it would show).
  void CopyBuffer(ChartImage& image) {
    EDibBitmapDc buffer(*view->backBuffer);
    BitBlt(image.dc(), 0, 0, 800, 500, buffer.dc(), 0, 0, SRCCOPY);
  }

  TTechFormView* view = nullptr;
};

// Pane titles ------------------------------------------------------------------------------

TEST_F(TitlesTest, TitleNamesParametersAndShowsEachLineAtTheNewestColumnOrTheCrosshairColumn) {
  SetPane(0, Compiled("MA", {{"P1", 5}, {"P2", 10}, {"P3", 20}}, "MA(C,P1),PRECIS2; MA(C,P2),PRECIS2; MA(C,P3),PRECIS2;"));
  ChartImage image;
  {
    TextLog log;
    view->DrawPaneTitles(image.dc(), false);
    // Closes 12.50..12.90 over the last five bars, 12.00..12.90 over ten, 11.00..12.90 over 20.
    EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{"MA(5,10,20)", "12.70 ", "12.45 ", "11.95 "}));
    const TextLog::Entry* title = log.Find("MA(5,10,20)");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, klinetest::kLeftBand + 2);
    EXPECT_EQ(title->colour, kTitleInk);
  }
  // The hot spot runs from the title's left edge to the end of the last value.
  const CZvIndex& ma = *view->panes[0];
  EXPECT_EQ(ma.titleRect[0], klinetest::kLeftBand + 2);
  EXPECT_EQ(ma.titleRect[1], 21);
  EXPECT_GT(ma.titleRect[2], ma.titleRect[0]);
  EXPECT_GT(ma.titleRect[3], ma.titleRect[1]);

  view->crossColumn = 24;   // closes 12.00..12.40 over bars 20..24
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  EXPECT_EQ(log.TextsAtRow(21)[1], "12.20 ");
}

// The shipped definitions of K, MA and MACD: a chain over pane 0 and a sub pane.
TEST_F(TitlesTest, ShippedIndicatorsTitleTheChainHeadFirstAndColourSticksAsTitles) {
  CZvIndex* k = Compiled("K", {}, "C,KSTICK;");
  k->next = Compiled("MA", {{"M1", 5}, {"M2", 10}, {"M3", 20}, {"M4", 60}},
                     "MA_M1_:MA(CLOSE,M1),PRECIS2;\r\nMA_M2_:MA(CLOSE,M2),PRECIS2;\r\nMA_M3_:MA(CLOSE,M3),PRECIS2;\r\n"
                     "MA_M4_:MA(CLOSE,M4),PRECIS2;");
  SetPane(0, k);
  SetPane(1, Compiled("MACD", {{"SHORT", 12}, {"LONG", 26}, {"MID", 9}},
                      "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG),PRECIS3;\r\nDEA:EMA(DIF,MID),PRECIS3;\r\n"
                      "MACD:(DIF-DEA)*2,COLORSTICK,PRECIS3;"));
  view->panes[1]->AssignLineColours(3);
  ChartImage image;
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  const std::vector<std::string> main = log.TextsAtRow(21);
  ASSERT_GE(main.size(), 4u);
  // K shows its name only (a candle has no value line); MA's lines carry its periods.
  EXPECT_EQ(std::vector<std::string>(main.begin(), main.begin() + 4),
            (std::vector<std::string>{"K", "MA5:12.70 ", "MA10:12.45 ", "MA20:11.95 "}));
  // 5 pixels after a name, 4 more after each indicator.
  EXPECT_EQ(log.Find("MA5:12.70 ")->x, view->panes[0]->titleRect[2] + 5 + 4);
  const std::vector<std::string> sub = log.TextsAtRow(300);
  ASSERT_EQ(sub.size(), 4u);
  EXPECT_EQ(sub[0], "MACD(12,26,9)");
  EXPECT_EQ(sub[1].rfind("DIF:", 0), 0u);
  EXPECT_EQ(sub[3].rfind("MACD:", 0), 0u);
  EXPECT_EQ(log.Find(sub[1])->colour, ColorTable[3]);
  EXPECT_EQ(log.Find(sub[3])->colour, kTitleInk);
}

// A line shows the decimals of its PRECIS; the shipped indicators over the main pane's price
// scale show at least the instrument's decimals (a fund priced to 0.001 keeps its third), while
// a user's formula, a sub pane and an overlay on its own scale keep their PRECIS.
TEST_F(TitlesTest, ShippedPriceLinesShowAtLeastTheInstrumentsDecimals) {
  struct Case {
    const char* name;
    int pane;
    std::uint32_t flags;
    int decimals;   // the instrument's
    const char* shown;
  };
  const Case cases[] = {
      {"shipped, a fund", 0, kIndexSystem | 1, 3, "MA5:12.700 "},
      {"shipped, a stock", 0, kIndexSystem | 1, 2, "MA5:12.70 "},
      {"shipped, whole-number futures", 0, kIndexSystem | 1, 0, "MA5:12.70 "},
      {"a user's formula", 0, 1, 3, "MA5:12.70 "},
      {"on its own scale", 0, kIndexSystem | kIndexRelativeOverlay | 1, 3, "MA5:12.70 "},
      {"in a sub pane", 1, kIndexSystem, 3, "MA5:12.70 "},
  };
  ChartImage image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetInstrumentRecord(Sh(0))->decimals = static_cast<std::uint8_t>(c.decimals);
    CZvIndex* ma = Compiled("MA", {{"M1", 5}}, "MA_M1_:MA(CLOSE,M1),PRECIS2;");
    ma->flags = c.flags;
    if (c.pane == 0) {
      CZvIndex* k = Compiled("K", {}, "C,KSTICK;");
      k->next = ma;
      SetPane(0, k);
    } else {
      SetPane(1, ma);
    }
    TextLog log;
    view->DrawPaneTitles(image.dc(), false);
    EXPECT_NE(log.Find(c.shown), nullptr) << testing::PrintToString(log.Texts());
    if (c.pane == 1) SetPane(1, Compiled("VOL", {}, "VOL,VOLSTICK;"));
  }
}

TEST_F(TitlesTest, LinesNamedAfterAParameterShowItsValueAndLeaveTheTitleOut) {
  struct Case {
    const char* formula;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"MA_P1_:MA(C,P1),PRECIS2; MA_P2_:MA(C,P2),PRECIS2;", {"MA5:12.70 ", "MA10:12.45 "}},
      // Parameter names match without regard to case; the rest after the second underscore goes.
      {"X_p1_old:MA(C,P1),PRECIS1;", {"X5:12.7 "}},
      // A name whose middle part is no parameter keeps its name and the title stays.
      {"A_Q_:C,PRECIS2; B:C,PRECIS0;", {"MA(5,10)", "A_Q_:12.90 ", "B:13 "}},
  };
  ChartImage image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    SetPane(0, Compiled("MA", {{"P1", 5}, {"P2", 10}}, c.formula));
    TextLog log;
    view->DrawPaneTitles(image.dc(), false);
    EXPECT_EQ(log.TextsAtRow(21), c.texts);
  }
}

TEST_F(TitlesTest, HiddenLinesAndAColumnWithoutAMainBarShowNoBarValues) {
  // A line in the background colour shows no value; the other reads its value.
  SetPane(0, Compiled("T", {}, "A:C,COLORSYSCOLOR0; B:C,PRECIS2;"));
  ChartImage image;
  {
    TextLog log;
    view->DrawPaneTitles(image.dc(), false);
    EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{"T", "B:12.90 "}));
  }
  // A column whose time only an overlay has: no main bar, so the lines read 0 and the data
  // window has nothing to show.
  view->timeAxis.push_back(view->timeAxis.back() + 1);
  view->crossColumn = static_cast<int>(view->timeAxis.size()) - 1;
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{"T", "B:0.00 "}));
  view->Panel2->SetVisible(true);
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label14->Caption(), "------");
}

TEST_F(TitlesTest, OverlaysAreNamedAfterTheMainTitleInTheirLinesColour) {
  SetPane(0, Compiled("MA", {{"N", 5}}, "MA(C,N);"));
  SetPane(1, Compiled("V", {}, "VOL,PRECIS0;"));
  klinetest::AppendOverlay(view, Sh(1), Compiled("MA", {{"N", 5}}, "MA(C,N),COLOR0000FF;"));
  klinetest::AppendOverlay(view, Shf(0), Compiled("MA", {{"N", 5}}, "MA(C,N),COLOR00FF00;"));
  ChartImage image;
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{"MA(5)  叠加 ", "邯郸钢铁", "沪铜"}));
  EXPECT_EQ(log.Find("邯郸钢铁")->colour, RGB(255, 0, 0));
  EXPECT_EQ(log.Find("沪铜")->colour, RGB(0, 255, 0));
  const RECT& first = view->overlayTitleRects[0];
  const RECT& second = view->overlayTitleRects[1];
  EXPECT_EQ(first.left, log.Find("邯郸钢铁")->x);
  EXPECT_EQ(second.left, first.right + 7);
  EXPECT_EQ(view->overlayTitleRects[2].right, 0);
  // Pane 1 keeps its own title.
  EXPECT_EQ(log.TextsAtRow(297 + 3).front(), "V");
}

TEST_F(TitlesTest, ArbitrageTitleNamesThePairAndShowsItsValueWithTheModesDecimals) {
  struct Case {
    int mode;
    const char* title;
    const char* value;
  };
  // Decimals of the instruments: 2 and 3; a ratio is shown with up to 4.
  const Case cases[] = {
      {chart::kArbitrageRatio, "套利分析(收盘价) 浦发银行/邯郸钢铁", "1.2346"},
      {chart::kArbitrageDifference, "套利分析(收盘价) 浦发银行-邯郸钢铁", "1.235"},
  };
  ChartImage image;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    view->StartArbitrage(Sh(1), 3, c.mode, true);
    Layout(*view);
    CZvIndex* head = view->panes[0];
    ASSERT_EQ(head->calculatedBarCount, 30u);
    head->GetVariable(0)->SetValue(29, 1.234567);
    TextLog log;
    view->DrawPaneTitles(image.dc(), false);
    EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{c.title, c.value}));
    const RECT& hot = view->overlayTitleRects[0];
    EXPECT_EQ(hot.left, klinetest::kLeftBand + 2);
    EXPECT_GT(hot.right, log.Find(c.value)->x);
  }
}

TEST_F(TitlesTest, ArbitrageBothModeShowsTheRatioBackOnItsOwnScale) {
  view->StartArbitrage(Sh(1), 0, chart::kArbitrageBoth, true);
  Layout(*view);
  ChartImage image;
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  // Opens rise by 0.10 on both sides: a constant difference of 1 and the ratio 12.89 / 11.89.
  EXPECT_EQ(log.TextsAtRow(21),
            (std::vector<std::string>{"套利分析(开盘价) 浦发银行-邯郸钢铁", "1", "浦发银行/邯郸钢铁", "1.0841"}));
}

TEST_F(TitlesTest, ArbitrageOnAnEmptyAxisReadsNoColumnAndShowsZero) {
  TTechFormView* empty = MakeKLine(Sh(2), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(empty->barCount, 0u);
  Layout(*empty);
  empty->StartArbitrage(Sh(1), 3, chart::kArbitrageDifference, true);
  Layout(*empty);
  ASSERT_TRUE(empty->timeAxis.empty());
  empty->crossShown = true;
  ChartImage image;
  TextLog log;
  empty->DrawPaneTitles(image.dc(), false);
  EXPECT_EQ(log.TextsAtRow(21), (std::vector<std::string>{"套利分析(收盘价) 上证指数-邯郸钢铁", "0"}));
}

// Cross-hair lines ---------------------------------------------------------------------------

TEST_F(TitlesTest, CrosshairLinesAreXoredSoThatDrawingTwiceLeavesThePicture) {
  PatternBuffer();
  ChartImage image;
  CopyBuffer(image);
  const std::vector<COLORREF> before = image.All();
  view->crossShown = true;
  view->crosshair = POINT{300, 200};
  view->DrawCrosshairLines(image.dc());
  EXPECT_EQ(image.At(100, 200), Pattern(100, 200) ^ kPointer);   // horizontal, from the band's edge
  EXPECT_EQ(image.At(klinetest::kLeftBand, 200), Pattern(klinetest::kLeftBand, 200) ^ kPointer);
  EXPECT_EQ(image.At(klinetest::kLeftBand - 1, 200), Pattern(klinetest::kLeftBand - 1, 200));
  EXPECT_EQ(image.At(300, 18), Pattern(300, 18) ^ kPointer);     // vertical, over the plot rows
  EXPECT_EQ(image.At(300, 483), Pattern(300, 483) ^ kPointer);
  EXPECT_EQ(image.At(300, 484), Pattern(300, 484));
  view->DrawCrosshairLines(image.dc());
  EXPECT_EQ(image.All(), before);

  // Off, or outside the plot area: nothing.
  for (auto [shown, point] : {std::pair{false, POINT{300, 200}}, std::pair{true, POINT{30, 200}},
                              std::pair{true, POINT{300, 484}}, std::pair{true, POINT{300, 17}}}) {
    view->crossShown = shown;
    view->crosshair = point;
    view->DrawCrosshairLines(image.dc());
    EXPECT_EQ(image.All(), before);
  }
}

// Cross-hair labels --------------------------------------------------------------------------

TEST_F(TitlesTest, ValueLabelReadsTheRangeDownToThePaneBottomAndTimeLabelTheColumnsDate) {
  PatternBuffer();
  ChartImage image;
  struct Case {
    POINT at;
    bool reversed;
    const char* value;
  };
  // Pane 0: 279 rows, 262 below the title; y = 296 is one row above the bottom edge.
  const Case cases[] = {
      {{300, 296}, false, "10.04"},   // 10 + 10 / 262
      {{300, 35}, false, "20.00"},
      {{300, 296}, true, "19.96"},
      {{300, 400}, false, "494.12"},  // pane 1: 1000 x 84 / 170
  };
  view->crossColumn = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    view->N37->SetChecked(c.reversed);
    view->crosshair = c.at;
    TextLog log;
    view->DrawCrosshairLabels(false, image.dc());
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, c.value);
    EXPECT_EQ(log.entries[1].text, "2024-04-04(四)");
    EXPECT_EQ(view->valueLabelRect.bottom, c.at.y);
    EXPECT_EQ(view->timeLabelRect.left, c.at.x);
    EXPECT_EQ(view->timeLabelRect.top, 484);
    view->DrawCrosshairLabels(true, image.dc());
  }
  view->N37->SetChecked(false);
}

TEST_F(TitlesTest, LabelsStayInsideThePlotNearItsEdges) {
  PatternBuffer();
  ChartImage image;
  view->attr.propertyFlags = kPropertyPriceAxisRight;   // band at the right: plot 0..739
  view->FitAxisBand();                                  // as the resize after the change does
  view->crossColumn = 24;
  view->crosshair = POINT{735, 200};
  view->DrawCrosshairLabels(false, image.dc());
  // The time label is moved left to end at the band; the value label jumps to the plot's left.
  EXPECT_EQ(view->timeLabelRect.right, 739);
  EXPECT_EQ(view->valueLabelRect.left, 0);
  view->DrawCrosshairLabels(true, image.dc());
  view->crosshair = POINT{100, 200};
  view->DrawCrosshairLabels(false, image.dc());
  EXPECT_EQ(view->valueLabelRect.right, 739);   // ends at the band
  EXPECT_GT(view->valueLabelRect.left, 100);
  view->DrawCrosshairLabels(true, image.dc());
}

TEST_F(TitlesTest, IntradayTimeLabelShowsMonthDayAndMinute) {
  PatternBuffer();
  view->attr.cycle = 4;
  view->timeAxis.assign({MakePackedTime(2024, 3, 12, 9, 5), MakePackedTime(2024, 3, 12, 9, 10)});
  view->crossColumn = -1;
  // No column held: the column under the mouse; none beyond the axis.
  view->hoverPoint = POINT{klinetest::kLeftBand + 1, 200};
  view->crosshair = POINT{klinetest::kLeftBand + 1, 200};
  view->firstVisible = 0;
  ChartImage image;
  {
    TextLog log;
    view->DrawCrosshairLabels(false, image.dc());
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].text, "03-12 09:05");
  }
  view->DrawCrosshairLabels(true, image.dc());
  view->hoverPoint = POINT{700, 200};
  TextLog log;
  view->DrawCrosshairLabels(false, image.dc());
  EXPECT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(view->timeLabelRect.right, 0);
  view->DrawCrosshairLabels(true, image.dc());
}

TEST_F(TitlesTest, LabelColoursFollowTheBackgroundsBrightness) {
  PatternBuffer();
  struct Case {
    COLORREF background, fill, ink;
  };
  const Case cases[] = {{kTitleBlack, kLabelBlue, kTitleWhite},
                        {kTitleWhite, kTitleWhite, kLabelBlue},
                        {RGB(128, 128, 128), kTitleWhite, kLabelBlue},
                        {RGB(127, 127, 127), kLabelBlue, kTitleWhite}};
  view->crosshair = POINT{300, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    ColorTable[0] = c.background;
    ChartImage image;
    view->DrawCrosshairLabels(false, image.dc());
    const RECT r = view->valueLabelRect;
    EXPECT_EQ(image.At(r.left, r.top), c.ink);            // frame
    EXPECT_EQ(image.At(r.right - 1, r.bottom - 1), c.ink);
    EXPECT_EQ(image.At(r.left + 1, r.top + 1), c.fill);   // inside, left of the text
    view->DrawCrosshairLabels(true, image.dc());
  }
}

TEST_F(TitlesTest, ErasingLabelsRestoresTheBufferWithTheDrawnLinesOverIt) {
  PatternBuffer();
  // A segment across pane 0 that passes under the value label, which sits at the plot's left
  // edge once the cross-hair reaches the right.
  view->UpdateLineGeometry();
  TLine* line = CreateDrawLine(kKindSegment);
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(FillLineContext(view->lineHost, 0, &line->context));
  line->color = RGB(255, 0, 0);
  const POINT ends[2] = {{64, 236}, {230, 236}};
  for (int i = 0; i < 2; ++i) {
    line->anchors[i].x = ends[i].x;
    line->anchors[i].y = ends[i].y;
    PixelToTimePrice(line->anchors[i], line->context, true);
    line->anchors[i].state = kPointSet;
  }
  line->state = kLinePlaced;
  ASSERT_TRUE(AppendDrawnLine(view->lineHost, line));

  // What presenting shows: the buffer with the lines drawn over it.
  ChartImage image;
  CopyBuffer(image);
  PaintDrawnLines(view->lineHost, image.dc());
  const std::vector<COLORREF> shown = image.All();

  view->crossColumn = 24;
  view->crosshair = POINT{790, 245};
  view->DrawCrosshairLabels(false, image.dc());
  ASSERT_EQ(view->valueLabelRect.left, klinetest::kLeftBand);
  ASSERT_LT(view->valueLabelRect.top, 236);
  ASSERT_GT(view->timeLabelRect.right, view->timeLabelRect.left);
  EXPECT_NE(image.All(), shown);
  view->DrawCrosshairLabels(true, image.dc());
  EXPECT_EQ(image.All(), shown);
  EXPECT_EQ(view->valueLabelRect.right, 0);
  EXPECT_EQ(view->timeLabelRect.right, 0);

  // A second erase with nothing stored touches nothing.
  view->DrawCrosshairLabels(true, image.dc());
  EXPECT_EQ(image.All(), shown);

  // What is restored follows a repainted buffer and a moved figure.
  const auto restoresComposition = [&](const char* what) {
    SCOPED_TRACE(what);
    CopyBuffer(image);
    PaintDrawnLines(view->lineHost, image.dc());
    const std::vector<COLORREF> now = image.All();
    view->DrawCrosshairLabels(false, image.dc());
    view->DrawCrosshairLabels(true, image.dc());
    EXPECT_EQ(image.All(), now);
  };
  for (int y = 220; y < 250; ++y)
    for (int x = klinetest::kLeftBand; x < 120; ++x) view->backBuffer->SetPixelDirect(x, y, RGB(x, y, 0));
  ++view->paintCount;
  restoresComposition("buffer painted again");
  line->anchors[0].y = line->anchors[1].y = 240;
  for (LinePoint& anchor : {std::ref(line->anchors[0]), std::ref(line->anchors[1])})
    PixelToTimePrice(anchor, line->context, true);
  restoresComposition("figure moved");
}

TEST_F(TitlesTest, ErasingWithoutABackBufferOnlyForgetsTheLabels) {
  delete view->backBuffer;
  view->backBuffer = nullptr;
  ChartImage image;
  view->crosshair = POINT{300, 200};
  view->crossColumn = 3;
  view->DrawCrosshairLabels(false, image.dc());
  const std::vector<COLORREF> drawn = image.All();
  view->DrawCrosshairLabels(true, image.dc());
  EXPECT_EQ(image.All(), drawn);
  EXPECT_EQ(view->valueLabelRect.right, 0);
  EXPECT_EQ(view->timeLabelRect.right, 0);
}

// Data window ---------------------------------------------------------------------------------

TEST_F(TitlesTest, DataWindowShowsTheBarUnderTheCrosshair) {
  view->Panel2->SetVisible(true);
  view->crossColumn = 24;
  view->bars[24].open = 1235;
  view->bars[24].high = 1260;
  view->bars[24].low = 1200;
  view->bars[24].volume = 12345.0f;
  view->bars[24].amount = 123456789.0f;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label9->Caption(), "成交金额");
  EXPECT_EQ(view->Panel2->Height(), view->Label10->Top() + 1);
  EXPECT_EQ(view->Label11->Caption(), "20240404");
  EXPECT_EQ(view->Label12->Caption(), "+0.10");
  EXPECT_EQ(view->Label13->Caption(), "+0.81%");
  EXPECT_EQ(view->Label14->Caption(), "12.40");
  EXPECT_EQ(view->Label15->Caption(), "12.35");
  EXPECT_EQ(view->Label16->Caption(), "12.60");
  EXPECT_EQ(view->Label17->Caption(), "12.00");
  EXPECT_EQ(view->Label18->Caption(), "12345");
  EXPECT_EQ(view->Label19->Caption(), "1.23亿");
  EXPECT_EQ(static_cast<COLORREF>(view->Label12->Font()->Color()), kTitleUp);
  EXPECT_EQ(static_cast<COLORREF>(view->Label15->Font()->Color()), kTitleUp);
  EXPECT_EQ(static_cast<COLORREF>(view->Label17->Font()->Color()), kTitleDown);
  EXPECT_EQ(static_cast<COLORREF>(view->Label18->Font()->Color()), kTitleVolume);
}

// An index's bar: a ten-digit volume, an amount in the thousands of 亿 and a four-digit price.
// Every caption and value shows whole inside the window. At the right the window grows for them
// into the plot from the chart's right edge and narrows again for a stock's bar (whose
// eight-digit date alone needs more than the built 56 pixels of a label). At the left it fills
// the price band under the title strip, which widens with it while it is shown (the bar changed
// after the band was fitted to the bars) and fits the bars again once it is hidden.
TEST_F(TitlesTest, DataWindowShowsEveryValueWhole) {
  const auto expectWhole = [&] {
    TLabel* labels[] = {view->Label1,  view->Label2,  view->Label3,  view->Label4,  view->Label5,
                        view->Label6,  view->Label7,  view->Label8,  view->Label9,  view->Label11,
                        view->Label12, view->Label13, view->Label14, view->Label15, view->Label16,
                        view->Label17, view->Label18, view->Label19};
    for (TLabel* label : labels) {
      SCOPED_TRACE(label->Caption());
      EXPECT_LE(TextWidthIn(label), label->Width());
      EXPECT_GE(label->Left(), 0);
      EXPECT_LE(label->Left() + label->Width(), view->Panel2->Width());
    }
  };
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "band at the right" : "band at the left");
    view->attr.propertyFlags = right ? kPropertyPriceAxisRight : 0;
    view->FitAxisBand();   // as the resize after the change does
    view->Panel2->SetVisible(true);
    view->crossColumn = 24;
    ChartBar& bar = view->bars[24];
    const ChartBar small = bar;
    view->UpdateDataWindow();
    EXPECT_EQ(view->Label11->Caption(), "20240404");
    expectWhole();
    const int stockWidth = view->Panel2->Width();
    EXPECT_EQ(view->axisBandWidth, right ? 61 : stockWidth + 1);

    bar.open = bar.high = bar.low = bar.close = 439978;
    bar.volume = 3777858880.0f;
    bar.amount = 456789000000.0f;
    view->UpdateDataWindow();
    EXPECT_EQ(view->Label18->Caption(), "3777858816");
    EXPECT_EQ(view->Label19->Caption(), "4567.89亿");
    expectWhole();
    const int indexWidth = view->Panel2->Width();
    EXPECT_GT(indexWidth, stockWidth) << "a ten-digit volume needs more room";
    if (right) {
      EXPECT_EQ(view->Panel2->Left() + indexWidth, 800) << "it ends at the chart's right edge";
      EXPECT_EQ(view->axisBandWidth, 61) << "the band as it was";
    } else {
      EXPECT_EQ(view->Panel2->Left(), 1);
      EXPECT_EQ(view->axisBandWidth, indexWidth + 1) << "the band widened with the window";
    }

    bar = small;
    view->UpdateDataWindow();
    if (right) {
      EXPECT_EQ(view->Panel2->Width(), stockWidth);
      EXPECT_EQ(view->Panel2->Left(), 800 - stockWidth);
    } else {
      EXPECT_EQ(view->Panel2->Width(), indexWidth) << "the band keeps its width while the window shows";
      view->Panel2->SetVisible(false);
      view->FitAxisBand();
      EXPECT_EQ(view->axisBandWidth, stockWidth + 1) << "hidden, the band fits the bars again";
    }
  }
}

TEST_F(TitlesTest, DataWindowChangeIsSignedAndTheDivisorZeroCountsAsOne) {
  view->Panel2->SetVisible(true);
  view->crossColumn = 24;
  // A fall: the stored prices are unsigned, the difference must stay negative.
  view->bars[24].close = 1200;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label12->Caption(), "-0.30");
  EXPECT_EQ(view->Label13->Caption(), "-2.44%");
  EXPECT_EQ(static_cast<COLORREF>(view->Label12->Font()->Color()), kTitleDown);
  EXPECT_EQ(static_cast<COLORREF>(view->Label13->Font()->Color()), kTitleDown);

  // The first bar has no previous close: no change is shown, and its prices are level.
  view->crossColumn = 0;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label12->Caption(), "------");
  EXPECT_EQ(view->Label13->Caption(), "------");
  EXPECT_EQ(static_cast<COLORREF>(view->Label12->Font()->Color()), kTitleLevel);
  EXPECT_EQ(static_cast<COLORREF>(view->Label14->Font()->Color()), kTitleLevel);

  GetInstrumentRecord(Sh(0))->priceDivisor = 0;
  view->crossColumn = 24;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label14->Caption(), "1200.00");
  EXPECT_EQ(view->Label12->Caption(), "-30.00");
}

TEST_F(TitlesTest, DataWindowMeasuresTodaysDailyBarAgainstTheQuote) {
  view->Panel2->SetVisible(true);
  view->crossColumn = 24;   // close 12.40
  TMarketData* table = GetMarketTable(kSh);
  ASSERT_NE(table, nullptr);
  table->now = view->bars[24].time + (10 << 6);   // 10:00 of the bar's day
  QuoteRecord& quote = table->quotes[0];
  quote.prevClose = 1200;
  struct Case {
    std::uint32_t last;
    const char* change;
    const char* range;
  };
  // Before the first trade the bar's close stands for the last price.
  const Case cases[] = {{1260, "+0.60", "+5.00%"}, {0, "+0.40", "+3.33%"}, {1150, "-0.50", "-4.17%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    quote.last = c.last;
    view->UpdateDataWindow();
    EXPECT_EQ(view->Label12->Caption(), c.change);
    EXPECT_EQ(view->Label13->Caption(), c.range);
    EXPECT_EQ(view->Label14->Caption(), "12.40");
  }
  // A quote whose previous close is not known yet (a start on cached quotes) leaves the bar
  // before as the reference: never a change against 0, the whole price.
  quote.prevClose = 0;
  quote.last = 1260;
  const std::uint32_t before = view->bars[23].close;
  view->UpdateDataWindow();
  char expected[32];
  std::snprintf(expected, sizeof expected, "%+.2f", (1240.0 - before) / 100);
  EXPECT_EQ(view->Label12->Caption(), expected);
}

TEST_F(TitlesTest, DataWindowAmountsAndDashes) {
  view->Panel2->SetVisible(true);
  view->crossColumn = 24;
  struct Case {
    float amount;
    const char* text;
  };
  const Case cases[] = {{123456789.0f, "1.23亿"}, {12345.0f, "1.23万"}, {999.0f, "  999.00"}, {1.5e12f, "1.50万亿"},
                        {0.0f, "0"}, {0.001f, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view->bars[24].amount = c.amount;
    view->UpdateDataWindow();
    EXPECT_EQ(view->Label19->Caption(), c.text);
  }
  // No cross-hair column, or one past the axis: dashes in every value.
  for (int column : {-1, 30, 1000}) {
    view->crossColumn = column;
    view->UpdateDataWindow();
    for (TLabel* label : {view->Label11, view->Label12, view->Label13, view->Label14, view->Label15, view->Label16,
                          view->Label17, view->Label18, view->Label19, view->Label20})
      EXPECT_EQ(label->Caption(), "------");
  }
  // Hidden: nothing is refilled.
  view->Panel2->SetVisible(false);
  view->crossColumn = 24;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label14->Caption(), "------");
}

TEST_F(TitlesTest, FuturesDataWindowShowsOpenInterest) {
  WriteBars("day", "CU01.day", klinetest::DailyBars(5), "SHF");
  TTechFormView* futures = MakeKLine(Shf(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(futures->barCount, 5u);
  futures->Panel2->SetVisible(true);
  futures->crossColumn = 4;
  futures->bars[4].amount = 123456789.0f;
  futures->UpdateDataWindow();
  EXPECT_EQ(futures->Label9->Caption(), "持    仓");
  EXPECT_EQ(futures->Label19->Caption(), "123456792");
}

// A volume, amount or open interest stored as -0 reads as zero, and so does a fall too small for
// the shown decimals (in the level-breaking colour it has); a real fall keeps its minus sign.
TEST_F(TitlesTest, DataWindowShowsNoMinusZero) {
  view->Panel2->SetVisible(true);
  view->crossColumn = 24;
  view->bars[24].volume = -0.0f;
  view->bars[24].amount = -0.0f;
  TMarketData* table = GetMarketTable(kSh);
  ASSERT_NE(table, nullptr);
  table->now = view->bars[24].time + (10 << 6);   // today's bar: measured against the quote
  table->quotes[0].prevClose = 300000;
  table->quotes[0].last = 299999;
  view->UpdateDataWindow();
  EXPECT_EQ(view->Label18->Caption(), "0");
  EXPECT_EQ(view->Label19->Caption(), "0");
  EXPECT_EQ(view->Label12->Caption(), "-0.01");
  EXPECT_EQ(view->Label13->Caption(), "+0.00%") << "-0.0003 % at two decimals";
  EXPECT_EQ(static_cast<COLORREF>(view->Label13->Font()->Color()), kTitleDown);

  WriteBars("day", "CU01.day", klinetest::DailyBars(5), "SHF");
  TTechFormView* futures = MakeKLine(Shf(0), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  ASSERT_EQ(futures->barCount, 5u);
  futures->Panel2->SetVisible(true);
  futures->crossColumn = 4;
  futures->bars[4].amount = -0.0f;
  futures->UpdateDataWindow();
  EXPECT_EQ(futures->Label19->Caption(), "0");
}

// A line's value below zero by less than its last decimal shows as zero in the pane's title.
TEST_F(TitlesTest, PaneTitlesShowNoMinusZero) {
  SetPane(1, Compiled("D", {}, "C*0-0.001,PRECIS2; C*0-0.01,PRECIS2;"));
  ChartImage image;
  TextLog log;
  view->DrawPaneTitles(image.dc(), false);
  const std::vector<std::string> texts = log.TextsAtRow(300);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "0.00 ");
  EXPECT_EQ(texts[2], "-0.01 ");
}

// Bad input -----------------------------------------------------------------------------------

TEST_F(TitlesTest, CrosshairOnWithoutAColumnReadsNothingOutsideTheAxis) {
  TTechFormView* empty = MakeKLine(Sh(2), PageRecord({"K", "VOL"}), 8, 0, 800, 500, 0);
  for (TTechFormView* chart : {view, empty}) {
    Layout(*chart);
    chart->crossShown = true;
    chart->crossColumn = -1;
    chart->Panel2->SetVisible(true);
    for (POINT at : {POINT{300, 200}, POINT{799, 483}, POINT{klinetest::kLeftBand, 18}}) {
      chart->crosshair = at;
      chart->hoverPoint = at;
      ChartImage image;
      chart->DrawPaneTitles(image.dc(), true);
      chart->DrawCrosshairLines(image.dc());
      chart->DrawCrosshairLabels(false, image.dc());
      chart->DrawCrosshairLabels(true, image.dc());
      chart->UpdateDataWindow();
      EXPECT_EQ(chart->Label11->Caption(), "------");
    }
  }
}

TEST_F(TitlesTest, PanesShorterThanTheirTitleKeepTheirBandInside) {
  SetPane(1, Compiled("V", {}, "VOL,PRECIS0;"));
  PatternBuffer();
  ChartImage image;
  CopyBuffer(image);
  view->paneRects[0] = RECT{0, 18, 800, 470};
  view->paneRects[1] = RECT{0, 470, 800, 484};   // 14 rows: shorter than the title band
  view->DrawPaneTitles(image.dc(), false);
  for (int x = 70; x < 700; x += 37) EXPECT_EQ(image.At(x, 484), Pattern(x, 484)) << x;
}

}  // namespace
