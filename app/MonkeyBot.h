#pragma once
// A careless player with no window: it plays the game scene through the same taps and keys a
// person uses, but at random moments chosen from its seed. It taps early, late, several times
// in a row and during slow motion, presses Play, Next and Restart the moment they show, pauses
// and continues, presses Escape on any screen, changes guns, and now and then jumps levels or
// wins with the testers' tools. Meanwhile it watches for what no player should meet: a level
// that never ends, a runner standing still outside a duel, a screen left up that should have
// closed, a wrong time scale after a load, an error in the log, saved progress going down.
// The first such fault ends the run. Fixed steps, no sleeping: a seed plays the same way every
// time.

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/di/SignalBus.h"

namespace engine {
class PreferenceStore;
class World;
namespace di {
class Container;
}
}  // namespace engine
namespace Tavrin::UI {
class CanvasScreen;
}
class LevelManager;
class ShootingZone;

namespace app {

struct RunOptions;

struct MonkeyOptions {
  std::uint64_t seed = 0;
  double gameSeconds = 420;        // unscaled game seconds one run plays before it stops
  double levelLimitSeconds = 180;  // from a level's load to its win or lost screen
  double stillLimitSeconds = 20;   // the runner standing still in play, outside a duel
  double screenLimitSeconds = 20;  // from a win, a loss or the menu to the next level's load
};

class MonkeyBot {
 public:
  MonkeyBot(engine::World& world, engine::di::Container& container, MonkeyOptions options);
  ~MonkeyBot();
  MonkeyBot(const MonkeyBot&) = delete;
  MonkeyBot& operator=(const MonkeyBot&) = delete;

  // One frame: looks, acts, steps the world, watches. False once the run is over: its game
  // time is played or it saw a fault.
  bool Frame();
  // Frames until the run is over; prints the "MONKEY ..." summary to `out` and, after a fault,
  // what it saw and its last moves to `err`. Returns 0, or 1 after a fault.
  int Run(std::ostream& out, std::ostream& err);

  // Empty while nothing is wrong; otherwise "<kind>: <what it saw>".
  const std::string& Failure() const { return _failure; }
  std::string Summary() const;
  // Its last moves, oldest first, one a line.
  std::string Trail() const;
  int Levels() const { return _levels; }
  int Won() const { return _won; }
  int Lost() const { return _lost; }
  double SimSeconds() const { return _sim; }

 private:
  enum class Move : std::uint8_t {
    TapMiddle,
    TapAt,
    Key,
    Press,          // a button of a screen
    PressTool,      // a button of the testers' panel
    PressLevel,     // a cell of the testers' level grid
    PressGun,       // a cell of the inventory
    ShowPanel,      // the testers' panel, by its key, when hidden
    HidePanel,      // likewise, when shown
    EscapeConsole,  // Escape, while the debug console is up
  };
  struct Planned {
    double at = 0;  // game seconds
    Move move = Move::TapMiddle;
    std::string screen, button;
    engine::Key key = engine::Key::Escape;
    glm::vec2 point{0};
    std::string why;
  };
  enum class DuelStyle : std::uint8_t { Aimed, Early, Late, Burst, TesterWin };
  struct Screens {
    bool consent = false, inventory = false, win = false, lost = false, pause = false, menu = false, settings = false,
         console = false;
  };

  Screens Look();
  void Watch(const Screens& s);
  void Act(const Screens& s);
  void ActInPlay();
  void ActInDuel(ShootingZone& zone);
  void ChooseDuelStyle(const std::string& what);
  void PlanDebugJump(double at);
  void PlanConsole(double at);
  void Plan(Planned p);
  void Do(const Planned& p);
  void Tap(glm::vec2 at, const std::string& why);
  void Key(engine::Key key, const std::string& why);
  void Note(const std::string& what);
  void Fail(const std::string& kind, const std::string& what);
  void CheckSaves();
  bool InLiveDuel(ShootingZone** zone = nullptr) const;
  bool PanelShown() const;
  std::string Describe() const;
  std::int32_t Saved(const char* key) const;
  Tavrin::UI::CanvasScreen* Screen(const std::string& name);
  bool Open(const std::string& name);
  // A number in [0, 1), the same on every machine for a seed.
  double Chance();
  double Between(double a, double b) { return a + (b - a) * Chance(); }
  bool Every(double perSecond);  // true with that rate over game time

  engine::World& _world;
  LevelManager& _manager;
  engine::di::SignalBus& _bus;
  engine::PreferenceStore* _store = nullptr;
  MonkeyOptions _options;
  std::mt19937_64 _random;
  std::map<std::string, engine::Handle<Tavrin::UI::CanvasScreen>> _screens;
  std::vector<std::function<void()>> _unsubscribe;
  engine::SubscriptionId _logSubscription{};

  double _sim = 0;  // unscaled game seconds stepped
  std::string _failure;
  std::deque<Planned> _plan;
  std::deque<std::string> _trail;

  // What the signals said during the last step.
  bool _loaded = false;
  std::int32_t _loadedIndex = -1;
  bool _menuAsked = false;

  // The run of levels.
  int _levels = 0, _won = 0, _lost = 0;
  bool _playing = false;   // Play was pressed and the level has not ended
  bool _levelUp = false;   // a level is loaded and has not ended
  double _levelClock = 0;  // since the level in the scene was loaded or restarted
  double _waitClock = 0;   // since the last end or the way to the menu, while no level is up
  double _stillClock = 0;  // the runner standing still in play outside a duel
  glm::vec3 _lastPosition{0};
  std::int32_t _savedLevels = 0, _savedScore = 0;
  double _nextSaveCheck = 0;
  double _consoleEscapedAt = -1;

  // The duel in progress.
  engine::Handle<ShootingZone> _duelZone;
  DuelStyle _style = DuelStyle::Aimed;
  double _duelSince = 0, _swingSince = -1, _styleWait = 0, _tappedAt = 0, _retryAfter = 0;
  bool _duelDone = false;
};

// `swayshot --headless --bot --monkey --seed S`: the monkey over the game scene started in
// `world`, printing to standard output and its complaints to standard error.
int RunMonkey(engine::World& world, const RunOptions& options);

}  // namespace app
