// The trend view's tests: the trend test markets (TrendTestMarket.h: SH shares and an index, FU
// futures, FX all day, every clock Wednesday 2024-03-13 10:00), a page window 1000 x 700 on
// screen, a recording main window and the real view of kind 4097 registered with the view
// factory. Views are made as the page window makes them (constructor, bounds, InitView once) or
// through a page file, so the page window's own messages reach them. Live quotes are handed to
// the data series as the main window does (UpdateAgentsFromQuote), which notifies the views.
// TearDown frees the page and every series and checks that no browse list reference was lost or
// kept.
#pragma once

#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/FakeShellHost.h"
#include "shell/NavList.h"
#include "shell/PageFileWriter.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/TestPage.h"
#include "shell/ViewFactory.h"
#include "trend/Dynform.h"
#include "trend/TrendTestMarket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace trendviewtest {

using zuvo::trend::TDynForm;

// One message the recording main window received.
struct MainMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<MainMessage>& MainLog() {
  static std::vector<MainMessage> log;
  return log;
}

inline LRESULT RecordingMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    MainLog().push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The main window as the trend view sees it: every right granted, MsgLinkInstrument and the
// other private messages logged, resubscriptions counted.
class RecordingHost : public shelltest::FakeShellHost {
 public:
  RecordingHost() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = &RecordingMainProc;
      windowClass.lpszClassName = "TrendViewTestMain";
      RegisterClassA(&windowClass);
      registered = true;
    }
    window = CreateWindowExA(0, "TrendViewTestMain", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MainLog().clear();
  }
  ~RecordingHost() override { DestroyWindow(window); }
  HWND MainWindowHandle() override { return window; }
  void PostResubscribe() override { ++resubscribes; }
  bool HasMarketRight(int market, int) override { return deniedMarket != market; }

  HWND window = nullptr;
  int resubscribes = 0;
  int deniedMarket = -1;
};

// Every text drawn while it lives, with the colour it was drawn in. Nested recorders stack.
class DrawnTexts {
 public:
  DrawnTexts() : outer_(Current()) {
    Current() = this;
    zuvo::platform::SetTextOutObserverForTest(&Record, this);
  }
  ~DrawnTexts() {
    Current() = outer_;
    zuvo::platform::SetTextOutObserverForTest(outer_ != nullptr ? &Record : nullptr, outer_);
  }
  DrawnTexts(const DrawnTexts&) = delete;
  DrawnTexts& operator=(const DrawnTexts&) = delete;
  bool Contains(const std::string& text) const {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The colour of the first drawing of `text`; CLR_INVALID when it was not drawn.
  COLORREF ColourOf(const std::string& text) const {
    const auto at = std::find(texts.begin(), texts.end(), text);
    return at == texts.end() ? CLR_INVALID : colours[static_cast<std::size_t>(at - texts.begin())];
  }
  std::vector<std::string> texts;
  std::vector<COLORREF> colours;

 private:
  static DrawnTexts*& Current() {
    static DrawnTexts* current = nullptr;
    return current;
  }
  static void Record(void* context, HDC dc, int, int, const char* text, int count) {
    for (auto* recorder = static_cast<DrawnTexts*>(context); recorder != nullptr; recorder = recorder->outer_) {
      recorder->texts.emplace_back(text, static_cast<std::size_t>(count));
      recorder->colours.push_back(GetTextColor(dc));
    }
  }
  DrawnTexts* outer_;
};

// A day of March 2024, at a time of that day.
inline PackedTime March(int day, int hour = 0, int minute = 0) { return MakePackedTime(2024, 3, day, hour, minute); }

class TrendViewTest : public ::testing::Test {
 protected:
  // The view's chart modes.
  static constexpr std::uint32_t kTrade = kChartModeTradeList;
  static constexpr std::uint32_t kSpread = kChartModePriceSpread;
  static constexpr std::uint32_t kFlash = kChartModeFlash;
  // The minute slots of a share's day: 09:00-11:30 and 13:30-15:00, and the opening.
  static constexpr int kShareSlots = 241;

  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors);
    // Distinct colours, so pixels tell what drew them.
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    ColorTable[0] = RGB(0, 0, 0);
    zuvo::trend::ForgetReloadLatch();
    previousHost = SetShellHost(&host);
    previousMaker = RegisterViewFactory(VIEW_TREND, &zuvo::trend::MakeTrendView);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1000, 700);
    page->Show();
    liveLists = navlist::LiveCount();
    // Every instrument has traded: a quote with a last price and a previous close.
    for (TMarketData* table : {markets.stock, markets.futures, markets.allDay}) {
      for (int i = 0; i < table->count; ++i) SetQuote(table, i, 1000, 990);
    }
  }

  void TearDown() override {
    if (page->Root() != nullptr) page->FreeNode(page->Root());
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    FreeAllAgents();
    EXPECT_EQ(navlist::LiveCount(), liveLists) << "a trend view kept or lost a browse list reference";
    RegisterViewFactory(VIEW_TREND, previousMaker);
    SetShellHost(previousHost);
    std::copy(std::begin(savedColors), std::end(savedColors), ColorTable);
  }

  // Instruments of the trend test markets.
  static STKPTR Share() { return STKPTR(0, 0, 0); }
  static STKPTR Index() { return STKPTR(0, 1, 1); }
  static STKPTR FineShare() { return STKPTR(0, 0, 2); }
  static STKPTR Future() { return STKPTR(1, 0, 0); }
  static STKPTR Currency() { return STKPTR(2, 0, 0); }

  static QuoteRecord& QuoteOf(STKPTR instrument) { return MarketTables[instrument.market]->quotes[instrument.index]; }
  static void SetQuote(TMarketData* table, int index, std::uint32_t last, std::uint32_t previousClose) {
    QuoteRecord& quote = table->quotes[index];
    quote = QuoteRecord{};
    quote.prevClose = previousClose;
    quote.open = quote.high = quote.low = quote.last = last;
    quote.updateTime = (10u << 12) | (0u << 6) | 5u;
  }

  // The view data a cell holds: pane count, side panel, property flags.
  static MVCDATA_12* ViewData(std::uint32_t panes = 2, bool sidePanel = false, std::uint32_t properties = 0) {
    auto* data = new MVCDATA_12();
    data->trendPaneCount = panes;
    data->sidePanelShown = sidePanel ? 1 : 0;
    data->propertyFlags = properties;
    return data;
  }

  static VIEW_ATTR_12 Attr(STKPTR instrument, std::uint32_t modeFlags = 0) {
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = instrument;
    attr.modeFlags = modeFlags;
    return attr;
  }

  // A trend view in the page, `width` x `height`, constructed from `attr` and `data` (owned by
  // the view from then on; freed with it by Free or the page), not yet initialised.
  TDynForm* Construct(const VIEW_ATTR_12& attr, MVCDATA_12* data, int width = 800, int height = 600) {
    auto* view = new TDynForm(page, &attr, data, nullptr, nullptr);
    view->SetBounds(0, 0, width, height);
    return view;
  }

  // The same, initialised as the page window does (InitView once) with its messages handled.
  TDynForm* Make(STKPTR instrument, std::uint32_t modeFlags = 0, MVCDATA_12* data = nullptr, int width = 800,
                 int height = 600) {
    TDynForm* view = Construct(Attr(instrument, modeFlags), data != nullptr ? data : ViewData(), width, height);
    view->InitView();
    view->initialised = true;
    zuvo::platform::ProcessPendingMessages();
    return view;
  }

  // Opens a one-cell page file holding a trend view made by the view factory, as the program
  // opens a page (the page window runs InitView and handles what the view posts).
  TDynForm* OpenTrendPage(const VIEW_ATTR_12& attr, const MVCDATA_12& data) {
    const std::string path = (markets.install.user() / "trend.ppg").string();
    testsupport::WriteBytes(path, pagetest::PageFileBytes(12, *pagetest::Leaf(pagetest::AttrRecord(12, attr),
                                                                               pagetest::DataRecord(12, data))));
    page->OpenPage(path, PAGE_OPEN_FILE);
    zuvo::platform::ProcessPendingMessages();
    return page->cells.GetSize() == 1 ? dynamic_cast<TDynForm*>(page->cells[0]) : nullptr;
  }

  // Frees a view made by Construct or Make with its view data.
  static void Free(TMultiViewChild* view) {
    EArray<VIEW_ATTR_12>* history = view->history;
    MVCDATA_12* data = view->viewData;
    TComponent::Free(view);
    delete history;
    delete data;
    zuvo::platform::ProcessPendingMessages();
  }

  // A live trade of the instrument at `price` (volume added to the day's), handed to its series
  // as the main window hands a pushed quote: each series notifies its views with 0.
  static void Trade(STKPTR instrument, std::uint32_t price, float volume = 100) {
    QuoteRecord& quote = QuoteOf(instrument);
    quote.last = price;
    quote.high = std::max(quote.high, price);
    quote.low = quote.low == 0 ? price : std::min(quote.low, price);
    quote.volume += volume;
    quote.lastVolume = volume;
    UpdateAgentsFromQuote(instrument, &quote, 0x100);
  }

  // The series of a kind the view holds, -1 none.
  static int SeriesOf(const TDynForm& view, int kind) {
    if (kind == kAgentTicks) return view.allTradesSeries;
    if (kind == kAgentRecentTrades) return view.newestTradesSeries;
    if (kind == kAgentMinutes) return view.minutesSeries;
    return -1;
  }

  // The share's stored trend days (600000.trn in the install): the head of 241 slots and one
  // block per date, ascending, each day priced 800 + its day of month.
  void WriteShareHistory(std::vector<PackedTime> dates) {
    std::sort(dates.begin(), dates.end());
    std::string bytes = markettest::Bytes(static_cast<std::uint32_t>(kShareSlots));
    for (PackedTime date : dates) {
      bytes += markettest::Bytes(date);
      bytes += markettest::Bytes(trendtest::StoredDay(800 + PackedDay(date), kShareSlots));
    }
    testsupport::WriteBytes(markets.install.data() / "SH" / "trend" / "600000.trn", bytes);
  }

  // The pixel of the view's window (its backing image) at a client point.
  static COLORREF WindowPixel(TDynForm& view, int x, int y) {
    HDC dc = GetDC(view.Handle());
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(view.Handle(), dc);
    return colour;
  }

  trendtest::TrendMarkets markets;
  RecordingHost host;
  IShellHost* previousHost = nullptr;
  ViewMaker previousMaker = nullptr;
  TMultiViewMain* page = nullptr;
  int liveLists = 0;
  COLORREF savedColors[kColorCount] = {};
};

}  // namespace trendviewtest
