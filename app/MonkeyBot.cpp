/*
 * Plays the game scene frame by frame from seeded random numbers and stops at the first thing that
 * looks wrong. Each frame reads which screens are up, makes or plans a move, steps the world by
 * one fixed step, then reads the screens again and judges them. Signal handlers and the log
 * listener run in between and leave only flags, counts or a fault for that judging to pick up.
 * Moves that need several presses go through a queue of timed entries, and while it holds anything
 * no new choice is made. Every random draw comes from one generator, so adding or reordering a
 * draw changes what a given seed plays.
 */
#include "app/MonkeyBot.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <glm/glm.hpp>

#include "app/PlayView.h"
#include "app/RunOptions.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"
#include "game/debug/LevelDebugCell.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Enemy.h"
#include "game/inventory/InventoryItemCell.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/movement/Player.h"
#include "game/weapons/GunSwinger.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace app {

using namespace TavrinDemo::Signals::Common;

namespace {

// These names must match the objects in the scene. A screen that is not found reads as closed, so
// after a rename its moves and checks simply no longer take place.
constexpr const char* kPause = "Pause screen";
constexpr const char* kMenu = "Main menu screen";
constexpr const char* kSettings = "Settings screen";
constexpr const char* kConsole = "Debug screen";
constexpr const char* kGame = "Game screen";
constexpr const char* kTools = "Level debug tools";

// The runner moving less than this in a frame stands still.
constexpr float kStillDistance = 0.005f;
// Moves kept to say what led to a fault.
constexpr std::size_t kTrailLength = 16;
// Saved progress is read this often (game seconds), and after every load and end.
constexpr double kSaveCheckPeriod = 0.5;
// Escape given to the debug console: it must be closed this many game seconds later.
constexpr double kConsoleCloseSeconds = 0.1;

// from_chars leaves v alone when there is no number at the start or it does not fit, so empty text
// and "abc" both give 0, while "12ab" gives 12.
std::int32_t ParseInt(const std::string& text) {
  std::int32_t v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

using UpScreens = std::initializer_list<std::pair<bool, const char*>>;

// The names stand in the order of DuelStyle's values and the index is not checked, so a new style
// needs its name added here at the same place.
const char* StyleName(int style) {
  static const char* const names[] = {"aimed", "early", "late", "burst", "tester win"};
  return names[style];
}

}  // namespace

MonkeyBot::MonkeyBot(engine::World& world, engine::di::Container& container, MonkeyOptions options)
    : _world(world),
      _manager(container.Resolve<LevelManager>()),
      _bus(container.Resolve<engine::di::SignalBus>()),
      _store(container.TryResolve<engine::PreferenceStore>()),
      _options(options),
      _random(options.seed) {
  // Subscribes to one signal and stores the matching undo, which the destructor runs. The tag
  // carries the signal's type, since a lambda's argument alone would not tell it.
  const auto on = [this](auto tag, auto fn) {
    using T = typename decltype(tag)::type;
    const auto id = _bus.Subscribe<T>(std::function<void(const T&)>(fn));
    _unsubscribe.push_back([this, id] { _bus.Unsubscribe<T>(id); });
  };
  // Notes the load and no more: Watch does the resets and checks after the step, when the whole
  // frame has settled.
  on(std::type_identity<LevelLoadedSignal>{}, [this](const LevelLoadedSignal& s) {
    _loaded = true;
    _loadedIndex = s.Index();
  });
  // A repeated start within one level is ignored, so a level counts once. The runner's place is
  // taken here so that the first stillness check measures from where he starts.
  on(std::type_identity<LevelStartSignal>{}, [this](const LevelStartSignal&) {
    if (_playing) return;
    _playing = true;
    ++_levels;
    _stillClock = 0;
    if (const Player* runner = _manager.Player()) _lastPosition = runner->transform().Position();
  });
  // The guard counts an end only while a level is up: a second win signal, or a win following a
  // loss, adds nothing.
  on(std::type_identity<WinSignal>{}, [this](const WinSignal&) {
    if (_levelUp) ++_won;
    _playing = _levelUp = false;
  });
  on(std::type_identity<LostSignal>{}, [this](const LostSignal&) {
    if (_levelUp) ++_lost;
    _playing = _levelUp = false;
  });
  // Leaving for the menu ends the level as neither won nor lost. With no level up, the wait for
  // the next load starts running.
  on(std::type_identity<ToMainMenuSignal>{}, [this](const ToMainMenuSignal&) {
    _menuAsked = true;
    _playing = _levelUp = false;
  });
  // Erasing progress is a tester's choice: what is saved may start again from nothing.
  on(std::type_identity<ResetDataSignal>{}, [this](const ResetDataSignal&) { _savedLevels = _savedScore = 0; });
  // This may run in the middle of a step. It only records the fault, and Frame ends the run once
  // it gets control back. Warnings and plain messages pass.
  _logSubscription = engine::Log::MessageReceived().Subscribe(
      std::function<void(const std::string&, const std::string&, engine::LogType)>(
          [this](const std::string& text, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception)
              Fail("error-log", fmt::format("an {} line was logged: \"{}\"", engine::LogTypeName(type), text));
          }));
  // A level may be in the scene already; one that has ended waits for the next press.
  _levelUp = _manager.CurrentLevel() && _manager.State() != LevelManager::LevelState::Won &&
             _manager.State() != LevelManager::LevelState::Lost;
  // Progress saved before the run is the starting mark, so that only a drop during this run is a
  // fault.
  _savedLevels = Saved(LevelManager::LevelsCompletedKey);
  _savedScore = Saved(Score::ScoreAmountKey);
}

// The handlers hold a pointer to this bot, so they must be gone before it is.
MonkeyBot::~MonkeyBot() {
  engine::Log::MessageReceived().Unsubscribe(_logSubscription);
  for (auto& undo : _unsubscribe) undo();
}

// The top 53 bits of the draw are scaled by 2^-53. A double holds 53 bits exactly, so the largest
// result is 1 - 2^-53 and never rounds up to 1. The standard distributions are avoided because
// their results may differ between libraries, while the generator's own sequence is fixed.
double MonkeyBot::Chance() { return static_cast<double>(_random() >> 11) * 0x1.0p-53; }

// Turns a rate into a chance for one frame. With a step of 0.02 s, Every(0.5) is true in 1 frame
// of 100, or about once in two seconds.
bool MonkeyBot::Every(double perSecond) { return Chance() < perSecond * _world.time().FixedDeltaTime(); }

int MonkeyBot::Run(std::ostream& out, std::ostream& err) {
  while (Frame()) {
  }
  out << Summary() << std::endl;
  if (_failure.empty()) return 0;
  err << "monkey seed=" << _options.seed << " " << _failure << "\n"
      << "monkey seed=" << _options.seed << " at " << fmt::format("{:.2f}", _sim) << " s of game time; its last moves:\n"
      << Trail();
  return 1;
}

// The stalls figure is 1 after a fault of any kind, not just a stall, as the run ends at the
// first.
std::string MonkeyBot::Summary() const {
  return fmt::format("MONKEY seed={} levels={} won={} lost={} stalls={}", _options.seed, _levels, _won, _lost,
                     _failure.empty() ? 0 : 1);
}

std::string MonkeyBot::Trail() const {
  std::string text;
  for (const std::string& t : _trail) text += "  " + t + "\n";
  return text;
}

bool MonkeyBot::Frame() {
  if (!_failure.empty() || _sim >= _options.gameSeconds) return false;
  const Screens before = Look();
  Act(before);
  // An error logged while acting ends the run before the world moves on.
  if (!_failure.empty()) return false;
  // Cleared right before the step, so that Watch sees just the loads and menu calls this step
  // brought.
  _loaded = _menuAsked = false;
  const double step = _world.time().FixedDeltaTime();
  _world.Step(step);
  // Adds the whole step whatever the time scale, so the clock and the limits built on it go on
  // while the game is paused.
  _sim += step;
  Watch(Look());
  return _failure.empty() && _sim < _options.gameSeconds;
}

Tavrin::UI::CanvasScreen* MonkeyBot::Screen(const std::string& name) {
  engine::Handle<Tavrin::UI::CanvasScreen>& cached = _screens[name];
  // A handle that yields nothing is looked up again each time, so a screen that is absent now is
  // found once it exists.
  if (!cached.Get()) cached = FindScreen(_world, name);
  return cached.Get();
}

bool MonkeyBot::Open(const std::string& name) {
  const Tavrin::UI::CanvasScreen* s = Screen(name);
  return s && s->IsOpened();
}

MonkeyBot::Screens MonkeyBot::Look() {
  Screens s;
  s.consent = Open(kConsentScreen);
  s.inventory = Open(kInventoryScreen);
  s.win = Open(kWinScreen);
  s.lost = Open(kLostScreen);
  s.pause = Open(kPause);
  s.menu = Open(kMenu);
  s.settings = Open(kSettings);
  s.console = Open(kConsole);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Watching

void MonkeyBot::Watch(const Screens& s) {
  const double step = _world.time().FixedDeltaTime();
  const float scale = _world.time().TimeScale();
  // The resets come before the clocks further down, so the new level is not charged with time from
  // the one before.
  if (_loaded) {
    _levelUp = true;
    _playing = false;
    _levelClock = 0;
    _waitClock = 0;
    _duelZone = nullptr;
    CheckSaves();
    // A load starts the level afresh: nothing of the play before may stay up, and the game
    // runs at its own pace (the consent stops time on purpose).
    for (const auto& [up, name] : UpScreens{{s.win, kWinScreen}, {s.lost, kLostScreen}, {s.pause, kPause}})
      if (up) Fail("screen", fmt::format("after level {} was loaded the {} is still up", _loadedIndex, name));
    if (!s.consent && scale != 1.0f)
      Fail("time-scale", fmt::format("after level {} was loaded the time scale is {:g}, not 1", _loadedIndex, scale));
  }
  if (_menuAsked && scale != 1.0f && !s.consent)
    return Fail("time-scale", fmt::format("on the way to the menu the time scale is {:g}, not 1", scale));
  if (s.pause)
    for (const auto& [up, name] : UpScreens{{s.win, kWinScreen}, {s.lost, kLostScreen}, {s.menu, kMenu}})
      if (up) return Fail("screen", fmt::format("the {} is up together with the {}", kPause, name));
  if (s.win && s.lost) return Fail("screen", fmt::format("the {} and the {} are up at once", kWinScreen, kLostScreen));
  // The mark is cleared before the console is checked, so each Escape is judged once. Pressed at
  // 12.00 s, it is judged in the first frame at or after 12.10 s; -1 means none is waiting.
  if (_consoleEscapedAt >= 0 && _sim - _consoleEscapedAt >= kConsoleCloseSeconds) {
    _consoleEscapedAt = -1;
    if (s.console) return Fail("screen", "the debug console is still up after Escape was pressed on it");
  }
  if (_sim >= _nextSaveCheck) CheckSaves();
  // The load and save checks above record a fault without leaving, so the method stops here for
  // them.
  if (!_failure.empty()) return;

  // One of two clocks runs each frame. The level clock covers everything from load to end, with
  // pauses and the time before Play included.
  if (_levelUp) {
    _levelClock += step;
    if (_levelClock > _options.levelLimitSeconds)
      return Fail("level-time",
                  fmt::format("level {} ran past {:g} s of game time with no win or loss{}: {}", _manager.CurrentLevelIndex(),
                              _options.levelLimitSeconds, _playing ? "" : " (Play was never taken)", Describe()));
  } else {
    // Only a load sets this clock back to 0, which is enough, as it runs only while no level is
    // up.
    _waitClock += step;
    if (_waitClock > _options.screenLimitSeconds)
      return Fail("screen-stall", fmt::format("no level was loaded within {:g} s of the last level's end or the menu",
                                              _options.screenLimitSeconds));
  }

  // Standing still in play, outside a duel: time stopped on purpose does not count.
  const Player* runner = _manager.Player();
  // Leaves the still clock as it is rather than clearing it: 15 s of standing, a pause, and a
  // little over 5 s more make a stall under a limit of 20.
  if (!_playing || !runner || s.pause || s.consent || scale == 0) return;
  const glm::vec3 at = runner->transform().Position();
  const bool moved = glm::length(at - _lastPosition) > kStillDistance;
  // Updated even when the move was too small, so the distance is always that of one frame. A slow
  // creep under the threshold counts as standing still, however far it adds up.
  _lastPosition = at;
  if (moved || InLiveDuel()) {
    _stillClock = 0;
    return;
  }
  _stillClock += step;
  if (_stillClock > _options.stillLimitSeconds)
    Fail("stall", fmt::format("in level {} the runner has stood still for {:g} s outside a duel: {}", _manager.CurrentLevelIndex(),
                              _options.stillLimitSeconds, Describe()));
}

// Equal values pass, and the marks move up only after both checks do. Each call also puts the next
// timed one off, so a load restarts the half second.
void MonkeyBot::CheckSaves() {
  _nextSaveCheck = _sim + kSaveCheckPeriod;
  const std::int32_t levels = Saved(LevelManager::LevelsCompletedKey);
  const std::int32_t score = Saved(Score::ScoreAmountKey);
  if (levels < _savedLevels)
    return Fail("save", fmt::format("the saved level count went down from {} to {}", _savedLevels, levels));
  if (score < _savedScore) return Fail("save", fmt::format("the saved score went down from {} to {}", _savedScore, score));
  _savedLevels = levels;
  _savedScore = score;
}

// With no store both values read 0, so the save checks never fail.
std::int32_t MonkeyBot::Saved(const char* key) const { return _store ? ParseInt(_store->GetString(key)) : 0; }

// A duel holds the runner while its enemy can still be fought: one against a hidden or a dead
// enemy holds him for nothing.
bool MonkeyBot::InLiveDuel(ShootingZone** zoneOut) const {
  ShootingZone* zone = DuelZone(_manager);
  const Enemy* enemy = zone ? zone->TargetEnemy() : nullptr;
  const bool live = enemy && !enemy->Dead() && enemy->gameObject().ActiveInHierarchy();
  // Cleared when the duel is not live, so a caller never keeps a zone whose enemy cannot be
  // fought.
  if (zoneOut) *zoneOut = live ? zone : nullptr;
  return live;
}

std::string MonkeyBot::Describe() const {
  const Player* runner = _manager.Player();
  if (!runner) return "there is no runner";
  const glm::vec3 p = runner->transform().Position();
  std::string text = fmt::format("the runner at {:.1f}, {:.1f}, {:.1f}, running at {:.2f}", p.x, p.y, p.z, runner->CurrentSpeed());
  if (const ShootingZone* zone = DuelZone(_manager)) {
    const Enemy* enemy = zone->TargetEnemy();
    text += fmt::format(", held by the zone '{}' against {}", zone->gameObject().Name(),
                        !enemy                                     ? "nobody"
                        : enemy->Dead()                            ? "the dead " + enemy->gameObject().Name()
                        : !enemy->gameObject().ActiveInHierarchy() ? "the hidden " + enemy->gameObject().Name()
                                                                   : enemy->gameObject().Name());
  }
  return text;
}

// Keeps the first fault, since later ones may just follow from it. It does not stop anything
// itself: the caller has to return.
void MonkeyBot::Fail(const std::string& kind, const std::string& what) {
  if (_failure.empty()) _failure = kind + ": " + what;
}

void MonkeyBot::Note(const std::string& what) {
  _trail.push_back(fmt::format("{:8.2f} s  {}", _sim, what));
  if (_trail.size() > kTrailLength) _trail.pop_front();
}

// ---------------------------------------------------------------------------------------------
// Acting

void MonkeyBot::Act(const Screens& s) {
  // What was planned comes first, one move a frame.
  // Before the first frame the screens have not taken their first state (the console shows).
  if (_sim == 0) return;
  // Only the front of the queue is looked at, and it is not sorted. An entry therefore waits for
  // those ahead of it even when its own time has come: Escape due in 0.2 s followed by a button
  // due in 0.1 s gives Escape, then the button a frame later.
  if (!_plan.empty()) {
    if (_plan.front().at <= _sim) {
      // Copied out because pop_front destroys the entry that Do still reads.
      const Planned p = _plan.front();
      _plan.pop_front();
      Do(p);
    }
    return;
  }
  const double now = _sim;
  const auto press = [&](const char* screen, const char* button, double delay, const std::string& why) {
    Plan({now + delay, Move::Press, screen, button, engine::Key::Escape, {}, why});
  };
  const auto key = [&](engine::Key k, double delay, const std::string& why) { Plan({now + delay, Move::Key, "", "", k, {}, why}); };
  const double r = Chance();
  // The first open screen in this chain gets the move, so the order matters when two are up: the
  // settings are closed before the menu under them is answered.
  if (s.consent) {
    if (r < 0.1) key(engine::Key::Escape, Between(0, 0.2), "Escape on the consent");
    press(kConsentScreen, "Agree button", Between(0, 0.3), "agree");
  } else if (s.console) {
    // A move of its own rather than a plain Escape, because it also starts the timer by which
    // Watch expects the console to close.
    if (r < 0.6)
      Plan({now + Between(0, 0.3), Move::EscapeConsole, "", "", engine::Key::Escape, {}, "Escape on the debug console"});
    else
      press(kConsole, "Close button", Between(0, 0.5), "close the debug console");
  } else if (s.settings) {
    press(kSettings, "Close button", Between(0, 0.5), "close the settings");
  } else if (s.pause) {
    // The bounds are cumulative: 80 in 100 continue, 15 press Escape and 5 go to the menu. An r of
    // 0.9 is an Escape.
    if (r < 0.8)
      press(kPause, "Continue button", Between(0.05, 1.5), "continue");
    else if (r < 0.95)
      key(engine::Key::Escape, Between(0.05, 1.0), "Escape on the pause");
    else
      press(kPause, "Menu button", Between(0.05, 0.5), "to the menu from the pause");
  } else if (s.menu) {
    if (r < 0.1) key(engine::Key::Escape, 0, "Escape on the menu");
    press(kMenu, "Play button", Between(0, 0.5), "Play on the menu");
  } else if (s.win || s.lost) {
    const char* screen = s.win ? kWinScreen : kLostScreen;
    const char* button = s.win ? "Next button" : "Restart button";
    // Shares of 65, 15, 10, 5 and 5 in 100. A delay of 0 still means the next frame, since the
    // queue is read before anything is added to it.
    if (r < 0.65) {
      press(screen, button, 0, std::string(button) + " at once");
    } else if (r < 0.8) {
      key(engine::Key::Escape, 0, std::string("Escape on the ") + screen);
      press(screen, button, Between(0.02, 0.3), button);
    } else if (r < 0.9) {
      PlanDebugJump(now);
    } else if (r < 0.95) {
      press(screen, "Menu button", Between(0, 0.3), std::string("to the menu from the ") + screen);
    } else {
      press(screen, button, Between(0.1, 1.5), std::string(button) + " after a while");
    }
  } else if (s.inventory) {
    if (r < 0.5) {
      press(kInventoryScreen, "Play button", 0, "Play at once");
    } else if (r < 0.8) {
      // The time adds up over the presses, so Play comes after the last gun. There are one to
      // three: a draw of 0.7 gives 1 + 2 = 3.
      double at = 0;
      for (int i = 0, n = 1 + static_cast<int>(Chance() * 3); i < n; ++i)
        Plan({now + (at += Between(0.02, 0.3)), Move::PressGun, "", "", engine::Key::Escape, {}, "change guns"});
      press(kInventoryScreen, "Play button", at + Between(0, 0.2), "Play");
    } else if (r < 0.9) {
      key(engine::Key::Escape, 0, "Escape on the inventory");
      press(kInventoryScreen, "Play button", Between(0.02, 0.3), "Play");
    } else if (r < 0.95) {
      PlanDebugJump(now + Between(0, 0.5));
    } else {
      press(kInventoryScreen, "Play button", Between(0.3, 3), "Play after a while");
    }
  } else if (_playing) {
    ActInPlay();
  } else if (Every(0.5)) {
    Tap(ScreenMiddle(_world), "tap between screens");
  }
}

void MonkeyBot::ActInPlay() {
  // A panel left open would take the taps meant for the game.
  if (PanelShown()) {
    Plan({_sim, Move::HidePanel, "", "", engine::Key::F1, {}, "hide the testers' panel"});
    return;
  }
  ShootingZone* zone = nullptr;
  if (InLiveDuel(&zone)) return ActInDuel(*zone);
  // Forgotten between duels, so that the same zone holding the runner again counts as a new duel.
  _duelZone = nullptr;
  const float scale = _world.time().TimeScale();
  // A scale of 0 is not slow motion and falls through to the ordinary moves below.
  if (scale > 0 && scale < 1) {
    if (Every(6)) Tap(ScreenMiddle(_world), fmt::format("tap in slow motion (time scale {:g})", scale));
    return;
  }
  // Each line draws only if those above it said no, so the rarer moves come last and their rates
  // are slightly lower than written.
  if (Every(0.4)) return Tap(ScreenMiddle(_world), "tap while running");
  if (Every(0.04)) return Key(engine::Key::Escape, "Escape in play");
  if (Every(0.04)) {
    if (const auto at = ButtonOn(_world, kGame, "Pause button")) Tap(*at, "the pause button");
    return;
  }
  if (Every(0.02)) return PlanDebugJump(_sim);
  if (Every(0.008)) return PlanConsole(_sim);
  if (Every(0.005)) {
    Plan({_sim, Move::ShowPanel, "", "", engine::Key::F1, {}, "show the testers' panel"});
    Plan({_sim + Between(0.1, 0.3),
          Move::PressTool,
          "",
          Chance() < 0.5 ? "Win button" : "Restart button",
          engine::Key::Escape,
          {},
          "a tester's button"});
    // Later than the longest delay of the button press, 0.3 s, so the panel is still up when the
    // button is wanted.
    Plan({_sim + 0.4, Move::HidePanel, "", "", engine::Key::F1, {}, "hide the testers' panel"});
  }
}

void MonkeyBot::ActInDuel(ShootingZone& zone) {
  const Player* runner = _manager.Player();
  // A zone not seen in the last frame of play starts a new duel and forgets when the old sway
  // began. Another try at the same enemy keeps that time.
  if (&zone != _duelZone.Get()) {
    _duelZone = &zone;
    _swingSince = -1;
    ChooseDuelStyle("a duel against " + zone.TargetEnemy()->gameObject().Name());
  } else if (_duelDone && _sim - _tappedAt > _retryAfter) {
    // The duel goes on after the tap (one before the sway is not a shot): a player taps again.
    ChooseDuelStyle("again against " + zone.TargetEnemy()->gameObject().Name());
  }
  if (_duelDone || !runner) return;
  if (Every(0.05)) return Key(engine::Key::Escape, "Escape in a duel");
  const bool swinging = DuelSwinging(_manager);
  if (swinging && _swingSince < 0) _swingSince = _sim;
  // Counted from the later of the sway's start and this try's start. If the sway began at 10 s and
  // the retry at 14 s, then at 15 s the value is 1, not 5.
  const double swung = _swingSince < 0 ? 0 : _sim - std::max(_swingSince, _duelSince);
  const bool onEnemy = swinging && LaserEnemy(_world, *runner) == zone.TargetEnemy();
  // However the try was meant, a player does not wait for ever.
  const bool longWait = _sim - _duelSince > _styleWait + 6;
  // A return leaves the try open for the next frame; a break goes on to mark it done and set the
  // time of a retry.
  switch (_style) {
    case DuelStyle::Early:
      // Before the sway settles, maybe before it starts.
      if (_sim - _duelSince < _styleWait) return;
      Tap(ScreenMiddle(_world), "an early tap");
      break;
    case DuelStyle::Late:
      if (swung < _styleWait && !longWait) return;
      Tap(ScreenMiddle(_world), "a late tap");
      break;
    case DuelStyle::Aimed:
      // A careful moment; after a long wait without one, any moment.
      if (!longWait && (swung < _styleWait || !onEnemy)) return;
      Tap(ScreenMiddle(_world), onEnemy ? "a tap on the enemy" : "a tap after a long wait");
      break;
    case DuelStyle::Burst: {
      if (!longWait && (swung < _styleWait || !onEnemy)) return;
      // Two to five taps: a draw of 0.5 gives 2 + 2 = 4, one now and three queued a step apart.
      // While those wait in the queue, nothing else is decided.
      const int taps = 2 + static_cast<int>(Chance() * 4);
      Tap(ScreenMiddle(_world), fmt::format("the first of {} taps in a row", taps));
      for (int i = 1; i < taps; ++i)
        Plan({_sim + static_cast<double>(i) * _world.time().FixedDeltaTime(),
              Move::TapMiddle,
              "",
              "",
              engine::Key::Escape,
              {},
              "a tap in a row"});
      break;
    }
    case DuelStyle::TesterWin:
      // Waits for the sway but not for the laser, as this win does not depend on aim.
      if (!swinging && !longWait) return;
      Key(engine::Key::Space, "the tester's duel win (Space)");
      break;
  }
  _duelDone = true;
  _tappedAt = _sim;
  _retryAfter = Between(1, 3);
}

void MonkeyBot::ChooseDuelStyle(const std::string& what) {
  _duelSince = _sim;
  _duelDone = false;
  const double r = Chance();
  // Of 100 tries about 67 are aimed, 12 early, 8 late, 10 bursts and 3 the tester's win.
  _style = r < 0.67   ? DuelStyle::Aimed
           : r < 0.79 ? DuelStyle::Early
           : r < 0.87 ? DuelStyle::Late
           : r < 0.97 ? DuelStyle::Burst
                      : DuelStyle::TesterWin;
  // An early tap counts its wait from the start of the try; late, aimed and burst taps count
  // theirs from the sway. For the tester's win it only sets when the long wait is over.
  _styleWait = _style == DuelStyle::Early ? Between(0, 0.8) : _style == DuelStyle::Late ? Between(1.5, 5) : Between(0, 1.2);
  Note(fmt::format("{} ({})", what, StyleName(static_cast<int>(_style))));
}

// A person sees each thing show before pressing it: a press in the frame it appears would
// land where the layout has not put it yet.
void MonkeyBot::PlanDebugJump(double at) {
  Plan({at, Move::ShowPanel, "", "", engine::Key::F1, {}, "show the testers' panel"});
  // Each entry moves the time on before it is queued, so the steps stay in order: the panel, the
  // grid, the level, and the panel away.
  Plan({at += Between(0.1, 0.3), Move::PressTool, "", "Levels button", engine::Key::Escape, {}, "open the level grid"});
  Plan({at += Between(0.1, 0.4), Move::PressLevel, "", "", engine::Key::Escape, {}, "jump to a level"});
  Plan({at + Between(0.02, 0.3), Move::HidePanel, "", "", engine::Key::F1, {}, "hide the testers' panel"});
}

// The panel is not hidden here. Once the console is closed and play goes on, ActInPlay finds the
// panel still shown and puts it away.
void MonkeyBot::PlanConsole(double at) {
  Plan({at, Move::ShowPanel, "", "", engine::Key::F1, {}, "show the testers' panel"});
  Plan({at + Between(0.1, 0.3), Move::PressTool, "", "Console button", engine::Key::Escape, {}, "open the debug console"});
}

void MonkeyBot::Plan(Planned p) { _plan.push_back(std::move(p)); }

bool MonkeyBot::PanelShown() const {
  engine::GameObject* tools = _world.Find(kTools);
  const engine::GameObject* panel = Descendant(tools, "Debug panel");
  return panel && panel->ActiveInHierarchy();
}

// Looks everything up when the move is due, not when it was planned. A button that cannot be found
// by then is passed over without a note, and a later frame chooses again from what is on screen.
void MonkeyBot::Do(const Planned& p) {
  switch (p.move) {
    case Move::TapMiddle:
      return Tap(ScreenMiddle(_world), p.why);
    case Move::TapAt:
      return Tap(p.point, p.why);
    case Move::Key:
      return Key(p.key, p.why);
    case Move::EscapeConsole:
      _consoleEscapedAt = _sim;
      return Key(engine::Key::Escape, p.why);
    case Move::ShowPanel:
      // The same key shows and hides the panel, so its state is asked first; a press too many
      // would undo the one before.
      if (!PanelShown()) Key(engine::Key::F1, p.why);
      return;
    case Move::HidePanel:
      if (PanelShown()) Key(engine::Key::F1, p.why);
      return;
    case Move::Press:
      if (const auto at = ButtonOn(_world, p.screen, p.button)) Tap(*at, p.why + " (" + p.screen + ")");
      return;
    case Move::PressTool: {
      const engine::GameObject* tool = Descendant(_world.Find(kTools), p.button);
      if (const auto at = tool ? WidgetCentre(*tool) : std::nullopt) Tap(*at, p.why + " (" + p.button + ")");
      return;
    }
    case Move::PressLevel:
    case Move::PressGun:
      break;
  }
  // A cell a finger can reach: shown, and inside the screen.
  const auto* ui = _world.GetSystem<engine::UiSystem>();
  // With no UI system the size is 0 by 0, which rules out any cell whose centre is not exactly at
  // the corner.
  const glm::vec2 size = ui ? ui->ScreenSize() : glm::vec2(0);
  const auto reachable = [&](const engine::GameObject& o) -> std::optional<glm::vec2> {
    const auto at = WidgetCentre(o);
    if (!at || at->x < 0 || at->y < 0 || at->x > size.x || at->y > size.y) return std::nullopt;
    return at;
  };
  std::vector<std::pair<glm::vec2, std::string>> cells;
  if (p.move == Move::PressLevel) {
    if (engine::GameObject* tools = _world.Find(kTools))
      for (const LevelDebugCell* cell : tools->GetComponentsInChildren<LevelDebugCell>())
        if (const auto at = reachable(cell->gameObject())) cells.emplace_back(*at, fmt::format("level {}", cell->LevelNumber()));
  } else if (const Tavrin::UI::CanvasScreen* inventory = Screen(kInventoryScreen); inventory && inventory->IsOpened()) {
    for (const InventoryItemCell* cell : inventory->gameObject().GetComponentsInChildren<InventoryItemCell>())
      if (const auto at = reachable(cell->gameObject()))
        cells.emplace_back(*at, cell->Equipable() ? cell->Equipable()->GetName() : "an empty cell");
  }
  // Leaves before the draw below, which would otherwise index an empty list.
  if (cells.empty()) return Note(p.why + ": nothing to press");
  // Scales the draw to an index: 0.5 over 12 cells gives 6. The min keeps the index inside should
  // the product round up to the count.
  const auto& [at,
               name] = cells[std::min(cells.size() - 1, static_cast<std::size_t>(Chance() * static_cast<double>(cells.size())))];
  Tap(at, p.why + ": " + name);
}

void MonkeyBot::Tap(glm::vec2 at, const std::string& why) {
  QueueTap(_world, at);
  Note(fmt::format("tap at {:.0f}, {:.0f}: {}", at.x, at.y, why));
}

void MonkeyBot::Key(engine::Key key, const std::string& why) {
  _world.input().TapKey(key);
  Note("key: " + why);
}

// A missing context returns 1, the same code as a fault, so a run that could not start does not
// pass for a good one.
int RunMonkey(engine::World& world, const RunOptions& options) {
  auto* context = world.GetSystem<engine::di::Context>();
  if (!context) {
    std::cerr << "monkey: the game has no injection context to find its level manager in\n";
    return 1;
  }
  MonkeyOptions monkey;
  // Only the seed is taken from the run options; the length of the run and its limits keep the
  // defaults of MonkeyOptions.
  monkey.seed = options.seed;
  return MonkeyBot(world, context->container(), monkey).Run(std::cout, std::cerr);
}

}  // namespace app
