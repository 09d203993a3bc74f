// The frame of the busiest shipped level in the window (SDL's offscreen driver unless a video
// driver is chosen already), next to the driver's floor for the same picture. The busiest level
// is found at run time from the game's level list: each entry is loaded in turn (headless, in a
// child process, so that its memory stays out of the figures) and the one whose objects hold
// the most triangles wins, the most objects breaking ties. That level is then played as a person
// plays it (agree, play, the testers' key wins its duels) while its frames are timed. Prints
//   BENCH level-frame level=... levels=... objects=... triangles=... frame_ms=... floor_ms=...
//     floor_ratio=... peak_rss_mb=...
// frame_ms is the median frame (input, the world's step with its rendering, swap and finish);
// floor_ms the floor's for one frame of the run (bench/support/RenderFloor.h), each the best
// of a few alternating rounds; peak_rss_mb the process's peak before the floor's context opens.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "bench/support/GameScreens.h"
#include "bench/support/RenderFloor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/GunSwinger.h"

namespace {

constexpr double kFrameDt = 1.0 / 60;
constexpr int kFrames = 120, kRounds = 3, kLoadFrames = 5, kMaxStartFrames = 600;

struct LevelSize {
  std::int32_t index = -1, levels = 0;
  long objects = 0, triangles = 0;
};

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The game scene in a world, its saved data in `dir`.
LevelManager& StartGame(engine::World& world, const std::filesystem::path& dir) {
  engine::Random::Seed(5);
  auto store = std::make_shared<engine::SqlitePreferenceStore>(dir / engine::SqlitePreferenceStore::kFileName);
  engine::InstallUi(world);
  engine::RegisterRenderComponents();
  auto& ctx = app::Bootstrap(world, store);
  app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
  return ctx.container().Resolve<LevelManager>();
}

LevelSize SizeOf(LevelManager& manager) {
  LevelSize s;
  s.index = manager.CurrentLevelIndex();
  Level* level = manager.CurrentLevel();
  if (!level) return s;
  for (engine::MeshRenderer* r : level->gameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
    const std::shared_ptr<engine::Mesh> mesh = r->DrawnMesh();
    ++s.objects;
    if (mesh) s.triangles += static_cast<long>(mesh->indices.size() / 3);
  }
  return s;
}

// Loads every entry of the level list headless and returns the busiest.
LevelSize FindBusiest(const std::filesystem::path& dir) {
  engine::World world;
  LevelManager& manager = StartGame(world, dir);
  for (int i = 0; i < kLoadFrames; ++i) world.Step(0.02);
  LevelSize best;
  best.levels = manager.LevelCount();
  for (std::int32_t i = 0; i < manager.LevelCount(); ++i) {
    manager.StartRoutine(manager.LoadLevelRoutine(i));
    for (int f = 0; f < kLoadFrames; ++f) world.Step(0.02);
    const LevelSize s = SizeOf(manager);
    if (std::getenv("BENCH_VERBOSE"))
      std::fprintf(stderr, "level %d: loaded %d, %ld objects, %ld triangles\n", i, s.index, s.objects, s.triangles);
    if (s.index != i) continue;  // did not load
    if (s.triangles > best.triangles || (s.triangles == best.triangles && s.objects > best.objects)) {
      best.index = i;
      best.objects = s.objects;
      best.triangles = s.triangles;
    }
  }
  return best;
}

// In a child process: its memory is not the level's.
bool FindBusiestApart(const std::filesystem::path& dir, LevelSize& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const LevelSize s = FindBusiest(dir);
    const bool written = write(fds[1], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  const bool read_ = pid > 0 && read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
  close(fds[0]);
  int status = 0;
  const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return read_ && exited;
}

// What a player does each frame: the way on of any screen open, and a win of a running duel.
void Play(engine::World& world, LevelManager& manager, int frame) {
  if (frame % 10 == 0 && bench::PressShownButton(world)) return;
  Player* runner = manager.Player();
  GunSwinger* swinger = runner ? runner->GunSwinger() : nullptr;
  if (swinger && swinger->InSwinging()) world.input().TapKey(engine::Key::Space);
}

double MedianFrameMs(engine::World& world, engine::IWindow& window, engine::RenderSystem& renderer, LevelManager& manager,
                     int& frame) {
  std::vector<double> ms(kFrames);
  for (double& m : ms) {
    const auto t0 = std::chrono::steady_clock::now();
    window.PumpEvents(world.input());
    Play(world, manager, frame++);
    world.Step(kFrameDt);
    window.SwapBuffers();
    renderer.Finish();
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::nth_element(ms.begin(), ms.begin() + kFrames / 2, ms.end());
  return ms[kFrames / 2];
}

int Run(const std::filesystem::path& dir) {
  LevelSize busiest;
  if (!FindBusiestApart(dir / "survey", busiest) || busiest.index < 0) {
    std::fprintf(stderr, "bench_level_frame: no level of the list could be loaded\n");
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::WindowOptions o;
  o.hidden = true;
  o.resizable = false;
  std::string error;
  auto window = engine::CreateSdlWindow(o, error);
  if (!window) {
    std::fprintf(stderr, "bench_level_frame: %s\n", error.c_str());
    return 1;
  }
  window->SetSwapInterval(0);
  double frameMs = 1e300, floorMs = 1e300, peak = 0;
  bench::FloorScene scene;
  {
    engine::World world;
    LevelManager& manager = StartGame(world, dir / "play");
    auto& renderer = world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    const glm::ivec2 size = window->DrawableSize();
    world.GetSystem<engine::UiSystem>()->SetScreenSize(glm::vec2(size));
    renderer.SetViewportSize(size);
    engine::Application::AttachWindow(window.get());
    struct Detach {
      engine::IWindow* w;
      ~Detach() { engine::Application::DetachWindow(w); }
    } detach{window.get()};

    int frame = 0;
    auto step = [&] {
      window->PumpEvents(world.input());
      Play(world, manager, frame++);
      world.Step(kFrameDt);
      window->SwapBuffers();
    };
    // The game's own start comes first (consent, inventory, the level the saved progress names);
    // then the busiest level is loaded over it, as the testers' level grid does.
    const auto playing = [&](std::int32_t index) {
      return manager.State() == LevelManager::LevelState::InPlay && (index < 0 || manager.CurrentLevelIndex() == index);
    };
    for (int i = 0; i < kMaxStartFrames && !playing(-1); ++i) step();
    manager.StartRoutine(manager.LoadLevelRoutine(busiest.index));
    for (int i = 0; i < kMaxStartFrames && !playing(busiest.index); ++i) step();
    if (manager.State() != LevelManager::LevelState::InPlay || manager.CurrentLevelIndex() != busiest.index) {
      std::fprintf(stderr, "bench_level_frame: level %d did not start (state %d, level %d)\n", busiest.index,
                   static_cast<int>(manager.State()), manager.CurrentLevelIndex());
      return 1;
    }
    frameMs = MedianFrameMs(world, *window, renderer, manager, frame);
    peak = PeakRssMb();
    scene = bench::CaptureFloor(world, size, renderer.GetFont());
    bench::FloorLoop bare;
    if (!bare.Open(scene, error)) {
      std::fprintf(stderr, "bench_level_frame: %s\n", error.c_str());
      return 1;
    }
    // SWAYSHOT_BENCH_SHOT=file.png keeps a picture of the level, and file.png.floor.png the
    // floor's, to see what was measured.
    if (const char* shot = std::getenv("SWAYSHOT_BENCH_SHOT")) {
      world.Step(0);
      if (!engine::WritePng(shot, renderer.ReadPixels(), error) ||
          !engine::WritePng(std::string(shot) + ".floor.png", bare.Picture(), error))
        std::fprintf(stderr, "bench_level_frame: %s\n", error.c_str());
      window->SwapBuffers();
    }
    floorMs = bare.MedianFrameMs(kFrames);
    for (int round = 1; round < kRounds; ++round) {
      frameMs = std::min(frameMs, MedianFrameMs(world, *window, renderer, manager, frame));
      floorMs = std::min(floorMs, bare.MedianFrameMs(kFrames));
    }
  }
  std::printf(
      "BENCH level-frame level=%d levels=%d objects=%ld triangles=%ld frame_ms=%.3f floor_ms=%.3f floor_ratio=%.2f "
      "peak_rss_mb=%.1f\n",
      busiest.index, busiest.levels, busiest.objects, busiest.triangles, frameMs, floorMs, frameMs / floorMs, peak);
  return 0;
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // the sounds play, and nowhere
  char tmpl[] = "/tmp/swayshot-bench-level-frame-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) return 1;
  const std::filesystem::path dir = made;
  std::filesystem::create_directories(dir / "survey");
  std::filesystem::create_directories(dir / "play");
  const int code = Run(dir);
  std::filesystem::remove_all(dir);
  return code;
}
