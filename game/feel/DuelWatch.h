#pragma once
// What the game-feel listeners (sound, hit feedback) follow of a duel without editing it: the
// runner and its gun in hand, each duel's enemy and its gun. Each is subscribed to once; the
// calls end with the owner. The runner is found through the level manager, else in the scene.

#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class World;
}

class Bullet;
class Enemy;
class Gun;
class GunKeeper;
class LevelManager;
class Player;

class DuelWatch {
 public:
  struct Calls {
    std::function<void(GunKeeper&)> runnerDied;
    std::function<void(GunKeeper&)> enemyDied;  // may be empty
    std::function<void(const engine::Handle<Enemy>&, bool headshot)> enemyHit;
    std::function<void(const engine::Handle<Gun>&, Bullet&)> shot;
  };

  // Before anything is watched; `owner` silences the calls once it is destroyed.
  void Start(const engine::Object& owner, Calls calls);

  void Watch(Player& runner);  // and the gun in its hand, which changes with the inventory
  void Watch(Enemy& enemy);    // and its gun
  void Watch(Gun* gun);

  static Player* FindRunner(const engine::World& world, LevelManager* levelManager);
  Player* Runner() const { return _runner.Get(); }

 private:
  const engine::Object* _owner = nullptr;
  Calls _calls;
  engine::Handle<Player> _runner;
  std::vector<engine::Handle<Enemy>> _enemies;
  std::vector<engine::Handle<Gun>> _guns;
};
