// The cost of the shipped game scene playing its levels headless: the level manager, the
// runner with its gun, the score, the level counter and the play controls, frame by frame.
// Prints:
//   BENCH game-level ms_per_sim_s=... peak_rss_mb=... levels_won=... empty_ms_per_sim_s=...
// One simulated second is 50 frames of one physics step. The run presses play, runs the
// street to its winning zone, goes on to the next level and plays again, for 60 seconds.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStep = 0.02;
constexpr int kSimSeconds = 60;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Presses whichever of the play controls is showing, as a player would.
void PressShownButton(engine::World& world) {
  for (const char* name : {"Play button", "Continue button"})
    if (engine::GameObject* o = world.Find(name); o && o->ActiveInHierarchy())
      if (auto* button = o->GetComponent<engine::Button>()) button->Click();
}

double MsPerSimSecond(engine::World& world, bool play) {
  const auto t0 = Clock::now();
  for (int frame = 0; frame < kSimSeconds * 50; ++frame) {
    if (play && frame % 10 == 0) PressShownButton(world);
    world.Step(kStep);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kSimSeconds;
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  char tmpl[] = "/tmp/swayshot-bench-level-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);

  double emptyMs = 0;
  {
    engine::World world;
    world.AddSystem<engine::PhysicsWorld>();
    emptyMs = MsPerSimSecond(world, false);
  }

  double gameMs = 0;
  std::string won;
  {
    auto store = std::make_shared<engine::SqlitePreferenceStore>(dir / engine::SqlitePreferenceStore::kFileName);
    engine::World world;
    engine::InstallUi(world);
    app::Bootstrap(world, store);
    app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
    for (int i = 0; i < 5; ++i) world.Step(kStep);  // the first level comes in
    gameMs = MsPerSimSecond(world, true);
    won = store->GetString("LevelsCompleted");
  }
  std::filesystem::remove_all(dir);
  std::printf("BENCH game-level ms_per_sim_s=%.3f peak_rss_mb=%.1f levels_won=%s empty_ms_per_sim_s=%.3f\n", gameMs, PeakRssMb(),
              won.empty() ? "0" : won.c_str(), emptyMs);
  return 0;
}
