#include "core/AutoLock.h"

#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A section set up and torn down with the test.
struct Section {
  Section() { InitializeCriticalSection(&cs); }
  ~Section() { DeleteCriticalSection(&cs); }
  CRITICAL_SECTION cs{};
};

// Whether another thread can enter the section right now (it leaves again at once).
bool FreeForOtherThread(CRITICAL_SECTION* section) {
  bool entered = false;
  std::thread([&] {
    entered = TryEnterCriticalSection(section) != FALSE;
    if (entered) LeaveCriticalSection(section);
  }).join();
  return entered;
}

TEST(AutoLockTest, HolderKeepsOtherThreadsOutUntilItEnds) {
  Section section;
  {
    EAutoLock lock(&section.cs);
    EXPECT_EQ(lock.held(), 1);
    EXPECT_FALSE(FreeForOtherThread(&section.cs));
  }
  EXPECT_TRUE(FreeForOtherThread(&section.cs));
}

TEST(AutoLockTest, NestedHoldersOnOneThreadReleaseOnlyAtTheOuterEnd) {
  Section section;
  {
    EAutoLock outer(AcquireLock(&section.cs), &section.cs);
    ASSERT_EQ(outer.held(), 1);
    {
      // A command under a held lock takes it again (the sections are recursive).
      EAutoLock inner(&section.cs);
      EXPECT_EQ(inner.held(), 1);
    }
    EXPECT_FALSE(FreeForOtherThread(&section.cs));
  }
  EXPECT_TRUE(FreeForOtherThread(&section.cs));
}

TEST(AutoLockTest, UnheldHolderNeverLeavesTheSection) {
  Section section;
  EXPECT_EQ(AcquireLock(nullptr), 0);
  { EAutoLock none(nullptr); EXPECT_EQ(none.held(), 0); }

  // A failed acquire gives flag 0: the holder must not leave a section someone else entered.
  EnterCriticalSection(&section.cs);
  { EAutoLock notHeld(0, &section.cs); }
  EXPECT_FALSE(FreeForOtherThread(&section.cs));
  LeaveCriticalSection(&section.cs);
  EXPECT_TRUE(FreeForOtherThread(&section.cs));
}

TEST(AutoLockTest, HoldersSerialiseThreads) {
  Section section;
  long total = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EAutoLock lock(&section.cs);
        total = total + 1;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(total, long{kThreads} * kRounds);
}

}  // namespace
