/*
 * Carries the action game's events, such as score, levels, duels and the boss, from the code that
 * raises them to the subscribers on the bus. Signals with a payload have no default constructor,
 * so the sender must supply the value. The boss and the enemy travel as raw pointers, which the
 * signal does not own.
 */
#pragma once
// The action game's own signals.

#include <cstdint>

#include "signals/ILoggableSignal.h"

// Forward declarations are enough because the signals hold only pointers.
class Boss;
class Enemy;

class AddScoreSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  explicit AddScoreSignal(std::int32_t amount) : _amount(amount) {}
  std::int32_t Amount() const { return _amount; }  // points to add
  void SetAmount(std::int32_t amount) { _amount = amount; }

 private:
  std::int32_t _amount;
};

class BossFightStartedSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  // The leading :: is needed because the accessor named Boss hides the class inside this scope.
  // Null is accepted and passed on unchanged.
  explicit BossFightStartedSignal(::Boss* boss) : _boss(boss) {}
  ::Boss* Boss() const { return _boss; }
  void SetBoss(::Boss* boss) { _boss = boss; }

 private:
  ::Boss* _boss;
};

class EnemyDiedSignal : public Tavrin::Signals::ILoggableSignal {};

class LevelLoadedSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  explicit LevelLoadedSignal(std::int32_t index) : _index(index) {}
  // The level's index in the level manager's list; -1 for a level placed in the scene.
  std::int32_t Index() const { return _index; }
  void SetIndex(std::int32_t index) { _index = index; }

 private:
  std::int32_t _index;
};

class LevelRestartedSignal : public Tavrin::Signals::ILoggableSignal {};
class LevelStartSignal : public Tavrin::Signals::ILoggableSignal {};
class ResetDataSignal : public Tavrin::Signals::ILoggableSignal {};

class ShootingStartedSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  explicit ShootingStartedSignal(::Enemy* enemy) : _enemy(enemy) {}
  ::Enemy* Enemy() const { return _enemy; }
  void SetEnemy(::Enemy* enemy) { _enemy = enemy; }

 private:
  ::Enemy* _enemy;
};

class TutorialLaserLockSignal : public Tavrin::Signals::ILoggableSignal {};
class TutorialShootedSignal : public Tavrin::Signals::ILoggableSignal {};
