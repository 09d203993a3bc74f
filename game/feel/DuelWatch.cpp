/*
 * Subscribes one set of callbacks to the events of a runner, enemies and guns. Watching a
 * character also watches the gun it holds. Enemies and guns already seen are skipped, while for
 * the runner the latest one is remembered. Start has to come first, because a subscription takes
 * the callbacks and the owner as they are at that moment.
 */
#include "game/feel/DuelWatch.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/enemies/Enemy.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"

namespace {
// Adds `what` to `seen` unless it is there; false when it was (dead entries go first).
template <class T>
bool FirstSight(std::vector<engine::Handle<T>>& seen, T& what) {
  std::erase_if(seen, [](const engine::Handle<T>& h) { return !h; });
  if (std::any_of(seen.begin(), seen.end(), [&](const auto& h) { return h.Get() == &what; })) return false;
  seen.emplace_back(&what);
  return true;
}
}  // namespace

void DuelWatch::Start(const engine::Object& owner, Calls calls) {
  _owner = &owner;
  _calls = std::move(calls);
}

Player* DuelWatch::FindRunner(const engine::World& world, LevelManager* levelManager) {
  if (levelManager)
    if (Player* p = levelManager->Player()) return p;
  for (engine::GameObject* root : world.RootObjects())
    if (Player* p = root->GetComponentInChildren<Player>()) return p;
  return nullptr;
}

void DuelWatch::Watch(Player& runner) {
  if (_runner.Get() != &runner) {
    _runner = &runner;
    if (_calls.runnerDied) runner.Died.Subscribe(_calls.runnerDied, _owner);
  }
  // Outside the test above, so that watching the same runner again picks up a gun changed since
  // the last call.
  Watch(runner.Gun());
}

void DuelWatch::Watch(Enemy& enemy) {
  if (!FirstSight(_enemies, enemy)) return;
  // Hitted passes just the headshot flag, so the lambda adds a handle that tells the listener
  // which enemy was hit.
  if (_calls.enemyHit)
    enemy.Hitted.Subscribe([call = _calls.enemyHit, h = engine::Handle<Enemy>(&enemy)](bool headshot) { call(h, headshot); },
                           _owner);
  if (_calls.enemyDied) enemy.Died.Subscribe(_calls.enemyDied, _owner);
  Watch(enemy.Gun());
}

void DuelWatch::Watch(Gun* gun) {
  if (!gun || !FirstSight(_guns, *gun)) return;
  if (_calls.shot) gun->Shooted.Subscribe([call = _calls.shot, h = engine::Handle<Gun>(gun)](Bullet& b) { call(h, b); }, _owner);
}
