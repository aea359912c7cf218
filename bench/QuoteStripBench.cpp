// The quote strip's drawing on a main window offscreen: one tile refreshed for a pushed quote
// (UpdateQuoteCell) and a full strip of 3 columns and 20 rows drawn tile by tile, as a paint
// draws it.
#include "BenchInstall.h"
#include "BenchOffscreenMain.h"

#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "net/ClientRight.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/windows/Message.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Profile.h"
#include "shell/MainFrame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kInstruments = 60;
constexpr int kColumns = 3;
constexpr int kRows = 20;

// One market "SH" of 60 instruments with prices of two decimals, its market block the strip's.
void WriteMarket(const benchsupport::BenchInstall& install) {
  MarketRecord record{};
  record.kind = 1;
  std::strcpy(record.code, "SH");
  std::strcpy(record.name, "SH");
  std::strcpy(record.fileExt, "sh");
  record.hourOffset = 8;
  record.capacity = kInstruments + 8;
  record.categoryCount = 1;
  record.categories[0].sessionCount = 1;
  record.categories[0].openMinute[0] = 540;
  record.categories[0].closeMinute[0] = 900;
  std::vector<InstrumentRecord> names(kInstruments);
  std::vector<QuoteRecord> quotes(kInstruments);
  for (int i = 0; i < kInstruments; ++i) {
    std::snprintf(names[i].code, sizeof names[i].code, "%06d", 600000 + i);
    std::snprintf(names[i].name, sizeof names[i].name, "SH%04d", i);
    names[i].priceDivisor = 100;
    names[i].volumeDivisor = 1;
    names[i].decimals = 2;
    quotes[i].prevClose = 123400;
    quotes[i].last = 123456 + static_cast<std::uint32_t>(i);
    quotes[i].low = 120000;
    quotes[i].high = 130000;
    quotes[i].updateTime = (10u << 12) | (30u << 6) | 15u;
  }
  benchsupport::WriteFile(install.root() / "cfg" / "mkinfo.cfg", &record, sizeof record);
  benchsupport::WriteFile(install.root() / "data" / "SH" / "nametbl.sh", names.data(), names.size() * sizeof names[0]);
  benchsupport::WriteFile(install.root() / "data" / "SH" / "real.sh", quotes.data(), quotes.size() * sizeof quotes[0]);
  zuvo::platform::profile::ClearCache();
}

// A main window after its offline start-up with the strip shown: 3 columns of the market block.
class Scene {
 public:
  Scene() : install_("quotestrip") {
    WriteMarket(install_);
    // The login dialog answers 脱机浏览; message boxes are scripted (none is expected).
    zuvo::platform::ScopedScriptedMessageBoxes boxes;
    zuvo::platform::ScopedScriptedModalRunner runner;
    runner->Add("TClientRight", [](TForm& form) { static_cast<TClientRight&>(form).Button3Click(nullptr); });
    frame = NewForm<TMFrame>(nullptr);
    frame->Show();
    zuvo::platform::ProcessPendingMessages();
    if (const BlockRecord* block = FindBlockByName("SH"); block != nullptr) frame->QuoteBlockId = block->id;
    if (frame->Q1 != nullptr && !frame->Q1->Checked()) frame->Q1Click(nullptr);
    frame->QuoteCol = kColumns;
    frame->RebuildQuoteStrip();
    zuvo::platform::ProcessPendingMessages();
  }
  ~Scene() {
    TComponent::Free(frame);
    zuvo::platform::ProcessPendingMessages();
  }
  bool Ready(benchmark::State& state) const {
    if (frame->DrawGrid1 == nullptr || frame->QuoteStripBlock() == nullptr || !frame->DrawGrid1->HandleAllocated()) {
      state.SkipWithError("the strip did not come up on the scratch market");
      return false;
    }
    return true;
  }

  TMFrame* frame = nullptr;

 private:
  benchsupport::BenchInstall install_;
};

// One pushed quote: the tile of the last member shown is found and drawn at once.
void BM_UpdateQuoteCell(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  const int shown = kColumns * scene.frame->DrawGrid1->RowCount();
  const BlockMember& member = scene.frame->QuoteStripBlock()->members[shown - 1];
  const STKPTR instrument(member.market, member.category, member.index);
  for (auto _ : state) {
    scene.frame->UpdateQuoteCell(instrument);
    benchmark::ClobberMemory();
  }
  state.counters["tile"] = shown - 1;
}
BENCHMARK(BM_UpdateQuoteCell)->Unit(benchmark::kMicrosecond);

// Every tile of a 3 x 20 strip drawn, as the grid's paint asks for them.
void BM_FullStrip3x20(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  TDrawGrid* grid = scene.frame->DrawGrid1;
  const int width = grid->DefaultColWidth(), height = grid->DefaultRowHeight();
  for (auto _ : state) {
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kColumns; ++col)
        scene.frame->DrawGrid1DrawCell(grid, col, row,
                                       TRect(col * width, row * height, (col + 1) * width, (row + 1) * height), 0);
    benchmark::ClobberMemory();
  }
  state.counters["tiles"] = kColumns * kRows;
}
BENCHMARK(BM_FullStrip3x20)->Unit(benchmark::kMillisecond);

// The grid's own paint of what the window shows (the rows that fit).
void BM_StripPaint(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready(state)) return;
  HWND window = scene.frame->DrawGrid1->Handle();
  for (auto _ : state) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  state.counters["rows"] = scene.frame->DrawGrid1->RowCount();
}
BENCHMARK(BM_StripPaint)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
