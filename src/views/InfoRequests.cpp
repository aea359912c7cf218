#include "views/InfoRequests.h"

#include "data/IRequestClient.h"
#include "data/MarketData.h"
#include "shell/ShellHost.h"

namespace zuvo::views {
namespace {

// Forwards to the process-wide client, looked up at every call: the program can go offline
// between two requests.
class ClientInfoRequests final : public IInfoRequests {
 public:
  bool Connected() override { return RequestClient() != nullptr; }
  bool RequestInfoMineIndex(int market, int index, int kind, std::uint32_t requester) override {
    IRequestClient* client = RequestClient();
    return client != nullptr && client->RequestInfoMineIndex(market, index, kind, requester);
  }
  void RequestInfoMineText(int market, int index, int kind, const char* key, std::uint32_t offset,
                           std::uint32_t length, std::uint32_t requester) override {
    if (IRequestClient* client = RequestClient()) client->RequestInfoMineText(market, index, kind, key, offset, length, requester);
  }
};

IInfoRequests* installedRequests = nullptr;

}  // namespace

bool RequestChartInfoIndex(STKPTR instrument, int kind, std::uint32_t requester) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  IShellHost* host = ShellHost();
  IInfoRequests& requests = InfoRequests();
  if (record == nullptr || instrument.market > 1 || host == nullptr || !requests.Connected() ||
      !host->HasMarketRight(instrument.market, record->category))
    return false;
  return requests.RequestInfoMineIndex(instrument.market, instrument.index, kind, requester);
}

IInfoRequests& InfoRequests() {
  static ClientInfoRequests client;
  return installedRequests != nullptr ? *installedRequests : client;
}

IInfoRequests* SetInfoRequests(IInfoRequests* requests) {
  IInfoRequests* previous = installedRequests;
  installedRequests = requests;
  return previous;
}

}  // namespace zuvo::views
