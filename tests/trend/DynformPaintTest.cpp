// The trend view's painting, read back as pixels of its off-screen bitmap and of its window and
// as the texts drawn: the panes of one and two shares, ten recalled days, the flash chart's
// time labels, the pointer graphics, the splitter drag, and the live strip of the last minute
// against the full rebuild it replaces.
#include "trend/Dynform.h"

#include "TrendViewFixture.h"
#include "core/CoreUtil.h"
#include "platform/drawing/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using trendviewtest::TrendViewTest;
using zuvo::trend::TDynForm;

// Colour slots of the painters (slot n is COLOR(n + 1)).
constexpr int kBackground = 0;   // COLOR01
constexpr int kGrid = 11;        // COLOR12
constexpr int kPointer = 15;     // COLOR16
constexpr int kVolume = 32;      // COLOR33
constexpr int kPrice = 43;       // COLOR44
constexpr int kHistory = 60;     // COLOR61

// A picture as 0x00RRGGBB values, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;
};

std::uint32_t Dib(COLORREF colour) {
  return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
         GetBValue(colour);
}
std::uint32_t Slot(int slot) { return Dib(ColorTable[slot]); }

Picture Read(HBITMAP bitmap, int width, int height) {
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), picture.pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (std::uint32_t& pixel : picture.pixels) pixel &= 0xFFFFFF;
  return picture;
}

// The view's off-screen bitmap, the chart area.
Picture BitmapOf(const TDynForm& view) { return Read(view.offscreen, view.viewRect.right, view.viewRect.bottom); }

// The same area of the view's window.
Picture WindowOf(TDynForm& view) {
  const int width = view.viewRect.right;
  const int height = view.viewRect.bottom;
  HDC window = GetDC(view.Handle());
  HDC memory = CreateCompatibleDC(window);
  HBITMAP copy = CreateCompatibleBitmap(window, width, height);
  HGDIOBJ old = SelectObject(memory, copy);
  BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(view.Handle(), window);
  Picture picture = Read(copy, width, height);
  DeleteObject(copy);
  return picture;
}

int CountOf(const Picture& picture, std::uint32_t colour) {
  return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), colour));
}

// The pixels that differ between two pictures of one size, outside the given rectangles.
int ChangedOutside(const Picture& a, const Picture& b, std::initializer_list<RECT> allowed) {
  int changed = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      const bool inside = std::any_of(allowed.begin(), allowed.end(), [&](const RECT& r) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      });
      if (!inside) ++changed;
    }
  }
  return changed;
}

// Every text drawn while it lives.
class TextRecorder {
 public:
  struct Text {
    int x;
    int y;
    std::string text;
  };
  TextRecorder() { zuvo::platform::SetTextOutObserverForTest(&Record, this); }
  ~TextRecorder() { zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr); }
  TextRecorder(const TextRecorder&) = delete;
  TextRecorder& operator=(const TextRecorder&) = delete;

  bool Has(const std::string& text) const {
    return std::any_of(texts.begin(), texts.end(), [&](const Text& t) { return t.text == text; });
  }
  std::vector<Text> texts;

 private:
  static void Record(void* context, HDC, int x, int y, const char* text, int count) {
    static_cast<TextRecorder*>(context)->texts.push_back({x, y, std::string(text, static_cast<std::size_t>(count))});
  }
};

// The width of a text in a font of the user's scheme, as the painters make it.
int SchemeTextWidth(int entry, const char* text) {
  const FontRecord& record = FontTable[entry];
  HFONT font = CreateFontA(record.height, 0, 0, 0, record.style == 1 ? 700 : 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           0, record.face);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return static_cast<int>(size.cx);
}

LRESULT QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class TrendPaintTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    // The pointer rests off the page: a repaint's mouse move draws no tags over the pictures.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  void TearDown() override {
    TrendViewTest::TearDown();
    if (quiet != nullptr) DestroyWindow(quiet);
  }

  // The market clock at the start of trading minute `index` of the instrument's day.
  static void SetMinute(STKPTR instrument, int index) {
    TMarketData* table = MarketTables[instrument.market];
    const int minuteOfDay = IndexToMinuteOfDay(table, index, instrument.category);
    trendtest::TrendMarkets::SetClock(table, trendtest::kWednesday, minuteOfDay / 60, minuteOfDay % 60,
                                      trendtest::kWednesday);
  }

  // A trend view of a day traded minute by minute at `prices` (volumes 100 to 290): the minute
  // series is filled before the view subscribes it, so the view opens on the whole day, with
  // the clock in the last minute.
  TDynForm* MakeDay(STKPTR instrument, const std::vector<std::uint32_t>& prices, std::uint32_t panes = 2,
                    int width = 800, int height = 600) {
    return MakeDayWith(instrument, prices, ViewData(panes), width, height);
  }
  TDynForm* MakeDayWith(STKPTR instrument, const std::vector<std::uint32_t>& prices, MVCDATA_12* data, int width = 800,
                        int height = 600) {
    if (quiet == nullptr) {
      static bool registered = false;
      if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &QuietProc;
        windowClass.lpszClassName = "TrendPaintQuiet";
        RegisterClassA(&windowClass);
        registered = true;
      }
      quiet = CreateWindowExA(0, "TrendPaintQuiet", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    SubscribeAgent(instrument, kAgentMinutes, 0, quiet);
    for (std::size_t i = 0; i < prices.size(); ++i) {
      SetMinute(instrument, static_cast<int>(i));
      Trade(instrument, prices[i], 100.0f + static_cast<float>((i * 19) % 200));
    }
    return Make(instrument, 0, data, width, height);
  }

  // Adds `count` recalled days priced from `base` before today, the oldest first in the list.
  static void RecallDays(TDynForm& view, int count, std::uint32_t base) {
    for (int k = 1; k <= count; ++k) {
      const std::vector<TrendDayMinute> day = trendtest::StoredDay(base, 241);
      ASSERT_TRUE(view.multiTrend.AddHistoryDay(day.data(), static_cast<int>(day.size()), view.EngineAttrs()));
      view.multiTrend.Day(0)->SetDate(MakePackedTime(2024, 3, 13 - k));
    }
  }

  // The strip a live update of the last minute may repaint, and the title quote line.
  static RECT LastMinuteStrip(const TDynForm& view) {
    const _TickData& today = *view.multiTrend.Day(view.multiTrend.DayCount() - 1);
    const int n = today.PathCount();
    const RECT plot = view.multiTrend.PlotRect();
    return RECT{today.PricePath()[std::max(n - 2, 0)].x, plot.top, today.PricePath()[n - 1].x + 2, plot.bottom + 1};
  }
  // The window areas the value and time tags of a pointer at (x, y) may cover.
  static RECT ValueTagArea(const TDynForm& view, int y) {
    return RECT{view.viewRect.right - 80, y - 30, view.viewRect.right, y};
  }
  static RECT TimeTagArea(const TDynForm& view, int x) {
    const int timeY = view.multiTrend.PlotRect().bottom;
    return RECT{x - 300, timeY + 1, x + 300, timeY + 31};
  }
  static RECT TitleLine(const TDynForm& view, int x) {
    return RECT{x, 3, view.viewRect.right - view.viewRect.left - 1, zuvo::trend::kTitleBand};
  }

  HWND quiet = nullptr;
};

// ---- The minute trend ---------------------------------------------------------------------------

TEST_F(TrendPaintTest, OnePaneHasNoVolumeGridBarsOrCaptionAndTwoPanesHaveThem) {
  for (std::uint32_t panes : {2u, 1u}) {
    SCOPED_TRACE(panes);
    TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61), panes);
    const _TickData& day = *view->multiTrend.Day(0);
    ASSERT_EQ(day.PathCount(), 62);
    TextRecorder texts;
    view->RepaintChart(false);
    const Picture picture = BitmapOf(*view);
    EXPECT_EQ(WindowOf(*view), picture);
    const bool volume = panes == 2;
    EXPECT_EQ(texts.Has("成交/持仓量"), volume);
    EXPECT_TRUE(texts.Has("分时走势图"));
    EXPECT_EQ(CountOf(picture, Slot(kVolume)) > 0, volume);

    // The price line's last segment starts at the minute before the last; the reference line
    // is two pixels high.
    const TrendPlotPoint& last = day.PricePath()[day.PathCount() - 2];
    EXPECT_EQ(picture.At(last.x, last.y), Slot(kPrice));
    const TrendGridLine* grid = day.PriceGrid();
    const TrendGridLine& reference = grid[day.PriceGridCount() / 2];
    ASSERT_EQ(reference.relation, kGridReference);
    const int right = reference.x2 - 1;
    EXPECT_EQ(picture.At(right, reference.y1), Slot(kGrid));
    EXPECT_EQ(picture.At(right, reference.y1 - 1), Slot(kGrid));

    // The second time line is dotted (one on, one off) and the first, the outer border, solid.
    const TrendTimeLine& first = day.TimeLines()[0];
    const TrendTimeLine& dotted = day.TimeLines()[1];
    std::string pattern, border;
    for (int y = dotted.y1; y < dotted.y1 + 6; ++y) pattern += picture.At(dotted.x1, y) == Slot(kGrid) ? '#' : '.';
    for (int y = first.y1; y < first.y1 + 6; ++y) border += picture.At(first.x1, y) == Slot(kGrid) ? '#' : '.';
    EXPECT_EQ(pattern, "#.#.#.");
    EXPECT_EQ(border, "######");
    // Time lines stop at the plot's bottom: the time band under it stays clear.
    const RECT plot = view->multiTrend.PlotRect();
    EXPECT_EQ(picture.At(first.x1, plot.bottom - 1), Slot(kGrid));
    EXPECT_EQ(picture.At(first.x1, plot.bottom + 1), Slot(kBackground));
    Free(view);
  }
}

// A day of large volumes: the volume labels left of the plot fit the margin (in 万 when the
// widest figure is too wide) instead of losing their leading digits at the view's edge, and
// every label of the axis is in that one unit.
TEST_F(TrendPaintTest, LargeVolumeLabelsFitTheMarginInTenThousands) {
  const STKPTR share = Share();
  TDynForm* view = MakeDay(share, trendtest::Wander(1000, 61));
  for (int i = 0; i < 61; ++i) {
    SetMinute(share, i);
    Trade(share, 1000, 3.0e7f);
  }
  view->RepaintChart(true);
  TextRecorder texts;
  view->RepaintChart(false);
  const _TickData& day = *view->multiTrend.Day(0);
  const TrendGridLine* grid = day.VolumeGrid();
  int labels = 0, scaled = 0;
  for (int i = 0; i + 1 < day.VolumeGridCount(); ++i) {
    if (!grid[i].visible) continue;
    for (const TextRecorder::Text& t : texts.texts) {
      if (t.y != grid[i].y1 - 5 || t.x >= grid[i].x1) continue;
      ++labels;
      EXPECT_GE(t.x, view->viewRect.left) << t.text;
      if (t.text.find("万") != std::string::npos) ++scaled;
    }
  }
  EXPECT_GT(labels, 1);
  EXPECT_EQ(scaled, labels) << "one unit for the whole axis";
  Free(view);
}

TEST_F(TrendPaintTest, TenDaysLabelPricesLeftOfTheOldestAndDatesInsteadOfTimes) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  RecallDays(*view, 9, 995);
  TextRecorder texts;
  view->RepaintChart(false);
  ASSERT_EQ(view->multiTrend.DayCount(), 10);
  const Picture picture = BitmapOf(*view);
  const _TickData& oldest = *view->multiTrend.Day(0);
  const _TickData& newest = *view->multiTrend.Day(9);
  const InstrumentRecord* record = GetInstrumentRecord(Share());
  EXPECT_TRUE(texts.Has(FormatText("%s(%s) 最近10日", record->name, record->code)));

  // Price labels on the price grid's rows: left of the oldest day only; percents right of the
  // newest only.
  int left = 0, percents = 0, visible = 0;
  const TrendGridLine* grid = oldest.PriceGrid();
  for (int i = 0; i + 1 < oldest.PriceGridCount(); ++i) {
    if (!grid[i].visible) continue;
    ++visible;
    for (const TextRecorder::Text& t : texts.texts) {
      if (t.y != grid[i].y1 - 5) continue;
      if (t.text.back() == '%') {
        EXPECT_EQ(t.x, newest.PriceGrid()[i].x2 + 3) << t.text;
        ++percents;
      } else {
        EXPECT_LT(t.x, grid[i].x1 - 2) << t.text;
        ++left;
      }
    }
  }
  EXPECT_GT(visible, 2);
  EXPECT_EQ(left, visible);
  EXPECT_EQ(percents, visible);

  // One date under each day, no times.
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(texts.Has(FormatText("03/%02d", 4 + k))) << k;
  for (const TextRecorder::Text& t : texts.texts)
    EXPECT_FALSE(t.text.size() == 5 && t.text[2] == ':') << "a time label " << t.text;

  // Recalled days sit on their own background, today on the chart's.
  const int between = (grid[0].y1 + grid[1].y1) / 2;
  EXPECT_EQ(picture.At(view->multiTrend.Day(3)->PriceGrid()[0].x1 + 2, between), Slot(kHistory));
  EXPECT_EQ(picture.At(newest.PriceGrid()[0].x1 + 2, between), Slot(kBackground));
  Free(view);
}

TEST_F(TrendPaintTest, SidePanelIsBorderedOnItsSideOverTheWholeHeight) {
  for (bool left : {false, true}) {
    SCOPED_TRACE(left ? "panel at the left" : "panel at the right");
    TDynForm* view = MakeDayWith(Share(), trendtest::Wander(1000, 61), ViewData(2, true, left ? 4u : 0u));
    ASSERT_TRUE(view->Panel1->Visible());
    const Picture picture = BitmapOf(*view);
    const int x = left ? view->viewRect.left : view->viewRect.right - 1;
    ASSERT_EQ(view->viewRect.left > 0, left);
    int border = 0;
    for (int y = 0; y < picture.height; ++y) border += picture.At(x, y) == Slot(kGrid) ? 1 : 0;
    EXPECT_EQ(border, picture.height);
    Free(view);
  }
}

// ---- The flash chart ----------------------------------------------------------------------------

TEST_F(TrendPaintTest, FlashTimeLabelsNeverRepeatAMinuteAndKeepALabelApart) {
  TDynForm* view = Make(Share());
  view->N16Click(nullptr);
  ASSERT_NE(view->attr.modeFlags & kChartModeFlash, 0u);
  // Minutes by trade: 09:05 x10, 09:10 x10, 09:20 x10, 09:30 x5, 09:40 x55, 10:40 x10, 10:50 x10.
  std::vector<TradeRecord> trades;
  auto add = [&](int minute, int count) {
    for (int i = 0; i < count; ++i) trades.push_back(trendtest::Trade(1000 + static_cast<std::uint32_t>(i % 5), 1, 0, minute));
  };
  add(5, 10);
  add(10, 10);
  add(20, 10);
  add(30, 5);
  add(40, 55);
  add(100, 10);
  add(110, 10);
  view->flash.SetTrades(trades.data(), static_cast<int>(trades.size()), view->EngineAttrs());
  view->flash.SetPixelsPerTrade(4);
  TextRecorder texts;
  view->RepaintChart(false);
  ASSERT_EQ(view->flash.FirstVisible(), 0);
  ASSERT_EQ(view->flash.VisibleCount(), static_cast<int>(trades.size()));

  const int row = view->flash.VolumePlotRange().bottom + 1;
  const int spacing = SchemeTextWidth(6, "00:00");
  std::vector<TextRecorder::Text> labels;
  for (const TextRecorder::Text& t : texts.texts)
    if (t.y == row && t.text.size() == 5 && t.text[2] == ':') labels.push_back(t);
  std::vector<int> minutes;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    minutes.push_back(std::stoi(labels[i].text.substr(3)));
    if (i == 0) continue;
    EXPECT_NE(labels[i].text.substr(3), labels[i - 1].text.substr(3));
    EXPECT_GT(labels[i].x - labels[i - 1].x, spacing);
  }
  // 09:40 waits until a label's width from 09:30; 10:40 repeats the minute before it.
  EXPECT_EQ(minutes, (std::vector<int>{10, 20, 30, 40, 50}));
  Free(view);
}

// ---- Pointer graphics ---------------------------------------------------------------------------

TEST_F(TrendPaintTest, TimeTagNearTheRightEdgeEndsFourPixelsBeforeIt) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  const RECT plot = view->multiTrend.PlotRect();
  const int rightEdge = view->viewRect.right;
  const int timeY = plot.bottom;
  const int y = plot.top + 60;
  const std::uint32_t tag = Slot(kPointer);
  auto tagRun = [&](const Picture& window) {
    int first = -1, last = -1;
    for (int x = 0; x < window.width; ++x) {
      if (window.At(x, timeY + 1) != tag) continue;
      if (first < 0) first = x;
      last = x;
    }
    return std::pair<int, int>(first, last);
  };

  view->DrawPointerTags(rightEdge - 10, y, "1000.00", "03/13 10:00", rightEdge, timeY);
  Picture window = WindowOf(*view);
  const auto [first, last] = tagRun(window);
  EXPECT_EQ(last, rightEdge - 5);
  const int width = last - first + 1;
  EXPECT_GT(width, 20);
  // The value tag stands on the right axis and ends just above the pointer.
  const int valueX = rightEdge - view->multiTrend.RightMargin() + 3;
  EXPECT_EQ(window.At(valueX, y - 1), tag);
  EXPECT_NE(window.At(valueX, y), tag);
  EXPECT_EQ(view->tagLast.x, rightEdge - 10);

  // Away from the edge the tag hangs at the pointer, and the old one is gone.
  const int middle = (plot.left + plot.right) / 2;
  view->DrawPointerTags(middle, y + 20, "1000.00", "03/13 10:00", rightEdge, timeY);
  window = WindowOf(*view);
  EXPECT_EQ(tagRun(window), std::make_pair(middle, middle + width - 1));
  EXPECT_NE(window.At(valueX, y - 1), tag);
  // The tags live on the window only.
  EXPECT_EQ(CountOf(BitmapOf(*view), tag), 0);
  Free(view);
}

TEST_F(TrendPaintTest, CrosshairDrawnAndTakenAwayLeavesThePictureAsItWas) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  const Picture before = BitmapOf(*view);
  ASSERT_EQ(WindowOf(*view), before);
  const RECT plot = view->multiTrend.PlotRect();
  const int rightEdge = view->viewRect.right;

  view->DrawCrosshairAndTags(200, 150, "1000.00", "03/13 09:30", rightEdge, plot.bottom);
  const Picture crossed = BitmapOf(*view);
  EXPECT_EQ(ChangedOutside(before, crossed, {RECT{plot.left, 150, plot.right, 151}, RECT{200, plot.top, 201, plot.bottom}}), 0);
  EXPECT_NE(crossed.At(plot.left + 1, 150), before.At(plot.left + 1, 150));
  EXPECT_EQ(WindowOf(*view).At(plot.left + 1, 150), crossed.At(plot.left + 1, 150));

  // Moving it takes the old lines away from bitmap and window.
  view->DrawCrosshairAndTags(300, 250, "1001.00", "03/13 09:40", rightEdge, plot.bottom);
  const Picture moved = BitmapOf(*view);
  EXPECT_EQ(ChangedOutside(before, moved, {RECT{plot.left, 250, plot.right, 251}, RECT{300, plot.top, 301, plot.bottom}}), 0);
  EXPECT_EQ(WindowOf(*view).At(plot.left + 1, 150), before.At(plot.left + 1, 150));

  // Tags alone, drawn elsewhere meanwhile, do not move the lines that erasing takes away.
  view->DrawPointerTags(400, 300, "1002.00", "03/13 09:50", rightEdge, plot.bottom);
  view->EraseCrosshair();
  EXPECT_EQ(BitmapOf(*view), before);
  EXPECT_EQ(WindowOf(*view), before);
  EXPECT_EQ(view->tagLast.x, 0);
  EXPECT_EQ(view->tagLast.y, 0);
  // Nothing left to take away: a second erase changes nothing.
  view->EraseCrosshair();
  EXPECT_EQ(BitmapOf(*view), before);
  Free(view);
}

TEST_F(TrendPaintTest, NothingIsRepaintedDuringASplitterDrag) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  const Picture before = BitmapOf(*view);
  const int width = view->viewRect.right;
  const int separator = view->multiTrend.SeparatorY();

  // The XOR line follows the pointer: the old one is taken away as the new one is drawn.
  view->DrawSplitterLine(0, separator - 40, width, separator - 40, 0, 0, 0, 0);
  view->splitterDrawn = true;
  view->DrawSplitterLine(0, separator - 60, width, separator - 60, 0, separator - 40, width, separator - 40);
  const Picture dragging = BitmapOf(*view);
  EXPECT_EQ(ChangedOutside(before, dragging, {RECT{0, separator - 60, width, separator - 59}}), 0);
  EXPECT_NE(dragging.At(5, separator - 60), before.At(5, separator - 60));
  EXPECT_EQ(WindowOf(*view), dragging);

  // Repaints and live quotes while the line is drawn leave bitmap and window alone.
  view->RepaintChart(true);
  view->RepaintChart(false);
  Trade(Share(), 1003, 1);
  EXPECT_EQ(BitmapOf(*view), dragging);
  EXPECT_EQ(WindowOf(*view), dragging);

  // The drag's end repaints with the quote that came meanwhile.
  view->splitterDrawn = false;
  view->RepaintChart(true);
  const _TickData& day = *view->multiTrend.Day(0);
  EXPECT_EQ(day.PricePath()[day.PathCount() - 1].rawPrice, 1003u);
  EXPECT_EQ(CountOf(BitmapOf(*view), Slot(kPointer)), 0);
  Free(view);
}

// ---- The live strip -----------------------------------------------------------------------------

TEST_F(TrendPaintTest, QuoteInsideTheRangeRepaintsOnlyTheLastMinuteAndTheTitleLine) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  const RECT plot = view->multiTrend.PlotRect();
  // A crosshair over the chart stays where it is through the strip.
  view->DrawCrosshairAndTags(150, 200, "1000.00", "03/13 09:30", view->viewRect.right, plot.bottom);
  const Picture before = WindowOf(*view);
  const RECT strip = LastMinuteStrip(*view);
  const RECT title = TitleLine(*view, 106);

  QuoteOf(Share()).updateTime = (10u << 12) | (1u << 6) | 7u;   // the title line's clock moves
  Trade(Share(), 1004, 1);
  EXPECT_EQ(view->minutesLaidOut, 1);
  const Picture after = WindowOf(*view);
  EXPECT_EQ(ChangedOutside(before, after, {strip, title}), 0);
  EXPECT_GT(ChangedOutside(before, after, {title}), 0) << "the last minute moved";
  EXPECT_GT(ChangedOutside(before, after, {strip}), 0) << "the quote time moved";
  EXPECT_EQ(ChangedOutside(after, BitmapOf(*view), {ValueTagArea(*view, 200), TimeTagArea(*view, 150)}), 0);
  const _TickData& day = *view->multiTrend.Day(0);
  EXPECT_EQ(day.PricePath()[day.PathCount() - 1].rawPrice, 1004u);

  // The pixels copied are the strip's and the title line's.
  const long long copied = view->RepaintLiveUpdate(view->minutesSeries);
  EXPECT_EQ(copied, static_cast<long long>(strip.right - strip.left) * (strip.bottom - strip.top) +
                        static_cast<long long>(title.right - title.left) * (title.bottom - title.top));
  Free(view);
}

TEST_F(TrendPaintTest, QuoteMakingANewHighRepaintsEverything) {
  TDynForm* view = MakeDay(Share(), trendtest::Wander(1000, 61));
  const Picture before = WindowOf(*view);
  Trade(Share(), 1200, 1);
  const _TickData& day = *view->multiTrend.Day(0);
  EXPECT_EQ(view->minutesLaidOut, day.PathCount());
  EXPECT_GT(ChangedOutside(before, WindowOf(*view), {LastMinuteStrip(*view), TitleLine(*view, 106)}), 0);
  EXPECT_GE(view->multiTrend.PriceTop(), 1200u);
  Free(view);
}

TEST_F(TrendPaintTest, RunOfLiveQuotesLeavesThePictureOfAFullRebuild) {
  struct Case {
    const char* name;
    STKPTR instrument;
    int minutes;
    int recalled;
    std::uint32_t base;
  };
  // Each case trades its own instrument: a series keeps its day between the cases.
  SetQuote(markets.stock, FineShare().index, 10000, 9900);
  const Case cases[] = {
      {"one day", Share(), 61, 0, 1000},
      {"ten days", FineShare(), 61, 9, 10000},
      {"a whole day of 1441 slots", Currency(), 1440, 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDynForm* view = MakeDay(c.instrument, trendtest::Wander(c.base, c.minutes));
    if (c.recalled > 0) {
      RecallDays(*view, c.recalled, c.base - 5);
      view->RepaintChart(false);
    }
    const RECT plot = view->multiTrend.PlotRect();
    int strips = 0;
    for (int i = 0; i < 24; ++i) {
      if (i == 8) view->DrawCrosshairAndTags(plot.right - 30, plot.top + 40, "x", "y", view->viewRect.right, plot.bottom);
      Trade(c.instrument, c.base - 15 + static_cast<std::uint32_t>((i * 11) % 31), 0.5f);
      if (view->minutesLaidOut == 1) ++strips;
    }
    EXPECT_EQ(strips, 24) << "every quote stayed inside the scale";
    EXPECT_EQ(ChangedOutside(WindowOf(*view), BitmapOf(*view),
                             {ValueTagArea(*view, plot.top + 40), TimeTagArea(*view, plot.right - 30)}),
              0);
    view->EraseCrosshair();
    const Picture live = BitmapOf(*view);
    view->RepaintChart(true);
    EXPECT_EQ(BitmapOf(*view), live);
    Free(view);
  }
}

}  // namespace
