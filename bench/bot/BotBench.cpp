// The headless bot over the whole campaign, as `swayshot --headless --bot` plays it: the shipped
// game scene from a fresh install, every level of its list won once through the screens and
// taps ($SWAYSHOT_ASSETS, when set, names another assets folder). Prints:
//   BENCH bot-campaign sim_s_per_wall_s=... peak_rss_mb=... worst_frame_ms=... levels=... sim_s=... wall_s=...
// sim_s_per_wall_s: game seconds stepped (fixed steps of 0.02 s, screens between levels
// included) per wall second; worst_frame_ms: the slowest single frame of any level. Three fresh
// installs are played one after the other; the figures are the median run's, the peak memory the
// process's over all three.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "app/HeadlessBot.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiSystem.h"
#include "game/level/LevelManager.h"

namespace {

constexpr int kRuns = 3;

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

struct Campaign {
  int code = 1;
  double simSeconds = 0, wallSeconds = 0, worstFrameMs = 0;
  int levels = 0;
  double Rate() const { return simSeconds / wallSeconds; }
};

// One fresh install played through, in a world and a data folder of its own.
Campaign Play() {
  Campaign c;
  char dir[] = "/tmp/swayshot-bench-bot-XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return c;
  }
  {
    engine::Random::Seed(5);
    engine::World world;
    engine::InstallUi(world);
    engine::RegisterRenderComponents();
    auto store = std::shared_ptr<engine::PreferenceStore>(engine::SqlitePreferenceStore::OpenInDataDirectory(dir));
    engine::di::Context& context = app::Bootstrap(world, store, dir);
    const char* assets = std::getenv("SWAYSHOT_ASSETS");
    app::StartGame(world, assets && *assets ? assets : SWAYSHOT_SOURCE_DIR "/assets");
    app::HeadlessBot bot(world, context.container().Resolve<LevelManager>(), app::BotOptions{});
    std::ostringstream lines;
    c.code = bot.Run(lines, std::cerr);
    std::fputs(lines.str().c_str(), stderr);  // the bot's own LEVEL lines, for the curious
    c.simSeconds = bot.SimSeconds();
    c.wallSeconds = bot.WallSeconds();
    c.worstFrameMs = bot.WorstFrameMs();
    c.levels = bot.LevelsPlayed();
  }
  std::filesystem::remove_all(dir);
  return c;
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  // Nobody listens: keep the sound off the machine's sound card, as the headless game does.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<Campaign> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(Play());
    if (runs.back().code != 0) return runs.back().code;
  }
  // The median run's figures: the machine is shared, and one run may be unlucky.
  std::sort(runs.begin(), runs.end(), [](const Campaign& a, const Campaign& b) { return a.Rate() < b.Rate(); });
  const Campaign& m = runs[runs.size() / 2];
  std::printf("BENCH bot-campaign sim_s_per_wall_s=%.0f peak_rss_mb=%.1f worst_frame_ms=%.2f levels=%d sim_s=%.1f wall_s=%.3f\n",
              m.Rate(), PeakRssMb(), m.worstFrameMs, m.levels, m.simSeconds, m.wallSeconds);
  return 0;
}
