#pragma once
// The call stack of the running thread, for the log's error and assert lines and the debug
// console's detail view.
//
// On desktop Linux the return addresses come from glibc's backtrace() and are named through
// elfutils' libdw: the function (demangled), and its source file and line when the binary
// carries line tables (RelWithDebInfo and Debug builds; a Release build shows functions only),
// else the library it lies in. Only the files on this machine are read: no debug information
// is ever fetched from elsewhere.
//
// In a browser the frames come from emscripten_get_callstack: function names (the build keeps
// them in the .wasm), the module's name and the code offset, no source lines.
//
// On Android neither libdw nor the binaries' line tables ship with the package. There the
// same type is to be filled by the NDK's unwinder (_Unwind_Backtrace from <unwind.h>) with
// dladdr() for the exported names, and the addresses logged with their library's build id so
// that `ndk-stack` or `llvm-symbolizer` turns them into lines off the phone; see
// docs/android.md.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct StackFrame {
  std::uintptr_t address = 0;
  std::string function;  // demangled; empty when unknown
  std::string file;      // source file, empty when the binary has no line table for it
  std::int32_t line = 0;
  std::string module;  // the executable or shared library holding the address

  // "Player::Shoot() at game/movement/Player.cpp:120", "Foo() in libbar.so", "0x7f.. in libbar.so"
  std::string ToString() const;
};

class StackTrace {
 public:
  // The frames of the calling thread, innermost first, at most `maxFrames`. Frames of the
  // log and of the assertion machinery on top of the stack are left out, so the first frame
  // is the code that reported. Safe to call from any thread.
  static StackTrace Capture(std::size_t maxFrames = 48);

  const std::vector<StackFrame>& Frames() const { return _frames; }
  bool Empty() const { return _frames.empty(); }
  // One frame per line, innermost first.
  std::string ToString() const;

  // For the backends' Capture: the raw frames, innermost first, less the reporting frames on
  // top, at most `maxFrames`.
  static StackTrace FromFrames(std::vector<StackFrame> frames, std::size_t maxFrames);

 private:
  std::vector<StackFrame> _frames;
};

// Lets the engine log attach a stack trace to its error, assert and exception lines, and the
// default assertion handler print one.
void InstallStackTraces();

}  // namespace engine
