// The cost of the shipped game scene playing its levels headless: the level manager, the
// runner with its gun, the enemies and the boss, the camera rig, the score, the level counter
// and the screens around play (consent, inventory, game overlay, win and lost), frame by frame. Prints:
//   BENCH game-level ms_per_sim_s=... peak_rss_mb=... levels_won=... empty_ms_per_sim_s=...
//   BENCH duel-level ms_per_sim_s=... peak_rss_mb=... shots=... enemies_killed=... levels_won=... empty_ms_per_sim_s=...
// One simulated second is 50 frames of one physics step; each run lasts 60 simulated seconds.
// Both press the buttons of whichever screen is open (agree, play, next, restart) by pointer
// events at their centres. game-level wins each duel with the testers' Space key; duel-level plays as a person does: it taps the tap button when the laser lies on the
// enemy, so every duel fires real bullets. Each scenario runs in its own process, so that its
// peak memory is its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/Bootstrap.h"
#include "bench/support/GameScreens.h"
#include "app/GameStart.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunSwinger.h"
#include "signals/GameSignals.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStep = 0.02;
constexpr int kSimSeconds = 60;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Playthrough {
  engine::World& world;
  LevelManager& manager;
  bool aim;  // false: the testers' key wins the duels
  int shots = 0;
  int killed = 0;
  void EnemyDied() { ++killed; }

  ShootingZone* Duel() const {
    Level* level = manager.CurrentLevel();
    if (!level) return nullptr;
    for (ShootingZone* z : level->gameObject().GetComponentsInChildren<ShootingZone>())
      if (z->CurrentPlayer()) return z;
    return nullptr;
  }

  bool LaserOn(const Enemy* target) const {
    Player* runner = manager.Player();
    Gun* gun = runner ? runner->Gun() : nullptr;
    engine::GameObject* muzzle = gun ? gun->SpawnPoint() : nullptr;
    const auto* physics = world.GetSystem<engine::PhysicsWorld>();
    if (!muzzle || !physics || !gun->Config()) return false;
    engine::RaycastHit hit;
    const engine::Transform& t = muzzle->transform();
    return physics->Raycast(t.Position(), t.Forward(), gun->Config()->maxLaserDistance, &hit) && hit.collider &&
           hit.collider->gameObject().GetComponentInParent<Enemy>() == target;
  }

  // Called before every frame.
  void Act(int frame) {
    if (frame % 10 == 0 && bench::PressShownButton(world)) return;
    Player* runner = manager.Player();
    GunSwinger* swinger = runner ? runner->GunSwinger() : nullptr;
    ShootingZone* zone = Duel();
    if (!swinger || !swinger->InSwinging() || !zone) return;
    if (!aim) {
      world.input().TapKey(engine::Key::Space);
    } else if (LaserOn(zone->TargetEnemy())) {
      bench::Tap(world, world.GetSystem<engine::UiSystem>()->ScreenSize() * 0.5f);
      ++shots;
    }
  }
};

double MsPerSimSecond(engine::World& world, const std::function<void(int)>& act) {
  const auto t0 = Clock::now();
  for (int frame = 0; frame < kSimSeconds * 50; ++frame) {
    if (act) act(frame);
    world.Step(kStep);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kSimSeconds;
}

double EmptyMsPerSimSecond() {
  engine::World world;
  world.AddSystem<engine::PhysicsWorld>();
  return MsPerSimSecond(world, {});
}

// Plays the game scene for the run and prints its line.
void PlayScenario(const char* scenario, bool aim, const std::filesystem::path& dir) {
  const double emptyMs = EmptyMsPerSimSecond();
  double gameMs = 0;
  std::string won;
  int shots = 0, killed = 0;
  {
    engine::Random::Seed(5);
    auto store = std::make_shared<engine::SqlitePreferenceStore>(dir / engine::SqlitePreferenceStore::kFileName);
    engine::World world;
    engine::InstallUi(world);
    auto& ctx = app::Bootstrap(world, store);
    app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
    for (int i = 0; i < 5; ++i) world.Step(kStep);  // the first level comes in
    Playthrough player{world, ctx.container().Resolve<LevelManager>(), aim};
    ctx.container().Resolve<engine::di::SignalBus>().Subscribe<EnemyDiedSignal>(&player, &Playthrough::EnemyDied);
    gameMs = MsPerSimSecond(world, [&](int frame) { player.Act(frame); });
    won = store->GetString(LevelManager::LevelsCompletedKey);
    shots = player.shots;
    killed = player.killed;
  }
  if (aim)
    std::printf("BENCH %s ms_per_sim_s=%.3f peak_rss_mb=%.1f shots=%d enemies_killed=%d levels_won=%s empty_ms_per_sim_s=%.3f\n",
                scenario, gameMs, PeakRssMb(), shots, killed, won.empty() ? "0" : won.c_str(), emptyMs);
  else
    std::printf("BENCH %s ms_per_sim_s=%.3f peak_rss_mb=%.1f levels_won=%s empty_ms_per_sim_s=%.3f\n", scenario, gameMs,
                PeakRssMb(), won.empty() ? "0" : won.c_str(), emptyMs);
  std::fflush(stdout);
}

// Runs the scenario in a child process; false when it failed.
bool InChild(const char* scenario, bool aim) {
  char tmpl[] = "/tmp/swayshot-bench-level-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) return false;
  const std::filesystem::path dir = made;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    PlayScenario(scenario, aim, dir);
    _exit(0);
  }
  int status = 0;
  const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::filesystem::remove_all(dir);
  if (!ok) std::fprintf(stderr, "the %s scenario failed\n", scenario);
  return ok;
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  const bool game = InChild("game-level", false);
  const bool duel = InChild("duel-level", true);
  return game && duel ? 0 : 1;
}
