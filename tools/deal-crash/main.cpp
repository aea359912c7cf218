// deal-crash: the alarm engine and the placing of triggered orders run on the user folder of an
// install tree, with a trading program stand-in that appends each delivered order to
// "<root>/user/delivered.log" ("<code> <lots>" a line, flushed to disk before it answers), so
// that a test can kill this program anywhere and compare what went out with what the files say.
//
//   deal-crash <root> run [<point>[:<n>]]
//     Two waiting orders are added (CU01: 10 lots in batches of 3 every 5 s; AL01: 4 lots) and
//     "ready" is printed; quotes fire both ("trigger" after each fired order's save), AL01 is
//     placed whole, CU01 placed and its batches sent on a driven clock. At the nth time (1 when
//     not given) the named point is reached - trigger, state3-saved, delivered, final-saved -
//     "stopped" is printed and the program waits to be killed.
// Prints "done" at the end; exit code 0, 2 for wrong arguments. The test restarts on the files
// itself (trading/DealPlacementKillTest.cpp).
#include "data/MarketTestUtil.h"
#include "data/UtilData.h"
#include "platform/windows/DrivenClock.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Paths.h"
#include "trading/Alarm.h"
#include "trading/DealPlacement.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace trading = zuvo::trading;

namespace {

const STKPTR kCu01(0, 0, 0);
const STKPTR kAl01(0, 0, 1);

std::string stopPoint;
int stopOccurrence = 1;
std::map<std::string, int> reached;

void Probe(const char* point) {
  const int count = ++reached[point];
  if (stopPoint != point || count != stopOccurrence) return;
  std::printf("stopped\n");
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

OrderHandOff LoggingHandOff(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%.*s %d\n", 6, record != nullptr ? record->code : "?", lots);
  HANDLE file = CreateFileA("..\\user\\delivered.log", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return OrderHandOff::kNotSent;
  DWORD written = 0;
  const bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                  WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr) &&
                  written == static_cast<DWORD>(length) && FlushFileBuffers(file);
  CloseHandle(file);
  return ok ? OrderHandOff::kDelivered : OrderHandOff::kNotSent;
}

DealData WaitingOrder(STKPTR stk, int lots, float trigger) {
  DealData deal;
  deal.kind = 1;
  deal.stk1 = stk;
  deal.lots1 = static_cast<std::uint16_t>(lots);
  deal.trigger = trigger;
  return deal;
}

std::uint32_t IdOf(const STKPTR& stk) {
  for (int i = 0; i < Alarm->deals.GetSize(); ++i) {
    if (Alarm->deals[i].stk1 == stk) return Alarm->deals[i].entryId;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: deal-crash <root> run [<point>[:<n>]]\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string mode = argv[2];
  if (mode != "run") return 2;
  if (argc > 3) {
    stopPoint = argv[3];
    const std::size_t colon = stopPoint.find(':');
    if (colon != std::string::npos) {
      stopOccurrence = std::atoi(stopPoint.c_str() + colon + 1);
      stopPoint.resize(colon);
    }
  }
  zuvo::platform::paths::SetInstallRoot(root);
  std::error_code failed;
  std::filesystem::current_path(root + "/bin", failed);
  if (failed) return 2;
  std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");

  markettest::ScopedMarkets markets;
  auto cu = markettest::MakeInstrument("CU01");
  auto al = markettest::MakeInstrument("AL01");
  al.priceDivisor = 10;
  TMarketData* table = markets.Add(0, markettest::MakeRecord("SHF", 2), {cu, al});
  table->quotes[0].last = 1000;
  table->quotes[1].last = 95;

  zuvo::platform::ScopedDrivenClock clock;
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  trading::SetDealHandOff(&LoggingHandOff);
  trading::SetPlacementProbe(&Probe);
  auto engine = std::make_unique<trading::TAlarm>();
  Alarm = engine.get();

  {
    DealData batched = WaitingOrder(kCu01, 10, 10);
    batched.split = 1;
    batched.lotsPerBatch = 3;
    batched.interval = 5;
    engine->AddDeal(batched);
    engine->AddDeal(WaitingOrder(kAl01, 4, 9));
    std::printf("ready\n");
    std::fflush(stdout);
  }
  auto waiting = [&] {
    int n = 0;
    for (int i = 0; i < engine->deals.GetSize(); ++i) n += engine->deals[i].state == kDealWaiting;
    return n;
  };
  for (const STKPTR& stk : {kCu01, kAl01}) {
    const int before = waiting();
    engine->CheckQuote(stk, &table->quotes[stk.index]);
    if (waiting() < before) Probe("trigger");   // the fired order is saved
  }
  trading::PlaceDeal(IdOf(kAl01));
  trading::PlaceDeal(IdOf(kCu01));
  for (int second = 0; second < 60; second += 5) {
    clock.Advance(5000);
    trading::SendDueBatches(GetTickCount());
  }
  engine.reset();
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
