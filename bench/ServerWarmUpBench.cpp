// A second client's login while the local quote server warms up the full-size market, and the
// first client's answers meanwhile. The server runs in-process over a full-size tree written
// here (the universe's market records and name tables), its clock at Monday 2026-12-14 10:30
// Beijing time, a session in progress; the clients speak the wire protocol over raw sockets.
// - BM_LoginWhileAnotherClientsIndicesAreAnswered/0: a server just started, each iteration a new
//   one (its ports open, the served day's warm-up of every instrument under way): client A logs
//   in and asks the snapshot extras of every index and the composite index's day bars, and at
//   once client B connects and logs in (one stage). B's login is the time; counter index_ms is
//   A's wait for its answers.
// - /1: one server, moved to the next trading day at each iteration: the warm-up of the new day
//   (the indices' history through it, then every instrument's day) starts as A asks.
// Every iteration's figures are printed as it ends, and a summary with min, median and max.
// The goal: B's login under 200 ms whatever A waits for.
#include "BenchMedian.h"
#include "BenchOnce.h"
#include "BenchServerTree.h"

#include "MarketModel.h"
#include "ModelUniverse.h"
#include "QuoteServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zuvo::model::MarketModel;

constexpr PackedTime kServedDay = MakePackedTime(2026, 12, 14);
const std::int64_t kMorning = zuvo::model::UnixFromPacked(MakePackedTime(2026, 12, 14, 10, 30)) - 8 * 3600;
constexpr int kReplyTimeoutMs = 300000;

// The full-size tree the server needs: the market records, the time zones and the name tables.
struct Tree {
  Tree() {
    char pattern[] = "/tmp/zuvo-warmupbench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root = pattern;
    const std::vector<zuvo::model::ModelMarket> markets = zuvo::model::FullMarkets(kServedDay);
    std::string records;
    for (const auto& market : markets) records.append(reinterpret_cast<const char*>(&market.record), sizeof market.record);
    benchsupport::WriteTreeFile(root / "cfg" / "mkinfo.cfg", records.data(), records.size());
    const std::string zones(24872, '\0');
    benchsupport::WriteTreeFile(root / "cfg" / "systime.dat", zones.data(), zones.size());
    benchsupport::WriteTreeFile(root / "cfg" / "market-size", "full\n", 5);
    for (const auto& market : markets) {
      const fs::path folder = root / "data" / market.record.code;
      const std::string ext = market.record.fileExt;
      benchsupport::WriteTreeFile(folder / ("nametbl." + ext), market.instruments.data(),
                                  market.instruments.size() * sizeof(InstrumentRecord));
      if (!market.altCodes.empty()) {
        benchsupport::WriteTreeFile(folder / ("nametble." + ext), market.altCodes.data(),
                                    market.altCodes.size() * sizeof(InstrumentExtRecord));
      }
    }
    // The indices, as the client numbers them (the tree's tables are the server's).
    const MarketModel model(markets, 1, zuvo::model::MarketSize::kFull);
    for (int m = 0; m < model.MarketCount(); ++m) {
      for (int i = 0; i < model.InstrumentCount(m); ++i) {
        if (!model.IndexMembers(m, i).empty()) indices.emplace_back(m, i);
      }
    }
  }
  ~Tree() {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
  fs::path root;
  std::vector<std::pair<int, int>> indices;
};

Tree& SharedTree() {
  static Tree tree;
  return tree;
}

// A blocking loopback client of the request port.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Send(std::uint8_t type, const std::string& body) {
    const std::string frame = benchsupport::ClientFrame(type, body);
    return fd_ >= 0 && send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
  }
  // Reads one whole reply (frames up to the one whose index is count - 1); its type.
  bool ReadReply(std::uint8_t* type) {
    for (;;) {
      std::uint8_t header[10];
      if (!Read(header, sizeof header)) return false;
      const std::size_t length = header[6] | (header[7] << 8);
      std::string body(length, '\0');
      if (!Read(body.data(), length)) return false;
      *type = header[1];
      const int index = header[4] | (header[5] << 8);
      const int count = header[2] | (header[3] << 8);
      if (index + 1 >= count) return true;
    }
  }
  // The one-stage login on the request port; true when type 3 came back.
  bool LogIn() {
    std::string body(64, '\0');
    body.replace(0, 5, "bench");
    body.replace(16, 2, "pw");
    body[28] = 1;
    body[60] = 2;
    std::uint8_t type = 0;
    return Send(3, body) && ReadReply(&type) && type == 3;
  }

 private:
  bool Read(void* bytes, std::size_t size) {
    auto* at = static_cast<char*>(bytes);
    while (size > 0) {
      pollfd poller{fd_, POLLIN, 0};
      if (fd_ < 0 || poll(&poller, 1, kReplyTimeoutMs) <= 0) return false;
      const ssize_t got = recv(fd_, at, size, 0);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  int fd_ = -1;
};

std::string SnapshotBody(const std::vector<std::pair<int, int>>& keys) {
  std::string body(770, '\0');
  for (std::size_t k = 0; k < keys.size(); ++k) {
    body[k * 3] = static_cast<char>(keys[k].first);
    body[k * 3 + 1] = static_cast<char>(keys[k].second & 0xFF);
    body[k * 3 + 2] = static_cast<char>(keys[k].second >> 8);
  }
  body[768] = static_cast<char>(keys.size());
  return body;
}

std::string DayBarsBody(int market, const char* code) {
  std::string body(22, '\0');
  body[0] = static_cast<char>(kBarFileDay);
  body[1] = static_cast<char>(market);
  std::memcpy(body.data() + 2, code, std::strlen(code));
  return body;
}

std::unique_ptr<zuvo::quoteserver::QuoteServer> StartServer(std::atomic<std::int64_t>* now, std::string* failure) {
  zuvo::quoteserver::ServerConfig config;
  config.dataDir = SharedTree().root;
  config.mainPort = config.requestPort = config.pushPort = 0;
  config.timedPush = false;
  auto server = std::make_unique<zuvo::quoteserver::QuoteServer>(config, [now] { return now->load(); });
  if (!server->Start(failure)) return nullptr;
  return server;
}

std::vector<double> logins;
std::vector<double> answers;

// Client A's questions and client B's login, at once; B's login time in seconds and A's wait.
bool AskAndLogIn(zuvo::quoteserver::QuoteServer& server, double* login, double* answered, std::string* failure) {
  const std::uint16_t port = server.ports().request;
  Client first(port);
  if (!first.LogIn()) {
    *failure = "client A's login failed";
    return false;
  }
  const Clock::time_point asked = Clock::now();
  if (!first.Send(9, SnapshotBody(SharedTree().indices)) || !first.Send(12, DayBarsBody(0, "000001"))) {
    *failure = "client A's requests failed";
    return false;
  }
  auto replies = std::async(std::launch::async, [&] {
    std::uint8_t type = 0;
    const bool answeredBoth = first.ReadReply(&type) && first.ReadReply(&type);
    return answeredBoth ? std::chrono::duration<double>(Clock::now() - asked).count() : -1.0;
  });
  const Clock::time_point started = Clock::now();
  Client second(port);
  const bool loggedIn = second.LogIn();
  *login = std::chrono::duration<double>(Clock::now() - started).count();
  *answered = replies.get();
  if (!loggedIn || *answered < 0) {
    *failure = loggedIn ? "client A's answers did not come" : "client B's login failed";
    return false;
  }
  return true;
}

void Record(benchmark::State& state, const char* what, double login, double answered, double* indexSum) {
  state.SetIterationTime(login);
  logins.push_back(login);
  answers.push_back(answered);
  *indexSum += answered;
  std::printf("%s %zu: client B's login %.1f ms while client A's indices were answered in %.0f ms\n", what,
              logins.size(), 1000 * login, 1000 * answered);
  std::fflush(stdout);
}

void BM_LoginWhileAnotherClientsIndicesAreAnswered(benchmark::State& state) {
  if (SharedTree().root.empty() || SharedTree().indices.empty()) {
    state.SkipWithError("no tree");
    return;
  }
  const bool newDays = state.range(0) != 0;
  std::atomic<std::int64_t> now{kMorning};
  std::string failure;
  std::unique_ptr<zuvo::quoteserver::QuoteServer> server;
  if (newDays) server = StartServer(&now, &failure);
  double indexSum = 0;
  for (auto _ : state) {
    if (newDays) {
      if (!server) break;
      // The next trading day's morning: the server sees it at the clients' first frames.
      const std::int64_t day = (now.load() + 8 * 3600) / 86400;
      const PackedTime next = MarketModel::NextTradingDay(zuvo::model::PackedFromUnix(day * 86400));
      now = zuvo::model::UnixFromPacked(next) - 8 * 3600 + 10 * 3600 + 30 * 60;
    } else {
      server.reset();
      server = StartServer(&now, &failure);
      if (!server) break;
    }
    double login = 0, answered = 0;
    if (!AskAndLogIn(*server, &login, &answered, &failure)) break;
    Record(state, newDays ? "next trading day" : "fresh server", login, answered, &indexSum);
  }
  if (!failure.empty()) {
    state.SkipWithError(failure.c_str());
    return;
  }
  state.counters["index_ms"] = 1000 * indexSum / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_LoginWhileAnotherClientsIndicesAreAnswered)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::Iterations(5));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!logins.empty()) {
    std::printf("%zu logins of client B while client A's indices were answered: min %.1f ms, median %.1f ms, max %.1f ms "
                "(goal: under 200 ms); A's answers min %.0f ms, median %.0f ms, max %.0f ms\n",
                logins.size(), 1000 * *std::min_element(logins.begin(), logins.end()), 1000 * benchsupport::Median(logins),
                1000 * *std::max_element(logins.begin(), logins.end()), 1000 * *std::min_element(answers.begin(), answers.end()),
                1000 * benchsupport::Median(answers), 1000 * *std::max_element(answers.begin(), answers.end()));
  }
  return 0;
}
