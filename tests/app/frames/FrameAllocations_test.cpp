// A steady frame of the game makes no allocation: the runner on its track under the HUD, and
// a duel with the laser swaying, each drawn through the real renderer (SDL's offscreen driver)
// with the interface on. The program's operator new counts while asked to and keeps the stack
// of the first allocation it counted, to say where it came from.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "engine/platform/StackTrace.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/app/GameDriver.h"
#include "tests/shell/screens/ScreenShot.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWAYSHOT_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SWAYSHOT_OWN_ALLOCATOR 1
#endif

namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
// Where the counted allocations came from: the innermost frames of each, with how often.
std::map<std::string, int>* gSites = nullptr;
}  // namespace

#ifndef SWAYSHOT_OWN_ALLOCATOR
namespace {
thread_local bool tInside = false;

std::string Site() {
  const engine::StackTrace trace = engine::StackTrace::Capture(8);
  std::string site;
  int kept = 0;
  for (const engine::StackFrame& f : trace.Frames()) {
    if (f.function.rfind("operator new", 0) == 0 || f.function.find("allocat") != std::string::npos) continue;
    site += "  " + f.ToString() + "\n";
    if (++kept == 3) break;
  }
  return site;
}
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting.load(std::memory_order_relaxed) && !tInside) {
    ++gAllocations;
    if (gSites && gSites->size() < 64) {
      tInside = true;  // the trace's own allocations are not the frame's
      ++(*gSites)[Site()];
      tInside = false;
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

class FrameAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef SWAYSHOT_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' allocator is in use";
#endif
    window = testing_support::ScreenWindow(error);
    ASSERT_TRUE(window) << error;
    engine::RegisterRenderComponents();
    auto store = std::make_shared<testing_support::MemoryStore>();
    store->SetString(LevelManager::LevelsCompletedKey, "1");
    game = std::make_unique<testing_support::GameDriver>(world, store);
    renderer = &world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    engine::InstallUi(world).SetScreenSize({540, 960});
    renderer->SetViewportSize({540, 960});
  }

  void Frame() {
    world.Frame();
    window->SwapBuffers();
  }

  // Allocations over `frames` frames; where they came from goes to `where`.
  int Count(int frames, std::string& where) {
    std::map<std::string, int> sites;
    gSites = &sites;
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < frames; ++i) Frame();
    gCounting = false;
    gSites = nullptr;
    where.clear();
    for (const auto& [site, n] : sites) where += std::to_string(n) + " from\n" + site;
    return gAllocations.load();
  }

  std::string error;
  engine::IWindow* window = nullptr;
  testing_support::TestWorld world;
  std::unique_ptr<testing_support::GameDriver> game;
  engine::RenderSystem* renderer = nullptr;
};

TEST_F(FrameAllocations, RunningAndSwayingFramesOfALevelInPlayAllocateNothing) {
  world.Frames(3);
  game->AgreeToTerms();
  world.Frames(2);
  game->Play();
  for (int i = 0; i < 30; ++i) Frame();  // the run under way, every first frame behind it
  std::string where;
  EXPECT_EQ(Count(10, where), 0) << "running; they came from:\n" << where;

  ASSERT_TRUE(game->RunUntil([&] { return game->Swinging(); }, 8));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Count(10, where), 0) << "in a duel; they came from:\n" << where;
}

}  // namespace
