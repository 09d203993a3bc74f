#pragma once
// Counts the allocations made through operator new while `counting` is set. Linked into the
// feel tests only; it replaces the global operator new of that one binary.

#include <atomic>

namespace feel_test {
extern std::atomic<bool> counting;
extern std::atomic<long> allocations;
}  // namespace feel_test
