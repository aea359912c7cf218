#include "core/GuardedAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

bool allZero(const void* block, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(GuardedAllocTest, ZeroBytesGiveAValidBlockWithTheMarksBackToBack) {
  void* block = GuardedAlloc(0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GuardedSize(block), 0u);
  EXPECT_EQ(std::memcmp(static_cast<char*>(block) - 4, "$$$$$$$$", 8), 0);
  GuardedFree(block);
}

TEST(GuardedAllocTest, BlocksAreZeroedFramedAlignedAndReportTheirExactSize) {
  for (std::uint32_t n : {1u, 3u, 7u, 8u, 100u, 4095u, 4096u, 1000003u}) {
    SCOPED_TRACE(n);
    auto* block = static_cast<unsigned char*>(GuardedAlloc(n));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GuardedSize(block), n);
    EXPECT_TRUE(allZero(block, n));
    EXPECT_EQ(std::memcmp(block - 4, GuardMark, 4), 0);
    EXPECT_EQ(std::memcmp(block + n, GuardMark, 4), 0);
    // Tables of doubles and 64-bit counters live in these blocks.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    std::memset(block, 0xAB, n);  // every user byte is writable (the sanitizer checks the bounds)
    EXPECT_EQ(std::memcmp(block + n, GuardMark, 4), 0);
    GuardedFree(block);
  }
}

TEST(GuardedAllocTest, NullIsIgnoredByFreeAndSize) {
  GuardedFree(nullptr);
  EXPECT_EQ(GuardedSize(nullptr), 0u);
}

// Growing (small and large blocks, the latter moved by the heap without a copy) and shrinking:
// the kept bytes survive, the new ones read zero where the old trailing mark was too, the new
// frame is whole; a refused resize leaves the old block as it was.
TEST(GuardedAllocTest, ResizedBlocksKeepTheirBytesAndZeroTheNewOnes) {
  struct Case {
    std::uint32_t from, to;
  } cases[] = {{0, 16}, {10, 11}, {100, 4096}, {8000000, 9000000}, {9000000, 8000000}, {4096, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    auto* block = static_cast<unsigned char*>(GuardedAlloc(c.from));
    ASSERT_NE(block, nullptr);
    for (std::uint32_t i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* resized = static_cast<unsigned char*>(GuardedReAlloc(block, c.to));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(GuardedSize(resized), c.to);
    const std::uint32_t kept = std::min(c.from, c.to);
    for (std::uint32_t i = 0; i < kept; ++i) ASSERT_EQ(resized[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    EXPECT_TRUE(allZero(resized + kept, c.to - kept));
    EXPECT_EQ(std::memcmp(resized - 4, GuardMark, 4), 0);
    EXPECT_EQ(std::memcmp(resized + c.to, GuardMark, 4), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(resized) % 16, 0u);
    GuardedFree(resized);
  }
  auto* fresh = static_cast<unsigned char*>(GuardedReAlloc(nullptr, 40));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(GuardedSize(fresh), 40u);
  EXPECT_TRUE(allZero(fresh, 40));
  fresh[39] = 5;
  {
    ScopedGuardedAllocLimit limit(100);
    EXPECT_EQ(GuardedReAlloc(fresh, 101), nullptr);
  }
  EXPECT_EQ(GuardedSize(fresh), 40u);
  EXPECT_EQ(fresh[39], 5);
  GuardedFree(fresh);
}

TEST(GuardedAllocTest, TheTestLimitRefusesOnlyLargerBlocksUntilLifted) {
  struct Case {
    std::uint32_t limit, bytes;
    bool granted;
  } cases[] = {{100, 100, true}, {100, 101, false}, {0, 0, true}, {0, 1, false},
               {kNoGuardedAllocLimit, 1000003, true}};
  for (const Case& c : cases) {
    void* block = nullptr;
    {
      ScopedGuardedAllocLimit limit(c.limit);
      block = GuardedAlloc(c.bytes);
    }
    EXPECT_EQ(block != nullptr, c.granted) << c.limit << " " << c.bytes;
    GuardedFree(block);
  }
}

TEST(GuardedAllocTest, ANestedLimitGivesBackTheOneBeforeIt) {
  ScopedGuardedAllocLimit outer(100);
  {
    ScopedGuardedAllocLimit inner(10);
    EXPECT_EQ(GuardedAlloc(11), nullptr);
  }
  void* block = GuardedAlloc(11);
  EXPECT_NE(block, nullptr);
  GuardedFree(block);
  EXPECT_EQ(GuardedAlloc(101), nullptr);
}

}  // namespace
