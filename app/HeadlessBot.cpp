#include "app/HeadlessBot.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "app/PlayView.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/di/Context.h"
#include "engine/physics/Collider.h"
#include "framework/saves/PrefsSaveManager.h"
#include "framework/ui/CanvasScreen.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/SwingingConfig.h"

namespace app {

namespace {

constexpr const char* kAgreeButton = "Agree button";
constexpr const char* kPlayButton = "Play button";
constexpr const char* kNextButton = "Next button";
constexpr const char* kRestartButton = "Restart button";

// A deliberate miss waits for the laser's line to pass this far from the enemy's middle, clear
// of its body and of a spread of pellets.
// (The duels stand about 4.4 apart and the sway reaches 30 degrees: about 2.2 off at most.)
constexpr float kMissDistance = 1.6f;
// Nearer than this the laser may still lie on the enemy's arm or the pellets' spread.
constexpr float kLeastMissDistance = 1.0f;
// Plays of one level lost in a row, beyond a planned miss, before the bot gives up on it.
constexpr int kMostLossesInARow = 3;
// Frames a screen is shown before the bot presses on it: a tenth of a second.
constexpr int kFramesBeforePress = 5;
// Frames stepped after the last win, so that the saves it started are written.
constexpr int kFramesAfterLastWin = 5;

using Clock = HeadlessBot::Clock;

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Score* FindScore(const engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (Score* s = root->GetComponentInChildren<Score>()) return s;
  return nullptr;
}

// One whole sway, there and back, from the swinger's settings.
double SwayPeriod(const GunSwinger* swinger) {
  const SwingingConfig* c = swinger ? swinger->Config().get() : nullptr;
  if (!c || c->SwingSpeed <= 0) return 2.0;
  return 4.0 * static_cast<double>(c->SwingAngleAmplitude) / static_cast<double>(c->SwingSpeed);
}

// Duels against the boss still armed in its level, beside the one being fought.
int DuelsLeftAgainst(const Level& level, const Enemy& boss, const ShootingZone& current) {
  int left = 0;
  for (const ShootingZone* z : level.gameObject().GetComponentsInChildren<ShootingZone>()) {
    if (z == &current || z->TargetEnemy() != &boss) continue;
    const auto* trigger = z->GetComponent<engine::Collider>();
    left += trigger && trigger->Enabled();
  }
  return left;
}

// The boss's death wins the level: it is won by defeating all enemies and the boss is the last.
bool DeathWins(const Level& level, const Enemy& boss) {
  if (level.GetWinCon() != Level::WinCon::DefeatAllEnemies) return false;
  for (const Enemy* e : level.gameObject().GetComponentsInChildren<Enemy>(true))
    if (e != &boss && !e->Dead()) return false;
  return true;
}

// A headshot, unless it would kill a boss early: with duels still waiting for it and a level
// that its death does not win, the runner would meet those duels against a dead boss.
bool HeadWanted(const ShootingZone& zone, const Enemy& enemy, const Player& runner) {
  const auto* boss = dynamic_cast<const Boss*>(&enemy);
  const Level* level = enemy.gameObject().GetComponentInParent<Level>();
  if (!boss || !level) return true;
  const Gun* gun = runner.Gun();
  const std::int32_t damage = gun && gun->Config() ? std::max(1, gun->Config()->damagePerBullet) : 1;
  return boss->CurrentHP() - 2 * damage > 0 || DeathWins(*level, enemy) || DuelsLeftAgainst(*level, enemy, zone) == 0;
}

}  // namespace

HeadlessBot::HeadlessBot(engine::World& world, LevelManager& manager, BotOptions options)
    : _world(world), _manager(manager), _options(options), _score(FindScore(world)) {}

int HeadlessBot::Run(std::ostream& out, std::ostream& err) {
  if (!Begin(err)) return 1;
  while (Frame(out)) {
  }
  return Finish(out, err);
}

bool HeadlessBot::Begin(std::ostream& err) {
  _target = _options.levels > 0 ? _options.levels : _manager.LevelCount();
  if (_target <= 0) {
    err << "bot: the level list is empty: there is nothing to play\n";
    return false;
  }
  _start = Clock::now();
  return true;
}

bool HeadlessBot::Frame(std::ostream& out) {
  Act(out);
  if (_done) return false;
  const double step = _world.time().FixedDeltaTime();
  const auto frameStart = Clock::now();
  _world.Step(step);
  _worstFrameMs = std::max(_worstFrameMs, SecondsSince(frameStart) * 1000.0);
  _sim += step;
  if (_playing && _sim - _simAtStart > _options.playLimitSeconds) {
    _gaveUp = fmt::format("level {} was not finished within {:g} s of play: waiting for {}", _play.index, _options.playLimitSeconds,
                          _waitingFor);
    return false;
  }
  if (!_failure.empty()) {
    _gaveUp = _failure;
    return false;
  }
  if (!_playing && (_sinceProgress += step) > _options.screenLimitSeconds) {
    _gaveUp = fmt::format("no level came into play within {:g} s: waiting for {}", _options.screenLimitSeconds, _waitingFor);
    return false;
  }
  return true;
}

int HeadlessBot::Finish(std::ostream& out, std::ostream& err) {
  const double step = _world.time().FixedDeltaTime();
  if (_done)
    for (int i = 0; i < kFramesAfterLastWin; ++i) _world.Step(step);
  _wallSeconds = SecondsSince(_start);
  const auto lost = std::count_if(_plays.begin(), _plays.end(), [](const BotPlay& p) { return !p.won; });
  out << "BOT levels=" << LevelsPlayed() << " won=" << _wins << " lost=" << lost << std::endl;
  if (_gaveUp.empty()) return 0;
  err << "bot: " << _gaveUp << "\n";
  return 1;
}

void HeadlessBot::Act(std::ostream& out) {
  // What is open decides, as for a person: the consent lies over everything else.
  const char* screen = "";
  for (const char* name : {kConsentScreen, kWinScreen, kLostScreen, kInventoryScreen})
    if (const Tavrin::UI::CanvasScreen* s = Screen(name); s && s->IsOpened()) {
      screen = name;
      break;
    }
  if (screen != _lastScreen) {
    _lastScreen = screen;
    _sinceProgress = 0;
    _screenFrames = 0;
  }
  // A play ends as its screen shows; the last win ends the run.
  if (screen == kWinScreen || screen == kLostScreen) {
    if (_playing) EndPlay(screen == kWinScreen, out);
    if (screen == kWinScreen && _wins >= _target) {
      _done = true;
      return;
    }
  }
  // A person sees a screen a moment before pressing on it; a press in the very next frame would
  // even come before the new level's first frame.
  if (*screen && _screenFrames++ < kFramesBeforePress) {
    _waitingFor = std::string("the ") + screen + " to settle";
    return;
  }
  if (screen == kConsentScreen) {
    Press(kConsentScreen, kAgreeButton);
  } else if (screen == kWinScreen) {
    Press(kWinScreen, kNextButton);
  } else if (screen == kLostScreen) {
    Press(kLostScreen, kRestartButton);
  } else if (screen == kInventoryScreen) {
    Press(kInventoryScreen, kPlayButton);
    if (!_playing) BeginPlay();
  } else if (_playing) {
    Duel();
  } else {
    _waitingFor = "the inventory screen to open for the next level";
  }
}

Tavrin::UI::CanvasScreen* HeadlessBot::Screen(const std::string& name) {
  // Looked up by name once: a search of the whole world every frame would cost more than the frame.
  engine::Handle<Tavrin::UI::CanvasScreen>& cached = _screens[name];
  if (!cached.Get()) cached = FindScreen(_world, name);
  return cached.Get();
}

void HeadlessBot::Press(const std::string& screen, const std::string& button) {
  const Tavrin::UI::CanvasScreen* s = Screen(screen);
  if (const auto at = s ? ButtonOn(*s, button) : std::nullopt) {
    QueueTap(_world, *at);
    _waitingFor = "the " + screen + " to close after a press on its " + button;
  } else {
    _waitingFor = "the " + screen + "'s " + button + " to show";
  }
}

void HeadlessBot::BeginPlay() {
  _playing = true;
  _play = BotPlay{};
  _play.index = _manager.CurrentLevelIndex();
  _levelsEntered.insert(_play.index);
  _scoreAtStart = ScoreAmount();
  _simAtStart = _sim;
  _wallAtStart = Clock::now();
  _duelZone = nullptr;
  _duels = 0;
  _shot = false;
}

void HeadlessBot::EndPlay(bool won, std::ostream& out) {
  _playing = false;
  _play.won = won;
  _play.score = ScoreAmount() - _scoreAtStart;
  _play.simSeconds = _sim - _simAtStart;
  _play.wallMs = SecondsSince(_wallAtStart) * 1000.0;
  if (won) ++_wins;
  const bool planned = !won && _missThisDuel && _duels == 1;
  _lossesInARow = won ? 0 : _lossesInARow + (planned ? 0 : 1);
  if (_lossesInARow >= kMostLossesInARow)
    _failure = fmt::format("level {} was lost {} times in a row; the last time the bot was waiting for {}", _play.index,
                           _lossesInARow, _waitingFor);
  _plays.push_back(_play);
  out << fmt::format("LEVEL {} {} score={} sim_s={:.2f} wall_ms={:.1f}", _play.index, won ? "won" : "lost", _play.score,
                     _play.simSeconds, _play.wallMs)
      << std::endl;
}

void HeadlessBot::Duel() {
  Player* runner = _manager.Player();
  // The gun is given its target as a duel starts and loses it at the shot: no zone to look for
  // in between, which is most of the frames.
  const GunSwinger* swinger = runner ? runner->GunSwinger() : nullptr;
  if (!swinger || !swinger->Target()) {
    if (!_shot) _waitingFor = Describe("a duel or the end of the level");
    return;
  }
  ShootingZone* zone = DuelZone(_manager);
  Enemy* enemy = zone ? zone->TargetEnemy() : nullptr;
  if (!zone || !enemy) {
    _waitingFor = Describe("a duel or the end of the level");
    return;
  }
  if (zone != _duelZone.Get()) {
    _duelZone = zone;
    ++_duels;
    _shot = false;
    _swingSince = -1;
    _widestMiss = 0;
    _missThisDuel = _options.missFirst && _duels == 1 && !_missedIn.count(_play.index);
  }
  const std::string name = enemy->gameObject().Name();
  if (_shot) {
    _waitingFor = _missThisDuel ? name + " to fire back after the miss" : "the duel against " + name + " to end after the shot";
    return;
  }
  if (!DuelSwinging(_manager)) {
    _waitingFor = "the gun to sway at " + name;
    return;
  }
  if (_swingSince < 0) _swingSince = _sim;
  const double swinging = _sim - _swingSince;
  const double period = SwayPeriod(runner->GunSwinger());
  bool head = false;
  Enemy* seen = LaserEnemy(_world, *runner, &head);
  bool fire = false;
  if (_missThisDuel) {
    // Well off the enemy; a tutorial sway starts at its widest and then locks on the enemy, so
    // its first moment is the one; a near enemy's sway may never reach the full distance, so
    // after a whole sway the widest moment seen will do.
    const float off = seen == enemy ? 0.0f : LaserMissDistance(*runner, *enemy);
    const bool widest = swinging > period && off > kLeastMissDistance && off >= _widestMiss * 0.95f;
    _widestMiss = std::max(_widestMiss, off);
    fire = seen != enemy && (off > kMissDistance || zone->Rigged || widest);
    _waitingFor = "the laser to swing off " + name + " for the deliberate miss";
  } else {
    // The head when the sway brings the laser there, the body once a whole sway went by without
    // (or at once when a headshot would end a boss fight with its duels still to come).
    const bool wantHead = HeadWanted(*zone, *enemy, *runner);
    const bool choosy = swinging < (wantHead ? period : 2 * period);
    fire = seen == enemy && (head == wantHead || !choosy);
    _waitingFor = "the laser to cross " + name;
  }
  if (!fire) return;
  QueueTap(_world, ScreenMiddle(_world));
  _shot = true;
  if (_missThisDuel) _missedIn.insert(_play.index);
}

std::int32_t HeadlessBot::ScoreAmount() const {
  const Score* s = _score.Get();
  return s ? s->Amount() : 0;
}

std::string HeadlessBot::Describe(const char* what) const {
  const Player* runner = _manager.Player();
  if (!runner) return std::string(what) + " (there is no runner)";
  const glm::vec3 p = runner->transform().Position();
  return fmt::format("{} (the runner at {:.1f}, {:.1f}, {:.1f}, running at {:.2f})", what, p.x, p.y, p.z, runner->CurrentSpeed());
}

std::unique_ptr<HeadlessBot> CreateBot(engine::World& world, const RunOptions& options) {
  auto* context = world.GetSystem<engine::di::Context>();
  if (!context) {
    std::cerr << "bot: the game has no injection context to find its level manager in\n";
    return nullptr;
  }
  BotOptions bot;
  bot.levels = options.botLevels;
  bot.missFirst = options.botMissFirst;
  return std::make_unique<HeadlessBot>(world, context->container().Resolve<LevelManager>(), bot);
}

int RunBot(engine::World& world, const RunOptions& options) {
  const auto bot = CreateBot(world, options);
  if (!bot) return 1;
  const int code = bot->Run(std::cout, std::cerr);
  // Wins whose progress never reached the disk are no wins to report as a success.
  auto* context = world.GetSystem<engine::di::Context>();
  const auto* saves = dynamic_cast<const Tavrin::Services::Saves::PrefsSaveManager*>(
      &context->container().Resolve<Tavrin::Services::Saves::ISaveManager>());
  if (saves && saves->FailedWrites() > 0) {
    std::cerr << "bot: the progress it reports was not saved: " << saves->FailedWrites()
              << " save(s) failed, the last with: " << saves->LastWriteError() << "\n";
    return code ? code : 3;
  }
  return code;
}

}  // namespace app
