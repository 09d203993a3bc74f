#pragma once
// A boss: an enemy that survives several hits. Every bullet deducts its damage once (double
// for the head). After a hit it survives, the boss lowers its gun, waits half a second and
// teleports to its next point, where the level's next duel against it waits. Past its last
// point it stays where it stands and the fight goes on there.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"

class Bullet;

class Boss : public Enemy {
 public:
  static constexpr int kHitLayer = 2;
  static constexpr const char* kHitTrigger = "Hit";
  static constexpr const char* kDeadBool = "Dead";
  static constexpr float kLowerGunDuration = 0.25f;  // scaled seconds
  static constexpr float kTeleportDelay = 0.5f;      // scaled seconds

  std::int32_t MaxHP() const { return _startHP; }
  std::int32_t CurrentHP() const { return _currentHP; }
  const std::string& BossName() const { return _bossName; }
  // Index of the next point to move to.
  std::int32_t TPIndex() const { return _tpIndex; }
  BossTPPoint* CurrentTPPoint() const { return _currentTPPoint.Get(); }
  bool Moving() const { return _move.IsRunning(); }
  // The points in the order the boss visits them (an unset entry reads as null).
  const std::vector<engine::Handle<BossTPPoint>>& TPPoints() const { return _bossTpPoints; }

  void ResetOnLevelStart() override;

  // Scene wiring (editor data).
  void SetBossData(std::int32_t startHP, std::string name, std::vector<BossTPPoint*> points);

  static void Describe(engine::TypeBuilder<Boss>& t) {
    t.Base<Enemy>()
        .Field("_startHP", &Boss::_startHP)
        .Field("_bossTpPoints", &Boss::_bossTpPoints)
        .Field("_bossName", &Boss::_bossName);
  }

 protected:
  void OnFirstFrame() override;
  void ReceiveHit(Bullet& bullet, bool headshot) override;

 private:
  engine::Routine MoveToNextPoint();
  void HoldStill();
  bool AlreadyDamagedBy(const Bullet& bullet) const;

  std::int32_t _startHP = 3;
  std::vector<engine::Handle<BossTPPoint>> _bossTpPoints;
  std::string _bossName;
  std::int32_t _currentHP = 0;
  engine::Handle<BossTPPoint> _currentTPPoint;
  std::int32_t _tpIndex = 0;
  engine::RoutineHandle _move;
  std::vector<engine::Handle<Bullet>> _bulletDamageReceived;
};
