// Swayshot. With a display it opens the game window; with --headless (or no display, or no
// GL) it runs the same frame loop without a window at the physics step, for tests and servers.
// In a browser the window is the page's canvas, the browser drives the frames, and --bot plays
// there, rendered.

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "app/HeadlessBot.h"
#include "app/PageHooks.h"
#include "app/RunOptions.h"
#include "app/SampleBot.h"
#include "app/SampleStart.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPaths.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/StoragePaths.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace {

// The page's bot steps the world as often as fits in this much of each shown frame.
constexpr double kBotSecondsPerFrame = 0.012;

std::string FindAssets(const app::RunOptions& opt) {
  if (!opt.assetsDir.empty()) return opt.assetsDir;
  try {
    return engine::StoragePaths().AssetsRoot().string();
  } catch (const std::exception& e) {
    engine::Log::Warning("{}: text and sprites will be missing", e.what());
    return "assets";
  }
}

int RunHeadless(engine::World& world, const app::RunOptions& opt) {
  const std::int64_t frames = opt.frames > 0 ? opt.frames : 600;
  const double step = world.time().FixedDeltaTime();
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < frames; ++i) world.Step(step);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::Log::Info("headless run: {} frames, {:.3f} s of game time, {:.1f} ms", frames, world.time().TimeSinceStart(), ms);
  return 0;
}

// Runs the windowed frame loop. Returns the exit code, or nullopt when the renderer could not
// start (the caller falls back to headless).
std::optional<int> RunWindowed(engine::World& world, engine::IWindow& win, const app::RunOptions& opt) {
  std::string error;
  engine::IWindow* window = &win;
  engine::Log::Info("window open: {}", window->GlDescription());
  engine::UiSystem& ui = engine::InstallUi(world);
  engine::RenderSystem* renderer = nullptr;
  try {
    renderer = &world.AddSystem<engine::RenderSystem>(FindAssets(opt));
  } catch (const std::exception& e) {
    engine::Log::Warning("the GL renderer could not start ({}): running headless", e.what());
    return std::nullopt;
  }
  engine::Application::AttachWindow(window);
  struct Detach {
    engine::IWindow* w;
    ~Detach() { engine::Application::DetachWindow(w); }
  } detach{window};

  auto resize = [&] {
    const glm::ivec2 size = window->DrawableSize();
    ui.SetScreenSize(glm::vec2(size));
    renderer->SetViewportSize(size);
  };
  resize();

  std::int64_t frames = opt.frames;
  if (!opt.screenshot.empty() && frames <= 0) {
    frames = 60;
    engine::Log::Info("--screenshot without --frames: taking it after {} frames", frames);
  }
  // --bot with a window (the page's): the bot steps the world itself as many times a shown
  // frame as fit in kBotSecondsPerFrame; the first of them is drawn, the rest are never seen.
  std::unique_ptr<app::HeadlessBot> bot;
  if (opt.bot && !opt.sample) {
    bot = app::CreateBot(world, opt);
    if (!bot || !bot->Begin(std::cerr)) return 1;
  }
  app::AttachPage(&world);
  struct Unattach {
    ~Unattach() { app::AttachPage(nullptr); }
  } unattach;
  int code = 0;
  std::int64_t n = 0;
  engine::RunFrameLoop([&](double dt) {
    if (frames > 0 && n >= frames) return false;
    if (!window->PumpEvents(world.input())) return false;
    if (window->TakeResized()) resize();
    if (bot) {
      bool playing = true;
      const auto start = std::chrono::steady_clock::now();
      do {
        playing = bot->Frame(std::cout);
        renderer->SetSkipDrawing(true);
      } while (playing && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < kBotSecondsPerFrame);
      renderer->SetSkipDrawing(false);
      if (!playing) {
        code = bot->Finish(std::cout, std::cerr);
        bot.reset();
      }
    } else {
      world.Step(dt);
    }
    ++n;
    if (!opt.screenshot.empty() && n == frames) {
      if (!engine::WritePng(opt.screenshot, renderer->ReadPixels(), error)) {
        engine::Log::Error("screenshot failed: {}", error);
        code = 1;
        return false;
      }
      engine::Log::Info("screenshot of frame {} written to {}", frames, opt.screenshot);
    }
    window->SwapBuffers();
    app::FramePresented();
    return true;
  });
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  app::RunOptions opt;
  if (auto code = app::ParseRunOptions(argc, argv, opt)) return *code;
  if (opt.seedGiven) engine::Random::Seed(opt.seed);
  if (opt.headless && !opt.screenshot.empty()) {
    std::cerr << "--screenshot needs a window and a renderer; it cannot be combined with --headless\n";
    return 2;
  }

  // The window comes first so that the world, whose renderer holds GL objects, is destroyed
  // while the GL context still exists.
  std::unique_ptr<engine::IWindow> window;
  if (!opt.headless) {
    std::string error;
    if (!engine::HasDisplay())
      engine::Log::Warning("no display found (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset): running headless");
    else if (!(window = engine::CreateSdlWindow(engine::WindowOptions{}, error)))
      engine::Log::Warning("could not open a window ({}): running headless", error);
  }
  // A run without a window plays to nobody: keep it off the machine's sound card (tests, CI).
  if (!window) setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
  engine::World world;
  // Widgets and tweens run with or without a window.
  engine::InstallUi(world);
  engine::RegisterRenderComponents();
  // The composition root, then the game scene: its installers run before any of it is created.
  try {
    app::Bootstrap(world, opt);
    if (opt.sample) {
      app::StartSample(world, FindAssets(opt));
    } else {
      app::StartGame(world, FindAssets(opt));
    }
  } catch (const engine::PreferenceStoreError& e) {
    engine::Log::Error("saved data cannot be used: {}", e.what());
    return 1;
  } catch (const engine::AssetError& e) {
    engine::Log::Error("the game scene did not load:\n{}", e.what());
    return 1;
  }
  // With --sample, --bot plays the sample (headless: --bot needs --headless on the desktop).
  const engine::Handle<app::SampleBot> bot = opt.sample && opt.bot ? app::AddSampleBot(world) : nullptr;
  if (!opt.headless) {
    if (window) {
      if (auto code = RunWindowed(world, *window, opt)) return *code;
      window.reset();
    }
    // Asked for a picture and could not draw one: that is a failure, not a headless success.
    if (!opt.screenshot.empty()) {
      engine::Log::Error("no screenshot written to {}: there is no window to render", opt.screenshot);
      return 1;
    }
  }
  if (bot) return app::PlaySampleHeadless(world, bot, app::kSampleBotFrames);
  if (opt.bot) return app::RunBot(world, opt);
  return RunHeadless(world, opt);
}
