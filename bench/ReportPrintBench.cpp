// The quote list's print transform for a 1920 x 1080 window onto an A4 page at 300 dpi: the
// layout and the two-colour image, turned (portrait page) and not (landscape page); then the
// same with the image made a bitmap and stretched onto a page image, as the printing does after
// it copied the window. The window looks like a list: striped rows, text specks, the current row.
// Last, the whole 打印 of a list window of that size: repaint, copy, transform, page.
#include "BenchSortClient.h"
#include "BenchInstall.h"
#include "BenchOnce.h"
#include "BenchOffscreenMain.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Printer.h"
#include "shell/PageWindow.h"
#include "views/ReportPrintImage.h"
#include "views/Reptform.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr zuvo::views::PrintedView kQuoteList = zuvo::views::PrintedView::kQuoteList;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kA4Short = 2480;   // 210 mm at 300 dpi
constexpr int kA4Long = 3508;    // 297 mm at 300 dpi

// 0x00RRGGBB of a COLORREF, as a 32-bit DIB holds it.
std::uint32_t Dib(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

std::vector<std::uint32_t> ListLikeWindow() {
  ColorTable[16] = RGB(0, 0, 0);        // COLOR17 odd rows
  ColorTable[33] = RGB(64, 64, 64);     // COLOR34 header
  ColorTable[62] = RGB(16, 16, 32);     // COLOR63 even rows
  ColorTable[63] = RGB(0, 0, 128);      // COLOR64 current row
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const int row = y / 21;
    const COLORREF back = row == 0 ? ColorTable[33] : row == 5 ? ColorTable[63] : row % 2 ? ColorTable[16] : ColorTable[62];
    for (int x = 0; x < kWidth; ++x) {
      // About one pixel in six of a row's middle is text.
      const bool text = y % 21 > 4 && y % 21 < 17 && (x * 7 + y * 3) % 6 == 0;
      pixels[static_cast<std::size_t>(y) * kWidth + x] = Dib(text ? RGB(255, 80, 80) : back);
    }
  }
  return pixels;
}

void Transform(benchmark::State& state, int pageWidth, int pageHeight) {
  const std::vector<std::uint32_t> pixels = ListLikeWindow();
  std::size_t bytes = 0;
  bool turned = false;
  for (auto _ : state) {
    zuvo::views::PrintLayout layout;
    zuvo::views::ComputePrintLayout(kWidth, kHeight, pageWidth, pageHeight, layout);
    const std::vector<std::uint8_t> bits =
        zuvo::views::BuildMonochromeImage(pixels.data(), kWidth, kHeight, layout.turned,
                                          zuvo::views::PrintWhiteColours(layout.turned, kQuoteList));
    benchmark::DoNotOptimize(bits.data());
    bytes = bits.size();
    turned = layout.turned;
  }
  state.counters["image_bytes"] = static_cast<double>(bytes);
  state.counters["turned"] = turned ? 1 : 0;
}

void BM_PrintTransformTurned(benchmark::State& state) { Transform(state, kA4Short, kA4Long); }
BENCHMARK(BM_PrintTransformTurned)->Unit(benchmark::kMillisecond);

void BM_PrintTransformUnturned(benchmark::State& state) { Transform(state, kA4Long, kA4Short); }
BENCHMARK(BM_PrintTransformUnturned)->Unit(benchmark::kMillisecond);

// The transform, then the bitmap, the frame and the stretch onto a white A4 page image.
void BM_PrintTransformOntoPage(benchmark::State& state) {
  const std::vector<std::uint32_t> pixels = ListLikeWindow();
  HDC page = CreateCompatibleDC(nullptr);
  HBITMAP sheet = CreateCompatibleBitmap(page, kA4Short, kA4Long);
  HGDIOBJ oldSheet = SelectObject(page, sheet);
  RECT all{0, 0, kA4Short, kA4Long};
  FillRect(page, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (auto _ : state) {
    zuvo::views::PrintLayout layout;
    zuvo::views::ComputePrintLayout(kWidth, kHeight, kA4Short, kA4Long, layout);
    const std::vector<std::uint8_t> bits =
        zuvo::views::BuildMonochromeImage(pixels.data(), kWidth, kHeight, layout.turned,
                                          zuvo::views::PrintWhiteColours(layout.turned, kQuoteList));
    HDC mono = CreateCompatibleDC(page);
    HBITMAP image = CreateBitmap(layout.imageWidth, layout.imageHeight, 1, 1, bits.data());
    HGDIOBJ old = SelectObject(mono, image);
    Rectangle(page, layout.marginX - 1, layout.marginY - 1, layout.marginX + layout.outputWidth + 2,
              layout.marginY + layout.outputHeight + 2);
    StretchBlt(page, layout.marginX, layout.marginY, layout.outputWidth, layout.outputHeight, mono, 0, 0,
               layout.imageWidth, layout.imageHeight, SRCCOPY);
    SelectObject(mono, old);
    DeleteObject(image);
    DeleteDC(mono);
  }
  SelectObject(page, oldSheet);
  DeleteObject(sheet);
  DeleteDC(page);
}
BENCHMARK(BM_PrintTransformOntoPage)->Unit(benchmark::kMillisecond);

// A page holding one list of 1920 x 1080 over a market of 200 shares.
struct ListScene {
  static constexpr int kShares = 200;
  benchsupport::BenchInstall install{"zuvo-reportprintbench"};
  benchsupport::SilentSortClient client{false};
  TMultiViewMain* page = nullptr;
  TReportView* list = nullptr;
  EArray<VIEW_ATTR_12>* history = nullptr;
  MVCDATA_12 data;

  ListScene() {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    for (int entry = 0; entry < kColorCount; ++entry) ColorTable[entry] = RGB(entry * 4, 255 - entry * 4, entry * 2);
    MarketRecord record{};
    record.kind = 1;
    std::strcpy(record.code, "SH");
    std::strcpy(record.fileExt, "sh");
    record.capacity = kShares;
    record.categoryCount = 1;
    auto* table = new TMarketData(0, record);
    for (int i = 0; i < kShares; ++i) {
      std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06d", 600000 + i);
      table->names[i].priceDivisor = 100;
      table->names[i].volumeDivisor = 100;
      table->quotes[i].prevClose = 1000;
      table->quotes[i].last = static_cast<std::uint32_t>(900 + i);
    }
    table->count = kShares;
    table->FinishNameTable();
    MarketTables[0] = table;
    MarketCount = 1;
    RebuildBlocks();
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, kWidth, kHeight);
    page->Show();
    VIEW_ATTR_12 attr;
    attr.kind = VIEW_REPORT;
    attr.blockTabCount = 1;
    attr.blockTabs[0] = 0;
    attr.currentBlock = 0;
    attr.instrument = STKPTR(0, 0, 0);
    list = new TReportView(page, &attr, &data, nullptr, nullptr, &client);
    history = list->history;
    list->SetBounds(0, 0, kWidth, kHeight);
    list->Show();
    zuvo::platform::ProcessPendingMessages();
    list->InitView();
    zuvo::platform::ProcessPendingMessages();
  }
  ~ListScene() {
    TComponent::Free(page);
    zuvo::platform::ProcessPendingMessages();
    delete history;
    ClearBlocks();
    delete MarketTables[0];
    MarketTables[0] = nullptr;
    MarketCount = 0;
  }
};

void BM_PrintListWindow(benchmark::State& state) {
  ListScene scene;
  zuvo::platform::ScopedScriptedDialogs dialogs;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto printer = std::make_unique<zuvo::platform::ScopedRecordedPrinter>(300);
    dialogs->AnswerPrinter("");
    state.ResumeTiming();
    scene.list->ViewPrint();
    state.PauseTiming();
    pages += printer->Documents().empty() ? 0 : printer->Documents().back().pages.size();
    printer.reset();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
  state.counters["failures"] = static_cast<double>(boxes->Count());
}
BENCHMARK(BM_PrintListWindow)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::Iterations(5));

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN()
