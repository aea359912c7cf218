// The push client's records, the hottest path of the program.
// - DispatchRecords: frames of 64 quote records (every one changes its instrument's quote) into
//   one market of 1000, 5000 and 20000 instruments, codes drawn at random, the main window's
//   quote handler a stub that does nothing. Target: 2 million records a second on one core.
//   Beside it, FindInstrumentByCode alone over the same codes: the lookup's share.
// - DispatchRecordsManyMarkets: the same over 48 markets of 5000 instruments loaded at once,
//   records drawn at random from every market, so the tables no longer sit in the cache.
//   Target: 4 million records a second on one core.
// - End to end from the local quote server over loopback (push every step, 256 instruments
//   whose quotes all change at every step): what a plain reader of the socket receives (the
//   server's sending rate) and what the push client handles (connect, frames, records, the stub
//   window), one after the other against one server; then the in-memory dispatch of 1000
//   instruments again with the server's thread alive, the process state the push client runs
//   in. Target: the client at least 0.8x that in-memory rate; it cannot pass the server's rate.
// Run with --benchmark_repetitions=5 (or more; --benchmark_enable_random_interleaving=true mixes
// the runs of both sides of a ratio in time on a noisy machine): the summary gives medians and
// minima.
#include "BenchInstall.h"
#include "BenchServerTree.h"
#include "QuoteServer.h"
#include "core/PackedTime.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "net/NetHooks.h"
#include "net/PushRecords.h"
#include "net/RealDataClnt.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/WinUser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRecordsPerFrame = 64;
constexpr int kFrames = 256;
constexpr int kServerInstruments = 256;

std::uint64_t handled = 0;

// The main window with its quote handler stubbed: it only counts.
LRESULT StubProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MsgQuoteEvent) {
    if (wParam == kQuoteEventUpdate) ++handled;
    return 0;
  }
  if (message >= kWmUser) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND StubWindow() {
  static HWND window = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = StubProc;
    windowClass.lpszClassName = "PushBenchMainWindow";
    RegisterClassA(&windowClass);
    HWND made = CreateWindowExA(0, "PushBenchMainWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
    zuvo::net::SetMainWindow(made);
    return made;
  }();
  return window;
}

benchsupport::BenchInstall& Install() {
  static benchsupport::BenchInstall install("zuvo-pushbench");
  return install;
}

// Market `number` with `instruments` instruments, the i-th coded code(i) (six digits).
template <class Code>
std::unique_ptr<TMarketData> MakeMarket(int number, int instruments, Code code) {
  Install();
  MarketRecord record = benchsupport::ServerBenchMarket(instruments);
  auto table = std::make_unique<TMarketData>(number, record);
  for (int i = 0; i < instruments; ++i) {
    std::snprintf(table->names[i].code, sizeof table->names[i].code, "%06u", code(i) % 1000000u);
  }
  table->count = instruments;
  table->FinishNameTable();
  return table;
}

// `markets` markets of `instruments` instruments each, loaded at once, and a stream of frames of
// records drawn at random from every market's codes, each a new quote. The stream is long enough
// that its records touch about every instrument of every market once: with many markets the
// tables no longer sit in the cache as one small market's do.
struct Stream {
  std::vector<std::unique_ptr<TMarketData>> tables;
  std::vector<std::string> frames;
  std::vector<std::pair<int, std::string>> codes;   // the records' markets and codes, in order
};

// The bytes of a new quote of `code` in `market` at `record`: prices drawn, the volume grown.
void WriteQuoteRecord(std::mt19937& random, float* volume, int market, const char* code, std::uint8_t* record) {
  std::uniform_int_distribution<int> price(900, 1100);
  QuoteRecord q{};
  q.prevClose = 1000;
  q.open = 1000;
  q.high = 1100;
  q.low = 900;
  q.last = static_cast<std::uint32_t>(price(random));
  q.volume = *volume += 3;
  q.amount = *volume * 1000;
  for (int level = 0; level < 5; ++level) {
    q.bids[level] = {q.last - 1 - static_cast<std::uint32_t>(level), static_cast<float>(price(random))};
    q.asks[level] = {q.last + 1 + static_cast<std::uint32_t>(level), static_cast<float>(price(random))};
  }
  record[0] = static_cast<std::uint8_t>(market);
  std::memcpy(record + 4, &q, 32);
  std::memcpy(record + 36, reinterpret_cast<const std::uint8_t*>(&q) + 40, 80);
  std::memcpy(record + 116, code, std::strlen(code));
}

Stream& Prepared(int markets, int instruments) {
  static std::map<std::pair<int, int>, std::unique_ptr<Stream>> prepared;
  std::unique_ptr<Stream>& slot = prepared[{markets, instruments}];
  if (slot) return *slot;
  slot = std::make_unique<Stream>();
  for (int m = 0; m < markets; ++m) {
    // Codes distinct within a market; markets share some of them, as exchanges do.
    slot->tables.push_back(MakeMarket(m, instruments, [m](int i) {
      return static_cast<unsigned>(i) * 7919u + static_cast<unsigned>(m) * 104729u + 100000u;
    }));
  }
  const int frames = std::max(kFrames, markets * instruments / kRecordsPerFrame);
  std::mt19937 random(static_cast<unsigned>(markets * 100003 + instruments));
  std::uniform_int_distribution<int> pickMarket(0, markets - 1);
  std::uniform_int_distribution<int> pick(0, instruments - 1);
  float volume = 1;
  for (int f = 0; f < frames; ++f) {
    std::string frame(kRecordsPerFrame * 128, '\0');
    for (int r = 0; r < kRecordsPerFrame; ++r) {
      const int market = pickMarket(random);
      const char* code = slot->tables[static_cast<std::size_t>(market)]->names[pick(random)].code;
      WriteQuoteRecord(random, &volume, market, code,
                       reinterpret_cast<std::uint8_t*>(&frame[static_cast<std::size_t>(r) * 128]));
      slot->codes.emplace_back(market, code);
    }
    slot->frames.push_back(std::move(frame));
  }
  return *slot;
}

void Publish(const Stream& stream) {
  for (std::size_t m = 0; m < stream.tables.size(); ++m) MarketTables[m] = stream.tables[m].get();
  MarketCount = static_cast<int>(stream.tables.size());
}

void Unpublish() {
  for (TMarketData*& table : MarketTables) table = nullptr;
  MarketCount = 0;
}

// DispatchRecords over the stream's frames, after a clock record (so every changed quote is
// stamped with the seconds since it), the main window the stub.
void RunDispatch(benchmark::State& state, Stream& stream) {
  StubWindow();
  Publish(stream);
  zuvo::net::ResetPushState();
  SystemNow = MakePackedTime(2024, 6, 24, 2, 0);
  TRealDataClnt client;
  client.header.type = kPushRecordsType;
  std::string clock(128, '\0');
  clock[2] = 120;
  TRealDataClnt::DispatchRecords(&client, reinterpret_cast<const std::uint8_t*>(clock.data()), 128);
  const std::uint64_t before = handled;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& frame = stream.frames[next++ % stream.frames.size()];
    TRealDataClnt::DispatchRecords(&client, reinterpret_cast<const std::uint8_t*>(frame.data()),
                                   static_cast<int>(frame.size()));
  }
  if (handled - before != static_cast<std::uint64_t>(state.iterations()) * kRecordsPerFrame) {
    state.SkipWithError("a record was not handled");
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerFrame);
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRecordsPerFrame), benchmark::Counter::kIsRate);
  Unpublish();
}

// The lookup alone over the same records, each in its own market as the dispatcher looks it up.
void RunLookups(benchmark::State& state, Stream& stream) {
  Publish(stream);
  std::size_t next = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRecordsPerFrame; ++r) {
      const auto& [market, code] = stream.codes[next++ % stream.codes.size()];
      int hint = market;
      benchmark::DoNotOptimize(FindInstrumentByCode(code.c_str(), &hint, false));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerFrame);
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kRecordsPerFrame), benchmark::Counter::kIsRate);
  Unpublish();
}

void BM_DispatchRecords(benchmark::State& state) { RunDispatch(state, Prepared(1, static_cast<int>(state.range(0)))); }
BENCHMARK(BM_DispatchRecords)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_FindInstrumentByCode(benchmark::State& state) {
  RunLookups(state, Prepared(1, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FindInstrumentByCode)->Arg(1000)->Arg(5000)->Arg(20000);

void BM_DispatchRecordsManyMarkets(benchmark::State& state) {
  RunDispatch(state, Prepared(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_DispatchRecordsManyMarkets)->Args({48, 5000});

void BM_FindInstrumentByCodeManyMarkets(benchmark::State& state) {
  RunLookups(state, Prepared(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_FindInstrumentByCodeManyMarkets)->Args({48, 5000});

// ---- End to end ---------------------------------------------------------------------------

// Monday 2024-06-24 09:31 Beijing time and the minutes of the morning session.
constexpr std::int64_t kSessionStart = 1719192660;
constexpr std::int64_t kSessionMinutes = 118;

// A push server over 256 instruments whose clock moves one trading minute each time it is read
// (once a step), so every quote changes at every step.
struct Server {
  std::filesystem::path root;
  std::atomic<std::int64_t> reads{0};
  std::unique_ptr<zuvo::quoteserver::QuoteServer> server;

  Server() {
    root = Install().root() / "server";
    benchsupport::WriteServerTree(root, kServerInstruments);
    zuvo::quoteserver::ServerConfig config;
    config.dataDir = root;
    config.mainPort = config.requestPort = config.pushPort = 0;
    config.pushMs = 0;
    server = std::make_unique<zuvo::quoteserver::QuoteServer>(
        config, [this] { return kSessionStart + (reads.fetch_add(1) % kSessionMinutes) * 60; });
    std::string error;
    if (!server->Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
  }
  ~Server() { server->Stop(); }
};

Server& TheServer() {
  static Server server;
  return server;
}

constexpr std::uint64_t kRecordsPerIteration = 64 * kServerInstruments;

// A plain reader of the socket: the rate the server sends at.
void BM_ServerToPlainReader(benchmark::State& state) {
  Server& server = TheServer();
  WSADATA data{};
  WSAStartup(0x0101, &data);
  const SOCKET fd = socket(WINSOCK_AF_INET, WINSOCK_SOCK_STREAM, 0);
  SOCKADDR_IN address{};
  address.sin_family = WINSOCK_AF_INET;
  address.sin_port = htons(server.server->ports().push);
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (connect(fd, reinterpret_cast<const SOCKADDR*>(&address), sizeof address) != 0) std::abort();
  std::string opening(4, '\0');
  opening[0] = 4;
  const std::string hello =
      benchsupport::ClientFrame(202, opening) +
      benchsupport::ClientFrame(100, benchsupport::SubscriptionOfFirst(kServerInstruments, kServerInstruments));
  if (send(fd, hello.data(), static_cast<int>(hello.size()), 0) != static_cast<int>(hello.size())) std::abort();
  std::string buffer(1 << 20, '\0');
  std::size_t held = 0;
  auto readSome = [&] {
    const int got = recv(fd, buffer.data() + held, static_cast<int>(buffer.size() - held), 0);
    if (got <= 0) std::abort();
    held += static_cast<std::size_t>(got);
    return benchsupport::TakePushRecords(buffer, &held);
  };
  for (std::uint64_t warm = 0; warm < 4 * kServerInstruments;) warm += readSome();
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::uint64_t records = 0;
    while (records < kRecordsPerIteration) records += readSome();
    total += records;
  }
  closesocket(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerToPlainReader)->UseRealTime()->Unit(benchmark::kMillisecond);

// The push client: ConnectAndLogin from server.ini, the subscription, and every frame through
// its receive path and DispatchRecords into the market table.
void BM_ServerToPushClient(benchmark::State& state) {
  Server& server = TheServer();
  StubWindow();
  static std::unique_ptr<TMarketData> table =
      MakeMarket(0, kServerInstruments, [](int i) { return 600000u + static_cast<unsigned>(i); });
  MarketTables[0] = table.get();
  MarketCount = 1;
  zuvo::net::ResetPushState();
  WritePrivateProfileStringA("Server", "dsAddr", "127.0.0.1", ".\\server.ini");
  WritePrivateProfileStringA("Server", "Port2", std::to_string(server.server->ports().push).c_str(), ".\\server.ini");
  auto client = std::make_unique<TRealDataClnt>();
  if (client->ConnectAndLogin() != 1) {
    state.SkipWithError("no connection");
    return;
  }
  auto* keys = new EArray<STKMS>();
  for (int i = 0; i < kServerInstruments; ++i) keys->Add(STKMS{0, static_cast<std::uint16_t>(i)});
  client->Subscribe(keys, kServerInstruments, true);
  const auto pumpUntil = [&](std::uint64_t target) {
    return zuvo::platform::PumpMessagesUntil([&] { return handled >= target || client->handle == -1; }, 60000);
  };
  if (!pumpUntil(handled + 4 * kServerInstruments)) {
    state.SkipWithError("the records did not come");
    return;
  }
  std::uint64_t total = 0;
  for (auto _ : state) {
    const std::uint64_t start = handled;
    if (!pumpUntil(start + kRecordsPerIteration) || client->handle == -1) {
      state.SkipWithError("the connection ended");
      break;
    }
    total += handled - start;
  }
  client.reset();
  zuvo::platform::ProcessPendingMessages();
  MarketTables[0] = nullptr;
  MarketCount = 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(total));
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerToPushClient)->UseRealTime()->Unit(benchmark::kMillisecond);

// The in-memory dispatch again, in the process state of the end to end run: the server's thread
// alive (and, after the push client, the socket layer's). From the first extra thread on, the C
// library's locks and the shared pointers' counts take atomic instructions, which the
// single-threaded BM_DispatchRecords never pays; the push client always does.
void BM_DispatchRecordsBesideServer(benchmark::State& state) {
  TheServer();
  RunDispatch(state, Prepared(1, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DispatchRecordsBesideServer)->Arg(1000);

// Prints the benchmarks, then the shares and ratios the targets name: medians and minima over
// the repetitions (--benchmark_repetitions), each side of a ratio from the same run.
class PushReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const auto rate = run.counters.find("records/s");
      const auto lookups = run.counters.find("lookups/s");
      const std::string name = run.run_name.str();
      if (rate != run.counters.end()) rates_[name].push_back(rate->second.value);
      if (lookups != run.counters.end()) rates_[name].push_back(lookups->second.value);
      // Records a second of the benchmark thread's own processor time (the push client's UI
      // thread, waiting in the message loop not counted).
      if (rate != run.counters.end() && run.cpu_accumulated_time > 0) {
        rates_[name + "/cpu"].push_back(rate->second.value * run.real_accumulated_time / run.cpu_accumulated_time);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* n : {"1000", "5000", "20000"}) {
      const double dispatch = Median(std::string("BM_DispatchRecords/") + n);
      const double lookup = Median(std::string("BM_FindInstrumentByCode/") + n);
      if (dispatch > 0 && lookup > 0) {
        std::printf("%s instruments: %.2f million records/s (target 2), lookup %.0f%% of the time\n", n,
                    dispatch / 1e6, 100.0 * dispatch / lookup);
      }
    }
    {
      const double dispatch = Median("BM_DispatchRecordsManyMarkets/48/5000");
      const double lookup = Median("BM_FindInstrumentByCodeManyMarkets/48/5000");
      if (dispatch > 0 && lookup > 0) {
        std::printf("48 markets x 5000 instruments: %.2f million records/s (target 4), lookup %.0f%% of the time\n",
                    dispatch / 1e6, 100.0 * dispatch / lookup);
      }
    }
    const std::string alone = "BM_DispatchRecords/1000";
    const std::string beside = "BM_DispatchRecordsBesideServer/1000";
    const std::string plain = "BM_ServerToPlainReader/real_time";
    const std::string client = "BM_ServerToPushClient/real_time";
    for (const std::string& name : {alone, beside, plain, client, client + "/cpu"}) {
      if (Median(name) > 0) {
        std::printf("%s: median %.2f, min %.2f million records/s over %zu runs\n", name.c_str(), Median(name) / 1e6,
                    Min(name) / 1e6, rates_[name].size());
      }
    }
    for (const std::string& memory : {beside, alone}) {
      if (Median(memory) > 0 && Median(client) > 0) {
        std::printf("end to end against %s: %.2fx (medians), %.2fx (minima) (target 0.8x)\n", memory.c_str(),
                    Median(client) / Median(memory), Min(client) / Min(memory));
      }
    }
    if (Median(plain) > 0 && Median(client) > 0) {
      // The client cannot pass what the server sends: this is how near it comes to that bound.
      std::printf("end to end against %s: %.2fx (medians)\n", plain.c_str(), Median(client) / Median(plain));
      std::printf("server sends %.2f million records/s (median); per record the server takes %.0f ns, the client %.0f ns "
                  "of real time and %.0f ns of its thread's processor time\n",
                  Median(plain) / 1e6, 1e9 / Median(plain), 1e9 / Median(client),
                  Median(client + "/cpu") > 0 ? 1e9 / Median(client + "/cpu") : 0.0);
    }
  }

 private:
  double Median(const std::string& name) {
    std::vector<double>& values = rates_[name];
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    return sorted.size() % 2 != 0 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
  }
  double Min(const std::string& name) {
    const std::vector<double>& values = rates_[name];
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
  }
  std::map<std::string, std::vector<double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // The socket window needs a platform, never a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PushReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
