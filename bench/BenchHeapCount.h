// Counts every heap allocation of a benchmark program, so a benchmark can report its own:
// benchsupport::HeapAllocations() before and after the code measured. The whole family of plain
// forms of operator new and delete is replaced, so that each block is freed by the allocator it
// came from. Replacement allocation functions may not be inline: include this header in exactly
// one source file of a program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<std::uint64_t> heapAllocationCount{0};

// Heap allocations of the program so far.
inline std::uint64_t HeapAllocations() { return heapAllocationCount.load(std::memory_order_relaxed); }

namespace heapcount {
inline void* CountedAllocation(std::size_t size) noexcept {
  heapAllocationCount.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size != 0 ? size : 1);
}
inline void* CountedAllocationOrThrow(std::size_t size) {
  if (void* block = CountedAllocation(size)) return block;
  throw std::bad_alloc();
}
}  // namespace heapcount

}  // namespace benchsupport

void* operator new(std::size_t size) { return benchsupport::heapcount::CountedAllocationOrThrow(size); }
void* operator new[](std::size_t size) { return benchsupport::heapcount::CountedAllocationOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return benchsupport::heapcount::CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return benchsupport::heapcount::CountedAllocation(size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
