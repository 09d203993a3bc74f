#pragma once
// Counts the allocations made through operator new while `counting` is set. Linked into the
// feel tests only; it replaces the global operator new of that one binary, except under
// AddressSanitizer, whose own operator new must stay (there nothing is counted).

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define FEEL_TEST_NO_COUNTING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FEEL_TEST_NO_COUNTING 1
#endif
#endif

namespace feel_test {
#ifdef FEEL_TEST_NO_COUNTING
constexpr bool kCounts = false;
#else
constexpr bool kCounts = true;
#endif
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
}  // namespace feel_test
