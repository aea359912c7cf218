// The loopback exchange of the benchmarks that run the quote server in-process: the server over
// a benchmark tree (fixed clock, no timed push, ports of the system's choosing) and a request
// client logged in to it the way the terminal logs in.
#pragma once

#include <benchmark/benchmark.h>

#include "MarketModel.h"
#include "QuoteServer.h"
#include "data/Records.h"
#include "net/NormalClnt.h"
#include "net/PageCells.h"
#include "net/RequestFrames.h"
#include "net/RequestQueue.h"
#include "platform/windows/Message.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace benchsupport {

// Starts the server over the tree at `root` (written by WriteServerTree and the like); null
// with `failure` set when it does not start. The clock stands still, so the server works out
// each instrument's day once and answers from it after.
inline std::unique_ptr<zuvo::quoteserver::QuoteServer> StartBenchServer(const std::filesystem::path& root,
                                                                       std::string* failure) {
  zuvo::quoteserver::ServerConfig config;
  config.dataDir = root;
  config.mainPort = config.requestPort = config.pushPort = 0;
  config.timedPush = false;
  auto server = std::make_unique<zuvo::quoteserver::QuoteServer>(config, [] { return zuvo::model::kSampleNow; });
  if (!server->Start(failure)) {
    if (failure->empty()) *failure = "the quote server did not start";
    return nullptr;
  }
  return server;
}

// Reads one whole reply of the blocking exchange; its frame type in `type`.
inline bool ReadReply(TNormalClnt* client, std::uint8_t* type) {
  for (;;) {
    if (client->ReadFrameHeader() != 1 || client->ReadFrameBody() < 0) return false;
    *type = client->header.type;
    if (client->header.index + 1 >= client->header.count) return true;
  }
}

// A request client connected to the server's request port and logged in (network line,
// one-stage login); null when any step fails.
inline std::unique_ptr<TNormalClnt> LoginBenchClient(zuvo::quoteserver::QuoteServer& server) {
  auto client = std::make_unique<TNormalClnt>();
  RequestRecord login;
  login.kind = kRequestLogin;
  std::strcpy(login.text, "bench");
  login.value1 = 1;   // network line
  login.value2 = 2;   // one-stage login
  std::uint8_t type = 0;
  if (client->Create() != 1 || client->Connect("127.0.0.1", server.ports().request) != 1 ||
      BuildRequestFrame(client.get(), &login) <= 0 || !ReadReply(client.get(), &type) || type != 3) {
    return nullptr;
  }
  return client;
}

// A quote server over a tree written once, started at its first use and kept for the rest of
// the program, so the benchmarks after the first find its days already worked out. A start that
// failed is not tried again.
class SharedBenchServer {
 public:
  using TreeWriter = std::function<void(const std::filesystem::path& root)>;

  explicit SharedBenchServer(TreeWriter writeTree) : writeTree_(std::move(writeTree)) {}

  // The server, its tree written into `root` at the first call; null with `state` skipped when
  // it did not start.
  zuvo::quoteserver::QuoteServer* Get(const std::filesystem::path& root, benchmark::State& state) {
    if (!server_ && failure_.empty()) {
      writeTree_(root);
      server_ = StartBenchServer(root, &failure_);
    }
    if (!server_) state.SkipWithError(failure_.c_str());
    return server_.get();
  }

 private:
  TreeWriter writeTree_;
  std::unique_ptr<zuvo::quoteserver::QuoteServer> server_;
  std::string failure_;
};

// A client logged in to `server`, started on its own connection and made the process-wide
// request client over an empty request queue; `client` is null when the login or the start
// failed. End (or the destructor) puts the page cells, the client and the queue back as they
// were.
class QueueClientSession {
 public:
  explicit QueueClientSession(zuvo::quoteserver::QuoteServer& server) : client(LoginBenchClient(server)) {
    if (!client || client->StartAsync() != 1) {
      client.reset();
      return;
    }
    ResetRequestQueue();
    NormalClnt = client.get();
  }
  ~QueueClientSession() { End(); }
  void End() {
    if (!client) return;
    zuvo::net::SetPageCells(nullptr);
    NormalClnt = nullptr;
    client.reset();
    zuvo::platform::ProcessPendingMessages();
    ResetRequestQueue();
  }
  QueueClientSession(const QueueClientSession&) = delete;
  QueueClientSession& operator=(const QueueClientSession&) = delete;

  std::unique_ptr<TNormalClnt> client;
};

}  // namespace benchsupport
