// The monkey bot: a seed plays the same way every time, and each kind of fault it watches for
// stops it saying what it saw (planted into the real game scene between its frames). The
// program itself prints its summary and, after a fault, the seed and what it saw.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "app/MonkeyBot.h"
#include "app/PlayView.h"
#include "engine/core/Log.h"
#include "engine/di/SignalBus.h"
#include "framework/ui/CanvasScreen.h"
#include "signals/GameSignals.h"
#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "engine/core/Random.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// The shipped game scene as the program runs it, with a data directory of its own (without one
// the analytics would rightly log that they have nowhere to keep their outbox).
struct Game {
  testing_support::TempDir dir{"swayshot-monkey"};
  testing_support::TestWorld world;
  engine::di::Context& context;
  Game() : context(app::Bootstrap(world, std::make_shared<testing_support::MemoryStore>(), dir.Path())) {
    engine::Random::Seed(11);
    engine::InstallUi(world);
    app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
  }
  engine::di::Container& Container() const { return context.container(); }
  LevelManager& Manager() const { return Container().Resolve<LevelManager>(); }
  Player& Runner() const { return *Manager().Player(); }
};

using Plant = std::function<void(Game&, double)>;

// `fault` once, before the first frame at or after `when` game seconds at which `ready` holds.
Plant At(double when, std::function<void(Game&)> fault, std::function<bool(Game&)> ready = {}) {
  return [when, fault, ready, done = std::make_shared<bool>(false)](Game& game, double t) {
    if (*done || t < when || (ready && !ready(game))) return;
    *done = true;
    fault(game);
  };
}

struct Outcome {
  std::string failure, summary, trail;
  double sim = 0;
};

// The monkey over a fresh game scene. The scene's first load is stepped before it watches, so
// that what that load logs (a fault of its own) does not end every run at its first frame.
// `plant` runs before every frame of the monkey with its game seconds so far.
Outcome Play(std::uint64_t seed, app::MonkeyOptions options, const Plant& plant = {}) {
  Game game;
  game.world.Frames(3);
  options.seed = seed;
  app::MonkeyBot monkey(game.world, game.Container(), options);
  do {
    if (plant) plant(game, monkey.SimSeconds());
  } while (monkey.Frame());
  return {monkey.Failure(), monkey.Summary(), monkey.Trail(), monkey.SimSeconds()};
}

TEST(MonkeyBot, ASeedPlaysTheSameWayEveryTimeAndAnotherSeedAnotherWay) {
  app::MonkeyOptions options;
  options.gameSeconds = 40;
  const Outcome a = Play(3, options), b = Play(3, options), c = Play(4, options);
  EXPECT_EQ(a.failure, b.failure);
  EXPECT_EQ(a.summary, b.summary);
  EXPECT_EQ(a.trail, b.trail);
  EXPECT_EQ(a.sim, b.sim);
  EXPECT_NE(a.trail, c.trail);
  // It pressed its way into play.
  EXPECT_NE(a.trail.find("Play"), std::string::npos) << a.trail;
  EXPECT_NE(a.summary.find("MONKEY seed=3 levels="), std::string::npos) << a.summary;
}

// A saved value raised, then lowered once the monkey has read the raised one.
Plant SavedThenLowered(const char* key, const char* raised, const char* lowered) {
  const auto set = [key](const char* value) {
    return [key, value](Game& game) { game.Container().Resolve<engine::PreferenceStore>().SetString(key, value); };
  };
  return [first = At(0.5, set(raised)), second = At(1.6, set(lowered))](Game& game, double t) {
    first(game, t);
    second(game, t);
  };
}

TEST(MonkeyBot, EachFaultStopsItSayingWhatItSaw) {
  struct Case {
    const char* name;
    std::function<void(app::MonkeyOptions&)> limits;
    Plant plant;
    const char* expected;  // the start of its failure
  } cases[] = {
      {"a level that outlasts its limit",
       [](app::MonkeyOptions& o) { o.levelLimitSeconds = 3; },
       {},
       "level-time: level 0 ran past 3 s of game time with no win or loss"},
      {"a runner stopped outside a duel", [](app::MonkeyOptions& o) { o.stillLimitSeconds = 1; },
       // Stopped as a win stops him, with no win to show for it.
       At(
           1.0, [](Game& game) { game.Runner().WinHandle(); },
           [](Game& game) { return game.Runner().CurrentSpeed() > 0 && !app::DuelZone(game.Manager()); }),
       "stall: in level 0 the runner has stood still for 1 s outside a duel: the runner at "},
      {"an error in the log",
       {},
       At(1.0, [](Game&) { engine::Log::Error("a planted fault"); }),
       "error-log: an Error line was logged: \"a planted fault\""},
      {"the saved score going down",
       {},
       SavedThenLowered("ScoreAmount", "40", "7"),
       "save: the saved score went down from 40 to 7"},
      {"the saved level count going down",
       {},
       SavedThenLowered("LevelsCompleted", "3", "2"),
       "save: the saved level count went down from 3 to 2"},
      {"the pause screen over the win screen",
       {},
       At(1.0,
          [](Game& game) {
            app::FindScreen(game.world, "Win screen")->Open();
            app::FindScreen(game.world, "Pause screen")->Open();
          }),
       "screen: the Pause screen is up together with the Win screen"},
      {"a slowed time scale after a load",
       {},
       At(1.0,
          [](Game& game) {
            // Whatever a load itself restores, something slows the game as it loads.
            game.Container().Resolve<engine::di::SignalBus>().Subscribe<LevelLoadedSignal>(
                std::function<void(const LevelLoadedSignal&)>(
                    [&game](const LevelLoadedSignal&) { game.world.time().SetTimeScale(0.5f); }));
            game.Manager().StartRoutine(game.Manager().LoadLevelRoutine(1));
          }),
       "time-scale: after level 1 was loaded the time scale is 0.5, not 1"},
  };
  for (const Case& c : cases) {
    app::MonkeyOptions options;
    options.gameSeconds = 30;
    if (c.limits) c.limits(options);
    const Outcome o = Play(2, options, c.plant);
    EXPECT_EQ(o.failure.rfind(c.expected, 0), 0u) << c.name << ": " << o.failure << "\n" << o.trail;
    EXPECT_NE(o.summary.find(" stalls=1"), std::string::npos) << c.name << ": " << o.summary;
  }
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's own run: its summary line, an exit code that agrees with it, and after a fault
// the seed and the kind of fault on standard error; the same seed twice, the same run.
TEST(MonkeyBot, TheProgramSaysWhatItFoundAndRepeatsASeed) {
  static const std::regex summary(R"((^|\n)MONKEY seed=7 levels=(\d+) won=(\d+) lost=(\d+) stalls=([01])\n)");
  std::string firstErr;
  for (int run = 0; run < 2; ++run) {
    testing_support::TempDir dir("swayshot-monkey");
    const auto out = dir.Path() / "out.txt", err = dir.Path() / "err.txt";
    const int exit = testing_support::RunProgram(
        std::string(SWAYSHOT_BINARY_DIR) + "/swayshot",
        {"--headless", "--bot", "--monkey", "--seed", "7", "--data-dir", dir.Path().string()}, out.string(), err.string());
    const std::string text = Read(out), complaints = Read(err);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, summary)) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
    EXPECT_LE(std::stoi(m[3]) + std::stoi(m[4]), std::stoi(m[2]));
    const bool found = m[5] == "1";
    EXPECT_EQ(exit, found ? 1 : 0);
    const auto said = complaints.find("monkey seed=7 ");
    EXPECT_EQ(said != std::string::npos, found) << complaints;
    if (!found) continue;
    const std::string line = complaints.substr(said, complaints.find('\n', said) - said);
    EXPECT_TRUE(
        std::regex_match(line, std::regex(R"(monkey seed=7 (level-time|stall|screen-stall|screen|time-scale|error-log|save): .+)")))
        << line;
    if (run == 0)
      firstErr = line;
    else
      EXPECT_EQ(line, firstErr);
  }
}

}  // namespace
