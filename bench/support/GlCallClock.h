#pragma once
// The CPU time a thread spends inside GL calls, for the benchmarks' share of a frame spent in
// our own code. The GL loader reaches every GL function through a pointer of its own; Install
// puts a timing stub in front of the calls a frame of ours makes (the draws, uploads and state
// changes; any other call counts as our own time, so the share errs on the high side). Install
// after a few frames, once the loader has resolved each pointer to the driver's function.

#include <epoxy/gl.h>
#include <time.h>

#include <cstdint>

namespace bench {

inline std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct GlCallClock {
  static inline std::int64_t insideNs = 0;
  static inline std::int64_t calls = 0;
};

template <auto Slot>
struct GlHook;

template <class R, class... A, R (**Slot)(A...)>
struct GlHook<Slot> {
  static inline R (*real)(A...) = nullptr;
  static R Call(A... a) {
    struct Span {
      std::int64_t start = ThreadCpuNs();
      ~Span() {
        GlCallClock::insideNs += ThreadCpuNs() - start;
        ++GlCallClock::calls;
      }
    } span;
    return real(a...);
  }
  static void Install() {
    if (*Slot == &Call) return;
    real = *Slot;
    *Slot = &Call;
  }
  static void Remove() {
    if (*Slot == &Call) *Slot = real;
  }
};

template <auto... Slots>
struct GlHooks {
  static void Install() { (GlHook<Slots>::Install(), ...); }
  static void Remove() { (GlHook<Slots>::Remove(), ...); }
};

using FrameGlCalls =
    GlHooks<&epoxy_glClear, &epoxy_glDrawElements, &epoxy_glDrawElementsInstanced, &epoxy_glDrawArrays, &epoxy_glBufferData,
            &epoxy_glBufferSubData, &epoxy_glTexSubImage2D, &epoxy_glTexImage2D, &epoxy_glUseProgram, &epoxy_glBindVertexArray,
            &epoxy_glBindBuffer, &epoxy_glBindTexture, &epoxy_glVertexAttribPointer, &epoxy_glUniformMatrix4fv, &epoxy_glUniform3fv,
            &epoxy_glUniform2f, &epoxy_glUniform1i, &epoxy_glEnable, &epoxy_glDisable, &epoxy_glScissor, &epoxy_glViewport,
            &epoxy_glClearColor, &epoxy_glDepthMask, &epoxy_glBlendFunc, &epoxy_glBlendFuncSeparate, &epoxy_glDepthFunc,
            &epoxy_glCullFace, &epoxy_glFrontFace, &epoxy_glActiveTexture, &epoxy_glPixelStorei, &epoxy_glTexParameteri>;

}  // namespace bench
