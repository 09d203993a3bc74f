#pragma once
// Assertions for programmer errors: dereferencing a null handle, using an object with a world
// it does not belong to, subscribing nothing to an event. Bad input from files, the player or
// the network is never asserted: it gets an error message or an exception.
//
//   ENGINE_ASSERT(obj != nullptr, "Event::Subscribe: null object");
//
// A failed assertion calls the handler, which by default prints the condition, the message,
// where it failed and the stack (when a stack trace source is installed, see Log.h) to standard
// error and aborts. Tests may set a handler that throws instead.
// Assertions are on unless the build turns them off (SWAYSHOT_ASSERTS=0, for a shipping phone
// build); when off, the condition is not evaluated.

#ifndef SWAYSHOT_ASSERTS
#define SWAYSHOT_ASSERTS 1
#endif

namespace engine {

struct AssertFailure {
  const char* condition;
  const char* message;
  const char* file;
  int line;
};

// Called for a failed assertion. A handler that returns lets the program go on past the check,
// which is rarely sound: abort or throw.
using AssertHandler = void (*)(const AssertFailure&);

// Sets the handler (null restores the default) and returns the one it replaces.
AssertHandler SetAssertHandler(AssertHandler handler);

// Prints the failure to standard error and aborts.
[[noreturn]] void DefaultAssertHandler(const AssertFailure& failure);

namespace detail {
void AssertFailed(const char* condition, const char* message, const char* file, int line);
}  // namespace detail

}  // namespace engine

#if SWAYSHOT_ASSERTS
#define ENGINE_ASSERT(cond, message) \
  (static_cast<bool>(cond) ? static_cast<void>(0) : ::engine::detail::AssertFailed(#cond, message, __FILE__, __LINE__))
#else
#define ENGINE_ASSERT(cond, message) static_cast<void>(sizeof(static_cast<bool>(cond)))
#endif
