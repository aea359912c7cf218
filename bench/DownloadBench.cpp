// The blocking name-table download of a 5000-instrument market against the in-process quote
// server on loopback: the request, the reply's frames (160 000 bytes of records), the table
// finished and indexed, and nametbl replaced on disk (an atomic replace, flushed). Reported in
// milliseconds per download.
#include "BenchInstall.h"
#include "BenchServerClient.h"
#include "BenchServerTree.h"
#include "QuoteServer.h"
#include "data/DataIO.h"
#include "data/MarketData.h"
#include "data/Records.h"
#include "net/NormalClnt.h"
#include "net/RequestFrames.h"
#include "platform/windows/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInstruments = 5000;

void DownloadNameTable5000(benchmark::State& state) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  benchsupport::BenchInstall serverTree("zuvo-dlbench-server");
  benchsupport::WriteServerTree(serverTree.root(), kInstruments, 6000);
  std::string error;
  std::unique_ptr<zuvo::quoteserver::QuoteServer> server =
      benchsupport::StartBenchServer(serverTree.root(), &error);
  if (!server) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    // The client's own tree (the current folder from here on) and its table of the market.
    benchsupport::BenchInstall clientTree("zuvo-dlbench-client");
    MarketTables[0] = new TMarketData(0, benchsupport::ServerBenchMarket(6000));
    MarketCount = 1;

    std::unique_ptr<TNormalClnt> client = benchsupport::LoginBenchClient(*server);
    if (!client) {
      state.SkipWithError("no login");
    } else {
      for (auto _ : state) {
        if (client->DownloadNameTable(0) != kInstruments) {
          state.SkipWithError("the download failed");
          break;
        }
      }
      state.counters["instruments"] = kInstruments;
    }
    client.reset();
    DeleteMarketTables();
  }
  server->Stop();
}
BENCHMARK(DownloadNameTable5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
