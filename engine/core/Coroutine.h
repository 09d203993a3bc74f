#pragma once
// The coroutine support library: <coroutine> where the standard library has it. libc++ 13 (the
// web build's toolchain) has only <experimental/coroutine>, which clang 14 drives as well; its
// names are brought into std here, so the rest of the code spells them one way.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// clang 14 says, at every coroutine, that it will drop the experimental names; they are the
// ones this library has. (Left on for the rest of the file that includes this.)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
