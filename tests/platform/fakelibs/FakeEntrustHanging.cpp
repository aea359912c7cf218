// A stand-in for an outside trading library whose fEntrust does not answer: each call waits
// until the test releases it, or the tests' safety net at most (without limit while held with 2),
// then returns the result the test chose.
// fQueryAmount and fIsOpen exist, so the library is usable.

#include "support/Waits.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Trivially destructible, so a call still waiting while the process ends finds them intact.
std::atomic<int> holding{1};
std::atomic<int> waiting{0};
std::atomic<int> calls{0};
std::atomic<int> result{0};

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int fEntrust(const void*, int, const char*) {
  ++calls;
  ++waiting;
  const auto until = std::chrono::steady_clock::now() + testsupport::kSafetyNet;
  while (holding.load() == 2 || (holding.load() == 1 && std::chrono::steady_clock::now() < until)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  --waiting;
  return result.load();
}

FAKE_EXPORT int fQueryAmount() { return 0; }
FAKE_EXPORT int fIsOpen() { return 1; }

// 1: calls wait up to 60 s (the start); 2: without limit; 0: waiting calls return and later
// ones answer at once.
FAKE_EXPORT void FakeEntrustHold(int hold) { holding.store(hold); }
FAKE_EXPORT void FakeEntrustSetResult(int value) { result.store(value); }
FAKE_EXPORT int FakeEntrustCalls() { return calls.load(); }
FAKE_EXPORT int FakeEntrustWaiting() { return waiting.load(); }
