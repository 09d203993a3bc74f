/*
 * Replaces the global operator new and delete with malloc and free, adding to a counter only while
 * counting is switched on.
 */
#include "tests/game/feel/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace feel_test {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace feel_test

#ifndef FEEL_TEST_NO_COUNTING
void* operator new(std::size_t n) {
  if (feel_test::counting.load(std::memory_order_relaxed)) feel_test::allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhausted memory.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
