// The K-line chart's presentation: what the window shows is the back buffer with the selected
// sub pane's frame, the rubber band, the cycle date table and the load progress laid over it;
// painting and presenting without a back buffer leave the window alone; closing gives back every
// series and frees the chart's data; the view's key commands.
#include "chart/KLineFixture.h"

#include "chart/Drawline.h"
#include "chart/Luoli.h"
#include "data/DataAgent.h"
#include "formula/DibBitmap.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using klinetest::PageRecord;
using zuvo::chart::TTechFormView;

using klinetest::kBandHidden;
using klinetest::kBandLeft;
using klinetest::kBandRight;
constexpr COLORREF kFill = RGB(10, 20, 30);
constexpr COLORREF kPresentFrame = RGB(1, 200, 3);      // COLOR15
constexpr COLORREF kProgress = RGB(0, 0, 250);   // COLOR33
constexpr COLORREF kPresentBackground = RGB(255, 255, 255);   // COLOR01, the progress text

class KLinePresent : public klinetest::KLineFixture {
 protected:
  void SetUp() override {
    KLineFixture::SetUp();
    ColorTable[0] = kPresentBackground;
    ColorTable[14] = kPresentFrame;
    ColorTable[32] = kProgress;
  }

  // A chart whose back buffer holds kFill only, nothing over it switched on.
  TTechFormView* Chart(MVCDATA_12* data, int width = 800, int height = 500, std::uint32_t properties = kBandLeft) {
    TTechFormView* view = MakeKLine(Sh(0), data, 8, 0, width, height, properties);
    view->loadPercent = 100;
    FillBuffer(view, kFill);
    return view;
  }

  static void FillBuffer(TTechFormView* view, COLORREF colour) {
    if (!view->HasBackBuffer()) return;
    EDibBitmapDc buffer(*view->backBuffer);
    const RECT all{0, 0, view->backBuffer->width, view->backBuffer->height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(buffer.dc(), &all, brush);
    DeleteObject(brush);
  }

  static COLORREF WindowPixel(TTechFormView* view, int x, int y) {
    HDC dc = GetDC(view->Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(view->Handle(), dc);
    return colour;
  }

  // Every pixel of a rectangle of the window, row by row.
  static std::vector<COLORREF> WindowPixels(TTechFormView* view, const RECT& area) {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(view->Handle());
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(view->Handle(), dc);
    return pixels;
  }
};

// ---- Composition --------------------------------------------------------------------------------

TEST_F(KLinePresent, PresentingCopiesTheBackBufferToTheWindowAtOnce) {
  TTechFormView* view = Chart(PageRecord({"K"}));
  view->backBuffer->SetPixelDirect(300, 200, RGB(250, 1, 1));
  view->PresentChart(true);
  EXPECT_EQ(WindowPixel(view, 0, 0), kFill);
  EXPECT_EQ(WindowPixel(view, 799, 499), kFill);
  EXPECT_EQ(WindowPixel(view, 300, 200), RGB(250, 1, 1));
  EXPECT_EQ(view->backBuffer->GetPixelDirect(300, 200), RGB(250, 1, 1)) << "the buffer is only read";
}

TEST_F(KLinePresent, PresentingLaterInvalidatesAndThePaintHandlerComposesTheSame) {
  TTechFormView* view = Chart(PageRecord({"K"}));
  view->PresentChart(true);
  FillBuffer(view, RGB(40, 50, 60));
  view->PresentChart(false);
  EXPECT_EQ(WindowPixel(view, 400, 250), kFill) << "nothing drawn yet";
  zuvo::platform::ProcessPendingMessages();
  EXPECT_EQ(WindowPixel(view, 400, 250), RGB(40, 50, 60));
  // The words of the paint for the tests that follow a chart end to end.
  ASSERT_GE(view->shownLines.size(), 5u);
  EXPECT_EQ(view->shownLines[0], "K线图");
}

TEST_F(KLinePresent, APendingFullRepaintPaintsOnceBeforeComposing) {
  TTechFormView* view = Chart(PageRecord({"K"}));
  view->paintFlags |= zuvo::chart::kPaintRebuildImage;
  const int paints = view->paintCount;
  view->PresentChart(true);
  EXPECT_EQ(view->paintCount - paints, 1);
  EXPECT_EQ(view->paintFlags & zuvo::chart::kPaintRebuildImage, 0u);
  view->PresentChart(true);
  EXPECT_EQ(view->paintCount - paints, 1);
}

TEST_F(KLinePresent, TheSelectedSubPanesBandIsFramedOnItsSide) {
  struct Case {
    const char* name;
    int panes, selected;
    std::uint32_t properties;
    bool framed;
    int left, right;   // the frame's x range (right exclusive); rows from pane top + 1 to its bottom
  };
  const Case cases[] = {
      {"band at the left", 3, 2, kBandLeft, true, 0, klinetest::kLeftBand},
      {"band at the right", 3, 2, kBandRight, true, 740, 799},
      {"band hidden", 3, 2, kBandHidden, false, 0, 0},
      {"single pane", 1, 0, kBandLeft, false, 0, 0},
      {"selection outside the panes", 2, 5, kBandLeft, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MVCDATA_12* data = c.panes == 3 ? PageRecord({"K", "VOL", "MACD"}) : c.panes == 2 ? PageRecord({"K", "VOL"}) : PageRecord({"K"});
    TTechFormView* view = Chart(data, 800, 500, c.properties);
    view->selectedSubPane = c.selected;
    view->PresentChart(true);
    const RECT pane = view->paneRects[std::min(c.selected, view->paneCount - 1)];
    if (!c.framed) {
      int framePixels = 0;
      for (COLORREF pixel : WindowPixels(view, RECT{0, 0, 800, 500})) framePixels += pixel == kPresentFrame ? 1 : 0;
      EXPECT_EQ(framePixels, 0);
      continue;
    }
    const int top = pane.top + 1;
    const int bottom = pane.bottom;
    const int middle = (top + bottom) / 2;
    EXPECT_EQ(WindowPixel(view, c.left, middle), kPresentFrame);
    EXPECT_EQ(WindowPixel(view, c.right - 1, middle), kPresentFrame);
    EXPECT_EQ(WindowPixel(view, (c.left + c.right) / 2, top), kPresentFrame);
    EXPECT_EQ(WindowPixel(view, (c.left + c.right) / 2, bottom - 1), kPresentFrame);
    EXPECT_EQ(WindowPixel(view, c.left + 1, middle), kFill) << "an outline, not a fill";
    EXPECT_EQ(WindowPixel(view, (c.left + c.right) / 2, top - 1), kFill);
    EXPECT_EQ(WindowPixel(view, (c.left + c.right) / 2, bottom), kFill);
    if (c.left > 0) { EXPECT_EQ(WindowPixel(view, c.left - 1, middle), kFill); }
    EXPECT_EQ(WindowPixel(view, c.right, middle), kFill);
  }
}

TEST_F(KLinePresent, LoadProgressFillsItsShareOfTheTitleStripUntilEverythingIsLoaded) {
  TTechFormView* view = Chart(PageRecord({"K"}), 600, 400);
  view->PresentChart(true);
  view->SetLoadPercent(37);
  EXPECT_EQ(view->loadPercent, 37);
  // Drawn on the window at once: 600 x 37 / 100 = 222 columns of the 18 rows.
  EXPECT_EQ(WindowPixel(view, 0, 0), kProgress);
  EXPECT_EQ(WindowPixel(view, 221, 17), kProgress);
  EXPECT_EQ(WindowPixel(view, 222, 5), kFill);
  EXPECT_EQ(WindowPixel(view, 100, 18), kFill);
  int textPixels = 0;
  for (COLORREF pixel : WindowPixels(view, RECT{2, 3, 40, 18})) textPixels += pixel != kProgress ? 1 : 0;
  EXPECT_GT(textPixels, 0) << "the percent is written over the bar";

  // Presenting draws it again over the buffer, which never holds it.
  view->PresentChart(true);
  EXPECT_EQ(WindowPixel(view, 221, 17), kProgress);
  EXPECT_EQ(view->backBuffer->GetPixelDirect(0, 0), kFill);

  view->SetLoadPercent(100);
  view->PresentChart(true);
  EXPECT_EQ(WindowPixel(view, 0, 0), kFill);
  EXPECT_EQ(WindowPixel(view, 221, 17), kFill);
}

TEST_F(KLinePresent, NoProgressOnAChartNarrowerThanFourPixels) {
  TTechFormView* view = Chart(PageRecord({"K"}), 3, 100);
  view->PresentChart(true);
  view->SetLoadPercent(50);
  EXPECT_EQ(WindowPixel(view, 0, 0), kFill);
  EXPECT_EQ(WindowPixel(view, 1, 10), kFill);
}

TEST_F(KLinePresent, TheCycleTableProjectsFromTheCrossHairsColumnOrTheNewestBar) {
  WriteBars("day", "600000.day", klinetest::DailyBars(100));
  struct Case {
    const char* name;
    bool shown;
    int crossColumn;
    int expectedColumn;   // -1: no table
  };
  const Case cases[] = {
      {"no cross-hair", true, -1, 99},
      {"cross-hair column", true, 40, 40},
      {"a column past the axis", true, 5000, 99},
      {"switched off", false, 40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTechFormView* view = Chart(PageRecord({"K"}));
    ASSERT_EQ(view->timeAxis.size(), 100u);
    view->spiralShown = c.shown;
    view->crossColumn = c.crossColumn;
    view->PresentChart(true);

    // The table as it should look, drawn over the same background at the same place.
    const int left = view->paneRects[0].left + view->BandLeft();
    const int top = view->paneRects[0].top + 17;
    HDC window = GetDC(view->Handle());
    HDC reference = CreateCompatibleDC(window);
    HBITMAP bitmap = CreateCompatibleBitmap(window, 800, 500);
    HGDIOBJ old = SelectObject(reference, bitmap);
    const RECT all{0, 0, 800, 500};
    HBRUSH brush = CreateSolidBrush(kFill);
    FillRect(reference, &all, brush);
    DeleteObject(brush);
    const int column = c.expectedColumn >= 0 ? c.expectedColumn : 99;
    const RECT table = DrawCycleDateTable(reference, left, top, CycleDateOf(view->timeAxis[static_cast<std::size_t>(column)]));
    int same = 0, differentFromFill = 0, total = 0;
    for (int y = table.top; y < table.bottom; ++y) {
      for (int x = table.left; x < table.right; ++x) {
        const COLORREF shown = GetPixel(window, x, y);
        same += shown == GetPixel(reference, x, y) ? 1 : 0;
        differentFromFill += shown != kFill ? 1 : 0;
        ++total;
      }
    }
    SelectObject(reference, old);
    DeleteObject(bitmap);
    DeleteDC(reference);
    ReleaseDC(view->Handle(), window);
    ASSERT_GT(total, 0);
    if (c.expectedColumn >= 0)
      EXPECT_EQ(same, total) << "the table of axis entry " << c.expectedColumn;
    else
      EXPECT_EQ(differentFromFill, 0);
    Free(view);
  }
}

TEST_F(KLinePresent, TheRubberBandIsAnXorOutlineThatASecondDrawingRemoves) {
  TTechFormView* view = Chart(PageRecord({"K"}));
  view->PresentChart(true);
  const RECT area{90, 90, 220, 170};
  const std::vector<COLORREF> before = WindowPixels(view, area);
  view->rubberBandActive = true;
  view->rubberFrom = POINT{100, 100};
  view->rubberTo = POINT{200, 150};
  view->DrawRubberBand();
  const COLORREF inverted = kFill ^ 0xFFFFFF;
  for (POINT corner : {POINT{100, 100}, POINT{200, 100}, POINT{200, 150}, POINT{100, 150}, POINT{150, 100}, POINT{100, 120}}) {
    SCOPED_TRACE(testing::Message() << corner.x << "," << corner.y);
    EXPECT_EQ(WindowPixel(view, corner.x, corner.y), inverted);
  }
  EXPECT_EQ(WindowPixel(view, 150, 120), kFill);
  view->DrawRubberBand();
  EXPECT_EQ(WindowPixels(view, area), before);

  // Presenting lays it over the buffer's picture once.
  view->PresentChart(true);
  EXPECT_EQ(WindowPixel(view, 150, 150), inverted);
  // Without a width (or a height), or inactive, there is nothing to draw.
  for (const auto& [active, to] : {std::pair{true, POINT{100, 150}}, std::pair{true, POINT{200, 100}}, std::pair{false, POINT{200, 150}}}) {
    view->rubberBandActive = active;
    view->rubberTo = to;
    view->PresentChart(true);
    EXPECT_EQ(WindowPixels(view, area), before);
  }
}

// ---- Without a back buffer ----------------------------------------------------------------------

TEST_F(KLinePresent, AfterAFailedBufferPaintingAndPresentingDrawNothingUntilTheNextSize) {
  TTechFormView* view = Chart(PageRecord({"K", "VOL"}));
  view->spiralShown = true;
  view->PresentChart(true);
  const RECT all{0, 0, 800, 500};
  const std::vector<COLORREF> shown = WindowPixels(view, all);

  // A creation that fails leaves no bitmap at all, whatever the buffer held.
  EXPECT_FALSE(view->backBuffer->Create(nullptr, 20000, 20000));
  ASSERT_FALSE(view->HasBackBuffer());
  view->PaintChart();
  view->PresentChart(true);
  view->loadPercent = 50;
  view->paintFlags |= zuvo::chart::kPaintRebuildImage;
  view->FormPaint(view);
  EXPECT_EQ(WindowPixels(view, all), shown) << "the window keeps what it showed";

  // The next resize makes it again, even to the same size.
  view->loadPercent = 100;
  view->FormResize(view);
  ASSERT_TRUE(view->HasBackBuffer());
  EXPECT_EQ(view->backBuffer->width, 800);
  EXPECT_EQ(view->backBuffer->height, 500);
}

TEST_F(KLinePresent, TinyAndExtremeChartsPresentWithinTheirBuffer) {
  WriteBars("day", "600001.day", klinetest::DailyBars(200, 2025, 1, 6));
  struct Case {
    int width, height, zoom;
    bool onePane;   // else K, VOL, MACD
    int ownBars;
  };
  const Case cases[] = {
      {1, 1, 16, false, 3000},     {2, 40, 16, false, 3000},
      {1920, 1080, 0, false, 3000},   // about 3,700 columns of half a pixel
      {1920, 1080, 28, false, 3000},  {300, 69, 16, false, 3000},
      {300, 51, 16, true, 3000},   // a pane 17 pixels high: its title band and nothing below
      {300, 52, 16, true, 3000},   // 18 pixels
      {800, 500, 16, false, 0},    // no bars of its own, an overlay's only
  };
  for (const Case& c : cases) {
    WriteBars("day", "600000.day", klinetest::DailyBars(c.ownBars));
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom << " bars " << c.ownBars);
    MVCDATA_12* data = c.onePane ? PageRecord({"K"}) : PageRecord({"K", "VOL", "MACD"});
    data->overlays[0] = Sh(1);
    TTechFormView* view = Chart(data, c.width, c.height);
    view->zoomLevel = c.zoom;
    view->crossShown = true;
    view->crossColumn = -1;
    view->crosshair = POINT{c.width / 2, c.height / 2};
    view->spiralShown = true;
    view->loadPercent = 42;
    view->rubberBandActive = true;
    view->rubberFrom = POINT{0, 0};
    view->rubberTo = POINT{c.width + 5, c.height + 5};
    view->FormResize(view);
    view->PresentChart(true);
    view->Invalidate();
    zuvo::platform::ProcessPendingMessages();
    ASSERT_TRUE(view->HasBackBuffer());
    EXPECT_EQ(view->backBuffer->width, c.width);
    EXPECT_EQ(view->backBuffer->height, c.height);
    if (c.onePane && c.height >= 51) { EXPECT_EQ(view->paneRects[0].bottom - view->paneRects[0].top, c.height - 34); }
    Free(view);
  }
}

// ---- Close --------------------------------------------------------------------------------------

TEST_F(KLinePresent, ClosingGivesBackEverySeriesAndFreesTheChartsData) {
  WriteBars("day", "600000.day", klinetest::DailyBars(50));
  WriteBars("day", "600001.day", klinetest::DailyBars(50));
  WriteBars("day", "000001.day", klinetest::DailyBars(50, 2024, 3, 5));
  MVCDATA_12* data = PageRecord({"K", "VOL"});
  data->overlays[0] = Sh(1);
  data->overlays[1] = Sh(2);
  TTechFormView* view = Chart(data);
  ASSERT_EQ(view->OverlayCount(), 2);
  std::vector<int> series = {view->barSeries, view->OverlayRecord(0)->series, view->OverlayRecord(1)->series};
  for (int s : series) ASSERT_GE(s, 0);
  view->FillLineHost();
  ASSERT_NE(StartDrawnLine(view->lineHost, 1, 0), nullptr);
  const HWND window = view->Handle();

  TCloseAction action = caNone;
  view->FormClose(view, action);
  EXPECT_EQ(action, caFree);
  for (int s : series) {
    SCOPED_TRACE(s);
    const CDataAgent* agent = GetAgent(s);
    if (agent == nullptr) continue;
    for (std::uint32_t k = 0; k < agent->windowCount; ++k) EXPECT_NE(agent->windows[k], window) << "still subscribed";
  }
  EXPECT_EQ(view->barSeries, -1);
  EXPECT_EQ(view->overlayList, nullptr);
  EXPECT_EQ(view->bars, nullptr);
  EXPECT_EQ(view->barCount, 0u);
  EXPECT_TRUE(view->timeAxis.empty());
  for (int p = 0; p < kMaxPanes; ++p) EXPECT_EQ(view->panes[p], nullptr);
  EXPECT_EQ(view->lineHost.lineCount, 0);
  EXPECT_EQ(view->backBuffer, nullptr);
  // Whatever still reaches the view afterwards finds nothing to draw with.
  view->PresentChart(true);
  view->FormPaint(view);
  Free(view);
}

// ---- Key commands -------------------------------------------------------------------------------

TEST_F(KLinePresent, KeyCommandsOutsideTheChartsOwnChangeNothing) {
  TTechFormView* view = Chart(PageRecord({"K", "VOL", "MACD"}));
  // 28 and 29 belong to the bar table, which the chart does not have yet.
  for (int code : {28, 29, 30, 31, 0, -1, 1000}) {
    SCOPED_TRACE(code);
    const int paints = view->paintCount;
    const int presents = view->presentCount;
    const int selected = view->selectedSubPane;
    view->ViewKeyCommand(code);
    EXPECT_EQ(view->paintCount, paints);
    EXPECT_EQ(view->presentCount, presents);
    EXPECT_EQ(view->selectedSubPane, selected);
  }
}

}  // namespace
