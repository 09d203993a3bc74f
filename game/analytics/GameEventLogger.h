#pragma once
// Turns the level signals into analytics events: level started, won, lost and restarted, and
// the time played on a level until it was won or lost. Keeps the level timer and the count of
// enemies killed in the current attempt; writes one log line per event it sends.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "signals/ILoggableSignal.h"

class LevelManager;

namespace Tavrin::Services::Analytics {
class IAnalyticsManager;
}
namespace TavrinDemo::Signals::Common {
class EnterGameSignal;
}

class GameEventLogger : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* LevelStarted = "level_started";
  static constexpr const char* LevelWon = "level_won";
  static constexpr const char* LevelLost = "level_lost";
  static constexpr const char* LevelRestarted = "level_restarted";
  static constexpr const char* TimePlayedOnLevelAndLose = "time_level_lose";
  static constexpr const char* TimePlayedOnLevelAndWon = "time_level_won";

  static constexpr const char* kLevelNameParameter = "level_name";
  static constexpr const char* kGunNameParameter = "gun_name";
  static constexpr const char* kEnemyIdParameter = "enemy_id";
  static constexpr const char* kEnemyIdNameParameter = "enemy_id_name";
  static constexpr const char* kTimePlayedParameter = "time_played";

  static constexpr const char* kTutorialName = "tutorial";
  static constexpr const char* kLevelNameFormat = "level_{0}";
  static constexpr const char* kEnemyNameFormat = "Enemy_{0}";
  static constexpr const char* kLevelStartedLine = "Level started: ";
  static constexpr const char* kCurrentGunLine = ". Current gun name: ";
  static constexpr const char* kLevelWonLine = "Level won: ";
  static constexpr const char* kLevelLostLine = "Level lost: {0}. Killed by enemy #{1}";
  static constexpr const char* kLevelRestartedLine = "Level restarted: ";
  static constexpr const char* kLevelPlayedLine = "Log Level Played Event: ---{0}---{1}---";

  void Inject(engine::di::Container& container) override;
  void SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager,
                        Tavrin::Services::Analytics::IAnalyticsManager* analyticsManager);

  std::string CurrentLevelName() const;
  // The held gun's configured name in lower case with spaces as underscores.
  std::string CurrentGunName() const;
  // Whole seconds, halves to the even neighbour.
  static std::int32_t RoundTimePlayed(float seconds);

  void StartLevelTimer();
  void LogTimePlayedOnLevel(const Tavrin::Signals::ILoggableSignal& signal);
  void LogLevelRestarted(const TavrinDemo::Signals::Common::EnterGameSignal& signal);
  void LogLevelWon();
  void LogLevelLost();
  void LogLevelStarted();
  void ResetEnemiesKilled();
  void AddEnemiesKillCouner();

  std::int32_t EnemiesKilled() const { return _enemiesKilled; }

 protected:
  void OnCreate() override;

 private:
  float GameClock() const;

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  Tavrin::Services::Analytics::IAnalyticsManager* _analyticsManager = nullptr;
  float _levelStartedTime = 0;
  std::int32_t _enemiesKilled = 0;
};
