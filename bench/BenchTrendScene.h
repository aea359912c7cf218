// The scene of the trend view benchmarks: in a BenchInstall of its own, distinct colours,
// market 0 with one instrument (index 0) under a quote reset to the given previous close, a
// quiet window holding one data series of the instrument, and, from OpenView on, a page window
// 1280 x 900 with the real trend view of the instrument filling it (two chart panes, no side
// panel). A benchmark's scene derives from it, fills the series, then opens the view. The
// destructor frees the page and the view, every series, the quiet window and the market.
#pragma once

#include "BenchInstall.h"
#include "BenchViewPage.h"
#include "core/PackedTime.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"
#include "shell/PageWindow.h"
#include "trend/Dynform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace benchsupport {

inline LRESULT QuietTrendBenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A market block of one category for the trend scenes: kind and code as given, files with the
// extension "tst", hour offset +8, room for 4 instruments; the sessions are the caller's.
inline MarketRecord TrendBenchMarketRecord(std::uint8_t kind, const char* code) {
  MarketRecord record{};
  record.kind = kind;
  std::strcpy(record.code, code);
  std::strcpy(record.fileExt, "tst");
  record.hourOffset = 8;
  record.capacity = 4;
  record.categoryCount = 1;
  return record;
}

class TrendBenchScene {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 900;

  ~TrendBenchScene() {
    if (view_ != nullptr) FreePageWithView(page_, view_);
    FreeAllAgents();
    DestroyWindow(quiet_);
    delete table_;
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
  TrendBenchScene(const TrendBenchScene&) = delete;
  TrendBenchScene& operator=(const TrendBenchScene&) = delete;

  static STKPTR Instrument() { return STKPTR(0, 0, 0); }
  static QuoteRecord& Quote() { return MarketTables[0]->quotes[0]; }
  zuvo::trend::TDynForm& view() { return *view_; }

  // The quote moved by a trade of `volume` at `price`: the last price, the open at the first
  // trade, the high and low, the day's and the last volume. The caller hands it to the series.
  static QuoteRecord& TradeOnQuote(std::uint32_t price, float volume) {
    QuoteRecord& quote = Quote();
    quote.last = price;
    if (quote.open == 0) quote.open = price;
    quote.high = std::max(quote.high, price);
    quote.low = quote.low == 0 ? price : std::min(quote.low, price);
    quote.volume += volume;
    quote.lastVolume = volume;
    return quote;
  }

 protected:
  // The install `installName`; market 0 made from `record` with `instrument` alone, every
  // trading date `tradeDay`; the quote cleared to `previousClose`, updated at `updateTime`; the
  // quiet window (class `quietClass`), which holds no series yet.
  TrendBenchScene(const char* installName, const MarketRecord& record, const InstrumentRecord& instrument,
                  PackedTime tradeDay, std::uint32_t previousClose, std::uint32_t updateTime, const char* quietClass)
      : install_(installName) {
    for (int i = 0; i < kColorCount; ++i) ColorTable[i] = RGB(i * 3 % 256, (i * 37 + 11) % 256, (i * 91 + 23) % 256);
    table_ = new TMarketData(0, record);
    table_->names[0] = instrument;
    table_->count = 1;
    table_->FinishNameTable();
    for (PackedTime& date : table_->tradingDate) date = tradeDay;
    MarketTables[0] = table_;
    MarketCount = 1;

    QuoteRecord& quote = Quote();
    quote = QuoteRecord{};
    quote.prevClose = previousClose;
    quote.updateTime = updateTime;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &QuietTrendBenchProc;
    windowClass.lpszClassName = quietClass;
    RegisterClassA(&windowClass);
    quiet_ = CreateWindowExA(0, quietClass, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }

  // The quiet window subscribed to the instrument's series of `kind`, which it then holds.
  void HoldSeries(int kind) { SubscribeAgent(Instrument(), kind, 0, quiet_); }

  // The page window and the trend view of the instrument in the mode `modeFlags`, initialised
  // as the page window does, its messages handled.
  void OpenView(std::uint32_t modeFlags) {
    page_ = new TMultiViewMain(nullptr);
    page_->SetBounds(0, 0, kWidth, kHeight);
    page_->Show();
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_TREND, &attr);
    attr.instrument = Instrument();
    attr.modeFlags = modeFlags;
    auto* data = new MVCDATA_12();
    data->trendPaneCount = 2;
    view_ = new zuvo::trend::TDynForm(page_, &attr, data, nullptr, nullptr);
    view_->SetBounds(0, 0, kWidth, kHeight);
    view_->InitView();
    view_->initialised = true;
    zuvo::platform::ProcessPendingMessages();
  }

  TMarketData& table() { return *table_; }

 private:
  BenchInstall install_;
  TMarketData* table_ = nullptr;
  HWND quiet_ = nullptr;
  TMultiViewMain* page_ = nullptr;
  zuvo::trend::TDynForm* view_ = nullptr;
};

}  // namespace benchsupport
