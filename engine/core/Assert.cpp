/*
 * Routes a failed assertion to the installed handler, or to the default one that prints and
 * aborts; the handler sits in one process-wide atomic pointer.
 */
#include "engine/core/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::atomic<AssertHandler> gHandler{nullptr};
}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) { return gHandler.exchange(handler); }

void DefaultAssertHandler(const AssertFailure& f) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", f.file, f.line, f.message, f.condition);
  const std::string trace = Log::CurrentStackTrace();
  if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
  std::fflush(stderr);
  std::abort();
}

void detail::AssertFailed(const char* condition, const char* message, const char* file, int line) {
  const AssertFailure failure{condition, message, file, line};
  // Loaded once, so the handler tested is the one called even if another thread swaps it
  // meanwhile.
  if (AssertHandler h = gHandler.load()) {
    h(failure);
    return;
  }
  DefaultAssertHandler(failure);
}

}  // namespace engine
