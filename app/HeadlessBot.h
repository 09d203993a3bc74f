#pragma once
// A player with no window: plays the game scene from wherever the saved progress stands, level
// after level, through the same taps a person makes. It agrees to the terms, presses Play in
// the inventory, and in every duel taps when the laser crosses the enemy (the head when the
// sway brings it there, the body once a whole sway has passed without, or when a headshot would
// kill a boss that still has duels waiting in a level its death does not win). With `missFirst` it
// taps while the laser is off the enemy in the first duel of each level, loses, and plays the
// level again from the lost screen's Restart. It steps the world in fixed steps, never sleeps.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "engine/core/Object.h"

namespace engine {
class World;
}
namespace Tavrin::UI {
class CanvasScreen;
}
class LevelManager;
class Score;
class ShootingZone;

namespace app {

struct BotOptions {
  std::int32_t levels = -1;  // wins before it stops; -1: as many as the level list holds
  bool missFirst = false;
  double playLimitSeconds = 180;   // game seconds a level may take before the bot gives up
  double screenLimitSeconds = 20;  // seconds of frames between levels before it gives up
};

struct BotPlay {
  std::int32_t index = 0;  // in the level list
  bool won = false;
  std::int32_t score = 0;  // points this play added
  double simSeconds = 0;   // unscaled game seconds from Play to the win or lost screen
  double wallMs = 0;
};

class HeadlessBot {
 public:
  using Clock = std::chrono::steady_clock;

  HeadlessBot(engine::World& world, LevelManager& manager, BotOptions options);

  // Plays until the wins are in, printing a "LEVEL ..." line to `out` as each play ends and the
  // "BOT ..." summary at the end. Returns 0, or 1 after saying on `err` what it waited for when
  // a level or a screen took too long.
  int Run(std::ostream& out, std::ostream& err);
  // Run in pieces, for a frame loop that is not the bot's own (the page's): Begin, then Frame
  // until it returns false (each acts on what is shown and steps the world once), then Finish,
  // which prints the summary and gives the exit code.
  bool Begin(std::ostream& err);
  bool Frame(std::ostream& out);
  int Finish(std::ostream& out, std::ostream& err);

  const std::vector<BotPlay>& Plays() const { return _plays; }
  std::int32_t LevelsPlayed() const { return static_cast<std::int32_t>(_levelsEntered.size()); }
  double SimSeconds() const { return _sim; }
  double WallSeconds() const { return _wallSeconds; }
  double WorstFrameMs() const { return _worstFrameMs; }

 private:
  void Act(std::ostream& out);
  void Duel();
  void BeginPlay();
  void EndPlay(bool won, std::ostream& out);
  Tavrin::UI::CanvasScreen* Screen(const std::string& name);
  void Press(const std::string& screen, const std::string& button);
  std::int32_t ScoreAmount() const;
  std::string Describe(const char* what) const;

  engine::World& _world;
  LevelManager& _manager;
  BotOptions _options;
  engine::Handle<Score> _score;
  std::map<std::string, engine::Handle<Tavrin::UI::CanvasScreen>> _screens;
  std::int32_t _target = 0;
  std::int32_t _wins = 0;
  bool _done = false;
  std::string _waitingFor;
  double _sim = 0;  // unscaled game seconds stepped
  double _wallSeconds = 0;
  double _worstFrameMs = 0;

  // The play in progress.
  bool _playing = false;
  BotPlay _play;
  std::int32_t _scoreAtStart = 0;
  double _simAtStart = 0;
  Clock::time_point _wallAtStart;
  double _sinceProgress = 0;  // between plays: seconds since the last screen changed
  std::string _lastScreen;
  int _screenFrames = 0;  // frames the screen on top has been shown

  // The duel in progress.
  engine::Handle<ShootingZone> _duelZone;
  std::int32_t _duels = 0;
  bool _shot = false;
  bool _missThisDuel = false;
  double _swingSince = -1;
  float _widestMiss = 0;  // the farthest the laser passed from the enemy in this duel
  int _lossesInARow = 0;  // of the level in play, planned misses left out
  std::string _failure;   // why the bot gives up, once it does
  std::string _gaveUp;    // what Finish reports
  Clock::time_point _start;

  std::set<std::int32_t> _missedIn;       // levels whose first duel was missed already
  std::set<std::int32_t> _levelsEntered;  // indexes played
  std::vector<BotPlay> _plays;
};

// The bot of `options` over the game scene started in `world`; null (said on standard error)
// when the scene has no level manager to play.
std::unique_ptr<HeadlessBot> CreateBot(engine::World& world, const RunOptions& options);
// `swayshot --headless --bot`: the bot over the game scene started in `world`, printing to
// standard output and its complaints to standard error. Returns the exit code.
int RunBot(engine::World& world, const RunOptions& options);

}  // namespace app
