// Stack traces: the frames of the calling code by name (and by file and line where the build
// carries line tables), attached to the log's error lines and printed by a failed assertion;
// and log lines written on other threads, which reach the log's listeners on the main loop.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/StackTrace.h"
#include "tests/support/TestWorld.h"

namespace {

// Not inlined, so that they stand in the stack under their own names.
[[gnu::noinline]] engine::StackTrace CapturedInTheInnerFunction() {
  engine::StackTrace t = engine::StackTrace::Capture();
  asm volatile("" ::: "memory");  // no tail call
  return t;
}
[[gnu::noinline]] engine::StackTrace CapturedThroughTheOuterFunction() {
  engine::StackTrace t = CapturedInTheInnerFunction();
  asm volatile("" ::: "memory");
  return t;
}
[[gnu::noinline]] void ReportAnErrorFromHere() {
  engine::Log::Error("the fuse blew");
  asm volatile("" ::: "memory");
}
[[gnu::noinline]] void FailAnAssertionHere() {
  ENGINE_ASSERT(sizeof(int) == 0, "the fuse blew");
  asm volatile("" ::: "memory");
}

TEST(StackTrace, NamesTheCallersInnermostFirstWithTheirFileAndLineWhereKnown) {
  const engine::StackTrace trace = CapturedThroughTheOuterFunction();
  const auto& frames = trace.Frames();
  ASSERT_GE(frames.size(), 3u) << trace.ToString();
  // The capture itself is left out: the first frame is the code that asked.
  EXPECT_NE(frames[0].function.find("CapturedInTheInnerFunction"), std::string::npos) << trace.ToString();
  EXPECT_NE(frames[1].function.find("CapturedThroughTheOuterFunction"), std::string::npos) << trace.ToString();
  EXPECT_NE(trace.ToString().find("StackTrace_NamesTheCallersInnermostFirst"), std::string::npos) << trace.ToString();
  for (int i = 0; i < 2; ++i) {
    if (frames[i].file.empty()) continue;  // a build without line tables
    EXPECT_NE(frames[i].file.find("StackTrace_test.cpp"), std::string::npos) << trace.ToString();
    EXPECT_GT(frames[i].line, 18);
    EXPECT_NE(frames[i].ToString().find("StackTrace_test.cpp:"), std::string::npos);
  }
  EXPECT_EQ(trace.ToString().rfind("#0 ", 0), 0u) << trace.ToString();
  EXPECT_TRUE(engine::StackTrace::Capture(0).Empty());
  EXPECT_EQ(engine::StackTrace::Capture(1).Frames().size(), 1u);
}

TEST(StackTrace, ErrorLinesCarryTheStackOfTheCodeThatLoggedAndInformationLinesNone) {
  engine::InstallStackTraces();
  std::vector<std::pair<std::string, engine::LogType>> traces;
  const auto id = engine::Log::MessageReceived().Subscribe(
      [&](const std::string&, const std::string& trace, engine::LogType type) { traces.emplace_back(trace, type); });
  ReportAnErrorFromHere();
  engine::Log::Info("all is well");
  engine::Log::Write(engine::LogType::Warning, "given", "a trace of its own");
  engine::Log::MessageReceived().Unsubscribe(id);
  ASSERT_EQ(traces.size(), 3u);
  EXPECT_EQ(traces[0].first.rfind("#0 ", 0), 0u) << traces[0].first;
  EXPECT_NE(traces[0].first.find("ReportAnErrorFromHere"), std::string::npos) << traces[0].first;
  EXPECT_EQ(traces[0].first.find("engine::Log::"), std::string::npos) << traces[0].first;
  EXPECT_EQ(traces[1].first, "");
  EXPECT_EQ(traces[2].first, "a trace of its own");
}

#if SWAYSHOT_ASSERTS
TEST(StackTraceDeathTest, AFailedAssertionPrintsTheStackThatLedToIt) {
  GTEST_FLAG_SET(death_test_style, "fast");
  engine::InstallStackTraces();
  EXPECT_DEATH(FailAnAssertionHere(), "assertion failed: the fuse blew[^\n]*\n#0 [^\n]*FailAnAssertionHere");
}
#endif

TEST(LogThreads, LinesFromAnotherThreadReachTheListenersOnTheMainLoopInOrder) {
  testing_support::TestWorld world;
  std::vector<std::string> heard;
  std::vector<std::thread::id> on;
  const auto id = engine::Log::MessageReceived().Subscribe([&](const std::string& text, const std::string&, engine::LogType) {
    heard.push_back(text);
    on.push_back(std::this_thread::get_id());
  });
  std::thread worker([] {
    for (int i = 0; i < 3; ++i) engine::Log::Warning("from the worker {}", i);
  });
  worker.join();
  EXPECT_TRUE(heard.empty());
  world.Frame();
  engine::Log::MessageReceived().Unsubscribe(id);
  EXPECT_EQ(heard, (std::vector<std::string>{"from the worker 0", "from the worker 1", "from the worker 2"}));
  for (auto t : on) EXPECT_EQ(t, std::this_thread::get_id());
}

}  // namespace
