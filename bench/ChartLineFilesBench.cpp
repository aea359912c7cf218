// The drawn-line file: a K-line chart loading its figures from a linerec.dat of 20,000 records
// (100 of them its own, of mixed kinds, the rest of other instruments and periods), and saving
// them back into it (the whole file read, rebuilt and put in place). Counters: file bytes per
// iteration.
#include "BenchInstall.h"
#include "BenchMarket.h"
#include "BenchOffscreenMain.h"

#include "chart/ChartLineHost.h"
#include "chart/Drawline.h"
#include "chart/LineFiles.h"
#include "data/CacheRecords.h"
#include "data/UtilData.h"
#include "formula/IndexModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFileRecords = 20000;
constexpr int kOwnRecords = 100;
constexpr int kKinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 29};

struct LineFilesSetup {
  LineFilesSetup() : install("zuvo-linefilesbench") {
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    benchsupport::InstallShMarket({benchsupport::BenchInstrument("600000"), benchsupport::BenchInstrument("600001"),
                                   benchsupport::BenchInstrument("600002"), benchsupport::BenchInstrument("600003")});
    for (int d = 0; d < 250; ++d) times.push_back(MakePackedTime(2024, 1 + d / 28 % 12, 1 + d % 28));
    const char* names[] = {"K", "VOL", "MACD"};
    for (const char* name : names) {
      indicators.push_back(std::make_unique<CZvIndex>());
      std::snprintf(indicators.back()->name, sizeof indicators.back()->name, "%s", name);
    }
    host.instrument = STKPTR(0, 0, 0);
    host.period = kCycleDay;
    host.paneCount = 3;
    for (int p = 0; p < 3; ++p) {
      host.panes[p].rect = RECT{0, 360 * p, 1920, 360 * p + 360};
      host.panes[p].minPrice = 0;
      host.panes[p].maxPrice = 200;
      host.panes[p].firstIndicator = indicators[static_cast<std::size_t>(p)].get();
    }
    host.barWidth = 6;
    host.barGap = 2;
    host.visibleCount = 240;
    host.times = times.data();
    host.timeCount = static_cast<std::uint32_t>(times.size());

    // Other instruments and periods first and last, the chart's own records spread among them.
    const char* codes[] = {"600000", "600001", "600002", "600003"};
    std::string file("PSL6", 4);
    const std::uint32_t count = kFileRecords;
    file.append(reinterpret_cast<const char*>(&count), 4);
    for (int i = 0; i < kFileRecords; ++i) {
      const bool own = i % (kFileRecords / kOwnRecords) == kFileRecords / kOwnRecords / 2;
      LKEEPER record{};
      std::snprintf(record.paneName, sizeof record.paneName, "%s", names[i % 3]);
      record.period = own ? kCycleDay : (i % 2 ? kCycle5Min : kCycleDay);
      std::snprintf(record.marketCode, sizeof record.marketCode, "SH");
      std::snprintf(record.instrumentCode, sizeof record.instrumentCode, "%s", own ? codes[0] : codes[1 + i % 3]);
      record.kind = static_cast<std::uint16_t>(kKinds[i % 26]);
      record.times[0] = times[static_cast<std::size_t>(i % 200)];
      record.times[1] = times[static_cast<std::size_t>(i % 200 + 30)];
      record.prices[0] = 50.0f + static_cast<float>(i % 90);
      record.prices[1] = 150.0f - static_cast<float>(i % 70);
      if (record.kind == kKindText) std::snprintf(record.text, sizeof record.text, "%s", "压力位");
      record.fontHeight = 15;
      record.color = 0x00FF00;
      std::snprintf(record.fontFace, sizeof record.fontFace, "Tahoma");
      std::uint8_t bytes[kLineRecordSize];
      EncodeLineRecord(record, bytes);
      file.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    fileBytes = file;
    benchsupport::WriteFile(install.user() / "linerec.dat", file);
  }
  ~LineFilesSetup() {
    DeleteAllDrawnLines(host);
    benchsupport::RemoveShMarket();
  }
  benchsupport::BenchInstall install;
  std::vector<PackedTime> times;
  std::vector<std::unique_ptr<CZvIndex>> indicators;
  ChartLineHost host;
  std::string fileBytes;
};

LineFilesSetup& Setup() {
  static LineFilesSetup setup;
  return setup;
}

void BM_LoadDrawnLines(benchmark::State& state) {
  LineFilesSetup& setup = Setup();
  benchsupport::WriteFile(setup.install.user() / "linerec.dat", setup.fileBytes);
  int loaded = 0;
  for (auto _ : state) {
    loaded = LoadDrawnLines(setup.host);
    benchmark::DoNotOptimize(loaded);
  }
  if (loaded != kOwnRecords) state.SkipWithError("the chart's figures did not all load");
  state.counters["figures"] = loaded;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(setup.fileBytes.size()));
}
BENCHMARK(BM_LoadDrawnLines)->Unit(benchmark::kMillisecond);

void BM_SaveDrawnLines(benchmark::State& state) {
  LineFilesSetup& setup = Setup();
  benchsupport::WriteFile(setup.install.user() / "linerec.dat", setup.fileBytes);
  if (LoadDrawnLines(setup.host) != kOwnRecords) state.SkipWithError("the chart's figures did not all load");
  bool saved = true;
  for (auto _ : state) saved = SaveDrawnLines(setup.host) && saved;
  if (!saved) state.SkipWithError("a save failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(setup.fileBytes.size()));
}
BENCHMARK(BM_SaveDrawnLines)->Unit(benchmark::kMillisecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
