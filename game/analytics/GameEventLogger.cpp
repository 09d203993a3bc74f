/*
 * Listens on the signal bus and turns level signals into analytics events, each followed by a log
 * line. A level start stamps the clock and zeroes the kill count, and enemy deaths raise the
 * count. A win or loss reports the time since the stamp, and a loss also derives the killer from
 * the count. The collaborators must be set through Inject or SetCollaborators before OnCreate,
 * which subscribes on the bus at once.
 */
#include "game/analytics/GameEventLogger.h"

#include <cctype>
#include <cfenv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/analytics/IAnalyticsManager.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/WeaponSwitcher.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using Tavrin::Services::Analytics::AnalyticsParameter;
using namespace TavrinDemo::Signals::Common;

void GameEventLogger::Inject(engine::di::Container& c) {
  _bus = &c.Resolve<engine::di::SignalBus>();
  _levelManager = &c.Resolve<LevelManager>();
  _analyticsManager = &c.Resolve<Tavrin::Services::Analytics::IAnalyticsManager>();
}

// Sets the same three pointers as Inject, for callers that have no container.
void GameEventLogger::SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager,
                                       Tavrin::Services::Analytics::IAnalyticsManager* analyticsManager) {
  _bus = bus;
  _levelManager = levelManager;
  _analyticsManager = analyticsManager;
}

void GameEventLogger::OnCreate() {
  // The order matters: the bus calls one signal's handlers in subscription order.
  _bus->Subscribe<LevelStartSignal>(this, &GameEventLogger::StartLevelTimer);
  // Time played is subscribed ahead of the won and lost handlers, so its event goes out before
  // level_won or level_lost.
  _bus->Subscribe<WinSignal>(this, &GameEventLogger::LogTimePlayedOnLevel);
  _bus->Subscribe<LostSignal>(this, &GameEventLogger::LogTimePlayedOnLevel);
  _bus->Subscribe<EnterGameSignal>(this, &GameEventLogger::LogLevelRestarted);
  _bus->Subscribe<WinSignal>(this, &GameEventLogger::LogLevelWon);
  _bus->Subscribe<LostSignal>(this, &GameEventLogger::LogLevelLost);
  _bus->Subscribe<LevelStartSignal>(this, &GameEventLogger::LogLevelStarted);
  _bus->Subscribe<LevelStartSignal>(this, &GameEventLogger::ResetEnemiesKilled);
  // Entering the game clears the count too, so kills from an abandoned attempt do not carry over
  // into the next one.
  _bus->Subscribe<EnterGameSignal>(this, &GameEventLogger::ResetEnemiesKilled);
  _bus->Subscribe<EnemyDiedSignal>(this, &GameEventLogger::AddEnemiesKillCouner);
}

float GameEventLogger::GameClock() const { return static_cast<float>(time().TimeSinceStart()); }

std::string GameEventLogger::CurrentLevelName() const {
  const LevelManager* manager = _levelManager.Get();
  // A missing manager counts as index -1, which stands for the tutorial. Other indices are
  // zero-based, so index 0 gives "level_1".
  const std::int32_t index = manager ? manager->CurrentLevelIndex() : -1;
  if (index == -1) return kTutorialName;
  return fmt::format(fmt::runtime(kLevelNameFormat), index + 1);
}

std::string GameEventLogger::CurrentGunName() const {
  const LevelManager* manager = _levelManager.Get();
  const Player* player = manager ? manager->Player() : nullptr;
  const WeaponSwitcher* switcher = player ? player->WeaponSwitcher() : nullptr;
  const Gun* gun = switcher ? switcher->CurrentGun() : nullptr;
  // A gap anywhere in the chain of manager, player, switcher, gun and config ends here, so the
  // level start event is still sent, with an empty gun name.
  if (!gun || !gun->Config()) {
    engine::Log::Warning("the level started with no gun in the player's hand; its gun name is left empty");
    return "";
  }
  std::string name = gun->Config()->name;
  for (char& c : name) {
    // tolower is undefined for negative char values, hence the cast to unsigned char. A gun named
    // "Big Gun" comes out as "big_gun".
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == ' ') c = '_';
  }
  return name;
}

std::int32_t GameEventLogger::RoundTimePlayed(float seconds) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const int saved = std::fegetround();
  // With this mode 2.5 gives 2 and 3.5 gives 4. The caller's mode is put back afterwards, so other
  // floating-point code is not affected.
  std::fesetround(FE_TONEAREST);
  const float rounded = std::nearbyint(seconds);
  std::fesetround(saved);
  return static_cast<std::int32_t>(rounded);
}

void GameEventLogger::StartLevelTimer() { _levelStartedTime = GameClock(); }

// Serves both WinSignal and LostSignal through their common base, and the dynamic type picks the
// event name. A start at 30 and a clock of 95.4 give 65.4 seconds, sent as 65.
void GameEventLogger::LogTimePlayedOnLevel(const Tavrin::Signals::ILoggableSignal& signal) {
  const float played = GameClock() - _levelStartedTime;
  const std::int64_t t = RoundTimePlayed(played);
  const bool lost = dynamic_cast<const LostSignal*>(&signal) != nullptr;
  const std::string level = CurrentLevelName();
  _analyticsManager->LogEvent(lost ? TimePlayedOnLevelAndLose : TimePlayedOnLevelAndWon,
                              {AnalyticsParameter(kLevelNameParameter, level), AnalyticsParameter(kTimePlayedParameter, t)});
  engine::Log::Info(fmt::format(fmt::runtime(kLevelPlayedLine), level, t));
  _levelStartedTime = 0;
}

void GameEventLogger::LogLevelRestarted(const EnterGameSignal& signal) {
  // An entry with the default source is not a restart and sends nothing.
  if (signal.Source() == CallSource::Default) return;
  const std::string level = CurrentLevelName();
  _analyticsManager->LogEvent(LevelRestarted, {AnalyticsParameter(kLevelNameParameter, level)});
  engine::Log::Info(std::string(kLevelRestartedLine) + level);
}

void GameEventLogger::LogLevelWon() {
  const std::string level = CurrentLevelName();
  _analyticsManager->LogEvent(LevelWon, {AnalyticsParameter(kLevelNameParameter, level)});
  engine::Log::Info(std::string(kLevelWonLine) + level);
}

// After two kills the killer is 3, sent as enemy_id 3 and enemy_id_name "Enemy_3". The count must
// still be that of the lost attempt, so it is reset on the next level start or game entry and not
// on the loss.
void GameEventLogger::LogLevelLost() {
  // Enemies fight the player one by one: the killer is the one after those already killed.
  const std::int64_t killer = _enemiesKilled + 1;
  const std::string level = CurrentLevelName();
  _analyticsManager->LogEvent(LevelLost,
                              {AnalyticsParameter(kLevelNameParameter, level), AnalyticsParameter(kEnemyIdParameter, killer),
                               AnalyticsParameter(kEnemyIdNameParameter, fmt::format(fmt::runtime(kEnemyNameFormat), killer))});
  engine::Log::Info(fmt::format(fmt::runtime(kLevelLostLine), level, killer));
}

// The gun is sampled at this moment, so a later weapon switch does not alter what was reported.
void GameEventLogger::LogLevelStarted() {
  const std::string level = CurrentLevelName();
  const std::string gun = CurrentGunName();
  _analyticsManager->LogEvent(LevelStarted,
                              {AnalyticsParameter(kLevelNameParameter, level), AnalyticsParameter(kGunNameParameter, gun)});
  engine::Log::Info(std::string(kLevelStartedLine) + level + kCurrentGunLine + gun);
}

void GameEventLogger::ResetEnemiesKilled() { _enemiesKilled = 0; }

void GameEventLogger::AddEnemiesKillCouner() { ++_enemiesKilled; }
