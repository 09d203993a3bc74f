/*
 * Checks the static settings of Application against a fake window, and the deadline arithmetic of
 * FrameLimiter against the real clock. Application's state outlives each call, so the first test
 * sets values with no window open, attaches one, and reads what arrived before and after
 * detaching.
 */
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/platform/Window.h"

using namespace engine;

namespace {

// Records the last swap interval and clipboard text it was given. The interval starts at -1, a
// value no check expects, so an untouched window cannot pass for one that was told 0.
struct FakeWindow : IWindow {
  std::int32_t interval = -1;
  std::string clip;
  bool PumpEvents(Input&) override { return true; }
  void SwapBuffers() override {}
  glm::ivec2 DrawableSize() const override { return {540, 960}; }
  bool TakeResized() override { return false; }
  void SetSwapInterval(std::int32_t i) override { interval = i; }
  std::string Clipboard() const override { return clip; }
  void SetClipboard(const std::string& t) override { clip = t; }
  std::string GlDescription() const override { return "fake"; }
};

TEST(ApplicationTest, FrameRateVSyncAndClipboardReachTheWindowWhenOneIsOpen) {
  EXPECT_FALSE(Application::IsEditor());
  Application::SetTargetFrameRate(60);
  EXPECT_EQ(Application::TargetFrameRate(), 60);
  Application::SetTargetFrameRate(0);  // no target
  EXPECT_EQ(Application::TargetFrameRate(), -1);

  Application::SetClipboard("no window yet");
  EXPECT_EQ(Application::Clipboard(), "no window yet");

  FakeWindow w;
  Application::SetVSyncCount(2);
  Application::AttachWindow(&w);
  EXPECT_EQ(w.interval, 2);  // the window takes the count set before it opened
  Application::SetVSyncCount(0);
  EXPECT_EQ(w.interval, 0);
  Application::SetVSyncCount(-3);
  // A negative count is clamped: -3 reads back as 0.
  EXPECT_EQ(Application::VSyncCount(), 0);
  Application::SetClipboard("copied line");
  EXPECT_EQ(w.clip, "copied line");
  EXPECT_EQ(Application::Clipboard(), "copied line");
  Application::DetachWindow(&w);
  EXPECT_EQ(Application::Window(), nullptr);
  // The text set before the window opened is back, so "copied line" went to the window alone.
  EXPECT_EQ(Application::Clipboard(), "no window yet");
  Application::SetVSyncCount(1);
}

TEST(FrameLimiterTest, DeadlinesStayOnAFixedGrid) {
  FrameLimiter limiter;
  EXPECT_EQ(limiter.Wait(10), 0.0);  // the first call only starts the clock
  const auto d0 = limiter.Deadline();
  const double dt = limiter.Wait(10);
  const auto d1 = limiter.Deadline();
  limiter.Wait(10);
  // At 10 frames a second the step is 1/10 s. Exact equality holds only if a deadline is counted
  // from the last deadline, not from the time the thread woke.
  EXPECT_EQ(d1 - d0, std::chrono::milliseconds(100));
  EXPECT_EQ(limiter.Deadline() - d1, std::chrono::milliseconds(100));
  EXPECT_GE(dt, 0.099);  // it did wait for the frame
}

}  // namespace
